#include "platform/store/StoreClient.h"

#include <arpa/inet.h>
#include <errno.h>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "platform/os/TraceLine.h"
#include "platform/store/StoreWire.h"

namespace pal::store {

namespace {

// Our choices where the store leaves them open: how long an unaccepted
// peer's packets are held, how long an accepted peer, a member or an owner
// may stay silent, and how often the quiet side pings to stay heard.
constexpr uint64_t kHeldMs = 5000;
constexpr uint64_t kSilenceMs = 10000;
constexpr uint64_t kPingMs = 2000;
constexpr uint64_t kSearchResendMs = 500;
// A member's own data go to the owner again this often until the owner's
// push shows them: one lost datagram must not leave a member nameless.
constexpr uint64_t kMemberDataResendMs = 500;
// Searches and data requests answered per address: a burst, then one every
// kAnswerRefillMs; all addresses together at most kAnswersPerSecond a
// second, so a stranger cannot turn this client into a datagram source.
constexpr double kAnswerBurst = 8;
constexpr uint64_t kAnswerRefillMs = 250;
constexpr double kAnswersPerSecond = 64;
constexpr size_t kMaxAnswerBudgets = 256;
// Invitations and kicked members an owner keeps per lobby.
constexpr size_t kMaxInvited = 64;
constexpr size_t kMaxKicked = 64;
// Bounds of what other processes can make this one keep.
constexpr size_t kMaxChannelQueue = 256;
constexpr size_t kMaxHeld = 64;
constexpr size_t kMaxOwnedLobbies = wire::kMaxSearchAnswers;
constexpr size_t kMaxKnownLobbies = 256;
constexpr size_t kMaxFound = 256;
constexpr size_t kMaxPendingRequests = 64;
constexpr size_t kMaxSessions = 64;
constexpr int kMaxDropTraces = 100;
constexpr size_t kReceiveBuffer = 65536;
constexpr int kPollMs = 20;

struct Packet {
    uint64_t sender = 0;
    uint8_t channel = 0;
    std::vector<uint8_t> bytes;
};

struct Session {
    bool accepted = false;
    bool requestPosted = false;
    std::deque<Packet> held;
    uint64_t heldSince = 0;
    uint64_t lastHeard = 0;
    uint64_t lastSent = 0;
};

// A lobby this client owns or is in.
struct Lobby {
    wire::Snapshot s;
    Endpoint ownerAddress;
    uint32_t sequence = 0;
    bool owned = false;
    uint64_t lastHeard = 0;  // member: from the owner
    uint64_t lastPing = 0;
    std::map<uint64_t, uint64_t> memberHeard;  // owner: from each member
    // Owner: whether joins are taken, who may join while it is private, and
    // who was kicked and may not come back.
    bool joinable = true;
    std::set<uint64_t> invited;
    std::set<uint64_t> kicked;
    // Member: its own data as it set them, the owner's copy of them from
    // the owner's last push, and when they were last sent.
    std::vector<wire::Entry> ownData;
    std::vector<wire::Entry> ownerCopy;
    uint64_t lastDataSend = 0;
    // Member: the newest push of the member next in line that claimed the
    // lobby while its owner still spoke; it counts once the owner is lost.
    bool hasClaim = false;
    wire::Message claim;
    Endpoint claimFrom;
};

// What one address may still have answered (see kAnswerBurst).
struct AnswerBudget {
    double tokens = kAnswerBurst;
    uint64_t refilled = 0;
};

// A lobby a search or a data request found, and where its owner answered.
struct Known {
    wire::Snapshot s;
    Endpoint owner;
};

struct PendingJoin {
    uint64_t call = 0;
    uint64_t lobby = 0;
    uint64_t deadline = 0;
    std::vector<Endpoint> asked;
};

struct PendingData {
    uint64_t lobby = 0;
    uint64_t deadline = 0;
    std::vector<Endpoint> asked;
};

struct Search {
    bool running = false;
    uint64_t call = 0;
    uint32_t request = 0;
    std::vector<LobbyFilter> filters;
    std::vector<Endpoint> asked;
    // Per asked host: the total it announced (-1: nothing yet) and the
    // indices received.
    std::vector<int32_t> totals;
    std::vector<uint32_t> receivedMask;
    std::map<std::pair<size_t, uint8_t>, wire::Snapshot> found;
    uint64_t deadline = 0;
    uint64_t lastSend = 0;
};

uint64_t SteadyMs() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

sockaddr_in ToSockaddr(const Endpoint& e) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(e.ip);
    a.sin_port = htons(e.port);
    return a;
}

const wire::Member* FindMember(const wire::Snapshot& s, uint64_t id) {
    for (const wire::Member& m : s.members) {
        if (m.id == id) return &m;
    }
    return nullptr;
}

wire::Member* FindMember(wire::Snapshot& s, uint64_t id) {
    for (wire::Member& m : s.members) {
        if (m.id == id) return &m;
    }
    return nullptr;
}

Endpoint AddressOf(const wire::Member& m) { return {m.ip, m.port}; }

// Sets or adds an entry; false when a new key would pass the limit.
bool PutEntry(std::vector<wire::Entry>& entries, const std::string& key, const std::string& value, size_t limit,
              bool* changed) {
    *changed = false;
    for (wire::Entry& e : entries) {
        if (e.key != key) continue;
        *changed = e.value != value;
        e.value = value;
        return true;
    }
    if (entries.size() >= limit) return false;
    entries.push_back({key, value});
    *changed = true;
    return true;
}

std::string FindEntry(const std::vector<wire::Entry>& entries, const std::string& key) {
    for (const wire::Entry& e : entries) {
        if (e.key == key) return e.value;
    }
    return {};
}

// The member who takes a lobby over when its owner goes: the first in
// entry order, the same in every member's copy.
const wire::Member* Successor(const wire::Snapshot& s) {
    for (const wire::Member& m : s.members) {
        if (m.id != s.ownerId) return &m;
    }
    return nullptr;
}

}  // namespace

std::string EndpointText(const Endpoint& e) {
    return std::to_string(e.ip >> 24) + "." + std::to_string((e.ip >> 16) & 0xFF) + "." +
           std::to_string((e.ip >> 8) & 0xFF) + "." + std::to_string(e.ip & 0xFF) + ":" + std::to_string(e.port);
}

bool ParseIpv4(const std::string& text, uint32_t* ip) {
    if (text == "localhost") {
        *ip = 0x7F000001;
        return true;
    }
    in_addr a{};
    if (text.empty() || text.size() > 15 || inet_pton(AF_INET, text.c_str(), &a) != 1) return false;
    *ip = ntohl(a.s_addr);
    return true;
}

std::vector<Endpoint> ParseHosts(const std::string& text, uint16_t basePort) {
    std::vector<Endpoint> hosts;
    const uint16_t first = basePort ? basePort : kDefaultPort;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        std::string entry = text.substr(start, end - start);
        start = end + 1;
        // Spaces around an entry are only layout.
        entry.erase(0, entry.find_first_not_of(' '));
        entry.erase(entry.find_last_not_of(' ') + 1);
        if (entry.empty()) {
            if (end == text.size()) break;
            continue;
        }
        const size_t colon = entry.find(':');
        uint32_t ip = 0;
        bool ok = ParseIpv4(entry.substr(0, colon), &ip);
        uint32_t port = 0;
        if (ok && colon != std::string::npos) {
            const std::string digits = entry.substr(colon + 1);
            ok = !digits.empty() && digits.size() <= 5;
            for (char c : digits) ok = ok && c >= '0' && c <= '9';
            if (ok) port = static_cast<uint32_t>(std::stoul(digits));
            ok = ok && port >= 1 && port <= 65535;
        }
        const size_t count = colon != std::string::npos ? 1 : static_cast<size_t>(kPortsPerHost);
        if (!ok) {
            pal::Trace("store: VEXARA_STORE_HOSTS: \"%s\" is neither \"host\" nor \"host:port\" (an IPv4 address or "
                       "localhost, a port from 1 to 65535); left out\n",
                       entry.c_str());
        } else if (hosts.size() + count > kMaxHosts) {
            pal::Trace("store: VEXARA_STORE_HOSTS: more than %zu ports; \"%s\" and the rest are left out\n", kMaxHosts,
                       entry.c_str());
            break;
        } else if (colon != std::string::npos) {
            hosts.push_back({ip, static_cast<uint16_t>(port)});
        } else {
            for (int32_t i = 0; i < kPortsPerHost && first + i <= 65535; ++i)
                hosts.push_back({ip, static_cast<uint16_t>(first + i)});
        }
        if (end == text.size()) break;
    }
    return hosts;
}

