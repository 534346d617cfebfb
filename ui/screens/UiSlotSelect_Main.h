#pragma once
// The save-slot list: the first player picks one of four slots to continue
// a saved game, starts a new game in an empty slot after typing a nickname,
// renames a saved slot (X) or deletes a slot (Y). A side panel
// (UiSlotSelect_Description, "app:/Menu/ModeSelectWindow.tpo") shows the
// highlighted slot's description. The rows come from the slot summaries the
// title load read (SaveSlotBufferSet: "COMMON.CFG" and "TROPHY.DAT" of each
// slot): both read and the first neither without folder (-3) nor without
// file (-4): saved when both codes are 0, else damaged; otherwise empty.
// A saved row shows the nickname of the record (only from a 3452-byte
// record, at byte 2228, at most 16 units before its terminator), its play
// time (the "FrameCount" counter of the achievement image, frames at 60 a
// second, capped at 999:59:59) and its save time (the file's modification
// time in local time).
//
// Choosing a saved row loads its record into the game data (the chosen slot
// becomes the current one, the counters come from its "TROPHY.DAT", the
// record is brought to the current version and the bindings re-applied)
// and closes every ordinary screen with result 0; a damaged row only says
// so. A new game asks for a nickname (16 characters), confirms it, empties
// the slot's folder (polled, the list waits), saves the options and
// counters of the slot (0x102) and reloads its summaries, then closes with
// result 0. A rename writes the new nickname into a copy of the slot's
// record and saves that copy (0x2000); the list stays. A deletion asks (No
// preselected, cancel allowed) and empties the folder: on a code of 0 or
// more the row becomes empty and its summaries are released; otherwise
// "Contents_SaveFailed" is shown and row and summaries stay. Cancel closes
// with result 1 in mode 0 and does nothing in mode 1 (an invitation).
// Decide and cancel are read from the repeat word of player 1's input.
//
// Threads: main thread (Draw on the render thread). Owned by the UI system
// core; the screen closes its panel, header and footer with itself. Units:
// frame pixels of the menu space, seconds.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "flow/host/FlowSaveLink.h"
#include "framework/ui/ScreenService.h"
#include "ui/framework/UiCursor_Model.h"
#include "ui/framework/UiFrame.h"
#include "ui/framework/UiTransition.h"

class UiSlotSelect_Main;

class UiSlotSelect_Description final : public UiFrame_Model {
public:
    static constexpr const char16_t* kWindowFile = u"app:/Menu/ModeSelectWindow.tpo";
    struct InitParam : InitParamBase {
        float leftX = -415.0f, topY = 25.0f, lowerRowOffset = 45.0f, rowPitch = 60.0f;
    };
    explicit UiSlotSelect_Description(InitParamBase& param);
    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;
    void SetDescription(const std::u16string& text, int32_t row);
    const std::u16string& GetDescription() const { return m_text; }
    int32_t GetRow() const { return m_row; }
    // The window's tab parts "Tab_LT", "Tab_RT", "Tab_LB", "Tab_RB" (-1
    // where the model has none), and where a draw puts tab i now: beside
    // the highlighted row, in the panel's pixels.
    int32_t GetTabNode(int32_t tab) const { return m_tabs[tab]; }
    std::array<float, 2> TabPlace(int32_t tab) const;

private:
    UiTransition_Transform m_transition;
    std::u16string m_text;
    InitParam m_layout;
    int32_t m_row = 0;
    int32_t m_tabs[4] = {-1, -1, -1, -1};
};

class UiSlotSelect_Main final : public UiFrame_Transparent {
public:
    static constexpr int32_t kSlots = 4;
    static constexpr int32_t kNicknameLength = 16;
    static constexpr size_t kNicknameOffset = 2228;
    static constexpr size_t kRecordSize = 3452;
    static constexpr int32_t kFirstCounter = 50;
    static constexpr int32_t kCounterCount = 250;
    static constexpr uint32_t kPlayTimeCap = 215999941;

    enum RowState : int32_t { kEmpty = 0, kSaved = 1, kDamaged = 2 };
    struct SlotRow {
        std::u16string label;
        std::u16string description;
        int32_t state = kEmpty;
    };

    struct InitParam : InitParamBase {
        std::shared_ptr<xgs::ui::SaveSlotBufferSet> holder;  // may be empty: four empty rows
        int32_t mode = 0;                                    // 1 invitation, anything else 0
    };

    explicit UiSlotSelect_Main(InitParamBase& param);
    ~UiSlotSelect_Main() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;
    void OnCloseRequest() override {}

    // Hours, minutes and seconds of a frame count (60 a second), 999:59:59
    // from kPlayTimeCap frames on.
    static std::array<int32_t, 3> PlayTime(uint32_t frames);
    // The nickname of a saved record: empty unless the record has
    // kRecordSize bytes; at most kNicknameLength units, up to its terminator.
    static std::u16string NicknameOf(const std::vector<uint8_t>& record);

    const SlotRow& Row(int32_t slot) const { return m_rows[static_cast<size_t>(slot)]; }
    int32_t GetMode() const { return m_mode; }
    UiCursor_Model& Cursor() { return m_cursor; }
    bool IsWaitingForSave() const { return m_saveWait; }
    bool IsWaitingForLoad() const { return m_loadWait; }
    bool IsWaitingForDeletion() const { return m_deleteWait || m_newGameDelete != nullptr; }
    const std::u16string& Nickname() const { return m_nickname; }
    const xgs::ui::ObjectWeak& Description() const { return m_description; }
    const xgs::ui::ObjectWeak& Footer() const { return m_footer; }

private:
    static void OnDecided(ui::CursorBase::Item* item, void* context);
    static void OnKeyboard(const ui::Base::CommonCallbackResult& result, void* context);
    void BuildRow(int32_t slot);
    void MakeEmpty(int32_t slot);
    void Choose(int32_t slot);
    void OpenKeyboard(bool rename, const std::u16string& initial);
    void Confirmed(bool rename);
    void StartNewGameSave();
    void StartRename();
    void AskDelete(int32_t slot);
    void Deleted(int32_t slot, int32_t code);
    void StartReload();
    void ShowRow(int32_t slot);
    int32_t CurrentSlot() const;

    InitParam m_record;
    int32_t m_mode = 0;
    UiCursor_Model m_cursor;
    xgs::ui::ObjectWeak m_description;
    xgs::ui::ObjectWeak m_header;
    xgs::ui::ObjectWeak m_footer;
    xgs::ui::ObjectWeak m_save;
    xgs::ui::ObjectWeak m_load;
    std::array<SlotRow, kSlots> m_rows;
    UiTransition_Transform m_transition;
    std::u16string m_nickname;
    bool m_saveWait = false;
    bool m_loadWait = false;
    bool m_deleteWait = false;
    bool m_closeAfterReload = true;
    uint64_t m_serial = 0;
    int32_t m_pendingSlot = 0;
    std::unique_ptr<FlowSaveRequest> m_newGameDelete;
    std::unique_ptr<FlowSaveRequest> m_slotDelete;
};

namespace ui {
// The slot list as the script service makes it; empty without a UI system.
xgs::ui::ObjectWeak CreateSlotSelect(UiSlotSelect_Main::InitParam& param);
// Hands the "ui_slotselect" factory (four rows of no summaries) to the
// screen table.
bool ProvideSlotSelectFactory();
}  // namespace ui
