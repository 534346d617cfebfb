// The store member: its names, key, identity blob and the search by store
// id.
#include "net/session/UserImpl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/data/SerialStream.h"

namespace {

using net::UserIdentity;
using net::UserImpl;
using net::Users;

// In decimal this is 76561197960265730, the number the expected keys below begin with, so a new
// value here has to be carried into those strings too.
constexpr uint64_t kRed = 0x0110000100000002ull;

// The name goes in by memcpy, so a zero inside it is copied along with what follows it. At most 16
// units fit, and a name of exactly 16 fills the array and leaves no terminator. The persona stops
// one byte short of its array, whose last byte strncpy does not touch.
UserIdentity Identity(uint64_t id, const std::u16string& name, int32_t localIndex, const char* persona = "") {
    UserIdentity identity;
    identity.platformId = id;
    identity.localIndex = localIndex;
    std::memcpy(identity.name, name.data(), std::min<size_t>(name.size(), 16) * sizeof(char16_t));
    std::strncpy(identity.personaName, persona, sizeof identity.personaName - 1);
    return identity;
}

// The record only points at the identity. Callers mostly pass a temporary, which lives until the
// end of the full expression with this call, so it is still there while AddUser runs but not
// afterwards.
Users::UserPtr AddStoreMember(Users& users, const UserIdentity& identity) {
    Users::UserInit record;
    record.remote = true;
    record.identity = &identity;
    record.create = &UserImpl::Create;
    return users.AddUser(record);
}

TEST(UserImplTest, NameKeyAndDisplayNameFollowTheIdentity) {
    struct Case {
        const char* name;
        std::u16string gameName;
        int32_t localIndex;
        const char* persona;
        std::u16string expectedName;
        std::string expectedKey;
        std::u16string expectedDisplay;
    };
    // Local index 0 leaves the name bare while any other is appended, as in "Red(2)"; the key
    // carries the index either way. The case with an inner zero passes its length 5 explicitly, as
    // the string constructor would otherwise stop at the zero and the test would see only "Ab".
    const Case kCases[] = {
        {"a guest", u"Red", 2, "red", u"Red(2)", "76561197960265730:2", u"red"},
        {"the first player", u"Kim", 0, "", u"Kim", "76561197960265730:0", u""},
        {"sixteen characters, no end", u"ABCDEFGHIJKLMNOP", 1, "x", u"ABCDEFGHIJKLMNOP(1)", "76561197960265730:1",
         u"x"},
        {"ends at its zero", std::u16string(u"Ab\0cd", 5), 0, "", u"Ab", "76561197960265730:0", u""},
        {"a persona in code page 932", u"Q", 0, "\x82\xA0\x82\xA2", u"Q", "76561197960265730:0", u"\u3042\u3044"},
    };
    // A new list for each case keeps the members apart; five cases would not fit into one list of
    // four slots.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Users users;
        const Users::UserPtr member = AddStoreMember(users, Identity(kRed, c.gameName, c.localIndex, c.persona));
        ASSERT_TRUE(member);
        EXPECT_EQ(member->GetName(), c.expectedName);
        EXPECT_EQ(member->GetKey(), c.expectedKey);
        EXPECT_TRUE(member->HasKey(c.expectedKey));
        EXPECT_EQ(member->GetDisplayName(), c.expectedDisplay);
        EXPECT_EQ(member->GetStoreId(), kRed);
        EXPECT_EQ(member->GetLocalIndex(), c.localIndex);
        EXPECT_FALSE(member->IsFriend(member));
        EXPECT_FALSE(member->IsFriend({}));
    }
    // A persona of 17 bytes without an end is read as its first 16.
    UserIdentity unterminated = Identity(kRed, u"P", 0);
    // This overwrites the last byte as well, the one Identity leaves alone, so only a bound on the
    // length can end the read.
    std::memset(unterminated.personaName, 'z', sizeof unterminated.personaName);
    Users users;
    EXPECT_EQ(AddStoreMember(users, unterminated)->GetDisplayName(), std::u16string(16, u'z'));
}

TEST(UserImplTest, TheIdentityBlobIsNineBytesAndOnlyThoseMatch) {
    Users users;
    // Eight different id bytes make their order visible in the blob, and 0x1FF is wider than a
    // byte, so only its low part 0xFF can appear as the ninth.
    const Users::UserPtr member = AddStoreMember(users, Identity(0x0102030405060708ull, u"Red", 0x1FF));
    tpk::SerialStream stream;
    ASSERT_TRUE(member->WriteIdentity(stream));
    const std::vector<uint8_t> written(stream.Data(), stream.Data() + stream.Size());
    const std::vector<uint8_t> expected = {0xA0, 0x09, 8, 7, 6, 5, 4, 3, 2, 1, 0xFF};
    EXPECT_EQ(written, expected);
    // MatchesIdentity takes the content alone, so the two leading bytes, 0xA0 and the length 9,
    // are cut off.
    const std::vector<uint8_t> blob(expected.begin() + 2, expected.end());

    struct Case {
        const char* name;
        std::vector<uint8_t> blob;
        bool matches;
    };
    std::vector<uint8_t> longer = blob, otherIndex = blob, otherId = blob;
    longer.push_back(0);
    otherIndex[8] = 0xFE;
    otherId[0] = 9;
    const Case kCases[] = {
        {"the nine bytes", blob, true},
        {"eight bytes", std::vector<uint8_t>(blob.begin(), blob.end() - 1), false},
        {"ten bytes", longer, false},
        {"another ninth byte", otherIndex, false},
        {"another id", otherId, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(member->MatchesIdentity(c.blob.data(), c.blob.size()), c.matches);
    }
    // The length is the right one here, so the null pointer itself has to be refused.
    EXPECT_FALSE(member->MatchesIdentity(nullptr, 9));
}

TEST(UserImplTest, MembersAreFoundByStoreIdAndRenamedWhenTheirDataArrive) {
    Users users;
    const Users::UserPtr first = AddStoreMember(users, Identity(kRed, u"", 0, "persona"));
    const Users::UserPtr guest = AddStoreMember(users, Identity(kRed, u"Red", 1));
    AddStoreMember(users, Identity(kRed + 1, u"Blue", 0));
    Users::UserList found;
    ASSERT_TRUE(net::FindUsersByPlatformId(users, kRed, found));
    ASSERT_EQ(found.Count(), 2u);
    EXPECT_EQ(found[0].Get(), first.Get());
    EXPECT_EQ(found[1].Get(), guest.Get());
    // The list still holds two members from the search before; a search without a hit has to empty
    // it, not just return false.
    EXPECT_FALSE(net::FindUsersByPlatformId(users, kRed + 7, found));
    EXPECT_EQ(found.Count(), 0u);

    // The first member entered before its name was there.
    EXPECT_EQ(first->GetName(), u"");
    // The remaining units are zero-initialised and end the name after three letters.
    char16_t name[16] = {u'R', u'e', u'd'};
    static_cast<UserImpl&>(*first).Rename(name, 1);
    EXPECT_EQ(first->GetName(), u"Red");
    EXPECT_EQ(first->GetDisplayName(), u"persona");
    EXPECT_EQ(static_cast<UserImpl&>(*first).GetIdentity().invited, 1);
}

}  // namespace
