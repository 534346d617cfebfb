// Riding: a soldier enters a test vehicle's seat with the ride button, drives
// it through the seat's input block and gets out at the exit point; the held
// button's block, leaving a destroyed or scrapped vehicle, the seat's
// animation hiding or showing the rider, the exit rays, the lamps in a closed
// cabin, and ride events that name a seat the vehicle lacks.
#include <gtest/gtest.h>

#include <cmath>

#include "base/data/SerialStream.h"
#include "game/vehicles/VehicleBase.h"
#include "platform/physics/Body.h"
#include "platform/physics/RigidBodyInfo.h"
#include "platform/physics/Shape.h"
#include "platform/physics/World.h"
#include "tests/game/soldiers/NetSoldierRig.h"
#include "tests/game/soldiers/SoldierRig.h"

namespace human_ride_test {

namespace mt = tpk::mt;
namespace ph = pal::physics;
using soldierrig::TestSoldier;
using tpk::mt::Vector;

constexpr int32_t kRideAction = 23;  // ride and rescue, human type 0

// Two seats; the first drives the vehicle along z by its move input (0.1 a
// step), sits its rider a unit up and lets it out three units along x.
class RideVehicle : public VehicleBase {
public:
    // Adds nothing of its own; the factory registered for RideVehicle and MakeRideVehicle both go
    // by this nested type.
    struct InitParam : VehicleBase::InitParam {};
    explicit RideVehicle(InitParam& param) : VehicleBase(param) {
        EnableUpdates(UpdateFlags::Update);
        seats.resize(2);
        // Both seats get the same values and PlaceSeats puts them in the same spot, so only their
        // index tells them apart. The button tests look for the rider in seat 0.
        for (VehicleSeat& seat : seats) {
            seat.mask = 0x1;
            seat.rideRadius = 3.0f;
        }
        PlaceSeats();
    }
    void Update(const xgs::game::UpdateContext& context) override {
        GameObjectBase::Update(context);
        mt::Matrix world = GetWorld();
        // Forward on the stick is y -1, so the subtraction turns it into motion along +z: -(-1) *
        // 0.1 is 0.1 a step, or one unit in ten steps. While the seat's input is blocked, move.y
        // is 0 and the vehicle stands still.
        world.m[3][2] -= seats[0].input.move.y * 0.1f;
        SetWorld(world);
        // Has to follow SetWorld, because PlaceSeats reads the position back; called earlier, it
        // would leave the seats and the exit a step behind the vehicle.
        PlaceSeats();
    }
    // Only the vehicle's position goes into the seat matrices. Their rotation is the identity, so
    // the exit lies along the world's x axis however the vehicle is turned.
    void PlaceSeats() {
        const Vector p = GetPosition();
        for (VehicleSeat& seat : seats) {
            seat.rideLocator = mt::kIdentityMatrix;
            seat.rideLocator.SetRow(3, p);
            seat.world = mt::kIdentityMatrix;
            seat.world.SetRow(3, {p.x, p.y + 1.0f, p.z, 1.0f});
            seat.exit = mt::kIdentityMatrix;
            seat.exit.SetRow(3, {p.x + exitOffset, p.y, p.z, 1.0f});
        }
    }
    // Read at each PlaceSeats, so a changed value takes effect with the vehicle's next update.
    float exitOffset = 3.0f;
};

// Keeps its walls in m_bodies so that a test can swap them between cases. Tests that need online
// mode switch m_data.online themselves and switch it back before they end.
class HumanRideTest : public soldierrig::SoldierScene {
protected:
    void SetUp() override {
        SoldierScene::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so without this check
        // the code would go on with a scene that may not be there.
        if (HasFatalFailure()) return;
        m_system->RegisterFactory(tpk::ut::MakeShared<xgs::game::SceneObjectFactory<RideVehicle>>(u"RideVehicle"));
    }
    void TearDown() override {
        // The walls go before the base scene is taken down, since each is removed through the
        // world it still stands in.
        ClearWalls();
        SoldierScene::TearDown();
    }
    void ClearWalls() {
        // A body that is in no world is skipped, and with no walls the loop does nothing, so this
        // can run before the first wall and again in TearDown.
        for (const auto& body : m_bodies)
            if (ph::World* world = body->GetWorld()) world->RemoveEntity(body.Get());
        m_bodies.clear();
    }
    // Half a unit up, so that the exit ray along the ground does not graze the floor.
    RideVehicle* MakeRideVehicle(const Vector& at = {0.0f, 0.5f, 0.0f, 1.0f}) {
        mt::Matrix world = mt::kIdentityMatrix;
        world.SetRow(3, at);
        RideVehicle::InitParam param;
        // The cast holds because the factory of this name makes RideVehicle objects. A null result
        // is handed on, and the callers check for it.
        auto* vehicle = static_cast<RideVehicle*>(
            m_system->CreateSceneObject(&world, m_system->GetSceneObjectFactory(u"RideVehicle"), param));
        if (vehicle) vehicle->SetTeam(5, true);
        return vehicle;
    }
    // A pad-bound soldier that may take seats of mask 1, beside a vehicle.
    TestSoldier* MakeRider() {
        TestSoldier* soldier = MakeArmed();
        if (!soldier) return nullptr;
        Bind(soldier);
        soldier->vehicleMask = 0x1;
        soldier->SetTeam(0, true);
        return soldier;
    }
    // A rider seated in a new vehicle with one press (the seat playing an
    // animation of its own when asked); null (a failure recorded) when that
    // did not happen.
    TestSoldier* Seated(RideVehicle*& vehicle, bool ownAnimation = false) {
        TestSoldier* soldier = MakeRider();
        vehicle = MakeRideVehicle();
        // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
        // The null returned below lets the caller stop with an ASSERT of its own.
        EXPECT_TRUE(soldier && vehicle);
        if (!soldier || !vehicle) return nullptr;
        // The seat is set up before the press, so that the ride finds these values when it starts.
        vehicle->seats[0].ownAnimation = ownAnimation;
        vehicle->seats[0].animation = u"human_stand";
        Steps(1);
        PressStep(kRideAction);
        EXPECT_TRUE(soldier->IsInState(&HumanBase::Ride));
        return soldier->IsInState(&HumanBase::Ride) ? soldier : nullptr;
    }
    // The press that enters, with the button kept held afterwards.
    void PressAndHold() {
        // The hold lasts until a test calls Hold with false. A press that is meant to leave comes
        // after that release.
        Hold(kRideAction, true);
        PressStep(kRideAction);
    }
    // A fixed wall of the half extents centred at (x, y, z) that the exit rays meet.
    void AddWall(float x, float y, float z, float hx, float hy, float hz) {
        ph::Ref<ph::Shape> box = ph::CreateBoxShape({hx, hy, hz, 0.0f});
        ph::RigidBodyInfo info;
        // The info takes a plain pointer, so the reference in box has to live until the body has
        // been created.
        info.m_shape = box.Get();
        info.m_motionType = ph::MotionType::Fixed;
        info.m_position[0] = x;
        info.m_position[1] = y;
        info.m_position[2] = z;
        info.m_collisionFilterInfo = 15;
        ph::Ref<ph::RigidBody> body = ph::RigidBody::Create(info);
        m_holder.GetWorld()->AddEntity(body.Get());
        // Kept so that ClearWalls can find the wall again; a wall left in the world would stand in
        // the way of the next case's exit.
        m_bodies.push_back(body);
    }
    std::vector<ph::Ref<ph::RigidBody>> m_bodies;
};

TEST_F(HumanRideTest, ASoldierEntersWithTheButtonDrivesAndLeavesAtTheExitPoint) {
    TestSoldier* soldier = MakeRider();
    RideVehicle* vehicle = MakeRideVehicle();
    ASSERT_TRUE(soldier && vehicle);
    Steps(2);
    EXPECT_TRUE(soldier->vehicleEnterable) << "the entrance check sees the seat";

    PressAndHold();
    ASSERT_TRUE(soldier->IsInState(&HumanBase::Ride));
    EXPECT_EQ(soldier->ridden, vehicle);
    EXPECT_EQ(vehicle->seats[0].occupant, soldier);
    EXPECT_TRUE(soldier->HasFlag(GameObjectFlags::Hidden));

    // The entering press does not leave; the held button keeps the seat's
    // input blocked up to 60 steps in the state.
    Stick(0.0f, -1.0f);
    // The stick is already forward, so a move of 0 after these steps shows the block and not a
    // resting stick. The single step further down lifts it, which pins the limit to one exact
    // step.
    Steps(61);
    ASSERT_TRUE(soldier->IsInState(&HumanBase::Ride));
    EXPECT_TRUE(soldier->poseFlags & HumanPose::NoSeatInput);
    EXPECT_EQ(vehicle->seats[0].input.move.y, 0.0f);
    Steps(1);
    EXPECT_FALSE(soldier->poseFlags & HumanPose::NoSeatInput);
    const float startZ = vehicle->GetPosition().z;
    Steps(10);
    EXPECT_EQ(vehicle->seats[0].input.move.y, -1.0f);
    // Ten steps at 0.1 make one unit at most; asking for half of that leaves room for a few steps
    // before the input reaches the vehicle.
    EXPECT_GT(vehicle->GetPosition().z, startZ + 0.5f) << "driven forward";
    // The vehicle moves 0.1 a step, so 0.11 allows the rider to be one step behind it.
    EXPECT_NEAR(soldier->GetPosition().z, vehicle->GetPosition().z, 0.11f) << "seated with it";
    EXPECT_NEAR(soldier->GetPosition().y, vehicle->GetPosition().y + 1.0f, 1e-4f);

    Stick(0.0f, 0.0f);
    // Let go first, so that the next PressStep is a new press; the long hold above did not make
    // the soldier leave.
    Hold(kRideAction, false);
    PressStep(kRideAction);
    EXPECT_FALSE(soldier->IsInState(&HumanBase::Ride));
    EXPECT_EQ(soldier->ridden, nullptr);
    EXPECT_EQ(vehicle->seats[0].occupant, nullptr);
    EXPECT_FALSE(soldier->HasFlag(GameObjectFlags::Hidden));
    EXPECT_EQ(vehicle->leaveSequence, 1);
    EXPECT_NEAR(soldier->GetPosition().x, vehicle->GetPosition().x + 3.0f, 1e-3f) << "at the exit point";
    EXPECT_NEAR(soldier->GetPosition().z, vehicle->GetPosition().z, 0.11f);
    Steps(2);
    EXPECT_FALSE(soldier->IsInState(&HumanBase::Ride)) << "the leaving press does not enter again";
}

TEST_F(HumanRideTest, ReleasingTheButtonUnblocksTheSeatAtOnce) {
    TestSoldier* soldier = MakeRider();
    ASSERT_TRUE(soldier && MakeRideVehicle());
    Steps(1);
    PressAndHold();
    // Five steps are far below the limit of 60, so only the release can lift the block in the step
    // after it.
    Steps(5);
    EXPECT_TRUE(soldier->poseFlags & HumanPose::NoSeatInput);
    Hold(kRideAction, false);
    Steps(1);
    EXPECT_FALSE(soldier->poseFlags & HumanPose::NoSeatInput);
    EXPECT_TRUE(soldier->IsInState(&HumanBase::Ride));
}

TEST_F(HumanRideTest, ADestroyedOrScrappedVehicleLetsItsRiderOut) {
    struct Case {
        const char* name;
        bool scrap;
        bool online;
        bool riderDead;
        bool ragdoll;
    };
    // The ragdoll is expected only where the rider is dead and the mode is online; a dead rider
    // offline still leaves the seat, but without it.
    const Case kCases[] = {
        {"destroyed", false, false, false, false},
        {"scrapped", true, false, false, false},
        {"destroyed online under a dead rider", false, true, true, true},
        {"destroyed offline under a dead rider", false, false, true, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Making and seating the pair runs offline in each case. Only the step in which the
        // vehicle is lost runs in the case's own mode.
        m_data.online = false;
        RideVehicle* vehicle = nullptr;
        TestSoldier* soldier = Seated(vehicle);
        ASSERT_NE(soldier, nullptr);
        Steps(1);
        // Mode, rider's death and loss of the vehicle are all set before one single step, so the
        // ride state meets them together.
        m_data.online = c.online;
        if (c.riderDead) soldier->durability = 0.0f;
        if (c.scrap)
            vehicle->DestroyNow();
        else
            vehicle->durability = 0.0f;
        Steps(1);
        EXPECT_FALSE(soldier->IsInState(&HumanBase::Ride));
        EXPECT_EQ(soldier->IsInState(&HumanBase::Ragdoll), c.ragdoll);
        EXPECT_EQ(soldier->ridden, nullptr);
        m_data.online = false;
        // Both objects go and a step runs before the next case, which seats a new rider in a new
        // vehicle at the same place.
        soldier->Remove();
        vehicle->Remove();
        Steps(1);
    }
}

// Online, the seat event names its vehicle through the link's naming send
// (the facade's keeps it until both keys are there) and carries the
// vehicle's key as the link gives it when the event is written.
TEST_F(HumanRideTest, OnlineTheSeatEventNamesItsVehicleAndCarriesItsKey) {
    netloop::LoopbackLink link;
    TestSoldier* soldier = MakeRider();
    RideVehicle* vehicle = MakeRideVehicle();
    ASSERT_TRUE(soldier && vehicle);
    // Gives the vehicle key 12 with no copy on the other side; the event read below has to carry
    // that same number.
    link.Pair(vehicle, nullptr, 12);
    m_data.online = true;
    SetGameNetworkLink(&link);
    Steps(1);
    PressStep(kRideAction);
    // The link is a local of this test, so the global pointer to it is cleared before the next
    // ASSERT, which could return early and leave it dangling.
    SetGameNetworkLink(nullptr);
    m_data.online = false;
    ASSERT_TRUE(soldier->IsInState(&HumanBase::Ride));
    EXPECT_EQ(link.named, std::vector<GameObjectBase*>{vehicle});
    // Counted because the loop skips other events: with no ride event sent, none of the checks
    // inside would run and the test would pass without them.
    int rides = 0;
    for (const netloop::LoopbackLink::Sent& sent : link.sent) {
        tpk::SerialStream read(sent.bytes.data(), sent.bytes.size());
        if (read.ReadInt() != HumanBase::kRideEventCode) continue;
        ++rides;
        EXPECT_EQ(sent.object, soldier);
        // The reads follow the order in which the event is written: code, host mark, vehicle key,
        // seat, ride number. One read too many or too few would shift all that come after it.
        EXPECT_EQ(read.ReadInt(), 1) << "from the host";
        EXPECT_EQ(read.ReadInt(), 12) << "the vehicle's key";
        EXPECT_EQ(read.ReadInt(), 0) << "the first seat";
        EXPECT_EQ(read.ReadInt(), 0) << "the first ride";
        EXPECT_FALSE(read.IsFailed());
    }
    EXPECT_EQ(rides, 1);
    // The event carried 0 and the counter now stands at 1, so a ride is sent with the number from
    // before the count goes up.
    EXPECT_EQ(soldier->net.rideSequence, 1);
}

TEST_F(HumanRideTest, ASeatWithoutItsOwnAnimationHidesTheRider) {
    struct Case {
        const char* name;
        bool own;
        uint8_t shown;
    };
    const Case kCases[] = {{"no own animation", false, 0}, {"its own animation", true, 1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        RideVehicle* vehicle = nullptr;
        TestSoldier* soldier = Seated(vehicle, c.own);
        ASSERT_NE(soldier, nullptr);
        EXPECT_EQ(soldier->model.shown, c.shown);
        // Seated presses without holding, so this is a new press and takes the rider out.
        PressStep(kRideAction);
        EXPECT_EQ(soldier->model.shown, 1) << "shown again outside";
        soldier->Remove();
        vehicle->Remove();
        Steps(1);
    }
}

TEST_F(HumanRideTest, TheExitStopsShortOfAWallOnTheWayOrJustBeyond) {
    // The vehicle stands half a unit up, its exit three units along x.
    struct Case {
        const char* name;
        float wallFace;  // x of the wall's near face; 0: no wall
        float exitX;
    };
    // The expected exits fit a ray that runs a ninth past the exit, to 3 / 0.9 = 3.33, and a stop
    // at 0.9 of the distance to a hit. A face at 1.9 gives 1.71 and one at 3.2 gives 2.88; 3.5 is
    // out of reach, so the exit stays at 3.
    const Case kCases[] = {
        {"no wall", 0.0f, 3.0f},
        {"a wall on the way", 1.9f, 0.9f * 1.9f},
        {"a wall within a ninth beyond", 3.2f, 0.9f * 3.2f},
        {"a wall farther beyond", 3.5f, 3.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ClearWalls();
        // The wall is 0.2 thick, so its centre lies 0.1 behind the near face: a face at 1.9 fills
        // x 1.9 to 2.1. It spans y -1 to 3 and z -2 to 2, well across the exit's line at y 0.5.
        if (c.wallFace > 0.0f) AddWall(c.wallFace + 0.1f, 1.0f, 0.0f, 0.1f, 2.0f, 2.0f);
        RideVehicle* vehicle = nullptr;
        TestSoldier* soldier = Seated(vehicle);
        ASSERT_NE(soldier, nullptr);
        Steps(1);
        PressStep(kRideAction);
        ASSERT_FALSE(soldier->IsInState(&HumanBase::Ride));
        EXPECT_NEAR(soldier->GetPosition().x, c.exitX, 2e-3f);
        EXPECT_NEAR(soldier->GetPosition().y, 0.5f, 1e-3f) << "nothing below within a unit";
        soldier->Remove();
        vehicle->Remove();
        Steps(1);
    }
}

TEST_F(HumanRideTest, AClosedSeatSwitchesTheLampsOffUnderground) {
    weapontest::RecordingTalk talk;
    talk.underground = true;
    SetWeaponLink(&talk);
    datakit::TpoWriter writer;
    writer.Add(SoldierSpotlights::kKey,
               datakit::TpoNode::Array({datakit::TpoNode::Array(
                   {datakit::TpoNode::String(u"nowhere"), datakit::TpoNode::Float(0.6f), datakit::TpoNode::Float(20.0f),
                    datakit::TpoNode::Array({datakit::TpoNode::Float(1.0f), datakit::TpoNode::Float(1.0f),
                                             datakit::TpoNode::Float(1.0f)})})}));
    std::vector<uint8_t> bytes = writer.Write(datakit::Endian::Little);
    tpk::TpoDocument document;
    ASSERT_TRUE(document.Attach(bytes.data(), bytes.size()));
    struct Case {
        const char* name;
        uint8_t riderVisible;
        bool lit;
    };
    const Case kCases[] = {{"a closed cabin", 0, false}, {"an open seat", 1, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TestSoldier* soldier = MakeRider();
        RideVehicle* vehicle = MakeRideVehicle();
        ASSERT_TRUE(soldier && vehicle);
        // Filled by hand from the one-entry document above, and again in each case, since each
        // case makes a new soldier.
        soldier->spotlights.Initialize(soldier->model, document, soldier->GetWorld());
        ASSERT_EQ(soldier->spotlights.entries.size(), 1u);
        vehicle->seats[0].riderVisible = c.riderVisible;
        // The lamp has to be lit on foot first; otherwise the dark lamp in the closed cabin could
        // come from something other than the seat.
        soldier->SafeUpdate();
        EXPECT_TRUE(soldier->spotlights.entries[0]->light.m_enabled) << "lit on foot";
        Steps(1);
        PressStep(kRideAction);
        ASSERT_TRUE(soldier->IsInState(&HumanBase::Ride));
        // Run once more after the press, so that the lamp is judged with the soldier already in
        // the seat.
        soldier->SafeUpdate();
        EXPECT_EQ(soldier->spotlights.entries[0]->light.m_enabled, c.lit);
        soldier->Remove();
        vehicle->Remove();
        Steps(1);
    }
    SetWeaponLink(nullptr);
}

// Runs online from the start, with m_link installed by the base scene, so a test can hand a ride
// event to a remote copy and read what is sent in return.
class HumanRideEventTest : public netsoldierrig::NetSoldierScene {
protected:
    void SetUp() override {
        NetSoldierScene::SetUp();
        if (HasFatalFailure()) return;
        m_system->RegisterFactory(tpk::ut::MakeShared<xgs::game::SceneObjectFactory<RideVehicle>>(u"RideVehicle"));
    }
};

TEST_F(HumanRideEventTest, ARideEventNamesASeatInsideTheSeatList) {
    struct Case {
        const char* name;
        int8_t seat;
        bool rides;
    };
    // The vehicle has two seats, so 1 is the last valid index and 2 the first beyond it. 127 is
    // the largest value the int8 field holds, and -1 checks the lower end.
    const Case kCases[] = {{"the second seat", 1, true}, {"past the last seat", 2, false}, {"far past", 127, false},
                           {"no seat", -1, false}};
    // Stays 0 throughout: each case makes new soldiers, and a soldier's first ride carries the
    // number 0.
    int32_t sequence = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TestSoldier* local = nullptr;
        TestSoldier* copy = nullptr;
        MakePair(&local, &copy);
        mt::Matrix world = mt::kIdentityMatrix;
        RideVehicle::InitParam param;
        auto* vehicle = static_cast<RideVehicle*>(
            m_system->CreateSceneObject(&world, m_system->GetSceneObjectFactory(u"RideVehicle"), param));
        ASSERT_NE(vehicle, nullptr);
        m_link.Pair(vehicle, nullptr, 12);
        // Cleared after the pair and the vehicle are made, so that the count below holds only what
        // the copy sends in answer to this event.
        m_link.sent.clear();
        tpk::SerialStream stream;
        stream.WriteInt(HumanBase::kRideEventCode);
        stream.WriteInt(1);
        stream.WriteInt(12);
        stream.WriteInt8(c.seat);
        stream.WriteInt(sequence);
        tpk::SerialStream read(stream);
        // Handed straight to the copy and not through the link, so m_link.sent holds answers only
        // and never the event itself.
        copy->ReceiveEvent(read);
        EXPECT_EQ(copy->IsInState(&HumanBase::Ride), c.rides);
        EXPECT_EQ(copy->ridden, c.rides ? vehicle : nullptr);
        EXPECT_EQ(m_link.sent.size(), c.rides ? 0u : 1u) << "the host undoes a ride that did not happen";
        if (c.rides) {
            // Seat 1 is taken while seat 0 is free, which shows that the index in the event picks
            // the seat.
            EXPECT_EQ(vehicle->seats[1].occupant, copy);
        } else {
            // A refused event must leave no trace: neither seat may keep the copy as its occupant.
            for (const VehicleSeat& seat : vehicle->seats) EXPECT_EQ(seat.occupant, nullptr);
        }
        local->Remove();
        copy->Remove();
        vehicle->Remove();
        Steps(1);
    }
}

}  // namespace human_ride_test
