#pragma once
// What the two player options panels (UiHQ_Option for a pad, and
// UiHQ_OptionForKeyboard) are made of: a window ("app:/Menu/Window02.tpo",
// rectangle (-300, -300, 600, 645) at depth -800, moved ∓400 beside the
// other player's panel with two local players) of 16 rows: value rows drawn
// as label panels ("app:/Menu/SelectBase.tpo", lit on the current row
// through its material's "prog_control_color") beside value panels
// ("app:/Menu/PanelButton01.tpo", the selected look on the current row)
// with arrows ("app:/Menu/Arrow01.tpo") where a step would change the value,
// and command rows drawn as buttons ("app:/Menu/Button01.tpo").
//
// Input of its player only (input group = player index), covering what
// lies below for that player; read while the panel opens or is open and
// the UI system hands it input: up and down move between the visible rows
// (no wrap), right and left step the current value row, decide runs a
// command row (reset asks "OptionPlayer_ConfirmDefault" first, Yes resets;
// the key-configuration rows open their screens by factory name; the chat
// row opens the chat shortcut screen through its opener), cancel closes
// the panel with its menu bars. A decide that ran a command drops a cancel
// of the same update, so no answer is ever owed to a closed panel. Every
// change goes into the game data at once; labels and values are read
// again in every update whose values or text tables changed, so a value the
// other player's panel changed shows at once. The panel's destruction re-applies both players' bindings to the
// controllers.
//
// Threads: main thread (construction, Update, the callbacks); Draw on the
// render thread after the frame's updates. Owned by the UI system core; the
// menu bars and the question are held by weak handles. Units: frame pixels,
// seconds.
#include <cstdint>
#include <string>

#include "ui/framework/UiCursorSlot.h"
#include "ui/framework/UiCursor_Panel.h"
#include "ui/framework/UiFrame.h"
#include "ui/framework/UiTransition.h"
#include "ui/options/OptionRowModels.h"
#include "ui/options/WStringPair.h"
#include "ui/options/player/OptionRows.h"
#include "ui/options/player/UiHQ_OptionBase.h"

class UiHQ_OptionPanel : public UiFrame_Model, public UiHQ_OptionBase {
public:
    using InitParam = OptionScreenParam;

    static constexpr int32_t kRows = 16;
    static constexpr const char16_t* kWindowFile = u"app:/Menu/Window02.tpo";
    static constexpr const char16_t* kSelectBaseFile = u"app:/Menu/SelectBase.tpo";
    static constexpr const char16_t* kPanelFile = u"app:/Menu/PanelButton01.tpo";
    static constexpr const char16_t* kArrowFile = u"app:/Menu/Arrow01.tpo";
    static constexpr const char16_t* kButtonFile = u"app:/Menu/Button01.tpo";
    static constexpr float kWindowBorder = 10.0f;
    static constexpr float kPanelScale = 25.0f;
    static constexpr float kButtonScale = 20.0f;
    static constexpr float kArrowSize = 35.0f;
    static constexpr const char16_t* kCancelSe = u"キャンセル";

    // The rows of one kind of panel and where its commands stand.
    struct Layout {
        const OptionRowSpec* rows;  // kRows of them
        int32_t valueRows;          // rows 0 to valueRows - 1 hold values
        float commandLabelY;        // label of command k at y + 44 k
        float commandButtonY;       // button of command k at y + 44 k
        float textScale;            // of the value rows
    };
    // Pressed side of this update.
    enum Side : int32_t { kNoSide = OptionRowModels::kNoSide, kRight = OptionRowModels::kRight, kLeft = OptionRowModels::kLeft };

    UiHQ_OptionPanel(InitParamBase& param, const Layout& layout);
    ~UiHQ_OptionPanel() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;
    // Closes the footer, then the header.
    void OnCloseRequest() override;

    // The reset question's answer; only Yes (1) resets, and only while the
    // panel lives (the callback holds its weak handle).
    void OnResetAnswer(int32_t answer);

    int32_t GetPlayer() const { return m_param.player; }
    bool HasHeaderFlag() const { return m_param.header; }
    // Whether the panel was built (false for a pad panel that handed over).
    bool IsBuilt() const { return m_built; }
    int32_t GetCurrentRow() const { return m_currentRow; }
    const WStringPairValue& GetRow(int32_t row) const { return m_rows[static_cast<size_t>(row)]; }
    bool IsRowVisible(int32_t row) const { return m_visible[row] != 0; }
    const OptionRowSpec& GetRowSpec(int32_t row) const { return m_layout.rows[row]; }
    const UiCursor_SimpleBox& GetCursor() const { return m_cursor; }
    const xgs::ui::ObjectWeak& GetHeader() const { return m_header; }
    const xgs::ui::ObjectWeak& GetFooter() const { return m_footer; }
    const xgs::ui::ObjectWeak& GetQuestion() const { return m_question; }
    int32_t GetPressedSide() const { return m_pressedSide; }
    bool HasModels() const;

protected:
    // Everything but the hand-over: rows, frame, layout, input, transition,
    // cursor, menu bars, models. textScale replaces the layout mix-in's
    // scale after Initialize when given.
    void Build();
    const InitParam& Param() const { return m_param; }

private:
    void BuildRows();
    void RefreshTexts();
    // What the texts are made of now: the text tables, the help line's key
    // and every row's value; RefreshTexts runs when it changed.
    bool TextSourcesChanged();
    void Step(bool right);
    // True when it ran a command.
    bool Decide();
    void OpenResetQuestion();
    void OpenByName(const char16_t* name);
    void DrawRows(xgl::gs::Context& context);
    void DrawTexts(xgl::gs::Context& context);
    void DrawArrows(xgl::gs::Context& context);

    InitParam m_param;
    Layout m_layout;
    bool m_built = false;
    UiCursor_SimpleBox m_cursor;
    UiTransition_Transform m_transition;
    WStringPairValue m_rows[kRows];
    xgs::ui::ObjectWeak m_header;
    xgs::ui::ObjectWeak m_footer;
    xgs::ui::ObjectWeak m_question;
    uint8_t m_visible[kRows] = {};
    int32_t m_currentRow = 0;
    int32_t m_pressedSide = kNoSide;
    uint64_t m_textGeneration = 0;
    const char16_t* m_helpKey = nullptr;
    uint32_t m_rowValues[kRows] = {};
    bool m_textsRead = false;

    OptionRowModels m_models;
};
