// Two game programs play the first mission together (online_mission_host.bat,
// online_mission_join.bat) while a hostile peer of the test's own, speaking
// the local store's datagrams by hand, does what a member can try: it joins
// the host's lobby before the guest (so it is next in line), never shows its
// name, claims the lobby to the guest as its owner while the host still
// speaks, and floods the guest's room event channel with synchronisation
// records of serials nobody uses. The guest refuses the claim and holds the
// flood at its cap, the host kicks the nameless member, and both programs
// keep the same host and play the mission to its result.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/data/Crc32.h"
#include "base/data/SerialStream.h"
#include "platform/store/Store.h"
#include "platform/store/StoreClient.h"
#include "platform/store/StoreWire.h"
#include "tests/framework/app/TwoPrograms.h"
#include "tests/support/SampleDataCache.h"

using namespace programtest;

namespace {

namespace store = pal::store;
namespace wire = pal::store::wire;

constexpr uint64_t kHostileId = store::kIndividualIdBase | 77;

// A member of the host's lobby that is only a socket: it answers nothing it
// is asked and sends what the test tells it.
class HostilePeer {
public:
    HostilePeer() {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(0x7F000001);
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    }
    ~HostilePeer() { ::close(m_fd); }

    void Send(const store::Endpoint& to, const wire::Message& m) {
        const std::vector<uint8_t> bytes = wire::Encode(m);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(to.ip);
        a.sin_port = htons(to.port);
        ::sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    // Reads what has come; keeps the newest lobby state the owner pushed.
    void Poll(int waitMs) {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, waitMs) <= 0) return;
        uint8_t buffer[65536];
        for (;;) {
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            wire::Message m;
            if (wire::Decode(buffer, static_cast<size_t>(n), &m) != wire::DecodeResult::kOk) continue;
            if ((m.kind == wire::Kind::kLobbyState || m.kind == wire::Kind::kJoinReply ||
                 m.kind == wire::Kind::kSearchReply) &&
                m.hasSnapshot && m.sequence >= sequence) {
                lobby = m.snapshot;
                sequence = m.sequence;
                if (m.kind == wire::Kind::kJoinReply) joined = m.response == store::kEnterSuccess;
            }
        }
    }
    // The member of the lobby that is neither its owner nor this peer.
    const wire::Member* Guest() const {
        for (const wire::Member& m : lobby.members)
            if (m.id != lobby.ownerId && m.id != kHostileId) return &m;
        return nullptr;
    }

    wire::Snapshot lobby;
    uint32_t sequence = 0;
    bool joined = false;

private:
    int m_fd = -1;
};

// One datagram of the room's channel with the synchronisation records of
// `count` serials from `first`, framed as a peer's session frames them.
std::vector<uint8_t> SyncFlood(uint16_t sequence, int32_t first, int32_t count) {
    tpk::SerialStream records;
    for (int32_t serial = first; serial < first + count; ++serial) {
        records.WriteInt(4);  // the synchronisation carrier
        records.WriteInt(serial);
        records.WriteInt8(0);
        records.WriteBytes(nullptr, 0);
    }
    const uint32_t length = static_cast<uint32_t>(records.Size());
    const uint32_t header = length << 21 | 0x2400;  // the room's event channel
    std::vector<uint8_t> body(4);
    for (int i = 0; i < 4; ++i) body[static_cast<size_t>(i)] = static_cast<uint8_t>(header >> (8 * i));
    body.insert(body.end(), records.Data(), records.Data() + records.Size());
    const uint32_t crc = tpk::Crc32(body.data(), body.size());
    std::vector<uint8_t> datagram = {3, 5, static_cast<uint8_t>(sequence), static_cast<uint8_t>(sequence >> 8)};
    for (int i = 0; i < 4; ++i) datagram.push_back(static_cast<uint8_t>(crc >> (8 * i)));
    datagram.insert(datagram.end(), body.begin(), body.end());
    return datagram;
}

}  // namespace

class OnlineTrustProgramTest : public TwoProgramTest {};

