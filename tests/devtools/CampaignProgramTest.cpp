// The campaign as a player comes back to it: the program is started, stopped
// and started again on one user folder, and each start's game flow goes on
// from what the last one saved. A save that stands at mission 2 (S03) on
// difficulty 3 starts S03 at difficulty 3 with the saved options, volumes
// and sortie count; clearing it saves the next mission's (S04) position with
// S03's clear; a saved mission outside the mode's missions starts mission 0
// with a trace line.
// And the whole campaign as a player plays it, with the program's layers as
// its entry plugs them in and a pad: a new game in slot 0, then S01 to S08
// in order from the headquarters at Normal, each fought a few seconds and
// won by the console's kill command, its result closed, saved, and the
// headquarters listing the next; after S08 the ending's credits roll and the
// flow goes back to the title, whose slot 0 lists all eight missions. The
// trace of the run names no missing texture, custom parameter, text or
// other thing not found.
// Headless on the null GPU backend with the sound on a capture sink.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "GameFlowProgramRig.h"
#include "ProgramGlRig.h"
#include "audio_media/sound/SoundController.h"
#include "flow/gamedata/GameDataMgr.h"
#include "flow/host/GameFlowStartup.h"
#include "flow/save/SaveDataJobs.h"
#include "flow/save/SystemSettings.h"
#include "flow/store/AchievementUtility.h"
#include "flow/store/StoreSystemService.h"
#include "game/enemies/insects/GiantAnt.h"
#include "game/enemies/nests/AntHill.h"
#include "game/objects/TeamManager.h"
#include "game/soldiers/SoldierBase.h"
#include "net/sync/NetworkStartup.h"
#include "platform/soundkit/SoundKit.h"
#include "script/mission/MissionMgr.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/UiStartup.h"
#include "ui/framework/dialogs/UiCommonDialog_Message.h"
#include "ui/framework/dialogs/UiCommon_Softkeyboard.h"
#include "ui/framework/scenes/UiBG.h"
#include "ui/hq/UiHQ_Main.h"
#include "ui/hq/UiHQ_MissionDifficulty.h"
#include "ui/hq/UiHQ_MissionSelect.h"
#include "ui/screens/UiMissionResult_Main.h"
#include "ui/screens/UiModeSelect.h"
#include "ui/screens/UiSlotSelect_Main.h"
#include "ui/screens/UiTitle.h"

namespace campaign_program_test {

using programgl::LiveOf;

constexpr char16_t kNickname[] = u"Tester";

class CampaignProgramTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return nullptr; }
    unsigned Layers() const override { return kPlayerGame | kCapturedSound; }
    void InstallLayers() override { InstallGameFlow(); }
    void UninstallLayers() override { UninstallGameFlow(); }

    // Frames of a started program until its game flow runs a mission (after
    // its loads): the game data then, or null (a failure recorded).
    GameDataMgr* UntilAMissionRuns(testsupport::ProbedApplication& app) {
        EXPECT_TRUE(app.IsStarted());
        const bool runs = app.IsStarted() && FramesUntil(app, [] {
            const MissionMgr* missions = MissionMgr::GetInstance();
            return missions && missions->GetMission() &&
                   missions->GetMission()->GetState() != MissionScript::kNone;
        }, 200, 3);
        EXPECT_TRUE(runs) << "the game flow runs a mission";
        return runs ? GameDataMgr::GetInstance() : nullptr;
    }
    template <typename Handle>
    bool UntilDone(testsupport::ProbedApplication& app, const Handle& job) {
        return job && FramesUntil(app, [&] { return job->doneEvent.IsSet(); }, 60);
    }
    static int32_t SortieCount(GameDataMgr& data) {
        const GameDataLink::AchievementVariable* count = data.FindAchievementVariable(u"VuduviPlayCount");
        return count ? count->intValue : -1;
    }
};

