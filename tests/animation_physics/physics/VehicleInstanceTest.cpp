// The ray-cast vehicle kit on the physics layer: a 1.5 t box car on four
// sprung wheels, stepped by the world holder's pre-step list on a flat
// ground, driven through a test driver input. It settles on its springs,
// drives through its gears, turns, brakes to a stop with blocked wheels,
// and does the same again from the same inputs; the gearbox, brake and
// engine rules and the primary ratio on their own.
#include "animation_physics/physics/VehicleInstance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "animation_physics/physics/CollisionFilter.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "animation_physics/physics/RigidBody.h"
#include "platform/physics/Shape.h"
#include "platform/physics/World.h"
#include "tests/support/TestSupport.h"

namespace vehicle_instance_test {

using namespace xgs::havok;
namespace ph = pal::physics;
using tpk::mt::Vector;

// Also the unit for reading the step counts below: 60 steps are one second.
constexpr float kDt = 1.0f / 60.0f;
// The same strength the world holder gives its new worlds. The kit gets its own copy through
// VehicleData, and the rest height holds only while both agree.
constexpr float kGravity = 14.7f;
constexpr float kMass = 1500.0f;
// Springs that hold a quarter of the car 0.2 compressed: 14.7 / (4 x 0.2).
constexpr float kStrength = 18.375f;

// Carries the test's pedals and wheel to the kit. The test writes to wish between steps, and
// TestDriverInput reads it when the kit asks for input.
class TestStatus final : public VehicleDriverInputStatus {
public:
    // The copy takes the wish as it is now; later changes to this object do not reach it.
    std::unique_ptr<VehicleDriverInputStatus> Clone() const override { return std::make_unique<TestStatus>(*this); }
    VehicleDriverInputOutput wish;
};

class TestDriverInput final : public VehicleDriverInput {
public:
    // Time and vehicle are ignored, so the output depends on the status alone.
    void CalcDriverInput(float, const VehicleInstance&, const VehicleDriverInputStatus* status,
                         VehicleDriverInputOutput& out) override {
        // The cast gives null for a null status as well as for one of another type; both lead to
        // the default output, with no pedal pressed.
        const auto* own = dynamic_cast<const TestStatus*>(status);
        out = own ? own->wish : VehicleDriverInputOutput{};
    }
};

// One test car. Members are destroyed in reverse order, so the kit goes before the chassis
// reference it was built on.
struct Car {
    ph::Ref<ph::RigidBody> chassis;
    std::unique_ptr<VehicleInstance> kit;
    // Not owned: it points into the kit's deviceStatus and is valid only as long as the kit keeps
    // that object.
    TestStatus* status = nullptr;

    // A wish stays in force for every later step until the test changes it.
    VehicleDriverInputOutput& Wish() { return status->wish; }
    Vector Position() const { return FromPhysics(chassis->GetPosition()); }
    // Signed along the chassis' forward direction, so it is negative when the car backs up.
    float Speed() const { return kit->GetVelocityForward(); }
};

class VehicleInstanceTest : public ::testing::Test {
protected:
    // The ground needs the holder's world, so Create comes before AddGround.
    void SetUp() override {
        xgs::game::PhysicsWorld::SetScene(&m_holder);
        m_holder.Create(nullptr);
        CollisionFilter::CreateInstance();
        AddGround(m_holder);
    }
    // Cars go first, so that kits and chassis references are gone before the world is emptied and
    // destroyed; the filter goes after the world that used it. The test that drives twice has
    // already emptied and destroyed the holder, so these calls then run on it a second time.
    void TearDown() override {
        m_cars.clear();
        m_holder.EmptyWorld();
        m_holder.Destroy();
        CollisionFilter::DestroyInstance();
        xgs::game::PhysicsWorld::SetScene(nullptr);
    }

