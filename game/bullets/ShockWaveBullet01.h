#pragma once
// The shock waves: bullets that run along the ground in ground-follow mode
// and mark every object they touch once.
//  - ShockWaveBullet01 draws the wave itself: each step a crown of eight
//    leaning textured panels around its position (the newest three kept),
//    smoke thrown sideways and debris upward, and (types 1 and 2) rubble
//    slabs left behind that fade out over their life. After the wave stops
//    it lingers a few steps, then goes once its particles are gone.
//  - ShockWaveBullet02 draws nothing of its own: each step it spawns a dust
//    ring and an explosion through the effect utility. It is made only
//    through its blast variant's name.
//  - The ...Exp classes add a blast of 1.25 x the hit radius to the damage.
// Both bodies start one hit radius ahead of the muzzle, set the blast flag
// of their damage and play the hit sound themselves, once per object.
//
// Custom parameter node of ShockWaveBullet01 ("Ammo_CustomParameter"), by
// position: 0 int wave type (2 narrow; 1 and 2 leave rubble), 1 int slab
// life in steps, which (at least 3) is also how long the wave lingers.
//
// Main thread, except Render (render thread, reading the vertex lists and
// emitter draw lists SafeUpdate built). Owned by the scene's lists. World
// units, speeds per step, lives in steps.
#include <array>
#include <cstdint>
#include <vector>

#include "animation_physics/physics/DamageInfo.h"
#include "animation_physics/visibility/Object.h"
#include "base/math/Geometry.h"
#include "game/bullets/BulletBase.h"
#include "game/effects/EmitterParts.h"
#include "game/effects/ParticleEmitterCore.h"
#include "graphics/deferred/DrawUtility.h"

// The strip vertex of the wave's panels and slabs (36 bytes).
using ShockWaveVertex = xgl::ren::ColorVertex;

// One ring panel set or one rubble slab: eight quads of six vertices, the
// first and last of each repeated so that all quads join into one strip.
struct ShockWavePiece {
    static constexpr int32_t kQuads = 8;
    static constexpr int32_t kVertices = kQuads * 6;
    std::array<ShockWaveVertex, kVertices> m_vertices{};
    int32_t m_age = 0;
    int32_t m_life = 1;
    tpk::mt::Vector m_color_start{1.0f, 1.0f, 1.0f, 1.0f};
    tpk::mt::Vector m_color_end{1.0f, 1.0f, 1.0f, 0.0f};
};

// The once-per-object marking the wave bullets share: a spark burst and the
// hit sound for each game object the first time it is touched; any other
// object is remembered without either.
class WaveContactMarks {
public:
    struct Burst {
        int32_t mode = 0;
        float size = 1.0f;
        tpk::mt::Vector color{1.0f, 1.0f, 1.0f, 1.0f};
    };
    // True when the contact's object was new. `world` places the burst.
    bool Mark(const BulletContact& contact, const tpk::mt::Matrix& world, const Burst& burst, audio::SePreset& hitSe);
    size_t Count() const { return m_objects.Size(); }
    int32_t Bursts() const { return m_bursts; }
    int32_t HitSounds() const { return m_hit_sounds; }

private:
    HitSet m_objects;
    int32_t m_bursts = 0;
    int32_t m_hit_sounds = 0;
};

class ShockWaveBullet01 : public BulletBase, public xgs::umbra::Object {
public:
    using InitParam = BulletBase::InitParam;
    static constexpr uint32_t kMaxRings = 3;
    // Steps the wave stays after it stopped, at the least.
    static constexpr int32_t kLeastLinger = 3;
    // Slabs a wave keeps at most; a longer wave leaves no more.
    static constexpr uint32_t kMaxSlabs = 2048;
    static constexpr const char16_t* kWaveTexture = u"衝撃波01.dds";
    static constexpr const char16_t* kRubbleTexture = u"瓦礫01.dds";
    static constexpr const char16_t* kSmokeTexture = u"APP:\\EFFECT\\BASIC.RAB@煙_01.DDS";
    static constexpr const char16_t* kDebrisTexture = u"建物へ着弾_破片_01.dds";

