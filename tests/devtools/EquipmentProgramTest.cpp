// The headquarters' Equipment as a player uses it in the program on its
// sample data, with the game flow, the UI system and the store services
// plugged in as the program's entry plugs them: with the pad, Equipment
// opens the Vuduvi's menu (soldier, two weapon slots, colours, armour; the
// panels show the rifles it starts with), Weapon 1 opens the grid of the
// owned rifles, lasers, launchers and special weapons on the rifle, and two
// steps right and A put the rocket launcher in the slot: the panel then
// reads its name and level. With the keyboard, the arrow down, Return, the
// arrow down and Return put the needle gun in the second slot, and Escape
// closes the menu. The next mission's Vuduvi carries both. Headless with a
// pad on the null GPU backend; keys go in as the window's events.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <vector>
#include <mutex>
#include <string>
#include <thread>

#include "GameFlowProgramRig.h"
#include "ProgramGlRig.h"
#include "flow/gamedata/GameDataMgr.h"
#include "flow/host/GameFlowStartup.h"
#include "framework/input/ControllerManager.h"
#include "flow/store/StoreSystemService.h"
#include "game/soldiers/AssultSoldier.h"
#include "game/soldiers/HeavyArmor.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "framework/window/WindowThread.h"
#include "platform/pad/Pad.h"
#include "platform/window/Window.h"
#include "script/mission/MissionMgr.h"
#include "tests/platform/window/WindowEventRig.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/UiStartup.h"
#include "ui/hq/UiHQEquipment_Main.h"
#include "ui/hq/UiHQEquipment_SelectWeapon.h"
#include "ui/hq/UiHQEquipment_WeaponDescription.h"
#include "ui/hq/UiHQ_Main.h"
#include "ui/hq/UiHQEquipment_SelectSoldier.h"
#include "ui/hq/UiHQ_3DModelView.h"
#include "ui/hq/UiHQ_MainStatus.h"
#include "ui/hq/UiHQ_MissionDifficulty.h"
#include "ui/hq/UiHQ_MissionSelect.h"

