#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "platform/os/Prefetch.h"
#include "platform/os/TraceLine.h"
#include "platform/physics/BulletBridge.h"
#include "platform/physics/PhysicsHeap.h"

namespace pal::physics {

// ---- native world ----

bool OverlapFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const {
    const auto* a = static_cast<const btCollisionObject*>(proxy0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(proxy1->m_clientObject);
    // Read off the library's objects alone (their owners' mirrored filter
    // data), but for a body that keeps a list of bodies it never meets.
    if (a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject()) return false;
    const WorldObject* oa = OwnerOf(a);
    const WorldObject* ob = OwnerOf(b);
    if (!oa || !ob) return false;
    const int bitsA = a->getUserIndex2();
    if ((bitsA | b->getUserIndex2()) & kMirrorPhantom) return false;
    // The lists hold both sides of every pair: one side's list answers.
    if ((bitsA & kMirrorExceptions) && static_cast<const RigidBody*>(oa)->IsCollisionDisabledWith(ob)) return false;
    return m_owner->IsCollisionEnabled(static_cast<uint32_t>(a->getUserIndex()), static_cast<uint32_t>(b->getUserIndex()));
}

WorldNative::WorldNative(World* owner)
    : dispatcher(&config), broadphase(&pairs), filter(owner), world(owner, &dispatcher, &broadphase, &solver, &config) {
    dispatcher.setNearCallback(&ContactDispatcher::NearCallback);
}

btBroadphasePair* ProxyPairCache::addOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) {
    // The broad phase offers pairs it already has whenever a moved proxy
    // finds them again: only a pair that is new is recorded.
    const int before = getNumOverlappingPairs();
    btBroadphasePair* pair = btHashedOverlappingPairCache::addOverlappingPair(proxy0, proxy1);
    if (getNumOverlappingPairs() != before) {
        m_partners[proxy0].push_back(proxy1);
        m_partners[proxy1].push_back(proxy0);
    }
    return pair;
}

void* ProxyPairCache::removeOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1,
                                            btDispatcher* dispatcher) {
    const int before = getNumOverlappingPairs();
    void* data = btHashedOverlappingPairCache::removeOverlappingPair(proxy0, proxy1, dispatcher);
    if (getNumOverlappingPairs() != before) {
        Forget(proxy0, proxy1);
        Forget(proxy1, proxy0);
    }
    return data;
}

void ProxyPairCache::Forget(const btBroadphaseProxy* proxy, const btBroadphaseProxy* partner) {
    const auto found = m_partners.find(proxy);
    if (found == m_partners.end()) return;
    std::vector<btBroadphaseProxy*>& partners = found->second;
    const auto at = std::find(partners.begin(), partners.end(), partner);
    if (at != partners.end()) {
        *at = partners.back();
        partners.pop_back();
    }
    if (partners.empty()) m_partners.erase(found);
}

std::vector<btBroadphaseProxy*> ProxyPairCache::PartnersOf(const btBroadphaseProxy* proxy) const {
    const auto found = m_partners.find(proxy);
    return found == m_partners.end() ? std::vector<btBroadphaseProxy*>() : found->second;
}

void ProxyPairCache::PairsOf(btBroadphaseProxy* proxy, std::vector<btBroadphasePair*>& out) {
    out.clear();
    const auto found = m_partners.find(proxy);
    if (found == m_partners.end()) return;
    for (btBroadphaseProxy* partner : found->second)
        if (btBroadphasePair* pair = findPair(proxy, partner)) out.push_back(pair);
    std::sort(out.begin(), out.end());
}

void ProxyPairCache::cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    // The library's walk releases the algorithms front to back.
    PairsOf(proxy, m_scratch);
    for (btBroadphasePair* pair : m_scratch) cleanOverlappingPair(*pair, dispatcher);
    m_scratch.clear();
}

void ProxyPairCache::removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    // The library's walk goes front to back and removes each pair of the
    // proxy; a removal moves the last pair into the gap, which the walk
    // looks at again. So the next pair it removes is always the proxy's
    // frontmost one left: removing them in that order leaves the array as
    // the walk does. The proxy's pairs, front to back, are `m_scratch`: when
    // the last pair of the array is one of them, a removal moves it into
    // the slot just emptied, which is then the frontmost again.
    PairsOf(proxy, m_scratch);
    size_t next = 0;
    while (next < m_scratch.size()) {
        btBroadphasePair* slot = m_scratch[next];
        const btBroadphasePairArray& array = getOverlappingPairArray();
        const bool lastMovesIn = next + 1 < m_scratch.size() && m_scratch.back() == &array[array.size() - 1];
        const int before = getNumOverlappingPairs();
        removeOverlappingPair(slot->m_pProxy0, slot->m_pProxy1, dispatcher);
        if (getNumOverlappingPairs() == before) break;  // a pair that was found is always removed
        if (lastMovesIn) m_scratch.pop_back();
        else ++next;
    }
    m_scratch.clear();
    // The proxy is about to be freed and its address reused: nothing of it stays.
    const auto found = m_partners.find(proxy);
    if (found == m_partners.end()) return;
    for (const btBroadphaseProxy* partner : found->second) Forget(partner, proxy);
    m_partners.erase(proxy);
}

HookedWorld::HookedWorld(World* owner, btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                         btConstraintSolver* solver, btCollisionConfiguration* config)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config), m_owner(owner) {
    // The library made its own island manager; ours replaces it and is
    // released by the library the same way (it owns it).
    m_islandManager->~btSimulationIslandManager();
    btAlignedFree(m_islandManager);
    m_islandManager = new (btAlignedAlloc(sizeof(PrefetchingIslandManager), 16)) PrefetchingIslandManager();
}

void HookedWorld::performDiscreteCollisionDetection() {
    btDiscreteDynamicsWorld::performDiscreteCollisionDetection();
    m_owner->DispatchContacts();
}

namespace {

// Bytes [from, to) of an object; some objects are smaller than the span.
inline void FetchSpan(const void* object, size_t from, size_t to) {
    pal::os::FetchLines(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(object) + from), to - from);
}

// Fields the library keeps in its object's middle lines.
struct ObjectSlots : btCollisionObject {
    static constexpr int btCollisionObject::*kIslandTag = &ObjectSlots::m_islandTag1;
    static constexpr btScalar btCollisionObject::*kHitFraction = &ObjectSlots::m_hitFraction;
    static constexpr void* btCollisionObject::*kUserPointer = &ObjectSlots::m_userObjectPointer;
};
size_t OffsetIn(const btCollisionObject* object, const void* field) {
    return static_cast<size_t>(reinterpret_cast<uintptr_t>(field) - reinterpret_cast<uintptr_t>(object));
}

// How many bodies ahead the walks fetch a body's lines.
constexpr int kFetchAhead = 3;
// Fewer moving bodies than this are not worth waking a helper for in the
// body walk before the collisions; bodies a thread takes at a time there.
constexpr int kFewestSharedBodies = 256;
constexpr int kChunkBodies = 64;

// Every line of a rigid body.
inline void FetchBody(const void* body) { FetchSpan(body, 0, sizeof(btRigidBody)); }

// The lines of a collision object that its bounds are made from: the two
// transforms, then the shape, the proxy, the flags and the activation state,
// up to the hit fraction.
inline void FetchBoundsLines(const btCollisionObject* object) {
    FetchSpan(object, 0, OffsetIn(object, &(object->*ObjectSlots::kHitFraction)) + sizeof(btScalar));
}

// The line of an object's flags, island tag and companion, and that of its
// hit fraction.
constexpr int kFetchAheadTags = 8;
inline void FetchTagLines(const btCollisionObject* object) {
    __builtin_prefetch(&(object->*ObjectSlots::kIslandTag));
    __builtin_prefetch(&(object->*ObjectSlots::kHitFraction));
}

// A manifold's first two points (after its type word), and its bodies and
// count, which the library keeps after its points.
inline void FetchManifold(const btPersistentManifold* manifold) {
    FetchSpan(manifold, 0, 16 + 2 * sizeof(btManifoldPoint));
    FetchSpan(manifold, sizeof(btPersistentManifold) - 48, sizeof(btPersistentManifold));
}

// What the narrow phase reads of a pair's object first: its transform, and
// its flags, activation state and shape.
constexpr int kFetchAheadPairs = 4;
inline void FetchPairLines(const btCollisionObject* object) {
    if (!object) return;
    FetchSpan(object, 0, 2 * sizeof(btTransform));
    __builtin_prefetch(&(object->*ObjectSlots::kIslandTag));
}

}  // namespace

bool HookedWorld::WalksBodiesItself() const {
    return m_actions.size() == 0 && !m_internalTickCallback && !m_internalPreTickCallback && !m_debugDrawer &&
           !m_synchronizeAllMotionStates && !m_applySpeculativeContactRestitution;
}

