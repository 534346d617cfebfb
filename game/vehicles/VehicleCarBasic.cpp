/*
 * Drives a simple car straight from seat 0's stick, without steering smoothing or a coasting
 * brake. Update turns the rider's input into the driver status that the physics kit reads, then
 * lets the wheel effects run on the kit's wheel data. PreUpdate holds the car inside the move
 * area, using the position kept from the step before. If the kit cannot be built the object
 * removes itself, and m_built keeps the later passes away from it.
 */
#include "game/vehicles/VehicleCarBasic.h"

#include <algorithm>
#include <cmath>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/physics/VehicleInstance.h"
#include "base/data/Tpo.h"
#include "game/vehicles/VehicleBase_Contact.h"
#include "game/vehicles/VehicleParameterValues.h"

namespace {

using tpk::mt::Vector;
using vehicle_params::Number;

}  // namespace

// Dust from a wheel that rolls or slides: a few particles at the contact,
// thrown up round the ground's normal, faster and bigger with the speed.
class VehicleCarBasic::WheelDust final : public WheelEffectManager::EffectFactoryInterface {
public:
    static constexpr float kMinSpeed = 1.0f;  // units per second

    // [count per emission, life in steps, life factor]
    void Setup(const tpk::TpoValue* values, const tpk::TpoValue*, const std::vector<int32_t>&) override {
        // The clamps bound what a parameter file can ask for: 1 to 16 particles at once and a life
        // of 1 to 600 steps.
        countPerEmission = std::clamp(static_cast<int32_t>(Number(values ? values->GetElement(0) : nullptr, 2.0f)), 1, 16);
        lifetimeBase = std::clamp(static_cast<int32_t>(Number(values ? values->GetElement(1) : nullptr, 60.0f)), 1, 600);
        lifetimeFactor = std::clamp(Number(values ? values->GetElement(2) : nullptr, 1.0f), 0.0f, 10.0f);
    }

    void Emit(const WheelEffectManager::WheelFrame& frame, const HavokCarBase& vehicle) override {
        if (!frame.manager || !frame.contact || !frame.normal) return;
        const xgs::havok::VehicleInstance* kit = vehicle.GetVehicleKit();
        const int32_t wheel = frame.entry ? frame.entry->wheel : -1;
        const float slip = kit && wheel >= 0 && wheel < kit->GetNumWheels()
                               ? kit->wheelsInfo[static_cast<size_t>(wheel)].slipVelocity
                               : 0.0f;
        // The larger of rolling and slip speed counts, so a wheel spinning on the spot still
        // throws dust.
        const float speed = std::max(std::fabs(vehicle.GetForwardSpeed()), slip);
        if (speed < kMinSpeed) return;
        ParticleEmitterCore::InitParam& p = frame.manager->Emitter().Param();
        // Full strength is reached at 20 units per second. A speed of 10 gives 0.5, hence particle
        // speeds up to 0.035 and sizes from 0.45 to 0.8.
        const float strength = std::min(speed / 20.0f, 1.0f);
        p.m_cone_angle_min = 0.0f;
        p.m_cone_angle_max = 0.8f;
        p.m_speed_min = 0.01f;
        p.m_speed_max = 0.01f + 0.05f * strength;
        p.m_size_min = 0.3f + 0.3f * strength;
        p.m_size_max = 0.5f + 0.6f * strength;
        const Vector& at = frame.contact->contactPoint;
        const Vector& up = *frame.normal;
        // Starts 0.1 along the normal, so that the particles do not begin inside the ground.
        frame.manager->Emitter().Emit({at.x + up.x * 0.1f, at.y + up.y * 0.1f, at.z + up.z * 0.1f, 1.0f}, up,
                                      static_cast<uint32_t>(countPerEmission));
    }
};

