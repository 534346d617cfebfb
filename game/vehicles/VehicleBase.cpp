#include "game/vehicles/VehicleBase.h"

#include <algorithm>

#include "game/bullets/CustomParameter.h"

namespace {

float SquaredDistance(const tpk::mt::Vector& a, const tpk::mt::Vector& b) {
    return tpk::mt::Vec3LengthSq(tpk::mt::Vec3Sub(a, b));
}

std::vector<VehicleBase*>& LiveVehicleList() {
    static std::vector<VehicleBase*> vehicles;
    return vehicles;
}

}  // namespace

VehicleBase::VehicleBase(xgs::game::SceneObject::InitParamBase& param) : GameObjectBase(param) {
    LiveVehicleList().push_back(this);
}

const std::vector<VehicleBase*>& VehicleBase::LiveVehicles() { return LiveVehicleList(); }

VehicleBase::~VehicleBase() {
    std::vector<VehicleBase*>& live = LiveVehicleList();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    // A rider still seated when the vehicle goes holds a seat pointer; the
    // rider's liveness handle of the vehicle is already empty by now, so it
    // only has to stop pointing here, which its own step does.
    for (VehicleSeat& seat : seats) seat.occupant = nullptr;
}

int32_t VehicleBase::FindEnterableSeat(const GameObjectBase& human) const {
    if (IsDead() || m_scrapped) return -1;
    const tpk::mt::Vector position = human.GetPosition();
    for (size_t i = 0; i < seats.size(); ++i) {
        const VehicleSeat& seat = seats[i];
        if (seat.occupant || !seat.IsOffered() || (seat.mask & human.vehicleMask) == 0) continue;
        const float r = seat.rideRadius;
        if (SquaredDistance(seat.rideLocator.GetRow(3), position) <= r * r) return static_cast<int32_t>(i);
    }
    return -1;
}

bool VehicleBase::CanEnter(const GameObjectBase& human) const { return FindEnterableSeat(human) >= 0; }

VehicleSeat* VehicleBase::TryEnter(VehicleBase* vehicle, GameObjectBase* human) {
    if (!vehicle || !human || !vehicle->CanEnter(*human)) return nullptr;
    return SetRider(vehicle, human, vehicle->FindEnterableSeat(*human), false);
}

VehicleSeat* VehicleBase::SetRider(VehicleBase* vehicle, GameObjectBase* human, int32_t index, bool force) {
    if (!vehicle || !human || index < 0 || index >= vehicle->SeatCount()) return nullptr;
    VehicleSeat& seat = vehicle->seats[static_cast<size_t>(index)];
    if (seat.occupant == human) return &seat;
    if (seat.occupant) {
        if (!force) return nullptr;
        Leave(vehicle, &seat, -1);
    }
    seat.occupant = human;
    seat.input.Clear();
    return &seat;
}

void VehicleBase::Leave(VehicleBase* vehicle, VehicleSeat* seat, int32_t sequence) {
    if (!vehicle || !seat || vehicle->SeatIndex(seat) < 0) return;
    if (sequence == -1)
        ++vehicle->leaveSequence;
    else if (sequence > vehicle->leaveSequence)
        vehicle->leaveSequence = sequence;
    GameObjectBase* rider = seat->occupant;
    seat->occupant = nullptr;
    seat->input.Clear();
    if (!rider) return;
    VehicleExitMessage exit;
    exit.vehiclePosition = vehicle->GetPosition();
    exit.right = seat->exit.GetRow(0);
    exit.up = seat->exit.GetRow(1);
    exit.forward = seat->exit.GetRow(2);
    exit.position = seat->exit.GetRow(3);
    rider->DeliverMessage(kMsgRiderExit, &exit);
}

void VehicleBase::Scrap(VehicleBase* vehicle) {
    if (!vehicle) return;
    for (VehicleSeat& seat : vehicle->seats)
        if (seat.occupant) Leave(vehicle, &seat, -1);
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

int32_t VehicleBase::SeatIndex(const VehicleSeat* seat) const {
    for (size_t i = 0; i < seats.size(); ++i)
        if (&seats[i] == seat) return static_cast<int32_t>(i);
    return -1;
}

VehicleSeat* VehicleBase::SeatOf(const GameObjectBase* rider) {
    if (!rider) return nullptr;
    for (VehicleSeat& seat : seats)
        if (seat.occupant == rider) return &seat;
    return nullptr;
}
