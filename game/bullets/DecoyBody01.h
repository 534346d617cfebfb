#pragma once
// DecoyBody01: what a decoy unfolds into, a standing dummy that draws the
// enemies' attention and fire. It is a live game object of team 4 with
// durability, an animated model ("show" as it unfolds, "hide" as it folds
// away, in its layer "main"), hit bodies bound to the model and one attack-
// target entry per model locator of group 0, so hostile searches find it
// and enemies aim at those points. It deals no damage. It rides on its
// device and follows its matrix; it folds away when its life is spent, its
// durability is gone or it stands outside the play box widened by 10 in x
// or z, and when the fold has ended it tells the device, which then removes
// both. Once its shooter is gone it takes over its own control flags.
//
// Made by xgs::game::System::CreateDecoyBody01 (and by name,
// "DecoyBulletHit01"). A model without a "main" layer plays nothing and its
// fold ends at once.
//
// Main thread (the model draws itself on the render thread). Owned by the
// scene's lists, riding on its device. Life in steps, world units.
#include <cstdint>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/physics/CreatureRoutines.h"
#include "animation_physics/ragdoll/RagdollController.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/StateMachine.h"

namespace tpk {
struct TpoValue;
}

class DecoyBody01 : public GameObjectBase {
public:
    static constexpr TeamID kDecoyTeam = 4;
    // How far outside the play box (x and z) a body may stand.
    static constexpr float kPlayBoxMargin = 10.0f;
    static constexpr uint32_t kRagdollLayer = 13;
    // The network flag word's bit of the peer that controls the object.
    static constexpr uint32_t kNetworkControlled = 0x2;

    struct InitParam : xgs::game::SceneObject::InitParamBase {
        int32_t m_life = 0;             // steps the body stays up
        float m_durability = 0.0f;      // durability and its maximum
        uint32_t m_team = kDecoyTeam;
        tpk::ut::WeakPtr<xgs::game::SceneObject> m_owner;  // the shooter
        const tpk::TpoValue* m_model_param = nullptr;   // the animated model
        const tpk::TpoValue* m_ragdoll_param = nullptr; // [ragdoll file, binding]
    };

    explicit DecoyBody01(InitParam& param);
    ~DecoyBody01() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;

    bool Folding() const { return m_agent.IsRunning(&DecoyBody01::StateFolding); }
    int32_t MainLayer() const { return m_main_layer; }
    AnimationModel& Model() { return m_model; }
    const NodeTargetList& Targets() const { return m_targets; }
    RagdollController& Ragdoll() { return m_ragdoll; }
    // Whether a position lies outside the play box widened by the margin.
    static bool OutsidePlayArea(const tpk::mt::Vector& position);

private:
    void StateStanding(int32_t phase, void* a, void* b);
    void StateFolding(int32_t phase, void* a, void* b);
    void Play(const char16_t* name);

    int32_t m_main_layer = -1;
    int32_t m_life = 0;
    AnimationModel m_model;
    RagdollController m_ragdoll;
    NodeTargetList m_targets;
    StateMachine::RunRecord m_state;
    StateMachine::Agent<DecoyBody01> m_agent;
    tpk::ut::WeakPtr<xgs::game::SceneObject> m_owner;
};
