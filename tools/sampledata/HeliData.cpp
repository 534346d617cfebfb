#include "tools/sampledata/HeliData.h"

#include <array>

#include "tools/datakit/animation/AnimationWriter.h"

#include "tools/datakit/physics/CollisionFileWriter.h"
#include "tools/datakit/physics/RagdollBindingWriter.h"
#include "tools/sampledata/ArchiveEntry.h"
#include "tools/sampledata/InsectShapes.h"
#include "tools/sampledata/VehicleModelKit.h"

namespace sampledata {

namespace {

using datakit::TpoNode;

constexpr float kHeliOlive[4] = {0.3f, 0.36f, 0.22f, 1.0f};
constexpr float kHeliGrey[4] = {0.24f, 0.26f, 0.28f, 1.0f};
constexpr float kHeliDark[4] = {0.07f, 0.07f, 0.07f, 1.0f};
constexpr float kHeliGlass[4] = {0.25f, 0.4f, 0.5f, 1.0f};
constexpr float kHeli410Sand[4] = {0.55f, 0.48f, 0.33f, 1.0f};
constexpr float kHeliSteel[4] = {0.45f, 0.46f, 0.48f, 1.0f};
// The fuselage's centre above the ground (the root, where the skids
// stand), the rotor's hub, the blades' reach. World units.
constexpr float kHeliBodyY = 1.35f;
constexpr float kHeliRotorAt[3] = {0.0f, 2.45f, 0.1f};
constexpr float kHeliBlade = 4.2f;
// One turn of the rotor (and of the 409's barrels) in steps at spin 1.
constexpr float kHeliRevolution = 12.0f;
constexpr float kHeliTwoPi = 6.2831855f;

// The parts both helicopters share: the cabin with its canopy, the tail
// boom with its fin and tail rotor, the mast and the rotor "rotor" whose
// four blades are its children, the reference node "mdl" on the ground and
// the ragdoll's node "body". Material 0 the paint, 1 dark, 2 glass, 3 steel.
void HeliAirframe(VehicleBoxModel& model, float cabinHalfWidth) {
    model.RootBox({2.5f, 1.6f, 5.0f}, 1.6f);
    const float cabin[3] = {cabinHalfWidth, 0.75f, 1.7f}, cabinAt[3] = {0.0f, kHeliBodyY, 0.2f};
    model.Box(0, cabin, cabinAt, 0);
    const float nose[3] = {cabinHalfWidth * 0.8f, 0.5f, 0.45f}, noseAt[3] = {0.0f, kHeliBodyY - 0.1f, 2.3f};
    model.Box(0, nose, noseAt, 0);
    const float canopy[3] = {cabinHalfWidth * 0.85f, 0.35f, 0.5f}, canopyAt[3] = {0.0f, kHeliBodyY + 0.45f, 1.75f};
    model.Box(0, canopy, canopyAt, 2);
    const float boom[3] = {0.22f, 0.22f, 2.4f}, boomAt[3] = {0.0f, kHeliBodyY + 0.3f, -3.6f};
    model.Box(0, boom, boomAt, 0);
    const float fin[3] = {0.05f, 0.45f, 0.35f}, finAt[3] = {0.0f, kHeliBodyY + 0.75f, -5.8f};
    model.Box(0, fin, finAt, 0);
    const float tailRotor[3] = {0.03f, 0.5f, 0.07f}, tailRotorAt[3] = {-0.12f, kHeliBodyY + 0.8f, -5.75f};
    model.Box(0, tailRotor, tailRotorAt, 1);
    const float tailRotor2[3] = {0.03f, 0.07f, 0.5f};
    model.Box(0, tailRotor2, tailRotorAt, 1);
    const float mast[3] = {0.12f, 0.3f, 0.12f}, mastAt[3] = {0.0f, kHeliRotorAt[1] - 0.3f, kHeliRotorAt[2]};
    model.Box(0, mast, mastAt, 3);
    const int32_t rotor = model.Node(0, u"rotor", kHeliRotorAt);
    const float disc[3] = {kHeliBlade + 0.3f, 0.01f, kHeliBlade + 0.3f};
    model.NodeExtents(rotor, disc);
    const float hub[3] = {0.3f, 0.1f, 0.3f}, centre[3] = {0.0f, 0.0f, 0.0f};
    model.Box(rotor, hub, centre, 1);
    // Four blades, each a child node of the rotor: along +z, +x, -z, -x.
    const float along[4][2] = {{0.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, -1.0f}, {-1.0f, 0.0f}};
    const char16_t* names[4] = {u"blade_0", u"blade_1", u"blade_2", u"blade_3"};
    for (int i = 0; i < 4; ++i) {
        const int32_t blade = model.Node(rotor, names[i], centre);
        const float half[3] = {along[i][0] != 0.0f ? kHeliBlade * 0.5f : 0.13f, 0.03f,
                               along[i][1] != 0.0f ? kHeliBlade * 0.5f : 0.13f};
        const float at[3] = {along[i][0] * (kHeliBlade * 0.5f + 0.25f), 0.0f, along[i][1] * (kHeliBlade * 0.5f + 0.25f)};
        model.Box(blade, half, at, 1);
    }
    const float ground[3] = {0.0f, 0.0f, 0.0f};
    model.Node(0, u"mdl", ground);
    const float bodyAt[3] = {0.0f, kHeliBodyY, 0.0f};
    model.Node(0, u"body", bodyAt);
}

// Skids: two long runners on struts.
void HeliSkids(VehicleBoxModel& model) {
    const float runner[3] = {0.06f, 0.06f, 1.7f}, strut[3] = {0.05f, 0.3f, 0.05f};
    for (const float x : {0.95f, -0.95f}) {
        const float at[3] = {x, 0.06f, 0.3f};
        model.Box(0, runner, at, 3);
        for (const float z : {1.1f, -0.6f}) {
            const float strutAt[3] = {x * 0.9f, 0.4f, z};
            model.Box(0, strut, strutAt, 3);
        }
    }
}

// A forward gun on its node: receiver and barrel along +z.
void HeliGun(VehicleBoxModel& model, int32_t node) {
    const float receiver[3] = {0.1f, 0.1f, 0.25f}, barrel[3] = {0.035f, 0.035f, 0.45f};
    const float at[3] = {0.0f, 0.0f, 0.0f}, barrelAt[3] = {0.0f, 0.0f, 0.65f};
    model.Box(node, receiver, at, 3);
    model.Box(node, barrel, barrelAt, 1);
}

std::vector<uint8_t> Heli302ModelArchive() {
    VehicleBoxModel model({u"Paint", u"Dark", u"Glass", u"Steel"});
    model.Materials({kHeliOlive, kHeliDark, kHeliGlass, kHeliSteel});
    HeliAirframe(model, 0.85f);
    HeliSkids(model);
    const float left[3] = {1.05f, 0.95f, 1.0f}, right[3] = {-1.05f, 0.95f, 1.0f};
    HeliGun(model, model.Node(0, u"gun_l", left));
    HeliGun(model, model.Node(0, u"gun_r", right));
    const float podAt[3] = {0.0f, 0.55f, 1.6f};
    const int32_t pod = model.Node(0, u"pod", podAt);
    const float tube[3] = {0.16f, 0.16f, 0.5f}, centre[3] = {0.0f, 0.0f, 0.2f};
    model.Box(pod, tube, centre, 0);
    return model.Archive(u"Heli302.mdb");
}

std::vector<uint8_t> Heli409ModelArchive() {
    VehicleBoxModel model({u"Paint", u"Dark", u"Glass", u"Steel"});
    model.Materials({kHeliGrey, kHeliDark, kHeliGlass, kHeliSteel});
    HeliAirframe(model, 0.75f);
    // Stub wings with a rocket pod each side, and three landing wheels.
    const float wing[3] = {1.5f, 0.06f, 0.45f}, wingAt[3] = {0.0f, kHeliBodyY + 0.1f, -0.2f};
    model.Box(0, wing, wingAt, 0);
    const float podAt[3] = {0.0f, 0.85f, 1.2f};
    const int32_t pod = model.Node(0, u"pod", podAt);
    const float tube[3] = {0.18f, 0.18f, 0.55f}, centre[3] = {0.0f, 0.0f, 0.0f};
    for (const float x : {1.35f, -1.35f}) {
        const float at[3] = {x, kHeliBodyY - 0.15f - 0.85f, -0.2f - 1.2f};
        model.Box(pod, tube, at, 1);
    }
    const float wheel[3] = {0.08f, 0.3f, 0.3f}, leg[3] = {0.05f, 0.4f, 0.05f};
    const float wheels[3][3] = {{0.9f, 0.3f, 0.6f}, {-0.9f, 0.3f, 0.6f}, {0.0f, 0.3f, -2.8f}};
    for (const auto& w : wheels) {
        const float at[3] = {w[0], w[1], w[2]};
        model.Box(0, wheel, at, 1);
        const float legAt[3] = {w[0], w[1] + 0.45f, w[2]};
        model.Box(0, leg, legAt, 3);
    }
    // The chin turret: it turns (roll), its cradle tilts, the barrels spin.
    const float turretAt[3] = {0.0f, kHeliBodyY - 0.85f, 2.1f};
    const int32_t roll = model.Node(0, u"balkan_roll", turretAt);
    const float ring[3] = {0.3f, 0.12f, 0.3f};
    model.Box(roll, ring, centre, 1);
    const float tiltAt[3] = {0.0f, -0.2f, 0.0f};
    const int32_t tilt = model.Node(roll, u"balkan_tilt", tiltAt);
    const float cradle[3] = {0.2f, 0.16f, 0.3f};
    model.Box(tilt, cradle, centre, 3);
    const float mainAt[3] = {0.0f, 0.0f, 0.3f};
    const int32_t barrels = model.Node(tilt, u"balkan_main", mainAt);
    const float barrel[3] = {0.03f, 0.03f, 0.6f};
    for (const auto& off : {std::pair{0.07f, 0.0f}, std::pair{-0.07f, 0.0f}, std::pair{0.0f, 0.07f}, std::pair{0.0f, -0.07f}}) {
        const float at[3] = {off.first, off.second, 0.6f};
        model.Box(barrels, barrel, at, 1);
    }
    return model.Archive(u"Heli409.mdb");
}

// The 410 transport: a wider cabin on skids, a side cannon each side on a
// turret "gun_emplacement_l"/"_r" (it turns) whose barrel node
// "canon_barrel_l"/"_r" tilts, and each gunner's camera "gunCam_l"/"_r"
// behind and above his cannon.
std::vector<uint8_t> Heli410ModelArchive() {
    VehicleBoxModel model({u"Paint", u"Dark", u"Glass", u"Steel"});
    model.Materials({kHeli410Sand, kHeliDark, kHeliGlass, kHeliSteel});
    HeliAirframe(model, 1.05f);
    HeliSkids(model);
    const float centre[3] = {0.0f, 0.0f, 0.0f};
    const char16_t* turrets[2] = {u"gun_emplacement_l", u"gun_emplacement_r"};
    const char16_t* barrels[2] = {u"canon_barrel_l", u"canon_barrel_r"};
    const char16_t* cameras[2] = {u"gunCam_l", u"gunCam_r"};
    for (int i = 0; i < 2; ++i) {
        const float x = i == 0 ? 1.3f : -1.3f;
        const float turretAt[3] = {x, kHeliBodyY - 0.1f, 0.6f};
        const int32_t turret = model.Node(0, turrets[i], turretAt);
        const float ring[3] = {0.22f, 0.1f, 0.22f};
        model.Box(turret, ring, centre, 3);
        const int32_t barrel = model.Node(turret, barrels[i], centre);
        const float breech[3] = {0.14f, 0.14f, 0.3f}, tube[3] = {0.06f, 0.06f, 0.7f}, tubeAt[3] = {0.0f, 0.0f, 0.9f};
        model.Box(barrel, breech, centre, 1);
        model.Box(barrel, tube, tubeAt, 1);
        const float cameraAt[3] = {x * 1.2f, kHeliBodyY + 0.9f, -2.2f};
        model.Node(0, cameras[i], cameraAt);
    }
    return model.Archive(u"Heli410.mdb");
}

std::vector<uint8_t> HeliRagdoll() {
    datakit::RagdollSpec spec;
    datakit::RagdollBoneSpec body;
    body.name = "body";
    body.from[2] = -1.6f;
    body.to[2] = 1.6f;
    body.from[1] = body.to[1] = kHeliBodyY;
    body.radius = 0.8f;
    body.mass = 2000.0f;
    spec.bones.push_back(body);
    return datakit::WriteRagdollCollisionFile(spec);
}

std::vector<uint8_t> HeliRagdollBinding() {
    datakit::RagdollBinding binding;
    binding.AddBone(u"body", u"body", 2.0f * kHeliBodyY);
    return binding.Write(datakit::Endian::Big);
}

// The pilot gets in at the right door and sits hidden in the cabin, seen
// from behind and above the tail.
std::vector<uint8_t> HeliBundle() {
    const std::vector<uint8_t> hidden = VehicleBlock({{u"DispCharacter", TpoNode::Int(0)}});
    return LocatorBundle({
        {u"center", u"Root", {0.0f, kHeliBodyY, 0.0f}, 0.0f, {}},
        {u"enter_pilot", u"Root", {-2.0f, 0.0f, 0.6f}, 1.2f, {}},
        {u"ride_pilot", u"Root", {0.0f, kHeliBodyY, 1.2f}, 0.0f, hidden},
        {u"camera_pilot", u"Root", {0.0f, 5.0f, -13.0f}, 0.0f, ChaseCamera(u"look_pilot")},
        {u"look_pilot", u"Root", {0.0f, 1.5f, 4.0f}, 0.0f, {}},
    });
}

// The 410 adds its two gunners: in at the side doors, seated at their
// cannons (seen), each seen from behind and above his cannon.
std::vector<uint8_t> Heli410Bundle() {
    const std::vector<uint8_t> hidden = VehicleBlock({{u"DispCharacter", TpoNode::Int(0)}});
    return LocatorBundle({
        {u"center", u"Root", {0.0f, kHeliBodyY, 0.0f}, 0.0f, {}},
        {u"enter_pilot", u"Root", {-2.2f, 0.0f, 1.2f}, 1.2f, {}},
        {u"ride_pilot", u"Root", {0.0f, kHeliBodyY, 1.2f}, 0.0f, hidden},
        {u"camera_pilot", u"Root", {0.0f, 5.0f, -13.0f}, 0.0f, ChaseCamera(u"look_pilot")},
        {u"look_pilot", u"Root", {0.0f, 1.5f, 4.0f}, 0.0f, {}},
        {u"enter_gunner_l", u"Root", {2.4f, 0.0f, -0.2f}, 1.2f, {}},
        {u"ride_gunner_l", u"Root", {0.9f, kHeliBodyY - 0.6f, 0.0f}, 0.0f, {}},
        {u"camera_gunner_l", u"Root", {3.5f, 3.0f, -6.0f}, 0.0f, ChaseCamera(u"look_gunner_l")},
        {u"look_gunner_l", u"Root", {6.0f, 1.0f, 6.0f}, 0.0f, {}},
        {u"enter_gunner_r", u"Root", {-2.4f, 0.0f, -0.2f}, 1.2f, {}},
        {u"ride_gunner_r", u"Root", {-0.9f, kHeliBodyY - 0.6f, 0.0f}, 0.0f, {}},
        {u"camera_gunner_r", u"Root", {-3.5f, 3.0f, -6.0f}, 0.0f, ChaseCamera(u"look_gunner_r")},
        {u"look_gunner_r", u"Root", {-6.0f, 1.0f, 6.0f}, 0.0f, {}},
    });
}

// Rows 0-15: idle and flying rotor, landing, hits, rotor strike, the
// wreck's break, fire and burst, doors, water, then the variant's two.
TpoNode HeliSoundTable(const char16_t* variant0, const char16_t* variant1) {
    std::vector<TpoNode> rows;
    for (const char16_t* row : {u"heli_rotor_idle", u"heli_rotor", u"heli_landing", u"vehicle_hit_light",
                                u"vehicle_hit_heavy", u"heli_rotor_strike", u"vehicle_wreck_blast2", u"vehicle_wreck_fire",
                                u"vehicle_wreck_blast", u"vehicle_door_in", u"vehicle_door_out", u"vehicle_wade",
                                u"vehicle_water_exit", u"vehicle_splash", variant0, variant1})
        rows.push_back(TpoNode::String(row));
    return TpoNode::Array(rows);
}

// The wreck: the fuselage bursts and is thrown, burns, bursts again, and
// goes after two to three seconds.
TpoNode HeliDeadEffect() {
    const TpoNode body = TpoNode::Array({TpoNode::Array({TpoNode::String(u"body")})});
    const TpoNode loose = TpoNode::Array({TpoNode::Array({TpoNode::String(u"body"), TpoNode::Int(2)})});
    return TpoNode::Array({
        TpoNode::Array({VehicleFloats({1.5f, 1.2f}), body, loose, VehicleFloats({6.0f, 1.0f})}),
        TpoNode::Array({VehicleFloats({0.1f, 0.5f}), TpoNode::Int(0), VehicleFloats({3.0f, 4.0f})}),
        TpoNode::Array({VehicleFloats({1.8f, 1.4f}), body, loose, TpoNode::Float(8.0f)}),
        TpoNode::Array({TpoNode::Float(2.0f), TpoNode::Float(3.0f)}),
    });
}

// What both share: model, ragdoll, seat, body, rotor, flight and sounds.
// Lift 24.5 against gravity 14.7 hovers at spin 0.6; idle is 0.55, so the
// let-go collective sinks it gently.
void HeliCommonKeys(datakit::TpoWriter& writer, const char16_t* cls, const char16_t* name, float durability,
                    TpoNode sounds, const std::vector<uint8_t>& bundle = HeliBundle(),
                    TpoNode seats = TpoNode::Array({VehicleSeatEntry(u"enter_pilot", u"ride_pilot", u"camera_pilot",
                                                                     u"Vehicle_Driver", 0)})) {
    const std::u16string base(name);
    writer.Add(u"xgs_scene_object_class", TpoNode::String(cls));
    writer.Add(u"game_object_durability", TpoNode::Float(durability));
    writer.Add(u"animation_model", TpoNode::Array({TpoNode::Array({TpoNode::String(u"app:/object/" + base + u".rab"),
                                                                   TpoNode::String(base + u".mdb")}),
                                                   TpoNode::String(u"app:/object/" + base + u".cas"),
                                                   TpoNode::Data(bundle)}));
    writer.Add(u"ragdoll",
               TpoNode::Array({TpoNode::String(u"app:/object/" + base + u".hkt"), TpoNode::Data(HeliRagdollBinding())}));
    writer.Add(u"vehicle_riding_position", std::move(seats));
    writer.Add(u"heli_movement", TpoNode::Array({VehicleFloats({0.98f, 24.5f, 0.97f, 1.0f}), VehicleFloats({0.08f, 0.3f, 2.0f})}));
    writer.Add(u"heli_rigid_body", TpoNode::Array({VehicleFloats({0.0f, 1.05f, 0.3f}), VehicleFloats({1.1f, 1.05f, 2.4f}),
                                                   TpoNode::Float(0.8f)}));
    writer.Add(u"heli_roter", TpoNode::Array({TpoNode::Float(1.0f), TpoNode::Float(0.02f), TpoNode::Float(0.02f),
                                              TpoNode::Float(0.55f), TpoNode::Float(2.0f), VehicleFloats({0.15f, 0.3f}),
                                              TpoNode::Float(0.5f)}));
    writer.Add(u"heli_se_table", std::move(sounds));
    writer.Add(u"heli_se_damage_scaling", VehicleFloats({0.4f, 1.0f, 0.8f, 1.2f}));
    writer.Add(u"heli_contact_damage_scale", TpoNode::Float(0.02f));
    writer.Add(u"roter_contact_damage_scale", TpoNode::Float(0.01f));
    // A ring every 0.1 s, quick and wide.
    writer.Add(u"heli_effect_shock_wave", VehicleFloats({0.1f, 0.6f, 3.0f}));
    writer.Add(u"vehicle_dead_effect", HeliDeadEffect());
    // The falling wreck knocks on what it hits.
    writer.Add(u"ragdoll_contact", TpoNode::Array({TpoNode::String(u"vehicle_hit_heavy"), TpoNode::Float(4000.0f),
                                                   TpoNode::Float(0.3f), TpoNode::Float(1.0f), TpoNode::Int(20)}));
    writer.Add(u"submerge_height", TpoNode::Float(2.4f));
    writer.Add(u"vehicle_damage_effect", TpoNode::Array({TpoNode::Float(1.5f), TpoNode::Int(-1)}));
    writer.Add(u"vehicle_setup", TpoNode::Array({TpoNode::Float(durability), TpoNode::Float(1.0f)}));
}

// [1]: 14 units a second at full stick, yaw 1.5 degrees a step, tilt 20
// degrees, half the spin-up on the ground.
TpoNode HeliFlight() { return VehicleFloats({14.0f, 0.03f, 1.5f, 0.08f, 0.5f, 20.0f, 0.06f}); }

std::vector<uint8_t> Heli302Parameters() {
    datakit::TpoWriter writer;
    HeliCommonKeys(writer, u"VehicleHelicopter302", u"Heli302", 1200.0f,
                   HeliSoundTable(u"turret_motor", u"turret_motor_stop"));
    // The two guns and the cannon pod, worked from the pilot's seat.
    writer.Add(u"vehicle_weapon_setting",
               TpoNode::Array({TpoNode::Array({TpoNode::String(u"gun_l"), TpoNode::Int(0)}),
                               TpoNode::Array({TpoNode::String(u"gun_r"), TpoNode::Int(0)}),
                               TpoNode::Array({TpoNode::String(u"pod"), TpoNode::Int(0)})}));
    writer.Add(u"mission_setup",
               TpoNode::Array({VehicleFloats({1.0f, 1.0f}), HeliFlight(),
                               TpoNode::Array({TpoNode::Array({TpoNode::String(u"app:/object/TankMachineGun.tpo")}),
                                               TpoNode::Array({TpoNode::String(u"app:/object/SampleVehicleCannon.tpo")})})}));
    return writer.Write(datakit::Endian::Big);
}

std::vector<uint8_t> Heli409Parameters() {
    datakit::TpoWriter writer;
    HeliCommonKeys(writer, u"VehicleHelicopter409", u"Heli409", 1800.0f,
                   HeliSoundTable(u"heli_gatling_spin", u"turret_motor"));
    writer.Add(u"vehicle_weapon_setting",
               TpoNode::Array({TpoNode::Array({TpoNode::String(u"balkan_main"), TpoNode::Int(0)}),
                               TpoNode::Array({TpoNode::String(u"pod"), TpoNode::Int(0)})}));
    // The turret all round, the barrels from 5 degrees up to 80 down (the
    // limits are negated: a positive tilt points the barrels down).
    writer.Add(u"heli_gatling_ctrl", VehicleFloats({-180.0f, 180.0f, -80.0f, 5.0f}));
    // [2] the gatling (the tank's machine gun) and the cannon pod; [3] lock
    // range 80, aim response 0.15.
    writer.Add(u"mission_setup",
               TpoNode::Array({VehicleFloats({1.0f, 1.0f}), HeliFlight(),
                               TpoNode::Array({TpoNode::Array({TpoNode::String(u"app:/object/TankMachineGun.tpo")}),
                                               TpoNode::Array({TpoNode::String(u"app:/object/SampleVehicleCannon.tpo")})}),
                               VehicleFloats({80.0f, 0.15f})}));
    return writer.Write(datakit::Endian::Big);
}

std::vector<uint8_t> Heli410Parameters() {
    datakit::TpoWriter writer;
    HeliCommonKeys(writer, u"VehicleHelicopter410", u"Heli410", 2200.0f, HeliSoundTable(u"turret_motor", u"turret_motor_stop"),
                   Heli410Bundle(),
                   TpoNode::Array({VehicleSeatEntry(u"enter_pilot", u"ride_pilot", u"camera_pilot", u"Vehicle_Driver", 0),
                                   // The gunners' keys are the pilot's: the mouse aims,
                                   // its left button fires.
                                   VehicleSeatEntry(u"enter_gunner_l", u"ride_gunner_l", u"camera_gunner_l",
                                                    u"Vehicle_Gunner", 0),
                                   VehicleSeatEntry(u"enter_gunner_r", u"ride_gunner_r", u"camera_gunner_r",
                                                    u"Vehicle_Gunner", 0)}));
    // The left cannon worked from seat 1, the right from seat 2.
    writer.Add(u"vehicle_weapon_setting",
               TpoNode::Array({TpoNode::Array({TpoNode::String(u"canon_barrel_l"), TpoNode::Int(1)}),
                               TpoNode::Array({TpoNode::String(u"canon_barrel_r"), TpoNode::Int(2)})}));
    // Each cannon turns 60 degrees either way and tilts 30 up and down.
    writer.Add(u"heli_gatling_ctrl", VehicleFloats({-60.0f, 60.0f, -30.0f, 30.0f}));
    // [2][0] each cannon: the shot kicks the barrel up and aside, the
    // cannon turns 60 degrees a second at full stick.
    writer.Add(u"mission_setup",
               TpoNode::Array({VehicleFloats({1.0f, 1.0f}), HeliFlight(),
                               TpoNode::Array({TpoNode::Array({TpoNode::String(u"app:/object/SampleVehicleCannon.tpo"),
                                                               TpoNode::Array({TpoNode::String(u"AimRecoil"),
                                                                               VehicleFloats({0.02f, 0.02f})}),
                                                               VehicleFloats({60.0f, 0.2f, 0.15f})})})}));
    return writer.Write(datakit::Endian::Big);
}

}  // namespace

// The controller: layer "Main" holds the still "Body"; layer "Roter" plays
// "RoterRoll", one turn of the "rotor" node about its up axis in
// `revolution` frames (none at 0: the layer is then left empty),
// sampled at a phase that grows by "roter_speed" each step, so the rotor
// turns as fast as it spins; the 409's layer "Gatling" plays "GatlingRoll",
// a turn of "balkan_main" about its barrels' axis, at the speed the class
// gives the layer.
std::vector<uint8_t> HeliController(float revolution, bool gatling) {
    datakit::CasSpec spec;
    spec.clips.clips.push_back(InsectClip(u"Body", 60.0f, true, 2));
    spec.sequences.push_back({u"Body", {0}});
    const bool rotorClip = revolution > 0.0f;
    datakit::CanmClipSpec roll = InsectClip(u"RoterRoll", rotorClip ? revolution : kHeliRevolution, true, 13);
    const uint16_t turn = InsectTrack(spec.clips, roll, [](float p) { return std::array<float, 3>{0.0f, kHeliTwoPi * p, 0.0f}; });
    roll.nodes.push_back(datakit::CanmNode(u"rotor", datakit::kCanmNoTrack, turn));
    spec.clips.clips.push_back(roll);
    spec.sequences.push_back({u"RoterRoll", {1}});
    spec.variables = {{u"roter_speed", 0, 0.0f, 0}, {u"roter_up", 0, 0.0f, 0}, {u"roter_phase", 0, 0.0f, 0}};
    // Op 9: phase := phase + roter_speed; op 0: sample the turn at the phase.
    datakit::CasAnimationSpec spin;
    spin.name = u"RoterRoll";
    datakit::CasCommandSpec advance;
    advance.op = 9;
    advance.a[0] = datakit::CasVariable(2);
    advance.a[1] = datakit::CasVariable(2);
    advance.a[2] = datakit::CasVariable(0);
    datakit::CasCommandSpec sample;
    sample.op = 0;
    sample.a[0] = datakit::CasPose(-1, -1);
    sample.a[1] = datakit::CasInt(1);
    sample.a[2] = datakit::CasVariable(2);
    spin.update = datakit::CasCommandList{advance, sample};
    spin.end = datakit::CasEndSequence(1);
    spec.layers.push_back({u"Main", {InsectSequence(u"Body", 0)}});
    spec.layers.push_back({u"Roter", rotorClip ? std::vector<datakit::CasAnimationSpec>{spin}
                                               : std::vector<datakit::CasAnimationSpec>{}});
    if (gatling) {
        datakit::CanmClipSpec barrels = InsectClip(u"GatlingRoll", kHeliRevolution, true, 13);
        const uint16_t roll2 =
            InsectTrack(spec.clips, barrels, [](float p) { return std::array<float, 3>{0.0f, 0.0f, kHeliTwoPi * p}; });
        barrels.nodes.push_back(datakit::CanmNode(u"balkan_main", datakit::kCanmNoTrack, roll2));
        spec.clips.clips.push_back(barrels);
        spec.sequences.push_back({u"GatlingRoll", {2}});
        spec.layers.push_back({u"Gatling", {InsectSequence(u"GatlingRoll", 2)}});
        spec.variables.push_back({u"wheel_ratio", 0, 0.0f, 0});
    }
    spec.variables.push_back({u"body_ratio", 0, 1.0f, 0});
    return datakit::WriteCas(spec);
}

namespace {

std::vector<uint8_t> HeliBytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

}  // namespace

std::string HeliBatch() {
    return "REM The sample helicopters on the sample map: the olive 302 ahead of\r\n"
           "REM the Vuduvi, turned to show him its right door, the grey 409 gunship\r\n"
           "REM further to his left, giant ants far ahead. Walk up to a helicopter's\r\n"
           "REM right door (W alone brings him to the 302's) and\r\n"
           "REM press E (the pad's ride button) to take the pilot's seat: the rotor\r\n"
           "REM spins up to\r\n"
           "REM idle; hold the right mouse button (the left trigger) for the\r\n"
           "REM collective and it lifts off, blowing dust rings on the ground below;\r\n"
           "REM let go and it sinks back to land with a thud. W and S (the left\r\n"
           "REM stick) tilt it ahead and back, A and D sideways, the mouse (the\r\n"
           "REM right stick) turns it. The left button (the right trigger) fires\r\n"
           "REM the 302's two guns, the pad's right shoulder its cannon pod. In the\r\n"
           "REM 409 a red laser sight from the chin turret swings to the nearest\r\n"
           "REM ant below and the fire button spins the gatling up until it fires.\r\n"
           "REM The sand-coloured 410 to his right carries two gunners: its pilot\r\n"
           "REM flies and fires nothing, each side door seats a gunner whose stick\r\n"
           "REM aims his cannon and whose fire button fires it.\r\n"
           "map_hup\r\n"
           "map Sample clear\r\n"
           "player -25 1 -110 0\r\n"
           "vehicle Heli302.tpo -24.4 0 -95 -1.5707964\r\n"
           "vehicle Heli409.tpo -13 0 -105 0\r\n"
           "vehicle Heli410.tpo -37 0 -105 0\r\n"
           "enemy_group GiantAnt.tpo -25 0 -40 3.1415927 3\r\n";
}

std::vector<datakit::CpkFileSpec> HeliEntries() {
    return {
        ArchiveEntry("object", "Heli302.tpo", Heli302Parameters()),
        ArchiveEntry("object", "Heli302.rab", Heli302ModelArchive()),
        ArchiveEntry("object", "Heli302.hkt", HeliRagdoll()),
        ArchiveEntry("object", "Heli302.cas", HeliController(kHeliRevolution, false)),
        ArchiveEntry("object", "Heli409.tpo", Heli409Parameters()),
        ArchiveEntry("object", "Heli409.rab", Heli409ModelArchive()),
        ArchiveEntry("object", "Heli409.hkt", HeliRagdoll()),
        ArchiveEntry("object", "Heli409.cas", HeliController(kHeliRevolution, true)),
        ArchiveEntry("object", "Heli410.tpo", Heli410Parameters()),
        ArchiveEntry("object", "Heli410.rab", Heli410ModelArchive()),
        ArchiveEntry("object", "Heli410.hkt", HeliRagdoll()),
        ArchiveEntry("object", "Heli410.cas", HeliController(kHeliRevolution, false)),
        ArchiveEntry("bat", "heli.bat", HeliBytes(HeliBatch())),
    };
}

}  // namespace sampledata
