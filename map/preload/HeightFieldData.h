#pragma once
// A terrain piece's height-field file (".shfb", "MAPB" version 3): a 100-byte
// header (width and depth in samples, cell sizes, lowest and highest height,
// the material table, the growth map and the sample array), 20-byte material
// entries each naming a parameter document (field-relative offset at +16),
// and width x depth samples of two 16-bit words, a half-float height and the
// index of the sample's material entry, x running fastest.
//
// Read in place. Before anything is read or converted the sizes (2-32767
// samples along x, 2-65535 along z), offsets and counts are checked against
// the file's size (every table the renderer reads too: ShfbHeader::Check); a
// file that fails, or one stored reversed with another version, is refused
// with one trace line and left untouched. A file stored reversed is
// converted once (ShfbHeader::SwapEndian on a copy that is checked again;
// documents convert themselves when attached); converting again changes
// nothing. Any
// thread, on data the caller owns. Heights and cell sizes in world units.
#include <cstddef>
#include <cstdint>

namespace map {

class HeightFieldData {
public:
    static constexpr uint32_t kMagic = 0x4250414Du;  // "MAPB" as a little-endian word
    static constexpr uint32_t kVersion = 3;
    static constexpr size_t kHeaderSize = 100;
    static constexpr size_t kMaterialEntrySize = 20;
    static constexpr size_t kSampleSize = 4;
    static constexpr uint32_t kMinSamples = 2;
    static constexpr uint32_t kMaxWidth = 32767;
    static constexpr uint32_t kMaxDepth = 65535;

    static bool ConvertByteOrder(uint8_t* data, size_t size, const char16_t* what);
    static bool IsValid(const uint8_t* data, size_t size);
    // Of a converted, valid file: null when both cell sizes are finite
    // numbers above 0 and the lowest and highest heights are finite, which
    // a piece needs to stand in the world (its body, what grows on it);
    // else what is wrong.
    static const char16_t* CheckGeometry(const uint8_t* data);

    // The loader's half float: 0 is 0.0; otherwise sign bit 15, exponent
    // field + 112, fraction shifted left by 13 (no subnormal, infinite or
    // not-a-number results).
    static float HalfToFloat(uint16_t h);

    // Views of a converted, valid file.
    static uint32_t Width(const uint8_t* data);
    static uint32_t Depth(const uint8_t* data);
    static float CellX(const uint8_t* data);
    static float CellZ(const uint8_t* data);
    static float Lowest(const uint8_t* data);
    static float Highest(const uint8_t* data);
    static uint32_t MaterialCount(const uint8_t* data);
    // The parameter document of material entry i; null when absent. It runs
    // to the end of the file at most: *room receives how far.
    static const uint8_t* MaterialDocument(const uint8_t* data, size_t size, uint32_t i, size_t* room);
    // Sample i (z x width + x): its height and material entry index.
    static float Height(const uint8_t* data, uint32_t i);
    static uint16_t MaterialIndex(const uint8_t* data, uint32_t i);
};

}  // namespace map
