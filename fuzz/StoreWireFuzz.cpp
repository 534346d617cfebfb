// The local store's datagrams as another process can send them: the first
// byte picks the sender (the owner of a lobby the client is in, a member of
// the lobby it owns, or a stranger), the rest is the datagram. It is decoded
// (what decodes must encode to the same message again) and handed to a
// client without a socket that owns one lobby with a member and is in
// another's lobby, whose timers then run.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/SeedFiles.h"
#include "platform/store/StoreClient.h"
#include "platform/store/StoreWire.h"

namespace {

namespace store = pal::store;
namespace wire = pal::store::wire;

constexpr uint64_t kSelf = store::kIndividualIdBase | 1;
constexpr uint64_t kOwner = store::kIndividualIdBase | 2;
constexpr uint64_t kMember = store::kIndividualIdBase | 3;
constexpr uint64_t kTheirLobby = 0x0180000200000002ull;
// The order is what the first input byte selects by: 0 is the owner of the other lobby, 1 the
// member that joins below, 2 an endpoint the setup never uses. The entries differ only in port.
const store::Endpoint kSenders[] = {{0x7F000001, 40002}, {0x7F000001, 40003}, {0x7F000001, 40009}};

// The owner's port here must stay equal to the first entry of the sender table, since the join
// reply and the owner's datagrams arrive from that endpoint. The client is already listed as the
// second member, so the same snapshot serves as the state after its join.
wire::Snapshot TheirLobby() {
    wire::Snapshot s;
    s.lobbyId = kTheirLobby;
    s.ownerId = kOwner;
    s.type = store::kLobbyPublic;
    s.limit = 4;
    s.members = {{kOwner, 0x7F000001, 40002, "owner", {{"usr", "Owner"}}}, {kSelf, 0x7F000001, 40001, "self", {}}};
    s.data = {{"name", "Theirs"}, {"open_public", "2"}};
    return s;
}

// The sender index goes in front of the encoded message because the test takes the first byte off
// again before it decodes or delivers the rest.
std::vector<uint8_t> From(uint8_t sender, const wire::Message& m) {
    std::vector<uint8_t> bytes = wire::Encode(m);
    bytes.insert(bytes.begin(), sender);
    return bytes;
}

// The first corpus: one real message of each kind the client reads.
void WriteSeeds(uint64_t ownLobby) {
    // The call comes with each input, as the id of the own lobby is known only once a client has
    // created it. The first call writes the files, and they keep that run's id.
    static bool written = false;
    if (written) return;
    written = true;
    wire::Message m;
    m.kind = wire::Kind::kSearch;
    m.request = 5;
    m.filters = {{"name", "Sample", 0, store::kCompareEqual, false}, {"vi 268435563", "", 12, -2, true}};
    fuzzseeds::WriteSeed("search", From(2, m));
    m = {};
    m.kind = wire::Kind::kJoin;
    m.request = 6;
    m.lobbyId = ownLobby;
    m.userId = store::kIndividualIdBase | 4;
    // Two bytes above 0x7F that are not valid UTF-8, so the corpus starts with a name that is not
    // plain text.
    m.persona = "\x82\xA0";
    fuzzseeds::WriteSeed("join", From(2, m));
    m = {};
    m.kind = wire::Kind::kMemberData;
    m.lobbyId = ownLobby;
    m.key = "usr3";
    m.value = "Member";
    fuzzseeds::WriteSeed("member_data", From(1, m));
    m = {};
    m.kind = wire::Kind::kLeave;
    m.lobbyId = ownLobby;
    fuzzseeds::WriteSeed("leave", From(1, m));
    m = {};
    m.kind = wire::Kind::kLobbyState;
    m.sequence = 9;
    m.changed = m.making = kOwner;
    m.bits = store::kMemberLeft;
    m.hasSnapshot = true;
    m.snapshot = TheirLobby();
    m.snapshot.ownerId = kSelf;
    // The owner is the first entry of the list, so erasing it leaves the client alone. With the
    // line above, the message tells that the owner left and the client took over the lobby.
    m.snapshot.members.erase(m.snapshot.members.begin());
    fuzzseeds::WriteSeed("lobby_state", From(0, m));
    m = {};
    m.kind = wire::Kind::kDataRequest;
    m.request = 7;
    m.lobbyId = ownLobby;
    fuzzseeds::WriteSeed("data_request", From(2, m));
    m = {};
    m.kind = wire::Kind::kSearchReply;
    m.total = 1;
    m.hasSnapshot = true;
    m.snapshot = TheirLobby();
    fuzzseeds::WriteSeed("search_reply", From(0, m));
    m = {};
    m.kind = wire::Kind::kPeer;
    m.channel = 1;
    m.payload = {5, 1, 2, 3};
    fuzzseeds::WriteSeed("peer", From(1, m));
    m = {};
    m.kind = wire::Kind::kLobbyPing;
    m.lobbyId = kTheirLobby;
    fuzzseeds::WriteSeed("lobby_ping", From(0, m));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0) {
        wire::Message decoded;
        // Refused bytes are a normal outcome. Bytes that decode must encode to something not
        // empty, decode again, and compare equal to the first result.
        if (wire::Decode(data + 1, size - 1, &decoded) == wire::DecodeResult::kOk) {
            const std::vector<uint8_t> again = wire::Encode(decoded);
            wire::Message back;
            if (again.empty() || wire::Decode(again.data(), again.size(), &back) != wire::DecodeResult::kOk ||
                !(back == decoded))
                __builtin_trap();
        }
    }

