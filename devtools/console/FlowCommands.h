#pragma once
// The console rows over the game's managers: the economy mode, the pad
// assignments, a team's deletion, the current object's invincibility and
// route, the missions (a pre-mission script, clear marks) and the game-flow
// script's restart. Handlers of namespace db; they check their arguments
// (devtools/console/ConsoleArgs.h), trace what they did and fail without a
// change when a manager or object they need is missing. Main thread.
#include <cstdint>
#include <string_view>

#include "framework/debug/DebugSystem.h"

namespace db {

// "economy_mode n": the economy flag the mission scripts also set, on for
// any n other than 0.
bool EconomyMode(const xgs::debug::CommandArgs& args);
// "reset_pad_assign": players 0 and 1 back on pads 0 and 1, the UI's
// assignment record cleared.
bool ResetPadAssign(const xgs::debug::CommandArgs& args);
// "pad_assign player pad": player 0 or 1 on pad 0 to 3 (a negative pad
// unbinds the player).
bool PadAssign(const xgs::debug::CommandArgs& args);
// "delete_team_object t": every object of team t (0 to 6) leaves the scene.
bool DeleteTeamObject(const xgs::debug::CommandArgs& args);
// "set_invincible": hits leave the current game object's durability alone
// unless they are forced.
bool SetInvincible(const xgs::debug::CommandArgs& args);
// "set_object_path name": the current game object walks the route of that
// name in the loaded mission-map data (a formation follower keeps
// following); "ObjectPath( パスグループが見つからない。 NAME )" and false when
// no route has the name.
bool SetObjectPath(const xgs::debug::CommandArgs& args);
// "before name": starts "app:/Mission/NAME/before.bvm" as the current
// mission; the current mission index stays.
bool Before(const xgs::debug::CommandArgs& args);
// "set_mission_clear classes difficulties missions": sets the clear bit of
// every listed difficulty for every listed class and mission (lists of N or
// A-B joined by commas; values outside the tables are skipped). Stops at the
// first token that is no number or range, keeping the bits set before it.
bool SetMissionClear(const xgs::debug::CommandArgs& args);
// "main_script [routine]": the game-flow script's contexts aborted, the
// system reset, "app:/MainScript/MainScript.as" built again and its main()
// started with the routine (none: an empty one, and the scene's clear colour
// zeroed as at start-up).
bool MainScriptRestart(const xgs::debug::CommandArgs& args);

// The game-flow script's "int OnlineMain()" started beside what runs (a room
// made or joined by the console is kept); false (traced) without it.
bool StartOnlineMain();
// The team enemy_kill_all empties (the missions' enemies).
inline constexpr int32_t kEnemyTeam = 1;

// The values of one token of set_mission_clear, "N" or "A-B" (each trimmed,
// read as decimal digits with anything after them ignored); false when a
// piece holds no digit or the token has more than two pieces.
bool ParseClearRange(std::u16string_view token, int32_t* first, int32_t* last);

}  // namespace db
