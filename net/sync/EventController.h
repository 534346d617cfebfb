#pragma once
// The game event channel of one communicating session: the game session's
// controller works on channel 3 (message code 0x3400), the room session's on
// channel 2 (0x2400).
//
// A peer that sends an event creates a local event object (an EventBase of
// the kind's registered factory), writes a compact record for it into a
// buffered message and sends it to every other member. A receiver recreates
// an event of the same kind under the same key {serial, sender} and feeds it
// the record. Events stay in the pending table until they finish or time out.
//
// Record (serial-stream items, back to back, nothing else in a message):
// kind (int), serial (int; negated for a re-post), revision (int8), payload
// (one byte block). A reader stops at the first item that fails and at a
// block longer than kMaxPayload (the rest of the message is dropped); a
// record of a kind without factory is skipped. Records read before stay.
//
// Bounds of what a peer can make the controller hold: at most
// kMaxPendingPerSender pending events of one kind from one sender (a record
// that would make one more is refused), at most kMaxRecordsPerEvent records
// waiting for one event's next update and kMaxRecordsPerSender records of
// one sender between two updates (each record becomes a job on the main
// thread); refusals are counted
// (GetRefusedCount) and traced at most once a second. An event without a
// timeout of its own may still expire after a quiet time (EventBase), which
// ends it without marking the controller timed out.
//
// Threads: Post, PostUnreliable and Repost on the main thread (a re-post also
// inside Execute on the session worker); OnReceive (Receive) and Update (the
// idle job "EventControllerr") on the session worker. Locks: "event" guards
// the pending table, the factory table, the finished list and event creation
// (the mode-0 Execute runs under it); "post" the reliable writer, "udp_ev"
// the unreliable writer; each entry's "event_receive" its received records.
// Modes 1 to 3 run with no controller lock held; "event" is never held while
// "post" or "udp_ev" is taken. Ownership: the session holds the controller;
// the controller holds pending entries, which hold their events; an event
// keeps a plain pointer to its controller (events never outlive it: only the
// controller and the session's jobs hold them, and jobs keep weak handles or
// copies of payloads). Times in milliseconds of the online clock.
#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/data/SerialStream.h"
#include "base/handles/SmartPtr.h"
#include "base/threads/SpinLock.h"
#include "net/session/GameSessionLinks.h"
#include "net/session/Users.h"

namespace net {

class ISession;
class ICommunicate;
class EventController;
class TransmitBuffer;

// The sender id of events this peer originates (all bits set).
inline constexpr uint64_t kLocalUserId = 0xFFFFFFFFFFFFFFFFull;
// A member address as the event keys carry it: id in the high half, slot in
// the low half, so kNoUserAddress packs to kLocalUserId.
inline uint64_t PackUserId(const UserAddress& address) {
    return (static_cast<uint64_t>(address.id) << 32) | static_cast<uint32_t>(address.slot);
}
inline UserAddress UnpackUserId(uint64_t sender) {
    return UserAddress{static_cast<uint32_t>(sender >> 32), static_cast<int32_t>(static_cast<uint32_t>(sender))};
}

struct EventKey {
    int32_t serial = 0;
    uint64_t sender = kLocalUserId;

    // By sender, then by serial as a signed number.
    bool operator<(const EventKey& other) const {
        return sender != other.sender ? sender < other.sender : serial < other.serial;
    }
    bool operator==(const EventKey&) const = default;
};

// Base of every event kind. Only factories create events. The finished flag
// is the game event's done bit (GameSessionLinks.h), so a synchronisation
// point's MarkDone finishes its event; a reply is a re-post.
class EventBase : public GameEvent {
public:
    static constexpr int32_t kNoTimeout = -1;
    enum Mode : int32_t { kCreated = 0, kDelivered = 1, kTick = 2, kTimedOut = 3 };

    struct InitParam {
        EventKey key;
        int16_t kind = 0;
        EventController* controller = nullptr;
        bool local = false;
        tpk::ut::SmartPtr<EventBase>* handle = nullptr;
    };

    class FactoryBase {
    public:
        virtual ~FactoryBase() = default;
        virtual int16_t TypeId() const = 0;
        // Builds the event, stores its first handle in the param's slot and
        // returns it.
        virtual tpk::ut::SmartPtr<EventBase> Create(const InitParam& param) = 0;

