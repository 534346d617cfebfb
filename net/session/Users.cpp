/*
 * Keeps a room's members under unique ids and a fixed set of slots, and carries each change of a
 * member to the observers and on to its guest. AddUser picks the id and slot, has the record's
 * factory build the member, lists it and then gives the notice. Connecting, disconnecting and
 * removing share one pattern: the entry call makes an empty GuestChain, and the methods ending in
 * At pass it from member to guest through NextGuest. Connecting tells the member's observers
 * before its guest follows; disconnecting and removing deal with the guest first.
 */
#include "net/session/Users.h"

#include "net/session/UserTextPairList.h"

#include "base/text/DebugPrint.h"
#include "net/session/Parameters.h"

namespace net {

// Lives on the stack of the call that starts a walk. The pointers are only compared, so they hold
// no member alive.
struct Users::GuestChain {
    std::vector<const User*> members;
};

// ---- Users::User ------------------------------------------------------------

Users::User::User(Users& owner, const UserInit& record)
    : m_remote(record.remote),
      m_host(record.host),
      m_silentJoin(record.silentJoin),
      m_address(record.address),
      m_owner(&owner),
      m_parameters(Parameters::Create()),
      m_kept(record.kept) {}

Users::User::~User() {
    m_parameters.Reset();
    m_kept.Reset();
}

// The address is two fields, so it is copied under the lock to keep an id from being paired with
// another address's slot. FindGuestOf calls this while it holds "users", so nothing under
// "private_user" may take "users".
UserAddress Users::User::GetOwnerAddress() const {
    tpk::th::ScopedLeave guard(m_privateLock);
    return m_ownerAddress;
}

void Users::User::SetOwnerAddress(UserAddress address) {
    tpk::th::ScopedLeave guard(m_privateLock);
    m_ownerAddress = address;
}

bool Users::User::IsConnected() const {
    tpk::th::ScopedLeave guard(m_privateLock);
    return m_connected.load() != 0;
}

tpk::ut::SmartPtr<Parameters> Users::User::GetParameters() const {
    tpk::th::ScopedLeave guard(m_lock);
    return m_parameters;
}

tpk::ut::SmartPtr<UserTextPairList> Users::User::GetTextPairs() const {
    tpk::th::ScopedLeave guard(m_lock);
    return m_textPairs;
}

void Users::User::SetTextPairs(tpk::ut::SmartPtr<UserTextPairList> list) {
    tpk::th::ScopedLeave guard(m_lock);
    m_textPairs = std::move(list);
}

void Users::User::SetConnected() {
    GuestChain chain;
    SetConnectedAt(chain);
}

void Users::User::SetConnectedAt(GuestChain& chain) {
    // The exchange lets one caller through: a second call finds 1 and gives no notice. The mark is
    // set before the notice, so observers already see the member as present.
    if (m_connected.exchange(1) != 0) return;
    Users* owner = m_owner.load();
    if (owner) owner->NotifyConnectedAt(GetSelf(), chain);
}

void Users::User::SetDisconnected() {
    GuestChain chain;
    SetDisconnectedAt(chain);
}

void Users::User::SetDisconnectedAt(GuestChain& chain) {
    if (m_connected.load() == 0) return;
    Users* owner = m_owner.load();
    if (owner) owner->NotifyDisconnectedAt(GetSelf(), chain);
    // Cleared last, because NotifyDisconnectedAt asks IsPresent, which for a remote member needs
    // the mark. Cleared earlier, the observers would hear nothing.
    m_connected.store(0);
}

bool Users::User::Drop() {
    {
        // The scope ends before RemoveUser, which takes "users"; that lock belongs outside
        // "private_user".
        tpk::th::ScopedLeave guard(m_privateLock);
        m_connected.store(0);
    }
    Users* owner = m_owner.load();
    return owner && owner->RemoveUser(GetSelf());
}

// ---- Users ------------------------------------------------------------------

Users::~Users() {
    // Declared outside the locked scope, so the observer handles are released after "users_event"
    // is free. The members below are handled the same way.
    std::vector<tpk::ut::SmartPtr<EventBase>> observers;
    {
        tpk::th::ScopedLeave guard(m_observersLock);
        observers.swap(m_observers);
    }
    UserList members;
    {
        tpk::th::ScopedLeave guard(m_membersLock);
        members = std::move(m_members);
        for (UserPtr& member : members) member->m_owner.store(nullptr);
    }
}

// The caller holds "users".
Users::UserPtr Users::FindUserByIdLocked(uint32_t id) {
    for (const UserPtr& member : m_members)
        if (member->m_address.id == id) return member;
    return {};
}

Users::UserPtr Users::AddUser(UserInit& record) {
    record.member.Reset();
    if (!record.create) {
        tpk::DebugPrint("Users::AddUser(no member factory)\n");
        return {};
    }
    UserPtr member;
    {
        tpk::th::ScopedLeave guard(m_membersLock);
        // A slot is free when its weak handle has expired, either reset by RemoveUserAt or because
        // its member is gone. With slots 0 and 2 held, the new member gets slot 1.
        int32_t slot = 0;
        while (slot < kSlotCount && !m_slots[slot].Expired()) ++slot;
        if (slot == kSlotCount) {
            // Four members match the controller's four per-peer sessions;
            // a fifth would have no session to talk through.
            tpk::DebugPrint("Users::AddUser(all %d slots held : member refused)\n", kSlotCount);
            return {};
        }
        // Each step passes a member that holds the id, so the walk ends
        // within the member count.
        uint32_t id = static_cast<uint32_t>(m_nextId);
        while (FindUserByIdLocked(id)) ++id;
        // Stored before the factory runs, so a factory that makes no member uses up no id. With
        // next id 5 and members 5 and 6, the walk stops at 7; success then leaves 8, failure
        // leaves 7.
        m_nextId = static_cast<int32_t>(id);
        // Must be written before the factory call, since the member's constructor copies the
        // address from the record.
        record.address = UserAddress{id, slot};
        member = record.create(*this, record);
        if (!member) {
            tpk::DebugPrint("Users::AddUser(the factory made no member : id %u)\n", id);
            return {};
        }
        m_members.Append(member);
        m_slots[slot] = tpk::ut::WeakPtr<User>(member);
        m_nextId = static_cast<int32_t>(id + 1);
    }
    record.member = member;
    // The member is already listed here, so an observer can find it by address or id from inside
    // the notice.
    tpk::th::ScopedLeave guard(m_observersLock);
    for (const auto& observer : ObserversLocked()) observer->OnUserAdded(member);
    return member;
}

Users::UserPtr Users::FindUser(UserAddress address) {
    if (address.IsNone()) return {};
    tpk::th::ScopedLeave guard(m_membersLock);
    for (const UserPtr& member : m_members)
        if (member->m_address == address) return member;
    return {};
}

Users::UserPtr Users::FindUserById(uint32_t id) {
    tpk::th::ScopedLeave guard(m_membersLock);
    return FindUserByIdLocked(id);
}

Users::UserPtr Users::FindGuestOf(UserAddress ownerAddress) {
    // Members that are nobody's guest have the owner address (-1, -1), so without this check a
    // search for none would answer the first of them.
    if (ownerAddress.IsNone()) return {};
    tpk::th::ScopedLeave guard(m_membersLock);
    for (const UserPtr& member : m_members)
        if (member->GetOwnerAddress() == ownerAddress) return member;
    return {};
}

bool Users::GetUsers(UserList& out) {
    out.Clear();
    tpk::th::ScopedLeave guard(m_membersLock);
    for (const UserPtr& member : m_members) out.Append(member);
    return !out.Empty();
}

bool Users::GetLocalUsers(UserList& out) {
    out.Clear();
    // Room for a machine's player and its guest.
    if (out.Capacity() < 2) out.SetCapacity(2);
    tpk::th::ScopedLeave guard(m_membersLock);
    for (const UserPtr& member : m_members)
        if (!member->m_remote) out.Append(member);
    return !out.Empty();
}

bool Users::GetPresentUsers(UserList& out) {
    out.Clear();
    tpk::th::ScopedLeave guard(m_membersLock);
    for (const UserPtr& member : m_members)
        if (member->IsPresent()) out.Append(member);
    return !out.Empty();
}

bool Users::GetPlayingUsers(bool localOnly, UserList& out) {
    out.Clear();
    tpk::th::ScopedLeave guard(m_membersLock);
    // Game slot 0 is a place in the game; only negative ones are left out.
    for (const UserPtr& member : m_members)
        if (member->GetGameSlot() >= 0 && !(localOnly && member->m_remote)) out.Append(member);
    return !out.Empty();
}

bool Users::GetHostUsers(bool anyGameSlot, UserList& out) {
    out.Clear();
    tpk::th::ScopedLeave guard(m_membersLock);
    for (const UserPtr& member : m_members)
        if (member->IsHost() && (anyGameSlot || member->GetGameSlot() >= 0)) out.Append(member);
    return !out.Empty();
}

bool Users::IsAcceptedByLocalUsers(const UserPtr& member) {
    if (!member) return false;
    if (!member->m_remote) return true;
    // IsFriend is asked on a copied list, after GetLocalUsers has let go of "users". One local
    // member who does not count the member as a friend is enough to refuse it.
    UserList locals;
    if (!GetLocalUsers(locals)) return false;
    for (const UserPtr& local : locals)
        if (!local->IsFriend(member)) return false;
    return true;
}

std::vector<tpk::ut::SmartPtr<Users::EventBase>> Users::ObserversLocked() {
    // A copy: the list may not change under a notice, but a copy keeps a
    // mistaken one from invalidating the walk.
    return m_observers;
}

tpk::ut::SmartPtr<Users::EventBase> Users::Register(tpk::ut::SmartPtr<EventBase> observer) {
    {
        tpk::th::ScopedLeave guard(m_membersLock);
        // The replay walks a copy, while "users" keeps other threads from adding or removing
        // members until it is done. The observer joins the list only after its replay.
        UserList members(m_members);
        for (const UserPtr& member : members) {
            observer->OnUserAdded(member);
            if (member->IsPresent()) observer->OnUserConnected(member);
        }
    }
    tpk::th::ScopedLeave guard(m_observersLock);
    m_observers.push_back(observer);
    return observer;
}

void Users::RemoveObserver(const tpk::ut::SmartPtr<EventBase>& registration) {
    if (!registration) return;
    // Declared before the guard and so destroyed after it: an observer whose last handle is here
    // is destroyed once "users_event" is free.
    std::vector<tpk::ut::SmartPtr<EventBase>> removed;
    tpk::th::ScopedLeave guard(m_observersLock);
    std::vector<tpk::ut::SmartPtr<EventBase>> kept;
    // Handles are matched by their block. A target wrapped in an Event<T> is therefore found by
    // the registration AddObserver answered, not by the target's own handle.
    for (auto& observer : m_observers)
        (observer.Block() == registration.Block() ? removed : kept).push_back(std::move(observer));
    m_observers.swap(kept);
}

void Users::ClearObservers() {
    std::vector<tpk::ut::SmartPtr<EventBase>> observers;
    tpk::th::ScopedLeave guard(m_observersLock);
    observers.swap(m_observers);
}

bool Users::RemoveUser(const UserPtr& member) {
    GuestChain chain;
    return RemoveUserAt(member, chain);
}

// Records the member as passed, then looks up its guest. If A and B name each other as owner, a
// walk from A goes on to B, finds A already in the chain and ends with an empty handle. A member
// that is its own owner ends the walk at the first step.
Users::UserPtr Users::NextGuest(const UserPtr& member, GuestChain& chain) {
    chain.members.push_back(member.Get());
    const UserPtr guest = FindGuestOf(member->GetAddress());
    if (!guest) return {};
    for (const User* passed : chain.members) {
        if (passed == guest.Get()) {
            tpk::DebugPrint("Users(member %u is the guest of its own guest : the walk stops there)\n",
                            guest->GetId());
            return {};
        }
    }
    return guest;
}

bool Users::RemoveUserAt(const UserPtr& member, GuestChain& chain) {
    if (!member) return false;
    if (const UserPtr guest = NextGuest(member, chain)) RemoveUserAt(guest, chain);
    {
        tpk::th::ScopedLeave guard(m_observersLock);
        // The observers hear of the removal while the member is still listed, so they can still
        // look it up. The notice comes before the search below, so an answer of false does not
        // mean that no notice was given.
        for (const auto& observer : ObserversLocked()) observer->OnUserRemoved(member);
    }
    // Takes over the list's handle and outlives the guard, so RemoveAt cannot destroy the member
    // while "users" is held.
    UserPtr taken;
    tpk::th::ScopedLeave guard(m_membersLock);
    // Empty slots have no block and are passed over. A reset slot can be given out by the next
    // AddUser even while others still hold the removed member.
    for (auto& slot : m_slots)
        if (slot.Block() && slot.Block() == member.Block()) slot.Reset();
    for (uint64_t i = 0; i < m_members.Count(); ++i) {
        if (m_members[i].Get() == member.Get()) {
            taken = m_members[i];
            m_members.RemoveAt(i);
            return true;
        }
    }
    return false;
}

void Users::NotifyConnected(const UserPtr& member) {
    GuestChain chain;
    NotifyConnectedAt(member, chain);
}

void Users::NotifyConnectedAt(const UserPtr& member, GuestChain& chain) {
    if (!member) return;
    {
        tpk::th::ScopedLeave guard(m_observersLock);
        for (const auto& observer : ObserversLocked()) observer->OnUserConnected(member);
    }
    // The same chain goes along, and SetConnectedAt comes back here for the guest's own guest. A
    // guest that is already connected ends the walk.
    if (const UserPtr guest = NextGuest(member, chain)) guest->SetConnectedAt(chain);
}

void Users::NotifyDisconnected(const UserPtr& member) {
    GuestChain chain;
    NotifyDisconnectedAt(member, chain);
}

void Users::NotifyDisconnectedAt(const UserPtr& member, GuestChain& chain) {
    if (!member) return;
    if (const UserPtr guest = NextGuest(member, chain)) guest->SetDisconnectedAt(chain);
    // A remote member that was never connected, or whose mark Drop has cleared, gets no disconnect
    // notice; a local member always passes.
    if (!member->IsPresent()) return;
    tpk::th::ScopedLeave guard(m_observersLock);
    for (const auto& observer : ObserversLocked()) observer->OnUserDisconnected(member);
}

size_t Users::Count() {
    tpk::th::ScopedLeave guard(m_membersLock);
    return static_cast<size_t>(m_members.Count());
}

int32_t Users::GetNextId() {
    tpk::th::ScopedLeave guard(m_membersLock);
    return m_nextId;
}

// The value is read as unsigned by AddUser: -1 makes it try 4294967295 first and then go on from
// 0. Such an address still differs from none, because its slot is 0 to 3.
void Users::SetNextId(int32_t id) {
    tpk::th::ScopedLeave guard(m_membersLock);
    m_nextId = id;
}

}  // namespace net
