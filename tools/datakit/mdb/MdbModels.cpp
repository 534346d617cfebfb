/*
 * Builds two small model specs in memory; ArmModel starts from OneMeshModel's result and replaces
 * its names, nodes and indices, so a change to the first also reaches the second.
 */
#include "tools/datakit/mdb/MdbModels.h"

namespace datakit {

// Relies on a default MdbSpec already having a node and a default mesh already having a sub-mesh.
MdbSpec OneMeshModel() {
    MdbSpec spec;
    spec.names = {u"Root", u"Body"};
    spec.nodes[0].name = 0;
    spec.meshes.push_back(MdbMeshSpec{});
    MdbMaterialSpec material;
    material.name = 1;
    material.templateName = u"lit";
    material.flags = 1;
    spec.materials.push_back(material);
    spec.meshes[0].subMeshes[0].material = 0;
    return spec;
}

MdbSpec ArmModel(size_t indices) {
    MdbSpec spec = OneMeshModel();
    spec.names = {u"Root", u"Body", u"Arm", u"Hand"};
    spec.nodes.resize(3);
    spec.nodes[1].parent = 0;
    spec.nodes[1].name = 2;
    spec.nodes[2].parent = 1;
    spec.nodes[2].name = 3;
    spec.nodes[1].local[12] = 1.0f;
    spec.nodes[2].local[12] = 1.0f;
    LinkMdbNodes(spec.nodes);
    spec.meshes[0].subMeshes[0].skinned = 1;
    // Zero is raised to one so that back() below has an element to write.
    spec.meshes[0].subMeshes[0].indices.assign(indices == 0 ? 1 : indices, 0);
    spec.meshes[0].subMeshes[0].indices.back() = 2;
    return spec;
}

}  // namespace datakit
