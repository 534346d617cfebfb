// Two game programs meeting through the local store, as two players on one
// machine would: the first makes a public lobby named "Sample" (the sample
// batch file store_lobby.bat), the second, told the first one's port, finds
// it with its data (store_search.bat). Both take a port the system picks
// and look at no other host, so tests running side by side never meet; both
// then end in order on SIGTERM.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <cmath>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/framework/app/TwoPrograms.h"
#include "tests/support/SampleDataCache.h"
#include "tests/support/TestSupport.h"

using namespace programtest;

namespace {

class ProgramStoreTest : public TwoProgramTest {
protected:
    // Starts the sample data's room host `batch` as program 1 and waits
    // until its room is made: the host's store address for the others.
    std::string StartRoomHost(const std::string& batch, pid_t* host, std::string* hosted) {
        EXPECT_TRUE(testsupport::WriteSampleDataFromCache(m_dir.File("data")));
        *host = Start(1, batch, "");
        EXPECT_TRUE(WaitForText(m_logs[0], "net::Network : room joined", *host, hosted)) << *hosted;
        const std::string port = After(*hosted, "store: bound 127.0.0.1:");
        EXPECT_FALSE(port.empty()) << *hosted;
        return port.empty() ? std::string() : "127.0.0.1:" + port;
    }
};

TEST_F(ProgramStoreTest, ALobbyMadeInOneProgramIsFoundByAnother) {
    ASSERT_TRUE(testsupport::WriteSampleDataFromCache(m_dir.File("data")));
    // The first player's saves as an earlier build left them: under the
    // account number itself; the start carries them over to the store id.
    const std::string saves = "user1/.local/share/vexara/My Games/Vexara_modsaves/";
    ASSERT_TRUE(m_dir.Write(saves + "1/saveslot00/KEEP.DAT", "kept"));
    const pid_t first = Start(1, "store_lobby.bat", "");
    std::string text;
    ASSERT_TRUE(WaitForText(m_logs[0], "store_lobby: lobby ", first, &text)) << text;
    EXPECT_NE(text.find("earlier id 1 carried over to 76561197960265729"), std::string::npos) << text;
    EXPECT_EQ(ReadText(m_dir.File(saves + "76561197960265729/saveslot00/KEEP.DAT")), "kept");
    EXPECT_FALSE(std::filesystem::exists(m_dir.File(saves + "1")));
    const std::string port = After(text, "store: bound 127.0.0.1:");
    const std::string made = After(text, "store_lobby: lobby ");
    ASSERT_FALSE(port.empty()) << text;
    const std::string lobby = made.substr(0, made.find(' '));
    EXPECT_EQ(made, lobby + " \"Sample\"");

    const pid_t second = Start(2, "store_search.bat", "127.0.0.1:" + port);
    std::string found;
    ASSERT_TRUE(WaitForText(m_logs[1], "store_search: lobby ", second, &found)) << found;
    EXPECT_EQ(After(found, "store_search: "), "1 found");
    EXPECT_EQ(After(found, "store_search: lobby "), lobby + " (1 of 4 members): name=\"Sample\"");

    EndAll();
}

}  // namespace