TEST_F(CampaignProgramTest, EachStartGoesOnFromWhatTheLastOneSaved) {
    HeadlessEnv env(kOwnUserRoot);

    // A first start on an empty folder: S01 is the first sortie. The player's
    // choices are saved as the save screen saves them: the volumes, the
    // options, the progress (standing at S03 on difficulty 3) and the
    // achievement counters.
    {
        testsupport::ProbedApplication app(Options());
        GameDataMgr* data = UntilAMissionRuns(app);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->GetMissionIndex(), 0);
        EXPECT_EQ(SortieCount(*data), 1);
        data->Volumes().bgm = 0.25f;
        data->Volumes().voice = 0.75f;
        std::memcpy(data->Options().nickname, kNickname, sizeof kNickname);
        data->Progress().lastMission = 2;
        data->Progress().lastDifficulty = 3;
        EXPECT_TRUE(UntilDone(app, RequestSystemDataSave()));
        EXPECT_TRUE(UntilDone(app, RequestOptionsSave()));
        EXPECT_TRUE(UntilDone(app, RequestProgressSave()));
        EXPECT_TRUE(UntilDone(app, RequestTrophySave()));
    }

    // Started again: S03 at difficulty 3, with what was saved.
    {
        testsupport::TraceCapture trace;
        testsupport::ProbedApplication app(Options());
        GameDataMgr* data = UntilAMissionRuns(app);
        ASSERT_NE(data, nullptr);
        xgs::game::System* scene = xgs::game::System::GetInstance();
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(data->GetMissionIndex(), 2);
        EXPECT_EQ(data->GetDifficulty(), 3);
        EXPECT_FALSE(MissionMgr::GetInstance()->GetMission()->IsSkippable()) << "S03 has no sequence before it";
        EXPECT_EQ(std::u16string(data->Options().nickname), kNickname);
        EXPECT_EQ(SortieCount(*data), 2) << "the saved sortie and this one";
        Frames(app, 1, 1);
        audio::SoundController* sound = audio::SoundController::GetInstance();
        ASSERT_NE(sound, nullptr);
        EXPECT_FLOAT_EQ(pal::soundkit::GetCategoryVolume(sound->musicCategory), 0.25f * sound->duckingFactor);
        EXPECT_FLOAT_EQ(pal::soundkit::GetCategoryVolume(sound->voiceCategory), 0.75f);

        // The swarm around its hill, cleared.
        ASSERT_TRUE(FramesUntil(app, [&] { return !LiveOf<AntHill>(*scene).empty(); }, 300, 3));
        ASSERT_TRUE(FramesUntil(app, [&] {
            for (AntHill* hill : LiveOf<AntHill>(*scene)) hill->Kill();
            for (GiantAnt* ant : LiveOf<GiantAnt>(*scene)) ant->Kill();
            return trace.Contains("MainScript: mission result 1");
        }, 400, 3));
        ASSERT_TRUE(FramesUntil(app, [&] { return trace.Contains("MainScript: saved"); }, 100, 3));
        EXPECT_FALSE(trace.Contains("MainScript: ending")) << "S04 follows S03: S03 is not the mode's last";

        // What the clear saved: the position at the next mission (S04) on
        // difficulty 3 and the clear of S03 at difficulty 3 by the player's
        // soldier.
        const SaveLoadHandle saved = RequestProgressLoad(0x40, &OnSaveDataLoadDone);
        ASSERT_TRUE(UntilDone(app, saved));
        ASSERT_EQ(saved->result, 0);
        const std::vector<uint8_t>& bytes = saved->loadResult->data;
        ASSERT_EQ(bytes.size(), sizeof(ProgressBlock));
        ProgressBlock block;
        std::memcpy(&block, bytes.data(), sizeof block);
        EXPECT_EQ(block.lastMission, 3);
        EXPECT_EQ(block.lastDifficulty, 3);
        const int32_t soldier = data->EquipmentRecord().loadouts[0].selectedSoldier;
        ASSERT_GE(soldier, 0);
        EXPECT_EQ(block.clears[soldier][2], 1u << 3);

        // A progress file whose mission the mode does not have.
        data->Progress().lastMission = 99;
        EXPECT_TRUE(UntilDone(app, RequestProgressSave()));
    }

    {
        testsupport::TraceCapture trace;
        testsupport::ProbedApplication app(Options());
        GameDataMgr* data = UntilAMissionRuns(app);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->GetMissionIndex(), 0);
        EXPECT_EQ(data->GetDifficulty(), 3);
        EXPECT_TRUE(MissionMgr::GetInstance()->GetMission()->IsSkippable()) << "S01's sequence";
        const std::string outside = "GameDataMgr::ApplyProgressPosition( saved mission 99 is outside the mode's " +
                                    std::to_string(data->GetMissionCount()) + " missions : mission 0 )";
        EXPECT_TRUE(trace.Contains(outside.c_str())) << outside;
    }
}