struct Client::State {
    std::recursive_mutex lock;
    int fd = -1;
    bool opened = false;
    bool failed = false;
    Endpoint address;
    std::thread thread;
    std::atomic<bool> stop{false};
    uint64_t nextCall = 1;
    uint32_t nextRequest = 1;
    uint32_t lobbyCounter = 0;
    uint32_t lobbySalt = 1;
    uint32_t lossState = 1;
    std::map<uint64_t, Lobby> lobbies;
    std::map<uint64_t, Known> known;
    std::vector<uint64_t> found;
    Search search;
    std::map<uint32_t, PendingJoin> joins;
    std::map<uint32_t, PendingData> dataRequests;
    std::map<uint64_t, Session> sessions;
    std::deque<Packet> inbox[2];
    PeerCounts counts;
    int dropTraces = 0;
    std::map<uint64_t, AnswerBudget> answerBudgets;
    double answerTokens = kAnswersPerSecond;
    uint64_t answersRefilled = 0;
    uint32_t dropMemberData = 0;
};

namespace {

// The client's inner operations, all run under its lock.
class Core {
public:
    Core(Client& client, const ClientConfig& config, Client::State& state)
        : m_client(client), m_config(config), m_state(state) {}

    uint64_t Now() const { return m_config.clockMs ? m_config.clockMs() : SteadyMs(); }
    uint64_t Self() const { return m_config.userId; }

    template <typename T>
    void Post(int32_t kind, const T& record) {
        if (m_config.sink) m_config.sink(kind, &record, sizeof record);
    }

    void Drop(uint64_t PeerCounts::*counter, const char* what, const Endpoint& from, const std::string& why) {
        ++(m_state.counts.*counter);
        if (m_state.dropTraces >= kMaxDropTraces) return;
        pal::Trace("store: dropped a %s from %s: %s\n", what, EndpointText(from).c_str(), why.c_str());
        if (++m_state.dropTraces == kMaxDropTraces) pal::Trace("store: further dropped datagrams are only counted\n");
    }

    bool IsSelf(const Endpoint& e) const {
        return m_state.opened && e.port == m_state.address.port &&
               (e.ip == m_state.address.ip || (m_state.address.ip == 0 && (e.ip >> 24) == 127));
    }

    std::vector<Endpoint> OtherHosts() const {
        std::vector<Endpoint> out;
        for (const Endpoint& e : m_config.hosts) {
            if (!IsSelf(e)) out.push_back(e);
        }
        return out;
    }

    bool Open() {
        if (m_state.opened) return !m_state.failed;
        if (m_state.failed) return false;
        if (!m_config.useSocket) {
            m_state.opened = true;
            m_state.address = {m_config.bindIp, 0};
            return true;
        }
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) return Fail("socket", errno);
        // A datagram to a port nobody listens on comes back as an error with
        // its address: a search or request need not wait for that host.
        const int on = 1;
        ::setsockopt(fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
        const int tries = m_config.port == 0 ? 1 : std::min<int>(kPortsPerHost, 65536 - m_config.port);
        int error = 0;
        for (int i = 0; i < tries; ++i) {
            const sockaddr_in a = ToSockaddr({m_config.bindIp, static_cast<uint16_t>(m_config.port == 0 ? 0 : m_config.port + i)});
            if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) {
                error = 0;
                break;
            }
            error = errno;
            if (error != EADDRINUSE) break;
        }
        sockaddr_in bound{};
        socklen_t length = sizeof bound;
        if (error == 0 && ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0) error = errno;
        if (error != 0) {
            ::close(fd);
            return Fail("bind", error);
        }
        m_state.fd = fd;
        m_state.address = {ntohl(bound.sin_addr.s_addr), ntohs(bound.sin_port)};
        m_state.opened = true;
        pal::Trace("store: bound %s\n", EndpointText(m_state.address).c_str());
        m_state.thread = std::thread([client = &m_client, state = &m_state] { RunReader(*client, *state); });
        return true;
    }

    bool Fail(const char* operation, int error) {
        m_state.failed = true;
        pal::Trace("store: the socket failed (%s at %s, ports %d to %d: %s); online play is off\n", operation,
                   EndpointText({m_config.bindIp, 0}).c_str(), m_config.port,
                   m_config.port == 0 ? 0 : std::min<int>(m_config.port + kPortsPerHost - 1, 65535), std::strerror(error));
        return false;
    }

    static void RunReader(Client& client, Client::State& state) {
        pthread_setname_np(pthread_self(), "StoreNet");
        std::vector<uint8_t> buffer(kReceiveBuffer);
        while (!state.stop.load()) {
            pollfd p{state.fd, POLLIN, 0};
            const int ready = ::poll(&p, 1, kPollMs);
            if (ready < 0 && errno != EINTR) {
                ReaderFailed(state, "poll", errno);
                return;
            }
            if (ready > 0 && (p.revents & POLLERR)) ReadErrors(client, state.fd);
            for (int i = 0; ready > 0 && i < 256 && !state.stop.load(); ++i) {
                sockaddr_in from{};
                socklen_t length = sizeof from;
                const ssize_t n = ::recvfrom(state.fd, buffer.data(), buffer.size(), MSG_TRUNC,
                                             reinterpret_cast<sockaddr*>(&from), &length);
                if (n < 0) {
                    if (errno == EAGAIN || errno == EWOULDBLOCK) break;
                    if (errno == ECONNREFUSED || errno == EHOSTUNREACH || errno == ENETUNREACH) {
                        ReadErrors(client, state.fd);
                        continue;
                    }
                    if (errno == EINTR) continue;
                    ReaderFailed(state, "recvfrom", errno);
                    return;
                }
                const Endpoint sender{ntohl(from.sin_addr.s_addr), ntohs(from.sin_port)};
                // MSG_TRUNC reports the whole datagram; what did not fit is no
                // message of ours anyway.
                client.Receive(buffer.data(), std::min(static_cast<size_t>(n), buffer.size()), sender);
            }
            client.Tick();
        }
    }