// Two programs in one room: the first makes it (store_room.bat), a second
// lists its data (store_search.bat), a third joins it (store_room_join.bat);
// the first and the third then count two members with the first as host,
// and each traces the parameter its batch file set on the other and the
// phrase it sent.
TEST_F(ProgramStoreTest, ARoomMadeInOneProgramIsJoinedFromAnother) {
    ASSERT_TRUE(testsupport::WriteSampleDataFromCache(m_dir.File("data")));
    const pid_t first = Start(1, "store_room.bat", "");
    std::string text;
    ASSERT_TRUE(WaitForText(m_logs[0], "store_room: 1 members, host ", first, &text)) << text;
    const std::string port = After(text, "store: bound 127.0.0.1:");
    const std::string lobby = After(text, "store_room: in lobby ");
    const std::string host = After(text, "store_room: 1 members, host ");
    ASSERT_FALSE(port.empty()) << text;
    EXPECT_EQ(host, "76561197960265729");

    // A search lists the room's data; it is public while a place is open.
    const pid_t second = Start(2, "store_search.bat", "127.0.0.1:" + port);
    std::string found;
    ASSERT_TRUE(WaitForText(m_logs[1], "store_search: lobby ", second, &found)) << found;
    const std::string mode = After(found, "game_mode=\"");
    EXPECT_EQ(After(found, "store_search: lobby "),
              lobby + " (1 of 2 members): public_slot=\"2\" private_slot=\"0\" open_public=\"1\" chat_enable=\"1\" "
                      "ugc_enable=\"1\" game_mode=\"" +
                  mode.substr(0, mode.find('"')) + "\" vi 2=\"1\" vi 268435563=\"3\" vs 536870981=\"Sample\" search=\"1\"");

    const pid_t third = Start(3, "store_room_join.bat", "127.0.0.1:" + port);
    std::string joined;
    ASSERT_TRUE(WaitForText(m_logs[2], "store_room: 2 members, host ", third, &joined)) << joined;
    EXPECT_EQ(After(joined, "store_room: in lobby "), lobby);
    EXPECT_EQ(After(joined, "store_room: 2 members, host "), host);
    ASSERT_TRUE(WaitForText(m_logs[0], "store_room: 2 members, host " + host, first, &text)) << text;
    ASSERT_TRUE(WaitForText(m_logs[2], "store_room: member " + host + " parameter cr = \"12\"", third, &joined))
        << joined;
    ASSERT_TRUE(WaitForText(m_logs[0], "parameter vc = \"2\"", first, &text)) << text;
    // Each program's phrase reaches the other's chat observer, named by the
    // sender's store id.
    const std::string joiner = "76561197960265731";
    ASSERT_TRUE(WaitForText(m_logs[0], "store_room: chat from " + joiner + " kind 0 \"Hello\"", first, &text))
        << text;
    ASSERT_TRUE(WaitForText(m_logs[2], "store_room: chat from " + host + " kind 0 \"Welcome\"", third, &joined))
        << joined;

    EndAll();
}

// A room's listing in the lobby follows its members: a program watching the
// lobby (room_watch.bat, a search every 2000 ms) lists "Sample" with one
// member of four, then two once a guest has joined it (online_chat_*.bat),
// then one again once the guest has quit. The watcher, ended while a
// search is out, ends cleanly.
TEST_F(ProgramStoreTest, TheLobbyListsTheRoomWithItsMemberCountAsMembersComeAndGo) {
    pid_t host = 0;
    std::string hosted;
    const std::string store = StartRoomHost("online_chat_host.bat", &host, &hosted);
    ASSERT_FALSE(store.empty());
    const pid_t watcher = Start(2, "room_watch.bat", store);
    std::string watched;
    ASSERT_TRUE(WaitForText(m_logs[1], "[Sample][1][4]", watcher, &watched)) << LogTail(watched);
    Start(3, "online_chat_join.bat", store);
    std::string joined;
    ASSERT_TRUE(WaitForText(m_logs[2], "net::Network : room joined", m_programs[2], &joined)) << LogTail(joined);
    ASSERT_TRUE(WaitForText(m_logs[1], "[Sample][2][4]", watcher, &watched)) << LogTail(watched);
    const int status = End(m_programs[2]);
    ASSERT_NE(status, -1) << "the guest did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << LogTail(ReadText(m_logs[2]));
    // A listing of one member after the last listing of two.
    ASSERT_TRUE(WaitForLog(m_logs[1], watcher, &watched, true, [](const std::string& t) {
        const size_t two = t.rfind("[Sample][2][4]");
        const size_t one = t.rfind("[Sample][1][4]");
        return two != std::string::npos && one != std::string::npos && one > two;
    })) << LogTail(watched);
    // The watcher ends as a player closes it (SIGTERM) while a search of
    // its lobby session is out: once the next search began, its answer in
    // before the poll two seconds on. It ends at once and lets go of the
    // session, the search and the rooms found (under the sanitizers a
    // search and its rooms kept past the end would fail its exit).
    const size_t searches = LinesStarting(watched, "Lobby_CreateQuery").size();
    ASSERT_TRUE(WaitForLines(m_logs[1], "Lobby_CreateQuery", searches + 1, watcher, &watched)) << LogTail(watched);
    {
        const int ended = End(m_programs[1]);
        ASSERT_NE(ended, -1) << "the watcher did not end";
        EXPECT_TRUE(WIFEXITED(ended) && WEXITSTATUS(ended) == 0) << LogTail(ReadText(m_logs[1]));
        EXPECT_EQ(ReadText(m_logs[1]).find("LeakSanitizer"), std::string::npos) << LogTail(ReadText(m_logs[1]));
    }
    EndAll();
}

