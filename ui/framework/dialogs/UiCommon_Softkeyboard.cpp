/*
 * Runs a one-line text prompt as two UI objects, an invisible request frame and the window it
 * creates. The window's Update turns key presses into a cancellation or a press of OK, and either
 * one fills the shared answer slot before it asks the window to close. The frame polls its weak
 * handle and, once the window object is gone, reads the slot and calls back. Text reaches the
 * window only through the field's display copy, which Update refreshes and Draw measures and
 * paints.
 */
#include "ui/framework/dialogs/UiCommon_Softkeyboard.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "base/text/DebugPrint.h"
#include "framework/input/UiInput.h"
#include "framework/window/WindowThread.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/font/Font.h"
#include "graphics/render/Context.h"
#include "platform/window/Window.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/UiClip.h"
#include "ui/framework/UiResource.h"
#include "ui/framework/dialogs/UiCommonDialog_Message.h"

namespace {

using tpk::mt::Matrix;
using xgl::ren::DrawUtility;

constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kEdge[4] = {0.0f, 0.0f, 0.0f, 1.0f};
constexpr float kFieldFill[4] = {1.0f, 1.0f, 1.0f, 0.372549f};
constexpr float kSelection[4] = {0.0f, 0.0f, 0.0f, 0.4980392f};
constexpr float kRunPlain[4] = {0.372549f, 0.372549f, 0.372549f, 0.6862745f};
constexpr float kRunTarget[4] = {1.0f, 1.0f, 1.0f, 0.6862745f};
constexpr float kEdgeWidth = 3.0f;
constexpr float kTitleSpacing = 3.0f;
constexpr float kBoxSpacing = 4.0f;
constexpr float kBoxScale = 0.5f;
constexpr int32_t kButtonTop = UiCommon_SoftkeyboardGUI::kHeight / 4 * 3 - 16;
constexpr int32_t kButtonHeight = 32;

// A filled box from (x0, y0) to (x1, y1) in frame pixels.
void Box(xgl::gs::Context& context, float x0, float y0, float x1, float y1, const float (&color)[4]) {
    // Strip order: the two triangles share the diagonal from (x0, y0) to (x1, y1). The corners are
    // frame pixels already, hence the identity matrix in the draw call.
    const float quad[4][3] = {{x1, y0, 0.0f}, {x0, y0, 0.0f}, {x1, y1, 0.0f}, {x0, y1, 0.0f}};
    DrawUtility::DrawPositionVertices(context, tpk::mt::kIdentityMatrix, color,
                                      static_cast<int32_t>(pal::gpu::PrimitiveTopology::TriangleStrip), quad, 4);
}

// A translation for row vectors: the offset sits in the fourth row, the same convention
// PlaceInputRect multiplies with.
Matrix At(float x, float y) {
    Matrix at = tpk::mt::kIdentityMatrix;
    at.m[3][0] = x;
    at.m[3][1] = y;
    return at;
}

// The text's width in the font's current measuring state.
float Width(xgl::Font& font, std::u16string_view text) {
    if (text.empty()) return 0.0f;
    float w = 0.0f, h = 0.0f;
    // A view of part of a string has no terminator of its own, so the font gets a terminated copy.
    const std::u16string copy(text);
    font.MeasureText(copy.c_str(), &w, &h, font.MeasureParam(), false);
    return w;
}

// The font's state for the title, the box and the label: an edge of black.
void PrepareFont(xgl::Font& font, float spacing, float scale) {
    font.SetBorder(xgl::Font::kMaterialBordered, kEdge, kEdgeWidth);
    font.SetLetterSpacing(spacing);
    font.SetScale(scale, scale);
}

// Undoes PrepareFont. The font comes from UiResource::CurrentFont and keeps its settings, so
// without this the next text drawn with it would inherit edge, spacing and scale.
void ResetFont(xgl::Font& font) {
    font.SetBorder(xgl::Font::kMaterialPlain, kEdge, 0.0f);
    font.SetLetterSpacing(0.0f);
    font.SetScale(1.0f, 1.0f);
}

}  // namespace

// ---- UiCommon_SoftkeyboardGUI ----

int32_t UiCommon_SoftkeyboardGUI::WidthFor(int32_t maxLength) {
    // The limit is capped before the multiplication, so a huge one cannot overflow it. A limit of
    // 16 gives 20 * 18 = 360 and is raised to 400; 18 gives exactly 400; 30 gives 640. Zero also
    // ends at 400.
    const int32_t length = std::min(maxLength, TextInputField::kUnboundedLength);
    return std::max(20 * (length + 2), kMinWidth);
}

