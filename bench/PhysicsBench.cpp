// The physics layer's overhead over the library it wraps: the same scenes
// built once through our layer and once on the raw library, with the same
// settings (no sleeping, bounds refreshed for moving bodies only), measured
// in the same run. Report BM_*Layer / BM_*Raw at the same argument: the box
// rows at 500 and 1,000 boxes, the ray rows at 1,000 and 10,000 rays among
// the same 1,500 bodies. Under load, interleave many repetitions and take
// the median of CPU time:
//   taskset -c 12 bench_physics --benchmark_filter='Boxes|Rays' --benchmark_repetitions=15
//       --benchmark_enable_random_interleaving=true The capsule rows reach the
// layer's native shape (through the layer's own bridge header) to time the
// library's queries on it.
//
// BM_StepCrowd: a crowd of small capsules (a gun's spent cases) falling,
// bouncing and rolling on a mesh, stepped by our world with its own walks
// over the bodies (walks:1) and by the same world sent to the library's own
// step (walks:0, a debug drawer that draws nothing), both sizes, same run;
// interleave them on a shared machine:
//   taskset -c 4 bench_physics --benchmark_filter=StepCrowd --benchmark_repetitions=5
//       --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/physics/BulletBridge.h"
#include "platform/physics/World.h"

namespace {

using namespace pal::physics;

constexpr float kDt = 1.0f / 60.0f;
constexpr int kRayBodies = 1500;

// A flat ground of cells x cells quads, two triangles each.
struct Ground {
    std::vector<float> vertices;
    std::vector<uint32_t> indices;
    explicit Ground(int cells, float size) {
        const float half = static_cast<float>(cells) * size * 0.5f;
        for (int z = 0; z <= cells; ++z) {
            for (int x = 0; x <= cells; ++x) {
                vertices.push_back(static_cast<float>(x) * size - half);
                vertices.push_back(0.0f);
                vertices.push_back(static_cast<float>(z) * size - half);
            }
        }
        for (int z = 0; z < cells; ++z) {
            for (int x = 0; x < cells; ++x) {
                const uint32_t a = static_cast<uint32_t>(z * (cells + 1) + x);
                const uint32_t c = a + static_cast<uint32_t>(cells) + 1;
                for (uint32_t i : {a, c, a + 1, a + 1, c, c + 1}) indices.push_back(i);
            }
        }
    }
    // The ground as our layer's mesh shape.
    Ref<Shape> Build() {
        MeshSubPartDesc part;
        part.vertices = vertices.data();
        part.vertexCount = static_cast<uint32_t>(vertices.size() / 3);
        part.indices = indices.data();
        part.triangleCount = static_cast<uint32_t>(indices.size() / 3);
        return CreateTriangleMeshShape(&part, 1);
    }
};

// Box i's start: a 25 x 10 grid, a layer of 250 every 1.3 m up, slightly
// turned.
btTransform BoxStart(int i) {
    const float x = static_cast<float>(i % 25) * 1.5f - 18.0f;
    const float z = static_cast<float>((i / 25) % 10) * 1.5f - 7.0f;
    const float y = 0.6f + static_cast<float>(i / 250) * 1.3f;
    return btTransform(btQuaternion(btVector3(0, 1, 0), 0.1f * static_cast<float>(i % 7)), btVector3(x, y, z));
}

uint32_t NextRandom(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

float RandomIn(uint32_t& state, float lo, float hi) {
    return lo + (hi - lo) * static_cast<float>(NextRandom(state) & 0xFFFF) / 65535.0f;
}

// ---- the boxes on a mesh ----

void BM_StepBoxesLayer(benchmark::State& state) {
    const int boxes = static_cast<int>(state.range(0));
    Ground ground(40, 2.0f);
    Ref<Shape> mesh = ground.Build();
    WorldInfo info;
    info.gravity = {0.0f, -14.7f, 0.0f, 0.0f};
    info.deactivation = false;
    Ref<World> world = World::Create(info);
    RigidBodyInfo groundInfo;
    groundInfo.m_shape = mesh.Get();
    groundInfo.m_motionType = MotionType::Fixed;
    Ref<RigidBody> floor = RigidBody::Create(groundInfo);
    world->AddEntity(floor.Get());
    Ref<Shape> box = CreateBoxShape({0.5f, 0.5f, 0.5f, 0.0f});
    MassProperties mass;
    ComputeBoxMassProperties({0.5f, 0.5f, 0.5f, 0.0f}, 1.0f, mass);
    std::vector<Ref<RigidBody>> bodies;
    for (int i = 0; i < boxes; ++i) {
        const btTransform t = BoxStart(i);
        RigidBodyInfo b;
        b.m_shape = box.Get();
        b.m_motionType = MotionType::BoxInertia;
        b.m_position[0] = t.getOrigin().x();
        b.m_position[1] = t.getOrigin().y();
        b.m_position[2] = t.getOrigin().z();
        const btQuaternion q = t.getRotation();
        b.m_rotation[0] = q.x();
        b.m_rotation[1] = q.y();
        b.m_rotation[2] = q.z();
        b.m_rotation[3] = q.w();
        b.m_inertia[0] = mass.inertiaDiagonal.x;
        b.m_inertia[1] = mass.inertiaDiagonal.y;
        b.m_inertia[2] = mass.inertiaDiagonal.z;
        bodies.push_back(RigidBody::Create(b));
        world->AddEntity(bodies.back().Get());
    }
    for (int i = 0; i < 30; ++i) world->Step(kDt);  // settle the first fall
    for (auto _ : state) world->Step(kDt);
}

void BM_StepBoxesRaw(benchmark::State& state) {
    const int boxes = static_cast<int>(state.range(0));
    Ground ground(40, 2.0f);
    btTriangleIndexVertexArray meshData(static_cast<int>(ground.indices.size() / 3),
                                        reinterpret_cast<int*>(ground.indices.data()), 3 * sizeof(int),
                                        static_cast<int>(ground.vertices.size() / 3), ground.vertices.data(),
                                        3 * sizeof(float));
    btBvhTriangleMeshShape mesh(&meshData, true, true);
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
    world.setGravity(btVector3(0, -14.7f, 0));
    world.setForceUpdateAllAabbs(false);
    btRigidBody floor(0.0f, nullptr, &mesh);
    world.addRigidBody(&floor);
    btBoxShape box(btVector3(0.5f, 0.5f, 0.5f));
    btVector3 inertia;
    box.calculateLocalInertia(1.0f, inertia);
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    for (int i = 0; i < boxes; ++i) {
        btRigidBody::btRigidBodyConstructionInfo ci(1.0f, nullptr, &box, inertia);
        ci.m_startWorldTransform = BoxStart(i);
        bodies.push_back(std::make_unique<btRigidBody>(ci));
        bodies.back()->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(bodies.back().get());
    }
    for (int i = 0; i < 30; ++i) world.stepSimulation(kDt, 0, kDt);
    for (auto _ : state) world.stepSimulation(kDt, 0, kDt);
    for (auto& b : bodies) world.removeRigidBody(b.get());
    world.removeRigidBody(&floor);
}

// ---- a crowd of cases ----

// Capsules thrown from a grid of points over an 80 m mesh, one in every
// 240 steps per point replaced (a case's life), so that the crowd always
// holds cases in flight, bouncing and rolling, as a firing squad's does.
void BM_StepCrowd(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const bool walks = state.range(1) != 0;
    constexpr int kLife = 240;
    Ground ground(40, 2.0f);
    Ref<Shape> mesh = ground.Build();
    WorldInfo info;
    info.gravity = {0.0f, -9.8f, 0.0f, 0.0f};
    Ref<World> world = World::Create(info);
    SilentDrawer drawer;
    if (!walks) world->Native()->world.setDebugDrawer(&drawer);
    RigidBodyInfo groundInfo;
    groundInfo.m_shape = mesh.Get();
    groundInfo.m_motionType = MotionType::Fixed;
    Ref<RigidBody> floor = RigidBody::Create(groundInfo);
    world->AddEntity(floor.Get());
    Ref<Shape> capsule = CreateCapsuleShape({0.0f, 0.0f, -0.01f, 0.0f}, {0.0f, 0.0f, 0.01f, 0.0f}, 0.006f);
    MassProperties mass;
    ComputeShapeMassProperties(*capsule, 0.02f, mass);
    std::vector<Ref<RigidBody>> cases(static_cast<size_t>(count));
    uint32_t seed = 99;
    auto throwCase = [&](int i) {
        if (cases[static_cast<size_t>(i)]) world->RemoveEntity(cases[static_cast<size_t>(i)].Get());
        RigidBodyInfo b;
        b.m_shape = capsule.Get();
        b.m_motionType = MotionType::BoxInertia;
        b.m_position[0] = static_cast<float>(i % 50) * 1.5f - 37.0f;
        b.m_position[1] = 1.4f;
        b.m_position[2] = static_cast<float>((i / 50) % 50) * 1.5f - 37.0f;
        b.m_mass = 0.02f;
        b.m_inertia[0] = mass.inertiaDiagonal.x;
        b.m_inertia[1] = mass.inertiaDiagonal.y;
        b.m_inertia[2] = mass.inertiaDiagonal.z;
        Ref<RigidBody> body = RigidBody::Create(b);
        body->SetQualityType(kQualityDebrisSimpleToi);
        body->SetLinearVelocity({RandomIn(seed, 1.0f, 3.0f), RandomIn(seed, 1.0f, 2.5f), RandomIn(seed, -0.5f, 0.5f), 0.0f});
        body->SetAngularVelocity({RandomIn(seed, -30.0f, 30.0f), RandomIn(seed, -30.0f, 30.0f), 0.0f, 0.0f});
        world->AddEntity(body.Get());
        cases[static_cast<size_t>(i)] = body;
    };
    // Each step replaces count / kLife cases, oldest first.
    int next = 0;
    const int perStep = std::max(1, count / kLife);
    auto step = [&] {
        for (int k = 0; k < perStep; ++k, next = (next + 1) % count) throwCase(next);
        world->Step(kDt);
    };
    for (int i = 0; i < count; ++i) throwCase(i);
    for (int i = 0; i < kLife + 60; ++i) step();
    for (auto _ : state) step();
    state.counters["manifolds"] = world->GetContactManifoldCount();
    world->Native()->world.setDebugDrawer(nullptr);
}

// ---- rays among bodies ----

void RayBodyStart(int i, uint32_t& seed, btVector3& at) {
    (void)i;
    at = btVector3(RandomIn(seed, -100.0f, 100.0f), RandomIn(seed, 0.0f, 40.0f), RandomIn(seed, -100.0f, 100.0f));
}

void BM_RaysLayer(benchmark::State& state) {
    const int rayCount = static_cast<int>(state.range(0));
    Ref<World> world = World::Create(WorldInfo{});
    Ref<Shape> box = CreateBoxShape({1.0f, 1.0f, 1.0f, 0.0f});
    std::vector<Ref<RigidBody>> bodies;
    uint32_t seed = 12345;
    for (int i = 0; i < kRayBodies; ++i) {
        btVector3 at;
        RayBodyStart(i, seed, at);
        RigidBodyInfo b;
        b.m_shape = box.Get();
        b.m_motionType = MotionType::Fixed;
        b.m_position[0] = at.x();
        b.m_position[1] = at.y();
        b.m_position[2] = at.z();
        bodies.push_back(RigidBody::Create(b));
        world->AddEntity(bodies.back().Get());
    }
    world->Step(kDt);
    int hits = 0;
    for (auto _ : state) {
        uint32_t rays = 777;
        for (int r = 0; r < rayCount; ++r) {
            RayInput input;
            input.from = {RandomIn(rays, -100.0f, 100.0f), 60.0f, RandomIn(rays, -100.0f, 100.0f), 1.0f};
            input.to = {RandomIn(rays, -100.0f, 100.0f), -10.0f, RandomIn(rays, -100.0f, 100.0f), 1.0f};
            ClosestRayHitCollector collector;
            world->CastRay(input, collector);
            hits += collector.HasHit() ? 1 : 0;
        }
    }
    benchmark::DoNotOptimize(hits);
}

void BM_RaysRaw(benchmark::State& state) {
    const int rayCount = static_cast<int>(state.range(0));
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
    world.setForceUpdateAllAabbs(false);
    btBoxShape box(btVector3(1.0f, 1.0f, 1.0f));
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    uint32_t seed = 12345;
    for (int i = 0; i < kRayBodies; ++i) {
        btVector3 at;
        RayBodyStart(i, seed, at);
        btRigidBody::btRigidBodyConstructionInfo ci(0.0f, nullptr, &box);
        ci.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), at);
        bodies.push_back(std::make_unique<btRigidBody>(ci));
        world.addRigidBody(bodies.back().get());
    }
    world.stepSimulation(kDt, 0, kDt);
    int hits = 0;
    for (auto _ : state) {
        uint32_t rays = 777;
        for (int r = 0; r < rayCount; ++r) {
            const btVector3 from(RandomIn(rays, -100.0f, 100.0f), 60.0f, RandomIn(rays, -100.0f, 100.0f));
            const btVector3 to(RandomIn(rays, -100.0f, 100.0f), -10.0f, RandomIn(rays, -100.0f, 100.0f));
            btCollisionWorld::ClosestRayResultCallback callback(from, to);
            world.rayTest(from, to, callback);
            hits += callback.hasHit() ? 1 : 0;
        }
    }
    benchmark::DoNotOptimize(hits);
    for (auto& b : bodies) world.removeRigidBody(b.get());
}

