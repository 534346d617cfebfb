#include "tools/sampledata/VehicleData.h"

#include <cmath>

#include "tools/datakit/animation/AnimationWriter.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/datakit/physics/CollisionFileWriter.h"
#include "tools/datakit/physics/RagdollBindingWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/datakit/weapon/WeaponParamWriter.h"
#include "tools/sampledata/ArchiveEntry.h"
#include "tools/sampledata/HudData.h"
#include "tools/sampledata/VehicleModelKit.h"
#include "tools/sampledata/WeaponNames.h"

namespace sampledata {

namespace {

using datakit::TpoNode;

constexpr float kVehicleOlive[4] = {0.33f, 0.38f, 0.22f, 1.0f};
constexpr float kVehicleTyre[4] = {0.08f, 0.08f, 0.08f, 1.0f};
// The hull's half extents and the height of its centre; the turret node's
// place on the hull. World units.
constexpr float kVehicleHull[3] = {1.1f, 0.45f, 2.0f};
constexpr float kVehicleHullY = 0.85f;
constexpr float kVehicleTurretAt[3] = {0.0f, 1.3f, -0.2f};
constexpr float kVehicleTurret[3] = {0.6f, 0.25f, 0.7f};
// The barrel's pivot at the turret's front, in the turret's frame.
constexpr float kVehicleBarrelAt[3] = {0.0f, 0.3f, 0.6f};
// The body: one capsule along the hull, its centre at the hull's; the
// turret's capsule along its length, which the wreck throws off.
constexpr float kVehicleBodyRadius = 0.6f;
constexpr float kVehicleMass = 1600.0f;
constexpr float kVehicleTurretRadius = 0.3f;
constexpr float kVehicleTurretMass = 300.0f;
// The wheels: their nodes' places (left is +x: the car's right is -x), each
// node at its wheel's centre, so that its height is the wheel's radius.
struct VehicleWheel {
    const char16_t* node;
    const char16_t* side;
    float at[3];
};
constexpr VehicleWheel kVehicleWheels[4] = {{u"Wheel_FL", u"L", {1.2f, 0.4f, 1.3f}},
                                            {u"Wheel_FR", u"R", {-1.2f, 0.4f, 1.3f}},
                                            {u"Wheel_RL", u"L", {1.2f, 0.4f, -1.3f}},
                                            {u"Wheel_RR", u"R", {-1.2f, 0.4f, -1.3f}}};



// Root (the hull), Turret (the turret, turned by the turret's yaw), a node
// per wheel and Barrel at the turret's front (turned by its pitch). Root and
// Turret carry their boxes, where the wreck bursts.
std::vector<uint8_t> VehicleModelArchive() {
    datakit::MdbSpec spec;
    spec.names = {u"Root", u"Hull", u"Turret", u"Tyre"};
    spec.nodes.resize(3 + std::size(kVehicleWheels));
    spec.nodes[0].name = 0;
    // The node's box, which the instance's bounds and culling follow.
    spec.nodes[0].boxFlag = 1;
    const float box[4] = {1.4f, 1.1f, 2.6f, 0.0f};
    for (int k = 0; k < 3; ++k) spec.nodes[0].halfExtents[k] = box[k];
    spec.nodes[0].centre[1] = 1.1f;
    spec.nodes[1].parent = 0;
    spec.nodes[1].name = 2;
    for (int k = 0; k < 3; ++k) spec.nodes[1].local[12 + k] = kVehicleTurretAt[k];
    spec.nodes[1].boxFlag = 1;
    for (int k = 0; k < 3; ++k) spec.nodes[1].halfExtents[k] = kVehicleTurret[k];
    spec.nodes[1].centre[1] = kVehicleTurret[1];
    for (size_t i = 0; i < std::size(kVehicleWheels); ++i) {
        datakit::MdbNodeSpec& node = spec.nodes[2 + i];
        node.parent = 0;
        node.name = static_cast<int32_t>(spec.names.size());
        spec.names.push_back(kVehicleWheels[i].node);
        for (int k = 0; k < 3; ++k) node.local[12 + k] = kVehicleWheels[i].at[k];
    }
    const size_t barrelNode = 2 + std::size(kVehicleWheels);
    spec.nodes[barrelNode].parent = 1;
    spec.nodes[barrelNode].name = static_cast<int32_t>(spec.names.size());
    spec.names.push_back(u"Barrel");
    for (int k = 0; k < 3; ++k) spec.nodes[barrelNode].local[12 + k] = kVehicleBarrelAt[k];
    datakit::LinkMdbNodes(spec.nodes);
    spec.materials = {datakit::LitMaterialSpec(1, kVehicleOlive), datakit::LitMaterialSpec(3, kVehicleTyre)};

    const float hullCentre[3] = {0.0f, kVehicleHullY, 0.0f};
    spec.meshes.push_back(datakit::BoxMeshSpec(0, kVehicleHull, hullCentre, 0));
    const float wheel[3] = {0.15f, 0.4f, 0.4f};
    const float hub[3] = {0.0f, 0.0f, 0.0f};
    for (size_t i = 0; i < std::size(kVehicleWheels); ++i)
        spec.meshes.push_back(datakit::BoxMeshSpec(static_cast<int32_t>(2 + i), wheel, hub, 1));
    const float turretAt[3] = {0.0f, kVehicleTurret[1], 0.0f};
    spec.meshes.push_back(datakit::BoxMeshSpec(1, kVehicleTurret, turretAt, 0));
    const float barrel[3] = {0.08f, 0.08f, 0.9f};
    const float barrelAt[3] = {0.0f, 0.0f, 0.9f};
    spec.meshes.push_back(datakit::BoxMeshSpec(static_cast<int32_t>(barrelNode), barrel, barrelAt, 1));
    return datakit::WriteModelArchive({{u"SampleVehicle.mdb", u"Model", datakit::WriteMdb(spec)}});
}




// The target point first (the centre of the hull), then each seat's points.
std::vector<uint8_t> VehicleBundle() {
    const std::vector<uint8_t> hidden = VehicleBlock({{u"DispCharacter", TpoNode::Int(0)}});
    return LocatorBundle({
        {u"center", u"Root", {0.0f, kVehicleHullY, 0.0f}, 0.0f, {}},
        {u"enter_driver", u"Root", {-1.9f, 0.0f, 0.6f}, 1.0f, {}},
        {u"ride_driver", u"Root", {-0.45f, 1.0f, 0.6f}, 0.0f, hidden},
        {u"camera_driver", u"Root", {0.0f, 3.2f, -7.5f}, 0.0f, ChaseCamera(u"look_driver")},
        {u"look_driver", u"Root", {0.0f, 1.6f, 1.5f}, 0.0f, {}},
        {u"enter_gunner", u"Root", {1.9f, 0.0f, -0.6f}, 1.0f, {}},
        {u"ride_gunner", u"Turret", {0.0f, 0.2f, 0.0f}, 0.0f, hidden},
        {u"camera_gunner", u"Turret", {0.0f, 2.2f, -5.0f}, 0.0f, ChaseCamera(u"look_gunner")},
        {u"look_gunner", u"Turret", {0.0f, 0.4f, 3.0f}, 0.0f, {}},
    });
}

// A hull's capsule along z and a turret's capsule joined to it, which the
// wreck cuts loose. World units, kilograms.
struct HullShape {
    float hullY, hullHalfZ, hullRadius, hullMass;
    float turretY, turretFromZ, turretToZ, turretRadius, turretMass;
};

std::vector<uint8_t> HullRagdoll(const HullShape& shape) {
    datakit::RagdollSpec spec;
    datakit::RagdollBoneSpec bone;
    bone.name = "hull";
    bone.from[1] = bone.to[1] = shape.hullY;
    bone.from[2] = -(shape.hullHalfZ - shape.hullRadius);
    bone.to[2] = shape.hullHalfZ - shape.hullRadius;
    bone.radius = shape.hullRadius;
    bone.mass = shape.hullMass;
    spec.bones.push_back(bone);
    datakit::RagdollBoneSpec turret;
    turret.name = "turret";
    turret.from[1] = turret.to[1] = shape.turretY;
    turret.from[2] = shape.turretFromZ;
    turret.to[2] = shape.turretToZ;
    turret.radius = shape.turretRadius;
    turret.mass = shape.turretMass;
    turret.parent = 0;
    turret.coneAngle = 0.05f;
    turret.twist = 0.05f;
    spec.bones.push_back(turret);
    return datakit::WriteRagdollCollisionFile(spec);
}

std::vector<uint8_t> VehicleRagdoll() {
    return HullRagdoll({kVehicleHullY, kVehicleHull[2], kVehicleBodyRadius, kVehicleMass,
                        kVehicleTurretAt[1] + kVehicleTurret[1],
                        kVehicleTurretAt[2] - kVehicleTurret[2] + kVehicleTurretRadius,
                        kVehicleTurretAt[2] + kVehicleTurret[2] - kVehicleTurretRadius, kVehicleTurretRadius,
                        kVehicleTurretMass});
}

// The hull's body at the hull's centre above the root, which it moves; the
// turret's at the turret's centre.
std::vector<uint8_t> HullRagdollBinding(float hullY, float turretHalfY, const char16_t* turretNode = u"Turret") {
    datakit::RagdollBinding binding;
    binding.AddBone(u"Root", u"hull", 2.0f * hullY);
    binding.AddBone(turretNode, u"turret", 2.0f * turretHalfY);
    return binding.Write(datakit::Endian::Big);
}


// The car base's keys: a 1.6 t chassis on the hull's body with its centre of
// mass lowered, four driven wheels (the front two steer) on springs that
// hold it at the model's height (0.2 of 0.5 compressed), a 400 Nm engine
// through four gears to a top speed of 30 units a second, and dust or smoke
// from every wheel.
void AddVehicleDrive(datakit::TpoWriter& writer) {
    writer.Add(u"vehicle_basic",
               TpoNode::Array({TpoNode::Array({TpoNode::String(u"Root")}), VehicleFloats({kVehicleMass, 0.05f, 0.1f}),
                               VehicleFloats({0.0f, -0.3f, 0.0f}), VehicleFloats({0.625f, 0.5f, 0.35f}),
                               VehicleFloats({1.0f, 1.0f, 1.0f}), TpoNode::Float(0.0f), VehicleFloats({30.0f}),
                               VehicleFloats({0.0f, 4.0f, 1.0f})}));
    writer.Add(u"vehicle_steering", VehicleFloats({30.0f}));
    writer.Add(u"vehicle_engine", VehicleFloats({400.0f, 1000.0f, 5500.0f, 7500.0f}));
    writer.Add(u"vehicle_brake", VehicleFloats({1.0f}));
    writer.Add(u"vehicle_mission", TpoNode::Array({TpoNode::Float(3500.0f), TpoNode::Float(6500.0f),
                                                   TpoNode::Float(1.5f), VehicleFloats({2.0f, 1.5f, 1.0f, 0.75f})}));
    writer.Add(u"car_suspension", VehicleFloats({0.5f, 0.2f, 25.0f, 3.0f, 3.0f, 0.1f}));
    writer.Add(u"car_brake", VehicleFloats({3000.0f, 0.9f}));
    std::vector<TpoNode> tires;
    std::vector<TpoNode> dust;
    for (size_t i = 0; i < std::size(kVehicleWheels); ++i) {
        tires.push_back(TpoNode::Array(
            {TpoNode::String(kVehicleWheels[i].node), TpoNode::Int(i < 2 ? 0 : 1), TpoNode::Float(1.5f),
             TpoNode::Float(0.0f), TpoNode::Float(20.0f), TpoNode::Float(0.3f), VehicleFloats({0.0f, 0.0f, 0.0f}),
             TpoNode::Float(0.0f), TpoNode::Int(i < 2 ? 1 : 0), TpoNode::Int(1), TpoNode::Float(0.25f),
             VehicleFloats({0.0f, -1.0f, 0.0f}), TpoNode::String(u"car_suspension"), TpoNode::String(u"car_brake")}));
        dust.push_back(TpoNode::Array({TpoNode::String(kVehicleWheels[i].node), TpoNode::String(kVehicleWheels[i].side)}));
    }
    writer.Add(u"vehicle_tire", TpoNode::Array(tires));
    writer.Add(u"vehicle_wheel_effect", TpoNode::Array({TpoNode::Array({TpoNode::Int(2)}), TpoNode::Array(dust),
                                                        VehicleFloats({2.0f, 45.0f, 1.0f})}));
}

// The turret's cannon: slow shells that burst where they hit, five a second
// at most, their boom the vehicle cannon's preset; its recoil kicks the car
// back along the barrel (a body recoil, set on the car's weapon node).
std::vector<uint8_t> VehicleCannonParameters() {
    datakit::WeaponParamWriter writer;
    NameWeapon(writer, u"SampleCannon");
    writer.Set(u"Range", TpoNode::Float(400.0f));
    writer.Set(u"AmmoCount", TpoNode::Int(12));
    writer.Set(u"ReloadTime", TpoNode::Int(180));
    writer.Set(u"FireInterval", TpoNode::Int(12));
    writer.Set(u"FireRecoil", TpoNode::Float(0.5f));
    writer.Set(u"FireSe", TpoNode::Array({TpoNode::Int(1), TpoNode::String(u"vehicle_cannon_fire")}));
    writer.Set(u"AmmoClass", TpoNode::String(u"SolidBullet01"));
    writer.Set(u"AmmoSpeed", TpoNode::Float(6.0f));
    writer.Set(u"AmmoAlive", TpoNode::Int(120));
    writer.Set(u"AmmoDamage", TpoNode::Float(150.0f));
    writer.Set(u"AmmoExplosion", TpoNode::Float(5.0f));
    writer.Set(u"AmmoSize", TpoNode::Float(0.5f));
    writer.Set(u"AmmoColor", VehicleFloats({1.0f, 0.8f, 0.4f, 1.0f}));
    return writer.Write(u"Weapon_VehicleShoot");
}

// The wreck: a burst over the hull and the turret, flames over the ragdoll
// for three to four seconds, a second burst under the hull that cuts the
// turret loose and throws it up along its own up axis at 9 units a second,
// and two to three seconds before the wreck goes.
TpoNode VehicleDeadEffect() {
    auto names = [](std::initializer_list<const char16_t*> list) {
        std::vector<TpoNode> out;
        for (const char16_t* n : list) out.push_back(TpoNode::String(n));
        return TpoNode::Array({TpoNode::Array(out)});
    };
    return TpoNode::Array({
        TpoNode::Array({VehicleFloats({1.2f, 0.8f}), names({u"Root", u"Turret"})}),
        TpoNode::Array({VehicleFloats({0.1f, 0.5f}), TpoNode::Int(0), VehicleFloats({3.0f, 4.0f})}),
        TpoNode::Array({VehicleFloats({1.5f, 1.2f}), names({u"Root"}),
                        TpoNode::Array({TpoNode::Array({TpoNode::String(u"Turret"), TpoNode::Int(2)})}),
                        VehicleFloats({9.0f, 1.0f})}),
        TpoNode::Array({TpoNode::Float(2.0f), TpoNode::Float(3.0f)}),
    });
}

// The sound table (engine, tracks, impacts, wreck, doors, water, the
// turret's motor), its impact scaling and the wreck sequence.
// Rows 13 and 14: the turret's motor, or the rescue vehicle's siren and
// healing hum.
// Rows 15 and 16: the secondary turrets' motor, for tanks that have them.
void AddVehicleSoundsAndWreck(datakit::TpoWriter& writer, bool rescue = false, bool secondaries = false) {
    std::vector<TpoNode> rows;
    for (const char16_t* row : {u"vehicle_engine_idle", u"vehicle_engine_drive", u"vehicle_track", u"vehicle_hit_light",
                                u"vehicle_hit_heavy", u"vehicle_wreck_blast", u"vehicle_wreck_fire",
                                u"vehicle_wreck_blast2", u"vehicle_door_in", u"vehicle_door_out", u"vehicle_wade",
                                u"vehicle_water_exit", u"vehicle_splash"})
        rows.push_back(TpoNode::String(row));
    rows.push_back(TpoNode::String(rescue ? u"rescue_siren" : u"turret_motor"));
    rows.push_back(TpoNode::String(rescue ? u"rescue_heal" : u"turret_motor_stop"));
    if (secondaries) {
        rows.push_back(TpoNode::String(u"turret_motor"));
        rows.push_back(TpoNode::String(u"turret_motor_stop"));
    }
    writer.Add(u"tank_se_table", TpoNode::Array(rows));
    writer.Add(u"tank_se_damage_scaling", VehicleFloats({0.4f, 1.0f, 0.8f, 1.2f}));
    writer.Add(u"vehicle_dead_effect", VehicleDeadEffect());
}

std::vector<uint8_t> VehicleParameters() {
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", TpoNode::String(u"VehicleSampleCar"));
    writer.Add(u"game_object_durability", TpoNode::Float(1500.0f));
    // No controller: the car has nothing to play.
    writer.Add(u"animation_model", TpoNode::Array({TpoNode::Array({TpoNode::String(u"app:/object/SampleVehicle.rab"),
                                                                   TpoNode::String(u"SampleVehicle.mdb")}),
                                                   TpoNode::Int(0), TpoNode::Data(VehicleBundle())}));
    writer.Add(u"ragdoll", TpoNode::Array({TpoNode::String(u"app:/object/SampleVehicle.hkt"),
                                           TpoNode::Data(HullRagdollBinding(kVehicleHullY, kVehicleTurret[1]))}));
    writer.Add(
        u"vehicle_riding_position",
        TpoNode::Array({VehicleSeatEntry(u"enter_driver", u"ride_driver", u"camera_driver", u"Vehicle_Driver", 0),
                        VehicleSeatEntry(u"enter_gunner", u"ride_gunner", u"camera_gunner", u"Vehicle_Gunner", 1)}));
    // The cannon's slot on the barrel, worked from the driver's seat.
    writer.Add(u"vehicle_weapon_setting",
               TpoNode::Array({TpoNode::Array({TpoNode::String(u"Barrel"), TpoNode::Int(0)})}));
    // The turret, turned by the driver's view stick: all round, the barrel
    // from 10 degrees down to 30 up.
    writer.Add(
        u"tank_cannon_ctrl",
        TpoNode::Array({TpoNode::Array({TpoNode::String(u"Turret"), TpoNode::String(u"Barrel"), TpoNode::Float(-180.0f),
                                        TpoNode::Float(180.0f), TpoNode::Float(-10.0f), TpoNode::Float(30.0f)})}));
    AddVehicleSoundsAndWreck(writer);
    writer.Add(u"vehicle_damage_effect", TpoNode::Array({TpoNode::Float(1.5f), TpoNode::Int(-1)}));
    writer.Add(u"vehicle_setup", TpoNode::Array({TpoNode::Float(1500.0f), TpoNode::Float(1.0f)}));
    // [0] durability and power factors; [1] the drive values a tank class
    // reads (friction, top speed, traction, turn speed, turn traction,
    // lean); [2] the cannon: its file, its body recoil (push back along the
    // barrel, turn about its cross axis), the turret's 60 degrees a second
    // with its rise and fall.
    writer.Add(u"mission_setup",
               TpoNode::Array({VehicleFloats({1.0f, 1.0f}), VehicleFloats({1.0f, 12.0f, 0.1f, 1.2f, 0.1f, 0.0f}),
                               TpoNode::Array({TpoNode::Array(
                                   {TpoNode::String(u"app:/object/SampleVehicleCannon.tpo"),
                                    TpoNode::Array({TpoNode::String(u"BodyRecoil"), VehicleFloats({0.05f, 0.2f})}),
                                    VehicleFloats({60.0f, 0.2f, 0.15f})})})}));
    AddVehicleDrive(writer);
    return writer.Write(datakit::Endian::Big);
}

// ---- The sample tank ----

// The hull's half extents and the height of its centre; the turret node's
// place on the hull and its half extents; the tracks' places beside the
// hull (left is +x); the road wheels' radius and their places along each
// track, listed left, right, left, right... so that even wheels are the
// left track's. World units, kilograms.
constexpr float kTank301Hull[3] = {1.15f, 0.4f, 2.4f};
constexpr float kTank301HullY = 1.05f;
constexpr float kTank301BodyRadius = 0.65f;
constexpr float kTank301Mass = 3000.0f;
constexpr float kTank301TurretAt[3] = {0.0f, 1.45f, -0.2f};
constexpr float kTank301Turret[3] = {0.85f, 0.3f, 1.0f};
constexpr float kTank301TurretRadius = 0.35f;
constexpr float kTank301TurretMass = 400.0f;
constexpr float kTank301TrackX = 1.5f;
constexpr float kTank301WheelRadius = 0.38f;
constexpr float kTank301WheelZ[4] = {1.65f, 0.55f, -0.55f, -1.65f};
constexpr float kTank301TrackColour[4] = {0.12f, 0.12f, 0.1f, 1.0f};
constexpr float kTank301WheelColour[4] = {0.22f, 0.24f, 0.18f, 1.0f};

std::u16string Tank301WheelName(size_t i) {
    return std::u16string(u"Wheel_") + (i % 2 == 0 ? u"L" : u"R") + static_cast<char16_t>(u'0' + i / 2);
}

// Root (the hull), Turret with Barrel and MachineGun on it, eight road
// wheels, the two tracks (an upper and a lower run round the wheels, of
// the track materials) and a drive sprocket per side ("tire_lock": it only
// spins).
// The rescue vehicle's ("RescueTank.mdb"): a white hull and cabin without
// guns, a red cross on each side and the signal light "revolving" on the
// cabin's roof (material "signal_light", whose "light_color" pulses).
// The 403 ("Tank403.mdb", dark grey-green): a second small turret
// "SubTurret" with its gun "SubBarrel" on the hull's front and the recoil
// cylinder "cannon_sub_cylinder" under the main barrel. The 404
// ("Tank404.mdb", sand): a long heavy barrel and a second turret at the
// hull's back. The rocket vehicle ("TankRocket.mdb", dark blue-grey): a
// launcher pod "Launcher" on the turret in place of the barrel, held in
// its frame "Rocketcannon_prop".
constexpr float kRescueWhite[4] = {0.85f, 0.86f, 0.82f, 1.0f};
constexpr float kRescueRed[4] = {0.75f, 0.08f, 0.06f, 1.0f};
constexpr float kTank403Colour[4] = {0.27f, 0.31f, 0.27f, 1.0f};
constexpr float kTank404Colour[4] = {0.62f, 0.55f, 0.37f, 1.0f};
constexpr float kTankRocketColour[4] = {0.27f, 0.31f, 0.36f, 1.0f};
// The second turret's place on the hull (the 403's at the front, the 404's
// at the back) and its gun's pivot on it.
constexpr float kSubTurretAt403[3] = {0.0f, kTank301HullY + kTank301Hull[1], 1.7f};
constexpr float kSubTurretAt404[3] = {0.0f, kTank301HullY + kTank301Hull[1], -1.8f};
constexpr float kSubBarrelAt[3] = {0.0f, 0.2f, 0.25f};

enum class TankKind { k301, kRescue, k403, k404, kRocket };

const char16_t* TankModelName(TankKind kind) {
    switch (kind) {
        case TankKind::kRescue: return u"RescueTank.mdb";
        case TankKind::k403: return u"Tank403.mdb";
        case TankKind::k404: return u"Tank404.mdb";
        case TankKind::kRocket: return u"TankRocket.mdb";
        default: return u"Tank301.mdb";
    }
}

bool HasSubTurret(TankKind kind) { return kind == TankKind::k403 || kind == TankKind::k404; }

std::vector<uint8_t> Tank301ModelArchive(TankKind kind = TankKind::k301) {
    const bool rescue = kind == TankKind::kRescue;
    datakit::MdbSpec spec;
    spec.names = {u"Root", u"Hull",       u"Turret",        u"Tyre",
                  kind == TankKind::kRocket ? u"Launcher" : u"Barrel", u"MachineGun", u"tank_catapi_l", u"tank_catapi_r"};
    auto addNode = [&](int32_t parent, const std::u16string& name, const float (&at)[3]) {
        datakit::MdbNodeSpec node;
        node.parent = parent;
        node.name = static_cast<int32_t>(spec.names.size());
        spec.names.push_back(name);
        for (int k = 0; k < 3; ++k) node.local[12 + k] = at[k];
        spec.nodes.push_back(node);
        return static_cast<int32_t>(spec.nodes.size() - 1);
    };
    spec.nodes[0].name = 0;
    spec.nodes[0].boxFlag = 1;
    const float box[3] = {1.9f, 1.1f, 2.8f};
    for (int k = 0; k < 3; ++k) spec.nodes[0].halfExtents[k] = box[k];
    spec.nodes[0].centre[1] = 1.1f;
    spec.nodes.push_back({});
    spec.nodes[1].parent = 0;
    spec.nodes[1].name = 2;
    for (int k = 0; k < 3; ++k) spec.nodes[1].local[12 + k] = kTank301TurretAt[k];
    spec.nodes[1].boxFlag = 1;
    for (int k = 0; k < 3; ++k) spec.nodes[1].halfExtents[k] = kTank301Turret[k];
    spec.nodes[1].centre[1] = kTank301Turret[1];
    spec.nodes.push_back({});
    spec.nodes[2].parent = 1;
    spec.nodes[2].name = 4;
    const float barrelAt[3] = {0.0f, 0.3f, 0.95f};
    for (int k = 0; k < 3; ++k) spec.nodes[2].local[12 + k] = barrelAt[k];
    spec.nodes.push_back({});
    spec.nodes[3].parent = 1;
    spec.nodes[3].name = 5;
    const float gunAt[3] = {0.5f, 0.68f, 0.4f};
    for (int k = 0; k < 3; ++k) spec.nodes[3].local[12 + k] = gunAt[k];
    std::vector<int32_t> wheels;
    for (size_t i = 0; i < 2 * std::size(kTank301WheelZ); ++i) {
        const float at[3] = {i % 2 == 0 ? kTank301TrackX : -kTank301TrackX, kTank301WheelRadius, kTank301WheelZ[i / 2]};
        const int32_t node = addNode(0, Tank301WheelName(i), at);
        spec.nodes[static_cast<size_t>(node)].halfExtents[1] = kTank301WheelRadius;
        wheels.push_back(node);
    }
    const float left[3] = {kTank301TrackX, 0.0f, 0.0f};
    const float right[3] = {-kTank301TrackX, 0.0f, 0.0f};
    const int32_t trackL = addNode(0, u"Track_L", left);
    const int32_t trackR = addNode(0, u"Track_R", right);
    const float sprocketL[3] = {kTank301TrackX, 0.62f, 2.45f};
    const float sprocketR[3] = {-kTank301TrackX, 0.62f, 2.45f};
    const int32_t lockL = addNode(0, u"tire_lock_L", sprocketL);
    const int32_t lockR = addNode(0, u"tire_lock_R", sprocketR);
    for (const int32_t lock : {lockL, lockR}) spec.nodes[static_cast<size_t>(lock)].halfExtents[1] = 0.3f;
    const float beaconAt[3] = {0.0f, 2.0f * kTank301Turret[1] + 0.15f, 0.0f};
    const int32_t beacon = rescue ? addNode(1, u"revolving", beaconAt) : -1;
    const int32_t subTurret =
        HasSubTurret(kind) ? addNode(0, u"SubTurret", kind == TankKind::k403 ? kSubTurretAt403 : kSubTurretAt404) : -1;
    const int32_t subBarrel = subTurret >= 0 ? addNode(subTurret, u"SubBarrel", kSubBarrelAt) : -1;
    const float cylinderAt[3] = {0.0f, 0.12f, 0.95f};
    const int32_t cylinder = kind == TankKind::k403 ? addNode(1, u"cannon_sub_cylinder", cylinderAt) : -1;
    const float frameAt[3] = {0.0f, 0.3f, 0.95f};
    const int32_t frame = kind == TankKind::kRocket ? addNode(1, u"Rocketcannon_prop", frameAt) : -1;
    datakit::LinkMdbNodes(spec.nodes);

    // Materials: 0 the olive hull, 1 the wheels, 2 and 3 the tracks, which
    // carry the scroll the tank moves along them.
    using Colour = const float(&)[4];
    Colour hullColour = kind == TankKind::kRescue ? kRescueWhite
                        : kind == TankKind::k403  ? kTank403Colour
                        : kind == TankKind::k404  ? kTank404Colour
                        : kind == TankKind::kRocket ? kTankRocketColour
                                                    : kVehicleOlive;
    spec.materials = {datakit::LitMaterialSpec(1, hullColour),
                      datakit::LitMaterialSpec(3, kTank301WheelColour), datakit::LitMaterialSpec(6, kTank301TrackColour),
                      datakit::LitMaterialSpec(7, kTank301TrackColour)};
    for (size_t m = 2; m < 4; ++m) {
        datakit::MdbParamSpec scroll;
        scroll.name = "scroll_texture";
        spec.materials[m].params.push_back(scroll);
    }
    if (rescue) {
        // 4 the crosses, 5 the signal light.
        spec.materials.push_back(datakit::LitMaterialSpec(1, kRescueRed));
        const int32_t lightName = static_cast<int32_t>(spec.names.size());
        spec.names.push_back(u"signal_light");
        spec.materials.push_back(datakit::LitMaterialSpec(lightName, kRescueRed));
        datakit::MdbParamSpec light;
        light.name = "light_color";
        for (int k = 0; k < 4; ++k) light.value[k] = kRescueRed[k];
        spec.materials.back().params.push_back(light);
        const float lamp[3] = {0.18f, 0.15f, 0.18f}, lampAt[3] = {0.0f, 0.0f, 0.0f};
        spec.meshes.push_back(datakit::BoxMeshSpec(beacon, lamp, lampAt, 5));
        const float upright[3] = {0.02f, 0.35f, 0.1f}, across[3] = {0.02f, 0.1f, 0.35f};
        for (const float x : {kTank301Hull[0] + 0.01f, -kTank301Hull[0] - 0.01f}) {
            const float at[3] = {x, kTank301HullY, 0.3f};
            spec.meshes.push_back(datakit::BoxMeshSpec(0, upright, at, 4));
            spec.meshes.push_back(datakit::BoxMeshSpec(0, across, at, 4));
        }
    }

    const float hullAt[3] = {0.0f, kTank301HullY, 0.0f};
    spec.meshes.push_back(datakit::BoxMeshSpec(0, kTank301Hull, hullAt, 0));
    const float turretAt[3] = {0.0f, kTank301Turret[1], 0.0f};
    spec.meshes.push_back(datakit::BoxMeshSpec(1, kTank301Turret, turretAt, 0));
    const float barrel[3] = {0.09f, 0.09f, 1.4f};
    const float barrelCentre[3] = {0.0f, 0.0f, 1.4f};
    const float gun[3] = {0.04f, 0.04f, 0.4f};
    const float gunCentre[3] = {0.0f, 0.0f, 0.4f};
    if (kind == TankKind::kRocket) {
        // The pod of rocket tubes on its pivot, and the frame that holds it.
        const float pod[3] = {0.45f, 0.35f, 0.9f}, podAt[3] = {0.0f, 0.1f, 0.5f};
        spec.meshes.push_back(datakit::BoxMeshSpec(2, pod, podAt, 1));
        const float rack[3] = {0.5f, 0.12f, 0.12f}, rackAt[3] = {0.0f, 0.0f, 0.0f};
        spec.meshes.push_back(datakit::BoxMeshSpec(frame, rack, rackAt, 1));
    } else if (!rescue) {
        const float heavy[3] = {0.12f, 0.12f, 1.9f}, heavyAt[3] = {0.0f, 0.0f, 1.9f};
        if (kind == TankKind::k404)
            spec.meshes.push_back(datakit::BoxMeshSpec(2, heavy, heavyAt, 1));
        else
            spec.meshes.push_back(datakit::BoxMeshSpec(2, barrel, barrelCentre, 1));
    }
    if (!rescue) spec.meshes.push_back(datakit::BoxMeshSpec(3, gun, gunCentre, 1));
    if (subTurret >= 0) {
        const float dome[3] = {0.35f, 0.18f, 0.35f}, domeAt[3] = {0.0f, 0.18f, 0.0f};
        spec.meshes.push_back(datakit::BoxMeshSpec(subTurret, dome, domeAt, 0));
        const float subGun[3] = {0.05f, 0.05f, 0.6f}, subGunAt[3] = {0.0f, 0.0f, 0.6f};
        spec.meshes.push_back(datakit::BoxMeshSpec(subBarrel, subGun, subGunAt, 1));
    }
    if (cylinder >= 0) {
        const float tube[3] = {0.06f, 0.06f, 0.5f}, tubeAt[3] = {0.0f, 0.0f, 0.5f};
        spec.meshes.push_back(datakit::BoxMeshSpec(cylinder, tube, tubeAt, 1));
    }
    const float wheel[3] = {0.2f, kTank301WheelRadius, kTank301WheelRadius};
    const float hub[3] = {0.0f, 0.0f, 0.0f};
    for (const int32_t node : wheels) spec.meshes.push_back(datakit::BoxMeshSpec(node, wheel, hub, 1));
    const float upper[3] = {0.3f, 0.08f, 2.6f};
    const float upperAt[3] = {0.0f, 0.86f, 0.0f};
    const float lower[3] = {0.3f, 0.06f, 2.1f};
    const float lowerAt[3] = {0.0f, 0.06f, 0.0f};
    for (const auto& [node, material] : {std::pair{trackL, 2}, std::pair{trackR, 3}}) {
        spec.meshes.push_back(datakit::BoxMeshSpec(node, upper, upperAt, material));
        spec.meshes.push_back(datakit::BoxMeshSpec(node, lower, lowerAt, material));
    }
    const float sprocket[3] = {0.22f, 0.3f, 0.3f};
    for (const int32_t node : {lockL, lockR}) spec.meshes.push_back(datakit::BoxMeshSpec(node, sprocket, hub, 1));
    return datakit::WriteModelArchive({{TankModelName(kind), u"Model", datakit::WriteMdb(spec)}});
}

// The driver's seat on the right; `passengers` adds the rescue vehicle's
// two (by the left door and the rear door), `gunner` the second turret's
// gunner (by the left door), all hidden inside.
std::vector<uint8_t> Tank301Bundle(bool passengers = false, bool gunner = false) {
    const std::vector<uint8_t> hidden = VehicleBlock({{u"DispCharacter", TpoNode::Int(0)}});
    std::vector<VehicleLocator> locators = {
        {u"center", u"Root", {0.0f, kTank301HullY, 0.0f}, 0.0f, {}},
        {u"enter_driver", u"Root", {-2.3f, 0.0f, 0.8f}, 1.0f, {}},
        {u"ride_driver", u"Root", {-0.5f, 1.2f, 1.2f}, 0.0f, hidden},
        {u"camera_driver", u"Turret", {0.0f, 3.0f, -8.5f}, 0.0f, ChaseCamera(u"look_driver")},
        {u"look_driver", u"Turret", {0.0f, 1.0f, 4.0f}, 0.0f, {}},
    };
    if (passengers) {
        locators.push_back({u"enter_left", u"Root", {2.3f, 0.0f, -1.2f}, 1.0f, {}});
        locators.push_back({u"ride_left", u"Root", {0.5f, 1.2f, -1.0f}, 0.0f, hidden});
        locators.push_back({u"enter_right", u"Root", {0.0f, 0.0f, -3.3f}, 1.0f, {}});
        locators.push_back({u"ride_right", u"Root", {-0.5f, 1.2f, -1.0f}, 0.0f, hidden});
    }
    if (gunner) {
        locators.push_back({u"enter_gunner", u"Root", {2.3f, 0.0f, -0.4f}, 1.0f, {}});
        locators.push_back({u"ride_gunner", u"SubTurret", {0.0f, 0.1f, 0.0f}, 0.0f, hidden});
        locators.push_back({u"camera_gunner", u"SubTurret", {0.0f, 2.6f, -6.5f}, 0.0f, ChaseCamera(u"look_gunner")});
        locators.push_back({u"look_gunner", u"SubTurret", {0.0f, 0.6f, 4.0f}, 0.0f, {}});
    }
    return LocatorBundle(locators);
}

// The tank's machine gun: quick light rounds, no burst.
std::vector<uint8_t> Tank301MachineGunParameters() {
    datakit::WeaponParamWriter writer;
    NameWeapon(writer, u"TankMachineGun");
    writer.Set(u"Range", TpoNode::Float(200.0f));
    writer.Set(u"AmmoCount", TpoNode::Int(150));
    writer.Set(u"ReloadTime", TpoNode::Int(120));
    writer.Set(u"FireInterval", TpoNode::Int(5));
    writer.Set(u"FireRecoil", TpoNode::Float(0.02f));
    writer.Set(u"FireSe", TpoNode::Array({TpoNode::Int(1), TpoNode::String(u"vehicle_mg_fire")}));
    writer.Set(u"AmmoClass", TpoNode::String(u"SolidBullet01"));
    writer.Set(u"AmmoSpeed", TpoNode::Float(12.0f));
    writer.Set(u"AmmoAlive", TpoNode::Int(30));
    writer.Set(u"AmmoDamage", TpoNode::Float(15.0f));
    writer.Set(u"AmmoExplosion", TpoNode::Float(0.0f));
    writer.Set(u"AmmoSize", TpoNode::Float(0.15f));
    writer.Set(u"AmmoColor", VehicleFloats({1.0f, 0.9f, 0.5f, 1.0f}));
    return writer.Write(u"Weapon_VehicleShoot");
}

// The tank's drive: a 3 t chassis on the hull's body on eight sprung road
// wheels that only roll (the tank sets its own velocities), track scroll
// and the drive values of the set-up.
void AddTank301Drive(datakit::TpoWriter& writer) {
    writer.Add(u"vehicle_basic",
               TpoNode::Array({TpoNode::Array({TpoNode::String(u"Root")}), VehicleFloats({kTank301Mass, 0.05f, 0.1f}),
                               VehicleFloats({0.0f, -0.35f, 0.0f}), VehicleFloats({0.625f, 0.5f, 0.35f}),
                               VehicleFloats({1.0f, 1.0f, 1.0f}), TpoNode::Float(0.0f), VehicleFloats({20.0f}),
                               VehicleFloats({0.0f, 4.0f, 1.0f})}));
    writer.Add(u"tank_suspension", VehicleFloats({0.5f, 0.2f, 30.0f, 3.0f, 3.0f, 0.1f}));
    writer.Add(u"tank_brake", VehicleFloats({1000.0f, 0.9f}));
    std::vector<TpoNode> tires;
    for (size_t i = 0; i < 2 * std::size(kTank301WheelZ); ++i) {
        tires.push_back(TpoNode::Array(
            {TpoNode::String(Tank301WheelName(i)), TpoNode::Int(static_cast<int32_t>(i / 2)), TpoNode::Float(1.0f),
             TpoNode::Float(0.0f), TpoNode::Float(40.0f), TpoNode::Float(0.4f), VehicleFloats({0.0f, 0.0f, 0.0f}),
             TpoNode::Float(0.0f), TpoNode::Int(0), TpoNode::Int(0), TpoNode::Float(0.125f),
             VehicleFloats({0.0f, -1.0f, 0.0f}), TpoNode::String(u"tank_suspension"), TpoNode::String(u"tank_brake")}));
    }
    writer.Add(u"vehicle_tire", TpoNode::Array(tires));
    // [hold base, stop speed, input smoothing]
    writer.Add(u"tank_ctrl", VehicleFloats({0.05f, 0.3f, 0.15f}));
    // The tracks scroll along v, their pattern 2 units long; turning, the
    // outer track runs at the turn speed.
    writer.Add(u"wheel_caterpillar_animation",
               TpoNode::Array({VehicleFloats({1.0f, 2.0f}), TpoNode::Float(1.0f), VehicleFloats({2.0f, 0.5f})}));
    writer.Add(u"submerge_height", TpoNode::Float(1.6f));
    writer.Add(u"tank_rot_skid_scale", TpoNode::Float(1.0f));
    // Dust behind the front and rear road wheels of both tracks, every
    // second step: [speed factor, size factor, lifetime scale, least
    // intensity while skidding].
    writer.Add(u"vehicle_wheel_effect", TpoNode::Array({TpoNode::Array({TpoNode::Int(2)}), TpoNode::Array({TpoNode::Int(1)}),
                                                        VehicleFloats({1.5f, 1.2f, 1.0f, 0.3f})}));
}

// A tank's parameter file: the 301's keys with the class, the model, the
// seats, the weapon slots, the turrets and their weapons of `spec`.
struct TankSpec {
    const char16_t* className;
    TankKind kind;
    std::vector<TpoNode> seats;
    std::vector<TpoNode> weaponSettings;  // vehicle_weapon_setting's entries
    std::vector<TpoNode> turrets;         // tank_cannon_ctrl's entries
    std::vector<int32_t> weaponTable;     // slot -> turret
    std::vector<TpoNode> weapons;         // the set-up's [2]
    float durability;
};

TpoNode TankTurret(const char16_t* yawNode, const char16_t* pitchNode, float pitchMin, float pitchMax) {
    return TpoNode::Array({TpoNode::String(yawNode), TpoNode::String(pitchNode), TpoNode::Float(-180.0f),
                           TpoNode::Float(180.0f), TpoNode::Float(pitchMin), TpoNode::Float(pitchMax)});
}

TpoNode TankWeaponSetting(const char16_t* node, int32_t seat) {
    return TpoNode::Array({TpoNode::String(node), TpoNode::Int(seat)});
}

// The sample cannon on a turret turning 45 degrees a second, its shot
// kicking the hull back (a body recoil).
TpoNode TankCannon() {
    return TpoNode::Array({TpoNode::String(u"app:/object/SampleVehicleCannon.tpo"),
                           TpoNode::Array({TpoNode::String(u"BodyRecoil"), VehicleFloats({0.08f, 0.25f})}),
                           VehicleFloats({45.0f, 0.2f, 0.15f})});
}

std::vector<uint8_t> TankParameters(const TankSpec& spec) {
    const std::u16string model = TankModelName(spec.kind);
    const std::u16string archive = u"app:/object/" + model.substr(0, model.size() - 4) + u".rab";
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", TpoNode::String(spec.className));
    writer.Add(u"game_object_durability", TpoNode::Float(spec.durability));
    writer.Add(u"animation_model",
               TpoNode::Array({TpoNode::Array({TpoNode::String(archive), TpoNode::String(model)}), TpoNode::Int(0),
                               TpoNode::Data(Tank301Bundle(false, HasSubTurret(spec.kind)))}));
    writer.Add(u"ragdoll", TpoNode::Array({TpoNode::String(u"app:/object/Tank301.hkt"),
                                           TpoNode::Data(HullRagdollBinding(kTank301HullY, kTank301Turret[1]))}));
    writer.Add(u"vehicle_riding_position", TpoNode::Array(spec.seats));
    writer.Add(u"vehicle_weapon_setting", TpoNode::Array(spec.weaponSettings));
    writer.Add(u"tank_cannon_ctrl", TpoNode::Array(spec.turrets));
    std::vector<TpoNode> table;
    for (const int32_t turret : spec.weaponTable) table.push_back(TpoNode::Int(turret));
    writer.Add(u"tank_pilot_ctrl_weapon_table", TpoNode::Array(table));
    AddVehicleSoundsAndWreck(writer, false, spec.turrets.size() > 1);
    writer.Add(u"vehicle_damage_effect", TpoNode::Array({TpoNode::Float(1.5f), TpoNode::Int(-1)}));
    writer.Add(u"vehicle_setup", TpoNode::Array({TpoNode::Float(spec.durability), TpoNode::Float(1.0f)}));
    // [0] durability and power factors; [1] friction, top speed 8, traction,
    // turn speed 1.1 rad/s, turn traction, lean; [2] the weapons.
    writer.Add(u"mission_setup",
               TpoNode::Array({VehicleFloats({1.0f, 1.0f}), VehicleFloats({0.3f, 8.0f, 0.1f, 1.1f, 0.15f, 0.03f}),
                               TpoNode::Array(spec.weapons)}));
    AddTank301Drive(writer);
    return writer.Write(datakit::Endian::Big);
}

// The cannon on the barrel and the machine gun on the turret's roof, both
// worked from the driver's seat and fired by the one turret.
std::vector<uint8_t> Tank301Parameters() {
    return TankParameters({u"VehicleTank301",
                           TankKind::k301,
                           {VehicleSeatEntry(u"enter_driver", u"ride_driver", u"camera_driver", u"Vehicle_Driver", 0)},
                           {TankWeaponSetting(u"Barrel", 0), TankWeaponSetting(u"MachineGun", 0)},
                           {TankTurret(u"Turret", u"Barrel", -8.0f, 35.0f)},
                           {0, 0},
                           {TankCannon(), TpoNode::Array({TpoNode::String(u"app:/object/TankMachineGun.tpo")})},
                           3000.0f});
}

// The 403 and the 404: the driver works the main turret's cannon, a gunner
// by the left door the second turret's machine gun (its shots kick that
// turret, an aim recoil). The 404's chassis breaks whatever map object it
// touches.
std::vector<uint8_t> TankWithGunnerParameters(const char16_t* className, TankKind kind, float durability) {
    const TpoNode gun = TpoNode::Array({TpoNode::String(u"app:/object/TankMachineGun.tpo"),
                                        TpoNode::Array({TpoNode::String(u"AimRecoil"), VehicleFloats({0.01f, 0.005f})}),
                                        VehicleFloats({90.0f, 0.25f, 0.2f})});
    return TankParameters(
        {className,
         kind,
         {VehicleSeatEntry(u"enter_driver", u"ride_driver", u"camera_driver", u"Vehicle_Driver", 0),
          VehicleSeatEntry(u"enter_gunner", u"ride_gunner", u"camera_gunner", u"Vehicle_Gunner", 1)},
         {TankWeaponSetting(u"Barrel", 0), TankWeaponSetting(u"SubBarrel", 1)},
         {TankTurret(u"Turret", u"Barrel", -8.0f, 35.0f), TankTurret(u"SubTurret", u"SubBarrel", -10.0f, 60.0f)},
         {0, 1},
         {TankCannon(), gun},
         durability});
}

// The rocket vehicle: the driver's launcher pod (homing rockets that lock on
// by themselves, pitched up to 50 degrees in its frame) and the roof's
// machine gun.
std::vector<uint8_t> TankRocketParameters() {
    return TankParameters(
        {u"VehicleRocket",
         TankKind::kRocket,
         {VehicleSeatEntry(u"enter_driver", u"ride_driver", u"camera_driver", u"Vehicle_Driver", 0)},
         {TankWeaponSetting(u"Launcher", 0), TankWeaponSetting(u"MachineGun", 0)},
         {TankTurret(u"Turret", u"Launcher", -5.0f, 50.0f)},
         {0, 0},
         {TpoNode::Array({TpoNode::String(u"app:/object/TankRocketLauncher.tpo"),
                          TpoNode::Array({TpoNode::String(u"BodyRecoil"), VehicleFloats({0.04f, 0.1f})}),
                          VehicleFloats({40.0f, 0.2f, 0.15f})}),
          TpoNode::Array({TpoNode::String(u"app:/object/TankMachineGun.tpo")})},
         2500.0f});
}

// The rocket vehicle's launcher: a volley of four homing rockets. Held on
// enemies within 0.4 rad and 200 units of its pod, it locks one in 40
// steps, up to four; each rocket drifts out, ignites and turns towards its
// lock, blasting what it hits.
std::vector<uint8_t> TankRocketLauncherParameters() {
    auto pair = [](float a, float b) { return TpoNode::Array({TpoNode::Float(a), TpoNode::Float(b)}); };
    datakit::WeaponParamWriter writer;
    NameWeapon(writer, u"TankRocketLauncher");
    writer.Set(u"Range", TpoNode::Float(300.0f));
    writer.Set(u"AmmoCount", TpoNode::Int(4));
    writer.Set(u"ReloadTime", TpoNode::Int(240));
    writer.Set(u"FireInterval", TpoNode::Int(6));
    writer.Set(u"FireBurstCount", TpoNode::Int(4));
    writer.Set(u"FireBurstInterval", TpoNode::Int(6));
    writer.Set(u"FireRecoil", TpoNode::Float(0.3f));
    writer.Set(u"FireSe", TpoNode::Array({TpoNode::Int(1), TpoNode::String(u"vehicle_cannon_fire")}));
    writer.Set(u"LockonType", TpoNode::Int(1));
    writer.Set(u"LockonTargetType", TpoNode::Int(0));
    writer.Set(u"Lockon_DistributionType", TpoNode::Int(0));
    writer.Set(u"Lockon_AutoTimeOut", TpoNode::Int(1));
    writer.Set(u"Lockon_FireEndToClear", TpoNode::Int(1));
    writer.Set(u"LockonAngle", TpoNode::Array({TpoNode::Float(0.4f), TpoNode::Float(0.4f)}));
    writer.Set(u"LockonRange", TpoNode::Float(200.0f));
    writer.Set(u"LockonTime", TpoNode::Int(40));
    writer.Set(u"LockonFailedTime", TpoNode::Int(20));
    writer.Set(u"LockonHoldTime", TpoNode::Int(600));
    writer.Set(u"AmmoClass", TpoNode::String(u"MissileBullet01"));
    writer.Set(u"AmmoSpeed", TpoNode::Float(0.8f));
    writer.Set(u"AmmoAlive", TpoNode::Int(600));
    writer.Set(u"AmmoDamage", TpoNode::Float(200.0f));
    writer.Set(u"AmmoExplosion", TpoNode::Float(5.0f));
    writer.Set(u"AmmoSize", TpoNode::Float(1.2f));
    writer.Set(u"AmmoColor", VehicleFloats({1.0f, 0.8f, 0.6f, 1.0f}));
    // Guidance 1, 60 smoke points, thrust 0.04 up to 2.5 a step, turns of
    // 0.08, 15 drifting steps, no delays, no randomisation.
    writer.Set(u"Ammo_CustomParameter",
               TpoNode::Array({TpoNode::Int(1), TpoNode::Int(0), TpoNode::Int(60), TpoNode::Array({}),
                               TpoNode::Float(0.04f), TpoNode::Float(0.08f), TpoNode::Float(2.5f), pair(15.0f, 0.95f),
                               TpoNode::Int(0), TpoNode::Int(0), pair(0.0f, 0.0f)}));
    return writer.Write(u"Weapon_VehicleShoot");
}

// The rescue vehicle on the tank's drive: 3000 durability, a supply of
// 1500 in heals of 100, the passengers' seats, no guns.
std::vector<uint8_t> RescueTankParameters() {
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", TpoNode::String(u"VehicleRescueTank"));
    writer.Add(u"game_object_durability", TpoNode::Float(3000.0f));
    writer.Add(u"animation_model", TpoNode::Array({TpoNode::Array({TpoNode::String(u"app:/object/RescueTank.rab"),
                                                                   TpoNode::String(u"RescueTank.mdb")}),
                                                   TpoNode::Int(0), TpoNode::Data(Tank301Bundle(true))}));
    writer.Add(u"ragdoll", TpoNode::Array({TpoNode::String(u"app:/object/Tank301.hkt"),
                                           TpoNode::Data(HullRagdollBinding(kTank301HullY, kTank301Turret[1]))}));
    writer.Add(u"vehicle_riding_position",
               TpoNode::Array({VehicleSeatEntry(u"enter_driver", u"ride_driver", u"camera_driver", u"Vehicle_Driver", 0),
                               VehicleSeatEntry(u"enter_left", u"ride_left", u"camera_driver", u"Vehicle_Gunner", 1),
                               VehicleSeatEntry(u"enter_right", u"ride_right", u"camera_driver", u"Vehicle_Gunner", 1)}));
    AddVehicleSoundsAndWreck(writer, true);
    writer.Add(u"vehicle_damage_effect", TpoNode::Array({TpoNode::Float(1.5f), TpoNode::Int(-1)}));
    writer.Add(u"vehicle_setup", TpoNode::Array({TpoNode::Float(3000.0f), TpoNode::Float(1.0f)}));
    // [0] durability and power factors; [1] the drive values; [2] heals of
    // 100 from a supply of 1500.
    writer.Add(u"mission_setup",
               TpoNode::Array({VehicleFloats({1.0f, 1.0f}), VehicleFloats({0.3f, 8.0f, 0.1f, 1.1f, 0.15f, 0.03f}),
                               VehicleFloats({100.0f, 1500.0f})}));
    AddTank301Drive(writer);
    return writer.Write(datakit::Endian::Big);
}

std::vector<uint8_t> Tank301Ragdoll() {
    return HullRagdoll({kTank301HullY, kTank301Hull[2], kTank301BodyRadius, kTank301Mass, kTank301TurretAt[1] + kTank301Turret[1],
                        kTank301TurretAt[2] - kTank301Turret[2] + kTank301TurretRadius,
                        kTank301TurretAt[2] + kTank301Turret[2] - kTank301TurretRadius, kTank301TurretRadius, kTank301TurretMass});
}

// ---- The wheeled cars: the armoured car and the bike ----


constexpr float kCarsDark[4] = {0.07f, 0.07f, 0.07f, 1.0f};
constexpr float kCarsSteel[4] = {0.45f, 0.46f, 0.48f, 1.0f};
constexpr float kCarsGlass[4] = {0.25f, 0.35f, 0.45f, 1.0f};
constexpr float kCarsLamp[4] = {1.0f, 0.92f, 0.6f, 1.0f};
constexpr float kCarsRed[4] = {0.62f, 0.1f, 0.08f, 1.0f};

// The armoured car: a long olive hull on four big wheels (the front pair
// steers), a sloped cab with dark windows and lamps at its nose, the
// turret "Battery" on the roof with the cannon's barrel "Barrel".
constexpr float kStrikerHull[3] = {1.15f, 0.42f, 2.3f};
constexpr float kStrikerHullY = 1.05f;
constexpr float kStrikerWheelRadius = 0.55f;
constexpr float kStrikerMass = 1800.0f;
constexpr float kStrikerBodyRadius = 0.62f;
constexpr float kStrikerTurretAt[3] = {0.0f, 1.47f, -0.35f};
constexpr float kStrikerTurret[3] = {0.62f, 0.24f, 0.72f};
constexpr float kStrikerTurretRadius = 0.3f;
constexpr float kStrikerTurretMass = 250.0f;
constexpr VehicleWheel kStrikerWheels[4] = {{u"Wheel_FL", u"L", {1.22f, 0.55f, 1.45f}},
                                            {u"Wheel_FR", u"R", {-1.22f, 0.55f, 1.45f}},
                                            {u"Wheel_RL", u"L", {1.22f, 0.55f, -1.45f}},
                                            {u"Wheel_RR", u"R", {-1.22f, 0.55f, -1.45f}}};

std::vector<uint8_t> StrikerModelArchive() {
    VehicleBoxModel model({u"Olive", u"Tyre", u"Glass", u"Lamp", u"Steel"});
    model.Materials({kVehicleOlive, kCarsDark, kCarsGlass, kCarsLamp, kCarsSteel});
    model.RootBox({1.5f, 1.2f, 2.8f}, 1.2f);
    const float hullAt[3] = {0.0f, kStrikerHullY, 0.0f};
    model.Box(0, kStrikerHull, hullAt, 0);
    // The cab over the front half, its windscreen and side windows, the
    // nose's lamps and grille, the mudguards over the wheels.
    const float cab[3] = {0.95f, 0.28f, 0.8f}, cabAt[3] = {0.0f, 1.72f, 0.9f};
    model.Box(0, cab, cabAt, 0);
    const float screen[3] = {0.8f, 0.14f, 0.02f}, screenAt[3] = {0.0f, 1.78f, 1.71f};
    model.Box(0, screen, screenAt, 2);
    const float side[3] = {0.02f, 0.12f, 0.5f};
    for (const float x : {0.96f, -0.96f}) {
        const float at[3] = {x, 1.78f, 1.0f};
        model.Box(0, side, at, 2);
    }
    const float lamp[3] = {0.14f, 0.09f, 0.03f};
    for (const float x : {0.78f, -0.78f}) {
        const float at[3] = {x, 1.22f, 2.31f};
        model.Box(0, lamp, at, 3);
    }
    const float grille[3] = {0.5f, 0.16f, 0.03f}, grilleAt[3] = {0.0f, 1.0f, 2.31f};
    model.Box(0, grille, grilleAt, 1);
    const float guard[3] = {0.2f, 0.05f, 0.68f};
    for (const VehicleWheel& wheel : kStrikerWheels) {
        const float at[3] = {wheel.at[0] * 0.98f, 1.2f, wheel.at[2]};
        model.Box(0, guard, at, 0);
    }
    const float turretAt[3] = {kStrikerTurretAt[0], kStrikerTurretAt[1], kStrikerTurretAt[2]};
    const int32_t battery = model.Node(0, u"Battery", turretAt);
    const float turretBoxAt[3] = {0.0f, kStrikerTurret[1], 0.0f};
    model.Box(battery, kStrikerTurret, turretBoxAt, 0);
    const float hatch[3] = {0.28f, 0.05f, 0.28f}, hatchAt[3] = {0.12f, 0.53f, -0.2f};
    model.Box(battery, hatch, hatchAt, 4);
    const float barrelPivot[3] = {0.0f, 0.26f, 0.7f};
    const int32_t barrel = model.Node(battery, u"Barrel", barrelPivot);
    const float tube[3] = {0.08f, 0.08f, 1.15f}, tubeAt[3] = {0.0f, 0.0f, 1.15f};
    model.Box(barrel, tube, tubeAt, 4);
    const float mantlet[3] = {0.22f, 0.16f, 0.1f}, mantletAt[3] = {0.0f, 0.0f, 0.05f};
    model.Box(barrel, mantlet, mantletAt, 0);
    const float muzzle[3] = {0.12f, 0.12f, 0.12f}, muzzleAt[3] = {0.0f, 0.0f, 2.3f};
    model.Box(barrel, muzzle, muzzleAt, 1);
    const float tyre[3] = {0.2f, kStrikerWheelRadius, kStrikerWheelRadius};
    const float hub[3] = {0.22f, 0.22f, 0.22f};
    const float centre[3] = {0.0f, 0.0f, 0.0f};
    for (const VehicleWheel& wheel : kStrikerWheels) {
        const int32_t node = model.Node(0, wheel.node, wheel.at);
        model.Box(node, tyre, centre, 1);
        model.Box(node, hub, centre, 4);
    }
    return model.Archive(u"Striker.mdb");
}

std::vector<uint8_t> StrikerRagdoll() {
    return HullRagdoll({kStrikerHullY, kStrikerHull[2], kStrikerBodyRadius, kStrikerMass,
                        kStrikerTurretAt[1] + kStrikerTurret[1],
                        kStrikerTurretAt[2] - kStrikerTurret[2] + kStrikerTurretRadius,
                        kStrikerTurretAt[2] + kStrikerTurret[2] - kStrikerTurretRadius, kStrikerTurretRadius,
                        kStrikerTurretMass});
}

// The driver gets in at the left front door and sits hidden in the cab,
// seen from behind the turret, which he aims; a passenger at the right rear.
std::vector<uint8_t> StrikerBundle() {
    const std::vector<uint8_t> hidden = VehicleBlock({{u"DispCharacter", TpoNode::Int(0)}});
    return LocatorBundle({
        {u"center", u"Root", {0.0f, kStrikerHullY, 0.0f}, 0.0f, {}},
        {u"enter_driver", u"Root", {-2.0f, 0.0f, 0.9f}, 1.0f, {}},
        {u"ride_driver", u"Root", {-0.45f, 1.3f, 0.9f}, 0.0f, hidden},
        {u"camera_driver", u"Battery", {0.0f, 3.0f, -8.0f}, 0.0f, ChaseCamera(u"look_driver")},
        {u"look_driver", u"Battery", {0.0f, 1.0f, 4.0f}, 0.0f, {}},
        {u"enter_passenger", u"Root", {2.0f, 0.0f, -1.0f}, 1.0f, {}},
        {u"ride_passenger", u"Root", {0.45f, 1.2f, -1.0f}, 0.0f, hidden},
        {u"camera_passenger", u"Root", {0.0f, 3.2f, -8.0f}, 0.0f, ChaseCamera(u"look_passenger")},
        {u"look_passenger", u"Root", {0.0f, 1.6f, 2.0f}, 0.0f, {}},
    });
}

// The car sound table (idle, engine, skid, impacts, wreck, doors, water)
// with the motor of the turret or the gun in rows 13 and 14.
TpoNode CarsSoundTable(const char16_t* idle, const char16_t* engine, const char16_t* motor) {
    std::vector<TpoNode> rows;
    for (const char16_t* row : {idle, engine, u"car_skid", u"vehicle_hit_light", u"vehicle_hit_heavy",
                                u"vehicle_wreck_blast", u"vehicle_wreck_fire", u"vehicle_wreck_blast2",
                                u"vehicle_door_in", u"vehicle_door_out", u"vehicle_wade", u"vehicle_water_exit",
                                u"vehicle_splash", motor, u"turret_motor_stop"})
        rows.push_back(TpoNode::String(row));
    return TpoNode::Array(rows);
}

// The wheeled car's wreck: a burst over the listed nodes, flames, a second
// burst that turns the listed bodies loose and blasts them apart, a pause.
TpoNode CarsDeadEffect(std::initializer_list<const char16_t*> burstNodes, const char16_t* looseBody, float blast) {
    std::vector<TpoNode> nodes;
    for (const char16_t* n : burstNodes) nodes.push_back(TpoNode::String(n));
    return TpoNode::Array({
        TpoNode::Array({VehicleFloats({1.2f, 0.8f}), TpoNode::Array({TpoNode::Array(nodes)})}),
        TpoNode::Array({VehicleFloats({0.1f, 0.5f}), TpoNode::Int(0), VehicleFloats({3.0f, 4.0f})}),
        TpoNode::Array({VehicleFloats({1.5f, 1.2f}), TpoNode::Array({TpoNode::Array({TpoNode::String(u"Root")})}),
                        TpoNode::Array({TpoNode::Array({TpoNode::String(looseBody), TpoNode::Int(2)})}),
                        TpoNode::Float(blast)}),
        TpoNode::Array({TpoNode::Float(2.0f), TpoNode::Float(3.0f)}),
    });
}

// One vehicle_tire entry: a node (or a position in the vehicle's frame when
// `node` is null), its axle, friction, offset, steering, handbrake, torque
// share, and the spring and brake keys.
TpoNode CarsTire(const char16_t* node, const float (&at)[3], int32_t axle, float friction, const float (&offset)[3],
                 bool steers, bool handbrake, float share, const char16_t* spring, const char16_t* brake) {
    return TpoNode::Array({node ? TpoNode::String(node) : VehicleFloats({at[0], at[1], at[2]}), TpoNode::Int(axle),
                           TpoNode::Float(friction), TpoNode::Float(0.0f), TpoNode::Float(20.0f),
                           TpoNode::Float(0.3f), VehicleFloats({offset[0], offset[1], offset[2]}),
                           TpoNode::Float(0.0f), TpoNode::Int(steers ? 1 : 0), TpoNode::Int(handbrake ? 1 : 0),
                           TpoNode::Float(share), VehicleFloats({0.0f, -1.0f, 0.0f}), TpoNode::String(spring),
                           TpoNode::String(brake)});
}

// The wheeled car's drive keys: the chassis on the root's body, the engine
// and gears, the handbrake's friction and the coasting brake, the steering
// rate, the sounds' curves, the dust of the named wheels.
void AddCarsDrive(datakit::TpoWriter& writer, float mass, float centreY, float topSpeed, float torque,
                  const std::vector<TpoNode>& tires, const std::vector<TpoNode>& dust, float dustSize) {
    writer.Add(u"vehicle_basic",
               TpoNode::Array({TpoNode::Array({TpoNode::String(u"Root")}), VehicleFloats({mass, 0.05f, 0.1f}),
                               VehicleFloats({0.0f, centreY, 0.0f}), VehicleFloats({0.625f, 0.5f, 0.35f}),
                               VehicleFloats({1.0f, 1.0f, 1.0f}), TpoNode::Float(0.0f), VehicleFloats({topSpeed}),
                               VehicleFloats({0.0f, 4.0f, 1.0f})}));
    writer.Add(u"vehicle_steering", VehicleFloats({30.0f}));
    writer.Add(u"vehicle_engine", VehicleFloats({torque, 1000.0f, 5500.0f, 7500.0f}));
    writer.Add(u"vehicle_brake", VehicleFloats({1.0f}));
    writer.Add(u"vehicle_mission", TpoNode::Array({TpoNode::Float(3500.0f), TpoNode::Float(6500.0f),
                                                   TpoNode::Float(1.5f), VehicleFloats({2.0f, 1.5f, 1.0f, 0.75f})}));
    writer.Add(u"vehicle_tire", TpoNode::Array(tires));
    // Dust every other step from the named wheels: [base size, strength].
    writer.Add(u"vehicle_wheel_effect", TpoNode::Array({TpoNode::Array({TpoNode::Int(2)}), TpoNode::Array(dust),
                                                        VehicleFloats({dustSize, 2.0f})}));
    // [handbrake friction, least coasting brake, brake rate].
    writer.Add(u"car_brake", VehicleFloats({0.6f, 0.1f, 0.05f}));
    writer.Add(u"steering_speed", TpoNode::Float(0.04f));
    writer.Add(u"skid_se_lerp", TpoNode::Float(0.05f));
    writer.Add(u"skid_se_min_volume", TpoNode::Float(0.5f));
    writer.Add(u"driving_se_volume", VehicleFloats({0.5f, 0.9f}));
    // Fences and huts of the kinds the contact damage lists give way.
    writer.Add(u"car_map_object_destruction", TpoNode::Array({TpoNode::Int(1), TpoNode::Float(1.0f)}));
    writer.Add(u"ragdoll_contact", TpoNode::Array({TpoNode::String(u"vehicle_hit_heavy"), TpoNode::Float(4000.0f),
                                                   TpoNode::Float(0.3f), TpoNode::Float(1.0f), TpoNode::Int(20)}));
}

// A wheeled car's object keys: its class, strength (also of "vehicle_setup"),
// model "<name>.mdb" in "app:/object/<name>.rab" with its bundle, ragdoll
// "<name>.hkt" with its binding, seats and damage smoke.
void AddCarsObjectKeys(datakit::TpoWriter& writer, const char16_t* className, const std::u16string& name,
                       float durability, std::vector<uint8_t> bundle, std::vector<uint8_t> binding,
                       std::vector<TpoNode> seats, float smoke) {
    writer.Add(u"xgs_scene_object_class", TpoNode::String(className));
    writer.Add(u"game_object_durability", TpoNode::Float(durability));
    writer.Add(u"animation_model", TpoNode::Array({TpoNode::Array({TpoNode::String(u"app:/object/" + name + u".rab"),
                                                                   TpoNode::String(name + u".mdb")}),
                                                   TpoNode::Int(0), TpoNode::Data(std::move(bundle))}));
    writer.Add(u"ragdoll",
               TpoNode::Array({TpoNode::String(u"app:/object/" + name + u".hkt"), TpoNode::Data(std::move(binding))}));
    writer.Add(u"vehicle_riding_position", TpoNode::Array(std::move(seats)));
    writer.Add(u"vehicle_damage_effect", TpoNode::Array({TpoNode::Float(smoke), TpoNode::Int(-1)}));
    writer.Add(u"vehicle_setup", TpoNode::Array({TpoNode::Float(durability), TpoNode::Float(1.0f)}));
}

std::vector<uint8_t> StrikerParameters() {
    datakit::TpoWriter writer;
    AddCarsObjectKeys(writer, u"VehicleStriker", u"Striker", 1800.0f, StrikerBundle(),
                      HullRagdollBinding(kStrikerHullY, kStrikerTurret[1], u"Battery"),
                      {VehicleSeatEntry(u"enter_driver", u"ride_driver", u"camera_driver", u"Vehicle_Driver", 0),
                       VehicleSeatEntry(u"enter_passenger", u"ride_passenger", u"camera_passenger", u"Vehicle_Passenger",
                                        1)},
                      1.5f);
    // The cannon on the barrel, worked from the driver's seat.
    writer.Add(u"vehicle_weapon_setting", TpoNode::Array({TpoNode::Array({TpoNode::String(u"Barrel"), TpoNode::Int(0)})}));
    // The barrel from 10 degrees down to 30 up, the turret all round.
    writer.Add(u"striker_cannon_ctrl", VehicleFloats({-10.0f, 30.0f, 180.0f}));
    writer.Add(u"car_se_table", CarsSoundTable(u"vehicle_engine_idle", u"vehicle_engine_drive", u"turret_motor"));
    writer.Add(u"vehicle_dead_effect", CarsDeadEffect({u"Root", u"Battery"}, u"Battery", 20.0f));
    writer.Add(u"submerge_height", TpoNode::Float(1.4f));
    // [0] durability and power factors; [1] wheel friction, slip angle, top
    // speed 28, engine torque 650; [2] the cannon: its body recoil throws
    // the car back along the barrel, the turret turns 60 degrees a second.
    writer.Add(u"mission_setup",
               TpoNode::Array({VehicleFloats({1.0f, 1.0f}), VehicleFloats({1.6f, 0.0f, 28.0f, 650.0f}),
                               TpoNode::Array({TpoNode::String(u"app:/object/SampleVehicleCannon.tpo"),
                                               TpoNode::Array({TpoNode::String(u"BodyRecoil"),
                                                               VehicleFloats({0.06f, 0.25f})}),
                                               VehicleFloats({60.0f, 0.2f, 0.15f})})}));
    writer.Add(u"striker_suspension", VehicleFloats({0.55f, 0.2f, 25.0f, 3.0f, 3.0f, 0.1f}));
    writer.Add(u"striker_tire_brake", VehicleFloats({3500.0f, 0.9f}));
    std::vector<TpoNode> tires, dust;
    const float none[3] = {0.0f, 0.0f, 0.0f};
    for (size_t i = 0; i < std::size(kStrikerWheels); ++i) {
        tires.push_back(CarsTire(kStrikerWheels[i].node, none, i < 2 ? 0 : 1, 1.6f, none, i < 2, i >= 2, 0.25f,
                                 u"striker_suspension", u"striker_tire_brake"));
        dust.push_back(TpoNode::Array({TpoNode::String(kStrikerWheels[i].node), TpoNode::String(kStrikerWheels[i].side)}));
    }
    AddCarsDrive(writer, kStrikerMass, -0.35f, 28.0f, 650.0f, tires, dust, 2.5f);
    return writer.Write(datakit::Endian::Big);
}

// The bike: a red frame with tank, seat and engine between two wheels; the
// fork "front_sus" with the front wheel below it and the handlebar
// "handle" (the headlight's entry "light" on it) above; the swing arm
// "rear_sus" from its pivot to the rear wheel ("rear_sus2" at the hub); a
// gun on a post behind the rider ("gun"). The physics kit carries it on
// four wheels 0.6 apart, the model shows the two.
constexpr float kBikeWheelRadius = 0.38f;
constexpr float kBikeFrontZ = 0.95f;
constexpr float kBikeRearZ = -0.85f;
constexpr float kBikeForkTop = 1.02f;
constexpr float kBikeSwingPivot[3] = {0.0f, 0.55f, -0.2f};
constexpr float kBikeTrack = 0.3f;  // each ray wheel's side offset
constexpr float kBikeMass = 300.0f;
constexpr float kBikeFrameY = 0.75f;
constexpr float kBikeGunAt[3] = {0.0f, 1.32f, -0.5f};

std::vector<uint8_t> BikeModelArchive() {
    VehicleBoxModel model({u"Paint", u"Tyre", u"Steel", u"Lamp", u"Seat"});
    model.Materials({kCarsRed, kCarsDark, kCarsSteel, kCarsLamp, kCarsDark});
    model.RootBox({0.6f, 0.8f, 1.4f}, 0.8f);
    // Frame rail, tank, seat, engine block and exhaust on the root.
    const float rail[3] = {0.05f, 0.05f, 0.75f}, railAt[3] = {0.0f, kBikeFrameY, 0.2f};
    model.Box(0, rail, railAt, 2);
    const float tank[3] = {0.2f, 0.13f, 0.3f}, tankAt[3] = {0.0f, 0.95f, 0.4f};
    model.Box(0, tank, tankAt, 0);
    const float seat[3] = {0.17f, 0.05f, 0.35f}, seatAt[3] = {0.0f, 0.93f, -0.22f};
    model.Box(0, seat, seatAt, 4);
    const float engine[3] = {0.2f, 0.17f, 0.24f}, engineAt[3] = {0.0f, 0.55f, 0.2f};
    model.Box(0, engine, engineAt, 2);
    const float exhaust[3] = {0.04f, 0.04f, 0.45f}, exhaustAt[3] = {-0.2f, 0.45f, -0.35f};
    model.Box(0, exhaust, exhaustAt, 2);
    const float fender[3] = {0.1f, 0.02f, 0.3f}, fenderAt[3] = {0.0f, 0.88f, kBikeRearZ + 0.05f};
    model.Box(0, fender, fenderAt, 0);
    const float post[3] = {0.03f, 0.22f, 0.03f}, postAt[3] = {0.0f, 1.08f, kBikeGunAt[2]};
    model.Box(0, post, postAt, 2);

    const float forkTop[3] = {0.0f, kBikeForkTop, kBikeFrontZ};
    const int32_t fork = model.Node(0, u"front_sus", forkTop);
    const float leg[3] = {0.03f, 0.3f, 0.03f};
    for (const float x : {0.1f, -0.1f}) {
        const float at[3] = {x, -0.32f, 0.0f};
        model.Box(fork, leg, at, 2);
    }
    const float forkToWheel[3] = {0.0f, kBikeWheelRadius - kBikeForkTop, 0.0f};
    const int32_t front = model.Node(fork, u"front_tire", forkToWheel);
    const float tyre[3] = {0.07f, kBikeWheelRadius, kBikeWheelRadius};
    const float hub[3] = {0.09f, 0.12f, 0.12f};
    const float centre[3] = {0.0f, 0.0f, 0.0f};
    model.Box(front, tyre, centre, 1);
    model.Box(front, hub, centre, 2);
    const float handleAt[3] = {0.0f, 0.14f, -0.08f};
    const int32_t handle = model.Node(fork, u"handle", handleAt);
    const float bar[3] = {0.38f, 0.025f, 0.025f};
    model.Box(handle, bar, centre, 2);
    const float grip[3] = {0.06f, 0.035f, 0.035f};
    for (const float x : {0.34f, -0.34f}) {
        const float at[3] = {x, 0.0f, 0.0f};
        model.Box(handle, grip, at, 4);
    }
    const float lamp[3] = {0.09f, 0.08f, 0.04f}, lampAt[3] = {0.0f, -0.08f, 0.16f};
    model.Box(handle, lamp, lampAt, 3);

    const int32_t arm = model.Node(0, u"rear_sus", kBikeSwingPivot);
    const float armLength = std::sqrt((kBikeSwingPivot[2] - kBikeRearZ) * (kBikeSwingPivot[2] - kBikeRearZ) +
                                      (kBikeSwingPivot[1] - kBikeWheelRadius) * (kBikeSwingPivot[1] - kBikeWheelRadius));
    for (const float x : {0.1f, -0.1f}) {
        const float half[3] = {0.03f, 0.04f, 0.5f * armLength};
        const float at[3] = {x, 0.0f, -0.5f * armLength};
        model.Box(arm, half, at, 2);
    }
    const float hubAt[3] = {0.0f, kBikeWheelRadius - kBikeSwingPivot[1], kBikeRearZ - kBikeSwingPivot[2]};
    const int32_t armEnd = model.Node(arm, u"rear_sus2", hubAt);
    const float axle[3] = {0.12f, 0.03f, 0.03f};
    model.Box(armEnd, axle, centre, 2);
    const float rearAt[3] = {0.0f, kBikeWheelRadius, kBikeRearZ};
    const int32_t rear = model.Node(0, u"rear_tire", rearAt);
    model.Box(rear, tyre, centre, 1);
    model.Box(rear, hub, centre, 2);

    const int32_t gun = model.Node(0, u"gun", kBikeGunAt);
    const float receiver[3] = {0.08f, 0.08f, 0.2f};
    model.Box(gun, receiver, centre, 2);
    const float barrel[3] = {0.03f, 0.03f, 0.4f}, barrelAt[3] = {0.0f, 0.02f, 0.55f};
    model.Box(gun, barrel, barrelAt, 1);
    return model.Archive(u"Bike.mdb");
}

std::vector<uint8_t> BikeRagdoll() {
    datakit::RagdollSpec spec;
    datakit::RagdollBoneSpec frame;
    frame.name = "frame";
    frame.from[1] = frame.to[1] = kBikeFrameY;
    frame.from[2] = -0.55f;
    frame.to[2] = 0.6f;
    frame.radius = 0.28f;
    frame.mass = kBikeMass;
    spec.bones.push_back(frame);
    return datakit::WriteRagdollCollisionFile(spec);
}

std::vector<uint8_t> BikeRagdollBinding() {
    datakit::RagdollBinding binding;
    binding.AddBone(u"Root", u"frame", 2.0f * kBikeFrameY);
    return binding.Write(datakit::Endian::Big);
}

// The rider gets on from the left and stands on the pegs, the gunner from
// the right onto the rack behind the gun; both are seen (the Vuduvi's
// stance), the rider from behind the bike, the gunner over the gun.
std::vector<uint8_t> BikeBundle() {
    const std::vector<uint8_t> shown =
        VehicleBlock({{u"DispCharacter", TpoNode::Int(1)}, {u"Animation", TpoNode::String(u"assault_stand")}});
    return LocatorBundle({
        {u"center", u"Root", {0.0f, kBikeFrameY, 0.0f}, 0.0f, {}},
        {u"enter_rider", u"Root", {1.2f, 0.0f, 0.1f}, 1.0f, {}},
        {u"ride_rider", u"Root", {0.0f, 0.32f, -0.12f}, 0.0f, shown},
        {u"camera_rider", u"Root", {0.0f, 2.6f, -6.0f}, 0.0f, ChaseCamera(u"look_rider")},
        {u"look_rider", u"Root", {0.0f, 1.4f, 2.0f}, 0.0f, {}},
        {u"enter_gunner", u"Root", {-1.2f, 0.0f, -0.8f}, 1.0f, {}},
        {u"ride_gunner", u"Root", {0.0f, 0.45f, -0.95f}, 0.0f, shown},
        {u"camera_gunner", u"gun", {0.0f, 1.4f, -4.5f}, 0.0f, ChaseCamera(u"look_gunner")},
        {u"look_gunner", u"gun", {0.0f, 0.3f, 4.0f}, 0.0f, {}},
        {u"light", u"handle", {0.0f, -0.08f, 0.2f}, 0.0f, {}},
    });
}

std::vector<uint8_t> BikeParameters() {
    datakit::TpoWriter writer;
    AddCarsObjectKeys(writer, u"VehicleBike", u"Bike", 600.0f, BikeBundle(), BikeRagdollBinding(),
                      {VehicleSeatEntry(u"enter_rider", u"ride_rider", u"camera_rider", u"Vehicle_Driver", 0),
                       VehicleSeatEntry(u"enter_gunner", u"ride_gunner", u"camera_gunner", u"Vehicle_Gunner", 1)},
                      0.8f);
    // The gun on its post, worked from the gunner's seat.
    writer.Add(u"vehicle_weapon_setting", TpoNode::Array({TpoNode::Array({TpoNode::String(u"gun"), TpoNode::Int(1)})}));
    // Full lock at a standstill, 0.4 of it from 20 units a second on.
    writer.Add(u"motorbike_steering_speed", TpoNode::Array({VehicleFloats({20.0f, 0.4f})}));
    // The gun 120 degrees either way, 10 down to 40 up.
    writer.Add(u"bike_gun_ctrl", VehicleFloats({-120.0f, 120.0f, -10.0f, 40.0f}));
    writer.Add(u"spotlight", TpoNode::Array({TpoNode::String(u"light"), TpoNode::Float(0.45f), TpoNode::Float(30.0f),
                                             VehicleFloats({1.0f, 0.95f, 0.8f})}));
    writer.Add(u"bike_contact_damage_scale", TpoNode::Float(0.02f));
    writer.Add(u"car_se_table", CarsSoundTable(u"bike_engine_idle", u"bike_engine", u"bike_gun_motor"));
    writer.Add(u"vehicle_dead_effect", CarsDeadEffect({u"Root"}, u"Root", 8.0f));
    writer.Add(u"submerge_height", TpoNode::Float(0.9f));
    // [1] friction, slip angle, top speed 30, torque 260; [2] the gun: the
    // tank's machine gun, its aim recoil making it jump, 90 degrees a second.
    writer.Add(u"mission_setup",
               TpoNode::Array({VehicleFloats({1.0f, 1.0f}), VehicleFloats({1.7f, 0.0f, 30.0f, 260.0f}),
                               TpoNode::Array({TpoNode::String(u"app:/object/TankMachineGun.tpo"),
                                               TpoNode::Array({TpoNode::String(u"AimRecoil"),
                                                               VehicleFloats({0.01f, 0.02f})}),
                                               VehicleFloats({90.0f, 0.25f, 0.2f})})}));
    // Stiff springs on the narrow stance keep it upright.
    writer.Add(u"bike_suspension", VehicleFloats({0.45f, 0.15f, 70.0f, 6.0f, 6.0f, 0.1f}));
    writer.Add(u"bike_tire_brake", VehicleFloats({700.0f, 0.9f}));
    const float left[3] = {kBikeTrack, 0.0f, 0.0f};
    const float none[3] = {0.0f, 0.0f, 0.0f};
    const float frontRight[3] = {-kBikeTrack, kBikeWheelRadius, kBikeFrontZ};
    const float rearRight[3] = {-kBikeTrack, kBikeWheelRadius, kBikeRearZ};
    std::vector<TpoNode> tires = {
        CarsTire(u"front_tire", none, 0, 1.7f, left, true, false, 0.0f, u"bike_suspension", u"bike_tire_brake"),
        CarsTire(u"rear_tire", none, 1, 1.7f, left, false, true, 0.5f, u"bike_suspension", u"bike_tire_brake"),
        CarsTire(nullptr, frontRight, 0, 1.7f, none, true, false, 0.0f, u"bike_suspension", u"bike_tire_brake"),
        CarsTire(nullptr, rearRight, 1, 1.7f, none, false, true, 0.5f, u"bike_suspension", u"bike_tire_brake")};
    const std::vector<TpoNode> dust = {TpoNode::Array({TpoNode::String(u"front_tire"), TpoNode::String(u"L")}),
                                       TpoNode::Array({TpoNode::String(u"rear_tire"), TpoNode::String(u"L")})};
    AddCarsDrive(writer, kBikeMass, -0.45f, 30.0f, 260.0f, tires, dust, 1.5f);
    return writer.Write(datakit::Endian::Big);
}

std::vector<uint8_t> VehicleBytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

}  // namespace

std::string VehicleBatch() {
    return "REM The sample armoured car on the open test grid, the Vuduvi facing its\r\n"
           "REM driver's door: walk forward up to the door and press E (the\r\n"
           "REM pad's ride button) there to take the driver's seat and look\r\n"
           "REM from behind the car; W (the left stick) drives it, S brakes and\r\n"
           "REM reverses, A and D steer; press E again to get out beside it. The\r\n"
           "REM right side takes the gunner. In the driver's seat the mouse (the\r\n"
           "REM pad's right stick) turns the turret, its motor humming and\r\n"
           "REM knocking when it stops, and the fire button (the right trigger)\r\n"
           "REM fires the cannon, which kicks the car back. The console line\r\n"
           "REM vehicle_destroy wrecks the car: a burst, flames, a second burst\r\n"
           "REM that throws the turret off, and the wreck goes.\r\n"
           "build_vehicle_test_scene\r\n"
           "player -5 0 6.6 1.5707964\r\n"
           "vehicle SampleVehicle.tpo 2 0 6 0\r\n";
}

std::string TankBatch() {
    return "REM The sample tank on the open test grid, the Vuduvi facing its\r\n"
           "REM driver's door in its right side, giant ants far to his left. Walk\r\n"
           "REM forward up to the door and press E (the pad's ride button) to take\r\n"
           "REM the driver's seat; W\r\n"
           "REM and S (the left stick) drive it ahead and back on its two tracks,\r\n"
           "REM A and D turn it, on the spot when standing. The mouse (the right\r\n"
           "REM stick) turns the turret; the fire button (the right trigger)\r\n"
           "REM fires the cannon, which kicks the hull, and the second fire\r\n"
           "REM button (the left trigger) the machine gun. E again gets out. The\r\n"
           "REM console line vehicle_destroy wrecks it: the rider gets out, it\r\n"
           "REM bursts, burns, throws its turret off and goes.\r\n"
           "build_vehicle_test_scene\r\n"
           "player -5 0 8.8 1.5707964\r\n"
           "vehicle Tank301.tpo 2.6 0 8 0\r\n"
           "enemy_group GiantAnt.tpo -10 0 80 3.1415927 3\r\n";
}

std::string TanksBatch() {
    return "REM The tank variants on the open test grid, giant ants far away:\r\n"
           "REM the Vuduvi facing the driver's door of the dark grey-green 403 (a\r\n"
           "REM second turret on its front, the recoil cylinder under its\r\n"
           "REM barrel), beyond it the sand 404 (a long barrel, a second turret\r\n"
           "REM at the back; it breaks what it drives into), behind him the\r\n"
           "REM rocket vehicle (a launcher pod in its frame on the turret).\r\n"
           "REM Walk forward up to the 403's door and press E (the pad's ride\r\n"
           "REM button) to drive it as the tank; by a 403's or 404's left\r\n"
           "REM side a gunner takes the second turret (the mouse turns it, the\r\n"
           "REM fire button fires its gun). The rocket vehicle's launcher locks\r\n"
           "REM the ants in front of it by itself and fires four homing rockets.\r\n"
           "build_vehicle_test_scene\r\n"
           "player -5 0 8.8 1.5707964\r\n"
           "vehicle Tank403.tpo 2.6 0 8 0\r\n"
           "vehicle Tank404.tpo 10 0 8 0\r\n"
           "vehicle TankRocket.tpo -13 0 8 0\r\n"
           "enemy_group GiantAnt.tpo -10 0 90 3.1415927 3\r\n";
}

std::string RescueBatch() {
    return "REM The white rescue vehicle on the open test grid, the Vuduvi facing\r\n"
           "REM its driver's door in its right side. Walk forward up to it and\r\n"
           "REM press E (the pad's ride button) to drive it: W/A/S/D (the left stick)\r\n"
           "REM as the tank. Driven, its signal light on the roof turns and\r\n"
           "REM pulses red and its siren sounds; a wounded passenger in its rear\r\n"
           "REM seats is healed from its supply (1500 in heals of 100), shown as\r\n"
           "REM its count.\r\n"
           "build_vehicle_test_scene\r\n"
           "player -5 0 8.8 1.5707964\r\n"
           "vehicle RescueTank.tpo 2.6 0 8 0\r\n";
}

std::string CarsBatch() {
    return "REM The wheeled cars on the sample map: the armoured car ahead of the\r\n"
           "REM Vuduvi to his left, the bike ahead to his right, giant ants far\r\n"
           "REM ahead. Walk forward and press E (the pad's ride button) by the\r\n"
           "REM armoured car's right front door to take the wheel: W and S (the\r\n"
           "REM left stick) drive and brake, then reverse, A and D steer, Space\r\n"
           "REM (the pad's A) pulls the handbrake and the tyres squeal; the wheels\r\n"
           "REM throw dust. The mouse (the right stick) turns the turret to its\r\n"
           "REM motor's hum, the fire button (the right trigger) fires the cannon,\r\n"
           "REM which throws the car back. The bike's rider (its left side) steers\r\n"
           "REM less the faster it goes and its headlight shines while he rides;\r\n"
           "REM its gunner (its right side) turns and fires the gun behind him.\r\n"
           "REM With set_player_count 2 typed before this batch a second soldier\r\n"
           "REM (pad 1) comes too and can man the bike's gun.\r\n"
           "map_hup\r\n"
           "map Sample clear\r\n"
           "player -25 1 -110 0\r\n"
           "vehicle Striker.tpo -23 0 -102 0\r\n"
           "vehicle Bike.tpo -29.5 0 -104 0\r\n"
           "enemy_group GiantAnt.tpo -25 0 -30 3.1415927 3\r\n";
}

std::vector<datakit::CpkFileSpec> VehicleEntries() {
    return {
        ArchiveEntry("object", "SampleVehicle.tpo", VehicleParameters()),
        ArchiveEntry("object", "SampleVehicle.rab", VehicleModelArchive()),
        ArchiveEntry("object", "SampleVehicle.hkt", VehicleRagdoll()),
        ArchiveEntry("object", "SampleVehicleCannon.tpo", VehicleCannonParameters()),
        ArchiveEntry("bat", "vehicle.bat", VehicleBytes(VehicleBatch())),
        ArchiveEntry("object", "Tank301.tpo", Tank301Parameters()),
        ArchiveEntry("object", "Tank301.rab", Tank301ModelArchive()),
        ArchiveEntry("object", "Tank301.hkt", Tank301Ragdoll()),
        ArchiveEntry("object", "TankMachineGun.tpo", Tank301MachineGunParameters()),
        ArchiveEntry("bat", "tank.bat", VehicleBytes(TankBatch())),
        ArchiveEntry("object", "Tank403.tpo", TankWithGunnerParameters(u"VehicleTank403", TankKind::k403, 3500.0f)),
        ArchiveEntry("object", "Tank403.rab", Tank301ModelArchive(TankKind::k403)),
        ArchiveEntry("object", "Tank404.tpo", TankWithGunnerParameters(u"VehicleTank404", TankKind::k404, 4000.0f)),
        ArchiveEntry("object", "Tank404.rab", Tank301ModelArchive(TankKind::k404)),
        ArchiveEntry("object", "TankRocket.tpo", TankRocketParameters()),
        ArchiveEntry("object", "TankRocket.rab", Tank301ModelArchive(TankKind::kRocket)),
        ArchiveEntry("object", "TankRocketLauncher.tpo", TankRocketLauncherParameters()),
        ArchiveEntry("bat", "tanks.bat", VehicleBytes(TanksBatch())),
        ArchiveEntry("object", "RescueTank.tpo", RescueTankParameters()),
        ArchiveEntry("object", "RescueTank.rab", Tank301ModelArchive(TankKind::kRescue)),
        ArchiveEntry("bat", "rescue.bat", VehicleBytes(RescueBatch())),
        ArchiveEntry("object", "Striker.tpo", StrikerParameters()),
        ArchiveEntry("object", "Striker.rab", StrikerModelArchive()),
        ArchiveEntry("object", "Striker.hkt", StrikerRagdoll()),
        ArchiveEntry("object", "Bike.tpo", BikeParameters()),
        ArchiveEntry("object", "Bike.rab", BikeModelArchive()),
        ArchiveEntry("object", "Bike.hkt", BikeRagdoll()),
        ArchiveEntry("bat", "cars.bat", VehicleBytes(CarsBatch())),
    };
}

}  // namespace sampledata
