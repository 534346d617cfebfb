// The sample data's big dragon in the insects' headless scene with the
// game's factory table: its clips, nodes and sounds, the flame record by
// level, the flame stream of real sprites (one a step, every tenth with the
// flame sound; from the attack clip's events), the requests by command
// byte (the glide attack only out of a glide), purple hit blood from amount
// 0.1, the landing's shake, a blow-off that wakes on the ground, and a flame
// class that names no class.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/bullets/FlameBullet02.h"
#include "game/enemies/insects/DragonBig.h"
#include "tests/game/enemies/insects/DragonFixture.h"
#include "tools/sampledata/DragonBigData.h"

namespace dragon_big_test {

using tpk::mt::Vector;

using dragontest::DragonBigTest;

// Big() puts the dragon 40 above the floor, so one step leaves it in the air and it has nothing to
// land on. What follows reads the state that creation from the sample file left behind, with no
// input and no AI.
TEST_F(DragonBigTest, ANewBigDragonHoversWithItsClipsMuzzleRagdollNodesAndSounds) {
    DragonBig* dragon = Big();
    ASSERT_NE(dragon, nullptr);
    Frames(1);
    EXPECT_TRUE(dragon->IsFlying());
    EXPECT_TRUE(dragon->IsRunningBig(&DragonBig::ActionHover));
    EXPECT_EQ(dragon->GetMotionIndex(), 1);
    // A negative index stands for a clip that was not found. The index i goes into the message
    // because the enum values have no printed names.
    for (int32_t i = 0; i < DragonBig::kBigClipCount; ++i)
        EXPECT_GE(dragon->GetBigClipIndex(static_cast<DragonBig::BigClip>(i)), 0) << "clip " << i;
    EXPECT_NE(dragon->muzzle.locator, nullptr);
    EXPECT_NE(dragon->wakeNode, nullptr);
    for (const char16_t* node : DragonBig::kBlowOffNodes) EXPECT_GE(dragon->Ragdoll().FindBodyByName(node), 0);
    ASSERT_EQ(dragon->sounds.size(), static_cast<size_t>(DragonBig::kSeCount));
    // The names are looked for among those the recording player received, in any order. The size
    // check above covers the dragon's own list, so the two together show that the sounds were both
    // listed and requested.
    for (const char16_t* se : sampledata::kBigDragonSounds) {
        bool found = false;
        for (const auto& name : m_sounds.names) found = found || name == se;
        EXPECT_TRUE(found);
    }
    EXPECT_NE(dragon->flameFactory, nullptr) << "the sample's flame class is registered";
    EXPECT_EQ(dragon->GetBoundsMargin(), 500.0f);
    EXPECT_EQ(dragon->GetContactDamageFlags(), 6);
    EXPECT_EQ(dragon->contactHits, 1);
    // The factors are read from the game data instead of being written out, so the check holds for
    // whatever factors are loaded.
    EXPECT_FLOAT_EQ(dragon->maxDurability, sampledata::kBigDragonDurability * GetGameData().GetEnemyFactors().durability *
                                               GetGameData().GetPlayerCountFactor());
    // Registered in their order after the insect's own locomotion.
    const int32_t first = dragon->motion.IndexOfFunction(DragonBig::kMotionActions[0]);
    for (int32_t i = 0; i < DragonBig::kMotionActionCount; ++i)
        EXPECT_EQ(dragon->motion.IndexOfFunction(DragonBig::kMotionActions[i]), first + i);
}

TEST_F(DragonBigTest, TheFlameRecordFollowsTheLevelAndALevelAtOrBelowZeroIsSafe) {
    struct Case {
        const char* name;
        float level;
        float damage;  // before the factors
        float blood;
    };
    // Damage is 0.00375 a level: 10 gives 0.0375 and 5 gives 0.01875. Blood is (10 / level - 1) *
    // 0.9 + 1: level 100 gives (0.1 - 1) * 0.9 + 1 = 0.19, level 5 gives 1.9. At or below zero the
    // level counts as 0.1, which makes 1 / 0.01 = 100 and a blood factor of 90.1 in place of a
    // division by zero.
    const Case kCases[] = {{"level 10", 10.0f, 0.0375f, 1.0f},
                           {"level 100", 100.0f, 0.375f, 0.19f},
                           {"level 5", 5.0f, 0.01875f, 1.9f},
                           {"level 0: the least level", 0.0f, 0.1f * 0.00375f, (1.0f / 0.01f - 1.0f) * 0.9f + 1.0f},
                           {"level -3: the least level", -3.0f, 0.1f * 0.00375f, (1.0f / 0.01f - 1.0f) * 0.9f + 1.0f}};
    DragonBig* dragon = Big();
    ASSERT_NE(dragon, nullptr);
    const GameDataLink::EnemyFactors f = GetGameData().GetEnemyFactors();
    const float p = GetGameData().GetPlayerCountFactor();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The same dragon takes the levels one after another, so SetLevel has to work from base
        // values. If it scaled the record it had left before, the rows would multiply up and the
        // second would already be wrong.
        dragon->SetLevel(c.level);
        const BulletBase::InitParam& r = dragon->flameRecord;
        EXPECT_NEAR(r.m_damage, c.damage * f.attack * p, 1e-6f);
        EXPECT_NEAR(dragon->levelBloodFactor, c.blood, 1e-3f);
        EXPECT_FLOAT_EQ(r.m_speed, 2.0f);
        EXPECT_FLOAT_EQ(r.m_size, 4.0f);
        EXPECT_FLOAT_EQ(r.m_hit_size_adjust, 1.0f);
        EXPECT_FLOAT_EQ(r.m_gravity_factor, 0.0f);
        EXPECT_EQ(r.m_alive_time, 360);
        EXPECT_FLOAT_EQ(r.m_hit_impulse_adjust, 0.95f);
        EXPECT_TRUE(r.m_ignore_friend);
        EXPECT_FLOAT_EQ(r.m_color.x, 10.0f);
        EXPECT_FLOAT_EQ(r.m_color.w, 1.0f);
        // This one is an assert because the next line reads through the pointer.
        ASSERT_NE(r.m_custom_parameter, nullptr);
        EXPECT_EQ(r.m_custom_parameter->GetArrayCount(), 5);
        EXPECT_TRUE(std::isfinite(dragon->maxDurability) && dragon->maxDurability > 0.0f);
    }
}

