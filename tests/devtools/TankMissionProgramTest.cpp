// Mission S04 as the program runs it from its batch (tankmission.bat): the
// AI tank drives its route and a copy fed by its sends over the loopback
// link follows it. Main pass only, as the other game-behaviour program tests:
// the drawn dust and camera overlays are read by the render thread while the
// main thread steps them (see the thread-sanitizer note in CMakeLists.txt).
#include "MissionProgramRig.h"

namespace mission_program_test {

// S04 from its batch ("mission S04"): the Vuduvi at "P1" with the tank at
// "V1" and the helicopter at "V3" beside him, a friendly tank its AI drives
// along the route "R1" towards the ants around "E1". On a loopback pair the
// AI tank's sends move a copy of it after it.
class TankMissionProgramTest : public MissionProgramTest {
protected:
    const char* Batch() const override { return "tankmission.bat"; }
};

TEST_F(TankMissionProgramTest, TheAiTankDrivesItsRouteAndItsSendsMoveACopyAfterIt) {
    MissionRun run(Options());
    testsupport::TraceCapture& trace = run.trace;
    testsupport::ProbedApplication& app = run.app;
    ASSERT_TRUE(app.IsStarted());
    xgs::game::System* scene = xgs::game::System::GetInstance();
    ASSERT_NE(scene, nullptr);
    for (int i = 0; i < 200 && LiveOf<GiantAnt>(*scene).size() < static_cast<size_t>(sampledata::kS04AntCount); ++i)
        Frames(app, 1, 3);
    EXPECT_TRUE(trace.Contains("app:/Mission/S04/mission.bvm:3/")) << "the batch starts S04, the mode's fourth mission";
    EXPECT_FALSE(trace.Contains("MissionScript::CallNative(")) << "every native of the mission is built";

    const auto players = LiveOf<AssultSoldier>(*scene);
    ASSERT_EQ(players.size(), 1u);
    const tpk::mt::Vector player = players[0]->GetPosition();
    const auto helicopters = LiveOf<VehicleHelicopter302>(*scene);
    ASSERT_EQ(helicopters.size(), 1u) << "the helicopter at V3";
    const auto tanks = LiveOf<VehicleTank>(*scene);
    ASSERT_EQ(tanks.size(), 2u) << "his tank at V1 and the AI's";
    VehicleTank* ai = nullptr;
    VehicleTank* his = nullptr;
    for (VehicleTank* t : tanks) (t->GetRouteExplorer() ? ai : his) = t;
    ASSERT_NE(ai, nullptr) << "one tank is on the route R1";
    ASSERT_NE(his, nullptr);
    EXPECT_LT(std::hypot(player.x - his->GetPosition().x, player.z - his->GetPosition().z), 20.0f) << "beside him";
    EXPECT_TRUE(ai->IsAiDriven());
    EXPECT_NE(ai->GetTeam(), 1) << "a friend";
    for (GiantAnt* ant : LiveOf<GiantAnt>(*scene)) {
        const tpk::mt::Vector at = ant->GetPosition();
        EXPECT_LE(std::hypot(at.x, at.z - 60.0f), sampledata::kS04AntSpread + 1.0f) << "around E1";
    }

    // A copy of the AI tank on a loopback pair, 8 units to its side.
    netloop::LoopbackLink link;
    netloop::OnlineScope online;
    online.Enter(link);
    tpk::mt::Matrix world = ai->GetWorld();
    world.m[3][0] += 8.0f;
    VehicleTank::InitParam param;
    auto* copy = dynamic_cast<VehicleTank*>(
        scene->CreateSceneObjectFromParameters(&world, u"app:/object/Tank301.tpo", param));
    ASSERT_NE(copy, nullptr);
    link.Pair(ai, copy, 41);
    online.Leave();

    // The AI drives along its route: after five seconds it is well on its
    // way to the route's second point, and the copy came after it.
    const tpk::mt::Vector start = ai->GetPosition();
    const tpk::mt::Vector next{sampledata::kS04Route[1][0], 0.0f, sampledata::kS04Route[1][1], 1.0f};
    int synced = 0;
    for (int frame = 0; frame < 300; ++frame) {
        Frames(app, 1, 3);
        if (ai->IsDead() || copy->IsDead()) break;
        online.Enter(link);
        if (link.SyncAs<VehicleTank>(*ai)) ++synced;
        copy->OnlineUpdate();
        online.Leave();
    }
    const tpk::mt::Vector end = ai->GetPosition();
    EXPECT_GT(std::hypot(end.x - start.x, end.z - start.z), 5.0f) << "the AI drives";
    EXPECT_LT(std::hypot(end.x - next.x, end.z - next.z), std::hypot(start.x - next.x, start.z - next.z) - 5.0f)
        << "towards its way point";
    EXPECT_EQ(synced, 300) << "every record read";
    const tpk::mt::Vector followed = copy->GetPosition();
    EXPECT_LT(std::hypot(followed.x - end.x, followed.z - end.z), 3.0f) << "the copy came after it";
}

}  // namespace mission_program_test
