#pragma once
// The owner of the physics bodies of one map object or one preload: one main
// body and any number of extra bodies, all built from construction records.
// It never touches the physics world: adding and removing go through the map
// manager's entity batch, which the main thread applies at the next world
// step (bodies are made on the resource-loader thread too), and the deferred
// owner stamp goes through the map command queue. It also stamps the
// identification properties by which hit queries, contact handling and the
// network layer get from a body back to its map object.
//
// Threads: made and changed by one thread at a time (the loading thread while
// a map loads, else the main thread). Owns one reference of each body; the
// attached contact listener belongs to whoever attached it. Movable, not
// copyable (a copy would take the bodies out when either copy is destroyed).
// Units: world units.
#include <cstdint>
#include <vector>

#include "platform/physics/Body.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/RigidBodyInfo.h"

namespace pal::physics {
class ContactListener;
class RigidBody;
}

namespace map {

class MapEntityBatch;
class Preload_Base;

// The keys of the properties stamped on map bodies.
enum BodyPropertyKey : uint32_t {
    kBodyPropertyOwner = 0,      // the owning game object's address, or 0 until it exists
    kBodyPropertyClassWord = 3,  // class code | code << 16
    kBodyPropertyIndex = 4,      // the caller's index, sign-extended (-1: none)
};

class RigidBody {
public:
    // The tolerance of the own-space box GetHalfExtentProduct measures.
    static constexpr float kHalfExtentTolerance = 0.01f;

    RigidBody() = default;
    virtual ~RigidBody();
    RigidBody(const RigidBody&) = delete;
    RigidBody& operator=(const RigidBody&) = delete;
    RigidBody(RigidBody&& other) noexcept;
    RigidBody& operator=(RigidBody&& other) noexcept;

    // Destroy, then the main body from a copy of the record, queued for
    // adding. False (with a trace line, the wrapper empty) when the physics
    // layer refuses the record.
    bool Create(const pal::physics::RigidBodyInfo& info);
    // One more body, appended to the extra bodies and queued for adding.
    bool AddBody(const pal::physics::RigidBodyInfo& info);
    // Takes every body out (property 0 and every contact listener removed,
    // removal queued) and lets it go; the wrapper is empty afterwards.
    void Destroy();
    // Queues the removal of every body but keeps them, with their
    // references and properties; the attached listener is detached.
    void RemoveFromWorld();

    // The rest need a main body and do nothing without one.
    void SetContactListener(pal::physics::ContactListener* listener);
    // On every body: edits the key's value, or adds the key; sign-extended.
    void SetProperty(uint32_t key, int32_t value);
    void SetOwner(const void* owner);
    // Owner (key 0), index (key 4) and class word classCode | *code << 16
    // (key 3; a null code counts as 0) on every body.
    void SetUserInfo(const void* owner, int32_t index, int32_t classCode, const uint16_t* code);
    // As SetUserInfo with no owner; then one physics-owner command per body
    // (main first, then the extras in order) that stamps the preload's map
    // object once it exists.
    void SetUserInfoDeferred(const Preload_Base* preload, int32_t index, int32_t classCode, const uint16_t* code);

    // hx x hy x hz of the main shape's own-space box, grown by
    // kHalfExtentTolerance; 0 without a main body or shape. Independent of
    // where the body stands and how it is turned.
    float GetHalfExtentProduct() const;
    // Wakes every body of the scene's world in the main body's box grown by
    // margin on every side.
    void ActivateAround(float margin) const;

    pal::physics::RigidBody* Main() const { return m_main.Get(); }
    const std::vector<pal::physics::Ref<pal::physics::RigidBody>>& Extras() const { return m_extras; }
    pal::physics::ContactListener* AttachedListener() const { return m_listener; }
    bool IsEmpty() const { return !m_main && m_extras.empty(); }

private:
    static MapEntityBatch* Batch();
    template <typename F>
    void ForEachBody(F&& f) const;

    pal::physics::Ref<pal::physics::RigidBody> m_main;
    std::vector<pal::physics::Ref<pal::physics::RigidBody>> m_extras;
    pal::physics::ContactListener* m_listener = nullptr;
};

}  // namespace map
