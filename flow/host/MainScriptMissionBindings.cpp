// The game-flow script's mission sequence: the optional pre-mission script,
// the mission and the versus match (each started once and polled with the
// repeat protocol until its mission script has ended), the ending scenes
// after the last mission, and the booking of a cleared mission into the
// game data (items found, clears, used weapons, the armour and weapon limit).
#include <algorithm>
#include <string>

#include "base/fs/IoBase.h"
#include "base/text/DebugPrint.h"
#include "flow/gamedata/GameDataMgr.h"
#include "flow/host/FlowOnlineLink.h"
#include "flow/host/MainScript.h"
#include "flow/host/MainScriptBindings.h"
#include "game/objects/DropItemManager.h"
#include "script/host/ScriptContext.h"
#include "script/mission/MissionMgr.h"

using namespace AngelScript;

namespace {

constexpr const char16_t* kVersusMission = u"app:/Mission/Versus/Mission.bvm";
constexpr const char16_t* kEndingFactory = u"UiBG_Ending";
constexpr const char16_t* kLimitNotice = u"Sys_UnlockArmorWeaponLimit";
// Compared with "less than", so a ratio of exactly 0.7 already lifts the limit.
constexpr float kLimitClearRatio = 0.7f;
constexpr int32_t kItemWeapon = 1;
constexpr int32_t kItemArmour = 0;
// Weapon-flag bit of a weapon taken into a mission.
constexpr int32_t kWeaponTaken = 0x2;

bool MissionFileExists(const std::u16string& path) { return tpk::fs::FileExists(tpk::fs::PathKey(path.c_str()).Text()); }

// Repeats while the current mission script is started or running; then its
// result, or the manager's last result once the script has been released.
void PollMission(asIScriptGeneric* call, const MissionMgr& manager) {
    // No mission here means its script has been released, or that none was created. In both cases
    // the answer below comes from the manager's last result.
    const MissionScript* mission = manager.GetMission();
    if (mission && (mission->GetState() == MissionScript::kStarted || mission->GetState() == MissionScript::kRunning)) {
        ScriptContextExtension::RequestRepeat(asGetActiveContext());
        // A placeholder while waiting; the repeated call sets the return value again.
        call->SetReturnDWord(0);
        return;
    }
    call->SetReturnDWord(static_cast<asDWORD>(mission ? mission->GetResult() : manager.GetLastResult()));
}

// On failure the script's return value is already set to 0 here, so a caller that gets null just
// returns.
MissionMgr* MissionManagerFor(asIScriptGeneric* call, const char* function) {
    MissionMgr* manager = MissionMgr::GetInstance();
    if (!manager) {
        tpk::DebugPrint("MainScript : %s without a mission manager\n", function);
        call->SetReturnDWord(0);
    }
    return manager;
}

// A native that asks for a repeat is entered again from its top. The repeat count tells the first
// entry from the later ones, so work that must happen once, such as creating a mission, sits
// behind this test.
bool FirstCall() { return ScriptContextExtension::GetRepeatCount(asGetActiveContext()) == 0; }

// Shared by the mission and the versus match. The path arrives on each repeat but is used on the
// first call alone; later calls just poll the mission created then.
void RunMissionFile(asIScriptGeneric* call, const char* function, const std::u16string& path) {
    MissionMgr* manager = MissionManagerFor(call, function);
    if (!manager) return;
    if (FirstCall()) manager->CreateMission(path.c_str());
    PollMission(call, *manager);
}

void Before(asIScriptGeneric* call) {
    MissionMgr* manager = MissionManagerFor(call, "int Before()");
    if (!manager) return;
    if (FirstCall()) {
        const std::u16string path = GetGameData().GetMissionFolder() + u"/before.bvm";
        // The pre-mission script is optional. Without the file the call ends with 0 at once: no
        // mission is created and no repeat is requested.
        if (!MissionFileExists(path)) {
            call->SetReturnDWord(0);
            return;
        }
        GameDataMgr* data = GameDataMgr::GetInstance();
        const int32_t mission = GetGameData().GetMissionIndex();
        // Points at the current mission's byte of shown flags, or is null when there is no game
        // data or the index lies outside the array. With null the scene counts as unseen and
        // nothing is recorded.
        uint8_t* shown =
            data && mission >= 0 && mission < ProgressBlock::kMissions ? &data->Progress().shownBits[mission] : nullptr;
        // Must be read before the bit is set below, or a first showing would look like a repeat
        // and could be skipped.
        const bool seen = shown && (*shown & 1) != 0;
        // Skipping needs both the player's option and an earlier showing. With demoSkip on, the
        // first visit finds bit 0 clear, sets it and plays the script; the second finds it set and
        // creates nothing.
        if (!(data && data->Options().demoSkip && seen)) {
            if (shown) *shown |= 1;
            manager->CreateMission(path.c_str());
            // The mission is looked up again because creating it may leave the manager without
            // one.
            if (MissionScript* script = manager->GetMission()) script->SetSkippable(true);
        }
    }
    PollMission(call, *manager);
}

void Mission(asIScriptGeneric* call) {
    RunMissionFile(call, "int Mission()", GetGameData().GetMissionFolder() + u"/mission.bvm");
}

void Versus(asIScriptGeneric* call) { RunMissionFile(call, "int Versus()", kVersusMission); }

// The ending scene after the last mission of the table: its handle, 0 before
// the last mission, -1 when no screen could be made.
void OpenEnding(asIScriptGeneric* call, const char16_t* sceneFile) {
    const GameDataLink& data = GetGameData();
    // The index counts from zero: with 50 missions the ending opens at index 49, since 50 equals
    // 49 + 1, and index 48 returns 0.
    if (data.GetMissionCount() != data.GetMissionIndex() + 1) {
        call->SetReturnDWord(0);
        return;
    }
    xgs::ui::BackgroundRecord record;
    record.sceneFile = sceneFile;
    // Endings are always skippable, whatever the script asks.
    record.skippable = true;
    record.closeAtEnd = true;
    tpk::ut::SmartPtr<ScriptUiObject> screen = xgs::ui::GetScreenService().CreateBackground(kEndingFactory, record);
    MainScript* host = MainScript::FromActiveContext();
    // Both the screen and a running host are needed, because the script can address a screen only
    // through a handle the host gives out.
    const int32_t handle = screen && host ? host->RegisterUi(screen) : -1;
    if (handle == -1) tpk::DebugPrint(u"MainScript : no ending screen for %ls\n", sceneFile);
    call->SetReturnDWord(static_cast<asDWORD>(handle));
}

void Ending(asIScriptGeneric* call) {
    const GameDataMgr* data = GameDataMgr::GetInstance();
    // Text language 0 selects the Japanese scene; other languages, and a missing game data
    // manager, get the English one.
    const bool japanese = data && data->GetTextLanguage() == 0;
    OpenEnding(call, japanese ? u"app:/Menu/Ending01.tpo" : u"app:/Menu/Ending01_en.tpo");
}

void EndCredit(asIScriptGeneric* call) { OpenEnding(call, u"app:/Menu/EndCredit.tpo"); }

void OnlineEnding(asIScriptGeneric* call) { OpenEnding(call, u"app:/Menu/OnlineEnding.tpo"); }

void ResolveResult(asIScriptGeneric*) {
    if (DropItemManager* drops = DropItemManager::GetInstance()) drops->ResolveResult();
}

void ClearResult(asIScriptGeneric*) {
    if (DropItemManager* drops = DropItemManager::GetInstance()) drops->ClearResult();
}

void ApplyResult(asIScriptGeneric*) {
    GameDataMgr* data = GameDataMgr::GetInstance();
    if (!data) return;
    const DropItemManager* drops = DropItemManager::GetInstance();
    // Without a drop manager an empty item list is booked, so the clear and the step to the next
    // mission still happen.
    BookMissionResult(*data, drops ? drops->GetAcquiredItems() : std::vector<DropItemManager::AcquiredItem>(),
                      GetFlowOnlineLink().IsHost());
}

void SetUsedWeapon(asIScriptGeneric*) {
    if (GameDataMgr* data = GameDataMgr::GetInstance()) MarkUsedWeapons(*data);
}

void CheckUnlockArmorWeaponLimit(asIScriptGeneric*) {
    GameDataMgr* data = GameDataMgr::GetInstance();
    MainScript* host = MainScript::FromActiveContext();
    if (!data || !host || data->GetCurrentMode() < 0 || !data->IsOnlineMode()) return;
    if (FirstCall()) {
        ProgressBlock& progress = data->Progress();
        // Once the limit has been lifted this returns without a dialog, so the notice does not
        // come up again while the flag stays 0.
        if (!progress.limitsInForce) return;
        const GameDataLink::AchievementVariable* ratio = GetGameData().FindAchievementVariable(u"AllClearRatio");
        if (!ratio || ratio->floatValue < kLimitClearRatio) return;
        // Cleared before the dialog is answered. The repeats that follow skip this whole block, so
        // the cleared flag does not cut the wait short.
        progress.limitsInForce = 0;
        // A fresh result for this dialog, shared by the host and the record. Reusing the old one
        // could show an earlier dialog's decision and end the wait at once.
        host->dialogResult = std::make_shared<xgs::ui::DialogResult>();
        xgs::ui::MessageDialogRecord record;
        record.messageKey = kLimitNotice;
        record.result = host->dialogResult;
        xgs::ui::GetScreenService().CreateMessageDialog(record);
    }
    if (!host->dialogResult->decided) ScriptContextExtension::RequestRepeat(asGetActiveContext());
}

const MainScriptBody kMissionBodies[] = {
    {"Before", &Before},
    {"Mission", &Mission},
    {"Versus", &Versus},
    {"Ending", &Ending},
    {"EndCredit", &EndCredit},
    {"OnlineEnding", &OnlineEnding},
    {"ResolveResult", &ResolveResult},
    {"ApplyResult", &ApplyResult},
    {"ClearResult", &ClearResult},
    {"SetUsedWeapon", &SetUsedWeapon},
    {"CheckUnlockArmorWeaponLimit", &CheckUnlockArmorWeaponLimit},
};

// Limits the player loops to the first two loadouts: a count of 4 books two players, and a
// negative count books none.
int32_t BookedPlayers(const GameDataMgr& data) { return std::clamp(data.GetLocalPlayerCount(), 0, 2); }

bool IsSoldierEntry(int32_t soldier) { return soldier >= 0 && soldier < ProgressBlock::kSoldiers; }

}  // namespace

