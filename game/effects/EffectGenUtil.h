#pragma once
// The process-wide effect toolbox: the effect and light texture archives
// ("app:/Effect/basic.rab", "app:/Effect/light.rab"), texture look-ups by
// name, the online reduction of particle counts, camera shakes, and a 10 x 10
// sphere mesh held for the effects. Made and deleted at the application's
// "EffectGenUtil" start-up and shutdown steps (InstallEffectGenUtil).
//
// While it exists, point lights are made of the class PointLight
// (CreatePointLight, game/effects/EffectCreation.h).
//
// Main thread only; no lock. Owns its two archive handles and the mesh.
// Positions in world units.
#include "base/handles/Singleton.h"
#include "base/math/Vector.h"
#include "graphics/deferred/StaticMesh.h"
#include "graphics/device/TextureFile.h"
#include "graphics/model/ResourceArchive.h"

class PointLight;
class StencilLight;

class EffectGenUtil : public tpk::ut::Singleton<EffectGenUtil> {
public:
    static constexpr const char16_t* kEffectArchive = u"app:/Effect/basic.rab";
    static constexpr const char16_t* kLightArchive = u"app:/Effect/light.rab";
    // Shakes weaker than this are not sent.
    static constexpr float kLeastShake = 0.001f;
    // The bounds of a blast's light (units, steps): the light of a large
    // explosion of size 1 reaches as far, the flash of an explosion of size
    // 2 lives about as long. Larger sizes, scaled from parameter files, lit
    // the whole map at many times full strength for minutes.
    static constexpr float kBlastLightMaxRadius = 3000.0f;
    static constexpr int32_t kBlastLightMaxSteps = 90;

    EffectGenUtil();
    virtual ~EffectGenUtil();
    EffectGenUtil(const EffectGenUtil&) = delete;
    EffectGenUtil& operator=(const EffectGenUtil&) = delete;

    // A texture sharing the archive's entry of group "Texture"; empty, with
    // a trace line naming it, when the archive lacks it. The name may also
    // be "<archive path>@<entry>" naming the effect or the light archive.
    xgl::gs::TextureFile GetTexture(const char16_t* name) const;
    xgl::gs::TextureFile GetLightTexture(const char16_t* name) const;
    // 2 in an online game, else 1: the divisor of reducible particle counts.
    static uint32_t GetOnlineReduction();
    // Sends the cameras a shake (mode 1) unless strength is below kLeastShake.
    static void ShakeCameras(const tpk::mt::Vector& position, float strength, float scale);

    // Detail levels: whether a camera sees an effect decides whether it is
    // made at all and by which level L (1 to 4) the counts of its reducible
    // emitters are divided (unsigned division; a count of 0 still makes its
    // emitter). Without a scene system no camera sees anything.
    //   Explosions (radius = size): 4 unseen; else 3 beyond 225 x size, 2
    //   beyond 75 x size, else the online reduction; then, above size 1.5, a
    //   camera nearer than 10 x size forces 2 and nearer than 5 x size 4,
    //   whether it sees the blast or not.
    static uint32_t ExplosionDetail(const tpk::mt::Vector& position, float size);
    //   Impacts: 0 (make nothing) unseen; else 3 beyond 30 x radius, 2
    //   beyond 10 x radius, else the online reduction.
    static uint32_t ImpactDetail(const tpk::mt::Vector& position, float radius);
    //   Cut-off: true (make it, no level) when a camera sees the sphere and
    //   the nearest is no farther than cutScale x radius.
    static bool WithinCutOff(const tpk::mt::Vector& position, float radius, float cutScale);
    //   Smoke: the online reduction when seen, else 4.
    static uint32_t SmokeDetail(const tpk::mt::Vector& position, float radius);

    // Fire and smoke (world positions; size scales every recipe value).
    void SpawnFire(const tpk::mt::Vector& position, const tpk::mt::Vector& direction, float size);
    void SpawnLargeFire(const tpk::mt::Vector& position, const tpk::mt::Vector& direction, float size);
    // A smoke column, grey one time in four, fiery otherwise; 80 particles
    // divided by the online reduction when a camera sees it, 20 when none does.
    void SpawnSmoke(const tpk::mt::Vector& position, const tpk::mt::Vector& direction, float size);
    // A flat ring of slow smoke leaving at right angles to the axis.
    void SpawnSmokeRing(const tpk::mt::Vector& position, const tpk::mt::Vector& axis, float size);
    // A jet of dust along the axis and a flat ring around it, and a shake of
    // strength size x 0.15 x shakeScale. Life in steps.
    void SpawnDustRing(const tpk::mt::Vector& position, const tpk::mt::Vector& axis, float size, float speed,
                       int32_t life, float shakeScale);
    // A small puff of (size x 0.5 + 0.5) x 6 smoke squares (3 at size 0).
    void SpawnSmokePuff(const tpk::mt::Vector& position, const tpk::mt::Vector& direction, float size,
                        float coneAngleMin, float coneAngleMax);
    // A spray of falling earth.
    void SpawnDirt(const tpk::mt::Vector& position, const tpk::mt::Vector& direction, float size);

