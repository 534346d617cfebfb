#pragma once
// What a screen that creates or joins a room carries besides its own base: a
// room request with its wait dialog ("RoomCreate_Join") and the RoomSetup
// its rows edit. When the request finishes the wait dialog closes (unless it
// is gone already), the screen hears the result (OnRoomRequestDone) and the
// request is idle again, so a new create or join can start at once. Failed
// requests get the standard messages: a full room "OnlineError_RoomFull",
// others "OnlineError_RoomError" or, for a room whose contents this game
// does not have, "Lobby_NotHaveContents".
//
// Main thread: the owning screen calls Request().Update() once a frame while
// a request runs; the result arrives inside that call.
#include <cstdint>

#include "net/sync/RoomRecords.h"
#include "ui/framework/Object.h"

namespace netscreens {

class UiOnline_RoomCreate {
public:
    UiOnline_RoomCreate();
    virtual ~UiOnline_RoomCreate();
    UiOnline_RoomCreate(const UiOnline_RoomCreate&) = delete;
    UiOnline_RoomCreate& operator=(const UiOnline_RoomCreate&) = delete;

    // The screen's answer to a finished request.
    virtual void OnRoomRequestDone(const net::RoomRequest::Result& result) = 0;

    // A wait dialog with the key's text under the core; its handle is kept.
    void OpenWaitDialog(xgs::ui::SystemCore* core, const char16_t* key);
    // Starts the create of the setup's room; with the wait dialog when it
    // started. False (no dialog, still idle) when it could not start.
    bool CreateRoom(xgs::ui::SystemCore* core, bool chat, bool userText);
    // The same for a join of a found room (its flags as the lobby read them).
    bool JoinRoom(xgs::ui::SystemCore* core, const net::LobbyInfo::RoomInfoPtr& room, bool chat, bool userText);
    // The message of a failed request: the error box with the code's text
    // and the error's detail when the room is not full and an error value
    // came with it, else a message with an OK button.
    void ShowRequestError(xgs::ui::SystemCore* core, int32_t code, int32_t error);
    // ShowRequestError for a failed request (2, 3 or 4); false for any
    // other result, which it leaves to the screen.
    bool ShowRequestFailure(xgs::ui::SystemCore* core, const net::RoomRequest::Result& result);
    // A message with an OK button whose answer, whatever it is, ends the
    // screen (EndOnline) and every group-2 screen with `code`; the handle
    // of the message, kept by the screen while it is open.
    xgs::ui::ObjectWeak ShowEndingMessage(xgs::ui::SystemCore* core, const xgs::ui::ObjectWeak& screen,
                                          const char16_t* key, int32_t code);
    // The screen's mark that it has ended (no input, no second result).
    virtual void EndOnline() {}
    // 2 "OnlineError_RoomError", 3 "OnlineError_RoomFull", 4
    // "Lobby_NotHaveContents", others "".
    static const char16_t* ErrorTextKey(int32_t code);

    net::RoomRequest& Request() { return m_request; }
    net::RoomSetup& Setup() { return m_setup; }
    const net::RoomSetup& Setup() const { return m_setup; }
    bool IsRequesting() const { return static_cast<bool>(m_request.GetJob()); }
    const xgs::ui::ObjectWeak& GetWaitDialog() const { return m_wait; }

private:
    static void OnRequestFinished(void* user, const net::RoomRequest::Result& result);

    net::RoomRequest m_request;
    xgs::ui::ObjectWeak m_wait;
    net::RoomSetup m_setup;
};

}  // namespace netscreens