UiCommon_SoftkeyboardGUI::UiCommon_SoftkeyboardGUI(InitParamBase& param)
    : UiFrame_Model(param, kWindowFile, 10.0f) {
    const uint64_t now = xgs::platform::Now();
    // Both guards start at the opening time, so a Return or cancel press in the window's first
    // quarter of a second does nothing. Escape is not held back.
    m_cancelGuard = m_confirmGuard = now;
    // With a record of another type the members keep their defaults and m_answer stays null, which
    // is why Cancel and OnOkDecided test it before writing.
    if (const auto* own = dynamic_cast<InitParam*>(&param)) {
        m_title = own->title;
        m_initialText = own->initialText;
        m_maxLength = own->maxLength;
        m_answer = own->answer;
    } else {
        tpk::DebugPrint("UiCommon_SoftkeyboardGUI( no record : an empty window of 16 characters )\n");
    }
    // Kind 5: layer 6, in front of the dialogs of layer 3.
    SetKind(kKindChat, kSpaceMenuScaledText);
    // Needs m_maxLength from the record; the rectangle, the button and the text box all derive
    // from this width.
    m_width = WidthFor(m_maxLength);
    // Centred on the origin: a width of 400 gives x from -200 to 200 and y from -100 to 100.
    SetRect(-(m_width / 2), -(kHeight / 2), m_width, kHeight);
    Matrix transform = tpk::mt::kIdentityMatrix;
    transform.m[3][2] = kDepth;
    SetTransform(transform);
    EnableInput(-1);
    SetCovers(false);

    m_field.Setup(m_initialText, m_maxLength);
    m_field.SetFocused(true);
    m_field.SetMultiLine(false);

    // The OK button: the dialogs' button cursor and settings, its label
    // measured as it is drawn (a missing text key leaves it empty).
    ui::InitializeDialogCursor(m_cursor, *this, &OnOkDecided, this);
    m_okLabel = ui::DialogText(u"Sys_Ok");
    // The label's width, but at least 125. In a window 400 wide that minimum puts the button at x
    // = 200 - 62 = 138 and y = 200 / 4 * 3 - 16 = 134, counted from the window's corner.
    const int32_t b = std::max(ui::WholePixels(ui::DialogLabelWidth(m_okLabel)), kMinButtonWidth);
    m_buttonRect[0] = m_width / 2 - b / 2;
    m_buttonRect[1] = kButtonTop;
    m_buttonRect[2] = b;
    m_buttonRect[3] = kButtonHeight;
    UiCursor_Model::ItemDesc ok;
    ok.rect = {m_buttonRect[0], m_buttonRect[1], m_buttonRect[2], m_buttonRect[3]};
    ok.value = 0;
    // The label is a member and is not changed after this, so the pointer handed over does not
    // dangle while the window is in use.
    m_cursor.AddButton(ok, m_okLabel.c_str(), true, false);
}

UiCommon_SoftkeyboardGUI::~UiCommon_SoftkeyboardGUI() { m_field.Release(); }

// True once more than kGuardSeconds have gone by since the stamp. The comparison before the
// subtraction keeps the unsigned difference from wrapping when the stamp is not in the past; that
// counts as zero seconds, so not passed. At 10,000,000 ticks a second, 2,500,000 ticks are exactly
// 0.25 and still too few.
bool UiCommon_SoftkeyboardGUI::GuardPassed(uint64_t stamp) const {
    const uint64_t now = xgs::platform::Now();
    const double seconds = now > stamp ? static_cast<double>(now - stamp) / static_cast<double>(xgs::platform::ClockFrequency())
                                       : 0.0;
    return seconds > kGuardSeconds;
}

void UiCommon_SoftkeyboardGUI::Update(const UpdateParam& param) {
    UpdateTransition(param);
    if (IsClosed()) return;
    // While the OK press plays no key is read, so Escape can no longer turn a confirmation into a
    // cancellation. The cursor is still updated below, which lets the press run to its end.
    if (param.activeInput && !m_cursor.IsDeciding()) {
        // Stamped before the keys are read: a Return in the first frame that
        // shows a composition belongs to the input method too.
        const TextInputField::Display& shown = m_field.GetDisplay();
        const uint64_t now = xgs::platform::Now();
        // Renewed in each update that shows text, so the BackSpace that deletes the last
        // character, or a quick one after it, does not also cancel the window.
        if (!shown.text.empty() || !shown.composition.empty()) m_cancelGuard = now;
        if (!shown.composition.empty()) m_confirmGuard = now;
        const uint32_t pressed = param.activeInput->GetPadBindings(GetInputGroup()).words[xgs::UiInput::kPressed];
        // Tested before Return: if both arrive in one update, the cancellation wins.
        if ((pressed & xgs::kUiEscapeKey) || (GuardPassed(m_cancelGuard) && (pressed & xgs::kUiCancel))) {
            Cancel();
            return;
        }
        // Only starts the press. OnOkDecided takes the text later, so what counts is the text
        // shown when the press has ended.
        if (GuardPassed(m_confirmGuard) && (pressed & xgs::kUiEnterKey)) m_cursor.Decide();
    }
    // The field follows the window's listener, so typing stops reaching it while the listener is
    // inactive.
    m_field.SetFocused(GetListener().active);
    // Refreshes the copy that Draw reads. The key checks above therefore worked with the copy from
    // the previous update.
    m_field.UpdateDisplay();
    m_cursor.Update(param.elapsed);
}

