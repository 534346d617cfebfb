#pragma once
// DecoyBullet01: the thrown decoy. It sticks at its first contact (its
// lifetime then no longer ends it), stands upright on the surface and,
// at once when it deploys on sticking, else on its shooter's order once
// armed, counts down and unfolds one DecoyBody01 riding on it, with a puff
// of smoke. When the body has folded away, or its controller finishes, it
// removes itself and the body with it. Online the body is registered under
// the device's own key so that peers name it alike.
//
// Custom parameter node, by position: 0 int deploy on sticking (1), 1 int
// arming steps, 2 int countdown steps per order number, 3 the device's
// animated-model node (any other value: the record's "animation_model"),
// 4 the body's animated-model node, 5 the body's [ragdoll file, binding].
//
// Main thread (the models draw themselves on the render thread). Owned by
// the scene's lists. World units, steps.
#include <cstdint>

#include "animation_physics/animation/AnimationModel.h"
#include "game/bullets/BulletBase.h"
#include "game/objects/StateMachine.h"

class DecoyBody01;

class DecoyBullet01 : public BulletBase {
public:
    using InitParam = BulletBase::InitParam;

    explicit DecoyBullet01(InitParam& param);
    ~DecoyBullet01() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    bool OnMessage(uint32_t code, void* payload) override;

    bool CountingDown() const { return m_agent.IsRunning(&DecoyBullet01::StateCountdown); }
    bool Deployable() const { return m_deployable; }
    bool Armed() const { return m_arm_steps == 0; }
    int32_t Fuse() const { return m_fuse; }
    // The body while it lives, else null.
    DecoyBody01* Body() const;
    AnimationModel& Model() { return m_model; }
    // Its body's fold-away has ended: the device goes at its next update.
    void OnBodyFolded() { m_body_done = true; }

private:
    void StateWaiting(int32_t phase, void* a, void* b);
    void StateCountdown(int32_t phase, void* a, void* b);
    void Unfold();

    int32_t m_deploy_on_stick = 0;
    int32_t m_arm_steps = 0;
    int32_t m_delay_step = 0;
    int32_t m_fuse = 0;
    float m_scale = 1.0f;
    AnimationModel m_model;
    bool m_deployable = true;
    bool m_body_done = false;
    StateMachine::RunRecord m_state;
    StateMachine::Agent<DecoyBullet01> m_agent;
    const tpk::TpoValue* m_body_model_param = nullptr;
    const tpk::TpoValue* m_body_ragdoll_param = nullptr;
    tpk::ut::WeakPtr<xgs::game::SceneObject> m_body;
};
