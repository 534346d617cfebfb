#pragma once
// The kit-made skinned model the animation tests drive: Root -> Arm -> Hand,
// each one unit along x from its parent, one skinned sub-mesh of material
// "Body" on the root whose index count tells models apart in a draw log.
#include <cstddef>

#include "tests/graphics/model/ModelTestSupport.h"

namespace animtest {

inline datakit::MdbSpec ArmModel(size_t indices = 3) {
    datakit::MdbSpec spec = modeltest::OneMeshModel();
    spec.names = {u"Root", u"Body", u"Arm", u"Hand"};
    spec.nodes.resize(3);
    spec.nodes[1].parent = 0;
    spec.nodes[1].name = 2;
    spec.nodes[2].parent = 1;
    spec.nodes[2].name = 3;
    spec.nodes[1].local[12] = 1.0f;
    spec.nodes[2].local[12] = 1.0f;
    datakit::LinkMdbNodes(spec.nodes);
    spec.meshes[0].subMeshes[0].skinned = 1;
    spec.meshes[0].subMeshes[0].indices.assign(indices, 0);
    spec.meshes[0].subMeshes[0].indices[indices - 1] = 2;
    return spec;
}

}  // namespace animtest
