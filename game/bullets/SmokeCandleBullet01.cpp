// SmokeCandleBullet01: construction, the per-step update, the states, the
// plume and the drawing. The support launches and the online events are in
// SmokeCandleBullet01_Support.cpp.
#include "game/bullets/SmokeCandleBullet01.h"

#include <algorithm>
#include <cmath>

#include "base/data/Tpo.h"
#include "base/math/Random.h"
#include "framework/scene/System.h"
#include "game/bullets/BulletDraw.h"
#include "game/bullets/BulletNetLink.h"
#include "game/bullets/CustomParameter.h"
#include "game/effects/EmitterRender.h"
#include "game/effects/ImpactEffects.h"
#include "game/objects/GameObjectBase.h"
#include "game/soldiers/weapons/WeaponLinks.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {

// Throws a candle that bounces, lands, gives off smoke and then calls in support. Update moves the
// controller first and steps the state machine after it, so the states see the contacts and
// position of the same step. The states run from flying through landed to smoking, then into one
// support state chosen by m_support_type, and finish in StateEnd, which waits for the smoke to
// clear. In each state phase 0 is the entry work and phase 1 the work of a step. SafeUpdate
// prepares the culling box and the model's draw flag for Render.
constexpr float kCandleTwoPi = 6.2831855f;
// State clocks add 1/60 s a step in float; a wait of n steps must not be
// pushed to n + 1 by the rounding of the sum.
constexpr float kCandleClockSlack = 1.0e-4f;

}  // namespace

// Reads the custom parameters by position: 0 smoke speed factor, 1 smoke life in steps, 2 steps of
// smoke before the call, 3 support type, 4 the emitter's set-up for type 0, 5 the talk tables, 6
// (may be absent) whether a vehicle pops up.
SmokeCandleBullet01::SmokeCandleBullet01(InitParam& param) : BulletBase(param, true) {
    m_agent.Bind(this, &m_state);
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    m_custom = param.m_custom_parameter;
    const CustomParameter custom(m_custom, "SmokeCandleBullet01");
    const float smokeSpeed = custom.Float(0);
    const int32_t smokeLife = custom.Int(1);
    // The state clock counts seconds, so the steps are converted once here: 300 becomes 5.0.
    m_smoke_time = static_cast<float>(custom.Int(2)) / 60.0f;
    // Position 6 is read only when the node is long enough; a shorter node means no pop.
    m_vehicle_pop = custom.Count() > 6 && custom.Int(6) > 0;
    m_launch_axis = GetWorld().GetRow(2);
    m_talk_pending = true;

    m_control.m_contact_mode = BulletControl::kContactBounceAll;
    m_control.SetBounceCallback(&BounceCallback, this);
    BulletControl::InitParam& own = m_control.m_param;
    // Halves the size before anything is derived from it: the hit radius, the collision shape, the
    // smoke and the model's scale all use the halved value. The radius has to be set before
    // CreateCollisionShape. A size of 2 with an adjust of 1 gives a radius of 1.
    own.m_size *= 0.5f;
    m_control.m_hit_radius = own.m_size * own.m_hit_size_adjust;
    m_control.CreateCollisionShape();
    m_control.m_hit_sound = 0;

    m_support_type = custom.Int(3);
    // Only type 0 fires through the emitter, so only it is set up with the weapon's damage and
    // spread. It stays idle until StateIndirectFire sets m_active.
    if (m_support_type == 0) {
        const uint64_t value = tpk::mt::RandomStep(m_random);
        // Passes the top 16 bits of the 64-bit draw, a number from 0 to 65535.
        m_emitter.Setup(custom.Node(4), value >> 48);
        m_emitter.m_bullet_param.m_friendly_damage = true;
        m_emitter.SetOwner(param.m_owner);
        m_emitter.m_spread = own.m_explosion;
        m_emitter.m_bullet_param.m_damage = own.m_damage;
    }
    PostRequestNotice(param.m_weapon_name);

    // A life of 0 or less sets up no plume; the other methods test m_has_plume before they update,
    // measure or draw it.
    if (smokeLife > 0) {
        ParticleEmitterCore::InitParam smoke;
        // Spreads the lives by a tenth either way, so a life of 100 gives about 90 to 110 steps
        // and the particles do not all end together.
        smoke.m_life_min = ScaledBulletCount(smokeLife, 0.9f);
        smoke.m_life_max = ScaledBulletCount(smokeLife, 1.1f);
        smoke.m_blend_mode = 1;
        smoke.m_velocity_damping = 0.9f;
        smoke.m_acceleration = {0.0f, 0.004f, 0.0f, 1.0f};
        smoke.m_emit_continuously = true;
        smoke.m_position = m_control.m_position;
        smoke.m_direction = {-m_launch_axis.x, -m_launch_axis.y, -m_launch_axis.z, 1.0f};
        smoke.m_cone_angle_min = 0.0f;
        smoke.m_cone_angle_max = kCandleTwoPi;
        smoke.m_speed_min = 0.0f;
        smoke.m_speed_max = own.m_size * smokeSpeed;
        smoke.m_size_min = own.m_size * 0.05f;
        smoke.m_size_max = own.m_size * 0.1f;
        smoke.m_size_growth = 0.025f;
        smoke.m_color_start_a = own.m_color;
        smoke.m_color_end = {own.m_color.x, own.m_color.y, own.m_color.z, 0.0f};
        smoke.m_texture = BulletEffectTexture(u"煙_01.dds");
        smoke.m_texture_name = u"煙_01.dds";
        m_smoke.Setup(smoke);
        // Set up as a continuous emitter but switched off at once; StateBeginSmoke switches it on
        // after landing.
        m_smoke.Param().m_emit_continuously = false;
        m_has_plume = true;
    }

    m_model.Take(param);
    if (Create(effects::SceneCell(), BulletScaledMatrix(GetWorld(), own.m_size))) {
        SetBitmask(kOpaqueBit | kTranslucentBit | kShadowBit);
        Library()->SetRenderCost(0.0f);
    }
    // Comes last, when the controller, emitter, smoke and model that the states rely on are all in
    // place.
    m_agent.ChangeState(&SmokeCandleBullet01::StateFlying);
}

