#pragma once
// The writer of a map's collision file ("collision.hkt" of a ".mad"
// container): fixed template bodies named "<model>.<body>" in Shift-JIS,
// each made of boxes, convex hulls and triangle meshes, with the modelling
// tool's user data on shapes and mesh materials (byte 1 non-zero marks a
// special surface). Bodies stand at the origin of their model; a box is
// placed by its centre. Stateless; any thread. World units.
#include <cstdint>
#include <string>
#include <vector>

namespace datakit {

struct MapCollisionShapeSpec {
    enum class Kind { Box, Hull, Mesh };
    Kind kind = Kind::Box;
    float halfExtents[3] = {0.5f, 0.5f, 0.5f};  // box
    float centre[3] = {0, 0, 0};               // box
    std::vector<float> points;                 // hull points or mesh vertices: x, y, z
    std::vector<uint32_t> indices;             // mesh: three per triangle
    std::vector<uint16_t> materialIndices;     // mesh: one per triangle (empty: material 0)
    std::vector<uint64_t> materialUserData;    // mesh: one per material (empty: one material, 0)
    uint32_t userData = 0;                     // box and hull
};

// One body; several shapes make a list. An empty body name makes the name
// the model's alone. rawName, when set, is written as it is instead.
struct MapCollisionBodySpec {
    std::u16string name;
    std::string rawName;
    std::vector<MapCollisionShapeSpec> shapes;
    uint32_t filterWord = 13;
};

struct MapCollisionModelSpec {
    std::u16string model;
    std::vector<MapCollisionBodySpec> bodies;
};

// A box shape spec.
MapCollisionShapeSpec CollisionBox(float hx, float hy, float hz, float cx, float cy, float cz, uint32_t userData = 0);

// Empty when a shape cannot be built (the physics layer traces why).
std::vector<uint8_t> WriteMapModelCollisionFile(const std::vector<MapCollisionModelSpec>& models);

}  // namespace datakit
