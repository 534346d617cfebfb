#pragma once
// The four-legged tank's laser pod: a small part with its own model and
// ragdoll that, once switched on, picks a direction within a cone of its
// target, then for 301 steps steers its aim towards the target with a
// damped turn rate and fires a red laser every 16 steps; shot away it
// burns, blows up 181 steps later and removes itself.
//
// Created by name ("Alien4LegTank_Bit") from the tank's parts list. Main
// thread only. Levels as the AI levels (10 the reference), steps of 1/60 s,
// world units, unit directions.
#include <cstdint>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/ragdoll/RagdollController.h"
#include "game/bullets/BulletBase.h"
#include "game/enemies/walkers/alien4leg/Alien4LegTank_PartsBase.h"
#include "game/objects/StateMachine.h"

class Alien4LegTank_Bit : public Alien4LegTank_PartsBase {
public:
    static constexpr float kConeAngle = 0.5f;
    static constexpr int32_t kShotEvery = 16;
    static constexpr int32_t kAttackSteps = 301;
    static constexpr float kFallbackReach = 150.0f;
    static constexpr float kMuzzleReach = 2.0f;
    static constexpr float kSteering = 0.0005f;
    static constexpr float kAimRate = 0.001f;
    static constexpr int32_t kDeathSteps = 180;
    static constexpr float kExplosionSize = 7.0f;

    explicit Alien4LegTank_Bit(InitParam& param);
    ~Alien4LegTank_Bit() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    void OnDamageReaction(DamageInfo& damage) override;
    void ReceiveEvent(tpk::SerialStream& stream) override;
    void SetLevel(float level) override;

    void Bit_Wait(int32_t phase, void* a, void* b);
    void Bit_Aim(int32_t phase, void* a, void* b);
    void Bit_Attack(int32_t phase, void* a, void* b);
    void Bit_Dead(int32_t phase, void* a, void* b);
    using State = StateMachine::Agent<Alien4LegTank_Bit>::State;
    bool IsState(State state) const { return agent.IsRunning(state); }
    int32_t StateSteps() const { return record.steps; }

    const BulletBase::InitParam& BulletRecord() const { return bullet; }

    float agility = 1.0f;
    float damping = 1.0f;
    uint8_t dead = 0;
    tpk::mt::Vector muzzle{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector aim{0.0f, 0.0f, 1.0f, 0.0f};
    tpk::mt::Vector aimRate{0.0f, 0.0f, 0.0f, 0.0f};
    tpk::mt::Vector target{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t shots = 0;              // lasers fired (tests read it)
    int32_t lastShotStep = -1;      // the attack step of the last shot

private:
    tpk::mt::Vector Target() const;
    void Fire();

    AnimationModel model;
    RagdollController ragdoll;
    StateMachine::RunRecord record;
    StateMachine::Agent<Alien4LegTank_Bit> agent;
    BulletBase::InitParam bullet;
    audio::SePresetList sounds;
};
