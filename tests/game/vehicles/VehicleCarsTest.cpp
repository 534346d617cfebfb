// The wheeled cars: the default car's pedals, coasting brake and steering
// rate as the pure steps the car runs; on kit-made cars (CarFiles.h) the
// handbrake's friction swap, the coasting brake below the blocking point
// and the stop at a standstill, the wreck that waits for its rider, the
// drowning that needs damage authority, the primary ratio kept without a
// gear; the armoured car's turret limits and its sends and reads; the
// bike's steering scale, riders' poses, headlight, sends and the follow of
// a remote bike.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "animation_physics/physics/VehicleInstance.h"
#include "base/data/SerialStream.h"
#include "base/math/Rotation.h"
#include "game/objects/GameNetworkLink.h"
#include "game/objects/GameObjectMessage.h"
#include "game/vehicles/VehicleBike.h"
#include "game/vehicles/VehicleCarDefault.h"
#include "game/vehicles/VehicleStriker.h"
#include "game/vehicles/VehicleTankVariants.h"
#include "tests/game/NetLoopback.h"
#include "tests/game/soldiers/SoldierRig.h"
#include "tests/game/vehicles/CarFiles.h"
#include "tests/support/TestSupport.h"

namespace vehicle_cars_test {

namespace mt = tpk::mt;
using datakit::TpoNode;
using tpk::mt::Vector;
using Car = VehicleCarDefault;

constexpr float kDegree = 0.017453292f;

// ---- The pure drive ----

TEST(VehicleCarDefaultPedals, TheStickAndTheSpeedMakeThePedals) {
    struct Case {
        const char* name;
        float stickY, speed;
        bool handbrake;
        float minimum;
        float accelerator, brake;
        bool reverse;
    } const kCases[] = {
        {"pushed ahead while rolling ahead", -0.5f, 10.0f, false, 0.1f, 0.5f, 0.0f, false},
        {"pulled back at speed brakes", 0.5f, 5.0f, false, 0.1f, 0.0f, 0.5f, false},
        {"the least brake holds for a light pull", 0.5f, 5.0f, false, 0.7f, 0.0f, 0.7f, false},
        {"pulled back slowly reverses", 0.5f, 0.8f, false, 0.1f, 0.5f, 0.0f, true},
        {"pulled back at a dead stop reverses", 0.5f, 0.0f, false, 0.1f, 0.5f, 0.0f, true},
        {"pushed ahead from a stop", -1.0f, 0.0f, false, 0.1f, 1.0f, 0.0f, false},
        {"pushed ahead while backing slowly goes ahead", -1.0f, -0.6f, false, 0.1f, 1.0f, 0.0f, false},
        {"pushed ahead while backing fast brakes", -1.0f, -4.0f, false, 0.1f, 0.0f, 1.0f, true},
        {"pulled back while backing keeps reversing", 1.0f, -4.0f, false, 0.1f, 1.0f, 0.0f, true},
        {"the handbrake takes both pedals", -1.0f, 5.0f, true, 0.1f, 0.0f, 0.0f, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Car::BrakeState brake{c.minimum, 0.05f, 0.0f};
        const Car::Pedals p = Car::ComputePedals(0.3f, c.stickY, c.speed, c.handbrake, brake, {0.5f, 0.9f, true});
        EXPECT_FLOAT_EQ(p.accelerator, c.accelerator);
        EXPECT_FLOAT_EQ(p.brake, c.brake);
        EXPECT_EQ(p.reverse, c.reverse);
        EXPECT_EQ(p.handbrake, c.handbrake);
        EXPECT_FLOAT_EQ(p.steering, 0.3f);
    }
    // A braking pull keeps its brake as the coasting brake's start.
    Car::BrakeState brake{0.1f, 0.05f, 0.0f};
    Car::ComputePedals(0.0f, 0.6f, 5.0f, false, brake, {});
    EXPECT_FLOAT_EQ(brake.value, 0.6f);
}

TEST(VehicleCarDefaultPedals, ALetGoStickCoastsOnTheAutomaticBrake) {
    struct Case {
        const char* name;
        float ratio;
        bool occupied;
        float start, rate;
        float brake;
    } const kCases[] = {
        // g = max(0.1, 1 - f); below g the brake rises by the rate.
        {"rising by the rate", 0.5f, true, 0.0f, 0.5f, 0.25f},
        {"at full rate it takes the target", 0.5f, true, 0.0f, 1.0f, 0.5f},
        {"capped at the blocking point while moving", 0.05f, true, 0.0f, 1.0f, 0.9f},
        {"manned below 0.002 it is no longer capped", 0.001f, true, 0.0f, 1.0f, 0.999f},
        {"empty the cap holds down to 0.05", 0.01f, false, 0.0f, 1.0f, 0.99f},
        {"empty from 0.05 on it is capped", 0.05f, false, 0.0f, 1.0f, 0.9f},
        // At or above g it still rises towards 2b - g, at most 1.
        {"above the target it goes on rising", 0.5f, true, 0.6f, 0.5f, 0.65f},
        {"the least brake is a floor of the target", 0.95f, true, 0.0f, 1.0f, 0.1f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Car::BrakeState brake{0.1f, c.rate, c.start};
        const float b = Car::AutoBrakeStep(brake, {c.ratio, 0.9f, c.occupied});
        EXPECT_NEAR(b, c.brake, 1e-5f);
        EXPECT_EQ(brake.value, b) << "kept";
    }
    // The cap is the smallest blocking point, and never above 1.
    Car::BrakeState brake{0.1f, 1.0f, 0.0f};
    EXPECT_FLOAT_EQ(Car::AutoBrakeStep(brake, {0.01f, 0.6f, true}), 0.6f);
    Car::BrakeState free{0.0f, 1.0f, 0.99f};
    EXPECT_LE(Car::AutoBrakeStep(free, {0.0f, 1.5f, true}), 1.0f);
    // Let go of at speed, the pedal says the same.
    Car::BrakeState coasting{0.1f, 1.0f, 0.0f};
    const Car::Pedals p = Car::ComputePedals(0.0f, 0.0f, 20.0f, false, coasting, {0.05f, 0.9f, true});
    EXPECT_FLOAT_EQ(p.brake, 0.9f);
    EXPECT_EQ(p.accelerator, 0.0f);
}

TEST(VehicleCarDefaultSteering, TheSteeringFollowsTheStickAtItsRate) {
    float steering = 0.0f;
    int steps = 0;
    while (steering < 1.0f - 1e-5f && steps < 1000) {
        steering = Car::StepSteering(steering, 1.0f, Car::kDefaultSteeringSpeed);
        ++steps;
    }
    EXPECT_EQ(steps, 100) << "0 to full lock at 0.01 a step";
    EXPECT_LE(steering, 1.0f);
    EXPECT_FLOAT_EQ(Car::StepSteering(0.5f, -1.0f, 0.04f), 0.46f);
    EXPECT_FLOAT_EQ(Car::StepSteering(0.5f, 0.51f, 0.04f), 0.51f) << "no overshoot";
    EXPECT_FLOAT_EQ(Car::StepSteering(0.0f, NAN, 0.04f), 0.0f);
    EXPECT_FLOAT_EQ(Car::StepSteering(0.0f, 3.0f, 5.0f), 1.0f) << "the stick's range";
}

TEST(VehicleCarDefaultDust, TheSpeedOrTheSkidDecidesTheBurst) {
    struct Case {
        const char* name;
        float speed, skid;
        float share;
    } const kCases[] = {{"rolling", 6.0f, 0.0f, 0.1f},
                        {"skidding at a stand", 0.0f, 0.6f, 0.6f * 27.777779f / 60.0f},
                        {"the larger of the two", 30.0f, 0.3f, 0.5f},
                        {"nothing at rest", 0.0f, 0.0f, 0.0f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(Car::WheelEffectFactory::SpeedShare(c.speed, c.skid), c.share);
    }
    EXPECT_EQ(Car::WheelEffectFactory::ParticleCount(0.1f, 0.1f), 3);
    EXPECT_EQ(Car::WheelEffectFactory::ParticleCount(0.0f, 0.1f), 2) << "at least two";
    EXPECT_EQ(Car::WheelEffectFactory::ParticleCount(1000.0f, 0.1f), Car::WheelEffectFactory::kMaxParticles);
    EXPECT_EQ(Car::WheelEffectFactory::ParticleCount(1.0f, 0.0f), 0);
}

TEST(VehicleStrikerLimits, ThreeElementsMakeASymmetricYawFourGiveItsBounds) {
    struct Case {
        const char* name;
        std::vector<float> values;
        float limits[4];  // pitch min, max, yaw min, max in degrees
        bool ok;
    } const kCases[] = {{"three", {-10.0f, 30.0f, -45.0f}, {-10.0f, 30.0f, -45.0f, 45.0f}, true},
                        {"four", {-10.0f, 30.0f, -45.0f, 90.0f}, {-10.0f, 30.0f, -45.0f, 90.0f}, true},
                        {"too few", {-10.0f, 30.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<TpoNode> items;
        for (float v : c.values) items.push_back(TpoNode::Float(v));
        datakit::TpoWriter writer;
        writer.Add(u"v", TpoNode::Array(items));
        std::vector<uint8_t> bytes = writer.Write(datakit::Endian::Little);
        tpk::TpoDocument document;
        ASSERT_TRUE(document.Attach(bytes.data(), bytes.size()));
        const VehicleStriker::CannonLimits limits = VehicleStriker::ReadCannonLimits(document.FindValue(u"v"));
        EXPECT_EQ(limits.ok, c.ok);
        EXPECT_NEAR(limits.pitchMinimum, c.limits[0] * kDegree, 1e-6f);
        EXPECT_NEAR(limits.pitchMaximum, c.limits[1] * kDegree, 1e-6f);
        EXPECT_NEAR(limits.yawMinimum, c.limits[2] * kDegree, 1e-6f);
        EXPECT_NEAR(limits.yawMaximum, c.limits[3] * kDegree, 1e-6f);
    }
}

TEST(VehicleBikeSteering, TheSteeringWeakensWithTheSpeed) {
    struct Case {
        float speed, s0, s1, scale;
    } const kCases[] = {{0.0f, 20.0f, 0.4f, 1.0f},  {10.0f, 20.0f, 0.4f, 0.7f},  {20.0f, 20.0f, 0.4f, 0.4f},
                        {35.0f, 20.0f, 0.4f, 0.4f}, {-10.0f, 20.0f, 0.4f, 0.7f}, {5.0f, 0.0f, 0.4f, 0.4f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.speed);
        EXPECT_FLOAT_EQ(VehicleBike::SteeringScaleAt(c.speed, c.s0, c.s1), c.scale);
    }
}

TEST(VehicleBikePose, AnAimAngleIsItsShareOfTheLimitOnItsSide) {
    struct Case {
        const char* name;
        float angle, minimum, maximum, pose;
    } const kCases[] = {{"at the maximum", 2.0f, -0.5f, 2.0f, 1.0f},
                        {"at the minimum", -0.5f, -0.5f, 2.0f, -1.0f},
                        {"half way up", 1.0f, -0.5f, 2.0f, 0.5f},
                        {"half way down", -0.25f, -0.5f, 2.0f, -0.5f},
                        {"at rest", 0.0f, -0.5f, 2.0f, 0.0f},
                        {"no room on that side", -0.1f, 0.0f, 2.0f, 0.0f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(VehicleBike::PoseOf(c.angle, c.minimum, c.maximum), c.pose);
    }
}

TEST(VehicleCarFollow, APlaceCountsAsReachedCloseAcrossAndAlongTheTravel) {
    // 30 units a second: 3 units in a record's tenth of a second.
    const Vector travel{0.0f, 0.0f, 30.0f, 0.0f};
    struct Case {
        const char* name;
        Vector d, travel;
        bool settled;
    } const kCases[] = {{"0.4 across, 2.9 along", {0.4f, 0.0f, 2.9f, 0.0f}, travel, true},
                        {"0.6 across", {0.6f, 0.0f, 0.0f, 0.0f}, travel, false},
                        {"3.1 along", {0.0f, 0.0f, 3.1f, 0.0f}, travel, false},
                        {"0.6 up", {0.0f, 0.6f, 0.0f, 0.0f}, travel, false},
                        {"behind counts as along", {0.3f, 0.2f, -2.9f, 0.0f}, travel, true},
                        {"standing: all of it is across", {0.0f, 0.0f, 2.9f, 0.0f}, Vector{}, false},
                        {"standing 0.4 off is not there yet", {0.4f, 0.0f, 0.0f, 0.0f}, Vector{}, false},
                        {"standing within 0.05, 0.4 up", {0.03f, 0.4f, -0.03f, 0.0f}, Vector{}, true},
                        {"standing within 0.05, 0.6 up", {0.03f, 0.6f, -0.03f, 0.0f}, Vector{}, false},
                        {"creeping: its direction is no travel", {0.0f, 0.0f, 0.4f, 0.0f},
                         Vector{0.0f, 0.0f, 0.9f, 0.0f}, false},
                        {"at 5 a second 0.45 along is within a record's way", {0.0f, 0.0f, 0.45f, 0.0f},
                         Vector{0.0f, 0.0f, 5.0f, 0.0f}, true},
                        {"at 5 a second 0.55 along is past it", {0.0f, 0.0f, -0.55f, 0.0f},
                         Vector{0.0f, 0.0f, 5.0f, 0.0f}, false},
                        {"at 40 a second 3.5 along is past the most", {0.0f, 0.0f, 3.5f, 0.0f},
                         Vector{0.0f, 0.0f, 40.0f, 0.0f}, false},
                        {"at the travelling speed the travel counts", {0.0f, 0.0f, 0.09f, 0.0f},
                         Vector{0.0f, 0.0f, 1.1f, 0.0f}, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Car::IsPositionSettled(c.d, c.travel), c.settled);
    }
}

// The owner of a played car in these tests: along x and z at a steady
// pace, turning a hundredth of a radian a step.
Vector OwnerAt(float step) { return {0.3f * step, 0.5f, 0.1f * step, 1.0f}; }
mt::Quaternion OwnerTurnAt(float step) { return mt::QuatAxisAngle({0.0f, 1.0f, 0.0f, 0.0f}, 0.01f * step); }

// A record of the owner's step `sent` coming to the copy at its step
// `came` (it plays from then on).
void Deliver(Car::RemoteDrive& drive, int sent, int came, const Vector* velocity = nullptr) {
    drive.position = OwnerAt(static_cast<float>(sent));
    drive.orientation = OwnerTurnAt(static_cast<float>(sent));
    drive.step = came - 1;
    Car::TakePlayedRecord(drive, velocity);
}

float Apart(const Vector& a, const Vector& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Records of the owner's every sixth step come every sixth step of the
// copy, on time or a frame early or late: the copy plays its owner's track
// its play delay behind (and the records' average lateness), between the
// records and on past the newest, a frame off the count taken a fifth at a
// time.
TEST(VehicleCarFollow, APlayedCarStandsWhereItsOwnerStoodItsPlayDelayBefore) {
    // `late`: how much later than on time the records come on average, the
    // steps the copy plays later than its play delay behind.
    struct Case {
        const char* name;
        int early[4];  // steps early (negative: late) of the records, in turn
        float late, within;
    } const kCases[] = {{"on time", {0, 0, 0, 0}, 0.0f, 1e-3f},
                        {"a frame off either way", {1, -1, 1, -1}, 0.0f, 0.08f},
                        {"a frame late each second record", {0, -1, 0, -1}, 0.5f, 0.08f},
                        {"two frames late once in four", {0, 0, -2, 0}, 0.5f, 0.1f},
                        {"three frames late once in four", {0, -3, 0, 0}, 0.75f, 0.15f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Car::RemoteDrive drive;
        float farthest = 0.0f, turned = 0.0f;
        for (int k = 0; k <= 120; k += 6) {
            Deliver(drive, k, k - c.early[(k / 6) % 4]);
            // From the tenth record on: the first record's frame off the
            // count is then nearly worn off.
            if (k < 60) continue;
            for (int step = k; step < k + 6; ++step) {
                Vector at;
                mt::Quaternion turn;
                Car::PlayedPose(drive, static_cast<float>(step - Car::RemoteDrive::kPlayDelay), &at, &turn);
                const float owner = static_cast<float>(step - Car::RemoteDrive::kPlayDelay) - c.late;
                farthest = std::max(farthest, Apart(at, OwnerAt(owner)));
                const mt::Quaternion want = OwnerTurnAt(owner);
                turned = std::max(turned, 1.0f - std::fabs(turn.x * want.x + turn.y * want.y + turn.z * want.z +
                                                           turn.w * want.w));
                EXPECT_NEAR(at.y, 0.5f, 1e-4f);
            }
        }
        EXPECT_LT(farthest, c.within);
        EXPECT_LT(turned, 1e-4f) << "turned as the owner was";
    }
}

// A late record: the playback goes on along the owner's travel for at most
// kPlayAhead steps past the newest record and holds there; the record that
// comes at last takes the playback on, its jump kept to be eased out.
TEST(VehicleCarFollow, WhenARecordIsLateThePlaybackGoesOnAlongTheTravelForItsMostAhead) {
    Car::RemoteDrive drive;
    Deliver(drive, 0, 0);
    Deliver(drive, 6, 6);
    Vector at;
    mt::Quaternion turn;
    Car::PlayedPose(drive, 9.0f, &at, &turn);
    EXPECT_LT(Apart(at, OwnerAt(9.0f)), 1e-3f) << "on along the travel";
    // A record lost and the next one two frames late (at step 20, played
    // from step 15): until it comes the copy still goes on.
    Car::PlayedPose(drive, 20.0f - Car::RemoteDrive::kPlayDelay, &at, &turn);
    EXPECT_LT(Apart(at, OwnerAt(20.0f - Car::RemoteDrive::kPlayDelay)), 1e-3f) << "on past a lost record";
    Car::PlayedPose(drive, 30.0f, &at, &turn);
    EXPECT_LT(Apart(at, OwnerAt(6.0f + Car::RemoteDrive::kPlayAhead)), 1e-3f) << "held the most past the newest";
    // The owner's own velocity, when its record has it, is its travel.
    const Vector back{-6.0f, 0.0f, 0.0f, 0.0f};
    Car::RemoteDrive sent;
    Deliver(sent, 0, 0);
    Deliver(sent, 6, 6, &back);
    Car::PlayedPose(sent, 9.0f, &at, &turn);
    EXPECT_NEAR(at.x, OwnerAt(6.0f).x - 0.3f, 1e-3f) << "6 a second back is 0.1 a step";
    // The record of step 12 comes at step 18 (the one between lost): the
    // copy's next step plays step 13, where the playback would have stood
    // at the owner's step 13 (7 steps on past the newest, of step 6);
    // between the records of steps 6 and 12, now 12 steps apart, it plays
    // the owner's step 9.5. The jump back is kept to be eased out (what was
    // left of the second record's is set aside).
    drive.ease = {};
    Deliver(drive, 12, 18);
    EXPECT_NEAR(drive.ease.x, 0.3f * 3.5f, 1e-3f);
    EXPECT_NEAR(drive.ease.z, 0.1f * 3.5f, 1e-3f);
    EXPECT_EQ(drive.records, 3);
    // An owner that stopped at step 6: the playback ran on along the old
    // travel, and the record back at the stop is a jump, kept to be eased.
    Car::RemoteDrive stopped;
    Deliver(stopped, 0, 0);
    Deliver(stopped, 6, 6);
    stopped.position = OwnerAt(6.0f);
    stopped.orientation = OwnerTurnAt(6.0f);
    stopped.ease = {};
    // The record comes so late that the next step plays 16, past the most
    // the playback goes on.
    stopped.step = 15 + Car::RemoteDrive::kPlayDelay;
    Car::TakePlayedRecord(stopped, nullptr);
    EXPECT_NEAR(stopped.ease.x, 0.3f * Car::RemoteDrive::kPlayAhead, 1e-3f) << "from the most past it back to the stop";
    EXPECT_NEAR(stopped.ease.z, 0.1f * Car::RemoteDrive::kPlayAhead, 1e-3f);
}

// ---- On kit-made cars ----

// A rider that is no human.
class CarRider : public GameObjectBase {
public:
    using InitParam = xgs::game::SceneObject::InitParamBase;
    explicit CarRider(InitParam& param) : GameObjectBase(param) {}
};

class ClientLink : public GameNetworkLink {
public:
    bool IsHost() const override { return false; }
};

class VehicleCarsTest : public soldierrig::SoldierScene {
protected:
    void SetUp() override {
        SoldierScene::SetUp();
        if (HasFatalFailure()) return;
        m_system->RegisterFactory(tpk::ut::MakeShared<SceneObjectTableFactory<Car>>(u"VehicleCarDefault"));
        m_system->RegisterFactory(tpk::ut::MakeShared<SceneObjectTableFactory<VehicleStriker>>(u"VehicleStriker"));
        m_system->RegisterFactory(tpk::ut::MakeShared<SceneObjectTableFactory<VehicleBike>>(u"VehicleBike"));
        m_system->RegisterFactory(tpk::ut::MakeShared<SceneObjectTableFactory<VehicleTank301>>(u"VehicleTank301"));
        m_system->RegisterFactory(
            tpk::ut::MakeShared<SceneObjectTableFactory<VehicleRescueTank>>(u"VehicleRescueTank"));
        m_system->RegisterFactory(tpk::ut::MakeShared<xgs::game::SceneObjectFactory<CarRider>>(u"CarRider"));
        Write("CAR.RAB", carfiles::ModelArchive(u"Car.mdb", {u"Battery", u"Barrel", u"gun", u"handle"}));
        Write("CAR.HKT", carfiles::Ragdoll());
        m_manager->RequestLoad(u"app:/car.rab", 4, 0);
        m_manager->Flush();
    }
    void TearDown() override {
        SetGameNetworkLink(nullptr);
        SoldierScene::TearDown();
    }
    // The kit-made car with the car's keys: the handbrake's friction 0.5,
    // the least brake 0.1 and the brake rate 0.05 (the tyres' brakes under
    // their own key), a set-up of friction 1.2, top speed 20, torque 450, a
    // short wreck, and a second seat at the same door.
    carfiles::Keys Keys(const char16_t* className) {
        carfiles::Keys keys = carfiles::Parameters(className, u"app:/car.rab", u"app:/car.hkt");
        keys[u"tire_brake"] = carfiles::Floats({3000.0f, 0.9f});
        std::vector<TpoNode> tires;
        for (size_t i = 0; i < std::size(carfiles::kWheels); ++i) tires.push_back(carfiles::Tire(i, u"tire_brake"));
        keys[u"vehicle_tire"] = TpoNode::Array(tires);
        keys[u"car_brake"] = carfiles::Floats({0.5f, 0.1f, 0.05f});
        keys[u"submerge_height"] = TpoNode::Float(1.0f);
        keys[u"mission_setup"] =
            TpoNode::Array({carfiles::Floats({1.0f, 1.0f}), carfiles::Floats({1.2f, 0.0f, 20.0f, 450.0f})});
        keys[u"vehicle_dead_effect"] = TpoNode::Array(
            {TpoNode::Array({carfiles::Floats({1.0f, 0.0f}), TpoNode::Array({TpoNode::Array({TpoNode::String(u"Root")})})}),
             TpoNode::Array({carfiles::Floats({0.1f, 0.5f}), TpoNode::Int(0), carfiles::Floats({0.1f, 0.1f})}),
             TpoNode::Array({carfiles::Floats({1.0f, 0.0f}), TpoNode::Array({TpoNode::Array({TpoNode::String(u"Root")})})}),
             carfiles::Floats({0.1f, 0.1f})});
        TpoNode seat = TpoNode::Array({TpoNode::String(u"enter"), TpoNode::String(u"ride"),
                                       TpoNode::Array({TpoNode::String(u"camera"), TpoNode::Float(0.2f),
                                                       TpoNode::Float(0.2f)}),
                                       TpoNode::String(u""), TpoNode::Int(1), TpoNode::Int(0)});
        keys[u"vehicle_riding_position"] = TpoNode::Array({seat, seat});
        return keys;
    }
    carfiles::Keys StrikerKeys() {
        carfiles::Keys keys = Keys(u"VehicleStriker");
        keys[u"striker_cannon_ctrl"] = carfiles::Floats({-10.0f, 30.0f, -45.0f});
        return keys;
    }
    carfiles::Keys BikeKeys() {
        carfiles::Keys keys = Keys(u"VehicleBike");
        keys[u"motorbike_steering_speed"] = TpoNode::Array({carfiles::Floats({20.0f, 0.4f})});
        keys[u"bike_gun_ctrl"] = carfiles::Floats({-120.0f, 60.0f, -10.0f, 40.0f});
        keys[u"spotlight"] = TpoNode::Array({TpoNode::String(u"look"), TpoNode::Float(0.5f), TpoNode::Float(20.0f),
                                             carfiles::Floats({1.0f, 0.9f, 0.8f})});
        keys[u"bike_contact_damage_scale"] = TpoNode::Float(0.05f);
        return keys;
    }
    // The car's files as a tank: drive values [friction 1, top speed 6,
    // traction 0.2, turn speed 1, turn traction 0.2, lean 0]; `extra` is
    // the set-up's [2] when given.
    carfiles::Keys TankKeys(const char16_t* className, const TpoNode* extra = nullptr) {
        carfiles::Keys keys = Keys(className);
        std::vector<TpoNode> setup = {carfiles::Floats({1.0f, 1.0f}), carfiles::Floats({1.0f, 6.0f, 0.2f, 1.0f, 0.2f, 0.0f})};
        if (extra) setup.push_back(*extra);
        keys[u"mission_setup"] = TpoNode::Array(setup);
        return keys;
    }
    template <typename T = Car>
    T* Make(const carfiles::Keys& keys, const Vector& at = {0.0f, 0.0f, 0.0f, 1.0f}) {
        const carfiles::FileName file = carfiles::NthFile("CARS", m_made++);
        Write(file.disk, carfiles::Write(keys));
        mt::Matrix world = mt::kIdentityMatrix;
        world.SetRow(3, at);
        typename T::InitParam param;
        return dynamic_cast<T*>(m_system->CreateSceneObjectFromParameters(&world, file.path.c_str(), param));
    }
    CarRider* Rider(bool remote = false) {
        mt::Matrix world = mt::kIdentityMatrix;
        CarRider::InitParam param;
        auto* rider = static_cast<CarRider*>(
            m_system->CreateSceneObject(&world, m_system->GetSceneObjectFactory(u"CarRider"), param));
        if (rider && remote) rider->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
        return rider;
    }
    static std::vector<float> Frictions(const Car& car) {
        std::vector<float> out;
        for (const auto& wheel : car.GetVehicleKit()->data->wheelParams) out.push_back(wheel.friction);
        return out;
    }
    int m_made = 0;
};

TEST_F(VehicleCarsTest, TheHandbrakeSwapsTheFrictionAndLettingGoRestoresTheSetUpsOwn) {
    Car* car = Make(Keys(u"VehicleCarDefault"));
    ASSERT_NE(car, nullptr);
    ASSERT_NE(car->GetVehicleKit(), nullptr);
    EXPECT_EQ(Frictions(*car), std::vector<float>(4, 1.2f)) << "the set-up's friction";
    EXPECT_EQ(car->GetSavedFrictions(), std::vector<float>(4, 1.2f));
    EXPECT_FLOAT_EQ(car->GetTopSpeed(), 20.0f);
    EXPECT_FLOAT_EQ(car->GetVehicleKit()->engine->maxTorque, 450.0f);
    EXPECT_FLOAT_EQ(car->GetVehicleKit()->steering->maxSpeedFullSteeringAngle, 20.0f);
    ASSERT_NE(car->SetRider(Rider(), 0, false), nullptr);
    Steps(30);

    struct Case {
        const char* name;
        uint8_t buttons;
        float friction;
        bool released;
    } const kCases[] = {{"button 0 pulls it", 0x01, 0.5f, false},
                        {"still held", 0x02, 0.5f, false},
                        {"let go", 0x00, 1.2f, true},
                        {"button 1 pulls it", 0x02, 0.5f, false},
                        {"other buttons do not", 0x04, 1.2f, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        car->seats[0].input.buttons = c.buttons;
        car->seats[0].input.move = {0.0f, -1.0f, 0.0f, 1.0f};
        Steps(1);
        EXPECT_EQ(Frictions(*car), std::vector<float>(4, c.friction));
        EXPECT_FLOAT_EQ(car->GetVehicleKit()->data->wheelParams[0].maxFriction, 2.0f * c.friction);
        EXPECT_EQ(car->HandbrakeReleased(), c.released);
        EXPECT_EQ(car->GetLastPedals().handbrake, !c.released);
        if (!c.released) {
            EXPECT_EQ(car->GetLastPedals().accelerator, 0.0f) << "no drive on the handbrake";
        }
    }
    // The steering reaches full lock at the default rate in 100 steps.
    car->seats[0].input = {};
    car->seats[0].input.move = {1.0f, 0.0f, 0.0f, 1.0f};
    Steps(99);
    EXPECT_LT(car->GetSteering(), 0.995f);
    Steps(1);
    EXPECT_NEAR(car->GetSteering(), 1.0f, 1e-5f);
}

TEST_F(VehicleCarsTest, CoastingItBrakesBelowTheBlockingPointAndAtAStandstillItStopsDead) {
    Car* car = Make(Keys(u"VehicleCarDefault"));
    ASSERT_NE(car, nullptr);
    Steps(60);
    // Empty and rolling at 8 units a second.
    car->GetChassisBody()->SetLinearVelocity({0.0f, 0.0f, 8.0f, 0.0f});
    float most = 0.0f;
    bool blockedWhileMoving = false;
    int steps = 0;
    while (car->GetForwardSpeed() > 0.6f && steps < 900) {
        Steps(1);
        ++steps;
        if (car->GetSpeedRatio() >= Car::kMovingRatioEmpty) {
            most = std::max(most, car->GetLastPedals().brake);
            blockedWhileMoving = blockedWhileMoving || car->AllWheelsBlocked();
        }
    }
    ASSERT_LT(steps, 900) << "it slows down by itself";
    EXPECT_GT(most, 0.5f) << "the brake works";
    EXPECT_LE(most, 0.9f) << "but stays at the tyres' blocking point";
    EXPECT_FALSE(blockedWhileMoving);
    // Then it blocks every wheel and is held still.
    ASSERT_TRUE([&] {
        for (int i = 0; i < 240; ++i) {
            Steps(1);
            if (car->AllWheelsBlocked()) return true;
        }
        return false;
    }()) << "the brake passes the blocking point once it stands";
    Steps(30);
    EXPECT_TRUE(car->AllWheelsBlocked());
    EXPECT_LT(mt::Vec3Length(xgs::havok::FromPhysics(car->GetChassisBody()->GetLinearVelocity())), 0.2f);
}

TEST_F(VehicleCarsTest, WithoutAGearTheTopSpeedKeepsThePrimaryRatio) {
    carfiles::Keys keys = Keys(u"VehicleCarDefault");
    Car* car = Make(keys);
    ASSERT_NE(car, nullptr);
    xgs::havok::VehicleInstance* kit = car->GetVehicleKit();
    const float before = kit->transmission->primaryTransmissionRatio;
    car->SetTopSpeedAndTorque(40.0f, 500.0f);
    EXPECT_NEAR(kit->transmission->primaryTransmissionRatio, before / 2.0f, before * 1e-4f) << "twice the speed";
    const float ratio = kit->transmission->primaryTransmissionRatio;
    kit->transmission->gearsRatio.clear();
    testsupport::TraceCapture trace;
    car->SetTopSpeedAndTorque(10.0f, 300.0f);
    EXPECT_EQ(kit->transmission->primaryTransmissionRatio, ratio);
    EXPECT_TRUE(trace.Contains("no gear or wheel radius"));
    EXPECT_FLOAT_EQ(kit->engine->maxTorque, 300.0f) << "the torque is still taken";
    kit->transmission->gearsRatio = {2.0f, 1.0f};
    kit->data->wheelParams[0].radius = 0.0f;
    car->SetTopSpeedAndTorque(10.0f, 300.0f);
    EXPECT_EQ(kit->transmission->primaryTransmissionRatio, ratio);
}

TEST_F(VehicleCarsTest, AWreckWithARiderAboardStaysUntilTheRiderLeaves) {
    Car* car = Make(Keys(u"VehicleCarDefault"));
    ASSERT_NE(car, nullptr);
    Steps(10);
    car->DestroyNow();
    EXPECT_TRUE(car->IsWrecked());
    EXPECT_EQ(car->GetVehicleKit(), nullptr) << "the kit let go";
    EXPECT_EQ(car->GetContactListenerCount(), 0u);
    // The short wreck runs out.
    for (int i = 0; i < 120 && !car->wreck.Update({}); ++i) {
    }
    xgs::game::UpdateContext step;
    ASSERT_NE(car->SetRider(Rider(), 1, false), nullptr);
    car->Update(step);
    EXPECT_FALSE(car->IsRemoving()) << "somebody is aboard";
    car->Leave(&car->seats[1], -1);
    car->Update(step);
    EXPECT_TRUE(car->IsRemoving());
    EXPECT_GT(car->GetWreckTime(), 0.0f);
}

TEST_F(VehicleCarsTest, SinkingBelowItsSubmergePointDrownsItOnlyWhereItsDamageIsDecided) {
    Car* car = Make(Keys(u"VehicleCarDefault"));
    ASSERT_NE(car, nullptr);
    Steps(30);
    WaterNoticeInfo notice;
    notice.body = car->GetChassisBody();
    // The chassis centre is 0.85 up; its submerge point 1.85.
    notice.height = 1.5f;
    car->DeliverMessage(GameObjectMessage::WaterNotice, &notice);
    EXPECT_FALSE(car->IsWrecked()) << "wading";
    EXPECT_EQ(car->waterState & 1, 1);

    ClientLink client;
    SetGameNetworkLink(&client);
    m_data.online = true;
    car->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
    notice.height = 2.0f;
    car->DeliverMessage(GameObjectMessage::WaterNotice, &notice);
    EXPECT_FALSE(car->IsWrecked()) << "a client's copy leaves it to the peer that decides";
    EXPECT_GT(car->durability, 0.0f);
    car->networkFlags &= ~GameObjectBase::kNetworkRemoteCopy;
    car->DeliverMessage(GameObjectMessage::WaterNotice, &notice);
    EXPECT_TRUE(car->IsWrecked()) << "drowned";
    m_data.online = false;
}

TEST_F(VehicleCarsTest, TheStrikersDriverAimsItsTurretWithinItsLimitsAndItsSendsCarryItsState) {
    VehicleStriker* striker = Make<VehicleStriker>(StrikerKeys());
    VehicleStriker* copy = Make<VehicleStriker>(StrikerKeys(), {10.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_TRUE(striker && copy);
    EXPECT_NEAR(striker->turret.yaw.minimum, -45.0f * kDegree, 1e-6f);
    EXPECT_NEAR(striker->turret.yaw.maximum, 45.0f * kDegree, 1e-6f);
    EXPECT_NEAR(striker->turret.pitch.maximum, 30.0f * kDegree, 1e-6f);
    EXPECT_EQ(striker->seats[0].weaponAim, &striker->turret) << "the driver aims";
    EXPECT_GE(striker->turret.yaw.node, 0);
    Steps(20);

    // Nobody drives: nothing produced here, nothing sent.
    tpk::SerialStream none;
    EXPECT_FALSE(striker->Serialize(none));
    EXPECT_EQ(none.Size(), 0u);
    ASSERT_NE(copy->SetRider(Rider(true), 0, false), nullptr);
    tpk::SerialStream remote;
    EXPECT_FALSE(copy->Serialize(remote)) << "driven from another peer";
    EXPECT_EQ(remote.Size(), 0u);

    ASSERT_NE(striker->SetRider(Rider(), 0, false), nullptr);
    striker->seats[0].input.move = {0.25f, -0.75f, 0.0f, 1.0f};
    striker->seats[0].input.buttons = 0x41;
    striker->turret.pitch.angle = 0.2f;
    striker->turret.yaw.angle = -0.3f;
    striker->GetChassisBody()->SetLinearVelocity({0.0f, 0.0f, 3.0f, 0.0f});
    // The send that found nobody driving counted too: sends 2 and 3.
    for (int send = 2; send <= 3; ++send) {
        SCOPED_TRACE(send);
        tpk::SerialStream out;
        ASSERT_TRUE(striker->Serialize(out));
        tpk::SerialStream flags(out);
        EXPECT_EQ(flags.ReadInt(), send % 2 == 0 ? 15 : 11) << "the velocity every second send";
        tpk::SerialStream in(out);
        copy->Deserialize(in);
        EXPECT_FALSE(in.IsFailed());
        EXPECT_EQ(in.Cursor(), in.Size()) << "read to its end";
        EXPECT_FLOAT_EQ(copy->seats[0].input.move.x, 0.25f);
        EXPECT_FLOAT_EQ(copy->seats[0].input.move.y, -0.75f);
        EXPECT_EQ(copy->seats[0].input.buttons, 0x41);
        EXPECT_NEAR(copy->turret.receivedPitch, 0.2f, 1e-3f);
        EXPECT_NEAR(copy->turret.receivedYaw, -0.3f, 1e-3f);
        EXPECT_NEAR(copy->remoteDrive.position.x, striker->GetPosition().x, 0.01f);
        EXPECT_FALSE(copy->remoteDrive.positionSettled);
        // The driver's velocity is the playback's travel (units a step);
        // the chassis is the playback's to drive, not the record's.
        const float vz = copy->GetChassisBody()->GetLinearVelocity().z;
        if (send == 2) {
            EXPECT_NEAR(copy->remoteDrive.travel.z, 3.0f / 60.0f, 1e-4f) << "the driver's velocity taken";
        }
        EXPECT_NEAR(vz, 0.0f, 1e-3f) << "no record's velocity on a played chassis";
        copy->GetChassisBody()->SetLinearVelocity({0.0f, 0.0f, 0.0f, 0.0f});
    }

    // A pose a peer cannot have meant is dropped; a long quaternion is normalised.
    tpk::SerialStream odd;
    odd.WriteInt8(VehicleCarDefault::RemoteDrive::kPose);
    odd.WriteVector4Half({0.0f, 0.0f, 0.0f, 2.0f});
    odd.WriteVector3Half({1.0f, 2.0f, 3.0f, 1.0f});
    tpk::SerialStream oddIn(odd);
    copy->Deserialize(oddIn);
    EXPECT_FLOAT_EQ(copy->remoteDrive.orientation.w, 1.0f);
    EXPECT_FLOAT_EQ(copy->remoteDrive.position.z, 3.0f);
    tpk::SerialStream broken;
    broken.WriteInt8(VehicleCarDefault::RemoteDrive::kPose | VehicleCarDefault::RemoteDrive::kVelocity);
    broken.WriteVector4Half({0.0f, 0.0f, 0.0f, 0.0f});
    broken.WriteVector3({1e30f, 1e30f, 1e30f, 1.0f});
    broken.WriteVector3({1e30f, 1e30f, 1e30f, 1.0f});
    tpk::SerialStream brokenIn(broken);
    testsupport::TraceCapture trace;
    copy->Deserialize(brokenIn);
    EXPECT_TRUE(trace.Contains("pose not finite : dropped"));
    EXPECT_TRUE(trace.Contains("velocity not finite : dropped"));
    EXPECT_FLOAT_EQ(copy->remoteDrive.position.z, 3.0f) << "the last good pose";
    EXPECT_TRUE(std::isfinite(copy->GetChassisBody()->GetLinearVelocity().z));
}

TEST_F(VehicleCarsTest, APlayersTankSendsItsStickAndPoseEverySendAndItsCopyFollows) {
    m_data.online = true;
    VehicleTank301* tank = Make<VehicleTank301>(TankKeys(u"VehicleTank301"));
    VehicleTank301* copy = Make<VehicleTank301>(TankKeys(u"VehicleTank301"), {6.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_TRUE(tank && copy);
    ASSERT_TRUE(tank->IsBuilt());
    ASSERT_NE(tank->SetRider(Rider(), 0, false), nullptr);
    ASSERT_NE(copy->SetRider(Rider(true), 0, false), nullptr);
    Steps(10);
    tpk::SerialStream fromCopy;
    ASSERT_TRUE(copy->Serialize(fromCopy));
    EXPECT_EQ(tpk::SerialStream(fromCopy).ReadInt(), -1) << "driven from another peer: no state";

    tank->seats[0].input.move = {0.5f, -1.0f, 0.0f, 1.0f};
    for (int send = 1; send <= 2; ++send) {
        SCOPED_TRACE(send);
        tpk::SerialStream out;
        ASSERT_TRUE(tank->Serialize(out));
        tpk::SerialStream flags(out);
        EXPECT_EQ(flags.ReadInt(), send % 2 == 0 ? 7 : 3) << "input and pose always, the velocity every second";
        tpk::SerialStream in(out);
        ASSERT_TRUE(copy->Deserialize(in));
        EXPECT_EQ(in.Cursor(), in.Size()) << "read to its end";
        EXPECT_FLOAT_EQ(copy->seats[0].input.move.x, 0.5f);
        EXPECT_FLOAT_EQ(copy->seats[0].input.move.y, -1.0f);
    }
    // The copy is pulled towards the received pose: 6 units away it moves
    // 0.08 of the gap a step, and stops once within half a unit across.
    const float before = copy->GetPosition().x;
    for (int i = 0; i < 30; ++i) {
        tank->seats[0].input.move = {0.0f, 0.0f, 0.0f, 1.0f};
        copy->seats[0].input.move = {0.0f, 0.0f, 0.0f, 1.0f};
        Steps(1);
        copy->OnlineUpdate();
    }
    EXPECT_LT(std::fabs(copy->GetPosition().x - tank->GetPosition().x), std::fabs(before - tank->GetPosition().x) * 0.5f)
        << "followed";

    // A seat list that is not ours stops the read; a dead tank sends nothing.
    tpk::SerialStream alien;
    alien.WriteInt(-1);
    alien.WriteInt(5);
    alien.WriteFloat(0.1f);
    tpk::SerialStream alienIn(alien);
    testsupport::TraceCapture trace;
    EXPECT_FALSE(copy->Deserialize(alienIn));
    EXPECT_TRUE(trace.Contains("the rest dropped"));
    tank->durability = 0.0f;
    tpk::SerialStream none;
    EXPECT_FALSE(tank->Serialize(none));
    EXPECT_EQ(none.Size(), 0u);
    m_data.online = false;
}

TEST_F(VehicleCarsTest, ADriveStatePastFourTimesTheTopSpeedOrPastTheMapIsRefusedAndTheCopyStaysPut) {
    m_data.online = true;
    VehicleTank301* copy = Make<VehicleTank301>(TankKeys(u"VehicleTank301"), {6.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_TRUE(copy && copy->IsBuilt());
    ASSERT_NE(copy->SetRider(Rider(true), 0, false), nullptr);
    Steps(10);
    const float top = copy->TopSpeed();
    ASSERT_GT(top, 0.0f);
    // A record of a player's tank: the stick, the pose and the velocity,
    // then no aim for either seat.
    auto record = [&](const Vector& at, const Vector& velocity) {
        tpk::SerialStream out;
        out.WriteInt(VehicleTank::kSendInputs | VehicleTank::kSendPose | VehicleTank::kSendVelocity);
        VehicleRiderInput input;
        input.move = {0.5f, -1.0f, 0.0f, 1.0f};
        VehicleBase::WriteRiderInput(input, out, VehicleTank::kInputMask);
        out.WriteVector4Half({0.0f, 0.0f, 0.0f, 1.0f});
        out.WriteVector3(at);
        out.WriteVector3(velocity);
        for (size_t i = 0; i < copy->seats.size(); ++i) out.WriteInt(-1);
        return out;
    };
    struct Case {
        const char* name;
        Vector at, velocity;
        const char* trace;
    } const kCases[] = {
        {"a velocity of a million (once thrown to x = 1.5e6)", {7.0f, 0.0f, 0.0f, 1.0f}, {1e6f, 0.0f, 0.0f, 0.0f},
         "HavokCarBase::ReadDriveState( speed"},
        {"just past four times the top speed", {7.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 4.05f * top, 0.0f}, "refused"},
        {"a place past the map", {30000.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, "past the map : refused"},
    };
    const Vector start = copy->GetPosition();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        tpk::SerialStream out = record(c.at, c.velocity);
        tpk::SerialStream in(out);
        testsupport::TraceCapture trace;
        EXPECT_FALSE(copy->Deserialize(in));
        EXPECT_TRUE(trace.Contains(c.trace));
        EXPECT_EQ(copy->seats[0].input.move.x, 0.0f) << "nothing of the record taken";
        EXPECT_FLOAT_EQ(copy->GetRemoteDrive().position.x, start.x) << "the last good pose";
        Steps(10);
        EXPECT_LT(mt::Vec3Length(mt::Vec3Sub(copy->GetPosition(), start)), 0.5f) << "the copy stays put";
    }
    // Within both bounds the record is taken.
    tpk::SerialStream out = record({7.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 3.0f * top, 0.0f});
    tpk::SerialStream in(out);
    EXPECT_TRUE(copy->Deserialize(in));
    EXPECT_FLOAT_EQ(copy->seats[0].input.move.x, 0.5f);
    EXPECT_FLOAT_EQ(copy->GetRemoteDrive().position.x, 7.0f);
    EXPECT_NEAR(copy->GetRemoteDrive().travel.z, 3.0f * top / 60.0f, 0.01f * top / 60.0f) << "the travel played on";
    m_data.online = false;
}

TEST_F(VehicleCarsTest, AnAiTankSendsItsPoseByItsRestCountsAndItsTurretAsTheAis) {
    m_data.online = true;
    VehicleTank301* tank = Make<VehicleTank301>(TankKeys(u"VehicleTank301"));
    VehicleTank301* copy = Make<VehicleTank301>(TankKeys(u"VehicleTank301"));
    ASSERT_TRUE(tank && copy);
    tank->EnableUpdates(xgs::game::SceneObject::UpdateFlags::AiUpdate);
    copy->EnableUpdates(xgs::game::SceneObject::UpdateFlags::AiUpdate);
    copy->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
    Steps(30);  // settles at rest
    std::vector<int32_t> poseSends;
    for (int n = 1; n <= 400; ++n) {
        tpk::SerialStream out;
        ASSERT_TRUE(tank->Serialize(out));
        tpk::SerialStream read(out);
        const int64_t flags = read.ReadInt();
        if (flags > 0 && (flags & VehicleTank::kSendPose)) poseSends.push_back(n);
        if (flags == -1) {
            EXPECT_EQ(read.ReadInt(), VehicleTank::kAiAims) << "the AI's turret follows";
        }
        tpk::SerialStream in(out);
        ASSERT_TRUE(copy->Deserialize(in)) << n;
        EXPECT_EQ(in.Cursor(), in.Size()) << n;
    }
    // Rest count 0, 1, 2 at calls 20, 60 (40 later), 120 (60 later); from
    // then on every 80th call.
    ASSERT_GE(poseSends.size(), 5u);
    EXPECT_EQ(poseSends[0], 20);
    EXPECT_EQ(poseSends[1], 40);
    EXPECT_GE(tank->GetPoseRest(), 3);
    EXPECT_EQ(poseSends.back() - poseSends[poseSends.size() - 2], 80);
    m_data.online = false;
}

TEST_F(VehicleCarsTest, TheRescueVehicleHealsItsPassengerFromItsSupplyAndTellsThePeers) {
    m_data.online = true;
    netloop::LoopbackLink link;
    SetGameNetworkLink(&link);
    const TpoNode supply = carfiles::Floats({100.0f, 250.0f});
    VehicleRescueTank* rescue = Make<VehicleRescueTank>(TankKeys(u"VehicleRescueTank", &supply));
    VehicleRescueTank* copy = Make<VehicleRescueTank>(TankKeys(u"VehicleRescueTank", &supply));
    ASSERT_TRUE(rescue && copy);
    link.Pair(rescue, copy, 7);
    EXPECT_EQ(rescue->GetSupply().units, 2);
    EXPECT_FLOAT_EQ(rescue->GetSupply().remainder, 50.0f);
    ASSERT_EQ(rescue->GetHealRecords().size(), 1u) << "one per passenger seat";

    Steps(5);
    EXPECT_EQ(rescue->GetSupply().units, 2) << "nobody aboard: the supply is kept";
    CarRider* driver = Rider();
    CarRider* wounded = Rider();
    wounded->maxDurability = 1000.0f;
    wounded->durability = 100.0f;
    ASSERT_NE(rescue->SetRider(driver, 0, false), nullptr);
    ASSERT_NE(rescue->SetRider(wounded, 1, false), nullptr);
    Steps(10);
    EXPECT_FLOAT_EQ(wounded->durability, 350.0f) << "100, 100 and the last 50";
    EXPECT_EQ(rescue->GetSupply().units, 0);
    EXPECT_EQ(rescue->GetSupply().remainder, 0.0f);
    EXPECT_EQ(rescue->GetHealRecords()[0].count, 3);
    EXPECT_GT(rescue->GetSirenLevel(), 0.0f) << "driven: the siren sounds";

    // The first heal went out at once; the later ones wait for the resend
    // countdown (20 steps after a change), then reach the copy, whose own
    // supply is what is left.
    ASSERT_FALSE(link.sent.empty());
    link.sent.clear();
    Steps(VehicleRescueTank::kResendChanged + 2);
    ASSERT_FALSE(link.sent.empty()) << "resent when the countdown ran out";
    EXPECT_GE(link.Deliver(), 1u);
    EXPECT_EQ(copy->GetHealRecords()[0].count, 3);
    copy->OnlineUpdate();
    EXPECT_EQ(copy->GetSupply().units, 0) << "2 set-up units less 3 healed is none";
    Steps(VehicleRescueTank::kResendChanged + 2);
    EXPECT_GT(rescue->GetResendCountdown(), VehicleRescueTank::kResendChanged) << "nothing new: the slow resend";

    // A heal event naming a record the copy has not is read past.
    tpk::SerialStream odd;
    odd.WriteInt(VehicleRescueTank::kHealEvent);
    odd.WriteInt(0x3);
    odd.WriteInt(4);
    odd.WriteInt(9);
    tpk::SerialStream oddIn(odd);
    copy->ReceiveEvent(oddIn);
    EXPECT_EQ(copy->GetHealRecords()[0].count, 4);
    EXPECT_EQ(oddIn.Cursor(), oddIn.Size());
    SetGameNetworkLink(nullptr);
    m_data.online = false;
}

TEST_F(VehicleCarsTest, TheBikesHeadlightShinesForItsRiderAndItsGunnerTurnsTheGun) {
    VehicleBike* bike = Make<VehicleBike>(BikeKeys());
    ASSERT_NE(bike, nullptr);
    EXPECT_FLOAT_EQ(bike->GetSteeringScale(), 0.4f) << "s1 until it first moves";
    EXPECT_EQ(bike->seats[1].weaponAim, &bike->gun);
    EXPECT_EQ(bike->gun.yaw.node, bike->gun.pitch.node) << "both axes turn the gun";
    EXPECT_GE(bike->gun.yaw.node, 0);
    EXPECT_TRUE(bike->HasHeadlightLocator());
    EXPECT_FLOAT_EQ(bike->headlight.m_range, 20.0f);
    EXPECT_FALSE(bike->submergeAlongUp);
    Steps(20);
    EXPECT_FLOAT_EQ(bike->GetSteeringScale(), 1.0f) << "full lock at a stand";

    ASSERT_NE(bike->SetRider(Rider(), 1, false), nullptr);
    bike->SafeUpdate();
    EXPECT_FALSE(bike->headlight.m_enabled) << "the gunner alone leaves it off";
    // The gunner at the yaw maximum, then the minimum.
    bike->gun.yaw.angle = bike->gun.yaw.maximum;
    Steps(1);
    EXPECT_FLOAT_EQ(bike->seats[1].pose[0], 1.0f);
    bike->gun.yaw.angle = bike->gun.yaw.minimum;
    Steps(1);
    EXPECT_FLOAT_EQ(bike->seats[1].pose[0], -1.0f) << "whatever the sizes of the two limits";
    ASSERT_NE(bike->SetRider(Rider(), 0, false), nullptr);
    bike->SafeUpdate();
    EXPECT_TRUE(bike->headlight.m_enabled);
    bike->seats[0].input.move = {1.0f, 0.0f, 0.0f, 1.0f};
    Steps(10);
    EXPECT_NEAR(bike->seats[0].pose[0], bike->GetSteeringScale() * bike->GetSteering(), 1e-6f);
    EXPECT_GT(bike->seats[0].pose[0], 0.0f);
}

TEST_F(VehicleCarsTest, TheBikeSendsPerSeatAndARemoteCopyFollowsTheReceivedPose) {
    VehicleBike* bike = Make<VehicleBike>(BikeKeys());
    ASSERT_NE(bike, nullptr);
    Steps(20);
    ASSERT_NE(bike->SetRider(Rider(), 0, false), nullptr);
    for (int send = 1; send <= 2; ++send) {
        SCOPED_TRACE(send);
        tpk::SerialStream out;
        ASSERT_TRUE(bike->Serialize(out));
        tpk::SerialStream in(out);
        EXPECT_EQ(in.ReadInt(), send == 1 ? 3 : 7) << "odd sends carry no velocity";
        EXPECT_EQ(out.Data()[out.Size() - 1], 0x1F) << "the empty gunner's seat: -1 as one byte";
    }
    ASSERT_NE(bike->SetRider(Rider(), 1, false), nullptr);
    bike->gun.pitch.angle = 0.1f;
    tpk::SerialStream both;
    ASSERT_TRUE(bike->Serialize(both));
    tpk::SerialStream bothIn(both);
    VehicleBike* copy = Make<VehicleBike>(BikeKeys(), {10.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_NE(copy, nullptr);
    copy->Deserialize(bothIn);
    EXPECT_EQ(bothIn.Cursor(), bothIn.Size());
    EXPECT_NEAR(copy->gun.receivedPitch, 0.1f, 1e-3f);

    // The pull towards a pose that came without the driver's inputs: at 30 units a second 0.4 across its travel and 2.9 along it
    // it is settled, but still moves 5 % of the way in that step.
    Steps(20);
    m_data.online = true;
    ASSERT_NE(copy->SetRider(Rider(true), 0, false), nullptr);
    pal::physics::RigidBody* chassis = copy->GetChassisBody();
    chassis->SetLinearVelocity({0.0f, 0.0f, 30.0f, 0.0f});
    const Vector at = xgs::havok::FromPhysics(chassis->GetPosition());
    VehicleCarDefault::RemoteDrive& drive = copy->remoteDrive;
    drive.played = false;
    mt::Quaternion::FromMatrix(drive.orientation, copy->GetWorld());
    drive.position = copy->GetPosition();
    drive.position.x += 0.4f;
    drive.position.z += 2.9f;
    drive.orientationSettled = true;
    drive.positionSettled = false;
    copy->OnlineUpdate();
    const Vector moved = xgs::havok::FromPhysics(chassis->GetPosition());
    EXPECT_TRUE(drive.positionSettled);
    EXPECT_NEAR(moved.x - at.x, 0.02f, 1e-3f);
    EXPECT_NEAR(moved.z - at.z, 0.145f, 1e-3f);
    // Without inputs for 30 steps the driver's last ones hold; the 31st lets go.
    copy->seats[0].input.move = {0.5f, -1.0f, 0.0f, 1.0f};
    drive.inputAge = 0;
    for (int i = 0; i < 30; ++i) copy->OnlineUpdate();
    EXPECT_FLOAT_EQ(copy->seats[0].input.move.y, -1.0f);
    copy->OnlineUpdate();
    EXPECT_FLOAT_EQ(copy->seats[0].input.move.y, 0.0f);
    EXPECT_EQ(drive.inputAge, 0);
    m_data.online = false;
}

// A bike ridden on another peer: its records (the rider's inputs and the
// pose) come every sixth step, the owner going along z at 0.2 units a step.
// The copy is driven where they put it two steps behind (within 0.05
// units from the third record on, where a pull by a share a step trails by
// units); when they stop, it goes on for the most it goes past the newest,
// stands there and is let go to its physics half a second later.
TEST_F(VehicleCarsTest, ABikesCopyIsDrivenWhereItsOwnersRecordsPutItAndLetGoWhenTheyStop) {
    VehicleBike* copy = Make<VehicleBike>(BikeKeys());
    ASSERT_NE(copy, nullptr);
    Steps(20);
    m_data.online = true;
    ASSERT_NE(copy->SetRider(Rider(true), 0, false), nullptr);
    const Vector start = copy->GetPosition();
    auto owner = [&](int step) { return Vector{start.x, start.y, start.z + 0.2f * static_cast<float>(step), 1.0f}; };
    auto record = [&](int step) {
        tpk::SerialStream out;
        out.WriteInt8(VehicleCarDefault::RemoteDrive::kInputs | VehicleCarDefault::RemoteDrive::kPose);
        VehicleRiderInput input;
        input.move = {0.0f, 1.0f, 0.0f, 1.0f};
        VehicleBase::WriteRiderInput(input, out, VehicleCarDefault::RemoteDrive::kInputMask);
        out.WriteVector4Half({0.0f, 0.0f, 0.0f, 1.0f});
        out.WriteVector3Half(owner(step));
        out.WriteInt8(-1);
        tpk::SerialStream in(out);
        copy->Deserialize(in);
    };
    const VehicleCarDefault::RemoteDrive& drive = copy->remoteDrive;
    // The copy has counted its steps for hours: they are taken back on the
    // way, and what is played stays where it was.
    copy->remoteDrive.step = VehicleCarDefault::RemoteDrive::kRebaseSteps - 50;
    float farthest = 0.0f;
    int last = 0;
    for (int step = 0; step <= 120; ++step) {
        if (step % 6 == 0) record(last = step);
        Steps(1);
        ASSERT_TRUE(drive.played);
        if (step < 12) continue;
        // The record of step k came before the copy's step k.
        const Vector at = copy->GetPosition();
        farthest = std::max(farthest, Apart(at, owner(step - VehicleCarDefault::RemoteDrive::kPlayDelay)));
    }
    EXPECT_LT(farthest, 0.05f);
    EXPECT_LT(drive.step, 100) << "its steps taken back";
    // No more records: on past the newest for the most it goes, then it stands.
    Steps(VehicleCarDefault::RemoteDrive::kPlayHold - 1);
    const Vector held = copy->GetPosition();
    EXPECT_LT(Apart(held, owner(last + VehicleCarDefault::RemoteDrive::kPlayAhead)), 0.1f);
    EXPECT_FALSE(drive.positionSettled) << "still played";
    Steps(3);
    EXPECT_TRUE(drive.positionSettled) << "let go to its physics";
    EXPECT_TRUE(drive.orientationSettled);
    m_data.online = false;
}

// A standing bike's copy whose heading its physics holds, while its owner
// stands half a unit away turned 20 degrees, gets its owner's record every
// six steps (as the channel's flush brings them): it comes to the owner's
// place within two seconds, however its axes disagree.
TEST_F(VehicleCarsTest, AStandingCopyWhoseHeadingDisagreesStillComesToItsOwnersPlace) {
    VehicleBike* copy = Make<VehicleBike>(BikeKeys());
    ASSERT_NE(copy, nullptr);
    Steps(20);
    m_data.online = true;
    ASSERT_NE(copy->SetRider(Rider(true), 0, false), nullptr);
    pal::physics::RigidBody* chassis = copy->GetChassisBody();
    ASSERT_NE(chassis, nullptr);
    const pal::physics::Quat held = chassis->GetRotation();
    const Vector start = copy->GetPosition();
    const mt::Quaternion turned = mt::QuatAxisAngle({0.0f, 1.0f, 0.0f, 0.0f}, 20.0f * kDegree);
    const Vector owner{start.x + 0.3f, start.y, start.z + 0.4f, 1.0f};
    VehicleCarDefault::RemoteDrive& drive = copy->remoteDrive;
    const Vector body = xgs::havok::FromPhysics(chassis->GetPosition());
    const Vector offset = mt::Vec3Sub(body, start);
    // The chassis stands above the root: a turn about the up axis keeps it there.
    ASSERT_LT(std::hypot(offset.x, offset.z), 0.01f);
    for (int step = 0; step < 120; ++step) {
        if (step % 6 == 0) {
            drive.orientation = turned;
            drive.position = owner;
            drive.positionSettled = drive.orientationSettled = false;
        }
        chassis->SetRotation(held);
        chassis->SetLinearVelocity({0.0f, 0.0f, 0.0f, 0.0f});
        copy->OnlineUpdate();
    }
    const Vector at = mt::Vec3Sub(xgs::havok::FromPhysics(chassis->GetPosition()), offset);
    EXPECT_LT(std::hypot(at.x - owner.x, at.z - owner.z), 0.06f) << at.x << " " << at.z;
    EXPECT_FALSE(drive.orientationSettled) << "the physics held its heading";
    m_data.online = false;
}

}  // namespace vehicle_cars_test
