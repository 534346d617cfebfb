/*
 * Turns riders' input into pedals, steering and a friction-based handbrake for the physics kit,
 * and derives dust, sounds, water and wreck behaviour from the result. The brake state, the
 * handbrake state and the skid value carry over between steps and link the methods: DriveStep
 * writes the first two, UpdateWheelEffects gathers the skid, and UpdateDrivingSounds plays it. The
 * constructor builds the kit first, as nearly everything else hangs on its bodies and wheels. Once
 * strength is gone BeginWreck gives up the kit, and from then on Update runs the wreck sequence
 * until the car can be removed.
 */
#include "game/vehicles/VehicleCarDefault.h"

#include <algorithm>
#include <cmath>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/physics/ContactDamage.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "animation_physics/physics/VehicleInstance.h"
#include "animation_physics/ragdoll/RagdollController.h"
#include "base/data/SerialStream.h"
#include "base/data/Tpo.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "framework/app/GlobalRandom.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameObjectMessage.h"
#include "game/objects/SinkDamageInfo.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "game/vehicles/VehicleBase_Contact.h"
#include "game/vehicles/VehicleParameterValues.h"

namespace {

namespace mt = tpk::mt;
using mt::Vector;
using vehicle_params::Number;

// The fourth component is ignored, as it holds no part of a position or direction here.
bool CarFinite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Uniform in [-1, 1) from the global random state.
float CarSigned() {
    uint64_t& state = xgs::GlobalRandomSeed();
    mt::RandomStep(state);
    // The shift leaves 24 bits, 0 to 16777215, and 8388608 is half that range: 12582912 gives 1.5
    // - 1 = 0.5. Each draw also moves on the state shared with its other users.
    return static_cast<float>(static_cast<double>(state >> 40) / 8388608.0 - 1.0);
}

}  // namespace

// ---- Pure parts of the drive ----

float VehicleCarDefault::AutoBrakeStep(BrakeState& state, const CoastInput& coast) {
    // A non-finite ratio counts as standing still, so the brake is drawn on rather than let off.
    const float f = std::isfinite(coast.speedRatio) ? coast.speedRatio : 0.0f;
    const float m = std::min(coast.blockingPoint, 1.0f);
    // The wanted brake grows as the car slows: at a speed ratio of 0.4 it is 0.6, but no less than
    // the configured minimum.
    const float g = std::max(state.minimum, 1.0f - f);
    float& b = state.value;
    // Below the wanted value the brake closes a share of the gap in each step: from 0 towards 0.6
    // at rate 0.1 it gets 0.06.
    if (g > b) b += (g - b) * state.rate;
    else if (b < 1.0f) b += (std::min(1.0f, 2.0f * b - g) - b) * state.rate;
    // While the car moves the brake stays below the point where the wheels
    // would block, so it slows without sliding.
    if (f >= (coast.occupied ? kMovingRatioManned : kMovingRatioEmpty)) b = std::min(b, m);
    // The value is a reference into the kept state, so a NaN left here would spoil each later step
    // as well.
    if (!std::isfinite(b)) b = 0.0f;
    return b;
}

// The stick is negative for ahead, so a is positive for ahead and a x speed tells whether stick
// and motion agree. Pulling back by 0.6 at speed 10 gives -6: the car brakes with 0.6 and the
// accelerator stays 0. Once the speed is within kTurnRoundSpeed the same pull selects reverse with
// accelerator 0.6. The coasting brake runs just while the stick is centred.
VehicleCarDefault::Pedals VehicleCarDefault::ComputePedals(float steering, float stickY, float speed, bool handbrake,
                                                           BrakeState& state, const CoastInput& coast) {
    if (!std::isfinite(stickY)) stickY = 0.0f;
    if (!std::isfinite(speed)) speed = 0.0f;
    bool forward = speed > 0.0f;
    bool stopped = speed == 0.0f;
    float a = 0.0f;
    float b = 0.0f;
    if (std::fabs(stickY) == 0.0f) {
        b = AutoBrakeStep(state, coast);
    } else {
        a = std::clamp(-stickY, -1.0f, 1.0f);
        const float along = a * speed;
        if (along > 0.0f) {
            b = 0.0f;
        } else if (std::fabs(speed) <= kTurnRoundSpeed) {
            // Standing or nearly: the stick chooses the direction. At an
            // exact standstill too, or a car stopped dead could not back away.
            forward = a > 0.0f;
            stopped = false;
        } else {
            b = std::max(state.minimum, std::fabs(stickY));
            // Kept so that letting go of the stick coasts on from this pedal and not from an older
            // value.
            state.value = b;
            a = 0.0f;
        }
    }
    Pedals out;
    // Reverse is told by the flag alone, so the accelerator is handed over as a magnitude: a of
    // -0.6 becomes 0.6 with reverse set.
    out.accelerator = forward || stopped ? a : std::fabs(a);
    out.brake = b;
    out.steering = std::isfinite(steering) ? std::clamp(steering, -1.0f, 1.0f) : 0.0f;
    out.reverse = !forward && !stopped;
    out.handbrake = handbrake;
    // The handbrake overrides both pedals but leaves steering and direction as they are.
    if (handbrake) out.accelerator = out.brake = 0.0f;
    return out;
}

