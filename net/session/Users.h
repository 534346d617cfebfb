#pragma once
// The member list of a room (Users) and one member of it (Users::User): a
// player on this machine (local) or on another machine (remote). A machine's
// second player, its guest, is a member of its own whose owner address names
// the member it belongs to. The list numbers its members with small
// addresses {id, slot}, in this machine's own numbering, and tells observers
// when members are added, connected, disconnected and removed.
//
// Threads: members are added and removed on the main thread (store
// callbacks) and read on the session worker (exchange, chat, controller).
// Locks, outermost first: "users" (the list's members, slots and next id),
// then a member's "private_user" (its connected mark); "users_event" guards
// the observer list, and observers are called under it (under "users" when
// AddObserver replays the present members). AddUser leaves "users" before
// it takes "users_event". An observer must not add or remove observers from
// inside a notice.
//
// Ownership: the list holds a strong handle of each member and weak handles
// in its 4 slots; observers are held by strong handles. A member keeps a
// plain pointer to its list, cleared when the list is destroyed (a member
// that outlives its list then gives no more notices).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/handles/Buffer.h"
#include "base/handles/SmartPtr.h"
#include "base/threads/SpinLock.h"

namespace tpk {
class SerialStream;
}

namespace net {

class Parameters;
class UserTextPairList;
// The store member's platform identity (filled by the store room).
struct UserIdentity;

// A member's address: 8 bytes, a u32 id and an i32 slot; (-1, -1) is none.
struct UserAddress {
    uint32_t id = 0xFFFFFFFFu;
    int32_t slot = -1;

    bool IsNone() const { return id == 0xFFFFFFFFu && slot == -1; }
    bool operator==(const UserAddress&) const = default;
};
static_assert(sizeof(UserAddress) == 8, "a member address is 8 bytes on the wire and in keys");
inline constexpr UserAddress kNoUserAddress{};

// Something a member keeps alive until it is destroyed (the room's record of
// its local member).
class UserAttachment {
public:
    virtual ~UserAttachment() = default;
};

class Users {
public:
    static constexpr int32_t kSlotCount = 4;

    class User;
    // The members a guest walk has passed (defined in Users.cpp).
    struct GuestChain;
    using UserPtr = tpk::ut::SmartPtr<User>;
    using UserList = tpk::ut::Buffer<UserPtr>;
    struct UserInit;
    // Builds the concrete member (the store member) from the record; runs
    // under "users" inside AddUser, so it must not call back into the list.
    using UserFactory = UserPtr (*)(Users& owner, const UserInit& record);

    // A member's creation record.
    struct UserInit {
        UserAddress address;  // id and slot: written by AddUser
        bool remote = false;
        bool host = false;
        bool silentJoin = false;  // no join notice is given for the member
        tpk::ut::SmartPtr<UserAttachment> kept;
        const UserIdentity* identity = nullptr;
        UserAddress ownerAddress;  // for a guest, its owner's address
        UserFactory create = nullptr;
        UserPtr member;  // out: the new member
    };

    class User {
    public:
        virtual ~User();
        User(const User&) = delete;
        User& operator=(const User&) = delete;

        // Makes a member of a derived kind U and gives it its weak self.
        template <typename U, typename... Args>
        static tpk::ut::SmartPtr<U> Make(Args&&... args) {
            tpk::ut::SmartPtr<U> member(new U(std::forward<Args>(args)...));
            static_cast<User&>(*member).m_self = tpk::ut::WeakPtr<User>(member);
            return member;
        }

        // Answered by the store member.
        virtual std::u16string GetName() const = 0;
        // The name as the member published it.
        virtual std::u16string GetDisplayName() const = 0;
        // The member's chat text is not shown to the given local member.
        virtual bool IsBlockedFor(const UserPtr& localMember) const = 0;
        virtual bool IsSpeaking() const { return m_speaking.load() != 0; }
        virtual void SetSpeaking(uint32_t state) { m_speaking.store(state); }
        virtual bool WriteIdentity(tpk::SerialStream& stream) const = 0;
        virtual bool MatchesIdentity(const void* data, size_t size) const = 0;
        virtual std::string GetKey() const = 0;
        // The text equals GetKey()'s, byte for byte and of equal length.
        virtual bool HasKey(std::string_view key) const { return GetKey() == key; }
        virtual uint64_t GetStoreId() const = 0;
        virtual bool IsFriend(const UserPtr& member) const = 0;
        // 0 for the first player of a machine, non-zero for its guest.
        virtual int32_t GetLocalIndex() const = 0;

