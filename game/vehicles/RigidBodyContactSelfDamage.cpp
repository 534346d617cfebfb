/*
 * Turns the closing speed of an impact into a damage message for the vehicle itself. Accept gates
 * a contact on the amount without direction, and OnContact works it out again with direction, so a
 * glancing hit can pass the gate and deliver less.
 */
#include "game/vehicles/RigidBodyContactSelfDamage.h"

#include <algorithm>
#include <cmath>

#include "animation_physics/physics/PhysicsCommon.h"
#include "game/vehicles/VehicleBase.h"

namespace {

constexpr float kSelfDamageEpsilon = 1.1920929e-7f;

}  // namespace

void RigidBodyContactSelfDamage::Setup(pal::physics::RigidBody* body, VehicleBase* owner, const Settings& settings,
                                       bool directionalDamage) {
    vehicle = owner;
    damageFactor = settings.damageFactor;
    speedScale = settings.speedScale;
    threshold = settings.threshold;
    directional = directionalDamage ? 1 : 0;
    damage.Reset();
    SetSingle(damage.parts, RefPair{});
    AddBody(body);
}

float RigidBodyContactSelfDamage::RawDamage(const ContactInfo& contact, bool withDirection) const {
    const float v = contact.separatingVelocity;
    // Written as a negation so that a velocity that is not a number gives 0 as well.
    if (!(v < 0.0f)) return 0.0f;
    float e = -v * speedScale;
    if (withDirection && directional && contact.ownBody) {
        tpk::mt::Vector heading = xgs::havok::FromPhysics(contact.ownBody->GetLinearVelocity());
        tpk::mt::Vec3Normalize(heading);
        e *= std::max(0.0f, -tpk::mt::Vec3Dot(heading, contact.normal));
    }
    // The threshold is compared with the scaled speed, before the damage factor. With speed scale
    // 2, threshold 5 and factor 10, a velocity of -4 gives 8 and so 80 damage, while -2 gives 4
    // and so none.
    if (!std::isfinite(e) || e < threshold) return 0.0f;
    return e * damageFactor;
}

bool RigidBodyContactSelfDamage::Accept(pal::physics::RigidBody* other, const ContactInfo& contact) {
    return RigidBodyContactProcedure::Accept(other, contact) &&
           std::fabs(RawDamage(contact, false)) > kSelfDamageEpsilon;
}

void RigidBodyContactSelfDamage::OnContact(ContactInfo& contact) {
    if (!vehicle || !vehicle->HasDamageAuthority()) return;
    const tpk::mt::Vector normal{contact.normal.x, contact.normal.y, contact.normal.z, 1.0f};
    RefPair hit;
    hit.position = contact.position;
    hit.normal = {-normal.x, -normal.y, -normal.z, 1.0f};
    SetSingle(damage.parts, hit);
    damage.position = contact.position;
    damage.amount = RawDamage(contact, true);
    damage.direction = tpk::mt::Vec3Scale(normal, std::fabs(contact.separatingVelocity));
    damage.direction.w = 1.0f;
    damage.attacker = tpk::ut::WeakPtr<xgs::game::SceneObject>(vehicle->LockSelf());
    // The message points at the member record, which the next contact overwrites.
    vehicle->DeliverMessage(DamageInfo::kMessage, &damage);
}
