#pragma once
// What the game objects read of the game data (the current mode, difficulty,
// missions, players and the weapon table), which the game-flow layer above
// owns and registers at start-up. The base answers with the factory
// defaults of a fresh offline game: not online, difficulty Normal, one
// local player of class 0, no missions and no weapons. Main thread; the
// registered link outlives its users.
#include <cstdint>
#include <vector>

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
    // The current difficulty's enemy strength factors, and the factor of the
    // number of players taking part (1.0 each in a fresh offline game).
    struct EnemyFactors {
        float durability = 1.0f;
        float attack = 1.0f;
        float capture = 1.0f;
    };
    virtual EnemyFactors GetEnemyFactors() const { return {}; }
    virtual float GetPlayerCountFactor() const { return 1.0f; }
};

// Null restores the base link.
void SetGameDataLink(GameDataLink* link);
GameDataLink& GetGameData();
// True when the current game mode is an online one.
inline bool IsOnlineMode() { return GetGameData().IsOnlineMode(); }
