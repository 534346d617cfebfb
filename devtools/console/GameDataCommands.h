#pragma once
// The console rows over the game data's records and the items of a mission:
// weapon and stage unlocks, armour, the player's name, chat shortcuts and
// host flag, dropping items and listing the ones picked up, and resetting
// the store's achievements. Handlers of namespace db; they check their
// number words (devtools/console/ConsoleArgs.h), trace what they did and fail
// without a change when the game data they need is missing. Main thread.
// (The mode, mission, player and achievement-value rows are declared in
// devtools/console/DebugConsoleCommands.h.)
#include <cstdint>

#include "framework/debug/DebugSystem.h"

namespace db {

// Where "drop_item" drops: this far along the camera's view, scattered
// within the radius (world units).
inline constexpr float kDropAhead = 10.0f;
inline constexpr float kDropRadius = 5.0f;
// The player name's length in UTF-16 units (a terminator follows).
inline constexpr int32_t kMaxPlayerName = 16;
// Weapons of this acquisition kind take part in no drop and no unlock count.
inline constexpr int32_t kUncountedWeaponKind = 3;

// "drop_item amount": the drop credit (0 or more) handed to the item drops
// ahead of slot 0's camera; false without that camera.
bool DropItem(const xgs::debug::CommandArgs& args);
// "drop_item_result": one line per item picked up in the mission, "Armor :
// NAME" (the soldier entry's name) or "Weapon : NAME" (from the "text_table"
// of the weapon text file that the package's "WeaponText" names); false
// when that file cannot be read or is no parameter file.
bool DropItemResult(const xgs::debug::CommandArgs& args);
// "set_armor_count n": every soldier entry's armour count and both
// loadouts' armour value become n (0 or more).
bool SetArmorCount(const xgs::debug::CommandArgs& args);
// "unlock_weapon": bit 0 of all 2048 unlock entries set. "unlock_weapon
// level": every entry cleared whole, then the weapons of that level or
// below unlocked.
bool UnlockWeapon(const xgs::debug::CommandArgs& args);
// "unlock_all_drop_weapon": bit 0 cleared everywhere, then set for kind-1
// weapons and for droppable ones (weight 0.0001 or more, kind not 3, level
// 0 to 4); each other weapon traces "LockWeapon : NAME".
bool UnlockAllDropWeapon(const xgs::debug::CommandArgs& args);
// "unlock_stage": every mission of the table cleared on Easy by soldier
// entry 0.
bool UnlockStage(const xgs::debug::CommandArgs& args);
// "achievement_weapon_unlock percent": unlocks weapons of kind other than 3,
// highest levels first (all of level 1 or more, then down by 0.01), until
// one short of the percentage of them is unlocked; the target is held to 0
// to all of them, and the walk ends once no locked one is left. Each weapon
// still locked traces "No Unlock :NAME".
bool AchievementWeaponUnlock(const xgs::debug::CommandArgs& args);
// "unlock_armor_cap": the armour and weapon limits are no longer in force.
bool UnlockArmorCap(const xgs::debug::CommandArgs& args);
// "set_host on": the game data's host flag (on other than 0).
bool SetHost(const xgs::debug::CommandArgs& args);
// "set_player_name name": the first kMaxPlayerName units of the name.
bool SetPlayerName(const xgs::debug::CommandArgs& args);
// "reset_chat_shortcut": the eight chat shortcuts zeroed.
bool ResetChatShortcut(const xgs::debug::CommandArgs& args);
// "achievement_reset": the store resets this user's statistics and
// achievements; false when the store refuses (not started).
bool AchievementReset(const xgs::debug::CommandArgs& args);

}  // namespace db
