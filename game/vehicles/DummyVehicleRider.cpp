#include "game/vehicles/DummyVehicleRider.h"

#include "framework/scene/System.h"
#include "game/vehicles/VehicleBase.h"

DummyVehicleRider::DummyVehicleRider(InitParam& param) : GameObjectBase(param) { EnableUpdates(UpdateFlags::Update); }

DummyVehicleRider* DummyVehicleRider::Create() {
    xgs::game::System* scene = xgs::game::System::GetInstance();
    if (!scene) return nullptr;
    static xgs::game::SceneObjectFactory<DummyVehicleRider> factory(u"DummyVehicleRider");
    InitParam param;
    const tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
    return static_cast<DummyVehicleRider*>(scene->CreateSceneObject(&world, &factory, param));
}

void DummyVehicleRider::Update(const xgs::game::UpdateContext&) {
    if (leaving) Remove();
}

bool DummyVehicleRider::OnMessage(uint32_t code, void* payload) {
    if (code == VehicleBase::kMsgRiderExit) {
        leaving = true;
        return true;
    }
    return GameObjectBase::OnMessage(code, payload);
}