// Two programs through the online facade: the first creates room "Sample"
// (online_host_retry.bat), the second finds and joins it by keyword
// (online_join_retry.bat); both vote ready once two are in, both start the
// game session with the same two members and print the same room data.
// Once both games run, each program asks every peer to retry the mission
// (net_retry_request, which first passes a synchronisation point of the
// room): the guest obeys the host's request, its session-state queue
// holding state 2, and the host refuses the guest's, each tracing the
// "system_event" job. One pair of programs for both: the retry batch files
// are the plain room's with the request added once the games run.
TEST_F(ProgramStoreTest, AnOnlineRoomIsFoundJoinedBothGamesStartAndOnlyTheHostsRetryRequestIsObeyed) {
    pid_t host = 0;
    std::string hosted;
    const std::string store = StartRoomHost("online_host_retry.bat", &host, &hosted);
    ASSERT_FALSE(store.empty());

    const pid_t guest = Start(2, "online_join_retry.bat", store);
    std::string joined;
    // Both facades finish the room's game start with a game session.
    ASSERT_TRUE(WaitForText(m_logs[1], "net::Network : game started", guest, &joined)) << joined;
    ASSERT_TRUE(WaitForText(m_logs[0], "net::Network : game started", host, &hosted)) << hosted;
    EXPECT_NE(joined.find("game start finished (game session)"), std::string::npos) << joined;
    EXPECT_NE(joined.find("room_find_join : joining \"Sample\""), std::string::npos) << joined;
    EXPECT_NE(hosted.find("net::MissionStartVote : the game starts with 2 members"), std::string::npos) << hosted;
    EXPECT_NE(joined.find("net::MissionStartVote : the game starts with 2 members"), std::string::npos) << joined;
    ASSERT_TRUE(WaitForLines(m_logs[0], " name = ", 2, host, &hosted)) << hosted;
    ASSERT_TRUE(WaitForLines(m_logs[1], " name = ", 2, guest, &joined)) << joined;
    EXPECT_EQ(After(hosted, "RoomName = "), "Sample");
    EXPECT_EQ(After(joined, "RoomName = "), "Sample");
    const std::vector<std::string> names = LinesStarting(hosted, " name = ");
    EXPECT_EQ(names.size(), 2u) << hosted;
    EXPECT_EQ(LinesStarting(joined, " name = "), names) << joined;

    ASSERT_TRUE(WaitForText(m_logs[1], "Event_System_Handler : system_event {0, 2} queued", guest, &joined)) << joined;
    ASSERT_TRUE(WaitForText(m_logs[1], "net_retry_request : session states waiting: 2\n", guest, &joined)) << joined;
    ASSERT_TRUE(WaitForText(m_logs[0], "system_event {0, 2} refused, not from the room's host", host, &hosted))
        << hosted;
    // Both asked only once both games ran.
    ASSERT_NE(joined.find("net::SendSystemRequest : {0, 2} sent"), std::string::npos) << joined;
    ASSERT_NE(hosted.find("net::SendSystemRequest : {0, 2} sent"), std::string::npos) << hosted;
    EXPECT_LT(joined.find("net::Network : game started"), joined.find("net::SendSystemRequest : {0, 2} sent"));
    EXPECT_LT(hosted.find("net::Network : game started"), hosted.find("net::SendSystemRequest : {0, 2} sent"));
    EXPECT_EQ(hosted.find("system_event {0, 2} queued"), std::string::npos) << hosted;
    EXPECT_EQ(joined.find("refused"), std::string::npos) << joined;
    // Still the two members of the game start, the request aside.
    EXPECT_EQ(LinesStarting(hosted, " name = "), names) << hosted;
    EXPECT_EQ(LinesStarting(joined, " name = "), names) << joined;

    EndAll();
}