namespace equipment_program_test {

using programgl::LiveOf;
using programgl::LiveUi;

constexpr uint32_t kVkReturn = 0x0D;
constexpr uint32_t kVkEscape = 0x1B;
constexpr uint32_t kVkDown = 0x28;
constexpr uint32_t kVkQ = 0x51;
constexpr uint32_t kVkE = 0x45;

// The program with its game flow, UI and store services (the shared rig).
class EquipmentProgramTest : public programgl::GameFlowProgramTest {
protected:
    // One frame with the buttons down, then `after` frames with none.
    void Tap(testsupport::ProbedApplication& app, uint16_t buttons, int after = 12) { TapPad(app, buttons, after); }
    void Key(testsupport::ProbedApplication& app, uint32_t vk, const char16_t* binding, int after = 12) {
        TapKey(app, vk, binding, after);
    }
    static UiHQEquipment_NowEquipment* Panel(const UiHQEquipment_Main& menu, int32_t j) {
        return xgs::ui::LockAs<UiHQEquipment_NowEquipment>(menu.GetPanel(j)).object;
    }
};

TEST_F(EquipmentProgramTest, APadAndTheKeysEquipTheRocketAndNeedleGunsAndTheNextMissionsVuduviCarriesThem) {
    HeadlessRun run(Options(), kOwnUserRoot);
    ASSERT_TRUE(run.Started());
    // Through the title and the mode select; the save-slot list is closed as
    // a chosen slot would close it (its own tests choose slots).
    ASSERT_TRUE(ToTheHeadquartersMenu(run.app)) << testing::PrintToString(run.trace.Lines());
    GameDataMgr* data = GameDataMgr::GetInstance();
    ASSERT_NE(data, nullptr);
    const int32_t rifle = data->FindWeapon(u"Weapon_BasicShoot01");
    const int32_t rocket = data->FindWeapon(u"Weapon_RocketLauncher01");
    const int32_t needle = data->FindWeapon(u"Weapon_NeedleShoot01");
    ASSERT_GE(rocket, 0);
    ASSERT_GE(needle, 0);
    ASSERT_EQ(data->GetSelectedSoldier(0), 0) << "the Vuduvi";
    EXPECT_EQ(data->ReadLoadoutWeapon(0, 0, 0), rifle);

    // Equipment: the Vuduvi's menu.
    Tap(run.app, pal::pad::kDpadDown);
    ASSERT_EQ(LiveUi<UiHQ_Main>()->GetSelectedAction(), UiHQ_Main::kEquipment1);
    Tap(run.app, pal::pad::kA, 30);
    UiHQEquipment_Main* menu = LiveUi<UiHQEquipment_Main>();
    ASSERT_NE(menu, nullptr) << testing::PrintToString(run.trace.Lines());
    ASSERT_TRUE(menu->HasWeaponText());
    const ui::CursorBase& items = menu->GetCursor();
    ASSERT_EQ(items.ItemCount(), 6u) << "soldier, two weapons, the fixed third, colours, armour";
    EXPECT_EQ(menu->GetCursor().GetButton(1).label, u"Weapon 1");
    EXPECT_TRUE(menu->GetCursor().GetButton(2).decidable);
    EXPECT_EQ(menu->GetCursor().GetButton(3).label, u"Weapon 3");
    EXPECT_FALSE(menu->GetCursor().GetButton(3).decidable) << "a slot the Vuduvi's class does not choose";
    ASSERT_NE(Panel(*menu, 0), nullptr);
    EXPECT_EQ(Panel(*menu, 0)->GetText(), u"Vuduvi");
    EXPECT_EQ(Panel(*menu, 1)->GetText(), u"Rifle");
    EXPECT_EQ(Panel(*menu, 1)->LevelText(), u"Lv25");

    // Weapon 1: the grid of what the Vuduvi owns, on its rifle.
    Tap(run.app, pal::pad::kDpadDown);
    EXPECT_EQ(menu->GetHighlighted(), 1);
    Tap(run.app, pal::pad::kA, 30);
    UiHQEquipment_SelectWeapon* grid = LiveUi<UiHQEquipment_SelectWeapon>();
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->HasBadges()) << "the sample's badges";
    ASSERT_EQ(grid->GetColumns().size(), 4u);
    for (size_t j = 0; j < 4; ++j) EXPECT_EQ(grid->GetColumns()[j].size(), j == 3 ? 1u : 2u) << j;
    ASSERT_NE(grid->GetHighlightedItem(), nullptr);
    EXPECT_EQ(grid->GetHighlightedItem()->weapon, rifle);
    auto bar = xgs::ui::LockAs<UiHQEquipment_SelectWeaponCategory>(grid->GetCategoryBar());
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->GetLabels(), (std::vector<std::u16string>{u"Rifles", u"Lasers", u"Launchers", u"Special"}));
    bar = {};
    Tap(run.app, pal::pad::kDpadRight);
    Tap(run.app, pal::pad::kDpadRight);
    ASSERT_NE(grid->GetHighlightedItem(), nullptr);
    EXPECT_EQ(grid->GetHighlightedItem()->weapon, rocket);
    auto description = xgs::ui::LockAs<UiHQEquipment_WeaponDescription>(grid->GetDescription());
    ASSERT_TRUE(description);
    EXPECT_EQ(description->GetName(), u"Rocket launcher");
    EXPECT_EQ(description->GetLevel(), 100);
    description = {};
    Tap(run.app, pal::pad::kA, 30);
    EXPECT_EQ(LiveUi<UiHQEquipment_SelectWeapon>(), nullptr);
    EXPECT_EQ(data->ReadLoadoutWeapon(0, 0, 0), rocket);
    ASSERT_EQ(LiveUi<UiHQEquipment_Main>(), menu);
    EXPECT_EQ(Panel(*menu, 1)->GetText(), u"Rocket launcher");
    EXPECT_EQ(Panel(*menu, 1)->LevelText(), u"Lv100");

    // The keyboard: Weapon 2, the needle gun under the rifle, Return.
    Key(run.app, kVkDown, u"KeyDown");
    EXPECT_EQ(menu->GetHighlighted(), 2);
    Key(run.app, kVkReturn, u"KeyReturn", 30);
    grid = LiveUi<UiHQEquipment_SelectWeapon>();
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(grid->GetHighlightedItem(), nullptr);
    EXPECT_EQ(grid->GetHighlightedItem()->weapon, rifle) << "the slot's own weapon is not owned: the first cell";
    Key(run.app, kVkDown, u"KeyDown");
    ASSERT_NE(grid->GetHighlightedItem(), nullptr);
    EXPECT_EQ(grid->GetHighlightedItem()->weapon, needle);
    Key(run.app, kVkReturn, u"KeyReturn", 30);
    EXPECT_EQ(LiveUi<UiHQEquipment_SelectWeapon>(), nullptr);
    EXPECT_EQ(data->ReadLoadoutWeapon(0, 0, 1), needle);
    EXPECT_EQ(Panel(*menu, 2)->GetText(), u"Needle gun");
    EXPECT_EQ(Panel(*menu, 2)->LevelText(), u"Lv75");
    Key(run.app, kVkEscape, u"KeyEscape", 30);
    EXPECT_EQ(LiveUi<UiHQEquipment_Main>(), nullptr);
    ASSERT_NE(LiveUi<UiHQ_Main>(), nullptr) << "back in the headquarters";

    // Start, S01, the difficulty: the Vuduvi of S01 carries both.
    Tap(run.app, pal::pad::kDpadUp);
    ASSERT_EQ(LiveUi<UiHQ_Main>()->GetSelectedAction(), UiHQ_Main::kStart);
    Tap(run.app, pal::pad::kA, 30);
    ASSERT_NE(LiveUi<UiHQ_MissionSelect>(), nullptr);
    Tap(run.app, pal::pad::kA, 30);
    ASSERT_NE(LiveUi<UiHQ_MissionDifficulty>(), nullptr);
    Tap(run.app, pal::pad::kA, 1);
    const auto sequenceRuns = [] {
        const MissionMgr* missions = MissionMgr::GetInstance();
        const MissionScript* mission = missions ? missions->GetMission() : nullptr;
        return mission && mission->IsSkippable() && mission->GetState() == MissionScript::kRunning;
    };
    ASSERT_TRUE(FramesUntil(run.app, sequenceRuns, 400, 3));
    Tap(run.app, pal::pad::kStart);
    xgs::game::System* scene = xgs::game::System::GetInstance();
    ASSERT_TRUE(FramesUntil(run.app, [&] { return LiveOf<AssultSoldier>(*scene).size() == 1; }, 400, 3));
    const std::vector<WeaponBase*>& weapons = LiveOf<AssultSoldier>(*scene)[0]->GetWeapons();
    ASSERT_GE(weapons.size(), 2u);
    ASSERT_NE(weapons[0]->GetBulletClass(), nullptr);
    ASSERT_NE(weapons[1]->GetBulletClass(), nullptr);
    EXPECT_EQ(std::u16string(weapons[0]->GetBulletClass()->GetName()), u"RocketBullet01");
    EXPECT_EQ(std::u16string(weapons[1]->GetBulletClass()->GetName()), u"NeedleBullet01");
}

