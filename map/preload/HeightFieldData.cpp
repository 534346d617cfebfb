/*
 * Checks the bytes of a terrain piece, brings them into native byte order in place, and then reads
 * single fields straight out of the buffer. ConvertByteOrder has to succeed before the getters are
 * used: they take words as stored and test no bounds, so they rely on the sizes and offsets that
 * Check accepted. No state is kept between calls; a getter finds its field again from the data
 * pointer, and the samples and material entries through offsets in the header.
 */
#include "map/preload/HeightFieldData.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "base/data/ByteOrder.h"
#include "base/text/DebugPrint.h"
#include "map/rendering/ShfbFile.h"
#include "map/resource/ConvertedCopy.h"

namespace map {

namespace {

// Byte offsets of header words. The last one ends at byte 84, so a buffer that holds the 100-byte
// header covers them all.
constexpr size_t kWidthField = 8;
constexpr size_t kDepthField = 12;
constexpr size_t kMaterialTableField = 60;
constexpr size_t kMaterialCountField = 64;
constexpr size_t kSampleField = 80;

// Swapping on load lets Check judge a reversed file before a byte of it has been changed.
uint32_t Word(const uint8_t* at, bool reversed) {
    const uint32_t v = tpk::LoadUnaligned<uint32_t>(at);
    return reversed ? tpk::ByteSwap32(v) : v;
}

// Null when every size, offset and count lies inside the file, else the
// broken rule.
const char16_t* Check(const uint8_t* data, size_t size, bool reversed) {
    const uint32_t width = Word(data + kWidthField, reversed);
    const uint32_t depth = Word(data + kDepthField, reversed);
    // These limits also keep sample indices within 32 bits: 32767 x 65535 is 2147385345. The byte
    // size, four times that, does not fit, hence the 64-bit sums below.
    if (width < HeightFieldData::kMinSamples || width > HeightFieldData::kMaxWidth ||
        depth < HeightFieldData::kMinSamples || depth > HeightFieldData::kMaxDepth)
        return u"sample grid outside 2-32767 by 2-65535";
    const uint64_t table = Word(data + kMaterialTableField, reversed);
    const uint64_t count = Word(data + kMaterialCountField, reversed);
    // Widened to 64 bits, so a huge count cannot wrap round and pass. Three entries at offset 100
    // need 160 bytes. With a count of 0 the table offset is not looked at.
    if (count && (table < HeightFieldData::kHeaderSize || table + count * HeightFieldData::kMaterialEntrySize > size))
        return u"material table outside the file";
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t entry = table + i * HeightFieldData::kMaterialEntrySize;
        // The offset is signed and counts from the start of its entry; 0 means no document. For an
        // entry at 120, -20 leads to byte 100, while -121 would fall before the file and is
        // refused. An offset that lands exactly on the end is refused too, so a document has at
        // least one byte.
        const int64_t offset = static_cast<int32_t>(Word(data + entry + 16, reversed));
        if (offset != 0 && (static_cast<int64_t>(entry) + offset < 0 || static_cast<uint64_t>(entry + offset) >= size))
            return u"material document outside the file";
    }
    if (const char16_t* rule = ShfbHeader::Check(data, size, reversed)) return rule;
    const uint64_t samples = Word(data + kSampleField, reversed);
    // A 2 x 2 grid at offset 100 ends at byte 116, so the file must have at least that many.
    // Offsets must be even because a sample is a pair of 16-bit words.
    if (samples < HeightFieldData::kHeaderSize || samples % 2 != 0 ||
        samples + uint64_t{width} * depth * HeightFieldData::kSampleSize > size)
        return u"samples outside the file";
    return nullptr;
}

}  // namespace

