// Two game programs play the first mission together through the game flow's
// online play (online_mission_host.bat, online_mission_join.bat): the guest
// finds and joins the host's room, both vote ready, OnlineMain agrees the
// mission start through the online-flow script's Sync_MissionStart, both play
// S01 with both soldiers on each (its own driven there, the other member's a
// copy, both kept from harm by mission_guard), the guest says "hello" once
// its ants are in and the host's soldier has sent its state (the host has
// made its members) and sends the chat
// wheel's "Roger!" by its pad (held left stick button, right stick right),
// which the host's chat watchdog receives and the guest's soldier there
// speaks; the host kills
// every enemy once its own ants are in and both lines arrived, the
// mission clears on both, the result is agreed through Sync_MissionResult and
// both print "MainScript: online result 1". Run clean and with a fifth of
// the arriving packets dropped (a fixed seed).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/framework/app/TwoPrograms.h"
#include "tests/support/SampleDataCache.h"

using namespace programtest;

class OnlineMissionProgramTest : public TwoProgramTest {
protected:
    void PlayTogether(const std::vector<std::string>& extra) {
        ASSERT_TRUE(testsupport::WriteSampleDataFromCache(m_dir.File("data")));
        const pid_t host = Start(1, "online_mission_host.bat", "", extra);
        std::string hosted;
        ASSERT_TRUE(WaitForText(m_logs[0], "net::Network : room joined", host, &hosted)) << hosted;
        const std::string port = After(hosted, "store: bound 127.0.0.1:");
        ASSERT_FALSE(port.empty()) << hosted;
        const pid_t guest = Start(2, "online_mission_join.bat", "127.0.0.1:" + port, extra);
        std::string joined;
        // Each step in its order, on both sides.
        for (const char* step : {"room_find_join : joining \"Sample\"", "net::Network : game started",
                                 "MainScript: room 0", "NETWORK: mission start agreed, host false",
                                 "mission_batch : the mission runs", "CreateMissionMember : local member ",
                                 "CreateMissionMember : remote member ",
                                 "mission_guard : member 1's soldier takes only forced damage",
                                 "mission_batch : every other member's soldier has its peer's state",
                                 "chat_say : \"hello\" sent"}) {
            ASSERT_TRUE(WaitForText(m_logs[1], step, guest, &joined)) << step << "\n" << joined;
        }
        for (const char* step : {"net::Network : game started", "MainScript: room 0",
                                 "NETWORK: mission start agreed, host true", "mission_batch : the mission runs",
                                 "CreateMissionMember : local member ", "CreateMissionMember : remote member ",
                                 "mission_guard : member 0's soldier takes only forced damage",
                                 "UiChat_WatchDog :: Receive :: Roger!",
                                 "UiChat_WatchDog :: the sender's soldier speaks Roger!",
                                 "enemy_kill_all : every enemy dies each frame"}) {
            ASSERT_TRUE(WaitForText(m_logs[0], step, host, &hosted)) << step << "\n" << hosted;
        }
        // The guest spoke only once the host's soldier had sent its state,
        // so the host had made the soldier that speaks its lines.
        EXPECT_LT(joined.find("mission_batch : every other member's soldier has its peer's state"),
                  joined.find("chat_say : \"hello\" sent"))
            << joined;
        EXPECT_LT(hosted.find("CreateMissionMember : remote member "),
                  hosted.find("UiChat_WatchDog :: Receive :: Roger!"))
            << hosted;
        ASSERT_TRUE(WaitForText(m_logs[0], "MainScript: online result ", host, &hosted)) << hosted;
        ASSERT_TRUE(WaitForText(m_logs[1], "MainScript: online result ", guest, &joined)) << joined;
        EXPECT_EQ(After(hosted, "MainScript: online result "), "1") << hosted;
        EXPECT_EQ(After(joined, "MainScript: online result "), "1") << joined;
        // The guest's line in both chat logs under the same name.
        ASSERT_TRUE(WaitForText(m_logs[0], " : hello\n", host, &hosted)) << hosted;
        ASSERT_TRUE(WaitForText(m_logs[1], " : hello\n", guest, &joined)) << joined;
        auto helloLine = [](const std::string& text) {
            for (const std::string& line : LinesStarting(text, "chat_log : "))
                if (line.size() > 8 && line.compare(line.size() - 8, 8, " : hello") == 0) return line;
            return std::string();
        };
        EXPECT_NE(helloLine(hosted), "") << hosted;
        EXPECT_EQ(helloLine(joined), helloLine(hosted)) << joined;
        // The same mission on both, both soldiers on each, and the random
        // value the host drew read by the guest.
        EXPECT_NE(After(hosted, "MissionSync : mission "), "") << hosted;
        EXPECT_EQ(After(hosted, "MissionSync : mission "), After(joined, "MissionSync : mission ")) << joined;
        EXPECT_NE(After(hosted, "MissionSync : mission ").find("2 players"), std::string::npos) << hosted;
        EXPECT_NE(After(hosted, "ResultSync : random value "), "") << hosted;
        EXPECT_EQ(After(hosted, "ResultSync : random value "), After(joined, "ResultSync : random value "))
            << joined;
        EndAll();
    }
};

TEST_F(OnlineMissionProgramTest, HostAndGuestPlayTheFirstMissionToItsClear) { PlayTogether({}); }

TEST_F(OnlineMissionProgramTest, HostAndGuestPlayTheFirstMissionWithAFifthOfThePacketsLost) {
    PlayTogether({"VEXARA_STORE_LOSS=0.2", "VEXARA_STORE_LOSS_SEED=7"});
}
