#pragma once
// The mission script's view of the game objects, teams and game data,
// answered from GameObjectBase, TeamManager and the game-data link. Installed
// by InstallGameFlow; tests install their own instance. Main thread.
#include "script/mission/MissionGameLink.h"

class GameMissionLink : public MissionGameLink {
public:
    GameObjectBase* AsGameObject(xgs::game::SceneObject* object) const override;
    VehicleBase* AsVehicle(xgs::game::SceneObject* object) const override;
    ObjectState ReadObject(const GameObjectBase& object) const override;
    int32_t CountAlive(int32_t team, bool skipUncounted) const override;
    int32_t CountBigAlive(int32_t team) const override;
    int32_t CountRegistered(int32_t team) const override;
    void ForEachTeamObject(int32_t team, const std::function<void(GameObjectBase&)>& visit) const override;
    bool IsGenerator(const GameObjectBase& object) const override;
    int32_t GetDifficulty() const override;
};
