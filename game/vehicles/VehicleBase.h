#pragma once
// The base of vehicles, as far as the humans need it so far: a game object
// that can be scrapped (every rider leaves, it leaves its team unless it is
// a player's, its durability drops to 0, it is marked dead and removed).
// Seats, riders and the entrance test come with the riding work.
//
// Main thread only, inside the scene passes; owned by the scene system's
// lists like every scene object.
#include "game/objects/GameObjectBase.h"

namespace tpk {
struct TpoValue;
}

class VehicleBase : public GameObjectBase {
public:
    struct InitParam : GameObjectBase::InitParam {};

    explicit VehicleBase(xgs::game::SceneObject::InitParamBase& param) : GameObjectBase(param) {}

    static void Scrap(VehicleBase* vehicle);
    // Durability (and its maximum) from a setting node: element 0 times
    // element 1. The online tables' scaling joins when game data has them.
    // A missing node or element reads as 0 (traced); nothing without a vehicle.
    static void SetupFromNode(VehicleBase* vehicle, const tpk::TpoValue* node);

    bool IsScrapped() const { return m_scrapped; }

    // How active the vehicle's AI is: 1 drives, 0 holds still (a mission
    // switches it).
    float aiActivity = 1.0f;

private:
    bool m_scrapped = false;
};
