#include "tools/sampledata/EnemyRewards.h"
#include "tools/sampledata/NephilaData.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

#include "tools/datakit/animation/AnimationWriter.h"
#include "tools/datakit/dds/DdsWriter.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"
#include "tools/sampledata/ArchiveEntry.h"
#include "tools/sampledata/InsectShapes.h"

namespace sampledata {

namespace {

using datakit::TpoNode;

// The orb weaver faces +z with its feet at the origin and its body lifted
// about as high as its clinging sphere (2 units). The abdomen hangs behind
// the cephalothorax, the legs leave the cephalothorax's sides in four pairs,
// front to back, left (+x) before right.
constexpr float kWeaverLift = 1.6f;
enum WeaverNode : int32_t { kWeaverRoot, kWeaverBody, kWeaverAbdomen, kWeaverFirstLeg };
constexpr int32_t kWeaverLegs = 8;
constexpr int32_t kWeaverNodeCount = kWeaverFirstLeg + kWeaverLegs;

constexpr InsectNodeSpec kWeaverNodes[kWeaverNodeCount] = {
    {u"Root", -1, {0.0f, 0.0f, 0.0f}},
    {u"body", kWeaverRoot, {0.0f, kWeaverLift, 0.6f}},
    {u"hip", kWeaverBody, {0.0f, 0.35f, -2.2f}},
    {u"leg_l1", kWeaverBody, {0.45f, 0.0f, 0.45f}},
    {u"leg_r1", kWeaverBody, {-0.45f, 0.0f, 0.45f}},
    {u"leg_l2", kWeaverBody, {0.55f, 0.0f, 0.15f}},
    {u"leg_r2", kWeaverBody, {-0.55f, 0.0f, 0.15f}},
    {u"leg_l3", kWeaverBody, {0.55f, 0.0f, -0.15f}},
    {u"leg_r3", kWeaverBody, {-0.55f, 0.0f, -0.15f}},
    {u"leg_l4", kWeaverBody, {0.45f, 0.0f, -0.45f}},
    {u"leg_r4", kWeaverBody, {-0.45f, 0.0f, -0.45f}},
};

enum WeaverColour : int32_t { kWeaverDark, kWeaverYellow, kWeaverRed };

struct WeaverPart {
    int32_t node;
    std::array<float, 3> half;
    std::array<float, 3> centre;
    int32_t colour;
};
// The body parts: the cephalothorax with its head, eyes and fangs; the long
// abdomen (two crossed boxes) in yellow with three black bands and the
// spinnerets at its end.
constexpr WeaverPart kWeaverParts[] = {
    {kWeaverBody, {0.55f, 0.35f, 0.65f}, {0.0f, 0.0f, 0.0f}, kWeaverDark},
    {kWeaverBody, {0.38f, 0.3f, 0.25f}, {0.0f, 0.08f, 0.75f}, kWeaverDark},
    {kWeaverBody, {0.07f, 0.07f, 0.05f}, {0.12f, 0.34f, 0.95f}, kWeaverRed},
    {kWeaverBody, {0.07f, 0.07f, 0.05f}, {-0.12f, 0.34f, 0.95f}, kWeaverRed},
    {kWeaverBody, {0.05f, 0.05f, 0.05f}, {0.28f, 0.24f, 0.92f}, kWeaverRed},
    {kWeaverBody, {0.05f, 0.05f, 0.05f}, {-0.28f, 0.24f, 0.92f}, kWeaverRed},
    {kWeaverBody, {0.07f, 0.22f, 0.07f}, {0.13f, -0.25f, 0.97f}, kWeaverDark},
    {kWeaverBody, {0.07f, 0.22f, 0.07f}, {-0.13f, -0.25f, 0.97f}, kWeaverDark},
    {kWeaverAbdomen, {0.85f, 0.75f, 1.6f}, {0.0f, 0.0f, 0.0f}, kWeaverYellow},
    {kWeaverAbdomen, {0.7f, 0.9f, 1.35f}, {0.0f, 0.0f, 0.0f}, kWeaverYellow},
    {kWeaverAbdomen, {0.88f, 0.93f, 0.12f}, {0.0f, 0.0f, 0.7f}, kWeaverDark},
    {kWeaverAbdomen, {0.88f, 0.93f, 0.12f}, {0.0f, 0.0f, 0.0f}, kWeaverDark},
    {kWeaverAbdomen, {0.88f, 0.93f, 0.12f}, {0.0f, 0.0f, -0.7f}, kWeaverDark},
    {kWeaverAbdomen, {0.15f, 0.15f, 0.15f}, {0.0f, -0.2f, -1.65f}, kWeaverDark},
};
// A leg (left side; mirrored for the right): a short rise from the body, a
// long femur up and out to the knee high above the body, and a long shin
// down to the ground.
constexpr float kKneeHeight = 1.1f;
constexpr float kKneeReach = 2.3f;

// The ragdoll: a capsule along z through the cephalothorax (the root) and
// one through the abdomen.
constexpr InsectBoneSpec kWeaverBones[] = {{"body", kWeaverBody, -0.5f, 0.6f, 0.5f, -1},
                                           {"hip", kWeaverAbdomen, 1.2f, -1.2f, 0.8f, 0}};

void AddLeg(datakit::MdbSpec& spec, int32_t leg) {
    const float side = leg % 2 == 0 ? 1.0f : -1.0f;
    const int32_t node = kWeaverFirstLeg + leg;
    // Front and back legs reach farther than the middle ones.
    const float reach = kKneeReach * (leg / 2 == 0 || leg / 2 == 3 ? 1.15f : 1.0f);
    const float femurHalf[3] = {reach * 0.5f, 0.07f, 0.07f};
    const float femur[3] = {side * reach * 0.5f, kKneeHeight * 0.5f, 0.0f};
    const float kneeHalf[3] = {0.12f, 0.12f, 0.12f};
    const float knee[3] = {side * reach, kKneeHeight, 0.0f};
    const float shinHalf[3] = {0.06f, (kKneeHeight + kWeaverLift) * 0.5f, 0.06f};
    const float shin[3] = {side * (reach + 0.35f), (kKneeHeight - kWeaverLift) * 0.5f, 0.0f};
    spec.meshes.push_back(datakit::BoxMeshSpec(node, femurHalf, femur, kWeaverDark));
    spec.meshes.push_back(datakit::BoxMeshSpec(node, kneeHalf, knee, kWeaverYellow));
    spec.meshes.push_back(datakit::BoxMeshSpec(node, shinHalf, shin, kWeaverDark));
}

std::vector<uint8_t> WeaverModel() {
    datakit::MdbSpec spec;
    const float bounds[3] = {3.0f, 1.8f, 3.2f};
    const float centre[3] = {0.0f, 0.0f, -1.2f};
    InsectModelNodes(spec, kWeaverNodes, kWeaverBody, bounds, centre);
    // By WeaverColour: dark chitin, the yellow bands, the red eyes.
    const float colours[3][4] = {{0.08f, 0.07f, 0.06f, 1.0f}, {0.95f, 0.8f, 0.1f, 1.0f}, {0.85f, 0.1f, 0.08f, 1.0f}};
    const char16_t* names[] = {u"Chitin", u"Band", u"Eye"};
    for (int i = 0; i < 3; ++i) {
        spec.names.emplace_back(names[i]);
        spec.materials.push_back(datakit::LitMaterialSpec(static_cast<int32_t>(spec.names.size() - 1), colours[i]));
    }
    for (const WeaverPart& part : kWeaverParts) {
        const float half[3] = {part.half[0], part.half[1], part.half[2]};
        const float at[3] = {part.centre[0], part.centre[1], part.centre[2]};
        spec.meshes.push_back(datakit::BoxMeshSpec(part.node, half, at, part.colour));
    }
    for (int32_t leg = 0; leg < kWeaverLegs; ++leg) AddLeg(spec, leg);
    return datakit::WriteModelArchive({{u"Nephila.mdb", u"Model", datakit::WriteMdb(spec)}});
}

// The clips as motions of four values over a clip's progress p (0 to 1):
// the legs' stride (their swing about the vertical axis), their lift (about
// the forward axis), the cephalothorax's pitch and the abdomen's curl.
struct WeaverMotion {
    const char16_t* sequence;
    float frames;
    bool loops;
    float stride, strideCycles;
    float lift, liftCycles;
    float pitch, curl;
};
constexpr float kFullTurn = 6.2831853f;
// Index order is the sequence order the layer refers to.
constexpr WeaverMotion kWeaverMotions[] = {
    {u"rest", 90, true, 0.0f, 1.0f, 0.04f, 1.0f, 0.0f, 0.05f},
    {u"stride", 40, true, 0.35f, 1.0f, 0.08f, 2.0f, 0.0f, 0.03f},
    {u"hurt", 30, false, 0.12f, 3.0f, 0.25f, 1.0f, -0.15f, 0.1f},
    {u"shoot", 50, false, 0.0f, 1.0f, 0.15f, 1.0f, -0.3f, -0.45f},
    {u"wrap", 40, true, 0.2f, 2.0f, 0.3f, 2.0f, 0.1f, 0.2f},
    {u"drop", 20, true, 0.1f, 1.0f, 0.5f, 0.0f, -0.1f, -0.1f},
    {u"curl", 30, false, 0.0f, 1.0f, -0.6f, 0.0f, 0.2f, 0.3f},
};
enum : uint32_t { kRestSeq, kStrideSeq, kHurtSeq, kShootSeq, kWrapSeq, kDropSeq, kCurlSeq };

// A wave that starts and (for whole cycles) ends at 0.
float Wave(float p, float cycles) { return std::sin(kFullTurn * cycles * p); }
// A bump that rises from 0 and returns to it (a constant for 0 cycles).
float Bump(float p, float cycles) { return cycles == 0.0f ? 1.0f : 0.5f - 0.5f * std::cos(kFullTurn * cycles * p); }

datakit::CanmClipSpec WeaverClip(const WeaverMotion& m, datakit::CanmSpec& image) {
    datakit::CanmClipSpec clip = InsectClip(m.sequence, m.frames, m.loops, 11);
    const uint16_t pitch = InsectTrack(image, clip, [&](float p) {
        return std::array<float, 3>{m.pitch * Bump(p, 1.0f), 0.0f, 0.0f};
    });
    const uint16_t curl = InsectTrack(image, clip, [&](float p) {
        return std::array<float, 3>{m.curl * Bump(p, 1.0f), 0.0f, 0.0f};
    });
    clip.nodes.push_back(datakit::CanmNode(u"body", 0, pitch));
    clip.nodes.push_back(datakit::CanmNode(u"hip", datakit::kCanmNoTrack, curl));
    for (int32_t leg = 0; leg < kWeaverLegs; ++leg) {
        const float sign = InsectLegSign(leg);
        const float side = leg % 2 == 0 ? 1.0f : -1.0f;
        const uint16_t turn = InsectTrack(image, clip, [&](float p) {
            return std::array<float, 3>{0.0f, sign * m.stride * Wave(p, m.strideCycles),
                                        side * m.lift * Bump(p, m.liftCycles)};
        });
        clip.nodes.push_back(datakit::CanmNode(kWeaverNodes[kWeaverFirstLeg + leg].name, datakit::kCanmNoTrack, turn));
    }
    return clip;
}

std::vector<uint8_t> WeaverController() {
    datakit::CasSpec spec;
    spec.clips.tracks = {datakit::ConstantTrack(0.0f, kWeaverLift, 0.6f)};
    uint32_t index = 0;
    for (const WeaverMotion& m : kWeaverMotions) {
        spec.clips.clips.push_back(WeaverClip(m, spec.clips));
        spec.sequences.push_back({m.sequence, {index++}});
    }
    datakit::CasLayerSpec main;
    main.name = u"main";
    const uint32_t sequenceOf[] = {kRestSeq,   kStrideSeq, kStrideSeq, kDropSeq, kStrideSeq,
                                   kStrideSeq, kStrideSeq, kStrideSeq, kHurtSeq, kHurtSeq,
                                   kHurtSeq,   kHurtSeq,   kCurlSeq,   kShootSeq, kWrapSeq};
    const char16_t* const names[] = {u"stand",    u"turn_l",   u"turn_r",   u"fall",         u"walk_f",
                                     u"walk_b",   u"walk_l",   u"walk_r",   u"damage_1",     u"damage_2",
                                     u"damage_3", u"damage_large", u"dead", u"attack_far", u"roll_up"};
    for (size_t i = 0; i < std::size(names); ++i) main.animations.push_back(InsectSequence(names[i], sequenceOf[i]));
    spec.layers.push_back(main);
    return InsectControllerEnd(spec, kHurtSeq, {});
}

std::vector<uint8_t> WeaverBundle() {
    const std::vector<uint8_t> none = datakit::TpoWriter().Write(datakit::Endian::Little);
    // The strings leave under the fangs as the front rears up.
    const std::vector<datakit::AnimationEventListSpec> lists = {{u"shoot", {{u"発射", 25, none}}}};
    const datakit::MabLocatorSpec muzzle{u"発射口", u"body", 0, {0.0f, -0.3f, 1.1f, 1.0f}, {}};
    return datakit::WriteAnimationEventBundle(lists, datakit::Endian::Little, {muzzle},
                                              {datakit::MabLocatorExtraSpec{}});
}

std::vector<uint8_t> WeaverParameters() {
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", TpoNode::String(u"Nephila"));
    AddEnemyRewards(writer, u"NephilaKillCount", 4.0f, 10.0f);
    writer.Add(u"game_object_durability", TpoNode::Float(400.0f));
    writer.Add(u"game_object_encount", InsectFloats({120.0f, 60.0f}));
    writer.Add(u"game_object_level_adjust", TpoNode::Float(10.0f));
    const std::u16string folder = u"app:/object/Nephila";
    writer.Add(u"animation_model",
               TpoNode::Array({TpoNode::Array({TpoNode::String(folder + u".rab"), TpoNode::String(u"Nephila.mdb")}),
                               TpoNode::String(folder + u".cas"), TpoNode::Data(WeaverBundle())}));
    writer.Add(u"ragdoll", TpoNode::Array({TpoNode::String(folder + u".hkt"),
                                           TpoNode::Data(InsectRagdollBinding(kWeaverNodes, kWeaverBones))}));
    writer.Add(u"ragdoll_contact", TpoNode::Array({TpoNode::String(u"nephila_fall"), TpoNode::Float(1.0f),
                                                   TpoNode::Float(0.0f), TpoNode::Float(0.0f), TpoNode::Int(10)}));
    // String speed as the level sets it; volleys at targets within 120 units.
    writer.Add(u"nephila_ex_attack_param", InsectFloats({1.0f, 120.0f}));
    writer.Add(u"nephila_ex_string_release", TpoNode::Float(1.0f));
    return writer.Write(datakit::Endian::Little);
}

std::vector<uint8_t> WebParameters() {
    datakit::TpoWriter writer;
    writer.Add(u"xgs_scene_object_class", TpoNode::String(u"SpiderNet"));
    writer.Add(u"game_object_durability", TpoNode::Float(300.0f));
    writer.Add(u"spider_net_search_length", TpoNode::Float(kWebSearchLength));
    writer.Add(u"spider_net_radius", TpoNode::Float(kWebRadius));
    writer.Add(u"spider_net_node_min", TpoNode::Int(kWebNodeMin));
    writer.Add(u"spider_net_node_max", TpoNode::Int(kWebNodeMax));
    writer.Add(u"spider_net_ex_inner_radius_adjust", TpoNode::Float(0.7f));
    writer.Add(u"spider_net_se_preset",
               TpoNode::Array({TpoNode::String(u"spider_net_hit"), TpoNode::String(u"spider_net_break")}));
    return writer.Write(datakit::Endian::Little);
}

// A 32 x 32 RGBA texture whose pixels `shade` gives the alpha of (from the
// texture coordinates), white throughout.
template <typename Shade>
std::vector<uint8_t> WhiteTexture(Shade shade) {
    datakit::DdsSpec spec;
    spec.width = spec.height = 32;
    for (uint32_t y = 0; y < spec.height; ++y) {
        for (uint32_t x = 0; x < spec.width; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / 32.0f, v = (static_cast<float>(y) + 0.5f) / 32.0f;
            const float a = std::clamp(shade(u, v), 0.0f, 1.0f);
            spec.pixels.insert(spec.pixels.end(), {255, 255, 255, static_cast<uint8_t>(a * 255.0f)});
        }
    }
    return datakit::WriteDds(spec);
}

std::vector<uint8_t> WebTextures() {
    // The membrane: faint silk with the sticky spiral's rings around the
    // sector's centre corner (0.5, 0.5).
    const auto membrane = WhiteTexture([](float u, float v) {
        const float r = std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f));
        const float ring = std::fabs(std::fmod(r * 8.0f, 1.0f) - 0.5f);
        return 0.12f + (ring > 0.4f ? 0.6f : 0.0f);
    });
    // A strand: bright along its middle, fading to the edges across u.
    const auto strand = WhiteTexture([](float u, float) { return 1.0f - std::fabs(u - 0.5f) * 2.0f; });
    return datakit::WriteModelArchive(
        {{u"spider_string.dds", u"Texture", membrane}, {u"spider_string_line.dds", u"Texture", strand}});
}

}  // namespace

std::string WebBatch() {
    return "REM A spider web spun between the blocks of the test scene, 10 units\r\n"
           "REM ahead of the soldier, with a large spider on it that shoots strings\r\n"
           "REM at him; shooting the web apart drops the spider.\r\n"
           "build_test_scene\r\n"
           "object SpiderNet.tpo 0 7 10 0\r\n"
           "enemy Nephila.tpo 1 8 11 0\r\n"
           "player 0 0 -8 0\r\n";
}

std::vector<datakit::CpkFileSpec> NephilaEntries() {
    const std::string batch = WebBatch();
    return {ArchiveEntry("bat", "web.bat", std::vector<uint8_t>(batch.begin(), batch.end())),
            ArchiveEntry("object", "Nephila.tpo", WeaverParameters()),
            ArchiveEntry("object", "Nephila.rab", WeaverModel()),
            ArchiveEntry("object", "Nephila.cas", WeaverController()),
            ArchiveEntry("object", "Nephila.hkt", InsectRagdoll(kWeaverNodes, kWeaverBones, 60.0f)),
            ArchiveEntry("object", "SpiderNet.tpo", WebParameters()),
            ArchiveEntry("Effect", "spider.rab", WebTextures())};
}

}  // namespace sampledata
