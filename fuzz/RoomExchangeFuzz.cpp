// The room's member parameter exchange as a peer sends it: one change list
// of the remote member's parameters (or its guest's), through the room's
// channel to the exchange, which applies it to that member's set and weighs
// a host claim; then the exchange's own step (the host keyword read, the
// local sets sent back). The first input byte picks the sender. Change lists
// the sets themselves write are the first corpus.
#include <cstddef>
#include <cstdint>

#include "fuzz/NetScenes.h"
#include "fuzz/SeedFiles.h"
#include "net/session/Parameters.h"
#include "net/session/RoomExchange.h"

namespace {

using net::IRoom;

enum Sender : uint8_t { kRemote, kGuest, kSenders };

tpk::SerialStream ChangeList(bool claimHost) {
    auto set = net::Parameters::Create();
    set->Set(IRoom::UsersParameterExchange::kHostKeyword, claimHost ? "1" : "0");
    set->SetInt("vc", 2);
    set->SetWide("nm", u"Vuduvi");
    set->Set("cm", "cs");
    tpk::SerialStream out;
    set->WriteChanged(out);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzseeds::WriteSeed("member.bin", fuzznet::Bytes1(kRemote, ChangeList(false)));
    fuzzseeds::WriteSeed("host_claim.bin", fuzznet::Bytes1(kRemote, ChangeList(true)));
    fuzzseeds::WriteSeed("guest.bin", fuzznet::Bytes1(kGuest, ChangeList(false)));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzznet::RoomScene scene(false);
    const fuzznet::Pick pick(data, size, kSenders);
    scene.Deliver(IRoom::UsersParameterExchange::kCode, pick.bytes, pick.size, pick.which == kGuest);
    scene.manager.Pass();
    // Whatever the peer claimed, the room names one host at most.
    net::Users::UserList hosts;
    scene.users->GetHostUsers(true, hosts);
    if (hosts.Count() > 1) __builtin_trap();
    return 0;
}
