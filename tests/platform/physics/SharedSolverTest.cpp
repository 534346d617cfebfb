// A world whose islands are solved (and whose bodies are walked before the
// collisions) by the stepping thread and helper threads together must step
// to the bit as the same world solved on one thread:
// twin worlds run one scene of many islands (stacks of boxes, some of whose
// contacts carry inverse-mass scales; a chain of jointed boxes hung from
// the world; a keyframed wall that pushes through a row of stacks and so
// joins their batches through one body; a switched-off joint between two
// stacks; with a small fast body that sweeps its moves thrown in, whose
// swept contacts the shared walk must list in the bodies' order), and after
// every step every body's state and every manifold match.
// A residual bound ends a batch's iterations early, so that a batch formed
// otherwise than the one-thread walk forms it steps otherwise.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/physics/BulletBridge.h"
#include "tests/platform/physics/PhysicsFixtures.h"
#include "tests/platform/physics/StepState.h"

namespace sharedsolvertest {

using namespace physicstest;

constexpr float kStep = 1.0f / 60.0f;

// Scales the inverse mass of one body in each of its contacts.
struct Scaler : ContactListener {
    void ContactPointCallback(ContactPointEvent& event) override {
        event.inverseMassScales[event.bodies[0] == body ? 0 : 1] = 0.25f;
    }
    RigidBody* body = nullptr;
};

struct Options {
    int side = 12;  // stacks on a side
    int steps = 90;
    bool randomOrder = false;
    bool wholeIslands = false;
    // A small body that sweeps its moves, thrown down fast onto the ground.
    bool fastDebris = false;
};

struct Scene {
    Ref<World> world;
    std::vector<Ref<Shape>> shapes;
    std::vector<Ref<RigidBody>> bodies;
    std::vector<Ref<Constraint>> joints;
    std::vector<Scaler> scalers;
    Ref<RigidBody> pusher;

