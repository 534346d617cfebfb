/*
 * Reads the followed object for the cameras by casting it to GameObjectBase at run time, and
 * routes queries to whichever link is registered, falling back on a static base link.
 */
#include "game/objects/cameras/CameraSubjectLink.h"

#include "game/objects/GameObjectBase.h"

namespace {

CameraSubjectLink g_baseLink;
CameraSubjectLink* g_link = nullptr;

}  // namespace

// On a failed cast `out` is left untouched, so a caller that passes its stored rig keeps the last
// framing.
bool CameraSubjectLink::ReadFollowRig(const xgs::game::SceneObject& object, FollowRig& out) const {
    const auto* game = dynamic_cast<const GameObjectBase*>(&object);
    if (!game) return false;
    out.lookOffset = game->cameraLookOffset;
    out.eyeOffset = game->cameraEyeOffset;
    out.followRate = game->cameraFollowRate;
    out.anchored = game->cameraAnchored;
    out.anchor = game->cameraAnchor;
    out.anglesSet = game->cameraAnglesSet;
    out.pitch = game->cameraPitch;
    out.yaw = game->cameraYaw;
    out.spare[0] = game->cameraAngle2;
    out.spare[1] = game->cameraAngle3;
    out.zoom = game->cameraZoom;
    return true;
}

// A failed cast returns the defaults: index -1 and no input, which callers read as "no player".
FollowedPlayer CameraSubjectLink::GetPlayer(const xgs::game::SceneObject& object) const {
    FollowedPlayer player;
    const auto* game = dynamic_cast<const GameObjectBase*>(&object);
    if (!game) return player;
    player.playerIndex = game->playerIndex;
    player.input = game->playerInput;
    player.listenerActive = game->inputListener.active != 0;
    player.largeMotor = game->largeMotor.level;
    player.smallMotor = game->smallMotor.level;
    return player;
}
bool CameraSubjectLink::IsSoldier(const xgs::game::SceneObject&) const { return false; }
bool CameraSubjectLink::ReadRideView(const xgs::game::SceneObject&, RideView&) const { return false; }
int32_t CameraSubjectLink::GetCurrentWeapons(const xgs::game::SceneObject&, WeaponBase**, int32_t) const { return 0; }

void SetCameraSubjectLink(CameraSubjectLink* link) { g_link = link; }
// The choice is made on each call, so a newly registered link serves from the next call on; don't
// keep the reference across a change.
CameraSubjectLink& GetCameraSubjectLink() { return g_link ? *g_link : g_baseLink; }
