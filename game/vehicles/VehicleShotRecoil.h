#pragma once
// The kick of a vehicle weapon's shot. A weapon slot's recoil setting names
// what its shots kick: the vehicle's body ("BodyRecoil": linear and angular
// kick, the car thrown back along the barrel) or the turret aim
// ("AimRecoil": pitch and yaw kick, the gun jumping up and sideways); the
// vehicle class applies it when the slot fires, with the weapon's recoil of
// the shot as its strength.
//
// Threads: main thread only. Ownership: each weapon slot holds its recoil
// object by a shared handle and replaces it when the slot's weapon is
// mounted again; Apply borrows the body and the aim. Units: linear kick in
// units per second per strength (times 59.999996, per step to per second),
// angular kick in radians per second, aim kicks in radians of drift per step.
#include <cstdint>

#include "base/handles/SmartPtr.h"
#include "base/math/Matrix.h"

class VehicleWeaponAim;
namespace pal::physics {
class RigidBody;
}
namespace tpk {
struct TpoValue;
}

namespace VehicleShotRecoil {

enum Kind : int32_t { kBody = 0, kAim = 1, kNone = 2 };

class CustomRecoil {
public:
    virtual ~CustomRecoil() = default;
    // The parameter array; missing or malformed numbers read as 0 (traced).
    virtual void Setup(const tpk::TpoValue* parameters) = 0;
};

class BodyRecoil final : public CustomRecoil {
public:
    static constexpr float kStepsPerSecond = 59.999996f;
    void Setup(const tpk::TpoValue* parameters) override;
    // Only for a body in the physics world: angular velocity -= x x angular
    // kick x the node's X axis, linear velocity -= x x linear kick x
    // 59.999996 x its Z axis, the body woken; a result that is not finite is
    // dropped whole.
    void Apply(pal::physics::RigidBody* body, float x, const tpk::mt::Matrix& node) const;
    float linearKick = 0.0f;
    float angularKick = 0.0f;
};

class AimRecoil final : public CustomRecoil {
public:
    void Setup(const tpk::TpoValue* parameters) override;
    // Pitch drift += u1 x x x pitch kick; yaw drift += (u2 - 0.5) x x x yaw
    // kick, u1 and u2 two draws of the global random state.
    void Apply(VehicleWeaponAim& aim, float x) const;
    float pitchKick = 0.0f;
    float yawKick = 0.0f;
};

// What a weapon slot's shots kick, and the object that does it.
struct Holder {
    int32_t kind = kNone;
    tpk::ut::SmartPtr<CustomRecoil> recoil;
};

// From a recoil setting: [name, parameters] or the parameter array alone
// (a body recoil). "BodyRecoil" kind 0, "AimRecoil" kind 1; any other name,
// a setting of another form, or none gives kind 2 without object (traced
// when a setting was given). The holder's previous object is released.
void CreateRecoil(Holder& holder, const tpk::TpoValue* setting);

}  // namespace VehicleShotRecoil
