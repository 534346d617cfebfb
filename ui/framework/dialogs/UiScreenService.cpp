/*
 * Answers requests for screens and dialogs by creating the matching object in the UI system. Each
 * Create method translates the caller's record into the object's own parameters, creates it and
 * returns a strong reference made from the weak handle. Without a UI system these methods and
 * SendMessage fall back to the ScreenService base. Dialog answers travel back later through
 * callbacks that hold the caller's slot weakly, so the caller decides how long it wants to listen.
 */
#include "ui/framework/dialogs/UiScreenService.h"

#include <memory>
#include <string_view>

#include "ui/framework/SystemCore.h"
#include "ui/framework/dialogs/CommonDialog.h"
#include "ui/framework/dialogs/UiCommonDialog_ErrorMessage.h"
#include "ui/framework/dialogs/UiCommonDialog_Message.h"
#include "ui/framework/dialogs/UiCommonDialog_MissionFailed.h"
#include "ui/framework/dialogs/UiCommonDialog_Platform.h"
#include "ui/framework/dialogs/UiCommonDialog_ProcessWait.h"
#include "ui/framework/dialogs/UiExit.h"
#include "ui/framework/scenes/UiBG.h"
#include "ui/screens/UiLoading.h"
#include "ui/screens/UiLogoMovie.h"
#include "ui/screens/UiInvitation.h"
#include "ui/screens/UiSaveLoad.h"
#include "ui/screens/UiSlotSelect_Main.h"

namespace ui {

namespace {

using ScreenRef = tpk::ut::SmartPtr<xgs::ui::ScreenObject>;
using xgs::ui::DialogResult;
using xgs::ui::MessageDialogRecord;

constexpr uint32_t kStyleSecondButton = 0x2;
constexpr uint32_t kStyleCancel = 0x4;
constexpr int32_t kTwoButtons = 2;

// An empty key gives an empty text (no lookup).
std::u16string TextOf(const std::u16string& key) { return key.empty() ? std::u16string() : DialogText(key.c_str()); }

// The dialog's answer copied into the caller's slot, only while the caller
// still holds it.
void CopyAnswer(const std::weak_ptr<DialogResult>& slot, const Base::CommonCallbackResult& handed) {
    // Locked for the length of the copy, so the slot cannot vanish between the test and the
    // writes.
    const std::shared_ptr<DialogResult> caller = slot.lock();
    const auto* answer = handed.GetResultAs<UiCommonDialog_Message::Result>();
    if (!caller || !answer) return;
    caller->decided = answer->decided ? 1 : 0;
    caller->code = answer->answer;
}

// Shared by the message and texture dialogs. Buttons and style bits combine freely: buttons 2 with
// style 0x6 sets kYesNo, kDefaultNo and kCancelable, while style 0x4 alone sets only kCancelable.
void FillMessage(UiCommonDialog_Message::InitParam& param, const MessageDialogRecord& record) {
    param.kind = record.uiObjectId;
    // With literalTexts the key fields hold the finished text and no lookup is made.
    param.title = record.literalTexts ? record.titleKey : TextOf(record.titleKey);
    param.message = record.literalTexts ? record.messageKey : TextOf(record.messageKey);
    // A negative width becomes 0; cast directly, -1 would turn into 4294967295.
    param.maxWidth = record.maxTextWidth < 0 ? 0u : static_cast<uint32_t>(record.maxTextWidth);
    param.flags = 0;
    if (record.buttons == kTwoButtons) param.flags |= UiCommonDialog_Message::kYesNo;
    if (record.style & kStyleSecondButton) param.flags |= UiCommonDialog_Message::kDefaultNo;
    if (record.style & kStyleCancel) param.flags |= UiCommonDialog_Message::kCancelable;
    param.inputGroup = record.player;
    param.result = std::make_shared<UiCommonDialog_Message::Result>();
    // A caller that wants no answer leaves the slot empty. An empty weak pointer counts as
    // expired, so no callback is set.
    if (!record.result.expired()) {
        param.callback = [slot = record.result](const Base::CommonCallbackResult& handed, void*) {
            CopyAnswer(slot, handed);
        };
    }
}

ScreenRef Made(const xgs::ui::ObjectWeak& weak) { return weak.Lock(); }

}  // namespace

ScreenRef UiScreenService::Create(const char16_t* factoryName) {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) return ScreenService::Create(factoryName);
    xgs::ui::ObjectInitParamBase param;
    return Made(system->CreateObject(factoryName, param));
}

