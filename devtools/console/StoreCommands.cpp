/*
 * Runs two groups of store rows: single requests whose answers come back through callbacks, and
 * one online room driven frame by frame. The lobby and search requests go through Start, which
 * lists their call in s_waiting; the callback finds the entry by that call, removes it and traces
 * the answer. The room rows work on StoreRoomModule instead: they hand it a search or a join, and
 * its Update carries the search into a join and the join into m_room. Parameters and chat given
 * too early wait in its queues. The rows reach the module through a static pointer, so they fail
 * until MakeStoreRoomModule has made one.
 */
#include "devtools/console/StoreCommands.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/text/DebugPrint.h"
#include "base/text/TextConvert.h"
#include "flow/gamedata/GameDataMgr.h"
#include "flow/store/StoreInvitation.h"
#include "net/session/LobbyImpl.h"
#include "net/session/Parameters.h"
#include "net/session/RoomChat.h"
#include "net/session/SessionManagerImpl.h"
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
// Start adds entries and TakeWaiting removes them. Several commands may wait at once, even of the
// same kind, since each entry has its own call number and registration.
std::vector<Waiting> s_waiting;

// T must be trivially copyable, as its bytes are copied over. A null or short block gives false
// and leaves out untouched; a longer one is accepted and its tail ignored. Copying also avoids any
// assumption about how the block is aligned.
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
        // The entry is moved out first, because erase destroys it and its registration is still
        // needed on the next line. The function returns right after, so the invalidated iterator
        // is not advanced.
        s_waiting.erase(it);
        pal::store::UnregisterCallback(out->registration);
        return true;
    }
    // The callbacks treat this as an answer to some other call and return without a trace.
    return false;
}

// The command is found by the call number inside the answer, not by the context pointer. Its entry
// is taken before the result is looked at, so a failed creation gives up its registration too.
void OnLobbyCreated(void*, int32_t, const void* data, uint32_t size) {
    pal::store::LobbyCreated created{};
    Waiting waiting;
    if (!Read(data, size, &created) || !TakeWaiting(created.call, &waiting)) return;
    const std::u16string name = tpk::ut::ch::ShiftJisToUtf16(waiting.name);
    if (created.result != pal::store::kResultOk) {
        tpk::DebugPrint("store_lobby: no lobby (result %d)\n", created.result);
        return;
    }
    // The name can be set only now, because it needs the new lobby's id. It goes out in code page
    // 932, while the UTF-16 copy serves the trace. With the limit of 63 bytes that the trace
    // names, 31 two-byte characters (62 bytes) fit and 32 (64 bytes) do not.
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
    // The answer gives the count and the lobbies are fetched by index: for a count of 3, indices
    // 0, 1 and 2. A count of 0 leaves just the line above.
    for (int32_t i = 0; i < static_cast<int32_t>(list.count); ++i) {
        const uint64_t lobby = pal::store::GetLobbyByIndex(i);
        std::u16string entries;
        std::string key, value;
        // The number of entries is not asked for; e rises until the store returns false. Each
        // entry starts with its own space, which is why the format below has none after the colon.
        for (int32_t e = 0; pal::store::GetLobbyDataByIndex(lobby, e, &key, &value); ++e) {
            // Appended piece by piece: g++ 12 at -O3 misreads the inlined
            // `literal + temporary` insert as an overflowing copy.
            entries += u" ";
            entries += tpk::ut::ch::ShiftJisToUtf16(key);
            entries += u"=\"";
            entries += tpk::ut::ch::ShiftJisToUtf16(value);
            entries += u"\"";
        }
        tpk::DebugPrint(u"store_search: lobby %llu (%d of %d members):%ls\n", static_cast<unsigned long long>(lobby),
                        pal::store::GetNumLobbyMembers(lobby), pal::store::GetLobbyMemberLimit(lobby),
                        entries.c_str());
    }
}

// The request has already been issued when this runs, as its call number is an argument; zero
// registers and lists nothing. Registering after the request works because answers are delivered
// in a later frame, not from inside the request.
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
    // A missing or null argument becomes an empty name, and the lobby is still requested.
    const char16_t* text = args.Count() > 0 && args[0].text ? args[0].text : u"";
    std::string name = tpk::ut::ch::Utf16ToShiftJis(text);
    return Start(pal::store::kLobbyCreated, &OnLobbyCreated, pal::store::CreateLobby(pal::store::kLobbyPublic, 4),
                 std::move(name), "store_lobby");
}