void HookedWorld::StepOnce(btScalar dt, const std::vector<RigidBody*>& keyframed) {
    const bool walks = !btFuzzyZero(dt) && WalksBodiesItself();
    // Keyframed bodies move by their own velocities first; the library then
    // takes the velocities it solves with from the move (when the world walks
    // the bodies itself, in the same walk).
    for (RigidBody* body : keyframed) {
        ObjectNative& n = *body->Native();
        btRigidBody* b = n.body();
        if (!n.keyLinear.isZero() || !n.keyAngular.isZero()) {
            btTransform next;
            btTransformUtil::integrateTransform(b->getWorldTransform(), n.keyLinear, n.keyAngular, dt, next);
            b->setWorldTransform(next);
        }
        if (walks && b->getActivationState() != ISLAND_SLEEPING && b->isKinematicObject()) b->saveKinematicState(dt);
    }
    if (!walks) {
        stepSimulation(dt, 0, dt);
        return;
    }
    // The library's variable step: one substep of dt.
    startProfiling(dt);
    m_fixedTimeStep = 0;
    m_localTime = m_latencyMotionStateInterpolation ? 0 : dt;
    BeforeCollisions(dt);
    btDispatcherInfo& dispatchInfo = getDispatchInfo();
    dispatchInfo.m_timeStep = dt;
    dispatchInfo.m_stepCount = 0;
    dispatchInfo.m_debugDraw = getDebugDrawer();
    releasePredictiveContacts();
    if (m_swept.size() > 0) createPredictiveContactsInternal(&m_swept[0], m_swept.size(), dt);
    performDiscreteCollisionDetection();
    calculateSimulationIslands();
    getSolverInfo().m_timeStep = dt;
    solveConstraints(getSolverInfo());
    AfterSolving(dt);
}

// Per body, in the library's order: gravity on the awake ones, damping and
// the predicted transform of the moving ones, the hit fraction reset, and
// whether the predicted motion is long enough for a swept contact (those
// bodies are swept after the walk, in their order, against bounds none of
// which has moved yet, as the library does). Each body's work reads and
// writes that body alone (and its own slot of the made bounds), so with
// helpers the walk is shared out in chunks; the swept bodies are then
// listed in the bodies' order.
void HookedWorld::BeforeCollisions(btScalar dt) {
    m_swept.resize(0);
    const int count = m_nonStaticRigidBodies.size();
    btRigidBody** bodies = count ? &m_nonStaticRigidBodies[0] : nullptr;
    m_madeBounds.resize(static_cast<size_t>(m_collisionObjects.size()));
    auto& dispatcher = static_cast<ContactDispatcher&>(*m_dispatcher1);
    if (dispatcher.GetHelperCount() > 0 && count >= kFewestSharedBodies) {
        m_bodyWalk.dt = dt;
        m_bodyWalk.swept.assign(static_cast<size_t>(count), 0);
        dispatcher.RunChunked(
            count, kChunkBodies,
            [](void* context, int, int first, int end) {
                auto& self = *static_cast<HookedWorld*>(context);
                BodyWalk& walk = self.m_bodyWalk;
                btRigidBody** list = &self.m_nonStaticRigidBodies[0];
                for (int i = first; i < end; ++i) {
                    if (i + kFetchAhead < end) FetchBody(list[i + kFetchAhead]);
                    walk.swept[static_cast<size_t>(i)] = self.PrepareBody(list[i], walk.dt) ? 1 : 0;
                }
            },
            this);
        for (int i = 0; i < count; ++i)
            if (m_bodyWalk.swept[static_cast<size_t>(i)]) m_swept.push_back(bodies[i]);
        ++m_sharedBodyWalks;
        return;
    }
    for (int i = 0; i < count; ++i) {
        if (i + kFetchAhead < count) FetchBody(bodies[i + kFetchAhead]);
        if (PrepareBody(bodies[i], dt)) m_swept.push_back(bodies[i]);
    }
}

bool HookedWorld::PrepareBody(btRigidBody* body, btScalar dt) {
    if (body->isActive()) body->applyGravity();
    if (!body->isStaticOrKinematicObject()) {
        body->applyDamping(dt);
        body->predictIntegratedTransform(dt, body->getInterpolationWorldTransform());
    }
    body->setHitFraction(1.f);
    bool swept = false;
    if (body->isActive() && !body->isStaticOrKinematicObject()) {
        const btScalar motion =
            (body->getInterpolationWorldTransform().getOrigin() - body->getWorldTransform().getOrigin()).length2();
        const btScalar threshold = body->getCcdSquareMotionThreshold();
        swept = getDispatchInfo().m_useContinuous && threshold && threshold < motion;
    }
    // Nothing moves a body between here and the bounds' refresh: the
    // swept contacts and the broad phase read the transforms only.
    const int place = body->getWorldArrayIndex();
    if (place >= 0 && static_cast<size_t>(place) < m_madeBounds.size()) {
        MadeBounds& made = m_madeBounds[static_cast<size_t>(place)];
        MakeBounds(body, made.min, made.max);
        made.object = body;
        made.proxy = body->getBroadphaseHandle();
        made.walk = m_boundsWalk;
        made.active = body->isActive();
        made.fixed = body->isStaticObject();
    }
    return swept;
}

void HookedWorld::MakeBounds(const btCollisionObject* object, btVector3& min, btVector3& max) const {
    const btCollisionShape* shape = object->getCollisionShape();
    shape->getAabb(object->getWorldTransform(), min, max);
    // Widened by the distance at which contacts are kept.
    const btVector3 margin(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    min -= margin;
    max += margin;
    if (getDispatchInfo().m_useContinuous && object->getInternalType() == btCollisionObject::CO_RIGID_BODY &&
        !object->isStaticOrKinematicObject()) {
        btVector3 predictedMin, predictedMax;
        shape->getAabb(object->getInterpolationWorldTransform(), predictedMin, predictedMax);
        predictedMin -= margin;
        predictedMax += margin;
        min.setMin(predictedMin);
        max.setMax(predictedMax);
    }
}

void HookedWorld::HandBounds(btCollisionObject* object, const MadeBounds& bounds) {
    // A moving object's bounds should be of a moderate size; larger ones
    // mean that something went wrong with it.
    if (bounds.fixed || (bounds.max - bounds.min).length2() < btScalar(1e12)) {
        m_broadphasePairCache->setAabb(bounds.proxy, bounds.min, bounds.max, m_dispatcher1);
    } else {
        object->setActivationState(DISABLE_SIMULATION);
    }
}

// Per body, in the library's order: the integration (with its swept
// clamping against the bodies before it, already moved, and those after it,
// not yet), then the sleeping state, the motion state and the forces. The
// later passes read nothing of another body that the integration's sweeps
// read or write.
void HookedWorld::AfterSolving(btScalar dt) {
    const int count = m_nonStaticRigidBodies.size();
    btRigidBody** bodies = count ? &m_nonStaticRigidBodies[0] : nullptr;
    for (int i = 0; i < count; ++i) {
        if (i + kFetchAhead < count) FetchBody(bodies[i + kFetchAhead]);
        btRigidBody* body = bodies[i];
        integrateTransformsInternal(&bodies[i], 1, dt);
        body->updateDeactivation(dt);
        if (body->wantsSleeping()) {
            if (body->isStaticOrKinematicObject()) {
                body->setActivationState(ISLAND_SLEEPING);
            } else {
                if (body->getActivationState() == ACTIVE_TAG) body->setActivationState(WANTS_DEACTIVATION);
                if (body->getActivationState() == ISLAND_SLEEPING) {
                    body->setAngularVelocity(btVector3(0, 0, 0));
                    body->setLinearVelocity(btVector3(0, 0, 0));
                }
            }
        } else if (body->getActivationState() != DISABLE_DEACTIVATION) {
            body->setActivationState(ACTIVE_TAG);
        }
        if (body->isActive()) synchronizeSingleMotionState(body);
        body->clearForces();
    }
}

// The library numbers only the objects that can move (its islands' build
// reads them so).
#ifndef STATIC_SIMULATION_ISLAND_OPTIMIZATION
#error "the island manager's walks number the objects as the library does with static-island optimisation"
#endif

// The island manager's numbering and storing, as the library's (objects
// that cannot move are not numbered; every object's hit fraction is reset).
namespace {

// Every object of the world in its order, the tag lines fetched ahead.
template <class Visit>
void WalkTags(btCollisionWorld* world, Visit visit) {
    btCollisionObjectArray& objects = world->getCollisionObjectArray();
    const int count = objects.size();
    for (int i = 0; i < count; ++i) {
        if (i + kFetchAheadTags < count) FetchTagLines(objects[i + kFetchAheadTags]);
        visit(i, objects[i]);
    }
}

}  // namespace

void PrefetchingIslandManager::updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) {
    int index = 0;
    WalkTags(world, [&index](int, btCollisionObject* object) {
        if (!object->isStaticOrKinematicObject()) object->setIslandTag(index++);
        object->setCompanionId(-1);
        object->setHitFraction(btScalar(1.));
    });
    initUnionFind(index);
    findUnions(dispatcher, world);
}

