#pragma once
// A flying machine's free rigid body (small saucers, a transforming robot,
// helicopters), steered by velocities: it turns and moves towards targets,
// tilts under hits, takes a push once and tells whether it touches anything
// (a contact keeps `touching` set for its contact-point callback delay after
// the last report).
//
// Main thread in the owner's passes; contacts arrive during the world's
// step and write one byte. Holds one reference to its body. Radians, world
// units per second.
#include <cstdint>

#include "animation_physics/physics/PhysicsCommon.h"
#include "base/math/Matrix.h"
#include "base/math/Quaternion.h"
#include "platform/physics/World.h"

class FlyingCharacterControl : public pal::physics::ContactListener {
public:
    FlyingCharacterControl() = default;
    ~FlyingCharacterControl() override;
    FlyingCharacterControl(const FlyingCharacterControl&) = delete;
    FlyingCharacterControl& operator=(const FlyingCharacterControl&) = delete;

    // Builds the body (replacing any earlier one), marks it as a character,
    // listens to it and adds it to the world when it is in none.
    bool Create(pal::physics::World* world, const pal::physics::RigidBodyInfo& info);
    void Update();
    // velocity += (target - velocity) x t.
    void SetVelocityTowards(const tpk::mt::Vector& target, float t);
    // Angular velocity towards the turn that reaches the target orientation
    // in rate k of a 1/60 s step, blended by t.
    void TurnTowards(const tpk::mt::Quaternion& target, float k, float t);
    // A turn as if pushed at point p along d: up to m radians, share f of it
    // as an angular velocity and the rest at once.
    void Tilt(const tpk::mt::Vector& p, const tpk::mt::Vector& d, float m, float f);
    void GetTransform(tpk::mt::Matrix& out) const;

    void ContactPointCallback(pal::physics::ContactPointEvent& event) override;

    pal::physics::RigidBody* GetBody() const { return body.Get(); }

    xgs::havok::PhysicsRef<pal::physics::RigidBody> body;
    uint8_t touching = 0;
    uint8_t touched = 0;
    uint16_t holdSteps = 0;
    uint16_t holdCountdown = 0;
    tpk::mt::Vector push{0.0f, 0.0f, 0.0f, 1.0f};
};
