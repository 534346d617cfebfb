/*
 * Collects one entry per bone in each of two lists, one for either direction, and writes both as
 * named arrays of one parameter file. Bones are added before Write, which leaves the lists
 * unchanged.
 */
#include "tools/datakit/physics/RagdollBindingWriter.h"

namespace datakit {

namespace {

TpoNode Floats(std::initializer_list<float> values) {
    std::vector<TpoNode> out;
    for (float v : values) out.push_back(TpoNode::Float(v));
    return TpoNode::Array(out);
}

}  // namespace

void RagdollBinding::AddBone(const std::u16string& node, const std::u16string& body, float length) {
    // The two offsets mirror each other: a bone of length 2 puts the body at y = 1 from the node
    // and the node at y = -1 from the body.
    const float half = length * 0.5f;
    fromAnimation.push_back(TpoNode::Array({TpoNode::Array({TpoNode::String(node), TpoNode::String(body)}),
                                            Floats({0, half, 0}), Floats({0, 0, 0})}));
    toAnimation.push_back(TpoNode::Array({TpoNode::Array({TpoNode::String(body), TpoNode::String(node)}),
                                          Floats({0, -half, 0, 7}), Floats({0, 0, 0, 1})}));
}

std::vector<uint8_t> RagdollBinding::Write(Endian endian) const {
    TpoWriter writer;
    writer.Add(u"ragdoll_from_animation", TpoNode::Array(fromAnimation));
    writer.Add(u"animation_from_ragdoll", TpoNode::Array(toAnimation));
    return writer.Write(endian);
}

}  // namespace datakit