void PrefetchingIslandManager::storeIslandActivationState(btCollisionWorld* world) {
    int index = 0;
    WalkTags(world, [this, &index](int i, btCollisionObject* object) {
        if (!object->isStaticOrKinematicObject()) {
            object->setIslandTag(getUnionFind().find(index));
            // The object's place in the world's list, for the islands' build.
            getUnionFind().getElement(index).m_sz = i;
            object->setCompanionId(-1);
            ++index;
        } else {
            object->setIslandTag(-1);
            object->setCompanionId(-2);
        }
    });
}

void PrefetchingSolver::convertBodies(btCollisionObject** bodies, int count, const btContactSolverInfo& info) {
    // A batch is some hundred bodies: fetched all at once, their lines
    // arrive together instead of one body's after another's.
    for (int i = 0; i < count; ++i) FetchBody(bodies[i]);
    btSequentialImpulseConstraintSolver::convertBodies(bodies, count, info);
}

void PrefetchingSolver::convertContacts(btPersistentManifold** manifolds, int count, const btContactSolverInfo& info) {
    for (int i = 0; i < count; ++i) {
        if (i + kFetchAhead < count) FetchManifold(manifolds[i + kFetchAhead]);
        convertContact(manifolds[i], info);
    }
    // The batch's rows are complete here, warm start included.
    const bool scaled = scaledContacts && ScaleRows();
    m_resolveSingleConstraintRowGeneric = scaled ? &SolveRowGeneric : m_libraryGeneric;
    m_resolveSingleConstraintRowLowerLimit = scaled ? &SolveRowLowerLimit : m_libraryLowerLimit;
    m_resolveSplitPenetrationImpulse = scaled ? &SolveSplitPenetration : m_librarySplit;
}

void ContactDispatcher::NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                                     const btDispatcherInfo& info) {
    // Two pairs ahead the proxies are fetched, one pair ahead what they lead
    // to. A pair outside the array (a sorted copy walked instead) fetches
    // nothing.
    const ContactDispatcher& self = static_cast<ContactDispatcher&>(dispatcher);
    const btBroadphasePair* first = self.m_firstPair;
    const int count = self.m_pairCount;
    if (first && &pair >= first && &pair < first + count) {
        const ptrdiff_t at = &pair - first;
        if (at + 2 * kFetchAheadPairs < count) {
            __builtin_prefetch(first[at + 2 * kFetchAheadPairs].m_pProxy0);
            __builtin_prefetch(first[at + 2 * kFetchAheadPairs].m_pProxy1);
        }
        if (at + kFetchAheadPairs < count) {
            const btBroadphasePair& ahead = first[at + kFetchAheadPairs];
            for (const btBroadphaseProxy* proxy : {ahead.m_pProxy0, ahead.m_pProxy1})
                FetchPairLines(static_cast<const btCollisionObject*>(proxy->m_clientObject));
            if (ahead.m_algorithm) __builtin_prefetch(ahead.m_algorithm);
        }
    }
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

void HookedWorld::updateAabbs() {
    const int count = m_collisionObjects.size();
    btCollisionObject** objects = count ? &m_collisionObjects[0] : nullptr;
    // Bounds made by this step's body walk for the object in each place.
    const MadeBounds* made = m_madeBounds.size() == static_cast<size_t>(count) ? m_madeBounds.data() : nullptr;
    const uint32_t walk = m_boundsWalk;
    auto madeFor = [made, walk](int i, const btCollisionObject* object) {
        return made && made[i].walk == walk && made[i].object == object ? &made[i] : nullptr;
    };
    for (int i = 0; i < count; ++i) {
        if (i + kFetchAhead < count) {
            // Of a body whose bounds are made, only its place in the broad
            // phase; of any other object, the lines its bounds are made from.
            const btCollisionObject* ahead = objects[i + kFetchAhead];
            if (const MadeBounds* bounds = madeFor(i + kFetchAhead, ahead)) __builtin_prefetch(bounds->proxy);
            else FetchBoundsLines(ahead);
        }
        btCollisionObject* object = objects[i];
        if (const MadeBounds* bounds = madeFor(i, object)) {
            if (m_forceUpdateAllAabbs || bounds->active) HandBounds(object, *bounds);
        } else if (m_forceUpdateAllAabbs || object->isActive()) {
            updateSingleAabb(object);
        }
    }
    // Made for this refresh only: a later one (outside the walks) makes its own.
    if (++m_boundsWalk == 0) m_boundsWalk = 1;
}

// ---- world ----

World::World(const WorldInfo& info) : m_info(info), m_native(new WorldNative(this)) {
    // The library allocates from its own heap, installed before main; asked
    // here so that every program with a world links it.
    PhysicsHeap::Library();
    btDiscreteDynamicsWorld& w = m_native->world;
    w.setGravity(ToBt(info.gravity));
    // Unmoving objects refresh their bounds when they are moved, not every step.
    w.setForceUpdateAllAabbs(false);
    m_native->broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&m_native->filter);
    // The world's own fixed body: never simulated, never in the broad phase.
    m_fixedBody = Ref<RigidBody>::Adopt(new RigidBody(nullptr, 0));
    m_fixedBody->m_motionType = MotionType::Fixed;
    m_fixedBody->m_quality = kQualityFixed;
    m_fixedBody->m_native->object = std::make_unique<btRigidBody>(0.0f, nullptr, nullptr);
    m_fixedBody->m_native->object->setUserPointer(static_cast<WorldObject*>(m_fixedBody.Get()));
    MirrorFilterData(*m_fixedBody, 0);
    m_fixedBody->m_world = this;
}

World::~World() {
    RemoveAll();
    m_fixedBody->m_world = nullptr;
    m_fixedBody.Release();
    delete m_native;
}

Ref<World> World::Create(const WorldInfo& info) { return Ref<World>::Adopt(new World(info)); }

void World::Lock() { m_native->lock.lock(); }
void World::Unlock() { m_native->lock.unlock(); }

void World::AddNative(RigidBody* body) {
    btRigidBody* b = body->Native()->body();
    body->m_world = this;
    if (body->HasContactListeners()) ++m_listeningBodies;
    body->ApplyMotion();
    m_native->world.addRigidBody(b);
    if (!m_info.deactivation && body->m_motionType != MotionType::Fixed) b->forceActivationState(DISABLE_DEACTIVATION);
    if (body->m_motionType == MotionType::Keyframed) m_keyframed.push_back(body);
}

// Called with the body's motion type as it was when the body was added.
void World::RemoveNative(RigidBody* body) {
    m_native->world.removeRigidBody(body->Native()->body());
    if (body->HasContactListeners()) --m_listeningBodies;
    if (body->m_motionType == MotionType::Keyframed) {
        const auto at = std::find(m_keyframed.begin(), m_keyframed.end(), body);
        if (at != m_keyframed.end()) m_keyframed.erase(at);
    }
}

namespace {

btDbvtVolume BoxVolume(const Aabb& box) { return btDbvtVolume::FromMM(ToBt(box.min), ToBt(box.max)); }

// The box phantoms' tree: its leaves are wider than the boxes, so a leaf
// reached is handed on only when the phantom's own box meets the query.
AabbPhantom& BoxPhantomOf(const btDbvtNode* leaf) {
    return *static_cast<AabbPhantom*>(static_cast<WorldObject*>(leaf->data));
}

struct BoxPhantomsInBox final : btDbvt::ICollide {
    BoxPhantomsInBox(const btDbvtVolume& box, BroadPhaseCollector& collector) : box(box), collector(collector) {}
    void Process(const btDbvtNode* leaf) override {
        AabbPhantom& phantom = BoxPhantomOf(leaf);
        if (Intersect(BoxVolume(phantom.GetPhantomAabb()), box)) collector.AddBroadPhaseHit(&phantom);
    }
    const btDbvtVolume& box;
    BroadPhaseCollector& collector;
};

// A box of half extents h swept along the ray meets a phantom's box as the
// broad phase's walk tests its nodes.
struct BoxPhantomsOnRay final : btDbvt::ICollide {
    BoxPhantomsOnRay(const btBroadphaseRayCallback& ray, const btVector3& from, const btVector3& h,
                     BroadPhaseCollector& collector)
        : ray(ray), from(from), h(h), collector(collector) {}
    void Process(const btDbvtNode* leaf) override {
        AabbPhantom& phantom = BoxPhantomOf(leaf);
        const Aabb& b = phantom.GetPhantomAabb();
        const btVector3 bounds[2] = {ToBt(b.min) - h, ToBt(b.max) + h};
        btScalar nearest = 1.0f;
        if (btRayAabb2(from, ray.m_rayDirectionInverse, ray.m_signs, bounds, nearest, 0.0f, ray.m_lambda_max))
            collector.AddBroadPhaseHit(&phantom);
    }
    const btBroadphaseRayCallback& ray;
    btVector3 from;
    btVector3 h;
    BroadPhaseCollector& collector;
};

}  // namespace

