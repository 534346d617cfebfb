#pragma once
// The console's room rows over the online facade: creating, searching and
// joining rooms through the room records (net/sync/RoomRecords.h), setting
// and printing member values, and two developer rows that a batch file can
// leave running: room_find_join searches for a keyword every 2000 ms and
// joins the first room found, room_ready holds a mission-start vote that
// starts once the facade is in a room with enough members. The module that
// MakeRoomConsoleModule makes steps both once a frame and traces what
// changed. Main thread.
//   lobby_create_room (room, player): starts the facade and its lobby when
//     needed (waiting at most 10,000 ms for the lobby), then creates the room
//     from the saved room settings; true (a lobby that never becomes ready
//     fails with a trace line).
//   lobby_query_room ([keyword]): starts a room search; true.
//   lobby_query_room_result: false while the search runs, else one line
//     "[name][members][limit]" per room; true.
//   lobby_join_room (index): joins a found room; always false.
//   room_add_parameter (key, value): sets the value on every member's set;
//     false without a room.
//   network_room_testdata: "RoomName = ..." and " name = ..." per member.
//   room_find_join (keyword), room_ready ([members, default 1]): true; when
//     the vote starts the game, the module prints what network_room_testdata
//     prints.
#include "base/handles/SmartPtr.h"
#include "framework/debug/DebugSystem.h"

namespace db {

bool LobbyCreateRoom(const xgs::debug::CommandArgs& args);
bool LobbyQueryRoom(const xgs::debug::CommandArgs& args);
bool LobbyQueryRoomResult(const xgs::debug::CommandArgs& args);
bool LobbyJoinRoom(const xgs::debug::CommandArgs& args);
bool RoomAddParameter(const xgs::debug::CommandArgs& args);
bool NetworkRoomTestData(const xgs::debug::CommandArgs& args);
bool RoomFindJoin(const xgs::debug::CommandArgs& args);
bool RoomReady(const xgs::debug::CommandArgs& args);
// net_retry_request: once the game runs here (said in the member value "gr")
// and every other member said the same, asks every peer to retry the mission (a system
// request {0, 2} on the room's event channel; only the host's is obeyed);
// from then on the facade's waiting session states are traced when they
// change. True.
bool NetRetryRequest(const xgs::debug::CommandArgs& args);
// game_batch FILE: runs the batch file once this peer's game session runs
// (the objects of an online game are made then), and from then on traces the
// console's networked objects' positions (StepNetworkObjects).
bool GameBatch(const xgs::debug::CommandArgs& args);
// online_play: the game flow's "int OnlineMain()" starts, once this peer is
// in the room when the console's lobby is asking for one; true.
bool OnlinePlay(const xgs::debug::CommandArgs& args);
// mission_batch FILE [LINES [FRAMES]]: runs the batch file once a mission
// runs in this peer's online game with its enemies in (team 1 not empty) and
// the room's chat log holds LINES member lines (0 by default); traced. With
// FRAMES (1 to 36000) it also waits, at most that many frames, until every
// other member's soldier here has had a state from its peer (which that peer
// sends once its mission has made its members) and the loading screen has
// gone, tracing what it gave up on.
bool MissionBatch(const xgs::debug::CommandArgs& args);
// mission_guard: from now on every online mission member's soldier on this
// machine takes only forced damage from the frame it exists (each traced
// once); for program tests whose soldiers must outlast a slow machine.
bool MissionGuard(const xgs::debug::CommandArgs& args);
// room_query_watch ([keyword]): searches every 2000 ms and prints each
// search's rooms as lobby_query_room_result does; true.
bool RoomQueryWatch(const xgs::debug::CommandArgs& args);

tpk::ut::SmartPtr<xgs::debug::System::Module> MakeRoomConsoleModule();

}  // namespace db
