// Invitations through our local store: the id rule, join requests read on
// worker 7, dropped while in flight, the lobby values and the record's
// bytes, the command line's lobby, and reads that time out or are refused.
#include "flow/store/StoreInvitation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "flow/host/FlowOnlineLink.h"
#include "platform/store/Store.h"
#include "tests/flow/store/OwnLobby.h"
#include "tests/support/TestSupport.h"

namespace {

// Individual account 5, instance 1, universe public: valid.
constexpr uint64_t kFriend = 0x0110000100000005ull;
// A lobby id on the command line: account type 8, which needs nothing more.
constexpr uint64_t kLobby = 0x0180000000001234ull;

uint64_t Id(uint64_t universe, uint64_t type, uint64_t instance, uint64_t account) {
    return universe << 56 | type << 52 | instance << 32 | account;
}

TEST(StoreIdTest, LobbyValuesAndConnectLobbyArgument) {
    struct Value {
        const char* text;
        int16_t value;
    };
    const Value kValues[] = {{"0x10", 16}, {"12abc", 0}, {"", 0}, {"010", 8}, {"-3", -3}, {"65537", 1}, {"0x8000", -32768}};
    for (const Value& v : kValues) {
        SCOPED_TRACE(v.text);
        EXPECT_EQ(ParseLobbyValue(v.text), v.value);
    }
    struct Line {
        const char16_t* text;
        uint64_t id;
    };
    const Line kLines[] = {
        {u"+connect_lobby 109775240917188609", 109775240917188609ull},
        {u"-w +connect_lobby  0x0180000000001234 -x", kLobby},
        {u"+connect_lobby", 0},
        {u"+connect_lobby ", 0},
        {u"+connect_lobby -x", 0},
        {u"+connect_lobby 12ab", 0},
        {u"+connect_lobby 000000000000000000001", 0},  // 21 characters
        {u"+connect_lobby 18446744073709551616", 0},
        {u"+connect_lobby123", 0},
        {u"", 0},
    };
    for (const Line& l : kLines) {
        SCOPED_TRACE(std::string(l.text, l.text + std::char_traits<char16_t>::length(l.text)));
        EXPECT_EQ(steam_Invitation::ParseConnectLobby(l.text), l.id);
    }
}

class StoreInvitationTest : public ::testing::Test {
protected:
    // The lobbies are this process's own (on a port the system picks, no
    // hosts asked), so their data are at hand.
    void SetUp() override {
        ASSERT_TRUE(pal::store::Startup(flowtest::OfflineStoreSettings()));
        m_lobby = flowtest::CreateOwnLobby();
        m_otherLobby = flowtest::CreateOwnLobby();
        ASSERT_TRUE(pal::store::SetLobbyData(m_lobby, "chat_enable", "1"));
        ASSERT_TRUE(pal::store::SetLobbyData(m_lobby, "game_mode", "0x10"));
        ASSERT_TRUE(pal::store::SetLobbyData(m_lobby, "public_slot", "12abc"));
        ASSERT_TRUE(pal::store::SetLobbyData(m_lobby, "private_slot", "-2"));
        ASSERT_TRUE(pal::store::SetLobbyData(m_otherLobby, "game_mode", "5"));
        pal::store::RunCallbacks();
        GenericJobQueue::CreateInstance();
    }
    void TearDown() override {
        steam_Invitation::DestroyInstance();
        GenericJobQueue::DestroyInstance();
        pal::store::Shutdown();
    }

    // The main thread's frames until the read has become the received
    // invitation (or five seconds have passed).
    static bool PumpUntilPending(steam_Invitation& invitation) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
            pal::store::RunCallbacks();
            invitation.Update();
            if (invitation.IsPending()) return true;
            pal::os::SleepMs(1);
        }
        return false;
    }

    static std::vector<uint8_t> ExpectedRecord(uint64_t lobby, std::vector<int16_t> values) {
        InvitationRecord record;
        record.lobbyId = lobby;
        for (size_t i = 0; i < values.size(); ++i) record.values[i] = values[i];
        return record.ToBytes();
    }

    uint64_t m_lobby = 0;
    uint64_t m_otherLobby = 0;
};

TEST_F(StoreInvitationTest, RecordBytesAreLittleEndianByPosition) {
    const std::vector<uint8_t> bytes = ExpectedRecord(0x0102030405060708ull, {1, 16, 0, -2, 0x0304});
    const std::vector<uint8_t> expected = {8, 7, 6, 5, 4, 3, 2, 1, 1, 0, 16, 0, 0, 0, 0xFE, 0xFF, 4, 3, 0, 0, 0, 0};
    EXPECT_EQ(bytes, expected);
}

