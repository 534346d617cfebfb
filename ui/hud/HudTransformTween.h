#pragma once
// A widget's transform gliding from a start to an end over a number of
// steps (the weapon panel slides and turns its panels with it): position
// and scale interpolated linearly, the rotation spherically. A plain value
// owned by its widget, stepped in OnUpdate (main thread) and read in Draw
// (render thread) of the same widget, which never overlap.
#include <cstdint>

#include "base/math/Matrix.h"
#include "base/math/Quaternion.h"

struct HudTransform {
    tpk::mt::Vector position{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector scale{1.0f, 1.0f, 1.0f, 1.0f};
    tpk::mt::Quaternion rotation = tpk::mt::kIdentityQuaternion;
};

class HudTransformTween {
public:
    // Sets current and start to `from`, the end to `to`; a duration of 0
    // lands on `to` at once.
    void Start(const HudTransform& from, const HudTransform& to, uint32_t steps);
    // One step: nothing while idle; the elapsed count grows and, at the
    // duration, the end becomes current and the tween idles; before that the
    // current transform is the blend at elapsed / duration.
    void Step();
    // The current rotation's matrix, its rows scaled by the current scale,
    // with the current position as its translation.
    tpk::mt::Matrix ToMatrix() const;
    bool IsIdle() const { return m_duration == 0; }

    HudTransform current, start, end;

private:
    uint32_t m_elapsed = 0;
    uint32_t m_duration = 0;  // steps; 0 idle
};
