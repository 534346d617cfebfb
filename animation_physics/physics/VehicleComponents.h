#pragma once
// The parts of a ray-cast wheeled vehicle (VehicleInstance.h): the vehicle's
// data and wheel parameters, and the components that turn the driver's
// input into steering, engine torque, gears, brakes, suspension and air
// forces, the wheel casts, and the tyre marks. Each component keeps its
// tuning under the kit's names (maxSteeringAngle, upshiftRPM, strength ...)
// and answers one question per step; the instance asks them in a fixed
// order. The driver input, the transmission and the wheel collide are
// meant to be subclassed (a car's own filtering, a transmission that keeps
// its RPM, a tracked vehicle's wheel collide).
//
// Threads: the owner thread of the physics world (the main thread), inside
// the world holder's pre-step or between steps. The instance owns its
// components. Units: world units (metres), seconds, kilograms, newton
// metres, radians; RPM in turns per minute; vectors of chassis space are
// in the frame the instance calls its chassis space.
#include <cstdint>
#include <memory>
#include <vector>

#include "base/math/Vector.h"
#include "platform/physics/Query.h"

namespace pal::physics {
class RigidBody;
class WorldObject;
class World;
}  // namespace pal::physics

namespace xgs::havok {

class VehicleInstance;

// The vehicle as a whole and its wheels' tyres.
struct VehicleData {
    struct WheelComponentParams {
        float radius = 0.4f;
        float mass = 20.0f;   // the wheel's spin inertia is mass x radius^2 / 2
        float width = 0.2f;   // the width of its tyre marks
        float friction = 1.5f;     // the sliding tyre's coefficient
        float maxFriction = 3.0f;  // the gripping tyre's: beyond it the tyre slides
        // Turns the tyre's rolling direction off the wheel's heading (toe).
        float slipAngle = 0.0f;
        // A share of the wheel's spin lost every second while it turns freely.
        float viscosityFriction = 0.0f;
        float forceFeedbackMultiplier = 0.1f;
        // What the wheel may do to a dynamic body it stands on: its push
        // changes that body's velocity by at most this per second.
        float maxContactBodyAcceleration = 0.0f;
        int8_t axle = 0;
    };

    // Chassis space: up, forward and right (rows of the orientation).
    tpk::mt::Vector chassisUp{0.0f, 1.0f, 0.0f, 0.0f};
    tpk::mt::Vector chassisForward{0.0f, 0.0f, 1.0f, 0.0f};
    tpk::mt::Vector chassisRight{-1.0f, 0.0f, 0.0f, 0.0f};
    tpk::mt::Vector gravity{0.0f, -9.8f, 0.0f, 0.0f};
    // The friction solve's model of the chassis: the torque a tyre force
    // makes about each chassis axis is scaled by these (0: none), and the
    // chassis turns as if its inertia about each axis were mass x these.
    float torqueRollFactor = 0.625f;
    float torquePitchFactor = 0.5f;
    float torqueYawFactor = 0.35f;
    float chassisUnitInertiaRoll = 1.0f;
    float chassisUnitInertiaPitch = 1.0f;
    float chassisUnitInertiaYaw = 1.0f;
    // 0 each wheel grips by its own load, 1 by the mean load of its axle.
    float frictionEqualizer = 0.0f;
    // A yaw acceleration (radians per second squared per radian of
    // steering) while a wheel touches the ground; negative helps the turn.
    float extraTorqueFactor = -0.5f;
    // Below this chassis speed the tyres also hold what gravity would add
    // along the ground in the step (0: off).
    float maxVelocityForPositionalFriction = 0.0f;
    // Contacts whose normal is nearly square to the suspension: below this
    // cosine the spring stops scaling and the closing speed is 0.
    float normalClippingAngleCos = 0.2f;
    int32_t numWheels = 0;
    std::vector<WheelComponentParams> wheelParams;
};

// The driver's wish after filtering, which the other components read.
struct VehicleDriverInputOutput {
    float acceleratorPedalInput = 0.0f;  // 0..1
    float brakePedalInput = 0.0f;        // 0..1
    float steeringWheelInput = 0.0f;     // -1..1, positive towards chassis right
    bool handbrakeOn = false;
    bool tryingToReverse = false;
};

// What the driver does, as its device reports it (subclassed by the owner).
class VehicleDriverInputStatus {
public:
    virtual ~VehicleDriverInputStatus() = default;
    virtual std::unique_ptr<VehicleDriverInputStatus> Clone() const = 0;
};

class VehicleDriverInput {
public:
    virtual ~VehicleDriverInput() = default;
    virtual void CalcDriverInput(float dt, const VehicleInstance& vehicle, const VehicleDriverInputStatus* status,
                                 VehicleDriverInputOutput& out) = 0;
};

class VehicleSteering {
public:
    // The main angle is the input times maxSteeringAngle; above
    // maxSpeedFullSteeringAngle (forward speed) it falls with the square of
    // the speed ratio.
    void CalcSteering(const VehicleInstance& vehicle, const VehicleDriverInputOutput& input, float& mainAngle,
                      std::vector<float>& wheelAngles) const;

