// The store's datagrams as the wire carries them: every kind there and back,
// and damaged ones refused with the fault they have.
#include "platform/store/StoreWire.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

namespace wire = pal::store::wire;
namespace store = pal::store;

constexpr uint64_t kWireOwner = store::kIndividualIdBase | 1;
constexpr uint64_t kWireMember = store::kIndividualIdBase | 2;

wire::Message WirePeerMessage(std::vector<uint8_t> payload, uint8_t channel = 0) {
    wire::Message m;
    m.kind = wire::Kind::kPeer;
    m.channel = channel;
    m.payload = std::move(payload);
    return m;
}

wire::Snapshot SampleLobby() {
    wire::Snapshot s;
    s.lobbyId = 0x0180000100000042ull;
    s.ownerId = kWireOwner;
    s.type = store::kLobbyPublic;
    s.limit = 4;
    s.members = {{kWireOwner, 0x7F000001, 4000, "A", {{"usr", "Ant"}}}, {kWireMember, 0x7F000001, 4001, "B", {}}};
    s.data = {{"name", "Sample"}, {"open_public", "2"}};
    return s;
}

TEST(StoreWireTest, EveryKindGoesThereAndBack) {
    std::vector<wire::Message> messages(12);
    messages[0].kind = wire::Kind::kSearch;
    messages[0].filters = {{"name", "S", 0, store::kCompareEqual, false}, {"vi 5", "", -3, store::kCompareLess, true}};
    messages[1].kind = wire::Kind::kSearchReply;
    messages[1].total = 2;
    messages[1].index = 1;
    messages[2].kind = wire::Kind::kDataRequest;
    messages[3].kind = wire::Kind::kDataReply;
    messages[4].kind = wire::Kind::kJoin;
    messages[4].persona = "\x82\xA0";
    messages[5].kind = wire::Kind::kJoinReply;
    messages[5].response = store::kEnterSuccess;
    messages[6].kind = wire::Kind::kLeave;
    messages[7].kind = wire::Kind::kMemberData;
    messages[7].key = "usr";
    messages[8].kind = wire::Kind::kLobbyState;
    messages[8].bits = store::kMemberLeft;
    messages[9].kind = wire::Kind::kLobbyPing;
    messages[10] = WirePeerMessage(std::vector<uint8_t>(store::kMaxPeerPacket, 9), 1);
    messages[11].kind = wire::Kind::kPeerPing;
    for (wire::Message& m : messages) {
        SCOPED_TRACE(wire::KindName(m.kind));
        m.request = 77;
        if (m.kind != wire::Kind::kSearch && m.kind != wire::Kind::kPeer && m.kind != wire::Kind::kPeerPing)
            m.lobbyId = SampleLobby().lobbyId;
        m.hasSnapshot = m.kind == wire::Kind::kSearchReply || m.kind == wire::Kind::kDataReply ||
                        m.kind == wire::Kind::kJoinReply || m.kind == wire::Kind::kLobbyState;
        if (m.hasSnapshot) m.snapshot = SampleLobby();
        const std::vector<uint8_t> bytes = wire::Encode(m);
        ASSERT_FALSE(bytes.empty());
        wire::Message back;
        ASSERT_EQ(wire::Decode(bytes.data(), bytes.size(), &back), wire::DecodeResult::kOk);
        // Fields a kind does not carry come back at their defaults.
        const std::vector<uint8_t> again = wire::Encode(back);
        EXPECT_EQ(again, bytes);
    }
}

