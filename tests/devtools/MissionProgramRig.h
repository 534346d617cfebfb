#pragma once
// The sample missions' program-test fixture: the program with the game flow
// and the soldier HUD on the null GPU backend, the sound on a capture sink.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "ProgramGlRig.h"
#include "audio_media/sound/AudioSystem.h"
#include "audio_media/sound/SoundController.h"
#include "flow/gamedata/GameDataMgr.h"
#include "flow/save/SaveDataJobs.h"
#include "flow/host/GameFlowStartup.h"
#include "game/bullets/BulletMtSystem.h"
#include "game/effects/EffectGenUtil.h"
#include "game/enemies/insects/GiantAnt.h"
#include "game/enemies/nests/AntHill.h"
#include "game/enemies/walkers/alien4leg/Alien4LegTank.h"
#include "game/enemies/walkers/rarari/Rarari.h"
#include "game/enemies/walkers/rarari/RarariWeapons.h"
#include "game/vehicles/VehicleHelicopterVariants.h"
#include "game/vehicles/VehicleTank.h"
#include "tests/game/NetLoopback.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameObjectStartup.h"
#include "game/objects/TeamManager.h"
#include "game/objects/cameras/DemoAnimationCamera.h"
#include "game/soldiers/AssultSoldier.h"
#include "platform/pad/Pad.h"
#include "script/mission/MissionMgr.h"
#include "tools/sampledata/MissionS04Data.h"
#include "tools/sampledata/MissionS05Data.h"
#include "tools/sampledata/MissionSwarmData.h"
#include "ui/hud/HudPlayer_DurabilityGauge.h"
#include "ui/hud/SoldierHud.h"

namespace mission_program_test {

using programgl::LiveOf;

class MissionProgramTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return nullptr; }
    unsigned Layers() const override { return kPlayerGame | kCapturedSound | kPad | kSoundPresets; }
    void InstallLayers() override {
        InstallGameFlow();
        InstallSoldierHud();
    }
    void UninstallLayers() override {
        UninstallSoldierHud();
        UninstallGameFlow();
    }

    // The program on the null GPU with the flow's saves below a folder of
    // the test's own, its trace captured from the start.
    struct MissionRun : HeadlessRun {
        explicit MissionRun(const xgs::Application::Options& options) : HeadlessRun(options, kOwnUserRoot) {}
    };

    void Run(bool killAnts, const std::string& event, const std::string& result);
    // The started program's scene after frames of three steps until `cast`
    // holds of it (200 at most): a mission's cast made by its batch. Null,
    // with a failure recorded, when the program did not start.
    template <typename Cast>
    xgs::game::System* UntilCast(MissionRun& run, Cast cast) {
        xgs::game::System* scene = run.scene;
        for (int i = 0; scene && i < 200 && !cast(*scene); ++i) Frames(run.app, 1, 3);
        return scene;
    }
    // The console's line for a mission started by name: its folder, its
    // index and the mode's mission count.
    static std::string StartedLine(const char* name, int32_t index) {
        const GameDataMgr* data = GameDataMgr::GetInstance();
        return std::string("app:/Mission/") + name + "/mission.bvm:" + std::to_string(index) + "/" +
               std::to_string(data ? data->GetMissionCount() : 0);
    }
    // A mission of the flow is under way.
    static bool MissionRuns() {
        const MissionMgr* missions = MissionMgr::GetInstance();
        return missions && missions->GetMission() && missions->GetMission()->GetState() != MissionScript::kNone;
    }
    // A program of its own (its saves below the current VEXARA_USER_ROOT)
    // runs until the flow plays its first mission, then saves the progress
    // standing at mission `name`; `at` and `next` get that mission's index
    // and the index of `nextName`, which must follow it in the mode.
    void SaveProgressAt(const char16_t* name, const char16_t* nextName, int32_t* at, int32_t* next) {
        testsupport::ProbedApplication app(Options());
        ASSERT_TRUE(app.IsStarted());
        ASSERT_TRUE(ProgramGlTest::FramesUntil(app, MissionRuns, 200, 3)) << "the game flow runs S01";
        GameDataMgr* data = GameDataMgr::GetInstance();
        ASSERT_NE(data, nullptr);
        *at = data->FindMission(name);
        *next = data->FindMission(nextName);
        ASSERT_GE(*at, 0);
        ASSERT_EQ(*next, *at + 1) << "the next mission follows in the mode";
        data->Progress().lastMission = *at;
        const SaveSaveHandle saved = RequestProgressSave();
        ASSERT_TRUE(saved);
        ASSERT_TRUE(ProgramGlTest::FramesUntil(app, [&] { return saved->doneEvent.IsSet(); }, 60, 3));
    }
    // The default start on a save (the current VEXARA_USER_ROOT): a first
    // program saves the progress standing at mission `name` (SaveProgressAt),
    // then `run` starts the program again, its trace captured from the
    // restart, and runs until the flow plays the saved mission (index `at`;
    // `next` the index of `nextName`). A fatal failure recorded on the way
    // when the save or the saved mission's start fails.
    void StartOnTheSave(std::optional<HeadlessRun>& run, const char16_t* name, const char16_t* nextName, int32_t* at,
                        int32_t* next) {
        SaveProgressAt(name, nextName, at, next);
        if (HasFatalFailure()) return;
        run.emplace(Options());
        ASSERT_TRUE(run->Started());
        ASSERT_TRUE(ProgramGlTest::FramesUntil(run->app, MissionRuns, 200, 3));
        GameDataMgr* data = GameDataMgr::GetInstance();
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->GetMissionIndex(), *at) << "the saved mission";
    }
    // Kills every living enemy each frame until the flow reports the running
    // mission cleared, then until it has saved.
    void ClearByKilling(testsupport::ProbedApplication& app, testsupport::TraceCapture& trace, xgs::game::System& scene) {
        ASSERT_TRUE(ProgramGlTest::FramesUntil(app, [&] {
            for (GameObjectBase* enemy : LiveOf<GameObjectBase>(scene))
                if (enemy->GetTeam() == 1 && !enemy->IsDead()) enemy->Kill();
            return trace.Contains("MainScript: mission result 1");
        }, 400, 3));
        ASSERT_TRUE(FramesUntil(app, trace, "MainScript: saved", 200));
    }
    // Frames until the trace holds the line (see the rig's FramesUntil).
    bool FramesUntil(testsupport::ProbedApplication& app, testsupport::TraceCapture& trace, const std::string& line,
                     int limit) {
        return ProgramGlTest::FramesUntil(app, [&] { return trace.Contains(line); }, limit, 3);
    }
};

}  // namespace mission_program_test
