// The console's player commands over the players' game data and the
// sample soldier files: the checks of set_player_soldier, set_player_count,
// set_weapon and weapon_condition, and `player` making a pad-bound Vuduvi
// with its rifle and camera, whose empty magazine weapon_reload refills.
#include <gtest/gtest.h>

#include "devtools/console/DebugConsoleCommands.h"
#include "framework/input/ControllerManager.h"
#include "game/objects/SceneObjectFactories.h"
#include "game/objects/cameras/CharacterGhostCamera.h"
#include "game/soldiers/AssultSoldier.h"
#include "game/soldiers/weapons/WeaponLinks.h"
#include "tests/flow/gamedata/SampleGameData.h"
#include "tests/game/soldiers/PlayableRig.h"

namespace player_commands_test {

using xgs::debug::CommandArg;
using xgs::debug::CommandArgs;

// Packs the integers in order, one argument each, into the member i. Arguments read as a float or
// as text need f or text instead, so the tests below fill those by hand.
CommandArgs Ints(std::initializer_list<int32_t> values) {
    CommandArgs args;
    for (int32_t v : values) {
        CommandArg a{};
        a.i = v;
        args.Append(a);
    }
    return args;
}

// Built on the scene with the real soldier classes: under PlayableScene's defaults the name
// "AssultSoldier" would make a TestHuman, and the cast to AssultSoldier in the last test would
// give null.
class PlayerCommandsTest : public playablerig::SoldierClassScene {
protected:
    void SetUp() override {
        SoldierClassScene::SetUp();
        // A fatal assertion leaves only the function it fails in, so a failed base set-up has to
        // be checked for here. Returning early keeps m_controllers null, which TearDown tests.
        if (HasFatalFailure()) return;
        m_controllers = xgs::ControllerManager::CreateInstance();
        // The sample table's bytes go through the scene's Write, so the base set-up has to come
        // first.
        m_data = samplegamedata::Create([this](const std::string& path, const std::vector<uint8_t>& bytes) {
            Write(path, bytes);
        });
    }
    void TearDown() override {
        GameDataMgr::DestroyInstance();
        // The condition switch is not a member of the fixture, and the first test leaves it at 1;
        // resetting it keeps that value from reaching later tests.
        SetWeaponCondition(0);
        if (m_controllers) xgs::ControllerManager::DestroyInstance();
        PlayableScene::TearDown();
    }
    xgs::ControllerManager* m_controllers = nullptr;
    // Not owned: TearDown destroys the instance through GameDataMgr.
    GameDataMgr* m_data = nullptr;
};

TEST_F(PlayerCommandsTest, TheGameDataCommandsCheckTheirNumbers) {
    struct Case {
        const char* name;
        bool (*handler)(const CommandArgs&);
        // Only a view of the braced values, whose array lives as long as kCases; a Case copied out
        // must not outlive the table.
        std::initializer_list<int32_t> args;
        bool result;
    };
    // The rows run in order on the same game data, so the checks after the loop see what the
    // accepted rows stored.
    const Case kCases[] = {
        {"weapon_condition 2", &db::WeaponCondition, {2}, false},
        {"weapon_condition -1", &db::WeaponCondition, {-1}, false},
        {"weapon_condition 1", &db::WeaponCondition, {1}, true},
        {"set_player_count 0", &db::SetPlayerCount, {0}, false},
        {"set_player_count 3", &db::SetPlayerCount, {3}, false},
        {"set_player_count 2", &db::SetPlayerCount, {2}, true},
        {"set_player_soldier 2 0", &db::SetPlayerSoldier, {2, 0}, false},
        {"set_player_soldier 0 4 (four soldier entries)", &db::SetPlayerSoldier, {0, 4}, false},
        {"set_player_soldier 0 -1", &db::SetPlayerSoldier, {0, -1}, false},
        {"set_player_soldier 1 1", &db::SetPlayerSoldier, {1, 1}, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.handler(Ints(c.args)), c.result);
    }
    EXPECT_EQ(WeaponConditionSwitch(), 1);
    EXPECT_EQ(m_data->GetLocalPlayerCount(), 2);
    // The command takes an entry's index, the equipment holds its class: entry 1 gives class 2.
    EXPECT_EQ(m_data->GetLocalEquipment(1)->soldierClass, 2) << "the Vuz Erarid's entry";
    EXPECT_EQ(m_data->GetLocalEquipment(0)->soldierClass, 0);
}

TEST_F(PlayerCommandsTest, SetWeaponNamesAWeaponOfTheTable) {
    auto setWeapon = [](int32_t player, int32_t slot, const char16_t* name) {
        CommandArgs args = Ints({player, slot});
        CommandArg text{};
        text.text = name;
        args.Append(text);
        return db::SetWeapon(args);
    };
    // The capture has to exist before the command runs. Player 2 is out of range too, yet the
    // trace names the weapon, so the name is looked up first; the next call, with a known name,
    // fails on the player.
    testsupport::TraceCapture trace;
    EXPECT_FALSE(setWeapon(2, 0, u"Nothing"));
    EXPECT_TRUE(trace.Contains("武器が見つからない。(Nothing)")) << "whatever the player number";
    EXPECT_FALSE(setWeapon(2, 0, u"Weapon_BasicShoot02"));
    EXPECT_TRUE(setWeapon(1, 3, u"Weapon_BasicShoot02"));
    // The weapon is stored as a number, not as its name; slot 3 is the last one accepted.
    EXPECT_EQ(m_data->GetLocalEquipment(1)->weapons[0][3], 1);
    EXPECT_FALSE(setWeapon(1, 4, u"Weapon_BasicShoot02")) << "four entries per soldier";
}

TEST_F(PlayerCommandsTest, PlayerMakesAPadBoundVuduviWithItsRifleAndCamera) {
    ASSERT_TRUE(db::Player(CommandArgs{[] {
        CommandArgs args;
        for (float v : {2.0f, 0.0f, 3.0f, 0.0f}) {
            CommandArg a{};
            a.f = v;
            args.Append(a);
        }
        return args;
    }()}));
    // The locked handle stays in scope to the end of the test, since soldier and rifle are raw
    // pointers reached through it.
    auto current = CurrentObject().Lock();
    auto* soldier = dynamic_cast<AssultSoldier*>(current.Get());
    ASSERT_NE(soldier, nullptr);
    EXPECT_EQ(soldier->team, 0);
    EXPECT_NE(soldier->playerInput, nullptr);
    EXPECT_FLOAT_EQ(soldier->maxDurability, 200.0f);
    // The default weapons of the Vuduvi's three slots.
    ASSERT_EQ(soldier->GetWeapons().size(), 3u);
    WeaponBase* rifle = soldier->GetWeapons()[0];
    ASSERT_NE(rifle, nullptr);
    EXPECT_EQ(rifle->ammo, sampledata::kRifleAmmoCount);
    EXPECT_EQ(soldier->spotlights.entries.size(), 1u);
    // The following camera looks from behind and above, not from the feet.
    EXPECT_FLOAT_EQ(soldier->cameraEyeOffset.y, 2.2f);
    EXPECT_FLOAT_EQ(soldier->cameraEyeOffset.z, -4.5f);
    EXPECT_FLOAT_EQ(soldier->cameraLookOffset.y, 1.6f);
    // The body takes player 0's pick of the palette, never an unset black.
    EXPECT_GE(soldier->appliedColours, 1);
    EXPECT_FLOAT_EQ(soldier->lastAppliedColour.x, 0.35f);
    EXPECT_FLOAT_EQ(soldier->lastAppliedColour.y, 0.42f);
    EXPECT_FLOAT_EQ(soldier->lastAppliedColour.z, 0.25f);
    // One camera of the class among view 0's is enough; others may stand beside it.
    bool following = false;
    for (const auto& camera : m_system->GetViewCameras(0))
        following = following || dynamic_cast<CharacterGhostCamera*>(camera.Get()) != nullptr;
    EXPECT_TRUE(following);

    // Emptied by hand, so that a full count afterwards can only come from the reload.
    rifle->ammo = 0;
    ASSERT_TRUE(db::WeaponReload(CommandArgs()));
    EXPECT_EQ(rifle->ammo, sampledata::kRifleAmmoCount);
}

}  // namespace player_commands_test