// The program with every layer its entry plugs in but the window: the
// saves, achievements, store, online layer, game flow and UI over the game.
class CampaignPlayProgramTest : public programgl::ProgramGlTest {
protected:
    static constexpr int32_t kNormal = 1;
    static constexpr int32_t kMissions = 8;
    // Seconds each mission is fought before the kill: long enough for the
    // enemies to open fire, short enough for the soldier at Normal.
    static constexpr int kFightSteps = 180;

    const char* Batch() const override { return nullptr; }
    unsigned Layers() const override { return kPlayerGame | kCapturedSound | kPad | kSoundPresets; }
    void InstallLayers() override {
        InstallSaveData();
        InstallAchievementService();
        InstallStoreServices(0, nullptr);
        net::InstallNetwork();
        InstallGameFlow();
        xgs::ui::InstallUiSystem();
    }
    void UninstallLayers() override {
        xgs::ui::UninstallUiSystem();
        UninstallGameFlow();
        net::UninstallNetwork();
        UninstallStoreServices();
        UninstallAchievementService();
        UninstallSaveData();
    }

    static int Count(const testsupport::TraceCapture& trace, const std::string& fragment) {
        int n = 0;
        for (const std::string& line : trace.Lines()) n += line.find(fragment) != std::string::npos ? 1 : 0;
        return n;
    }
    static const MissionScript* RunningMission() {
        const MissionMgr* missions = MissionMgr::GetInstance();
        const MissionScript* mission = missions ? missions->GetMission() : nullptr;
        return mission && mission->GetState() == MissionScript::kRunning ? mission : nullptr;
    }
    // Frames until the screen of type T is open and takes a press (its
    // opening transition played), or false after `limit` frames of one step.
    template <typename T>
    bool UntilScreen(testsupport::ProbedApplication& app, int limit = 600) {
        const bool open = FramesUntil(app, [] { return LiveScreen<T>() != nullptr; }, limit, 1);
        Frames(app, 20, 1);
        return open && LiveScreen<T>() != nullptr;
    }

    // From the title to the headquarters on an empty user folder: Start,
    // A on slot 0, the nickname keyboard confirmed, Yes, then the campaign
    // for one player.
    bool NewGameToTheHeadquarters(testsupport::ProbedApplication& app) {
        if (!FramesUntil(app, [&] {
                if (LiveScreen<UiTitle_Text>()) TapPad(app, pal::pad::kStart, 2);
                return LiveSlotList() != nullptr;
            }, 600, 1))
            return false;
        Frames(app, 20, 1);
        TapPad(app, pal::pad::kA, 30);
        UiCommon_SoftkeyboardGUI* keyboard = LiveScreen<UiCommon_SoftkeyboardGUI>();
        EXPECT_NE(keyboard, nullptr) << "A on the empty slot asks for a nickname";
        if (!keyboard) return false;
        keyboard->GetCursor().Decide();  // as Return would
        Frames(app, 30, 1);
        UiCommonDialog_Message* question = LiveScreen<UiCommonDialog_Message>();
        EXPECT_NE(question, nullptr);
        if (!question) return false;
        for (int i = 0; i < 3 && question->GetCursor().GetIndex() != 0; ++i) TapPad(app, pal::pad::kDpadLeft);
        TapPad(app, pal::pad::kA, 2);
        const bool open = FramesUntil(app, [&] {
            if (LiveScreen<UiModeSelect_Main>() || LiveScreen<UiModeSelect_PlayerNum>()) TapPad(app, pal::pad::kA, 2);
            return LiveScreen<UiHQ_Main>() != nullptr;
        }, 900, 1);
        Frames(app, 20, 1);
        return open;
    }

