#pragma once
// The particle emitter: a ring of camera-facing textured squares simulated
// in fixed steps of 1/60 s, its own random generator, the draw list rebuilt
// once a frame, a texture with its sampler and the box of the live
// particles. Embedded by ParticleRender (and by effect objects that drive
// it themselves).
//
// Threads: Setup, Emit, Update and UpdateBounds on the main thread; Draw on
// the render thread, reading the draw list the last UpdateBounds built. The
// core owns its ring, draw list and texture reference. Positions in emitter
// space (world units), speeds in units per step, lives in steps, angles in
// radians.
#include <cstdint>

#include "base/math/Matrix.h"
#include "base/math/Random.h"
#include "game/effects/EmitterCore.h"
#include "graphics/deferred/DrawUtility.h"

// One particle: its draw record (the billboard record: position with w,
// colour, axis in the normal slot, angle, size, cell) and the rest of its
// simulation state.
struct ParticleRecord {
    xgl::ren::ParticleRecord draw;
    tpk::mt::Vector m_velocity;
    float m_spin;
    float m_size_growth;
    tpk::mt::Vector m_color_step;
    float m_cell_position;
    float m_cell_step;
    int32_t m_life;  // alive while above 0
};

// The particle emitter's settings; selectors (`*_random`) 0-5 take the
// numbers r0-r5 drawn for a particle, 6 the constant 0, 7 the constant 1.
struct ParticleEmitterInitParam {
    ParticleEmitterInitParam();
    // The core's own copy, filled by Setup: leaves the global generator alone.
    explicit ParticleEmitterInitParam(effects::NoSeed) {}
    int32_t m_initial_count = 0;
    int32_t m_life_random = 0;
    uint32_t m_life_min = 60, m_life_max = 60;
    int32_t m_blend_mode = 1;  // 0 opaque, 1 alpha, 2 additive
    uint64_t m_seed = 0;       // the next global value, drawn by the constructor
    float m_velocity_damping = 1.0f;
    tpk::mt::Vector m_acceleration{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector m_velocity_offset{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_emit_continuously = false;
    tpk::mt::Vector m_position{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector m_direction{0.0f, 1.0f, 0.0f, 1.0f};
    int32_t m_emit_interval = 0;  // steps between bursts, minus one
    int32_t m_emit_count = 1;
    int32_t m_cone_random = 1;
    float m_cone_angle_min = 0.0f, m_cone_angle_max = 3.14159265f;
    int32_t m_angle_random = 3;
    float m_angle_min = 0.0f, m_angle_max = 6.2831853f;
    int32_t m_spin_random = 4;
    float m_spin_min = 0.0f, m_spin_max = 0.1f;  // the sign is drawn
    int32_t m_speed_random = 2;
    float m_speed_min = 0.0f, m_speed_max = 0.1f;
    int32_t m_size_random = 5;
    float m_size_min = 1.0f, m_size_max = 1.0f;  // half the side
    float m_size_growth = 0.0f;
    int32_t m_color_random = 6;
    tpk::mt::Vector m_color_start_a{1.0f, 1.0f, 1.0f, 1.0f};
    tpk::mt::Vector m_color_start_b{1.0f, 1.0f, 1.0f, 1.0f};
    tpk::mt::Vector m_color_end{1.0f, 1.0f, 1.0f, 0.0f};
    bool m_draw_as_quads = false;
    // The quad draw's three shader values.
    float m_quad_param[3] = {1.0f, 2.0f, 0.0f};
    xgl::gs::TextureFile m_texture;
    const char16_t* m_texture_name = nullptr;
    uint32_t m_cell_count = 1;
};

class ParticleEmitterCore : public effects::EmitterCore<ParticleEmitterCore, ParticleEmitterInitParam, ParticleRecord,
                                                        xgl::ren::ParticleRecord> {
public:
    using InitParam = ParticleEmitterInitParam;

    static constexpr int32_t kUniforms = 6;
    static constexpr const char* kName = "ParticleEmitterCore";

    void Setup(const InitParam& param);
    void Emit(const tpk::mt::Vector& position, const tpk::mt::Vector& direction, uint32_t count);
    void Update();
    void UpdateBounds();
    void Draw(xgl::gs::Context& context, const tpk::mt::Matrix& world);
};
