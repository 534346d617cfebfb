// The headquarters' Status and the equipment menu's colours and armour as a
// player uses them in the program on its sample data, with a pad: Status
// lists the play time and play counts and B closes it; Equipment, Colours:
// right previews the next primary chip on the soldier view (message 5), A
// chooses it at once, B closes; Armour: Choose durability, left three
// times, A: the setting is stored, and the Vuduvi of the next S01 starts
// with the durability it shows. A cleared S01 raises the play count and time Status
// shows, and a chosen chip is still chosen when the program starts again on
// the saved slot. Headless on the null GPU backend.
#include <gtest/gtest.h>

#include <vector>

#include "GameFlowProgramRig.h"
#include "ProgramGlRig.h"
#include "flow/gamedata/GameDataMgr.h"
#include "flow/host/GameFlowStartup.h"
#include "flow/store/AchievementUtility.h"
#include "flow/store/StoreSystemService.h"
#include "game/soldiers/AssultSoldier.h"
#include "platform/pad/Pad.h"
#include "script/mission/MissionMgr.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/UiStartup.h"
#include "ui/hq/HqColour.h"
#include "ui/hq/UiHQ_3DModelView.h"
#include "ui/hq/UiHQEquipment_AdjustDurability.h"
#include "ui/hq/UiHQEquipment_ChangeColor.h"
#include "ui/hq/UiHQEquipment_Main.h"
#include "ui/hq/UiHQ_GameStatus.h"
#include "ui/hq/UiHQ_Main.h"

namespace status_colour_armour_program_test {

using programgl::LiveOf;
using programgl::LiveUi;

// What a soldier view would take: the colour previews.
class PreviewWatch : public xgs::ui::Object {
public:
    explicit PreviewWatch(InitParamBase& param) : Object(param) {}
    void Update(const UpdateParam&) override {}
    void Draw(xgl::gs::Context&) override {}
    bool OnMessage(uint32_t type, void* message) override {
        if (type == hq::kMessageColourPreview) last = *static_cast<const hq::ColourPreview*>(message);
        return true;
    }
    hq::ColourPreview last;
};

// The program with its game flow, UI and store services (the shared rig).
class StatusColourArmourProgramTest : public programgl::GameFlowProgramTest {
protected:
    // The achievements service counts the play time, as in the program.
    void InstallLayers() override {
        InstallAchievementService();
        GameFlowProgramTest::InstallLayers();
    }
    void UninstallLayers() override {
        GameFlowProgramTest::UninstallLayers();
        UninstallAchievementService();
    }
    // At the headquarters menu, the pad moves the cursor to that action
    // (a bounded walk) and decides.
    void OpenAction(testsupport::ProbedApplication& app, UiHQ_Main::Action action) {
        for (int i = 0; i < 8; ++i) {
            UiHQ_Main* hqMenu = LiveUi<UiHQ_Main>();
            ASSERT_NE(hqMenu, nullptr);
            if (hqMenu->GetSelectedAction() == action) break;
            TapPad(app, hqMenu->GetSelectedAction() < action ? pal::pad::kDpadDown : pal::pad::kDpadUp);
        }
        ASSERT_EQ(LiveUi<UiHQ_Main>()->GetSelectedAction(), action);
        TapPad(app, pal::pad::kA, 30);
    }
    // From the headquarters menu into Equipment, Colours.
    UiHQEquipment_ChangeColor* OpenColours(testsupport::ProbedApplication& app) {
        OpenAction(app, UiHQ_Main::kEquipment1);
        UiHQEquipment_Main* menu = LiveUi<UiHQEquipment_Main>();
        EXPECT_NE(menu, nullptr);
        if (!menu) return nullptr;
        for (int i = 0; i < 8 && menu->GetHighlighted() != UiHQEquipment_Main::kItemColour; ++i)
            TapPad(app, pal::pad::kDpadDown);
        EXPECT_EQ(menu->GetHighlighted(), UiHQEquipment_Main::kItemColour);
        TapPad(app, pal::pad::kA, 30);
        return LiveUi<UiHQEquipment_ChangeColor>();
    }
    // What Status shows now: the play count of the Vuduvi and the play
    // time, Status opened from the headquarters menu and closed with B.
    struct Shown {
        std::u16string count, time;
    };
    Shown StatusValues(testsupport::ProbedApplication& app) {
        OpenAction(app, UiHQ_Main::kStatus);
        UiHQ_GameStatus* status = LiveUi<UiHQ_GameStatus>();
        EXPECT_NE(status, nullptr);
        Shown shown;
        if (status) shown = {status->GetValueText(u"VuduviPlayCount"), status->GetValueText(u"FrameCount")};
        TapPad(app, pal::pad::kB, 30);
        EXPECT_EQ(LiveUi<UiHQ_GameStatus>(), nullptr);
        return shown;
    }
};

TEST_F(StatusColourArmourProgramTest, StatusListsTheFiguresColoursPreviewAndTheArmourSettingReachesS01) {
    HeadlessRun run(Options(), kOwnUserRoot);
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(ToTheHeadquartersMenu(run.app)) << testing::PrintToString(run.trace.Lines());
    Frames(run.app, 12, 1);
    GameDataMgr* data = GameDataMgr::GetInstance();
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->GetSelectedSoldier(0), 0) << "the Vuduvi";

