/*
 * Answers the online code's questions about the game by asking the data, mission and controller
 * managers anew on each call. A manager that does not exist is no error: queries then return a
 * neutral value such as false, 0, -1, null or an empty string, and setters do nothing. Settings
 * and search records are handed out as pointers to the live data, not as copies, so a write
 * through them takes effect at once. Callers must therefore test those pointers for null and not
 * keep them beyond the data manager's life.
 */
#include "net/sync/NetworkGameServices.h"

#include <algorithm>
#include <cmath>

#include "flow/gamedata/GameDataMgr.h"
#include "framework/input/ControllerManager.h"
#include "script/mission/MissionMgr.h"

namespace net {

namespace {

// A stick counts as moved past this share of its travel.
constexpr float kStickRest = 0.2f;

GameDataMgr* Data() { return GameDataMgr::GetInstance(); }

}  // namespace

bool NetworkGameServices::IsOnlineMode() const { return Data() && Data()->IsOnlineMode(); }

int32_t NetworkGameServices::GetLocalPlayerCount() const {
    // Whatever the manager reports is forced to 1 or 2: a count of 0 becomes 1 and a count of 4
    // becomes 2. Without a manager there is still one player.
    return Data() ? std::clamp(Data()->GetLocalPlayerCount(), 1, 2) : 1;
}

int32_t NetworkGameServices::GetMissionCount() const { return Data() ? Data()->GetMissionCount() : 0; }
int32_t NetworkGameServices::GetMission() const { return Data() ? Data()->GetMissionIndex() : 0; }
int32_t NetworkGameServices::GetDifficulty() const { return Data() ? Data()->GetDifficulty() : 0; }

// With hostCopy the value is stored a second time as the host's mission; without it the host's
// copy keeps its earlier value. SetDifficulty follows the same rule.
void NetworkGameServices::SetMission(int32_t mission, bool hostCopy) {
    if (GameDataMgr* data = Data()) {
        data->SetMissionIndex(mission);
        if (hostCopy) data->SetHostMission(mission);
    }
}

void NetworkGameServices::SetDifficulty(int32_t difficulty, bool hostCopy) {
    if (GameDataMgr* data = Data()) {
        data->SetDifficulty(difficulty);
        if (hostCopy) data->SetHostDifficulty(difficulty);
    }
}

RoomSettingsRecord* NetworkGameServices::GetRoomSettings() { return Data() ? &Data()->OnlineState().room : nullptr; }

void NetworkGameServices::SetRoomWeaponLimit(bool on) {
    if (GameDataMgr* data = Data()) data->SetRoomWeaponLimit(on);
}

bool NetworkGameServices::GetRoomWeaponLimit() const { return Data() && Data()->GetRoomWeaponLimit(); }
// Both caps come from the current difficulty curve, the weapon's as its percent value and the
// armour's as its integer value; -1 means there is no data manager.
int32_t NetworkGameServices::GetWeaponCap() const { return Data() ? Data()->GetDifficultyCurvePercent() : -1; }
int32_t NetworkGameServices::GetArmourCap() const { return Data() ? Data()->GetDifficultyCurveInt() : -1; }
int32_t NetworkGameServices::GetSoldierClass(int32_t player) const {
    return Data() ? Data()->GetSoldierClass(player) : 0;
}

// The two outputs are written only when the result is true; on false the caller's variables keep
// what they held.
bool NetworkGameServices::GetArmourRule(int32_t soldierClass, float* base, float* perArmour) const {
    const GameDataLink::SoldierRow* row = Data() ? Data()->GetSoldierRow(soldierClass) : nullptr;
    if (!row) return false;
    *base = row->baseDurability;
    *perArmour = row->durabilityPerArmour;
    return true;
}

std::u16string NetworkGameServices::GetPlayerName() const {
    if (!Data()) return {};
    // The copy ends at the terminator, after 16 characters or one short of the array's size,
    // whichever comes first. An array of 16 without a terminator would thus give 15 characters, a
    // longer one 16.
    const char16_t* name = Data()->Options().nickname;
    // The stored name is not trusted to end within its array.
    size_t length = 0;
    while (length < 16 && length + 1 < std::size(Data()->Options().nickname) && name[length] != 0) ++length;
    return std::u16string(name, length);
}

int32_t NetworkGameServices::GetContentId() const { return Data() ? Data()->GetCurrentContentId() : 0; }

std::u16string NetworkGameServices::GetPackageNameKey() const {
    const GameDataMgr* data = Data();
    const GameDataMgr::ModeItem* mode = data ? data->GetModeItem(data->GetCurrentMode()) : nullptr;
    // Each pointer on the way to the name may be null, and building a string from a null pointer
    // is undefined, so any gap gives an empty key.
    if (!mode || !mode->package || !mode->package->displayName) return {};
    return mode->package->displayName;
}

// This record lives in the progress data, whereas GetRoomSettings hands out the one in the online
// state.
RoomSettingsRecord* NetworkGameServices::GetSavedRoomSettings() { return Data() ? &Data()->Progress().room : nullptr; }
bool NetworkGameServices::AreLimitsInForce() const { return Data() && Data()->Progress().limitsInForce != 0; }
RoomSearchRecord* NetworkGameServices::GetSavedSearch() { return Data() ? &Data()->OnlineState().search : nullptr; }

int32_t NetworkGameServices::GetCurrentPackageIndex() const { return Data() ? Data()->GetCurrentMode() : -1; }

int32_t NetworkGameServices::FindOnlinePackage(int32_t contentId) const {
    return Data() ? Data()->FindModeIndex(1, contentId) : -1;
}

int32_t NetworkGameServices::GetSoldierClassCount() const { return Data() ? Data()->GetTable().GetSoldierCount() : 0; }
int32_t NetworkGameServices::GetWeaponCount() const { return Data() ? Data()->GetWeaponTableSize() : 0; }

int32_t NetworkGameServices::GetPlayerWeapon(int32_t player, int32_t slot) const {
    const GameDataLink::Equipment* equipment = Data() ? Data()->GetLocalEquipment(player) : nullptr;
    // Here -1 stands for no weapon to report: no equipment, a slot out of range or, below, a class
    // out of range.
    if (!equipment || slot < 0 || slot >= GameDataLink::kWeaponSlots) return -1;
    const int32_t soldierClass = equipment->soldierClass;
    if (soldierClass < 0 || soldierClass >= GameDataLink::kSoldierClasses) return -1;
    // Weapons are kept per soldier class, so the same slot can give another weapon once the player
    // changes class.
    return equipment->weapons[soldierClass][slot];
}

int32_t NetworkGameServices::GetArmourCount(int32_t player) const {
    const GameDataLink::Equipment* equipment = Data() ? Data()->GetLocalEquipment(player) : nullptr;
    if (!equipment || equipment->soldierClass < 0 || equipment->soldierClass >= GameDataLink::kSoldierClasses) return 0;
    return static_cast<int32_t>(equipment->armour[equipment->soldierClass]);
}

int32_t NetworkGameServices::GetWeaponLevel(int32_t weapon) const {
    const tpk::TpoValue* row = Data() ? Data()->GetTable().GetWeapon(weapon) : nullptr;
    if (!row) return -1;
    // The value in column 4 is multiplied by 25 in all and the fraction is cut off, not rounded:
    // 1.5 gives 37.5 and so 37. A weapon without a row has already returned -1.
    return static_cast<int32_t>(TpoNumber(row, 4) * 0.25f * 100.0f);
}

uint8_t NetworkGameServices::GetClearMarks(int32_t mission, int32_t soldierClass) const {
    // Both indices are checked because the table is indexed directly. Its order is class first,
    // then mission, the reverse of the parameters.
    if (!Data() || mission < 0 || mission >= ProgressBlock::kMissions || soldierClass < 0 ||
        soldierClass >= ProgressBlock::kSoldiers)
        return 0;
    return Data()->Progress().clears[soldierClass][mission];
}

bool NetworkGameServices::IsMissionRunning() const {
    const MissionMgr* missions = MissionMgr::GetInstance();
    const MissionScript* mission = missions ? missions->GetMission() : nullptr;
    if (!mission) return false;
    const int32_t state = mission->GetState();
    // A mission that has started but is not yet in the running state counts as well; every other
    // state does not.
    return state == MissionScript::kStarted || state == MissionScript::kRunning;
}

void NetworkGameServices::EndMission(int32_t result) {
    if (MissionMgr* missions = MissionMgr::GetInstance()) missions->ExitMission(result);
}

bool NetworkGameServices::HasPlayerInput(int32_t player) const {
    xgs::ControllerManager* controllers = xgs::ControllerManager::GetInstance();
    const xgs::ControllerManager::PlayerInput* input = controllers ? controllers->GetPlayerInput(player) : nullptr;
    if (!input) return false;
    // Tests the held state, so a button kept down counts on every call and not just when it is
    // first pressed.
    for (const auto& button : input->buttons)
        if (button.held) return true;
    // The absolute value makes both directions count: -0.5 is input, while exactly 0.2 is still
    // rest because the comparison is strict.
    for (const auto& axis : input->axes)
        if (std::fabs(axis.value) > kStickRest) return true;
    return false;
}

}  // namespace net
