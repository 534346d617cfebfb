#pragma once
// The laser shot and its spark hit.
//  - LaserBullet01: its controller flies a small fast point (an eighth of
//    "AmmoSize"); what is seen is a beam from the muzzle to the point,
//    thinning linearly from "AmmoSize" to nothing over "AmmoAlive" steps
//    whatever the point does, and lighting the scene along its length (a
//    line light each frame while it is at least kLeastLitLength long). A
//    shot whose point finished early stays, fading, until its width is 0.
//  - LaserBulletHit01: a glow and a core billboard fading over the hit's
//    duration, and a fan of curved spark strips thrown back off the
//    surface, all points placed at once; it goes in the step after its
//    counter passed the duration.
//
// Custom parameter node of the shot, by position: 0 glow colour factor (up
// to 4 floats, x "AmmoColor"); 1 light-flash colour factor; 2 float glow
// size (x size); 3 float flash size (x size); 4 int hit duration in steps,
// 0 switches every hit effect off; 5 int strips; 6, 7 floats the strips'
// smallest and largest angle from the shot (radians); 8 float segment
// length (x size); 9 float bend (x size); 10 int points per strip. Missing
// children read as the custom parameter reader's defaults; strip and point
// counts are held to kMaxStrips and kMaxStripPoints.
//
// Main thread, except Render (render thread, reading only what SafeUpdate
// copied). Owned by the scene's lists. World units, lives in steps.
#include <cstdint>
#include <memory>
#include <vector>

#include "animation_physics/visibility/Object.h"
#include "game/bullets/BulletBase.h"
#include "game/effects/EmitterParts.h"
#include "game/effects/LineStripEmitterCore.h"

namespace xgs::game {
struct FrameLightList;
}

class LaserBulletHit01 : public xgs::game::SceneObject, public xgs::umbra::Object {
public:
    static constexpr int32_t kMaxStrips = 64;
    static constexpr int32_t kMaxStripPoints = 256;

    // Created with the identity world matrix.
    struct InitParam : xgs::game::SceneObject::InitParamBase {
        tpk::mt::Vector m_hit_point{0.0f, 0.0f, 0.0f, 1.0f};
        tpk::mt::Vector m_incoming{0.0f, 0.0f, 1.0f, 0.0f};  // the shot's velocity
        tpk::mt::Vector m_normal{0.0f, 1.0f, 0.0f, 0.0f};
        tpk::mt::Vector m_effect_color{1.0f, 1.0f, 1.0f, 1.0f};
        int32_t m_duration = 1;  // steps; below 1 counts as 1
        float m_effect_size = 1.0f;
        int32_t m_strip_count = 0;
        int32_t m_strip_points = 0;
        float m_cone_angle_min = 0.0f;
        float m_cone_angle_max = 0.0f;
        float m_segment_length = 0.0f;
        float m_bend = 0.0f;
    };

    explicit LaserBulletHit01(InitParam& param);

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;

    // The offsets of one strip's points from the hit point: o(0) = 0,
    // o(1) = s, o(j + 1) = o(j) + s + (j - 1) x bend.
    static void StripOffsets(const tpk::mt::Vector& s, const tpk::mt::Vector& bend, int32_t points,
                             tpk::mt::Vector* out);

    uint32_t StripCount() const { return m_strip_count; }
    int32_t PointsPerStrip() const { return m_points; }
    uint32_t Steps() const { return m_step; }
    const LineStripEmitterCore& Strip(uint32_t i) const { return m_strips[i]; }
    const std::vector<tpk::mt::Vector>& AllPoints() const { return m_all_points; }
    // The glow and core billboards as drawn next (colour, size).
    const xgl::ren::ParticleRecord& Glow() const { return m_glow; }
    const xgl::ren::ParticleRecord& Core() const { return m_core; }

private:
    InitParam m_param;
    uint32_t m_strip_count = 0;
    int32_t m_points = 0;
    uint32_t m_duration = 1;
    xgl::ren::ParticleRecord m_glow{};
    xgl::ren::ParticleRecord m_core{};
    uint32_t m_step = 0;
    tpk::mt::Vector m_faded_glow_color{1.0f, 1.0f, 1.0f, 1.0f};
    tpk::mt::Vector m_faded_core_color{1.0f, 1.0f, 1.0f, 1.0f};
    float m_faded_glow_size = 0.0f;
    float m_faded_core_size = 0.0f;
    effects::EmitterTexture m_texture;  // "Particle3_k.dds"
    std::unique_ptr<LineStripEmitterCore[]> m_strips;
    std::vector<tpk::mt::Vector> m_all_points;
    tpk::mt::Vector m_box_centre{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector m_box_half_extents{0.1f, 0.1f, 0.1f, 0.0f};
};

class LaserBullet01 : public BulletBase, public xgs::umbra::Object {
public:
    using InitParam = BulletBase::InitParam;
    static constexpr int32_t kBeamPoints = 4;
    // Beams shorter than this light nothing.
    static constexpr float kLeastLitLength = 0.01f;

    explicit LaserBullet01(InitParam& param);
    ~LaserBullet01() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;

    // The beam's outer and inner strips in shot space from the last SafeUpdate.
    void BuildBeam(xgl::ren::LinePoint (&outer)[kBeamPoints], xgl::ren::LinePoint (&inner)[kBeamPoints]) const;

    // The line light of the last SafeUpdate's beam, when it is at least
    // kLeastLitLength long (what Render adds in the light phase).
    void AppendLineLight(xgs::game::FrameLightList& lights) const;

    float Width() const { return m_width; }
    float WidthStart() const { return m_width_start; }
    float Length() const { return m_length; }
    bool Dying() const { return m_dying; }
    uint32_t Steps() const { return m_step; }
    const LaserBulletHit01::InitParam& HitTemplate() const { return m_hit_template; }

private:
    void React(const BulletContact& contact);

    tpk::mt::Vector m_direction{0.0f, 0.0f, 1.0f, 0.0f};
    tpk::mt::Matrix m_bounds = tpk::mt::kIdentityMatrix;
    float m_width_start = 0.0f;
    float m_width = 0.0f;
    uint32_t m_step = 0;
    effects::EmitterTexture m_texture;  // "マズルフラッシュ01.dds"
    tpk::mt::Vector m_last_position{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector m_start_position{0.0f, 0.0f, 0.0f, 1.0f};
    float m_length = 0.0f;
    float m_draw_width = 0.0f;
    bool m_dying = false;
    // The hit's fields read from the custom node; the per-hit ones are
    // filled at each hit.
    LaserBulletHit01::InitParam m_hit_template;
    tpk::mt::Vector m_flash_color{0.0f, 0.0f, 0.0f, 0.0f};
    float m_flash_size = 0.0f;
    // What Render reads: copied in SafeUpdate.
    tpk::mt::Matrix m_draw_world = tpk::mt::kIdentityMatrix;
    float m_draw_length = 0.0f;
    float m_draw_inner_width = 0.0f;
    tpk::mt::Vector m_draw_color{0.0f, 0.0f, 0.0f, 0.0f};
};
