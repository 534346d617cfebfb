#pragma once
// The Dorozo: the heavy soldier whose weapons fire its boosters. A weapon's
// secondary fire of type 4 or 5 asks the soldier (owner message 0x2003) for
// a high jump (0) or a dash (1); the soldier runs it as one of five booster
// actions: BoosterDash, HighJumpStart then HighJump, and, thrown as a
// ragdoll, DownDash and DownHighJump, which recover from the throw inside a
// window that the ragdoll's floor contacts open. Booster flames sit at the
// bundle locators listed by "heavy_booster_setting"; the "ブースター"
// animation event and the high jump's take-off light them. The body breaks
// map objects it runs into (contact mode 1, force 120, 180 in the booster
// moves) and weighs 100 times the default. Created by the class name
// "HeavyArmor"; soldier class 3.
//
// Online, the controlling peer sends each booster move as events 16 to 19
// (16 dash, 17 high jump, 18 down dash, 19 down high jump) at once; the
// copies start the same action.
//
// Main thread, inside the scene passes; owned by the scene's lists. The
// ragdoll's contacts reach OnRagdollContacts from the ragdoll's update on
// the main thread. Speeds in units per second, times in steps of 1/60 s
// unless named seconds.
#include <cstdint>
#include <vector>

#include "animation_physics/physics/ContactDamage.h"
#include "game/soldiers/SoldierBase.h"

class Booster;

class HeavyArmor : public SoldierBase {
public:
    static constexpr const char16_t* kKeyBoosterSetting = u"heavy_booster_setting";
    static constexpr const char16_t* kBoosterEvent = u"ブースター";
    static constexpr const char16_t* kBoosterEventTime = u"time";
    static constexpr const char16_t* kHighJumpStartAnimation = u"base_high_jump_start";

    static constexpr float kMoveSpeedFactor = 0.07f;
    static constexpr float kVelocitySmoothing = 0.0125f;
    static constexpr float kMassScale = 100.0f;
    static constexpr float kContactForce = 120.0f;
    static constexpr float kBoostContactForce = 180.0f;
    static constexpr float kDashSpeed = 60.0f;
    static constexpr float kDownDashSpeed = 40.0f;
    static constexpr float kDashDecay = 0.95f;
    static constexpr float kLockLowerTime = 0.4f;  // seconds
    static constexpr float kStraightJump = 25.199997f;
    static constexpr float kJumpAlong = 9.0f;
    static constexpr float kJumpUp = 12.0f;
    static constexpr float kDownJumpUp = 10.0f;
    static constexpr int32_t kJumpCoolDown = 240;
    static constexpr float kNearlyZero = 1.4210855e-14f;  // 2^-46, squared length
    static constexpr float kStandingSquared = 0.01f;
    static constexpr int32_t kRecoveryStep = 16;
    static constexpr int32_t kRecoveryWindow = 30;
    static constexpr int32_t kQuietSteps = 60;
    static constexpr float kFloorNormalY = 0.7f;
    static constexpr float kCameraEase = kCameraFollowEase;
    static constexpr int32_t kBoosterEventSteps = 60;
    static constexpr float kBoosterEventPower = 0.5f;
    static constexpr int32_t kTakeOffSteps = 60;
    static constexpr uint32_t kPoseBlockBooster = 0x4;

    // Events after the soldier's.
    static constexpr int32_t kDashEvent = 16;
    static constexpr int32_t kHighJumpEvent = 17;
    static constexpr int32_t kDownDashEvent = 18;
    static constexpr int32_t kDownHighJumpEvent = 19;

    // The cached clips of the base layer, in this order.
    enum Clip : int32_t {
        kDashF, kDashB, kDashL, kDashR,
        kHighJumpUp, kHighJumpUpL, kHighJumpUpR, kHighJumpUpF, kHighJumpUpB,
        kDownDashF, kDownDashB, kDownDashL, kDownDashR,
        kDownHighJump,
        kClipCount
    };
    static constexpr const char16_t* kClipNames[kClipCount] = {
        u"base_dash_f",         u"base_dash_b",         u"base_dash_l",         u"base_dash_r",
        u"base_high_jump_up",   u"base_high_jump_up_l", u"base_high_jump_up_r", u"base_high_jump_up_f",
        u"base_high_jump_up_b", u"base_down_dash_f",    u"base_down_dash_b",    u"base_down_dash_l",
        u"base_down_dash_r",    u"base_down_highjump"};

