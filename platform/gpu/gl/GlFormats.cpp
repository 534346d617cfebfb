/*
 * Maps each Format to the OpenGL enums needed to store and transfer it, and repacks texel rows
 * into the layout those enums describe. GetFormatInfo is the central table: it picks the internal
 * format and client format and type, and marks formats that need a CPU conversion. StoredRowBytes
 * and PackRows consult that mark, so row sizes and packed data agree; PackRows then either copies
 * a row unchanged or has ConvertRow expand it to 8-bit RGBA. GetAttributeFormat is a separate
 * table for vertex attributes. Nothing here calls GL or keeps state between calls.
 */
#include "platform/gpu/gl/GlFormats.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

namespace pal::gpu::gl {
namespace {

// The integer flag is derived from the client format, so the table entries can't set the two
// inconsistently. GL requires the _INTEGER client formats for transfers to integer textures;
// GL_RGBA with GL_RGBA32UI, for instance, is an error.
FormatInfo Plain(GLenum internal, GLenum format, GLenum type) {
    FormatInfo f;
    f.internalFormat = internal;
    f.clientFormat = format;
    f.clientType = type;
    f.integer = format == GL_RED_INTEGER || format == GL_RG_INTEGER || format == GL_RGB_INTEGER ||
                format == GL_RGBA_INTEGER;
    return f;
}
// Client format and type stay at their FormatInfo defaults, because block data is handed to GL by
// internal format and byte size rather than as individual texels.
FormatInfo Compressed(GLenum internal) {
    FormatInfo f;
    f.internalFormat = internal;
    f.compressed = true;
    return f;
}
// Derives the client layout from the internal format, while the stencil flag is taken from the
// caller and must agree with it. The final branch treats everything else as 32-bit float depth,
// which fits GL_DEPTH_COMPONENT32F, the one remaining value the table passes. A new depth format
// with another layout needs its own branch.
FormatInfo Depth(GLenum internal, bool stencil) {
    FormatInfo f;
    f.internalFormat = internal;
    f.depth = true;
    f.stencil = stencil;
    if (internal == GL_DEPTH32F_STENCIL8) {
        f.clientFormat = GL_DEPTH_STENCIL;
        f.clientType = GL_FLOAT_32_UNSIGNED_INT_24_8_REV;
    } else if (internal == GL_DEPTH24_STENCIL8) {
        f.clientFormat = GL_DEPTH_STENCIL;
        f.clientType = GL_UNSIGNED_INT_24_8;
    } else if (internal == GL_DEPTH_COMPONENT16) {
        f.clientFormat = GL_DEPTH_COMPONENT;
        f.clientType = GL_UNSIGNED_SHORT;
    } else {
        f.clientFormat = GL_DEPTH_COMPONENT;
        f.clientType = GL_FLOAT;
    }
    return f;
}
// Describes the data after ConvertRow has run, not the source layout, which is why each converted
// format gets the same RGBA8 enums. A new Conversion value also needs a case in ConvertRow.
FormatInfo Converted(Conversion c) {
    FormatInfo f = Plain(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    f.conversion = c;
    return f;
}

// Rescales a bits-wide value to 0..255, rounding to nearest by adding half the divisor. With 5
// bits, 16 gives (16 * 255 + 15) / 31 = 132, and 31 gives exactly 255. The value must already be
// masked to its width, and bits must be at least 1 or the divisor is zero.
uint8_t Expand(uint32_t value, uint32_t bits) {
    const uint32_t max = (1u << bits) - 1;
    return static_cast<uint8_t>((value * 255 + max / 2) / max);
}
uint8_t Clamp255(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// Fixed-point conversion from limited-range YUV, with coefficients scaled by 256; adding 128
// before the shift rounds to nearest. Luma 16 with neutral chroma (128) gives 0, and luma 235
// gives (298 * 219 + 128) >> 8 = 255. Strong chroma can leave the byte range: y = 16, v = 0 gives
// -204 for red, so each channel is clamped before narrowing.
void Yuv(int32_t y, int32_t u, int32_t v, uint8_t* out) {
    const int32_t c = y - 16, d = u - 128, e = v - 128;
    out[0] = Clamp255((298 * c + 409 * e + 128) >> 8);
    out[1] = Clamp255((298 * c - 100 * d - 208 * e + 128) >> 8);
    out[2] = Clamp255((298 * c + 516 * d + 128) >> 8);
    out[3] = 255;
}

// Converts one row of `width` texels into 8-bit RGBA.
void ConvertRow(Conversion c, const uint8_t* s, uint32_t width, uint8_t* d) {
    // Assembles a little-endian 16-bit texel from single bytes, so the source row needs no 2-byte
    // alignment and the result doesn't depend on the host's byte order.
    auto u16 = [s](uint32_t i) { return static_cast<uint32_t>(s[i * 2]) | static_cast<uint32_t>(s[i * 2 + 1]) << 8; };
    // Only d advances; s stays at the row start and each case indexes it by x, since the source
    // size per texel varies and some formats share bytes between two texels.
    for (uint32_t x = 0; x < width; ++x, d += 4) {
        switch (c) {
            case Conversion::A8:
                d[0] = d[1] = d[2] = 0;
                d[3] = s[x];
                break;
            // Red sits in the top five bits and blue in the lowest, so 0xF800 becomes 255, 0, 0,
            // 255.
            case Conversion::B5G6R5: {
                const uint32_t v = u16(x);
                d[0] = Expand(v >> 11 & 31, 5);
                d[1] = Expand(v >> 5 & 63, 6);
                d[2] = Expand(v & 31, 5);
                d[3] = 255;
                break;
            }
            // The single alpha bit is the top one, and it becomes either fully opaque or fully
            // transparent.
            case Conversion::B5G5R5A1: {
                const uint32_t v = u16(x);
                d[0] = Expand(v >> 10 & 31, 5);
                d[1] = Expand(v >> 5 & 31, 5);
                d[2] = Expand(v & 31, 5);
                d[3] = (v >> 15) ? 255 : 0;
                break;
            }
            // Alpha is the top nibble, followed by red, green and blue. Expanding four bits
            // amounts to multiplying by 17, so 8 becomes 136.
            case Conversion::B4G4R4A4: {
                const uint32_t v = u16(x);
                d[0] = Expand(v >> 8 & 15, 4);
                d[1] = Expand(v >> 4 & 15, 4);
                d[2] = Expand(v & 15, 4);
                d[3] = Expand(v >> 12 & 15, 4);
                break;
            }
            // Swaps blue and red and replaces the unused fourth source byte with opaque alpha, so
            // whatever it holds never reaches a shader.
            case Conversion::BGRX:
                d[0] = s[x * 4 + 2];
                d[1] = s[x * 4 + 1];
                d[2] = s[x * 4];
                d[3] = 255;
                break;
            // Two neighbouring texels share four bytes: red, first green, blue, second green.
            // Texel 5 reads the group at byte 8 and takes its green from p[3]. With an odd width
            // the last texel still reads blue from its group, which is why SourceRowBytes rounds
            // up to whole pairs.
            case Conversion::RGBG: {
                const uint8_t* p = s + (x / 2) * 4;
                d[0] = p[0];
                d[1] = (x & 1) ? p[3] : p[1];
                d[2] = p[2];
                d[3] = 255;
                break;
            }
            // Same sharing as RGBG, but with the greens at bytes 0 and 2, red at 1 and blue at 3.
            case Conversion::GRGB: {
                const uint8_t* p = s + (x / 2) * 4;
                d[0] = p[1];
                d[1] = (x & 1) ? p[2] : p[0];
                d[2] = p[3];
                d[3] = 255;
                break;
            }
            // Each pair carries two luma bytes (0 and 2) and one shared chroma sample, U at 1 and
            // V at 3.
            case Conversion::YUY2: {
                const uint8_t* p = s + (x / 2) * 4;
                Yuv((x & 1) ? p[2] : p[0], p[1], p[3], d);
                break;
            }
            case Conversion::None: break;
        }
    }
}

}  // namespace

// Typeless formats need a concrete GL type, so each listed one takes a fixed float, unorm or depth
// interpretation. depthBinding matters only for R32_Typeless and R16_Typeless, which can be either
// colour or depth; the other entries ignore it.
FormatInfo GetFormatInfo(Format format, bool depthBinding) {
    using F = Format;
    switch (format) {
        case F::R32G32B32A32_Typeless:
        case F::R32G32B32A32_Float: return Plain(GL_RGBA32F, GL_RGBA, GL_FLOAT);
        case F::R32G32B32A32_Uint: return Plain(GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT);
        case F::R32G32B32A32_Sint: return Plain(GL_RGBA32I, GL_RGBA_INTEGER, GL_INT);
        case F::R32G32B32_Typeless:
        case F::R32G32B32_Float: return Plain(GL_RGB32F, GL_RGB, GL_FLOAT);
        case F::R32G32B32_Uint: return Plain(GL_RGB32UI, GL_RGB_INTEGER, GL_UNSIGNED_INT);
        case F::R32G32B32_Sint: return Plain(GL_RGB32I, GL_RGB_INTEGER, GL_INT);
        case F::R16G16B16A16_Typeless:
        case F::R16G16B16A16_Float: return Plain(GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT);
        case F::R16G16B16A16_Unorm: return Plain(GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT);
        case F::R16G16B16A16_Uint: return Plain(GL_RGBA16UI, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT);
        case F::R16G16B16A16_Snorm: return Plain(GL_RGBA16_SNORM, GL_RGBA, GL_SHORT);
        case F::R16G16B16A16_Sint: return Plain(GL_RGBA16I, GL_RGBA_INTEGER, GL_SHORT);
        case F::R32G32_Typeless:
        case F::R32G32_Float: return Plain(GL_RG32F, GL_RG, GL_FLOAT);
        case F::R32G32_Uint: return Plain(GL_RG32UI, GL_RG_INTEGER, GL_UNSIGNED_INT);
        case F::R32G32_Sint: return Plain(GL_RG32I, GL_RG_INTEGER, GL_INT);
        // The typeless parent is mapped to depth-stencil whatever depthBinding says, matching its
        // D32 sibling.
        case F::R32G8X24_Typeless:
        case F::D32_Float_S8X24_Uint: return Depth(GL_DEPTH32F_STENCIL8, true);
        case F::R10G10B10A2_Typeless:
        // The _REV packed types put the first component in the lowest bits, so red occupies bits 0
        // to 9 and alpha the top two.
        case F::R10G10B10A2_Unorm: return Plain(GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV);
        case F::R10G10B10A2_Uint: return Plain(GL_RGB10_A2UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT_2_10_10_10_REV);
        case F::R11G11B10_Float: return Plain(GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV);
        case F::R8G8B8A8_Typeless:
        case F::R8G8B8A8_Unorm: return Plain(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
        case F::R8G8B8A8_Unorm_Srgb: return Plain(GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE);
        case F::R8G8B8A8_Uint: return Plain(GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE);
        case F::R8G8B8A8_Snorm: return Plain(GL_RGBA8_SNORM, GL_RGBA, GL_BYTE);
        case F::R8G8B8A8_Sint: return Plain(GL_RGBA8I, GL_RGBA_INTEGER, GL_BYTE);
        case F::R16G16_Typeless:
        case F::R16G16_Float: return Plain(GL_RG16F, GL_RG, GL_HALF_FLOAT);
        case F::R16G16_Unorm: return Plain(GL_RG16, GL_RG, GL_UNSIGNED_SHORT);
        case F::R16G16_Uint: return Plain(GL_RG16UI, GL_RG_INTEGER, GL_UNSIGNED_SHORT);
        case F::R16G16_Snorm: return Plain(GL_RG16_SNORM, GL_RG, GL_SHORT);
        case F::R16G16_Sint: return Plain(GL_RG16I, GL_RG_INTEGER, GL_SHORT);
        case F::R32_Typeless:
            // As a depth binding the texture needs a depth internal format, since GL can't attach
            // GL_R32F as a depth buffer.
            if (depthBinding) return Depth(GL_DEPTH_COMPONENT32F, false);
            return Plain(GL_R32F, GL_RED, GL_FLOAT);
        case F::D32_Float: return Depth(GL_DEPTH_COMPONENT32F, false);
        case F::R32_Float: return Plain(GL_R32F, GL_RED, GL_FLOAT);
        case F::R32_Uint: return Plain(GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT);
        case F::R32_Sint: return Plain(GL_R32I, GL_RED_INTEGER, GL_INT);
        case F::R24G8_Typeless:
        case F::D24_Unorm_S8_Uint:
        case F::R24_Unorm_X8_Typeless: return Depth(GL_DEPTH24_STENCIL8, true);
        case F::R8G8_Typeless:
        case F::R8G8_Unorm: return Plain(GL_RG8, GL_RG, GL_UNSIGNED_BYTE);
        case F::R8G8_Uint: return Plain(GL_RG8UI, GL_RG_INTEGER, GL_UNSIGNED_BYTE);
        case F::R8G8_Snorm: return Plain(GL_RG8_SNORM, GL_RG, GL_BYTE);
        case F::R8G8_Sint: return Plain(GL_RG8I, GL_RG_INTEGER, GL_BYTE);
        case F::R16_Typeless:
            if (depthBinding) return Depth(GL_DEPTH_COMPONENT16, false);
            return Plain(GL_R16F, GL_RED, GL_HALF_FLOAT);
        case F::R16_Float: return Plain(GL_R16F, GL_RED, GL_HALF_FLOAT);
        case F::D16_Unorm: return Depth(GL_DEPTH_COMPONENT16, false);
        case F::R16_Unorm: return Plain(GL_R16, GL_RED, GL_UNSIGNED_SHORT);
        case F::R16_Uint: return Plain(GL_R16UI, GL_RED_INTEGER, GL_UNSIGNED_SHORT);
        case F::R16_Snorm: return Plain(GL_R16_SNORM, GL_RED, GL_SHORT);
        case F::R16_Sint: return Plain(GL_R16I, GL_RED_INTEGER, GL_SHORT);
        case F::R8_Typeless:
        case F::R8_Unorm: return Plain(GL_R8, GL_RED, GL_UNSIGNED_BYTE);
        case F::R8_Uint: return Plain(GL_R8UI, GL_RED_INTEGER, GL_UNSIGNED_BYTE);
        case F::R8_Snorm: return Plain(GL_R8_SNORM, GL_RED, GL_BYTE);
        case F::R8_Sint: return Plain(GL_R8I, GL_RED_INTEGER, GL_BYTE);
        case F::A8_Unorm: return Converted(Conversion::A8);
        case F::R9G9B9E5_SharedExp: return Plain(GL_RGB9_E5, GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV);
        case F::R8G8_B8G8_Unorm: return Converted(Conversion::RGBG);
        case F::G8R8_G8B8_Unorm: return Converted(Conversion::GRGB);
        case F::BC1_Typeless:
        case F::BC1_Unorm: return Compressed(GL_COMPRESSED_RGBA_S3TC_DXT1_EXT);
        case F::BC1_Unorm_Srgb: return Compressed(GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT);
        case F::BC2_Typeless:
        case F::BC2_Unorm: return Compressed(GL_COMPRESSED_RGBA_S3TC_DXT3_EXT);
        case F::BC2_Unorm_Srgb: return Compressed(GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT);
        case F::BC3_Typeless:
        case F::BC3_Unorm: return Compressed(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT);
        case F::BC3_Unorm_Srgb: return Compressed(GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT);
        case F::BC4_Typeless:
        case F::BC4_Unorm: return Compressed(GL_COMPRESSED_RED_RGTC1);
        case F::BC4_Snorm: return Compressed(GL_COMPRESSED_SIGNED_RED_RGTC1);
        case F::BC5_Typeless:
        case F::BC5_Unorm: return Compressed(GL_COMPRESSED_RG_RGTC2);
        case F::BC5_Snorm: return Compressed(GL_COMPRESSED_SIGNED_RG_RGTC2);
        case F::BC6H_Typeless:
        case F::BC6H_UF16: return Compressed(GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT);
        case F::BC6H_SF16: return Compressed(GL_COMPRESSED_RGB_BPTC_SIGNED_FLOAT);
        case F::BC7_Typeless:
        case F::BC7_Unorm: return Compressed(GL_COMPRESSED_RGBA_BPTC_UNORM);
        case F::BC7_Unorm_Srgb: return Compressed(GL_COMPRESSED_SRGB_ALPHA_BPTC_UNORM);
        case F::B5G6R5_Unorm: return Converted(Conversion::B5G6R5);
        case F::B5G5R5A1_Unorm: return Converted(Conversion::B5G5R5A1);
        case F::B8G8R8A8_Typeless:
        // GL reorders the channels itself when given GL_BGRA as client format, so these rows are
        // copied unconverted. The B8G8R8X8 formats below take the CPU path because their fourth
        // byte must be overwritten with 255.
        case F::B8G8R8A8_Unorm: return Plain(GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE);
        case F::B8G8R8A8_Unorm_Srgb: return Plain(GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_BYTE);
        case F::B8G8R8X8_Typeless:
        case F::B8G8R8X8_Unorm: return Converted(Conversion::BGRX);
        case F::B8G8R8X8_Unorm_Srgb: {
            FormatInfo f = Converted(Conversion::BGRX);
            // Only the storage format changes: the converted bytes are still sRGB-encoded, and GL
            // decodes them when sampling.
            f.internalFormat = GL_SRGB8_ALPHA8;
            return f;
        }
        case F::B4G4R4A4_Unorm: return Converted(Conversion::B4G4R4A4);
        case F::YUY2: return Converted(Conversion::YUY2);
        // Formats without a case come back as a default-constructed FormatInfo rather than raising
        // an error.
        default: return FormatInfo{};
    }
}

// Size of one tightly packed source row, where a row of a block format is a row of 4x4 blocks.
// Partial blocks and pairs count as whole ones: width 5 means 2 blocks, or 3 pairs. FormatBytes
// therefore has to be per block, per pair or per texel respectively.
uint32_t SourceRowBytes(Format format, uint32_t width) {
    if (IsBlockFormat(format)) return ((width + 3) / 4) * FormatBytes(format);
    if (IsPackedPairFormat(format)) return ((width + 1) / 2) * FormatBytes(format);
    return width * FormatBytes(format);
}

// Number of rows to pass to PackRows: a block format of height 6 has 2 block rows, other formats
// have one row per texel line.
uint32_t SourceRows(Format format, uint32_t height) { return IsBlockFormat(format) ? (height + 3) / 4 : height; }

// Row size in PackRows output. Converted formats take 4 bytes per texel whatever their source
// size, so an A8 row of width 10 occupies 40 bytes. Omitting depthBinding does no harm here, as
// neither format it affects uses a conversion.
uint32_t StoredRowBytes(Format format, uint32_t width) {
    if (GetFormatInfo(format).conversion != Conversion::None) return width * 4;
    return SourceRowBytes(format, width);
}

// Removes the source pitch padding and converts where needed, replacing the contents of dest. The
// rows argument counts source rows, so block formats need the SourceRows value rather than the
// texel height. The source must be readable for (rows - 1) * sourcePitch plus one full row. Zero
// rows leave dest empty and return true.
bool PackRows(Format format, uint32_t width, uint32_t rows, const void* source, uint32_t sourcePitch,
              std::vector<uint8_t>* dest) {
    const uint32_t rowBytes = SourceRowBytes(format, width);
    // A pitch shorter than a row would make rows overlap, so it is refused before dest is touched.
    // With a single row the pitch is never used to advance, so any value, including 0, is
    // accepted.
    if (rows > 1 && sourcePitch < rowBytes) return false;
    const Conversion conversion = GetFormatInfo(format).conversion;
    const uint32_t storedRow = StoredRowBytes(format, width);
    // Widening before the multiplication keeps the total from wrapping at 32 bits for large
    // textures.
    dest->resize(static_cast<size_t>(storedRow) * rows);
    const auto* s = static_cast<const uint8_t*>(source);
    for (uint32_t y = 0; y < rows; ++y) {
        // Source and destination advance by different strides. Three B5G6R5 texels with a pitch of
        // 8 put the second row at source byte 8 but at output byte 12.
        const uint8_t* row = s + static_cast<size_t>(y) * sourcePitch;
        uint8_t* out = dest->data() + static_cast<size_t>(y) * storedRow;
        // Without a conversion storedRow equals rowBytes, so the copy fills the output row exactly
        // and leaves the pitch padding behind.
        if (conversion == Conversion::None)
            std::memcpy(out, row, rowBytes);
        else
            ConvertRow(conversion, row, width, out);
    }
    return true;
}

// Describes a vertex element by component count, component type, normalised flag, integer flag and
// total byte size. Integer formats are flagged separately because GL feeds them to integer shader
// inputs through different attribute calls than float data. Typeless formats have no case.
AttributeFormat GetAttributeFormat(Format format) {
    using F = Format;
    auto a = [](int32_t size, GLenum type, bool norm, bool integer, uint32_t bytes) {
        return AttributeFormat{size, type, norm, integer, bytes};
    };
    switch (format) {
        case F::R32G32B32A32_Float: return a(4, GL_FLOAT, false, false, 16);
        case F::R32G32B32A32_Uint: return a(4, GL_UNSIGNED_INT, false, true, 16);
        case F::R32G32B32A32_Sint: return a(4, GL_INT, false, true, 16);
        case F::R32G32B32_Float: return a(3, GL_FLOAT, false, false, 12);
        case F::R32G32B32_Uint: return a(3, GL_UNSIGNED_INT, false, true, 12);
        case F::R32G32B32_Sint: return a(3, GL_INT, false, true, 12);
        case F::R32G32_Float: return a(2, GL_FLOAT, false, false, 8);
        case F::R32G32_Uint: return a(2, GL_UNSIGNED_INT, false, true, 8);
        case F::R32G32_Sint: return a(2, GL_INT, false, true, 8);
        case F::R32_Float: return a(1, GL_FLOAT, false, false, 4);
        case F::R32_Uint: return a(1, GL_UNSIGNED_INT, false, true, 4);
        case F::R32_Sint: return a(1, GL_INT, false, true, 4);
        case F::R16G16B16A16_Float: return a(4, GL_HALF_FLOAT, false, false, 8);
        case F::R16G16B16A16_Unorm: return a(4, GL_UNSIGNED_SHORT, true, false, 8);
        case F::R16G16B16A16_Snorm: return a(4, GL_SHORT, true, false, 8);
        case F::R16G16B16A16_Uint: return a(4, GL_UNSIGNED_SHORT, false, true, 8);
        case F::R16G16B16A16_Sint: return a(4, GL_SHORT, false, true, 8);
        case F::R16G16_Float: return a(2, GL_HALF_FLOAT, false, false, 4);
        case F::R16G16_Unorm: return a(2, GL_UNSIGNED_SHORT, true, false, 4);
        case F::R16G16_Snorm: return a(2, GL_SHORT, true, false, 4);
        case F::R16G16_Uint: return a(2, GL_UNSIGNED_SHORT, false, true, 4);
        case F::R16G16_Sint: return a(2, GL_SHORT, false, true, 4);
        case F::R8G8B8A8_Unorm: return a(4, GL_UNSIGNED_BYTE, true, false, 4);
        case F::R8G8B8A8_Snorm: return a(4, GL_BYTE, true, false, 4);
        case F::R8G8B8A8_Uint: return a(4, GL_UNSIGNED_BYTE, false, true, 4);
        case F::R8G8B8A8_Sint: return a(4, GL_BYTE, false, true, 4);
        // GL accepts GL_BGRA in place of a component count to swap red and blue on fetch, and
        // requires the normalised flag with it. Code reading this field can't treat it as a number
        // of components for this format.
        case F::B8G8R8A8_Unorm: return a(GL_BGRA, GL_UNSIGNED_BYTE, true, false, 4);
        // Packed types hold the whole element in one 32-bit word, so the size is 4 bytes even
        // though GL still requires the component count, 4 here and 3 for the 10F_11F_11F type.
        case F::R10G10B10A2_Unorm: return a(4, GL_UNSIGNED_INT_2_10_10_10_REV, true, false, 4);
        case F::R11G11B10_Float: return a(3, GL_UNSIGNED_INT_10F_11F_11F_REV, false, false, 4);
        case F::R8G8_Unorm: return a(2, GL_UNSIGNED_BYTE, true, false, 2);
        case F::R16_Float: return a(1, GL_HALF_FLOAT, false, false, 2);
        // Formats without an entry yield a value-initialised AttributeFormat, so callers have to
        // recognise that result themselves.
        default: return AttributeFormat{};
    }
}

}  // namespace pal::gpu::gl