// Moves by no more than the rate per call and does not overshoot: at rate 0.05 a full stick takes
// the steering from 0 to 0.05, and from 0.98 straight to 1. The rate's sign does not matter; a
// non-finite rate holds the steering where it is.
float VehicleCarDefault::StepSteering(float current, float stick, float rate) {
    if (!std::isfinite(stick)) stick = 0.0f;
    if (!std::isfinite(current)) current = 0.0f;
    const float r = std::fabs(std::isfinite(rate) ? rate : 0.0f);
    return current + std::clamp(std::clamp(stick, -1.0f, 1.0f) - current, -r, r);
}

// ---- The wheels' dust ----

VehicleCarDefault::WheelEffectFactory::WheelEffectFactory() {
    countPerEmission = kCountPerEmission;
    lifetimeBase = kLifetimeBase;
    lifetimeFactor = 1.0f;
}

void VehicleCarDefault::WheelEffectFactory::Setup(const tpk::TpoValue* values, const tpk::TpoValue*,
                                                  const std::vector<int32_t>&) {
    baseSize = std::clamp(Number(values ? values->GetElement(0) : nullptr, 1.0f), 0.0f, 100.0f);
    // A strength of 0 switches the dust off, because ParticleCount returns 0 for it.
    strength = std::clamp(Number(values ? values->GetElement(1) : nullptr, 1.0f), 0.0f, 100.0f);
}

// A skid counts as a speed of its own, so a car sliding slowly still raises dust. Speed 30 without
// skid gives 0.5; the share may exceed 1 above speed 60.
float VehicleCarDefault::WheelEffectFactory::SpeedShare(float speed, float skidAmount) {
    const float w = std::max(speed, skidAmount * kSkidSpeed) / 60.0f;
    return std::isfinite(w) ? std::max(w, 0.0f) : 0.0f;
}

int32_t VehicleCarDefault::WheelEffectFactory::ParticleCount(float pathLength, float q) {
    // Written as a negated comparison so that a NaN is turned away too.
    if (!(q > 0.0f) || !std::isfinite(pathLength)) return 0;
    const float count = pathLength * 3.0f / (0.9f * q);
    // Compared as a float before the cast, as converting a value too large for the integer is
    // undefined. A path of 1 with q 0.5 gives 3 / 0.45 = 6.67 and so 6 particles; weaker dust is
    // laid closer together.
    int32_t n = count < static_cast<float>(kMaxParticles) ? static_cast<int32_t>(count) : kMaxParticles;
    // At least two, so that both ends of the path get a particle.
    if (n < 3) n = std::max(n, 2);
    return n;
}

void VehicleCarDefault::WheelEffectFactory::Emit(const WheelEffectManager::WheelFrame& frame, const HavokCarBase& car) {
    if (!frame.manager || !frame.contact || !frame.normal) return;
    const float w = SpeedShare(horizontalSpeed, skid);
    if (w == 0.0f) return;
    ParticleEmitterCore::InitParam& p = frame.manager->Emitter().Param();
    const float q = w * strength;
    p.m_size_max = baseSize * (0.9f * w + 0.1f);
    p.m_size_min = 0.5f * p.m_size_max;
    p.m_color_start_a.w = q;
    p.m_color_start_b.w = 0.9f * q;
    p.m_cone_angle_min = 0.0f;
    p.m_cone_angle_max = kConeAngle;
    const uint32_t shortest = static_cast<uint32_t>(kLifetimeBase / 4);
    // Clamped before the cast, since a negative or huge float has no defined unsigned value. A q
    // of 1 asks for 75 steps at most and 67 at least, unless the lower bound is longer.
    p.m_life_max = std::max(shortest, static_cast<uint32_t>(std::clamp(75.0f * q, 0.0f, 3600.0f)));
    p.m_life_min = std::max(shortest, static_cast<uint32_t>(std::clamp(75.0f * 0.9f * q, 0.0f, 3600.0f)));

    // The wheel's path over the steps since the last emission, on the ground.
    const Vector& normal = *frame.normal;
    const Vector point = frame.contact->contactPoint;
    // Taken at the contact point and not at the chassis centre, so the car's turning adds to each
    // wheel's path.
    Vector motion = car.GetVehicleKit() ? car.GetVehicleKit()->GetChassisVelocityAt(point) : Vector{};
    // Removes the part along the normal, which leaves the motion along the ground.
    motion = mt::Vec3Sub(motion, mt::Vec3Scale(normal, mt::Vec3Dot(motion, normal)));
    // Turns units per second into the way covered since the last emission at 60 steps a second:
    // speed 12 over 5 steps is 1 unit.
    motion = mt::Vec3Scale(motion, static_cast<float>(std::max(interval, 1)) / 60.0f);
    if (!CarFinite(motion)) return;
    const float length = mt::Vec3Length(motion);
    const int32_t n = ParticleCount(length, q);
    Vector across = mt::Vec3Cross(normal, motion);
    // Without motion there is no sideways direction, and the particles get no spread.
    if (mt::Vec3Normalize(across) <= 0.0f) across = {0.0f, 0.0f, 0.0f, 0.0f};
    const float spread = 0.2f * 0.9f * q;
    const Vector start = mt::Vec3Add(point, mt::Vec3Scale(normal, 0.01f));
    for (int32_t k = 0; k < n; ++k) {
        // Runs from the present contact point, t 0, back to where the wheel was at the last
        // emission, t 1, so that successive emissions join into one trail.
        const float t = n > 1 ? static_cast<float>(k) / static_cast<float>(n - 1) : 0.0f;
        Vector at = mt::Vec3Sub(start, mt::Vec3Scale(motion, t));
        at = mt::Vec3Add(at, mt::Vec3Scale(across, CarSigned() * spread));
        at.w = 1.0f;
        frame.manager->Emitter().Emit(at, {normal.x, normal.y, normal.z, 1.0f}, 1);
    }
}

