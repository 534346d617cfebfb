#pragma once
// The screen on which a room's host picks the room's two fixed phrases from
// the room phrase table, and its parts:
// - UiRoomPhrase_Main: a menu of three buttons (phrase 1, phrase 2, OK) with
//   a caption, a category list, a phrase list and a summary beside it. It
//   reports once (decided 1 on OK, 0 on cancel, both with the phrases as they
//   stand) and closes with its parts.
// - UiRoomPhrase_Window: a scrolling list of phrase texts in a window; list 0
//   is the categories (row value 0 "no phrase", then category i + 1), list
//   c > 0 the phrases of category c (row value = index), -1 empty. It takes
//   the input only when asked and gives it up with every decide or cancel.
// - UiRoomPhrase_Title: the caption, as wide as its text.
// - UiRoomPhrase_Description: the summary, rows of (label, text).
//
// A phrase is (category, index); category -1 is "no phrase". Editing a slot:
// menu -> category list -> phrase list -> menu. Cancelling the category list
// puts the slot back as it was when its editing began; cancelling the
// phrase list goes back to the categories with the chosen category kept.
//
// Threads: made, updated and answered on the main thread (callbacks run
// inside the windows' and the screen's Update); drawn on the render thread.
// The screen holds weak handles to its parts; the windows answer it through
// a weak handle of the screen. Units: menu-space pixels.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "net/sync/ChatPhrases.h"
#include "ui/framework/UiCursor_Model.h"
#include "ui/framework/UiCursor_Panel.h"
#include "ui/framework/UiFrame.h"
#include "ui/framework/UiScrollIndicator.h"
#include "ui/framework/UiTransition.h"
#include "ui/framework/dialogs/CommonDialog.h"

namespace netscreens {

class UiRoomPhrase_Window : public UiFrame_Model {
public:
    static constexpr const char16_t* kWindowFile = u"app:/Menu/Window07.tpo";
    static constexpr const char16_t* kCursorFile = u"app:/Menu/PanelButton01.tpo";
    static constexpr int32_t kRowHeight = 32;
    static constexpr int32_t kFirstRowY = 40;
    // The band rows show in: from this far below the top to this far above
    // the bottom.
    static constexpr int32_t kBandInset = 40;
    static constexpr int32_t kCategoryList = 0;
    static constexpr int32_t kEmptyList = -1;
    enum Code : int32_t { kCancelled = 0, kMoved = 1, kDecided = 2 };

    struct Result {
        int32_t code = kCancelled;
        int32_t value = 0;
    };
    struct InitParam : InitParamBase {
        int32_t rect[4] = {};  // x, y, width, height
        float tx = 0.0f;       // the window's place in the menu space
        float ty = 0.0f;
        std::u16string caption;
        ui::DialogCallback callback;
        void* context = nullptr;
    };
    struct Row {
        std::u16string text;
        int32_t value = 0;
        int32_t y = 0;  // unscrolled
    };

    explicit UiRoomPhrase_Window(InitParamBase& param);
    ~UiRoomPhrase_Window() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;

    // Fills the rows of a list and puts the cursor on the row of index
    // `selection`, clamped to the rows; scrolls to it at once.
    void SetList(int32_t id, int32_t selection);
    // The window takes the input at its next update.
    void RequestActivation() { m_activate = true; }

    int32_t GetListId() const { return m_listId; }
    const std::vector<Row>& GetRows() const { return m_rows; }
    // The value of the row under the cursor, -1 without rows.
    int32_t GetCursorValue() const;
    int32_t GetCursorRow() const { return m_rows.empty() ? -1 : m_cursor.GetIndex(); }
    bool HasInput() const { return (GetFlags() & kInput) != 0; }
    float GetScroll() const { return m_scroll; }
    // The offset that shows the cursor's whole row in the band.
    float ScrollTarget() const;

private:
    void Report(int32_t code, int32_t value);
    void PlaceRows();

