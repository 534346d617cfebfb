// The three reloads through the scene's steps (timed, by team points, by
// energy from the owner's reserve), their edges, the reload request and the
// equip and reload lines.
#include "game/objects/TeamManager.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "tests/game/soldiers/weapons/WeaponRig.h"

namespace weapon_reload_test {

using namespace weapontest;

class WeaponReloadTest : public WeaponTest {
protected:
    // Fires with the trigger held until the magazine is empty.
    void Drain(TestWeapon* weapon) {
        weapon->automatic = true;
        for (int steps = 0; weapon->ammo > 0 && steps < 1000; ++steps) Step(weapon, true);
        weapon->automatic = false;
    }
    // Steps without trigger until the magazine is full; the steps taken.
    int UntilFull(TestWeapon* weapon, int limit = 500) {
        int steps = 0;
        while (weapon->ammo == 0 && steps < limit) {
            Step(weapon);
            ++steps;
        }
        return steps;
    }
};

TEST_F(WeaponReloadTest, ATimedReloadRunsAfterTheEmptyWaitAndEndsWithThePostReloadWait) {
    TestWeapon* weapon = MakeWeapon(WeaponKeys()
                                        .Set(u"AmmoCount", TpoNode::Int(2))
                                        .Set(u"FireInterval", TpoNode::Int(1))
                                        .Set(u"ReloadTime", TpoNode::Int(30)));
    ASSERT_NE(weapon, nullptr);
    Drain(weapon);
    ASSERT_EQ(weapon->ammo, 0);
    EXPECT_EQ(weapon->fireWait, 20);
    EXPECT_FLOAT_EQ(weapon->GetReloadProgress(), 1.0f);  // still waiting
    for (int i = 0; i < 20 + 14; ++i) Step(weapon);
    EXPECT_EQ(weapon->reloadCounter, 15);
    EXPECT_FLOAT_EQ(weapon->GetReloadProgress(), 0.5f);
    EXPECT_EQ(weapon->fireState, WeaponBase::kReloadStarted);
    for (int i = 0; i < 14; ++i) Step(weapon);
    EXPECT_EQ(weapon->ammo, 0);
    Step(weapon);
    EXPECT_EQ(weapon->ammo, 2);
    EXPECT_EQ(weapon->reloadCounter, 30);
    EXPECT_EQ(weapon->fireWait, 12);
}

TEST_F(WeaponReloadTest, OnlyReloadTypeOneGoesOnOutOfHand) {
    struct Case {
        const char* name;
        int32_t reloadType;
        bool reloads;
    };
    const Case cases[] = {{"type 0 pauses", 0, false}, {"type 1 goes on", 1, true}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWeapon* weapon = MakeWeapon(WeaponKeys()
                                            .Set(u"AmmoCount", TpoNode::Int(1))
                                            .Set(u"ReloadTime", TpoNode::Int(10))
                                            .Set(u"ReloadType", TpoNode::Int(c.reloadType)),
                                        "hand" + std::to_string(n++) + ".tpo");
        ASSERT_NE(weapon, nullptr);
        Drain(weapon);
        weapon->Deactivate();
        for (int i = 0; i < 40; ++i) Step(weapon);
        // Type 1 also reloads by team points: none were scored.
        if (c.reloadType == 1) TeamManager::GetInstance()->AddScoreToHostiles(1, 10.0f);
        for (int i = 0; i < 2; ++i) Step(weapon);
        EXPECT_EQ(weapon->ammo > 0, c.reloads);
        EXPECT_EQ(weapon->fireState, WeaponBase::kIdle);
    }
}

TEST_F(WeaponReloadTest, APointsReloadMovesOnlyWithTheTeamCounter) {
    TestWeapon* weapon = MakeWeapon(WeaponKeys()
                                        .Set(u"AmmoCount", TpoNode::Int(1))
                                        .Set(u"ReloadTime", TpoNode::Int(100))
                                        .Set(u"ReloadType", TpoNode::Int(2)));
    ASSERT_NE(weapon, nullptr);
    TeamManager* teams = TeamManager::GetInstance();
    teams->AddScoreToHostiles(1, 7.0f);  // scored before the magazine ran dry
    Drain(weapon);
    EXPECT_FLOAT_EQ(weapon->teamPointsSnapshot, teams->GetScore(0));
    for (int i = 0; i < 300; ++i) Step(weapon);
    EXPECT_EQ(weapon->ammo, 0);
    EXPECT_EQ(weapon->reloadCounter, 100);
    teams->AddScoreToHostiles(1, 60.5f);
    ASSERT_FLOAT_EQ(teams->GetScore(0), 67.5f);
    Step(weapon);
    EXPECT_EQ(weapon->reloadCounter, 40);
    teams->AddScoreToHostiles(1, 40.0f);
    Step(weapon);
    EXPECT_EQ(weapon->ammo, 1);
}

TEST_F(WeaponReloadTest, AnEnergyReloadDrawsAtMostItsRateFromTheOwner) {
    TestWeapon* weapon = MakeWeapon(WeaponKeys()
                                        .Set(u"AmmoCount", TpoNode::Int(1))
                                        .Set(u"EnergyChargeRequire", TpoNode::Float(100))
                                        .Set(u"ReloadTime", TpoNode::Int(50)));
    ASSERT_NE(weapon, nullptr);
    ASSERT_TRUE(weapon->IsEnergyWeapon());
    m_owner->reserveMax = 1000.0f;
    m_owner->reserve = 1000.0f;
    Drain(weapon);
    // Energy weapons charge even out of hand and while waiting.
    weapon->Deactivate();
    Step(weapon);
    EXPECT_FLOAT_EQ(m_owner->reserve, 998.0f);
    EXPECT_FLOAT_EQ(weapon->energyLeft, 98.0f);
    // A poor owner gives what it has.
    m_owner->reserve = 0.5f;
    Step(weapon);
    EXPECT_FLOAT_EQ(weapon->energyLeft, 97.5f);
    m_owner->reserve = 1000.0f;
    const int steps = UntilFull(weapon);
    EXPECT_EQ(steps, 49);  // 97.5 at 2 a step: empty in the 49th step
    EXPECT_FLOAT_EQ(weapon->energyLeft, 100.0f);
}

TEST_F(WeaponReloadTest, ReloadEdges) {
    // A weapon that reloads at once reports a finished reload (no division by zero).
    TestWeapon* instant = MakeWeapon(WeaponKeys().Set(u"AmmoCount", TpoNode::Int(1)).Set(u"ReloadTime", TpoNode::Int(0)),
                                     "instant.tpo");
    ASSERT_NE(instant, nullptr);
    Press(instant);
    ASSERT_EQ(instant->ammo, 0);
    EXPECT_FLOAT_EQ(instant->GetReloadProgress(), 1.0f);
    Step(instant);
    EXPECT_EQ(instant->ammo, 1);

    // A negative ReloadTime never reloads; a reload request leaves it alone.
    TestWeapon* never = MakeWeapon(WeaponKeys().Set(u"AmmoCount", TpoNode::Int(2)).Set(u"ReloadTime", TpoNode::Int(-1)),
                                   "never.tpo");
    ASSERT_NE(never, nullptr);
    Press(never);
    never->Reload(true);
    EXPECT_EQ(never->ammo, 1);
    Drain(never);
    for (int i = 0; i < 200; ++i) Step(never);
    EXPECT_EQ(never->ammo, 0);

    // A reload request drops a part-used magazine, not a full one.
    TestWeapon* rifle = MakeWeapon(WeaponKeys(), "rifle.tpo");
    rifle->Reload(true);
    EXPECT_EQ(rifle->ammo, 10);
    Press(rifle);
    rifle->Reload(true);
    EXPECT_EQ(rifle->ammo, 0);
}

TEST_F(WeaponReloadTest, EquipAndReloadLinesFollowTheConditionAndTheMap) {
    WeaponKeys keys;
    keys.Set(u"Ammo_EquipVoice", TpoNode::Array({TpoNode::String(u"equip"), TpoNode::String(u"cannot")}))
        .Set(u"AmmoCount", TpoNode::Int(1))
        .Set(u"ReloadTime", TpoNode::Int(5))
        .Set(u"use_underground", TpoNode::Int(0));
    TestWeapon* weapon = MakeWeapon(keys);  // taken in hand: "equip"
    ASSERT_NE(weapon, nullptr);
    EXPECT_EQ(m_talk.lines, (std::vector<std::u16string>{u"equip"}));
    EXPECT_EQ(weapon->equipVoiceCooldown, WeaponBase::kEquipVoiceCooldown);
    weapon->Activate();  // already in hand: nothing
    EXPECT_EQ(m_talk.lines.size(), 1u);
    // The reload's line ignores the cooldown; the condition flag silences it.
    Drain(weapon);
    UntilFull(weapon);
    EXPECT_EQ(m_talk.lines.size(), 2u);
    SetWeaponCondition(1);
    Drain(weapon);
    UntilFull(weapon);
    EXPECT_EQ(m_talk.lines.size(), 2u);
    // Taking it in hand under the condition (or underground) says element 1.
    weapon->Deactivate();
    weapon->equipVoiceCooldown = 0;
    weapon->Activate();
    EXPECT_EQ(m_talk.lines.back(), u"cannot");
    SetWeaponCondition(0);
    m_talk.underground = true;
    weapon->Deactivate();
    weapon->equipVoiceCooldown = 0;
    weapon->Activate();
    EXPECT_EQ(m_talk.lines.back(), u"cannot");
    EXPECT_EQ(m_talk.lines.size(), 4u);
}

}  // namespace weapon_reload_test