    // One flame at a bundle locator; the booster is null when none was made.
    struct BoosterRecord {
        tpm::ModelLocator locator;
        tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
        Booster* booster = nullptr;
    };

    explicit HeavyArmor(xgs::game::SceneObject::InitParamBase& param);
    ~HeavyArmor() override;

    void Update(const xgs::game::UpdateContext& context) override;
    bool OnMessage(uint32_t code, void* payload) override;
    bool IsActionInterruptible(int32_t actionIndex) override;
    void Ragdoll(int32_t phase, void* a, void* b) override;
    SoldierClassId GetSoldierClass() const override { return kSoldierHeavyArmor; }
    // Events 16 to 19; any other code goes to SoldierBase with the stream
    // back at the code. A broken event changes nothing.
    void ReceiveEvent(tpk::SerialStream& stream) override;

    // The requests of owner message 0x2003; true when the move started.
    bool RequestHighJump();
    bool RequestDash();
    bool RequestDownHighJump();
    bool RequestDownDash();

    // The five booster actions (phase 0 enter, 1 step, 2 leave).
    void BoosterDash(int32_t phase, void* a, void* b);
    void HighJumpStart(int32_t phase, void* a, void* b);
    void HighJump(int32_t phase, void* a, void* b);
    void DownDash(int32_t phase, void* a, void* b);
    void DownHighJump(int32_t phase, void* a, void* b);

    // The ragdoll's contacts of one step (a floor under it gives an upward
    // normal): floor contacts open the recovery window.
    void OnRagdollContacts(const std::vector<RagdollController::Contact>& contacts);
    // The "ブースター" animation event: every flame at power 0.5 for `time` steps.
    void OnBoosterEvent(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo* info);
    // Every flame at `power`, burst 1.0, for `steps`; records without a
    // booster are skipped.
    void LightBoosters(float power, int32_t steps);

    bool IsBoosterAction() const;

    StateMachineTable::Agent<HeavyArmor> classAgent;
    RigidBodyContactDamageControl contact;
    bool jumpReady = false;
    tpk::mt::Vector jumpVector{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t jumpCoolDown = 0;
    bool dashReady = false;
    bool boosterIdle = true;
    bool recoveryAllowed = false;
    bool recoveryPending = false;
    int32_t recoveryTimer = 0;
    int32_t clips[kClipCount];
    std::vector<BoosterRecord> boosters;

private:
    // The kinematics of a down move: the walking control's velocity
    // (0, vertical, 0), off the ground, the horizontal velocity everywhere.
    void StartDownMove(float vertical, const tpk::mt::Vector& horizontal);
    // The local vector turned by the facing angle.
    tpk::mt::Vector ToWorld(const tpk::mt::Vector& local) const;
    // The clip of a direction class (1 forward, 2 back, 3 left, 4 right)
    // starting at `forward` in the order f, b, l, r.
    int32_t ClipOfDirection(int32_t direction, Clip forward) const;
    void PlayClip(int32_t index, bool restart);
    void SendMoveEvent(int32_t code, const tpk::mt::Vector* vector);
    // The table index of a received move's action when it may start now
    // (alive, and a down move from the ragdoll, or out of a dash, or the
    // running action interruptible); 255 otherwise.
    uint8_t ReceivedActionIndex(StateMachineTable::Agent<HeavyArmor>::Method method, bool downMove);

    tpk::ut::SmartPtr<xgl::anm::CASController::Event::CallbackBase> m_boosterCallback;
    tpk::ut::SmartPtr<RagdollController::ContactCollectorBase> m_collector;
};
