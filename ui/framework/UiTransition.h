#pragma once
// How a frame (ui::FrameBase) opens, goes away while it is covered or
// hidden, and closes. The frame owns its transition as a member, attaches it
// with FrameBase::SetTransition, steps it from UpdateTransition once a frame,
// draws only while it is visible and applies its scale and matrix in its view
// matrix. Two kinds: UiTransition_Scale grows the frame from a start scale
// to full size (the common dialogs), UiTransition_Transform moves it between
// posed matrices (slides in, away while covered, out when closing).
//
// States (written by the frame): 0 opening, 1 closing, 2 inactive. A
// transition never ends on its own; Step answers arrived at every step while
// it stays at its end (progress 1 opening, 0 closing or inactive), and the
// frame closes itself when it sees state 1 and arrived.
//
// Main thread (the frame's Update); the frame's Draw reads visible, scale and
// matrix on the render thread after the frame's updates. Durations in
// seconds; poses in the frame's local units (pixels).
#include <cstdint>

#include "base/math/Matrix.h"
#include "ui/framework/Object.h"

namespace ui {

class TransitionBase {
public:
    enum State : int32_t { kOpening = 0, kClosing = 1, kInactive = 2 };

    virtual ~TransitionBase() = default;
    // One frame's step; true when the transition stays at its end. The base
    // changes nothing and answers false.
    virtual bool Step(const xgs::ui::Object::UpdateParam& param);

    int32_t state = kInactive;
    uint8_t visible = 0;
    float scale[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // per-axis scale of the frame's rows 0 to 2
    tpk::mt::Matrix matrix = tpk::mt::kIdentityMatrix;
};

}  // namespace ui

// Scales the frame from startScale at progress 0 to full size at 1. Owners
// set duration (seconds) and startScale before the first step; the message
// dialogs use (1, 0, 1), which grows them in height only, over 0.1 s.
class UiTransition_Scale : public ui::TransitionBase {
public:
    bool Step(const xgs::ui::Object::UpdateParam& param) override;

    float progress = 0.0f;
    float duration = -1.0f;
    float startScale[3] = {0.0f, 0.0f, 0.0f};
};

// Moves the frame between poses: it opens from `current` toward the
// identity, leaves toward inactivePose while inactive and toward closePose
// when closing. The blend factor grows each frame (progress opening,
// 1 - progress otherwise), so early frames move little and the last lands
// on the target. A duration still at -1 never shows while opening.
class UiTransition_Transform : public ui::TransitionBase {
public:
    // Each given pose is copied; for a null one only its translation row is
    // set: (200, 0, 0, 1) to open from, (-200, 0, 0, 1) inactive, (200, 0,
    // 0, 1) closing (the rest of that matrix stays).
    void SetMatrices(const tpk::mt::Matrix* openFrom, const tpk::mt::Matrix* inactive, const tpk::mt::Matrix* close,
                     float seconds);
    // Each pose the identity rotation with the given translation row
    // ((0, 0, 0, 1) for null); duration 0.1 s.
    void SetOffsets(const float* openFrom, const float* inactive, const float* close);
    bool Step(const xgs::ui::Object::UpdateParam& param) override;

    float progress = 0.0f;
    float duration = -1.0f;
    tpk::mt::Matrix current = tpk::mt::kIdentityMatrix;
    tpk::mt::Matrix inactivePose = tpk::mt::kIdentityMatrix;
    tpk::mt::Matrix closePose = tpk::mt::kIdentityMatrix;
};
