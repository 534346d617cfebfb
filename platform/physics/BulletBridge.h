#pragma once
// Inside the physics layer only: the native objects behind our handles and
// the conversions between our types and the library's. Never included
// outside platform/physics.
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/physics/Body.h"
#include "platform/physics/Shape.h"
#include "platform/physics/World.h"

namespace pal::physics {

inline btVector3 ToBt(const Vector4& v) { return btVector3(v.x, v.y, v.z); }
inline btQuaternion ToBt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline btTransform ToBt(const Transform& t) { return btTransform(ToBt(t.rotation), ToBt(t.translation)); }
inline Vector4 FromBt(const btVector3& v, float w = 0.0f) { return {v.x(), v.y(), v.z(), w}; }
inline Quat FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline Transform FromBt(const btTransform& t) { return {FromBt(t.getRotation()), FromBt(t.getOrigin(), 1.0f)}; }

// A convex child placed by a transform, convex itself: the library has no
// such shape, so its support mapping is composed here.
class TransformedConvexShape : public btConvexInternalShape {
public:
    TransformedConvexShape(const btConvexShape* child, const btTransform& t);
    btVector3 localGetSupportingVertex(const btVector3& dir) const override;
    btVector3 localGetSupportingVertexWithoutMargin(const btVector3& dir) const override;
    void batchedUnitVectorGetSupportingVertexWithoutMargin(const btVector3* vectors, btVector3* out,
                                                           int count) const override;
    void getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const override;
    void calculateLocalInertia(btScalar mass, btVector3& inertia) const override;
    const char* getName() const override { return "TransformedConvex"; }
    btScalar getMargin() const override { return m_child->getMargin(); }
    void setMargin(btScalar) override {}
    int getNumPreferredPenetrationDirections() const override { return 0; }
    void getPreferredPenetrationDirection(int, btVector3&) const override {}

private:
    const btConvexShape* m_child;
    btTransform m_transform;
};

// A capsule: the library's capsule (a segment with the radius as its
// margin) placed by a local transform, for capsules whose ends do not lie
// on the y axis symmetrically about the origin. Queries get the library
// capsule's round ends through its support mapping in few iterations.
// Collision files hold it in the two-sphere form capsules have always had
// (read back as the same capsule), and its bounds and inertia are that
// form's, which callers measure bodies by.
class PlacedCapsuleShape final : public btConvexInternalShape {
public:
    PlacedCapsuleShape(const btVector3& a, const btVector3& b, btScalar radius);
    btVector3 localGetSupportingVertex(const btVector3& dir) const override;
    btVector3 localGetSupportingVertexWithoutMargin(const btVector3& dir) const override;
    void batchedUnitVectorGetSupportingVertexWithoutMargin(const btVector3* vectors, btVector3* out,
                                                           int count) const override;
    void getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const override;
    void calculateLocalInertia(btScalar mass, btVector3& inertia) const override;
    const char* getName() const override { return "PlacedCapsule"; }
    btScalar getMargin() const override { return m_capsule.getMargin(); }
    void setMargin(btScalar) override {}
    int getNumPreferredPenetrationDirections() const override { return 0; }
    void getPreferredPenetrationDirection(int, btVector3&) const override {}
    int calculateSerializeBufferSize() const override;
    const char* serialize(void* dataBuffer, btSerializer* serializer) const override;
    const btCapsuleShape& Capsule() const { return m_capsule; }
    const btTransform& Placement() const { return m_placement; }

private:
    btCapsuleShape m_capsule;
    btTransform m_placement;
    btMultiSphereShape m_fileForm;
    bool m_upright = false;  // the placement only moves
};

struct MeshSubPart {
    std::vector<float> vertices;  // x, y, z
    std::vector<int32_t> indices;
    std::vector<uint16_t> materialIndices;
    std::vector<MeshMaterial> materials;
};

// What a shape owns of the library: its collision shape (the one bodies
// use) and the data behind it. `leaf` is the shape that queries reach the
// library with when it differs from `shape` (the height field inside its
// placing compound).
struct ShapeNative {
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionShape> leaf;
    btTransform leafOffset = btTransform::getIdentity();
    std::vector<Ref<Shape>> children;
    std::vector<Transform> childTransforms;
    std::vector<uint32_t> childFilterInfos;  // lists only, one per child
    // Primitive data for the accessors.
    float radius = 0.0f;
    Vector4 halfExtents;
    Vector4 vertexA, vertexB;
    Vector4 triangle[3];
    // Triangle meshes.
    std::vector<MeshSubPart> parts;
    std::vector<uint32_t> partTriangleStart;  // running triangle count before each part
    std::unique_ptr<btTriangleIndexVertexArray> meshInterface;
    uint32_t subPartIndexBits = 0;
    // Height fields.
    uint32_t columns = 0, rows = 0;
    std::vector<float> heights;
    std::vector<uint32_t> sampleTable;
    Vector4 scale;
    bool flipSplit = false;
};

// A debug drawer that draws nothing: a world given one takes the library's
// own step (what the world's walks are compared with).
class SilentDrawer final : public btIDebugDraw {
public:
    void drawLine(const btVector3&, const btVector3&, const btVector3&) override {}
    void drawContactPoint(const btVector3&, const btVector3&, btScalar, int, const btVector3&) override {}
    void reportErrorWarning(const char*) override {}
    void draw3dText(const btVector3&, const char*) override {}
    void setDebugMode(int) override {}
    int getDebugMode() const override { return 0; }
};

// The library's object behind a body or phantom.
struct ObjectNative {
    std::unique_ptr<btCollisionObject> object;
    // A box phantom's leaf in its world's tree of box phantoms (WorldNative),
    // while it is in a world; the library's world never holds one.
    btDbvtNode* boxLeaf = nullptr;
    btRigidBody* body() const { return static_cast<btRigidBody*>(object.get()); }
    // Velocities of a keyframed body, which the world integrates itself.
    btVector3 keyLinear{0, 0, 0};
    btVector3 keyAngular{0, 0, 0};
};

struct ConstraintNative {
    std::unique_ptr<btTypedConstraint> constraint;
};

// The island manager's walks over every object (numbering them for the
// union of touching bodies, then storing each one's island), fetching ahead.
class PrefetchingIslandManager : public btSimulationIslandManager {
public:
    void updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) override;
    void storeIslandActivationState(btCollisionWorld* world) override;
};

