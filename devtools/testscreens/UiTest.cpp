/*
 * Moves a square by held buttons and eases it on and off screen, with new squares stacked through
 * the owning core. m_x and m_y hold the resting place, while the drawn position is blended from it
 * by m_slide, which heads for 1 when covered and 0 otherwise.
 */
#include "devtools/testscreens/UiTest.h"

#include "devtools/testscreens/ScreenPixels.h"
#include "framework/input/UiInput.h"
#include "ui/framework/SystemCore.h"

UiTest::UiTest(InitParamBase& param) : Object(param) { EnableInput(-1); }

UiTest::~UiTest() = default;

void UiTest::MakeAnother(bool covers) {
    xgs::ui::SystemCore* core = GetOwner();
    if (!core) return;
    const xgs::ui::ObjectWeak made = core->Create<UiTest>();
    // The flag goes on the new square, as covering acts on the objects below it.
    if (covers)
        if (const xgs::ui::ObjectHandle square = made.Lock()) square->SetCovers(true);
}

void UiTest::Update(const UpdateParam& param) {
    const float target = IsCovered() ? 1.0f : 0.0f;
    m_slide += (target - m_slide) * kSlideRate;
    const auto drawn = [&](int32_t p) {
        // At rest place 100, the first uncovered update takes m_slide from 1 to 0.9 and the
        // position from -200 to about -170.
        return static_cast<int32_t>((kOffScreen - static_cast<float>(p)) * m_slide + static_cast<float>(p));
    };
    m_drawnX = drawn(m_x);
    m_drawnY = drawn(m_y);
    m_hasInput = param.activeInput != nullptr;
    // The slide above runs without input too, so a covered square can still leave. Moves below
    // show at the next update.
    if (!param.activeInput) return;
    const uint32_t held = param.activeInput->anyWords[xgs::UiInput::kHeld];
    const uint32_t pressed = param.activeInput->anyWords[xgs::UiInput::kPressed];
    if (held & xgs::kUiUp) --m_y;
    if (held & xgs::kUiDown) ++m_y;
    if (held & xgs::kUiLeft) --m_x;
    if (held & xgs::kUiRight) ++m_x;
    if (pressed & xgs::kUiMenu) MakeAnother(true);
    if (pressed & xgs::kUiDecide) MakeAnother(false);
    if ((pressed & xgs::kUiCancel) && !IsClosed()) Close();
}

void UiTest::Draw(xgl::gs::Context& context) {
    static constexpr float kWithInput[4] = {1.0f, 0.0f, 0.0f, 0.5f};
    static constexpr float kWithoutInput[4] = {0.0f, 0.0f, 0.0f, 0.25f};
    testscreens::BeginScreenPixels();
    const auto x = static_cast<float>(m_drawnX), y = static_cast<float>(m_drawnY);
    testscreens::FillScreenRect(context, x, y, x + static_cast<float>(kSize), y + static_cast<float>(kSize),
                                m_hasInput ? kWithInput : kWithoutInput);
}
