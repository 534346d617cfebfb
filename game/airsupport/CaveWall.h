#pragma once
// CaveWall: a breakable wall whose pieces are the bodies of a ragdoll built
// over its model. The pieces stay where the model puts them (keyframed)
// until the physics sets them loose (a blast, a hit strong enough), then
// fall with twice the normal gravity. It belongs to team 6 and refuses any
// other team; it has no damage reaction of its own.
//
// Made by class name ("CaveWall") from a parameter blob with the keys
// "animation_model" and "ragdoll". Main thread only, inside the scene
// passes; the ragdoll and the model are brought up to date once a frame,
// after its last fixed step.
#include <cstdint>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/ragdoll/RagdollController.h"
#include "game/objects/GameObjectBase.h"

class CaveWall : public GameObjectBase {
public:
    static constexpr const char16_t* kKeyAnimationModel = u"animation_model";
    static constexpr const char16_t* kKeyRagdoll = u"ragdoll";
    static constexpr TeamID kWallTeam = 6;
    static constexpr float kPieceGravity = 2.0f;
    static constexpr uint32_t kCollisionLayer = 15;

    struct InitParam : GameObjectBase::InitParam {};

    explicit CaveWall(xgs::game::SceneObject::InitParamBase& param);
    ~CaveWall() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    bool OnTeamChange(TeamID newTeam, bool registerTeam) override;

    AnimationModel& Model() { return m_model; }
    RagdollController& Ragdoll() { return m_ragdoll; }
    // How often the pieces and the model were brought up to date.
    int32_t PoseRefreshes() const { return m_poseRefreshes; }

private:
    AnimationModel m_model;
    RagdollController m_ragdoll;
    int32_t m_poseRefreshes = 0;
};
