#pragma once
// A ray-cast wheeled vehicle on one rigid body, its chassis: every world
// step, just before it (the world holder's pre-step list, so the world
// keeps walking its bodies itself), the instance casts one ray per wheel,
// asks its components (VehicleComponents.h) for the driver's input,
// steering, gears, engine torque, brakes, springs and air forces, pushes
// the chassis with point impulses at the wheels' contacts, solves the
// tyres' grip against the ground (each tyre grips up to maxFriction times
// its load and slides at friction times it), spins the wheels, damps the
// chassis's spin and lays tyre marks.
//
// Chassis space: a frame fixed to the chassis body (chassisFrame, in the
// body's own frame; identity by default) in which the data's orientation
// rows, the hardpoints and the suspension directions are given. The centre
// of mass the tyres and gravity work about is the body's origin moved by
// centerOfMassLocal (body frame): the physics layer's bodies turn about
// their origin, so the instance adds gravity's moment about the moved
// centre itself.
//
// Threads: the physics world's owner thread (the main thread). Ownership:
// the instance owns its components and holds a reference to its chassis;
// it is in its holder's pre-step list from AddToWorld until RemoveFromWorld
// or its destruction. A sleeping chassis is left alone until the driver
// presses the accelerator or steers; the impulses of a step keep the
// chassis awake. Units as in VehicleComponents.h; spins in radians per
// second.
#include <cstdint>
#include <memory>
#include <vector>

#include "animation_physics/physics/PhysicsCommon.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "animation_physics/physics/VehicleComponents.h"
#include "base/math/Matrix.h"
#include "base/math/Quaternion.h"
#include "platform/physics/Body.h"

namespace xgs::havok {

// What the instance keeps of each wheel between steps.
struct VehicleWheelInfo {
    VehicleWheelCollisionOutput contact;
    tpk::mt::Vector hardPointWs{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector rayEndPointWs{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector suspensionDirectionWs{0.0f, -1.0f, 0.0f, 0.0f};
    tpk::mt::Vector spinAxisWs{-1.0f, 0.0f, 0.0f, 0.0f};  // the axle, towards chassis right
    float currentSuspensionLength = 0.0f;
    float suspensionForce = 0.0f;   // newtons along the contact normal
    float steeringAngle = 0.0f;
    float spinVelocity = 0.0f;      // forward rolling is positive
    float spinAngle = 0.0f;
    float brakingTorque = 0.0f;
    float transmittedTorque = 0.0f;
    float forwardImpulse = 0.0f;    // the tyre's impulses of the last step (newton seconds)
    float sideImpulse = 0.0f;
    float slipVelocity = 0.0f;      // the contact's speed over the ground after the tyre's impulse
    float skidEnergyDensity = 0.0f; // sliding speed x tyre force / chassis mass
    bool isFixed = false;           // blocked: the wheel does not turn
    bool isSliding = false;
};

class VehicleInstance final : public xgs::game::PhysicsPreStep {
public:
    explicit VehicleInstance(pal::physics::RigidBody* chassis);
    ~VehicleInstance() override;
    VehicleInstance(const VehicleInstance&) = delete;
    VehicleInstance& operator=(const VehicleInstance&) = delete;

    // Sizes the per-wheel state from data->numWheels and the components'
    // tables (a table shorter than the wheel count is filled with its
    // defaults, with a trace line); false (traced) when a component is
    // missing or there is no chassis.
    bool Init();
    // Into the holder's pre-step list (once), and the wheel collide in the
    // world; RemoveFromWorld undoes both.
    void AddToWorld(xgs::game::PhysicsWorld* holder);
    void RemoveFromWorld();
    bool IsInWorld() const { return GetPreStepHolder() != nullptr; }

    // The pre-step: StepVehicle when the chassis is in that world.
    void PreWorldStep(pal::physics::World& world, float seconds) override;
    // One step of dt seconds against the world the chassis is in.
    void StepVehicle(float dt);

    pal::physics::RigidBody* GetChassis() const { return m_chassis.Get(); }
    int32_t GetNumWheels() const { return static_cast<int32_t>(wheelsInfo.size()); }
    // The chassis frame in the world, from the body's current placement.
    pal::physics::Transform GetChassisTransform() const;
    tpk::mt::Vector GetChassisUpWs() const;
    tpk::mt::Vector GetChassisForwardWs() const;
    tpk::mt::Vector GetChassisRightWs() const;
    // The centre of mass the tyres work about, in the world.
    tpk::mt::Vector GetCenterOfMassWs() const;
    // The chassis's velocity at a world point (its body's).
    tpk::mt::Vector GetChassisVelocityAt(const tpk::mt::Vector& point) const;
    // The forward speed of the chassis (units per second).
    float GetVelocityForward() const;
    // The wheel's centre and rotation in the world: x the rolling heading, y
    // chassis up, z the axle (right), turned by the steering, the slip
    // angle and the spin.
    void CalcCurrentPositionAndRotation(int32_t wheel, tpk::mt::Vector& position,
                                        tpk::mt::Quaternion& rotation) const;
    // The hardpoint and suspension direction of a wheel in the world.
    tpk::mt::Vector HardpointWs(int32_t wheel) const;
    tpk::mt::Vector SuspensionDirectionWs(int32_t wheel) const;
    // Whether any wheel touches the ground.
    bool IsGrounded() const;

    // Components (owned; Init checks them).
    std::unique_ptr<VehicleData> data;
    std::unique_ptr<VehicleDriverInput> driverInput;
    std::unique_ptr<VehicleDriverInputStatus> deviceStatus;
    std::unique_ptr<VehicleSteering> steering;
    std::unique_ptr<VehicleEngine> engine;
    std::unique_ptr<VehicleTransmission> transmission;
    std::unique_ptr<VehicleBrake> brake;
    std::unique_ptr<VehicleSuspension> suspension;
    std::unique_ptr<VehicleAerodynamics> aerodynamics;
    std::unique_ptr<VehicleVelocityDamper> velocityDamper;
    std::unique_ptr<VehicleWheelCollide> wheelCollide;
    std::unique_ptr<TyremarksInfo> tyreMarks;

    // Chassis space in the body's frame, and the centre of mass in it.
    pal::physics::Transform chassisFrame;
    tpk::mt::Vector centerOfMassLocal{0.0f, 0.0f, 0.0f, 1.0f};

    // The state of the last step.
    std::vector<VehicleWheelInfo> wheelsInfo;
    VehicleDriverInputOutput filteredInput;
    VehicleTransmissionOutput transmissionState;
    float mainSteeringAngle = 0.0f;
    float rpm = 0.0f;
    float torque = 0.0f;  // the engine's, read by the next step's transmission
    float resistanceTorque = 0.0f;
    uint64_t steps = 0;   // steps the instance took (a sleeping chassis takes none)

    // Passes of the friction solve over the wheels a step.
    static constexpr int32_t kFrictionIterations = 4;

private:
    struct FrictionRow;
    void SolveFriction(float dt, const std::vector<float>& loads);
    void UpdateWheelSpins(float dt);

    xgs::havok::PhysicsRef<pal::physics::RigidBody> m_chassis;
    // The step's scratch, kept so that a step allocates nothing.
    std::vector<VehicleWheelCollisionOutput> m_collisions;
    std::vector<float> m_angles, m_brakes, m_forces, m_loads;
    std::vector<uint8_t> m_fixed;
    std::vector<FrictionRow> m_rows;
};

}  // namespace xgs::havok