// ---- Construction ----

VehicleCarDefault::VehicleCarDefault(InitParam& param) : HavokCarBase(param, RagdollController::kModeHitVolume) {
    const tpk::TpoDocument document = GetParameterDocument();
    submergeHeight = Number(document.FindValue(kKeySubmergeHeight), 0.0f);
    if (!BuildVehicle(false)) {
        // The object still exists after this; m_built stays false and the passes test it.
        Remove();
        return;
    }
    m_built = true;
    pal::physics::RigidBody* chassis = GetChassisBody();
    m_previous = xgs::havok::FromPhysics(chassis->GetPosition());

    // Soldiers, debris and creatures do not push the car's bodies about.
    RagdollController& ragdoll = Ragdoll();
    for (size_t i = 0; i < ragdoll.GetBodyCount(); ++i) {
        const RagdollController::Body& body = ragdoll.GetBody(i);
        // Other bodies of the ragdoll get no listener, and the ones made here live until the wreck
        // or the destructor.
        if (body.mode != RagdollController::kModeDynamic || !body.rigidBody) continue;
        m_listeners.push_back(
            std::make_unique<ContactCtrlContactLisner>(body.rigidBody.Get(), ContactCtrlContactLisner::kSoften));
    }

    if (const tpk::TpoValue* brakes = document.FindValue(kKeyBrake)) {
        handbrakeFriction = Number(brakes->GetElement(0), 0.0f);
        brake.minimum = Number(brakes->GetElement(1), 0.0f);
        // A rate of 0 keeps the coasting brake from moving by itself in AutoBrakeStep.
        brake.rate = Number(brakes->GetElement(2), 0.0f);
    } else {
        tpk::DebugPrint("VehicleCarDefault( no car_brake : no handbrake friction, no coasting brake )\n");
    }
    steeringRate = Number(document.FindValue(kKeySteeringSpeed), kDefaultSteeringSpeed);
    sounds.Load(document.FindValue(kKeySoundTable));
    for (const int32_t row : {static_cast<int32_t>(kSeIdle), static_cast<int32_t>(kSeEngine),
                              static_cast<int32_t>(kSeSkid), static_cast<int32_t>(kSeWading)})
        sounds.SetHandleCount(row, 1);
    m_skidLerp = Number(document.FindValue(kKeySkidLerp), kDefaultSkidLerp);
    m_skidMinVolume = Number(document.FindValue(kKeySkidMinVolume), kDefaultSkidMinVolume);
    if (const tpk::TpoValue* curve = document.FindValue(kKeyDrivingVolume)) {
        m_drivingCurve[0] = Number(curve->GetElement(0), kDefaultDrivingCurve[0]);
        m_drivingCurve[1] = Number(curve->GetElement(1), kDefaultDrivingCurve[1]);
    }
    water.fallFactor = kWaterLevelFall;
    water.curveX = kWaterCurve[0];
    water.curveY = kWaterCurve[1];

    tpm::ModelGpuData* nodes = &Model().Nodes();
    // The parts borrow the model's nodes and the ragdoll, and take their sounds from the table, so
    // sounds.Load has to come before.
    wreck.Add(tpk::ut::MakeShared<ExplosionPartFunc>(nodes, sounds.GetPreset(kSeWreckBurst)));
    wreck.Add(tpk::ut::MakeShared<BlazingPartFunc>(&ragdoll, sounds.GetPreset(kSeWreckFlames)));
    wreck.Add(tpk::ut::MakeShared<ExplosionAddSelectActivePartFunc>(nodes, &ragdoll,
                                                                    sounds.GetPreset(kSeWreckSecondBurst)));
    auto pause = tpk::ut::MakeShared<StandbyPartFunc>();
    pause->remaining = kStandbySeconds;
    wreck.Add(pause);
    wreck.Setup(document.FindValue(kKeyDeadEffect));

    m_wheelEffects.Setup(&m_effectFactory, document.FindValue(kKeyWheelEffect), GetWheelNodes(), nodes, *this);
    // One record per effect entry, so it is sized after Setup has filled the entries.
    m_markSlots.assign(m_wheelEffects.entries.size(), MarkSeen{});

    const tpk::TpoValue* destruction = document.FindValue(kKeyMapObjectDestruction);
    m_destructionSetting = vehicle_params::Integer(destruction ? destruction->GetElement(0) : nullptr, 0);
    if (destruction && destruction->GetElement(1))
        ContactDamage().directionScale = Number(destruction->GetElement(1), ContactDamage().directionScale);
    ContactDamage().Attach(chassis, this, m_destructionSetting);
    contactSound.maxContacts = 1;
    contactSound.Attach(chassis, &sounds, &ContactDamage(), kSeLightImpact, kSeHeavyImpact);
    // The pointer is kept until BeginWreck, so the parameter data has to stay loaded as long as
    // the car.
    m_ragdollContact = document.FindValue(kKeyRagdollContact);

    // Saved before the set-up, because ApplyCarSetup returns early without a drive entry, and
    // letting go of the handbrake would then have nothing to restore.
    SaveFrictions();
    // Made by a console or a test with no mission set-up to come: the
    // parameter file's own set-up drives it.
    ApplyCarSetup(GetMissionSetup());
}

