#pragma once
// Writers of collision files for tests, benchmarks, fuzz seeds and sample
// data: a ragdoll (named bone bodies joined by named constraints), a map
// mesh with its 16-byte per-triangle materials, and a height field with its
// per-sample table. Each builds the bodies with the physics layer and writes
// them with the layer's own file writer. Stateless; any thread. World units,
// kilograms, radians.
#include <cstdint>
#include <string>
#include <vector>

namespace datakit {

// One bone: a capsule from `from` to `to` (in the ragdoll's frame), joined to
// its parent (-1: the root) at `from` by a cone-twist joint named
// "joint_<name>".
struct RagdollBoneSpec {
    std::string name;
    float from[3] = {0, 0, 0};
    float to[3] = {0, 1, 0};
    float radius = 0.1f;
    float mass = 5.0f;
    int32_t parent = -1;
    uint32_t filterWord = 6;
    float coneAngle = 0.7f;
    float twist = 0.3f;
    // Steps between reports of a lasting contact point (0: every step;
    // 0xFFFF: new points only).
    uint16_t contactPointCallbackDelay = 0xFFFF;
};

struct RagdollSpec {
    std::vector<RagdollBoneSpec> bones;
};

// A fixed triangle mesh. materialValues[i] is the word at byte 8 of material
// i; materialIndices names one material per triangle (empty: material 0).
struct MapMeshSpec {
    std::string name = "map";
    std::vector<float> vertices;  // x, y, z
    std::vector<uint32_t> indices;
    std::vector<uint16_t> materialIndices;
    std::vector<uint32_t> materialValues;
    uint32_t filterWord = 15;
    float position[3] = {0, 0, 0};
};

// A fixed height field; heights and sampleTable have columns x rows entries
// (index column + row x columns); an empty table writes none.
struct HeightFieldSpec {
    std::string name = "terrain";
    uint32_t columns = 2;
    uint32_t rows = 2;
    std::vector<float> heights;
    std::vector<uint32_t> sampleTable;
    float scale[3] = {1, 1, 1};
    bool flipSplit = false;
    uint32_t filterWord = 15;
    float position[3] = {0, 0, 0};
};

// Empty when the spec cannot be built (the physics layer traces why).
std::vector<uint8_t> WriteRagdollCollisionFile(const RagdollSpec& spec);
std::vector<uint8_t> WriteMapMeshCollisionFile(const MapMeshSpec& spec);
std::vector<uint8_t> WriteHeightFieldCollisionFile(const HeightFieldSpec& spec);

// A flat grid of cells x cells quads of the given size centred on the origin
// at height y, two triangles per quad wound to face up; triangle t uses
// material t % materialCount (values 0x100 + i).
MapMeshSpec FlatGridMesh(uint32_t cells, float size, float y, uint32_t materialCount);

}  // namespace datakit
