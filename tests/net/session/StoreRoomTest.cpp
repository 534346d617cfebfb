// The store room and the room search over two store clients meeting in one
// process on loopback ports the system picked: a room made by one machine is
// found by the other's search with its properties, joined, listed with the
// same host on both, and left again after a kick; the refusals of a join;
// phrases and free texts between the two; the kick's checks of its sender;
// and the lobby data rules (places, property numbers, filters).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "base/data/SerialStream.h"
#include "base/text/TextConvert.h"
#include "net/session/Clock.h"
#include "net/session/LobbyImpl.h"
#include "net/session/Parameters.h"
#include "net/session/RoomChat.h"
#include "net/session/RoomExchange.h"
#include "net/session/SessionManagerImpl.h"
#include "net/session/StorePeers.h"
#include "net/session/UserImpl.h"
#include "net/session/VoiceChat.h"
#include "tests/net/session/StoreMachine.h"
#include "platform/store/StoreClient.h"
#include "tests/support/TestSupport.h"

namespace store_room_test {
namespace {

using net::ILobby;
using net::IRoom;
using net::LobbyImpl;
using net::PropertyMap;
using net::PropertyValue;
using net::RoomImpl;
using net::Users;
using tpk::ut::SmartPtr;
namespace store = pal::store;

constexpr uint64_t kIdA = store::kIndividualIdBase | 21;
constexpr uint64_t kIdB = store::kIndividualIdBase | 22;
constexpr uint32_t kMissionKey = 0x1000006B;
using storetest::Machine;
using storetest::Pump;

PropertyMap RoomProperties() {
    PropertyMap properties;
    properties[2] = PropertyValue::Integer(7);
    properties[kMissionKey] = PropertyValue::Integer(9);
    properties[0x1000006E] = PropertyValue::Float(1.5f);
    properties[0x20000045] = PropertyValue::Text(u"Red");
    return properties;
}

std::string ErrorText(const net::AsyncObject<IRoom::Join>& join) {
    return tpk::ut::ch::Utf16ToUtf8(join->GetErrorText());
}

TEST(StoreRoomTest, ARoomMadeOnOneMachineIsFoundJoinedAndLeftAfterAKick) {
    Machine a(kIdA, "alpha");
    Machine b(kIdB, "beta");
    b.peers.GetClient().SetHosts({a.peers.GetClient().GetAddress()});

    const int32_t player = 0;
    auto created = a.lobby->CreateRoom(&player, 1, 1, 0, RoomProperties());
    ASSERT_TRUE(created);
    ASSERT_TRUE(Pump({&a}, [&] { return created->IsComplete(); }));
    ASSERT_FALSE(created->IsFailed()) << ErrorText(*created);
    a.room = (*created)->GetRoom();
    ASSERT_TRUE(a.room.IsValid());
    const uint64_t lobbyId = a.Room()->GetLobbyId();
    ASSERT_NE(lobbyId, 0u);
    EXPECT_EQ(a.MemberCount(), 1u);
    EXPECT_EQ(a.HostId(), kIdA);
    // One requested place and the creator: two public places, one open.
    EXPECT_EQ(a.room->GetPublicSlots(), 2);
    EXPECT_EQ(a.lobbies.GetLobbyData(lobbyId, "public_slot"), "2");
    EXPECT_EQ(a.lobbies.GetLobbyData(lobbyId, "open_public"), "1");
    EXPECT_EQ(a.lobbies.GetLobbyData(lobbyId, "search"), "1");
    EXPECT_EQ(a.lobbies.GetLobbyData(lobbyId, "vi 268435566"), "1500");
    EXPECT_EQ(a.lobbies.GetLobbyData(lobbyId, "vs 536870981"), "Red");
    EXPECT_EQ(a.lobbies.GetLobbyMemberData(lobbyId, kIdA, "usr" + std::to_string(kIdA)), "alpha");
    uint64_t held = 0;
    EXPECT_TRUE(a.lobby->GetLobbyIdHolder()->Get(&held));
    EXPECT_EQ(held, lobbyId);

    // A search for mission 7 to 12 of game type 7 finds it with its data;
    // one for type 8 does not.
    PropertyMap query;
    query[2] = PropertyValue::Integer(7);
    query[0x10000071] = PropertyValue::Integer(12);
    query[0x10000072] = PropertyValue::Integer(7);
    auto search = b.lobby->SearchRooms(nullptr, &player, 1, query);
    ASSERT_TRUE(search);
    ASSERT_TRUE(Pump({&a, &b}, [&] { return search->IsComplete(); }));
    std::vector<ILobby::Rooms::RoomPtr> rooms;
    (*search)->GetRooms(rooms);
    ASSERT_EQ(rooms.size(), 1u);
    EXPECT_EQ(rooms[0]->GetLobbyId(), lobbyId);
    EXPECT_EQ(rooms[0]->GetProperties().at(0x1000006E).AsInteger(), 1500);
    EXPECT_EQ(rooms[0]->GetProperties().at(0x20000045).text, u"Red");
    EXPECT_EQ(rooms[0]->GetProperties().at(kMissionKey).scope, 2);
    query[2] = PropertyValue::Integer(8);
    auto other = b.lobby->SearchRooms(nullptr, &player, 1, query);
    ASSERT_TRUE(Pump({&a, &b}, [&] { return other->IsComplete(); }));
    std::vector<ILobby::Rooms::RoomPtr> none;
    (*other)->GetRooms(none);
    EXPECT_TRUE(none.empty());

    auto joined = rooms[0]->Join();
    ASSERT_TRUE(joined);
    ASSERT_TRUE(Pump({&a, &b}, [&] { return joined->IsComplete(); }));
    ASSERT_FALSE(joined->IsFailed()) << ErrorText(*joined);
    b.room = (*joined)->GetRoom();
    (*search)->Clear();
    ASSERT_TRUE(Pump({&a, &b}, [&] { return a.MemberCount() == 2 && b.MemberCount() == 2; }));
    EXPECT_EQ(a.HostId(), kIdA);
    EXPECT_EQ(b.HostId(), kIdA);
    EXPECT_TRUE(a.room->IsHost());
    EXPECT_FALSE(b.room->IsHost());
    // The names came from the member data (the persona name standing in
    // for the game data's).
    Users::UserList members;
    a.room->GetUsers(members);
    std::vector<std::u16string> names;
    for (const auto& m : members) names.push_back(m->GetName());
    EXPECT_EQ(names, (std::vector<std::u16string>{u"alpha", u"beta"}));
    // Full: the host closes the lobby to searches.
    ASSERT_TRUE(Pump({&a, &b}, [&] { return a.lobbies.GetLobbyData(lobbyId, "open_public") == "0"; }));

    // A full lobby refuses the next one before the store is asked.
    Machine c(store::kIndividualIdBase | 23, "gamma");
    c.peers.GetClient().SetHosts({a.peers.GetClient().GetAddress()});
    auto found = c.lobby->FindRoom(lobbyId, 0);
    ASSERT_TRUE(found);
    auto refused = found->Join();
    ASSERT_TRUE(Pump({&a, &b, &c}, [&] { return refused->IsComplete(); }));
    EXPECT_TRUE(refused->IsFailed());
    EXPECT_TRUE((*refused)->IsRejected());
    EXPECT_EQ(ErrorText(*refused), "Lobby is invalid");

    // The host kicks the guest: it leaves on its next frames, and the host
    // drops it.
    Users::UserPtr guest;
    for (const auto& m : members) {
        if (m->IsRemote()) guest = m;
    }
    ASSERT_TRUE(guest);
    a.room->KickUser(guest);
    ASSERT_TRUE(Pump({&a, &b}, [&] { return b.Room()->GetLobbyId() == 0 && a.MemberCount() == 1; }));
    EXPECT_TRUE(b.Room()->IsHostLossHandled());
    EXPECT_EQ(a.Room()->GetKicked(), std::vector<uint64_t>{kIdB});
}

// The local member's parameter set of a machine, or of the member of a store
// id in its room.
SmartPtr<net::Parameters> SetOf(Machine& m, uint64_t storeId) {
    Users::UserList members;
    if (m.room.IsValid()) m.room->GetUsers(members);
    for (const auto& member : members) {
        if (member->GetStoreId() == storeId) return member->GetParameters();
    }
    return {};
}

std::string ValueOf(Machine& m, uint64_t storeId, const char* name) {
    const auto set = SetOf(m, storeId);
    if (!set) return "<no member>";
    tpk::th::ScopedLeave guard(set->Mutex());
    const auto keyword = set->Find(name);
    return keyword ? keyword->GetText() : "<none>";
}

void SetValue(Machine& m, uint64_t storeId, const char* name, const char* value) {
    const auto set = SetOf(m, storeId);
    ASSERT_TRUE(set);
    tpk::th::ScopedLeave guard(set->Mutex());
    set->Set(name, value);
}

Users::UserPtr MemberOf(Machine& m, uint64_t storeId) {
    Users::UserList members;
    m.room->GetUsers(members);
    for (const auto& member : members) {
        if (member->GetStoreId() == storeId) return member;
    }
    return {};
}

TEST(StoreRoomTest, MembersParametersTravelToThePeerAndOnlyTheOwnerTakesTheHost) {
    Machine a(kIdA, "alpha");
    Machine b(kIdB, "beta");
    b.peers.GetClient().SetHosts({a.peers.GetClient().GetAddress()});
    const int32_t player = 0;
    auto created = a.lobby->CreateRoom(&player, 1, 1, 0, RoomProperties());
    ASSERT_TRUE(created);
    ASSERT_TRUE(Pump({&a}, [&] { return created->IsComplete(); }));
    ASSERT_FALSE(created->IsFailed()) << ErrorText(*created);
    a.room = (*created)->GetRoom();
    ASSERT_TRUE(a.room->GetExchange());
    // Set before anyone else is there, and passed over by a pass with no
    // one to send to: sent again when the peer connects.
    SetValue(a, kIdA, "cr", "12");
    ASSERT_TRUE(Pump({&a}, [&] {
        const auto set = SetOf(a, kIdA);
        tpk::th::ScopedLeave guard(set->Mutex());
        return !set->Find("cr")->IsChanged();
    }));
    const uint64_t lobbyId = a.Room()->GetLobbyId();
    auto found = b.lobby->FindRoom(lobbyId, 0);
    ASSERT_TRUE(found);
    auto joined = found->Join();
    ASSERT_TRUE(joined);
    ASSERT_TRUE(Pump({&a, &b}, [&] { return joined->IsComplete(); }));
    ASSERT_FALSE(joined->IsFailed()) << ErrorText(*joined);
    b.room = (*joined)->GetRoom();
    ASSERT_TRUE(Pump({&a, &b}, [&] { return ValueOf(b, kIdA, "cr") == "12"; })) << ValueOf(b, kIdA, "cr");

    // A later change travels alone, both ways.
    SetValue(a, kIdA, "vc", "2");
    SetValue(b, kIdB, "vc", "1");
    ASSERT_TRUE(Pump({&a, &b}, [&] { return ValueOf(b, kIdA, "vc") == "2" && ValueOf(a, kIdB, "vc") == "1"; }));

    // "ho" from the member that is not the lobby owner is applied as a value
    // but does not make it the host.
    const uint64_t applied = a.room->GetExchange()->GetAppliedCount();
    SetValue(b, kIdB, "ho", "1");
    ASSERT_TRUE(Pump({&a, &b}, [&] { return ValueOf(a, kIdB, "ho") == "1"; }));
    EXPECT_GT(a.room->GetExchange()->GetAppliedCount(), applied);
    EXPECT_EQ(a.HostId(), kIdA);

    // The owner's "ho" moves the host flag back to it where it had gone.
    MemberOf(b, kIdA)->SetHost(false);
    MemberOf(b, kIdB)->SetHost(true);
    SetValue(a, kIdA, "ho", "1");
    ASSERT_TRUE(Pump({&a, &b}, [&] { return ValueOf(b, kIdA, "ho") == "1"; }));
    EXPECT_EQ(b.HostId(), kIdA);
    EXPECT_FALSE(MemberOf(b, kIdB)->IsHost());

    // Leaving withdraws the exchange.
    b.room->DisconnectRoom();
    EXPECT_FALSE(b.room->GetExchange());
}

// A makes a room of one public place, B finds it by its lobby and joins.
void MakeAndJoin(Machine& a, Machine& b) {
    b.peers.GetClient().SetHosts({a.peers.GetClient().GetAddress()});
    const int32_t player = 0;
    auto created = a.lobby->CreateRoom(&player, 1, 1, 0, RoomProperties());
    ASSERT_TRUE(created);
    ASSERT_TRUE(Pump({&a}, [&] { return created->IsComplete(); }));
    ASSERT_FALSE(created->IsFailed()) << ErrorText(*created);
    a.room = (*created)->GetRoom();
    auto found = b.lobby->FindRoom(a.Room()->GetLobbyId(), 0);
    ASSERT_TRUE(found);
    auto joined = found->Join();
    ASSERT_TRUE(Pump({&a, &b}, [&] { return joined->IsComplete(); }));
    ASSERT_FALSE(joined->IsFailed()) << ErrorText(*joined);
    b.room = (*joined)->GetRoom();
}

// Keeps what a machine's chat delivered: the sender's store id, the kind
// and the body.
class ChatLog final : public IRoom::ChatObserver {
public:
    explicit ChatLog(Machine& m) : m_machine(m) {}
    void OnMessage(const net::UserAddress& sender, int32_t kind, const uint8_t* body, uint32_t length) override {
        const Users::UserPtr member = m_machine.room->FindUser(sender);
        lines.push_back(std::to_string(member ? member->GetStoreId() : 0) + " " + std::to_string(kind) + " " +
                        std::string(reinterpret_cast<const char*>(body), length));
    }
    std::vector<std::string> lines;

private:
    Machine& m_machine;
};

uint8_t Say(Machine& m, uint64_t storeId, int32_t kind, const std::string& text) {
    return m.room->SendChat(MemberOf(m, storeId), kind, reinterpret_cast<const uint8_t*>(text.data()),
                            static_cast<uint32_t>(text.size()));
}

TEST(StoreRoomTest, APhraseAndAFreeTextReachThePeersObserverWithTheirSender) {
    Machine a(kIdA, "alpha");
    Machine b(kIdB, "beta");
    ASSERT_NO_FATAL_FAILURE(MakeAndJoin(a, b));
    SmartPtr<ChatLog> logA(new ChatLog(a));
    SmartPtr<ChatLog> logB(new ChatLog(b));
    ASSERT_TRUE(a.room->AddChatObserver(tpk::ut::WeakPtr<IRoom::ChatObserver>(logA)));
    ASSERT_TRUE(b.room->AddChatObserver(tpk::ut::WeakPtr<IRoom::ChatObserver>(logB)));
    ASSERT_TRUE(Pump({&a, &b}, [&] {
        const auto peerOfA = MemberOf(a, kIdB);
        const auto peerOfB = MemberOf(b, kIdA);
        return peerOfA && peerOfA->IsConnected() && peerOfB && peerOfB->IsConnected();
    }));

    EXPECT_EQ(Say(b, kIdB, IRoom::Chat::kPhrase, "Hello"), 1);
    EXPECT_EQ(Say(a, kIdA, IRoom::Chat::kFreeText, "Welcome aboard"), 1);
    ASSERT_TRUE(Pump({&a, &b}, [&] { return !logA->lines.empty() && !logB->lines.empty(); }));
    EXPECT_EQ(logA->lines, std::vector<std::string>{std::to_string(kIdB) + " 0 Hello"});
    EXPECT_EQ(logB->lines, std::vector<std::string>{std::to_string(kIdA) + " 1 Welcome aboard"});

    // Once B mutes A, B's free text skips A (no longer in chat state 2
    // there) while a phrase still reaches it.
    b.room->GetVoiceChat()->SetMuted(MemberOf(b, kIdA), 1);
    EXPECT_EQ(Say(b, kIdB, IRoom::Chat::kFreeText, "not for you"), 0);
    EXPECT_EQ(Say(b, kIdB, IRoom::Chat::kPhrase, "Bye"), 1);
    ASSERT_TRUE(Pump({&a, &b}, [&] { return logA->lines.size() == 2; }));
    EXPECT_EQ(logA->lines.back(), std::to_string(kIdB) + " 0 Bye");
}

TEST(StoreRoomTest, AJoinWithoutAnAnswerLeavesTheLobbyAndFails) {
    Machine a(kIdA, "alpha");
    const uint64_t call = a.lobbies.CreateLobby(store::kLobbyPublic, 4);
    ASSERT_NE(call, 0u);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(Pump({}, [&] { return a.peers.TakeResult(store::kLobbyCreated, &bytes); }));
    store::LobbyCreated created{};
    std::memcpy(&created, bytes.data(), sizeof created);
    ASSERT_TRUE(a.lobbies.SetLobbyData(created.lobbyId, "public_slot", "3x"));
    ASSERT_TRUE(a.lobbies.SetLobbyData(created.lobbyId, "private_slot", "010"));

    Machine b(kIdB, "beta");
    b.peers.GetClient().SetHosts({a.peers.GetClient().GetAddress()});
    b.lobbies.DropResults(store::kLobbyEnter);
    net::RoomImpl::Join::InitParam record;
    record.manager = &b.manager;
    record.store = &b.lobbies;
    record.lobbyIdHolder = b.lobby->GetLobbyIdHolder();
    auto join = RoomImpl::Join::Create(record);
    const int32_t player = 0;
    ASSERT_TRUE(join->ReadLobbySlots(&player, 1, created.lobbyId));
    // B has no copy of the lobby yet: its data reads as missing.
    EXPECT_EQ(join->GetPublicSlots(), 0);
    auto own = RoomImpl::Join::Create(record);
    record.store = &a.lobbies;
    auto local = RoomImpl::Join::Create(record);
    ASSERT_TRUE(local->ReadLobbySlots(&player, 1, created.lobbyId));
    EXPECT_EQ(local->GetPublicSlots(), 0);  // "3x"
    EXPECT_EQ(local->GetPrivateSlots(), 8);  // "010"
    local.Reset();
    own.Reset();

    // The store's answer never comes: the join gives up after 10,000 ms of
    // the online clock and leaves the lobby.
    b.manager.Stop();
    net::ManualClock clock;
    net::ScopedClock scoped(clock);
    b.manager.Start();
    b.manager.PostIdle(SmartPtr<IRoom::Join>(join), u"RoomInfo::Join");
    ASSERT_TRUE(Pump({&a, &b}, [&] { return join->IsComplete(); }));
    EXPECT_TRUE(join->IsFailed());
    EXPECT_TRUE(join->IsRejected());
    EXPECT_EQ(tpk::ut::ch::Utf16ToUtf8(join->GetErrorText()), "Lobby is invalid");
    EXPECT_GE(clock.SleptMs(), 10000u);
    b.manager.Stop();
}

TEST(StoreRoomTest, AKickIsObeyedOnlyFromTheHostAndOnlyWithZero) {
    net::ClientStorePeers peers([] {
        store::ClientConfig config;
        config.userId = kIdB;
        config.useSocket = false;
        return config;
    }());
    net::ClientStoreLobbies lobbies(peers);
    RoomImpl::InitParam record;
    record.store = &lobbies;
    auto room = RoomImpl::Create(record);
    const Users::UserPtr self = net::AddStoreUser(*room->GetUserList(), kIdB, false);
    const Users::UserPtr host = net::AddStoreUser(*room->GetUserList(), kIdA, true);
    const Users::UserPtr guest = net::AddStoreUser(*room->GetUserList(), store::kIndividualIdBase | 23, true);
    host->SetHost(true);
    RoomImpl::Host handler(room->GetWeakHandle());

    struct Case {
        const char* name;
        Users::UserPtr from;
        std::vector<uint8_t> payload;
        bool obeyed;
    };
    const std::vector<Case> cases = {
        {"integer 1 from the host", host, {0x01}, false},
        {"nothing from the host", host, {}, false},
        {"a truncated item from the host", host, {0x60}, false},
        {"0 from a guest", guest, {0x00}, false},
        {"0 from an unknown address", Users::UserPtr(), {0x00}, false},
        {"0 from the host", host, {0x00}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t result = 0;
        const net::UserAddress from = c.from ? c.from->GetAddress() : net::UserAddress{77, 3};
        handler.Receive(from, result, RoomImpl::kKickCode, c.payload.empty() ? nullptr : c.payload.data(),
                        static_cast<uint32_t>(c.payload.size()));
        EXPECT_EQ(room->IsLeaveRequested(), c.obeyed);
    }
    tpk::SerialStream zero;
    zero.WriteInt(0);
    EXPECT_EQ(zero.Size(), 1u);
    EXPECT_EQ(zero.Data()[0], 0x00);
}

TEST(StoreRoomTest, PlacesFollowTheMembersHostAndInvitationMarks) {
    // Each member in a list of its own: a room's list holds at most four,
    // and the count must also see more members than places.
    std::vector<std::unique_ptr<Users>> lists;
    auto make = [&](uint64_t n, bool host, bool invited) {
        lists.push_back(std::make_unique<Users>());
        net::UserIdentity identity;
        identity.platformId = store::kIndividualIdBase | n;
        identity.invited = invited ? 1 : 0;
        Users::UserInit record;
        record.remote = n != 1;
        record.host = host;
        record.identity = &identity;
        record.create = &net::UserImpl::Create;
        return lists.back()->AddUser(record);
    };
    struct Case {
        const char* name;
        std::vector<std::pair<bool, bool>> members;  // host, invited
        int32_t publicSlots;
        int32_t privateSlots;
        int32_t open;
    };
    const std::vector<Case> cases = {
        {"four of four", {{true, false}, {false, false}, {false, false}, {false, false}}, 4, 0, 0},
        // Minus one: more members than places, which does not count as full.
        {"five of four", {{true, false}, {false, false}, {false, false}, {false, false}, {false, false}}, 4, 0, -1},
        {"an invited member while a private place remains", {{true, false}, {false, true}}, 2, 1, 1},
        {"two invited, one private place", {{true, false}, {false, true}, {false, true}}, 2, 1, 0},
        {"the host never takes a private place", {{true, true}}, 2, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Users::UserList list;
        uint64_t n = 1;
        for (const auto& [host, invited] : c.members) list.Append(make(n++, host, invited));
        EXPECT_EQ(RoomImpl::CountPublicPlaces(c.publicSlots, c.privateSlots, list), c.open);
    }
}

TEST(StoreRoomTest, PropertiesAndFiltersFollowTheLobbyDataRules) {
    EXPECT_EQ(PropertyValue::Float(1.5f).LobbyNumber(), 1500);
    EXPECT_EQ(PropertyValue::Float(-2.25f).LobbyNumber(), -2250);
    // Truncated toward zero: -0.9f is a little above -0.9.
    EXPECT_EQ(PropertyValue::Float(-0.9f).LobbyNumber(), -899);
    EXPECT_EQ(PropertyValue::Float(2.5f).LobbyNumber(), 2500);
    struct Case {
        const char* text;
        int32_t value;
    };
    for (const Case& c : {Case{"010", 8}, Case{"0x10", 16}, Case{"12a", 0}, Case{"", 0}, Case{"-2250", -2250},
                          Case{"99999999999", 0}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(net::ParseWholeInt(c.text), c.value);
    }
    uint32_t key = 0;
    PropertyValue value;
    ASSERT_TRUE(net::ReadPropertyEntry("vi 0x10", "010", &key, &value));
    EXPECT_EQ(key, 16u);
    EXPECT_EQ(value.AsInteger(), 8);
    ASSERT_TRUE(net::ReadPropertyEntry("vi 12a", "x", &key, &value));
    EXPECT_EQ(key, 0u);
    EXPECT_EQ(value.AsInteger(), 0);
    EXPECT_FALSE(net::ReadPropertyEntry("name", "x", &key, &value));
    EXPECT_FALSE(net::ReadPropertyEntry("vs 1", std::string(64, 'a'), &key, &value));

    PropertyMap properties = RoomProperties();
    std::vector<net::LobbyDataPair> pairs;
    EXPECT_TRUE(net::CollectProperties(properties, &pairs));
    EXPECT_FALSE(net::CollectProperties(properties, nullptr));
    ASSERT_EQ(pairs.size(), 4u);
    EXPECT_EQ(pairs[2].key, "vi 268435566");
    EXPECT_EQ(pairs[2].value, "1500");

    PropertyMap query;
    query[1] = PropertyValue::Integer(5);
    query[0x10000071] = PropertyValue::Integer(12);
    query[0x10000072] = PropertyValue::Integer(2);
    query[0x1000006C] = PropertyValue::Float(2.5f);
    const auto filters = LobbyImpl::BuildFilters(query);
    ASSERT_EQ(filters.size(), 4u);
    EXPECT_EQ(filters[0].key, "vi 268435564");
    EXPECT_EQ(filters[0].number, 2500);
    EXPECT_EQ(filters[1].key, "vi 268435563");
    EXPECT_EQ(filters[1].number, 12);
    EXPECT_EQ(filters[1].comparison, store::kCompareEqualOrLess);
    EXPECT_EQ(filters[2].key, "vi 268435563");
    EXPECT_EQ(filters[2].number, 2);
    EXPECT_EQ(filters[2].comparison, store::kCompareEqualOrGreater);
    EXPECT_EQ(filters[3].key, "search");
    EXPECT_EQ(filters[3].number, 1);

    // 1601-01-01 and 2000-02-29 12:34:56 (UTC).
    EXPECT_EQ(net::FormatDateStamp(0), u"date(1601/1/1 0:0:0)");
    EXPECT_EQ(net::FormatDateStamp((951827696ull + 11644473600ull) * 10000000ull), u"date(2000/2/29 12:34:56)");
}

}  // namespace
}  // namespace store_room_test