    uint64_t now = 1000;
    uint64_t ownLobby = 0;
    uint32_t posted = 0;
    store::ClientConfig config;
    config.userId = kSelf;
    config.useSocket = false;
    config.hosts = {kSenders[0]};
    config.clockMs = [&now] { return now; };
    // The sink keeps the id of the created lobby, which the rest of the setup needs. The size is
    // compared before the copy, so a record of another length is not read as this type.
    config.sink = [&](int32_t kind, const void* record, uint32_t bytes) {
        ++posted;
        store::LobbyCreated created{};
        if (kind == store::kLobbyCreated && bytes == sizeof created) {
            __builtin_memcpy(&created, record, sizeof created);
            ownLobby = created.lobbyId;
        }
    };
    // The callbacks hold references to the clock and the lobby id, so the client is declared after
    // them and is destroyed before them.
    store::Client client(std::move(config));
    client.CreateLobby(store::kLobbyPublic, 4);
    // A member joins the lobby it owns; it joins the owner's lobby.
    wire::Message join;
    join.kind = wire::Kind::kJoin;
    join.request = 1;
    // The id is read right after CreateLobby, so the setup relies on the sink having run before
    // that call returned.
    join.lobbyId = ownLobby;
    join.userId = kMember;
    std::vector<uint8_t> bytes = wire::Encode(join);
    client.Receive(bytes.data(), bytes.size(), kSenders[1]);
    // The join is requested before the owner's reply is delivered, so the reply meets a client
    // that has asked for it.
    client.JoinLobby(kTheirLobby);
    wire::Message entered;
    entered.kind = wire::Kind::kJoinReply;
    entered.request = 1;
    entered.lobbyId = kTheirLobby;
    entered.response = store::kEnterSuccess;
    entered.sequence = 1;
    entered.hasSnapshot = true;
    entered.snapshot = TheirLobby();
    bytes = wire::Encode(entered);
    client.Receive(bytes.data(), bytes.size(), kSenders[0]);
    client.RequestLobbyList({});
    client.AcceptP2PSession(kOwner);
    WriteSeeds(ownLobby);
    // If the setup did not take, the input would only meet a client outside its lobbies and test
    // little, so the run stops here. The two members are the client and the one that joined.
    if (client.GetNumLobbyMembers(ownLobby) != 2 || client.GetLobbyOwner(kTheirLobby) != kOwner) __builtin_trap();

    if (size == 0) return 0;
    // A first byte of 7 gives 7 % 3 = 1, the member.
    client.Receive(data + 1, size - 1, kSenders[data[0] % 3]);
    // Whatever arrived, the lobbies keep their limits.
    for (uint64_t lobby : {ownLobby, kTheirLobby}) {
        if (client.GetNumLobbyMembers(lobby) > client.GetLobbyMemberLimit(lobby) ||
            client.GetLobbyDataCount(lobby) > static_cast<int32_t>(wire::kMaxLobbyData))
            __builtin_trap();
    }
    uint8_t packet[store::kMaxPeerPacket];
    uint32_t read = 0;
    uint64_t sender = 0;
    // Channel 1 is read only when channel 0 has nothing left, and the loop ends when both are
    // empty.
    while (client.ReadP2PPacket(packet, sizeof packet, &read, &sender, 0) ||
           client.ReadP2PPacket(packet, sizeof packet, &read, &sender, 1)) {
        // A packet from the stranger's endpoint must not come out, nor one under an id other than
        // these two.
        if (sender != kOwner && sender != kMember) __builtin_trap();
    }
    // The clock jumps a minute ahead in one step, so timers due within that time run out in the
    // single Tick.
    now += 60000;
    client.Tick();
    return 0;
}
