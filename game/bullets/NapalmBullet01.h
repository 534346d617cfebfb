#pragma once
// NapalmBullet01: an incendiary that sticks at its first contact and burns
// there. While flying it shows its ammo model and trails smoke; once stuck
// its life no longer runs out, its hit sound and its burning sound play at
// the spot, and it releases its children from the spot, each flying
// straight at a point drawn in a cone around the surface normal (followed
// every step, so a napalm stuck on a moving body releases along its
// current normal). Each child carries the napalm's damage divided by the
// number of children. It ends when every child was released and has ended,
// and is removed once its smoke is gone.
//
// Custom parameter node, by position: 0 int (read, drives nothing), 1
// [float, float] release cone around the normal, 2 float smoke speed
// factor, 3 int smoke life in steps (0 or less: no smoke), 4 the children's
// emitter node, 5 the burning sound preset node.
//
// Main thread, except Render (render thread, reading what SafeUpdate
// posed). Owned by the scene's lists. World units, steps, radians.
#include <cstdint>

#include "animation_physics/animation/SoundPresetPlayer.h"
#include "animation_physics/visibility/Object.h"
#include "audio_media/sound/SePreset.h"
#include "game/bullets/BulletBase.h"
#include "game/bullets/BulletModel.h"
#include "game/bullets/ChildBulletEmitter.h"
#include "game/effects/LineStripEmitterCore.h"
#include "game/objects/StateMachine.h"

class NapalmBullet01 : public BulletBase, public xgs::umbra::Object {
public:
    using InitParam = BulletBase::InitParam;
    // The burning sound fades over a quarter second when the napalm goes.
    static constexpr float kBurnFade = 15.0f / 60.0f;

    explicit NapalmBullet01(InitParam& param);
    ~NapalmBullet01() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;

    bool Burning() const { return m_agent.IsRunning(&NapalmBullet01::StateBurning); }
    bool HasSmoke() const { return m_has_smoke; }
    const tpk::mt::Vector& Normal() const { return m_normal; }
    const ChildBulletEmitter& Children() const { return m_child_emitter; }
    const LineStripEmitterCore& Smoke() const { return m_smoke; }

private:
    void StateFlying(int32_t phase, void* a, void* b);
    void StateBurning(int32_t phase, void* a, void* b);

    float m_cone_min = 0.0f, m_cone_max = 0.0f;
    LineStripEmitterCore m_smoke;
    bool m_has_smoke = false;
    BulletModel m_model;
    bool m_draw_model = false;
    StateMachine::RunRecord m_run;
    StateMachine::Agent<NapalmBullet01> m_agent;
    ChildBulletEmitter m_child_emitter;
    tpk::mt::Vector m_normal{0.0f, 0.0f, 0.0f, 0.0f};
    audio::SePreset m_burn_se;
    xgl::anm::SoundPlaybackHandle m_sound;
};