void MoveBoxPhantom(AabbPhantom& phantom) {
    btDbvtNode* leaf = phantom.Native()->boxLeaf;
    World* world = phantom.GetWorld();
    if (!leaf || !world) return;
    btDbvtVolume volume = BoxVolume(phantom.GetPhantomAabb());
    world->Native()->phantomBoxes.update(leaf, volume, btVector3(0, 0, 0), kBoxPhantomMargin);
}

bool World::AddEntity(RigidBody* body, bool activate) {
    if (!body) return false;
    if (body->m_world) {
        Trace("physics: body \"%s\" is already in a world\n", body->GetName().c_str());
        return false;
    }
    body->AddReference();
    body->m_worldSlot = m_bodies.size();
    m_bodies.push_back(body);
    AddNative(body);
    if (activate) body->Activate();
    // A copy: a listener may add or remove listeners while it is told.
    for (WorldListener* listener : std::vector<WorldListener*>(m_listeners)) listener->OnEntityAdded(*body);
    return true;
}

bool World::RemoveEntity(RigidBody* body) {
    if (!body || body->m_world != this || body == m_fixedBody.Get()) return false;
    for (WorldListener* listener : std::vector<WorldListener*>(m_listeners)) listener->OnEntityRemoved(*body);
    for (size_t i = m_constraints.size(); i-- > 0;) {
        Constraint* c = m_constraints[i];
        if (c->GetBodyA() == body || c->GetBodyB() == body) RemoveConstraint(c);
    }
    RemoveNative(body);
    // The last body takes the leaving one's place: a crowd whose members
    // come and go every step neither searches nor shifts the whole list.
    RigidBody* last = m_bodies.back();
    m_bodies[body->m_worldSlot] = last;
    last->m_worldSlot = body->m_worldSlot;
    m_bodies.pop_back();
    body->m_world = nullptr;
    body->RemoveReference();
    return true;
}

bool World::AddPhantom(Phantom* phantom) {
    if (!phantom) return false;
    if (phantom->m_world) {
        Trace("physics: phantom \"%s\" is already in a world\n", phantom->GetName().c_str());
        return false;
    }
    phantom->AddReference();
    m_phantoms.push_back(phantom);
    phantom->m_world = this;
    if (phantom->GetKind() == ObjectKind::AabbPhantom) {
        btDbvtVolume volume = BoxVolume(static_cast<AabbPhantom*>(phantom)->GetPhantomAabb());
        volume.Expand(btVector3(kBoxPhantomMargin, kBoxPhantomMargin, kBoxPhantomMargin));
        phantom->Native()->boxLeaf = m_native->phantomBoxes.insert(volume, static_cast<WorldObject*>(phantom));
    } else {
        m_native->world.addCollisionObject(phantom->Native()->object.get(), btBroadphaseProxy::SensorTrigger,
                                           btBroadphaseProxy::AllFilter);
    }
    for (WorldListener* listener : std::vector<WorldListener*>(m_listeners)) listener->OnPhantomAdded(*phantom);
    return true;
}

bool World::RemovePhantom(Phantom* phantom) {
    if (!phantom || phantom->m_world != this) return false;
    for (WorldListener* listener : std::vector<WorldListener*>(m_listeners)) listener->OnPhantomRemoved(*phantom);
    if (btDbvtNode*& leaf = phantom->Native()->boxLeaf) {
        m_native->phantomBoxes.remove(leaf);
        leaf = nullptr;
    } else {
        m_native->world.removeCollisionObject(phantom->Native()->object.get());
    }
    m_phantoms.erase(std::find(m_phantoms.begin(), m_phantoms.end(), phantom));
    phantom->m_world = nullptr;
    phantom->RemoveReference();
    return true;
}

bool World::AddConstraint(Constraint* constraint) {
    if (!constraint || constraint->m_world) return false;
    for (RigidBody* body : {constraint->GetBodyA(), constraint->GetBodyB()}) {
        if (body && body->m_world != this) {
            Trace("physics: constraint \"%s\" joins a body outside this world; refused\n",
                  constraint->GetName().c_str());
            return false;
        }
    }
    constraint->AddReference();
    m_constraints.push_back(constraint);
    constraint->m_world = this;
    m_native->world.addConstraint(constraint->Native()->constraint.get(), false);
    return true;
}

bool World::RemoveConstraint(Constraint* constraint) {
    if (!constraint || constraint->m_world != this) return false;
    m_native->world.removeConstraint(constraint->Native()->constraint.get());
    m_constraints.erase(std::find(m_constraints.begin(), m_constraints.end(), constraint));
    constraint->m_world = nullptr;
    constraint->RemoveReference();
    return true;
}

void World::RemoveAll() {
    while (!m_phantoms.empty()) RemovePhantom(m_phantoms.back());
    while (!m_constraints.empty()) RemoveConstraint(m_constraints.back());
    while (!m_bodies.empty()) RemoveEntity(m_bodies.back());
}

void World::AddWorldListener(WorldListener* listener) {
    if (listener && !HasWorldListener(listener)) m_listeners.push_back(listener);
}

void World::RemoveWorldListener(WorldListener* listener) {
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

bool World::HasWorldListener(const WorldListener* listener) const {
    return std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end();
}

void World::Step(float dt) {
    if (!(dt > 0.0f)) return;
    std::lock_guard guard(m_native->lock);
    m_native->world.StepOnce(dt, m_keyframed);
    // The box phantoms' tree is only ever reinserted into: a pass a step
    // keeps its shape as the broad phase keeps its own trees'.
    if (m_native->phantomBoxes.m_root) m_native->phantomBoxes.optimizeIncremental(8);
    ++m_steps;
}

bool World::WalksBodiesItself() const { return m_native->world.WalksBodiesItself(); }

void World::SetNarrowPhaseHelpers(int32_t count) {
    std::lock_guard guard(m_native->lock);
    m_native->dispatcher.SetHelpers(count);
}

int32_t World::GetNarrowPhaseHelpers() const { return m_native->dispatcher.GetHelperCount(); }

void World::SetGravity(const Vector4& gravity) {
    m_info.gravity = gravity;
    m_native->world.setGravity(ToBt(gravity));
    for (RigidBody* body : m_bodies) body->ApplyMotion();
}

void World::SetCollisionFilter(const GroupFilter* filter, bool updateWorld) {
    m_filter.Set(const_cast<GroupFilter*>(filter));
    if (!updateWorld) return;
    for (RigidBody* body : m_bodies) UpdateCollisionFilterOnObject(body);
}

void World::UpdateCollisionFilterOnObject(WorldObject* object) {
    if (!object || object->m_world != this || object->IsPhantom()) return;
    btCollisionObject* native = object->Native()->object.get();
    if (native->getBroadphaseHandle()) m_native->world.refreshBroadphaseProxy(native);
}

namespace {

// Gathers a broad-phase walk's objects into a list.
struct Gather final : BroadPhaseCollector {
    explicit Gather(std::vector<WorldObject*>& into) : into(into) {}
    float AddBroadPhaseHit(WorldObject* object) override {
        into.push_back(object);
        return 1.0f;
    }
    std::vector<WorldObject*>& into;
};

// The broad phase walks its trees in an order that the order of the moves
// that shaped them decides (bodies integrated by the step's helpers, hit
// boxes moved by pose workers): the same scene can come back in another
// order. Every query hands its objects on in the order of their creation
// instead, so that whatever keeps the first of equal hits (a bullet
// starting inside two shapes, a ray along a seam) keeps the same one
// whatever the threads' timing.
void SortByCreation(std::vector<WorldObject*>& objects) {
    std::sort(objects.begin(), objects.end(),
              [](const WorldObject* a, const WorldObject* b) { return a->GetSerial() < b->GetSerial(); });
}

// Hands the gathered objects to the collector in creation order. The list's
// room is lent to a local while the collector runs, so that a collector that
// queries again (with the same scratch) fills a list of its own.
void HandInCreationOrder(std::vector<WorldObject*>& found, BroadPhaseCollector& collector) {
    std::vector<WorldObject*> objects;
    objects.swap(found);
    SortByCreation(objects);
    for (WorldObject* object : objects) collector.AddBroadPhaseHit(object);
    objects.clear();
    if (found.capacity() < objects.capacity()) found.swap(objects);
}

// The objects whose bounds overlap the box, bodies then box phantoms, in the
// broad phase's order.
void GatherAabb(WorldNative& native, const Aabb& box, std::vector<WorldObject*>& found) {
    struct Callback : btBroadphaseAabbCallback {
        std::vector<WorldObject*>* found;
        bool process(const btBroadphaseProxy* proxy) override {
            if (WorldObject* o = OwnerOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)))
                found->push_back(o);
            return true;
        }
    } callback;
    callback.found = &found;
    native.broadphase.aabbTest(ToBt(box.min), ToBt(box.max), callback);
    const btDbvt& boxes = native.phantomBoxes;
    if (!boxes.m_root) return;
    const btDbvtVolume volume = BoxVolume(box);
    Gather gather(found);
    BoxPhantomsInBox walk(volume, gather);
    boxes.collideTV(boxes.m_root, volume, walk);
}

