#pragma once
// How a flying copy follows its owner: FlightSteering steers toward the
// received point (moved on by the received velocity each step) with a
// correction held to a catch-up limit; net::RotationSync carries a flyer's
// orientation (heading only, or the whole rotation) and net::RotationSmoother
// turns the copy toward the received one a little each step.
//
// Parts of their owner; main thread only, once per 1/60 s step on a copy.
// World units, velocities per second, radians, quaternions (x, y, z, w).
#include <cstdint>

#include "base/math/Quaternion.h"
#include "base/math/Vector.h"

class GameObjectBase;
namespace tpk {
class SerialStream;
}

class FlightSteering {
public:
    // The velocity plus the correction toward the target (which moves on by
    // v / 60); v itself while the object is dead or has arrived.
    tpk::mt::Vector Step(const tpk::mt::Vector& v, const GameObjectBase& object);
    // The bee's form: the kept velocity turned onto v's heading, then the
    // correction renewed; returns the kept velocity.
    tpk::mt::Vector StepBee(const tpk::mt::Vector& v, const GameObjectBase& object);
    // Blends the kept velocity toward a by t and steers with it (dead or
    // arrived: b + (a - b) t).
    tpk::mt::Vector StepBlend(const tpk::mt::Vector& a, const tpk::mt::Vector& b, float t, const GameObjectBase& object);
    // Turns the kept velocity onto direction n, keeping the correction's share.
    void AlignHeading(const tpk::mt::Vector& n);
    // The correction = d, held to the limit (0: none, negative: unlimited).
    void SetCorrection(const tpk::mt::Vector& d);
    // A new received point and velocity: steering starts again.
    void Receive(const tpk::mt::Vector& position, const tpk::mt::Vector& v);

    tpk::mt::Vector target{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector velocity{0.0f, 0.0f, 0.0f, 0.0f};
    tpk::mt::Vector correction{0.0f, 0.0f, 0.0f, 1.0f};
    uint8_t arrived = 1;
    float arrivalRadius = 0.1f;
    float maxCorrection = -1.0f;
};

namespace net {

class RotationSync {
public:
    enum Mode : int32_t { kYaw = 0, kFull = 1 };
    // Mode 0: the heading of the forward axis as one float item; mode 1: the
    // quaternion as four half floats.
    bool Write(tpk::SerialStream& stream, const tpk::mt::Quaternion& rotation) const;
    // Reads the form of this mode; false (rotation kept) for a broken item.
    bool Read(tpk::SerialStream& stream);

    int32_t mode = kYaw;
    int32_t age = 0;
    tpk::mt::Quaternion rotation;
};

class RotationSmoother {
public:
    static constexpr float kBlend = 0.05f;
    static constexpr float kDone = 0.9999f;
    // Mode 0: out = current blended 5 % toward the target, which then turns
    // by `turn` about y; false (and done) once the forward axes agree.
    bool StepForward(tpk::mt::Quaternion& out, const tpk::mt::Quaternion& current, float turn);
    // Mode 1: out = current blended toward the kept target, which becomes
    // `next`; false (and done) once forward and up axes agree.
    bool StepFull(tpk::mt::Quaternion& out, const tpk::mt::Quaternion& current, const tpk::mt::Quaternion& next);
    // A new target: smoothing starts again.
    void Receive(const tpk::mt::Quaternion& rotation);

    uint8_t enabled = 0;
    uint8_t received = 0;
    uint8_t done = 0;
    int32_t mode = RotationSync::kYaw;
    tpk::mt::Quaternion target;
};

}  // namespace net
