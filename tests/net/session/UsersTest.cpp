/*
 * Exercises the member list with a stub member type: how ids and slots are handed out, which
 * notices observers get and in what order, and what the queries return. Members enter through
 * AddUser, which calls the create function in the record, and a log turns each notice into a line
 * of text so that a test can compare a whole sequence at once. Ids start at 0 in a new list, which
 * is why expected lines can name them outright. Where set-up notices would get in the way, the log
 * is cleared before the step under test.
 */
#include "net/session/Users.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/session/Parameters.h"
#include "tests/support/TestSupport.h"

namespace {

using net::UserAddress;
using net::Users;
using UserPtr = Users::UserPtr;

// A member with a name and a friend answer; the store member is built later.
class MemberForTest final : public Users::User {
public:
    MemberForTest(Users& owner, const Users::UserInit& record) : User(owner, record) {}

    std::u16string GetName() const override { return u"member"; }
    std::u16string GetDisplayName() const override { return u"member"; }
    bool IsBlockedFor(const UserPtr&) const override { return false; }
    bool WriteIdentity(tpk::SerialStream&) const override { return false; }
    bool MatchesIdentity(const void*, size_t) const override { return false; }
    std::string GetKey() const override { return "key:" + std::to_string(GetId()); }
    uint64_t GetStoreId() const override { return GetId(); }
    // Answers the same for whichever member is asked about; the acceptance test switches the field
    // to turn a local member against everyone.
    bool IsFriend(const UserPtr&) const override { return friendly; }
    int32_t GetLocalIndex() const override { return 0; }

    bool friendly = true;

    // The owner address is handed over only after construction, and the guest tests depend on it:
    // without this call a member added with an owner would not be found as its guest.
    static UserPtr Create(Users& owner, const Users::UserInit& record) {
        auto member = Make<MemberForTest>(owner, record);
        member->SetOwnerAddress(record.ownerAddress);
        return member;
    }
    // Takes the record's address as given, whatever AddUser chose.
    static UserPtr CreateAtNoAddress(Users& owner, const Users::UserInit& record) {
        // The record comes in const, so the address is replaced in a copy. The member then reports
        // the empty address although AddUser had picked a real one.
        Users::UserInit copy = record;
        copy.address = net::kNoUserAddress;
        return Make<MemberForTest>(owner, copy);
    }
};

UserPtr AddMember(Users& users, bool remote, UserAddress owner = net::kNoUserAddress) {
    Users::UserInit record;
    record.remote = remote;
    record.ownerAddress = owner;
    record.create = &MemberForTest::Create;
    return users.AddUser(record);
}

// Writes every notice as "<kind> <id>".
class NoticeLog : public Users::EventBase {
public:
    void OnUserAdded(const UserPtr& m) override { lines.push_back("added " + std::to_string(m->GetId())); }
    void OnUserRemoved(const UserPtr& m) override { lines.push_back("removed " + std::to_string(m->GetId())); }
    void OnUserConnected(const UserPtr& m) override { lines.push_back("connected " + std::to_string(m->GetId())); }
    void OnUserDisconnected(const UserPtr& m) override {
        lines.push_back("disconnected " + std::to_string(m->GetId()));
    }
    std::vector<std::string> lines;
};

// A target of another kind, reached through Users::Event<T>.
struct AddedCounter {
    int added = 0;
    int removed = 0;
    void OnUserAdded(const UserPtr&) { ++added; }
    void OnUserRemoved(const UserPtr&) { ++removed; }
    void OnUserConnected(const UserPtr&) {}
    void OnUserDisconnected(const UserPtr&) {}
};

// Keeps the order of the list, so the comparisons below check the order of the members as well as
// which ones are there.
std::vector<uint32_t> Ids(const Users::UserList& list) {
    std::vector<uint32_t> ids;
    for (const UserPtr& member : list) ids.push_back(member->GetId());
    return ids;
}

TEST(UsersTest, NewIdsSkipLiveOnesAndSlotsAreReused) {
    Users users;
    const UserPtr first = AddMember(users, false);
    const UserPtr second = AddMember(users, true);
    ASSERT_TRUE(first && second);
    // An address is the pair of id and slot. In a new list the two run in step, and they part once
    // a slot is reused.
    EXPECT_EQ(first->GetAddress(), (UserAddress{0, 0}));
    EXPECT_EQ(second->GetAddress(), (UserAddress{1, 1}));

    // Id 1 is still held by the second member, so the next one gets 2 and the counter moves on to
    // 3.
    users.SetNextId(1);
    const UserPtr third = AddMember(users, true);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->GetAddress(), (UserAddress{2, 2}));
    EXPECT_EQ(users.GetNextId(), 3);

