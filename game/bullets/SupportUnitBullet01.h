#pragma once
// SupportUnitBullet01: a device a weapon throws to help the soldiers around
// it. It flies, sticks where it lands (keeping its lifetime, which ends it
// stuck or not), stands upright, plays its landing sound once and, every
// step from the throw on, works on every game object with durability left
// within its radius (the record's blast radius; the edge counts as inside)
// by the record's damage value a: mode 0 heals everyone, whatever the team
// (each heal noticed to the shooter with the amount restored); the other
// modes reach only teams friendly to its own: 1 refills the energy reserve,
// 2 lowers the damage taken this step to max(a, a x factor), 3 raises the
// attack this step to min(a, a x factor), so two units do not stack. A
// glowing beam of four strands links the unit to each object it works on
// (in mode 1 to Daze Vavers only), fading in and out over 30 frames, and
// eight rings sweep up over its working sphere. It shows the record's
// static model or, without one, the animated model (its "wakeup" played
// once it sticks; an animated unit ignores human characters).
//
// Custom parameter node, by position: 0 int mode (above 3: beams only),
// 1 floats beam anchor in the unit's frame.
//
// Main thread, except Render (render thread, reading what SafeUpdate kept).
// Owned by the scene's lists. World units, steps; the beams' strength moves
// per frame.
#include <cstdint>
#include <map>
#include <vector>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/visibility/Object.h"
#include "audio_media/sound/SePreset.h"
#include "game/bullets/BulletBase.h"
#include "game/bullets/BulletModel.h"
#include "game/effects/EmitterParts.h"
#include "game/objects/TeamManager.h"
#include "graphics/deferred/DrawUtility.h"

class SupportUnitBullet01 : public BulletBase, public xgs::umbra::Object, public TeamManager::EnumCallback {
public:
    using InitParam = BulletBase::InitParam;
    enum Mode : int32_t { kHeal = 0, kRefill = 1, kGuard = 2, kPower = 3 };
    static constexpr float kLinkStep = 1.0f / 30.0f;
    static constexpr float kTargetLift = 1.125f;
    static constexpr uint32_t kFewestBeamPoints = 16;
    // More points a strand than this is data gone wrong.
    static constexpr uint32_t kMostBeamPoints = 1024;
    static constexpr int32_t kRingPoints = 64;
    static constexpr int32_t kRingCount = 8;

    struct Link {
        float m_strength = 0.0f;  // 0 to 1
        tpk::mt::Vector m_anchor{0.0f, 0.0f, 0.0f, 1.0f};
        tpk::mt::Vector m_target{0.0f, 0.0f, 0.0f, 1.0f};
        bool m_visible = false;
    };
    using Strands = std::vector<xgl::ren::LinePoint>[4];

    explicit SupportUnitBullet01(InitParam& param);
    ~SupportUnitBullet01() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;
    void Invoke(GameObjectBase* object) override;

    // Points of a beam strand for a working radius.
    static uint32_t BeamPoints(float radius);
    // The four strands of one beam of n points (n at least 2).
    static void BuildBeam(Strands& strands, uint32_t n, const Link& link, const tpk::mt::Vector& colour,
                          float phaseA, float phaseB);

    int32_t GetMode() const { return m_mode; }
    uint32_t GetBeamPoints() const { return m_beam_points; }
    bool Animated() const { return m_animated; }
    // The link of an object, null when it has none.
    const Link* FindLink(const GameObjectBase* object) const;
    size_t LinkCount() const { return m_links.size(); }
    const std::vector<Link>& DrawLinks() const { return m_draw_links; }

private:
    using Handle = tpk::ut::WeakPtr<xgs::game::SceneObject>;
    // A linked object's weak handle and its link, kept by the object's
    // address; an entry whose handle has expired is stale.
    struct Linked {
        Handle handle;
        Link link;
    };

    int32_t m_mode = 0;
    float m_radius = 0.0f;
    float m_scale = 1.0f;
    float m_time = 0.0f;
    tpk::mt::Vector m_anchor_offset{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_animated = false;
    AnimationModel m_anim_model;
    int32_t m_main_layer = -1;
    bool m_wakeup_played = false;
    BulletModel m_model;
    tpk::mt::Matrix m_draw_matrix = tpk::mt::kIdentityMatrix;
    float m_draw_time = 0.0f;
    bool m_draw_finished = false;
    bool m_landed = false;
    audio::SePreset m_landing_se;
    effects::EmitterTexture m_glow;  // "ParticleAlpha_6.dds"
    effects::EmitterTexture m_dust;  // "StarDustAlpha_1.dds"
    tpk::mt::Vector m_beam_color{0.0f, 0.0f, 0.0f, 0.0f};
    std::map<const xgs::game::SceneObject*, Linked> m_links;
    std::vector<Link> m_draw_links;
    uint32_t m_beam_points = kFewestBeamPoints;
    Strands m_strands;
    float m_phase_a = 0.0f;
    float m_phase_b = 0.0f;
    int32_t m_steps = 0;
    float m_draw_phase_a = 0.0f;
    float m_draw_phase_b = 0.0f;
    int32_t m_draw_steps = 0;
};
