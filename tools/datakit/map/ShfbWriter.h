#pragma once
// Writes a terrain piece's height-field file (".shfb", "MAPB" version 3) in
// either byte order: the 25-word header, 20-byte material entries each
// naming a parameter document (its int32 "material" the material number),
// an optional growth map (bytes as given) and the samples, each a height as
// a half float and the index of its material entry. Documents are written as
// given. Pure; any thread.
#include <cstdint>
#include <optional>
#include <vector>

#include "tools/datakit/common/ByteWriter.h"

namespace datakit {

struct ShfbSpec {
    uint32_t width = 2;  // samples along x
    uint32_t depth = 2;  // samples along z
    float cellX = 1.0f;
    float cellZ = 1.0f;
    // width x depth heights, x running fastest; missing ones are 0.
    std::vector<float> heights;
    // One per sample (missing ones 0): the material entry's index.
    std::vector<uint16_t> materialIndices;
    // One parameter document per material entry; none: offset 0.
    std::vector<std::optional<std::vector<uint8_t>>> materials;
    std::vector<uint8_t> growth;  // empty: offset 0
    uint32_t version = 3;
};

// The loader's half float: exponent field + 112, fraction shifted left by
// 13; 0 for 0.0. Heights whose exponent falls outside the format clamp to
// its ends.
uint16_t ShfbHalf(float value);

std::vector<uint8_t> WriteShfb(const ShfbSpec& spec, Endian endian = Endian::Little);

// A parameter document whose int32 "material" is the number.
std::vector<uint8_t> ShfbMaterialDocument(int32_t material, Endian endian = Endian::Little);

}  // namespace datakit
