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

    // A mission runs (started or running).
    virtual bool IsMissionRunning() const;
    // Ends the running mission with the result, telling every screen.
    virtual void EndMission(int32_t result);
    // The player gave any input this frame (a button held, a stick out of
    // its rest).
    virtual bool HasPlayerInput(int32_t player) const;
};

}  // namespace net
