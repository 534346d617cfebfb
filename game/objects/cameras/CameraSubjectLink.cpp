#include "game/objects/cameras/CameraSubjectLink.h"

namespace {

CameraSubjectLink g_baseLink;
CameraSubjectLink* g_link = nullptr;

}  // namespace

bool CameraSubjectLink::ReadFollowRig(const xgs::game::SceneObject&, FollowRig&) const { return false; }
FollowedPlayer CameraSubjectLink::GetPlayer(const xgs::game::SceneObject&) const { return {}; }
bool CameraSubjectLink::IsSoldier(const xgs::game::SceneObject&) const { return false; }
bool CameraSubjectLink::ReadRideView(const xgs::game::SceneObject&, RideView&) const { return false; }

void SetCameraSubjectLink(CameraSubjectLink* link) { g_link = link; }
CameraSubjectLink& GetCameraSubjectLink() { return g_link ? *g_link : g_baseLink; }
