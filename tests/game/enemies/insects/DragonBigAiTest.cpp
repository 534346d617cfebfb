// The big dragon's AI on the sample data: the wander targets (the first
// within 100 of home, later ones within 500, never below it), the attack
// cooldown that runs only while the flame is off, the attack run's coin
// between the breath and the gliding pass and its 30-second limit, the
// decision after a landing, and in the headless scene a hunt that makes
// flame passes at a soldier dummy and, on foot, ground attacks.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/math/Matrix.h"
#include "base/math/Random.h"
#include "tests/game/enemies/insects/DragonFixture.h"

namespace dragon_big_ai_test {

using dragontest::DragonBigTest;
using tpk::mt::Vector;

// A dragon is spawned with Big, its AI is switched on with Activate and Prey gives it a target,
// then whole frames are stepped or one AI action is called by hand. The random choices are checked
// by replay: a test copies seed2 before the dragon draws, repeats the draws on the copy in the
// same order and compares values and end state. An added, dropped or reordered draw in the AI
// therefore fails here even when the results stay in range. Several tests write timers and
// distances directly, to reach a decision without flying up to it.
class DragonBigAiTest : public DragonBigTest {
protected:
    // Enabling AiUpdate starts the AI at once, without a frame: the first test finds AiWander
    // running and its target drawn right after this call. The strength is therefore written first,
    // and a test that replays the opening draws has to copy seed2 before calling this.
    static void Activate(DragonBig* dragon, float level = 10.0f) {
        dragon->aiStrength = level;
        dragon->EnableUpdates(xgs::game::SceneObject::UpdateFlags::AiUpdate);
    }
    // Returns null when no dummy could be made, so callers assert on the result before they go on.
    anttest::AntDummy* Prey(DragonBig* dragon, float x, float y, float z) {
        anttest::AntDummy* prey = MakeDummy(x, y, z);
        if (!prey) return nullptr;
        prey->SetTeam(0, true);
        dragon->SetTarget(prey);
        return prey;
    }
    // Calls one action on the dragon without stepping a frame. The input is cleared first, so the
    // commands a test reads afterwards were written by this step alone.
    static void AiStep(DragonBig* dragon, DragonBig::BigAction action) {
        dragon->input.Clear();
        (dragon->*action)(1, nullptr, nullptr);
    }
    // Height counts here as well: this is the full distance in three dimensions, so the 500
    // checked below is the radius of a sphere around home.
    static float Flat(const Vector& a, const Vector& b) {
        return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
    }
};

TEST_F(DragonBigAiTest, TheFirstWanderTargetLiesWithin100OfHomeLaterOnesWithin500NeverBelowIt) {
    DragonBig* dragon = Big(0.0f, 40.0f, 0.0f);
    ASSERT_NE(dragon, nullptr);
    uint64_t state = dragon->seed2;
    Activate(dragon);
    EXPECT_TRUE(dragon->IsRunningAi(&DragonBig::AiWander));
    EXPECT_FLOAT_EQ(dragon->engageDistance, 500.0f);
    EXPECT_FLOAT_EQ(dragon->cooldownFactor, 1.0f);
    // The direction's draws, the radius share, then the first cooldown.
    const Vector d = tpk::mt::RandomDirectionInCone({0.0f, 1.0f, 0.0f, 0.0f}, 0.0f, tpk::mt::kPi, state);
    // The share has to be drawn after the direction and before the cooldown, because all three
    // come from the one generator.
    const float s = tpk::mt::RandomFloat(state) * 100.0f;
    const Vector home = dragon->home;
    EXPECT_NEAR(dragon->wanderTarget.x, home.x + d.x * s, 1e-3f);
    // The height offset is halved and cut off at zero. With d.y = 0.5 and s = 80 the target lies
    // 20 above home, with d.y = -0.5 it lies level with home.
    EXPECT_NEAR(dragon->wanderTarget.y, home.y + std::max(d.y * s * 0.5f, 0.0f), 1e-3f);
    EXPECT_NEAR(dragon->wanderTarget.z, home.z + d.z * s, 1e-3f);
    EXPECT_EQ(dragon->attackCooldown, static_cast<int32_t>(tpk::mt::RandomFloat(state) * 240.0f));
    // Equal states show that the start made exactly these draws and no others.
    EXPECT_EQ(dragon->seed2, state);

    // A latched target that falls behind is replaced at once, within 500.
    float farthest = 0.0f;
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        const Vector at = dragon->GetPosition(), forward = dragon->GetForward();
        // The target is put 50 behind the dragon while wanderAhead says it was ahead before, which
        // together make it a passed target on the next frame.
        dragon->wanderTarget = {at.x - forward.x * 50.0f, at.y - forward.y * 50.0f, at.z - forward.z * 50.0f, 1.0f};
        dragon->wanderAhead = 1;
        const Vector before = dragon->wanderTarget;
        Frames(1);
        ASSERT_NE(Flat(dragon->wanderTarget, before), 0.0f) << "passed: a new target";
        EXPECT_EQ(dragon->wanderAhead, 0);
        EXPECT_LE(Flat(dragon->wanderTarget, dragon->home), 500.0f + 1e-3f);
        EXPECT_GE(dragon->wanderTarget.y, dragon->home.y);
        farthest = std::max(farthest, Flat(dragon->wanderTarget, dragon->home));
    }
    // Targets still drawn within 100 would satisfy the 500 limit too, so one of the 40 has to land
    // farther out.
    EXPECT_GT(farthest, 100.0f) << "later targets use the wide radius";
}

