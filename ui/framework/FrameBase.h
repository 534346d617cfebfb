#pragma once
// The base of nearly every screen, dialog and panel: a rectangle in its own
// local space, placed by a transform, with an optional open/close
// transition, a start delay and a hidden switch.
//
// Frames call UpdateTransition first in their Update and draw between
// BeginFrameDraw (which answers whether to draw at all and sets up the draw
// state) and EndFrameDraw. The frame's view matrix maps a point p of the
// frame to p x scale x translate(x, y) x transform x transition matrix, and
// outside space mode 1 then x diag(0.01, -0.01, 0.01, 1): frame pixels
// become menu-space units with y up. Frames that centre themselves set
// x = -width / 2 and y = -height / 2 so that scale transitions grow from the
// centre; menus usually sit at z = -500 pixels.
//
// Closing: RequestClose with a transition sets it closing (state 1), and the
// frame closes (closed flag, OnClose) in the update in which it arrives;
// closing is final. Without a transition it closes at once. A hidden or
// covered frame's transition goes inactive and opens again startDelay frames
// after the frame is neither.
//
// Threads and ownership as ui::Base. The transition is a member of the
// subclass (not owned here). Units: pixels of the frame's local space,
// delays in frames.
#include <cstdint>

#include "ui/framework/Base.h"

namespace ui {

class TransitionBase;

class FrameBase : public Base {
public:
    // x, y, width, height in that order.
    struct Rect {
        int32_t x = 0;
        int32_t y = 0;
        int32_t width = 100;
        int32_t height = 100;
    };

    explicit FrameBase(InitParamBase& param) : Base(param) {}

    // Steps the transition and moves it between opening, inactive and
    // closing; closes the frame when its closing transition has arrived.
    // Nothing without a transition.
    void UpdateTransition(const UpdateParam& param);
    // False when the frame has a transition that is not visible, or has none
    // and is hidden or covered; otherwise SetupDrawState and true.
    virtual bool BeginFrameDraw(xgl::gs::Context& context);
    virtual void EndFrameDraw(xgl::gs::Context& context);

    void RequestClose() override;
    tpk::mt::Matrix GetViewMatrix() const override;

    // Attaches the transition (null detaches) and sets its starting state:
    // inactive when hidden or covered, or while a start delay runs; else
    // opening.
    void SetTransition(TransitionBase* transition);
    TransitionBase* GetTransition() const { return m_transition; }

    const Rect* GetRect() const { return &m_rect; }
    void SetRect(int32_t x, int32_t y, int32_t width, int32_t height);
    const tpk::mt::Matrix& GetTransform() const { return m_transform; }
    void SetTransform(const tpk::mt::Matrix& transform) { m_transform = transform; }
    // Pixels by which the content is scrolled: cursors subtract them from
    // their item rectangles, scroll bars follow them.
    const int32_t* GetScrollOffset() const { return m_scrollOffset; }
    void SetScrollOffset(int32_t x, int32_t y) {
        m_scrollOffset[0] = x;
        m_scrollOffset[1] = y;
    }
    int32_t GetStartDelay() const { return m_startDelay; }
    void SetStartDelay(int32_t frames) { m_startDelay = frames; }
    int32_t GetDelayCountdown() const { return m_delayCountdown; }
    bool IsHidden() const { return m_hidden != 0; }
    void SetHidden(bool hidden) { m_hidden = hidden ? 1 : 0; }

private:
    Rect m_rect;
    tpk::mt::Matrix m_transform = tpk::mt::kIdentityMatrix;
    int32_t m_scrollOffset[2] = {0, 0};
    TransitionBase* m_transition = nullptr;
    int32_t m_delayCountdown = 0;
    int32_t m_startDelay = 0;
    uint8_t m_hidden = 0;
};

// Closes a child through its handle: when it still exists, its
// OnCloseRequest and RequestClose; the handle is emptied either way.
// Parents call it from their own OnCloseRequest. Main thread.
void CloseAndRelease(xgs::ui::ObjectWeak& child);

// Stores code as the UI result the game flow reads ("int GetUiExitCode()")
// and sends every ordinary screen (kind 2) a close request. Main thread.
void CloseScreensWithResult(int32_t code);

}  // namespace ui
