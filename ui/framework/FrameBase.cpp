/*
 * Runs a frame's opening and closing, builds its view matrix and passes close requests to child
 * frames and screens. RequestClose and SetTransition set just the transition's state;
 * UpdateTransition steps it, applies hiding, covering and the start delay, and performs the actual
 * close. BeginFrameDraw and GetViewMatrix then read what the last update left in the transition.
 */
#include "ui/framework/FrameBase.h"

#include "framework/ui/ScreenObject.h"
#include "script/mission/MissionNatives.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/UiTransition.h"

namespace ui {

namespace {

using tpk::mt::Matrix;

// Frame pixels to menu-space units, y up.
constexpr Matrix kPixelsToMenuUnits = {{{0.01f, 0.0f, 0.0f, 0.0f},
                                        {0.0f, -0.01f, 0.0f, 0.0f},
                                        {0.0f, 0.0f, 0.01f, 0.0f},
                                        {0.0f, 0.0f, 0.0f, 1.0f}}};

}  // namespace

void FrameBase::UpdateTransition(const UpdateParam& param) {
    if (!m_transition) return;
    const bool arrived = m_transition->Step(param);
    if (m_transition->state == TransitionBase::kClosing) {
        if (arrived) Close();
        // Returning here keeps closing final: the code below would set the state back to inactive
        // or opening, and the frame would not close.
        return;
    }
    if (m_hidden || IsCovered()) {
        m_transition->state = TransitionBase::kInactive;
        // Rearmed on each hidden or covered update. With a start delay of 2, the next two free
        // updates count 2 to 1 to 0 and the third opens.
        m_delayCountdown = m_startDelay;
    } else if (m_delayCountdown == 0) {
        m_transition->state = TransitionBase::kOpening;
    } else {
        --m_delayCountdown;
    }
}

bool FrameBase::BeginFrameDraw(xgl::gs::Context& context) {
    if (m_transition ? !m_transition->visible : (m_hidden || IsCovered())) return false;
    SetupDrawState(context);
    return true;
}

void FrameBase::EndFrameDraw(xgl::gs::Context&) {}

void FrameBase::RequestClose() {
    if (!m_transition) {
        Base::RequestClose();
        return;
    }
    m_transition->state = TransitionBase::kClosing;
    closing = true;
}

Matrix FrameBase::GetViewMatrix() const {
    Matrix m = m_transform;
    const auto x = static_cast<float>(m_rect.x);
    const auto y = static_cast<float>(m_rect.y);
    // Puts the translation before the transform. With an identity transform and the rectangle at
    // (-320, -240), row 3 becomes (-320, -240, 0, 1), which the menu units below turn into (-3.2,
    // 2.4, 0, 1).
    for (int c = 0; c < 4; ++c) m.m[3][c] += x * m_transform.m[0][c] + y * m_transform.m[1][c];
    if (m_transition) {
        // Row 3 is left out, so the scale changes the frame's size but not its position.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) m.m[r][c] *= m_transition->scale[r];
        Matrix::Multiply(m, m, m_transition->matrix);
    }
    if (GetSpaceMode() != kSpaceScreen) Matrix::Multiply(m, m, kPixelsToMenuUnits);
    return m;
}

void FrameBase::SetTransition(TransitionBase* transition) {
    m_transition = transition;
    if (!transition) return;
    if (m_hidden || IsCovered()) {
        transition->state = TransitionBase::kInactive;
    } else if (m_startDelay > 0) {
        transition->state = TransitionBase::kInactive;
        m_delayCountdown = m_startDelay;
    } else {
        transition->state = TransitionBase::kOpening;
    }
}

void FrameBase::SetRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    m_rect.x = x;
    m_rect.y = y;
    m_rect.width = width;
    m_rect.height = height;
}

void CloseAndRelease(xgs::ui::ObjectWeak& child) {
    if (auto locked = xgs::ui::LockUiBase(child)) {
        // Comes first because RequestClose closes a frame without a transition at once.
        locked->OnCloseRequest();
        locked->RequestClose();
    }
    child.Reset();
}

void CloseScreensWithResult(int32_t code) {
    // Stored before the system check, so the result is set even when there is no UI system.
    GetMissionGlobals().uiExitCode = code;
    xgs::ui::System* system = xgs::ui::System::GetInstance();
    if (!system) return;
    xgs::ui::UiMessage message;
    message.target = Base::kKindScreen;
    system->SendMessage(xgs::ui::kUiMessageCloseRequest, &message);
}

}  // namespace ui