SmokeCandleBullet01::~SmokeCandleBullet01() { m_call_se = {}; }

// Mirrors the velocity at the surface, v - 2(v.n)n for a unit normal, and keeps the share
// kBounceKeep of it. With v = (3, -4, 0) and n = (0, 1, 0), d is -8 and the result is (3, 4, 0)
// times kBounceKeep.
void SmokeCandleBullet01::BounceCallback(BulletControl* controller, const BulletContact& contact, void*) {
    Vector& v = controller->m_velocity;
    const Vector& n = contact.m_normal;
    const float d = tpk::mt::Vec3Dot(v, n) * 2.0f;
    v.x = (v.x - n.x * d) * kBounceKeep;
    v.y = (v.y - n.y * d) * kBounceKeep;
    v.z = (v.z - n.z * d) * kBounceKeep;
}

// Angle about the y axis in radians: 0 along +z, a quarter turn along +x. A vertical or zero
// direction has no heading and gives 0.
float SmokeCandleBullet01::HeadingOf(const Vector& direction) {
    if (direction.x == 0.0f && direction.z == 0.0f) return 0.0f;
    return std::atan2(direction.x, direction.z);
}

// Finds the stage by asking the agent which state function is running. A state without a row in
// the table reads as Stage::None, so a new state needs a row here as well.
SmokeCandleBullet01::Stage SmokeCandleBullet01::CurrentStage() const {
    struct Row {
        StateMachine::Agent<SmokeCandleBullet01>::State state;
        Stage stage;
    };
    static const Row kRows[] = {{&SmokeCandleBullet01::StateFlying, Stage::Flying},
                                {&SmokeCandleBullet01::StateLanded, Stage::Landed},
                                {&SmokeCandleBullet01::StateBeginSmoke, Stage::BeginSmoke},
                                {&SmokeCandleBullet01::StateIndirectFire, Stage::IndirectFire},
                                {&SmokeCandleBullet01::StateVehicleCarrier, Stage::VehicleCarrier},
                                {&SmokeCandleBullet01::StateCallBomber, Stage::CallBomber},
                                {&SmokeCandleBullet01::StateBomberAway, Stage::BomberAway},
                                {&SmokeCandleBullet01::StateEnd, Stage::End}};
    for (const Row& row : kRows)
        if (m_agent.IsRunning(row.state)) return row.stage;
    return Stage::None;
}

// Null both when there is no game object as owner and when the owner is already being removed.
GameObjectBase* SmokeCandleBullet01::LiveOwner() const {
    GameObjectBase* owner = ToGameObject(GetOwner());
    return owner && !owner->IsRemoving() ? owner : nullptr;
}

// Always false offline. Online it depends on the owner, so a candle without one does not count as
// a copy.
bool SmokeCandleBullet01::IsPeerCopy() const {
    if (!GetBulletNet().IsOnline()) return false;
    const GameObjectBase* owner = ToGameObject(GetOwner());
    return owner && owner->IsRemoteCopy();
}

