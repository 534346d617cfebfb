// BombBullet01: construction from the custom node, the contact callbacks,
// arming, the trigger states, the three blasts and the lamp.
#include "game/bullets/BombBullet01.h"

#include <algorithm>
#include <cmath>

#include "base/math/Random.h"
#include "base/math/Rotation.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"
#include "game/bullets/BlowHit01.h"
#include "game/bullets/BulletDraw.h"
#include "game/bullets/CustomParameter.h"
#include "game/bullets/PlacedDevice.h"
#include "game/effects/EffectCreation.h"
#include "game/effects/EffectGenUtil.h"
#include "game/effects/EmitterRender.h"
#include "game/effects/ImpactEffects.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/TeamManager.h"
#include "graphics/deferred/DeferredRenderSystem.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {

// Fan node positions.
enum : int32_t { kFanAngles = 0, kFanRange = 1, kFanCount = 2, kFanLife = 3, kFanSpeed = 4, kFanSize = 5, kFanNode = 6 };
// More pellets than this from one bomb are data gone wrong.
constexpr int32_t kMostPellets = 256;

// Both angles are in radians, with yaw measured from +Z towards +X: (0, 0) gives (0, 0, 1), and an
// elevation of half pi gives straight up. ReadFan uses it to place the ends of the sector lines.
Vector BombDirection(float elevation, float yaw) {
    return {std::sin(yaw) * std::cos(elevation), std::sin(elevation), std::cos(yaw) * std::cos(elevation), 0.0f};
}

// With a handle the caller can later move or stop the sound; callers that need neither pass null.
void BombPlay(audio::SePreset& preset, const Vector& at, audio::SoundPlaybackRef* handle) {
    if (preset.cueId == audio::kNoCue) return;
    const float position[4] = {at.x, at.y, at.z, 1.0f};
    audio::SePreset::PlayAt(&preset, position, handle);
}

// Runs over the hostiles of the bomb's team and notes the first reference
// point that lies in the sector.
class EnemyDetectCallback : public TeamManager::EnumCallback {
public:
    // Keeps references to the sector and matrix, so both must outlive the enumeration. StateDetect
    // meets this by using the callback within one call.
    EnemyDetectCallback(const BombBullet01::Sector& sector, const Matrix& world) : m_sector(sector), m_world(world) {}
    void Invoke(GameObjectBase* object) override {
        // Invoke has no way to end the enumeration, so after the first hit the remaining objects
        // are skipped here.
        if (m_found || !object) return;
        if (BombBullet01::InSector(m_sector, m_world, object->GetReferencePoint())) m_found = true;
    }
    bool Found() const { return m_found; }

private:
    const BombBullet01::Sector& m_sector;
    const Matrix& m_world;
    bool m_found = false;
};

}  // namespace

