// The sample missions as the program runs them without a batch: the game-flow
// script plays S01's pre-mission sequence (the pad's Start skips it), then
// starts S01, whose bytecode loads the sample map, plays its opening
// camera path "C1" with the sample music, then creates the Vuduvi
// at "P1" under pad 0 and three giant ants at "E1" to "E3"; killing the ants
// clears the mission (result 1) with an explosion that shakes the view and
// the flow saves and goes on to S02 with its own cast (a queen ant and four biters);
// the player's death fails it: without the UI system the mission-failed
// dialog is decided at once as "Try again", which ends it with 3.
// The player's camera carries the soldier's HUD (its builder plugged in
// alone), whose armour gauge reads the Vuduvi's armour.
// Headless on the null GPU backend with the sound on a capture sink (the
// fixture: MissionProgramRig.h; mission S04: TankMissionProgramTest.cpp).
#include "MissionProgramRig.h"

namespace mission_program_test {

// Runs S01 up to its cast, checks it, then kills the ants or the player and
// waits for the event and the game flow's result line.
void MissionProgramTest::Run(bool killAnts, const std::string& event, const std::string& result) {
    MissionRun run(Options());
    testsupport::TraceCapture& trace = run.trace;
    testsupport::ProbedApplication& app = run.app;
    ASSERT_TRUE(run.Started());
    xgs::game::System* scene = run.scene;
    // The skippable sequence before S01 runs (five seconds) until Start skips it.
    const auto sequenceRuns = [] {
        const MissionMgr* missions = MissionMgr::GetInstance();
        const MissionScript* mission = missions ? missions->GetMission() : nullptr;
        return mission && mission->IsSkippable() && mission->GetState() == MissionScript::kRunning;
    };
    // The flow's loads run on the job queue's workers first.
    ASSERT_TRUE(ProgramGlTest::FramesUntil(app, sequenceRuns, 30));
    Frames(app, 10, 3);
    ASSERT_TRUE(sequenceRuns()) << "it waits for its five seconds";
    pal::pad::State start;
    start.packet = 1;
    start.buttons = pal::pad::kStart;
    m_pads.Set(0, start);
    Frames(app, 2, 1);
    m_pads.Set(0, pal::pad::State{2});
    EXPECT_FALSE(sequenceRuns());
    // The opening: the cut-scene camera on "C1" with the music, no player yet.
    Frames(app, 20, 3);
    EXPECT_NE(dynamic_cast<DemoAnimationCamera*>(scene->GetView(0).LockActive().Get()), nullptr);
    audio::SoundController* sound = audio::SoundController::GetInstance();
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(sound->bgm) << "the music plays";
    EXPECT_TRUE(LiveOf<AssultSoldier>(*scene).empty());
    for (int i = 0; i < 200 && LiveOf<AssultSoldier>(*scene).empty(); ++i) Frames(app, 1, 3);
    Frames(app, 2, 3);

    const auto soldiers = LiveOf<AssultSoldier>(*scene);
    ASSERT_EQ(soldiers.size(), 1u);
    AssultSoldier* soldier = soldiers[0];
    EXPECT_EQ(soldier->GetTeam(), 0);
    EXPECT_EQ(soldier->playerIndex, 0);
    EXPECT_NE(soldier->playerInput, nullptr) << "bound to pad 0 and the keyboard";
    EXPECT_LT(std::hypot(soldier->GetPosition().x, soldier->GetPosition().z), 1.0f) << "at P1";
    const tpk::ut::SmartPtr<xgs::game::SceneCamera> camera = scene->GetView(0).LockActive();
    ASSERT_TRUE(camera);
    const HudPlayer_DurabilityGauge* armour = nullptr;
    for (const auto& widget : camera->HudList())
        if (!armour) armour = dynamic_cast<const HudPlayer_DurabilityGauge*>(widget.Get());
    ASSERT_NE(armour, nullptr) << "the player's camera carries the HUD";
    EXPECT_EQ(armour->GetCurrentText(), IntToWString(static_cast<int32_t>(soldier->durability)));
    EXPECT_EQ(armour->GetDrawnDepth(), HudPlayer_DurabilityGauge::kDepth) << "drawn";
    const auto ants = LiveOf<GiantAnt>(*scene);
    ASSERT_EQ(ants.size(), 3u);
    for (GiantAnt* ant : ants) {
        EXPECT_EQ(ant->GetTeam(), 1);
        EXPECT_TRUE(ant->encountered);
        EXPECT_GT(ant->GetPosition().z, 30.0f) << "ahead of the player";
    }
    EXPECT_FALSE(trace.Contains("MissionScript::CallNative(")) << "every native of the sample mission is built";
    // The first sortie of the Vuduvi reaches the sample achievement.
    EXPECT_TRUE(trace.Contains("Unlock Achievement Request (FirstSortie)"));

    if (killAnts) {
        for (GiantAnt* ant : ants) ant->Kill();
    } else {
        soldier->Kill();
    }
    EXPECT_TRUE(FramesUntil(app, trace, event, 200));
    if (killAnts) {
        // The clear's explosion shakes the view.
        Frames(app, 1, 1);
        auto* camera = dynamic_cast<GameCameraBase*>(scene->GetView(0).LockActive().Get());
        ASSERT_NE(camera, nullptr);
        EXPECT_GT(camera->GetShakeStrength(), 0.0f);
    }
    EXPECT_TRUE(FramesUntil(app, trace, result, 60));
    if (!killAnts) return;
    // Booked and saved (the save's outcome printed), the flow goes on to S02: a queen far ahead and four biters.
    EXPECT_TRUE(FramesUntil(app, trace, "MainScript: save", 60));
    EXPECT_TRUE(trace.Contains("MainScript: saved"));
    EXPECT_FALSE(trace.Contains("MainScript: save failed"));
    std::vector<GiantAnt*> cast;
    for (int i = 0; i < 300 && cast.size() != 5; ++i) {
        Frames(app, 1, 3);
        cast = LiveOf<GiantAnt>(*scene);
    }
    ASSERT_EQ(cast.size(), 5u);
    int farAhead = 0;
    for (GiantAnt* ant : cast) farAhead += ant->GetPosition().z > 55.0f;
    EXPECT_EQ(farAhead, 1) << "the queen at Q1";
    EXPECT_EQ(LiveOf<AssultSoldier>(*scene).size(), 1u);
    ASSERT_NE(GameDataMgr::GetInstance(), nullptr);
    EXPECT_EQ(GameDataMgr::GetInstance()->GetMissionIndex(), 1);
}

TEST_F(MissionProgramTest, KillingTheAntsClearsTheMission) {
    Run(true, "MissionScript::Event(Clear)", "MainScript: mission result 1");
}

TEST_F(MissionProgramTest, ThePlayersDeathFailsTheMission) {
    Run(false, "MissionScript::Event(MissionGameOverEvent)", "MainScript: mission result 3");
}

// S03 from its batch ("mission S03"): the standard relations, the Vuduvi at
// "P1", the ant hill at "N1" with the mission's generator setting, and five
// giant ants scattered within 10 units of "G1"; the hill then releases an
// ant every three seconds.
class SwarmProgramTest : public MissionProgramTest {
protected:
    const char* Batch() const override { return "swarm.bat"; }
};

TEST_F(SwarmProgramTest, TheSwarmStandsAroundItsPointAndTheHillReleasesAntsAtTheMissionsInterval) {
    MissionRun run(Options());
    testsupport::TraceCapture& trace = run.trace;
    testsupport::ProbedApplication& app = run.app;
    xgs::game::System* scene = UntilCast(run, [](xgs::game::System& s) { return !LiveOf<AntHill>(s).empty(); });
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(trace.Contains(StartedLine("S03", 2).c_str())) << "the batch starts S03, the mode's third mission";

    ASSERT_EQ(LiveOf<AssultSoldier>(*scene).size(), 1u);
    EXPECT_EQ(LiveOf<AssultSoldier>(*scene)[0]->GetTeam(), 0);
    const auto hills = LiveOf<AntHill>(*scene);
    ASSERT_EQ(hills.size(), 1u);
    AntHill* hill = hills[0];
    EXPECT_EQ(hill->GetTeam(), 1);
    const SpawnSetting& setting = hill->generator.GetRespawnSetting();
    EXPECT_EQ(setting.count, sampledata::kSwarmHillSlots);
    EXPECT_EQ(setting.interval, 180);
    EXPECT_EQ(setting.waveDelay, 120);
    EXPECT_EQ(setting.team, 1);
    EXPECT_TRUE(setting.encounter);
    EXPECT_EQ(setting.objectFile, u"app:/object/GiantAnt.tpo");
    const TeamManager* teams = TeamManager::GetInstance();
    ASSERT_NE(teams, nullptr);
    EXPECT_EQ(teams->GetRelation(1, 4), kTeamHostile) << "the standard relations";

    const auto swarm = LiveOf<GiantAnt>(*scene);
    ASSERT_EQ(swarm.size(), static_cast<size_t>(sampledata::kSwarmGroupCount));
    for (GiantAnt* ant : swarm) {
        const tpk::mt::Vector at = ant->GetPosition();
        EXPECT_LE(std::hypot(at.x + 15.0f, at.z - 40.0f), sampledata::kSwarmGroupSpread + 1e-3f) << "around G1";
        EXPECT_NEAR(at.y, 0.0f, 0.5f) << "on the grid";
        EXPECT_EQ(ant->GetTeam(), 1);
    }
    EXPECT_FALSE(trace.Contains("MissionScript::CallNative(")) << "every native of the mission is built";

    // The hill's ants appear one interval (180 steps, 60 frames of 3) apart.
    std::vector<int> appeared;
    size_t seen = swarm.size();
    for (int frame = 0; frame < 400 && appeared.size() < 2; ++frame) {
        Frames(app, 1, 3);
        const size_t now = LiveOf<GiantAnt>(*scene).size();
        if (now > seen) appeared.push_back(frame);
        seen = now;
    }
    ASSERT_EQ(appeared.size(), 2u);
    EXPECT_EQ(appeared[1] - appeared[0], 60);
}

// S05 from its batch ("mission S05"): the Vuduvi at "P1" with the tank at
// "V1" beside him, the four-legged tank on the route "R1" with the mission's
// generator setting, and one walker of each generation, the grey one at
// "G2" and the bronze one at "G3".
class WalkersMissionProgramTest : public MissionProgramTest {
protected:
    const char* Batch() const override { return "walkers.bat"; }
};

TEST_F(WalkersMissionProgramTest, TheTankStandsBesideTheVuduviTheFourLeggedTankPatrolsR1AndTheWalkersStandAtG2) {
    MissionRun run(Options());
    testsupport::TraceCapture& trace = run.trace;
    xgs::game::System* scene = UntilCast(run, [](xgs::game::System& s) { return LiveOf<Rarari>(s).size() >= 2; });
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(trace.Contains(StartedLine("S05", 4).c_str())) << "the batch starts S05, the mode's fifth mission";

    const auto players = LiveOf<AssultSoldier>(*scene);
    ASSERT_EQ(players.size(), 1u);
    const auto tanks = LiveOf<VehicleTank>(*scene);
    ASSERT_EQ(tanks.size(), 1u) << "the tank at V1";
    const tpk::mt::Vector player = players[0]->GetPosition(), tank = tanks[0]->GetPosition();
    EXPECT_LT(std::hypot(player.x - tank.x, player.z - tank.z), 20.0f) << "beside the Vuduvi";

    const auto walkers4 = LiveOf<Alien4LegTank>(*scene);
    ASSERT_EQ(walkers4.size(), 1u);
    Alien4LegTank* alien = walkers4[0];
    EXPECT_EQ(alien->GetTeam(), 1);
    EXPECT_TRUE(alien->GetRouteExplorer()) << "on the route R1";
    const SpawnSetting& setting = alien->generator.GetRespawnSetting();
    EXPECT_EQ(setting.count, sampledata::kS05GeneratorSlots);
    EXPECT_EQ(setting.objectFile, u"app:/object/GiantAnt.tpo");

    // Each walker on its own point, and both on the ground a while later
    // (one pushed out of the other sank below the map, out of every
    // weapon's reach).
    const auto walkers = LiveOf<Rarari>(*scene);
    ASSERT_EQ(walkers.size(), 2u);
    const auto isSecond = [](Rarari* w) {
        return !w->Weapons().empty() && dynamic_cast<Rarari401_Launcher*>(w->Weapons()[0].weapon) != nullptr;
    };
    for (Rarari* w : walkers) {
        SCOPED_TRACE(isSecond(w) ? "the bronze walker at G3" : "the grey walker at G2");
        const float* point = sampledata::kS05Walkers[isSecond(w) ? 1 : 0];
        const tpk::mt::Vector at = w->GetPosition();
        EXPECT_LT(std::hypot(at.x - point[0], at.z - point[1]), 2.0f);
        EXPECT_EQ(w->GetTeam(), 1);
    }
    EXPECT_NE(isSecond(walkers[0]), isSecond(walkers[1])) << "one of each generation";
    using Weak = tpk::ut::WeakPtr<xgs::game::SceneObject>;
    const Weak kept[2] = {Weak(walkers[0]->LockSelf()), Weak(walkers[1]->LockSelf())};
    Frames(run.app, 60, 3);
    for (const auto& weak : kept) {
        const auto held = weak.Lock();
        ASSERT_TRUE(held);
        EXPECT_NEAR(held->GetWorld().m[3][1], 0.0f, 5.0f) << "on the ground";
    }
    EXPECT_FALSE(trace.Contains("MissionScript::CallNative(")) << "every native of the mission is built";
}

}  // namespace mission_program_test