TEST_F(DragonBigTest, AFlameOnFor25StepsFires25SpritesEveryTenthWithTheFlameSound) {
    DragonBig* dragon = Big();
    ASSERT_NE(dragon, nullptr);
    Frames(1);
    // Sprites made before the stream starts are taken and dropped here. The counts below are sums
    // over several calls, so a leftover would make the total more than 25.
    TakeAcids<FlameBullet02>();
    // The clip events are called by hand with null arguments, which tests the stream apart from
    // any attack clip and lets the test choose its length.
    dragon->OnFlameStartEvent(nullptr, nullptr);
    size_t made = 0;
    for (int i = 0; i < 25; ++i) {
        Frames(1);
        made += TakeAcids<FlameBullet02>().size();
    }
    dragon->OnFlameEndEvent(nullptr, nullptr);
    // Three more steps after flame-off give a stream that failed to stop the time to show itself:
    // the total would pass 25.
    Frames(3);
    made += TakeAcids<FlameBullet02>().size();
    EXPECT_EQ(made, 25u);
    ASSERT_EQ(dragon->flameCues.size(), 25u);
    // There is one entry for each sprite, and -1 marks a silent one. With i counted from 0, the
    // remainder is 0 at i = 0, 10 and 20.
    const int32_t cue = dragon->sounds[DragonBig::kSeFlameBullet].cueId;
    for (size_t i = 0; i < dragon->flameCues.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(dragon->flameCues[i], i % 10 == 0 ? cue : -1) << "bullets 1, 11 and 21 carry the flame sound";
    }

    // Each leaves the muzzle within 0.2 of its forward axis.
    tpk::mt::Matrix muzzle = dragon->GetWorld();
    dragon->muzzle.GetWorldMatrix(muzzle);
    // No step runs inside this loop, so the dragon stays where it is and the muzzle matrix read
    // once above serves for all 50 shots.
    for (int i = 0; i < 50; ++i) {
        dragon->FireFlame();
        const auto sprites = TakeAcids<FlameBullet02>();
        ASSERT_EQ(sprites.size(), 1u);
        const Vector d = sprites[0]->GetWorld().GetRow(2);
        // Row 2 is the forward axis. Dividing by both lengths takes out any scale in the sprite's
        // matrix, so that c is a plain cosine.
        const float c = tpk::mt::Vec3Dot(d, muzzle.GetRow(2)) / (tpk::mt::Vec3Length(d) * tpk::mt::Vec3Length(muzzle.GetRow(2)));
        // Rounding can push the cosine of nearly parallel axes just above 1, where acos gives NaN
        // and the comparison would fail; hence the min.
        EXPECT_LE(std::acos(std::min(c, 1.0f)), 0.2f + 1e-3f);
    }
    // A dead dragon breathes nothing.
    dragon->durability = 0.0f;
    // flamesFired also counts attempts that make no sprite, as the last test shows. An unchanged
    // count therefore means that FireFlame turned back before the attempt, not that making the
    // sprite failed.
    const int32_t before = dragon->flamesFired;
    dragon->FireFlame();
    EXPECT_EQ(dragon->flamesFired, before);
    EXPECT_TRUE(TakeAcids<FlameBullet02>().empty());
}

