#pragma once
// The game session's table between world-object keys and the local physics
// bodies (entities and phantoms), so that peers can name the same body in a
// bullet hit or a damage target.
//
// Bodies come from listeners on the scene's physics world (added: queued;
// removed: recorded) and from objects that register their own phantoms.
// A queued body is registered on the main thread by the first Update after
// its owner has a sync entry in the game session; its key then has state 0
// when the owner's object key is known, else 1. A removed body and its key
// are remembered for kKeepMs so that a late message about them reads as
// "removed" (state 3) and not as "unknown" (state 4); the expiry runs every
// kExpiryCalls updates.
//
// A body is tracked when it carries the owner property (the owning scene
// object, set by GameObjectBase::AttachBody) and a part index of 0 or more;
// other bodies are ignored. A body must not outlive its owner.
//
// Threads: the listeners run on the thread that changes the world; the lock
// "m_synchronize_container" guards the maps and the pending list (Update
// swaps the pending list out under it, works on it unlocked and puts back
// what waits). Update, GetWorldObjectKey and FindWorldObject on the main
// thread.
#include <cstdint>
#include <map>
#include <vector>

#include "base/handles/SmartPtr.h"
#include "base/threads/SpinLock.h"
#include "framework/scene/SceneObject.h"
#include "game/objects/sync/ObjectKeys.h"
#include "net/session/GameSessionLinks.h"
#include "platform/physics/World.h"

namespace net {

class ISession;

// The body's owner (property 0) and part index (property 4); false (owner
// null, part -1) unless both are there.
bool GetBodyOwner(const pal::physics::WorldObject& body, xgs::game::SceneObject*& owner, int32_t& part);

// The key of a body from its owner's record. Without an owner: with a
// negative part, the owner and part come from the body's properties. The
// owner must be a network object with a record; otherwise state 4.
WorldObjectKey MakeWorldObjectKey(const pal::physics::WorldObject* body, xgs::game::SceneObject* owner, int32_t part);

class UniqueKeyHolder final : public UniqueKeyHolderBase {
public:
    static constexpr int32_t kExpiryCalls = 1000;
    static constexpr uint64_t kKeepMs = 60000;

    explicit UniqueKeyHolder(const tpk::ut::WeakPtr<ISession>& session);
    ~UniqueKeyHolder() override;
    UniqueKeyHolder(const UniqueKeyHolder&) = delete;
    UniqueKeyHolder& operator=(const UniqueKeyHolder&) = delete;

    // Queues a body (entity true for a rigid body) unless the holder has
    // stopped, the body is not tracked or its key is registered already.
    void AddBody(pal::physics::WorldObject& body, bool entity);
    // Records a body's removal (and its key's, when it was registered).
    void RemoveBody(pal::physics::WorldObject& body);
    // The key other peers find this body by: state 2 for null, 0 or 1 when
    // registered, 3 when removed, else 4 (traced).
    WorldObjectKey GetWorldObjectKey(const pal::physics::WorldObject* body);
    // The local body of a key, or null; a key known as removed gets state 3.
    pal::physics::WorldObject* FindWorldObject(WorldObjectKey& key);

    // Completes the queued registrations, lets go of the owners taken out
    // of the scene (their bodies and keys count as removed), then counts
    // toward the expiry.
    void Update() override;
    void UpdateStep() override { Update(); }
    // Listens to a world (both world listeners); Clear detaches them.
    void AttachTo(pal::physics::World& world);
    // The scene's world (the game holder, when a scene begins).
    void AttachListeners() override;
    // Empties the key and body maps and detaches the listeners.
    void Clear();
    void ClearKeys() override { Clear(); }
    // A session reset: pending list and all four maps emptied, countdown back.
    void ResetKeys() override;

    size_t PendingCount();
    size_t KeyCount();
    size_t RemovedBodyCount();
    size_t RemovedKeyCount();
    int32_t GetExpiryCountdown() const { return m_expiryCountdown; }

private:
    void ReleaseRemovedOwners(uint64_t nowMs);

    struct PendingBody {
        tpk::ut::WeakPtr<xgs::game::SceneObject> owner;
        pal::physics::Ref<pal::physics::WorldObject> body;
        int32_t part = -1;
        bool entity = false;
    };
    struct Entry {
        tpk::ut::SmartPtr<xgs::game::SceneObject> owner;
        pal::physics::WorldObject* body = nullptr;
        bool entity = false;
    };
    // World listeners: entities and phantoms that enter register; those that
    // leave are recorded as removed.
    class Listener final : public pal::physics::WorldListener {
    public:
        explicit Listener(UniqueKeyHolder& holder) : m_holder(holder) {}
        void OnEntityAdded(pal::physics::RigidBody& body) override;
        void OnEntityRemoved(pal::physics::RigidBody& body) override;
        void OnPhantomAdded(pal::physics::Phantom& phantom) override;
        void OnPhantomRemoved(pal::physics::Phantom& phantom) override;

    private:
        UniqueKeyHolder& m_holder;
    };

    void ClearPending() override;
    void Expire(uint64_t nowMs);
    pal::physics::WorldObject* FindLocked(WorldObjectKey& key);
    static uint64_t NowMs();

    tpk::th::NamedLock m_lock{"m_synchronize_container"};
    std::vector<PendingBody> m_pending;
    std::map<WorldObjectKey, Entry> m_byKey;
    std::map<const pal::physics::WorldObject*, WorldObjectKey> m_byBody;
    std::map<const pal::physics::WorldObject*, uint64_t> m_removedBodies;
    std::map<WorldObjectKey, uint64_t> m_removedKeys;
    int32_t m_expiryCountdown = kExpiryCalls;
    tpk::ut::WeakPtr<ISession> m_session;
    Listener m_listener{*this};
    pal::physics::Ref<pal::physics::World> m_world;
};

// The game session's part maker (GameSessionLinks::makeKeyHolder).
tpk::ut::SmartPtr<UniqueKeyHolderBase> MakeUniqueKeyHolder(const tpk::ut::WeakPtr<ISession>& session);
// The running game session's holder, or null.
UniqueKeyHolder* GetUniqueKeyHolder();

}  // namespace net
