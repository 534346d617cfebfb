// The sample data's small dragon (the files the sample-data builder makes,
// read as the program reads them) in the insects' headless scene with the
// game's factory table: its level's flame record and capture values, the
// hover-to-glide threshold and the glide's speed, the attack request in a
// glide and in a hover, the flame volley's cones and aim (real flame
// bullets), holding a soldier, the limp pushes, the spawner's launch, the
// first landing, going down under a blast and waking on the ground, its
// removal after death and the throw-or-bite order on the ground.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "game/bullets/BulletMtSystem.h"
#include "game/bullets/FlameBullet01.h"
#include "game/enemies/insects/DragonSmall.h"
#include "game/objects/GameObjectMessage.h"
#include "game/objects/SceneObjectFactories.h"
#include "tests/game/enemies/insects/DragonFixture.h"
#include "tools/sampledata/DragonSmallData.h"

namespace dragon_small_test {

using tpk::mt::Vector;

using dragontest::DragonSmallTest;

TEST_F(DragonSmallTest, ANewDragonHoversAtLevelTenWithEveryClipEntryAndSound) {
    DragonSmall* dragon = SampleDragon();
    ASSERT_NE(dragon, nullptr);
    Frames(1);
    EXPECT_TRUE(dragon->IsFlying());
    EXPECT_TRUE(dragon->IsRunningDragon(&DragonSmall::ActionHover));
    EXPECT_EQ(dragon->GetMotionIndex(), 1);
    // A negative index would mean that the clip table has no entry for that clip.
    for (int32_t i = 0; i < DragonSmall::kDragonClipCount; ++i)
        EXPECT_GE(dragon->GetDragonClipIndex(static_cast<DragonSmall::DragonClip>(i)), 0) << "clip " << i;
    // The locators are looked up in the model by the dragon itself. One left null means the sample
    // model lacks that node, and attacking or holding would have no place to start from.
    EXPECT_NE(dragon->muzzle.locator, nullptr);
    EXPECT_NE(dragon->captureVolume.locator, nullptr);
    EXPECT_NE(dragon->holdPoint.locator, nullptr);
    EXPECT_GT(dragon->captureRadius, 0.0f);
    EXPECT_NE(dragon->wakeNode, nullptr);
    for (const char16_t* node : DragonSmall::kDownNodes) EXPECT_GE(dragon->Ragdoll().FindBodyByName(node), 0);
    ASSERT_EQ(dragon->sounds.size(), static_cast<size_t>(DragonSmall::kSeCount));
    // Each sound the sample data lists must be among the names the dragon asked for, whatever
    // their order.
    for (const char16_t* se : sampledata::kDragonSounds) {
        bool found = false;
        for (const auto& name : m_sounds.names) found = found || name == se;
        EXPECT_TRUE(found);
    }
    EXPECT_EQ(dragon->shotsPerVolley, 2);
    EXPECT_FLOAT_EQ(dragon->levelBloodFactor, 1.0f);
    EXPECT_FLOAT_EQ(dragon->captureAnimationSpeed, sampledata::kDragonCaptureSetting[0]);
    EXPECT_EQ(dragon->GetBoundsMargin(), DragonSmall::kBoundsMarginDragon);
    // Dead, it keeps its team number.
    EXPECT_EQ(dragon->flags & GameObjectFlags::LeavesTeamOnDeath, 0u);
}

TEST_F(DragonSmallTest, TheLevelSetsShotsFlameCaptureAndBloodAndALevelAtOrBelowZeroIsSafe) {
    struct Case {
        const char* name;
        float level;
        int32_t shots;
        float blood;
        float captureSpeed;
    };
    const float* s = sampledata::kDragonFlameSetting;
    const float* c0 = sampledata::kDragonCaptureSetting;
    // Shots are trunc(level / 10 + 1): level 5 gives 1.5 and so 1, 19.9 gives 2.99 and so 2, 75
    // gives 8.5 and so 8. Blood is (1 / (level / 10) - 1) * 0.9 + 1, which is 1 at level 10 and
    // 1.9 at level 5. The capture speed follows the sample setting in between and stops at its low
    // and high limits.
    const Case kCases[] = {
        {"level 10", 10.0f, 2, 1.0f, c0[0]},
        {"level 75: the shot cap", 75.0f, 8, (1.0f / 7.5f - 1.0f) * 0.9f + 1.0f, DragonSmall::kCaptureSpeedHigh},
        {"level 5", 5.0f, 1, 1.9f, DragonSmall::kCaptureSpeedLow},
        {"level 19.9: trunc(2.99)", 19.9f, 2, (1.0f / 1.99f - 1.0f) * 0.9f + 1.0f,
         (1.99f * c0[0] - c0[0]) * c0[1] + c0[0]},
        {"level 0: the least level", 0.0f, 1, (1.0f / 0.01f - 1.0f) * 0.9f + 1.0f, DragonSmall::kCaptureSpeedLow},
        {"level -5: the least level", -5.0f, 1, (1.0f / 0.01f - 1.0f) * 0.9f + 1.0f, DragonSmall::kCaptureSpeedLow},
    };
    DragonSmall* dragon = SampleDragon();
    ASSERT_NE(dragon, nullptr);
    const GameDataLink::EnemyFactors f = GetGameData().GetEnemyFactors();
    const float p = GetGameData().GetPlayerCountFactor();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // One dragon goes through all the levels, so SetLevel must work each value out from the
        // level alone and not from the value it held before.
        dragon->SetLevel(c.level);
        // Levels of 0 and below are raised to the least level before any formula uses them.
        // Several formulas divide by the level, and without this they would give infinite or
        // negative results.
        const float x = std::max(c.level, InsectBase::kLeastLevel);
        EXPECT_EQ(dragon->shotsPerVolley, c.shots);
        EXPECT_NEAR(dragon->levelBloodFactor, c.blood, 1e-3f);
        EXPECT_NEAR(dragon->captureAnimationSpeed, c.captureSpeed, 1e-5f);
        const BulletBase::InitParam& r = dragon->flameRecord;
        EXPECT_NEAR(r.m_speed, x / s[2] + s[1], 1e-5f);
        // The level's share of the damage never falls below 1: level 10 gives 3.33, while at the
        // least level x / 3 is far under 1 and counts as 1.
        EXPECT_NEAR(r.m_damage, std::max(x / 3.0f, 1.0f) * f.attack * p * s[4], 1e-4f);
        EXPECT_EQ(r.m_alive_time, 360);
        EXPECT_FLOAT_EQ(r.m_size, s[0]);
        EXPECT_FLOAT_EQ(r.m_hit_size_adjust, 2.0f);
        EXPECT_FLOAT_EQ(r.m_hit_impulse_adjust, 0.8f);
        EXPECT_FLOAT_EQ(r.m_gravity_factor, 0.25f);
        EXPECT_TRUE(r.m_ignore_friend);
        EXPECT_TRUE(r.m_hit_se.HasCue()) << "the flames carry preset 5";
        EXPECT_FLOAT_EQ(dragon->flameCone, s[3]);
        const float bite = f.capture * p * c0[2];
        // At level 10 these come to 0.5 bites held on the ground, 2 bites held in the air and 10
        // bites for the capture event, so hanging from a flying dragon hurts four times as much as
        // lying in its jaws on the ground.
        EXPECT_NEAR(dragon->holdDamageGround, x * 0.05f * bite, 1e-5f);
        EXPECT_NEAR(dragon->holdDamageAir, 4.0f * x * 0.05f * bite, 1e-5f);
        EXPECT_NEAR(dragon->captureEventDamage, x * bite, 1e-4f);
        EXPECT_TRUE(std::isfinite(dragon->maxDurability));
    }
}

