#pragma once
// The session of one running online game (the IGame a room's game start
// makes): it uses the room's datagram channel and member list and binds the
// game's machinery to them on channel 3: the sync-object table with its
// object-state receiver (kind 3), the unique-key exchange (kind 1), the
// event controller (kind 4), the unique-key holder and the bullet manager
// (kind 5), and the damage-information table (GameSessionLinks.h).
//
// Playing members are those with a game slot (200 for the creation record's
// participants); the host is the one playing member with the host flag.
// The game hosts while its room exists, has not changed its host and hosts.
//
// Start binds, in order: the key exchange (job "UniqueKeyExchanger", level
// 0), the event controller ("EventControllerr", raised to level 1), the key
// holder ("UniqueKeyHolder", 0), the object-state receiver (no job), the
// bullet manager ("BulletMgr", 0). Stop ends them (twice is harmless) and
// clears the table. Update, once a frame on the main thread: owner changes,
// the object states the worker queued under "sorm", the table's frame step
// with the event bytes, the key holder, the deferred handlers, bullets and
// the damage table. Reset clears handlers, damage table, key holder and
// bullets; the sync-object table stays.
//
// Threads: everything here on the main thread, except the receivers and jobs
// (session worker), which reach the game only through its weak handle.
#include <cstdint>
#include <vector>

#include "net/session/GameSessionLinks.h"
#include "net/session/Room.h"
#include "net/session/SyncObjectTable.h"

namespace net {

class GameSession final : public IGame {
public:
    static constexpr int32_t kChannel = 3;
    static constexpr int32_t kPlayingSlot = 200;
    static constexpr int32_t kKeyRetries = 5;
    // Object-state messages waiting for the next frame at most.
    static constexpr size_t kMaxQueuedStates = 512;

    // The game kind's factory (IGame::SetFactory).
    static tpk::ut::SmartPtr<IGame> Create(InitParam& record);

    explicit GameSession(const InitParam& record);
    ~GameSession() override;

    bool Start() override;
    void Stop() override;
    bool IsHost() override;
    void GetUsers(Users::UserList& out) override;
    void GetLocalUsers(Users::UserList& out) override;
    void Update() override;
    Users::UserPtr GetHost() override;
    Users::UserPtr FindUser(const UserAddress& address) override;
    tpk::ut::SmartPtr<Transmit> CreateTransmit(const Users::UserList& members) override;
    tpk::ut::SmartPtr<Transmit> CreateTransmitToUser(const Users::UserPtr& member) override;
    tpk::ut::SmartPtr<Transmit> CreateTransmitToAll() override;

    void Reset() override;
    void FlushSyncObjectRequests() override;
    bool HasUniqueKeyHolder() override { return static_cast<bool>(m_keyHolder); }
    void AttachKeyListeners() override;
    void ClearUniqueKeys() override;
    void UpdateUniqueKeys() override;

    // The table's lookups as the game code asks them.
    tpk::ut::WeakPtr<xgs::game::SceneObject> FindObjectByKey(int32_t key) { return m_syncObjects.FindObjectByKey(key); }
    SyncObjectDescPtr FindSyncObject(const NetworkObject& object) { return m_syncObjects.FindSyncObject(object); }
    ObjectHolderPtr FindObjectHolder(const UniqueKey& key) { return m_syncObjects.FindObjectHolder(key); }
    // The object's key; with retry up to kKeyRetries asks, flushing the
    // queued posts between them. -1 when it has none.
    int32_t GetObjectKey(const tpk::ut::WeakPtr<xgs::game::SceneObject>& object, bool retry);
    // Main thread: one queued object-state message.
    void ReceiveObjectStates(const UserAddress& sender, const uint8_t* payload, uint32_t length) {
        m_syncObjects.ReceiveObjectStates(sender, payload, length);
    }
    // Worker: queues one object-state message under "sorm" (at most
    // kMaxQueuedStates wait).
    void QueueObjectStates(const UserAddress& sender, const uint8_t* payload, uint32_t length);
    size_t QueuedStateCount();

    SyncObjectTable& GetSyncObjects() { return m_syncObjects; }
    const SyncObjectTable::FrameResult& GetLastFrame() const { return m_lastFrame; }
    const tpk::ut::SmartPtr<EventControllerBase>& GetEventController() const { return m_eventController; }
    const tpk::ut::SmartPtr<UniqueKeyHolderBase>& GetKeyHolder() const { return m_keyHolder; }
    const tpk::ut::SmartPtr<BulletManagerBase>& GetBullets() const { return m_bullets; }
    const tpk::ut::SmartPtr<DamageInfoTableBase>& GetDamageTable() const { return m_damageTable; }
    const tpk::ut::SmartPtr<SessionController>& GetController() const { return m_controller; }
    const tpk::ut::SmartPtr<UniqueKeyExchange>& GetKeyExchange() const { return m_keyExchange; }

private:
    struct ReceivedState {
        UserAddress sender;
        std::vector<uint8_t> payload;
    };
    void Withdraw(tpk::ut::SmartPtr<SessionController::EventBase>& registration);

    SyncObjectTable m_syncObjects;
    tpk::ut::WeakPtr<ISession> m_room;
    tpk::ut::SmartPtr<Users> m_users;
    tpk::ut::SmartPtr<UniqueKeyExchange> m_keyExchange;
    tpk::ut::SmartPtr<SessionController> m_controller;
    tpk::ut::SmartPtr<SessionController::EventBase> m_keyExchangeReceiver;
    tpk::ut::SmartPtr<EventControllerBase> m_eventController;
    tpk::ut::SmartPtr<SessionController::EventBase> m_eventControllerReceiver;
    tpk::ut::SmartPtr<UniqueKeyHolderBase> m_keyHolder;
    tpk::ut::SmartPtr<SessionController::EventBase> m_keyHolderReceiver;
    tpk::ut::SmartPtr<BulletManagerBase> m_bullets;
    tpk::ut::SmartPtr<SessionController::EventBase> m_bulletsReceiver;
    tpk::ut::SmartPtr<SessionController::EventBase> m_objectReceiver;
    tpk::ut::SmartPtr<DamageInfoTableBase> m_damageTable;
    tpk::th::NamedLock m_statesLock{"sorm"};
    std::vector<ReceivedState> m_receivedStates;
    uint64_t m_droppedStates = 0;
    int32_t m_lastManagerPass = 0;
    SyncObjectTable::FrameResult m_lastFrame;
};

// Takes object-state messages (code 0x3300) on the worker for its game.
class IGame::SceneObjectReceiver {
public:
    explicit SceneObjectReceiver(tpk::ut::WeakPtr<ISession> game) : m_game(std::move(game)) {}
    void Receive(const UserAddress& context, int32_t& result, uint32_t header, const uint8_t* payload,
                 uint32_t length);

private:
    tpk::ut::WeakPtr<ISession> m_game;
};

}  // namespace net
