#pragma once
// The plain solid projectiles: SolidBullet01, its variant SolidBullet01Rail
// and SolidBullet02. A solid bullet flies and hits entirely through its
// controller; it adds its look (a glowing head of twelve billboards with a
// three-point tracer behind it, drawn additively in the translucent phase)
// and its impacts: an impact effect for every contact, chosen by the hit
// object or the surface's material, and an impact sound for the first
// contact, chosen by the material and the global random state.
//
// Custom parameter node, by position: SolidBullet01 (and Rail) 0: int, 1 =
// the bullet bounces; SolidBullet02 0-3: floats, the debris width, speed,
// life and smoke-alpha factors of its impact.
//
// Main thread, except Render, which the render thread calls while the
// occlusion object is visible; it reads only the draw copy SafeUpdate made.
// Owned by the scene's lists; the bullet owns its controller, its occlusion
// object and its two textures. World units; the width is the bullet's
// "AmmoSize".
#include <cstdint>

#include "game/bullets/StreakBullet.h"
#include "game/effects/EmitterParts.h"
#include "graphics/deferred/DrawUtility.h"

class SolidBullet01 : public StreakBullet {
public:
    using InitParam = BulletBase::InitParam;
    static constexpr int32_t kHeadBillboards = 12;
    static constexpr int32_t kTracerPoints = 3;

    // The impact spawns a contact can raise.
    enum ImpactSpawn : uint8_t {
        kSpawnNone = 0,
        kSpawnObjectHitSparks,
        kSpawnDustHit,
        kSpawnGlassClash,
        kSpawnSparkHit,
        kSpawnClaySplash,
        kSpawnLeafFall,
        kSpawnDebrisHit,
    };
    // At most two spawns, in order, each with its factor of the width.
    struct ImpactChoice {
        ImpactSpawn spawn[2] = {kSpawnNone, kSpawnNone};
        float widthFactor[2] = {0.0f, 0.0f};
    };
    // The spawns of one contact: on a game object, object sparks; otherwise
    // by the material (debris: SolidBullet02's one spawn for every code).
    static ImpactChoice ChooseImpact(bool debris, bool gameObject, int32_t material);
    // The impact sound of a surface contact for the random draw r (0 to 7):
    // the preset's name, or null for none; `surround` tells the surround
    // voice from a preset played at its own volume and pitch.
    static const char16_t* ChooseImpactSound(int32_t material, uint32_t r, bool* surround);

    explicit SolidBullet01(InitParam& param);
    ~SolidBullet01() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;

    // The draw records in bullet space from the last SafeUpdate.
    void BuildHead(xgl::ren::ParticleRecord (&out)[kHeadBillboards]) const;
    void BuildTracer(xgl::ren::LinePoint (&out)[kTracerPoints]) const;

protected:
    // `debris`: SolidBullet02's impact.
    SolidBullet01(InitParam& param, bool debris);

    float m_debris_width_scale = 0.0f;
    float m_debris_speed_scale = 0.0f;
    float m_debris_life_scale = 0.0f;
    float m_debris_smoke_alpha = 0.0f;

private:
    void Construct(InitParam& param);
    void SpawnImpact(const BulletContact& contact);
    void PlayImpactSound(const BulletContact& contact);

    effects::EmitterTexture m_glow;   // "Particle3_k.dds"
    effects::EmitterTexture m_trail;  // "マズルフラッシュ01.dds"
    bool m_debris = false;
};

// SolidBullet01 whose damage record carries the large-blast flags 0x01 and
// 0x02 although it has no blast radius.
class SolidBullet01Rail : public SolidBullet01 {
public:
    explicit SolidBullet01Rail(InitParam& param);
};

// A solid bullet whose every surface impact is a debris hit scaled by the
// four factors of its custom parameter node.
class SolidBullet02 : public SolidBullet01 {
public:
    explicit SolidBullet02(InitParam& param);
    float DebrisWidthScale() const { return m_debris_width_scale; }
    float DebrisSpeedScale() const { return m_debris_speed_scale; }
    float DebrisLifeScale() const { return m_debris_life_scale; }
    float DebrisSmokeAlpha() const { return m_debris_smoke_alpha; }
};
