// The walk-aim-fire scenario: the player's Vuduvi from the game data with
// the sample rifle, driven by a scripted pad through the controller system
// on the kit-made floor. It walks, turns to a hostile target, fires the
// rifle's SolidBullet01 rounds into it until it dies, reloads an emptied
// magazine and rolls on a sideways jump.
#include <gtest/gtest.h>

#include <cmath>

#include "game/soldiers/weapons/Weapon_BasicShoot.h"
#include "tests/game/soldiers/ScenarioRig.h"

namespace walk_aim_fire_scenario_test {

using scenariorig::CountingVuduvi;
using scenariorig::Target;
using scenariorig::YawTo;
using tpk::mt::Vector;

class WalkAimFireScenarioTest : public scenariorig::PadScene {
protected:
    // The player's Vuduvi, settled on the floor, and its rifle.
    CountingVuduvi* Ready(WeaponBase** rifle) {
        CountingVuduvi* soldier = MakePlayer();
        if (!soldier || soldier->GetWeapons().size() != 1) return nullptr;
        *rifle = soldier->GetWeapons()[0];
        Steps(10);
        return soldier;
    }
    // The animation the soldier's weapon layer plays.
    static int32_t WeaponLayerPlaying(SoldierBase& soldier) {
        xgl::anm::CASController& controller = soldier.model.Controller();
        const auto* layer = controller.GetLayer(controller.FindLayer(u"weapon"));
        return layer ? layer->animation : -1;
    }
};

TEST_F(WalkAimFireScenarioTest, TheVuduviWalksTurnsAndShootsTheTargetDeadWithOneKillNotice) {
    WeaponBase* rifle = nullptr;
    CountingVuduvi* soldier = Ready(&rifle);
    ASSERT_NE(soldier, nullptr);
    ASSERT_NE(dynamic_cast<Weapon_BasicShoot*>(rifle), nullptr);
    EXPECT_EQ(rifle->ammo, sampledata::kRifleAmmoCount);

    // Walk: the left stick forward moves the soldier along its facing (+z).
    const Vector start = soldier->GetPosition();
    Sticks(0.0f, 1.0f);
    Steps(30);
    EXPECT_TRUE(soldier->IsInState(&HumanBase::Move));
    Sticks(0.0f, 0.0f);
    Steps(10);
    const Vector walked = soldier->GetPosition();
    EXPECT_GT(walked.z - start.z, 1.5f);
    EXPECT_NEAR(walked.x, start.x, 0.1f);
    EXPECT_NEAR(walked.y, start.y, 0.1f) << "stays on the floor";

    // A hostile target a quarter turn away: the right stick turns the soldier to it.
    Target* target = MakeTarget({walked.x + 12.0f, 1.2f, walked.z}, 1, 0.8f);
    ASSERT_NE(target, nullptr);
    target->maxDurability = target->durability = 100.0f;
    EXPECT_FALSE(target->GetAttackTargetWeak(0).Expired());
    const float before = YawTo(*soldier, target->GetPosition());
    EXPECT_GT(std::fabs(before), 1.4f);
    for (int i = 0; i < 200 && std::fabs(YawTo(*soldier, target->GetPosition())) > 0.05f; ++i) {
        Sticks(0.0f, 0.0f, YawTo(*soldier, target->GetPosition()) > 0.0f ? -1.0f : 1.0f, 0.0f);
        Step();
    }
    Sticks(0.0f, 0.0f);
    Steps(20);
    EXPECT_LT(std::fabs(YawTo(*soldier, target->GetPosition())), 0.1f);

    // Holding the trigger: rounds of 25 against 100 kill with the fourth hit.
    Hold(kFireAction, true);
    int shots = 0, last = rifle->ammo;
    for (int i = 0; i < 120 && target->deaths == 0; ++i) {
        Step();
        if (rifle->ammo < last) shots += last - rifle->ammo;
        last = rifle->ammo;
    }
    EXPECT_EQ(target->deaths, 1);
    EXPECT_EQ(target->hits, 4);
    EXPECT_GE(shots, 4);
    EXPECT_TRUE(target->IsDead());
    EXPECT_EQ(soldier->killNotices, 1);
    EXPECT_EQ(soldier->lastKilled, target);
    // Rounds that still hit the dead target send no second notice.
    Steps(30);
    EXPECT_GT(target->hits, 4);
    EXPECT_EQ(soldier->killNotices, 1);
    EXPECT_EQ(target->deaths, 1);
    Hold(kFireAction, false);
}

TEST_F(WalkAimFireScenarioTest, AnEmptiedMagazineWaits20StepsReloadsOverReloadTimeAndWaits12) {
    WeaponBase* rifle = nullptr;
    CountingVuduvi* soldier = Ready(&rifle);
    ASSERT_NE(soldier, nullptr);
    const xgl::anm::CASController& controller = soldier->model.Controller();
    const int32_t weaponLayer = controller.FindLayer(u"weapon");
    const int32_t reloadClip = controller.GetAnimationIndex(weaponLayer, u"rifle_reload", false);
    const int32_t finishClip = controller.GetAnimationIndex(weaponLayer, u"rifle_reload_finish", false);
    ASSERT_GE(reloadClip, 0);
    ASSERT_GE(finishClip, 0);

    Hold(kFireAction, true);
    int emptied = -1, reloading = -1, refilled = -1, again = -1;
    int32_t playingEarly = -1, playingLate = -1;
    for (int step = 1; step <= 400 && again < 0; ++step) {
        Step();
        if (emptied < 0) {
            if (rifle->ammo == 0) emptied = step;
        } else if (reloading < 0) {
            if (rifle->reloadCounter < sampledata::kRifleReloadTime) reloading = step;
        } else if (refilled < 0) {
            if (step == reloading + 1) playingEarly = WeaponLayerPlaying(*soldier);
            if (rifle->reloadCounter == 1) playingLate = WeaponLayerPlaying(*soldier);
            if (rifle->ammo == sampledata::kRifleAmmoCount) refilled = step;
        } else if (rifle->ammo < sampledata::kRifleAmmoCount) {
            again = step;
        }
    }
    ASSERT_GT(again, 0) << "the rifle fired again after its reload";
    EXPECT_EQ(reloading - emptied, 20) << "the wait after the last round";
    EXPECT_EQ(refilled - reloading + 1, sampledata::kRifleReloadTime) << "ReloadTime steps of reloading";
    EXPECT_EQ(again - refilled, 12) << "the wait after the reload";
    EXPECT_EQ(playingEarly, reloadClip);
    EXPECT_EQ(playingLate, finishClip) << "the finish clip's 12 steps end the reload";
    Hold(kFireAction, false);
}

TEST_F(WalkAimFireScenarioTest, ASidewaysJumpOnThePadRollsAndAForwardOneJumps) {
    struct Case {
        const char* name;
        float x, y;  // left stick
        bool rolls;
    };
    const Case kCases[] = {{"forward", 0.0f, 1.0f, false}, {"sideways", 1.0f, 0.0f, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        WeaponBase* rifle = nullptr;
        CountingVuduvi* soldier = Ready(&rifle);
        ASSERT_NE(soldier, nullptr);
        Sticks(c.x, c.y);
        Steps(3);
        Hold(kJumpAction, true);
        Step();
        Hold(kJumpAction, false);
        EXPECT_EQ(soldier->IsDodging(), c.rolls);
        if (c.rolls) {
            EXPECT_EQ(soldier->model.Controller().GetLayer(soldier->mainLayer)->animation, soldier->roll.dodgeAnimation);
        } else {
            EXPECT_TRUE(soldier->IsInState(&HumanBase::JumpStart) || soldier->IsInState(&HumanBase::Jump));
        }
        Sticks(0.0f, 0.0f);
        // The roll ends with its 30-step clip; the jump lands within 150 steps.
        for (int i = 0; i < 150 && (soldier->IsDodging() || !soldier->IsInState(&HumanBase::Stand)); ++i) Step();
        EXPECT_TRUE(soldier->IsInState(&HumanBase::Stand)) << "back on its feet";
        soldier->Remove();
        Steps(1);
    }
}

}  // namespace walk_aim_fire_scenario_test
