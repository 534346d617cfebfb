// DecoyBody01: construction, the ride on the device, the standing and
// folding states and the hand-over of control once the shooter is gone.
#include "game/bullets/DecoyBody01.h"

#include <cmath>

#include "animation_physics/animation/ModelLocatorSet.h"
#include "framework/scene/System.h"
#include "game/bullets/DecoyBullet01.h"
#include "game/enemies/nests/NestEffects.h"
#include "game/objects/GameNetworkLink.h"
#include "game/objects/MoveAreaManager.h"

using tpk::mt::Vector;

// The model comes first because the ragdoll, the locators and the target entries are all built
// from it; the state agent is bound last, when everything its states touch exists.
DecoyBody01::DecoyBody01(InitParam& param) : GameObjectBase(param) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    m_owner = param.m_owner;
    m_life = param.m_life;
    m_model.Create(GetWorld(), param.m_model_param, AnimationModel::kFlagOcclusion);
    // The root node takes the spawn matrix and passes it down before the ragdoll and the targets
    // are set up on the nodes.
    if (!m_model.Nodes().nodes.empty()) {
        m_model.Nodes().nodes[0].world = GetWorld();
        m_model.Nodes().UpdateWorldMatrices(0);
    }
    xgl::anm::CASController& controller = m_model.Controller();
    // A layer of -1 makes Play return at once, so the later calls need no check for a missing
    // controller or layer.
    m_main_layer = controller.IsInitialized() ? controller.FindLayer(u"main") : -1;
    Play(u"show");
    SetTeam(static_cast<TeamID>(param.m_team), true);
    durability = maxDurability = param.m_durability;
    if (m_ragdoll.Initialize(&m_model, param.m_ragdoll_param, RagdollController::kModeKeyframed, nullptr, this))
        m_ragdoll.SetCollisionFilterInfo(kRagdollLayer);
    ModelLocatorSet locators(m_model);
    m_targets.Build(this, locators, 0);
    m_model.UpdateTransform();
    m_agent.Bind(this, &m_state);
    m_agent.ChangeState(&DecoyBody01::StateStanding);
}

DecoyBody01::~DecoyBody01() = default;

// The cast is unchecked: the caller must pass a DecoyBody01::InitParam behind the base reference.
DecoyBody01* xgs::game::System::CreateDecoyBody01(const tpk::mt::Matrix* world, SceneObject::InitParamBase& param) {
    return CreateTyped<DecoyBody01>(world, static_cast<DecoyBody01::InitParam&>(param));
}

void DecoyBody01::Play(const char16_t* name) {
    xgl::anm::CASController& controller = m_model.Controller();
    if (!controller.IsInitialized() || m_main_layer < 0) return;
    controller.PlayIndex(m_main_layer, controller.GetAnimationIndex(m_main_layer, name, false), 0);
    if (xgl::anm::CASController::Layer* layer = controller.GetLayer(m_main_layer)) layer->speed = 1.0f;
}

// Height is not tested. With a box maximum of 100 in x, a body at 110 still counts as inside and
// one at 110.5 as outside. Without an area manager the default box applies.
bool DecoyBody01::OutsidePlayArea(const Vector& position) {
    const MoveAreaManager* area = MoveAreaManager::GetInstance();
    const Vector low = area ? area->boxMin : MoveAreaManager::kDefaultMin;
    const Vector high = area ? area->boxMax : MoveAreaManager::kDefaultMax;
    return position.x < low.x - kPlayBoxMargin || position.x > high.x + kPlayBoxMargin ||
           position.z < low.z - kPlayBoxMargin || position.z > high.z + kPlayBoxMargin;
}

void DecoyBody01::SafeUpdate() { m_model.UpdateTransform(); }

void DecoyBody01::Update(const xgs::game::UpdateContext& context) {
    // The carrier's matrix is taken before the state step and the pose refresh, so the play-area
    // test and the hit bodies use this step's place.
    if (const xgs::game::SceneObject* carrier = GetCarrier()) SetWorld(carrier->GetWorld());
    GameObjectBase::Update(context);
    StateMachine::Step(m_state, context);
    xgl::anm::CASController& controller = m_model.Controller();
    if (controller.IsInitialized()) controller.Update(1.0f);
    nests::RefreshPose(m_model, m_ragdoll, m_targets, m_main_layer, GetWorld());
    // Repeated on each update while the shooter is gone, so a change of host is picked up. One bit
    // is cleared as the other is set, which keeps the two roles exclusive.
    if (!m_owner.Lock()) {
        if (GetGameNetwork().IsHost()) {
            networkFlags = (networkFlags & ~kNetworkRemoteCopy) | kNetworkControlled;
        } else {
            networkFlags = (networkFlags & ~kNetworkControlled) | kNetworkRemoteCopy;
        }
    }
}

void DecoyBody01::StateStanding(int32_t phase, void*, void*) {
    if (phase != 1) return;
    // The comparison is strict: with a life of 300 the body still stands at step count 300 and
    // folds at 301.
    const bool spent = m_life < m_state.steps;
    if (spent || durability <= 0.0f || OutsidePlayArea(GetPosition())) m_agent.ChangeState(&DecoyBody01::StateFolding);
}

void DecoyBody01::StateFolding(int32_t phase, void*, void*) {
    if (phase == 0) {
        Play(u"hide");
        for (size_t i = 0; i < m_ragdoll.GetBodyCount(); ++i) {
            RagdollController::Body& body = m_ragdoll.GetBody(i);
            // The hit bodies are switched off as the fold begins, not when it ends; those already
            // in mode none are left alone.
            if (body.mode != RagdollController::kModeNone) body.SetMode(RagdollController::kModeNone);
        }
        return;
    }
    if (phase != 1 || !nests::AnimationEnded(m_model.Controller(), m_main_layer)) return;
    // The device removes itself on its next update, so the body only reports to it. Without such a
    // carrier nobody would act on the report, and the body removes itself.
    if (auto* device = dynamic_cast<DecoyBullet01*>(GetCarrier())) {
        device->OnBodyFolded();
    } else {
        Remove();
    }
}
