#pragma once
// A vehicle that damages itself on hard impacts: its body's contacts with
// map objects that close in faster than the threshold (scaled) are queued
// during the world step and, on the peer with damage authority, become a
// damage message to the vehicle in its next PreUpdate (the owner calls
// Flush). A directional procedure counts only the part of the impact along
// the body's own motion, so a car driven into a wall hurts itself and one
// hit from the side by a falling piece does not.
//
// Threads: Accept runs on the stepping thread under the procedure's contact
// lock and reads only the body's velocity and the fixed settings; the rest
// on the main thread. Ownership: the vehicle owns the procedure and is
// borrowed by it. Units: velocities in units per second; damage as the
// vehicle's durability.
#include <cstdint>

#include "animation_physics/physics/ContactDamage.h"
#include "animation_physics/physics/DamageInfo.h"

class VehicleBase;

class RigidBodyContactSelfDamage final : public RigidBodyContactProcedure {
public:
    struct Settings {
        float damageFactor = 1.0f;
        float speedScale = 1.0f;
        float threshold = 0.0f;  // impacts below it do nothing
    };

    // Stores the settings, resets the record to one hit entry and listens to
    // the body's contacts.
    void Setup(pal::physics::RigidBody* body, VehicleBase* owner, const Settings& settings, bool directionalDamage);
    // The damage of a contact: 0 while separating or below the threshold;
    // else -velocity x speed scale (directional: times how squarely the body
    // drove into the contact normal) x damage factor.
    float RawDamage(const ContactInfo& contact, bool withDirection) const;

    bool Accept(pal::physics::RigidBody* other, const ContactInfo& contact) override;
    void Process(ContactInfo& contact) override { OnContact(contact); }
    std::unique_ptr<ContactInfo::UserData> MakeUserData(pal::physics::RigidBody*, pal::physics::RigidBody*) override {
        return nullptr;
    }
    void OnContact(ContactInfo& contact);

    DamageInfo damage;
    float damageFactor = 1.0f;
    float speedScale = 1.0f;
    float threshold = 0.0f;
    VehicleBase* vehicle = nullptr;
    int32_t directional = 0;
};
