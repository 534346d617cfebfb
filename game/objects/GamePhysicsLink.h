#pragma once
// The game layer's answers to what the physics layer asks of game objects:
// teams and their relations from GameObjectBase and the team manager, the
// dead, player, remote and capture states, aim points made as attack-target
// entries of the owner, part bodies, the online session's keys and the
// probes' 3D sounds through the sound-preset player. Objects the physics layer
// meets are game objects when they derive from GameObjectBase; bodies
// become an object's through GameObjectBase::AttachBody. The map objects'
// questions go to the query the map layer registers (without one no object
// is a map object); whether a damage record breaks one is asked of the
// object itself (ContactBreakable).
//
// One instance, registered by InstallGameObjects for the whole run. Main
// thread, like the physics code that asks; it holds no state.
#include "animation_physics/physics/GameObjectLink.h"

// What the map layer answers about its objects. Main thread and the physics
// step's contact callbacks (answers only read the object).
class MapObjectQuery {
public:
    virtual ~MapObjectQuery() = default;
    virtual bool IsMapObject(const xgs::game::SceneObject* object) const = 0;
    // The low five bits of the class record's kind; -1 without a record.
    virtual int32_t GetCrashHolderType(const xgs::game::SceneObject* object) const = 0;
    virtual bool IsNetworkDead(const xgs::game::SceneObject* object) const = 0;
};

// Null removes the query; the registered one outlives its users.
void SetMapObjectQuery(const MapObjectQuery* query);

class GamePhysicsLink final : public xgs::havok::GameObjectLink {
public:
    bool IsGameObject(const xgs::game::SceneObject* object) const override;
    int32_t GetTeam(const xgs::game::SceneObject* object) const override;
    bool IsDead(const xgs::game::SceneObject* object) const override;
    bool IsPlayer(const xgs::game::SceneObject* object) const override;
    int32_t GetCaptureMode(const xgs::game::SceneObject* object) const override;
    bool IsRemote(const xgs::game::SceneObject* object) const override;
    // An attack-target entry of the owner (it holds the entry while it lives).
    xgs::havok::AttackTarget* AddAttackTarget(xgs::game::SceneObject* owner) override;
    int32_t GetTeamRelation(int32_t from, int32_t to) const override;

    bool IsMapObject(const xgs::game::SceneObject* object) const override;
    int32_t GetCrashHolderType(const xgs::game::SceneObject* object) const override;
    bool IsBrokenByDamage(const xgs::game::SceneObject* object, const DamageInfo& damage) const override;
    bool IsNetworkDead(const xgs::game::SceneObject* object) const override;

    // Plays through the animation layer's sound-preset player (whose
    // presets are the same record), fire and forget; nothing for cue -1, no
    // bank or no player.
    void PlaySe3D(const audio::SePreset& preset, const tpk::mt::Vector& position) override;

    bool IsOnlineMode() const override;
    int32_t GetObjectKey(const xgs::game::SceneObject* object) const override;
    xgs::game::SceneObject* FindObjectByKey(int32_t key) const override;
    pal::physics::RigidBody* FindBodyByKey(const xgs::game::SceneObject* object, int32_t part) const override;
};