// The initial text is left in the slot, but the request frame does not pass it on: with decided 0
// its result keeps an empty text.
void UiCommon_SoftkeyboardGUI::Cancel() {
    ui::PlayMenuSe(UiCommonDialog_Message::kCancelSe);
    if (m_answer) {
        m_answer->decided = 0;
        m_answer->text = m_initialText;
    }
    OnCloseRequest();
    RequestClose();
}

// Static because the cursor calls it through a plain function pointer; the constructor gave the
// window as context. A window already closed is left alone, so its answer cannot be overwritten.
// The slot is filled before the close request because the frame reads it as soon as the window has
// gone.
void UiCommon_SoftkeyboardGUI::OnOkDecided(ui::CursorBase::Item* item, void* context) {
    auto* window = static_cast<UiCommon_SoftkeyboardGUI*>(context);
    if (!window || !item || window->IsClosed()) return;
    if (window->m_answer) {
        window->m_answer->decided = 1;
        window->m_answer->text = window->m_field.GetDisplay().text;
    }
    window->OnCloseRequest();
    window->RequestClose();
}

void UiCommon_SoftkeyboardGUI::Draw(xgl::gs::Context& context) {
    // When the frame has nothing to draw, EndFrameDraw must not run either: the two calls form a
    // pair.
    if (!BeginFrameDraw(context)) return;
    m_cursor.Draw(context);
    DrawTitle(context);
    DrawTextBox(context);
    EndFrameDraw(context);
}


void UiCommon_SoftkeyboardGUI::DrawTitle(xgl::gs::Context& context) {
    xgl::Font* font = UiResource::CurrentFont();
    if (!font || m_title.empty()) return;
    font->BeginDraw(context, GetViewMatrix(), GetProjection());
    PrepareFont(*font, kTitleSpacing, 1.0f);
    // Typed and table text is drawn as it stands: a "%" is no format.
    const Matrix at = At(16.0f, 8.0f);
    font->DrawText(context, &at.m[0][0], kWhite, m_title.c_str());
    font->EndDraw(context);
    ResetFont(*font);
}

