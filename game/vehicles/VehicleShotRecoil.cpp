/*
 * Turns a weapon slot's recoil setting into an object that kicks either a rigid body or a turret
 * aim. CreateRecoil empties the holder, picks the kind, makes the object and hands it the
 * parameter array, so kind and object change together. The two Apply methods have different
 * signatures and are not part of the base class, so a caller has to look at the kind and reach the
 * concrete type first.
 */
#include "game/vehicles/VehicleShotRecoil.h"

#include <cmath>
#include <string_view>

#include "animation_physics/physics/PhysicsCommon.h"
#include "base/data/Tpo.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "framework/app/GlobalRandom.h"
#include "game/vehicles/VehicleWeaponAim.h"
#include "platform/physics/Body.h"

namespace VehicleShotRecoil {

namespace {

// Element i as a number; 0 (traced) when it is missing, of another type or
// not finite.
float RecoilNumberAt(const tpk::TpoValue* parameters, int32_t i, const char* who) {
    const tpk::TpoValue* element = parameters ? parameters->GetElement(i) : nullptr;
    float value = 0.0f;
    if (element && element->Is(tpk::TpoValueType::Float))
        value = element->GetFloat();
    else if (element && element->Is(tpk::TpoValueType::Int))
        value = static_cast<float>(element->GetInt());
    else
        tpk::DebugPrint("%s::Setup( no number %d : 0 )\n", who, i);
    // An infinite or NaN number reads as 0 without a trace, so one bad parameter cannot spread
    // into velocities or drift.
    return std::isfinite(value) ? value : 0.0f;
}

bool RecoilFinite3(const pal::physics::Vector4& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

void BodyRecoil::Setup(const tpk::TpoValue* parameters) {
    linearKick = RecoilNumberAt(parameters, 0, "BodyRecoil");
    angularKick = RecoilNumberAt(parameters, 1, "BodyRecoil");
}

void BodyRecoil::Apply(pal::physics::RigidBody* body, float x, const tpk::mt::Matrix& node) const {
    if (!body || !body->GetWorld()) return;
    const tpk::mt::Vector across = node.GetRow(0);
    const tpk::mt::Vector along = node.GetRow(2);
    const float turn = -(x * angularKick);
    // The minus sign throws the body against the node's Z axis. With x = 2 and linearKick = 0.05,
    // push is about -6 units per second.
    const float push = -(x * linearKick * kStepsPerSecond);
    pal::physics::Vector4 w = body->GetAngularVelocity();
    pal::physics::Vector4 v = body->GetLinearVelocity();
    w = {w.x + across.x * turn, w.y + across.y * turn, w.z + across.z * turn, w.w};
    v = {v.x + along.x * push, v.y + along.y * push, v.z + along.z * push, v.w};
    // Both results are tested before either is written, so the body cannot end up with a new spin
    // and its old linear velocity.
    if (!RecoilFinite3(w) || !RecoilFinite3(v)) return;
    body->Activate();
    body->SetAngularVelocity(w);
    body->SetLinearVelocity(v);
}

void AimRecoil::Setup(const tpk::TpoValue* parameters) {
    pitchKick = RecoilNumberAt(parameters, 0, "AimRecoil");
    yawKick = RecoilNumberAt(parameters, 1, "AimRecoil");
}

void AimRecoil::Apply(VehicleWeaponAim& aim, float x) const {
    uint64_t& seed = xgs::GlobalRandomSeed();
    const float u1 = tpk::mt::RandomFloat(seed);
    const float u2 = tpk::mt::RandomFloat(seed);
    aim.pitch.drift += u1 * x * pitchKick;
    // Subtracting half the range centres the yaw kick: u2 = 0.75 adds a quarter of x * yawKick, u2
    // = 0.25 takes a quarter away. Pitch has no such term, so it is not centred.
    aim.yaw.drift += u2 * x * yawKick - 0.5f * x * yawKick;
}

void CreateRecoil(Holder& holder, const tpk::TpoValue* setting) {
    // Emptied first, so each early return below leaves kNone with no object.
    holder.kind = kNone;
    holder.recoil.Reset();
    if (!setting) return;
    if (!setting->Is(tpk::TpoValueType::Array)) {
        tpk::DebugPrint("CreateRecoil( the setting is no array : no recoil )\n");
        return;
    }
    const tpk::TpoValue* first = setting->GetElement(0);
    const char16_t* name = first ? first->GetString() : nullptr;
    const tpk::TpoValue* parameters = setting;
    std::u16string_view kindName = u"BodyRecoil";
    // Without a leading string the setting itself is the parameter array: [0.05, 0.02] is a body
    // recoil with these two kicks.
    if (name) {
        kindName = name;
        parameters = setting->GetElement(1);
    }
    if (kindName == u"BodyRecoil") {
        holder.kind = kBody;
        holder.recoil = tpk::ut::MakeShared<BodyRecoil>();
    } else if (kindName == u"AimRecoil") {
        holder.kind = kAim;
        holder.recoil = tpk::ut::MakeShared<AimRecoil>();
    } else {
        tpk::DebugPrint(u"CreateRecoil( unknown recoil : %ls )\n", name);
        return;
    }
    holder.recoil->Setup(parameters);
}

}  // namespace VehicleShotRecoil
