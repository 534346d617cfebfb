#pragma once
// The four-legged tank's main gun: no model of its own (the tank's model
// shows it), a firing point at its locator. Switched on, it charges for
// more than 180 steps, then fires one heavy shot of the bullet kind its
// "bullet_setting" names and rests 600 steps; a remote copy fires only
// when the owner's fire event arrives. It keeps its own team.
//
// Created by name ("Alien4LegTank_Cannon") from the tank's parts list.
// Main thread only. Steps of 1/60 s, world units.
#include <cstdint>

#include "game/bullets/BulletBase.h"
#include "game/enemies/walkers/alien4leg/Alien4LegTank_PartsBase.h"
#include "game/objects/StateMachine.h"

class Alien4LegTank_Cannon : public Alien4LegTank_PartsBase {
public:
    static constexpr const char16_t* kKeyBullet = u"bullet_setting";
    static constexpr const char16_t* kFireSound = u"４足歩行メカ主砲発射";
    static constexpr int32_t kChargeSteps = 180;
    static constexpr int32_t kRestSteps = 600;
    static constexpr float kDamage = 2000.0f;
    static constexpr int32_t kFireEvent = 2;
    static constexpr uint32_t kShakeMessage = 0x80000018;

    explicit Alien4LegTank_Cannon(InitParam& param);
    ~Alien4LegTank_Cannon() override;

    void Update(const xgs::game::UpdateContext& context) override;
    void ReceiveEvent(tpk::SerialStream& stream) override;
    void SetLevel(float level) override { Alien4LegTank_PartsBase::SetLevel(level); }

    void Cannon_Idle(int32_t phase, void* a, void* b);
    void Cannon_Charge(int32_t phase, void* a, void* b);
    void Cannon_Fire(int32_t phase, void* a, void* b);
    using State = StateMachine::Agent<Alien4LegTank_Cannon>::State;
    bool IsState(State state) const { return agent.IsRunning(state); }

    const BulletBase::InitParam& BulletRecord() const { return bullet; }
    xgs::game::SceneObject::FactoryBase* BulletFactory() const { return factory; }

    int32_t shots = 0;       // shots fired (tests read it)
    int32_t fireEvents = 0;  // fire events sent

private:
    void SendFireEvent();
    void Shoot();

    StateMachine::RunRecord record;
    StateMachine::Agent<Alien4LegTank_Cannon> agent;
    BulletBase::InitParam bullet;
    xgs::game::SceneObject::FactoryBase* factory = nullptr;
};
