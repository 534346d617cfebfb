#pragma once
// A physics world: the bodies, phantoms and constraints that simulate
// together, its filter, its fixed step and its queries.
//
// Threads: one owner thread adds, removes, steps and queries (the world steps
// on that thread alone; its contact listeners run inside Step). Lock and
// Unlock are a recursive lock for owners that share the world with other
// threads. Queries change no simulation state but share the broad phase's
// scratch stack, so they run on the owner thread too, between steps.
// Counted; the world holds one reference to every object it contains.
// Units: world units and seconds.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/physics/Body.h"
#include "platform/physics/GroupFilter.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/Query.h"

namespace pal::physics {

struct WorldNative;

// Room for one broad-phase walk of CastAabb. The world keeps one for calls
// that bring none; a thread that casts while others do brings its own (the
// broad phase is only read meanwhile). Owned by the caller; any thread, one
// at a time.
class QueryScratch {
public:
    QueryScratch();
    ~QueryScratch();
    QueryScratch(const QueryScratch&) = delete;
    QueryScratch& operator=(const QueryScratch&) = delete;
    struct Native;
    Native& GetNative() { return *m_native; }

private:
    std::unique_ptr<Native> m_native;
};

struct WorldInfo {
    Vector4 gravity{0.0f, -9.8f, 0.0f, 0.0f};
    // The region the broad phase is tuned for. Objects outside it go on
    // simulating; nothing is removed or frozen at the border.
    Aabb broadPhaseBounds{{-1000.0f, -1000.0f, -1000.0f, 0.0f}, {1000.0f, 1000.0f, 1000.0f, 0.0f}};
    // Resting bodies go to sleep and wake when touched.
    bool deactivation = true;
    // The distance below which closest-point queries report by default and
    // contact points reach the listeners.
    float collisionTolerance = 0.1f;
};

// Told when bodies and phantoms enter and leave a world, on the thread that
// changes the world (its owner thread), right after an add and right before
// the world drops its reference on a removal (the object still lives then).
// The world does not own its listeners; a listener is removed before it dies.
class WorldListener {
public:
    virtual ~WorldListener() = default;
    virtual void OnEntityAdded(RigidBody& body) { (void)body; }
    virtual void OnEntityRemoved(RigidBody& body) { (void)body; }
    virtual void OnPhantomAdded(Phantom& phantom) { (void)phantom; }
    virtual void OnPhantomRemoved(Phantom& phantom) { (void)phantom; }
};

class World final : public ReferencedObject {
public:
    static Ref<World> Create(const WorldInfo& info);

    void Lock();
    void Unlock();

    // Adding takes a reference and (with activate) wakes the body; an
    // object already in a world is refused with a trace line. Removing a
    // body removes its constraints first and drops the world's reference.
    bool AddEntity(RigidBody* body, bool activate = true);
    bool RemoveEntity(RigidBody* body);
    bool AddPhantom(Phantom* phantom);
    bool RemovePhantom(Phantom* phantom);
    bool AddConstraint(Constraint* constraint);
    bool RemoveConstraint(Constraint* constraint);
    // Removes every phantom, then every body (with its constraints); the
    // world's own fixed body stays.
    void RemoveAll();

    // Listeners in the order added; adding one twice keeps one entry.
    void AddWorldListener(WorldListener* listener);
    void RemoveWorldListener(WorldListener* listener);
    bool HasWorldListener(const WorldListener* listener) const;

    // The world's own fixed body, never simulated, always in the world.
    RigidBody* GetFixedBody() const { return m_fixedBody.Get(); }
    // The bodies in the world, in no set order (a body taken out leaves its
    // place to the last one).
    const std::vector<RigidBody*>& GetEntities() const { return m_bodies; }
    const std::vector<Phantom*>& GetPhantoms() const { return m_phantoms; }
    const std::vector<Constraint*>& GetConstraints() const { return m_constraints; }

    // One simulation step of dt seconds.
    void Step(float dt);
    // Whether Step walks the bodies itself (every body's state that of the
    // library's own step, fewer passes over memory) or, for a world that
    // uses what its walks leave out (a debug drawer, actions, tick
    // callbacks), takes the library's own step.
    bool WalksBodiesItself() const;
    uint64_t GetStepCount() const { return m_steps; }
    // Helper threads that share Step's narrow phase and the solving of its
    // islands with the stepping thread (0, the default: none). Every result
    // is the one-thread step's; the helpers sleep between steps. For a
    // program with a processor to spare while its main thread steps the
    // world.
    void SetNarrowPhaseHelpers(int32_t count);
    int32_t GetNarrowPhaseHelpers() const;