BombBullet01::BombBullet01(InitParam& param) : BulletBase(param, true) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    m_kind_flag = 1;
    // The weapon keeps it among its spawned objects, which its orders reach.
    persistent = 1;
    BulletControl::InitParam& own = m_control.m_param;
    m_scale = own.m_size;

    const CustomParameter custom(param.m_custom_parameter, "BombBullet01");
    m_bounce_type = custom.Int(0);
    m_detect_type = custom.Int(1);
    m_bounce_rate = custom.Float(2);
    // Negative step counts become 0, which means armed from the start. OnMessage, LampLit and
    // StateDetect test for exactly 0, so a negative count would never arm the bomb.
    m_arm_steps = std::max(custom.Int(3), 0);
    m_delay_step = std::max(custom.Int(4), 0);
    m_lamp_offset = custom.Vector(5);
    m_blast_type = custom.Int(6);
    m_fan_param = custom.Node(7);
    audio::SePresetList::LoadFromParameter(&m_se_list, custom.Node(8));
    // Grows the list to at least four entries, because the landing preset is indexed without a
    // bounds check in Update and SlideCallback. Extra presets from the data are kept.
    m_se_list.presets.resize(std::max<size_t>(m_se_list.presets.size(), kSeBounce + 1));

    if (m_bounce_type == kStick) {
        m_control.m_contact_mode = BulletControl::kContactStick;
    } else {
        m_control.m_contact_mode = BulletControl::kContactBounceAll;
        // The callback receives this bomb as its user pointer and casts it back unchecked, so the
        // pointer must stay a BombBullet01.
        m_control.SetBounceCallback(m_bounce_type == kSlide ? &SlideCallback : &ReflectCallback, this);
    }
    m_control.m_hit_sound = 0;
    own.m_hit_size_adjust *= 0.1f;
    // Uses the adjust value already cut to a tenth: adjust 1 and size 2 give a radius of 0.2. The
    // radius is set before the collision shape is created.
    m_control.m_hit_radius = own.m_hit_size_adjust * own.m_size;
    m_control.CreateCollisionShape();

    m_lamp.Setup(BulletEffectTexture(u"Particle3_k.dds"), nullptr);
    m_model.Take(param);

    if (m_detect_type == 1) {
        // For any other blast the sector keeps its zero range, and InSector then rejects every
        // point, so the bomb watches but never triggers itself.
        if (m_blast_type == kFan) {
            ReadFan();
        } else {
            tpk::DebugPrint(u"BombBullet01::BombBullet01( sector trigger without a fan : blast %d)\n", m_blast_type);
        }
    }

    // The visibility entry can fail to be made; SafeUpdate therefore checks Library() before it
    // sets the bounds.
    if (Create(effects::SceneCell(), BulletScaledMatrix(GetWorld(), m_scale))) {
        SetBitmask(kOpaqueBit | kTranslucentBit | kShadowBit);
        Library()->SetRenderCost(0.0f);
    }
    // The agent is bound to the bomb and its run record before the first state is chosen.
    m_agent.Bind(this, &m_state);
    m_agent.ChangeState(m_detect_type == 1 ? &BombBullet01::StateDetect : &BombBullet01::StateIdle);
    // Online, the bomb tells where it went after each bounce.
    m_net_events |= 2u;
}

BombBullet01::~BombBullet01() {
    // The landing sound may outlast the bomb, so it is stopped if still playing and its handle is
    // given back.
    if (m_sound) {
        if (m_sound->IsPlaying()) m_sound->Stop(15);
        audio::ReleaseSoundPlaybackHandle(m_sound);
    }
}

const tpk::TpoValue* BombBullet01::FanNode(int32_t position) const {
    return CustomParameter(m_fan_param, "BombBullet01 fan").Node(position);
}

// Derives the trigger sector and its display lines from the fan angles. The sector is narrower in
// yaw than the fan of pellets, so a target that sets it off stands inside the spread and not at
// its edge.
void BombBullet01::ReadFan() {
    const CustomParameter fan(m_fan_param, "BombBullet01 fan");
    const Vector a = fan.Vector(kFanAngles);
    const float range = fan.Float(kFanRange);
    m_sector.range = range;
    m_sector.yaw = 0.8f * a.x;
    // InSector measures elevation with its sign turned, so the bounds are negated and swap roles.
    // Angles (0.5, -0.1, 0.4) give yaw 0.4, low -0.4 and high 0.1; a target 0.2 above the horizon
    // measures -0.2 and lies inside.
    m_sector.elevHigh = -a.y;
    m_sector.elevLow = -a.z;
    // Eight points make four lines: each even point stays at the shared start 0.3 above the
    // origin, and each odd point is moved out to a corner below.
    for (int32_t i = 0; i < kFanPoints; ++i) {
        xgl::ren::LinePoint& p = m_fan_points[i];
        p = {};
        p.position[1] = 0.3f;
        p.color[0] = 1.0f;
        p.color[3] = 0.5f;
        p.halfWidth = 0.05f;
        p.v = (i % 2 == 1) ? 1.0f : 0.0f;
    }
    const float corners[4][2] = {{a.z, 0.8f * a.x}, {a.y, 0.8f * a.x}, {a.z, -0.8f * a.x}, {a.y, -0.8f * a.x}};
    for (int32_t j = 0; j < 4; ++j) {
        const Vector d = BombDirection(corners[j][0], corners[j][1]);
        xgl::ren::LinePoint& p = m_fan_points[2 * j + 1];
        p.position[0] += range * 0.3f * d.x;
        p.position[1] += range * 0.3f * d.y;
        p.position[2] += range * 0.3f * d.z;
    }
}

