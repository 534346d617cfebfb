#pragma once
// The walking robot's legs and the small controllers that turn its riders'
// sticks and buttons into robot inputs.
//
// WalkRoboCtrlWalk is a walking character body that the robot drives with a
// velocity in its own frame (x sideways, z forward), a yaw and yaw rate, and
// a momentum velocity that decays and carries it on when its legs stop
// driving (a fall, a power-down in the air, a shot's kick). Contacts
// against walls take a fifth of the push into the wall out of the walking
// and momentum velocities per contact point, so the robot slides along
// walls instead of climbing them. The airborne counter counts the steps off
// the ground up to 10; a landing after 10 gives one step of -1, on which the
// robot plays its landing thud and shakes.
//
// Controllers keep n input bits a step: the current step's in the low bits,
// the previous step's above them, so that a press is "set now, clear before".
//
// Threads: the contact callback runs on the physics threads and exchanges
// the two velocity copies with the robot's step under contactCopyLock;
// everything else is the main thread's. Units: world units, seconds for
// velocities and yaw rates, steps of 1/60 s.
#include <cstdint>

#include "animation_physics/physics/CharacterControl.h"
#include "base/math/Matrix.h"
#include "platform/os/Os.h"

struct VehicleRiderInput;

namespace walkrobo {

class BaseController {
public:
    explicit BaseController(int32_t bitsPerStep) : n(bitsPerStep) {}
    virtual ~BaseController() = default;
    // The current step's bits become the previous step's; the current are cleared.
    virtual void BeginStep();
    virtual void Read(const VehicleRiderInput& input) = 0;
    virtual void SetInputEnabled(bool enabled);
    virtual int32_t GetButtonCount() const { return 0; }

    uint32_t Current() const { return bits & Mask(); }
    uint32_t Previous() const { return (bits >> n) & Mask(); }
    bool Pressed(uint32_t bit) const { return (Current() & bit) != 0 && (Previous() & bit) == 0; }

    int32_t n = 0;
    uint32_t bits = 0;

protected:
    uint32_t Mask() const { return n >= 32 ? 0xFFFFFFFFu : ((1u << n) - 1u); }
};

// The driver's: forward and turn from the move stick beyond the dead zone,
// bit 0 the jump button (button bits 0, 1 or 6).
class BodyInputController final : public BaseController {
public:
    static constexpr float kDeadZone = 0.3f;
    static constexpr uint8_t kJumpButtons = 0x43;

    BodyInputController() : BaseController(1) {}
    void BeginStep() override;
    void Read(const VehicleRiderInput& input) override;
    void SetInputEnabled(bool enabled) override;

    bool enabled = true;
    float forward = 0.0f;
    float turn = 0.0f;
};

// A seat that only aims: aim x from the view stick's x, aim y from minus its y.
class AimInputController : public BaseController {
public:
    AimInputController() : BaseController(0) {}
    explicit AimInputController(int32_t bitsPerStep) : BaseController(bitsPerStep) {}
    void BeginStep() override;
    void Read(const VehicleRiderInput& input) override;
    void SetInputEnabled(bool enabled) override;

    float aimX = 0.0f;
    float aimY = 0.0f;
    float spare[2] = {0.0f, 1.0f};
};

// Four fire buttons: trigger 1, trigger 2 (both from 0.8), button bits 4 and 5.
class GunnerInputController final : public AimInputController {
public:
    static constexpr float kTriggerThreshold = 0.8f;
    GunnerInputController() : AimInputController(4) {}
    void Read(const VehicleRiderInput& input) override;
    int32_t GetButtonCount() const override { return 4; }
};

// One fire button: trigger 2 from 0.8.
class BigGunnerInputController final : public AimInputController {
public:
    BigGunnerInputController() : AimInputController(1) {}
    void Read(const VehicleRiderInput& input) override;
    int32_t GetButtonCount() const override { return 1; }
};

class WalkRoboCtrlWalk : public xgs::havok::CharacterControl_Walk {
public:
    static constexpr int32_t kAirborneSteps = 10;
    static constexpr float kContactSoftening = 0.2f;
    static constexpr float kHeightLimit = 300.0f;
    static constexpr float kFastLandingSpeed = 6.5f;
    static constexpr float kStep = 1.0f / 60.0f;
    enum JumpResult : int32_t { kRising = 0, kTop = 1 };