// A contact point's inverse-mass scales (ContactPointEvent), kept in the
// point's persistent user slot beside the contact walk's own state: a flag
// bit, and each body's scale as the top 20 bits of its float (sign,
// exponent and 11 bits of mantissa: about three significant digits).
constexpr uintptr_t kPointScaled = 4;
static_assert(sizeof(uintptr_t) == 8, "the point state keeps two 20-bit scales in its upper bits");
uintptr_t EncodePointScales(uintptr_t state, const float (&scales)[2]);
// Both 1 for a point without scales.
void DecodePointScales(uintptr_t state, float (&scales)[2]);

// The solver takes islands in batches; a batch's bodies are fetched before
// they are converted and its contacts are fetched ahead while they are.
//
// It also gives contact points their inverse-mass scales, which the library
// has no notion of: after a batch's contacts are converted, the rows of a
// scaled point (its contact row and its friction rows) are rebuilt as if
// each body's inverse mass and inverse inertia were multiplied by its
// scale (effective mass, right-hand sides and the warm start's impulses),
// and while such rows exist the row solvers are our own, which apply each
// body's linear impulse times its scale. Rolling friction keeps the
// bodies' own masses. Batches without scaled points keep the library's
// row solvers and pay nothing.
class PrefetchingSolver : public btSequentialImpulseConstraintSolver {
public:
    PrefetchingSolver();
    // Set by the step's contact walk when some point of the world carries
    // scales; the solver looks for scaled rows only then.
    bool scaledContacts = false;

protected:
    void convertBodies(btCollisionObject** bodies, int count, const btContactSolverInfo& info) override;
    void convertContacts(btPersistentManifold** manifolds, int count, const btContactSolverInfo& info) override;

private:
    struct RowScales {
        btScalar a = 1;
        btScalar b = 1;
        bool scaled = false;
    };
    // Fills the scales of the batch's rows and rebuilds the scaled ones;
    // true when any was.
    bool ScaleRows();
    void ScaleRow(btSolverConstraint& row, const RowScales& scales, bool contactRow);
    // The scales of a row of the batch being solved (none for a joint's row).
    const RowScales* ScalesOf(const btSolverConstraint& row) const;
    static btScalar SolveRowGeneric(btSolverBody& a, btSolverBody& b, const btSolverConstraint& row);
    static btScalar SolveRowLowerLimit(btSolverBody& a, btSolverBody& b, const btSolverConstraint& row);
    static btScalar SolveSplitPenetration(btSolverBody& a, btSolverBody& b, const btSolverConstraint& row);

