// The small dragon's AI on the sample data: its speeds and turn limits by
// level and their floors, the first attack cooldown and how it is worked
// off, the flame pass's shots and its end, the flight and ground steering,
// the decision after a landing, and the hunt in the headless scene: a pass
// that fires real flame volleys at a soldier dummy, and on foot the walk up
// to him, the snatch and the bites.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "base/math/Random.h"
#include "base/math/Rotation.h"
#include "game/bullets/FlameBullet01.h"
#include "tests/game/enemies/insects/DragonFixture.h"

namespace dragon_small_ai_test {

using dragontest::DragonSmallTest;
using tpk::mt::Vector;

class DragonSmallAiTest : public DragonSmallTest {
protected:
    // Handed to the AI at a level without a step: the AI state is as the
    // activation left it.
    static void Activate(DragonSmall* dragon, float level) {
        dragon->aiStrength = level;
        dragon->EnableUpdates(xgs::game::SceneObject::UpdateFlags::AiUpdate);
    }
    // A soldier dummy on the hostile team at (x, y, z) that the dragon targets.
    anttest::AntDummy* Prey(DragonSmall* dragon, float x, float y, float z) {
        anttest::AntDummy* prey = MakeDummy(x, y, z);
        if (!prey) return nullptr;
        prey->SetTeam(0, true);
        dragon->SetTarget(prey);
        return prey;
    }
    // One AI step of the running action alone (the input cleared first).
    static void AiStep(DragonSmall* dragon, DragonSmall::DragonAction action) {
        dragon->input.Clear();
        (dragon->*action)(1, nullptr, nullptr);
    }
};

TEST_F(DragonSmallAiTest, TheSpeedsAndTurnLimitsFollowTheLevelAndTheirFloors) {
    struct Case {
        const char* name;
        float level;
        sampledata::DragonAiSpeeds speeds;
        float walk, fly, cruise, attack, cooldown;
    };
    const Case kCases[] = {
        {"level 10, fly base 1", 10.0f, {0.4f, 0.5f, 1.0f, 0.5f}, 24.0f, 60.0f, 0.5f, 0.5f, 10.5f},
        {"fly base 0.1 without growth: the 0.2 floor, q 2", 10.0f, {0.4f, 0.5f, 0.1f, 0.0f}, 24.0f, 12.0f, 0.5f,
         1.0f, 10.5f},
        {"level 20", 20.0f, {0.4f, 0.5f, 1.0f, 0.5f}, 36.0f, 90.0f, 0.5f, 0.75f, 5.5f},
        {"level 100: the ceilings", 100.0f, {0.4f, 0.5f, 1.0f, 0.5f}, 60.0f, 120.0f, 0.5f, 1.0f, 1.5f},
        {"walk base 0.05: the 0.1 floor", 10.0f, {0.05f, 0.0f, 1.0f, 0.5f}, 6.0f, 60.0f, 0.5f, 0.5f, 10.5f},
        {"level 0: the least level", 0.0f, {0.4f, 0.5f, 1.0f, 0.5f}, 12.12f, 30.3f, 0.5f, 0.5f, 1000.5f},
        {"fly base 0: no ratio, the floors", 10.0f, {0.4f, 0.5f, 0.0f, 0.5f}, 24.0f, 12.0f, 0.5f, 0.5f, 10.5f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Write("OBJECT/DRAGONAI.TPO", sampledata::DragonSmallParameters(c.speeds));
        tpk::mt::Matrix world = animtest::Translation(0.0f, 30.0f, 0.0f);
        DragonSmall::InitParam param;
        auto* dragon = dynamic_cast<DragonSmall*>(
            m_system->CreateSceneObjectFromParameters(&world, u"app:/object/dragonai.tpo", param));
        ASSERT_NE(dragon, nullptr);
        Activate(dragon, c.level);
        EXPECT_NEAR(dragon->walkSpeed, c.walk, 1e-3f);
        EXPECT_NEAR(dragon->flySpeed, c.fly, 1e-3f);
        EXPECT_NEAR(dragon->cruiseTurnLimit, c.cruise, 1e-5f);
        EXPECT_NEAR(dragon->attackTurnLimit, c.attack, 1e-5f);
        EXPECT_NEAR(dragon->cooldownFactor, c.cooldown, 1e-3f);
        EXPECT_FLOAT_EQ(dragon->engageDistance, 100.0f);
        EXPECT_TRUE(dragon->IsRunningAi(&DragonSmall::AiWander));
        Drop(dragon);
    }
}

TEST_F(DragonSmallAiTest, TheFirstCooldownIsDrawnAfterTheWanderTargetAndTheActionsKeepTheirIndices) {
    DragonSmall* dragon = SampleDragon(0.0f, 30.0f, 0.0f);
    ASSERT_NE(dragon, nullptr);
    uint64_t state = dragon->seed2;
    Activate(dragon, 20.0f);
    // Two draws for the wander direction, then the cooldown's.
    const Vector d = tpk::mt::RandomDirectionInCone({0.0f, 1.0f, 0.0f, 0.0f}, 0.0f, tpk::mt::kPi, state);
    const float u = tpk::mt::RandomUnitOf(tpk::mt::RandomStep(state));
    EXPECT_EQ(dragon->attackCooldown, static_cast<int32_t>(u * 240.0f * 5.5f));
    EXPECT_LT(dragon->attackCooldown, 1320);
    const Vector at = dragon->GetPosition();
    EXPECT_NEAR(dragon->wanderTarget.x, at.x + d.x * 100.0f, 1e-3f);
    EXPECT_NEAR(dragon->wanderTarget.y, at.y + d.y * 25.0f, 1e-3f);
    EXPECT_NEAR(dragon->wanderTarget.z, at.z + d.z * 100.0f, 1e-3f);
    EXPECT_EQ(dragon->retargetTimer, 3600);

    for (int32_t i = 0; i < DragonSmall::kAiActionCount; ++i) {
        dragon->aiAgent.ChangeAction(static_cast<uint32_t>(i));
        EXPECT_EQ(dragon->GetAiIndex(), i);
        EXPECT_TRUE(dragon->IsRunningAi(DragonSmall::kAiActions[i]));
    }
    EXPECT_EQ(dragon->aiAgent.IndexOfFunction(&DragonSmall::AiRoute), 10);
    EXPECT_EQ(dragon->aiAgent.IndexOfFunction(&DragonSmall::AiAttackRun), 2);
}

TEST_F(DragonSmallAiTest, TheCooldownRunsDownByFourWithin200AheadByEightHoldingAndOnlyAnswersAhead) {
    struct Case {
        const char* name;
        Vector prey;  // from the dragon
        bool holding;
        int32_t before, after;
        bool ready;
    };
    const Case kCases[] = {
        {"150 ahead: 4 a step", {0.0f, 0.0f, 150.0f, 0.0f}, false, 100, 96, false},
        {"250 ahead: nothing", {0.0f, 0.0f, 250.0f, 0.0f}, false, 100, 100, false},
        {"150 behind: 4 a step, never ready", {0.0f, 0.0f, -150.0f, 0.0f}, false, 4, 0, false},
        {"150 ahead at 4: ready", {0.0f, 0.0f, 150.0f, 0.0f}, false, 4, -1, true},
        {"250 ahead at 0: ready without running down", {0.0f, 0.0f, 250.0f, 0.0f}, false, 0, -1, true},
        {"holding: 8 a step", {0.0f, 0.0f, 250.0f, 0.0f}, true, 100, 92, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        DragonSmall* dragon = SampleDragon(0.0f, 30.0f, 0.0f);
        ASSERT_NE(dragon, nullptr);
        Activate(dragon, 10.0f);
        const Vector at = dragon->GetPosition();
        anttest::AntDummy* prey = Prey(dragon, at.x + c.prey.x, at.y + c.prey.y, at.z + c.prey.z);
        anttest::AntDummy* held = nullptr;
        if (c.holding) {
            held = MakeDummy(at.x, at.y, at.z + 2.0f);
            ASSERT_TRUE(dragon->capture.RequestCapture(held, nullptr, 0));
            ASSERT_TRUE(dragon->IsHolding());
        }
        dragon->attackCooldown = c.before;
        EXPECT_EQ(dragon->IsReadyToAttack(), c.ready);
        if (c.ready) {
            EXPECT_GE(dragon->attackCooldown, static_cast<int32_t>(90.0f * dragon->cooldownFactor));
            EXPECT_LT(dragon->attackCooldown, static_cast<int32_t>(240.0f * dragon->cooldownFactor) + 1);
        } else {
            EXPECT_EQ(dragon->attackCooldown, c.after);
        }
        dragon->capture.Release(0);
        prey->Remove();
        if (held) held->Remove();
        Drop(dragon);
    }
    // Without a live target nothing runs down.
    DragonSmall* dragon = SampleDragon(0.0f, 30.0f, 0.0f);
    ASSERT_NE(dragon, nullptr);
    Activate(dragon, 10.0f);
    dragon->SetTarget(nullptr);
    dragon->attackCooldown = 0;
    EXPECT_FALSE(dragon->IsReadyToAttack());
    EXPECT_EQ(dragon->attackCooldown, 0);
}

TEST_F(DragonSmallAiTest, AFlamePassGetsFourShotsSixteenStepsApartAndEndsNearerThan20OrAfter15Seconds) {
    DragonSmall* dragon = SampleDragon(0.0f, 30.0f, 0.0f);
    ASSERT_NE(dragon, nullptr);
    Activate(dragon, 10.0f);
    Frames(1);
    ASSERT_TRUE(dragon->IsFlying());
    const Vector at = dragon->GetPosition();
    // 30 ahead and 10 below the dragon: the pass aims 10 above him, level with it.
    anttest::AntDummy* prey = Prey(dragon, at.x, at.y - 10.0f, at.z + 30.0f);
    ASSERT_NE(prey, nullptr);
    dragon->aiAgent.ChangeAction(&DragonSmall::AiAttackRun);
    EXPECT_EQ(dragon->shotsLeft, 4);
    EXPECT_EQ(dragon->shotInterval, 16);
    EXPECT_GE(dragon->fireDistance, 40.0f);
    EXPECT_LT(dragon->fireDistance, 100.0f);
    dragon->fireDistance = 40.0f;
    std::vector<int> shots;
    for (int step = 0; step < 100; ++step) {
        AiStep(dragon, &DragonSmall::AiAttackRun);
        if (dragon->input.commands[1]) shots.push_back(step);
        ASSERT_TRUE(dragon->IsRunningAi(&DragonSmall::AiAttackRun)) << "step " << step;
    }
    EXPECT_EQ(shots, (std::vector<int>{0, 16, 32, 48}));
    EXPECT_EQ(dragon->fired, 1);
    EXPECT_FLOAT_EQ(dragon->input.move.z, dragon->flySpeed) << "it keeps flying at him";

    // Beyond the fire distance it holds its fire.
    dragon->aiAgent.ChangeAction(&DragonSmall::AiAttackRun);
    dragon->fireDistance = 30.0f;
    AiStep(dragon, &DragonSmall::AiAttackRun);
    EXPECT_EQ(dragon->input.commands[1], 0);
    EXPECT_EQ(dragon->shotsLeft, 4);

    // After 15 seconds the pass ends.
    dragon->aiRecord.time = 15.01f;
    AiStep(dragon, &DragonSmall::AiAttackRun);
    EXPECT_TRUE(dragon->IsRunningAi(&DragonSmall::AiHunt));

    // Nearer than 20 (15 ahead: 18 to the aim point) it breaks off.
    dragon->aiAgent.ChangeAction(&DragonSmall::AiAttackRun);
    prey->SetWorld(animtest::Translation(at.x, at.y - 10.0f, at.z + 15.0f));
    AiStep(dragon, &DragonSmall::AiAttackRun);
    EXPECT_FALSE(dragon->IsRunningAi(&DragonSmall::AiAttackRun));
    EXPECT_EQ(dragon->input.commands[1], 0);

    // Without a target it goes back to the hunt.
    dragon->aiAgent.ChangeAction(&DragonSmall::AiAttackRun);
    dragon->SetTarget(nullptr);
    AiStep(dragon, &DragonSmall::AiAttackRun);
    EXPECT_TRUE(dragon->IsRunningAi(&DragonSmall::AiHunt));
}

TEST_F(DragonSmallAiTest, OnTheGroundItTakesOffFirstAndBreathesOnlyInTheAir) {
    DragonSmall* dragon = GroundDragon();
    ASSERT_NE(dragon, nullptr);
    Activate(dragon, 10.0f);
    ASSERT_FALSE(dragon->IsFlying());
    const Vector at = dragon->GetPosition();
    anttest::AntDummy* prey = Prey(dragon, at.x, at.y, at.z + 60.0f);
    ASSERT_NE(prey, nullptr);
    // Its cooldown out and the soldier ahead: on the ground the hunt asks to
    // take off and keeps the pass (and the cooldown) for the air.
    dragon->aiAgent.ChangeAction(&DragonSmall::AiHunt);
    dragon->attackCooldown = 0;
    AiStep(dragon, &DragonSmall::AiHunt);
    EXPECT_TRUE(dragon->IsRunningAi(&DragonSmall::AiHunt));
    EXPECT_EQ(dragon->input.commands[0], 1) << "take off";
    EXPECT_EQ(dragon->input.commands[1], 0);
    EXPECT_EQ(dragon->attackCooldown, 0);
    // A pass that finds it on the ground (it landed on the way) asks to take
    // off and holds its breath: on the ground the request would be a snap.
    dragon->aiAgent.ChangeAction(&DragonSmall::AiAttackRun);
    dragon->fireDistance = 100.0f;
    AiStep(dragon, &DragonSmall::AiAttackRun);
    EXPECT_TRUE(dragon->IsRunningAi(&DragonSmall::AiAttackRun));
    EXPECT_EQ(dragon->input.commands[0], 1);
    EXPECT_EQ(dragon->input.commands[1], 0);
    EXPECT_EQ(dragon->shotsLeft, 4);
    // Flying, the same hunt starts the pass.
    dragon->StartFlying();
    dragon->aiAgent.ChangeAction(&DragonSmall::AiHunt);
    dragon->attackCooldown = 0;
    AiStep(dragon, &DragonSmall::AiHunt);
    EXPECT_TRUE(dragon->IsRunningAi(&DragonSmall::AiAttackRun));
}

TEST_F(DragonSmallAiTest, FlightSteeringPitchesAndBanksTowardsThePointWithinTheLimit) {
    const float pi = tpk::mt::kPi;
    struct Case {
        const char* name;
        Vector local;
        float limit, scale;
        float pitchRate, roll;
    };
    const Case kCases[] = {
        {"straight above: yaw and bank 0", {0.0f, 5.0f, 0.0f, 0.0f}, 0.5f, 1.0f, -pi / 2.0f * 0.015f, 0.0f},
        {"straight ahead: nothing", {0.0f, 0.0f, 5.0f, 0.0f}, 0.5f, 1.0f, 0.0f, 0.0f},
        {"to the side: a full bank", {5.0f, 0.0f, 0.0f, 0.0f}, 0.5f, 1.0f, 0.0f, -pi / 2.0f * 0.05f},
        {"above ahead, limit 0.01", {0.0f, 5.0f, 5.0f, 0.0f}, 0.01f, 1.0f, -0.01f, 0.0f},
        {"above ahead, rates doubled", {0.0f, 5.0f, 5.0f, 0.0f}, 0.5f, 2.0f, -pi / 4.0f * 0.015f * 2.0f, 0.0f},
    };
    DragonSmall* dragon = SampleDragon(0.0f, 30.0f, 0.0f);
    ASSERT_NE(dragon, nullptr);
    Frames(1);
    ASSERT_TRUE(dragon->IsFlying());
    dragon->flightOrientation = tpk::mt::kIdentityQuaternion;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        dragon->input.Clear();
        dragon->FlyTowards(tpk::mt::Vec3Add(dragon->GetPosition(), c.local), 30.0f, c.limit, false, c.scale);
        EXPECT_FLOAT_EQ(dragon->input.move.z, 30.0f);
        EXPECT_NEAR(dragon->input.second.x, c.pitchRate, 1e-6f);
        EXPECT_FLOAT_EQ(dragon->input.second.y, 0.0f);
        EXPECT_NEAR(dragon->input.second.z, c.roll, 1e-6f);
        EXPECT_EQ(dragon->input.commands[0], 0);
    }
    // The flight orientation, not the drawn one, gives the frame: turned a
    // quarter about y (nose to +x), a point ahead in the world lies to its left.
    const float s = std::sqrt(0.5f);
    dragon->flightOrientation = {0.0f, s, 0.0f, s};
    dragon->input.Clear();
    dragon->FlyTowards(tpk::mt::Vec3Add(dragon->GetPosition(), {0.0f, 0.0f, 5.0f, 0.0f}), 30.0f, 0.5f, false, 1.0f);
    EXPECT_NEAR(dragon->input.second.z, pi / 2.0f * 0.05f, 1e-5f);

    // On the ground it only asks to take off.
    DragonSmall* grounded = GroundDragon();
    ASSERT_NE(grounded, nullptr);
    grounded->input.Clear();
    grounded->FlyTowards({0.0f, 50.0f, 50.0f, 1.0f}, 30.0f, 0.5f, true, 1.0f);
    EXPECT_EQ(grounded->input.commands[0], 1);
    EXPECT_FLOAT_EQ(grounded->input.move.z, 0.0f);
    EXPECT_FLOAT_EQ(grounded->input.second.x, 0.0f);
}

TEST_F(DragonSmallAiTest, GroundSteeringTurnsByTheHeadingAndSlowsUpToTheStopDistance) {
    const float pi = tpk::mt::kPi;
    struct Case {
        const char* name;
        Vector local;  // x right, y up, z forward
        float speed, gain, stop;
        bool arrived;
        float move, turn;
    };
    const Case kCases[] = {
        {"2 below the plane, to the side: straight on", {30.0f, -2.0f, 0.0f, 0.0f}, 20.0f, 0.18f, 10.0f, false, 20.0f,
         0.0f},
        {"exactly 1 below, to the side: straight on", {30.0f, -1.0f, 0.0f, 0.0f}, 20.0f, 0.18f, 10.0f, false, 20.0f,
         0.0f},
        {"0.9 below, to the side: turning", {30.0f, -0.9f, 0.0f, 0.0f}, 20.0f, 0.18f, 10.0f, false, 0.0f,
         pi / 2.0f * 0.18f * 0.1f},
        {"50 ahead: full speed", {0.0f, 0.0f, 50.0f, 0.0f}, 20.0f, 0.18f, 10.0f, false, 20.0f, 0.0f},
        {"12 ahead: slowing", {0.0f, 0.0f, 12.0f, 0.0f}, 20.0f, 0.18f, 10.0f, false, 4.0f, 0.0f},
        {"within the stop distance", {0.0f, 0.0f, 8.0f, 0.0f}, 20.0f, 0.18f, 10.0f, true, 0.0f, 0.0f},
        {"to the side: turning only", {30.0f, 0.0f, 0.0f, 0.0f}, 20.0f, 0.18f, 10.0f, false, 0.0f,
         pi / 2.0f * 0.18f * 0.1f},
        {"behind: turning round", {0.0f, 0.0f, -30.0f, 0.0f}, 20.0f, 0.1f, 10.0f, false, 0.0f, pi * 0.1f * 0.1f},
    };
    DragonSmall* dragon = GroundDragon();
    ASSERT_NE(dragon, nullptr);
    const tpk::mt::Matrix& world = dragon->GetWorld();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Vector point = tpk::mt::Vec3Add(
            world.GetRow(3), tpk::mt::Vec3Add(tpk::mt::Vec3Add(tpk::mt::Vec3Scale(world.GetRow(0), c.local.x),
                                                               tpk::mt::Vec3Scale(world.GetRow(1), c.local.y)),
                                              tpk::mt::Vec3Scale(world.GetRow(2), c.local.z)));
        dragon->input.Clear();
        EXPECT_EQ(dragon->WalkTowards(point, c.speed, c.gain, c.stop), c.arrived);
        EXPECT_NEAR(dragon->input.move.z, c.move, 1e-3f);
        // Straight behind is a half turn either way.
        EXPECT_NEAR(c.local.z < 0.0f ? std::fabs(dragon->input.turn) : dragon->input.turn, c.turn, 1e-4f);
    }
}

TEST_F(DragonSmallAiTest, AfterALandingOneInThreeHuntsOnFootForItsGroundTimeAndTheOthersFlyOn) {
    DragonSmall* dragon = SampleDragon(0.0f, 30.0f, 0.0f);
    ASSERT_NE(dragon, nullptr);
    Activate(dragon, 10.0f);
    const Vector at = dragon->GetPosition();
    anttest::AntDummy* prey = Prey(dragon, at.x, at.y, at.z + 50.0f);
    ASSERT_NE(prey, nullptr);
    std::set<bool> seen;
    for (uint64_t seed = 1; seed < 40 && seen.size() < 2; ++seed) {
        SCOPED_TRACE(seed);
        dragon->aiAgent.ChangeAction(&DragonSmall::AiHunt);
        dragon->groundTimer = 7;
        dragon->seed2 = seed;
        uint64_t state = seed;
        const bool stays = tpk::mt::RandomIntOf(tpk::mt::RandomStep(state), 0, 3) == 0;
        int32_t time = 0;
        if (stays)
            time = tpk::mt::RandomIntOf(tpk::mt::RandomStep(state), 0, 2) != 0
                       ? 360 + tpk::mt::RandomIntOf(tpk::mt::RandomStep(state), 0, 540)
                       : 900 + tpk::mt::RandomIntOf(tpk::mt::RandomStep(state), 0, 900);
        dragon->DecideAfterLanding();
        seen.insert(stays);
        EXPECT_EQ(dragon->IsRunningAi(&DragonSmall::AiGroundHunt), stays);
        EXPECT_EQ(dragon->IsRunningAi(&DragonSmall::AiHunt), !stays);
        EXPECT_EQ(dragon->groundTimer, time);
    }
    EXPECT_EQ(seen.size(), 2u) << "both outcomes were drawn";

    // A target beyond the engage distance: nothing is drawn.
    prey->SetWorld(animtest::Translation(at.x, at.y, at.z + 120.0f));
    dragon->aiAgent.ChangeAction(&DragonSmall::AiHunt);
    dragon->groundTimer = 7;
    const uint64_t before = dragon->seed2;
    dragon->DecideAfterLanding();
    EXPECT_EQ(dragon->groundTimer, 0);
    EXPECT_EQ(dragon->seed2, before);
    EXPECT_TRUE(dragon->IsRunningAi(&DragonSmall::AiHunt));
}

TEST_F(DragonSmallAiTest, HuntingASoldierItMakesAFlamePassWithRealFlames) {
    BulletMtSystem::CreateInstance(0);
    DragonSmall* dragon = SampleDragon(0.0f, 20.0f, -40.0f);
    ASSERT_NE(dragon, nullptr);
    // Its own draws, not those the tests before left in the global seed: a
    // hunt that does not land and stay on foot before its first pass.
    dragon->seed1 = dragon->seed2 = 1977;
    anttest::AntDummy* prey = Prey(dragon, 0.0f, 0.0f, 0.0f);
    ASSERT_NE(prey, nullptr);
    Activate(dragon, 10.0f);
    Frames(1);
    dragon->Encount();
    Frames(1);
    EXPECT_TRUE(dragon->IsRunningAi(&DragonSmall::AiHunt)) << "met, it hunts";
    size_t flames = 0;
    for (int i = 0; i < 1800 && dragon->passShots == 0; ++i) {
        Frames(1);
        flames += TakeAcids<FlameBullet01>().size();
    }
    EXPECT_GT(dragon->passes, 0);
    ASSERT_GT(dragon->passShots, 0) << "a pass fired at him";
    // Gliding it breathes at once; hovering, at the fire event 20 steps into
    // its breath clip (posed every 16 steps at most while nobody sees it).
    for (int i = 0; i < 60 && (dragon->volleys == 0 || flames == 0); ++i) {
        Frames(1);
        flames += TakeAcids<FlameBullet01>().size();
    }
    EXPECT_GT(dragon->volleys, 0);
    EXPECT_GT(flames, 0u) << "the attack request breathed real flames";
    EXPECT_TRUE(std::isfinite(dragon->GetPosition().x + dragon->GetPosition().y + dragon->GetPosition().z));
}

TEST_F(DragonSmallAiTest, OnFootItWalksUpToTheSoldierSnatchesHimAndBitesWhileTheGroundTimeLasts) {
    DragonSmall* dragon = GroundDragon();
    ASSERT_NE(dragon, nullptr);
    const Vector at = dragon->GetPosition();
    anttest::AntDummy* prey = MakeDummy(at.x, at.y + 1.0f, at.z + 25.0f, 0.3f);
    ASSERT_NE(prey, nullptr);
    prey->SetTeam(0, true);
    dragon->SetTarget(prey);
    Activate(dragon, 10.0f);
    dragon->Encount();
    dragon->aiAgent.ChangeAction(&DragonSmall::AiGroundHunt);
    dragon->groundTimer = 1800;
    // Where the jaws reach him; the snap comes once it stands there (10 s).
    dragon->groundStopDistance = 3.0f;
    dragon->attackCooldown = 4 * 600;
    for (int i = 0; i < 1500 && !dragon->IsHolding(); ++i) Frames(1);
    ASSERT_TRUE(dragon->IsHolding()) << "it walked up and snatched him";
    EXPECT_GT(dragon->GetPosition().z, at.z + 15.0f) << "walking, not flying, up to him";
    EXPECT_FALSE(dragon->IsFlying());
    for (int i = 0; i < 120 && !dragon->IsRunningAi(&DragonSmall::AiHoldPrey); ++i) Frames(1);
    EXPECT_TRUE(dragon->IsRunningAi(&DragonSmall::AiHoldPrey));
    dragon->attackCooldown = 0;
    bool bit = false;
    for (int i = 0; i < 120 && !bit; ++i) {
        Frames(1);
        bit = dragon->IsRunningDragon(&DragonSmall::ActionBiteGround);
    }
    EXPECT_TRUE(bit) << "it bites him";
    // The ground time out, it takes off with him.
    dragon->groundTimer = 0;
    for (int i = 0; i < 240 && !dragon->IsFlying(); ++i) Frames(1);
    EXPECT_TRUE(dragon->IsFlying());
    EXPECT_TRUE(dragon->IsHolding());
    dragon->capture.Release(0);
}

}  // namespace dragon_small_ai_test
