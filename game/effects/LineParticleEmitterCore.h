#pragma once
// The line-particle emitter: sparks, streaks and debris drawn as separate
// camera-facing textured segments. Each record has a head that moves and a
// tail that trails one step behind it (tail mode 0) or stays at the birth
// point; each end has its own width, and the tail keeps the start colour.
// Ring, generator, continuous emission, retirement, box and sampler work as
// in ParticleEmitterCore.
//
// Threads: Setup, Emit, Update and UpdateBounds on the main thread; Draw on
// the render thread. Owns its ring, draw list and texture reference.
// Emitter-space world units, speeds per step, lives in steps.
#include <cstdint>

#include "base/math/Matrix.h"
#include "base/math/Random.h"
#include "game/effects/EmitterCore.h"
#include "graphics/deferred/DrawUtility.h"

// One line particle: its head and tail as the ribbon draw takes them
// (position with w, colour, texture coordinate 0 / 1, half width) and its
// motion.
struct LineParticleRecord {
    xgl::ren::LinePoint head;
    xgl::ren::LinePoint tail;
    tpk::mt::Vector m_velocity;
    float m_width_step;
    tpk::mt::Vector m_color_step;
    int32_t m_life;
};

// The line-particle emitter's settings; selectors (`*_random`) 0-2 take
// r0-r2, 3 the constant 0, 4 the constant 1.
struct LineParticleEmitterInitParam {
    LineParticleEmitterInitParam();
    explicit LineParticleEmitterInitParam(effects::NoSeed) {}
    int32_t m_tail_mode = 0;  // 0: the tail trails one step; else it stays at birth
    int32_t m_initial_count = 0;
    int32_t m_life_random = 0;
    uint32_t m_life_min = 60, m_life_max = 60;
    int32_t m_blend_mode = 1;
    uint64_t m_seed = 0;
    float m_velocity_damping = 1.0f;
    tpk::mt::Vector m_acceleration{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector m_velocity_offset{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_emit_continuously = false;
    tpk::mt::Vector m_position{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector m_direction{0.0f, 1.0f, 0.0f, 1.0f};
    int32_t m_emit_interval = 0;
    int32_t m_emit_count = 1;
    float m_cone_angle_min = 0.0f, m_cone_angle_max = 3.14159265f;  // drawn evenly between
    int32_t m_speed_random = 1;
    float m_speed_min = 1.0f, m_speed_max = 1.0f;
    int32_t m_width_random = 2;
    int32_t m_width_mode = 0;  // 1: shrinks linearly to 0 over the life
    float m_width_min = 0.5f, m_width_max = 0.5f;
    float m_width_growth = 0.0f;
    tpk::mt::Vector m_color_start{1.0f, 1.0f, 1.0f, 1.0f};
    tpk::mt::Vector m_color_end{1.0f, 1.0f, 1.0f, 0.0f};  // the head's, at the end of the life
    bool m_alt_shader = false;  // the draw utility's second line effect
    xgl::gs::TextureFile m_texture;
    const char16_t* m_texture_name = nullptr;
};

// Its draw list holds two points per live record: head, then tail.
class LineParticleEmitterCore : public effects::EmitterCore<LineParticleEmitterCore, LineParticleEmitterInitParam,
                                                            LineParticleRecord, xgl::ren::LinePoint> {
public:
    using InitParam = LineParticleEmitterInitParam;

    static constexpr int32_t kUniforms = 3;
    static constexpr const char* kName = "LineParticleEmitterCore";

    void Setup(const InitParam& param);
    void Emit(const tpk::mt::Vector& position, const tpk::mt::Vector& direction, uint32_t count);
    void Update();
    void UpdateBounds();
    void Draw(xgl::gs::Context& context, const tpk::mt::Matrix& world);
};
