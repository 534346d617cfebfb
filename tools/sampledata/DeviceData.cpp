#include "tools/sampledata/DeviceData.h"

#include <array>
#include <cmath>
#include <span>
#include <string>

#include "tools/datakit/animation/AnimationWriter.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/datakit/physics/CollisionFileWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/datakit/weapon/WeaponParamWriter.h"
#include "tools/sampledata/ArchiveEntry.h"
#include "tools/sampledata/InsectShapes.h"
#include "tools/sampledata/SoldierData.h"
#include "tools/sampledata/WeaponNames.h"

namespace sampledata {

namespace {

using datakit::TpoNode;

constexpr const char16_t* kBombArchive = u"app:/Weapon/Bomb.rab";
constexpr const char16_t* kMineArchive = u"app:/Weapon/Mine.rab";
constexpr const char16_t* kDecoyArchive = u"app:/Object/DecoyCase.rab";
constexpr const char16_t* kDummyArchive = u"app:/Object/DecoyDummy.rab";
constexpr const char16_t* kDummyController = u"app:/Object/DecoyDummy.cas";
constexpr const char16_t* kDummyRagdoll = u"app:/Object/DecoyDummy.hkt";
constexpr const char16_t* kSentryCaseArchive = u"app:/Weapon/SentryCase.rab";
constexpr const char16_t* kTurretArchive = u"app:/Weapon/SentryGun.rab";
constexpr const char16_t* kTurretController = u"app:/Weapon/SentryGun.cas";
constexpr const char16_t* kEmitterArchive = u"app:/Weapon/BarrierEmitter.rab";
constexpr const char16_t* kEmitterController = u"app:/Weapon/BarrierEmitter.cas";
constexpr const char16_t* kSupportUnitArchive = u"app:/Weapon/SupportUnit.rab";
// The dummy's height and how long it takes to rise or sink, in frames.
constexpr float kDummyHeight = 1.8f;
constexpr float kDummyMoveFrames = 30.0f;

TpoNode DeviceFloats(std::initializer_list<float> values) {
    std::vector<TpoNode> out;
    for (float v : values) out.push_back(TpoNode::Float(v));
    return TpoNode::Array(out);
}

// A model of boxes on its one node: the first is the body in `colour`,
// each further one a part {half, centre} in its own colour.
struct DevicePart {
    float half[3];
    float centre[3];
    float colour[4];
};

std::vector<uint8_t> DeviceModel(const std::vector<DevicePart>& parts) {
    datakit::MdbSpec spec = datakit::BoxModelSpec(parts[0].half[0], parts[0].half[1], parts[0].half[2], parts[0].colour);
    spec.meshes.clear();
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            spec.names.push_back(u"Part" + std::u16string(1, static_cast<char16_t>(u'A' + i)));
            spec.materials.push_back(datakit::LitMaterialSpec(static_cast<int32_t>(spec.names.size() - 1), parts[i].colour));
        }
        spec.meshes.push_back(datakit::BoxMeshSpec(0, parts[i].half, parts[i].centre, i == 0 ? 0 : static_cast<int32_t>(spec.materials.size() - 1)));
    }
    return datakit::WriteMdb(spec);
}

// The charge in model units (the bomb scales it by its size): a flat black
// puck with a yellow band and a red lamp dome on top.
std::vector<uint8_t> BombModel() {
    return DeviceModel({{{0.6f, 0.2f, 0.6f}, {0.0f, 0.2f, 0.0f}, {0.12f, 0.12f, 0.12f, 1.0f}},
                        {{0.62f, 0.05f, 0.62f}, {0.0f, 0.2f, 0.0f}, {0.9f, 0.75f, 0.1f, 1.0f}},
                        {{0.15f, 0.1f, 0.15f}, {0.0f, 0.48f, 0.0f}, {0.8f, 0.1f, 0.1f, 1.0f}}});
}

// The mine in model units: an olive curved slab on two spikes, its grey
// face towards +z (where its pellets go).
std::vector<uint8_t> MineModel() {
    return DeviceModel({{{0.6f, 0.35f, 0.12f}, {0.0f, 0.5f, 0.0f}, {0.3f, 0.36f, 0.18f, 1.0f}},
                        {{0.55f, 0.3f, 0.02f}, {0.0f, 0.5f, 0.13f}, {0.55f, 0.55f, 0.5f, 1.0f}},
                        {{0.04f, 0.12f, 0.04f}, {-0.4f, 0.08f, 0.0f}, {0.2f, 0.2f, 0.2f, 1.0f}},
                        {{0.04f, 0.12f, 0.04f}, {0.4f, 0.08f, 0.0f}, {0.2f, 0.2f, 0.2f, 1.0f}}});
}

