/*
 * SteerBullet changes the velocity first, then turns either it or the body toward the aim point,
 * and last rebuilds the body's axes from the resulting direction. Nothing is remembered between
 * calls, so the caller keeps the velocity, body and clock.
 */
#include "game/bullets/BulletGuidance.h"

#include <algorithm>
#include <cmath>

using tpk::mt::Matrix;
using tpk::mt::Vector;
namespace mt = tpk::mt;

namespace {

// v at length max(|v| + add, 0), then at most `most`.
Vector GuidedGrown(const Vector& v, float add, float most) {
    const float length = mt::Vec3Length(v);
    float wanted = std::min(std::max(length + add, 0.0f), most);
    // A negative `most` gets past the min above, and a negative length would flip the vector.
    if (wanted < 0.0f) wanted = 0.0f;
    // Without a direction there is nothing to grow along, so under rules 0 and 1 a resting shot
    // stays at rest.
    if (length == 0.0f) return {0.0f, 0.0f, 0.0f, v.w};
    const float k = wanted / length;
    return {v.x * k, v.y * k, v.z * k, v.w};
}

Vector GuidedAimPoint(const BulletSteering& s, uint32_t step, const AttackTargetWeak& target, const Vector& at,
                      const Vector& z) {
    Vector aim{at.x + z.x, at.y + z.y, at.z + z.z, 1.0f};
    // The subtraction is unsigned and relies on the caller asking only once step has reached
    // homingStart. With homingStart 30 and targetDelay 10, steps 30 to 40 aim ahead and 41 is the
    // first at the target.
    if (s.targetDelay != 0 && step - s.homingStart <= s.targetDelay) return aim;
    const tpk::ut::SmartPtr<AttackTarget> entry = target.Lock();
    if (entry && entry->active) aim = {entry->position.x, entry->position.y, entry->position.z, 1.0f};
    return aim;
}

}  // namespace

Vector TurnBulletTowards(const Vector& v, const Vector& aim, float rate) {
    const float length = mt::Vec3Length(v);
    Vector a = v, b = aim;
    if (length == 0.0f || mt::Vec3Normalize(b) == 0.0f) return v;
    a = mt::Vec3Scale(a, 1.0f / length);
    const Vector gap = mt::Vec3Sub(a, b);
    // Directions within about 0.001 radians count as aligned.
    if (mt::Vec3LengthSq(gap) <= 1.0000001e-6f) return v;
    const float angle = std::acos(std::clamp(mt::Vec3Dot(a, b), -1.0f, 1.0f));
    if (rate >= angle) return {b.x * length, b.y * length, b.z * length, v.w};
    // The part of b across a: the plane of the turn.
    Vector across = mt::Vec3Sub(b, mt::Vec3Scale(a, mt::Vec3Dot(a, b)));
    // Exactly opposite directions leave no part across and so no plane to turn in; v is kept.
    if (mt::Vec3Normalize(across) == 0.0f) return v;
    const float t = std::max(rate, 0.0f);
    // Both vectors are unit length and perpendicular, so the sum is too, and `length` restores the
    // speed.
    const Vector turned = mt::Vec3Add(mt::Vec3Scale(a, std::cos(t)), mt::Vec3Scale(across, std::sin(t)));
    return {turned.x * length, turned.y * length, turned.z * length, v.w};
}

bool SteerBullet(const BulletSteering& s, uint32_t step, const AttackTargetWeak& target, const Vector& at,
                 Vector& velocity, Matrix& body) {
    const bool homing = s.rule == 0 || step >= s.homingStart;
    const Vector z = body.GetRow(2);
    switch (s.rule) {
        case 0: velocity = GuidedGrown(velocity, s.acceleration, s.topSpeed); break;
        case 1:
            velocity = GuidedGrown(velocity, s.acceleration, s.topSpeed);
            if (homing)
                velocity = TurnBulletTowards(velocity, mt::Vec3Sub(GuidedAimPoint(s, step, target, at, z), at), s.turnRate);
            break;
        case 2: {
            const Vector pushed = mt::Vec3Add(velocity, mt::Vec3Scale(z, s.acceleration));
            // Growth of 0 only applies the topSpeed cap. The thrust used the axis from before this
            // step's turn, so a new heading acts on the velocity from the next step.
            velocity = GuidedGrown({pushed.x, pushed.y, pushed.z, velocity.w}, 0.0f, s.topSpeed);
            Vector heading = z;
            if (homing) heading = TurnBulletTowards(z, mt::Vec3Sub(GuidedAimPoint(s, step, target, at, z), at), s.turnRate);
            const Vector keep = body.GetRow(3);
            Matrix::FromDirection(body, heading);
            body.SetRow(3, keep);
            // Leaving here skips the alignment below: under this rule the body may point away from
            // its velocity.
            return homing;
        }
        default: return false;
    }
    if (mt::Vec3LengthSq(velocity) > 0.0f) {
        const Vector keep = body.GetRow(3);
        Matrix::FromDirection(body, velocity);
        body.SetRow(3, keep);
    }
    return homing;
}
