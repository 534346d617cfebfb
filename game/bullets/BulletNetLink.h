#pragma once
// What bullets ask of the online layer: whether an online game and a game
// session run, the network bullet manager's posting of bullet events, the
// object keys of networked objects and the world-object references that name
// a body to the peers. The online layer registers its link at start-up; the
// base answers offline: no online mode, no session, nothing is posted, no
// object has a key (object keys are the game objects' own link's answers) and
// no body has a reference.
//
// Main thread; the registered link outlives its users. Posting happens with
// the link's lock held (recursive).
#include <cstdint>
#include <mutex>

namespace tpk {
class SerialStream;
}
namespace pal::physics {
class WorldObject;
}
namespace xgs::game {
class SceneObject;
}
class BulletBase;

// How peers name a body: the kind (0 an object key, 1 a unique key, 2 and 3
// other kinds, 4 none) and the part index within its object.
struct BulletBodyReference {
    int32_t kind = 4;
    int32_t part = 0;
};

class BulletNetLink {
public:
    virtual ~BulletNetLink() = default;

    // The current game mode is an online one.
    virtual bool IsOnline() const;
    // A game session exists (received payloads are read only then).
    virtual bool HasGameSession() const;
    // The network bullet manager: sets the bullet's id to serial | slot << 24
    // and records it.
    virtual void RegisterBullet(BulletBase& bullet, int32_t slot, int32_t serial);
    // Queues a bullet message: the shooter's object key, the bullet's id and
    // the payload's bytes. Called with Lock() held.
    virtual void PostBulletEvent(BulletBase& bullet, const tpk::SerialStream& payload) {
        (void)bullet;
        (void)payload;
    }
    // The 32-bit key of a networked object, -1 when none; the object of a key.
    virtual int32_t GetObjectKey(const xgs::game::SceneObject* object) const;
    virtual xgs::game::SceneObject* FindObjectByKey(int32_t key) const;
    // False when the body has no world-object reference in the session.
    virtual bool GetBodyReference(const pal::physics::WorldObject* body, BulletBodyReference* out) const {
        (void)body;
        (void)out;
        return false;
    }
    // The local body of a reference (object key and part index), or null.
    virtual pal::physics::WorldObject* FindBody(int32_t objectKey, int32_t part) const {
        (void)objectKey;
        (void)part;
        return nullptr;
    }

    std::recursive_mutex& Lock() { return m_lock; }

private:
    std::recursive_mutex m_lock;
};

// Null restores the offline base.
void SetBulletNetLink(BulletNetLink* link);
BulletNetLink& GetBulletNet();
