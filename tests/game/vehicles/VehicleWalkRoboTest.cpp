// The walking robot's rules as the pure steps it runs: the controllers'
// dead zone and buttons, the walking control's airborne counter, area
// clamp, wall softening, jump rise and momentum; the robot's power, fall,
// stopping-step, running, received-action and firing rules; and the ground
// robot's direction sectors, variants, smoothing, dodge and wreck schedule.
#include <gtest/gtest.h>

#include <cmath>

#include "game/vehicles/Vehicle502_GroundRobo.h"
#include "game/vehicles/VehicleBase.h"
#include "game/vehicles/VehicleWalkRobo.h"
#include "game/vehicles/WalkRoboControl.h"

namespace walk_robo_test {

using tpk::mt::Vector;
using Robo = VehicleWalkRobo;
using Walk = walkrobo::WalkRoboCtrlWalk;

// Fills in the stick alone; buttons, triggers and aim keep their defaults.
VehicleRiderInput Stick(float x, float y) {
    VehicleRiderInput in;
    in.move = {x, y, 0.0f, 1.0f};
    return in;
}

// Both axes come out negated. Past the dead zone the value is passed on as it is, not stretched
// from 0: a stick at -0.3 gives 0.3.
TEST(WalkRoboControllers, TheBodyStickHasADeadZoneOf03) {
    struct Case {
        const char* name;
        float x, y;
        float forward, turn;
    } const kCases[] = {
        {"0.29 forward is nothing", 0.0f, -0.29f, 0.0f, 0.0f},
        {"0.3 forward counts, negated", 0.0f, -0.3f, 0.3f, 0.0f},
        {"0.29 sideways is nothing", 0.29f, 0.0f, 0.0f, 0.0f},
        {"full right turns negative", 1.0f, 0.0f, 0.0f, -1.0f},
        {"pulled back walks back", 0.0f, 1.0f, -1.0f, 0.0f},
        {"a stick that is not a number is let go", NAN, NAN, 0.0f, 0.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new controller for each row, so no row sees the bits or values of the one before.
        walkrobo::BodyInputController body;
        body.BeginStep();
        body.Read(Stick(c.x, c.y));
        EXPECT_FLOAT_EQ(body.forward, c.forward);
        EXPECT_FLOAT_EQ(body.turn, c.turn);
    }
}

TEST(WalkRoboControllers, JumpIsAPressOfButtons0_1Or6AndBeginStepKeepsThePreviousBit) {
    walkrobo::BodyInputController body;
    VehicleRiderInput in;
    // Bit 6. The controller turns each jump button into its own bit 0, which is why the checks
    // below ask for 1 and not 0x40.
    in.buttons = 0x40;
    body.BeginStep();
    body.Read(in);
    EXPECT_TRUE(body.Pressed(1));
    // BeginStep has to run before Read: it keeps the last step's bits as the previous ones, and a
    // press is a bit set now that was not set then. Without it a held button could not be told
    // from a new press.
    body.BeginStep();
    body.Read(in);
    EXPECT_FALSE(body.Pressed(1)) << "held, not pressed again";
    EXPECT_EQ(body.Previous(), 1u);
    in.buttons = 0x04;
    body.BeginStep();
    body.Read(in);
    EXPECT_EQ(body.Current(), 0u) << "button 2 is no jump";
    body.SetInputEnabled(false);
    EXPECT_FLOAT_EQ(body.forward, 0.0f);
}

TEST(WalkRoboControllers, GunnerButtonsAndTheBigGunnersSecondTriggerAt08) {
    walkrobo::GunnerInputController gunner;
    VehicleRiderInput in;
    // 0.8 is the lowest value that counts as pulled, and 0.79 on the second trigger just misses
    // it.
    in.triggers[0] = 0.8f;
    in.triggers[1] = 0.79f;
    in.buttons = 0x30;
    in.aim = {0.5f, 0.25f, 0.0f, 1.0f};
    gunner.BeginStep();
    gunner.Read(in);
    // The first trigger gives bit 0, and buttons 4 and 5 give bits 2 and 3. Bit 1 is missing
    // because the second trigger is below its limit.
    EXPECT_EQ(gunner.Current(), 0x1u | 0x4u | 0x8u);
    EXPECT_FLOAT_EQ(gunner.aimX, 0.5f);
    // The vertical aim is negated and the horizontal one is not.
    EXPECT_FLOAT_EQ(gunner.aimY, -0.25f);
    walkrobo::BigGunnerInputController big;
    in.triggers[1] = 0.8f;
    big.BeginStep();
    big.Read(in);
    // The first trigger is still at 0.8 here, yet only bit 0 is set: this controller has a single
    // button, and it is the second trigger.
    EXPECT_EQ(big.Current(), 1u);
    EXPECT_EQ(big.GetButtonCount(), 1);
    // With no buttons it takes up no numbers when the pilots' buttons are counted through.
    EXPECT_EQ(walkrobo::AimInputController().GetButtonCount(), 0);
}

TEST(WalkRoboWalk, TheAirborneCounterGivesOneStepAtMinusOneAfterALongFall) {
    int32_t c = 0;
    // Two steps more than the limit, so the count is seen to stop at 10.
    for (int i = 0; i < 12; ++i) c = Walk::NextAirborneCount(c, pal::physics::kUnsupported, -1.0f, 0.0f);
    EXPECT_EQ(c, 10) << "counts up to 10 and stays";
    // Only a count that has reached 10 goes to -1 on landing; the 5 below goes straight to 0.
    c = Walk::NextAirborneCount(c, pal::physics::kSupported, 0.0f, 1.0f);
    EXPECT_EQ(c, -1) << "the landing step";
    c = Walk::NextAirborneCount(c, pal::physics::kSupported, 0.0f, 1.0f);
    EXPECT_EQ(c, 0) << "only one step at -1";
    c = 5;
    c = Walk::NextAirborneCount(c, pal::physics::kSupported, 0.0f, 1.0f);
    EXPECT_EQ(c, 0) << "a short hop lands without the -1 step";
    EXPECT_EQ(Walk::NextAirborneCount(3, pal::physics::kSupported, 2.0f, 1.0f), 4) << "rising off the ground";
    // From -1 the count starts again at 1, not at 0, whether the robot slides or has no support.
    EXPECT_EQ(Walk::NextAirborneCount(-1, pal::physics::kSliding, 0.0f, 0.5f), 1);
    // Sliding with a count already above 0 neither raises it nor lands the robot.
    EXPECT_EQ(Walk::NextAirborneCount(4, pal::physics::kSliding, 0.0f, 0.5f), 4);
    EXPECT_EQ(Walk::NextAirborneCount(-1, pal::physics::kUnsupported, 0.0f, 0.0f), 1);
}

TEST(WalkRoboWalk, TheAreaClampIsOneOrderedPass) {
    // The box's own height limit lies 100 below its upper edge, 400 - 100 = 300. With a ceiling of
    // 1000 that limit decides, and a ceiling of 250 is lower and wins.
    const Vector boxMin{-100.0f, -50.0f, -100.0f, 1.0f}, boxMax{100.0f, 400.0f, 100.0f, 1.0f};
    struct Case {
        const char* name;
        Vector p, expected;
        // The margin is added to the sides, so a negative one shrinks the box: 100 - 5 = 95. At
        // -200 the edges would cross, the upper at -100 and the lower at 100, so x and z are left
        // as they are.
        float ceiling, margin;
        bool moved;
    } const kCases[] = {
        {"inside stays", {10.0f, 0.0f, 10.0f, 1.0f}, {10.0f, 0.0f, 10.0f, 1.0f}, 1000.0f, 0.0f, false},
        {"below the floor goes to the top", {0.0f, -60.0f, 0.0f, 1.0f}, {0.0f, 300.0f, 0.0f, 1.0f}, 300.0f, 0.0f,
         true},
        {"the top is the lower of box and ceiling", {0.0f, -60.0f, 0.0f, 1.0f}, {0.0f, 250.0f, 0.0f, 1.0f}, 250.0f,
         0.0f, true},
        {"above the height limit", {0.0f, 500.0f, 0.0f, 1.0f}, {0.0f, 300.0f, 0.0f, 1.0f}, 1000.0f, 0.0f, true},
        {"sides shrunk by the seat reach", {120.0f, 0.0f, -120.0f, 1.0f}, {95.0f, 0.0f, -95.0f, 1.0f}, 1000.0f,
         -5.0f, true},
        // A margin larger than the box leaves the sides alone rather than
        // looping between two edges for ever.
        {"a box thinner than its margin", {120.0f, 0.0f, 0.0f, 1.0f}, {120.0f, 0.0f, 0.0f, 1.0f}, 1000.0f, -200.0f,
         false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The clamp changes the position in place, so it gets a copy of the row's value.
        Vector p = c.p;
        EXPECT_EQ(Walk::ClampToArea(p, boxMin, boxMax, c.ceiling, c.margin), c.moved);
        EXPECT_FLOAT_EQ(p.x, c.expected.x);
        EXPECT_FLOAT_EQ(p.y, c.expected.y);
        EXPECT_FLOAT_EQ(p.z, c.expected.z);
    }
}

TEST(WalkRoboWalk, EachWallContactTakesAFifthOfTheInwardVelocityAndNeverPushesThrough) {
    Walk walk;
    // The normal points along -z, so the whole 10 runs into the wall. Each contact leaves four
    // fifths of it: 10, then 8, then 6.4.
    walk.velocityCopy = {0.0f, 0.0f, 10.0f, 0.0f};
    walk.momentumCopy = {3.0f, 0.0f, 5.0f, 0.0f};
    const Vector wall{0.0f, 0.0f, -1.0f, 0.0f};  // a wall ahead, its normal towards the robot
    walk.SoftenContact(wall);
    EXPECT_FLOAT_EQ(walk.velocityCopy.z, 8.0f);
    EXPECT_FLOAT_EQ(walk.momentumCopy.z, 4.0f);
    EXPECT_FLOAT_EQ(walk.momentumCopy.x, 3.0f) << "along the wall stays";
    walk.SoftenContact(wall);
    EXPECT_FLOAT_EQ(walk.velocityCopy.z, 6.4f);
    // Since each contact takes a share and not a fixed amount, the speed shrinks towards 0 without
    // changing sign, however many contacts one step reports.
    for (int i = 0; i < 200; ++i) walk.SoftenContact(wall);
    EXPECT_GE(walk.velocityCopy.z, 0.0f) << "never turned into a push through";
    EXPECT_LT(walk.velocityCopy.z, 1e-6f);
    // This velocity points the same way as the normal, so it has no inward part to take from.
    Vector away{0.0f, 0.0f, -2.0f, 0.0f};
    Walk::Soften(away, wall);
    EXPECT_FLOAT_EQ(away.z, -2.0f) << "moving away from the wall is untouched";
}

TEST(WalkRoboWalk, RiseStepsEndTheJump) {
    struct Case {
        const char* name;
        int32_t riseSteps;
        float verticalAfter;  // the extra vertical velocity from step 2 on
        int32_t topAt;        // the jump step that reports the top
    } const kCases[] = {
        {"rise steps 0: at the top of the arc", 0, -0.1f, 2},
        {"rise steps 0: still rising goes on", 0, 1.0f, -1},
        {"rise steps 5: after five steps", 5, 1.0f, 5},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Walk walk;
        walk.jumpSpeed = 10.0f;
        walk.jumpTilt = 0.5f;
        walk.riseSteps = c.riseSteps;
        walk.airborne = 3;
        // The first step launches: the jump speed is split by the tilt into 10 x sin 0.5 = 4.79
        // forward and 10 x cos 0.5 = 8.78 upward.
        EXPECT_EQ(walk.JumpStep(1.0f), Walk::kRising);
        EXPECT_NEAR(walk.localVelocity.z, std::sin(0.5f) * 10.0f, 1e-5f);
        EXPECT_NEAR(walk.verticalVelocity.y, std::cos(0.5f) * 10.0f, 1e-5f);
        // The jump itself marks the robot as unsupported, without waiting for the next ground
        // check.
        EXPECT_EQ(walk.surface.supportedState, pal::physics::kUnsupported);
        int32_t top = -1;
        // Starts at 2 because the launch above was step 1. The end at 8 lets the row that never
        // reaches its top finish with -1.
        for (int32_t step = 2; step <= 8 && top < 0; ++step) {
            // Set by hand before each step, so the row decides whether the robot still rises. With
            // 0 rise steps the top comes once it no longer does; with 5 the count ends the jump
            // although it is still rising.
            walk.verticalVelocity.y = c.verticalAfter;
            if (walk.JumpStep(1.0f) == Walk::kTop) top = step;
        }
        EXPECT_EQ(top, c.topAt);
    }
}

TEST(WalkRoboWalk, MomentumCommitsAndTheWalkTurnsByTheYaw) {
    Walk walk;
    // A quarter turn: what is forward along the robot's own z becomes x in the world.
    walk.yaw = 1.5707964f;  // facing +x
    walk.localVelocity = {0.0f, 0.0f, 2.0f, 0.0f};
    walk.yawRate = 0.5f;
    const Vector w = walk.WorldWalkVelocity();
    EXPECT_NEAR(w.x, 2.0f, 1e-5f);
    EXPECT_NEAR(w.z, 0.0f, 1e-5f);
    // The walking velocity moves over as a world velocity and the local one is cleared. Were both
    // kept, the same speed would count twice.
    walk.CommitMomentum();
    EXPECT_NEAR(walk.momentumVelocity.x, 2.0f, 1e-5f);
    EXPECT_FLOAT_EQ(walk.momentumYawRate, 0.5f);
    EXPECT_FLOAT_EQ(walk.localVelocity.z, 0.0f);
    EXPECT_FLOAT_EQ(walk.yawRate, 0.0f);
    walk.momentumDamping = 0.1f;
    walkrobo::BodyInputController none;
    // The controller has read nothing, so no steering hides the decay: 2 x (1 - 0.1) = 1.8.
    walk.Steer(none);
    EXPECT_NEAR(walk.momentumVelocity.x, 1.8f, 1e-5f) << "the momentum decays by its damping";
    walk.minimumMovingSpeed = 0.5f;
    // The sign needs a speed of at least the minimum: -0.6 is past 0.5 and gives -1, while 0.4
    // counts as standing.
    walk.localVelocity = {0.0f, 0.0f, -0.6f, 0.0f};
    EXPECT_EQ(walk.MoveSign(), -1);
    walk.localVelocity = {0.0f, 0.0f, 0.4f, 0.0f};
    EXPECT_EQ(walk.MoveSign(), 0);
}

// The first argument says whether anyone is aboard, and the result is the action to change to,
// with -1 for no change. A sleeping or dead robot with empty seats is therefore not sent to sleep
// again.
TEST(WalkRoboRules, PowerFollowsTheSeats) {
    EXPECT_EQ(Robo::PowerAction(false, Robo::kActWalk), Robo::kActSleep) << "all empty: sleep even when moving";
    EXPECT_EQ(Robo::PowerAction(false, Robo::kActHovering), Robo::kActSleep);
    EXPECT_EQ(Robo::PowerAction(false, Robo::kActSleep), -1);
    EXPECT_EQ(Robo::PowerAction(false, Robo::kActDead), -1);
    EXPECT_EQ(Robo::PowerAction(true, Robo::kActSleep), Robo::kActWakeUp);
    EXPECT_EQ(Robo::PowerAction(true, Robo::kActStand), -1);
}

TEST(WalkRoboRules, OffALedgeHoversAfterTenAirborneSteps) {
    EXPECT_FALSE(Robo::FallsIntoHovering(9, Robo::kActWalk));
    // Ten is also where the walking control's airborne count stops, so a count from there could
    // never reach a higher limit.
    EXPECT_TRUE(Robo::FallsIntoHovering(10, Robo::kActWalk));
    // In these actions the robot is already airborne, landing, powered down, waking or dead, so a
    // high count must not start hovering.
    for (int32_t a : {Robo::kActSleep, Robo::kActWakeUp, Robo::kActJump, Robo::kActHovering, Robo::kActLanding,
                      Robo::kActDead})
        EXPECT_FALSE(Robo::FallsIntoHovering(10, a)) << a;
}

// Foot 0 picks the left clip and foot 1 the right one. Walking and running in the same direction
// share their stopping clips, and -1 means that there is none to play.
TEST(WalkRoboRules, TheStoppingStepMatchesTheClipAndTheFoot) {
    EXPECT_EQ(Robo::WalkEndClip(Robo::kWalkF, 1), Robo::kWalkEndFR);
    EXPECT_EQ(Robo::WalkEndClip(Robo::kRunF, 0), Robo::kWalkEndFL);
    EXPECT_EQ(Robo::WalkEndClip(Robo::kWalkB, 0), Robo::kWalkEndBL);
    EXPECT_EQ(Robo::WalkEndClip(Robo::kRunB, 1), Robo::kWalkEndBR);
    EXPECT_EQ(Robo::WalkEndClip(Robo::kWalkF, 2), -1) << "no foot yet";
    EXPECT_EQ(Robo::WalkEndClip(Robo::kTurnL, 0), -1);
    EXPECT_STREQ(reinterpret_cast<const char*>(Robo::kClipNames[Robo::kWalkEndFR]),
                 reinterpret_cast<const char*>(u"WalkEndFR"));
}

TEST(WalkRoboRules, TheBigVariantNeverRunsOrBoosts) {
    EXPECT_TRUE(Robo::IsRunning(false, 3.0f, 3.0f));
    // The run speed is compared with the size of the speed, so running backwards counts too.
    EXPECT_TRUE(Robo::IsRunning(false, 3.0f, -4.0f));
    EXPECT_FALSE(Robo::IsRunning(false, 3.0f, 2.9f));
    // A negative run speed switches running off; without that rule any speed would be above it.
    EXPECT_FALSE(Robo::IsRunning(false, -1.0f, 9.0f)) << "no run speed";
    EXPECT_FALSE(Robo::IsRunning(true, 3.0f, 9.0f));
    EXPECT_EQ(Robo::kBigClipCount, Robo::kRunB) << "the big variant looks up no run clips";
    EXPECT_FLOAT_EQ(Robo::BoostLevel(0.0f, 2), 1.0f);
    // The second argument picks the phase: 2 sets the level to 1 and 0 sets it to 0 at once, while
    // 1 moves it 8 percent of the way to 0.42 per call. From 1 that gives 1 - 0.58 x 0.08 =
    // 0.9536.
    EXPECT_NEAR(Robo::BoostLevel(1.0f, 1), 1.0f + (0.42f - 1.0f) * 0.08f, 1e-6f);
    EXPECT_FLOAT_EQ(Robo::BoostLevel(0.7f, 0), 0.0f);
}

// A dead state on either side wins over a plain change. Otherwise an action is applied only if it
// lies inside the table, differs from the current one and is not the wake-up.
TEST(WalkRoboRules, ReceivedActions) {
    const int32_t n = Robo::kActionCount;
    EXPECT_EQ(Robo::OnReceivedAction(Robo::kActSleep, Robo::kActWakeUp, n), Robo::kKeep) << "WakeUp is not applied";
    EXPECT_EQ(Robo::OnReceivedAction(Robo::kActStand, Robo::kActDead, n), Robo::kDestroy);
    EXPECT_EQ(Robo::OnReceivedAction(Robo::kActDead, Robo::kActStand, n), Robo::kDestroy);
    EXPECT_EQ(Robo::OnReceivedAction(Robo::kActStand, Robo::kActWalk, n), Robo::kChange);
    // The count itself is the first number outside the table.
    EXPECT_EQ(Robo::OnReceivedAction(Robo::kActStand, n, n), Robo::kKeep) << "past the table";
    EXPECT_EQ(Robo::OnReceivedAction(Robo::kActStand, 255, n), Robo::kKeep);
    EXPECT_EQ(Robo::OnReceivedAction(Robo::kActWalk, Robo::kActWalk, n), Robo::kKeep);
}

// Buttons are counted on from one pilot to the next in seat order. The gunner takes 0 to 3, so the
// big gunner's only button is number 4, and the table says which number fires each slot.
TEST(WalkRoboRules, ButtonsAreNumberedAcrossThePilots) {
    auto gunner = Robo::MakeController(Robo::kGunner);
    auto big = Robo::MakeController(Robo::kBigGunner);
    // Both are used through their pointers below, so the test stops if either is missing.
    ASSERT_TRUE(gunner && big);
    EXPECT_EQ(Robo::MakeController(3), nullptr) << "no other kind";
    const std::vector<int32_t> table = {0, 4};
    struct Case {
        const char* name;
        float seat0Triggers[2];
        // Bit 4 is the gunner's button 2, a number the table does not hold, so no slot fires.
        uint8_t seat0Buttons;
        float seat1Trigger2;
        std::vector<int32_t> slots;
    } const kCases[] = {
        {"seat 0 trigger 1 fires slot 0", {1.0f, 0.0f}, 0, 0.0f, {0}},
        {"seat 1 trigger 2 fires slot 1", {0.0f, 0.0f}, 0, 1.0f, {1}},
        {"seat 0 button bit 4 (its button 2) fires nothing", {0.0f, 0.0f}, 0x10, 0.0f, {}},
        {"both at once", {1.0f, 0.0f}, 0, 1.0f, {0, 1}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        VehicleRiderInput in0, in1;
        in0.triggers[0] = c.seat0Triggers[0];
        in0.triggers[1] = c.seat0Triggers[1];
        in0.buttons = c.seat0Buttons;
        in1.triggers[1] = c.seat1Trigger2;
        // The controllers are shared by all rows, so each row starts a new step and reads both
        // inputs again.
        gunner->BeginStep();
        big->BeginStep();
        gunner->Read(in0);
        big->Read(in1);
        EXPECT_EQ(Robo::FiringSlots({gunner.get(), big.get()}, table), c.slots);
    }
    auto aimOnly = Robo::MakeController(Robo::kAimOnly);
    VehicleRiderInput in;
    in.triggers[1] = 1.0f;
    big->BeginStep();
    big->Read(in);
    // The aim-only pilot sits first but has no buttons, so the big gunner's button becomes number
    // 0.
    EXPECT_EQ(Robo::FiringSlots({aimOnly.get(), big.get()}, {0}), std::vector<int32_t>{0})
        << "an aim-only pilot adds no numbers";
}

// A footfall is a contact whose normal points along the robot's up direction and which breaks
// nothing. The wall's normal is at right angles to it and the roof's is opposite.
TEST(WalkRoboRules, FootfallsMakeNoContactSound) {
    struct Case {
        const char* name;
        Vector normal, up;
        bool breaks;
        bool footfall;
    } const kCases[] = {
        {"the ground under a foot", {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, false, true},
        {"a wall", {1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, false, false},
        {"a fence broken underfoot", {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, true, false},
        {"a roof from below", {0.0f, -1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        RigidBodyContactProcedure::ContactInfo contact;
        contact.normal = c.normal;
        auto extra = std::make_unique<VehicleSeHelper::ExtendContactData>();
        extra->up = c.up;
        extra->breaksObject = c.breaks;
        // The contact owns the extra data from here on, so its fields have to be filled in before
        // the move.
        contact.userData = std::move(extra);
        EXPECT_EQ(WalkRoboContactPlaySeProcedure::IsFootfall(contact), c.footfall);
    }
    EXPECT_EQ(WalkRoboContactPlaySeProcedure().repeatInterval, 20) << "the base's 12 made 20";
}

// ---- The ground robot ----

using Ground = Vehicle502_GroundRobo;

// Sectors are quarter turns counted from forward towards +x, which is the robot's left, and the
// fraction is the way to the next one. Half way between forward and left gives 0 and 0.5, and the
// variant goes to the nearer clip with the half rounded up: 2. Variant 0 means no movement.
TEST(GroundRoboRules, SectorsAndVariants) {
    struct Case {
        const char* name;
        Vector v;
        int32_t sector;
        float fraction;
        int32_t variant;
    } const kCases[] = {
        {"forward", {0.0f, 0.0f, 1.0f, 0.0f}, 0, 0.0f, 1},
        {"left", {1.0f, 0.0f, 0.0f, 0.0f}, 1, 0.0f, 2},
        {"back", {0.0f, 0.0f, -1.0f, 0.0f}, 2, 0.0f, 3},
        {"right", {-1.0f, 0.0f, 0.0f, 0.0f}, 3, 0.0f, 4},
        {"half way forward-left", {1.0f, 0.0f, 1.0f, 0.0f}, 0, 0.5f, 2},
        {"below the minimum", {0.005f, 0.0f, 0.0f, 0.0f}, 0, 0.0f, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Both outputs start at -1, a value no row expects, so the call must write them even when
        // the movement is below the minimum.
        int32_t sector = -1;
        float fraction = -1.0f;
        Ground::DirectionSector(c.v, 0.01f, sector, fraction);
        EXPECT_EQ(sector, c.sector);
        EXPECT_NEAR(fraction, c.fraction, 1e-5f);
        EXPECT_EQ(Ground::VariantIndex(c.v, 0.01f), c.variant);
    }
    // The vector is far longer than the minimum but has no sideways or forward part to take a
    // direction from, so the forward clip is used.
    EXPECT_EQ(Ground::VariantIndex({0.0f, 5.0f, 0.0f, 0.0f}, 0.01f), 1) << "straight up: the _f clip";
}

TEST(GroundRoboRules, TheWalkDecaysTenPercentAStepAndStandsBelow001) {
    Vector walk{1.0f, 0.0f, 0.0f, 1.0f};
    const Vector none{0.0f, 0.0f, 0.0f, 1.0f};
    walk = Ground::Smooth(walk, none);
    EXPECT_FLOAT_EQ(walk.x, 0.9f);
    // The first step was taken above, so the count starts at 1.
    int32_t steps = 1;
    while (walk.x >= Ground::kMoving) {
        walk = Ground::Smooth(walk, none);
        ++steps;
    }
    EXPECT_EQ(steps, 44) << "0.9^44 < 0.01 <= 0.9^43";
}

// A value of exactly 0.01 is still no dodge. Positive is left and negative is right, as with the
// sectors.
TEST(GroundRoboRules, DodgeNeedsASidewaysStick) {
    EXPECT_EQ(Ground::DodgeAction(0.0f), -1);
    EXPECT_EQ(Ground::DodgeAction(0.01f), -1);
    EXPECT_EQ(Ground::DodgeAction(0.011f), Ground::kDodgeL);
    EXPECT_EQ(Ground::DodgeAction(-0.5f), Ground::kDodgeR);
}

TEST(GroundRoboRules, FifteenBurstsBetweenSteps64And176) {
    std::vector<int32_t> bursts;
    // The scan runs well past both ends, so a burst before 64 or after 176 would change the count.
    for (int32_t step = 0; step < 240; ++step)
        if (Ground::IsBurstStep(step)) bursts.push_back(step);
    // Counting both ends, 15 bursts over 176 - 64 = 112 steps come to one every 112 / 14 = 8 steps
    // on average. The test stops here on a wrong count, as the ends read below need a list that is
    // not empty.
    ASSERT_EQ(bursts.size(), 15u);
    EXPECT_EQ(bursts.front(), 64);
    EXPECT_EQ(bursts.back(), 176);
}

}  // namespace walk_robo_test
