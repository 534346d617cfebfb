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
//   lobby_script_update: a new online-flow script host replaces the
//     facade's, with "app:/NETWORK/NETWORK.AS" built into it (the old one's
//     tasks end); false without a facade or when the file cannot be read
//     (the host is then left as it is).
//   lobby_script_call (class): a task of the online-flow script's class
//     ("int main(ModuleBase@)" with a new object of it), its handle kept in
//     LobbyScriptObjects until the developer tools go; false without a
//     facade, for a class the script lacks, or once kMaxLobbyScriptObjects
//     handles are kept.
#include <cstddef>
#include <vector>

#include "framework/debug/DebugSystem.h"
#include "net/sync/NetworkParts.h"

namespace db {

bool LobbyInit(const xgs::debug::CommandArgs& args);
bool RoomLeave(const xgs::debug::CommandArgs& args);
bool NetworkNewStatus(const xgs::debug::CommandArgs& args);
bool LobbyScriptUpdate(const xgs::debug::CommandArgs& args);
bool LobbyScriptCall(const xgs::debug::CommandArgs& args);

// The handles lobby_script_call made, empty ones too, in call order; each
// keeps its script object alive. Main thread.
inline constexpr size_t kMaxLobbyScriptObjects = 1024;
const std::vector<net::NetworkScriptTaskPtr>& LobbyScriptObjects();
// Lets them go (the developer tools' teardown, before the process ends).
void ReleaseLobbyScriptObjects();

}  // namespace db
