#pragma once
// The players' part of the game data until the game-flow layer lands: the
// player count, two local equipment records (soldier class 0, every weapon
// slot on weapon 0, no armour, a palette of twelve colours in both colour
// slots of every class with player 0 on the first and player 1 on the
// second) and the soldier and weapon tables, read on
// first use from the sample data's table file. The console commands
// set_player_soldier, set_player_count and set_weapon edit it;
// CreatePlayerSoldier reads it through the game-data link. Every other
// answer is the base link's.
//
// Main thread; one instance, registered as the game-data link by
// InstallPlayerGameData for the program's life.
#include <string>
#include <utility>
#include <vector>

#include "game/objects/GameDataLink.h"

class PlayerGameData : public GameDataLink {
public:
    static constexpr const char16_t* kTableFile = u"app:/GameData/PlayerSoldierTable.tpo";
    static constexpr int32_t kLocalPlayers = 2;

    PlayerGameData();

    int32_t GetLocalPlayerCount() const override { return m_playerCount; }
    int32_t GetSoldierClass(int32_t localPlayer) const override;
    const Equipment* GetLocalEquipment(int32_t player) const override;
    const SoldierRow* GetSoldierRow(int32_t soldierClass) const override;
    int32_t GetWeaponTableSize() const override;
    const char16_t* GetWeaponFile(int32_t weaponId) const override;
    // The mission table of the table file ("MissionTable": mission folders);
    // the current mission is its first row until the game data lands.
    int32_t GetMissionCount() const override;
    std::u16string GetMissionFolder() const override;

    // The weapon table's row of that name; -1 when none.
    int32_t FindWeapon(const char16_t* name) const;
    int32_t GetSoldierClassCount() const;
    // Null outside players 0 and 1.
    Equipment* EditEquipment(int32_t player);
    void SetPlayerCount(int32_t count) { m_playerCount = count; }
    // Replaces the tables (tests; the program reads kTableFile).
    void SetTables(std::vector<SoldierRow> soldiers, std::vector<std::pair<std::u16string, std::u16string>> weapons);

private:
    void LoadTables() const;

    int32_t m_playerCount = 1;
    Equipment m_equipment[kLocalPlayers];
    mutable bool m_loaded = false;
    mutable std::vector<SoldierRow> m_soldiers;
    mutable std::vector<std::pair<std::u16string, std::u16string>> m_weapons;  // name, file
    mutable std::vector<std::u16string> m_missions;
};

// Registers the instance as the game-data link.
void InstallPlayerGameData();
// The registered instance; null before InstallPlayerGameData.
PlayerGameData* GetPlayerGameData();
