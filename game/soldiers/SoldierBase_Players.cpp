// The players' soldiers: made from the equipment the game data keeps for a
// local player or an online player's slot.
#include <string>

#include "base/text/DebugPrint.h"
#include "base/resource/ResourceManager.h"
#include "framework/scene/System.h"
#include "game/soldiers/SoldierBase.h"

namespace {

// Every request made from this file goes into this one group.
constexpr int32_t kPreloadGroup = 4;

// Null and empty names are dropped here, so callers can pass a table entry or a failed weapon
// lookup without testing it first. With no resource manager the request is silently skipped.
void PreloadFile(const char16_t* file) {
    if (!file || !*file) return;
    if (tpk::res::ResourceManager* resources = tpk::res::ResourceManager::GetInstance())
        resources->RequestLoad(file, kPreloadGroup, 0);
}

// Guards each index into the per-class arrays below: weapons[c] and armour[c] are read only after
// this has passed.
bool ValidClass(int32_t soldierClass) { return soldierClass >= 0 && soldierClass < GameDataLink::kSoldierClasses; }

// The weapon file of an id; null for ids below 0 and past the weapon table
// (online equipment comes from a peer).
const char16_t* PlayerWeaponFile(const GameDataLink& data, int32_t id) {
    if (id < 0 || id >= data.GetWeaponTableSize()) return nullptr;
    return data.GetWeaponFile(id);
}

// Applies the same class, row and slot tests as MakeSoldier, so the files requested are those the
// soldier will be made from. The row's weaponSlots pick the entries of the class's weapon ids; a
// slot outside the array is skipped.
void PreloadEquipment(const GameDataLink::Equipment& equipment) {
    const GameDataLink& data = GetGameData();
    const int32_t c = equipment.soldierClass;
    const GameDataLink::SoldierRow* row = ValidClass(c) ? data.GetSoldierRow(c) : nullptr;
    if (!row) return;
    PreloadFile(row->file.c_str());
    for (int32_t slot : row->weaponSlots)
        if (slot >= 0 && slot < GameDataLink::kWeaponSlots) PreloadFile(PlayerWeaponFile(data, equipment.weapons[c][slot]));
}

// Makes the soldier of an equipment record; `armour` is the record's armour
// for the class. Null when the soldier file makes no object.
xgs::game::SceneObject* MakeSoldier(int32_t player, const GameDataLink::Equipment& equipment, float armour,
                                    const tpk::mt::Matrix& world, SoldierBase** soldierOut) {
    *soldierOut = nullptr;
    const GameDataLink& data = GetGameData();
    const int32_t c = equipment.soldierClass;
    const GameDataLink::SoldierRow* row = ValidClass(c) ? data.GetSoldierRow(c) : nullptr;
    xgs::game::System* system = xgs::game::System::GetInstance();
    if (!row || !system) {
        tpk::DebugPrint(u"CreatePlayerSoldier( no soldier row : %d )\n", c);
        return nullptr;
    }
    SoldierBase::InitParam param;
    param.playerIndex = player;
    // The caller's matrix is const, so the creation call is given the address of a local copy.
    tpk::mt::Matrix at = world;
    xgs::game::SceneObject* object = system->CreateSceneObjectFromParameters(&at, row->file.c_str(), param);
    auto* soldier = dynamic_cast<SoldierBase*>(object);
    // The cast is null both when nothing was made and when the file made some other kind of
    // object. The latter is still returned, with *soldierOut left null so that the caller skips
    // the steps meant for soldiers.
    if (!soldier) return object;
    // For example, armour 200 with 0.5 durability per armour and a base of 100 gives 200 * 0.5 +
    // 100 = 200. The soldier starts with this full amount.
    soldier->maxDurability = armour * row->durabilityPerArmour + row->baseDurability;
    soldier->durability = soldier->maxDurability;
    // Weapons join the list in the order of the row's slots. A slot or id skipped here adds no
    // entry, so the next weapon takes the next index, whereas a file that AddWeapon can't turn
    // into a weapon does keep its place.
    for (int32_t slot : row->weaponSlots) {
        if (slot < 0 || slot >= GameDataLink::kWeaponSlots) continue;
        const int32_t id = equipment.weapons[c][slot];
        if (const char16_t* file = PlayerWeaponFile(data, id)) {
            soldier->AddWeapon(file);
        } else if (id >= 0) {
            tpk::DebugPrint(u"CreatePlayerSoldier( weapon id outside the table : %d )\n", id);
        }
    }
    // Selection looks weapons up in the soldier's list, so it has to follow the loop that fills
    // it.
    soldier->SelectInitialWeapons();
    soldier->MarkPlayerWeapons();
    *soldierOut = soldier;
    return object;
}

}  // namespace