    // The socket's queue of refused datagrams: each names the address it was
    // sent to.
    static void ReadErrors(Client& client, int fd) {
        for (int i = 0; i < 256; ++i) {
            sockaddr_in to{};
            char data[64];
            alignas(cmsghdr) char control[256];
            iovec part{data, sizeof data};
            msghdr message{};
            message.msg_name = &to;
            message.msg_namelen = sizeof to;
            message.msg_iov = &part;
            message.msg_iovlen = 1;
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            if (::recvmsg(fd, &message, MSG_ERRQUEUE | MSG_DONTWAIT) < 0) return;
            for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
                if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_RECVERR) continue;
                sock_extended_err error{};
                std::memcpy(&error, CMSG_DATA(c), sizeof error);
                if (error.ee_errno == ECONNREFUSED && message.msg_namelen >= sizeof to)
                    client.Unreachable({ntohl(to.sin_addr.s_addr), ntohs(to.sin_port)});
            }
        }
    }

    static void ReaderFailed(Client::State& state, const char* operation, int error) {
        std::lock_guard<std::recursive_mutex> guard(state.lock);
        state.failed = true;
        pal::Trace("store: the socket failed (%s: %s); online play is off\n", operation, std::strerror(error));
    }

    bool Send(const Endpoint& to, const wire::Message& m) {
        if (!m_config.useSocket || m_state.fd < 0 || m_state.failed) return false;
        const std::vector<uint8_t> bytes = wire::Encode(m);
        if (bytes.empty()) {
            pal::Trace("store: a %s message breaks a limit; not sent\n", wire::KindName(m.kind));
            return false;
        }
        const sockaddr_in a = ToSockaddr(to);
        for (int attempt = 0; attempt < 2; ++attempt) {
            const ssize_t n =
                ::sendto(m_state.fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&a), sizeof a);
            if (n == static_cast<ssize_t>(bytes.size())) return true;
            // A refusal of an earlier datagram (to another address) is told
            // to the next call on the socket; this one has not gone yet.
            if (n >= 0 || (errno != ECONNREFUSED && errno != EHOSTUNREACH && errno != ENETUNREACH)) return false;
        }
        return false;
    }

    // ---- lobbies --------------------------------------------------------

    const wire::Snapshot* FindLobby(uint64_t id) const {
        if (auto it = m_state.lobbies.find(id); it != m_state.lobbies.end()) return &it->second.s;
        if (auto it = m_state.known.find(id); it != m_state.known.end()) return &it->second.s;
        return nullptr;
    }

    Lobby* Owned(uint64_t id) {
        auto it = m_state.lobbies.find(id);
        return it != m_state.lobbies.end() && it->second.owned ? &it->second : nullptr;
    }

    // The member (never this client) of one of its lobbies that the address
    // belongs to; 0 for none.
    uint64_t MemberAt(const Endpoint& from, const Lobby* only = nullptr) const {
        for (const auto& [id, lobby] : m_state.lobbies) {
            if (only && &lobby != only) continue;
            for (const wire::Member& m : lobby.s.members) {
                if (m.id != Self() && AddressOf(m) == from) return m.id;
            }
        }
        return 0;
    }

    bool AddressOfMember(uint64_t id, Endpoint* out) const {
        if (id == Self()) return false;
        for (const auto& [lobbyId, lobby] : m_state.lobbies) {
            if (const wire::Member* m = FindMember(lobby.s, id)) {
                *out = AddressOf(*m);
                return true;
            }
        }
        return false;
    }

    static wire::Message StateMessage(const Lobby& lobby, uint64_t changed, uint64_t making, uint32_t bits) {
        wire::Message m;
        m.kind = wire::Kind::kLobbyState;
        m.sequence = lobby.sequence;
        m.changed = changed;
        m.making = making;
        m.bits = bits;
        m.hasSnapshot = true;
        m.snapshot = lobby.s;
        return m;
    }

    // The lobby's state to every member but this client and `except`.
    void Push(Lobby& lobby, uint64_t changed, uint64_t making, uint32_t bits, uint64_t except = 0) {
        ++lobby.sequence;
        const wire::Message m = StateMessage(lobby, changed, making, bits);
        for (const wire::Member& member : lobby.s.members) {
            if (member.id != Self() && member.id != except) Send(AddressOf(member), m);
        }
    }

    // The lobby's state to one member only (an answer to data it sent again).
    void PushTo(Lobby& lobby, const wire::Member& member) {
        ++lobby.sequence;
        Send(AddressOf(member), StateMessage(lobby, 0, 0, 0));
    }

    // Takes a search or data request from that address when its share and
    // the client's allow one more answer.
    bool MayAnswer(const Endpoint& from) {
        const uint64_t now = Now();
        const double elapsed = static_cast<double>(now - std::min(now, m_state.answersRefilled));
        m_state.answerTokens = std::min(kAnswersPerSecond, m_state.answerTokens + elapsed * kAnswersPerSecond / 1000.0);
        m_state.answersRefilled = now;
        const uint64_t key = static_cast<uint64_t>(from.ip) << 16 | from.port;
        auto it = m_state.answerBudgets.find(key);
        if (it == m_state.answerBudgets.end()) {
            if (m_state.answerBudgets.size() >= kMaxAnswerBudgets) {
                // The address heard from longest ago makes room.
                auto oldest = m_state.answerBudgets.begin();
                for (auto b = m_state.answerBudgets.begin(); b != m_state.answerBudgets.end(); ++b) {
                    if (b->second.refilled < oldest->second.refilled) oldest = b;
                }
                m_state.answerBudgets.erase(oldest);
            }
            it = m_state.answerBudgets.emplace(key, AnswerBudget{kAnswerBurst, now}).first;
        }
        AnswerBudget& budget = it->second;
        const double refill = static_cast<double>(now - std::min(now, budget.refilled)) / kAnswerRefillMs;
        budget.tokens = std::min(kAnswerBurst, budget.tokens + refill);
        budget.refilled = now;
        if (budget.tokens < 1.0 || m_state.answerTokens < 1.0) return false;
        budget.tokens -= 1.0;
        m_state.answerTokens -= 1.0;
        return true;
    }

    void NoticeMember(uint64_t lobbyId, uint64_t changed, uint64_t making, uint32_t bits) {
        Post(kLobbyChatUpdate, LobbyChatUpdate{lobbyId, changed, making, bits});
    }

    void NoticeData(uint64_t lobbyId, uint64_t memberId, uint8_t success = 1) {
        Post(kLobbyDataUpdate, LobbyDataUpdate{lobbyId, memberId, success});
    }

    // The owner takes a member out and tells the others.
    void RemoveMember(Lobby& lobby, uint64_t id, uint32_t bits) {
        std::erase_if(lobby.s.members, [id](const wire::Member& m) { return m.id == id; });
        lobby.memberHeard.erase(id);
        Push(lobby, id, id, bits);
        NoticeMember(lobby.s.lobbyId, id, id, bits);
    }

    void BecomeOwner(Lobby& lobby) {
        lobby.owned = true;
        lobby.ownData.clear();
        lobby.ownerCopy.clear();
        lobby.hasClaim = false;
        lobby.ownerAddress = m_state.address;
        if (wire::Member* me = FindMember(lobby.s, Self())) {
            me->ip = m_state.address.ip;
            me->port = m_state.address.port;
        }
        lobby.memberHeard.clear();
        for (const wire::Member& m : lobby.s.members) lobby.memberHeard[m.id] = Now();
    }

    uint64_t NewLobbyId() {
        for (;;) {
            m_state.lobbyCounter = (m_state.lobbyCounter + 1) & 0xFFFFF;
            const uint64_t id = 1ull << 56 | 8ull << 52 | static_cast<uint64_t>(m_state.lobbyCounter) << 32 | m_state.lobbySalt;
            if (!m_state.lobbies.count(id)) return id;
        }
    }

    void Remember(const wire::Snapshot& s, const Endpoint& owner) {
        if (m_state.lobbies.count(s.lobbyId)) return;
        if (!m_state.known.count(s.lobbyId) && m_state.known.size() >= kMaxKnownLobbies) m_state.known.erase(m_state.known.begin());
        m_state.known[s.lobbyId] = {s, owner};
    }

    // ---- searches -------------------------------------------------------

    std::vector<const wire::Snapshot*> OwnMatches(const std::vector<LobbyFilter>& filters) const {
        std::vector<const wire::Snapshot*> out;
        for (const auto& [id, lobby] : m_state.lobbies) {
            if (lobby.owned && lobby.s.type == kLobbyPublic && wire::MatchesFilters(lobby.s, filters))
                out.push_back(&lobby.s);
        }
        return out;
    }

    void SendSearch(const std::vector<size_t>& which) {
        wire::Message m;
        m.kind = wire::Kind::kSearch;
        m.request = m_state.search.request;
        m.filters = m_state.search.filters;
        for (size_t i : which) Send(m_state.search.asked[i], m);
        m_state.search.lastSend = Now();
    }

    bool HostAnswered(size_t i) const {
        const int32_t total = m_state.search.totals[i];
        return total >= 0 && m_state.search.receivedMask[i] == (total >= 32 ? 0xFFFFFFFFu : (1u << total) - 1u);
    }

    void FinishSearch() {
        Search& search = m_state.search;
        m_state.found.clear();
        for (const wire::Snapshot* s : OwnMatches(search.filters)) m_state.found.push_back(s->lobbyId);
        for (const auto& [where, snapshot] : search.found) {
            if (m_state.found.size() >= kMaxFound) break;
            if (std::find(m_state.found.begin(), m_state.found.end(), snapshot.lobbyId) != m_state.found.end()) continue;
            if (snapshot.type != kLobbyPublic || !wire::MatchesFilters(snapshot, search.filters)) continue;
            Remember(snapshot, search.asked[where.first]);
            m_state.found.push_back(snapshot.lobbyId);
        }
        search.running = false;
        search.found.clear();
        Post(kLobbyMatchList, LobbyMatchList{search.call, static_cast<uint32_t>(m_state.found.size())});
    }

    // ---- what arrives ---------------------------------------------------

    void Receive(const uint8_t* data, size_t size, const Endpoint& from) {
        wire::Message m;
        std::string why;
        const wire::DecodeResult result = wire::Decode(data, size, &m, &why);
        if (result == wire::DecodeResult::kOversize) return Drop(&PeerCounts::oversize, "peer packet", from, why);
        if (result != wire::DecodeResult::kOk) return Drop(&PeerCounts::malformed, "datagram", from, why);
        switch (m.kind) {
            case wire::Kind::kSearch: return OnSearch(m, from);
            case wire::Kind::kSearchReply: return OnSearchReply(m, from);
            case wire::Kind::kDataRequest: return OnDataRequest(m, from);
            case wire::Kind::kDataReply: return OnDataReply(m, from);
            case wire::Kind::kJoin: return OnJoin(m, from);
            case wire::Kind::kJoinReply: return OnJoinReply(m, from);
            case wire::Kind::kLeave: return OnLeave(m, from);
            case wire::Kind::kMemberData: return OnMemberData(m, from);
            case wire::Kind::kLobbyState: return OnLobbyState(m, from);
            case wire::Kind::kLobbyPing: return OnLobbyPing(m, from);
            case wire::Kind::kPeer: return OnPeer(m, from);
            case wire::Kind::kPeerPing: return OnPeerPing(from);
        }
    }

    void OnSearch(const wire::Message& m, const Endpoint& from) {
        if (!MayAnswer(from)) return Drop(&PeerCounts::refused, "search", from, "that address asks too often");
        const std::vector<const wire::Snapshot*> matches = OwnMatches(m.filters);
        wire::Message reply;
        reply.kind = wire::Kind::kSearchReply;
        reply.request = m.request;
        reply.total = static_cast<uint8_t>(matches.size());
        if (matches.empty()) Send(from, reply);
        for (size_t i = 0; i < matches.size(); ++i) {
            reply.index = static_cast<uint8_t>(i);
            reply.hasSnapshot = true;
            reply.snapshot = *matches[i];
            Send(from, reply);
        }
    }

    void OnSearchReply(const wire::Message& m, const Endpoint& from) {
        Search& search = m_state.search;
        if (!search.running || m.request != search.request)
            return Drop(&PeerCounts::refused, "search reply", from, "it answers no running search");
        const auto at = std::find(search.asked.begin(), search.asked.end(), from);
        if (at == search.asked.end()) return Drop(&PeerCounts::refused, "search reply", from, "that host was not asked");
        const size_t i = static_cast<size_t>(at - search.asked.begin());
        if (search.totals[i] >= 0 && search.totals[i] != m.total)
            return Drop(&PeerCounts::malformed, "search reply", from, "its total changed");
        search.totals[i] = m.total;
        if (m.hasSnapshot) {
            search.receivedMask[i] |= 1u << m.index;
            if (search.found.size() >= kMaxFound) {
                Drop(&PeerCounts::refused, "search reply", from, "the search holds 256 lobbies already");
            } else {
                search.found[{i, m.index}] = m.snapshot;
            }
            // The owner is the host that answered, whatever the list says.
            auto stored = search.found.find({i, m.index});
            wire::Member* owner = stored != search.found.end() ? FindMember(stored->second, m.snapshot.ownerId) : nullptr;
            if (owner) {
                owner->ip = from.ip;
                owner->port = from.port;
            }
        }
        for (size_t h = 0; h < search.asked.size(); ++h) {
            if (!HostAnswered(h)) return;
        }
        FinishSearch();
    }

    void OnDataRequest(const wire::Message& m, const Endpoint& from) {
        Lobby* lobby = Owned(m.lobbyId);
        if (!lobby) return;  // only the owner answers: a request may go to every host
        if (!MayAnswer(from)) return Drop(&PeerCounts::refused, "data request", from, "that address asks too often");
        wire::Message reply;
        reply.kind = wire::Kind::kDataReply;
        reply.request = m.request;
        reply.hasSnapshot = true;
        reply.snapshot = lobby->s;
        Send(from, reply);
    }

    void OnDataReply(const wire::Message& m, const Endpoint& from) {
        auto it = m_state.dataRequests.find(m.request);
        if (it == m_state.dataRequests.end() ||
            std::find(it->second.asked.begin(), it->second.asked.end(), from) == it->second.asked.end() ||
            m.snapshot.lobbyId != it->second.lobby)
            return Drop(&PeerCounts::refused, "data reply", from, "it answers no request to that host");
        wire::Snapshot s = m.snapshot;
        if (wire::Member* owner = FindMember(s, s.ownerId)) {
            owner->ip = from.ip;
            owner->port = from.port;
        }
        Remember(s, from);
        m_state.dataRequests.erase(it);
        NoticeData(s.lobbyId, s.lobbyId);
    }

    void OnJoin(const wire::Message& m, const Endpoint& from) {
        Lobby* lobby = Owned(m.lobbyId);
        if (!lobby) return;  // as for data requests
        wire::Message reply;
        reply.kind = wire::Kind::kJoinReply;
        reply.request = m.request;
        reply.lobbyId = m.lobbyId;
        const wire::Member* byId = FindMember(lobby->s, m.userId);
        const uint64_t byAddress = MemberAt(from, lobby);
        bool entered = false;
        const char* refusal = nullptr;
        if (byId && AddressOf(*byId) == from) {
            reply.response = kEnterSuccess;  // its earlier answer was lost
        } else if (!IsValidStoreId(m.userId) || m.userId == Self() || byId || byAddress) {
            refusal = "the id is invalid or taken, or the address already belongs to a member";
        } else if (lobby->kicked.count(m.userId)) {
            refusal = "the user was kicked from the lobby";
        } else if (lobby->s.members.size() >= lobby->s.limit) {
            reply.response = kEnterFull;
        } else if (!lobby->joinable) {
            refusal = "the lobby's game has started";
        } else if (lobby->s.type == kLobbyPrivate && !lobby->invited.count(m.userId)) {
            refusal = "the lobby is private and the user was not invited";
        } else {
            lobby->s.members.push_back({m.userId, from.ip, from.port, m.persona, {}});
            lobby->memberHeard[m.userId] = Now();
            ++lobby->sequence;
            entered = true;
            reply.response = kEnterSuccess;
        }
        if (refusal) {
            reply.response = kEnterNotAllowed;
            Drop(&PeerCounts::refused, "join", from, refusal);
        }
        if (reply.response == kEnterSuccess) {
            reply.hasSnapshot = true;
            reply.sequence = lobby->sequence;
            reply.snapshot = lobby->s;
        }
        // The joiner has the lobby from its answer before any push of it can
        // come: a push first would find it no member yet and be dropped.
        Send(from, reply);
        if (entered) {
            --lobby->sequence;
            Push(*lobby, m.userId, m.userId, kMemberEntered, m.userId);
            NoticeMember(lobby->s.lobbyId, m.userId, m.userId, kMemberEntered);
        }
    }

    void OnJoinReply(const wire::Message& m, const Endpoint& from) {
        auto it = m_state.joins.find(m.request);
        if (it == m_state.joins.end() || it->second.lobby != m.lobbyId ||
            std::find(it->second.asked.begin(), it->second.asked.end(), from) == it->second.asked.end())
            return Drop(&PeerCounts::refused, "join reply", from, "it answers no join sent to that host");
        const PendingJoin join = it->second;
        m_state.joins.erase(it);
        if (m.response == kEnterSuccess) {
            if (!FindMember(m.snapshot, Self()) || m.snapshot.ownerId == Self()) {
                Drop(&PeerCounts::malformed, "join reply", from, "the lobby it sent does not list us as a member");
                Post(kLobbyEnter, LobbyEnter{join.call, join.lobby, kEnterError});
                return;
            }
            Lobby lobby;
            lobby.s = m.snapshot;
            if (wire::Member* owner = FindMember(lobby.s, lobby.s.ownerId)) {
                owner->ip = from.ip;
                owner->port = from.port;
            }
            lobby.ownerAddress = from;
            lobby.sequence = m.sequence;
            if (const wire::Member* me = FindMember(lobby.s, Self())) lobby.ownerCopy = me->data;
            lobby.lastHeard = Now();
            lobby.lastPing = Now();
            m_state.known.erase(join.lobby);
            m_state.lobbies[join.lobby] = std::move(lobby);
        }
        Post(kLobbyEnter, LobbyEnter{join.call, join.lobby, m.response});
    }

    void OnLeave(const wire::Message& m, const Endpoint& from) {
        Lobby* lobby = Owned(m.lobbyId);
        const uint64_t id = lobby ? MemberAt(from, lobby) : 0;
        if (!id) return Drop(&PeerCounts::refused, "leave", from, "the address is no member of a lobby we own");
        RemoveMember(*lobby, id, kMemberLeft);
    }

    void OnMemberData(const wire::Message& m, const Endpoint& from) {
        Lobby* lobby = Owned(m.lobbyId);
        const uint64_t id = lobby ? MemberAt(from, lobby) : 0;
        if (!id) return Drop(&PeerCounts::refused, "member data", from, "the address is no member of a lobby we own");
        if (m_state.dropMemberData > 0) {
            --m_state.dropMemberData;
            ++m_state.counts.lost;
            return;
        }
        wire::Member* member = FindMember(lobby->s, id);
        bool changed = false;
        if (!PutEntry(member->data, m.key, m.value, wire::kMaxMemberData, &changed))
            return Drop(&PeerCounts::refused, "member data", from, "the member has all its keys");
        // Sent again: the member missed the push that showed them.
        if (!changed) return PushTo(*lobby, *member);
        Push(*lobby, 0, 0, 0);
        NoticeData(lobby->s.lobbyId, id);
    }

    // The member next in line claims the lobby: it names itself owner and
    // leaves the owner out.
    bool IsSuccessorClaim(const Lobby& lobby, const wire::Snapshot& pushed, const Endpoint& from) const {
        const wire::Member* next = Successor(lobby.s);
        return next && next->id != Self() && AddressOf(*next) == from && pushed.ownerId == next->id &&
               !FindMember(pushed, lobby.s.ownerId);
    }

    void OnLobbyState(const wire::Message& m, const Endpoint& from) {
        auto it = m_state.lobbies.find(m.snapshot.lobbyId);
        if (it == m_state.lobbies.end() || it->second.owned)
            return Drop(&PeerCounts::refused, "lobby state", from, "it does not come from the lobby's owner");
        if (from != it->second.ownerAddress) {
            Lobby& claimed = it->second;
            if (!IsSuccessorClaim(claimed, m.snapshot, from))
                return Drop(&PeerCounts::refused, "lobby state", from, "it does not come from the lobby's owner");
            // A member takes the lobby over only from an owner that left or
            // fell silent; until then its claim waits.
            if (Now() - claimed.lastHeard < kSilenceMs) {
                claimed.hasClaim = true;
                claimed.claim = m;
                claimed.claimFrom = from;
                return Drop(&PeerCounts::refused, "lobby state", from,
                            "the member next in line claims the lobby while its owner still speaks");
            }
            claimed.hasClaim = false;
            OwnerLost(claimed);
            it = m_state.lobbies.find(m.snapshot.lobbyId);
            if (it == m_state.lobbies.end() || it->second.owned || from != it->second.ownerAddress) return;
        }
        Lobby& lobby = it->second;
        if (m.sequence <= lobby.sequence) return;  // an older push overtaken by a newer one
        // The owner's word is newer than a claim held before it.
        lobby.hasClaim = false;
        const uint64_t pushedBy = lobby.s.ownerId;
        const wire::Snapshot old = std::move(lobby.s);
        lobby.s = m.snapshot;
        if (wire::Member* sender = FindMember(lobby.s, pushedBy)) {
            sender->ip = from.ip;
            sender->port = from.port;
        }
        lobby.sequence = m.sequence;
        lobby.lastHeard = Now();
        const uint64_t lobbyId = lobby.s.lobbyId;
        if (wire::Member* me = FindMember(lobby.s, Self())) {
            // Our own data stay as we set them; the owner's copy says which
            // ones still have to reach it.
            lobby.ownerCopy = me->data;
            for (const wire::Entry& e : lobby.ownData) {
                bool changed = false;
                PutEntry(me->data, e.key, e.value, wire::kMaxMemberData, &changed);
            }
        }
        if (!FindMember(lobby.s, Self())) {
            m_state.lobbies.erase(it);
            NoticeMember(lobbyId, Self(), m.making, m.bits ? m.bits : kMemberLeft);
            return;
        }
        if (lobby.s.ownerId == Self()) {
            BecomeOwner(lobby);
        } else {
            lobby.ownerAddress = AddressOf(*FindMember(lobby.s, lobby.s.ownerId));
        }
        if (m.bits) NoticeMember(lobbyId, m.changed, m.making, m.bits);
        if (old.data != lobby.s.data || old.ownerId != lobby.s.ownerId || old.type != lobby.s.type ||
            old.limit != lobby.s.limit)
            NoticeData(lobbyId, lobbyId);
        for (const wire::Member& member : lobby.s.members) {
            const wire::Member* before = FindMember(old, member.id);
            if (before ? before->data != member.data : !member.data.empty()) NoticeData(lobbyId, member.id);
        }
    }

    void OnLobbyPing(const wire::Message& m, const Endpoint& from) {
        auto it = m_state.lobbies.find(m.lobbyId);
        if (it == m_state.lobbies.end()) return Drop(&PeerCounts::refused, "lobby ping", from, "we are in no such lobby");
        Lobby& lobby = it->second;
        if (lobby.owned) {
            if (const uint64_t id = MemberAt(from, &lobby)) lobby.memberHeard[id] = Now();
            else Drop(&PeerCounts::refused, "lobby ping", from, "the address is no member");
        } else if (from == lobby.ownerAddress) {
            lobby.lastHeard = Now();
        }
    }

    double NextRandom() {
        uint32_t x = m_state.lossState;
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        m_state.lossState = x;
        return x / 4294967296.0;
    }

    void OnPeer(wire::Message& m, const Endpoint& from) {
        const uint64_t sender = MemberAt(from);
        if (!sender) return Drop(&PeerCounts::unknownSender, "peer packet", from, "the address is no member of our lobbies");
        if (m_config.loss > 0.0 && NextRandom() < m_config.loss) {
            ++m_state.counts.lost;
            return;
        }
        if (!m_state.sessions.count(sender) && m_state.sessions.size() >= kMaxSessions) {
            ++m_state.counts.queueFull;
            return;
        }
        Session& s = m_state.sessions[sender];
        s.lastHeard = Now();
        Packet packet{sender, m.channel, std::move(m.payload)};
        if (s.accepted) return Deliver(std::move(packet));
        if (s.held.size() >= kMaxHeld) {
            ++m_state.counts.queueFull;
        } else {
            if (s.held.empty()) s.heldSince = Now();
            s.held.push_back(std::move(packet));
            ++m_state.counts.received;
        }
        if (!s.requestPosted) {
            s.requestPosted = true;
            Post(kP2PSessionRequest, P2PSessionRequest{sender});
        }
    }

    void Deliver(Packet packet) {
        std::deque<Packet>& queue = m_state.inbox[packet.channel];
        if (queue.size() >= kMaxChannelQueue) {
            ++m_state.counts.queueFull;
            return;
        }
        queue.push_back(std::move(packet));
        ++m_state.counts.received;
    }

    void OnPeerPing(const Endpoint& from) {
        const uint64_t sender = MemberAt(from);
        auto it = m_state.sessions.find(sender);
        if (sender && it != m_state.sessions.end()) it->second.lastHeard = Now();
    }

    Session& Accept(uint64_t peer) {
        Session& s = m_state.sessions[peer];
        if (!s.accepted) {
            s.accepted = true;
            s.requestPosted = false;
            s.lastHeard = Now();
            // Held packets were counted when they arrived.
            for (Packet& p : s.held) {
                std::deque<Packet>& queue = m_state.inbox[p.channel];
                if (queue.size() < kMaxChannelQueue) queue.push_back(std::move(p));
                else ++m_state.counts.queueFull;
            }
            s.held.clear();
        }
        return s;
    }

    // Nobody listens at that address: it has no lobby to tell of.
    void Unreachable(const Endpoint& to) {
        Search& search = m_state.search;
        if (search.running) {
            for (size_t i = 0; i < search.asked.size(); ++i) {
                if (search.asked[i] == to && search.totals[i] < 0) search.totals[i] = 0;
            }
            bool all = true;
            for (size_t i = 0; i < search.asked.size(); ++i) all = all && HostAnswered(i);
            if (all) FinishSearch();
        }
        for (auto it = m_state.joins.begin(); it != m_state.joins.end();) {
            std::erase(it->second.asked, to);
            if (!it->second.asked.empty()) {
                ++it;
                continue;
            }
            Post(kLobbyEnter, LobbyEnter{it->second.call, it->second.lobby, kEnterDoesNotExist});
            it = m_state.joins.erase(it);
        }
        for (auto it = m_state.dataRequests.begin(); it != m_state.dataRequests.end();) {
            std::erase(it->second.asked, to);
            if (!it->second.asked.empty()) {
                ++it;
                continue;
            }
            NoticeData(it->second.lobby, it->second.lobby, 0);
            it = m_state.dataRequests.erase(it);
        }
    }

    // ---- timers ---------------------------------------------------------

    void Tick() {
        const uint64_t now = Now();
        if (m_state.search.running) {
            if (now >= m_state.search.deadline) {
                FinishSearch();
            } else if (now - m_state.search.lastSend >= kSearchResendMs) {
                std::vector<size_t> unanswered;
                for (size_t i = 0; i < m_state.search.asked.size(); ++i) {
                    if (!HostAnswered(i)) unanswered.push_back(i);
                }
                SendSearch(unanswered);
            }
        }
        for (auto it = m_state.joins.begin(); it != m_state.joins.end();) {
            if (now < it->second.deadline) {
                ++it;
                continue;
            }
            Post(kLobbyEnter, LobbyEnter{it->second.call, it->second.lobby, kEnterError});
            it = m_state.joins.erase(it);
        }
        for (auto it = m_state.dataRequests.begin(); it != m_state.dataRequests.end();) {
            if (now < it->second.deadline) {
                ++it;
                continue;
            }
            NoticeData(it->second.lobby, it->second.lobby, 0);
            it = m_state.dataRequests.erase(it);
        }
        TickSessions(now);
        TickLobbies(now);
    }

    void TickSessions(uint64_t now) {
        for (auto it = m_state.sessions.begin(); it != m_state.sessions.end();) {
            Session& s = it->second;
            const uint64_t peer = it->first;
            if (!s.accepted) {
                if (now - s.heldSince < kHeldMs) {
                    ++it;
                    continue;
                }
                m_state.counts.expired += s.held.size();
                it = m_state.sessions.erase(it);
                continue;
            }
            if (now - s.lastHeard >= kSilenceMs) {
                Post(kP2PSessionConnectFail, P2PSessionConnectFail{peer, kP2PErrorTimeout});
                it = m_state.sessions.erase(it);
                continue;
            }
            Endpoint to;
            if (now - s.lastSent >= kPingMs && AddressOfMember(peer, &to)) {
                wire::Message ping;
                ping.kind = wire::Kind::kPeerPing;
                Send(to, ping);
                s.lastSent = now;
            }
            ++it;
        }
    }

    void TickLobbies(uint64_t now) {
        std::vector<uint64_t> ownerLost;
        for (auto& [id, lobby] : m_state.lobbies) {
            const bool ping = now - lobby.lastPing >= kPingMs;
            if (ping) lobby.lastPing = now;
            wire::Message m;
            m.kind = wire::Kind::kLobbyPing;
            m.lobbyId = id;
            if (!lobby.owned) {
                if (ping) Send(lobby.ownerAddress, m);
                if (now - lobby.lastHeard >= kSilenceMs) ownerLost.push_back(id);
                else if (now - lobby.lastDataSend >= kMemberDataResendMs) SendOwnData(lobby, now);
                continue;
            }
            std::vector<uint64_t> silent;
            for (const wire::Member& member : lobby.s.members) {
                if (member.id == Self()) continue;
                if (ping) Send(AddressOf(member), m);
                if (now - lobby.memberHeard[member.id] >= kSilenceMs) silent.push_back(member.id);
            }
            for (uint64_t member : silent) RemoveMember(lobby, member, kMemberDisconnected);
        }
        for (uint64_t id : ownerLost) OwnerLost(m_state.lobbies[id]);
    }

    // A member's own data that the owner's copy does not show yet, sent to
    // the owner (again).
    void SendOwnData(Lobby& lobby, uint64_t now) {
        for (const wire::Entry& e : lobby.ownData) {
            if (std::find(lobby.ownerCopy.begin(), lobby.ownerCopy.end(), e) != lobby.ownerCopy.end()) continue;
            wire::Message m;
            m.kind = wire::Kind::kMemberData;
            m.lobbyId = lobby.s.lobbyId;
            m.key = e.key;
            m.value = e.value;
            Send(lobby.ownerAddress, m);
            lobby.lastDataSend = now;
        }
    }

    // Every member does the same when the owner falls silent: the member
    // next in line owns the lobby from now on.
    void OwnerLost(Lobby& lobby) {
        const uint64_t old = lobby.s.ownerId;
        const uint64_t lobbyId = lobby.s.lobbyId;
        const wire::Member* next = Successor(lobby.s);
        const uint64_t successor = next ? next->id : Self();
        std::erase_if(lobby.s.members, [old](const wire::Member& m) { return m.id == old; });
        lobby.s.ownerId = successor;
        bool claimed = false;
        wire::Message claim;
        Endpoint claimFrom;
        if (lobby.s.ownerId == Self()) {
            BecomeOwner(lobby);
            Push(lobby, old, old, kMemberDisconnected);
        } else {
            lobby.ownerAddress = AddressOf(*FindMember(lobby.s, lobby.s.ownerId));
            lobby.lastHeard = Now();
            claimed = lobby.hasClaim && lobby.claimFrom == lobby.ownerAddress;
            if (claimed) {
                claim = std::move(lobby.claim);
                claimFrom = lobby.claimFrom;
            }
            lobby.hasClaim = false;
        }
        NoticeMember(lobbyId, old, old, kMemberDisconnected);
        // The new owner's claim, refused while the old owner spoke, is its
        // word now.
        if (claimed) OnLobbyState(claim, claimFrom);
    }

