#pragma once
// The sounds every vehicle shares, played from its sound table (SeManager):
// impacts scaled by the damage, the door sound of every seat that changed
// hands in the step, the water splash, wading loop and exit sound, and the
// collision sound of the vehicle's body (a contact procedure that queues the
// body's contacts with map objects during the world step and plays one
// sound at most every 12 steps).
//
// Threads: everything on the main thread inside the vehicle's passes,
// except the procedure's Accept and MakeUserData, which the world step
// calls on its own thread under the procedure's contact lock; they read
// only the two bodies and the procedure's fixed settings. Ownership: the
// vehicle owns its table, water state and procedures; they borrow the
// table and the contact-damage control. Units: world units and seconds,
// velocities in units per second, volumes and pitches factors of the
// preset's own.
#include <cstdint>

#include "animation_physics/physics/ContactDamage.h"
#include "game/vehicles/SeManager.h"

class VehicleBase;
struct DamageInfo;

// The rows every ground vehicle's sound table has in common (rows 0 to 2
// are each class's own engine and track or skid loops). A class takes them
// into its scope with `using enum vehicle_se::Row;`.
namespace vehicle_se {
enum Row : int32_t {
    kSeLightImpact = 3,
    kSeHeavyImpact = 4,
    kSeWreckBurst = 5,
    kSeWreckFlames = 6,
    kSeWreckSecondBurst = 7,
    kSeEnter = 8,
    kSeLeave = 9,
    kSeWading = 10,
    kSeWaterExit = 11,
    kSeSplash = 12,
    kSeMotor = 13,  // a turret's or gun's motor loop, and its stop sound 14
};
}  // namespace vehicle_se

namespace VehicleSeHelper {

// How an impact's share of the durability scales the light impact sound.
struct ImpactScaling {
    float volumeLow = 1.0f, volumeHigh = 1.0f;
    float pitchLow = 1.0f, pitchHigh = 1.0f;
};
// A table's "*_se_damage_scaling" [volume low, volume high, pitch low,
// pitch high]: a missing value (or no array) keeps 1.
ImpactScaling ReadImpactScaling(const tpk::TpoValue* values);

// The share above which a hit sounds heavy: a fifth of the durability.
inline constexpr float kHeavyImpactShare = 0.2f;

// The impact of a hit at its position: a := amount / durability / 0.2 (1
// for a durability of 0); up to 1 the light row, its pitch and volume
// scaled from low to high by a (unscaled without a scaling), above 1 the
// heavy row unscaled.
void PlayImpactSe(SeManager& table, int32_t lightRow, int32_t heavyRow, const DamageInfo& damage,
                  float referenceDurability, const ImpactScaling* scaling);

// The door sound of every seat whose change bit is set in the occupancy
// mask, at its enter point: the enter row for a taken seat, the leave row
// for a freed one. Nothing while the vehicle's AI drives it. Call it before
// VehicleBase::Update clears the change bits.
void PlaySeatChangeSe(VehicleBase& vehicle, SeManager& table, int32_t enterRow, int32_t leaveRow);

// The water sounds of a vehicle that wades. The vehicle sets bit 0 of its
// state byte in every step it gets the water message and, after Update,
// sets the byte to (bit 0) x 2: 1 the first step in water, 3 while wading,
// 2 the first step out, 0 otherwise.
struct VehicleWaterSe {
    static constexpr float kFullSplashSpeed = 10.0f;  // units per second downward

    int32_t splashRow = -1, wadingRow = -1, exitRow = -1;
    float linearSpeedScale = 1.0f, angularSpeedScale = 1.0f;
    float level = 0.0f;
    float fallFactor = 0.05f;
    float curveX = 1.0f, curveY = 1.0f;

    void Update(SeManager& table, uint8_t state, const pal::physics::RigidBody* body);
};

// The record a contact of the sound procedure carries.
struct ExtendContactData : RigidBodyContactProcedure::ContactInfo::UserData {
    bool breaksObject = false;
    tpk::mt::Vector up{0.0f, 1.0f, 0.0f, 1.0f};  // the own body's Y axis at the contact
};

// The collision sound of a vehicle's body: a contact that breaks the map
// object plays the light row; otherwise a := |separating velocity| x 0.2
// plays the heavy row above 1 and the light row at volume x a below. The
// owner calls Tick, then Flush, once per step.
class ContactPlaySeProcedureBase : public RigidBodyContactProcedure {
public:
    static constexpr float kSpeedScale = 0.2f;
    static constexpr int32_t kRepeatInterval = 12;

    // Listens to the body's contacts and plays from the table's rows.
    void Attach(pal::physics::RigidBody* body, SeManager* table, RigidBodyContactDamageControl* damageControl,
                int32_t light, int32_t heavy);
    // The repeat counter counts up to the interval and stays there.
    void Tick();
    virtual void OnContact(ContactInfo& contact);

    void Process(ContactInfo& contact) override { OnContact(contact); }
    std::unique_ptr<ContactInfo::UserData> MakeUserData(pal::physics::RigidBody* own,
                                                        pal::physics::RigidBody* other) override;

    SeManager* table = nullptr;
    int32_t lightRow = 0, heavyRow = 0;
    float speedScale = kSpeedScale;
    int32_t repeatCounter = 0;
    int32_t repeatInterval = kRepeatInterval;
    RigidBodyContactDamageControl* damageControl = nullptr;
};

// Queues only the contacts that close in (negative separating velocity).
class ContactPlaySeProcedure final : public ContactPlaySeProcedureBase {
public:
    bool Accept(pal::physics::RigidBody* other, const ContactInfo& contact) override;
};

}  // namespace VehicleSeHelper
