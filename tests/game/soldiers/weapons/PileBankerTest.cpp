// The pile banker carried by a kit-made soldier: set, strike and recoil
// under the owner's lock, strikes back to back while held, missing clips,
// a refused lock and taking the weapon in hand.
#include "tests/game/soldiers/weapons/WeaponKindsRig.h"

namespace pile_banker_test {

using datakit::TpoNode;
using weaponkinds::KindKeys;

// Goes into the FireInterval key and into the step limits of the rapid-fire test, so changing it
// moves both together.
constexpr int32_t kInterval = 8;

// The two clip names go in as a list whose order matters: set first, recoil second. A test passes
// a name that no clip has to get a weapon without that animation. The 50 rounds keep the five
// strikes of the longest test far from an empty magazine.
weapontest::WeaponKeys BankerKeys(const char16_t* set = u"pile_set", const char16_t* recoil = u"pile_recoil") {
    weapontest::WeaponKeys keys = KindKeys({TpoNode::String(set), TpoNode::String(recoil)});
    keys.Set(u"AmmoCount", TpoNode::Int(50)).Set(u"FireInterval", TpoNode::Int(kInterval));
    return keys;
}

class PileBankerTest : public weaponkinds::WeaponKindsScene {
protected:
    // The tag sets weapons apart when one test arms several. The result may be null, so callers
    // assert on it before use.
    Weapon_PileBanker* Banker(const weapontest::WeaponKeys& keys = BankerKeys(), const std::string& tag = "") {
        return Armed<Weapon_PileBanker>(keys, u"Weapon_PileBanker", tag);
    }
};

TEST_F(PileBankerTest, HeldItSetsOnceThenStrikesBackToBackAsFastAsItCanFire) {
    Weapon_PileBanker* banker = Banker();
    ASSERT_NE(banker, nullptr);
    ASSERT_NE(banker->setAnimation, -1);
    ASSERT_NE(banker->recoilAnimation, -1);
    // The trigger stays down until the release near the end, because the strikes have to repeat
    // without a new press.
    Hold(kTriggerAction, true);
    ASSERT_TRUE(StepUntil([&] { return banker->IsInState(&Weapon_PileBanker::Set); }, 2));
    EXPECT_EQ(m_soldier->GetLockOwner(), banker);
    EXPECT_EQ(m_soldier->GetLockLevel(), 2);
    EXPECT_EQ(banker->ownerRequest.animation, banker->setAnimation);
    EXPECT_EQ(banker->ownerRequest.weaponLayer, 0);
    EXPECT_EQ(Bullets(), 0u) << "the set only delays the shot";
    ASSERT_TRUE(StepUntil([&] { return Bullets() == 1; }, 12));
    EXPECT_TRUE(banker->IsInState(&Weapon_PileBanker::Recoil));
    EXPECT_EQ(banker->ownerRequest.animation, banker->recoilAnimation);
    bool setAgain = false;
    int steps = 0;
    // The cap is 4 * 8 + 4 = 36 steps, the same as the limit 4 * (8 + 1) checked below. A weapon
    // that strikes too slowly therefore leaves the loop with fewer than five bullets and fails on
    // the count.
    for (; steps < 4 * kInterval + 4 && Bullets() < 5; ++steps) {
        Steps(1);
        // Sampled after each step, since a short return to Set between two strikes would not show
        // in the final state.
        setAgain = setAgain || banker->IsInState(&Weapon_PileBanker::Set);
    }
    EXPECT_EQ(Bullets(), 5u);
    EXPECT_FALSE(setAgain) << "strikes follow without setting again";
    EXPECT_LE(steps, 4 * (kInterval + 1)) << "one strike each time the weapon can fire";

    // After the release the running recoil may still play out, hence up to 25 steps. Idle must
    // then have given back both the lock and the animation request.
    Hold(kTriggerAction, false);
    ASSERT_TRUE(StepUntil([&] { return banker->IsInState(&Weapon_PileBanker::Idle); }, 25));
    EXPECT_EQ(m_soldier->GetLockLevel(), 0);
    EXPECT_EQ(banker->ownerRequest.active, 0);
}

// A clip that was not found has the index -1, and its state has no animation to wait for. Without
// the set clip the shot comes within 3 steps instead of 12; without the recoil clip Idle follows
// one step after the shot.
TEST_F(PileBankerTest, MissingClipsEndTheirStatesOnTheFirstUpdate) {
    struct Case {
        const char* name;
        const char16_t* set;
        const char16_t* recoil;
        const char* trace;
        int toShot;  // most steps from the press to the shot
    };
    const Case kCases[] = {
        {"no set clip: fires at once", u"none_set", u"pile_recoil", "set animation not found : none_set", 3},
        {"no recoil clip: back to idle after the shot", u"pile_set", u"none_recoil",
         "recoil animation not found : none_recoil", 12},
    };
    int n = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Must exist before the weapon is made, because the missing clip is reported while the
        // weapon loads.
        testsupport::TraceCapture trace;
        Weapon_PileBanker* banker = Banker(BankerKeys(c.set, c.recoil), std::to_string(n++));
        ASSERT_NE(banker, nullptr);
        EXPECT_TRUE(trace.Contains(c.trace));
        // A bullet left from the previous case would satisfy the wait for one bullet at once.
        m_log.bullets.clear();
        Hold(kTriggerAction, true);
        Steps(1);
        // The trigger is down for a single step, so one strike follows and the weapon can come to
        // rest in Idle.
        Hold(kTriggerAction, false);
        ASSERT_TRUE(StepUntil([&] { return Bullets() == 1; }, c.toShot));
        if (banker->recoilAnimation == -1) {
            Steps(1);
            EXPECT_TRUE(banker->IsInState(&Weapon_PileBanker::Idle)) << "right after the shot";
        }
        m_soldier->playerInput = nullptr;
    }
}

