#pragma once
// The record from which the physics layer creates a rigid body. Filled by its
// owner on one thread and read once at creation. Position in world units
// (x, y, z, w), rotation a unit quaternion (x, y, z, w with w the scalar part).
// The physics layer adds the shape, filter, motion and material fields.
namespace pal::physics {

struct RigidBodyInfo {
    alignas(16) float m_position[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    alignas(16) float m_rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};

}  // namespace pal::physics