    // Static and given its holder, so that a second world can get the same ground. Half height 1
    // at y = -1 puts the surface at y = 0.
    static void AddGround(xgs::game::PhysicsWorld& holder) {
        ph::Ref<ph::Shape> box = ph::CreateBoxShape({300.0f, 1.0f, 300.0f, 0.0f});
        ph::RigidBodyInfo info;
        info.m_shape = box.Get();
        info.m_motionType = ph::MotionType::Fixed;
        info.m_position[1] = -1.0f;
        info.m_collisionFilterInfo = 15;
        ph::Ref<ph::RigidBody> ground = ph::RigidBody::Create(info);
        holder.GetWorld()->AddEntity(ground.Get());
    }

    // The car with its chassis centre at (x, y, z), facing +z.
    static std::unique_ptr<Car> MakeCar(xgs::game::PhysicsWorld& holder, float x, float y, float z) {
        // The order matters: the chassis enters the world, the kit is built on it and given its
        // parts, Init runs once they are all in place, and AddToWorld comes last because the
        // holder steps the kit from then on.
        auto car = std::make_unique<Car>();
        ph::Ref<ph::Shape> box = ph::CreateBoxShape({0.9f, 0.3f, 2.0f, 0.0f});
        ph::RigidBodyInfo info;
        info.m_shape = box.Get();
        // Must repeat the half extents of the box shape, or the inertia would belong to a
        // different body.
        const float half[3] = {0.9f, 0.3f, 2.0f};
        SetBoxMassProperties(info, half, kMass);
        info.m_position[0] = x;
        info.m_position[1] = y;
        info.m_position[2] = z;
        info.m_collisionFilterInfo = 6;
        car->chassis = ph::RigidBody::Create(info);
        holder.GetWorld()->AddEntity(car->chassis.Get());

        car->kit = std::make_unique<VehicleInstance>(car->chassis.Get());
        VehicleInstance& v = *car->kit;
        v.data = std::make_unique<VehicleData>();
        // The per-wheel lists below have to hold four entries to match this.
        v.data->numWheels = 4;
        v.data->gravity = {0.0f, -kGravity, 0.0f, 0.0f};
        v.data->wheelParams.resize(4);
        // Integer division puts wheels 0 and 1 on axle 0 and wheels 2 and 3 on axle 1.
        for (size_t w = 0; w < 4; ++w) v.data->wheelParams[w].axle = static_cast<int8_t>(w / 2);
        v.driverInput = std::make_unique<TestDriverInput>();
        auto status = std::make_unique<TestStatus>();
        // The raw pointer is taken before the move, since the local unique_ptr is null afterwards.
        car->status = status.get();
        v.deviceStatus = std::move(status);
        v.steering = std::make_unique<VehicleSteering>();
        v.steering->maxSteeringAngle = 0.6f;
        v.steering->maxSpeedFullSteeringAngle = 30.0f;
        // The steering wheels are 0 and 1, which the corners below place at the front, z = +1.3.
        v.steering->doesWheelSteer = {1, 1, 0, 0};
        v.engine = std::make_unique<VehicleEngine>();
        v.engine->maxTorque = 400.0f;
        v.transmission = std::make_unique<VehicleTransmission>();
        // Gears count from 0, so the last ratio belongs to gear 3. The same 0.75 goes into the
        // primary ratio below, which is worked out for the top gear.
        v.transmission->gearsRatio = {2.0f, 1.5f, 1.0f, 0.75f};
        v.transmission->primaryTransmissionRatio =
            VehicleTransmission::CalculatePrimaryTransmissionRatio(30.0f, 0.4f, 7500.0f, 0.75f);
        v.transmission->wheelsTorqueRatio = {0.25f, 0.25f, 0.25f, 0.25f};
        v.brake = std::make_unique<VehicleBrake>();
        // In order: the torque at full pedal, the pedal position from which the blocking time
        // runs, and whether the handbrake acts on the wheel.
        v.brake->wheelBrakingProperties.assign(4, {3000.0f, 0.9f, true});
        v.suspension = std::make_unique<VehicleSuspension>();
        // The order fixes the wheel numbers: front pair first, then rear, in line with the axles
        // and the steering flags above.
        const float corners[4][2] = {{0.8f, 1.3f}, {-0.8f, 1.3f}, {0.8f, -1.3f}, {-0.8f, -1.3f}};
        for (const auto& c : corners) {
            // The spring starts 0.2 below the chassis centre and is 0.5 long. At rest it is 0.3
            // long, so with a wheel radius of 0.4 the centre stands at 0.2 + 0.3 + 0.4 = 0.9.
            v.suspension->wheelParams.push_back({{c[0], -0.2f, c[1], 1.0f}, {0.0f, -1.0f, 0.0f, 0.0f}, 0.5f});
            v.suspension->wheelSpringParams.push_back({kStrength, 3.0f, 3.0f});
        }
        v.aerodynamics = std::make_unique<VehicleAerodynamics>();
        // Set to zero so that the springs carry the plain weight and nothing more.
        v.aerodynamics->extraGravityws = {0.0f, 0.0f, 0.0f, 0.0f};
        v.velocityDamper = std::make_unique<VehicleVelocityDamper>();
        v.wheelCollide = std::make_unique<VehicleWheelCollide>();
        v.wheelCollide->filterInfo = 19;
        v.tyreMarks = std::make_unique<TyremarksInfo>(4, 2, 1.0f, 80.0f);
        // An EXPECT, because an ASSERT returns without a value and cannot be used in a function
        // that returns one.
        EXPECT_TRUE(v.Init());
        v.AddToWorld(&holder);
        return car;
    }

