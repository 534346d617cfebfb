#pragma once
// The spike flashes and the development flash.
//
// MuzzleFlash01: a core segment along the barrel and spikes radiating
// around it, camera-facing ribbon segments drawn additively in the
// translucent phase, and a white point light of radius 5 in the light phase;
// it follows the muzzle every frame and removes itself in its fourth step.
// MuzzleFlash02: the same with its light in the colour's halved RGB, and
// each segment showing one of 16 strips stacked along the texture's v axis.
// TestMuzzleFlash: five white triangles at the muzzle for 122 steps.
//
// Custom parameter node of the spike flashes, by position: 0 texture name
// (an effect texture), 1 core length (it reaches half of it along +Z), 2
// core width, 3 spike base angle about Z (radians), 4 spike count, 5 spike
// length (half of it reached), 6 spike width, 7 unused, 8 colour (up to
// four floats over (0, 0, 0, 1)), 9 spike tilt (radians).
//
// Main thread, except Render, which the render thread calls while the
// occlusion object is visible; it reads the points (fixed at creation) and
// what SafeUpdate wrote. Owned by the scene system; each flash owns its
// points, texture reference and occlusion object. World units, the flash's
// space is the muzzle's (+Z out of the barrel); widths are half widths.
#include <cstdint>

#include "animation_physics/visibility/Object.h"
#include "base/handles/Buffer.h"
#include "base/math/Matrix.h"
#include "game/bullets/MuzzleFlashBase.h"
#include "game/effects/EmitterParts.h"
#include "graphics/deferred/DrawUtility.h"

class MuzzleFlash01 : public MuzzleFlashBase, public xgs::umbra::Object {
public:
    static constexpr float kLightRadius = 5.0f;
    // The core and the spikes fit one ribbon batch.
    static constexpr int32_t kMaxSpikes = static_cast<int32_t>(xgl::ren::DrawUtility::kMaxSegmentPoints / 2) - 1;

    explicit MuzzleFlash01(InitParam& param);
    ~MuzzleFlash01() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;

    // The ribbon in pairs (near, far): the core first, then the spikes.
    const tpk::ut::Buffer<xgl::ren::LinePoint>& Points() const { return m_points; }
    const tpk::mt::Vector& Color() const { return m_color; }
    const tpk::mt::Vector& LightColor() const { return m_light_color; }
    float LightValue() const { return m_light_value; }

protected:
    // strips: MuzzleFlash02's texture strips and light.
    MuzzleFlash01(InitParam& param, bool strips);

private:
    void AppendPair(const tpk::mt::Vector& far, float width, bool strips);

    effects::EmitterTexture m_texture;
    tpk::mt::Vector m_color{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector m_light_color{1.0f, 1.0f, 1.0f, 1.0f};
    float m_light_value = 0.0f;
    tpk::ut::Buffer<xgl::ren::LinePoint> m_points;
    int32_t m_step_count = 0;
};

class MuzzleFlash02 : public MuzzleFlash01 {
public:
    explicit MuzzleFlash02(InitParam& param);
};

class TestMuzzleFlash : public MuzzleFlashBase, public xgs::umbra::Object {
public:
    static constexpr int32_t kTriangles = 5;
    struct Triangle {
        float corners[3][3];
        tpk::mt::Vector position;
        tpk::mt::Vector velocity;
        tpk::mt::Matrix world;
    };

    explicit TestMuzzleFlash(InitParam& param);

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;

    const tpk::ut::Buffer<Triangle>& Triangles() const { return m_triangles; }
    // The occlusion box in the flash's space: centre and half extents.
    const tpk::mt::Vector& BoxCentre() const { return m_box_centre; }
    const tpk::mt::Vector& BoxExtents() const { return m_box_extents; }

private:
    int32_t m_step_count = 0;
    bool m_reversed = false;
    tpk::mt::Vector m_box_centre{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector m_box_extents{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::ut::Buffer<Triangle> m_triangles;
};
