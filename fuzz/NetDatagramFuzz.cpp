// A datagram as a peer can send it, taken in by a fresh datagram channel
// whose remote machine has a guest: first with its checksum made right (so
// mutations reach the message walk), then as it came, again (the repeat
// filter) and once more as a raw packet. Every payload handed to a receiver
// is read whole and must fit its message header; whatever the channel sends
// back (acknowledgements) must be a well-formed datagram with a correct
// checksum. The first corpus is datagrams the channel itself wrote.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/data/Crc32.h"
#include "fuzz/SeedFiles.h"
#include "net/session/SessionController.h"
#include "net/session/UserImpl.h"

namespace {

using net::SessionController;
using net::UserAddress;
using net::Users;
using Bytes = std::vector<uint8_t>;

uint32_t LoadU32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

class ListController final : public SessionController {
public:
    bool SendDatagram(const UserAddress&, const uint8_t* bytes, uint32_t length) override {
        sent.emplace_back(bytes, bytes + length);
        return true;
    }
    bool SendRaw(const UserAddress&, const uint8_t* bytes, uint32_t length) override {
        sent.emplace_back(bytes, bytes + length);
        return true;
    }
    std::vector<Bytes> sent;
};

// Takes every message and reads each of its bytes.
struct AnyCode final : SessionController::EventBase {
    bool Accepts(uint32_t) const override { return true; }
    void Receive(const UserAddress&, int32_t& result, uint32_t header, const uint8_t* payload,
                 uint32_t length) override {
        if (result != 0 || length != SessionController::HeaderLength(header)) __builtin_trap();
        if (length && !payload) __builtin_trap();
        for (uint32_t i = 0; i < length; ++i) sum += payload[i];
    }
    bool AcceptsRaw() const override { return true; }
    void ReceiveRaw(const UserAddress&, const uint8_t* bytes, uint32_t length) override {
        for (uint32_t i = 0; i < length; ++i) sum += bytes[i];
    }
    uint32_t sum = 0;
};

// A machine's view of one remote machine with a guest.
struct Channel {
    Channel() {
        users.AddObserver(controller);
        net::AddStoreUser(users, 0x0110000100000001ull, false);
        remote = net::AddStoreUser(users, 0x0110000100000002ull, true);
        remote->SetConnected();
        net::AddStoreUser(users, 0x0110000100000002ull, true, 1, remote->GetAddress())->SetConnected();
        controller->AddReceiver(receiver);
    }
    ~Channel() { users.ClearObservers(); }
    std::vector<Bytes> Flushed() {
        controller->FindUserSession(remote->GetAddress())->Flush();
        return std::exchange(controller->sent, {});
    }

    Users users;
    tpk::ut::SmartPtr<ListController> controller = SessionController::MakeInstance<ListController>();
    tpk::ut::SmartPtr<SessionController::EventBase> receiver{new AnyCode};
    Users::UserPtr remote;
};

// The first corpus: what a channel sends.
void WriteSeeds() {
    static bool written = false;
    if (written) return;
    written = true;
    Channel sender;
    const std::vector<UserAddress> to = {sender.remote->GetAddress()};
    const Bytes small(300, 0x11);
    sender.controller->SendUnreliable(0, to, 0x2100, small.data(), 300);
    sender.controller->SendUnreliable(1, to, 0x3300, small.data(), 40);
    fuzzseeds::WriteSeed("datagram_two_messages", sender.Flushed().at(0));
    const Bytes event = {3, 1, 4, 1, 5, 9, 2, 6};
    sender.controller->SendReliable(0, to, 0x3400, event.data(), static_cast<uint32_t>(event.size()));
    const Bytes pair = sender.Flushed().at(0);
    fuzzseeds::WriteSeed("datagram_reliable", pair);
    const Bytes full(SessionController::kMaxReliablePayload, 0x22);
    sender.controller->SendReliable(1, to, 0x3500, full.data(), static_cast<uint32_t>(full.size()));
    fuzzseeds::WriteSeed("datagram_reliable_full", sender.Flushed().at(0));

    // The acknowledgement the other side answers the pair with.
    Channel receiver;
    receiver.controller->QueuePacket(receiver.remote->GetAddress(), 0, pair.data(), static_cast<uint32_t>(pair.size()));
    receiver.controller->Update();
    fuzzseeds::WriteSeed("datagram_ack", receiver.Flushed().at(0));
}

// Every datagram the channel wrote walks to its end with a right checksum.
void CheckSent(const std::vector<Bytes>& sent) {
    for (const Bytes& d : sent) {
        if (d.size() <= SessionController::kHeaderBytes) __builtin_trap();
        if (LoadU32(d.data() + 4) != tpk::Crc32(d.data() + 8, d.size() - 8)) __builtin_trap();
        size_t at = SessionController::kHeaderBytes;
        while (at < d.size()) {
            if (at + 4 > d.size()) __builtin_trap();
            at += 4 + SessionController::HeaderLength(LoadU32(d.data() + at));
        }
        if (at != d.size()) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WriteSeeds();
    if (size > SessionController::kMaxPacket) return 0;
    Channel channel;
    const UserAddress from = channel.remote->GetAddress();
    const uint32_t length = static_cast<uint32_t>(size);
    if (size > SessionController::kHeaderBytes) {
        Bytes fixed(data, data + size);
        const uint32_t crc = tpk::Crc32(fixed.data() + 8, fixed.size() - 8);
        for (int i = 0; i < 4; ++i) fixed[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (8 * i));
        fixed[2] ^= 0x80;  // another ring entry than the datagram as it came
        channel.controller->QueuePacket(from, 0, fixed.data(), length);
        channel.controller->Update();
    }
    for (int32_t packetChannel : {0, 0, 1}) {
        channel.controller->QueuePacket(from, packetChannel, data, length);
        channel.controller->Update();
    }
    CheckSent(channel.Flushed());
    return 0;
}
