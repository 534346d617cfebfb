#pragma once
// The bodies of the game-flow script's bound functions, grouped by what
// they drive; the host registers a body for each declaration whose name
// matches and a stand-in for the rest. Main thread (the host's resumes).
#include <span>
#include <vector>

#include "game/objects/DropItemManager.h"

class GameDataMgr;

namespace AngelScript {
class asIScriptGeneric;
}

struct MainScriptBody {
    const char* name;
    void (*function)(AngelScript::asIScriptGeneric* call);
};

// Start-up routine, system reset, waits, music and voice, resources, modes,
// controllers, achievement counters and the add-on search.
std::span<const MainScriptBody> GetFlowBindings();
// The mission sequence: pre-mission script, mission, versus, endings and the
// bookkeeping after a mission.
std::span<const MainScriptBody> GetMissionBindings();
// Screens, dialogs, and the load and save screens.
std::span<const MainScriptBody> GetScreenBindings();
// Invitations, sessions, room search and synchronisation points.
std::span<const MainScriptBody> GetOnlineBindings();

// The full system reset of "int SystemReset()": back to an empty scene with
// no screens, map, online session or mission (the game-flow script itself
// goes on).
void RunSystemReset();

// "void ApplyResult()": the acquired items (a weapon outside the weapon table
// is skipped with a trace), the clear, armour and durability of each local
// player's soldier entry (an entry outside the records books nothing), the
// next mission (staying on the last), and, on the host, the last selected
// mission.
void BookMissionResult(GameDataMgr& data, const std::vector<DropItemManager::AcquiredItem>& acquired, bool isHost);
// "void SetUsedWeapon()": the local players' loadout weapons are marked
// taken into a mission; no weapon stays marked newly acquired.
void MarkUsedWeapons(GameDataMgr& data);