// The decoy's case in world units: a green box with a white lid.
std::vector<uint8_t> DecoyCaseModel() {
    return DeviceModel({{{0.2f, 0.1f, 0.3f}, {0.0f, 0.1f, 0.0f}, {0.2f, 0.4f, 0.2f, 1.0f}},
                        {{0.21f, 0.02f, 0.31f}, {0.0f, 0.21f, 0.0f}, {0.9f, 0.9f, 0.85f, 1.0f}}});
}

// The dummy in world units, standing on its node: khaki legs and trunk,
// arms at its sides, a pale head under an olive helmet, and a red target
// disc on its chest.
std::vector<uint8_t> DummyModel() {
    const float khaki[4] = {0.55f, 0.5f, 0.35f, 1.0f};
    return DeviceModel({{{0.12f, 0.45f, 0.1f}, {-0.14f, 0.45f, 0.0f}, {khaki[0], khaki[1], khaki[2], 1.0f}},
                        {{0.12f, 0.45f, 0.1f}, {0.14f, 0.45f, 0.0f}, {khaki[0], khaki[1], khaki[2], 1.0f}},
                        {{0.28f, 0.32f, 0.15f}, {0.0f, 1.22f, 0.0f}, {0.45f, 0.42f, 0.3f, 1.0f}},
                        {{0.07f, 0.3f, 0.07f}, {-0.36f, 1.22f, 0.0f}, {0.45f, 0.42f, 0.3f, 1.0f}},
                        {{0.07f, 0.3f, 0.07f}, {0.36f, 1.22f, 0.0f}, {0.45f, 0.42f, 0.3f, 1.0f}},
                        {{0.11f, 0.12f, 0.11f}, {0.0f, 1.66f, 0.0f}, {0.85f, 0.7f, 0.6f, 1.0f}},
                        {{0.14f, 0.05f, 0.14f}, {0.0f, 1.78f, 0.0f}, {0.3f, 0.36f, 0.18f, 1.0f}},
                        {{0.12f, 0.12f, 0.02f}, {0.0f, 1.25f, 0.16f}, {0.85f, 0.1f, 0.1f, 1.0f}}});
}

// Layer "main": "show" raises the dummy out of the ground over a half
// second, "hide" lowers it back; both hold their last pose.
std::vector<uint8_t> DummyController() {
    datakit::CasSpec spec;
    spec.clips.tracks = {datakit::KeyedTrack({{0.0f, -kDummyHeight, 0.0f}, {0.0f, 0.0f, 0.0f}}),
                         datakit::KeyedTrack({{0.0f, 0.0f, 0.0f}, {0.0f, -kDummyHeight, 0.0f}})};
    const char16_t* clips[] = {u"rise", u"sink"};
    for (uint16_t i = 0; i < 2; ++i) {
        datakit::CanmClipSpec clip;
        clip.name = clips[i];
        clip.length = kDummyMoveFrames;
        clip.keyInterval = kDummyMoveFrames;
        clip.keyCount = 2;
        clip.nodes = {datakit::CanmNode(u"Root", i, datakit::kCanmNoTrack)};
        spec.clips.clips.push_back(clip);
        spec.sequences.push_back({clips[i], {i}});
    }
    datakit::CasLayerSpec main;
    main.name = u"main";
    const char16_t* animations[] = {u"show", u"hide"};
    for (int32_t i = 0; i < 2; ++i) {
        datakit::CasCommandSpec sample;
        sample.op = 0;  // sample the sequence into the layer's output at the layer's time
        sample.a[0] = datakit::CasPose(-1, -1);
        sample.a[1] = datakit::CasInt(i);
        sample.a[2] = datakit::CasLayerTime();
        datakit::CasAnimationSpec a;
        a.name = animations[i];
        a.update = datakit::CasCommandList{sample};
        a.end = datakit::CasEndFrame(kDummyMoveFrames);
        main.animations.push_back(a);
    }
    spec.layers = {main};
    return datakit::WriteCas(spec);
}

// One upright capsule from the dummy's knees to its head takes the hits.
std::vector<uint8_t> DummyRagdoll() {
    datakit::RagdollBoneSpec bone;
    bone.name = "dummy";
    bone.from[1] = 0.5f;
    bone.to[1] = 1.5f;
    bone.radius = 0.35f;
    bone.mass = 40.0f;
    return datakit::WriteRagdollCollisionFile(datakit::RagdollSpec{{bone}});
}

