// The headquarters between missions as a player walks it with a pad, on the
// sample data with the game flow, the UI system and the store services
// plugged in as the program's entry plugs them: after the loads the menu
// opens with its six buttons; the description follows the highlight;
// Return asks and No (here cancel) keeps the menu; a second decide during
// the press opens nothing more; cancel backs out of the mission list and of
// the difficulty (the mission stays stored); the mission list shows each
// mission's thumbnail and the medals' shine, holding up stops at the first
// mission and a fresh press wraps; a stored Hardest is highlighted; Start,
// S01 and Hard run S01 on Hard. Headless with a pad on the null GPU backend.
#include <gtest/gtest.h>

#include <string>

#include "GameFlowProgramRig.h"
#include "ProgramGlRig.h"
#include "flow/gamedata/GameDataMgr.h"
#include "flow/host/GameFlowStartup.h"
#include "flow/store/StoreSystemService.h"
#include "platform/pad/Pad.h"
#include "script/mission/MissionMgr.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/UiStartup.h"
#include "ui/framework/dialogs/UiCommonDialog_Message.h"
#include "ui/hq/UiHQ_Main.h"
#include "ui/hq/UiHQ_MissionDifficulty.h"
#include "ui/hq/UiHQ_MissionMedal.h"
#include "ui/hq/UiHQ_MissionSelect.h"
#include "ui/screens/UiModeSelect.h"
#include "ui/screens/UiTitle.h"

namespace headquarters_program_test {

using programgl::LiveUi;

template <typename T>
int LiveCount() {
    int count = 0;
    if (xgs::ui::System* ui = xgs::ui::System::GetInstance())
        for (const xgs::ui::ObjectHandle& object : ui->LiveObjects())
            if (auto* typed = dynamic_cast<T*>(object.Get()); typed && !typed->IsClosed()) ++count;
    return count;
}

// The program with its game flow, UI and store services (the shared rig).
class HeadquartersProgramTest : public programgl::GameFlowProgramTest {
protected:
    // One frame with the buttons down, then `after` frames with none.
    void Tap(testsupport::ProbedApplication& app, uint16_t buttons, int after = 12) { TapPad(app, buttons, after); }
    static std::u16string Description() {
        UiHQ_Main* menu = LiveUi<UiHQ_Main>();
        auto description = menu ? xgs::ui::LockAs<UiHQ_MainDescription>(menu->GetDescription())
                                : xgs::ui::LockedAs<UiHQ_MainDescription>{};
        return description ? description->GetText() : u"(none)";
    }

    uint32_t m_packet = 0;
};

TEST_F(HeadquartersProgramTest, APlayerPicksS01AndHardThereAndS01RunsOnHard) {
    HeadlessRun run(Options(), kOwnUserRoot);
    ASSERT_TRUE(run.Started());
    // Start on the title, the save-slot list closed as a chosen slot would
    // close it (its own tests choose slots), then A on the mode select and
    // on one player: the headquarters opens.
    ASSERT_TRUE(ToTheHeadquartersMenu(run.app)) << testing::PrintToString(run.trace.Lines());
    UiHQ_Main* menu = LiveUi<UiHQ_Main>();
    ASSERT_EQ(menu->GetCursor().ItemCount(), 6u) << "one player";
    EXPECT_EQ(menu->GetCursor().GetButton(0).label, u"Start a mission");
    EXPECT_EQ(menu->GetCursor().GetItem(5)->rect.y, UiHQ_Main::kReturnY);
    EXPECT_EQ(Description(), u"Choose a mission and its difficulty, then deploy.");
    EXPECT_EQ(MissionMgr::GetInstance()->GetMission(), nullptr) << "no mission before the choice";

    // Down to Equipment, then to Return; Return asks, cancel keeps the menu.
    Tap(run.app, pal::pad::kDpadDown);
    EXPECT_EQ(menu->GetSelectedAction(), UiHQ_Main::kEquipment1);
    EXPECT_EQ(Description(), u"Choose the soldier and the weapons to carry.");
    for (int i = 0; i < 4; ++i) Tap(run.app, pal::pad::kDpadDown);
    EXPECT_EQ(menu->GetSelectedAction(), UiHQ_Main::kReturnTitle);
    Tap(run.app, pal::pad::kA, 30);
    UiCommonDialog_Message* question = LiveUi<UiCommonDialog_Message>();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->GetMessage(), u"Return to the title? Progress not saved is lost.");
    EXPECT_EQ(question->GetCursor().GetIndex(), 1) << "No first";
    Tap(run.app, pal::pad::kB, 30);
    EXPECT_EQ(LiveUi<UiCommonDialog_Message>(), nullptr);
    ASSERT_EQ(LiveUi<UiHQ_Main>(), menu) << "the menu stays";
    EXPECT_FALSE(run.trace.Contains("MainScript: headquarters"));

