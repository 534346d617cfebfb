#pragma once
// The Dorozo's shield. Holding the trigger raises it: the owner takes less
// damage from the front within a half-angle and every point of damage
// taken meanwhile wears the magazine down (fractions carried); releasing it
// plays the lowering animation, and pressing again before that ends raises
// it at once. The secondary action (secondary-fire type 6) bashes: the
// owner's bash animation under the action lock at level 2, whose "発射"
// event fires a shot costing a share of the magazine. Each state sets the
// owner's movement and aiming factors from the file.
//
// "custom_parameter": [0] the damage cut inside the guard (damage x (1 -
// it)), [1] the guard half-angle (radians), [2] the bash cost as a share of
// AmmoCount, [3] optional [movement, aim speed, aim smoothing] while idle
// or lowering, [4] the same while guarding, [5] unused, [6] [guard
// animation, speed], [7] [guard-end animation, speed] (weapon-layer set),
// [8] [bash animation, speed] (+ the owner suffix, base set).
//
// Online, the controlling peer sends kinds 5 (guard), 6 (lower), 7 (bash)
// and 8 (idle), each with the next sequence number; a copy applies only a
// sequence newer than the last it applied, so a late queued event cannot
// undo a newer one.
//
// Main thread, inside the scene passes; owned by the scene's lists and
// carried by a soldier's weapon set. Steps of 1/60 s; angles in radians.
#include <cstdint>

#include "game/objects/StateMachine.h"
#include "game/soldiers/weapons/WeaponBase.h"

class Weapon_Shield : public WeaponBase {
public:
    using InitParam = WeaponBase::InitParam;
    enum ShieldEvent : int32_t { kGuardEvent = 5, kGuardEndEvent = 6, kBashEvent = 7, kIdleEvent = 8 };

    // False, with "Weapon_Shield: custom_parameter entry <i> missing or of
    // another type : <file>", when a required entry is missing or mistyped.
    static bool CheckCustomParameters(const tpk::TpoValue* custom, const char16_t* file);

    explicit Weapon_Shield(InitParam& param);
    ~Weapon_Shield() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    void OnActivate() override;
    void OnShoot(int32_t shot) override;
    void OnSecondaryAction() override { bashRequest = true; }
    void Reload(bool flag) override { (void)flag; }
    void OnOnwerAnimationEvent(const tpk::TpoDocument* parameters) override;
    void OnOwnerDamaged(float amount) override;
    void ReceiveEvent(tpk::SerialStream& stream) override;

    // States (phase 0 enter, 1 update, 2 leave).
    void Idle(int32_t phase, void* a, void* b);
    void Guard(int32_t phase, void* a, void* b);
    void GuardEnd(int32_t phase, void* a, void* b);
    void Bash(int32_t phase, void* a, void* b);

    bool IsInState(StateMachine::Agent<Weapon_Shield>::State state) const { return m_agent.IsRunning(state); }

    struct Animation {
        int32_t index = -1;
        float speed = 1.0f;
    };
    struct Modifiers {
        bool present = false;
        float movement = 1.0f, aimSpeed = 1.0f, aimSmoothing = 1.0f;
    };
    Animation guardAnimation, guardEndAnimation, bashAnimation;
    bool bashRequest = false;
    float guardDamageFactor = 1.0f;
    float guardHalfAngle = 0.0f;
    float bashCost = 0.0f;
    float ammoRemainder = 0.0f;
    Modifiers idleModifiers, guardModifiers;
    int32_t modelGuardAnimation = -1, modelGuardEndAnimation = -1;
    uint32_t sequence = 0;

private:
    bool OwnerIsRemote() const;
    // Takes `amount` of magazine, the fraction carried to the next time.
    void Wear(float amount);
    void ApplyModifiers(const Modifiers& m);
    void GuardOn();
    void GuardOff() { modifier.flags &= ~0x8u; }
    // Whether the owner's weapons are all ready and the trigger may guard.
    bool KeepsGuard();
    void SendState(int32_t kind, bool queued);

    StateMachine::RunRecord m_clock;
    StateMachine::Agent<Weapon_Shield> m_agent;
};
