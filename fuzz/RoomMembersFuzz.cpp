// Room member data and room records as they come from peers: a remote
// member's (or its guest's) parameter change list, applied to its set as the
// exchange applies it, then every member value the room's screens and the
// facade read from it and the member records built over the facade's room;
// or a found room's lobby data (key and value texts), read into its
// properties as a search reads them and then into the room's record. The
// first input byte picks which. Values the writers make are the first
// corpus.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/NetScenes.h"
#include "fuzz/SeedFiles.h"
#include "net/session/LobbyImpl.h"
#include "net/session/Parameters.h"
#include "net/session/Properties.h"
#include "net/sync/RoomMemberData.h"
#include "net/sync/RoomRecords.h"

namespace {

namespace K = net::RoomPropertyKey;

enum Form : uint8_t { kRemoteValues, kGuestValues, kFoundRoom, kForms };

// A found room whose lobby data were these pairs.
class FoundRoom final : public net::ILobby::Rooms::RoomInfo {
public:
    explicit FoundRoom(tpk::SerialStream& pairs) {
        for (int32_t i = 0; i < 64 && !pairs.IsFailed() && pairs.Cursor() < pairs.Size(); ++i) {
            std::string key;
            std::string value;
            if (!pairs.ReadNarrowString(key) || !pairs.ReadNarrowString(value)) break;
            uint32_t propertyKey = 0;
            net::PropertyValue property;
            if (net::ReadPropertyEntry(key, value, &propertyKey, &property)) m_properties[propertyKey] = property;
        }
    }
    tpk::ut::SmartPtr<net::AsyncObject<net::IRoom::Join>> Join() override { return {}; }
    int32_t GetMemberLimit() override { return 4; }
    int32_t GetNumMembers() override { return 2; }
    uint64_t GetLobbyId() const override { return 7; }
};

const char* const kKeys[] = {K::kWeapons[0], K::kWeapons[1], K::kWeapons[2], K::kWeapons[3], K::kSoldierClass,
                             K::kDurability, K::kClearRate, K::kChatState, K::kLocation, K::kHosting, K::kMission,
                             K::kDifficulty, K::kWeaponLimit, K::kArmourLimit, K::kRoomName, K::kFreeWord,
                             K::kPhrase1, K::kPhrase2, K::kReady, K::kListedCount, K::kList1, K::kList2, K::kList3};

fuzznet::FacadeScene* g_scene = nullptr;

tpk::SerialStream Values() {
    auto set = net::Parameters::Create();
    set->SetInt(K::kSoldierClass, 2);
    set->SetInt(K::kMission, 4);
    set->SetInt(K::kDifficulty, 1);
    set->Set(K::kClearRate, "85.50");
    set->SetWide(K::kRoomName, u"Sample");
    set->Set(K::kWeapons[0], "12");
    tpk::SerialStream out;
    set->WriteChanged(out);
    return out;
}

tpk::SerialStream LobbyData() {
    tpk::SerialStream out;
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"vi 2", "7"}, {"vi 268435563", "3"}, {"vs 536870981", "Sample"}, {"vi 268435566", "1500"}}) {
        out.WriteNarrowString(key);
        out.WriteNarrowString(value);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static fuzznet::FacadeScene scene(false);
    g_scene = &scene;
    fuzzseeds::WriteSeed("remote.bin", fuzznet::Bytes1(kRemoteValues, Values()));
    fuzzseeds::WriteSeed("guest.bin", fuzznet::Bytes1(kGuestValues, Values()));
    fuzzseeds::WriteSeed("found.bin", fuzznet::Bytes1(kFoundRoom, LobbyData()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzznet::Pick pick(data, size, kForms);
    tpk::SerialStream stream(pick.bytes, pick.size);
    if (pick.which == kFoundRoom) {
        FoundRoom room(stream);
        net::LobbyInfo::Parameter record;
        record.ReadFoundRoom(room);
        return 0;
    }
    const net::Users::UserPtr member = pick.which == kGuestValues ? g_scene->guest : g_scene->remote;
    const tpk::ut::SmartPtr<net::Parameters> set = member->GetParameters();
    {
        tpk::th::ScopedLeave guard(set->Mutex());
        for (const char* key : kKeys) set->Set(key, "");
        set->ReadAll(stream);
    }
    for (const char* key : kKeys) {
        int32_t value = 0;
        net::GetMemberValue(member, key, &value);
    }
    std::vector<net::RoomMemberRecordPtr> records;
    net::GetRoomMemberList(records);
    int32_t number = 0;
    net::GetRoomMissionNumber(&number);
    net::GetRoomDifficulty(&number);
    std::u16string name;
    net::GetRoomName(&name);
    return 0;
}
