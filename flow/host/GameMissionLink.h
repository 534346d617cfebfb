/*
 * Implements the MissionGameLink interface that mission scripts call, turning their requests into
 * work on scene objects, teams, effects, sound and cameras. Every member overrides a virtual of
 * the base, so script code needs to know the interface alone. The class declares no data: what a
 * call reads or changes lives in the object passed in or in the systems behind it, so replacing
 * the instance loses no state. Members that ask are const, and those that act on the game are not.
 */
#pragma once
// The mission script's view of the game objects, teams and game data,
// answered from GameObjectBase, TeamManager and the game-data link. Installed
// by InstallGameFlow; tests install their own instance. Main thread.
// Creation goes through the scene system's parameter-file creation; the
// placement rays go through the running scene's physics world.
#include "script/mission/MissionGameLink.h"

class GameMissionLink : public MissionGameLink {
public:
    // The creation calls below return a plain SceneObject, while most setters take a
    // GameObjectBase reference. A created object therefore passes through here first, and the
    // pointer has to be tested before it is dereferenced.
    GameObjectBase* AsGameObject(xgs::game::SceneObject* object) const override;
    VehicleBase* AsVehicle(xgs::game::SceneObject* object) const override;
    ObjectState ReadObject(const GameObjectBase& object) const override;
    int32_t CountAlive(int32_t team, bool skipUncounted) const override;
    int32_t CountBigAlive(int32_t team) const override;
    int32_t CountRegistered(int32_t team) const override;
    // The const covers the link, not the objects: visit receives each one by a mutable reference
    // and may change it.
    void ForEachTeamObject(int32_t team, const std::function<void(GameObjectBase&)>& visit) const override;
    bool IsGenerator(const GameObjectBase& object) const override;
    int32_t GetDifficulty() const override;

    xgs::game::SceneObject* CreateObject(const tpk::mt::Matrix& world, const char16_t* classFile) override;
    xgs::game::SceneObject* CreatePlayerSoldier(int32_t player, const tpk::mt::Matrix& world) override;
    void BindController(GameObjectBase& object, int32_t pad) override;
    void SetTeam(GameObjectBase& object, int32_t team, bool registerTeam) override;
    void SetAiLevel(GameObjectBase& object, float level) override;
    void Encount(GameObjectBase& object) override;
    // Maximum and current are given together, so an object can start below full, such as 500 of
    // 1000.
    void SetDurability(GameObjectBase& object, float maximum, float current) override;
    void ChangeFlags(GameObjectBase& object, uint32_t set, uint32_t clear) override;
    void SetSquadFlag(GameObjectBase& object, bool on) override;
    bool HasLocalAuthority(const GameObjectBase& object) const override;
    bool SendMessage(xgs::game::SceneObject& object, uint32_t code, void* payload) override;
    void SetMinDurability(GameObjectBase& object, float minimum, bool sendNote) override;
    bool ForceEncount(GameObjectBase& object) override;
    void SetTeamRelations(bool allHostile) override;
    void SetupMissionVehicle(VehicleBase& vehicle, float level) override;
    void SeatDummyRider(VehicleBase& vehicle) override;
    void RefillWeapons(GameObjectBase& object) override;
    void FollowWithCamera(xgs::game::SceneObject& object, int32_t slot) override;
    // The answer has two parts: the return value, and a fraction written through the pointer.
    // Callers get no hit point, object or normal from it.
    bool CastPlacementRay(const tpk::mt::Vector& from, const tpk::mt::Vector& to, float* fraction) const override;
    int32_t GetPlayerCount() const override;
    float ScaleByDifficulty(float value) const override;
    void PreloadPlayer(int32_t player) override;

    // Damage and the visible blast are separate calls. SpawnExplosion takes no damage amount, so a
    // script that wants both makes both.
    void DamageSphere(const tpk::mt::Vector& centre, float radius, float amount, uint32_t flags) override;
    void SpawnExplosion(const tpk::mt::Vector& position, const tpk::mt::Vector& direction, float size,
                        float shake) override;
    // Music cues are narrow strings, whereas the sound-effect presets below are UTF-16, so the two
    // kinds of name cannot be swapped.
    void PlayBgm(const char* cue) override;
    void PlayBgmFade(const char* cue, int32_t frames) override;
    bool StopBgm(int32_t frames) override;
    void PlayPresetSe(const char16_t* preset) override;
    void PlaySurroundSe(const tpk::mt::Vector& position, const char16_t* preset) override;
    bool StartDemoCamera(const char16_t* path) override;
    bool IsDemoCameraPlaying() const override;
    void SendCameraOverride(xgs::game::SceneObject& object, const tpk::mt::Vector& point, float priority, float value,
                            int32_t frames) override;
    void SetWeaponCondition(int32_t value) override;

    void SetRouteExplorer(GameObjectBase& object, Explorer kind, const rmpa::Route& route, int32_t first,
                          int32_t second) override;
    void JoinFormation(GameObjectBase& follower, GameObjectBase& leader, bool sendNote) override;
    void BroadcastEncountCheck(int32_t team, const tpk::mt::Vector& position, float radius) override;
    void SetVehicleAiActive(VehicleBase& vehicle, bool on) override;
    void SetValue(GameObjectBase& object, Value value, float amount) override;
    xgs::game::SceneObject* CreatePeopleGenerator(const PeopleGeneratorParam& param) override;
    bool StartTransporter(xgs::game::SceneObject& object, const TransporterOrder& order) override;
};
