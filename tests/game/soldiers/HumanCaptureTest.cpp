#include <gtest/gtest.h>

#include <cmath>

#include "animation_physics/physics/PhantomProbe.h"
#include "game/objects/GameObjectMessage.h"
#include "tests/game/soldiers/HumanRig.h"

namespace human_capture_test {

using namespace humanrig;

class HumanCaptureTest : public HumanScene {
protected:
    // A fallen player of team 0 (players stay in their team when dead).
    // Thrown down, or only killed where it stands (so that it stays at its distance).
    TestHuman* MakeFallen(const std::string& name, const Vector& at, bool thrown = true) {
        TestHuman* ally = MakeDoll(name, at, false);
        if (!ally) return nullptr;
        ally->playerInput = &m_otherPad;
        if (thrown) ally->ForceDown();
        else ally->Kill();
        return ally;
    }
    bool Capture(HumanBase* human, int32_t mode) {
        PhantomProbe::CaptureRequest request;
        request.mode = mode;
        return human->OnMessage(PhantomProbe::kMessageCapture, &request);
    }
    void PressRescue() {
        m_pad.buttons[23].pressed = 1;
        Steps(1);
        m_pad.buttons[23].pressed = 0;
    }
    xgs::ControllerManager::PlayerInput m_otherPad;
};

TEST_F(HumanCaptureTest, RescueNeedsAQuarterOfTheDurabilityAndReach) {
    struct Case {
        const char* name;
        float share;  // of the rescuer's maximum
        float distance;
        bool rescued;
    };
    const Case kCases[] = {
        {"exactly a quarter, beside the ally", 0.25f, 1.0f, true},
        {"24 %", 0.24f, 1.0f, false},
        {"ally at 3.0: out of reach", 1.0f, 3.0f, false},
        {"ally at 2.9", 1.0f, 2.9f, true},
    };
    int n = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const float x = static_cast<float>(n) * 10.0f;
        TestHuman* player = MakeDoll("rescuer" + std::to_string(n) + ".tpo", {x, 0, 0, 1}, true);
        TestHuman* ally = MakeFallen("fallen" + std::to_string(n++) + ".tpo", {x + c.distance, 0, 0, 1}, false);
        ASSERT_NE(player, nullptr);
        ASSERT_NE(ally, nullptr);
        Steps(1);
        // The capsules settle on the floor; keep the planned distance exactly.
        player->durability = player->maxDurability * c.share;
        PressRescue();
        EXPECT_EQ(player->nearFallenAlly, c.rescued);
        EXPECT_EQ(ally->durability > 0.0f, c.rescued);
        EXPECT_EQ((ally->flags & GameObjectFlags::Dead) == 0, c.rescued);
        player->Remove();
        ally->Remove();
        Steps(1);
    }
}