// ---- capsules against a box: closest points ----
// 300,000 closest-point queries of a character capsule (ends (0,0.4,0) and
// (0,1.4,0), radius 0.4) at 1,000 placements around a 2 x 1 x 2 box, run by
// the library's GJK on four forms of the same capsule: our layer's shape
// (BM_CapsuleBoxLayer), the same placed shape with the support it had
// before, the library capsule's moved by the placement (BM_CapsuleBoxBefore,
// the old path), the two-sphere form capsules used to be
// (BM_CapsuleBoxTwoSpheres), and the library's capsule placed by folding
// the local transform into the query's (BM_CapsuleBoxRaw). Report
// BM_CapsuleBoxLayer / BM_CapsuleBoxRaw and BM_CapsuleBoxLayer /
// BM_CapsuleBoxBefore; each row also gives the largest distance difference
// from the library's capsule. The same capsule centred on the origin (ends
// (0,-0.5,0) and (0,0.5,0)), the form ragdoll bodies, hit shapes and
// cameras use: the *Centred rows. Measured pinned, each row its own
// process, the rows in a random order every round, CPU time (column 4 of
// --benchmark_format=csv), the median of the rounds' ratios.

constexpr int kCapsulePlacements = 1000;
constexpr int kCapsuleRounds = 300;
constexpr float kCapsuleRadius = 0.4f;

