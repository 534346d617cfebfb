#pragma once
// The four-legged tank's gatling: a part with its own model and ragdoll
// whose barrel turns towards an aim point by a bounded step a frame. Once
// switched on it idles a random 600 to 1199 steps, spins up for 600, fires
// a beam every 16 steps for 600 while its aim sweeps along the line of fire
// from 250 units short of its target to 250 beyond, spins down for 600 and
// starts again. Its five actions live in a table so that online copies
// follow the owner by action index (event kind = index + 3).
//
// Created by name ("Alien4LegTank_Gatling") from the tank's parts list.
// Main thread only. Steps of 1/60 s, world units, radians.
#include <cstdint>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/ragdoll/RagdollController.h"
#include "game/bullets/BulletBase.h"
#include "game/enemies/walkers/alien4leg/Alien4LegTank_PartsBase.h"
#include "game/objects/StateMachine.h"

class Alien4LegTank_Gatling : public Alien4LegTank_PartsBase {
public:
    static constexpr int32_t kCycleSteps = 600;
    static constexpr int32_t kShotEvery = 16;
    static constexpr float kSweepReach = 250.0f;
    static constexpr float kMaxSpin = 0.6259052f;
    static constexpr float kTurnStep = 0.01f;
    static constexpr int32_t kFirstActionEvent = 3;
    enum Action : uint32_t { kIdle, kSpinUp, kFire, kSpinDown, kDead, kActionCount };

    explicit Alien4LegTank_Gatling(InitParam& param);
    ~Alien4LegTank_Gatling() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    void OnDamageReaction(DamageInfo& damage) override;
    void ReceiveEvent(tpk::SerialStream& stream) override;
    void SetLevel(float level) override;

    void Gatling_Idle(int32_t phase, void* a, void* b);
    void Gatling_SpinUp(int32_t phase, void* a, void* b);
    void Gatling_Fire(int32_t phase, void* a, void* b);
    void Gatling_SpinDown(int32_t phase, void* a, void* b);
    void Gatling_Dead(int32_t phase, void* a, void* b);
    uint8_t ActionIndex() const { return agent.GetCurrentActionIndex(); }
    int32_t ActionSteps() const { return table.steps; }
    void UpdateSweep(float rate);

    const BulletBase::InitParam& BulletRecord() const { return bullet; }

    uint8_t dead = 0;
    uint8_t aiming = 0;
    float spin = 0.0f;
    float spinSpeed = 0.0f;
    int32_t idleWait = 0;
    tpk::mt::Vector aimDirection{0.0f, 0.0f, -1.0f, 1.0f};  // in the gatling's frame
    tpk::mt::Vector aimPoint{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector sweepStart{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector sweepEnd{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t shots = 0;         // beams fired (tests read it)
    int32_t actionEvents = 0;  // action events sent

private:
    void SendActionEvent();
    tpk::mt::Vector Pivot() const;

    AnimationModel model;
    RagdollController ragdoll;
    StateMachineTable table;
    StateMachineTable::Agent<Alien4LegTank_Gatling> agent;
    int32_t aimNode = -1;
    tpm::ModelLocator barrel;
    BulletBase::InitParam bullet;
    audio::SePresetList sounds;
};
