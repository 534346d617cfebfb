/*
 * Runs a room on top of a store lobby: the lobby's members become the room's users, and the
 * machine that owns the lobby publishes its places, properties and joinable state. A Join builds
 * the room and its transport module first, then creates or enters the lobby from its Step, blocks
 * until the store's answer reaches OnLobbyResult, and passes the lobby id to OnEntered, which
 * fills the member list and attaches the controller. From then on UpdateRoom does the work pass by
 * pass. Store notices and kick messages merely queue a change or raise a flag, which a later pass
 * acts on outside the lock. Leaving stops the transport before the lobby is given up.
 */
#include "net/session/RoomImpl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/data/SerialStream.h"
#include "base/text/DebugPrint.h"
#include "base/text/TextConvert.h"
#include "net/session/Clock.h"
#include "net/session/SessionControllerImpl.h"
#include "net/session/Transmit.h"
#include "net/session/UserImpl.h"

namespace net {

namespace {

// Shared by the whole process: 1 from a property write until the store reports a data update of
// the lobby. While it is 1, PublishChangedProperties writes nothing.
std::atomic<int32_t> g_propertyPublishPending{0};
std::atomic<int32_t> g_nameWaitMs{RoomImpl::kNameWaitMs};

template <typename T>
bool ReadResult(const void* data, uint32_t size, T* out) {
    // The size must match exactly, so a shorter or longer result is ignored rather than read in
    // part. The copy also spares the caller any demand on the alignment of data.
    if (!data || size != sizeof(T)) return false;
    std::memcpy(out, data, sizeof(T));
    return true;
}

// The store's rule for ids (a lobby's too).
bool IsValidId(uint64_t id) { return id != 0 && pal::store::IsValidStoreId(id); }

std::string Decimal(int32_t value) { return std::to_string(value); }

// The local player's name from the game data, cut to 16 characters; empty
// when the game data has none, in which case the store's persona name
// stands in (a member without a name would never be taken in by the others).
std::u16string LocalPlayerName(StoreLobbies& store) {
    const RoomServices& services = GetRoomServices();
    std::u16string name = services.localPlayerName ? services.localPlayerName() : std::u16string();
    if (name.empty()) name = tpk::ut::ch::ShiftJisToUtf16(store.GetPersonaNameOf(store.GetUserId()));
    if (name.size() > 16) name.resize(16);
    return name;
}

// The identity of a lobby member from its member data.
UserIdentity ReadIdentity(StoreLobbies& store, uint64_t lobbyId, uint64_t platformId, bool personaFallback) {
    UserIdentity identity;
    identity.platformId = platformId;
    identity.localIndex = 0;
    const std::string persona = store.GetPersonaNameOf(platformId);
    std::memcpy(identity.personaName, persona.data(), std::min<size_t>(persona.size(), 16));
    std::u16string name = tpk::ut::ch::ShiftJisToUtf16(store.GetLobbyMemberData(lobbyId, platformId,
                                                                               RoomImpl::UserKey(platformId)));
    // Without the fallback a member lacking a name keeps an empty one, and that emptiness is what
    // OnLobbyDataUpdate looks for when it fills the name in later.
    if (name.empty() && personaFallback) name = tpk::ut::ch::ShiftJisToUtf16(persona.substr(0, 16));
    for (size_t i = 0; i < name.size() && i < 16; ++i) identity.name[i] = name[i];
    identity.invited = store.GetLobbyMemberData(lobbyId, platformId, RoomImpl::InviteKey(platformId)).starts_with("1")
                           ? 1
                           : 0;
    return identity;
}

Users::UserPtr AddMember(Users& users, const UserIdentity& identity, bool remote, bool host, bool silentJoin,
                         tpk::ut::SmartPtr<UserAttachment> kept = {}) {
    Users::UserInit record;
    record.remote = remote;
    record.host = host;
    record.silentJoin = silentJoin;
    // The record carries a pointer to the caller's identity, so that object has to live until
    // AddUser returns.
    record.identity = &identity;
    record.kept = std::move(kept);
    record.create = &UserImpl::Create;
    return users.AddUser(record);
}

void TraceFailed(const char16_t* text) { tpk::DebugPrint(u"Failed=%ls\n", text); }

}  // namespace

int32_t PropertyPublishPending() { return g_propertyPublishPending.load(); }
void SetPropertyPublishPending(int32_t value) { g_propertyPublishPending.store(value); }

// ---- LobbyIdHolder -------------------------------------------------------------

void LobbyIdHolder::Set(uint64_t lobbyId) {
    tpk::th::ScopedLeave guard(m_lock);
    m_lobbyId = lobbyId;
    m_set = true;
}

void LobbyIdHolder::Clear() {
    tpk::th::ScopedLeave guard(m_lock);
    m_lobbyId = 0;
    m_set = false;
}

// Writes the id even when it answers false; after Clear that id is 0. A null pointer asks only
// whether an id is set.
bool LobbyIdHolder::Get(uint64_t* lobbyId) {
    tpk::th::ScopedLeave guard(m_lock);
    if (lobbyId) *lobbyId = m_lobbyId;
    return m_set;
}

// ---- RoomImpl ------------------------------------------------------------------

std::string RoomImpl::UserKey(uint64_t platformId) { return "usr" + std::to_string(platformId); }
std::string RoomImpl::InviteKey(uint64_t platformId) { return "invite" + std::to_string(platformId); }

// Zero or a negative time brings back kNameWaitMs. The value holds for all rooms of the process
// and takes effect at once for members already waiting.
void RoomImpl::SetNameWaitMs(int32_t ms) { g_nameWaitMs.store(ms > 0 ? ms : kNameWaitMs); }

size_t RoomImpl::WaitingForNames() {
    tpk::th::ScopedLeave guard(m_lock);
    return static_cast<size_t>(std::count_if(m_memberChanges.begin(), m_memberChanges.end(),
                                             [](const MemberChange& c) { return c.waitingSince != 0; }));
}

tpk::ut::SmartPtr<RoomImpl> RoomImpl::Create(InitParam& record) {
    tpk::ut::SmartPtr<RoomImpl> room = ISession::Make<RoomImpl>(record);
    // Registration needs a weak pointer to the finished object, so it cannot be done in the
    // constructor. Rooms have to be made through Create to hear lobby notices.
    room->m_listening = room->m_store->Listen(tpk::ut::WeakPtr<StoreLobbies::Listener>(room));
    return room;
}

RoomImpl::RoomImpl(const InitParam& record)
    : IRoom(record),
      m_store(record.store ? record.store : &ProcessStoreLobbies::Get()),
      m_lobbyIdHolder(record.lobbyIdHolder) {
    // A write of an earlier room that never got its data update would otherwise keep this room
    // from publishing.
    g_propertyPublishPending.store(0);
    if (record.properties) {
        tpk::th::ScopedLeave guard(m_settingsLock);
        m_properties = *record.properties;
        // The copies start as unpublished whatever their state in the caller's map, so that this
        // room's first publishing takes them all up.
        for (auto& entry : m_properties) entry.second.published = false;
    }
}

RoomImpl::~RoomImpl() {
    // The store registration goes first, before the members that lobby notices work on are torn
    // down.
    m_listening.reset();
    Stop();
    m_hostEvent.Reset();
    m_hostHandler.Reset();
    m_lobbyIdHolder.Reset();
    if (m_module && m_receiver) m_module->RemoveReceiver(m_receiver);
    m_receiver.Reset();
    m_module.Reset();
}

bool RoomImpl::Start() {
    m_requestStarted.store(0);
    m_ownerChangePending.store(0);
    m_hostChanged.store(0);
    m_hostLossHandled.store(0);
    // Lets a waiting Join fail when the host is lost; Stop clears it again. The other flags start
    // at 0 so that nothing from an earlier run triggers a leave.
    m_hostLossOnce.store(1);
    return true;
}

void RoomImpl::Stop() {
    m_hostLossHandled.store(0);
    m_hostLossOnce.store(0);
    LeaveRoom();
    DetachHost();
}

uint64_t RoomImpl::GetLobbyId() {
    tpk::th::ScopedLeave guard(m_lock);
    return m_lobbyId;
}

std::vector<uint64_t> RoomImpl::GetKicked() {
    tpk::th::ScopedLeave guard(m_lock);
    std::vector<uint64_t> out;
    for (const Kick& kick : m_kicks) out.push_back(kick.platformId);
    return out;
}

bool RoomImpl::IsKicked(uint64_t platformId) {
    tpk::th::ScopedLeave guard(m_lock);
    return std::any_of(m_kicks.begin(), m_kicks.end(), [&](const Kick& k) { return k.platformId == platformId; });
}

void RoomImpl::SetModule(tpk::ut::SmartPtr<StoreP2PModule> module) {
    tpk::th::ScopedLeave guard(m_lock);
    m_module = std::move(module);
}

tpk::ut::SmartPtr<Transmit> RoomImpl::CreateTransmit(const Users::UserList& members) {
    const auto controller = GetController();
    // Without a controller the result is empty, before the room is attached and after it has left,
    // so callers test it before sending.
    if (!controller) return {};
    return Transmit::Create(kChannel, members, controller);
}

tpk::ut::SmartPtr<Transmit> RoomImpl::CreateTransmitToUser(const Users::UserPtr& member) {
    Users::UserList one;
    if (member) one.Append(member);
    return CreateTransmit(one);
}

tpk::ut::SmartPtr<Transmit> RoomImpl::CreateTransmitToAll() {
    Users::UserList all;
    GetUsers(all);
    return CreateTransmit(all);
}

void RoomImpl::OnLobbyResult(int32_t kind, const void* data, uint32_t size) {
    if (kind == pal::store::kLobbyChatUpdate) {
        pal::store::LobbyChatUpdate update{};
        if (ReadResult(data, size, &update)) OnLobbyChatUpdate(update);
    } else if (kind == pal::store::kLobbyDataUpdate) {
        pal::store::LobbyDataUpdate update{};
        if (ReadResult(data, size, &update)) OnLobbyDataUpdate(update);
    }
}

void RoomImpl::OnLobbyChatUpdate(const pal::store::LobbyChatUpdate& update) {
    tpk::th::ScopedLeave guard(m_lock);
    // Notices for another lobby are ignored, and so are those that come before OnEntered stores
    // the id or after leaving has zeroed it. Members who were in the lobby before that are picked
    // up by the listing in OnEntered.
    if (update.lobbyId != m_lobbyId || m_lobbyId == 0) return;
    // The notice is only queued here; the member list and the links are touched in
    // ProcessMemberChanges. Leaving, losing the connection and being kicked are recorded alike, as
    // entered 0.
    if (update.changeBits & pal::store::kMemberEntered) {
        m_memberChanges.push_back({1, update.changedId});
    } else if (update.changeBits &
               (pal::store::kMemberLeft | pal::store::kMemberDisconnected | pal::store::kMemberKicked)) {
        m_memberChanges.push_back({0, update.changedId});
    }
}

// Takes one change at a time: it is copied under m_lock, worked off without the lock and then
// erased. index counts the entries left waiting at the front. With the queue "A enters, B leaves"
// and A still unnamed, A stays at 0, index becomes 1, B is handled and erased, and A is tried
// again on the next pass.
void RoomImpl::ProcessMemberChanges() {
    // A member still waiting for its name stays in the queue, and the
    // changes after it go on: one member cannot hold up the room.
    size_t index = 0;
    for (;;) {
        MemberChange change{};
        {
            tpk::th::ScopedLeave guard(m_lock);
            if (index >= m_memberChanges.size()) return;
            change = m_memberChanges[index];
            if (change.entered) {
                // One that enters and leaves before it was taken in leaves no trace.
                auto later = std::find_if(m_memberChanges.begin() + static_cast<std::ptrdiff_t>(index) + 1,
                                          m_memberChanges.end(),
                                          [&](const MemberChange& c) { return c.platformId == change.platformId; });
                if (later != m_memberChanges.end()) {
                    // The later entry is erased first, because erasing the earlier one would shift
                    // it. If the later change is another entry, just the older duplicate goes.
                    // index stays put, since the next change has moved into its place.
                    if (!later->entered) m_memberChanges.erase(later);
                    m_memberChanges.erase(m_memberChanges.begin() + static_cast<std::ptrdiff_t>(index));
                    continue;
                }
            }
        }
        bool done = true;
        if (change.entered) {
            Users::UserList same;
            // An entry for a member already listed, or for one that was kicked, is used up without
            // effect. That keeps a kicked member out even if it enters the lobby again.
            if (!FindUsersByPlatformId(*m_users, change.platformId, same) && !IsKicked(change.platformId)) {
                if (!OnMemberEnter(change.platformId)) {
                    // WaitForName answers true while the change should stay queued, hence the
                    // negation.
                    done = !WaitForName(index, change.platformId);
                } else {
                    // The first search found nobody; this one picks up the user that OnMemberEnter
                    // has just added, so that it gets its link.
                    FindUsersByPlatformId(*m_users, change.platformId, same);
                    tpk::ut::SmartPtr<StoreP2PModule> module;
                    {
                        tpk::th::ScopedLeave guard(m_lock);
                        module = m_module;
                    }
                    if (module) {
                        for (const Users::UserPtr& member : same) module->CreateLink(member, change.platformId);
                    }
                }
            }
        } else {
            Users::UserList gone;
            bool hostGone = false;
            FindUsersByPlatformId(*m_users, change.platformId, gone);
            for (const Users::UserPtr& member : gone) {
                // Noted before the members are dropped, as they can no longer be found by their id
                // afterwards.
                if (member->IsHost()) hostGone = true;
                member->SetDisconnected();
            }
            tpk::ut::SmartPtr<StoreP2PModule> module;
            {
                tpk::th::ScopedLeave guard(m_lock);
                module = m_module;
            }
            if (module) {
                for (const Users::UserPtr& member : gone) module->CloseLink(member);
            }
            OnMemberLeft(change.platformId);
            // Comes last, so that the host flags and free places are worked out from a member list
            // without the one that left.
            if (hostGone) OwnerChanged();
        }
        tpk::th::ScopedLeave guard(m_lock);
        if (index >= m_memberChanges.size()) return;  // the room left its lobby meanwhile
        if (done) m_memberChanges.erase(m_memberChanges.begin() + static_cast<std::ptrdiff_t>(index));
        else ++index;
    }
}

// Answers whether the change should stay in the queue. The first call starts the clock and later
// calls compare against it: with a limit of 3000 ms a member is still waited for at 2999 ms and
// its time is up at 3000. An index past the end means the queue was cleared, so there is nothing
// to keep.
bool RoomImpl::WaitForName(size_t index, uint64_t platformId) {
    {
        tpk::th::ScopedLeave guard(m_lock);
        if (index >= m_memberChanges.size()) return false;
        MemberChange& change = m_memberChanges[index];
        if (change.waitingSince == 0) change.waitingSince = GetClock().Counter();
        if (TimeoutTimer::ElapsedMsSince(change.waitingSince) < g_nameWaitMs.load()) return true;
    }
    // Only the owner can take a member out of the lobby; the others wait
    // for the notice that it went.
    if (!IsHost()) return true;
    const uint64_t lobbyId = GetLobbyId();
    tpk::DebugPrint("RoomImpl : member %llu showed no name in %d ms, kicked from the lobby\n",
                    static_cast<unsigned long long>(platformId), g_nameWaitMs.load());
    m_store->KickLobbyMember(lobbyId, platformId);
    tpk::th::ScopedLeave guard(m_lock);
    if (std::none_of(m_kicks.begin(), m_kicks.end(), [&](const Kick& k) { return k.platformId == platformId; }))
        m_kicks.push_back({platformId, TimeoutTimer(0), true});
    return false;
}

bool RoomImpl::OnMemberEnter(uint64_t platformId) {
    const uint64_t lobbyId = GetLobbyId();
    const uint64_t owner = m_store->GetLobbyOwner(lobbyId);
    // Set before the name is checked, so an owner that shows no name still starts the owner timer
    // in UpdateRoom and cannot keep the room waiting without end.
    if (platformId == owner) m_ownerSeen.store(1);
    if (m_store->GetLobbyMemberData(lobbyId, platformId, UserKey(platformId)).empty()) return false;
    const UserIdentity identity = ReadIdentity(*m_store, lobbyId, platformId, true);
    AddMember(*m_users, identity, true, platformId == owner, false);
    return true;
}

// Serves both lobby notices and expired kicks. The local list keeps the users alive after Drop, so
// their links can still be closed below; an unknown id gives an empty list and nothing happens.
void RoomImpl::OnMemberLeft(uint64_t platformId) {
    Users::UserList gone;
    FindUsersByPlatformId(*m_users, platformId, gone);
    for (const Users::UserPtr& member : gone) {
        member->SetDisconnected();
        member->Drop();
    }
    tpk::ut::SmartPtr<StoreP2PModule> module;
    {
        tpk::th::ScopedLeave guard(m_lock);
        module = m_module;
    }
    if (module) {
        for (const Users::UserPtr& member : gone) module->CloseLink(member);
    }
}

void RoomImpl::OwnerChanged() {
    m_ownerChangePending.store(1);
    m_hostChanged.store(1);
    // A new owner's store takes joins until told otherwise.
    m_joinablePublished = -1;
    // A room already on its way out needs no new host flags or lobby data; the two flags above are
    // raised regardless.
    if (m_hostLossHandled.load()) return;
    const uint64_t owner = m_store->GetLobbyOwner(GetLobbyId());
    Users::UserList members;
    GetUsers(members);
    for (const Users::UserPtr& member : members) member->SetHost(member->GetStoreId() == owner);
    // Forced, because the lobby data has to be written by the new owner even if the full state has
    // not changed.
    UpdateSlots(true);
}

// Invited members fill private places first and public ones when those run out; the host and
// uninvited members take public places. With 4 public and 1 private place, a host and two invited
// members leave 4 - 1 - 1 = 2: one guest fits the private place, the other does not. The result
// goes below 0 when there are more members than places.
int32_t RoomImpl::CountPublicPlaces(int32_t publicSlots, int32_t privateSlots, const Users::UserList& members) {
    int32_t pub = publicSlots;
    int32_t priv = privateSlots;
    for (const Users::UserPtr& member : members) {
        const auto* store = dynamic_cast<const UserImpl*>(member.Get());
        const bool invited = store && store->GetIdentity().invited != 0;
        if (!member->IsHost() && invited && priv > 0) {
            --priv;
        } else {
            --pub;
        }
    }
    return pub;
}

void RoomImpl::UpdateSlots(bool forced) {
    Users::UserList members;
    GetUsers(members);
    const int32_t publicSlots = m_publicSlots.load();
    const int32_t pub = CountPublicPlaces(publicSlots, m_privateSlots.load(), members);
    if (!IsHost()) return;
    // A negative count (more members than places) does not make the room full.
    const bool full = publicSlots < 1 || pub == 0;
    // Unless forced, the store is written to only when the room turns full or stops being full. A
    // changed count that leaves that state alone waits for the republish timer, which restarts at
    // each write.
    if (!forced && full == m_fullPublished) return;
    const uint64_t lobbyId = GetLobbyId();
    m_store->SetLobbyType(lobbyId, full ? pal::store::kLobbyPrivate : pal::store::kLobbyPublic);
    m_store->SetLobbyData(lobbyId, "open_public", Decimal(pub));
    m_fullPublished = full;
    m_republishTimer.Restart();
}

// The order matters: a sign-out raises the leave request that is obeyed a few lines below in the
// same pass, while one raised by the owner timer waits for the next pass. After leaving, the lobby
// id is 0 and the change queue empty, so the later steps find no lobby to work on.
void RoomImpl::UpdateRoom() {
    IRoom::UpdateRoom();
    if (GetLobbyId() != 0 && !m_store->IsLoggedOn()) {
        m_hostLossHandled.store(1);
        m_leaveRequested.store(1);
    }
    if (m_leaveRequested.exchange(0)) {
        // Leaving for a lost host, a sign-out or a kick: the room is lost.
        if (m_hostLossHandled.load()) m_requestStarted.store(1);
        LeaveRoom();
    }
    if (m_ownerChangePending.load() && m_lobbyIdHolder) {
        m_ownerChangePending.store(0);
        const RoomServices& services = GetRoomServices();
        if (services.requestSessionState) services.requestSessionState(4);
        // Taken as full, so that a room with free places differs from the published state and the
        // UpdateSlots call below writes it without waiting for the timer.
        m_fullPublished = true;
        // The lobby goes on to the member the facade elects, when that is
        // another machine's.
        if (IsHost() && !IsElectedHost() && services.chooseNextRoomOwner) {
            const Users::UserPtr elected = services.chooseNextRoomOwner();
            if (elected && elected->IsRemote()) m_store->SetLobbyOwner(GetLobbyId(), elected->GetStoreId());
        }
    }
    // Until the owner has been seen in the lobby the timer is kept restarted, and so it is while
    // there is a host. It can therefore expire only after an unbroken stretch without one, and
    // then the room is given up as lost.
    if (m_ownerSeen.load()) {
        if (GetHost()) {
            m_ownerTimer.Restart();
        } else if (m_ownerTimer.IsExpired() && !m_hostLossHandled.load()) {
            m_hostLossHandled.store(1);
            m_leaveRequested.store(1);
        }
    } else {
        m_ownerTimer.Restart();
    }
    if (GetLobbyId() != 0) UpdateSlots(m_republishTimer.IsExpired());
    UpdateJoinable();
    ProcessMemberChanges();
    UpdateKicks();
}

void RoomImpl::UpdateJoinable() {
    const uint64_t lobbyId = GetLobbyId();
    if (lobbyId == 0 || !IsHost()) return;
    // m_game is weak, so the lobby opens again by itself once the game object is gone; nobody has
    // to report its end.
    const int32_t joinable = m_game.Lock() ? 0 : 1;
    if (joinable == m_joinablePublished) return;
    // On failure the published value stays as it was, so the next pass tries again. The -1 set by
    // OwnerChanged differs from both 0 and 1 and forces a write the same way.
    if (!m_store->SetLobbyJoinable(lobbyId, joinable != 0)) return;
    m_joinablePublished = joinable;
    tpk::DebugPrint("RoomImpl : the lobby %s\n", joinable ? "takes joins again" : "refuses joins while its game runs");
}

void RoomImpl::OnLobbyDataUpdate(const pal::store::LobbyDataUpdate& update) {
    const uint64_t lobbyId = GetLobbyId();
    if (update.lobbyId != lobbyId || lobbyId == 0) return;
    // An update whose member is the lobby itself concerns the lobby's data, and the local player
    // knows its own name; neither leads to a renaming.
    if (update.memberId != m_store->GetUserId() && update.memberId != lobbyId) {
        Users::UserList same;
        FindUsersByPlatformId(*m_users, update.memberId, same);
        for (const Users::UserPtr& member : same) {
            auto* store = dynamic_cast<UserImpl*>(member.Get());
            // Only a user without a name is renamed, so a name once taken in stays for the
            // member's time in the room.
            if (!store || !member->GetName().empty()) continue;
            const UserIdentity identity = ReadIdentity(*m_store, lobbyId, update.memberId, false);
            store->Rename(identity.name, identity.invited);
        }
    }
    // Any data update of this lobby counts as the answer to the last write and frees the next one.
    g_propertyPublishPending.store(0);
}

void RoomImpl::PublishProperties() {
    tpk::th::ScopedLeave guard(m_settingsLock);
    Users::UserList local;
    GetLocalUsers(local);
    // Only the first pass can write: it marks everything published.
    for (size_t i = 0; i < local.Count(); ++i) PublishChangedProperties();
}

// The store's lobby owner decides, whatever the message says, and just the member with local index
// 0 can be accepted. Outside a lobby each claim is refused.
bool RoomImpl::AcceptsHostClaim(const Users::UserPtr& member) {
    const uint64_t lobbyId = GetLobbyId();
    if (!member || lobbyId == 0 || member->GetLocalIndex() != 0) return false;
    return member->GetStoreId() == m_store->GetLobbyOwner(lobbyId);
}

// Expects m_settingsLock to be held, as it reads and marks m_properties. Only the host writes, and
// one write at a time.
void RoomImpl::PublishChangedProperties() {
    if (g_propertyPublishPending.load() || !IsHost()) return;
    std::vector<LobbyDataPair> pairs;
    if (!CollectProperties(m_properties, &pairs) || !m_lobbyIdHolder) return;
    tpk::th::ScopedLeave guard(m_lobbyIdHolder->Lock());
    uint64_t lobbyId = 0;
    m_lobbyIdHolder->Get(&lobbyId);
    // Raised before writing, since the store's update may arrive while the write is still going on
    // and must find the flag to clear.
    g_propertyPublishPending.store(1);
    // When each value was already in place or refused, no update would follow to clear the flag,
    // so it is lowered here.
    if (!WritePropertyData(pairs, lobbyId)) g_propertyPublishPending.store(0);
}

bool RoomImpl::WritePropertyData(const std::vector<LobbyDataPair>& pairs, uint64_t lobbyId) {
    bool wrote = false;
    for (const LobbyDataPair& pair : pairs) {
        // Values the lobby already holds are skipped. The result is true only if the store
        // accepted at least one write: with two pairs, one unchanged and one new, that is a single
        // write and true.
        if (m_store->GetLobbyData(lobbyId, pair.key) == pair.value) continue;
        if (m_store->SetLobbyData(lobbyId, pair.key, pair.value)) wrote = true;
    }
    return wrote;
}

void RoomImpl::OnEntered(Join& join, uint64_t lobbyId) {
    {
        tpk::th::ScopedLeave guard(m_lock);
        // Stored before the members are listed, so notices arriving from here on are queued. A
        // member reached both ways is added once, as both paths look it up first.
        m_lobbyId = lobbyId;
    }
    const uint64_t self = m_store->GetUserId();
    const std::u16string name = LocalPlayerName(*m_store);
    SetLocalName(name);
    // Written before the name, because other machines take a member in as soon as its name shows
    // and read the invite mark at that moment.
    if (join.IsInvited()) m_store->SetLobbyMemberData(lobbyId, InviteKey(self), "1");
    m_store->SetLobbyMemberData(lobbyId, UserKey(self), tpk::ut::ch::Utf16ToShiftJis(name));
    m_publicSlots.store(join.m_publicSlots);
    m_privateSlots.store(join.m_privateSlots);

    const uint64_t owner = m_store->GetLobbyOwner(lobbyId);
    const int32_t count = m_store->GetNumLobbyMembers(lobbyId);
    std::vector<Users::UserPtr> remote;
    for (int32_t i = 0; i < count; ++i) {
        const uint64_t id = m_store->GetLobbyMemberByIndex(lobbyId, i);
        if (id == owner) m_ownerSeen.store(1);
        Users::UserList same;
        if (FindUsersByPlatformId(*m_users, id, same)) continue;
        const UserIdentity identity = ReadIdentity(*m_store, lobbyId, id, false);
        const bool isRemote = id != self;
        tpk::ut::SmartPtr<UserAttachment> kept;
        if (!isRemote) kept = tpk::ut::SmartPtr<UserAttachment>(new UserAttachment);
        // Silent, because these members were here before this machine; joining them is not
        // announced as news. Members without a name are listed too and get it through
        // OnLobbyDataUpdate.
        Users::UserPtr member = AddMember(*m_users, identity, isRemote, id == owner, true, kept);
        if (member && isRemote) remote.push_back(member);
    }
    tpk::ut::SmartPtr<StoreP2PModule> module = join.m_module;
    if (module) {
        for (const Users::UserPtr& member : remote) module->CreateLink(member, member->GetStoreId());
    }
    SetModule(module);
    // Clears the registration of any earlier controller before the new one is attached.
    DetachHost();
    if (module) {
        tpk::ut::SmartPtr<SessionController> controller(SessionControllerImpl::Create(module));
        AttachHost(controller);
        m_receiver = module->AddReceiver(controller);
    }
    if (!IsHost() && !join.IsInvited()) {
        Users::UserList members;
        GetUsers(members);
        const int32_t pub = CountPublicPlaces(m_publicSlots.load(), m_privateSlots.load(), members);
        // The count includes this machine's own member, so 0 means it took the last public place
        // and may stay. With 2 public places, no private ones and three uninvited members it is 2
        // - 3 = -1, and the newcomer withdraws.
        if (m_publicSlots.load() < 1 || pub < 0) {
            DetachHost();
            m_store->LeaveLobby(lobbyId);
            {
                tpk::th::ScopedLeave guard(m_lock);
                m_lobbyId = 0;
            }
            join.m_rejected.store(1);
            join.FailWith(u"Join is not accept");
        }
    }
}

void RoomImpl::StopTransport() {
    tpk::ut::SmartPtr<StoreP2PModule> module;
    {
        tpk::th::ScopedLeave guard(m_lock);
        // Moved out under the lock and stopped outside it. A second call finds no module and skips
        // the stopping.
        module = std::move(m_module);
        m_module.Reset();
    }
    if (module) {
        if (m_receiver) module->RemoveReceiver(m_receiver);
        module->Stop();
    }
    if (GetController()) DetachHost();
}

void RoomImpl::LeaveRoom() {
    StopTransport();
    StartLeaveLobby();
}

void RoomImpl::StartLeaveLobby() {
    uint64_t lobbyId = 0;
    {
        tpk::th::ScopedLeave guard(m_lock);
        // The id is read and zeroed under one lock, so of two calls just one leaves the lobby. The
        // queued changes belong to the old lobby and go with it.
        lobbyId = m_lobbyId;
        m_lobbyId = 0;
        m_memberChanges.clear();
    }
    if (!IsValidId(lobbyId)) return;
    // Making the Leave object already leaves the lobby; posting it only lets the manager see the
    // finished task. Without a manager the lobby is left all the same.
    auto leave = IRoom::Leave::MakeInstance<RoomImpl::Leave>(GetController(), lobbyId, *m_store);
    if (ISessionManager* manager = GetManager(); manager && !leave->IsFailed())
        manager->PostIdle(tpk::ut::SmartPtr<IRoom::Leave>(leave), u"LeaveRoom");
}

tpk::ut::SmartPtr<IRoom::Leave> RoomImpl::DisconnectRoom() {
    StopTransport();
    Users::UserList members;
    GetUsers(members);
    // Unlike LeaveRoom this also drops the remote members and keeps the local ones. It walks a
    // list of its own, and the empty result means there is nothing to wait for.
    for (const Users::UserPtr& member : members) {
        if (member->IsRemote()) member->Drop();
    }
    StartLeaveLobby();
    return {};
}

tpk::ut::SmartPtr<AsyncObject<IRoom::Game>> RoomImpl::StartGame(const Users::UserList& members) {
    m_hostChanged.store(0);
    IGame::InitParam record;
    record.manager = GetManager();
    record.room = GetWeakHandle();
    record.controller = GetController();
    record.users = m_users;
    record.members = members;
    tpk::ut::SmartPtr<StoreP2PModule> module;
    {
        tpk::th::ScopedLeave guard(m_lock);
        module = m_module;
    }
    auto game = IRoom::Game::MakeInstance<GameImpl>(GetController(), module, record);
    // Held weakly, so the room does not prolong the game's life; UpdateJoinable relies on that. A
    // game that was not created or did not start leaves m_game as it was.
    if (const ISessionManager::Session<IGame> started = game->GetGame(); started.IsValid())
        m_game = tpk::ut::WeakPtr<ISession>(tpk::ut::SmartPtr<ISession>(started.GetShared()));
    tpk::ut::SmartPtr<AsyncObject<IRoom::Game>> holder(new AsyncObject<IRoom::Game>(game));
    if (ISessionManager* manager = GetManager()) manager->PostIdle(tpk::ut::SmartPtr<IRoom::Game>(game), u"CreateGame");
    return holder;
}

void RoomImpl::AttachHost(const tpk::ut::SmartPtr<SessionController>& controller) {
    AttachController(controller);
    // The handler gets a weak handle, so the registration does not keep the room alive;
    // Host::Receive has to cope with a room that is gone.
    m_hostHandler = tpk::ut::SmartPtr<Host>(new Host(GetWeakHandle()));
    m_hostEvent = RegisterReceiver(controller, m_hostHandler, static_cast<int32_t>(kKickCode));
}

void RoomImpl::DetachHost() {
    const auto controller = GetController();
    // Unregistering needs the controller, so it comes before the controller is detached.
    if (m_hostEvent && controller) UnregisterReceiver(controller, m_hostEvent);
    m_hostEvent.Reset();
    DetachController();
}

void RoomImpl::KickUser(const Users::UserPtr& member) {
    if (!member) return;
    const auto transmit = CreateTransmitToUser(member);
    tpk::SerialStream payload;
    // The receiver obeys a kick only if the payload reads as the integer 0.
    payload.WriteInt(0);
    if (!transmit || !transmit->SendReliable(kKickKind, payload.Data(), static_cast<uint32_t>(payload.Size()))) {
        tpk::DebugPrint("RoomImpl::KickUser(member %u : not sent)\n", member->GetId());
    }
    // The room stops listening to the member once the kick had time to
    // arrive, whether or not it leaves.
    tpk::th::ScopedLeave guard(m_lock);
    const uint64_t id = member->GetStoreId();
    // A second kick of the same member adds nothing and does not restart its grace time.
    if (std::none_of(m_kicks.begin(), m_kicks.end(), [&](const Kick& k) { return k.platformId == id; }))
        m_kicks.push_back({id, TimeoutTimer(kKickGraceMs), false});
}

// Due kicks are collected under the lock and carried out after it is released, as OnMemberLeft
// takes m_lock itself and calls into the module. The dropped mark makes each removal happen once,
// while the entry stays for IsKicked.
void RoomImpl::UpdateKicks() {
    std::vector<uint64_t> due;
    {
        tpk::th::ScopedLeave guard(m_lock);
        for (Kick& kick : m_kicks) {
            if (kick.dropped || !kick.grace.IsExpired()) continue;
            kick.dropped = true;
            due.push_back(kick.platformId);
        }
    }
    for (uint64_t id : due) {
        tpk::DebugPrint("RoomImpl : kicked member %llu dropped\n", static_cast<unsigned long long>(id));
        OnMemberLeft(id);
    }
}

void RoomImpl::ObeyKick() {
    // The loss is marked before the leave is requested, so the pass that sees the request also
    // sees why and reports the room as lost. The leaving itself is left to UpdateRoom, outside the
    // message handler.
    m_hostLossHandled.store(1);
    m_leaveRequested.store(1);
}

void RoomImpl::Host::Receive(const UserAddress& context, int32_t& result, uint32_t header, const uint8_t* payload,
                             uint32_t length) {
    (void)result, (void)header;
    auto session = m_room.Lock();
    auto* room = dynamic_cast<RoomImpl*>(session.Get());
    if (!room) return;
    tpk::SerialStream stream(payload, length);
    const int64_t value = length > 0 ? stream.ReadInt() : -1;
    if (length == 0 || stream.IsFailed()) {
        tpk::DebugPrint("RoomImpl::Host : malformed kick from member %u dropped (%u bytes)\n", context.id, length);
        return;
    }
    // The sender comes from the channel's context, not from the payload, and must be a remote
    // member currently marked as host. An empty or unreadable payload has been dropped before
    // this.
    const Users::UserPtr sender = room->FindUser(context);
    if (!sender || !sender->IsRemote() || !sender->IsHost()) {
        tpk::DebugPrint("RoomImpl::Host : kick from member %u refused (not the room's host)\n", context.id);
        return;
    }
    if (value != 0) return;
    room->ObeyKick();
}

// ---- Leave, GameImpl ----------------------------------------------------------

RoomImpl::Leave::Leave(tpk::ut::SmartPtr<SessionController> controller, uint64_t lobbyId, StoreLobbies& store)
    : IRoom::Leave(std::move(controller)), m_lobbyId(lobbyId) {
    store.LeaveLobby(lobbyId);
    // The task is complete from its construction, so nobody waits for the store to confirm the
    // leaving.
    Complete();
}

RoomImpl::GameImpl::GameImpl(tpk::ut::SmartPtr<SessionController> controller,
                             tpk::ut::SmartPtr<StoreP2PModule> module, IGame::InitParam& record)
    : IRoom::Game(std::move(controller)), m_module(std::move(module)) {
    if (m_module) m_migration = m_module->MigrateGame();
    // Without a factory, or when the game cannot be made or started, m_game stays invalid;
    // StartGame checks for that.
    if (IGame::Factory factory = IGame::GetFactory()) {
        tpk::ut::SmartPtr<IGame> game = factory(record);
        if (game && game->Start()) m_game = ISessionManager::Session<IGame>(game, record.manager);
    }
}

// ---- Join ----------------------------------------------------------------------

tpk::ut::SmartPtr<RoomImpl::Join> RoomImpl::Join::Create(const InitParam& record) {
    auto join = IRoom::Join::MakeInstance<RoomImpl::Join>(record);
    join->m_listening = join->m_store->Listen(tpk::ut::WeakPtr<StoreLobbies::Listener>(join));
    return join;
}

RoomImpl::Join::Join(const InitParam& record)
    : IRoom::Join(record.properties, record.invited),
      m_manager(record.manager),
      m_store(record.store ? record.store : &ProcessStoreLobbies::Get()),
      m_lobbyIdHolder(record.lobbyIdHolder) {
    RoomImpl::InitParam roomRecord;
    roomRecord.manager = m_manager;
    roomRecord.lobbyIdHolder = m_lobbyIdHolder;
    roomRecord.properties = &m_properties;
    roomRecord.store = m_store;
    tpk::ut::SmartPtr<RoomImpl> room = RoomImpl::Create(roomRecord);
    // A room that does not start leaves m_room empty. Room() then answers null and WaitComplete
    // fails the join.
    if (room && room->Start()) m_room = ISessionManager::Session<IRoom>(tpk::ut::SmartPtr<IRoom>(room), m_manager);
    // The module listens to the store's peer notices from its creation, and
    // the process's store takes registrations on the main thread only: it is
    // made here rather than on the worker.
    if (room) m_module = StoreP2PModule::Create(room->GetUserList(), m_manager, m_store->GetPeers());
}

RoomImpl::Join::~Join() {
    m_listening.reset();
    // After a successful join the room uses the same module, so only a failed join may stop it
    // here.
    if (IsFailed()) StopModule();
    m_room.Reset();
}

// The cast holds because m_room is filled in the constructor alone, with a RoomImpl.
RoomImpl* RoomImpl::Join::Room() const { return static_cast<RoomImpl*>(m_room.Get()); }

void RoomImpl::Join::FailWith(const char16_t* text) {
    Fail(text);
    TraceFailed(text);
}

void RoomImpl::Join::StopModule() {
    tpk::ut::SmartPtr<StoreP2PModule> module;
    {
        tpk::th::ScopedLeave guard(m_callLock);
        module = std::move(m_module);
        m_module.Reset();
    }
    if (module) module->Stop();
}

void RoomImpl::Join::SetCreate(int32_t publicSlots, int32_t privateSlots, const int32_t* players, int32_t count) {
    m_publicSlots = publicSlots;
    m_privateSlots = privateSlots;
    // At most two local players count. Without a list they are numbered 0 and 1; a negative count
    // becomes 0.
    m_localPlayerCount = std::clamp(count, 0, 2);
    for (int32_t i = 0; i < m_localPlayerCount; ++i) m_localPlayers[i] = players ? players[i] : i;
    m_mode = kModeCreate;
}

bool RoomImpl::Join::ReadLobbySlots(const int32_t* players, int32_t count, uint64_t lobbyId) {
    m_lobbyId.store(lobbyId);
    m_publicSlots = ParseWholeInt(m_store->GetLobbyData(lobbyId, "public_slot"));
    m_privateSlots = ParseWholeInt(m_store->GetLobbyData(lobbyId, "private_slot"));
    m_localPlayerCount = std::clamp(count, 0, 2);
    for (int32_t i = 0; i < m_localPlayerCount; ++i) m_localPlayers[i] = players ? players[i] : i;
    m_mode = kModeEnter;
    return true;
}

void RoomImpl::Join::OnLobbyResult(int32_t kind, const void* data, uint32_t size) {
    if (kind == pal::store::kLobbyCreated) {
        pal::store::LobbyCreated created{};
        if (!ReadResult(data, size, &created)) return;
        tpk::th::ScopedLeave guard(m_callLock);
        // Only the answer to this join's own outstanding call is taken. A call id of 0 means none
        // is outstanding, so a repeated answer is ignored as well.
        if (created.call == 0 || created.call != m_createCall) return;
        m_createCall = 0;
        if (created.result == pal::store::kResultOk) {
            m_lobbyId.store(created.lobbyId);
        } else {
            m_lobbyId.store(0);
            // StopModule takes m_callLock itself and stops the module without it, so the lock is
            // left first.
            guard.Leave();
            StopModule();
        }
        // Raised after the lobby id is set, so the worker that wakes on it reads the final id; 0
        // stands for failure.
        m_resultEvent.store(true);
    } else if (kind == pal::store::kLobbyEnter) {
        pal::store::LobbyEnter entered{};
        if (!ReadResult(data, size, &entered)) return;
        tpk::th::ScopedLeave guard(m_callLock);
        if (entered.call == 0 || entered.call != m_enterCall) return;
        m_enterCall = 0;
        if (entered.response == pal::store::kEnterSuccess) {
            m_lobbyId.store(entered.lobbyId);
        } else {
            m_lobbyId.store(0);
            if (entered.response == pal::store::kEnterFull) m_rejected.store(1);
            guard.Leave();
            StopModule();
        }
        m_resultEvent.store(true);
    }
}

// Blocks the calling thread, looking once per millisecond until the answer comes or kResultWaitMs
// is over. The flag is lowered on success so that it counts for one wait.
bool RoomImpl::Join::WaitForResult() {
    TimeoutTimer timer(kResultWaitMs);
    while (!m_resultEvent.load()) {
        if (timer.IsExpired()) return false;
        GetClock().SleepMs(1);
    }
    m_resultEvent.store(false);
    return true;
}

int32_t RoomImpl::Join::Step(StepRecord& record) {
    if (!IsComplete() && !m_store->IsLoggedOn()) {
        m_rejected.store(0);
        FailWith(u"Rooms::Failed");
    }
    // The first pass does the whole create or enter, waiting included. Later passes check whether
    // a host has appeared, and the return value stays 0 until the join is complete.
    if (record.step == 0) {
        record.step = 1;
        if (m_mode == kModeCreate) CreateLobby();
        else if (m_mode == kModeEnter) EnterLobby();
    } else {
        WaitComplete();
    }
    return IsComplete() ? 1 : 0;
}

bool RoomImpl::Join::Abort() {
    FailWith(u"Join::Abort");
    return true;
}

void RoomImpl::Join::CreateLobby() {
    if (IsComplete()) return;
    if (m_module) m_module->PostReader();
    RoomImpl* room = Room();
    if (room) room->SetLocalName(LocalPlayerName(*m_store));
    // With fewer than two public places the creator fills the only one, so the lobby starts
    // private: 1 public and 3 private places make a private lobby for 4 members.
    const int32_t type = m_publicSlots < 2 ? pal::store::kLobbyPrivate : pal::store::kLobbyPublic;
    uint64_t call = 0;
    {
        // The lock covers both the request and the storing of its id. An answer arriving at once
        // on another thread waits for it and then finds the id to compare with.
        tpk::th::ScopedLeave guard(m_callLock);
        m_resultEvent.store(false);
        call = m_store->CreateLobby(type, m_publicSlots + m_privateSlots);
        m_createCall = call;
    }
    // Without a call (a refused member limit) no answer will come.
    const bool answered = call != 0 && WaitForResult();
    const uint64_t lobbyId = m_lobbyId.load();
    if (!answered || !IsValidId(lobbyId)) {
        // Nothing would ever complete the join: it fails, and its module
        // goes with it.
        StopModule();
        FailWith(u"Lobby is invalid");
        return;
    }
    const RoomServices& services = GetRoomServices();
    const int32_t localPlayers = m_localPlayerCount;
    m_store->SetLobbyData(lobbyId, "public_slot", Decimal(m_publicSlots));
    m_store->SetLobbyData(lobbyId, "private_slot", Decimal(m_privateSlots));
    // The creator's players already take places: 4 public places and 1 local player publish "3".
    m_store->SetLobbyData(lobbyId, "open_public", Decimal(m_publicSlots - localPlayers));
    m_store->SetLobbyData(lobbyId, "chat_enable", Decimal(services.chatEnabled ? services.chatEnabled() : 1));
    m_store->SetLobbyData(lobbyId, "ugc_enable", Decimal(services.userTextEnabled ? services.userTextEnabled() : 1));
    m_store->SetLobbyData(lobbyId, "game_mode", Decimal(services.gameMode ? services.gameMode() : 0));
    if (room) {
        tpk::th::ScopedLeave settings(room->m_settingsLock);
        std::vector<LobbyDataPair> pairs;
        // Collected under the room's settings lock and written directly, whatever the published
        // state of the pending flag, since the lobby is new and has none of these values.
        CollectProperties(room->m_properties, &pairs);
        room->WritePropertyData(pairs, lobbyId);
    }
    if (m_lobbyIdHolder) m_lobbyIdHolder->Set(lobbyId);
    // Written after the slots, modes and properties, so a lobby carrying this mark already has
    // them.
    m_store->SetLobbyData(lobbyId, "search", "1");
    if (room) room->OnEntered(*this, lobbyId);
}

void RoomImpl::Join::Refuse() {
    const uint64_t lobbyId = m_lobbyId.load();
    m_store->LeaveLobby(lobbyId);
    m_store->RequestLobbyData(lobbyId);
    // The zero id makes EnterLobby fail the join at its validity test, the same way a refusal by
    // the store does.
    m_lobbyId.store(0);
    m_rejected.store(1);
}

void RoomImpl::Join::EnterLobby() {
    if (IsComplete()) return;
    m_rejected.store(0);
    if (m_module) m_module->PostReader();
    RoomImpl* room = Room();
    if (room) {
        tpk::th::ScopedLeave settings(room->m_settingsLock);
        // Nothing is written, as the lobby belongs to its owner. The collected values are
        // discarded and merely count as published.
        CollectProperties(room->m_properties, nullptr);
    }
    const uint64_t lobbyId = m_lobbyId.load();
    if (m_lobbyIdHolder) m_lobbyIdHolder->Set(lobbyId);
    bool refused = false;
    if (!m_invited) {
        const std::string open = m_store->GetLobbyData(lobbyId, "open_public");
        // Missing data does not refuse the join; "0" or less does, before the store is asked. An
        // invited player skips this test, as a private place may be free.
        if (!open.empty() && ParseWholeInt(open) < 1) refused = true;
    }
    if (!refused) {
        {
            tpk::th::ScopedLeave guard(m_callLock);
            m_resultEvent.store(false);
            m_enterCall = m_store->JoinLobby(lobbyId);
        }
        if (!WaitForResult()) refused = true;
    }
    if (refused) Refuse();
    const uint64_t entered = m_lobbyId.load();
    if (!IsValidId(entered)) {
        StopModule();
        FailWith(u"Lobby is invalid");
        return;
    }
    if (room) room->OnEntered(*this, entered);
}

// Completes the join once the room has a host. With none yet it returns without a result and is
// called again on the next pass; a failed module, a missing room or a lost host ends the join
// instead.
void RoomImpl::Join::WaitComplete() {
    if (IsComplete()) return;
    tpk::ut::SmartPtr<StoreP2PModule> module;
    {
        tpk::th::ScopedLeave guard(m_callLock);
        module = m_module;
    }
    if (module && module->IsFailed()) {
        FailWith(u"AsyncExec_WaitComplete::IsFailed(2)");
        return;
    }
    RoomImpl* room = Room();
    if (!room) {
        FailWith(u"AsyncExec_WaitComplete::IsFailed");
        return;
    }
    if (room->m_hostLossOnce.load() && room->m_hostLossHandled.load()) {
        // The room is taken out of its lobby here because the join fails and nobody will go on to
        // use it.
        room->DisconnectRoom();
        FailWith(u"AsyncExec_WaitComplete::IsFailed(3)");
        return;
    }
    Users::UserList members;
    room->GetUsers(members);
    for (const Users::UserPtr& member : members) {
        if (member->IsHost()) {
            Complete();
            return;
        }
    }
}

}  // namespace net
