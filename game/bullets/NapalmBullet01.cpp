// NapalmBullet01: construction, the flying and burning states, the
// releases along the stuck normal, the smoke and the model.
#include "game/bullets/NapalmBullet01.h"

#include <cmath>

#include "base/data/Tpo.h"
#include "base/math/Random.h"
#include "game/bullets/CustomParameter.h"
#include "game/effects/EmitterRender.h"
#include "game/effects/ImpactEffects.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

// The hit size is shrunk before the collision shape is made from it, and the child emitter is set
// up before its children are counted. The state machine comes last: it is bound to this object and
// its run record first, then started in StateFlying.
NapalmBullet01::NapalmBullet01(InitParam& param) : BulletBase(param, true) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    const CustomParameter custom(param.m_custom_parameter, "NapalmBullet01");
    custom.Int(0);
    const CustomParameter cone(custom.Node(1), "NapalmBullet01 cone");
    m_cone_min = cone.Float(0);
    m_cone_max = cone.Float(1);
    const float smokeSpeed = custom.Float(2);
    const int32_t smokeLife = custom.Int(3);

    m_control.m_contact_mode = BulletControl::kContactStick;
    BulletControl::InitParam& own = m_control.m_param;
    // The adjustment is cut to a hundredth and then multiplied by the size: an adjustment of 1
    // with size 2 gives a hit radius of 0.02. The radius has to be in place before the shape is
    // created.
    own.m_hit_size_adjust *= 0.01f;
    m_control.m_hit_radius = own.m_hit_size_adjust * own.m_size;
    m_control.CreateCollisionShape();

    // With a life of 0 or less the emitter is never set up, and m_has_smoke then keeps the later
    // updates, bounds and draws away from it.
    if (smokeLife > 0) {
        m_smoke.Setup(BulletSmokeTrail(GetWorld(), own.m_size * 0.3f, smokeSpeed, smokeLife, own.m_color));
        m_has_smoke = true;
    }

    m_child_emitter.Setup(custom.Node(4), param.m_random_seed);
    m_child_emitter.SetOwner(param.m_owner);
    BulletBase::InitParam& child = m_child_emitter.m_bullet_param;
    child.m_friendly_damage = true;
    m_child_emitter.m_spread = 0.0f;
    // All children together carry the napalm's damage.
    const int32_t children = m_child_emitter.Remaining();
    // The total is shared out: 100 damage over 20 children gives 5 each. With no children the
    // damage is 0, which also avoids a division by zero.
    child.m_damage = children > 0 ? m_control.m_damage_info.amount / static_cast<float>(children) : 0.0f;
    m_child_emitter.m_use_aim = 0;
    m_child_emitter.m_fixed_target = 1;

    audio::SePreset::LoadFromParameter(&m_burn_se, custom.Node(5));
    m_model.Take(param);

    if (Create(effects::SceneCell(), BulletScaledMatrix(GetWorld(), own.m_size))) {
        SetBitmask(kOpaqueBit | kTranslucentBit | kShadowBit);
        Library()->SetRenderCost(0.0f);
    }
    m_agent.Bind(this, &m_run);
    m_agent.ChangeState(&NapalmBullet01::StateFlying);
    m_net_events |= 2u;
}

// The burning sound may still be playing when the napalm goes, so it is faded over a quarter
// second before the handle is dropped.
NapalmBullet01::~NapalmBullet01() {
    if (m_sound) m_sound->FadeOut(kBurnFade);
    m_sound = {};
}


// Only phase 1 is used. Update steps the controller before the state machine, so a contact made in
// this step already starts the burning.
void NapalmBullet01::StateFlying(int32_t phase, void*, void*) {
    if (phase == 1 && m_control.m_stuck) m_agent.ChangeState(&NapalmBullet01::StateBurning);
}

