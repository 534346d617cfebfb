#include "tools/datakit/map/ShfbWriter.h"

#include <algorithm>
#include <cstring>

#include "tools/datakit/tpo/TpoWriter.h"

namespace datakit {

namespace {

constexpr size_t kShfbHeader = 100;
constexpr size_t kMaterialBytes = 20;

}  // namespace

uint16_t ShfbHalf(float value) {
    if (value == 0.0f) return 0;
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    const uint32_t sign = (bits >> 16) & 0x8000u;
    const int32_t exponent = std::clamp(static_cast<int32_t>((bits >> 23) & 0xFF) - 112, 0, 31);
    return static_cast<uint16_t>(sign | (static_cast<uint32_t>(exponent) << 10) | ((bits >> 13) & 0x3FFu));
}

std::vector<uint8_t> ShfbMaterialDocument(int32_t material, Endian endian) {
    TpoWriter writer;
    writer.Add(u"material", TpoNode::Int(material));
    return writer.Write(endian);
}

std::vector<uint8_t> WriteShfb(const ShfbSpec& spec, Endian endian) {
    ByteWriter w(endian);
    w.U32(0x4250414Du);  // "MAPB" as a little-endian word
    w.U32(spec.version);
    w.Zeros(kShfbHeader - 8);
    const size_t samples = size_t{spec.width} * spec.depth;
    auto height = [&](size_t i) { return i < spec.heights.size() ? spec.heights[i] : 0.0f; };
    float lowest = samples ? height(0) : 0.0f, highest = lowest;
    for (size_t i = 0; i < samples; ++i) {
        lowest = std::min(lowest, height(i));
        highest = std::max(highest, height(i));
    }
    auto bits = [](float v) {
        uint32_t b;
        std::memcpy(&b, &v, 4);
        return b;
    };
    w.PatchU32(8, spec.width);
    w.PatchU32(12, spec.depth);
    w.PatchU32(24, bits(spec.cellX));
    w.PatchU32(28, bits(spec.cellZ));
    w.PatchU32(48, bits(lowest));
    w.PatchU32(52, bits(highest));

    const size_t table = w.Size();
    w.PatchU32(60, static_cast<uint32_t>(table));
    w.PatchU32(64, static_cast<uint32_t>(spec.materials.size()));
    w.Zeros(spec.materials.size() * kMaterialBytes);
    for (size_t i = 0; i < spec.materials.size(); ++i) {
        if (!spec.materials[i]) continue;
        w.Align(4);
        const size_t entry = table + i * kMaterialBytes;
        w.PatchU32(entry + 16, static_cast<uint32_t>(w.Size() - entry));
        w.Raw(spec.materials[i]->data(), spec.materials[i]->size());
    }
    w.Align(4);
    if (!spec.growth.empty()) {
        w.PatchU32(76, static_cast<uint32_t>(w.Size()));
        w.Raw(spec.growth.data(), spec.growth.size());
        w.Align(4);
    }
    w.PatchU32(80, static_cast<uint32_t>(w.Size()));
    for (size_t i = 0; i < samples; ++i) {
        w.U16(ShfbHalf(height(i)));
        w.U16(i < spec.materialIndices.size() ? spec.materialIndices[i] : 0);
    }
    return w.Bytes();
}

}  // namespace datakit
