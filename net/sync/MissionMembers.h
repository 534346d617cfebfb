#pragma once
// The running game's members as the mission casts them: the players in
// member-number order (the user sync's player index, the same on every
// peer), a local member on its pad and a remote one on none, the member's
// soldier made from its mission-start record, and the registration of a
// mission's object with the game session under a key every peer makes
// alike (a remote member's soldier and a guest's mission objects are copies
// that follow the peer that drives them).
//
// Main thread, inside the mission update.
#include <cstdint>
#include <vector>

#include "base/handles/SmartPtr.h"
#include "base/math/Matrix.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/sync/ObjectKeys.h"
#include "net/session/Users.h"

namespace xgs::game {
class SceneObject;
}

namespace net {

class GameSession;

inline constexpr int32_t kMaxMissionMembers = 4;

// The players of the running game by member number: pads[n] is member n's
// pad (its local index on this machine) or -1 for a remote member and for a
// number nobody holds; count is the highest number held plus one, localCount
// the number of local members. Members without a number (before the user
// sync) or with one past kMaxMissionMembers take no part. False when no
// member has a number.
bool CollectMissionMembers(const Users::UserList& users, int32_t pads[kMaxMissionMembers], int32_t* localCount,
                           int32_t* count);

// The member that holds the number; none for a number nobody holds.
Users::UserPtr FindMissionMember(const Users::UserList& users, int32_t number);

// The soldiers' record of a member: its number and name, present.
OnlinePlayerHandle MakeMemberRecord(const Users::User& member);

// The records of the members' soldiers made in the running game, so that a
// member who leaves the room or drops out of it takes its soldier with it
// on every machine: a record whose member is no longer among the game's
// players is marked absent, and the soldier holding it removes itself
// (with it go its seat in a vehicle and its part in the fight). Main
// thread: the mission adds a record as it makes the soldier, the online
// frame update checks them, the end of the game clears them.
class MissionMemberRecords {
public:
    using SoldierHandle = tpk::ut::WeakPtr<xgs::game::SceneObject>;

    void Add(const Users::UserPtr& member, const OnlinePlayerHandle& record, const SoldierHandle& soldier = {});
    // Marks absent, once each with a trace line, the records whose member
    // is not in `players`; the number of records marked in this call. A
    // record no soldier holds any more is dropped first. With `leaving`,
    // the soldiers of the records marked are added to it (still in the
    // scene: they remove themselves at their next step).
    int32_t Update(const Users::UserList& players, std::vector<SoldierHandle>* leaving = nullptr);
    void Clear() { m_entries.clear(); }
    size_t Count() const { return m_entries.size(); }

private:
    struct Entry {
        tpk::ut::WeakPtr<Users::User> member;
        OnlinePlayerHandle record;
        SoldierHandle soldier;
        bool absent = false;
    };
    std::vector<Entry> m_entries;
};

// The running game's records (CreateMissionMember adds to them).
MissionMemberRecords& GetMissionMemberRecords();

class BulletManager;

// What a leaving member's soldier fired goes with it: the bullets
// registered under the soldier, and those of the weapon slots of the
// vehicle seat it holds (none without a bullet manager); and that seat is
// freed at once, so the member's records and inputs still on their way
// drive and fire nothing (a seat without its rider does neither). The
// number of bullets retired.
int32_t RetireLeavingMember(BulletManager* bullets, xgs::game::SceneObject& soldier);

// The member's soldier (CreateOnlinePlayerObject over the member's record);
// null without such a member or equipment.
xgs::game::SceneObject* CreateMissionMember(const Users::UserList& users, int32_t number, const tpk::mt::Matrix& world);

// The key of a mission's object: the creating instruction's code offset,
// the object's index there and its value's bits.
UniqueKey MissionObjectKey(uint32_t offset, int32_t index, float value);

// Registers a mission's object with the game session under its key; remote
// marks it a copy that another peer drives. Nothing for a gone object.
void RegisterMissionObject(GameSession* game, const tpk::ut::WeakPtr<xgs::game::SceneObject>& object, bool remote,
                           uint32_t offset, int32_t index, float value);

}  // namespace net
