// The online lobby in the program on its sample data, as a player meets it:
// a second program, started beside the test with a store port of the
// system's choosing, makes the room "Sample" ("online_host.bat"); this one
// runs "online_play.bat", whose game flow starts the online layer and opens
// the lobby. The keyboard walks the menu down to "Lobby_Refresh" and
// refreshes; once the search's 2000 ms are over the room is listed; the pad
// moves into the list and decides on it, the join goes through the local
// store and the lobby ends with (package << 8) | 3, the flow going on into
// the room screen: it shows both members with the master mark on the host's
// row and the room's name; Right and Left on the pad move between the menu
// and the member list, the keyboard's arrows move the menu, and the pad's A
// on "Room_ReadyWaiting" joins the host's vote ("room_ready 2"): both
// programs start the game and the room ends with 0. The in-process program is headless on the null GPU backend and
// asks only the second program's store, so tests side by side never meet.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "GameFlowProgramRig.h"
#include "net/screens/UiOnlineLobby_Main.h"
#include "net/screens/UiOnlineLobby_RoomList.h"
#include "net/screens/UiOnlineRoom_Main.h"
#include "net/screens/UiOnlineRoom_MemberList.h"
#include "net/screens/UiOnlineRoom_MissionDescription.h"
#include "net/sync/NetworkStartup.h"
#include "platform/store/Store.h"
#include "script/mission/MissionNatives.h"
#include "tests/framework/app/ChildProgram.h"

namespace lobby_program_test {

using netscreens::UiOnlineLobby_Main;
using netscreens::UiOnlineLobby_RoomList;

// Safety nets only: a start-up under the sanitizers takes seconds.
constexpr auto kChildBound = std::chrono::seconds(180);
constexpr uint32_t kVkReturn = 0x0D;
constexpr uint32_t kVkDown = 0x28;
constexpr uint32_t kVkUp = 0x26;

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The digits after "store: bound 127.0.0.1:" in the text, empty before then.
std::string BoundPort(const std::string& text) {
    const std::string fragment = "store: bound 127.0.0.1:";
    const size_t at = text.find(fragment);
    if (at == std::string::npos) return {};
    size_t end = at + fragment.size();
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    return text.substr(at + fragment.size(), end - at - fragment.size());
}

using programgl::LiveUi;

class LobbyProgramTest : public programgl::GameFlowProgramTest {
protected:
    const char* Batch() const override { return "online_play.bat"; }
    void InstallLayers() override {
        StartHost();
        ASSERT_FALSE(m_port.empty()) << "the host did not make its room:\n" << ReadText(m_log);
        // This program's store on a port of the system's choosing, asking
        // only the host's.
        StartLocalStore("127.0.0.1:" + m_port);
        net::InstallNetwork();
        programgl::GameFlowProgramTest::InstallLayers();
    }
    void UninstallLayers() override {
        programgl::GameFlowProgramTest::UninstallLayers();
        net::UninstallNetwork();
    }
    void TearDown() override {
        if (m_child > 0) {
            ::kill(m_child, SIGKILL);
            ::waitpid(m_child, nullptr, 0);
        }
        programgl::GameFlowProgramTest::TearDown();
    }

