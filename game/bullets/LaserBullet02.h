#pragma once
// Two more lasers with the straight beam's look.
//  - LaserBullet02, by the mode of its custom parameter node: 0 plain (the
//    strike throws sparks and a glow, or an explosion with a blast radius),
//    1 chasing (the tail runs after the head, 0.3 of the speed until the
//    beam is 30 steps long, then at full speed, so a segment of light
//    travels along the path; removed once the tail passes the head), 2
//    sticking (clings to what it strikes, flag 0x08, and ends in a large
//    explosion with its hit sound). Other modes act as plain without the
//    explosion. It lights the scene along the beam, thinning linearly over
//    its life, and runs exactly m_alive_time + 1 steps.
//  - LaserBullet03 bounces off everything with a sweep every step, damaging
//    what it touches, a light flash at each bounce, and draws its whole path
//    as ribbon segments with a spark billboard at every bounce point; it
//    runs m_alive_time + 5 steps.
//
// Custom parameter nodes, by position: LaserBullet02 0 int mode;
// LaserBullet03 0 int (read, no effect), 1 float spark size factor (x size
// x fade).
//
// Main thread, except Render (render thread, reading only what SafeUpdate
// copied). Owned by the scene's lists. World units, speeds per step, lives
// in steps.
#include <cstdint>
#include <vector>

#include "animation_physics/visibility/Object.h"
#include "game/bullets/BulletBase.h"
#include "game/effects/EmitterParts.h"
#include "game/effects/LineParticleObject.h"
#include "game/effects/ParticleObject.h"

namespace xgs::game {
struct FrameLightList;
}

class LaserBullet02 : public BulletBase, public xgs::umbra::Object {
public:
    using InitParam = BulletBase::InitParam;
    enum Mode : int32_t { kPlain = 0, kChasing = 1, kSticking = 2 };
    static constexpr uint16_t kStickFlag = 0x08;
    static constexpr uint32_t kStrikeSparks = 40, kChaseSparks = 4;
    static constexpr float kSlowTail = 0.3f;
    static constexpr float kLongSteps = 30.0f;  // a beam this many steps long is long

    explicit LaserBullet02(InitParam& param);
    ~LaserBullet02() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;

    // The line light from the drawn tail to the drawn head, when the beam
    // has length.
    void AppendLineLight(xgs::game::FrameLightList& lights) const;

    int32_t Mode() const { return m_mode; }
    int32_t Steps() const { return m_step; }
    bool Struck() const { return m_struck; }
    bool Long() const { return m_long; }
    const tpk::mt::Vector& Tail() const { return m_tail; }
    const tpk::mt::Vector& Head() const { return m_head; }
    float Fade() const { return m_fade; }
    const LineParticleEmitterCore& Sparks() const { return m_sparks.GetCore(); }
    const ParticleEmitterCore& Glows() const { return m_glows.GetCore(); }

private:
    void Strike(const BulletContact& contact);

    int32_t m_mode = kPlain;
    int32_t m_step = 0;
    bool m_struck = false;
    effects::EmitterTexture m_texture;  // "Particle3_k.dds"
    tpk::mt::Vector m_tail{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector m_head{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_long = false;
    tpk::mt::Vector m_strike_point{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector m_strike_normal{0.0f, 1.0f, 0.0f, 0.0f};
    tpk::mt::Vector m_draw_tail{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector m_draw_head{0.0f, 0.0f, 0.0f, 1.0f};
    float m_fade = 1.0f;
    LineParticleRender m_sparks;
    ParticleRender m_glows;
};

class LaserBullet03 : public BulletBase, public xgs::umbra::Object {
public:
    using InitParam = BulletBase::InitParam;
    // A point of the path; `bounce` marks where the laser bounced.
    struct PathPoint {
        tpk::mt::Vector position{0.0f, 0.0f, 0.0f, 1.0f};
        uint8_t bounce = 0;
    };
    // Draw records handed to the draw utility at once.
    static constexpr uint32_t kBatch = 16;
    // Bounce points one laser keeps; later bounces still turn and flash it.
    static constexpr size_t kMostPathPoints = 4096;

    explicit LaserBullet03(InitParam& param);
    ~LaserBullet03() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    // Draws once a frame, in the translucent phase.
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;

    // The draw records from the last SafeUpdate: one two-point ribbon segment
    // per pair of consecutive path points, one billboard per bounce point.
    void BuildSegments(std::vector<xgl::ren::LinePoint>& out) const;
    void BuildSparks(std::vector<xgl::ren::ParticleRecord>& out) const;

    int32_t Steps() const { return m_step; }
    int32_t Lifetime() const { return m_lifetime; }
    const std::vector<PathPoint>& Path() const { return m_path; }
    const std::vector<PathPoint>& DrawPath() const { return m_draw_path; }
    float Fade() const { return m_fade; }
    float SparkFactor() const { return m_spark_factor; }

private:
    int32_t m_mode = 0;
    int32_t m_step = 0;
    int32_t m_lifetime = 0;
    effects::EmitterTexture m_texture;  // "Particle3_k.dds"
    tpk::mt::Vector m_head{0.0f, 0.0f, 0.0f, 1.0f};
    std::vector<PathPoint> m_path;
    std::vector<PathPoint> m_draw_path;
    float m_fade = 1.0f;
    float m_spark_factor = 0.0f;
    // What Render reads besides the drawn path: copied in SafeUpdate.
    tpk::mt::Vector m_draw_color{0.0f, 0.0f, 0.0f, 0.0f};
    float m_draw_size = 0.0f;
};
