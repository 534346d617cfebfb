#pragma once
// A lamp: a cone of light projecting a texture along the +Z row of its
// matrix, with a small glow at the lamp. It is no scene object but an
// occlusion object embedded in its owner (a soldier's lamp, a bike's head
// light); its box follows the cone, so a lamp whose cone is out of view, or
// which its owner switched off, is never drawn. While it is seen, the
// view's opaque phase calls Render, which files a spot-light record under
// the texture in the view's light list and adds the glow as a point light.
//
// Threads: the owner sets it up and, once a frame in its SafeUpdate, sets
// m_enabled and m_matrix and calls UpdateProjection (main thread); Render
// runs on the render thread and reads what the owner set. Owned by its
// owner, which destroys it with itself. World units; the cone angle is the
// half-angle in radians.
#include "animation_physics/visibility/Object.h"
#include "base/math/Matrix.h"
#include "graphics/device/TextureFile.h"

class Spotlight : public xgs::umbra::Object {
public:
    static constexpr float kDefaultConeAngle = 1.0f;
    static constexpr float kDefaultRange = 10.0f;
    // The lamp's glow: a point light of this radius and half the lamp's colour.
    static constexpr float kGlowRadius = 0.7f;
    static constexpr float kGlowScale = 0.5f;
    static constexpr float kGlowValue = 0.0f;

    Spotlight() = default;

    // Takes the texture, the matrix and the colour; cone angle 1.0, range
    // 10, on; makes the occlusion object (lights' draw list, never an
    // occluder) at the matrix in the scene's current cell. Owners then set
    // the cone angle and range of their own.
    void Setup(const xgl::gs::TextureFile& texture, const tpk::mt::Matrix& matrix, const tpk::mt::Vector& color);
    // Shows the occlusion object while enabled and, while enabled, fits its
    // box to the cone: half extents tan(angle) x range across, range / 2
    // along +Z, centred range / 2 ahead of the lamp.
    void UpdateProjection();
    // The box matrix UpdateProjection gives the occlusion object.
    tpk::mt::Matrix ConeBox() const;
    // Opaque (light) phase only.
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;

    xgl::gs::TextureFile m_light_texture;
    tpk::mt::Matrix m_matrix = tpk::mt::kIdentityMatrix;
    float m_cone_angle = 0.0f;
    float m_range = 0.0f;
    tpk::mt::Vector m_color{0.0f, 0.0f, 0.0f, 0.0f};
    bool m_enabled = false;

private:
    // What the occlusion object was last told (a new one is shown).
    bool m_shown = true;
};
