/*
 * Answers the camera's questions about a scene object by casting it to SoldierBase and reading the
 * soldier's seat, aim and weapon sets. An object that is no soldier gives false or 0. The queries
 * don't depend on each other and change nothing in the soldier.
 */
#include "game/soldiers/SoldierCameraLink.h"

#include "game/soldiers/SoldierBase.h"
#include "game/vehicles/VehicleBase.h"

bool SoldierCameraLink::IsSoldier(const xgs::game::SceneObject& object) const {
    return dynamic_cast<const SoldierBase*>(&object) != nullptr;
}

bool SoldierCameraLink::ReadRideView(const xgs::game::SceneObject& object, RideView& out) const {
    const auto* soldier = dynamic_cast<const SoldierBase*>(&object);
    const VehicleSeat* seat = soldier ? soldier->LiveSeat() : nullptr;
    // Also false for a soldier without a live seat; out is then left untouched.
    if (!seat) return false;
    const VehicleRiderRecord& rider = seat->rider;
    out.cameraKind = rider.cameraKind;
    out.eyeLocator = rider.eyeLocator;
    out.lookLocator = rider.lookLocator;
    out.eyeRate = rider.cameraParameters[0];
    out.lookRate = rider.cameraParameters[1];
    out.pitchFactor = rider.pitchFactor;
    out.aimPitch = soldier->smoothedAim.x;
    out.aimYaw = soldier->smoothedAim.y;
    out.eyeNodeLocal = rider.eyeNodeLocal;
    out.eyeNodeWorld = rider.eyeNodeWorld;
    out.eyeLocatorOffset = rider.eyeLocatorOffset;
    // A pointer into the seat's rider record, so it must not be used after the seat is gone.
    out.weapons = &rider.weapons;
    return true;
}

int32_t SoldierCameraLink::GetCurrentWeapons(const xgs::game::SceneObject& object, WeaponBase** out,
                                             int32_t capacity) const {
    const auto* soldier = dynamic_cast<const SoldierBase*>(&object);
    if (!soldier) return 0;
    const auto sets = soldier->GetWeaponSets();
    for (size_t i = 0; i < sets.size() && static_cast<int32_t>(i) < capacity; ++i) out[i] = sets[i].current;
    // The full number of sets, not the number written: three sets with a capacity of 2 fill two
    // entries and return 3.
    return static_cast<int32_t>(sets.size());
}
