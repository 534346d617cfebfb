/*
 * Carries events between peers: a local event is created and its payload written as a record to
 * all peers, while received records are matched to events by serial and sender, and create an
 * event when none is pending. Both ways fill m_pending, which Update works through. Receiving only
 * queues records on their entry; Update delivers them, ticks or times out the events and pushes
 * out what the writers still hold. m_eventLock guards the maps, each entry's own lock its record
 * queue, and m_postLock and m_udpLock the reliable and the unreliable writer.
 */
#include "net/sync/EventController.h"

#include "base/text/DebugPrint.h"
#include "net/session/Clock.h"
#include "net/session/Session.h"
#include "net/session/SessionController.h"
#include "net/session/Transmit.h"

namespace net {

namespace {

uint64_t Now() { return GetClock().Counter(); }

// Milliseconds between two counter values, as the clock's frequency gives them.
int64_t MillisecondsSince(uint64_t then) {
    const uint64_t now = Now();
    // The counters are unsigned, so a moment later than now would wrap to a huge age and time an
    // event out at once; it counts as 0 instead.
    if (now <= then) return 0;
    // Dividing as double before scaling keeps the fraction and cannot overflow: a difference of
    // 25,000,000 at a frequency of 10,000,000 gives 2500 ms. The cast below drops any part of a
    // millisecond.
    const double ms = static_cast<double>(now - then) / static_cast<double>(GetClock().Frequency()) * 1000.0;
    return static_cast<int64_t>(ms);
}

// The largest message each writer may hand the session controller.
uint64_t MessageLimit(bool unreliable) {
    return unreliable ? SessionController::kMaxUnreliablePayload : SessionController::kMaxReliablePayload;
}

}  // namespace

// ---- EventBase ------------------------------------------------------------------------

EventBase::EventBase(const InitParam& param, int32_t timeoutMs)
    : m_local(param.local),
      m_kind(param.kind),
      m_key(param.key),
      m_controller(param.controller),
      m_owner(param.controller ? param.controller->GetSelf() : tpk::ut::WeakPtr<EventController>()),
      m_lastActivity(Now()),
      m_timeoutMs(timeoutMs),
      m_noTimeout(timeoutMs < 0) {}

// Restarts the quiet time that Update measures against the event's timeout or expiry. Delivering a
// record and replying both count as activity; a tick does not.
void EventBase::Touch() { m_lastActivity.store(Now()); }

// False when the controller is gone or the record could not be written. The reply goes out under
// the negated serial, see WriteRecord.
bool EventBase::Reply(const tpk::SerialStream& message) {
    // A synchronisation point may hold its event after the room let go of
    // the controller: then nothing is sent.
    const tpk::ut::SmartPtr<EventController> owner = m_owner.Lock();
    return owner && owner->Repost(this, message.Data(), message.Size());
}

// ---- EventController ------------------------------------------------------------------

EventController::EventController(const tpk::ut::WeakPtr<ISession>& session, int32_t channel)
    : EventControllerBase(channel), m_session(session), m_messageId(static_cast<uint16_t>(channel << 12 | 0x0400)) {
    // Without a live session the controller is finished from the start and neither writer exists,
    // which is why each use of m_reliable and m_unreliable tests for null.
    const tpk::ut::SmartPtr<ICommunicate> live = LockSession();
    if (!live) {
        Finish();
        return;
    }
    m_reliable = std::make_unique<TransmitBuffer>(live->CreateTransmitToAll(), kEventKind, kFlushThreshold, false);
    m_unreliable = std::make_unique<TransmitBuffer>(live->CreateTransmitToAll(), kEventKind, kFlushThreshold, true);
}

EventController::~EventController() {
    {
        // Each writer is released under the lock its users hold, so a send in progress ends first.
        // The inner scope gives up m_postLock before m_udpLock is taken; the two are not held
        // together here.
        tpk::th::ScopedLeave guard(m_postLock);
        m_reliable.reset();
    }
    tpk::th::ScopedLeave guard(m_udpLock);
    m_unreliable.reset();
}

// Null when the session has gone or is not an ICommunicate. Callers keep the result for the whole
// write, so the session cannot go away halfway through.
tpk::ut::SmartPtr<ICommunicate> EventController::LockSession() const {
    return tpk::ut::DynamicPointerCast<ICommunicate>(m_session.Lock());
}

void EventController::RegisterFactory(const std::shared_ptr<EventBase::FactoryBase>& factory) {
    if (!factory) return;
    tpk::th::ScopedLeave guard(m_eventLock);
    // A second factory with the same type id replaces the first; events already created are not
    // affected.
    m_factories[factory->TypeId()] = factory;
}

bool EventController::HasFactory(int16_t kind) {
    tpk::th::ScopedLeave guard(m_eventLock);
    return m_factories.count(kind) != 0;
}

int32_t EventController::TakeSerial() {
    // The unsigned compare catches negative values as well as those at the limit, so either
    // restarts the count at 1. Zero and negative serials are avoided because WriteRecord uses the
    // sign to mark replies.
    if (static_cast<uint32_t>(m_serial) >= static_cast<uint32_t>(kSerialLimit)) m_serial = 1;
    return m_serial++;
}

// Makes the event through the factory of its kind and runs its kCreated step, all under
// m_eventLock. OnReceive calls this with that lock already held, so the lock has to allow the same
// thread to enter twice. The result is empty when the kind has no factory or the factory made
// nothing.
EventController::EntryPtr EventController::CreateEvent(const EventKey& key, int16_t kind, bool local) {
    tpk::th::ScopedLeave guard(m_eventLock);
    const auto factory = m_factories.find(kind);
    if (factory == m_factories.end()) return {};
    EventPtr event;
    EventBase::InitParam param;
    param.key = key;
    param.kind = kind;
    param.controller = this;
    param.local = local;
    param.handle = &event;
    factory->second->Create(param);
    if (!event) return {};
    event->Execute(nullptr, EventBase::kCreated, nullptr, 0);
    auto entry = std::make_shared<PendingEvent>();
    entry->event = event;
    // An event that finished in its kCreated step is returned to the caller but not kept, so
    // Update does not visit it.
    if (!event->IsFinished()) {
        auto [at, added] = m_pending.insert_or_assign(key, entry);
        (void)at;
        // Only a new key is counted. Replacing an entry under the same key leaves one entry, and a
        // second count would never be taken back by CountOut.
        if (added && !local) CountIn(key, kind);
    }
    return entry;
}

// The per-sender counts cover pending remote events only. This and CountOut take no lock
// themselves; the caller holds m_eventLock.
void EventController::CountIn(const EventKey& key, int16_t kind) { ++m_perSender[{key.sender, kind}]; }

void EventController::CountOut(const EventKey& key, int16_t kind) {
    const auto it = m_perSender.find({key.sender, kind});
    if (it == m_perSender.end()) return;
    // Dropping the entry at zero keeps the map from growing with senders that have nothing pending
    // any more.
    if (--it->second == 0) m_perSender.erase(it);
}

uint32_t EventController::PendingFrom(uint64_t sender, int16_t kind) {
    tpk::th::ScopedLeave guard(m_eventLock);
    const auto it = m_perSender.find({sender, kind});
    return it == m_perSender.end() ? 0 : it->second;
}

// Counts one refused record and traces at most one line per kRefusalTraceMs. Broken records and
// unknown kinds go to m_rejected, records over a cap to m_refused.
void EventController::Refuse(Refusal why, int32_t kind, uint64_t sender) {
    (why == Refusal::kBroken || why == Refusal::kNoKind ? m_rejected : m_refused).fetch_add(1);
    tpk::th::ScopedLeave guard(m_traceLock);
    // Counted before the time check, so the next printed line includes the refusals that stayed
    // silent. With 40 silent ones, the line for the next reports 41, from all senders and for all
    // reasons, though it names only the latest.
    ++m_untraced;
    // Zero means nothing was traced yet, so the first refusal prints at once. Update's expiry line
    // uses the same m_lastTrace, so either kind of line holds back the other.
    if (m_lastTrace != 0 && MillisecondsSince(m_lastTrace) < kRefusalTraceMs) return;
    m_lastTrace = Now();
    const uint32_t member = UnpackUserId(sender).id;
    const unsigned long long count = static_cast<unsigned long long>(m_untraced);
    m_untraced = 0;
    switch (why) {
        case Refusal::kBroken:
            tpk::DebugPrint("EventController::OnReceive( broken record from member %u ; %llu refused since the last "
                            "line )\n",
                            member, count);
            break;
        case Refusal::kNoKind:
            tpk::DebugPrint("EventController::OnReceive( no event of kind %d from member %u ; %llu refused since the "
                            "last line )\n",
                            kind, member, count);
            break;
        case Refusal::kAtCap:
            tpk::DebugPrint("EventController::OnReceive( member %u has %u events of kind %d pending, the most it may ; "
                            "%llu refused since the last line )\n",
                            member, kMaxPendingPerSender, kind, count);
            break;
        case Refusal::kSenderFull:
            tpk::DebugPrint("EventController::OnReceive( member %u sent %u records since the last update, the most it "
                            "may ; %llu refused since the last line )\n",
                            member, kMaxRecordsPerSender, count);
            break;
        case Refusal::kRecordsFull:
            tpk::DebugPrint("EventController::OnReceive( %zu records of kind %d from member %u wait for one event ; "
                            "%llu refused since the last line )\n",
                            kMaxRecordsPerEvent, kind, member, count);
            break;
    }
}

EventController::EntryPtr EventController::Send(int16_t kind, const uint8_t* data, uint64_t size, bool unreliable) {
    const EventKey key{TakeSerial(), kLocalUserId};
    // A payload no record or message can carry makes no event: the caller
    // sees nothing was sent instead of an event the peers never get.
    tpk::SerialStream probe;
    // The probe is a complete record because the message limit applies to header and payload
    // together: a payload that just fits alone may not fit with its kind, serial and revision.
    if (!EncodeRecord(probe, kind, key.serial, 0, data, size) || probe.Size() > MessageLimit(unreliable)) {
        tpk::DebugPrint("EventController::Post( event of kind %d with %llu bytes refused )\n", kind,
                        static_cast<unsigned long long>(size));
        return {};
    }
    // The event exists before its record is written, since AppendRecord takes the kind and
    // revision from it. It becomes pending even if the session is gone and nothing can be written.
    EntryPtr entry = CreateEvent(key, kind, true);
    if (!entry) {
        tpk::DebugPrint("EventController::Post( no factory of kind %d )\n", kind);
        return entry;
    }
    if (!unreliable) {
        WriteRecord(*entry->event, data, size, false);
        m_sentBytes.fetch_add(static_cast<uint32_t>(size));
        return entry;
    }
    const tpk::ut::SmartPtr<ICommunicate> session = LockSession();
    if (session) {
        tpk::th::ScopedLeave guard(m_udpLock);
        if (m_unreliable) {
            // A transmit from the live session is set before each send, here and in WriteRecord
            // and Update, instead of relying on the one made in the constructor.
            m_unreliable->SetTransmit(session->CreateTransmitToAll());
            AppendRecord(m_unreliable->Stream(), *entry->event, key.serial, data, size);
            m_unreliable->Send(false);
        }
    }
    // Unreliable payloads weigh half in the byte count: 100 bytes add 50 here, where a reliable
    // post adds 100.
    m_sentBytes.fetch_add(static_cast<uint32_t>(size / 2));
    return entry;
}

EventController::EntryPtr EventController::Post(int16_t kind, const uint8_t* data, uint64_t size) {
    return Send(kind, data, size, false);
}

EventController::EntryPtr EventController::PostUnreliable(int16_t kind, const uint8_t* data, uint64_t size) {
    return Send(kind, data, size, true);
}

bool EventController::EncodeRecord(tpk::SerialStream& stream, int16_t kind, int32_t serial, int32_t revision,
                                   const uint8_t* data, uint64_t size) {
    if (size > static_cast<uint64_t>(kMaxPayload)) {
        tpk::DebugPrint("EventController::WriteRecord( payload of %llu bytes refused )\n",
                        static_cast<unsigned long long>(size));
        return false;
    }
    // The record is built apart and appended whole, so a failure on the way leaves no partial
    // record in the stream, which a receiver could not read past.
    tpk::SerialStream record;
    record.WriteInt(kind);
    record.WriteInt(serial);
    // Only the low 8 bits of the revision travel, and the receiver reads them as signed: 300
    // arrives as 44 and 200 as -56.
    record.WriteInt8(static_cast<int8_t>(revision & 0xFF));
    if (!record.WriteBytes(data, static_cast<size_t>(size))) return false;
    return stream.Append(record);
}

// Adds one record to a writer's stream; the caller holds that writer's lock. The stream's address
// tells which writer it belongs to, and with it the limit, so a stream that is not the unreliable
// writer's is treated as the reliable one.
bool EventController::AppendRecord(tpk::SerialStream& stream, const EventBase& event, int32_t serial,
                                   const uint8_t* data, uint64_t size) {
    tpk::SerialStream record;
    if (!EncodeRecord(record, event.GetKind(), serial, event.GetRevision(), data, size)) return false;
    const bool unreliable = &stream == (m_unreliable ? &m_unreliable->Stream() : nullptr);
    const uint64_t limit = MessageLimit(unreliable);
    if (record.Size() > limit) {
        // A record no message can carry would be cut by the transport.
        tpk::DebugPrint("EventController::WriteRecord( record of %llu bytes is over the message limit )\n",
                        static_cast<unsigned long long>(record.Size()));
        return false;
    }
    TransmitBuffer* writer = unreliable ? m_unreliable.get() : m_reliable.get();
    // Records are not split across messages. With a limit of 1000 and 900 bytes waiting, a record
    // of 200 makes the writer send those 900 first and then starts the next message.
    if (writer && stream.Size() + record.Size() > limit) writer->Send(true);
    return stream.Append(record);
}

bool EventController::WriteRecord(EventBase& event, const uint8_t* data, uint64_t size, bool negate) {
    const tpk::ut::SmartPtr<ICommunicate> session = LockSession();
    if (!session) return false;
    const int32_t serial = event.GetKey().serial;
    // Replies carry the serial negated, so an answer to event 7 travels as -7. A serial that is
    // already negative stays as it is, so negating twice cannot turn a reply back into a plain
    // record.
    const int32_t written = negate ? (serial > 0 ? -serial : serial) : serial;
    tpk::th::ScopedLeave guard(m_postLock);
    if (!m_reliable) return false;
    m_reliable->SetTransmit(session->CreateTransmitToAll());
    const bool appended = AppendRecord(m_reliable->Stream(), event, written, data, size);
    m_reliable->Send(false);
    return appended;
}

bool EventController::Repost(EventBase* event, const uint8_t* data, uint64_t size) {
    if (!event) return false;
    // Touched before the write, so even a reply that could not be written extends the event's
    // quiet time.
    event->Touch();
    return WriteRecord(*event, data, size, true);
}

void EventController::Receive(const UserAddress& context, int32_t& result, uint32_t header, const uint8_t* payload,
                              uint32_t length) {
    (void)result;
    (void)header;
    OnReceive(PackUserId(context), payload, length);
}

void EventController::OnReceive(uint64_t sender, const uint8_t* bytes, uint64_t size) {
    if (!bytes || size == 0) return;
    tpk::SerialStream stream(bytes, static_cast<size_t>(size));
    // One message may hold several records back to back. A refused record is skipped and the loop
    // goes on; only a broken one ends it.
    while (stream.Cursor() < stream.Size()) {
        const int64_t kind = stream.ReadInt();
        const int64_t serial = stream.ReadInt();
        const int64_t revision = stream.ReadInt();
        tpk::SerialStream payload;
        const bool block = !stream.IsFailed() && stream.ReadBytes(payload);
        // The ranges are checked on the wide values, before the casts below: a kind of 65537 would
        // otherwise be cut to 1 and reach another kind's factory.
        if (stream.IsFailed() || !block || kind < INT16_MIN || kind > INT16_MAX || serial < INT32_MIN ||
            serial > INT32_MAX || payload.Size() > static_cast<uint64_t>(kMaxPayload)) {
            // Nothing after a broken item can be trusted to start a record.
            Refuse(Refusal::kBroken, -1, sender);
            return;
        }
        const EventKey key{static_cast<int32_t>(serial), sender};
        const int16_t kind16 = static_cast<int16_t>(kind);
        EntryPtr entry;
        // This reason stands when no factory knows the kind and also when the factory made no
        // event.
        Refusal refusal = Refusal::kNoKind;
        {
            // Lookup, caps and creation happen under one hold of the lock, so the counts cannot
            // change between the check and the new event.
            tpk::th::ScopedLeave guard(m_eventLock);
            uint32_t& taken = m_takenSinceUpdate[sender];
            const auto found = m_pending.find(key);
            // The sender's budget comes first, so a sender over it is refused even for events
            // already pending. It starts afresh with each Update.
            if (taken >= kMaxRecordsPerSender) {
                refusal = Refusal::kSenderFull;
            } else if (found != m_pending.end()) {
                entry = found->second;
            } else if (m_factories.count(kind16) != 0) {
                // This cap is on new events only; further records for a pending event are taken
                // above without looking at it.
                const auto counted = m_perSender.find({sender, kind16});
                if (counted != m_perSender.end() && counted->second >= kMaxPendingPerSender)
                    refusal = Refusal::kAtCap;
                else
                    entry = CreateEvent(key, kind16, false);
            }
            if (entry) ++taken;
        }
        if (!entry) {
            Refuse(refusal, kind16, sender);
            continue;
        }
        // The event lock is already released here. The shared entry keeps itself alive, and Update
        // can work on other events while this queue is filled.
        tpk::th::ScopedLeave guard(entry->lock);
        if (entry->records.size() >= kMaxRecordsPerEvent) {
            // Left before the refusal is traced, so the entry's lock is not held while waiting for
            // the trace lock or printing.
            guard.Leave();
            Refuse(Refusal::kRecordsFull, kind16, sender);
            continue;
        }
        ReceivedRecord record;
        record.revision = static_cast<int8_t>(revision);
        // The bytes are copied because the payload stream ends with this pass of the loop, while
        // the record waits for the next Update.
        record.payload.assign(payload.Data(), payload.Data() + payload.Size());
        record.sender = sender;
        entry->records.push_back(std::move(record));
    }
}

void EventController::StepEvents(StepRecord& record) {
    (void)record;
    Update();
}

int32_t EventController::Update() {
    std::vector<EntryPtr> entries;
    {
        tpk::th::ScopedLeave guard(m_eventLock);
        // Events that finished in the previous Update are removed only now. Until then their key
        // stays pending, so a late record finds the old entry instead of creating the event again.
        for (const EventKey& key : m_finished) {
            const auto it = m_pending.find(key);
            if (it == m_pending.end()) continue;
            // Counted out before the erase, which ends the iterator the kind is read from. Local
            // events were not counted in, so they are skipped.
            if (!it->second->event->IsLocal()) CountOut(key, it->second->event->GetKind());
            m_pending.erase(it);
        }
        m_finished.clear();
        m_takenSinceUpdate.clear();
        // The events are stepped from a copy of the list without m_eventLock, so an event's
        // Execute may post or look up events. Those created meanwhile get their first step in the
        // next Update.
        entries.reserve(m_pending.size());
        for (const auto& pending : m_pending) entries.push_back(pending.second);
    }
    std::vector<EventKey> finished;
    uint64_t expired = 0;
    for (const EntryPtr& entry : entries) {
        std::vector<ReceivedRecord> records;
        {
            tpk::th::ScopedLeave guard(entry->lock);
            // Swapping empties the queue in one short hold of the lock; records that arrive during
            // delivery wait for the next Update.
            records.swap(entry->records);
        }
        EventBase& event = *entry->event;
        // Records are delivered in order of arrival, and all of them, even when an earlier one
        // finished the event. The revision is set first so that Execute sees the one its record
        // came with. The payload pointer is good only for the duration of the call.
        for (const ReceivedRecord& received : records) {
            event.Touch();
            event.SetRevision(received.revision);
            event.Execute(&received.sender, EventBase::kDelivered, received.payload.data(), received.payload.size());
        }
        if (!event.IsFinished()) {
            // Expiry is asked only of events without a timeout, and a negative value means the
            // event may stay quiet forever.
            const int32_t expiry = event.HasNoTimeout() ? event.GetExpiryMs() : EventBase::kNoTimeout;
            if (expiry >= 0 && MillisecondsSince(event.GetLastActivity()) >= expiry) {
                // Quiet for longer than any of its uses waits: it goes, and
                // the controller is not marked timed out for it.
                event.Execute(nullptr, EventBase::kTimedOut, nullptr, 0);
                event.SetFinished();
                m_expired.fetch_add(1);
                ++expired;
            } else if (event.HasNoTimeout()) {
                event.Execute(nullptr, EventBase::kTick, nullptr, 0);
            } else if (MillisecondsSince(event.GetLastActivity()) < event.GetTimeout()) {
                event.Execute(nullptr, EventBase::kTick, nullptr, 0);
            } else {
                event.Execute(nullptr, EventBase::kTimedOut, nullptr, 0);
                m_status = kTimeoutText;
                m_timedOut.store(true);
                tpk::DebugPrint(u"Failed=%ls\n", m_status.c_str());
                event.SetFinished();
            }
        }
        if (event.IsFinished()) finished.push_back(event.GetKey());
    }
    if (!finished.empty()) {
        tpk::th::ScopedLeave guard(m_eventLock);
        m_finished.insert(m_finished.end(), finished.begin(), finished.end());
    }
    if (expired) {
        tpk::th::ScopedLeave guard(m_traceLock);
        m_expiredUntraced += expired;
        // When the line is held back, the total is kept and added to the one printed by a later
        // Update in which events expire.
        if (m_lastTrace == 0 || MillisecondsSince(m_lastTrace) >= kRefusalTraceMs) {
            m_lastTrace = Now();
            tpk::DebugPrint("EventController::Update( %llu quiet events expired )\n",
                            static_cast<unsigned long long>(m_expiredUntraced));
            m_expiredUntraced = 0;
        }
    }
    // This comes after the events were stepped, so records they wrote during this Update go out
    // with it instead of waiting for a buffer to fill.
    if (const tpk::ut::SmartPtr<ICommunicate> session = LockSession()) {
        {
            tpk::th::ScopedLeave guard(m_postLock);
            if (m_reliable) {
                m_reliable->SetTransmit(session->CreateTransmitToAll());
                m_reliable->Send(true);
            }
        }
        tpk::th::ScopedLeave guard(m_udpLock);
        if (m_unreliable) {
            m_unreliable->SetTransmit(session->CreateTransmitToAll());
            m_unreliable->Send(true);
        }
    }
    return IsFinished() ? 1 : 0;
}

bool EventController::TestSession() {
    const tpk::ut::SmartPtr<ICommunicate> session = LockSession();
    return session && session->IsHost();
}

// Reading and clearing in one exchange means bytes added by a post at the same moment are counted
// either now or in the next call, never lost.
int32_t EventController::TakeWrittenBytes() { return static_cast<int32_t>(m_sentBytes.exchange(0)); }

// Posts reliably and hands out the event itself; empty when the payload was too large or the kind
// has no factory.
GameEventPtr EventController::NewEvent(int32_t kind, const tpk::SerialStream& message) {
    const EntryPtr entry = Post(static_cast<int16_t>(kind), message.Data(), message.Size());
    if (!entry) return {};
    return GameEventPtr(entry->event);
}

size_t EventController::PendingCount() {
    tpk::th::ScopedLeave guard(m_eventLock);
    return m_pending.size();
}

EventController::EntryPtr EventController::FindEntry(const EventKey& key) {
    tpk::th::ScopedLeave guard(m_eventLock);
    const auto found = m_pending.find(key);
    return found == m_pending.end() ? EntryPtr() : found->second;
}

// Stays true for an event that has finished until the following Update removes it.
bool EventController::HasPending(const EventKey& key) {
    tpk::th::ScopedLeave guard(m_eventLock);
    return m_pending.count(key) != 0;
}

}  // namespace net
