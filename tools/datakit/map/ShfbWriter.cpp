/*
 * Builds a terrain file in one growing buffer, with helpers that prepare blocks, entries and small
 * documents for it. The writer reserves a zeroed 100-byte header, appends each section and patches
 * its offset and count back, so optional sections left out keep zeros there. Section offsets in
 * the header count from the file start; offsets inside a section count from the record or the word
 * that holds them. Sections are padded to four bytes where their contents could end unevenly.
 */
#include "tools/datakit/map/ShfbWriter.h"

#include <algorithm>
#include <cstring>

#include "tools/datakit/tpo/TpoWriter.h"

namespace datakit {

namespace {

constexpr size_t kShfbHeader = 100;
constexpr size_t kMaterialBytes = 20;
constexpr size_t kBlockBytes = 32;

}  // namespace

// Packs a float into sign, 5 exponent bits and 10 mantissa bits. The exponent is rebiased by 127 -
// 15 = 112 and the low 13 mantissa bits are cut off without rounding: 1.5 has exponent 127 and top
// mantissa bits 0x200, giving 15 << 10 | 0x200 = 0x3E00. Negative zero also returns 0.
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

// Replaces the block list with a regular grid and takes each block's height limits from the
// samples. Width, depth and heights must be set before the call, and it must run again if they
// change.
void ShfbTileBlocks(ShfbSpec& spec, int32_t cellsX, int32_t cellsZ, const std::vector<uint32_t>& layers) {
    spec.blockCellsX = cellsX;
    spec.blockCellsZ = cellsZ;
    // Samples are grid corners, so 10 samples span 9 cells; with 4 cells a block that makes 2
    // blocks, and the last cell belongs to none.
    spec.blockCountX = cellsX > 0 ? static_cast<int32_t>(spec.width - 1) / cellsX : 0;
    spec.blockCountZ = cellsZ > 0 ? static_cast<int32_t>(spec.depth - 1) / cellsZ : 0;
    spec.blocks.clear();
    auto height = [&](size_t i) { return i < spec.heights.size() ? spec.heights[i] : 0.0f; };
    for (int32_t bz = 0; bz < spec.blockCountZ; ++bz)
        for (int32_t bx = 0; bx < spec.blockCountX; ++bx) {
            ShfbBlockSpec block;
            block.cellsX = cellsX;
            block.cellsZ = cellsZ;
            block.layers = layers;
            bool first = true;
            // The bounds are inclusive because neighbouring blocks share their edge samples: with
            // 4 cells a block, column 4 ends block 0 and starts block 1.
            for (int32_t r = 0; r <= cellsZ; ++r)
                for (int32_t c = 0; c <= cellsX; ++c) {
                    const float h = height(size_t(bz * cellsZ + r) * spec.width + size_t(bx * cellsX + c));
                    // The first sample seeds both limits, so the values a new block starts with
                    // cannot widen the range.
                    block.heightMin = first ? h : std::min(block.heightMin, h);
                    block.heightMax = first ? h : std::max(block.heightMax, h);
                    first = false;
                }
            spec.blocks.push_back(block);
        }
}

std::vector<uint8_t> ShfbSliceDocument(const std::vector<std::pair<std::u16string, int32_t>>& slices, Endian endian) {
    TpoWriter writer;
    for (const auto& [name, slice] : slices) writer.Add(name, TpoNode::Int(slice));
    return writer.Write(endian);
}

namespace {

uint32_t Bits(float v) {
    uint32_t b;
    std::memcpy(&b, &v, 4);
    return b;
}

}  // namespace

// Floats are kept as raw bits so that the whole entry can be written as ten 32-bit words. Words 1
// and 9 stay 0 here; the file writer patches them when the entry has a name or a document.
std::array<uint32_t, 10> ShfbTreeEntry(float heightOffset) {
    std::array<uint32_t, 10> entry{};
    entry[0] = 2;
    entry[2] = Bits(heightOffset);
    return entry;
}

std::array<uint32_t, 10> ShfbGrassEntry(const std::array<float, 3>& base, const std::array<float, 3>& perScale) {
    std::array<uint32_t, 10> entry{};
    entry[0] = 1;
    // The base vector fills words 3 to 5 and the per-scale vector words 6 to 8, leaving word 9
    // free for the document offset.
    for (size_t k = 0; k < 3; ++k) {
        entry[3 + k] = Bits(base[k]);
        entry[6 + k] = Bits(perScale[k]);
    }
    return entry;
}

namespace {

// Stores the distance from base to the current end of the buffer, so call it after any alignment
// and directly before appending the data it points to.
void PatchRelative(ByteWriter& w, size_t field, size_t base) {
    w.PatchU32(field, static_cast<uint32_t>(w.Size() - base));
}

void WriteTextures(ByteWriter& w, const std::vector<ShfbTextureSpec>& textures) {
    for (const ShfbTextureSpec& t : textures) {
        w.U32(t.nameIndex);
        w.F32(t.mipBias);
        for (float v : t.translation) w.F32(v);
        for (float v : t.rotation) w.F32(v);
        for (float v : t.scale) w.F32(v);
        w.U32(0);
    }
}

}  // namespace

std::vector<uint8_t> WriteShfb(const ShfbSpec& spec, Endian endian) {
    ByteWriter w(endian);
    w.U32(0x4250414Du);  // "MAPB" as a little-endian word
    w.U32(spec.version);
    w.Zeros(kShfbHeader - 8);
    // Widened before multiplying, so the product is not limited to 32 bits where size_t is larger.
    const size_t samples = size_t{spec.width} * spec.depth;
    auto height = [&](size_t i) { return i < spec.heights.size() ? spec.heights[i] : 0.0f; };
    // Samples without a given height count as 0, here and in the sample table below, so they take
    // part in the range. With no samples both limits are 0.
    float lowest = samples ? height(0) : 0.0f, highest = lowest;
    for (size_t i = 0; i < samples; ++i) {
        lowest = std::min(lowest, height(i));
        highest = std::max(highest, height(i));
    }
    auto bits = [](float v) { return Bits(v); };
    w.PatchU32(8, spec.width);
    w.PatchU32(12, spec.depth);
    w.PatchU32(24, bits(spec.cellX));
    w.PatchU32(28, bits(spec.cellZ));
    w.PatchU32(48, bits(lowest));
    w.PatchU32(52, bits(highest));
    w.PatchU32(16, static_cast<uint32_t>(spec.reserved[0]));
    w.PatchU32(20, static_cast<uint32_t>(spec.reserved[1]));
    w.PatchU32(32, static_cast<uint32_t>(spec.blockCountX));
    w.PatchU32(36, static_cast<uint32_t>(spec.blockCountZ));
    w.PatchU32(40, static_cast<uint32_t>(spec.blockCellsX));
    w.PatchU32(44, static_cast<uint32_t>(spec.blockCellsZ));

    if (!spec.blocks.empty()) {
        const size_t records = w.Size();
        w.PatchU32(56, static_cast<uint32_t>(records));
        // All records are reserved first and the lists follow them. With two blocks at 100, lists
        // start at 164: block 0 stores layer offset 64, and if it has two layers and no words,
        // block 1 at 132 stores 172 - 132 = 40.
        w.Zeros(spec.blocks.size() * kBlockBytes);
        for (size_t i = 0; i < spec.blocks.size(); ++i) {
            const ShfbBlockSpec& b = spec.blocks[i];
            const size_t record = records + i * kBlockBytes;
            w.PatchU32(record, bits(b.heightMin));
            w.PatchU32(record + 4, bits(b.heightMax));
            w.PatchU32(record + 8, static_cast<uint32_t>(b.cellsX));
            w.PatchU32(record + 12, static_cast<uint32_t>(b.cellsZ));
            if (!b.layers.empty()) {
                PatchRelative(w, record + 16, record);
                w.PatchU32(record + 20, static_cast<uint32_t>(b.layers.size()));
                for (uint32_t l : b.layers) w.U32(l);
            }
            if (!b.words.empty()) {
                PatchRelative(w, record + 24, record);
                w.PatchU32(record + 28, static_cast<uint32_t>(b.words.size()));
                for (uint32_t v : b.words) w.U32(v);
            }
        }
    }

    const size_t table = w.Size();
    w.PatchU32(60, static_cast<uint32_t>(table));
    w.PatchU32(64, static_cast<uint32_t>(spec.materials.size()));
    // Entries must be contiguous, so they are zeroed before any document or texture list is
    // appended. Each holds a count and offset for colours, the same for normals, then the document
    // offset.
    w.Zeros(spec.materials.size() * kMaterialBytes);
    for (size_t i = 0; i < spec.materials.size(); ++i) {
        if (!spec.materials[i]) continue;
        w.Align(4);
        const size_t entry = table + i * kMaterialBytes;
        w.PatchU32(entry + 16, static_cast<uint32_t>(w.Size() - entry));
        w.Raw(spec.materials[i]->data(), spec.materials[i]->size());
    }
    w.Align(4);
    // Layers beyond the material count have no entry to hold their offsets and are not written.
    for (size_t i = 0; i < spec.materials.size() && i < spec.layers.size(); ++i) {
        const size_t entry = table + i * kMaterialBytes;
        const ShfbLayerSpec& layer = spec.layers[i];
        if (!layer.colors.empty()) {
            w.PatchU32(entry, static_cast<uint32_t>(layer.colors.size()));
            PatchRelative(w, entry + 4, entry);
            WriteTextures(w, layer.colors);
        }
        if (!layer.normals.empty()) {
            w.PatchU32(entry + 8, static_cast<uint32_t>(layer.normals.size()));
            PatchRelative(w, entry + 12, entry);
            WriteTextures(w, layer.normals);
        }
    }
    if (!spec.names.empty()) {
        const size_t names = w.Size();
        w.PatchU32(68, static_cast<uint32_t>(names));
        w.PatchU32(72, static_cast<uint32_t>(spec.names.size()));
        w.Zeros(4 * spec.names.size());
        for (size_t i = 0; i < spec.names.size(); ++i) {
            // Each offset counts from its own word. For names ab and c the table takes 8 bytes and
            // the first name 6, so the words store 8 and 14 - 4 = 10.
            PatchRelative(w, names + 4 * i, names + 4 * i);
            // Names keep their stored order in either byte order.
            for (char16_t unit : spec.names[i]) {
                w.U8(static_cast<uint8_t>(unit & 0xFF));
                w.U8(static_cast<uint8_t>(unit >> 8));
            }
            w.U8(0);
            w.U8(0);
        }
        w.Align(4);
    }
    if (spec.grow) {
        const ShfbGrowSpec& g = *spec.grow;
        const size_t grow = w.Size();
        w.PatchU32(76, static_cast<uint32_t>(grow));
        w.U32(g.divisions);
        // Room for the entry offset and count, the grid offset and the jitter offset, patched
        // below as each part is appended.
        w.Zeros(16);
        if (!g.entries.empty()) {
            PatchRelative(w, grow + 4, grow);
            w.PatchU32(grow + 8, static_cast<uint32_t>(g.entries.size()));
            for (const auto& e : g.entries)
                for (uint32_t v : e) w.U32(v);
        }
        if (g.jitter) {
            PatchRelative(w, grow + 16, grow);
            // A regular 16 by 16 pattern in steps of 1/16: k = 37 gives 5/16 = 0.3125 and 2/16 =
            // 0.125.
            for (uint32_t k = 0; k < 256; ++k) {
                w.U32(k);
                w.F32(static_cast<float>(k % 16) / 16.0f);
                w.F32(static_cast<float>(k / 16) / 16.0f);
                w.U32(0);
            }
        }
        if (!g.grid.empty()) {
            PatchRelative(w, grow + 12, grow);
            w.Raw(g.grid.data(), g.grid.size());
            w.Align(4);
        }
        // Holds because the entries are appended directly behind the 20-byte grow header; anything
        // written between them would misplace the name and document patches.
        const size_t entries = grow + 20;
        for (size_t k = 0; k < g.names.size() && k < g.entries.size(); ++k) {
            if (g.names[k].empty()) continue;
            const size_t entry = entries + 40 * k;
            PatchRelative(w, entry + 4, entry);
            for (char16_t c : g.names[k]) w.U16(static_cast<uint16_t>(c));
            w.U16(0);
            w.Align(4);
        }
        for (size_t k = 0; k < g.documents.size() && k < g.entries.size(); ++k) {
            if (g.documents[k].empty()) continue;
            // Word 9 of the 40-byte entry. Its offset counts from the word itself, unlike the name
            // offset, which counts from the start of the entry.
            const size_t word = entries + 40 * k + 36;
            PatchRelative(w, word, word);
            w.Raw(g.documents[k].data(), g.documents[k].size());
            w.Align(4);
        }
    }
    // This offset is set even with no samples. Each sample takes four bytes, a half-float height
    // and a material index, with 0 for a missing index.
    w.PatchU32(80, static_cast<uint32_t>(w.Size()));
    for (size_t i = 0; i < samples; ++i) {
        w.U16(ShfbHalf(height(i)));
        w.U16(i < spec.materialIndices.size() ? spec.materialIndices[i] : 0);
    }
    if (!spec.pairs.empty()) {
        w.PatchU32(84, static_cast<uint32_t>(w.Size()));
        w.PatchU32(88, static_cast<uint32_t>(spec.pairs.size() / 2));
        // Values are consumed two at a time, matching the halved count: five values give two pairs
        // and the fifth is left out.
        for (size_t i = 0; i + 1 < spec.pairs.size(); i += 2) {
            w.U16(spec.pairs[i]);
            w.U16(spec.pairs[i + 1]);
        }
    }
    if (!spec.shorts.empty()) {
        // Here the count sits before the offset in the header, the reverse of the pair table's
        // fields.
        w.PatchU32(96, static_cast<uint32_t>(w.Size()));
        w.PatchU32(92, static_cast<uint32_t>(spec.shorts.size()));
        for (uint16_t v : spec.shorts) w.U16(v);
        w.Align(4);
    }
    return w.Bytes();
}

}  // namespace datakit