    // The default height is 0.1 above the rest height, so the springs already reach the ground and
    // the car sinks softly. The returned reference survives later additions, since the vector
    // holds pointers to the cars.
    Car& AddCar(float x = 0.0f, float y = 1.0f, float z = 0.0f) {
        m_cars.push_back(MakeCar(m_holder, x, y, z));
        return *m_cars.back();
    }
    // Goes through the holder and not the world, because the pre-step list that drives the kits
    // belongs to the holder.
    void Steps(int n) {
        for (int i = 0; i < n; ++i) m_holder.StepWorld(kDt);
    }

    xgs::game::PhysicsWorld m_holder;
    std::vector<std::unique_ptr<Car>> m_cars;
};

TEST_F(VehicleInstanceTest, TheCarSettlesOnItsSpringsFromThePreStepAndTheWorldStillWalksItsBodies) {
    Car& car = AddCar();
    ASSERT_EQ(m_holder.GetPreStepCount(), 1u);
    EXPECT_TRUE(m_holder.GetWorld()->WalksBodiesItself()) << "the kit is no action of the library";
    Steps(240);
    EXPECT_GT(car.kit->steps, 100u);
    // Rest: each spring 0.2 of 0.5 compressed, the wheels' bottoms 0.9
    // below the chassis centre.
    EXPECT_NEAR(car.Position().y, 0.9f, 0.02f);
    EXPECT_LT(std::fabs(car.chassis->GetLinearVelocity().y), 0.05f);
    // Together the springs carry the car's weight, 1500 x 14.7 = 22050, within 5 percent.
    float load = 0.0f;
    for (const VehicleWheelInfo& wheel : car.kit->wheelsInfo) {
        EXPECT_TRUE(wheel.contact.hasContact);
        EXPECT_NEAR(wheel.currentSuspensionLength, 0.3f, 0.02f);
        load += wheel.suspensionForce;
    }
    EXPECT_NEAR(load, kMass * kGravity, kMass * kGravity * 0.05f);
    EXPECT_EQ(car.kit->transmissionState.currentGear, 0);

    // Out of the list, the holder steps it no more.
    car.kit->RemoveFromWorld();
    EXPECT_EQ(m_holder.GetPreStepCount(), 0u);
    const uint64_t before = car.kit->steps;
    Steps(5);
    EXPECT_EQ(car.kit->steps, before);
}

TEST_F(VehicleInstanceTest, FullThrottleShiftsUpThroughTheGearsAndFullBrakeStopsItWithBlockedWheels) {
    Car& car = AddCar();
    Steps(60);
    car.Wish().acceleratorPedalInput = 1.0f;
    int8_t highest = 0;
    float topSpeed = 0.0f;
    // Stepped one at a time so that the highest gear and speed are caught even if they do not last
    // to the end.
    for (int i = 0; i < 480; ++i) {
        Steps(1);
        highest = std::max(highest, car.kit->transmissionState.currentGear);
        topSpeed = std::max(topSpeed, car.Speed());
    }
    EXPECT_EQ(highest, 3) << "through every gear";
    EXPECT_GT(topSpeed, 20.0f);
    // The primary ratio was worked out for a speed of 30 at 7500 rpm in the top gear, and the
    // limiter gives no torque from there on; the rest is tolerance.
    EXPECT_LE(topSpeed, 31.0f) << "the top gear at maxRPM";
    EXPECT_NEAR(car.Position().x, 0.0f, 0.5f) << "straight ahead";
    EXPECT_GT(car.kit->rpm, 3500.0f);

    car.Wish().acceleratorPedalInput = 0.0f;
    car.Wish().brakePedalInput = 1.0f;
    // Stays -1 if the car does not stop within 600 steps, ten seconds, which the ASSERT below then
    // reports.
    int stopped = -1;
    for (int i = 0; i < 600 && stopped < 0; ++i) {
        Steps(1);
        if (std::fabs(car.Speed()) < 0.05f) stopped = i;
    }
    ASSERT_GE(stopped, 0) << "the brakes stop it";
    Steps(70);
    for (const VehicleWheelInfo& wheel : car.kit->wheelsInfo) {
        EXPECT_TRUE(wheel.isFixed) << "held past a second above the mark";
        // Compared exactly: a blocked wheel has its spin set to zero, not merely slowed.
        EXPECT_EQ(wheel.spinVelocity, 0.0f);
    }
    EXPECT_LT(std::fabs(car.Speed()), 0.05f);
    EXPECT_EQ(car.kit->transmissionState.currentGear, 0) << "down again";
}

TEST_F(VehicleInstanceTest, SteeringRightTurnsTheCarTowardsItsRightAndReverseBacksItUp) {
    Car& car = AddCar();
    Steps(30);
    car.Wish().acceleratorPedalInput = 0.6f;
    Steps(90);
    car.Wish().steeringWheelInput = 1.0f;
    Steps(90);
    const Vector forward = car.kit->GetChassisForwardWs();
    EXPECT_LT(forward.x, -0.2f) << "right is -x";
    EXPECT_LT(car.Position().x, -1.0f);
    EXPECT_GT(std::fabs(car.kit->mainSteeringAngle), 0.0f);

    // Clears the accelerator and the steering too; otherwise they would go on acting during the
    // braking.
    car.Wish() = {};
    car.Wish().brakePedalInput = 1.0f;
    // Three seconds of braking first, so that the reverse run does not have to use up forward
    // speed.
    Steps(180);
    car.Wish() = {};
    car.Wish().acceleratorPedalInput = 1.0f;
    // Reversing uses the accelerator pedal together with this flag; the brake is released.
    car.Wish().tryingToReverse = true;
    Steps(60);
    EXPECT_LT(car.Speed(), -2.0f) << "backwards";
    EXPECT_TRUE(car.kit->transmissionState.isReversing);
}

TEST_F(VehicleInstanceTest, TheSameInputsGiveTheSamePoseAfterSixHundredSteps) {
    // The inputs depend on the step number alone. The phases overlap on purpose of the ranges:
    // steering runs from full throttle into braking (120 to 299), and the handbrake, on from 400,
    // stays on while the car tries to reverse (420 to 519).
    auto drive = [](xgs::game::PhysicsWorld& holder, Car& car) {
        for (int i = 0; i < 600; ++i) {
            VehicleDriverInputOutput& wish = car.Wish();
            // Starts each step from no input, so nothing carries over from the step before.
            wish = {};
            if (i >= 30 && i < 250) wish.acceleratorPedalInput = 1.0f;
            if (i >= 120 && i < 300) wish.steeringWheelInput = std::sin(static_cast<float>(i) * 0.05f);
            if (i >= 250 && i < 400) wish.brakePedalInput = 1.0f;
            if (i >= 400) wish.handbrakeOn = true;
            if (i >= 420 && i < 520) {
                wish.acceleratorPedalInput = 0.7f;
                wish.tryingToReverse = true;
            }
            holder.StepWorld(kDt);
        }
    };
    drive(m_holder, AddCar(3.0f, 1.0f, -4.0f));
    // A copy, since the chassis and its world are gone before the second run.
    const ph::Transform first = m_cars[0]->chassis->GetTransform();
    m_cars.clear();
    m_holder.EmptyWorld();
    m_holder.Destroy();

    xgs::game::PhysicsWorld other;
    other.Create(nullptr);
    // This world was not given to SetScene, so the test hands it the group filter itself; without
    // that the two runs could collide differently.
    other.GetWorld()->SetCollisionFilter(CollisionFilter::GetInstance()->GetGroupFilter(), true);
    AddGround(other);
    std::unique_ptr<Car> again = MakeCar(other, 3.0f, 1.0f, -4.0f);
    drive(other, *again);
    const ph::Transform second = again->chassis->GetTransform();
    // Rules out a match between two cars that never left their starting place at z = -4.
    EXPECT_GT(std::fabs(first.translation.z + 4.0f), 5.0f) << "it went somewhere";
    // Compares bits, with no tolerance. Three floats are taken, leaving out the fourth component
    // of the translation.
    EXPECT_EQ(std::memcmp(&first.translation, &second.translation, sizeof(float) * 3), 0);
    EXPECT_EQ(std::memcmp(&first.rotation, &second.rotation, sizeof(ph::Quat)), 0);
    // The car goes before its world is emptied, as in TearDown.
    again.reset();
    other.EmptyWorld();
}

TEST_F(VehicleInstanceTest, ASleepingChassisWakesOnlyForTheAcceleratorOrTheSteering) {
    Car& car = AddCar();
    // Without its kit the chassis drops onto its box and goes to sleep.
    car.kit->RemoveFromWorld();
    Steps(300);
    // The rest of the test means nothing with a chassis that is awake, so it ends here in that
    // case.
    ASSERT_FALSE(car.chassis->IsActive());
    car.kit->AddToWorld(&m_holder);
    const uint64_t asleep = car.kit->steps;
    car.Wish().brakePedalInput = 1.0f;
    car.Wish().handbrakeOn = true;
    Steps(10);
    EXPECT_EQ(car.kit->steps, asleep) << "brakes do not wake it";
    EXPECT_FALSE(car.chassis->IsActive());
    car.Wish() = {};
    car.Wish().steeringWheelInput = 0.5f;
    Steps(120);
    EXPECT_TRUE(car.chassis->IsActive()) << "the kit's impulses keep it awake";
    // Of 120 steps more than 100 must have run the kit, so it wakes early and stays awake.
    EXPECT_GT(car.kit->steps, asleep + 100u);
    // The chassis lay on its box, centre at 0.3, and the springs have lifted it by 0.6.
    EXPECT_NEAR(car.Position().y, 0.9f, 0.02f) << "back up on its springs";
}

TEST(VehicleGearbox, ShiftsUpAboveUpshiftAndDownBelowDownshift) {
    struct Case {
        const char* name;
        int8_t gear;
        float rpm;
        int8_t expected;
    };
    const Case kCases[] = {{"just below the upshift", 0, 6499.0f, 0},
                           {"just above the upshift", 0, 6501.0f, 1},
                           {"above the upshift in the top gear", 3, 7000.0f, 3},
                           {"just above the downshift", 2, 3501.0f, 2},
                           {"just below the downshift", 2, 3499.0f, 1},
                           {"below the downshift in the first gear", 0, 2000.0f, 0}};
    ph::Ref<ph::Shape> box = ph::CreateBoxShape({1.0f, 1.0f, 1.0f, 0.0f});
    ph::RigidBodyInfo info;
    info.m_shape = box.Get();
    info.m_mass = 100.0f;
    ph::Ref<ph::RigidBody> body = ph::RigidBody::Create(info);
    VehicleInstance kit(body.Get());
    // Init is not called on this kit, so the wheels are made by hand.
    kit.wheelsInfo.resize(4);
    VehicleTransmission gearbox;
    // With every ratio at 1 the speed of the wheels is the transmission speed, and a shift does
    // not change it.
    gearbox.gearsRatio = {1.0f, 1.0f, 1.0f, 1.0f};
    gearbox.primaryTransmissionRatio = 1.0f;
    gearbox.wheelsTorqueRatio = {0.25f, 0.25f, 0.25f, 0.25f};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        VehicleTransmissionOutput state;
        state.currentGear = c.gear;
        // From turns per minute to radians per second, x 2 pi / 60: 6499 rpm is about 680.6.
        for (VehicleWheelInfo& wheel : kit.wheelsInfo) wheel.spinVelocity = c.rpm * 6.2831855f / 60.0f;
        gearbox.CalcTransmission(kDt, kit, state);
        EXPECT_EQ(state.currentGear, c.expected);
        EXPECT_NEAR(state.transmissionRPM, c.rpm, 0.5f);
    }
    // The engine's torque of the last step reaches the wheels by their shares.
    kit.torque = 100.0f;
    gearbox.gearsRatio = {2.0f, 1.5f, 1.0f, 0.75f};
    gearbox.primaryTransmissionRatio = 3.0f;
    VehicleTransmissionOutput state;
    for (VehicleWheelInfo& wheel : kit.wheelsInfo) wheel.spinVelocity = 0.0f;
    gearbox.CalcTransmission(kDt, kit, state);
    // Torque 100 x first gear 2.0 x primary ratio 3.0 = 600, and a quarter of that, 150, for each
    // wheel.
    EXPECT_FLOAT_EQ(state.mainTransmittedTorque, 600.0f);
    EXPECT_FLOAT_EQ(state.wheelsTransmittedTorque[2], 150.0f);
}

