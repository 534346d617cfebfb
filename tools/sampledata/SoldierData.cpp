#include "tools/sampledata/SoldierData.h"

#include <string>

#include "animation_physics/animation/CasFormat.h"
#include "tools/datakit/animation/AnimationWriter.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/datakit/physics/CollisionFileWriter.h"
#include "tools/datakit/physics/RagdollBindingWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/datakit/weapon/WeaponParamWriter.h"
#include "tools/sampledata/ArchiveEntry.h"

namespace sampledata {

namespace {

using datakit::TpoNode;

constexpr const char16_t* kSoldierArchive = u"app:/Object/Soldier.rab";
constexpr const char16_t* kSoldierController = u"app:/Object/Soldier.cas";
constexpr const char16_t* kSoldierRagdoll = u"app:/Object/Soldier.hkt";
constexpr const char16_t* kRifleArchive = u"app:/Weapon/Rifle.rab";

TpoNode Floats(std::initializer_list<float> values) {
    std::vector<TpoNode> out;
    for (float v : values) out.push_back(TpoNode::Float(v));
    return TpoNode::Array(out);
}

std::vector<uint8_t> Blob(const std::u16string& key, TpoNode value, datakit::Endian endian) {
    datakit::TpoWriter writer;
    writer.Add(key, std::move(value));
    return writer.Write(endian);
}

// The figure's nodes, depth first: a move node at the origin that the
// clips hold still (no root motion), the ragdoll chain pelvis - chest -
// "kubi" (the neck), the right hand that holds the weapon and the lamp on
// the head. Heights in metres above the model's origin.
struct Node {
    const char16_t* name;
    int32_t parent;
    float local[3];
};
constexpr Node kNodes[] = {
    {u"Root", -1, {0.0f, 0.0f, 0.0f}},     {u"Body", 0, {0.0f, 0.9f, 0.0f}},
    {u"move", 0, {0.0f, 0.0f, 0.0f}},      {u"pelvis", 0, {0.0f, 0.9f, 0.0f}},
    {u"chest", 3, {0.0f, 0.4f, 0.0f}},     {u"kubi", 4, {0.0f, 0.25f, 0.0f}},
    {u"hand_r", 4, {0.25f, 0.0f, 0.35f}},  {u"light_head", 5, {0.0f, 0.2f, 0.12f}},
};
constexpr int32_t kBodyNode = 1;

struct Bone {
    const char* body;
    const char16_t* node;
    float bottom, top;
    int32_t parent;
};
constexpr Bone kBones[] = {{"pelvis", u"pelvis", 0.9f, 1.3f, -1},
                           {"chest", u"chest", 1.3f, 1.55f, 0},
                           {"kubi", u"kubi", 1.55f, 1.8f, 1}};

std::vector<uint8_t> SoldierModel() {
    const float olive[4] = {0.35f, 0.42f, 0.25f, 1.0f};
    datakit::MdbSpec spec = datakit::BoxModelSpec(0.3f, 0.9f, 0.2f, olive);
    // Names 0 and 1 stay the box's ("Root" and the material's "Box").
    spec.names = {u"Root", u"Box"};
    spec.nodes.assign(std::size(kNodes), datakit::MdbNodeSpec{});
    for (size_t i = 0; i < std::size(kNodes); ++i) {
        datakit::MdbNodeSpec& node = spec.nodes[i];
        node.parent = kNodes[i].parent;
        if (i == 0) {
            node.name = 0;
        } else {
            spec.names.emplace_back(kNodes[i].name);
            node.name = static_cast<int32_t>(spec.names.size() - 1);
        }
        node.local[12] = kNodes[i].local[0];
        node.local[13] = kNodes[i].local[1];
        node.local[14] = kNodes[i].local[2];
    }
    datakit::MdbNodeSpec& body = spec.nodes[kBodyNode];
    body.boxFlag = 1;
    body.halfExtents[0] = 0.3f;
    body.halfExtents[1] = 0.9f;
    body.halfExtents[2] = 0.2f;
    datakit::LinkMdbNodes(spec.nodes);
    spec.meshes[0].node = kBodyNode;
    return datakit::WriteMdb(spec);
}

// A long, thin box held along +z, its muzzle 0.6 ahead of its origin.
std::vector<uint8_t> RifleModel() {
    const float steel[4] = {0.2f, 0.2f, 0.22f, 1.0f};
    datakit::MdbSpec spec = datakit::BoxModelSpec(0.04f, 0.06f, 0.45f, steel);
    spec.nodes[0].local[14] = 0.15f;
    return datakit::WriteMdb(spec);
}

datakit::CanmNodeSpec Still(const char16_t* node) {
    datakit::CanmNodeSpec n;
    n.name = node;
    n.tracks[0] = 0;
    return n;
}

datakit::CasAnimationSpec Plays(const std::u16string& name, uint32_t sequence) {
    datakit::CasCommandSpec sample;
    sample.op = xgl::anm::kOpSample;
    sample.a[0] = datakit::CasPose(-1, -1);
    sample.a[1] = datakit::CasInt(static_cast<int32_t>(sequence));
    sample.a[2] = datakit::CasLayerTime();
    datakit::CasAnimationSpec a;
    a.name = name;
    a.update = datakit::CasCommandList{sample};
    a.end = datakit::CasEndSequence(sequence);
    return a;
}

// Clips by sequence: a one-second loop, a short jump clip, the roll and the
// rifle's reload and its finish, in steps.
enum Sequence : uint32_t { kLoop, kShort, kRoll, kReload, kFinish, kSequenceCount };
struct Clip {
    const char16_t* name;
    float length;
};
constexpr Clip kClips[kSequenceCount] = {
    {u"loop", 60.0f}, {u"short", 6.0f}, {u"roll", 30.0f}, {u"reload", 40.0f}, {u"reload_finish", 12.0f}};

constexpr const char16_t* kBaseSuffixes[] = {
    u"stand",        u"turn_step_l",  u"turn_step_r",  u"walk_f",       u"walk_b",      u"walk_l",
    u"walk_r",       u"run_f",        u"run_b",        u"run_l",        u"run_r",       u"cut_back_f",
    u"cut_back_b",   u"cut_back_l",   u"cut_back_r",   u"jump_start",   u"jump_start_f", u"jump_start_b",
    u"jump_start_l", u"jump_start_r", u"jump_up",      u"jump_up_f",    u"jump_up_b",   u"jump_up_l",
    u"jump_up_r",    u"jump_fall",    u"jump_fall_f",  u"jump_fall_b",  u"jump_fall_l", u"jump_fall_r",
    u"jump_land",    u"jump_land_f",  u"jump_land_b",  u"jump_land_l",  u"jump_land_r", u"wake_up_u",
    u"wake_up_d"};
constexpr const char16_t* kPlainNames[] = {u"down",          u"capture_netA", u"capture_netB",
                                           u"capture_netC", u"swim_stay",    u"swim_f"};
constexpr const char16_t* kVariables[] = {u"v_angle",      u"v_turn_speed",      u"v_move_x",
                                          u"v_move_z",     u"v_stand_turn",      u"v_vehicle_angle_s",
                                          u"v_vehicle_angle_v"};

std::vector<uint8_t> SoldierController() {
    datakit::CasSpec spec;
    spec.clips.tracks = {datakit::ConstantTrack(0.0f, 0.0f, 0.0f)};
    for (uint32_t s = 0; s < kSequenceCount; ++s) {
        datakit::CanmClipSpec clip;
        clip.name = kClips[s].name;
        clip.length = kClips[s].length;
        clip.keyInterval = kClips[s].length;
        clip.keyCount = 1;
        clip.nodes = {Still(u"move")};
        spec.clips.clips.push_back(clip);
        spec.sequences.push_back({kClips[s].name, {s}});
    }
    datakit::CasLayerSpec main{u"main", {}};
    for (const char16_t* suffix : kBaseSuffixes) {
        const std::u16string name = std::u16string(u"assault_") + suffix;
        const bool jump = name.find(u"jump") != std::u16string::npos;
        main.animations.push_back(Plays(name, jump ? kShort : kLoop));
    }
    for (const char16_t* plain : kPlainNames) main.animations.push_back(Plays(plain, kLoop));
    main.animations.push_back(Plays(u"dodge", kRoll));
    datakit::CasLayerSpec weapon{u"weapon", {}};
    weapon.animations = {Plays(u"rifle_aim", kLoop),           Plays(u"rifle_change_down", kShort),
                         Plays(u"rifle_change_up", kShort),    Plays(u"rifle_reload", kReload),
                         Plays(u"rifle_reload_finish", kFinish), Plays(u"rifle_fire", kShort)};
    spec.layers = {main, weapon};
    for (const char16_t* v : kVariables) spec.variables.push_back({v, 0, 0.0f, 0});
    spec.variables.push_back({u"v_walk_run_border", 0, 3.0f, 0});
    spec.variables.push_back({u"v_walk_animation_speed", 0, 60.0f, 0});
    spec.variables.push_back({u"v_run_animation_speed", 0, 30.0f, 0});
    spec.variables.push_back({u"v_stand_turn_reset_l", 0, 10.0f, 0});
    spec.variables.push_back({u"v_stand_turn_reset_r", 0, -10.0f, 0});
    spec.variables.push_back({u"v_weapon_grip_ik_target", 2, 0.0f, 0});
    return datakit::WriteCas(spec);
}

// The reload clip tells the weapon of set 0 when the magazine is in; the
// helmet lamp's locator sits on the lamp node.
std::vector<uint8_t> SoldierBundle() {
    const datakit::Endian endian = datakit::Endian::Little;
    return datakit::WriteAnimationEventBundle(
        {{u"reload", {{u"武器", 24.0f, Blob(u"weapon_set", TpoNode::Int(0), endian)}}}}, endian,
        {{u"light_head", u"light_head", 0, {0.0f, 0.0f, 0.05f, 1.0f}, {}}});
}

datakit::RagdollSpec SoldierRagdoll() {
    datakit::RagdollSpec spec;
    for (const Bone& bone : kBones) {
        datakit::RagdollBoneSpec b;
        b.name = bone.body;
        b.from[1] = bone.bottom;
        b.to[1] = bone.top;
        b.radius = 0.15f;
        b.mass = 10.0f;
        b.parent = bone.parent;
        spec.bones.push_back(b);
    }
    return spec;
}

// Every body at the middle of its bone, every node at its body's lower end.
std::vector<uint8_t> RagdollBinding() {
    datakit::RagdollBinding binding;
    for (const Bone& bone : kBones)
        binding.AddBone(bone.node, std::u16string(bone.body, bone.body + std::char_traits<char>::length(bone.body)),
                        bone.top - bone.bottom);
    return binding.Write(datakit::Endian::Big);
}

std::vector<uint8_t> SoldierParameters(const char16_t* className) {
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", TpoNode::String(className));
    writer.Add(u"animation_model",
               TpoNode::Array({TpoNode::Array({TpoNode::String(kSoldierArchive), TpoNode::String(u"Soldier.mdb")}),
                               TpoNode::String(kSoldierController), TpoNode::Data(SoldierBundle())}));
    writer.Add(u"game_object_durability", TpoNode::Float(200.0f));
    // The following camera looks over the right shoulder from behind: the
    // look point at head height beside the neck, the eye 4.5 m back.
    writer.Add(u"game_object_camera_setting",
               TpoNode::Array({Floats({0.5f, 1.6f, 0.0f}), Floats({0.8f, 2.2f, -4.5f}), TpoNode::Int(0),
                               TpoNode::Float(0.5f)}));
    writer.Add(u"human_move_node", TpoNode::String(u"move"));
    writer.Add(u"human_wakeup_node", TpoNode::String(u"pelvis"));
    writer.Add(u"ragdoll", TpoNode::Array({TpoNode::String(kSoldierRagdoll), TpoNode::Data(RagdollBinding())}));
    writer.Add(u"human_se_table", TpoNode::Array({}));
    writer.Add(u"soldier_config", TpoNode::Array({TpoNode::Int(0), TpoNode::Int(0), TpoNode::Float(50.0f)}));
    // The body's colour follows the player's first colour slot.
    writer.Add(u"soldier_color",
               TpoNode::Array({TpoNode::Array(
                   {TpoNode::Array({TpoNode::Array({TpoNode::String(u"Box"), TpoNode::String(u"color")})}),
                    TpoNode::Int(0)})}));
    // One weapon set: weapon 0 on the "weapon" layer, held in the right hand.
    writer.Add(u"soldier_weapon_slot",
               TpoNode::Array({TpoNode::Array({TpoNode::Array({TpoNode::Int(0)}), TpoNode::String(u"weapon"),
                                               TpoNode::String(u"hand_r")})}));
    // One helmet lamp: node, cone angle (radians), range (metres), colour.
    writer.Add(u"soldier_spotlight",
               TpoNode::Array({TpoNode::Array({TpoNode::String(u"light_head"), TpoNode::Float(0.6f),
                                               TpoNode::Float(30.0f), Floats({1.0f, 0.95f, 0.8f})})}));
    return writer.Write(datakit::Endian::Little);
}

std::vector<uint8_t> RifleBundle() {
    const std::vector<datakit::MabLocatorSpec> locators = {
        {u"muzzle", u"Root", 0, {0.0f, 0.02f, 0.6f, 1.0f}, {}},
        {u"grip", u"Root", 0, {0.0f, -0.05f, 0.0f, 1.0f}, {}},
    };
    return datakit::WriteAnimationEventBundle({}, datakit::Endian::Little, locators);
}

std::vector<uint8_t> RifleParameters() {
    datakit::WeaponParamWriter writer;
    writer.Set(u"animation_model",
               TpoNode::Array({TpoNode::Array({TpoNode::String(kRifleArchive), TpoNode::String(u"Rifle.mdb")}),
                               TpoNode::Int(0), TpoNode::Data(RifleBundle())}));
    // The rifle has no clips of its own; its holder keeps the "assault" set.
    writer.Set(u"BaseAnimation", TpoNode::String(u"assault"));
    writer.Set(u"name", TpoNode::Array({TpoNode::String(u"BasicShoot"), TpoNode::String(u"BasicShoot"),
                                        TpoNode::String(u"BasicShoot")}));
    writer.Set(u"AmmoCount", TpoNode::Int(kRifleAmmoCount));
    writer.Set(u"ReloadTime", TpoNode::Int(kRifleReloadTime));
    writer.Set(u"FireInterval", TpoNode::Int(kRifleFireInterval));
    writer.Set(u"Range", TpoNode::Float(300.0f));
    writer.Set(u"AmmoClass", TpoNode::String(u"SolidBullet01"));
    writer.Set(u"AmmoSpeed", TpoNode::Float(10.0f));
    writer.Set(u"AmmoAlive", TpoNode::Int(60));
    writer.Set(u"AmmoDamage", TpoNode::Float(25.0f));
    writer.Set(u"AmmoSize", TpoNode::Float(0.3f));
    writer.Set(u"ChangeAnimation", TpoNode::String(u"rifle_change"));
    writer.Set(u"ReloadAnimation", TpoNode::String(u"rifle_reload"));
    writer.Set(u"AimAnimation", TpoNode::String(u"rifle_aim"));
    // Fire clip on the weapon layer, no hold, upper-body firing, speed 1.
    writer.Set(u"custom_parameter", TpoNode::Array({TpoNode::String(u"rifle_fire"), TpoNode::Int(0), TpoNode::Int(0),
                                                    TpoNode::Float(1.0f)}));
    return writer.Write(u"Weapon_BasicShoot");
}

// The soldier table by class (0 Vuduvi, 1 Daze Vaver, 2 Vuz Erarid, 3
// Dorozo): [0] class name, [1] class id, [2] parameter file, [3] {base
// durability, durability per armour point}, [4] the class's weapon slots.
// The weapon table by weapon id: [0] name, [1] parameter file. Classes
// without sample files have an empty file.
std::vector<uint8_t> SoldierTable() {
    struct Row {
        const char16_t* name;
        const char16_t* file;
    };
    const Row rows[] = {{u"AssultSoldier", kVuduviFile},
                        {u"PaleWing", u""},
                        {u"Engineer", kVuzEraridFile},
                        {u"HeavyArmor", u""}};
    std::vector<TpoNode> soldiers;
    int32_t id = 0;
    for (const Row& row : rows) {
        soldiers.push_back(TpoNode::Array({TpoNode::String(row.name), TpoNode::Int(id++), TpoNode::String(row.file),
                                           Floats({200.0f, 1.0f}), TpoNode::Array({TpoNode::Int(0)})}));
    }
    datakit::TpoWriter writer;
    writer.Add(u"soldier_table", TpoNode::Array(soldiers));
    writer.Add(u"weapon_table",
               TpoNode::Array({TpoNode::Array({TpoNode::String(u"Weapon_BasicShoot01"), TpoNode::String(kRifleFile)})}));
    return writer.Write(datakit::Endian::Little);
}

}  // namespace

std::vector<datakit::CpkFileSpec> SoldierEntries() {
    return {
        ArchiveEntry("Object", "Soldier.rab",
                     datakit::WriteModelArchive({{u"Soldier.mdb", u"Model", SoldierModel()}})),
        ArchiveEntry("Object", "Soldier.cas", SoldierController()),
        ArchiveEntry("Object", "Soldier.hkt", datakit::WriteRagdollCollisionFile(SoldierRagdoll())),
        ArchiveEntry("Object", "AssultSoldier01.tpo", SoldierParameters(u"AssultSoldier")),
        ArchiveEntry("Object", "Engineer01.tpo", SoldierParameters(u"Engineer")),
        ArchiveEntry("Weapon", "Rifle.rab", datakit::WriteModelArchive({{u"Rifle.mdb", u"Model", RifleModel()}})),
        ArchiveEntry("Weapon", "Weapon_BasicShoot01.tpo", RifleParameters()),
        ArchiveEntry("GameData", "PlayerSoldierTable.tpo", SoldierTable()),
    };
}

}  // namespace sampledata
