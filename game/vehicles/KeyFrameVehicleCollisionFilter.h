#pragma once
// Keeps a vehicle body from colliding with keyframed and fixed bodies that
// belong to someone else: such a body collides with the vehicle's body only
// when its owner (body property 0) is the allowed one (a carrier, a lift,
// the vehicle's own parts). Dynamic bodies always collide.
//
// Threads: attached and detached on the main thread; IsCollisionEnabled on
// the stepping thread, reading the two bodies' motion types and owner
// properties. Ownership: the vehicle owns the filter; the filter holds one
// reference to its body while attached and borrows the allowed owner.
#include "animation_physics/physics/CustomCollisionFilter.h"
#include "animation_physics/physics/PhysicsCommon.h"

namespace xgs::game {
class SceneObject;
}

class KeyFrameVehicleCollisionFilter final : public CustomCollisionFilter {
public:
    KeyFrameVehicleCollisionFilter() = default;
    ~KeyFrameVehicleCollisionFilter() override { Detach(); }
    KeyFrameVehicleCollisionFilter(const KeyFrameVehicleCollisionFilter&) = delete;
    KeyFrameVehicleCollisionFilter& operator=(const KeyFrameVehicleCollisionFilter&) = delete;

    // Filters the body's contacts; allowed may be null (then only bodies
    // without an owner pass).
    void Attach(pal::physics::RigidBody* body, const xgs::game::SceneObject* allowed);
    void Detach();

    bool IsCollisionEnabled(const pal::physics::RigidBody* a, const pal::physics::RigidBody* b) const override;

    const xgs::game::SceneObject* allowedOwner = nullptr;

private:
    xgs::havok::PhysicsRef<pal::physics::RigidBody> m_body;
};
