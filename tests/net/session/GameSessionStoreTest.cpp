// Two game sessions over loopback: a room made on one store machine and
// joined from another starts its game on both with the game session as the
// game kind; both register the same thing, the host's key exchange (on its
// session worker) gives the guest key 101, and the host's object states
// reach the guest's copy in a rising sequence.
#include <gtest/gtest.h>

#include "net/session/GameSession.h"
#include "net/session/LobbyImpl.h"
#include "tests/net/session/StoreMachine.h"
#include "tests/net/session/SyncThing.h"
#include "platform/store/StoreClient.h"

namespace game_session_store_test {
namespace {

using net::GameSession;
using net::IRoom;
using net::NetworkObject;
using net::Users;
using storetest::Machine;
using storetest::Pump;
using storetest::PumpWith;
using synctest::AsThing;
using synctest::MakeThing;
using tpk::ut::SmartPtr;
namespace store = pal::store;

constexpr uint64_t kIdA = store::kIndividualIdBase | 31;
constexpr uint64_t kIdB = store::kIndividualIdBase | 32;


GameSession* StartGame(Machine& m, SmartPtr<net::AsyncObject<IRoom::Game>>& start) {
    Users::UserList members;
    m.room->GetUsers(members);
    start = m.room->StartGame(members);
    if (!start || !start->IsValid()) return nullptr;
    return dynamic_cast<GameSession*>((*start)->GetGame().Get());
}

TEST(GameSessionStoreTest, TwoMachinesAgreeOnKey101AndTheGuestSeesRisingStates) {
    storetest::GameKind kind;
    Machine a(kIdA, "alpha");
    Machine b(kIdB, "beta");
    b.peers.GetClient().SetHosts({a.peers.GetClient().GetAddress()});

    const int32_t player = 0;
    net::PropertyMap properties;
    properties[2] = net::PropertyValue::Integer(7);
    auto created = a.lobby->CreateRoom(&player, 1, 1, 0, properties);
    ASSERT_TRUE(created);
    ASSERT_TRUE(Pump({&a}, [&] { return created->IsComplete(); }));
    ASSERT_FALSE(created->IsFailed());
    a.room = (*created)->GetRoom();
    auto search = b.lobby->SearchRooms(nullptr, &player, 1, properties);
    ASSERT_TRUE(search);
    ASSERT_TRUE(Pump({&a, &b}, [&] { return search->IsComplete(); }));
    std::vector<net::ILobby::Rooms::RoomPtr> rooms;
    (*search)->GetRooms(rooms);
    ASSERT_EQ(rooms.size(), 1u);
    auto joined = rooms[0]->Join();
    ASSERT_TRUE(joined);
    ASSERT_TRUE(Pump({&a, &b}, [&] { return joined->IsComplete(); }));
    ASSERT_FALSE(joined->IsFailed());
    b.room = (*joined)->GetRoom();
    (*search)->Clear();
    ASSERT_TRUE(Pump({&a, &b}, [&] { return a.MemberCount() == 2 && b.MemberCount() == 2; }));

    SmartPtr<net::AsyncObject<IRoom::Game>> startA, startB;
    GameSession* hostGame = StartGame(a, startA);
    GameSession* guestGame = StartGame(b, startB);
    ASSERT_NE(hostGame, nullptr);
    ASSERT_NE(guestGame, nullptr);
    EXPECT_TRUE(hostGame->IsHost());
    EXPECT_FALSE(guestGame->IsHost());

    // The same thing on both machines, owned by the host.
    const net::UniqueKey key{2, 7, 0, 0, 0};
    auto hostThing = MakeThing(key, NetworkObject::kSend);
    auto guestThing = MakeThing(key, NetworkObject::kReceive);
    hostGame->GetSyncObjects().QueuePost(net::SyncObjectDesc::Build(tpk::ut::WeakPtr<xgs::game::SceneObject>(hostThing)));
    guestGame->GetSyncObjects().QueuePost(net::SyncObjectDesc::Build(tpk::ut::WeakPtr<xgs::game::SceneObject>(guestThing)));

    int32_t value = 0;
    const auto frames = [&] {
        AsThing(hostThing)->value = ++value;
        hostGame->Update();
        guestGame->Update();
    };
    ASSERT_TRUE(PumpWith({&a, &b}, frames, [&] { return AsThing(guestThing)->info->objectKey != -1; }));
    EXPECT_EQ(AsThing(hostThing)->info->objectKey, 101);
    EXPECT_EQ(AsThing(guestThing)->info->objectKey, 101);
    ASSERT_TRUE(PumpWith({&a, &b}, frames, [&] { return AsThing(guestThing)->received.size() >= 3; }));
    const std::vector<int32_t> seen = AsThing(guestThing)->received;
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_LT(seen[i - 1], seen[i]) << "state " << i;

    startA.Reset();
    startB.Reset();
}

}  // namespace
}  // namespace game_session_store_test