bool StoreInvite(const xgs::debug::CommandArgs& args) {
    const std::u16string text = args.Count() > 0 && args[0].text ? args[0].text : u"";
    const uint64_t lobbyId = steam_Invitation::ParseConnectLobby(u"+connect_lobby " + text);
    // The argument is wrapped in the text form that ParseConnectLobby reads, so 123 is parsed as
    // "+connect_lobby 123". Zero counts as no id, and any other number must still pass
    // IsValidStoreId.
    steam_Invitation* invitation = steam_Invitation::GetInstance();
    if (!lobbyId || !pal::store::IsValidStoreId(lobbyId) || !invitation) {
        tpk::DebugPrint(u"store_invite : %ls\n", invitation ? u"no valid lobby id" : u"no invitation service");
        return false;
    }
    // Nothing is listed in s_waiting here: the invitation service carries the request on, and true
    // means only that it was handed over.
    invitation->RequestLobbyData(lobbyId);
    return true;
}

bool StoreSearch(const xgs::debug::CommandArgs& args) {
    (void)args;
    return Start(pal::store::kLobbyMatchList, &OnLobbyMatchList, pal::store::RequestLobbyList({}), {},
                 "store_search");
}

}  // namespace db

// ---- The console's store room ----------------------------------------------------

namespace db {

namespace {

// Reads at most 16 characters and stops sooner at a zero, so a nickname that fills all 16 needs no
// terminator. Without game data the name is empty.
std::u16string GameDataPlayerName() {
    GameDataMgr* data = GameDataMgr::GetInstance();
    if (!data) return {};
    const char16_t* name = data->Options().nickname;
    size_t length = 0;
    while (length < 16 && name[length]) ++length;
    return std::u16string(name, length);
}

// Mode 0 also stands for missing game data; a caller cannot tell the two apart.
int32_t GameDataMode() {
    GameDataMgr* data = GameDataMgr::GetInstance();
    return data ? data->GetCurrentMode() : 0;
}

// Traces every chat message the room delivers, with its sender's store id.
class ChatTrace final : public net::IRoom::ChatObserver {
public:
    // The handle is weak so that this observer does not keep the room alive; the module alone
    // decides when the room is released.
    explicit ChatTrace(tpk::ut::WeakPtr<net::ISession> room) : m_room(std::move(room)) {}
    void OnMessage(const net::UserAddress& sender, int32_t kind, const uint8_t* body, uint32_t length) override {
        // The room may be gone or the sender no longer listed. Either way the line is still
        // traced, with 0 as the sender's id.
        const tpk::ut::SmartPtr<net::IRoom> room = m_room.LockAs<net::IRoom>();
        const net::Users::UserPtr member = room ? room->FindUser(sender) : net::Users::UserPtr();
        // The body comes with a length and may lack a terminator, so a string of exactly that many
        // bytes is built before %s reads it.
        tpk::DebugPrint("store_room: chat from %llu kind %d \"%s\"\n",
                        static_cast<unsigned long long>(member ? member->GetStoreId() : 0), kind,
                        std::string(reinterpret_cast<const char*>(body), length).c_str());
    }

private:
    tpk::ut::WeakPtr<net::ISession> m_room;
};

// Owns the session worker, the lobby session and the one room; steps the
// room once a frame and traces what changed.
class StoreRoomModule final : public xgs::debug::System::Module {
public:
    StoreRoomModule() : Module(u"StoreRoom") {
        // The rows find the module through this pointer. The module made last wins, and the
        // destructor clears the pointer only while it is still its own.
        s_instance = this;
        // Fills only what nobody registered: the online layer's own answers
        // (chat flags, owner choice) must survive the console's room.
        net::RoomServices services = net::GetRoomServices();
        if (!services.localPlayerName) services.localPlayerName = &GameDataPlayerName;
        if (!services.gameMode) services.gameMode = &GameDataMode;
        net::SetRoomServices(services);
    }
    ~StoreRoomModule() override {
        // Teardown goes from user to used: requests and room, then the lobby session, then the
        // worker. The session was given a pointer to m_manager, so the manager has to outlast it.
        Drop();
        m_lobby.Reset();
        m_manager.Stop();
        if (s_instance == this) s_instance = nullptr;
    }