private:
    Client& m_client;
    const ClientConfig& m_config;
    Client::State& m_state;
};

}  // namespace

// ---- Client -----------------------------------------------------------------

Client::Client(ClientConfig config) : m_config(std::move(config)), m_state(std::make_unique<State>()) {
    if (m_config.personaName.size() > wire::kMaxPersona) m_config.personaName.resize(wire::kMaxPersona);
    std::random_device random;
    do {
        m_state->lobbySalt = random();
    } while (m_state->lobbySalt == 0);
    m_state->lossState = m_config.lossSeed ? m_config.lossSeed : 0x6D2B79F5u;
    m_state->dropMemberData = m_config.dropMemberData;
}

Client::~Client() {
    m_state->stop.store(true);
    if (m_state->thread.joinable()) m_state->thread.join();
    if (m_state->fd >= 0) ::close(m_state->fd);
}

#define VEXARA_STORE_CORE                                     \
    std::lock_guard<std::recursive_mutex> guard(m_state->lock); \
    Core core(*this, m_config, *m_state)

bool Client::Open() {
    VEXARA_STORE_CORE;
    return core.Open();
}

bool Client::IsLoggedOn() {
    std::lock_guard<std::recursive_mutex> guard(m_state->lock);
    return !m_state->failed;
}

Endpoint Client::GetAddress() {
    std::lock_guard<std::recursive_mutex> guard(m_state->lock);
    return m_state->opened ? m_state->address : Endpoint{m_config.bindIp, 0};
}