TEST(VehicleBrakeRules, FullBrakeBlocksAfterOneSecondAndTheHandbrakeBlocksItsWheels) {
    VehicleBrake brake;
    brake.wheelsMinTimeToBlock = 1.0f;
    brake.wheelBrakingProperties = {{1000.0f, 0.9f, true}, {1000.0f, 0.9f, false}};
    std::vector<float> torques(2, 0.0f);
    // Left empty: CalcBreakingInfo gives it its size, while torques is sized beforehand.
    std::vector<uint8_t> fixed;
    VehicleDriverInputOutput input;
    input.brakePedalInput = 1.0f;
    // 59 steps are 0.983 s, just short of the second; the 60th has to complete it in spite of
    // rounding in the sum.
    for (int i = 1; i <= 59; ++i) brake.CalcBreakingInfo(kDt, input, torques, fixed);
    EXPECT_EQ(fixed[0], 0) << "59 steps";
    EXPECT_FLOAT_EQ(torques[0], 1000.0f);
    brake.CalcBreakingInfo(kDt, input, torques, fixed);
    EXPECT_EQ(fixed[0], 1) << "60 steps: one second";
    EXPECT_EQ(fixed[1], 1);
    // Below the mark of 0.9, so the time held so far is dropped. The torque still follows the
    // pedal, 0.85 x 1000 = 850, and two more seconds do not block the wheels.
    input.brakePedalInput = 0.85f;
    brake.CalcBreakingInfo(kDt, input, torques, fixed);
    EXPECT_EQ(fixed[0], 0) << "under the mark the time starts again";
    for (int i = 0; i < 120; ++i) brake.CalcBreakingInfo(kDt, input, torques, fixed);
    EXPECT_EQ(fixed[0], 0);
    EXPECT_FLOAT_EQ(torques[1], 850.0f);
    input = {};
    input.handbrakeOn = true;
    // One step is enough: the handbrake does not wait for the blocking time.
    brake.CalcBreakingInfo(kDt, input, torques, fixed);
    EXPECT_EQ(fixed[0], 1);
    EXPECT_EQ(fixed[1], 0) << "not on the handbrake";
}