struct CapsulePlacements {
    std::vector<btTransform> at;
    CapsulePlacements() {
        uint32_t seed = 4242;
        for (int i = 0; i < kCapsulePlacements; ++i) {
            const btVector3 axis(RandomIn(seed, -1.0f, 1.0f), RandomIn(seed, -1.0f, 1.0f), RandomIn(seed, -1.0f, 1.0f));
            const btQuaternion turn = axis.length2() > 1e-4f ? btQuaternion(axis.normalized(), RandomIn(seed, 0.0f, 1.2f))
                                                             : btQuaternion::getIdentity();
            const btVector3 where(RandomIn(seed, -2.5f, 2.5f), RandomIn(seed, 0.2f, 2.0f), RandomIn(seed, -2.5f, 2.5f));
            at.emplace_back(turn, where);
        }
    }
};

btScalar GjkDistance(const btConvexShape* a, const btTransform& ta, const btConvexShape* b, const btTransform& tb) {
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver penetration;
    btGjkPairDetector gjk(a, b, &simplex, &penetration);
    btGjkPairDetector::ClosestPointInput input;
    input.m_transformA = ta;
    input.m_transformB = tb;
    btPointCollector output;
    gjk.getClosestPoints(input, output, nullptr);
    return output.m_distance;
}

