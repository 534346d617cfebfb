/*
 * Supplies a placeholder occupant for a vehicle's first seat. SeatIn makes it through Create,
 * gives it a team and seats it; the vehicle's exit message later sets leaving, and the next Update
 * removes it from the scene.
 */
#include "game/vehicles/DummyVehicleRider.h"

#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"
#include "game/vehicles/VehicleBase.h"

DummyVehicleRider::DummyVehicleRider(InitParam& param) : GameObjectBase(param) { EnableUpdates(UpdateFlags::Update); }

DummyVehicleRider* DummyVehicleRider::Create() {
    xgs::game::System* scene = xgs::game::System::GetInstance();
    if (!scene) return nullptr;
    // One factory serves all calls and stays alive for the rest of the program.
    static xgs::game::SceneObjectFactory<DummyVehicleRider> factory(u"DummyVehicleRider");
    InitParam param;
    const tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
    return static_cast<DummyVehicleRider*>(scene->CreateSceneObject(&world, &factory, param));
}

DummyVehicleRider* DummyVehicleRider::SeatIn(VehicleBase& vehicle, int32_t team) {
    DummyVehicleRider* rider = Create();
    if (!rider) return nullptr;
    rider->SetTeam(team, false);
    rider->SetAiLevel(1.0f);
    if (!vehicle.SetRider(rider, 0, true)) {
        tpk::DebugPrint("DummyVehicleRider::SeatIn( the vehicle has no seat 0 )\n");
        // The scene already holds the rider at this point, so returning null without removing it
        // would leave it behind.
        rider->Remove();
        return nullptr;
    }
    vehicle.AddRider(rider);
    return rider;
}

void DummyVehicleRider::Update(const xgs::game::UpdateContext&) {
    if (leaving) Remove();
}

bool DummyVehicleRider::OnMessage(uint32_t code, void* payload) {
    if (code == VehicleBase::kMsgRiderExit) {
        // Only marks the rider, so it is not removed while the sender is still inside its message
        // call.
        leaving = true;
        return true;
    }
    return GameObjectBase::OnMessage(code, payload);
}
