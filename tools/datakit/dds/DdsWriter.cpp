/*
 * Describes DDS textures and writes them out with a payload whose size follows from the
 * description alone. The ddsformat helpers fill the pixel format, AddMipChain may replace level 0
 * pixels by whole chains, and WriteDds writes the header and then as many bytes as DdsPayloadBytes
 * asks for. AddMipChain and DdsPayloadBytes must halve sides and order slices alike, or the stored
 * levels would not lie where the header implies.
 */
#include "tools/datakit/dds/DdsWriter.h"

#include <algorithm>
#include <cstddef>

#include "tools/datakit/common/ByteWriter.h"

namespace datakit {
namespace ddsformat {

DdsPixelFormat Rgb(uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    DdsPixelFormat f;
    // The 0x1 bit goes with a nonzero alpha mask, so a format without alpha is not marked as
    // having it.
    f.flags = 0x40 | (a ? 0x1 : 0);
    f.bitCount = bits;
    f.masks[0] = r;
    f.masks[1] = g;
    f.masks[2] = b;
    f.masks[3] = a;
    return f;
}

DdsPixelFormat Luminance(uint32_t bits, uint32_t l, uint32_t a) {
    DdsPixelFormat f = Rgb(bits, l, 0, 0, a);
    // Rgb is used for the masks only; its flags are replaced whole so that 0x40 does not remain
    // beside 0x20000.
    f.flags = 0x20000 | (a ? 0x1 : 0);
    return f;
}

DdsPixelFormat Alpha8() {
    DdsPixelFormat f;
    f.flags = 0x2;
    f.bitCount = 8;
    f.masks[3] = 0xFF;
    return f;
}

DdsPixelFormat FourCCValue(uint32_t value) {
    DdsPixelFormat f;
    f.flags = 0x4;
    f.fourCC = value;
    return f;
}

DdsPixelFormat FourCC(const char code[4]) {
    // The first character goes into the lowest byte, so a little-endian write puts the code in the
    // file in reading order: "DX10" becomes 0x30315844. The casts through uint8_t keep characters
    // above 0x7F from spreading their sign into the higher bytes.
    return FourCCValue(static_cast<uint8_t>(code[0]) | static_cast<uint8_t>(code[1]) << 8 |
                       static_cast<uint8_t>(code[2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(code[3])) << 24);
}

}  // namespace ddsformat

uint64_t DdsPayloadBytes(const DdsSpec& spec) {
    uint64_t slices = 1;
    // The extension header has its own cube flag and array size, so caps2 counts only without it.
    // An array of 2 cubes has 12 slices.
    if (spec.dx10) slices = static_cast<uint64_t>(spec.arraySize) * ((spec.miscFlag & 0x4) ? 6 : 1);
    else if (spec.caps2 & 0x200) slices = 6;
    // A stored count of 0 still stands for one level of data.
    const uint32_t mips = std::max(1u, spec.mipCount);
    uint64_t chain = 0;
    uint64_t w = spec.width, h = spec.height, d = spec.depth;
    for (uint32_t m = 0; m < mips; ++m) {
        // Blocks cover 4 x 4 texels and partial ones count whole. With 8-byte blocks an 8 x 4
        // texture of 4 levels takes 16 + 8 + 8 + 8 = 40 bytes. Without blocks each row is rounded
        // up to whole bytes.
        uint64_t surface = 0;
        if (spec.blockBytes)
            surface = std::max<uint64_t>(1, (w + 3) / 4) * std::max<uint64_t>(1, (h + 3) / 4) * spec.blockBytes;
        else
            surface = (w * spec.bitsPerPixel + 7) / 8 * h;
        chain += surface * d;
        w = std::max<uint64_t>(1, w / 2);
        h = std::max<uint64_t>(1, h / 2);
        d = std::max<uint64_t>(1, d / 2);
    }
    const uint64_t total = chain * slices;
    return total;
}

bool AddMipChain(DdsSpec& spec) {
    const uint32_t slices = spec.dx10 ? spec.arraySize : 1;
    if (spec.blockBytes || spec.bitsPerPixel != 32 || spec.depth != 1 || spec.mipCount > 1 || slices == 0 ||
        (spec.dx10 && (spec.miscFlag & 0x4)) || (spec.caps2 & 0x200) || spec.width == 0 || spec.height == 0)
        return false;
    const size_t level0 = static_cast<size_t>(spec.width) * spec.height * 4;
    if (spec.pixels.size() != level0 * slices) return false;
    std::vector<uint8_t> chained;
    uint32_t levels = 1;
    // The longer side sets the count: 256 x 64 gives 9 levels, with the short side staying at 1
    // once it gets there.
    for (uint32_t side = std::max(spec.width, spec.height); side > 1; side /= 2) ++levels;
    // One slice's chain is finished before the next slice starts, the order the payload has.
    for (uint32_t slice = 0; slice < slices; ++slice) {
        std::vector<uint8_t> level(spec.pixels.begin() + static_cast<std::ptrdiff_t>(slice * level0),
                                   spec.pixels.begin() + static_cast<std::ptrdiff_t>((slice + 1) * level0));
        uint32_t w = spec.width, h = spec.height;
        chained.insert(chained.end(), level.begin(), level.end());
        for (uint32_t m = 1; m < levels; ++m) {
            const uint32_t nw = std::max(1u, w / 2), nh = std::max(1u, h / 2);
            std::vector<uint8_t> next(static_cast<size_t>(nw) * nh * 4);
            for (uint32_t y = 0; y < nh; ++y)
                for (uint32_t x = 0; x < nw; ++x)
                    for (uint32_t c = 0; c < 4; ++c) {
                        uint32_t sum = 0, count = 0;
                        for (uint32_t dy = 0; dy < 2; ++dy)
                            for (uint32_t dx = 0; dx < 2; ++dx) {
                                // The clamp acts when a side is already 1: both samples then read
                                // the same texel, which keeps its value along that side.
                                const uint32_t sx = std::min(w - 1, x * 2 + dx), sy = std::min(h - 1, y * 2 + dy);
                                sum += level[(static_cast<size_t>(sy) * w + sx) * 4 + c];
                                ++count;
                            }
                        // Adding half the count rounds to nearest: a sum of 42 over 4 texels gives
                        // 44 / 4 = 11.
                        next[(static_cast<size_t>(y) * nw + x) * 4 + c] = static_cast<uint8_t>((sum + count / 2) / count);
                    }
            chained.insert(chained.end(), next.begin(), next.end());
            level = std::move(next);
            w = nw;
            h = nh;
        }
    }
    spec.pixels = std::move(chained);
    spec.mipCount = levels;
    spec.caps |= 0x400008;  // complex, mip map
    return true;
}

std::vector<uint8_t> WriteDds(const DdsSpec& spec) {
    ByteWriter out;
    out.U32(0x20534444);  // "DDS "
    out.U32(spec.headerSize);
    out.U32(spec.headerFlags | (spec.mipCount > 1 ? 0x20000 : 0) | (spec.depth > 1 ? 0x800000 : 0));
    out.U32(spec.height);
    out.U32(spec.width);
    out.U32(0);
    out.U32(spec.depth);
    out.U32(spec.mipCount);
    out.Zeros(11 * 4);
    // With the extension header the real format is in dxgiFormat, and spec.pixelFormat is not
    // written.
    DdsPixelFormat pf = spec.dx10 ? ddsformat::FourCC("DX10") : spec.pixelFormat;
    out.U32(32);
    out.U32(pf.flags);
    out.U32(pf.fourCC);
    out.U32(pf.bitCount);
    for (uint32_t mask : pf.masks) out.U32(mask);
    out.U32(spec.caps);
    out.U32(spec.caps2);
    out.Zeros(3 * 4);
    if (spec.dx10) {
        out.U32(spec.dxgiFormat);
        out.U32(spec.dimension);
        out.U32(spec.miscFlag);
        out.U32(spec.arraySize);
        out.U32(0);
    }
    uint64_t payload = DdsPayloadBytes(spec);
    // Trimming more than the payload leaves it empty instead of wrapping around. The header still
    // describes the full texture.
    payload -= std::min<uint64_t>(payload, spec.trimBytes);
    for (uint64_t i = 0; i < payload; ++i) {
        if (spec.pixels.empty())
            out.U8(static_cast<uint8_t>(i * 31 + 7));
        else
            out.U8(i < spec.pixels.size() ? spec.pixels[i] : 0);
    }
    return out.Bytes();
}

}  // namespace datakit
