#pragma once
// The base of the screens on which a player edits a room's conditions (the
// create-room screen, later the search filter and the host's room setting
// screens): a column of setting rows as buttons in a window on the left, a
// description panel on the right whose value fields show each row's value,
// a title bar and a control-help bar. Decide on a row runs the row's handler
// at once (most rows open a chooser), cancel runs the screen's Cancel. The
// base also opens the choosers the screens share: the slot-count dialog,
// the two-choice switches and the headquarters' mission and difficulty
// selectors.
//
// Layout: rows 56 apart and 48 high (a two-line row takes 112), as wide as
// the window less 20; the window "app:/Menu/Window04.tpo" at (-350, -275),
// 400 wide, as high as the screen says, placed at x -200 and the screen's
// height in the menu space, depth -800, sliding in from 400 to the left;
// the panel 700 wide at x 200 sliding in from the right. Everything is kind
// 2 (closed by the group close) on layer 3.
//
// Threads: construction, Update and the choosers on the main thread; Draw on
// the render thread after the frame's updates (ui::FrameBase). The screen
// keeps weak handles to its panel and bars and none to the choosers, whose
// callbacks reach it through the weak handle they were given. Units: frame
// pixels.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "net/sync/ChatPhrases.h"
#include "ui/framework/UiCursorSlot.h"
#include "ui/framework/UiCursor_Model.h"
#include "ui/framework/UiFrame.h"
#include "ui/framework/UiTransition.h"

namespace netscreens {

enum SettingRowKind : int32_t { kRowButton = 0, kRowValue = 1, kRowTwoLines = 2 };

class UiOnlineLobby_SettingBase;

// One setting line. The handler runs on decide with code 0.
struct SettingRow {
    using Handler = void (*)(int32_t code, UiOnlineLobby_SettingBase& owner);
    int32_t kind = kRowValue;
    int32_t index = 0;
    int32_t rect[4] = {};  // x, y, width, height in the window
    Handler handler = nullptr;
};

// A row as the screens list them: label key, decide handler, kind and
// place in the window (width and height those of every row).
struct SettingRowSpec {
    const char16_t* key;
    SettingRow::Handler handler;
    int32_t kind, x, y;
};

// The corner model that outlines a value field: "app:/Menu/SelectBase.tpo"
// with its corners "LT", "RT", "LB", "RB" moved to the field and the colour
// written into "prog_control_color". A missing or invalid file is traced
// once ("invalid TPO data") and draws nothing.
class SelectionBox {
public:
    static constexpr const char16_t* kFile = u"app:/Menu/SelectBase.tpo";
    static constexpr float kCornerScale = 25.0f;
    void Load(const char* owner);
    bool HasModel() const { return m_slot.HasModel(); }
    void Draw(xgl::gs::Context& context, const float rect[4], const float colour[4]);

private:
    UiCursor_File m_file;
    UiCursor_ModelSlot m_slot;
};

class UiOnlineLobby_SettingBaseDescription : public UiFrame_Model {
public:
    static constexpr const char16_t* kWindowFile = u"app:/Menu/Window04.tpo";
    static constexpr int32_t kWidth = 700;
    static constexpr float kTextScale = 0.9f;

    struct InitParam : InitParamBase {
        float height = 0.0f;
        float y = 0.0f;  // the panel's vertical place in the menu space
    };

    // One value field: its rectangle (x 6, the row's y + 4, the panel's width
    // less 12, the row's height) and its text; a two-line field has a
    // second text one row height lower.
    struct Field {
        float rect[4] = {};
        std::u16string text;
        std::u16string second;
        bool twoLines = false;
        int32_t row = 0;
        float rowY = 0.0f;  // the field's y before any scroll
    };

    explicit UiOnlineLobby_SettingBaseDescription(InitParamBase& param);

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;

    void AddField(const SettingRow& row, const std::u16string& text);
    // Nothing for an index without a field.
    void SetFieldText(int32_t index, const std::u16string& text, const std::u16string* second);
    void SetCurrent(int32_t row) { m_current = row; }
    int32_t GetCurrent() const { return m_current; }
    const std::vector<Field>& GetFields() const { return m_fields; }
    // The fields moved up by the rows' scroll (frame pixels).
    void SetScroll(int32_t scroll);

private:
    std::vector<Field> m_fields;
    int32_t m_current = 0;
    SelectionBox m_box;
    UiTransition_Transform m_transition;
};

class UiOnlineLobby_SettingBase : public UiFrame_Model {
public:
    static constexpr const char16_t* kWindowFile = u"app:/Menu/Window04.tpo";
    static constexpr int32_t kWidth = 400;
    static constexpr int32_t kRowStep = 56;
    static constexpr int32_t kRowHeight = 48;
    static constexpr int32_t kButtonWidth = 380;
    static constexpr float kButtonScale = 25.0f;

    // Chooser results as the screens read them: a switch's choice (1 first,
    // 2 second, 3 cancelled), the slot counts, a selector's value.
    using SwitchHandler = void (*)(UiOnlineLobby_SettingBase& screen, int32_t choice);
    using SlotHandler = void (*)(UiOnlineLobby_SettingBase& screen, int32_t publicSlots, int32_t privateSlots);
    using ValueHandler = void (*)(UiOnlineLobby_SettingBase& screen, int32_t value);
    // The two fixed phrases (category, index each) as the phrase screen
    // decided them; not called when it was cancelled.
    using PhraseHandler = void (*)(UiOnlineLobby_SettingBase& screen, const int32_t phrases[4]);

