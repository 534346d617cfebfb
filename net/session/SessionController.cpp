/*
 * Keeps one link for each remote machine, packs outgoing messages into numbered, checksummed
 * datagrams and unpacks incoming ones for the registered receivers. A send appends to the
 * machine's open datagram, which leaves when it is full, flushed or old enough; a reliable message
 * is recorded at that flush and repeated until acknowledged. QueuePacket only stores what arrives,
 * and Update later checks it, drops repeats and calls the first receiver that accepts each
 * message. A sender's lock is taken before "reliable_mutex", never after it, and receivers are
 * called with none of these locks held.
 */
#include "net/session/SessionController.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>

#include "base/data/Crc32.h"
#include "base/text/DebugPrint.h"
#include "net/session/Clock.h"

namespace net {

namespace {

std::atomic<int32_t> g_sessionResendCount{0};
std::atomic<int32_t> g_sessionPeakSendBytes{0};
// 0 means that no seed was drawn yet; DrawSessionSeed fills it on first use.
std::atomic<uint64_t> g_sessionSeed{0};

// Constants of a linear congruential generator that works modulo 2^64 through unsigned overflow.
// Its low bits repeat after short periods, so the users below take their numbers from the upper 32
// bits.
constexpr uint64_t kLcgMultiplier = 0x5D588B656C078965ull;
constexpr uint64_t kLcgIncrement = 2531011ull;

// Least significant byte first, whatever the host's byte order or the alignment of p: the bytes 78
// 56 34 12 (hex) give 0x12345678. Each byte is widened before its shift, because a plain uint8_t
// would become a signed int and << 24 could reach the sign bit.
uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

void WriteU32(uint8_t* p, uint32_t value) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

void AppendU32(std::vector<uint8_t>& out, uint32_t value) {
    // The end is remembered as an offset, not as a pointer, since resize may move the buffer.
    const size_t at = out.size();
    out.resize(at + 4);
    WriteU32(out.data() + at, value);
}

uint64_t NowTicks() { return GetClock().Counter(); }

}  // namespace

int32_t SessionResendCount() { return g_sessionResendCount.load(); }
void SetSessionResendCount(int32_t count) { g_sessionResendCount.store(count); }
int32_t SessionPeakSendBytes() { return g_sessionPeakSendBytes.load(); }

// Advances the shared generator by one step and returns the new state, so each successful draw
// continues from the one before it, whichever thread made that. Callers scale the upper half to
// the range they need.
uint64_t DrawSessionSeed() {
    uint64_t state = g_sessionSeed.load();
    for (;;) {
        uint64_t base = state;
        if (base == 0) {
            // First draw of the process: the time and where the process was
            // placed in memory, mixed, so two processes started together
            // still differ.
            base = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                   reinterpret_cast<uintptr_t>(&g_sessionSeed) * 0x9E3779B97F4A7C15ull;
            base ^= base >> 31;
        }
        const uint64_t next = base * kLcgMultiplier + kLcgIncrement;
        // On failure compare_exchange_weak loads the current value into state, and the loop starts
        // again from there. Of two threads making the first draw together, one stores its seed and
        // the other continues from that seed instead of its own.
        if (g_sessionSeed.compare_exchange_weak(state, next)) return next;
    }
}

// ---- parts of a session -----------------------------------------------------

// A reliable message kept for resending until its acknowledgement comes.
// Its fields change under its session's "reliable_mutex".
struct SessionController::PendingMessage {
    // Stays 0 while the bytes wait in an open datagram; Register sets it to 1 when the datagram is
    // flushed, and Resend passes over records without it.
    uint8_t sent = 0;
    uint32_t id = 0;
    UserAddress peer;
    // The id message and the message, as first appended; shared by the
    // records of every destination of one send.
    tpk::ut::SmartPtr<std::vector<uint8_t>> bytes;
    // How long to wait for the acknowledgement since lastSend. It grows by kWaitStepMs with each
    // resend, so the first comes after kFirstWaitMs, the second after a further kFirstWaitMs +
    // kWaitStepMs, and so on.
    int32_t waitMs = kFirstWaitMs;
    uint64_t lastSend = 0;
};

// Collects the messages for one machine into its open datagram and sends it.
class SessionController::Sender {
public:
    Sender(UserSession& session, const uint32_t* crcTable) : m_session(&session), m_crcTable(crcTable) {
        m_pending.reserve(48);
    }

    // Throws away an open datagram together with its reliable records, neither sent nor
    // registered, and numbers from 0 again.
    void Reset() {
        tpk::th::ScopedLeave guard(m_lock);
        m_sequence = 0;
        m_length = 0;
        m_pending.clear();
        const uint64_t seed = DrawSessionSeed();
        // Scales the upper half of the seed to 0..0x7FFFFFFE: multiplying by the limit and taking
        // the top 32 bits avoids a division.
        m_random = ((seed >> 32) * 0x7FFFFFFFull) >> 32;
    }

