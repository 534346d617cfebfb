/*
 * Builds a rigid body from a record, puts it in the holder's world and takes it out again on
 * release. CreateSimple fills the record for a sphere or box and hands it to Create;
 * SetBoxMassProperties fills the mass part of a record the caller owns. Adding and removing both
 * happen under the world's lock.
 */
#include "animation_physics/physics/RigidBody.h"

#include "animation_physics/physics/PhysicsWorld.h"
#include "base/math/Rotation.h"
#include "base/text/DebugPrint.h"
#include "platform/physics/World.h"

namespace xgs::havok {

bool RigidBody::Create(game::PhysicsWorld* holder, const pal::physics::RigidBodyInfo& info) {
    // The new body is made before the old one is released, so a record that fails leaves the old
    // body in place.
    PhysicsRef<pal::physics::RigidBody> body = pal::physics::RigidBody::Create(info);
    if (!body) {
        tpk::DebugPrint("xgs::havok::RigidBody::Create( no body )\n");
        return false;
    }
    Release();
    m_body = std::move(body);
    m_world = holder;
    // Without a holder or a world the body is still kept, belongs to no world, and the result is
    // true.
    pal::physics::World* world = holder ? holder->GetWorld() : nullptr;
    if (world) {
        pal::physics::WorldLock lock(world);
        world->AddEntity(m_body.Get(), true);
    }
    return true;
}

bool RigidBody::CreateSimple(game::PhysicsWorld* holder, bool sphere, const tpk::mt::Matrix& transform,
                             const tpk::mt::Vector& size, bool fixed) {
    pal::physics::RigidBodyInfo info;
    tpk::mt::MatrixToQuaternion(info, transform);
    info.m_position[3] = 1.0f;
    PhysicsRef<pal::physics::Shape> shape =
        sphere ? pal::physics::CreateSphereShape(size.x)
               : pal::physics::CreateBoxShape({size.x, size.y, size.z, 0.0f});
    // This failure comes before Create, so an earlier body stays here too.
    if (!shape) return false;
    // The local reference keeps the shape alive until Create returns.
    info.m_shape = shape.Get();
    if (fixed) {
        info.m_motionType = pal::physics::MotionType::Fixed;
        info.m_qualityType = pal::physics::kQualityFixed;
    } else {
        pal::physics::MassProperties mass;
        if (sphere) pal::physics::ComputeSphereMassProperties(size.x, kSimpleMass, mass);
        else pal::physics::ComputeBoxMassProperties({size.x, size.y, size.z, 0.0f}, kSimpleMass, mass);
        info.m_mass = mass.mass;
        info.m_inertia[0] = mass.inertiaDiagonal.x;
        info.m_inertia[1] = mass.inertiaDiagonal.y;
        info.m_inertia[2] = mass.inertiaDiagonal.z;
        info.m_motionType =
            sphere ? pal::physics::MotionType::SphereInertia : pal::physics::MotionType::BoxInertia;
        info.m_qualityType = pal::physics::kQualityDebris;
    }
    info.m_friction = kSimpleFriction;
    info.m_restitution = kSimpleRestitution;
    info.m_linearDamping = 0.0f;
    return Create(holder, info);
}

void RigidBody::Release() {
    if (m_body) {
        // The body is asked for its own world, since the holder may be null, emptied or on another
        // world by now.
        if (pal::physics::World* world = m_body->GetWorld()) {
            pal::physics::WorldLock lock(world);
            world->RemoveEntity(m_body.Get());
        }
    }
    m_world = nullptr;
    m_body.Release();
}

// Shape, placement, friction and damping in the record are left to the caller.
void SetBoxMassProperties(pal::physics::RigidBodyInfo& info, const float halfExtents[3], float mass) {
    pal::physics::MassProperties properties;
    pal::physics::ComputeBoxMassProperties({halfExtents[0], halfExtents[1], halfExtents[2], 0.0f}, mass, properties);
    info.m_inertia[0] = properties.inertiaDiagonal.x;
    info.m_inertia[1] = properties.inertiaDiagonal.y;
    info.m_inertia[2] = properties.inertiaDiagonal.z;
    info.m_centerOfMass[0] = properties.centerOfMass.x;
    info.m_centerOfMass[1] = properties.centerOfMass.y;
    info.m_centerOfMass[2] = properties.centerOfMass.z;
    info.m_mass = properties.mass;
    info.m_motionType = pal::physics::MotionType::BoxInertia;
}

}  // namespace xgs::havok
