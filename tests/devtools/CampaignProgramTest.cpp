// The campaign as a player comes back to it: the program is started, stopped
// and started again on one user folder, and each start's game flow goes on
// from what the last one saved. A save that stands at mission 2 (S03) on
// difficulty 3 starts S03 at difficulty 3 with the saved options, volumes
// and sortie count; clearing it saves the next mission's (S04) position with
// S03's clear; a saved mission outside the mode's missions starts mission 0
// with a trace line.
// Headless on the null GPU backend with the sound on a capture sink.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ProgramGlRig.h"
#include "audio_media/sound/SoundController.h"
#include "flow/gamedata/GameDataMgr.h"
#include "flow/host/GameFlowStartup.h"
#include "flow/save/SaveDataJobs.h"
#include "game/enemies/insects/GiantAnt.h"
#include "game/enemies/nests/AntHill.h"
#include "platform/soundkit/SoundKit.h"
#include "script/mission/MissionMgr.h"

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
    testsupport::ScopedEnv backend("VEXARA_GPU", "null");
    testsupport::TempDir user;
    testsupport::ScopedEnv root("VEXARA_USER_ROOT", user.Path().c_str());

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
        EXPECT_FALSE(trace.Contains("MainScript: ending")) << "S04 follows S03: the mode has more missions";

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
        // The mode's count is however many missions the sample data lists.
        EXPECT_TRUE(trace.Contains("GameDataMgr::ApplyProgressPosition( saved mission 99 is outside the mode's "));
        EXPECT_TRUE(trace.Contains(" missions : mission 0 )"));
    }
}

}  // namespace campaign_program_test
