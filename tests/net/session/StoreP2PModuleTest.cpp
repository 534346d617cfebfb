// The P2P module and the store's datagram channel over two store clients
// meeting in one process on loopback ports the system picked: who may speak,
// sessions taken only from linked peers, the links' watch on the manual
// clock, Stop, failed connections, and a reliable message end to end.
#include "net/session/StoreP2PModule.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "net/session/Clock.h"
#include "net/session/SessionControllerImpl.h"
#include "platform/store/Store.h"
#include "platform/store/StoreClient.h"
#include "tests/net/session/SessionTestSupport.h"
#include "tests/support/TestSupport.h"

namespace p2p_module_test {
namespace {

using net::ClientStorePeers;
using net::StoreP2PModule;
using net::StorePeers;
using net::UserAddress;
using net::Users;
using sessiontest::AddStoreMember;
using sessiontest::Bytes;
using sessiontest::Inbox;
using tpk::ut::SmartPtr;
namespace store = pal::store;

constexpr uint64_t kIdA = store::kIndividualIdBase | 11;
constexpr uint64_t kIdB = store::kIndividualIdBase | 12;
constexpr uint64_t kIdC = store::kIndividualIdBase | 13;
constexpr uint32_t kCode = 0x3400;
// A safety net: each wait ends as soon as what it waits for has come.
constexpr auto kBound = std::chrono::seconds(60);

template <typename Condition>
bool Eventually(Condition condition) {
    const auto end = std::chrono::steady_clock::now() + kBound;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

// A session manager whose passes the test runs on its own thread.
class SteppedManager final : public net::ISessionManager {
public:
    bool Start() override { return true; }
    bool Stop() override { return true; }
    void Pass(int32_t phase = 2) {
        m_queue.Maintain();
        m_queue.RunPass(phase, nullptr);
    }
    ~SteppedManager() override { m_queue.Clear(); }
};

// Counts the store sessions the module closes.
class CountingPeers final : public StorePeers {
public:
    explicit CountingPeers(StorePeers& inner) : m_inner(inner) {}
    bool SendP2PPacket(uint64_t p, const void* d, uint32_t s, int32_t t, int32_t c) override {
        return m_inner.SendP2PPacket(p, d, s, t, c);
    }
    bool IsP2PPacketAvailable(uint32_t* s, int32_t c) override { return m_inner.IsP2PPacketAvailable(s, c); }
    bool ReadP2PPacket(void* b, uint32_t n, uint32_t* s, uint64_t* from, int32_t c) override {
        return m_inner.ReadP2PPacket(b, n, s, from, c);
    }
    bool AcceptP2PSession(uint64_t p) override { return m_inner.AcceptP2PSession(p); }
    bool CloseP2PSession(uint64_t p) override {
        closes.fetch_add(1);
        return m_inner.CloseP2PSession(p);
    }
    bool GetP2PSessionState(uint64_t p, store::P2PSessionState* s) override { return m_inner.GetP2PSessionState(p, s); }
    std::unique_ptr<Listening> Listen(tpk::ut::WeakPtr<Listener> l) override { return m_inner.Listen(std::move(l)); }
    std::atomic<int> closes{0};

private:
    StorePeers& m_inner;
};

// One machine: its store client (on a clock the test moves), its member
// list with itself in slot 0, and a module over them.
struct Machine {
    Machine(uint64_t id, const std::atomic<uint64_t>& storeClock)
        : peers([&] {
              store::ClientConfig config;
              config.userId = id;
              config.personaName = "machine";
              config.port = 0;
              config.searchWaitMs = 600000;
              config.requestWaitMs = 600000;
              config.clockMs = [&storeClock] { return storeClock.load(); };
              return config;
          }()),
          members(new Users),
          counting(peers) {
        EXPECT_TRUE(peers.GetClient().Open());
        local = AddStoreMember(*members, false, id);
        module = StoreP2PModule::Create(members, &manager, counting);
    }
    ~Machine() {
        module->Stop();
        manager.Pass();
        module.Reset();
    }
    template <typename T>
    bool Take(int32_t kind, T* out) {
        return Eventually([&] {
            Bytes bytes;
            if (!peers.TakeResult(kind, &bytes) || bytes.size() != sizeof(T)) return false;
            std::memcpy(out, bytes.data(), sizeof(T));
            return true;
        });
    }

    ClientStorePeers peers;
    SmartPtr<Users> members;
    CountingPeers counting;
    SteppedManager manager;
    Users::UserPtr local;
    SmartPtr<StoreP2PModule> module;
};

class StoreP2PModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        store::LobbyCreated created{};
        a.peers.GetClient().CreateLobby(store::kLobbyPublic, 4);
        ASSERT_TRUE(a.Take(store::kLobbyCreated, &created));
        ASSERT_EQ(created.result, store::kResultOk);
        b.peers.GetClient().SetHosts({a.peers.GetClient().GetAddress()});
        b.peers.GetClient().JoinLobby(created.lobbyId);
        store::LobbyEnter enter{};
        ASSERT_TRUE(b.Take(store::kLobbyEnter, &enter));
        ASSERT_EQ(enter.response, store::kEnterSuccess);
        ASSERT_TRUE(Eventually([&] { return a.peers.GetClient().GetNumLobbyMembers(created.lobbyId) == 2; }));
        bAtA = AddStoreMember(*a.members, true, kIdB);
        aAtB = AddStoreMember(*b.members, true, kIdA);
    }
    // B sends one raw packet to A through its store client.
    void SendFromB(uint8_t value, int32_t channel = 0) {
        ASSERT_TRUE(b.peers.SendP2PPacket(kIdA, &value, 1, 0, channel));
    }
    store::P2PSessionState StateAtA(uint64_t peer) {
        store::P2PSessionState state{};
        if (!a.peers.GetP2PSessionState(peer, &state)) state.packetsHeld = -1;
        return state;
    }

