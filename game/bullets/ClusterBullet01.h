#pragma once
// ClusterBullet01: a sparkling carrier shell. It flies for its record's life
// (the split time; its controller is given 65536 steps and never ends it),
// then, still flying, releases its children every step in random directions
// around an axis, optionally aiming each release at a random attack-target
// entry within range. Any contact removes it (online: the machine that saw
// the contact sends ClusterHit, event 4, and the other copies remove
// theirs); it does no blast of its own. Once every child was released and
// has ended, the sparkle stops and the shell goes when its last particle
// has faded. The shell's damage rides on every child.
//
// Custom parameter node, by position: 0 float drag (the velocity is scaled
// by it before and after the controller's step), 1 float smallest release
// angle from the axis, 2 float the angle span above it, 3 int axis (0 world
// down, 1 world up, 2 the body z with y zeroed, 3 the body z, others none),
// 4 [int seek, float range] (read only when an array), 5 the children's
// emitter node.
//
// Main thread, except Render (render thread, reading the draw matrix that
// SafeUpdate copied). Owned by the scene's lists. World units, steps,
// radians.
#include <cstdint>
#include <vector>

#include "animation_physics/visibility/Object.h"
#include "game/bullets/BulletBase.h"
#include "game/bullets/ChildBulletEmitter.h"
#include "game/effects/ParticleEmitterCore.h"

struct AttackTarget;

class ClusterBullet01 : public BulletBase, public xgs::umbra::Object {
public:
    using InitParam = BulletBase::InitParam;
    static constexpr int32_t kClusterHit = 4;
    // What the controller is given: the shell ends by its own rules.
    static constexpr int32_t kControllerLife = 65536;
    static constexpr int32_t kSparkleLife = 8;

    explicit ClusterBullet01(InitParam& param);
    ~ClusterBullet01() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;
    void Network_OnReceive(tpk::SerialStream& stream) override;

    // The release axis of an axis mode for a body z axis.
    static tpk::mt::Vector ReleaseAxis(int32_t mode, const tpk::mt::Vector& bodyZ);

    int32_t SplitTime() const { return m_split_time; }
    int32_t Steps() const { return m_steps; }
    float Drag() const { return m_drag; }
    bool Expanded() const { return m_expanded; }
    bool Seeks() const { return m_seek_targets != 0; }
    float SeekRange() const { return m_seek_range; }
    const ChildBulletEmitter& Children() const { return m_child_emitter; }
    const ParticleEmitterCore& Sparkle() const { return m_sparkle; }
    // Entries found in range at the last release.
    size_t TargetsFound() const { return m_targets.size(); }

private:
    void Release();
    void SeekTarget();
    void SendClusterHit();

    float m_scale = 0.0f;
    ParticleEmitterCore m_sparkle;
    int32_t m_axis_mode = 0;
    float m_cone_min = 0.0f, m_cone_span = 0.0f, m_drag = 1.0f;
    bool m_expanded = false;
    int32_t m_seek_targets = 0;
    float m_seek_range = 0.0f;
    std::vector<tpk::ut::WeakPtr<AttackTarget>> m_targets;
    int32_t m_split_time = 0;
    int32_t m_steps = 0;
    ChildBulletEmitter m_child_emitter;
    tpk::mt::Matrix m_draw_matrix = tpk::mt::kIdentityMatrix;
    bool m_remote_hit = false;
};
