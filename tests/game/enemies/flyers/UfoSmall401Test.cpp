// The sample data's strafing saucer ("Ufo10") in the insects' headless
// scene with the game's factory table: its strength table, the pad, the
// turret's reach, the attack run's shot timing, the roaming height, the
// burning death, and a loopback pair of copies for its records and events.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/data/SerialStream.h"
#include "base/math/Random.h"
#include "game/enemies/flyers/saucer401/UfoSmall401.h"
#include "tests/game/enemies/flyers/FlyerRig.h"
#include "tests/support/TestSupport.h"
#include "tests/support/SampleEntriesOnce.h"
#include "tools/sampledata/UfoSmallData.h"

namespace ufo401_test {

using tpk::mt::Vector;
using U = UfoSmall401;

// Works on its own copy of the state, so a test can ask what the first or second draw from a seed
// will be without disturbing the seed itself.
uint64_t Stepped(uint64_t state, int times) {
    for (int i = 0; i < times; ++i) tpk::mt::RandomStep(state);
    return state;
}

class UfoSmall401Test : public flyertest::FlyerTest<U> {
protected:
    void WriteSampleFiles() override { WriteFiles(testsupport::EntriesOnce<sampledata::Ufo10Entries>()); }
    const char16_t* ModelFile() const override { return u"app:/object/Ufo10.rab"; }
    const char16_t* ParameterFile() const override { return u"app:/object/Ufo10.tpo"; }
};

using flyertest::DirectHit;

// The values at strength 10 and AI level 10 are the reference the other tests lean on, such as the
// speed behind their 14.4 and the shot interval of 11.
TEST_F(UfoSmall401Test, StrengthTenWithoutExParamGivesTheReferenceValues) {
    U* ufo = Make();
    ASSERT_NE(ufo, nullptr);
    ASSERT_TRUE(ufo->IsUsable());
    EXPECT_TRUE(ufo->hasMuzzle && ufo->hasBurnCentre) << "the sample model has both locators";
    EXPECT_FLOAT_EQ(ufo->maxDurability, sampledata::kUfo10Durability);
    EXPECT_NEAR(ufo->turretRate, 0.002172f, 1e-7f);
    EXPECT_FLOAT_EQ(ufo->bulletRecord.m_speed, 30.0f);
    EXPECT_EQ(ufo->bulletRecord.m_alive_time, 30);
    EXPECT_FLOAT_EQ(ufo->bulletRecord.m_size, 0.4f);
    EXPECT_FLOAT_EQ(ufo->bulletRecord.m_hit_impulse_adjust, 0.01f);
    EXPECT_FLOAT_EQ(ufo->bulletRecord.m_damage, 1.0f) << "max(1, 10 / 14)";
    const Vector c = ufo->bulletRecord.m_color;
    EXPECT_NEAR(c.x, 0.28125f, 1e-6f);
    EXPECT_NEAR(c.y, 0.1125f, 1e-6f);
    EXPECT_NEAR(c.z, 0.225f, 1e-6f);
    EXPECT_NEAR(c.w, 0.225f, 1e-6f);
    EXPECT_FLOAT_EQ(ufo->pushScale, 1.0f);
    EXPECT_NEAR(ufo->sparkFactor, 0.5f, 1e-6f);
    ASSERT_NE(Target(*ufo, 0.0f, 20.0f, 300.0f), nullptr);
    ufo->SetAiLevel(10.0f);
    Frames(2);
    EXPECT_NEAR(ufo->speed, 0.3f, 1e-6f);
    EXPECT_NEAR(ufo->turnFactor, 1.02f, 1e-6f);
    EXPECT_FLOAT_EQ(ufo->attackRange, 200.0f);
    EXPECT_EQ(ufo->fireInterval, 11);
    ufo->Steer({0.0f, 20.0f, 300.0f, 1.0f}, 40.0f, ufo->speed * 48.0f, 0.003f, false);
    // The goal lies straight ahead at the saucer's own height, so the whole speed goes into the
    // forward part: 0.3 x 48 = 14.4.
    EXPECT_NEAR(ufo->input.move.z, 14.4f, 1e-4f) << "the move's forward part is speed x 48 per second";
    // Strength 40 and strength 0 (the spark factor divides by 0.1, traced).
    ufo->SetStrength(40.0f);
    EXPECT_FLOAT_EQ(ufo->bulletRecord.m_damage, 40.0f / 14.0f);
    // The colour doubles from 0.28125 to 0.5625 while the strength goes from 10 to 40.
    EXPECT_NEAR(ufo->bulletRecord.m_color.x, 1.25f * 0.45f, 1e-6f);
    // Capturing starts after the call with 40, so the message found below must come from the call
    // with 0.
    testsupport::TraceCapture trace;
    ufo->SetStrength(0.0f);
    // With 0.1 in place of 0 the ratio to the reference strength is 0.1 / 10 = 0.01, and (100 - 1)
    // x 0.45 + 0.5 = 45.05. At strength 10 the ratio is 1 and only the 0.5 remains.
    EXPECT_NEAR(ufo->sparkFactor, (1.0f / 0.01f - 1.0f) * 0.45f + 0.5f, 1e-3f);
    EXPECT_TRUE(trace.Contains("UfoSmall401::SetStrength( strength"));
}

TEST_F(UfoSmall401Test, APadFliesAndTurnsItAndItsAFiresOneShotFromTheMuzzle) {
    U* ufo = Make();
    ASSERT_NE(ufo, nullptr);
    Frames(1);
    xgs::ControllerManager::PlayerInput pad = flyertest::FlyingPad();
    ufo->playerInput = &pad;
    const float yaw = ufo->yaw;
    Frames(1);
    EXPECT_NEAR(tpk::mt::Vec3Length(ufo->input.move), 479.99997f, 1e-2f);
    EXPECT_LT(ufo->input.move.z, 0.0f);
    // The pad's 0.5 is scaled down to -0.05 here, and the yaw then adds this value as it stands,
    // so the sign is already turned in the input.
    EXPECT_NEAR(ufo->input.turn, 0.5f * 0.2f * -0.5f, 1e-7f);
    EXPECT_NEAR(ufo->yaw, yaw - 0.05f, 1e-6f);
    EXPECT_EQ(ufo->shots, 1);
    EXPECT_EQ(ufo->bulletsMade, 1) << "one bullet a shot";
    EXPECT_EQ(ufo->sePlayed[U::kSeShot], 1);
    // Fire is released after one step. The shot count must stay at 1 during the twenty steps of
    // flight that follow.
    pad.axes[6].pressed = 0;
    Frames(20);
    EXPECT_EQ(ufo->shots, 1);
    EXPECT_GT(tpk::mt::Vec3Length(flyers::BodyLinearVelocity(ufo->Flight())), 50.0f) << "it flies under the stick";
    EXPECT_GT(ufo->bank, 0.0f) << "a negative turn banks it positive";
    EXPECT_LE(ufo->bank, U::kBankLimit);
    // The pad is local to the test and the saucer outlives it, so the pointer is cleared first.
    ufo->playerInput = nullptr;
}

TEST_F(UfoSmall401Test, TheTurretFollowsATargetWithinItsReach) {
    struct Case {
        // The turret's yaw reaches from -0.2 to 2.0, so it is not symmetrical. Headings 1.57 and
        // 0.5 are met exactly, while -0.5 stops at -0.2 and 2.5 at 2.0.
        float heading;
        float yaw;
    } const cases[] = {{1.57f, 1.57f}, {-0.5f, -0.2f}, {2.5f, 2.0f}, {0.5f, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        U* ufo = Make();
        ASSERT_NE(ufo, nullptr);
        tpk::mt::Matrix m;
        ufo->muzzle.GetWorldMatrix(m);
        const Vector at = m.GetRow(3);
        // The target is placed around the muzzle and not around the saucer's centre, at the
        // muzzle's height. The heading in the table is then the yaw the turret needs, and the
        // pitch is zero.
        ASSERT_NE(Target(*ufo, at.x + 60.0f * std::sin(c.heading), at.y, at.z + 60.0f * std::cos(c.heading)), nullptr);
        // AimTurret is called directly, without stepping the scene, so the body stays still. At
        // 0.002172 a call, 2000 calls can turn 4.3 radians, more than the longest way of 2.0.
        for (int i = 0; i < 2000; ++i) ufo->AimTurret();
        EXPECT_NEAR(ufo->turretYaw, c.yaw, 1e-3f);
        EXPECT_NEAR(ufo->turretPitch, 0.0f, 1e-3f);
        // Each step turns by at most the rate.
        const float before = ufo->turretYaw;
        // Back at zero, a single call must turn by the rate alone, as each of the settled angles
        // is much further away than that.
        ufo->turretYaw = 0.0f;
        ufo->AimTurret();
        EXPECT_NEAR(std::fabs(ufo->turretYaw), std::min(ufo->turretRate, std::fabs(before)), 1e-5f);
        ufo->Remove();
        Frames(1);
    }
}

TEST_F(UfoSmall401Test, AnAttackRunFiresFromOneSecondEveryTwelveStepsUntilFive) {
    U* ufo = Make(0.0f, 20.0f, 0.0f);
    ASSERT_NE(ufo, nullptr);
    ASSERT_NE(Target(*ufo, 0.0f, 20.0f, 400.0f), nullptr);
    ufo->SetAiLevel(10.0f);
    Frames(2);
    ufo->encountered = true;
    ufo->aiAgent.ChangeAction(&U::ActionAttack);
    std::vector<int> shotSteps;
    int step = 0, left = -1;
    // Runs on well past the five seconds of the attack, so a shot fired after the saucer has left
    // the action would be recorded too.
    while (step < 400) {
        const int before = ufo->shots;
        Frames(1);
        ++step;
        if (ufo->shots != before) shotSteps.push_back(step);
        if (left < 0 && !ufo->IsAction(&U::ActionAttack)) left = step;
    }
    ASSERT_FALSE(shotSteps.empty());
    // The AI asks on its first step past 1.0 s; the body fires on its next pass.
    EXPECT_GE(shotSteps.front(), 61) << "nothing in the first second";
    EXPECT_LE(shotSteps.front(), 63) << "the first step after it";
    // The interval at this AI level is 11, yet the shots lie 12 apart: eleven steps of waiting and
    // the step that fires.
    for (size_t i = 1; i < shotSteps.size(); ++i) EXPECT_EQ(shotSteps[i] - shotSteps[i - 1], 12);
    EXPECT_GE(left, 300);
    EXPECT_LE(left, 302);
    EXPECT_LT(shotSteps.back(), left) << "none after 5 s";
    EXPECT_TRUE(ufo->IsAction(&U::ActionCircle));
}

TEST_F(UfoSmall401Test, RoamingOverAPointAtSixtyWantsSixtyPlusFortyTimesTheJitter) {
    U* ufo = Make(0.0f, 60.0f, 0.0f);
    ASSERT_NE(ufo, nullptr);
    Frames(1);
    const float s = 14.4f;
    struct Case {
        float fraction;
        float wanted;  // the vertical input: the wanted height minus 60, held to s/2
    } const cases[] = {{0.9f, 4.0f}, {0.7f, -4.0f}, {0.1f, -s * 0.5f}, {1.5f, s * 0.5f}, {0.8f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fraction);
        // A running timer keeps Steer from drawing a new fraction, so the one set on the next line
        // is the one used.
        ufo->jitterTimer = 100;
        ufo->jitterFraction = c.fraction;
        const Vector origin = ufo->GetPosition();
        ufo->Steer({origin.x, 60.0f, origin.z + 100.0f, 1.0f}, 40.0f, s, 0.003f, true);
        // The table is worked out for a saucer at exactly 60. The term with origin.y takes up the
        // little it moved in the first step.
        EXPECT_NEAR(ufo->input.move.y, c.wanted + 60.0f - origin.y, 2e-3f);
    }
}

TEST_F(UfoSmall401Test, ADirectKillBurnsWithAFlameEveryNineStepsThenBurstsAndGoes) {
    U* ufo = Make();
    ASSERT_NE(ufo, nullptr);
    Frames(1);
    ufo->durability = 0.0f;
    DamageInfo hit = DirectHit(*ufo, 5.0f);
    ufo->OnDamageReaction(hit);
    EXPECT_TRUE(ufo->IsBodyState(&U::StateBurning));
    EXPECT_EQ(ufo->deathPartLoops, 1) << "max(1, 1 / 2)";
    EXPECT_EQ(ufo->explosions, 1);
    EXPECT_EQ(ufo->sePlayed[U::kSeDestroyed], 1);
    EXPECT_FLOAT_EQ(ufo->lightColour.x, 100.0f);
    ufo->OnDamageReaction(hit);
    EXPECT_EQ(ufo->explosions, 1) << "latched";
    EXPECT_EQ(ufo->flames, 0);
    Frames(1);
    // Flames come on steps 1 and 10 of the burning. The eight steps that follow must add none, and
    // the ninth adds the second.
    EXPECT_EQ(ufo->flames, 1) << "the first flame on the first step";
    Frames(8);
    EXPECT_EQ(ufo->flames, 1);
    Frames(1);
    EXPECT_EQ(ufo->flames, 2) << "then every nine steps";
    EXPECT_GE(ufo->burnSeconds, 3.0f);
    EXPECT_LE(ufo->burnSeconds, 5.0f);
    // Ten steps have already run above (1 + 8 + 1), so the count starts there and covers the whole
    // burning. The longest burn is 5 s or 300 steps, inside the bound of 400.
    int steps = 10;
    while (ufo->IsBodyState(&U::StateBurning) && steps < 400) {
        Frames(1);
        ++steps;
    }
    EXPECT_TRUE(ufo->IsBodyState(&U::StateExplode));
    EXPECT_NEAR(static_cast<float>(steps) / 60.0f, ufo->burnSeconds, 0.05f);
    // One explosion at the kill and another when the burning ends.
    EXPECT_EQ(ufo->explosions, 2);
    EXPECT_EQ(ufo->sePlayed[U::kSeExplosion], 1);
    const tpk::ut::WeakPtr<xgs::game::SceneObject> kept(ufo->LockSelf());
    // Ten seconds are 600 steps. This stops just short of them, and the loop below allows a few
    // steps either side. Only the weak pointer is used from here, because the saucer is destroyed
    // on the way.
    Frames(595);
    EXPECT_TRUE(kept.Lock()) << "the wreck stays ten seconds";
    int more = 0;
    while (kept.Lock() && more < 30) {
        Frames(1);
        ++more;
    }
    EXPECT_LE(more, 10);
    EXPECT_FALSE(kept.Lock());
}

// The spark test compares damage x spark factor with 0.25 and lets the equal case through. Both
// factors of the second hit are 0.5, exact in binary, so the border itself is tested.
TEST_F(UfoSmall401Test, SmallHitsMakeNoSparksAndABlastPushesThreeTimes) {
    U* ufo = Make();
    ASSERT_NE(ufo, nullptr);
    Frames(1);
    DamageInfo small = DirectHit(*ufo, 0.4f);  // 0.5 x 0.4 = 0.2, below 0.25
    ufo->OnDamageReaction(small);
    EXPECT_EQ(ufo->sparksSpawned, 0);
    EXPECT_EQ(ufo->sePlayed[U::kSeHit], 0);
    DamageInfo big = DirectHit(*ufo, 0.5f);  // exactly 0.25
    ufo->OnDamageReaction(big);
    EXPECT_EQ(ufo->sparksSpawned, 1);
    EXPECT_EQ(ufo->sePlayed[U::kSeHit], 1);

    // The direct hits above may have moved the saucer, so its velocity is cleared to read the
    // blast's push alone.
    flyers::SetBodyLinearVelocity(ufo->Flight(), {0.0f, 0.0f, 0.0f, 0.0f});
    DamageInfo blast;
    blast.radius = 5.0f;
    RefPair part;
    part.position = ufo->GetPosition();
    part.normal = {0.0f, 0.0f, -1.0f, 0.0f};
    blast.parts.Append(part);
    ufo->OnDamageReaction(blast);
    EXPECT_NEAR(flyers::BodyLinearVelocity(ufo->Flight()).z, 15.0f, 1e-3f) << "5 x 3 along the inverted normal";
    EXPECT_EQ(ufo->sparksSpawned, 1) << "a blast makes no sparks";
}

class UfoSmall401NetTest : public flyertest::FlyerNetTest<U, UfoSmall401Test> {
protected:
    // The source's record of the given call count to the copy.
    bool SyncAt(int32_t call) {
        // Serialize raises the counter before it looks at it, so it has to stand one below the
        // call that is wanted.
        source->online.serializeCounter = call - 1;
        return link.SyncAs<U>(*source);
    }
};

// Each 16th call sends 0x20, each 40th sends 0x07 and each 80th, where both fall together, sends
// 0x3f. That is more than the two joined (0x27), so bits 0x18 travel only in the full record.
TEST_F(UfoSmall401NetTest, TheRecordsFlagSetsFollowTheCallCount) {
    struct Case {
        int32_t call;
        int64_t flags;  // -1: nothing written
    } const cases[] = {{1, -1}, {16, 0x20}, {40, 0x07}, {48, 0x20}, {80, 0x3f}, {120, 0x07}, {160, 0x3f}, {15, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        source->online.serializeCounter = c.call - 1;
        tpk::SerialStream record;
        const bool written = source->Serialize(record);
        EXPECT_EQ(written, c.flags >= 0);
        if (!written) continue;
        tpk::SerialStream read(record.Data(), record.Size());
        EXPECT_EQ(read.ReadInt(), c.flags);
    }
    // The next call would be the 80th, the one at which the authority sends its fullest record, so
    // silence here is due to the role and not to the count.
    copy->online.serializeCounter = 79;
    tpk::SerialStream none;
    EXPECT_FALSE(copy->Serialize(none)) << "a copy sends no record";
}

TEST_F(UfoSmall401NetTest, AFullRecordGivesTheCopyTheAuthoritysDriftAndWobble) {
    // With timers and pauses all at zero, the next Steer has to draw a new drift and a new wobble,
    // which gives the record something to carry.
    source->sideTimer = source->sidePause = 0;
    source->wobbleTimer = source->wobblePause = 0;
    source->Steer({0.0f, 20.0f, 150.0f, 1.0f}, 40.0f, 14.4f, 0.003f, true);
    ASSERT_GT(source->sideTimer, 0) << "a drift was drawn";
    ASSERT_GT(source->wobbleTimer, 0) << "a wobble was drawn";
    const uint64_t copyGenerator = copy->seed2;
    // The 80th call is needed: a record with fewer flags would leave part of the state compared
    // below behind.
    ASSERT_TRUE(SyncAt(80));
    EXPECT_FLOAT_EQ(copy->sideFactor, source->sideFactor);
    EXPECT_EQ(copy->sidePause, source->sidePause);
    EXPECT_EQ(copy->sideTimer, source->sideTimer);
    EXPECT_FLOAT_EQ(copy->wobbleFactor, source->wobbleFactor);
    EXPECT_EQ(copy->wobbleTimer, source->wobbleTimer);
    EXPECT_EQ(copy->wobbleActive, source->wobbleActive);
    EXPECT_EQ(copy->wobblePause, source->wobblePause);
    EXPECT_NEAR(copy->circleOffset.x, source->circleOffset.x, 1e-5f);
    EXPECT_EQ(copy->seed2, source->seed2) << "the AI generator travels too";
    EXPECT_NE(copy->seed2, copyGenerator);
    EXPECT_EQ(copy->jitterTimer, source->jitterTimer);
    EXPECT_NEAR(copy->jitterFraction, source->jitterFraction, 1e-3f) << "a float item on the wire";
}

// The copy is sent the drift's seed and repeats the authority's draws: the first gives the side
// factor, the second the pause. A negative side timer counts the steps of pause already spent, so
// -50 takes 50 off; a drawn pause of 400 would leave 350.
TEST_F(UfoSmall401NetTest, ADriftSeedWithSideTimerMinusFiftyShortensThePause) {
    const uint64_t seed = 0x2468ACEull;
    source->online.driftSeed = seed;
    source->sideTimer = -50;
    ASSERT_TRUE(SyncAt(80));
    const int32_t drawn = 300 + tpk::mt::RandomIntOf(Stepped(seed, 2), 0, 600);
    EXPECT_EQ(copy->sidePause, drawn - 50);
    EXPECT_EQ(copy->sideTimer, -50);
    // The unit draw is stretched to the range from -1 to 1, so the sign of the factor gives the
    // side.
    EXPECT_FLOAT_EQ(copy->sideFactor, tpk::mt::RandomUnitOf(Stepped(seed, 1)) * 2.0f - 1.0f);
    source->sideTimer = 20;
    // 160 is the next call with the full record; one at 16 or 40 would not carry everything.
    ASSERT_TRUE(SyncAt(160));
    EXPECT_EQ(copy->sidePause, drawn) << "a running drift keeps the whole pause";
}

TEST_F(UfoSmall401NetTest, TheAttackCountdownTravelsUnlessEitherSideIsAttacking) {
    struct Case {
        int32_t countdown;
        bool sourceAttacks, copyAttacks;
        int32_t copyBefore, expected;
    } const cases[] = {{55, false, false, 500, 55},
                       {300, false, false, 40, 127},  // clamped to 127: raises to at least 127
                       {300, false, false, 400, 400},
                       {55, true, false, 500, 500},
                       {55, false, true, 500, 500}};
    // The same pair serves all cases, so actions and countdowns are set on both sides each time.
    // Once clamped, 127 only says that the true value is 127 or more: it lifts a copy at 40 but
    // must not pull down one at 400.
    for (const Case& c : cases) {
        source->aiAgent.ChangeAction(c.sourceAttacks ? &U::ActionAttack : &U::ActionCircle);
        copy->aiAgent.ChangeAction(c.copyAttacks ? &U::ActionAttack : &U::ActionCircle);
        source->attackCountdown = c.countdown;
        copy->attackCountdown = c.copyBefore;
        // The 16th call sends the smallest record, flag 0x20 alone, and that one is enough to
        // carry the countdown.
        ASSERT_TRUE(SyncAt(16));
        EXPECT_EQ(copy->attackCountdown, c.expected) << c.countdown << " " << c.copyBefore;
    }
}

TEST_F(UfoSmall401NetTest, ActionEventsSwitchTheCopyButDoNotRestartARun) {
    copy->aiAgent.ChangeAction(&U::ActionRoam);
    const int32_t events = source->actionEvents;
    link.sent.clear();
    source->aiAgent.ChangeAction(&U::ActionCircle);
    ASSERT_EQ(source->actionEvents, events + 1);
    ASSERT_EQ(link.Deliver(), 1u);
    EXPECT_TRUE(copy->IsAction(&U::ActionCircle));
    // The event brings the sender's position too, so the copy starts the new action from the same
    // place.
    EXPECT_NEAR(copy->GetPosition().x, source->GetPosition().x, 0.05f);

    source->attackCountdown = 777;
    source->aiAgent.ChangeAction(&U::ActionAttack);
    ASSERT_EQ(link.Deliver(), 1u);
    EXPECT_TRUE(copy->IsAction(&U::ActionAttack));
    // 777 is far above the 127 that a record can carry, so the exact countdown arrives with the
    // action event.
    EXPECT_EQ(copy->attackCountdown, 777);
    // In phase 1 a second Attack is ignored: the run goes on.
    copy->attackPhase = 1;
    Frames(5);
    // A restarted action would begin its step count anew. A count above zero has to be there first
    // for the comparison after the event to mean something.
    const int32_t steps = copy->aiRecord.steps;
    ASSERT_GT(steps, 0);
    source->aiAgent.ChangeAction(&U::ActionCircle);
    source->aiAgent.ChangeAction(&U::ActionAttack);
    // Both switches queued an event. With the Circle dropped, the copy gets an Attack while it is
    // still attacking, which is the case in question.
    link.sent.erase(link.sent.begin());  // only the second Attack
    ASSERT_EQ(link.Deliver(), 1u);
    EXPECT_TRUE(copy->IsAction(&U::ActionAttack));
    EXPECT_EQ(copy->aiRecord.steps, steps);
    EXPECT_EQ(copy->attackPhase, 1);

    // The authority drops action events; an index above 3 or a cut stream is dropped.
    tpk::SerialStream own;
    own.WriteInt8(flyers::EventHead(U::kEventAction));
    own.WriteInt(8);
    own.WriteInt(1);
    own.WriteInt(1);
    own.WriteInt(0);
    Receive(*source, own);
    EXPECT_TRUE(source->IsAction(&U::ActionAttack));
    testsupport::TraceCapture trace;
    tpk::SerialStream bad;
    bad.WriteInt8(flyers::EventHead(U::kEventAction));
    bad.WriteInt(8);
    bad.WriteInt(1);
    // The third number after the head is the action's index. The trace must name this 7, which
    // shows that the event was read to this point and then refused.
    bad.WriteInt(7);
    bad.WriteInt(0);
    Receive(*copy, bad);
    EXPECT_TRUE(copy->IsAction(&U::ActionAttack));
    EXPECT_TRUE(trace.Contains("UfoSmall401::ReceiveEvent( action 7 out of range )"));
    tpk::SerialStream cut;
    cut.WriteInt8(flyers::EventHead(U::kEventAction));
    cut.WriteInt(8);
    Receive(*copy, cut);
    EXPECT_TRUE(copy->IsAction(&U::ActionAttack));
}

TEST_F(UfoSmall401NetTest, PushesAndHitsTravelAsKindsThreeAndFour) {
    DamageInfo hit = DirectHit(*source, 40.0f);
    hit.direction = {0.0f, 0.0f, 200.0f, 0.0f};
    source->OnDamageReaction(hit);
    // The push goes at the next free step (at most every 30), the hits 15 steps on.
    Frames(40);
    ASSERT_EQ(source->impulseEvents, 1);
    ASSERT_EQ(source->hitEvents, 1);
    std::vector<int> kinds;
    for (const auto& s : link.sent) {
        tpk::SerialStream stream(s.bytes.data(), s.bytes.size());
        kinds.push_back(static_cast<int>(stream.ReadInt() & 0x0F));
    }
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), U::kEventImpulse), kinds.end());
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), U::kEventHits), kinds.end());
    // Durability and velocity are taken after the forty steps and just before delivery, so any
    // difference comes from the events alone.
    const float durability = copy->durability;
    const Vector before = flyers::BodyLinearVelocity(copy->Flight());
    link.Deliver();
    EXPECT_EQ(copy->sparksSpawned, 1);
    EXPECT_EQ(copy->sePlayed[U::kSeHit], 1);
    EXPECT_FLOAT_EQ(copy->durability, durability) << "the hit's damage is the authority's";
    EXPECT_GT(std::fabs(flyers::BodyLinearVelocity(copy->Flight()).z - before.z), 1.0f) << "the push arrived";
}

}  // namespace ufo401_test