    protected:
        // The common part of every Create.
        template <typename E>
        static tpk::ut::SmartPtr<EventBase> Make(const InitParam& param, int32_t timeoutMs) {
            tpk::ut::SmartPtr<EventBase> made(new E(param, timeoutMs));
            made->m_self = made;
            if (param.handle) *param.handle = made;
            return made;
        }
    };

    EventBase(const InitParam& param, int32_t timeoutMs);
    ~EventBase() override = default;

    // An event that never finishes by itself may still end after this many
    // milliseconds without a record or a re-post: kNoTimeout keeps it for
    // the session's life. Its end is quiet: the controller is not marked
    // timed out.
    virtual int32_t GetExpiryMs() const { return kNoTimeout; }

    // One step of the event's life; returns size. sender: the record's
    // sender (mode 1 only), else null.
    virtual uint64_t Execute(const uint64_t* sender, int32_t mode, const uint8_t* data, uint64_t size) = 0;

    // A re-post of this event with the message's bytes (GameEvent).
    bool Reply(const tpk::SerialStream& message) override;

    bool IsFinished() const { return IsDone(); }
    void SetFinished() { MarkDone(); }
    bool IsLocal() const { return m_local; }
    int32_t GetRevision() const { return m_revision; }
    void SetRevision(int32_t revision) { m_revision = revision; }
    int16_t GetKind() const { return m_kind; }
    const EventKey& GetKey() const { return m_key; }
    EventController* GetController() const { return m_controller; }
    tpk::ut::WeakPtr<EventBase> GetWeakHandle() const { return m_self; }
    uint64_t GetLastActivity() const { return m_lastActivity.load(); }
    void Touch();
    int32_t GetTimeout() const { return m_timeoutMs; }
    bool HasNoTimeout() const { return m_noTimeout; }

private:
    bool m_local;
    int32_t m_revision = 0;
    int16_t m_kind;
    EventKey m_key;
    EventController* m_controller;
    tpk::ut::WeakPtr<EventBase> m_self;
    // What a reply from outside the controller's own update goes through
    // (empty for a controller nobody shares).
    tpk::ut::WeakPtr<EventController> m_owner;
    std::atomic<uint64_t> m_lastActivity{0};
    int32_t m_timeoutMs;
    bool m_noTimeout;
};
using EventPtr = tpk::ut::SmartPtr<EventBase>;

class EventController final : public EventControllerBase {
public:
    static constexpr int32_t kSerialLimit = 0x7FFFFFFF;
    static constexpr uint64_t kFlushThreshold = 250;
    static constexpr int32_t kMaxPayload = 1500;
    static constexpr const char16_t* kTimeoutText = u"timeout event";
    // Pending events of one kind from one sender, at most.
    static constexpr uint32_t kMaxPendingPerSender = 256;
    // Received records that wait for one event's next update, at most, and
    // records of one sender taken between two updates.
    static constexpr size_t kMaxRecordsPerEvent = 64;
    static constexpr uint32_t kMaxRecordsPerSender = 512;
    static constexpr int32_t kRefusalTraceMs = 1000;

    struct ReceivedRecord {
        int8_t revision = 0;
        std::vector<uint8_t> payload;
        uint64_t sender = kLocalUserId;
    };
    struct PendingEvent {
        EventPtr event;
        tpk::th::NamedLock lock{"event_receive"};
        std::vector<ReceivedRecord> records;
    };
    using EntryPtr = std::shared_ptr<PendingEvent>;

    // Made by the session when it starts; a session already gone sets the
    // stop flag at once.
    EventController(const tpk::ut::WeakPtr<ISession>& session, int32_t channel);
    ~EventController() override;

    void RegisterFactory(const std::shared_ptr<EventBase::FactoryBase>& factory);
    bool HasFactory(int16_t kind);

    // The new local event's entry; empty (traced, no event made) when the
    // kind has no factory or the payload is over kMaxPayload or makes a
    // record over the writer's message limit.
    EntryPtr Post(int16_t kind, const uint8_t* data, uint64_t size);
    EntryPtr PostUnreliable(int16_t kind, const uint8_t* data, uint64_t size);
    bool Repost(EventBase* event, const uint8_t* data, uint64_t size);
    EntryPtr CreateEvent(const EventKey& key, int16_t kind, bool local);
    bool WriteRecord(EventBase& event, const uint8_t* data, uint64_t size, bool negate);
    // One received message of this controller's code.
    void OnReceive(uint64_t sender, const uint8_t* bytes, uint64_t size);
    // One pass (the idle job); the stop flag.
    int32_t Update();
    // The session's host test; false when the session is gone.
    bool TestSession();

