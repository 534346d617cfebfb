// DecoyBullet01: construction from the custom node, sticking upright, the
// order, the countdown and the unfold into its body.
#include "game/bullets/DecoyBullet01.h"

#include <algorithm>

#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"
#include "game/bullets/BulletModel.h"
#include "game/bullets/CustomParameter.h"
#include "game/bullets/DecoyBody01.h"
#include "game/bullets/PlacedDevice.h"
#include "game/effects/EffectGenUtil.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameNetworkLink.h"
#include "base/data/Tpo.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

DecoyBullet01::DecoyBullet01(InitParam& param) : BulletBase(param, true) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    m_kind_flag = 1;
    // The weapon keeps it among its spawned objects, which its orders reach.
    persistent = 1;
    const CustomParameter custom(param.m_custom_parameter, "DecoyBullet01");
    m_deploy_on_stick = custom.Int(0);
    // Clamped because Update counts down positive values only: a negative count would never reach
    // the 0 that OnMessage requires.
    m_arm_steps = std::max(custom.Int(1), 0);
    m_delay_step = std::max(custom.Int(2), 0);
    // These node pointers are kept until Unfold, so the parameter file must outlive the device,
    // not just this constructor.
    m_body_model_param = custom.Node(4);
    m_body_ragdoll_param = custom.Node(5);
    BulletControl::InitParam& own = m_control.m_param;
    m_scale = own.m_size;

    m_control.m_contact_mode = BulletControl::kContactStick;
    // The adjustment is cut to a tenth and the radius worked out before the collision shape is
    // created. An adjustment of 1 with size 2 gives a radius of 0.2.
    own.m_hit_size_adjust *= 0.1f;
    m_control.m_hit_radius = own.m_hit_size_adjust * own.m_size;
    m_control.CreateCollisionShape();

    // Has is asked first because Node would print a trace line for a child that may rightly be
    // absent.
    const tpk::TpoValue* device = custom.Has(3) ? custom.Node(3) : nullptr;
    if (!device || !device->Is(tpk::TpoValueType::Array)) device = param.m_animation_model;
    m_model.Create(BulletScaledMatrix(GetWorld(), m_scale), device, AnimationModel::kFlagOcclusion);

    m_agent.Bind(this, &m_state);
    m_agent.ChangeState(&DecoyBullet01::StateWaiting);
}

DecoyBullet01::~DecoyBullet01() = default;

DecoyBody01* DecoyBullet01::Body() const {
    const xgs::game::SceneObjectHandle body = m_body.Lock();
    // The downcast holds because Unfold is the one place that sets m_body, from a DecoyBody01. A
    // body already being removed counts as gone.
    return body && !body->IsRemoving() ? static_cast<DecoyBody01*>(body.Get()) : nullptr;
}

bool DecoyBullet01::OnMessage(uint32_t code, void* payload) {
    int32_t order = 0;
    // An order that arrives while arming steps remain is refused, not stored, so the shooter has
    // to send it again.
    if (!devices::ReadDeviceOrder(code, payload, &order) || m_arm_steps != 0) return false;
    // With 10 steps per order number, order 3 sets the fuse to 30. A further order during the
    // countdown sets the fuse anew. The device need not have stuck.
    m_fuse = m_delay_step * order;
    m_agent.ChangeState(&DecoyBullet01::StateCountdown);
    return true;
}

void DecoyBullet01::Update(const xgs::game::UpdateContext& context) {
    m_control.Update();
    if (m_arm_steps > 0) --m_arm_steps;
    Matrix world = BulletControlWorld(m_control);
    if (m_control.m_stuck) {
        // Cleared on every update while stuck, since the controller goes on running.
        m_control.m_expire = 0;
        devices::StandOnNormal(world, m_control.GetStickNormal());
    }
    SetWorld(world);
    // Tested before the state step, so a device on its way out cannot unfold in the same update.
    if (m_body_done || m_control.m_finished) {
        Remove();
        return;
    }
    StateMachine::Step(m_state, context);
    m_control.ResendSticky(false);
}

void DecoyBullet01::SafeUpdate() {
    if (!m_model.IsCreated()) return;
    if (!m_model.Nodes().nodes.empty()) {
        // The size goes into the model's root only; the object's own matrix stays unscaled, and
        // the body that rides on it copies that matrix.
        m_model.Nodes().nodes[0].world = BulletScaledMatrix(GetWorld(), m_scale);
        m_model.Nodes().UpdateWorldMatrices(0);
    }
    m_model.UpdateTransform();
}

void DecoyBullet01::StateWaiting(int32_t phase, void*, void*) {
    // No order has set the fuse on this path, so it is still 0 and the countdown unfolds on its
    // first running step.
    if (phase == 1 && m_deploy_on_stick == 1 && m_control.m_stuck) m_agent.ChangeState(&DecoyBullet01::StateCountdown);
}

void DecoyBullet01::StateCountdown(int32_t phase, void*, void*) {
    if (phase != 1) return;
    // The test comes before the decrement: a fuse of 30 unfolds on the 31st running step.
    // Afterwards the value goes negative and does not match again.
    if (m_fuse-- == 0) Unfold();
}

void DecoyBullet01::Unfold() {
    if (!m_deployable) return;
    xgs::game::System* system = xgs::game::System::GetInstance();
    const BulletControl::InitParam& own = m_control.m_param;
    if (system) {
        DecoyBody01::InitParam param;
        // The device's record is reused for the body: its life becomes the steps the body stands
        // and its damage becomes the body's durability.
        param.m_life = own.m_alive_time;
        param.m_durability = own.m_damage;
        param.m_team = DecoyBody01::kDecoyTeam;
        param.m_owner = GetOwner();
        param.m_model_param = m_body_model_param;
        param.m_ragdoll_param = m_body_ragdoll_param;
        const Matrix world = GetWorld();
        if (DecoyBody01* body = system->CreateDecoyBody01(&world, param)) {
            AddRider(body);
            m_body = tpk::ut::WeakPtr<xgs::game::SceneObject>(body->LockSelf());
            GameObjectBase* owner = ToGameObject(GetOwner());
            if (IsOnlineMode() && owner) {
                GameNetworkLink& network = GetGameNetwork();
                // The id is split into its top 8 bits and low 24 bits: 0x03000012 passes 3 and
                // 0x12.
                network.RegisterBulletSpawn(*body, network.GetObjectKey(owner), (m_network_id >> 24) & 0xFF,
                                            m_network_id & 0xFFFFFF, owner->IsRemoteCopy());
            }
        }
    }
    // Cleared whether or not a body was made, so there is a single attempt and a single puff.
    m_deployable = false;
    if (EffectGenUtil* util = EffectGenUtil::GetInstance()) {
        const Vector up = GetWorld().GetRow(1);
        util->SpawnSmokePuff(GetWorld().GetRow(3), {up.x, up.y, up.z, 1.0f}, 5.0f, 0.0f, 1.5707964f);
    }
}
