/*
 * Turns damage, seat changes, water contact and collisions into calls on a sound table, choosing a
 * row, a pitch and a volume for each. Impacts and collisions reduce their strength to a number
 * where 1 is the border between the light and the heavy row. Seat and water sounds read bits that
 * describe a change and do not clear them, so the caller must move those bits on between calls or
 * the sound repeats. The contact procedure instead limits itself with a counter that Tick raises.
 */
#include "game/vehicles/VehicleSeHelper.h"

#include <algorithm>
#include <cmath>

#include "animation_physics/physics/DamageInfo.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "game/vehicles/VehicleBase.h"
#include "game/vehicles/VehicleParameterValues.h"

namespace VehicleSeHelper {

namespace {

constexpr float kSilentGain = 1.1920929e-7f;

float SeLength3(const pal::physics::Vector4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

}  // namespace

void PlayImpactSe(SeManager& table, int32_t lightRow, int32_t heavyRow, const DamageInfo& damage,
                  float referenceDurability, const ImpactScaling* scaling) {
    // The damage as a share of the reference durability, counted in units of kHeavyImpactShare. A
    // reference of 0 is taken as a full loss rather than divided by.
    float a = referenceDurability != 0.0f ? damage.amount / referenceDurability : 1.0f;
    a /= kHeavyImpactShare;
    if (!std::isfinite(a)) return;
    if (a <= 1.0f) {
        // The scaling blends from low at no damage to high at the border: pitches 0.8 and 1.2 with
        // a at 0.5 give 1.0.
        if (scaling) {
            table.PlayScaled(lightRow, damage.position,
                             scaling->pitchLow + (scaling->pitchHigh - scaling->pitchLow) * a,
                             scaling->volumeLow + (scaling->volumeHigh - scaling->volumeLow) * a);
        } else {
            table.PlayScaled(lightRow, damage.position, 1.0f, 1.0f);
        }
        return;
    }
    table.PlayScaled(heavyRow, damage.position, 1.0f, 1.0f);
}

// The low `count` bits say who sits now, the next `count` bits which seats changed. With four
// seats, 0x22 has bits 1 and 5 set, so seat 1 was just entered; 0x20 means it was just left.
void PlaySeatChangeSe(VehicleBase& vehicle, SeManager& table, int32_t enterRow, int32_t leaveRow) {
    if (vehicle.IsAiDriven()) return;
    const uint32_t occupancy = vehicle.GetOccupancy();
    const int32_t count = std::min(vehicle.SeatCount(), VehicleBase::kMaxSeats);
    for (int32_t i = 0; i < count; ++i) {
        if ((occupancy & (1u << (i + count))) == 0) continue;
        const VehicleSeat& seat = vehicle.seats[static_cast<size_t>(i)];
        const tpk::mt::Vector at = seat.rideLocator.GetRow(3);
        table.PlayScaled((occupancy & (1u << i)) != 0 ? enterRow : leaveRow, at, 1.0f, 1.0f);
    }
}

// Bit 0 of the state is contact now, bit 1 contact on the pass before. State 1 therefore plays the
// splash, 2 the exit sound, and 3 keeps just the wading loop going.
void VehicleWaterSe::Update(SeManager& table, uint8_t state, const pal::physics::RigidBody* body) {
    if (!body) return;
    const pal::physics::Vector4 velocity = body->GetLinearVelocity();
    const tpk::mt::Vector position = xgs::havok::FromPhysics(body->GetPosition());
    float u = 0.0f;
    if (state & 1) {
        // The faster of moving and turning sets the wading strength, so a body spinning on the
        // spot is heard too. A scale of 0 switches its part off.
        const float linear = linearSpeedScale != 0.0f ? SeLength3(velocity) / linearSpeedScale : 0.0f;
        const float angular =
            angularSpeedScale != 0.0f ? SeLength3(body->GetAngularVelocity()) / angularSpeedScale : 0.0f;
        u = std::min(1.0f, std::max(linear, angular));
        if (!std::isfinite(u)) u = 0.0f;
    }
    // The level is kept between calls. On the leaving pass u is 0, so the exit sound's volume
    // rests on what the smoothing retains of the earlier level.
    level = SmoothLevel(level, u, fallFactor);
    const float g = LevelCurve(level, curveX, curveY);
    if (wadingRow != -1) {
        VehicleSePlayRequest request;
        request.volumeScale = g;
        request.on = (state & 1) != 0 && std::fabs(g) > kSilentGain;
        request.position = position;
        table.Update(request, wadingRow, 0, false);
    }
    if (state == 1) {
        // As loud as the fall was fast: full at 10 units a second downward.
        const float fall = std::clamp(velocity.y, -kFullSplashSpeed, 0.0f) / -kFullSplashSpeed;
        table.PlayScaled(splashRow, position, 1.0f, fall);
    } else if (state == 2) {
        table.PlayScaled(exitRow, position, 1.0f, g);
    }
}

// ---- the collision sound ----

void ContactPlaySeProcedureBase::Attach(pal::physics::RigidBody* body, SeManager* soundTable,
                                        RigidBodyContactDamageControl* control, int32_t light, int32_t heavy) {
    // The table and rows are set before the body is added, so a contact on it finds them in place.
    table = soundTable;
    damageControl = control;
    lightRow = light;
    heavyRow = heavy;
    AddBody(body);
}

// The counter stops at the interval, so a long quiet spell allows one sound at once, not several.
void ContactPlaySeProcedureBase::Tick() {
    if (repeatCounter < repeatInterval) ++repeatCounter;
}

std::unique_ptr<RigidBodyContactProcedure::ContactInfo::UserData> ContactPlaySeProcedureBase::MakeUserData(
    pal::physics::RigidBody* own, pal::physics::RigidBody* other) {
    auto data = std::make_unique<ExtendContactData>();
    // Stored with the contact for OnContact to read; without a damage control nothing counts as
    // breaking.
    data->breaksObject = damageControl && damageControl->BreaksOwnerOf(other);
    if (own) {
        const pal::physics::Vector4 up = pal::physics::Rotate(own->GetRotation(), {0.0f, 1.0f, 0.0f, 0.0f});
        data->up = {up.x, up.y, up.z, 1.0f};
    }
    return data;
}

// One contact uses up the interval for all attached bodies. A strength of 0.4 plays the light row
// at 0.4 and 1.5 the heavy row at full volume, while an object that breaks gets the light row
// however hard the hit.
void ContactPlaySeProcedureBase::OnContact(ContactInfo& contact) {
    if (repeatCounter < repeatInterval) return;
    repeatCounter = 0;
    if (!table) return;
    const float a = std::fabs(contact.separatingVelocity) * speedScale;
    const auto* data = dynamic_cast<const ExtendContactData*>(contact.userData.get());
    const bool breaks = data && data->breaksObject;
    const bool heavy = !breaks && a > 1.0f;
    table->PlayScaled(heavy ? heavyRow : lightRow, contact.position, 1.0f, heavy ? 1.0f : a);
}

// A negative separating velocity means the bodies are closing in; those resting or parting make no
// sound.
bool ContactPlaySeProcedure::Accept(pal::physics::RigidBody* other, const ContactInfo& contact) {
    return contact.separatingVelocity < 0.0f && ContactPlaySeProcedureBase::Accept(other, contact);
}

// The file's order is volume low, volume high, pitch low, pitch high; an unusable entry becomes 1,
// which leaves the sound unscaled.
ImpactScaling ReadImpactScaling(const tpk::TpoValue* values) {
    ImpactScaling s;
    if (!values) return s;
    s.volumeLow = vehicle_params::Number(values->GetElement(0), 1.0f);
    s.volumeHigh = vehicle_params::Number(values->GetElement(1), 1.0f);
    s.pitchLow = vehicle_params::Number(values->GetElement(2), 1.0f);
    s.pitchHigh = vehicle_params::Number(values->GetElement(3), 1.0f);
    return s;
}

}  // namespace VehicleSeHelper