TEST(VehicleEngineCurve, TorqueRisesToOptimumAndStopsAtTheLimiter) {
    VehicleEngine engine;
    VehicleDriverInputOutput input;
    input.acceleratorPedalInput = 1.0f;
    struct Case {
        float rpm;
        float torque;
        float resistance;
    };
    // The factor on the maximum torque of 500 rises from 0.8 at 1000 rpm to 1 at 5500 and falls
    // towards 0.8 at 7500. At 6500 it is 0.9, hence 450; at 7500 the torque is cut to zero.
    const Case kCases[] = {{0.0f, 400.0f, 0.0f},      // below minRPM: minRPM
                           {1000.0f, 400.0f, 0.0f},   // 0.8 x 500
                           {5500.0f, 500.0f, 0.0f},   // the optimum
                           {6500.0f, 450.0f, 0.0f},   // halfway to 0.8
                           {7500.0f, 0.0f, 0.0f}};    // the limiter
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.rpm);
        VehicleTransmissionOutput transmission;
        transmission.transmissionRPM = c.rpm;
        float rpm = 0.0f, torque = 0.0f, resistance = 0.0f;
        engine.CalcEngineInfo(input, transmission, rpm, torque, resistance);
        EXPECT_NEAR(torque, c.torque, 0.01f);
        EXPECT_EQ(resistance, c.resistance);
        EXPECT_GE(rpm, engine.minRPM);
    }
    // Off the pedal the engine gives no torque and resists instead; under full throttle the
    // resistance was 0.
    input.acceleratorPedalInput = 0.0f;
    VehicleTransmissionOutput transmission;
    transmission.transmissionRPM = 5500.0f;
    float rpm = 0.0f, torque = 0.0f, resistance = 0.0f;
    engine.CalcEngineInfo(input, transmission, rpm, torque, resistance);
    EXPECT_EQ(torque, 0.0f);
    EXPECT_NEAR(resistance, 50.0f, 0.01f) << "0.1 x 500 off the pedal";
}