// The headquarters shows the Vuduvi lit beside the menu with its rifle, Q
// and E turn it, and its panel lists its class, armour and weapons; in
// Equipment, the soldier type: two steps down to the Dorozo, a second's
// rest shows it in the view and the panel, A chooses it, and S01's player
// is the Dorozo.
TEST_F(EquipmentProgramTest, TheViewShowsTheVuduviAndAfterASecondsRestTheDorozoWhichS01Deploys) {
    HeadlessRun run(Options(), kOwnUserRoot);
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(ToTheHeadquartersMenu(run.app)) << testing::PrintToString(run.trace.Lines());
    GameDataMgr* data = GameDataMgr::GetInstance();
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->GetSelectedSoldier(0), 0) << "the Vuduvi";
    const int32_t rifle = data->FindWeapon(u"Weapon_BasicShoot01");

    UiHQ_3DModelView* view = LiveUi<UiHQ_3DModelView>();
    ASSERT_NE(view, nullptr) << "the model root's soldier view";
    EXPECT_NE(view->SoldierModel(), nullptr) << testing::PrintToString(run.trace.Lines());
    EXPECT_TRUE(view->HasLighting());
    EXPECT_EQ(view->GetSoldierEntry(), 0);
    EXPECT_EQ(view->GetShownWeapon(0), rifle);
    EXPECT_EQ(view->GetStandAnimation(), u"assault_stand");
    EXPECT_TRUE(view->WouldDraw());
    UiHQ_MainStatus* panel = LiveUi<UiHQ_MainStatus>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->TitleText(), u"Soldier");
    EXPECT_EQ(panel->ClassText(), u"Vuduvi");
    EXPECT_EQ(panel->ArmourText(), u"200");
    EXPECT_EQ(panel->SlotLabel(0), u"Weapon 1");
    EXPECT_EQ(panel->WeaponName(0), u"Rifle");
    EXPECT_EQ(panel->WeaponLevelText(0), u"Lv25");
    // Q turns it back, E forward, a fiftieth of a turn-step a frame held.
    Key(run.app, kVkQ, u"KeyQ");
    EXPECT_NEAR(view->GetYaw(), -0.05f, 1e-5f);
    Key(run.app, kVkE, u"KeyE");
    Key(run.app, kVkE, u"KeyE");
    EXPECT_NEAR(view->GetYaw(), 0.05f, 1e-5f);

    // Equipment, soldier type: the list opens on the Vuduvi.
    Tap(run.app, pal::pad::kDpadDown);
    ASSERT_EQ(LiveUi<UiHQ_Main>()->GetSelectedAction(), UiHQ_Main::kEquipment1);
    Tap(run.app, pal::pad::kA, 30);
    ASSERT_NE(LiveUi<UiHQEquipment_Main>(), nullptr);
    Tap(run.app, pal::pad::kA, 30);
    UiHQEquipment_SelectSoldier* select = LiveUi<UiHQEquipment_SelectSoldier>();
    ASSERT_NE(select, nullptr) << testing::PrintToString(run.trace.Lines());
    ASSERT_EQ(select->GetCursor().ItemCount(), 4u);
    EXPECT_EQ(select->GetHighlighted(), 0);
    EXPECT_TRUE(run.trace.Contains("Select_SoldierType_Open") || select->GetVoice().IsPlaying());
    // Two steps down: the Dorozo, not yet shown.
    Tap(run.app, pal::pad::kDpadDown, 2);
    Tap(run.app, pal::pad::kDpadDown, 2);
    EXPECT_EQ(select->GetHighlighted(), 2);
    EXPECT_EQ(view->GetSoldierEntry(), 0) << "no preview while moving";
    auto description = xgs::ui::LockAs<UiHQEquipment_SelectSoldierDescription>(select->GetDescription());
    ASSERT_TRUE(description);
    EXPECT_EQ(description->GetText(), u"Dorozo: the heavy trooper. A hammer, a shield and a cannon; the thickest armour.");
    EXPECT_TRUE(description->HasPicture()) << "the Dorozo's pictures";
    description = {};
    Frames(run.app, 70, 1);
    EXPECT_EQ(view->GetSoldierEntry(), 2) << "shown after a second's rest";
    EXPECT_TRUE(view->IsDualWield());
    EXPECT_NE(view->SoldierModel(), nullptr);
    EXPECT_EQ(panel->ClassText(), u"Dorozo");
    Tap(run.app, pal::pad::kA, 30);
    EXPECT_EQ(LiveUi<UiHQEquipment_SelectSoldier>(), nullptr);
    EXPECT_EQ(data->GetSelectedSoldier(0), 2) << "the Dorozo chosen";
    Tap(run.app, pal::pad::kB, 30);
    ASSERT_EQ(LiveUi<UiHQEquipment_Main>(), nullptr);

    // Start, S01, the difficulty: S01's player is the Dorozo.
    Tap(run.app, pal::pad::kDpadUp);
    ASSERT_EQ(LiveUi<UiHQ_Main>()->GetSelectedAction(), UiHQ_Main::kStart);
    Tap(run.app, pal::pad::kA, 30);
    Tap(run.app, pal::pad::kA, 30);
    Tap(run.app, pal::pad::kA, 1);
    const auto sequenceRuns = [] {
        const MissionMgr* missions = MissionMgr::GetInstance();
        const MissionScript* mission = missions ? missions->GetMission() : nullptr;
        return mission && mission->IsSkippable() && mission->GetState() == MissionScript::kRunning;
    };
    ASSERT_TRUE(FramesUntil(run.app, sequenceRuns, 400, 3));
    Tap(run.app, pal::pad::kStart);
    xgs::game::System* scene = xgs::game::System::GetInstance();
    EXPECT_TRUE(FramesUntil(run.app, [&] { return LiveOf<HeavyArmor>(*scene).size() == 1; }, 400, 3));
    EXPECT_TRUE(LiveOf<AssultSoldier>(*scene).empty());
}

