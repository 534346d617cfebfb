// The vehicle base on a kit-made vehicle: the doll's model carrying two
// seats' enter, ride and camera locators (bundle by the data kit), weapon
// slots on its nodes. Seats and their faults from the parameter file, the
// entrance rule, seating and leaving with the leave sequence, the empty
// vehicle's team, weapons and inputs, destruction, the mission set-up, the
// contact listener, and the online rules: note timers, the rider input
// record, authority, the durability note and the seat note on the loopback
// pair.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/data/SerialStream.h"
#include "game/objects/AttackTargetManager.h"
#include "game/soldiers/weapons/Weapon_VehicleShoot.h"
#include "game/vehicles/DummyVehicleRider.h"
#include "game/vehicles/VehicleBase.h"
#include "game/vehicles/RigidBodyContactSelfDamage.h"
#include "game/vehicles/SeManager.h"
#include "game/vehicles/VehicleBase_Contact.h"
#include "game/vehicles/VehicleSeHelper.h"
#include "game/vehicles/VehicleWeaponAim.h"
#include "platform/physics/Body.h"
#include "platform/physics/RigidBodyInfo.h"
#include "platform/physics/Shape.h"
#include "tests/game/soldiers/NetSoldierRig.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/animation/AnimationWriter.h"

namespace vehicle_base_test {

namespace mt = tpk::mt;
using datakit::TpoNode;
using soldierrig::TestSoldier;
using tpk::mt::Vector;

// Who got RideExit, and each destruction reaction, in the order they came.
std::vector<std::string>& Journal() {
    // One list for the whole process, so entries from one test would still be there in the next;
    // the fixture's SetUp clears it. Riders and the vehicle write to the same list, which is what
    // lets a test compare the order of events that happen on different objects.
    static std::vector<std::string> journal;
    return journal;
}

class KitVehicle : public VehicleBase {
public:
    struct InitParam : VehicleBase::InitParam {};
    explicit KitVehicle(InitParam& param) : VehicleBase(param) {}
    // The entry is written before the base class reacts, so whatever the base reaction sets off
    // lands behind it in the journal. The amount is cut to a whole number: a blow of 2000.0 with
    // flags 64 reads "reaction 2000 64".
    void OnDamageReaction(DamageInfo& damage) override {
        Journal().push_back("reaction " + std::to_string(static_cast<int>(damage.amount)) + " " +
                            std::to_string(damage.flags));
        VehicleBase::OnDamageReaction(damage);
    }
};

// A rider that is no human: it keeps the codes of its messages.
class KitRider : public GameObjectBase {
public:
    using InitParam = xgs::game::SceneObject::InitParamBase;
    explicit KitRider(InitParam& param) : GameObjectBase(param) {}
    // The code is noted before the base class sees the message, and the base's answer is returned
    // unchanged, so the rider answers as a plain game object would. Exits also go to the shared
    // journal under the rider's name, since the codes alone cannot show which of two riders got
    // out first.
    bool OnMessage(uint32_t code, void* payload) override {
        codes.push_back(code);
        if (code == VehicleBase::kMsgRiderExit) Journal().push_back("exit " + name);
        return GameObjectBase::OnMessage(code, payload);
    }
    // Grows from creation on and is not cleared, so back() is the latest message and the size
    // counts all messages so far.
    std::vector<uint32_t> codes;
    std::string name;
};

// A locator of the doll's bundle with its radius and parameter block.
struct Locator {
    const char16_t* name;
    const char16_t* node;
    Vector at;
    // The reach of an enter point; it is 0 for the ride, camera and look locators, which nobody
    // walks up to.
    float radius;
    // The bytes of a parameter file of its own, or empty for a locator that carries no settings.
    std::vector<uint8_t> block;
};

// Turns key and value pairs into the bytes of a complete little-endian parameter file. The result
// is nested as raw data inside the bundle, which is itself nested inside the vehicle's file.
std::vector<uint8_t> Block(const std::vector<std::pair<std::u16string, TpoNode>>& keys) {
    datakit::TpoWriter writer;
    for (const auto& [key, value] : keys) writer.Add(key, value);
    return writer.Write(datakit::Endian::Little);
}

// A seat entry is read by position, so the order of the six elements is fixed: enter locator, ride
// locator, camera, text key, mask, key configuration. The camera is itself an array of the
// locator's name and two numbers; 0.25 and 0.5 come back as cameraParameters[0] and [1].
TpoNode Seat(const char16_t* enter, const char16_t* ride, const char16_t* camera, const char16_t* text, int32_t mask,
             int32_t scheme) {
    return TpoNode::Array({TpoNode::String(enter), TpoNode::String(ride),
                           TpoNode::Array({TpoNode::String(camera), TpoNode::Float(0.25f), TpoNode::Float(0.5f)}),
                           TpoNode::String(text), TpoNode::Int(mask), TpoNode::Int(scheme)});
}

// The vehicle's locators: seat 0 enters one unit along +x (radius 1), seat
// 1 one unit along -x (radius 1); seat 0's ride block names its animation
// and shows the rider, its camera block a chase view looking at "look";
// seat 1's ride block is no parameter file.
std::vector<Locator> Locators() {
    // Sixty-four equal bytes that do not make a parameter file. Seat 1's ride locator carries them
    // so that the construction test sees the "invalid TPO data" trace and the defaults the seat
    // falls back to.
    std::vector<uint8_t> broken(64, 0x5A);
    // The order counts: the exit test expects the vehicle's target point at enter0, the first
    // entry. The kinds count too, as the construction test finds four aim points among these seven
    // locators, the two enter and two ride ones. The heights it expects are sums of node and
    // offset: ride0 at 1.5 puts the pelvis at 1 plus 0.5, and look at 1.75 puts the chest at 1.5
    // plus 0.25.
    return {
        {u"enter0", u"Root", {1.0f, 0.0f, 0.0f, 1.0f}, 1.0f, {}},
        {u"ride0",
         u"Pelvis",
         {0.0f, 0.5f, 0.0f, 1.0f},
         0.0f,
         Block({{u"Animation", TpoNode::String(u"human_stand")}, {u"DispCharacter", TpoNode::Int(1)}})},
        {u"cam0",
         u"Chest",
         {0.0f, 1.0f, -4.0f, 1.0f},
         0.0f,
         Block({{u"Type", TpoNode::Int(1)},
                {u"LookTarget", TpoNode::String(u"look")},
                {u"XAngleAdjust", TpoNode::Float(0.5f)},
                {u"Param", TpoNode::Array({TpoNode::Int(3)})}})},
        {u"look", u"Chest", {0.0f, 0.25f, 0.0f, 1.0f}, 0.0f, {}},
        {u"enter1", u"Root", {-1.0f, 0.0f, 0.0f, 1.0f}, 1.0f, {}},
        {u"ride1", u"Pelvis", {0.0f, 0.5f, -1.0f, 1.0f}, 0.0f, broken},
        {u"cam1", u"Chest", {0.0f, 1.0f, 0.0f, 1.0f}, 0.0f, {}},
    };
}

// A locator is split over two parallel lists, name, node and position in one and radius and block
// in the other. Both are filled in the same turn of the loop so that equal indices keep describing
// the same locator.
std::vector<uint8_t> Bundle() {
    std::vector<datakit::MabLocatorSpec> specs;
    std::vector<datakit::MabLocatorExtraSpec> extras;
    for (const Locator& l : Locators()) {
        datakit::MabLocatorSpec spec;
        spec.name = l.name;
        spec.node = l.node;
        spec.translation[0] = l.at.x;
        spec.translation[1] = l.at.y;
        spec.translation[2] = l.at.z;
        specs.push_back(spec);
        extras.push_back({l.radius, l.block});
    }
    return datakit::WriteAnimationEventBundle({}, datakit::Endian::Little, specs, extras);
}

// The kit vehicle's parameter file with `seats` riding positions and the
// three weapon slots (a node on every seat, a node on seat 0, a missing node).
datakit::TpoWriter VehicleParams(std::vector<TpoNode> seats) {
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", TpoNode::String(u"KitVehicle"));
    // The base value that other tests calculate with: DestroyNow strikes with ten times it, 2000,
    // and the mission set-up scales it to 600 or 800.
    writer.Add(u"game_object_durability", TpoNode::Float(200.0f));
    writer.Add(u"animation_model",
               TpoNode::Array({TpoNode::Array({TpoNode::String(u"app:/doll.rab"), TpoNode::String(u"Doll.mdb")}),
                               TpoNode::String(u"app:/doll.cas"), TpoNode::Data(Bundle())}));
    writer.Add(u"vehicle_riding_position", TpoNode::Array(std::move(seats)));
    // A slot is a pair of node name and seat index, where -1 stands for every seat. The third slot
    // names a node the doll lacks; it still counts among the vehicle's slots, so the indices of
    // the others do not shift, but it gets neither node nor owner.
    writer.Add(u"vehicle_weapon_setting",
               TpoNode::Array({TpoNode::Array({TpoNode::String(u"Chest"), TpoNode::Int(-1)}),
                               TpoNode::Array({TpoNode::String(u"Hand"), TpoNode::Int(0)}),
                               TpoNode::Array({TpoNode::String(u"NoNode"), TpoNode::Int(1)})}));
    // The first number scales the durability, the second the weapons' power; both are multiplied
    // further when the set-up is applied.
    writer.Add(u"mission_setup", TpoNode::Array({TpoNode::Array({TpoNode::Float(2.0f), TpoNode::Float(3.0f)})}));
    return writer;
}

// Seat indices count only the entries that were accepted: the short one in the middle is passed
// over, so the gunner, third in the file, is seat 1. The masks 0x1 and 0x3 let a rider of mask 1
// into both seats, one of mask 2 into the gunner's alone and one of mask 4 into neither.
std::vector<TpoNode> TwoSeats() {
    return {Seat(u"enter0", u"ride0", u"cam0", u"seat_driver", 0x1, 2),
            TpoNode::Array({TpoNode::String(u"enter1"), TpoNode::String(u"ride1")}),  // five short: skipped
            Seat(u"enter1", u"ride1", u"cam1", u"seat_gunner", 0x3, 3)};
}

// The scene underneath is built for two peers; here it is switched to offline play, and
// VehicleNetTest switches it back for the online rules. The kit classes, the weapon files and the
// weapon nodes are prepared once per test, so a test only has to make its vehicle and riders.
class VehicleBaseTest : public netsoldierrig::NetSoldierScene {
protected:
    void SetUp() override {
        NetSoldierScene::SetUp();
        // A failed ASSERT in the base SetUp leaves only that function, so the failure has to be
        // asked for here before the scene is used.
        if (HasFatalFailure()) return;
        // The online flag and the link are switched off together, so that vehicles made in offline
        // tests neither count as a peer's copies nor find a link to send notes on.
        m_data.online = false;
        SetGameNetworkLink(nullptr);
        Journal().clear();
        // The names must match the xgs_scene_object_class entries of the parameter files, and the
        // factories must be known before the first object is made, because creation looks the
        // class up by that name.
        m_system->RegisterFactory(tpk::ut::MakeShared<SceneObjectTableFactory<KitVehicle>>(u"KitVehicle"));
        m_system->RegisterFactory(tpk::ut::MakeShared<xgs::game::SceneObjectFactory<KitRider>>(u"KitRider"));
        m_system->RegisterFactory(tpk::ut::MakeShared<WeaponFactory<Weapon_VehicleShoot>>(u"Weapon_VehicleShoot"));
        // The files are stored under upper case names while the paths that ask for them are lower
        // case, such as app:/gun.tpo; MakeKitVehicle follows the same habit.
        Write("GUN.TPO", weapontest::WeaponKeys().Write(u"Weapon_VehicleShoot"));
        // A well-formed parameter file whose class can be created but is no weapon. It takes the
        // mounting test past loading and creation to the point where the class itself is refused.
        datakit::TpoWriter other;
        other.Add(u"xgs_scene_object_class", TpoNode::String(u"KitRider"));
        Write("NOGUN.TPO", other.Write(datakit::Endian::Little));
        datakit::TpoWriter nodes;
        // A weapon node has up to three parts: the weapon's file, the recoil with its two numbers,
        // and the aim's rates. The rates are the top speed in degrees per second followed by the
        // rise and the fall factor.
        nodes.Add(u"gun", TpoNode::Array(
                              {TpoNode::String(u"app:/gun.tpo"),
                               TpoNode::Array({TpoNode::String(u"AimRecoil"),
                                               TpoNode::Array({TpoNode::Float(0.1f), TpoNode::Float(0.2f)})}),
                               TpoNode::Array({TpoNode::Float(90.0f), TpoNode::Float(0.5f), TpoNode::Float(0.25f)})}));
        nodes.Add(u"nogun", TpoNode::Array({TpoNode::String(u"app:/nogun.tpo")}));
        // A number where a weapon node has an array, for the case of a node that asks for no
        // weapon.
        nodes.Add(u"none", TpoNode::Int(0));
        // The bytes go into a member because the tests look values up in m_nodes long after SetUp
        // has returned, when a local buffer would be gone.
        m_nodeBytes = nodes.Write(datakit::Endian::Little);
        ASSERT_TRUE(m_nodes.Attach(m_nodeBytes.data(), m_nodeBytes.size()));
    }
    // Writes the parameters as a file and creates the vehicle from it by path, so the whole route
    // from file to object is exercised. The result is null when nothing was created or when the
    // object is no KitVehicle. A test that needs a second vehicle with its own file passes another
    // name, as the eight-seat bus does.
    KitVehicle* MakeKitVehicle(const datakit::TpoWriter& writer, const Vector& at = {0.0f, 0.0f, 0.0f, 1.0f},
                               const std::string& name = "vehicle.tpo") {
        std::string upper = name;
        // toupper is undefined for negative values, and char may be signed, hence the detour
        // through unsigned char.
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        Write(upper, writer.Write(datakit::Endian::Little));
        mt::Matrix world = mt::kIdentityMatrix;
        // Row 3 of the matrix holds the translation.
        world.SetRow(3, at);
        KitVehicle::InitParam param;
        // Copying char by char widens the name correctly for plain ASCII, which is all the tests
        // use.
        const std::u16string path = u"app:/" + std::u16string(name.begin(), name.end());
        return dynamic_cast<KitVehicle*>(m_system->CreateSceneObjectFromParameters(&world, path.c_str(), param));
    }
    KitVehicle* MakeStandard() { return MakeKitVehicle(VehicleParams(TwoSeats())); }
    // Riders are made straight from their factory and need no file. The default mask 0x1 shares a
    // bit with both standard seats, so unless a test says otherwise, a rider is kept out of a seat
    // by distance or by an occupant, not by the mask.
    KitRider* MakeRider(const Vector& at, uint32_t mask = 0x1, const std::string& name = "rider") {
        mt::Matrix world = mt::kIdentityMatrix;
        world.SetRow(3, at);
        KitRider::InitParam param;
        auto* rider = static_cast<KitRider*>(
            m_system->CreateSceneObject(&world, m_system->GetSceneObjectFactory(u"KitRider"), param));
        if (rider) {
            // The mask and the name are set after creation, as the init parameter carries neither.
            rider->vehicleMask = mask;
            rider->name = name;
        }
        return rider;
    }