    std::vector<RowScales> m_contactScales;   // by place in the contact pool
    std::vector<RowScales> m_frictionScales;  // by place in the friction pool
    btSingleConstraintRowSolver m_libraryGeneric = nullptr;
    btSingleConstraintRowSolver m_libraryLowerLimit = nullptr;
    btSingleConstraintRowSolver m_librarySplit = nullptr;
};

// The dynamics world with a hook between collision detection and solving.
//
// A crowd's bodies outgrow the processor's cache, and the library's step
// walks every body a dozen times, one field group at a time: each walk then
// waits on memory once per body. StepOnce takes the library's one variable
// step with the same work in the same order per body, but walks the bodies
// twice instead (once before collision detection: gravity, damping, the
// predicted transforms and the choice of bodies for swept contacts; once
// after solving: integration, sleeping, motion states, forces cleared),
// fetching ahead. A moving body's bounds are made in the first walk, while
// its transforms are at hand, and handed to the broad phase by the walk over
// all objects in the library's order (the broad phase's tree, and so the
// pairs it finds, depend on that order).
// Every body's results are those of the library's own step; worlds that use
// what the two walks leave out (actions, tick callbacks, a debug drawer,
// motion-state options, speculative restitution) take the library's step.
// Either way, with narrow-phase helpers the islands' batches are solved by
// the stepping thread and the helpers together (SharedSolver.cpp), and in
// the world's own walks the one before the collisions is shared out in
// chunks too.
class HookedWorld : public btDiscreteDynamicsWorld {
public:
    HookedWorld(World* owner, btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                btConstraintSolver* solver, btCollisionConfiguration* config);
    void performDiscreteCollisionDetection() override;
    // The library's solving of the step's islands; with narrow-phase
    // helpers, shared with them (SharedSolver.cpp).
    void solveConstraints(btContactSolverInfo& info) override;
    // Steps whose islands were solved together with the helpers so far, and
    // the batches of those steps that the stepping thread solved itself
    // (they reach a body that another batch may write too).
    uint64_t GetSharedSolves() const { return m_sharedSolves; }
    uint64_t GetSteppingThreadBatches() const { return m_steppingThreadBatches; }
    // Steps whose walk over the bodies before the collisions was shared with
    // the helpers so far.
    uint64_t GetSharedBodyWalks() const { return m_sharedBodyWalks; }
    void updateAabbs() override;
    // One step of dt seconds; `keyframed` lists every kinematic body of the
    // world, which first moves by its key velocities (the only bodies whose
    // kinematic state is saved).
    void StepOnce(btScalar dt, const std::vector<RigidBody*>& keyframed);
    // Whether StepOnce walks the bodies itself (else it takes the library's step).
    bool WalksBodiesItself() const;

private:
    // A body's bounds as the library's refresh makes them, made ahead, with
    // what the refresh reads of the body besides (so that it reads nothing
    // of the body's own lines).
    struct MadeBounds {
        btVector3 min;
        btVector3 max;
        const btCollisionObject* object = nullptr;  // whose
        btBroadphaseProxy* proxy = nullptr;         // the body's in the broad phase
        uint32_t walk = 0;                          // the body walk that made them
        bool active = false;                        // the body is awake
        bool fixed = false;                         // the body is static
    };
    void BeforeCollisions(btScalar dt);
    // One body's share of the walk before the collisions: its forces,
    // damping, predicted transform and made bounds; true when its motion
    // asks for a swept contact. Reads and writes that body alone.
    bool PrepareBody(btRigidBody* body, btScalar dt);
    void AfterSolving(btScalar dt);
    // The bounds of `object` from its transforms: its shape's box around
    // both its current and, when swept, its predicted placement.
    void MakeBounds(const btCollisionObject* object, btVector3& min, btVector3& max) const;
    // Gives the broad phase the bounds, or takes the body out of the
    // simulation when a moving body's are out of all proportion (as the
    // library does).
    void HandBounds(btCollisionObject* object, const MadeBounds& bounds);

