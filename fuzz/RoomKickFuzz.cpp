// The room's kick message as a peer sends it, to a store room with its host
// (a remote machine), another remote member and this machine's member: one
// payload from the member the first input byte picks (the host, the other
// member or an address of nobody). Only the host's integer 0 may make the
// room leave; anything else must leave it where it is. Kicks as the host
// writes them are the first corpus.
#include <cstddef>
#include <cstdint>

#include "base/data/SerialStream.h"
#include "fuzz/SeedFiles.h"
#include "net/session/RoomImpl.h"
#include "net/session/StoreLobbies.h"
#include "net/session/StorePeers.h"
#include "net/session/UserImpl.h"
#include "platform/store/StoreClient.h"

namespace {

using net::RoomImpl;
using net::Users;

constexpr uint64_t kSelf = 0x0110000100000001ull;
constexpr uint64_t kHost = 0x0110000100000002ull;
constexpr uint64_t kOther = 0x0110000100000003ull;
enum From : uint8_t { kFromHost, kFromOther, kFromNobody, kFroms };

pal::store::ClientConfig Offline() {
    pal::store::ClientConfig config;
    config.userId = kSelf;
    config.useSocket = false;
    return config;
}

// The decision a kick may take is the integer 0 from the host, read whole.
bool ObeyedKick(const uint8_t* bytes, size_t size) {
    tpk::SerialStream stream(bytes, size);
    const int64_t value = size ? stream.ReadInt() : -1;
    return size && !stream.IsFailed() && value == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tpk::SerialStream zero;
    zero.WriteInt(0);
    fuzzseeds::WriteSeed("from_host.bin", {kFromHost, zero.Data()[0]});
    fuzzseeds::WriteSeed("from_member.bin", {kFromOther, zero.Data()[0]});
    tpk::SerialStream one;
    one.WriteInt(1);
    fuzzseeds::WriteSeed("not_zero.bin", {kFromHost, one.Data()[0]});
    fuzzseeds::WriteSeed("cut.bin", {kFromHost, 0x60});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static net::ClientStorePeers peers(Offline());
    static net::ClientStoreLobbies lobbies(peers);
    RoomImpl::InitParam record;
    record.store = &lobbies;
    auto room = RoomImpl::Create(record);
    net::AddStoreUser(*room->GetUserList(), kSelf, false);
    const Users::UserPtr host = net::AddStoreUser(*room->GetUserList(), kHost, true);
    const Users::UserPtr other = net::AddStoreUser(*room->GetUserList(), kOther, true);
    host->SetHost(true);
    RoomImpl::Host handler(room->GetWeakHandle());
    const uint8_t which = size ? static_cast<uint8_t>(data[0] % kFroms) : 0;
    const uint8_t* bytes = size ? data + 1 : data;
    const size_t length = size ? size - 1 : 0;
    const net::UserAddress from = which == kFromHost    ? host->GetAddress()
                                  : which == kFromOther ? other->GetAddress()
                                                        : net::UserAddress{77, 3};
    int32_t result = 0;
    handler.Receive(from, result, RoomImpl::kKickCode, length ? bytes : nullptr, static_cast<uint32_t>(length));
    if (room->IsLeaveRequested() != (which == kFromHost && ObeyedKick(bytes, length))) __builtin_trap();
    room->GetUserList()->ClearObservers();
    return 0;
}