    tpk::TpoDocument m_nodes;
    std::vector<uint8_t> m_nodeBytes;
};

// ---- Construction ----

TEST_F(VehicleBaseTest, SeatsSlotsAndLocatorsComeFromTheParameterFile) {
    // The capture has to exist before the vehicle does, because the traces looked for below are
    // written while the vehicle is being constructed.
    testsupport::TraceCapture trace;
    KitVehicle* vehicle = MakeStandard();
    ASSERT_NE(vehicle, nullptr);
    ASSERT_EQ(vehicle->SeatCount(), 2) << "an entry without six elements is skipped";
    // One bit per seat: two seats give binary 11.
    EXPECT_EQ(vehicle->AllSeatsMask(), 3);
    EXPECT_TRUE(vehicle->GetRequestedFlags() & xgs::game::SceneObject::UpdateFlags::Front);

    const VehicleSeat& driver = vehicle->seats[0];
    EXPECT_EQ(driver.mask, 0x1u);
    EXPECT_EQ(driver.keyConfiguration, 2);
    EXPECT_EQ(driver.textKey, u"seat_driver");
    EXPECT_EQ(driver.animation, u"human_stand");
    EXPECT_TRUE(driver.ownAnimation);
    EXPECT_EQ(driver.riderVisible, 1);
    EXPECT_EQ(driver.rideRadius, 1.0f);
    EXPECT_NEAR(driver.rideLocator.m[3][0], 1.0f, 1e-5f) << "the enter point";
    EXPECT_NEAR(driver.world.m[3][1], 1.5f, 1e-5f) << "the ride locator on the pelvis";
    EXPECT_EQ(driver.rider.cameraKind, 1);
    EXPECT_FLOAT_EQ(driver.rider.pitchFactor, 0.5f);
    EXPECT_FLOAT_EQ(driver.rider.cameraParameters[0], 0.25f);
    EXPECT_FLOAT_EQ(driver.rider.cameraParameters[1], 0.5f);
    EXPECT_NEAR(driver.rider.lookLocator.y, 1.75f, 1e-5f) << "LookTarget on the chest";
    EXPECT_NEAR(driver.rider.eyeLocator.m[3][2], -4.0f, 1e-5f);
    ASSERT_NE(driver.cameraParameter, nullptr);
    EXPECT_EQ(driver.cameraParameter->GetArrayCount(), 1);
    // A fresh seat starts its timer without back-off, which is 400 steps plus a random 0 to 299;
    // the table of NoteTimerFor further down has both ends.
    EXPECT_TRUE(driver.noteTimer >= 400 && driver.noteTimer < 700) << driver.noteTimer;

    const VehicleSeat& gunner = vehicle->seats[1];
    EXPECT_TRUE(trace.Contains("invalid TPO data")) << "seat 1's ride block";
    EXPECT_EQ(gunner.riderVisible, 0) << "an invalid block reads empty";
    EXPECT_FALSE(gunner.ownAnimation);
    EXPECT_EQ(gunner.rider.cameraKind, 0);
    EXPECT_FLOAT_EQ(gunner.rider.pitchFactor, 1.0f);
    EXPECT_EQ(gunner.keyConfiguration, 3);

    ASSERT_EQ(vehicle->WeaponSlots().size(), 3u);
    EXPECT_TRUE(trace.Contains("VehicleBase::VehicleBase( weapon node not found. NoNode)"));
    EXPECT_EQ(vehicle->WeaponSlots()[2].node, nullptr);
    EXPECT_EQ(vehicle->WeaponSlots()[2].owner, nullptr);
    ASSERT_EQ(driver.weaponSlots.size(), 2u);
    // Seats point into the vehicle's own slot list instead of holding copies, so a weapon mounted
    // on slot 0 is seen from both seats.
    EXPECT_EQ(driver.weaponSlots[0], &vehicle->WeaponSlots()[0]);
    EXPECT_EQ(driver.weaponSlots[1], &vehicle->WeaponSlots()[1]);
    // Slot 1 belongs to seat 0, and slot 2, though assigned to this seat, has no node and is left
    // out, so only the shared slot remains.
    ASSERT_EQ(gunner.weaponSlots.size(), 1u) << "slot 0 works from every seat";
    EXPECT_EQ(gunner.weaponSlots[0], &vehicle->WeaponSlots()[0]);
    EXPECT_NEAR(vehicle->seatReach, 1.0f, 1e-5f);
    // Aim points on the enter and ride locators; the seats' camera and look
    // points are views, no parts to aim at.
    size_t aimPoints = 0;
    AttackTargetManager::GetInstance()->ForEach([&](const AttackTarget& target, const auto&) {
        if (target.object == vehicle) ++aimPoints;
    });
    // The four are enter0, ride0, enter1 and ride1; cam0, look and cam1 add none.
    EXPECT_EQ(aimPoints, 4u);
}

// Ten seats are offered and eight kept. The limit fits the occupancy word, which needs two bits
// for a seat: with eight seats, bits 0 to 7 say who sits and bits 8 to 15 what changed, sixteen in
// all.
TEST_F(VehicleBaseTest, SeatsPastEightAreLeftOutWithOneTrace) {
    std::vector<TpoNode> seats;
    for (int i = 0; i < 10; ++i) seats.push_back(Seat(u"enter0", u"ride0", u"cam0", u"seat", 0x1, 0));
    testsupport::TraceCapture trace;
    KitVehicle* vehicle = MakeKitVehicle(VehicleParams(seats));
    ASSERT_NE(vehicle, nullptr);
    EXPECT_EQ(vehicle->SeatCount(), 8);
    EXPECT_EQ(vehicle->AllSeatsMask(), 0xFF);
    // Counted line by line, since a plain search for the text could not tell one trace for the two
    // surplus seats from one trace apiece.
    size_t traced = 0;
    for (const std::string& line : trace.Lines())
        traced += line.find("more than 8 riding positions") != std::string::npos;
    EXPECT_EQ(traced, 1u);
    for (int i = 0; i < 8; ++i) ASSERT_NE(vehicle->SetRider(MakeRider({}), i, false), nullptr);
    EXPECT_EQ(vehicle->GetOccupancy(), 0xFFFF) << "eight seat bits and eight change bits";
}

// ---- Seats ----

TEST_F(VehicleBaseTest, TheFirstFittingFreeSeatWithinRadiusPlusAHalfTakesTheRider) {
    // The reach is the locator's radius plus 0.5 with the limit itself excluded: from seat 0's
    // enter point at x 1, a rider at x 2.49 is 1.49 away and gets in, one at 2.5 is 1.5 away and
    // does not. At x 0 both enter points are 1 away, so the lower index wins. At x 2.4 seat 0 is
    // in reach but taken, and seat 1 is 3.4 away.
    struct Case {
        const char* name;
        Vector at;
        uint32_t mask;
        bool takeDriver;  // seat 0 taken before
        int32_t seat;     // -1: none
    };
    // Seat 0 enters at x 1 and seat 1 at x -1, both of radius 1.
    const Case kCases[] = {
        {"just inside radius + 0.5", {1.0f + 1.49f, 0.0f, 0.0f, 1.0f}, 0x1, false, 0},
        {"at radius + 0.5 exactly", {1.0f + 1.5f, 0.0f, 0.0f, 1.0f}, 0x1, false, -1},
        {"no shared mask bit", {1.0f, 0.0f, 0.0f, 1.0f}, 0x4, false, -1},
        {"the driver's seat taken: the gunner's, in reach", {0.0f, 0.0f, 0.0f, 1.0f}, 0x1, true, 1},
        {"the driver's seat taken, the gunner's out of reach", {2.4f, 0.0f, 0.0f, 1.0f}, 0x1, true, -1},
        {"the gunner's seat alone takes mask 2", {0.0f, 0.0f, 0.0f, 1.0f}, 0x2, false, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        KitVehicle* vehicle = MakeStandard();
        ASSERT_NE(vehicle, nullptr);
        if (c.takeDriver) {
            ASSERT_NE(vehicle->SetRider(MakeRider({}), 0, false), nullptr);
        }
        KitRider* rider = MakeRider(c.at, c.mask);
        ASSERT_NE(rider, nullptr);
        // Asked before TryEnter, while the seat is still free; afterwards the same question would
        // be about the remaining seats.
        EXPECT_EQ(vehicle->HasFreeSeatInReach(*rider), c.seat >= 0);
        VehicleSeat* seat = vehicle->TryEnter(rider);
        // SeatIndex gives -1 for a null seat, so the cases without a seat need no branch of their
        // own.
        EXPECT_EQ(vehicle->SeatIndex(seat), c.seat);
        if (seat) {
            EXPECT_EQ(seat->occupant, rider);
            EXPECT_EQ(seat->riderHandle.Lock().Get(), rider);
            EXPECT_TRUE(vehicle->GetOccupancy() & (1 << c.seat)) << "seat bit";
            // The change bits lie above the seat bits, so their offset is the seat count, 2 here:
            // seat 0 changes bit 2 and seat 1 bit 3.
            EXPECT_TRUE(vehicle->GetOccupancy() & (1 << (c.seat + 2))) << "change bit";
        }
        // The vehicle is taken out of the scene, with a step for the removal to go through, so
        // that the next case does not start with this one's vehicle still standing at the same
        // place.
        vehicle->Remove();
        Steps(1);
    }
}

TEST_F(VehicleBaseTest, TwoRidersReachingInOneStepTakeTheFirstSeatAndTheNext) {
    KitVehicle* vehicle = MakeStandard();
    ASSERT_NE(vehicle, nullptr);
    KitRider* first = MakeRider({0.0f, 0.0f, 0.0f, 1.0f}, 0x1, "first");
    KitRider* second = MakeRider({0.0f, 0.0f, 0.0f, 1.0f}, 0x1, "second");
    KitRider* third = MakeRider({0.0f, 0.0f, 0.0f, 1.0f}, 0x1, "third");
    EXPECT_EQ(vehicle->SeatIndex(vehicle->TryEnter(first)), 0);
    EXPECT_EQ(vehicle->SeatIndex(vehicle->TryEnter(second)), 1);
    EXPECT_EQ(vehicle->TryEnter(third), nullptr);
    // Bits 0 and 1 for the two seats, bits 2 and 3 for their changes, all within the same step.
    EXPECT_EQ(vehicle->GetOccupancy(), 0xF);
    Steps(1);
    EXPECT_EQ(vehicle->GetOccupancy(), 0x3) << "the change bits go with the step";
    // One entry per seat: the negative one refuses seat 0, and 0 allows seat 1. Both seats are
    // emptied first, so that only the refusal can explain why the third rider ends up in the
    // second seat.
    const int32_t permissions[2] = {-1, 0};
    vehicle->Leave(&vehicle->seats[0], -1);
    vehicle->Leave(&vehicle->seats[1], -1);
    EXPECT_EQ(vehicle->SeatIndex(vehicle->TryEnterPermitted(third, permissions, 2)), 1) << "seat 0 refused";
    // The Leave above had just recorded the second rider here, so an empty handle shows that the
    // entry cleared it.
    EXPECT_TRUE(vehicle->seats[1].previousRider.IsEmpty()) << "a permitted entry forgets the previous rider";
}

TEST_F(VehicleBaseTest, AForcedRiderSendsTheOccupantOutAndABadIndexSeatsNobody) {
    KitVehicle* vehicle = MakeStandard();
    ASSERT_NE(vehicle, nullptr);
    KitRider* occupant = MakeRider({}, 0x1, "occupant");
    KitRider* newcomer = MakeRider({}, 0x1, "newcomer");
    ASSERT_NE(vehicle->SetRider(occupant, 0, false), nullptr);
    // Clears the change bit of the first boarding; without this step the 0x5 further down could
    // not be put down to the change of riders.
    Steps(1);
    EXPECT_EQ(vehicle->GetOccupancy(), 0x1);
    EXPECT_EQ(vehicle->SetRider(newcomer, 0, false), nullptr) << "taken, not forced";
    EXPECT_EQ(vehicle->SetRider(newcomer, 2, true), nullptr) << "index = seat count";
    EXPECT_EQ(vehicle->SetRider(newcomer, -1, true), nullptr);
    ASSERT_EQ(vehicle->SetRider(newcomer, 0, true), &vehicle->seats[0]);
    EXPECT_EQ(vehicle->seats[0].occupant, newcomer);
    ASSERT_EQ(occupant->codes.size(), 1u);
    EXPECT_EQ(occupant->codes[0], VehicleBase::kMsgRiderExit);
    // 0x5 is seat 0's own bit plus bit 2, its change bit. The seat was taken before and after, so
    // the change bit is the sole sign in the occupancy that the rider is another one.
    EXPECT_EQ(vehicle->GetOccupancy(), 0x5) << "seat 0's change bit";
    EXPECT_TRUE(vehicle->seats[0].previousRider.IsEmpty()) << "a new rider clears the previous one";
}

// A sequence of -1 means a leave decided on this peer and adds one; a number from a peer counts as
// news only when it is higher than the vehicle's own. With 5 before, 7 is taken over and the
// leaver becomes the previous rider, while another 5 alters neither. The seat is emptied and the
// rider told in all three cases.
TEST_F(VehicleBaseTest, TheLeaveSequenceCountsUpOrTakesAHigherOne) {
    struct Case {
        const char* name;
        int32_t before;
        int32_t given;
        int32_t after;
        bool fresh;  // the leaver becomes the previous rider
    };
    const Case kCases[] = {{"a local leave counts up", 0, -1, 1, true},
                           {"a higher peer's sequence is taken", 5, 7, 7, true},
                           {"the same sequence changes nothing", 5, 5, 5, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        KitVehicle* vehicle = MakeStandard();
        ASSERT_NE(vehicle, nullptr);
        KitRider* earlier = MakeRider({}, 0x1, "earlier");
        KitRider* rider = MakeRider({}, 0x1, "rider");
        vehicle->SetRider(earlier, 0, false);
        vehicle->Leave(&vehicle->seats[0], -1);
        ASSERT_EQ(vehicle->seats[0].previousRider.Lock().Get(), earlier);
        vehicle->SetRider(rider, 0, false);
        // Seating the second rider has just cleared the previous one, so the earlier rider is put
        // back by hand. Otherwise the stale case would find an empty handle and could not show
        // that Leave kept its hands off it.
        vehicle->seats[0].previousRider = tpk::ut::WeakPtr<xgs::game::SceneObject>(earlier->LockSelf());
        // Set only now, because the earlier rider's leave has already counted the sequence up.
        vehicle->leaveSequence = c.before;
        testsupport::TraceCapture trace;
        vehicle->Leave(&vehicle->seats[0], c.given);
        EXPECT_TRUE(trace.Contains("VehicleBase::Leave"));
        EXPECT_EQ(vehicle->leaveSequence, c.after);
        EXPECT_EQ(vehicle->seats[0].occupant, nullptr);
        EXPECT_EQ(vehicle->seats[0].previousRider.Lock().Get(), c.fresh ? rider : earlier);
        EXPECT_EQ(rider->codes.back(), VehicleBase::kMsgRiderExit) << "RideExit either way";
        vehicle->Remove();
        Steps(1);
    }
}

TEST_F(VehicleBaseTest, RideExitCarriesTheTargetPointAndTheEnterLocatorsMatrix) {
    // The vehicle stands at x 10 so that world and local coordinates cannot be mixed up: the first
    // locator, local x 1, must arrive as 11, and seat 1's enter point, local x -1, as 9.
    KitVehicle* vehicle = MakeKitVehicle(VehicleParams(TwoSeats()), {10.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_NE(vehicle, nullptr);
    struct ExitRider : KitRider {
        using KitRider::KitRider;
        bool OnMessage(uint32_t code, void* payload) override {
            // The payload is copied by value, since the test reads it after Leave has returned.
            if (code == VehicleBase::kMsgRiderExit) exit = *static_cast<const VehicleExitMessage*>(payload);
            return KitRider::OnMessage(code, payload);
        }
        VehicleExitMessage exit;
    };
    m_system->RegisterFactory(tpk::ut::MakeShared<xgs::game::SceneObjectFactory<ExitRider>>(u"ExitRider"));
    mt::Matrix world = mt::kIdentityMatrix;
    ExitRider::InitParam param;
    auto* rider = static_cast<ExitRider*>(
        m_system->CreateSceneObject(&world, m_system->GetSceneObjectFactory(u"ExitRider"), param));
    ASSERT_NE(rider, nullptr);
    Steps(1);
    vehicle->SetRider(rider, 1, false);
    vehicle->Leave(&vehicle->seats[1], -1);
    // The target point: the first of the vehicle's target points (its
    // bundle's first locator, seat 0's enter point).
    EXPECT_NEAR(rider->exit.vehiclePosition.x, 11.0f, 1e-5f);
    EXPECT_NEAR(rider->exit.position.x, 9.0f, 1e-5f) << "seat 1's enter locator";
    EXPECT_NEAR(rider->exit.forward.z, 1.0f, 1e-5f);
}

// ---- Passes ----

TEST_F(VehicleBaseTest, AnEmptyVehicleHasTeamFiveItsWeaponsOffAndNeutralInputs) {
    KitVehicle* vehicle = MakeStandard();
    ASSERT_NE(vehicle, nullptr);
    vehicle->MountWeapon(nullptr, m_nodes.FindValue(u"gun"), 0);
    vehicle->MountWeapon(nullptr, m_nodes.FindValue(u"gun"), 1);
    WeaponBase* everySeat = vehicle->WeaponSlots()[0].Live();
    WeaponBase* driverOnly = vehicle->WeaponSlots()[1].Live();
    ASSERT_NE(everySeat, nullptr);
    ASSERT_NE(driverOnly, nullptr);
    // The empty seat is given values that are not neutral, so that the zeros found after the steps
    // must come from a reset.
    vehicle->seats[1].input.move = {1.0f, 1.0f, 0.0f, 1.0f};
    vehicle->seats[1].input.buttons = 0x7F;
    Steps(2);
    EXPECT_EQ(vehicle->GetTeam(), VehicleBase::kEmptyTeam);
    EXPECT_TRUE(vehicle->HasFlag(GameObjectFlags::Registered));
    EXPECT_EQ(everySeat->selected, 0);
    EXPECT_EQ(driverOnly->selected, 0);
    EXPECT_EQ(vehicle->seats[1].input.move.x, 0.0f);
    EXPECT_EQ(vehicle->seats[1].input.buttons, 0);

    // The driver of team 0 aboard: the vehicle joins it; the slot listed
    // under both seats ends as the empty second seat leaves it.
    KitRider* driver = MakeRider({});
    driver->SetTeam(0, true);
    vehicle->SetRider(driver, 0, false);
    Steps(1);
    EXPECT_EQ(vehicle->GetTeam(), 0);
    EXPECT_EQ(driverOnly->selected, 1);
    EXPECT_EQ(everySeat->selected, 0);
    // The weapons get their team before the vehicle has taken over the driver's, so the new team
    // reaches them one step late and a second step is needed to see it.
    Steps(1);
    EXPECT_EQ(everySeat->bulletTeam, 0) << "the slots' weapons take the vehicle's team from the next step";
}

TEST_F(VehicleBaseTest, ARiderThatDiesOrGoesIsTakenOffInTheNextStep) {
    KitVehicle* vehicle = MakeStandard();
    ASSERT_NE(vehicle, nullptr);
    KitRider* dying = MakeRider({}, 0x1, "dying");
    KitRider* going = MakeRider({}, 0x1, "going");
    vehicle->SetRider(dying, 0, false);
    vehicle->SetRider(going, 1, false);
    Steps(1);
    // Two different ways to lose a rider: this one is dead but still an object that can be told to
    // get out and be remembered as previous rider, while the other leaves the scene altogether, so
    // there is nothing left for a handle to point to.
    dying->durability = 0.0f;
    going->Remove();
    Steps(2);
    EXPECT_EQ(vehicle->seats[0].occupant, nullptr);
    EXPECT_EQ(vehicle->seats[1].occupant, nullptr);
    EXPECT_EQ(vehicle->GetOccupancy() & 0x3, 0);
    EXPECT_EQ(dying->codes.back(), VehicleBase::kMsgRiderExit);
    EXPECT_EQ(vehicle->seats[0].previousRider.Lock().Get(), dying);
    EXPECT_TRUE(vehicle->seats[1].previousRider.IsEmpty()) << "a rider gone is only taken off";
    // Both departures count as leaves, the removed rider's too.
    EXPECT_EQ(vehicle->leaveSequence, 2);
}

TEST_F(VehicleBaseTest, DestroyNowLetsTheRidersOutInSeatOrderThenReactsWithTenTimesTheMaximum) {
    KitVehicle* vehicle = MakeStandard();
    ASSERT_NE(vehicle, nullptr);
    vehicle->SetTeam(3, true);
    // Seat 1 is filled before seat 0, so an order of exits that merely followed the order of
    // boarding would show up as the wrong journal.
    vehicle->SetRider(MakeRider({}, 0x1, "second seat"), 1, false);
    vehicle->SetRider(MakeRider({}, 0x1, "first seat"), 0, false);
    Journal().clear();
    vehicle->DestroyNow();
    // The amount is ten times the maximum durability of 200, and 64 is the flag value the blow
    // carries. The reaction comes last: by then both riders have been let out.
    const std::vector<std::string> expected = {"exit first seat", "exit second seat", "reaction 2000 64"};
    EXPECT_EQ(Journal(), expected);
    EXPECT_EQ(vehicle->durability, 0.0f);
    EXPECT_TRUE(vehicle->HasFlag(GameObjectFlags::Dead));
    EXPECT_EQ(vehicle->GetTeam(), kNoTeam);
    EXPECT_EQ(vehicle->leaveSequence, 2);
}

TEST_F(VehicleBaseTest, KillNoticesReachTheRidersAndTheRemoveMessageDestroys) {
    KitVehicle* vehicle = MakeStandard();
    ASSERT_NE(vehicle, nullptr);
    KitRider* rider = MakeRider({});
    vehicle->SetRider(rider, 0, false);
    // The notice goes to the vehicle, and the rider is expected to have it as its latest message,
    // so the vehicle passes it on to whoever sits in it.
    KillNoticeInfo notice;
    EXPECT_TRUE(vehicle->DeliverMessage(GameObjectMessage::KillNotice, &notice));
    ASSERT_FALSE(rider->codes.empty());
    EXPECT_EQ(rider->codes.back(), GameObjectMessage::KillNotice);
    EXPECT_TRUE(vehicle->DeliverMessage(GameObjectMessage::Remove, nullptr));
    EXPECT_TRUE(vehicle->HasFlag(GameObjectFlags::Dead));
    EXPECT_EQ(rider->codes.back(), VehicleBase::kMsgRiderExit);
}

TEST_F(VehicleBaseTest, ADummyRiderLeavesTheSceneOnceLetOff) {
    KitVehicle* vehicle = MakeStandard();
    ASSERT_NE(vehicle, nullptr);
    DummyVehicleRider* dummy = DummyVehicleRider::Create();
    ASSERT_NE(dummy, nullptr);
    ASSERT_NE(vehicle->SetRider(dummy, 0, true), nullptr);
    EXPECT_EQ(dummy->Authority(), 0);
    // Two quiet steps first, to show that the dummy stays as long as it has its seat.
    Steps(2);
    EXPECT_FALSE(dummy->IsRemoving());
    // A weak handle is taken while the dummy still exists; once it has been let off and stepped,
    // the plain pointer may no longer be followed.
    tpk::ut::WeakPtr<xgs::game::SceneObject> held(dummy->LockSelf());
    vehicle->DestroyNow();
    Steps(2);
    EXPECT_FALSE(held.Lock()) << "removed by its own step";
}

// ---- Weapons and set-up ----

TEST_F(VehicleBaseTest, MountedWeaponsTakeTheirRatesAndAClassThatIsNoWeaponLeavesTheSlotEmpty) {
    KitVehicle* vehicle = MakeStandard();
    ASSERT_NE(vehicle, nullptr);
    VehicleWeaponAim aim;
    // Set before mounting, because the slot takes the scale over at the moment the weapon is
    // mounted.
    vehicle->weaponPowerScale = 1.5f;
    vehicle->MountWeapon(&aim, m_nodes.FindValue(u"gun"), 1);
    const VehicleWeaponSlot& slot = vehicle->WeaponSlots()[1];
    ASSERT_NE(slot.Live(), nullptr);
    EXPECT_EQ(slot.recoil.kind, VehicleShotRecoil::kAim);
    EXPECT_FLOAT_EQ(slot.powerScale, 1.5f);
    EXPECT_TRUE(slot.mountMark);
    // The file gives 90 degrees per second and the aim keeps radians per step at 60 steps a
    // second: 90 * 2 pi / 360 is 1.5708, and a sixtieth of that about 0.0262.
    EXPECT_FLOAT_EQ(aim.maxSpeed, 90.0f * 6.2831855f / 360.0f / 60.0f);
    EXPECT_FLOAT_EQ(aim.riseFactor, 0.5f);
    EXPECT_FLOAT_EQ(aim.fallFactor, 0.25f);
    vehicle->ClearWeaponMountMarks();
    EXPECT_FALSE(slot.mountMark);

    testsupport::TraceCapture trace;
    vehicle->MountWeapon(nullptr, m_nodes.FindValue(u"nogun"), 0);
    EXPECT_TRUE(trace.Contains("VehicleBase::Weapon::SetWeaponObject( error. app:/nogun.tpo )"));
    EXPECT_EQ(vehicle->WeaponSlots()[0].Live(), nullptr);
    vehicle->MountWeapon(nullptr, m_nodes.FindValue(u"none"), 0);
    // Slot 7 of three: the call must change nothing, and the check that follows finds slot 0 still
    // empty.
    vehicle->MountWeapon(nullptr, m_nodes.FindValue(u"gun"), 7);
    EXPECT_EQ(vehicle->WeaponSlots()[0].Live(), nullptr);
    // An empty slot, an index past the slots and a mounted slot in turn. The first two have to be
    // harmless; the third sets its weapon's latch, which proves that the call does something when
    // there is a weapon.
    vehicle->PullTrigger(0);
    vehicle->PullTrigger(9);
    vehicle->PullTrigger(1);
    EXPECT_EQ(slot.Live()->triggerLatch, 1);
    // Each motor's value is limited to 1, so the 2.0 is stored as 1.0 while 0.3 stays as it is.
    vehicle->AddFeedback(0.3f, 2.0f);
    EXPECT_FLOAT_EQ(vehicle->feedback[0], 0.3f);
    EXPECT_FLOAT_EQ(vehicle->feedback[1], 1.0f);
    Steps(1);
    EXPECT_FLOAT_EQ(vehicle->seats[0].motor[0], 0.3f) << "handed to the seats, then reset";
    EXPECT_FLOAT_EQ(vehicle->feedback[0], 0.0f);
}

// The durability becomes factor times base times strength: 2 * 200 * 1.5 is 600 without the AI,
// and 2 * 200 * 2 is 800 with it. The weapon power is 3 * 1.5, or 3 * 2. The AI's strength
// replaces the durability scale and does not multiply with it, which is why the scale is set to
// 1.5 in both cases.
TEST_F(VehicleBaseTest, TheMissionSetUpScalesByTheDurabilityScaleOrTheAiLevel) {
    struct Case {
        const char* name;
        bool ai;
        float maximum;
        float power;
    };
    // Setup [2, 3], base durability 200: by the durability scale 1.5, or
    // by the AI's strength 20 / 10.
    const Case kCases[] = {{"not AI-driven", false, 2.0f * 200.0f * 1.5f, 3.0f * 1.5f},
                           {"AI-driven", true, 2.0f * 200.0f * 2.0f, 3.0f * 2.0f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        KitVehicle* vehicle = MakeStandard();
        ASSERT_NE(vehicle, nullptr);
        vehicle->durabilityScale = 1.5f;
        if (c.ai) vehicle->SetAiLevel(20.0f);
        vehicle->ApplyMissionSetup(vehicle->GetMissionSetup());
        EXPECT_FLOAT_EQ(vehicle->maxDurability, c.maximum);
        // The current value is filled up to the new maximum, so the set-up leaves a vehicle at
        // full health.
        EXPECT_FLOAT_EQ(vehicle->durability, c.maximum);
        EXPECT_FLOAT_EQ(vehicle->weaponPowerScale, c.power);
        EXPECT_EQ(vehicle->GetVehicleSetup(), nullptr);
        vehicle->Remove();
        Steps(1);
    }
}

// ---- Contact listener ----

TEST_F(VehicleBaseTest, ContactsWithWhatIsNoVehicleAreSoftenedAndFastSpinIsCut) {
    namespace ph = pal::physics;
    KitVehicle* otherVehicle = MakeStandard();
    ASSERT_NE(otherVehicle, nullptr);
    ph::Ref<ph::Shape> box = ph::CreateBoxShape({1.0f, 1.0f, 1.0f, 0.0f});
    // Builds a body of the given motion type around the shared box. Fixed and keyframed bodies are
    // moved by no force and get mass 0, the others 10, with the same inertia about all axes.
    auto make = [&](ph::MotionType motion) {
        ph::RigidBodyInfo info;
        info.m_shape = box.Get();
        info.m_motionType = motion;
        info.m_mass = motion == ph::MotionType::Fixed || motion == ph::MotionType::Keyframed ? 0.0f : 10.0f;
        info.m_inertia[0] = info.m_inertia[1] = info.m_inertia[2] = 1.0f;
        return ph::RigidBody::Create(info);
    };
    struct Case {
        const char* name;
        // A bit mask: 1 turns the softening on, 2 the cutting of the spin. The cases set one bit
        // at a time, or none, so that the two effects are seen apart.
        uint32_t options;
        ph::MotionType other;
        bool otherIsVehicle;
        float spin;
        float scale;  // the vehicle body's scale afterwards
        float spinAfter;
    };
    const Case kCases[] = {
        {"a dynamic body: softened", 1, ph::MotionType::BoxInertia, false, 1.0f, 0.003f, 1.0f},
        {"without the option", 0, ph::MotionType::BoxInertia, false, 1.0f, 1.0f, 1.0f},
        {"against a fixed body", 1, ph::MotionType::Fixed, false, 1.0f, 1.0f, 1.0f},
        {"against a keyframed body", 1, ph::MotionType::Keyframed, false, 1.0f, 1.0f, 1.0f},
        {"against another vehicle", 1, ph::MotionType::BoxInertia, true, 1.0f, 1.0f, 1.0f},
        {"spin above 4 pi: cut", 2, ph::MotionType::BoxInertia, false, 13.0f, 1.0f, 0.013f},
        {"spin below 4 pi: kept", 2, ph::MotionType::BoxInertia, false, 12.5f, 1.0f, 12.5f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ph::Ref<ph::RigidBody> own = make(ph::MotionType::BoxInertia);
        ph::Ref<ph::RigidBody> other = make(c.other);
        // The body has to belong to a vehicle for the listener to tell it apart from an ordinary
        // dynamic body, which would be softened.
        if (c.otherIsVehicle) otherVehicle->AttachBody(*other);
        own->SetAngularVelocity({0.0f, c.spin, 0.0f, 0.0f});
        // The listener registers itself with the body on construction, as the next check shows.
        // Declared after both bodies, it is also destroyed before them, while the body it is
        // registered with still exists.
        VehicleBase::ContactCtrlContactLisner listener(own.Get(), c.options);
        EXPECT_TRUE(own->HasContactListener(&listener));
        uint32_t flags = 0;
        ph::ContactPointEvent event;
        // The vehicle's body is put second on purpose: the listener has to find out which side is
        // its own. The scale of the other side must stay at 1 in all the cases.
        event.bodies[0] = other.Get();
        event.bodies[1] = own.Get();
        event.flags = &flags;
        listener.ContactPointCallback(event);
        EXPECT_FLOAT_EQ(event.inverseMassScales[1], c.scale);
        EXPECT_FLOAT_EQ(event.inverseMassScales[0], 1.0f);
        // The limit is 4 pi, about 12.57 radians per second. A spin of 13 lies above it and is cut
        // to a thousandth, 0.013, while 12.5 lies just below and stays.
        EXPECT_NEAR(own->GetAngularVelocity().y, c.spinAfter, 1e-5f);
    }
}

// ---- Online ----

TEST(VehicleOnlineTest, TheNoteTimerHalvesWithTheBackOff) {
    // The timer is a fixed part of 400 and a random part below 300, both halved once per back-off
    // step and rounded down. For back-off 4 that is 400 / 16 = 25 plus less than 18, so 25 to 42;
    // for 3 it is 50 plus less than 37. The upper half of the drawn number scales the random part:
    // zero gives 0, the half-way value 150 of 300, the highest 299.
    struct Case {
        int32_t backOff;
        uint64_t drawn;
        int32_t timer;
    };
    const Case kCases[] = {{4, 0, 25},
                           {4, 0xFFFFFFFF00000000ull, 25 + 17},
                           {3, 0, 50},
                           {3, 0xFFFFFFFF00000000ull, 50 + 36},
                           {0, 0, 400},
                           {0, 0x8000000000000000ull, 400 + 150},
                           {0, 0xFFFFFFFF00000000ull, 400 + 299}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.backOff);
        EXPECT_EQ(VehicleBase::NoteTimerFor(c.backOff, c.drawn), c.timer);
    }
}

TEST(VehicleOnlineTest, TheRiderInputRecordCarriesTheMaskedFieldsOnly) {
    // The bits of the mask pick the fields: 67 is 64 + 2 + 1, the buttons and both move axes; 23
    // is 16 + 4 + 2 + 1, the first trigger, view x and both move axes.
    VehicleRiderInput sent;
    sent.move = {0.5f, -1.0f, 0.0f, 1.0f};
    sent.aim = {0.25f, 0.75f, 0.0f, 1.0f};
    sent.triggers[0] = 1.0f;
    sent.triggers[1] = 0.5f;
    sent.buttons = 0xA5;
    struct Case {
        uint32_t mask;
        VehicleRiderInput expected;
    };
    // The receiver starts out full of nines, a value that nothing sent has, so a field outside the
    // mask that was overwritten, even with zero, would be noticed.
    VehicleRiderInput untouched;
    untouched.move = {9.0f, 9.0f, 0.0f, 1.0f};
    untouched.aim = {9.0f, 9.0f, 0.0f, 1.0f};
    untouched.triggers[0] = untouched.triggers[1] = 9.0f;
    untouched.buttons = 9;
    VehicleRiderInput mask67 = untouched;  // move x, move y, buttons
    mask67.move.x = 0.5f;
    mask67.move.y = -1.0f;
    mask67.buttons = 0xA5;
    VehicleRiderInput mask23 = untouched;  // move x, move y, view x, trigger 1
    mask23.move.x = 0.5f;
    mask23.move.y = -1.0f;
    mask23.aim.x = 0.25f;
    mask23.triggers[0] = 1.0f;
    for (const Case& c : {Case{67, mask67}, Case{23, mask23}}) {
        SCOPED_TRACE(c.mask);
        tpk::SerialStream stream;
        VehicleBase::WriteRiderInput(sent, stream, c.mask);
        VehicleRiderInput read = untouched;
        tpk::SerialStream in(stream);
        EXPECT_TRUE(VehicleBase::ReadRiderInput(read, in, c.mask));
        // Reader and writer have to agree on the length for a given mask, or whatever follows the
        // record in a note would be read from the wrong place.
        EXPECT_EQ(in.Cursor(), stream.Size()) << "everything read";
        EXPECT_EQ(read.move.x, c.expected.move.x);
        EXPECT_EQ(read.move.y, c.expected.move.y);
        EXPECT_EQ(read.aim.x, c.expected.aim.x);
        EXPECT_EQ(read.aim.y, c.expected.aim.y);
        EXPECT_EQ(read.triggers[0], c.expected.triggers[0]);
        EXPECT_EQ(read.triggers[1], c.expected.triggers[1]);
        EXPECT_EQ(read.buttons, c.expected.buttons);
    }
}

TEST(VehicleOnlineTest, ANumberThatIsNotFiniteFromAPeerReadsAsZero) {
    tpk::SerialStream stream;
    stream.WriteFloat32(std::numeric_limits<float>::quiet_NaN());
    stream.WriteFloat32(std::numeric_limits<float>::infinity());
    // Starts with threes, so a reader that merely skipped the bad numbers would leave 3 behind and
    // fail; the value has to be replaced by zero. The record still counts as read, because it was
    // complete.
    VehicleRiderInput read;
    read.move = {3.0f, 3.0f, 0.0f, 1.0f};
    tpk::SerialStream in(stream);
    testsupport::TraceCapture trace;
    EXPECT_TRUE(VehicleBase::ReadRiderInput(read, in, VehicleBase::kMoveX | VehicleBase::kMoveY));
    EXPECT_EQ(read.move.x, 0.0f);
    EXPECT_EQ(read.move.y, 0.0f);
    EXPECT_TRUE(trace.Contains("not finite"));
    // A stream without a single byte is the other kind of fault: the field asked for is not there
    // at all, and the reader reports that by its return value.
    tpk::SerialStream empty;
    tpk::SerialStream cut(empty);
    EXPECT_FALSE(VehicleBase::ReadRiderInput(read, cut, VehicleBase::kButtons)) << "cut short";
}

// The same kit on two peers joined by the loopback link. Both peers' objects live in one scene, so
// a test can drive one vehicle, deliver the notes by hand and look at the other's copy directly.
class VehicleNetTest : public VehicleBaseTest {
protected:
    void SetUp() override {
        VehicleBaseTest::SetUp();
        if (HasFatalFailure()) return;
        // These two must come after the base SetUp, which has just turned the online play off and
        // taken the link away.
        m_data.online = true;
        SetGameNetworkLink(&m_link);
    }
    // A soldier of this peer takes the driver's seat of a vehicle; the
    // other peer's copies of both stand by, the vehicles not yet paired.
    void SeatDriver(TestSoldier** local, TestSoldier** copy, KitVehicle** vehicle, KitVehicle** vehicleCopy) {
        // The pair is made first, since the masks set next belong to the soldiers it returns. The
        // copy gets the mask too, so that its own vehicle has no reason to refuse it the seat.
        MakePair(local, copy);
        (*local)->vehicleMask = (*copy)->vehicleMask = 0x1;
        *vehicle = MakeStandard();
        *vehicleCopy = MakeKitVehicle(VehicleParams(TwoSeats()), {0.0f, 0.0f, 30.0f, 1.0f}, "vehiclecopy.tpo");
        // An ASSERT in a helper returns from the helper alone, so the tests that call SeatDriver
        // check HasFatalFailure before they use the pointers. The copy vehicle stands 30 units
        // away, where it cannot be mistaken for the one being entered.
        ASSERT_TRUE(*vehicle && *vehicleCopy);
        (*local)->SetWorld((*vehicle)->seats[0].rideLocator);
        (*local)->TakeSeat(*vehicle, (*vehicle)->TryEnter(*local));
    }
};

TEST_F(VehicleNetTest, AuthorityFollowsTheRidersUntilTheAiDrives) {
    struct Case {
        const char* name;
        bool ai;
        int32_t override;
        bool host;
        int32_t authority;
    };
    // The order matters, because all cases share one vehicle and an AI level once set is kept: the
    // case without the AI has to come first. With the AI off, the override is ignored and the
    // answer is 0. With it on, an override of 1 or 2 decides alone, whatever the host flag says,
    // and with 0 the host gets 2 and a client 1.
    const Case kCases[] = {{"ridden, AI off", false, 1, true, 0},
                           {"override 1", true, 1, false, 2},
                           {"override 2", true, 2, true, 1},
                           {"the host", true, 0, true, 2},
                           {"a client", true, 0, false, 1}};
    KitVehicle* vehicle = MakeStandard();
    ASSERT_NE(vehicle, nullptr);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        if (c.ai) vehicle->SetAiLevel(10.0f);
        vehicle->authorityOverride = c.override;
        m_link.host = c.host;
        EXPECT_EQ(vehicle->Authority(), c.authority);
    }
}

TEST_F(VehicleNetTest, AnEmptyNeverDrivenVehicleIsAPeersCopyWhoseDurabilityOnlyTheHostReports) {
    // Counts the durability notes that reach the link and sends nothing on. It stands in for the
    // fixture's link and lives on this function's stack, which is why m_link is put back at the
    // end.
    struct CountingLink : netloop::LoopbackLink {
        bool SendDurabilityNote(GameObjectBase&) override {
            ++durabilityNotes;
            return true;
        }
        int durabilityNotes = 0;
    } link;
    SetGameNetworkLink(&link);
    KitVehicle* vehicle = MakeStandard();
    ASSERT_NE(vehicle, nullptr);
    Steps(1);
    EXPECT_TRUE(vehicle->IsRemoteCopy()) << "no rider, no previous rider";
    EXPECT_FALSE(vehicle->IsSender());
    for (bool host : {false, true}) {
        SCOPED_TRACE(host ? "host" : "client");
        link.host = host;
        link.durabilityNotes = 0;
        // The answer is true for host and client alike, so it does not tell whether a note went
        // out; the link's counter does.
        EXPECT_TRUE(vehicle->SendDurabilityNote());
        EXPECT_EQ(link.durabilityNotes, host ? 1 : 0);
        EXPECT_EQ(vehicle->HasDamageAuthority(), host);
    }
    SetGameNetworkLink(&m_link);
}

TEST_F(VehicleNetTest, OnTheHostAVehicleDrivenFromAnotherPeerLeavesItsDamageToThatPeer) {
    TestSoldier* local = nullptr;
    TestSoldier* copy = nullptr;
    MakePair(&local, &copy);
    KitVehicle* vehicle = MakeStandard();
    ASSERT_NE(vehicle, nullptr);
    // Being the host would give this peer the say over an empty vehicle, so the refusal below can
    // only come from the remote driver.
    m_link.host = true;
    ASSERT_NE(vehicle->SetRider(copy, 0, false), nullptr);
    Steps(1);
    ASSERT_TRUE(vehicle->IsRemoteCopy()) << "its driver is another peer's";
    ASSERT_TRUE(vehicle->IsDriverRemote());
    EXPECT_FALSE(vehicle->HasDamageAuthority()) << "the driver's peer decides, not the host";
    vehicle->Leave(&vehicle->seats[0], -1);
    // Seat 1 and not the driver's: with nobody driving, a passenger of this peer is enough to
    // bring the authority here.
    ASSERT_NE(vehicle->SetRider(local, 1, false), nullptr);
    Steps(1);
    EXPECT_TRUE(vehicle->HasDamageAuthority()) << "a rider of this peer";
}

TEST_F(VehicleNetTest, TheSeatNoteSeatsTheCopysRider) {
    TestSoldier *local = nullptr, *copy = nullptr;
    KitVehicle *vehicle = nullptr, *vehicleCopy = nullptr;
    SeatDriver(&local, &copy, &vehicle, &vehicleCopy);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(local->IsInState(&HumanBase::Ride));
    Steps(1);
    EXPECT_TRUE(vehicle->IsSender()) << "its driver is this peer's";
    EXPECT_FALSE(vehicle->IsRemoteCopy());
    EXPECT_TRUE(m_link.notes.empty()) << "not registered yet: the timer waits";
    // Registers both vehicles under key 12, which makes them the same object to the two peers.
    // Until then there was no key by which a note could name the vehicle.
    m_link.Pair(vehicle, vehicleCopy, 12);
    // Stops at the first note, so that the count of one stays meaningful and the timer read next
    // is the one just drawn.
    for (int i = 0; i < 3 && m_link.notes.empty(); ++i) Steps(1);
    ASSERT_EQ(m_link.notes.size(), 1u) << "sent soon after the registration";
    // From 25 to 42 is the range of a timer at back-off 4, the shortest in the table of
    // NoteTimerFor: after a change of riders the next note follows soon.
    EXPECT_TRUE(vehicle->seats[0].noteTimer >= 25 && vehicle->seats[0].noteTimer <= 42) << vehicle->seats[0].noteTimer;
    EXPECT_EQ(m_link.DeliverNotes(), 1u);
    EXPECT_EQ(vehicleCopy->seats[0].occupant, copy);
    EXPECT_TRUE(copy->IsInState(&HumanBase::Ride));
    EXPECT_EQ(copy->ridden, vehicleCopy);
    // The copy vehicle learns in its own step, not on delivery, that its driver is a remote one.
    Steps(1);
    EXPECT_TRUE(vehicleCopy->IsRemoteCopy()) << "driven from the other peer";
    EXPECT_FALSE(vehicleCopy->IsSeatLocal(0));
    EXPECT_TRUE(vehicle->IsSeatLocal(0));
    EXPECT_TRUE(vehicleCopy->IsDriverRemote());
}

// A member who leaves the game mid-ride: its soldier's copy, seated by
// the seat note, is let out of its seat the moment its member is known to
// be gone (before the soldier itself goes), with the leave counted in the
// vehicle's sequence; the seat is free at once for a soldier of this peer.
TEST_F(VehicleNetTest, ALeavingMembersSeatedCopyLeavesItsSeatFreeAtOnce) {
    TestSoldier *local = nullptr, *copy = nullptr;
    KitVehicle *vehicle = nullptr, *vehicleCopy = nullptr;
    SeatDriver(&local, &copy, &vehicle, &vehicleCopy);
    ASSERT_FALSE(HasFatalFailure());
    Steps(1);
    m_link.Pair(vehicle, vehicleCopy, 12);
    for (int i = 0; i < 10 && m_link.notes.empty(); ++i) Steps(1);
    ASSERT_EQ(m_link.DeliverNotes(), 1u);
    ASSERT_EQ(vehicleCopy->seats[0].occupant, copy);
    // Kept as a starting point, because the number of leaves counted so far is not what is being
    // tested, only that this one adds one.
    const int32_t leaves = vehicleCopy->leaveSequence;
    copy->LeaveVehicle(-1);
    EXPECT_EQ(vehicleCopy->seats[0].occupant, nullptr);
    EXPECT_EQ(copy->LiveVehicle(), nullptr);
    EXPECT_EQ(copy->LiveSeat(), nullptr);
    EXPECT_EQ(vehicleCopy->leaveSequence, leaves + 1);
    EXPECT_EQ(copy->net.leaveSequence, vehicleCopy->leaveSequence) << "the rider's own leave count kept";
    // Someone else takes the seat before the second LeaveVehicle. A soldier that still held on to
    // its old seat would now throw out the newcomer.
    KitRider* next = MakeRider({}, 0x1, "next");
    EXPECT_NE(vehicleCopy->SetRider(next, 0, false), nullptr) << "the seat is free";
    copy->LeaveVehicle(-1);
    EXPECT_EQ(vehicleCopy->seats[0].occupant, next) << "a second leave lets nobody else out";
}

TEST_F(VehicleNetTest, SeatNotesForNoHumanABadSeatOrAnOlderRideAreDropped) {
    TestSoldier* local = nullptr;
    TestSoldier* copy = nullptr;
    MakePair(&local, &copy);
    KitVehicle* vehicle = MakeStandard();
    ASSERT_NE(vehicle, nullptr);
    KitRider* other = MakeRider({});
    // Gives the rider that is no human a key of its own, so that the note finds an object and has
    // to be dropped for its kind.
    m_link.Pair(other, other, 20);
    // Keys resolve on the sending side here: 7 is the local soldier.
    local->net.rideSequence = 5;
    struct Case {
        const char* name;
        int32_t seat;
        int32_t key;
        int32_t sequence;
    };
    // One field is wrong at a time, and the rest matches a good note: seat 0, key 7, ride sequence
    // 5. So a drop can be put down to the one field. The sequence 4 is older than the soldier's 5,
    // and seat 2 is the first index past the two seats.
    const Case kCases[] = {{"no object of the key", 0, 99, 5},
                           {"no human", 0, 20, 5},
                           {"past the seats", 2, 7, 5},
                           {"an older ride", 0, 7, 4}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        tpk::SerialStream note;
        // The order in the stream is the note's kind, the seat, the rider's key and the ride
        // sequence.
        note.WriteInt(VehicleBase::kSeatNote);
        note.WriteInt(c.seat);
        note.WriteInt(c.key);
        note.WriteInt(c.sequence);
        tpk::SerialStream in(note);
        testsupport::TraceCapture trace;
        vehicle->ReceiveNoteEvent(in);
        EXPECT_TRUE(trace.Contains("dropped"));
        for (const VehicleSeat& seat : vehicle->seats) EXPECT_EQ(seat.occupant, nullptr);
    }
}

TEST_F(VehicleNetTest, ADeadNoteDestroysAndOtherNotesReachTheDurabilityRule) {
    KitVehicle* vehicle = MakeStandard();
    ASSERT_NE(vehicle, nullptr);
    // A note that starts with neither of the vehicle's own kinds is handed on to the game object's
    // durability rule, which lowers the vehicle from 200 to 50.
    tpk::SerialStream durability;
    durability.WriteInt(0);
    durability.WriteFloat32(50.0f);
    durability.WriteInt(0);
    tpk::SerialStream in(durability);
    vehicle->ReceiveNoteEvent(in);
    EXPECT_FLOAT_EQ(vehicle->durability, 50.0f) << "a durability note lowers it";
    KitRider* rider = MakeRider({});
    vehicle->SetRider(rider, 0, false);
    tpk::SerialStream dead;
    dead.WriteInt(VehicleBase::kDeadNote);
    tpk::SerialStream deadIn(dead);
    testsupport::TraceCapture trace;
    vehicle->ReceiveNoteEvent(deadIn);
    // Both stages of the handling leave a trace, and both are expected for this one note.
    EXPECT_TRUE(trace.Contains("VehicleBase::OnOnlineDeadEvent Revoke1"));
    EXPECT_TRUE(trace.Contains("VehicleBase::OnOnlineDeadEvent Revoke2"));
    EXPECT_TRUE(vehicle->HasFlag(GameObjectFlags::Dead));
    EXPECT_EQ(rider->codes.back(), VehicleBase::kMsgRiderExit);
}

TEST_F(VehicleNetTest, WeaponEventsGoToTheirSlotAndOtherEventsToTheGameObject) {
    KitVehicle* vehicle = MakeStandard();
    ASSERT_NE(vehicle, nullptr);
    vehicle->MountWeapon(nullptr, m_nodes.FindValue(u"gun"), 1);
    GameObjectBase* driver = MakeRider({});
    vehicle->SetRider(driver, 0, false);
    // Slot 1 is bound to seat 0, so whoever sits there controls its weapon. The vehicle is not one
    // of its own weapons, so asking about itself gives null.
    EXPECT_EQ(vehicle->GetControllerOfChild(vehicle->WeaponSlots()[1].Live()), driver);
    EXPECT_EQ(vehicle->GetControllerOfChild(vehicle), nullptr);
    struct Case {
        const char* name;
        std::vector<int32_t> items;
        const char* trace;
    };
    // The first number is the event's kind: 0 is a weapon event, followed by the slot, and 5 lies
    // past the three slots. A kind the vehicle does not know, 9, goes on to the game object, whose
    // trace shows that it got there.
    const Case kCases[] = {{"a slot the vehicle lacks", {0, 5}, "VehicleBase::OnWeaponEvent( no slot 5 )"},
                           {"an event of another kind", {9}, "GameObjectBase::ReceiveEvent( unknown event 9 )"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        tpk::SerialStream event;
        for (int32_t item : c.items) event.WriteInt(item);
        tpk::SerialStream in(event);
        testsupport::TraceCapture trace;
        vehicle->ReceiveEvent(in);
        EXPECT_TRUE(trace.Contains(c.trace));
    }
}

}  // namespace vehicle_base_test

// ---- The turret, sound and contact helpers on the base ----

namespace vehicle_base_test {

TEST_F(VehicleBaseTest, ASeatsAimFiresItsBoundSlotsFromTriggersAndButtonsAndTurnsWithTheViewStick) {
    KitVehicle* vehicle = MakeStandard();
    ASSERT_NE(vehicle, nullptr);
    vehicle->MountWeapon(nullptr, m_nodes.FindValue(u"gun"), 0);
    vehicle->MountWeapon(nullptr, m_nodes.FindValue(u"gun"), 1);
    WeaponBase* weapons[2] = {vehicle->WeaponSlots()[0].Live(), vehicle->WeaponSlots()[1].Live()};
    ASSERT_TRUE(weapons[0] && weapons[1]);
    VehicleWeaponAim aim;
    aim.SetStandardBindings();
    // Four bindings on two weapons: as the cases show, trigger 2 and button 0x20 fire slot 0,
    // trigger 1 and button 0x10 fire slot 1.
    aim.weaponSlots = {0, 1, 0, 1};
    aim.inputMode = VehicleWeaponAim::kViewStick;
    aim.yaw.minimum = -3.14159265f;
    aim.yaw.maximum = 3.14159265f;
    aim.pitch.minimum = -0.5f;
    aim.pitch.maximum = 0.5f;
    // With both factors at 1 the aim reaches its full speed in a single step, so one update at
    // full stick turns it by exactly 0.1, well within the limits set above.
    aim.maxSpeed = 0.1f;
    aim.riseFactor = 1.0f;
    aim.fallFactor = 1.0f;
    VehicleSeat& seat = vehicle->seats[0];
    struct Case {
        const char* name;
        bool rider, ai;
        float trigger1, trigger2;
        uint8_t buttons;
        uint8_t fired[2];
    };
    // A trigger counts as pulled from 0.8 on, the limit included: 0.8 fires, 0.79 does not. The
    // order matters, since the AI level stays set once given: the seat without rider or AI has to
    // be tried before the one the AI drives.
    const Case kCases[] = {
        {"trigger 2 at 0.8", true, false, 0.0f, 0.8f, 0, {1, 0}},
        {"trigger 2 below 0.8", true, false, 0.0f, 0.79f, 0, {0, 0}},
        {"trigger 1", true, false, 0.9f, 0.0f, 0, {0, 1}},
        {"button mask 0x20", true, false, 0.0f, 0.0f, 0x20, {1, 0}},
        {"button mask 0x10", true, false, 0.0f, 0.0f, 0x10, {0, 1}},
        {"another button", true, false, 0.0f, 0.0f, 0x04, {0, 0}},
        {"an empty seat", false, false, 1.0f, 1.0f, 0x30, {0, 0}},
        {"an empty seat the AI drives", false, true, 0.0f, 1.0f, 0, {1, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        if (c.rider && !seat.occupant) {
            ASSERT_NE(vehicle->SetRider(MakeRider({}), 0, false), nullptr);
        }
        if (!c.rider && seat.occupant) vehicle->Leave(&seat, -1);
        if (c.ai) vehicle->SetAiLevel(10.0f);
        seat.input.triggers[0] = c.trigger1;
        seat.input.triggers[1] = c.trigger2;
        seat.input.buttons = c.buttons;
        seat.input.aim = {1.0f, -1.0f, 0.0f, 1.0f};
        // Latches and angles are put back before each case, as weapons and aim are shared;
        // otherwise a shot or a turn of the case before would count again.
        weapons[0]->triggerLatch = weapons[1]->triggerLatch = 0;
        aim.Reset();
        VehicleWeaponAim::UpdateFromSeat(aim, seat, *vehicle);
        EXPECT_EQ(weapons[0]->triggerLatch, c.fired[0]);
        EXPECT_EQ(weapons[1]->triggerLatch, c.fired[1]);
        const bool turns = c.rider || c.ai;
        EXPECT_NEAR(aim.yaw.angle, turns ? 0.1f : 0.0f, 1e-6f) << "view x turns the yaw";
        EXPECT_NEAR(aim.pitch.angle, turns ? 0.1f : 0.0f, 1e-6f) << "view y, negated, the pitch";
    }
}

TEST_F(VehicleBaseTest, EveryTakenOrFreedSeatSoundsItsDoorAtItsEnterPointButNotUnderTheAi) {
    datakit::TpoWriter doors;
    doors.Add(u"doors", TpoNode::Array({TpoNode::String(u"door_in"), TpoNode::String(u"door_out")}));
    std::vector<uint8_t> bytes = doors.Write(datakit::Endian::Little);
    tpk::TpoDocument document;
    ASSERT_TRUE(document.Attach(bytes.data(), bytes.size()));
    SeManager table;
    table.Load(document.FindValue(u"doors"));
    KitVehicle* vehicle = MakeStandard();
    ASSERT_NE(vehicle, nullptr);
    KitRider* rider = MakeRider({});
    ASSERT_NE(vehicle->SetRider(rider, 1, false), nullptr);
    // The numbers are the places in the table of the sounds for getting in and out. Which doors
    // sound is read from the occupancy: a set change bit with the seat taken means in, with the
    // seat free out.
    VehicleSeHelper::PlaySeatChangeSe(*vehicle, table, 0, 1);
    ASSERT_EQ(m_sound.Count(u"door_in"), 1u);
    Steps(1);
    VehicleSeHelper::PlaySeatChangeSe(*vehicle, table, 0, 1);
    EXPECT_EQ(m_sound.Count(u"door_in"), 1u) << "the change bits went with the step";
    vehicle->Leave(&vehicle->seats[1], -1);
    VehicleSeHelper::PlaySeatChangeSe(*vehicle, table, 0, 1);
    EXPECT_EQ(m_sound.Count(u"door_out"), 1u);
    Steps(1);
    vehicle->SetAiLevel(10.0f);
    ASSERT_NE(vehicle->SetRider(rider, 0, false), nullptr);
    // The seat was taken in this very step, so its change bit is set and the AI is all that keeps
    // the door silent.
    VehicleSeHelper::PlaySeatChangeSe(*vehicle, table, 0, 1);
    EXPECT_EQ(m_sound.Count(u"door_in"), 1u) << "not while the AI drives";

    // Eight seats: the last seat's change bit is bit 15.
    std::vector<TpoNode> seats;
    for (int i = 0; i < 8; ++i) seats.push_back(Seat(u"enter0", u"ride0", u"cam0", u"seat", 0x1, 0));
    KitVehicle* bus = MakeKitVehicle(VehicleParams(seats), {0.0f, 0.0f, 0.0f, 1.0f}, "bus.tpo");
    ASSERT_NE(bus, nullptr);
    ASSERT_NE(bus->SetRider(MakeRider({}), 7, false), nullptr);
    // Bit 7 is the last seat and bit 15, which is 7 + 8, its change bit. This is the top of the
    // sixteen bits, where a signed or narrower type would spoil the test for the change.
    EXPECT_EQ(bus->GetOccupancy(), 0x8080);
    VehicleSeHelper::PlaySeatChangeSe(*bus, table, 0, 1);
    EXPECT_EQ(m_sound.Count(u"door_in"), 2u);
}

TEST_F(VehicleNetTest, ARemoteRidersAimFollowsTheReceivedAnglesWhileItsRatesHold) {
    KitVehicle* vehicle = MakeStandard();
    ASSERT_NE(vehicle, nullptr);
    VehicleWeaponAim aim;
    aim.pitch.minimum = -1.0f;
    aim.pitch.maximum = 1.0f;
    vehicle->seats[0].weaponAim = &aim;
    KitRider* rider = MakeRider({});
    // Marks the rider as another peer's, which is what makes the vehicle follow the received
    // angles instead of its own inputs.
    rider->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
    ASSERT_NE(vehicle->SetRider(rider, 0, false), nullptr);
    aim.receivedPitch = 1.0f;
    aim.remotePitchRate = 0.5f;
    aim.remoteHold = 2;
    // The hold counts calls: 2 becomes 1 here and 0 in the next call, with the rate of 0.5 still
    // in force. The third call finds it used up and sets the rate to 0, so an aim that hears
    // nothing more from its peer comes to rest.
    vehicle->FollowRemoteAims();
    EXPECT_TRUE(aim.remote);
    EXPECT_FLOAT_EQ(aim.pitch.angle, 0.05f);
    EXPECT_EQ(aim.remoteHold, 1);
    vehicle->FollowRemoteAims();
    EXPECT_FLOAT_EQ(aim.remotePitchRate, 0.5f) << "held";
    vehicle->FollowRemoteAims();
    EXPECT_FLOAT_EQ(aim.remotePitchRate, 0.0f) << "the hold ran out";
    // The remote aim's own step moves it by its drift only.
    const float angle = aim.pitch.angle;
    // Full stick on both axes, and still no movement: a remote aim ignores the inputs, and its
    // drift is zero by now.
    aim.Update(1.0f, 1.0f);
    EXPECT_FLOAT_EQ(aim.pitch.angle, angle);

    rider->networkFlags &= ~GameObjectBase::kNetworkRemoteCopy;
    // A rate left over from the remote time, which must not go on turning an aim that has become
    // local.
    aim.remotePitchRate = 0.5f;
    vehicle->FollowRemoteAims();
    EXPECT_FALSE(aim.remote);
    EXPECT_FLOAT_EQ(aim.receivedPitch, aim.pitch.angle) << "a local rider's aim is what the peers get";
    EXPECT_FLOAT_EQ(aim.remotePitchRate, 0.0f);
}

TEST_F(VehicleNetTest, HardImpactsHurtTheVehicleOnlyOnThePeerWithDamageAuthority) {
    struct Case {
        const char* name;
        bool remote, host;
        bool hurt;
    };
    // The peer a vehicle belongs to needs not be the host to have it hurt; the host flag decides
    // only for a copy.
    const Case kCases[] = {{"its own peer", false, false, true},
                           {"a copy on the host", true, true, true},
                           {"a copy on a client", true, false, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        KitVehicle* vehicle = MakeStandard();
        ASSERT_NE(vehicle, nullptr);
        vehicle->maxDurability = vehicle->durability = 100.0f;
        // Set by hand and read before any step runs, so the vehicle has no chance to work the flag
        // out again from its riders.
        if (c.remote) vehicle->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
        m_link.host = c.host;
        RigidBodyContactSelfDamage procedure;
        procedure.Setup(nullptr, vehicle, {2.0f, 1.0f, 3.0f}, false);
        RigidBodyContactProcedure::ContactInfo contact;
        contact.position = {1.0f, 2.0f, 3.0f, 1.0f};
        contact.normal = {0.0f, 1.0f, 0.0f, 0.0f};
        // Negative means the bodies are closing in, here at 5 units. This impact costs 10 of the
        // 100 points where the vehicle may be hurt at all.
        contact.separatingVelocity = -5.0f;
        procedure.OnContact(contact);
        EXPECT_FLOAT_EQ(vehicle->durability, c.hurt ? 90.0f : 100.0f);
        if (c.hurt) {
            EXPECT_FLOAT_EQ(procedure.damage.direction.y, 5.0f) << "the normal times the speed";
            EXPECT_FLOAT_EQ(procedure.damage.parts[0].normal.y, -1.0f);
        }
        vehicle->Remove();
        Steps(1);
    }
}

}  // namespace vehicle_base_test
