/*
 * Computes the parts of a vehicle's step, from steering, gears, engine and brakes to suspension,
 * air forces, spin damping, wheel ray casts and tyre marks. The transmission derives an engine
 * speed from wheel spin, the engine turns that speed into torque, and the transmission passes the
 * vehicle's torque on to the wheels. The casts fill contact records of the kind that suspension
 * and tyre marks read. Gear and clutch countdown, blocking times and tyre-mark rings carry over
 * between calls.
 */
#include "animation_physics/physics/VehicleComponents.h"

#include <algorithm>
#include <cmath>

#include "animation_physics/physics/PhysicsCommon.h"
#include "animation_physics/physics/VehicleMath.h"
#include "animation_physics/physics/VehicleInstance.h"
#include "platform/physics/Body.h"
#include "platform/physics/World.h"

namespace xgs::havok {

namespace {

using namespace vehicle_math;

constexpr float kTwoPi = 6.2831855f;
constexpr float kRpmPerRadian = 60.0f / kTwoPi;

float FiniteOr(float v, float fallback = 0.0f) { return std::isfinite(v) ? v : fallback; }
float Lerp(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }

// The closest hit that is neither the chassis nor a phantom.
class WheelRayCollector final : public pal::physics::ClosestRayHitCollector {
public:
    explicit WheelRayCollector(const pal::physics::WorldObject* skip) : m_skip(skip) {}
    void AddRayHit(const pal::physics::RayHit& hit) override {
        // Rejected hits never reach the base collector, so a phantom in front of the ground does
        // not hide it.
        if (!hit.object || hit.object == m_skip || hit.object->IsPhantom()) return;
        ClosestRayHitCollector::AddRayHit(hit);
    }

private:
    const pal::physics::WorldObject* m_skip;
};

}  // namespace

// ---- Steering ----

void VehicleSteering::CalcSteering(const VehicleInstance& vehicle, const VehicleDriverInputOutput& input,
                                   float& mainAngle, std::vector<float>& wheelAngles) const {
    const float speed = std::fabs(FiniteOr(vehicle.GetVelocityForward()));
    float factor = 1.0f;
    // Above the limit the angle shrinks with the square of the speed: a limit of 20 and a speed of
    // 40 give a factor of 0.25. A limit of 0 or less turns this off.
    if (maxSpeedFullSteeringAngle > 0.0f && speed > maxSpeedFullSteeringAngle) {
        const float ratio = maxSpeedFullSteeringAngle / speed;
        factor = ratio * ratio;
    }
    mainAngle = std::clamp(FiniteOr(input.steeringWheelInput), -1.0f, 1.0f) * maxSteeringAngle * factor;
    wheelAngles.assign(static_cast<size_t>(vehicle.GetNumWheels()), 0.0f);
    for (size_t w = 0; w < wheelAngles.size() && w < doesWheelSteer.size(); ++w)
        if (doesWheelSteer[w]) wheelAngles[w] = mainAngle;
}

// ---- Transmission ----

float VehicleTransmission::CurrentGearRatio(const VehicleTransmissionOutput& state) const {
    if (state.isReversing) return -reverseGearRatio;
    if (gearsRatio.empty()) return 0.0f;
    // An out-of-range gear is brought to the nearest real one, so the index is valid for any
    // state.
    const size_t gear = std::min(static_cast<size_t>(std::max<int8_t>(state.currentGear, 0)), gearsRatio.size() - 1);
    return gearsRatio[gear];
}

// Averages the driven wheels' spin, weighted by torque share, and scales it by both ratios. Spins
// of 90 and 110 rad/s at shares of 0.5 average 100, or about 955 rpm; a primary ratio of 4 and a
// gear ratio of 2 make that about 7639.
float VehicleTransmission::CalcTransmissionRPM(const VehicleInstance& vehicle,
                                               const VehicleTransmissionOutput& state) const {
    float weighted = 0.0f, weights = 0.0f;
    const size_t n = vehicle.wheelsInfo.size();
    for (size_t w = 0; w < n; ++w) {
        const float share = w < wheelsTorqueRatio.size() ? wheelsTorqueRatio[w] : 0.0f;
        if (share <= 0.0f) continue;
        weighted += share * vehicle.wheelsInfo[w].spinVelocity;
        weights += share;
    }
    // An undriven vehicle shows the mean spin of all its wheels.
    if (weights <= 0.0f) {
        for (size_t w = 0; w < n; ++w) weighted += vehicle.wheelsInfo[w].spinVelocity;
        weights = static_cast<float>(n);
    }
    if (weights <= 0.0f) return 0.0f;
    const float wheelRpm = weighted / weights * kRpmPerRadian;
    return FiniteOr(std::fabs(wheelRpm * primaryTransmissionRatio * CurrentGearRatio(state)));
}

void VehicleTransmission::CalcTransmission(float dt, const VehicleInstance& vehicle, VehicleTransmissionOutput& out) {
    const size_t n = vehicle.wheelsInfo.size();
    out.wheelsTransmittedTorque.assign(n, 0.0f);
    const bool reversing = vehicle.filteredInput.tryingToReverse;
    // Changing direction cancels a running clutch delay, so torque is not held back by a shift
    // made in the other direction.
    if (reversing != out.isReversing) out.clutchDelayCountdown = 0.0f;
    out.isReversing = reversing;
    const int32_t lastGear = static_cast<int32_t>(gearsRatio.size()) - 1;
    if (reversing || lastGear < 0) {
        // Leaving reverse therefore starts again from the first gear in the list.
        out.currentGear = 0;
    } else {
        out.currentGear = static_cast<int8_t>(std::clamp<int32_t>(out.currentGear, 0, lastGear));
        const float shown = CalcTransmissionRPM(vehicle, out);
        // While the countdown runs no shift is considered. With a delay of 0.12 and dt 0.05, the
        // shifting call and the next two (0.07, then 0.02 left) pass no torque; the one after that
        // passes it again.
        if (out.clutchDelayCountdown > 0.0f) {
            out.clutchDelayCountdown -= dt;
        } else if (shown > upshiftRPM && out.currentGear < lastGear) {
            ++out.currentGear;
            out.clutchDelayCountdown = clutchDelayTime;
        } else if (shown < downshiftRPM && out.currentGear > 0) {
            --out.currentGear;
            out.clutchDelayCountdown = clutchDelayTime;
        }
    }
    out.delayed = out.clutchDelayCountdown > 0.0f;
    // Computed again because a shift above changes the ratio and thus the speed the engine sees.
    out.transmissionRPM = CalcTransmissionRPM(vehicle, out);
    out.mainTransmittedTorque =
        out.delayed ? 0.0f : FiniteOr(vehicle.torque * primaryTransmissionRatio * CurrentGearRatio(out));
    for (size_t w = 0; w < n && w < wheelsTorqueRatio.size(); ++w)
        out.wheelsTransmittedTorque[w] = out.mainTransmittedTorque * wheelsTorqueRatio[w];
}

// Picks the ratio that puts the engine at maxRPM when the wheels roll at topSpeed in top gear: for
// 50, a radius of 0.4, 6000 rpm and a top gear of 1, about 5.01.
float VehicleTransmission::CalculatePrimaryTransmissionRatio(float topSpeed, float wheelRadius, float maxRPM,
                                                             float topGearRatio) {
    // The kit's formula: the top speed to miles per hour and back to metres
    // per second by slightly different factors.
    const float v = topSpeed * 3.6f / 1.605f;
    const float wheelRpm = (v * 1.609f / 3.6f / wheelRadius) * 60.0f / kTwoPi;
    const float ratio = maxRPM / wheelRpm / topGearRatio;
    // A zero top speed or top gear ratio divides to infinity and gives 0.
    return std::isfinite(ratio) ? ratio : 0.0f;
}

// ---- Engine ----

float VehicleEngine::TorqueFactorAt(float r) const {
    // Linear up to 1 at optRPM, then linear to the factor at maxRPM. With minRPM 1000, optRPM 5000
    // and a factor of 0.8 at minRPM, 3000 gives 0.9. Lerp clamps, so speeds outside the range take
    // the end values.
    if (r <= optRPM) {
        const float span = optRPM - minRPM;
        return Lerp(torqueFactorAtMinRPM, 1.0f, span > 0.0f ? (r - minRPM) / span : 1.0f);
    }
    const float span = maxRPM - optRPM;
    return Lerp(1.0f, torqueFactorAtMaxRPM, span > 0.0f ? (r - optRPM) / span : 1.0f);
}

float VehicleEngine::ResistanceFactorAt(float r) const {
    if (r <= optRPM) {
        const float span = optRPM - minRPM;
        return Lerp(resistanceFactorAtMinRPM, resistanceFactorAtOptRPM, span > 0.0f ? (r - minRPM) / span : 1.0f);
    }
    const float span = maxRPM - optRPM;
    return Lerp(resistanceFactorAtOptRPM, resistanceFactorAtMaxRPM, span > 0.0f ? (r - optRPM) / span : 1.0f);
}

void VehicleEngine::CalcEngineInfo(const VehicleDriverInputOutput& input, const VehicleTransmissionOutput& transmission,
                                   float& rpmOut, float& torqueOut, float& resistanceOut) const {
    float r = transmission.transmissionRPM;
    // Written as a negation so that NaN also becomes minRPM.
    if (!(r >= minRPM)) r = minRPM;
    const float accelerator = std::clamp(FiniteOr(input.acceleratorPedalInput), 0.0f, 1.0f);
    rpmOut = r;
    // The limiter: nothing drives at or above maxRPM.
    torqueOut = r >= maxRPM ? 0.0f : maxTorque * accelerator * TorqueFactorAt(r);
    // Engine drag fades as the pedal goes down: none at full throttle, all of it with the pedal
    // up. Unlike the torque, it is not cut at maxRPM.
    resistanceOut = maxTorque * ResistanceFactorAt(r) * (1.0f - accelerator);
}

// ---- Brake ----

void VehicleBrake::CalcBreakingInfo(float dt, const VehicleDriverInputOutput& input, std::vector<float>& torques,
                                    std::vector<uint8_t>& isFixed) {
    // The caller's size of torques sets the wheel count; resizing blockingTime keeps the times
    // already gathered.
    const size_t n = torques.size();
    isFixed.assign(n, 0);
    blockingTime.resize(n, 0.0f);
    const float pedal = std::clamp(FiniteOr(input.brakePedalInput), 0.0f, 1.0f);
    for (size_t w = 0; w < n; ++w) {
        const WheelBrakingProperties props =
            w < wheelBrakingProperties.size() ? wheelBrakingProperties[w] : WheelBrakingProperties{};
        torques[w] = pedal * props.maxBreakingTorque;
        const bool held = pedal > props.minPedalInputToBlock;
        // Letting the pedal fall to the threshold or below starts the count again from 0.
        blockingTime[w] = held ? blockingTime[w] + dt : 0.0f;
        // A hair of slack: sixty steps of 1/60 s sum to a float a little
        // under one second.
        const bool blocked = held && blockingTime[w] + 1e-4f >= wheelsMinTimeToBlock;
        // The handbrake locks its wheels at once, without the blocking time.
        isFixed[w] = (blocked || (input.handbrakeOn && props.isConnectedToHandbrake)) ? 1 : 0;
    }
}

// ---- Suspension ----

void VehicleSuspension::CalcSuspension(const VehicleInstance& vehicle, std::vector<float>& forces) const {
    const size_t n = vehicle.wheelsInfo.size();
    forces.assign(n, 0.0f);
    const pal::physics::RigidBody* chassis = vehicle.GetChassis();
    const float mass = chassis ? chassis->GetMass() : 0.0f;
    for (size_t w = 0; w < n; ++w) {
        const VehicleWheelCollisionOutput& contact = vehicle.wheelsInfo[w].contact;
        if (!contact.hasContact) continue;
        const SuspensionWheelParameters p = w < wheelParams.size() ? wheelParams[w] : SuspensionWheelParameters{};
        const WheelSpringSuspensionParameters s =
            w < wheelSpringParams.size() ? wheelSpringParams[w] : WheelSpringSuspensionParameters{};
        // A length of 0.5, now 0.4, with strength 50 and scaling 1 gives a spring term of 5. A
        // closing speed of -0.2, meaning compression, with damping 3 gives -0.6, so subtracting it
        // raises the sum to 5.6 before the mass.
        const float compression = p.length - contact.currentSuspensionLength;
        const float spring = s.strength * compression * contact.suspensionScalingFactor;
        const float closing = contact.suspensionClosingSpeed;
        const float damping = (closing < 0.0f ? s.dampingCompression : s.dampingRelaxation) * closing;
        // Clamped at 0 so the suspension can push the chassis but never pull it down.
        forces[w] = std::max(0.0f, FiniteOr((spring - damping) * mass));
    }
}

// ---- Aerodynamics and damper ----

void VehicleAerodynamics::CalcAerodynamics(const VehicleInstance& vehicle, Vector& force) const {
    const pal::physics::RigidBody* chassis = vehicle.GetChassis();
    if (!chassis) {
        force = {0.0f, 0.0f, 0.0f, 0.0f};
        return;
    }
    const float speed = FiniteOr(vehicle.GetVelocityForward());
    const float pressure = 0.5f * airDensity * frontalArea * speed;
    // One signed and one absolute speed make drag oppose motion in both directions, while lift
    // squares the speed and keeps its sign. Density 1.3, area 2, speed 10 and a drag coefficient
    // of 0.5 give 65 backwards.
    const Vector drag = Scale(vehicle.GetChassisForwardWs(), -pressure * dragCoefficient * std::fabs(speed));
    const Vector lift = Scale(vehicle.GetChassisUpWs(), pressure * liftCoefficient * speed);
    force = Add(Add(drag, lift), Scale(extraGravityws, chassis->GetMass()));
}

Vector VehicleVelocityDamper::DampAngularVelocity(float dt, const Vector& angular) const {
    const float spin = std::sqrt(Dot(angular, angular));
    const float damping = spin > collisionThreshold ? collisionSpinDamping : normalSpinDamping;
    // The floor at 0 lets a long step stop the spin but not reverse it: damping 4 over 0.05 keeps
    // 0.8 of it, over 0.5 keeps none.
    return Scale(angular, std::max(0.0f, 1.0f - damping * dt));
}

// ---- Wheel collide ----

void VehicleWheelCollide::CollideWheels(float, const VehicleInstance& vehicle, const pal::physics::World& world,
                                        std::vector<VehicleWheelCollisionOutput>& out) {
    const int32_t n = vehicle.GetNumWheels();
    out.resize(static_cast<size_t>(n));
    for (int32_t w = 0; w < n; ++w) {
        VehicleWheelCollisionOutput& wheel = out[static_cast<size_t>(w)];
        pal::physics::RayHit hit;
        const bool touched = inWorld && CastSingleWheel(vehicle, w, world, hit);
        GetCollisionOutputFromCastResult(vehicle, w, touched ? &hit : nullptr, wheel);
        WheelCollideCallback(vehicle, w, wheel);
    }
}

bool VehicleWheelCollide::CastSingleWheel(const VehicleInstance& vehicle, int32_t wheel,
                                          const pal::physics::World& world, pal::physics::RayHit& hit) const {
    if (wheel < 0 || wheel >= vehicle.GetNumWheels()) return false;
    const size_t w = static_cast<size_t>(wheel);
    // The ray runs to the tread of a fully extended wheel. Both wheelParams lists must have an
    // entry for the wheel.
    const float reach = vehicle.suspension->wheelParams[w].length + vehicle.data->wheelParams[w].radius;
    const Vector from = vehicle.HardpointWs(wheel);
    const Vector to = Point(Add(from, Scale(vehicle.SuspensionDirectionWs(wheel), reach)));
    WheelRayCollector collector(vehicle.GetChassis());
    world.CastRay({ToPhysics(from), ToPhysics(to), filterInfo}, collector);
    if (!collector.HasHit()) return false;
    hit = collector.GetHit();
    return true;
}

// Describes a wheel hanging free: suspension at full length, contact point at the hardpoint,
// normal against the suspension direction. A wheel number out of range leaves the defaults.
void VehicleWheelCollide::NoContact(const VehicleInstance& vehicle, int32_t wheel, VehicleWheelCollisionOutput& out) {
    out = VehicleWheelCollisionOutput{};
    if (wheel < 0 || wheel >= vehicle.GetNumWheels()) return;
    const Vector direction = vehicle.SuspensionDirectionWs(wheel);
    out.contactPoint = vehicle.HardpointWs(wheel);
    out.contactNormal = Scale(direction, -1.0f);
    out.currentSuspensionLength = vehicle.suspension->wheelParams[static_cast<size_t>(wheel)].length;
    out.suspensionClosingSpeed = 0.0f;
    out.suspensionScalingFactor = 1.0f;
}

void VehicleWheelCollide::GetCollisionOutputFromCastResult(const VehicleInstance& vehicle, int32_t wheel,
                                                           const pal::physics::RayHit* hit,
                                                           VehicleWheelCollisionOutput& out) {
    const Vector normal = hit ? FromPhysics(hit->normal) : Vector{};
    // A hit without a usable fraction or normal counts as none, which keeps NaN out of the
    // suspension forces.
    if (!hit || !std::isfinite(hit->fraction) || !std::isfinite(Dot(normal, normal)) || Dot(normal, normal) <= 0.0f) {
        NoContact(vehicle, wheel, out);
        return;
    }
    const size_t w = static_cast<size_t>(wheel);
    const float length = vehicle.suspension->wheelParams[w].length;
    const float radius = vehicle.data->wheelParams[w].radius;
    const Vector from = vehicle.HardpointWs(wheel);
    const Vector direction = vehicle.SuspensionDirectionWs(wheel);
    // The fraction is of the whole ray: 0.75 of length 0.5 plus radius 0.3 is 0.6, leaving a
    // suspension length of 0.3.
    const float distance = hit->fraction * (length + radius);
    out = VehicleWheelCollisionOutput{};
    out.hasContact = true;
    out.contactPoint = Point(Add(from, Scale(direction, distance)));
    out.contactNormal = {normal.x, normal.y, normal.z, 0.0f};
    out.contactObject = hit->object;
    out.contactBody = hit->object && !hit->object->IsPhantom() ? static_cast<pal::physics::RigidBody*>(hit->object)
                                                               : nullptr;
    out.contactPath = hit->path;
    out.contactShapeKey = hit->path.Leaf();
    out.currentSuspensionLength = std::clamp(distance - radius, 0.0f, length);
    const float clipping = vehicle.data->normalClippingAngleCos;
    const float denominator = Dot(out.contactNormal, direction);
    // The product is -1 when the surface faces the suspension squarely and nears 0 as it turns
    // edge-on. Past the limit the scale is held at its cap, 10 for a limit of 0.1, so a positive
    // limit keeps the division below bounded.
    if (denominator >= -clipping) {
        out.suspensionScalingFactor = clipping > 0.0f ? 1.0f / clipping : 1.0f;
        out.suspensionClosingSpeed = 0.0f;
        return;
    }
    out.suspensionScalingFactor = -1.0f / denominator;
    const Vector chassis = vehicle.GetChassisVelocityAt(out.contactPoint);
    const Vector ground = BodyVelocityAt(out.contactBody, out.contactPoint);
    const Vector relative{chassis.x - ground.x, chassis.y - ground.y, chassis.z - ground.z, 0.0f};
    // Negative while chassis and ground approach, the sign CalcSuspension takes for compression.
    // Taking off the ground's velocity means that riding on a moving body does not count as
    // closing.
    out.suspensionClosingSpeed = Dot(out.contactNormal, relative) * out.suspensionScalingFactor;
}

void VehicleWheelCollide::WheelCollideCallback(const VehicleInstance&, int32_t, VehicleWheelCollisionOutput&) {}

// ---- Tyre marks ----

TyremarksInfo::TyremarksInfo(int32_t wheelCount, int32_t pointsPerWheel, float minEnergy, float maxEnergy)
    : minTyremarkEnergy(minEnergy), maxTyremarkEnergy(maxEnergy), numPoints(std::max(pointsPerWheel, 1)) {
    // numPoints is at least 1, which the modulo steps on the rings rely on.
    wheels.resize(static_cast<size_t>(std::max(wheelCount, 0)));
    for (TyremarksWheel& wheel : wheels) wheel.points.resize(static_cast<size_t>(numPoints));
}

// Maps energy onto 0 to 1: between limits of 10 and 30, 15 gives 0.25. NaN gives 0, and a maximum
// not above the minimum turns the ramp into a step.
float TyremarksInfo::StrengthOf(float energy) const {
    if (!(energy > minTyremarkEnergy)) return 0.0f;
    if (energy >= maxTyremarkEnergy || maxTyremarkEnergy <= minTyremarkEnergy) return 1.0f;
    return (energy - minTyremarkEnergy) / (maxTyremarkEnergy - minTyremarkEnergy);
}

// Index 0 is the oldest point kept. In a full ring of 4 with currentPosition 1, slot 1 is the
// oldest and i = 3 wraps to slot 0, the newest.
const TyremarksInfo::TyremarkPoint* TyremarksInfo::GetPoint(int32_t wheel, int32_t i) const {
    if (wheel < 0 || static_cast<size_t>(wheel) >= wheels.size()) return nullptr;
    const TyremarksWheel& w = wheels[static_cast<size_t>(wheel)];
    const int32_t kept = w.written;
    if (i < 0 || i >= kept) return nullptr;
    const int32_t oldest = w.written >= numPoints ? w.currentPosition : 0;
    return &w.points[static_cast<size_t>((oldest + i) % numPoints)];
}

void TyremarksInfo::UpdateTyremarksInfo(const VehicleInstance& vehicle) {
    const size_t n = std::min(wheels.size(), vehicle.wheelsInfo.size());
    for (size_t w = 0; w < n; ++w) {
        const VehicleWheelInfo& info = vehicle.wheelsInfo[w];
        if (!info.contact.hasContact) continue;
        TyremarksWheel& ring = wheels[w];
        const Vector centre = info.contact.contactPoint;
        if (ring.written > 0) {
            const int32_t last = (ring.currentPosition + numPoints - 1) % numPoints;
            const TyremarkPoint& previous = ring.points[static_cast<size_t>(last)];
            const Vector mid{(previous.left.x + previous.right.x) * 0.5f, (previous.left.y + previous.right.y) * 0.5f,
                             (previous.left.z + previous.right.z) * 0.5f, 0.0f};
            const Vector moved{centre.x - mid.x, centre.y - mid.y, centre.z - mid.z, 0.0f};
            // A wheel that has barely moved adds nothing, so standing still does not push older
            // marks out.
            if (Dot(moved, moved) < kMinPointDistance * kMinPointDistance) continue;
        }
        const Vector half = Scale(info.spinAxisWs, 0.5f * vehicle.data->wheelParams[w].width);
        TyremarkPoint& point = ring.points[static_cast<size_t>(ring.currentPosition)];
        point.left = {centre.x - half.x, centre.y - half.y, centre.z - half.z, 1.0f};
        point.right = {centre.x + half.x, centre.y + half.y, centre.z + half.z, 1.0f};
        point.strength = StrengthOf(info.skidEnergyDensity);
        // Once the ring is full, the new position is the oldest point and the next to be
        // overwritten, while written stays at numPoints.
        ring.currentPosition = (ring.currentPosition + 1) % numPoints;
        if (ring.written < numPoints) ++ring.written;
    }
}

}  // namespace xgs::havok
