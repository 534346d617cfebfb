// The online facade in the program on its sample data: made at its row and
// updated every frame while the game flow plays offline (it hosts, no
// session exists, the mission goes on), and "lobby.bat" (the console's
// lobby_init) starting the session worker and the lobby session.
// Headless on the null GPU backend.
#include <gtest/gtest.h>

#include "ProgramGlRig.h"
#include "flow/host/FlowOnlineLink.h"
#include "flow/host/GameFlowStartup.h"
#include "net/session/SessionManagerImpl.h"
#include "net/sync/Network.h"
#include "net/sync/NetworkStartup.h"
#include "script/mission/MissionMgr.h"
#include "script/mission/MissionNetLink.h"

namespace network_program_test {

class NetworkProgramTest : public programgl::ProgramGlTest {
protected:
    void InstallLayers() override { net::InstallNetwork(); }
    void UninstallLayers() override { net::UninstallNetwork(); }
};

class OfflineNetworkProgramTest : public NetworkProgramTest {
protected:
    const char* Batch() const override { return nullptr; }
    unsigned Layers() const override { return kPlayerGame | kCapturedSound; }
    void InstallLayers() override {
        NetworkProgramTest::InstallLayers();
        InstallGameFlow();
    }
    void UninstallLayers() override {
        UninstallGameFlow();
        NetworkProgramTest::UninstallLayers();
    }
};

TEST_F(OfflineNetworkProgramTest, TheFacadeIsMadeAtItsRowAndSinglePlayGoesOnAsTheHost) {
    HeadlessRun run(Options(), kOwnUserRoot);
    ASSERT_TRUE(run.Started());
    net::Network* network = net::Network::GetInstance();
    ASSERT_NE(network, nullptr) << "made by the start-up row";
    ASSERT_TRUE(FramesUntil(run.app, [] {
        const MissionMgr* missions = MissionMgr::GetInstance();
        return missions && missions->GetMission() && missions->GetMission()->GetState() != MissionScript::kNone;
    }, 200, 3)) << "the game flow runs its first mission";
    Frames(run.app, 30, 2);
    const MissionScript* mission = MissionMgr::GetInstance()->GetMission();
    ASSERT_NE(mission, nullptr);
    EXPECT_NE(mission->GetState(), MissionScript::kExiting) << "the frame update ends no offline mission";
    EXPECT_EQ(network->GetSessionManager(), nullptr) << "single play starts no worker";
    EXPECT_FALSE(network->GetLobbySession().IsValid());
    EXPECT_FALSE(network->GetRoomSession().IsValid());
    EXPECT_FALSE(network->AcquireGameSession().IsValid());
    EXPECT_TRUE(network->IsHost());
    EXPECT_FALSE(network->IsGuest());
    // The layers below ask the facade.
    EXPECT_TRUE(GetFlowOnlineLink().IsHost());
    EXPECT_EQ(GetFlowOnlineLink().GetSessionState(), 0);
    EXPECT_FALSE(GetMissionNetLink().IsGuest());
    EXPECT_FALSE(GetMissionNetLink().HasSession());
}

class LobbyNetworkProgramTest : public NetworkProgramTest {
protected:
    const char* Batch() const override { return "lobby.bat"; }
};

TEST_F(LobbyNetworkProgramTest, LobbyBatStartsTheWorkerAndTheLobbySession) {
    testsupport::TraceCapture trace;
    StartProgram("null");
    ASSERT_TRUE(m_app && m_app->IsStarted());
    ASSERT_TRUE(FramesUntil(*m_app, [&] { return trace.Contains("net::Network : lobby ready"); }, 20));
    net::Network* network = net::Network::GetInstance();
    ASSERT_NE(network, nullptr);
    ASSERT_NE(network->GetSessionManager(), nullptr);
    EXPECT_TRUE(network->GetSessionManager()->HasWorker());
    EXPECT_TRUE(network->GetSessionManager()->IsStarted());
    EXPECT_TRUE(network->GetLobbySession().IsValid());
    EXPECT_FALSE(network->GetRoomSession().IsValid());
    EXPECT_EQ(GetFlowOnlineLink().GetLobbyState(), FlowOnlineLink::LobbyState::kReady);
    // The worker runs while the program's frames go on.
    const uint32_t passes = network->GetSessionManager()->GetPassCount();
    EXPECT_TRUE(FramesUntil(*m_app, [&] { return network->GetSessionManager()->GetPassCount() > passes; }, 10));
    EXPECT_TRUE(network->IsHost());
}

}  // namespace network_program_test