TEST(StoreWireTest, DamagedMessagesAreRefusedWithTheirFault) {
    wire::Message state;
    state.kind = wire::Kind::kLobbyState;
    state.hasSnapshot = true;
    state.snapshot = SampleLobby();
    const std::vector<uint8_t> good = wire::Encode(state);
    ASSERT_FALSE(good.empty());
    // Offsets in a lobby state: header 4, sequence 4, changed 8, making 8,
    // bits 4, then the lobby: id 8, owner 8, type, limit, member count.
    constexpr size_t kLobby = 4 + 4 + 8 + 8 + 4;
    constexpr size_t kMemberCount = kLobby + 8 + 8 + 2;
    constexpr size_t kFirstPersona = kMemberCount + 1 + 8 + 4 + 2;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        wire::DecodeResult result;
        const char* why;
    };
    auto with = [&good](size_t at, uint8_t value) {
        std::vector<uint8_t> b = good;
        b[at] = value;
        return b;
    };
    std::vector<uint8_t> cut = good;
    cut.resize(good.size() - 1);
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    // The last data entry, "open_public" = "2", is the last 14 bytes.
    auto tail = [&good](std::vector<uint8_t> entry) {
        std::vector<uint8_t> b(good.begin(), good.end() - 14);
        b.insert(b.end(), entry.begin(), entry.end());
        return b;
    };
    std::vector<uint8_t> longKey = {32};
    longKey.insert(longKey.end(), 32, 'k');
    longKey.insert(longKey.end(), {1, '2'});
    std::vector<uint8_t> peer2049 = wire::Encode(WirePeerMessage({}));
    peer2049.insert(peer2049.end(), 2049, 1);
    const Case kCases[] = {
        {"whole", good, wire::DecodeResult::kOk, ""},
        {"another magic", with(0, 'W'), wire::DecodeResult::kNotOurs, "no header of ours"},
        {"another version", with(2, 2), wire::DecodeResult::kNotOurs, "no header of ours"},
        {"unknown kind", with(3, 13), wire::DecodeResult::kMalformed, "unknown kind 13"},
        {"one byte short", cut, wire::DecodeResult::kMalformed, "runs past the end"},
        {"one byte more", longer, wire::DecodeResult::kMalformed, "1 bytes after the message"},
        {"17 members", with(kMemberCount, 17), wire::DecodeResult::kMalformed, "member count beyond its limit"},
        {"a type of 1", with(kLobby + 16, 1), wire::DecodeResult::kMalformed, "bad type"},
        {"limit 0", with(kLobby + 17, 0), wire::DecodeResult::kMalformed, "bad type, limit"},
        {"more members than the limit", with(kLobby + 17, 1), wire::DecodeResult::kMalformed, "member list"},
        {"a persona of 33 bytes", with(kFirstPersona, 33), wire::DecodeResult::kMalformed,
         "persona name longer than its limit"},
        {"an owner who is no member", with(kLobby + 8, 0x55), wire::DecodeResult::kMalformed, "or owner"},
        {"a key twice", tail({4, 'n', 'a', 'm', 'e', 1, '2'}), wire::DecodeResult::kMalformed, "data key comes twice"},
        {"an empty key", tail({0, 1, '2'}), wire::DecodeResult::kMalformed, "data key is empty"},
        {"a key of 32 bytes", tail(longKey), wire::DecodeResult::kMalformed, "data key longer than its limit"},
        {"a peer packet of 2049 bytes", peer2049, wire::DecodeResult::kOversize, "2049 bytes"},
        {"too short for a header", {'V', 'X', 1}, wire::DecodeResult::kNotOurs, "no header of ours"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        wire::Message m;
        std::string why;
        EXPECT_EQ(wire::Decode(c.bytes.data(), c.bytes.size(), &m, &why), c.result);
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
    // The writer keeps the same limits.
    wire::Snapshot keys = SampleLobby();
    keys.data = {{"name", "a"}, {"name", "b"}};
    state.snapshot = keys;
    EXPECT_TRUE(wire::Encode(state).empty());
    keys.data = {{std::string(32, 'k'), "v"}};
    state.snapshot = keys;
    EXPECT_TRUE(wire::Encode(state).empty());
    keys.data = {{"k", std::string(64, 'v')}};
    state.snapshot = keys;
    EXPECT_TRUE(wire::Encode(state).empty());
}

}  // namespace