// Listeners and sounds are let go while the bodies they refer to still exist, as the base classes
// are destroyed afterwards. The dust factory is a member of this object, so the effects must not
// keep its address.
VehicleCarDefault::~VehicleCarDefault() {
    contactSound.DetachAll();
    m_listeners.clear();
    sounds.StopAll();
    m_wheelEffects.factory = nullptr;
}

// Stored in wheel order, since DriveStep gives the values back by index.
void VehicleCarDefault::SaveFrictions() {
    xgs::havok::VehicleInstance* kit = GetVehicleKit();
    m_savedFrictions.clear();
    if (!kit || !kit->data) return;
    for (const auto& wheel : kit->data->wheelParams) m_savedFrictions.push_back(wheel.friction);
}

void VehicleCarDefault::ApplyMissionSetup(const tpk::TpoValue* setup) {
    VehicleBase::ApplyMissionSetup(setup);
    ApplyCarSetup(setup);
}

// The drive entry holds friction, slip angle, top speed and torque in that order. Without it the
// car keeps what it has. The constructor calls this directly, and ApplyMissionSetup calls it once
// more for a set-up that comes later.
void VehicleCarDefault::ApplyCarSetup(const tpk::TpoValue* setup) {
    xgs::havok::VehicleInstance* kit = m_built ? GetVehicleKit() : nullptr;
    const tpk::TpoValue* drive = setup ? setup->GetElement(1) : nullptr;
    if (!kit || !kit->data || !drive) return;
    const tpk::TpoValue* friction = drive->GetElement(0);
    const tpk::TpoValue* slip = drive->GetElement(1);
    for (auto& wheel : kit->data->wheelParams) {
        // A wheel whose friction is zero stays without grip whatever the set-up says.
        if (friction && wheel.friction != 0.0f) {
            wheel.friction = Number(friction, wheel.friction);
            wheel.maxFriction = 2.0f * wheel.friction;
        }
        if (slip && wheel.slipAngle != 0.0f) wheel.slipAngle = Number(slip, wheel.slipAngle);
    }
    const float v = Number(drive->GetElement(2), GetBasicParameters().topSpeed);
    // A missing torque falls back to the engine's present one, so a set-up may change the speed
    // alone.
    const float torque = Number(drive->GetElement(3), kit->engine ? kit->engine->maxTorque : 0.0f);
    SetTopSpeedAndTorque(v, torque);
    SaveFrictions();
    // A handbrake held through a new set-up lets go of the old frictions.
    m_handbrakeState = 1;
}

// The top speed is stored even without a kit, since SetupWaterSounds reads it. Steering, engine
// and gearbox are then matched to it as far as the kit has them.
void VehicleCarDefault::SetTopSpeedAndTorque(float v, float torque) {
    m_topSpeed = v;
    xgs::havok::VehicleInstance* kit = GetVehicleKit();
    if (!kit) return;
    if (kit->steering) kit->steering->maxSpeedFullSteeringAngle = v;
    if (kit->engine) kit->engine->maxTorque = torque;
    if (!kit->transmission || !kit->engine || !kit->data) return;
    xgs::havok::VehicleTransmission& gearbox = *kit->transmission;
    // The first wheel's radius stands for all of them in the ratio.
    const float radius = kit->data->wheelParams.empty() ? 0.0f : kit->data->wheelParams[0].radius;
    // No gear or no wheel gives no ratio: the car keeps the one it has
    // rather than a division by zero in its gearbox.
    if (gearbox.gearsRatio.empty() || !(radius > 0.0f)) {
        tpk::DebugPrint("VehicleCarDefault::SetTopSpeedAndTorque( no gear or wheel radius : primary ratio %g kept )\n",
                        static_cast<double>(gearbox.primaryTransmissionRatio));
        return;
    }
    // Uses the last gear, the one in which the top speed is to be reached at the engine's maximum
    // rpm.
    const float primary = xgs::havok::VehicleTransmission::CalculatePrimaryTransmissionRatio(
        v, radius, kit->engine->maxRPM, gearbox.gearsRatio.back());
    if (primary > 0.0f && std::isfinite(primary)) gearbox.primaryTransmissionRatio = primary;
    else tpk::DebugPrint("VehicleCarDefault::SetTopSpeedAndTorque( top speed %g : primary ratio %g kept )\n",
                         static_cast<double>(v), static_cast<double>(gearbox.primaryTransmissionRatio));
}

// ---- Passes ----

bool VehicleCarDefault::IsDriven() const { return (!seats.empty() && seats[0].occupant) || IsAiDriven(); }

