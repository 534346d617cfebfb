#pragma once
// The effects a bullet leaves where it strikes, each a scene object with its
// own occlusion object (the effect draw-list bit, render cost 0, never an
// occluder, on the shared box model in the scene's current cell) whose box
// encloses what it draws:
//  - ClaySplashEffect: a brown dust burst and flying clods;
//  - GlassClashEffect: two bursts of small shards and, in 61 cases of 100, a
//    large shard that falls under gravity and shatters into five where a ray
//    through its step strikes something; at most 100 live at once;
//  - LeafFallEffect: leaves that fly off, spin, tumble and fall, drawn as one
//    triangle strip.
// The EffectGenUtil impact spawns make them through the scene system's
// typed creation (identity world matrix); particles live in world space.
//
// Main thread only (Render on the render thread reads what SafeUpdate
// built); owned by the scene system. World units, steps of 1/60 s, radians.
#include <cstdint>
#include <vector>

#include "animation_physics/physics/PhysicsCommon.h"
#include "animation_physics/visibility/Object.h"
#include "base/math/Geometry.h"
#include "framework/scene/SceneObject.h"
#include "game/effects/EffectLimitter.h"
#include "game/effects/ParticleEmitterCore.h"
#include "platform/physics/Body.h"

namespace effects {

// The gravity of falling impact debris, in units per step per step.
inline constexpr float kDebrisGravity = 0.0027240696f;

// Makes `object` an impact effect's occlusion object placed by `box`
// (rows 0-2 the half-extent axes, row 3 the centre). False without an
// occlusion system.
bool CreateImpactOcclusion(xgs::umbra::Object& object, const tpk::mt::Matrix& box);
// The box matrix of a centre and half extents (w of the centre 1).
tpk::mt::Matrix BoxMatrix(const tpk::mt::Box& box);

}  // namespace effects

class ClaySplashEffect : public xgs::game::SceneObject, public xgs::umbra::Object {
public:
    struct InitParam : xgs::game::SceneObject::InitParamBase {
        tpk::mt::Vector m_position{0.0f, 0.0f, 0.0f, 1.0f};
        tpk::mt::Vector m_normal{0.0f, 1.0f, 0.0f, 0.0f};
        tpk::mt::Vector m_incoming{0.0f, -1.0f, 0.0f, 0.0f};
        float m_size = 1.0f;
        int32_t m_detail = 1;  // divides the burst counts; below 1 counts as 1
    };

    explicit ClaySplashEffect(InitParam& param);

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;

    const ParticleEmitterCore& Dust() const { return m_dust; }
    const ParticleEmitterCore& Clods() const { return m_clods; }
    const tpk::mt::Box& Box() const { return m_box; }

private:
    ParticleEmitterCore m_clods;
    ParticleEmitterCore m_dust;
    tpk::mt::Vector m_position;
    tpk::mt::Box m_box;
};

class GlassClashEffect : public xgs::game::SceneObject,
                         public xgs::umbra::Object,
                         public EffectLimitter<GlassClashEffect> {
public:
    static constexpr int32_t kLimitGroup = 4;
    static constexpr uint32_t kLimitMax = 100;
    // Small shards the large one bursts into where it strikes.
    static constexpr uint32_t kShatterCount = 5;

    struct InitParam : xgs::game::SceneObject::InitParamBase {
        tpk::mt::Vector m_position{0.0f, 0.0f, 0.0f, 1.0f};
        tpk::mt::Vector m_normal{0.0f, 1.0f, 0.0f, 0.0f};
        float m_size = 1.0f;
        int32_t m_detail = 1;  // divides the burst counts; below 1 counts as 1
    };

    explicit GlassClashEffect(InitParam& param);
    ~GlassClashEffect() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;

    const ParticleEmitterCore& BurstA() const { return m_burstA; }
    const ParticleEmitterCore& BurstB() const { return m_burstB; }
    const ParticleEmitterCore& Shatter() const { return m_shatter; }
    bool HasShard() const { return m_hasShard; }
    bool Shattered() const { return m_shattered; }
    const tpk::mt::Vector& ShardPosition() const { return m_shardPosition; }
    const tpk::mt::Vector& ShardVelocity() const { return m_shardVelocity; }
    uint32_t ShardLife() const { return m_shard_life; }
    uint32_t StepCount() const { return m_stepCount; }
    pal::physics::AabbPhantom* Phantom() const { return m_phantom.Get(); }
    const tpk::mt::Box& Box() const { return m_box; }

private:
    void LeaveWorld();

    ParticleEmitterCore m_burstA;
    ParticleEmitterCore m_burstB;
    ParticleEmitterCore m_shatter;
    tpk::mt::Vector m_shardPosition{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector m_shardVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    bool m_shattered = false;
    float m_alphaBase = 1.0f;
    float m_alpha = 1.0f;
    xgl::ren::ParticleRecord m_shard{};
    effects::EmitterTexture m_texture;
    xgs::havok::PhysicsRef<pal::physics::AabbPhantom> m_phantom;
    uint32_t m_stepCount = 0;
    uint32_t m_shard_life = 0;
    tpk::mt::Box m_box;
    bool m_hasShard = false;
};

class LeafFallEffect : public xgs::game::SceneObject, public xgs::umbra::Object {
public:
    struct InitParam : xgs::game::SceneObject::InitParamBase {
        tpk::mt::Vector m_position{0.0f, 0.0f, 0.0f, 1.0f};
        tpk::mt::Vector m_normal{0.0f, 1.0f, 0.0f, 0.0f};
        tpk::mt::Vector m_incoming{0.0f, -1.0f, 0.0f, 0.0f};
        float m_size_min = 0.15f, m_size_max = 0.3f;
        float m_speed_min = 0.1f, m_speed_max = 0.3f;
        float m_spin_min = 0.15f, m_spin_max = 0.4f;
        float m_air_drag = 1.0f;
        int32_t m_life = 60;  // steps
        uint32_t m_leaf_count = 0;
    };

    // One corner of a leaf, and the 20-byte vertex of the strip.
    struct Vertex {
        float position[3];
        float uv[2];
    };
    struct LeafRecord {
        Vertex corners[4];  // leaf space
        tpk::mt::Matrix matrix;
        tpk::mt::Vector velocity;
        tpk::mt::Vector position;
        float size;
        float spin;
        float spinAngle;
        float tumbleSpeed;
        float tumbleAngle;
    };

    explicit LeafFallEffect(InitParam& param);

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;

    const std::vector<LeafRecord>& Leaves() const { return m_leaves; }
    const std::vector<Vertex>& Strip() const { return m_strip; }
    const tpk::mt::Vector& Color() const { return m_color; }
    const tpk::mt::Box& Box() const { return m_box; }

private:
    std::vector<LeafRecord> m_leaves;
    std::vector<Vertex> m_strip;
    effects::EmitterTexture m_texture;
    tpk::mt::Vector m_gravity{0.0f, -0.002724f, 0.0f, 1.0f};
    float m_drag = 1.0f;
    tpk::mt::Vector m_colorStart{1.0f, 1.0f, 1.0f, 6.0f};
    tpk::mt::Vector m_colorEnd{1.0f, 1.0f, 1.0f, 0.0f};
    tpk::mt::Vector m_color{1.0f, 1.0f, 1.0f, 1.0f};
    uint32_t m_stepCount = 0;
    uint32_t m_life = 0;
    tpk::mt::Box m_box;
};
