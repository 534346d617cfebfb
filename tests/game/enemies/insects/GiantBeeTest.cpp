// The sample data's giant bee (the files the sample-data builder makes,
// read as the program reads them) in the insects' headless scene with the
// game's factory table: its level's needles, the command bytes, the
// encounter age, the damage sound's cooldown, the blast that blows it into
// its ragdoll (flying again after 2 s while the ragdoll keeps moving, up on
// its legs when it came to rest), its removal 15 s after death, and its
// flight AI: roaming, the target below, the alerted bee without a target,
// and the ring it circles its target on, firing real needles at him.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "game/bullets/BulletMtSystem.h"
#include "game/bullets/NeedleBullet01.h"
#include "game/enemies/insects/GiantBee.h"
#include "framework/input/ControllerManager.h"
#include "game/objects/SceneObjectFactories.h"
#include "tests/game/enemies/insects/BeeFixture.h"

namespace giant_bee_test {

using tpk::mt::Vector;

class GiantBeeTest : public beetest::BeeTest {
protected:
    // Handed to the AI at a level, as the console does it.
    void UnderAi(GiantBee* bee, float level = 10.0f) {
        bee->aiStrength = level;
        bee->EnableUpdates(xgs::game::SceneObject::UpdateFlags::AiUpdate);
    }
};

TEST_F(GiantBeeTest, TheSampleBeeHasEveryKeyClipAndTheRagdollItsReactionsName) {
    GiantBee* bee = SettledBee();
    ASSERT_NE(bee, nullptr);
    for (int32_t i = 0; i < GiantBee::kBeeClipCount; ++i)
        EXPECT_GE(bee->GetBeeClipIndex(static_cast<GiantBee::BeeClip>(i)), 0) << "clip " << i;
    EXPECT_NE(bee->muzzle.locator, nullptr) << "the sting's muzzle";
    EXPECT_NE(bee->wakeNode, nullptr);
    EXPECT_NE(bee->guard.body, nullptr) << "the wake-up node's ragdoll body";
    for (const char16_t* node : GiantBee::kBlownNodes) EXPECT_GE(bee->Ragdoll().FindBodyByName(node), 0);
    for (const char16_t* se : {u"bee_damage", u"bee_hit", u"bee_dead", u"bee_dead_blood", u"bee_fly", u"蜂針着弾"}) {
        bool found = false;
        for (const auto& name : m_sounds.names) found = found || name == se;
        EXPECT_TRUE(found);
    }
}

TEST_F(GiantBeeTest, TheLevelSetsTheNeedleRecordAndALevelAtOrBelowZeroIsSafe) {
    struct Case {
        const char* name;
        float level;
        int32_t count;
        float speed, damage;
        float blood;
    };
    const Case kCases[] = {{"level 10", 10.0f, 3, 1.275f, 10.0f / 1.5f, 1.0f},
                           {"level 80", 80.0f, 16, 1.8f, 45.0f / 1.5f, (1.0f / 8.0f - 1.0f) * 0.9f + 1.0f},
                           {"level 0", 0.0f, 1, 1.2f, 5.0f / 1.5f, (1.0f / 0.01f - 1.0f) * 0.9f + 1.0f}};
    GiantBee* bee = SettledBee();
    ASSERT_NE(bee, nullptr);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        bee->SetLevel(c.level);
        EXPECT_EQ(bee->needleCount, c.count);
        EXPECT_NEAR(bee->needleRecord.m_speed, c.speed, 1e-4f);
        EXPECT_NEAR(bee->needleRecord.m_damage, c.damage, 1e-4f);
        EXPECT_NEAR(bee->levelBloodFactor, c.blood, 1e-3f);
        EXPECT_TRUE(std::isfinite(bee->levelBloodFactor));
        EXPECT_TRUE(bee->needleRecord.m_hit_se.HasCue()) << "the needles carry the bee's hit sound";
    }
}

TEST_F(GiantBeeTest, CommandBytesTakeOffOrAttackAndBothAtOnceEndInTheAttack) {
    struct Case {
        const char* name;
        uint8_t take, attack;
        GiantBee::BeeAction expected;
    };
    const Case kCases[] = {{"byte 0: take off", 1, 0, &GiantBee::ActionTakeOff},
                           {"byte 1: attack", 0, 1, &GiantBee::ActionAttackFar},
                           {"both: the attack, handled last", 1, 1, &GiantBee::ActionAttackFar}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        GiantBee* bee = SettledBee();
        ASSERT_NE(bee, nullptr);
        Pad(bee, c.take, c.attack);
        Frames(1);
        EXPECT_TRUE(bee->IsRunningBee(c.expected));
        bee->Remove();
        Frames(2);
    }
}

