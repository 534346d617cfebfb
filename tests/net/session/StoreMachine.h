#pragma once
// One machine of a store test: its own store client on a loopback port the
// system picked, its session worker and its lobby session, and the room it
// is in; Pump runs the machines' main-thread work until a condition holds
// (bounded by a generous deadline, never a fixed wait).
#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <thread>

#include "net/session/GameSession.h"
#include "net/session/LobbyImpl.h"
#include "net/session/SessionManagerImpl.h"
#include "net/session/StorePeers.h"
#include "platform/store/StoreClient.h"

namespace storetest {

// A safety net: each wait ends as soon as what it waits for has come.
constexpr auto kBound = std::chrono::seconds(60);

inline pal::store::ClientConfig MachineConfig(uint64_t id, const char* persona) {
    pal::store::ClientConfig config;
    config.userId = id;
    config.personaName = persona;
    config.port = 0;
    config.searchWaitMs = 60000;
    config.requestWaitMs = 60000;
    return config;
}

struct Machine {
    explicit Machine(uint64_t id, const char* persona) : Machine(MachineConfig(id, persona)) {}
    explicit Machine(const pal::store::ClientConfig& config) : peers(config), lobbies(peers) {
        EXPECT_TRUE(peers.GetClient().Open());
        manager.Start();
        net::LobbyImpl::InitParam record;
        record.manager = &manager;
        record.store = &lobbies;
        lobby = net::ISession::Make<net::LobbyImpl>(record);
        lobby->Start();
    }
    ~Machine() {
        room.Reset();
        lobby.Reset();
        manager.Stop();
    }
    void Step() {
        lobbies.RunCallbacks();
        if (room.IsValid()) room->UpdateRoom();
    }
    size_t MemberCount() {
        net::Users::UserList members;
        if (room.IsValid()) room->GetUsers(members);
        return members.Count();
    }
    uint64_t HostId() {
        const net::Users::UserPtr host = room.IsValid() ? room->GetHost() : net::Users::UserPtr();
        return host ? host->GetStoreId() : 0;
    }
    net::RoomImpl* Room() { return static_cast<net::RoomImpl*>(room.Get()); }

    net::ClientStorePeers peers;
    net::ClientStoreLobbies lobbies;
    net::SessionManagerImpl manager;
    tpk::ut::SmartPtr<net::LobbyImpl> lobby;
    net::ISessionManager::Session<net::IRoom> room;
};

// The game session as the game kind for the object's lifetime.
struct GameKind {
    GameKind() { net::IGame::SetFactory(&net::GameSession::Create); }
    ~GameKind() { net::IGame::SetFactory(nullptr); }
};

// Runs `step` and the machines' main-thread work until the condition holds.
template <typename Condition, typename Step>
bool PumpWith(std::initializer_list<Machine*> machines, Step step, Condition condition) {
    const auto end = std::chrono::steady_clock::now() + kBound;
    while (std::chrono::steady_clock::now() < end) {
        for (Machine* m : machines) m->Step();
        step();
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return condition();
}

template <typename Condition>
bool Pump(std::initializer_list<Machine*> machines, Condition condition) {
    return PumpWith(machines, [] {}, condition);
}

// The machine makes a room with that many public places besides its own
// (a found room needs a property: game type 7).
inline void MakeRoom(Machine& a, int32_t places) {
    const int32_t player = 0;
    net::PropertyMap properties;
    properties[2] = net::PropertyValue::Integer(7);
    auto created = a.lobby->CreateRoom(&player, 1, places, 0, properties);
    ASSERT_TRUE(created);
    ASSERT_TRUE(Pump({&a}, [&] { return created->IsComplete(); }));
    ASSERT_FALSE(created->IsFailed());
    a.room = (*created)->GetRoom();
}

// The machine joins A's room by its id (as an invitation would); the join,
// complete, and the machine's room when it succeeded.
inline tpk::ut::SmartPtr<net::AsyncObject<net::IRoom::Join>> JoinRoom(Machine& m, Machine& a,
                                                                      std::initializer_list<Machine*> pumped) {
    m.peers.GetClient().SetHosts({a.peers.GetClient().GetAddress()});
    auto found = m.lobby->FindRoom(a.Room()->GetLobbyId(), 0);
    EXPECT_TRUE(found);
    if (!found) return {};
    auto joined = found->Join();
    EXPECT_TRUE(joined);
    if (!joined) return {};
    EXPECT_TRUE(Pump(pumped, [&] { return joined->IsComplete(); }));
    if (!joined->IsFailed()) m.room = (*joined)->GetRoom();
    return joined;
}

}  // namespace storetest
