#pragma once
// The game session's table of synchronised objects: every networked object
// of an online game gets an object key that is the same on all machines,
// and the machine that owns an object sends its state once per sending
// period while the others keep the newest state per sender and hand it to
// their copy every frame.
//
// Keys: only the host hands them out, from 101 (the counter is 100 after
// Clear): an object k, its live direct parts k + 1, k + 2 ... in child
// order. The unique-key exchange (UniqueKeyExchange.h) sends the host's
// {UniqueKey, key} pairs; a guest binds a pair to its own object of the same
// UniqueKey in its frame step and numbers the parts the same way.
//
// Object-state message (channel 3, kind 3, code 0x3300, unreliable): the
// sender's 16-bit counter as an integer item, then {object key as an
// integer item, state as a byte block} to the end. A block whose 13-bit
// length is negative or runs past the message ends the message; one above
// 2048 bytes is skipped. A receiver stores a state only for an object whose
// receive bit is set, per sender slot: the sender's first state, then each
// whose sequence is newer (s > t, or t > 50000 and s < 10000 after a wrap);
// a state holding a non-finite number is treated as absent.
//
// Sending, once per period of the session manager's tick: a budget of
// 450 - max(used - 150, 0) bytes, used = the period's event bytes + bytes
// carried from the last frame + key-pair bytes; over 350 used, the excess is
// carried; under 20 nothing goes. Objects wait in 17 priority buckets (level
// 0 first, reset level 12); when one message went out the rest move one
// bucket forward. A congested channel (more than 3 resends or a peak above
// 9000 bytes) suspends sending and applying for the frame. The period's
// messages leave at once (the channel flushed), not collected with others
// for up to its 90 ms.
//
// Threads: the main thread flushes, binds, applies and sends; the session
// worker's key exchange reads and writes the key maps under
// "server_side_mutex". `objects`, `holders`, `queuedDeletes` and the counter
// change only on the main thread, which reads them without the lock.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <iterator>
#include <list>
#include <map>
#include <vector>

#include "base/data/SerialStream.h"
#include "base/handles/SmartPtr.h"
#include "base/threads/SpinLock.h"
#include "game/objects/NetworkObject.h"
#include "game/objects/sync/ObjectKeys.h"
#include "net/session/Users.h"

namespace xgs::game {
class SceneObject;
}

namespace net {

class Transmit;
class TransmitBuffer;

// The order of the table's maps: words 0 and 1 as one unsigned 64-bit
// number (word 0 low), then words 2 and 3 the same way, then the fifth field.
struct UniqueKeyLess {
    bool operator()(const UniqueKey& x, const UniqueKey& y) const;
};

// The description of one object and its live parts when it was posted.
struct SyncObjectDesc {
    // Parts of parts are described this deep, no deeper.
    static constexpr int32_t kMaxDepth = 8;

    xgs::game::SceneObject* object = nullptr;
    NetworkObject* network = nullptr;
    tpk::ut::WeakPtr<xgs::game::SceneObject> handle;
    std::vector<tpk::ut::SmartPtr<SyncObjectDesc>> children;

    static tpk::ut::SmartPtr<SyncObjectDesc> Build(const tpk::ut::WeakPtr<xgs::game::SceneObject>& object,
                                                   int32_t depth = 0);
    // The object while it lives (a strong handle), else empty.
    tpk::ut::SmartPtr<xgs::game::SceneObject> Lock() const { return handle.Lock(); }
    // The live object's record, when it is a network object with one.
    NetworkInfo* LiveRecord() const;
};
using SyncObjectDescPtr = tpk::ut::SmartPtr<SyncObjectDesc>;

// The receive store of one object: per sender slot the newest sequence and
// the state not yet applied.
class ObjectHolder {
public:
    explicit ObjectHolder(SyncObjectDescPtr desc);
    // False when the state was dropped (unknown sender, old sequence).
    bool Store(const UserAddress& sender, uint16_t sequence, tpk::ut::SmartPtr<tpk::SerialStream> state);
    // Hands the stored states to a live, controllable object whose receive
    // bit is set; the number applied.
    int32_t Apply();
    size_t SlotCount() const { return m_slots.size(); }
    uint16_t SequenceOf(size_t slot) const { return slot < m_slots.size() ? m_slots[slot].sequence : 0; }
    bool HasState(size_t slot);
    const SyncObjectDescPtr& GetDesc() const { return m_desc; }

