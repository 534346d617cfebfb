#pragma once
// The line-strip emitter: trails and streamers drawn as one continuous
// camera-facing strip through points dropped over time, from the oldest to
// the newest. Each point may drift, widen or narrow and change colour; its
// texture coordinate is assigned while the vertex list is built (running,
// spread from first to last, or spread to the midpoint). Ring, generator,
// continuous emission, retirement, box and sampler work as in
// ParticleEmitterCore.
//
// Threads: Setup, Emit, Update and UpdateBounds on the main thread; Draw on
// the render thread (it hides the faded ends in the vertex list first).
// Owns its ring, vertex list and texture reference. Emitter-space world
// units, speeds per step, lives in steps.
#include <cstdint>

#include "base/math/Matrix.h"
#include "base/math/Random.h"
#include "game/effects/EmitterCore.h"
#include "graphics/deferred/DrawUtility.h"

// One strip point: its vertex (position with w, colour, texture coordinate,
// half width) and its motion.
struct LineStripPoint {
    xgl::ren::LinePoint vertex;
    tpk::mt::Vector m_velocity;
    float m_width_step;
    tpk::mt::Vector m_color_step;
    int32_t m_life;
};

struct LineStripEmitterInitParam {
    LineStripEmitterInitParam();
    explicit LineStripEmitterInitParam(effects::NoSeed) {}
    int32_t m_initial_count = 0;
    uint32_t m_life_min = 60, m_life_max = 60;
    int32_t m_blend_mode = 1;  // also chooses how hidden ends are faded
    uint64_t m_seed = 0;
    float m_velocity_damping = 1.0f;
    tpk::mt::Vector m_acceleration{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector m_velocity_offset{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_emit_continuously = false;
    tpk::mt::Vector m_position{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector m_direction{0.0f, 1.0f, 0.0f, 1.0f};
    int32_t m_emit_interval = 0;
    int32_t m_emit_count = 1;
    float m_cone_angle_min = 0.0f, m_cone_angle_max = 3.14159265f;
    float m_speed_min = 0.0f, m_speed_max = 0.1f;
    int32_t m_width_mode = 0;  // 1: shrinks linearly to 0 over the life
    float m_width_min = 1.0f, m_width_max = 1.0f;
    float m_width_growth = 0.0f;
    tpk::mt::Vector m_color_start{1.0f, 1.0f, 1.0f, 1.0f};
    tpk::mt::Vector m_color_end{1.0f, 1.0f, 1.0f, 0.0f};
    bool m_fade_first_point = false;  // hide the oldest point when drawing
    bool m_fade_last_point = false;   // hide the newest point when drawing
    xgl::gs::TextureFile m_texture;
    const char16_t* m_texture_name = nullptr;
    // 0 running coordinate; 1 spread from first to last; 2 spread from
    // first to the midpoint, the last point at m_tex_coord_last.
    int32_t m_tex_coord_mode = 0;
    float m_tex_coord_last = 0.0f;
    float m_tex_coord_first = 1.0f;
    float m_tex_coord_step = 1.0f;
};

// Its draw list is the vertex list: every point in the ring, oldest first.
class LineStripEmitterCore : public effects::EmitterCore<LineStripEmitterCore, LineStripEmitterInitParam,
                                                         LineStripPoint, xgl::ren::LinePoint> {
public:
    using InitParam = LineStripEmitterInitParam;

    static constexpr int32_t kUniforms = 5;
    static constexpr const char* kName = "LineStripEmitterCore";

    void Setup(const InitParam& param);
    void Emit(const tpk::mt::Vector& position, const tpk::mt::Vector& direction, uint32_t count);
    void Update();
    void UpdateBounds();
    void Draw(xgl::gs::Context& context, const tpk::mt::Matrix& world);
    // The vertices Draw hands to the strip draw after hiding the faded
    // ends; 0 when it draws nothing.
    uint32_t PrepareVertices();

    const tpk::ut::Buffer<xgl::ren::LinePoint>& Vertices() const { return m_drawList; }
    float TexCoordOffset() const { return m_tex_coord_offset; }

private:
    float m_tex_coord_offset = 0.0f;
};
