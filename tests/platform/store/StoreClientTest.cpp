// Store clients meeting over loopback UDP in one process, each on a port the
// system picked: lobbies, searches, joins and leaves, peer packets and who
// sent them, and the timers on a manual clock.
#include "platform/store/StoreClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/store/StoreWire.h"
#include "tests/support/TestSupport.h"

namespace {

namespace store = pal::store;
namespace wire = pal::store::wire;

constexpr uint64_t kUserA = store::kIndividualIdBase | 1;
constexpr uint64_t kUserB = store::kIndividualIdBase | 2;
constexpr uint64_t kUserC = store::kIndividualIdBase | 3;
constexpr uint64_t kForger = store::kIndividualIdBase | 66;
// A safety net: every wait ends as soon as what it waits for has come.
constexpr auto kBound = std::chrono::seconds(60);

// What a client posted, as RunCallbacks would deliver it.
class Results {
public:
    std::function<void(int32_t, const void*, uint32_t)> Sink() {
        return [this](int32_t kind, const void* data, uint32_t size) {
            std::lock_guard<std::mutex> lock(m_mutex);
            const auto* bytes = static_cast<const uint8_t*>(data);
            m_items.push_back({kind, std::vector<uint8_t>(bytes, bytes + size)});
        };
    }
    // The first result of that kind that passes the test, taken out; waits
    // for it while the client's thread works.
    template <typename T, typename Test>
    bool Take(int32_t kind, T* out, Test test) {
        const auto end = std::chrono::steady_clock::now() + kBound;
        while (std::chrono::steady_clock::now() < end) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                for (auto it = m_items.begin(); it != m_items.end(); ++it) {
                    if (it->kind != kind || it->bytes.size() != sizeof(T)) continue;
                    T value;
                    std::memcpy(&value, it->bytes.data(), sizeof value);
                    if (!test(value)) continue;
                    *out = value;
                    m_items.erase(it);
                    return true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    template <typename T>
    bool Take(int32_t kind, T* out) {
        return Take(kind, out, [](const T&) { return true; });
    }
    size_t Count(int32_t kind) {
        std::lock_guard<std::mutex> lock(m_mutex);
        size_t n = 0;
        for (const Item& item : m_items) n += item.kind == kind ? 1 : 0;
        return n;
    }

private:
    struct Item {
        int32_t kind;
        std::vector<uint8_t> bytes;
    };
    std::mutex m_mutex;
    std::vector<Item> m_items;
};

// One client with its results; port 0, no hosts until told, waits long
// enough that only answers end them.
struct Node {
    explicit Node(uint64_t id, std::function<uint64_t()> clock = {}, double loss = 0.0, uint32_t seed = 1,
                  uint32_t dropMemberData = 0) {
        store::ClientConfig config;
        config.userId = id;
        config.loss = loss;
        config.lossSeed = seed;
        config.dropMemberData = dropMemberData;
        config.personaName = "node" + std::to_string(id & 0xFF);
        config.port = 0;
        config.searchWaitMs = 600000;
        config.requestWaitMs = 600000;
        config.sink = results.Sink();
        config.clockMs = std::move(clock);
        client = std::make_unique<store::Client>(std::move(config));
        EXPECT_TRUE(client->Open());
    }
    uint64_t Create(int32_t type, int32_t limit) {
        const uint64_t call = client->CreateLobby(type, limit);
        store::LobbyCreated created{};
        EXPECT_TRUE(results.Take(store::kLobbyCreated, &created, [call](auto& r) { return r.call == call; }));
        EXPECT_EQ(created.result, store::kResultOk);
        return created.lobbyId;
    }
    int32_t Join(uint64_t lobby) {
        const uint64_t call = client->JoinLobby(lobby);
        store::LobbyEnter enter{};
        EXPECT_TRUE(results.Take(store::kLobbyEnter, &enter, [call](auto& r) { return r.call == call; }));
        EXPECT_EQ(enter.lobbyId, lobby);
        return enter.response;
    }
    std::vector<uint64_t> Search(const std::vector<store::LobbyFilter>& filters) {
        const uint64_t call = client->RequestLobbyList(filters);
        store::LobbyMatchList list{};
        EXPECT_TRUE(results.Take(store::kLobbyMatchList, &list, [call](auto& r) { return r.call == call; }));
        std::vector<uint64_t> found;
        for (uint32_t i = 0; i < list.count; ++i) found.push_back(client->GetLobbyByIndex(static_cast<int32_t>(i)));
        return found;
    }
    void Hosts(const std::vector<const Node*>& others) {
        std::vector<store::Endpoint> hosts;
        for (const Node* other : others) hosts.push_back(other->client->GetAddress());
        client->SetHosts(hosts);
    }
    Results results;
    std::unique_ptr<store::Client> client;
};

// Waits until the condition holds (a count moved, a packet arrived).
template <typename Condition>
bool WaitUntil(Condition condition) {
    const auto end = std::chrono::steady_clock::now() + kBound;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

uint64_t Drops(const store::PeerCounts& c) {
    return c.unknownSender + c.oversize + c.malformed + c.refused + c.lost + c.queueFull + c.expired;
}

// A socket of the test's own that speaks the wire by hand: a stranger, or a
// member once it has joined.
class RawPeer {
public:
    RawPeer() {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(0x7F000001);
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        timeval wait{60, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    }
    ~RawPeer() { ::close(m_fd); }
    int Fd() const { return m_fd; }
    void Send(const store::Endpoint& to, const wire::Message& m) { SendBytes(to, wire::Encode(m)); }
    void SendBytes(const store::Endpoint& to, const std::vector<uint8_t>& bytes) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(to.ip);
        a.sin_port = htons(to.port);
        ASSERT_EQ(::sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a),
                  static_cast<ssize_t>(bytes.size()));
    }
    // Waits at most that long for the next datagrams (60 s until told).
    void SetWait(int ms) {
        timeval wait{ms / 1000, (ms % 1000) * 1000};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    }
    // The next message of that kind (others are skipped).
    bool Receive(wire::Kind kind, wire::Message* out) {
        uint8_t buffer[65536];
        for (;;) {
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0) return false;
            if (wire::Decode(buffer, static_cast<size_t>(n), out) == wire::DecodeResult::kOk && out->kind == kind)
                return true;
        }
    }

private:
    int m_fd = -1;
};

wire::Message PeerMessage(std::vector<uint8_t> payload, uint8_t channel = 0) {
    wire::Message m;
    m.kind = wire::Kind::kPeer;
    m.channel = channel;
    m.payload = std::move(payload);
    return m;
}

// A peer packet's bytes, of any size (the encoder refuses what is too big).
std::vector<uint8_t> PeerBytes(const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> bytes = wire::Encode(PeerMessage({}));
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

TEST(StoreClientTest, APublicLobbyIsFoundWithItsDataAndAPrivateOneIsNot) {
    Node a(kUserA), b(kUserB);
    b.Hosts({&a});
    a.Hosts({&b});
    const uint64_t open = a.Create(store::kLobbyPublic, 4);
    const uint64_t hidden = a.Create(store::kLobbyPrivate, 4);
    EXPECT_TRUE(store::IsValidStoreId(open));
    EXPECT_NE(open, hidden);
    ASSERT_TRUE(a.client->SetLobbyData(open, "name", "Sample"));
    ASSERT_TRUE(a.client->SetLobbyData(open, "level", "5"));
    ASSERT_TRUE(a.client->SetLobbyData(hidden, "name", "Hidden"));

    ASSERT_EQ(b.Search({}), (std::vector<uint64_t>{open}));
    EXPECT_EQ(b.client->GetLobbyData(open, "name"), "Sample");
    EXPECT_EQ(b.client->GetLobbyOwner(open), kUserA);
    EXPECT_EQ(b.client->GetNumLobbyMembers(open), 1);
    EXPECT_EQ(b.client->GetLobbyMemberLimit(open), 4);
    EXPECT_EQ(b.client->GetPersonaNameOf(kUserA), "node1");
    std::string key, value;
    ASSERT_TRUE(b.client->GetLobbyDataByIndex(open, 1, &key, &value));
    EXPECT_EQ(key + "=" + value, "level=5");
    EXPECT_FALSE(b.client->GetLobbyDataByIndex(open, 2, &key, &value));
    // Its own lobbies count for the searching process too.
    EXPECT_EQ(a.Search({}), (std::vector<uint64_t>{open}));

    struct Case {
        const char* name;
        store::LobbyFilter filter;
        bool found;
    };
    const Case kCases[] = {
        {"text equal", {"name", "Sample", 0, store::kCompareEqual, false}, true},
        {"text not equal", {"name", "Sample", 0, store::kCompareNotEqual, false}, false},
        {"number at most 5", {"level", "", 5, store::kCompareEqualOrLess, true}, true},
        {"number below 5", {"level", "", 5, store::kCompareLess, true}, false},
        {"number at least 6", {"level", "", 6, store::kCompareEqualOrGreater, true}, false},
        {"number above 4", {"level", "", 4, store::kCompareGreater, true}, true},
        {"missing key", {"mode", "", 0, store::kCompareEqual, true}, false},
        {"text read as a number", {"name", "", 0, store::kCompareEqual, true}, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(b.Search({c.filter}).size(), c.found ? 1u : 0u);
    }
    // A private lobby can be made public and back.
    ASSERT_TRUE(a.client->SetLobbyType(hidden, store::kLobbyPublic));
    EXPECT_EQ(b.Search({{"name", "Hidden", 0, store::kCompareEqual, false}}), (std::vector<uint64_t>{hidden}));
}

TEST(StoreClientTest, JoinsFillTheLobbyAndTheOwnerLeavingHandsItOn) {
    Node a(kUserA), b(kUserB), c(kUserC);
    b.Hosts({&a});
    c.Hosts({&a});
    const uint64_t lobby = a.Create(store::kLobbyPublic, 2);
    ASSERT_TRUE(a.client->SetLobbyData(lobby, "name", "Two"));

    // B knows the lobby only by its id: the hosts are asked.
    ASSERT_EQ(b.Join(lobby), store::kEnterSuccess);
    store::LobbyChatUpdate entered{};
    ASSERT_TRUE(a.results.Take(store::kLobbyChatUpdate, &entered));
    EXPECT_EQ(entered.changedId, kUserB);
    EXPECT_EQ(entered.changeBits, store::kMemberEntered);
    EXPECT_EQ(b.client->GetLobbyData(lobby, "name"), "Two");
    EXPECT_EQ(b.client->GetLobbyMemberByIndex(lobby, 1), kUserB);

    // Full: the third is turned away.
    EXPECT_EQ(c.Join(lobby), store::kEnterFull);

    // A member's own data reach the owner; lobby data stay the owner's.
    ASSERT_TRUE(b.client->SetLobbyMemberData(lobby, "usr", "Bee"));
    store::LobbyDataUpdate update{};
    ASSERT_TRUE(a.results.Take(store::kLobbyDataUpdate, &update, [](auto& u) { return u.memberId == kUserB; }));
    EXPECT_EQ(a.client->GetLobbyMemberData(lobby, kUserB, "usr"), "Bee");
    EXPECT_FALSE(b.client->SetLobbyData(lobby, "name", "Mine"));
    EXPECT_FALSE(b.client->SetLobbyOwner(lobby, kUserB));

    // The owner leaves: B hears of it and owns the lobby now.
    a.client->LeaveLobby(lobby);
    store::LobbyChatUpdate left{};
    ASSERT_TRUE(b.results.Take(store::kLobbyChatUpdate, &left));
    EXPECT_EQ(left.lobbyId, lobby);
    EXPECT_EQ(left.changedId, kUserA);
    EXPECT_EQ(left.changeBits, store::kMemberLeft);
    EXPECT_EQ(b.client->GetLobbyOwner(lobby), kUserB);
    EXPECT_EQ(b.client->GetNumLobbyMembers(lobby), 1);
    EXPECT_TRUE(b.client->SetLobbyData(lobby, "name", "Mine"));
    // And it takes C in, where A said it was full.
    c.Hosts({&b});
    EXPECT_EQ(c.Join(lobby), store::kEnterSuccess);
    EXPECT_EQ(c.client->GetLobbyData(lobby, "name"), "Mine");
}

TEST(StoreClientTest, APacketsSenderIsTheMemberItsAddressBelongsTo) {
    Node a(kUserA), b(kUserB);
    b.Hosts({&a});
    const uint64_t lobby = a.Create(store::kLobbyPublic, 4);
    ASSERT_EQ(b.Join(lobby), store::kEnterSuccess);
    const store::Endpoint owner = a.client->GetAddress();

    // A socket of the test's joins as a member of its own, by hand.
    RawPeer member, stranger;
    wire::Message join;
    join.kind = wire::Kind::kJoin;
    join.request = 7;
    join.lobbyId = lobby;
    join.userId = kForger;
    member.Send(owner, join);
    wire::Message reply;
    ASSERT_TRUE(member.Receive(wire::Kind::kJoinReply, &reply));
    ASSERT_EQ(reply.response, store::kEnterSuccess);
    ASSERT_TRUE(a.client->AcceptP2PSession(kForger));
    ASSERT_TRUE(a.client->AcceptP2PSession(kUserB));

    std::vector<uint8_t> forged(16, 0);
    for (int i = 0; i < 8; ++i) forged[static_cast<size_t>(i)] = static_cast<uint8_t>(kUserB >> (8 * i));
    enum class From { kStranger, kRawMember, kMemberB };
    struct Case {
        const char* name;
        From from;
        std::vector<uint8_t> payload;
        uint64_t store::PeerCounts::*dropped;  // null: delivered
        uint64_t sender;
    };
    const Case kCases[] = {
        {"unknown sender", From::kStranger, std::vector<uint8_t>(16, 1), &store::PeerCounts::unknownSender, 0},
        {"2049 bytes", From::kRawMember, std::vector<uint8_t>(2049, 2), &store::PeerCounts::oversize, 0},
        {"2048 bytes", From::kRawMember, std::vector<uint8_t>(2048, 3), nullptr, kForger},
        {"forged id in the payload", From::kRawMember, forged, nullptr, kForger},
        {"a member through its client", From::kMemberB, std::vector<uint8_t>(100, 4), nullptr, kUserB},
    };
    testsupport::TraceCapture trace;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const store::PeerCounts before = a.client->GetPeerCounts();
        if (c.from == From::kStranger) stranger.SendBytes(owner, PeerBytes(c.payload));
        else if (c.from == From::kRawMember) member.SendBytes(owner, PeerBytes(c.payload));
        else ASSERT_TRUE(b.client->SendP2PPacket(kUserA, c.payload.data(), static_cast<uint32_t>(c.payload.size()), 0, 0));
        ASSERT_TRUE(WaitUntil([&] {
            const store::PeerCounts now = a.client->GetPeerCounts();
            return now.received != before.received || Drops(now) != Drops(before);
        }));
        const store::PeerCounts after = a.client->GetPeerCounts();
        uint32_t size = 0;
        if (c.dropped) {
            EXPECT_EQ(after.*c.dropped, before.*c.dropped + 1);
            EXPECT_FALSE(a.client->IsP2PPacketAvailable(&size, 0));
            continue;
        }
        ASSERT_TRUE(a.client->IsP2PPacketAvailable(&size, 0));
        EXPECT_EQ(size, c.payload.size());
        std::vector<uint8_t> read(store::kMaxPeerPacket);
        uint64_t sender = 0;
        ASSERT_TRUE(a.client->ReadP2PPacket(read.data(), static_cast<uint32_t>(read.size()), &size, &sender, 0));
        read.resize(size);
        EXPECT_EQ(read, c.payload);
        EXPECT_EQ(sender, c.sender);
    }
    EXPECT_EQ(a.results.Count(store::kP2PSessionRequest), 0u);
    EXPECT_TRUE(trace.Contains("store: dropped a peer packet from 127.0.0.1:"));
    EXPECT_TRUE(trace.Contains("the address is no member of our lobbies"));
    EXPECT_TRUE(trace.Contains("peer packet of 2049 bytes"));
    // B refuses to send more than a packet holds.
    const std::vector<uint8_t> big(2049, 5);
    EXPECT_FALSE(b.client->SendP2PPacket(kUserA, big.data(), 2049, 0, 0));
}

// Which of 40 packets from B arrive at a receiver with that loss and seed.
std::vector<int> Arrivals(double loss, uint32_t seed) {
    Node a(kUserA, {}, loss, seed), b(kUserB);
    b.Hosts({&a});
    const uint64_t lobby = a.Create(store::kLobbyPublic, 4);
    EXPECT_EQ(b.Join(lobby), store::kEnterSuccess);
    EXPECT_TRUE(a.client->AcceptP2PSession(kUserB));
    std::vector<int> arrived;
    for (uint8_t i = 0; i < 40; ++i) {
        const store::PeerCounts before = a.client->GetPeerCounts();
        EXPECT_TRUE(b.client->SendP2PPacket(kUserA, &i, 1, 0, 0));
        EXPECT_TRUE(WaitUntil([&] {
            const store::PeerCounts now = a.client->GetPeerCounts();
            return now.received + now.lost == before.received + before.lost + 1;
        }));
        uint8_t got = 0;
        uint32_t size = 0;
        if (a.client->ReadP2PPacket(&got, 1, &size, nullptr, 0)) arrived.push_back(got);
    }
    return arrived;
}

TEST(StoreClientTest, TheLossSettingDropsTheSameShareForTheSameSeed) {
    EXPECT_EQ(Arrivals(0.0, 1).size(), 40u);
    EXPECT_TRUE(Arrivals(1.0, 1).empty());
    const std::vector<int> half = Arrivals(0.5, 7);
    EXPECT_GT(half.size(), 8u);
    EXPECT_LT(half.size(), 32u);
    EXPECT_EQ(Arrivals(0.5, 7), half);
    EXPECT_NE(Arrivals(0.5, 8), half);
}

// A raw socket joins the lobby as the member kForger; its reply.
wire::Message JoinByHand(RawPeer& peer, const Node& owner, uint64_t lobby, uint64_t id = kForger) {
    wire::Message join;
    join.kind = wire::Kind::kJoin;
    join.request = 1;
    join.lobbyId = lobby;
    join.userId = id;
    peer.Send(owner.client->GetAddress(), join);
    wire::Message reply;
    EXPECT_TRUE(peer.Receive(wire::Kind::kJoinReply, &reply));
    return reply;
}

TEST(StoreClientTest, LobbyChangesCountOnlyFromTheirOwner) {
    Node a(kUserA), b(kUserB);
    b.Hosts({&a});
    const uint64_t lobby = a.Create(store::kLobbyPublic, 4);
    ASSERT_TRUE(a.client->SetLobbyData(lobby, "name", "Real"));
    ASSERT_EQ(b.Join(lobby), store::kEnterSuccess);
    RawPeer member;
    const wire::Message reply = JoinByHand(member, a, lobby);
    ASSERT_TRUE(WaitUntil([&] { return b.client->GetNumLobbyMembers(lobby) == 3; }));

    // A member claims the lobby: B keeps the owner's copy.
    wire::Message push;
    push.kind = wire::Kind::kLobbyState;
    push.sequence = 1000;
    push.hasSnapshot = true;
    push.snapshot = reply.snapshot;
    push.snapshot.ownerId = kForger;
    push.snapshot.data = {{"name", "Forged"}};
    const store::PeerCounts before = b.client->GetPeerCounts();
    member.Send(b.client->GetAddress(), push);
    ASSERT_TRUE(WaitUntil([&] { return b.client->GetPeerCounts().refused == before.refused + 1; }));
    EXPECT_EQ(b.client->GetLobbyData(lobby, "name"), "Real");
    EXPECT_EQ(b.client->GetLobbyOwner(lobby), kUserA);
    // Member data name no member: the owner files them under the member
    // the datagram came from, so none can set another's.
    wire::Message own;
    own.kind = wire::Kind::kMemberData;
    own.lobbyId = lobby;
    own.key = "usr";
    own.value = "Forger";
    member.Send(a.client->GetAddress(), own);
    ASSERT_TRUE(WaitUntil([&] { return b.client->GetLobbyMemberData(lobby, kForger, "usr") == "Forger"; }));
    EXPECT_EQ(b.client->GetLobbyMemberData(lobby, kUserB, "usr"), "");
}

// The claim of the member next in line: itself the owner, the owner gone.
wire::Message Claim(const wire::Snapshot& seen, uint64_t owner) {
    wire::Message push;
    push.kind = wire::Kind::kLobbyState;
    push.sequence = 1000;
    push.hasSnapshot = true;
    push.snapshot = seen;
    push.snapshot.ownerId = kForger;
    std::erase_if(push.snapshot.members, [owner](const wire::Member& m) { return m.id == owner; });
    push.snapshot.data = {{"name", "Forged"}};
    return push;
}

TEST(StoreClientTest, TheMemberNextInLineTakesOverOnlyFromAnOwnerThatLeftOrFellSilent) {
    struct Case {
        const char* name;
        bool ownerLeaves;    // A leaves the lobby after the refused claim
        uint64_t silentMs;   // B's clock moves on, A's pings go unheard
        bool taken;          // B then follows the claimer
    };
    const Case kCases[] = {
        {"owner speaks", false, 0, false},
        {"owner silent 1 ms short", false, 9999, false},
        {"owner silent for the owner-lost time", false, 10000, true},
        {"owner left", true, 0, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::atomic<uint64_t> nowB{1000};
        Node a(kUserA), b(kUserB, [&] { return nowB.load(); });
        b.Hosts({&a});
        const uint64_t lobby = a.Create(store::kLobbyPublic, 4);
        ASSERT_TRUE(a.client->SetLobbyData(lobby, "name", "Real"));
        RawPeer forger;
        // The forger joined first: it is next in line after the owner.
        JoinByHand(forger, a, lobby);
        ASSERT_EQ(b.Join(lobby), store::kEnterSuccess);
        ASSERT_EQ(b.client->GetLobbyMemberByIndex(lobby, 1), kForger);

        testsupport::TraceCapture trace;
        const store::PeerCounts before = b.client->GetPeerCounts();
        wire::Message seen;
        seen.snapshot.lobbyId = lobby;
        seen.snapshot.ownerId = kUserA;
        seen.snapshot.type = store::kLobbyPublic;
        seen.snapshot.limit = 4;
        for (int32_t i = 0; i < b.client->GetNumLobbyMembers(lobby); ++i)
            seen.snapshot.members.push_back({b.client->GetLobbyMemberByIndex(lobby, i), 0, 0, "", {}});
        forger.Send(b.client->GetAddress(), Claim(seen.snapshot, kUserA));
        ASSERT_TRUE(WaitUntil([&] { return b.client->GetPeerCounts().refused == before.refused + 1; }));
        EXPECT_TRUE(trace.Contains("claims the lobby while its owner still speaks"));
        EXPECT_EQ(b.client->GetLobbyOwner(lobby), kUserA);
        EXPECT_EQ(b.client->GetLobbyData(lobby, "name"), "Real");

        if (c.ownerLeaves) {
            a.client->LeaveLobby(lobby);
            ASSERT_TRUE(WaitUntil([&] { return b.client->GetLobbyOwner(lobby) == kForger; }));
            // The new owner's word counts from now on.
            wire::Message next = Claim(seen.snapshot, kUserA);
            next.sequence = 2000;
            forger.Send(b.client->GetAddress(), next);
        } else {
            // The owner's process is gone: no ping of it can arrive late.
            a.client.reset();
            nowB += c.silentMs;
            b.client->Tick();
        }
        if (c.taken) {
            ASSERT_TRUE(WaitUntil([&] { return b.client->GetLobbyData(lobby, "name") == "Forged"; }));
            EXPECT_EQ(b.client->GetLobbyOwner(lobby), kForger);
        } else {
            b.client->Tick();
            EXPECT_EQ(b.client->GetLobbyOwner(lobby), kUserA);
            EXPECT_EQ(b.client->GetLobbyData(lobby, "name"), "Real");
        }
    }
}

TEST(StoreClientTest, TheOwnerRefusesJoinsItMayNotTake) {
    enum class Setup { kNone, kPrivate, kPrivateInvited, kNotJoinable, kKicked };
    struct Case {
        const char* name;
        Setup setup;
        int32_t response;
        const char* trace;
    };
    const Case kCases[] = {
        {"public", Setup::kNone, store::kEnterSuccess, nullptr},
        {"private, not invited", Setup::kPrivate, store::kEnterNotAllowed, "the lobby is private and the user was not invited"},
        {"private, invited", Setup::kPrivateInvited, store::kEnterSuccess, nullptr},
        {"its game has started", Setup::kNotJoinable, store::kEnterNotAllowed, "the lobby's game has started"},
        {"kicked before", Setup::kKicked, store::kEnterNotAllowed, "the user was kicked from the lobby"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Node a(kUserA), b(kUserB);
        b.Hosts({&a});
        const uint64_t lobby = a.Create(store::kLobbyPublic, 4);
        if (c.setup == Setup::kPrivate || c.setup == Setup::kPrivateInvited)
            ASSERT_TRUE(a.client->SetLobbyType(lobby, store::kLobbyPrivate));
        if (c.setup == Setup::kPrivateInvited) ASSERT_TRUE(a.client->InviteUserToLobby(lobby, kUserB));
        if (c.setup == Setup::kNotJoinable) ASSERT_TRUE(a.client->SetLobbyJoinable(lobby, false));
        if (c.setup == Setup::kKicked) {
            ASSERT_EQ(b.Join(lobby), store::kEnterSuccess);
            ASSERT_TRUE(a.client->KickLobbyMember(lobby, kUserB));
            // The kicked member hears of it and is out of its copy too.
            store::LobbyChatUpdate kicked{};
            ASSERT_TRUE(b.results.Take(store::kLobbyChatUpdate, &kicked, [](auto& u) { return u.changedId == kUserB; }));
            EXPECT_EQ(kicked.changeBits, store::kMemberKicked);
            EXPECT_EQ(b.client->GetNumLobbyMembers(lobby), 0);
            EXPECT_EQ(a.client->GetNumLobbyMembers(lobby), 1);
        }
        testsupport::TraceCapture trace;
        EXPECT_EQ(b.Join(lobby), c.response);
        if (c.trace) EXPECT_TRUE(trace.Contains(c.trace));
        EXPECT_EQ(a.client->GetNumLobbyMembers(lobby), c.response == store::kEnterSuccess ? 2 : 1);
    }
    // Only the owner decides who joins.
    Node a(kUserA), b(kUserB);
    b.Hosts({&a});
    const uint64_t lobby = a.Create(store::kLobbyPublic, 4);
    ASSERT_EQ(b.Join(lobby), store::kEnterSuccess);
    EXPECT_FALSE(b.client->SetLobbyJoinable(lobby, false));
    EXPECT_FALSE(b.client->InviteUserToLobby(lobby, kUserC));
    EXPECT_FALSE(b.client->KickLobbyMember(lobby, kUserA));
    EXPECT_FALSE(a.client->KickLobbyMember(lobby, kUserA));
}

TEST(StoreClientTest, AJoinerHasItsAnswerBeforeAnyPushOfTheLobby) {
    Node a(kUserA), b(kUserB), c(kUserC);
    b.Hosts({&a});
    c.Hosts({&a});
    const uint64_t lobby = a.Create(store::kLobbyPublic, 4);
    testsupport::TraceCapture trace;
    ASSERT_EQ(b.Join(lobby), store::kEnterSuccess);
    ASSERT_EQ(c.Join(lobby), store::kEnterSuccess);
    // B hears of C through a push; C was not pushed the lobby it joins.
    ASSERT_TRUE(WaitUntil([&] { return b.client->GetNumLobbyMembers(lobby) == 3; }));
    ASSERT_TRUE(a.client->SetLobbyData(lobby, "name", "After"));
    ASSERT_TRUE(WaitUntil([&] { return c.client->GetLobbyData(lobby, "name") == "After"; }));
    EXPECT_EQ(b.client->GetPeerCounts().refused, 0u);
    EXPECT_EQ(c.client->GetPeerCounts().refused, 0u);
    EXPECT_FALSE(trace.Contains("dropped a lobby state"));
}

TEST(StoreClientTest, SearchesAndDataRequestsAreAnsweredAtABoundedRatePerAddress) {
    std::atomic<uint64_t> nowA{1000};
    Node a(kUserA, [&] { return nowA.load(); });
    const uint64_t lobby = a.Create(store::kLobbyPublic, 4);
    wire::Message search;
    search.kind = wire::Kind::kSearch;
    wire::Message data;
    data.kind = wire::Kind::kDataRequest;
    data.lobbyId = lobby;
    RawPeer one;
    const uint64_t before = a.client->GetPeerCounts().refused;
    for (int i = 0; i < 20; ++i) {
        wire::Message m = i % 2 ? data : search;
        m.request = static_cast<uint32_t>(i + 1);
        one.Send(a.client->GetAddress(), m);
    }
    // Eight answered at once, the other twelve refused.
    ASSERT_TRUE(WaitUntil([&] { return a.client->GetPeerCounts().refused == before + 12; }));
    wire::Message reply;
    int replies = 0;
    for (int i = 0; i < 8; ++i) replies += one.Receive(i % 2 ? wire::Kind::kDataReply : wire::Kind::kSearchReply, &reply);
    EXPECT_EQ(replies, 8);
    // A quarter of a second gives the address one more.
    nowA += 250;
    wire::Message again = search;
    again.request = 99;
    one.Send(a.client->GetAddress(), again);
    ASSERT_TRUE(one.Receive(wire::Kind::kSearchReply, &reply));
    EXPECT_EQ(reply.request, 99u);
    one.Send(a.client->GetAddress(), again);
    ASSERT_TRUE(WaitUntil([&] { return a.client->GetPeerCounts().refused == before + 13; }));
    // Other addresses have shares of their own, but all of them together
    // no more than 64 answers a second: eight strangers use the rest up.
    nowA += 1000;
    std::vector<std::unique_ptr<RawPeer>> strangers;
    const uint64_t refusedNow = a.client->GetPeerCounts().refused;
    for (int p = 0; p < 9; ++p) {
        strangers.push_back(std::make_unique<RawPeer>());
        for (int i = 0; i < 8; ++i) strangers.back()->Send(a.client->GetAddress(), search);
    }
    ASSERT_TRUE(WaitUntil([&] { return a.client->GetPeerCounts().refused == refusedNow + 8; }));
}

TEST(StoreClientTest, AMembersOwnDataReachTheOwnerAfterALoss) {
    Node a(kUserA, {}, 0.0, 1, 1), b(kUserB);
    b.Hosts({&a});
    const uint64_t lobby = a.Create(store::kLobbyPublic, 4);
    ASSERT_EQ(b.Join(lobby), store::kEnterSuccess);
    ASSERT_TRUE(b.client->SetLobbyMemberData(lobby, "usr", "Bee"));
    // The first datagram was dropped; the owner's push of other news does
    // not take the member's own value from it.
    ASSERT_TRUE(WaitUntil([&] { return a.client->GetPeerCounts().lost == 1; }));
    ASSERT_TRUE(a.client->SetLobbyData(lobby, "name", "News"));
    ASSERT_TRUE(WaitUntil([&] { return b.client->GetLobbyData(lobby, "name") == "News"; }));
    EXPECT_EQ(b.client->GetLobbyMemberData(lobby, kUserB, "usr"), "Bee");
    // Sent again until the owner's copy shows it.
    ASSERT_TRUE(WaitUntil([&] { return a.client->GetLobbyMemberData(lobby, kUserB, "usr") == "Bee"; }));
    store::LobbyDataUpdate update{};
    ASSERT_TRUE(a.results.Take(store::kLobbyDataUpdate, &update, [](auto& u) { return u.memberId == kUserB; }));
}

TEST(StoreClientTest, AMembersOwnDataGoToTheOwnerAgainUntilItsPushShowsThem) {
    // The owner is the test's socket: it answers B's join and then only
    // listens, so every member-data datagram of B is seen.
    std::atomic<uint64_t> nowB{1000};
    Node b(kUserB, [&] { return nowB.load(); });
    RawPeer owner;
    store::Endpoint ownerAddress;
    {
        sockaddr_in bound{};
        socklen_t length = sizeof bound;
        ASSERT_EQ(::getsockname(owner.Fd(), reinterpret_cast<sockaddr*>(&bound), &length), 0);
        ownerAddress = {ntohl(bound.sin_addr.s_addr), ntohs(bound.sin_port)};
    }
    b.client->SetHosts({ownerAddress});
    constexpr uint64_t kLobby = 0x0180000000000042ull;
    const uint64_t call = b.client->JoinLobby(kLobby);
    wire::Message join;
    ASSERT_TRUE(owner.Receive(wire::Kind::kJoin, &join));
    wire::Message reply;
    reply.kind = wire::Kind::kJoinReply;
    reply.request = join.request;
    reply.lobbyId = kLobby;
    reply.response = store::kEnterSuccess;
    reply.hasSnapshot = true;
    reply.sequence = 1;
    reply.snapshot.lobbyId = kLobby;
    reply.snapshot.ownerId = kUserA;
    reply.snapshot.type = store::kLobbyPublic;
    reply.snapshot.limit = 4;
    reply.snapshot.members = {{kUserA, 0, 0, "owner", {}}, {kUserB, 0x7F000001, 0, "node2", {}}};
    owner.Send(b.client->GetAddress(), reply);
    store::LobbyEnter enter{};
    ASSERT_TRUE(b.results.Take(store::kLobbyEnter, &enter, [call](auto& r) { return r.call == call; }));
    ASSERT_EQ(enter.response, store::kEnterSuccess);

    ASSERT_TRUE(b.client->SetLobbyMemberData(kLobby, "usr", "Bee"));
    wire::Message data;
    ASSERT_TRUE(owner.Receive(wire::Kind::kMemberData, &data));
    EXPECT_EQ(data.key + "=" + data.value, "usr=Bee");
    // Unanswered: again 500 ms later, not before.
    owner.SetWait(100);
    nowB += 499;
    b.client->Tick();
    EXPECT_FALSE(owner.Receive(wire::Kind::kMemberData, &data));
    nowB += 1;
    b.client->Tick();
    ASSERT_TRUE(owner.Receive(wire::Kind::kMemberData, &data));
    EXPECT_EQ(data.key + "=" + data.value, "usr=Bee");
    // The owner's push shows them: no more.
    wire::Message push;
    push.kind = wire::Kind::kLobbyState;
    push.sequence = 2;
    push.hasSnapshot = true;
    push.snapshot = reply.snapshot;
    push.snapshot.members[1].data = {{"usr", "Bee"}};
    push.snapshot.data = {{"name", "Seen"}};
    owner.Send(b.client->GetAddress(), push);
    ASSERT_TRUE(WaitUntil([&] { return b.client->GetLobbyData(kLobby, "name") == "Seen"; }));
    for (int i = 0; i < 4; ++i) {
        nowB += 500;
        b.client->Tick();
        EXPECT_FALSE(owner.Receive(wire::Kind::kMemberData, &data)) << i;
    }
}

TEST(StoreClientTest, AnUnacceptedPeerIsHeldAndTimersRunOnTheirClock) {
    std::atomic<uint64_t> nowA{1000}, nowB{1000};
    Node a(kUserA, [&] { return nowA.load(); });
    Node b(kUserB, [&] { return nowB.load(); });
    b.Hosts({&a});
    const uint64_t lobby = a.Create(store::kLobbyPublic, 4);
    ASSERT_EQ(b.Join(lobby), store::kEnterSuccess);
    const uint8_t hello[] = {'h', 'i'};

    // The first packet raises the request and waits for the accept.
    ASSERT_TRUE(b.client->SendP2PPacket(kUserA, hello, 2, 0, 1));
    store::P2PSessionRequest request{};
    ASSERT_TRUE(a.results.Take(store::kP2PSessionRequest, &request));
    EXPECT_EQ(request.peerId, kUserB);
    store::P2PSessionState state{};
    ASSERT_TRUE(a.client->GetP2PSessionState(kUserB, &state));
    EXPECT_EQ(state.connecting, 1);
    EXPECT_EQ(state.packetsHeld, 1);
    uint32_t size = 0;
    EXPECT_FALSE(a.client->IsP2PPacketAvailable(&size, 1));
    // Held 5 s without an accept: dropped.
    nowA += 4999;
    a.client->Tick();
    EXPECT_TRUE(a.client->GetP2PSessionState(kUserB, &state));
    nowA += 1;
    a.client->Tick();
    EXPECT_FALSE(a.client->GetP2PSessionState(kUserB, &state));
    EXPECT_EQ(a.client->GetPeerCounts().expired, 1u);

    // Again, and accepted this time: the data follow.
    ASSERT_TRUE(b.client->SendP2PPacket(kUserA, hello, 2, 0, 1));
    ASSERT_TRUE(a.results.Take(store::kP2PSessionRequest, &request));
    ASSERT_TRUE(a.client->AcceptP2PSession(kUserB));
    ASSERT_TRUE(a.client->IsP2PPacketAvailable(&size, 1));
    EXPECT_EQ(size, 2u);
    EXPECT_FALSE(a.client->IsP2PPacketAvailable(&size, 0));
    uint8_t read[4] = {};
    uint64_t sender = 0;
    ASSERT_TRUE(a.client->ReadP2PPacket(read, sizeof read, &size, &sender, 1));
    EXPECT_EQ(sender, kUserB);
    EXPECT_EQ(std::string(read, read + size), "hi");

    // B's clock stands still, so B stays silent: 10 s later the session
    // fails.
    nowA += 9999;
    a.client->Tick();
    EXPECT_EQ(a.results.Count(store::kP2PSessionConnectFail), 0u);
    nowA += 1;
    a.client->Tick();
    store::P2PSessionConnectFail fail{};
    ASSERT_TRUE(a.results.Take(store::kP2PSessionConnectFail, &fail));
    EXPECT_EQ(fail.peerId, kUserB);
    EXPECT_EQ(fail.error, store::kP2PErrorTimeout);
    EXPECT_FALSE(a.client->GetP2PSessionState(kUserB, &state));
    // So is B as a member: dropped as disconnected.
    store::LobbyChatUpdate gone{};
    ASSERT_TRUE(a.results.Take(store::kLobbyChatUpdate, &gone, [](auto& u) { return u.changedId == kUserB && u.changeBits == store::kMemberDisconnected; }));
    EXPECT_EQ(a.client->GetNumLobbyMembers(lobby), 1);

    // A join nobody answers (A owns no such lobby) ends at its time.
    const uint64_t call = b.client->JoinLobby(0x0180000000000077ull);
    nowB += 599999;
    b.client->Tick();
    EXPECT_EQ(b.results.Count(store::kLobbyEnter), 0u);
    nowB += 1;
    b.client->Tick();
    store::LobbyEnter enter{};
    ASSERT_TRUE(b.results.Take(store::kLobbyEnter, &enter, [call](auto& r) { return r.call == call; }));
    EXPECT_EQ(enter.response, store::kEnterError);
}

TEST(StoreClientTest, ASearchEndsOnceEveryHostAnsweredOrWasFoundClosed) {
    // B's clock stands still: no resend and no deadline ends the search.
    Node a(kUserA), b(kUserB, [] { return uint64_t{1000}; });
    // A port that was just free again: nobody listens there.
    store::Endpoint closed;
    {
        Node gone(kUserC);
        closed = gone.client->GetAddress();
    }
    b.client->SetHosts({closed, a.client->GetAddress()});
    const uint64_t lobby = a.Create(store::kLobbyPublic, 4);
    // The refusal of the first query (told to the socket's next call) must
    // not cost the second its way to A.
    EXPECT_EQ(b.Search({}), (std::vector<uint64_t>{lobby}));
    // A join asked of the closed port alone ends as well.
    b.client->SetHosts({closed});
    EXPECT_EQ(b.Join(0x0180000000000077ull), store::kEnterDoesNotExist);
}

TEST(StoreClientTest, AClientWhoseSocketCannotBindIsLoggedOff) {
    Results results;
    store::ClientConfig config;
    config.userId = kUserA;
    config.bindIp = 0xC0000201;  // 192.0.2.1: an address of no machine here
    config.port = 0;
    config.sink = results.Sink();
    store::Client client(std::move(config));
    testsupport::TraceCapture trace;
    EXPECT_TRUE(client.IsLoggedOn());
    EXPECT_FALSE(client.Open());
    EXPECT_FALSE(client.IsLoggedOn());
    EXPECT_TRUE(trace.Contains("store: the socket failed (bind at 192.0.2.1"));
    const uint64_t call = client.CreateLobby(store::kLobbyPublic, 4);
    store::LobbyCreated created{};
    ASSERT_TRUE(results.Take(store::kLobbyCreated, &created, [call](auto& r) { return r.call == call; }));
    EXPECT_EQ(created.result, store::kResultFail);
}

TEST(StoreClientTest, HostsAreEntriesOfSixteenPortsOrOne) {
    testsupport::TraceCapture trace;
    const std::vector<store::Endpoint> hosts = store::ParseHosts("10.0.0.2:7000, localhost,x.y:1,1.2.3.4:0", 47700);
    ASSERT_EQ(hosts.size(), 1u + store::kPortsPerHost);
    EXPECT_EQ(store::EndpointText(hosts[0]), "10.0.0.2:7000");
    EXPECT_EQ(store::EndpointText(hosts[1]), "127.0.0.1:47700");
    EXPECT_EQ(store::EndpointText(hosts[16]), "127.0.0.1:47715");
    EXPECT_TRUE(trace.Contains("\"x.y:1\" is neither"));
    EXPECT_TRUE(trace.Contains("\"1.2.3.4:0\" is neither"));
    // Port 0 (the system's pick) still looks at the default 16 ports.
    EXPECT_EQ(store::EndpointText(store::ParseHosts("127.0.0.1", 0)[0]), "127.0.0.1:47600");
    EXPECT_TRUE(store::ParseHosts("", 0).empty());
    // Four bare hosts fill the list; the fifth is left out.
    EXPECT_EQ(store::ParseHosts("1.0.0.1,1.0.0.2,1.0.0.3,1.0.0.4,1.0.0.5:9", 0).size(), store::kMaxHosts);
    EXPECT_TRUE(trace.Contains("more than 64 ports; \"1.0.0.5:9\" and the rest are left out"));
}

}  // namespace
