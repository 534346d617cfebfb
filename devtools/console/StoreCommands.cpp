#include "devtools/console/StoreCommands.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/text/DebugPrint.h"
#include "base/text/TextConvert.h"
#include "platform/store/Store.h"

namespace db {

namespace {

// A command waiting for its answer: its call, its own callback registration
// (dropped with the answer) and, for a lobby, the name to give it. The
// store drops every registration when it shuts down; what is left here then
// waits for nothing and goes with the program.
struct Waiting {
    uint64_t call = 0;
    uint32_t registration = 0;
    std::string name;  // code page 932
};
std::vector<Waiting> s_waiting;

template <typename T>
bool Read(const void* data, uint32_t size, T* out) {
    if (!data || size < sizeof(T)) return false;
    std::memcpy(out, data, sizeof(T));
    return true;
}

// Takes the waiting command of that call out of the list.
bool TakeWaiting(uint64_t call, Waiting* out) {
    for (auto it = s_waiting.begin(); it != s_waiting.end(); ++it) {
        if (it->call != call) continue;
        *out = std::move(*it);
        s_waiting.erase(it);
        pal::store::UnregisterCallback(out->registration);
        return true;
    }
    return false;
}

void OnLobbyCreated(void*, int32_t, const void* data, uint32_t size) {
    pal::store::LobbyCreated created{};
    Waiting waiting;
    if (!Read(data, size, &created) || !TakeWaiting(created.call, &waiting)) return;
    const std::u16string name = tpk::ut::ch::ShiftJisToUtf16(waiting.name);
    if (created.result != pal::store::kResultOk) {
        tpk::DebugPrint("store_lobby: no lobby (result %d)\n", created.result);
        return;
    }
    if (!pal::store::SetLobbyData(created.lobbyId, "name", waiting.name)) {
        tpk::DebugPrint("store_lobby: lobby %llu has no name (the text is longer than 63 bytes)\n",
                        static_cast<unsigned long long>(created.lobbyId));
        return;
    }
    tpk::DebugPrint(u"store_lobby: lobby %llu \"%ls\"\n", static_cast<unsigned long long>(created.lobbyId),
                    name.c_str());
}

void OnLobbyMatchList(void*, int32_t, const void* data, uint32_t size) {
    pal::store::LobbyMatchList list{};
    Waiting waiting;
    if (!Read(data, size, &list) || !TakeWaiting(list.call, &waiting)) return;
    tpk::DebugPrint("store_search: %u found\n", list.count);
    for (int32_t i = 0; i < static_cast<int32_t>(list.count); ++i) {
        const uint64_t lobby = pal::store::GetLobbyByIndex(i);
        std::u16string entries;
        std::string key, value;
        for (int32_t e = 0; pal::store::GetLobbyDataByIndex(lobby, e, &key, &value); ++e) {
            // Appended piece by piece: g++ 12 warns (-Wrestrict, falsely) on a
            // literal prepended to a temporary.
            entries.append(u" ").append(tpk::ut::ch::ShiftJisToUtf16(key)).append(u"=\"");
            entries.append(tpk::ut::ch::ShiftJisToUtf16(value)).append(u"\"");
        }
        tpk::DebugPrint(u"store_search: lobby %llu (%d of %d members):%ls\n", static_cast<unsigned long long>(lobby),
                        pal::store::GetNumLobbyMembers(lobby), pal::store::GetLobbyMemberLimit(lobby),
                        entries.c_str());
    }
}

bool Start(int32_t kind, pal::store::Callback callback, uint64_t call, std::string name, const char* command) {
    if (!call) {
        tpk::DebugPrint("%s : the store client is down\n", command);
        return false;
    }
    const uint32_t registration = pal::store::RegisterCallback(kind, callback, nullptr);
    s_waiting.push_back({call, registration, std::move(name)});
    return true;
}

}  // namespace

bool StoreLobby(const xgs::debug::CommandArgs& args) {
    const char16_t* text = args.Count() > 0 && args[0].text ? args[0].text : u"";
    std::string name = tpk::ut::ch::Utf16ToShiftJis(text);
    return Start(pal::store::kLobbyCreated, &OnLobbyCreated, pal::store::CreateLobby(pal::store::kLobbyPublic, 4),
                 std::move(name), "store_lobby");
}

bool StoreSearch(const xgs::debug::CommandArgs& args) {
    (void)args;
    return Start(pal::store::kLobbyMatchList, &OnLobbyMatchList, pal::store::RequestLobbyList({}), {},
                 "store_search");
}

}  // namespace db