    float maxSteeringAngle = 0.61086524f;
    float maxSpeedFullSteeringAngle = 31.208334f;
    std::vector<uint8_t> doesWheelSteer;
};

// What the transmission decides in a step.
struct VehicleTransmissionOutput {
    float transmissionRPM = 0.0f;
    float mainTransmittedTorque = 0.0f;
    std::vector<float> wheelsTransmittedTorque;
    bool isReversing = false;
    int8_t currentGear = 0;
    bool delayed = false;  // the clutch is out: no torque reaches the wheels
    float clutchDelayCountdown = 0.0f;
};

// An automatic gearbox: from the driven wheels' spin to the RPM it shows the
// engine, a gear up above upshiftRPM and down below downshiftRPM, and the
// engine's torque of the last step through the primary and gear ratios to
// the wheels by their shares.
class VehicleTransmission {
public:
    virtual ~VehicleTransmission() = default;
    virtual void CalcTransmission(float dt, const VehicleInstance& vehicle, VehicleTransmissionOutput& out);
    // The RPM of the driven wheels' spin times the current ratio.
    float CalcTransmissionRPM(const VehicleInstance& vehicle, const VehicleTransmissionOutput& state) const;
    float CurrentGearRatio(const VehicleTransmissionOutput& state) const;
    // The primary ratio that makes the top gear reach maxRPM at the top
    // speed (units per second) on a wheel of that radius: the kit's formula,
    // which goes through miles and kilometres per hour. 0 when an input is 0.
    static float CalculatePrimaryTransmissionRatio(float topSpeed, float wheelRadius, float maxRPM,
                                                   float topGearRatio);

    float downshiftRPM = 3500.0f;
    float upshiftRPM = 6500.0f;
    float primaryTransmissionRatio = 1.0f;
    float clutchDelayTime = 0.0f;
    float reverseGearRatio = 1.0f;
    std::vector<float> gearsRatio;
    std::vector<float> wheelsTorqueRatio;  // each wheel's share of the torque
};

// The engine's RPM and torque from the transmission RPM and the pedal on a
// curve through minRPM, optRPM and maxRPM: the torque factor rises to 1 at
// optRPM, the resistance grows towards maxRPM, nothing drives above maxRPM.
class VehicleEngine {
public:
    void CalcEngineInfo(const VehicleDriverInputOutput& input, const VehicleTransmissionOutput& transmission,
                        float& rpm, float& torque, float& resistanceTorque) const;
    float TorqueFactorAt(float rpm) const;
    float ResistanceFactorAt(float rpm) const;

    float maxTorque = 500.0f;
    float minRPM = 1000.0f;
    float optRPM = 5500.0f;
    float maxRPM = 7500.0f;
    float torqueFactorAtMinRPM = 0.8f;
    float torqueFactorAtMaxRPM = 0.8f;
    float resistanceFactorAtMinRPM = 0.05f;
    float resistanceFactorAtOptRPM = 0.1f;
    float resistanceFactorAtMaxRPM = 0.3f;
};

// Brake torques, and the wheels that block: those on the handbrake while it
// is on, and every wheel whose pedal stayed above its minPedalInputToBlock
// for wheelsMinTimeToBlock seconds.
class VehicleBrake {
public:
    struct WheelBrakingProperties {
        float maxBreakingTorque = 1000.0f;
        float minPedalInputToBlock = 0.9f;
        bool isConnectedToHandbrake = true;
    };
    void CalcBreakingInfo(float dt, const VehicleDriverInputOutput& input, std::vector<float>& brakingTorque,
                          std::vector<uint8_t>& isFixed);

    float wheelsMinTimeToBlock = 1.0f;
    std::vector<WheelBrakingProperties> wheelBrakingProperties;
    std::vector<float> blockingTime;  // seconds each wheel's pedal has been held above its mark
};

// Springs and dampers per wheel. The spring pushes with strength x
// compression x the contact's scaling, the damper against the closing speed
// (dampingCompression while the wheel closes in, dampingRelaxation while it
// opens), both per kilogram of chassis; a suspension never pulls.
class VehicleSuspension {
public:
    struct SuspensionWheelParameters {
        tpk::mt::Vector hardpointChassisSpace{0.0f, 0.0f, 0.0f, 1.0f};
        tpk::mt::Vector directionChassisSpace{0.0f, -1.0f, 0.0f, 0.0f};
        float length = 1.0f;
    };
    struct WheelSpringSuspensionParameters {
        float strength = 1.0f;
        float dampingCompression = 0.1f;
        float dampingRelaxation = 0.1f;
    };
    void CalcSuspension(const VehicleInstance& vehicle, std::vector<float>& forces) const;