    static StoreRoomModule* Get() { return s_instance; }

    // The lobby session, made (with the worker) at the first use.
    net::LobbyImpl* Lobby() {
        // A failed worker start leaves m_lobby empty, so the next row tries again. Once made, the
        // session survives Drop and serves later rooms.
        if (!m_lobby) {
            if (!m_manager.IsStarted() && !m_manager.Start()) return nullptr;
            net::LobbyImpl::InitParam record;
            record.manager = &m_manager;
            m_lobby = net::ISession::Make<net::LobbyImpl>(record);
            m_lobby->Start();
        }
        return m_lobby.Get();
    }

    // Requests go first, so that a search or join finishing later cannot put a room into m_room.
    // The room is stopped before its handle is released. Clearing m_traced and m_seenValues makes
    // the next room trace its members and values afresh, even where they equal the last room's.
    void Drop() {
        m_join.Reset();
        m_search.Reset();
        if (m_room.IsValid()) m_room->Stop();
        m_room.Reset();
        m_traced = {};
        m_seenValues.clear();
        m_pendingParams.clear();
        m_pendingChat.clear();
        m_chatTrace.Reset();
    }

    // Sends a phrase once another machine's member is connected; false
    // when there is no room.
    bool Chat(const std::string& text) {
        // The text is queued even when the room is already there, and SendPendingChat sends it
        // from Update. True therefore means accepted, not sent.
        if (!m_room.IsValid() && !Busy()) return false;
        m_pendingChat.push_back(text);
        return true;
    }

    // Sets a parameter of the first local player now, or once the room
    // being made or joined is entered. False when there is no room.
    bool SetParameter(const std::string& name, const std::string& value) {
        // In a room the result is that of SetLocalParameter, which fails for want of a local
        // member. While a room is on the way the pair is queued and the call succeeds; Update
        // applies queued pairs in the order they were given.
        if (m_room.IsValid()) return SetLocalParameter(name, value);
        if (!Busy()) return false;
        m_pendingParams.emplace_back(name, value);
        tpk::DebugPrint("store_room: parameter %s waits for the room\n", name.c_str());
        return true;
    }

    void Update(const xgs::game::UpdateContext&) override {
        // Search, join and room are handled in this order, so a single frame can carry a finished
        // search into a join and, if that is complete already, on into the room.
        if (m_search && m_search->IsComplete()) {
            std::vector<net::ILobby::Rooms::RoomPtr> rooms;
            (*m_search)->GetRooms(rooms);
            (*m_search)->Clear();
            m_search.Reset();
            if (rooms.empty()) {
                tpk::DebugPrint("store_room: no room found\n");
                // These parameters were meant for the room being looked for; kept, they would be
                // applied to a later one.
                m_pendingParams.clear();
            } else {
                tpk::DebugPrint("store_room: joining lobby %llu\n",
                                static_cast<unsigned long long>(rooms.front()->GetLobbyId()));
                // The first room found is taken without comparing it to the others. Busy rests on
                // m_join from here on, as m_search has just been reset.
                m_join = rooms.front()->Join();
            }
        }
        if (m_join && m_join->IsComplete()) {
            if (m_join->IsFailed()) {
                tpk::DebugPrint(u"store_room: no room (%ls)\n", (*m_join)->GetErrorText().c_str());
            } else {
                m_room = (*m_join)->GetRoom();
                auto* room = static_cast<net::RoomImpl*>(m_room.Get());
                tpk::DebugPrint("store_room: in lobby %llu\n", static_cast<unsigned long long>(room->GetLobbyId()));
                // Applied before this room's first UpdateRoom below, so the local values are in
                // place when the room is first stepped.
                for (const auto& [name, value] : m_pendingParams) SetLocalParameter(name, value);
                m_chatTrace = tpk::ut::SmartPtr<ChatTrace>(new ChatTrace(m_room->GetWeakHandle()));
                if (!m_room->AddChatObserver(tpk::ut::WeakPtr<net::IRoom::ChatObserver>(m_chatTrace)))
                    tpk::DebugPrint("store_room: the room has no chat\n");
            }
            // Reached on success and on failure alike: the queue is spent, and releasing the join
            // lets Busy turn false.
            m_pendingParams.clear();
            m_join.Reset();
        }
        if (!m_room.IsValid()) return;
        m_room->UpdateRoom();
        auto* room = static_cast<net::RoomImpl*>(m_room.Get());
        net::Users::UserList members;
        m_room->GetUsers(members);
        const net::Users::UserPtr host = m_room->GetHost();
        // m_traced starts at zero, so the first frame of a room with 1 member and a host traces a
        // line; later frames do so only when the number of members, the host or the lobby differs.
        // A missing host counts as 0.
        const Traced now{members.Count(), host ? host->GetStoreId() : 0, room->GetLobbyId()};
        if (now.members != m_traced.members || now.host != m_traced.host || now.lobby != m_traced.lobby) {
            if (now.lobby == 0) tpk::DebugPrint("store_room: out of the lobby\n");
            else
                tpk::DebugPrint("store_room: %zu members, host %llu\n", static_cast<size_t>(now.members),
                                static_cast<unsigned long long>(now.host));
            m_traced = now;
        }
        TraceParameters(members);
        SendPendingChat(members);
    }