TEST_F(OnlineTrustProgramTest, AHostileMemberNeitherTakesTheRoomNorStopsTheMission) {
    ASSERT_TRUE(testsupport::WriteSampleDataFromCache(m_dir.File("data")));
    const pid_t host = Start(1, "online_mission_host.bat", "");
    std::string hosted;
    ASSERT_TRUE(WaitForText(m_logs[0], "net::Network : room joined", host, &hosted)) << hosted;
    const std::string port = After(hosted, "store: bound 127.0.0.1:");
    ASSERT_FALSE(port.empty()) << hosted;
    const store::Endpoint hostAddress{0x7F000001, static_cast<uint16_t>(std::stoi(port))};

    // The guest comes up; once its lobby is ready (its search follows at
    // once) the hostile peer finds the room and joins it first.
    const pid_t guest = Start(2, "online_mission_join.bat", "127.0.0.1:" + port);
    std::string joined;
    ASSERT_TRUE(WaitForText(m_logs[1], "net::Network : lobby ready", guest, &joined)) << joined;
    HostilePeer hostile;
    wire::Message search;
    search.kind = wire::Kind::kSearch;
    search.request = 1;
    hostile.Send(hostAddress, search);
    for (int i = 0; i < 100 && hostile.lobby.lobbyId == 0; ++i) hostile.Poll(50);
    ASSERT_NE(hostile.lobby.lobbyId, 0u) << "no lobby found";
    wire::Message join;
    join.kind = wire::Kind::kJoin;
    join.request = 2;
    join.lobbyId = hostile.lobby.lobbyId;
    join.userId = kHostileId;
    join.persona = "mute";
    hostile.Send(hostAddress, join);
    for (int i = 0; i < 100 && !hostile.joined; ++i) hostile.Poll(50);
    ASSERT_TRUE(hostile.joined);

    // The guest enters behind it; the hostile peer learns its address from
    // the owner's push.
    ASSERT_TRUE(WaitForText(m_logs[1], "net::Network : room joined", guest, &joined)) << joined;
    for (int i = 0; i < 200 && !hostile.Guest(); ++i) hostile.Poll(50);
    ASSERT_TRUE(hostile.Guest());
    const store::Endpoint guestAddress{hostile.Guest()->ip, hostile.Guest()->port};

    // The claim: itself the owner, the host left out.
    wire::Message claim;
    claim.kind = wire::Kind::kLobbyState;
    claim.sequence = hostile.sequence + 1000;
    claim.hasSnapshot = true;
    claim.snapshot = hostile.lobby;
    claim.snapshot.ownerId = kHostileId;
    std::erase_if(claim.snapshot.members, [&](const wire::Member& m) { return m.id == hostile.lobby.ownerId; });
    hostile.Send(guestAddress, claim);
    // The flood: 3,000 datagrams of a hundred records of new serials each.
    wire::Message ping;
    ping.kind = wire::Kind::kLobbyPing;
    ping.lobbyId = hostile.lobby.lobbyId;
    for (int32_t d = 0; d < 3000; ++d) {
        wire::Message peer;
        peer.kind = wire::Kind::kPeer;
        peer.channel = 0;
        peer.payload = SyncFlood(static_cast<uint16_t>(d), 1 + d * 100, 100);
        hostile.Send(guestAddress, peer);
        if (d % 100 == 0) {
            hostile.Send(hostAddress, ping);
            hostile.Poll(5);
        }
    }

    // Both keep the host and play the mission to its result.
    for (const char* step : {"net::Network : game started", "NETWORK: mission start agreed, host false",
                             "mission_batch : the mission runs", "MainScript: online result "})
        ASSERT_TRUE(WaitForText(m_logs[1], step, guest, &joined)) << step << "\n" << LogTail(joined);
    for (const char* step : {"net::Network : game started", "NETWORK: mission start agreed, host true",
                             "MainScript: online result "})
        ASSERT_TRUE(WaitForText(m_logs[0], step, host, &hosted)) << step << "\n" << LogTail(hosted);
    EXPECT_EQ(After(hosted, "MainScript: online result "), "1") << LogTail(hosted);
    EXPECT_EQ(After(joined, "MainScript: online result "), "1") << LogTail(joined);
    EXPECT_NE(joined.find("the member next in line claims the lobby while its owner still speaks"), std::string::npos)
        << LogTail(joined);
    EXPECT_NE(joined.find("has 256 events of kind 4 pending, the most it may"), std::string::npos) << LogTail(joined);
    // No host change reached the guest's online flow.
    EXPECT_EQ(joined.find("Host left the room"), std::string::npos) << LogTail(joined);
    EXPECT_EQ(joined.find("Watchdog_Session: state 4"), std::string::npos) << LogTail(joined);
    EXPECT_NE(hosted.find("member " + std::to_string(kHostileId) + " showed no name in 10000 ms, kicked"),
              std::string::npos)
        << LogTail(hosted);
    EndAll();
}