void Client::SetHosts(std::vector<Endpoint> hosts) {
    std::lock_guard<std::recursive_mutex> guard(m_state->lock);
    m_config.hosts = std::move(hosts);
}

std::string Client::GetPersonaNameOf(uint64_t userId) {
    std::lock_guard<std::recursive_mutex> guard(m_state->lock);
    if (userId == m_config.userId) return m_config.personaName;
    for (const auto& [id, lobby] : m_state->lobbies) {
        if (const wire::Member* m = FindMember(lobby.s, userId)) return m->persona;
    }
    for (const auto& [id, known] : m_state->known) {
        if (const wire::Member* m = FindMember(known.s, userId)) return m->persona;
    }
    return {};
}

uint64_t Client::CreateLobby(int32_t type, int32_t memberLimit) {
    VEXARA_STORE_CORE;
    const uint64_t call = m_state->nextCall++;
    size_t owned = 0;
    for (const auto& [id, lobby] : m_state->lobbies) owned += lobby.owned ? 1 : 0;
    const char* refusal = nullptr;
    if (type != kLobbyPrivate && type != kLobbyPublic) refusal = "the type is neither 0 (private) nor 2 (public)";
    else if (memberLimit < 1 || memberLimit > static_cast<int32_t>(wire::kMaxMembers))
        refusal = "the member limit is not 1 to 16";
    else if (owned >= kMaxOwnedLobbies) refusal = "this client owns 16 lobbies already";
    else if (!core.Open()) refusal = "online play is off";
    if (refusal) {
        pal::Trace("store::CreateLobby(%d, %d): %s\n", type, memberLimit, refusal);
        core.Post(kLobbyCreated, LobbyCreated{call, 0, kResultFail});
        return call;
    }
    Lobby lobby;
    lobby.owned = true;
    lobby.ownerAddress = m_state->address;
    lobby.lastPing = core.Now();
    lobby.s.lobbyId = core.NewLobbyId();
    lobby.s.ownerId = m_config.userId;
    lobby.s.type = static_cast<uint8_t>(type);
    lobby.s.limit = static_cast<uint8_t>(memberLimit);
    lobby.s.members.push_back(
        {m_config.userId, m_state->address.ip, m_state->address.port, m_config.personaName, {}});
    const uint64_t id = lobby.s.lobbyId;
    m_state->lobbies[id] = std::move(lobby);
    core.Post(kLobbyCreated, LobbyCreated{call, id, kResultOk});
    return call;
}