TEST_F(HumanCaptureTest, OnePressRescuesEveryFallenAllyInReachEachWithHalfOfWhatIsLeft) {
    TestHuman* player = MakeDoll("rescuer.tpo", {0, 0, 0, 1}, true);
    TestHuman* a = MakeFallen("a.tpo", {1, 0, 0, 1});
    TestHuman* b = MakeFallen("b.tpo", {-1, 0, 0, 1});
    ASSERT_NE(player, nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    Steps(1);
    const float d = player->durability;
    PressRescue();
    EXPECT_FLOAT_EQ(player->durability, d / 4.0f);
    const float first = std::max(a->durability, b->durability), second = std::min(a->durability, b->durability);
    EXPECT_FLOAT_EQ(first, d / 2.0f);
    EXPECT_FLOAT_EQ(second, d / 4.0f);
    // A rescued ally lies until its ragdoll rests, then gets up.
    EXPECT_TRUE(a->IsInState(&HumanBase::Ragdoll));
    bool stood = false;
    for (int i = 0; i < 60 * 31 && !stood; ++i) {
        Steps(1);
        stood = a->IsInState(&HumanBase::Stand);
    }
    EXPECT_TRUE(stood);
}

TEST_F(HumanCaptureTest, AThreadPullFasterThanThirtyPerSecondLiftsOff) {
    struct Case {
        const char* name;
        float distance;  // per step x 0.1 x 60: 5.1 -> 30.6 per second
        bool lifted;
    };
    const Case kCases[] = {{"30.6 per second", 5.1f, true}, {"29.4 per second", 4.9f, false}};
    int n = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TestHuman* human = MakeDoll("pulled" + std::to_string(n) + ".tpo", {n * 10.0f, 0, 0, 1}, false);
        ++n;
        ASSERT_NE(human, nullptr);
        Steps(3);
        ASSERT_TRUE(Capture(human, 2));
        EXPECT_EQ(human->captureState, 2);
        human->walk.jumping = 0;
        human->walk.velocity = {0.0f, 0.0f, -5.0f, 1.0f};
        tpk::mt::Matrix to = tpk::mt::kIdentityMatrix;
        const Vector p = human->GetPosition();
        to.SetRow(3, {p.x, p.y, p.z + c.distance, 1.0f});
        human->OnMessage(PhantomProbe::kMessagePull, &to);
        EXPECT_NEAR(human->pullVelocity.z, c.distance * 6.0f, 1e-3f);
        EXPECT_EQ(human->walk.jumping != 0, c.lifted);
        // Only a lift-off removes the velocity against the pull.
        EXPECT_EQ(human->walk.velocity.z, c.lifted ? 0.0f : -5.0f);
        human->Remove();
        Steps(1);
    }
}

TEST_F(HumanCaptureTest, AReleaseFromTheNeckThrowsAtMostTheLimitAndTheDollWithoutANeckIsStillEaten) {
    struct Case {
        const char* name;
        bool player;
        float limit;
    };
    const Case kCases[] = {{"player", true, 25.0f}, {"other", false, 30.0f}};
    int n = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TestHuman* human = MakeDoll("eaten" + std::to_string(n) + ".tpo", {n * 10.0f, 0, 0, 1}, c.player);
        ++n;
        ASSERT_NE(human, nullptr);
        Steps(2);
        ASSERT_TRUE(Capture(human, 1));
        EXPECT_EQ(human->neckBody, -1) << "the kit's doll has no neck body";
        Steps(1);
        EXPECT_TRUE(human->IsInState(&HumanBase::Eaten));
        EXPECT_TRUE(human->ragdollActive);
        EXPECT_EQ(human->ReleaseSpeedLimit(), c.limit);
        human->ragdoll.SetBodiesVelocity({0.0f, 80.0f, 0.0f, 0.0f});
        human->OnMessage(PhantomProbe::kMessageRelease, nullptr);
        EXPECT_EQ(human->captureState, 0);
        EXPECT_TRUE(human->IsInState(&HumanBase::Ragdoll));
        const Vector v = human->ragdoll.GetMeanVelocity();
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), c.limit, 1e-2f);
        EXPECT_EQ(human->invulnerable, 180);
        human->Remove();
        Steps(1);
    }
}

TEST_F(HumanCaptureTest, AWebPinsTheHumanUntilReleased) {
    TestHuman* human = MakeDoll("webbed.tpo", {0, 0, 0, 1}, false);
    ASSERT_NE(human, nullptr);
    Steps(2);
    ASSERT_TRUE(Capture(human, 3));
    Steps(1);
    EXPECT_TRUE(human->IsInState(&HumanBase::Webbed));
    human->OnMessage(PhantomProbe::kMessageRelease, nullptr);
    Steps(1);
    EXPECT_TRUE(human->IsInState(&HumanBase::Ragdoll));
}

TEST_F(HumanCaptureTest, ForceDownKillsOnceAndThrowsIntoTheRagdoll) {
    TestHuman* human = MakeDoll("forced.tpo", {0, 0, 0, 1}, false);
    ASSERT_NE(human, nullptr);
    Steps(1);
    human->ForceDown();
    EXPECT_LE(human->durability, 0.0f);
    EXPECT_TRUE(human->flags & GameObjectFlags::Dead);
    EXPECT_TRUE(human->IsInState(&HumanBase::Ragdoll));
}

}  // namespace human_capture_test