TEST_F(DragonBigAiTest, TheCooldownRunsOneAStepAtAnyDistanceWhileTheFlameIsOffAndPausesWhileItIsOn) {
    DragonBig* dragon = Big(0.0f, 40.0f, 0.0f);
    ASSERT_NE(dragon, nullptr);
    Activate(dragon);
    dragon->aiRecord.current = nullptr;
    struct Case {
        const char* name;
        float z;        // the target's place: far ahead, or behind
        uint8_t flame;
        int32_t after;  // the cooldown after 10 checks from 100
    };
    const Case kCases[] = {
        {"far beyond the engage distance", 3000.0f, 0, 90},
        {"behind", -30.0f, 0, 90},
        {"breathing", 50.0f, 1, 100},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        anttest::AntDummy* prey = Prey(dragon, 0.0f, 40.0f, c.z);
        ASSERT_NE(prey, nullptr);
        dragon->flameOn = c.flame;
        dragon->attackCooldown = 100;
        // Each call counts as one step, so ten calls take 100 down to 90, or leave it at 100 while
        // the flame is on. None of them may report ready, as the cooldown has not run out.
        for (int i = 0; i < 10; ++i) EXPECT_FALSE(dragon->IsReadyToAttack());
        EXPECT_EQ(dragon->attackCooldown, c.after);
        // The next case brings its own target. The frame stepped here cannot disturb the count,
        // since each case writes the cooldown afresh.
        prey->Remove();
        Frames(1);
    }
    // Run out with the target ahead: ready, with a new cooldown drawn.
    dragon->flameOn = 0;
    ASSERT_NE(Prey(dragon, 0.0f, 40.0f, 3000.0f), nullptr);
    dragon->attackCooldown = 1;
    // Copied before the call, because the call that reports ready also draws the next cooldown.
    uint64_t state = dragon->seed2;
    EXPECT_TRUE(dragon->IsReadyToAttack());
    // A share of 0 gives 90 steps and a share of 0.5 gives 195, with the fraction cut off.
    EXPECT_EQ(dragon->attackCooldown, static_cast<int32_t>(tpk::mt::RandomFloat(state) * 210.0f + 90.0f));
    dragon->SetTarget(nullptr);
    EXPECT_FALSE(dragon->IsReadyToAttack()) << "no live target";
}

