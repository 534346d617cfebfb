#pragma once
// The base of the fast drawn bullets that show themselves as a streak over
// the distance of their last step (solid bullets, energy bolts): where the
// last step started and ended, the streak's length, its occlusion box, and
// the copies the render thread reads. The kinds decide the streak's look.
//
// Main thread, except the draw copies, which Render reads on the render
// thread after SafeUpdate wrote them. Owned by the scene's lists. World
// units; the width is the kind's "AmmoSize".
#include "animation_physics/visibility/Object.h"
#include "base/math/Matrix.h"
#include "game/bullets/BulletBase.h"

class StreakBullet : public BulletBase, public xgs::umbra::Object {
public:
    using InitParam = BulletBase::InitParam;

    float Width() const { return m_width; }
    float Length() const { return m_length; }
    const tpk::mt::Matrix& DrawWorld() const { return m_draw_world; }

protected:
    explicit StreakBullet(InitParam& param) : BulletBase(param, true) {}

    // At the end of the kind's construction: both step ends at the launch
    // point, a cube of m_width around it, drawn in the translucent phase.
    void PlaceAtLaunch();
    // After the controller's step of a bullet that flies on.
    void AdvanceStreak() {
        m_step_start = m_step_end;
        m_step_end = m_control.m_position;
    }
    // The frame's placement: world matrix facing the flight, the streak box
    // reaching back over the last step, and the draw copies.
    void PlaceStreak();

    tpk::mt::Vector m_direction{0.0f, 0.0f, 1.0f, 0.0f};
    float m_width = 0.0f;
    tpk::mt::Matrix m_bounds = tpk::mt::kIdentityMatrix;  // the occlusion box (half-extent axes, centre)
    tpk::mt::Vector m_step_end{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector m_step_start{0.0f, 0.0f, 0.0f, 1.0f};
    float m_length = 0.0f;
    // What Render reads: copied in SafeUpdate.
    tpk::mt::Matrix m_draw_world = tpk::mt::kIdentityMatrix;
    float m_draw_length = 0.0f;
    tpk::mt::Vector m_draw_color{0.0f, 0.0f, 0.0f, 0.0f};
};