void UiCommon_SoftkeyboardGUI::DrawTextBox(xgl::gs::Context& context) {
    xgl::Font* font = UiResource::CurrentFont();
    if (!font) return;
    const TextInputField::Display& shown = m_field.GetDisplay();
    // Set before any measuring: spacing and scale change the widths, so caret, selection and
    // composition line up with the drawn text only if they are measured in the state it is drawn
    // in.
    PrepareFont(*font, kBoxSpacing, kBoxScale);
    float spaceWidth = 0.0f, h = 0.0f;
    // A space is measured for its height, which gives the box its line height h even when the text
    // is empty.
    font->MeasureText(u" ", &spaceWidth, &h, font->MeasureParam(), false);
    const auto w = static_cast<float>(m_width);
    const std::u16string_view text(shown.text);

    // The fill, then four white edges 2 thick around it. With w = 400 and h = 20 the fill spans
    // (16, 48) to (384, 76); the right edge runs from y 46 to 78 and so closes both right-hand
    // corners.
    Box(context, 16.0f, 48.0f, w - 16.0f, 56.0f + h, kFieldFill);
    Box(context, 14.0f, 46.0f, w - 16.0f, 48.0f, kWhite);
    Box(context, 14.0f, 46.0f, 16.0f, 56.0f + h, kWhite);
    Box(context, w - 16.0f, 46.0f, w - 14.0f, 58.0f + h, kWhite);
    Box(context, 14.0f, 56.0f + h, w - 16.0f, 58.0f + h, kWhite);

    const Matrix textAt = At(20.0f, 52.0f);
    font->BeginDraw(context, GetViewMatrix(), GetProjection());
    font->DrawText(context, &textAt.m[0][0], kWhite, shown.text.c_str());
    font->EndDraw(context);

    const auto size = static_cast<int32_t>(text.size());
    // Both ends are brought into the text's range, because substr throws when its start lies past
    // the end and the widths below must belong to real characters.
    const int32_t caret = std::clamp(shown.caret, 0, size);
    const int32_t anchor = std::clamp(shown.anchor, 0, size);
    if (caret != anchor) {
        // The smaller index is the left end, so selecting backwards works too. With caret 2 and
        // anchor 5, a is the width of two characters and b that of five; text starts at x 20, and
        // the box starts 2 before the first selected character.
        const float a = Width(*font, text.substr(0, static_cast<size_t>(std::min(caret, anchor))));
        const float b = Width(*font, text.substr(0, static_cast<size_t>(std::max(caret, anchor))));
        Box(context, 18.0f + a, 48.0f, 20.0f + b, 56.0f + h, kSelection);
    }
    const float caretX = caret == 0 ? 20.0f : 20.0f + Width(*font, text.substr(0, static_cast<size_t>(caret)));

    const std::u16string_view composition(shown.composition);
    if (!composition.empty()) {
        // A composition may run past the window's right edge: its clip
        // reaches from the window's corner over the whole screen.
        const ui::ScreenSize screen = ui::GetScreenSize();
        ui::SetClipRect(context, ui::ClipRect{0.0f, 0.0f, std::trunc(static_cast<float>(screen.width) + caretX),
                                              std::trunc(static_cast<float>(screen.height) + 52.0f)});
        // Runs of one attribute; the part being converted lighter.
        float runX = caretX;
        size_t start = 0;
        // Runs to size inclusive so that the last run is drawn too; the size test comes first and
        // ends that run without comparing an attribute past the end. Attributes 0, 0, 1 give the
        // run [0, 2) at i = 2 and [2, 3) at i = 3.
        for (size_t i = 1; i <= composition.size(); ++i) {
            // Characters without an attribute count as 0, so a short attribute list does no harm.
            const auto attributeAt = [&](size_t k) { return k < shown.attributes.size() ? shown.attributes[k] : 0; };
            if (i < composition.size() && attributeAt(i) == attributeAt(start)) continue;
            const std::u16string run(composition.substr(start, i - start));
            float runWidth = 0.0f, runHeight = 0.0f;
            font->MeasureText(run.c_str(), &runWidth, &runHeight, font->MeasureParam(), false);
            const uint8_t attribute = attributeAt(start);
            const bool target = attribute == TextInputField::kAttrTargetConverted ||
                                attribute == TextInputField::kAttrTargetNotConverted;
            // The first run starts 4 before its text, later ones 2, and each ends 2 before the
            // next text. Runs 30 and 20 wide from caretX 100 cover 96 to 128 and 128 to 148: they
            // touch but do not overlap, which would show as a darker or lighter strip in the
            // translucent fill.
            const float left = runX - 2.0f - (start == 0 ? 2.0f : 0.0f);
            Box(context, left, 48.0f, runX - 2.0f + runWidth, 56.0f + runHeight, target ? kRunTarget : kRunPlain);
            runX += runWidth;
            start = i;
        }
        // Drawn in one piece after all the run boxes, so that none of them covers the characters.
        const Matrix compositionAt = At(caretX, 52.0f);
        font->BeginDraw(context, GetViewMatrix(), GetProjection());
        font->DrawText(context, &compositionAt.m[0][0], kWhite, shown.composition.c_str());
        font->EndDraw(context);
        // The input method shows its candidates in its own window beside the
        // caret (PlaceInputRect): the field's candidate page stays empty and
        // no list is drawn here. Back to the window's own clip.
        const Rect& own = *GetRect();
        ui::SetClipRect(context, ui::ClipRect{0.0f, 0.0f, static_cast<float>(own.width), static_cast<float>(own.height)});
    }

    // While composing, the caret moves on by the width of the composition before its own cursor,
    // again clamped to the string.
    float x = caretX - 3.0f;
    if (!composition.empty()) {
        const auto cursor = static_cast<size_t>(std::clamp(shown.compositionCursor, 0, static_cast<int32_t>(composition.size())));
        x += Width(*font, composition.substr(0, cursor));
    }
    // Bit 0x20 of the counter makes the blink: visible for 0 to 31, hidden for 32 to 63, visible
    // again from 64. The left edge is rounded down to a whole pixel.
    if (shown.focused && (shown.blink & 0x20) == 0) Box(context, std::floor(x), 52.0f, std::floor(x) + 1.5f, 52.0f + h, kWhite);
    // Only after the last Width call, since the measurements above depend on the prepared state.
    ResetFont(*font);
    PlaceInputRect(x, h);
}