TEST_F(GiantBeeTest, TheTakeOffLiftsTheBeeAndTheStingClipFiresAVolleyOfRealNeedles) {
    BulletMtSystem::CreateInstance(0);
    GiantBee* bee = SettledBee();
    ASSERT_NE(bee, nullptr);
    const float ground = bee->GetPosition().y;
    ASSERT_TRUE(TakeOff(bee, 60)) << "the take-off clip's lift-off event, then flight";
    EXPECT_TRUE(bee->IsFlying());
    EXPECT_GT(bee->GetPosition().y, ground + 5.0f) << "climbing";
    EXPECT_TRUE(bee->IsRunningBee(&GiantBee::ActionFly));

    Pad(bee, false, true);
    Frames(1);
    Pad(bee, false, false);
    EXPECT_TRUE(bee->IsRunningBee(&GiantBee::ActionFlyAttackFar));
    std::vector<NeedleBullet01*> needles;
    for (int i = 0; i < 60 && needles.empty(); ++i) {
        Frames(1);
        needles = TakeAcids<NeedleBullet01>();
    }
    EXPECT_EQ(bee->volleys, 1);
    ASSERT_EQ(needles.size(), 3u) << "level 10: three needles";
    EXPECT_EQ(needles[0]->m_control.m_param.m_team, 1);
    // Without a target the volley leaves 45 degrees up and forward.
    const Vector flies = needles[0]->GetWorld().GetRow(2);
    const Vector up = bee->GetWorld().GetRow(1), forward = bee->GetWorld().GetRow(2);
    const Vector aim = tpk::mt::Vec3Add(up, forward);
    EXPECT_GT(tpk::mt::Vec3Dot(flies, aim) / (tpk::mt::Vec3Length(flies) * tpk::mt::Vec3Length(aim)), 0.98f);
}

TEST_F(GiantBeeTest, AYoungBeeDoesNotPlayItsAngryEncounter) {
    GiantBee* bee = SettledBee();
    ASSERT_NE(bee, nullptr);
    ASSERT_LT(bee->elapsedTime, GiantBee::kEncountAge);
    bee->OnEncount();
    EXPECT_FALSE(bee->IsRunningBee(&GiantBee::ActionEncount));
    bee->elapsedTime = GiantBee::kEncountAge + 0.1f;
    bee->OnEncount();
    EXPECT_TRUE(bee->IsRunningBee(&GiantBee::ActionEncount));
}

TEST_F(GiantBeeTest, TwoStaggersWithinEightStepsSoundOnceAndAFlyingBeeFlinchesInTheAir) {
    GiantBee* bee = SettledBee();
    ASSERT_NE(bee, nullptr);
    const int before = m_sounds.Count(u"bee_damage");
    DamageInfo hit = Hit(1.0f);
    bee->OnStagger(hit);
    EXPECT_TRUE(bee->IsRunningBee(&GiantBee::ActionFlinch));
    Frames(7);
    bee->OnStagger(hit);
    EXPECT_EQ(m_sounds.Count(u"bee_damage"), before + 1);
    Frames(2);
    bee->OnStagger(hit);
    EXPECT_EQ(m_sounds.Count(u"bee_damage"), before + 2) << "the cooldown ran out";

    for (int i = 0; i < 60 && !bee->IsRunning(&InsectBase::ActionStand); ++i) Frames(1);
    ASSERT_TRUE(TakeOff(bee, 30));
    hit.direction = {20.0f, 0.0f, 0.0f, 0.0f};
    hit.amount = 10.0f;
    bee->OnStagger(hit);
    EXPECT_TRUE(bee->IsRunningBee(&GiantBee::ActionFlyFlinch));
    EXPECT_GT(bee->BodyVelocity().x, 0.0f) << "knocked along the hit";
}