// Distances of the baseline at every placement, for the rows' agreement:
// the library's capsule 0.9 up (the character capsule) or at the origin.
std::vector<btScalar> BaselineDistancesAt(float up) {
    const CapsulePlacements p;
    btCapsuleShape capsule(kCapsuleRadius, 1.0f);
    btBoxShape box(btVector3(1.0f, 0.5f, 1.0f));
    const btTransform local(btQuaternion::getIdentity(), btVector3(0.0f, up, 0.0f));
    std::vector<btScalar> out;
    for (const btTransform& t : p.at) out.push_back(GjkDistance(&capsule, t * local, &box, btTransform::getIdentity()));
    return out;
}

const std::vector<btScalar>& BaselineDistances(bool centred) {
    static const std::vector<btScalar> raised = BaselineDistancesAt(0.9f);
    static const std::vector<btScalar> atOrigin = BaselineDistancesAt(0.0f);
    return centred ? atOrigin : raised;
}

void RunCapsuleQueries(benchmark::State& state, const btConvexShape* capsule, const btTransform& local,
                       bool centred = false) {
    const CapsulePlacements p;
    btBoxShape box(btVector3(1.0f, 0.5f, 1.0f));
    const std::vector<btScalar>& baseline = BaselineDistances(centred);
    double sum = 0.0;
    for (auto _ : state) {
        for (int round = 0; round < kCapsuleRounds; ++round)
            for (const btTransform& t : p.at) sum += GjkDistance(capsule, t * local, &box, btTransform::getIdentity());
    }
    benchmark::DoNotOptimize(sum);
    double worst = 0.0;
    for (int i = 0; i < kCapsulePlacements; ++i)
        worst = std::max(worst, static_cast<double>(std::fabs(
                                    GjkDistance(capsule, p.at[static_cast<size_t>(i)] * local, &box,
                                                btTransform::getIdentity()) -
                                    baseline[static_cast<size_t>(i)])));
    state.counters["max_distance_difference"] = worst;
}