TEST_F(DragonBigTest, TheAttackRequestBreathesTheClipsWholeStreamAndLeavingTheAttackStopsIt) {
    DragonBig* dragon = Big();
    ASSERT_NE(dragon, nullptr);
    Driven(dragon);
    TakeAcids<FlameBullet02>();
    // The request byte is set for one step and cleared by hand. Left at 1 it could ask for another
    // attack when this one ends, and the count would no longer be that of one clip.
    dragon->input.commands[1] = 1;
    Frames(1);
    dragon->input.commands[1] = 0;
    ASSERT_TRUE(dragon->IsRunningBig(&DragonBig::ActionFlyAttack));
    // The condition is asked before each step, so stepping ends as soon as the hover is back. The
    // 200 is only a bound that keeps a stuck attack from hanging the test.
    const size_t made = StepCounting([&] { return dragon->IsRunningBig(&DragonBig::ActionHover); }, 200);
    EXPECT_EQ(made, static_cast<size_t>(sampledata::kBigDragonFlameSteps)) << "one a step from flame-on to flame-off";
    EXPECT_EQ(dragon->flameOn, 0);

    // Made to flinch in the middle of the breath, the stream stops at once.
    dragon->input.commands[1] = 1;
    Frames(1);
    dragon->input.commands[1] = 0;
    ASSERT_TRUE(dragon->IsRunningBig(&DragonBig::ActionFlyAttack));
    // Here the helper is used to wait, not to count: it stops at the first step that finds the
    // stream on, well before the clip's flame-off event.
    StepCounting([&] { return dragon->flameOn != 0; }, 60);
    ASSERT_EQ(dragon->flameOn, 1);
    // No step runs between this call and the checks, so flameOn can only have been cleared by the
    // change of action, not by the clip reaching its flame-off event.
    dragon->OnStagger(Hit(1.0f));
    EXPECT_TRUE(dragon->IsRunningBig(&DragonBig::ActionFlinch));
    EXPECT_EQ(dragon->flameOn, 0);
    EXPECT_EQ(dragon->rateReduction, 1);
    TakeAcids<FlameBullet02>();
    // The condition is never true, so all 10 steps run. The sprites made before the flinch were
    // taken on the line above and cannot count here.
    EXPECT_EQ(StepCounting([] { return false; }, 10), 0u);
}

