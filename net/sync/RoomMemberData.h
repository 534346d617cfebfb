#pragma once
// The short named values every room member publishes about itself in its
// own parameter set of the room session (the session layer carries them to
// the other members), the host's values that double as the room's settings,
// and the member records the room screens show.
//
// Keys are two-letter narrow names; values are text: numbers "%d", the
// clear rate "%.2f", room name and free word wide. A value written per local
// player goes to the local user of the same index.
//
// Values read from another machine are range-checked before they reach the
// game data or a record: a mission outside the mission table, a difficulty
// outside 0 to 4, a soldier class outside 0 to 3 or a weapon id outside the
// weapon table is not read (the reader's default stays, the record's cell
// empty).
//
// Main thread; each user's set is read and written under its own lock.
// Without a room session every writer does nothing and every reader answers
// not read.
#include <cstdint>
#include <string>
#include <vector>

#include "base/handles/SmartPtr.h"
#include "net/session/Users.h"
#include "net/sync/RoomRecords.h"

namespace net {

// Where a member is in the room's screens.
enum RoomLocation : int32_t {
    kLocationRoomMenu = 0,
    kLocationEquipment = 1,
    kLocationMissionSelect = 2,
    kLocationRoomSettings = 3,
    kLocationStatus = 4,
    kLocationOptions = 5,
    kLocationMissionStarting = 6,
    kLocationReady = 7,
};

// Member value keys.
namespace RoomPropertyKey {
constexpr const char* kWeapons[4] = {"w0", "w1", "w2", "w3"};
constexpr const char* kSoldierClass = "st";
constexpr const char* kDurability = "dr";
constexpr const char* kClearRate = "cr";
constexpr const char* kChatState = "vc";
constexpr const char* kLocation = "lo";
constexpr const char* kHosting = "ho";
constexpr const char* kMission = "mn";
constexpr const char* kDifficulty = "df";
constexpr const char* kWeaponLimit = "wl";
constexpr const char* kArmourLimit = "al";
constexpr const char* kRoomName = "rn";
constexpr const char* kFreeWord = "fw";
constexpr const char* kPhrase1 = "p0";
constexpr const char* kPhrase2 = "p1";
constexpr const char* kReady = "cm";
constexpr const char* kListedCount = "ca";
constexpr const char* kList1 = "l1";
constexpr const char* kList2 = "l2";
constexpr const char* kList3 = "l3";
}  // namespace RoomPropertyKey

// Reader results.
constexpr int32_t kValueRead = 0;
constexpr int32_t kValueNotRead = 2;

struct RoomMemberRecord {
    tpk::ut::WeakPtr<Users::User> user;
    std::u16string name;
    int32_t soldierClass = -1;
    int32_t durability = -1;
    int32_t weapons[4] = {-1, -1, -1, -1};
    uint8_t overLimit[4] = {};
    int32_t chatState = -1;
    float clearRate = -1.0f;
    int32_t location = kLocationRoomMenu;
};
using RoomMemberRecordPtr = tpk::ut::SmartPtr<RoomMemberRecord>;

// Local user i, or every local user with -1; other indices do nothing.
void SetLocalUserValue(int32_t userIndex, const char* key, const std::string& text);
void SetLocalUserText(const char* key, const std::u16string& text);

// The clear rate in percent over every (mission, soldier class) and
// difficulty of the game data.
float ComputeClearRate();
// A member's chat state as the current room tells it (IRoom's
// GetChatStateOfUser); without a room 4 while chat is off, else 0.
int32_t GetChatStateOfUser(const Users::UserPtr& user);

void PublishMemberData(int32_t location);
void UpdateRoomSettings(const RoomSetup& setup);

int32_t GetRoomMissionNumber(int32_t* out);
int32_t GetRoomDifficulty(int32_t* out);
int32_t GetRoomName(std::u16string* out);
int32_t GetRoomArmorLimit(int32_t* out);
int32_t GetRoomWeaponLimit(int32_t* out);

void GetRoomMemberList(std::vector<RoomMemberRecordPtr>& out);
bool GetMemberValue(const Users::UserPtr& user, const char* key, int32_t* out);
bool IsWeaponOverLimit(int32_t weapon);

// The facade's room session (empty without a facade or room).
ISessionManager::Session<IRoom> CurrentRoom();

// "%llu:%d" of the user's store id and local index.
std::string UserIdText(const Users::UserPtr& user);

}  // namespace net