ScreenRef UiScreenService::CreateBackground(const char16_t* factoryName, const xgs::ui::BackgroundRecord& record) {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) return ScreenService::CreateBackground(factoryName, record);
    UiBG_Main::InitParam param;
    param.sceneFile = record.sceneFile;
    param.closeOnInput = record.skippable ? 1 : 0;
    param.closeAtEnd = record.closeAtEnd ? 1 : 0;
    // The null test comes first because a string_view must not be built from a null pointer. Any
    // other name, or none, gives UiBG_Main.
    if (factoryName && std::u16string_view(factoryName) == u"UiBG_Ending")
        return Made(system->Create<UiBG_Ending>(param));
    return Made(system->Create<UiBG_Main>(param));
}

ScreenRef UiScreenService::CreateLoading() {
    if (!xgs::ui::System::GetInstance()) return ScreenService::CreateLoading();
    return Made(::ui::CreateLoadingScreen());
}

ScreenRef UiScreenService::CreateMessageDialog(const MessageDialogRecord& record) {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) return ScreenService::CreateMessageDialog(record);
    UiCommonDialog_Message::InitParam param;
    FillMessage(param, record);
    return Made(system->Create<UiCommonDialog_Message>(param));
}

ScreenRef UiScreenService::CreateLoadScreen(const xgs::ui::LoadScreenRecord& record) {
    if (!xgs::ui::System::GetInstance()) return ScreenService::CreateLoadScreen(record);
    UiLoad_Main::InitParam param;
    param.shown = record.mode != 0 ? 1 : 0;
    param.loadMask = record.fileMask;
    param.holder = record.buffers;
    param.ok = record.ok;
    // The qualification is needed: inside this class the bare name would find the method itself
    // and not the free function in ui.
    return Made(::ui::CreateLoadScreen(param));
}

ScreenRef UiScreenService::CreateSaveScreen(const xgs::ui::SaveScreenRecord& record) {
    if (!xgs::ui::System::GetInstance()) return ScreenService::CreateSaveScreen(record);
    UiSave_Main::InitParam param;
    param.shown = record.isFocus;
    param.saveMask = record.fileMask;
    param.ok = record.ok;
    param.textKey = record.title;
    param.slot = record.slot;
    // The record is passed on only if the mask has bit 0x2000 and data is given. The screen gets
    // its own copy, so the caller may reuse its buffer at once, but that buffer must hold at least
    // kRecordSize bytes.
    if (record.data && (record.fileMask & 0x2000)) {
        const auto* bytes = static_cast<const uint8_t*>(record.data);
        param.record = std::make_shared<const std::vector<uint8_t>>(bytes, bytes + UiSlotSelect_Main::kRecordSize);
    }
    return Made(::ui::CreateSaveScreen(param));
}

ScreenRef UiScreenService::CreateSlotSelect(const xgs::ui::SlotSelectRecord& record) {
    if (!xgs::ui::System::GetInstance()) return ScreenService::CreateSlotSelect(record);
    UiSlotSelect_Main::InitParam param;
    param.holder = record.buffers;
    param.mode = record.modeFlag ? 1 : 0;
    return Made(::ui::CreateSlotSelect(param));
}

ScreenRef UiScreenService::CreateSaveLoadIcon(int32_t kind) {
    if (!xgs::ui::System::GetInstance()) return ScreenService::CreateSaveLoadIcon(kind);
    return Made(::ui::CreateSaveLoadIcon(kind));
}

ScreenRef UiScreenService::CreateLogoMovie(const char16_t* movieFile) {
    if (!xgs::ui::System::GetInstance()) return ScreenService::CreateLogoMovie(movieFile);
    // A null name becomes an empty one, since a string must not be built from a null pointer.
    return Made(::ui::CreateLogoMovie(movieFile ? movieFile : u""));
}

ScreenRef UiScreenService::CreateTextureDialog(const MessageDialogRecord& record, const char16_t* image) {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) return ScreenService::CreateTextureDialog(record, image);
    UiCommonDialog_TextureDialog::InitParam param;
    FillMessage(param, record);
    param.imagePath = image ? image : u"";
    return Made(system->Create<UiCommonDialog_TextureDialog>(param));
}