    // Accept s after t: newer, or the 16-bit counter wrapped.
    static bool IsNewer(uint16_t s, uint16_t t) { return s > t || (t > 50000 && s < 10000); }

private:
    struct Slot {
        uint16_t sequence = 0;
        bool seen = false;  // a state of this sender was taken
        tpk::ut::SmartPtr<tpk::SerialStream> state;
    };
    std::vector<Slot> m_slots;
    SyncObjectDescPtr m_desc;
    tpk::th::NamedLock m_lock{"object_holder"};
};
using ObjectHolderPtr = tpk::ut::SmartPtr<ObjectHolder>;

// Every number item (float, half, packed-vector length) of a state is finite.
// False also for a state that does not read as items to its end.
bool IsFiniteState(const tpk::SerialStream& state);
// Steps over every item of the stream (integers, blocks, floats, packed
// vectors); true when it reached the end. finite is cleared by a non-finite
// float or vector length.
bool WalkSerialItems(const tpk::SerialStream& state, bool& finite);

class SyncObjectTable {
public:
    static constexpr int32_t kKeyCounterStart = 100;
    static constexpr int32_t kBuckets = 17;
    static constexpr int32_t kBudgetBytes = 450;
    static constexpr int32_t kFreeBytes = 150;
    static constexpr int32_t kCarryAboveBytes = 350;
    static constexpr int32_t kMinBudgetBytes = 20;
    static constexpr int32_t kKeyPairBytes = 24;
    static constexpr uint64_t kKeyThresholdBytes = 200;
    static constexpr int32_t kMaxKeyMessages = 2;
    static constexpr int32_t kThrottleResends = 3;
    static constexpr int32_t kThrottlePeakBytes = 9000;
    static constexpr uint64_t kStateReserveBytes = 544;
    static constexpr int32_t kMaxStateBytes = 2048;
    static constexpr int32_t kStateKind = 3;
    static constexpr int32_t kKeyKind = 1;
    // Received key pairs waiting for their objects at most.
    static constexpr size_t kMaxReceivedKeys = 65536;
    // A pair just sent goes again, unreliably, this many runs of the
    // exchange (200 ms each) after its own: a reliable message lost twice is
    // resent only after 0.7 s and 1.7 s more, while the guest's copy of the
    // object stands, and a guest whose game starts later than the host's
    // drops what comes unreliably before; the repeats reach 3.2 s. They are
    // not counted in the state budget (two messages a run at most).
    static constexpr int32_t kKeyRepeatRuns[] = {1, 2, 3, 4, 6, 8, 10, 13, 16};
    static constexpr size_t kKeyRepeats = std::size(kKeyRepeatRuns);
    // Pairs waiting for their repeats at most (the oldest give way: their
    // reliable message still arrives).
    static constexpr size_t kMaxRepeatedKeys = 256;

    // What the game gives one frame step.
    struct Frame {
        int32_t eventBytes = 0;
        bool newPeriod = false;
        // The facade's request queue lets states go.
        bool statesMayBeSent = true;
        // A channel to every playing member (empty: nobody to send to).
        std::function<tpk::ut::SmartPtr<Transmit>()> channel;
    };
    // What a frame step did (for traces and tests).
    struct FrameResult {
        bool throttled = false;
        int32_t budget = 0;
        int32_t bucketed = 0;
        int32_t applied = 0;
        int32_t messages = 0;
    };

    SyncObjectTable() = default;
    SyncObjectTable(const SyncObjectTable&) = delete;
    SyncObjectTable& operator=(const SyncObjectTable&) = delete;

