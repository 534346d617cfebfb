#pragma once
// Writes mission-map data (named points, areas of each shape, routes with
// their links and embedded parameter documents, camera paths with their
// keys and curves) in either byte order from an in-memory description, for
// tests, fuzz seeds and the sample missions. Records are 4-byte aligned,
// parameter documents 16-byte aligned; equal names are pooled at the end.
// Fields the engine does not interpret get distinct 32-bit values (so a
// missed conversion shows) and the bytes it never converts a fixed pattern.
// Single-threaded; never used by the program.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/datakit/common/ByteWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace datakit {

using RmpaVec4 = std::array<float, 4>;

struct RmpaRoutePointSpec {
    std::u16string name;
    RmpaVec4 position{0.0f, 0.0f, 0.0f, 1.0f};
    std::vector<int32_t> links;
    std::optional<TpoWriter> parameters;  // written in the file's byte order
    std::vector<uint32_t> values;
};

struct RmpaRouteSpec {
    std::u16string name;
    std::vector<RmpaRoutePointSpec> points;
    std::vector<uint32_t> values;
};

struct RmpaAreaShapeSpec {
    RmpaVec4 centre{0.0f, 0.0f, 0.0f, 1.0f};
    RmpaVec4 halfExtents{};
    RmpaVec4 rotation{};
    float radius = 0.0f;
    float height = 0.0f;
};

struct RmpaAreaSpec {
    std::u16string name;
    std::u16string shapeType = u"Sphere";  // "Sphere", "Cylinder" or "Rectangle"
    std::vector<RmpaAreaShapeSpec> shapes;
    std::vector<uint32_t> values;
};

struct RmpaAreaSetSpec {
    std::u16string name;
    std::vector<RmpaAreaSpec> areas;
    int32_t field10 = 1;  // the word at 0x10 ("move_limit" needs it non-zero)
    std::vector<uint32_t> values;
};

struct RmpaPointSpec {
    std::u16string name;
    RmpaVec4 position{0.0f, 0.0f, 0.0f, 1.0f};
    RmpaVec4 aim{0.0f, 0.0f, 1.0f, 1.0f};
    std::vector<uint32_t> values;
};

struct RmpaPointSetSpec {
    std::u16string name;
    std::vector<RmpaPointSpec> points;
    std::vector<uint32_t> values;
};

struct RmpaCameraKeySpec {
    std::u16string name;
    int32_t easing = 0;         // 0 in, 1 out, other in-out
    int32_t interpolation = 0;  // 0 linear, 1 cubic Bezier
    float power = 0.0f;
    float moveTime = 0.0f;
    float holdTime = 0.0f;
    RmpaVec4 inHandle{};
    RmpaVec4 outHandle{};
    RmpaVec4 position{0.0f, 0.0f, 0.0f, 1.0f};
    RmpaVec4 lookAt{0.0f, 0.0f, 1.0f, 1.0f};
    std::vector<uint32_t> values;
};

struct RmpaCurveKeySpec {
    float time = 0.0f;
    float value = 0.0f;  // degrees
    int32_t kind = 0;    // 0 linear, 1 Hermite, 2 step
    float inAngle = 0.0f;
    float outAngle = 0.0f;
    float inWeight = 0.0f;
    float outWeight = 0.0f;
};

struct RmpaCurveSpec {
    float constant = 0.0f;
    std::vector<RmpaCurveKeySpec> keys;
};

struct RmpaCameraSpec {
    std::u16string name;
    std::vector<RmpaCameraKeySpec> keys;
    RmpaCurveSpec fieldOfView;
    RmpaCurveSpec roll;
    std::vector<uint32_t> values;
};

template <typename Item>
struct RmpaGroupSpec {
    std::u16string name;
    std::vector<Item> items;
    std::vector<uint32_t> values;
};

struct RmpaSpec {
    std::vector<RmpaGroupSpec<RmpaRouteSpec>> routeGroups;
    std::vector<RmpaGroupSpec<RmpaAreaSetSpec>> areaGroups;
    std::vector<RmpaGroupSpec<RmpaCameraSpec>> cameraGroups;
    std::vector<RmpaGroupSpec<RmpaPointSetSpec>> pointGroups;
};

std::vector<uint8_t> WriteRmpa(const RmpaSpec& spec, Endian endian);

}  // namespace datakit