bool BombBullet01::InSector(const Sector& sector, const Matrix& world, const Vector& point) {
    const Vector at = world.GetRow(3);
    const Vector d{point.x - at.x, point.y - at.y, point.z - at.z, 0.0f};
    // Compares squares to avoid a root. The test is strict, so a zero range rejects even a point
    // at the bomb itself; written as a negation, it also rejects a distance that is not a number.
    if (!(sector.range * sector.range > tpk::mt::Vec3LengthSq(d))) return false;
    // Projects the offset on the bomb's own axes, so the sector turns with the bomb. The angles
    // come out right as long as the three rows are perpendicular and equally long.
    const float x = tpk::mt::Vec3Dot(d, world.GetRow(0));
    const float y = tpk::mt::Vec3Dot(d, world.GetRow(1));
    const float z = tpk::mt::Vec3Dot(d, world.GetRow(2));
    const float e = tpk::mt::WrapAngle(-std::atan2(y, std::sqrt(z * z + x * x)));
    if (!(e > sector.elevLow && e < sector.elevHigh)) return false;
    // Yaw is symmetric about the bomb's Z axis, so one bound serves both sides.
    return std::fabs(tpk::mt::WrapAngle(std::atan2(x, z))) < sector.yaw;
}

// ---- contacts ----

void BombBullet01::ReflectCallback(BulletControl* controller, const BulletContact& contact, void* user) {
    auto* bomb = static_cast<BombBullet01*>(user);
    Vector& v = controller->m_velocity;
    const Vector& n = contact.m_normal;
    // Both parts are needed: the normal must be steep, and the horizontal motion must not lead
    // away from the wall. A bomb already leaving the wall is reflected as usual.
    if (n.y < kBounceWallY && !(v.x * n.x + v.z * n.z > 0.0f)) {
        // A steep wall met head-on: the next contact holds the bomb there.
        controller->m_contact_mode = BulletControl::kContactStick;
        return;
    }
    // Mirrors the velocity about the surface, then scales all of it, not just the normal part.
    // Velocity (3, -4, 0) on flat ground with rate 0.5 gives d = -8 and a result of (1.5, 2, 0).
    const float d = 2.0f * tpk::mt::Vec3Dot(v, n);
    const float rate = bomb->m_bounce_rate;
    v.x = (v.x - d * n.x) * rate;
    v.y = (v.y - d * n.y) * rate;
    v.z = (v.z - d * n.z) * rate;
    bomb->PlaySe(kSeBounce);
}

