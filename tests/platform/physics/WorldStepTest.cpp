// The world steps its bodies in two walks of its own instead of the
// library's dozen; every body's state after every step must be the library
// step's to the bit. One world is made to take the library's own step (a
// debug drawer that draws nothing sends it there), a twin takes the world's
// walks, and both run a scene that uses what the walks reorder: gravity and
// damping, swept contacts of small fast bodies (predicted and clamped),
// keyframed bodies, joints, phantoms, sleeping and waking, bodies removed
// while others rest on them.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "platform/physics/BulletBridge.h"
#include "tests/platform/physics/PhysicsFixtures.h"

namespace worldsteptest {

using namespace physicstest;

constexpr float kStep = 1.0f / 60.0f;
constexpr int kSteps = 420;

struct Scene {
    Ref<World> world;
    std::vector<Ref<RigidBody>> bodies;
    std::vector<Ref<Shape>> shapes;
    std::vector<Ref<Constraint>> joints;
    Ref<AabbPhantom> box;
    Ref<ShapePhantom> probe;
    Ref<RigidBody> pusher;

    RigidBody* Add(Ref<RigidBody> body) {
        world->AddEntity(body.Get());
        bodies.push_back(body);
        return body.Get();
    }
};

void Build(Scene& s) {
    s.world = MakeWorld();
    GroundMesh ground(8, 6.0f, 0.0f);
    s.shapes.push_back(ground.Build());
    s.Add(MakeBody(s.shapes.back().Get(), MotionType::Fixed, {0.0f, 0.0f, 0.0f, 1.0f}));
    Ref<Shape> box = CreateBoxShape({0.4f, 0.3f, 0.5f, 0.0f});
    Ref<Shape> pebble = CreateSphereShape(0.05f);
    Ref<Shape> wall = CreateBoxShape({0.2f, 1.0f, 2.0f, 0.0f});
    s.shapes.insert(s.shapes.end(), {box, pebble, wall});
    // A pile that settles and sleeps; some damped.
    for (int i = 0; i < 30; ++i) {
        RigidBody* b = s.Add(MakeBody(box.Get(), MotionType::BoxInertia,
                                      {0.3f * static_cast<float>(i % 4) - 2.0f, 0.6f + 0.7f * static_cast<float>(i),
                                       0.2f * static_cast<float>(i % 3), 1.0f}));
        b->SetAngularVelocity({0.1f * static_cast<float>(i % 5), 0.0f, 0.3f, 0.0f});
        if (i % 3 == 0) b->SetLinearDamping(0.4f);
        if (i % 4 == 0) b->SetAngularDamping(0.3f);
    }
    // Small fast pebbles, swept: thrown down at the ground and sideways at
    // the pile, so that both the predicted contacts and the clamped moves
    // happen.
    for (int i = 0; i < 24; ++i) {
        RigidBody* p = s.Add(MakeBody(pebble.Get(), MotionType::SphereInertia,
                                      {1.5f + 0.25f * static_cast<float>(i % 6), 2.0f + 0.5f * static_cast<float>(i / 6),
                                       -1.0f + 0.3f * static_cast<float>(i % 5), 1.0f},
                                      0.05f));
        p->SetQualityType(kQualityDebrisSimpleToi);
        p->SetLinearVelocity({i % 2 ? -30.0f : 0.0f, -25.0f - static_cast<float>(i), 0.0f, 0.0f});
    }
    // Two boxes joined by a hinge and one hung from a fixed point.
    RigidBody* a = s.Add(MakeBody(box.Get(), MotionType::BoxInertia, {3.0f, 3.0f, 2.0f, 1.0f}));
    RigidBody* b = s.Add(MakeBody(box.Get(), MotionType::BoxInertia, {3.9f, 3.0f, 2.0f, 1.0f}));
    s.joints.push_back(Constraint::CreateHinge(a, b, {3.45f, 3.0f, 2.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, -0.5f, 0.5f));
    s.joints.push_back(Constraint::CreateBallAndSocket(a, s.world->GetFixedBody(), {3.0f, 4.0f, 2.0f, 1.0f}));
    for (const Ref<Constraint>& joint : s.joints) s.world->AddConstraint(joint.Get());
    // A keyframed wall that sweeps through the pile.
    s.pusher = MakeBody(wall.Get(), MotionType::Keyframed, {-6.0f, 1.0f, 0.0f, 1.0f});
    s.world->AddEntity(s.pusher.Get());
    s.pusher->SetLinearVelocity({2.0f, 0.0f, 0.0f, 0.0f});
    // Phantoms: bounds that the walk over all objects refreshes.
    s.box = AabbPhantom::Create({{-1.0f, 0.0f, -1.0f, 0.0f}, {1.0f, 2.0f, 1.0f, 0.0f}}, 0);
    s.world->AddPhantom(s.box.Get());
    s.probe = ShapePhantom::Create(pebble.Get(), Transform{{0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 0.5f, 1.0f, 1.0f}}, 0);
    s.world->AddPhantom(s.probe.Get());
}

// Every bit of every body's placement, motion, bounds and sleep.
uint64_t StateOf(const World& world) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint32_t word) {
        h ^= word;
        h *= 1099511628211ull;
    };
    for (RigidBody* body : world.GetEntities()) {
        const btRigidBody* native = body->Native()->body();
        const btTransform& t = native->getWorldTransform();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) mix(std::bit_cast<uint32_t>(t.getBasis()[r][c]));
        for (int i = 0; i < 3; ++i) {
            mix(std::bit_cast<uint32_t>(t.getOrigin()[i]));
            mix(std::bit_cast<uint32_t>(native->getLinearVelocity()[i]));
            mix(std::bit_cast<uint32_t>(native->getAngularVelocity()[i]));
            mix(std::bit_cast<uint32_t>(native->getInterpolationWorldTransform().getOrigin()[i]));
        }
        // The bounds the broad phase was given, which decide the pairs.
        if (const btBroadphaseProxy* proxy = native->getBroadphaseHandle())
            for (int i = 0; i < 3; ++i) {
                mix(std::bit_cast<uint32_t>(proxy->m_aabbMin[i]));
                mix(std::bit_cast<uint32_t>(proxy->m_aabbMax[i]));
            }
        mix(static_cast<uint32_t>(native->getActivationState()));
        mix(std::bit_cast<uint32_t>(native->getDeactivationTime()));
        mix(std::bit_cast<uint32_t>(native->getHitFraction()));
    }
    return h;
}