uint64_t Client::JoinLobby(uint64_t lobbyId) {
    VEXARA_STORE_CORE;
    const uint64_t call = m_state->nextCall++;
    if (m_state->lobbies.count(lobbyId)) {
        core.Post(kLobbyEnter, LobbyEnter{call, lobbyId, kEnterSuccess});
        return call;
    }
    int32_t refusal = 0;
    std::vector<Endpoint> asked;
    if (!IsValidStoreId(lobbyId)) {
        refusal = kEnterDoesNotExist;
    } else if (!core.Open() || m_state->joins.size() >= kMaxPendingRequests) {
        refusal = kEnterError;
    } else {
        auto known = m_state->known.find(lobbyId);
        asked = known != m_state->known.end() ? std::vector<Endpoint>{known->second.owner} : core.OtherHosts();
        if (asked.empty()) refusal = kEnterDoesNotExist;
    }
    if (refusal) {
        core.Post(kLobbyEnter, LobbyEnter{call, lobbyId, refusal});
        return call;
    }
    const uint32_t request = m_state->nextRequest++;
    wire::Message m;
    m.kind = wire::Kind::kJoin;
    m.request = request;
    m.lobbyId = lobbyId;
    m.userId = m_config.userId;
    m.persona = m_config.personaName;
    for (const Endpoint& e : asked) core.Send(e, m);
    m_state->joins[request] = {call, lobbyId, core.Now() + m_config.requestWaitMs, asked};
    return call;
}

