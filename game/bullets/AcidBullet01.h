#pragma once
// AcidBullet01: a gob of acid spat by insects. It flies and hits through its
// controller; its look is eight shrinking translucent quads trailing behind
// the gob along its flight (one quad draw, no emitter), and the first contact
// of a step splashes acid droplets that fall under gravity, thinned with the
// camera's distance and skipped when unseen or farther than 400 acid sizes.
// It reads no custom parameter node.
//
// Main thread, except Render (render thread, reading only the draw copy
// SafeUpdate made). Owned by the scene's lists; the bullet owns its
// controller, occlusion object and texture reference. World units; the acid
// size is four times the record's "AmmoSize".
#include <cstdint>

#include "animation_physics/visibility/Object.h"
#include "game/bullets/BulletBase.h"
#include "game/effects/EmitterParts.h"
#include "game/effects/ParticleObject.h"
#include "graphics/deferred/DrawUtility.h"

class AcidBullet01 : public BulletBase, public xgs::umbra::Object {
public:
    using InitParam = BulletBase::InitParam;
    static constexpr int32_t kQuads = 8;
    static constexpr float kQuadShaderValues[3] = {0.0f, 0.5f, 0.5f};
    // Splashes farther than this many acid sizes from every camera are skipped.
    static constexpr float kSplashCut = 400.0f;

    explicit AcidBullet01(InitParam& param);
    ~AcidBullet01() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;

    // The splash of a contact for the detail divisor `divisor` (1 to 3).
    ParticleObject::InitParam SplashSettings(const BulletContact& contact, uint32_t divisor) const;
    // The quads as drawn from the last SafeUpdate, in world space.
    void BuildQuads(xgl::ren::ParticleRecord (&out)[kQuads]) const;

    float AcidSize() const { return m_acid_size; }
    const tpk::mt::Matrix& Bounds() const { return m_bounds; }

private:
    void OnHit(const BulletContact& contact);
    void PlaceBounds();

    effects::EmitterTexture m_texture;  // "蟻酸_01.dds"
    tpk::mt::Vector m_direction{0.0f, 0.0f, 0.0f, 0.0f};
    float m_acid_size = 0.0f;
    tpk::mt::Matrix m_bounds = tpk::mt::kIdentityMatrix;  // the occlusion box (half-extent axes, centre)
    // What Render reads: copied in SafeUpdate.
    tpk::mt::Vector m_draw_position{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector m_draw_direction{0.0f, 0.0f, 0.0f, 0.0f};
    tpk::mt::Vector m_draw_color{0.0f, 0.0f, 0.0f, 0.0f};
};
