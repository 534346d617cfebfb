// CaveWall: the model, the ragdoll pieces, the team rule and the once-a-
// frame pose.
#include "game/airsupport/CaveWall.h"

#include "base/data/Tpo.h"
#include "base/text/DebugPrint.h"

CaveWall::CaveWall(xgs::game::SceneObject::InitParamBase& param) : GameObjectBase(param) {
    EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::Update);
    const tpk::TpoDocument document = GetParameterDocument();
    if (!document.FindValue(kKeyAnimationModel) || !document.FindValue(kKeyRagdoll))
        tpk::DebugPrint(u"CaveWall::CaveWall( model or ragdoll key missing )\n");
    m_model.CreateFromParameter(GetWorld(), document, kKeyAnimationModel, AnimationModel::kFlagOcclusion);
    if (!m_model.Nodes().nodes.empty()) {
        m_model.Nodes().nodes[0].world = GetWorld();
        m_model.Nodes().UpdateWorldMatrices(0);
    }
    if (m_ragdoll.Initialize(&m_model, document.FindValue(kKeyRagdoll), RagdollController::kModeKeyframed, nullptr,
                             this)) {
        for (size_t i = 0; i < m_ragdoll.GetBodyCount(); ++i) {
            RagdollController::Body& body = m_ragdoll.GetBody(i);
            if (body.rigidBody) body.rigidBody->SetGravityFactor(kPieceGravity);
        }
        m_ragdoll.SetCollisionFilterInfo(kCollisionLayer);
    }
    flags |= GameObjectFlags::Invulnerable;
    SetTeam(kWallTeam, true);
}

// The ragdoll goes before the model it is bound to (member order).
CaveWall::~CaveWall() = default;

bool CaveWall::OnTeamChange(TeamID newTeam, bool) { return newTeam == kWallTeam; }

void CaveWall::SafeUpdate() { m_model.UpdateTransform(); }

void CaveWall::Update(const xgs::game::UpdateContext& context) {
    GameObjectBase::Update(context);
    // The pieces move with the physics step; one refresh after the frame's
    // last step is all the model shows.
    if (context.stepsLeft != 0) return;
    ++m_poseRefreshes;
    m_ragdoll.Update();
    if (!m_model.Nodes().nodes.empty()) {
        m_model.Nodes().nodes[0].world = GetWorld();
        m_model.Nodes().UpdateWorldMatrices(0);
    }
    m_ragdoll.ApplyAnimationPose();
}
