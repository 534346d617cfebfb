#pragma once
// One store client's share of the online store: its UDP socket, the lobbies
// it owns or is in, what its searches found, and its peer sessions. The
// process's client (Store.h's calls) is one of these; a test makes two in
// one process, each on a port of its own, to let them meet.
//
// A lobby lives in its owner's client: joins, leaves and member data go to
// the owner, which pushes the whole lobby to its members after each change.
// A client believes only the addresses datagrams come from: a member is the
// address the owner saw its join come from, a peer packet's sender the
// member of the address it came from, a lobby push counts only from the
// owner's address (or, once the owner left or stayed silent for 10 s, from
// the member next in line in entry order: a claim of that member while the
// owner still speaks is refused, and held until then). The owner takes a
// join only while the lobby is joinable, not private unless the user was
// invited, and from no member it kicked; it answers searches and data
// requests only at a bounded rate per address. A member's own data go to
// the owner again until the owner's push shows them. Bad and unwanted
// datagrams are dropped, counted (PeerCounts) and traced (the first 100 of
// a client).
//
// Threads: every call may be made from any thread (one recursive lock per
// client). The socket opens at the first call that needs it; a thread
// "StoreNet" then reads it and runs the timers (Tick) about every 20 ms.
// Results go to the sink given at construction, from the calling thread or
// the client's own, never while the sink's consumer could be inside a call
// of its own: the process's client posts them to Store.h's queue, which
// RunCallbacks empties on the main thread. Times are milliseconds.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/store/Store.h"

namespace pal::store {

// An IPv4 address and port, both in host byte order.
struct Endpoint {
    uint32_t ip = 0;
    uint16_t port = 0;
    bool operator==(const Endpoint&) const = default;
};
std::string EndpointText(const Endpoint& endpoint);
// "a.b.c.d" or "localhost".
bool ParseIpv4(const std::string& text, uint32_t* ip);
// The hosts setting (Settings::hosts): a bare host stands for its 16 ports
// from basePort (47600 when basePort is 0); a malformed entry, and every
// entry past kMaxHosts ports, is left out with a trace line.
std::vector<Endpoint> ParseHosts(const std::string& text, uint16_t basePort);

constexpr uint16_t kDefaultPort = 47600;
// The hosts setting's ports, at most (four bare hosts).
constexpr size_t kMaxHosts = 64;
// Below the 2 s after which the room search gives up on its query.
constexpr uint32_t kDefaultWaitMs = 1500;
constexpr int32_t kPortsPerHost = 16;

struct ClientConfig {
    uint64_t userId = 0;
    std::string personaName;  // code page 932, cut to 32 bytes
    uint32_t bindIp = 0x7F000001;
    uint16_t port = kDefaultPort;  // 0: the system picks
    std::vector<Endpoint> hosts;
    double loss = 0.0;
    uint32_t lossSeed = 1;
    // How long a search waits for hosts that have not answered, and a join
    // or data request for its answer.
    uint32_t searchWaitMs = kDefaultWaitMs;
    uint32_t requestWaitMs = kDefaultWaitMs;
    // Tests of the member data's resend: this many member-data datagrams
    // arriving at this client (as an owner) are dropped first, counted as
    // lost (the loss setting drops only peer packets).
    uint32_t dropMemberData = 0;
    // False: no socket ever (a client that only feeds itself datagrams).
    bool useSocket = true;
    // Receives every result: kind and the bytes of its record.
    std::function<void(int32_t kind, const void* data, uint32_t size)> sink;
    // The clock of the timers; none: the monotonic clock.
    std::function<uint64_t()> clockMs;
};

class Client {
public:
    explicit Client(ClientConfig config);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Opens the socket now (the other calls do so when they need it); true
    // when it is open.
    bool Open();
    bool IsLoggedOn();
    // The bound address; port 0 until the socket is open.
    Endpoint GetAddress();
    void SetHosts(std::vector<Endpoint> hosts);
    uint64_t GetUserId() const { return m_config.userId; }
    std::string GetPersonaNameOf(uint64_t userId);

    uint64_t CreateLobby(int32_t type, int32_t memberLimit);
    uint64_t JoinLobby(uint64_t lobbyId);
    void LeaveLobby(uint64_t lobbyId);
    uint64_t GetLobbyOwner(uint64_t lobbyId);
    bool SetLobbyOwner(uint64_t lobbyId, uint64_t newOwnerId);
    int32_t GetNumLobbyMembers(uint64_t lobbyId);
    uint64_t GetLobbyMemberByIndex(uint64_t lobbyId, int32_t index);
    int32_t GetLobbyMemberLimit(uint64_t lobbyId);
    std::string GetLobbyData(uint64_t lobbyId, const std::string& key);
    bool SetLobbyData(uint64_t lobbyId, const std::string& key, const std::string& value);
    int32_t GetLobbyDataCount(uint64_t lobbyId);
    bool GetLobbyDataByIndex(uint64_t lobbyId, int32_t index, std::string* key, std::string* value);
    std::string GetLobbyMemberData(uint64_t lobbyId, uint64_t memberId, const std::string& key);
    bool SetLobbyMemberData(uint64_t lobbyId, const std::string& key, const std::string& value);
    bool SetLobbyType(uint64_t lobbyId, int32_t type);
    bool SetLobbyJoinable(uint64_t lobbyId, bool joinable);
    bool InviteUserToLobby(uint64_t lobbyId, uint64_t userId);
    bool KickLobbyMember(uint64_t lobbyId, uint64_t memberId);
    bool RequestLobbyData(uint64_t lobbyId);
    uint64_t RequestLobbyList(const std::vector<LobbyFilter>& filters);
    uint64_t GetLobbyByIndex(int32_t index);

    bool SendP2PPacket(uint64_t peerId, const void* data, uint32_t size, int32_t sendType, int32_t channel);
    bool IsP2PPacketAvailable(uint32_t* size, int32_t channel);
    bool ReadP2PPacket(void* buffer, uint32_t bufferSize, uint32_t* size, uint64_t* senderId, int32_t channel);
    bool AcceptP2PSession(uint64_t peerId);
    bool CloseP2PSession(uint64_t peerId);
    bool GetP2PSessionState(uint64_t peerId, P2PSessionState* state);
    PeerCounts GetPeerCounts();

    // One datagram as it came from the socket (the reader thread's path;
    // a fuzz target feeds it directly).
    void Receive(const uint8_t* data, size_t size, const Endpoint& from);
    // Runs the timers: search and request deadlines, pings, held packets,
    // silent peers, members and owners.
    void Tick();
    // A datagram sent to that address was refused (nobody listens there):
    // a search counts the host as one without lobbies, a join or data
    // request asked of it alone ends (the reader thread's path).
    void Unreachable(const Endpoint& to);

    // The client's inner state (StoreClient.cpp).
    struct State;

private:
    ClientConfig m_config;
    std::unique_ptr<State> m_state;
};

}  // namespace pal::store