    // Status: the list of the figures; B closes it.
    TapPad(run.app, pal::pad::kDpadDown);
    TapPad(run.app, pal::pad::kDpadDown);
    ASSERT_EQ(LiveUi<UiHQ_Main>()->GetSelectedAction(), UiHQ_Main::kStatus);
    TapPad(run.app, pal::pad::kA, 30);
    UiHQ_GameStatus* status = LiveUi<UiHQ_GameStatus>();
    ASSERT_NE(status, nullptr) << testing::PrintToString(run.trace.Lines());
    EXPECT_TRUE(status->HasAchievementFile());
    EXPECT_GE(status->GetListedRows(), 44) << "play time, play counts, ratios, collections, elevation";
    TapPad(run.app, pal::pad::kDpadDown);
    EXPECT_FLOAT_EQ(status->GetScrollTarget(), 32.0f);
    TapPad(run.app, pal::pad::kB, 30);
    EXPECT_EQ(LiveUi<UiHQ_GameStatus>(), nullptr);

    // Equipment, Colours: the next primary chip previewed, then chosen.
    TapPad(run.app, pal::pad::kDpadUp);
    ASSERT_EQ(LiveUi<UiHQ_Main>()->GetSelectedAction(), UiHQ_Main::kEquipment1);
    TapPad(run.app, pal::pad::kA, 30);
    UiHQEquipment_Main* menu = LiveUi<UiHQEquipment_Main>();
    ASSERT_NE(menu, nullptr);
    // Past the soldier and the weapon slots (the third shown fixed).
    for (int i = 0; i < 6 && menu->GetHighlighted() != UiHQEquipment_Main::kItemColour; ++i)
        TapPad(run.app, pal::pad::kDpadDown);
    ASSERT_EQ(menu->GetHighlighted(), UiHQEquipment_Main::kItemColour);
    xgs::ui::ObjectWeak watchHandle = xgs::ui::System::GetInstance()->Create<PreviewWatch>();
    TapPad(run.app, pal::pad::kA, 30);
    UiHQEquipment_ChangeColor* colours = LiveUi<UiHQEquipment_ChangeColor>();
    ASSERT_NE(colours, nullptr) << testing::PrintToString(run.trace.Lines());
    EXPECT_TRUE(colours->HasChips()) << "the sample's chip";
    const ColorRecord& primary = data->EquipmentRecord().loadouts[0].colours[0][0];
    const int32_t before = primary.selected;
    TapPad(run.app, pal::pad::kDpadRight);
    const int32_t next = (before + 1) % hq::kPaletteColours;
    EXPECT_EQ(colours->GetPreviewed(), next);
    auto watch = xgs::ui::LockAs<PreviewWatch>(watchHandle);
    ASSERT_TRUE(watch);
    EXPECT_EQ(watch->last.index, 1) << "the pair ends with the chosen secondary";
    watch = {};
    // The headquarters' own soldier view wears the highlighted chip.
    const UiHQ_3DModelView* view = LiveUi<UiHQ_3DModelView>();
    ASSERT_NE(view, nullptr);
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(view->GetColour(0)[c], primary.colours[next][c]) << c;
    TapPad(run.app, pal::pad::kA, 30);
    EXPECT_EQ(primary.selected, next) << "chosen at once";
    TapPad(run.app, pal::pad::kB, 30);
    EXPECT_EQ(LiveUi<UiHQEquipment_ChangeColor>(), nullptr);

    // Armour: twenty points collected; choose durability, three steps down.
    data->EquipmentRecord().armourItems[0] = 20;
    data->EquipmentRecord().loadouts[0].durability[0] = 20;
    TapPad(run.app, pal::pad::kDpadDown);
    ASSERT_EQ(menu->GetHighlighted(), UiHQEquipment_Main::kItemArmour);
    TapPad(run.app, pal::pad::kA, 30);
    UiHQEquipment_AdjustDurability* armour = LiveUi<UiHQEquipment_AdjustDurability>();
    ASSERT_NE(armour, nullptr);
    TapPad(run.app, pal::pad::kDpadDown);
    TapPad(run.app, pal::pad::kA);
    ASSERT_EQ(armour->GetMode(), UiHQEquipment_AdjustDurability::kEditing);
    for (int i = 0; i < 3; ++i) TapPad(run.app, pal::pad::kDpadLeft);
    TapPad(run.app, pal::pad::kA, 30);
    EXPECT_EQ(LiveUi<UiHQEquipment_AdjustDurability>(), nullptr);
    EXPECT_EQ(data->EquipmentRecord().loadouts[0].durability[0], 17);
    EXPECT_EQ(data->Progress().armourRaises[0][0], 1);
    TapPad(run.app, pal::pad::kB, 30);
    ASSERT_NE(LiveUi<UiHQ_Main>(), nullptr);