    // At the headquarters' menu: Start, the mission list's states, then the
    // mission of that index and Normal. False (a failure recorded) when a
    // screen does not come.
    bool ChooseMission(testsupport::ProbedApplication& app, int32_t index, std::vector<int32_t>* states) {
        UiHQ_Main* menu = LiveScreen<UiHQ_Main>();
        EXPECT_NE(menu, nullptr) << "the headquarters' menu";
        if (!menu) return false;
        for (int i = 0; i < 8 && menu->GetSelectedAction() != UiHQ_Main::kStart; ++i) TapPad(app, pal::pad::kDpadUp);
        TapPad(app, pal::pad::kA, 2);
        EXPECT_TRUE(UntilScreen<UiHQ_MissionSelect>(app)) << "the mission list";
        UiHQ_MissionSelect* list = LiveScreen<UiHQ_MissionSelect>();
        if (!list) return false;
        *states = list->GetStates();
        for (int i = 0; i < kMissions + 2 && list->GetCursor().GetIndex() != index; ++i)
            TapPad(app, list->GetCursor().GetIndex() < index ? pal::pad::kDpadDown : pal::pad::kDpadUp);
        EXPECT_EQ(list->GetCursor().GetIndex(), index);
        TapPad(app, pal::pad::kA, 2);
        EXPECT_TRUE(UntilScreen<UiHQ_MissionDifficulty>(app)) << "the difficulties";
        UiHQ_MissionDifficulty* difficulty = LiveScreen<UiHQ_MissionDifficulty>();
        if (!difficulty) return false;
        for (int i = 0; i < 6 && difficulty->GetHighlighted() != kNormal; ++i)
            TapPad(app, difficulty->GetHighlighted() < kNormal ? pal::pad::kDpadDown : pal::pad::kDpadUp);
        EXPECT_EQ(difficulty->GetHighlighted(), kNormal);
        TapPad(app, pal::pad::kA, 2);
        return true;
    }

    // The chosen mission past its sequence (Start skips it) to its cast: the
    // player's soldier and an enemy.
    bool ToTheFight(testsupport::ProbedApplication& app) {
        xgs::game::System* scene = xgs::game::System::GetInstance();
        return FramesUntil(app, [&] {
            const MissionScript* mission = RunningMission();
            if (mission && mission->IsSkippable()) {
                TapPad(app, pal::pad::kStart, 2);
                return false;
            }
            const TeamManager* teams = TeamManager::GetInstance();
            return mission && teams && teams->GetObjectCount(1) > 0 && !LiveOf<SoldierBase>(*scene).empty();
        }, 1200, 3);
    }

    // What the ending's credits showed: how long they rolled, and whether
    // any of it was behind the result screen.
    struct Credits {
        float rolled = 0.0f;
        bool seen = false;
        bool underTheResults = false;
    };
    static void Watch(Credits& credits) {
        const UiBG_Ending* ending = LiveScreen<UiBG_Ending>();
        if (!ending) return;
        credits.seen = true;
        credits.rolled = std::max(credits.rolled, ending->GetTotalTime());
        credits.underTheResults = credits.underTheResults || LiveScreen<UiMissionResult_Main>() != nullptr;
    }

    // The mission won: the result screen closed with A (tapped only while
    // it is open), the game flow's save done; the credits watched.
    bool WinAndSave(testsupport::ProbedApplication& app, testsupport::TraceCapture& trace, int32_t wins,
                    Credits& credits) {
        EXPECT_TRUE(Type(u"enemy_kill_all"));
        EXPECT_TRUE(FramesUntil(app, [&] { return Count(trace, "MainScript: mission result 1") == wins; }, 900, 3))
            << "cleared by the kills";
        EXPECT_EQ(Count(trace, "MissionScript::Event(Clear)"), wins);
        const bool results = UntilScreen<UiMissionResult_Main>(app);
        EXPECT_TRUE(results) << "the result screen";
        if (!results) return false;
        int frame = 0;
        return FramesUntil(app, [&] {
            pal::pad::State state;
            state.packet = ++m_hqPacket;
            if (frame++ % 6 == 0 && LiveScreen<UiMissionResult_Main>()) state.buttons = pal::pad::kA;
            m_pads.Set(0, state);
            Watch(credits);
            return Count(trace, "MainScript: saved") == wins;
        }, 900, 1);
    }
};