TEST_F(StoreInvitationTest, JoinRequestsAreCheckedReadOnWorker7AndDroppedInFlight) {
    testsupport::TraceCapture trace;
    steam_Invitation* invitation = steam_Invitation::CreateInstance();
    GenericJobQueue* queue = GenericJobQueue::GetInstance();
    // A friend whose id has account type 0: ignored.
    pal::store::PostJoinRequest(m_lobby, Id(1, 0, 1, 5));
    // A valid friend inviting to a lobby whose id has account type 0: ignored.
    pal::store::PostJoinRequest(Id(1, 0, 0, 9), kFriend);
    pal::store::RunCallbacks();
    EXPECT_FALSE(invitation->IsRequestInFlight());
    EXPECT_FALSE(queue->IsBusy(0xFFFF));

    // Two in one frame: one read, of the first lobby. The read waits for the
    // store's answer, which only the main thread's pump delivers.
    pal::store::PostJoinRequest(m_lobby, kFriend);
    pal::store::PostJoinRequest(m_otherLobby, kFriend);
    pal::store::RunCallbacks();
    EXPECT_TRUE(invitation->IsRequestInFlight());
    EXPECT_TRUE(queue->IsBusy(GenericJobQueue::kLobbyMask));
    EXPECT_FALSE(queue->IsBusy(static_cast<uint16_t>(~GenericJobQueue::kLobbyMask)));
    ASSERT_TRUE(PumpUntilPending(*invitation));
    EXPECT_FALSE(invitation->IsRequestInFlight());

    // The screen takes it; the script reads it through the online link.
    EXPECT_TRUE(invitation->TakePendingInvitation());
    EXPECT_FALSE(invitation->IsPending());
    EXPECT_FALSE(invitation->TakePendingInvitation());
    EXPECT_EQ(GetFlowOnlineLink().TakenInvitation(), ExpectedRecord(m_lobby, {1, 16, 0, -2, 0}));
    GetFlowOnlineLink().ClearInvitation();
    EXPECT_TRUE(GetFlowOnlineLink().TakenInvitation().empty());

    // A later request reads again.
    pal::store::PostJoinRequest(m_otherLobby, kFriend);
    pal::store::RunCallbacks();
    ASSERT_TRUE(PumpUntilPending(*invitation));
    EXPECT_TRUE(invitation->TakePendingInvitation());
    EXPECT_EQ(invitation->GetTakenInvitation(), ExpectedRecord(m_otherLobby, {0, 5}));
    // The reads' callback registrations came and went on this thread alone.
    steam_Invitation::DestroyInstance();
    GenericJobQueue::DestroyInstance();
    EXPECT_FALSE(trace.Contains("not on the thread that started the client"));
}

TEST_F(StoreInvitationTest, CommandLineLobbyIsTakenBeforeTheScriptStarts) {
    const std::string line = "-window +connect_lobby " + std::to_string(m_lobby);
    steam_Invitation* invitation = steam_Invitation::CreateInstance(std::u16string(line.begin(), line.end()));
    EXPECT_FALSE(invitation->IsPending());  // so no invitation screen opens for it
    EXPECT_FALSE(invitation->IsRequestInFlight());
    EXPECT_EQ(invitation->GetTakenInvitation(), ExpectedRecord(m_lobby, {1, 16, 0, -2, 0}));
    // An invalid id (account type 0) on the command line reads nothing.
    invitation = steam_Invitation::CreateInstance(u"+connect_lobby 0x0100000000001234");
    EXPECT_TRUE(invitation->GetTakenInvitation().empty());
}

TEST_F(StoreInvitationTest, RefusedOrUnansweredReadsStillComplete) {
    pal::store::SetLobbyFaults({true, false});
    {
        steam_SessionReceive job(m_lobby);
        EXPECT_FALSE(job.RequestLobbyDataAndWait(true));
    }
    // Unanswered: 1000 waits of 1 ms, then the keys are read all the same.
    pal::store::SetLobbyFaults({false, true});
    steam_SessionReceive job(m_lobby);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(job.ReadLobbyData(true));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_TRUE(job.IsWaitingForData());
    EXPECT_EQ(job.GetRecord().ToBytes(), ExpectedRecord(m_lobby, {1, 16, 0, -2, 0}));
}

}  // namespace
