#pragma once
// The camera subject link of the soldiers: on top of the game objects'
// framing values and player binding it tells the player-following camera
// which objects are soldiers, the current weapon of each weapon set, and
// the view of the vehicle seat a soldier rides (the seat's rider record and
// the soldier's smoothed aim).
//
// One instance, registered by InstallGameObjects; main thread.
#include "game/objects/cameras/CameraSubjectLink.h"

class SoldierCameraLink : public CameraSubjectLink {
public:
    bool IsSoldier(const xgs::game::SceneObject& object) const override;
    bool ReadRideView(const xgs::game::SceneObject& object, RideView& out) const override;
    int32_t GetCurrentWeapons(const xgs::game::SceneObject& object, WeaponBase** out, int32_t capacity) const override;
};
