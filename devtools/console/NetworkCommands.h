#pragma once
// The console's online facade commands. Main thread; each writes one trace
// line of what it did.
//   lobby_init: makes the online facade when there is none, closes all its
//     sessions, starts it again (session manager and worker) and opens the
//     lobby session; true.
//   room_leave: starts leaving the facade's room; false without a room.
//   network_new_status (state): asks the facade's session-state queue for
//     the state (the queue ignores the current or an already queued state);
//     false without a facade.
#include "framework/debug/DebugSystem.h"

namespace db {

bool LobbyInit(const xgs::debug::CommandArgs& args);
bool RoomLeave(const xgs::debug::CommandArgs& args);
bool NetworkNewStatus(const xgs::debug::CommandArgs& args);

}  // namespace db
