/*
 * Finds, creates and joins rooms that live as lobbies in the store. A search turns a property map
 * into store filters and sends the request; the answer arrives later in OnLobbyResult, which
 * builds the room list and completes the search, while the queued Step job only watches for a lost
 * login. FindRoom looks up one known lobby instead and waits for it on the calling thread.
 * Creating and joining both end in a RoomImpl::Join operation that is queued as an idle job and
 * shares the lobby id holder made in Start.
 */
#include "net/session/LobbyImpl.h"

#include <algorithm>
#include <cstring>

#include "base/text/DebugPrint.h"
#include "base/text/TextConvert.h"
#include "net/session/Clock.h"

namespace net {

namespace {

// The keys a search filters on as they are.
bool IsEqualFilterKey(uint32_t key) {
    switch (key) {
    case 2:
    case 0x1000006B:
    case 0x1000006C:
    case 0x1000006D:
    case 0x1000006F:
    case 0x10000070:
    case 0x10000073:
    case 0x10000075:
        return true;
    default:
        // Both ends belong to the range: 0x2000004B is accepted, 0x2000004C is not.
        return key >= 0x20000045 && key <= 0x2000004B;
    }
}

constexpr uint32_t kMissionKey = 0x1000006B;
// Neither this key nor the next reaches the store: BuildFilters turns both into a comparison on
// kMissionKey, so one map can carry an upper and a lower bound for the same value.
constexpr uint32_t kMissionAtMostKey = 0x10000071;
constexpr uint32_t kMissionAtLeastKey = 0x10000072;

}  // namespace

// ---- LobbyImpl -------------------------------------------------------------------

LobbyImpl::LobbyImpl(const InitParam& record)
    : ILobby(record), m_store(record.store ? record.store : &ProcessStoreLobbies::Get()) {}

LobbyImpl::~LobbyImpl() {
    if (m_holder) m_holder->Clear();
    m_holder.Reset();
}

bool LobbyImpl::Start() {
    tpk::th::ScopedLeave guard(m_lock);
    // Searches and joins copy this handle when they are made, so those from before a restart keep
    // the earlier holder.
    m_holder = tpk::ut::SmartPtr<LobbyIdHolder>(new LobbyIdHolder);
    m_started = true;
    return true;
}

void LobbyImpl::Stop() {
    tpk::th::ScopedLeave guard(m_lock);
    // Searches and joins may still share the holder, so it is cleared as well as released; Reset
    // alone gives up just this object's handle.
    if (m_holder) m_holder->Clear();
    m_holder.Reset();
}

// False without a holder. A holder that yields no id counts as ready; one that yields an id is
// ready only if the id is non-zero and valid. The lock covers just the handle copy, and the local
// handle keeps the holder alive afterwards.
bool LobbyImpl::IsReady() {
    tpk::ut::SmartPtr<LobbyIdHolder> holder;
    {
        tpk::th::ScopedLeave guard(m_lock);
        holder = m_holder;
    }
    if (!holder) return false;
    uint64_t lobbyId = 0;
    if (holder->Get(&lobbyId)) return lobbyId != 0 && pal::store::IsValidStoreId(lobbyId);
    return true;
}

bool LobbyImpl::IsFailed() { return IsReady(); }

std::vector<pal::store::LobbyFilter> LobbyImpl::BuildFilters(const PropertyMap& properties) {
    std::vector<pal::store::LobbyFilter> filters;
    for (const auto& [key, value] : properties) {
        uint32_t filterKey = key;
        int32_t comparison = pal::store::kCompareEqual;
        // For example, key 0x10000071 with the integer 30 becomes a filter on 0x1000006B that
        // accepts values of 30 or less.
        if (key == kMissionAtMostKey) {
            filterKey = kMissionKey;
            comparison = pal::store::kCompareEqualOrLess;
        } else if (key == kMissionAtLeastKey) {
            filterKey = kMissionKey;
            comparison = pal::store::kCompareEqualOrGreater;
        } else if (!IsEqualFilterKey(key)) {
            // A property outside the filter keys is dropped without an error, so it does not
            // narrow the search.
            continue;
        }
        pal::store::LobbyFilter filter;
        filter.comparison = comparison;
        // The value's type decides both the spelling of the key and the kind of comparison, so a
        // number stored as text is not matched as a number.
        if (value.type == PropertyValue::kInteger || value.type == PropertyValue::kFloat) {
            filter.key = NumberKey(filterKey);
            filter.numeric = true;
            filter.number = value.LobbyNumber();
        } else if (value.type == PropertyValue::kText) {
            filter.key = TextKey(filterKey);
            filter.text = tpk::ut::ch::Utf16ToShiftJis(value.text);
        } else {
            continue;
        }
        filters.push_back(std::move(filter));
    }
    // Added even for an empty map: only lobbies that publish the number 1 under "search" can be
    // found.
    pal::store::LobbyFilter search;
    search.key = "search";
    search.numeric = true;
    search.number = 1;
    search.comparison = pal::store::kCompareEqual;
    filters.push_back(search);
    return filters;
}

tpk::ut::SmartPtr<AsyncObject<ILobby::Rooms>> LobbyImpl::SearchRooms(IQueryAlgorism* query, const int32_t* players,
                                                                     int32_t count, const PropertyMap& properties,
                                                                     int32_t offset) {
    (void)query;
    // Has to come from MakeInstance, because Listen needs the weak self handle that is set there.
    // A negative offset starts at the first match.
    auto search = ILobby::Rooms::MakeInstance<LobbyImpl::Rooms>(GetManager(), *m_store, m_holder, kPageSize, players,
                                                                count, std::max(offset, 0));
    search->Listen();
    if (!m_store->IsLoggedOn()) search->FailWith(u"Rooms::Failed");
    else search->Request(BuildFilters(properties));
    if (search->IsFailed()) return {};
    tpk::ut::SmartPtr<AsyncObject<ILobby::Rooms>> handle(
        new AsyncObject<ILobby::Rooms>(tpk::ut::SmartPtr<ILobby::Rooms>(search)));
    // The queued job holds its own strong handle, so the search lives on until Step reports it
    // finished, even if the caller drops the returned one.
    if (ISessionManager* manager = GetManager())
        manager->PostIdle(tpk::ut::SmartPtr<ILobby::Rooms>(search), u"RoomQuery");
    return handle;
}

tpk::ut::SmartPtr<AsyncObject<IRoom::Join>> LobbyImpl::CreateRoom(const int32_t* players, int32_t count,
                                                                  int32_t publicSlots, int32_t privateSlots,
                                                                  const PropertyMap& properties) {
    RoomImpl::Join::InitParam record;
    record.manager = GetManager();
    record.properties = properties;
    record.invited = false;
    record.lobbyIdHolder = m_holder;
    record.store = m_store;
    auto join = RoomImpl::Join::Create(record);
    // At most two local players count, and they come on top of the public slots: publicSlots 3
    // with count 5 asks for 3 + 2 = 5.
    const int32_t local = std::clamp(count, 0, 2);
    join->SetCreate(publicSlots + local, privateSlots, players, local);
    tpk::ut::SmartPtr<AsyncObject<IRoom::Join>> handle(
        new AsyncObject<IRoom::Join>(tpk::ut::SmartPtr<IRoom::Join>(join)));
    if (ISessionManager* manager = GetManager())
        manager->PostIdle(tpk::ut::SmartPtr<IRoom::Join>(join), u"CreateRoom");
    return handle;
}

ILobby::Rooms::RoomPtr LobbyImpl::FindRoom(uint64_t lobbyId, int32_t player) {
    // Passing the address of the parameter is fine, since the constructor copies the player
    // numbers.
    auto search = ILobby::Rooms::MakeInstance<LobbyImpl::Rooms>(GetManager(), *m_store, m_holder, 1, &player, 1, 0);
    search->Listen();
    if (!search->Find(lobbyId)) return {};
    std::vector<ILobby::Rooms::RoomPtr> rooms;
    search->GetRooms(rooms);
    // Nobody else holds the lookup: the room keeps it, not the other way round.
    search->Clear();
    if (rooms.empty()) return {};
    // RoomInfo::Join passes this mark on to the join operation.
    if (auto* info = dynamic_cast<LobbyImpl::Rooms::RoomInfo*>(rooms.front().Get())) info->SetInvited(true);
    return rooms.front();
}

// ---- Rooms -----------------------------------------------------------------------

LobbyImpl::Rooms::Rooms(ISessionManager* manager, StoreLobbies& store, tpk::ut::SmartPtr<LobbyIdHolder> holder,
                        int32_t pageSize, const int32_t* players, int32_t count, int32_t offset)
    : m_manager(manager), m_store(store), m_holder(std::move(holder)), m_pageSize(pageSize), m_offset(offset) {
    m_playerCount = std::clamp(count, 0, 2);
    // Without a player array the players are numbered 0 and 1.
    for (int32_t i = 0; i < m_playerCount; ++i) m_players[i] = players ? players[i] : i;
}

LobbyImpl::Rooms::~Rooms() { m_listening.reset(); }

// Cannot be part of the constructor, where LockSelf is still empty. The store gets a weak handle,
// so listening does not keep the search alive.
void LobbyImpl::Rooms::Listen() {
    m_listening = m_store.Listen(
        tpk::ut::WeakPtr<StoreLobbies::Listener>(tpk::ut::StaticPointerCast<LobbyImpl::Rooms>(LockSelf())));
}

void LobbyImpl::Rooms::FailWith(const char16_t* text) {
    Fail(text);
    tpk::DebugPrint(u"Failed=%ls\n", text);
}

// The stored call number is what OnLobbyResult compares an answer with; 0 means no request is
// under way.
bool LobbyImpl::Rooms::Request(const std::vector<pal::store::LobbyFilter>& filters) {
    const uint64_t call = m_store.RequestLobbyList(filters);
    m_call.store(call);
    return call != 0;
}

// Each room holds a strong handle of its search and the search holds its rooms, so neither is
// freed until this breaks the ring. The rooms are released outside the lock because the last one
// may destroy this search and m_lock with it.
void LobbyImpl::Rooms::Clear() {
    std::vector<RoomPtr> rooms;
    {
        tpk::th::ScopedLeave guard(m_lock);
        rooms.swap(m_rooms);
    }
    rooms.clear();
}

void LobbyImpl::Rooms::Cancel() {
    tpk::th::ScopedLeave guard(m_lock);
    // A search that has already ended keeps its outcome.
    if (!IsComplete()) FailWith(u"Rooms::Cancel");
}

void LobbyImpl::Rooms::GetRooms(std::vector<RoomPtr>& out) {
    out.clear();
    // The list is final once the search is complete; before that, or after a failure, the caller
    // gets an empty one.
    if (!IsComplete() || IsFailed()) return;
    tpk::th::ScopedLeave guard(m_lock);
    out = m_rooms;
}

int32_t LobbyImpl::Rooms::Step(StepRecord& record) {
    (void)record;
    if (!IsComplete() && !m_store.IsLoggedOn()) FailWith(u"Rooms::Failed");
    return IsComplete() ? 1 : 0;
}

void LobbyImpl::Rooms::OnLobbyResult(int32_t kind, const void* data, uint32_t size) {
    if (kind == pal::store::kLobbyMatchList) {
        pal::store::LobbyMatchList list{};
        if (!data || size != sizeof list) return;
        std::memcpy(&list, data, sizeof list);
        // Answers to other searches reach this listener too and are told apart by their call
        // number.
        if (list.call == 0 || list.call != m_call.load() || IsComplete()) return;
        // Every room needs a strong handle of the search; there is none to give once destruction
        // has begun.
        auto self = tpk::ut::StaticPointerCast<LobbyImpl::Rooms>(LockSelf());
        if (!self) return;
        tpk::th::ScopedLeave guard(m_lock);
        m_rooms.clear();
        const int32_t count = static_cast<int32_t>(std::min<uint32_t>(list.count, 4096));
        // With offset 20, page size 10 and 25 matches, indices 20 to 24 give five rooms; an offset
        // at or past the count gives none.
        for (int32_t i = m_offset; i < count && static_cast<int32_t>(m_rooms.size()) < m_pageSize; ++i) {
            m_rooms.push_back(RoomPtr(new RoomInfo(self, m_store.GetLobbyByIndex(i))));
        }
        m_waiting.store(false);
        // Comes last, so a thread that polls IsComplete never sees a half-filled list.
        Complete();
    } else if (kind == pal::store::kLobbyDataUpdate) {
        pal::store::LobbyDataUpdate update{};
        if (!data || size != sizeof update) return;
        std::memcpy(&update, data, sizeof update);
        // Takes no lock, because Find holds m_lock for as long as it waits for this flag.
        if (m_waiting.load() && update.lobbyId == m_awaited.load()) m_waiting.store(false);
    }
}

bool LobbyImpl::Rooms::Find(uint64_t lobbyId) {
    tpk::th::ScopedLeave guard(m_lock);
    // Set before the request goes out, so that an immediate answer is already recognised.
    m_awaited.store(lobbyId);
    m_waiting.store(true);
    TimeoutTimer timer(kFindWaitMs);
    if (!m_store.RequestLobbyData(lobbyId)) {
        m_waiting.store(false);
        // Completed without a failure mark and with no room; the false return tells the caller.
        Complete();
        return false;
    }
    while (m_waiting.load()) {
        m_store.RunCallbacks();
        // Running out of time is not an error: the room is then built from whatever data the store
        // holds for the lobby.
        if (timer.IsExpired()) break;
        GetClock().SleepMs(1);
    }
    m_waiting.store(false);
    auto self = tpk::ut::StaticPointerCast<LobbyImpl::Rooms>(LockSelf());
    m_rooms.clear();
    m_rooms.push_back(RoomPtr(new RoomInfo(self, lobbyId)));
    Complete();
    return true;
}

// ---- RoomInfo --------------------------------------------------------------------

LobbyImpl::Rooms::RoomInfo::RoomInfo(tpk::ut::SmartPtr<LobbyImpl::Rooms> search, uint64_t lobbyId)
    : m_lobbyId(lobbyId), m_search(std::move(search)) {
    StoreLobbies& store = m_search->m_store;
    // Reads no more than 64 entries; unreadable ones are skipped, and a repeated key keeps its
    // last value.
    const int32_t count = std::clamp(store.GetLobbyDataCount(lobbyId), 0, 64);
    std::string key;
    std::string value;
    for (int32_t i = 0; i < count; ++i) {
        if (!store.GetLobbyDataByIndex(lobbyId, i, &key, &value)) continue;
        uint32_t propertyKey = 0;
        PropertyValue property;
        if (ReadPropertyEntry(key, value, &propertyKey, &property)) m_properties[propertyKey] = std::move(property);
    }
    // A lobby without a single readable property gets id 0, which Join refuses.
    if (m_properties.empty()) m_lobbyId = 0;
}

// Asked of the store on each call, whereas the properties are a snapshot from construction.
int32_t LobbyImpl::Rooms::RoomInfo::GetMemberLimit() {
    return pal::store::IsValidStoreId(m_lobbyId) ? m_search->m_store.GetLobbyMemberLimit(m_lobbyId) : 0;
}

int32_t LobbyImpl::Rooms::RoomInfo::GetNumMembers() {
    return pal::store::IsValidStoreId(m_lobbyId) ? m_search->m_store.GetNumLobbyMembers(m_lobbyId) : 0;
}

tpk::ut::SmartPtr<AsyncObject<IRoom::Join>> LobbyImpl::Rooms::RoomInfo::Join() {
    if (!m_search || m_lobbyId == 0) return {};
    RoomImpl::Join::InitParam record;
    record.manager = m_search->m_manager;
    record.properties = m_properties;
    record.invited = m_invited;
    record.lobbyIdHolder = m_search->m_holder;
    record.store = &m_search->m_store;
    auto join = RoomImpl::Join::Create(record);
    // If the slots cannot be read, nothing has been queued yet and the operation ends with its
    // local handle.
    if (!join->ReadLobbySlots(m_search->m_players, m_search->m_playerCount, m_lobbyId)) return {};
    tpk::ut::SmartPtr<AsyncObject<IRoom::Join>> handle(
        new AsyncObject<IRoom::Join>(tpk::ut::SmartPtr<IRoom::Join>(join)));
    if (ISessionManager* manager = m_search->m_manager)
        manager->PostIdle(tpk::ut::SmartPtr<IRoom::Join>(join), u"RoomInfo::Join");
    return handle;
}

}  // namespace net
