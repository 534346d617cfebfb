#pragma once
// What the game objects read of the game data (the current mode, difficulty,
// missions, players and the weapon table), which the game-flow layer above
// owns and registers at start-up. The base answers with the factory
// defaults of a fresh offline game: not online, difficulty Normal, one
// local player of class 0, no missions and no weapons. Main thread; the
// registered link outlives its users.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "base/handles/SmartPtr.h"
#include "base/math/Vector.h"

// The online player record of a room member, as the soldiers see it: its
// slot (0 to 3), its name and its present flag, which the online layer sets
// and clears. Shared between the online layer and the player's soldier;
// `present` and `initialised` are read and written under `lock`.
struct OnlinePlayerRecord {
    int32_t slot = -1;
    std::u16string name;
    bool initialised = false;
    bool present = false;
    mutable std::recursive_mutex lock;
};
using OnlinePlayerHandle = tpk::ut::SmartPtr<OnlinePlayerRecord>;

class GameDataLink {
public:
    static constexpr int32_t kEasy = 0;
    static constexpr int32_t kNormal = 1;
    static constexpr int32_t kHard = 2;
    static constexpr int32_t kHardest = 3;
    static constexpr int32_t kInferno = 4;

    struct DropLevels {
        float lowest = 0.0f;
        float highest = 0.0f;
        float width = 0.0f;
    };
    struct WeaponCandidate {
        int32_t index = 0;   // row of the weapon table
        float weight = 0.0f;  // drop weight
    };
    struct RoomTotal {
        int32_t weaponBoxes = 0;
        int32_t armourBoxes = 0;
    };

    virtual ~GameDataLink() = default;

    // The current game mode carries the online flag.
    virtual bool IsOnlineMode() const { return false; }
    // 0 Easy to 4 Inferno.
    virtual int32_t GetDifficulty() const { return kNormal; }
    // The value times the current difficulty's factor.
    virtual float ScaleByDifficulty(float value) const { return value; }
    // The online session's shared seed.
    virtual int32_t GetSessionSeed() const { return 0; }
    virtual int32_t GetMissionIndex() const { return 0; }
    virtual int32_t GetMissionCount() const { return 0; }
    // The folder of the current mission ("app:/Mission/S01": its "mission.bvm"
    // and "before.bvm" lie there); empty when there is none.
    virtual std::u16string GetMissionFolder() const { return {}; }
    virtual DropLevels GetDropLevels() const { return {}; }
    virtual int32_t GetLocalPlayerCount() const { return 1; }
    virtual int32_t GetSoldierClass(int32_t localPlayer) const {
        (void)localPlayer;
        return 0;
    }
    // The weapons of the class's categories whose level lies in [lo, hi]
    // and that are not excluded, in table order.
    virtual std::vector<WeaponCandidate> GetWeaponCandidates(float lo, float hi, int32_t soldierClass) const {
        (void)lo;
        (void)hi;
        (void)soldierClass;
        return {};
    }
    // The box totals the room's members reported at the end of the mission.
    virtual std::vector<RoomTotal> GetRoomTotals() const { return {}; }
    // The player's view options: rotation speed and reversed axes.
    virtual float GetViewRotationSpeed(int32_t localPlayer) const {
        (void)localPlayer;
        return 1.0f;
    }
    virtual bool IsViewReversedX(int32_t localPlayer) const {
        (void)localPlayer;
        return false;
    }
    virtual bool IsViewReversedY(int32_t localPlayer) const {
        (void)localPlayer;
        return false;
    }
    // No current mission, or its pause-allowed flag.
    virtual bool IsPauseAllowed() const { return true; }
    // The text language: 0 Japanese, 1 English, 2 the third (which element
    // of a name by language is shown).
    virtual int32_t GetTextLanguage() const { return 0; }