// Slot 0 is emptied before the new weapon is mounted, so a repeated set-up does not leave two
// behind. A set-up without a weapon entry leaves the present one in place.
void VehicleCarDefault::MountSetupWeapon(VehicleWeaponAim& aim, const tpk::TpoValue* setup) {
    const tpk::TpoValue* weapon = setup ? setup->GetElement(2) : nullptr;
    if (!m_built || !weapon || WeaponSlots().empty()) return;
    if (WeaponBase* old = WeaponSlots()[0].Live()) old->Remove();
    MountWeapon(&aim, weapon, 0);
}

// Has to follow the car's set-up, which stores the top speed: 40 with a share of 0.35 gives a
// scale of 14. A later change of top speed needs another call.
void VehicleCarDefault::SetupWaterSounds(float share) {
    water.splashRow = kSeSplash;
    water.wadingRow = kSeWading;
    water.exitRow = kSeWaterExit;
    water.linearSpeedScale = m_topSpeed * share;
    water.angularSpeedScale = m_topSpeed * share;
}

// Looks at all seats, where IsDriven looks at seat 0 alone; with an AI driver both are true. The
// coasting brake picks its moving threshold by this.
bool VehicleCarDefault::IsOccupied() const { return (GetOccupancy() & AllSeatsMask()) != 0 || IsAiDriven(); }

void VehicleCarDefault::PreUpdate(const xgs::game::UpdateContext& context) {
    VehicleBase::PreUpdate(context);
    contactSound.Tick();
    contactSound.Flush();
    if (durability <= 0.0f) {
        // The wreck's contact cooldown runs down here once per step, since the rest of the pass is
        // skipped for a wreck.
        --m_wreckContact.cooldown;
        return;
    }
    pal::physics::RigidBody* chassis = m_built ? GetChassisBody() : nullptr;
    if (!chassis || !GetVehicleKit()) return;
    // A car with a destruction setting is clamped without its previous position.
    ClampToMoveArea(m_destructionSetting != 0 ? nullptr : &m_previous);
    m_previous = xgs::havok::FromPhysics(chassis->GetPosition());
}

void VehicleCarDefault::Update(const xgs::game::UpdateContext& context) {
    // Catches strength lost by a way other than OnDamageReaction; the flag keeps the wreck from
    // starting twice.
    if (durability <= 0.0f && !m_wrecked) BeginWreck();
    if (m_wrecked) {
        m_wreckTime += context.elapsed;
        const bool done = wreck.Update(context);
        // The finished wreck waits until the seats are empty, so it is not removed with someone
        // still in it.
        if (done && (GetOccupancy() & AllSeatsMask()) == 0) {
            Remove();
            return;
        }
    } else if (m_built && GetVehicleKit()) {
        DriveStep();
        UpdateWheelEffects();
    }
    VehicleBase::Update(context);
}

float VehicleCarDefault::SmallestBlockingPoint() const {
    const xgs::havok::VehicleInstance* kit = GetVehicleKit();
    float m = 1.0f;
    if (kit && kit->brake)
        for (const auto& props : kit->brake->wheelBrakingProperties) m = std::min(m, props.minPedalInputToBlock);
    return m;
}

float VehicleCarDefault::GetSpeedRatio() const {
    const pal::physics::RigidBody* chassis = GetChassisBody();
    if (!chassis) return 0.0f;
    const int32_t node = GetChassisNode();
    const std::vector<tpm::InstanceNode>& nodes = const_cast<VehicleCarDefault*>(this)->Model().Nodes().nodes;
    // The chassis node's own forward axis is preferred; the object's matrix serves when the model
    // has no such node.
    Vector forward = node >= 0 && static_cast<size_t>(node) < nodes.size()
                         ? nodes[static_cast<size_t>(node)].world.GetRow(2)
                         : GetWorld().GetRow(2);
    forward.w = 0.0f;
    if (mt::Vec3Normalize(forward) <= 0.0f) return 0.0f;
    const Vector v = xgs::havok::FromPhysics(chassis->GetLinearVelocity());
    // The sign is dropped, so reversing counts like driving ahead, and sideways sliding does not
    // count. The result is kept within 0 to 1.
    const float ratio = std::fabs(mt::Vec3Dot(v, forward)) * kSpeedRatioScale;
    return std::isfinite(ratio) ? std::min(ratio, 1.0f) : 0.0f;
}

