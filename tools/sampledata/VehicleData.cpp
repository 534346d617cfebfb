#include "tools/sampledata/VehicleData.h"

#include "tools/datakit/animation/AnimationWriter.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/datakit/physics/CollisionFileWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/datakit/weapon/WeaponParamWriter.h"
#include "tools/sampledata/ArchiveEntry.h"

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
// The body: two capsules along the hull, side by side.
constexpr float kVehicleBodyRadius = 0.6f;
constexpr float kVehicleBodySide = 0.5f;
constexpr float kVehicleTurretRadius = 0.3f;

TpoNode VehicleFloats(std::initializer_list<float> values) {
    std::vector<TpoNode> out;
    for (float v : values) out.push_back(TpoNode::Float(v));
    return TpoNode::Array(out);
}

std::vector<uint8_t> VehicleBlock(std::vector<std::pair<std::u16string, TpoNode>> keys) {
    datakit::TpoWriter writer;
    for (auto& [key, value] : keys) writer.Add(key, std::move(value));
    return writer.Write(datakit::Endian::Little);
}

// Root; Hull (the hull and the wheels) below it, which the hull's bodies
// carry off when the car is wrecked; Turret on the hull, turned by the
// turret's yaw; Barrel at the turret's front, turned by its pitch. The hull
// and the turret carry their boxes, where the wreck bursts.
std::vector<uint8_t> VehicleModelArchive() {
    datakit::MdbSpec spec;
    spec.names = {u"Root", u"Hull", u"Turret", u"Tyre", u"Barrel"};
    spec.nodes.resize(4);
    spec.nodes[0].name = 0;
    // The node's box, which the instance's bounds and culling follow.
    spec.nodes[0].boxFlag = 1;
    const float box[4] = {1.4f, 1.1f, 2.6f, 0.0f};
    for (int k = 0; k < 3; ++k) spec.nodes[0].halfExtents[k] = box[k];
    spec.nodes[0].centre[1] = 1.1f;
    spec.nodes[1].parent = 0;
    spec.nodes[1].name = 1;
    spec.nodes[1].boxFlag = 1;
    for (int k = 0; k < 3; ++k) spec.nodes[1].halfExtents[k] = kVehicleHull[k];
    spec.nodes[1].centre[1] = kVehicleHullY;
    spec.nodes[2].parent = 1;
    spec.nodes[2].name = 2;
    for (int k = 0; k < 3; ++k) spec.nodes[2].local[12 + k] = kVehicleTurretAt[k];
    spec.nodes[2].boxFlag = 1;
    for (int k = 0; k < 3; ++k) spec.nodes[2].halfExtents[k] = kVehicleTurret[k];
    spec.nodes[2].centre[1] = kVehicleTurret[1];
    spec.nodes[3].parent = 2;
    spec.nodes[3].name = 4;
    for (int k = 0; k < 3; ++k) spec.nodes[3].local[12 + k] = kVehicleBarrelAt[k];
    datakit::LinkMdbNodes(spec.nodes);
    spec.materials = {datakit::LitMaterialSpec(1, kVehicleOlive), datakit::LitMaterialSpec(3, kVehicleTyre)};

    const float hullCentre[3] = {0.0f, kVehicleHullY, 0.0f};
    spec.meshes.push_back(datakit::BoxMeshSpec(1, kVehicleHull, hullCentre, 0));
    const float wheel[3] = {0.15f, 0.4f, 0.4f};
    for (float x : {-1.2f, 1.2f}) {
        for (float z : {-1.3f, 1.3f}) {
            const float at[3] = {x, 0.4f, z};
            spec.meshes.push_back(datakit::BoxMeshSpec(1, wheel, at, 1));
        }
    }
    const float turretAt[3] = {0.0f, kVehicleTurret[1], 0.0f};
    spec.meshes.push_back(datakit::BoxMeshSpec(2, kVehicleTurret, turretAt, 0));
    const float barrel[3] = {0.08f, 0.08f, 0.9f};
    const float barrelAt[3] = {0.0f, 0.0f, 0.9f};
    spec.meshes.push_back(datakit::BoxMeshSpec(3, barrel, barrelAt, 1));
    return datakit::WriteModelArchive({{u"SampleVehicle.mdb", u"Model", datakit::WriteMdb(spec)}});
}

