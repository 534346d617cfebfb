/*
 * Counts updates and derives the text's transform and alpha from two counters, so Draw keeps no
 * animation state of its own; Notify only sets the flag that lets Update advance m_finishCount.
 */
#include "devtools/testscreens/UiLoadingTest.h"

#include <cmath>

#include "graphics/font/Font.h"
#include "ui/framework/UiResource.h"

UiLoadingTest::UiLoadingTest(InitParamBase& param) : Base(param) { SetKind(kKindTips, kSpaceMenuScaledText); }

void UiLoadingTest::Update(const UpdateParam&) {
    ++m_updates;
    if (!m_finished) return;
    m_finishCount += 1.0f;
    if (m_finishCount > static_cast<float>(kFadeUpdates) && !IsClosed()) Close();
}

tpk::mt::Matrix UiLoadingTest::TextTransform() const {
    const float angle = static_cast<float>(m_updates) * kTumblePerUpdate;
    // A finish count of 30 gives a scale of 4 and an alpha of 0.5. The translation row stays
    // unscaled, so growing does not move the text's origin.
    const float scale = m_finishCount / 10.0f + 1.0f;
    const float c = scale * std::cos(angle), s = scale * std::sin(angle);
    return {{{scale, 0.0f, 0.0f, 0.0f}, {0.0f, c, s, 0.0f}, {0.0f, -s, c, 0.0f}, {0.0f, 0.0f, kDepth, 1.0f}}};
}

float UiLoadingTest::TextAlpha() const { return 1.0f - m_finishCount / static_cast<float>(kFadeUpdates); }

void UiLoadingTest::Draw(xgl::gs::Context& context) {
    xgl::Font* font = UiResource::CurrentFont();
    if (!font) return;
    SetupDrawState(context);
    const float colour[4] = {1.0f, 1.0f, 1.0f, TextAlpha()};
    const tpk::mt::Matrix at = TextTransform();
    font->BeginDraw(context, GetViewMatrix(), GetProjection());
    font->DrawText(context, &at.m[0][0], colour, u"Ｌｏａｄｉｎｇ…");
    font->EndDraw(context);
}