    // Any thread.
    void QueuePost(const SyncObjectDescPtr& desc);
    // Main thread: registers the queued posts (keys assigned when host) and
    // removes the queued deletes.
    void FlushRequests(bool host);
    void PostObject(const SyncObjectDescPtr& desc, bool assignKeys);
    // Main thread, the game's first frame step: send and receive bits follow
    // a change of owner.
    void RefreshAuthority();
    // Main thread: after the game's flush. Binds received keys, then the
    // budget, apply and send steps.
    FrameResult Update(const Frame& frame);

    // The key exchange (worker): the new keys into the buffer (at most two
    // messages past the threshold in one call), and received pairs.
    void SendNewKeys(TransmitBuffer& buffer);
    // The worker, before SendNewKeys (a call is a run): the pairs of
    // earlier runs whose repeat is due, again (an unreliable buffer), those
    // repeated least so far first, at most two messages past the threshold
    // a call, the rest in a later run; a pair whose object is gone is
    // dropped from the repeats.
    void SendRepeatedKeys(TransmitBuffer& buffer);
    // A pair for a key already bound here (a repeat) is passed over.
    void ReceiveKeys(tpk::SerialStream& stream);

    // Main thread: one object-state message from the member of that address.
    void ReceiveObjectStates(const UserAddress& sender, const uint8_t* payload, uint32_t length);

    tpk::ut::WeakPtr<xgs::game::SceneObject> FindObjectByKey(int32_t key);
    // The key was bound and its object is no longer registered.
    bool IsObjectGone(int32_t key);
    SyncObjectDescPtr FindSyncObject(const NetworkObject& object);
    ObjectHolderPtr FindObjectHolder(const UniqueKey& key);
    // Keys back from 101, every list and map emptied (the byte counts kept).
    void Clear();

    int32_t GetKeyCounter();
    int32_t GetCarriedBytes() const { return m_carriedBytes; }
    int32_t GetKeyBytes();
    uint16_t GetStateCounter() const { return m_objectStateCounter; }
    size_t NewKeyCount();
    size_t ReceivedKeyCount();
    size_t RepeatedKeyCount();
    size_t ObjectCount() const { return m_objects.size(); }

private:
    void RegisterObject(const SyncObjectDescPtr& desc, NetworkInfo& record);
    void BindReceivedKeys();
    // The live record of a registered object (m_lock held), with its
    // description when asked; null when the key is not registered or its
    // object went.
    NetworkInfo* LiveRecordOf(const UniqueKey& key, const SyncObjectDesc** desc = nullptr) const;
    // A pair just sent, queued for its repeats (the oldest give way).
    void QueueRepeats(const UniqueKey& key);
    int32_t SendStates(const Frame& frame, std::vector<NetworkInfo*> (&buckets)[kBuckets], int32_t budget);

    tpk::th::NamedLock m_lock{"server_side_mutex"};
    std::vector<SyncObjectDescPtr> m_queuedPosts;
    std::vector<UniqueKey> m_queuedDeletes;
    std::map<int32_t, UniqueKey> m_receivedKeys;
    std::map<int32_t, UniqueKey> m_keyBindings;
    std::list<UniqueKey> m_newKeys;
    struct RepeatedKey {
        UniqueKey key;
        uint32_t firstRun = 0;
        size_t next = 0;  // into kKeyRepeatRuns
    };
    std::deque<RepeatedKey> m_repeatedKeys;
    // Runs of SendRepeatedKeys.
    uint32_t m_exchangeRun = 0;
    uint16_t m_objectStateCounter = 0;
    std::map<UniqueKey, SyncObjectDescPtr, UniqueKeyLess> m_objects;
    std::map<UniqueKey, ObjectHolderPtr, UniqueKeyLess> m_holders;
    int32_t m_keyCounter = kKeyCounterStart;
    int32_t m_keyBytes = 0;
    int32_t m_carriedBytes = 0;
};

}  // namespace net