void BombBullet01::SlideCallback(BulletControl* controller, const BulletContact& contact, void* user) {
    auto* bomb = static_cast<BombBullet01*>(user);
    Vector& v = controller->m_velocity;
    const Vector& n = contact.m_normal;
    // On ground, or when already moving away from a wall, the part of the velocity along the
    // normal is taken out: (3, -4, 0) on flat ground becomes (3, 0, 0), so the bomb follows the
    // surface without a bounce sound.
    if (n.y > kSlideGroundY || v.x * n.x + v.z * n.z > 0.0f) {
        const float d = tpk::mt::Vec3Dot(v, n);
        v.x -= d * n.x;
        v.y -= d * n.y;
        v.z -= d * n.z;
    } else {
        // At a wall only the horizontal motion is mirrored. The normal is flattened and made unit
        // length again first, so a sloping wall does not throw the bomb up or down.
        Vector h{n.x, 0.0f, n.z, 0.0f};
        tpk::mt::Vec3Normalize(h);
        const float d = 2.0f * tpk::mt::Vec3Dot(v, h);
        v.x -= d * h.x;
        v.z -= d * h.z;
        bomb->PlaySe(kSeBounce);
    }
    const float length = tpk::mt::Vec3Length(v);
    // Restores the launch speed lost above, which keeps the slide at constant speed. The parameter
    // is per step and the velocity per second: 0.2 becomes 12. A velocity of zero has no direction
    // and is left alone.
    const float speed = std::max(controller->m_param.m_speed * 60.0f, 0.0f);
    if (length > 0.0f) {
        const float k = speed / length;
        v.x *= k;
        v.y *= k;
        v.z *= k;
    }
    // Faces the bomb along its horizontal motion, or along +Z when it has none, before the heading
    // is fitted to the surface.
    const float yaw = (v.x == 0.0f && v.z == 0.0f) ? 0.0f : std::atan2(v.x, v.z);
    Matrix heading = tpk::mt::kIdentityMatrix;
    heading.SetRow(0, {std::cos(yaw), 0.0f, -std::sin(yaw), 0.0f});
    heading.SetRow(1, {0.0f, 1.0f, 0.0f, 0.0f});
    heading.SetRow(2, {std::sin(yaw), 0.0f, std::cos(yaw), 0.0f});
    devices::StandOnNormal(heading, n);
    controller->m_axis_x = heading.GetRow(0);
    controller->m_axis_y = heading.GetRow(1);
    controller->m_axis_z = heading.GetRow(2);
    audio::SePreset& landing = bomb->m_se_list.presets[kSeLanding];
    BombPlay(landing, controller->m_position, &bomb->m_sound);
    // Emptying the preset makes the landing sound play at the first contact and not at later ones.
    // Update does the same for a bomb that sticks.
    landing = audio::SePreset{};
}

// Plays without a handle, so these short sounds neither follow the bomb nor stop with it; m_sound
// is kept for the landing sound.
void BombBullet01::PlaySe(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= m_se_list.presets.size()) return;
    BombPlay(m_se_list.presets[static_cast<size_t>(index)], m_control.m_position, nullptr);
}

// ---- passes ----

bool BombBullet01::OnMessage(uint32_t code, void* payload) {
    int32_t order = 0;
    if (!devices::ReadDeviceOrder(code, payload, &order)) return false;
    // Orders that come before arming are dropped, not stored, so the sender has to repeat them.
    if (m_arm_steps != 0) return false;
    // The order number multiplies the fuse, so bombs given rising numbers go off one after
    // another: with 10 steps, orders 1, 2 and 3 wait 10, 20 and 30.
    Trigger(m_delay_step * order);
    return true;
}

// Shared by the shooter's order and the sector trigger. The blast itself happens later in
// StateFuse, never inside this call.
void BombBullet01::Trigger(int32_t delay) {
    m_fuse = delay;
    m_agent.ChangeState(&BombBullet01::StateFuse);
}

void BombBullet01::Update(const xgs::game::UpdateContext& context) {
    m_control.Update();
    // A bomb whose controller has finished is removed without a blast, and its state does not run
    // in that step.
    if (m_control.m_finished) {
        Remove();
        return;
    }
    // The beep sounds on the step from 1 to 0, so a bomb with no arming steps never plays it.
    if (m_arm_steps > 0 && --m_arm_steps == 0) PlaySe(kSeArmed);
    m_time += BulletControl::kStepSeconds;
    Matrix world = BulletControlWorld(m_control);
    if (m_control.m_stuck) {
        // Cleared in every stuck step, so the controller's lifetime cannot end a placed bomb.
        m_control.m_expire = 0;
        devices::StandOnNormal(world, m_control.GetStickNormal());
        audio::SePreset& landing = m_se_list.presets[kSeLanding];
        if (landing.cueId != audio::kNoCue) {
            BombPlay(landing, m_control.m_position, &m_sound);
            landing = audio::SePreset{};
        }
    }
    SetWorld(world);
    // Carries the landing sound along with a bomb that is still moving, and marks its position as
    // changed.
    if (m_sound && m_sound->IsPlaying()) {
        m_sound->position.x = m_control.m_position.x;
        m_sound->position.y = m_control.m_position.y;
        m_sound->position.z = m_control.m_position.z;
        m_sound->dirty = 1;
    }
    // Runs last, so the sector test and the blasts use the world matrix set in this step.
    StateMachine::Step(m_state, context);
}