std::vector<uint8_t> DummyRagdollBinding() {
    datakit::TpoWriter writer;
    writer.Add(u"ragdoll_from_animation",
               TpoNode::Array({TpoNode::Array({TpoNode::Array({TpoNode::String(u"Root"), TpoNode::String(u"dummy")}),
                                               DeviceFloats({0, 1.0f, 0}), DeviceFloats({0, 0, 0})})}));
    writer.Add(u"animation_from_ragdoll",
               TpoNode::Array({TpoNode::Array({TpoNode::Array({TpoNode::String(u"dummy"), TpoNode::String(u"Root")}),
                                               DeviceFloats({0, -1.0f, 0, 7}), DeviceFloats({0, 0, 0, 1})})}));
    return writer.Write(datakit::Endian::Big);
}

TpoNode ModelNode(const char16_t* archive, const char16_t* model, const char16_t* controller,
                  const std::vector<datakit::MabLocatorSpec>& locators) {
    const std::vector<uint8_t> bundle = datakit::WriteAnimationEventBundle({}, datakit::Endian::Little, locators);
    return TpoNode::Array({TpoNode::Array({TpoNode::String(archive), TpoNode::String(model)}),
                           controller ? TpoNode::String(controller) : TpoNode::Int(0), TpoNode::Data(bundle)});
}

std::vector<TpoNode> BombSounds() {
    return {TpoNode::String(u"bomb_land"), TpoNode::String(u"bomb_beep"), TpoNode::String(u"bomb_trigger"),
            TpoNode::String(u"bomb_bounce")};
}

void DeviceKeys(datakit::WeaponParamWriter& writer, const GunAmmo& ammo, int32_t count, int32_t reload) {
    GunKeys(writer, ammo);
    writer.Set(u"AmmoCount", TpoNode::Int(count));
    writer.Set(u"ReloadTime", TpoNode::Int(reload));
    writer.Set(u"AmmoGravityFactor", TpoNode::Float(1.0f));
    writer.Set(u"ShellCase", TpoNode::Array({}));
    // The second button sends the order to every device still waiting.
    writer.Set(u"SecondaryFire_Type", TpoNode::Int(2));
}

// Five charges that stick where they land, arm in half a second and, on
// the second button, go off a quarter second apart in the order thrown,
// blasting what stands within 6 units.
std::vector<uint8_t> BombLauncherParameters() {
    const TpoNode custom = TpoNode::Array(
        {TpoNode::Int(0), TpoNode::Int(0), TpoNode::Float(0.0f), TpoNode::Int(30), TpoNode::Int(15),
         DeviceFloats({0.0f, 0.55f, 0.0f}), TpoNode::Int(0), TpoNode::Array({}), TpoNode::Array(BombSounds())});
    datakit::WeaponParamWriter writer;
    DeviceKeys(writer, {u"BombBullet01", 0.4f, 600, 300.0f, 0.4f, {1.0f, 0.15f, 0.1f, 1.0f}, &custom, 20}, 5, 180);
    writer.Set(u"AmmoExplosion", TpoNode::Float(6.0f));
    writer.Set(u"AmmoModel", TpoNode::String(kBombArchive));
    writer.Set(u"AmmoHitSe", TpoNode::Array({TpoNode::Int(1), TpoNode::String(u"SE_Explosion"), TpoNode::Float(1.0f),
                                             TpoNode::Float(1.0f), TpoNode::Float(10.0f), TpoNode::Float(120.0f)}));
    NameWeapon(writer, u"Weapon_BombLauncher01");
    return writer.Write(u"Weapon_BasicShoot");
}

// Three mines that land and stand up, arm in a second and watch 14 units
// ahead (0.05 to 0.5 above their horizontal, 0.6 either side); what
// enters gets a fan of 30 pellets a sixth of a second later.
std::vector<uint8_t> MineLauncherParameters() {
    const TpoNode fan = TpoNode::Array({DeviceFloats({0.6f, 0.05f, 0.5f}), TpoNode::Float(14.0f), TpoNode::Int(30),
                                        TpoNode::Int(30), TpoNode::Float(1.5f), TpoNode::Float(0.08f),
                                        TpoNode::Array({TpoNode::Int(1)})});
    const TpoNode custom = TpoNode::Array({TpoNode::Int(0), TpoNode::Int(1), TpoNode::Float(0.0f), TpoNode::Int(60),
                                           TpoNode::Int(10), DeviceFloats({0.0f, 0.9f, 0.0f}), TpoNode::Int(1), fan,
                                           TpoNode::Array(BombSounds())});
    datakit::WeaponParamWriter writer;
    DeviceKeys(writer, {u"BombBullet01", 0.35f, 600, 60.0f, 0.5f, {1.0f, 0.2f, 0.1f, 1.0f}, &custom, 30}, 3, 180);
    writer.Set(u"AmmoModel", TpoNode::String(kMineArchive));
    writer.Set(u"AmmoHitSe", TpoNode::Array({TpoNode::Int(1), TpoNode::String(u"SE_Explosion"), TpoNode::Float(0.8f),
                                             TpoNode::Float(1.4f), TpoNode::Float(10.0f), TpoNode::Float(120.0f)}));
    NameWeapon(writer, u"Weapon_MineLauncher01");
    return writer.Write(u"Weapon_BasicShoot");
}