        UserAddress GetAddress() const { return m_address; }
        uint32_t GetId() const { return m_address.id; }
        int32_t GetSlot() const { return m_address.slot; }
        bool IsRemote() const { return m_remote; }
        bool IsSilentJoin() const { return m_silentJoin; }
        // The room's host flag (moved by the parameter exchange, any thread).
        bool IsHost() const { return m_host.load(); }
        void SetHost(bool host) { m_host.store(host); }
        UserAddress GetOwnerAddress() const;
        void SetOwnerAddress(UserAddress address);
        // The member's place in the running game; negative: takes no part.
        int32_t GetGameSlot() const { return m_gameSlot.load(); }
        void SetGameSlot(int32_t slot) { m_gameSlot.store(slot); }
        uint32_t GetSpeakingState() const { return m_speaking.load(); }
        // The member has been recorded with the store as played with: true
        // for the call that set the mark, false once it was set.
        bool MarkPlayedWith() { return m_playedWith.exchange(1) == 0; }

        // A remote member's link is up (read under "private_user").
        bool IsConnected() const;
        // Local, or remote and connected: what every "present" query counts.
        bool IsPresent() const { return !m_remote || IsConnected(); }
        // Marks the link up; the first time, the list's observers hear
        // OnUserConnected and the member's guest follows.
        void SetConnected();
        // Marks the link down after the observers heard OnUserDisconnected
        // (the guest first).
        void SetDisconnected();
        // Clears the connected mark without a notice, then removes the
        // member (and its guest) from its list; true when it was listed.
        bool Drop();

        tpk::ut::SmartPtr<User> GetSelf() const { return m_self.Lock(); }
        // A shared copy of the member's parameters (taken under "user").
        tpk::ut::SmartPtr<Parameters> GetParameters() const;
        // The list that holds the member; null once the list is gone.
        Users* GetOwner() const { return m_owner.load(); }
        tpk::th::NamedLock& Lock() const { return m_lock; }
        tpk::th::NamedLock& PrivateLock() const { return m_privateLock; }
        // The member's text-pair list (a room's local member only; empty
        // otherwise), under "user".
        tpk::ut::SmartPtr<UserTextPairList> GetTextPairs() const;
        void SetTextPairs(tpk::ut::SmartPtr<UserTextPairList> list);

    protected:
        // Copies the record's address, flags and kept handle; owner address
        // (-1, -1) (the store member sets it from the record); game slot -1;
        // a new parameter set.
        User(Users& owner, const UserInit& record);

    private:
        friend class Users;
        void SetConnectedAt(GuestChain& chain);
        void SetDisconnectedAt(GuestChain& chain);

        mutable tpk::th::NamedLock m_lock{"user"};
        mutable tpk::th::NamedLock m_privateLock{"private_user"};
        std::atomic<uint8_t> m_connected{0};
        bool m_remote;
        std::atomic<bool> m_host;
        bool m_silentJoin;
        UserAddress m_address;
        UserAddress m_ownerAddress;
        std::atomic<Users*> m_owner;
        tpk::ut::WeakPtr<User> m_self;
        tpk::ut::SmartPtr<Parameters> m_parameters;
        std::atomic<int32_t> m_gameSlot{-1};
        std::atomic<uint32_t> m_speaking{0};
        std::atomic<uint8_t> m_playedWith{0};
        tpk::ut::SmartPtr<UserAttachment> m_kept;
        tpk::ut::SmartPtr<UserTextPairList> m_textPairs;
    };

    // A member-list observer. The notices run on the thread that changes
    // the list (see above); each takes the member's shared handle.
    class EventBase {
    public:
        virtual ~EventBase() = default;
        virtual void OnUserAdded(const UserPtr& member) { (void)member; }
        virtual void OnUserRemoved(const UserPtr& member) { (void)member; }
        virtual void OnUserConnected(const UserPtr& member) { (void)member; }
        virtual void OnUserDisconnected(const UserPtr& member) { (void)member; }
    };

