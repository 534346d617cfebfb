/*
 * Turns a channel's sends into controller messages for the machines of its members, and gathers
 * small records into larger messages on top of that. A Transmit copies the addresses of its
 * surviving members under its lock and calls the controller after letting go of it. A
 * TransmitBuffer collects what its owner writes, hands the stream to its Transmit on Send and ends
 * with Flush, which its destructor also runs.
 */
#include "net/session/Transmit.h"

#include <cstring>

#include "base/text/DebugPrint.h"
#include "net/session/SessionController.h"

namespace net {

// ---- Transmit -----------------------------------------------------------------

Transmit::Transmit(int32_t channel, ControllerPtr controller) : m_controller(std::move(controller)), m_channel(channel) {}

tpk::ut::SmartPtr<Transmit> Transmit::Create(int32_t channel, const Users::UserList& candidates,
                                             ControllerPtr controller) {
    tpk::ut::SmartPtr<Transmit> transmit(new Transmit(channel, std::move(controller)));
    transmit->m_self = tpk::ut::WeakPtr<Transmit>(transmit);
    transmit->SetUsers(candidates);
    return transmit;
}

Transmit::~Transmit() {
    m_self.Reset();
    m_controller.Reset();
    m_destinations.clear();
    m_sendingUser.Reset();
}

void Transmit::SetUsers(const Users::UserList& candidates) {
    tpk::th::ScopedLeave guard(m_lock);
    m_destinations.clear();
    for (const Users::UserPtr& member : candidates) {
        // Connection is tested only here: a member that connects later gets nothing until SetUsers
        // runs again, and one that drops stays a destination while its object lives.
        if (member && member->IsRemote() && member->IsConnected()) m_destinations.emplace_back(member);
    }
}

void Transmit::CollectAddresses(std::vector<UserAddress>& out) {
    out.clear();
    tpk::th::ScopedLeave guard(m_lock);
    for (const auto& weak : m_destinations) {
        if (const Users::UserPtr member = weak.Lock()) out.push_back(member->GetAddress());
    }
}

size_t Transmit::DestinationCount() {
    tpk::th::ScopedLeave guard(m_lock);
    return m_destinations.size();
}

void Transmit::SetSendingUser(const Users::UserPtr& member) {
    tpk::th::ScopedLeave guard(m_lock);
    m_sendingUser = tpk::ut::WeakPtr<Users::User>(member);
}

int32_t Transmit::ContextFlag() {
    tpk::ut::SmartPtr<Users::User> sender;
    {
        tpk::th::ScopedLeave guard(m_lock);
        sender = m_sendingUser.Lock();
    }
    // Without a sending member, or once it is gone, the flag is 0, the same as for a machine's
    // first player.
    return sender ? sender->GetLocalIndex() : 0;
}

bool Transmit::SendReliable(int32_t kind, const void* payload, uint32_t length) {
    std::vector<UserAddress> addresses;
    CollectAddresses(addresses);
    if (addresses.empty() || !m_controller) return false;
    // Channel 3 with kind 1 gives the code (3 * 16 + 1) * 256 = 12544, or 0x3100.
    return m_controller->SendReliable(ContextFlag(), addresses, MessageCode(m_channel, kind), payload, length);
}

bool Transmit::SendUnreliable(int32_t kind, const void* payload, uint32_t length) {
    std::vector<UserAddress> addresses;
    CollectAddresses(addresses);
    if (addresses.empty() || !m_controller) return false;
    return m_controller->SendUnreliable(ContextFlag(), addresses, MessageCode(m_channel, kind), payload, length);
}

void Transmit::Flush() {
    if (!m_controller) return;
    std::vector<UserAddress> addresses;
    CollectAddresses(addresses);
    for (const UserAddress& address : addresses) {
        if (const auto session = m_controller->FindUserSession(address)) session->Flush();
    }
}

bool Transmit::SendRaw(const void* bytes, uint32_t length) {
    std::vector<UserAddress> addresses;
    CollectAddresses(addresses);
    if (addresses.empty() || !m_controller) return false;
    // The lead byte takes one place in the packet, so length must stay below kMaxPacket; a null
    // pointer passes only with length 0, which sends the lead byte alone.
    if (length >= SessionController::kMaxPacket || (length && !bytes)) {
        tpk::DebugPrint("Transmit::SendRaw(channel %d : %u bytes refused, at most %u)\n", m_channel, length,
                        SessionController::kMaxPacket - 1);
        return false;
    }
    std::vector<uint8_t> packet(length + 1);
    packet[0] = kRawLeadByte;
    if (length) std::memcpy(packet.data() + 1, bytes, length);
    for (const UserAddress& address : addresses)
        m_controller->SendRaw(address, packet.data(), static_cast<uint32_t>(packet.size()));
    return true;
}

// ---- TransmitBuffer -------------------------------------------------------------

TransmitBuffer::TransmitBuffer(tpk::ut::SmartPtr<Transmit> channel, int32_t kind, uint64_t threshold, bool unreliable)
    : m_kind(kind), m_threshold(threshold), m_channel(std::move(channel)), m_unreliable(unreliable) {
    m_stream.Reserve(kReservedBytes);
}

TransmitBuffer::~TransmitBuffer() { Flush(); }

bool TransmitBuffer::Send(bool force) {
    const uint64_t size = m_stream.Size();
    // Reaching the threshold is not enough: with a threshold of 200, a stream of 200 bytes waits
    // and one of 201 goes, unless forced.
    if (size == 0 || (!force && size <= m_threshold) || !m_channel) return false;
    const uint32_t length = static_cast<uint32_t>(size);
    if (m_unreliable) m_channel->SendUnreliable(m_kind, m_stream.Data(), length);
    else m_channel->SendReliable(m_kind, m_stream.Data(), length);
    ++m_sent;
    // Write mode: the bytes go; read mode: the cursor returns to the start.
    m_stream.Seek(0);
    return true;
}

void TransmitBuffer::Flush() {
    // With no channel the forced send does nothing and the bytes are dropped below. A second Flush
    // with nothing written in between, such as the destructor's after an explicit one, finds an
    // empty stream and sends nothing.
    Send(true);
    m_stream = tpk::SerialStream();
    m_channel.Reset();
}

}  // namespace net
