#pragma once
// The selected mode's tables: the package document, its mode entry, the
// soldier, weapon, mission and mission-text tables, used in place inside the
// loaded file bytes (nothing is copied). Every pointer stays valid as long as
// the table holds its file handles, that is until the next load. Queries over
// a missing table answer as over an empty one (no entries, -1 indices, -1
// curve values). Main thread, or a job that owns the table.
#include <cstdint>
#include <string>
#include <vector>

#include "base/data/Tpo.h"
#include "base/fs/FileBufferCache.h"

// A file's bytes held from the cache, with the document attached to them.
struct TpoFile {
    tpk::fs::FileBufferHandle handle;
    tpk::TpoDocument document;

    // Opens and attaches; false (and nothing held) when the file cannot be
    // read or is no parameter file.
    bool Open(const char16_t* path);
    void Release();
};

class GameDataTable {
public:
    // Per-soldier and per-mission arrays of the saved records hold no more.
    static constexpr int32_t kMaxSoldiers = 10;
    static constexpr int32_t kMaxMissions = 512;
    static constexpr int32_t kMaxWeapons = 2048;

    struct SlotEntry {
        const char16_t* slotName = nullptr;
        const char16_t* defaultWeapon = nullptr;
        std::vector<int32_t> categories;
    };

    void Clear();

    // Curves of difficulty entry d at fraction t (clamped to [0, 1]); -1 when
    // the entry or its curve is missing, or a neighbouring point is negative.
    int32_t EvalCurveInt(int32_t difficulty, float t) const;
    int32_t EvalCurvePercent(int32_t difficulty, float t) const;
    // Element `slot` of the soldier entry's slot list; empty when absent.
    SlotEntry ReadEntry(int32_t soldier, int32_t slot) const;
    int32_t GetSlotCount(int32_t soldier) const;
    // The first mission whose name equals `name` upper-cased (the table's
    // names are not upper-cased); -1 when none.
    int32_t FindMission(const char16_t* name) const;
    // The first weapon whose name equals `name` exactly; -1 when none.
    int32_t FindWeapon(const char16_t* name) const;
    // The mission text of the language (0, 1, 2); null when missing.
    const char16_t* GetMissionText(int32_t mission, int32_t language) const;
    // Element 0 of the mission entry; empty when missing.
    std::u16string GetMissionFolder(int32_t mission) const;

    // Counts bounded by the records' array sizes.
    int32_t GetMissionCount() const;
    int32_t GetSoldierCount() const;
    int32_t GetWeaponCount() const;
    const tpk::TpoValue* GetSoldier(int32_t index) const;
    const tpk::TpoValue* GetWeapon(int32_t index) const;
    const tpk::TpoValue* GetDifficultyEntry(int32_t difficulty) const;

    TpoFile package;
    TpoFile weapons;
    TpoFile missions;
    TpoFile missionTexts;
    const tpk::TpoValue* modeEntry = nullptr;
    const tpk::TpoValue* soldierTable = nullptr;
    const tpk::TpoValue* weaponCategories = nullptr;
    const tpk::TpoValue* missionTable = nullptr;
    const tpk::TpoValue* missionTextTable = nullptr;
    const tpk::TpoValue* weaponTable = nullptr;
    // "%ls_M%02d.MST" of the package name and the mode index, and element 4
    // of the mode entry; both empty when a name is no plain file name.
    std::u16string progressFileName;
    std::u16string equipmentFileName;
};

// A numeric element as float (ints converted); fallback when missing.
float TpoNumber(const tpk::TpoValue* array, int32_t index, float fallback = 0.0f);
int32_t TpoInteger(const tpk::TpoValue* array, int32_t index, int32_t fallback = 0);
const char16_t* TpoText(const tpk::TpoValue* array, int32_t index);
// A name that may be joined to a folder: not empty, at most 64 units, no
// separator, no ':', no control character and not "." or "..".
bool IsPlainFileName(const char16_t* name);