    // One record's items appended to a stream; false (the stream unchanged)
    // for a payload over kMaxPayload.
    static bool EncodeRecord(tpk::SerialStream& stream, int16_t kind, int32_t serial, int32_t revision,
                             const uint8_t* data, uint64_t size);

    // The session layer's receiver and the game session's frame.
    void Receive(const UserAddress& context, int32_t& result, uint32_t header, const uint8_t* payload,
                 uint32_t length) override;
    int32_t TakeWrittenBytes() override;
    GameEventPtr NewEvent(int32_t kind, const tpk::SerialStream& message) override;

    // Its own shared handle, for the events' replies (set by whoever makes it shared).
    void SetSelf(const tpk::ut::WeakPtr<EventController>& self) { m_self = self; }
    const tpk::ut::WeakPtr<EventController>& GetSelf() const { return m_self; }

    // The session of the controller while it lives.
    tpk::ut::SmartPtr<ICommunicate> LockSession() const;
    size_t PendingCount();
    bool HasPending(const EventKey& key);
    // The pending entry of a key (empty when none); its records are guarded
    // by its own lock.
    EntryPtr FindEntry(const EventKey& key);
    int32_t PeekNextSerial() const { return m_serial; }
    void SetNextSerial(int32_t serial) { m_serial = serial; }
    bool HasTimedOut() const { return m_timedOut.load(); }
    const std::u16string& GetStatusText() const { return m_status; }
    // Records dropped by the reader (bad items, long blocks, unknown kinds).
    uint64_t GetRejectedCount() const { return m_rejected.load(); }
    // Records refused by the bounds, and events ended by their expiry.
    uint64_t GetRefusedCount() const { return m_refused.load(); }
    uint64_t GetExpiredCount() const { return m_expired.load(); }
    // Pending events a remote sender made, of one kind.
    uint32_t PendingFrom(uint64_t sender, int16_t kind);

protected:
    void StepEvents(StepRecord& record) override;

private:
    int32_t TakeSerial();
    EntryPtr Send(int16_t kind, const uint8_t* data, uint64_t size, bool unreliable);
    bool AppendRecord(tpk::SerialStream& stream, const EventBase& event, int32_t serial, const uint8_t* data,
                      uint64_t size);
    enum class Refusal { kBroken, kNoKind, kAtCap, kRecordsFull, kSenderFull };
    // Counts one refused or rejected record; traces it and what piled up
    // since the last line at most once a second.
    void Refuse(Refusal why, int32_t kind, uint64_t sender);
    // The pending table's entry was added or left (under "event").
    void CountIn(const EventKey& key, int16_t kind);
    void CountOut(const EventKey& key, int16_t kind);

    int32_t m_serial = 1;
    tpk::th::NamedLock m_eventLock{"event"};
    std::map<EventKey, EntryPtr> m_pending;
    std::map<int16_t, std::shared_ptr<EventBase::FactoryBase>> m_factories;
    std::vector<EventKey> m_finished;
    tpk::th::NamedLock m_postLock{"post"};
    std::unique_ptr<TransmitBuffer> m_reliable;
    tpk::th::NamedLock m_udpLock{"udp_ev"};
    std::unique_ptr<TransmitBuffer> m_unreliable;
    tpk::ut::WeakPtr<ISession> m_session;
    tpk::ut::WeakPtr<EventController> m_self;
    [[maybe_unused]] uint16_t m_messageId;
    std::atomic<uint32_t> m_sentBytes{0};
    std::atomic<bool> m_timedOut{false};
    std::u16string m_status;
    std::atomic<uint64_t> m_rejected{0};
    std::atomic<uint64_t> m_refused{0};
    std::atomic<uint64_t> m_expired{0};
    // Under "event": pending events per remote sender and kind.
    std::map<std::pair<uint64_t, int16_t>, uint32_t> m_perSender;
    // Under "event": records taken from each sender since the last update.
    std::map<uint64_t, uint32_t> m_takenSinceUpdate;
    // Under "trace": the last refusal trace and what was refused since.
    tpk::th::NamedLock m_traceLock{"event_trace"};
    uint64_t m_lastTrace = 0;
    uint64_t m_untraced = 0;
    uint64_t m_expiredUntraced = 0;
};

}  // namespace net