// Null stands for "nothing to say" in every case: no parameter 5, no element at the index, an
// element that is not a string, or an empty string. Talk then stays silent.
const char16_t* SmokeCandleBullet01::TalkTable(int32_t index) const {
    const CustomParameter custom(m_custom, "SmokeCandleBullet01");
    if (!custom.Has(5)) return nullptr;
    const tpk::TpoValue* name = custom.Node(5)->GetElement(index);
    if (!name || !name->Is(tpk::TpoValueType::String)) return nullptr;
    const char16_t* text = name->GetString();
    return text && text[0] ? text : nullptr;
}

void SmokeCandleBullet01::Talk(int32_t index) const {
    GameObjectBase* owner = ToGameObject(GetOwner());
    const char16_t* table = TalkTable(index);
    WeaponLink& link = GetWeaponLink();
    if (owner && table && link.IsTalkEnabled()) link.RandomTalk(owner, table);
}

// The slack of 0.0001 s is far below a step's 1/60 s, about 0.0167, so it absorbs rounding without
// ending a wait a whole step early.
bool SmokeCandleBullet01::Elapsed(float seconds) const { return m_state.time + kCandleClockSlack >= seconds; }


// ---- steps ----

void SmokeCandleBullet01::Update(const xgs::game::UpdateContext& context) {
    // The world matrix is built from the moved controller, and the emitter, plume and call sound
    // below take their position from it.
    m_control.Update();
    const Matrix world = BulletControlWorld(m_control);
    SetWorld(world);
    m_control.m_can_hit_owner = 0;
    const Vector at = world.GetRow(3);
    m_emitter.m_position = at;
    m_emitter.Update();

    StateMachine::Step(m_state, context);
    // A state may have called Remove in the step above; nothing further is done for a candle that
    // is going.
    if (IsRemoving()) return;

    if (m_has_plume) {
        Vector up = world.GetRow(2);
        // The smoke leaves against the candle's z axis but never downwards. An axis of (0.6, 0.8,
        // 0) gives (-0.6, 0, 0), normalised to (-1, 0, 0).
        up = {-up.x, std::max(-up.y, 0.0f), -up.z, 1.0f};
        // An axis pointing straight up leaves a zero vector after the clamp, which has no length
        // to divide by.
        if (tpk::mt::Vec3LengthSq(up) > 0.0f) tpk::mt::Vec3Normalize(up);
        m_smoke.Param().m_position = at;
        m_smoke.Param().m_direction = {up.x, up.y, up.z, 1.0f};
        m_smoke.Update();
    }
    if (m_call_se && m_call_se->IsPlaying()) m_call_se->SetPosition(at);
    ResendCheck();
}

// ---- states ----

void SmokeCandleBullet01::StateFlying(int32_t phase, void*, void*) {
    if (phase != 1) return;
    // The first contact counts as landing, even though the candle may go on bouncing. Without one,
    // the candle is removed once the controller has finished and no smoke is left.
    if (!m_control.m_contacts.Empty()) {
        m_agent.ChangeState(&SmokeCandleBullet01::StateLanded);
        return;
    }
    if (!m_control.m_finished) return;
    m_smoke.Param().m_emit_continuously = false;
    if (m_smoke.RingCount() == 0) Remove();
}

void SmokeCandleBullet01::StateLanded(int32_t phase, void*, void*) {
    if (phase != 1 || !Elapsed(kLandedWait)) return;
    const xgs::game::System* system = xgs::game::System::GetInstance();
    // Without a system the scene type counts as 0, which leads to the smoke.
    const int32_t sceneType = system ? system->frameLightSceneType : 0;
    if (WeaponConditionSwitch() != 0) {
        Remove();
    } else if (sceneType == 0) {
        m_agent.ChangeState(&SmokeCandleBullet01::StateBeginSmoke);
    } else {
        // In any other scene type there is no smoke and no call: type 1 may pop its vehicle at
        // once, and the candle goes.
        if (m_support_type == 1 && m_vehicle_pop) PopVehicle();
        Remove();
    }
}