// The placed shape of an upright capsule with the support it had before:
// the library capsule's (normalising the direction) moved by the placement.
class SupportBefore final : public btConvexInternalShape {
public:
    explicit SupportBefore(const PlacedCapsuleShape& placed) : m_placed(placed) {
        m_shapeType = CUSTOM_CONVEX_SHAPE_TYPE;
    }
    btVector3 localGetSupportingVertexWithoutMargin(const btVector3& dir) const override {
        return m_placed.Capsule().localGetSupportingVertexWithoutMargin(dir) + m_placed.Placement().getOrigin();
    }
    btVector3 localGetSupportingVertex(const btVector3& dir) const override {
        return m_placed.localGetSupportingVertex(dir);
    }
    void batchedUnitVectorGetSupportingVertexWithoutMargin(const btVector3* vectors, btVector3* out,
                                                           int count) const override {
        for (int i = 0; i < count; ++i) out[i] = localGetSupportingVertexWithoutMargin(vectors[i]);
    }
    void getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const override {
        m_placed.getAabb(t, aabbMin, aabbMax);
    }
    void calculateLocalInertia(btScalar mass, btVector3& inertia) const override {
        m_placed.calculateLocalInertia(mass, inertia);
    }
    const char* getName() const override { return "SupportBefore"; }
    btScalar getMargin() const override { return m_placed.getMargin(); }
    void setMargin(btScalar) override {}
    int getNumPreferredPenetrationDirections() const override { return 0; }
    void getPreferredPenetrationDirection(int, btVector3&) const override {}

private:
    const PlacedCapsuleShape& m_placed;
};

