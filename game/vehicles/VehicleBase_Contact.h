#pragma once
// The contact listener a vehicle class attaches to its body. Option bit 0
// softens the body's contacts with what is not a vehicle: the vehicle's
// inverse mass (and inertia) are scaled by 0.003 in the contact, so that it
// acts some 333 times heavier against soldiers, debris and creatures and is
// not pushed about by them (not against fixed or keyframed bodies, nor
// another vehicle). Option bit 1 limits the body's spin: an angular
// velocity above 4 pi radians per second is cut to a thousandth.
//
// Threads: constructed and destroyed on the main thread, while the world
// does not step; the callback runs on the stepping thread and reads the two
// bodies of the contact and writes only the contact's scales and the
// vehicle body's own angular velocity. Holds one reference to the body and
// is attached to it for its whole life. Units: radians per second.
#include <cstdint>

#include "animation_physics/physics/PhysicsCommon.h"
#include "game/vehicles/VehicleBase.h"
#include "platform/physics/Body.h"

class VehicleBase::ContactCtrlContactLisner final : public pal::physics::ContactListener {
public:
    static constexpr uint32_t kSoften = 0x1;
    static constexpr uint32_t kLimitSpin = 0x2;
    static constexpr float kSoftScale = 0.003f;
    static constexpr float kSpinLimit = 12.566371f;
    static constexpr float kSpinDamping = 0.001f;

    ContactCtrlContactLisner(pal::physics::RigidBody* body, uint32_t options);
    ~ContactCtrlContactLisner() override;
    ContactCtrlContactLisner(const ContactCtrlContactLisner&) = delete;
    ContactCtrlContactLisner& operator=(const ContactCtrlContactLisner&) = delete;

    void ContactPointCallback(pal::physics::ContactPointEvent& event) override;

    pal::physics::RigidBody* GetBody() const { return m_body.Get(); }
    uint32_t options = 0;

private:
    xgs::havok::PhysicsRef<pal::physics::RigidBody> m_body;
};
