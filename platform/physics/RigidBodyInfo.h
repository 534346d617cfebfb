#pragma once
// The record from which the physics layer creates a rigid body. Filled by its
// owner on one thread and read once at creation; the body takes its own
// reference to the shape. Position in world units (x, y, z, w), rotation a
// unit quaternion (x, y, z, w with w the scalar part), velocities in units
// and radians per second, mass in kilograms.
#include <cstdint>

#include "platform/physics/PhysicsTypes.h"

namespace pal::physics {

class Shape;

// How a body moves. The numbers are the ones stored in data and passed by
// callers.
enum class MotionType : int32_t {
    Invalid = 0,
    Dynamic = 1,
    SphereInertia = 2,
    BoxInertia = 3,
    Keyframed = 4,  // moved by its velocity only; pushes, is never pushed
    Fixed = 5,
    ThinBoxInertia = 6,
    Character = 7,
};

// Collision quality. The layer keeps the value for its owners (they restore
// and compare it); the simulation treats all qualities alike.
enum QualityType : int32_t {
    kQualityInvalid = -1,
    kQualityFixed = 0,
    kQualityKeyframed = 1,
    kQualityDebris = 2,
    kQualityDebrisSimpleToi = 3,
    kQualityMoving = 4,
    kQualityCritical = 5,
    kQualityBullet = 6,
    kQualityUser = 7,
    kQualityCharacter = 8,
    kQualityKeyframedReporting = 9,
};

// Reports persistent contacts only when they appear.
constexpr uint16_t kNoContactPointCallbacks = 0xFFFF;

struct RigidBodyInfo {
    alignas(16) float m_position[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    alignas(16) float m_rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    alignas(16) float m_linearVelocity[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    alignas(16) float m_angularVelocity[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // The principal moments of inertia (x, y, z) about the centre of mass.
    alignas(16) float m_inertia[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    alignas(16) float m_centerOfMass[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const Shape* m_shape = nullptr;
    MotionType m_motionType = MotionType::Dynamic;
    int32_t m_qualityType = kQualityInvalid;  // invalid: from the motion type
    float m_mass = 1.0f;
    float m_friction = 0.5f;
    float m_restitution = 0.4f;
    float m_linearDamping = 0.0f;
    float m_angularDamping = 0.05f;
    float m_gravityFactor = 1.0f;
    uint32_t m_collisionFilterInfo = 0;
    uint16_t m_contactPointCallbackDelay = kNoContactPointCallbacks;

    void SetPlacement(const Vector4& position, const Quat& rotation) {
        m_position[0] = position.x;
        m_position[1] = position.y;
        m_position[2] = position.z;
        m_position[3] = 1.0f;
        m_rotation[0] = rotation.x;
        m_rotation[1] = rotation.y;
        m_rotation[2] = rotation.z;
        m_rotation[3] = rotation.w;
    }
};

}  // namespace pal::physics
