// The console commands over the game data: the game mode, the difficulty,
// the current mission, the players' loadouts, the unlock tables and the
// records the options keep; and the items of a mission. Each fails without a
// game data manager.
#include "devtools/console/GameDataCommands.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "base/fs/FileBufferCache.h"
#include "base/fs/IoBase.h"
#include "base/text/DebugPrint.h"
#include "base/text/Format.h"
#include "devtools/console/CameraCommands.h"
#include "devtools/console/ConsoleArgs.h"
#include "devtools/console/DebugConsoleCommands.h"
#include "devtools/console/ScreenTestCommands.h"
#include "flow/gamedata/GameDataMgr.h"
#include "flow/save/SaveDataJobs.h"
#include "game/objects/DropItemManager.h"
#include "platform/store/Store.h"
#include "script/mission/MissionMgr.h"

using xgs::debug::CommandArgs;

namespace db {

namespace {

// The game data the rows act on; null, refused, without one.
GameDataMgr* RowGameData() {
    GameDataMgr* data = GameDataMgr::GetInstance();
    if (!data) RefuseRow(u"there is no game data");
    return data;
}

}  // namespace

bool SetMode(const xgs::debug::CommandArgs& args) {
    GameDataMgr* data = RowGameData();
    if (!data || args.Empty()) return false;
    // An empty mode list is refused before the range check, because the range would otherwise run
    // from 0 to -1 and refuse each number with a message that hides the cause. With 5 modes the
    // numbers 0 to 4 pass.
    if (data->GetModeCount() == 0) return RefuseRow(u"the game data lists no modes");
    if (!ArgumentInRange(args[0].i, 0, data->GetModeCount() - 1, u"mode")) return false;
    if (!data->SetMode(args[0].i)) return RefuseRow(tpk::FormatWideString(u"mode %d cannot be selected", args[0].i));
    return true;
}

bool Difficulty(const xgs::debug::CommandArgs& args) {
    GameDataMgr* data = RowGameData();
    if (!data || args.Empty() || !ArgumentInRange(args[0].i, 0, GameDataLink::kInferno, u"level")) return false;
    data->SetDifficulty(args[0].i);
    return true;
}

bool SetMissionNo(const xgs::debug::CommandArgs& args) {
    GameDataMgr* data = RowGameData();
    if (!data || args.Empty()) return false;
    if (data->GetMissionCount() == 0) return RefuseRow(u"the mission table is empty");
    if (!ArgumentInRange(args[0].i, 0, data->GetMissionCount() - 1, u"mission")) return false;
    data->SetMissionIndex(args[0].i);
    return true;
}

// Takes a mission's folder name, so "ABC" stands for app:/Mission/ABC/mission.bvm. It needs the
// mission manager and the file but not the game data: without that the mission is still created
// and just no index is set.
bool Mission(const xgs::debug::CommandArgs& args) {
    const char16_t* name = !args.Empty() && args[0].text ? args[0].text : u"";
    const std::u16string path = std::u16string(u"app:/Mission/") + name + u"/mission.bvm";
    MissionMgr* missions = MissionMgr::GetInstance();
    if (!missions) return RefuseRow(u"there is no mission manager");
    // A mission that is not there would end the running one for nothing.
    if (!tpk::fs::FileExists(tpk::fs::PathKey(path).Text())) return RefuseRow(u"there is no " + path);
    GameDataMgr* data = GameDataMgr::GetInstance();
    // A mission whose file exists but which the table does not list gets index 0: a negative
    // answer from the lookup is raised to 0.
    const int32_t index = data ? std::max(data->FindMission(name), 0) : 0;
    if (data) data->SetMissionIndex(index);
    tpk::DebugPrint(u"%ls:%d/%d\n", path.c_str(), index, data ? data->GetMissionCount() : 0);
    missions->CreateMission(path.c_str());
    return true;
}

bool SetPlayerSoldier(const xgs::debug::CommandArgs& args) {
    GameDataMgr* data = RowGameData();
    if (!data || args.Count() < 2 || !ArgumentInRange(args[0].i, 0, 1, u"player")) return false;
    const int32_t soldiers = data->GetTable().GetSoldierCount();
    if (soldiers == 0) return RefuseRow(u"the game data lists no soldiers");
    if (!ArgumentInRange(args[1].i, 0, soldiers - 1, u"soldier")) return false;
    return data->SelectSoldier(args[0].i, args[1].i);
}

bool SetPlayerCount(const xgs::debug::CommandArgs& args) {
    GameDataMgr* data = RowGameData();
    if (!data || args.Empty() || !ArgumentInRange(args[0].i, 1, 2, u"count")) return false;
    data->SetLocalPlayerCount(args[0].i);
    return true;
}

// The words are player, slot and weapon name, in that order. The name is looked up first, so an
// unknown weapon is reported even when the player or slot is wrong too. Nothing is equipped until
// all three have passed.
bool SetWeapon(const xgs::debug::CommandArgs& args) {
    GameDataMgr* data = RowGameData();
    if (!data || args.Count() < 3) return false;
    const char16_t* name = args[2].text ? args[2].text : u"";
    const int32_t weapon = data->FindWeapon(name);
    if (weapon == -1) {
        tpk::DebugPrint(u"武器が見つからない。(%ls)\n", name);
        return RefuseRow(std::u16string(u"the weapon table has no ") + name);
    }
    if (!ArgumentInRange(args[0].i, 0, 1, u"player") || !ArgumentInRange(args[1].i, 0, LoadoutSet::kSlots - 1, u"slot"))
        return false;
    return data->EquipWeapon(args[0].i, args[1].i, weapon);
}

bool AchievementResult(const xgs::debug::CommandArgs& args) {
    (void)args;
    // Without game data nothing is logged and the row still succeeds, so RowGameData is not used
    // here.
    if (GameDataMgr* data = GameDataMgr::GetInstance()) data->Achievements().DumpLog();
    return true;
}

// Finds the variable by name and writes the number into the field its kind selects: intValue for
// kind 0, floatValue for kind 1. Other kinds are refused before anything is written.
bool SetAchievementValue(const xgs::debug::CommandArgs& args) {
    GameDataMgr* data = RowGameData();
    if (!data || args.Count() < 2) return false;
    const char16_t* name = args[0].text ? args[0].text : u"";
    AchievementVariableEntry* variable = data->Achievements().FindVariable(name);
    if (!variable) return RefuseRow(std::u16string(u"there is no achievement variable ") + name);
    if (variable->kind != 0 && variable->kind != 1)
        return RefuseRow(std::u16string(u"the achievement variable ") + name + u" holds no number");
    if (variable->kind == 0) {
        // Truncated toward zero; a value no int32 holds is clamped.
        const float value = args[1].f;
        // 2147483520 is the largest float below 2^31; INT32_MAX would round up to 2147483648 as a
        // float, and casting that to int32_t is undefined. NaN is caught first because the
        // comparisons in clamp let it through. So 2.9 gives 2, -2.9 gives -2 and 3e9 gives
        // 2147483520.
        variable->intValue = std::isnan(value) ? 0 : static_cast<int32_t>(std::clamp(value, -2147483648.0f, 2147483520.0f));
    } else {
        variable->floatValue = args[1].f;
    }
    // Has to follow the assignment, so that the check works on the new value.
    data->Achievements().CheckVariable(*variable);
    return true;
}

bool SaveTest(const xgs::debug::CommandArgs& args) {
    if (args.Empty()) return false;
    const int32_t number = args[0].i;
    if (number < 0 || number > 12 || number == 10)
        return RefuseRow(tpk::FormatWideString(u"test %d is none of 0 to 9, 11 and 12", number));
    // The save dialogs are the UI's, below which the save jobs live.
    if (number == 11 || number == 12) return OpenSaveDialogTest(number);
    // A true answer tells that the test was started, not how it ended.
    if (!RunSaveTest(number)) return RefuseRow(tpk::FormatWideString(u"save test %d did not start", number));
    return true;
}

namespace {

constexpr uint32_t kWeaponBits = static_cast<uint32_t>(EquipmentBlock::kOwned);
// achievement_weapon_unlock's first level and its step down.
constexpr float kUnlockStartLevel = 1.0f;
constexpr float kUnlockLevelStep = 0.01f;
// Drop weights below this count as no drop at all.
constexpr float kMinDropWeight = 0.0001f;
constexpr float kMaxDropLevel = 4.0f;

// The game data; null (traced for the row) without one.
GameDataMgr* GameDataFor(const char* row) {
    GameDataMgr* data = GameDataMgr::GetInstance();
    if (!data) tpk::DebugPrint("%s: no game data\n", row);
    return data;
}

// One weapon row as the unlock rows read it.
struct WeaponRowView {
    // Not a copy: this is the pointer TpoText returned, or an empty literal when it returned none.
    // It is never null, so it can go straight to %ls.
    const char16_t* name;
    float weight;
    float level;
    int32_t kind;
};

// A weapon row is read by column: 0 the name, 3 the drop weight, 4 the level and 5 the kind. The
// unlock rows all read weapons through here, so a change in the table's layout is followed in this
// one place.
WeaponRowView WeaponAt(const GameDataTable& table, int32_t index) {
    const tpk::TpoValue* row = table.GetWeapon(index);
    const char16_t* name = TpoText(row, 0);
    return {name ? name : u"", TpoNumber(row, 3), TpoNumber(row, 4), TpoInteger(row, 5, -1)};
}

bool Unlocked(const int32_t* flags, int32_t index) { return (static_cast<uint32_t>(flags[index]) & kWeaponBits) != 0; }

void SetUnlocked(int32_t* flags, int32_t index) {
    flags[index] = static_cast<int32_t>(static_cast<uint32_t>(flags[index]) | kWeaponBits);
}

const char16_t* TypedName(const CommandArgs& args, size_t i) {
    return args.Count() > i && args[i].text ? args[i].text : u"";
}

}  // namespace

bool DropItem(const CommandArgs& args) {
    if (args.Count() < 1) return false;
    const float amount = args[0].f;
    if (amount < 0.0f) return RefuseRow(tpk::FormatWideString(u"amount %g is below 0", amount));
    const tpk::ut::SmartPtr<xgs::game::SceneCamera> camera = SlotCamera(0);
    if (!camera) {
        tpk::DebugPrint("drop_item: slot 0 has no camera\n");
        return false;
    }
    const tpk::mt::Matrix& view = camera->GetWorld();
    // Row 3 of the camera's world matrix is its position and row 2 its view axis. A camera at (0,
    // 2, 5) looking along (0, 0, 1) gives (0, 2, 5 + 10), that is (0, 2, 15).
    tpk::mt::Vector point = tpk::mt::Vec3Add(view.GetRow(3), tpk::mt::Vec3Scale(view.GetRow(2), kDropAhead));
    point.w = 1.0f;
    DropItemManager* drops = DropItemManager::GetInstance();
    if (!drops) {
        tpk::DebugPrint("drop_item: no item drops\n");
        return true;
    }
    const size_t before = drops->GetDrops().size();
    drops->DropItems(point, kDropRadius, amount);
    // The smaller of the two sizes is taken off, so that a list that got shorter prints 0 and the
    // unsigned difference does not wrap: 5 before and 8 after prints 3, 5 before and 3 after
    // prints 0.
    tpk::DebugPrint("drop_item: %u items at (%.2f, %.2f, %.2f)\n",
                    static_cast<unsigned>(drops->GetDrops().size() - std::min(before, drops->GetDrops().size())),
                    point.x, point.y, point.z);
    return true;
}

bool DropItemResult(const CommandArgs&) {
    GameDataMgr* data = GameDataFor("drop_item_result");
    if (!data) return false;
    const GameDataTable& table = data->GetTable();
    const char16_t* path = table.package.document.GetString(u"WeaponText");
    // Declared before the document that is attached to its bytes, and so destroyed after it. Names
    // are looked up in that document until the last item is printed, so the file has to stay in
    // scope that long.
    tpk::fs::FileBufferHandle file;
    if (!path || !*path || !file.Open(tpk::fs::PathKey(path))) {
        tpk::DebugPrint(u"drop_item_result: cannot read the weapon text file %ls\n", path ? path : u"(none)");
        return false;
    }
    uint32_t magic = 0;
    if (file.Size() >= sizeof magic) std::memcpy(&magic, file.Data(), sizeof magic);
    tpk::TpoDocument document;
    if (!document.Attach(file.Data(), static_cast<size_t>(file.Size()))) {
        tpk::DebugPrint("invalid TPO data : %X\n", magic);
        return false;
    }
    const tpk::TpoValue* texts = document.FindValue(u"text_table");
    if (!texts) {
        tpk::DebugPrint(u"drop_item_result: %ls has no text_table\n", path);
        return false;
    }
    const DropItemManager* drops = DropItemManager::GetInstance();
    if (!drops) return true;
    // A weapon's name in the current language, the first one when that is missing.
    const int32_t column = std::clamp(data->GetTextLanguage(), 0, 2) * 2;
    for (const DropItemManager::AcquiredItem& item : drops->GetAcquiredItems()) {
        if (item.kind == 0) {
            const char16_t* name = TpoText(table.GetSoldier(item.value), 1);
            tpk::DebugPrint(u"Armor : %ls\n", name ? name : u"");
        } else if (item.kind == 1) {
            const tpk::TpoValue* row = texts->GetElement(item.value);
            // Languages 0, 1 and 2 read columns 0, 2 and 4; a number outside them is held to the
            // nearest, so 7 reads column 4.
            const char16_t* name = TpoText(row, column);
            if (!name) name = TpoText(row, 0);
            tpk::DebugPrint(u"Weapon : %ls\n", name ? name : u"");
        }
    }
    return true;
}

bool SetArmorCount(const CommandArgs& args) {
    if (args.Count() < 1 || !ArgumentInRange(args[0].i, 0, INT32_MAX, u"count")) return false;
    GameDataMgr* data = GameDataFor("set_armor_count");
    if (!data) return false;
    EquipmentBlock& equipment = data->EquipmentRecord();
    // The lower of the two counts keeps the loop inside the fixed arrays when the table lists more
    // soldiers than kSoldiers, and leaves the entries past a shorter table as they are.
    const int32_t soldiers = std::min(data->GetTable().GetSoldierCount(), ProgressBlock::kSoldiers);
    for (int32_t i = 0; i < soldiers; ++i) {
        equipment.armourItems[i] = args[0].i;
        for (LoadoutSet& loadout : equipment.loadouts) loadout.durability[i] = args[0].i;
    }
    tpk::DebugPrint("set_armor_count: %d soldier entries at %d armour\n", soldiers, args[0].i);
    return true;
}

bool UnlockWeapon(const CommandArgs& args) {
    GameDataMgr* data = GameDataFor("unlock_weapon");
    if (!data) return false;
    int32_t* flags = data->EquipmentRecord().weaponFlags;
    if (args.Empty()) {
        for (int32_t i = 0; i < EquipmentBlock::kWeapons; ++i) SetUnlocked(flags, i);
        tpk::DebugPrint("unlock_weapon: every weapon unlocked\n");
        return true;
    }
    const float level = args[0].f;
    std::fill(flags, flags + EquipmentBlock::kWeapons, 0);
    const GameDataTable& table = data->GetTable();
    int32_t unlocked = 0;
    for (int32_t w = 0; w < table.GetWeaponCount(); ++w) {
        // A weapon of exactly the typed level is included: 2.5 unlocks levels 0 and 2.5 but not
        // 2.75. The kind plays no part here, and a level that is no number compares false and
        // stays locked.
        if (level >= WeaponAt(table, w).level) {
            SetUnlocked(flags, w);
            ++unlocked;
        }
    }
    tpk::DebugPrint("unlock_weapon: %d of %d weapons up to level %.2f unlocked\n", unlocked, table.GetWeaponCount(),
                    level);
    return true;
}

bool UnlockAllDropWeapon(const CommandArgs&) {
    GameDataMgr* data = GameDataFor("unlock_all_drop_weapon");
    if (!data) return false;
    int32_t* flags = data->EquipmentRecord().weaponFlags;
    // Cleared first, so that the result depends on the table alone and not on what was unlocked
    // before. The other bits of each entry are kept.
    for (int32_t i = 0; i < EquipmentBlock::kWeapons; ++i)
        flags[i] = static_cast<int32_t>(static_cast<uint32_t>(flags[i]) & ~kWeaponBits);
    const GameDataTable& table = data->GetTable();
    for (int32_t w = 0; w < table.GetWeaponCount(); ++w) {
        const WeaponRowView weapon = WeaponAt(table, w);
        const bool droppable = weapon.weight >= kMinDropWeight && weapon.kind != kUncountedWeaponKind &&
                               weapon.level >= 0.0f && weapon.level <= kMaxDropLevel;
        // Kind 1 passes whatever its weight or level. For the others both level ends count: at
        // weight 0.5 and kind 0, level 4 is unlocked while 4.5 and -1 are not.
        if (weapon.kind == 1 || droppable) SetUnlocked(flags, w);
        else tpk::DebugPrint(u"LockWeapon : %ls\n", weapon.name);
    }
    return true;
}

bool UnlockStage(const CommandArgs&) {
    GameDataMgr* data = GameDataFor("unlock_stage");
    if (!data) return false;
    const int32_t missions = std::min(data->GetMissionCount(), ProgressBlock::kMissions);
    // The OR keeps what is already recorded for the mission and adds this one bit.
    for (int32_t m = 0; m < missions; ++m) data->Progress().clears[0][m] |= 1;
    tpk::DebugPrint("unlock_stage: %d missions cleared on Easy\n", missions);
    return true;
}

// Counts the eligible weapons, turns the percentage into a target number and then lowers a level
// threshold until that many are unlocked. It only adds unlocks: weapons unlocked earlier count
// towards the target, and when they suffice the walk does not start.
bool AchievementWeaponUnlock(const CommandArgs& args) {
    if (args.Count() < 1) return false;
    GameDataMgr* data = GameDataFor("achievement_weapon_unlock");
    if (!data) return false;
    const GameDataTable& table = data->GetTable();
    int32_t* flags = data->EquipmentRecord().weaponFlags;
    const int32_t count = table.GetWeaponCount();
    int32_t eligible = 0;
    int32_t unlocked = 0;
    for (int32_t w = 0; w < count; ++w) {
        if (WeaponAt(table, w).kind == kUncountedWeaponKind) continue;
        ++eligible;
        if (Unlocked(flags, w)) ++unlocked;
    }
    // One weapon short of the share; a share outside the eligible weapons
    // could never be reached, so it is held to them.
    const float share = args[0].f / 100.0f * static_cast<float>(eligible);
    // Held before the cast, since converting a float outside the int32_t range is undefined. The
    // margin of 1 at each end allows for the subtraction below: of 200 eligible weapons, 50
    // percent gives 100 and a target of 99, while 150 percent gives 300, held to 201, and a target
    // of 200.
    const float held = std::clamp(share, -1.0f, static_cast<float>(eligible) + 1.0f);
    const int32_t target = std::clamp(static_cast<int32_t>(held) - 1, 0, eligible);
    float threshold = kUnlockStartLevel;
    while (unlocked < target) {
        // The walk can only unlock from the highest level still locked on;
        // none left (or only levels that are no number) ends it.
        bool any = false;
        // Means something only once any is set. Without that flag the starting 0 would beat the
        // remaining levels when all of them are negative.
        float highest = 0.0f;
        for (int32_t w = 0; w < count; ++w) {
            const WeaponRowView weapon = WeaponAt(table, w);
            if (weapon.kind == kUncountedWeaponKind || Unlocked(flags, w) || !std::isfinite(weapon.level)) continue;
            if (!any || weapon.level > highest) highest = weapon.level;
            any = true;
        }
        if (!any) break;
        // Skips the steps in which no weapon would qualify. With the threshold at 1 and the
        // highest level at 0.375, the gap of 0.625 is 62.5 steps, rounded up to 63, which brings
        // the threshold to about 0.37.
        if (threshold > highest) {
            threshold -= std::ceil((threshold - highest) / kUnlockLevelStep) * kUnlockLevelStep;
            // Rounding could leave the threshold just above the highest level, and the round would
            // then unlock nothing. Held to that level, each round unlocks at least one weapon,
            // which is what makes the outer loop end.
            threshold = std::min(threshold, highest);
        }
        // Within one round the weapons are taken in table order, not by level, and reaching the
        // target can stop the round halfway.
        for (int32_t w = 0; w < count && unlocked < target; ++w) {
            const WeaponRowView weapon = WeaponAt(table, w);
            if (weapon.kind == kUncountedWeaponKind || Unlocked(flags, w) || !(weapon.level >= threshold)) continue;
            SetUnlocked(flags, w);
            ++unlocked;
        }
        threshold -= kUnlockLevelStep;
    }
    for (int32_t w = 0; w < count; ++w)
        if (!Unlocked(flags, w)) tpk::DebugPrint(u"No Unlock :%ls\n", WeaponAt(table, w).name);
    tpk::DebugPrint("achievement_weapon_unlock: %d of %d weapons unlocked (target %d)\n", unlocked, eligible, target);
    return true;
}

bool UnlockArmorCap(const CommandArgs&) {
    GameDataMgr* data = GameDataFor("unlock_armor_cap");
    if (!data) return false;
    data->Progress().limitsInForce = 0;
    tpk::DebugPrint("unlock_armor_cap: the armour and weapon limits are off\n");
    return true;
}

bool SetHost(const CommandArgs& args) {
    if (args.Count() < 1) return false;
    GameDataMgr* data = GameDataFor("set_host");
    if (!data) return false;
    data->SetHostFlag(args[0].i != 0);
    tpk::DebugPrint("set_host: %s\n", args[0].i != 0 ? "host" : "not host");
    return true;
}

bool SetPlayerName(const CommandArgs& args) {
    GameDataMgr* data = GameDataFor("set_player_name");
    if (!data || args.Count() < 1) return false;
    const std::u16string_view typed(TypedName(args, 0));
    // The limit counts UTF-16 units. Fifteen plain letters and one surrogate pair make 17 units; a
    // cut at 16 would fall inside the pair, so 15 are kept.
    size_t length = std::min<size_t>(typed.size(), kMaxPlayerName);
    // A pair cut in two would leave half a character.
    if (length < typed.size() && length > 0 && typed[length - 1] >= 0xD800 && typed[length - 1] <= 0xDBFF) --length;
    char16_t* name = data->Options().nickname;
    // The whole array is zeroed before the copy, which leaves no tail of a longer old name and
    // supplies the terminator. That needs an array longer than kMaxPlayerName.
    std::fill(name, name + std::size(data->Options().nickname), u'\0');
    std::copy(typed.begin(), typed.begin() + static_cast<std::ptrdiff_t>(length), name);
    tpk::DebugPrint(u"set_player_name: %ls\n", name);
    return true;
}

bool ResetChatShortcut(const CommandArgs&) {
    GameDataMgr* data = GameDataFor("reset_chat_shortcut");
    if (!data) return false;
    std::memset(data->Options().shortcuts, 0, sizeof data->Options().shortcuts);
    tpk::DebugPrint("reset_chat_shortcut: the chat shortcuts are empty\n");
    return true;
}

bool AchievementReset(const CommandArgs&) {
    // Goes straight to the store, so it works without game data and does not touch the achievement
    // variables that SetAchievementValue writes.
    if (!pal::store::ResetAllStats(true)) {
        tpk::DebugPrint("achievement_reset: the store refused (is it running?)\n");
        return false;
    }
    tpk::DebugPrint("achievement_reset: the store's statistics and achievements are reset\n");
    return true;
}

}  // namespace db
