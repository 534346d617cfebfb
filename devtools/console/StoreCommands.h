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
// "store_invite" (lobby id): the store's join request for that lobby, as a
// friend's invitation sends it: its settings are read on worker 7 and the
// invitation screen opens for it. False for a text that is no valid lobby
// id, or without the invitation service.
bool StoreInvite(const xgs::debug::CommandArgs& args);

}  // namespace db

namespace db {

// The store room from the console (our own commands, until the online
// facade drives rooms): one room at a time, stepped once a frame by the
// module MakeStoreRoomModule makes (which also owns the session worker and
// the lobby session, and ends them with the program). Each traces
// "store_room: ..." lines; a change of the room's members traces
// "store_room: <n> members, host <store id>".
//   store_room (text): a room with one public place besides the player and
//     the properties 2 = 1, 0x1000006B = 3 and the text as 0x20000045.
//   store_room_join: searches every room and joins the first found.
//   store_room_members: a line per member: "store_room: member <id> <store
//     id> \"<name>\"" (host marked).
//   store_room_kick (member id), store_room_leave, store_room_start.
//   store_room_param (name, value): sets a parameter of the local player,
//     which the room's exchange sends to the other machines; a remote
//     member's new values trace "store_room: member <store id> parameter
//     <name> = \"<value>\"".
//   store_room_chat (text): sends the text as a phrase of the local player
//     to the room's members (once another machine's member is connected);
//     a received phrase traces "store_room: chat from <store id> kind
//     <kind> \"<text>\"".
bool StoreRoom(const xgs::debug::CommandArgs& args);
bool StoreRoomJoin(const xgs::debug::CommandArgs& args);
bool StoreRoomMembers(const xgs::debug::CommandArgs& args);
bool StoreRoomKick(const xgs::debug::CommandArgs& args);
bool StoreRoomLeave(const xgs::debug::CommandArgs& args);
bool StoreRoomStart(const xgs::debug::CommandArgs& args);
bool StoreRoomParam(const xgs::debug::CommandArgs& args);
bool StoreRoomChat(const xgs::debug::CommandArgs& args);
tpk::ut::SmartPtr<xgs::debug::System::Module> MakeStoreRoomModule();

}  // namespace db