void PreloadPlayerSoldier(int32_t player) {
    if (const GameDataLink::Equipment* equipment = GetGameData().GetLocalEquipment(player)) PreloadEquipment(*equipment);
}

xgs::game::SceneObject* CreatePlayerSoldier(int32_t player, const tpk::mt::Matrix& world) {
    const GameDataLink::Equipment* equipment = GetGameData().GetLocalEquipment(player);
    if (!equipment) {
        tpk::DebugPrint(u"CreatePlayerSoldier( no equipment : %d )\n", player);
        return nullptr;
    }
    const int32_t c = equipment->soldierClass;
    SoldierBase* soldier = nullptr;
    // The class is tested before armour is indexed. The 0 for a bad class never reaches a soldier,
    // because MakeSoldier finds no row for that class and returns null.
    return MakeSoldier(player, *equipment, ValidClass(c) ? equipment->armour[c] : 0.0f, world, &soldier);
}

void PreloadOnlinePlayer(OnlinePlayerHandle record) {
    if (!record || record->slot < 0 || record->slot > 3) return;
    const GameDataLink& data = GetGameData();
    const GameDataLink::Equipment* equipment = data.GetOnlineEquipment(record->slot);
    if (!equipment) return;
    const GameDataLink::SoldierRow* row =
        ValidClass(equipment->soldierClass) ? data.GetSoldierRow(equipment->soldierClass) : nullptr;
    // The row is fetched here only to log its file name; PreloadEquipment looks it up again and
    // does the checks that count.
    tpk::DebugPrint(u" %d,%ls\n", equipment->soldierClass, row ? row->file.c_str() : u"");
    PreloadEquipment(*equipment);
}

xgs::game::SceneObject* CreateOnlinePlayerObject(OnlinePlayerHandle record, const tpk::mt::Matrix& world) {
    if (!record || record->slot < 0 || record->slot > 3) return nullptr;
    tpk::DebugPrint(u"CreateOnlinePlayerObject(%ls)(%d) ::", record->name.c_str(), record->slot);
    const GameDataLink::Equipment* equipment = GetGameData().GetOnlineEquipment(record->slot);
    const int32_t c = equipment ? equipment->soldierClass : -1;
    // The order of these tests matters: the weapon array may be indexed only once the equipment
    // exists and its class is in range. A first weapon id below 0 means no soldier is made; an id
    // past the weapon table is let through here and reported by MakeSoldier.
    if (!equipment || !ValidClass(c) || equipment->weapons[c][0] < 0) return nullptr;
    // Online the record's armour is the chosen class's.
    SoldierBase* soldier = nullptr;
    xgs::game::SceneObject* object = MakeSoldier(record->slot, *equipment, equipment->armour[c], world, &soldier);
    // Only a real soldier is tied to the record; another kind of object is returned without it.
    if (soldier) soldier->SetOnlinePlayer(record);
    return object;
}

bool IsOnlinePlayerPresent(const OnlinePlayerHandle& record) {
    if (!record) return false;
    // Both flags are read under the record's lock so that they belong to the same moment. A record
    // not yet initialised counts as present, so a player is reported absent only once the record
    // is initialised and its present flag is off.
    std::lock_guard<std::recursive_mutex> guard(record->lock);
    return !record->initialised || record->present;
}

// The cast is made on the address because a failed pointer cast gives null, while a failed
// reference cast would throw.
bool IsHumanObject(const GameObjectBase& object) { return dynamic_cast<const HumanBase*>(&object) != nullptr; }