    // Copies one message, or one reliable pair, to the end of the open datagram, opening one if
    // needed. The bytes go in as a unit and are never split over two datagrams. The caller may
    // free its buffer on return. An empty pending means that nothing is to be registered, as with
    // acknowledgements, resends and unreliable messages.
    void Append(const uint8_t* bytes, uint32_t length, const tpk::ut::SmartPtr<PendingMessage>& pending) {
        if (length == 0) return;
        if (length > kMaxReliablePair) {
            // Nothing the channel builds is longer than a reliable pair.
            tpk::DebugPrint("SessionController::Sender(%u bytes : longer than a datagram holds, dropped)\n", length);
            return;
        }
        tpk::th::ScopedLeave guard(m_lock);
        // The lock is recursive: the flush closes this datagram before any
        // other thread can add to it.
        if (m_length != 0 && m_length + length > kFlushBytes) Flush();
        if (m_length == 0) {
            // Only the two random bytes are known when the datagram opens. The sequence and the
            // checksum are filled in by Flush, because the checksum covers messages still to be
            // appended.
            std::memset(m_datagram, 0, kHeaderBytes);
            m_datagram[0] = NextRandomByte();
            m_datagram[1] = NextRandomByte();
            m_length = kHeaderBytes;
            m_openedAt = NowTicks();
        }
        std::memcpy(m_datagram + m_length, bytes, length);
        m_length += length;
        // Kept under the lock, so the flush that sends these bytes is the one
        // that registers the record.
        if (pending) m_pending.push_back(pending);
    }

    // Defined after Reliable, since it calls Register and needs that class complete.
    void Flush();

    // The tick's flush: the open datagram goes once it has been open
    // kFlushMs. Timed from its first message, not on a fixed beat, so what
    // comes after a datagram a sender flushed (the object states, each
    // period) rides with the next one rather than in a datagram of its own.
    void FlushIfDue() {
        tpk::th::ScopedLeave guard(m_lock);
        if (m_length != 0 && TimeoutTimer::ElapsedMsSince(m_openedAt) >= kFlushMs) Flush();
    }

    uint16_t Sequence() {
        tpk::th::ScopedLeave guard(m_lock);
        return m_sequence;
    }

private:
    uint8_t NextRandomByte() {
        // Gives 1 to 254, never 0 or 255: the upper 32 bits times 254, shifted down by 32, lie in
        // 0..253, and 1 is added.
        m_random = m_random * kLcgMultiplier + kLcgIncrement;
        return static_cast<uint8_t>((((m_random >> 32) * 254) >> 32) + 1);
    }

    // A datagram of several messages stays within kFlushBytes; one opened by
    // a single message holds at most a reliable pair.
    static constexpr uint32_t kMaxDatagram = kHeaderBytes + kMaxReliablePair;

    tpk::th::NamedLock m_lock{"Session::Sender"};
    // Number of the open or next datagram. It wraps from 65535 to 0, which the receiving side
    // allows for by using only its low bits as a ring index.
    uint16_t m_sequence = 0;
    // Records of the reliable messages in the open datagram; Flush moves them on to Reliable.
    std::vector<tpk::ut::SmartPtr<PendingMessage>> m_pending;
    uint8_t m_datagram[kMaxDatagram];
    // Bytes used in m_datagram, header included; 0 means that no datagram is open.
    uint32_t m_length = 0;
    // When the open datagram took its first message.
    uint64_t m_openedAt = 0;
    // Not owned: the session owns its sender and destroys it in its own destructor.
    UserSession* m_session;
    uint64_t m_random = 0;
    const uint32_t* m_crcTable;
};

// The reliable state of one machine: what we sent and wait for, and the ids
// we received lately.
class SessionController::Reliable {
public:
    explicit Reliable(UserSession& session) : m_session(&session) {}

    // Called by Flush with the sender's lock held, just before the bytes leave, so the waiting
    // time counts from the real send and not from the moment the message was appended.
    void Register(const tpk::ut::SmartPtr<PendingMessage>& pending) {
        tpk::th::ScopedLeave guard(m_lock);
        pending->lastSend = NowTicks();
        pending->sent = 1;
        // Looked up before the size test, so that an id already kept is replaced even when the map
        // is full.
        auto it = m_pending.find(pending->id);
        if (it != m_pending.end()) {
            it->second = pending;
            return;
        }
        if (m_pending.size() >= kMaxPendingReliable) {
            // A peer that never acknowledges cannot make us hold every
            // message we ever sent it: the message went out once, and the
            // link counts as failed.
            ++m_pendingFull;
            m_failed.store(1);
            if (m_pendingFull == 1)
                tpk::DebugPrint("SessionController::Reliable(peer %u:%d : %zu messages unacknowledged, id %u not kept)\n",
                                m_session->m_peer.id, m_session->m_peer.slot, m_pending.size(), pending->id);
            return;
        }
        m_pending.emplace(pending->id, pending);
    }

    // True when the id was received before; acknowledges it in any case.
    bool OnReliableId(uint32_t id) {
        // The lookup has to come before Acknowledge, which enters the id: the other way round
        // every message would look like a repeat and be skipped. A repeat is acknowledged too,
        // because the peer resends when an earlier acknowledgement was lost.
        bool found = false;
        {
            tpk::th::ScopedLeave guard(m_lock);
            found = m_received.count(id) != 0;
        }
        Acknowledge(id);
        return found;
    }

    void Acknowledge(uint32_t id) {
        uint8_t ack[8];
        WriteU32(ack, kAckHeader);
        WriteU32(ack + 4, id);
        // Appended before m_lock is taken. Append may flush, and Flush takes this lock through
        // Register while holding the sender's; holding this one first would reverse the order and
        // could deadlock.
        m_session->m_sender->Append(ack, sizeof ack, {});
        tpk::th::ScopedLeave guard(m_lock);
        auto it = m_received.find(id);
        if (it != m_received.end()) {
            // The time is renewed at each repeat, so an id the peer still resends is not pruned
            // and its message is not handed on twice.
            it->second = NowTicks();
            return;
        }
        // Ids of one peer rise, so the smallest is the oldest we hold.
        if (m_received.size() >= kMaxReceivedIds) m_received.erase(m_received.begin());
        m_received.emplace(id, NowTicks());
    }

