/*
 * Turns a vehicle's parameter tables into turret aims, fills its weapon slots, and passes shots
 * and aim angles back to the vehicle. ReadAims has to run first, because the other functions take
 * the aim vector it fills. MountWeapons pairs aims with slots by plain index, while KickFromShot
 * finds the aim through the slot list that ReadAims stored in it. Seats end up holding raw
 * pointers into the vector, so it must stay in place and keep its size for as long as they use
 * them.
 */
#include "game/vehicles/VehicleTurrets.h"

#include <algorithm>

#include "animation_physics/animation/AnimationModel.h"
#include "base/data/Tpo.h"
#include "base/text/DebugPrint.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "game/vehicles/HavokCarBase.h"
#include "game/vehicles/VehicleParameterValues.h"
#include "game/vehicles/VehicleShotRecoil.h"

namespace VehicleTurrets {

namespace {

constexpr float kDegree = 0.017453292f;
constexpr int32_t kAimEntryElements = 6;

}  // namespace

void ReadAims(VehicleBase& vehicle, std::vector<VehicleWeaponAimAddSe>& aims, const tpk::TpoValue* control,
              const tpk::TpoValue* weaponTable, const char* who) {
    const int32_t count = control ? control->GetArrayCount() : 0;
    aims.clear();
    aims.reserve(static_cast<size_t>(std::max(count, 0)));
    tpm::ModelGpuData& nodes = vehicle.Model().Nodes();
    for (int32_t k = 0; k < count; ++k) {
        const tpk::TpoValue* entry = control->GetElement(k);
        if (!entry || entry->GetArrayCount() < kAimEntryElements) {
            tpk::DebugPrint("%s::ReadAims( turret %d has no six values : left out )\n", who, k);
            // A short entry takes no place in `aims`, so later ones move up: if entry 1 of three
            // is short, entry 2 becomes aim 1. The slot table and the seats count by this packed
            // index.
            continue;
        }
        VehicleWeaponAimAddSe aim;
        const tpk::TpoValue* yawNode = entry->GetElement(0);
        const tpk::TpoValue* pitchNode = entry->GetElement(1);
        // A missing name gives -1, which WriteAimNodes takes as "no node to turn".
        aim.yaw.node = yawNode && yawNode->GetString() ? nodes.FindNodeIndex(yawNode->GetString()) : -1;
        aim.pitch.node = pitchNode && pitchNode->GetString() ? nodes.FindNodeIndex(pitchNode->GetString()) : -1;
        aim.yaw.minimum = vehicle_params::Number(entry->GetElement(2), 0.0f) * kDegree;
        aim.yaw.maximum = vehicle_params::Number(entry->GetElement(3), 0.0f) * kDegree;
        aim.pitch.minimum = vehicle_params::Number(entry->GetElement(4), 0.0f) * kDegree;
        aim.pitch.maximum = vehicle_params::Number(entry->GetElement(5), 0.0f) * kDegree;
        aim.inputMode = VehicleWeaponAim::kViewStick;
        aim.SetStandardBindings();
        aims.push_back(aim);
    }
    const int32_t slots = static_cast<int32_t>(vehicle.WeaponSlots().size());
    for (int32_t i = 0; i < slots && !aims.empty(); ++i) {
        // Without a table the slots go round the aims: five slots on two aims give 0, 2 and 4 to
        // aim 0, and 1 and 3 to aim 1.
        int32_t k = i % static_cast<int32_t>(aims.size());
        if (weaponTable) {
            // An unreadable table element becomes -1, so that slot is traced and belongs to no
            // aim.
            k = static_cast<int32_t>(vehicle_params::Number(weaponTable->GetElement(i), -1.0f));
            if (k < 0 || k >= static_cast<int32_t>(aims.size())) {
                tpk::DebugPrint("%s::ReadAims( slot %d names turret %d of %d )\n", who, i, k,
                                static_cast<int32_t>(aims.size()));
                continue;
            }
        }
        aims[static_cast<size_t>(k)].weaponSlots.push_back(i);
    }
    // Pointers are taken after the last push_back, since growth of the vector could move the aims.
    for (size_t i = 0; i < vehicle.seats.size() && i < aims.size(); ++i) vehicle.seats[i].weaponAim = &aims[i];
}

void MountWeapons(VehicleBase& vehicle, std::vector<VehicleWeaponAimAddSe>& aims, const tpk::TpoValue* weapons) {
    const int32_t count = weapons ? weapons->GetArrayCount() : 0;
    const int32_t slots = static_cast<int32_t>(vehicle.WeaponSlots().size());
    for (int32_t j = 0; j < count && j < slots; ++j) {
        // A slot with a live weapon keeps it, so a repeated call fills just the gaps.
        if (vehicle.WeaponSlots()[static_cast<size_t>(j)].Live()) continue;
        const tpk::TpoValue* node = weapons->GetElement(j);
        // Here slot j goes with aim j, whatever the weapon table said in ReadAims.
        if (j < static_cast<int32_t>(aims.size())) {
            vehicle.MountWeapon(&aims[static_cast<size_t>(j)], node, j);
            continue;
        }
        const tpk::TpoValue* file = node ? node->GetElement(0) : nullptr;
        if (!file || !file->GetString() || !*file->GetString()) continue;
        VehicleShotRecoil::Holder recoil;
        if (node->GetArrayCount() > 1) VehicleShotRecoil::CreateRecoil(recoil, node->GetElement(1));
        vehicle.SetWeaponObject(j, file->GetString(), recoil, vehicle.weaponPowerScale);
    }
}

void KickFromShot(HavokCarBase& vehicle, std::vector<VehicleWeaponAimAddSe>& aims, int32_t slot) {
    if (slot < 0 || static_cast<size_t>(slot) >= vehicle.WeaponSlots().size()) return;
    const VehicleWeaponSlot& fired = vehicle.WeaponSlots()[static_cast<size_t>(slot)];
    const WeaponBase* weapon = fired.Live();
    // A slot whose weapon is gone kicks with strength zero.
    const float x = weapon ? weapon->recoil : 0.0f;
    if (fired.recoil.kind == VehicleShotRecoil::kBody) {
        pal::physics::RigidBody* chassis = vehicle.GetChassisBody();
        const auto* body = dynamic_cast<const VehicleShotRecoil::BodyRecoil*>(fired.recoil.recoil.Get());
        // A chassis outside a physics world gets no kick. The kick uses the weapon node's frame,
        // or the vehicle's own when the slot has no node.
        if (body && chassis && chassis->GetWorld())
            body->Apply(chassis, x, fired.node ? fired.node->world : vehicle.GetWorld());
    } else if (fired.recoil.kind == VehicleShotRecoil::kAim) {
        const auto* kick = dynamic_cast<const VehicleShotRecoil::AimRecoil*>(fired.recoil.recoil.Get());
        for (VehicleWeaponAimAddSe& aim : aims) {
            if (std::find(aim.weaponSlots.begin(), aim.weaponSlots.end(), slot) == aim.weaponSlots.end()) continue;
            if (kick) kick->Apply(aim, x);
            // ReadAims gives a slot to at most one aim, so the search ends at the first match.
            break;
        }
    }
}

void WriteAimNodes(VehicleBase& vehicle, const std::vector<VehicleWeaponAimAddSe>& aims) {
    tpm::ModelGpuData& nodes = vehicle.Model().Nodes();
    auto local = [&](int32_t node) -> tpk::mt::Matrix* {
        return node >= 0 && static_cast<size_t>(node) < nodes.nodes.size()
                   ? &nodes.nodes[static_cast<size_t>(node)].local
                   : nullptr;
    };
    for (const VehicleWeaponAimAddSe& aim : aims) {
        tpk::mt::Matrix* yaw = local(aim.yaw.node);
        tpk::mt::Matrix* pitch = local(aim.pitch.node);
        // GetMatrices needs two targets. The spare takes the half whose node is missing, so the
        // other node still turns.
        tpk::mt::Matrix spareYaw = tpk::mt::kIdentityMatrix, sparePitch = tpk::mt::kIdentityMatrix;
        aim.GetMatrices(yaw ? *yaw : spareYaw, pitch ? *pitch : sparePitch);
    }
}

}  // namespace VehicleTurrets