// The calling thread's room for the objects a query without a scratch
// meets, kept from call to call. HandInCreationOrder takes them out of it
// before the collector sees them, so a collector that queries again finds
// it empty, and the larger of the two rooms stays.
std::vector<WorldObject*>& ThreadFound() {
    thread_local std::vector<WorldObject*> found;
    found.clear();
    return found;
}

}  // namespace

void World::QueryAabb(const Aabb& box, BroadPhaseCollector& collector) const {
    std::vector<WorldObject*>& found = ThreadFound();
    GatherAabb(*m_native, box, found);
    HandInCreationOrder(found, collector);
}

void World::ActivateRegion(const Aabb& box) {
    struct Wake : BroadPhaseCollector {
        float AddBroadPhaseHit(WorldObject* object) override {
            if (object->GetKind() == ObjectKind::RigidBody) static_cast<RigidBody*>(object)->Activate();
            return 1.0f;
        }
    } wake;
    QueryAabb(box, wake);
}

int32_t World::GetActiveIslandCount() const {
    std::unordered_set<int> islands;
    int32_t alone = 0;
    for (RigidBody* body : m_bodies) {
        if (body->IsFixedOrKeyframed()) continue;
        const btCollisionObject* o = body->Native()->object.get();
        if (!o->isActive()) continue;
        if (o->getIslandTag() >= 0) islands.insert(o->getIslandTag());
        else ++alone;
    }
    return static_cast<int32_t>(islands.size()) + alone;
}

int32_t World::GetActiveEntityCount() const {
    int32_t n = 0;
    for (RigidBody* body : m_bodies)
        if (body->m_motionType != MotionType::Fixed && body->IsActive()) ++n;
    return n;
}

int32_t World::GetInactiveEntityCount() const {
    int32_t n = 0;
    for (RigidBody* body : m_bodies)
        if (body->m_motionType != MotionType::Fixed && !body->IsActive()) ++n;
    return n;
}

int32_t World::GetFixedEntityCount() const {
    int32_t n = 0;
    for (RigidBody* body : m_bodies)
        if (body->m_motionType == MotionType::Fixed) ++n;
    return n;
}

int32_t World::GetOverlappingPairCount() const {
    return m_native->broadphase.getOverlappingPairCache()->getNumOverlappingPairs();
}

int32_t World::GetContactManifoldCount() const { return m_native->dispatcher.getNumManifolds(); }

// ---- contacts ----

namespace {

// Per-point state kept in the library's persistent user slot (no contact
// destruction callback is installed, so the slot is ours).
constexpr uintptr_t kPointSeen = 1;
constexpr uintptr_t kPointDisabled = 2;
constexpr int kCountShift = 8;
constexpr uintptr_t kCountMax = 0xFFFF;

// How far ahead the contact walk fetches: the manifold, its bodies (the
// line of the user pointer, which leads to the owner) and the owners; the
// owners' listener lists one manifold ahead.
constexpr int kPrefetchManifold = 8;
constexpr int kPrefetchBodies = 4;
constexpr int kPrefetchOwners = 2;

// The library keeps the user pointer out of the object's first lines.
const void* PrefetchLineOf(const btCollisionObject* object) {
    return object ? static_cast<const void*>(&(object->*ObjectSlots::kUserPointer)) : nullptr;
}

float SeparatingVelocity(const btCollisionObject* a, const btCollisionObject* b, const btManifoldPoint& p) {
    auto velocity = [](const btCollisionObject* o, const btVector3& at) {
        const btRigidBody* body = btRigidBody::upcast(o);
        return body ? body->getVelocityInLocalPoint(at - body->getCenterOfMassPosition()) : btVector3(0, 0, 0);
    };
    return (velocity(a, p.m_positionWorldOnA) - velocity(b, p.m_positionWorldOnB)).dot(p.m_normalWorldOnB);
}

}  // namespace

void ContactDispatcher::releaseManifold(btPersistentManifold* manifold) {
    if (m_sharing) ++m_releasedWhileSharing;
    for (btPersistentManifold*& m : walk)
        if (m == manifold) m = nullptr;
    btCollisionDispatcher::releaseManifold(manifold);
}