// One step of the drive: input to pedals, pedals to the kit's driver status, then the check for
// coming to rest. It needs a complete kit and leaves everything as it was if a part is missing.
void VehicleCarDefault::DriveStep() {
    xgs::havok::VehicleInstance* kit = GetVehicleKit();
    TavrelDriverInputStatus* status = GetDriverStatus();
    pal::physics::RigidBody* chassis = GetChassisBody();
    if (!kit || !status || !chassis || !kit->data || !kit->brake) return;
    const float s = GetForwardSpeed();
    const CoastInput coast{GetSpeedRatio(), SmallestBlockingPoint(), IsOccupied()};
    Pedals pedals;
    bool handbrake = false;
    if (IsDriven() && !seats.empty()) {
        const VehicleRiderInput& input = seats[0].input;
        // The stick is smoothed first and scaled afterwards, so a change of the steering scale
        // acts at once instead of at the steering rate.
        m_steering = StepSteering(m_steering, input.move.x, steeringRate);
        handbrake = (input.buttons & kHandbrakeButtons) != 0;
        pedals = ComputePedals(m_steering * m_steeringScale, input.move.y, s, handbrake, brake, coast);
    } else {
        // Without a driver the steering springs back to the centre in one step, and only the
        // coasting brake works.
        m_steering = 0.0f;
        pedals.brake = AutoBrakeStep(brake, coast);
    }

    // The handbrake locks by friction: the wheels slide at the handbrake's
    // friction while it is held and take their own back when it is let go.
    std::vector<xgs::havok::VehicleData::WheelComponentParams>& wheels = kit->data->wheelParams;
    const bool manned = !seats.empty() && seats[0].occupant != nullptr;
    if (manned && handbrake) {
        // State 1 means the wheels have their own friction, 0 the handbrake's. The frictions are
        // rewritten only when the state changes, not in each step the button is held.
        if (m_handbrakeState != 0) {
            for (auto& wheel : wheels) {
                if (wheel.friction == 0.0f) continue;
                wheel.friction = handbrakeFriction;
                wheel.maxFriction = 2.0f * handbrakeFriction;
            }
            m_handbrakeState = 0;
        }
    } else if (m_handbrakeState == 0) {
        // Bounded by both lists, as the saved one can be shorter than the wheels.
        for (size_t w = 0; w < wheels.size() && w < m_savedFrictions.size(); ++w) {
            wheels[w].friction = m_savedFrictions[w];
            wheels[w].maxFriction = 2.0f * m_savedFrictions[w];
        }
        m_handbrakeState = 1;
    }

    // Writes the used pedal back, so after accelerating, where it is 0, the coasting brake builds
    // up from nothing again.
    brake.value = pedals.brake;
    status->acceleratorPedal = pedals.accelerator;
    status->brakePedal = pedals.brake;
    status->steeringInput = pedals.steering;
    status->handbrake = pedals.handbrake ? 1 : 0;
    status->tryingToReverse = pedals.reverse ? 1 : 0;
    m_lastPedals = pedals;

    // A car without wheels counts as neither blocked nor on the ground, so it is not stopped dead
    // below.
    bool blocked = !kit->wheelsInfo.empty();
    bool grounded = !kit->wheelsInfo.empty();
    for (size_t w = 0; w < kit->wheelsInfo.size(); ++w) {
        const xgs::havok::VehicleBrake::WheelBrakingProperties props =
            w < kit->brake->wheelBrakingProperties.size() ? kit->brake->wheelBrakingProperties[w]
                                                          : xgs::havok::VehicleBrake::WheelBrakingProperties{};
        // A wheel the current brake cannot block must not hold up the result: one that is not on
        // the handbrake, or one needing more than a full pedal.
        const bool unblockable = pedals.handbrake ? !props.isConnectedToHandbrake : props.minPedalInputToBlock > 1.0f;
        blocked = blocked && (kit->wheelsInfo[w].isFixed || unblockable);
        grounded = grounded && kit->wheelsInfo[w].contact.hasContact;
    }
    m_allBlocked = blocked;

    const Vector v = xgs::havok::FromPhysics(chassis->GetLinearVelocity());
    if (pedals.accelerator != 0.0f || pedals.steering != 0.0f) {
        // A sleeping body has to be woken, or the pedals would have no effect on it.
        if (!chassis->IsActive()) chassis->Activate();
        m_stoppedDead = false;
    } else if (grounded && blocked && chassis->IsActive() && CarFinite(v) && mt::Vec3Length(v) < kStopDeadSpeed) {
        // Once as it comes to rest: taken again every step the velocity
        // fights the blocked tyres' grip, whose push then rocks the standing
        // car into a growing roll.
        if (!m_stoppedDead) chassis->SetLinearVelocity({0.0f, 0.0f, 0.0f, 0.0f});
        m_stoppedDead = true;
    } else {
        m_stoppedDead = false;
    }
    // Read again after the possible stop, so the object reports the velocity the body really has.
    velocity = xgs::havok::FromPhysics(chassis->GetLinearVelocity());
    velocity.w = 1.0f;
}

