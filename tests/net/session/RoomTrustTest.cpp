// What one member of a store room cannot do to the others, over store
// clients meeting in one process on loopback ports the system picked: a
// member that never shows its name does not hold up the joins after it and
// is kicked; a name lost once still arrives; a stranger cannot join while
// the room's game runs; a host that stops acknowledging is lost at the
// datagram channel's failure time and its guest leaves.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "base/text/TextConvert.h"
#include "net/session/Clock.h"
#include "net/session/GameSession.h"
#include "net/session/LobbyImpl.h"
#include "net/session/SessionController.h"
#include "net/session/Transmit.h"
#include "platform/store/StoreClient.h"
#include "tests/net/session/StoreMachine.h"
#include "tests/support/TestSupport.h"

namespace room_trust_test {
namespace {

using net::IRoom;
using net::RoomImpl;
using net::Users;
using storetest::Machine;
using storetest::Pump;
using tpk::ut::SmartPtr;
namespace store = pal::store;

constexpr uint64_t kIdA = store::kIndividualIdBase | 41;
constexpr uint64_t kIdB = store::kIndividualIdBase | 42;
constexpr uint64_t kIdC = store::kIndividualIdBase | 43;
constexpr uint64_t kNameless = store::kIndividualIdBase | 44;

// A store client that joins the lobby and never writes member data.
std::unique_ptr<store::Client> NamelessMember(Machine& a) {
    store::ClientConfig config = storetest::MachineConfig(kNameless, "mute");
    config.hosts = {a.peers.GetClient().GetAddress()};
    auto client = std::make_unique<store::Client>(std::move(config));
    EXPECT_TRUE(client->Open());
    client->JoinLobby(a.Room()->GetLobbyId());
    return client;
}

struct NameWait {
    explicit NameWait(int32_t ms) { RoomImpl::SetNameWaitMs(ms); }
    ~NameWait() { RoomImpl::SetNameWaitMs(0); }
};

TEST(RoomTrustTest, AMemberThatNeverShowsItsNameHoldsUpNoJoinAndIsKicked) {
    NameWait wait(1500);
    Machine a(kIdA, "alpha");
    Machine b(kIdB, "beta");
    storetest::MakeRoom(a, 3);
    testsupport::TraceCapture trace;
    const auto nameless = NamelessMember(a);
    ASSERT_TRUE(Pump({&a}, [&] { return a.Room()->WaitingForNames() == 1; }));
    // The next member is taken in on the host while the first still waits.
    const auto joined = storetest::JoinRoom(b, a, {&a, &b});
    ASSERT_TRUE(joined && !joined->IsFailed());
    ASSERT_TRUE(Pump({&a, &b}, [&] { return a.MemberCount() == 2; }));
    EXPECT_EQ(a.Room()->WaitingForNames(), 1u);
    // Then the host kicks the nameless one out of the lobby, everywhere.
    ASSERT_TRUE(Pump({&a, &b}, [&] {
        return a.lobbies.GetNumLobbyMembers(a.Room()->GetLobbyId()) == 2 && b.MemberCount() == 2;
    }));
    EXPECT_TRUE(trace.Contains("member " + std::to_string(kNameless) + " showed no name in 1500 ms, kicked"));
    EXPECT_EQ(a.Room()->WaitingForNames(), 0u);
    EXPECT_EQ(a.MemberCount(), 2u);
    EXPECT_EQ(a.HostId(), kIdA);
    EXPECT_EQ(b.HostId(), kIdA);
    // It cannot come back.
    EXPECT_EQ(a.Room()->GetKicked(), std::vector<uint64_t>{kNameless});
}

TEST(RoomTrustTest, ANameLostOnceStillReachesTheHost) {
    store::ClientConfig config = storetest::MachineConfig(kIdA, "alpha");
    config.dropMemberData = 1;
    Machine a(config);
    Machine b(kIdB, "beta");
    storetest::MakeRoom(a, 3);
    // The moment the host's store dropped the name, as the frames see it.
    std::chrono::steady_clock::time_point lost{};
    const auto watch = [&] {
        if (lost == std::chrono::steady_clock::time_point{} && a.peers.GetClient().GetPeerCounts().lost == 1)
            lost = std::chrono::steady_clock::now();
    };
    b.peers.GetClient().SetHosts({a.peers.GetClient().GetAddress()});
    auto found = b.lobby->FindRoom(a.Room()->GetLobbyId(), 0);
    ASSERT_TRUE(found);
    auto joined = found->Join();
    ASSERT_TRUE(joined);
    ASSERT_TRUE(storetest::PumpWith({&a, &b}, watch, [&] { return joined->IsComplete(); }));
    ASSERT_FALSE(joined->IsFailed());
    b.room = (*joined)->GetRoom();
    ASSERT_TRUE(storetest::PumpWith({&a, &b}, watch, [&] { return a.MemberCount() == 2; }));
    ASSERT_NE(lost, std::chrono::steady_clock::time_point{});
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - lost).count();
    std::printf("a lost name to a working room: %lld ms\n", static_cast<long long>(ms));
    RecordProperty("lost_name_to_member_ms", static_cast<int>(ms));
    // Taken in by its name, not kicked for the lack of it.
    EXPECT_LT(ms, RoomImpl::kNameWaitMs);
    Users::UserList members;
    a.room->GetUsers(members);
    ASSERT_EQ(members.Count(), 2u);
    EXPECT_EQ(members[1]->GetName(), u"beta");
    EXPECT_TRUE(a.Room()->GetKicked().empty());
}

TEST(RoomTrustTest, AStrangerCannotJoinWhileTheRoomsGameRuns) {
    storetest::GameKind kind;
    Machine a(kIdA, "alpha");
    Machine b(kIdB, "beta");
    storetest::MakeRoom(a, 3);
    ASSERT_TRUE(storetest::JoinRoom(b, a, {&a, &b}));
    ASSERT_TRUE(Pump({&a, &b}, [&] { return a.MemberCount() == 2 && b.MemberCount() == 2; }));
    testsupport::TraceCapture trace;
    SmartPtr<net::AsyncObject<IRoom::Game>> start;
    {
        Users::UserList members;
        a.room->GetUsers(members);
        start = a.room->StartGame(members);
    }
    ASSERT_TRUE(start && start->IsValid() && (*start)->GetGame().IsValid());
    ASSERT_TRUE(Pump({&a, &b}, [&] { return trace.Contains("RoomImpl : the lobby refuses joins while its game runs"); }));

    Machine c(kIdC, "gamma");
    const auto refused = storetest::JoinRoom(c, a, {&a, &b, &c});
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->IsFailed());
    EXPECT_TRUE(trace.Contains("the lobby's game has started"));
    EXPECT_EQ(a.lobbies.GetNumLobbyMembers(a.Room()->GetLobbyId()), 2);
    EXPECT_EQ(a.MemberCount(), 2u);