void SmokeCandleBullet01::StateBeginSmoke(int32_t phase, void*, void*) {
    if (phase == 0) {
        Talk(0);
        m_smoke.Param().m_emit_continuously = m_has_plume;
        audio::SePreset& call = m_control.m_param.m_hit_se;
        xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer();
        // The handle is kept so that Update can move the sound along with the candle while it
        // plays.
        if (player && call.HasCue()) m_call_se = player->Play3D(call, m_control.m_position);
        SendPings();
        return;
    }
    if (phase != 1) return;
    // Said once, when less than kLandedWait remains before the call; m_talk_pending blocks
    // repeats. It stands before the owner and copy checks, so a peer's copy reaches it too.
    if (m_support_type == 0 && m_talk_pending && m_smoke_time - m_state.time < kLandedWait) {
        m_talk_pending = false;
        Talk(1);
    }
    // A copy of another machine's candle waits for that machine's call.
    if (m_state.time <= m_smoke_time || !LiveOwner() || IsPeerCopy()) return;
    // Each case sends its event before changing state. A type outside 0 to 2 sends nothing and
    // stays in this state.
    switch (m_support_type) {
        case 0:
            SendSupportEvent(kIndirectFire);
            m_agent.ChangeState(&SmokeCandleBullet01::StateIndirectFire);
            break;
        case 1:
            SendSupportEvent(kVehicleCarrier);
            m_agent.ChangeState(&SmokeCandleBullet01::StateVehicleCarrier);
            break;
        case 2:
            SendSupportEvent(kCallBomber);
            m_agent.ChangeState(&SmokeCandleBullet01::StateCallBomber);
            break;
        default: break;
    }
}

void SmokeCandleBullet01::StateIndirectFire(int32_t phase, void*, void*) {
    if (phase == 0) {
        // Turns the whole fire pattern by a random angle, set before the emitter is activated so
        // that it holds from the first shot.
        m_emitter.m_base_yaw = tpk::mt::RandomFloat(m_emitter.m_random) * kCandleTwoPi;
        m_emitter.m_active = 1;
        return;
    }
    // The closing talk waits until everything the emitter fired has ended, not merely until it
    // stops firing.
    if (phase == 1 && m_emitter.AllChildrenEnded()) {
        Talk(2);
        m_agent.ChangeState(&SmokeCandleBullet01::StateEnd);
    }
}

void SmokeCandleBullet01::StateVehicleCarrier(int32_t phase, void*, void*) {
    // The carrier is launched once on entry; the later steps only let kCarrierTime run out.
    if (phase == 0) {
        LaunchCarrier();
    } else if (phase == 1 && Elapsed(kCarrierTime)) {
        m_agent.ChangeState(&SmokeCandleBullet01::StateEnd);
    }
}

void SmokeCandleBullet01::StateCallBomber(int32_t phase, void*, void*) {
    if (phase == 0) {
        // The number of bombers is read on entry, and the wait starts at 0. LaunchBomber is then
        // called in every step of the state, not once per bomber.
        m_bombers_left = CustomParameter(Support(-1), "SmokeCandleBullet01 bombers").Int(1);
        m_bomber_wait = 0;
    } else if (phase == 1) {
        LaunchBomber();
    }
}

void SmokeCandleBullet01::StateBomberAway(int32_t phase, void*, void*) {
    if (phase == 1 && Elapsed(kBomberAwayTime)) m_agent.ChangeState(&SmokeCandleBullet01::StateEnd);
}

// Stops the emission first and removes the candle only when the last particle is gone, so the
// plume thins out instead of vanishing.
void SmokeCandleBullet01::StateEnd(int32_t phase, void*, void*) {
    if (phase == 0) {
        m_smoke.Param().m_emit_continuously = false;
    } else if (phase == 1 && m_smoke.RingCount() == 0) {
        Remove();
    }
}

// ---- frame ----

void SmokeCandleBullet01::SafeUpdate() {
    if (m_has_plume) m_smoke.UpdateBounds();
    // Decided here for Render: a finished candle no longer shows its model, though its smoke may
    // still be drawn.
    m_draw_model = m_model.Has() && !m_control.m_finished;
    tpk::mt::Box box = m_model.PoseOrCube(GetWorld(), m_control.m_param.m_size);
    // The plume spreads well beyond the model; without its box the smoke would be culled as soon
    // as the candle itself left the view.
    if (m_has_plume) MergeEmitterBox(box, m_smoke);
    if (Library()) SetMatrix(effects::BoxMatrix(box));
}

void SmokeCandleBullet01::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                                 const xgs::umbra::RenderSetting& setting) {
    // The particles were emitted at world positions, so they are drawn with the identity matrix.
    // The model is handed every phase together with its setting.
    if (phase == xgs::umbra::kPhaseTranslucent && m_has_plume) m_smoke.Draw(context, tpk::mt::kIdentityMatrix);
    if (m_draw_model) m_model.Draw(context, phase, setting);
}
