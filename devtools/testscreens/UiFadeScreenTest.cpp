/*
 * Runs a full-screen fade as a countdown: StartFade records the type and time and sets the input
 * binding, Update counts m_remaining down to zero, and Draw gets the black square's opacity from
 * Alpha. Update tests m_done first, so the immediate types leave m_remaining untouched.
 */
#include "devtools/testscreens/UiFadeScreenTest.h"

#include "graphics/deferred/DrawUtility.h"
#include "platform/gpu/GpuTypes.h"

UiFadeScreenTest::UiFadeScreenTest(InitParamBase& param) : Base(param) { SetKind(kKindFade, kSpaceMenuScaledText); }

void UiFadeScreenTest::StartFade(int32_t type, float seconds, bool input) {
    m_duration = seconds;
    m_type = type;
    switch (type) {
    case kBlack: m_done = true; break;
    case kClear:
        m_done = true;
        DisableInput();
        return;
    case kFadeIn:
    case kFadeOut:
        // Even with zero seconds the fade counts as running until the next Update, though Alpha
        // already returns its end value.
        m_remaining = seconds;
        m_done = false;
        break;
    default: return;
    }
    if (input) EnableInput(-1);
    else DisableInput();
}

void UiFadeScreenTest::Update(const UpdateParam& param) {
    if (m_done) return;
    m_remaining -= param.elapsed;
    if (m_remaining > 0.0f) return;
    m_remaining = 0.0f;
    m_done = true;
    if (m_type == kFadeIn) DisableInput();
}

float UiFadeScreenTest::Alpha() const {
    // A fade of no time has arrived.
    const float left = m_duration > 0.0f ? m_remaining / m_duration : 0.0f;
    // With 2 seconds set and 0.5 remaining, left is 0.25, so a fade in draws at 0.25 and a fade
    // out at 0.75.
    switch (m_type) {
    case kBlack: return 1.0f;
    case kFadeIn: return left;
    case kFadeOut: return 1.0f - left;
    default: return 0.0f;
    }
}

void UiFadeScreenTest::Draw(xgl::gs::Context& context) {
    SetupDrawState(context);
    const float colour[4] = {0.0f, 0.0f, 0.0f, Alpha()};
    const float square[4][3] = {
        {kHalfSize, -kHalfSize, 0.0f}, {-kHalfSize, -kHalfSize, 0.0f}, {kHalfSize, kHalfSize, 0.0f},
        {-kHalfSize, kHalfSize, 0.0f}};
    tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
    world.m[3][2] = kDepth;
    xgl::ren::DrawUtility::DrawPositionVertices(context, world, colour,
                                                static_cast<int32_t>(pal::gpu::PrimitiveTopology::TriangleStrip),
                                                square, 4);
}