    void Acknowledged(uint32_t id) {
        tpk::th::ScopedLeave guard(m_lock);
        // An acknowledgement for an id no longer kept, such as the second one for the same
        // message, erases nothing.
        m_pending.erase(id);
    }

    // Appends again each reliable message whose wait has run out, then prunes old received ids.
    // The due records are collected under the lock and appended outside it, for the lock order
    // described at Acknowledge. The handles in due keep a record alive if its acknowledgement
    // removes it from the map meanwhile.
    void Resend() {
        std::vector<tpk::ut::SmartPtr<PendingMessage>> due;
        {
            tpk::th::ScopedLeave guard(m_lock);
            for (auto& [id, pending] : m_pending) {
                (void)id;
                if (pending->sent && TimeoutTimer::ElapsedMsSince(pending->lastSend) > pending->waitMs)
                    due.push_back(pending);
            }
        }
        for (const auto& pending : due) {
            const std::vector<uint8_t>& bytes = *pending->bytes;
            // Sent without a record: the message is still in m_pending, and passing it would make
            // the flush register it again.
            m_session->m_sender->Append(bytes.data(), static_cast<uint32_t>(bytes.size()), {});
            tpk::th::ScopedLeave guard(m_lock);
            // Each resend lengthens the next wait. Once the wait passes kFailedWaitMs the link is
            // marked failed, though the message goes on being resent while its record is kept.
            pending->waitMs += kWaitStepMs;
            pending->lastSend = NowTicks();
            if (pending->waitMs > kFailedWaitMs) m_failed.store(1);
        }
        g_sessionResendCount.store(static_cast<int32_t>(due.size()));
        if (!m_pruneTimer.IsStopped() && m_pruneTimer.IsExpired()) {
            m_pruneTimer.Restart();
            tpk::th::ScopedLeave guard(m_lock);
            // A pruned id would be taken as new if it came once more, so kReceivedKeepMs has to
            // outlast the peer's longest pause between two sends of one message.
            std::erase_if(m_received,
                          [](const auto& entry) { return TimeoutTimer::ElapsedMsSince(entry.second) > kReceivedKeepMs; });
        }
    }

    bool HasFailed() const { return m_failed.load() != 0; }
    size_t PendingCount() {
        tpk::th::ScopedLeave guard(m_lock);
        return m_pending.size();
    }
    size_t ReceivedCount() {
        tpk::th::ScopedLeave guard(m_lock);
        return m_received.size();
    }
    uint64_t PendingFull() {
        tpk::th::ScopedLeave guard(m_lock);
        return m_pendingFull;
    }

private:
    tpk::th::NamedLock m_lock{"reliable_mutex"};
    std::map<uint32_t, tpk::ut::SmartPtr<PendingMessage>> m_pending;
    // Received ids and when each was last seen. The order of the keys matters: Acknowledge drops
    // the first entry as the oldest.
    std::map<uint32_t, uint64_t> m_received;
    TimeoutTimer m_pruneTimer{kPruneMs};
    UserSession* m_session;
    // Only ever set, never cleared here: a failed link stays failed until its session is replaced.
    std::atomic<uint8_t> m_failed{0};
    uint64_t m_pendingFull = 0;
};

// Completes the header, registers the reliable records, hands the datagram to the controller and
// leaves the sender with none open. When the controller is gone nothing is sent, but the datagram
// is still closed and its number used up. Append and FlushIfDue call this while already holding
// the lock, which works because it is recursive.
void SessionController::Sender::Flush() {
    tpk::th::ScopedLeave guard(m_lock);
    if (m_length == 0) return;
    m_datagram[2] = static_cast<uint8_t>(m_sequence);
    m_datagram[3] = static_cast<uint8_t>(m_sequence >> 8);
    // Covers the messages only, not the header; ProcessDatagram must compute it over the same
    // range. It comes last in the header, when no more messages can be added.
    WriteU32(m_datagram + 4, tpk::Crc32(m_crcTable, m_datagram + kHeaderBytes, m_length - kHeaderBytes));
    m_session->m_bytesSent.fetch_add(static_cast<int32_t>(m_length));
    // Registered before the datagram is sent: an acknowledgement that came back first would find
    // no record to erase, and the message would then be resent needlessly.
    for (const auto& pending : m_pending) m_session->m_reliable->Register(pending);
    if (auto controller = m_session->m_controller.Lock()) controller->SendDatagram(m_session->m_peer, m_datagram, m_length);
    m_pending.clear();
    m_length = 0;
    ++m_sequence;
}

// Takes the packets of one machine in and hands their messages on.
class SessionController::Receiver {
public:
    Receiver(UserSession& session, const uint32_t* crcTable)
        : m_crcTable(crcTable), m_session(&session), m_firstContext(session.m_peer) {}

    void Reset() {
        tpk::th::ScopedLeave guard(m_lock);
        for (RingEntry& entry : m_ring) entry = {};
    }

