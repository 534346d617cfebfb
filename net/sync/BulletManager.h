#pragma once
// Bullet synchronisation: every peer makes its own copy of each bullet when
// the firing weapon fires there, and each copy registers under the same
// bullet id (serial | slot << 24) and its owner's object key. A bullet sends
// messages (hits, state changes) to its copies on the other peers; the game
// session's BulletManager keeps the registrations, queues the outgoing
// messages, sends them in batches on the session worker (the idle job
// "BulletMgr", kind 5), receives them there and delivers them once a frame
// on the main thread.
//
// Wire: one byte block per bullet message holding the owner key, the slot
// (as an 8-bit number), the serial and the payload block. A pass sends at
// most kPassMessages messages per list, each closed once it holds more than
// kThreshold bytes; the rest waits for the next pass.
//
// Received input: a block over 2048 bytes or past the message's end ends the
// message's parsing (counted); a message is delivered only to a bullet whose
// owner here is a copy another peer drives. At most kMaxIncoming received
// messages wait for a delivery: the rest of a flood between two frames is
// dropped (counted) and the next delivery says how many in one line.
//
// A member who leaves takes its bullets with it: RemoveCopiesOf retires the
// live bullets registered under a shooter's key (a vehicle's: only those of
// the given weapon slots), so they stop flying and hitting on this machine
// as they stopped with their peer; their registrations go at once, so later
// messages for them are dropped.
//
// Locks: "bullet_mgr" guards the registrations, "bullet_mgr2" the three
// lists; no path takes them in the other order. Register, PostBulletEvent
// and Deliver on the main thread; SendQueued and OnReceive on the worker.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <vector>

#include "base/data/SerialStream.h"
#include "base/handles/SmartPtr.h"
#include "base/threads/SpinLock.h"
#include "framework/scene/SceneObject.h"
#include "net/session/GameSessionLinks.h"
#include "net/sync/AttackTargetList.h"

class BulletBase;

namespace net {

class ISession;

struct BulletKey {
    int32_t owner = -1;
    int16_t slot = -1;
    int32_t serial = -1;
    friend bool operator<(const BulletKey& x, const BulletKey& y) {
        if (x.owner != y.owner) return x.owner < y.owner;
        if (x.slot != y.slot) return x.slot < y.slot;
        return x.serial < y.serial;
    }
    friend bool operator==(const BulletKey&, const BulletKey&) = default;
};

struct BulletMessage {
    BulletKey key;
    std::vector<uint8_t> bytes;  // outgoing: the whole block; incoming: the payload
};

// The id a bullet carries: serial | slot << 24.
int32_t MakeBulletId(int32_t slot, int32_t serial);
// {owner key, id >> 24 as a signed 8-bit number, id & 0xFFFFFF}.
BulletKey MakeBulletKey(int32_t ownerKey, int32_t id);

class BulletManager final : public BulletManagerBase {
public:
    static constexpr int32_t kKind = 5;
    static constexpr uint64_t kThreshold = 300;
    static constexpr int32_t kPassMessages = 3;
    static constexpr uint32_t kMaxBlock = 2048;
    // Received messages waiting for the main thread's delivery. A pass of a
    // peer sends at most 2 * kPassMessages messages of a few blocks each,
    // so a frame of three peers fits many times over.
    static constexpr size_t kMaxIncoming = 1024;

    // What the manager asks of the game: an object's key, the object of a
    // key, whether the object is a copy another peer drives. The default
    // asks the session (a GameSession).
    struct Keys {
        std::function<int32_t(const xgs::game::SceneObject*)> keyOf;
        std::function<tpk::ut::SmartPtr<xgs::game::SceneObject>(int32_t)> objectOf;
    };
    // Sends one message of kind 5; false when nothing left.
    using Sink = std::function<bool(const uint8_t* data, size_t size, bool unreliable)>;

    // With a live session a table is made; the facade's own manager has none.
    explicit BulletManager(const tpk::ut::WeakPtr<ISession>& session);
    BulletManager(const tpk::ut::WeakPtr<ISession>& session, Keys keys);

    bool HasTable() const { return m_table != nullptr; }
    // Sets the bullet's id and records it when its owner has a key.
    void Register(BulletBase& bullet, int32_t slot, int32_t serial);
    // Queues a reliable message {owner key, slot, serial, payload}; nothing
    // when the bullet's owner has no key.
    void PostBulletEvent(BulletBase& bullet, const tpk::SerialStream& payload);
    void Post(int32_t ownerKey, int32_t id, const tpk::SerialStream& payload);
    // One worker pass over both lists through the sink; the stop flag.
    int32_t SendQueued(const Sink& sink);
    void OnReceive(const uint8_t* bytes, uint32_t size);
    void Deliver();
    // Retires every live bullet registered under the shooter's key, or
    // with slots only those whose slot is listed, skipping bullets this
    // machine fired itself; their registrations go. The number retired,
    // traced (also none) for a shooter with a key.
    int32_t RemoveCopiesOf(const xgs::game::SceneObject& shooter, const std::vector<int32_t>* slots = nullptr);
    void Reset() override;
    void Update() override { Deliver(); }
    void Receive(const UserAddress& context, int32_t& result, uint32_t header, const uint8_t* payload,
                 uint32_t length) override;

    size_t RegisteredCount();
    size_t QueuedCount();
    size_t IncomingCount();
    uint64_t BrokenBlocks() const { return m_brokenBlocks; }
    // Received messages dropped over kMaxIncoming, all deliveries together.
    uint64_t DroppedIncoming() const { return m_droppedIncoming; }
    AttackTargetList* GetAttackTargets() { return m_table ? &m_table->targets : nullptr; }

protected:
    void StepBullets(StepRecord& record) override;

private:
    struct Registration {
        BulletBase* bullet = nullptr;
        tpk::ut::WeakPtr<xgs::game::SceneObject> self;
    };
    struct Table {
        std::map<BulletKey, Registration> registrations;
        std::deque<BulletMessage> reliable;
        std::deque<BulletMessage> unreliable;
        std::deque<BulletMessage> incoming;
        AttackTargetList targets;
    };
    int32_t OwnerKey(const BulletBase& bullet) const;
    static void SendList(std::deque<BulletMessage>& list, bool unreliable, const Sink& sink);

    tpk::ut::WeakPtr<ISession> m_session;
    Keys m_keys;
    std::unique_ptr<Table> m_table;
    tpk::th::NamedLock m_registrationLock{"bullet_mgr"};
    tpk::th::NamedLock m_listLock{"bullet_mgr2"};
    uint64_t m_brokenBlocks = 0;
    uint64_t m_droppedIncoming = 0;
    uint64_t m_droppedSinceDelivery = 0;  // under the list lock
};

// The game session's part maker (GameSessionLinks::makeBulletManager).
tpk::ut::SmartPtr<BulletManagerBase> MakeNetBulletManager(const tpk::ut::WeakPtr<ISession>& session);
// The running game session's manager, or null.
BulletManager* GetGameBulletManager();
// The facade's link for the bullets (registered with GameLink).
void InstallBulletLink();
void UninstallBulletLink();

}  // namespace net
