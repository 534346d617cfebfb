// The menus' 3-D scenes as the program shows them on its sample data, with
// the game flow, the UI system and the store services plugged in as the
// program's entry plugs them: winning S01 brings up the clear jingle's
// banner, which has gone when the result screen comes and stays gone when
// S02's ants arrive; "ui_3dmodel" by name shows the menu soldier in its menu pose
// turning; a win of the mode's last mission plays the ending's credits,
// once its result screen has closed, to their end (the flow waits for
// them). Headless with a pad on the null GPU backend; the headquarters is
// walked with the pad's decide between missions.
#include <gtest/gtest.h>

#include <string>

#include "GameFlowProgramRig.h"
#include "ProgramGlRig.h"
#include "animation_physics/animation/AnimationModel.h"
#include "flow/gamedata/GameDataMgr.h"
#include "flow/host/GameFlowStartup.h"
#include "flow/store/StoreSystemService.h"
#include "game/enemies/insects/GiantAnt.h"
#include "game/soldiers/AssultSoldier.h"
#include "platform/pad/Pad.h"
#include "script/mission/MissionMgr.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/UiStartup.h"
#include "ui/framework/scenes/Ui3DModelView.h"
#include "ui/framework/scenes/UiBG.h"
#include "ui/screens/UiMissionResult_Main.h"
#include "ui/screens/UiSlotSelect_Main.h"

namespace menu_scene_program_test {

using programgl::LiveOf;
using programgl::LiveUi;

// The program with its game flow, UI and store services (the shared rig).
class MenuSceneProgramTest : public programgl::GameFlowProgramTest {
protected:
    // Skips S01's sequence with Start and waits for the player and the ants.
    bool ToTheAnts(testsupport::ProbedApplication& app) {
        const auto sequenceRuns = [] {
            const MissionMgr* missions = MissionMgr::GetInstance();
            const MissionScript* mission = missions ? missions->GetMission() : nullptr;
            return mission && mission->IsSkippable() && mission->GetState() == MissionScript::kRunning;
        };
        if (!ThroughTheHeadquarters(app) || !FramesUntil(app, sequenceRuns, 400)) return false;
        pal::pad::State start;
        start.packet = 1;
        start.buttons = pal::pad::kStart;
        m_pads.Set(0, start);
        Frames(app, 2, 1);
        m_pads.Set(0, pal::pad::State{2});
        xgs::game::System* scene = xgs::game::System::GetInstance();
        return FramesUntil(app, [&] {
            return LiveOf<AssultSoldier>(*scene).size() == 1 && LiveOf<GiantAnt>(*scene).size() == 3;
        }, 400, 3);
    }
    // The pad's decide (A) for two frames, then released.
    void Decide(testsupport::ProbedApplication& app) {
        pal::pad::State decide;
        decide.packet = 10;
        decide.buttons = pal::pad::kA;
        m_pads.Set(0, decide);
        Frames(app, 2, 1);
        m_pads.Set(0, pal::pad::State{11});
    }
    void KillTheAnts() {
        for (GiantAnt* ant : LiveOf<GiantAnt>(*xgs::game::System::GetInstance())) ant->Kill();
    }
};

TEST_F(MenuSceneProgramTest, TheClearBannerComesWithTheWinAndGoesBeforeTheNextMission) {
    HeadlessRun run(Options(), kOwnUserRoot);
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(ToTheAnts(run.app)) << testing::PrintToString(run.trace.Lines());
    EXPECT_EQ(LiveUi<UiBG_MissionClear>(), nullptr);
    KillTheAnts();
    ASSERT_TRUE(FramesUntil(run.app, [&] { return run.trace.Contains("MainScript: mission result 1"); }, 300, 3));
    ASSERT_TRUE(FramesUntil(run.app, [] { return LiveUi<UiBG_MissionClear>() != nullptr; }, 10, 1));
    UiBG_MissionClear* banner = LiveUi<UiBG_MissionClear>();
    EXPECT_EQ(banner->GetLayer(), 2);
    EXPECT_GE(banner->GetMainLayer(), 0) << "the sample banner zooms in on its set main";
    ASSERT_NE(banner->Scene().Model(), nullptr);
    EXPECT_TRUE(banner->Scene().HasTrack()) << "the letters glow";
    EXPECT_FALSE(run.trace.Contains("MainScript: saved")) << "shown before the clear is booked";
    // The result screen follows the banner; decide (the pad's A) goes on.
    ASSERT_TRUE(FramesUntil(run.app, [] { return LiveUi<UiMissionResult_Main>() != nullptr; }, 300, 3));
    EXPECT_EQ(LiveUi<UiBG_MissionClear>(), nullptr) << "the banner has gone before the results";
    Frames(run.app, 20, 1);
    Decide(run.app);
    // S02: a queen and four biters; the banner is not back.
    ASSERT_TRUE(FramesUntil(run.app, [&] { return run.trace.Contains("MainScript: saved"); }, 300, 3));
    xgs::game::System* scene = xgs::game::System::GetInstance();
    ASSERT_TRUE(ThroughTheHeadquarters(run.app)) << "the headquarters again, S02 chosen";
    ASSERT_TRUE(FramesUntil(run.app, [&] { return LiveOf<GiantAnt>(*scene).size() == 5; }, 600, 3));
    EXPECT_EQ(GameDataMgr::GetInstance()->GetMissionIndex(), 1);
    EXPECT_EQ(LiveUi<UiBG_MissionClear>(), nullptr);

    // The menu soldier by its name, as "ui_create ui_3dmodel" makes it.
    xgs::ui::ObjectInitParamBase param;
    ASSERT_TRUE(xgs::ui::System::GetInstance()->CreateObject(u"ui_3dmodel", param).Lock());
    Frames(run.app, 60, 1);
    Ui3DModelView* view = LiveUi<Ui3DModelView>();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->Model(), nullptr) << "app:/MenuObject/ArmySoldier.tpo";
    ASSERT_GE(view->GetLayer(), 0);
    xgl::anm::CASController& controller = view->Model()->Controller();
    EXPECT_EQ(controller.GetLayer(view->GetLayer())->animation,
              controller.GetAnimationIndex(view->GetLayer(), u"assault2_menu2", false));
    // A second a turn of a radian.
    EXPECT_NEAR(view->GetAngle(), 1.0f, 0.05f);
}