    // The second program with online_host.bat; its port once its room is
    // made (empty when it never is).
    void StartHost() {
        m_log = m_dir.File("host.log");
        const int out = ::open(m_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(out, 0);
        m_child = programtest::Spawn(
            {programtest::ProgramPath(), "-batch", "online_host.bat"},
            {"DISPLAY", "WAYLAND_DISPLAY", "VEXARA_GPU=null", "VEXARA_AUDIO=null", "VEXARA_TRACE=1",
             "VEXARA_NO_CRASH_HANDLER=1", "VEXARA_USER_ROOT=" + m_dir.File("host-user"), "VEXARA_STORE_USER_ID=2",
             "VEXARA_STORE_PORT=0", "VEXARA_STORE_HOSTS="},
            m_dir.Path(), out);
        ::close(out);
        ASSERT_GT(m_child, 0);
        const auto end = std::chrono::steady_clock::now() + kChildBound;
        while (std::chrono::steady_clock::now() < end) {
            const std::string log = ReadText(m_log);
            if (log.find("net::Network : room joined") != std::string::npos) {
                m_port = BoundPort(log);
                return;
            }
            if (::waitpid(m_child, nullptr, WNOHANG) == m_child) {
                m_child = 0;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    // Frames until the lobby's search has ended (wall time bounded).
    bool SearchEnds(testsupport::ProbedApplication& app, uint32_t searches) {
        const auto end = std::chrono::steady_clock::now() + kChildBound;
        while (std::chrono::steady_clock::now() < end) {
            UiOnlineLobby_Main* lobby = LiveUi<UiOnlineLobby_Main>();
            if (lobby && lobby->GetSearchCount() >= searches && !lobby->IsSearching()) {
                // The wait dialog folds away before the menu reads input again.
                Frames(app, 30, 1);
                return true;
            }
            Frames(app, 1, 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    std::string m_log;
    std::string m_port;
    pid_t m_child = 0;
};

TEST_F(LobbyProgramTest, TheLobbyJoinsASecondProgramsRoomAndReadyInTheRoomStartsBothGames) {
    testsupport::TraceCapture trace;
    StartProgram("null");
    ASSERT_TRUE(m_app && m_app->IsStarted());
    testsupport::ProbedApplication& app = *m_app;
    ASSERT_TRUE(FramesUntil(app, [] { return LiveUi<UiOnlineLobby_Main>() != nullptr; }, 600))
        << "online_play.bat opens the lobby";
    ASSERT_TRUE(SearchEnds(app, 1));
    UiOnlineLobby_Main* lobby = LiveUi<UiOnlineLobby_Main>();
    ASSERT_NE(lobby, nullptr);
    EXPECT_EQ(lobby->GetCurrentButton(), UiOnlineLobby_Main::kCreateRoom);

    // The keyboard: down to Refresh, Return; a second search runs.
    TapKey(app, kVkDown, u"KeyDown");
    TapKey(app, kVkDown, u"KeyDown");
    ASSERT_EQ(lobby->GetCurrentButton(), UiOnlineLobby_Main::kRefresh);
    TapKey(app, kVkReturn, u"KeyReturn", 2);
    EXPECT_EQ(lobby->GetSearchCount(), 2u);
    ASSERT_TRUE(SearchEnds(app, 2));
    ASSERT_EQ(lobby->GetRoomsShown().size(), 1u) << "the host's room, and only it";
    EXPECT_EQ(lobby->GetRoomsShown()[0]->roomName, u"Sample");
    EXPECT_EQ(lobby->GetRoomsShown()[0]->memberCount, 1);
    auto* list = xgs::ui::LockAs<UiOnlineLobby_RoomList>(lobby->GetRoomList()).object;
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetRows().size(), 1u);
    EXPECT_EQ(list->GetRows()[0].cells[netscreens::kCellRoomName], u"Sample");

    // The pad: Left into the list, A on the room; the join ends the lobby.
    GetMissionGlobals().uiExitCode = -1;
    TapPad(app, pal::pad::kDpadLeft, 4);
    ASSERT_TRUE(list->HasInput());
    TapPad(app, pal::pad::kA, 2);
    ASSERT_TRUE(FramesUntil(app, [] { return GetMissionGlobals().uiExitCode != -1; }, 600));
    EXPECT_EQ(GetMissionGlobals().uiExitCode & 0xFF, UiOnlineLobby_Main::kResultJoined);
    EXPECT_GE(GetMissionGlobals().uiExitCode >> 8, 0) << "the index of the room's package";
    ASSERT_TRUE(FramesUntil(app, [&] { return trace.Contains("MainScript: in the room"); }, 600));
    EXPECT_TRUE(trace.Contains("MainScript: joined a room of package"));
    EXPECT_EQ(LiveUi<UiOnlineLobby_Main>(), nullptr);

    // The room screen with both members, the host's row first.
    using netscreens::UiOnlineRoom_Main;
    ASSERT_TRUE(FramesUntil(app, [] {
        UiOnlineRoom_Main* room = LiveUi<UiOnlineRoom_Main>();
        return room && room->GetMemberCount() == 2;
    }, 600)) << "the room screen shows the host and this player";
    UiOnlineRoom_Main* room = LiveUi<UiOnlineRoom_Main>();
    Frames(app, 30, 1);
    auto* members = xgs::ui::LockAs<netscreens::UiOnlineRoom_MemberList>(room->GetMemberList()).object;
    ASSERT_NE(members, nullptr);
    EXPECT_FALSE(xgs::ui::LockAs<netscreens::UiOnlineRoom_RoomMasterEmblem>(members->GetMasterMark()).object == nullptr);
    EXPECT_EQ(members->GetWindow(0)->GetRow().playerName, u"Host");
    EXPECT_EQ(members->GetWindow(1)->GetRow().valid, 1);
    EXPECT_EQ(members->GetWindow(2)->GetRow().valid, 0);
    auto* info = xgs::ui::LockAs<netscreens::UiOnlineRoom_RoomInfo>(room->GetRoomInfo()).object;
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->ShownRoomName(), u"Sample");
    EXPECT_FALSE(room->IsEntryEnabled(UiOnlineRoom_Main::kEntrySetting)) << "a guest";

    TapPad(app, pal::pad::kDpadRight, 4);
    EXPECT_FALSE(room->MenuHasFocus());
    EXPECT_EQ(members->GetWindow(0)->GetFrameState(), 2);
    TapPad(app, pal::pad::kDpadLeft, 4);
    EXPECT_TRUE(room->MenuHasFocus());
    TapKey(app, kVkDown, u"KeyDown");
    EXPECT_EQ(room->GetCurrentEntry(), UiOnlineRoom_Main::kEntryMissionSelect);
    TapKey(app, kVkUp, u"KeyUp", 30);
    ASSERT_EQ(room->GetCurrentEntry(), UiOnlineRoom_Main::kEntryReady);

    GetMissionGlobals().uiExitCode = -1;
    TapPad(app, pal::pad::kA, 2);
    ASSERT_TRUE(FramesUntil(app, [] { return GetMissionGlobals().uiExitCode != -1; }, 1200))
        << "the vote starts the game";
    EXPECT_EQ(GetMissionGlobals().uiExitCode, UiOnlineRoom_Main::kResultStart);
    ASSERT_TRUE(FramesUntil(app, [&] { return trace.Contains("MainScript: room 0"); }, 600));
    EXPECT_TRUE(trace.Contains("net::MissionStartVote : the game starts with 2 members"));
    const auto end = std::chrono::steady_clock::now() + kChildBound;
    std::string hosted = ReadText(m_log);
    while (hosted.find("the game starts with 2 members") == std::string::npos && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        hosted = ReadText(m_log);
    }
    EXPECT_NE(hosted.find("net::MissionStartVote : the game starts with 2 members"), std::string::npos) << hosted;
}

}  // namespace lobby_program_test