    // The freed slot 1 and the next id go to the next member.
    EXPECT_TRUE(users.RemoveUser(second));
    EXPECT_FALSE(users.RemoveUser(second));
    const UserPtr fourth = AddMember(users, true);
    EXPECT_EQ(fourth->GetAddress(), (UserAddress{3, 1}));
    EXPECT_EQ(users.FindUser({3, 1}).Get(), fourth.Get());
    // Both halves of an address have to fit: slot 2 is held, but by id 2, so {3, 2} finds nobody.
    // The search by id below takes no slot.
    EXPECT_EQ(users.FindUser({3, 2}).Get(), nullptr);
    EXPECT_EQ(users.FindUserById(2).Get(), third.Get());
}

TEST(UsersTest, FifthMemberIsRefusedWithATraceLine) {
    Users users;
    NoticeLog* log = nullptr;
    tpk::ut::SmartPtr<NoticeLog> observer(log = new NoticeLog);
    users.AddObserver(observer);
    for (int i = 0; i < Users::kSlotCount; ++i) ASSERT_TRUE(AddMember(users, true));
    testsupport::TraceCapture trace;
    Users::UserInit record;
    // The record is built by hand, not through AddMember, because its member field is checked
    // after the refusal.
    record.create = &MemberForTest::Create;
    EXPECT_FALSE(users.AddUser(record));
    EXPECT_FALSE(record.member);
    EXPECT_TRUE(trace.Contains("Users::AddUser(all 4 slots held"));
    EXPECT_EQ(users.Count(), 4u);
    EXPECT_EQ(log->lines.size(), 4u);
    // The four accepted members took ids 0 to 3. The refused one uses up no id and, as the four
    // log lines show, sends no notice.
    EXPECT_EQ(users.GetNextId(), 4);
}

TEST(UsersTest, NoAddressFindsNoMemberEvenWhenOneHoldsIt) {
    Users users;
    Users::UserInit record;
    record.create = &MemberForTest::CreateAtNoAddress;
    const UserPtr odd = users.AddUser(record);
    ASSERT_TRUE(odd);
    EXPECT_TRUE(odd->GetAddress().IsNone());
    EXPECT_FALSE(users.FindUser(net::kNoUserAddress));
    // The id half of the empty address is still an ordinary number to this search; only the search
    // by full address turns it away.
    EXPECT_EQ(users.FindUserById(0xFFFFFFFFu).Get(), odd.Get());
    // This member was created without an owner, which must not make it the guest of the empty
    // address.
    EXPECT_FALSE(users.FindGuestOf(net::kNoUserAddress));
}

TEST(UsersTest, NewObserverHearsThePresentMembersReplayed) {
    Users users;
    const UserPtr local = AddMember(users, false);
    const UserPtr remote = AddMember(users, true);
    tpk::ut::SmartPtr<NoticeLog> log(new NoticeLog);
    const auto registration = users.AddObserver(log);
    // The replay goes member by member, not notice by notice. A local member counts as connected
    // from its entry and yields two lines; the remote one has only been added so far.
    EXPECT_EQ(log->lines, (std::vector<std::string>{"added 0", "connected 0", "added 1"}));

    // A target of another kind is wrapped; its registration withdraws it.
    tpk::ut::SmartPtr<AddedCounter> counter(new AddedCounter);
    const auto counterRegistration = users.AddObserver(counter);
    EXPECT_EQ(counter->added, 2);
    // Withdrawal goes by the registration, since the list holds a wrapper and not the counter
    // itself. The member added next reaches the log but leaves the counter at 2.
    users.RemoveObserver(counterRegistration);
    AddMember(users, true);
    EXPECT_EQ(counter->added, 2);
    EXPECT_EQ(log->lines.back(), "added 2");
}