// Prepares the dust factory's inputs just before the manager calls it, then feeds the driving
// vibration. Between emissions m_skid keeps its last value, which the skid sound goes on using.
void VehicleCarDefault::UpdateWheelEffects() {
    const xgs::havok::VehicleInstance* kit = GetVehicleKit();
    const pal::physics::RigidBody* chassis = GetChassisBody();
    if (!kit || !chassis) return;
    // The manager emits in the step its counter reaches the interval: the
    // dust's speed and skid are gathered for that step.
    if (m_wheelEffects.stepCounter + 1 >= m_wheelEffects.interval) {
        float skid = 0.0f;
        const xgs::havok::TyremarksInfo* marks = kit->tyreMarks.get();
        for (size_t e = 0; e < m_wheelEffects.entries.size() && e < m_markSlots.size(); ++e) {
            const int32_t wheel = m_wheelEffects.entries[e].wheel;
            if (!marks || wheel < 0 || static_cast<size_t>(wheel) >= marks->wheels.size()) continue;
            const xgs::havok::TyremarksInfo::TyremarksWheel& ring = marks->wheels[static_cast<size_t>(wheel)];
            if (ring.written <= 0 || marks->numPoints <= 0) continue;
            // The newest point lies one before the write position and wraps round: with 8 points
            // and position 0 it is 7.
            const int32_t slot = (ring.currentPosition + marks->numPoints - 1) % marks->numPoints;
            const xgs::havok::TyremarksInfo::TyremarkPoint& point = ring.points[static_cast<size_t>(slot)];
            MarkSeen& seen = m_markSlots[e];
            // A new point: its slot, or its place, differs from the last one seen.
            if (seen.slot == slot && seen.x == point.left.x && seen.z == point.left.z) continue;
            seen = {slot, point.left.x, point.left.z};
            skid = std::max(skid, std::clamp(point.strength, 0.0f, 1.0f));
        }
        m_skid = skid;
        Vector v = xgs::havok::FromPhysics(chassis->GetLinearVelocity());
        const int32_t node = GetChassisNode();
        const std::vector<tpm::InstanceNode>& nodes = Model().Nodes().nodes;
        Vector up = node >= 0 && static_cast<size_t>(node) < nodes.size() ? nodes[static_cast<size_t>(node)].world.GetRow(1)
                                                                            : GetWorld().GetRow(1);
        up.w = 0.0f;
        if (mt::Vec3Normalize(up) <= 0.0f) up = {0.0f, 1.0f, 0.0f, 0.0f};
        // Takes out the part along the car's up axis, so falling or bouncing raises no dust.
        v = mt::Vec3Sub(v, mt::Vec3Scale(up, mt::Vec3Dot(v, up)));
        float l = CarFinite(v) ? mt::Vec3Length(v) : 0.0f;
        Vector d = v;
        // A standing car gets speed 0 and a zero direction rather than a normalised zero vector.
        if (!(l > 0.0f) || mt::Vec3Normalize(d) <= 0.0f) {
            l = 0.0f;
            d = {0.0f, 0.0f, 0.0f, 0.0f};
        }
        m_effectFactory.horizontalSpeed = l;
        m_effectFactory.skid = m_skid;
        m_effectFactory.direction = d;
        m_effectFactory.interval = m_wheelEffects.interval;
    }
    m_wheelEffects.Update(kit->wheelsInfo, *this);
    const float b = std::max(GetSpeedRatio(), m_skid);
    // Driving only raises the feedback, and by itself to no more than 0.2: a level of 0.5 gives at
    // least 0.1. A stronger shake from damage is left untouched.
    feedback[0] = std::min(1.0f, std::max(feedback[0], 0.2f * b));
    feedback[1] = std::clamp(feedback[1], 0.0f, 1.0f);
}

void VehicleCarDefault::UpdateModel() {
    // Without a kit there is nothing to take wheels or engine from, but the seat sounds still play
    // so that riders can be heard leaving a wreck.
    if (m_wrecked || !m_built || !GetVehicleKit()) {
        VehicleBase::UpdateModel();
        VehicleSeHelper::PlaySeatChangeSe(*this, sounds, kSeEnter, kSeLeave);
        return;
    }
    SyncFromChassis();
    UpdateWheelNodes();
    UpdateDrivingSounds();
    water.Update(sounds, waterState, GetChassisBody());
    // Moves this step's water bit to the place of the last step's, so it must come after
    // water.Update. That call sees 1 on entering, 3 while staying in, 2 in the step after leaving
    // and 0 when dry.
    waterState = static_cast<uint8_t>((waterState & 1) * 2);
    VehicleSeHelper::PlaySeatChangeSe(*this, sounds, kSeEnter, kSeLeave);
}

void VehicleCarDefault::UpdateDrivingSounds() {
    const xgs::havok::VehicleInstance* kit = GetVehicleKit();
    // Another kind of gearbox has no kept rpm; pitch and rpm then stay 0, and the engine sound
    // goes off.
    const auto* gearbox = kit ? dynamic_cast<const CarTransmission*>(kit->transmission.get()) : nullptr;
    float p = 0.0f;
    float R = 0.0f;
    if (gearbox && kit->engine) {
        const xgs::havok::VehicleEngine& engine = *kit->engine;
        const xgs::havok::VehicleTransmissionOutput& state = kit->transmissionState;
        const std::vector<float>& gears = gearbox->gearsRatio;
        float r = 0.0f;
        if (state.isReversing) {
            r = gearbox->reverseGearRatio;
        } else if (!gears.empty()) {
            // A negative gear is taken as the first and one past the end as the last.
            r = gears[std::min(static_cast<size_t>(std::max<int8_t>(state.currentGear, 0)), gears.size() - 1)];
        }
        const float g = gears.empty() ? 0.0f : gears.back();
        R = gearbox->keptRpm;
        // The mean of the rpm ranges up to the maximum and up to the optimum, related to the top
        // gear.
        const float span = g != 0.0f ? ((engine.maxRPM - engine.minRPM) + (engine.optRPM - engine.minRPM)) / 2.0f / g
                                     : 0.0f;
        // With 1000 as minimum, 5000 as optimum, 7000 as maximum and a top gear of 1 the span is
        // 5000. At 3500 rpm a gear of ratio 2 gives 2 x 2500 / 2 / 5000 = 0.5, and the top gear
        // gives 1.
        if (r != 0.0f && span != 0.0f) p = 2.0f * std::max(R - engine.minRPM, 0.0f) / r / span;
        if (!std::isfinite(p)) p = 0.0f;
    }
    const float v = GetSpeedRatio();
    m_engineLevel = SmoothLevel(m_engineLevel, v, kEngineLevelFall);
    const bool seated = !seats.empty() && seats[0].occupant != nullptr;
    // A driver starts the engine sound; it then goes on after he leaves, until the rpm is 0.
    m_engineRunning = (m_engineRunning || seated) && R != 0.0f;
    // Halves the distance in each step, so a gear change glides: from 0 towards 1 it goes 0.5,
    // 0.75, and so on.
    m_enginePitch = (p + m_enginePitch) * 0.5f;
    const float curve = LevelCurve(m_engineLevel, m_drivingCurve[0], m_drivingCurve[1]);
    const Vector at = GetPosition();

    VehicleSePlayRequest engine;
    engine.pitchScale = m_enginePitch;
    engine.volumeScale = curve;
    engine.on = m_engineRunning && curve > 0.001f;
    engine.position = at;
    sounds.Update(engine, kSeEngine, 0, false);
    VehicleSePlayRequest idle;
    // The idle sound fades out by as much as the driving sound fades in, and it needs someone in
    // seat 0.
    idle.volumeScale = std::max(0.0f, 1.0f - curve);
    idle.on = seated;
    idle.position = at;
    sounds.Update(idle, kSeIdle, 0, false);

    // Any skid starts at the minimum volume: skid 0.5 at ratio 0.8 with a minimum of 0.25 gives
    // 0.5 x 0.8 x 0.75 + 0.25 = 0.55. No skid aims at silence.
    const float target = m_skid != 0.0f ? m_skid * v * (1.0f - m_skidMinVolume) + m_skidMinVolume : 0.0f;
    m_skidVolume = SmoothLevel(m_skidVolume, target, m_skidLerp);
    VehicleSePlayRequest skid;
    skid.pitchScale = m_skidVolume * 0.48f + 0.85f;
    skid.volumeScale = m_skidVolume;
    skid.on = m_skidVolume != 0.0f;
    skid.position = at;
    sounds.Update(skid, kSeSkid, 0, false);
}

