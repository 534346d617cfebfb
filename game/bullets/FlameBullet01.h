#pragma once
// FlameBullet01: a fire bolt dragging a tail of fire particles that lives in
// bullet space (it follows and turns with the bolt), and setting off a fire
// burst at every contact, thinned with the camera's distance and skipped
// when unseen or farther than 1200 sizes. After the bolt ends, the tail stops
// growing and the bullet stays until its last particle is gone. It reads no
// custom parameter node.
//
// Main thread, except Render (render thread: the tail's draw list, rebuilt
// by SafeUpdate, and the draw copy of the world matrix). Owned by the
// scene's lists. World units, steps.
#include <cstdint>

#include "animation_physics/visibility/Object.h"
#include "game/bullets/BulletBase.h"
#include "game/effects/ParticleEmitterCore.h"
#include "game/effects/ParticleObject.h"

class FlameBullet01 : public BulletBase, public xgs::umbra::Object {
public:
    using InitParam = BulletBase::InitParam;
    // Bursts farther than this many sizes from every camera are skipped.
    static constexpr float kBurstCut = 1200.0f;

    explicit FlameBullet01(InitParam& param);
    ~FlameBullet01() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;

    // The fire burst of a contact for the detail divisor `divisor` (1 to 3).
    ParticleObject::InitParam BurstSettings(const BulletContact& contact, uint32_t divisor) const;

    const ParticleEmitterCore& Tail() const { return m_tail; }
    float FlameSize() const { return m_flame_size; }

private:
    void OnContact(const BulletContact& contact);

    xgl::gs::TextureFile m_texture;  // "火炎_01.dds"
    tpk::mt::Vector m_direction{0.0f, 0.0f, 1.0f, 0.0f};
    tpk::mt::Matrix m_bounds = tpk::mt::kIdentityMatrix;  // the occlusion box (half-extent axes, centre)
    float m_flame_size = 0.0f;
    ParticleEmitterCore m_tail;
    tpk::mt::Matrix m_draw_world = tpk::mt::kIdentityMatrix;
};
