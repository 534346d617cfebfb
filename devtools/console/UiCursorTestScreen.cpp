/*
 * Builds a centred window with a column of three buttons and leaves the choosing to a cursor
 * object. The constructor gives the cursor its item rectangles and two callbacks, Update turns the
 * input words into cursor calls, and the cursor answers through the callbacks, which count the
 * outcome and start the voice. The callbacks are static, so the screen itself travels as their
 * context pointer.
 */
#include "devtools/console/UiCursorTestScreen.h"

#include "framework/input/UiInput.h"

namespace {

// The window, centred, and its buttons inside it.
constexpr int32_t kWidth = 400, kHeight = 220;
// The tops of the buttons lie at 40, 96 and 152; the last one ends at 188, inside the window's
// height of 220.
constexpr int32_t kButtonX = 60, kButtonY = 40, kButtonWidth = 260, kButtonHeight = 36, kButtonStep = 56;

struct ButtonSpec {
    const char16_t* label;
    bool decidable;
    bool mustClear;
};
constexpr ButtonSpec kButtonSpecs[UiCursorTestScreen::kButtons] = {
    {u"Easy", true, false},
    {u"Normal", true, true},
    {u"Locked", false, false},
};

}  // namespace

UiCursorTestScreen::UiCursorTestScreen(InitParamBase& param) : UiFrame_Model(param, kWindowFile, kModelScale) {
    SetKind(kKindScreen, kSpaceMenuScaledText);
    SetRect(-kWidth / 2, -kHeight / 2, kWidth, kHeight);
    tpk::mt::Matrix transform = tpk::mt::kIdentityMatrix;
    transform.m[3][2] = -500.0f;
    SetTransform(transform);
    EnableInput(-1);

    UiCursor_Model::Param settings;
    settings.arrowIcon = 1;
    settings.mustClearIcon = 1;
    // The labels inside the bars, which are 30 pixels high on the items' middles.
    settings.labelOffsetX = 12;
    settings.labelOffsetY = 3;
    // The cursor gets the settings in Initialize, so they must be complete before that call.
    settings.decided = &OnDecided;
    settings.refused = &OnRefused;
    settings.context = this;
    m_cursor.Initialize(this, UiCursor_Model::kDefaultFile, kModelScale, settings);
    for (int32_t i = 0; i < kButtons; ++i) {
        ui::CursorBase::ItemDesc item;
        item.rect = {kButtonX, kButtonY + i * kButtonStep, kButtonWidth, kButtonHeight};
        item.value = static_cast<uint64_t>(i);
        const ButtonSpec& spec = kButtonSpecs[i];
        m_cursor.AddButton(item, spec.label, spec.decidable, spec.mustClear);
    }
}

void UiCursorTestScreen::Update(const UpdateParam& param) {
    UpdateTransition(param);
    if (const xgs::UiInput* input = param.activeInput) {
        const uint32_t repeat = input->anyWords[xgs::UiInput::kRepeat];
        const uint32_t pressed = input->anyWords[xgs::UiInput::kPressed];
        // Moves read the repeat word, so a held direction keeps stepping; decide and cancel read
        // the pressed word and act once per press.
        if (repeat & xgs::kUiUp) m_cursor.Move(ui::CursorBase::kDirPrevious, 0);
        if (repeat & xgs::kUiDown) m_cursor.Move(ui::CursorBase::kDirNext, 0);
        if (pressed & xgs::kUiDecide) m_cursor.Decide();
        if (pressed & xgs::kUiCancel) RequestClose();
    }
    // Cursor and voice advance without active input too, so a press or a line already begun can
    // finish.
    m_cursor.Update(param.elapsed);
    m_voice.Update(param.elapsed);
}

void UiCursorTestScreen::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    m_cursor.Draw(context);
    EndFrameDraw(context);
}

// Keeps a line that is still playing from outliving the window.
void UiCursorTestScreen::OnClose() { m_voice.Stop(); }

void UiCursorTestScreen::OnDecided(ui::CursorBase::Item*, void* context) {
    auto* screen = static_cast<UiCursorTestScreen*>(context);
    ++screen->m_decided;
    screen->m_voice.PlaySettingName(kVoiceSetting);
}

void UiCursorTestScreen::OnRefused(ui::CursorBase::Item*, void* context) { ++static_cast<UiCursorTestScreen*>(context)->m_refused; }
