#include "flow/host/GameMissionLink.h"

#include <mutex>

#include "game/enemies/nests/AntHill.h"
#include "game/enemies/nests/BigNest.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/TeamManager.h"
#include "game/vehicles/VehicleBase.h"

GameObjectBase* GameMissionLink::AsGameObject(xgs::game::SceneObject* object) const {
    return dynamic_cast<GameObjectBase*>(object);
}

VehicleBase* GameMissionLink::AsVehicle(xgs::game::SceneObject* object) const {
    return dynamic_cast<VehicleBase*>(object);
}

MissionGameLink::ObjectState GameMissionLink::ReadObject(const GameObjectBase& object) const {
    ObjectState state;
    state.durability = object.durability;
    state.maxDurability = object.maxDurability;
    state.encountered = object.encountered;
    state.routeMoving = static_cast<bool>(object.GetRouteExplorer());
    state.following = object.GetFormationLeader() != nullptr;
    state.position = object.GetPosition();
    return state;
}

int32_t GameMissionLink::CountAlive(int32_t team, bool skipUncounted) const {
    TeamManager* teams = TeamManager::GetInstance();
    return teams ? teams->CountAlive(team, skipUncounted) : 0;
}

int32_t GameMissionLink::CountBigAlive(int32_t team) const {
    TeamManager* teams = TeamManager::GetInstance();
    return teams ? teams->CountBigAlive(team) : 0;
}

int32_t GameMissionLink::CountRegistered(int32_t team) const {
    TeamManager* teams = TeamManager::GetInstance();
    if (!teams) return 0;
    std::lock_guard guard(teams->Lock());
    return static_cast<int32_t>(teams->GetObjectCount(team));
}

void GameMissionLink::ForEachTeamObject(int32_t team, const std::function<void(GameObjectBase&)>& visit) const {
    TeamManager* teams = TeamManager::GetInstance();
    if (!teams || !TeamManager::IsValidTeam(team)) return;
    // The walk runs with the team lock held, so the set cannot change under it.
    struct Callback : TeamManager::EnumCallback {
        explicit Callback(const std::function<void(GameObjectBase&)>& v) : body(v) {}
        void Invoke(GameObjectBase* object) override {
            if (object) body(*object);
        }
        const std::function<void(GameObjectBase&)>& body;
    } callback(visit);
    teams->EnumerateTeam(team, callback);
}

bool GameMissionLink::IsGenerator(const GameObjectBase& object) const {
    return dynamic_cast<const AntHill*>(&object) || dynamic_cast<const BigNest*>(&object);
}

int32_t GameMissionLink::GetDifficulty() const { return GetGameData().GetDifficulty(); }
