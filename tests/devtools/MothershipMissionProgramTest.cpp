// Mission S08 as the program plays it: from its batch (mothership.bat) and
// as the default start reaches it after S07. The mothership hangs over
// "M1" with its parts; the mission brings out its cannons and panels with
// automatic fire and sets its hatches to drop ants; with both cannons down
// it opens the big cannon and lets it fire; the mission is won once the
// ship is destroyed. Headless on the null GPU backend.
#include <gtest/gtest.h>

#include <cmath>

#include "MissionProgramRig.h"
#include "flow/save/SaveDataJobs.h"
#include "game/enemies/motherships/UfoMother301.h"
#include "game/enemies/motherships/UfoMother301_BigCannon.h"
#include "game/enemies/motherships/UfoMother301_Cannon.h"
#include "game/enemies/motherships/UfoMother301_Hatch.h"
#include "game/enemies/motherships/UfoMother301_Panel.h"
#include "game/enemies/flyers/saucer/UfoSmall301.h"
#include "tests/game/enemies/walkers/WalkerHits.h"
#include "tools/sampledata/MissionS08Data.h"

namespace mission_program_test {

using Mother = UfoMother301;

class MothershipMissionProgramTest : public MissionProgramTest {
protected:
    // A shot beyond what is left of a body of a part (or the ship).
    static void Blow(GameObjectBase& target, RagdollController& ragdoll, const char16_t* body) {
        DamageInfo hit = walkertest::HitOnBody(ragdoll, body, target.durability + 1.0f);
        target.DeliverMessage(DamageInfo::kMessage, &hit);
    }
    static int Count(const testsupport::TraceCapture& trace, const std::string& fragment) {
        int n = 0;
        for (const std::string& line : trace.Lines()) n += line.find(fragment) != std::string::npos ? 1 : 0;
        return n;
    }
    template <typename T>
    static T* Part(Mother& mother, int32_t kind, int32_t index) {
        return dynamic_cast<T*>(mother.PartsOfKind(kind).Live(index));
    }
    // The cast as the mission made it and what it asked of the parts.
    void ExpectTheCast(xgs::game::System& scene, Mother& mother) {
        const tpk::mt::Vector at = mother.GetPosition();
        EXPECT_LT(std::hypot(at.x - sampledata::kS08Mother[0], at.z - sampledata::kS08Mother[2]), 30.0f) << "at M1";
        EXPECT_NEAR(at.y, sampledata::kS08Mother[1], 5.0f);
        EXPECT_EQ(mother.GetTeam(), 1);
        EXPECT_EQ(LiveOf<AssultSoldier>(scene).size(), 1u);
        for (int32_t i = 0; i < 2; ++i) {
            UfoMother301_Cannon* cannon = Part<UfoMother301_Cannon>(mother, Mother::kKindCannon, i);
            ASSERT_NE(cannon, nullptr);
            EXPECT_EQ(cannon->PartActiveFlag, 1) << "command 8";
            EXPECT_EQ(cannon->PartAutoFireFlag, 1) << "command 10";
            UfoMother301_Hatch* hatch = Part<UfoMother301_Hatch>(mother, Mother::kKindLowHatch, i);
            ASSERT_NE(hatch, nullptr);
            EXPECT_EQ(hatch->generator.GetRespawnSetting().count, sampledata::kS08AntsPerWave) << "the hatch's ants";
        }
        for (int32_t i = 0; i < 4; ++i) {
            UfoMother301_Panel* panel = Part<UfoMother301_Panel>(mother, Mother::kKindPanel, i);
            ASSERT_NE(panel, nullptr);
            EXPECT_EQ(panel->PartActiveFlag, 1) << "command 13";
            EXPECT_EQ(panel->PartAutoFireFlag, 1) << "command 15";
        }
        UfoMother301_BigCannon* big = Part<UfoMother301_BigCannon>(mother, Mother::kKindBigCannon, 0);
        ASSERT_NE(big, nullptr);
        EXPECT_EQ(big->PartActiveFlag, 0) << "closed while the cannons stand";
    }
    // Plays S08 from its cast to its clear as a player would bring the ship down.
    void BringItDown(testsupport::ProbedApplication& app, testsupport::TraceCapture& trace,
                     Mother& mother) {
        const tpk::ut::WeakPtr<xgs::game::SceneObject> ship(mother.LockSelf());
        // An earlier mission's clear may stand in the trace already.
        const std::string clear = "MissionScript::Event(Clear)";
        const int clears = Count(trace, clear);
        // The hatches drop ants once their first wave is due.
        ASSERT_TRUE(ProgramGlTest::FramesUntil(app, [&] {
            for (int32_t i = 0; i < 2; ++i)
                if (Part<UfoMother301_Hatch>(mother, Mother::kKindLowHatch, i)->generator.spawnTotal > 0) return true;
            return false;
        }, 400, 3)) << "ants from a hatch";
        // Both cannons down: the big cannon opens and fires.
        for (int32_t i = 0; i < 2; ++i) {
            UfoMother301_Cannon* cannon = Part<UfoMother301_Cannon>(mother, Mother::kKindCannon, i);
            Blow(*cannon, cannon->Ragdoll(), u"base");
            EXPECT_TRUE(cannon->IsAction(&UfoMother301_Cannon::ActionDestroyed));
        }
        ASSERT_TRUE(FramesUntil(app, trace, "MissionScript::Event(CannonsDown)", 300)) << "once both are gone";
        UfoMother301_BigCannon* big = Part<UfoMother301_BigCannon>(mother, Mother::kKindBigCannon, 0);
        ASSERT_NE(big, nullptr);
        EXPECT_EQ(big->PartActiveFlag, 1) << "command 3";
        EXPECT_EQ(big->PartAutoFireFlag, 1) << "command 5";
        ASSERT_TRUE(ProgramGlTest::FramesUntil(app, [&] { return big->IsAction(&UfoMother301_BigCannon::ActionCharge); },
                                               100, 3));
        EXPECT_EQ(Count(trace, clear), clears);
        // The big cannon down and gone, the core takes the last blow.
        const tpk::ut::WeakPtr<xgs::game::SceneObject> kept(big->LockSelf());
        Blow(*big, big->Ragdoll(), u"seg1");
        ASSERT_TRUE(ProgramGlTest::FramesUntil(app, [&] { return !kept.Lock(); }, 300, 3));
        EXPECT_EQ(Count(trace, clear), clears);
        ASSERT_TRUE(ship.Lock()) << "the ship still flies";
        Blow(mother, mother.Ragdoll(), u"weakpoint");
        EXPECT_TRUE(mother.IsAction(&Mother::ActionDying));
        EXPECT_TRUE(ProgramGlTest::FramesUntil(app, [&] { return Count(trace, clear) == clears + 1; }, 100, 3));
    }
};

// From its batch ("mission S08").
class MothershipBatchProgramTest : public MothershipMissionProgramTest {
protected:
    const char* Batch() const override { return "mothership.bat"; }
};

TEST_F(MothershipBatchProgramTest, TheMothershipOpensFireDropsAntsAndBringingItDownClearsTheMission) {
    MissionRun run(Options());
    testsupport::TraceCapture& trace = run.trace;
    xgs::game::System* scene = UntilCast(run, [](xgs::game::System& s) { return !LiveOf<Mother>(s).empty(); });
    ASSERT_NE(scene, nullptr);
    Frames(run.app, 2, 3);
    EXPECT_TRUE(trace.Contains(StartedLine("S08", 7))) << "the batch starts S08, the mode's eighth mission";
    EXPECT_FALSE(trace.Contains("MissionScript::CallNative(")) << "every native of the mission is built";
    Mother* mother = LiveOf<Mother>(*scene)[0];
    ExpectTheCast(*scene, *mother);
    if (HasFatalFailure()) return;
    BringItDown(run.app, trace, *mother);
}

// The default start: a save standing at S07 starts S07; cleared, the flow
// goes on to S08 with the mothership, and bringing it down clears S08.
TEST_F(MothershipMissionProgramTest, TheDefaultStartPlaysS08AfterS07) {
    HeadlessEnv env(kOwnUserRoot);
    int32_t s07 = -1, s08 = -1;
    std::optional<HeadlessRun> run;
    StartOnTheSave(run, u"S07", u"S08", &s07, &s08);
    if (HasFatalFailure()) return;
    GameDataMgr* data = GameDataMgr::GetInstance();
    xgs::game::System* scene = run->scene;
    ASSERT_TRUE(ProgramGlTest::FramesUntil(run->app, [&] { return !LiveOf<UfoSmall301>(*scene).empty(); }, 300, 3));
    EXPECT_TRUE(LiveOf<Mother>(*scene).empty()) << "S07 has no mothership";
    ClearByKilling(run->app, run->trace, *scene);
    if (HasFatalFailure()) return;

    ASSERT_TRUE(ProgramGlTest::FramesUntil(run->app, [&] {
        return !LiveOf<Mother>(*scene).empty() && !LiveOf<AssultSoldier>(*scene).empty();
    }, 400, 3));
    Frames(run->app, 2, 3);
    EXPECT_EQ(data->GetMissionIndex(), s08);
    Mother* mother = LiveOf<Mother>(*scene)[0];
    ExpectTheCast(*scene, *mother);
    if (HasFatalFailure()) return;
    EXPECT_FALSE(run->trace.Contains("MissionScript::CallNative(")) << "every native of the mission is built";
    BringItDown(run->app, run->trace, *mother);
    EXPECT_TRUE(ProgramGlTest::FramesUntil(
        run->app, [&] { return Count(run->trace, "MainScript: mission result 1") == 2; }, 400, 3))
        << "S08 cleared";
}

}  // namespace mission_program_test
