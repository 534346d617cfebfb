#pragma once
// What the physics code asks of the game objects, the team manager, the map
// objects and the online session, which all live in layers above this one
// and do not exist yet. The base answers as a world without them would: no
// object is a game or map object, nobody has a team or is dead, every
// relation is neutral, and the game is offline. Those layers register their
// own link at start-up. Main thread; the registered link outlives its users.
#include <cstdint>

#include "base/math/Vector.h"

namespace audio {
struct SePreset;
}
namespace pal::physics {
class RigidBody;
}
namespace xgs::game {
class SceneObject;
}

struct DamageInfo;

namespace xgs::havok {

// An aim point an object offers to others (the attack-target manager's
// record): its world position, kept up to date by its owner.
struct AttackTarget {
    tpk::mt::Vector position{0.0f, 0.0f, 0.0f, 1.0f};
};

class GameObjectLink {
public:
    static constexpr int32_t kNoTeam = -1;
    static constexpr int32_t kFriendly = 1;
    static constexpr int32_t kHostile = 2;

    virtual ~GameObjectLink() = default;

    // Game objects (GameObjectBase).
    virtual bool IsGameObject(const game::SceneObject*) const { return false; }
    virtual int32_t GetTeam(const game::SceneObject*) const { return kNoTeam; }
    virtual bool IsDead(const game::SceneObject*) const { return false; }
    virtual bool IsPlayer(const game::SceneObject*) const { return false; }
    // The capture mode a captured object recorded (0: not captured).
    virtual int32_t GetCaptureMode(const game::SceneObject*) const { return 0; }
    // A copy that mirrors an object owned by another machine.
    virtual bool IsRemote(const game::SceneObject*) const { return false; }
    // A new aim point registered for the owner (null: none can be made);
    // the manager owns it.
    virtual AttackTarget* AddAttackTarget(game::SceneObject* owner) {
        (void)owner;
        return nullptr;
    }
    // The team manager's relation of team `from` towards team `to` (2 hostile).
    virtual int32_t GetTeamRelation(int32_t from, int32_t to) const {
        (void)from;
        (void)to;
        return 0;
    }

    // Map objects (MapObject_Base).
    virtual bool IsMapObject(const game::SceneObject*) const { return false; }
    virtual int32_t GetCrashHolderType(const game::SceneObject*) const { return 0; }
    virtual bool IsBrokenByDamage(const game::SceneObject*, const DamageInfo&) const { return false; }
    // The dead test of the map object's network part.
    virtual bool IsNetworkDead(const game::SceneObject*) const { return false; }

    // The sound system.
    virtual void PlaySe3D(const audio::SePreset& preset, const tpk::mt::Vector& position) {
        (void)preset;
        (void)position;
    }

    // The online session.
    virtual bool IsOnlineMode() const { return false; }
    virtual int32_t GetObjectKey(const game::SceneObject*) const { return -1; }
    virtual game::SceneObject* FindObjectByKey(int32_t) const { return nullptr; }
    virtual pal::physics::RigidBody* FindBodyByKey(const game::SceneObject*, int32_t) const { return nullptr; }
};

// Null restores the base link.
void SetGameObjectLink(GameObjectLink* link);
GameObjectLink& GetGameObjectLink();

}  // namespace xgs::havok