    explicit ShockWaveBullet01(InitParam& param);
    ~ShockWaveBullet01() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;

    int32_t Type() const { return m_type; }
    bool LeavesRubble() const { return m_type == 1 || m_type == 2; }
    int32_t Linger() const { return m_linger; }
    // The wave has stopped and lingered its steps (it goes once its
    // particles are gone too).
    bool IsOver() const { return m_over; }
    const std::vector<ShockWavePiece>& Rings() const { return m_rings; }
    const std::vector<ShockWavePiece>& Slabs() const { return m_rubble; }
    size_t SlabCapacity() const { return m_rubble.capacity(); }
    // The culling box of the last step: the wave, its particles and rubble.
    const tpk::mt::Box& CullBox() const { return m_box; }
    bool HasRubbleTexture() const { return static_cast<bool>(m_rubble_texture.Texture().Handle()); }
    const ParticleEmitterCore& Smoke() const { return m_smoke; }
    const ParticleEmitterCore& Debris() const { return m_debris; }
    const WaveContactMarks& Marks() const { return m_marks; }

    // One step of a piece's fade: its age, then every vertex's colour.
    static void AgePiece(ShockWavePiece& piece);

private:
    void BuildRing();
    void BuildSlab();
    WaveContactMarks::Burst BurstOf() const;

    effects::EmitterTexture m_rubble_texture;
    effects::EmitterTexture m_wave_texture;
    std::vector<ShockWavePiece> m_rubble;
    std::vector<ShockWaveVertex> m_rubble_vertices;
    std::vector<ShockWavePiece> m_rings;
    std::vector<ShockWaveVertex> m_ring_vertices;
    ParticleEmitterCore m_smoke;
    ParticleEmitterCore m_debris;
    WaveContactMarks m_marks;
    int32_t m_linger = kLeastLinger;
    int32_t m_type = 0;
    int32_t m_rubble_life = 1;
    uint32_t m_max_rings = kMaxRings;
    int32_t m_finished_steps = 0;
    bool m_over = false;
    tpk::mt::Vector m_color_start{1.0f, 1.0f, 1.0f, 1.0f};
    tpk::mt::Vector m_color_end{1.0f, 1.0f, 1.0f, 0.0f};
    tpk::mt::Box m_box{};
    tpk::mt::Box m_base_box{};
    tpk::mt::Box m_rubble_box{};  // all slabs so far
};

class ShockWaveBullet01Exp : public ShockWaveBullet01 {
public:
    explicit ShockWaveBullet01Exp(InitParam& param);
};

class ShockWaveBullet02 : public BulletBase {
public:
    using InitParam = BulletBase::InitParam;

    explicit ShockWaveBullet02(InitParam& param);
    ~ShockWaveBullet02() override;

    void Update(const xgs::game::UpdateContext& context) override;

    const WaveContactMarks& Marks() const { return m_marks; }

private:
    WaveContactMarks m_marks;
};

class ShockWaveBullet02Exp : public ShockWaveBullet02 {
public:
    explicit ShockWaveBullet02Exp(InitParam& param);
};

// The start of a wave moved one hit radius ahead along the launch z axis,
// scene and controller alike.
void MoveWaveStart(BulletBase& bullet);
// The set-up the wave bodies share after the base: the start moved one hit
// radius ahead along the launch z axis (scene and controller), ground
// following at `height`, the blast flag in the damage, no controller hit
// sound.
void StartShockWave(BulletBase& bullet, float height);
// The blast of the ...Exp classes: the damage's radius and, for a radius
// above 0, the blast itself; `flags` are added to the damage's flags.
void SetWaveBlast(BulletControl& control, float radius, uint16_t flags);