ScreenRef UiScreenService::CreateErrorDialog(const MessageDialogRecord& record, int32_t errorCode) {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) return ScreenService::CreateErrorDialog(record, errorCode);
    // Filled by hand and not by FillMessage: the texts are always looked up as keys, and buttons,
    // style and the result slot are not taken over, so no answer is written back to the record's
    // slot.
    UiCommonDialog_ErrorMessage::InitParam param;
    param.kind = record.uiObjectId;
    param.title = TextOf(record.titleKey);
    param.message = TextOf(record.messageKey);
    param.maxWidth = record.maxTextWidth < 0 ? 0u : static_cast<uint32_t>(record.maxTextWidth);
    param.inputGroup = record.player;
    param.detailCode = errorCode;
    return Made(system->Create<UiCommonDialog_ErrorMessage>(param));
}

ScreenRef UiScreenService::CreateProcessWait(const char16_t* textKey) {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) return ScreenService::CreateProcessWait(textKey);
    UiCommonDialog_ProcessWait::InitParam param;
    // A null or empty key gives a window without text; no lookup is made for it.
    param.message = textKey && *textKey ? DialogText(textKey) : std::u16string();
    // Takes the input of every pad, so the screens below stay idle until the caller closes the
    // window.
    param.takesInput = 1;
    return Made(system->Create<UiCommonDialog_ProcessWait>(param));
}

ScreenRef UiScreenService::CreateNetworkSync() {
    if (!xgs::ui::System::GetInstance()) return ScreenService::CreateNetworkSync();
    return Made(::ui::CreateSyncIndicator());
}

ScreenRef UiScreenService::CreateMissionFailed(bool client, std::weak_ptr<DialogResult> result) {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) return ScreenService::CreateMissionFailed(client, result);
    // The client's variant gets neither a result nor a callback, so the caller's slot stays as it
    // was.
    if (client) {
        UiCommonDialog_MissionFailed_Client::InitParam param;
        return Made(system->Create<UiCommonDialog_MissionFailed_Client>(param));
    }
    UiCommonDialog_MissionFailed::InitParam param;
    param.result = std::make_shared<MissionFailedResult>();
    // Only the weak pointer moves into the callback: the dialog does not keep the slot alive, and
    // an answer that comes after the caller let go is dropped.
    param.callback = [slot = std::move(result)](const MissionFailedResult* answer, void*) {
        const std::shared_ptr<DialogResult> caller = slot.lock();
        if (!caller || !answer) return;
        caller->decided = answer->decided;
        caller->code = answer->answer;
    };
    return Made(system->Create<UiCommonDialog_MissionFailed>(param));
}

ScreenRef UiScreenService::CreateExit(std::function<void(bool quit)> answer) {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    // The function is moved here or into the parameters below, never both, because this branch
    // returns.
    if (!system) return ScreenService::CreateExit(std::move(answer));
    UiExit::InitParam param;
    param.answer = std::move(answer);
    return Made(system->Create<UiExit>(param));
}

ScreenRef UiScreenService::CreateInvitation(std::function<bool()> take, std::function<void()> accept) {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) return ScreenService::CreateInvitation(std::move(take), std::move(accept));
    UiInvitation::InitParam param;
    param.take = std::move(take);
    param.accept = std::move(accept);
    return Made(system->Create<UiInvitation>(param));
}

ScreenRef UiScreenService::CreateChatRestriction(int32_t type) {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) return ScreenService::CreateChatRestriction(type);
    UiCommonDialog_ChatRestriction::InitParam param;
    param.value = type;
    return Made(system->Create<UiCommonDialog_ChatRestriction>(param));
}

bool UiScreenService::SendMessage(int32_t type, int32_t value) {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) return ScreenService::SendMessage(type, value);
    xgs::ui::UiMessage message;
    message.target = value;
    system->SendMessage(static_cast<uint32_t>(type), &message);
    // The message lives on the stack and is read as soon as the call returns, so only an answer
    // given during the call counts. The value travels as the message's target.
    return message.answered != 0;
}

void UiScreenService::ReleaseAll() {
    // Clears the whole UI system, not just the objects created through this service.
    if (xgs::ui::System* system = xgs::ui::System::GetInstance()) system->Clear();
}

void UiScreenService::PostScriptMessage(int32_t first, int32_t second) {
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    // Without a UI system the message is dropped silently; the caller gets no sign of it.
    if (!system) return;
    xgs::ui::UiScriptMessage message;
    message.first = first;
    message.second = second;
    system->SendMessage(xgs::ui::kUiMessageScript, &message);
}

UiScreenService& GetUiScreenService() {
    // Built on the first call; the language guarantees that this happens once even if several
    // threads arrive together.
    static UiScreenService service;
    return service;
}

}  // namespace ui