TEST_F(PileBankerTest, ARefusedLockInRecoilGoesBackToIdleWithoutFiring) {
    Weapon_PileBanker* banker = Banker();
    ASSERT_NE(banker, nullptr);
    Hold(kTriggerAction, true);
    ASSERT_TRUE(StepUntil([&] { return banker->IsInState(&Weapon_PileBanker::Set); }, 2));
    // Another weapon takes the lock above the set's level 2.
    WeaponBase* other = m_soldier->GetWeapons()[1];
    ASSERT_TRUE(m_soldier->TakeActionLock(other, 3));
    // Recoil is watched on each step, as it could come and go before the loop ends.
    bool recoiled = false;
    for (int i = 0; i < 20; ++i) {
        Steps(1);
        recoiled = recoiled || banker->IsInState(&Weapon_PileBanker::Recoil);
        if (banker->IsInState(&Weapon_PileBanker::Idle)) break;
    }
    EXPECT_FALSE(recoiled);
    EXPECT_EQ(Bullets(), 0u);
    // Going back to Idle must not release a lock that now belongs to the other weapon.
    EXPECT_EQ(m_soldier->GetLockOwner(), other);
}

TEST_F(PileBankerTest, TakingItInHandAlwaysResetsToIdle) {
    Weapon_PileBanker* banker = Banker();
    ASSERT_NE(banker, nullptr);
    Hold(kTriggerAction, true);
    ASSERT_TRUE(StepUntil([&] { return banker->IsInState(&Weapon_PileBanker::Recoil); }, 12));
    // Called directly, with no step before the checks, so state, request and clock must all be
    // reset by the call itself and not by a later update.
    banker->OnActivate();
    EXPECT_TRUE(banker->IsInState(&Weapon_PileBanker::Idle));
    EXPECT_EQ(banker->ownerRequest.active, 0);
    EXPECT_EQ(banker->GetStateClock().steps, 0);
}

TEST_F(PileBankerTest, ItsCancelEventLowersTheLockAndOtherEventsAreTraced) {
    Weapon_PileBanker* banker = Banker();
    ASSERT_NE(banker, nullptr);
    Hold(kTriggerAction, true);
    ASSERT_TRUE(StepUntil([&] { return banker->IsInState(&Weapon_PileBanker::Set); }, 2));
    ASSERT_EQ(m_soldier->GetLockLevel(), 2);
    OwnerEvent(u"キャンセル", m_soldier->mainLayer, banker->setAnimation);
    // The event, whose name means "cancel", lowers the lock from 2 to 1 and does not release it,
    // so the banker still holds the weaker level.
    EXPECT_EQ(m_soldier->GetLockLevel(), 1);
    testsupport::TraceCapture trace;
    // This name means "fire", yet the banker shoots from its states and not from an animation
    // event: the event is traced as unknown and no bullet appears.
    OwnerEvent(u"発射", m_soldier->mainLayer, banker->setAnimation);
    // The text has to match the traced message letter for letter, including the spelling of the
    // method name.
    EXPECT_TRUE(trace.Contains("Weapon_PileBanker::OnOnwerAnimationEvent( unknown event."));
    EXPECT_EQ(Bullets(), 0u);
}

}  // namespace pile_banker_test
