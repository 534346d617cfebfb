// The flyer correction of a flying copy on a real game object: the way to the
// received point added to the velocity while it is alive and not there, the
// point moving on with the velocity, arrival within the radius, and the
// heading alignment that turns the correction with the new direction.
#include <gtest/gtest.h>

#include <cmath>

#include "game/objects/sync/FlightSteering.h"
#include "tests/game/objects/GameObjectRig.h"

namespace flight_steering_test {

using gameobjtest::GameObjectTest;
using gameobjtest::TestGameObject;
using tpk::mt::Vector;

class FlightSteeringTest : public GameObjectTest {};

TEST_F(FlightSteeringTest, ACopyFliesTheWayToTheReceivedPointUntilItIsThere) {
    TestGameObject* flyer = Make({0.0f, 5.0f, 0.0f, 1.0f});
    ASSERT_NE(flyer, nullptr);
    struct Case {
        const char* name;
        Vector at;
        float durability;
        Vector out;  // for a velocity of (6, 0, 0)
        bool arrived;
        float targetX;  // the received point's x after the step
    };
    // The point received at (4, 5, 3); arrival radius 0.5; no correction limit.
    const Case kCases[] = {
        {"on the way", {0.0f, 5.0f, 0.0f, 1.0f}, 100.0f, {10.0f, 0.0f, 3.0f, 0.0f}, false, 4.1f},
        {"inside the radius", {4.0f, 5.0f, 2.6f, 1.0f}, 100.0f, {6.0f, 0.0f, 0.0f, 0.0f}, true, 4.0f},
        {"dead: its own velocity", {0.0f, 5.0f, 0.0f, 1.0f}, 0.0f, {6.0f, 0.0f, 0.0f, 0.0f}, false, 4.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        flyer->MoveTo(c.at);
        flyer->durability = c.durability;
        FlightSteering steering;
        steering.arrivalRadius = 0.5f;
        steering.Receive({4.0f, 5.0f, 3.0f, 1.0f}, {6.0f, 0.0f, 0.0f, 0.0f});
        ASSERT_EQ(steering.arrived, 0) << "a received point re-arms it";
        const Vector out = steering.Step({6.0f, 0.0f, 0.0f, 0.0f}, *flyer);
        EXPECT_NEAR(out.x, c.out.x, 1e-4f);
        EXPECT_NEAR(out.y, c.out.y, 1e-4f);
        EXPECT_NEAR(out.z, c.out.z, 1e-4f);
        EXPECT_EQ(steering.arrived != 0, c.arrived);
        EXPECT_NEAR(steering.target.x, c.targetX, 1e-4f);
        // Once there it steers no more, wherever the point was.
        if (c.arrived) {
            flyer->MoveTo({-20.0f, 5.0f, 0.0f, 1.0f});
            const Vector again = steering.Step({6.0f, 0.0f, 0.0f, 0.0f}, *flyer);
            EXPECT_FLOAT_EQ(again.x, 6.0f);
        }
    }
}

// With the velocity and the correction both along z: a new direction within
// a dot product of 0.99 changes nothing; past it the correction turns by
// half the angle about their cross product and the velocity becomes the
// direction less that turned correction; straight back, the direction plus
// the correction.
TEST_F(FlightSteeringTest, AligningTheHeadingTurnsTheCorrectionByHalfTheAngle) {
    struct Case {
        const char* name;
        Vector direction;
        Vector velocity;
    };
    const float s1 = std::sin(0.1f), c1 = std::cos(0.1f), s2 = std::sin(0.2f), c2 = std::cos(0.2f);
    const float h = std::sqrt(0.5f);
    const Case kCases[] = {
        {"0.1 off (0.995): kept", {s1, 0.0f, c1, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}},
        {"0.2 off (0.980): turned by 0.1", {s2, 0.0f, c2, 0.0f}, {s2 - s1, 0.0f, c2 - c1, 0.0f}},
        {"a quarter turn: turned by an eighth", {1.0f, 0.0f, 0.0f, 0.0f}, {1.0f - h, 0.0f, -h, 0.0f}},
        {"straight back", {0.0f, 0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        FlightSteering steering;
        steering.velocity = {0.0f, 0.0f, 1.0f, 0.0f};
        steering.correction = {0.0f, 0.0f, 1.0f, 1.0f};
        steering.AlignHeading(c.direction);
        EXPECT_NEAR(steering.velocity.x, c.velocity.x, 1e-4f);
        EXPECT_NEAR(steering.velocity.y, c.velocity.y, 1e-4f);
        EXPECT_NEAR(steering.velocity.z, c.velocity.z, 1e-4f);
    }
}

// The bee first turns its kept velocity onto the new one and hands that out
// (the way to the point steers its next turn); the blend moves its velocity
// a fraction of the way to the new one and adds the way to the point. Dead,
// both hand out the plain values: the bee its new velocity, the blend the
// two positions blended.
TEST_F(FlightSteeringTest, TheBeeAndTheBlendTurnTheirVelocityAndSteerTheNextStep) {
    TestGameObject* flyer = Make({0.0f, 5.0f, 0.0f, 1.0f});
    ASSERT_NE(flyer, nullptr);
    struct Case {
        const char* name;
        bool blend;
        float durability;
        Vector out;
        Vector correction;  // kept for the next step
    };
    // Kept velocity (0, 0, 6); new velocity (6, 0, 0); the point 3 ahead along z.
    const Case kCases[] = {
        {"bee", false, 100.0f, {6.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 3.0f, 0.0f}},
        {"dead bee", false, 0.0f, {6.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}},
        // Aligned onto b = (6, 0, 0), then a quarter of the way to a = (0, 0, 6).
        {"blend", true, 100.0f, {4.5f, 0.0f, 4.5f, 0.0f}, {0.0f, 0.0f, 3.0f, 0.0f}},
        {"dead blend", true, 0.0f, {4.5f, 0.0f, 1.5f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        flyer->durability = c.durability;
        FlightSteering steering;
        steering.arrivalRadius = 0.5f;
        steering.Receive({0.0f, 5.0f, 3.0f, 1.0f}, {0.0f, 0.0f, 6.0f, 0.0f});
        const Vector out = c.blend ? steering.StepBlend({0.0f, 0.0f, 6.0f, 1.0f}, {6.0f, 0.0f, 0.0f, 1.0f}, 0.25f, *flyer)
                                   : steering.StepBee({6.0f, 0.0f, 0.0f, 0.0f}, *flyer);
        EXPECT_NEAR(out.x, c.out.x, 1e-4f);
        EXPECT_NEAR(out.y, c.out.y, 1e-4f);
        EXPECT_NEAR(out.z, c.out.z, 1e-4f);
        EXPECT_NEAR(steering.correction.z, c.correction.z, 1e-4f);
    }
}

}  // namespace flight_steering_test
