#pragma once
// The store's kind of room member: a member of Users that carries its store
// identity (the store id, its place among the players of its machine, its
// in-game name and its persona name) and answers the member operations that
// depend on the store: its identity on the wire, its key and friendship.
// The store room fills the identity from the lobby's member data and builds
// every member through Users::AddUser with UserImpl::Create as the factory.
//
// Threads: built under the list's "users" lock (the factory runs there);
// read from any thread. The names are written while the store room holds
// "users" and guarded by the member's "user" lock, so readers on the
// session worker always see whole strings.
#include <cstdint>
#include <string>

#include "net/session/Users.h"

namespace net {

// The identity a store member is built from (copied whole).
struct UserIdentity {
    uint64_t platformId = 0;
    uint8_t invited = 0;  // entered through an invitation
    // 0 for the first player of a machine, n for its n-th guest.
    int32_t localIndex = 0;
    // The in-game name from the member data, not necessarily terminated.
    char16_t name[16] = {};
    // The first 16 bytes of the store persona name (code page 932),
    // terminated.
    char personaName[17] = {};
};

class UserImpl final : public Users::User {
public:
    // The factory for Users::UserInit::create: the record's identity (an
    // empty one when it has none) and owner address.
    static Users::UserPtr Create(Users& owner, const Users::UserInit& record);

    std::u16string GetName() const override;
    std::u16string GetDisplayName() const override;
    bool IsBlockedFor(const Users::UserPtr& localMember) const override;
    // A block of 9 bytes: the id little-endian, then the low byte of the
    // local index (0xA0 0x09 ahead of them on the stream).
    bool WriteIdentity(tpk::SerialStream& stream) const override;
    // True for exactly those 9 bytes.
    bool MatchesIdentity(const void* data, size_t size) const override;
    // "<store id in decimal>:<local index>".
    std::string GetKey() const override;
    uint64_t GetStoreId() const override { return m_identity.platformId; }
    // Our store has no friend lists.
    bool IsFriend(const Users::UserPtr& member) const override;
    int32_t GetLocalIndex() const override { return m_identity.localIndex; }

    const UserIdentity& GetIdentity() const { return m_identity; }
    // The room re-reads a member's name and invitation mark once its member
    // data arrive (under "users"): the identity's name and mark are replaced
    // and both names built afresh.
    void Rename(const char16_t (&name)[16], uint8_t invited);

    // The in-game name: the identity's characters up to the first zero (at
    // most 16), then "(n)" for a local index n other than 0.
    static std::u16string BuildName(const UserIdentity& identity);
    // The persona name (up to its zero, at most 16 bytes) decoded from code
    // page 932.
    static std::u16string BuildDisplayName(const UserIdentity& identity);

private:
    friend class Users::User;
    UserImpl(Users& owner, const Users::UserInit& record);

    UserIdentity m_identity;
    std::u16string m_name;
    std::u16string m_displayName;
};

// Every member with that store id: true when there is any; out is emptied
// first.
bool FindUsersByPlatformId(Users& users, uint64_t platformId, Users::UserList& out);

// Adds a store member of that store id and local index (0: a machine's
// first player; a guest names its owner's address) to the list; empty when
// the list refuses it (Users::AddUser).
Users::UserPtr AddStoreUser(Users& users, uint64_t platformId, bool remote, int32_t localIndex = 0,
                            UserAddress ownerAddress = kNoUserAddress);

}  // namespace net
