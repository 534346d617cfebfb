// A world whose narrow phase is shared with helper threads must step to the
// bit as the same world stepped on one thread: twin worlds run one scene
// (a heap of boxes, balls, capsules and convex hulls falling onto a mesh
// ground and onto each other, bodies taken out on the way) and after every
// step every body's state and every manifold, in the list's order, match.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/physics/BulletBridge.h"
#include "tests/platform/physics/PhysicsFixtures.h"
#include "tests/platform/physics/StepState.h"

namespace sharednarrowphasetest {

using namespace physicstest;

constexpr float kStep = 1.0f / 60.0f;
constexpr int kSteps = 240;
constexpr int kBodies = 180;

struct Scene {
    Ref<World> world;
    std::vector<Ref<Shape>> shapes;
    std::vector<Ref<RigidBody>> bodies;
};

// `compound`: one body of the heap is a compound, whose pairs keep the narrow
// phase on one thread.
void Build(Scene& s, int helpers, bool compound) {
    s.world = MakeWorld();
    s.world->SetNarrowPhaseHelpers(helpers);
    GroundMesh ground(10, 24.0f, 0.0f);
    Ref<Shape> mesh = ground.Build();
    const Vector4 hull[] = {{-0.4f, -0.3f, -0.3f, 0.0f}, {0.4f, -0.3f, -0.2f, 0.0f}, {0.0f, 0.4f, 0.0f, 0.0f},
                            {0.1f, -0.2f, 0.45f, 0.0f},  {-0.2f, 0.1f, -0.4f, 0.0f}};
    Ref<Shape> kinds[] = {CreateBoxShape({0.4f, 0.3f, 0.35f, 0.0f}), CreateSphereShape(0.35f),
                          CreateCapsuleShape({0.0f, -0.3f, 0.0f, 1.0f}, {0.0f, 0.3f, 0.0f, 1.0f}, 0.25f),
                          CreateConvexVerticesShape(hull, 5)};
    Ref<Shape> wall = CreateBoxShape({0.3f, 1.5f, 6.0f, 0.0f});
    s.shapes.insert(s.shapes.end(), {mesh, wall});
    for (const Ref<Shape>& k : kinds) s.shapes.push_back(k);
    s.bodies.push_back(MakeBody(mesh.Get(), MotionType::Fixed, {0.0f, 0.0f, 0.0f, 1.0f}));
    s.bodies.push_back(MakeBody(wall.Get(), MotionType::Fixed, {3.2f, 1.5f, 0.0f, 1.0f}));
    if (compound) {
        const Shape* parts[] = {kinds[0].Get(), kinds[1].Get()};
        const Transform places[] = {Transform{{0.0f, 0.0f, 0.0f, 1.0f}, {-0.5f, 0.0f, 0.0f, 1.0f}},
                                    Transform{{0.0f, 0.0f, 0.0f, 1.0f}, {0.5f, 0.0f, 0.0f, 1.0f}}};
        s.shapes.push_back(CreateCompoundShape(parts, places, 2));
    }
    // A dense heap over a 6 x 6 patch: every body meets the ground and its
    // neighbours, new contacts every step as layers land.
    for (int i = 0; i < kBodies; ++i) {
        const Shape* shape = compound && i == kBodies / 2 ? s.shapes.back().Get() : kinds[i % 4].Get();
        const MotionType motion = i % 4 == 1 ? MotionType::SphereInertia : MotionType::BoxInertia;
        Ref<RigidBody> b = MakeBody(shape, motion,
                                    {-2.5f + 0.9f * static_cast<float>(i % 6), 0.5f + 0.75f * static_cast<float>(i / 36),
                                     -2.5f + 0.9f * static_cast<float>((i / 6) % 6), 1.0f});
        b->SetAngularVelocity({0.2f * static_cast<float>(i % 5), 0.1f, 0.3f * static_cast<float>(i % 3), 0.0f});
        s.bodies.push_back(b);
    }
    for (const Ref<RigidBody>& b : s.bodies) s.world->AddEntity(b.Get());
}

struct SceneRun {
    std::vector<uint64_t> states;
    uint64_t shared = 0;
    int mostManifolds = 0;
    int mostPairs = 0;
};

SceneRun RunScene(int helpers, bool compound) {
    Scene s;
    Build(s, helpers, compound);
    SceneRun run;
    for (int step = 0; step < kSteps; ++step) {
        if (step == 90 || step == 150) {
            // Out of the heap's middle: its manifolds go, those above fall.
            s.world->RemoveEntity(s.bodies[40 + step / 30].Get());
        }
        s.world->Step(kStep);
        run.states.push_back(StateOf(*s.world));
        run.mostManifolds = std::max(run.mostManifolds, s.world->GetContactManifoldCount());
        run.mostPairs = std::max(run.mostPairs, s.world->GetOverlappingPairCount());
    }
    run.shared = s.world->Native()->dispatcher.GetSharedDispatches();
    return run;
}

TEST(SharedNarrowPhaseTest, HelpersStepTheWorldToTheBitAsOneThread) {
    const SceneRun one = RunScene(0, false);
    for (int helpers : {1, 3}) {
        SCOPED_TRACE(helpers);
        const SceneRun shared = RunScene(helpers, false);
        // Every step shared (the heap keeps more pairs than the least worth
        // sharing), with manifolds made and dropped on the way.
        EXPECT_EQ(shared.shared, static_cast<uint64_t>(kSteps));
        EXPECT_GT(shared.mostPairs, 300);
        EXPECT_GT(shared.mostManifolds, 200);
        ExpectSameSteps(one.states, shared.states);
    }
    EXPECT_EQ(one.shared, 0u);
}

TEST(SharedNarrowPhaseTest, ACompoundKeepsTheNarrowPhaseOnOneThread) {
    const SceneRun one = RunScene(0, true);
    const SceneRun shared = RunScene(1, true);
    // The compound lands among the others from the first step on.
    EXPECT_LT(shared.shared, static_cast<uint64_t>(kSteps));
    ExpectSameSteps(one.states, shared.states);
}

TEST(SharedNarrowPhaseTest, HelpersComeAndGo) {
    Ref<World> world = MakeWorld();
    EXPECT_EQ(world->GetNarrowPhaseHelpers(), 0);
    world->SetNarrowPhaseHelpers(2);
    EXPECT_EQ(world->GetNarrowPhaseHelpers(), 2);
    world->SetNarrowPhaseHelpers(-1);
    EXPECT_EQ(world->GetNarrowPhaseHelpers(), 0);
    world->SetNarrowPhaseHelpers(1);
    EXPECT_EQ(world->GetNarrowPhaseHelpers(), 1);
    // A world that goes with its helpers awake ends them.
}

}  // namespace sharednarrowphasetest
