/*
 * Runs the same turning menu inside two kinds of frame. Each screen owns a TurningMenu and passes
 * itself to it: once in the constructor to set up the frame and cursor, then on every update and
 * draw. The menu's clock alone determines the frame's transform.
 */
#include "devtools/testscreens/Ui3DTest.h"

#include <cmath>

#include "framework/input/UiInput.h"
#include "graphics/font/Font.h"
#include "ui/framework/UiResource.h"
#include "ui/framework/UiTransition.h"

namespace testscreens {

namespace {

constexpr const char16_t* kTurningMenuTitle = u"３Ｄメニュー表示テスト";
constexpr const char16_t* kTurningMenuItems[TurningMenu::kItems] = {
    u"項目１　ＡＡＡＡＡ", u"項目２　ＢＢＢ", u"項目３　ＣＣＣ", u"項目４　ＤＤ", u"項目５　ＱＷＥＲ",
};
constexpr int32_t kTurningMenuWidth = 400;
constexpr int32_t kTurningMenuHeight = 200;
// Radians a second about x, y and z.
constexpr float kTurnRates[3] = {0.1f, 0.05f, 0.025f};

// Rotation about one axis for row vectors. The other two axes are taken in cyclic order, which
// keeps the sense of rotation the same for all three: axis 1 gives a = 2 and b = 0.
tpk::mt::Matrix TurningMenuRotation(int32_t axis, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    tpk::mt::Matrix m = tpk::mt::kIdentityMatrix;
    const int32_t a = (axis + 1) % 3, b = (axis + 2) % 3;
    m.m[a][a] = c;
    m.m[a][b] = s;
    m.m[b][a] = -s;
    m.m[b][b] = c;
    return m;
}

}  // namespace

// The angles at 10 seconds are 1, 0.5 and 0.25 radians. The depth is written after the rotations
// so that the frame turns in place; translating first would swing it around the origin.
tpk::mt::Matrix TurningMenu::TransformAt(float seconds) {
    tpk::mt::Matrix m = TurningMenuRotation(0, kTurnRates[0] * seconds);
    tpk::mt::Matrix::Multiply(m, m, TurningMenuRotation(1, kTurnRates[1] * seconds));
    tpk::mt::Matrix::Multiply(m, m, TurningMenuRotation(2, kTurnRates[2] * seconds));
    m.m[3][2] = kDepth;
    return m;
}

void TurningMenu::Set(ui::FrameBase& frame) {
    frame.SetKind(ui::Base::kKindScreen, ui::Base::kSpaceMenuScaledText);
    // Puts the corner at (-200, -100), so the frame's middle lies on the origin about which it
    // turns.
    frame.SetRect(-kTurningMenuWidth / 2, -kTurningMenuHeight / 2, kTurningMenuWidth, kTurningMenuHeight);
    frame.SetTransform(TransformAt(0.0f));
    frame.EnableInput(-1);
    m_cursor.SetFrame(&frame);
    m_cursor.SetMode(ui::CursorBase::kModeList);
    m_cursor.SetWrapMode(0);
    for (int32_t i = 0; i < kItems; ++i) {
        ui::CursorBase::ItemDesc item;
        // Row 0 is left to the title. The items start at 32, 64, 96, 128 and 160 and end at 192,
        // inside the height of 200; DrawContent uses the same formula for the texts, so change
        // both together.
        item.rect = {0, kItemHeight * (i + 1), kTurningMenuWidth, kItemHeight};
        item.value = static_cast<uint64_t>(i);
        m_cursor.AddItem(item);
    }
}

void TurningMenu::Update(ui::FrameBase& frame, const xgs::ui::Object::UpdateParam& param) {
    frame.UpdateTransition(param);
    m_seconds += param.elapsed;
    // Rebuilt from the total time rather than turned a little further each update, so rounding
    // errors do not build up in the matrix.
    frame.SetTransform(TransformAt(m_seconds));
    const ui::TransitionBase* transition = frame.GetTransition();
    // A missing transition counts as open, otherwise a frame without one would never take input.
    const bool open = !transition || transition->state == ui::TransitionBase::kOpening;
    if (open && param.activeInput && !frame.IsClosed()) {
        // Movement reads the repeat word and cancel the pressed word, so only movement responds to
        // key repeat.
        const uint32_t repeat = param.activeInput->anyWords[xgs::UiInput::kRepeat];
        if (repeat & xgs::kUiUp) m_cursor.Move(ui::CursorBase::kDirPrevious, 0);
        if (repeat & xgs::kUiDown) m_cursor.Move(ui::CursorBase::kDirNext, 0);
        if (param.activeInput->anyWords[xgs::UiInput::kPressed] & xgs::kUiCancel) {
            frame.OnCloseRequest();
            frame.RequestClose();
        }
    }
    // Runs after the moves and outside the input test, so the cursor is updated even when there is
    // no input.
    m_cursor.Follow();
}

void TurningMenu::DrawContent(ui::FrameBase& frame, xgl::gs::Context& context) {
    // Drawn before the font is looked up: the texts go over the cursor, and it appears even
    // without a font.
    m_cursor.Draw(context);
    xgl::Font* font = UiResource::CurrentFont();
    if (!font) return;
    static constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    font->BeginDraw(context, frame.GetViewMatrix(), frame.GetProjection());
    font->SetDrawScale(1.0f, 1.0f);
    tpk::mt::Matrix at = tpk::mt::kIdentityMatrix;
    font->DrawText(context, &at.m[0][0], kWhite, kTurningMenuTitle);
    for (int32_t i = 0; i < kItems; ++i) {
        at.m[3][1] = static_cast<float>(kItemHeight * (i + 1));
        font->DrawText(context, &at.m[0][0], kWhite, kTurningMenuItems[i]);
    }
    font->EndDraw(context);
}

}  // namespace testscreens

Ui3DTest::Ui3DTest(InitParamBase& param) : UiFrame_SimpleBox(param) { m_menu.Set(*this); }

Ui3DTest::~Ui3DTest() = default;

void Ui3DTest::Update(const UpdateParam& param) { m_menu.Update(*this, param); }

void Ui3DTest::Draw(xgl::gs::Context& context) {
    // When the frame declines to begin, both the content and EndFrameDraw are skipped.
    if (!BeginFrameDraw(context)) return;
    m_menu.DrawContent(*this, context);
    EndFrameDraw(context);
}

UiModelFrameTest::UiModelFrameTest(InitParamBase& param) : UiFrame_Model(param, kWindowFile, kCornerScale) {
    m_menu.Set(*this);
}

UiModelFrameTest::~UiModelFrameTest() = default;

void UiModelFrameTest::Update(const UpdateParam& param) { m_menu.Update(*this, param); }

void UiModelFrameTest::Draw(xgl::gs::Context& context) {
    if (!BeginFrameDraw(context)) return;
    m_menu.DrawContent(*this, context);
    EndFrameDraw(context);
}
