#pragma once
// What scripts (the game flow and the missions) ask of the screens: a
// screen by factory name, the loading screen, the message and mission-failed
// dialogs that write their decision into a DialogResult, and UI messages to
// every live screen. Each screen is a ScreenObject (ScreenObject.h) the
// caller holds weakly.
//
// The UI system registers its service at start-up; until it does, the
// stand-in makes no screens and decides every dialog at once with code 1
// (traced). Main thread only; a registered service outlives its users.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/handles/SmartPtr.h"
#include "framework/ui/ScreenObject.h"

namespace xgs::ui {

// A dialog's decision: decided once the player chose; code 1 yes (or OK),
// 2 no, 3 cancelled.
struct DialogResult {
    uint8_t decided = 0;
    int32_t code = 0;
};

// Style bits of a message dialog.
namespace DialogStyle {
enum : uint32_t { kFirstButton = 1, kSecondButton = 3, kCancel = 4 };
}

// A message dialog: texts by key, width in pixels, any player (-1). The
// caller keeps its answer slot in a shared handle and hands the dialog a
// weak one: the answer is written only while the caller still holds the
// slot, so a caller released while its dialog is open (a mission ended from
// outside) loses the answer instead of having freed memory written.
struct MessageDialogRecord {
    int32_t uiObjectId = 2;
    std::u16string titleKey;
    std::u16string messageKey;
    int32_t maxTextWidth = 800;
    int32_t player = -1;
    int32_t buttons = 1;
    uint32_t style = DialogStyle::kFirstButton;
    std::weak_ptr<DialogResult> result;
    // The title and message are the texts to show, not text keys (the
    // online-flow script passes texts it built).
    bool literalTexts = false;
};

// One slot summary a load read: the bytes, the load's result code (0 done,
// -3 no slot folder, -4 no file, other negative values damaged) and the
// file's modification time (100 ns units since 1601-01-01 UTC, 0 unknown).
struct SaveSlotResult {
    std::vector<uint8_t> bytes;
    int32_t code = 0;
    uint64_t fileTime = 0;
};
// The slot summaries the title load reads for the slot list: entries 0 to 3
// "COMMON.CFG", 4 to 7 "TROPHY.DAT" of slots 0 to 3; an empty entry was
// never loaded (or its slot was deleted). Main thread only.
struct SaveSlotBufferSet {
    static constexpr size_t kEntries = 8;
    std::array<std::shared_ptr<const SaveSlotResult>, kEntries> entries;
};
// Set true by a load or save screen when it starts, false when one of its
// jobs fails.
struct SaveLoadOkFlag {
    bool ok = false;
};
// The load screen: mode 0 the title (no input taken), 1 the mode select;
// the files of the mask; the slot (-1 the current one).
struct LoadScreenRecord {
    int32_t mode = 0;
    int32_t fileMask = 0;
    int32_t slot = -1;
    std::shared_ptr<SaveSlotBufferSet> buffers;
    std::shared_ptr<SaveLoadOkFlag> ok;
};
struct SaveScreenRecord {
    int32_t isFocus = 0;
    int32_t fileMask = 0;
    std::shared_ptr<SaveLoadOkFlag> ok;
    std::u16string title;
    int32_t slot = -1;
    const void* data = nullptr;
};
struct SlotSelectRecord {
    std::shared_ptr<SaveSlotBufferSet> buffers;
    bool modeFlag = false;
};

// A background scene screen: the scene file it plays, whether the skip
// input ends it and whether it closes itself when the scene ends.
struct BackgroundRecord {
    int32_t uiObjectId = 4;
    std::u16string sceneFile;
    bool skippable = false;
    bool closeAtEnd = false;
};

class ScreenService {
public:
    virtual ~ScreenService() = default;
    // Null when no screen was made.
    virtual tpk::ut::SmartPtr<ScreenObject> Create(const char16_t* factoryName);
    // A background scene made by the named factory ("UiBG_Main",
    // "UiBG_Ending"); null when none was made.
    virtual tpk::ut::SmartPtr<ScreenObject> CreateBackground(const char16_t* factoryName,
                                                             const BackgroundRecord& record);
    virtual tpk::ut::SmartPtr<ScreenObject> CreateLoading();
    virtual tpk::ut::SmartPtr<ScreenObject> CreateMessageDialog(const MessageDialogRecord& record);
    // The mission-failed dialog; the client form on a guest. The answer
    // slot is held as the message dialog's.
    virtual tpk::ut::SmartPtr<ScreenObject> CreateMissionFailed(bool client, std::weak_ptr<DialogResult> result);
    // Sends {type, value} to every live screen; true when one of them
    // answered (sets the message's answer byte).
    virtual bool SendMessage(int32_t type, int32_t value);
    // Releases every screen, the pending ones first (the system reset).
    virtual void ReleaseAll() {}
    // The screens the game-flow script opens; null when none was made.
    virtual tpk::ut::SmartPtr<ScreenObject> CreateLogoMovie(const char16_t* movieFile);
    virtual tpk::ut::SmartPtr<ScreenObject> CreateChatRestriction(int32_t type);
    virtual tpk::ut::SmartPtr<ScreenObject> CreateErrorDialog(const MessageDialogRecord& record, int32_t errorCode);
    virtual tpk::ut::SmartPtr<ScreenObject> CreateTextureDialog(const MessageDialogRecord& record,
                                                                const char16_t* image);
    virtual tpk::ut::SmartPtr<ScreenObject> CreateProcessWait(const char16_t* textKey);
    // The small "waiting for the other players" indicator of the online flow.
    virtual tpk::ut::SmartPtr<ScreenObject> CreateNetworkSync();
    virtual tpk::ut::SmartPtr<ScreenObject> CreateLoadScreen(const LoadScreenRecord& record);
    virtual tpk::ut::SmartPtr<ScreenObject> CreateSaveScreen(const SaveScreenRecord& record);
    virtual tpk::ut::SmartPtr<ScreenObject> CreateSlotSelect(const SlotSelectRecord& record);
    // The small loading indicator of the kind (0 loading, 1 saving, 2 loading mini).
    virtual tpk::ut::SmartPtr<ScreenObject> CreateSaveLoadIcon(int32_t kind);
    // The exit confirmation "UiExit": when it closes it calls answer with
    // the player's choice (true: quit). The stand-in asks nobody and answers
    // quit at once, inside the call (traced).
    virtual tpk::ut::SmartPtr<ScreenObject> CreateExit(std::function<void(bool quit)> answer);
    // The invitation screen "UiInvitation": its construction takes the
    // pending invitation (take); accepting calls accept. The stand-in takes
    // it, traces and declines.
    virtual tpk::ut::SmartPtr<ScreenObject> CreateInvitation(std::function<bool()> take,
                                                             std::function<void()> accept);
    // Message {type 11, UiScriptMessage{first, second}} to every screen.
    virtual void PostScriptMessage(int32_t first, int32_t second) {
        (void)first;
        (void)second;
    }
};

// Null gives the stand-in back.
void SetScreenService(ScreenService* service);
ScreenService& GetScreenService();

}  // namespace xgs::ui
