#pragma once
// The console's room chat rows. Each queues its work behind the chat rows
// before it, and the module that MakeChatConsoleModule makes runs the queue
// once a frame, each row once its condition holds, so a batch file can
// list them before the room exists. Main thread.
//   chat_say (text): once this peer is in a room, the text as free text of
//     the first local member.
//   chat_phrase (table, group, entry): once in a room, that phrase of the
//     chat phrase table to everybody.
//   chat_wait (members, [lines]): holds the rows after it until the room
//     has that many present members and the chat log that many member
//     lines (0 by default).
//   chat_log ([lines]): once the chat log holds that many member lines (0
//     by default: at once), one trace line per entry,
//     "chat_log : <sender> : <text>" ("(system)" for a system line).
//   chat_type (text of 1 to 32 characters, [yes|no]): types the text into
//     the chat watchdog's menu as a person does with the keyboard, by what
//     the screen shows: T held until the menu's soft keyboard opens (Right
//     when a chat menu is open already, on its free-text row after a
//     banned-word "no"), the characters once the box has the focus, Return
//     once the box shows them, pressed again until the keyboard takes it;
//     traces "chat_type : "TEXT" typed" once the keyboard has closed. With
//     an answer, then answers the banned-word question (Left or Right,
//     Return): "chat_type : answered yes|no". Each wait is bounded
//     (1800 frames; Return at most 20 presses) and traces why it gave up.
#include <cstdint>
#include <vector>

#include "base/handles/SmartPtr.h"
#include "framework/debug/DebugSystem.h"
#include "net/sync/ChatRoom.h"

namespace db {

bool ChatSay(const xgs::debug::CommandArgs& args);
bool ChatPhrase(const xgs::debug::CommandArgs& args);
bool ChatWait(const xgs::debug::CommandArgs& args);
bool ChatLog(const xgs::debug::CommandArgs& args);
bool ChatType(const xgs::debug::CommandArgs& args);

tpk::ut::SmartPtr<xgs::debug::System::Module> MakeChatConsoleModule();

// The member lines (not system lines) of a chat log; of the facade's room
// chat now (0 without one).
int32_t CountMemberLines(const std::vector<net::ChatLogEntryPtr>& log);
int32_t RoomChatMemberLines();

}  // namespace db
