// The physics layer's overhead over the library it wraps: the same scenes
// built once through our layer and once on the raw library, with the same
// settings (no sleeping, bounds refreshed for moving bodies only), measured
// in the same run. Report BM_*Layer / BM_*Raw.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/physics/World.h"

namespace {

using namespace pal::physics;

constexpr float kDt = 1.0f / 60.0f;
constexpr int kBoxes = 500;
constexpr int kRayBodies = 1500;
constexpr int kRays = 1000;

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
};

// Box i's start: a 25 x 20 grid, two layers tall, slightly turned.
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
    Ground ground(40, 2.0f);
    MeshSubPartDesc part;
    part.vertices = ground.vertices.data();
    part.vertexCount = static_cast<uint32_t>(ground.vertices.size() / 3);
    part.indices = ground.indices.data();
    part.triangleCount = static_cast<uint32_t>(ground.indices.size() / 3);
    Ref<Shape> mesh = CreateTriangleMeshShape(&part, 1);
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
    for (int i = 0; i < kBoxes; ++i) {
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
    for (int i = 0; i < kBoxes; ++i) {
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

// ---- rays among bodies ----

void RayBodyStart(int i, uint32_t& seed, btVector3& at) {
    (void)i;
    at = btVector3(RandomIn(seed, -100.0f, 100.0f), RandomIn(seed, 0.0f, 40.0f), RandomIn(seed, -100.0f, 100.0f));
}

void BM_RaysLayer(benchmark::State& state) {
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
        for (int r = 0; r < kRays; ++r) {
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
        for (int r = 0; r < kRays; ++r) {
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

BENCHMARK(BM_StepBoxesLayer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepBoxesRaw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RaysLayer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RaysRaw)->Unit(benchmark::kMicrosecond);

}  // namespace