    UiOnlineLobby_SettingBase(InitParamBase& param, float y, int32_t height);
    ~UiOnlineLobby_SettingBase() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;
    // Closes the panel and the bars with the screen.
    void OnCloseRequest() override;

    // The screen's own answers to cancel and to a changed setting.
    virtual void Cancel() = 0;
    virtual void Refresh() = 0;

    // Appends a row with its button (label of the key) and, for kinds 1 and
    // 2, its value field; returns its index.
    int32_t AddRow(int32_t kind, int32_t x, int32_t y, int32_t width, int32_t height, const char16_t* labelKey,
                   SettingRow::Handler handler);
    // The rows in order, each the window's width less 20 wide and 48 high.
    void AddRows(std::span<const SettingRowSpec> rows);
    void SetTitle(const char16_t* key, float xOffset);
    void SetControlDescription(const char16_t* key, float xOffset);
    // "Sys_Control_Description" with the pad's scheme, else
    // "Sys_Control_KeyboardDescription".
    void SetPlainControlDescription(float xOffset);
    void SetRowValue(int32_t row, const std::u16string& text, const std::u16string* second = nullptr);
    // Enables or disables a row: the cursor skips a disabled one and its
    // button draws inactive.
    void SetRowEnabled(int32_t row, bool enabled);
    // Selects the row and highlights its field.
    void SelectRow(int32_t row);
    // How far the rows are scrolled up: a row whose lower edge lies below
    // the window (the create-room screen's last row stands at 620 in a
    // window 615 high) scrolls the column up until it shows, one above its
    // top scrolls it back; 0 while the selected row fits.
    int32_t GetScroll() const { return m_scroll; }

    // The choosers. Each is made under the screen's core with the screen's
    // weak handle; its answer reaches the handler only while the screen
    // lives.
    void OpenSlotCountDialog(int32_t publicSlots, int32_t privateSlots, SlotHandler handler);
    void OpenMissionSelect(int32_t mission, ValueHandler handler);
    void OpenDifficultySelect(int32_t difficulty, ValueHandler handler);
    void OpenChatSwitch(const char16_t* messageKey, int32_t current, SwitchHandler handler);
    void OpenUgcSwitch(const char16_t* messageKey, int32_t current, SwitchHandler handler);
    void OpenWeaponLimitSwitch(int32_t current, SwitchHandler handler);
    void OpenArmorLimitSwitch(int32_t current, SwitchHandler handler);
    // The fixed-phrase screen over the two phrases (category, index each).
    void OpenPhraseSelect(const int32_t phrases[4], PhraseHandler handler);
    // A fixed phrase's text: "Online_Phrase_None"'s for category -1 or a
    // phrase the room phrase table lacks.
    std::u16string PhraseText(int32_t category, int32_t index) const;

    // What the screens share besides the choosers, each under the screen's
    // core and answering only while the screen lives:
    // - the soft keyboard (kind 2, any player) with its title, initial
    //   text and length limit; a confirmed text goes to the handler, a
    //   cancelled one nowhere; false when it could not be made or one is
    //   open already;
    // - a message with an OK button (empty title, width 1200);
    // - the leave question (Yes and No, No first, B allowed): Yes runs the
    //   handler, No and B leave the screen as it was.
    using TextHandler = void (*)(UiOnlineLobby_SettingBase& screen, const std::u16string& text);
    using ScreenHandler = void (*)(UiOnlineLobby_SettingBase& screen);
    bool OpenKeyboard(const std::u16string& title, const std::u16string& initial, int32_t maxLength,
                      TextHandler handler);
    void ShowMessage(const std::u16string& text);
    void AskToLeave(const char16_t* messageKey, ScreenHandler onYes);

    const std::vector<SettingRow>& GetRows() const { return m_rows; }
    const UiCursor_Model& GetCursor() const { return m_cursor; }
    UiCursor_Model& Cursor() { return m_cursor; }
    // The highlighted row (-1 without one).
    int32_t GetCurrentRow() const;
    const xgs::ui::ObjectWeak& GetDescription() const { return m_description; }
    const xgs::ui::ObjectWeak& GetTitleBar() const { return m_title; }
    const xgs::ui::ObjectWeak& GetControlBar() const { return m_control; }

private:
    // The cursor button of a row before the scroll, frame pixels.
    static ui::CursorBase::Rect ButtonRect(const SettingRow& row);
    void OpenSwitch(const std::u16string& message, const char16_t* first, const char16_t* second, int32_t current,
                    int32_t layout, SwitchHandler handler);
    // Scrolls the rows (their buttons and fields) so that the selected one
    // shows in the window.
    void ScrollToCurrentRow();

    int32_t m_height = 0;
    int32_t m_scroll = 0;
    UiCursor_Model m_cursor;
    UiTransition_Transform m_transition;
    xgs::ui::ObjectWeak m_description;
    xgs::ui::ObjectWeak m_title;
    xgs::ui::ObjectWeak m_control;
    xgs::ui::ObjectWeak m_keyboard;
    std::vector<SettingRow> m_rows;
    net::RoomPhraseTableHandle m_phraseTable;
};

// The text of a key in the current language (empty for a missing key).
std::u16string SettingText(const char16_t* key);

}  // namespace netscreens