    // The step's solver batches and the helpers' solvers (SharedSolver.cpp).
    struct SharedSolving;
    struct SharedSolvingDelete {
        void operator()(SharedSolving* shared) const;
    };
    // Whether this step's islands may be solved with the helpers.
    bool MayShareSolving(const btContactSolverInfo& info) const;
    // The batches recorded from the library's island walk, solved by the
    // stepping thread and the helpers; false when too few to share (the
    // batches are then solved on this thread, in order).
    bool SolveBatchesShared(SharedSolving& shared);
    // The solver of a shared solving's thread (0: the world's own).
    PrefetchingSolver* SolverOf(int thread);

    World* m_owner;
    std::unique_ptr<SharedSolving, SharedSolvingDelete> m_sharedSolving;
    uint64_t m_sharedSolves = 0;
    uint64_t m_steppingThreadBatches = 0;
    uint64_t m_sharedBodyWalks = 0;
    // The shared body walk: the step's length, and which bodies want a
    // swept contact (by their place in the list of moving bodies).
    struct BodyWalk {
        btScalar dt = 0;
        std::vector<uint8_t> swept;
    };
    BodyWalk m_bodyWalk;
    // The bodies whose motion this step is long enough for a swept contact.
    btAlignedObjectArray<btRigidBody*> m_swept;
    // By the objects' places in the world's list; those of the current walk
    // are valid from the body walk to the bounds' refresh of the same step.
    std::vector<MadeBounds> m_madeBounds;
    uint32_t m_boundsWalk = 1;
};

// Pairs of the broad phase pass through the world's filter; phantoms and
// pairs of two unmoving bodies never pair.
class OverlapFilter : public btOverlapFilterCallback {
public:
    explicit OverlapFilter(World* owner) : m_owner(owner) {}
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;

private:
    World* m_owner;
};