    // Back in the room after the game: joins are taken again.
    start.Reset();
    ASSERT_TRUE(Pump({&a, &b}, [&] { return trace.Contains("RoomImpl : the lobby takes joins again"); }));
    const auto joined = storetest::JoinRoom(c, a, {&a, &b, &c});
    ASSERT_TRUE(joined);
    EXPECT_FALSE(joined->IsFailed());
    ASSERT_TRUE(Pump({&a, &b, &c}, [&] { return a.MemberCount() == 3; }));
}

// The online clock as the system's, moved on by the test on top.
class OffsetClock final : public net::Clock {
public:
    uint64_t Counter() const override {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count()) +
               m_offsetMs.load() * 1000;
    }
    uint64_t Frequency() const override { return 1000000; }
    void SleepMs(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    void AdvanceMs(uint64_t ms) { m_offsetMs.fetch_add(ms); }
    uint64_t OffsetMs() const { return m_offsetMs.load(); }

private:
    std::atomic<uint64_t> m_offsetMs{0};
};

TEST(RoomTrustTest, AHostThatStopsAcknowledgingIsLostAfterTheTwentiethResend) {
    OffsetClock clock;
    net::ScopedClock scoped(clock);
    {
        Machine a(kIdA, "alpha");
        Machine b(kIdB, "beta");
        storetest::MakeRoom(a, 3);
        ASSERT_TRUE(storetest::JoinRoom(b, a, {&a, &b}));
        ASSERT_TRUE(Pump({&a, &b}, [&] { return a.MemberCount() == 2 && b.MemberCount() == 2; }));
        // The host's channel stops: it takes in nothing and acknowledges
        // nothing, while its store still keeps the peer link alive.
        a.room->GetController()->Close();
        Users::UserList members;
        b.room->GetUsers(members);
        Users::UserPtr host;
        for (const Users::UserPtr& m : members)
            if (m->IsHost()) host = m;
        ASSERT_TRUE(host);
        const uint8_t byte = 1;
        ASSERT_TRUE(b.room->CreateTransmitToUser(host)->SendReliable(1, &byte, 1));
        const uint64_t sent = clock.Counter();
        const auto onlineMs = [&] { return (clock.Counter() - sent) / 1000; };
        // A second of online time at a time on top of the system's, each
        // seen by the guest's worker and frame, until the guest has left.
        uint64_t leftAt = 0;
        while (onlineMs() < 260000) {
            clock.AdvanceMs(1000);
            const uint32_t passes = b.manager.GetPassCount();
            ASSERT_TRUE(Pump({&a, &b}, [&] { return b.manager.GetPassCount() >= passes + 2; }));
            if (b.room->IsConnectionLost()) {
                leftAt = onlineMs();
                break;
            }
        }
        std::printf("the guest left %llu ms after its send\n", static_cast<unsigned long long>(leftAt));
        // Never before the waits of 700, 1700 ... 19700 ms (204 s) have
        // passed; each resend comes at most a step after its time.
        EXPECT_GE(leftAt, 204000u);
        EXPECT_LE(leftAt, 230000u);
        EXPECT_TRUE(b.room->IsHostLossHandled());
        ASSERT_TRUE(Pump({&a, &b}, [&] { return b.Room()->GetLobbyId() == 0; }));
    }
}

}  // namespace
}  // namespace room_trust_test
