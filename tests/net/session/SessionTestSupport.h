#pragma once
// What the tests of the datagram channel, the transmit channels and the P2P
// module share: a channel whose transport is a list, a receiver that keeps
// what it got, store members, and datagrams read and made by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "base/data/Crc32.h"
#include "net/session/SessionController.h"
#include "net/session/UserImpl.h"

namespace sessiontest {

using net::SessionController;
using net::UserAddress;
using net::Users;
using Bytes = std::vector<uint8_t>;

inline uint32_t LoadU32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
inline void PutU32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A channel whose transport is a list of what it sent.
class CapturedController final : public SessionController {
public:
    struct Sent {
        UserAddress to;
        Bytes bytes;
        bool raw;
    };
    bool SendDatagram(const UserAddress& address, const uint8_t* bytes, uint32_t length) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        sent.push_back({address, Bytes(bytes, bytes + length), false});
        return true;
    }
    bool SendRaw(const UserAddress& address, const uint8_t* bytes, uint32_t length) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        sent.push_back({address, Bytes(bytes, bytes + length), true});
        return true;
    }
    std::vector<Sent> Take() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::exchange(sent, {});
    }
    std::vector<Sent> sent;

private:
    std::mutex m_mutex;
};

// One message as a receiver saw it.
struct Delivery {
    UserAddress context;
    uint32_t header;
    Bytes payload;
};

// The receiver of one code, kept by the test.
struct Inbox {
    std::vector<Delivery> items;
    std::vector<Bytes> raw;
    void Receive(const UserAddress& context, int32_t& result, uint32_t header, const uint8_t* payload,
                 uint32_t length) {
        EXPECT_EQ(result, 0);
        items.push_back({context, header, payload ? Bytes(payload, payload + length) : Bytes()});
    }
};

// The messages of a datagram: {header, payload}.
inline std::vector<std::pair<uint32_t, Bytes>> Messages(const Bytes& datagram) {
    std::vector<std::pair<uint32_t, Bytes>> out;
    size_t at = SessionController::kHeaderBytes;
    while (at + 4 <= datagram.size()) {
        const uint32_t header = LoadU32(datagram.data() + at);
        const size_t length = header >> 21;
        if (at + 4 + length > datagram.size()) break;
        out.emplace_back(header, Bytes(datagram.begin() + static_cast<long>(at) + 4,
                                       datagram.begin() + static_cast<long>(at + 4 + length)));
        at += 4 + length;
    }
    return out;
}

// A datagram made by hand: sequence, the messages' bytes, their checksum.
inline Bytes MakeDatagram(uint16_t sequence, const Bytes& body) {
    Bytes d = {7, 9, static_cast<uint8_t>(sequence), static_cast<uint8_t>(sequence >> 8)};
    PutU32(d, tpk::Crc32(body.data(), body.size()));
    d.insert(d.end(), body.begin(), body.end());
    return d;
}

inline Bytes Message(uint32_t code, const Bytes& payload, bool guest = false) {
    Bytes m;
    PutU32(m, SessionController::MakeHeader(code, guest, static_cast<uint32_t>(payload.size())));
    m.insert(m.end(), payload.begin(), payload.end());
    return m;
}

// A store member of the list: remote or local, its store id and local index.
inline Users::UserPtr AddStoreMember(Users& users, bool remote, uint64_t storeId, int32_t localIndex = 0,
                                     UserAddress owner = net::kNoUserAddress) {
    return net::AddStoreUser(users, storeId, remote, localIndex, owner);
}

}  // namespace sessiontest