void BombBullet01::SafeUpdate() {
    // Copies what Render needs, so that the render thread does not read values which Update
    // changes.
    m_draw_finished = m_control.m_finished != 0;
    m_draw_model = m_model.Has() && !m_draw_finished;
    m_draw_matrix = GetWorld();
    m_draw_time = m_time;
    m_draw_armed = m_arm_steps == 0;
    tpk::mt::Box box = m_model.PoseOrCube(BulletScaledMatrix(GetWorld(), m_scale), m_scale);
    const Vector lamp = Vector::Transform(m_lamp_offset, m_draw_matrix);
    // The lamp can sit outside the model, so a cube around it is merged into the bounds; otherwise
    // the lamp could be culled while it is in view.
    const tpk::mt::Box cube{{lamp.x, lamp.y, lamp.z, 1.0f}, {m_scale, m_scale, m_scale, 0.0f}};
    tpk::mt::MergeBox(box, cube);
    if (Library()) SetMatrix(effects::BoxMatrix(box));
}

bool BombBullet01::LampLit() const {
    // Quarter seconds alternate, dark first: at 0.3 s the product is 1.2, cut to 1, so lit; at 0.6
    // s it is 2.4, cut to 2, so dark.
    return m_draw_armed && (static_cast<int32_t>(m_draw_time * 4.0f) % 2) == 1;
}

void BombBullet01::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                          const xgs::umbra::RenderSetting& setting) {
    if (m_draw_finished) return;
    if (m_draw_model) m_model.Draw(context, phase, setting);
    if (!LampLit()) return;
    const Vector lamp = Vector::Transform(m_lamp_offset, m_draw_matrix);
    const Vector& colour = m_control.m_param.m_color;
    // The lamp is drawn in two parts: its light joins the deferred lights in the opaque phase, its
    // glow is drawn in the translucent phase.
    if (phase == xgs::umbra::kPhaseOpaque) {
        xgl::ren::DeferredRenderSystem::internal_imdAddPointLight(lamp, 2.0f * m_scale, colour, 0.25f);
    } else if (phase == xgs::umbra::kPhaseTranslucent) {
        xgl::ren::DrawUtility::SetStates(0, 2, 2);
        m_lamp.Bind(context);
        DrawBulletHead(context, lamp, colour, 0.2f * m_scale);
        // The lines blink with the lamp. The points and the detect type are written during
        // construction only, so they need no copy in SafeUpdate.
        if (m_detect_type == 1)
            xgl::ren::DrawUtility::DrawRibbon(context, m_draw_matrix, m_fan_points, kFanPoints, false);
    }
}

// ---- states ----

BombBullet01::Stage BombBullet01::CurrentStage() const {
    if (m_agent.IsRunning(&BombBullet01::StateIdle)) return Stage::Idle;
    if (m_agent.IsRunning(&BombBullet01::StateDetect)) return Stage::Detect;
    if (m_agent.IsRunning(&BombBullet01::StateFuse)) return Stage::Fuse;
    if (m_agent.IsRunning(&BombBullet01::StateFan)) return Stage::Fan;
    return Stage::None;
}

// Does nothing on purpose: the bomb waits here until OnMessage starts the fuse.
void BombBullet01::StateIdle(int32_t, void*, void*) {}

