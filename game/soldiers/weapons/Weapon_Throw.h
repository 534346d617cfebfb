#pragma once
// The thrown weapon. Holding the trigger plays the owner's hold animation
// (held) and raises the throw speed from 0 to AmmoSpeed over 120 held steps;
// with FireType 2 the fuse burns down while held (the round's life is
// AmmoAlive less the held steps) and the weapon goes off in the hand, life
// 0, when it runs out. Releasing plays the throw animation, whose "発射"
// event throws one round from muzzle 0 at the speed (and life) reached. It
// starts no bursts of its own; muzzle obstruction is tested from the owner.
//
// While held, the trajectory preview is the round's remaining life in
// steps (the camera draws at most 240 points of the arc); 0 otherwise.
//
// "custom_parameter": [0] the hold animation, [1] the throw animation
// (names in the owner's base set when [2] is set, else its weapon-layer
// set, no suffix), [2] full body (int), [3] not used.
//
// Main thread, inside the scene passes; owned by the scene's lists and
// carried by a soldier's weapon set. Steps of 1/60 s; speeds per step.
#include <cstdint>

#include "game/objects/StateMachine.h"
#include "game/soldiers/weapons/WeaponBase.h"

class Weapon_Throw : public WeaponBase {
public:
    using InitParam = WeaponBase::InitParam;
    static constexpr int32_t kFullSpeedSteps = 120;
    static constexpr int32_t kFuseFireType = 2;

    // False, with "Weapon_Throw: custom_parameter entry <i> missing or of
    // another type : <file>", when entries 0 to 2 are missing or mistyped.
    static bool CheckCustomParameters(const tpk::TpoValue* custom, const char16_t* file);

    explicit Weapon_Throw(InitParam& param);
    ~Weapon_Throw() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    void OnActivate() override;
    void OnShoot(int32_t shot) override;
    void OnOnwerAnimationEvent(const tpk::TpoDocument* parameters) override;

    // States (phase 0 enter, 1 update, 2 leave).
    void Idle(int32_t phase, void* a, void* b);
    void Hold(int32_t phase, void* a, void* b);
    void Throw(int32_t phase, void* a, void* b);
    bool IsInState(StateMachine::Agent<Weapon_Throw>::State state) const { return m_agent.IsRunning(state); }

    bool fullBody = false;
    int32_t holdAnimation = -1;
    int32_t throwAnimation = -1;
    int32_t holdSteps = 0;
    float fullSpeed = 0.0f;
    int32_t fullLife = 0;

private:
    StateMachine::RunRecord m_clock;
    StateMachine::Agent<Weapon_Throw> m_agent;
    bool m_wentOff = false;  // the round went off in the hand during this hold
};