std::span<const MainScriptBody> GetMissionBindings() { return kMissionBodies; }

// Books the items first, then each player's clear and armour, and moves the mission on last. Run
// it once per cleared mission: a second call would add the armour again and advance another
// mission.
void BookMissionResult(GameDataMgr& data, const std::vector<DropItemManager::AcquiredItem>& acquired, bool isHost) {
    EquipmentBlock& equipment = data.EquipmentRecord();
    ProgressBlock& progress = data.Progress();
    // The smaller of the table's count and the record's array, so a valid weapon number fits both.
    const int32_t weapons = std::min(data.GetTable().GetWeaponCount(), EquipmentBlock::kWeapons);
    int32_t armour = 0;
    for (const DropItemManager::AcquiredItem& item : acquired) {
        if (item.kind == kItemArmour) {
            // Armour is only counted here. Each booked player's soldier later receives the full
            // count, not a share: three pieces add 3 for each player.
            ++armour;
        } else if (item.kind == kItemWeapon) {
            if (item.value < 0 || item.value >= weapons) {
                tpk::DebugPrint("MainScript : ApplyResult skips weapon %d outside the weapon table (%d)\n", item.value,
                                weapons);
                continue;
            }
            int32_t& flags = equipment.weaponFlags[item.value];
            // Must come before the owned bit is set. A weapon found again is already owned and is
            // not marked new a second time.
            if ((flags & EquipmentBlock::kOwned) == 0) flags |= EquipmentBlock::kNew;
            flags |= EquipmentBlock::kOwned;
        }
    }
    // Read before the index moves on, so that the clear is booked for the mission just played.
    const int32_t mission = data.GetMissionIndex();
    const int32_t difficulty = data.GetDifficulty();
    // Difficulty must stay below 8 because each clear entry is one byte with a bit per difficulty.
    const bool clearable = mission >= 0 && mission < ProgressBlock::kMissions && difficulty >= 0 && difficulty < 8;
    for (int32_t player = 0; player < BookedPlayers(data); ++player) {
        const int32_t soldier = equipment.loadouts[player].selectedSoldier;
        if (!IsSoldierEntry(soldier)) {
            tpk::DebugPrint("MainScript : ApplyResult books nothing for soldier entry %d of player %d\n", soldier,
                            player);
            continue;
        }
        // Difficulty 3 sets bit 0x08; the OR keeps clears already booked on other difficulties.
        if (clearable) progress.clears[soldier][mission] |= static_cast<uint8_t>(1u << difficulty);
        equipment.armourItems[soldier] += armour;
        // With a zero entry in armourRaises the soldier's durability grows along with the item
        // count, in every loadout and not just this player's. Otherwise only the item count grows.
        if (progress.armourRaises[player][soldier] == 0) {
            for (LoadoutSet& loadout : equipment.loadouts) loadout.durability[soldier] += armour;
        }
    }
    // On to the next mission, staying on the last; a mode without a mission
    // table keeps its mission rather than naming none.
    const int32_t next = std::min(mission + 1, data.GetMissionCount() - 1);
    // With 50 missions, index 49 gives min(50, 49) and stays at 49. With none, the result is -1
    // and the index is left alone.
    if (next >= 0) data.SetMissionIndex(next);
    // Read back after the step above, so the host records the mission to play next, not the one
    // just cleared.
    if (isHost) progress.lastMission = data.GetMissionIndex();
}

void MarkUsedWeapons(GameDataMgr& data) {
    EquipmentBlock& equipment = data.EquipmentRecord();
    for (int32_t player = 0; player < BookedPlayers(data); ++player) {
        const LoadoutSet& loadout = equipment.loadouts[player];
        const int32_t soldier = loadout.selectedSoldier;
        if (!IsSoldierEntry(soldier)) continue;
        // Bounded by both the soldier's slot count in the table and the loadout's array.
        const int32_t slots = std::min(data.GetTable().GetSlotCount(soldier), LoadoutSet::kSlots);
        for (int32_t slot = 0; slot < slots; ++slot) {
            const int32_t weapon = loadout.weapons[soldier][slot];
            // A slot whose value is no valid weapon index is passed over.
            if (weapon >= 0 && weapon < EquipmentBlock::kWeapons) equipment.weaponFlags[weapon] |= kWeaponTaken;
        }
    }
    // Ends the new mark on every weapon, carried or not, even when no player was booked. Weapons
    // found afterwards keep their mark until the next call.
    for (int32_t& flags : equipment.weaponFlags) flags &= ~EquipmentBlock::kNew;
}
