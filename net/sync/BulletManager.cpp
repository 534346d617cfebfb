/*
 * Carries bullet messages between the copies of a bullet on different peers, using a key of owner,
 * slot and serial that each peer works out for itself. Post writes a message as one block and
 * queues it, SendQueued packs queued blocks into batches, OnReceive splits a batch back into keyed
 * messages, and Deliver looks each key up among the registrations and hands the payload to the
 * bullet. Registrations, queues and attack targets share one table, made only when the session is
 * alive at construction; without it these steps carry nothing. The link at the end connects
 * bullets to the running game's manager.
 */
#include "net/sync/BulletManager.h"

#include <algorithm>
#include <climits>
#include <mutex>

#include "base/text/DebugPrint.h"
#include "game/bullets/BulletBase.h"
#include "game/bullets/BulletNetLink.h"
#include "game/objects/NetworkObject.h"
#include "net/session/GameSession.h"
#include "net/session/Transmit.h"
#include "net/sync/ObjectRegistration.h"

namespace net {

// Only the low 24 bits of the serial and the low 8 bits of the slot survive. Slot 2 with serial 5
// gives 0x02000005; slot -1 with serial 5 gives 0xFF000005. The unsigned casts keep a negative
// serial from spilling into the slot byte.
int32_t MakeBulletId(int32_t slot, int32_t serial) {
    return static_cast<int32_t>((static_cast<uint32_t>(serial) & 0xFFFFFFu) | (static_cast<uint32_t>(slot) << 24));
}

// Undoes MakeBulletId. The top byte is sign-extended, so 0xFF000005 gives slot -1 and serial 5,
// while a slot of 200 would come back as -56. An owner key of -1 yields the default key, in which
// all three fields are -1.
BulletKey MakeBulletKey(int32_t ownerKey, int32_t id) {
    if (ownerKey == -1) return {};
    return {ownerKey, static_cast<int16_t>(static_cast<int8_t>(static_cast<uint32_t>(id) >> 24)),
            static_cast<int32_t>(static_cast<uint32_t>(id) & 0xFFFFFFu)};
}

namespace {

// Both functions capture the weak session handle and lock it at each call, so the manager does not
// keep its session alive through them. Once the session is gone, or if it is not a GameSession,
// they answer -1 and an empty handle.
BulletManager::Keys SessionKeys(const tpk::ut::WeakPtr<ISession>& session) {
    BulletManager::Keys keys;
    keys.keyOf = [session](const xgs::game::SceneObject* object) {
        const tpk::ut::SmartPtr<GameSession> game = session.LockAs<GameSession>();
        return game ? GetObjectKey(game.Get(), object) : -1;
    };
    keys.objectOf = [session](int32_t key) {
        const tpk::ut::SmartPtr<GameSession> game = session.LockAs<GameSession>();
        return game ? game->FindObjectByKey(key).Lock() : tpk::ut::SmartPtr<xgs::game::SceneObject>();
    };
    return keys;
}

}  // namespace

BulletManager::BulletManager(const tpk::ut::WeakPtr<ISession>& session) : BulletManager(session, SessionKeys(session)) {}

BulletManager::BulletManager(const tpk::ut::WeakPtr<ISession>& session, Keys keys)
    : m_session(session), m_keys(std::move(keys)) {
    if (m_session.Lock()) m_table = std::make_unique<Table>();
}

// -1 stands for every way of having no key: the owner is gone, no key function was given, or the
// function itself found none. Callers treat it as "not synchronised" and do nothing.
int32_t BulletManager::OwnerKey(const BulletBase& bullet) const {
    const tpk::ut::SmartPtr<xgs::game::SceneObject> owner = bullet.GetOwner().Lock();
    return owner && m_keys.keyOf ? m_keys.keyOf(owner.Get()) : -1;
}

// The id is set only for a bullet whose owner has a key; otherwise the bullet is left untouched. A
// second bullet under the same key replaces the first registration. The raw pointer is stored
// beside the bullet's own weak handle, which later tells whether that pointer may still be used.
void BulletManager::Register(BulletBase& bullet, int32_t slot, int32_t serial) {
    if (!m_table) return;
    const int32_t owner = OwnerKey(bullet);
    if (owner == -1) return;
    const int32_t id = MakeBulletId(slot, serial);
    tpk::th::ScopedLeave guard(m_registrationLock.Section());
    m_table->registrations[MakeBulletKey(owner, id)] = {&bullet, bullet.GetSelf()};
    bullet.SetNetworkId(id);
}

// The id must already have been set by Register, because the slot and serial sent to the peers are
// taken from it.
void BulletManager::PostBulletEvent(BulletBase& bullet, const tpk::SerialStream& payload) {
    if (m_table) Post(OwnerKey(bullet), bullet.GetNetworkId(), payload);
}

// Builds the block in the order OnReceive reads it: owner, slot, serial, payload. Each write
// stands before "&& ok", so it runs even after a failure and one failure is remembered to the end;
// a block that failed to write is not queued.
void BulletManager::Post(int32_t owner, int32_t id, const tpk::SerialStream& payload) {
    if (!m_table || owner == -1) return;
    tpk::SerialStream block;
    bool ok = block.WriteInt(owner);
    ok = block.WriteInt8(static_cast<int8_t>(static_cast<uint32_t>(id) >> 24)) && ok;
    ok = block.WriteInt(static_cast<int32_t>(static_cast<uint32_t>(id) & 0xFFFFFFu)) && ok;
    ok = block.WriteBytes(payload.Data(), static_cast<size_t>(payload.Size())) && ok;
    if (!ok) return;
    tpk::th::ScopedLeave guard(m_listLock.Section());
    m_table->reliable.push_back({MakeBulletKey(owner, id), std::vector<uint8_t>(block.Data(), block.Data() + block.Size())});
}

// Blocks are added until the buffer exceeds kThreshold, so a batch ends with the block that
// crossed it. If each block adds 100 bytes, 300 is still not over the threshold and the fourth
// block sends 400; three such batches take 12 blocks per pass.
void BulletManager::SendList(std::deque<BulletMessage>& list, bool unreliable, const Sink& sink) {
    if (list.empty()) return;
    tpk::SerialStream buffer;
    int32_t sent = 0;
    while (!list.empty() && sent < kPassMessages) {
        const BulletMessage& message = list.front();
        // WriteBytes keeps each block separate inside the batch, which is what lets OnReceive take
        // them out one at a time with ReadBytes.
        buffer.WriteBytes(message.bytes.data(), message.bytes.size());
        list.pop_front();
        if (buffer.Size() > kThreshold) {
            if (sink) sink(buffer.Data(), static_cast<size_t>(buffer.Size()), unreliable);
            buffer = tpk::SerialStream();
            ++sent;
        }
    }
    // Sends a short remainder once the list has run empty. If the loop ended on the pass limit
    // instead, the buffer has just been renewed and is empty, so the limit is not exceeded.
    if (buffer.Size() > 0 && sink) sink(buffer.Data(), static_cast<size_t>(buffer.Size()), unreliable);
}

// The list lock is held while the sink runs, so posting and receiving wait until both lists are
// done. Reliable messages go first. The result is 1 when there is no table or the manager has
// finished.
int32_t BulletManager::SendQueued(const Sink& sink) {
    if (!m_table) return 1;
    tpk::th::ScopedLeave guard(m_listLock.Section());
    SendList(m_table->reliable, false, sink);
    SendList(m_table->unreliable, true, sink);
    return IsFinished() ? 1 : 0;
}

void BulletManager::StepBullets(StepRecord&) {
    const tpk::ut::SmartPtr<GameSession> game = m_session.LockAs<GameSession>();
    if (!game) return;
    tpk::ut::SmartPtr<Transmit> channel;
    SendQueued([&](const uint8_t* data, size_t size, bool unreliable) {
        // The channel is made at the first batch and reused for the rest of the pass, for both
        // lists; a pass with nothing queued makes none.
        if (!channel) channel = game->CreateTransmitToAll();
        if (!channel) return false;
        const auto length = static_cast<uint32_t>(size);
        return unreliable ? channel->SendUnreliable(kKind, data, length) : channel->SendReliable(kKind, data, length);
    });
}

void BulletManager::Receive(const UserAddress&, int32_t&, uint32_t, const uint8_t* payload, uint32_t length) {
    OnReceive(payload, length);
}

void BulletManager::OnReceive(const uint8_t* bytes, uint32_t size) {
    // Without a table no message could be matched to a bullet, so the manager finishes instead of
    // parsing.
    if (!m_table) {
        Finish();
        return;
    }
    if (!bytes || size == 0) return;
    tpk::SerialStream message(bytes, size);
    tpk::th::ScopedLeave guard(m_listLock.Section());
    while (message.Cursor() < message.Size()) {
        // A block over kMaxBlock or past the end is not read: what follows
        // it cannot be trusted, so the message ends here.
        tpk::SerialStream block;
        if (!message.ReadBytes(block)) {
            ++m_brokenBlocks;
            tpk::DebugPrint("BulletMgr : broken bullet block, the rest of the message dropped\n");
            return;
        }
        BulletMessage received;
        received.key.owner = static_cast<int32_t>(block.ReadInt());
        // Narrowed to a signed 8-bit number just as in MakeBulletKey, so that a received key
        // compares equal to the registered one for negative slots too.
        received.key.slot = static_cast<int16_t>(static_cast<int8_t>(block.ReadInt()));
        received.key.serial = static_cast<int32_t>(block.ReadInt());
        tpk::SerialStream payload;
        // The outer cursor is already past this block, so a malformed one costs only itself and
        // parsing goes on with the next. IsFailed also catches a failed read of the three numbers
        // above.
        if (!block.ReadBytes(payload) || block.IsFailed()) {
            ++m_brokenBlocks;
            continue;
        }
        // When the queue is full the newest message is dropped and those already waiting stay. One
        // counter runs for the manager's lifetime; the other is cleared by Deliver, which reports
        // it.
        if (m_table->incoming.size() >= kMaxIncoming) {
            ++m_droppedIncoming;
            ++m_droppedSinceDelivery;
            continue;
        }
        received.bytes.assign(payload.Data(), payload.Data() + payload.Size());
        m_table->incoming.push_back(std::move(received));
    }
}

// Works in two stages: under the locks it drops registrations of dead bullets and takes the
// waiting messages, then it handles the messages one by one with no lock held during the bullet's
// own code.
void BulletManager::Deliver() {
    if (!m_table) return;
    std::deque<BulletMessage> incoming;
    uint64_t dropped = 0;
    {
        tpk::th::ScopedLeave guard(m_registrationLock.Section());
        for (auto it = m_table->registrations.begin(); it != m_table->registrations.end();) {
            if (!it->second.bullet || !it->second.self.Lock()) it = m_table->registrations.erase(it);
            else ++it;
        }
        tpk::th::ScopedLeave lists(m_listLock.Section());
        // Swapping empties the shared queue at once, so the worker is not held up by the delivery;
        // whatever arrives meanwhile waits for the next call.
        incoming.swap(m_table->incoming);
        dropped = m_droppedSinceDelivery;
        m_droppedSinceDelivery = 0;
    }
    if (dropped > 0)
        tpk::DebugPrint("BulletMgr : %llu bullet messages from peers dropped (over %zu between two frames)\n",
                        static_cast<unsigned long long>(dropped), kMaxIncoming);
    for (const BulletMessage& message : incoming) {
        tpk::ut::SmartPtr<xgs::game::SceneObject> live;
        BulletBase* bullet = nullptr;
        {
            // The lock covers only the lookup, made afresh for each message because handling an
            // earlier one may have changed the registrations. The strong handle taken here keeps
            // the bullet alive through Network_OnReceive after the lock is released.
            tpk::th::ScopedLeave guard(m_registrationLock.Section());
            const auto found = m_table->registrations.find(message.key);
            if (found == m_table->registrations.end()) continue;
            live = found->second.self.Lock();
            bullet = found->second.bullet;
        }
        if (!live || !bullet) continue;
        // Only the peer that drives the shooter speaks for its bullets.
        const tpk::ut::SmartPtr<xgs::game::SceneObject> owner = m_keys.objectOf ? m_keys.objectOf(message.key.owner) : nullptr;
        const NetworkObject* network = AsNetworkObject(owner.Get());
        if (!network || (network->networkFlags & NetworkObject::kReceive) == 0) continue;
        tpk::SerialStream payload(message.bytes.data(), message.bytes.size());
        bullet->Network_OnReceive(payload);
    }
}

int32_t BulletManager::RemoveCopiesOf(const xgs::game::SceneObject& shooter, const std::vector<int32_t>* slots) {
    if (!m_table || !m_keys.keyOf) return 0;
    const int32_t owner = m_keys.keyOf(&shooter);
    if (owner == -1) return 0;
    std::vector<tpk::ut::SmartPtr<xgs::game::SceneObject>> retired;
    {
        tpk::th::ScopedLeave guard(m_registrationLock.Section());
        auto& registrations = m_table->registrations;
        // The search key is the smallest one this owner can have, so the walk covers exactly its
        // registrations. For owner 7 it visits {7, -1, 3} and {7, 2, 9} and stops at the first key
        // of owner 8.
        for (auto it = registrations.lower_bound(BulletKey{owner, INT16_MIN, INT32_MIN});
             it != registrations.end() && it->first.owner == owner;) {
            const bool listed =
                !slots || std::find(slots->begin(), slots->end(), static_cast<int32_t>(it->first.slot)) != slots->end();
            tpk::ut::SmartPtr<xgs::game::SceneObject> live = it->second.self.Lock();
            // A shot this machine fired (from a seat it held before) stays.
            const bool ours = live && it->second.bullet && it->second.bullet->networked && !it->second.bullet->remote;
            // Registrations whose bullet is already dead are erased as well if their slot is
            // listed, but they are not counted in the result.
            if (!listed || (live && ours)) {
                ++it;
                continue;
            }
            if (live) retired.push_back(std::move(live));
            it = registrations.erase(it);
        }
    }
    // Remove is called after the registration lock is released, so the bullets' removal code does
    // not run under it; the strong handles in the list keep them alive until then.
    for (const auto& bullet : retired) bullet->Remove();
    tpk::DebugPrint("BulletMgr : %zu bullets of object %d removed with their shooter's member\n", retired.size(), owner);
    return static_cast<int32_t>(retired.size());
}

// Replaces the whole table, attack targets included, so a pointer obtained earlier from
// GetAttackTargets must not be used afterwards. The locks are taken in the same order as in
// Deliver. The lifetime counters of broken and dropped messages keep their values.
void BulletManager::Reset() {
    tpk::th::ScopedLeave guard(m_registrationLock.Section());
    if (!m_table) return;
    tpk::th::ScopedLeave lists(m_listLock.Section());
    m_table = std::make_unique<Table>();
    m_droppedSinceDelivery = 0;
}

size_t BulletManager::RegisteredCount() {
    tpk::th::ScopedLeave guard(m_registrationLock.Section());
    return m_table ? m_table->registrations.size() : 0;
}

size_t BulletManager::QueuedCount() {
    tpk::th::ScopedLeave guard(m_listLock.Section());
    return m_table ? m_table->reliable.size() + m_table->unreliable.size() : 0;
}

size_t BulletManager::IncomingCount() {
    tpk::th::ScopedLeave guard(m_listLock.Section());
    return m_table ? m_table->incoming.size() : 0;
}

tpk::ut::SmartPtr<BulletManagerBase> MakeNetBulletManager(const tpk::ut::WeakPtr<ISession>& session) {
    return tpk::ut::SmartPtr<BulletManagerBase>(new BulletManager(session));
}

// Also null when the game's bullet manager is of another type, so callers have to test the result.
BulletManager* GetGameBulletManager() {
    GameSession* game = GetFacadeGame();
    return game ? dynamic_cast<BulletManager*>(game->GetBullets().Get()) : nullptr;
}

namespace {

// The bullets' link while the facade runs: registrations and messages go to
// the running game session's manager; every registered bullet is traced.
class BulletLink final : public BulletNetLink {
public:
    // The base class handles the registration first, whether or not a game is running. The trace
    // comes after Register because that is where the bullet gets its id.
    void RegisterBullet(BulletBase& bullet, int32_t slot, int32_t serial) override {
        BulletNetLink::RegisterBullet(bullet, slot, serial);
        BulletManager* manager = GetGameBulletManager();
        if (!manager) return;
        manager->Register(bullet, slot, serial);
        const tpk::ut::SmartPtr<xgs::game::SceneObject> owner = bullet.GetOwner().Lock();
        const NetworkObject* network = AsNetworkObject(owner.Get());
        if (network && network->GetInfo())
            tpk::DebugPrint("net_bullet : %s 0x%08x\n", network->GetInfo()->key.ToString().c_str(),
                            static_cast<uint32_t>(bullet.GetNetworkId()));
    }
    void PostBulletEvent(BulletBase& bullet, const tpk::SerialStream& payload) override {
        if (BulletManager* manager = GetGameBulletManager()) manager->PostBulletEvent(bullet, payload);
    }
};

BulletLink g_bulletLink;

}  // namespace

// The links are read, changed in one field and written back, so the makers of the other parts stay
// as they were. UninstallBulletLink does the same when it clears the field.
void InstallBulletLink() {
    GameSessionLinks links = GetGameSessionLinks();
    links.makeBulletManager = &MakeNetBulletManager;
    SetGameSessionLinks(links);
    SetBulletNetLink(&g_bulletLink);
}

void UninstallBulletLink() {
    // Bullets are detached from the link before the maker is taken away, the reverse of the order
    // in InstallBulletLink.
    SetBulletNetLink(nullptr);
    GameSessionLinks links = GetGameSessionLinks();
    links.makeBulletManager = nullptr;
    SetGameSessionLinks(links);
}

}  // namespace net
