/*
 * Makes four kinds of weapon (gatling, pile banker, blade, hand grenade) with box models,
 * parameter files, the body's clips and events for using them, and a batch to try them. Each
 * parameter builder begins with a writer that holds shared gun keys, points it at a model through
 * KindModelKeys, then sets its own values and name. WeaponKindEntries packs the results. The
 * body's side goes another way: AddWeaponKindAnimations and WeaponKindEvents hand clips and events
 * to the caller. The two sides meet only through clip names such as "swing_a", so these must be
 * spelled alike in both.
 */
#include "tools/sampledata/WeaponKindsData.h"

#include <cmath>

#include "animation_physics/animation/CasFormat.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/datakit/weapon/WeaponParamWriter.h"
#include "tools/sampledata/ArchiveEntry.h"
#include "tools/sampledata/InsectShapes.h"
#include "tools/sampledata/SoldierData.h"
#include "tools/sampledata/WeaponNames.h"

namespace sampledata {

namespace {

using datakit::TpoNode;

// These two paths must agree with the names under which WeaponKindEntries stores the archive and
// the controller, since the parameter files refer to them by path.
constexpr const char16_t* kKindsArchive = u"app:/Weapon/WeaponKinds.rab";
constexpr const char16_t* kGatlingController = u"app:/Weapon/Gatling.cas";

TpoNode KindFloats(std::initializer_list<float> values) {
    std::vector<TpoNode> out;
    for (float v : values) out.push_back(TpoNode::Float(v));
    return TpoNode::Array(out);
}

// A "武器" event: `name` for set 0's weapon.
datakit::AnimationEventSpec WeaponEvent(float frame, const char16_t* name) {
    // The event's payload is a small parameter file of its own, written little-endian and carried
    // inside the event as bytes.
    datakit::TpoWriter writer;
    writer.Add(u"weapon_set", TpoNode::Int(0));
    writer.Add(u"name", TpoNode::String(name));
    return {u"武器", frame, writer.Write(datakit::Endian::Little)};
}

// The gatling along +z from the grip: a dark receiver with a handle on top,
// six barrels round the "Barrel" node's axis held by two brass bands, so
// that their turning shows.
constexpr InsectNodeSpec kGatlingNodes[] = {{u"Root", -1, {0.0f, 0.0f, 0.0f}}, {u"Barrel", 0, {0.0f, 0.0f, 0.22f}}};

std::vector<uint8_t> GatlingModel() {
    // Each box gives its node, two triples for size and place, and an index into the colours
    // passed below: 0 dark, 1 steel, 2 brass. The receiver and handle sit on node 0 and stay
    // still; the bands and barrels sit on node 1 and turn with it.
    std::vector<NodeBox> boxes = {
        {0, {0.07f, 0.08f, 0.18f}, {0.0f, 0.0f, 0.04f}, 0},
        {0, {0.015f, 0.05f, 0.06f}, {0.0f, 0.11f, 0.02f}, 0},
        {1, {0.075f, 0.075f, 0.02f}, {0.0f, 0.0f, 0.12f}, 2},
        {1, {0.075f, 0.075f, 0.02f}, {0.0f, 0.0f, 0.5f}, 2},
    };
    for (int k = 0; k < 6; ++k) {
        // Six equal steps of a full turn, 60 degrees each: k = 0 puts a barrel at (0.05, 0) and k
        // = 1 at about (0.025, 0.043). Dividing by 6 and not 5 keeps the last barrel from landing
        // on the first.
        const float a = 6.2831853f * static_cast<float>(k) / 6.0f;
        boxes.push_back({1, {0.014f, 0.014f, 0.3f}, {0.05f * std::cos(a), 0.05f * std::sin(a), 0.3f}, 1});
    }
    // Bounds and centre are written by hand, not worked out from the boxes, so a box that is moved
    // or made longer needs them looked at too.
    const float bounds[3] = {0.12f, 0.16f, 0.45f};
    const float centre[3] = {0.0f, 0.03f, 0.35f};
    return NodeBoxModel(kGatlingNodes, bounds, centre,
                     {{0.18f, 0.19f, 0.2f, 1.0f}, {0.45f, 0.47f, 0.5f, 1.0f}, {0.75f, 0.6f, 0.25f, 1.0f}}, boxes);
}

// Layer "main" holds the barrel still and adds the "barrel" layer's turn,
// whose "roll" turns the barrels once about their axis (a loop).
std::vector<uint8_t> GatlingController() {
    datakit::CasSpec spec;
    datakit::CanmClipSpec still = InsectClip(u"still", 2.0f, true, 1);
    // A constant zero turn, so that the "main" layer has a pose for the barrel node to which the
    // roll can be added.
    still.nodes.push_back(datakit::CanmNode(
        u"Barrel", datakit::kCanmNoTrack,
        InsectTrack(spec.clips, still, [](float) { return std::array<float, 3>{0.0f, 0.0f, 0.0f}; })));
    datakit::CanmClipSpec roll = InsectClip(u"roll", 30.0f, true, 13);
    // The angle grows evenly with p: a quarter turn at 0.25, a full turn at 1. A full turn looks
    // the same as none, so the loop closes without a jump.
    roll.nodes.push_back(datakit::CanmNode(
        u"Barrel", datakit::kCanmNoTrack,
        InsectTrack(spec.clips, roll, [](float p) { return std::array<float, 3>{0.0f, 0.0f, 6.2831853f * p}; })));
    // The clips are copied in here, so both need their barrel tracks before this line. The
    // sequences below pick them by place, 0 for still and 1 for roll; swapping the clips would
    // swap the motions.
    spec.clips.clips = {still, roll};
    spec.sequences = {{u"still", {0}}, {u"roll", {1}}};
    datakit::CasLayerSpec main{u"main", {}};
    // Both animations play the still sequence and differ only in name. Each gets its own add
    // command, so the barrels can turn in either.
    for (const char16_t* name : {u"show", u"standby"}) {
        datakit::CasAnimationSpec a = InsectSequence(name, 0);
        datakit::CasCommandSpec add;
        add.op = xgl::anm::kOpRotateAdd;
        add.a[0] = datakit::CasPose(-1, -1);
        add.a[1] = datakit::CasPose(-1, -1);
        add.a[2] = datakit::CasPose(1, -1);
        // Relies on InsectSequence having made the update list; the add goes in behind whatever
        // commands are there already.
        a.update->push_back(add);
        main.animations.push_back(a);
    }
    datakit::CasLayerSpec barrel{u"barrel", {InsectSequence(u"roll", 1)}};
    // "main" goes in first and "barrel" second; keep this order, as commands and callers may tell
    // layers apart by index.
    spec.layers = {main, barrel};
    return datakit::WriteCas(spec);
}

// The pile banker along the forearm: a long olive housing with a steel
// stake standing out ahead and a red cap at its back.
std::vector<uint8_t> PileBankerModel() {
    const std::vector<NodeBox> boxes = {
        {0, {0.08f, 0.09f, 0.26f}, {0.0f, 0.0f, 0.1f}, 0},
        {0, {0.025f, 0.025f, 0.2f}, {0.0f, 0.0f, 0.46f}, 1},
        {0, {0.09f, 0.1f, 0.03f}, {0.0f, 0.0f, -0.17f}, 2},
    };
    const float bounds[3] = {0.1f, 0.1f, 0.42f};
    const float centre[3] = {0.0f, 0.0f, 0.24f};
    // The span takes just the first gatling node, "Root", as this model has no moving part. Its
    // boxes may therefore use node 0 alone, and "Root" must stay first in that table.
    return NodeBoxModel(std::span<const InsectNodeSpec>(kGatlingNodes, 1), bounds, centre,
                     {{0.3f, 0.33f, 0.2f, 1.0f}, {0.7f, 0.72f, 0.75f, 1.0f}, {0.7f, 0.15f, 0.1f, 1.0f}}, boxes);
}

// The blade: a dark grip, a brass guard and a long bright blade.
std::vector<uint8_t> BladeModel() {
    const std::vector<NodeBox> boxes = {
        {0, {0.02f, 0.02f, 0.1f}, {0.0f, 0.0f, 0.0f}, 0},
        {0, {0.08f, 0.02f, 0.02f}, {0.0f, 0.0f, 0.11f}, 1},
        {0, {0.035f, 0.008f, 0.45f}, {0.0f, 0.0f, 0.58f}, 2},
    };
    const float bounds[3] = {0.09f, 0.03f, 0.55f};
    const float centre[3] = {0.0f, 0.0f, 0.45f};
    return NodeBoxModel(std::span<const InsectNodeSpec>(kGatlingNodes, 1), bounds, centre,
                     {{0.15f, 0.1f, 0.08f, 1.0f}, {0.75f, 0.6f, 0.25f, 1.0f}, {0.85f, 0.88f, 0.92f, 1.0f}}, boxes);
}

// The grenade in the hand: an olive body with its brass fuse cap.
std::vector<uint8_t> HandGrenadeModel() {
    // Both boxes are set forward of the origin, where KindBundle puts the grip.
    const std::vector<NodeBox> boxes = {
        {0, {0.045f, 0.045f, 0.06f}, {0.0f, 0.0f, 0.06f}, 0},
        {0, {0.02f, 0.02f, 0.02f}, {0.0f, 0.0f, 0.13f}, 1},
    };
    const float bounds[3] = {0.05f, 0.05f, 0.08f};
    const float centre[3] = {0.0f, 0.0f, 0.07f};
    return NodeBoxModel(std::span<const InsectNodeSpec>(kGatlingNodes, 1), bounds, centre,
                     {{0.3f, 0.35f, 0.2f, 1.0f}, {0.75f, 0.6f, 0.25f, 1.0f}}, boxes);
}

// Both locators hang on "Root", the one node that all four models have. For the gatling this also
// keeps the muzzle on the axis and still while the barrels turn. The bundle holds no events, only
// locators.
std::vector<uint8_t> KindBundle(float muzzleZ) {
    const std::vector<datakit::MabLocatorSpec> locators = {
        {u"muzzle", u"Root", 0, {0.0f, 0.0f, muzzleZ, 1.0f}, {}},
        {u"grip", u"Root", 0, {0.0f, 0.0f, 0.0f, 1.0f}, {}},
    };
    return datakit::WriteAnimationEventBundle({}, datakit::Endian::Little, locators);
}

// The rifle's keys with the kind's model (and controller, or none), no
// shell cases and no muzzle flash.
void KindModelKeys(datakit::WeaponParamWriter& writer, const char16_t* model, float muzzleZ,
                   const char16_t* controller = nullptr) {
    // Three parts in fixed order: the archive with the model's name in it, the controller, and the
    // locator bundle. Without a controller an integer 0 holds the second place, so the bundle
    // stays third.
    writer.Set(u"animation_model",
               TpoNode::Array({TpoNode::Array({TpoNode::String(kKindsArchive), TpoNode::String(model)}),
                               controller ? TpoNode::String(controller) : TpoNode::Int(0),
                               TpoNode::Data(KindBundle(muzzleZ))}));
    writer.Set(u"ShellCase", TpoNode::Array({}));
    writer.Set(u"MuzzleFlash", TpoNode::String(u""));
}

// Laid out like WaveHitSe's list, with the volume straight after the cue.
TpoNode SpinSound() {
    return TpoNode::Array({TpoNode::Int(1), TpoNode::String(kGatlingSpinSound), TpoNode::Float(1.0f),
                           TpoNode::Float(1.0f), TpoNode::Float(2.0f), TpoNode::Float(60.0f)});
}

// A stream of light rounds from the six barrels once they spin; the
// rifle's fire clip, a small kick that dies away, a whirring spin.
std::vector<uint8_t> GatlingParameters() {
    datakit::WeaponParamWriter writer;
    GunKeys(writer, {u"SolidBullet01", 10.0f, 60, 12.0f, 0.25f, {}, nullptr, 3});
    KindModelKeys(writer, u"Gatling.mdb", 0.85f, kGatlingController);
    writer.Set(u"AmmoCount", TpoNode::Int(300));
    writer.Set(u"ReloadTime", TpoNode::Int(180));
    // The entries are told apart by place alone, so the zeros have to stay. The inner triple is
    // the kick, and the spin-up time stands just before the sound that goes with it.
    writer.Set(u"custom_parameter",
               TpoNode::Array({TpoNode::String(u"rifle_fire"), TpoNode::Int(0), TpoNode::Int(0), TpoNode::Float(1.0f),
                               KindFloats({0.008f, 0.004f, 0.0f}), TpoNode::Float(0.6f), TpoNode::Float(3.0f),
                               TpoNode::Int(kGatlingSpinUp), SpinSound()}));
    NameWeapon(writer, u"Weapon_Gatling01");
    return writer.Write(u"Weapon_Gatling");
}

// The pile bunker's piles from a housing of its own, set and recoiling
// with the whole body.
std::vector<uint8_t> PileBankerParameters() {
    // This writer comes with the pile bunker's keys already in it, which is why there is no
    // GunKeys call here.
    datakit::WeaponParamWriter writer = PileBunkerWriter();
    // The muzzle at 0.66 is the stake's tip: its box is centred at 0.46 and reaches 0.2 further. A
    // longer stake needs this number changed too.
    KindModelKeys(writer, u"PileBanker.mdb", 0.66f);
    writer.Set(u"FireInterval", TpoNode::Int(20));
    writer.Set(u"AmmoCount", TpoNode::Int(8));
    writer.Set(u"custom_parameter", TpoNode::Array({TpoNode::String(u"pile_set"), TpoNode::String(u"pile_recoil")}));
    NameWeapon(writer, u"Weapon_PileBanker01");
    return writer.Write(u"Weapon_PileBanker");
}

// The blade's three cuts: short, wide, invisible strokes just ahead of it;
// the last hits twice as hard and wider.
std::vector<uint8_t> SwingParameters() {
    datakit::WeaponParamWriter writer;
    // The colour's last value, 0.0, is what makes the strokes invisible; the blade itself is all
    // the player sees.
    GunKeys(writer, {u"SolidBullet01", 1.2f, 5, 60.0f, 0.6f, {0.9f, 0.95f, 1.0f, 0.0f}, nullptr, 4});
    KindModelKeys(writer, u"Blade.mdb", 0.9f);
    writer.Set(u"AmmoCount", TpoNode::Int(999));
    writer.Set(u"ReloadTime", TpoNode::Int(0));
    writer.Set(u"AmmoIsPenetration", TpoNode::Int(1));
    // One cut of the combo: its clip, then damage and size between two values that are 1.0 for all
    // three cuts.
    auto step = [](const char16_t* clip, float damage, float size) {
        return TpoNode::Array({TpoNode::String(clip), TpoNode::Float(1.0f), TpoNode::Float(damage),
                               TpoNode::Float(size), TpoNode::Float(1.0f)});
    };
    // The outer array has a single entry, the list of cuts, so both levels of nesting are needed.
    // Damage climbs 1.0, 1.2, 2.0, while size stays at 1.0 until the last cut's 1.6.
    writer.Set(u"custom_parameter", TpoNode::Array({TpoNode::Array(
                                        {step(u"swing_a", 1.0f, 1.0f), step(u"swing_b", 1.2f, 1.0f),
                                         step(u"swing_c", 2.0f, 1.6f)})}));
    NameWeapon(writer, u"Weapon_Swing01");
    return writer.Write(u"Weapon_Swing");
}

// The hand grenade: the grenade launcher's fused, bouncing grenade, thrown
// harder the longer it is held; its fuse burns while it is held.
std::vector<uint8_t> ThrowParameters() {
    // Two separate lists are in play: this one goes in through GunKeys, while "custom_parameter"
    // further down names the body's clips for holding and throwing.
    const TpoNode custom = TpoNode::Array({TpoNode::Int(1), TpoNode::Int(0), TpoNode::Int(0), TpoNode::Float(0.4f),
                                           TpoNode::Float(0.05f), TpoNode::Int(40)});
    datakit::WeaponParamWriter writer;
    GunKeys(writer, {u"GrenadeBullet01", 0.9f, 240, 300.0f, 0.6f, {0.8f, 0.8f, 0.8f, 0.6f}, &custom, 30});
    KindModelKeys(writer, u"HandGrenade.mdb", 0.1f);
    writer.Set(u"AmmoCount", TpoNode::Int(5));
    writer.Set(u"ReloadTime", TpoNode::Int(120));
    writer.Set(u"AmmoExplosion", TpoNode::Float(5.0f));
    writer.Set(u"AmmoGravityFactor", TpoNode::Float(1.0f));
    // The grenade in flight takes its model from the launcher's archive; HandGrenade.mdb is the
    // one shown in the hand.
    writer.Set(u"AmmoModel", TpoNode::String(kGrenadeArchive));
    writer.Set(u"FireType", TpoNode::Int(2));
    // Aims the throw upwards: 0.35 up for 1 ahead is about 19 degrees.
    writer.Set(u"FireVector", KindFloats({0.0f, 0.35f, 1.0f}));
    writer.Set(u"custom_parameter", TpoNode::Array({TpoNode::String(u"throw_hold"), TpoNode::String(u"throw_throw"),
                                                    TpoNode::Int(0), TpoNode::Int(0)}));
    NameWeapon(writer, u"Weapon_Throw01");
    return writer.Write(u"Weapon_Throw");
}

}  // namespace

// Needs a spec that already has two layers, as indices 0 and 1 are used unchecked. Call it once
// for each spec: it appends, so a second call would add the same names again.
void AddWeaponKindAnimations(datakit::CasSpec& spec) {
    struct Body {
        const char16_t* name;
        FigureClip clip;
    };
    for (const Body& b : {Body{u"pile_set", FigureClip::kPileSet}, Body{u"pile_recoil", FigureClip::kPileRecoil},
                          Body{u"swing_a", FigureClip::kSwingA}, Body{u"swing_b", FigureClip::kSwingB},
                          Body{u"swing_c", FigureClip::kSwingC}})
        spec.layers[0].animations.push_back(FigureAnimation(b.name, AddFigureClip(spec, b.clip)));
    // The throw clips go on the second layer, apart from the piles and swings, which take the
    // whole body on the first.
    spec.layers[1].animations.push_back(FigureLayerAnimation(u"throw_hold", AddFigureClip(spec, FigureClip::kThrowHold)));
    spec.layers[1].animations.push_back(
        FigureLayerAnimation(u"throw_throw", AddFigureClip(spec, FigureClip::kThrowThrow)));
}

// Lists are matched to animations by clip name. Each swing fires first and can be cancelled later:
// 5 frames on for the first two cuts (7 to 12), 8 for the heavier third (10 to 18). The throw has
// only its firing event, at frame 6, when the grenade leaves the hand.
std::vector<datakit::AnimationEventListSpec> WeaponKindEvents() {
    return {
        {u"swing_a", {WeaponEvent(7.0f, u"発射"), WeaponEvent(12.0f, u"キャンセル")}},
        {u"swing_b", {WeaponEvent(7.0f, u"発射"), WeaponEvent(12.0f, u"キャンセル")}},
        {u"swing_c", {WeaponEvent(10.0f, u"発射"), WeaponEvent(18.0f, u"キャンセル")}},
        {u"throw_throw", {WeaponEvent(6.0f, u"発射")}},
    };
}

// The set_weapon names are those given through NameWeapon, and also the file names in
// WeaponKindEntries without their ending. One ant waits far off at 30 for the gatling and the
// throw, the other at 8, nearer the short-reaching weapons.
std::string WeaponsBatch() {
    return "REM The gatling, the throw, the pile banker and the swing on the open\r\n"
           "REM test grid, two players: player 0 (pad 0) holds the trigger and the\r\n"
           "REM gatling's six barrels spin up, whirring, before it fires; in his\r\n"
           "REM next slot the hand grenade, held for a harder throw, shows its arc.\r\n"
           "REM Player 1 (pad 1) sets and strikes with the pile banker, and in his\r\n"
           "REM next slot cuts a three-step combo with the blade. Giant ants ahead.\r\n"
           "build_vehicle_test_scene\r\n"
           "set_player_count 2\r\n"
           "set_weapon 0 0 Weapon_Gatling01\r\n"
           "set_weapon 0 1 Weapon_Throw01\r\n"
           "set_weapon 1 0 Weapon_PileBanker01\r\n"
           "set_weapon 1 1 Weapon_Swing01\r\n"
           "player 0 0 0 0\r\n"
           "enemy GiantAnt.tpo -4 0 30 3.1415927\r\n"
           "enemy GiantAnt.tpo 4 0 8 3.1415927\r\n";
}

std::vector<datakit::CpkFileSpec> WeaponKindEntries() {
    // One named string supplies both iterators for the byte copy below; the batch's text goes in
    // without a closing zero.
    const std::string batch = WeaponsBatch();
    // The model names inside the archive must match those handed to KindModelKeys, or a weapon
    // would point at a model that is not there.
    return {
        ArchiveEntry("Weapon", "Weapon_Gatling01.tpo", GatlingParameters()),
        ArchiveEntry("Weapon", "Weapon_PileBanker01.tpo", PileBankerParameters()),
        ArchiveEntry("Weapon", "Weapon_Swing01.tpo", SwingParameters()),
        ArchiveEntry("Weapon", "Weapon_Throw01.tpo", ThrowParameters()),
        ArchiveEntry("Weapon", "Gatling.cas", GatlingController()),
        ArchiveEntry("Weapon", "WeaponKinds.rab",
                     datakit::WriteModelArchive({{u"Gatling.mdb", u"Model", GatlingModel()},
                                                 {u"PileBanker.mdb", u"Model", PileBankerModel()},
                                                 {u"Blade.mdb", u"Model", BladeModel()},
                                                 {u"HandGrenade.mdb", u"Model", HandGrenadeModel()}})),
        ArchiveEntry("bat", "weapons.bat", std::vector<uint8_t>(batch.begin(), batch.end())),
    };
}

}  // namespace sampledata