TEST_F(DragonSmallTest, AForwardCommandOfOneTenthStartsTheGlideAndTheGlideSpeedFollowsThreePercentAStep) {
    struct Case {
        const char* name;
        float command;
        bool glides;
    };
    // The threshold itself counts as a glide. The two commands lie 0.0001 apart, so the comparison
    // has to be "at least 0.1".
    const Case kCases[] = {{"0.1 glides", 0.1f, true}, {"0.0999 hovers", 0.0999f, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        DragonSmall* dragon = SampleDragon();
        ASSERT_NE(dragon, nullptr);
        UnderAi(dragon);
        ASSERT_TRUE(dragon->IsRunningDragon(&DragonSmall::ActionHover));
        dragon->input.move.z = c.command;
        Frames(1);
        EXPECT_EQ(dragon->IsRunningDragon(&DragonSmall::ActionGlideStart), c.glides);
        EXPECT_EQ(dragon->IsRunningDragon(&DragonSmall::ActionHover), !c.glides);
        Drop(dragon);
    }
    // Launched at full glide speed, the speed closes 3 % of its gap to the
    // command each step.
    DragonSmall* dragon = SampleDragon(0.0f, 30.0f, 0.0f);
    ASSERT_NE(dragon, nullptr);
    UnderAi(dragon);
    dragon->LaunchGliding(tpk::mt::kIdentityQuaternion);
    dragon->input.move.z = 30.0f;
    Frames(10);
    ASSERT_TRUE(dragon->IsRunningDragon(&DragonSmall::ActionGlide));
    // The launch speed is 60 and the command 30, a gap of 30. After ten steps 0.97^10 = 0.737 of
    // it is left, so the speed should be about 30 + 22.1 = 52.1.
    EXPECT_NEAR(dragon->flightVelocity.z, 30.0f + 30.0f * std::pow(0.97f, 10.0f), 0.05f);
    EXPECT_NEAR(tpk::mt::Vec3Length(dragon->worldVelocity), dragon->flightVelocity.z, 0.5f)
        << "the body flies at the flight speed";
}

TEST_F(DragonSmallTest, AnAttackRequestFiresAtOnceInAGlideAndEntersTheFlyAttackInAHover) {
    // The volleys create real flame bullets, and these need the bullet system to be there first.
    BulletMtSystem::CreateInstance(0);
    DragonSmall* dragon = SampleDragon(0.0f, 30.0f, 0.0f);
    ASSERT_NE(dragon, nullptr);
    UnderAi(dragon);
    dragon->LaunchGliding(tpk::mt::kIdentityQuaternion);
    dragon->input.move.z = 60.0f;
    Frames(1);
    // The request is held for a single step. Left set, it would ask for another attack in the
    // steps that follow.
    dragon->input.commands[1] = 1;
    Frames(1);
    dragon->input.commands[1] = 0;
    EXPECT_EQ(dragon->volleys, 1) << "fired in the step of the request";
    EXPECT_TRUE(dragon->IsRunningDragon(&DragonSmall::ActionGlide));
    // Taking the flames out also empties the list, so that a later count starts from zero.
    EXPECT_EQ(TakeAcids<FlameBullet01>().size(), 2u) << "level 10: two flames";

    // With no forward command the glide slows down and ends in a hover. This takes many steps,
    // since the speed closes only a small part of its gap in each.
    dragon->input.move.z = 0.0f;
    for (int i = 0; i < 120 && !dragon->IsRunningDragon(&DragonSmall::ActionHover); ++i) Frames(1);
    ASSERT_TRUE(dragon->IsRunningDragon(&DragonSmall::ActionHover));
    dragon->input.commands[1] = 1;
    Frames(1);
    dragon->input.commands[1] = 0;
    // In a hover the request only starts the attack clip. The volley waits for the clip's own
    // event, so the count still stands at 1 here and reaches 2 some steps later.
    EXPECT_TRUE(dragon->IsRunningDragon(&DragonSmall::ActionFlyAttack));
    EXPECT_EQ(dragon->volleys, 1) << "the clip's fire event comes later";
    for (int i = 0; i < 60 && dragon->volleys == 1; ++i) Frames(1);
    EXPECT_EQ(dragon->volleys, 2) << "the fly-attack clip's fire event";
}

TEST_F(DragonSmallTest, AVolleyOfThreeInACone0Point3DrawsWithinItsShotsConesAlongForwardLessHalfUp) {
    BulletMtSystem::CreateInstance(0);
    struct Case {
        int32_t index;
        float cone;
    };
    // The outer shots spread more than the inner ones. The three values fit two thirds of the cone
    // plus one third times (index / 2) squared: 0.2, then 0.2 + 0.1 / 4 = 0.225, then 0.2 + 0.1 =
    // 0.3.
    const Case kCases[] = {{0, 0.2f}, {1, 0.225f}, {2, 0.3f}};
    for (const Case& c : kCases) EXPECT_FLOAT_EQ(DragonSmall::ShotCone(c.index, 3, 0.3f), c.cone);

    DragonSmall* dragon = SampleDragon(0.0f, 30.0f, 0.0f);
    ASSERT_NE(dragon, nullptr);
    Frames(1);
    dragon->shotsPerVolley = 3;
    dragon->flameCone = 0.3f;
    float widest[3] = {0.0f, 0.0f, 0.0f};
    // One volley says little about a random spread. Over 200 of them the widest angle of each shot
    // comes close to the edge of its cone, which allows a check from both sides: the last shot
    // must reach beyond 0.255 but not pass 0.3.
    for (int v = 0; v < 200; ++v) {
        dragon->FireFlameVolley();
        ASSERT_EQ(dragon->lastShots.size(), 3u);
        for (int i = 0; i < 3; ++i) widest[i] = std::max(widest[i], Angle(dragon->lastShots[i], dragon->lastAim));
        // The bullets of each volley are taken out at once, so the count stays at three per volley
        // and the scene does not fill up.
        EXPECT_EQ(TakeAcids<FlameBullet01>().size(), 3u);
    }
    for (const Case& c : kCases) {
        EXPECT_LE(widest[c.index], c.cone + 1e-4f) << "shot " << c.index;
        EXPECT_GT(widest[c.index], c.cone * 0.85f) << "shot " << c.index << " uses its whole cone";
    }
    // The rows of the world matrix are used as directions: row 1 is up and row 2 forward. With no
    // target the dragon aims forward and down, one half unit down for each unit forward, which is
    // about 27 degrees.
    const Vector up = dragon->GetWorld().GetRow(1), forward = dragon->GetWorld().GetRow(2);
    const Vector aim = tpk::mt::Vec3Sub(forward, tpk::mt::Vec3Scale(up, 0.5f));
    EXPECT_LT(Angle(dragon->lastAim, aim), 1e-4f);
    EXPECT_FLOAT_EQ(dragon->lastAimSpeed, dragon->flameRecord.m_speed) << "the record's speed is kept";

    // With a target the volley flies at it, lifted against the flames' fall.
    anttest::AntDummy* target = MakeDummy(0.0f, 30.0f, 40.0f);
    ASSERT_NE(target, nullptr);
    dragon->SetTarget(target);
    dragon->FireFlameVolley();
    TakeAcids<FlameBullet01>();
    // The direct line is measured from the muzzle and not from the dragon's own position, since
    // the flames start there.
    tpk::mt::Matrix muzzle = dragon->GetWorld();
    dragon->muzzle.GetWorldMatrix(muzzle);
    const Vector toward = tpk::mt::Vec3Sub(target->GetPosition(), muzzle.GetRow(3));
    EXPECT_LT(Angle(dragon->lastAim, toward), 0.1f);
    // Both y parts are divided by the vector's length, so the heights compared are those of
    // directions and do not depend on speed or distance.
    EXPECT_GT(dragon->lastAim.y / tpk::mt::Vec3Length(dragon->lastAim), toward.y / tpk::mt::Vec3Length(toward))
        << "aimed above the target";
    // At a target the aim vector is itself the launch velocity, so its length is the speed.
    // Without one, as checked above, the vector only gives the direction and the speed comes from
    // the flame record.
    EXPECT_NEAR(dragon->lastAimSpeed, tpk::mt::Vec3Length(dragon->lastAim), 1e-4f);
}

TEST_F(DragonSmallTest, HoldingASoldierDropsTheBoundsMarginAndResistsStaggerUntilHeIsReleased) {
    DragonSmall* dragon = SampleDragon();
    ASSERT_NE(dragon, nullptr);
    anttest::AntDummy* soldier = MakeDummy(0.0f, 6.0f, 2.0f);
    ASSERT_NE(soldier, nullptr);
    Frames(1);
    // The frame after the request lets the dragon take up its holding state; the margin, the
    // stagger resistance and the hold damage are read after it.
    ASSERT_TRUE(dragon->capture.RequestCapture(soldier, nullptr, 0));
    Frames(1);
    EXPECT_TRUE(dragon->IsHolding());
    EXPECT_EQ(dragon->GetBoundsMargin(), 0.0f);
    EXPECT_TRUE(dragon->IsStaggerResistant());
    EXPECT_GT(soldier->pulls, 0) << "carried in the jaws";
    EXPECT_FLOAT_EQ(dragon->capture.holdDamage, dragon->holdDamageAir) << "flying: the air's hold damage";
    dragon->capture.Release(0);
    Frames(1);
    EXPECT_EQ(dragon->releases, 1);
    // Letting go must undo each of these effects, or the dragon would stay hard to stagger with
    // empty jaws.
    EXPECT_EQ(dragon->GetBoundsMargin(), DragonSmall::kBoundsMarginDragon);
    EXPECT_FALSE(dragon->IsStaggerResistant());
}

TEST_F(DragonSmallTest, ALimpDragonIsPushedByMinRadius20Times12AndByDirectHitsOfAtLeastOneShare) {
    struct Case {
        const char* name;
        float radius, amount;
        float blast, impulse;  // per unit of the reaction scale
    };
    // A blast gives min(radius, 20) * 12, so radius 30 counts as 20 and gives 240. A direct hit
    // gives 20 * e, where e is the damage in tenths of the full durability, held between 1 and
    // 300: a hit of 0 still counts as 1, the whole durability is 10, and a hundred durabilities
    // would be 1000 but stop at 300.
    const Case kCases[] = {{"blast 0.5", 0.5f, 1.0f, 6.0f, 0.0f},
                           {"blast 30: radius capped at 20", 30.0f, 1.0f, 240.0f, 0.0f},
                           {"hit of 0: e = 1", 0.0f, 0.0f, 0.0f, 20.0f},
                           {"hit of the whole durability: e = 10", 0.0f, -1.0f, 0.0f, 200.0f},
                           {"hit of 100 durabilities: e capped at 300", 0.0f, -100.0f, 0.0f, 6000.0f}};
    DragonSmall* dragon = SampleDragon();
    ASSERT_NE(dragon, nullptr);
    Frames(1);
    // With a scale of one half the expected values are half of those in the table, so a scale that
    // was left out would show.
    dragon->ragdollReactionScale = 0.5f;
    // The pushes act on the ragdoll, so the dragon is first put down by a blast of radius 2. The
    // cases then find it already limp.
    DamageInfo down = Hit(1.0f, 2.0f);
    down.position = dragon->GetPosition();
    dragon->OnDamageReaction(down);
    ASSERT_TRUE(dragon->IsRunningDragon(&DragonSmall::ActionDown)) << "a blast puts it down";
    ASSERT_TRUE(dragon->ragdollStarted);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        dragon->lastBlastStrength = dragon->lastHitImpulse = 0.0f;
        // A negative amount in the table is a multiple of the full durability, which is only known
        // once the dragon exists: -100 becomes 100 times maxDurability.
        DamageInfo hit = Hit(c.amount < 0.0f ? -c.amount * dragon->maxDurability : c.amount, c.radius);
        hit.position = dragon->GetPosition();
        hit.direction = {0.0f, 0.0f, 1.0f, 0.0f};
        // The durability is raised far above even the largest hit before every case, so that no
        // hit kills the dragon and turns the reaction into a death.
        dragon->durability = dragon->maxDurability * 1000.0f;
        dragon->OnDamageReaction(hit);
        EXPECT_NEAR(dragon->lastBlastStrength, c.blast * 0.5f, 1e-3f);
        EXPECT_NEAR(dragon->lastHitImpulse, c.impulse * 0.5f, 1e-2f);
    }
    // After all those pushes the speeds of the bodies must still be limited: 120 for movement and
    // 47.12389, which is 15 pi, for turning. Bodies that are not dynamic are passed over.
    for (size_t i = 0; i < dragon->Ragdoll().GetBodyCount(); ++i) {
        const auto& body = dragon->Ragdoll().GetBody(i);
        if (body.mode != RagdollController::kModeDynamic) continue;
        EXPECT_LE(tpk::mt::Vec3Length(xgs::havok::FromPhysics(body.rigidBody->GetLinearVelocity())), 120.0f + 1e-2f);
        EXPECT_LE(tpk::mt::Vec3Length(xgs::havok::FromPhysics(body.rigidBody->GetAngularVelocity())),
                  47.12389f + 1e-2f);
    }
}