struct VehicleLocator {
    const char16_t* name;
    const char16_t* node;
    float at[3];
    float radius;
    std::vector<uint8_t> block;
};

// The target point first (the centre of the hull), then each seat's points.
std::vector<uint8_t> VehicleBundle() {
    const std::vector<uint8_t> hidden = VehicleBlock({{u"DispCharacter", TpoNode::Int(0)}});
    const std::vector<VehicleLocator> locators = {
        {u"center", u"Root", {0.0f, kVehicleHullY, 0.0f}, 0.0f, {}},
        {u"enter_driver", u"Root", {-1.9f, 0.0f, 0.6f}, 1.0f, {}},
        {u"ride_driver", u"Root", {-0.45f, 1.0f, 0.6f}, 0.0f, hidden},
        {u"camera_driver",
         u"Root",
         {0.0f, 3.2f, -7.5f},
         0.0f,
         VehicleBlock({{u"Type", TpoNode::Int(1)}, {u"LookTarget", TpoNode::String(u"look_driver")}})},
        {u"look_driver", u"Root", {0.0f, 1.6f, 1.5f}, 0.0f, {}},
        {u"enter_gunner", u"Root", {1.9f, 0.0f, -0.6f}, 1.0f, {}},
        {u"ride_gunner", u"Turret", {0.0f, 0.2f, 0.0f}, 0.0f, hidden},
        {u"camera_gunner",
         u"Turret",
         {0.0f, 2.2f, -5.0f},
         0.0f,
         VehicleBlock({{u"Type", TpoNode::Int(1)}, {u"LookTarget", TpoNode::String(u"look_gunner")}})},
        {u"look_gunner", u"Turret", {0.0f, 0.4f, 3.0f}, 0.0f, {}},
    };
    std::vector<datakit::MabLocatorSpec> specs;
    std::vector<datakit::MabLocatorExtraSpec> extras;
    for (const VehicleLocator& l : locators) {
        datakit::MabLocatorSpec spec;
        spec.name = l.name;
        spec.node = l.node;
        for (int k = 0; k < 3; ++k) spec.translation[k] = l.at[k];
        specs.push_back(spec);
        extras.push_back({l.radius, l.block});
    }
    return datakit::WriteAnimationEventBundle({}, datakit::Endian::Little, specs, extras);
}

// Two capsules along the hull, side by side, the right one joined stiffly to
// the left; the turret as a capsule along its length, joined to the hull,
// which the wreck's second burst tears loose.
std::vector<uint8_t> VehicleRagdoll() {
    datakit::RagdollSpec spec;
    for (float x : {-kVehicleBodySide, kVehicleBodySide}) {
        datakit::RagdollBoneSpec bone;
        bone.name = x < 0.0f ? "hull_l" : "hull_r";
        bone.from[0] = bone.to[0] = x;
        bone.from[1] = bone.to[1] = kVehicleHullY;
        bone.from[2] = -(kVehicleHull[2] - kVehicleBodyRadius);
        bone.to[2] = kVehicleHull[2] - kVehicleBodyRadius;
        bone.radius = kVehicleBodyRadius;
        bone.mass = 800.0f;
        if (x > 0.0f) {
            bone.parent = 0;
            bone.coneAngle = 0.0f;
            bone.twist = 0.0f;
        }
        spec.bones.push_back(bone);
    }
    datakit::RagdollBoneSpec turret;
    turret.name = "turret";
    turret.from[1] = turret.to[1] = kVehicleTurretAt[1] + kVehicleTurret[1];
    turret.from[2] = kVehicleTurretAt[2] - kVehicleTurret[2] + kVehicleTurretRadius;
    turret.to[2] = kVehicleTurretAt[2] + kVehicleTurret[2] - kVehicleTurretRadius;
    turret.radius = kVehicleTurretRadius;
    turret.mass = 300.0f;
    turret.parent = 0;
    turret.coneAngle = 0.05f;
    turret.twist = 0.05f;
    spec.bones.push_back(turret);
    return datakit::WriteRagdollCollisionFile(spec);
}

