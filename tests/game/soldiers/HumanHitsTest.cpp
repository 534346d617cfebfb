/*
 * Sends damage into humans in a stepped scene and checks what they do: reaction bits, ragdoll and
 * get-up states, durability, the invulnerability countdown and the removal of the dead. A typical
 * test makes a doll, steps the scene so it settles, delivers a DamageInfo built by Hit and reads
 * the human's fields straight afterwards or some steps later. Time is counted in steps, sixty to
 * the second. The difficulty comes from a link installed globally, which the fixture takes out
 * again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "framework/app/GlobalRandom.h"
#include "game/objects/GameDataLink.h"
#include "tests/game/soldiers/HumanRig.h"

namespace human_hits_test {

using namespace humanrig;

// Returns the public field live, so a test can change the difficulty by assignment and keep one
// link for all its cases.
class DifficultyLink : public GameDataLink {
public:
    int32_t GetDifficulty() const override { return difficulty; }
    int32_t difficulty = kNormal;
};

class HumanHitsTest : public HumanScene {
protected:
    // The installed link may be a member of this fixture. The global pointer is cleared before the
    // scene comes down, or it would dangle once the fixture is destroyed.
    void TearDown() override {
        SetGameDataLink(nullptr);
        HumanScene::TearDown();
    }
    // The blow strength goes into radius: 0 makes a plain shot, 3 a blow that can throw. Team 0 is
    // the friendly side here, so only its hits carry HurtsFriends.
    static DamageInfo Hit(TeamID from, float amount, float blow) {
        DamageInfo d;
        d.attackerTeam = from;
        d.amount = amount;
        d.radius = blow;
        // This is a fixed point in the world, not relative to the target: a doll standing at x =
        // 12 gets the same position as one at the origin.
        d.position = {0.0f, 1.0f, -2.0f, 1.0f};
        d.direction = {0.0f, 0.0f, 300.0f, 0.0f};
        d.factor = 0.5f;
        if (from == 0) d.flags = DamageFlags::HurtsFriends;
        return d;
    }
    // Takes the damage by value because the message passes a writable pointer; whatever the
    // handler writes lands in this copy, not in the caller's struct.
    static bool Deliver(HumanBase* human, DamageInfo d) { return human->OnMessage(DamageInfo::kMessage, &d); }
    static bool InRagdoll(HumanBase* h) { return h->IsInState(&HumanBase::Ragdoll); }
    static bool InGetUp(HumanBase* h) { return h->IsInState(&HumanBase::GetUp); }
    static bool InStand(HumanBase* h) { return h->IsInState(&HumanBase::Stand); }

    DifficultyLink m_link;
};

TEST_F(HumanHitsTest, ReactionsByTeamDifficultyAmountAndState) {
    struct Case {
        const char* name;
        int32_t difficulty;
        TeamID from;
        float amount;
        float blow;
        bool startInRagdoll;
        bool guarded;
        uint32_t expected;
        bool ragdollAfter;
    };
    using H = HumanBase;
    // Neighbouring rows isolate one cause. The first two differ only in difficulty, the first and
    // third only in team, the third and fourth only in the blow.
    const Case kCases[] = {
        {"friendly blow at Normal: thrown, not knocked down, no flinch", GameDataLink::kNormal, 0, 5.0f, 3.0f, false,
         false, H::kReactedThrown, false},
        {"friendly blow at Hardest: knocked down", GameDataLink::kHardest, 0, 5.0f, 3.0f, false, false,
         H::kReactedKnockedDown | H::kReactedThrown, true},
        {"hostile blow at Normal: knocked down", GameDataLink::kNormal, 1, 5.0f, 3.0f, false, false,
         H::kReactedKnockedDown | H::kReactedThrown, true},
        {"hostile shot: flinch", GameDataLink::kNormal, 1, 5.0f, 0.0f, false, false, H::kReactedFlinch, false},
        {"amount 0 with a blow: nothing", GameDataLink::kHardest, 1, 0.0f, 3.0f, false, false, 0, false},
        {"guarded hit on an active ragdoll: pushed, no flinch", GameDataLink::kNormal, 1, 5.0f, 0.0f, true, true,
         H::kReactedPushed, true},
        {"guarded blow on an active ragdoll: pushed only", GameDataLink::kNormal, 1, 5.0f, 3.0f, true, true,
         H::kReactedPushed, true},
    };
    int n = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_link.difficulty = c.difficulty;
        SetGameDataLink(&m_link);
        // Counted up before use, so the first doll is react1.tpo at x = 6 and the second
        // react2.tpo at x = 12; no two rows share a file name or a place.
        ++n;
        TestHuman* human = MakeDoll("react" + std::to_string(n) + ".tpo", {float(n) * 6.0f, 0, 0, 1}, true);
        ASSERT_NE(human, nullptr);
        ASSERT_GT(human->ragdoll.GetBodyCount(), 0u);
        Steps(2);
        if (c.startInRagdoll) {
            // The guarded rows need a ragdoll that is already active when the hit comes, hence the
            // state change and a full step before it.
            human->ChangeAction(&HumanBase::Ragdoll);
            Steps(1);
            ASSERT_TRUE(human->ragdollActive);
        }
        human->guardedHit = c.guarded;
        const float before = human->durability;
        Deliver(human, Hit(c.from, c.amount, c.blow));
        // Compares the whole mask, so an extra bit fails just like a missing one. No step lies
        // between delivery and check: the reaction must be complete when the message returns.
        EXPECT_EQ(human->lastReaction, c.expected);
        EXPECT_EQ(InRagdoll(human), c.ragdollAfter);
        if (c.amount == 0.0f) {
            EXPECT_EQ(human->durability, before);
        }
        human->Remove();
        Steps(1);
    }
}

// The speed is 8 * ln(force), never below zero. A force of e^2 gives 8 * 2 = 16 and a force of 1
// gives 0; 0.5 would give about -5.5 and 0 minus infinity, and both must come out as 0.
TEST_F(HumanHitsTest, ThrowSpeedIsEightTimesTheLogOfTheForce) {
    EXPECT_EQ(HumanBase::ThrowSpeed(1.0f), 0.0f);
    EXPECT_NEAR(HumanBase::ThrowSpeed(std::exp(2.0f)), 16.0f, 1e-4f);
    EXPECT_EQ(HumanBase::ThrowSpeed(0.5f), 0.0f);
    EXPECT_EQ(HumanBase::ThrowSpeed(0.0f), 0.0f);
}

TEST_F(HumanHitsTest, ADeadHumanTakingABlowIsThrownWithoutFlinching) {
    TestHuman* human = MakeDoll("dead.tpo", {0, 0, 0, 1}, false);
    ASSERT_NE(human, nullptr);
    Steps(1);
    // Ten more than the remaining durability kills in one hit, and the ragdoll must start within
    // the delivery itself.
    Deliver(human, Hit(1, human->durability + 10.0f, 0.0f));
    EXPECT_LE(human->durability, 0.0f);
    EXPECT_TRUE(InRagdoll(human));
    Steps(1);
    // Clears the cooldown left by the killing hit, so that it cannot influence the second
    // reaction, which is called directly instead of through the message.
    human->hitReactionCooldown = 0;
    DamageInfo blow = Hit(1, 5.0f, 20.0f);
    blow.Result() = 0;
    human->OnDamageReaction(blow);
    EXPECT_EQ(human->lastReaction, HumanBase::kReactedThrown);
}

TEST_F(HumanHitsTest, AHitWithoutHitEntriesSlowsButDrawsNoBlood) {
    TestHuman* human = MakeDoll("empty.tpo", {0, 0, 0, 1}, false);
    ASSERT_NE(human, nullptr);
    Steps(1);
    // Both components must be halved, 2 to 1 and 4 to 2, which is the ratio of the 0.5 factor that
    // Hit fills in.
    human->smoothedVelocity = {2.0f, 0.0f, 4.0f, 1.0f};
    DamageInfo d = Hit(1, 5.0f, 0.0f);
    d.kind = 1;
    ASSERT_TRUE(d.parts.Empty());
    human->OnDamageReaction(d);
    EXPECT_FLOAT_EQ(human->smoothedVelocity.x, 1.0f);
    EXPECT_FLOAT_EQ(human->smoothedVelocity.z, 2.0f);
    EXPECT_GT(human->smallMotor.level, 0.0f);
}

TEST_F(HumanHitsTest, KnockedDownRestsGetsUpStandsAndIsInvulnerableUntilAFriendlyBlow) {
    TestHuman* human = MakeDoll("down.tpo", {0, 0, 0, 1}, false);
    ASSERT_NE(human, nullptr);
    Steps(2);
    Deliver(human, Hit(1, 5.0f, 3.0f));
    ASSERT_TRUE(InRagdoll(human));
    EXPECT_FALSE(human->flags & GameObjectFlags::Capturable);
    // Not before 1.5 s even when the doll lies still at once.
    Steps(89);
    EXPECT_TRUE(InRagdoll(human));
    bool sawGetUp = false;
    // Waits for standing, but gives up after 31 seconds of steps so that a doll stuck on the floor
    // fails the test instead of hanging it.
    for (int i = 0; i < 60 * 31 && !InStand(human); ++i) {
        Steps(1);
        // Getting up starts the 180 steps of refusing hostile damage.
        if (!sawGetUp && InGetUp(human)) {
            EXPECT_EQ(human->invulnerable, 180);
        }
        sawGetUp = sawGetUp || InGetUp(human);
    }
    EXPECT_TRUE(sawGetUp);
    ASSERT_TRUE(InStand(human));
    EXPECT_FALSE(human->ragdollActive);
    // The count starts at 180 and drops by one a step, so more than 100 left means getting up took
    // fewer than 80 steps.
    EXPECT_GT(human->invulnerable, 100);
    const float before = human->durability;
    Deliver(human, Hit(1, 5.0f, 0.0f));
    EXPECT_EQ(human->durability, before) << "hostile damage is refused after getting up";
    // A friendly blow of amount 0 costs no durability but ends the invulnerability by the next
    // step; the same hostile shot that was refused above then does damage.
    Deliver(human, Hit(0, 0.0f, 3.0f));
    Steps(1);
    EXPECT_EQ(human->invulnerable, 0);
    EXPECT_TRUE(human->flags & GameObjectFlags::Capturable);
    Deliver(human, Hit(1, 5.0f, 0.0f));
    EXPECT_LT(human->durability, before);
}

// A lying doll pushed through the floor between two steps: the wake-up
// body's ray from its last place finds the floor, speeds that body back
// above it and adds the correction to the other dynamic bodies.
TEST_F(HumanHitsTest, TheWakeUpRayCatchesALyingDollPushedThroughTheFloor) {
    // The throw's random turn draws from the global seed: fixed, so that the
    // doll lies the same way whatever ran before.
    xgs::GlobalRandomSeed() = 1977;
    TestHuman* human = MakeDoll("sink.tpo", {0, 0, 0, 1}, false);
    ASSERT_NE(human, nullptr);
    Steps(2);
    Deliver(human, Hit(1, 5.0f, 3.0f));
    ASSERT_TRUE(InRagdoll(human));
    // The throw tumbles the doll through the air for about a second; the
    // push comes once the wake-up body lies on the floor (its centre within
    // a body's thickness of it, no longer falling), before the doll could
    // get up.
    const auto lying = [&] {
        const pal::physics::RigidBody* body = human->ragdoll.GetBody(static_cast<size_t>(human->wakeupBody)).rigidBody.Get();
        return body->GetPosition().y < 0.3f && std::fabs(body->GetLinearVelocity().y) < 1.0f;
    };
    int waited = 0;
    // Waits at least 60 steps, so a low, slow moment early in the throw does not count as lying,
    // and at most 150. The loop may also end by running out, so lying is asserted again.
    for (; waited < 150 && !(waited >= 60 && lying()); ++waited) Steps(1);
    ASSERT_TRUE(lying()) << "the doll still flies after " << waited << " steps";
    ASSERT_TRUE(InRagdoll(human));
    // The speed is read through the ray's body further down, so it has to be the same body as the
    // one at the wake-up index.
    ASSERT_EQ(human->wakeupRay.body, human->ragdoll.GetBody(static_cast<size_t>(human->wakeupBody)).rigidBody.Get());
    // Limbs may still settle while the body lies: the correction shows as
    // each other body's rise in speed.
    std::vector<float> before;
    for (size_t i = 0; i < human->ragdoll.GetBodyCount(); ++i)
        before.push_back(human->ragdoll.GetBody(i).rigidBody->GetLinearVelocity().y);
    // Moved between steps, so the ray still starts from the old place. A centre below 0.3 ends up
    // below -2.2.
    human->ragdoll.TranslateDynamicBodies({0.0f, -2.5f, 0.0f, 0.0f});
    Steps(1);
    const float wakeUp = human->wakeupRay.body->GetLinearVelocity().y;
    EXPECT_GT(wakeUp, 60.0f) << "back above the floor within a step";
    for (size_t i = 0; i < human->ragdoll.GetBodyCount(); ++i) {
        if (static_cast<int32_t>(i) == human->wakeupBody) continue;
        SCOPED_TRACE(i);
        EXPECT_GT(human->ragdoll.GetBody(i).rigidBody->GetLinearVelocity().y - before[i], 1.0f);
    }
}

TEST_F(HumanHitsTest, InvulnerabilityRunsOutAfter180Steps) {
    TestHuman* human = MakeDoll("count.tpo", {0, 0, 0, 1}, false);
    ASSERT_NE(human, nullptr);
    Steps(1);
    human->invulnerable = 180;
    // After 179 steps one is left and hostile damage is still refused; the next step brings the
    // count to 0.
    Steps(179);
    EXPECT_FALSE(human->IsDamageable(Hit(1, 5.0f, 0.0f)));
    Steps(1);
    EXPECT_TRUE(human->IsDamageable(Hit(1, 5.0f, 0.0f)));
}

TEST_F(HumanHitsTest, ADeadNonPlayerIsRemovedAfterThirtySecondsAPlayerStays) {
    TestHuman* other = MakeDoll("corpse.tpo", {0, 0, 0, 1}, false);
    TestHuman* player = MakeDoll("fallen.tpo", {6, 0, 0, 1}, true);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(player, nullptr);
    // Held until the test ends, because the object is still read after its removal has come due.
    xgs::game::SceneObjectHandle keep = other->LockSelf();
    Steps(1);
    Deliver(other, Hit(1, 1000.0f, 0.0f));
    Deliver(player, Hit(1, 1000.0f, 0.0f));
    // The two checks bracket the limit of 1800 steps: at 1798 the corpse is still there, at 1802
    // it must be going.
    Steps(60 * 30 - 2);
    EXPECT_FALSE(other->IsRemoving());
    Steps(4);
    EXPECT_TRUE(other->IsRemoving());
    EXPECT_FALSE(player->IsRemoving());
    EXPECT_TRUE(InRagdoll(player));
}

}  // namespace human_hits_test
