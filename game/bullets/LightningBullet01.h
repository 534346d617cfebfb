#pragma once
// An electric bolt that crawls forward along a jagged path: its head wanders
// at random around a guide point that travels straight at the launch
// velocity and is pulled back toward it, several sub-steps per fixed step,
// and a lightning ribbon records the path. The controller bounces off
// everything (contact mode 2) and still damages what it touches; the bounce
// callback reflects the head's own velocity off the surface. Every touch
// throws a small spray of line particles and a light flash. All of its
// randomness comes from the bullet's own m_random, so one seed gives one
// path on every machine.
//
// Custom parameter node ("Ammo_CustomParameter"), by position: 0 float
// launch jitter, 1 float sub-step jitter, 2 float pull (all three: a
// negative value acts as 0), 3 float restitution, 4 int sub-steps per
// fixed step (0: no wandering and no trail; a negative count acts as 0,
// one above kMostSubsteps as kMostSubsteps).
//
// Main thread; the trail's render draws on the render thread. Owned by the
// scene's lists. World units, speeds per step, lives in steps.
#include <cstdint>

#include "game/bullets/BulletBase.h"
#include "game/effects/LineStripObject.h"

class LightningBullet01 : public BulletBase {
public:
    using InitParam = BulletBase::InitParam;
    // The touch spray: its limiter group and the cap of that group.
    static constexpr int32_t kSparkGroup = 1;
    static constexpr uint32_t kSparkCap = 256;
    // Sub-steps per fixed step a parameter file may ask for.
    static constexpr int32_t kMostSubsteps = 64;

    explicit LightningBullet01(InitParam& param);
    ~LightningBullet01() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;

    // The bounce reaction: the normal part of the head's velocity into the
    // surface comes back scaled by the restitution, the sliding part stays.
    // Returns the new head velocity, or the zero vector (and changes
    // nothing) when the head already leaves the surface.
    tpk::mt::Vector OnTouch(const BulletContact& contact);

    const tpk::mt::Vector& GuidePosition() const { return m_guide_position; }
    const tpk::mt::Vector& BaseVelocity() const { return m_base_velocity; }
    const tpk::mt::Vector& StepVelocity() const { return m_step_velocity; }
    tpk::mt::Vector Head() const { return GetWorld().GetRow(3); }
    int32_t Substeps() const { return m_substeps; }
    int32_t SubstepsLeft() const { return m_substeps_left; }
    float Restitution() const { return m_restitution; }
    const LineStripEmitterCore& Trail() const { return m_trail_render.GetCore(); }

private:
    static void TouchCallback(BulletControl* controller, const BulletContact& contact, void* user);
    void Spark(const BulletContact& contact);

    LineStripRender m_trail_render;
    tpk::mt::Vector m_guide_position{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector m_base_velocity{0.0f, 0.0f, 0.0f, 0.0f};
    tpk::mt::Vector m_step_velocity{0.0f, 0.0f, 0.0f, 0.0f};
    float m_jitter = 0.0f;
    float m_pull = 0.0f;
    float m_restitution = 0.0f;
    int32_t m_substeps = 0;
    int32_t m_substeps_left = 0;
};
