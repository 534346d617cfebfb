// Mission S06 as the program plays it: from its batch (giants.bat) and as
// the default start's next mission after S05. The Vuduvi at "P1" with the
// tank at "V1" beside him, the giant monster at "M1" far ahead and the
// long-legged walker at "W1" beside it; both gone, the mission is cleared.
// Main pass only, as the other game-behaviour program tests: the drawn
// effects and the vehicle overlay are read by the render thread while the
// main thread steps them (see the thread-sanitizer note in CMakeLists.txt).
#include "MissionProgramRig.h"

#include "flow/save/SaveDataJobs.h"
#include "game/enemies/walkers/Monster501.h"
#include "game/enemies/walkers/vuvedo/Vuvedo.h"
#include "tools/sampledata/MissionS06Data.h"

namespace mission_program_test {

namespace {

// Each trace line that holds the fragment.
int CountLines(const testsupport::TraceCapture& trace, const std::string& fragment) {
    int n = 0;
    for (const std::string& line : trace.Lines()) n += line.find(fragment) != std::string::npos ? 1 : 0;
    return n;
}

}  // namespace

class GiantsMissionProgramTest : public MissionProgramTest {
protected:
    // S06's cast as the mission made it: the Vuduvi, his tank beside him,
    // the monster at M1 and the walker beside it, all of the enemy team but
    // him and the tank.
    void ExpectTheCast(xgs::game::System& scene) {
        const auto players = LiveOf<AssultSoldier>(scene);
        ASSERT_EQ(players.size(), 1u);
        const tpk::mt::Vector player = players[0]->GetPosition();
        EXPECT_LT(std::hypot(player.x, player.z + 60.0f), 1.0f) << "at P1";
        const auto tanks = LiveOf<VehicleTank>(scene);
        ASSERT_EQ(tanks.size(), 1u) << "the tank at V1";
        const tpk::mt::Vector tank = tanks[0]->GetPosition();
        EXPECT_LT(std::hypot(player.x - tank.x, player.z - tank.z), 20.0f) << "ready beside the Vuduvi";
        EXPECT_FALSE(tanks[0]->IsDead());

        const auto monsters = LiveOf<Monster501>(scene);
        ASSERT_EQ(monsters.size(), 1u);
        const tpk::mt::Vector monster = monsters[0]->GetPosition();
        EXPECT_LT(std::hypot(monster.x - sampledata::kS06Monster[0], monster.z - sampledata::kS06Monster[1]), 30.0f)
            << "from M1";
        EXPECT_EQ(monsters[0]->GetTeam(), 1);
        const auto walkers = LiveOf<Vuvedo>(scene);
        ASSERT_EQ(walkers.size(), 1u);
        const tpk::mt::Vector walker = walkers[0]->GetPosition();
        EXPECT_EQ(walkers[0]->GetTeam(), 1);
        EXPECT_EQ(walkers[0]->Feet().size(), 4u) << "on its four legs";
        EXPECT_LT(std::hypot(walker.x - monster.x, walker.z - monster.z), 60.0f) << "beside the monster";
        EXPECT_GT(std::hypot(walker.x - monster.x, walker.z - monster.z), 20.0f) << "not inside it";
    }
    // A blow of the player's team beyond what is left of the target, along
    // the damage path a shot takes.
    static void Blow(GameObjectBase& target) {
        if (target.IsDead()) return;
        DamageInfo damage;
        damage.Reset();
        damage.kind = 1;
        damage.attackerTeam = 0;
        damage.amount = target.maxDurability * 2.0f + 1000.0f;
        damage.position = target.GetPosition();
        damage.direction = {0.0f, 0.0f, 1.0f, 0.0f};
        target.ApplyDamage(damage);
    }
    // Fells the two giants; true once both are dead.
    static bool FellTheGiants(xgs::game::System& scene) {
        bool all = true;
        for (Monster501* monster : LiveOf<Monster501>(scene)) {
            Blow(*monster);
            all = all && monster->IsDead();
        }
        for (Vuvedo* walker : LiveOf<Vuvedo>(scene)) {
            Blow(*walker);
            all = all && walker->IsDead();
        }
        return all;
    }
};

// From its batch ("mission S06"): the mode's sixth mission, its cast, and
// the clear two seconds after both giants died.
class GiantsBatchProgramTest : public GiantsMissionProgramTest {
protected:
    const char* Batch() const override { return "giants.bat"; }
};

TEST_F(GiantsBatchProgramTest, TheTankWaitsBesideTheVuduviTheGiantsStandAheadAndKillingThemClearsTheMission) {
    MissionRun run(Options());
    testsupport::TraceCapture& trace = run.trace;
    testsupport::ProbedApplication& app = run.app;
    xgs::game::System* scene = UntilCast(run, [](xgs::game::System& s) { return !LiveOf<Vuvedo>(s).empty(); });
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(trace.Contains(StartedLine("S06", 5))) << "the batch starts S06, the mode's sixth mission";
    EXPECT_FALSE(trace.Contains("MissionScript::CallNative(")) << "every native of the mission is built";
    ExpectTheCast(*scene);
    if (HasFatalFailure()) return;

    // Both giants alive hold the mission open; both dead clear it.
    Frames(app, 60, 3);
    EXPECT_FALSE(trace.Contains("MissionScript::Event(Clear)"));
    for (Monster501* monster : LiveOf<Monster501>(*scene)) Blow(*monster);
    Frames(app, 60, 3);
    EXPECT_FALSE(trace.Contains("MissionScript::Event(Clear)")) << "the walker still stands";
    ASSERT_TRUE(ProgramGlTest::FramesUntil(app, [&] { return FellTheGiants(*scene); }, 30, 1));
    EXPECT_TRUE(FramesUntil(app, trace, "MissionScript::Event(Clear)", 200));
}

// The default start: a save standing at S05 starts S05; cleared, the game
// flow goes on to S06 with its cast, and clearing the giants clears S06.
TEST_F(GiantsMissionProgramTest, TheDefaultStartPlaysS06AfterS05AndClearingTheGiantsClearsIt) {
    HeadlessEnv env(kOwnUserRoot);
    int32_t s05 = -1, s06 = -1;
    std::optional<HeadlessRun> run;
    StartOnTheSave(run, u"S05", u"S06", &s05, &s06);
    if (HasFatalFailure()) return;
    GameDataMgr* data = GameDataMgr::GetInstance();
    xgs::game::System* scene = run->scene;
    ASSERT_TRUE(ProgramGlTest::FramesUntil(run->app, [&] { return !LiveOf<Alien4LegTank>(*scene).empty(); }, 300, 3));
    EXPECT_TRUE(LiveOf<Monster501>(*scene).empty()) << "S05 has no giants";
    // S05's enemies, its tank's ants among them, killed until it is cleared.
    ClearByKilling(run->app, run->trace, *scene);
    if (HasFatalFailure()) return;

    // The flow goes on to S06: the giants ahead, the tank ready beside him.
    ASSERT_TRUE(ProgramGlTest::FramesUntil(run->app, [&] {
        return !LiveOf<Vuvedo>(*scene).empty() && !LiveOf<Monster501>(*scene).empty() &&
               !LiveOf<AssultSoldier>(*scene).empty();
    }, 400, 3));
    Frames(run->app, 2, 3);
    EXPECT_EQ(data->GetMissionIndex(), s06);
    ExpectTheCast(*scene);
    if (HasFatalFailure()) return;
    EXPECT_FALSE(run->trace.Contains("MissionScript::CallNative(")) << "every native of the mission is built";

    ASSERT_EQ(CountLines(run->trace, "MissionScript::Event(Clear)"), 1) << "S05's clear alone";
    ASSERT_TRUE(ProgramGlTest::FramesUntil(run->app, [&] { return FellTheGiants(*scene); }, 30, 1));
    EXPECT_TRUE(ProgramGlTest::FramesUntil(
        run->app, [&] { return CountLines(run->trace, "MainScript: mission result 1") == 2; }, 300, 3));
    EXPECT_EQ(CountLines(run->trace, "MissionScript::Event(Clear)"), 2) << "S06 cleared";
}

}  // namespace mission_program_test
