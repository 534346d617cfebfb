#pragma once
// The scripts' screen service of the UI layer (xgs::ui::ScreenService):
// screens by factory name, broadcast messages and the system reset reach the
// process's UI system, and the message, texture, error and wait dialogs are
// made there from the scripts' records:
// - message and texture dialogs: title and message looked up by key; two
//   buttons (Yes and No) for buttons 2; style bit 0x2 selects No at opening,
//   0x4 lets cancel answer; the player is the input group; the answer lands
//   in the caller's DialogResult as {decided, code} while the caller still
//   holds its slot (the dialog keeps a shared record of its own, copied into
//   the caller's slot only through the slot's weak handle);
// - the error dialog: the message by key and the error code as its detail
//   code; the wait dialog: the text of the key at (0, 0), taking the input;
// - the mission-failed dialog (its client form for an online guest, which
//   never answers): Retry lands as code 1, Exit as 2, in the caller's slot
//   as a message dialog's answer does;
// - the exit question (UiExit), whose answer goes to the caller's callback;
// - the chat-restriction notice, closed as it is made.
// - the load and save screens, the slot list and the loading icon
//   (ui/screens): the title's load takes no input, the others do;
// - the logo movie (ui/screens/UiLogoMovie.h) of the path given.
// Rows the UI layer does not build yet keep the stand-in's answers; without
// a UI system every row answers as the stand-in does.
//
// Registered by the start-up row "UI layer 3" once the system exists and
// taken back when the system is deleted (UiStartup.h). Main thread only.
#include "framework/ui/ScreenService.h"

namespace ui {

class UiScreenService final : public xgs::ui::ScreenService {
public:
    tpk::ut::SmartPtr<xgs::ui::ScreenObject> Create(const char16_t* factoryName) override;
    // "UiBG_Ending" makes the ending scene, any other name a UiBG_Main; the
    // record's skippable and close-at-end switches become the scene's.
    tpk::ut::SmartPtr<xgs::ui::ScreenObject> CreateBackground(const char16_t* factoryName,
                                                              const xgs::ui::BackgroundRecord& record) override;
    // The loading screen with its tips (ui/screens/UiLoading.h).
    tpk::ut::SmartPtr<xgs::ui::ScreenObject> CreateLoading() override;
    tpk::ut::SmartPtr<xgs::ui::ScreenObject> CreateMessageDialog(const xgs::ui::MessageDialogRecord& record) override;
    tpk::ut::SmartPtr<xgs::ui::ScreenObject> CreateTextureDialog(const xgs::ui::MessageDialogRecord& record,
                                                                 const char16_t* image) override;
    tpk::ut::SmartPtr<xgs::ui::ScreenObject> CreateErrorDialog(const xgs::ui::MessageDialogRecord& record,
                                                               int32_t errorCode) override;
    tpk::ut::SmartPtr<xgs::ui::ScreenObject> CreateProcessWait(const char16_t* textKey) override;
    tpk::ut::SmartPtr<xgs::ui::ScreenObject> CreateNetworkSync() override;
    tpk::ut::SmartPtr<xgs::ui::ScreenObject> CreateMissionFailed(bool client,
                                                                 std::weak_ptr<xgs::ui::DialogResult> result) override;
    tpk::ut::SmartPtr<xgs::ui::ScreenObject> CreateExit(std::function<void(bool quit)> answer) override;
    // The invitation screen (UiInvitation, ui/screens).
    tpk::ut::SmartPtr<xgs::ui::ScreenObject> CreateInvitation(std::function<bool()> take,
                                                              std::function<void()> accept) override;
    tpk::ut::SmartPtr<xgs::ui::ScreenObject> CreateChatRestriction(int32_t type) override;
    tpk::ut::SmartPtr<xgs::ui::ScreenObject> CreateLoadScreen(const xgs::ui::LoadScreenRecord& record) override;
    tpk::ut::SmartPtr<xgs::ui::ScreenObject> CreateSaveScreen(const xgs::ui::SaveScreenRecord& record) override;
    tpk::ut::SmartPtr<xgs::ui::ScreenObject> CreateSlotSelect(const xgs::ui::SlotSelectRecord& record) override;
    tpk::ut::SmartPtr<xgs::ui::ScreenObject> CreateSaveLoadIcon(int32_t kind) override;
    tpk::ut::SmartPtr<xgs::ui::ScreenObject> CreateLogoMovie(const char16_t* movieFile) override;
    bool SendMessage(int32_t type, int32_t value) override;
    void ReleaseAll() override;
    void PostScriptMessage(int32_t first, int32_t second) override;
};

// The process's instance.
UiScreenService& GetUiScreenService();

}  // namespace ui
