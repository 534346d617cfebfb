#pragma once
// TargetMarkerBullet01: a marker a soldier fires onto a surface to show his
// side's guided weapons where to strike. In flight it leaves a short glowing
// trail; once stuck (its lifetime then no longer ends it) its shooter's
// attack-target entry of kind 1 becomes active at its position, so lock-on
// weapons of the same side can lock onto that point with the marker's lock
// speed, range factor and multi-lock, and it shows a bright dot with two
// rings that keep spreading out at a constant size on the screen. Its
// shooter's order bursts it into sparks and removes it, entry and all. A
// shooter that is no game object gets no entry (weapons read the entry's
// object).
//
// Custom parameter node, by position: 0 float lock speed (the entry's
// weight), 1 float range factor (its size), 2 int multi-lock (non-zero: its
// flag).
//
// Main thread, except Render (render thread, reading what SafeUpdate kept).
// Owned by the scene's lists; it holds its entry. World units, steps.
#include <cstdint>

#include "animation_physics/visibility/Object.h"
#include "base/math/Geometry.h"
#include "game/bullets/BulletBase.h"
#include "game/effects/EmitterParts.h"
#include "game/effects/LineStripEmitterCore.h"
#include "game/objects/AttackTargetManager.h"

class TargetMarkerBullet01 : public BulletBase, public xgs::umbra::Object {
public:
    using InitParam = BulletBase::InitParam;
    static constexpr int32_t kRingPeriod = 40;
    static constexpr int32_t kRingStagger = 20;
    static constexpr int32_t kRingRestart = 0;
    static constexpr int32_t kRings = 2;
    static constexpr int32_t kBurstCount = 30;

    struct Ring {
        float m_radius = 0.0f;
        float m_draw_radius = 0.0f;
        tpk::mt::Vector m_color{0.0f, 0.0f, 0.0f, 0.0f};
        tpk::mt::Vector m_draw_color{0.0f, 0.0f, 0.0f, 0.0f};
        int32_t m_counter = 0;
        int32_t m_period = kRingPeriod;
    };

    explicit TargetMarkerBullet01(InitParam& param);
    ~TargetMarkerBullet01() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    bool OnMessage(uint32_t code, void* payload) override;
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;

    // The size a ring of `radius` is drawn at from camera distance
    // `distance`: in proportion to the distance, so constant on the screen.
    static float RingDrawSize(float distance, float radius) { return distance * 0.125f * radius; }

    // The entry, null for a shooter that is no game object.
    AttackTarget* Entry() const { return m_target_ref.Get(); }
    const Ring& GetRing(int32_t index) const { return m_rings[index]; }
    const LineStripEmitterCore& Trail() const { return m_trail; }

private:
    void SpreadRing(Ring& ring);
    void Burst();

    AttackTargetRef m_target_ref;
    effects::EmitterTexture m_ring_texture;  // "LockOnRing.dds"
    tpk::mt::Vector m_draw_position{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_draw_stuck = false;
    int32_t m_ring_period = kRingPeriod;
    int32_t m_ring_stagger = kRingStagger;
    int32_t m_ring_restart = kRingRestart;
    Ring m_rings[kRings];
    effects::EmitterTexture m_dot_texture;  // "Particle3_k.dds"
    LineStripEmitterCore m_trail;
    tpk::mt::Box m_box;
    float m_size = 0.0f;
    tpk::mt::Vector m_color{0.0f, 0.0f, 0.0f, 0.0f};
};