    // S01: the Vuduvi starts with 200 + 17 x 1.
    TapPad(run.app, pal::pad::kDpadUp);
    ASSERT_TRUE(ThroughTheHeadquarters(run.app));
    const auto sequenceRuns = [] {
        const MissionMgr* missions = MissionMgr::GetInstance();
        const MissionScript* mission = missions ? missions->GetMission() : nullptr;
        return mission && mission->IsSkippable() && mission->GetState() == MissionScript::kRunning;
    };
    ASSERT_TRUE(FramesUntil(run.app, sequenceRuns, 400, 3));
    TapPad(run.app, pal::pad::kStart);
    xgs::game::System* scene = xgs::game::System::GetInstance();
    ASSERT_TRUE(FramesUntil(run.app, [&] { return LiveOf<AssultSoldier>(*scene).size() == 1; }, 600, 3));
    EXPECT_FLOAT_EQ(LiveOf<AssultSoldier>(*scene)[0]->maxDurability, 217.0f);
}

TEST_F(StatusColourArmourProgramTest, AClearedS01RaisesTheStatusPlayCountAndTheChosenChipOutlivesARestart) {
    HeadlessEnv env(kOwnUserRoot);
    testsupport::TraceCapture trace;
    int32_t chosen = -1;
    Shown before;
    {
        testsupport::ProbedApplication app(Options());
        ASSERT_TRUE(app.IsStarted());
        ASSERT_TRUE(ToTheHeadquartersMenu(app)) << testing::PrintToString(trace.Lines());
        Frames(app, 12, 1);
        before = StatusValues(app);
        EXPECT_EQ(before.count, u"0") << "no sortie yet";

        // The next primary chip chosen; B back to the headquarters menu.
        UiHQEquipment_ChangeColor* colours = OpenColours(app);
        ASSERT_NE(colours, nullptr) << testing::PrintToString(trace.Lines());
        GameDataMgr* data = GameDataMgr::GetInstance();
        const ColorRecord& primary = data->EquipmentRecord().loadouts[0].colours[0][0];
        chosen = (primary.selected + 1) % hq::kPaletteColours;
        TapPad(app, pal::pad::kDpadRight);
        TapPad(app, pal::pad::kA, 30);
        ASSERT_EQ(primary.selected, chosen);
        TapPad(app, pal::pad::kB, 30);
        TapPad(app, pal::pad::kB, 30);
        ASSERT_NE(LiveUi<UiHQ_Main>(), nullptr);

        // Start: S01 played and cleared (its ants killed, the sequence
        // skipped with Start, the result closed with A), then saved.
        OpenAction(app, UiHQ_Main::kStart);
        ASSERT_TRUE(ClearS01ToTheSave(app, trace)) << testing::PrintToString(trace.Lines());
        ASSERT_TRUE(FramesUntil(app, [] { return LiveUi<UiHQ_Main>() != nullptr; }, 600, 1))
            << "the headquarters again";
        Frames(app, 12, 1);
        const UiHQ_Main* hqMenu = LiveUi<UiHQ_Main>();
        ASSERT_FALSE(hqMenu->GetCursor().IsDeciding() || hqMenu->IsDecisionPending() || hqMenu->IsCovered())
            << "no press of the result screen's reached the new menu";
        const Shown after = StatusValues(app);
        EXPECT_EQ(after.count, u"1") << "one sortie of the Vuduvi";
        EXPECT_NE(after.time, before.time) << "the mission's time is played time";
        EXPECT_FALSE(after.time.empty());
    }

    // Started again on the saved slot: the chip is still the chosen one,
    // the colour screen opens on it, and the count and play time are kept.
    trace.Clear();
    {
        testsupport::ProbedApplication app(Options());
        ASSERT_TRUE(app.IsStarted());
        ASSERT_TRUE(ToTheHeadquartersMenu(app, true)) << testing::PrintToString(trace.Lines());
        Frames(app, 12, 1);
        GameDataMgr* data = GameDataMgr::GetInstance();
        EXPECT_EQ(data->EquipmentRecord().loadouts[0].colours[0][0].selected, chosen);
        UiHQEquipment_ChangeColor* colours = OpenColours(app);
        ASSERT_NE(colours, nullptr);
        EXPECT_EQ(colours->GetPreviewed(), chosen) << "the screen starts on the chosen primary";
        TapPad(app, pal::pad::kB, 30);
        TapPad(app, pal::pad::kB, 30);
        const Shown saved = StatusValues(app);
        EXPECT_EQ(saved.count, u"1") << "the saved achievements";
        EXPECT_NE(saved.time, before.time) << "the saved play time";
    }
}

}  // namespace status_colour_armour_program_test
