#pragma once
// The plain shooting weapons. Weapon_BasicShoot is a gun told by the common
// weapon keys and four "custom_parameter" entries of its own: [0] the
// owner's fire animation name, [1] hold the fire animation (int), [2] the
// fire mode (0 and 1 fire on the trigger, 2 from the "発射" event of the
// owner's fire animation), [3] the fire animation speed (float).
// Weapon_HeavyShoot (entries 4 to 9) slows its owner and kicks the owner's
// aim on every shot; Weapon_MarkerShooter's shots stay as markers that a
// reload notifies instead of removing.
//
// Each keeps a small state machine (TriggerFire for modes 0 and 1; Idle and
// FireAction for mode 2) stepped inside Update after WeaponBase::OnUpdate.
// A file whose "custom_parameter" lacks an entry or holds one of another
// type is refused by the factory with a trace naming the file and the entry.
//
// Main thread, inside the scene passes; owned by the scene's lists and
// carried by a soldier's weapon set. Steps of 1/60 s; modifier values are
// factors, kicks radians.
#include <cstdint>

#include "game/objects/StateMachine.h"
#include "game/soldiers/weapons/WeaponBase.h"

class Weapon_BasicShoot : public WeaponBase {
public:
    using InitParam = WeaponBase::InitParam;
    static constexpr int32_t kCustomCount = 4;

    // False, with "<class>: custom_parameter entry <i> missing or of another
    // type : <file>", when an entry of this kind is missing or mistyped.
    static bool CheckCustomParameters(const tpk::TpoValue* custom, const char16_t* file);

    explicit Weapon_BasicShoot(InitParam& param);
    ~Weapon_BasicShoot() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    void OnShoot(int32_t shot) override;
    void OnOnwerAnimationEvent(const tpk::TpoDocument* parameters) override;

    // States (phase 0 enter, 1 update, 2 leave).
    void TriggerFire(int32_t phase, void* a, void* b);
    void Idle(int32_t phase, void* a, void* b);
    void FireAction(int32_t phase, void* a, void* b);

    bool IsInState(StateMachine::Agent<Weapon_BasicShoot>::State state) const { return m_agent.IsRunning(state); }
    const StateMachine::RunRecord& GetStateClock() const { return m_clock; }
    int32_t GetFireAnimation() const { return m_fireAnimation; }
    int32_t GetFireMode() const { return m_fireMode; }
    bool HoldsFireAnimation() const { return m_holdFireAnimation; }

protected:
    // For kinds that run states of their own: reads the entries but enters no state.
    struct NoFirstState {};
    Weapon_BasicShoot(InitParam& param, NoFirstState);
    // The entry check of the four entries, naming `kind` in its trace.
    static bool CheckShootParameters(const char16_t* kind, const tpk::TpoValue* custom, const char16_t* file);

    // Whether the owner's layer still plays the fire animation past this step.
    bool IsFireAnimationRunning(bool weaponLayer) const;
    void RunStates(const xgs::game::UpdateContext& context);

    StateMachine::RunRecord m_clock;
    StateMachine::Agent<Weapon_BasicShoot> m_agent;
    int32_t m_fireAnimation = -1;
    bool m_holdFireAnimation = false;
    int32_t m_fireMode = 0;
    bool m_fullBodyFire = false;
    float m_fireAnimationSpeed = 1.0f;
    bool m_readyAfterFireStart = true;
    const char16_t* m_className = u"Weapon_BasicShoot";  // names the kind in traces
};

class Weapon_HeavyShoot : public Weapon_BasicShoot {
public:
    using InitParam = WeaponBase::InitParam;
    static constexpr int32_t kCustomCount = 10;
    static bool CheckCustomParameters(const tpk::TpoValue* custom, const char16_t* file);

    explicit Weapon_HeavyShoot(InitParam& param);

    void Update(const xgs::game::UpdateContext& context) override;
    void OnShoot(int32_t shot) override;
    // The kick of a shot (also for a remote shot).
    void Kick();

    const tpk::mt::Vector& GetCurrentModifiers() const { return m_current; }
    const tpk::mt::Vector& GetCurrentKick() const { return m_kick; }

private:
    void ModifierStep();

    tpk::mt::Vector m_rest{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector m_shot{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector m_current{0.0f, 0.0f, 0.0f, 1.0f};
    float m_recovery = 0.0f;
    tpk::mt::Vector m_kickTemplate{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector m_kick{0.0f, 0.0f, 0.0f, 1.0f};
    float m_kickDecay = 0.0f;
};

class Weapon_MarkerShooter : public Weapon_BasicShoot {
public:
    using InitParam = WeaponBase::InitParam;
    explicit Weapon_MarkerShooter(InitParam& param) : Weapon_BasicShoot(param) {}
    // Notifies the live markers and empties a magazine that is not full;
    // the markers stay.
    void Reload(bool flag) override;
};
