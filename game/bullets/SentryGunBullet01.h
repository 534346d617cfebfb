#pragma once
// SentryGunBullet01: the thrown sentry gun. It flies like a grenade, sticks
// where it lands (human characters are not hit; once stuck its lifetime no
// longer ends it) and stands upright on the surface. Once armed, its
// shooter's order makes it count down `delay step` x order number steps and
// then unfold, once, into a SentryGunBullet_Open01 turret riding on it; from
// then on only the turret is drawn. An order that arrives while it is still
// arming is answered as accepted but changes nothing, so the weapon does not
// send it again and that device never deploys. Online the turret is
// registered under the device's own key so that peers name it alike.
//
// Custom parameter node, by position (0 and 1 are the shooter's): 2 int
// arming steps, 3 int countdown steps per order number; 4 to 18 are the
// turret's (SentryGunBullet_Open01.h). The record's model is the folded
// case; its "animation_model" is the turret's.
//
// Main thread, except Render (render thread, reading what SafeUpdate kept).
// Owned by the scene's lists; the turret rides on it and goes with it.
// World units, steps.
#include <cstdint>

#include "animation_physics/visibility/Object.h"
#include "game/bullets/BulletBase.h"
#include "game/bullets/BulletModel.h"
#include "game/objects/StateMachine.h"

class SentryGunBullet_Open01;

class SentryGunBullet01 : public BulletBase, public xgs::umbra::Object {
public:
    using InitParam = BulletBase::InitParam;

    explicit SentryGunBullet01(InitParam& param);
    ~SentryGunBullet01() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    bool OnMessage(uint32_t code, void* payload) override;
    void Render(xgl::gs::Context& context, xgs::umbra::RenderPhase phase,
                const xgs::umbra::RenderSetting& setting) override;

    bool CountingDown() const { return m_agent.IsRunning(&SentryGunBullet01::StateCountdown); }
    bool PendingDeploy() const { return m_pending_deploy; }
    int32_t ArmSteps() const { return m_arm_steps; }
    int32_t Countdown() const { return m_deploy_countdown; }
    // Whether the case draws in the frame SafeUpdate kept.
    bool DrawsCase() const { return m_draw_visible; }
    // The turret while it lives, else null.
    SentryGunBullet_Open01* Turret() const;

private:
    void StateIdle(int32_t phase, void* a, void* b);
    void StateCountdown(int32_t phase, void* a, void* b);
    void Deploy();

    StateMachine::RunRecord m_state;
    StateMachine::Agent<SentryGunBullet01> m_agent;
    int32_t m_arm_steps = 0;
    int32_t m_delay_step = 0;
    int32_t m_deploy_countdown = 0;
    float m_box_size = 0.0f;
    float m_scale = 1.0f;
    bool m_draw_visible = false;
    bool m_draw_finished = false;
    bool m_pending_deploy = true;
    BulletModel m_model;
    const tpk::TpoValue* m_animation_model = nullptr;
    tpk::ut::WeakPtr<xgs::game::SceneObject> m_turret;
};