VehicleCarBasic::Pedals VehicleCarBasic::ComputePedals(float stickY, float forwardSpeed) {
    Pedals out;
    if (!std::isfinite(stickY) || !std::isfinite(forwardSpeed)) return out;
    const float push = std::clamp(-stickY, -1.0f, 1.0f);
    if (push > 0.0f) {
        if (forwardSpeed < -kReverseBelow) out.brake = push;
        else out.accelerator = push;
    } else if (push < 0.0f) {
        if (forwardSpeed > kReverseBelow) {
            out.brake = -push;
        } else {
            out.accelerator = -push;
            out.reverse = true;
        }
    }
    return out;
}

VehicleCarBasic::VehicleCarBasic(InitParam& param)
    : HavokCarBase(param, RagdollController::kModeHitVolume), m_dust(std::make_unique<WheelDust>()) {
    // Leaving here keeps m_built false, and there is no chassis to hang a contact listener on.
    if (!BuildVehicle(false)) {
        Remove();
        return;
    }
    m_built = true;
    m_contact = std::make_unique<ContactCtrlContactLisner>(GetChassisBody(), ContactCtrlContactLisner::kSoften);
    if (const tpk::TpoValue* effect = GetParameterDocument().FindValue(kKeyWheelEffect))
        m_wheelEffects.Setup(m_dust.get(), effect, GetWheelNodes(), Model().IsCreated() ? &Model().Nodes() : nullptr,
                             *this);
}

VehicleCarBasic::~VehicleCarBasic() {
    // The listener goes while the chassis still exists, as the base class is destroyed later. The
    // effects merely borrow the dust factory from m_dust, so that pointer is cleared too.
    m_contact.reset();
    m_wheelEffects.factory = nullptr;
}

void VehicleCarBasic::PreUpdate(const xgs::game::UpdateContext& context) {
    VehicleBase::PreUpdate(context);
    if (!m_built || !GetChassisBody()) return;
    // In the first step no earlier position is known and null is passed. The position is stored
    // after clamping, so the next step starts from the corrected place.
    ClampToMoveArea(m_hasPrevious ? &m_previous : nullptr);
    m_previous = xgs::havok::FromPhysics(GetChassisBody()->GetPosition());
    m_hasPrevious = true;
}

void VehicleCarBasic::Update(const xgs::game::UpdateContext& context) {
    if (TavrelDriverInputStatus* status = m_built ? GetDriverStatus() : nullptr) {
        // The conditional yields a temporary copy whose life the reference extends; it is a
        // snapshot of the input, not the seat's own record.
        const VehicleRiderInput& input = seats.empty() ? VehicleRiderInput{} : seats[0].input;
        const bool driven = !seats.empty() && seats[0].occupant && durability > 0.0f;
        // Without a rider or without strength the pedals are zero, so the last input cannot keep
        // the car going.
        const Pedals pedals = driven ? ComputePedals(input.move.y, GetForwardSpeed()) : Pedals{};
        status->acceleratorPedal = pedals.accelerator;
        status->brakePedal = pedals.brake;
        status->tryingToReverse = pedals.reverse ? 1 : 0;
        status->steeringInput = driven && std::isfinite(input.move.x) ? std::clamp(input.move.x, -1.0f, 1.0f) : 0.0f;
        // An empty or wrecked car stands on its handbrake.
        status->handbrake = !driven || (input.buttons & kHandbrakeButtons) != 0 ? 1 : 0;
        velocity = xgs::havok::FromPhysics(GetChassisBody()->GetLinearVelocity());
        velocity.w = 1.0f;
    }
    VehicleBase::Update(context);
    if (const xgs::havok::VehicleInstance* kit = GetVehicleKit()) m_wheelEffects.Update(kit->wheelsInfo, *this);
}

void VehicleCarBasic::UpdateModel() {
    if (!m_built) {
        VehicleBase::UpdateModel();
        return;
    }
    // The chassis has to be brought up to date first, because the wheel nodes are placed on it.
    SyncFromChassis();
    UpdateWheelNodes();
}