// Each body placed on its node: the hull's two on Hull, the turret's on
// Turret; wrecked, the hull_l body carries Hull and the turret Turret.
std::vector<uint8_t> VehicleRagdollBinding() {
    std::vector<TpoNode> from;
    for (const char16_t* body : {u"hull_l", u"hull_r"}) {
        const float x = body[5] == u'l' ? -kVehicleBodySide : kVehicleBodySide;
        from.push_back(TpoNode::Array({TpoNode::Array({TpoNode::String(u"Hull"), TpoNode::String(body)}),
                                       VehicleFloats({x, kVehicleHullY, 0.0f}), VehicleFloats({0.0f, 0.0f, 0.0f})}));
    }
    from.push_back(TpoNode::Array({TpoNode::Array({TpoNode::String(u"Turret"), TpoNode::String(u"turret")}),
                                   VehicleFloats({0.0f, kVehicleTurret[1], 0.0f}), VehicleFloats({0.0f, 0.0f, 0.0f})}));
    datakit::TpoWriter writer;
    writer.Add(u"ragdoll_from_animation", TpoNode::Array(from));
    writer.Add(u"animation_from_ragdoll",
               TpoNode::Array({TpoNode::Array({TpoNode::Array({TpoNode::String(u"hull_l"), TpoNode::String(u"Hull")}),
                                               VehicleFloats({kVehicleBodySide, -kVehicleHullY, 0.0f, 7.0f}),
                                               VehicleFloats({0.0f, 0.0f, 0.0f, 1.0f})}),
                               TpoNode::Array({TpoNode::Array({TpoNode::String(u"turret"), TpoNode::String(u"Turret")}),
                                               VehicleFloats({0.0f, -kVehicleTurret[1], 0.0f, 7.0f}),
                                               VehicleFloats({0.0f, 0.0f, 0.0f, 1.0f})})}));
    return writer.Write(datakit::Endian::Big);
}

TpoNode VehicleSeatEntry(const char16_t* enter, const char16_t* ride, const char16_t* camera, const char16_t* text,
                         int32_t scheme) {
    return TpoNode::Array({TpoNode::String(enter), TpoNode::String(ride),
                           TpoNode::Array({TpoNode::String(camera), TpoNode::Float(0.15f), TpoNode::Float(0.2f)}),
                           TpoNode::String(text), TpoNode::Int(1), TpoNode::Int(scheme)});
}

