#pragma once
// The homing launcher: while the trigger is held it searches and locks
// targets in its cone (one after the other, up to its maximum of locks);
// releasing the trigger fires one shot or one bullet per lock, each guided
// to its target. The "custom_parameter" entries and fire modes are those of
// Weapon_BasicShoot: modes 0 and 1 fire on the release, mode 2 plays the
// owner's fire animation and fires from its "発射" event. LockonType 3 and 4
// lock every step by themselves and make the weapon a plain hold-to-fire gun.
// With Lockon_DistributionType 0 one volley empties the magazine.
//
// Main thread, inside the scene passes; owned by the scene's lists and
// carried by a soldier's weapon set. Steps of 1/60 s.
#include <cstdint>

#include "game/soldiers/weapons/Weapon_BasicShoot.h"

class Weapon_HomingShoot : public Weapon_BasicShoot {
public:
    using InitParam = WeaponBase::InitParam;
    static bool CheckCustomParameters(const tpk::TpoValue* custom, const char16_t* file);

    explicit Weapon_HomingShoot(InitParam& param);
    ~Weapon_HomingShoot() override;

    void Update(const xgs::game::UpdateContext& context) override;

    // States (phase 0 enter, 1 update, 2 leave).
    void TriggerFire(int32_t phase, void* a, void* b);
    void Idle(int32_t phase, void* a, void* b);
    void WaitLock(int32_t phase, void* a, void* b);
    void FireAction(int32_t phase, void* a, void* b);

    bool IsInState(StateMachine::Agent<Weapon_HomingShoot>::State state) const { return m_homing.IsRunning(state); }
    bool ReleasedThisStep() const { return m_released; }

private:
    // Locks while the trigger is held; a candidate left when it is let go is
    // called off for the peers.
    void LockonStep();

    StateMachine::Agent<Weapon_HomingShoot> m_homing;
    bool m_heldLast = false;
    bool m_released = false;
};
