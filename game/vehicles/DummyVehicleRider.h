#pragma once
// The invisible rider a mission's friend vehicle carries in seat 0, so that
// the seat counts as taken while the vehicle's AI drives: a game object
// that does nothing but leave the scene once the vehicle lets it off
// (RideExit). It runs the Update pass only, and answers no authority.
//
// Made by Create through the scene system's creation (its lists own it);
// main thread, inside the scene passes.
#include <cstdint>

#include "game/objects/GameObjectBase.h"

class VehicleBase;

class DummyVehicleRider : public GameObjectBase {
public:
    using InitParam = xgs::game::SceneObject::InitParamBase;

    explicit DummyVehicleRider(InitParam& param);
    // A new rider at the identity matrix; null without a scene system.
    static DummyVehicleRider* Create();
    // A new rider of the team (not registered), AI level 1, seated in the
    // vehicle's seat 0 (forcing its rider out) and riding it; null without
    // a scene system or a seat 0 (the rider goes again).
    static DummyVehicleRider* SeatIn(VehicleBase& vehicle, int32_t team);

    // Removes the rider once it was let off; no game-object step of its own.
    void Update(const xgs::game::UpdateContext& context) override;
    bool OnMessage(uint32_t code, void* payload) override;
    int32_t Authority() const override { return 0; }

    bool leaving = false;
};