TEST_F(DragonBigTest, ByteThreeStartsTheGlideAttackOnlyFromAGlideUnderWay) {
    enum class From { kHover, kGlideStart, kGlide };
    struct Case {
        const char* name;
        From from;
        bool attacks;
    };
    const Case kCases[] = {{"gliding: the glide attack", From::kGlide, true},
                           {"starting to glide: nothing", From::kGlideStart, false},
                           {"hovering: nothing", From::kHover, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        DragonBig* dragon = Big();
        ASSERT_NE(dragon, nullptr);
        Driven(dragon);
        if (c.from == From::kGlide) {
            // This enters the glide directly, without the glide start that forward input brings on
            // from a hover, as the next branch shows. The forward input set afterwards keeps it
            // gliding.
            dragon->LaunchGliding(tpk::mt::kIdentityQuaternion);
            dragon->input.move.z = 60.0f;
            Frames(1);
            ASSERT_TRUE(dragon->IsRunningBig(&DragonBig::ActionGlide));
        } else if (c.from == From::kGlideStart) {
            dragon->input.move.z = 60.0f;
            Frames(1);
            ASSERT_TRUE(dragon->IsRunningBig(&DragonBig::ActionGlideStart));
        } else {
            ASSERT_TRUE(dragon->IsRunningBig(&DragonBig::ActionHover));
        }
        // Forward input stays at 60 while the byte is set, so a dragon that attacks out of the
        // glide still has the input to glide on when the clip ends.
        dragon->input.commands[3] = 1;
        Frames(1);
        dragon->input.commands[3] = 0;
        EXPECT_EQ(dragon->IsRunningBig(&DragonBig::ActionFlyGlideAttack), c.attacks);
        if (c.attacks) {
            // It glides on, breathing, and returns to the glide after the clip.
            const size_t made =
                StepCounting([&] { return !dragon->IsRunningBig(&DragonBig::ActionFlyGlideAttack); }, 200);
            EXPECT_EQ(made, static_cast<size_t>(sampledata::kBigDragonFlameSteps));
            EXPECT_TRUE(dragon->IsRunningBig(&DragonBig::ActionGlide));
        }
        // Drop also runs two steps, so this dragon is gone before the next case creates its own at
        // the same place.
        Drop(dragon);
    }
}

TEST_F(DragonBigTest, AFlinchIsAlwaysAFlinchWithoutSoundAndOnlyByteTwoBlowsItOff) {
    DragonBig* dragon = Big(0.0f, 3.0f, 0.0f);
    ASSERT_NE(dragon, nullptr);
    Driven(dragon);
    // The second argument is the blast radius, 5, which the strength check further down relies on.
    DamageInfo blast = Hit(1.0f, 5.0f);
    blast.position = dragon->GetPosition();
    const size_t sounds = m_sounds.played.size();
    dragon->OnStagger(blast);
    EXPECT_TRUE(dragon->IsRunningBig(&DragonBig::ActionFlinch)) << "even a blast only makes it flinch";
    EXPECT_EQ(m_sounds.played.size(), sounds) << "no reaction sound";
    EXPECT_FALSE(dragon->ragdollStarted);
    for (int i = 0; i < 120 && !dragon->IsRunningBig(&DragonBig::ActionHover); ++i) Frames(1);
    EXPECT_TRUE(dragon->IsRunningBig(&DragonBig::ActionHover)) << "flying, it hovers after the flinch";

    dragon->input.commands[2] = 1;
    Frames(1);
    dragon->input.commands[2] = 0;
    ASSERT_TRUE(dragon->IsRunningBig(&DragonBig::ActionBlowOff));
    EXPECT_TRUE(dragon->ragdollStarted);
    // Pushed while limp: a blast by ten times its radius, a hit by five times
    // its direction; it stays down (a flinch would leave it limp for good).
    dragon->OnDamageReaction(blast);
    EXPECT_TRUE(dragon->IsRunningBig(&DragonBig::ActionBlowOff));
    // Radius 5 times 10 gives 50.
    EXPECT_FLOAT_EQ(dragon->lastBlastStrength, 50.0f);
    DamageInfo shot = Hit(1.0f);
    // The direction has length 2 on purpose: 2 * 5 = 10 shows that the impulse grows with the
    // length, where a normalised direction would give 5.
    shot.direction = {0.0f, 0.0f, 2.0f, 0.0f};
    dragon->OnDamageReaction(shot);
    EXPECT_FLOAT_EQ(dragon->lastHitImpulse, 10.0f);
    // With the step that started the blow-off this makes 86 steps, short of the 90 that 1.5 s
    // takes at 60 steps a second.
    Frames(85);
    EXPECT_TRUE(dragon->IsRunningBig(&DragonBig::ActionBlowOff)) << "not before 1.5 s";
    // No exact step is expected for waking, only that it comes within another 900 steps, 15 s. If
    // it does not, the message below prints the ragdoll's motion sum.
    for (int i = 0; i < 900 && dragon->IsRunningBig(&DragonBig::ActionBlowOff); ++i) Frames(1);
    EXPECT_TRUE(dragon->IsRunningBig(&DragonBig::ActionWakeUp)) << "motion sum " << dragon->Ragdoll().GetMotionSum();
    EXPECT_FALSE(dragon->IsFlying()) << "it wakes on the ground";
    for (int i = 0; i < 120 && !dragon->IsRunning(&InsectBase::ActionStand); ++i) Frames(1);
    EXPECT_TRUE(dragon->IsRunning(&InsectBase::ActionStand));
}

TEST_F(DragonBigTest, HitBloodIsPurpleFromAmountOneTenthAndHeldToTen) {
    struct Case {
        const char* name;
        float damage;
        bool shown;
        float amount;
    };
    // At level 10 the amount is a tenth of the damage, so 500 gives 50 and is held to 10. The 1.0
    // row lies exactly on the limit: a check for strictly more than 0.1 would refuse it.
    const Case kCases[] = {{"0.5 at level 10: 0.05, none", 0.5f, false, 0.0f},
                           {"1.0: exactly 0.1, shown", 1.0f, true, 0.1f},
                           {"50: 5", 50.0f, true, 5.0f},
                           {"500: held to 10", 500.0f, true, 10.0f}};
    DragonBig* dragon = Big();
    ASSERT_NE(dragon, nullptr);
    Frames(1);
    const Vector at = dragon->GetPosition();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Cleared for each row, so that an amount has to come from this row's call and not from
        // the one before.
        dragon->lastBloodAmount = 0.0f;
        // The player's count runs on through all the rows, so each row compares with the count
        // taken just before its call.
        const int before = m_sounds.Count(u"bigdragon_blood");
        EXPECT_EQ(dragon->SpawnHitBlood(at, {0.0f, 1.0f, 0.0f, 0.0f}, c.damage), c.shown);
        EXPECT_NEAR(dragon->lastBloodAmount, c.amount, 1e-5f);
        EXPECT_EQ(m_sounds.Count(u"bigdragon_blood"), before + (c.shown ? 1 : 0));
    }
    EXPECT_FLOAT_EQ(DragonBig::kBloodColour.x, 0.5f);
    EXPECT_FLOAT_EQ(DragonBig::kBloodColour.y, 0.15f);
}