TEST_F(GiantBeeTest, BlownByABlastTheBeeFliesAgainAfterTwoSecondsWhileItsRagdollKeepsMoving) {
    struct Case {
        const char* name;
        int height;  // the climb before the blast, in steps of climbing
        bool fliesAgain;
    };
    // High up the limp body is still falling fast at 1.5 s; on the ground it
    // comes to rest and the bee gets up instead.
    const Case kCases[] = {{"high in the air", 150, true}, {"on the ground", 0, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        GiantBee* bee = SettledBee();
        ASSERT_NE(bee, nullptr);
        if (c.height > 0) {
            ASSERT_TRUE(TakeOff(bee, c.height));
            ASSERT_GT(bee->GetPosition().y, 40.0f);
        }
        // From above: on the ground it presses the limp body into the floor.
        DamageInfo blast = Hit(1.0f, 2.0f);
        blast.position = tpk::mt::Vec3Add(bee->GetPosition(), {0.0f, 3.0f, 0.0f, 0.0f});
        bee->OnDamageReaction(blast);
        ASSERT_TRUE(bee->IsRunningBee(&GiantBee::ActionBlown));
        EXPECT_TRUE(bee->ragdollStarted);
        EXPECT_EQ(bee->Cling().GetBody()->GetWorld(), nullptr) << "the limp body took the walking body's place";
        bool wokeUp = false;
        for (int i = 0; i < 130 && bee->IsRunningBee(&GiantBee::ActionBlown); ++i) Frames(1);
        wokeUp = bee->IsRunningBee(&GiantBee::ActionWakeUp);
        EXPECT_EQ(bee->IsRunningBee(&GiantBee::ActionFly), c.fliesAgain);
        EXPECT_EQ(wokeUp, !c.fliesAgain);
        EXPECT_FALSE(bee->ragdollStarted);
        EXPECT_NE(bee->Cling().GetBody()->GetWorld(), nullptr) << "the walking body is back";
        bee->Remove();
        Frames(2);
    }
}

TEST_F(GiantBeeTest, ADeadBeeIsRemovedFifteenSecondsAfterItsDeath) {
    GiantBee* bee = SettledBee();
    ASSERT_NE(bee, nullptr);
    DamageInfo kill = Hit(bee->durability + 1.0f);
    bee->durability = 0.0f;
    bee->OnDamageReaction(kill);
    ASSERT_TRUE(bee->IsRunningBee(&GiantBee::ActionDead));
    EXPECT_EQ(m_sounds.Count(u"bee_dead"), 1);
    EXPECT_EQ(m_sounds.Count(u"bee_dead_blood"), 1);
    Frames(14 * 60);
    EXPECT_FALSE(bee->IsRemoving());
    Frames(62);
    EXPECT_TRUE(bee->IsRemoving());
}

// ---- Flight AI ----

TEST_F(GiantBeeTest, UnalertedTheBeeRoamsAtTheRoamingSpeedAndNeverTakesOff) {
    GiantBee* bee = SettledBee();
    ASSERT_NE(bee, nullptr);
    UnderAi(bee);
    bee->approachTimer = 0;
    bool turned = false;
    int roaming = 0;
    for (int i = 0; i < 600; ++i) {
        const bool roams = bee->approachTimer == 0;
        Frames(1);
        // Roaming it walks on at full roaming speed; between roams it walks
        // back to its home point at the same speed, slowing near it.
        if (roams) {
            ++roaming;
            EXPECT_FLOAT_EQ(bee->input.move.z, 0.6f * 60.0f);
            turned = turned || bee->input.turn != 0.0f;
        }
        EXPECT_LE(bee->input.move.z, 0.6f * 60.0f);
        EXPECT_EQ(bee->input.commands[0], 0);
    }
    EXPECT_GT(roaming, 0);
    EXPECT_TRUE(turned) << "random turns";
    EXPECT_FALSE(bee->IsFlying());
}

TEST_F(GiantBeeTest, WhileApproachingATargetFarBelowDrawsNoTurnNoAttackAndNoTakeOff) {
    GiantBee* bee = SettledBee();
    ASSERT_NE(bee, nullptr);
    UnderAi(bee);
    anttest::AntDummy* below = MakeDummy(10.0f, -5.0f, 10.0f);
    ASSERT_NE(below, nullptr);
    below->SetTeam(0, true);
    bee->Encount();
    bee->SetTarget(below);
    bee->approachTimer = 1000;
    bee->attackTimer = 0;
    for (int i = 0; i < 120; ++i) {
        Frames(1);
        EXPECT_FLOAT_EQ(bee->input.turn, 0.0f);
        EXPECT_EQ(bee->input.commands[0], 0);
        EXPECT_EQ(bee->input.commands[1], 0);
        EXPECT_FLOAT_EQ(bee->input.move.z, bee->speedFactor * 60.0f);
    }
    EXPECT_FALSE(bee->IsFlying());
}

TEST_F(GiantBeeTest, AnAlertedBeeWithoutATargetHoldsItsAttackAndAttacksAtOnceWhenOneComes) {
    GiantBee* bee = SettledBee();
    ASSERT_NE(bee, nullptr);
    UnderAi(bee);
    bee->Encount();
    bee->approachTimer = 1000;
    bee->preferredDistance = 1000.0f;  // within reach of its home: the attack timer runs
    bee->attackTimer = 5;
    for (int i = 0; i < 30; ++i) {
        Frames(1);
        EXPECT_EQ(bee->input.commands[1], 0);
    }
    EXPECT_LE(bee->attackTimer, 0);
    anttest::AntDummy* target = MakeDummy(0.0f, 0.5f, 8.0f);
    ASSERT_NE(target, nullptr);
    target->SetTeam(0, true);
    bee->SetTarget(target);
    bee->UpdateAttackTimer();
    EXPECT_EQ(bee->input.commands[1], 1) << "the first attack at once";
    EXPECT_GT(bee->attackTimer, -1);
}

TEST_F(GiantBeeTest, InFlightTheBeeSettlesOnARingAroundItsTargetAndDriftsInPhases) {
    BulletMtSystem::CreateInstance(0);
    GiantBee* bee = SettledBee();
    ASSERT_NE(bee, nullptr);
    anttest::AntDummy* target = MakeDummy(0.0f, 1.0f, 30.0f, 0.5f);
    ASSERT_NE(target, nullptr);
    target->SetTeam(0, true);
    UnderAi(bee);
    bee->Encount();
    bee->SetTarget(target);
    int flewAt = -1;
    for (int i = 0; i < 600 && flewAt < 0; ++i) {
        Frames(1);
        if (bee->IsRunningAi(&GiantBee::AiHunt)) flewAt = i;
    }
    ASSERT_GE(flewAt, 0) << "the stalker took off and hunts";
    const float p = bee->preferredDistance;
    ASSERT_GE(p, sampledata::kGiantBeeDistance);
    ASSERT_LE(p, sampledata::kGiantBeeDistance + sampledata::kGiantBeeDistanceExtra);
    // Settled after 20 s: the horizontal distance stays near the ring.
    // The first pause is the one drawn at activation (0 to 299 steps); the
    // pauses drawn between drifts come after the second drift starts.
    int longestDrift = 0, drift = 0, shortestPause = 1000, pause = 0, drifts = 0;
    float nearest = 1e9f, farthest = 0.0f;
    for (int i = 0; i < 60 * 40; ++i) {
        bee->preferredDistance = p;  // held, so that its timer's resets do not move the ring
        Frames(1);
        if (bee->driftTimer > 0) {
            if (pause > 0) {
                if (drifts >= 2) shortestPause = std::min(shortestPause, pause);
                ++drifts;
            } else if (drifts == 0) {
                drifts = 1;
            }
            pause = 0;
            longestDrift = std::max(longestDrift, ++drift);
        } else {
            drift = 0;
            ++pause;
        }
        if (i < 60 * 20) continue;
        const Vector d = tpk::mt::Vec3Sub(bee->GetPosition(), target->GetPosition());
        const float h = std::sqrt(d.x * d.x + d.z * d.z);
        nearest = std::min(nearest, h);
        farthest = std::max(farthest, h);
    }
    EXPECT_TRUE(bee->IsFlying());
    EXPECT_GT(nearest, p * 0.6f) << "ring radius " << p;
    EXPECT_LT(farthest, p * 1.4f) << "ring radius " << p;
    EXPECT_LE(longestDrift, 300);
    ASSERT_GE(drifts, 3) << "drifts in 40 s";
    EXPECT_GE(shortestPause, 59) << "pauses of 60 to 299 steps between drifts";
    EXPECT_GT(bee->volleys, 0) << "it fired at its target";
}

}  // namespace giant_bee_test