// One decoy that sticks where it lands and at once unfolds a dummy of
// durability 400 that stands for 15 seconds, aimed at by the enemies at
// its chest and head.
std::vector<uint8_t> DecoyLauncherParameters() {
    const TpoNode custom = TpoNode::Array(
        {TpoNode::Int(1), TpoNode::Int(10), TpoNode::Int(20), ModelNode(kDecoyArchive, u"Model", nullptr, {}),
         ModelNode(kDummyArchive, u"Model", kDummyController,
                   {{u"chest", u"Root", 0, {0.0f, 1.25f, 0.0f, 1.0f}, {}},
                    {u"head", u"Root", 0, {0.0f, 1.65f, 0.0f, 1.0f}, {}}}),
         TpoNode::Array({TpoNode::String(kDummyRagdoll), TpoNode::Data(DummyRagdollBinding())})});
    datakit::WeaponParamWriter writer;
    DeviceKeys(writer, {u"DecoyBullet01", 0.35f, 900, 400.0f, 1.0f, {1.0f, 1.0f, 1.0f, 1.0f}, &custom, 60}, 1, 600);
    NameWeapon(writer, u"Weapon_DecoyLauncher01");
    return writer.Write(u"Weapon_BasicShoot");
}

// ---- the sentry gun and the barrier ----

// A clip that moves one node from `from` to `to` (and back to `from` when
// `back`) over `frames` frames.
datakit::CanmClipSpec SlideClip(datakit::CanmSpec& image, const char16_t* name, const char16_t* node, float frames,
                                std::array<float, 3> from, std::array<float, 3> to, bool back) {
    datakit::CanmClipSpec clip = InsectClip(name, frames, false, back ? 3 : 2);
    const uint16_t track = InsectTrack(image, clip, [&](float p) {
        const float t = back ? 1.0f - std::fabs(2.0f * p - 1.0f) : p;
        return std::array<float, 3>{from[0] + (to[0] - from[0]) * t, from[1] + (to[1] - from[1]) * t,
                                    from[2] + (to[2] - from[2]) * t};
    });
    clip.nodes.push_back(datakit::CanmNode(node, track, datakit::kCanmNoTrack));
    return clip;
}

// Layer "main" of the given animations, each playing its own clip once.
std::vector<uint8_t> DeviceController(const std::vector<std::pair<const char16_t*, datakit::CanmClipSpec>>& clips,
                                      datakit::CanmSpec image) {
    datakit::CasSpec spec;
    spec.clips = std::move(image);
    datakit::CasLayerSpec main;
    main.name = u"main";
    uint32_t index = 0;
    for (const auto& [animation, clip] : clips) {
        spec.clips.clips.push_back(clip);
        spec.sequences.push_back({clip.name, {index}});
        main.animations.push_back(InsectSequence(animation, index++));
    }
    spec.layers = {main};
    return datakit::WriteCas(spec);
}

// The turret in world units: a tripod of three splayed legs under a hub, a
// mast that rises out of the hub, a head with an ammunition drum, and the
// barrel (its own node, aimed by the turret) with a recoiling gun and a
// muzzle brake.
enum : int32_t { kTurretRoot = 0, kTurretMast = 1, kTurretHead = 2, kTurretBarrel = 3, kTurretRecoil = 4 };
constexpr InsectNodeSpec kTurretNodes[] = {{u"Root", -1, {0.0f, 0.0f, 0.0f}},
                                           {u"Mast", 0, {0.0f, 0.9f, 0.0f}},
                                           {u"Head", 1, {0.0f, 0.12f, 0.0f}},
                                           {u"Barrel", 2, {0.0f, 0.04f, 0.1f}},
                                           {u"Recoil", 3, {0.0f, 0.0f, 0.0f}}};
constexpr float kMastLow = 0.4f;

