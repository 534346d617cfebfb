#pragma once
// The follow of a walking character's copy (soldiers, the large walkers):
// the controlling peer sends where the character stands; the copy keeps that
// point as its target, moves it on with its own body's velocity, and asks
// each step for the velocity that closes the gap, a push against running
// away from a target left behind, or a snap when the target is out of reach.
//
// Part of its owner; main thread only (the stream handling of the online
// layer and once per 1/60 s step of the copy). World units, velocities per
// second; the gains are per-step fractions of the gap.
#include <cstdint>

#include "base/math/Vector.h"

class GameObjectBase;
namespace tpk {
class SerialStream;
}
namespace xgs::havok {
class CharacterControl_Walk;
}

namespace net {

// What HumanCharacterSyncControl::Update asks the owner to apply.
struct SyncMoveOutput {
    enum Flag : uint8_t { kSetPosition = 1, kAddVelocity = 2, kPush = 4 };
    uint8_t flags = 0;
    tpk::mt::Vector velocity{0.0f, 0.0f, 0.0f, 0.0f};  // added to the body's own
    tpk::mt::Vector position{0.0f, 0.0f, 0.0f, 1.0f};  // where the body is put
    tpk::mt::Vector pushDirection{0.0f, 0.0f, 0.0f, 0.0f};
    float weight = 1.0f;  // the factor of the owner's own movement
};

class HumanCharacterSyncControl {
public:
    // Steps a copy may follow without arriving before a received target snaps it.
    static constexpr int32_t kFollowSteps = 120;
    static constexpr float kGainScale = 59.999996f;
    static constexpr float kLeastSpeedFactor = 0.8f;
    static constexpr float kMostSpeedFactor = 1.1f;
    // u . (d.x, 0, d.z) below this: the target lies behind the movement.
    static constexpr float kBehind = -0.5f;
    static constexpr float kPushStep = 0.01f;
    static constexpr float kMostPush = 0.1f;

    // The owner's answer whether its copy has arrived.
    class SyncChecker {
    public:
        virtual ~SyncChecker() = default;
        virtual bool Check(const tpk::mt::Vector& position, const tpk::mt::Vector& target,
                           const tpk::mt::Vector& predicted) = 0;
    };
    // Arrived when the target lies less than `reach` away horizontally.
    class HorizontalReach final : public SyncChecker {
    public:
        explicit HorizontalReach(float reach) : m_reach(reach) {}
        bool Check(const tpk::mt::Vector& position, const tpk::mt::Vector& target, const tpk::mt::Vector&) override;

    private:
        float m_reach;
    };

    // What the character body tells: the velocity it makes itself, what was
    // added on top of it, its movement mode (2: on the ground) and whether it
    // touches the ground with which normal.
    struct Body {
        tpk::mt::Vector baseVelocity{0.0f, 0.0f, 0.0f, 0.0f};
        tpk::mt::Vector extraVelocity{0.0f, 0.0f, 0.0f, 0.0f};
        int32_t movementMode = 0;
        bool grounded = false;
        tpk::mt::Vector groundNormal{0.0f, 1.0f, 0.0f, 0.0f};
    };
    // A walking control's answers, read after its step (the extra velocity
    // it was given for the step is spent by then).
    static Body BodyOf(const xgs::havok::CharacterControl_Walk& walk);

    struct Context {
        const GameObjectBase* object = nullptr;
        Body body;
        const tpk::mt::Vector* position = nullptr;
        float speedFactor = 1.0f;
        uint8_t useDirection = 0;  // the direction below, else the body's base velocity
        tpk::mt::Vector direction{0.0f, 0.0f, 0.0f, 0.0f};
    };

    // The object became a copy: it stands where it is until a target arrives.
    void Enable(const tpk::mt::Vector& position);
    // It is no copy that follows any more (dead, riding, a ragdoll).
    void Disable();
    // Reads a target (a vector, w = 1); ignored while a snap is pending. A
    // broken or non-finite target is refused (false, traced, nothing taken).
    bool ReceiveTarget(tpk::SerialStream& stream, tpk::mt::Vector* read = nullptr);
    // The owner's word that the copy must be put there at its next step.
    void SnapTo(const tpk::mt::Vector& position);
    // Once per step on a copy.
    void Update(const Context& context, SyncMoveOutput& out, SyncChecker& checker);
    // One step of a copy on a walking body (the large walkers): the follow
    // starts where the object stands, a snap puts the body there and the
    // follow velocity goes into the body's next step. The output, for the
    // owner's own factors.
    SyncMoveOutput StepWalkBody(const GameObjectBase& object, xgs::havok::CharacterControl_Walk& walk,
                                SyncChecker& checker);

    int32_t enabled = 0;
    tpk::mt::Vector target{0.0f, 0.0f, 0.0f, 1.0f};
    uint8_t stopped = 1;
    uint8_t received = 0;
    uint8_t snapPending = 0;
    float push = 0.0f;
    float snapDistance = 40.0f;
    // gains[0] while the body's movement mode is 2, gains[1] otherwise.
    tpk::mt::Vector gains[2] = {{0.075f, 0.0f, 0.075f, 1.0f}, {0.075f, 0.1f, 0.075f, 1.0f}};
    int32_t frameCounter = 0;
    // The positions set so far (a recovery, a target out of reach).
    int32_t snaps = 0;

private:
    void Snap(SyncMoveOutput& out);
};

}  // namespace net
