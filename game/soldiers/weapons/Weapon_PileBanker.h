#pragma once
// The pile banker: a close-range weapon driven by two full-body animations
// of its owner. Pressing the trigger takes the owner's action lock at level
// 2 and plays the set animation; when it ends the weapon fires a burst and
// plays the recoil animation, and while the trigger stays held and the
// weapon can fire it strikes again at once, without setting again.
//
// "custom_parameter": [0] the set animation, [1] the recoil animation (each
// + the owner's animation suffix, in the owner's base set; a name not found
// ends its state on its first update).
//
// Main thread, inside the scene passes; owned by the scene's lists and
// carried by a soldier's weapon set. Steps of 1/60 s.
#include <cstdint>

#include "game/objects/StateMachine.h"
#include "game/soldiers/weapons/WeaponBase.h"

class Weapon_PileBanker : public WeaponBase {
public:
    using InitParam = WeaponBase::InitParam;

    // False, with "Weapon_PileBanker: custom_parameter entry <i> missing or
    // of another type : <file>", when entry 0 or 1 is no string.
    static bool CheckCustomParameters(const tpk::TpoValue* custom, const char16_t* file);

    explicit Weapon_PileBanker(InitParam& param);
    ~Weapon_PileBanker() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    void OnActivate() override;
    void OnShoot(int32_t shot) override;
    void OnOnwerAnimationEvent(const tpk::TpoDocument* parameters) override;

    // States (phase 0 enter, 1 update, 2 leave).
    void Idle(int32_t phase, void* a, void* b);
    void Set(int32_t phase, void* a, void* b);
    void Recoil(int32_t phase, void* a, void* b);
    bool IsInState(StateMachine::Agent<Weapon_PileBanker>::State state) const { return m_agent.IsRunning(state); }
    const StateMachine::RunRecord& GetStateClock() const { return m_clock; }

    int32_t setAnimation = -1;
    int32_t recoilAnimation = -1;
    float animationSpeed = 1.0f;

private:
    StateMachine::RunRecord m_clock;
    StateMachine::Agent<Weapon_PileBanker> m_agent;
};
