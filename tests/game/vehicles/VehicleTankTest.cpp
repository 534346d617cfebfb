// The tank's drive as the pure step the tank runs every frame: the track
// targets of the stick, holding with the stick let go, sleeping below the
// stop speed, no drive in the air; the track speeds with the inner track
// running backwards in a tight turn and the guards against a zero speed;
// the per-side normaliser; and the sink damage record. The AI's way to
// its way point and its stuck watch, the rest-count periods of an AI
// tank's sends; the rescue vehicle's supply, heal step, siren, shared
// online supply and seats; the 403's cylinder.
#include <gtest/gtest.h>

#include <cmath>

#include "base/data/Tpo.h"
#include "game/objects/GameObjectMessage.h"
#include "game/objects/SinkDamageInfo.h"
#include "game/vehicles/VehicleRescueSeatRule.h"
#include "game/vehicles/VehicleTank.h"
#include "game/vehicles/VehicleTankVariants.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace vehicle_tank_test {

using tpk::mt::Vector;
using Drive = VehicleTank::DriveParams;
using In = VehicleTank::DriveInput;
using State = VehicleTank::DriveState;

// Called afresh for each step, so a test that changes a field works on its own copy. The round
// values keep the expected results easy to trace: from a standstill at full throttle a traction of
// 0.1 gives 0.1 x 8 = 0.8 in one step, and at full steer a turn traction of 0.2 gives 0.2 x 1 =
// 0.2 of yaw rate.
Drive Immediate() {
    Drive p;
    p.inputSmoothing = 1.0f;  // the commands take their targets at once
    p.maxSpeed = 8.0f;
    p.maxTurnSpeed = 1.0f;
    p.traction = 0.1f;
    p.turnTraction = 0.2f;
    // The part of the speed the hold takes off even when the tank is fast; at lower speeds more is
    // added to it.
    p.holdBase = 0.05f;
    p.stopSpeed = 0.3f;
    return p;
}

// The rows fit left = throttle + steer and right = throttle - steer, each cut to -1..1. Full
// throttle with full steer gives 2 and 0, so the left track is cut to 1 and the right one stands.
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
        // The commands carry over from step to step, so each row starts from a fresh state.
        State state;
        In in;
        in.steer = c.steer;
        in.throttle = c.throttle;
        in.contact = 1.0f;
        // With a smoothing of 1 a single step is enough to read the targets straight from the
        // state.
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
    // The commands already stand where full throttle puts them, so the result shows the traction
    // alone.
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
    // Full steer asks for the whole turn speed of 1, and one step at a turn traction of 0.2 covers
    // a fifth of it.
    EXPECT_NEAR(turning.angular.y, -0.2f, 1e-5f) << "turning right is a negative yaw";
    // The commands 1 and -1 cancel each other, so the forward target is 0 while the hull turns.
    EXPECT_NEAR(turning.velocity.z, 0.0f, 1e-6f) << "on the spot";
}

