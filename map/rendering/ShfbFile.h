#pragma once
// The terrain height-field file (".shfb", "MAPB" version 3) as the terrain
// renderer and the ground collision read it in place: the 100-byte header,
// 32-byte block records, 20-byte layer records with their 48-byte texture
// entries, the name table (offsets from each entry to a zero-terminated
// UTF-16 name, never byte-swapped), the grow table, the height samples (a
// half-float height and a layer index), the pair array and the 16-bit array.
// Record-relative offsets count from the record that holds them; 0 means
// absent.
//
// Check answers whether every offset and count of the file lies inside it
// (reading the words reversed when asked); SwapEndian converts a reversed
// file in place, and only one that passes Check. Any thread, on data the
// caller owns. Heights and cell sizes in world units.
#include <cstddef>
#include <cstdint>

namespace map {

// The state of one in-place byte-order conversion.
struct ByteOrderContext {
    bool native = true;
    bool swap = false;
    // Swaps the word in place when the swap flag is set; its native value.
    uint32_t SwapWord(uint8_t* at) const;
};
void SwapFloat3(const ByteOrderContext& context, uint8_t* at);
void SwapFloat4(const ByteOrderContext& context, uint8_t* at);

struct ShfbHeader {
    static constexpr uint32_t kMagic = 0x4250414Du;  // "MAPB" as a little-endian word
    static constexpr uint32_t kVersion = 3;

    uint32_t magic;
    uint32_t version;
    int32_t sampleCountX;
    int32_t sampleCountZ;
    int32_t reserved10;
    int32_t reserved14;
    float cellSizeX;
    float cellSizeZ;
    int32_t blockCountX;
    int32_t blockCountZ;
    int32_t blockCellsX;
    int32_t blockCellsZ;
    float heightMin;
    float heightMax;
    int32_t blockOffset;
    int32_t layerOffset;
    uint32_t layerCount;
    int32_t nameOffset;
    uint32_t nameCount;
    int32_t growOffset;
    int32_t sampleOffset;
    int32_t pairOffset;
    uint32_t pairCount;
    uint32_t shortCount;
    int32_t shortOffset;

    // Null when every table of the file lies inside its `size` bytes, else
    // the broken rule. `reversed`: the words are stored byte-reversed.
    static const char16_t* Check(const uint8_t* data, size_t size, bool reversed);
    // Brings a reversed file to native order in place; a native file, one of
    // another magic or version, and one that fails Check (traced) are left
    // as they are.
    static void SwapEndian(uint8_t* data, size_t size);
};
static_assert(sizeof(ShfbHeader) == 100);

struct ShfbBlockRecord {
    float heightMin;
    float heightMax;
    int32_t cellsX;
    int32_t cellsZ;
    int32_t layerListOffset;
    uint32_t layerCount;
    int32_t wordOffset;
    uint32_t wordCount;
};
static_assert(sizeof(ShfbBlockRecord) == 32);

struct ShfbLayerRecord {
    uint32_t colorCount;
    int32_t colorOffset;
    uint32_t normalCount;
    int32_t normalOffset;
    int32_t documentOffset;
};
static_assert(sizeof(ShfbLayerRecord) == 20);

struct ShfbLayerTexture {
    uint32_t nameIndex;
    float mipBias;
    float translation[3];
    float rotation[3];  // degrees
    float scale[3];
    uint32_t reserved;
};
static_assert(sizeof(ShfbLayerTexture) == 48);

struct ShfbGrowTable {
    uint32_t growDivisions;
    int32_t entryOffset;
    uint32_t entryCount;
    int32_t gridOffset;
    int32_t jitterOffset;
};
static_assert(sizeof(ShfbGrowTable) == 20);

// Views of a native file that passed Check; offsets resolved, no checks.
class ShfbView {
public:
    ShfbView(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    const ShfbHeader& Header() const;
    // Record (row z, column x), row-major.
    const ShfbBlockRecord& Block(uint32_t index) const;
    const uint32_t* BlockLayers(uint32_t index) const;
    const uint32_t* BlockWords(uint32_t index) const;
    const ShfbLayerRecord& Layer(uint32_t index) const;
    const ShfbLayerTexture* Colors(uint32_t layer) const;
    const ShfbLayerTexture* Normals(uint32_t layer) const;
    // Name j, without its terminator; empty when it runs off the file.
    const char16_t* Name(uint32_t index, size_t* length) const;
    const uint8_t* Samples() const;
    const uint8_t* Pairs() const;
    const uint8_t* Data() const { return m_data; }
    size_t Size() const { return m_size; }

private:
    static const ShfbLayerTexture* Entries(const ShfbLayerRecord& layer, int32_t offset, uint32_t count);

    const uint8_t* m_data;
    size_t m_size;
};

}  // namespace map