void UiCommon_SoftkeyboardGUI::PlaceInputRect(float caretX, float lineHeight) const {
    // The caret's top and foot through the frame's camera onto the window.
    const Matrix view = GetViewMatrix();
    const Matrix projection = GetProjection();
    Matrix toClip;
    // Row vectors: the view is applied first, then the projection.
    Matrix::Multiply(toClip, view, projection);
    const ui::ScreenSize screen = ui::GetScreenSize();
    int32_t px[2] = {}, py[2] = {};
    const float ys[2] = {52.0f, 52.0f + lineHeight};
    for (int i = 0; i < 2; ++i) {
        const float p[4] = {caretX, ys[i], 0.0f, 1.0f};
        float clip[4] = {};
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) clip[c] += p[r] * toClip.m[r][c];
        // A point at or behind the camera has no place on the screen; the rectangle set last stays
        // in force.
        if (clip[3] <= 0.0f) return;
        // From -1..1 to pixels, with y turned over because clip space points up. On a 1920 by 1080
        // screen x = 0 gives 960 and y = 0.5 gives 270.
        px[i] = static_cast<int32_t>((clip[0] / clip[3] + 1.0f) * 0.5f * static_cast<float>(screen.width));
        py[i] = static_cast<int32_t>((1.0f - clip[1] / clip[3]) * 0.5f * static_cast<float>(screen.height));
    }
    pal::window::SetTextInputRect(pal::window::Rect{px[0], py[0], px[0] + 1, py[1]});
}

// ---- UiCommon_Softkeyboard ----

UiCommon_Softkeyboard::UiCommon_Softkeyboard(InitParamBase& param) : UiFrame_Transparent(param) {
    if (const auto* own = dynamic_cast<InitParam*>(&param)) {
        m_param = *own;
    } else {
        tpk::DebugPrint("UiCommon_Softkeyboard( no request : an empty window of 16 characters )\n");
    }
    // m_param lives as long as this frame, so the copied pointer is not kept with it.
    m_param.selfHolder = nullptr;
    SetKind(m_param.kind, kSpaceMenuScaledText);
    const ui::ScreenSize screen = ui::GetScreenSize();
    SetRect(0, 0, screen.width, screen.height);
    EnableInput(-1);

    // Made before the window, whose record carries it. Shared ownership lets the text outlive the
    // window, which is gone by the time it is read.
    m_answer = std::make_shared<UiCommon_SoftkeyboardGUI::Answer>();
    UiCommon_SoftkeyboardGUI::InitParam window;
    window.title = m_param.title;
    window.initialText = m_param.initialText;
    window.maxLength = m_param.maxLength;
    window.answer = m_answer;
    // Without a system core the handle stays empty; the next Update finds it expired and reports a
    // cancellation.
    if (xgs::ui::SystemCore* core = GetOwner()) m_window = core->Create<UiCommon_SoftkeyboardGUI>(window);
}

void UiCommon_Softkeyboard::Update(const UpdateParam& param) {
    UpdateTransition(param);
    // Waits for the window object to be gone, not merely closing, so the callback runs after it
    // has left the screen.
    if (!m_finished && m_window.Expired()) Finish();
}

void UiCommon_Softkeyboard::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    EndFrameDraw(context);
}

void UiCommon_Softkeyboard::Report() {
    if (m_finished) return;
    // Set before the callback runs. Finish and OnClose both come through here, and a callback that
    // closes this frame must not cause a second report.
    m_finished = true;
    Result result;
    result.valid = true;
    result.id = m_param.id;
    // A window that still exists means this frame was closed from outside, which counts as
    // cancelled even if OK has already written its answer.
    if (!m_window.Expired() || !m_answer || m_answer->decided == 0) {
        result.cancelled = 1;
    } else {
        result.cancelled = 0;
        result.text = m_answer->text;
    }
    tpk::DebugPrint("UiCommon_Softkeyboard : %s\n", result.cancelled ? "cancelled" : "confirmed");
    if (!m_param.callback) return;
    // The wrapper points at the local result, so the callback has to copy what it wants to keep.
    const ui::Base::CommonCallbackResultImpl<Result> wrapped(&result);
    m_param.callback(wrapped, m_param.context);
}

void UiCommon_Softkeyboard::Finish() {
    Report();
    OnCloseRequest();
    RequestClose();
}

void UiCommon_Softkeyboard::OnClose() {
    // Comes before the release because Report looks at m_window to tell an outside close from a
    // finished window.
    Report();
    ui::CloseAndRelease(m_window);
}
