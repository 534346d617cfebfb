/*
 * Turns tables of nodes and bones into the pieces a jointed sample creature needs: its model,
 * ragdoll, clips, controller and parameter keys. The node table is the common ground: model nodes
 * take their names, parents and offsets from it, and the ragdoll and its binding place and name
 * their bodies by indices into it, so one table must serve all of them. Most helpers fill in a
 * spec or writer that the caller owns and may extend. Nothing is kept between calls.
 */
#include "tools/sampledata/InsectShapes.h"

#include "tools/datakit/physics/CollisionFileWriter.h"

namespace sampledata {

using datakit::TpoNode;

// Adds up local offsets from the node to its root, so it holds only while the rest pose has no
// rotations. A negative or too large index ends the walk, which makes node -1 the origin. The
// parent chain must not form a cycle, or the loop would not end.
std::array<float, 3> InsectRestPlace(std::span<const InsectNodeSpec> nodes, int32_t node) {
    std::array<float, 3> at{0.0f, 0.0f, 0.0f};
    for (int32_t n = node; n >= 0 && static_cast<size_t>(n) < nodes.size(); n = nodes[static_cast<size_t>(n)].parent)
        for (int k = 0; k < 3; ++k) at[k] += nodes[static_cast<size_t>(n)].local[k];
    return at;
}

TpoNode InsectFloats(std::initializer_list<float> values) {
    std::vector<TpoNode> out;
    for (float v : values) out.push_back(TpoNode::Float(v));
    return TpoNode::Array(out);
}

// Replaces the names and nodes already in the spec, so call it before adding material names. Node
// i then has name index i. The bounds index is not checked and must lie within the table.
void InsectModelNodes(datakit::MdbSpec& spec, std::span<const InsectNodeSpec> nodes, int32_t boundsNode,
                      const float (&halfExtents)[3], const float (&centre)[3]) {
    spec.names.clear();
    spec.nodes.assign(nodes.size(), datakit::MdbNodeSpec{});
    for (size_t i = 0; i < nodes.size(); ++i) {
        datakit::MdbNodeSpec& node = spec.nodes[i];
        spec.names.emplace_back(nodes[i].name);
        node.name = static_cast<int32_t>(spec.names.size() - 1);
        node.parent = nodes[i].parent;
        // Elements 12 to 14 of the local matrix hold the translation; the others keep their
        // defaults.
        for (int k = 0; k < 3; ++k) node.local[12 + k] = nodes[i].local[k];
    }
    datakit::MdbNodeSpec& box = spec.nodes[static_cast<size_t>(boundsNode)];
    box.boxFlag = 1;
    for (int k = 0; k < 3; ++k) {
        box.halfExtents[k] = halfExtents[k];
        box.centre[k] = centre[k];
    }
    // Linking waits until every node has its parent.
    datakit::LinkMdbNodes(spec.nodes);
}

// Each body is a segment along z through its node's rest place: a node at z 2 with from -0.5 and
// to 1 spans z 1.5 to 3. The mass is given to each bone, not shared out among them.
std::vector<uint8_t> InsectRagdoll(std::span<const InsectNodeSpec> nodes, std::span<const InsectBoneSpec> bones,
                                   float mass) {
    datakit::RagdollSpec spec;
    for (const InsectBoneSpec& part : bones) {
        const std::array<float, 3> at = InsectRestPlace(nodes, part.node);
        datakit::RagdollBoneSpec bone;
        bone.name = part.body;
        bone.from[0] = bone.to[0] = at[0];
        bone.from[1] = bone.to[1] = at[1];
        bone.from[2] = at[2] + part.from;
        bone.to[2] = at[2] + part.to;
        bone.radius = part.radius;
        bone.mass = mass;
        bone.parent = part.parent;
        spec.bones.push_back(bone);
    }
    return datakit::WriteRagdollCollisionFile(spec);
}

// Writes both directions of the node and body pairing. The body's middle lies off its node along
// z, so the offset changes sign on the way back: from 0 and to 1 give 0.5 and -0.5. Here the node
// index must be valid, unlike in the rest place lookup.
std::vector<uint8_t> InsectRagdollBinding(std::span<const InsectNodeSpec> nodes,
                                          std::span<const InsectBoneSpec> bones) {
    std::vector<TpoNode> from, to;
    for (const InsectBoneSpec& part : bones) {
        // Widens the name one char at a time, which suits plain ASCII names only.
        const std::u16string body(part.body, part.body + std::char_traits<char>::length(part.body));
        const char16_t* node = nodes[static_cast<size_t>(part.node)].name;
        const float middle = (part.from + part.to) * 0.5f;
        from.push_back(TpoNode::Array({TpoNode::Array({TpoNode::String(node), TpoNode::String(body)}),
                                       InsectFloats({0, 0, middle}), InsectFloats({0, 0, 0})}));
        to.push_back(TpoNode::Array({TpoNode::Array({TpoNode::String(body), TpoNode::String(node)}),
                                     InsectFloats({0, 0, -middle, 7}), InsectFloats({0, 0, 0, 1})}));
    }
    datakit::TpoWriter writer;
    writer.Add(u"ragdoll_from_animation", TpoNode::Array(from));
    writer.Add(u"animation_from_ragdoll", TpoNode::Array(to));
    return writer.Write(datakit::Endian::Little);
}

// Keys include both ends, so length 30 with 16 keys gives an interval of 2. With one key or none
// the interval is the whole length, avoiding a division by zero.
datakit::CanmClipSpec InsectClip(const char16_t* name, float length, bool loops, uint32_t keys) {
    datakit::CanmClipSpec clip;
    clip.name = name;
    clip.flags = loops ? 1u : 0u;
    clip.length = length;
    clip.keyCount = keys;
    clip.keyInterval = keys > 1 ? length / static_cast<float>(keys - 1) : length;
    return clip;
}

// Samples the function at phases 0 to 1 inclusive: five keys give 0, 0.25, 0.5, 0.75 and 1, and a
// single key gives phase 0. The returned index is 16 bits wide, so an image must stay within 65536
// tracks.
uint16_t InsectTrack(datakit::CanmSpec& image, const datakit::CanmClipSpec& clip,
                     const std::function<std::array<float, 3>(float)>& value) {
    std::vector<std::array<float, 3>> keys;
    const float last = clip.keyCount > 1 ? static_cast<float>(clip.keyCount - 1) : 1.0f;
    for (uint32_t k = 0; k < clip.keyCount; ++k) keys.push_back(value(static_cast<float>(k) / last));
    image.tracks.push_back(datakit::KeyedTrack(keys));
    return static_cast<uint16_t>(image.tracks.size() - 1);
}

// Multiplies the sign of the leg's alternating group by that of its side. Legs 0, 3 and 4 form the
// first group; legs 0 to 5 yield 1, 1, -1, -1, 1, 1.
float InsectLegSign(int32_t leg) {
    const int32_t side = leg % 2, pair = leg / 2;
    const bool firstGroup = (pair + side) % 2 == 0;
    return (firstGroup ? 1.0f : -1.0f) * (side == 0 ? 1.0f : -1.0f);
}

// The archive, model, controller and ragdoll paths all derive from the kind, so the files must be
// stored under those names. Pass the bones used for the ragdoll file, as the binding refers to its
// bodies by name.
void AddInsectBaseKeys(datakit::TpoWriter& writer, const std::u16string& kind, float speedScale,
                       std::initializer_list<float> clinging, const std::vector<uint8_t>& bundle,
                       std::span<const InsectNodeSpec> nodes, std::span<const InsectBoneSpec> bones,
                       const char16_t* fallSound) {
    const std::u16string folder = u"app:/object/" + kind;
    writer.Add(u"insectbase_MoveSpeed", TpoNode::Float(0.15f));
    writer.Add(u"insectbase_MoveSpeedScale", TpoNode::Float(speedScale));
    writer.Add(u"insectbase_Type", TpoNode::Int(0));
    writer.Add(u"insectbase_DamageReaction", TpoNode::Float(10.0f));
    writer.Add(u"animation_model",
               TpoNode::Array({TpoNode::Array({TpoNode::String(folder + u".rab"), TpoNode::String(kind + u".mdb")}),
                               TpoNode::String(folder + u".cas"), TpoNode::Data(bundle)}));
    writer.Add(u"insectbase_CollisionSetting", InsectFloats(clinging));
    writer.Add(u"ragdoll",
               TpoNode::Array({TpoNode::String(folder + u".hkt"), TpoNode::Data(InsectRagdollBinding(nodes, bones))}));
    writer.Add(u"ragdoll_contact", TpoNode::Array({TpoNode::String(fallSound), TpoNode::Float(1.0f),
                                                   TpoNode::Float(0.0f), TpoNode::Float(0.0f), TpoNode::Int(10)}));
}

datakit::CasAnimationSpec InsectSequence(const std::u16string& name, uint32_t sequence) {
    datakit::CasAnimationSpec a;
    a.name = name;
    // Op 0 samples a sequence into the output pose at the layer's time.
    datakit::CasCommandSpec sample;
    sample.op = 0;
    sample.a[0] = datakit::CasPose(-1, -1);
    sample.a[1] = datakit::CasInt(static_cast<int32_t>(sequence));
    sample.a[2] = datakit::CasLayerTime();
    a.update = datakit::CasCommandList{sample};
    // The end rule names the same sequence that the update samples.
    a.end = datakit::CasEndSequence(sequence);
    return a;
}

// Call this last: it appends to the spec and returns its bytes, so later changes to the spec are
// not in them, and a second call would append everything twice. The extra variables land between
// the four motion values and the two animation speeds.
std::vector<uint8_t> InsectControllerEnd(datakit::CasSpec& spec, uint32_t twitch,
                                         std::initializer_list<const char16_t*> extra) {
    spec.layers.push_back({u"random_reaction", {InsectSequence(u"twitch", twitch)}});
    for (const char16_t* name : {u"v_angle", u"v_turn_speed", u"v_move_x", u"v_move_z"})
        spec.variables.push_back({name, 0, 0.0f, 0});
    for (const char16_t* name : extra) spec.variables.push_back({name, 0, 0.0f, 0});
    spec.variables.push_back({u"v_walk_animation_speed", 0, 30.0f, 0});
    spec.variables.push_back({u"v_turn_animation_speed", 0, 2.0f, 0});
    return datakit::WriteCas(spec);
}

std::vector<uint8_t> NodeBoxModel(std::span<const InsectNodeSpec> nodes, const float (&bounds)[3],
                                  const float (&centre)[3], std::initializer_list<std::array<float, 4>> colours,
                                  const std::vector<NodeBox>& boxes) {
    return datakit::WriteMdb(NodeBoxModelSpec(nodes, bounds, centre, colours, boxes));
}

// Node 0 carries the bounds, so the node table must not be empty. Material names follow the node
// names: with 10 nodes the first colour is "PaintA" at name index 10.
datakit::MdbSpec NodeBoxModelSpec(std::span<const InsectNodeSpec> nodes, const float (&bounds)[3],
                                  const float (&centre)[3], std::initializer_list<std::array<float, 4>> colours,
                                  const std::vector<NodeBox>& boxes) {
    datakit::MdbSpec spec;
    InsectModelNodes(spec, nodes, 0, bounds, centre);
    int32_t index = 0;
    for (const std::array<float, 4>& c : colours) {
        spec.names.push_back(u"Paint" + std::u16string(1, static_cast<char16_t>(u'A' + index++)));
        const float colour[4] = {c[0], c[1], c[2], c[3]};
        spec.materials.push_back(datakit::LitMaterialSpec(static_cast<int32_t>(spec.names.size() - 1), colour));
    }
    for (const NodeBox& box : boxes) spec.meshes.push_back(datakit::BoxMeshSpec(box.node, box.half, box.centre, box.colour));
    return spec;
}


}  // namespace sampledata