std::vector<uint8_t> TurretModel() {
    std::vector<NodeBox> boxes = {
        {kTurretRoot, {0.12f, 0.07f, 0.12f}, {0.0f, 0.42f, 0.0f}, 0},
        {kTurretMast, {0.04f, 0.3f, 0.04f}, {0.0f, -0.3f, 0.0f}, 1},
        {kTurretHead, {0.16f, 0.1f, 0.2f}, {0.0f, 0.0f, 0.0f}, 0},
        {kTurretHead, {0.06f, 0.09f, 0.09f}, {0.22f, -0.02f, -0.02f}, 2},
        {kTurretRecoil, {0.035f, 0.035f, 0.45f}, {0.0f, 0.0f, 0.45f}, 1},
        {kTurretRecoil, {0.055f, 0.055f, 0.06f}, {0.0f, 0.0f, 0.88f}, 1},
    };
    // Each leg a row of small blocks from the hub down to its foot.
    for (int32_t leg = 0; leg < 3; ++leg) {
        const float angle = 2.0943951f * static_cast<float>(leg);
        for (int32_t k = 0; k <= 5; ++k) {
            const float t = static_cast<float>(k) / 5.0f;
            boxes.push_back({kTurretRoot, {0.035f, 0.05f, 0.035f},
                             {0.55f * t * std::sin(angle), 0.38f * (1.0f - t) + 0.04f, 0.55f * t * std::cos(angle)}, 1});
        }
    }
    const float bounds[3] = {0.6f, 0.8f, 1.1f};
    const float centre[3] = {0.0f, 0.6f, 0.4f};
    return NodeBoxModel(kTurretNodes, bounds, centre,
                        {{0.32f, 0.36f, 0.2f, 1.0f}, {0.15f, 0.15f, 0.15f, 1.0f}, {0.55f, 0.45f, 0.15f, 1.0f}}, boxes);
}

// "wakeup" raises the mast out of the hub over two thirds of a second;
// "attack" kicks the gun back and forward again.
std::vector<uint8_t> TurretController() {
    datakit::CanmSpec image;
    const datakit::CanmClipSpec rise =
        SlideClip(image, u"rise", u"Mast", 40.0f, {0.0f, kMastLow, 0.0f}, {0.0f, 0.9f, 0.0f}, false);
    const datakit::CanmClipSpec recoil =
        SlideClip(image, u"recoil", u"Recoil", 6.0f, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -0.12f}, true);
    return DeviceController({{u"wakeup", rise}, {u"attack", recoil}}, std::move(image));
}

// The folded sentry in model units (scaled by its size): an olive case with
// its legs strapped along the sides and a dark lid.
std::vector<uint8_t> SentryCaseModel() {
    return DeviceModel({{{0.5f, 0.3f, 0.6f}, {0.0f, 0.3f, 0.0f}, {0.32f, 0.36f, 0.2f, 1.0f}},
                        {{0.08f, 0.08f, 0.62f}, {0.45f, 0.2f, 0.0f}, {0.15f, 0.15f, 0.15f, 1.0f}},
                        {{0.08f, 0.08f, 0.62f}, {-0.45f, 0.2f, 0.0f}, {0.15f, 0.15f, 0.15f, 1.0f}},
                        {{0.45f, 0.04f, 0.55f}, {0.0f, 0.62f, 0.0f}, {0.15f, 0.15f, 0.15f, 1.0f}}});
}

// The barrier's emitter in world units: a low grey dome of stacked rings on
// a base plate, with a blue-tipped antenna that rises as it wakes.
enum : int32_t { kEmitterRoot = 0, kEmitterAntenna = 1 };
constexpr InsectNodeSpec kEmitterNodes[] = {{u"Root", -1, {0.0f, 0.0f, 0.0f}}, {u"Antenna", 0, {0.0f, 0.45f, 0.0f}}};

std::vector<uint8_t> EmitterModel() {
    const std::vector<NodeBox> boxes = {
        {kEmitterRoot, {0.36f, 0.05f, 0.36f}, {0.0f, 0.05f, 0.0f}, 1},
        {kEmitterRoot, {0.3f, 0.07f, 0.3f}, {0.0f, 0.16f, 0.0f}, 0},
        {kEmitterRoot, {0.22f, 0.06f, 0.22f}, {0.0f, 0.28f, 0.0f}, 0},
        {kEmitterRoot, {0.12f, 0.05f, 0.12f}, {0.0f, 0.38f, 0.0f}, 0},
        {kEmitterAntenna, {0.02f, 0.2f, 0.02f}, {0.0f, 0.2f, 0.0f}, 1},
        {kEmitterAntenna, {0.05f, 0.05f, 0.05f}, {0.0f, 0.42f, 0.0f}, 2},
    };
    const float bounds[3] = {0.4f, 0.5f, 0.4f};
    const float centre[3] = {0.0f, 0.5f, 0.0f};
    return NodeBoxModel(kEmitterNodes, bounds, centre,
                        {{0.55f, 0.58f, 0.6f, 1.0f}, {0.2f, 0.2f, 0.22f, 1.0f}, {0.3f, 0.7f, 1.0f, 1.0f}}, boxes);
}