TEST(VehicleTankDrive, LetGoOnTheGroundItHoldsAndSleepsBelowTheStopSpeed) {
    State state;
    In in;
    in.contact = 1.0f;
    // The traction works first, towards a target of 0: 0.4 x 0.9 = 0.36, the f of the sum below.
    in.velocity = {0.0f, 0.0f, 0.4f, 0.0f};
    in.bodyActive = true;
    VehicleTank::DriveOutput out = VehicleTank::DriveStep(Immediate(), in, state);
    EXPECT_TRUE(out.holding);
    // f = 0.36: hold = min(1, 0.05 + 1 - 0.72^2) = 0.5316, u = 0.36 x 0.4684.
    EXPECT_NEAR(state.hold, 0.5316f, 1e-4f);
    EXPECT_TRUE(out.stopped) << "0.17 is below the stop speed";
    // Below the stop speed the velocity is set to 0 itself, not just brought near it, hence the
    // exact comparison.
    EXPECT_EQ(out.velocity.z, 0.0f);
    EXPECT_TRUE(out.apply) << "an active body is still set";

    // The input keeps its 0.4 of speed and changes only in the activity flag, so it is the
    // sleeping body that turns the apply flag off. Setting a velocity on it regardless could wake
    // it.
    in.bodyActive = false;
    out = VehicleTank::DriveStep(Immediate(), in, state);
    EXPECT_FALSE(out.apply) << "a sleeping body that holds is left asleep";

    // Faster than 0.5 the hold is its base only.
    in.velocity = {0.0f, 0.0f, 4.0f, 0.0f};
    // 4.0 less a tenth is 3.6, and twice that is far above 1, so the squared term adds nothing to
    // the hold. The base of 0.05 then takes 5 percent: 3.6 x 0.95 = 3.42.
    in.bodyActive = true;
    out = VehicleTank::DriveStep(Immediate(), in, state);
    EXPECT_FLOAT_EQ(state.hold, 0.05f);
    EXPECT_NEAR(out.velocity.z, 3.6f * 0.95f, 1e-4f);
}