// ---- Water, damage and the wreck ----

bool VehicleCarDefault::OnMessage(uint32_t code, void* payload) {
    if (code != GameObjectMessage::WaterNotice) return VehicleBase::OnMessage(code, payload);
    const auto* notice = static_cast<const WaterNoticeInfo*>(payload);
    pal::physics::RigidBody* chassis = GetChassisBody();
    // A notice for another of the car's bodies, or for a wreck, is taken as handled but changes
    // nothing.
    if (durability <= 0.0f || !notice || !chassis || notice->body != chassis) return true;
    // Set again by each notice; UpdateModel shifts it on, so it has to be renewed every step the
    // car is in water.
    waterState |= 1;
    const Vector at = xgs::havok::FromPhysics(chassis->GetPosition());
    float up = 1.0f;
    // The height counts by how upright the car is: 1 standing, 0 on its side, -1 on its roof,
    // where the point lies below the chassis. With the flag off the point stays straight above.
    if (submergeAlongUp) up = pal::physics::Rotate(chassis->GetRotation(), {0.0f, 1.0f, 0.0f, 0.0f}).y;
    // The submerge point under the surface drowns the car; the peer that
    // decides its damage sends it.
    if (at.y + submergeHeight * up <= notice->height && HasDamageAuthority()) {
        DamageInfo damage;
        MakeSinkDamageInfo(damage, notice, at, maxDurability, this);
        DeliverMessage(DamageInfo::kMessage, &damage);
    }
    return true;
}

// Feedback and impact sounds are for a car that is not yet wrecked; the base reaction runs in
// either case.
void VehicleCarDefault::OnDamageReaction(DamageInfo& damage) {
    if (!m_wrecked) {
        float k = 1.0f;
        if (damage.attackerTeam == -1) {
            // Its own damage (the water, its destruction) shakes as hard as
            // it hurts and makes no impact sound.
            k = maxDurability > 0.0f ? std::clamp(damage.amount, 0.0f, maxDurability) / maxDurability : 1.0f;
        } else {
            // Damage with a radius shakes in full, a direct hit with a fifth of that.
            k = damage.radius > 0.000001f ? 1.0f : 0.2f;
            VehicleSeHelper::PlayImpactSe(sounds, kSeLightImpact, kSeHeavyImpact, damage, maxDurability, nullptr);
        }
        AddFeedback(k, k);
        // Starts the wreck before the base class reacts, so that it already finds the kit
        // released.
        if (durability <= 0.0f) BeginWreck();
    }
    VehicleBase::OnDamageReaction(damage);
}

// Both callers test the flag first, so this runs once per car. Sounds and listeners go before the
// kit does, and after that the ragdoll alone moves the bodies.
void VehicleCarDefault::BeginWreck() {
    m_wrecked = true;
    m_wreckTime = 0.0f;
    sounds.StopAll();
    m_listeners.clear();
    contactSound.DetachAll();
    if (GetVehicleKit()) {
        ReleaseVehicleKit();
        // With the kit gone, bodies still asleep would hang where they are, so all are woken.
        Ragdoll().ActivateAllBodies();
    }
    // From here the wreck's own contact record serves the impact sounds in place of contactSound,
    // if the parameter file has an entry for it.
    if (m_ragdollContact) RagdollController::SetupContactSound(&m_wreckContact, &Ragdoll(), m_ragdollContact);
    SendDeadNote();
}