    // The observer registration of a target of another kind: holds the
    // target's shared handle and forwards the four notices to its
    // OnUserAdded, OnUserRemoved, OnUserConnected and OnUserDisconnected.
    template <typename T>
    class Event final : public EventBase {
    public:
        explicit Event(tpk::ut::SmartPtr<T> target) : m_target(std::move(target)) {}
        void OnUserAdded(const UserPtr& member) override { m_target->OnUserAdded(member); }
        void OnUserRemoved(const UserPtr& member) override { m_target->OnUserRemoved(member); }
        void OnUserConnected(const UserPtr& member) override { m_target->OnUserConnected(member); }
        void OnUserDisconnected(const UserPtr& member) override { m_target->OnUserDisconnected(member); }

    private:
        tpk::ut::SmartPtr<T> m_target;
    };

    Users() = default;
    virtual ~Users();
    Users(const Users&) = delete;
    Users& operator=(const Users&) = delete;

    // Adds a member: the first id from the next id on that no member holds,
    // the first free slot; the record's factory builds the member; then the
    // observers hear OnUserAdded. With all 4 slots held (or no factory) the
    // member is refused: an empty handle and one trace line.
    UserPtr AddUser(UserInit& record);
    // The first member of that address; none for (-1, -1).
    UserPtr FindUser(UserAddress address);
    UserPtr FindUserById(uint32_t id);
    // The first member whose owner address is this one (its guest); none for
    // (-1, -1).
    UserPtr FindGuestOf(UserAddress ownerAddress);

    // Each replaces the buffer's content and answers whether it holds any:
    // all members; the local ones; the present ones (local or connected);
    // those with a game slot (only local ones with localOnly); those with the
    // host flag (with anyGameSlot false: only those with a game slot too).
    bool GetUsers(UserList& out);
    bool GetLocalUsers(UserList& out);
    bool GetPresentUsers(UserList& out);
    bool GetPlayingUsers(bool localOnly, UserList& out);
    bool GetHostUsers(bool anyGameSlot, UserList& out);
    // True for a local member; for a remote one, true when there is a local
    // member and every local member counts it a friend.
    bool IsAcceptedByLocalUsers(const UserPtr& member);

    // Registers an observer and replays the present state to it: every
    // member's OnUserAdded and, for a local or connected one,
    // OnUserConnected. A target that is not an EventBase is wrapped in an
    // Event<T>. Answers the registration, which RemoveObserver takes.
    template <typename T>
    tpk::ut::SmartPtr<EventBase> AddObserver(const tpk::ut::SmartPtr<T>& target) {
        if (!target) return {};
        if constexpr (std::is_base_of_v<EventBase, T>) return Register(tpk::ut::SmartPtr<EventBase>(target));
        else return Register(tpk::ut::SmartPtr<EventBase>(new Event<T>(target)));
    }
    void RemoveObserver(const tpk::ut::SmartPtr<EventBase>& registration);
    void ClearObservers();

    // Removes a member for good: its guest first, then every observer's
    // OnUserRemoved, then its slot and list entry; true when it was listed.
    bool RemoveUser(const UserPtr& member);
    // OnUserConnected to every observer, then the member's guest is set
    // connected.
    void NotifyConnected(const UserPtr& member);
    // The member's guest is set disconnected; then, when the member is local
    // or still marked connected, every observer's OnUserDisconnected.
    void NotifyDisconnected(const UserPtr& member);

    size_t Count();
    int32_t GetNextId();
    // The id AddUser tries first (any start works; ids only need to be unique).
    void SetNextId(int32_t id);

private:
    tpk::ut::SmartPtr<EventBase> Register(tpk::ut::SmartPtr<EventBase> observer);
    UserPtr FindUserByIdLocked(uint32_t id);
    std::vector<tpk::ut::SmartPtr<EventBase>> ObserversLocked();
    // Each follows the member's guest, and its guest, ..., but never back to
    // a member the walk has passed: a ring of owners ends there.
    bool RemoveUserAt(const UserPtr& member, GuestChain& chain);
    void NotifyConnectedAt(const UserPtr& member, GuestChain& chain);
    void NotifyDisconnectedAt(const UserPtr& member, GuestChain& chain);
    UserPtr NextGuest(const UserPtr& member, GuestChain& chain);

    std::vector<tpk::ut::SmartPtr<EventBase>> m_observers;
    tpk::th::NamedLock m_membersLock{"users"};
    tpk::th::NamedLock m_observersLock{"users_event"};
    UserList m_members;
    tpk::ut::WeakPtr<User> m_slots[kSlotCount];
    int32_t m_nextId = 0;
};

}  // namespace net