std::vector<uint8_t> EmitterController() {
    datakit::CanmSpec image;
    const datakit::CanmClipSpec rise =
        SlideClip(image, u"rise", u"Antenna", 30.0f, {0.0f, 0.05f, 0.0f}, {0.0f, 0.45f, 0.0f}, false);
    return DeviceController({{u"wakeup", rise}}, std::move(image));
}

// The carried model: the device itself, held by its base.
TpoNode CarriedModel(const char16_t* archive, const char16_t* controller, float muzzleY) {
    return ModelNode(archive, u"Model", controller,
                     {{u"muzzle", u"Root", 0, {0.0f, muzzleY, 0.3f, 1.0f}, {}},
                      {u"grip", u"Root", 0, {0.0f, 0.3f, 0.0f, 1.0f}, {}}});
}

// Two sentry guns. Each sticks where it lands and, a half second later,
// the second button unfolds them a third of a second apart; the turret
// looks 40 units around, turns 0.08 rad a step, and fires 60 rounds ten a
// second with a flash and a report, then folds away five seconds later.
std::vector<uint8_t> SentryLauncherParameters() {
    const TpoNode flash = TpoNode::Array(
        {TpoNode::String(u"マズルフラッシュ01.dds"), TpoNode::Float(0.8f), TpoNode::Float(0.12f), TpoNode::Float(0.0f),
         TpoNode::Int(4), TpoNode::Float(0.5f), TpoNode::Float(0.06f), TpoNode::Int(0),
         DeviceFloats({1.0f, 0.75f, 0.4f, 1.0f}), TpoNode::Float(-0.4f)});
    const TpoNode shot = TpoNode::Array({TpoNode::Int(1), TpoNode::String(u"SE_TurretShot"), TpoNode::Float(0.7f),
                                         TpoNode::Float(1.0f), TpoNode::Float(2.0f), TpoNode::Float(90.0f)});
    const TpoNode custom = TpoNode::Array(
        {TpoNode::Int(0), TpoNode::Int(0), TpoNode::Int(30), TpoNode::Int(20), TpoNode::Float(40.0f),
         TpoNode::Float(0.08f), TpoNode::Int(2), TpoNode::String(u"Barrel"), DeviceFloats({0.0f, 0.0f, 0.95f}),
         TpoNode::String(u"SolidBullet01"), TpoNode::Int(60), TpoNode::Int(4), TpoNode::Int(40), TpoNode::Float(4.0f),
         TpoNode::Float(0.25f), TpoNode::Array({}), shot, TpoNode::String(u"MuzzleFlash01"), flash});
    datakit::WeaponParamWriter writer;
    DeviceKeys(writer, {u"SentryGunBullet01", 0.35f, 600, 20.0f, 0.5f, {1.0f, 0.8f, 0.4f, 1.0f}, &custom, 30}, 2, 600);
    writer.Set(u"animation_model", CarriedModel(kTurretArchive, kTurretController, 0.9f));
    writer.Set(u"AmmoModel", TpoNode::String(kSentryCaseArchive));
    writer.Set(u"AmmoHitSe", TpoNode::Array({TpoNode::Int(1), TpoNode::String(u"SE_BulletHit"), TpoNode::Float(0.5f),
                                             TpoNode::Float(1.0f), TpoNode::Float(2.0f), TpoNode::Float(60.0f)}));
    NameWeapon(writer, u"Weapon_SentryLauncher01");
    return writer.Write(u"Weapon_BasicShoot");
}

// Two barriers. Each sticks where it lands and raises a curved wall of
// durability 400 and 3.5 units high over 1.6 rad of a circle of radius 5,
// bowed out one unit ahead of the emitter, for half a minute.
std::vector<uint8_t> BarrierLauncherParameters() {
    const TpoNode custom = TpoNode::Array({TpoNode::Float(1.6f), TpoNode::Float(5.0f), TpoNode::Float(3.5f),
                                           DeviceFloats({1.0f, 1.0f, 1.0f}), DeviceFloats({0.0f, 0.0f, -4.0f})});
    datakit::WeaponParamWriter writer;
    GunKeys(writer, {u"BarrierBullet01", 0.35f, 1800, 400.0f, 1.0f, {0.35f, 0.7f, 1.0f, 0.5f}, &custom, 30});
    writer.Set(u"AmmoCount", TpoNode::Int(2));
    writer.Set(u"ReloadTime", TpoNode::Int(600));
    writer.Set(u"AmmoGravityFactor", TpoNode::Float(1.0f));
    writer.Set(u"ShellCase", TpoNode::Array({}));
    writer.Set(u"MuzzleFlash", TpoNode::String(u""));
    writer.Set(u"animation_model", CarriedModel(kEmitterArchive, kEmitterController, 0.3f));
    NameWeapon(writer, u"Weapon_BarrierLauncher01");
    return writer.Write(u"Weapon_BasicShoot");
}