void Client::LeaveLobby(uint64_t lobbyId) {
    VEXARA_STORE_CORE;
    auto it = m_state->lobbies.find(lobbyId);
    if (it == m_state->lobbies.end()) return;
    Lobby& lobby = it->second;
    const uint64_t self = m_config.userId;
    if (lobby.owned) {
        std::erase_if(lobby.s.members, [self](const wire::Member& m) { return m.id == self; });
        if (!lobby.s.members.empty()) {
            lobby.s.ownerId = lobby.s.members.front().id;
            core.Push(lobby, self, self, kMemberLeft);
        }
    } else {
        wire::Message m;
        m.kind = wire::Kind::kLeave;
        m.lobbyId = lobbyId;
        core.Send(lobby.ownerAddress, m);
    }
    m_state->lobbies.erase(it);
}

uint64_t Client::GetLobbyOwner(uint64_t lobbyId) {
    VEXARA_STORE_CORE;
    const wire::Snapshot* s = core.FindLobby(lobbyId);
    return s ? s->ownerId : 0;
}

bool Client::SetLobbyOwner(uint64_t lobbyId, uint64_t newOwnerId) {
    VEXARA_STORE_CORE;
    Lobby* lobby = core.Owned(lobbyId);
    const wire::Member* member = lobby ? FindMember(lobby->s, newOwnerId) : nullptr;
    if (!member || newOwnerId == m_config.userId) return false;
    lobby->s.ownerId = newOwnerId;
    lobby->owned = false;
    if (const wire::Member* me = FindMember(lobby->s, m_config.userId)) lobby->ownData = lobby->ownerCopy = me->data;
    lobby->ownerAddress = AddressOf(*member);
    lobby->lastHeard = core.Now();
    core.Push(*lobby, 0, 0, 0);
    core.NoticeData(lobbyId, lobbyId);
    return true;
}

int32_t Client::GetNumLobbyMembers(uint64_t lobbyId) {
    VEXARA_STORE_CORE;
    const wire::Snapshot* s = core.FindLobby(lobbyId);
    return s ? static_cast<int32_t>(s->members.size()) : 0;
}

uint64_t Client::GetLobbyMemberByIndex(uint64_t lobbyId, int32_t index) {
    VEXARA_STORE_CORE;
    const wire::Snapshot* s = core.FindLobby(lobbyId);
    if (!s || index < 0 || static_cast<size_t>(index) >= s->members.size()) return 0;
    return s->members[static_cast<size_t>(index)].id;
}

int32_t Client::GetLobbyMemberLimit(uint64_t lobbyId) {
    VEXARA_STORE_CORE;
    const wire::Snapshot* s = core.FindLobby(lobbyId);
    return s ? s->limit : 0;
}

std::string Client::GetLobbyData(uint64_t lobbyId, const std::string& key) {
    VEXARA_STORE_CORE;
    const wire::Snapshot* s = core.FindLobby(lobbyId);
    return s ? FindEntry(s->data, key) : std::string();
}

bool Client::SetLobbyData(uint64_t lobbyId, const std::string& key, const std::string& value) {
    VEXARA_STORE_CORE;
    Lobby* lobby = core.Owned(lobbyId);
    const char* refusal = nullptr;
    bool changed = false;
    if (!lobby) refusal = "this client does not own the lobby";
    else if (!wire::IsValidKey(key) || !wire::IsValidValue(value))
        refusal = "the key is not 1 to 31 bytes or the value more than 63";
    else if (!PutEntry(lobby->s.data, key, value, wire::kMaxLobbyData, &changed)) refusal = "the lobby has 64 keys";
    if (refusal) {
        pal::Trace("store::SetLobbyData(%llx, \"%.40s\"): %s\n", static_cast<unsigned long long>(lobbyId), key.c_str(),
                   refusal);
        return false;
    }
    if (changed) {
        core.Push(*lobby, 0, 0, 0);
        core.NoticeData(lobbyId, lobbyId);
    }
    return true;
}

int32_t Client::GetLobbyDataCount(uint64_t lobbyId) {
    VEXARA_STORE_CORE;
    const wire::Snapshot* s = core.FindLobby(lobbyId);
    return s ? static_cast<int32_t>(s->data.size()) : 0;
}

bool Client::GetLobbyDataByIndex(uint64_t lobbyId, int32_t index, std::string* key, std::string* value) {
    VEXARA_STORE_CORE;
    const wire::Snapshot* s = core.FindLobby(lobbyId);
    if (!s || index < 0 || static_cast<size_t>(index) >= s->data.size()) return false;
    const wire::Entry& e = s->data[static_cast<size_t>(index)];
    if (key) *key = e.key;
    if (value) *value = e.value;
    return true;
}

std::string Client::GetLobbyMemberData(uint64_t lobbyId, uint64_t memberId, const std::string& key) {
    VEXARA_STORE_CORE;
    const wire::Snapshot* s = core.FindLobby(lobbyId);
    const wire::Member* m = s ? FindMember(*s, memberId) : nullptr;
    return m ? FindEntry(m->data, key) : std::string();
}

bool Client::SetLobbyMemberData(uint64_t lobbyId, const std::string& key, const std::string& value) {
    VEXARA_STORE_CORE;
    auto it = m_state->lobbies.find(lobbyId);
    wire::Member* me = it != m_state->lobbies.end() ? FindMember(it->second.s, m_config.userId) : nullptr;
    bool changed = false;
    if (!me || !wire::IsValidKey(key) || !wire::IsValidValue(value) ||
        !PutEntry(me->data, key, value, wire::kMaxMemberData, &changed)) {
        pal::Trace("store::SetLobbyMemberData(%llx, \"%.40s\"): not in the lobby, or the key or value breaks a "
                   "limit\n",
                   static_cast<unsigned long long>(lobbyId), key.c_str());
        return false;
    }
    if (!changed) return true;
    Lobby& lobby = it->second;
    if (lobby.owned) {
        core.Push(lobby, 0, 0, 0);
        core.NoticeData(lobbyId, m_config.userId);
    } else {
        bool ownChanged = false;
        PutEntry(lobby.ownData, key, value, wire::kMaxMemberData, &ownChanged);
        core.SendOwnData(lobby, core.Now());
    }
    return true;
}