    // Blood. The colour's alpha is the blood's opacity; the amount scales
    // size, speed and life. Spray and human blood count against group 1
    // with cap 1024, so a crowded scene refuses them first.
    //   32 drops; 16 of doubled alpha (at most 1) above amount 3 or online;
    //   8 above amount 4.
    void SpawnBloodSpray(const tpk::mt::Vector& position, const tpk::mt::Vector& direction,
                         const tpk::mt::Vector& colour, float amount);
    //   A spray and five streaks, when a camera sees the point within
    //   600 x amount.
    void SpawnBloodSplash(const tpk::mt::Vector& position, const tpk::mt::Vector& direction,
                          const tpk::mt::Vector& colour, float amount, float spread);
    //   Drops carried along with the body's velocity (units per step) and
    //   falling with the physics world's gravity, when a camera sees the
    //   point within 1120 x amount.
    void SpawnHumanBlood(const tpk::mt::Vector& position, const tpk::mt::Vector& direction,
                         const tpk::mt::Vector& baseVelocity, const tpk::mt::Vector& colour, float amount);

    // Explosions and lights (world positions; size scales every recipe
    // value; lives in steps). The light operations answer the light, or
    // null when none was made.
    //   Three fireballs or smoke balls of min(trunc(30 x size), 30) / L
    //   particles (none made at 0), a fire core of 60 / L, a shake of
    //   size x 0.15 x shakeScale and a point light of radius 125 x size for
    //   trunc(42 x size) steps at position + direction x size (L: the
    //   explosion detail level). A blast's light is a flash: it reaches
    //   kBlastLightMaxRadius units at most and lives kBlastLightMaxSteps
    //   at most, whatever size the caller's data gives.
    PointLight* SpawnExplosion(const tpk::mt::Vector& position, const tpk::mt::Vector& direction, float size,
                               float shakeScale);
    //   A smoke ring, a shake of size x shakeScale, fifteen smoke columns at
    //   right angles to the direction within 100 x size, and a point light
    //   of radius 3000 x size for trunc(300 x size) steps (within the
    //   blast lights' bounds).
    PointLight* SpawnLargeExplosion(const tpk::mt::Vector& position, const tpk::mt::Vector& direction, float size,
                                    float shakeScale);
    //   A point light of radius 5 x size.
    PointLight* SpawnPointLight(const tpk::mt::Vector& position, float size, const tpk::mt::Vector& colour,
                                int32_t life);
    //   A stencil light of radius 5 x size, both colours 2.5 x colour; null
    //   when 2048 are alive. A negative life counts as 0.
    StencilLight* SpawnLightFlash(const tpk::mt::Vector& position, const tpk::mt::Vector& colour, float size,
                                  int32_t life);

    // Bullet impacts (world positions; the normal of the struck surface, the
    // shot's incoming direction; size scales every recipe value). Bursts
    // leave along the splash direction: the incoming direction mirrored at
    // the normal, a quarter of the way toward the normal. Impacts no camera
    // sees make nothing, except SpawnObjectHitSparks.
    // The splash direction of an impact: r = incoming mirrored at `normal`
    // as given (not made unit), then made unit; n = the normal made unit
    // (a zero vector stays zero); r + (n - r) x t, not made unit again.
    static tpk::mt::Vector SplashDirection(const tpk::mt::Vector& normal, const tpk::mt::Vector& incoming, float t);
    void SpawnDustHit(const tpk::mt::Vector& position, const tpk::mt::Vector& normal, const tpk::mt::Vector& incoming,
                      float size);
    void SpawnDebrisHit(const tpk::mt::Vector& position, const tpk::mt::Vector& normal,
                        const tpk::mt::Vector& incoming, float size, float widthScale, float speedScale,
                        float lifeScale, float smokeAlpha);
    void SpawnGlassClash(const tpk::mt::Vector& position, const tpk::mt::Vector& normal,
                         const tpk::mt::Vector& incoming, float size);
    void SpawnClaySplash(const tpk::mt::Vector& position, const tpk::mt::Vector& normal,
                         const tpk::mt::Vector& incoming, float size);
    void SpawnSparkHit(const tpk::mt::Vector& position, const tpk::mt::Vector& normal,
                       const tpk::mt::Vector& incoming, float size);
    void SpawnLeafFall(const tpk::mt::Vector& position, const tpk::mt::Vector& normal,
                       const tpk::mt::Vector& incoming, float size);
    void SpawnObjectHitSparks(const tpk::mt::Vector& position, const tpk::mt::Vector& normal,
                              const tpk::mt::Vector& incoming, float size);
    void SpawnMetalSparks(const tpk::mt::Vector& position, const tpk::mt::Vector& normal,
                          const tpk::mt::Vector& incoming, float size);

    const tpm::res::ResourceArchive& EffectArchive() const { return m_effectArchive; }
    const xgl::ren::StaticMesh& SphereMesh() const { return m_sphere; }

private:
    tpm::res::ResourceArchive m_effectArchive;
    tpm::res::ResourceArchive m_lightArchive;
    xgl::ren::StaticMesh m_sphere;
};

// Joins the utility to the application's start-up and shutdown orders.
void InstallEffectGenUtil();
