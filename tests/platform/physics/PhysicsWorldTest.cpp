/*
 * Steps small physics worlds and checks what comes out: positions, velocities, contact reports,
 * query hits, reference counts and sleep state. A typical test makes a world, adds bodies through
 * the fixtures and helpers, lets StepN advance it at a fixed 1/60 second and compares the result
 * with a value worked out by hand. Tables of cases run in loops, usually with a fresh world for
 * each case, so that one case can't disturb the next. Listeners and collectors are plain locals
 * that record what the world calls them with. Listeners are taken off their body before they go
 * out of scope.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "platform/physics/BulletBridge.h"
#include "platform/physics/Character.h"
#include "tests/platform/physics/PhysicsFixtures.h"

namespace pal::physics {
// The test's view of a body's private layout.
struct BodyAccess {
    // The end of the last field the contact walk reads, from the body's start.
    static size_t ContactWalkEnd(const RigidBody& body) {
        // Offsets are measured by subtracting addresses within a live body, so the fields need
        // neither a standard-layout class nor offsetof. Each field's end is its address plus its
        // size, less the body's start.
        const char* start = reinterpret_cast<const char*>(&body);
        auto end = [start](const auto& field) {
            return static_cast<size_t>(reinterpret_cast<const char*>(&field) + sizeof(field) - start);
        };
        // The largest end counts, whatever order the fields are declared in, so reordering them in
        // the body needs no change here. A new field that the contact walk reads has to be added
        // to this list, or the test can't notice it.
        return std::max({end(body.m_firstListener), end(body.m_moreListeners), end(body.m_callbackDelay)});
    }
};
}  // namespace pal::physics

namespace {

using namespace physicstest;

// Sixty steps make one simulated second. The 60.0f handed to ApplyHardKeyFrame is the inverse of
// this step, so the two must change together.
constexpr float kDt = 1.0f / 60.0f;

// Puts a fixed slab 40 by 1 by 40 into the world with its top face at topY. The shape's local
// reference ends here and the body goes on holding the shape.
Ref<RigidBody> AddGroundBox(World& world, float topY = 0.0f, uint32_t filter = 0) {
    Ref<Shape> box = CreateBoxShape({20.0f, 0.5f, 20.0f, 0.0f});
    // The box is given by half extents, so its centre lies half a unit under the wanted top: topY
    // 0 gives a centre at -0.5.
    Ref<RigidBody> ground = MakeBody(box.Get(), MotionType::Fixed, {0.0f, topY - 0.5f, 0.0f, 1.0f}, 1.0f, filter);
    world.AddEntity(ground.Get());
    return ground;
}

// Adds a ball of radius 0.5 and mass 1. At rest on AddGroundBox's default floor its centre stands
// at y = 0.5, the height many tests compare with. The world takes a reference of its own besides
// the one returned.
Ref<RigidBody> AddBall(World& world, const Vector4& at, uint32_t filter = 0) {
    Ref<Shape> sphere = CreateSphereShape(0.5f);
    Ref<RigidBody> ball = MakeBody(sphere.Get(), MotionType::SphereInertia, at, 1.0f, filter);
    world.AddEntity(ball.Get());
    return ball;
}

void StepN(World& world, int n) {
    for (int i = 0; i < n; ++i) world.Step(kDt);
}

TEST(PhysicsWorldTest, BodiesFallAtWorldGravityAndComeToRestOnAFixedBox) {
    Ref<World> world = MakeWorld(-14.7f);
    Ref<RigidBody> ground = AddGroundBox(*world);
    Ref<RigidBody> ball = AddBall(*world, {0.0f, 5.0f, 0.0f, 1.0f});
    // One step is enough to see gravity alone: the speed becomes -14.7 / 60 = -0.245 while the
    // ball is still far above the floor.
    world->Step(kDt);
    EXPECT_NEAR(ball->GetLinearVelocity().y, -14.7f / 60.0f, 1e-5f);
    EXPECT_LT(ball->GetPosition().y, 5.0f);
    // From 5.0 to the resting height is a fall of 4.5 units, about 0.78 seconds or 47 steps. The
    // rest of the 400 steps lets the ball settle and then fall asleep.
    StepN(*world, 400);
    EXPECT_NEAR(ball->GetPosition().y, 0.5f, 0.05f);
    EXPECT_NEAR(ball->GetLinearVelocity().y, 0.0f, 0.05f);
    EXPECT_FALSE(ball->IsActive());  // asleep once it has rested long enough
    EXPECT_EQ(world->GetInactiveEntityCount(), 1);
    // The ground is the one fixed entity counted. The body that the world owns itself, reached
    // through GetFixedBody, is not among them.
    EXPECT_EQ(world->GetFixedEntityCount(), 1);
    EXPECT_EQ(world->GetActiveIslandCount(), 0);
}

TEST(PhysicsWorldTest, ASmallFastDebrisBodySweptContinuouslyStopsOnAThinMesh) {
    // A pebble 3 cm across falling at 6 units a second moves 10 cm a step:
    // more than its size, so a plain body passes the zero-thick ground.
    struct Case {
        const char* name;
        // Either a quality handed to SetQualityType as it is, or -2, a marker of this table that
        // the loop below turns into two calls.
        int32_t quality;
        bool stops;
    };
    const Case kCases[] = {{"debris with simple continuous collision", kQualityDebrisSimpleToi, true},
                           {"plain debris", kQualityDebris, false},
                           {"set back to plain debris", -2, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Ref<World> world = MakeWorld(-14.7f);
        const GroundMesh ground(4, 2.0f, 0.0f);
        Ref<Shape> mesh = ground.Build();
        Ref<RigidBody> floor = MakeBody(mesh.Get(), MotionType::Fixed, {0.0f, 0.0f, 0.0f, 1.0f});
        world->AddEntity(floor.Get());
        Ref<Shape> pebble = CreateSphereShape(0.015f);
        // The pebble starts 0.5 above the mesh and well inside a quad, so it meets a triangle's
        // face and not an edge. At 0.1 a step it reaches the ground within about five steps.
        Ref<RigidBody> body = MakeBody(pebble.Get(), MotionType::SphereInertia, {0.3f, 0.5f, 0.7f, 1.0f}, 0.02f);
        if (c.quality == -2) {
            // Sets the continuous quality first and plain debris over it. If the second call left
            // the sweep switched on, the pebble would stop and this case would fail.
            body->SetQualityType(kQualityDebrisSimpleToi);
            body->SetQualityType(kQualityDebris);
        } else {
            body->SetQualityType(c.quality);
        }
        body->SetLinearVelocity({0.0f, -6.0f, 0.0f, 0.0f});
        world->AddEntity(body.Get());
        StepN(*world, 30);
        // A stopped pebble rests with its centre near its radius, 0.015. One that passed is
        // several units below after half a second, so the limit of -0.01 parts the two clearly.
        EXPECT_EQ(body->GetPosition().y > -0.01f, c.stops) << body->GetPosition().y;
    }
}

TEST(PhysicsWorldTest, GravityFactorScalesTheWorldsGravityPerBody) {
    struct Case {
        const char* name;
        float factor;
    };
    const Case kCases[] = {{"none", 0.0f}, {"world", 1.0f}, {"twice", 2.0f}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Ref<World> world = MakeWorld(-14.7f);
        Ref<RigidBody> ball = AddBall(*world, {0.0f, 5.0f, 0.0f, 1.0f});
        ball->SetGravityFactor(c.factor);
        world->Step(kDt);
        // Factor 0 leaves the ball at rest, and factor 2 gives -14.7 * 2 / 60 = -0.49 after one
        // step.
        EXPECT_NEAR(ball->GetLinearVelocity().y, -14.7f * c.factor / 60.0f, 1e-5f);
    }
}

TEST(PhysicsWorldTest, KeyframedBodyReachesItsTargetAndPushesDynamicBodies) {
    Ref<World> world = MakeWorld();
    Ref<Shape> box = CreateBoxShape({0.5f, 0.5f, 0.5f, 0.0f});
    Ref<RigidBody> mover = MakeBody(box.Get(), MotionType::Keyframed, {0.0f, 0.0f, 0.0f, 1.0f});
    world->AddEntity(mover.Get());
    const Vector4 target{0.5f, 0.25f, -0.125f, 1.0f};
    // A quaternion holds the sine and cosine of half the angle, so 0.25 here is a turn of 0.5
    // radians about y.
    const Quat turn{0.0f, std::sin(0.25f), 0.0f, std::cos(0.25f)};
    // Gives the body the velocity that covers the whole way in one step: 0.5 units in 1/60 second
    // is 30 units per second along x. The body itself moves in the Step that follows.
    mover->ApplyHardKeyFrame(target, turn, 60.0f);
    world->Step(kDt);
    const Vector4 p = mover->GetPosition();
    EXPECT_NEAR(p.x, target.x, 1e-4f);
    EXPECT_NEAR(p.y, target.y, 1e-4f);
    EXPECT_NEAR(p.z, target.z, 1e-4f);
    const Quat q = mover->GetRotation();
    // A quaternion and its negation are the same rotation. The absolute value of the dot product
    // is 1 for both, where comparing component by component could fail on a right answer.
    EXPECT_NEAR(std::fabs(q.x * turn.x + q.y * turn.y + q.z * turn.z + q.w * turn.w), 1.0f, 1e-5f);
    // It keeps its velocity, and what stands in its way is pushed.
    Ref<RigidBody> ball = AddBall(*world, {2.0f, 0.25f, -0.125f, 1.0f});
    // Without gravity the ball stays at the mover's height, so the mover meets it head on and
    // can't pass over it.
    ball->SetGravityFactor(0.0f);
    // The key frame also left a spin of 0.5 radians a step. It is stopped so that the box arrives
    // with a flat face.
    mover->SetAngularVelocity({0.0f, 0.0f, 0.0f, 0.0f});
    StepN(*world, 60);
    // The mover keeps 30 units per second for 60 steps, one second, and so ends 30 units past the
    // target at x = 30.5. The push against the ball must not slow it down.
    EXPECT_NEAR(mover->GetPosition().x, target.x + 30.0f * 1.0f, 1e-2f);
    EXPECT_GT(ball->GetPosition().x, 2.5f);
}

// The step moves the keyframed bodies it holds, each once, whatever way a
// body became keyframed or stopped being so, and nothing it no longer holds.
TEST(PhysicsWorldTest, KeyframedMovesFollowMotionTypeChangesAndRemoval) {
    Ref<World> world = MakeWorld(0.0f);
    Ref<Shape> box = CreateBoxShape({0.25f, 0.25f, 0.25f, 0.0f});
    const Quat still{0.0f, 0.0f, 0.0f, 1.0f};
    struct Case {
        const char* name;
        MotionType madeAs;
        // Applied in order after the body was added, so it is the world that has to follow them.
        // An empty list leaves the body as it was made.
        std::vector<MotionType> changes;  // made in the world
    };
    const Case cases[] = {
        {"made keyframed", MotionType::Keyframed, {}},
        {"dynamic, then keyframed in the world", MotionType::Dynamic, {MotionType::Keyframed}},
        {"keyframed, dynamic, keyframed again", MotionType::Keyframed, {MotionType::Dynamic, MotionType::Keyframed}},
        {"keyframed, then fixed, then keyframed", MotionType::Keyframed, {MotionType::Fixed, MotionType::Keyframed}},
    };
    float z = 0.0f;
    for (const Case& c : cases) {
        Ref<RigidBody> body = MakeBody(box.Get(), c.madeAs, {0.0f, 0.0f, z, 1.0f});
        world->AddEntity(body.Get());
        for (MotionType change : c.changes) body->SetMotionType(change);
        const Vector4 target{1.0f, 0.0f, z, 1.0f};
        // Set after the last change of motion, because a velocity given earlier might not outlast
        // the changes. One unit in one step means 60 units per second.
        body->ApplyHardKeyFrame(target, still, 60.0f);
        world->Step(kDt);
        // Moved twice, it would stand at 2.
        EXPECT_NEAR(body->GetPosition().x, 1.0f, 1e-4f) << c.name;
        // The world keeps running for the next case, so the body has to leave it. The next one
        // also gets a lane of its own, 2 units further along z.
        world->RemoveEntity(body.Get());
        z += 2.0f;
    }
    // A keyframed body that left the world, then turned dynamic, is not moved.
    Ref<RigidBody> gone = MakeBody(box.Get(), MotionType::Keyframed, {0.0f, 0.0f, -4.0f, 1.0f});
    world->AddEntity(gone.Get());
    gone->ApplyHardKeyFrame({1.0f, 0.0f, -4.0f, 1.0f}, still, 60.0f);
    world->RemoveEntity(gone.Get());
    world->Step(kDt);
    // Compared exactly: the body still has the velocity of its key frame, so a single move by the
    // step would put it at 1.
    EXPECT_EQ(gone->GetPosition().x, 0.0f);
    // A keyframed body dropped out of the world and freed leaves no trace in
    // the step (under the address sanitizer a stale entry faults).
    {
        Ref<RigidBody> dropped = MakeBody(box.Get(), MotionType::Keyframed, {0.0f, 0.0f, -6.0f, 1.0f});
        world->AddEntity(dropped.Get());
        dropped->ApplyHardKeyFrame({1.0f, 0.0f, -6.0f, 1.0f}, still, 60.0f);
        // Drops the world's reference. The local one ends with the block, so the body is destroyed
        // before the three steps below run.
        world->RemoveEntity(dropped.Get());
    }
    StepN(*world, 3);
    EXPECT_TRUE(world->GetEntities().empty());
}

TEST(PhysicsWorldTest, ClonesOfABodyShareItsShape) {
    // A crowd's debris is thousands of clones of one body read from a
    // collision file: each must hold the one shape, not a copy of it.
    Ref<World> world = MakeWorld();
    Ref<Shape> sphere = CreateSphereShape(0.1f);
    Ref<RigidBody> original = MakeBody(sphere.Get(), MotionType::Dynamic, {0.0f, 1.0f, 0.0f, 1.0f});
    std::vector<Ref<RigidBody>> crowd;
    for (int i = 0; i < 300; ++i) {
        crowd.push_back(original->Clone());
        // The original itself stays outside the world. The clones keep its position, so the step
        // also runs with 300 balls standing in one place.
        world->AddEntity(crowd.back().Get());
    }
    world->Step(kDt);
    for (const Ref<RigidBody>& body : crowd) EXPECT_EQ(body->GetShape(), sphere.Get());
    // 302 in all: one reference for the local variable, one for the original body and one for each
    // of the 300 clones. A clone that copied the shape would leave the count lower.
    EXPECT_EQ(sphere->GetReferenceCount(), 1 + 1 + 300);
}

// Counts the reports of new and of lasting contact points apart, and can refuse points in two
// ways: by marking them disabled in the point's callback, or by rejecting them when they are first
// added. With both switches off it merely counts.
class DisableAll : public ContactListener {
public:
    void ContactPointCallback(ContactPointEvent& event) override {
        ++points;
        // Sets the one bit and leaves the point's other flags as they are. The flags are reached
        // through a pointer, so the change stays with the point after the callback returns.
        if (disable) *event.flags |= kContactPointDisabled;
    }
    void ContactPointAddedCallback(ContactPointAddedEvent& event) override {
        ++added;
        if (reject) event.reject = true;
    }
    bool disable = false;
    bool reject = false;
    int points = 0;
    int added = 0;
};

TEST(PhysicsWorldTest, DisabledOrRejectedContactsLetABodyPass) {
    struct Case {
        const char* name;
        bool disable;
        bool reject;
        bool passes;
    };
    const Case kCases[] = {
        {"kept", false, false, false}, {"disabled", true, false, true}, {"rejected", false, true, true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Ref<World> world = MakeWorld();
        Ref<RigidBody> ground = AddGroundBox(*world);
        Ref<RigidBody> ball = AddBall(*world, {0.0f, 1.0f, 0.0f, 1.0f});
        DisableAll listener;
        listener.disable = c.disable;
        listener.reject = c.reject;
        ball->AddContactListener(&listener);
        // In 1.5 seconds a ball that nothing stops falls more than 16 units, far below the -1 used
        // as the limit. A ball that is stopped stays near 0.5.
        StepN(*world, 90);
        EXPECT_EQ(ball->GetPosition().y < -1.0f, c.passes) << ball->GetPosition().y;
        // Holds for the passing cases too. It shows that the ball did meet the ground and passed
        // because of the listener, not because no contact was found.
        EXPECT_GT(listener.added, 0);
        // The listener is a local made after the ball and the world, so it is destroyed before
        // them. It must be off the body by then, or the body would be left pointing at it.
        ball->RemoveContactListener(&listener);
    }
}

TEST(PhysicsWorldTest, LastingContactsReportEveryDelayPlusOneSteps) {
    struct Case {
        const char* name;
        uint16_t delay;
        int reports;  // over 30 steps of lasting contact, after the first
    };
    const Case kCases[] = {{"every step", 0, 30}, {"every third", 2, 10}, {"only new", kNoContactPointCallbacks, 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Ref<World> world = MakeWorld();
        Ref<RigidBody> ground = AddGroundBox(*world);
        Ref<Shape> box = CreateBoxShape({0.5f, 0.5f, 0.5f, 0.0f});
        Ref<RigidBody> crate = MakeBody(box.Get(), MotionType::BoxInertia, {0.0f, 0.5f, 0.0f, 1.0f});
        world->AddEntity(crate.Get());
        // The delay is the number of steps left out between two reports: 0 reports in each step, 2
        // in one step out of three, and kNoContactPointCallbacks reports new points alone.
        crate->SetContactPointCallbackDelay(c.delay);
        DisableAll listener;
        crate->AddContactListener(&listener);
        world->Step(kDt);
        const int corners = listener.added;  // the box's four corners appear at once
        EXPECT_EQ(corners, 4);
        // A new point is heard through both callbacks in the step it appears, whatever the delay,
        // so both counters stand at four.
        EXPECT_EQ(listener.points, corners);
        // The first step's reports are cleared, so that the figures below cover the lasting
        // contact alone.
        listener.points = 0;
        listener.added = 0;
        StepN(*world, 30);
        // The four corner points must be the same ones through all 30 steps. If one were lost and
        // found again, it would count as added and upset the number of reports.
        EXPECT_EQ(listener.added, 0);
        // With a delay of 2, 30 steps give 10 reports for each of 4 corners, 40 in all. With no
        // delay it is 120.
        EXPECT_EQ(listener.points, c.reports * corners);
        crate->RemoveContactListener(&listener);
    }
}

TEST(PhysicsWorldTest, APointTurnedOffOrOnByAListenerKeepsThatStateUntilTurnedAgain) {
    // Each report carries the point's state as the last report left it.
    Ref<World> world = MakeWorld();
    Ref<RigidBody> ground = AddGroundBox(*world);
    Ref<RigidBody> ball = AddBall(*world, {0.0f, 0.5f, 0.0f, 1.0f});
    struct Toggle : ContactListener {
        void ContactPointCallback(ContactPointEvent& event) override {
            // Notes the state in which the point arrives before changing it. That is what lets the
            // test compare each report with the decision made in the one before.
            seen.push_back((*event.flags & kContactPointDisabled) != 0);
            const size_t step = seen.size() - 1;
            // Past the end of the plan the point is left switched on, so an extra report can't
            // read beyond the vector.
            const bool off = step < plan.size() && plan[step];
            *event.flags = off ? (*event.flags | kContactPointDisabled) : (*event.flags & ~kContactPointDisabled);
        }
        std::vector<bool> plan{false, true, true, false, true, false, false, true};
        std::vector<bool> seen;
    } toggle;
    ball->SetContactPointCallbackDelay(0);
    ball->AddContactListener(&toggle);
    // Goes on only while each step has brought exactly one report. A step with none or with two
    // ends the loop, and the size check below then fails without the loop running on.
    for (size_t i = 0; i < toggle.plan.size() && toggle.seen.size() == i; ++i) world->Step(kDt);
    ASSERT_EQ(toggle.seen.size(), toggle.plan.size());
    EXPECT_FALSE(toggle.seen[0]);
    // Each report must show what the previous one decided: plan[2] is true, so seen[3] is true,
    // and plan[3] is false, so seen[4] is false. The plan has changes as well as repeats in both
    // directions.
    for (size_t i = 1; i < toggle.plan.size(); ++i) EXPECT_EQ(toggle.seen[i], toggle.plan[i - 1]) << "report " << i;
    ball->RemoveContactListener(&toggle);
}

// A crate of 100 driven at 5 per second into a resting crate of 1 in empty
// space. A listener on the heavy crate scales the inverse mass of one of
// them in their contact: the impulse that pushes them apart changes each
// crate's velocity by its scale over its mass, so the heavy crate's loss
// over the light one's gain is -(heavy scale / 100) / (light scale / 1),
// whatever the contact's bounce and push-out.
TEST(PhysicsWorldTest, AContactsInverseMassScaleMakesABodyActHeavierAgainstTheOther) {
    struct Scaler : ContactListener {
        void ContactPointCallback(ContactPointEvent& event) override {
            // The scales are indexed as the bodies are, and a listener can't count on which side
            // its body stands, so the side is looked up in each event.
            const int side = event.bodies[0] == scaled ? 0 : 1;
            // Recorded before it is written, so that the first entry is the scale a new point
            // comes with and later ones show whether the earlier change stayed.
            seen.push_back(event.inverseMassScales[side]);
            if (scale != 1.0f) event.inverseMassScales[side] = scale;
        }
        RigidBody* scaled = nullptr;
        float scale = 1.0f;
        std::vector<float> seen;
    };
    struct Case {
        const char* name;
        bool heavyScaled;
        float scale;
        // Worked from the rule above: the light crate at 0.01 gives -(1 / 100) / (0.01 / 1) = -1,
        // so it acts as if it weighed 100 and both speeds change equally. The heavy one at 0.5
        // gives -0.005.
        double ratio;  // the heavy crate's change over the light one's
    };
    const Case kCases[] = {
        {"no scale", true, 1.0f, -1.0 / 100.0},
        {"the heavy one at 0.003", true, 0.003f, -0.003 / 100.0},
        {"the heavy one at 0.5", true, 0.5f, -0.5 / 100.0},
        {"the light one at 0.01", false, 0.01f, -1.0 / 100.0 / 0.01},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Ref<World> world = MakeWorld(0.0f);
        Ref<Shape> box = CreateBoxShape({0.5f, 0.5f, 0.5f, 0.0f});
        Ref<RigidBody> heavy = MakeBody(box.Get(), MotionType::BoxInertia, {0.0f, 0.0f, 0.0f, 1.0f}, 100.0f);
        // The faces start half a unit apart, which the heavy crate crosses in a tenth of a second,
        // about six steps. The other steps of the 40 let the contact end.
        Ref<RigidBody> light = MakeBody(box.Get(), MotionType::BoxInertia, {1.5f, 0.0f, 0.0f, 1.0f}, 1.0f);
        world->AddEntity(heavy.Get());
        world->AddEntity(light.Get());
        heavy->SetLinearVelocity({5.0f, 0.0f, 0.0f, 0.0f});
        // Without a delay the lasting point is reported again in the next step, which the check of
        // the stored scale needs.
        heavy->SetContactPointCallbackDelay(0);
        Scaler scaler;
        scaler.scaled = c.heavyScaled ? heavy.Get() : light.Get();
        scaler.scale = c.scale;
        heavy->AddContactListener(&scaler);
        StepN(*world, 40);
        heavy->RemoveContactListener(&scaler);
        // Two reports are needed: the first shows the starting scale and a later one shows that
        // the listener's value was kept.
        ASSERT_GE(scaler.seen.size(), 2u) << "the crates met";
        EXPECT_EQ(scaler.seen[0], 1.0f) << "a new point has no scale";
        EXPECT_NEAR(scaler.seen.back(), c.scale, c.scale * 1e-3f) << "the scale stays with the point";
        const double lost = heavy->GetLinearVelocity().x - 5.0;
        const double gained = light->GetLinearVelocity().x;
        // Stops the case here if there was no real push, since the next check divides by this
        // gain.
        ASSERT_GT(gained, 1.0) << "the light crate was pushed";
        EXPECT_NEAR(lost / gained, c.ratio, std::fabs(c.ratio) * 0.02);
        EXPECT_NEAR(heavy->GetLinearVelocity().y, 0.0f, 1e-4f);
        EXPECT_NEAR(heavy->GetAngularVelocity().z, 0.0f, 1e-3f) << "a head-on push turns nothing";
    }
}

TEST(PhysicsWorldTest, AListenerThatTakesBodiesOutLeavesEveryOtherContactReportedOnce) {
    // Balls resting on a floor report one point each step. On its first
    // report one listener takes several balls out of the world, among them
    // its own: no ball taken out reports after that, and the balls left go
    // on reporting once a step.
    Ref<World> world = MakeWorld();
    Ref<RigidBody> ground = AddGroundBox(*world);
    constexpr int kBalls = 8;
    std::vector<int> heard;  // the balls in the order they reported
    struct Counter : ContactListener {
        void ContactPointCallback(ContactPointEvent&) override {
            heard->push_back(ball);
            // Only the taker is given a world and a list, so the other counters just record.
            // Clearing the list makes the removal happen once, during a contact callback in the
            // middle of the step.
            if (!takeOut.empty() && world) {
                for (RigidBody* body : takeOut) world->RemoveEntity(body);
                takeOut.clear();
            }
        }
        std::vector<int>* heard = nullptr;
        int ball = 0;
        World* world = nullptr;
        std::vector<RigidBody*> takeOut;
    };
    std::vector<Ref<RigidBody>> balls;
    Counter counters[kBalls];
    for (int i = 0; i < kBalls; ++i) {
        // The balls stand 2 units apart from x = -7 to 7 and have a radius of 0.5, so they touch
        // the floor and not each other, and each has one contact point.
        balls.push_back(AddBall(*world, {2.0f * static_cast<float>(i) - 7.0f, 0.5f, 0.0f, 1.0f}));
        balls.back()->SetContactPointCallbackDelay(0);
        counters[i].heard = &heard;
        counters[i].ball = i;
        balls.back()->AddContactListener(&counters[i]);
    }
    world->Step(kDt);
    // This first step takes nothing out. It finds the order of the walk, from which the test then
    // picks its bodies, and the assert also covers the indexes into heard used below.
    ASSERT_EQ(heard.size(), static_cast<size_t>(kBalls));
    // The taker stands in the middle of the walk; it takes out a ball on
    // each side of it in the walk, and itself.
    const int taker = heard[kBalls / 2];
    // With eight balls these are the second, fifth and seventh to report: one already heard when
    // the removal happens, the taker itself, and one whose turn is still to come.
    const std::vector<int> out{heard[1], taker, heard[kBalls - 2]};
    counters[taker].world = world.Get();
    for (int i : out) counters[taker].takeOut.push_back(balls[i].Get());
    auto isOut = [&out](int ball) { return std::find(out.begin(), out.end(), ball) != out.end(); };
    for (int step = 0; step < 4; ++step) {
        heard.clear();
        world->Step(kDt);
        const auto at = std::find(heard.begin(), heard.end(), taker);
        // The taker reports in the first of these steps, where it does the removing, and in none
        // after it.
        ASSERT_EQ(at != heard.end(), step == 0) << "step " << step;
        if (at != heard.end()) {
            for (auto later = at + 1; later != heard.end(); ++later) {
                EXPECT_FALSE(isOut(*later)) << "ball " << *later << " reported after it left";
            }
        }
        for (int i = 0; i < kBalls; ++i) {
            const auto times = std::count(heard.begin(), heard.end(), i);
            // In the first step a removed ball may be heard once if its turn came before the
            // taker's, or not at all if it came later. From the second step on it must be silent.
            const long most = isOut(i) ? (step == 0 ? 1 : 0) : 1;
            EXPECT_LE(times, most) << "ball " << i << ", step " << step;
            if (!isOut(i)) {
                // The balls that stay are held to exactly one report. A walk that lost its place
                // when entries were removed under it would skip one of them or visit it twice.
                EXPECT_EQ(times, 1) << "ball " << i << ", step " << step;
            }
        }
    }
    for (int i : out) EXPECT_EQ(balls[i]->GetWorld(), nullptr);
    // The counters are destroyed before the balls, so they come off here. This includes the balls
    // that are no longer in the world.
    for (int i = 0; i < kBalls; ++i) balls[i]->RemoveContactListener(&counters[i]);
}

TEST(PhysicsWorldTest, AListenerIsHeardHoweverItAndItsBodyCameAndWent) {
    // The step reads contacts only while some body of the world listens:
    // each way of coming to listen (or stopping) is followed by whether a
    // ball resting on the floor is heard.
    struct Counter : ContactListener {
        void ContactPointCallback(ContactPointEvent&) override { ++count; }
        int count = 0;
    };
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas below can't capture and are handed what they
        // work on. The ball arrives outside the world, and each arrangement has to add it.
        void (*arrange)(World& world, Ref<RigidBody>& ball, Counter (&listeners)[2]);
        bool heard;
    };
    const Case kCases[] = {
        {"listening before it enters the world",
         [](World& world, Ref<RigidBody>& ball, Counter (&l)[2]) {
             ball->AddContactListener(&l[0]);
             world.AddEntity(ball.Get());
         },
         true},
        {"listening once in the world",
         [](World& world, Ref<RigidBody>& ball, Counter (&l)[2]) {
             world.AddEntity(ball.Get());
             ball->AddContactListener(&l[0]);
         },
         true},
        {"its motion changed and back while listening",
         [](World& world, Ref<RigidBody>& ball, Counter (&l)[2]) {
             world.AddEntity(ball.Get());
             ball->AddContactListener(&l[0]);
             // The ball is keyframed for a moment and then dynamic again, without a step between.
             // Its listener has to count as before after both changes.
             ball->SetMotionType(MotionType::Keyframed);
             ball->SetMotionType(MotionType::SphereInertia);
         },
         true},
        {"the first of two listeners gone",
         [](World& world, Ref<RigidBody>& ball, Counter (&l)[2]) {
             world.AddEntity(ball.Get());
             ball->AddContactListener(&l[0]);
             ball->AddContactListener(&l[1]);
             // The listener that stays was the second one, so it has to move up into the first
             // place. The check adds both counts, so either one being heard is enough.
             ball->RemoveContactListener(&l[0]);
         },
         true},
        {"taken out and back while listening",
         [](World& world, Ref<RigidBody>& ball, Counter (&l)[2]) {
             world.AddEntity(ball.Get());
             ball->AddContactListener(&l[0]);
             world.RemoveEntity(ball.Get());
             world.AddEntity(ball.Get());
         },
         true},
        {"another listening body taken out",
         [](World& world, Ref<RigidBody>& ball, Counter (&l)[2]) {
             Ref<RigidBody> other = AddBall(world, {5.0f, 0.5f, 0.0f, 1.0f});
             other->AddContactListener(&l[1]);
             world.AddEntity(ball.Get());
             ball->AddContactListener(&l[0]);
             // The other ball leaves while its listener is still on it, and the listener comes off
             // afterwards, outside the world. Neither step may make the world believe that nobody
             // listens, since the ball at the origin still does.
             world.RemoveEntity(other.Get());
             other->RemoveContactListener(&l[1]);
         },
         true},
        {"its only listener gone",
         [](World& world, Ref<RigidBody>& ball, Counter (&l)[2]) {
             world.AddEntity(ball.Get());
             ball->AddContactListener(&l[0]);
             ball->RemoveContactListener(&l[0]);
         },
         false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Ref<World> world = MakeWorld();
        Ref<RigidBody> ground = AddGroundBox(*world);
        Ref<Shape> sphere = CreateSphereShape(0.5f);
        // Made by hand and not with AddBall, which would put it into the world before the case can
        // choose when it listens and when it enters.
        Ref<RigidBody> ball = MakeBody(sphere.Get(), MotionType::SphereInertia, {0.0f, 0.5f, 0.0f, 1.0f}, 1.0f, 0);
        ball->SetContactPointCallbackDelay(0);
        Counter listeners[2];
        c.arrange(*world, ball, listeners);
        StepN(*world, 10);
        EXPECT_EQ(listeners[0].count + listeners[1].count > 0, c.heard);
        // Takes off both listeners whichever of them the case added. Removing one that is not on
        // the body does nothing.
        for (Counter& l : listeners) ball->RemoveContactListener(&l);
    }
}

TEST(PhysicsWorldTest, ListenersKeepTheOrderTheyWereAddedInWhateverIsRemoved) {
    Ref<World> world = MakeWorld();
    Ref<RigidBody> ball = AddBall(*world, {0.0f, 0.0f, 0.0f, 1.0f});
    ContactListener a, b, c;
    using List = std::vector<ContactListener*>;
    ball->AddContactListener(&a);
    ball->AddContactListener(&b);
    ball->AddContactListener(&a);  // once only
    // A null listener is ignored and leaves no empty place in the list, as the comparison below
    // shows.
    ball->AddContactListener(nullptr);
    ball->AddContactListener(&c);
    EXPECT_EQ(ball->GetContactListeners(), (List{&a, &b, &c}));
    ball->RemoveContactListener(&a);  // the first: the next takes its place
    EXPECT_EQ(ball->GetContactListeners(), (List{&b, &c}));
    EXPECT_FALSE(ball->HasContactListener(&a));
    // Added again after its removal, it goes to the end and does not get its old place back.
    ball->AddContactListener(&a);
    ball->RemoveContactListener(&c);
    EXPECT_EQ(ball->GetContactListeners(), (List{&b, &a}));
    ball->RemoveContactListener(&b);
    ball->RemoveContactListener(&b);
    EXPECT_EQ(ball->GetContactListeners(), (List{&a}));
    EXPECT_TRUE(ball->HasContactListener(&a));
    EXPECT_FALSE(ball->HasContactListener(nullptr));
    ball->RemoveContactListener(&a);
    EXPECT_TRUE(ball->GetContactListeners().empty());
    EXPECT_FALSE(ball->HasContactListeners());
    // A list that has been emptied must take a listener again just as a new body does.
    ball->AddContactListener(&c);
    EXPECT_EQ(ball->GetContactListeners(), (List{&c}));
}

TEST(PhysicsWorldTest, WhatTheContactWalkReadsOfABodyLiesInTheBytesItFetches) {
    // The walk fetches a body's first kOwnerWalkBytes ahead of reading its
    // listeners and callback delay.
    Ref<World> world = MakeWorld();
    Ref<RigidBody> ball = AddBall(*world, {0.0f, 0.0f, 0.0f, 1.0f});
    // Fails when a change to the body's layout pushes one of these fields beyond the fetched
    // range. The results would still be right then, but the walk would read memory that it had not
    // fetched ahead.
    EXPECT_LE(pal::physics::BodyAccess::ContactWalkEnd(*ball), RigidBody::kOwnerWalkBytes);
}

TEST(PhysicsWorldTest, ContactEventsCarryBodiesNormalAndSource) {
    Ref<World> world = MakeWorld();
    Ref<RigidBody> ground = AddGroundBox(*world);
    Ref<RigidBody> ball = AddBall(*world, {0.0f, 0.6f, 0.0f, 1.0f});
    struct Recorder : ContactListener {
        void ContactPointCallback(ContactPointEvent& e) override {
            // The source tells which of the two bodies the event is reported for. Events reported
            // for the ground are passed over, so the checks below look from the ball's side.
            if (e.bodies[e.source] != self) return;
            RigidBody* other = e.bodies[1 - e.source];
            // The normal points from bodies[1] to bodies[0].
            const float towardsSelf = e.source == 0 ? e.normal.y : -e.normal.y;
            // Once false it stays false, so a single wrong event fails the test. The position must
            // lie near y = 0, the ground's top face, where the ball touches it.
            ok = ok && other == ground && towardsSelf > 0.99f && std::fabs(e.position.y) < 0.05f;
            ++count;
        }
        RigidBody* self = nullptr;
        RigidBody* ground = nullptr;
        bool ok = true;
        int count = 0;
    } recorder;
    recorder.self = ball.Get();
    recorder.ground = ground.Get();
    ball->AddContactListener(&recorder);
    StepN(*world, 20);
    // Needed because ok starts out true: without a single event the next check would pass for
    // nothing.
    EXPECT_GT(recorder.count, 0);
    EXPECT_TRUE(recorder.ok);
    ball->RemoveContactListener(&recorder);
}

TEST(PhysicsWorldTest, RaysAndLinearCastsFindTheClosestMeshTriangleWithItsKey) {
    Ref<World> world = MakeWorld();
    GroundMesh upper(4, 2.0f, 0.0f, 3);
    GroundMesh lower(4, 2.0f, -1.0f, 0);
    Ref<Shape> upperShape = upper.Build();
    Ref<Shape> lowerShape = lower.Build();
    Ref<RigidBody> a = MakeBody(upperShape.Get(), MotionType::Fixed, {0.0f, 0.0f, 0.0f, 1.0f});
    Ref<RigidBody> b = MakeBody(lowerShape.Get(), MotionType::Fixed, {0.0f, 0.0f, 0.0f, 1.0f});
    // The lower mesh goes in first, so being added first can't be why the upper one is reported.
    world->AddEntity(b.Get());
    world->AddEntity(a.Get());

    ClosestRayHitCollector ray;
    // The ray runs from y = 5 to -5 and crosses the upper mesh at half its length and the lower
    // one at 0.6. The collector has to keep the smaller fraction.
    world->CastRay({{1.3f, 5.0f, 0.4f, 1.0f}, {1.3f, -5.0f, 0.4f, 1.0f}, 0}, ray);
    ASSERT_TRUE(ray.HasHit());
    EXPECT_EQ(ray.GetHit().object, a.Get());
    EXPECT_NEAR(ray.GetHit().fraction, 0.5f, 1e-4f);
    EXPECT_NEAR(ray.GetHit().normal.y, 1.0f, 1e-4f);
    ASSERT_EQ(ray.GetHit().path.count, 1);
    const uint32_t key = ray.GetHit().path.Leaf();
    Vector4 corners[3];
    ASSERT_TRUE(upperShape->GetTriangle(key, corners));
    // Quad (2, 2) of the 4 x 4 grid is quad 10; within it (0.65, 0.2) of the
    // way lies below the diagonal, in its first triangle.
    const uint32_t triangle = key & 0x7FFFFFFFu;
    // The grid is centred on the origin, so x = 1.3 lies (1.3 + 4) / 2 = 2.65 quads in and z = 0.4
    // lies 2.2 in. That is quad 2 * 4 + 2 = 10, and with two triangles to a quad its first is
    // number 20.
    EXPECT_EQ(triangle, 20u);
    ASSERT_NE(upperShape->GetMeshMaterial(key), nullptr);
    // The upper mesh was built with three materials that follow each other from triangle to
    // triangle: 20 % 3 = 2, so the word is 0x102.
    EXPECT_EQ(upperShape->GetMeshMaterial(key)->words[2], 0x100u + triangle % 3);

    // A sphere swept down stops on the upper mesh, one radius above it.
    Ref<Shape> sphere = CreateSphereShape(0.25f);
    ClosestCdPointCollector cast;
    Collidable probe{sphere.Get(), {{}, {1.3f, 3.0f, 0.4f, 1.0f}}, 0};
    world->LinearCast(probe, {1.3f, -3.0f, 0.4f, 1.0f}, cast);
    ASSERT_TRUE(cast.HasHit());
    EXPECT_EQ(cast.GetHit().objectB, a.Get());
    // A linear cast gives its distance as a fraction of the path. The centre stops one radius
    // above the mesh, after 2.75 of 6 units, or about 0.458.
    EXPECT_NEAR(cast.GetHit().distance, (3.0f - 0.25f) / 6.0f, 2e-3f);
    EXPECT_NEAR(cast.GetHit().normal.y, 1.0f, 1e-3f);
    EXPECT_EQ(cast.GetHit().pathB.Leaf(), key);
}

TEST(PhysicsWorldTest, RaysOnAHeightFieldNameTheSampleCell) {
    Ref<World> world = MakeWorld();
    const uint32_t columns = 6;
    const uint32_t rows = 5;
    std::vector<float> heights(columns * rows, 1.0f);
    std::vector<uint32_t> table(columns * rows);
    // Each sample gets a value of its own, so a wrong column, row or stride would read a different
    // number in the check further down.
    for (uint32_t i = 0; i < table.size(); ++i) table[i] = 1000 + i;
    HeightFieldDesc desc;
    desc.columns = columns;
    desc.rows = rows;
    desc.heights = heights.data();
    // The heights are scaled as well: 1.0 * 0.5 puts the flat surface at y = 0.5. Cells are 2
    // units wide along x and 3 along z.
    desc.scale = {2.0f, 0.5f, 3.0f, 0.0f};
    desc.sampleTable = table.data();
    Ref<Shape> field = CreateHeightFieldShape(desc);
    ASSERT_TRUE(field);
    Ref<RigidBody> ground = MakeBody(field.Get(), MotionType::Fixed, {10.0f, 0.0f, 20.0f, 1.0f});
    world->AddEntity(ground.Get());
    struct Case {
        const char* name;
        float x, z;  // in the field's frame
        // Six by five samples enclose five by four cells, so the last cell is column 4, row 3.
        uint32_t column, row, triangle;
    };
    const Case kCases[] = {
        {"first cell, first triangle", 0.5f, 0.5f, 0, 0, 0},
        {"cell (3, 2), second triangle", 3 * 2.0f + 1.8f, 2 * 3.0f + 2.5f, 3, 2, 1},
        {"last cell", 4 * 2.0f + 0.2f, 3 * 3.0f + 0.2f, 4, 3, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ClosestRayHitCollector ray;
        world->CastRay({{10.0f + c.x, 9.0f, 20.0f + c.z, 1.0f}, {10.0f + c.x, -9.0f, 20.0f + c.z, 1.0f}, 0}, ray);
        ASSERT_TRUE(ray.HasHit());
        // The ray is 18 units long and meets the surface after 8.5 of them, at a fraction of about
        // 0.472.
        EXPECT_NEAR(ray.GetHit().fraction, (9.0f - 0.5f) / 18.0f, 1e-4f);
        const uint32_t key = ray.GetHit().path.Leaf();
        // The key packs the triangle into bit 0, the column into the 15 bits above it and the row
        // from bit 16 on. Cell (3, 2) with its second triangle is (2 << 16) | (3 << 1) | 1 =
        // 0x20007.
        EXPECT_EQ((key >> 1) & 0x7FFFu, c.column);
        EXPECT_EQ(key >> 16, c.row);
        EXPECT_EQ(key & 1u, c.triangle);
        Vector4 t[3];
        ASSERT_TRUE(field->GetTriangle(key, t));
        // The struck point lies inside the triangle the key names (in x, z).
        auto side = [&](const Vector4& p, const Vector4& q) {
            return (q.x - p.x) * (c.z - p.z) - (q.z - p.z) * (c.x - p.x);
        };
        // Each value tells on which side of an edge the point lies. Inside the triangle the three
        // agree in sign, all positive or all negative depending on the winding, and zero means
        // that the point is on an edge.
        const float s0 = side(t[0], t[1]), s1 = side(t[1], t[2]), s2 = side(t[2], t[0]);
        EXPECT_TRUE((s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0));
        // Samples are stored row by row with the number of samples, not cells, as the stride: cell
        // (3, 2) reads index 3 + 2 * 6 = 15, which holds 1015.
        EXPECT_EQ(field->GetSampleTable()[c.column + c.row * columns], 1000 + c.column + c.row * columns);
    }
    // A sphere swept down names the same cell.
    Ref<Shape> sphere = CreateSphereShape(0.2f);
    ClosestCdPointCollector cast;
    // The same place as the second case: 7.8 / 2 falls into column 3 and 8.5 / 3 into row 2.
    world->LinearCast({sphere.Get(), {{}, {10.0f + 7.8f, 5.0f, 20.0f + 8.5f, 1.0f}}, 0},
                      {10.0f + 7.8f, -5.0f, 20.0f + 8.5f, 1.0f}, cast);
    ASSERT_TRUE(cast.HasHit());
    EXPECT_EQ((cast.GetHit().pathB.Leaf() >> 1) & 0x7FFFu, 3u);
    EXPECT_EQ(cast.GetHit().pathB.Leaf() >> 16, 2u);
}

TEST(PhysicsWorldTest, KeyPathsFollowContainersDownToTheLeaf) {
    Ref<World> world = MakeWorld();
    GroundMesh mesh(2, 1.0f, 0.0f);
    Ref<Shape> meshShape = mesh.Build();
    Ref<Shape> box = CreateBoxShape({0.5f, 0.5f, 0.5f, 0.0f});
    Transform lifted;
    lifted.translation = {0.0f, 3.0f, 0.0f, 1.0f};
    Ref<Shape> moved = CreateTransformShape(box.Get(), lifted);
    const Shape* children[] = {meshShape.Get(), moved.Get()};
    Ref<Shape> list = CreateListShape(children, 2);
    Ref<RigidBody> body = MakeBody(list.Get(), MotionType::Fixed, {0.0f, 0.0f, 0.0f, 1.0f});
    world->AddEntity(body.Get());

    ClosestRayHitCollector onBox;
    // Box and mesh both lie under this ray. The box, raised by 3, has its top at 3.5 and so is met
    // first.
    world->CastRay({{0.1f, 9.0f, 0.1f, 1.0f}, {0.1f, -9.0f, 0.1f, 1.0f}, 0}, onBox);
    ASSERT_TRUE(onBox.HasHit());
    // One key for each container on the way down: the first picks the list's child and the second
    // the child within that one.
    ASSERT_EQ(onBox.GetHit().path.count, 2);
    EXPECT_EQ(onBox.GetHit().path.keys[0], 1u);  // the transform shape
    EXPECT_EQ(onBox.GetHit().path.keys[1], 0u);  // its only child
    EXPECT_NEAR(onBox.GetHit().fraction, (9.0f - 3.5f) / 18.0f, 1e-4f);

    ClosestRayHitCollector onMesh;
    // Starts below the raised box and beside it, so the mesh alone is in the way. The second key
    // then names a triangle.
    world->CastRay({{0.7f, 1.0f, -0.7f, 1.0f}, {0.7f, -1.0f, -0.7f, 1.0f}, 0}, onMesh);
    ASSERT_TRUE(onMesh.HasHit());
    ASSERT_EQ(onMesh.GetHit().path.count, 2);
    EXPECT_EQ(onMesh.GetHit().path.keys[0], 0u);
    ChildShapeBuffer buffer;
    // The child is asked for with a buffer that the caller provides. Keep the buffer in scope for
    // as long as the returned shape is used.
    const Shape* triangle = meshShape->GetChild(onMesh.GetHit().path.keys[1], buffer);
    ASSERT_NE(triangle, nullptr);
    EXPECT_EQ(triangle->GetType(), ShapeType::Triangle);
}

// Mixes the position and rotation of each body into one number, so that two runs can be compared
// bit for bit. The order of the world's list counts too: the same bodies listed in another order
// give another hash.
uint64_t HashWorld(const World& world) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](float f) {
        // Works on the bits and not on the value, so even a difference in the last digit or
        // between 0.0 and -0.0 changes the result. The multiplication wraps around, which is
        // defined for unsigned numbers.
        h ^= std::bit_cast<uint32_t>(f);
        h *= 1099511628211ull;
    };
    for (RigidBody* body : world.GetEntities()) {
        const Vector4 p = body->GetPosition();
        const Quat q = body->GetRotation();
        for (float f : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) mix(f);
    }
    return h;
}

// Drops 40 turning boxes on a mesh and returns the hash of where they are after five seconds.
// World, shapes and bodies are built anew in each call, so two calls share no objects.
uint64_t RunPile() {
    Ref<World> world = MakeWorld();
    GroundMesh ground(8, 4.0f, 0.0f);
    Ref<Shape> groundShape = ground.Build();
    Ref<RigidBody> floor = MakeBody(groundShape.Get(), MotionType::Fixed, {0.0f, 0.0f, 0.0f, 1.0f});
    world->AddEntity(floor.Get());
    Ref<Shape> box = CreateBoxShape({0.4f, 0.3f, 0.5f, 0.0f});
    for (int i = 0; i < 40; ++i) {
        // Boxes 0.6 high start 0.7 apart in y, so none overlap at first. The shifts in x and z
        // repeat every 4 and 3 boxes, which makes the tower topple and gives many contacts at
        // once.
        Ref<RigidBody> b = MakeBody(box.Get(), MotionType::BoxInertia,
                                    {0.3f * static_cast<float>(i % 4), 1.0f + 0.7f * static_cast<float>(i), 0.2f * static_cast<float>(i % 3), 1.0f});
        b->SetAngularVelocity({0.1f * static_cast<float>(i % 5), 0.0f, 0.3f, 0.0f});
        world->AddEntity(b.Get());
    }
    StepN(*world, 300);
    return HashWorld(*world);
}

TEST(PhysicsWorldTest, TheStateAfter300StepsIsTheSameInTwoRuns) { EXPECT_EQ(RunPile(), RunPile()); }

TEST(PhysicsWorldTest, AddingHoldsAReferenceAndRemoveAllKeepsTheFixedBody) {
    Ref<World> world = MakeWorld();
    Ref<RigidBody> ball = AddBall(*world, {0.0f, 0.0f, 0.0f, 1.0f});
    Ref<AabbPhantom> phantom = AabbPhantom::Create({{-1, -1, -1, 0}, {1, 1, 1, 0}}, 0);
    Ref<RigidBody> other = AddBall(*world, {3.0f, 0.0f, 0.0f, 1.0f});
    Ref<Constraint> joint = Constraint::CreateBallAndSocket(ball.Get(), other.Get(), {1.5f, 0.0f, 0.0f, 1.0f});
    ASSERT_TRUE(joint);
    world->AddPhantom(phantom.Get());
    world->AddConstraint(joint.Get());
    EXPECT_EQ(ball->GetReferenceCount(), 3);  // ours, the world's, the joint's
    // Adding the ball a second time is refused and must not take another reference. Otherwise the
    // count after RemoveAll would be 3 and not 2.
    EXPECT_FALSE(world->AddEntity(ball.Get()));
    world->RemoveAll();
    // The joint has left the world but still exists and still holds its two bodies, so our
    // reference and the joint's remain.
    EXPECT_EQ(ball->GetReferenceCount(), 2);
    EXPECT_EQ(ball->GetWorld(), nullptr);
    EXPECT_EQ(phantom->GetWorld(), nullptr);
    EXPECT_EQ(joint->GetWorld(), nullptr);
    EXPECT_TRUE(world->GetEntities().empty());
    ASSERT_NE(world->GetFixedBody(), nullptr);
    EXPECT_EQ(world->GetFixedBody()->GetWorld(), world.Get());
    EXPECT_EQ(world->GetFixedBody()->GetMotionType(), MotionType::Fixed);
}

TEST(PhysicsWorldTest, BodiesTakenOutInAnyOrderLeaveExactlyTheOthers) {
    // Taken out from the middle, the end, the front and again one that was
    // moved into a freed place, with bodies added between: the world's list
    // is always the bodies in it, each of which can still be taken out.
    Ref<World> world = MakeWorld();
    std::vector<Ref<RigidBody>> bodies;
    std::vector<RigidBody*> in;
    auto add = [&] {
        bodies.push_back(AddBall(*world, {3.0f * static_cast<float>(bodies.size()), 0.0f, 0.0f, 1.0f}));
        in.push_back(bodies.back().Get());
    };
    // Takes out one body, tries it again and compares the world's list with the expected one. An
    // ASSERT that fails in this lambda leaves the lambda only, not the whole test.
    auto remove = [&](size_t k) {
        ASSERT_TRUE(world->RemoveEntity(bodies[k].Get()));
        EXPECT_EQ(bodies[k]->GetWorld(), nullptr);
        EXPECT_FALSE(world->RemoveEntity(bodies[k].Get())) << "only once";
        in.erase(std::find(in.begin(), in.end(), bodies[k].Get()));
        std::vector<RigidBody*> listed = world->GetEntities();
        std::vector<RigidBody*> expected = in;
        // Both lists are sorted by address because the world doesn't promise an order after a
        // removal. What has to match is which bodies are in it.
        std::sort(listed.begin(), listed.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(listed, expected) << "after taking out body " << k;
    };
    for (int i = 0; i < 6; ++i) add();
    // If the last entry fills each freed place, taking out 2 moves 5 there and taking out 5 moves
    // 4 there. Body 4 then stands where it was not added, and the later removals must still find
    // it.
    remove(2);
    remove(5);
    remove(0);
    add();
    remove(4);  // moved into a freed place
    remove(6);
    remove(1);
    remove(3);
    EXPECT_TRUE(world->GetEntities().empty());
    // One reference is left, the vector's own. The world has given back exactly one for each body,
    // moved or not.
    for (const Ref<RigidBody>& body : bodies) EXPECT_EQ(body->GetReferenceCount(), 1);
}

TEST(PhysicsWorldTest, BodiesBeyondTheBroadPhaseBoundsGoOnSimulating) {
    Ref<World> world = MakeWorld();
    Ref<RigidBody> far = AddBall(*world, {1500.0f, 2000.0f, -1200.0f, 1.0f});
    StepN(*world, 10);
    EXPECT_EQ(far->GetWorld(), world.Get());
    EXPECT_LT(far->GetPosition().y, 2000.0f);
    // Ten steps of free fall give -14.7 * 10 / 60 = -2.45, the same as for a body near the origin.
    EXPECT_NEAR(far->GetLinearVelocity().y, -14.7f * 10.0f / 60.0f, 1e-3f);
}

TEST(PhysicsWorldTest, TheFilterDecidesWhichBodiesTouch) {
    Ref<GroupFilter> filter = GroupFilter::Create();
    filter->DisableCollisionsBetween(1, 2);
    struct Case {
        const char* name;
        bool installed;
        uint32_t groundLayer;
        bool passes;
    };
    const Case kCases[] = {
        {"disabled pair", true, 2, true},
        {"enabled pair", true, 3, false},
        {"no filter: everything collides", false, 2, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Ref<World> world = MakeWorld();
        if (c.installed) world->SetCollisionFilter(filter.Get());
        Ref<RigidBody> ground = AddGroundBox(*world, 0.0f, c.groundLayer);
        Ref<RigidBody> ball = AddBall(*world, {0.0f, 1.0f, 0.0f, 1.0f}, 1);
        StepN(*world, 60);
        // The ball is in layer 1 throughout. When it passes it has fallen about 7 units after one
        // second, and when it is held it stays near 0.5.
        EXPECT_EQ(ball->GetPosition().y < -1.0f, c.passes);
    }
    // A filter installed on a running world re-checks its pairs at once.
    Ref<World> world = MakeWorld();
    Ref<RigidBody> ground = AddGroundBox(*world, 0.0f, 2);
    Ref<RigidBody> ball = AddBall(*world, {0.0f, 0.5f, 0.0f, 1.0f}, 1);
    StepN(*world, 30);
    EXPECT_NEAR(ball->GetPosition().y, 0.5f, 0.05f);
    world->SetCollisionFilter(filter.Get());
    // The ball has been lying still and a sleeping body is not moved, so it is woken to let the
    // new filter show its effect.
    ball->Activate();
    StepN(*world, 60);
    EXPECT_LT(ball->GetPosition().y, -1.0f);
    // A changed filter word takes effect when the object is re-filtered.
    ball->SetPositionAndRotation({0.0f, 1.0f, 0.0f, 1.0f}, {});
    ball->SetLinearVelocity({});
    // The ball moves from layer 1 to layer 3, and the filter turned off the pair 1 and 2 alone, so
    // the floor of layer 2 must hold it again.
    ball->SetCollisionFilterInfo(3);
    world->UpdateCollisionFilterOnObject(ball.Get());
    StepN(*world, 60);
    EXPECT_NEAR(ball->GetPosition().y, 0.5f, 0.05f);
}

TEST(PhysicsWorldTest, GroupFilterUsesSubSystemsWithinASystemGroup) {
    Ref<GroupFilter> filter = GroupFilter::Create();
    filter->DisableCollisionsBetween(6, 6);
    const uint32_t group = filter->GetNewSystemGroup();
    EXPECT_EQ(group, 1u);
    EXPECT_EQ(filter->GetNewSystemGroup(), 2u);
    struct Case {
        const char* name;
        uint32_t a, b;
        bool enabled;
    };
    // CalcFilterInfo is given a layer, a system group, the object's own id and the id it doesn't
    // collide with. In the third case the second word refuses id 2, which is the first word's own
    // id, so the pair is off although the first word refuses nothing that matters.
    const Case kCases[] = {
        {"layers decide outside a group", GroupFilter::CalcFilterInfo(6), GroupFilter::CalcFilterInfo(6), false},
        {"same group: ids decide, not layers", GroupFilter::CalcFilterInfo(6, 1, 2, 0),
         GroupFilter::CalcFilterInfo(6, 1, 3, 0), true},
        {"b does not collide with a's id", GroupFilter::CalcFilterInfo(6, 1, 2, 0),
         GroupFilter::CalcFilterInfo(6, 1, 3, 2), false},
        {"a does not collide with b's id", GroupFilter::CalcFilterInfo(0, 1, 2, 3),
         GroupFilter::CalcFilterInfo(0, 1, 3, 0), false},
        {"other groups: layers decide", GroupFilter::CalcFilterInfo(0, 1, 2, 3),
         GroupFilter::CalcFilterInfo(0, 2, 3, 2), true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(filter->IsCollisionEnabled(c.a, c.b), c.enabled);
        // Asked with the words swapped as well, since one object refusing the other must be enough
        // in either order.
        EXPECT_EQ(filter->IsCollisionEnabled(c.b, c.a), c.enabled);
    }
}

TEST(PhysicsWorldTest, PhantomsSenseWithoutTouching) {
    Ref<World> world = MakeWorld(0.0f);
    Ref<RigidBody> ball = AddBall(*world, {0.0f, 0.0f, 0.0f, 1.0f});
    Ref<RigidBody> far = AddBall(*world, {10.0f, 0.0f, 0.0f, 1.0f});
    Ref<AabbPhantom> box = AabbPhantom::Create({{-0.2f, -0.2f, -0.2f, 0}, {0.2f, 0.2f, 0.2f, 0}}, 0);
    std::vector<WorldObject*> overlaps;
    box->GetOverlappingObjects(overlaps);
    EXPECT_TRUE(overlaps.empty());  // outside a world
    world->AddPhantom(box.Get());
    box->GetOverlappingObjects(overlaps);
    ASSERT_EQ(overlaps.size(), 1u);
    EXPECT_EQ(overlaps[0], ball.Get());
    // The box now spans 9 to 9.8 along x and reaches into the far ball, which begins at 9.5, while
    // the near ball is left behind. The overlaps follow without a step of the world.
    box->SetAabb({{9.0f, -1.0f, -1.0f, 0}, {9.8f, 1.0f, 1.0f, 0}});
    // The vector still holds the last answer. The call replaces what is in it, so the size is 1
    // again and not 2.
    box->GetOverlappingObjects(overlaps);
    ASSERT_EQ(overlaps.size(), 1u);
    EXPECT_EQ(overlaps[0], far.Get());
    // The same box again leaves the broad phase alone; the first one again
    // is taken up.
    box->SetAabb({{9.0f, -1.0f, -1.0f, 0}, {9.8f, 1.0f, 1.0f, 0}});
    box->GetOverlappingObjects(overlaps);
    ASSERT_EQ(overlaps.size(), 1u);
    EXPECT_EQ(overlaps[0], far.Get());
    box->SetAabb({{-0.2f, -0.2f, -0.2f, 0}, {0.2f, 0.2f, 0.2f, 0}});
    box->GetOverlappingObjects(overlaps);
    ASSERT_EQ(overlaps.size(), 1u);
    EXPECT_EQ(overlaps[0], ball.Get());

    // A shape phantom inside the ball neither stops it nor is moved.
    Ref<Shape> probe = CreateSphereShape(0.3f);
    Ref<ShapePhantom> sensor = ShapePhantom::Create(probe.Get(), {{}, {0.6f, 0.0f, 0.0f, 1.0f}}, 0);
    world->AddPhantom(sensor.Get());
    ClosestCdPointCollector closest;
    sensor->GetClosestPoints(closest, 0.1f);
    ASSERT_TRUE(closest.HasHit());
    EXPECT_EQ(closest.GetHit().objectB, ball.Get());
    // The centres are 0.6 apart and the radii add up to 0.8, so the spheres overlap by 0.2 and the
    // distance is negative. The normal points from the ball to the sensor, and the point lies on
    // the ball's surface at x = 0.5.
    EXPECT_NEAR(closest.GetHit().distance, -0.2f, 1e-3f);
    EXPECT_NEAR(closest.GetHit().normal.x, 1.0f, 1e-3f);
    EXPECT_NEAR(closest.GetHit().position.x, 0.5f, 1e-3f);
    ball->SetLinearVelocity({1.0f, 0.0f, 0.0f, 0.0f});
    StepN(*world, 30);
    // One unit per second for half a second. A sensor that touched the ball would have slowed it
    // or pushed it back.
    EXPECT_NEAR(ball->GetPosition().x, 0.5f, 1e-3f);
    EXPECT_NEAR(sensor->GetTransform().translation.x, 0.6f, 1e-6f);
}

// Every object a broad-phase query hands over, in order.
struct Gather : BroadPhaseCollector {
    // Returns 1 so that the query goes on to the following objects and the collector receives
    // every one of them.
    float AddBroadPhaseHit(WorldObject* o) override {
        hits.push_back(o);
        return 1.0f;
    }
    std::vector<WorldObject*> hits;
};

// A collector may query the world again for each object it is handed:
// both the inner queries and the outer one (by box and by swept box, without
// a scratch of their own) see every object, in creation order.
TEST(PhysicsWorldTest, AQueryInsideACollectorAndTheOneAroundItBothSeeEveryObject) {
    Ref<World> world = MakeWorld(0.0f);
    std::vector<WorldObject*> made;
    std::vector<Ref<RigidBody>> balls;
    for (int i = 0; i < 5; ++i) {
        balls.push_back(AddBall(*world, {2.0f * static_cast<float>(i), 0.0f, 0.0f, 1.0f}));
        made.push_back(balls.back().Get());
    }
    struct Nested : BroadPhaseCollector {
        World* world = nullptr;
        bool swept = false;
        std::vector<WorldObject*> outer;
        std::vector<std::vector<WorldObject*>> inner;
        float AddBroadPhaseHit(WorldObject* o) override {
            outer.push_back(o);
            // Each inner query gets a collector of its own, so its hits can be compared one by one
            // while the outer query is still handing over objects.
            Gather g;
            if (swept) world->CastAabb({-2.0f, 0.0f, 0.0f, 1.0f}, {10.0f, 0.0f, 0.0f, 1.0f}, {0.1f, 0.1f, 0.1f, 0}, g);
            else world->QueryAabb({{-2.0f, -1.0f, -1.0f, 0}, {10.0f, 1.0f, 1.0f, 0}}, g);
            inner.push_back(g.hits);
            return 1.0f;
        }
    };
    for (bool swept : {false, true}) {
        SCOPED_TRACE(swept ? "swept box" : "box");
        // The second round shows that a nested query leaves nothing behind in the world that would
        // change the next one.
        for (int round = 0; round < 2; ++round) {
            Nested nested;
            nested.world = world.Get();
            nested.swept = swept;
            if (swept) world->CastAabb({-2.0f, 0.0f, 0.0f, 1.0f}, {10.0f, 0.0f, 0.0f, 1.0f}, {0.1f, 0.1f, 0.1f, 0}, nested);
            else world->QueryAabb({{-2.0f, -1.0f, -1.0f, 0}, {10.0f, 1.0f, 1.0f, 0}}, nested);
            EXPECT_EQ(nested.outer, made);
            ASSERT_EQ(nested.inner.size(), made.size());
            for (const std::vector<WorldObject*>& hits : nested.inner) EXPECT_EQ(hits, made);
        }
    }
}

TEST(PhysicsWorldTest, CastAabbFindsWhatTheSweptBoxMeets) {
    Ref<World> world = MakeWorld(0.0f);
    Ref<RigidBody> onPath = AddBall(*world, {5.0f, 1.0f, 0.0f, 1.0f});
    Ref<RigidBody> offPath = AddBall(*world, {5.0f, 4.0f, 0.0f, 1.0f});
    Ref<RigidBody> behind = AddBall(*world, {-5.0f, 0.0f, 0.0f, 1.0f});
    Gather narrow;
    // The box sweeps y from -0.1 to 0.1, and the nearest ball on the way begins at 0.5, so nothing
    // is met.
    world->CastAabb({0.0f, 0.0f, 0.0f, 1.0f}, {10.0f, 0.0f, 0.0f, 1.0f}, {0.1f, 0.1f, 0.1f, 0.0f}, narrow);
    EXPECT_TRUE(narrow.hits.empty());
    Gather wide;
    // With a half size of 1 the sweep reaches up to y = 1 and into the ball at 0.5 to 1.5. The
    // higher ball begins at 3.5, and the one behind ends at -4.5, short of the sweep's start.
    world->CastAabb({0.0f, 0.0f, 0.0f, 1.0f}, {10.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 0.0f}, wide);
    ASSERT_EQ(wide.hits.size(), 1u);
    EXPECT_EQ(wide.hits[0], onPath.Get());
    Gather still;
    // Start and end are the same, which makes the sweep a plain box test. It must not be lost for
    // having no length.
    world->CastAabb({-5.0f, 0.5f, 0.0f, 1.0f}, {-5.0f, 0.5f, 0.0f, 1.0f}, {0.2f, 0.2f, 0.2f, 0.0f}, still);
    ASSERT_EQ(still.hits.size(), 1u);
    EXPECT_EQ(still.hits[0], behind.Get());
}

// Box phantoms live outside the library's world, in a tree whose leaves
// reach kBoxPhantomMargin past their boxes: the box and ray queries answer
// by the phantom's own box wherever its leaf is, after small moves (inside
// the leaf) and long ones, and not after it was taken out.
TEST(PhysicsWorldTest, BoxPhantomsAreFoundByTheirOwnBoxes) {
    Ref<World> world = MakeWorld(0.0f);
    Ref<RigidBody> ball = AddBall(*world, {20.0f, 0.0f, 0.0f, 1.0f});
    // Taken before the phantom is added, so that the comparison shows that the phantom adds
    // nothing to the library's world.
    const int libraryObjects = world->Native()->world.getNumCollisionObjects();
    Ref<AabbPhantom> box = AabbPhantom::Create({{-1.0f, -1.0f, -1.0f, 0}, {1.0f, 1.0f, 1.0f, 0}}, 0);
    world->AddPhantom(box.Get());
    EXPECT_EQ(world->Native()->world.getNumCollisionObjects(), libraryObjects);
    EXPECT_EQ(box->Native()->object->getBroadphaseHandle(), nullptr);
    QueryScratch scratch;
    // What each query finds of the phantom, with the box's centre at x.
    auto check = [&](float x) {
        SCOPED_TRACE(x);
        // Queries that stop `gap` short of the box, inside the leaf.
        const float gap = 0.5f * kBoxPhantomMargin;
        const float h = 0.2f * kBoxPhantomMargin;
        // The phantom spans x - 1 to x + 1. A box beside it begins at x + 1 + gap, outside the
        // phantom but inside its leaf, so it must not be found. The wide sweep dips below the top
        // only while 0.7 * kBoxPhantomMargin is less than its half size of 0.4.
        struct Query {
            const char* name;
            Vector4 from, to, half;
            bool found;
        };
        const Query kQueries[] = {
            {"a box touching it", {x + 1.5f, 0.0f, 0.0f, 1.0f}, {x + 1.5f, 0.0f, 0.0f, 1.0f}, {0.6f, 0.1f, 0.1f, 0}, true},
            {"a box beside it", {x + 1.5f + gap, 0.0f, 0.0f, 1.0f}, {x + 1.5f + gap, 0.0f, 0.0f, 1.0f}, {0.5f, 0.1f, 0.1f, 0}, false},
            {"a sweep through it", {x - 5.0f, 0.5f, 0.0f, 1.0f}, {x + 5.0f, 0.5f, 0.0f, 1.0f}, {0.1f, 0.1f, 0.1f, 0}, true},
            {"a sweep passing over it", {x - 5.0f, 1.0f + gap + h, 0.0f, 1.0f}, {x + 5.0f, 1.0f + gap + h, 0.0f, 1.0f}, {h, h, h, 0}, false},
            {"a wide sweep grazing it", {x - 5.0f, 1.0f + gap + h, 0.0f, 1.0f}, {x + 5.0f, 1.0f + gap + h, 0.0f, 1.0f}, {0.4f, 0.4f, 0.4f, 0}, true},
            {"a sweep stopping short", {x - 5.0f, 0.0f, 0.0f, 1.0f}, {x - 1.0f - gap, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 0}, false},
        };
        for (const Query& q : kQueries) {
            SCOPED_TRACE(q.name);
            // Each query runs without a scratch and with one that is shared by all calls, so what
            // an earlier query left in the scratch must not change a later answer.
            for (QueryScratch* with : {static_cast<QueryScratch*>(nullptr), &scratch}) {
                Gather gather;
                world->CastAabb(q.from, q.to, q.half, gather, with);
                // Exactly one report counts as found, so a phantom handed over twice fails too.
                const bool found = std::count(gather.hits.begin(), gather.hits.end(), box.Get()) == 1;
                EXPECT_EQ(found, q.found) << (with ? "with a scratch" : "without a scratch");
            }
        }
    };
    check(0.0f);
    for (int i = 1; i <= 8; ++i) {
        // Small steps, most within the leaf, then a jump.
        const float x = 0.3f * kBoxPhantomMargin * static_cast<float>(i);
        // At 0.3 of the margin a move, three moves (0.9) stay within a leaf that reaches one
        // margin out, and the fourth (1.2) leaves it. Both ways of updating the tree are passed
        // through.
        box->SetAabb({{x - 1.0f, -1.0f, -1.0f, 0}, {x + 1.0f, 1.0f, 1.0f, 0}});
        check(x);
    }
    box->SetAabb({{19.0f, -1.0f, -1.0f, 0}, {21.0f, 1.0f, 1.0f, 0}});
    check(20.0f);
    std::vector<WorldObject*> overlaps;
    box->GetOverlappingObjects(overlaps);
    ASSERT_EQ(overlaps.size(), 1u);
    EXPECT_EQ(overlaps[0], ball.Get());
    world->RemovePhantom(box.Get());
    Gather after;
    world->QueryAabb({{15.0f, -5.0f, -5.0f, 0}, {25.0f, 5.0f, 5.0f, 0}}, after);
    ASSERT_EQ(after.hits.size(), 1u);
    EXPECT_EQ(after.hits[0], ball.Get());
    world->AddPhantom(box.Get());
    Gather again;
    world->QueryAabb({{15.0f, -5.0f, -5.0f, 0}, {25.0f, 5.0f, 5.0f, 0}}, again);
    // The ball and the phantom: a phantom that was taken out can go back in and is found at its
    // last box.
    EXPECT_EQ(again.hits.size(), 2u);
}

// The broad phase's trees hold the objects in an order their moves shaped
// (the step's helpers, the pose workers); every query meets them in the
// order they were made instead, so that whatever keeps the first of equal
// hits keeps the same one. Balls on a line, taken out and put back last
// first, and a box phantom made before them, asked by every query.
TEST(PhysicsWorldTest, EveryQueryMeetsTheObjectsInTheOrderTheyWereMade) {
    Ref<World> world = MakeWorld(0.0f);
    Ref<AabbPhantom> phantom = AabbPhantom::Create({{-4.0f, -1.0f, -1.0f, 0}, {4.0f, 1.0f, 1.0f, 0}}, 0);
    std::vector<Ref<RigidBody>> balls;
    // Made out of their order along the line, so that neither a tree's
    // order nor the ray's order along it is the order they were made in.
    for (const float x : {0.5f, -2.5f, 2.5f, -1.5f, 1.5f, -0.5f}) balls.push_back(AddBall(*world, {x, 0.0f, 0.0f, 1.0f}));
    for (const Ref<RigidBody>& ball : balls) world->RemoveEntity(ball.Get());
    // Put back in the reverse of the order they were made in, so an answer that followed the order
    // of entry would come out backwards.
    for (auto it = balls.rbegin(); it != balls.rend(); ++it) world->AddEntity(it->Get());
    world->AddPhantom(phantom.Get());
    std::vector<WorldObject*> bodies;
    for (const Ref<RigidBody>& ball : balls) bodies.push_back(ball.Get());
    // The phantom was the last to enter the world but the first to be made, so it heads the
    // expected list.
    std::vector<WorldObject*> all{phantom.Get()};
    all.insert(all.end(), bodies.begin(), bodies.end());

    // The objects a ray or point query reports, each once, in its order.
    struct Seen final : RayHitCollector, CdPointCollector {
        void AddRayHit(const RayHit& hit) override { Note(hit.object); }
        void AddCdPoint(const CdPoint& point) override { Note(point.objectB); }
        void Note(WorldObject* object) {
            // A query may report several points on one object in a row, and these count once. An
            // object that comes up again after another one is noted twice and fails the
            // comparison.
            if (objects.empty() || objects.back() != object) objects.push_back(object);
        }
        std::vector<WorldObject*> objects;
    };
    // Reaches from -3.5 to 3.5 and so through all six balls, whose outermost edges lie at -3 and
    // 3.
    Ref<Shape> bar = CreateBoxShape({3.5f, 0.2f, 0.2f, 0.0f});
    Ref<Shape> pellet = CreateSphereShape(0.1f);
    QueryScratch scratch;
    struct Query {
        const char* name;
        std::vector<WorldObject*> (*run)(World&, QueryScratch&, const Shape*, const Shape*);
        // Rays, closest points and linear casts expect the bodies alone. The queries by box also
        // hand over the phantom.
        const std::vector<WorldObject*>* expected;
    };
    const Query kQueries[] = {
        {"a box", [](World& w, QueryScratch&, const Shape*, const Shape*) {
             Gather g;
             w.QueryAabb({{-3.0f, -0.2f, -0.2f, 0}, {3.0f, 0.2f, 0.2f, 0}}, g);
             return g.hits;
         }, &all},
        {"a swept box", [](World& w, QueryScratch&, const Shape*, const Shape*) {
             Gather g;
             w.CastAabb({-5.0f, 0.0f, 0.0f, 1.0f}, {5.0f, 0.0f, 0.0f, 1.0f}, {0.1f, 0.1f, 0.1f, 0}, g);
             return g.hits;
         }, &all},
        {"a swept box with a scratch", [](World& w, QueryScratch& scratch, const Shape*, const Shape*) {
             Gather g;
             w.CastAabb({-5.0f, 0.0f, 0.0f, 1.0f}, {5.0f, 0.0f, 0.0f, 1.0f}, {0.1f, 0.1f, 0.1f, 0}, g, &scratch);
             return g.hits;
         }, &all},
        {"a box standing still, with a scratch", [](World& w, QueryScratch& scratch, const Shape*, const Shape*) {
             Gather g;
             w.CastAabb({0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {3.0f, 0.2f, 0.2f, 0}, g, &scratch);
             return g.hits;
         }, &all},
        {"a ray", [](World& w, QueryScratch&, const Shape*, const Shape*) {
             Seen seen;
             w.CastRay({{-5.0f, 0.0f, 0.0f, 1.0f}, {5.0f, 0.0f, 0.0f, 1.0f}, 0}, seen);
             return seen.objects;
         }, &bodies},
        {"closest points", [](World& w, QueryScratch&, const Shape* barShape, const Shape*) {
             Seen seen;
             w.GetClosestPoints({barShape, {}, 0}, seen);
             return seen.objects;
         }, &bodies},
        {"a linear cast", [](World& w, QueryScratch&, const Shape*, const Shape* pelletShape) {
             Seen seen;
             Collidable probe{pelletShape, {}, 0};
             probe.transform.translation = {-5.0f, 0.0f, 0.0f, 1.0f};
             w.LinearCast(probe, {5.0f, 0.0f, 0.0f, 1.0f}, seen);
             return seen.objects;
         }, &bodies},
    };
    for (const Query& q : kQueries) {
        SCOPED_TRACE(q.name);
        EXPECT_EQ(q.run(*world, scratch, bar.Get(), pellet.Get()), *q.expected);
    }
    world->RemovePhantom(phantom.Get());
}

TEST(PhysicsWorldTest, CharacterSupportFollowsTheGroundUnderIt) {
    Ref<World> world = MakeWorld();
    Ref<RigidBody> ground = AddGroundBox(*world);
    // A 45-degree ramp beside it.
    Ref<Shape> ramp = CreateBoxShape({2.0f, 0.2f, 2.0f, 0.0f});
    Ref<RigidBody> slope = MakeBody(ramp.Get(), MotionType::Fixed, {30.0f, 0.0f, 0.0f, 1.0f});
    // A turn of -45 degrees about z, written with half the angle, pi / 8 = 0.3927. It carries the
    // top face's normal from (0, 1, 0) to (s, s, 0).
    slope->SetRotation({0.0f, 0.0f, std::sin(-0.3926991f), std::cos(-0.3926991f)});
    world->AddEntity(slope.Get());
    struct Case {
        const char* name;
        Vector4 at;
        float maxSlope;
        int32_t state;
        float normalY;
    };
    // The capsule's lower sphere (radius 0.4, centre 0.4 above the body's
    // origin) 0.01 off the ramp's top face, whose normal is (s, s, 0).
    const float s = 0.70710677f;
    // From the ramp's centre along the normal it is 0.2 to the top face, 0.4 for the sphere's
    // radius and 0.01 of air, 0.61 together. The body's origin lies 0.4 below the sphere's centre,
    // hence the subtraction in y.
    const Vector4 onRamp{30.0f + 0.61f * s, 0.61f * s - 0.4f, 0.0f, 1.0f};
    // 45 degrees are about 0.785 radians, between the limits 0.5 and 1.0 of the two ramp cases, so
    // the same place gives sliding under one and support under the other.
    const Case kCases[] = {
        {"standing", {0.0f, 0.02f, 0.0f, 1.0f}, 1.0f, kSupported, 1.0f},
        {"in the air", {0.0f, 2.0f, 0.0f, 1.0f}, 1.0f, kUnsupported, 0.0f},
        {"on a slope steeper than allowed", onRamp, 0.5f, kSliding, s},
        {"on a slope it may walk", onRamp, 1.0f, kSupported, s},
    };
    Ref<Shape> capsule = CreateCapsuleShape({0.0f, 0.4f, 0.0f, 0.0f}, {0.0f, 1.4f, 0.0f, 0.0f}, 0.4f);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CharacterInfo info;
        info.shape = capsule;
        info.maxSlope = c.maxSlope;
        info.position = c.at;
        Ref<CharacterRigidBody> character = CharacterRigidBody::Create(info);
        ASSERT_TRUE(character);
        world->AddEntity(character->GetRigidBody());
        SurfaceInfo surface;
        // Asked straight after the character entered, without a step, so the answer comes from
        // where it stands and not from contacts of an earlier step.
        character->CheckSupport(kDt, surface);
        EXPECT_EQ(surface.supportedState, c.state);
        if (c.state != kUnsupported) {
            EXPECT_NEAR(surface.normal.y, c.normalY, 1e-2f);
        }
        // The world is shared by the cases, so a character left in it could be found by the next
        // one.
        world->RemoveEntity(character->GetRigidBody());
    }
}

// A character set to 24 units per second every step (a rolling soldier)
// against a fixed block 1 thick: the contacts stop it at the block's face
// and never turn it.
TEST(PhysicsWorldTest, AFastCharacterStopsAtABlockAndNeverTurns) {
    Ref<World> world = MakeWorld();
    Ref<RigidBody> ground = AddGroundBox(*world);
    Ref<Shape> box = CreateBoxShape({0.5f, 1.0f, 2.0f, 0.0f});
    Ref<RigidBody> block = MakeBody(box.Get(), MotionType::Fixed, {-1.01f, 1.0f, 0.0f, 1.0f});
    world->AddEntity(block.Get());
    CharacterInfo info;
    info.shape = CreateCapsuleShape({0.0f, 0.4f, 0.0f, 0.0f}, {0.0f, 1.4f, 0.0f, 0.0f}, 0.4f);
    info.position = {0.0f, 0.01f, 0.0f, 1.0f};
    Ref<CharacterRigidBody> character = CharacterRigidBody::Create(info);
    ASSERT_TRUE(character);
    RigidBody* body = character->GetRigidBody();
    world->AddEntity(body);
    float deepest = 0.0f;
    for (int i = 0; i < 30; ++i) {
        // Set again before each step because the contacts take the speed away. At 24 units per
        // second it wants to go 0.4 a step, while the gap to the block is just 0.11.
        character->SetLinearVelocity({-24.0f, 0.0f, 0.0f, 0.0f}, kDt);
        world->Step(kDt);
        deepest = std::min(deepest, body->GetPosition().x);
        const Quat q = body->GetRotation();
        ASSERT_NEAR(std::fabs(q.w), 1.0f, 1e-4f) << "turned in step " << i;
    }
    // Where the capsule (radius 0.4) touches the face at -0.51: it gets one
    // step's travel (0.4) past that at most, then is pushed back out.
    const float touching = -0.51f + 0.4f;
    // Touching is at x = -0.11, so one step too far gives -0.51, and 0.05 more is allowed for. A
    // character that tunnelled through the block would be well beyond that.
    EXPECT_GT(deepest, touching - 0.4f - 0.05f);
    EXPECT_NEAR(body->GetPosition().x, touching, 0.05f);
    const Vector4 inverse = body->GetInverseInertiaLocal();
    // With no inverse inertia about any axis a contact can't give it spin, whatever the force.
    // That is why the rotation above stays as it was.
    EXPECT_EQ(inverse.x + inverse.y + inverse.z, 0.0f);
}

// A character stands still long enough for a resting body to sleep, after
// its mass was changed, it left and re-entered the world and the gravity
// changed: it still goes where its velocity tells it.
TEST(PhysicsWorldTest, ACharacterNeverSleepsThroughWhatRebuildsItsMotion) {
    WorldInfo worldInfo;
    // Sleeping is switched on explicitly, since the test would prove nothing in a world where no
    // body ever sleeps.
    worldInfo.deactivation = true;
    Ref<World> world = World::Create(worldInfo);
    Ref<RigidBody> ground = AddGroundBox(*world);
    CharacterInfo info;
    info.shape = CreateCapsuleShape({0.0f, 0.4f, 0.0f, 0.0f}, {0.0f, 1.4f, 0.0f, 0.0f}, 0.4f);
    info.position = {0.0f, 0.01f, 0.0f, 1.0f};
    Ref<CharacterRigidBody> character = CharacterRigidBody::Create(info);
    ASSERT_TRUE(character);
    RigidBody* body = character->GetRigidBody();
    EXPECT_TRUE(body->NeverSleeps());
    world->AddEntity(body);
    // The mass, the new entry into the world and the gravity each make the body's motion data be
    // set up again. Staying awake has to outlast all three, so they come before the long rest.
    body->SetMass(body->GetMass() * 100.0f);
    world->RemoveEntity(body);
    world->AddEntity(body);
    world->SetGravity({0.0f, -9.8f, 0.0f, 0.0f});
    for (int i = 0; i < 300; ++i) {
        character->SetLinearVelocity({0.0f, 0.0f, 0.0f, 0.0f}, kDt);
        world->Step(kDt);
    }
    EXPECT_TRUE(body->IsActive());
    const float before = body->GetPosition().z;
    for (int i = 0; i < 10; ++i) {
        character->SetLinearVelocity({0.0f, 0.0f, 6.0f, 0.0f}, kDt);
        world->Step(kDt);
    }
    // Six units per second for ten steps of 1/60 second make one unit. A sleeping character would
    // have stayed or started late.
    EXPECT_NEAR(body->GetPosition().z - before, 1.0f, 0.05f);
}

// A moment of inertia set by hand stays through what rebuilds the body's
// mass properties.
TEST(PhysicsWorldTest, AnInverseInertiaSetByHandOutlastsWorldEntryMassMotionAndGravity) {
    Ref<World> world = MakeWorld();
    Ref<Shape> sphere = CreateSphereShape(0.5f);
    Ref<RigidBody> ball = MakeBody(sphere.Get(), MotionType::Dynamic, {0.0f, 5.0f, 0.0f, 1.0f}, 2.0f);
    // Not a value a sphere could get from its own shape, whose three moments are equal. If
    // anything worked the moments out anew, x and z would no longer be zero.
    const Vector4 set{0.0f, 0.25f, 0.0f, 0.0f};
    ball->SetInverseInertiaLocal(set);
    auto expectSet = [&](const char* after) {
        const Vector4 v = ball->GetInverseInertiaLocal();
        EXPECT_EQ(v.x, set.x) << after;
        EXPECT_EQ(v.y, set.y) << after;
        EXPECT_EQ(v.z, set.z) << after;
    };
    world->AddEntity(ball.Get());
    expectSet("entering a world");
    ball->SetMass(5.0f);
    expectSet("a new mass");
    ball->SetMotionType(MotionType::Keyframed);
    // Compared after the return to dynamic, because what a keyframed body reports in between is
    // not what is tested.
    ball->SetMotionType(MotionType::Dynamic);
    expectSet("a round trip through keyframed");
    world->SetGravity({0.0f, -9.8f, 0.0f, 0.0f});
    expectSet("new world gravity");
    Ref<RigidBody> copy = ball->Clone();
    ASSERT_TRUE(copy);
    world->AddEntity(copy.Get());
    const Vector4 c = copy->GetInverseInertiaLocal();
    EXPECT_EQ(c.y, set.y);
    EXPECT_EQ(c.x, 0.0f);
    // A body nobody set keeps the moments it was made with.
    Ref<RigidBody> plain = MakeBody(sphere.Get(), MotionType::Dynamic, {3.0f, 5.0f, 0.0f, 1.0f}, 2.0f);
    const float made = plain->GetInverseInertiaLocal().x;
    EXPECT_GT(made, 0.0f);
    world->AddEntity(plain.Get());
    // Compared exactly: entering the world must not touch the moments of a body for which none
    // were set.
    EXPECT_EQ(plain->GetInverseInertiaLocal().x, made);
}

// Two bodies kept apart by hand: a ball falls through a block it may not
// touch and rests on it once the pair is enabled again; a character on such
// a block finds no support there; either body may go first.
TEST(PhysicsWorldTest, APairWithCollisionsDisabledPassesThroughAndTheSupportCheckIgnoresIt) {
    Ref<World> world = MakeWorld();
    Ref<Shape> box = CreateBoxShape({2.0f, 0.5f, 2.0f, 0.0f});
    Ref<RigidBody> block = MakeBody(box.Get(), MotionType::Fixed, {0.0f, -0.5f, 0.0f, 1.0f});
    world->AddEntity(block.Get());
    Ref<RigidBody> ball = AddBall(*world, {0.0f, 0.52f, 0.0f, 1.0f});
    StepN(*world, 5);  // resting: the broad phase holds the pair
    EXPECT_NEAR(ball->GetPosition().y, 0.5f, 0.05f);
    // Set from the ball here and lifted from the block further down, so the pair is shown to be
    // one state that either body can change.
    ball->DisableCollisionsWith(block.Get());
    EXPECT_TRUE(ball->IsCollisionDisabledWith(block.Get()));
    EXPECT_TRUE(block->IsCollisionDisabledWith(ball.Get()));
    StepN(*world, 30);
    EXPECT_LT(ball->GetPosition().y, -0.5f) << "the ball still rests on the block";
    // Lifted above the block and stopped before the pair is enabled, so that the ball comes down
    // on the top face and does not start inside or under the block.
    ball->SetPosition({0.0f, 1.5f, 0.0f, 1.0f});
    ball->SetLinearVelocity({0.0f, 0.0f, 0.0f, 0.0f});
    block->EnableCollisionsWith(ball.Get());
    EXPECT_FALSE(ball->IsCollisionDisabledWith(block.Get()));
    StepN(*world, 120);
    EXPECT_NEAR(ball->GetPosition().y, 0.5f, 0.05f);

    CharacterInfo info;
    info.shape = CreateCapsuleShape({0.0f, 0.4f, 0.0f, 0.0f}, {0.0f, 1.4f, 0.0f, 0.0f}, 0.4f);
    // At the block's corner, inside its half width of 2 and far enough from the ball at the centre
    // that the block alone can be the support.
    info.position = {1.2f, 0.02f, 1.2f, 1.0f};
    Ref<CharacterRigidBody> character = CharacterRigidBody::Create(info);
    ASSERT_TRUE(character);
    world->AddEntity(character->GetRigidBody());
    SurfaceInfo surface;
    character->CheckSupport(kDt, surface);
    EXPECT_EQ(surface.supportedState, kSupported);
    character->GetRigidBody()->DisableCollisionsWith(block.Get());
    character->CheckSupport(kDt, surface);
    // The character has not moved since the last check, so the disabled pair is the only thing
    // that can have taken its support away.
    EXPECT_EQ(surface.supportedState, kUnsupported);
    // Released while paired: the other body forgets it, so that a body made
    // later at the same address is not ignored (only the address is
    // compared, nothing is read through it).
    world->RemoveEntity(block.Get());
    const WorldObject* gone = block.Get();
    block.Release();
    EXPECT_FALSE(character->GetRigidBody()->IsCollisionDisabledWith(gone));
    world->RemoveEntity(character->GetRigidBody());
    character.Release();
}

TEST(PhysicsWorldTest, ShapesRefuseDescriptionsTheyCannotBuild) {
    // Index 7 points past the three vertices, so the mesh has to be refused before the vertices
    // are read through it.
    const uint32_t badIndex[] = {0, 1, 7};
    const float vertices[] = {0, 0, 0, 1, 0, 0, 0, 0, 1};
    MeshSubPartDesc mesh;
    mesh.vertices = vertices;
    mesh.vertexCount = 3;
    mesh.indices = badIndex;
    mesh.triangleCount = 1;
    const float heights[] = {0.0f, 0.0f, 0.0f};
    HeightFieldDesc thin;
    thin.columns = 3;
    // A height field needs two samples each way to form a cell. With one row there is no surface
    // to build.
    thin.rows = 1;
    thin.heights = heights;
    EXPECT_FALSE(CreateSphereShape(0.0f));
    // Not a number compares false with everything, so a test such as radius <= 0 alone would let
    // it through.
    EXPECT_FALSE(CreateSphereShape(std::nanf("")));
    EXPECT_FALSE(CreateBoxShape({1.0f, -1.0f, 1.0f, 0.0f}));
    EXPECT_FALSE(CreateTriangleMeshShape(&mesh, 1));
    EXPECT_FALSE(CreateHeightFieldShape(thin));
    EXPECT_FALSE(CreateConvexVerticesShape(nullptr, 0));
    Ref<Shape> ok = CreateSphereShape(1.0f);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(CreateConvexTransformShape(nullptr, {}));
    // A dynamic body cannot carry a mesh.
    GroundMesh ground(1, 1.0f, 0.0f);
    Ref<Shape> meshShape = ground.Build();
    RigidBodyInfo info;
    info.m_shape = meshShape.Get();
    info.m_motionType = MotionType::Dynamic;
    // The same description succeeds below with nothing but the motion type changed, so the refusal
    // comes from the pairing of mesh and dynamic body and not from the mesh.
    EXPECT_FALSE(RigidBody::Create(info));
    info.m_motionType = MotionType::Fixed;
    EXPECT_TRUE(RigidBody::Create(info));
}

}  // namespace

TEST(PhysicsWorldTest, RaysMeetABoxOnItsFaceEvenFromJustAboveIt) {
    // A floor as wide as the test grid and a small turned crate: a ray meets
    // either exactly on its face, also when it starts a hair above it.
    Ref<World> world = MakeWorld();
    // The half height is 1 and the centre lies at -1, so the top face is at y = 0. It is very wide
    // for its height, which makes small errors in a hit show.
    Ref<Shape> floor = CreateBoxShape({450.0f, 1.0f, 450.0f, 0.0f});
    Ref<RigidBody> ground = MakeBody(floor.Get(), MotionType::Fixed, {0.0f, -1.0f, 0.0f, 1.0f});
    world->AddEntity(ground.Get());
    Ref<Shape> crate = CreateBoxShape({2.0f, 1.0f, 0.5f, 0.0f});
    RigidBodyInfo info;
    info.m_shape = crate.Get();
    info.m_motionType = MotionType::Fixed;
    info.m_position[0] = 20.0f;
    info.m_position[1] = 1.0f;
    // A quarter turn about y: its long side lies along z.
    info.m_rotation[1] = 0.70710678f;
    // Sine and cosine of 45 degrees, half of the quarter turn. The turned crate spans 19.5 to 20.5
    // along x, 0 to 2 in y and -2 to 2 along z.
    info.m_rotation[3] = 0.70710678f;
    Ref<RigidBody> turned = RigidBody::Create(info);
    world->AddEntity(turned.Get());
    struct Case {
        const char* name;
        Vector4 from, to;
        bool hits;
        float x, y;  // where the hit lies
        Vector4 normal;
    };
    // A ray that starts inside the floor or runs along above it must miss. The one from a
    // hundredth above crosses the face after 0.01 / 0.31 of its length, about 0.032.
    const Case kCases[] = {
        {"from high above", {0.25f, 1.0f, 10.5f, 1.0f}, {0.25f, -1.0f, 10.5f, 1.0f}, true, 0.25f, 0.0f, {0, 1, 0, 0}},
        {"slanting down from a tenth above", {0.25f, 0.101649f, 10.55f, 1.0f}, {0.25f, -0.2425f, 11.85f, 1.0f}, true,
         0.25f, 0.0f, {0, 1, 0, 0}},
        {"from a hundredth above", {0.25f, 0.01f, 10.5f, 1.0f}, {0.25f, -0.3f, 11.8f, 1.0f}, true, 0.25f, 0.0f, {0, 1, 0, 0}},
        {"from inside", {0.25f, -0.2f, 10.5f, 1.0f}, {0.25f, -0.6f, 11.8f, 1.0f}, false, 0, 0, {}},
        {"along above it", {0.25f, 0.01f, 10.5f, 1.0f}, {5.25f, 0.01f, 10.5f, 1.0f}, false, 0, 0, {}},
        {"the crate's side", {10.0f, 1.5f, 0.0f, 1.0f}, {30.0f, 1.5f, 0.0f, 1.0f}, true, 19.5f, 1.5f, {-1, 0, 0, 0}},
        {"the crate's top", {20.3f, 4.0f, 1.5f, 1.0f}, {20.3f, 0.5f, 1.5f, 1.0f}, true, 20.3f, 2.0f, {0, 1, 0, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ClosestRayHitCollector ray;
        world->CastRay({c.from, c.to, 0}, ray);
        ASSERT_EQ(ray.HasHit(), c.hits);
        // Without a hit there is no fraction or normal to compare, so the zeros in those rows are
        // never used.
        if (!c.hits) continue;
        const RayHit& hit = ray.GetHit();
        // The hit point is worked back from the fraction, so an error grows with the ray's length.
        // For the crate's side, 20 units long, it is 10 + 20 * 0.475 = 19.5, and the fraction must
        // be right to about 5e-7.
        EXPECT_NEAR(c.from.x + (c.to.x - c.from.x) * hit.fraction, c.x, 1e-5f);
        EXPECT_NEAR(c.from.y + (c.to.y - c.from.y) * hit.fraction, c.y, 1e-5f);
        EXPECT_NEAR(hit.normal.x, c.normal.x, 1e-5f);
        EXPECT_NEAR(hit.normal.y, c.normal.y, 1e-5f);
        EXPECT_NEAR(hit.normal.z, c.normal.z, 1e-5f);
    }
}
