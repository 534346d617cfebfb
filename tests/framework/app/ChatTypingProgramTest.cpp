// Free text typed into the chat menu reaches both programs' room chat logs
// (chat_type_host.bat, chat_type_join.bat): the host makes the room and
// greets it once the guest is in; the guest, its chat watchdog running, types
// as a person does with the keyboard (chat_type: T held until the menu's soft
// keyboard opens, the characters, Return): "Over-here" goes as typed; the
// banned word "cheater" asks first, "no" brings the menu back and sends
// nothing, and typed again from that menu (Right on its free-text row) "yes"
// sends it masked. Both logs list the three lines under the same names, and
// the banned word never reaches the host. Both programs headless.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/framework/app/TwoPrograms.h"
#include "tests/support/SampleDataCache.h"

using namespace programtest;

class ChatTypingProgramTest : public TwoProgramTest {};

TEST_F(ChatTypingProgramTest, TypedFreeTextReachesBothRoomLogsUnderTheSendersNameAndABannedWordAsksFirst) {
    ASSERT_TRUE(testsupport::WriteSampleDataFromCache(m_dir.File("data")));
    const pid_t host = Start(1, "chat_type_host.bat", "");
    std::string hosted;
    ASSERT_TRUE(WaitForText(m_logs[0], "net::Network : room joined", host, &hosted)) << hosted;
    const std::string port = After(hosted, "store: bound 127.0.0.1:");
    ASSERT_FALSE(port.empty()) << hosted;
    const pid_t guest = Start(2, "chat_type_join.bat", "127.0.0.1:" + port);
    std::string joined;
    // Each step of the guest's typing in its order.
    for (const char* step : {"chat_type : \"Over-here\" typed", "chat_type : \"cheater\" typed", "chat_type : answered no",
                             "chat_type : answered yes"}) {
        ASSERT_TRUE(WaitForText(m_logs[1], step, guest, &joined)) << step << "\n" << joined;
    }
    ASSERT_TRUE(WaitForChatMemberLines(m_logs[1], 3, guest, &joined)) << joined;
    ASSERT_TRUE(WaitForChatMemberLines(m_logs[0], 3, host, &hosted)) << hosted;
    // The keyboard confirmed each time: once for the clean text, twice for
    // the banned word (the "no" and the "yes").
    EXPECT_EQ(LinesStarting(joined, "UiCommon_Softkeyboard : confirmed").size(), 3u) << joined;
    EXPECT_EQ(joined.find("chat_type : the "), std::string::npos) << joined;
    EXPECT_EQ(joined.find("chat_type : no "), std::string::npos) << joined;

    ExpectRoomChatOfHostAndGuest(hosted, joined, {"Over-here", "*"});

    EndAll();
}