    // Back up to Start; a second decide during the press opens nothing more.
    for (int i = 0; i < 5; ++i) Tap(run.app, pal::pad::kDpadUp);
    EXPECT_EQ(menu->GetSelectedAction(), UiHQ_Main::kStart);
    Tap(run.app, pal::pad::kA, 2);
    Tap(run.app, pal::pad::kA, 30);
    EXPECT_EQ(LiveCount<UiHQ_MissionSelect>(), 1);
    UiHQ_MissionSelect* select = LiveUi<UiHQ_MissionSelect>();
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->GetStates(), std::vector<int32_t>{hq::kPlayable}) << "a fresh save lists S01 alone";
    EXPECT_EQ(select->GetCursor().GetButton(0).label, u"1.First sortie");
    auto description = xgs::ui::LockAs<UiHQ_MissionDescription>(select->GetDescription());
    ASSERT_TRUE(description);
    EXPECT_EQ(description->GetText(), u"Sample mission 1: ants on the sample map. Defeat every enemy.");
    EXPECT_EQ(description->GetImageName(), u"S01.dds");
    EXPECT_TRUE(description->HasImage()) << "the sample's thumbnail archive";
    EXPECT_FLOAT_EQ(description->GetImageAspect(), 96.0f / 256.0f);
    auto medals = xgs::ui::LockAs<UiHQ_MissionMedal>(select->GetMedals());
    ASSERT_TRUE(medals);
    EXPECT_TRUE(medals->HasModels()) << "the sample's medal models";
    const float shine = medals->GetMedalTrackTime();
    EXPECT_GE(shine, 0.0f) << "the medal's material track plays";
    description = {};
    medals = {};
    Frames(run.app, 10, 1);
    medals = xgs::ui::LockAs<UiHQ_MissionMedal>(select->GetMedals());
    ASSERT_TRUE(medals);
    EXPECT_NE(medals->GetMedalTrackTime(), shine) << "and moves on";
    medals = {};

    // Cancel backs out to the menu.
    Tap(run.app, pal::pad::kB, 30);
    EXPECT_EQ(LiveUi<UiHQ_MissionSelect>(), nullptr);
    ASSERT_EQ(LiveUi<UiHQ_Main>(), menu);

    // With S01 and S02 cleared all three are listed. Held up stops at the
    // first; a fresh press wraps to the last. Each highlight shows its own
    // thumbnail.
    GameDataMgr* data = GameDataMgr::GetInstance();
    data->Progress().clears[0][0] = 0x2;
    data->Progress().clears[0][1] = 0x2;
    data->SetDifficulty(3);
    Tap(run.app, pal::pad::kA, 30);
    select = LiveUi<UiHQ_MissionSelect>();
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->GetStates(), (std::vector<int32_t>{hq::kPlayable, hq::kPlayable, hq::kPlayable}));
    const auto highlighted = [&] { return select->GetCursor().GetIndex(); };
    const auto image = [&] {
        auto shown = xgs::ui::LockAs<UiHQ_MissionDescription>(select->GetDescription());
        return shown ? shown->GetImageName() : u"(none)";
    };
    Tap(run.app, pal::pad::kDpadDown);
    Tap(run.app, pal::pad::kDpadDown);
    EXPECT_EQ(highlighted(), 2);
    EXPECT_EQ(image(), u"S03.dds");
    pal::pad::State held;
    held.buttons = pal::pad::kDpadUp;
    bool atTheFirst = false, wrapped = false;
    for (int i = 0; i < 120; ++i) {
        held.packet = ++m_packet;
        m_pads.Set(0, held);
        Frames(run.app, 1, 1);
        wrapped = wrapped || (atTheFirst && highlighted() != 0);
        atTheFirst = atTheFirst || highlighted() == 0;
    }
    EXPECT_TRUE(atTheFirst);
    EXPECT_FALSE(wrapped) << "held up stops at the first mission";
    EXPECT_EQ(image(), u"S01.dds");
    m_pads.Set(0, pal::pad::State{++m_packet});
    Frames(run.app, 4, 1);
    Tap(run.app, pal::pad::kDpadUp);
    EXPECT_EQ(highlighted(), 2) << "a fresh press wraps";
    Tap(run.app, pal::pad::kDpadUp);
    Tap(run.app, pal::pad::kDpadUp);
    ASSERT_EQ(highlighted(), 0);

    // S01; the difficulty opens on the stored one (3, Hardest); cancel
    // keeps S01 stored and the list open.
    Tap(run.app, pal::pad::kA, 30);
    UiHQ_MissionDifficulty* difficulty = LiveUi<UiHQ_MissionDifficulty>();
    ASSERT_NE(difficulty, nullptr);
    EXPECT_EQ(difficulty->GetHighlighted(), 3);
    EXPECT_EQ(difficulty->GetCursor().GetButton(difficulty->GetCursor().GetIndex()).label, u"Hardest");
    EXPECT_EQ(data->GetMissionIndex(), 0);
    Tap(run.app, pal::pad::kB, 30);
    EXPECT_EQ(LiveUi<UiHQ_MissionDifficulty>(), nullptr);
    EXPECT_NE(LiveUi<UiHQ_MissionSelect>(), nullptr) << "the list stayed open";

    // Again, to Hard and decide: S01 runs on Hard.
    Tap(run.app, pal::pad::kA, 30);
    difficulty = LiveUi<UiHQ_MissionDifficulty>();
    ASSERT_NE(difficulty, nullptr);
    for (int i = 0; i < 5 && difficulty->GetHighlighted() != 2; ++i)
        Tap(run.app, difficulty->GetHighlighted() < 2 ? pal::pad::kDpadDown : pal::pad::kDpadUp);
    EXPECT_EQ(difficulty->GetHighlighted(), 2);
    Tap(run.app, pal::pad::kA, 1);
    ASSERT_TRUE(FramesUntil(run.app, [&] { return run.trace.Contains("MainScript: headquarters 0"); }, 120));
    ASSERT_TRUE(FramesUntil(run.app, [] {
        const MissionMgr* missions = MissionMgr::GetInstance();
        return missions && missions->GetMission() && missions->GetMission()->GetState() != MissionScript::kNone;
    }, 400, 3));
    EXPECT_EQ(data->GetMissionIndex(), 0);
    EXPECT_EQ(data->GetDifficulty(), 2);
    EXPECT_EQ(data->Progress().lastDifficulty, 2) << "the saved copy too";
    EXPECT_EQ(LiveUi<UiHQ_Main>(), nullptr) << "every headquarters screen closed";
}

}  // namespace headquarters_program_test