    UiTransition_Transform m_transition;
    net::RoomPhraseTableHandle m_table;
    int32_t m_listId = kEmptyList;
    int32_t m_selection = 0;
    std::u16string m_caption;
    std::vector<Row> m_rows;
    UiCursor_SlidePanelCursor m_cursor;
    ui::DialogCallback m_callback;
    void* m_context = nullptr;
    int32_t m_lastReported = -1;
    bool m_activate = false;
    float m_scroll = 0.0f;
    bool m_indicatorShown = false;
    UiScrollIndicator m_indicator;
};

class UiRoomPhrase_Title : public UiFrame_Model {
public:
    struct InitParam : InitParamBase {
        float position[4] = {-160.0f, -150.0f, 0.0f, 1.0f};
        float tx = 0.0f;
        float ty = 0.0f;
    };
    explicit UiRoomPhrase_Title(InitParamBase& param);
    ~UiRoomPhrase_Title() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;
    // The frame becomes the text's size + (48, 24) at the position.
    void SetText(const std::u16string& text);
    const std::u16string& GetText() const { return m_text; }

private:
    UiTransition_Transform m_transition;
    float m_position[4] = {};
    std::u16string m_text;
};

class UiRoomPhrase_Description : public UiFrame_Model {
public:
    struct InitParam : InitParamBase {
        int32_t rect[4] = {};
        float tx = 0.0f;
        float ty = 0.0f;
    };
    explicit UiRoomPhrase_Description(InitParamBase& param);
    ~UiRoomPhrase_Description() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;
    void ClearRows() { m_rows.clear(); }
    void AddRow(std::u16string label, std::u16string text) { m_rows.emplace_back(std::move(label), std::move(text)); }
    const std::vector<std::pair<std::u16string, std::u16string>>& GetRows() const { return m_rows; }

private:
    UiTransition_Transform m_transition;
    std::vector<std::pair<std::u16string, std::u16string>> m_rows;
};

class UiRoomPhrase_Main : public UiFrame_Transparent {
public:
    static constexpr int32_t kSlots = 2;
    static constexpr int32_t kEntryOk = 2;

    struct Phrase {
        int32_t category = -1;
        int32_t index = 0;
        bool operator==(const Phrase&) const = default;
    };
    struct Result {
        uint8_t decided = 0;
        int32_t category1 = -1;
        int32_t index1 = 0;
        int32_t category2 = -1;
        int32_t index2 = 0;
    };
    struct InitParam : InitParamBase {
        Phrase phrases[kSlots];
        ui::DialogCallback callback;
        void* context = nullptr;
    };
    enum State : int32_t { kStateMenu = 0, kStateCategory = 1, kStatePhrase = 2 };

    explicit UiRoomPhrase_Main(InitParamBase& param);
    ~UiRoomPhrase_Main() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;
    void OnCloseRequest() override;

    // The windows' answers.
    void OnCategory(int32_t code, int32_t value);
    void OnPhrase(int32_t code, int32_t value);

    const Phrase& GetPhrase(int32_t slot) const { return m_phrases[slot & 1]; }
    int32_t GetMenuValue() const;
    int32_t GetEditedSlot() const { return m_slot; }
    bool IsMenuActive() const { return m_menuActive; }
    bool IsReported() const { return m_reported; }
    State GetState() const;
    UiRoomPhrase_Window* CategoryWindow() const;
    UiRoomPhrase_Window* PhraseWindow() const;
    UiRoomPhrase_Title* Title() const;
    UiRoomPhrase_Description* Description() const;
    const xgs::ui::ObjectWeak& GetHeader() const { return m_header; }
    const xgs::ui::ObjectWeak& GetFooter() const { return m_footer; }

private:
    void Preview(int32_t entry);
    void MenuTakesInput();
    void Report(bool decided);
    // The selection a phrase list of category `category` opens on for the slot.
    int32_t SelectionIn(int32_t category) const;

    UiTransition_Transform m_transition;
    net::RoomPhraseTableHandle m_table;
    xgs::ui::ObjectWeak m_header;
    xgs::ui::ObjectWeak m_footer;
    Phrase m_before[kSlots];
    Phrase m_phrases[kSlots];
    ui::DialogCallback m_callback;
    void* m_context = nullptr;
    xgs::ui::ObjectWeak m_categoryWindow;
    xgs::ui::ObjectWeak m_phraseWindow;
    xgs::ui::ObjectWeak m_description;
    xgs::ui::ObjectWeak m_title;
    int32_t m_slot = 0;
    int32_t m_previewed = -1;
    bool m_menuActive = true;
    // The menu got the input back during this frame's updates: it reads
    // input again from the next frame, so the press that gave it back is
    // not read twice.
    bool m_resumed = false;
    bool m_reported = false;
    UiCursor_Model m_cursor;
};

}  // namespace netscreens
