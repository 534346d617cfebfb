#pragma once
// The swing weapon: a melee combo. Each press plays the next combo step's
// full-body animation under the owner's action lock at level 2; the step's
// "発射" event fires its shot with the step's shot parameter, and after the
// step's "キャンセル" event (the lock lowered to 1) a held trigger chains
// the next step two updates later. The combo falls back to its first step
// 90 steps after the last cancel window opened, or when its last step ends.
//
// "custom_parameter": [0] the combo steps, each [animation name (+ the
// owner's suffix, base set), speed, damage factor, size factor, lifetime
// factor, optional bullet class]. A weapon without steps never swings.
//
// Main thread, inside the scene passes; owned by the scene's lists and
// carried by a soldier's weapon set. Steps of 1/60 s.
#include <cstdint>
#include <vector>

#include "game/objects/StateMachine.h"
#include "game/soldiers/weapons/WeaponBase.h"

class Weapon_Swing : public WeaponBase {
public:
    using InitParam = WeaponBase::InitParam;
    static constexpr int32_t kComboSteps = 90;
    static constexpr int32_t kCancelDelay = 2;
    // Steps beyond this many are dropped (with a trace).
    static constexpr int32_t kMaxSteps = 16;

    struct ComboStep {
        int32_t animation = -1;
        float speed = 1.0f;
        ShotParameter shot;
    };

    // False, with "Weapon_Swing: custom_parameter entry <i> missing or of
    // another type : <file>", when entry 0 is no array.
    static bool CheckCustomParameters(const tpk::TpoValue* custom, const char16_t* file);

    explicit Weapon_Swing(InitParam& param);
    ~Weapon_Swing() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    void OnActivate() override;
    void OnShoot(int32_t shot) override;
    void OnOnwerAnimationEvent(const tpk::TpoDocument* parameters) override;
    const ShotParameter* GetShotParameter(int32_t index) const override;
    int32_t FindShotParameter(const ShotParameter* shot) const override;

    // States (phase 0 enter, 1 update, 2 leave).
    void Idle(int32_t phase, void* a, void* b);
    void Swing(int32_t phase, void* a, void* b);
    bool IsInState(StateMachine::Agent<Weapon_Swing>::State state) const { return m_agent.IsRunning(state); }
    const StateMachine::RunRecord& GetStateClock() const { return m_clock; }

    const std::vector<ComboStep>& Steps() const { return m_steps; }
    int32_t currentStep = -1;
    int32_t comboTimer = 0;
    bool cancelWindow = false;
    int32_t cancelDelay = 0;

private:
    const ComboStep* Current() const;

    StateMachine::RunRecord m_clock;
    StateMachine::Agent<Weapon_Swing> m_agent;
    std::vector<ComboStep> m_steps;
};
