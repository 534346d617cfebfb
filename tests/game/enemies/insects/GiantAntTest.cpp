/*
 * Checks a single ant offline: what its level and file make of its strength, how the AI steers and
 * attacks, how it reacts to hits, and how it dies. Most tests build an ant with MakeAnt and let it
 * settle, because standing, walking and flinching need ground under it. Then they either set
 * fields and call one method, which isolates a rule, or run the scene with Frames, which shows the
 * actions following each other. The capture tests first call Seize, since their checks need a
 * target already held. Durations are counted in steps, 60 to the second.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "base/math/Random.h"
#include "tests/game/enemies/insects/GiantAntFixture.h"

namespace giant_ant_test {

using namespace anttest;
using xgs::game::UpdateContext;

// Neither vector needs unit length, but neither may be zero. Rounding can take the cosine of
// near-parallel vectors just past 1, where acos gives no number, hence the clamp.
float AngleBetween(const Vector& a, const Vector& b) {
    const float d = tpk::mt::Vec3Dot(a, b) / (tpk::mt::Vec3Length(a) * tpk::mt::Vec3Length(b));
    return std::acos(std::clamp(d, -1.0f, 1.0f));
}

// A second random state whose next draw is negative: the held object goes
// straight to the bite, not the retreat.
uint64_t SeedDrawingNegative() {
    for (uint64_t s = 1;; ++s) {
        // RandomStep advances the state it is given. The draw is made on a copy and the untouched
        // state returned, so that the ant's own next draw is the negative one.
        uint64_t copy = s;
        if (static_cast<int64_t>(tpk::mt::RandomStep(copy)) < 0) return s;
    }
}

// ---- Strength by level ----

TEST_F(GiantAntTest, LevelSetsDurabilityVolleyDamageSpeedsAndBloodFactor) {
    struct Case {
        float level;
        float durability;
        int32_t volley;
        float damage;
        float speed;
        float captureSpeed;
        float blood;
        float captureDamage;
    };
    // The rows follow the level in straight lines: durability 20 x level, damage 0.5 x level,
    // bullet speed 0.4 + 0.0025 x level, capture speed 0.63 + 0.007 x level. Only blood falls: (10
    // / level - 1) x 0.9 + 1, which is 0.55 at level 20.
    const Case kCases[] = {{10.0f, 200.0f, 3, 5.0f, 0.425f, 0.7f, 1.0f, 5.0f},
                           {20.0f, 400.0f, 5, 10.0f, 0.45f, 0.77f, 0.55f, 10.0f},
                           {100.0f, 2000.0f, 16, 50.0f, 0.65f, 1.33f, 0.19f, 50.0f}};
    GiantAnt* ant = MakeAnt();
    ASSERT_NE(ant, nullptr);
    EXPECT_EQ(ant->maxDurability, 200.0f);  // level 10 at construction
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.level);
        ant->SetLevel(c.level);
        EXPECT_FLOAT_EQ(ant->maxDurability, c.durability);
        // A change of level also refills the durability to the new maximum.
        EXPECT_FLOAT_EQ(ant->durability, c.durability);
        EXPECT_EQ(ant->volleyCount, c.volley);
        EXPECT_FLOAT_EQ(ant->bulletRecord.m_damage, c.damage);
        EXPECT_FLOAT_EQ(ant->bulletRecord.m_speed, c.speed);
        EXPECT_EQ(ant->bulletRecord.m_alive_time, 180);
        EXPECT_FLOAT_EQ(ant->captureAnimationSpeed, c.captureSpeed);
        EXPECT_FLOAT_EQ(ant->levelBloodFactor, c.blood);
        EXPECT_FLOAT_EQ(ant->capture.captureDamage, c.captureDamage);
        // Holding hurts with a tenth of the capture damage.
        EXPECT_FLOAT_EQ(ant->capture.holdDamage, c.captureDamage * 0.1f);
    }
}

// The game data's factors and the file's damage scale multiply in.
class FactorData : public insecttest::TestData {
public:
    // In the products below the 3 enters only the bullet damage and the 4 only the two capture
    // damages, so a factor used in the wrong place changes a result.
    EnemyFactors GetEnemyFactors() const override { return {2.0f, 3.0f, 4.0f}; }
    float GetPlayerCountFactor() const override { return 0.5f; }
};

// The third argument of AntKeys makes a stream ant. It has no volley of its own and its shots
// carry only 0.03 of the usual damage, since a stream is made of many.
TEST_F(GiantAntTest, FactorsAndDamageScaleMultiplyTheStrengthAndAStreamAntFiresNoVolley) {
    std::vector<Key> keys = AntKeys(0, 0, 1);
    keys.push_back({GiantAnt::kKeyDamageScale, TpoNode::Float(2.0f)});
    WriteAnt("STREAM.TPO", keys);
    FactorData data;
    // The data link has to be in place before MakeAnt, because the factors are already worked in
    // when the ant is built.
    SetGameDataLink(&data);
    GiantAnt* ant = MakeAnt("STREAM.TPO");
    ASSERT_NE(ant, nullptr);
    // 200 x 2 x 0.5 is 200 again: here the enemy factor and the player count cancel out.
    EXPECT_FLOAT_EQ(ant->maxDurability, 200.0f * 2.0f * 0.5f);
    EXPECT_EQ(ant->volleyCount, 0);
    EXPECT_EQ(ant->bulletRecord.m_alive_time, 240);
    EXPECT_TRUE(ant->bulletRecord.m_ignore_friend);
    // 10 x 0.5 is the plain damage of level 10. Times 0.03 for the stream, 2 for the file's scale,
    // 3 for the enemy factor and 0.5 for the players, it comes to 0.45.
    EXPECT_FLOAT_EQ(ant->bulletRecord.m_damage, 10.0f * 0.5f * 0.03f * 2.0f * 3.0f * 0.5f);
    EXPECT_FLOAT_EQ(ant->captureDamage, 5.0f * 2.0f * 4.0f * 0.5f);
    EXPECT_FLOAT_EQ(ant->holdingDamage, 0.5f * 2.0f * 4.0f * 0.5f);
    // `data` is a local of this test, so the link goes back to the fixture's data before it is
    // destroyed.
    SetGameDataLink(&m_data);
}

TEST_F(GiantAntTest, TheCaptureCurveReplacesTheSpeedAndNamesTheAnimations) {
    std::vector<Key> keys = AntKeys();
    // The array holds the speed at level 10, its growth, the low and high ends of the clamp, and
    // the animation names.
    keys.push_back({GiantAnt::kKeyCaptureAnimationParam,
                    TpoNode::Array({TpoNode::Float(1.0f), TpoNode::Float(0.5f),
                                    TpoNode::Array({TpoNode::Float(0.8f), TpoNode::Float(1.2f)}),
                                    TpoNode::Array({TpoNode::String(u"capture")})})});
    WriteAnt("CURVE.TPO", keys);
    GiantAnt* ant = MakeAnt("CURVE.TPO");
    ASSERT_NE(ant, nullptr);
    EXPECT_FLOAT_EQ(ant->captureAnimationSpeed, 1.0f);
    ant->SetLevel(20.0f);
    EXPECT_FLOAT_EQ(ant->captureAnimationSpeed, 1.2f);  // 1.5 clamped to the high end
    ant->SetLevel(5.0f);
    // Below level 10 the curve falls under the low end and is lifted to 0.8.
    EXPECT_FLOAT_EQ(ant->captureAnimationSpeed, 0.8f);
    ASSERT_EQ(ant->captureAnimations.size(), 1u);
}

// The formulas divide by the level, so zero would blow up and a negative level turn the results
// round. 0.1 stands in for both, and the trace names the place.
TEST_F(GiantAntTest, ALevelAtOrBelowZeroUsesATenthInItsDivisions) {
    GiantAnt* ant = MakeAnt();
    ASSERT_NE(ant, nullptr);
    for (float level : {0.0f, -5.0f}) {
        SCOPED_TRACE(level);
        testsupport::TraceCapture trace;
        ant->SetLevel(level);
        EXPECT_TRUE(trace.Contains("GiantAnt::SetLevel"));
        // (100 - 1) x 0.9 + 1 = 90.1, the blood factor of level 0.1.
        EXPECT_FLOAT_EQ(ant->levelBloodFactor, (10.0f / 0.1f - 1.0f) * 0.9f + 1.0f);
        // The AI has a strength of its own and divides by it in OnAiActivate, so it is driven here
        // apart from SetLevel.
        ant->aiStrength = level;
        ASSERT_TRUE(ant->OnAiActivate());
        EXPECT_FLOAT_EQ(ant->attackDelayFactor, 10.0f / 0.1f + 0.5f);
        // The delay is drawn with a factor of 100.5 here and must still be a usable countdown.
        EXPECT_GE(ant->attackCountdown, 0);
    }
}

TEST_F(GiantAntTest, AMissingRequiredKeyYieldsNoAntAndNamesTheKey) {
    std::vector<Key> keys = AntKeys();
    // Takes out one key and leaves the others, so the failure can only be about that key. The
    // names are compared as strings, not as pointers.
    keys.erase(std::remove_if(keys.begin(), keys.end(),
                              [](const Key& k) { return std::u16string(k.name) == GiantAnt::kKeyAiSetting; }),
               keys.end());
    WriteAnt("NOAI.TPO", keys);
    testsupport::TraceCapture trace;
    EXPECT_EQ(MakeAnt("NOAI.TPO"), nullptr);
    EXPECT_TRUE(trace.Contains("ant_AiSetting"));
}

// ---- AI ----

TEST_F(GiantAntTest, SpeedFactorFollowsTheLevelWithinItsClamp) {
    struct Case {
        float level;
        float factor;
    };
    const Case kCases[] = {{10.0f, 0.6f}, {25.0f, 1.0f}, {5.0f, 0.3f}};
    GiantAnt* ant = MakeAnt();
    ASSERT_NE(ant, nullptr);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.level);
        // The strength is read when the AI is activated, so each row sets it first and then
        // activates again.
        ant->aiStrength = c.level;
        ASSERT_TRUE(ant->OnAiActivate());
        EXPECT_FLOAT_EQ(ant->speedFactor, c.factor);
        EXPECT_TRUE(ant->IsRunningAi(&GiantAnt::AiMain));
        EXPECT_EQ(ant->arrivalBase, 20);
    }
}

// AiMain is called directly, one AI step at a time. The ant does not move between the rows, so the
// angle and distance given by AtHeading hold when it steers.
TEST_F(GiantAntTest, SteeringTowardsHomeAndSlowingOnArrival) {
    GiantAnt* ant = MakeAnt();
    ASSERT_NE(ant, nullptr);
    SettleAnt(ant);
    ASSERT_TRUE(ant->OnAiActivate());
    struct Case {
        const char* name;
        float angle;
        float distance;
        float arrival;
        float turn;
        float moveZ;  // before the 0.6 x 60 scaling
    };
    // A turn is capped at 0.05, scaled down for a small error and dropped at 0.005. The arrival
    // rows fit a slope from full speed at 20 to rest at 17: at 18 that is (18 - 17) / 3 = 1/3, and
    // 16.5 lies below it.
    const Case kCases[] = {{"0.2 left", 0.2f, 60.0f, 0.0f, 0.05f, 1.0f},
                           {"0.05 right", -0.05f, 60.0f, 0.0f, -0.01f * 0.05f, 1.0f},
                           {"0.005 off", 0.005f, 60.0f, 0.0f, 0.0f, 1.0f},
                           {"18 of 20", 0.0f, 18.0f, 20.0f, 0.0f, 1.0f / 3.0f},
                           {"16.5 of 20", 0.0f, 16.5f, 20.0f, 0.0f, 0.0f}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ant->home = AtHeading(ant, c.angle, c.distance);
        // A positive goal countdown keeps the ant heading for its goal. Each call takes one off,
        // hence the 99 below.
        ant->goalCountdown = 100;
        ant->arrivalDistance = c.arrival;
        // Removes the previous row's input, so that a zero below is the AI's own answer.
        ant->input.Clear();
        ant->AiMain(1, nullptr, nullptr);
        EXPECT_NEAR(ant->input.turn, c.turn, 1e-5f);
        EXPECT_NEAR(ant->input.move.z, 0.6f * 60.0f * c.moveZ, 1e-3f);
        EXPECT_EQ(ant->goalCountdown, 99);
    }
}

TEST_F(GiantAntTest, ABitingAntPressesNothingWhileItsTargetIsOffItsHeading) {
    WriteAnt("BITER.TPO", AntKeys(0, 1));
    GiantAnt* ant = MakeAnt("BITER.TPO");
    ASSERT_NE(ant, nullptr);
    SettleAnt(ant);
    ASSERT_TRUE(ant->OnAiActivate());
    // 0.5 off the heading is too far to bite, while the 0.25 used further down is near enough.
    const Vector off = AtHeading(ant, 0.5f, 10.0f);
    AntDummy* target = MakeDummy(off.x, off.y, off.z);
    ASSERT_NE(target, nullptr);
    ant->SetTarget(target);
    ant->encountered = true;
    ant->attackCountdown = 0;
    for (int i = 0; i < 3; ++i) {
        ant->input.Clear();
        ant->DecideAttack();
        EXPECT_EQ(ant->input.commands[1], 0);
        EXPECT_EQ(ant->input.commands[0], 0);
        // A refused bite leaves the countdown at 0. The attack stays due and comes as soon as the
        // target is ahead, instead of after another full delay.
        EXPECT_EQ(ant->attackCountdown, 0);
    }
    const Vector ahead = AtHeading(ant, 0.25f, 10.0f);
    // Row 3 of the world matrix is the position. Only that row is replaced, so the dummy keeps its
    // orientation.
    tpk::mt::Matrix world = target->GetWorld();
    world.SetRow(3, ahead);
    target->SetWorld(world);
    ant->DecideAttack();
    EXPECT_EQ(ant->input.commands[1], 1);
    EXPECT_GE(ant->attackCountdown, 0);
}

TEST_F(GiantAntTest, AVolleySpreadsWithinNarrowingConesUpAndForwardWithoutATarget) {
    GiantAnt* ant = MakeAnt();
    ASSERT_NE(ant, nullptr);
    SettleAnt(ant);
    // Row 1 points up and row 2 forward, so the sum aims halfway between them. It is longer than
    // one, which AngleBetween allows for.
    const Vector aim = tpk::mt::Vec3Add(ant->GetWorld().GetRow(1), ant->GetWorld().GetRow(2));
    // The spread is random, so one volley proves little. Twenty are tried against the same limits.
    for (int round = 0; round < 20; ++round) {
        ant->FireVolley();
        const std::vector<AcidBullet01*> acids = TakeAcids();
        ASSERT_EQ(acids.size(), 3u);
        // The limits are 0.1 / n + 0.1 for n = 3, 2, 1, that is 0.133, 0.15 and 0.2.
        const float cones[] = {0.1f / 3.0f + 0.1f, 0.15f, 0.2f};
        for (size_t i = 0; i < acids.size(); ++i) {
            const BulletControl::InitParam& param = acids[i]->m_control.m_param;
            EXPECT_LE(AngleBetween(acids[i]->GetWorld().GetRow(2), aim), cones[i] + 1e-4f);
            EXPECT_FLOAT_EQ(param.m_speed, 0.425f);
            EXPECT_FLOAT_EQ(param.m_damage, 5.0f);
            // The impact sound travels in the record.
            EXPECT_EQ(param.m_hit_se.cueId, ant->bulletRecord.m_hit_se.cueId);
            EXPECT_EQ(param.m_hit_se.bank, ant->bulletRecord.m_hit_se.bank);
        }
    }
}

TEST_F(GiantAntTest, AVolleyLeadsItsTargetAgainstGravity) {
    GiantAnt* ant = MakeAnt();
    ASSERT_NE(ant, nullptr);
    SettleAnt(ant);
    // At 60 units the flight is long enough for gravity to matter.
    const Vector at = AtHeading(ant, 0.0f, 60.0f);
    AntDummy* target = MakeDummy(at.x, at.y, at.z);
    ant->SetTarget(target);
    ant->FireVolley();
    const std::vector<AcidBullet01*> acids = TakeAcids();
    ASSERT_EQ(acids.size(), 3u);
    // Aimed above the target (gravity pulls the acid down on the way) and
    // faster than the record's speed by that lift.
    EXPECT_GT(acids[0]->GetWorld().GetRow(2).y, 0.0f);
    EXPECT_GT(acids[0]->m_control.m_param.m_speed, 0.425f);
}

// The fire event only sets the count to 90. The shots then leave over the following steps, so the
// scene has to run for them to appear.
TEST_F(GiantAntTest, AStreamFiresNinetyShotsEveryTenthWithTheQueenImpact) {
    WriteAnt("QUEEN.TPO", AntKeys(0, 0, 1));
    GiantAnt* ant = MakeAnt("QUEEN.TPO");
    ASSERT_NE(ant, nullptr);
    SettleAnt(ant);
    ant->queenHitSe.cueId = 7;  // a cue of its own, told apart from none
    ant->OnFireEvent(nullptr, nullptr);
    EXPECT_EQ(ant->volleyCount, 90);
    std::vector<int32_t> cues;  // the impact sound of each shot
    // Ten steps more than there are shots. Collecting after each step keeps the cues in firing
    // order, which the check on i relies on.
    for (int frame = 0; frame < 100; ++frame) {
        Frames(1);
        for (FlameBullet02* shot : TakeAcids<FlameBullet02>()) cues.push_back(shot->m_control.m_param.m_hit_se.cueId);
    }
    ASSERT_EQ(cues.size(), 90u);
    for (size_t i = 0; i < cues.size(); ++i) {
        SCOPED_TRACE(i);
        // Shots 0, 10, 20 up to 80 carry the cue, nine in all, so a stream does not sound ninety
        // impacts.
        EXPECT_EQ(cues[i], i % 10 == 0 ? 7 : audio::kNoCue);
    }
}

// ---- Behaviour actions and reactions ----

TEST_F(GiantAntTest, BothCommandBytesWhileStandingStartTheCapture) {
    GiantAnt* ant = MakeAnt();
    ASSERT_NE(ant, nullptr);
    SettleAnt(ant);
    // With both bytes set the capture must win over the attack, which byte 0 alone starts further
    // down.
    ant->input.commands[0] = ant->input.commands[1] = 1;
    ant->Update(UpdateContext{});
    EXPECT_TRUE(ant->IsRunningAnt(&GiantAnt::ActionCapture));
    EXPECT_EQ(ant->locomotionFlags, InsectBase::kTurns);
    EXPECT_EQ(ant->rateReduction, 0);
    // Clears the two bytes first, so the second half starts from a standing ant without a command.
    ant->input.Clear();
    ant->ChangeAction(&InsectBase::ActionStand);
    EXPECT_EQ(ant->rateReduction, 1);
    ant->input.commands[0] = 1;
    ant->Update(UpdateContext{});
    EXPECT_TRUE(ant->IsRunningAnt(&GiantAnt::ActionAttack));
}

// The same drained meter gives two reactions, and only the ground contact decides between them.
TEST_F(GiantAntTest, ADrainedMeterBlowsAwayInTheAirAndFlinchesOnTheGround) {
    GiantAnt* ant = MakeAnt();
    ASSERT_NE(ant, nullptr);
    SettleAnt(ant);
    // So little is left that the hit empties the meter. The tests below use the same value to
    // force a reaction.
    ant->staggerMeter = 0.001f;
    DamageInfo hit = Hit(10.0f);
    ant->OnDamageReaction(hit);
    EXPECT_TRUE(ant->IsRunningAnt(&GiantAnt::ActionFlinch));
    EXPECT_EQ(m_sounds.Count(u"ant_damage"), 1);

    GiantAnt* flying = MakeAnt("ANT.TPO", 5.0f, 8.0f, 0.0f);
    ASSERT_NE(flying, nullptr);
    // Two steps after being placed at a height of 8 the ant is still falling, which the check
    // below makes sure of.
    Frames(2);
    ASSERT_FALSE(flying->IsOnGround());
    flying->staggerMeter = 0.001f;
    DamageInfo air = Hit(10.0f);
    flying->OnDamageReaction(air);
    EXPECT_TRUE(flying->IsRunningAnt(&GiantAnt::ActionBlowAway));
}

TEST_F(GiantAntTest, ABlastLaunchesTheAntAwayFromTheHitAndItLandsAgain) {
    GiantAnt* ant = MakeAnt();
    ASSERT_NE(ant, nullptr);
    SettleAnt(ant);
    // A damage of 1 with the meter left alone: the blow-away comes from the radius of 30, not from
    // a drained meter.
    DamageInfo blast = Hit(1.0f, 30.0f);
    blast.position = {0.0f, 0.0f, -3.0f, 1.0f};
    ant->OnDamageReaction(blast);
    ASSERT_TRUE(ant->IsRunningAnt(&GiantAnt::ActionBlowAway));
    EXPECT_EQ(ant->Cling().clinging, 0);
    EXPECT_EQ(ant->Cling().releaseSteps, 2);
    EXPECT_GT(ant->Cling().fallVelocity.z, 0.0f);  // away from the hit behind it
    EXPECT_GT(ant->Cling().fallVelocity.y, 0.0f);
    bool landed = false;
    // The loop ends at the first step that shows a landing. Standing counts as well, since it is
    // what follows once the landing is over.
    for (int i = 0; i < 400 && !landed; ++i) {
        Frames(1);
        landed = ant->IsRunning(&InsectBase::ActionLand) || ant->IsRunning(&InsectBase::ActionStand);
    }
    EXPECT_TRUE(landed);
}

TEST_F(GiantAntTest, NoSecondDamageVoiceWithinEightSteps) {
    GiantAnt* ant = MakeAnt();
    ASSERT_NE(ant, nullptr);
    SettleAnt(ant);
    struct Case {
        int stepsBefore;
        int voices;
    };
    // The steps add up from row to row: the second hit comes 7 steps after the first and stays
    // silent, the third comes at 8 and is heard.
    const Case kCases[] = {{0, 1}, {7, 1}, {1, 2}};
    for (const auto& c : kCases) {
        Frames(c.stepsBefore);
        // Lowered again before each hit, so that a missing voice is due to the wait and not to a
        // meter that still had something left.
        ant->staggerMeter = 0.001f;
        DamageInfo hit = Hit(1.0f);
        ant->OnDamageReaction(hit);
        EXPECT_EQ(m_sounds.Count(u"ant_damage"), c.voices);
    }
}

TEST_F(GiantAntTest, TheEncounterReactionWaitsForFiveSecondsOfAge) {
    GiantAnt* ant = MakeAnt();
    ASSERT_NE(ant, nullptr);
    SettleAnt(ant);
    // The age is set directly instead of running the scene for five seconds.
    ant->elapsedTime = 3.0f;
    ant->OnEncount();
    EXPECT_TRUE(ant->IsRunning(&InsectBase::ActionStand));
    ant->elapsedTime = 6.0f;
    ant->OnEncount();
    EXPECT_TRUE(ant->IsRunningAnt(&GiantAnt::ActionEncount));
    EXPECT_EQ(ant->locomotionFlags, 0);
}

TEST_F(GiantAntTest, HitBloodIsCappedAndTooLittleSpraysNothing) {
    GiantAnt* ant = MakeAnt();
    ASSERT_NE(ant, nullptr);
    struct Case {
        float amount;
        bool sprays;
        float size;
    };
    // At level 10 the size is a tenth of the amount, up to 4, so 100 gives 4 and not 10. 0.1 still
    // sprays, while 0.09 does not and sets the size to 0.
    const Case kCases[] = {{10.0f, true, 1.0f}, {100.0f, true, 4.0f}, {0.09f, false, 0.0f}, {0.1f, true, 0.01f}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(ant->SprayHitBlood({0, 1, 0, 1}, {0, 1, 0, 0}, c.amount), c.sprays);
        EXPECT_FLOAT_EQ(ant->lastHitBloodSize, c.size);
    }
    // Three of the four rows spray, and only those make the sound.
    EXPECT_EQ(m_sounds.Count(u"ant_hit"), 3);
}

TEST_F(GiantAntTest, DeathGoesLimpReleasesTheHeldAndRemovesTheBodyAfterFifteenSeconds) {
    WriteAnt("LIMP.TPO", AntKeys(1));
    GiantAnt* ant = MakeAnt("LIMP.TPO");
    ASSERT_NE(ant, nullptr);
    SettleAnt(ant);
    DamageInfo kill = Hit(1000.0f);
    ant->DeliverMessage(DamageInfo::kMessage, &kill);
    ASSERT_TRUE(ant->IsDead());
    // Holds on to the ant, so that it can still be asked whether it is being removed once its
    // fifteen seconds are over.
    const xgs::game::SceneObjectHandle keep = ant->LockSelf();
    ASSERT_TRUE(ant->IsRunningAnt(&GiantAnt::ActionDeath));
    EXPECT_EQ(ant->ragdollStarted, 1);
    EXPECT_EQ(m_sounds.Count(u"ant_dead"), 1);
    EXPECT_EQ(m_sounds.Count(u"ant_blood"), 1);
    EXPECT_EQ(ant->Ragdoll().GetBody(0).mode, RagdollController::kModeDynamic);
    // Stops one step short of fifteen seconds, where the body must still be there. The three steps
    // after that leave a little room for the exact moment.
    Frames(15 * 60 - 1);
    ASSERT_FALSE(ant->IsRemoving());
    EXPECT_TRUE(ant->IsRunningAnt(&GiantAnt::ActionDeath));
    EXPECT_NEAR(ant->stateRecord.time, 15.0f, 0.05f);
    Frames(3);
    EXPECT_TRUE(ant->IsRemoving());
}

TEST_F(GiantAntTest, TheReactionPlayerSwitchesGroupsAtTheFirstEncounter) {
    GiantAnt* ant = MakeAnt();
    ASSERT_NE(ant, nullptr);
    SettleAnt(ant);
    EXPECT_EQ(ant->reactions.GetGroup(), 0);
    ant->Encount();
    // The reaction player takes up the encounter in the next step, not inside the call.
    Frames(1);
    EXPECT_EQ(ant->reactions.GetGroup(), 1);
    EXPECT_TRUE(ant->IsRunning(&InsectBase::ActionStand));  // too young for the encounter reaction
}

TEST_F(GiantAntTest, HitsOnTheCorpsePushItsRagdoll) {
    struct Case {
        const char* name;
        float radius;
    };
    // A radius of 0 is a hit that names the part it struck, while a positive one is a blast. Both
    // must move the corpse.
    const Case kCases[] = {{"hit on a part", 0.0f}, {"blast", 8.0f}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        WriteAnt("LIMP.TPO", AntKeys(1));
        GiantAnt* ant = MakeAnt("LIMP.TPO");
        ASSERT_NE(ant, nullptr);
        SettleAnt(ant);
        const xgs::game::SceneObjectHandle keep = ant->LockSelf();
        RagdollController::Body& chest = ant->Ragdoll().GetBody(ragdolltest::kChest);
        DamageInfo kill = Hit(1000.0f, c.radius);
        const Vector at = xgs::havok::FromPhysics(chest.rigidBody->GetPosition());
        // One unit below and one behind the chest, so that a blast as well pushes it forward along
        // z.
        kill.position = {at.x, at.y - 1.0f, at.z - 1.0f, 1.0f};
        kill.direction = {0.0f, 0.0f, 1.0f, 0.0f};
        RefPair part;
        part.position = at;
        // Ties the hit to the chest's rigid body, the one whose velocity is read below.
        part.body = xgs::havok::PhysicsRef<pal::physics::WorldObject>(chest.rigidBody.Get());
        SetSingle(kill.parts, part);
        ant->DeliverMessage(DamageInfo::kMessage, &kill);
        ASSERT_TRUE(ant->IsDead());
        // Read right after the message with no step in between, so neither gravity nor contacts
        // have changed it.
        const Vector v = xgs::havok::FromPhysics(chest.rigidBody->GetLinearVelocity());
        // The death fling goes sideways (x); pushes along z come from the hit.
        EXPECT_GT(v.z, 3.0f);
        // Clears the corpse out of the scene before the next row makes its ant in the same place.
        ant->Remove();
        Frames(1);
    }
}

// ---- The capture bite, in the scene ----

class GiantAntCaptureTest : public GiantAntTest {
protected:
    // An ant of AI type 1 with its target seized; the next AI step bites.
    void Seize(bool aiTarget, bool retreat = false) {
        WriteAnt("BITER.TPO", AntKeys(0, 1));
        m_ant = MakeAnt("BITER.TPO");
        ASSERT_NE(m_ant, nullptr);
        SettleAnt(m_ant);
        Frames(1);
        // The dummy is placed where the capture volume is, so the ant can seize it without
        // walking.
        const Vector at = m_ant->capture.position;
        m_dummy = MakeDummy(at.x, at.y, at.z, 0.3f);
        ASSERT_NE(m_dummy, nullptr);
        // Being under the AI is what makes the dummy count as a soldier, who is held for a shorter
        // time than a player.
        if (aiTarget) m_dummy->EnableUpdates(xgs::game::SceneObject::UpdateFlags::AiUpdate);
        // Its first AI steps roam; a fixed ant keeps the dummy in its jaws.
        m_ant->moveSpeed = 0.0f;
        m_ant->SetTarget(m_dummy);
        m_ant->encountered = true;
        UnderAiAnt();
        // Heading for its target (which stands in its jaws) rather than roaming.
        m_ant->goalCountdown = 100000;
        m_ant->attackCountdown = 0;
        // Gives the capture two seconds to take hold and stops at the first step that does, so the
        // hold has barely begun when the caller starts counting.
        for (int i = 0; i < 120 && !m_ant->IsHolding(); ++i) {
            m_ant->SetTarget(m_dummy);  // teamless: the periodic search would drop it
            Frames(1);
        }
        ASSERT_TRUE(m_ant->IsHolding());
        EXPECT_NE(m_dummy->captureState, 0);
        EXPECT_EQ(m_sounds.Count(u"ant_capture"), 1);
        // The AI has drawn its branch in the step of the capture; fix it.
        m_ant->aiAgent.ChangeAction(retreat ? &GiantAnt::AiHoldRetreat : &GiantAnt::AiHoldBite);
    }
    void UnderAiAnt() {
        m_ant->EnableUpdates(xgs::game::SceneObject::UpdateFlags::AiUpdate);
        Frames(1);
    }
    // Steps from the bite's start until the AI throws.
    int StepsToThrow() {
        // The limit of 1800 steps lies above the longest hold expected, 1200. An ant that never
        // throws gives a wrong count instead of an endless loop.
        int steps = 0;
        while (steps < 30 * 60 && !m_ant->IsRunningAi(&GiantAnt::AiHoldThrow)) {
            Frames(1);
            ++steps;
        }
        return steps;
    }
    GiantAnt* m_ant = nullptr;
    AntDummy* m_dummy = nullptr;
};

TEST_F(GiantAntCaptureTest, APlayerIsHeldTwentySecondsWithPullsAndHoldingDamageThenThrown) {
    Seize(false);
    ASSERT_FALSE(HasFatalFailure());
    // Seize has already run part of the hold, so the counters are compared with their values from
    // here on.
    const int pullsBefore = m_dummy->pulls;
    const int holdsBefore = m_dummy->damageKinds[2];
    const int steps = StepsToThrow();
    EXPECT_NEAR(steps, 20 * 60, 2);
    // The pull comes at least once in each step, while holding damage comes once in 30 steps: 1200
    // / 30 = 40.
    EXPECT_GE(m_dummy->pulls - pullsBefore, steps);
    EXPECT_NEAR(m_dummy->damageKinds[2] - holdsBefore, steps / 30, 1);
    EXPECT_GT(m_dummy->damageKinds[3], 0);  // bites
    EXPECT_GT(m_dummy->restraints, 0);
    // The count ended when the AI chose to throw. The captive comes free only later, during the
    // throw.
    for (int i = 0; i < 120 && m_ant->IsHolding(); ++i) Frames(1);
    EXPECT_FALSE(m_ant->IsHolding());
    // A throw releases with reason 1, the death of the ant with 0.
    EXPECT_EQ(m_dummy->lastReleaseReason, 1);
    EXPECT_EQ(m_dummy->captureState, 0);
    Frames(2);
    EXPECT_TRUE(m_ant->IsRunningAi(&GiantAnt::AiMain));
}

TEST_F(GiantAntCaptureTest, AnAiSoldierIsThrownAfterFiveSeconds) {
    Seize(true);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_NEAR(StepsToThrow(), 5 * 60, 2);
}

TEST_F(GiantAntCaptureTest, TheRetreatAddsItsOwnFiveSecondsAndTheHoldHalvesTheStagger) {
    Seize(true, true);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(m_ant->IsStaggerResistant());
    Frames(1);
    // Backing away while holding: the forward input is negative.
    EXPECT_LT(m_ant->input.move.z, 0.0f);
    // Five seconds of retreat and then the five of the bite make 600 steps. The single step run
    // above falls within the tolerance.
    EXPECT_NEAR(StepsToThrow(), 10 * 60, 2);
}

TEST_F(GiantAntCaptureTest, TheDrawOfAFreshHoldChoosesRetreatOrBiteBySign) {
    Seize(false);
    ASSERT_FALSE(HasFatalFailure());
    // The ant still holds its target. Back in AiMain it finds the hold and draws again from seed2,
    // which is set to decide the sign.
    m_ant->aiAgent.ChangeAction(&GiantAnt::AiMain);
    m_ant->seed2 = SeedDrawingNegative();
    m_ant->AiMain(1, nullptr, nullptr);
    EXPECT_TRUE(m_ant->IsRunningAi(&GiantAnt::AiHoldBite));
    m_ant->aiAgent.ChangeAction(&GiantAnt::AiMain);
    // The counterpart of SeedDrawingNegative: the first state whose next draw is zero or more.
    uint64_t s = 1;
    for (;; ++s) {
        uint64_t copy = s;
        if (static_cast<int64_t>(tpk::mt::RandomStep(copy)) >= 0) break;
    }
    m_ant->seed2 = s;
    m_ant->AiMain(1, nullptr, nullptr);
    EXPECT_TRUE(m_ant->IsRunningAi(&GiantAnt::AiHoldRetreat));
}

TEST_F(GiantAntCaptureTest, DeathReleasesTheHeldObject) {
    Seize(false);
    ASSERT_FALSE(HasFatalFailure());
    DamageInfo kill = Hit(10000.0f);
    m_ant->DeliverMessage(DamageInfo::kMessage, &kill);
    // No step is run in between: the release happens while the damage is being handled.
    EXPECT_FALSE(m_ant->IsHolding());
    EXPECT_EQ(m_dummy->lastReleaseReason, 0);
}

// ---- The ant in the scene: roam, chase, spit ----


TEST_F(GiantAntTest, RoamsAtPointSixThenChasesItsTargetAndSpitsVolleys) {
    GiantAnt* ant = MakeAnt();
    ASSERT_NE(ant, nullptr);
    SettleAnt(ant);
    // Level 20 brings a speed factor of 1.0 and, as in the table of levels, a volley of five.
    ant->SetAiLevel(20.0f);
    Frames(1);
    ASSERT_TRUE(ant->IsRunningAi(&GiantAnt::AiMain));
    EXPECT_FLOAT_EQ(ant->speedFactor, 1.0f);
    ant->rateReduction = 0;  // no camera: keep its events on time
    // Before the encounter: heading for its start point at 0.6.
    ant->home = AtHeading(ant, 0.0f, 40.0f);
    ant->goalCountdown = 100;
    ant->arrivalDistance = 5.0f;
    // Keeps the attack away while the walking is measured. It is set to 0 when the spitting is
    // wanted.
    ant->attackCountdown = 1000;
    Frames(1);
    // The speed factor is already 1.0, so the 0.6 is the slower pace before the encounter. After
    // it the same ant is expected at the full 60.
    EXPECT_FLOAT_EQ(ant->input.move.z, 0.6f * 60.0f);

    const Vector far = AtHeading(ant, 0.0f, 40.0f);
    AntDummy* target = MakeDummy(far.x, far.y + 1.0f, far.z);
    ASSERT_NE(target, nullptr);
    ant->SetTarget(target);
    ant->Encount();
    ant->goalCountdown = 600;
    const float before = tpk::mt::Vec3Length(tpk::mt::Vec3Sub(target->GetPosition(), ant->GetPosition()));
    // Teamless, the dummy is no hostile the periodic search would keep: hold it.
    for (int i = 0; i < 10; ++i) {
        ant->SetTarget(target);
        Frames(1);
    }
    EXPECT_FLOAT_EQ(ant->input.move.z, 1.0f * 60.0f);
    EXPECT_TRUE(ant->IsRunning(&InsectBase::ActionWalk));
    const float after = tpk::mt::Vec3Length(tpk::mt::Vec3Sub(target->GetPosition(), ant->GetPosition()));
    EXPECT_LT(after, before - 5.0f);

    // Within its arrival distance it decides to spit: a volley of five.
    ant->arrivalDistance = 200.0f;
    ant->attackCountdown = 0;
    std::vector<AcidBullet01*> acids;
    // Leaves room for the attack action to reach its firing point. The loop stops at the first
    // step with bullets, so the five counted below must have left in one step.
    for (int i = 0; i < 120 && acids.empty(); ++i) {
        ant->SetTarget(target);
        Frames(1);
        acids = TakeAcids();
    }
    ASSERT_EQ(acids.size(), 5u);
    // The acid carries the ant's own team.
    for (AcidBullet01* acid : acids) EXPECT_EQ(acid->m_control.m_param.m_team, ant->team);
}

}  // namespace giant_ant_test