    net::ISessionManager::Session<net::IRoom>& Room() { return m_room; }
    // Covers the time from the request until the join is settled. Ready checks it together with
    // m_room to keep a second room from being started.
    bool Busy() const { return m_join || m_search; }
    void SetJoin(tpk::ut::SmartPtr<net::AsyncObject<net::IRoom::Join>> join) { m_join = std::move(join); }
    void SetSearch(tpk::ut::SmartPtr<net::AsyncObject<net::ILobby::Rooms>> search) { m_search = std::move(search); }

private:
    bool SetLocalParameter(const std::string& name, const std::string& value) {
        net::Users::UserList local;
        m_room->GetLocalUsers(local);
        // Only the first local member gets the parameter. An empty local list gives a null set,
        // which the next check refuses.
        const auto set = local.Count() > 0 ? local[0]->GetParameters() : tpk::ut::SmartPtr<net::Parameters>();
        if (!set) {
            tpk::DebugPrint("store_room_param : no local member\n");
            return false;
        }
        {
            // The inner block ends the guard on the set's mutex before the trace line is written.
            tpk::th::ScopedLeave guard(set->Mutex());
            set->Set(name, value);
        }
        tpk::DebugPrint("store_room: parameter %s = \"%s\" set\n", name.c_str(), value.c_str());
        return true;
    }

    void SendPendingChat(const net::Users::UserList& members) {
        // Texts stay queued from frame to frame until a remote member is connected. With this
        // player and one member still connecting, peer is false and nothing is sent yet.
        if (m_pendingChat.empty()) return;
        bool peer = false;
        for (const auto& member : members) peer = peer || (member->IsRemote() && member->IsConnected());
        if (!peer) return;
        net::Users::UserList local;
        m_room->GetLocalUsers(local);
        const net::Users::UserPtr speaker = local.Count() > 0 ? local[0] : net::Users::UserPtr();
        for (const std::string& text : m_pendingChat) {
            // Each text is tried once: the queue is cleared after the loop whatever SendChat
            // returns, so a phrase traced as "not sent" is not repeated. The length goes along
            // with the bytes, without a terminator.
            const uint8_t sent = m_room->SendChat(speaker, net::IRoom::Chat::kPhrase,
                                                  reinterpret_cast<const uint8_t*>(text.data()),
                                                  static_cast<uint32_t>(text.size()));
            tpk::DebugPrint("store_room: chat \"%s\" %s\n", text.c_str(), sent ? "sent" : "not sent");
        }
        m_pendingChat.clear();
    }

