#pragma once
// Sending endpoints of a room or game session.
//
// Transmit: one session controller, one channel number (2 for the room, 3
// for the game) and the members it sends to. A send of a payload of some
// kind (0..15) becomes one controller message with the code
// (channel * 16 + kind) * 256 to the destinations' machines; SendRaw sends
// bytes outside the datagram format (lead byte kRawLeadByte) to each of them.
// Destinations are the candidates that were remote and connected when
// SetUsers ran (held weakly: a member that is gone is skipped). The sending
// member, when set, says for which local player the messages go: its local
// index is the message's guest-context flag.
// Threads: any; "transmit" guards the destinations and the sending member,
// the controller locks its own state. Owned through shared handles.
//
// TransmitBuffer: collects records of one kind in a serial stream and sends
// the stream as one message once it holds more than its threshold, or when
// forced; the event and bullet senders keep one reliable and one unreliable
// buffer each (kinds 4 and 5; thresholds 250 and 300 bytes). It has no lock:
// its owner serialises every use. Its owner keeps each stream within the
// controller's limits (740 bytes unreliable, 1388 reliable).
#include <cstdint>
#include <vector>

#include "base/data/SerialStream.h"
#include "base/handles/SmartPtr.h"
#include "base/threads/SpinLock.h"
#include "net/session/Users.h"

namespace net {

class SessionController;

class Transmit {
public:
    static constexpr uint8_t kRawLeadByte = 5;
    using ControllerPtr = tpk::ut::SmartPtr<SessionController>;

    // The message code of a channel's messages of one kind.
    static uint32_t MessageCode(int32_t channel, int32_t kind) {
        return static_cast<uint32_t>(channel * 16 + (kind & 15)) * 256u;
    }

    // A channel to the candidates that are remote and connected now.
    static tpk::ut::SmartPtr<Transmit> Create(int32_t channel, const Users::UserList& candidates,
                                              ControllerPtr controller);
    virtual ~Transmit();
    Transmit(const Transmit&) = delete;
    Transmit& operator=(const Transmit&) = delete;

    // The destinations become the candidates that exist, are remote and
    // connected, in the given order.
    void SetUsers(const Users::UserList& candidates);
    // The addresses of the destinations that still exist, in order.
    void CollectAddresses(std::vector<UserAddress>& out);
    // False when no destination is left; else the controller's answer.
    bool SendReliable(int32_t kind, const void* payload, uint32_t length);
    bool SendUnreliable(int32_t kind, const void* payload, uint32_t length);
    // The open datagram to each destination's machine goes now, with all
    // that collected in it, instead of waiting up to 90 ms for more.
    void Flush();
    // [kRawLeadByte][bytes] to each destination; false when none is left or
    // the packet would pass the transport's packet size.
    bool SendRaw(const void* bytes, uint32_t length);

    void SetSendingUser(const Users::UserPtr& member);
    int32_t GetChannel() const { return m_channel; }
    const ControllerPtr& GetController() const { return m_controller; }
    size_t DestinationCount();

private:
    Transmit(int32_t channel, ControllerPtr controller);
    int32_t ContextFlag();

    tpk::ut::WeakPtr<Users::User> m_sendingUser;
    std::vector<tpk::ut::WeakPtr<Users::User>> m_destinations;
    ControllerPtr m_controller;
    int32_t m_channel;
    tpk::th::NamedLock m_lock{"transmit"};
    tpk::ut::WeakPtr<Transmit> m_self;
};

class TransmitBuffer {
public:
    static constexpr uint64_t kReservedBytes = 96;

    TransmitBuffer(tpk::ut::SmartPtr<Transmit> channel, int32_t kind, uint64_t threshold, bool unreliable);
    // Sends what the stream still holds (Flush).
    ~TransmitBuffer();
    TransmitBuffer(const TransmitBuffer&) = delete;
    TransmitBuffer& operator=(const TransmitBuffer&) = delete;

    // Writers append their records here.
    tpk::SerialStream& Stream() { return m_stream; }
    void SetTransmit(tpk::ut::SmartPtr<Transmit> channel) { m_channel = std::move(channel); }
    // Sends the stream as one message of the buffer's kind and empties it:
    // when forced, or when it holds more than the threshold. False (the bytes
    // kept) for an empty stream, an unforced one within the threshold, or no
    // channel. The channel's own answer is not used.
    bool Send(bool force);
    // End of life: a forced send, then the stream's bytes and the channel go.
    void Flush();

    int32_t GetKind() const { return m_kind; }
    uint64_t GetThreshold() const { return m_threshold; }
    uint64_t GetSentCount() const { return m_sent; }

private:
    int32_t m_kind;
    uint64_t m_threshold;
    tpk::ut::SmartPtr<Transmit> m_channel;
    tpk::SerialStream m_stream;
    bool m_unreliable;
    uint64_t m_sent = 0;
};

// The name the event and bullet senders know it by.
using MessageWriter = TransmitBuffer;

}  // namespace net
