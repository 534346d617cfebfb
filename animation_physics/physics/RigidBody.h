#pragma once
// A small holder of one rigid body that lives in the scene's physics world,
// and the box mass helper that drop items and containers use before they
// make their bodies. Main thread. The holder owns one reference to the body
// and removes it from its world when released. Units: world units,
// kilograms.
#include "animation_physics/physics/PhysicsCommon.h"
#include "base/math/Matrix.h"
#include "platform/physics/Body.h"

namespace xgs::game {
class PhysicsWorld;
}

namespace xgs::havok {

class RigidBody {
public:
    RigidBody() = default;
    ~RigidBody() { Release(); }
    RigidBody(const RigidBody&) = delete;
    RigidBody& operator=(const RigidBody&) = delete;

    // Builds a body from the record, replacing (and releasing) any earlier
    // one, and adds it to the holder's world (under the world's lock, woken).
    // False with a trace line when the record makes no body.
    bool Create(game::PhysicsWorld* holder, const pal::physics::RigidBodyInfo& info);
    // A plain sphere (radius size.x) or box (half extents size) placed by
    // the transform (its rotation normalised): fixed, or dynamic with mass
    // 150 and the inertia of the solid shape at debris quality; friction 0.8,
    // restitution 0.5, no linear damping.
    bool CreateSimple(game::PhysicsWorld* holder, bool sphere, const tpk::mt::Matrix& transform,
                      const tpk::mt::Vector& size, bool fixed);
    // Removes the body from its world and drops it.
    void Release();

    pal::physics::RigidBody* GetBody() const { return m_body.Get(); }
    game::PhysicsWorld* GetWorldHolder() const { return m_world; }

    static constexpr float kSimpleMass = 150.0f;
    static constexpr float kSimpleFriction = 0.8f;
    static constexpr float kSimpleRestitution = 0.5f;

private:
    PhysicsRef<pal::physics::RigidBody> m_body;
    game::PhysicsWorld* m_world = nullptr;
};

// Writes the mass properties of a solid box of the given half extents and
// mass into the record (inertia, centre of mass, mass) and sets its motion
// to box inertia.
void SetBoxMassProperties(pal::physics::RigidBodyInfo& info, const float halfExtents[3], float mass);

}  // namespace xgs::havok