// Pixels of the frame's right half that differ from the same frame with
// the soldier view hidden.
int ChangedRightHalf(const testsupport::ProbedApplication& app, const std::vector<uint8_t>& hidden) {
    int count = 0;
    for (uint32_t y = 0; y < app.height; ++y)
        for (uint32_t x = app.width / 2; x < app.width; ++x) {
            const size_t i = (static_cast<size_t>(y) * app.width + x) * 4;
            if (i + 2 >= hidden.size() || i + 2 >= app.back.size()) continue;
            const int d = std::abs(app.back[i] - hidden[i]) + std::abs(app.back[i + 1] - hidden[i + 1]) +
                          std::abs(app.back[i + 2] - hidden[i + 2]);
            if (d > 24) ++count;
        }
    return count;
}

class EquipmentGlTest : public EquipmentProgramTest {};

// Drawn for real: the Vuduvi stands in the right half of the headquarters
// frame (hiding the view takes it away there) and the left half keeps the
// menu.
TEST_F(EquipmentGlTest, TheLitVuduviStandsInTheRightHalfBesideTheMenu) {
    ASSERT_NE(StartProgram("gl-offscreen"), nullptr);
    testsupport::ProbedApplication& app = *m_app;
    // Only the frames before the reads are drawn.
    app.draw = false;
    ASSERT_TRUE(ToTheHeadquartersMenu(app));
    FramesBeforeRead(app, 18, 1);
    ASSERT_NE(LiveUi<UiHQ_3DModelView>(), nullptr);
    int32_t hide = 2;
    xgs::ui::System::GetInstance()->SendMessage(6, &hide);
    app.probe = true;
    Frames(app, 2, 1);
    const std::vector<uint8_t> hidden = app.back;
    int32_t show = 0;
    xgs::ui::System::GetInstance()->SendMessage(6, &show);
    Frames(app, 2, 1);
    programgl::WritePicture("VEXARA_TEST_HQ_PPM", app);
    EXPECT_GT(ChangedRightHalf(app, hidden), programgl::FrameShare(app, 0.01)) << "the soldier drawn beside the menu";
}

}  // namespace equipment_program_test