TEST(UsersTest, QueriesCountLocalAndConnectedMembers) {
    Users users;
    const UserPtr local = AddMember(users, false);
    const UserPtr remote = AddMember(users, true);
    Users::UserList list;
    EXPECT_TRUE(users.GetPresentUsers(list));
    EXPECT_EQ(Ids(list), (std::vector<uint32_t>{0}));
    EXPECT_TRUE(users.GetLocalUsers(list));
    EXPECT_EQ(Ids(list), (std::vector<uint32_t>{0}));
    remote->SetConnected();
    EXPECT_TRUE(users.GetPresentUsers(list));
    EXPECT_EQ(Ids(list), (std::vector<uint32_t>{0, 1}));
    EXPECT_TRUE(users.GetLocalUsers(list));
    EXPECT_EQ(Ids(list), (std::vector<uint32_t>{0}));

    // Slot 0 is already a place in the game, so the remote member now counts as playing while the
    // local one, without a slot, does not. The first argument of these queries picks local or
    // remote members, and an empty result returns false.
    remote->SetGameSlot(0);
    local->SetHost(true);
    EXPECT_TRUE(users.GetPlayingUsers(false, list));
    EXPECT_EQ(Ids(list), (std::vector<uint32_t>{1}));
    EXPECT_FALSE(users.GetPlayingUsers(true, list));
    EXPECT_TRUE(users.GetHostUsers(true, list));
    EXPECT_EQ(Ids(list), (std::vector<uint32_t>{0}));
    EXPECT_FALSE(users.GetHostUsers(false, list));

    // A remote member is accepted when every local member counts it a friend.
    EXPECT_TRUE(users.IsAcceptedByLocalUsers(remote));
    // The question goes to the local member about the remote one, so it is the local member's
    // answer that has to change.
    static_cast<MemberForTest*>(local.Get())->friendly = false;
    EXPECT_FALSE(users.IsAcceptedByLocalUsers(remote));
    // A local member is accepted without being asked about, even though its own answer is now
    // false.
    EXPECT_TRUE(users.IsAcceptedByLocalUsers(local));
    // With no local member left there is nobody to vouch for the remote one, and that counts as a
    // refusal, not as agreement by all.
    EXPECT_TRUE(local->Drop());
    EXPECT_FALSE(users.IsAcceptedByLocalUsers(remote));
}

TEST(UsersTest, GuestsFollowTheirOwnerAndGoFirst) {
    Users users;
    tpk::ut::SmartPtr<NoticeLog> log(new NoticeLog);
    users.AddObserver(log);
    const UserPtr owner = AddMember(users, true);
    const UserPtr guest = AddMember(users, true, owner->GetAddress());
    EXPECT_EQ(users.FindGuestOf(owner->GetAddress()).Get(), guest.Get());
    log->lines.clear();

    owner->SetConnected();
    // The second call changes nothing, so it must add no lines. On connecting the owner comes
    // before its guest; on leaving the order is reversed, so a guest is never left without its
    // owner.
    owner->SetConnected();
    EXPECT_EQ(log->lines, (std::vector<std::string>{"connected 0", "connected 1"}));
    EXPECT_TRUE(guest->IsConnected());

    log->lines.clear();
    owner->SetDisconnected();
    EXPECT_EQ(log->lines, (std::vector<std::string>{"disconnected 1", "disconnected 0"}));
    EXPECT_FALSE(owner->IsConnected());
    EXPECT_FALSE(guest->IsConnected());

    // An unconnected remote member leaves without a disconnection notice.
    log->lines.clear();
    users.NotifyDisconnected(owner);
    EXPECT_TRUE(log->lines.empty());

    EXPECT_TRUE(users.RemoveUser(owner));
    EXPECT_EQ(log->lines, (std::vector<std::string>{"removed 1", "removed 0"}));
    EXPECT_EQ(users.Count(), 0u);
}

TEST(UsersTest, ARingOfOwnersEndsTheGuestWalk) {
    Users users;
    tpk::ut::SmartPtr<NoticeLog> log(new NoticeLog);
    users.AddObserver(log);
    const UserPtr a = AddMember(users, true);
    const UserPtr b = AddMember(users, true, a->GetAddress());
    // Now 0 belongs to 1 and 1 to 0. A walk from 0 reaches 1 and would then return to 0; it has to
    // stop there, so each notice appears once per member.
    a->SetOwnerAddress(b->GetAddress());
    log->lines.clear();
    testsupport::TraceCapture trace;
    a->SetConnected();
    a->SetDisconnected();
    EXPECT_TRUE(users.RemoveUser(a));
    EXPECT_EQ(log->lines, (std::vector<std::string>{"connected 0", "connected 1", "disconnected 1", "disconnected 0",
                                                    "removed 1", "removed 0"}));
    EXPECT_EQ(users.Count(), 0u);
    EXPECT_TRUE(trace.Contains("is the guest of its own guest"));
}

TEST(UsersTest, MembersOutliveTheirListWithoutNotices) {
    UserPtr kept;
    {
        Users users;
        kept = AddMember(users, true);
        EXPECT_EQ(kept->GetOwner(), &users);
    }
    // The list clears the back pointer of members that outlive it. Their state can still change,
    // but Drop has no list to leave and returns false.
    EXPECT_EQ(kept->GetOwner(), nullptr);
    kept->SetConnected();
    EXPECT_TRUE(kept->IsConnected());
    EXPECT_FALSE(kept->Drop());
    EXPECT_TRUE(kept->GetParameters());
    EXPECT_EQ(kept->GetSelf().Get(), kept.Get());
}

}  // namespace