    // A line for every parameter value of a remote member not traced yet:
    // what the exchange brought from its machine.
    void TraceParameters(const net::Users::UserList& members) {
        for (const auto& member : members) {
            if (!member->IsRemote()) continue;
            const auto set = member->GetParameters();
            if (!set) continue;
            // The guard covers the whole walk, so that Count and the entries read through At
            // belong to the same state of the set.
            tpk::th::ScopedLeave guard(set->Mutex());
            for (size_t i = 0; i < set->Count(); ++i) {
                const auto keyword = set->At(i);
                const std::string value = keyword->GetKind() == net::Parameters::Keyword::kWide
                                              ? tpk::ut::ch::Utf16ToUtf8(keyword->GetWideText())
                                              : keyword->GetText();
                // Indexing creates an empty entry for a new pair of member and name, so a value
                // that is empty at first traces nothing. If four frames read "", "a", "a" and "b",
                // the second and fourth trace a line. The reference points into the map, so the
                // assignment below updates the remembered value.
                std::string& seen = m_seenValues[{member->GetStoreId(), keyword->GetName()}];
                if (seen == value) continue;
                seen = value;
                tpk::DebugPrint("store_room: member %llu parameter %s = \"%s\"\n",
                                static_cast<unsigned long long>(member->GetStoreId()), keyword->GetName().c_str(),
                                value.c_str());
            }
        }
    }

