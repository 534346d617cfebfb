#include "game/vehicles/VehicleBase.h"

#include <algorithm>

#include "game/bullets/CustomParameter.h"

void VehicleBase::Scrap(VehicleBase* vehicle) {
    if (!vehicle) return;
    // Riders: a vehicle has none until seats are built; those carried by the
    // scene object still leave through Remove below.
    if (!vehicle->IsPlayer()) vehicle->LeaveTeam();
    vehicle->durability = std::min(vehicle->maxDurability, 0.0f);
    vehicle->flags |= GameObjectFlags::Dead;
    vehicle->m_scrapped = true;
    vehicle->Remove();
}

void VehicleBase::SetupFromNode(VehicleBase* vehicle, const tpk::TpoValue* node) {
    if (!vehicle) return;
    const CustomParameter setting(node, "VehicleBase::SetupFromNode");
    const float value = setting.Float(0) * setting.Float(1);
    vehicle->maxDurability = value;
    vehicle->durability = value;
}