void BM_CapsuleBoxLayer(benchmark::State& state) {
    Ref<Shape> capsule = CreateCapsuleShape({0.0f, 0.4f, 0.0f, 0.0f}, {0.0f, 1.4f, 0.0f, 0.0f}, kCapsuleRadius);
    RunCapsuleQueries(state, static_cast<const btConvexShape*>(capsule->Native()->shape.get()),
                      btTransform::getIdentity());
}

void BM_CapsuleBoxBefore(benchmark::State& state) {
    const PlacedCapsuleShape placed(btVector3(0.0f, 0.4f, 0.0f), btVector3(0.0f, 1.4f, 0.0f), kCapsuleRadius);
    const SupportBefore capsule(placed);
    RunCapsuleQueries(state, &capsule, btTransform::getIdentity());
}

void BM_CapsuleBoxTwoSpheres(benchmark::State& state) {
    const btVector3 centres[2] = {btVector3(0.0f, 0.4f, 0.0f), btVector3(0.0f, 1.4f, 0.0f)};
    const btScalar radii[2] = {kCapsuleRadius, kCapsuleRadius};
    btMultiSphereShape capsule(centres, radii, 2);
    RunCapsuleQueries(state, &capsule, btTransform::getIdentity());
}

void BM_CapsuleBoxRaw(benchmark::State& state) {
    btCapsuleShape capsule(kCapsuleRadius, 1.0f);
    RunCapsuleQueries(state, &capsule, btTransform(btQuaternion::getIdentity(), btVector3(0.0f, 0.9f, 0.0f)));
}

void BM_CapsuleBoxLayerCentred(benchmark::State& state) {
    Ref<Shape> capsule = CreateCapsuleShape({0.0f, -0.5f, 0.0f, 0.0f}, {0.0f, 0.5f, 0.0f, 0.0f}, kCapsuleRadius);
    RunCapsuleQueries(state, static_cast<const btConvexShape*>(capsule->Native()->shape.get()),
                      btTransform::getIdentity(), true);
}

void BM_CapsuleBoxBeforeCentred(benchmark::State& state) {
    const PlacedCapsuleShape placed(btVector3(0.0f, -0.5f, 0.0f), btVector3(0.0f, 0.5f, 0.0f), kCapsuleRadius);
    const SupportBefore capsule(placed);
    RunCapsuleQueries(state, &capsule, btTransform::getIdentity(), true);
}

void BM_CapsuleBoxRawCentred(benchmark::State& state) {
    btCapsuleShape capsule(kCapsuleRadius, 1.0f);
    RunCapsuleQueries(state, &capsule, btTransform::getIdentity(), true);
}

BENCHMARK(BM_StepBoxesLayer)->Arg(500)->Arg(1000)->ArgName("boxes")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepBoxesRaw)->Arg(500)->Arg(1000)->ArgName("boxes")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepCrowd)->ArgsProduct({{1500, 3000}, {0, 1}})->ArgNames({"cases", "walks"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RaysLayer)->Arg(1000)->Arg(10000)->ArgName("rays")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RaysRaw)->Arg(1000)->Arg(10000)->ArgName("rays")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CapsuleBoxLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CapsuleBoxBefore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CapsuleBoxTwoSpheres)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CapsuleBoxRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CapsuleBoxLayerCentred)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CapsuleBoxBeforeCentred)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CapsuleBoxRawCentred)->Unit(benchmark::kMillisecond);

}  // namespace
