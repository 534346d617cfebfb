#pragma once
// What the online facade reads and writes of the game around it: the game
// data (online mode, players, mission and difficulty with the room owner's
// copies, the current room settings, the room's weapon-limit flag, the caps
// of the current mission, the soldier rows, the player's name and the
// current package), the running mission and the players' input. The base
// reaches the program's managers (GameDataMgr, MissionMgr,
// ControllerManager) and answers as single play without them; a test
// installs its own game (Network::SetGameServices).
//
// Main thread. Missions are 0-based, difficulties 0 (Easy) to 4 (Inferno).
#include <cstdint>
#include <string>

struct RoomSearchRecord;
struct RoomSettingsRecord;

namespace net {

class NetworkGameServices {
public:
    virtual ~NetworkGameServices() = default;

    // An online game mode is current (false without one).
    virtual bool IsOnlineMode() const;
    // 1 or 2.
    virtual int32_t GetLocalPlayerCount() const;
    virtual int32_t GetMissionCount() const;
    virtual int32_t GetMission() const;
    virtual int32_t GetDifficulty() const;
    // The current value and, with hostCopy, the room owner's copy too.
    virtual void SetMission(int32_t mission, bool hostCopy);
    virtual void SetDifficulty(int32_t difficulty, bool hostCopy);
    // The current room's settings; null without game data.
    virtual RoomSettingsRecord* GetRoomSettings();
    virtual void SetRoomWeaponLimit(bool on);
    virtual bool GetRoomWeaponLimit() const;
    // The weapon level cap and the armour cap of the current mission and
    // difficulty; below 1 means none.
    virtual int32_t GetWeaponCap() const;
    virtual int32_t GetArmourCap() const;
    // The first local player's soldier class and a class's armour rule:
    // durability = base + cap * perArmour. False without a row.
    virtual int32_t GetSoldierClass(int32_t player) const;
    virtual bool GetArmourRule(int32_t soldierClass, float* base, float* perArmour) const;
    // The first player's name (at most 16 characters).
    virtual std::u16string GetPlayerName() const;
    // The current package: its content id and its name's text key.
    virtual int32_t GetContentId() const;
    virtual std::u16string GetPackageNameKey() const;

    // What the room records and member data read (null or -1 without game
    // data). The saved room settings the create screen starts from and the
    // saved search conditions.
    virtual RoomSettingsRecord* GetSavedRoomSettings();
    // The save's flag that holds new rooms to the weapon and armour limits
    // (false without game data).
    virtual bool AreLimitsInForce() const;
    virtual RoomSearchRecord* GetSavedSearch();
    // The current package's index in the package list (-1 none), whether it
    // is an online one, and the first online package of a content id.
    virtual int32_t GetCurrentPackageIndex() const;
    virtual int32_t FindOnlinePackage(int32_t contentId) const;
    // Soldier classes of the soldier table and the weapon table's size.
    virtual int32_t GetSoldierClassCount() const;
    virtual int32_t GetWeaponCount() const;
    // Player p's weapon in slot 0 to 3 for its class (-1 none) and its
    // armour count for its class.
    virtual int32_t GetPlayerWeapon(int32_t player, int32_t slot) const;
    virtual int32_t GetArmourCount(int32_t player) const;
    // A weapon's level as the limit compares it: its table level times 25,
    // truncated; -1 without a row.
    virtual int32_t GetWeaponLevel(int32_t weapon) const;
    // The clear marks of (mission, soldier class): bit d cleared at
    // difficulty d.
    virtual uint8_t GetClearMarks(int32_t mission, int32_t soldierClass) const;
    // The option that shows a member's alternative name after its name.
    virtual bool ShowsNameDetail() const { return false; }

    // A mission runs (started or running).
    virtual bool IsMissionRunning() const;
    // Ends the running mission with the result, telling every screen.
    virtual void EndMission(int32_t result);
    // The player gave any input this frame (a button held, a stick out of
    // its rest).
    virtual bool HasPlayerInput(int32_t player) const;
};

}  // namespace net