    // The state behind the last members line; all zero means that none has been traced for this
    // room.
    struct Traced {
        uint64_t members = 0;
        uint64_t host = 0;
        uint64_t lobby = 0;
    };
    static inline StoreRoomModule* s_instance = nullptr;
    // Declared ahead of the lobby and the room that depend on it, so it is also destroyed after
    // them.
    net::SessionManagerImpl m_manager;
    tpk::ut::SmartPtr<net::LobbyImpl> m_lobby;
    tpk::ut::SmartPtr<net::AsyncObject<net::IRoom::Join>> m_join;
    tpk::ut::SmartPtr<net::AsyncObject<net::ILobby::Rooms>> m_search;
    net::ISessionManager::Session<net::IRoom> m_room;
    Traced m_traced;
    std::map<std::pair<uint64_t, std::string>, std::string> m_seenValues;
    std::vector<std::pair<std::string, std::string>> m_pendingParams;
    std::vector<std::string> m_pendingChat;
    tpk::ut::SmartPtr<ChatTrace> m_chatTrace;
};

// The module and its lobby session, or null with a trace line naming why.
StoreRoomModule* Ready(const char* command, bool needsRoom) {
    StoreRoomModule* module = StoreRoomModule::Get();
    if (!module || !pal::store::IsStarted()) {
        tpk::DebugPrint("%s : the store client is down\n", command);
        return nullptr;
    }
    // This comes before the room check, so even a row that then fails with "not in a room" may
    // have started the worker.
    if (!module->Lobby()) {
        tpk::DebugPrint("%s : the session worker did not start\n", command);
        return nullptr;
    }
    // The flag asks for one of two opposite states: true needs an entered room, false needs no
    // room, search or join at all. While a join is under way, both kinds of row are refused.
    if (needsRoom && !module->Room().IsValid()) {
        tpk::DebugPrint("%s : not in a room\n", command);
        return nullptr;
    }
    if (!needsRoom && (module->Busy() || module->Room().IsValid())) {
        tpk::DebugPrint("%s : already in a room or on the way\n", command);
        return nullptr;
    }
    return module;
}

}  // namespace

bool StoreRoom(const xgs::debug::CommandArgs& args) {
    StoreRoomModule* module = Ready("store_room", false);
    if (!module) return false;
    net::PropertyMap properties;
    properties[2] = net::PropertyValue::Integer(1);
    properties[0x1000006B] = net::PropertyValue::Integer(3);
    properties[0x20000045] =
        net::PropertyValue::Text(args.Count() > 0 && args[0].text ? std::u16string(args[0].text) : u"");
    // The index of the one local player who takes part, passed by address with a count of 1.
    const int32_t player = 0;
    // Creating a room yields the same join object as joining one, so Update handles both alike.
    // The room is entered when that object completes, not when this row returns.
    module->SetJoin(module->Lobby()->CreateRoom(&player, 1, 1, 0, properties));
    return true;
}

bool StoreRoomJoin(const xgs::debug::CommandArgs& args) {
    (void)args;
    StoreRoomModule* module = Ready("store_room_join", false);
    if (!module) return false;
    const int32_t player = 0;
    auto search = module->Lobby()->SearchRooms(nullptr, &player, 1, {});
    // Checked before SetSearch, so a search that did not start leaves the module idle and the row
    // can be tried again.
    if (!search) {
        tpk::DebugPrint("store_room_join : the search did not start\n");
        return false;
    }
    module->SetSearch(std::move(search));
    return true;
}

bool StoreRoomMembers(const xgs::debug::CommandArgs& args) {
    (void)args;
    StoreRoomModule* module = Ready("store_room_members", true);
    if (!module) return false;
    net::Users::UserList members;
    module->Room()->GetUsers(members);
    for (const auto& member : members) {
        tpk::DebugPrint(u"store_room: member %u %llu \"%ls\"%ls\n", member->GetId(),
                        static_cast<unsigned long long>(member->GetStoreId()), member->GetName().c_str(),
                        member->IsHost() ? u" host" : u"");
    }
    return true;
}

bool StoreRoomKick(const xgs::debug::CommandArgs& args) {
    StoreRoomModule* module = Ready("store_room_kick", true);
    if (!module) return false;
    // Without an argument, -1 is cast to the unsigned id 4294967295 for the lookup, while the
    // trace still shows -1.
    const int32_t id = args.Count() > 0 ? args[0].i : -1;
    const net::Users::UserPtr member = module->Room()->GetUserList()->FindUserById(static_cast<uint32_t>(id));
    // Requiring a remote member also keeps the host from kicking itself.
    if (!member || !member->IsRemote() || !module->Room()->IsHost()) {
        tpk::DebugPrint("store_room_kick : no remote member %d, or this machine is not the host\n", id);
        return false;
    }
    module->Room()->KickUser(member);
    return true;
}

bool StoreRoomLeave(const xgs::debug::CommandArgs& args) {
    (void)args;
    StoreRoomModule* module = Ready("store_room_leave", true);
    if (!module) return false;
    // Drop keeps the lobby session and its worker, so another room can follow without starting
    // them again.
    module->Drop();
    tpk::DebugPrint("store_room: left\n");
    return true;
}

bool StoreRoomParam(const xgs::debug::CommandArgs& args) {
    // Ready is not used, because it refuses every row while a join is under way, which is when
    // SetParameter has to queue the pair. An empty value is let through; only the name must have
    // text.
    StoreRoomModule* module = StoreRoomModule::Get();
    const char16_t* name = args.Count() > 0 && args[0].text ? args[0].text : u"";
    const char16_t* value = args.Count() > 1 && args[1].text ? args[1].text : u"";
    if (!*name) {
        tpk::DebugPrint("store_room_param : no parameter name\n");
        return false;
    }
    if (!module || !module->SetParameter(tpk::ut::ch::Utf16ToUtf8(name), tpk::ut::ch::Utf16ToUtf8(value))) {
        tpk::DebugPrint("store_room_param : not in a room\n");
        return false;
    }
    return true;
}

bool StoreRoomChat(const xgs::debug::CommandArgs& args) {
    // As with parameters, Ready is bypassed so that a phrase can be queued while the room is still
    // being made or joined.
    StoreRoomModule* module = StoreRoomModule::Get();
    const char16_t* text = args.Count() > 0 && args[0].text ? args[0].text : u"";
    if (!module || !module->Chat(tpk::ut::ch::Utf16ToUtf8(text))) {
        tpk::DebugPrint("store_room_chat : not in a room\n");
        return false;
    }
    return true;
}

bool StoreRoomStart(const xgs::debug::CommandArgs& args) {
    (void)args;
    StoreRoomModule* module = Ready("store_room_start", true);
    if (!module) return false;
    net::Users::UserList members;
    module->Room()->GetUsers(members);
    auto game = module->Room()->StartGame(members);
    // The bracketed word reflects the returned object at this moment: null, still pending or
    // failed all read "no migration", and the row succeeds in each case.
    tpk::DebugPrint("store_room: game started (%s)\n",
                    game && game->IsComplete() && !game->IsFailed() ? "migrated" : "no migration");
    return true;
}

tpk::ut::SmartPtr<xgs::debug::System::Module> MakeStoreRoomModule() {
    return tpk::ut::SmartPtr<xgs::debug::System::Module>(new StoreRoomModule);
}

}  // namespace db