    std::vector<SuspensionWheelParameters> wheelParams;
    std::vector<WheelSpringSuspensionParameters> wheelSpringParams;
};

// Drag against the forward speed, lift (negative: down force) with its
// square, and an extra gravity in world space.
class VehicleAerodynamics {
public:
    void CalcAerodynamics(const VehicleInstance& vehicle, tpk::mt::Vector& force) const;

    float airDensity = 1.3f;
    float frontalArea = 1.0f;
    float dragCoefficient = 0.7f;
    float liftCoefficient = -0.3f;
    tpk::mt::Vector extraGravityws{0.0f, -5.0f, 0.0f, 0.0f};
};

// Damps the chassis's spin: collisionSpinDamping above collisionThreshold
// radians per second, normalSpinDamping below, each a share per second.
class VehicleVelocityDamper {
public:
    tpk::mt::Vector DampAngularVelocity(float dt, const tpk::mt::Vector& angular) const;

    float normalSpinDamping = 0.0f;
    float collisionSpinDamping = 4.0f;
    float collisionThreshold = 1.0f;
};

// One wheel's ground as its cast found it.
struct VehicleWheelCollisionOutput {
    tpk::mt::Vector contactPoint{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector contactNormal{0.0f, 1.0f, 0.0f, 0.0f};
    pal::physics::WorldObject* contactObject = nullptr;
    pal::physics::RigidBody* contactBody = nullptr;  // the object when it is a body
    pal::physics::ShapeKeyPath contactPath;
    uint32_t contactShapeKey = 0xFFFFFFFFu;
    float currentSuspensionLength = 0.0f;
    float suspensionClosingSpeed = 0.0f;   // positive while the chassis moves away from the ground
    float suspensionScalingFactor = 1.0f;  // the spring's factor for a slanted contact
    bool hasContact = false;
};

// The ray per wheel: from its hardpoint along its suspension, suspension
// length plus radius long, through the world's filter on filterInfo; the
// chassis's own body and phantoms are passed over. Subclasses may convert
// a hit differently or change a wheel's result in the per-wheel hook.
class VehicleWheelCollide {
public:
    virtual ~VehicleWheelCollide() = default;
    // Every wheel, in order: cast, convert, hook.
    virtual void CollideWheels(float dt, const VehicleInstance& vehicle, const pal::physics::World& world,
                               std::vector<VehicleWheelCollisionOutput>& out);
    // The closest hit of wheel w's ray; false when it hits nothing.
    bool CastSingleWheel(const VehicleInstance& vehicle, int32_t wheel, const pal::physics::World& world,
                         pal::physics::RayHit& hit) const;
    // The output of wheel w from its ray's hit (null: none).
    virtual void GetCollisionOutputFromCastResult(const VehicleInstance& vehicle, int32_t wheel,
                                                  const pal::physics::RayHit* hit,
                                                  VehicleWheelCollisionOutput& out);
    // Called for every wheel once its output is known.
    virtual void WheelCollideCallback(const VehicleInstance& vehicle, int32_t wheel, VehicleWheelCollisionOutput& out);
    // The output of a wheel that touches nothing: fully extended.
    static void NoContact(const VehicleInstance& vehicle, int32_t wheel, VehicleWheelCollisionOutput& out);

    uint32_t filterInfo = 0;
    // Casts only while added; the kit's car adds it with the vehicle.
    bool inWorld = false;
};

// Two lines of points per wheel that its skidding tyre leaves on the ground,
// in a ring of numPoints per wheel. A point is added where the wheel has
// moved on; its strength grows from 0 at minTyremarkEnergy to 1 at
// maxTyremarkEnergy of the wheel's skid energy.
class TyremarksInfo {
public:
    struct TyremarkPoint {
        tpk::mt::Vector left{0.0f, 0.0f, 0.0f, 1.0f};
        tpk::mt::Vector right{0.0f, 0.0f, 0.0f, 1.0f};
        float strength = 0.0f;
    };
    struct TyremarksWheel {
        std::vector<TyremarkPoint> points;
        int32_t currentPosition = 0;  // the ring slot written next
        int32_t written = 0;          // points kept, up to numPoints
    };
    static constexpr float kMinPointDistance = 0.25f;

    TyremarksInfo(int32_t wheelCount, int32_t pointsPerWheel, float minEnergy, float maxEnergy);
    void UpdateTyremarksInfo(const VehicleInstance& vehicle);
    // The strength of a skid energy.
    float StrengthOf(float energy) const;
    // Point i of the wheel, 0 the oldest kept; null beyond the kept ones.
    const TyremarkPoint* GetPoint(int32_t wheel, int32_t i) const;

    float minTyremarkEnergy;
    float maxTyremarkEnergy;
    int32_t numPoints;
    std::vector<TyremarksWheel> wheels;
};

}  // namespace xgs::havok
