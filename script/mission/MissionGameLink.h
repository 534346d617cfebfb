#pragma once
// What the mission script reads of the game objects, the teams and the game
// data, which live in the layer above: the class of a scene object, an
// object's durability, encounter, route and formation state, the team
// counts and walks (under the team lock), and the difficulty. The game-flow
// layer registers the implementation at start-up; the base answers as an
// empty world: no game objects, empty teams, difficulty Normal. Main thread;
// a registered link outlives its users.
#include <cstdint>
#include <functional>

#include "base/math/Vector.h"

class GameObjectBase;
class VehicleBase;
namespace xgs::game {
class SceneObject;
}

class MissionGameLink {
public:
    struct ObjectState {
        float durability = 0.0f;
        float maxDurability = 0.0f;
        bool encountered = false;
        bool routeMoving = false;  // holds a route explorer
        bool following = false;    // has a formation leader
        tpk::mt::Vector position{0.0f, 0.0f, 0.0f, 1.0f};
    };

    virtual ~MissionGameLink() = default;
    // The object as a game object or a vehicle; null when it is not one.
    virtual GameObjectBase* AsGameObject(xgs::game::SceneObject* object) const {
        (void)object;
        return nullptr;
    }
    virtual VehicleBase* AsVehicle(xgs::game::SceneObject* object) const {
        (void)object;
        return nullptr;
    }
    virtual ObjectState ReadObject(const GameObjectBase& object) const {
        (void)object;
        return {};
    }
    // Team objects with durability above 0 (leaving out the uncounted ones
    // when asked), and the big ones.
    virtual int32_t CountAlive(int32_t team, bool skipUncounted) const {
        (void)team;
        (void)skipUncounted;
        return 0;
    }
    virtual int32_t CountBigAlive(int32_t team) const {
        (void)team;
        return 0;
    }
    // Objects registered in the team, alive or not.
    virtual int32_t CountRegistered(int32_t team) const {
        (void)team;
        return 0;
    }
    // Every object of the team, under the team lock.
    virtual void ForEachTeamObject(int32_t team, const std::function<void(GameObjectBase&)>& visit) const {
        (void)team;
        (void)visit;
    }
    // A nest or a carrier: an object that generates others.
    virtual bool IsGenerator(const GameObjectBase& object) const {
        (void)object;
        return false;
    }
    // 0 Easy to 4 Inferno.
    virtual int32_t GetDifficulty() const { return 1; }
};

void SetMissionGameLink(MissionGameLink* link);
MissionGameLink& GetMissionGameLink();
