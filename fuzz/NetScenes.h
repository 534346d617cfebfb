#pragma once
// What the fuzz targets of the network message families share: a datagram
// channel whose transport only counts what it sends, a session manager whose
// jobs run when the harness says, a room of three members (this machine's, a
// remote machine's and that machine's guest) on the channel, a game session
// over it, and the way a peer's bytes come in: as one message of a code
// from the remote machine (or on its guest's behalf), framed and checked
// the way the channel frames and checks them, through the channel's own
// walk to the receivers of that code. One harness, one thread.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/data/Crc32.h"
#include "base/data/SerialStream.h"
#include "net/session/GameSession.h"
#include "net/session/ISessionManager.h"
#include "net/session/Room.h"
#include "net/session/SessionController.h"
#include "net/session/Transmit.h"
#include "net/session/SessionManagerImpl.h"
#include "net/session/UserImpl.h"
#include "net/sync/EventController.h"
#include "net/sync/GameEvents.h"
#include "net/sync/Network.h"

namespace fuzznet {

using Bytes = std::vector<uint8_t>;

inline constexpr uint64_t kLocalId = 0x0110000100000001ull;
inline constexpr uint64_t kRemoteId = 0x0110000100000002ull;

class ListController final : public net::SessionController {
public:
    bool SendDatagram(const net::UserAddress&, const uint8_t*, uint32_t length) override {
        sentBytes += length;
        return true;
    }
    bool SendRaw(const net::UserAddress&, const uint8_t*, uint32_t length) override {
        sentBytes += length;
        return true;
    }
    uint64_t sentBytes = 0;
};

// Jobs run only in Pass: every job once, as a phase-0 pass runs them.
class SteppedManager final : public net::ISessionManager {
public:
    bool Start() override { return true; }
    bool Stop() override { return true; }
    void Pass() {
        m_tickCount.fetch_add(1);
        m_queue.Maintain();
        m_queue.RunPass(0, nullptr);
        m_queue.Maintain();
    }
};

// A room whose channels are real transmits over its controller.
class Room final : public net::IRoom {
public:
    explicit Room(const net::ISession::InitParam& record) : IRoom(record) {}
    bool Start() override { return true; }
    void Stop() override {}
    tpk::ut::SmartPtr<net::Transmit> CreateTransmit(const net::Users::UserList& members) override {
        const auto controller = GetController();
        return controller ? net::Transmit::Create(kChannel, members, controller) : tpk::ut::SmartPtr<net::Transmit>();
    }
    tpk::ut::SmartPtr<net::Transmit> CreateTransmitToUser(const net::Users::UserPtr& member) override {
        net::Users::UserList one;
        if (member) one.Append(member);
        return CreateTransmit(one);
    }
    tpk::ut::SmartPtr<net::Transmit> CreateTransmitToAll() override {
        net::Users::UserList all;
        GetUsers(all);
        return CreateTransmit(all);
    }
    void KickUser(const net::Users::UserPtr&) override {}
    tpk::ut::SmartPtr<Leave> DisconnectRoom() override { return {}; }
    int32_t GetPublicSlots() override { return 3; }
    int32_t GetPrivateSlots() override { return 0; }
    bool HasHostChanged() override { return false; }
    tpk::ut::SmartPtr<net::AsyncObject<Game>> StartGame(const net::Users::UserList&) override { return {}; }
    void PublishProperties() override {}
    using IRoom::AttachController;
    using IRoom::DetachController;
};

// One datagram holding one message of the code, with a good checksum.
inline Bytes Datagram(uint16_t sequence, uint32_t code, bool guest, const uint8_t* data, size_t size) {
    const uint32_t length = static_cast<uint32_t>(size > 2047 ? 2047 : size);
    Bytes body(4);
    const uint32_t header = net::SessionController::MakeHeader(code, guest, length);
    for (int i = 0; i < 4; ++i) body[static_cast<size_t>(i)] = static_cast<uint8_t>(header >> (8 * i));
    body.insert(body.end(), data, data + length);
    const uint32_t crc = tpk::Crc32(body.data(), body.size());
    Bytes d = {7, 9, static_cast<uint8_t>(sequence), static_cast<uint8_t>(sequence >> 8)};
    for (int i = 0; i < 4; ++i) d.push_back(static_cast<uint8_t>(crc >> (8 * i)));
    d.insert(d.end(), body.begin(), body.end());
    return d;
}

// This machine's member (the host when asked), a remote machine's member
// and its guest, connected.
inline void AddMembers(net::Users& users, bool localHosts, net::Users::UserPtr& local, net::Users::UserPtr& remote,
                       net::Users::UserPtr& guest) {
    local = net::AddStoreUser(users, kLocalId, false);
    remote = net::AddStoreUser(users, kRemoteId, true);
    guest = net::AddStoreUser(users, kRemoteId, true, 1, remote->GetAddress());
    local->SetHost(localHosts);
    remote->SetHost(!localHosts);
    remote->SetConnected();
    guest->SetConnected();
}

// This machine (the host when asked), a remote machine and its guest, in a
// room on a channel; the event channel is the one the facade would make
// when its maker is installed before the scene.
struct RoomScene {
    explicit RoomScene(bool localHosts = true) {
        net::ISession::InitParam record;
        record.manager = &manager;
        room = net::ISession::Make<Room>(record);
        users = room->GetUserList();
        AddMembers(*users, localHosts, local, remote, guest);
        room->AttachController(tpk::ut::SmartPtr<net::SessionController>(controller));
    }
    ~RoomScene() {
        room->DetachController();
        users->ClearObservers();
    }
    // The bytes as one message of the code from the remote machine, through
    // the channel's tick to its receivers.
    void Deliver(uint32_t code, const uint8_t* data, size_t size, bool asGuest = false) {
        const Bytes d = Datagram(m_sequence++, code, asGuest, data, size);
        controller->QueuePacket(remote->GetAddress(), 0, d.data(), static_cast<uint32_t>(d.size()));
        controller->Update();
    }
    // The bytes as a raw packet (the store's channel 1) from the remote machine.
    void DeliverRaw(const uint8_t* data, size_t size) {
        controller->QueuePacket(remote->GetAddress(), 1, data, static_cast<uint32_t>(size));
        controller->Update();
    }