    // False when the queue is full.
    bool Queue(int32_t channel, const uint8_t* bytes, uint32_t length) {
        tpk::th::ScopedLeave guard(m_lock);
        if (m_queue.size() >= kMaxQueuedPackets) {
            m_queueFull.fetch_add(1);
            return false;
        }
        // Takes a copy, so the caller's buffer is free again on return and nothing is parsed on
        // the calling thread.
        m_queue.push_back({std::vector<uint8_t>(bytes, bytes + length), channel});
        return true;
    }

    // hold: false once the controller is closed (no receiver will come).
    void Process(const std::vector<tpk::ut::SmartPtr<EventBase>>& receivers, bool hold);

    UserAddress GetSecondContext() {
        tpk::th::ScopedLeave guard(m_lock);
        return m_secondContext;
    }
    void SetSecondContext(UserAddress address) {
        tpk::th::ScopedLeave guard(m_lock);
        m_secondContext = address;
    }
    // Forgets the guest when it is that one.
    void ClearSecondContext(UserAddress address) {
        tpk::th::ScopedLeave guard(m_lock);
        if (m_secondContext == address) m_secondContext = kNoUserAddress;
    }

    // One counter for each reason to refuse, drop or hold input. They are atomic because GetCounts
    // reads them, and QueuePacket raises some, without the receiver's lock.
    std::atomic<uint64_t> m_queueFull{0};
    std::atomic<uint64_t> m_oversize{0};
    std::atomic<uint64_t> m_tooShort{0};
    std::atomic<uint64_t> m_damaged{0};
    std::atomic<uint64_t> m_repeated{0};
    std::atomic<uint64_t> m_malformed{0};
    std::atomic<uint64_t> m_unreceived{0};
    std::atomic<uint64_t> m_held{0};

private:
    // A reliable message that arrived before any receiver accepted its code.
    struct HeldMessage {
        uint32_t header;
        std::vector<uint8_t> payload;
        UserAddress context;
        // When the message was put aside; OfferHeld gives it up kHeldMessageMs later.
        uint64_t since;
    };
    struct Packet {
        std::vector<uint8_t> bytes;
        int32_t channel;
    };
    // The checksum last seen at a ring index; valid tells an entry that
    // holds a checksum of 0 from one that holds none.
    struct RingEntry {
        uint32_t crc = 0;
        bool valid = false;
    };

    void ProcessDatagram(const uint8_t* data, uint32_t length,
                         const std::vector<tpk::ut::SmartPtr<EventBase>>& receivers, UserAddress first,
                         UserAddress second, bool hold);
    void Malformed(const char* what, uint32_t offset, uint32_t length);
    // Hands the message to the first receiver that accepts it; false when none does.
    static bool Deliver(const std::vector<tpk::ut::SmartPtr<EventBase>>& receivers, UserAddress context,
                        uint32_t header, const uint8_t* payload, uint32_t size);
    void OfferHeld(const std::vector<tpk::ut::SmartPtr<EventBase>>& receivers, bool hold);

