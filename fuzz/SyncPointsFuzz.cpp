// Synchronisation-point messages as a peer's machine sends them, to the
// room's table of a machine whose room a remote machine hosts: one point
// message (id, kind, host byte, payload) from the member the first input
// byte picks (the host, its guest, or an address of nobody), on an event of
// its own or on the event a point this machine posted came on; then the
// point's step over the room's members, and the mission sync's reading of a
// result's player records. Messages as the table writes them are the first
// corpus.
#include <cstddef>
#include <cstdint>

#include "fuzz/NetScenes.h"
#include "fuzz/SeedFiles.h"
#include "net/session/Syncronize.h"
#include "net/sync/SyncPoints.h"

namespace {

using net::Syncronize;

enum From : uint8_t { kFromHost, kFromGuest, kFromNobody, kFroms };
constexpr uint64_t kPosted = 5;

tpk::SerialStream PointMessage(uint64_t id, int32_t kind, int32_t host, const tpk::SerialStream* payload) {
    tpk::SerialStream m;
    m.WriteInt(static_cast<int32_t>(id));
    m.WriteInt(static_cast<int32_t>(id >> 32));
    m.WriteInt(kind);
    m.WriteInt(host);
    if (payload) m.WriteBytes(payload->Data(), payload->Size());
    return m;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tpk::SerialStream result;
    result.WriteInt(3);
    result.WriteInt(1);
    result.WriteInt(100);
    fuzzseeds::WriteSeed("result.bin", fuzznet::Bytes1(kFromHost, PointMessage(kPosted, Syncronize::kKindResult, 1, &result)));
    fuzzseeds::WriteSeed("open.bin", fuzznet::Bytes1(kFromHost, PointMessage(77, Syncronize::kKindOpen, 1, nullptr)));
    tpk::SerialStream answer;
    answer.WriteInt(2);
    fuzzseeds::WriteSeed("answer.bin", fuzznet::Bytes1(kFromGuest, PointMessage(kPosted, Syncronize::kKindAnswer, 0, &answer)));
    fuzzseeds::WriteSeed("nobody.bin", fuzznet::Bytes1(kFromNobody, PointMessage(kPosted, Syncronize::kKindResult, 1, &result)));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzznet::RoomScene scene(false);
    Syncronize& table = scene.room->GetSyncTable();
    const Syncronize::ObjectPtr posted = table.Post(kPosted, false, nullptr, {});
    const fuzznet::Pick pick(data, size, kFroms);
    const net::UserAddress from = pick.which == kFromHost    ? scene.remote->GetAddress()
                                  : pick.which == kFromGuest ? scene.guest->GetAddress()
                                                             : net::UserAddress{77, 3};
    tpk::SerialStream message(pick.bytes, pick.size);
    const net::GameEventPtr event(new net::GameEvent);
    table.Receive(from, event, message);
    net::Users::UserList members;
    scene.room->GetUsers(members);
    for (uint64_t id : {kPosted, uint64_t{77}}) {
        const Syncronize::ObjectPtr point = table.Find(id);
        if (!point) continue;
        point->Update(members);
        if (!point->GetResult()) continue;
        tpk::SerialStream read(*point->GetResult());
        read.ReadInt();
        read.ReadInt();
        read.ReadInt();
        for (int32_t i = 0; i < 8 && !read.IsFailed() && read.Cursor() < read.Size(); ++i) {
            int32_t first = 0;
            int32_t index = 0;
            LoadoutSet block{};
            net::ReadMissionSyncPlayer(read, &first, &index, block);
        }
    }
    table.Clear();
    return 0;
}