void BombBullet01::StateDetect(int32_t phase, void*, void*) {
    // Watches only while running, once armed, and with a team, since hostiles are looked up by
    // team.
    if (phase != 1 || m_arm_steps != 0 || m_control.m_param.m_team == -1) return;
    TeamManager* teams = TeamManager::GetInstance();
    if (!teams) return;
    EnemyDetectCallback detect(m_sector, GetWorld());
    teams->EnumerateHostiles(static_cast<TeamID>(m_control.m_param.m_team), detect);
    // Uses the plain fuse, the same delay as an order numbered 1.
    if (detect.Found()) Trigger(m_delay_step);
}

void BombBullet01::StateFuse(int32_t phase, void*, void*) {
    if (phase == 0) {
        ++m_fuse_entries;
        PlaySe(kSeTrigger);
        return;
    }
    if (phase != 1) return;
    // Tests before it counts down, so a fuse of 0 goes off in the first running step and a fuse of
    // 2 lets two steps pass first.
    if (m_fuse-- != 0) return;
    if (m_sound) {
        if (m_sound->IsPlaying()) m_sound->Stop(15);
        audio::ReleaseSoundPlaybackHandle(m_sound);
    }
    switch (m_blast_type) {
        case kExplosion:
        case kSparks:
            Blast();
            Remove();
            break;
        case kFan:
            // The fan gets a state of its own, which fires on entry and removes the bomb in its
            // running phase.
            m_agent.ChangeState(&BombBullet01::StateFan);
            break;
        default:
            break;
    }
}

void BombBullet01::Blast() {
    ++m_blasts;
    m_control.Explode();
    BombPlay(m_control.m_param.m_hit_se, m_control.m_position, nullptr);
    const Vector at = m_control.m_position;
    if (m_blast_type == kExplosion) {
        if (EffectGenUtil* util = EffectGenUtil::GetInstance())
            util->SpawnExplosion(at, {0.0f, 1.0f, 0.0f, 1.0f}, m_control.m_param.m_explosion / 5.0f, 1.0f);
        return;
    }
    xgs::game::System* system = xgs::game::System::GetInstance();
    if (!system) return;
    const Matrix& world = GetWorld();
    // BlowHit01 mode 1 sprays along the negated Z row, so the bomb's up axis is put there. The
    // first burst goes down through the bomb's base, and the flipped row sends the second one up.
    Matrix sparks = tpk::mt::kIdentityMatrix;
    sparks.SetRow(0, world.GetRow(0));
    sparks.SetRow(1, world.GetRow(2));
    sparks.SetRow(2, world.GetRow(1));
    sparks.SetRow(3, {at.x, at.y, at.z, 1.0f});
    for (int32_t i = 0; i < 2; ++i) {
        BlowHit01::InitParam hit;
        hit.m_mode = 1;
        hit.m_count = 5;
        hit.m_life = 12;
        // An explosion value of 3 gives size 6, which BlowHit01 turns into spark speeds of 2.1 to
        // 3 and a width of 6.
        hit.m_size = 2.0f * m_control.m_param.m_explosion;
        const Vector& c = m_control.m_param.m_color;
        hit.m_color = {c.x * 10.0f, c.y * 10.0f, c.z * 10.0f, c.w * 10.0f};
        system->CreateBlowHit01(&sparks, hit);
        const Vector z = sparks.GetRow(2);
        sparks.SetRow(2, {-z.x, -z.y, -z.z, -z.w});
    }
}

// Does not call Explode, unlike Blast: here the pellets carry the damage.
void BombBullet01::StateFan(int32_t phase, void*, void*) {
    if (phase == 1) {
        Remove();
        return;
    }
    if (phase != 0) return;
    ++m_blasts;
    xgs::game::System* system = xgs::game::System::GetInstance();
    const Matrix& world = GetWorld();
    const Vector at = world.GetRow(3);
    const Vector up = world.GetRow(1);
    if (system) {
        PointLightInitParam light;
        light.m_color = {1.0f, 0.5f, 0.25f, 1.0f};
        light.m_radius = 4.0f * m_scale;
        light.m_life = 12;
        Matrix place = tpk::mt::kIdentityMatrix;
        // Lifts the light off the surface along the bomb's up axis, by 0.2 for a scale of 2.
        const float lift = m_scale * 0.1f;
        place.SetRow(3, {at.x + up.x * lift, at.y + up.y * lift, at.z + up.z * lift, 1.0f});
        CreatePointLight(*system, &place, light);
    }
    BombPlay(m_control.m_param.m_hit_se, m_control.m_position, nullptr);
    FirePellets();
}

