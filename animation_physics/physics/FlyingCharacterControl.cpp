/*
 * Steers a free rigid body by blending its linear and angular velocity towards targets, and keeps
 * a steady touch state from contact reports that come with gaps. Create must succeed before
 * steering has an effect; without a body the steering calls do nothing. The contact callback only
 * raises a byte during the step, and Update turns it into the touching state and spends any
 * pending push.
 */
#include "animation_physics/physics/FlyingCharacterControl.h"

#include <algorithm>
#include <cmath>

#include "base/math/Rotation.h"
#include "base/text/DebugPrint.h"

using tpk::mt::Quaternion;
using tpk::mt::Vector;
using xgs::havok::FromPhysics;
using xgs::havok::ToPhysics;

FlyingCharacterControl::~FlyingCharacterControl() {
    if (!body) return;
    // The body may have other holders, so it must stop calling this listener before the listener
    // is gone.
    body->RemoveContactListener(this);
    if (pal::physics::World* world = body->GetWorld()) world->RemoveEntity(body.Get());
    body.Release();
}

bool FlyingCharacterControl::Create(pal::physics::World* world, const pal::physics::RigidBodyInfo& info) {
    holdSteps = info.m_contactPointCallbackDelay;
    xgs::havok::PhysicsRef<pal::physics::RigidBody> made = pal::physics::RigidBody::Create(info);
    if (!made) {
        tpk::DebugPrint("FlyingCharacterControl::Create( no body )\n");
        return false;
    }
    // The earlier body is given up only once the new one exists, so a failed Create leaves it in
    // place and listening.
    if (body) {
        body->RemoveContactListener(this);
        if (pal::physics::World* old = body->GetWorld()) old->RemoveEntity(body.Get());
    }
    body = std::move(made);
    body->AddProperty(xgs::havok::kPropertyCharacter, 0);
    body->AddContactListener(this);
    if (world && !body->GetWorld()) world->AddEntity(body.Get(), true);
    return true;
}

void FlyingCharacterControl::ContactPointCallback(pal::physics::ContactPointEvent&) { touched = 1; }

void FlyingCharacterControl::Update() {
    // A lasting contact reports only every holdSteps + 1 steps; the
    // countdown bridges the gap.
    if (touched) {
        touching = 1;
        touched = 0;
        // With holdSteps 3, a report sets the countdown to 3, the next three updates without a
        // report bring it to 0 with touching still set, and the fourth clears it.
        holdCountdown = holdSteps;
    } else if (holdCountdown == 0) {
        touching = 0;
    } else {
        --holdCountdown;
    }
    if (body && (push.x != 0.0f || push.y != 0.0f || push.z != 0.0f)) {
        body->Activate();
        const pal::physics::Vector4 v = body->GetLinearVelocity();
        body->SetLinearVelocity({v.x + push.x, v.y + push.y, v.z + push.z, 0.0f});
        // Cleared once added, so a push acts for one update and not on each that follows.
        push = {0.0f, 0.0f, 0.0f, 1.0f};
    }
}

void FlyingCharacterControl::SetVelocityTowards(const Vector& target, float t) {
    if (!body) return;
    pal::physics::Vector4 v = body->GetLinearVelocity();
    v.x += (target.x - v.x) * t;
    v.y += (target.y - v.y) * t;
    v.z += (target.z - v.z) * t;
    body->Activate();
    body->SetLinearVelocity(v);
}

void FlyingCharacterControl::TurnTowards(const Quaternion& target, float k, float t) {
    if (!body) return;
    const Quaternion current = FromPhysics(body->GetRotation());
    // For a unit quaternion the conjugate is the inverse, so the product below is the turn still
    // left to the target.
    const Quaternion inverse{-current.x, -current.y, -current.z, current.w};
    Quaternion r;
    Quaternion::Multiply(r, inverse, target);  // target (x) conjugate(current)
    Vector axis{1.0f, 0.0f, 0.0f, 0.0f};
    // This is the squared sine of half the angle. At zero there is no axis to divide out, and the
    // default x axis stands.
    const float s2 = 1.0f - r.w * r.w;
    if (s2 > 0.0f) {
        const float s = std::sqrt(s2);
        axis = {r.x / s, r.y / s, r.z / s, 0.0f};
    }
    float angle = r.w <= -1.0f ? tpk::mt::kTwoPi : (r.w >= 1.0f ? 0.0f : 2.0f * std::acos(r.w));
    // Folds the angle into the range from -pi to pi so the body takes the shorter way: a turn of
    // 1.5 pi becomes -0.5 pi about the same axis.
    if (angle < -tpk::mt::kPi || angle > tpk::mt::kPi) {
        angle = std::fmod(angle, tpk::mt::kTwoPi);
        if (angle < 0.0f) angle += tpk::mt::kTwoPi;
        if (angle > tpk::mt::kPi) angle -= tpk::mt::kTwoPi;
    }
    // An angle of 0.5 with k 0.1 gives 3 radians per second, which covers 0.05 radians in 1/60 s.
    const float scale = angle * k / (1.0f / 60.0f);
    pal::physics::Vector4 w = body->GetAngularVelocity();
    w.x += (axis.x * scale - w.x) * t;
    w.y += (axis.y * scale - w.y) * t;
    w.z += (axis.z * scale - w.z) * t;
    body->Activate();
    body->SetAngularVelocity(w);
}

void FlyingCharacterControl::Tilt(const Vector& p, const Vector& d, float m, float f) {
    if (!body) return;
    m = std::clamp(m, 0.0f, tpk::mt::kPi);
    const Vector c = FromPhysics(body->GetCenterOfMassInWorld());
    const Vector from{p.x + d.x - c.x, p.y + d.y - c.y, p.z + d.z - c.z, 0.0f};
    const Vector to{p.x - c.x, p.y - c.y, p.z - c.z, 0.0f};
    Vector axis;
    float angle = 0.0f;
    tpk::mt::AxisAngleBetween(axis, angle, from, to);
    angle = std::clamp(angle, -m, m);
    if (f < 0.99f) {
        // Half the angle, as a quaternion needs: with f 0.25 and an angle of 0.4, h is 0.15 and
        // the body turns by 0.3 radians at once.
        const float h = (1.0f - f) * angle * 0.5f;
        Quaternion r{axis.x * std::sin(h), axis.y * std::sin(h), axis.z * std::sin(h), std::cos(h)};
        Quaternion::Normalize(r);
        Quaternion rotation = FromPhysics(body->GetRotation());
        Quaternion::Multiply(rotation, rotation, r);  // r (x) rotation
        body->SetRotation(ToPhysics(rotation));
    }
    if (f > 0.01f) {
        pal::physics::Vector4 w = body->GetAngularVelocity();
        w.x += axis.x * m * f;
        w.y += axis.y * m * f;
        w.z += axis.z * m * f;
        body->Activate();
        body->SetAngularVelocity(w);
    }
}

void FlyingCharacterControl::GetTransform(tpk::mt::Matrix& out) const {
    if (!body) {
        out = tpk::mt::kIdentityMatrix;
        return;
    }
    xgs::havok::TransformToMatrix(out, body->GetTransform());
}