// The dispatcher of a world. While the contact walk runs, listeners may
// take bodies out and the library then releases their manifolds: the walk
// goes over a copy of the manifold list, from which a released manifold is
// struck out at once.
//
// With helper threads, the narrow phase of a pair array of convex bodies
// (and convex bodies against fixed meshes) is shared between the stepping
// thread and the helpers, with every result the one-thread walk's: the
// algorithms missing are made first, on the stepping thread in the pairs'
// order; the pairs are then processed in chunks by whichever thread takes
// the chunk (a pair with a mesh always on the stepping thread, whose
// algorithms make and free per-triangle ones from the dispatcher's pools);
// the manifolds made meanwhile are put back in the order the one-thread
// walk would have made them (by pair, then the order within the pair). A
// pair array with any other shape (compounds: their algorithms release
// manifolds while they run) takes the one-thread walk. The world's solving
// of its islands and its walks over the bodies share the same helpers
// (RunChunked).
class ContactDispatcher : public btCollisionDispatcher {
public:
    explicit ContactDispatcher(btCollisionConfiguration* config);
    ~ContactDispatcher() override;
    ContactDispatcher(const ContactDispatcher&) = delete;
    ContactDispatcher& operator=(const ContactDispatcher&) = delete;
    void releaseManifold(btPersistentManifold* manifold) override;
    btPersistentManifold* getNewManifold(const btCollisionObject* body0, const btCollisionObject* body1) override;
    // The narrow phase: the library's, over the pairs in their array's order.
    void dispatchAllCollisionPairs(btOverlappingPairCache* pairs, const btDispatcherInfo& info,
                                   btDispatcher* dispatcher) override;
    // Starts or ends helper threads to the count (0: the stepping thread
    // alone); they sleep between narrow phases.
    void SetHelpers(int32_t count);
    int32_t GetHelperCount() const;
    // Narrow phases shared with the helpers so far (the rest walked on the
    // stepping thread alone).
    uint64_t GetSharedDispatches() const { return m_sharedDispatches; }
    // Work shared by the stepping thread (thread 0) and the helpers
    // (threads 1 to the count), each thread calling it once with its number.
    using SharedWork = void (*)(void* context, int thread);
    // Calls `work` on this thread and on every helper that wakes before
    // this thread is done with it, and returns when all are done (without
    // helpers, on this thread alone). The stepping thread only, and not
    // from inside a shared work.
    void RunShared(SharedWork work, void* context);
    // Work over the items [first, end) of one chunk, on thread `thread`.
    using ChunkWork = void (*)(void* context, int thread, int first, int end);
    // Shares `count` items out in chunks of `chunk` (the last one shorter),
    // each taken by whichever thread comes for the next one first, until
    // none is left (RunShared's threads). `first` (if any) runs on the
    // stepping thread before it takes its first chunk: the work that must
    // stay there. The stepping thread only, and not from inside shared work.
    void RunChunked(int count, int chunk, ChunkWork work, void* context, SharedWork first = nullptr);
    // The library's narrow phase for one pair, with the objects of the
    // pairs after it in the array fetched ahead.
    static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info);
    // The walk's copy of the list; empty outside the walk.
    std::vector<btPersistentManifold*> walk;

private:
    struct Helpers;
    // What a pair needs of the shared narrow phase.
    enum class PairWork : uint8_t { None, Anywhere, SteppingThread };
    // Whether the array can be shared, and the work of each pair; false
    // when some pair needs the one-thread walk.
    bool ClassifyPairs(const btDispatcherInfo& info);
    // The shared narrow phase over the classified array.
    void DispatchShared(const btDispatcherInfo& info);
    void ProcessPair(int index, const btDispatcherInfo& info);
    void HelperLoop(int thread);

    // The pair array the narrow phase walks; empty outside it.
    btBroadphasePair* m_firstPair = nullptr;
    int m_pairCount = 0;
    std::unique_ptr<Helpers> m_helpers;
    // The chunked work of RunChunked while it runs.
    struct Chunked {
        ChunkWork work = nullptr;
        SharedWork first = nullptr;
        void* context = nullptr;
        int count = 0;
        int chunk = 1;
        int chunks = 0;
        std::atomic<int> next{0};
    };
    Chunked m_chunked;
    // The narrow phase's dispatch info while it is shared.
    const btDispatcherInfo* m_sharedInfo = nullptr;
    std::vector<PairWork> m_work;
    std::vector<int> m_needAlgorithm;
    // The manifolds made during a shared narrow phase, with their place in
    // the one-thread order: (pair, 0 for the algorithm's making, 1 for its
    // processing, the count within).
    struct MadeManifold {
        int pair;
        int stage;
        int order;
        btPersistentManifold* manifold;
    };
    std::vector<MadeManifold> m_made;
    bool m_sharing = false;
    std::atomic<int> m_releasedWhileSharing{0};
    uint64_t m_sharedDispatches = 0;
};

