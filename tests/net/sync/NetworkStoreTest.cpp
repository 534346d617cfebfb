// The facade over a store client of its own, meeting another machine on
// loopback ports the system picked: it opens its lobby, finds the room the
// other machine made, joins it through its session worker (the completion
// applied by its frame update), follows the owner's mission and leaves.
#include <gtest/gtest.h>

#include "net/sync/NetworkLinks.h"
#include "tests/net/session/StoreMachine.h"
#include "tests/net/sync/NetworkTestSupport.h"

namespace networktest {
namespace {

using storetest::Machine;
using storetest::PumpWith;

// Two different ids, so that the rooms count the two machines as two members.
constexpr uint64_t kOwnerId = pal::store::kIndividualIdBase | 31;
constexpr uint64_t kGuestId = pal::store::kIndividualIdBase | 32;

TEST(NetworkStoreTest, TheFacadeFindsJoinsAndFollowsARoomOfAnotherMachine) {
    FakeGame game;
    KeptNotices notices;
    net::NetworkParts parts;
    parts.notices = &notices;
    // The parts, the game services and the store below all point at locals of this test, so the
    // end of the test has to clear each of them again.
    net::SetNetworkParts(parts);
    Network::SetGameServices(&game);
    Machine owner(kOwnerId, "alpha");
    net::ClientStorePeers peers(storetest::MachineConfig(kGuestId, "beta"));
    net::ClientStoreLobbies lobbies(peers);
    ASSERT_TRUE(peers.GetClient().Open());
    // The owner's port is known only once its machine exists, so its address is handed to the
    // guest's client here, before the search.
    peers.GetClient().SetHosts({owner.peers.GetClient().GetAddress()});
    Network::SetStore(&lobbies);
    Network* network = Network::CreateInstance();
    net::RegisterNetworkLinks();
    // One frame of the guest: the store's callbacks run first, so that the update after them can
    // apply what they brought.
    const auto frame = [&] {
        lobbies.RunCallbacks();
        network->Update();
    };

    network->Initialize();
    ASSERT_TRUE(network->CreateLobbySession().IsValid());
    const int32_t player = 0;
    net::PropertyMap properties;
    properties[2] = net::PropertyValue::Integer(0, 1);
    properties[Network::kRoomNameKey] = net::PropertyValue::Text(u"Sample", 2);
    auto created = owner.lobby->CreateRoom(&player, 1, 1, 0, properties);
    ASSERT_TRUE(created);
    ASSERT_TRUE(PumpWith({&owner}, frame, [&] { return created->IsComplete(); }));
    ASSERT_FALSE(created->IsFailed());
    owner.room = (*created)->GetRoom();

    ASSERT_TRUE(network->StartRoomQuery(nullptr, {}));
    ASSERT_TRUE(PumpWith({&owner}, frame, [&] { return network->PollRoomQuery(); }));
    ASSERT_EQ(network->GetFoundRooms().size(), 1u);
    const Network::RoomPtr found = network->GetFoundRooms().front();
    // This only starts the join. The found room's properties reach the game data at once, which is
    // why the name is checked with no frame in between.
    ASSERT_TRUE(network->RequestJoinRoom(found->Join(), &found->GetProperties()));
    EXPECT_EQ(std::u16string(game.room.name), u"Sample");
    ASSERT_TRUE(PumpWith({&owner}, frame, [&] {
        Users::UserList members;
        // Until a frame update applies the finished join there is no session to ask, and the list
        // stays empty with a count of 0.
        if (network->GetRoomSession().IsValid()) network->GetRoomSession()->GetUsers(members);
        return members.Count() == 2 && owner.MemberCount() == 2;
    }));
    EXPECT_TRUE(network->IsGuest());
    EXPECT_TRUE(GetFlowOnlineLink().HasRoomSession());
    EXPECT_TRUE(GetFlowOnlineLink().IsRoomConnected());

    // The owner publishes its mission: the guest's game data follows.
    Users::UserList local;
    owner.room->GetLocalUsers(local);
    ASSERT_EQ(local.Count(), 1u);
    {
        // The inner block drops the guard and the set before the frames below run.
        const SmartPtr<net::Parameters> set = local[0]->GetParameters();
        tpk::th::ScopedLeave guard(set->Mutex());
        set->Set("mn", "3");
    }
    ASSERT_TRUE(PumpWith({&owner}, frame, [&] { return game.mission == 3; }));

    network->Finalize();
    EXPECT_FALSE(network->GetRoomSession().IsValid());
    // The facade is finalized, so only the owner is pumped, until it sees its member count fall
    // from 2 to 1.
    ASSERT_TRUE(storetest::Pump({&owner}, [&] { return owner.MemberCount() == 1; })) << "the guest left the lobby";
    net::UnregisterNetworkLinks();
    Network::DestroyInstance();
    Network::SetStore(nullptr);
    Network::SetGameServices(nullptr);
    net::SetNetworkParts({});
}

}  // namespace
}  // namespace networktest
