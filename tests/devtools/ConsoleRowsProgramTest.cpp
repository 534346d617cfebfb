// The console rows of modes, pads, teams, cameras, missions, sound and the
// game-flow script in the program on its sample data: "console_rows.bat"
// named on the command line runs every row with no failing line, each row
// tracing what it did; then single lines through the console act on the
// program's own managers (the camera placed, the pad assigned, the team
// gone, the music playing and stopped, the Vuduvi unhurt by a blast, clear
// marks, the game-flow script built again), and lines with wrong counts,
// malformed or non-finite numbers or values out of range change nothing.
// Headless on the null GPU backend with the sound on a capture sink.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ProgramGlRig.h"
#include "animation_physics/physics/HitQuery.h"
#include "audio_media/sound/SoundController.h"
#include "base/text/Utf.h"
#include "devtools/console/CameraCommands.h"
#include "devtools/console/DebugConsoleCommands.h"
#include "flow/gamedata/GameDataMgr.h"
#include "flow/host/GameFlowStartup.h"
#include "flow/host/MainScript.h"
#include "framework/input/ControllerManager.h"
#include "game/enemies/insects/GiantAnt.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/TeamManager.h"
#include "game/objects/cameras/FreeViewCamera.h"
#include "game/soldiers/AssultSoldier.h"
#include "graphics/model/StreamResourceManager.h"
#include "script/mission/MissionNatives.h"

namespace console_rows_program_test {

using programgl::LiveOf;

class ConsoleRowsProgramTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "console_rows.bat"; }
    unsigned Layers() const override { return kPlayerGame | kCapturedSound; }
    void InstallLayers() override { InstallGameFlow(); }
    void UninstallLayers() override { UninstallGameFlow(); }

    static bool Run(const char16_t* line) { return xgs::debug::System::GetInstance()->ExecuteLine(line); }

    // A blast of team 1 where the soldier stands, as a grenade's.
    static void Blast(const GameObjectBase& target) {
        DamageInfo blast;
        blast.attackerTeam = 1;
        blast.amount = 30.0f;
        blast.position = target.GetPosition();
        uint8_t result = 0;
        HitSet seen;
        hit_query::SphereDamage(blast, &result, &seen, 5.0f, 9);
    }
};

// What the refused lines must leave as it was.
struct Snapshot {
    int32_t pads[2];
    size_t enemies;
    uint8_t clears[3];
    bool music;
    uint8_t economy;
    float camera[3];
    bool operator==(const Snapshot&) const = default;
};

