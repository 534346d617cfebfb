/*
 * Listens to one body's contacts and decides from the other body's motion type and owner whether
 * the pair may collide.
 */
#include "game/vehicles/KeyFrameVehicleCollisionFilter.h"

void KeyFrameVehicleCollisionFilter::Attach(pal::physics::RigidBody* body, const xgs::game::SceneObject* allowed) {
    // Letting go first keeps a second Attach from leaving this listener on the earlier body.
    Detach();
    allowedOwner = allowed;
    if (!body) return;
    m_body = xgs::havok::PhysicsRef<pal::physics::RigidBody>(body);
    body->AddContactListener(this);
}

void KeyFrameVehicleCollisionFilter::Detach() {
    if (m_body && m_body->HasContactListener(this)) m_body->RemoveContactListener(this);
    m_body = {};
}

bool KeyFrameVehicleCollisionFilter::IsCollisionEnabled(const pal::physics::RigidBody* a,
                                                        const pal::physics::RigidBody* b) const {
    // The pair may come in either order, so the partner is whichever is not the held body.
    const pal::physics::RigidBody* other = a == m_body.Get() ? b : a;
    if (!other || !other->IsFixedOrKeyframed()) return true;
    const auto* owner =
        xgs::havok::PropertyPointer<xgs::game::SceneObject>(other->GetProperty(xgs::havok::kPropertyOwner));
    return owner == allowedOwner;
}