// ---- the support unit and the target marker ----

// The support unit in model units (scaled by its size): a white case with
// a red cross on its lid and a short green antenna.
std::vector<uint8_t> SupportUnitModel() {
    return DeviceModel({{{0.5f, 0.25f, 0.35f}, {0.0f, 0.25f, 0.0f}, {0.9f, 0.9f, 0.88f, 1.0f}},
                        {{0.3f, 0.02f, 0.08f}, {0.0f, 0.51f, 0.0f}, {0.85f, 0.1f, 0.1f, 1.0f}},
                        {{0.08f, 0.02f, 0.22f}, {0.0f, 0.51f, 0.0f}, {0.85f, 0.1f, 0.1f, 1.0f}},
                        {{0.03f, 0.25f, 0.03f}, {0.38f, 0.75f, 0.22f}, {0.2f, 0.8f, 0.4f, 1.0f}}});
}

// Two support units. Each sticks where it lands, some ten units ahead of
// the thrower, and for twenty seconds heals everyone within 12 units (the
// thrower too) by 0.3 a step (18 a second), with green beams to the
// soldiers it works on and rings sweeping over its reach.
std::vector<uint8_t> SupportLauncherParameters() {
    const TpoNode custom = TpoNode::Array({TpoNode::Int(0), DeviceFloats({0.0f, 0.9f, 0.0f})});
    datakit::WeaponParamWriter writer;
    GunKeys(writer, {u"SupportUnitBullet01", 0.35f, 1200, 0.3f, 0.5f, {0.3f, 1.0f, 0.5f, 0.8f}, &custom, 30});
    writer.Set(u"AmmoCount", TpoNode::Int(2));
    writer.Set(u"ReloadTime", TpoNode::Int(600));
    writer.Set(u"AmmoGravityFactor", TpoNode::Float(1.0f));
    writer.Set(u"AmmoExplosion", TpoNode::Float(12.0f));
    writer.Set(u"ShellCase", TpoNode::Array({}));
    writer.Set(u"MuzzleFlash", TpoNode::String(u""));
    writer.Set(u"AmmoModel", TpoNode::String(kSupportUnitArchive));
    writer.Set(u"AmmoHitSe", TpoNode::Array({TpoNode::Int(1), TpoNode::String(u"SE_BombThud"), TpoNode::Float(0.6f),
                                             TpoNode::Float(1.2f), TpoNode::Float(2.0f), TpoNode::Float(60.0f)}));
    NameWeapon(writer, u"Weapon_SupportLauncher01");
    return writer.Write(u"Weapon_BasicShoot");
}

// Markers fired onto a surface: their entry lets the side's lock-on weapons
// lock twice as fast and from half as far again, more than once each; the
// second button bursts every marker still standing. Fired level from the
// shoulder at a unit a step under full gravity, a marker comes down on flat
// ground some 25 units ahead, well within sight.
std::vector<uint8_t> MarkerLauncherParameters() {
    const TpoNode custom = TpoNode::Array({TpoNode::Float(2.0f), TpoNode::Float(1.5f), TpoNode::Int(1)});
    datakit::WeaponParamWriter writer;
    DeviceKeys(writer, {u"TargetMarkerBullet01", 1.0f, 300, 0.0f, 0.3f, {1.0f, 0.35f, 0.2f, 1.0f}, &custom, 20}, 6, 240);
    NameWeapon(writer, u"Weapon_MarkerLauncher01");
    return writer.Write(u"Weapon_BasicShoot");
}

std::vector<uint8_t> DeviceBytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

}  // namespace

std::string DevicesBatch() {
    return "REM The placed devices on the open test grid: a Vuduvi under pad 0 with\r\n"
           "REM the bomb launcher (the mine and decoy launchers in his next slots)\r\n"
           "REM and giant ants coming at him. Bombs stick where they land and go\r\n"
           "REM off in order on the second button; a mine fires its pellets at an\r\n"
           "REM ant that walks into its sector; the decoy unfolds a dummy soldier\r\n"
           "REM that draws the ants and folds away at the end of its life.\r\n"
           "build_vehicle_test_scene\r\n"
           "set_weapon 0 0 Weapon_BombLauncher01\r\n"
           "set_weapon 0 1 Weapon_MineLauncher01\r\n"
           "set_weapon 0 2 Weapon_DecoyLauncher01\r\n"
           "player 0 0 0 0\r\n"
           "enemy_group GiantAnt.tpo -6 0 40 3.1415927 3\r\n"
           "enemy GiantAnt.tpo 6 0 35 3.1415927\r\n";
}