    // ---- Soldiers: equipment, tables, options, achievements ----
    static constexpr int32_t kSoldierClasses = 4;
    static constexpr int32_t kWeaponSlots = 4;
    static constexpr int32_t kColourSlots = 2;
    static constexpr int32_t kColourEntries = 12;
    // One colour slot of a class: twelve RGBA entries and the selected one.
    struct ColourSlot {
        tpk::mt::Vector entries[kColourEntries] = {};
        int32_t selected = 0;
    };
    // The equipment a player chose (local players 0 to 3, online slots 0 to 3).
    // Weapon ids index the weapon table; ids below 0 mean no weapon. The
    // armour is per class for a local player; online only the chosen class's
    // entry is used.
    struct Equipment {
        int32_t soldierClass = 0;
        int32_t weapons[kSoldierClasses][kWeaponSlots] = {};
        float armour[kSoldierClasses] = {};
        ColourSlot colours[kSoldierClasses][kColourSlots];
    };
    // A row of the soldier table: [2] the parameter file, [3] {base
    // durability, durability per armour point}, [4] the class's weapon slots.
    struct SoldierRow {
        std::u16string file;
        float baseDurability = 0.0f;
        float durabilityPerArmour = 0.0f;
        std::vector<int32_t> weaponSlots;
    };
    // An achievement variable: kind 0 integer, 1 float.
    struct AchievementVariable {
        int32_t kind = 0;
        int32_t intValue = 0;
        float floatValue = 0.0f;
        bool achieved = false;
        int32_t count = 0;
    };

    // Null when the player has no record (the base: none).
    virtual const Equipment* GetLocalEquipment(int32_t player) const {
        (void)player;
        return nullptr;
    }
    virtual const Equipment* GetOnlineEquipment(int32_t slot) const {
        (void)slot;
        return nullptr;
    }
    // Null for a class outside the table.
    virtual const SoldierRow* GetSoldierRow(int32_t soldierClass) const {
        (void)soldierClass;
        return nullptr;
    }
    // The weapon table's length and the parameter file of a row ([1]); null
    // for an id outside the table.
    virtual int32_t GetWeaponTableSize() const { return 0; }
    virtual const char16_t* GetWeaponFile(int32_t weaponId) const {
        (void)weaponId;
        return nullptr;
    }
    // The pad aim-assist option in [0, 1].
    virtual float GetPadAimAssist(int32_t localPlayer) const {
        (void)localPlayer;
        return 0.0f;
    }
    // The achievement variable of that name; null when none. The table owns it.
    virtual AchievementVariable* FindAchievementVariable(const char16_t* name) {
        (void)name;
        return nullptr;
    }
    // Re-tests the achievements that depend on the variable.
    virtual void CheckAchievementVariable(AchievementVariable* variable) { (void)variable; }

    // The current difficulty's enemy strength factors, and the factor of the
    // number of players taking part (1.0 each in a fresh offline game).
    struct EnemyFactors {
        float durability = 1.0f;
        float attack = 1.0f;
        float capture = 1.0f;
    };
    virtual EnemyFactors GetEnemyFactors() const { return {}; }
    virtual float GetPlayerCountFactor() const { return 1.0f; }
    // The current mode's pair for the difficulty, which scales soldiers the
    // AI drives (1.0 each in a fresh offline game).
    struct AiSoldierFactors {
        float durability = 1.0f;
        float damage = 1.0f;
    };
    virtual AiSoldierFactors GetAiSoldierFactors() const { return {}; }
    // The current difficulty's factors of vehicles the AI drives: durability
    // and weapon power (1.0 each in a fresh offline game).
    struct VehicleFactors {
        float durability = 1.0f;
        float power = 1.0f;
    };
    virtual VehicleFactors GetVehicleFactors() const { return {}; }
};

// Null restores the base link.
void SetGameDataLink(GameDataLink* link);
GameDataLink& GetGameData();
// True when the current game mode is an online one.
inline bool IsOnlineMode() { return GetGameData().IsOnlineMode(); }
