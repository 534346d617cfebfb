#pragma once
// Writer of DDS texture files for tests, fuzz seeds and the sample data: the
// 128-byte header, the optional "DX10" extension header and a payload of
// every slice's mip chain filled with a byte pattern. The writer computes the
// payload from its own element size fields, so a test can state the texture
// independently of the loader. Single-threaded value types.
#include <cstdint>
#include <vector>

namespace datakit {

struct DdsPixelFormat {
    uint32_t flags = 0;
    uint32_t fourCC = 0;
    uint32_t bitCount = 0;
    uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
};

// Pixel formats of files without the extension header.
namespace ddsformat {
DdsPixelFormat Rgb(uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a);
DdsPixelFormat Luminance(uint32_t bits, uint32_t l, uint32_t a);
DdsPixelFormat Alpha8();
DdsPixelFormat FourCC(const char code[4]);
DdsPixelFormat FourCCValue(uint32_t value);
}  // namespace ddsformat

struct DdsSpec {
    uint32_t width = 4;
    uint32_t height = 4;
    uint32_t depth = 1;
    uint32_t mipCount = 1;             // stored as is (0 allowed)
    uint32_t headerFlags = 0x1007;     // caps, height, width, pixel format
    uint32_t caps = 0x1000;
    uint32_t caps2 = 0;
    uint32_t headerSize = 124;
    DdsPixelFormat pixelFormat = ddsformat::Rgb(32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000);
    // Extension header ("DX10" code in the pixel format) and its fields.
    bool dx10 = false;
    uint32_t dxgiFormat = 28;
    uint32_t dimension = 3;  // 2 1D, 3 2D, 4 3D
    uint32_t miscFlag = 0;   // 0x4 cube
    uint32_t arraySize = 1;
    // Payload element: bits per pixel, or bytes per 4x4 block when blockBytes
    // is not 0.
    uint32_t bitsPerPixel = 32;
    uint32_t blockBytes = 0;
    // Bytes cut from the end of the payload (for truncated files).
    uint32_t trimBytes = 0;
    // The pixel data itself; empty: the byte pattern. Cut or padded with
    // zeros to the payload's size.
    std::vector<uint8_t> pixels;
};

// Bytes of the pixel data the description asks for (before trimming).
uint64_t DdsPayloadBytes(const DdsSpec& spec);
// Gives a 2D texture (or array) of 32-bit pixels whose `pixels` hold level 0
// of each slice the whole mip chain down to 1 x 1, each level the average of
// the 2 x 2 texels above it (a side of one texel kept), so that far surfaces
// show their texture's average instead of a sample of it. False (the spec
// unchanged) for block-compressed, volume or cube textures, an existing
// chain or pixels that do not hold level 0 of every slice.
bool AddMipChain(DdsSpec& spec);
std::vector<uint8_t> WriteDds(const DdsSpec& spec);

}  // namespace datakit