TEST_F(DragonBigAiTest, TheAttackRunsCoinBreathesAtOnceOrSwoopsIntoAGlidingPassAndClimbsAway) {
    DragonBig* dragon = Big(0.0f, 40.0f, 0.0f);
    ASSERT_NE(dragon, nullptr);
    Activate(dragon);
    ASSERT_NE(Prey(dragon, 0.0f, 10.0f, 60.0f), nullptr);
    dragon->aiRecord.current = nullptr;
    bool seenBreath = false, seenGlide = false;
    // One toss shows only one of the two outcomes, so the run is started anew until both have been
    // seen, at most 16 times.
    for (int i = 0; i < 16 && !(seenBreath && seenGlide); ++i) {
        SCOPED_TRACE(i);
        dragon->aiAgent.ChangeAction(&DragonBig::AiAttackRun);
        EXPECT_EQ(dragon->attacking, 1);
        EXPECT_GE(dragon->attackDistance, 100.0f);
        EXPECT_LT(dragon->attackDistance, 250.0f);
        dragon->attackDistance = 200.0f;  // the pass point lies ahead, nearer
        // Entering the run draws attackDistance, so the state is copied after ChangeAction. Copied
        // earlier, it would replay the wrong draw as the coin.
        uint64_t coin = dragon->seed2;
        AiStep(dragon, &DragonBig::AiAttackRun);
        // Offline the coin is the generator's next sign bit.
        if (static_cast<int64_t>(tpk::mt::RandomStep(coin)) < 0) {
            seenBreath = true;
            EXPECT_EQ(dragon->input.commands[1], 1);
            EXPECT_TRUE(dragon->IsRunningAi(&DragonBig::AiHunt));
        } else {
            seenGlide = true;
            EXPECT_EQ(dragon->input.commands[3], 1);
            ASSERT_TRUE(dragon->IsRunningAi(&DragonBig::AiFlameStrafe));
            // No frames pass in this loop, so the flame is set by hand for the strafe step to
            // find.
            dragon->flameOn = 1;
            AiStep(dragon, &DragonBig::AiFlameStrafe);
            EXPECT_TRUE(dragon->IsRunningAi(&DragonBig::AiClimb)) << "the flame on: climb away";
            dragon->flameOn = 0;
        }
        EXPECT_EQ(dragon->attacking, 0) << "left the run";
    }
    EXPECT_TRUE(seenBreath && seenGlide);
}

TEST_F(DragonBigAiTest, AnAttackRunThatNeverReachesItsDistanceReturnsToTheHuntAfter30Seconds) {
    DragonBig* dragon = Big(0.0f, 40.0f, 0.0f);
    ASSERT_NE(dragon, nullptr);
    Activate(dragon);
    // At 5000 the target is far outside any attackDistance the run can draw (below 250), so only
    // the time limit can end the run.
    ASSERT_NE(Prey(dragon, 0.0f, 40.0f, 5000.0f), nullptr);
    Frames(1);
    dragon->aiAgent.ChangeAction(&DragonBig::AiAttackRun);
    dragon->aiRecord.time = 29.0f;
    dragon->attackCooldown = 100000;  // back in the hunt it stays there
    // At 60 steps a second 50 frames add 0.83 s to the 29 s, and the next 20 bring the total to
    // about 30.17 s.
    Frames(50);
    EXPECT_TRUE(dragon->IsRunningAi(&DragonBig::AiAttackRun)) << "29.8 s";
    Frames(20);
    EXPECT_TRUE(dragon->IsRunningAi(&DragonBig::AiHunt)) << "past 30 s";
}

