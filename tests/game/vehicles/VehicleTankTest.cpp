// The tank's drive as the pure step the tank runs every frame: the track
// targets of the stick, holding with the stick let go, sleeping below the
// stop speed, no drive in the air; the track speeds with the inner track
// running backwards in a tight turn and the guards against a zero speed;
// the per-side normaliser; and the sink damage record.
#include <gtest/gtest.h>

#include <cmath>

#include "game/objects/GameObjectMessage.h"
#include "game/objects/SinkDamageInfo.h"
#include "game/vehicles/VehicleTank.h"

namespace vehicle_tank_test {

using tpk::mt::Vector;
using Drive = VehicleTank::DriveParams;
using In = VehicleTank::DriveInput;
using State = VehicleTank::DriveState;

Drive Immediate() {
    Drive p;
    p.inputSmoothing = 1.0f;  // the commands take their targets at once
    p.maxSpeed = 8.0f;
    p.maxTurnSpeed = 1.0f;
    p.traction = 0.1f;
    p.turnTraction = 0.2f;
    p.holdBase = 0.05f;
    p.stopSpeed = 0.3f;
    return p;
}

TEST(VehicleTankDrive, TheStickSetsTheTrackTargets) {
    struct Case {
        const char* name;
        float steer, throttle;
        float left, right;
    } const kCases[] = {
        {"full steer standing turns on the spot", 1.0f, 0.0f, 1.0f, -1.0f},
        {"full steer the other way", -1.0f, 0.0f, -1.0f, 1.0f},
        {"full throttle and full steer", 1.0f, 1.0f, 1.0f, 0.0f},
        {"full reverse", 0.0f, -1.0f, -1.0f, -1.0f},
        {"beyond the stick's range is clamped", 0.0f, 3.0f, 1.0f, 1.0f},
        {"a stick that is not a number is let go", NAN, NAN, 0.0f, 0.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        State state;
        In in;
        in.steer = c.steer;
        in.throttle = c.throttle;
        in.contact = 1.0f;
        VehicleTank::DriveStep(Immediate(), in, state);
        EXPECT_FLOAT_EQ(state.left, c.left);
        EXPECT_FLOAT_EQ(state.right, c.right);
    }
}

TEST(VehicleTankDrive, CommandsApproachTheirTargetsByTheSmoothing) {
    Drive p = Immediate();
    p.inputSmoothing = 0.25f;
    State state;
    In in;
    in.throttle = 1.0f;
    in.contact = 1.0f;
    VehicleTank::DriveStep(p, in, state);
    EXPECT_FLOAT_EQ(state.left, 0.25f);
    VehicleTank::DriveStep(p, in, state);
    EXPECT_FLOAT_EQ(state.left, 0.4375f);
}

TEST(VehicleTankDrive, OnTheGroundTheVelocityApproachesTheTargetAndTheYawTurns) {
    State state{1.0f, 1.0f, 0.0f};
    In in;
    in.throttle = 1.0f;
    in.contact = 1.0f;
    in.velocity = {0.0f, -2.0f, 0.0f, 0.0f};  // falling: the normal part stays
    const VehicleTank::DriveOutput out = VehicleTank::DriveStep(Immediate(), in, state);
    EXPECT_NEAR(out.velocity.z, 0.8f, 1e-5f) << "a tenth of the gap to 8";
    EXPECT_NEAR(out.velocity.y, -2.0f, 1e-5f);
    EXPECT_FALSE(out.holding);
    EXPECT_TRUE(out.apply);

    State turn;
    In spin;
    spin.steer = 1.0f;
    spin.contact = 1.0f;
    const VehicleTank::DriveOutput turning = VehicleTank::DriveStep(Immediate(), spin, turn);
    EXPECT_NEAR(turning.angular.y, -0.2f, 1e-5f) << "turning right is a negative yaw";
    EXPECT_NEAR(turning.velocity.z, 0.0f, 1e-6f) << "on the spot";
}

TEST(VehicleTankDrive, LetGoOnTheGroundItHoldsAndSleepsBelowTheStopSpeed) {
    State state;
    In in;
    in.contact = 1.0f;
    in.velocity = {0.0f, 0.0f, 0.4f, 0.0f};
    in.bodyActive = true;
    VehicleTank::DriveOutput out = VehicleTank::DriveStep(Immediate(), in, state);
    EXPECT_TRUE(out.holding);
    // f = 0.36: hold = min(1, 0.05 + 1 - 0.72^2) = 0.5316, u = 0.36 x 0.4684.
    EXPECT_NEAR(state.hold, 0.5316f, 1e-4f);
    EXPECT_TRUE(out.stopped) << "0.17 is below the stop speed";
    EXPECT_EQ(out.velocity.z, 0.0f);
    EXPECT_TRUE(out.apply) << "an active body is still set";

    in.bodyActive = false;
    out = VehicleTank::DriveStep(Immediate(), in, state);
    EXPECT_FALSE(out.apply) << "a sleeping body that holds is left asleep";

    // Faster than 0.5 the hold is its base only.
    in.velocity = {0.0f, 0.0f, 4.0f, 0.0f};
    in.bodyActive = true;
    out = VehicleTank::DriveStep(Immediate(), in, state);
    EXPECT_FLOAT_EQ(state.hold, 0.05f);
    EXPECT_NEAR(out.velocity.z, 3.6f * 0.95f, 1e-4f);
}

TEST(VehicleTankDrive, InTheAirItNeitherDrivesNorBrakes) {
    for (const float throttle : {0.0f, 1.0f}) {
        SCOPED_TRACE(throttle);
        State state;
        In in;
        in.throttle = throttle;
        in.contact = 0.0f;
        in.velocity = {1.0f, -3.0f, 5.0f, 0.0f};
        in.angular = {0.1f, 0.4f, 0.2f, 0.0f};
        const VehicleTank::DriveOutput out = VehicleTank::DriveStep(Immediate(), in, state);
        EXPECT_FALSE(out.holding);
        EXPECT_FLOAT_EQ(out.velocity.x, 1.0f);
        EXPECT_FLOAT_EQ(out.velocity.y, -3.0f);
        EXPECT_FLOAT_EQ(out.velocity.z, 5.0f);
        EXPECT_FLOAT_EQ(out.angular.y, 0.4f);
    }
}

TEST(VehicleTankTracks, TheInnerTrackRunsBackwardsInATightTurn) {
    const float S = 8.0f, T = 1.0f, w = 1.5f;
    float speeds[2];
    // Straight ahead: both tracks at the commands' share.
    VehicleTank::TrackSpeeds(1.0f, 1.0f, S, T, w, speeds);
    EXPECT_FLOAT_EQ(speeds[0], 1.0f);
    EXPECT_FLOAT_EQ(speeds[1], 1.0f);
    // On the spot (g = 0, h = sin 0.5): w >= 0 always, the inner track
    // runs backwards at the outer's speed.
    VehicleTank::TrackSpeeds(1.0f, -1.0f, S, T, w, speeds);
    EXPECT_NEAR(speeds[0], -speeds[1], 1e-6f);
    EXPECT_NEAR(std::fabs(speeds[0]), T * w / S, 1e-6f);
    EXPECT_LT(speeds[0] * speeds[1], 0.0f) << "one forward, one backward";
    // A wide turn (g = 0.6): h = sin(0.2), S g / (2 h) = 12.1 > w: inner forward.
    VehicleTank::TrackSpeeds(1.0f, 0.2f, S, T, w, speeds);
    EXPECT_GT(speeds[0], 0.0f);
    EXPECT_GT(speeds[1], 0.0f);
    // ...and with a hull wide enough the inner track reverses.
    VehicleTank::TrackSpeeds(1.0f, 0.2f, S, T, 13.0f, speeds);
    EXPECT_LT(speeds[0] * speeds[1], 0.0f);
}

TEST(VehicleTankTracks, ZeroSpeedsAndCountsGiveZeroNotADivision) {
    float speeds[2] = {5.0f, 5.0f};
    VehicleTank::TrackSpeeds(1.0f, -1.0f, 0.0f, 1.0f, 1.5f, speeds);
    EXPECT_EQ(speeds[0], 0.0f);
    EXPECT_EQ(speeds[1], 0.0f);
    VehicleTank::TrackSpeeds(0.0f, 0.0f, 8.0f, 0.0f, 1.5f, speeds);
    EXPECT_EQ(speeds[0], 0.0f);
    EXPECT_EQ(speeds[1], 0.0f);
    struct Case {
        int32_t wheels;
        float normaliser;
    } const kCases[] = {{8, 0.25f}, {2, 1.0f}, {3, 1.0f}, {1, 0.0f}, {0, 0.0f}, {-4, 0.0f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.wheels);
        EXPECT_EQ(VehicleTank::SideNormaliser(c.wheels), c.normaliser);
    }
}

TEST(SinkDamageInfo, TwiceTheAmountHitAtTheWaterSurfaceWithoutAttackerTeam) {
    DamageInfo damage;
    damage.attackerTeam = 3;
    damage.flags = 0x40;
    WaterNoticeInfo notice;
    notice.height = -2.5f;
    MakeSinkDamageInfo(damage, &notice, {4.0f, 1.0f, 6.0f, 0.0f}, 3000.0f, nullptr);
    EXPECT_EQ(damage.amount, 6000.0f);
    EXPECT_EQ(damage.attackerTeam, -1);
    EXPECT_EQ(damage.flags, 0);
    EXPECT_FALSE(damage.attacker.Lock());
    EXPECT_EQ(damage.position.x, 4.0f);
    EXPECT_EQ(damage.position.y, -2.5f) << "at the water's height, not the vehicle's";
    EXPECT_EQ(damage.position.w, 1.0f);
    EXPECT_EQ(damage.direction.y, 1.0f);
    ASSERT_EQ(damage.parts.Count(), 1u);
    EXPECT_EQ(damage.parts[0].position.y, -2.5f);
    EXPECT_EQ(damage.parts[0].normal.y, -1.0f);
}

}  // namespace vehicle_tank_test
