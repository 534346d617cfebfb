#pragma once
// The peer channel of one room or one game: net::SessionController keeps one
// user session per remote machine (four slots, by the remote member's address
// slot), frames the messages sent to that machine into checksummed, numbered
// datagrams, drops damaged and repeated datagrams on the way in, adds
// reliable delivery (an id message ahead of the message, acknowledgements,
// timed resends, a failure mark after a long wait) and hands every received
// message to the first registered receiver that accepts its code. The
// transport is the two abstract sends; SessionControllerImpl
// (SessionControllerImpl.h) puts them on the store's peer links.
//
// Wire (little-endian):
//   datagram: [0] [1] random bytes 1..254 (ignored by the receiver), [2-3]
//   u16 sequence (0 first, +1 a datagram, wrapping), [4-7] CRC-32 of bytes 8
//   to the end, then messages back to back.
//   message: u32 header (bits 0-19 code, bits 8-15 its type; bit 20 sent for
//   the sending machine's guest; bits 21-31 payload length 0..2047), then
//   the payload.
//   control messages, a u32 reliable id as payload: kReliableIdHeader (the
//   next message of the datagram is reliable with this id), kAckHeader.
//
// Sending: messages to one machine collect in its open datagram until the
// next would pass kFlushBytes, the datagram has been open kFlushMs (Update
// sends it then) or a sender flushes the session (the object states go at
// once: their copies play them as they come). A reliable
// message is kept and resent after 700 ms, then 1000 ms more each time, until
// its acknowledgement comes; once its wait passes 20,000 ms the session's
// reliable state is marked failed (resending goes on).
//
// Threads: SendUnreliable and SendReliable from any thread (main thread and
// worker jobs); Update, and through it the receivers, acknowledgements and
// resends, on the session worker as the idle job "SessionController";
// QueuePacket on the worker (the packet reader); AttachUser and DetachUser on
// the thread that changes the member list. Locks, outermost first:
// "user_session::rel" → "Session::Sender" → "reliable_mutex";
// "user_session::rel" → "Session::Receiver"; "Session::Sender" → the
// transport's locks while a datagram goes out. "UserSessionMutex" and
// "u_e_mutex" are held only to copy a handle or the receiver list, never
// while calling out. Receivers run on the worker with no controller lock held.
//
// Ownership: shared handles (MakeInstance); the member list's observer
// registration (Users::Event<SessionController>) and the controller's idle
// job hold it; a slot holds its session, a session its three parts. Times
// are milliseconds of the online clock (Clock.h); sizes are bytes.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/handles/SmartPtr.h"
#include "base/threads/SpinLock.h"
#include "net/session/ISessionManager.h"
#include "net/session/InstanceObject.h"
#include "net/session/TimeoutTimer.h"
#include "net/session/Users.h"

namespace net {

class SessionController : public InstanceObject<SessionController> {
public:
    static constexpr uint32_t kHeaderBytes = 8;         // datagram header
    static constexpr uint32_t kFlushBytes = 680;        // a datagram of several messages stays within
    static constexpr int32_t kFlushMs = 90;             // the longest a datagram stays open
    static constexpr int32_t kStatisticsMs = 1000;      // period of the sent-bytes peak
    static constexpr uint32_t kMaxReliablePair = 1400;  // id message + message
    static constexpr uint32_t kMaxReliablePayload = kMaxReliablePair - 12;
    static constexpr uint32_t kMaxUnreliablePayload = 740;
    static constexpr int32_t kFirstWaitMs = 700;
    static constexpr int32_t kWaitStepMs = 1000;
    static constexpr int32_t kFailedWaitMs = 20000;  // a wait beyond this marks the reliable state failed
    static constexpr uint32_t kDuplicateRing = 4096;  // entries of the repeat filter, by sequence
    static constexpr int32_t kReceivedKeepMs = 40000;  // how long a received reliable id is remembered
    static constexpr int32_t kPruneMs = 10000;
    // Caps of what a peer can make us hold: packets waiting for the next
    // tick, reliable messages waiting for their acknowledgement, remembered
    // reliable ids of that peer.
    static constexpr size_t kMaxQueuedPackets = 512;
    static constexpr size_t kMaxPendingReliable = 4096;
    static constexpr size_t kMaxReceivedIds = 16384;
    // A reliable message no receiver takes yet (its session's receivers are
    // registered a little later on this machine than the peer began to
    // send) is held this long, at most this many of a peer, and offered
    // again each tick: it was acknowledged, so it would never come again.
    static constexpr int32_t kHeldMessageMs = 5000;
    static constexpr size_t kMaxHeldMessages = 256;
    // Largest packet taken from the transport (its packet size).
    static constexpr uint32_t kMaxPacket = 2048;
    static constexpr uint32_t kReliableIdHeader = 0x00801100u;
    static constexpr uint32_t kAckHeader = 0x00801200u;
    static constexpr uint32_t kReliableIdType = 0x11;
    static constexpr uint32_t kAckType = 0x12;
    // Channel of raw packets (outside the datagram format).
    static constexpr int32_t kRawChannel = 1;
    static constexpr const char16_t* kJobName = u"SessionController";