    // Indexed by the low bits of the datagram's sequence; a datagram with the same index and the
    // same checksum is taken for a repeat.
    RingEntry m_ring[kDuplicateRing];
    const uint32_t* m_crcTable;
    tpk::th::NamedLock m_lock{"Session::Receiver"};
    std::deque<Packet> m_queue;
    UserSession* m_session;
    // The address given to receivers as the origin of a message: the first for the machine's own
    // member, the second for its guest, chosen by a flag in the message header.
    UserAddress m_firstContext;
    UserAddress m_secondContext;
    // Touched only by Process, on the session worker.
    std::deque<HeldMessage> m_heldMessages;
};

bool SessionController::Receiver::Deliver(const std::vector<tpk::ut::SmartPtr<EventBase>>& receivers,
                                          UserAddress context, uint32_t header, const uint8_t* payload,
                                          uint32_t size) {
    // The order of registration decides: once a receiver accepts the code, later ones are not
    // asked. Its result is not looked at, so accepting counts as delivered.
    for (const auto& receiver : receivers) {
        if (!receiver->Accepts(header)) continue;
        int32_t result = 0;
        // An empty message arrives with a null payload, so a receiver must check size before it
        // reads.
        receiver->Receive(context, result, header, size ? payload : nullptr, size);
        return true;
    }
    return false;
}

// Offers the held messages again, oldest first, to the current receivers. Those taken leave the
// list, the others keep their order and wait on until they are too old. With hold false, whatever
// nobody takes now is dropped at once.
void SessionController::Receiver::OfferHeld(const std::vector<tpk::ut::SmartPtr<EventBase>>& receivers, bool hold) {
    for (auto it = m_heldMessages.begin(); it != m_heldMessages.end();) {
        const uint32_t size = static_cast<uint32_t>(it->payload.size());
        if (Deliver(receivers, it->context, it->header, it->payload.data(), size)) {
            // erase returns the next element, so the loop must not advance as well.
            it = m_heldMessages.erase(it);
            continue;
        }
        if (!hold || TimeoutTimer::ElapsedMsSince(it->since) > kHeldMessageMs) {
            m_unreceived.fetch_add(1);
            auto controller = m_session->m_controller.Lock();
            if (controller && controller->MayTrace())
                tpk::DebugPrint("SessionController::Receive(peer %u:%d : reliable message 0x%05x taken by no receiver, "
                                "dropped)\n",
                                m_session->m_peer.id, m_session->m_peer.slot, it->header & 0xFFFFFu);
            it = m_heldMessages.erase(it);
            continue;
        }
        ++it;
    }
}

void SessionController::Receiver::Process(const std::vector<tpk::ut::SmartPtr<EventBase>>& receivers, bool hold) {
    // Held messages go first: they arrived before anything in this tick.
    OfferHeld(receivers, hold);
    std::deque<Packet> packets;
    UserAddress second;
    {
        tpk::th::ScopedLeave guard(m_lock);
        // The whole queue is taken in one swap, so packets can still be queued while receivers
        // run. What arrives meanwhile waits for the next tick, and a receiver that causes a packet
        // to be queued does not block itself.
        packets.swap(m_queue);
        second = m_secondContext;
    }
    for (const Packet& packet : packets) {
        const uint32_t length = static_cast<uint32_t>(packet.bytes.size());
        if (packet.channel == kRawChannel) {
            // A raw packet has no datagram header: it skips the checksum and the repeat test and
            // goes whole to the first receiver that accepts raw input. With no such receiver it is
            // dropped and no counter is raised.
            for (const auto& receiver : receivers) {
                if (!receiver->AcceptsRaw()) continue;
                receiver->ReceiveRaw(m_firstContext, packet.bytes.data(), length);
                break;
            }
            continue;
        }
        ProcessDatagram(packet.bytes.data(), length, receivers, m_firstContext, second, hold);
    }
}

// Counts every case, but traces only while the controller's trace budget lasts. Messages handed on
// earlier from the same datagram stay delivered.
void SessionController::Receiver::Malformed(const char* what, uint32_t offset, uint32_t length) {
    m_malformed.fetch_add(1);
    auto controller = m_session->m_controller.Lock();
    if (controller && controller->MayTrace())
        tpk::DebugPrint("SessionController::Receive(peer %u:%d : %s at byte %u of a %u-byte datagram, rest dropped)\n",
                        m_session->m_peer.id, m_session->m_peer.slot, what, offset, length);
}

void SessionController::Receiver::ProcessDatagram(const uint8_t* data, uint32_t length,
                                                  const std::vector<tpk::ut::SmartPtr<EventBase>>& receivers,
                                                  UserAddress first, UserAddress second, bool hold) {
    // A header with no message after it is refused as well, so the subtraction below always leaves
    // at least one byte.
    if (length <= kHeaderBytes) {
        m_tooShort.fetch_add(1);
        return;
    }
    const uint32_t crc = tpk::Crc32(m_crcTable, data + kHeaderBytes, length - kHeaderBytes);
    if (crc != ReadU32(data + 4)) {
        m_damaged.fetch_add(1);
        return;
    }
    // The mask works as a modulo only when kDuplicateRing is a power of two. Sequences that differ
    // by kDuplicateRing share an entry, which is why the checksum has to match too before a
    // datagram counts as a repeat.
    RingEntry& entry = m_ring[ReadU16(data + 2) & (kDuplicateRing - 1)];
    if (entry.valid && entry.crc == crc) {
        m_repeated.fetch_add(1);
        return;
    }
    // Stored only after the checksum test, so damaged input cannot push out the entry of a good
    // datagram.
    entry = {crc, true};

    bool skip = false;
    // The message after a new reliable id must arrive: kept when no receiver takes it yet.
    bool reliable = false;
    uint32_t offset = kHeaderBytes;
    while (offset < length) {
        if (length - offset < 4) {
            Malformed("a message header cut short", offset, length);
            return;
        }
        const uint32_t header = ReadU32(data + offset);
        const uint32_t size = HeaderLength(header);
        // Compared by subtraction: adding a large size to offset could wrap and pass the test. The
        // check above ensures that the right side is not negative. With 12 bytes left, for
        // example, a size of 8 fits exactly and 9 is malformed.
        if (size > length - offset - 4) {
            Malformed("a message running past the end", offset, length);
            return;
        }
        const uint8_t* payload = data + offset + 4;
        // Advanced before the message is looked at, so every continue below goes on with the next
        // message.
        offset += 4 + size;
        // The message just after a repeated reliable id was handed on before. It is stepped over
        // by its length and its content is not read.
        if (skip) {
            skip = false;
            continue;
        }
        const uint32_t type = HeaderType(header);
        if (type == kReliableIdType || type == kAckType) {
            if (size < 4) {
                // Without its id the control message says nothing; the
                // messages after it are still whole.
                m_malformed.fetch_add(1);
                continue;
            }
            const uint32_t id = ReadU32(payload);
            if (type == kReliableIdType) {
                // The next message is either skipped as a repeat or marked as one that must
                // arrive. Both flags live only within this call, which is why SendReliable appends
                // the id and its message as one unit.
                skip = m_session->m_reliable->OnReliableId(id);
                reliable = !skip;
            } else {
                m_session->m_reliable->Acknowledged(id);
            }
            continue;
        }
        // Taken and cleared here, so the mark applies to a single message and not to the rest of
        // the datagram.
        const bool mustArrive = reliable;
        reliable = false;
        const UserAddress context = HeaderGuestContext(header) ? second : first;
        if (Deliver(receivers, context, header, payload, size)) continue;
        // The id was acknowledged when it was read, so the peer will not send this message again;
        // dropping it here would lose it for good. It is held for a later tick unless the
        // controller is closed or the list is full.
        if (mustArrive && hold && m_heldMessages.size() < kMaxHeldMessages) {
            m_held.fetch_add(1);
            m_heldMessages.push_back({header, std::vector<uint8_t>(payload, payload + size), context, NowTicks()});
            auto controller = m_session->m_controller.Lock();
            if (controller && controller->MayTrace())
                tpk::DebugPrint("SessionController::Receive(peer %u:%d : reliable message 0x%05x held for its receiver)\n",
                                m_session->m_peer.id, m_session->m_peer.slot, header & 0xFFFFFu);
            continue;
        }
        m_unreceived.fetch_add(1);
    }
}

// ---- UserSession --------------------------------------------------------------

SessionController::UserSession::UserSession(SessionController& controller, const Users::UserPtr& member)
    : m_member(member), m_peer(member->GetAddress()), m_controller(controller.GetWeakSelf()) {
    // The parts keep a plain pointer to this session and read the controller's checksum table. The
    // receiver copies m_peer in its constructor, so the address must be set before the parts are
    // made.
    m_sender = tpk::ut::SmartPtr<Sender>(new Sender(*this, controller.m_crcTable));
    m_receiver = tpk::ut::SmartPtr<Receiver>(new Receiver(*this, controller.m_crcTable));
    m_reliable = tpk::ut::SmartPtr<Reliable>(new Reliable(*this));
    // Gives the sender its random seed; until then m_random is 0.
    m_sender->Reset();
    m_receiver->Reset();
}

SessionController::UserSession::~UserSession() {
    // Waits for a send or a queueing that still holds the session's lock before the parts go.
    tpk::th::ScopedLeave guard(m_lock);
    m_sender.Reset();
    m_receiver.Reset();
    m_reliable.Reset();
}

UserAddress SessionController::UserSession::GetGuestContext() const { return m_receiver->GetSecondContext(); }
bool SessionController::UserSession::HasFailed() const { return m_reliable->HasFailed(); }
size_t SessionController::UserSession::PendingCount() const { return m_reliable->PendingCount(); }
size_t SessionController::UserSession::ReceivedIdCount() const { return m_reliable->ReceivedCount(); }
void SessionController::UserSession::Flush() { m_sender->Flush(); }

// Each counter is read by itself, so while packets arrive the values may belong to slightly
// different moments.
SessionController::Counts SessionController::UserSession::GetCounts() const {
    Counts counts;
    counts.queueFull = m_receiver->m_queueFull.load();
    counts.oversize = m_receiver->m_oversize.load();
    counts.tooShort = m_receiver->m_tooShort.load();
    counts.damaged = m_receiver->m_damaged.load();
    counts.repeated = m_receiver->m_repeated.load();
    counts.malformed = m_receiver->m_malformed.load();
    counts.unreceived = m_receiver->m_unreceived.load();
    counts.held = m_receiver->m_held.load();
    counts.pendingFull = m_reliable->PendingFull();
    return counts;
}

// ---- SessionController ------------------------------------------------------

SessionController::SessionController() {
    tpk::BuildCrc32Table(m_crcTable);
    const uint64_t seed = DrawSessionSeed();
    // Reliable ids start at a random point in 0..9999999: an upper half of 0x80000000, for
    // instance, gives 5000000. From there each reliable send takes the next id, shared by all
    // links of this controller.
    m_nextReliableId.store(static_cast<uint32_t>(((seed >> 32) * 10000000ull) >> 32));
}

SessionController::~SessionController() {
    for (SessionPtr& slot : m_slots) slot.Reset();
    m_receivers.clear();
}

// Empties the receiver list, then marks the controller closed. From then on Process holds no more
// messages and Update answers true.
void SessionController::Close() {
    // Outlives the lock's scope, so the receivers are released after the lock is left and their
    // destructors may call back into the controller.
    std::vector<tpk::ut::SmartPtr<EventBase>> dropped;
    {
        tpk::th::ScopedLeave guard(m_receiverLock);
        dropped.swap(m_receivers);
    }
    m_closed.store(1);
}

// Gives a remote member its link. A member with local index 0 gets a new session in its slot,
// replacing one already there; a guest on the same machine gets none, and only its address is
// noted in its owner's session. The answer is true on every path, even when no session is made.
bool SessionController::AttachUser(const Users::UserPtr& member) {
    if (!member || !member->IsRemote()) return true;
    // Declared before the guard, so the old session is destroyed after the lock is left.
    SessionPtr replaced;
    tpk::th::ScopedLeave guard(m_sessionLock);
    if (member->GetLocalIndex() != 0) {
        const UserAddress owner = member->GetOwnerAddress();
        if (owner.slot >= 0 && owner.slot < Users::kSlotCount && m_slots[owner.slot])
            m_slots[owner.slot]->m_receiver->SetSecondContext(member->GetAddress());
        return true;
    }
    const int32_t slot = member->GetSlot();
    if (slot < 0 || slot >= Users::kSlotCount) {
        tpk::DebugPrint("SessionController::AttachUser(member %u in slot %d : no session)\n", member->GetId(), slot);
        return true;
    }
    SessionPtr session(new UserSession(*this, member));
    // Set before the session is put in its slot, where other threads can find it. A weak handle
    // needs an existing strong one, so the constructor cannot do this.
    session->m_self = tpk::ut::WeakPtr<UserSession>(session);
    replaced = std::move(m_slots[slot]);
    m_slots[slot] = std::move(session);
    guard.Leave();
    return true;
}

// Takes the session out of the member's slot and, for a guest, makes the owner's session forget
// its address. True only when a session was removed, so a guest whose slot holds none gives false
// although its address was cleared.
bool SessionController::DetachUser(const Users::UserPtr& member) {
    if (!member) return false;
    const int32_t slot = member->GetSlot();
    if (slot < 0 || slot >= Users::kSlotCount) return false;
    // Keeps the session until the lock is left, so its destructor does not run under it.
    SessionPtr removed;
    {
        tpk::th::ScopedLeave guard(m_sessionLock);
        removed = std::move(m_slots[slot]);
        if (member->GetLocalIndex() != 0) {
            const UserAddress owner = member->GetOwnerAddress();
            if (owner.slot >= 0 && owner.slot < Users::kSlotCount && m_slots[owner.slot])
                m_slots[owner.slot]->m_receiver->ClearSecondContext(member->GetAddress());
        }
    }
    return static_cast<bool>(removed);
}

// Looks up by the slot of the address alone. The returned handle keeps the session alive even if
// DetachUser empties the slot right afterwards.
SessionController::SessionPtr SessionController::FindUserSession(const UserAddress& address) {
    if (address.slot < 0 || address.slot >= Users::kSlotCount) return {};
    tpk::th::ScopedLeave guard(m_sessionLock);
    return m_slots[address.slot];
}

// A session holds its member weakly: once the member is gone nothing more is sent to it or queued
// from it.
bool SessionController::IsReceiverReady(const UserSession& session) {
    const Users::UserPtr member = session.m_member.Lock();
    if (!member) return false;
    if (!member->IsRemote()) return true;
    return member->IsConnected();
}

// Addresses without a session, or whose member is not ready, are left out without notice, so a
// send may reach fewer machines than it was given. An address listed twice gets the message twice.
std::vector<SessionController::SessionPtr> SessionController::ReadySessions(const std::vector<UserAddress>& addresses) {
    std::vector<SessionPtr> sessions;
    sessions.reserve(addresses.size());
    for (const UserAddress& address : addresses) {
        SessionPtr session = FindUserSession(address);
        if (session && IsReceiverReady(*session)) sessions.push_back(std::move(session));
    }
    return sessions;
}

// Builds the message once and appends a copy to each ready session's open datagram. True means
// that the payload was accepted, not that anyone received it. A null payload is allowed only with
// length 0.
bool SessionController::SendUnreliable(int32_t contextFlag, const std::vector<UserAddress>& addresses, uint32_t code,
                                       const void* payload, uint32_t length) {
    if (length > kMaxUnreliablePayload || (length && !payload)) {
        tpk::DebugPrint("SessionController::SendUnreliable(code 0x%05x : payload of %u bytes refused, at most %u)\n",
                        code & 0xFFFFFu, length, kMaxUnreliablePayload);
        return false;
    }
    std::vector<uint8_t> message;
    message.reserve(4 + length);
    // Only the lowest bit of contextFlag counts; it tells the receiving side to name the guest as
    // the origin. The length in the header is that of the payload alone.
    AppendU32(message, MakeHeader(code, (contextFlag & 1) != 0, length));
    if (length) message.insert(message.end(), static_cast<const uint8_t*>(payload), static_cast<const uint8_t*>(payload) + length);
    for (const SessionPtr& session : ReadySessions(addresses)) {
        tpk::th::ScopedLeave guard(session->m_lock);
        session->m_sender->Append(message.data(), static_cast<uint32_t>(message.size()), {});
    }
    return true;
}

// Sends the message preceded by its id, under one id for all destinations. Each link keeps its own
// record, so a peer that does not answer causes resends to itself only.
bool SessionController::SendReliable(int32_t contextFlag, const std::vector<UserAddress>& addresses, uint32_t code,
                                     const void* payload, uint32_t length) {
    const uint32_t id = m_nextReliableId.fetch_add(1);
    if (length > kMaxReliablePayload || (length && !payload)) {
        tpk::DebugPrint("SessionController::SendReliable(code 0x%05x : payload of %u bytes refused, at most %u)\n",
                        code & 0xFFFFFu, length, kMaxReliablePayload);
        return false;
    }
    auto* pair = new std::vector<uint8_t>();
    // Room for three 4-byte words before the payload: the id message's header, the id and the
    // message's own header. A payload of 20 bytes makes a pair of 32.
    pair->reserve(12 + length);
    AppendU32(*pair, kReliableIdHeader);
    AppendU32(*pair, id);
    AppendU32(*pair, MakeHeader(code, (contextFlag & 1) != 0, length));
    if (length) pair->insert(pair->end(), static_cast<const uint8_t*>(payload), static_cast<const uint8_t*>(payload) + length);
    const tpk::ut::SmartPtr<std::vector<uint8_t>> bytes(pair);
    for (const SessionPtr& session : ReadySessions(addresses)) {
        tpk::th::ScopedLeave guard(session->m_lock);
        // One record for each destination, since waiting time and acknowledgement differ from peer
        // to peer; only the bytes are shared, and nothing may change them after this.
        tpk::ut::SmartPtr<PendingMessage> pending(new PendingMessage);
        pending->id = id;
        pending->peer = session->m_peer;
        pending->bytes = bytes;
        pending->lastSend = NowTicks();
        session->m_sender->Append(bytes->data(), static_cast<uint32_t>(bytes->size()), pending);
    }
    return true;
}

// Entry point for what the network received: stores a copy for the next Update. False means the
// packet was not taken, because the peer is unknown or not ready, the size is wrong or the queue
// is full. Only the last two are counted, as without a usable session there is no counter to
// raise.
bool SessionController::QueuePacket(const UserAddress& address, int32_t channel, const void* bytes, uint32_t length) {
    SessionPtr session = FindUserSession(address);
    if (!session || !IsReceiverReady(*session)) return false;
    if (length > kMaxPacket || (length && !bytes)) {
        session->m_receiver->m_oversize.fetch_add(1);
        if (MayTrace())
            tpk::DebugPrint("SessionController::QueuePacket(peer %u:%d : packet of %u bytes dropped, at most %u)\n",
                            address.id, address.slot, length, kMaxPacket);
        return false;
    }
    tpk::th::ScopedLeave guard(session->m_lock);
    if (session->m_receiver->Queue(channel, static_cast<const uint8_t*>(bytes), length)) return true;
    if (MayTrace())
        tpk::DebugPrint("SessionController::QueuePacket(peer %u:%d : %zu packets waiting, packet dropped)\n", address.id,
                        address.slot, kMaxQueuedPackets);
    return false;
}

// Receivers are called from this copy, outside the lock, so a receiver may add or remove receivers
// while it runs. The change takes effect with the next copy; the handles in the copy keep a
// removed receiver alive until the pass is over.
std::vector<tpk::ut::SmartPtr<SessionController::EventBase>> SessionController::CopyReceivers() {
    tpk::th::ScopedLeave guard(m_receiverLock);
    return m_receivers;
}

// One tick over all slots. The answer is true once the controller is closed or failed, and Step
// passes that on as 1.
bool SessionController::Update() {
    bool statisticsDue = false;
    if (!m_statisticsTimer.IsStopped() && m_statisticsTimer.IsExpired()) {
        m_statisticsTimer.Restart();
        statisticsDue = true;
    }
    int32_t peak = 0;
    for (int32_t slot = 0; slot < Users::kSlotCount; ++slot) {
        SessionPtr session;
        {
            tpk::th::ScopedLeave guard(m_sessionLock);
            // The copied handle keeps the session alive through its turn even if another thread
            // detaches the member; the slot lock is not held while receivers run.
            session = m_slots[slot];
        }
        if (!session) continue;
        const auto receivers = CopyReceivers();
        session->m_sender->FlushIfDue();
        // Runs before Resend, so an acknowledgement that came in since the last tick removes its
        // message before the message is judged overdue. The acknowledgements written here join the
        // open datagram and leave with a later flush.
        session->m_receiver->Process(receivers, m_closed.load() == 0);
        session->m_reliable->Resend();
        if (statisticsDue) {
            if (session->m_member.Lock()) peak = std::max(peak, session->m_bytesSent.load());
            // The byte counter starts again at each statistics interval, so it holds the bytes of
            // one interval and not of the whole link.
            session->m_bytesSent.store(0);
        }
    }
    g_sessionPeakSendBytes.store(peak);
    return m_closed.load() != 0 || IsFailed();
}

int32_t SessionController::Step(StepRecord& record) {
    (void)record;
    return Update() ? 1 : 0;
}

tpk::ut::SmartPtr<ISessionManager::Idle<SessionController>> SessionController::PostUpdate(ISessionManager& manager) {
    auto job = manager.PostIdle(LockSelf(), kJobName);
    // The manager may give no job; the empty handle then goes back to the caller, who has to test
    // for it.
    if (job) job->SetLevel(2);
    return job;
}

// Only the link to the host counts: a failed link to another member does not make this true. A
// host that is no longer connected is passed over as well.
bool SessionController::HasFailedLink() {
    for (int32_t slot = 0; slot < Users::kSlotCount; ++slot) {
        SessionPtr session;
        {
            tpk::th::ScopedLeave guard(m_sessionLock);
            session = m_slots[slot];
        }
        if (!session || !IsReceiverReady(*session)) continue;
        const Users::UserPtr member = session->m_member.Lock();
        if (member && member->IsHost() && session->m_reliable->HasFailed()) return true;
    }
    return false;
}

void SessionController::AddReceiver(const tpk::ut::SmartPtr<EventBase>& receiver) {
    // Empty handles are kept out, since the delivery loops use each entry without a test.
    if (!receiver) return;
    tpk::th::ScopedLeave guard(m_receiverLock);
    m_receivers.push_back(receiver);
}

void SessionController::RemoveReceiver(const tpk::ut::SmartPtr<EventBase>& receiver) {
    tpk::th::ScopedLeave guard(m_receiverLock);
    // Compares the objects and removes each entry of this receiver, so one added twice is gone
    // after one call. An unknown receiver changes nothing.
    std::erase_if(m_receivers, [&](const auto& r) { return r.Get() == receiver.Get(); });
}

size_t SessionController::ReceiverCount() {
    tpk::th::ScopedLeave guard(m_receiverLock);
    return m_receivers.size();
}

// Takes one unit of the trace budget and tells whether there was one, so a flood of bad packets
// cannot flood the log.
bool SessionController::MayTrace() {
    int32_t left = m_traceBudget.load();
    // A failed exchange reloads left, so two threads cannot take the same unit. After success left
    // still holds the value from before the subtraction.
    while (left > 0 && !m_traceBudget.compare_exchange_weak(left, left - 1)) {
    }
    // Exactly one caller sees 1 and prints the closing note. With a budget of 2 the first call
    // finds 2 and may trace, the second finds 1, prints the note and may still trace, and the
    // third finds 0 and may not.
    if (left == 1) tpk::DebugPrint("SessionController: further dropped input is counted, not traced\n");
    return left > 0;
}

}  // namespace net