    net::ManualClock clock;
    net::ScopedClock scopedClock{clock};
    std::atomic<uint64_t> storeClockA{1000}, storeClockB{1000};
    Machine a{kIdA, storeClockA};
    Machine b{kIdB, storeClockB};
    Users::UserPtr bAtA, aAtB;
};

TEST_F(StoreP2PModuleTest, ASessionIsTakenOnlyFromAPeerWithALink) {
    SendFromB(1);
    ASSERT_TRUE(Eventually([&] { return StateAtA(kIdB).connecting == 1; }));
    a.peers.RunCallbacks();  // the request: nobody linked to B
    EXPECT_EQ(StateAtA(kIdB).connecting, 1);
    EXPECT_EQ(StateAtA(kIdB).active, 0);
    EXPECT_FALSE(bAtA->IsConnected());

    // The store drops the held packet after 5 s; with the link made, B's next
    // packet's request is taken.
    storeClockA += 5000;
    a.peers.GetClient().Tick();
    EXPECT_EQ(StateAtA(kIdB).packetsHeld, -1);
    ASSERT_TRUE(a.module->CreateLink(bAtA, kIdB));
    EXPECT_TRUE(bAtA->IsConnected());
    SendFromB(2);
    ASSERT_TRUE(Eventually([&] { return StateAtA(kIdB).connecting == 1; }));
    a.peers.RunCallbacks();
    EXPECT_EQ(StateAtA(kIdB).active, 1);
    uint32_t size = 0;
    EXPECT_TRUE(a.peers.IsP2PPacketAvailable(&size, 0));
}

TEST_F(StoreP2PModuleTest, PacketsOfAPeerWithoutALinkAreReadAndDropped) {
    auto controller = net::SessionControllerImpl::Create(a.module);
    auto receiver = a.module->AddReceiver(controller);
    a.members->AddObserver(controller);
    // Someone else on this machine took B's session: the packets reach the
    // module, which knows no link of B.
    ASSERT_TRUE(a.peers.AcceptP2PSession(kIdB));
    bAtA->SetConnected();
    SendFromB(1);
    SendFromB(2, 1);
    uint32_t size = 0;
    ASSERT_TRUE(Eventually([&] { return a.peers.IsP2PPacketAvailable(&size, 1); }));
    EXPECT_EQ(a.module->ReceivePackets(), 0);
    EXPECT_EQ(a.module->GetUnlinkedDrops(), 2u);
    EXPECT_EQ(controller->FindUserSession(bAtA->GetAddress())->GetCounts().tooShort, 0u);

    // Linked, the same packets reach the channel (1 byte: too short a datagram).
    ASSERT_TRUE(a.module->CreateLink(bAtA, kIdB));
    SendFromB(3);
    ASSERT_TRUE(Eventually([&] { return a.peers.IsP2PPacketAvailable(&size, 0); }));
    a.module->ReceivePackets();
    controller->Update();
    EXPECT_EQ(controller->FindUserSession(bAtA->GetAddress())->GetCounts().tooShort, 1u);

    // The slot linked to another store id: B no longer speaks for it.
    ASSERT_TRUE(a.module->CreateLink(bAtA, kIdC));
    SendFromB(4);
    ASSERT_TRUE(Eventually([&] { return a.peers.IsP2PPacketAvailable(&size, 0); }));
    a.module->ReceivePackets();
    EXPECT_EQ(a.module->GetUnlinkedDrops(), 3u);
    controller->Close();
    a.members->ClearObservers();
}

TEST_F(StoreP2PModuleTest, ALinkCompletesOnItsSecondRunAndEndsAfter20SecondsWithoutASession) {
    ASSERT_TRUE(a.module->CreateLink(bAtA, kIdB));
    const auto link = a.module->FindLink(bAtA->GetAddress());
    ASSERT_TRUE(link);
    EXPECT_EQ(link->GetKind(), 1);
    a.manager.Pass();
    EXPECT_FALSE(link->IsComplete());
    a.manager.Pass();
    EXPECT_TRUE(link->IsComplete());
    EXPECT_FALSE(link->IsFailed());
    // No store session with B yet: the watch runs.
    clock.AdvanceMs(19999);
    a.manager.Pass();
    EXPECT_FALSE(link->IsEnded());
    clock.AdvanceMs(1);
    a.manager.Pass();
    EXPECT_TRUE(link->IsEnded());
    a.manager.Pass();
    EXPECT_EQ(a.manager.GetQueue().RunningCount(), 0u);

    // A link whose store session answers is never timed out.
    ASSERT_TRUE(b.module->CreateLink(aAtB, kIdA));
    const auto aAtBLink = b.module->FindLink(aAtB->GetAddress());
    ASSERT_TRUE(b.peers.AcceptP2PSession(kIdA));
    for (int i = 0; i < 5; ++i) {
        clock.AdvanceMs(10000);
        b.manager.Pass();
    }
    EXPECT_FALSE(aAtBLink->IsEnded());
    EXPECT_TRUE(aAtBLink->IsComplete());
}

TEST_F(StoreP2PModuleTest, ALinkRunBeforeItStartedFails) {
    testsupport::TraceCapture trace;
    const auto link = StoreP2PModule::Link::MakeInstance(bAtA, kIdB, *a.module);
    net::StepRecord step;
    EXPECT_EQ(link->Idle(step), 1);
    EXPECT_TRUE(link->IsFailed());
    EXPECT_EQ(link->GetErrorText(), u"StoreP2PModule::Link::Idle bad call.");
    EXPECT_EQ(step.step, 0);
    EXPECT_TRUE(trace.Contains("Failed=StoreP2PModule::Link::Idle bad call.\n"));
    // Without a member, or once its module is gone, a link does not start.
    EXPECT_FALSE(StoreP2PModule::Link::MakeInstance(Users::UserPtr(), kIdB, *a.module)->Start());
}

TEST_F(StoreP2PModuleTest, StopClosesEachStoreSessionOnce) {
    auto c = AddStoreMember(*a.members, true, kIdC);
    ASSERT_TRUE(a.module->CreateLink(bAtA, kIdB));
    ASSERT_TRUE(a.module->CreateLink(c, kIdC));
    ASSERT_TRUE(a.peers.AcceptP2PSession(kIdB));
    a.module->Stop();
    EXPECT_EQ(a.counting.closes.load(), 2);
    EXPECT_EQ(StateAtA(kIdB).packetsHeld, -1);
    a.module->Stop();
    EXPECT_EQ(a.counting.closes.load(), 2);
    const auto link = a.module->FindLink(bAtA->GetAddress());
    ASSERT_TRUE(link);  // links stay in their slots
    EXPECT_TRUE(link->IsEnded());
    EXPECT_FALSE(link->SendDatagram(reinterpret_cast<const uint8_t*>("x"), 1));
    EXPECT_EQ(a.module->ReceivePackets(), 1);
    // CloseLink of a closed link empties the slot and closes nothing again.
    EXPECT_TRUE(a.module->CloseLink(bAtA));
    EXPECT_FALSE(a.module->FindLink(bAtA->GetAddress()));
    EXPECT_EQ(a.counting.closes.load(), 2);
}

TEST_F(StoreP2PModuleTest, AFailedConnectionClosesTheLinkAndDropsTheMember) {
    ASSERT_TRUE(a.module->CreateLink(bAtA, kIdB));
    ASSERT_TRUE(a.peers.AcceptP2PSession(kIdB));
    EXPECT_EQ(a.members->Count(), 2u);
    // B stays silent for 10 s of A's store clock: the store gives up on it.
    storeClockA += 10000;
    a.peers.GetClient().Tick();
    a.peers.RunCallbacks();
    EXPECT_FALSE(a.module->FindLink(bAtA->GetAddress()));
    EXPECT_FALSE(bAtA->IsConnected());
    EXPECT_EQ(a.members->Count(), 1u);
    EXPECT_FALSE(a.members->FindUser(bAtA->GetAddress()));
}

TEST_F(StoreP2PModuleTest, TheGameMigrationIsCompleteAtOnce) {
    const auto migration = a.module->MigrateGame();
    ASSERT_TRUE(migration);
    EXPECT_TRUE(migration->IsComplete());
    EXPECT_FALSE(migration->IsFailed());
    a.manager.Pass(0);
    a.manager.Pass(0);
    EXPECT_EQ(a.manager.GetQueue().RunningCount(), 0u);
}

TEST_F(StoreP2PModuleTest, AReliableMessageTravelsFromChannelToChannelOverTheStore) {
    struct Side {
        Machine& machine;
        Users::UserPtr peer;
        uint64_t peerId;
        SmartPtr<net::SessionControllerImpl> controller;
        SmartPtr<Inbox> inbox{new Inbox};
    };
    Side sides[2] = {{a, bAtA, kIdB, {}}, {b, aAtB, kIdA, {}}};
    for (Side& s : sides) {
        s.controller = net::SessionControllerImpl::Create(s.machine.module);
        s.machine.module->AddReceiver(s.controller);
        s.controller->AddReceiver(SmartPtr<net::SessionController::EventBase>(
            new net::SessionController::Event<Inbox>(s.inbox, kCode)));
        s.machine.members->AddObserver(s.controller);
        ASSERT_TRUE(s.machine.module->CreateLink(s.peer, s.peerId));
        s.machine.module->PostReader();
        s.controller->PostUpdate(s.machine.manager);
    }
    // A slot without a link sends nothing.
    EXPECT_FALSE(sides[0].controller->SendDatagram({77, 3}, reinterpret_cast<const uint8_t*>("x"), 1));

    const Bytes hello = {'h', 'e', 'l', 'l', 'o'};
    ASSERT_TRUE(sides[0].controller->SendReliable(0, {bAtA->GetAddress()}, kCode, hello.data(), 5));
    const bool arrived = Eventually([&] {
        clock.AdvanceMs(20);
        for (Side& s : sides) {
            s.machine.peers.RunCallbacks();
            s.machine.manager.Pass();
        }
        return !sides[1].inbox->items.empty() &&
               sides[0].controller->FindUserSession(bAtA->GetAddress())->PendingCount() == 0;
    });
    ASSERT_TRUE(arrived);
    ASSERT_EQ(sides[1].inbox->items.size(), 1u);
    EXPECT_EQ(sides[1].inbox->items[0].payload, hello);
    EXPECT_EQ(sides[1].inbox->items[0].context, aAtB->GetAddress());
    EXPECT_EQ(StateAtA(kIdB).active, 1);

    // Closed, the channel lets go of its module: both sends answer false.
    for (Side& s : sides) {
        s.controller->Close();
        EXPECT_FALSE(s.controller->SendDatagram(s.peer->GetAddress(), hello.data(), 5));
        EXPECT_FALSE(s.controller->SendRaw(s.peer->GetAddress(), hello.data(), 5));
        s.machine.members->ClearObservers();
    }
}

}  // namespace
}  // namespace p2p_module_test
