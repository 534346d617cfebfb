#pragma once
// A dead-reckoned movement state shared with the peers (a ragdoll's centre
// and velocity): the controlling peer tracks its own state and learns when
// the copies need a fresh one; a copy follows the last received state and
// hands out the velocity that keeps it on the owner's predicted path.
// MoveSendBackOff spaces the sends of a state that keeps moving: 1, 4, 16,
// 64, 64 ... calls after each reported change.
//
// Part of its owner; main thread only, once per 1/60 s step (the tracking)
// and in the stream handling of the online layer (the read). World units,
// velocities per second, accelerations per second squared.
#include <cstdint>

#include "base/math/Vector.h"

namespace tpk {
class SerialStream;
}

namespace net {

class MoveStateSync {
public:
    enum Mode : int32_t { kNothing = 0, kTracking = 1, kFollowing = 2 };
    // Velocity off the prediction by more than this is a change.
    static constexpr float kVelocityJolt = 1.0f;
    // A copy slower than this waits for a fresh state.
    static constexpr float kLeastFollowSpeed = 2.0f;
    static constexpr float kOffsetGain = 10.0f;

    // The owner's movement state as the tracker reads it; the owner decides
    // what the movement flag means (for a ragdoll: it is active).
    struct State {
        uint8_t remote = 0;
        uint8_t moving = 0;
        tpk::mt::Vector position{0.0f, 0.0f, 0.0f, 1.0f};
        tpk::mt::Vector velocity{0.0f, 0.0f, 0.0f, 0.0f};
        tpk::mt::Vector acceleration{0.0f, 0.0f, 0.0f, 0.0f};
    };
    // What a copy is asked to apply.
    struct Output {
        uint8_t apply = 0;
        tpk::mt::Vector velocity{0.0f, 0.0f, 0.0f, 0.0f};
    };

    // Controlling peer, once per step: true when the copies need this state
    // now (the first call, the movement flag rising, a velocity jolt).
    bool TrackPosition(const State& state);
    // The state the copies read: the tracked point and the predicted velocity.
    bool WriteState(tpk::SerialStream& stream, const tpk::mt::Vector& point) const;
    // Copy: reads such a state; taken only while the copy's own movement
    // flag is set. False (nothing taken, traced) for a broken or
    // non-finite state.
    bool ReceiveState(tpk::SerialStream& stream);
    // Copy, once per step: true when it restarted from its own state (a
    // change); else, while following, `out` may ask for a velocity.
    bool TrackRelative(const State& state, Output& out);

    bool IsMoving() const { return moving != 0; }
    void Reset() { *this = MoveStateSync{}; }

    int32_t mode = kNothing;
    uint8_t moving = 0;
    tpk::mt::Vector velocity{0.0f, 0.0f, 0.0f, 0.0f};  // the predicted velocity
    int32_t index = 0, indexCopy = 0, indexMask = 1;
    tpk::mt::Vector target{0.0f, 0.0f, 0.0f, 1.0f};  // copy: the point it steers to
    tpk::mt::Vector offset{0.0f, 0.0f, 0.0f, 1.0f};  // copy: the steering correction
    uint8_t waiting = 0;
    uint8_t skipCheck = 0;

private:
    bool Rising(const State& state);
};

// When a moving state goes out again: after a restart the next send is
// due at once, then the gaps grow by 2^step up to 2^cap calls.
struct MoveSendBackOff {
    int32_t initial = 0, step = 2, cap = 6;
    int32_t exponent = 0, countdown = 1;

    void Restart() {
        exponent = initial;
        countdown = 1;
    }
    // One send opportunity: true when the state is due.
    bool Due();
};

}  // namespace net
