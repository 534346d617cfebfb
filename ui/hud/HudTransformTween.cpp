/*
 * Moves a transform between two poses over a counted number of steps. Start stores both ends, each
 * Step works out the blend afresh from those ends so rounding does not build up, and ToMatrix
 * turns the present pose into a matrix for drawing.
 */
#include "ui/hud/HudTransformTween.h"

void HudTransformTween::Start(const HudTransform& from, const HudTransform& to, uint32_t steps) {
    current = from;
    start = from;
    end = to;
    m_elapsed = 0;
    m_duration = steps;
    if (steps == 0) current = to;
}

void HudTransformTween::Step() {
    if (m_duration == 0) return;
    ++m_elapsed;
    // With 10 steps the ninth call blends at 0.9 and the tenth copies the end itself, so the pose
    // lands on it exactly.
    if (m_elapsed >= m_duration) {
        current = end;
        m_duration = 0;
        return;
    }
    const float t = static_cast<float>(m_elapsed) / static_cast<float>(m_duration);
    const auto lerp = [t](float a, float b) { return a + (b - a) * t; };
    current.position = {lerp(start.position.x, end.position.x), lerp(start.position.y, end.position.y),
                        lerp(start.position.z, end.position.z), 1.0f};
    current.scale = {lerp(start.scale.x, end.scale.x), lerp(start.scale.y, end.scale.y),
                     lerp(start.scale.z, end.scale.z), current.scale.w};
    tpk::mt::Quaternion::Slerp(current.rotation, t, start.rotation, end.rotation);
}

tpk::mt::Matrix HudTransformTween::ToMatrix() const {
    tpk::mt::Matrix m = tpk::mt::kIdentityMatrix;
    tpk::mt::Matrix::FromQuaternion(m, current.rotation);
    const float scale[3] = {current.scale.x, current.scale.y, current.scale.z};
    // Only the three rotation rows are scaled, so the translation written below stays in unscaled
    // units.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m.m[r][c] *= scale[r];
    m.SetRow(3, {current.position.x, current.position.y, current.position.z, 1.0f});
    return m;
}
