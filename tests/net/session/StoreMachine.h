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

}  // namespace storetest
