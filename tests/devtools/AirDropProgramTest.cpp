// The sample mission AirDrop as the program plays it from its batch
// (formation.bat): the mission's CreateTransporter2 makes the transport
// formation high at "A1" and sends it to "B1" with the fortress robot as
// its cargo, a friend once it is down; ants wait at "E1". Headless on the
// null GPU backend.
#include <gtest/gtest.h>

#include <cmath>

#include "MissionProgramRig.h"
#include "game/vehicles/SupportCraft.h"
#include "game/vehicles/Vehicle501_FortressRobo.h"
#include "tools/sampledata/MissionAirDropData.h"

namespace mission_program_test {

class AirDropProgramTest : public MissionProgramTest {
protected:
    const char* Batch() const override { return "formation.bat"; }
    static float ToTarget(const GameObjectBase& object) {
        const tpk::mt::Vector at = object.GetPosition();
        return std::hypot(at.x - sampledata::kAirDropTarget[0], at.z - sampledata::kAirDropTarget[2]);
    }
};

TEST_F(AirDropProgramTest, TheMissionSendsTheFormationWithTheFortressRobotToTheDropPoint) {
    MissionRun run(Options());
    testsupport::TraceCapture& trace = run.trace;
    xgs::game::System* scene = UntilCast(run, [](xgs::game::System& s) { return !LiveOf<GiantAnt>(s).empty(); });
    ASSERT_NE(scene, nullptr);
    Frames(run.app, 1, 3);
    EXPECT_TRUE(trace.Contains(StartedLine("AirDrop", 0))) << "the batch starts the mission by name";
    EXPECT_FALSE(trace.Contains("MissionScript::CallNative(")) << "every native of the mission is built";
    EXPECT_FALSE(trace.Contains("ポイントが見つからない")) << "every point is on the mission's map";
    EXPECT_EQ(LiveOf<AssultSoldier>(*scene).size(), 1u);
    EXPECT_EQ(LiveOf<GiantAnt>(*scene).size(), static_cast<size_t>(sampledata::kAirDropAntCount));

    // The native made the formation and entered it as the mission's first object.
    const std::vector<TransporterBase*> ships = LiveOf<TransporterBase>(*scene);
    ASSERT_EQ(ships.size(), 1u) << "the formation from " << sampledata::kAirDropFormationFile;
    TransporterBase* ship = ships[0];
    const MissionMgr* missions = MissionMgr::GetInstance();
    ASSERT_TRUE(missions && missions->GetMission());
    EXPECT_EQ(missions->GetMission()->FindSceneObject(0), ship) << "handle 0";
    const tpk::mt::Vector made = ship->GetPosition();
    EXPECT_LT(std::hypot(made.x - sampledata::kAirDropStart[0], made.z - sampledata::kAirDropStart[2]), 30.0f)
        << "made at A1";

    // The cargo: the fortress robot, a friend since the second form asks for a rider.
    const std::vector<Vehicle501_FortressRobo*> robots = LiveOf<Vehicle501_FortressRobo>(*scene);
    ASSERT_EQ(robots.size(), 1u) << "the cargo from " << sampledata::kAirDropCargoFile;
    Vehicle501_FortressRobo* robot = robots[0];
    EXPECT_EQ(robot->GetTeam(), 2);
    EXPECT_EQ(robot->GetCarrier(), ship) << "carried by the formation";
    const tpk::ut::WeakPtr<xgs::game::SceneObject> kept(robot->LockSelf());

    // Under way to B1, where it lets the robot go.
    const float before = ToTarget(*ship);
    Frames(run.app, 40, 3);
    ASSERT_EQ(LiveOf<TransporterBase>(*scene).size(), 1u);
    EXPECT_LT(ToTarget(*ship), before - 40.0f) << "it flies toward B1";
    ASSERT_TRUE(ProgramGlTest::FramesUntil(run.app, [&] { return !kept.Lock() || !robot->GetCarrier(); }, 600, 3))
        << "released over B1";
    ASSERT_TRUE(kept.Lock());
    EXPECT_LT(ToTarget(*robot), 30.0f) << "let down at B1";
}

}  // namespace mission_program_test
