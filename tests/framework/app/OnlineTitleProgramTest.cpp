// Two players reach each other's room from the title with the keyboard
// alone and play the first mission together to its clear
// (online_title_host.bat, online_title_join.bat: each program's key script
// presses its keys on the screens the game flow opens, as a person does):
// the host chooses Online on the mode select and in the online modes'
// select, creates a room under its default name (the nickname its save slot
// took, "Soldier's room") and waits for the guest; the guest's lobby lists
// that room with one member of four, it enters the list and joins; both
// vote, the mission runs (the console kills its enemies), both see the
// clear jingle and the result screen, close it and are back in their room,
// whose screen opens again with both members, the clear saved and the room
// taking joins again. The guest then leaves the room from its menu: the
// host sees it go, the lobby lists the room with the host alone, and the
// guest joins it again. Both vote for the next mission; once it runs the
// guest leaves it from its pause menu (Escape, Down to "Return to the
// lobby", Return, Yes): its Down opens no chat menu, and the guest lands in
// the lobby at once, not in the room it left, while the host plays on in
// its room alone. Both programs headless.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/framework/app/TwoPrograms.h"
#include "tests/support/SampleDataCache.h"

using namespace programtest;

class OnlineTitleProgramTest : public TwoProgramTest {};

namespace {

// Whether a file of that name lies anywhere under the folder.
bool HoldsFile(const std::string& folder, const std::string& name) {
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (it->path().filename() == name) return true;
    return false;
}

}  // namespace

TEST_F(OnlineTitleProgramTest, FromTheTitleBothPlayersMeetInARoomClearTheMissionSeeTheResultAndAreBackInTheRoom) {
    ASSERT_TRUE(testsupport::WriteSampleDataFromCache(m_dir.File("data")));
    const pid_t host = Start(1, "online_title_host.bat", "");
    std::string hosted;
    // The guest's lobby looks for rooms when it opens: once the host's is made.
    for (const char* step : {"MainScript: mode select 2", "MainScript: online mode select 2", "MainScript: lobby 0",
                             "MainScript: create room 0", "MainScript: in the room"}) {
        ASSERT_TRUE(WaitForText(m_logs[0], step, host, &hosted)) << step << "\n" << LogTail(hosted);
    }
    const std::string port = After(hosted, "store: bound 127.0.0.1:");
    ASSERT_FALSE(port.empty()) << hosted;
    const pid_t guest = Start(2, "online_title_join.bat", "127.0.0.1:" + port);
    std::string joined;
    for (const char* step : {"MainScript: mode select 2", "MainScript: online mode select 2",
                             "key_script : room \"Soldier's room\" 1/4", "MainScript: in the room"}) {
        ASSERT_TRUE(WaitForText(m_logs[1], step, guest, &joined)) << step << "\n" << LogTail(joined);
    }
    // The rest on both, each step in its order.
    // The clear jingle's screen loads its file as it opens, before the
    // members agree the result.
    const char* const kPlay[] = {"key_script : 2 members in the room", "MainScript: room 0",
                                 "(new : APP:\\MENU\\MISSIONCLEAR.TPO)", "MainScript: online result 1",
                                 "key_script : result open",
                                 "MainScript: online saved", "MainScript: online result shown",
                                 "MainScript: back in the room"};
    for (size_t i = 0; i < 2; ++i) {
        std::string text;
        size_t at = 0;
        for (const char* step : kPlay) {
            ASSERT_TRUE(WaitForText(m_logs[i], step, m_programs[i], &text)) << step << "\n" << LogTail(text);
            const size_t found = text.find(step, at);
            EXPECT_NE(found, std::string::npos) << step << " out of order\n" << LogTail(text);
            if (found != std::string::npos) at = found;
        }
        EXPECT_EQ(text.find("ran out after"), std::string::npos) << LogTail(text);
        // The clear is kept in the online mode's progress file.
        EXPECT_TRUE(HoldsFile(m_dir.File("user" + std::to_string(i + 1)), "S_M02.MST")) << LogTail(text);
        EXPECT_EQ(text.find("MainScript: lobby", text.find("MainScript: online result 1")), std::string::npos)
            << "back in the lobby instead of the room\n" << LogTail(text);
    }
    // The guest leaves the room, finds it listed with the host alone and
    // joins it again: a room whose game ended takes joins.
    const char* const kAgain[] = {"MainScript: room 1", "key_script : room \"Soldier's room\" 1/4",
                                  "MainScript: joined a room", "key_script : 2 members in the room",
                                  // The next mission, left for the lobby
                                  // from the pause menu.
                                  "key_script : mission open", "key_script : press escape until pause",
                                  "MainScript: online result 2", "key_script : lobby open", "key_script : done"};
    // Each step after the one before (the first listing said 1/4 as well;
    // the room's screen closed with 1 only as the guest left).
    size_t at = 0;
    for (const char* step : kAgain) {
        ASSERT_TRUE(WaitForLog(m_logs[1], guest, &joined, false,
                               [&](const std::string& t) { return t.find(step, at) != std::string::npos; }))
            << step << "\n" << LogTail(joined);
        at = joined.find(step, at);
    }
    EXPECT_EQ(joined.find("ran out after"), std::string::npos) << LogTail(joined);
    // The pause menu's Down and Return were the pause menu's, and the one
    // who left is in the lobby at once: not back in a room the store has
    // dropped it from, to be told the connection was lost.
    const size_t paused = joined.find("key_script : press escape until pause");
    EXPECT_EQ(joined.find("chat menu opens", paused), std::string::npos) << "Down opened the chat menu\n"
                                                                          << LogTail(joined);
    const size_t left = joined.find("MainScript: online result 2");
    EXPECT_EQ(joined.find("MainScript: back in the room", left), std::string::npos) << LogTail(joined);
    EXPECT_EQ(joined.find("no host for", left), std::string::npos) << LogTail(joined);
    // The host plays on in its room, with itself the one member left.
    const char* const kAlone[] = {"key_script : mission open", "key_script : 1 members in the room",
                                  "key_script : done"};
    hosted = ReadText(m_logs[0]);
    const size_t hostAgain = hosted.find("MainScript: online result 1");
    ASSERT_NE(hostAgain, std::string::npos) << LogTail(hosted);
    at = hostAgain;
    for (const char* step : kAlone) {
        ASSERT_TRUE(WaitForLog(m_logs[0], host, &hosted, false,
                               [&](const std::string& t) { return t.find(step, at) != std::string::npos; }))
            << step << "\n" << LogTail(hosted);
        at = hosted.find(step, at);
    }
    EXPECT_EQ(hosted.find("no host for", hostAgain), std::string::npos) << LogTail(hosted);
    EXPECT_EQ(hosted.find("MainScript: room 1", hostAgain), std::string::npos) << "the host left its room\n"
                                                                               << LogTail(hosted);
    // The host's own notices: the member went, then came back.
    EXPECT_TRUE(WaitForLog(m_logs[0], host, &hosted, false, [](const std::string& t) {
        const size_t left = t.find("Soldier left the room.");
        return left != std::string::npos && t.find("Soldier joined the room.", left) != std::string::npos;
    })) << LogTail(hosted);
    EXPECT_NE(hosted.find("the lobby takes joins again", hosted.find("MainScript: online result 1")),
              std::string::npos)
        << LogTail(hosted);
    EndAll();
}
