#pragma once
// The list screen the system options share (the system options menu, the
// display settings and the language settings): a window
// ("app:/Menu/Window02.tpo") at depth -800 that slides in from 400 below
// over 0.1 s, covers the screens beneath it and takes input from any
// player; value rows drawn as label panels ("app:/Menu/SelectBase.tpo",
// lit on the current row) beside value panels ("app:/Menu/PanelButton01.tpo")
// with arrows ("app:/Menu/Arrow01.tpo") on the current row where a step
// would change the value, and button rows ("app:/Menu/Button01.tpo"): two
// wide buttons under the rows, or one centred button.
//
// Input is read only while the slide is open: up and down move between the
// rows without wrapping, right and left step the current value row (right
// only when both come in one update, unless the screen takes both), decide
// runs a button row, cancel closes the screen with its menu bars. Each
// screen says what its rows hold, what a step and a decide do, and which
// texts it reads again every update.
//
// Threads: main thread (construction, Update); Draw on the render thread
// after the frame's updates. Owned by the UI system core; the menu bars are
// held by weak handles. Units: frame pixels, seconds.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/framework/UiCursor_Panel.h"
#include "ui/framework/UiFrame.h"
#include "ui/framework/UiTransition.h"
#include "ui/options/OptionRowModels.h"
#include "ui/options/WStringPair.h"
#include "ui/options/player/UiHQ_OptionBase.h"

class UiHQ_SystemOptionList : public UiFrame_Model, public UiHQ_OptionBase {
public:
    using InitParam = xgs::ui::ObjectInitParamBase;

    static constexpr const char16_t* kWindowFile = u"app:/Menu/Window02.tpo";
    static constexpr const char16_t* kCancelSe = u"キャンセル";
    static constexpr const char16_t* kDecideSe = u"決定";

    struct Layout {
        int32_t rows;       // all rows, value rows first
        int32_t valueRows;  // rows 0 to valueRows - 1 hold values
        int32_t rect[4];    // x, y, width, height of the window
        float textScale;    // of the value rows
        const char16_t* headerKey;
        float headerBar;
        bool wideButtons;   // buttons (50, buttonY + 44 k, 500, 32), labels at x 75; else one centred
        float buttonY;
        float labelY;
        bool rightThenLeft;  // right and left in one update both step
    };
    enum Side : int32_t { kNoSide = OptionRowModels::kNoSide, kRight = OptionRowModels::kRight, kLeft = OptionRowModels::kLeft };

    UiHQ_SystemOptionList(InitParamBase& param, const Layout& layout);
    ~UiHQ_SystemOptionList() override;

    void Update(const UpdateParam& param) override;
    void Draw(xgl::gs::Context& context) override;
    // Closes the footer, then the header.
    void OnCloseRequest() override;

    int32_t GetCurrentRow() const { return m_currentRow; }
    const WStringPairValue& GetRow(int32_t row) const { return m_rows[static_cast<size_t>(row)]; }
    int32_t GetPressedSide() const { return m_pressedSide; }
    const xgs::ui::ObjectWeak& GetHeader() const { return m_header; }
    const xgs::ui::ObjectWeak& GetFooter() const { return m_footer; }
    // How often the lit arrow's track was started (every step starts it).
    int32_t GetArrowStarts() const { return m_arrowStarts; }

protected:
    // The rest of the construction, once the screen's own values are set.
    void Build();
    virtual void StepRow(int32_t row, bool right) = 0;
    virtual void DecideRow(int32_t row) = 0;
    // Labels, values and arrows of the rows; `all` at construction (and
    // every update for screens that follow a language change at once).
    virtual void RefreshTexts(bool all) = 0;
    // True while steps are ignored (a cool-down); called once per update
    // with input.
    virtual bool HoldSteps() { return false; }
    virtual bool RefreshesAllTexts() const { return true; }
    WStringPairValue& RowAt(int32_t row) { return m_rows[static_cast<size_t>(row)]; }
    // The menu bars' texts.
    void RefreshBars();

private:
    void Step(bool right);
    void DrawRows(xgl::gs::Context& context);
    void DrawTexts(xgl::gs::Context& context);
    void DrawArrows(xgl::gs::Context& context);
    void ButtonRect(int32_t k, float* x, float* y, float* width) const;

    Layout m_layout;
    UiCursor_SimpleBox m_cursor;
    UiTransition_Transform m_transition;
    std::vector<WStringPairValue> m_rows;
    xgs::ui::ObjectWeak m_header;
    xgs::ui::ObjectWeak m_footer;
    int32_t m_currentRow = 0;
    int32_t m_pressedSide = kNoSide;
    int32_t m_arrowStarts = 0;

    OptionRowModels m_models;
};

// "Option_ON" or "Option_OFF"; the arrow flags of an on/off row (the left
// arrow when on, the right arrow when off).
std::u16string OnOffText(bool on);
uint64_t OnOffArrows(bool on);
