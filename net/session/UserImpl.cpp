/*
 * Keeps a copy of a member's store identity with two names derived from it, and answers name, key
 * and wire-identity questions from them. AddStoreUser passes the factory to the list, which builds
 * the member; Rename later replaces the in-game name and rebuilds the cached strings. The cached
 * names are guarded by the member's lock, while the id and local index stay as constructed and are
 * read without it.
 */
#include "net/session/UserImpl.h"

#include <cstdio>
#include <cstring>

#include "base/data/SerialStream.h"
#include "base/text/TextConvert.h"

namespace net {

namespace {

constexpr size_t kIdentityBytes = 9;

// Shifting fixes the byte order on any machine: id 0x0102 with local index 1 gives 02 01, six zero
// bytes, then 01.
void IdentityBytes(const UserIdentity& identity, uint8_t (&bytes)[kIdentityBytes]) {
    for (size_t i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(identity.platformId >> (8 * i));
    bytes[8] = static_cast<uint8_t>(identity.localIndex);
}

}  // namespace

UserImpl::UserImpl(Users& owner, const Users::UserInit& record) : User(owner, record) {
    if (record.identity) m_identity = *record.identity;
    // Whatever the record held, the persona name ends within its 17 bytes.
    m_identity.personaName[sizeof m_identity.personaName - 1] = '\0';
    // Both names come from the stored copy, after its persona name is terminated; without an
    // identity in the record they are empty and the key is 0:0.
    m_name = BuildName(m_identity);
    m_displayName = BuildDisplayName(m_identity);
}

Users::UserPtr UserImpl::Create(Users& owner, const Users::UserInit& record) {
    auto member = Make<UserImpl>(owner, record);
    member->SetOwnerAddress(record.ownerAddress);
    return member;
}

std::u16string UserImpl::BuildName(const UserIdentity& identity) {
    std::u16string name;
    // The array bound stops an unterminated name at 16 characters. Name ABC with local index 2
    // becomes ABC(2).
    for (char16_t c : identity.name) {
        if (c == 0) break;
        name.push_back(c);
    }
    if (identity.localIndex != 0) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "(%d)", identity.localIndex);
        for (const char* p = suffix; *p; ++p) name.push_back(static_cast<char16_t>(*p));
    }
    return name;
}

std::u16string UserImpl::BuildDisplayName(const UserIdentity& identity) {
    return tpk::ut::ch::ShiftJisToUtf16(
        std::string_view(identity.personaName, strnlen(identity.personaName, sizeof identity.personaName - 1)));
}

void UserImpl::Rename(const char16_t (&name)[16], uint8_t invited) {
    tpk::th::ScopedLeave guard(Lock());
    std::memcpy(m_identity.name, name, sizeof m_identity.name);
    m_identity.invited = invited;
    m_name = BuildName(m_identity);
    m_displayName = BuildDisplayName(m_identity);
}

std::u16string UserImpl::GetName() const {
    tpk::th::ScopedLeave guard(Lock());
    return m_name;
}

std::u16string UserImpl::GetDisplayName() const {
    tpk::th::ScopedLeave guard(Lock());
    return m_displayName;
}

bool UserImpl::IsBlockedFor(const Users::UserPtr& localMember) const {
    (void)localMember;
    return false;
}

bool UserImpl::WriteIdentity(tpk::SerialStream& stream) const {
    uint8_t bytes[kIdentityBytes];
    IdentityBytes(m_identity, bytes);
    return stream.WriteBytes(bytes, sizeof bytes);
}

bool UserImpl::MatchesIdentity(const void* data, size_t size) const {
    if (!data || size != kIdentityBytes) return false;
    uint8_t bytes[kIdentityBytes];
    IdentityBytes(m_identity, bytes);
    return std::memcmp(bytes, data, kIdentityBytes) == 0;
}

std::string UserImpl::GetKey() const {
    // The longest key fits: 20 digits, a colon, 11 characters of index and the terminator make 33
    // bytes.
    char key[40];
    std::snprintf(key, sizeof key, "%llu:%d", static_cast<unsigned long long>(m_identity.platformId),
                  m_identity.localIndex);
    return key;
}

bool UserImpl::IsFriend(const Users::UserPtr& member) const {
    (void)member;
    return false;
}

bool FindUsersByPlatformId(Users& users, uint64_t platformId, Users::UserList& out) {
    Users::UserList all;
    users.GetUsers(all);
    out.Clear();
    for (const Users::UserPtr& member : all) {
        // Matches on the id alone, so members with local index 0 and 1 under one id are both
        // returned.
        if (member->GetStoreId() == platformId) out.Append(member);
    }
    return !out.Empty();
}

Users::UserPtr AddStoreUser(Users& users, uint64_t platformId, bool remote, int32_t localIndex,
                            UserAddress ownerAddress) {
    // Only id and index are filled in, so a member with local index 1 is called (1) until Rename
    // supplies a name.
    UserIdentity identity;
    identity.platformId = platformId;
    identity.localIndex = localIndex;
    Users::UserInit record;
    record.remote = remote;
    record.identity = &identity;
    record.ownerAddress = ownerAddress;
    record.create = &UserImpl::Create;
    return users.AddUser(record);
}

}  // namespace net
