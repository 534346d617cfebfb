// One fixed step of a crowd on a map mesh: 300 walking characters and 100
// crawlers update their controls, then the world steps.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "animation_physics/physics/CharacterControl.h"
#include "animation_physics/physics/CharacterControl_Cling.h"
#include "animation_physics/physics/CollisionFilter.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "tools/datakit/physics/CollisionFileWriter.h"

namespace {

constexpr int kWalkers = 300;
constexpr int kCrawlers = 100;

// Setup and teardown stay outside the timed loop, so only the control updates and the world step
// are measured. The crowd is not put back between iterations: a step continues from where the
// previous one left the characters.
void BM_CrowdStep(benchmark::State& state) {
    xgs::game::PhysicsWorld holder;
    xgs::game::PhysicsWorld::SetScene(&holder);
    holder.Create(nullptr);
    const datakit::MapMeshSpec map = datakit::FlatGridMesh(64, 2.0f, 0.0f, 0);
    pal::physics::MeshSubPartDesc part;
    part.vertices = map.vertices.data();
    // Both arrays are flat, three values to a vertex and three indices to a triangle, hence the
    // divisions by 3. part holds bare pointers into map, which stays in scope for the whole run.
    part.vertexCount = static_cast<uint32_t>(map.vertices.size() / 3);
    part.indices = map.indices.data();
    part.triangleCount = static_cast<uint32_t>(map.indices.size() / 3);
    pal::physics::Ref<pal::physics::Shape> mesh = pal::physics::CreateTriangleMeshShape(&part, 1);
    pal::physics::RigidBodyInfo ground;
    ground.m_shape = mesh.Get();
    ground.m_motionType = pal::physics::MotionType::Fixed;
    pal::physics::Ref<pal::physics::RigidBody> floor = pal::physics::RigidBody::Create(ground);
    holder.GetWorld()->AddEntity(floor.Get());

    std::vector<std::unique_ptr<xgs::havok::CharacterControl_Walk>> walkers;
    for (int i = 0; i < kWalkers; ++i) {
        auto walker = std::make_unique<xgs::havok::CharacterControl_Walk>();
        pal::physics::CharacterInfo info;
        // Rows of 20, 3 units apart: walker 45 is in column 5 of row 2, so x = -15 and z = -24.
        info.position = {static_cast<float>(i % 20) * 3.0f - 30.0f, 0.01f, static_cast<float>(i / 20) * 3.0f - 30.0f,
                         1.0f};
        xgs::havok::CharacterControl_Walk::Capsule capsule;
        // With the radius of 0.4 these end points give a capsule reaching from y = 0 to y = 1.8 in
        // its own space.
        capsule.vertexA = {0.0f, 0.4f, 0.0f, 0.0f};
        capsule.vertexB = {0.0f, 1.4f, 0.0f, 0.0f};
        capsule.radius = 0.4f;
        walker->Create(&holder, info, capsule);
        // The nine pairings of -1, 0 and 1 on x and z repeat every nine walkers; walker 4 gets
        // zero on both.
        walker->moveVelocity = {(i % 3) - 1.0f, 0.0f, ((i / 3) % 3) - 1.0f, 1.0f};
        walkers.push_back(std::move(walker));
    }
    std::vector<std::unique_ptr<xgs::havok::CharacterControl_Cling>> crawlers;
    for (int i = 0; i < kCrawlers; ++i) {
        auto crawler = std::make_unique<xgs::havok::CharacterControl_Cling>();
        tpk::mt::Matrix at = tpk::mt::kIdentityMatrix;
        // Crawlers start at x = 35, clear of the walkers' last column at x = 27.
        at.m[3][0] = static_cast<float>(i % 10) * 3.0f + 35.0f;
        at.m[3][2] = static_cast<float>(i / 10) * 3.0f - 30.0f;
        crawler->Create(&holder, at, 0.5f, 0.3f, 0, 0);
        crawlers.push_back(std::move(crawler));
    }
    for (auto _ : state) {
        for (auto& w : walkers) w->Update();
        for (auto& c : crawlers) c->Update(1.0f / 60.0f);
        holder.StepWorld(1.0f / 60.0f);
    }
    // The controls were created against holder, so they are destroyed while its world still
    // exists. The scene pointer is cleared last because holder is a local.
    walkers.clear();
    crawlers.clear();
    holder.EmptyWorld();
    holder.Destroy();
    xgs::game::PhysicsWorld::SetScene(nullptr);
}

BENCHMARK(BM_CrowdStep)->Unit(benchmark::kMicrosecond);

}  // namespace