TEST(VehicleTankDrive, InTheAirItNeitherDrivesNorBrakes) {
    // A released stick and full throttle are both run: with no contact, neither the hold nor the
    // pull towards the top speed may touch the velocity.
    for (const float throttle : {0.0f, 1.0f}) {
        SCOPED_TRACE(throttle);
        State state;
        In in;
        in.throttle = throttle;
        in.contact = 0.0f;
        // Sideways, falling and forward parts are all non-zero, so a change to one of them would
        // show.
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
    // One array is reused, and each call must write both entries.
    float speeds[2];
    // Straight ahead: both tracks at the commands' share.
    VehicleTank::TrackSpeeds(1.0f, 1.0f, S, T, w, speeds);
    EXPECT_FLOAT_EQ(speeds[0], 1.0f);
    EXPECT_FLOAT_EQ(speeds[1], 1.0f);
    // On the spot (g = 0, h = sin 0.5): w >= 0 always, the inner track
    // runs backwards at the outer's speed.
    VehicleTank::TrackSpeeds(1.0f, -1.0f, S, T, w, speeds);
    // The test fixes that the tracks run at equal speeds in opposite directions, but not which of
    // the two is the one going forward.
    EXPECT_NEAR(speeds[0], -speeds[1], 1e-6f);
    // The size is 1 x 1.5 / 8 = 0.1875, a share of the top speed like the 1.0 of the straight run.
    EXPECT_NEAR(std::fabs(speeds[0]), T * w / S, 1e-6f);
    EXPECT_LT(speeds[0] * speeds[1], 0.0f) << "one forward, one backward";
    // A wide turn (g = 0.6): h = sin(0.2), S g / (2 h) = 12.1 > w: inner forward.
    VehicleTank::TrackSpeeds(1.0f, 0.2f, S, T, w, speeds);
    // g is the mean of the commands, (1 + 0.2) / 2 = 0.6, and h comes from half their difference,
    // sin(0.4 / 2) = 0.199. That gives 8 x 0.6 / 0.397 = 12.1, and 1.5 lies well inside it.
    EXPECT_GT(speeds[0], 0.0f);
    EXPECT_GT(speeds[1], 0.0f);
    // ...and with a hull wide enough the inner track reverses.
    VehicleTank::TrackSpeeds(1.0f, 0.2f, S, T, 13.0f, speeds);
    // 13 is just past the 12.1 worked out above, so the two tracks now differ in sign with the
    // same commands.
    EXPECT_LT(speeds[0] * speeds[1], 0.0f);
}

TEST(VehicleTankTracks, ZeroSpeedsAndCountsGiveZeroNotADivision) {
    // Filled with 5 so that a call that returned early without writing the array would fail.
    float speeds[2] = {5.0f, 5.0f};
    VehicleTank::TrackSpeeds(1.0f, -1.0f, 0.0f, 1.0f, 1.5f, speeds);
    EXPECT_EQ(speeds[0], 0.0f);
    EXPECT_EQ(speeds[1], 0.0f);
    // Here the commands and the turn speed are all zero, so the h of the turn is sin 0 = 0, and
    // dividing by it would give no number.
    VehicleTank::TrackSpeeds(0.0f, 0.0f, 8.0f, 0.0f, 1.5f, speeds);
    EXPECT_EQ(speeds[0], 0.0f);
    EXPECT_EQ(speeds[1], 0.0f);
    struct Case {
        int32_t wheels;
        // One over the wheels of a side, where the side is half the count in whole numbers: 8
        // gives 1/4, and 3 gives 3 / 2 = 1 and so 1.0. A count of 1 leaves 0 wheels a side, and
        // like a negative count it gives 0.
        float normaliser;
    } const kCases[] = {{8, 0.25f}, {2, 1.0f}, {3, 1.0f}, {1, 0.0f}, {0, 0.0f}, {-4, 0.0f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.wheels);
        EXPECT_EQ(VehicleTank::SideNormaliser(c.wheels), c.normaliser);
    }
}

TEST(SinkDamageInfo, TwiceTheAmountHitAtTheWaterSurfaceWithoutAttackerTeam) {
    DamageInfo damage;
    // The team and the flags start at values other than the expected ones, so the checks show that
    // they are overwritten.
    damage.attackerTeam = 3;
    damage.flags = 0x40;
    WaterNoticeInfo notice;
    notice.height = -2.5f;
    // The amount passed is 3000 and the record must hold 2 x 3000 = 6000. The position passed has
    // y = 1 and w = 0, while the record takes y from the notice and sets w to 1.
    MakeSinkDamageInfo(damage, &notice, {4.0f, 1.0f, 6.0f, 0.0f}, 3000.0f, nullptr);
    EXPECT_EQ(damage.amount, 6000.0f);
    EXPECT_EQ(damage.attackerTeam, -1);
    EXPECT_EQ(damage.flags, 0);
    EXPECT_FALSE(damage.attacker.Lock());
    EXPECT_EQ(damage.position.x, 4.0f);
    EXPECT_EQ(damage.position.y, -2.5f) << "at the water's height, not the vehicle's";
    EXPECT_EQ(damage.position.w, 1.0f);
    EXPECT_EQ(damage.direction.y, 1.0f);
    // The checks below read the first part, so the test stops here if there is none.
    ASSERT_EQ(damage.parts.Count(), 1u);
    EXPECT_EQ(damage.parts[0].position.y, -2.5f);
    // The part's normal points down while the damage direction points up, so the two oppose each
    // other.
    EXPECT_EQ(damage.parts[0].normal.y, -1.0f);
}

// The rows fit a steer of ten times the bearing in radians, negated and cut to -1..1: 3 degrees is
// 0.05236, giving -0.5236, and from about 5.7 degrees the steer is full. When backing up the
// bearing counts from straight behind: 130 is 50 short of it and steers 1, and -177 is 3 past it
// and steers -0.5236.
TEST(VehicleTankAi, TheWayPointSetsTheStickAndBehindItBacksUp) {
    constexpr float kDeg = 0.017453292f;
    struct Case {
        const char* name;
        float degrees;  // the way point's bearing: atan2(right, ahead)
        // A negative moveY drives forward and a positive one backs up; 0 with full steer turns on
        // the spot.
        float moveX, moveY;
        bool reverse;
    } const kCases[] = {
        {"straight ahead drives forward", 0.0f, 0.0f, -1.0f, false},
        {"slightly off: drives and steers in proportion", 3.0f, -0.5235988f, -1.0f, false},
        {"off by 40 degrees: turns on the spot", 40.0f, -1.0f, 0.0f, false},
        {"the other side turns the other way", -40.0f, 1.0f, 0.0f, false},
        {"126 degrees is still turned towards", 125.0f, -1.0f, 0.0f, false},
        {"130 degrees backs up, steering full", 130.0f, 1.0f, 0.0f, true},
        {"straight behind backs up", 180.0f, 0.0f, 1.0f, true},
        {"just off behind backs up and steers", -177.0f, -0.5235988f, 1.0f, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const float a = c.degrees * kDeg;
        // The way point is placed ten units away and passed as right and ahead, the order in which
        // the bearing's atan2 takes them.
        const VehicleTank::RouteSteer steer = VehicleTank::SteerToWayPoint(10.0f * std::sin(a), 10.0f * std::cos(a));
        // Compared with a tolerance because the sine of 180 degrees in floats is not quite 0, and
        // the steer multiplies what is left.
        EXPECT_NEAR(steer.moveX, c.moveX, 1e-4f);
        EXPECT_EQ(steer.moveY, c.moveY);
        EXPECT_EQ(steer.reverse, c.reverse);
    }
    const VehicleTank::RouteSteer here = VehicleTank::SteerToWayPoint(0.0f, 0.0f);
    EXPECT_EQ(here.moveX, 0.0f) << "on the way point: no turn";
    // A bearing that is not a number must leave both axes at 0, so the tank neither turns nor
    // drives on it.
    const VehicleTank::RouteSteer broken = VehicleTank::SteerToWayPoint(NAN, 1.0f);
    EXPECT_EQ(broken.moveX, 0.0f);
    EXPECT_EQ(broken.moveY, 0.0f);
}

TEST(VehicleTankAi, StuckFor3600StepsWithoutTwoUnitsOfProgressRunsOut) {
    VehicleTank::StuckWatch watch;  // as the AI pass starts it
    const tpk::mt::Vector wayPoint{50.0f, 0.0f, 0.0f, 1.0f};
    // The call returns true only when the countdown is spent. A new watch has no best distance
    // yet, so this call counts as progress and sets the countdown to its full length.
    EXPECT_FALSE(VehicleTank::StepStuckWatch(watch, 40.0f, wayPoint)) << "the first step sets the best distance";
    EXPECT_EQ(watch.countdown, VehicleTank::kStuckSteps);
    int32_t steps = 0;
    float d = 40.0f;
    // The limit of 10000 ends the loop if the watch never runs out, so a failure shows as a wrong
    // count and not as a test that hangs.
    while (!VehicleTank::StepStuckWatch(watch, d, wayPoint) && steps < 10000) {
        ++steps;
        d -= 0.0005f;  // creeping: 1.8 units over the whole countdown
    }
    EXPECT_EQ(steps, 3600) << "the countdown runs from 3600 to 0, the next step finds it spent";

    VehicleTank::StuckWatch closing;
    VehicleTank::StepStuckWatch(closing, 40.0f, wayPoint);
    // Takes the countdown from 3600 down to 600, so the full 3600 read below can only come from a
    // restart.
    for (int i = 0; i < 3000; ++i) VehicleTank::StepStuckWatch(closing, 40.0f, wayPoint);
    EXPECT_FALSE(VehicleTank::StepStuckWatch(closing, 37.9f, wayPoint)) << "2.1 closer starts it again";
    EXPECT_EQ(closing.countdown, 3600);
    for (int i = 0; i < 3000; ++i) VehicleTank::StepStuckWatch(closing, 37.9f, wayPoint);
    // The distance passed stays at 37.9, so only the way point's own move can restart the
    // countdown here.
    const tpk::mt::Vector moved{50.0f, 0.0f, 1.5f, 1.0f};
    EXPECT_FALSE(VehicleTank::StepStuckWatch(closing, 37.9f, moved)) << "a way point moved by 1.5 starts it again";
    EXPECT_EQ(closing.countdown, 3600);
}

// The pitch limits are checked against the barrel's angle plus the error plus the offset. From 10
// degrees an error of 30 would reach 40, so it is cut to 35 - 10 = 25. With an offset of 5 the
// angle of 30 is already at the limit, and an error of 3 is cut to 0.
TEST(VehicleTankAi, TheAimLimitsHoldAShotALockOnWeaponFiresWhenReady) {
    constexpr float kDeg = 0.017453292f;
    // The sample tank's pitch: -8 to 35 degrees.
    struct Case {
        const char* name;
        float yaw, pitch;  // errors from the barrel, degrees
        float angle;       // the aim's pitch now, degrees
        float offset;      // the vehicle's AI pitch offset, degrees
        // Without lock-on a shot needs a solution, a small error and no cut. With lock-on
        // readiness decides, so the ready weapon fires at 20 degrees of yaw error.
        bool solution, lockOn, lockReady;
        bool clamped, fire;
        // The turret still turns by this much when the shot is held: a cut error moves the barrel
        // to its limit.
        float keptPitch;  // the error the turret turns by, degrees
    } const kCases[] = {
        {"on the target within the limits fires", 2.0f, 3.0f, 10.0f, 0.0f, true, false, false, false, true, 3.0f},
        {"off the cone turns but holds", 10.0f, 0.0f, 10.0f, 0.0f, true, false, false, false, false, 0.0f},
        {"above the top limit: cut to it and held", 0.0f, 30.0f, 10.0f, 0.0f, true, false, false, true, false, 25.0f},
        {"at the top limit, a target just above is held", 0.0f, 2.0f, 35.0f, 0.0f, true, false, false, true, false,
         0.0f},
        {"below the bottom limit is held", 0.0f, -20.0f, 0.0f, 0.0f, true, false, false, true, false, -8.0f},
        {"the offset shifts the window", 0.0f, 3.0f, 30.0f, 5.0f, true, false, false, true, false, 0.0f},
        {"no ballistic solution: no fire", 0.0f, 0.0f, 0.0f, 0.0f, false, false, false, false, false, 0.0f},
        {"a ready lock-on weapon fires past the limit", 20.0f, 40.0f, 10.0f, 0.0f, true, true, true, true, true,
         25.0f},
        {"a lock-on weapon not yet ready holds", 0.0f, 0.0f, 10.0f, 0.0f, true, true, false, false, false, 0.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        VehicleTank::GunneryInput in;
        in.yawError = c.yaw * kDeg;
        in.pitchError = c.pitch * kDeg;
        in.solution = c.solution;
        // Switches the two pitch limits on; the turret at the end of the test leaves this at its
        // default.
        in.limited = true;
        in.pitchAngle = c.angle * kDeg;
        in.pitchOffset = c.offset * kDeg;
        in.pitchMinimum = -8.0f * kDeg;
        in.pitchMaximum = 35.0f * kDeg;
        in.lockOn = c.lockOn;
        in.lockReady = c.lockReady;
        const VehicleTank::Gunnery out = VehicleTank::AimGunnery(in);
        EXPECT_EQ(out.clamped, c.clamped);
        EXPECT_EQ(out.fire, c.fire);
        EXPECT_NEAR(out.pitchError, c.keptPitch * kDeg, 1e-5f);
    }
    // A turret that turns all round has nothing to cut.
    VehicleTank::GunneryInput free;
    free.pitchError = 80.0f * kDeg;
    free.solution = true;
    const VehicleTank::Gunnery open = VehicleTank::AimGunnery(free);
    EXPECT_FALSE(open.clamped);
    EXPECT_FLOAT_EQ(open.pitchError, 80.0f * kDeg);
}

// The period is 20 x (rest + 1) and stops growing at 80, so a rest count of 127 gives the same
// period as 3.
TEST(VehicleTankSync, AnAiTankAtRestSendsItsPoseEvery80thCallMovingEvery20th) {
    struct Case {
        int32_t rest;
        int32_t period;
    } const kCases[] = {{0, 20}, {1, 40}, {2, 60}, {3, 80}, {127, 80}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.rest);
        EXPECT_EQ(VehicleTank::RestPeriod(c.rest), c.period);
    }
    // Moving (rest 0): the pose in calls 20, 40, ...; the velocity in 10, 30, ...
    for (int32_t n = 1; n <= 160; ++n) {
        const int32_t moving = VehicleTank::AiSendFlags(n, 0, 0);
        EXPECT_EQ((moving & VehicleTank::kSendPose) != 0, n % 20 == 0) << n;
        // The velocity goes out ten calls after the pose, so the two never share a call.
        EXPECT_EQ((moving & VehicleTank::kSendVelocity) != 0, n % 20 == 10) << n;
        // The route goes out with every second pose of a moving tank: calls 20, 60, 100 and 140.
        EXPECT_EQ((moving & VehicleTank::kSendRoute) != 0, n % 40 == 20) << n;
        EXPECT_EQ(moving & VehicleTank::kSendInputs, 0) << "an AI tank sends no stick";
        const int32_t resting = VehicleTank::AiSendFlags(n, 3, 3);
        EXPECT_EQ((resting & VehicleTank::kSendPose) != 0, n % 80 == 0) << n;
        // The offset stays at ten calls when the period grows: calls 10 and 90 for the velocity
        // against 80 and 160 for the pose.
        EXPECT_EQ((resting & VehicleTank::kSendVelocity) != 0, n % 80 == 10) << n;
    }
}

using Rescue = VehicleRescueTank;

// Sets the two numbers only; the flags keep their defaults, and the tests change those they need.
Rescue::Patient Wounded(float durability, float maximum) {
    Rescue::Patient p;
    p.durability = durability;
    p.maximum = maximum;
    return p;
}

TEST(VehicleRescueTank, TwoAndAHalfAmountsHealOneOneAndAHalfTheLastWithoutNotice) {
    // 250 / 100 gives 2 whole units, and the 50 left over is kept as the remainder.
    Rescue::Supply supply = Rescue::MakeSupply(100.0f, 250.0f);
    EXPECT_EQ(supply.units, 2);
    EXPECT_FLOAT_EQ(supply.remainder, 50.0f);
    std::vector<Rescue::Patient> seats = {Wounded(100.0f, 1000.0f)};
    const float expected[3] = {200.0f, 300.0f, 350.0f};
    // The last step heals from the remainder, 300 + 50 = 350, and raises no notice.
    const bool notices[3] = {true, true, false};
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        // Cleared before each step so that a flag found set afterwards was set by that step.
        seats[0].notice = false;
        seats[0].treated = false;
        EXPECT_TRUE(Rescue::HealStep(supply, seats));
        EXPECT_FLOAT_EQ(seats[0].durability, expected[step]);
        EXPECT_EQ(seats[0].notice, notices[step]);
    }
    EXPECT_EQ(supply.units, 0);
    EXPECT_EQ(supply.remainder, 0.0f);
    seats[0].treated = false;
    // The patient is still far below 1000, so it is the empty supply that makes the step return
    // false.
    EXPECT_FALSE(Rescue::HealStep(supply, seats)) << "the supply is spent";
    EXPECT_FLOAT_EQ(seats[0].durability, 350.0f);
}

TEST(VehicleRescueTank, OnlyTheWoundedAreTreatedAndNoneKeepsTheSupply) {
    Rescue::Supply supply = Rescue::MakeSupply(100.0f, 1000.0f);
    std::vector<Rescue::Patient> empty;
    EXPECT_FALSE(Rescue::HealStep(supply, empty));
    EXPECT_EQ(supply.units, 10);
    Rescue::Patient absent = Wounded(10.0f, 100.0f);
    absent.present = false;
    // At 50 of 100 this patient would count as wounded, so only the mark can keep the durability
    // from rising.
    Rescue::Patient dead = Wounded(50.0f, 100.0f);
    dead.dead = true;  // marked dead: counted, not raised
    std::vector<Rescue::Patient> seats = {Wounded(100.0f, 100.0f), Wounded(0.0f, 100.0f), absent, Wounded(95.0f, 100.0f),
                                          dead};
    EXPECT_TRUE(Rescue::HealStep(supply, seats));
    EXPECT_FALSE(seats[0].treated) << "unhurt";
    EXPECT_FALSE(seats[1].treated) << "at 0";
    EXPECT_FALSE(seats[2].treated) << "nobody in the seat";
    EXPECT_TRUE(seats[3].treated);
    EXPECT_FLOAT_EQ(seats[3].durability, 100.0f) << "no higher than the maximum";
    // What is recorded is the real gain, 100 - 95 = 5, although the treatment used up a whole unit
    // of 100.
    EXPECT_FLOAT_EQ(seats[3].given, 5.0f);
    EXPECT_TRUE(seats[4].treated);
    EXPECT_FLOAT_EQ(seats[4].durability, 50.0f);
    // The healed patient and the one marked dead each cost a unit: 10 - 2 = 8. The three untreated
    // seats cost nothing.
    EXPECT_EQ(supply.units, 8) << "one unit each";

    // Bad set-ups give no supply rather than a division by zero.
    for (const auto& [a, s] : std::vector<std::pair<float, float>>{{0.0f, 10.0f}, {-1.0f, 10.0f}, {NAN, 10.0f},
                                                                   {10.0f, -5.0f}, {10.0f, INFINITY}}) {
        const Rescue::Supply none = Rescue::MakeSupply(a, s);
        EXPECT_EQ(none.units, 0);
        EXPECT_EQ(none.remainder, 0.0f);
    }
}

TEST(VehicleRescueTank, SirenRisesAtOnceAndFallsByTheFactor) {
    EXPECT_EQ(Rescue::SirenLevel(0.0f, 1.0f), 1.0f);
    // The drop of 1 is above the 0.01 limit, so the level falls only to 1 x 0.95.
    EXPECT_FLOAT_EQ(Rescue::SirenLevel(1.0f, 0.0f), 0.95f);
    EXPECT_EQ(Rescue::SirenLevel(0.005f, 0.0f), 0.0f) << "a drop below 0.01 is taken at once";
}

TEST(VehicleRescueTank, OnlineEveryPeersHealsDrawFromOneSupply) {
    // The units used by all peers are added up and taken from the total: 10 - (2 + 3 + 0) = 5. In
    // the next case 4 - 6 would be -2 and is raised to 0.
    EXPECT_EQ(Rescue::UnitsLeft(10, {2, 3, 0}), 5);
    EXPECT_EQ(Rescue::UnitsLeft(4, {3, 3}), 0) << "never below 0";
    EXPECT_EQ(Rescue::UnitsLeft(10, {}), 10);
}

TEST(VehicleRescueTank, AnOnlinePlayerMayTakeSeatZeroOrHisOwn) {
    std::vector<int32_t> seats;
    // 0 marks a seat that may be taken and -1 one that may not. The player's own seat comes one
    // after the number passed, as seat 0 is open to everyone: number 1 opens seat 2. The list is
    // reused, so each call must replace its contents and size.
    RescueSeatPermissions(5, 1, seats);
    EXPECT_EQ(seats, (std::vector<int32_t>{0, -1, 0, -1, -1}));
    RescueSeatPermissions(3, 2, seats);
    EXPECT_EQ(seats, (std::vector<int32_t>{0, -1, -1})) << "no own seat beyond the vehicle's";
    RescueSeatPermissions(0, 0, seats);
    EXPECT_TRUE(seats.empty());
}

TEST(VehicleTankDust, ABurstIsAsStrongAsItsTrackAndThrownBackAsFarAsItSlips) {
    VehicleTank::WheelEffectFactory factory;
    EXPECT_EQ(factory.countPerEmission, 3);
    EXPECT_EQ(factory.lifetimeBase, 75);
    datakit::TpoWriter writer;
    writer.Add(u"v", datakit::TpoNode::Array({datakit::TpoNode::Float(2.0f), datakit::TpoNode::Float(0.5f),
                                              datakit::TpoNode::Float(2.0f)}));
    std::vector<uint8_t> bytes = writer.Write(datakit::Endian::Little);
    tpk::TpoDocument document;
    // Setup reads from this document, so the test stops here if the bytes cannot be read.
    ASSERT_TRUE(document.Attach(bytes.data(), bytes.size()));
    factory.Setup(document.FindValue(u"v"), nullptr, {});
    EXPECT_FLOAT_EQ(factory.speedFactor, 2.0f);
    EXPECT_FLOAT_EQ(factory.sizeFactor, 0.5f);
    EXPECT_FLOAT_EQ(factory.lifetimeFactor, 3.0f);
    // The default base of 75 is doubled by the third value of the array.
    EXPECT_EQ(factory.lifetimeBase, 150);
    EXPECT_FLOAT_EQ(factory.minimumIntensity, 1.0f) << "a missing value is 1";

    // Lowered from 1 so that the limit on a standing track's dust can be told apart from full
    // intensity.
    factory.minimumIntensity = 0.25f;
    // Full ahead, the track slipping back by 0.4 against its travel.
    VehicleTank::WheelEffectFactory::Burst b = factory.Shape(1.0f, -0.4f, 0.0f);
    EXPECT_FLOAT_EQ(b.intensity, 1.0f);
    // The slip of 0.4 times the speed factor of 2 gives 0.8, and the least speed is three quarters
    // of that. The least size is likewise 0.75 x 0.5 = 0.375.
    EXPECT_FLOAT_EQ(b.speedMax, 0.8f);
    EXPECT_FLOAT_EQ(b.speedMin, 0.6f);
    EXPECT_FLOAT_EQ(b.sizeMax, 0.5f);
    EXPECT_FLOAT_EQ(b.sizeMin, 0.375f);
    EXPECT_EQ(b.lifeMax, 75u) << "0.5 x 150";
    // Three quarters of 75 is 56.25, and the fraction is dropped.
    EXPECT_EQ(b.lifeMin, 56u);
    // Slipping forward throws nothing back; a standing track while skidding
    // makes dust up to the least intensity.
    b = factory.Shape(1.0f, 0.3f, 0.0f);
    EXPECT_EQ(b.speedMax, 0.0f);
    b = factory.Shape(0.0f, 0.0f, 0.9f);
    // The skid of 0.9 is cut to the least intensity of 0.25.
    EXPECT_FLOAT_EQ(b.intensity, 0.25f);
    // A quarter of 150 is 37.5, and the fraction is dropped.
    EXPECT_EQ(b.lifeMax, 37u) << "never below a quarter of the base";
    EXPECT_EQ(factory.Shape(0.0f, -1.0f, 0.0f).intensity, 0.0f) << "standing still and not skidding: no dust";
}

// 0.17453292 is 10 degrees in radians. The angle is three times what is missing to it and never
// below 0: level gives 30 degrees, and -0.1 gives 3 x 0.2745 = 0.82.
TEST(VehicleTank403, TheCylinderLiesFlatFrom10DegreesAndTurnsThriceTheDip) {
    EXPECT_EQ(VehicleTank403::CylinderAngle(0.17453292f), 0.0f);
    EXPECT_EQ(VehicleTank403::CylinderAngle(0.5f), 0.0f);
    EXPECT_FLOAT_EQ(VehicleTank403::CylinderAngle(0.0f), 3.0f * 0.17453292f);
    EXPECT_FLOAT_EQ(VehicleTank403::CylinderAngle(-0.1f), 3.0f * (0.17453292f + 0.1f));
}

}  // namespace vehicle_tank_test