bool Client::SetLobbyType(uint64_t lobbyId, int32_t type) {
    VEXARA_STORE_CORE;
    Lobby* lobby = core.Owned(lobbyId);
    if (!lobby || (type != kLobbyPrivate && type != kLobbyPublic)) return false;
    if (lobby->s.type != type) {
        lobby->s.type = static_cast<uint8_t>(type);
        core.Push(*lobby, 0, 0, 0);
    }
    return true;
}

bool Client::SetLobbyJoinable(uint64_t lobbyId, bool joinable) {
    VEXARA_STORE_CORE;
    Lobby* lobby = core.Owned(lobbyId);
    if (!lobby) return false;
    lobby->joinable = joinable;
    return true;
}

bool Client::InviteUserToLobby(uint64_t lobbyId, uint64_t userId) {
    VEXARA_STORE_CORE;
    Lobby* lobby = core.Owned(lobbyId);
    if (!lobby || !IsValidStoreId(userId) || userId == m_config.userId) return false;
    if (!lobby->invited.count(userId) && lobby->invited.size() >= kMaxInvited) {
        pal::Trace("store::InviteUserToLobby(%llx): the lobby holds %zu invitations already\n",
                   static_cast<unsigned long long>(lobbyId), kMaxInvited);
        return false;
    }
    lobby->invited.insert(userId);
    return true;
}

bool Client::KickLobbyMember(uint64_t lobbyId, uint64_t memberId) {
    VEXARA_STORE_CORE;
    Lobby* lobby = core.Owned(lobbyId);
    const wire::Member* member = lobby ? FindMember(lobby->s, memberId) : nullptr;
    if (!member || memberId == m_config.userId) return false;
    const Endpoint address = AddressOf(*member);
    if (lobby->kicked.size() >= kMaxKicked) lobby->kicked.erase(lobby->kicked.begin());
    lobby->kicked.insert(memberId);
    core.RemoveMember(*lobby, memberId, kMemberKicked);
    // The kicked member hears it too: a lobby without it ends its copy.
    core.Send(address, core.StateMessage(*lobby, memberId, m_config.userId, kMemberKicked));
    return true;
}

bool Client::RequestLobbyData(uint64_t lobbyId) {
    VEXARA_STORE_CORE;
    if (m_state->lobbies.count(lobbyId)) {
        core.NoticeData(lobbyId, lobbyId);
        return true;
    }
    if (!core.Open() || m_state->dataRequests.size() >= kMaxPendingRequests) return false;
    auto known = m_state->known.find(lobbyId);
    const std::vector<Endpoint> asked =
        known != m_state->known.end() ? std::vector<Endpoint>{known->second.owner} : core.OtherHosts();
    if (asked.empty()) {
        core.NoticeData(lobbyId, lobbyId, 0);
        return true;
    }
    const uint32_t request = m_state->nextRequest++;
    wire::Message m;
    m.kind = wire::Kind::kDataRequest;
    m.request = request;
    m.lobbyId = lobbyId;
    for (const Endpoint& e : asked) core.Send(e, m);
    m_state->dataRequests[request] = {lobbyId, core.Now() + m_config.requestWaitMs, asked};
    return true;
}

uint64_t Client::RequestLobbyList(const std::vector<LobbyFilter>& filters) {
    VEXARA_STORE_CORE;
    bool valid = filters.size() <= wire::kMaxFilters;
    for (const LobbyFilter& f : filters) {
        valid = valid && wire::IsValidKey(f.key) && (f.numeric || wire::IsValidValue(f.text)) &&
                f.comparison >= kCompareEqualOrLess && f.comparison <= kCompareNotEqual;
    }
    if (!valid) {
        pal::Trace("store::RequestLobbyList: more than 16 filters, or one with a key, text or comparison out of "
                   "bounds; no search\n");
        return 0;
    }
    Search& search = m_state->search;
    // A new search replaces a running one, which ends without lobbies.
    if (search.running) core.Post(kLobbyMatchList, LobbyMatchList{search.call, 0});
    const uint64_t call = m_state->nextCall++;
    if (!core.Open()) {
        search.running = false;
        core.Post(kLobbyMatchList, LobbyMatchList{call, 0});
        return call;
    }
    search = Search();
    search.running = true;
    search.call = call;
    search.request = m_state->nextRequest++;
    search.filters = filters;
    search.asked = core.OtherHosts();
    search.totals.assign(search.asked.size(), -1);
    search.receivedMask.assign(search.asked.size(), 0);
    search.deadline = core.Now() + m_config.searchWaitMs;
    if (search.asked.empty()) {
        core.FinishSearch();
        return call;
    }
    std::vector<size_t> all(search.asked.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = i;
    core.SendSearch(all);
    return call;
}

uint64_t Client::GetLobbyByIndex(int32_t index) {
    std::lock_guard<std::recursive_mutex> guard(m_state->lock);
    if (index < 0 || static_cast<size_t>(index) >= m_state->found.size()) return 0;
    return m_state->found[static_cast<size_t>(index)];
}

bool Client::SendP2PPacket(uint64_t peerId, const void* data, uint32_t size, int32_t sendType, int32_t channel) {
    VEXARA_STORE_CORE;
    Endpoint to;
    if ((size && !data) || size > kMaxPeerPacket || sendType < 0 || sendType > 3 || channel < 0 || channel > 1 ||
        !core.AddressOfMember(peerId, &to) || !core.Open())
        return false;
    if (!m_state->sessions.count(peerId) && m_state->sessions.size() >= kMaxSessions) return false;
    Session& s = core.Accept(peerId);
    s.lastSent = core.Now();
    wire::Message m;
    m.kind = wire::Kind::kPeer;
    m.channel = static_cast<uint8_t>(channel);
    m.sendType = static_cast<uint8_t>(sendType);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (size) m.payload.assign(bytes, bytes + size);
    return core.Send(to, m);
}

bool Client::IsP2PPacketAvailable(uint32_t* size, int32_t channel) {
    std::lock_guard<std::recursive_mutex> guard(m_state->lock);
    if (channel < 0 || channel > 1 || m_state->inbox[channel].empty()) return false;
    if (size) *size = static_cast<uint32_t>(m_state->inbox[channel].front().bytes.size());
    return true;
}

bool Client::ReadP2PPacket(void* buffer, uint32_t bufferSize, uint32_t* size, uint64_t* senderId, int32_t channel) {
    std::lock_guard<std::recursive_mutex> guard(m_state->lock);
    if (channel < 0 || channel > 1 || m_state->inbox[channel].empty() || (bufferSize && !buffer)) return false;
    Packet packet = std::move(m_state->inbox[channel].front());
    m_state->inbox[channel].pop_front();
    const uint32_t n = std::min<uint32_t>(bufferSize, static_cast<uint32_t>(packet.bytes.size()));
    if (n) std::memcpy(buffer, packet.bytes.data(), n);
    if (size) *size = n;
    if (senderId) *senderId = packet.sender;
    return true;
}

bool Client::AcceptP2PSession(uint64_t peerId) {
    VEXARA_STORE_CORE;
    if (!peerId || (!m_state->sessions.count(peerId) && m_state->sessions.size() >= kMaxSessions)) return false;
    core.Accept(peerId);
    return true;
}

bool Client::CloseP2PSession(uint64_t peerId) {
    std::lock_guard<std::recursive_mutex> guard(m_state->lock);
    return m_state->sessions.erase(peerId) > 0;
}

bool Client::GetP2PSessionState(uint64_t peerId, P2PSessionState* state) {
    std::lock_guard<std::recursive_mutex> guard(m_state->lock);
    auto it = m_state->sessions.find(peerId);
    if (it == m_state->sessions.end()) return false;
    if (state) {
        state->active = it->second.accepted ? 1 : 0;
        state->connecting = it->second.accepted ? 0 : 1;
        state->packetsHeld = static_cast<int32_t>(it->second.held.size());
    }
    return true;
}

PeerCounts Client::GetPeerCounts() {
    std::lock_guard<std::recursive_mutex> guard(m_state->lock);
    return m_state->counts;
}

void Client::Receive(const uint8_t* data, size_t size, const Endpoint& from) {
    VEXARA_STORE_CORE;
    core.Receive(data, size, from);
}

void Client::Tick() {
    VEXARA_STORE_CORE;
    core.Tick();
}

void Client::Unreachable(const Endpoint& to) {
    VEXARA_STORE_CORE;
    core.Unreachable(to);
}

#undef VEXARA_STORE_CORE

}  // namespace pal::store