    // The header word of a message.
    static uint32_t MakeHeader(uint32_t code, bool guestContext, uint32_t length) {
        return (length << 21) | (guestContext ? 1u << 20 : 0u) | (code & 0xFFFFFu);
    }
    static uint32_t HeaderLength(uint32_t header) { return header >> 21; }
    static uint32_t HeaderType(uint32_t header) { return (header >> 8) & 0xFFu; }
    static bool HeaderGuestContext(uint32_t header) { return ((header >> 20) & 1u) != 0; }
    // The low 20 bits taken as a signed 20-bit number equal the code.
    static bool CodeMatches(uint32_t header, int32_t code) {
        const int32_t low = static_cast<int32_t>((header & 0xFFFFFu) << 12) >> 12;
        return low == code;
    }

    // A receiver of messages (registered with AddReceiver). Called on the
    // worker, with the sender's member address as context: the address of
    // the remote machine's member, or of its guest for messages sent on the
    // guest's behalf ((-1, -1) while no guest of that machine is attached).
    // result is 0 before the call and not read after it.
    class EventBase {
    public:
        virtual ~EventBase() = default;
        virtual bool Accepts(uint32_t header) const = 0;
        virtual void Receive(const UserAddress& context, int32_t& result, uint32_t header, const uint8_t* payload,
                             uint32_t length) = 0;
        virtual bool AcceptsRaw() const { return false; }
        virtual void ReceiveRaw(const UserAddress& context, const uint8_t* bytes, uint32_t length) {
            (void)context, (void)bytes, (void)length;
        }
    };

    // The registration of a target that takes the messages of one code:
    // target->Receive(context, result, header, payload, length).
    template <typename T>
    class Event final : public EventBase {
    public:
        Event(tpk::ut::SmartPtr<T> target, int32_t code) : m_target(std::move(target)), m_code(code) {}
        bool Accepts(uint32_t header) const override { return CodeMatches(header, m_code); }
        void Receive(const UserAddress& context, int32_t& result, uint32_t header, const uint8_t* payload,
                     uint32_t length) override {
            if (m_target) m_target->Receive(context, result, header, payload, length);
        }
        int32_t GetCode() const { return m_code; }

    private:
        tpk::ut::SmartPtr<T> m_target;
        int32_t m_code;
    };

    // Inner parts of a session (SessionController.cpp).
    class Sender;
    class Receiver;
    class Reliable;
    struct PendingMessage;

    // What a session dropped, since it was made.
    struct Counts {
        uint64_t queueFull = 0;    // packets beyond kMaxQueuedPackets
        uint64_t oversize = 0;     // packets beyond kMaxPacket
        uint64_t tooShort = 0;     // datagrams of 8 bytes or less
        uint64_t damaged = 0;      // checksum mismatch
        uint64_t repeated = 0;     // same checksum in the sequence's ring entry
        uint64_t malformed = 0;    // messages running past the datagram, short control messages
        uint64_t unreceived = 0;   // messages no receiver accepted (reliable ones once their hold ended)
        uint64_t held = 0;         // reliable messages held until a receiver took them
        uint64_t pendingFull = 0;  // reliable messages beyond kMaxPendingReliable
    };

    // One remote machine: its sender, receiver and reliable state.
    // Shared handles; a slot and running operations hold it.
    class UserSession {
    public:
        ~UserSession();
        UserSession(const UserSession&) = delete;
        UserSession& operator=(const UserSession&) = delete;

        UserAddress GetPeerAddress() const { return m_peer; }
        Users::UserPtr GetMember() const { return m_member.Lock(); }
        // The address given to messages sent for that machine's guest.
        UserAddress GetGuestContext() const;
        // Bytes of the datagrams flushed in the current statistics period.
        int32_t GetBytesSent() const { return m_bytesSent.load(); }
        // A reliable message waited beyond kFailedWaitMs (never cleared).
        bool HasFailed() const;
        size_t PendingCount() const;
        size_t ReceivedIdCount() const;
        Counts GetCounts() const;
        // Sends the open datagram now (Update does so once it has been open
        // kFlushMs). Any thread.
        void Flush();

    private:
        friend class SessionController;
        friend class Sender;
        friend class Receiver;
        friend class Reliable;
        UserSession(SessionController& controller, const Users::UserPtr& member);

        std::atomic<int32_t> m_bytesSent{0};
        mutable tpk::th::NamedLock m_lock{"user_session::rel"};
        tpk::ut::WeakPtr<Users::User> m_member;
        UserAddress m_peer;
        tpk::ut::WeakPtr<SessionController> m_controller;
        tpk::ut::SmartPtr<Sender> m_sender;
        tpk::ut::SmartPtr<Receiver> m_receiver;
        tpk::ut::SmartPtr<Reliable> m_reliable;
        tpk::ut::WeakPtr<UserSession> m_self;
    };
    using SessionPtr = tpk::ut::SmartPtr<UserSession>;

