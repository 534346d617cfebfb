#pragma once
// The dodge roll of the Vuduvi (AssultSoldier) and the Vuz Erarid
// (Engineer): a sideways jump (or, for the Vuduvi, a jump press while
// getting up) becomes a roll that starts at 24 units per second in the
// stick's direction and slows by 0.975 each step until the "dodge" clip
// ends. The roll holds the soldier's action lock at level 2 (the Vuz Erarid
// lowers it to 1 after 0.3 s); the Vuduvi's body breaks map objects of the
// contact control's mode 1 for the first 8 steps.
//
// Online, the roll that starts on the controlling peer goes to the other
// peers as the dodge event (code 16: the local target velocity and the
// position section of the sync state), which starts the roll on the copies.
//
// One per soldier, owned by its class; main thread, inside the soldier's
// update. Speeds in units per second (the human's velocity units), times in
// steps and seconds as named.
#include <cstdint>

#include "animation_physics/physics/ContactDamage.h"
#include "game/soldiers/SoldierBase.h"

struct DodgeSettings {
    float sidewaysThreshold;  // |raw stick x| above it turns a jump into a roll
    bool rollsOutOfGetUp;
    bool contactDamage;
    float lowerLockAfter;  // seconds in the roll; below 0: the lock is held to the end
    // The dodge event: ignored by a player's soldier that is not a remote
    // copy; accepted in Ragdoll (and pose bit 2 cleared in Ragdoll and GetUp).
    bool eventSkipsLocalPlayer;
    bool eventFromRagdoll;
};

inline constexpr DodgeSettings kVuduviDodge{0.35f, true, true, -1.0f, true, true};
inline constexpr DodgeSettings kVuzEraridDodge{0.15f, false, false, 0.3f, false, false};

class DodgeRoll {
public:
    static constexpr float kSpeed = 24.0f;
    static constexpr float kDecay = 0.975f;
    static constexpr uint32_t kPoseFlags = 0x38;
    static constexpr int32_t kContactSteps = 8;
    static constexpr int32_t kGetUpSteps = 8;
    static constexpr float kGetUpStickSquared = 0.1225f;
    static constexpr float kContactForce = 90.0f;
    static constexpr int32_t kLockLevel = 2;
    static constexpr int32_t kLoweredLockLevel = 1;
    static constexpr uint32_t kPoseBlockActions = 0x4;
    static constexpr int32_t kEventCode = 16;

    // Binds to the soldier; with contact damage the control is attached to
    // the soldier's character body in mode 2, then switched off (mode 0)
    // with the force factor 90. Looks up the "dodge" clip of the main layer.
    void Bind(SoldierBase* soldier, const DodgeSettings& settings);
    // JumpStart's enter phase: true when the ordinary jump must not run
    // (the stick is far enough sideways); *roll is then whether to roll
    // (false on a remote copy, whose roll arrives as an event).
    bool TurnsJumpIntoRoll(bool* roll) const;
    // GetUp's step phase: the same for getting up.
    bool TurnsGetUpIntoRoll(bool* roll) const;
    // The Dodge action's phases. Enter is false when the lock is refused
    // (the caller sends the soldier to Stand).
    bool Enter();
    // False when the clip has ended (the caller sends the soldier to Stand).
    bool Step();
    void Leave();
    // The contact hits of the step go out as damage.
    void SendContactDamage();

    const DodgeSettings& Settings() const { return m_settings; }

    int32_t dodgeAnimation = -1;
    RigidBodyContactDamageControl contact;

private:
    SoldierBase* m_soldier = nullptr;
    DodgeSettings m_settings{};
};

// The class side of the roll that the Vuduvi and the Vuz Erarid share: the
// "assault" animations, the class agent on the soldier's shared action table
// with JumpStart (GetUp when the class rolls out of it) and Dodge, the
// triggers and the dodge event. The classes add their numbers (the
// settings) and what only one of them does.
//
// Main thread, inside the scene passes; owned by the scene's lists.
class DodgeSoldier : public SoldierBase {
public:
    DodgeSoldier(xgs::game::SceneObject::InitParamBase& param, const DodgeSettings& settings);
    ~DodgeSoldier() override;

    bool IsActionInterruptible(int32_t actionIndex) override;
    void JumpStart(int32_t phase, void* a, void* b) override;
    // The dodge event (16); any other code goes to SoldierBase with the
    // stream back at the code. A broken event changes nothing.
    void ReceiveEvent(tpk::SerialStream& stream) override;

    void Dodge(int32_t phase, void* a, void* b);
    // Starts the roll now (as a received dodge event does).
    void StartDodge() { classAgent.ChangeAction(&DodgeSoldier::Dodge); }
    bool IsDodging() const { return classAgent.IsRunning(&DodgeSoldier::Dodge); }
    int32_t DodgeActionIndex() const;
    // Online, on the controlling peer only: the dodge event to the peers
    // with the next send (queued).
    void SendDodgeEvent();

    StateMachineTable::Agent<DodgeSoldier> classAgent;
    DodgeRoll roll;
};
