// The mission-start vote as peers drive it: it has no message of its own,
// only the members' values, so the input is the room host's (a remote
// machine's) parameter change list or another member's ("cm" ready marks,
// "l1" and "l2" lists of member id texts), applied as the exchange applies
// it; then the vote of this machine, idle or ready as the first input byte
// says, takes a few steps over the facade's room. Lists and marks as the
// vote writes them are the first corpus.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/NetScenes.h"
#include "fuzz/SeedFiles.h"
#include "net/session/Parameters.h"
#include "net/sync/MissionStartVote.h"
#include "net/sync/RoomMemberData.h"

namespace {

namespace K = net::RoomPropertyKey;

enum Form : uint8_t { kHostIdle, kHostReady, kGuestReady, kForms };

fuzznet::FacadeScene* g_scene = nullptr;

tpk::SerialStream List(const std::string& ids, const char* mark) {
    auto set = net::Parameters::Create();
    set->SetWide(K::kList1, std::u16string(ids.begin(), ids.end()));
    set->SetWide(K::kList2, std::u16string(ids.begin(), ids.end()));
    set->SetWide(K::kReady, std::u16string(mark, mark + 2));
    tpk::SerialStream out;
    set->WriteChanged(out);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static fuzznet::FacadeScene scene(false);
    g_scene = &scene;
    const std::string everyone =
        net::UserIdText(scene.remote) + "," + net::UserIdText(scene.guest) + "," + net::UserIdText(scene.local) + ",";
    fuzzseeds::WriteSeed("listed.bin", fuzznet::Bytes1(kHostReady, List(everyone, "c1")));
    fuzzseeds::WriteSeed("not_listed.bin", fuzznet::Bytes1(kHostIdle, List(net::UserIdText(scene.remote) + ",", "c1")));
    fuzzseeds::WriteSeed("guest_ready.bin", fuzznet::Bytes1(kGuestReady, List(",,,", "cs")));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzznet::Pick pick(data, size, kForms);
    const net::Users::UserPtr member = pick.which == kGuestReady ? g_scene->guest : g_scene->remote;
    for (const net::Users::UserPtr& m : {g_scene->remote, g_scene->guest}) {
        const tpk::ut::SmartPtr<net::Parameters> set = m->GetParameters();
        tpk::th::ScopedLeave guard(set->Mutex());
        for (const char* key : {K::kReady, K::kList1, K::kList2, K::kListedCount}) set->Set(key, "");
    }
    {
        tpk::SerialStream stream(pick.bytes, pick.size);
        const tpk::ut::SmartPtr<net::Parameters> set = member->GetParameters();
        tpk::th::ScopedLeave guard(set->Mutex());
        set->ReadAll(stream);
    }
    net::MissionStartVote vote;
    if (pick.which != kHostIdle) vote.Start();
    for (int i = 0; i < 3; ++i) vote.Update(false);
    return 0;
}