// The broad phase's pair cache, which also keeps each proxy's partners.
// The library finds the pairs of an object taken out of the world by
// walking every pair of the world, twice (once to release their collision
// algorithms, once to remove them): a crowd whose debris comes and goes
// every step pays for that with the square of its size. Here both take
// only the proxy's own pairs, in the order the library's walks reach them,
// so that the pair array, and the order in which algorithms are released,
// are the library's.
class ProxyPairCache final : public btHashedOverlappingPairCache {
public:
    btBroadphasePair* addOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) override;
    void* removeOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1,
                                btDispatcher* dispatcher) override;
    void cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    // The proxies paired with `proxy` (in no particular order).
    std::vector<btBroadphaseProxy*> PartnersOf(const btBroadphaseProxy* proxy) const;

private:
    // The pairs of `proxy` in the array's order (the order of their addresses).
    void PairsOf(btBroadphaseProxy* proxy, std::vector<btBroadphasePair*>& out);
    void Forget(const btBroadphaseProxy* proxy, const btBroadphaseProxy* partner);

    // A proxy with no pair has no entry.
    std::unordered_map<const btBroadphaseProxy*, std::vector<btBroadphaseProxy*>> m_partners;
    std::vector<btBroadphasePair*> m_scratch;
};

// The stack of a broad-phase walk (see QueryScratch).
struct QueryScratch::Native {
    btAlignedObjectArray<const btDbvtNode*> stack;
    // The objects met, before they are handed on in creation order.
    std::vector<WorldObject*> found;
};

struct WorldNative {
    explicit WorldNative(World* owner);
    btDefaultCollisionConfiguration config;
    ContactDispatcher dispatcher;
    // Before the broad phase that uses it and the world that empties it.
    ProxyPairCache pairs;
    btDbvtBroadphase broadphase;
    PrefetchingSolver solver;
    OverlapFilter filter;
    HookedWorld world;
    // Box phantoms never touch anything, and in the broad phase every move
    // of one would search the bodies' trees for pairs that are all refused:
    // they have a tree of their own (a leaf's data is the phantom) that the
    // box and ray queries walk after the broad phase.
    btDbvt phantomBoxes;
    std::recursive_mutex lock;
};

// How far a box phantom's leaf reaches past its box, so that a walking
// creature's hit box leaves it every few steps instead of every step.
// Queries test the box itself.
constexpr btScalar kBoxPhantomMargin = 0.05f;

// The tree learns a box phantom's new box (in a world; World.cpp).
void MoveBoxPhantom(AabbPhantom& phantom);

// The library world of an object's world, null when it is in none.
inline btDiscreteDynamicsWorld* NativeWorldOf(const WorldObject& object) {
    return object.GetWorld() ? &object.GetWorld()->Native()->world : nullptr;
}

// The object behind a library collision object (its user pointer).
inline WorldObject* OwnerOf(const btCollisionObject* object) {
    return object ? static_cast<WorldObject*>(object->getUserPointer()) : nullptr;
}

// What the broad phase's filter reads of an owner, mirrored into the library
// object's user indices beside its user pointer, so that checking a pair
// reads no owner unless one keeps a list of bodies it never meets: the
// first index holds the filter word, the second these bits. Written when
// the library object is made, and again whenever the owner's filter word
// or list changes.
constexpr int kMirrorPhantom = 1;
constexpr int kMirrorExceptions = 2;
void MirrorFilterData(const WorldObject& owner, int bits);

// The shape's data, or null when the shape is missing.
inline ShapeNative* NativeOf(const Shape* shape) { return shape ? shape->Native() : nullptr; }

// Shape-key conversions of the library's (part, index) pairs.
uint32_t MeshKey(const ShapeNative& mesh, int32_t part, int32_t triangle);
bool SplitMeshKey(const ShapeNative& mesh, uint32_t key, uint32_t& part, uint32_t& triangle);
// The leaf key of a library (part, index) pair reported against a root shape.
uint32_t LeafKeyOf(const Shape* root, int32_t part, int32_t index);

}  // namespace pal::physics
