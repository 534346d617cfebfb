#pragma once
// What the mission script reads of the game objects, the teams and the game
// data, which live in the layer above: the class of a scene object, an
// object's durability, encounter, route and formation state, the team
// counts and walks (under the team lock), and the difficulty. The game-flow
// layer registers the implementation at start-up; the base answers as an
// empty world: no game objects, empty teams, difficulty Normal. Main thread;
// a registered link outlives its users.
//
// The mission cast creates through it as well: objects by class file, the
// players' soldiers with their pads, cameras and views, team and AI set-up,
// and the ground rays of the placement. The base creates nothing and its
// rays hit nothing. Transport ships are started through it too; the base
// has none.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/handles/SmartPtr.h"
#include "base/math/Matrix.h"
#include "base/math/Vector.h"
#include "script/mission/RmpaRecords.h"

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

    // ---- the cast ----
    // The object of the class the parameter file names, placed at world;
    // null when nothing is made.
    virtual xgs::game::SceneObject* CreateObject(const tpk::mt::Matrix& world, const char16_t* classFile) {
        (void)world;
        (void)classFile;
        return nullptr;
    }
    // The local player's soldier from the game data's equipment.
    virtual xgs::game::SceneObject* CreatePlayerSoldier(int32_t player, const tpk::mt::Matrix& world) {
        (void)player;
        (void)world;
        return nullptr;
    }
    // Binds the pad; a negative pad clears the controller record and
    // unregisters the object's input listener.
    virtual void BindController(GameObjectBase& object, int32_t pad) {
        (void)object;
        (void)pad;
    }
    virtual void SetTeam(GameObjectBase& object, int32_t team, bool registerTeam) {
        (void)object;
        (void)team;
        (void)registerTeam;
    }
    virtual void SetAiLevel(GameObjectBase& object, float level) {
        (void)object;
        (void)level;
    }
    virtual void Encount(GameObjectBase& object) { (void)object; }
    virtual void SetDurability(GameObjectBase& object, float maximum, float current) {
        (void)object;
        (void)maximum;
        (void)current;
    }
    // Sets, then clears, bits of the object's flag word.
    virtual void ChangeFlags(GameObjectBase& object, uint32_t set, uint32_t clear) {
        (void)object;
        (void)set;
        (void)clear;
    }
    virtual void SetSquadFlag(GameObjectBase& object, bool on) {
        (void)object;
        (void)on;
    }
    // False for an object another peer owns.
    virtual bool HasLocalAuthority(const GameObjectBase& object) const {
        (void)object;
        return true;
    }
    // A message through the object's message operations; true when the
    // object handled it.
    virtual bool SendMessage(xgs::game::SceneObject& object, uint32_t code, void* payload) {
        (void)object;
        (void)code;
        (void)payload;
        return false;
    }
    // The payload of the part query: a part of the kind and index, answered
    // in the weak handle.
    struct PartQuery {
        int32_t kind = 0;
        int32_t index = 0;
        tpk::ut::WeakPtr<xgs::game::SceneObject> part;
    };
    virtual void SetMinDurability(GameObjectBase& object, float minimum, bool sendNote) {
        (void)object;
        (void)minimum;
        (void)sendNote;
    }
    // The first encounter when the object has had none (its note sent);
    // false when it had one.
    virtual bool ForceEncount(GameObjectBase& object) {
        (void)object;
        return false;
    }
    // The standard relations (players and friends against enemies, enemies
    // against civilians) or teams 0 to 3 all hostile to each other.
    virtual void SetTeamRelations(bool allHostile) { (void)allHostile; }
    // The vehicle's mission set-up with its AI-free level value.
    virtual void SetupMissionVehicle(VehicleBase& vehicle, float level) {
        (void)vehicle;
        (void)level;
    }
    // A friend vehicle's driver: an invisible rider of the friends' team,
    // seated in seat 0 whoever sat there, carried by the vehicle.
    virtual void SeatDummyRider(VehicleBase& vehicle) { (void)vehicle; }
    // Refills every weapon of a soldier.
    virtual void RefillWeapons(GameObjectBase& object) { (void)object; }
    // A following camera for the object on the camera slot, made on the
    // slot's current view rectangle; its view registered, the HUD built.
    virtual void FollowWithCamera(xgs::game::SceneObject& object, int32_t slot) {
        (void)object;
        (void)slot;
    }
    // A ray of the ground placement from `from` to `to` (filter info 19,
    // triangles facing away passed through): the fraction of the closest
    // hit, false when nothing is hit.
    virtual bool CastPlacementRay(const tpk::mt::Vector& from, const tpk::mt::Vector& to, float* fraction) const {
        (void)from;
        (void)to;
        (void)fraction;
        return false;
    }
    // The game data's player count (1 to 4) and difficulty scaling.
    virtual int32_t GetPlayerCount() const { return 1; }
    virtual float ScaleByDifficulty(float value) const { return value; }
    // Queues the resources of a player's soldier and equipment.
    virtual void PreloadPlayer(int32_t player) { (void)player; }

    // ---- the world, sound and cameras ----
    // The current mission's map and weather names; false when there are none.
    virtual bool GetCurrentMapNames(std::u16string* map, std::u16string* weather) const {
        (void)map;
        (void)weather;
        return false;
    }
    // A damage record {position the centre, team -1, amount, flags} to every
    // game object within the sphere.
    virtual void DamageSphere(const tpk::mt::Vector& centre, float radius, float amount, uint32_t flags) {
        (void)centre;
        (void)radius;
        (void)amount;
        (void)flags;
    }
    // The explosion effect with its camera shake (size x 0.15 x shake).
    virtual void SpawnExplosion(const tpk::mt::Vector& position, const tpk::mt::Vector& direction, float size,
                                float shake) {
        (void)position;
        (void)direction;
        (void)size;
        (void)shake;
    }
    // Music and effects; cue names in code page 932, fades in frames.
    virtual void PlayBgm(const char* cue) { (void)cue; }
    virtual void PlayBgmFade(const char* cue, int32_t frames) {
        (void)cue;
        (void)frames;
    }
    // Stops the music over the frames (0: at once) and drops its handle;
    // false when no music plays.
    virtual bool StopBgm(int32_t frames) {
        (void)frames;
        return false;
    }
    virtual void PlayPresetSe(const char16_t* preset) { (void)preset; }
    virtual void PlaySurroundSe(const tpk::mt::Vector& position, const char16_t* preset) {
        (void)position;
        (void)preset;
    }
    // The cut-scene camera on view 0 playing the named camera path, running
    // from this frame; false when none was made.
    virtual bool StartDemoCamera(const char16_t* path) {
        (void)path;
        return false;
    }
    // View 0's camera is a cut-scene camera that has not finished.
    virtual bool IsDemoCameraPlaying() const { return false; }
    // The camera override {object, point, priority, value, frames} to every camera.
    virtual void SendCameraOverride(xgs::game::SceneObject& object, const tpk::mt::Vector& point, float priority,
                                    float value, int32_t frames) {
        (void)object;
        (void)point;
        (void)priority;
        (void)value;
        (void)frames;
    }
    // The weapons' condition switch (0 or 1).
    virtual void SetWeaponCondition(int32_t value) { (void)value; }
    virtual int32_t GetOnlinePlayerCount() const { return 1; }
    // ---- steering ----
    // Route explorers of the AI: simple from a point, a mesh over the route
    // (steering toward the object's target), rough along the segment from
    // `first` to `second`. The caller leaves followers alone.
    enum class Explorer : uint8_t { kSimple, kMesh, kRough };
    virtual void SetRouteExplorer(GameObjectBase& object, Explorer kind, const rmpa::Route& route, int32_t first,
                                  int32_t second) {
        (void)object;
        (void)kind;
        (void)route;
        (void)first;
        (void)second;
    }
    // The follower leaves its old formation, follows the leader and drops its
    // own route explorer; with sendNote the peers are told.
    virtual void JoinFormation(GameObjectBase& follower, GameObjectBase& leader, bool sendNote) {
        (void)follower;
        (void)leader;
        (void)sendNote;
    }
    // The encounter check {sender position, radius} to every object of the team.
    virtual void BroadcastEncountCheck(int32_t team, const tpk::mt::Vector& position, float radius) {
        (void)team;
        (void)position;
        (void)radius;
    }
    // The vehicle's AI activity: on gives it its first encounter as well.
    virtual void SetVehicleAiActive(VehicleBase& vehicle, bool on) {
        (void)vehicle;
        (void)on;
    }
    // The AI values a mission sets by handle.
    enum class Value : uint8_t { kMoveSpeedFactor, kRouteDistance, kAlertRadius, kEncountDistance };
    virtual void SetValue(GameObjectBase& object, Value value, float amount) {
        (void)object;
        (void)value;
        (void)amount;
    }
    // The civilian generator's set-up: the route and the point it starts at,
    // how near a player must come, each person's time and the spawn interval
    // in steps, how many, and the classes with their weights.
    struct PeopleGeneratorParam {
        rmpa::Route route;
        int32_t point = -1;
        float activationDistance = 65535.0f;
        int32_t personSteps = 0;
        int32_t count = 0;
        int32_t intervalSteps = 0;
        std::vector<std::pair<std::u16string, float>> classes;
    };
    // The generator made; null when none is.
    virtual xgs::game::SceneObject* CreatePeopleGenerator(const PeopleGeneratorParam& param) {
        (void)param;
        return nullptr;
    }
    // ---- transport ships ----
    // A delivery: where the ship sets its load down and the heading it
    // hovers on (radians about y), the container's class file, the cargo's
    // class file, the follow-up switch and the cargo's value; then the
    // record by which peers name the cargo: its kind, the code offset of the
    // calling native and the index within the call.
    struct TransporterOrder {
        tpk::mt::Vector target{0.0f, 0.0f, 0.0f, 1.0f};
        float heading = 0.0f;
        const char16_t* containerFile = u"";
        const char16_t* cargoFile = u"";
        int32_t followUp = 0;
        float value = 0.0f;
        int32_t noticeKind = 0;
        int32_t noticeOffset = 0;
        int32_t noticeIndex = 0;
    };
    // Starts the ship's delivery and hands it the cargo's record; false,
    // with nothing done, when the object is no transport ship.
    virtual bool StartTransporter(xgs::game::SceneObject& object, const TransporterOrder& order) {
        (void)object;
        (void)order;
        return false;
    }
};

void SetMissionGameLink(MissionGameLink* link);
MissionGameLink& GetMissionGameLink();