void World::DispatchContacts() {
    ContactDispatcher& dispatcher = m_native->dispatcher;
    // The walk's own copy of the list: a listener that takes bodies out
    // makes the library release their manifolds and close the gaps in its
    // list with the last ones, which must still be heard, while the
    // released ones must not (their bodies have left).
    std::vector<btPersistentManifold*>& walk = dispatcher.walk;
    m_native->solver.scaledContacts = false;
    // Only a body's listeners make the walk do anything (report, turn points
    // off, scale them): with none in the world, the manifolds, their bodies
    // and the owners are not read at all.
    if (m_listeningBodies == 0) return;
    walk.assign(dispatcher.getInternalManifoldPointer(),
                dispatcher.getInternalManifoldPointer() + dispatcher.getNumManifolds());
    const int manifolds = static_cast<int>(walk.size());
    std::vector<ContactListener*> listeners;
    // An owner's lines the walk reads (its kind and shape, and a body's
    // listeners and callback delay: the first kOwnerWalkBytes of a body,
    // fetched for a phantom too, since the kind is not there yet to tell);
    // then, a manifold later, the list of a body's later listeners, if any.
    auto fetchOwner = [](const WorldObject* owner) {
        if (owner) pal::os::FetchLines(owner, RigidBody::kOwnerWalkBytes);
    };
    auto fetchListeners = [](const WorldObject* owner) {
        if (owner && !owner->IsPhantom()) {
            const RigidBody* body = static_cast<const RigidBody*>(owner);
            if (body->m_moreListeners) __builtin_prefetch(body->m_moreListeners->data());
        }
    };
    for (int m = 0; m < manifolds; ++m) {
        // A crowd's manifolds and bodies no longer fit the cache: the walk
        // fetches ahead what the next manifolds read, the manifold itself
        // (its first points and, after them, its bodies and count), then
        // its bodies, then their owners, then the owners' listener lists.
        if (m + kPrefetchManifold < manifolds && walk[m + kPrefetchManifold])
            FetchManifold(walk[m + kPrefetchManifold]);
        if (m + kPrefetchBodies < manifolds && walk[m + kPrefetchBodies]) {
            const btPersistentManifold* ahead = walk[m + kPrefetchBodies];
            __builtin_prefetch(PrefetchLineOf(ahead->getBody0()));
            __builtin_prefetch(PrefetchLineOf(ahead->getBody1()));
        }
        if (m + kPrefetchOwners < manifolds && walk[m + kPrefetchOwners]) {
            const btPersistentManifold* ahead = walk[m + kPrefetchOwners];
            fetchOwner(OwnerOf(ahead->getBody0()));
            fetchOwner(OwnerOf(ahead->getBody1()));
        }
        if (m + 1 < manifolds && walk[m + 1]) {
            fetchListeners(OwnerOf(walk[m + 1]->getBody0()));
            fetchListeners(OwnerOf(walk[m + 1]->getBody1()));
        }
        btPersistentManifold* manifold = walk[m];
        if (!manifold) continue;
        const int points = manifold->getNumContacts();
        if (points == 0) continue;
        const btCollisionObject* na = manifold->getBody0();
        const btCollisionObject* nb = manifold->getBody1();
        WorldObject* oa = OwnerOf(na);
        WorldObject* ob = OwnerOf(nb);
        if (!oa || !ob || oa->IsPhantom() || ob->IsPhantom()) continue;
        RigidBody* bodies[2] = {static_cast<RigidBody*>(oa), static_cast<RigidBody*>(ob)};
        if (!bodies[0]->HasContactListeners() && !bodies[1]->HasContactListeners()) continue;
        const uint32_t delay = std::min(bodies[0]->m_callbackDelay, bodies[1]->m_callbackDelay);
        for (int i = points - 1; i >= 0; --i) {
            btManifoldPoint& point = manifold->getContactPoint(i);
            // Points the library keeps farther away than the tolerance are
            // not contacts yet: they report once they come closer.
            if (point.getDistance() > m_info.collisionTolerance) {
                if (reinterpret_cast<uintptr_t>(point.m_userPersistentData) & kPointDisabled)
                    point.m_distance1 = BT_LARGE_FLOAT * 2.0f;
                continue;
            }
            uintptr_t state = reinterpret_cast<uintptr_t>(point.m_userPersistentData);
            bool report = false;
            // The leaf keys read both shapes: only for the points reported.
            auto leafKeys = [&](uint32_t (&keys)[2]) {
                keys[0] = LeafKeyOf(bodies[0]->GetShape(), point.m_partId0, point.m_index0);
                keys[1] = LeafKeyOf(bodies[1]->GetShape(), point.m_partId1, point.m_index1);
            };
            if ((state & kPointSeen) == 0) {
                ContactPointAddedEvent added;
                added.bodies[0] = bodies[0];
                added.bodies[1] = bodies[1];
                added.position = FromBt(point.m_positionWorldOnB, 1.0f);
                added.normal = FromBt(point.m_normalWorldOnB, point.getDistance());
                added.distance = point.getDistance();
                leafKeys(added.shapeKeys);
                for (int side = 0; side < 2 && !added.reject && walk[m]; ++side) {
                    added.source = side;
                    bodies[side]->CopyContactListeners(listeners);
                    for (ContactListener* l : listeners) {
                        if (!walk[m]) break;
                        l->ContactPointAddedCallback(added);
                        if (added.reject) break;
                    }
                }
                if (!walk[m]) break;  // a listener took one of the bodies out
                if (added.reject) {
                    manifold->removeContactPoint(i);
                    continue;
                }
                state = kPointSeen;
                report = true;
            } else {
                uintptr_t count = (state >> kCountShift) & kCountMax;
                if (count < kCountMax) ++count;
                if (delay != kNoContactPointCallbacks && count > delay) {
                    report = true;
                    count = 0;
                }
                state = (state & ~(kCountMax << kCountShift)) | (count << kCountShift);
            }
            if (report) {
                uint32_t flags = (state & kPointDisabled) ? kContactPointDisabled : 0;
                ContactPointEvent event;
                event.bodies[0] = bodies[0];
                event.bodies[1] = bodies[1];
                event.position = FromBt(point.m_positionWorldOnB, 1.0f);
                event.normal = FromBt(point.m_normalWorldOnB, point.getDistance());
                event.distance = point.getDistance();
                event.separatingVelocity = SeparatingVelocity(na, nb, point);
                leafKeys(event.shapeKeys);
                event.flags = &flags;
                DecodePointScales(state, event.inverseMassScales);
                for (int side = 0; side < 2 && walk[m]; ++side) {
                    event.source = side;
                    bodies[side]->CopyContactListeners(listeners);
                    for (ContactListener* l : listeners)
                        if (walk[m]) l->ContactPointCallback(event);
                }
                if (!walk[m]) break;  // a listener took one of the bodies out
                state = (flags & kContactPointDisabled) ? (state | kPointDisabled) : (state & ~kPointDisabled);
                state = EncodePointScales(state, event.inverseMassScales);
            }
            if (state & kPointScaled) m_native->solver.scaledContacts = true;
            // The solver skips points beyond the processing threshold.
            if (state & kPointDisabled) point.m_distance1 = BT_LARGE_FLOAT * 2.0f;
            point.m_userPersistentData = reinterpret_cast<void*>(state);
        }
    }
    walk.clear();
}

// ---- queries ----

namespace {

// The collision configuration and dispatcher that queries outside a step use.
struct QueryKit {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDispatcherInfo info;
};

QueryKit& Kit() {
    static QueryKit kit;
    return kit;
}

void SetRayCallback(btBroadphaseRayCallback& callback, const btVector3& from, const btVector3& to) {
    btVector3 dir = to - from;
    dir.normalize();
    for (int i = 0; i < 3; ++i) {
        callback.m_rayDirectionInverse[i] = dir[i] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / dir[i];
        callback.m_signs[i] = callback.m_rayDirectionInverse[i] < 0.0 ? 1u : 0u;
    }
    callback.m_lambda_max = dir.dot(to - from);
}

struct BroadRay : btBroadphaseRayCallback {
    BroadPhaseCollector* collector = nullptr;
    bool process(const btBroadphaseProxy* proxy) override {
        if (WorldObject* o = OwnerOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)))
            collector->AddBroadPhaseHit(o);
        return true;
    }
};

// The leaves a tree's ray walk reaches, handed on as the broad phase's own
// walk hands them (a leaf's data is its proxy).
struct BroadRayLeaves final : btDbvt::ICollide {
    explicit BroadRayLeaves(btBroadphaseRayCallback& ray) : ray(ray) {}
    void Process(const btDbvtNode* leaf) override { ray.process(static_cast<btBroadphaseProxy*>(leaf->data)); }
    btBroadphaseRayCallback& ray;
};

// Walks a shape tree down to the leaves the library can query, keeping the
// key path: containers push their child's key (when the path has room);
// height fields hand over their placed leaf. keep(child, placement) prunes
// children; visit(leaf shape, library shape, placement) does the work.
template <typename Keep, typename Visit>
void WalkShape(ShapeKeyPath& path, const Shape* shape, const btTransform& t, Keep& keep, Visit& visit) {
    const ShapeNative& n = *shape->Native();
    switch (shape->GetType()) {
        case ShapeType::Transform:
        case ShapeType::List:
        case ShapeType::Compound:
            for (size_t i = 0; i < n.children.size(); ++i) {
                const btTransform childT = t * ToBt(n.childTransforms[i]);
                if (!keep(*n.children[i]->Native()->shape, childT)) continue;
                const bool pushed = path.Push(static_cast<uint32_t>(i));
                WalkShape(path, n.children[i].Get(), childT, keep, visit);
                if (pushed) path.Pop();
            }
            return;
        case ShapeType::HeightField:
            visit(shape, n.leaf.get(), t * n.leafOffset);
            return;
        default:
            visit(shape, n.shape.get(), t);
            return;
    }
}

// ---- rays ----

struct RayContext {
    btTransform from;
    btTransform to;
    RayHitCollector* collector;
    WorldObject* object;
    btCollisionObject* native;
    ShapeKeyPath path;
};

// Hands every hit of one leaf to the collector; for triangle meshes and
// height fields the library reports each triangle it crosses.
struct LeafRay : btCollisionWorld::RayResultCallback {
    RayContext* ctx = nullptr;
    const Shape* leaf = nullptr;
    btTransform leafTransform;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        RayHit hit;
        hit.fraction = r.m_hitFraction;
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal : leafTransform.getBasis() * r.m_hitNormalLocal;
        if (n.length2() > 0) n.normalize();
        hit.normal = FromBt(n);
        hit.object = ctx->object;
        hit.path = ctx->path;
        const ShapeNative& ln = *leaf->Native();
        if (leaf->GetType() == ShapeType::TriangleMesh && r.m_localShapeInfo) {
            hit.path.Push(MeshKey(ln, r.m_localShapeInfo->m_shapePart, r.m_localShapeInfo->m_triangleIndex));
        } else if (leaf->GetType() == ShapeType::HeightField && r.m_localShapeInfo) {
            // The library names the cell; which of its two triangles follows
            // from where the ray struck it.
            const uint32_t column = static_cast<uint32_t>(r.m_localShapeInfo->m_shapePart);
            const uint32_t row = static_cast<uint32_t>(r.m_localShapeInfo->m_triangleIndex);
            const btVector3 p = ctx->from.getOrigin().lerp(ctx->to.getOrigin(), r.m_hitFraction);
            const btVector3 local = leafTransform.inverse()(p) + ln.leafOffset.getOrigin();
            const float u = local.x() / ln.scale.x - static_cast<float>(column);
            const float v = local.z() / ln.scale.z - static_cast<float>(row);
            const uint32_t triangle = ln.flipSplit ? (v >= u ? 0u : 1u) : (u + v <= 1.0f ? 0u : 1u);
            hit.path.Push(HeightFieldKey(column, row, triangle));
        }
        ctx->collector->AddRayHit(hit);
        m_closestHitFraction = ctx->collector->earlyOutFraction;
        return m_closestHitFraction;
    }
};

