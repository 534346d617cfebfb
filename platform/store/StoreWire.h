#pragma once
// The datagrams our local store's clients exchange over UDP: the lobby
// directory (searches, lobby data, joins, leaves, member data, the owner's
// pushes of a lobby's state, keep-alive pings) and the peer packets of the
// game's channels. Every datagram begins with the bytes 'V' 'X', the version
// 1 and the message kind; numbers are little-endian; a text is one length
// byte and that many bytes (code page 932 where it is a name).
//
// Decode faces bytes from any process that can reach the socket: it checks
// every length and count against the limits below before it touches the
// data, refuses trailing bytes, and never reads past the end. Pure
// functions; any thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/store/Store.h"

namespace pal::store::wire {

constexpr uint8_t kMagic0 = 'V';
constexpr uint8_t kMagic1 = 'X';
constexpr uint8_t kVersion = 1;
constexpr size_t kHeaderSize = 4;

// Limits of one lobby as the directory carries it.
constexpr size_t kMaxKey = 31;          // bytes of a data key (at least 1)
constexpr size_t kMaxValue = 63;        // bytes of a data value
constexpr size_t kMaxPersona = 32;      // bytes of a persona name
constexpr size_t kMaxLobbyData = 64;    // data entries of a lobby
constexpr size_t kMaxMemberData = 8;    // data entries of one member
constexpr size_t kMaxMembers = 16;      // members of a lobby (its limit at most)
constexpr size_t kMaxFilters = 16;      // filters of one search
constexpr size_t kMaxSearchAnswers = 16;  // lobbies one process answers a search with
constexpr size_t kMaxPeerPayload = 2048;  // bytes of one peer packet
// Largest datagram the codec writes (a full lobby state), well below UDP's.
constexpr size_t kMaxDatagram = 32768;

enum class Kind : uint8_t {
    kSearch = 1,       // request, filters
    kSearchReply = 2,  // request, total, index, [snapshot] (total 0: none)
    kDataRequest = 3,  // request, lobby
    kDataReply = 4,    // request, snapshot
    kJoin = 5,         // request, lobby, user id, persona
    kJoinReply = 6,    // request, lobby, response, [sequence, snapshot when 1]
    kLeave = 7,        // lobby
    kMemberData = 8,   // lobby, key, value (the sender's own data)
    kLobbyState = 9,   // sequence, changed, making, bits, snapshot
    kLobbyPing = 10,   // lobby
    kPeer = 11,        // channel, send type, payload
    kPeerPing = 12,    // nothing
};
const char* KindName(Kind kind);

struct Entry {
    std::string key;
    std::string value;
    bool operator==(const Entry&) const = default;
};

// A lobby member as its owner saw it: the address is the one its datagrams
// came from (IPv4 and port, host byte order), never one it claimed.
struct Member {
    uint64_t id = 0;
    uint32_t ip = 0;
    uint16_t port = 0;
    std::string persona;
    std::vector<Entry> data;
    bool operator==(const Member&) const = default;
};

// A whole lobby: id, owner (one of the members), type (0 private, 2
// public), member limit (1 to kMaxMembers), members in the order they
// entered, data in the order its keys were first set.
struct Snapshot {
    uint64_t lobbyId = 0;
    uint64_t ownerId = 0;
    uint8_t type = 0;
    uint8_t limit = 0;
    std::vector<Member> members;
    std::vector<Entry> data;
    bool operator==(const Snapshot&) const = default;
};

// One message; the fields a kind carries are listed with the kind.
struct Message {
    Kind kind = Kind::kPeerPing;
    uint32_t request = 0;
    uint64_t lobbyId = 0;
    uint64_t userId = 0;
    uint32_t sequence = 0;
    uint64_t changed = 0;
    uint64_t making = 0;
    uint32_t bits = 0;
    uint8_t total = 0;
    uint8_t index = 0;
    uint8_t response = 0;
    uint8_t channel = 0;
    uint8_t sendType = 0;
    std::string persona;
    std::string key;
    std::string value;
    std::vector<LobbyFilter> filters;
    bool hasSnapshot = false;
    Snapshot snapshot;
    std::vector<uint8_t> payload;
    bool operator==(const Message&) const = default;
};

enum class DecodeResult {
    kOk,
    kNotOurs,    // too short for a header, or another magic or version
    kOversize,   // a peer packet of more than kMaxPeerPayload bytes
    kMalformed,  // anything else that breaks the layout or a limit
};

// The datagram's bytes; empty when a field breaks a limit (nothing is sent
// then).
std::vector<uint8_t> Encode(const Message& message);
// Fills message only on kOk; whyNot (when given) names the first fault.
DecodeResult Decode(const uint8_t* data, size_t size, Message* message, std::string* whyNot = nullptr);

// The checks both sides make of a lobby's data.
bool IsValidKey(const std::string& key);
bool IsValidValue(const std::string& value);
// True when the lobby's data pass every filter (a missing key fails).
bool MatchesFilters(const Snapshot& lobby, const std::vector<LobbyFilter>& filters);

}  // namespace pal::store::wire