TEST_F(DragonBigAiTest, AfterALandingTheOwnerFliesOnTwoInThreeOrHuntsOnFootForItsGroundTime) {
    DragonBig* dragon = Big(0.0f, 40.0f, 0.0f);
    ASSERT_NE(dragon, nullptr);
    Activate(dragon);
    ASSERT_NE(Prey(dragon, 0.0f, 40.0f, 300.0f), nullptr);
    dragon->aiRecord.current = nullptr;
    int onFoot = 0, flyOn = 0;
    for (uint64_t seed = 1; seed < 40; ++seed) {
        SCOPED_TRACE(seed);
        // Multiplying by an odd number modulo 2^64 gives each seed its own state, and none of them
        // is zero.
        dragon->seed2 = seed * 0x9E3779B97F4A7C15ull;
        uint64_t state = dragon->seed2;
        dragon->aiAgent.ChangeAction(&DragonBig::AiHunt);
        // A marker no drawn ground time can equal: flying on has to leave it untouched.
        dragon->groundTimer = -5;
        dragon->DecideAfterLanding();
        if (tpk::mt::RandomInt(state, 0, 3) != 0) {
            ++flyOn;
            EXPECT_TRUE(dragon->IsRunningAi(&DragonBig::AiHunt));
            EXPECT_EQ(dragon->groundTimer, -5);
            continue;
        }
        ++onFoot;
        // The draws follow in a fixed order: the decision, the ground time, then the stop
        // distance, which runs from 10 up to 50.
        EXPECT_EQ(dragon->groundTimer, 360 + tpk::mt::RandomInt(state, 0, 540));
        EXPECT_TRUE(dragon->IsRunningAi(&DragonBig::AiGroundHunt));
        EXPECT_NEAR(dragon->groundStopDistance, tpk::mt::RandomFloat(state) * 40.0f + 10.0f, 1e-4f);
    }
    EXPECT_GT(onFoot, 0);
    EXPECT_GT(flyOn, onFoot);
    // Beyond the engage distance it always flies on.
    dragon->SetTarget(Prey(dragon, 0.0f, 40.0f, 900.0f));
    dragon->aiAgent.ChangeAction(&DragonBig::AiHunt);
    // Ten decisions, since a single one would fly on two times in three even with the target in
    // reach.
    for (int i = 0; i < 10; ++i) dragon->DecideAfterLanding();
    EXPECT_TRUE(dragon->IsRunningAi(&DragonBig::AiHunt));
}

TEST_F(DragonBigAiTest, OnFootItWalksUpToTheTargetAndAttacksOnTheGroundUntilTheGroundTimeRunsOut) {
    DragonBig* dragon = Big(0.0f, 0.0f, 0.0f);
    ASSERT_NE(dragon, nullptr);
    // Lets the dragon settle before the AI is switched on: it has to be on the ground and in its
    // standing action, with no input to move it.
    for (int i = 0; i < 240 && !(dragon->IsOnGround() && dragon->IsRunning(&InsectBase::ActionStand)); ++i) {
        dragon->input.Clear();
        Frames(1);
    }
    Activate(dragon);
    // Beyond the farthest stop distance it may draw (50).
    ASSERT_NE(Prey(dragon, 0.0f, 0.0f, 80.0f), nullptr);
    Frames(1);
    ASSERT_FALSE(dragon->IsFlying());
    dragon->aiAgent.ChangeAction(&DragonBig::AiGroundHunt);
    // The ground time outlasts the 400 frames of the loop, so the dragon cannot leave for the air
    // before it has had its chance to attack.
    dragon->groundTimer = 600;
    dragon->attackCooldown = 60;
    const float start = dragon->GetPosition().z;
    int attacks = 0;
    for (int i = 0; i < 400 && attacks == 0; ++i) {
        Frames(1);
        if (dragon->IsRunningBig(&DragonBig::ActionGroundAttack)) ++attacks;
    }
    EXPECT_GT(attacks, 0) << "a ground attack";
    EXPECT_GE(dragon->groundAttacks, 1);
    EXPECT_GT(dragon->GetPosition().z, start + 1.0f) << "it walked towards the target";
    // The ground time over: it hunts from the air again.
    dragon->groundTimer = 0;
    for (int i = 0; i < 200 && !dragon->IsRunningAi(&DragonBig::AiHunt); ++i) Frames(1);
    EXPECT_TRUE(dragon->IsRunningAi(&DragonBig::AiHunt));
}

}  // namespace dragon_big_ai_test