TEST_F(ConsoleRowsProgramTest, EveryRowRunsAndActsOnTheProgramsManagers) {
    HeadlessRun run(Options(), kOwnUserRoot);
    ASSERT_TRUE(run.Started());

    // The start-up batch ran to its end: one trace of each row, no failure.
    const char* const kRowTraces[] = {
        "main_script: app:/MainScript/MainScript.as built again, main() started (routine \"Batch\")",
        "economy_mode: on",
        "economy_mode: off",
        "reset_pad_assign: player 0 on pad 0, player 1 on pad 1",
        "pad_assign: player 0 on pad 0",
        "set_invincible: the current object (team 0)",
        "ghost_camera: slot 0 follows the current object",
        "set_object_path: the current object walks route patrol (4 points)",
        "delete_team_object: 1 objects of team 1 removed",
        "camera_get: slot 0 at",
        "next_camera: slot 0 shows its camera 1 of 3",
        "camera_rot_set: slot 0 turned to pitch 15.00 yaw -30.00 roll 0.00",
        "camera_get: slot 0 at (50.000, 20.000, -90.000), pitch 15.00 yaw -30.00 roll 0.00",
        "camera_set_filter_type: slot 0's probe takes filter 19",
        "cubemap_mode_set: on, slot 0 1024x1024",
        "cubemap_mode_set: off",
        "stereo_camera: slot 1 shows slot 0's left eye",
        "next_camera: slot 0 shows its camera 2 of 3",
        "bgm: BGM_Sinkou_title playing",
        "cross_fade_bgm: BGM_Sinkou_title playing",
        "stop_bgm: the music stops over 60 frames",
        "stop_se: the default category's sounds stopped",
        "preset_se: anthill_hit playing",
        "preset_se: ant_dead playing",
        "se: SE_Decide playing",
        "se: SE_Cursor playing",
        "voice: V_Mission_Start playing",
        "set_mission_clear: 24 clear marks set",
        "before: app:/Mission/S01/before.bvm started",
        "main_script: app:/MainScript/MainScript.as built again, main() started (routine \"\")",
    };
    for (const char* line : kRowTraces) EXPECT_TRUE(run.trace.Contains(line)) << line;
    EXPECT_FALSE(run.trace.Contains("バッチファイルの記述にエラーがあります"));
    EXPECT_FALSE(run.trace.Contains("usage:"));

    // A quiet system under a batch again, the sample map and the Vuduvi.
    ASSERT_TRUE(Run(u"main_script Batch"));
    ASSERT_TRUE(Run(u"map Sample clear"));
    ASSERT_TRUE(Run(u"player 50 1 -50 2.356"));
    Frames(run.app, 3);
    xgs::game::System* scene = xgs::game::System::GetInstance();
    ASSERT_NE(scene, nullptr);
    AssultSoldier* soldier = programgl::OnlyOne<AssultSoldier>(*scene);
    ASSERT_NE(soldier, nullptr);
    audio::SoundController* sound = audio::SoundController::GetInstance();
    xgs::ControllerManager* controllers = xgs::ControllerManager::GetInstance();
    GameDataMgr* data = GameDataMgr::GetInstance();
    TeamManager* teams = TeamManager::GetInstance();
    ASSERT_TRUE(sound && controllers && data && teams);
    ProgressBlock& progress = data->Progress();
    progress.clears[1][0] = progress.clears[1][1] = progress.clears[0][0] = 0;

    struct Case {
        const char* name;
        std::vector<const char16_t*> lines;
        std::function<void()> effect;
    };
    const Case kCases[] = {
        {"the camera at the set position",
         {u"next_camera 0", u"camera_set 0 11 12 13"},
         [&] {
             const auto camera = db::SlotCamera(0);
             ASSERT_NE(dynamic_cast<FreeViewCamera*>(camera.Get()), nullptr);
             EXPECT_NEAR(camera->GetWorld().m[3][0], 11.0f, 1e-3f);
             EXPECT_NEAR(camera->GetWorld().m[3][1], 12.0f, 1e-3f);
             EXPECT_NEAR(camera->GetWorld().m[3][2], 13.0f, 1e-3f);
         }},
        {"the pad assigned", {u"pad_assign 1 2"}, [&] { EXPECT_EQ(controllers->GetPlayerInput(1)->device, 2); }},
        {"a negative pad unbinds", {u"pad_assign 1 -5"},
         [&] { EXPECT_EQ(controllers->GetPlayerInput(1)->device, -1); }},
        {"the team's objects gone",
         {u"enemy_group GiantAnt.tpo 20 0 -20 0 3", u"delete_team_object 1"},
         [&] {
             EXPECT_EQ(teams->GetObjectCount(1), 0u);
             Frames(run.app, 1);
             EXPECT_TRUE(LiveOf<GiantAnt>(*scene).empty());
         }},
        {"the music playing", {u"bgm BGM_Sinkou_title"}, [&] { EXPECT_TRUE(sound->bgm && sound->bgm->IsPlaying()); }},
        {"the music stopped", {u"stop_bgm 0"}, [&] { EXPECT_FALSE(sound->bgm); }},
        {"the Vuduvi invincible under a blast",
         {u"set_invincible"},
         [&] {
             const float before = soldier->durability;
             Blast(*soldier);
             EXPECT_FLOAT_EQ(soldier->durability, before);
         }},
        {"the missions cleared at the difficulties given",
         {u"set_mission_clear 1 2,4 0-1"},
         [&] {
             EXPECT_EQ(progress.clears[1][0], 0x14);
             EXPECT_EQ(progress.clears[1][1], 0x14);
             EXPECT_EQ(progress.clears[0][0], 0);
         }},
    };
    // The blast hurts the Vuduvi before he is made invincible.
    {
        const float before = soldier->durability;
        Blast(*soldier);
        ASSERT_LT(soldier->durability, before);
    }
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        for (const char16_t* line : c.lines) EXPECT_TRUE(Run(line)) << tpk::text::Utf16ToUtf8(line);
        c.effect();
    }

    // Refused lines: the reason and the usage traced, nothing changed.
    ASSERT_TRUE(Run(u"enemy GiantAnt.tpo 20 0 -20 0"));
    ASSERT_TRUE(Run(u"bgm BGM_Sinkou_title"));
    const auto snapshot = [&] {
        const auto camera = db::SlotCamera(0);
        const tpk::mt::Matrix world = camera ? camera->GetWorld() : tpk::mt::kIdentityMatrix;
        return Snapshot{{controllers->GetPlayerInput(0)->device, controllers->GetPlayerInput(1)->device},
                        teams->GetObjectCount(1),
                        {progress.clears[0][0], progress.clears[0][1], progress.clears[1][2]},
                        sound->bgm && sound->bgm->IsPlaying(),
                        GetMissionGlobals().economyMode,
                        {world.m[3][0], world.m[3][1], world.m[3][2]}};
    };
    struct Refused {
        const char16_t* line;
        const char* trace;
    };
    const Refused kRefused[] = {
        {u"pad_assign 0", "usage: pad_assign PLAYER(0-1) PAD(0-3, negative unbinds)"},
        {u"pad_assign 0 x", "pad_assign: 'x' is not a whole number of 32 bits"},
        {u"pad_assign 2 0", "pad_assign: player 2 is outside 0 to 1"},
        {u"pad_assign 0 4", "pad_assign: pad 4 is above 3"},
        {u"economy_mode 1.5", "economy_mode: '1.5' is not a whole number"},
        {u"delete_team_object 7", "delete_team_object: team 7 is outside 0 to 6"},
        {u"delete_team_object -1", "delete_team_object: team -1 is outside 0 to 6"},
        {u"set_mission_clear 0 x 0", "set_mission_clear: 'x' is no number or range A-B"},
        {u"set_mission_clear 0-1 1,,2 0-2", "set_mission_clear: '' is no number or range A-B"},
        {u"set_mission_clear 0 1", "usage: set_mission_clear CLASSES DIFFICULTIES MISSIONS"},
        {u"cross_fade_bgm BGM_Sinkou_title 12abc", "cross_fade_bgm: '12abc' is not a whole number"},
        {u"se SE_Decide inf", "se: 'inf' is not a finite number"},
        {u"se SE_Decide 5", "se: pitch 5 is outside 0 to 2"},
        {u"camera_rot_set 0 nan 0 0", "camera_rot_set: 'nan' is not a finite number"},
        {u"set_object_path nowhere", "ObjectPath( パスグループが見つからない。 nowhere )"},
        {u"before NoSuchMission", "before: no app:/Mission/NoSuchMission/before.bvm"},
        {u"voice NoSuchLine", "voice: NoSuchLine did not play"},
        {u"mission_batch online_mission_chat.bat 0 36001", "mission_batch : LINES 0 or more, FRAMES 0 to 36000"},
        {u"mission_batch online_mission_chat.bat -1", "mission_batch : LINES 0 or more, FRAMES 0 to 36000"},
    };
    const Snapshot before = snapshot();
    for (const Refused& r : kRefused) {
        SCOPED_TRACE(tpk::text::Utf16ToUtf8(r.line));
        run.trace.Clear();
        EXPECT_FALSE(Run(r.line));
        EXPECT_TRUE(run.trace.Contains(r.trace));
        EXPECT_TRUE(snapshot() == before);
    }
    // An unknown music cue is traced and fails its line; the music goes on.
    run.trace.Clear();
    EXPECT_FALSE(Run(u"cross_fade_bgm NoSuchCue 0"));
    EXPECT_TRUE(run.trace.Contains("cross_fade_bgm: NoSuchCue did not play"));

    // main_script: the system reset (the scene ended, the streaming pause
    // count back to 0), the sample script built again and started.
    run.trace.Clear();
    ASSERT_TRUE(Run(u"main_script Batch"));
    EXPECT_TRUE(run.trace.Contains("main_script: app:/MainScript/MainScript.as built again"));
    EXPECT_TRUE(scene->LiveObjects().empty());
    EXPECT_EQ(xgl::ren::StreamResourceManager::Get().PauseCount(), 0);
    MainScript* host = MainScript::GetInstance();
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(host->HasModule());
    EXPECT_EQ(host->GetStartupRoutine(), u"Batch");
    Frames(run.app, 2);
    EXPECT_FALSE(run.trace.Contains("MainScript: offline modes")) << "under a batch the sample script returns at once";
}

}  // namespace console_rows_program_test