bool HeightFieldData::ConvertByteOrder(uint8_t* data, size_t size, const char16_t* what) {
    if (!data || size < kHeaderSize) {
        tpk::DebugPrint(u"HeightFieldData : %ls refused: shorter than its header (%zu bytes)\n", what, size);
        return false;
    }
    // Read as stored: a native file gives 0x4250414D, a reversed one 0x4D415042. This comparison
    // alone decides how the later words are read.
    const uint32_t magic = Word(data, false);
    const bool reversed = magic == tpk::ByteSwap32(kMagic);
    if (magic != kMagic && !reversed) {
        tpk::DebugPrint(u"HeightFieldData : %ls refused: magic 0x%08X\n", what, magic);
        return false;
    }
    if (Word(data + 4, reversed) != kVersion) {
        tpk::DebugPrint(u"HeightFieldData : %ls refused: version %u\n", what, Word(data + 4, reversed));
        return false;
    }
    if (const char16_t* rule = Check(data, size, reversed)) {
        tpk::DebugPrint(u"HeightFieldData : %ls refused: %ls\n", what, rule);
        return false;
    }
    if (!reversed) return true;
    // The second callback passes false for reversed because it sees the bytes after the swap. A
    // rule it reports turns into a refusal here.
    const char16_t* rule = ReplaceWithConvertedCopy(
        data, size, kMagic, [size](uint8_t* bytes) { ShfbHeader::SwapEndian(bytes, size); },
        [size](const uint8_t* bytes) { return Check(bytes, size, false); });
    if (rule) {
        tpk::DebugPrint(u"HeightFieldData : %ls refused: %ls once converted\n", what, rule);
        return false;
    }
    return true;
}

// True for native order only; a reversed file fails on its magic until ConvertByteOrder has run.
// The size test stands before the reads it protects.
bool HeightFieldData::IsValid(const uint8_t* data, size_t size) {
    return data && size >= kHeaderSize && Word(data, false) == kMagic && Word(data + 4, false) == kVersion &&
           !Check(data, size, false);
}

const char16_t* HeightFieldData::CheckGeometry(const uint8_t* data) {
    for (const float cell : {CellX(data), CellZ(data)})
        if (!(cell > 0.0f && cell <= FLT_MAX)) return u"a cell size that is no finite number above 0";
    if (!std::isfinite(Lowest(data)) || !std::isfinite(Highest(data))) return u"heights without finite bounds";
    return nullptr;
}

float HeightFieldData::HalfToFloat(uint16_t h) {
    // Without this case the formula would turn 0 into 2 to the power -15, because the exponent
    // field would become 112.
    if (h == 0) return 0.0f;
    // 112 is the difference between the exponent biases 127 and 15. 0x3C00 has exponent 15, which
    // becomes 127, and gives 1.0; 0xC200 has the sign, exponent 16 and fraction 0x200, and gives
    // -3.0.
    const uint32_t bits = (uint32_t{h} & 0x8000u) << 16 | ((((uint32_t{h} >> 10) & 0x1Fu) + 112u) << 23) |
                          ((uint32_t{h} & 0x3FFu) << 13);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

uint32_t HeightFieldData::Width(const uint8_t* data) { return Word(data + kWidthField, false); }
uint32_t HeightFieldData::Depth(const uint8_t* data) { return Word(data + kDepthField, false); }
float HeightFieldData::CellX(const uint8_t* data) { return tpk::LoadUnaligned<float>(data + 24); }
float HeightFieldData::CellZ(const uint8_t* data) { return tpk::LoadUnaligned<float>(data + 28); }
float HeightFieldData::Lowest(const uint8_t* data) { return tpk::LoadUnaligned<float>(data + 48); }
float HeightFieldData::Highest(const uint8_t* data) { return tpk::LoadUnaligned<float>(data + 52); }
uint32_t HeightFieldData::MaterialCount(const uint8_t* data) { return Word(data + kMaterialCountField, false); }

const uint8_t* HeightFieldData::MaterialDocument(const uint8_t* data, size_t size, uint32_t i, size_t* room) {
    if (i >= MaterialCount(data)) return nullptr;
    const size_t entry = Word(data + kMaterialTableField, false) + size_t{i} * kMaterialEntrySize;
    const int32_t offset = static_cast<int32_t>(Word(data + entry + 16, false));
    if (offset == 0) return nullptr;
    // The sum is formed signed because a document may lie before its entry. Check has proved it
    // inside the file, so the subtraction for room cannot go below 0: byte 160 of a 200-byte file
    // leaves 40.
    const size_t at = static_cast<size_t>(static_cast<int64_t>(entry) + offset);
    if (room) *room = size - at;
    return data + at;
}

// The index is not tested; callers keep it below width x depth. With samples at 100 and a width of
// 4, x 1 and z 2 make index 9: the height is at byte 136 and the material index at 138.
float HeightFieldData::Height(const uint8_t* data, uint32_t i) {
    return HalfToFloat(tpk::LoadUnaligned<uint16_t>(data + Word(data + kSampleField, false) + size_t{i} * kSampleSize));
}

uint16_t HeightFieldData::MaterialIndex(const uint8_t* data, uint32_t i) {
    return tpk::LoadUnaligned<uint16_t>(data + Word(data + kSampleField, false) + size_t{i} * kSampleSize + 2);
}

}  // namespace map