    ~Scene() {
        for (size_t i = 0; i < scalers.size(); ++i) scalers[i].body->RemoveContactListener(&scalers[i]);
    }
    RigidBody* Add(Ref<RigidBody> body) {
        world->AddEntity(body.Get());
        bodies.push_back(body);
        return body.Get();
    }
};

void Build(Scene& s, int helpers, const Options& o) {
    s.world = MakeWorld();
    s.world->SetNarrowPhaseHelpers(helpers);
    btContactSolverInfo& info = s.world->Native()->world.getSolverInfo();
    info.m_leastSquaresResidualThreshold = 1e-4f;
    if (o.randomOrder) info.m_solverMode |= SOLVER_RANDMIZE_ORDER;
    if (o.wholeIslands) s.world->Native()->world.getSimulationIslandManager()->setSplitIslands(false);
    Ref<Shape> ground = CreateBoxShape({40.0f, 0.5f, 40.0f, 0.0f});
    Ref<Shape> box = CreateBoxShape({0.3f, 0.3f, 0.3f, 0.0f});
    Ref<Shape> link = CreateBoxShape({0.15f, 0.3f, 0.15f, 0.0f});
    Ref<Shape> wall = CreateBoxShape({0.2f, 1.0f, 0.2f, 0.0f});
    s.shapes.insert(s.shapes.end(), {ground, box, link, wall});
    s.Add(MakeBody(ground.Get(), MotionType::Fixed, {0.0f, -0.5f, 0.0f, 1.0f}));
    // Stacks of three, apart: an island each, dropped a little and turning.
    std::vector<RigidBody*> tops;
    s.scalers.reserve(static_cast<size_t>(o.side * o.side));
    for (int i = 0; i < o.side * o.side; ++i) {
        const float x = -12.0f + 1.6f * static_cast<float>(i % o.side);
        const float z = -12.0f + 1.6f * static_cast<float>(i / o.side);
        RigidBody* below = nullptr;
        for (int level = 0; level < 3; ++level) {
            RigidBody* b = s.Add(MakeBody(box.Get(), MotionType::BoxInertia,
                                          {x + 0.02f * static_cast<float>(level), 0.35f + 0.65f * static_cast<float>(level),
                                           z, 1.0f},
                                          1.0f + 0.5f * static_cast<float>(level)));
            b->SetAngularVelocity({0.1f * static_cast<float>(i % 3), 0.2f, 0.0f, 0.0f});
            below = b;
        }
        tops.push_back(below);
        if (i % 7 == 0) {
            Scaler& scaler = s.scalers.emplace_back();
            scaler.body = s.bodies[s.bodies.size() - 3].Get();
            scaler.body->SetContactPointCallbackDelay(0);
            scaler.body->AddContactListener(&scaler);
        }
    }
    // A chain hung from the world, swinging.
    RigidBody* previous = s.world->GetFixedBody();
    for (int i = 0; i < 8; ++i) {
        const float y = 9.0f - 0.6f * static_cast<float>(i);
        RigidBody* l = s.Add(MakeBody(link.Get(), MotionType::BoxInertia, {16.0f, y, 0.0f, 1.0f}));
        l->SetLinearVelocity({0.0f, 0.0f, 1.0f + 0.2f * static_cast<float>(i), 0.0f});
        s.joints.push_back(Constraint::CreateBallAndSocket(l, previous, {16.0f, y + 0.3f, 0.0f, 1.0f}));
        previous = l;
    }
    // Switched off: it unites no islands, yet its batch reaches the other stack.
    if (tops.size() > 1) {
        s.joints.push_back(Constraint::CreateBallAndSocket(tops.front(), tops.back(), {0.0f, 2.0f, 0.0f, 1.0f}));
        s.joints.back()->Native()->constraint->setEnabled(false);
    }
    for (const Ref<Constraint>& joint : s.joints) s.world->AddConstraint(joint.Get());
    // A keyframed wall along the first row of stacks.
    s.pusher = MakeBody(wall.Get(), MotionType::Keyframed, {-13.0f, 1.0f, -12.0f, 1.0f});
    s.world->AddEntity(s.pusher.Get());
    s.pusher->SetLinearVelocity({4.0f, 0.0f, 0.0f, 0.0f});
    if (o.fastDebris) {
        Ref<Shape> chip = CreateBoxShape({0.05f, 0.05f, 0.05f, 0.0f});
        s.shapes.push_back(chip);
        RigidBody* b = s.Add(MakeBody(chip.Get(), MotionType::BoxInertia, {14.0f, 6.0f, 6.0f, 1.0f}, 0.2f));
        b->SetQualityType(kQualityDebrisSimpleToi);
        b->SetLinearVelocity({0.0f, -40.0f, 0.0f, 0.0f});
    }
}

struct SceneRun {
    std::vector<uint64_t> states;
    uint64_t sharedSolves = 0;
    uint64_t steppingThreadBatches = 0;
    uint64_t sharedBodyWalks = 0;
};

SceneRun RunScene(int helpers, const Options& o) {
    Scene s;
    Build(s, helpers, o);
    SceneRun run;
    for (int step = 0; step < o.steps; ++step) {
        s.world->Step(kStep);
        run.states.push_back(StateOf(*s.world));
    }
    run.sharedSolves = s.world->Native()->world.GetSharedSolves();
    run.steppingThreadBatches = s.world->Native()->world.GetSteppingThreadBatches();
    run.sharedBodyWalks = s.world->Native()->world.GetSharedBodyWalks();
    return run;
}

TEST(SharedSolverTest, HelpersSolveTheIslandsToTheBitAsOneThread) {
    const Options options;
    const SceneRun one = RunScene(0, options);
    EXPECT_EQ(one.sharedSolves, 0u);
    EXPECT_EQ(one.sharedBodyWalks, 0u);
    for (int helpers : {1, 2}) {
        SCOPED_TRACE(helpers);
        const SceneRun shared = RunScene(helpers, options);
        EXPECT_EQ(shared.sharedSolves, static_cast<uint64_t>(options.steps));
        // The walk over the bodies before the collisions too.
        EXPECT_EQ(shared.sharedBodyWalks, static_cast<uint64_t>(options.steps));
        // The switched-off joint's two batches every step, and those the
        // wall reaches.
        EXPECT_GE(shared.steppingThreadBatches, 2u * static_cast<uint64_t>(options.steps));
        ExpectSameSteps(one.states, shared.states);
    }
}

TEST(SharedSolverTest, ABodyThatSweepsItsMovesStepsToTheBitAsOnOneThread) {
    Options options;
    options.fastDebris = true;
    const SceneRun one = RunScene(0, options);
    for (int helpers : {1, 2}) {
        SCOPED_TRACE(helpers);
        const SceneRun shared = RunScene(helpers, options);
        EXPECT_EQ(shared.sharedBodyWalks, static_cast<uint64_t>(options.steps));
        ExpectSameSteps(one.states, shared.states);
    }
}

TEST(SharedSolverTest, WorldsTheHelpersCannotShareStepOnOneThread) {
    struct Case {
        const char* name;
        Options options;
    };
    const Case kCases[] = {
        {"a small world", {2, 30, false, false}},
        {"rows in random order", {12, 30, true, false}},
        {"islands solved whole", {12, 30, false, true}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const SceneRun one = RunScene(0, c.options);
        const SceneRun helped = RunScene(1, c.options);
        EXPECT_EQ(helped.sharedSolves, 0u);
        ExpectSameSteps(one.states, helped.states);
    }
}

}  // namespace sharedsolvertest