TEST_F(DragonSmallTest, TheSpawnersDirectionLaunchesAGlideAndSetsTheHomeOnlyBeforeTheEncounter) {
    struct Case {
        const char* name;
        bool encountered;
    };
    const Case kCases[] = {{"not encountered: home 50 ahead", false}, {"encountered: home kept", true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        DragonSmall* dragon = SampleDragon(0.0f, 30.0f, 0.0f);
        ASSERT_NE(dragon, nullptr);
        UnderAi(dragon);
        // The flag is the only difference between the two cases: both launch the glide, but a
        // dragon that has already met its enemies must keep the home it has.
        dragon->encountered = c.encountered;
        const Vector start = dragon->GetPosition();
        const Vector homeBefore = dragon->home;
        Vector direction{1.0f, 0.0f, 0.0f, 0.0f};
        EXPECT_TRUE(dragon->DeliverMessage(GameObjectMessage::SpawnDirection, &direction));
        EXPECT_TRUE(dragon->IsRunningDragon(&DragonSmall::ActionGlide));
        EXPECT_EQ(dragon->glideStarted, 1);
        EXPECT_FLOAT_EQ(dragon->flightVelocity.z, DragonSmall::kGlideSpeed);
        if (c.encountered) {
            EXPECT_FLOAT_EQ(dragon->home.x, homeBefore.x);
            EXPECT_FLOAT_EQ(dragon->home.z, homeBefore.z);
        } else {
            // The new home lies 50 units along the given direction from where the dragon is. The
            // direction points along x, so z stays as it was.
            EXPECT_NEAR(dragon->home.x, start.x + 50.0f, 1e-3f);
            EXPECT_NEAR(dragon->home.z, start.z, 1e-3f);
            EXPECT_EQ(dragon->subTargetTimer, 60);
        }
        Frames(10);
        EXPECT_GT(tpk::mt::Vec3Dot(dragon->GetWorld().GetRow(2), direction), 0.95f) << "it turned to the direction";
        // Launched at 60 a second the dragon covers at most about one unit a step, 10 in all;
        // asking for 5 leaves room for slowing down and for the turn.
        EXPECT_GT(dragon->GetPosition().x, start.x + 5.0f) << "and glides along it";
        Drop(dragon);
    }
}

TEST_F(DragonSmallTest, ASpawnerDirectionOfZeroOrNoneLaunchesAlongTheDragonsOwnForward) {
    struct Case {
        const char* name;
        bool given;
        Vector direction;
    };
    const float nan = std::nanf("");
    // None of these gives a usable direction: a missing one cannot be read, a zero vector cannot
    // be brought to unit length, and a NaN would spread into the position and the home.
    const Case kCases[] = {{"none", false, {}},
                           {"zero", true, {0.0f, 0.0f, 0.0f, 0.0f}},
                           {"not finite", true, {nan, 0.0f, 1.0f, 0.0f}}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        DragonSmall* dragon = SampleDragon(0.0f, 30.0f, 0.0f);
        ASSERT_NE(dragon, nullptr);
        Frames(1);
        // The forward axis is kept before the message is delivered, because the launch itself may
        // turn the dragon.
        const Vector forward = dragon->GetWorld().GetRow(2);
        Vector direction = c.direction;
        EXPECT_TRUE(dragon->DeliverMessage(GameObjectMessage::SpawnDirection, c.given ? &direction : nullptr));
        EXPECT_TRUE(dragon->IsRunningDragon(&DragonSmall::ActionGlide));
        Frames(2);
        EXPECT_GT(tpk::mt::Vec3Dot(dragon->GetWorld().GetRow(2), forward), 0.99f);
        // A sum is not finite as soon as one of its terms is not, so this single check covers both
        // the position and the home.
        EXPECT_TRUE(std::isfinite(dragon->GetPosition().x + dragon->home.x));
        Drop(dragon);
    }
}

TEST_F(DragonSmallTest, TheFirstStepWithFlightStateZeroCountsAsALanding) {
    DragonSmall* dragon = SampleDragon();
    ASSERT_NE(dragon, nullptr);
    // A new dragon counts as having flown in the step before. Clearing freeMotion turns the flight
    // state to 0, and the step sees the change from 1 to 0 as a landing. In the second step both
    // states are 0, so there is no change left to report.
    ASSERT_EQ(dragon->previousFlightState, 1);
    dragon->freeMotion = 0;
    Frames(1);
    EXPECT_EQ(dragon->justLanded, 1);
    Frames(1);
    EXPECT_EQ(dragon->justLanded, 0) << "for that one step only";
}

TEST_F(DragonSmallTest, ABlastPutsItDownAndItWakesOnTheGroundOnceTheRagdollRests) {
    // A low start keeps the fall short, so the ragdoll comes to rest within the steps allowed
    // below.
    DragonSmall* dragon = SampleDragon(0.0f, 3.0f, 0.0f);
    ASSERT_NE(dragon, nullptr);
    Frames(1);
    DamageInfo blast = Hit(1.0f, 2.0f);
    blast.position = tpk::mt::Vec3Add(dragon->GetPosition(), {0.0f, 3.0f, 0.0f, 0.0f});
    dragon->OnDamageReaction(blast);
    ASSERT_TRUE(dragon->IsRunningDragon(&DragonSmall::ActionDown));
    EXPECT_EQ(dragon->Cling().GetBody()->GetWorld(), nullptr) << "the limp body took the flying body's place";
    // 84 steps are 1.4 seconds at 60 steps a second, just short of the 1.5 seconds a limp dragon
    // stays down at the least.
    Frames(84);
    EXPECT_TRUE(dragon->IsRunningDragon(&DragonSmall::ActionDown)) << "not before 1.5 s";
    // After that time the waking still depends on the ragdoll coming to rest, which has no fixed
    // step, so the loop waits for it with a limit of 600.
    for (int i = 0; i < 600 && dragon->IsRunningDragon(&DragonSmall::ActionDown); ++i) Frames(1);
    EXPECT_TRUE(dragon->IsRunningDragon(&DragonSmall::ActionWakeUp));
    EXPECT_FALSE(dragon->IsFlying()) << "it wakes on the ground";
    EXPECT_FALSE(dragon->ragdollStarted);
    // On waking the bodies change places again: the ragdoll ends and the dragon's own body is back
    // in the physics world.
    EXPECT_NE(dragon->Cling().GetBody()->GetWorld(), nullptr);
    for (int i = 0; i < 120 && !dragon->IsRunning(&InsectBase::ActionStand); ++i) Frames(1);
    EXPECT_TRUE(dragon->IsRunning(&InsectBase::ActionStand));
    EXPECT_NEAR(dragon->GetPosition().y, 0.0f, 0.5f);
}

TEST_F(DragonSmallTest, ADeadDragonIsRemovedFifteenSecondsAfterItsDeath) {
    DragonSmall* dragon = SampleDragon();
    ASSERT_NE(dragon, nullptr);
    Frames(1);
    // The hit is built while the durability can still be read. Setting it to 0 by hand and calling
    // the reaction directly then brings on the death without the usual damage path.
    DamageInfo kill = Hit(dragon->durability + 1.0f);
    dragon->durability = 0.0f;
    dragon->OnDamageReaction(kill);
    ASSERT_TRUE(dragon->IsRunningDragon(&DragonSmall::ActionDead));
    EXPECT_EQ(m_sounds.Count(u"dragon_dead"), 1);
    EXPECT_EQ(m_sounds.Count(u"dragon_dead_blood"), 1);
    EXPECT_TRUE(dragon->ragdollStarted);
    // Fifteen seconds are 900 steps. The checks at 898 and at 902 leave two steps of room on
    // either side.
    Frames(15 * 60 - 2);
    EXPECT_FALSE(dragon->IsRemoving());
    Frames(4);
    EXPECT_TRUE(dragon->IsRemoving());
}

TEST_F(DragonSmallTest, TakingOffFromTheGroundItClimbsClearAndHovers) {
    DragonSmall* dragon = GroundDragon();
    ASSERT_NE(dragon, nullptr);
    UnderAi(dragon);
    const float ground = dragon->GetPosition().y;
    // Command 0 is the take-off. It is given for one step and then cleared, so the climb and the
    // hover that follow happen without further input.
    dragon->input.commands[0] = 1;
    Frames(1);
    dragon->input.Clear();
    ASSERT_TRUE(dragon->IsRunningDragon(&DragonSmall::ActionTakeOff));
    for (int i = 0; i < 60 && !dragon->IsRunningDragon(&DragonSmall::ActionHover); ++i) Frames(1);
    ASSERT_TRUE(dragon->IsRunningDragon(&DragonSmall::ActionHover));
    EXPECT_TRUE(dragon->IsFlying());
    // The take-off clip's root lifted it: clear of the ground it touches
    // nothing, so the hover does not end in a landing.
    EXPECT_GT(dragon->GetPosition().y - ground, 3.0f);
    // Another second of hovering without input must not bring it down again.
    Frames(60);
    EXPECT_TRUE(dragon->IsRunningDragon(&DragonSmall::ActionHover));
    EXPECT_GT(dragon->GetPosition().y - ground, 3.0f);
}

TEST_F(DragonSmallTest, HoldingOnTheGroundTheThrowWinsOnlyWithoutABiteInTheSameStep) {
    struct Case {
        const char* name;
        uint8_t take, attack, bite;
        DragonSmall::DragonAction expected;
    };
    // Byte 1 asks for the throw and byte 2 for the bite, and each request changes the action. The
    // bite is handled after the throw and replaces it, so with both bytes set the dragon ends up
    // biting.
    const Case kCases[] = {{"byte 1: throw", 0, 1, 0, &DragonSmall::ActionThrowGround},
                           {"bytes 1 and 2: the bite, applied last", 0, 1, 1, &DragonSmall::ActionBiteGround},
                           {"byte 2: bite", 0, 0, 1, &DragonSmall::ActionBiteGround},
                           {"byte 0: take off", 1, 0, 0, &DragonSmall::ActionTakeOff}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        DragonSmall* dragon = GroundDragon();
        ASSERT_NE(dragon, nullptr);
        UnderAi(dragon);
        anttest::AntDummy* soldier = MakeDummy(0.0f, 0.0f, 2.0f);
        ASSERT_TRUE(dragon->capture.RequestCapture(soldier, nullptr, 0));
        // The capture must leave the dragon standing, since the three commands are tried from the
        // stand with a full mouth.
        ASSERT_TRUE(dragon->IsRunning(&InsectBase::ActionStand));
        dragon->input.commands[0] = c.take;
        dragon->input.commands[1] = c.attack;
        dragon->input.commands[2] = c.bite;
        Frames(1);
        EXPECT_TRUE(dragon->IsRunningDragon(c.expected));
        dragon->input.Clear();
        // The soldier is let go before he is removed and before the dragon is dropped, so neither
        // is left tied to the other when the next case starts.
        dragon->capture.Release(0);
        soldier->Remove();
        Drop(dragon);
    }
}

}  // namespace dragon_small_test
