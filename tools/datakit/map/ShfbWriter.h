#pragma once
// Writes a terrain piece's height-field file (".shfb", "MAPB" version 3) in
// either byte order: the 25-word header, the block records with their layer
// lists and words, 20-byte layer (material) entries each naming a parameter
// document (its int32 "material" the material number) and listing its
// colour and normal textures, the name table (UTF-16, never reversed), an
// optional grow table, the samples (a height as a half float and the index
// of its layer entry), the pair array and the 16-bit array. Documents are
// written as given. Also the tpo index documents that map texture names to
// array slices (".cols.tpo", ".norm.tpo"). Pure; any thread.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/datakit/common/ByteWriter.h"

namespace datakit {

// One texture of a layer: its name-table index, mip bias (read from the
// first colour entry only), translation, rotation in degrees and scale.
struct ShfbTextureSpec {
    uint32_t nameIndex = 0;
    float mipBias = 0.0f;
    float translation[3] = {0.0f, 0.0f, 0.0f};
    float rotation[3] = {0.0f, 0.0f, 0.0f};
    float scale[3] = {1.0f, 1.0f, 1.0f};
};

struct ShfbLayerSpec {
    std::vector<ShfbTextureSpec> colors;
    std::vector<ShfbTextureSpec> normals;
};

struct ShfbBlockSpec {
    float heightMin = 0.0f;
    float heightMax = 0.0f;
    int32_t cellsX = 0;
    int32_t cellsZ = 0;
    std::vector<uint32_t> layers;  // layer entry indices
    std::vector<uint32_t> words;
};

// The grow table: d, entries of ten words each, the placement grid (bytes as
// given, (depth - 1) d rows of (width - 1) d two-byte cells) and, when
// `jitter` is set, 256 jitter entries made from their index.
struct ShfbGrowSpec {
    uint32_t divisions = 1;
    std::vector<std::array<uint32_t, 10>> entries;
    std::vector<uint8_t> grid;
    bool jitter = true;
    // Entry k's name (word 1 of the entry, relative to it), written after the
    // grid; empty or missing names leave the word as given.
    std::vector<std::u16string> names;
    // Entry k's own tpo blob (word 9, relative to that word), written after
    // the names; empty ones leave the word as given.
    std::vector<std::vector<uint8_t>> documents;
};

// A grow entry of type 2 (a tree or prop) raised by the height offset.
std::array<uint32_t, 10> ShfbTreeEntry(float heightOffset);
// A grow entry of type 1 (grass): its base size and the size added per unit
// of a variant's scale (width, height, depth).
std::array<uint32_t, 10> ShfbGrassEntry(const std::array<float, 3>& base, const std::array<float, 3>& perScale);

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
    // Per layer entry (parallel to `materials`; missing ones: no textures).
    std::vector<ShfbLayerSpec> layers;
    std::vector<std::u16string> names;
    std::optional<ShfbGrowSpec> grow;
    // Header words 0x10 and 0x14, handed to the shaders.
    int32_t reserved[2] = {0, 0};
    // Blocks: counts and cells of the header; records row-major.
    int32_t blockCountX = 0;
    int32_t blockCountZ = 0;
    int32_t blockCellsX = 0;
    int32_t blockCellsZ = 0;
    std::vector<ShfbBlockSpec> blocks;
    std::vector<uint16_t> pairs;   // two halves per pair entry
    std::vector<uint16_t> shorts;  // the 16-bit array
    uint32_t version = 3;
};

// Tiles the sample grid into blocks of N x M cells ((width - 1) / N across,
// (depth - 1) / M down), each with its own lowest and highest height and the
// given layer list.
void ShfbTileBlocks(ShfbSpec& spec, int32_t cellsX, int32_t cellsZ, const std::vector<uint32_t>& layers);

// A tpo index document: each texture name to its slice as an int.
std::vector<uint8_t> ShfbSliceDocument(const std::vector<std::pair<std::u16string, int32_t>>& slices,
                                       Endian endian = Endian::Little);

// The loader's half float: exponent field + 112, fraction shifted left by
// 13; 0 for 0.0. Heights whose exponent falls outside the format clamp to
// its ends.
uint16_t ShfbHalf(float value);

std::vector<uint8_t> WriteShfb(const ShfbSpec& spec, Endian endian = Endian::Little);

// A parameter document whose int32 "material" is the number.
std::vector<uint8_t> ShfbMaterialDocument(int32_t material, Endian endian = Endian::Little);

}  // namespace datakit
