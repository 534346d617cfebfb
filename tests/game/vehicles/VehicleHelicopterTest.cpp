// The helicopters' rules as the pure steps they run every frame: the
// rotor's spin towards the collective (held at idle while anybody sits in,
// stopped below 0.0005, faster on the ground by its factor), the strike
// pacing, the hover spin and the vertical velocity that holds a hover, the
// move area's one-pass clamp, the attitude targets that touches level and
// ground contact holds, the landing detector and its volume, the 409's
// barrels, landing gear and lock test, the 410's body ratio and the laser
// sight's bounds.
#include <gtest/gtest.h>

#include <cmath>

#include "game/vehicles/VehicleHelicopterVariants.h"

namespace vehicle_helicopter_test {

using tpk::mt::Vector;
using Landing = VehicleHelicopterBase::LandingPlaySeProcedure;

HeliRotor Rotor() {
    HeliRotor r;
    r.spinUpRate = 0.02f;
    r.spinDownRate = 0.05f;
    r.idleSpin = 0.55f;
    return r;
}

TEST(HeliRotorSpin, NobodyAboardSpinsDownAndStopsBelowTheThreshold) {
    HeliRotor r = Rotor();
    r.spin = 0.6f;
    int steps = 0;
    float previous = r.spin;
    // Each step multiplies the spin by 0.95, so 0.6 drops below 0.0005 after about 139 steps.
    // Multiplying alone would still leave a tiny spin above zero after 1000 steps; the stop
    // threshold is what ends the loop.
    while (r.spin > 0.0f && steps < 1000) {
        r.UpdateSpin(0.0f, false, false, 1.0f, 0.0f, false);
        ++steps;
        if (r.spin > 0.0f) {
            EXPECT_GE(r.spin, HeliRotor::kStopSpin) << "a spin below 0.0005 is 0";
            EXPECT_NEAR(r.spin, previous * 0.95f, 1e-6f) << "down by the spin-down rate";
        }
        previous = r.spin;
    }
    EXPECT_EQ(r.spin, 0.0f);
    EXPECT_LT(steps, 1000);
}

TEST(HeliRotorSpin, ABackSeatRiderHoldsTheIdleSpinAndTheGroundSlowsTheSpinUp) {
    HeliRotor air = Rotor(), ground = Rotor();
    for (int i = 0; i < 40; ++i) {
        air.UpdateSpin(0.0f, true, false, 0.5f, 0.0f, false);
        ground.UpdateSpin(0.0f, true, true, 0.5f, 0.0f, false);
    }
    EXPECT_GE(air.spin, 0.5f) << "target 1 while below idle, whoever sits in";
    EXPECT_LT(ground.spin, air.spin) << "half the spin-up on the ground";
    // On the ground a step closes 0.02 x 0.5 = 0.01 of the gap to 1, which gives 1 - 0.99^40,
    // about 0.33. In the air the factor is not applied, and 1 - 0.98^40 is about 0.55.
    EXPECT_NEAR(ground.spin, 1.0f - std::pow(1.0f - 0.02f * 0.5f, 40.0f), 1e-4f);
    // The spin now swings around the idle value of 0.55. One step down from there gives 0.5225 and
    // one step up from just below gives about 0.559, so the bounds 0.5 and 0.6 leave room for the
    // swing.
    for (int i = 0; i < 400; ++i) air.UpdateSpin(0.0f, true, false, 1.0f, 0.0f, false);
    EXPECT_GE(air.spin, 0.5f) << "never settles far below idle";
    EXPECT_LE(air.spin, 0.6f) << "nor climbs past it without the collective";
}

TEST(HeliRotorSpin, StrikeSoundsEveryThreeStepsAtFullSpinAndEverySixAtHalf) {
    struct Case {
        const char* name;
        // In both cases spin times interval is 3: a strike falls due each time the summed spin has
        // grown by 3.
        float spin;
        int interval;
    } const kCases[] = {{"full spin", 1.0f, 3}, {"half spin", 0.5f, 6}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        HeliRotor r = Rotor();
        r.spinUpRate = r.spinDownRate = 0.0f;  // the spin stays where it is
        r.spin = c.spin;
        std::vector<int> sounded;
        for (int step = 0; step < 40; ++step) {
            r.UpdateSpin(c.spin, true, false, 1.0f, 0.0f, false);
            // Asked once after every update, so a sound that is due is taken in the step it
            // belongs to.
            if (r.TakeStrikeSound()) sounded.push_back(step);
        }
        ASSERT_GE(sounded.size(), 3u);
        // The gaps are compared and not the step numbers, because the test does not fix when the
        // first strike comes.
        for (size_t i = 1; i < sounded.size(); ++i) EXPECT_EQ(sounded[i] - sounded[i - 1], c.interval);
    }
}

TEST(HeliFlight, AtTheHoverSpinOnlyTheDampingChangesTheVerticalVelocity) {
    const float gy = -14.7f, lift = 24.5f;
    // The hover spin is the share of the lift that cancels gravity: 14.7 / 24.5 = 0.6.
    const float h = VehicleHelicopterBase::HoverSpin(gy, 1.0f, lift);
    EXPECT_NEAR(h, 0.6f, 1e-6f);
    HeliFlightControl flight;
    flight.hoverDamping = 0.97f;
    // The flight control works with the lift of one step, while HoverSpin takes the full value. At
    // spin 0.6 a step adds 0.6 x 24.5 / 60 = 0.245, just what gravity takes away in that step, so
    // 2.0 becomes 1.94 by the damping alone.
    flight.liftPerStep = lift / 60.0f;
    float vy = 2.0f;
    for (int step = 0; step < 5; ++step) {
        // The world adds gravity by the body's gravity factor after the step.
        const float next = flight.VerticalVelocity(vy, h, 0.55f, h) + gy / 60.0f;
        EXPECT_NEAR(next, vy * 0.97f, 1e-5f);
        vy = next;
    }
    EXPECT_EQ(VehicleHelicopterBase::HoverSpin(gy, 1.0f, 0.0f), 1.0f) << "no lift: no division by it";
    // With both spins at 0.6 their difference is zero, and dividing by it would give an infinity
    // or a NaN that the body would keep.
    EXPECT_TRUE(std::isfinite(flight.VerticalVelocity(1.0f, 0.6f, 0.6f, 0.6f))) << "hover equal to idle";
}

TEST(HeliFlight, TheMoveAreaHoldsItAt300AndPutsItAtTheTopFromBelowTheFloor) {
    // The box reaches up to 500, so the 300 in the first case is a limit of its own, lower than
    // the box and than the ceiling of 10000.
    const Vector lo{-500.0f, -1000.0f, -500.0f, 1.0f}, hi{500.0f, 500.0f, 500.0f, 1.0f};
    struct Case {
        const char* name;
        Vector at;
        float ceiling;
        Vector want;
        bool changed;
    } const kCases[] = {
        {"pushed above 300", {0.0f, 350.0f, 0.0f, 1.0f}, 10000.0f, {0.0f, 300.0f, 0.0f, 1.0f}, true},
        {"inside stays", {10.0f, 20.0f, 30.0f, 1.0f}, 10000.0f, {10.0f, 20.0f, 30.0f, 1.0f}, false},
        {"below the floor goes to the top", {0.0f, -999.0f, 0.0f, 1.0f}, 10000.0f, {0.0f, 498.0f, 0.0f, 1.0f}, true},
        {"under a low ceiling", {0.0f, 120.0f, 0.0f, 1.0f}, 100.0f, {0.0f, 100.0f, 0.0f, 1.0f}, true},
        {"beyond a side", {600.0f, 0.0f, -600.0f, 1.0f}, 10000.0f, {498.0f, 0.0f, -498.0f, 1.0f}, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Vector p = c.at;
        // The point is changed in place and the result says whether it moved. The margin of 2
        // pulls the sides in from 500 to 498. At the bottom, -999 lies below -1000 + 2 and is sent
        // to the top at 498, which the limit of 300 does not lower again in the same pass.
        EXPECT_EQ(HeliFlightControl::ClampPoint(p, lo, hi, c.ceiling, 2.0f), c.changed);
        EXPECT_FLOAT_EQ(p.x, c.want.x);
        EXPECT_FLOAT_EQ(p.y, c.want.y);
        EXPECT_FLOAT_EQ(p.z, c.want.z);
    }
    // A box narrower than twice the margin: one pass, on its upper bound.
    Vector p{0.0f, 0.0f, 0.0f, 1.0f};
    // With a margin of 2 the bounds cross: the lower one becomes 1 and the upper one -1. The upper
    // one wins, and -1 has to stay put on the next call, although it lies below the lower bound,
    // or the helicopter would jump from side to side each step.
    const Vector narrowLo{-1.0f, -1000.0f, -1.0f, 1.0f}, narrowHi{1.0f, 500.0f, 1.0f, 1.0f};
    HeliFlightControl::ClampPoint(p, narrowLo, narrowHi, 10000.0f, 2.0f);
    EXPECT_FLOAT_EQ(p.x, -1.0f);
    Vector again = p;
    HeliFlightControl::ClampPoint(again, narrowLo, narrowHi, 10000.0f, 2.0f);
    EXPECT_FLOAT_EQ(again.x, p.x) << "the same place each time, no swapping";
}

TEST(HeliFlight, ATouchLevelsTheAttitudeAndGroundContactHoldsTheStick) {
    HeliFlightControl f;
    f.tiltLimit = 0.3f;
    f.tiltResponse = 0.5f;
    f.yawRateLimit = 0.02f;
    f.yawResponse = 0.5f;
    HeliFlightControl::Inputs stick;
    stick.pitch = 1.0f;
    stick.roll = 1.0f;
    stick.yaw = 1.0f;
    // From zero, one step goes half of the way to the limit: 0.3 x 0.5 = 0.15 for the tilt and
    // 0.02 x 0.5 = 0.01 for the yaw rate.
    f.StepTargets(stick, 0);
    EXPECT_NEAR(f.pitch, 0.15f, 1e-6f);
    EXPECT_NEAR(f.roll, -0.15f, 1e-6f) << "the roll target is the negated stick";
    EXPECT_NEAR(f.yawRate, 0.01f, 1e-6f);
    // The touch sets the targets to zero before the stick is applied, so the pitch is 0.15 again.
    // Without the levelling a second step would reach 0.225.
    f.StepTargets(stick, HeliFlightControl::kTouched);
    EXPECT_NEAR(f.pitch, 0.15f, 1e-6f) << "levelled, then the stick again in the air";
    // Ground contact skips the stick after the levelling, which leaves the zeros standing.
    f.StepTargets(stick, HeliFlightControl::kTouched | HeliFlightControl::kGroundContact);
    EXPECT_EQ(f.pitch, 0.0f);
    EXPECT_EQ(f.roll, 0.0f);
    EXPECT_EQ(f.yawRate, 0.0f) << "on the ground the stick does nothing";
}

TEST(HeliFlight, TheHeadingFrameKeepsOnlyTheHeading) {
    tpk::mt::Matrix tilted = tpk::mt::kIdentityMatrix;
    const float a = 0.3f;  // pitched about X
    tilted.m[1][1] = std::cos(a);
    tilted.m[1][2] = std::sin(a);
    tilted.m[2][1] = -std::sin(a);
    tilted.m[2][2] = std::cos(a);
    const tpk::mt::Matrix h = HeliFlightControl::HeadingFrom(tilted);
    EXPECT_FLOAT_EQ(h.m[1][1], 1.0f);
    EXPECT_FLOAT_EQ(h.m[2][1], 0.0f);
    // Flattening the tilted forward row leaves a length of cos 0.3, about 0.955, so it has to be
    // normalised to come out as 1.
    EXPECT_NEAR(h.m[2][2], 1.0f, 1e-6f);
}

// The landing detector fed as the helicopter's PreUpdate feeds it: one
// contact a step (or none), then Tick.
struct LandingRig {
    Landing landing;
    // A landing touch with the given separating speed, or none.
    void Step(bool touch, float speed = 0.0f) {
        // A contact comes before Tick because Tick closes the step and judges it by whether a
        // touch was reported. The speed is negated since a body closing in has a negative
        // separating velocity; a speed of 6 is fed as -6 and read back as an impact of 6.
        if (touch) {
            RigidBodyContactProcedure::ContactInfo c;
            c.normal = {0.0f, 1.0f, 0.0f, 0.0f};
            c.separatingVelocity = -speed;
            landing.OnContact(c);
        }
        landing.Tick();
    }
};

TEST(HeliLanding, RestingNeverArmsAndTheFirstLandingAfterMoreThan12StepsAloftSoundsOnce) {
    LandingRig rig;
    for (int i = 0; i < 100; ++i) rig.Step(true, 1.0f);
    EXPECT_EQ(rig.landing.state, Landing::kIdle) << "resting on the ground never arms it";
    for (int i = 0; i < 12; ++i) rig.Step(false);
    EXPECT_EQ(rig.landing.state, Landing::kIdle) << "12 steps aloft are not enough";
    rig.Step(false);
    EXPECT_EQ(rig.landing.state, Landing::kArmed) << "the 13th arms it";
    // Arming clears the impact to -1, a mark that no landing has been measured yet.
    EXPECT_EQ(rig.landing.impact, -1.0f);
    rig.Step(true, 6.0f);
    EXPECT_EQ(rig.landing.state, Landing::kLanded);
    EXPECT_FLOAT_EQ(rig.landing.impact, 6.0f);
    // Put back by hand, since the detector is run here without the helicopter. The touches that
    // follow give no steps aloft, so it cannot arm again.
    rig.landing.state = Landing::kIdle;  // the sound played
    for (int i = 0; i < 50; ++i) rig.Step(true, 6.0f);
    EXPECT_EQ(rig.landing.state, Landing::kIdle) << "resting after the landing: no second sound";
}

TEST(HeliLanding, TheVolumeGrowsWithTheImpactBetween04And1) {
    // The volume is impact times scale, held between 0.4 and 1: 6 x 0.09 = 0.54 is used as it is,
    // 1 x 0.09 is raised to 0.4, and 20 x 0.09 = 1.8 is cut to 1. The negative impact also ends on
    // the lower bound.
    struct Case {
        float impact, scale, volume;
    } const kCases[] = {{1.0f, 0.09f, 0.4f}, {6.0f, 0.09f, 0.54f}, {20.0f, 0.09f, 1.0f}, {-8.0f, 0.05f, 0.4f}};
    for (const Case& c : kCases) EXPECT_NEAR(Landing::LandingVolume(c.impact, c.scale), c.volume, 1e-5f);
}

TEST(Heli409, NoShotWhileTheBarrelsSpinUpAndTheyStopAtTheSameRate) {
    float spin = 0.0f;
    int firstShot = -1;
    for (int step = 1; step <= 40 && firstShot < 0; ++step)
        if (VehicleHelicopter409::StepBarrels(spin, true)) firstShot = step;
    // After 26 steps the spin is 1.95, and the 27th brings it to the limit of 2. A shot needs the
    // barrels to be at full spin when the step begins, hence the 28th.
    EXPECT_EQ(firstShot, 28) << "spin 0.075 a step reaches 2 on the 27th; none in the first 27 steps";
    int down = 0;
    while (spin > 0.0f && down < 100) {
        VehicleHelicopter409::StepBarrels(spin, false);
        ++down;
    }
    // From 2, 26 steps down leave 0.05 and the 27th ends at 0, so the step that fired did not wind
    // the spin up beyond its limit.
    EXPECT_EQ(down, 27);
}

TEST(Heli409, OnlyCandidatesBelowThePivotAndStrictlyInRangeAreLocked) {
    const Vector pivot{0.0f, 10.0f, 0.0f, 1.0f}, down{0.0f, -1.0f, 0.0f, 0.0f};
    struct Case {
        const char* name;
        Vector at;
        float want;
    } const kCases[] = {
        {"below and near", {3.0f, 6.0f, 0.0f, 1.0f}, 5.0f},
        {"above the pivot", {3.0f, 14.0f, 0.0f, 1.0f}, -1.0f},
        {"exactly at the range", {0.0f, -70.0f, 0.0f, 1.0f}, -1.0f},
        {"level with the pivot", {4.0f, 10.0f, 0.0f, 1.0f}, 4.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(VehicleHelicopter409::LockOnTarget::TestCandidate(c.at, pivot, down, 80.0f), c.want);
    }
}

TEST(Heli409, TheGearLowersAfterTwoSlowSecondsNearTheGroundAndAtOnceForANewPilot) {
    // A ratio of 1 is gear up and 0 is gear down. The second value gathers the time spent slow,
    // and both are kept by the caller from step to step.
    float ratio = 1.0f, slow = 0.0f;
    int steps = 0;
    while (ratio >= 1.0f && steps < 400) {
        VehicleHelicopter409::StepGear(ratio, slow, false, 3.5f, true);
        ++steps;
    }
    // The slow time grows by 1/60 s a step, and a speed of exactly 3.5 still counts as slow. One
    // step of slack allows for rounding in the sum.
    EXPECT_NEAR(steps, 120, 1) << "two seconds at 3.5";
    float away = 1.0f, awaySlow = 0.0f;
    // 200 steps are well past the 120 that would lower the gear near the ground, so the missing
    // ground is what holds it up.
    for (int i = 0; i < 200; ++i) VehicleHelicopter409::StepGear(away, awaySlow, false, 3.5f, false);
    EXPECT_EQ(away, 1.0f) << "no ground within 5 below: stays up";
    float boarded = 1.0f, boardedSlow = 0.0f;
    VehicleHelicopter409::StepGear(boarded, boardedSlow, true, 0.0f, true);
    EXPECT_LT(boarded, 1.0f) << "a pilot boarding a slow helicopter near the ground";
    // This starts with the full two seconds gathered, so one fast step has to discard them and
    // raise the gear, by 0.025, instead of lowering it further.
    float fast = 0.5f, fastSlow = 2.0f;
    VehicleHelicopter409::StepGear(fast, fastSlow, false, 3.6f, true);
    EXPECT_FLOAT_EQ(fastSlow, 0.0f);
    EXPECT_FLOAT_EQ(fast, 0.525f) << "faster than 3.5 it goes up";
}

TEST(Heli410, TheBodyRatioIsOneInTheAirAndRisesFrom60PercentOfTheHoverSpinOnTheGround) {
    // The lift here is that of one step, as BodyRatio takes it, while HoverSpin below is given the
    // undivided 24.5. Mixing the two would put the hover spin off by a factor of 60.
    const float gy = -14.7f, lift = 24.5f / 60.0f, d = 0.97f;
    const float h = VehicleHelicopterBase::HoverSpin(gy, 1.0f, 24.5f);
    EXPECT_FLOAT_EQ(VehicleHelicopter410::BodyRatio(gy, 1.0f, d, h, lift, false), 1.0f);
    // With a hover spin of 0.6 the ratio on the ground starts from 0 at a spin of 0.36 and reaches
    // 1 at 0.6, so the body is fully carried when the rotor can hold it.
    EXPECT_NEAR(VehicleHelicopter410::BodyRatio(gy, 1.0f, d, 0.6f * h, lift, true), 0.0f, 1e-5f);
    EXPECT_NEAR(VehicleHelicopter410::BodyRatio(gy, 1.0f, d, h, lift, true), 1.0f, 1e-5f);
    EXPECT_EQ(VehicleHelicopter410::BodyRatio(0.0f, 1.0f, d, h, lift, true), 0.0f) << "no gravity, no ratio";
}

TEST(HeliLaser, AWallTenAheadGivesAHalfExtentOf55AlongTheBeam) {
    const tpk::mt::Matrix frame = tpk::mt::kIdentityMatrix;
    const tpk::mt::Matrix box = HeliLaserSite::Bounds(frame, 10.0f, 0.05f, 0.5f, true);
    // The diagonal holds half extents and the last row the centre. Half of the 10 is 5, and the
    // dot's 0.5 is added so that the box takes in the dot at the wall.
    EXPECT_FLOAT_EQ(box.m[2][2], 5.5f);
    EXPECT_FLOAT_EQ(box.m[0][0], 0.5f) << "the dot's size across";
    EXPECT_FLOAT_EQ(box.m[3][2], 5.0f) << "centred on the beam";
    const tpk::mt::Matrix missed = HeliLaserSite::Bounds(frame, 100.0f, 0.05f, 0.5f, false);
    // Without a hit the beam's width takes the dot's place: 100 / 2 + 0.05.
    EXPECT_FLOAT_EQ(missed.m[2][2], 50.05f);
    EXPECT_FLOAT_EQ(missed.m[0][0], 0.05f) << "no dot: the width";
}

TEST(Heli410, TheCannonsMatricesTurnAndTilt) {
    VehicleHelicopter410::CannonAim aim;
    aim.yaw.angle = 0.0f;
    aim.pitch.angle = 0.2f;
    tpk::mt::Matrix turret, barrel;
    aim.GetMatrices(turret, barrel);
    EXPECT_NEAR(turret.m[0][0], 1.0f, 1e-6f) << "no turn";
    // In the matrix layout of the heading test, row 2 of a turn by a about X holds -sin a and cos
    // a, so this atan2 gives the angle back. A pitch angle of 0.2 therefore turns the barrel by
    // -0.2.
    EXPECT_NEAR(std::atan2(-barrel.m[2][1], barrel.m[2][2]), -0.2f, 1e-5f) << "tilted by -A";
}

}  // namespace vehicle_helicopter_test
