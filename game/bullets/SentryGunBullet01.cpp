// SentryGunBullet01: construction, sticking upright, the order, the
// countdown and the unfold into its turret.
#include "game/bullets/SentryGunBullet01.h"

#include <algorithm>

#include "framework/scene/System.h"
#include "game/bullets/CustomParameter.h"
#include "game/bullets/PlacedDevice.h"
#include "game/bullets/SentryGunBullet_Open01.h"
#include "game/effects/EmitterRender.h"
#include "game/effects/ImpactEffects.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameNetworkLink.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

SentryGunBullet01::SentryGunBullet01(InitParam& param) : BulletBase(param, true) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    m_kind_flag = 1;
    // The weapon keeps it among its spawned objects, which its orders reach.
    persistent = 1;
    const CustomParameter custom(param.m_custom_parameter, "SentryGunBullet01");
    m_arm_steps = custom.Int(2);
    m_delay_step = custom.Int(3);
    // Kept as a bare pointer and first used in Deploy, so the node must outlive the wait for an
    // order.
    m_animation_model = param.m_animation_model;
    BulletControl::InitParam& own = m_control.m_param;
    m_scale = own.m_size;
    m_box_size = own.m_explosion;

    m_control.m_contact_mode = BulletControl::kContactStick;
    // Has to precede the hit radius, which multiplies it by the size: adjust 1 and size 0.5 give a
    // radius of 0.05.
    own.m_hit_size_adjust *= 0.1f;
    m_control.m_hit_radius = own.m_hit_size_adjust * own.m_size;
    m_control.CreateCollisionShape();
    own.m_ignore_human = true;

    m_model.Take(param);
    if (Create(effects::SceneCell(), BulletScaledMatrix(GetWorld(), m_scale))) {
        SetBitmask(kOpaqueBit | kTranslucentBit | kShadowBit);
        Library()->SetRenderCost(0.0f);
    }
    m_agent.Bind(this, &m_state);
    m_agent.ChangeState(&SentryGunBullet01::StateIdle);
}

SentryGunBullet01::~SentryGunBullet01() = default;

// The weak handle may outlive the turret, and one already being removed counts as gone. The static
// cast holds because Deploy stores nothing but a turret here.
SentryGunBullet_Open01* SentryGunBullet01::Turret() const {
    const xgs::game::SceneObjectHandle turret = m_turret.Lock();
    return turret && !turret->IsRemoving() ? static_cast<SentryGunBullet_Open01*>(turret.Get()) : nullptr;
}

bool SentryGunBullet01::OnMessage(uint32_t code, void* payload) {
    int32_t order = 0;
    if (!devices::ReadDeviceOrder(code, payload, &order)) return false;
    // An order while arming is taken and dropped: the weapon does not send
    // it again, and this device stays folded.
    if (m_arm_steps > 0) return true;
    // With a delay step of 30, order 2 counts from 60. A new order during the countdown restarts
    // it; one after the unfolding starts a count that Deploy ignores.
    m_deploy_countdown = m_delay_step * order;
    m_agent.ChangeState(&SentryGunBullet01::StateCountdown);
    return true;
}

void SentryGunBullet01::Update(const xgs::game::UpdateContext& context) {
    m_control.Update();
    if (m_control.m_finished) {
        Remove();
        return;
    }
    if (m_arm_steps > 0) --m_arm_steps;
    Matrix world = BulletControlWorld(m_control);
    // The expiry is cleared again on every stuck step, and the case is turned upright in the local
    // matrix before it becomes the world matrix.
    if (m_control.m_stuck) {
        m_control.m_expire = 0;
        devices::StandOnNormal(world, m_control.GetStickNormal());
    }
    SetWorld(world);
    // Stepped after SetWorld, because the countdown may call Deploy, which places the turret at
    // GetWorld().
    StateMachine::Step(m_state, context);
}

// Copies the flags Render tests, so drawing does not read the live state. The culling box joins
// the model's box with one of m_box_size around the position.
void SentryGunBullet01::SafeUpdate() {
    m_draw_visible = m_pending_deploy;
    m_draw_finished = m_control.m_finished != 0;
    tpk::mt::Box box = m_model.PoseOrCube(BulletScaledMatrix(GetWorld(), m_scale), m_scale);
    const Vector at = GetWorld().GetRow(3);
    tpk::mt::MergeBox(box, {{at.x, at.y, at.z, 1.0f}, {m_box_size, m_box_size, m_box_size, 0.0f}});
    if (Library()) SetMatrix(effects::BoxMatrix(box));
}

void SentryGunBullet01::Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                               const xgs::umbra::RenderSetting& setting) {
    if (m_draw_finished || !m_draw_visible) return;
    m_model.Draw(context, phase, setting);
}

void SentryGunBullet01::StateIdle(int32_t, void*, void*) {}

void SentryGunBullet01::StateCountdown(int32_t phase, void*, void*) {
    if (phase != 1) return;
    // The test reads the value before the decrement: 0 deploys on the first counted step, 60 on
    // the 61st. The state stays active afterwards and the counter runs on below zero.
    if (m_deploy_countdown-- == 0) Deploy();
}

void SentryGunBullet01::Deploy() {
    if (!m_pending_deploy) return;
    // Cleared before anything can fail, so there is one attempt: if no turret comes of it, the
    // case is still no longer drawn and later orders do nothing.
    m_pending_deploy = false;
    xgs::game::System* system = xgs::game::System::GetInstance();
    if (!system) return;
    const BulletControl::InitParam& own = m_control.m_param;
    SentryGunBullet_Open01::InitParam param;
    param.m_gravity_factor = own.m_gravity_factor;
    param.m_damage = own.m_damage;
    param.m_explosion = own.m_explosion;
    param.m_is_penetration = own.m_is_penetration;
    param.m_color = own.m_color;
    param.m_custom_parameter = own.m_custom_parameter;
    param.m_animation_model = m_animation_model;
    param.m_hit_se = own.m_hit_se;
    param.m_team = own.m_team;
    // The owner handed on is the shooter, not this device; the link to the device is made by
    // AddRider below.
    param.m_owner = own.m_owner;
    const Matrix world = GetWorld();
    SentryGunBullet_Open01* turret = SentryGunBullet_Open01::Create(*system, &world, param);
    if (!turret) return;
    AddRider(turret);
    m_turret = tpk::ut::WeakPtr<xgs::game::SceneObject>(turret->LockSelf());
    GameObjectBase* owner = ToGameObject(GetOwner());
    if (IsOnlineMode() && owner) {
        GameNetworkLink& network = GetGameNetwork();
        // The device's id is split into its top byte and its low 24 bits: 0x03000012 is passed as
        // 3 and 0x12.
        network.RegisterBulletSpawn(*turret, network.GetObjectKey(owner), (m_network_id >> 24) & 0xFF,
                                    m_network_id & 0xFFFFFF, owner->IsRemoteCopy());
    }
}
