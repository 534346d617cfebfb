#pragma once
// The network side of a scene object: what the game session's sync-object
// table asks of it (its state, its separately synchronised parts, who
// controls it) and the record the online facade gives it when it registers
// the object (its unique key, its object key, its place in the sending
// order). GameObjectBase carries it as its second base; so do the other
// scene objects that take part in online play.
//
// The defaults are those of an object without a sync state: it writes
// nothing, has no parts and leaves the control to whoever hosts. An object
// without a record is not networked: it sends nothing and its messages pass
// unchanged.
//
// Main thread only (the table's frame step, the message hooks). The record
// is shared between the object and the table's sending order; it lives as
// long as the object.
#include <cstdint>

#include "base/handles/SmartPtr.h"
#include "game/objects/sync/ObjectKeys.h"

class ObjectGenerator;

namespace tpk {
class SerialStream;
}
namespace xgs::game {
class SceneObject;
}

namespace net {

class NetworkObject;

// The record of a networked object.
class NetworkInfo {
public:
    static constexpr int32_t kStartLevel = 12;
    // Bit 0 of flags: made at run time, so its state is sent periodically;
    // a map object (bit clear) travels only by events and damage.
    static constexpr uint32_t kMadeAtRunTime = 0x1;

    virtual ~NetworkInfo() = default;
    // The countdown lowered by n, not below 0 (a remote damage lowers it by
    // 16 so that the object's state goes at the next pass).
    virtual void Consume(int32_t n) { level = level - n > 0 ? level - n : 0; }
    bool IsMadeAtRunTime() const { return (flags & kMadeAtRunTime) != 0; }

    UniqueKey key;
    // The session's key; -1 until the game session has posted the object.
    int32_t objectKey = -1;
    uint32_t flags = kMadeAtRunTime;
    // Sending countdown and its reload value.
    int32_t level = kStartLevel;
    int32_t resetLevel = kStartLevel;
    NetworkObject* owner = nullptr;
};
using NetworkInfoPtr = tpk::ut::SmartPtr<NetworkInfo>;

class NetworkObject {
public:
    // A temporary network state the object holds while it handles one
    // message (the remote damage's rate); its destructor undoes it.
    class StateBase {
    public:
        virtual ~StateBase() = default;
    };
    using StatePtr = tpk::ut::SmartPtr<StateBase>;

    // Bits of networkFlags.
    static constexpr uint32_t kReceive = 0x01;  // another peer controls the object; this copy follows it
    static constexpr uint32_t kSend = 0x02;     // this peer controls it and sends its state
    enum AuthorityLevel : int32_t { kNobody = 0, kOtherMachine = 1, kThisMachine = 2 };

    NetworkObject();
    virtual ~NetworkObject();

    // Called when the game session has posted the object as a sync object.
    virtual void OnSyncRegistered() {}
    // False keeps the object out of sending, applying states and events.
    virtual bool IsControllable() { return true; }
    // True with bytes written when there is a state to send.
    virtual bool SerializeState(tpk::SerialStream& state) {
        (void)state;
        return false;
    }
    virtual void DeserializeState(tpk::SerialStream& state) { (void)state; }
    // The separately synchronised parts of a multi-part object, in order.
    virtual int32_t GetSubObjectCount() { return 0; }
    virtual tpk::ut::WeakPtr<xgs::game::SceneObject> GetSubObject(int32_t index) {
        (void)index;
        return {};
    }
    // The object generator a generator event names by its child index (an
    // object that spawns others); null for any index it does not have.
    virtual ObjectGenerator* GetChild(int32_t index) {
        (void)index;
        return nullptr;
    }
    // Just before each DeserializeState of a received state: keeps the
    // average interval between states and its ratio to the last interval.
    virtual void OnSyncReceived();
    // How strongly this peer claims control (AuthorityLevel).
    virtual int32_t Authority() const { return kNobody; }
    // How often a copy was put on the received place at once instead of
    // walking there (0 for an object that follows smoothly or not at all):
    // between two snaps a copy moves without a jump.
    virtual int32_t SyncSnapCount() const { return 0; }

    NetworkInfo* GetInfo() const { return info.Get(); }
    bool IsRemoteCopy() const { return (networkFlags & kReceive) != 0; }

    // The timing step of OnSyncReceived with a counter reading and the
    // counter's ticks per second (a frequency of 0 changes nothing):
    // average = 0.5 x interval + 0.5 x old average; ratio = average / interval
    // (0 when either is 0).
    void RecordSyncAt(uint64_t counter, uint64_t frequency);
    // How many network objects were made so far, in 8 bits (every
    // construction adds one); some objects start their serial counter there.
    static uint8_t CreationCounter();
    // The counter OnSyncReceived reads (nanoseconds, monotonic).
    static uint64_t ReadCounter();
    static constexpr uint64_t kCounterFrequency = 1000000000ull;

    // Filled by the hook before a remote damage, emptied by the hook after it.
    StatePtr networkState;
    uint32_t networkFlags = 0;
    NetworkInfoPtr info;
    uint64_t lastSyncTime = 0;
    float averageSyncInterval = 1.0f;  // seconds
    float intervalRatio = 1.0f;
};

// Gives the object a new record with the key (replacing any earlier one).
NetworkInfo& AttachNetworkInfo(NetworkObject& object, const UniqueKey& key);

}  // namespace net
