/*
 * Builds the sample data of one playable soldier: its animation controller, event bundle,
 * parameters, two arm weapons with box models, and a batch that puts it under a pad. DorozoEntries
 * gathers the results into archive entries, calling the builders, which return finished byte
 * buffers and keep no state between calls. The pieces find one another by name: clip, layer,
 * locator and model names written by one builder are repeated as strings in another. Renaming one
 * side alone still compiles but breaks the link in the data.
 */
#include "tools/sampledata/DorozoData.h"

#include "animation_physics/animation/CasFormat.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/datakit/weapon/WeaponParamWriter.h"
#include "tools/sampledata/ArchiveEntry.h"
#include "tools/sampledata/HudData.h"
#include "tools/sampledata/SoldierData.h"
#include "tools/sampledata/WeaponNames.h"

namespace sampledata {

namespace {

using datakit::TpoNode;

// ArmWriter stores this path in the weapon parameters, so it has to agree with the folder and name
// of the DorozoArms.rab entry in DorozoEntries.
constexpr const char16_t* kArmsArchive = u"app:/Weapon/DorozoArms.rab";

// Packs a single key and its value into a small little-endian TPO block, the form in which an
// event in the bundle carries its arguments.
std::vector<uint8_t> EventParameters(const char16_t* key, TpoNode value) {
    datakit::TpoWriter writer;
    writer.Add(key, std::move(value));
    return writer.Write(datakit::Endian::Little);
}

// The "武器" event that fires set `set`'s weapon from the owner's clip.
std::vector<uint8_t> FireEvent(int32_t set) {
    // The set number counts the entries of soldier_weapon_slot in DorozoParameters: 0 is the right
    // hand's, 1 the left arm's. The reload event in DorozoBundle shares the event type but carries
    // weapon_set without a name.
    datakit::TpoWriter writer;
    writer.Add(u"weapon_set", TpoNode::Int(set));
    writer.Add(u"name", TpoNode::String(u"発射"));
    return writer.Write(datakit::Endian::Little);
}

// Turns plain numbers into an array node of Float nodes, keeping their order; an empty list gives
// an empty array.
TpoNode DorozoFloats(std::initializer_list<float> values) {
    std::vector<TpoNode> out;
    for (float v : values) out.push_back(TpoNode::Float(v));
    return TpoNode::Array(out);
}

// A clip reference as the shield's parameters hold it: the animation name first, then its playing
// speed.
TpoNode NamedClip(const char16_t* name, float speed) {
    return TpoNode::Array({TpoNode::String(name), TpoNode::Float(speed)});
}

// A part of `colour` added to a model as a box of its own material.
void AddPart(datakit::MdbSpec& spec, const char16_t* name, const float (&half)[3], const float (&centre)[3],
             const float (&colour)[4]) {
    // The name goes in first because the material refers to it by index, which is then the last
    // one in the list.
    spec.names.emplace_back(name);
    // Copies the model's first material, so the spec must already hold one, as those from
    // BoxModelSpec do here. The copy is taken by value, which keeps it valid when the push below
    // makes the list grow.
    datakit::MdbMaterialSpec material = spec.materials[0];
    material.name = static_cast<int32_t>(spec.names.size() - 1);
    // Three components are replaced; the fourth stays as the first material had it, so the alpha
    // given in colour has no effect.
    for (int k = 0; k < 3; ++k) material.params[0].value[k] = colour[k];
    spec.materials.push_back(material);
    spec.meshes.push_back(datakit::BoxMeshSpec(0, half, centre, static_cast<int32_t>(spec.materials.size() - 1)));
}

// A dark haft along +z from the grip with a broad steel head across its end.
std::vector<uint8_t> HammerModel() {
    const float haft[4] = {0.3f, 0.22f, 0.15f, 1.0f};
    const float steel[4] = {0.55f, 0.57f, 0.62f, 1.0f};
    datakit::MdbSpec spec = datakit::BoxModelSpec(0.03f, 0.03f, 0.35f, haft);
    // Element 14 is the z translation of the node's matrix, so this shifts the haft forward along
    // its own length from the grip.
    spec.nodes[0].local[14] = 0.25f;
    const float head[3] = {0.22f, 0.14f, 0.14f};
    const float at[3] = {0.0f, 0.0f, 0.38f};
    AddPart(spec, u"Head", head, at, steel);
    return datakit::WriteMdb(spec);
}

// A tall plate down the forearm with a round boss in its middle.
std::vector<uint8_t> ShieldModel() {
    const float plate[4] = {0.35f, 0.4f, 0.45f, 1.0f};
    const float boss[4] = {0.7f, 0.6f, 0.3f, 1.0f};
    datakit::MdbSpec spec = datakit::BoxModelSpec(0.32f, 0.45f, 0.03f, plate);
    spec.nodes[0].local[13] = -0.35f;
    spec.nodes[0].local[14] = 0.15f;
    const float half[3] = {0.08f, 0.08f, 0.04f};
    const float at[3] = {0.0f, 0.0f, 0.05f};
    AddPart(spec, u"Boss", half, at, boss);
    return datakit::WriteMdb(spec);
}

// An event bundle with no clips, just two locators on Root: the grip at the origin and the muzzle
// muzzleZ ahead of it. The hammer passes 0.4 and the shield 0.3.
std::vector<uint8_t> ArmsBundle(float muzzleZ) {
    const std::vector<datakit::MabLocatorSpec> locators = {
        {u"muzzle", u"Root", 0, {0.0f, 0.0f, muzzleZ, 1.0f}, {}},
        {u"grip", u"Root", 0, {0.0f, 0.0f, 0.0f, 1.0f}, {}},
    };
    return datakit::WriteAnimationEventBundle({}, datakit::Endian::Little, locators);
}

// The keys the hammer and shield share: the heavy weapon's, on a model of
// the arms' archive, no shell cases, no muzzle flash.
datakit::WeaponParamWriter ArmWriter(const char16_t* model, float muzzleZ) {
    // Starts from the full heavy weapon set, so a key that neither this function nor its caller
    // sets keeps the heavy weapon's value. The callers go on setting keys on the returned writer
    // before they write it out.
    datakit::WeaponParamWriter writer = HeavyWeaponWriter();
    // The model is named by archive and entry, so the name passed in must be one of those packed
    // into DorozoArms.rab, Hammer.mdb or Shield.mdb.
    writer.Set(u"animation_model", TpoNode::Array({TpoNode::Array({TpoNode::String(kArmsArchive), TpoNode::String(model)}),
                                                   TpoNode::Int(0), TpoNode::Data(ArmsBundle(muzzleZ))}));
    writer.Set(u"ShellCase", TpoNode::Array({}));
    writer.Set(u"MuzzleFlash", TpoNode::String(u""));
    writer.Set(u"ReloadTime", TpoNode::Int(0));
    return writer;
}

}  // namespace

// Extends the common figure controller in a fixed order. Clips are registered first, since
// animations refer to them by the returned index. The right weapon layer is completed before it is
// copied for the left arm, and the body animations are all in place before the closing loop links
// them to that copy. A body animation added after the loop would lack the left arm's layer.
datakit::CasSpec DorozoControllerSpec() {
    datakit::CasSpec spec = FigureControllerSpec(u"base");
    const uint32_t dash = AddFigureClip(spec, FigureClip::kBoostDash);
    const uint32_t crouch = AddFigureClip(spec, FigureClip::kBoostCrouch);
    const uint32_t rise = AddFigureClip(spec, FigureClip::kBoostRise);
    const uint32_t downRise = AddFigureClip(spec, FigureClip::kBoostDownRise);
    // This reference must not be used once a layer is pushed below, as the list may move; the last
    // loop therefore looks up layer 0 again.
    datakit::CasLayerSpec& main = spec.layers[0];
    // Four directions times three names give twelve animations from two clips: base_dash_f and
    // base_down_dash_f both play the dash, base_high_jump_up_f the rise.
    for (const char16_t* d : {u"f", u"b", u"l", u"r"}) {
        main.animations.push_back(FigureAnimation(std::u16string(u"base_dash_") + d, dash));
        main.animations.push_back(FigureAnimation(std::u16string(u"base_down_dash_") + d, dash));
        main.animations.push_back(FigureAnimation(std::u16string(u"base_high_jump_up_") + d, rise));
    }
    main.animations.push_back(FigureAnimation(u"base_high_jump_up", rise));
    main.animations.push_back(FigureAnimation(u"base_high_jump_start", crouch));
    main.animations.push_back(FigureAnimation(u"base_down_highjump", downRise));
    const uint32_t strike = AddFigureClip(spec, FigureClip::kHammerStrike);
    const uint32_t bash = AddFigureClip(spec, FigureClip::kShieldBash);
    const uint32_t charge = AddFigureClip(spec, FigureClip::kHammerCharge);
    const uint32_t guard = AddFigureClip(spec, FigureClip::kGuard);
    const uint32_t guardEnd = AddFigureClip(spec, FigureClip::kGuardEnd);
    // The hammer's charge levels and the shield's custom parameter ask for these two by name, and
    // DorozoBundle hangs the firing events on the same names.
    main.animations.push_back(FigureAnimation(u"hammer_strike", strike));
    main.animations.push_back(FigureAnimation(u"shield_bash", bash));
    // Added before the layer is copied, so the left arm's layer carries this animation as well.
    spec.layers[1].animations.push_back(FigureLayerAnimation(u"hammer_charge", charge));
    // The left arm's set plays the rifle's clips and the shield's on a layer
    // of its own, which every body animation adds as it adds the first.
    datakit::CasLayerSpec left = spec.layers[1];
    // Has to equal the layer name given for set 1 in soldier_weapon_slot. As left is a copy, the
    // right hand's layer keeps its own name.
    left.name = u"weapon_l";
    left.animations.push_back(FigureLayerAnimation(u"guard", guard));
    left.animations.push_back(FigureLayerAnimation(u"guard_end", guardEnd));
    // Taken before the push, when the size equals the index the new layer will get: with two
    // layers present, the left one becomes number 2.
    const int32_t leftIndex = static_cast<int32_t>(spec.layers.size());
    spec.layers.push_back(left);
    for (datakit::CasAnimationSpec& a : spec.layers[0].animations) {
        // Makes the read of the second command below valid; animations with no update list, or a
        // shorter one, stay unchanged.
        if (!a.update || a.update->size() < 2) continue;
        datakit::CasCommandSpec add = (*a.update)[1];
        // Only a rotate-add in second place serves as the pattern. It is copied by value, pointed
        // at the left layer's pose and appended, so the original command still adds the first
        // weapon layer and the left arm comes last.
        if (add.op != xgl::anm::kOpRotateAdd) continue;
        add.a[2] = datakit::CasPose(leftIndex, -1);
        a.update->push_back(add);
    }
    return spec;
}

std::vector<uint8_t> DorozoBundle() {
    // A turn of 1.9 rad about x takes +z to about (0, -0.95, -0.32), which is the direction the
    // jets point. The two locators mirror each other in x.
    const datakit::Endian endian = datakit::Endian::Little;
    // The jets sit low on the back, pointing down and a little back.
    const std::vector<datakit::MabLocatorSpec> locators = {
        {u"light_head", u"light_head", 0, {0.0f, 0.0f, 0.05f, 1.0f}, {}},
        {u"booster_l", u"chest", 2, {-0.15f, 0.05f, -0.2f, 1.0f}, {1.9f, 0.0f, 0.0f}},
        {u"booster_r", u"chest", 2, {0.15f, 0.05f, -0.2f, 1.0f}, {1.9f, 0.0f, 0.0f}},
    };
    // Events are keyed by names such as boost_dash, not by the controller's base_dash_f and its
    // like. The hammer and the shield fire from their clips, the hammer at 10 with set 0 and the
    // shield at 8 with set 1, so changing a clip's timing means moving its event too.
    return datakit::WriteAnimationEventBundle(
        {{u"reload", {{u"武器", 24.0f, EventParameters(u"weapon_set", TpoNode::Int(0))}}},
         {u"boost_dash", {{u"ブースター", 0.0f, EventParameters(u"time", TpoNode::Int(kDorozoDashFlameSteps))}}},
         {u"boost_down_rise", {{u"ブースター", 0.0f, EventParameters(u"time", TpoNode::Int(40))}}},
         {u"hammer_strike", {{u"武器", 10.0f, FireEvent(0)}}},
         {u"shield_bash", {{u"武器", 8.0f, FireEvent(1)}}}},
        endian, locators);
}

// Takes the common soldier parameters with this soldier's controller path and event bundle, then
// adds its own keys. A weapon set lists its slots, its controller layer and the bone that holds
// it; the order of the sets gives the numbers that the firing events use.
std::vector<uint8_t> DorozoParameters() {
    datakit::TpoWriter writer = SoldierParameterWriter(u"HeavyArmor", kDorozoController, DorozoBundle());
    writer.Add(u"human_type", TpoNode::Int(1));
    // These must be the names of the two chest locators that DorozoBundle writes.
    writer.Add(u"heavy_booster_setting", TpoNode::Array({TpoNode::String(u"booster_l"), TpoNode::String(u"booster_r")}));
    // The HUD's reload gauges: shown (0).
    writer.Add(u"gauge_setting", TpoNode::Array({TpoNode::Int(0)}));
    // Set 0 in the right hand: the hammer (slot 0) and the cannon (slot 2);
    // set 1 on the left arm: the shield (slot 1).
    writer.Add(u"soldier_weapon_slot",
               TpoNode::Array({TpoNode::Array({TpoNode::Array({TpoNode::Int(0), TpoNode::Int(2)}),
                                               TpoNode::String(u"weapon"), TpoNode::String(u"hand_r")}),
                               TpoNode::Array({TpoNode::Array({TpoNode::Int(1)}), TpoNode::String(u"weapon_l"),
                                               TpoNode::String(u"arm_l")})}));
    return writer.Write(datakit::Endian::Little);
}

std::vector<uint8_t> ImpactHammerParameters() {
    datakit::WeaponParamWriter writer = ArmWriter(u"Hammer.mdb", 0.4f);
    // A blow that lands just ahead of the head and blasts around it; the
    // stronger levels hit harder and wider.
    writer.Set(u"AmmoCount", TpoNode::Int(999));
    writer.Set(u"AmmoSpeed", TpoNode::Float(1.5f));
    writer.Set(u"AmmoAlive", TpoNode::Int(3));
    writer.Set(u"AmmoDamage", TpoNode::Float(120.0f));
    writer.Set(u"AmmoSize", TpoNode::Float(1.0f));
    writer.Set(u"AmmoExplosion", TpoNode::Float(3.0f));
    writer.Set(u"FireCondition", TpoNode::Int(1));
    writer.Set(u"SecondaryFire_Type", TpoNode::Int(4));
    // Lays out one charge level in a fixed order. The levels share the hammer_strike clip, so the
    // one firing event in the bundle serves them all. The last item is the integer 0 in the first
    // two levels and a class name in the full charge, so its node type varies.
    auto level = [](int32_t threshold, float speed, float damage, float size, float life, TpoNode bullet) {
        return TpoNode::Array({TpoNode::Int(threshold), TpoNode::String(u"hammer_strike"), TpoNode::Float(speed),
                               TpoNode::Float(damage), TpoNode::Float(size), TpoNode::Float(life), bullet});
    };
    // The full charge slams a shock wave along the ground, raising dust and
    // blasts as it runs.
    writer.Set(u"custom_parameter",
               TpoNode::Array({TpoNode::String(u"hammer_charge"), TpoNode::Float(1.0f), TpoNode::Float(0.5f),
                               TpoNode::Array({level(kHammerThresholds[0], 1.0f, 1.0f, 1.0f, 1.0f, TpoNode::Int(0)),
                                               level(kHammerThresholds[1], 1.0f, 2.0f, 1.5f, 1.0f, TpoNode::Int(0)),
                                               level(kHammerThresholds[2], 1.2f, 4.0f, 2.0f, kHammerWaveLife,
                                                     TpoNode::String(kHammerWaveClass))})}));
    NameWeapon(writer, u"Weapon_ImpactHammer01");
    return writer.Write(u"Weapon_ImpactHammer");
}

// Besides the bash, the custom parameter describes the guard: with 0.7 stopped, a hit of 100 from
// the front leaves 30, and 1.2 rad is about 69 degrees. Its clips guard and guard_end live on the
// left arm's layer, while shield_bash is a body animation.
std::vector<uint8_t> ShieldParameters() {
    datakit::WeaponParamWriter writer = ArmWriter(u"Shield.mdb", 0.3f);
    // The bash: a ring that slides ahead and turns hostile shots back at
    // one and a half times their speed.
    writer.Set(u"AmmoClass", TpoNode::String(u"ShieldBashBullet01"));
    writer.Set(u"Ammo_CustomParameter", TpoNode::Array({TpoNode::Float(0.0f), TpoNode::Float(1.5f)}));
    writer.Set(u"AmmoColor", DorozoFloats({0.6f, 0.8f, 1.0f, 1.0f}));
    writer.Set(u"AmmoCount", TpoNode::Int(kShieldAmmo));
    writer.Set(u"AmmoSpeed", TpoNode::Float(0.3f));
    writer.Set(u"AmmoAlive", TpoNode::Int(20));
    writer.Set(u"AmmoDamage", TpoNode::Float(60.0f));
    writer.Set(u"AmmoSize", TpoNode::Float(2.0f));
    writer.Set(u"FireInterval", TpoNode::Int(30));
    writer.Set(u"SecondaryFire_Type", TpoNode::Int(6));
    // Seven tenths of the damage stopped within 1.2 rad of the front; slower
    // with the shield up.
    writer.Set(u"custom_parameter",
               TpoNode::Array({TpoNode::Float(0.7f), TpoNode::Float(1.2f), TpoNode::Float(kShieldBashShare),
                               DorozoFloats({0.9f, 1.0f, 1.0f}), DorozoFloats({0.5f, 0.6f, 1.0f}), TpoNode::Int(0),
                               NamedClip(u"guard", 1.0f), NamedClip(u"guard_end", 1.0f),
                               NamedClip(u"shield_bash", 1.0f)}));
    // The name matches the stem of the file in DorozoEntries, with its number; the name passed to
    // Write below goes without it.
    NameWeapon(writer, u"Weapon_Shield01");
    return writer.Write(u"Weapon_Shield");
}

// The literals join into one text, so every line needs its own line break: without it, a command
// after a REM line would become part of the remark. The scene is built before the soldier is
// chosen and placed in it.
std::string DorozoBatch() {
    return "REM A Dorozo under pad 0 on the open test grid: the right trigger charges\r\n"
           "REM and swings the impact hammer, the left raises the shield; the right\r\n"
           "REM shoulder high-jumps on the back jets, the left bashes with the shield;\r\n"
           "REM with the heavy cannon (Y) the right shoulder dashes.\r\n"
           "build_vehicle_test_scene\r\n"
           "set_player_soldier 0 2\r\n"
           "player 0 0 0 0\r\n";
}

std::vector<datakit::CpkFileSpec> DorozoEntries() {
    // Kept in a variable because the bytes are copied from a begin and end pair, which must come
    // from the same string; two calls to DorozoBatch would give two different ones.
    const std::string batch = DorozoBatch();
    return {
        ArchiveEntry("Object", "HeavyArmor01.tpo", DorozoParameters()),
        ArchiveEntry("Object", "HeavyArmor.cas", datakit::WriteCas(DorozoControllerSpec())),
        ArchiveEntry("Weapon", "Weapon_ImpactHammer01.tpo", ImpactHammerParameters()),
        ArchiveEntry("Weapon", "Weapon_Shield01.tpo", ShieldParameters()),
        ArchiveEntry("Weapon", "Weapon_HeavyCannon01.tpo", HeavyCannonParameters(5)),
        ArchiveEntry("Weapon", "DorozoArms.rab",
                     datakit::WriteModelArchive({{u"Hammer.mdb", u"Model", HammerModel()},
                                                 {u"Shield.mdb", u"Model", ShieldModel()}})),
        ArchiveEntry("bat", "dorozo.bat", std::vector<uint8_t>(batch.begin(), batch.end())),
    };
}

}  // namespace sampledata