// Phase 0 does the one-time work of starting the fire and phase 1 the work of each step; other
// phases are ignored.
void NapalmBullet01::StateBurning(int32_t phase, void*, void*) {
    if (phase == 0) {
        m_smoke.Param().m_emit_continuously = false;
        m_control.m_expire = 0;
        const Vector& p = m_control.m_position;
        const float at[4] = {p.x, p.y, p.z, 1.0f};
        audio::SePreset::PlayAt(&m_control.m_param.m_hit_se, at, nullptr);
        m_child_emitter.m_base_yaw = tpk::mt::RandomFloat(m_child_emitter.m_random) * 6.2831855f;
        m_child_emitter.m_active = 1;
        m_normal = m_control.GetStickNormal();
        xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer();
        if (player && m_burn_se.HasCue()) m_sound = player->Play3D(m_burn_se, p);
        return;
    }
    if (phase != 1) return;
    m_normal = m_control.GetStickNormal();
    // The children are checked from phase 1 on, after phase 0 has made their emitter active. The
    // m_finished test keeps m_finished_now from being raised again while the smoke is still
    // fading.
    if (m_child_emitter.AllChildrenEnded() && !m_control.m_finished)
        m_control.m_finished = m_control.m_finished_now = 1;
}

void NapalmBullet01::Update(const xgs::game::UpdateContext& context) {
    m_control.Update();
    const Matrix world = BulletControlWorld(m_control);
    SetWorld(world);

    const Vector at = world.GetRow(3);
    const Vector d = tpk::mt::RandomDirectionInCone(m_normal, m_cone_min, m_cone_max, m_random);
    Vector lift{0.0f, 0.0f, 0.0f, 0.0f};
    const float length = tpk::mt::Vec3Length(m_normal);
    // m_normal is zero until the napalm sticks, so the length test prevents a division by zero and
    // leaves the lift at zero. A normal of (0, 2, 0) gives a lift of (0, 0.01, 0).
    if (length > 0.0f) lift = {m_normal.x * 0.01f / length, m_normal.y * 0.01f / length, m_normal.z * 0.01f / length, 0.0f};
    m_child_emitter.m_target_point = {at.x + lift.x, at.y + lift.y, at.z + lift.z, 1.0f};
    m_child_emitter.m_position = {at.x + d.x, at.y + d.y, at.z + d.z, 1.0f};
    m_child_emitter.Update();

    StateMachine::Step(m_run, context);

    // A finished napalm stays in the scene until its last smoke point is gone. Until then the code
    // below goes on updating the emitter, which lets the ring run empty.
    if (m_control.m_finished) {
        m_smoke.Param().m_emit_continuously = false;
        if (m_smoke.RingCount() == 0) {
            Remove();
            return;
        }
    }
    if (m_has_smoke) {
        m_smoke.Param().m_position = at;
        const Vector z = world.GetRow(2);
        m_smoke.Param().m_direction = {-z.x, -z.y, -z.z, 1.0f};
        m_smoke.Update();
    }
}

// The smoke's bounds are refreshed before they are merged into the model's box, so the occlusion
// box covers both. m_draw_model is decided here for Render, so the model vanishes once the napalm
// has finished while its smoke goes on.
void NapalmBullet01::SafeUpdate() {
    if (m_has_smoke) m_smoke.UpdateBounds();
    m_draw_model = m_model.Has() && !m_control.m_finished;
    tpk::mt::Box box = m_model.PoseOrCube(GetWorld(), m_control.m_param.m_size);
    if (m_has_smoke) MergeEmitterBox(box, m_smoke);
    if (m_sound && m_sound->IsPlaying()) m_sound->SetPosition(m_control.m_position);
    if (Library()) SetMatrix(effects::BoxMatrix(box));
}

void NapalmBullet01::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                            const xgs::umbra::RenderSetting& setting) {
    if (phase == xgs::umbra::kPhaseTranslucent && m_has_smoke) m_smoke.Draw(context, tpk::mt::kIdentityMatrix);
    if (m_draw_model) m_model.Draw(context, phase, setting);
}