    ~SessionController() override;

    bool IsComplete() const override { return true; }
    bool IsFailed() const override { return false; }
    // Drops every receiver, then marks the controller closed: the next
    // Update still ticks its sessions and then ends the idle job. Sends stay
    // possible until the controller goes.
    virtual void Close();
    // The transport: one finished datagram, or raw bytes outside the
    // datagram format, to the machine of that member. Any thread; their
    // results are not used by the controller.
    virtual bool SendDatagram(const UserAddress& address, const uint8_t* bytes, uint32_t length) = 0;
    virtual bool SendRaw(const UserAddress& address, const uint8_t* bytes, uint32_t length) = 0;

    // A member joined: a remote member gets a session in its slot; a remote
    // guest becomes the guest context of its owner's session. True.
    bool AttachUser(const Users::UserPtr& member);
    // A member left: its slot is emptied; false when it was empty.
    bool DetachUser(const Users::UserPtr& member);
    // Users::Event<SessionController>'s notices.
    void OnUserAdded(const Users::UserPtr& member) { AttachUser(member); }
    void OnUserRemoved(const Users::UserPtr& member) { DetachUser(member); }
    void OnUserConnected(const Users::UserPtr&) {}
    void OnUserDisconnected(const Users::UserPtr&) {}

    SessionPtr FindUserSession(const UserAddress& address);
    // The member still exists and is local, or remote and connected.
    static bool IsReceiverReady(const UserSession& session);

    // Sends one message of that code to each address's machine (those with
    // no ready session are skipped). The payload may be null with length 0.
    // False, with a trace line, for a payload over kMaxUnreliablePayload;
    // otherwise true, whether or not a session took it.
    bool SendUnreliable(int32_t contextFlag, const std::vector<UserAddress>& addresses, uint32_t code,
                        const void* payload, uint32_t length);
    // The same, reliably: one new id for the call, shared by all addresses.
    // False, with a trace line, for a payload over kMaxReliablePayload (the
    // id is used up all the same).
    bool SendReliable(int32_t contextFlag, const std::vector<UserAddress>& addresses, uint32_t code,
                      const void* payload, uint32_t length);

    // A packet read from the transport, from the member of that address:
    // copied into its session's queue when the session exists and is ready;
    // false when it was dropped (no session, not ready, too long, queue full).
    bool QueuePacket(const UserAddress& address, int32_t channel, const void* bytes, uint32_t length);

    // The tick: the datagrams open kFlushMs, received packets, resends,
    // statistics.
    // True once the controller is closed.
    bool Update();
    // The idle job's step (ISessionManager::Idle<SessionController>).
    int32_t Step(StepRecord& record);
    // Posts that job at level 2 (every worker pass) as "SessionController".
    tpk::ut::SmartPtr<ISessionManager::Idle<SessionController>> PostUpdate(ISessionManager& manager);

    // A ready session of a host member whose reliable state has failed.
    bool HasFailedLink();

    void AddReceiver(const tpk::ut::SmartPtr<EventBase>& receiver);
    void RemoveReceiver(const tpk::ut::SmartPtr<EventBase>& receiver);
    size_t ReceiverCount();
    bool IsClosed() const { return m_closed.load() != 0; }
    // The id the next SendReliable takes.
    uint32_t PeekNextReliableId() const { return m_nextReliableId.load(); }

protected:
    SessionController();

private:
    friend class UserSession;
    std::vector<tpk::ut::SmartPtr<EventBase>> CopyReceivers();
    std::vector<SessionPtr> ReadySessions(const std::vector<UserAddress>& addresses);
    // A trace line about a peer's bad input, for the first 100 of a
    // controller.
    bool MayTrace();

    tpk::th::NamedLock m_sessionLock{"UserSessionMutex"};
    SessionPtr m_slots[Users::kSlotCount];
    std::atomic<uint32_t> m_nextReliableId;
    TimeoutTimer m_statisticsTimer{kStatisticsMs};
    std::atomic<uint8_t> m_closed{0};
    tpk::th::NamedLock m_receiverLock{"u_e_mutex"};
    std::vector<tpk::ut::SmartPtr<EventBase>> m_receivers;
    uint32_t m_crcTable[256];
    std::atomic<int32_t> m_traceBudget{100};
};

// Process-wide traffic figures of the controllers' ticks: the reliable
// messages the last resend pass sent again, and the largest bytes sent to
// one machine in the last statistics period (0 in ticks without one). The
// online facade zeroes the resend count when it is made. Any thread.
int32_t SessionResendCount();
void SetSessionResendCount(int32_t count);
int32_t SessionPeakSendBytes();

// A seed for the online layer's own generators (datagram bytes, reliable id
// starts), drawn without touching the game's random seed. Any thread.
uint64_t DrawSessionSeed();

}  // namespace net