TEST(VehiclePrimaryRatio, TheKitsFormula) {
    EXPECT_NEAR(VehicleTransmission::CalculatePrimaryTransmissionRatio(300.0f, 0.4f, 7500.0f, 0.75f), 1.39279f,
                1e-4f);
    // A zero speed, radius or gear ratio gives 0 instead of a division by zero.
    EXPECT_EQ(VehicleTransmission::CalculatePrimaryTransmissionRatio(0.0f, 0.4f, 7500.0f, 0.75f), 0.0f);
    EXPECT_EQ(VehicleTransmission::CalculatePrimaryTransmissionRatio(300.0f, 0.0f, 7500.0f, 0.75f), 0.0f);
    EXPECT_EQ(VehicleTransmission::CalculatePrimaryTransmissionRatio(300.0f, 0.4f, 7500.0f, 0.0f), 0.0f);
}

TEST(VehicleTyremarks, TwoPointsAWheelWithTheStrengthOfTheSkid) {
    // The strength runs from 0 at a skid of 1 to 1 at 80 and is held there: (40.5 - 1) / 79 = 0.5.
    // Before a point is recorded GetPoint gives null.
    TyremarksInfo marks(1, 2, 1.0f, 80.0f);
    EXPECT_EQ(marks.StrengthOf(0.5f), 0.0f);
    EXPECT_FLOAT_EQ(marks.StrengthOf(40.5f), 0.5f);
    EXPECT_EQ(marks.StrengthOf(200.0f), 1.0f);
    EXPECT_EQ(marks.GetPoint(0, 0), nullptr);
}

}  // namespace vehicle_instance_test
