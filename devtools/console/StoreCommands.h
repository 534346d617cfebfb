#pragma once
// The console's store commands, our own: a lobby to be found and a search
// that shows what it finds. Run on the main thread; their answers arrive in
// the store's callbacks of a later frame and are traced.
#include "framework/debug/DebugSystem.h"

namespace db {

// "store_lobby" (text): creates a public lobby for 4 members and, once it
// exists, sets its data "name" to the text (code page 932); traces
// "store_lobby: lobby <id> \"<text>\"", or why there is none. False when the
// store client is down.
bool StoreLobby(const xgs::debug::CommandArgs& args);
// "store_search": searches the hosts' public lobbies and this process's own;
// traces "store_search: <n> found", then a line per lobby with its members
// and its data: "store_search: lobby <id> (<members> of <limit> members):
// name=\"Sample\" ...". False when the store client is down.
bool StoreSearch(const xgs::debug::CommandArgs& args);

}  // namespace db