// The turret's cannon: slow shells that burst where they hit, five a second
// at most, their boom the vehicle cannon's preset; its recoil kicks the
// turret (an aim recoil, set on the car's weapon node).
std::vector<uint8_t> VehicleCannonParameters() {
    datakit::WeaponParamWriter writer;
    writer.Set(u"name", TpoNode::Array({TpoNode::String(u"SampleCannon"), TpoNode::String(u"SampleCannon"),
                                        TpoNode::String(u"SampleCannon")}));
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
// turret loose, and two to three seconds before the wreck goes.
TpoNode VehicleDeadEffect() {
    auto names = [](std::initializer_list<const char16_t*> list) {
        std::vector<TpoNode> out;
        for (const char16_t* n : list) out.push_back(TpoNode::String(n));
        return TpoNode::Array({TpoNode::Array(out)});
    };
    return TpoNode::Array({
        TpoNode::Array({VehicleFloats({1.2f, 0.8f}), names({u"Hull", u"Turret"})}),
        TpoNode::Array({VehicleFloats({0.1f, 0.5f}), TpoNode::Int(0), VehicleFloats({3.0f, 4.0f})}),
        TpoNode::Array({VehicleFloats({1.5f, 1.2f}), names({u"Hull"}),
                        TpoNode::Array({TpoNode::Array({TpoNode::String(u"Turret"), TpoNode::Int(2)})}),
                        TpoNode::Float(14.0f)}),
        TpoNode::Array({TpoNode::Float(2.0f), TpoNode::Float(3.0f)}),
    });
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
                                           TpoNode::Data(VehicleRagdollBinding())}));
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
    std::vector<TpoNode> rows;
    for (const char16_t* row : {u"vehicle_engine_idle", u"vehicle_engine_drive", u"vehicle_track", u"vehicle_hit_light",
                                u"vehicle_hit_heavy", u"vehicle_wreck_blast", u"vehicle_wreck_fire",
                                u"vehicle_wreck_blast2", u"vehicle_door_in", u"vehicle_door_out", u"vehicle_wade",
                                u"vehicle_water_exit", u"vehicle_splash", u"turret_motor", u"turret_motor_stop"})
        rows.push_back(TpoNode::String(row));
    writer.Add(u"tank_se_table", TpoNode::Array(rows));
    writer.Add(u"tank_se_damage_scaling", VehicleFloats({0.4f, 1.0f, 0.8f, 1.2f}));
    writer.Add(u"vehicle_dead_effect", VehicleDeadEffect());
    writer.Add(u"vehicle_damage_effect", TpoNode::Array({TpoNode::Float(1.5f), TpoNode::Int(-1)}));
    writer.Add(u"vehicle_setup", TpoNode::Array({TpoNode::Float(1500.0f), TpoNode::Float(1.0f)}));
    // [0] durability and power factors; [1] the drive values a tank class
    // reads (friction, top speed, traction, turn speed, turn traction,
    // lean); [2] the cannon: its file, its aim recoil (pitch and yaw kick),
    // the turret's 60 degrees a second with its rise and fall.
    writer.Add(u"mission_setup",
               TpoNode::Array({VehicleFloats({1.0f, 1.0f}), VehicleFloats({1.0f, 12.0f, 0.1f, 1.2f, 0.1f, 0.0f}),
                               TpoNode::Array({TpoNode::Array(
                                   {TpoNode::String(u"app:/object/SampleVehicleCannon.tpo"),
                                    TpoNode::Array({TpoNode::String(u"AimRecoil"), VehicleFloats({0.05f, 0.04f})}),
                                    VehicleFloats({60.0f, 0.2f, 0.15f})})})}));
    return writer.Write(datakit::Endian::Big);
}

std::vector<uint8_t> VehicleBytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

}  // namespace

std::string VehicleBatch() {
    return "REM The sample armoured car on the open test grid, ahead of the Vuduvi\r\n"
           "REM to his right: walk forward along its left side and press E (the\r\n"
           "REM pad's ride button) by its door to take the driver's seat and look\r\n"
           "REM from behind the car; press it again to get out beside it. The\r\n"
           "REM right side takes the gunner. In the driver's seat the mouse (the\r\n"
           "REM pad's right stick) turns the turret, its motor humming and\r\n"
           "REM knocking when it stops, and the fire button (the right trigger)\r\n"
           "REM fires the cannon, which kicks the barrel up. The console line\r\n"
           "REM vehicle_destroy wrecks the car: a burst, flames, a second burst\r\n"
           "REM that throws the turret off, and the wreck goes.\r\n"
           "build_vehicle_test_scene\r\n"
           "player 0 0 0 0\r\n"
           "vehicle SampleVehicle.tpo 2 0 6 0\r\n";
}

std::vector<datakit::CpkFileSpec> VehicleEntries() {
    return {
        ArchiveEntry("object", "SampleVehicle.tpo", VehicleParameters()),
        ArchiveEntry("object", "SampleVehicle.rab", VehicleModelArchive()),
        ArchiveEntry("object", "SampleVehicle.hkt", VehicleRagdoll()),
        ArchiveEntry("object", "SampleVehicleCannon.tpo", VehicleCannonParameters()),
        ArchiveEntry("bat", "vehicle.bat", VehicleBytes(VehicleBatch())),
    };
}

}  // namespace sampledata