TEST_F(CampaignPlayProgramTest, AFreshSavePlaysS01ToS08FromTheHeadquartersAndTheEndingsCreditsRoll) {
    HeadlessRun run(Options(), kOwnUserRoot);
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(NewGameToTheHeadquarters(run.app)) << testing::PrintToString(run.trace.Lines());
    GameDataMgr* data = GameDataMgr::GetInstance();
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->GetMissionCount(), kMissions);
    const char16_t* const names[kMissions] = {u"S01", u"S02", u"S03", u"S04", u"S05", u"S06", u"S07", u"S08"};

    Credits credits;
    for (int32_t mission = 0; mission < kMissions; ++mission) {
        SCOPED_TRACE(mission);
        std::vector<int32_t> states;
        ASSERT_TRUE(ChooseMission(run.app, mission, &states));
        EXPECT_EQ(states, std::vector<int32_t>(static_cast<size_t>(mission) + 1, hq::kPlayable))
            << "the missions cleared so far and the next";
        ASSERT_TRUE(ToTheFight(run.app)) << "its cast";
        EXPECT_EQ(data->GetMissionIndex(), mission);
        EXPECT_EQ(data->FindMission(names[mission]), mission);
        EXPECT_EQ(data->GetDifficulty(), kNormal);
        Frames(run.app, kFightSteps / 3, 3);
        ASSERT_NE(RunningMission(), nullptr) << "still fought";
        ASSERT_TRUE(WinAndSave(run.app, run.trace, mission + 1, credits)) << "won, its result closed and saved";
        EXPECT_EQ(data->Progress().clears[data->EquipmentRecord().loadouts[0].selectedSoldier][mission],
                  1u << kNormal)
            << "booked at Normal";
        if (mission + 1 < kMissions) {
            EXPECT_FALSE(run.trace.Contains("MainScript: ending"));
            ASSERT_TRUE(UntilScreen<UiHQ_Main>(run.app, 900)) << "the headquarters again";
        }
    }

    // The ending's credits roll once the last result has closed (none of
    // them hidden behind it, none skipped by its decide) to their end: the
    // flow waits for them, then the title comes back.
    ASSERT_TRUE(FramesUntil(run.app, [&] {
        Watch(credits);
        return run.trace.Contains("MainScript: ending");
    }, 900, 1));
    EXPECT_TRUE(credits.seen);
    EXPECT_FALSE(credits.underTheResults) << "in sight, not behind the result screen";
    EXPECT_GT(credits.rolled, 9.5f) << "their ten seconds, unskipped";
    EXPECT_EQ(LiveScreen<UiBG_Ending>(), nullptr);
    ASSERT_TRUE(UntilScreen<UiTitle_Text>(run.app, 900)) << "back to the title";
    EXPECT_TRUE(run.trace.Contains("MainScript: back to the title"));

    // Slot 0 goes on at the headquarters, all eight missions listed.
    ASSERT_TRUE(FramesUntil(run.app, [&] {
        if (LiveScreen<UiTitle_Text>()) TapPad(run.app, pal::pad::kStart, 2);
        return LiveSlotList() != nullptr;
    }, 600, 1));
    Frames(run.app, 20, 1);
    EXPECT_EQ(LiveSlotList()->Row(0).state, UiSlotSelect_Main::kSaved);
    TapPad(run.app, pal::pad::kA, 2);
    ASSERT_TRUE(FramesUntil(run.app, [&] {
        if (LiveScreen<UiModeSelect_Main>() || LiveScreen<UiModeSelect_PlayerNum>()) TapPad(run.app, pal::pad::kA, 2);
        return LiveScreen<UiHQ_Main>() != nullptr;
    }, 900, 1));
    Frames(run.app, 20, 1);
    std::vector<int32_t> states;
    UiHQ_Main* menu = LiveScreen<UiHQ_Main>();
    ASSERT_NE(menu, nullptr);
    TapPad(run.app, pal::pad::kA, 2);
    ASSERT_TRUE(UntilScreen<UiHQ_MissionSelect>(run.app));
    EXPECT_EQ(LiveScreen<UiHQ_MissionSelect>()->GetStates(), std::vector<int32_t>(kMissions, hq::kPlayable));

    for (const char* fault : {"texture not loaded", "custom parameter", "error key string", "not found."})
        EXPECT_EQ(Count(run.trace, fault), 0) << fault;
    std::vector<std::string> faults;
    for (const std::string& line : run.trace.Lines())
        for (const char* fault : {"texture not loaded", "custom parameter", "error key string", "not found."})
            if (line.find(fault) != std::string::npos) faults.push_back(line);
    EXPECT_TRUE(faults.empty()) << testing::PrintToString(faults);
}

}  // namespace campaign_program_test
