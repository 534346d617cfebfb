#pragma once
// Damage smoke and sparks of a large object, coming from the locators of its
// model: no smoke until the owner has lost half of its durability, then up
// to three smoke streams that wander between locators with cross-fades, and
// spark bursts that come more often as the damage grows.
//
// A plain member of its owner (a vehicle, a walker, a saucer): the owner
// calls Setup once its model exists, Update once per step and SetMatrices
// once per frame, and destroys it with itself; the two renders draw in the
// translucent phase. Main thread only. The model and the owner must outlive
// it. World units, speeds per step, lives in steps.
#include <cstdint>

#include "animation_physics/animation/AnimationModel.h"
#include "base/handles/Buffer.h"
#include "base/math/Matrix.h"
#include "game/effects/LineParticleObject.h"
#include "game/effects/ParticleObject.h"

class GameObjectBase;

class ModelNodeEffect {
public:
    static constexpr const char16_t* kKeySpeed = u"speed";
    static constexpr const char16_t* kKeySize = u"size";
    static constexpr int32_t kChannels = 3;

    struct Settings {
        float m_scale = 1.0f;
        float m_speed_scale = 1.0f;
        bool m_keep_when_dead = true;
        int32_t m_life_override = -1;  // kept only when 0 or more
        bool m_has_color = false;
        tpk::mt::Vector m_smoke_color{0.5f, 0.5f, 0.5f, 0.6f};  // used when m_has_color
    };

    // One locator of the model; speed and size are -1 when its parameter
    // block lacks them (or is no parameter block).
    struct SmokeSource {
        tpm::ModelLocator locator;
        float speed = -1.0f;
        float size = -1.0f;
    };

    // A smoke stream: it fades from `current` to `next` over `fade` steps,
    // then holds `hold` steps; phase -1 is idle.
    struct SmokeChannel {
        int32_t current = -1;
        int32_t next = 0;
        int32_t fade = 0;
        int32_t hold = 0;
        int32_t phase = -1;
    };

    ModelNodeEffect() = default;
    ModelNodeEffect(const ModelNodeEffect&) = delete;
    ModelNodeEffect& operator=(const ModelNodeEffect&) = delete;

    // One source per item of the model's locator group, in its order; both
    // emitters set up at the identity.
    void Setup(GameObjectBase* owner, AnimationModel* model, const Settings& settings);
    void Update();
    // Once a frame: both renders at the identity (their particles live in
    // world space).
    void SetMatrices();

    // 0 below half damage, 1 from 90 %, 0.6 .. 1.0 between; 0 without a
    // maximum.
    static float Intensity(float durability, float maxDurability);
    // The number of streams an intensity runs.
    static int32_t ActiveChannels(float intensity);
    // Steps between spark bursts at an intensity above 0.5.
    static int32_t SparkPeriod(float intensity);

    // Writes the smoke emitter's settings for one emission of intensity a
    // from a locator with the given speed and size (-1: derived from a).
    void SetSmokeParams(ParticleEmitterCore::InitParam& p, float a, float speed, float size) const;

    ParticleRender& SmokeRender() { return m_smoke; }
    LineParticleRender& SparkRender() { return m_sparks; }
    uint64_t SourceCount() const { return m_sources.Count(); }
    const SmokeSource& Source(uint64_t i) const { return m_sources[i]; }
    const SmokeChannel& Channel(int32_t i) const { return m_channels[i]; }
    float LastIntensity() const { return m_intensity; }
    bool KeepWhenDead() const { return m_keep_when_dead; }

private:
    void UpdateChannels(float intensity);
    void UpdateSparks(float intensity);
    void EmitSmoke(float intensity, int32_t locator);
    void NewCycle(SmokeChannel& channel) const;
    int32_t DrawLocator() const;

    GameObjectBase* m_owner = nullptr;
    AnimationModel* m_model = nullptr;
    ParticleRender m_smoke;
    LineParticleRender m_sparks;
    tpk::ut::Buffer<SmokeSource> m_sources;
    float m_scale = 1.0f;
    float m_speed_scale = 1.0f;
    int32_t m_channel_steps = 0;
    int32_t m_spark_steps = 0;
    bool m_keep_when_dead = true;
    int32_t m_life_override = -1;
    tpk::mt::Vector m_smoke_color{0.5f, 0.5f, 0.5f, 0.6f};
    SmokeChannel m_channels[kChannels];
    float m_intensity = 0.0f;
};