// One run: the state after every step, with bodies taken out of the pile
// on the way and the probe moved.
std::vector<uint64_t> RunScene(bool libraryStep, int& walkedSteps) {
    Scene s;
    Build(s);
    HookedWorld& native = s.world->Native()->world;
    SilentDrawer drawer;
    if (libraryStep) native.setDebugDrawer(&drawer);
    walkedSteps = 0;
    std::vector<uint64_t> states;
    for (int step = 0; step < kSteps; ++step) {
        if (step == 200) s.pusher->SetLinearVelocity({0.0f, 0.0f, 0.0f, 0.0f});
        if (step == 240 || step == 300) {
            // Out of the middle of the pile: the rest falls, wakes and settles.
            s.world->RemoveEntity(s.bodies[5].Get());
            s.bodies.erase(s.bodies.begin() + 5);
        }
        s.probe->SetPosition({1.0f, 0.5f + 0.01f * static_cast<float>(step % 50), 1.0f, 1.0f});
        if (native.WalksBodiesItself()) ++walkedSteps;
        s.world->Step(kStep);
        states.push_back(StateOf(*s.world));
    }
    native.setDebugDrawer(nullptr);
    return states;
}

TEST(WorldStepTest, TheWorldsWalksGiveTheLibraryStepsStateToTheBit) {
    int libraryWalked = 0, worldWalked = 0;
    const std::vector<uint64_t> library = RunScene(true, libraryWalked);
    const std::vector<uint64_t> walked = RunScene(false, worldWalked);
    EXPECT_EQ(libraryWalked, 0);
    EXPECT_EQ(worldWalked, kSteps);
    ASSERT_EQ(library.size(), walked.size());
    for (size_t i = 0; i < library.size(); ++i)
        ASSERT_EQ(library[i], walked[i]) << "the states part at step " << i;
}

// The scene must reach what the walks reorder, or the test above proves
// nothing: swept bodies clamped, bodies asleep, bodies woken again.
TEST(WorldStepTest, TheSceneSweepsSleepsAndWakes) {
    Scene s;
    Build(s);
    int swept = 0, slept = 0, woke = 0;
    std::vector<bool> asleep(s.bodies.size(), false);
    for (int step = 0; step < kSteps; ++step) {
        if (step == 200) s.pusher->SetLinearVelocity({0.0f, 0.0f, 0.0f, 0.0f});
        if (step == 240) s.world->RemoveEntity(s.bodies[5].Get());
        s.world->Step(kStep);
        for (size_t i = 0; i < s.bodies.size(); ++i) {
            const btRigidBody* native = s.bodies[i]->Native()->body();
            if (!s.bodies[i]->GetWorld() || native->isStaticObject()) continue;
            if (native->getHitFraction() < 1.0f) ++swept;
            const bool now = native->getActivationState() == ISLAND_SLEEPING;
            if (now && !asleep[i]) ++slept;
            if (!now && asleep[i]) ++woke;
            asleep[i] = now;
        }
    }
    EXPECT_GT(swept, 0);
    EXPECT_GT(slept, 0);
    EXPECT_GT(woke, 0);
}

TEST(WorldStepTest, WorldsWithActionsOrTickCallbacksTakeTheLibrarysStep) {
    struct Idle : btActionInterface {
        void updateAction(btCollisionWorld*, btScalar) override {}
        void debugDraw(btIDebugDraw*) override {}
    } idle;
    Ref<World> world = MakeWorld();
    HookedWorld& native = world->Native()->world;
    EXPECT_TRUE(native.WalksBodiesItself());
    native.addAction(&idle);
    EXPECT_FALSE(native.WalksBodiesItself());
    native.removeAction(&idle);
    native.setInternalTickCallback([](btDynamicsWorld*, btScalar) {});
    EXPECT_FALSE(native.WalksBodiesItself());
    native.setInternalTickCallback(nullptr);
    native.setInternalTickCallback([](btDynamicsWorld*, btScalar) {}, nullptr, true);
    EXPECT_FALSE(native.WalksBodiesItself());
    native.setInternalTickCallback(nullptr, nullptr, true);
    native.setSynchronizeAllMotionStates(true);
    EXPECT_FALSE(native.WalksBodiesItself());
    native.setSynchronizeAllMotionStates(false);
    native.setApplySpeculativeContactRestitution(true);
    EXPECT_FALSE(native.WalksBodiesItself());
    native.setApplySpeculativeContactRestitution(false);
    EXPECT_TRUE(native.WalksBodiesItself());
}

}  // namespace worldsteptest