// A box is met on its slabs, exactly. The library's convex cast stops short
// of a large box's face by up to a tenth of a unit and misses the face
// altogether from closer than that, so a ray starting just above a floor
// would pass through it. A ray that starts inside meets nothing, as with
// every other convex shape.
void RayBox(RayContext& ctx, const Shape* shape, const btTransform& leafT) {
    const Vector4& half = shape->Native()->halfExtents;
    const float extents[3] = {half.x, half.y, half.z};
    const btTransform inverse = leafT.inverse();
    const btVector3 a = inverse(ctx.from.getOrigin());
    const btVector3 d = inverse(ctx.to.getOrigin()) - a;
    float enter = -std::numeric_limits<float>::max();
    float leave = std::numeric_limits<float>::max();
    btVector3 normal(0, 0, 0);
    for (int i = 0; i < 3; ++i) {
        if (d[i] == 0.0f) {
            if (a[i] < -extents[i] || a[i] > extents[i]) return;
            continue;
        }
        float in = (-extents[i] - a[i]) / d[i];
        float out = (extents[i] - a[i]) / d[i];
        float side = -1.0f;
        if (in > out) {
            std::swap(in, out);
            side = 1.0f;
        }
        if (in > enter) {
            enter = in;
            normal = btVector3(0, 0, 0);
            normal[i] = side;
        }
        leave = std::min(leave, out);
    }
    if (!(enter >= 0.0f) || enter > leave || !(enter < ctx.collector->earlyOutFraction)) return;
    RayHit hit;
    hit.fraction = enter;
    hit.normal = FromBt(leafT.getBasis() * normal);
    hit.object = ctx.object;
    hit.path = ctx.path;
    ctx.collector->AddRayHit(hit);
}

void RayLeaf(RayContext& ctx, const Shape* shape, const btCollisionShape* native, const btTransform& leafT) {
    if (ctx.collector->earlyOutFraction <= 0.0f) return;
    if (shape->GetType() == ShapeType::Box) {
        RayBox(ctx, shape, leafT);
        return;
    }
    LeafRay callback;
    callback.ctx = &ctx;
    callback.leaf = shape;
    callback.leafTransform = leafT;
    callback.m_closestHitFraction = ctx.collector->earlyOutFraction;
    btCollisionWorld::rayTestSingle(ctx.from, ctx.to, ctx.native, native, leafT, callback);
}

void RayShape(RayContext& ctx, const Shape* shape, const btTransform& t) {
    auto keep = [&ctx](const btCollisionShape& child, const btTransform& placement) {
        btVector3 lo, hi, normal;
        child.getAabb(placement, lo, hi);
        btScalar param = 1.0f;
        return btRayAabb(ctx.from.getOrigin(), ctx.to.getOrigin(), lo, hi, param, normal);
    };
    auto visit = [&ctx](const Shape* leaf, const btCollisionShape* native, const btTransform& placement) {
        RayLeaf(ctx, leaf, native, placement);
    };
    WalkShape(ctx.path, shape, t, keep, visit);
}

// ---- closest points and casts ----

struct PairContext {
    const btCollisionShape* probeShape;
    btTransform probeT;
    btCollisionObject* probeNative;
    WorldObject* probeObject;
    WorldObject* target;
    btCollisionObject* targetNative;
    CdPointCollector* collector;
    float tolerance;
    ShapeKeyPath path;
};

// Gathers the points of one closest-point pair, in the order probe, target.
class PointResult : public btManifoldResult {
public:
    PointResult(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b, PairContext& ctx,
                const Shape* leaf)
        : btManifoldResult(a, b), m_ctx(ctx), m_leaf(leaf), m_probe(a->getCollisionObject()) {}

    void setShapeIdentifiersA(int part, int index) override {
        m_partA = part;
        m_indexA = index;
    }
    void setShapeIdentifiersB(int part, int index) override {
        m_partB = part;
        m_indexB = index;
    }
    void addContactPoint(const btVector3& normalOnB, const btVector3& pointOnB, btScalar depth) override {
        if (depth > m_ctx.tolerance || !std::isfinite(depth)) return;
        btVector3 normal = normalOnB;
        btVector3 point = pointOnB;
        int part = m_partB;
        int index = m_indexB;
        // The pair may have been turned round: then B is the probe.
        if (m_manifoldPtr && m_manifoldPtr->getBody0() != m_probe) {
            point = pointOnB + normalOnB * depth;
            normal = -normalOnB;
            part = m_partA;
            index = m_indexA;
        }
        CdPoint p;
        p.position = FromBt(point, 1.0f);
        p.normal = FromBt(normal, depth);
        p.distance = depth;
        p.objectA = m_ctx.probeObject;
        p.objectB = m_ctx.target;
        p.pathB = m_ctx.path;
        if (m_leaf->GetType() == ShapeType::TriangleMesh) p.pathB.Push(MeshKey(*m_leaf->Native(), part, index));
        else if (m_leaf->GetType() == ShapeType::HeightField && part >= 0 && index >= 0)
            p.pathB.Push(HeightFieldKey(static_cast<uint32_t>(part) >> 1, static_cast<uint32_t>(index),
                                        static_cast<uint32_t>(part) & 1u));
        if (p.distance <= m_ctx.collector->earlyOutDistance) m_ctx.collector->AddCdPoint(p);
    }

private:
    PairContext& m_ctx;
    const Shape* m_leaf;
    const btCollisionObject* m_probe;
    int m_partA = -1, m_indexA = -1, m_partB = -1, m_indexB = -1;
};

void ClosestLeaf(PairContext& ctx, const Shape* leaf, const btCollisionShape* native, const btTransform& leafT) {
    QueryKit& kit = Kit();
    btCollisionObjectWrapper a(nullptr, ctx.probeShape, ctx.probeNative, ctx.probeT, -1, -1);
    btCollisionObjectWrapper b(nullptr, native, ctx.targetNative, leafT, -1, -1);
    btCollisionAlgorithm* algorithm = kit.dispatcher.findAlgorithm(&a, &b, nullptr, BT_CLOSEST_POINT_ALGORITHMS);
    if (!algorithm) return;
    PointResult result(&a, &b, ctx, leaf);
    result.m_closestPointDistanceThreshold = std::max(ctx.tolerance, 0.0f);
    algorithm->processCollision(&a, &b, kit.info, &result);
    algorithm->~btCollisionAlgorithm();
    kit.dispatcher.freeCollisionAlgorithm(algorithm);
}

void ClosestShape(PairContext& ctx, const Shape* shape, const btTransform& t, const btVector3& probeLo,
                  const btVector3& probeHi) {
    auto keep = [&](const btCollisionShape& child, const btTransform& placement) {
        btVector3 lo, hi;
        child.getAabb(placement, lo, hi);
        return TestAabbAgainstAabb2(lo, hi, probeLo, probeHi);
    };
    auto visit = [&ctx](const Shape* leaf, const btCollisionShape* native, const btTransform& placement) {
        ClosestLeaf(ctx, leaf, native, placement);
    };
    WalkShape(ctx.path, shape, t, keep, visit);
}

struct CastContext {
    const btConvexShape* probeShape;
    btTransform from;
    btTransform to;
    WorldObject* probeObject;
    WorldObject* target;
    btCollisionObject* targetNative;
    CdPointCollector* collector;
    ShapeKeyPath path;
};

struct LeafCast : btCollisionWorld::ConvexResultCallback {
    CastContext* ctx = nullptr;
    const Shape* leaf = nullptr;
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        (void)normalInWorldSpace;
        CdPoint p;
        btVector3 n = r.m_hitNormalLocal;
        if (n.length2() > 0) n.normalize();
        p.position = FromBt(r.m_hitPointLocal, 1.0f);
        p.normal = FromBt(n, r.m_hitFraction);
        p.distance = r.m_hitFraction;
        p.objectA = ctx->probeObject;
        p.objectB = ctx->target;
        p.pathB = ctx->path;
        if (r.m_localShapeInfo) {
            const ShapeNative& ln = *leaf->Native();
            if (leaf->GetType() == ShapeType::TriangleMesh)
                p.pathB.Push(MeshKey(ln, r.m_localShapeInfo->m_shapePart, r.m_localShapeInfo->m_triangleIndex));
            else if (leaf->GetType() == ShapeType::HeightField)
                p.pathB.Push(HeightFieldKey(static_cast<uint32_t>(r.m_localShapeInfo->m_shapePart) >> 1,
                                            static_cast<uint32_t>(r.m_localShapeInfo->m_triangleIndex),
                                            static_cast<uint32_t>(r.m_localShapeInfo->m_shapePart) & 1u));
        }
        if (p.distance <= ctx->collector->earlyOutDistance) ctx->collector->AddCdPoint(p);
        m_closestHitFraction = std::min(m_closestHitFraction, r.m_hitFraction);
        return r.m_hitFraction;
    }
};

