#pragma once
// The inputs, results and collectors of the physics layer's queries: rays,
// closest points, linear casts and broad-phase casts. Collectors are the
// caller's objects, filled on the calling thread during one query call.
// Positions in world units; fractions along the query's path from 0 to 1.
#include <cfloat>
#include <cstdint>
#include <vector>

#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/Shape.h"

namespace pal::physics {

class WorldObject;

// The keys from a hit object's root shape down to the leaf it struck, one
// per container level; at most eight levels are followed.
struct ShapeKeyPath {
    static constexpr int32_t kMaxLevels = 8;
    uint32_t keys[kMaxLevels] = {kInvalidShapeKey, kInvalidShapeKey, kInvalidShapeKey, kInvalidShapeKey,
                                 kInvalidShapeKey, kInvalidShapeKey, kInvalidShapeKey, kInvalidShapeKey};
    int32_t count = 0;

    // The key of the deepest level, kInvalidShapeKey when there is none.
    uint32_t Leaf() const { return count > 0 ? keys[count - 1] : kInvalidShapeKey; }
    bool Push(uint32_t key) {
        if (count >= kMaxLevels) return false;
        keys[count++] = key;
        return true;
    }
    void Pop() {
        if (count > 0) keys[--count] = kInvalidShapeKey;
    }
};

// A ray from `from` to `to`. filterInfo is tested against each object by the
// world's collision filter when the query goes through a world.
struct RayInput {
    Vector4 from;
    Vector4 to;
    uint32_t filterInfo = 0;
};

// One ray hit: where along the ray, the surface normal (world space, facing
// the ray's origin), the object struck and the key path to its leaf.
struct RayHit {
    float fraction = 1.0f;
    Vector4 normal;
    WorldObject* object = nullptr;
    ShapeKeyPath path;
};

// Receives the hits of a ray. Hits beyond earlyOutFraction may be skipped;
// collectors that keep the closest hit lower it as they go.
class RayHitCollector {
public:
    virtual ~RayHitCollector() = default;
    virtual void AddRayHit(const RayHit& hit) = 0;
    float earlyOutFraction = 1.0f;
};

// Keeps the hit with the smallest fraction.
class ClosestRayHitCollector : public RayHitCollector {
public:
    void AddRayHit(const RayHit& hit) override;
    bool HasHit() const { return m_hasHit; }
    const RayHit& GetHit() const { return m_hit; }
    void Reset();

private:
    RayHit m_hit;
    bool m_hasHit = false;
};

// A point between two shapes: its position on B, the normal from B towards
// A, their distance (negative when they overlap; for linear casts the
// fraction of the path) and B with the key path to its leaf.
struct CdPoint {
    Vector4 position;
    Vector4 normal;
    float distance = 0.0f;
    WorldObject* objectA = nullptr;  // null for a probe that is no world object
    WorldObject* objectB = nullptr;
    ShapeKeyPath pathB;
};

// Receives the points of closest-point, penetration and linear-cast
// queries. Points beyond earlyOutDistance may be skipped.
class CdPointCollector {
public:
    virtual ~CdPointCollector() = default;
    virtual void AddCdPoint(const CdPoint& point) = 0;
    float earlyOutDistance = FLT_MAX;
};

// Keeps the point with the smallest distance.
class ClosestCdPointCollector : public CdPointCollector {
public:
    void AddCdPoint(const CdPoint& point) override;
    bool HasHit() const { return m_hasHit; }
    const CdPoint& GetHit() const { return m_point; }
    void Reset();

private:
    CdPoint m_point;
    bool m_hasHit = false;
};

// Receives the objects whose bounds a broad-phase cast meets. The answer is
// kept for compatibility with early-out casts; 1.0 lets the cast go on.
class BroadPhaseCollector {
public:
    virtual ~BroadPhaseCollector() = default;
    virtual float AddBroadPhaseHit(WorldObject* object) = 0;
};

// Keeps every object a broad-phase query meets, in its order.
class ObjectListCollector : public BroadPhaseCollector {
public:
    float AddBroadPhaseHit(WorldObject* object) override {
        objects.push_back(object);
        return 1.0f;
    }
    std::vector<WorldObject*> objects;
};

// A shape placed in the world for one query, without being an object of the
// world: the probe of closest-point and cast queries.
struct Collidable {
    const Shape* shape = nullptr;
    Transform transform;
    uint32_t filterInfo = 0;
};

}  // namespace pal::physics
