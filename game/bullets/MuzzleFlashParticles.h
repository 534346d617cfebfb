#pragma once
// The muzzle flashes drawn with the particle emitters.
//
// LaserMuzzleFlash01: a glowing sprite that follows the muzzle, one more
// each step for 4 steps, drawn twice a frame (by the flash and by its
// particle render), with a point light in the frame after its first step.
// Node: 0 texture name, 1 sprite size, 2 colour (sprite and light).
//
// MuzzleSmoke01: a puff of smoke left in the air where the shot was fired;
// gone when its last particle is (at most 80 steps). Node: 0 int (0 one
// burst forward; 1 also one backward; any non-zero value doubles the
// capacity), 1 forward size s, 2 colour, 3 backward size t, 4 backward
// origin in muzzle space.
//
// MuzzleFlashRailGun: two fans of line sparks thrown along the muzzle's X
// axis from a point that moves along the barrel, for a number of steps;
// gone when its last spark is. Node: 0 start colour, 1 end colour, 2 unused,
// 3 the emission point's step (muzzle space), 4 size x, 5 sparks per side
// and step, 6 spark steps.
//
// PileBunkerMuzzleFlash01: a hollow cone of falling sparks and a
// three-spike ribbon flash hidden from its fifth step; gone when its last
// spark is. Node: 0 colour (sparks' start and the flash), 1 sparks' end
// colour, 2 int d (spark lives d to 2d steps), 3 and 4 spark speed range,
// 5 c (spark sizes c to 2c).
//
// Main thread, except Render, which the render thread calls while the
// occlusion object is visible; it reads what SafeUpdate wrote (the emitters'
// draw lists, the copies below). Owned by the scene system; each flash owns
// its emitter and occlusion object. World units, speeds per step, lives in
// steps of 1/60 s.
#include <cstdint>

#include "animation_physics/visibility/Object.h"
#include "base/handles/Buffer.h"
#include "base/math/Matrix.h"
#include "game/bullets/MuzzleFlashBase.h"
#include "game/effects/EmitterParts.h"
#include "game/effects/LineParticleObject.h"
#include "game/effects/ParticleObject.h"
#include "graphics/deferred/DrawUtility.h"

class LaserMuzzleFlash01 : public MuzzleFlashBase, public xgs::umbra::Object {
public:
    static constexpr int32_t kCapacity = 5;
    static constexpr float kLightRadius = 5.0f;
    static constexpr float kLightValue = 0.2f;

    explicit LaserMuzzleFlash01(InitParam& param);

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;

    ParticleRender& Sprites() { return m_render; }
    const tpk::mt::Vector& LightColor() const { return m_light_color; }

private:
    ParticleRender m_render;
    tpk::mt::Vector m_light_color{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_step_count = 0;
    int32_t m_light_step = 0;  // m_step_count at the start of the frame
};

class MuzzleSmoke01 : public MuzzleFlashBase, public xgs::umbra::Object {
public:
    static constexpr int32_t kBurst = 16;

    explicit MuzzleSmoke01(InitParam& param);

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;

    const ParticleEmitterCore& Emitter() const { return m_emitter; }

private:
    ParticleEmitterCore m_emitter;
};

class MuzzleFlashRailGun : public MuzzleFlashBase {
public:
    explicit MuzzleFlashRailGun(InitParam& param);

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;

    LineParticleRender& Sparks() { return m_render; }
    int32_t SparkSteps() const { return m_spark_steps; }
    int32_t SparksPerStep() const { return m_sparks_per_step; }

private:
    LineParticleRender m_render;
    tpk::mt::Vector m_emit_point{0.0f, 0.0f, -5.0f, 1.0f};
    tpk::mt::Vector m_point_step{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_sparks_per_step = 0;
    int32_t m_spark_steps = 0;
    int32_t m_step_count = 0;
};

class PileBunkerMuzzleFlash01 : public MuzzleFlashBase, public xgs::umbra::Object {
public:
    static constexpr int32_t kSparks = 25;
    static constexpr int32_t kSpikes = 3;

    explicit PileBunkerMuzzleFlash01(InitParam& param);
    ~PileBunkerMuzzleFlash01() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;

    const ParticleEmitterCore& Emitter() const { return m_emitter; }
    const tpk::ut::Buffer<xgl::ren::LinePoint>& Points() const { return m_points; }
    bool FlashVisible() const { return m_flash_visible; }

private:
    ParticleEmitterCore m_emitter;
    effects::EmitterTexture m_texture;
    tpk::ut::Buffer<xgl::ren::LinePoint> m_points;
    int32_t m_step_count = 0;
    tpk::mt::Matrix m_flash_matrix = tpk::mt::kIdentityMatrix;
    bool m_flash_visible = true;
    bool m_draw_flash = true;  // m_flash_visible at the start of the frame
    tpk::mt::Vector m_flash_box_centre{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector m_flash_box_extents{0.5f, 0.5f, 0.5f, 1.0f};
};