// Room chat between two programs through the facade: the host
// (online_chat_host.bat) says the room's first phrase once the guest is in,
// the guest (online_chat_join.bat) types "hello" and "cheater"; each lists
// its chat log once three member lines are in, and both list the same three
// lines under the same names, the banned word masked on both sides. The
// host's trace shows the guest's join as a notice line.
TEST_F(ProgramStoreTest, RoomChatLinesReachBothLogsWithTheirSpeakersNames) {
    ASSERT_TRUE(testsupport::WriteSampleDataFromCache(m_dir.File("data")));
    const pid_t host = Start(1, "online_chat_host.bat", "");
    std::string hosted;
    ASSERT_TRUE(WaitForText(m_logs[0], "net::Network : room joined", host, &hosted)) << hosted;
    const std::string port = After(hosted, "store: bound 127.0.0.1:");
    ASSERT_FALSE(port.empty()) << hosted;
    const pid_t guest = Start(2, "online_chat_join.bat", "127.0.0.1:" + port);
    std::string joined;
    ASSERT_TRUE(WaitForChatMemberLines(m_logs[1], 3, guest, &joined)) << joined;
    ASSERT_TRUE(WaitForChatMemberLines(m_logs[0], 3, host, &hosted)) << hosted;

    ExpectRoomChatOfHostAndGuest(hosted, joined, {"hello", "*"});

    EndAll();
}

