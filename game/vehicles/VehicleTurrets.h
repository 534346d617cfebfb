#pragma once
// The turret parts the armoured vehicles share: their aims read from
// "tank_cannon_ctrl" (one per entry: yaw node, pitch node, yaw and pitch
// limits in degrees) with the weapon slots handed to them by
// "tank_pilot_ctrl_weapon_table" (else slot i to aim i mod the count), the
// weapons of a set-up node's [2] mounted (with an aim for the first
// entries, plain for the rest) and the kick of a fired slot's recoil.
//
// Threads: main thread, from the owning vehicle's construction, set-up and
// passes. Ownership: the vehicle owns the aims; these functions keep
// nothing. Units: radians once read.
#include <cstdint>
#include <vector>

#include "game/vehicles/VehicleWeaponAim.h"

class HavokCarBase;
class VehicleBase;
namespace tpk {
struct TpoValue;
}

namespace VehicleTurrets {

// The aims of `control` with their slots, every aim in view-stick mode with
// the four standard bindings; seat i takes aim i for the seats below the
// aim count. `who` names the class in trace lines.
void ReadAims(VehicleBase& vehicle, std::vector<VehicleWeaponAimAddSe>& aims, const tpk::TpoValue* control,
              const tpk::TpoValue* weaponTable, const char* who);
// The weapons of `weapons` (a set-up node's [2]) into the slots still empty.
void MountWeapons(VehicleBase& vehicle, std::vector<VehicleWeaponAimAddSe>& aims, const tpk::TpoValue* weapons);
// The fired slot's recoil: a body recoil kicks the chassis body, an aim
// recoil the aim that fires the slot.
void KickFromShot(HavokCarBase& vehicle, std::vector<VehicleWeaponAimAddSe>& aims, int32_t slot);
// Each aim's yaw and pitch into its nodes of the vehicle's model.
void WriteAimNodes(VehicleBase& vehicle, const std::vector<VehicleWeaponAimAddSe>& aims);

}  // namespace VehicleTurrets
