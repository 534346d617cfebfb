// The game-data rows in the program on its sample data: "gamedata.bat" named
// on the command line unlocks the sample weapons up to level 2.5, then one
// short of half the countable ones (the rest traced as locked), names the
// player, switches the texts to Japanese (the program's loader reads the
// table), keeps English voices and sets 30 frames a second; the program's
// game data, resource manager and frame loop hold the results. Headless on
// the null GPU backend with the sound on a capture sink.
#include <gtest/gtest.h>

#include <string>

#include "ProgramGlRig.h"
#include "base/resource/ResourceManager.h"
#include "flow/gamedata/GameDataMgr.h"
#include "flow/host/GameFlowStartup.h"
#include "framework/app/Framework.h"

namespace game_data_program_test {

class GameDataProgramTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "gamedata.bat"; }
    unsigned Layers() const override { return kPlayerGame | kCapturedSound; }
    void InstallLayers() override { InstallGameFlow(); }
    void UninstallLayers() override { UninstallGameFlow(); }
};

TEST_F(GameDataProgramTest, TheBatchUnlocksNamesAndSwitchesLanguageAndFrameRate) {
    HeadlessRun run(Options(), kOwnUserRoot);
    ASSERT_TRUE(run.Started());
    Frames(run.app, 2);
    EXPECT_FALSE(run.trace.Contains("バッチファイルの記述にエラーがあります"));
    EXPECT_FALSE(run.trace.Contains("usage:"));

    GameDataMgr* data = GameDataMgr::GetInstance();
    ASSERT_NE(data, nullptr);
    // 40 countable sample weapons: 6 of level 2.5 or less, then 13 more of
    // level 1 or more in table order make 19, one short of half.
    const int32_t* flags = data->EquipmentRecord().weaponFlags;
    int32_t unlocked = 0;
    for (int32_t w = 0; w < EquipmentBlock::kWeapons; ++w) {
        EXPECT_EQ(flags[w] & ~1, 0) << w;
        unlocked += flags[w] & 1;
    }
    EXPECT_EQ(unlocked, 19);
    struct Row {
        const char16_t* name;
        bool unlocked;
    };
    const Row kRows[] = {{u"Weapon_BasicShoot02", true},   {u"Weapon_BasicShoot03", false},
                         {u"Weapon_PlasmaShoot01", true},  {u"Weapon_VaverLaser01", true},
                         {u"Weapon_HomingShoot01", true},  {u"Weapon_LaserMarkerCallFire01", false},
                         {u"Weapon_SmokeCandle02", false},  {u"Weapon_SmokeCandle03", false}};
    for (const Row& row : kRows) {
        const int32_t w = data->FindWeapon(row.name);
        ASSERT_GE(w, 0);
        EXPECT_EQ((flags[w] & 1) != 0, row.unlocked) << w;
    }
    EXPECT_TRUE(run.trace.Contains("unlock_weapon: 6 of 41 weapons up to level 2.50 unlocked"));
    EXPECT_TRUE(run.trace.Contains("No Unlock :Weapon_BasicShoot03\n"));
    EXPECT_FALSE(run.trace.Contains("No Unlock :Weapon_HomingShoot01\n"));
    EXPECT_FALSE(run.trace.Contains("No Unlock :Weapon_PlasmaShoot01\n"));

    EXPECT_EQ(std::u16string(data->Options().nickname), u"Sample");
    EXPECT_EQ(data->GetTextLanguage(), 0);
    EXPECT_EQ(tpk::res::ResourceManager::GetInstance()->GetTextLanguage(), 0);
    EXPECT_TRUE(run.trace.Contains("OnChangeLanguage Language:JP"));
    EXPECT_EQ(data->GetVoiceLanguage(), 1);
    EXPECT_TRUE(run.trace.Contains("OnChangeVoiceLanguage Language:EN"));
    ASSERT_NE(xgs::Framework::GetInstance(), nullptr);
    EXPECT_EQ(xgs::Framework::GetInstance()->GetFrameRate(), 30);
}

}  // namespace game_data_program_test
