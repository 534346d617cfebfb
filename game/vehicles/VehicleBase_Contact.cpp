/*
 * Registers a listener on one vehicle body for the listener's lifetime and, in its contact
 * callback, adjusts the contact and the body as the option bits ask. The callback first finds
 * which side of the event the body is on, because the mass scales are indexed by side, then
 * applies the softening and the spin limit independently. The helpers above the class methods
 * decide when softening is skipped and recompute the contact's velocity after a spin cut.
 */
#include "game/vehicles/VehicleBase_Contact.h"

#include <cmath>

namespace {

bool HeldInPlace(const pal::physics::RigidBody* body) {
    const pal::physics::MotionType motion = body->GetMotionType();
    return motion == pal::physics::MotionType::Keyframed || motion == pal::physics::MotionType::Fixed;
}

bool OwnedByVehicle(const pal::physics::RigidBody* body) {
    auto* owner = xgs::havok::PropertyPointer<xgs::game::SceneObject>(body->GetProperty(xgs::havok::kPropertyOwner));
    // A body without an owner property counts as not owned by a vehicle, so contacts with it can
    // still be softened.
    return owner && dynamic_cast<VehicleBase*>(owner) != nullptr;
}

// (velocity of body 0 - velocity of body 1) . normal at the contact point.
float SeparatingVelocity(const pal::physics::ContactPointEvent& event) {
    float along = 0.0f;
    for (int i = 0; i < 2; ++i) {
        const pal::physics::RigidBody* body = event.bodies[i];
        const pal::physics::Vector4 v = body->GetLinearVelocity();
        const pal::physics::Vector4 w = body->GetAngularVelocity();
        const pal::physics::Vector4 c = body->GetCenterOfMassInWorld();
        const float r[3] = {event.position.x - c.x, event.position.y - c.y, event.position.z - c.z};
        // The velocity of the body at the contact point is v + w x r, with r measured from the
        // centre of mass, so a body spinning in place still contributes.
        const float at[3] = {v.x + w.y * r[2] - w.z * r[1], v.y + w.z * r[0] - w.x * r[2],
                             v.z + w.x * r[1] - w.y * r[0]};
        const float n = at[0] * event.normal.x + at[1] * event.normal.y + at[2] * event.normal.z;
        along += i == 0 ? n : -n;
    }
    return along;
}

}  // namespace

VehicleBase::ContactCtrlContactLisner::ContactCtrlContactLisner(pal::physics::RigidBody* body, uint32_t optionBits)
    : options(optionBits), m_body(body) {
    if (body) body->AddContactListener(this);
}

VehicleBase::ContactCtrlContactLisner::~ContactCtrlContactLisner() {
    if (m_body) m_body->RemoveContactListener(this);
}

void VehicleBase::ContactCtrlContactLisner::ContactPointCallback(pal::physics::ContactPointEvent& event) {
    const int own = event.bodies[0] == m_body.Get() ? 0 : (event.bodies[1] == m_body.Get() ? 1 : -1);
    if (own < 0) return;
    const pal::physics::RigidBody* other = event.bodies[1 - own];
    if ((options & kSoften) && !HeldInPlace(m_body.Get()) && !HeldInPlace(other) && !OwnedByVehicle(other)) {
        event.inverseMassScales[own] = kSoftScale;
        event.inverseMassScales[1 - own] = 1.0f;
    }
    if (options & kLimitSpin) {
        const pal::physics::Vector4 w = m_body->GetAngularVelocity();
        const float length = std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z);
        // The comparison is strict: a spin of exactly the limit stays, while 20 radians per second
        // drops to 0.02 in one callback.
        if (length > kSpinLimit) {
            m_body->Activate();
            m_body->SetAngularVelocity({w.x * kSpinDamping, w.y * kSpinDamping, w.z * kSpinDamping, 1.0f});
            // The cut changes how fast the contact point moves, so a manifold event gets its
            // separating velocity worked out again from the reduced spin.
            if (event.type == pal::physics::ContactPointEvent::kManifold)
                event.separatingVelocity = SeparatingVelocity(event);
        }
    }
}
