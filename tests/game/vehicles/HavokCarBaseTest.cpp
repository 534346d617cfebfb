// The car base on a kit-made car (CarFiles.h): the kit's vehicle built from
// the parameter file (wheel defaults, torque shares, steering, primary
// ratio, masses), a missing chassis, the model and wheel nodes kept at the
// chassis, the move area, the tracked wheel collide on a ramp body, and the
// plain car's pedals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "animation_physics/physics/VehicleInstance.h"
#include "game/objects/MoveAreaManager.h"
#include "game/vehicles/HavokCarBase.h"
#include "game/vehicles/VehicleCarBasic.h"
#include "platform/physics/Shape.h"
#include "platform/physics/World.h"
#include "tests/game/soldiers/SoldierRig.h"
#include "tests/game/vehicles/CarFiles.h"
#include "tests/support/TestSupport.h"

namespace havok_car_base_test {

namespace mt = tpk::mt;
namespace ph = pal::physics;
using datakit::TpoNode;
using tpk::mt::Vector;

// Checks cars end to end: a test edits a map of parameter keys, has it written to a file, lets the
// scene system create the car from that file, then reads the physics kit and chassis body that
// result. Two local car types feed this path, one on wheels and one on tracks, and a shared
// fixture supplies the world, the model archive and the ragdoll they need. Rules that are pure
// arithmetic, such as torque shares, the move area target and the pedals, are called as static
// functions with tables of cases and need no world.
constexpr float kDt = 1.0f / 60.0f;

// The car base built as wheels or as tracks, its model kept at the chassis.
template <bool kTracked>
class KitCar : public HavokCarBase {
public:
    // Make names this type as T::InitParam, so a car type used with Make must provide one, even
    // when it adds nothing to the base's parameters.
    struct InitParam : VehicleBase::InitParam {};
    // The vehicle is built inside the constructor, so a car that Make returns already has its kit.
    // A failed build removes the object at once, and the creating call then gives null, which the
    // test with the unknown chassis node relies on.
    explicit KitCar(InitParam& param) : HavokCarBase(param) {
        // The flag picks the wheel collide as well: built with true, the kit holds a
        // FrictionMapTankRaycastWheelCollide, which the ramp test casts to.
        if (!BuildVehicle(kTracked)) Remove();
    }
    // Takes the model's placement from the chassis first and updates the wheel nodes after it. The
    // settling test reads both results: the car's position and the world matrices of the wheel
    // nodes.
    void UpdateModel() override {
        SyncFromChassis();
        UpdateWheelNodes();
    }
};
using TestCar = KitCar<false>;
using TestTank = KitCar<true>;

// Holds what the car tests share: the factories for both car types, the files on disk and the
// helpers that turn a key map into a live car. GoogleTest builds a new fixture for each test, so
// no car or file count carries over from one test to the next.
class HavokCarBaseTest : public soldierrig::SoldierScene {
protected:
    void SetUp() override {
        SoldierScene::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so the failure has
        // to be checked here before m_system and m_manager are used.
        if (HasFatalFailure()) return;
        // The name given here is what the class name in a parameter file must match, so
        // Keys(u"TestTank") leads to a TestTank.
        m_system->RegisterFactory(tpk::ut::MakeShared<SceneObjectTableFactory<TestCar>>(u"TestCar"));
        m_system->RegisterFactory(tpk::ut::MakeShared<SceneObjectTableFactory<TestTank>>(u"TestTank"));
        Write("CAR.RAB", carfiles::ModelArchive(u"Car.mdb"));
        Write("CAR.HKT", carfiles::Ragdoll());
        // The model archive has to be written before it is requested, and the request is flushed
        // here so that the model is ready before a test makes its first car.
        m_manager->RequestLoad(u"app:/car.rab", 4, 0);
        m_manager->Flush();
    }
    // Returns a complete and valid set by value. A test can erase or replace entries in its own
    // copy to see one default or one failure alone.
    carfiles::Keys Keys(const char16_t* className = u"TestCar") {
        return carfiles::Parameters(className, u"app:/car.rab", u"app:/car.hkt");
    }
    // Writes the keys to a parameter file and creates the car from it at the given position. T has
    // to agree with the class name in the keys: the dynamic_cast gives null for another type, just
    // as it does when creation fails, so callers assert on the result before using it.
    template <typename T = TestCar>
    T* Make(const carfiles::Keys& keys, const Vector& at = {0.0f, 0.0f, 0.0f, 1.0f}) {
        // The counter gives a new file name for each call, so a test that makes several cars never
        // reuses the path of an earlier one.
        const carfiles::FileName file = carfiles::NthFile("CAR", m_made++);
        Write(file.disk, carfiles::Write(keys));
        mt::Matrix world = mt::kIdentityMatrix;
        // Row 3 of the matrix is the translation. The rest stays identity, so the car starts
        // upright and unturned, and wheel offsets can simply be added to the position.
        world.SetRow(3, at);
        typename T::InitParam param;
        return dynamic_cast<T*>(m_system->CreateSceneObjectFromParameters(&world, file.path.c_str(), param));
    }
    static Vector Row3(const mt::Matrix& m) { return m.GetRow(3); }
    int m_made = 0;
};

TEST_F(HavokCarBaseTest, ATyreEntryWithOnlyItsNodeTakesEveryDefault) {
    carfiles::Keys keys = Keys();
    std::vector<TpoNode> tires;
    // Each entry is an array holding just the node name, so every other tyre value has to come
    // from the defaults.
    for (const carfiles::Wheel& wheel : carfiles::kWheels) tires.push_back(TpoNode::Array({TpoNode::String(wheel.node)}));
    keys[u"vehicle_tire"] = TpoNode::Array(tires);
    TestCar* car = Make(keys);
    ASSERT_NE(car, nullptr);
    xgs::havok::VehicleInstance* kit = car->GetVehicleKit();
    ASSERT_NE(kit, nullptr);
    ASSERT_EQ(kit->GetNumWheels(), 4);
    for (int32_t w = 0; w < 4; ++w) {
        SCOPED_TRACE(w);
        const size_t i = static_cast<size_t>(w);
        const xgs::havok::VehicleData::WheelComponentParams& wheel = kit->data->wheelParams[i];
        EXPECT_FLOAT_EQ(wheel.friction, 1.5f);
        EXPECT_FLOAT_EQ(wheel.maxFriction, 3.0f);
        EXPECT_FLOAT_EQ(wheel.mass, 20.0f);
        EXPECT_FLOAT_EQ(wheel.width, 0.2f);
        EXPECT_NEAR(wheel.radius, 0.4f, 1e-5f) << "the node's height";
        const auto& spring = kit->suspension->wheelParams[i];
        EXPECT_FLOAT_EQ(spring.length, 1.0f);
        // The hardpoint lies 0.7 (length 1.0 less rest 0.3) above the wheel.
        EXPECT_NEAR(spring.hardpointChassisSpace.y, 0.4f + 0.7f, 1e-5f);
        EXPECT_NEAR(spring.hardpointChassisSpace.x, carfiles::kWheels[i].at[0], 1e-5f);
        EXPECT_FLOAT_EQ(kit->suspension->wheelSpringParams[i].strength, 1.0f);
        EXPECT_FLOAT_EQ(kit->suspension->wheelSpringParams[i].dampingCompression, 0.1f);
        // Wheels 0 and 1 steer, 2 and 3 do not, although the tyre entries say nothing about
        // steering.
        EXPECT_EQ(kit->steering->doesWheelSteer[i], w < 2 ? 1 : 0);
        EXPECT_TRUE(kit->brake->wheelBrakingProperties[i].isConnectedToHandbrake);
        EXPECT_FLOAT_EQ(kit->brake->wheelBrakingProperties[i].maxBreakingTorque, 1000.0f);
        EXPECT_FLOAT_EQ(kit->brake->wheelBrakingProperties[i].minPedalInputToBlock, 0.9f);
        // Equal default shares over four wheels come to 1 / 4 = 0.25 each.
        EXPECT_FLOAT_EQ(kit->transmission->wheelsTorqueRatio[i], 0.25f);
        EXPECT_EQ(car->GetWheelNodes()[i], car->Model().Nodes().FindNodeIndex(carfiles::kWheels[i].node));
    }
    EXPECT_EQ(kit->wheelCollide->filterInfo, HavokCarBase::kWheelFilterInfo);
    // A built car accounts for one pre-step entry in the holder. The count is 0 when the build
    // fails and again after ReleaseVehicleKit, so it shows whether the kit is still hooked into
    // the step.
    EXPECT_EQ(m_holder.GetPreStepCount(), 1u);
}

// Shares 1, 1, 0, 0 have the sum 2 and become 0.5, 0.5, 0, 0. With all shares zero a plain
// division would be 0 / 0, which is not a number, so that case must leave the zeros alone.
TEST(HavokCarBaseShares, SharesAreDividedByTheirSumAndAllZeroStayZero) {
    struct Case {
        const char* name;
        std::vector<float> shares;
        std::vector<float> expected;
    };
    const Case kCases[] = {{"four quarters", {0.25f, 0.25f, 0.25f, 0.25f}, {0.25f, 0.25f, 0.25f, 0.25f}},
                           {"front drive", {1.0f, 1.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.0f, 0.0f}},
                           {"all zero", {0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<HavokCarBase::TireParam> tires(c.shares.size());
        for (size_t i = 0; i < tires.size(); ++i) tires[i].torqueShare = c.shares[i];
        HavokCarBase::NormaliseTorqueShares(tires);
        for (size_t i = 0; i < tires.size(); ++i) {
            EXPECT_FLOAT_EQ(tires[i].torqueShare, c.expected[i]);
            EXPECT_FALSE(std::isnan(tires[i].torqueShare));
        }
    }
}

// Makes three cars from one key map that is changed between them, so each later car keeps the
// earlier edits: the engine and gear keys stay erased throughout, and the third car still has the
// steering key.
TEST_F(HavokCarBaseTest, SteeringDefaultsWithoutItsKeyAndThePrimaryRatioFollowsTheTopSpeed) {
    carfiles::Keys keys = Keys();
    keys.erase(u"vehicle_steering");
    keys.erase(u"vehicle_engine");
    keys.erase(u"vehicle_mission");
    // The entries are read by position, so the ones before the top speed have to be present even
    // though this test does not look at them. The top speed is the last array, 300 here.
    keys[u"vehicle_basic"] = TpoNode::Array({TpoNode::Array({TpoNode::String(u"Root")}), carfiles::Floats({1600.0f, 0.05f, 0.1f}),
                                             carfiles::Floats({0, 0, 0}), carfiles::Floats({0.625f, 0.5f, 0.35f}),
                                             carfiles::Floats({1, 1, 1}), TpoNode::Float(0.0f),
                                             carfiles::Floats({300.0f})});
    TestCar* car = Make(keys);
    ASSERT_NE(car, nullptr);
    xgs::havok::VehicleInstance& kit = *car->GetVehicleKit();
    EXPECT_FLOAT_EQ(kit.steering->maxSteeringAngle, 0.61086524f);
    EXPECT_FLOAT_EQ(kit.steering->maxSpeedFullSteeringAngle, 31.208334f) << "whatever the top speed";
    // Top speed 300, wheel radius 0.4, maxRPM 7500, top gear 0.75.
    EXPECT_NEAR(kit.transmission->primaryTransmissionRatio, 1.39279f, 1e-4f);
    // With the gear key erased these are the default gears, and the last one, 0.75, is the top
    // gear that enters the ratio above.
    EXPECT_EQ(kit.transmission->gearsRatio, (std::vector<float>{2.0f, 1.5f, 1.0f, 0.75f}));
    EXPECT_FLOAT_EQ(kit.engine->maxTorque, 500.0f);
    EXPECT_FLOAT_EQ(kit.engine->resistanceFactorAtMaxRPM, 0.3f);

    // The angle is given in degrees and stored in radians: 30 becomes 0.5235988. With the key
    // present but no second number, the full-angle speed falls back to the car's top speed of 300,
    // unlike the fixed value used when the key is missing.
    keys[u"vehicle_steering"] = carfiles::Floats({30.0f});
    TestCar* steered = Make(keys);
    ASSERT_NE(steered, nullptr);
    EXPECT_NEAR(steered->GetVehicleKit()->steering->maxSteeringAngle, 0.5235988f, 1e-6f);
    EXPECT_FLOAT_EQ(steered->GetVehicleKit()->steering->maxSpeedFullSteeringAngle, 300.0f);

    // A top speed of 0 gives no ratio: the previous one (the kit's 1) stays.
    keys[u"vehicle_basic"] = TpoNode::Array({TpoNode::Array({TpoNode::String(u"Root")}), carfiles::Floats({1600.0f, 0.05f, 0.1f}),
                                             carfiles::Floats({0, 0, 0}), carfiles::Floats({0.625f, 0.5f, 0.35f}),
                                             carfiles::Floats({1, 1, 1}), TpoNode::Float(0.0f), carfiles::Floats({0.0f})});
    testsupport::TraceCapture trace;
    // The message is traced while the car is being built, so the capture has to exist before this
    // call.
    TestCar* stopped = Make(keys);
    ASSERT_NE(stopped, nullptr);
    EXPECT_FLOAT_EQ(stopped->GetVehicleKit()->transmission->primaryTransmissionRatio, 1.0f);
    EXPECT_TRUE(trace.Contains("no primary ratio"));
}

// The fourth number in the mass array is optional and wins when present: 2400 with a fourth value
// of 900 gives a body of 900. The second number is the linear damping, 0.05 in both cases.
TEST_F(HavokCarBaseTest, TheChassisKeepsItsSetUpMassOrTakesTheRunningMass) {
    struct Case {
        const char* name;
        std::vector<float> masses;
        float expected;
    };
    const Case kCases[] = {{"three elements: the set-up mass stays", {2400.0f, 0.05f, 0.1f}, 2400.0f},
                           {"four: the running mass", {2400.0f, 0.05f, 0.1f, 900.0f}, 900.0f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        carfiles::Keys keys = Keys();
        std::vector<TpoNode> masses;
        for (float m : c.masses) masses.push_back(TpoNode::Float(m));
        keys[u"vehicle_basic"] = TpoNode::Array({TpoNode::Array({TpoNode::String(u"Root")}), TpoNode::Array(masses)});
        TestCar* car = Make(keys);
        ASSERT_NE(car, nullptr);
        EXPECT_FLOAT_EQ(car->GetChassisBody()->GetMass(), c.expected);
        EXPECT_FLOAT_EQ(car->GetChassisBody()->GetLinearDamping(), 0.05f);
        // The mass is read again after stepping, because the body's change to dynamic must not
        // bring back another mass.
        Steps(2);
        EXPECT_FLOAT_EQ(car->GetChassisBody()->GetMass(), c.expected) << "still, once dynamic";
    }
}

TEST_F(HavokCarBaseTest, NoChassisBodyForTheNamedNodeMakesNothing) {
    carfiles::Keys keys = Keys();
    keys[u"vehicle_basic"] = TpoNode::Array({TpoNode::Array({TpoNode::String(u"Nowhere")})});
    testsupport::TraceCapture trace;
    EXPECT_EQ(Make(keys), nullptr);
    // The Japanese text says that the node name of the rigid body given as the chassis cannot be
    // found, followed by the name itself.
    EXPECT_TRUE(trace.Contains("車体として指定されている剛体のノード名が見つからない:Nowhere"));
    EXPECT_EQ(m_holder.GetPreStepCount(), 0u);
}

TEST_F(HavokCarBaseTest, TheCarSettlesWithItsModelAndWheelNodesAtTheChassis) {
    TestCar* car = Make(Keys(), {3.0f, 0.0f, -2.0f, 1.0f});
    ASSERT_NE(car, nullptr);
    Steps(180);
    // Springs 0.2 of 0.5 compressed: the model's root back on the ground.
    EXPECT_NEAR(car->GetPosition().y, 0.0f, 0.03f);
    EXPECT_NEAR(car->GetPosition().x, 3.0f, 0.05f);
    EXPECT_NEAR(car->GetChassisBody()->GetPosition().y, carfiles::kHullY, 0.03f);
    EXPECT_NEAR(car->GetForwardSpeed(), 0.0f, 0.05f);
    std::vector<tpm::InstanceNode>& nodes = car->Model().Nodes().nodes;
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // The wheel node index is looked up through the car, since wheel order and node order in
        // the model need not agree.
        const Vector at = Row3(nodes[static_cast<size_t>(car->GetWheelNodes()[i])].world);
        EXPECT_NEAR(at.x, 3.0f + carfiles::kWheels[i].at[0], 0.05f);
        EXPECT_NEAR(at.y, carfiles::kWheels[i].at[1], 0.05f);
        EXPECT_NEAR(at.z, -2.0f + carfiles::kWheels[i].at[2], 0.05f);
        EXPECT_TRUE(car->GetVehicleKit()->wheelsInfo[i].contact.hasContact);
    }
    // Releasing the kit leaves the car object alive with a null kit, so anything read from the kit
    // has to be read before this call.
    car->ReleaseVehicleKit();
    EXPECT_EQ(car->GetVehicleKit(), nullptr);
    EXPECT_EQ(m_holder.GetPreStepCount(), 0u) << "the wreck keeps its ragdoll alone";
}

TEST(HavokCarBaseMoveArea, TheTargetStaysInsideByTheReach) {
    const Vector lo{-20.0f, -10.0f, -20.0f, 1.0f}, hi{20.0f, 30.0f, 20.0f, 1.0f};
    struct Case {
        const char* name;
        Vector position;
        Vector expected;
    };
    const Case kCases[] = {{"inside", {1.0f, 2.0f, 3.0f, 1.0f}, {1.0f, 2.0f, 3.0f, 1.0f}},
                           {"past +x and -z", {25.0f, 0.0f, -30.0f, 1.0f}, {18.5f, 0.0f, -18.5f, 1.0f}},
                           {"below the floor", {0.0f, -9.0f, 0.0f, 1.0f}, {0.0f, 28.5f, 0.0f, 1.0f}},
                           {"above the ceiling", {0.0f, 27.0f, 0.0f, 1.0f}, {0.0f, 25.0f, 0.0f, 1.0f}},
                           {"above the roof", {0.0f, 40.0f, 0.0f, 1.0f}, {0.0f, 25.0f, 0.0f, 1.0f}}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Vector t = HavokCarBase::MoveAreaTarget(c.position, 1.5f, lo, hi, 25.0f);
        EXPECT_FLOAT_EQ(t.x, c.expected.x);
        EXPECT_FLOAT_EQ(t.y, c.expected.y);
        EXPECT_FLOAT_EQ(t.z, c.expected.z);
    }
}

TEST_F(HavokCarBaseTest, TheMoveAreaLiftsAChassisFromBelowAndStopsOneShortOfAWall) {
    MoveAreaManager::CreateInstance();
    MoveAreaManager& area = *MoveAreaManager::GetInstance();
    // ClampToMoveArea takes its limits from this shared instance, so they are set before it is
    // called. They equal the limits in the table test, which makes the same targets hold here.
    area.boxMin = {-20.0f, -10.0f, -20.0f, 1.0f};
    area.boxMax = {20.0f, 30.0f, 20.0f, 1.0f};
    area.ceiling = 25.0f;
    TestCar* car = Make(Keys());
    ASSERT_NE(car, nullptr);
    // The expected 28.5 and 18.5 below both rest on this reach, so the test stops here if the
    // kit-made car has another one.
    ASSERT_NEAR(car->seatReach, 1.5f, 1e-4f);
    ph::RigidBody& chassis = *car->GetChassisBody();

    chassis.SetPosition({2.0f, -12.0f, 1.0f, 1.0f});
    // Without a previous position the chassis goes straight to the target. Only y changes, as x 2
    // and z 1 are already inside.
    car->ClampToMoveArea(nullptr);
    EXPECT_FLOAT_EQ(chassis.GetPosition().y, 28.5f) << "the area's top less the reach";
    EXPECT_FLOAT_EQ(chassis.GetPosition().x, 2.0f);

    // A wall whose face stands at x 15: cast from x 10 towards the target
    // 18.5, the capsule (radius 0.6) meets it at 14.4; the chassis stops a
    // quarter of the way on from there.
    ph::Ref<ph::Shape> box = ph::CreateBoxShape({1.0f, 10.0f, 10.0f, 0.0f});
    // The box shape takes half extents: centred at x 16 with 1 to each side, its near face is at
    // 15. It reaches 10 up and down from y 0, so a cast at y 1 cannot pass over it.
    ph::RigidBodyInfo info;
    info.m_shape = box.Get();
    info.m_motionType = ph::MotionType::Fixed;
    info.m_position[0] = 16.0f;
    info.m_collisionFilterInfo = 13;
    ph::Ref<ph::RigidBody> wall = ph::RigidBody::Create(info);
    ASSERT_TRUE(World().AddEntity(wall.Get()));
    chassis.SetPosition({30.0f, 1.0f, 0.0f, 1.0f});
    const Vector previous{10.0f, 1.0f, 0.0f, 1.0f};
    car->ClampToMoveArea(&previous);
    const float hit = 14.4f;
    // That is 14.4 + 0.25 * 4.1 = 15.425, well short of the 18.5 the chassis would get with no
    // previous position to cast from.
    EXPECT_NEAR(chassis.GetPosition().x, hit + 0.25f * (18.5f - hit), 0.06f);
    EXPECT_FLOAT_EQ(chassis.GetPosition().y, 1.0f);
    // The wall leaves the world while the local Ref still holds it, and before the move area
    // instance is destroyed.
    World().RemoveEntity(wall.Get());
    MoveAreaManager::DestroyInstance();
}

TEST_F(HavokCarBaseTest, ATrackedWheelOnASteepRampBodyStandsOnFlatGroundWithItsClosingSpeedCapped) {
    TestTank* tank = Make<TestTank>(Keys(u"TestTank"));
    ASSERT_NE(tank, nullptr);
    xgs::havok::VehicleInstance& kit = *tank->GetVehicleKit();
    auto* collide = dynamic_cast<FrictionMapTankRaycastWheelCollide*>(kit.wheelCollide.get());
    ASSERT_NE(collide, nullptr);
    ASSERT_EQ(collide->frictionMap.size(), 4u);
    // A ramp tilted 30 degrees under the front left wheel, falling fast:
    // the chassis closes on it at 100 units a second.
    const float c = std::cos(0.2617994f), s = std::sin(0.2617994f);
    ph::Ref<ph::Shape> box = ph::CreateBoxShape({0.5f, 0.5f, 0.5f, 0.0f});
    ph::RigidBodyInfo info;
    info.m_shape = box.Get();
    info.m_motionType = ph::MotionType::Keyframed;
    // The rotation is a quaternion about the x axis, which is built from half the angle: 0.2617994
    // radians is 15 degrees for a tilt of 30.
    info.SetPlacement({1.2f, 0.0f, 1.3f, 1.0f}, {s, 0.0f, 0.0f, c});
    info.m_collisionFilterInfo = 13;
    ph::Ref<ph::RigidBody> ramp = ph::RigidBody::Create(info);
    ASSERT_TRUE(World().AddEntity(ramp.Get()));
    ramp->SetLinearVelocity({0.0f, -100.0f, 0.0f, 0.0f});

    std::vector<xgs::havok::VehicleWheelCollisionOutput> out;
    // The collide is called directly with no world step in between, so the ramp is still where it
    // was placed and only its velocity enters the closing speed.
    collide->CollideWheels(kDt, kit, World(), out);
    ASSERT_EQ(out.size(), 4u);
    ASSERT_TRUE(out[0].hasContact);
    EXPECT_EQ(out[0].contactBody, ramp.Get());
    // The output reports a straight-up normal although the ramp is tilted. The suspension
    // therefore works as on level ground, with a scaling factor of 1, while the true normal goes
    // to the friction map.
    EXPECT_EQ(out[0].contactNormal.x, 0.0f);
    EXPECT_EQ(out[0].contactNormal.y, 1.0f);
    EXPECT_EQ(out[0].contactNormal.z, 0.0f);
    EXPECT_FLOAT_EQ(out[0].suspensionScalingFactor, 1.0f);
    // The ramp moves at 100, but the reported closing speed stops at 85.
    EXPECT_FLOAT_EQ(out[0].suspensionClosingSpeed, 85.0f);
    // For a 30 degree tilt the normal has y = cos 30 = 0.866 and a z of size 0.5, hence the bound
    // of 0.4 below. The sign of z is left open.
    EXPECT_NEAR(collide->frictionMap[0].y, std::cos(0.5235988f), 1e-4f) << "the ramp's own normal is kept";
    EXPECT_GT(std::fabs(collide->frictionMap[0].z), 0.4f);
    EXPECT_EQ(collide->frictionMap[0].w, 0.0f);
    EXPECT_EQ(collide->currentWheel, 0) << "once round the four wheels";
    ASSERT_TRUE(out[3].hasContact);
    EXPECT_NEAR(out[3].suspensionClosingSpeed, 0.0f, 0.01f) << "on the resting floor";

    // A hit whose normal is no unit vector: no contact for the counter's wheel.
    ph::RayHit bad;
    bad.fraction = 0.5f;
    bad.normal = {0.0f, 2.0f, 0.0f, 0.0f};
    bad.object = ramp.Get();
    // The counter, not the 0 passed below, decides which wheel is handled: the expected hardpoint
    // and suspension length are those of wheel 2. Code that calls this function directly has to
    // set currentWheel first.
    collide->currentWheel = 2;
    xgs::havok::VehicleWheelCollisionOutput none;
    collide->GetCollisionOutputFromCastResult(kit, 0, &bad, none);
    // The normal has length 2, so the hit is dropped even though it has a body and a valid
    // fraction. The output is still filled in as for a wheel hanging free at full suspension
    // length.
    EXPECT_FALSE(none.hasContact);
    const Vector hardpoint = kit.HardpointWs(2);
    EXPECT_FLOAT_EQ(none.contactPoint.x, hardpoint.x);
    EXPECT_FLOAT_EQ(none.contactPoint.z, hardpoint.z);
    EXPECT_FLOAT_EQ(none.currentSuspensionLength, kit.suspension->wheelParams[2].length);
    EXPECT_FLOAT_EQ(none.contactNormal.y, 1.0f) << "minus the suspension";
    World().RemoveEntity(ramp.Get());
}

// A negative stick means ahead. A stick against the rolling direction brakes by its own size, so
// 0.5 at speed 5 gives brake 0.5, while the same stick at 0.8 counts as nearly standing and gives
// accelerator 0.5 in reverse. A stick that is not a number must give no pedal at all, so that it
// cannot spread into the physics.
TEST(VehicleCarBasicPedals, TheStickAndTheSpeedMakeThePedals) {
    struct Case {
        const char* name;
        float stick;
        float speed;
        VehicleCarBasic::Pedals expected;
    };
    const Case kCases[] = {{"half ahead while rolling", -0.5f, 10.0f, {0.5f, 0.0f, false}},
                           {"back while rolling forward brakes", 0.5f, 5.0f, {0.0f, 0.5f, false}},
                           {"back while nearly standing reverses", 0.5f, 0.8f, {0.5f, 0.0f, true}},
                           {"ahead while rolling back brakes", -1.0f, -5.0f, {0.0f, 1.0f, false}},
                           {"no stick", 0.0f, 7.0f, {0.0f, 0.0f, false}},
                           {"a stick that is no number", std::nanf(""), 1.0f, {0.0f, 0.0f, false}}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const VehicleCarBasic::Pedals p = VehicleCarBasic::ComputePedals(c.stick, c.speed);
        EXPECT_FLOAT_EQ(p.accelerator, c.expected.accelerator);
        EXPECT_FLOAT_EQ(p.brake, c.expected.brake);
        EXPECT_EQ(p.reverse, c.expected.reverse);
    }
}

}  // namespace havok_car_base_test
