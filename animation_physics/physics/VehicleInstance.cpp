/*
 * Moves a ray-cast car by turning its components' answers into impulses on one rigid body, the
 * chassis. The world's pre-step leads to StepVehicle, which asks for input, wheel contacts,
 * steering, gears, engine, brakes, suspension and air in that order, and stores the per-wheel
 * results in wheelsInfo for the later stages. SolveFriction then works out the tyre impulses from
 * the loads, and UpdateWheelSpins derives the wheels' turning from what the ground took. Init has
 * to succeed before the first step, because it sizes the per-wheel tables that the step indexes.
 */
#include "animation_physics/physics/VehicleInstance.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "animation_physics/physics/VehicleMath.h"
#include "base/text/DebugPrint.h"
#include "platform/physics/World.h"

namespace xgs::havok {

namespace {

using namespace vehicle_math;
namespace ph = pal::physics;

constexpr float kPi = 3.14159265f;
// A wheel's radius for the sums that divide by it.
constexpr float kMinRadius = 0.01f;
// The wheel count a vehicle's data may ask for.
constexpr int32_t kMaxWheels = 64;

// v / |v|, and false (v unchanged) for a vector too short to have a direction.
bool Normalise(Vector& v) {
    const float length = std::sqrt(Dot(v, v));
    // The negated comparison also rejects NaN, which fails every ordering test; the finite check
    // catches lengths that overflowed.
    if (!(length > 1e-6f) || !std::isfinite(length)) return false;
    v = Scale(v, 1.0f / length);
    return true;
}

// Hamilton product: the result turns by b first and then by a, so the parent's rotation goes on
// the left.
ph::Quat Multiply(const ph::Quat& a, const ph::Quat& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Vector Rotated(const ph::Quat& q, const Vector& v) {
    const ph::Vector4 r = ph::Rotate(q, {v.x, v.y, v.z, 0.0f});
    return {r.x, r.y, r.z, 0.0f};
}

// Brings an angle into -pi..pi. For 4 the sum 7.142 leaves 0.858 after fmod, and the result is
// -2.283, the same direction. fmod keeps the sign of its argument, hence the added turn for
// negative remainders.
float WrapAngle(float a) {
    if (!std::isfinite(a)) return 0.0f;
    a = std::fmod(a + kPi, 2.0f * kPi);
    if (a < 0.0f) a += 2.0f * kPi;
    return a - kPi;
}

template <typename T>
void SizeTable(std::vector<T>& table, size_t n, const char* name) {
    // A short table is reported and filled with value-initialised entries: structs get their
    // member defaults, plain numbers get 0, so a wheel missing from doesWheelSteer does not steer
    // and one missing from wheelsTorqueRatio gets no torque. A longer table is cut without a
    // message.
    if (table.size() < n) tpk::DebugPrint("VehicleInstance::Init( %s has %d of %d wheels : defaults )\n", name,
                                          static_cast<int>(table.size()), static_cast<int>(n));
    table.resize(n);
}

}  // namespace

// One tyre in the friction solve: its heading and side along the ground,
// its levers (plain, and shortened by the torque factors) and the model's
// response to a unit impulse along each, its limits and its impulses.
struct VehicleInstance::FrictionRow {
    size_t wheel = 0;
    // turnForward and turnSide are the changes of angular velocity that a unit impulse along
    // heading or side causes; ground is the velocity of the surface at the contact.
    Vector heading, side, lever, leverForward, leverSide, turnForward, turnSide, ground;
    float kForward = 0.0f, kSide = 0.0f;
    // These four are impulses over the whole step (force times dt), so they compare directly with
    // forwardImpulse and sideImpulse.
    float drive = 0.0f, brakeLimit = 0.0f, grip = 0.0f, slide = 0.0f;
    // The contact velocities the solve aims for, 0 unless positional friction is on.
    float targetForward = 0.0f, targetSide = 0.0f;
    float forwardImpulse = 0.0f, sideImpulse = 0.0f;
    bool sliding = false;
};

VehicleInstance::VehicleInstance(ph::RigidBody* chassis) : m_chassis(chassis) {}

// Leaves the holder first, so that it does not call the pre-step of a destroyed vehicle.
VehicleInstance::~VehicleInstance() { RemoveFromWorld(); }

// Checks the parts before it changes anything, so a failed call leaves the tables as they were.
// deviceStatus and tyreMarks are not required. A repeated call resets wheel state, gear state and
// blocking times.
bool VehicleInstance::Init() {
    if (!m_chassis) {
        tpk::DebugPrint("VehicleInstance::Init( no chassis )\n");
        return false;
    }
    const struct {
        const void* part;
        const char* name;
    } parts[] = {{data.get(), "data"},
                 {driverInput.get(), "driver input"},
                 {steering.get(), "steering"},
                 {engine.get(), "engine"},
                 {transmission.get(), "transmission"},
                 {brake.get(), "brake"},
                 {suspension.get(), "suspension"},
                 {aerodynamics.get(), "aerodynamics"},
                 {velocityDamper.get(), "velocity damper"},
                 {wheelCollide.get(), "wheel collide"}};
    for (const auto& part : parts) {
        if (part.part) continue;
        tpk::DebugPrint("VehicleInstance::Init( no %s )\n", part.name);
        return false;
    }
    // The count is clamped rather than refused: 70 becomes 64 and -3 becomes 0. With 0 wheels Init
    // still succeeds, but StepVehicle returns at once because wheelsInfo is empty.
    if (data->numWheels < 0 || data->numWheels > kMaxWheels) {
        tpk::DebugPrint("VehicleInstance::Init( %d wheels : %d kept )\n", data->numWheels,
                        std::clamp(data->numWheels, 0, kMaxWheels));
        data->numWheels = std::clamp(data->numWheels, 0, kMaxWheels);
    }
    const size_t n = static_cast<size_t>(data->numWheels);
    SizeTable(data->wheelParams, n, "the data");
    SizeTable(steering->doesWheelSteer, n, "the steering");
    SizeTable(transmission->wheelsTorqueRatio, n, "the transmission");
    SizeTable(brake->wheelBrakingProperties, n, "the brake");
    SizeTable(suspension->wheelParams, n, "the suspension");
    SizeTable(suspension->wheelSpringParams, n, "the springs");
    brake->blockingTime.assign(n, 0.0f);
    // The directions must be unit length, since they are multiplied by suspension lengths to get
    // distances. One without a direction falls back to straight down in chassis space.
    for (VehicleSuspension::SuspensionWheelParameters& p : suspension->wheelParams)
        if (!Normalise(p.directionChassisSpace)) p.directionChassisSpace = Scale(data->chassisUp, -1.0f);
    wheelsInfo.assign(n, VehicleWheelInfo{});
    transmissionState = VehicleTransmissionOutput{};
    transmissionState.wheelsTransmittedTorque.assign(n, 0.0f);
    // Gives the wheels a plausible resting state before the first cast. It has to follow the
    // sizing above, because the helpers index the suspension table.
    for (int32_t w = 0; w < GetNumWheels(); ++w) {
        VehicleWheelInfo& info = wheelsInfo[static_cast<size_t>(w)];
        VehicleWheelCollide::NoContact(*this, w, info.contact);
        info.hardPointWs = HardpointWs(w);
        info.suspensionDirectionWs = SuspensionDirectionWs(w);
        info.currentSuspensionLength = info.contact.currentSuspensionLength;
    }
    return true;
}

void VehicleInstance::AddToWorld(xgs::game::PhysicsWorld* holder) {
    if (!holder) return;
    holder->AddPreStep(this);
    if (wheelCollide) wheelCollide->inWorld = true;
}

void VehicleInstance::RemoveFromWorld() {
    if (xgs::game::PhysicsWorld* holder = GetPreStepHolder()) holder->RemovePreStep(this);
    // The flag is cleared even when no holder is found, so the wheel casts stop in both cases.
    if (wheelCollide) wheelCollide->inWorld = false;
}

void VehicleInstance::PreWorldStep(ph::World& world, float seconds) {
    // A chassis that is in no world, or in another than the one being stepped, is left alone.
    if (m_chassis && m_chassis->GetWorld() == &world) StepVehicle(seconds);
}

// ---- Frames ----

ph::Transform VehicleInstance::GetChassisTransform() const {
    if (!m_chassis) return chassisFrame;
    const ph::Transform body = m_chassis->GetTransform();
    ph::Transform out;
    // chassisFrame is a fixed offset inside the body: its rotation applies first and the body's
    // second, and its origin is carried through the body's transform to match.
    out.rotation = Multiply(body.rotation, chassisFrame.rotation);
    out.translation = ph::TransformPoint(body, chassisFrame.translation);
    return out;
}

Vector VehicleInstance::GetChassisUpWs() const { return Rotated(GetChassisTransform().rotation, data->chassisUp); }
Vector VehicleInstance::GetChassisForwardWs() const {
    return Rotated(GetChassisTransform().rotation, data->chassisForward);
}
Vector VehicleInstance::GetChassisRightWs() const {
    return Rotated(GetChassisTransform().rotation, data->chassisRight);
}

Vector VehicleInstance::GetCenterOfMassWs() const {
    if (!m_chassis) return {0.0f, 0.0f, 0.0f, 1.0f};
    // centerOfMassLocal is in the body's own space, so it goes through the body's transform and
    // not through GetChassisTransform, which would add chassisFrame.
    return FromPhysics(ph::TransformPoint(m_chassis->GetTransform(), ToPhysics(Point(centerOfMassLocal))));
}

Vector VehicleInstance::GetChassisVelocityAt(const Vector& point) const { return BodyVelocityAt(m_chassis.Get(), point); }

// Signed: negative while the chassis rolls backwards. A non-finite velocity reads as 0.
float VehicleInstance::GetVelocityForward() const {
    if (!m_chassis) return 0.0f;
    const float forward = Dot(FromPhysics(m_chassis->GetLinearVelocity()), GetChassisForwardWs());
    return std::isfinite(forward) ? forward : 0.0f;
}

Vector VehicleInstance::HardpointWs(int32_t wheel) const {
    if (wheel < 0 || wheel >= GetNumWheels()) return {0.0f, 0.0f, 0.0f, 1.0f};
    const Vector local = suspension->wheelParams[static_cast<size_t>(wheel)].hardpointChassisSpace;
    // The hardpoint is a point and moves with the chassis, while the suspension direction below is
    // only rotated.
    return FromPhysics(ph::TransformPoint(GetChassisTransform(), ToPhysics(Point(local))));
}

Vector VehicleInstance::SuspensionDirectionWs(int32_t wheel) const {
    if (wheel < 0 || wheel >= GetNumWheels()) return {0.0f, -1.0f, 0.0f, 0.0f};
    return Rotated(GetChassisTransform().rotation,
                   suspension->wheelParams[static_cast<size_t>(wheel)].directionChassisSpace);
}

bool VehicleInstance::IsGrounded() const {
    for (const VehicleWheelInfo& info : wheelsInfo)
        if (info.contact.hasContact) return true;
    return false;
}

// Combines the chassis's present transform with the suspension length, steering and spin stored by
// the last step, so the wheel follows the body even between steps.
void VehicleInstance::CalcCurrentPositionAndRotation(int32_t wheel, Vector& position,
                                                     tpk::mt::Quaternion& rotation) const {
    if (wheel < 0 || wheel >= GetNumWheels()) {
        position = {0.0f, 0.0f, 0.0f, 1.0f};
        rotation = tpk::mt::kIdentityQuaternion;
        return;
    }
    const VehicleWheelInfo& info = wheelsInfo[static_cast<size_t>(wheel)];
    position = Point(Add(HardpointWs(wheel), Scale(SuspensionDirectionWs(wheel), info.currentSuspensionLength)));
    // A positive turn swings the heading from chassis forward towards chassis right.
    const float turn = info.steeringAngle + data->wheelParams[static_cast<size_t>(wheel)].slipAngle;
    const Vector up = GetChassisUpWs();
    const Vector heading =
        Add(Scale(GetChassisForwardWs(), std::cos(turn)), Scale(GetChassisRightWs(), std::sin(turn)));
    // With the default axes, forward +Z and up +Y give -X, which is chassis right.
    const Vector axle = Cross(heading, up);
    // Rolling forward turns the heading down towards -up, about the axle.
    const float c = std::cos(-info.spinAngle), s = std::sin(-info.spinAngle);
    tpk::mt::Matrix frame = tpk::mt::kIdentityMatrix;
    // The rows are the wheel's x, y and z axes: rolling direction, up and axle. After a quarter
    // turn (spinAngle pi/2, c 0, s -1) the first row is -up and the second is the heading.
    frame.SetRow(0, Add(Scale(heading, c), Scale(up, s)));
    frame.SetRow(1, Sub(Scale(up, c), Scale(heading, s)));
    frame.SetRow(2, axle);
    tpk::mt::Quaternion::FromMatrix(rotation, frame);
}

// ---- The step ----

void VehicleInstance::StepVehicle(float dt) {
    // The negated test also stops a NaN dt. An empty wheelsInfo covers a vehicle that Init has not
    // prepared.
    if (!m_chassis || !(dt > 0.0f) || wheelsInfo.empty() || !data) return;
    ph::World* world = m_chassis->GetWorld();
    if (!world) return;
    // Runs before the sleep test below, which needs the filtered input to decide whether to wake
    // the car.
    driverInput->CalcDriverInput(dt, *this, deviceStatus.get(), filteredInput);
    VehicleDriverInputOutput& in = filteredInput;
    // A non-finite input becomes 0 rather than a limit; std::clamp alone would let NaN through
    // into the torques and angles.
    auto clean = [](float v, float lo, float hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : 0.0f; };
    in.acceleratorPedalInput = clean(in.acceleratorPedalInput, 0.0f, 1.0f);
    in.brakePedalInput = clean(in.brakePedalInput, 0.0f, 1.0f);
    in.steeringWheelInput = clean(in.steeringWheelInput, -1.0f, 1.0f);
    if (!m_chassis->IsActive()) {
        // A resting car sleeps until its driver wants it to move; brakes
        // and the handbrake do not wake it.
        const bool wakes = in.acceleratorPedalInput > 0.0f || in.steeringWheelInput != 0.0f;
        if (!wakes) return;
        m_chassis->Activate();
    }
    // Counts simulated steps: those a sleeping chassis skips are not included.
    ++steps;
    const size_t n = wheelsInfo.size();
    for (int32_t w = 0; w < GetNumWheels(); ++w) {
        VehicleWheelInfo& info = wheelsInfo[static_cast<size_t>(w)];
        info.hardPointWs = HardpointWs(w);
        info.suspensionDirectionWs = SuspensionDirectionWs(w);
        info.spinAxisWs = GetChassisRightWs();
        // Suspension length plus radius is where the tyre's underside hangs at full extension: 1.0
        // + 0.4 = 1.4 with the defaults. The ray data is refreshed before the casts so that both
        // use this step's chassis pose.
        const float reach = suspension->wheelParams[static_cast<size_t>(w)].length +
                            data->wheelParams[static_cast<size_t>(w)].radius;
        info.rayEndPointWs = Point(Add(info.hardPointWs, Scale(info.suspensionDirectionWs, reach)));
    }

    wheelCollide->CollideWheels(dt, *this, *world, m_collisions);
    // The second bound allows for a wheel collide subclass that returns fewer results; the wheels
    // beyond them keep their previous contact.
    for (size_t w = 0; w < n && w < m_collisions.size(); ++w) {
        wheelsInfo[w].contact = m_collisions[w];
        wheelsInfo[w].currentSuspensionLength = m_collisions[w].currentSuspensionLength;
    }

    steering->CalcSteering(*this, in, mainSteeringAngle, m_angles);
    for (size_t w = 0; w < n; ++w) wheelsInfo[w].steeringAngle = w < m_angles.size() ? m_angles[w] : 0.0f;

    // The gearbox runs before the engine, so the engine torque it can read from the vehicle is the
    // previous step's. The engine then uses the new transmission RPM, and its torque reaches the
    // wheels one step later.
    transmission->CalcTransmission(dt, *this, transmissionState);
    engine->CalcEngineInfo(in, transmissionState, rpm, torque, resistanceTorque);
    for (size_t w = 0; w < n; ++w)
        wheelsInfo[w].transmittedTorque =
            w < transmissionState.wheelsTransmittedTorque.size() ? transmissionState.wheelsTransmittedTorque[w] : 0.0f;

    m_brakes.assign(n, 0.0f);
    brake->CalcBreakingInfo(dt, in, m_brakes, m_fixed);
    for (size_t w = 0; w < n; ++w) {
        wheelsInfo[w].brakingTorque = m_brakes[w];
        wheelsInfo[w].isFixed = m_fixed[w] != 0;
    }

    std::vector<float>& forces = m_forces;
    suspension->CalcSuspension(*this, forces);
    for (size_t w = 0; w < n; ++w) {
        VehicleWheelInfo& info = wheelsInfo[w];
        info.suspensionForce = forces[w];
        if (!info.contact.hasContact || forces[w] <= 0.0f) continue;
        // The push follows the contact normal, not the suspension direction. A force of 3000 for
        // 1/60 s gives an impulse of 50.
        const Vector impulse = Scale(info.contact.contactNormal, forces[w] * dt);
        m_chassis->ApplyPointImpulse(ToPhysics(impulse), ToPhysics(info.contact.contactPoint));
    }

    const float mass = m_chassis->GetMass();
    const Vector bodyCentre = FromPhysics(m_chassis->GetCenterOfMassInWorld());
    Vector air;
    aerodynamics->CalcAerodynamics(*this, air);
    // A non-finite force is dropped, because one such impulse would spoil the chassis's velocity
    // for good.
    if (FiniteVector(air)) m_chassis->ApplyPointImpulse(ToPhysics(Scale(air, dt)), ToPhysics(Point(bodyCentre)));

    // Gravity pulls at the moved centre of mass: its moment about the body's
    // origin, as a couple.
    const Vector centre = GetCenterOfMassWs();
    const Vector shift = Sub(centre, bodyCentre);
    if (Dot(shift, shift) > 0.0f) {
        // The two opposite impulses cancel as a push and leave a moment alone. With the centre
        // moved 0.3 forward, a mass of 1500 and gravity 9.8, that moment is 0.3 x 1500 x 9.8 =
        // 4410 newton metres.
        const Vector pull = Scale(FromPhysics(world->GetGravity()), mass * m_chassis->GetGravityFactor() * dt);
        m_chassis->ApplyPointImpulse(ToPhysics(pull), ToPhysics(Point(centre)));
        m_chassis->ApplyPointImpulse(ToPhysics(Scale(pull, -1.0f)), ToPhysics(Point(bodyCentre)));
    }

    if (data->extraTorqueFactor != 0.0f && mainSteeringAngle != 0.0f && IsGrounded()) {
        // Mass times the unit inertia makes the factor an acceleration independent of the car's
        // weight: -0.5 at 0.4 radians gives -0.2 radians per second squared. A positive turn about
        // up (+Y) swings +Z towards +X, away from the default right, so a negative factor helps
        // the steering.
        const float yaw = data->extraTorqueFactor * mainSteeringAngle * mass * data->chassisUnitInertiaYaw * dt;
        m_chassis->ApplyAngularImpulse(ToPhysics(Scale(GetChassisUpWs(), yaw)));
    }

    // The tyres' loads, evened out along each axle by the equaliser.
    std::vector<float>& loads = m_loads;
    loads.assign(n, 0.0f);
    for (size_t w = 0; w < n; ++w) {
        if (!wheelsInfo[w].contact.hasContact) continue;
        float sum = 0.0f;
        int32_t count = 0;
        for (size_t o = 0; o < n; ++o) {
            if (!wheelsInfo[o].contact.hasContact || data->wheelParams[o].axle != data->wheelParams[w].axle) continue;
            sum += forces[o];
            ++count;
        }
        const float mean = count > 0 ? sum / static_cast<float>(count) : forces[w];
        // Loads move towards the mean of the axle's touching wheels while their sum stays the
        // same: 3000 and 5000 with an equalizer of 0.5 become 3500 and 4500. A wheel in the air
        // keeps load 0 and does not lower the mean.
        loads[w] = forces[w] + (mean - forces[w]) * std::clamp(data->frictionEqualizer, 0.0f, 1.0f);
    }
    SolveFriction(dt, loads);
    // Must follow SolveFriction: it reads the sliding flag and forward impulse set there, and the
    // chassis velocity after the tyres have acted.
    UpdateWheelSpins(dt);

    // Damping comes last so that it acts on the spin left by all the impulses of this step.
    const Vector spin = velocityDamper->DampAngularVelocity(dt, FromPhysics(m_chassis->GetAngularVelocity()));
    if (FiniteVector(spin)) m_chassis->SetAngularVelocity(ToPhysics(spin));
    if (tyreMarks) tyreMarks->UpdateTyremarksInfo(*this);
}

// Each tyre's impulse along its rolling heading (drive, brake) and across it
// (grip), solved a few passes over the wheels against a model of the chassis
// (its mass, the unit inertias, the torque factors), every tyre limited to
// maxFriction x load and, once beyond that, sliding at friction x load.
void VehicleInstance::SolveFriction(float dt, const std::vector<float>& loads) {
    const float mass = m_chassis->GetMass();
    // The model divides by the mass throughout, so a chassis without a positive one gets no tyre
    // forces.
    if (!(mass > 0.0f)) return;
    const Vector up = GetChassisUpWs(), forward = GetChassisForwardWs(), right = GetChassisRightWs();
    // A unit inertia of 0 yields an inverse of 0: the model then does not turn about that axis at
    // all.
    auto inverse = [&](float unit) { return unit > 0.0f ? 1.0f / (mass * unit) : 0.0f; };
    const float iRoll = inverse(data->chassisUnitInertiaRoll);
    const float iPitch = inverse(data->chassisUnitInertiaPitch);
    const float iYaw = inverse(data->chassisUnitInertiaYaw);
    auto applyInverseInertia = [&](const Vector& l) {
        return Add(Add(Scale(forward, Dot(l, forward) * iRoll), Scale(right, Dot(l, right) * iPitch)),
                   Scale(up, Dot(l, up) * iYaw));
    };
    const Vector centre = GetCenterOfMassWs();
    // Working copies. The passes change these, and the body itself receives just the final
    // impulses after the last pass.
    Vector linear = FromPhysics(m_chassis->GetLinearVelocity());
    Vector angular = FromPhysics(m_chassis->GetAngularVelocity());
    const float speed = std::sqrt(Dot(linear, linear));
    // The strict comparison makes 0 switch the feature off even for a car at rest.
    const bool positional = speed < data->maxVelocityForPositionalFriction;
    const Vector gravity = data->gravity;

    std::vector<FrictionRow>& rows = m_rows;
    rows.clear();
    // The sign of a reverse ratio is dropped, because the ratio is used here for a brake limit,
    // which acts against either direction.
    const float gearRatio = std::fabs(transmission->CurrentGearRatio(transmissionState));
    for (size_t w = 0; w < wheelsInfo.size(); ++w) {
        VehicleWheelInfo& info = wheelsInfo[w];
        // Cleared before the tests below, so a wheel that is skipped reports no impulse, slip or
        // skid instead of the last step's.
        info.forwardImpulse = info.sideImpulse = info.slipVelocity = info.skidEnergyDensity = 0.0f;
        info.isSliding = false;
        if (!info.contact.hasContact || !(loads[w] > 0.0f)) continue;
        const VehicleData::WheelComponentParams& params = data->wheelParams[w];
        FrictionRow row;
        row.wheel = w;
        Vector normal = info.contact.contactNormal;
        if (!Normalise(normal)) continue;
        const float turn = info.steeringAngle + params.slipAngle;
        const Vector heading = Add(Scale(forward, std::cos(turn)), Scale(right, std::sin(turn)));
        // Drops the part of the heading that points into or out of the ground. If nothing usable
        // remains, the wheel gets no friction in this step.
        row.heading = Sub(heading, Scale(normal, Dot(heading, normal)));
        if (!Normalise(row.heading)) continue;
        // With the default axes on level ground this points to +X, the chassis's left, so a
        // positive sideImpulse pushes left.
        row.side = Cross(normal, row.heading);
        if (!Normalise(row.side)) continue;
        row.lever = Sub(info.contact.contactPoint, centre);
        const float alongUp = Dot(row.lever, up), alongRight = Dot(row.lever, right),
                    alongForward = Dot(row.lever, forward);
        // The torque factors shorten the levers of each force about each axis.
        row.leverForward = Add(Add(Scale(forward, alongForward), Scale(up, alongUp * data->torquePitchFactor)),
                               Scale(right, alongRight * data->torqueYawFactor));
        // A side force yaws the car through the forward lever and rolls it through the up lever.
        // With the default factors, a contact 1.4 ahead and 0.6 below the centre acts as if 0.49
        // ahead and 0.375 below.
        row.leverSide = Add(Add(Scale(forward, alongForward * data->torqueYawFactor),
                                Scale(up, alongUp * data->torqueRollFactor)),
                            Scale(right, alongRight));
        row.turnForward = applyInverseInertia(Cross(row.leverForward, row.heading));
        row.turnSide = applyInverseInertia(Cross(row.leverSide, row.side));
        // How much the contact's speed changes per unit impulse, from moving and turning together.
        // With mass 1500, a contact 0.5 below the centre, pitch factor 0.5 and unit inertia 1, it
        // is (1 + 0.5 x 0.25) / 1500 = 1.125 / 1500. The floor of 1 / mass keeps the divisions in
        // the passes from blowing up when the turning part comes out negative.
        row.kForward = std::max(1.0f / mass, 1.0f / mass + Dot(Cross(row.lever, row.heading), row.turnForward));
        row.kSide = std::max(1.0f / mass, 1.0f / mass + Dot(Cross(row.lever, row.side), row.turnSide));
        row.ground = BodyVelocityAt(info.contact.contactBody, info.contact.contactPoint);
        const float radius = std::max(params.radius, kMinRadius);
        // A torque of 400 on a radius of 0.4 is a force of 1000, an impulse of 16.7 in 1/60 s. A
        // blocked wheel passes no drive on.
        row.drive = info.isFixed ? 0.0f : info.transmittedTorque / radius * dt;
        const float share = w < transmission->wheelsTorqueRatio.size() ? transmission->wheelsTorqueRatio[w] : 0.0f;
        // The engine's resistance reaches the wheel through the same ratios and share as its
        // drive, and vanishes while the clutch is out.
        const float engineBrake = transmissionState.delayed
                                      ? 0.0f
                                      : resistanceTorque * transmission->primaryTransmissionRatio * gearRatio * share;
        // With an infinite limit a blocked wheel is held by the tyre's grip alone.
        row.brakeLimit = info.isFixed ? std::numeric_limits<float>::infinity()
                                      : std::max(0.0f, (info.brakingTorque + engineBrake) / radius * dt);
        row.grip = params.maxFriction * loads[w] * dt;
        row.slide = params.friction * loads[w] * dt;
        // Aims for the speed that gravity is about to take away again: where it pulls back along
        // the heading by 3, the target is +0.05 for a step of 1/60 s, which keeps a slow car from
        // creeping down a slope.
        row.targetForward = positional ? -Dot(gravity, row.heading) * dt : 0.0f;
        row.targetSide = positional ? -Dot(gravity, row.side) * dt : 0.0f;
        // The drive goes in first; the passes hold it within the tyre's grip.
        row.forwardImpulse = row.drive;
        // The copies must always contain the impulses recorded in the rows, since the passes add
        // differences to them.
        linear = Add(linear, Scale(row.heading, row.drive / mass));
        angular = Add(angular, Scale(row.turnForward, row.drive));
        rows.push_back(row);
    }
    for (int32_t pass = 0; pass < kFrictionIterations; ++pass) {
        // Wheels are solved one after another, so a wheel already sees what those before it
        // changed in the same pass; repeating the passes spreads the corrections among them.
        for (FrictionRow& row : rows) {
            const Vector v = Sub(Add(linear, Cross(angular, row.lever)), row.ground);
            const float braked = row.forwardImpulse - row.drive;
            const float wantBrake = braked + (row.targetForward - Dot(v, row.heading)) / row.kForward;
            // The limit applies to the accumulated brake part, not to this pass's correction, so a
            // later pass can take back too much braking. With drive 20 and brakeLimit 5 the result
            // lies in 15..25; with no brake it is the drive itself and the wheel rolls freely.
            float forwardNew = row.drive + std::clamp(wantBrake, -row.brakeLimit, row.brakeLimit);
            float sideNew = row.sideImpulse + (row.targetSide - Dot(v, row.side)) / row.kSide;
            const float total = std::sqrt(forwardNew * forwardNew + sideNew * sideNew);
            // Forward and side share one limit. With grip 200 and slide 100, an impulse of 180
            // forward and 240 sideways totals 300, so both are scaled by 1/3 to 60 and 80. A total
            // of 150 would be kept whole. The test is made afresh in each pass, and the last one
            // decides.
            row.sliding = total > row.grip;
            if (row.sliding) {
                const float k = row.slide / total;
                forwardNew *= k;
                sideNew *= k;
            }
            const float dForward = forwardNew - row.forwardImpulse, dSide = sideNew - row.sideImpulse;
            linear = Add(linear, Add(Scale(row.heading, dForward / mass), Scale(row.side, dSide / mass)));
            angular = Add(angular, Add(Scale(row.turnForward, dForward), Scale(row.turnSide, dSide)));
            row.forwardImpulse = forwardNew;
            row.sideImpulse = sideNew;
        }
    }
    for (const FrictionRow& row : rows) {
        VehicleWheelInfo& info = wheelsInfo[row.wheel];
        const Vector along = Scale(row.heading, row.forwardImpulse);
        const Vector across = Scale(row.side, row.sideImpulse);
        // Applied at the shortened lever instead of the real contact, so the body receives the
        // reduced torque the model reckoned with.
        m_chassis->ApplyPointImpulse(ToPhysics(along), ToPhysics(Point(Add(centre, row.leverForward))));
        m_chassis->ApplyPointImpulse(ToPhysics(across), ToPhysics(Point(Add(centre, row.leverSide))));
        info.forwardImpulse = row.forwardImpulse;
        info.sideImpulse = row.sideImpulse;
        info.isSliding = row.sliding;
        // What the chassis pushes into a loose body it stands on, within
        // the wheel's limit on that body's acceleration.
        ph::RigidBody* ground = info.contact.contactBody;
        if (ground && !ground->IsFixedOrKeyframed() && ground->GetMass() > 0.0f) {
            Vector push = Scale(Add(along, across), -1.0f);
            push = Sub(push, Scale(info.contact.contactNormal, info.suspensionForce * dt));
            // An acceleration limit of 6 on a body of 50 kilograms allows an impulse of 5 in 1/60
            // s, a change of 0.1 in its speed. At the default of 0 the push shrinks to nothing and
            // the body is not even woken.
            const float limit =
                data->wheelParams[row.wheel].maxContactBodyAcceleration * dt * ground->GetMass();
            const float length = std::sqrt(Dot(push, push));
            if (length > limit) push = length > 0.0f ? Scale(push, limit / length) : push;
            if (Dot(push, push) > 0.0f) {
                ground->Activate();
                ground->ApplyPointImpulse(ToPhysics(push), ToPhysics(info.contact.contactPoint));
            }
        }
        const Vector v = Sub(GetChassisVelocityAt(info.contact.contactPoint), row.ground);
        const Vector tangent = Sub(v, Scale(info.contact.contactNormal, Dot(v, info.contact.contactNormal)));
        info.slipVelocity = std::sqrt(Dot(tangent, tangent));
        if (row.sliding) {
            const float force = std::sqrt(row.forwardImpulse * row.forwardImpulse + row.sideImpulse * row.sideImpulse) / dt;
            // Sliding force times slip speed per kilogram of chassis: 6000 at 5 metres per second
            // on 1500 kilograms gives 20. A gripping tyre keeps the 0 set at the start.
            info.skidEnergyDensity = info.slipVelocity * force / m_chassis->GetMass();
        }
    }
}

void VehicleInstance::UpdateWheelSpins(float dt) {
    for (size_t w = 0; w < wheelsInfo.size(); ++w) {
        VehicleWheelInfo& info = wheelsInfo[w];
        const VehicleData::WheelComponentParams& params = data->wheelParams[w];
        const float radius = std::max(params.radius, kMinRadius);
        if (info.isFixed) {
            info.spinVelocity = 0.0f;
        } else if (info.contact.hasContact) {
            // Measured against the ground body, so a car standing on a moving platform does not
            // roll its wheels.
            const Vector v = Sub(GetChassisVelocityAt(info.contact.contactPoint),
                                 BodyVelocityAt(info.contact.contactBody, info.contact.contactPoint));
            const float turn = info.steeringAngle + params.slipAngle;
            const Vector heading =
                Add(Scale(GetChassisForwardWs(), std::cos(turn)), Scale(GetChassisRightWs(), std::sin(turn)));
            // On the ground the spin is taken afresh from the rolling speed, not accumulated: 10
            // metres per second on a radius of 0.4 is 25 radians per second.
            float spin = Dot(v, heading) / radius;
            // A driven tyre that slides spins faster than it rolls: the drive
            // the ground did not take goes into the wheel's rim.
            const float drive = info.transmittedTorque / radius * dt;
            const float excess = drive - info.forwardImpulse;
            // With drive 20 of which the ground took 12, the excess 8 on a wheel of mass 20 and
            // radius 0.4 adds 1 radian per second. The product test requires the excess to point
            // the same way as the drive, so braking or coasting adds no spin.
            if (info.isSliding && params.mass > 0.0f && drive * excess > 0.0f) spin += excess / params.mass / radius;
            info.spinVelocity = spin;
        } else {
            // In the air the wheel turns as a solid disc: mass 20 and radius 0.4 give 1.6. With an
            // inertia of 0 the spin is simply kept.
            const float inertia = 0.5f * params.mass * radius * radius;
            if (inertia > 0.0f) {
                float spin = info.spinVelocity + info.transmittedTorque / inertia * dt;
                const float brakeStep = info.brakingTorque / inertia * dt;
                // The brake takes the spin towards 0 and stops there, so strong braking cannot set
                // the wheel turning backwards.
                spin = spin > 0.0f ? std::max(0.0f, spin - brakeStep) : std::min(0.0f, spin + brakeStep);
                // The floor at 0 keeps a large viscosity times dt from reversing the spin.
                info.spinVelocity = spin * std::max(0.0f, 1.0f - params.viscosityFriction * dt);
            }
        }
        // Reset before the angle is advanced, so that one bad value does not carry over into later
        // steps.
        if (!std::isfinite(info.spinVelocity)) info.spinVelocity = 0.0f;
        info.spinAngle = WrapAngle(info.spinAngle + info.spinVelocity * dt);
    }
}

}  // namespace xgs::havok
