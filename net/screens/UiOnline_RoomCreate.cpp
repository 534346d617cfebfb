/*
 * Starts room requests for a screen that derives from it and turns their results into dialogs.
 * CreateRoom and JoinRoom start the one request held here and open a wait dialog; on completion
 * the static callback closes that dialog, calls the derived screen's OnRoomRequestDone and resets
 * the request. The screen can pass the result on to ShowRequestFailure, or end itself through
 * ShowEndingMessage. Only one request runs at a time, which both starters check first.
 */
#include "net/screens/UiOnline_RoomCreate.h"

#include "net/screens/UiOnlineLobby_SettingBase.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/dialogs/UiCommonDialog_ErrorMessage.h"
#include "ui/framework/dialogs/UiCommonDialog_Message.h"
#include "ui/framework/dialogs/UiCommonDialog_ProcessWait.h"

namespace netscreens {

namespace {

constexpr uint32_t kRequestMessageWidth = 1200;

}  // namespace

UiOnline_RoomCreate::UiOnline_RoomCreate() {
    m_setup.settings.SetDefaults();
    m_request.SetCallback(&OnRequestFinished, this);
}

UiOnline_RoomCreate::~UiOnline_RoomCreate() {
    m_wait.Reset();
    // Cleared before the reset, so no result can reach OnRoomRequestDone when the derived screen
    // is already destroyed.
    m_request.SetCallback(nullptr, nullptr);
    m_request.Reset();
}

void UiOnline_RoomCreate::OpenWaitDialog(xgs::ui::SystemCore* core, const char16_t* key) {
    // Without a core the request simply runs on with no dialog.
    if (!core) return;
    UiCommonDialog_ProcessWait::InitParam wait;
    wait.message = SettingText(key);
    // The screen below takes no input while the request runs.
    wait.takesInput = 1;
    m_wait = core->Create<UiCommonDialog_ProcessWait>(wait);
}

bool UiOnline_RoomCreate::CreateRoom(xgs::ui::SystemCore* core, bool chat, bool userText) {
    if (IsRequesting()) return false;
    if (!m_request.Create(m_setup, chat, userText)) {
        // IsRequesting goes by the job, so a failed start is reset or it could block the next one.
        m_request.Reset();
        return false;
    }
    OpenWaitDialog(core, u"RoomCreate_Join");
    return true;
}

bool UiOnline_RoomCreate::JoinRoom(xgs::ui::SystemCore* core, const net::LobbyInfo::RoomInfoPtr& room, bool chat,
                                   bool userText) {
    if (IsRequesting()) return false;
    if (!m_request.Join(room, chat, userText, -1)) {
        m_request.Reset();
        return false;
    }
    OpenWaitDialog(core, u"RoomCreate_Join");
    return true;
}

void UiOnline_RoomCreate::OnRequestFinished(void* user, const net::RoomRequest::Result& result) {
    auto* self = static_cast<UiOnline_RoomCreate*>(user);
    if (!self) return;
    // Closed by other means before: the result is still reported.
    ui::CloseAndRelease(self->m_wait);
    // The handler runs before the reset, so it must leave this object alive and must not start the
    // next request itself.
    self->OnRoomRequestDone(result);
    self->m_request.Reset();
}

const char16_t* UiOnline_RoomCreate::ErrorTextKey(int32_t code) {
    switch (code) {
    case net::RoomRequest::kFailed:
        return u"OnlineError_RoomError";
    case net::RoomRequest::kRefused:
        return u"OnlineError_RoomFull";
    case net::RoomRequest::kNoPackage:
        return u"Lobby_NotHaveContents";
    default:
        return u"";
    }
}

// True means the result was a failure, not that a dialog opened: with no core it still returns
// true.
bool UiOnline_RoomCreate::ShowRequestFailure(xgs::ui::SystemCore* core, const net::RoomRequest::Result& result) {
    switch (result.code) {
    case net::RoomRequest::kFailed:
    case net::RoomRequest::kRefused:
    case net::RoomRequest::kNoPackage:
        ShowRequestError(core, result.code, result.error);
        return true;
    default:
        return false;
    }
}

xgs::ui::ObjectWeak UiOnline_RoomCreate::ShowEndingMessage(xgs::ui::SystemCore* core, const xgs::ui::ObjectWeak& screen,
                                                          const char16_t* key, int32_t code) {
    if (!core) return {};
    UiCommonDialog_Message::InitParam message;
    message.kind = ui::Base::kKindScreen;
    message.message = SettingText(key);
    message.maxWidth = kRequestMessageWidth;
    // The answer can come after the screen has gone, so the lambda holds a weak handle. The lock
    // keeps the screen alive through EndOnline, and the cast gives null for a lost screen; the
    // screens are closed with the code either way.
    message.callback = [screen, code](const ui::Base::CommonCallbackResult&, void*) {
        const xgs::ui::ObjectHandle keep = screen.Lock();
        if (auto* self = dynamic_cast<UiOnline_RoomCreate*>(keep.Get())) self->EndOnline();
        ui::CloseScreensWithResult(code);
    };
    return core->Create<UiCommonDialog_Message>(message);
}

void UiOnline_RoomCreate::ShowRequestError(xgs::ui::SystemCore* core, int32_t code, int32_t error) {
    if (!core) return;
    // A kFailed with error 7 opens the error box with detail 7; with error 0, or for kRefused
    // whatever its error, the plain message is used.
    if (code != net::RoomRequest::kRefused && error != 0) {
        // This platform has no system dialog for an error's details, so the
        // error box says what failed and carries the error value behind its
        // details button, rather than leaving the player without a word.
        UiCommonDialog_ErrorMessage::InitParam box;
        box.kind = ui::Base::kKindScreen;
        box.message = SettingText(ErrorTextKey(code));
        box.maxWidth = kRequestMessageWidth;
        box.detailCode = error;
        core->Create<UiCommonDialog_ErrorMessage>(box);
        return;
    }
    UiCommonDialog_Message::InitParam message;
    message.kind = ui::Base::kKindScreen;
    message.message = SettingText(ErrorTextKey(code));
    message.maxWidth = kRequestMessageWidth;
    core->Create<UiCommonDialog_Message>(message);
}

}  // namespace netscreens
