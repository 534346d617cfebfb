// The next room owner: the best clear rate "cr" among the facade's room
// members, ties in descending store-id order, another machine's member
// before this one's; rates outside 0..100 or unreadable never count.
#include "net/sync/NextRoomOwner.h"

#include <gtest/gtest.h>

#include "net/sync/NetworkLinks.h"
#include "tests/net/sync/NetworkTestSupport.h"
#include "tests/support/TestSupport.h"

namespace networktest {
namespace {

class NextRoomOwnerTest : public NetworkFixture {
protected:
    void SetUp() override {
        NetworkFixture::SetUp();
        Initialize();
        room = JoinRoom(true);
    }
    std::vector<uint64_t> CandidateAccounts() {
        Users::UserList members;
        room->GetUsers(members);
        std::vector<uint64_t> out;
        for (const Users::UserPtr& member : net::CandidatesForNextRoomOwner(members))
            out.push_back(member->GetStoreId() & 0xFFFFFFFFu);
        return out;
    }
    SmartPtr<FakeRoom> room;
};

TEST_F(NextRoomOwnerTest, TheBestRateWinsTiesGoInDescendingStoreIdOrder) {
    const Users::UserPtr third = room->Add(3, true, false);
    SetParameter(local, "cr", "40.00");
    SetParameter(remote, "cr", "85.50");
    SetParameter(third, "cr", "85.50");
    EXPECT_EQ(CandidateAccounts(), (std::vector<uint64_t>{3, 2}));
    EXPECT_EQ(net::ChooseNextRoomOwner().Get(), third.Get());
    testsupport::TraceCapture trace;
    EXPECT_FALSE(net::IsLocalUserNextRoomOwner());
    EXPECT_TRUE(trace.Contains("host ")) << "the remote first candidate is named";
}

TEST_F(NextRoomOwnerTest, RatesOutsideTheRangeOrUnreadableNeverCount) {
    struct Case {
        const char* name;
        const char* remoteRate;  // null: no "cr"
        bool remoteCounts;
    };
    const Case kCases[] = {
        {"120 is over 100", "120", false},  {"-5 is below 0", "-5", false}, {"missing", nullptr, false},
        {"not a number", "abc", false},     {"100 is the top", "100", true}, {"0 counts", "0", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Users::UserPtr other = room->Add(7, true, false);
        if (c.remoteRate) SetParameter(other, "cr", c.remoteRate);
        SetParameter(local, "cr", "-1");
        const std::vector<uint64_t> accounts = CandidateAccounts();
        EXPECT_EQ(accounts == std::vector<uint64_t>{7}, c.remoteCounts);
        EXPECT_EQ(net::ChooseNextRoomOwner().Get() == other.Get(), c.remoteCounts);
        other->Drop();
    }
}

TEST_F(NextRoomOwnerTest, ALocalFirstCandidateKeepsTheRoomHereAndALocalOnlyOneIsChosen) {
    SetParameter(local, "cr", "90");
    SetParameter(remote, "cr", "10");
    EXPECT_TRUE(net::IsLocalUserNextRoomOwner());
    EXPECT_EQ(net::ChooseNextRoomOwner().Get(), local.Get());
    // A tie with a larger local id: the local member comes first, and the
    // remote one is still the one chosen.
    const Users::UserPtr remote9 = room->Add(0, true, false);
    SetParameter(remote9, "cr", "90");
    EXPECT_EQ(CandidateAccounts(), (std::vector<uint64_t>{1, 0}));
    EXPECT_TRUE(net::IsLocalUserNextRoomOwner());
    EXPECT_EQ(net::ChooseNextRoomOwner().Get(), remote9.Get());
    // The room asks the facade through its services.
    net::RegisterNetworkLinks();
    EXPECT_TRUE(room->IsElectedHost());
    SetParameter(remote9, "cr", "95");
    EXPECT_FALSE(room->IsElectedHost());
    net::UnregisterNetworkLinks();
    EXPECT_TRUE(room->IsElectedHost()) << "without the facade the room's own host answers";
}

TEST_F(NextRoomOwnerTest, NoRoomNoCandidates) {
    SetParameter(local, "cr", "50");
    network->LeaveRoom();
    EXPECT_FALSE(net::ChooseNextRoomOwner());
    EXPECT_FALSE(net::IsLocalUserNextRoomOwner());
}

}  // namespace
}  // namespace networktest
