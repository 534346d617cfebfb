/*
 * Opens parameter files and answers queries on the tables inside them, reading the values in
 * place. The small element readers turn a missing array or element into a fallback, so a query can
 * walk several levels and test little on the way. Lookups by index or name go through bounded
 * counts that are 0 for a missing table, which is also what keeps them from using a null table
 * pointer.
 */
#include "flow/gamedata/GameDataTable.h"

#include <cmath>
#include <cstdint>

#include "base/text/StringUtil.h"

// The old file is let go before the new path is read, so the path must not point at text inside
// the document being replaced.
bool TpoFile::Open(const char16_t* path) {
    Release();
    if (!path || !*path || !handle.Open(tpk::fs::PathKey(path))) {
        handle.Release();
        return false;
    }
    if (handle.Size() == 0 || !document.Attach(handle.Data(), static_cast<size_t>(handle.Size()))) {
        Release();
        return false;
    }
    return true;
}

void TpoFile::Release() {
    // The document refers to the handle's bytes, so it is detached while they are still held.
    document.Detach();
    handle.Release();
}

namespace {

// A table's float as an int: truncated toward zero, held to the range of an
// int (a package may hold any float); `none` for NaN.
int32_t TruncatedInt(float value, int32_t none) {
    if (std::isnan(value)) return none;
    // The bound is 2 to the 31st, which a float holds exactly; INT32_MAX would round up to it.
    // Converting a float outside the int range, or NaN, is undefined, hence the tests before the
    // cast.
    if (value >= 2147483648.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

}  // namespace

float TpoNumber(const tpk::TpoValue* array, int32_t index, float fallback) {
    const tpk::TpoValue* value = array ? array->GetElement(index) : nullptr;
    if (!value) return fallback;
    if (value->Is(tpk::TpoValueType::Int)) return static_cast<float>(value->GetInt());
    return value->GetFloat(fallback);
}

// The counterpart of TpoNumber: a float element is cut toward zero, so 2.9 gives 2 and -2.9 gives
// -2, while NaN gives the fallback.
int32_t TpoInteger(const tpk::TpoValue* array, int32_t index, int32_t fallback) {
    const tpk::TpoValue* value = array ? array->GetElement(index) : nullptr;
    if (!value) return fallback;
    if (value->Is(tpk::TpoValueType::Float)) return TruncatedInt(value->GetFloat(), fallback);
    return value->GetInt(fallback);
}

const char16_t* TpoText(const tpk::TpoValue* array, int32_t index) {
    const tpk::TpoValue* value = array ? array->GetElement(index) : nullptr;
    return value ? value->GetString(nullptr) : nullptr;
}

bool IsPlainFileName(const char16_t* name) {
    if (!name || !*name) return false;
    size_t length = 0;
    for (const char16_t* c = name; *c; ++c, ++length) {
        // Reached with a length of 64 only when a 65th unit exists, so a name of exactly 64 units
        // passes.
        if (length >= 64) return false;
        if (*c < 0x20 || *c == 0x7F || *c == u'/' || *c == u'\\' || *c == u':') return false;
    }
    const std::u16string text(name);
    return text != u"." && text != u"..";
}

void GameDataTable::Clear() {
    package.Release();
    weapons.Release();
    missions.Release();
    missionTexts.Release();
    // These point into the files just released. Null makes later queries answer as over empty
    // tables.
    modeEntry = soldierTable = weaponCategories = missionTable = missionTextTable = weaponTable = nullptr;
    progressFileName.clear();
    equipmentFileName.clear();
}

namespace {

// A table longer than the saved arrays is cut, not refused: of 600 missions the first 512 count,
// and the rest cannot be found by name.
int32_t BoundedCount(const tpk::TpoValue* table, int32_t limit) {
    const int32_t count = table ? table->GetArrayCount() : 0;
    return count < limit ? count : limit;
}

// Shared walk of both curves: point i and i + 1 around (points - 1) * t.
// Returns false with *result -1 when the curve is missing or a neighbour is
// negative; true with the interpolated or last value otherwise.
bool EvalCurve(const tpk::TpoValue* curve, float t, float* result) {
    *result = -1.0f;
    const int32_t points = curve ? curve->GetArrayCount() : 0;
    if (points <= 0) return false;
    if (!(t >= 0.0f)) t = 0.0f;  // also NaN
    if (t > 1.0f) t = 1.0f;
    const float f = static_cast<float>(points - 1) * t;
    const int32_t i = static_cast<int32_t>(std::floor(f));
    // No right neighbour: t is 1, or the curve has a single point. Otherwise, with 5 points and t
    // 0.6, f is 2.4 and the result lies 0.4 of the way from point 2 to point 3.
    if (i + 1 >= points) {
        *result = TpoNumber(curve, points - 1);
        return true;
    }
    const float a = TpoNumber(curve, i);
    const float b = TpoNumber(curve, i + 1);
    if (a < 0.0f || b < 0.0f) return false;
    *result = a + (b - a) * (f - static_cast<float>(i));
    return true;
}

}  // namespace

const tpk::TpoValue* GameDataTable::GetDifficultyEntry(int32_t difficulty) const {
    const tpk::TpoValue* list = modeEntry ? modeEntry->GetElement(6) : nullptr;
    return list ? list->GetElement(difficulty) : nullptr;
}

int32_t GameDataTable::EvalCurveInt(int32_t difficulty, float t) const {
    const tpk::TpoValue* entry = GetDifficultyEntry(difficulty);
    float value = 0.0f;
    if (!EvalCurve(entry ? entry->GetElement(7) : nullptr, t, &value)) return -1;
    return TruncatedInt(value, -1);
}

// A curve value of 4 stands for 100 percent; 2.5 gives 62.5, cut to 62. The curve is element 6 of
// the difficulty entry, the plain one of EvalCurveInt element 7.
int32_t GameDataTable::EvalCurvePercent(int32_t difficulty, float t) const {
    const tpk::TpoValue* entry = GetDifficultyEntry(difficulty);
    float value = 0.0f;
    if (!EvalCurve(entry ? entry->GetElement(6) : nullptr, t, &value)) return -1;
    return TruncatedInt(value * 0.25f * 100.0f, -1);
}

// The two names point into the loaded file and last only until the next load; the categories are
// copied. An absent entry gives null names and no categories.
GameDataTable::SlotEntry GameDataTable::ReadEntry(int32_t soldier, int32_t slot) const {
    SlotEntry out;
    const tpk::TpoValue* slots = GetSoldier(soldier) ? GetSoldier(soldier)->GetElement(4) : nullptr;
    const tpk::TpoValue* entry = slots ? slots->GetElement(slot) : nullptr;
    if (!entry) return out;
    out.slotName = TpoText(entry, 0);
    out.defaultWeapon = TpoText(entry, 1);
    const tpk::TpoValue* categories = entry->GetElement(2);
    for (int32_t i = 0; categories && i < categories->GetArrayCount(); ++i) out.categories.push_back(TpoInteger(categories, i));
    return out;
}

// The table's own count, not bounded as the soldier, mission and weapon counts are.
int32_t GameDataTable::GetSlotCount(int32_t soldier) const {
    const tpk::TpoValue* slots = GetSoldier(soldier) ? GetSoldier(soldier)->GetElement(4) : nullptr;
    return slots ? slots->GetArrayCount() : 0;
}

int32_t GameDataTable::FindMission(const char16_t* name) const {
    if (!name) return -1;
    const tpk::WideString wanted = tpk::ToUpperAscii(tpk::WideStringView(name));
    // With duplicate names the lowest index wins. A count above 0 also proves missionTable is not
    // null.
    for (int32_t i = 0; i < GetMissionCount(); ++i) {
        const char16_t* text = TpoText(missionTable->GetElement(i), 1);
        if (text && wanted == text) return i;
    }
    return -1;
}

int32_t GameDataTable::FindWeapon(const char16_t* name) const {
    if (!name) return -1;
    for (int32_t i = 0; i < GetWeaponCount(); ++i) {
        const char16_t* text = TpoText(weaponTable->GetElement(i), 0);
        if (text && std::u16string_view(text) == name) return i;
    }
    return -1;
}

const char16_t* GameDataTable::GetMissionText(int32_t mission, int32_t language) const {
    if (language < 0 || language > 2 || !missionTextTable) return nullptr;
    // The languages' texts sit at elements 0, 2 and 4 of the entry.
    return TpoText(missionTextTable->GetElement(mission), language * 2);
}

// Returns a copy, so unlike the text from GetMissionText it outlives the next load.
std::u16string GameDataTable::GetMissionFolder(int32_t mission) const {
    if (mission < 0 || mission >= GetMissionCount()) return {};
    const char16_t* folder = TpoText(missionTable->GetElement(mission), 0);
    return folder ? std::u16string(folder) : std::u16string();
}

int32_t GameDataTable::GetMissionCount() const { return BoundedCount(missionTable, kMaxMissions); }
int32_t GameDataTable::GetSoldierCount() const { return BoundedCount(soldierTable, kMaxSoldiers); }
int32_t GameDataTable::GetWeaponCount() const { return BoundedCount(weaponTable, kMaxWeapons); }

const tpk::TpoValue* GameDataTable::GetSoldier(int32_t index) const {
    return index >= 0 && index < GetSoldierCount() ? soldierTable->GetElement(index) : nullptr;
}

const tpk::TpoValue* GameDataTable::GetWeapon(int32_t index) const {
    return index >= 0 && index < GetWeaponCount() ? weaponTable->GetElement(index) : nullptr;
}