std::string SentryBatch() {
    return "REM The sentry gun and the barrier on the open test grid: a Vuduvi\r\n"
           "REM under pad 0 with the sentry launcher (the barrier launcher in his\r\n"
           "REM next slot) and an ant hill 60 units ahead that sends giant ants.\r\n"
           "REM A thrown sentry sticks where it lands; the second button unfolds it\r\n"
           "REM into a turret on a tripod that turns to the nearest ant, shoots\r\n"
           "REM and folds away. A barrier raises a curved wall that stops the\r\n"
           "REM enemies' shots until they wear it down.\r\n"
           "build_vehicle_test_scene\r\n"
           "set_weapon 0 0 Weapon_SentryLauncher01\r\n"
           "set_weapon 0 1 Weapon_BarrierLauncher01\r\n"
           "player 0 0 0 0\r\n"
           "object AntHill.tpo 0 0 60 3.1415927\r\n"
           "set_generator 0 app:/object/GiantAnt.tpo 120 300 6\r\n"
           "enemy_group GiantAnt.tpo -8 0 40 3.1415927 3\r\n";
}

std::string SupportBatch() {
    return "REM The support unit and the target marker on the open test grid: two\r\n"
           "REM Vuduvis, the first under pad 0 with the support launcher (the marker\r\n"
           "REM launcher in his next slot), and giant ants ahead. A thrown unit heals\r\n"
           "REM everyone near it with green beams that fade in and out as soldiers come\r\n"
           "REM and go; a marker stuck on the ground shows its rings, stands as a\r\n"
           "REM lock-on target of its side and bursts on the second button.\r\n"
           "build_vehicle_test_scene\r\n"
           "set_player_count 2\r\n"
           "set_weapon 0 0 Weapon_SupportLauncher01\r\n"
           "set_weapon 0 1 Weapon_MarkerLauncher01\r\n"
           "player 0 0 0 0\r\n"
           "enemy_group GiantAnt.tpo -6 0 45 3.1415927 3\r\n";
}

std::vector<datakit::CpkFileSpec> DeviceEntries() {
    return {
        ArchiveEntry("Weapon", "Weapon_BombLauncher01.tpo", BombLauncherParameters()),
        ArchiveEntry("Weapon", "Weapon_MineLauncher01.tpo", MineLauncherParameters()),
        ArchiveEntry("Weapon", "Weapon_DecoyLauncher01.tpo", DecoyLauncherParameters()),
        ArchiveEntry("Weapon", "Bomb.rab", datakit::WriteModelArchive({{u"Model", u"Model", BombModel()}})),
        ArchiveEntry("Weapon", "Mine.rab", datakit::WriteModelArchive({{u"Model", u"Model", MineModel()}})),
        ArchiveEntry("Object", "DecoyCase.rab", datakit::WriteModelArchive({{u"Model", u"Model", DecoyCaseModel()}})),
        ArchiveEntry("Object", "DecoyDummy.rab", datakit::WriteModelArchive({{u"Model", u"Model", DummyModel()}})),
        ArchiveEntry("Object", "DecoyDummy.cas", DummyController()),
        ArchiveEntry("Object", "DecoyDummy.hkt", DummyRagdoll()),
        ArchiveEntry("bat", "devices.bat", DeviceBytes(DevicesBatch())),
        ArchiveEntry("Weapon", "Weapon_SentryLauncher01.tpo", SentryLauncherParameters()),
        ArchiveEntry("Weapon", "Weapon_BarrierLauncher01.tpo", BarrierLauncherParameters()),
        ArchiveEntry("Weapon", "SentryCase.rab", datakit::WriteModelArchive({{u"Model", u"Model", SentryCaseModel()}})),
        ArchiveEntry("Weapon", "SentryGun.rab", datakit::WriteModelArchive({{u"Model", u"Model", TurretModel()}})),
        ArchiveEntry("Weapon", "SentryGun.cas", TurretController()),
        ArchiveEntry("Weapon", "BarrierEmitter.rab", datakit::WriteModelArchive({{u"Model", u"Model", EmitterModel()}})),
        ArchiveEntry("Weapon", "BarrierEmitter.cas", EmitterController()),
        ArchiveEntry("bat", "sentry.bat", DeviceBytes(SentryBatch())),
        ArchiveEntry("Weapon", "Weapon_SupportLauncher01.tpo", SupportLauncherParameters()),
        ArchiveEntry("Weapon", "Weapon_MarkerLauncher01.tpo", MarkerLauncherParameters()),
        ArchiveEntry("Weapon", "SupportUnit.rab", datakit::WriteModelArchive({{u"Model", u"Model", SupportUnitModel()}})),
        ArchiveEntry("bat", "support.bat", DeviceBytes(SupportBatch())),
    };
}

}  // namespace sampledata
