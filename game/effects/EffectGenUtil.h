#pragma once
// The process-wide effect toolbox: the effect and light texture archives
// ("app:/Effect/basic.rab", "app:/Effect/light.rab"), texture look-ups by
// name, the online reduction of particle counts, camera shakes, and a 10 x 10
// sphere mesh held for the effects. Made and deleted at the application's
// "EffectGenUtil" start-up and shutdown steps (InstallEffectGenUtil).
//
// Main thread only; no lock. Owns its two archive handles and the mesh.
// Positions in world units.
#include "base/handles/Singleton.h"
#include "base/math/Vector.h"
#include "graphics/deferred/StaticMesh.h"
#include "graphics/device/TextureFile.h"
#include "graphics/model/ResourceArchive.h"

class EffectGenUtil : public tpk::ut::Singleton<EffectGenUtil> {
public:
    static constexpr const char16_t* kEffectArchive = u"app:/Effect/basic.rab";
    static constexpr const char16_t* kLightArchive = u"app:/Effect/light.rab";
    // Shakes weaker than this are not sent.
    static constexpr float kLeastShake = 0.001f;

    EffectGenUtil();
    virtual ~EffectGenUtil();
    EffectGenUtil(const EffectGenUtil&) = delete;
    EffectGenUtil& operator=(const EffectGenUtil&) = delete;

    // A texture sharing the archive's entry of group "Texture"; empty, with
    // a trace line naming it, when the archive lacks it.
    xgl::gs::TextureFile GetTexture(const char16_t* name) const;
    xgl::gs::TextureFile GetLightTexture(const char16_t* name) const;
    // 2 in an online game, else 1: the divisor of reducible particle counts.
    static uint32_t GetOnlineReduction();
    // Sends the cameras a shake (mode 1) unless strength is below kLeastShake.
    static void ShakeCameras(const tpk::mt::Vector& position, float strength, float scale);

    // Fire and smoke (world positions; size scales every recipe value).
    void SpawnFire(const tpk::mt::Vector& position, const tpk::mt::Vector& direction, float size);
    void SpawnLargeFire(const tpk::mt::Vector& position, const tpk::mt::Vector& direction, float size);
    // A smoke column, grey one time in four, fiery otherwise; 80 particles
    // divided by the online reduction when a camera sees it, 20 when none does.
    void SpawnSmoke(const tpk::mt::Vector& position, const tpk::mt::Vector& direction, float size);

    const tpm::res::ResourceArchive& EffectArchive() const { return m_effectArchive; }
    const xgl::ren::StaticMesh& SphereMesh() const { return m_sphere; }

private:
    tpm::res::ResourceArchive m_effectArchive;
    tpm::res::ResourceArchive m_lightArchive;
    xgl::ren::StaticMesh m_sphere;
};

// Joins the utility to the application's start-up and shutdown orders.
void InstallEffectGenUtil();