TEST_F(DragonBigTest, ItsLandingThrowsDirtAndShakesTheCamerasAndDeathIsRemovedAfterFifteenSeconds) {
    DragonBig* dragon = Big(0.0f, 2.0f, 0.0f);
    ASSERT_NE(dragon, nullptr);
    Driven(dragon);
    // Pushed down onto the floor, the first touch lands it.
    for (int i = 0; i < 300 && dragon->IsFlying(); ++i) {
        // At 0.2 a step the 2 units down to the floor take about ten steps if nothing else moves
        // it; 300 only bounds the loop.
        dragon->Cling().SetPosition(tpk::mt::Vec3Add(dragon->GetPosition(), {0.0f, -0.2f, 0.0f, 0.0f}));
        Frames(1);
    }
    ASSERT_FALSE(dragon->IsFlying());
    EXPECT_EQ(dragon->landingShakes, 1);
    for (int i = 0; i < 120 && !dragon->IsRunning(&InsectBase::ActionStand); ++i) Frames(1);
    EXPECT_TRUE(dragon->IsRunning(&InsectBase::ActionStand));

    // The damage is worked out before the durability is set to zero. The reaction is called
    // directly, so the test does the subtraction itself and the dragon is already dead when it
    // reacts.
    DamageInfo kill = Hit(dragon->durability + 1.0f);
    dragon->durability = 0.0f;
    dragon->OnDamageReaction(kill);
    ASSERT_TRUE(dragon->IsRunningBig(&DragonBig::ActionDead));
    EXPECT_EQ(m_sounds.Count(u"bigdragon_dead"), 1);
    EXPECT_EQ(m_sounds.Count(u"bigdragon_dead_fall"), 1);
    // 15 s is 900 steps. The checks stand at 898 and 902, which leaves a step or two either way
    // for when the timer starts and is read.
    Frames(15 * 60 - 2);
    EXPECT_FALSE(dragon->IsRemoving());
    Frames(4);
    EXPECT_TRUE(dragon->IsRemoving());
}

TEST_F(DragonBigTest, AFlameClassThatNamesNoRegisteredClassMakesNothing) {
    // The file has to be written before Big() asks for it. It differs from the sample in the flame
    // class name passed here.
    Write("OBJECT/DRAGONNOFIRE.TPO", sampledata::BigDragonParameters(u"NoSuchBullet"));
    DragonBig* dragon = Big(0.0f, 40.0f, 0.0f, u"app:/object/dragonnofire.tpo");
    ASSERT_NE(dragon, nullptr);
    Frames(1);
    EXPECT_EQ(dragon->flameFactory, nullptr);
    dragon->OnFlameStartEvent(nullptr, nullptr);
    size_t made = 0;
    for (int i = 0; i < 5; ++i) {
        Frames(1);
        made += TakeAcids<FlameBullet02>().size();
    }
    EXPECT_EQ(made, 0u);
    // One attempt a step is still counted with no factory to make the sprite: the stream runs on
    // for 5 steps, fires 5 and makes 0.
    EXPECT_EQ(dragon->flamesFired, 5);
    EXPECT_EQ(dragon->flamesMade, 0);
}

}  // namespace dragon_big_test
