// The sample mission AirDrop as the program plays it from its batch
// (formation.bat): the mission's CreateTransporter2 makes the transport
// formation high at "A1" and sends it to "B1" with the fortress robot as
// its cargo, a friend once it is down; its CreateTransporter sends a rotor
// ship from "A2" to "B2" with a container that opens on a tank; ants wait
// at "E1". Headless on the null GPU backend.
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
    static float Apart(const GameObjectBase& object, const float (&point)[3]) {
        const tpk::mt::Vector at = object.GetPosition();
        return std::hypot(at.x - point[0], at.z - point[2]);
    }
};

TEST_F(AirDropProgramTest, TheShipsBringTheRobotOnWiresAndATankInAContainerToTheirDropPoints) {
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

    // The natives made the formation (handle 0) and the rotor ship (handle 1).
    EXPECT_EQ(LiveOf<TransporterBase>(*scene).size(), 2u);
    const MissionMgr* missions = MissionMgr::GetInstance();
    ASSERT_TRUE(missions && missions->GetMission());
    auto* formation = dynamic_cast<TransporterBase*>(missions->GetMission()->FindSceneObject(0));
    auto* ship = dynamic_cast<TransporterBase*>(missions->GetMission()->FindSceneObject(1));
    ASSERT_NE(formation, nullptr) << "from " << sampledata::kAirDropFormationFile;
    ASSERT_NE(ship, nullptr) << "from " << sampledata::kAirDropShipFile;
    EXPECT_LT(Apart(*formation, sampledata::kAirDropStart), 30.0f) << "made at A1";
    EXPECT_LT(Apart(*ship, sampledata::kAirDropShipStart), 30.0f) << "made at A2";

    // The formation's cargo: the fortress robot, a friend since the second
    // form asks for a rider. The tank stays in its container until it opens.
    const std::vector<Vehicle501_FortressRobo*> robots = LiveOf<Vehicle501_FortressRobo>(*scene);
    ASSERT_EQ(robots.size(), 1u) << "the cargo from " << sampledata::kAirDropCargoFile;
    Vehicle501_FortressRobo* robot = robots[0];
    EXPECT_EQ(robot->GetTeam(), 2);
    EXPECT_EQ(robot->GetCarrier(), formation) << "carried by the formation";
    EXPECT_TRUE(LiveOf<VehicleTank301>(*scene).empty());
    const tpk::ut::WeakPtr<xgs::game::SceneObject> keptRobot(robot->LockSelf());

    // Both under way, each to its drop point, where they let their loads go.
    const float formationBefore = Apart(*formation, sampledata::kAirDropTarget);
    const float shipBefore = Apart(*ship, sampledata::kAirDropShipTarget);
    Frames(run.app, 40, 3);
    ASSERT_EQ(LiveOf<TransporterBase>(*scene).size(), 2u);
    EXPECT_LT(Apart(*formation, sampledata::kAirDropTarget), formationBefore - 40.0f) << "toward B1";
    EXPECT_LT(Apart(*ship, sampledata::kAirDropShipTarget), shipBefore - 40.0f) << "toward B2";
    ASSERT_TRUE(ProgramGlTest::FramesUntil(
        run.app, [&] { return !keptRobot.Lock() || !robot->GetCarrier(); }, 600, 3))
        << "released over B1";
    ASSERT_TRUE(keptRobot.Lock());
    EXPECT_LT(Apart(*robot, sampledata::kAirDropTarget), 30.0f) << "let down at B1";
    ASSERT_TRUE(ProgramGlTest::FramesUntil(run.app, [&] { return !LiveOf<VehicleTank301>(*scene).empty(); }, 900, 3))
        << "the container at B2 opens on the tank from " << sampledata::kAirDropShipCargoFile;
    EXPECT_LT(Apart(*LiveOf<VehicleTank301>(*scene)[0], sampledata::kAirDropShipTarget), 30.0f) << "at B2";
}

}  // namespace mission_program_test