void CastLeaf(CastContext& ctx, const Shape* leaf, const btCollisionShape* native, const btTransform& leafT) {
    LeafCast callback;
    callback.ctx = &ctx;
    callback.leaf = leaf;
    if (ctx.collector->earlyOutDistance < 1.0f) callback.m_closestHitFraction = ctx.collector->earlyOutDistance;
    btCollisionWorld::objectQuerySingle(ctx.probeShape, ctx.from, ctx.to, ctx.targetNative, native, leafT, callback,
                                        0.0f);
}

void CastShape(CastContext& ctx, const Shape* shape, const btTransform& t) {
    auto keep = [](const btCollisionShape&, const btTransform&) { return true; };
    auto visit = [&ctx](const Shape* leaf, const btCollisionShape* native, const btTransform& placement) {
        CastLeaf(ctx, leaf, native, placement);
    };
    WalkShape(ctx.path, shape, t, keep, visit);
}

bool FiniteQuery(const Vector4& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

QueryScratch::QueryScratch() : m_native(std::make_unique<Native>()) {}
QueryScratch::~QueryScratch() = default;

void World::CastAabb(const Vector4& from, const Vector4& to, const Vector4& halfExtents,
                     BroadPhaseCollector& collector, QueryScratch* scratch) const {
    if (!FiniteQuery(from) || !FiniteQuery(to) || !FiniteQuery(halfExtents)) return;
    const btVector3 f = ToBt(from);
    const btVector3 t = ToBt(to);
    const btVector3 h = ToBt(halfExtents).absolute();
    std::vector<WorldObject*>& found = scratch ? scratch->GetNative().found : ThreadFound();
    found.clear();
    if ((t - f).length2() < 1e-12f) {
        GatherAabb(*m_native, {FromBt(f - h), FromBt(f + h)}, found);
        HandInCreationOrder(found, collector);
        return;
    }
    Gather gather(found);
    BroadRay callback;
    callback.collector = &gather;
    SetRayCallback(callback, f, t);
    btAlignedObjectArray<const btDbvtNode*> ownStack;
    if (!scratch) {
        m_native->broadphase.rayTest(f, t, callback, -h, h);
    } else {
        // The broad phase's own ray walk keeps one stack for every caller;
        // this is the same walk over both of its trees, with the caller's stack.
        BroadRayLeaves leaves(callback);
        btAlignedObjectArray<const btDbvtNode*>& stack = scratch->GetNative().stack;
        for (const btDbvt& tree : m_native->broadphase.m_sets)
            tree.rayTestInternal(tree.m_root, f, t, callback.m_rayDirectionInverse, callback.m_signs,
                                 callback.m_lambda_max, -h, h, stack, leaves);
    }
    const btDbvt& boxes = m_native->phantomBoxes;
    if (boxes.m_root) {
        BoxPhantomsOnRay walk(callback, f, h, gather);
        boxes.rayTestInternal(boxes.m_root, f, t, callback.m_rayDirectionInverse, callback.m_signs,
                              callback.m_lambda_max, -h, h, scratch ? scratch->GetNative().stack : ownStack, walk);
    }
    HandInCreationOrder(found, collector);
}

void World::CastRay(const RayInput& input, RayHitCollector& collector) const {
    if (!FiniteQuery(input.from) || !FiniteQuery(input.to)) return;
    const btVector3 f = ToBt(input.from);
    const btVector3 t = ToBt(input.to);
    if ((t - f).length2() < 1e-12f) return;
    ObjectListCollector gather;
    BroadRay callback;
    callback.collector = &gather;
    SetRayCallback(callback, f, t);
    m_native->broadphase.rayTest(f, t, callback);
    SortByCreation(gather.objects);
    for (WorldObject* object : gather.objects) {
        if (!object->GetShape()) continue;
        if (!IsCollisionEnabled(input.filterInfo, object->GetCollisionFilterInfo())) continue;
        CastRayAgainst(input, *object, collector);
    }
}

void World::GetClosestPoints(const Collidable& probe, CdPointCollector& collector, float tolerance) const {
    if (!probe.shape) return;
    const float tol = tolerance < 0.0f ? m_info.collisionTolerance : tolerance;
    Aabb box;
    probe.shape->GetAabb(probe.transform, tol, box);
    ObjectListCollector gather;
    QueryAabb(box, gather);
    for (WorldObject* object : gather.objects) {
        if (!object->GetShape()) continue;
        if (!IsCollisionEnabled(probe.filterInfo, object->GetCollisionFilterInfo())) continue;
        GetClosestPointsAgainst(probe, *object, tol, collector);
    }
}

void World::LinearCast(const Collidable& probe, const Vector4& to, CdPointCollector& collector) const {
    if (!probe.shape || !probe.shape->IsConvex() || !FiniteQuery(to)) return;
    Aabb box;
    probe.shape->GetAabb(Transform{probe.transform.rotation, {}}, 0.0f, box);
    const Vector4 half{(box.max.x - box.min.x) * 0.5f, (box.max.y - box.min.y) * 0.5f, (box.max.z - box.min.z) * 0.5f,
                       0.0f};
    const Vector4 centreOffset{(box.max.x + box.min.x) * 0.5f, (box.max.y + box.min.y) * 0.5f,
                               (box.max.z + box.min.z) * 0.5f, 0.0f};
    const Vector4 from{probe.transform.translation.x + centreOffset.x, probe.transform.translation.y + centreOffset.y,
                       probe.transform.translation.z + centreOffset.z, 0.0f};
    const Vector4 end{to.x + centreOffset.x, to.y + centreOffset.y, to.z + centreOffset.z, 0.0f};
    ObjectListCollector gather;
    CastAabb(from, end, half, gather);
    for (WorldObject* object : gather.objects) {
        if (!object->GetShape()) continue;
        if (!IsCollisionEnabled(probe.filterInfo, object->GetCollisionFilterInfo())) continue;
        LinearCastAgainst(probe, to, *object, collector);
    }
}

void World::CastRayAgainst(const RayInput& input, const WorldObject& target, RayHitCollector& collector) {
    const Shape* shape = target.GetShape();
    if (!shape || !FiniteQuery(input.from) || !FiniteQuery(input.to)) return;
    RayContext ctx;
    ctx.from = btTransform(btQuaternion::getIdentity(), ToBt(input.from));
    ctx.to = btTransform(btQuaternion::getIdentity(), ToBt(input.to));
    ctx.collector = &collector;
    ctx.object = const_cast<WorldObject*>(&target);
    ctx.native = target.Native()->object.get();
    RayShape(ctx, shape, ctx.native->getWorldTransform());
}

void World::GetClosestPointsAgainst(const Collidable& probe, const WorldObject& target, float tolerance,
                                    CdPointCollector& collector, WorldObject* probeObject) {
    const Shape* shape = target.GetShape();
    if (!shape || !probe.shape || &target == probeObject) return;
    btCollisionObject probeNative;
    probeNative.setCollisionShape(probe.shape->Native()->shape.get());
    const btTransform probeT(ToBt(probe.transform.rotation).normalized(), ToBt(probe.transform.translation));
    probeNative.setWorldTransform(probeT);
    PairContext ctx{probe.shape->Native()->shape.get(),
                    probeT,
                    &probeNative,
                    probeObject,
                    const_cast<WorldObject*>(&target),
                    target.Native()->object.get(),
                    &collector,
                    tolerance,
                    {}};
    btVector3 lo, hi;
    ctx.probeShape->getAabb(probeT, lo, hi);
    const btVector3 grow(tolerance, tolerance, tolerance);
    ClosestShape(ctx, shape, ctx.targetNative->getWorldTransform(), lo - grow, hi + grow);
}

void World::LinearCastAgainst(const Collidable& probe, const Vector4& to, const WorldObject& target,
                              CdPointCollector& collector, WorldObject* probeObject) {
    const Shape* shape = target.GetShape();
    if (!shape || !probe.shape || !probe.shape->IsConvex() || &target == probeObject || !FiniteQuery(to)) return;
    CastContext ctx;
    ctx.probeShape = static_cast<const btConvexShape*>(probe.shape->Native()->shape.get());
    const btQuaternion rotation = ToBt(probe.transform.rotation).normalized();
    ctx.from = btTransform(rotation, ToBt(probe.transform.translation));
    ctx.to = btTransform(rotation, ToBt(to));
    ctx.probeObject = probeObject;
    ctx.target = const_cast<WorldObject*>(&target);
    ctx.targetNative = target.Native()->object.get();
    ctx.collector = &collector;
    CastShape(ctx, shape, ctx.targetNative->getWorldTransform());
}

}  // namespace pal::physics

