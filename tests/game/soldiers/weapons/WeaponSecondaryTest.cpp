// The secondary trigger by SecondaryFire_Type, and the spawned objects that
// persistent bullets leave: notified in order, removed by a reload request,
// blocking the reload while they live.
#include "game/soldiers/weapons/WeaponBase.h"
#include "tests/game/soldiers/weapons/WeaponRig.h"

namespace weapon_secondary_test {

using namespace weapontest;

// Works on placed objects through the shared bullet log: m_log.bullets lists the bullets in firing
// order over the whole test, whichever weapon fired them, so an index into it is not an index into
// one weapon's spawned list.
class WeaponSecondaryTest : public WeaponTest {
protected:
    // Writes the secondary latch directly, since Step only handles the primary one. The second
    // step runs without writing it again, so two calls in a row count as two presses.
    void Secondary(TestWeapon* weapon) {
        weapon->secondaryLatch = 1;
        m_system->Step(1);
        m_system->Step(1);  // released again
    }
    // A weapon whose bullets stay, with `shots` of them placed.
    TestWeapon* Placer(int32_t type, int shots, int32_t ammo = 10) {
        // RecordingBullet reads this flag in its constructor, so it has to be set before the first
        // shot. It stays set for the rest of the test.
        m_log.persistent = true;
        // With a FireInterval of 0 the held trigger fires once in each step: Placer(2, 3) places
        // three objects and leaves 7 of 10 rounds.
        TestWeapon* weapon = MakeWeapon(WeaponKeys()
                                            .Set(u"SecondaryFire_Type", TpoNode::Int(type))
                                            .Set(u"AmmoCount", TpoNode::Int(ammo))
                                            .Set(u"FireInterval", TpoNode::Int(0)),
                                        "placer" + std::to_string(m_made++) + ".tpo");
        if (!weapon) return nullptr;
        weapon->automatic = true;
        for (int i = 0; i < shots; ++i) Step(weapon, true);
        weapon->automatic = false;
        // This step without trigger already ages the placed objects, which is why 100 further
        // steps give an age of 101 in the last test.
        Step(weapon);
        return weapon;
    }
    // Numbers the parameter files, so that two placers in one test do not share one.
    int m_made = 0;
};

TEST_F(WeaponSecondaryTest, ActivationNotifiesPlacedObjectsInOrderUntilTheyAnswer) {
    TestWeapon* weapon = Placer(2, 3);
    ASSERT_NE(weapon, nullptr);
    ASSERT_EQ(m_log.bullets.size(), 3u);
    ASSERT_EQ(weapon->GetSpawnedObjects().size(), 3u);
    // Bullet 0 answers true and so leaves the list after its first notice, while the other two
    // answer false and stay.
    m_log.bullets[0]->answer = true;
    Secondary(weapon);
    EXPECT_EQ(m_log.bullets[0]->notices, (std::vector<int32_t>{0}));
    EXPECT_EQ(m_log.bullets[1]->notices, (std::vector<int32_t>{1}));
    // The indices of the first pass are the positions before bullet 0 left: 0, 1, 2.
    EXPECT_EQ(m_log.bullets[2]->notices, (std::vector<int32_t>{2}));
    EXPECT_EQ(m_sound.named, (std::vector<std::u16string>{u"武器起動"}));
    Secondary(weapon);
    EXPECT_EQ(m_log.bullets[0]->notices, (std::vector<int32_t>{0}));
    // With bullet 0 gone, the second pass counts from the new front of the list, so bullet 1 gets
    // index 0 and bullet 2 gets index 1.
    EXPECT_EQ(m_log.bullets[1]->notices, (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(m_log.bullets[2]->notices, (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(weapon->ammo, 7);
}

// The full weapon places nothing, so bullets[0] belongs to the second weapon. The activation sound
// plays even when the magazine is left as it is.
TEST_F(WeaponSecondaryTest, TypeThreeEmptiesOnlyAPartUsedMagazine) {
    TestWeapon* full = Placer(3, 0);
    ASSERT_NE(full, nullptr);
    Secondary(full);
    EXPECT_EQ(full->ammo, 10);
    EXPECT_EQ(m_sound.named.size(), 1u);
    TestWeapon* used = Placer(3, 1);
    ASSERT_NE(used, nullptr);
    Secondary(used);
    EXPECT_EQ(m_log.bullets[0]->notices, (std::vector<int32_t>{0}));
    // Emptied; the placed object still lives, so the reload waits for it.
    EXPECT_EQ(used->ammo, 0);
    EXPECT_EQ(used->fireState, WeaponBase::kIdle);
    // Secondary ran two steps, yet the counter still holds its starting value of 60: the object
    // answered false, stayed in the list and holds back the countdown.
    EXPECT_EQ(used->reloadCounter, 60);
}

TEST_F(WeaponSecondaryTest, SnipeModeTogglesTheZoomAndTakingInHandEndsItSilently) {
    TestWeapon* weapon = MakeWeapon(WeaponKeys()
                                        .Set(u"SecondaryFire_Type", TpoNode::Int(1))
                                        .Set(u"SecondaryFire_Parameter", TpoNode::Float(4.0f)));
    ASSERT_NE(weapon, nullptr);
    Secondary(weapon);
    EXPECT_EQ(weapon->snipeMode, 1);
    EXPECT_FLOAT_EQ(weapon->zoom, 4.0f);
    Secondary(weapon);
    EXPECT_EQ(weapon->snipeMode, 0);
    EXPECT_FLOAT_EQ(weapon->zoom, 1.0f);
    EXPECT_EQ(m_sound.named, (std::vector<std::u16string>{u"ＳＲスナイプモードＯＮ", u"ＳＲスナイプモードＯＦＦ"}));
    // This third press turns the mode on again and adds the third sound. Deactivate then resets
    // mode and zoom without a fourth.
    Secondary(weapon);
    weapon->Deactivate();
    EXPECT_FLOAT_EQ(weapon->zoom, 1.0f);
    EXPECT_EQ(weapon->snipeMode, 0);
    EXPECT_EQ(m_sound.named.size(), 3u);
    // Only a type-1 weapon has a snipe mode.
    TestWeapon* other = MakeWeapon(WeaponKeys(), "other.tpo");
    other->ToggleSnipeMode();
    EXPECT_EQ(other->snipeMode, 0);
}

TEST_F(WeaponSecondaryTest, OwnerActionsAndTheClassAction) {
    struct Case {
        const char* name;
        int32_t type;
        size_t ownerMessages;
        int classActions;
    };
    const Case cases[] = {{"none", 0, 0, 0}, {"owner mode 0", 4, 1, 0}, {"owner mode 1", 5, 1, 0},
                          {"class action", 6, 0, 1}, {"unknown", 9, 0, 0}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The owner is shared by all cases, so its messages are cleared for each one, while the
        // class action counter starts at zero with each new weapon.
        m_owner->received.clear();
        TestWeapon* weapon = MakeWeapon(WeaponKeys()
                                            .Set(u"SecondaryFire_Type", TpoNode::Int(c.type))
                                            .Set(u"SecondaryFire_Parameter", TpoNode::Int(7)),
                                        "action" + std::to_string(n++) + ".tpo");
        ASSERT_NE(weapon, nullptr);
        Secondary(weapon);
        EXPECT_EQ(m_owner->Count(WeaponBase::kMessageOwnerAction), c.ownerMessages);
        EXPECT_EQ(weapon->secondaryActions, c.classActions);
    }
}

TEST_F(WeaponSecondaryTest, AReloadRequestRemovesPlacedObjectsAndReloadsNextStep) {
    // Two of three rounds are fired, because a reload request ignores a full magazine. One round
    // is left for the request to drop.
    TestWeapon* weapon = Placer(2, 2, 3);
    ASSERT_NE(weapon, nullptr);
    ASSERT_EQ(weapon->GetSpawnedObjects().size(), 2u);
    weapon->Reload(true);
    EXPECT_TRUE(weapon->GetSpawnedObjects().empty());
    // Both bullets are checked before the next step, as stepping the scene lets removed objects
    // go.
    EXPECT_TRUE(m_log.bullets[0]->IsRemoving());
    EXPECT_TRUE(m_log.bullets[1]->IsRemoving());
    EXPECT_EQ(weapon->ammo, 0);
    Step(weapon);
    EXPECT_EQ(weapon->fireState, WeaponBase::kReloadStarted);
    // With no object left to wait for, the countdown starts in the very next step, from 60 to 59.
    EXPECT_EQ(weapon->reloadCounter, 59);
}

TEST_F(WeaponSecondaryTest, ALivePlacedObjectHoldsTheReloadUntilItRemovesItself) {
    // The single round is the placed object, so the magazine is empty at once and only the living
    // object stops the reload.
    TestWeapon* weapon = Placer(2, 1, 1);
    ASSERT_NE(weapon, nullptr);
    ASSERT_EQ(weapon->ammo, 0);
    for (int i = 0; i < 100; ++i) Step(weapon);
    EXPECT_EQ(weapon->reloadCounter, 60);
    EXPECT_FLOAT_EQ(weapon->GetReloadProgress(), 1.0f);
    EXPECT_EQ(weapon->GetSpawnedObjects().front().age, 101);
    m_log.bullets[0]->Remove();
    Step(weapon);  // the scene lets it go
    Step(weapon);
    EXPECT_TRUE(weapon->GetSpawnedObjects().empty());
    // The bound is loose on purpose of the check: what matters is that the countdown has begun,
    // not in which of the two steps.
    EXPECT_LT(weapon->reloadCounter, 60);
}

}  // namespace weapon_secondary_test