// The online test game of network_kill_host.bat and network_kill_join.bat:
// once the game runs each makes the Vuduvi under the console key {8, 21, 0}
// and an ant under {8, 21, 1}, both soldiers armed; the host's Vuduvi walks
// and fires by the timed pad states of walk.pad, then from frame 300 the
// host kills every enemy each frame through the hit path. The guest's copy
// follows the host's records: both trace their objects' positions every 30
// frames, and two seconds after the walk ends the last traced positions of
// the soldier lie within 0.5 units of each other, away from where it stood.
// The host's shots are made on both programs under the soldier's key, and
// the ant dies on both, the guest's copy by the host's damage information.
// Both trace each networked object's death once; the two traces count the
// same dead ants. (The kill game is the walk game of network_walk_host.bat
// with the arms and the kills added: one pair of programs for both.)
TEST_F(ProgramStoreTest, TheHostsWalkIsFollowedByTheGuestsCopyItsShotsShowOnBothAndItsKillsDieOnBoth) {
    ASSERT_TRUE(testsupport::WriteSampleDataFromCache(m_dir.File("data")));
    const pid_t host = Start(1, "network_kill_host.bat", "");
    std::string hosted;
    ASSERT_TRUE(WaitForText(m_logs[0], "net::Network : room joined", host, &hosted)) << hosted;
    const std::string port = After(hosted, "store: bound 127.0.0.1:");
    ASSERT_FALSE(port.empty()) << hosted;
    const pid_t guest = Start(2, "network_kill_join.bat", "127.0.0.1:" + port);
    std::string joined;
    ASSERT_TRUE(WaitForText(m_logs[0], "pad_script : app:/bat/walk.pad", host, &hosted)) << hosted;
    ASSERT_TRUE(WaitForText(m_logs[1], "network_enemy : 0x8,0x15,0x1,0x0(0) follows", guest, &joined)) << joined;
    EXPECT_NE(joined.find("network_ctrl_obj : 0x8,0x15,0x0,0x0(0) follows"), std::string::npos) << joined;
    EXPECT_NE(hosted.find("network_ctrl_obj : 0x8,0x15,0x0,0x0(0) sends"), std::string::npos) << hosted;

    // The walk takes 226 frames; the positions are traced every 30 frames.
    // Past the walk and two seconds more (12 of the host's traces), the
    // last traces of both programs meet; each trace the guest adds is a
    // look at both.
    const std::string soldier = "network_obj : 0x8,0x15,0x0,0x0(0) at ";
    LineCounter hostTraces([&soldier](std::string_view line) { return line.substr(0, soldier.size()) == soldier; });
    LineCounter guestTraces([&soldier](std::string_view line) { return line.substr(0, soldier.size()) == soldier; });
    auto last = [&soldier](const std::string& text) {
        std::vector<float> at(3, 0.0f);
        const size_t line = text.rfind("\n" + soldier);
        if (line == std::string::npos) return at;
        std::istringstream in(text.substr(line + 1 + soldier.size(), text.find('\n', line + 1) - line - 1 - soldier.size()));
        in >> at[0] >> at[1] >> at[2];
        return at;
    };
    std::vector<float> atHost(3, 0.0f), atGuest(3, 0.0f);
    const bool close = WaitForLog(m_logs[1], guest, &joined, true, [&](const std::string& guestText) {
        const std::string& all = ReadLog(m_logs[0]);
        const std::string hostText = all.substr(0, all.rfind('\n') + 1);
        if (hostTraces(hostText) < 12 || guestTraces(guestText) < 2) return false;
        atHost = last(hostText);
        atGuest = last(guestText);
        const float dx = atHost[0] - atGuest[0], dz = atHost[2] - atGuest[2];
        return std::sqrt(dx * dx + dz * dz) < 0.5f;
    });
    ASSERT_TRUE(close) << "host " << atHost[0] << " " << atHost[2] << ", guest " << atGuest[0] << " " << atGuest[2]
                       << "\n" << ReadText(m_logs[1]);
    EXPECT_GT(std::fabs(atHost[2] - 10.0f) + std::fabs(atHost[0]), 1.0f) << "the soldier walked";

    const std::string ant = "net_dead : 0x8,0x15,0x1,0x0(0) ";
    ASSERT_TRUE(WaitForText(m_logs[0], ant, host, &hosted)) << hosted;
    ASSERT_TRUE(WaitForText(m_logs[1], ant, guest, &joined)) << joined;
    // Two more position traces (60 frames) for anything that dies late.
    auto laterTraces = [&ant](const std::string& text) {
        const size_t at = text.find(ant);
        return at != std::string::npos && LinesStarting(text.substr(at), "network_obj : ").size() >= 4;
    };
    ASSERT_TRUE(WaitForLog(m_logs[0], host, &hosted, true, laterTraces)) << hosted;
    ASSERT_TRUE(WaitForLog(m_logs[1], guest, &joined, true, laterTraces)) << joined;

    const std::string shot = "net_bullet : 0x8,0x15,0x0,0x0(0) ";
    const std::vector<std::string> hostShots = LinesStarting(hosted, shot);
    const std::vector<std::string> guestShots = LinesStarting(joined, shot);
    EXPECT_FALSE(hostShots.empty()) << hosted;
    EXPECT_FALSE(guestShots.empty()) << joined;
    // The guest's copy fires the shots the host's events name: the same ids.
    const std::set<std::string> hostIds(hostShots.begin(), hostShots.end());
    for (const std::string& line : guestShots) EXPECT_EQ(hostIds.count(line), 1u) << line;

    const std::vector<std::string> hostDead = LinesStarting(hosted, "net_dead : ");
    const std::vector<std::string> guestDead = LinesStarting(joined, "net_dead : ");
    EXPECT_EQ(LinesStarting(hosted, ant).size(), 1u) << hosted;
    EXPECT_EQ(LinesStarting(joined, ant).size(), 1u) << joined;
    EXPECT_EQ(hostDead.size(), guestDead.size()) << hosted << "\n----\n" << joined;
    EXPECT_NE(joined.find("damage:"), std::string::npos) << "the guest applied the host's damage:\n" << joined;
    EndAll();
}