    struct RigidBodySetting {
        float length = 1.0f, radius = 0.5f, friction = 0.0f, maxSlopeDegrees = 45.0f, mass = 100.0f;
    };

    ~WalkRoboCtrlWalk() override;

    // The capsule body at the matrix's place, in a system group of its own
    // on layer 3; the yaw from the matrix's heading with its tilt removed.
    bool Create(xgs::game::PhysicsWorld* holder, const tpk::mt::Matrix& at, const RigidBodySetting& setting,
                uint32_t systemGroup);

    // The next airborne counter from the step's support (state 0 free, 1
    // sliding, 2 supported), the extra vertical velocity and the support
    // normal's height.
    static int32_t NextAirborneCount(int32_t count, int32_t supportState, float extraVertical, float normalY);
    // Keeps p inside the area box shrunk by the margin, in one ordered pass:
    // the height limit, the sides, then below the bottom to the top (the
    // lower of the box top and the ceiling) and above that top down to it.
    // True when anything moved.
    static bool ClampToArea(tpk::mt::Vector& p, const tpk::mt::Vector& boxMin, const tpk::mt::Vector& boxMax,
                            float ceiling, float margin);
    // Removes 20 % of v's push into a surface of normal n (n points away from it).
    static void Soften(tpk::mt::Vector& v, const tpk::mt::Vector& n);

    // First in the robot's step: the object matrix from the body and the
    // yaw, the area clamp, the velocity copies, the airborne counter.
    void PreStep(tpk::mt::Matrix& objectMatrix, float margin);
    // After the input: walking velocity and yaw rate towards the inputs,
    // the momentum's decay.
    void Steer(const BodyInputController& input);
    // After the movement actions: the character's step with the walking
    // velocity turned by the yaw plus the momentum.
    void Step();
    void CommitMomentum();
    int32_t MoveSign() const;
    int32_t JumpStep(float forward);
    bool IsFastLanding() const;
    // Movement reset: no walking velocity or yaw rate; the momentum stays.
    void ResetMovement();
    // The contact's softening of both velocity copies (physics threads).
    void SoftenContact(const tpk::mt::Vector& n);
    void ContactPointCallback(pal::physics::ContactPointEvent& event) override;

    tpk::mt::Vector WorldWalkVelocity() const;
    bool IsSupported() const { return surface.supportedState == pal::physics::kSupported; }

    pal::os::CriticalSection contactCopyLock;
    tpk::mt::Vector velocityCopy{0.0f, 0.0f, 0.0f, 0.0f};
    tpk::mt::Vector momentumCopy{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t walkDirection = 0;
    tpk::mt::Vector localVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    tpk::mt::Vector momentumVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    float momentumYawRate = 0.0f;
    float yawRate = 0.0f;
    float walkSpeed = 0.0f, velocitySmoothing = 0.1f, turnRate = 0.0f, turnSmoothing = 0.1f;
    float minimumMovingSpeed = 0.1f, turnThreshold = 0.05f;
    bool steeringOff = false;
    float momentumDamping = 0.0f;
    int32_t airborne = 0;
    int32_t jumpCounter = 0;
    int32_t hoverCount = 0;
    bool jumpCancelWindow = false;
    float jumpSpeed = 0.0f, jumpAnimationSpeed = 1.0f, jumpTilt = 0.0f;
    int32_t hoverSteps = 0;
    float hoverLift = 0.0f;
    int32_t riseSteps = 0;
    float hoverVelocityFactor = 1.0f;
    bool takeOffPending = false;
    float recordedVertical = 0.0f;
    float yaw = 0.0f;
    float lastYawRate = 0.0f;
    float capsuleBottom = 0.0f;  // the robot's origin below the body's centre
};

}  // namespace walkrobo