class MenuSceneGlTest : public MenuSceneProgramTest {};

// Drawn for real: the clear banner stands over the mission's last picture,
// not over black; once the result has closed the picture goes.
TEST_F(MenuSceneGlTest, TheClearBannerStandsOverTheMissionsLastPicture) {
    testsupport::TempDir saves;
    testsupport::ScopedEnv saveRoot("VEXARA_USER_ROOT", saves.Path().c_str());
    testsupport::TraceCapture trace;
    ASSERT_NE(StartProgram("gl-offscreen"), nullptr);
    testsupport::ProbedApplication& app = *m_app;
    app.draw = false;
    ASSERT_TRUE(ToTheAnts(app)) << testing::PrintToString(trace.Lines());
    // The mission drawn until its end.
    app.draw = true;
    Frames(app, 3, 1);
    KillTheAnts();
    ASSERT_TRUE(FramesUntil(app, [&] { return trace.Contains("MainScript: mission result 1"); }, 300, 3));
    ASSERT_TRUE(FramesUntil(app, [] { return LiveUi<UiBG_MissionClear>() != nullptr; }, 10, 1));
    const auto lit = [&] {
        int count = 0;
        for (size_t i = 0; i + 2 < app.back.size(); i += 4)
            count += app.back[i] + app.back[i + 1] + app.back[i + 2] > 60 ? 1 : 0;
        return count;
    };
    app.probe = true;
    Frames(app, 2, 1);
    programgl::WritePicture("VEXARA_TEST_CLEAR_PPM", app);
    EXPECT_GT(lit(), programgl::FrameShare(app, 0.6)) << "the ground and the sky behind the banner";
    // The result over the same picture; decided, the picture goes.
    app.probe = false;
    app.draw = false;
    ASSERT_TRUE(FramesUntil(app, [] { return LiveUi<UiMissionResult_Main>() != nullptr; }, 300, 3));
    Frames(app, 20, 1);
    Decide(app);
    ASSERT_TRUE(FramesUntil(app, [&] { return trace.Contains("MainScript: saved"); }, 300, 3));
    app.probe = true;
    Frames(app, 40, 1);
    EXPECT_LT(lit(), programgl::FrameShare(app, 0.5)) << "the headquarters without the mission behind it";
}

TEST_F(MenuSceneProgramTest, WinningTheLastMissionPlaysTheEndingToItsEnd) {
    HeadlessRun run(Options(), kOwnUserRoot);
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(ToTheAnts(run.app));
    // This win counts as the last mission's.
    GameDataMgr* data = GameDataMgr::GetInstance();
    data->SetMissionIndex(data->GetMissionCount() - 1);
    KillTheAnts();
    // The result screen first, which this test closes as a decide would (a
    // press held on would also skip the ending); the ending rolls after it.
    ASSERT_TRUE(FramesUntil(run.app, [] { return LiveUi<UiMissionResult_Main>() != nullptr; }, 400, 3));
    EXPECT_EQ(LiveUi<UiBG_Ending>(), nullptr) << "no credits behind the results";
    if (UiMissionResult_Main* results = LiveUi<UiMissionResult_Main>()) {
        xgs::ui::ObjectWeak weak = results->GetWeakSelf();
        ui::CloseAndRelease(weak);
    }
    ASSERT_TRUE(FramesUntil(run.app, [] { return LiveUi<UiBG_Ending>() != nullptr; }, 60, 1));
    UiBG_Ending* ending = LiveUi<UiBG_Ending>();
    EXPECT_TRUE(ending->ClosesAtEnd());
    EXPECT_TRUE(ending->ClosesOnInput()) << "endings can always be skipped";
    ASSERT_GE(ending->GetDefaultLayer(), 0) << "the credits roll on main";
    EXPECT_FLOAT_EQ(ending->Scene().Model()->Controller().GetLayer(ending->GetDefaultLayer())->speed, 1.0f)
        << "600 frames of credits to 600 frames of music";
    // The flow waits for the credits (600 frames: 200 frames of three).
    int frames = 0;
    while (LiveUi<UiBG_Ending>() != nullptr && frames < 400) {
        EXPECT_FALSE(run.trace.Contains("MainScript: ending"));
        Frames(run.app, 1, 3);
        ++frames;
    }
    EXPECT_GE(frames, 150);
    EXPECT_LT(frames, 400);
    EXPECT_TRUE(FramesUntil(run.app, [&] { return run.trace.Contains("MainScript: ending"); }, 30, 1));
}

}  // namespace menu_scene_program_test