    Vector4 GetGravity() const { return m_info.gravity; }
    void SetGravity(const Vector4& gravity);
    const WorldInfo& GetInfo() const { return m_info; }

    // The filter the world consults (null: everything collides). With
    // updateWorld every pair of the world is checked again at once.
    void SetCollisionFilter(const GroupFilter* filter, bool updateWorld = true);
    const GroupFilter* GetCollisionFilter() const { return m_filter.Get(); }
    bool IsCollisionEnabled(uint32_t infoA, uint32_t infoB) const {
        return !m_filter || m_filter->IsCollisionEnabled(infoA, infoB);
    }
    // Checks the pairs of one object again after its filter word changed.
    void UpdateCollisionFilterOnObject(WorldObject* object);

    // Wakes every body whose bounds overlap the box.
    void ActivateRegion(const Aabb& box);
    // Simulation islands: groups of touching or joined dynamic bodies.
    int32_t GetActiveIslandCount() const;
    int32_t GetActiveEntityCount() const;
    int32_t GetInactiveEntityCount() const;
    int32_t GetFixedEntityCount() const;
    // The broad phase's overlapping pairs and the narrow phase's contact
    // manifolds of the last step.
    int32_t GetOverlappingPairCount() const;
    int32_t GetContactManifoldCount() const;

    // ---- Queries. None of them changes the world. ----
    // Each meets the objects in the order of their creation (GetSerial),
    // whatever order the broad phase's trees hold them in.

    // Every object (phantoms included) whose bounds a box of the half
    // extents meets on its way from `from` to `to`; no filter. With a
    // scratch of its own, threads may cast at once while no one changes the
    // world; without, main thread only.
    void CastAabb(const Vector4& from, const Vector4& to, const Vector4& halfExtents,
                  BroadPhaseCollector& collector, QueryScratch* scratch = nullptr) const;
    // The objects whose bounds overlap the box.
    void QueryAabb(const Aabb& box, BroadPhaseCollector& collector) const;
    // A ray against every object the filter lets the ray's word touch.
    void CastRay(const RayInput& input, RayHitCollector& collector) const;
    // Points within tolerance (negative: the world's tolerance) between the
    // probe and every object the filter lets it touch.
    void GetClosestPoints(const Collidable& probe, CdPointCollector& collector, float tolerance = -1.0f) const;
    // The probe (convex) swept to `to`; hits carry the path fraction as
    // distance.
    void LinearCast(const Collidable& probe, const Vector4& to, CdPointCollector& collector) const;

    // The same queries against one object, whether or not it is in a world
    // (the filter is the caller's business).
    static void CastRayAgainst(const RayInput& input, const WorldObject& target, RayHitCollector& collector);
    static void GetClosestPointsAgainst(const Collidable& probe, const WorldObject& target, float tolerance,
                                        CdPointCollector& collector, WorldObject* probeObject = nullptr);
    static void LinearCastAgainst(const Collidable& probe, const Vector4& to, const WorldObject& target,
                                  CdPointCollector& collector, WorldObject* probeObject = nullptr);

    WorldNative* Native() const { return m_native; }
    // Called by the native step between collision detection and solving.
    void DispatchContacts();

private:
    friend class RigidBody;
    explicit World(const WorldInfo& info);
    ~World() override;
    void AddNative(RigidBody* body);
    void RemoveNative(RigidBody* body);

    WorldInfo m_info;
    Ref<GroupFilter> m_filter;
    Ref<RigidBody> m_fixedBody;
    std::vector<RigidBody*> m_bodies;
    // The keyframed ones among them, which the step moves itself: the step
    // walks these, not every body (a crowd's debris is thousands).
    std::vector<RigidBody*> m_keyframed;
    std::vector<Phantom*> m_phantoms;
    std::vector<Constraint*> m_constraints;
    std::vector<WorldListener*> m_listeners;
    // The bodies in the world that have contact listeners.
    uint32_t m_listeningBodies = 0;
    uint64_t m_steps = 0;
    WorldNative* m_native = nullptr;
};

// Holds a world's lock for a scope.
class WorldLock {
public:
    explicit WorldLock(World* world) : m_world(world) {
        if (m_world) m_world->Lock();
    }
    ~WorldLock() {
        if (m_world) m_world->Unlock();
    }
    WorldLock(const WorldLock&) = delete;
    WorldLock& operator=(const WorldLock&) = delete;

private:
    World* m_world;
};

}  // namespace pal::physics