void BombBullet01::FirePellets() {
    xgs::game::System* system = xgs::game::System::GetInstance();
    xgs::game::SceneObject::FactoryBase* factory = system ? system->GetSceneObjectFactory(u"SolidBullet01") : nullptr;
    // Without the pellet class nothing is fired, but the light and sound have already played and
    // the bomb is still removed.
    if (!factory) {
        tpk::DebugPrint(u"BombBullet01::FirePellets( no class : %ls)\n", u"SolidBullet01");
        return;
    }
    const CustomParameter fan(m_fan_param, "BombBullet01 fan");
    const Vector a = fan.Vector(kFanAngles);
    const int32_t count = fan.Int(kFanCount);
    if (count > kMostPellets) tpk::DebugPrint(u"BombBullet01::FirePellets( pellets : %d > %d)\n", count, kMostPellets);
    const BulletControl::InitParam& own = m_control.m_param;
    BulletBase::InitParam pellet;
    // Owner, team and damage come from the bomb, so hits count for its shooter; speed, life and
    // size come from the fan node. Each pellet gets the bomb's full damage, not a share.
    pellet.m_owner = own.m_owner;
    pellet.m_team = own.m_team;
    pellet.m_speed = fan.Float(kFanSpeed);
    pellet.m_alive_time = fan.Int(kFanLife);
    pellet.m_damage = own.m_damage;
    pellet.m_is_penetration = true;
    pellet.m_friendly_damage = own.m_friendly_damage;
    pellet.m_hit_owner = true;
    pellet.m_size = fan.Float(kFanSize);
    pellet.m_color = {1.0f, 1.0f, 1.5f, 1.0f};
    pellet.m_gravity_factor = 1.0f;
    pellet.m_custom_parameter = FanNode(kFanNode);
    pellet.m_random_seed = 0;
    const Matrix& world = GetWorld();
    // Caps the count at 256 after the trace above; a count of zero or less fires nothing.
    for (int32_t i = 0; i < std::min(count, kMostPellets); ++i) {
        // Pitch uses the sector's turned sign: a draw of 0 gives -a.y and a draw near 1 approaches
        // -a.z. Yaw covers the full width on both sides. Pitch is drawn before yaw from m_random,
        // so changing the order changes the pattern a seed gives.
        const float p = tpk::mt::RandomFloat(m_random) * (a.y - a.z) - a.y;
        const float y = tpk::mt::RandomFloat(m_random) * 2.0f * a.x - a.x;
        Matrix local = tpk::mt::kIdentityMatrix;
        local.SetRow(0, {std::cos(y), 0.0f, -std::sin(y), 0.0f});
        local.SetRow(1, {std::sin(y) * std::sin(p), std::cos(p), std::cos(y) * std::sin(p), 0.0f});
        local.SetRow(2, {std::sin(y) * std::cos(p), -std::sin(p), std::cos(y) * std::cos(p), 0.0f});
        Matrix launch;
        // The local turn comes first and the bomb's matrix second, so the fan follows however the
        // bomb lies.
        Matrix::Multiply(launch, local, world);
        const Vector up = launch.GetRow(1);
        const Vector at = launch.GetRow(3);
        // Starts each pellet 0.3 along its own up axis, clear of the surface the bomb rests on.
        launch.SetRow(3, {at.x + up.x * 0.3f, at.y + up.y * 0.3f, at.z + up.z * 0.3f, 1.0f});
        if (system->CreateSceneObject(&launch, factory, pellet)) ++m_pellets_fired;
    }
}
