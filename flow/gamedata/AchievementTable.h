#pragma once
// The table that decides when a store achievement is earned: named counters
// (achievement variables) and, per achievement, a condition on one variable,
// loaded from "APP:/ETC/Achievement.tpo". Game code changes a variable, then
// CheckVariable sends one unlock request to the achievements service for
// every dependent achievement whose condition now holds. Its values and
// unlocked bytes are saved as the 1000-byte image "TROPHY.DAT". A member of
// GameDataMgr; main thread only.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "game/objects/GameDataLink.h"

// kind 0: INT in intValue; kind 1: FLOAT in floatValue.
struct AchievementVariableEntry : GameDataLink::AchievementVariable {
    std::vector<uint64_t> dependents;  // achievement indices, in list order
    int32_t ordinal = 0;               // position in name order
    uint32_t Bits() const;
    void SetBits(uint32_t bits);
};

struct AchievementEntry {
    int32_t id = 0;
    std::u16string name;
    int32_t op = 0;  // 0 "==", 1 "!=", 2 ">", 3 "<", 4 ">=", 5 "<="
    int32_t type = 0;
    uint32_t threshold = 0;  // 32-bit pattern of an int32 or a float
    uint8_t unlocked = 0;
};

// False for an operator outside 0 to 5; IEEE rules for floats (NaN: only
// "!=" holds).
bool CompareAchievementInt(int32_t op, int32_t value, int32_t threshold);
bool CompareAchievementFloat(int32_t op, float value, float threshold);

class AchievementTable {
public:
    static constexpr const char16_t* kPath = u"APP:/ETC/Achievement.tpo";
    static constexpr int32_t kImageSize = 1000;
    static constexpr int32_t kMaxEntries = 200;  // of each kind: what the image holds
    // std::u16string compares its units as unsigned numbers, a prefix first.
    using VariableMap = std::map<std::u16string, AchievementVariableEntry>;

    // Builds the table from the file; a load error keeps what was built
    // before it. False when it stopped early or found no file.
    bool Load(const char16_t* path = kPath);
    void Clear();
    AchievementVariableEntry* FindVariable(const char16_t* name);
    // Unlocks (through AchievementUtility) each dependent, still locked
    // achievement whose condition holds.
    void CheckVariable(AchievementVariableEntry& variable);
    void Store(uint8_t* image) const;          // kImageSize bytes
    void Restore(const uint8_t* image);        // kImageSize bytes; everything locked again
    void DumpLog() const;
    // The unlocked byte of the first achievement of that UTF-8 name; null
    // when none.
    uint8_t* FindUnlockFlag(const std::string& utf8Name);

    const VariableMap& Variables() const { return m_variables; }
    const std::vector<AchievementEntry>& Achievements() const { return m_achievements; }

private:
    VariableMap m_variables;
    std::vector<AchievementEntry> m_achievements;
};
