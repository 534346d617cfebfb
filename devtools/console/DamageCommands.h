#pragma once
// The console's damage row and the death trace of networked objects.
//   enemy_kill_all ([frames]): on the host (or offline), after that many
//     frames (0 by default) and then every frame until the game
//     session or the mission it was given under ends, every live enemy (a
//     game object of a team other than 0 that is no soldier and no vehicle)
//     takes a lethal hit through the hit list's damage delivery, the path a
//     bullet's hit takes; in an online game the kills go to the peers as
//     damage information. On a guest it refuses ("only the host kills").
//   network_arm (file): the console's current object, a soldier, takes the
//     weapon of "app:/FILE" and selects its weapons; each peer arms its
//     own copy alike, so that a copy can replay its owner's shots.
// The module also traces, once for each networked object, the frame it is
// found dead: "net_dead : <unique key> <class>". Main thread.
#include "base/handles/SmartPtr.h"
#include "framework/debug/DebugSystem.h"

namespace db {

bool EnemyKillAll(const xgs::debug::CommandArgs& args);
bool NetworkArm(const xgs::debug::CommandArgs& args);

tpk::ut::SmartPtr<xgs::debug::System::Module> MakeDamageConsoleModule();

}  // namespace db