    SteppedManager manager;
    tpk::ut::SmartPtr<ListController> controller = net::SessionController::MakeInstance<ListController>();
    tpk::ut::SmartPtr<Room> room;
    tpk::ut::SmartPtr<net::Users> users;
    net::Users::UserPtr local, remote, guest;

private:
    uint16_t m_sequence = 0;
};

// The room's game session with every member in it (its event channel, key
// holder and bullet manager are the facade's when its bindings are installed
// before the scene).
struct GameScene : RoomScene {
    explicit GameScene(bool localHosts = true) : RoomScene(localHosts) {
        net::IGame::InitParam record;
        record.manager = &manager;
        record.room = room->GetWeakHandle();
        record.controller = controller;
        record.users = users;
        record.members.Append(local);
        record.members.Append(remote);
        record.members.Append(guest);
        game = net::ISession::Make<net::GameSession>(record);
        game->Start();
        // As the facade does once the game's start completes.
        net::RegisterGameEventFactories(*game);
    }
    ~GameScene() {
        game->Stop();
        game.Reset();
    }
    tpk::ut::SmartPtr<net::GameSession> game;
};

// A join that has already succeeded into its room.
class DoneJoin final : public net::IRoom::Join {
public:
    explicit DoneJoin(net::ISessionManager::Session<net::IRoom> room)
        : Join({}, false), m_room(std::move(room)) {
        Complete();
    }
    net::ISessionManager::Session<net::IRoom> GetRoom() override { return m_room; }
    bool IsRejected() override { return false; }
    int32_t Step(net::StepRecord&) override { return 1; }
    bool Abort() override { return true; }

private:
    net::ISessionManager::Session<net::IRoom> m_room;
};

// The online facade with a room of this machine, a remote machine and its
// guest joined; its worker stopped, its passes run by Pass. Made once per
// process (the facade is one).
struct FacadeScene {
    explicit FacadeScene(bool localHosts) {
        network = net::Network::CreateInstance();
        network->Initialize();
        network->GetSessionManager()->Stop();
        net::ISession::InitParam record;
        record.manager = network->GetSessionManager();
        room = net::ISession::Make<Room>(record);
        users = room->GetUserList();
        AddMembers(*users, localHosts, local, remote, guest);
        auto join = net::IRoom::Join::MakeInstance<DoneJoin>(
            net::ISessionManager::Session<net::IRoom>(tpk::ut::SmartPtr<net::IRoom>(room), record.manager));
        network->RequestJoinRoom(tpk::ut::SmartPtr<net::AsyncObject<net::IRoom::Join>>(
                                     new net::AsyncObject<net::IRoom::Join>(tpk::ut::SmartPtr<net::IRoom::Join>(join))),
                                 nullptr);
        Pass();
        network->Update();
    }
    void Pass() {
        net::HandlerQueue& queue = network->GetSessionManager()->GetQueue();
        queue.Maintain();
        queue.RunPass(0, nullptr);
        queue.Maintain();
    }

    net::Network* network = nullptr;
    tpk::ut::SmartPtr<Room> room;
    tpk::ut::SmartPtr<net::Users> users;
    net::Users::UserPtr local, remote, guest;
};

// The input split at its first byte: which message of the family, the rest
// its bytes.
struct Pick {
    Pick(const uint8_t* data, size_t size, uint8_t count)
        : which(size ? static_cast<uint8_t>(data[0] % count) : 0), bytes(size ? data + 1 : data),
          size(size ? size - 1 : 0) {}
    uint8_t which;
    const uint8_t* bytes;
    size_t size;
};

inline Bytes Bytes1(uint8_t first, const tpk::SerialStream& rest) {
    Bytes out = {first};
    out.insert(out.end(), rest.Data(), rest.Data() + rest.Size());
    return out;
}

}  // namespace fuzznet
