/*
 * Turns a DDS file held in memory into a texture and a shader view. LoadEntry has ReadHeader
 * decode the header and find the pixel data, then CreateTexture reduces old and extended headers
 * to one Shape, checks it against fixed limits, lets BuildSubresources point a record at each mip
 * level and creates the native objects. If that fails and there are several mips, it tries once
 * more without the largest levels. No state is kept between calls, and the pixels are not copied
 * on the way, so the file's bytes must stay valid until the call returns.
 */
#include "graphics/device/DdsLoader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/device/Device.h"
#include "graphics/device/TextureFile.h"

namespace xgl::gs {

namespace gpu = pal::gpu;

namespace {

constexpr uint32_t kFlagHeight = 0x2;
constexpr uint32_t kFlagVolume = 0x800000;
constexpr uint32_t kPixelAlpha = 0x2;
constexpr uint32_t kPixelFourCC = 0x4;
constexpr uint32_t kPixelRgb = 0x40;
constexpr uint32_t kPixelLuminance = 0x20000;
constexpr uint32_t kCaps2CubeMap = 0x200;
// Covers the cube bit 0x200 and the six face bits 0x400 to 0x8000, so comparing against the whole
// mask demands a complete cube.
constexpr uint32_t kCaps2AllFaces = 0xFE00;
// These values are compared directly with the dimension field of the extended header, so they
// cannot be renumbered.
constexpr uint32_t kDimension1D = 2;
constexpr uint32_t kDimension2D = 3;
constexpr uint32_t kDimension3D = 4;
// Enough for a full chain at the largest 2D size: 16384 halves down to 1 in 15 levels.
constexpr uint32_t kMaxMips = 15;
// For cubes this limit applies to faces, so at most 341 cubes (2046 faces) pass.
constexpr uint32_t kMaxArraySize = 2048;
constexpr uint32_t kMax1D2DSize = 16384;
constexpr uint32_t kMax3DSize = 2048;

// The first letter lands in the lowest byte, matching ReadU32: DXT1 becomes 0x31545844. The casts
// through uint8_t keep a negative char from spreading its sign over the other bytes.
constexpr uint32_t FourCC(char a, char b, char c, char d) {
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) | static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}

// Assembles the value byte by byte, so the address needs no alignment and the host's byte order
// does not matter.
uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Records lie slice by slice, with the largest kept mip first in each slice. The sizes are those
// of the first kept level, which becomes the top level of the texture.
struct Subresources {
    std::vector<gpu::SubresourceData> records;
    uint32_t width = 0, height = 0, depth = 0;
    uint32_t skippedMips = 0;
};

// Walks every slice's mip chain over the pixel data; levels beyond the limit
// are left out. Nothing is read here: the records only point into the data,
// and every level is checked to lie inside it.
gpu::Result BuildSubresources(uint32_t width, uint32_t height, uint32_t depth, uint32_t mipCount, uint32_t arraySize,
                              gpu::Format format, uint32_t limit, size_t pixelBytes, const uint8_t* pixels,
                              Subresources* out) {
    if (!pixels) return DdsLoader::kErrorPointer;
    out->records.clear();
    out->skippedMips = 0;
    size_t at = 0;
    for (uint32_t slice = 0; slice < arraySize; ++slice) {
        uint32_t w = width, h = height, d = depth;
        for (uint32_t mip = 0; mip < mipCount; ++mip) {
            uint64_t rowBytes = 0, surfaceBytes = 0;
            if (!DdsLoader::SurfaceInfo(w, h, format, &rowBytes, &surfaceBytes)) return DdsLoader::kErrorNotSupported;
            // The record's pitches are 32-bit fields, so larger values are refused before the
            // casts below. It also keeps the product with the depth within 64 bits.
            if (rowBytes > UINT32_MAX || surfaceBytes > UINT32_MAX) return DdsLoader::kErrorNotSupported;
            const uint64_t levelBytes = surfaceBytes * d;
            // The offset never exceeds pixelBytes, because each level passes this check before it
            // is added, so the subtraction cannot wrap. Levels that will be skipped must be
            // present in the data as well.
            if (levelBytes > pixelBytes - at) return DdsLoader::kErrorHandleEof;
            // A limit of 0 keeps everything, and a lone level is kept at any size because nothing
            // smaller could replace it. With a limit of 2048, an 8192 x 8192 chain loses its 8192
            // and 4096 levels and starts at 2048, with skippedMips at 2.
            if (mipCount <= 1 || limit == 0 || (w <= limit && h <= limit && d <= limit)) {
                if (out->records.empty()) {
                    out->width = w;
                    out->height = h;
                    out->depth = d;
                }
                gpu::SubresourceData record;
                record.pSysMem = pixels + at;
                record.SysMemPitch = static_cast<uint32_t>(rowBytes);
                record.SysMemSlicePitch = static_cast<uint32_t>(surfaceBytes);
                out->records.push_back(record);
            } else if (slice == 0) {
                // Every slice has the same sizes and skips the same levels, so counting in the
                // first slice gives the number per chain.
                ++out->skippedMips;
            }
            at += static_cast<size_t>(levelBytes);
            // Each side halves rounding down but stays at least 1, so 5 x 1 goes to 2 x 1 and then
            // 1 x 1.
            w = std::max(1u, w / 2);
            h = std::max(1u, h / 2);
            d = std::max(1u, d / 2);
        }
    }
    // Nothing is left when the limit lies below even the smallest level in the file.
    return out->records.empty() ? gpu::kErrorFail : gpu::kOk;
}

// The common form of both header kinds. For cubes arraySize counts faces, six per cube, not cubes.
struct Shape {
    uint32_t dimension = 0;
    uint32_t width = 0, height = 0, depth = 0;
    uint32_t mipCount = 0;
    uint32_t arraySize = 0;
    gpu::Format format = gpu::Format::Unknown;
    bool cube = false;
};

// The fields every texture description shares.
template <typename Desc>
void FillCommon(Desc& d, const Shape& shape, gpu::Usage usage, uint32_t bindFlags, uint32_t cpuAccessFlags) {
    // Height, depth and array size are left to the cases in CreateResource, as the three kinds of
    // texture do not share them.
    d.Width = shape.width;
    d.MipLevels = shape.mipCount;
    d.Format = shape.format;
    d.Usage = usage;
    d.BindFlags = bindFlags;
    d.CPUAccessFlags = cpuAccessFlags;
}

// Expects a checked shape and one record per mip of each slice. Either output may be null, and
// both are written by success only as far as the caller asked for them.
gpu::Result CreateResource(gpu::Device* device, const Shape& shape, bool allMips, gpu::Usage usage,
                           uint32_t bindFlags, uint32_t cpuAccessFlags, uint32_t miscFlags,
                           const gpu::SubresourceData* records, gpu::Resource** texture,
                           gpu::ShaderResourceView** view) {
    gpu::ShaderResourceViewDesc viewDesc;
    viewDesc.Format = shape.format;
    viewDesc.Texture.MostDetailedMip = 0;
    // The value 0xFFFFFFFF asks for all levels from the most detailed one on.
    viewDesc.Texture.MipLevels = allMips ? 0xFFFFFFFFu : shape.mipCount;
    gpu::Resource* made = nullptr;
    gpu::Result result = gpu::kErrorFail;
    switch (shape.dimension) {
        case kDimension1D: {
            gpu::Texture1DDesc d;
            FillCommon(d, shape, usage, bindFlags, cpuAccessFlags);
            d.ArraySize = shape.arraySize;
            d.MiscFlags = miscFlags & ~gpu::kMiscTextureCube;
            gpu::Texture1D* t = nullptr;
            result = device->CreateTexture1D(d, records, &t);
            made = t;
            viewDesc.ViewDimension = shape.arraySize > 1 ? gpu::SrvDimension::Texture1DArray : gpu::SrvDimension::Texture1D;
            viewDesc.Texture.ArraySize = shape.arraySize;
            break;
        }
        case kDimension2D: {
            gpu::Texture2DDesc d;
            FillCommon(d, shape, usage, bindFlags, cpuAccessFlags);
            d.Height = shape.height;
            d.ArraySize = shape.arraySize;
            d.SampleDesc = {1, 0};
            // The cube flag follows the shape, not the caller: it is forced on for cubes and
            // removed otherwise.
            d.MiscFlags = shape.cube ? (miscFlags | gpu::kMiscTextureCube) : (miscFlags & ~gpu::kMiscTextureCube);
            gpu::Texture2D* t = nullptr;
            result = device->CreateTexture2D(d, records, &t);
            made = t;
            if (shape.cube) {
                viewDesc.ViewDimension = shape.arraySize > 6 ? gpu::SrvDimension::TextureCubeArray
                                                             : gpu::SrvDimension::TextureCube;
                // The texture description counts faces while the view counts cubes: 12 faces make
                // a cube array of 2.
                viewDesc.Texture.ArraySize = shape.arraySize / 6;  // cubes
            } else {
                viewDesc.ViewDimension = shape.arraySize > 1 ? gpu::SrvDimension::Texture2DArray
                                                             : gpu::SrvDimension::Texture2D;
                viewDesc.Texture.ArraySize = shape.arraySize;
            }
            break;
        }
        case kDimension3D: {
            gpu::Texture3DDesc d;
            FillCommon(d, shape, usage, bindFlags, cpuAccessFlags);
            d.Height = shape.height;
            d.Depth = shape.depth;
            d.MiscFlags = miscFlags & ~gpu::kMiscTextureCube;
            gpu::Texture3D* t = nullptr;
            result = device->CreateTexture3D(d, records, &t);
            made = t;
            viewDesc.ViewDimension = gpu::SrvDimension::Texture3D;
            break;
        }
        default:
            return gpu::kErrorFail;
    }
    // A call that reports success without delivering a texture is treated as a failure too.
    if (gpu::Failed(result) || !made) return gpu::Failed(result) ? result : gpu::kErrorFail;
    if (view) {
        result = device->CreateShaderResourceView(made, &viewDesc, view);
        if (gpu::Failed(result)) {
            // Without its view the texture is of no use to the caller, so the reference is given
            // back; the texture output has not been set yet.
            made->Release();
            return result;
        }
    }
    // The reference from creation passes to the caller, or is given up here if the caller did not
    // ask for the texture.
    if (texture) *texture = made;
    else made->Release();
    return gpu::kOk;
}

// Largest level kept on the retry after a full-size creation failed.
uint32_t RetryLimit(gpu::FeatureLevel level, uint32_t dimension, bool cube) {
    // The default 2D limit of 8192 is half of what CreateTexture accepts, so a 16384 texture with
    // mips loses one level on the retry.
    switch (level) {
        case gpu::FeatureLevel::Level9_1:
        case gpu::FeatureLevel::Level9_2:
            return cube ? 512 : dimension == kDimension3D ? 256 : 2048;
        case gpu::FeatureLevel::Level9_3:
            return dimension == kDimension3D ? 256 : 4096;
        default:
            return dimension == kDimension3D ? 2048 : 8192;
    }
}

}  // namespace

// Computes the tightly packed size of one level, without depth. Both outputs may be null. It
// returns false for a format whose bit count is 0, and leaves the outputs alone then.
// BuildSubresources uses these sizes to step through the file, so an error here shifts every later
// level.
bool DdsLoader::SurfaceInfo(uint32_t width, uint32_t height, gpu::Format format, uint64_t* rowBytes,
                            uint64_t* surfaceBytes) {
    const uint32_t f = static_cast<uint32_t>(format);
    // Widened first so that roundings such as w + 3 cannot wrap.
    const uint64_t w = width, h = height;
    uint64_t row = 0, surface = 0;
    if (gpu::IsBlockFormat(format)) {
        // Blocks cover 4 x 4 pixels and partial blocks count in full: 5 x 5 pixels at 4 bits each
        // need 2 x 2 blocks of 8 bytes, a row of 16 and a surface of 32.
        const uint64_t blockBytes = gpu::FormatBitsPerPixel(format) == 4 ? 8 : 16;
        const uint64_t across = w > 0 ? std::max<uint64_t>(1, (w + 3) / 4) : 0;
        const uint64_t down = h > 0 ? std::max<uint64_t>(1, (h + 3) / 4) : 0;
        row = across * blockBytes;
        surface = row * down;
    } else if (f == 68 || f == 69 || f == 107) {
        // Each pair of pixels shares 4 bytes and an odd pixel takes a whole pair, so a width of 5
        // gives 12 bytes.
        row = ((w + 1) / 2) * 4;
        surface = row * h;
    } else if (f == 108 || f == 109) {
        row = ((w + 1) / 2) * 8;
        surface = row * h;
    } else if (f == 110) {
        // Rows are padded to groups of four pixels at one byte per pixel, and the surface is twice
        // the rows: 5 x 2 pixels give 8 bytes a row and 32 in all.
        row = ((w + 3) / 4) * 4;
        surface = row * h * 2;
    } else if (f == 103 || f == 106 || f == 104 || f == 105) {
        const uint64_t element = (f == 103 || f == 106) ? 2 : 4;
        row = ((w + 1) / 2) * element;
        // A full-size part is followed by one half as large, rounded up: 4 x 4 pixels with 2-byte
        // elements give rows of 4 bytes and 16 + 8 = 24 in all.
        surface = row * h + (row * h + 1) / 2;
    } else {
        const uint64_t bits = gpu::FormatBitsPerPixel(format);
        if (bits == 0) return false;
        // Bits are rounded up to whole bytes per row, so 3 pixels of 1 bit still take 1 byte.
        row = (w * bits + 7) / 8;
        surface = row * h;
    }
    if (rowBytes) *rowBytes = row;
    if (surfaceBytes) *surfaceBytes = surface;
    return true;
}

// The first matching flag decides, in the order RGB, luminance, alpha, FourCC, and a miss within
// one group does not fall through to the next. Masks must match exactly; other layouts, such as
// 24-bit RGB, give Unknown, which CreateTexture refuses.
gpu::Format DdsLoader::LegacyFormat(const DdsHeader& h) {
    const auto masks = [&h](uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
        return h.masks[0] == r && h.masks[1] == g && h.masks[2] == b && h.masks[3] == a;
    };
    if (h.pixelFormatFlags & kPixelRgb) {
        if (h.bitCount == 32) {
            if (masks(0xFF, 0xFF00, 0xFF0000, 0xFF000000)) return gpu::Format::R8G8B8A8_Unorm;
            if (masks(0xFF0000, 0xFF00, 0xFF, 0xFF000000)) return gpu::Format::B8G8R8A8_Unorm;
            if (masks(0xFF0000, 0xFF00, 0xFF, 0)) return gpu::Format::B8G8R8X8_Unorm;
            if (masks(0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000)) return gpu::Format::R10G10B10A2_Unorm;
            if (masks(0xFFFF, 0xFFFF0000, 0, 0)) return gpu::Format::R16G16_Unorm;
            if (masks(0xFFFFFFFF, 0, 0, 0)) return gpu::Format::R32_Float;
        } else if (h.bitCount == 16) {
            if (masks(0x7C00, 0x3E0, 0x1F, 0x8000)) return gpu::Format::B5G5R5A1_Unorm;
            if (masks(0xF800, 0x7E0, 0x1F, 0)) return gpu::Format::B5G6R5_Unorm;
            if (masks(0xF00, 0xF0, 0xF, 0xF000)) return gpu::Format::B4G4R4A4_Unorm;
        }
        return gpu::Format::Unknown;
    }
    if (h.pixelFormatFlags & kPixelLuminance) {
        if (h.bitCount == 8 && masks(0xFF, 0, 0, 0)) return gpu::Format::R8_Unorm;
        if (h.bitCount == 16 && masks(0xFFFF, 0, 0, 0)) return gpu::Format::R16_Unorm;
        if (h.bitCount == 16 && masks(0xFF, 0, 0, 0xFF00)) return gpu::Format::R8G8_Unorm;
        return gpu::Format::Unknown;
    }
    if (h.pixelFormatFlags & kPixelAlpha) return h.bitCount == 8 ? gpu::Format::A8_Unorm : gpu::Format::Unknown;
    if (!(h.pixelFormatFlags & kPixelFourCC)) return gpu::Format::Unknown;
    switch (h.fourCC) {
        case FourCC('D', 'X', 'T', '1'): return gpu::Format::BC1_Unorm;
        // DXT2 and DXT4 differ from DXT3 and DXT5 in having premultiplied alpha. That distinction
        // is lost here.
        case FourCC('D', 'X', 'T', '2'):
        case FourCC('D', 'X', 'T', '3'): return gpu::Format::BC2_Unorm;
        case FourCC('D', 'X', 'T', '4'):
        case FourCC('D', 'X', 'T', '5'): return gpu::Format::BC3_Unorm;
        case FourCC('A', 'T', 'I', '1'):
        case FourCC('B', 'C', '4', 'U'): return gpu::Format::BC4_Unorm;
        case FourCC('B', 'C', '4', 'S'): return gpu::Format::BC4_Snorm;
        case FourCC('A', 'T', 'I', '2'):
        case FourCC('B', 'C', '5', 'U'): return gpu::Format::BC5_Unorm;
        case FourCC('B', 'C', '5', 'S'): return gpu::Format::BC5_Snorm;
        case FourCC('R', 'G', 'B', 'G'): return gpu::Format::R8G8_B8G8_Unorm;
        case FourCC('G', 'R', 'G', 'B'): return gpu::Format::G8R8_G8B8_Unorm;
        case FourCC('Y', 'U', 'Y', '2'): return gpu::Format::YUY2;
        // From here on the field holds a plain number instead of four letters. This numbering is
        // not that of gpu::Format, so 110 here is unrelated to the 110 in SurfaceInfo.
        case 36: return gpu::Format::R16G16B16A16_Unorm;
        case 110: return gpu::Format::R16G16B16A16_Snorm;
        case 111: return gpu::Format::R16_Float;
        case 112: return gpu::Format::R16G16_Float;
        case 113: return gpu::Format::R16G16B16A16_Float;
        case 114: return gpu::Format::R32_Float;
        case 115: return gpu::Format::R32G32_Float;
        case 116: return gpu::Format::R32G32B32A32_Float;
        default: return gpu::Format::Unknown;
    }
}

// Offsets count from the start of the data, including the four magic bytes. Both outputs are
// optional and are written only on success, so a false return leaves them as they were.
bool DdsLoader::ReadHeader(const void* data, size_t size, DdsHeader* header, size_t* pixelOffset) {
    const auto* b = static_cast<const uint8_t*>(data);
    if (!b || size < kHeaderBytes || ReadU32(b) != kMagic) return false;
    DdsHeader h;
    h.size = ReadU32(b + 4);
    h.flags = ReadU32(b + 8);
    h.height = ReadU32(b + 12);
    h.width = ReadU32(b + 16);
    // The pitch word at offset 20 is passed over, because sizes are computed by SurfaceInfo
    // instead of being taken from the file.
    h.depth = ReadU32(b + 24);
    h.mipCount = ReadU32(b + 28);
    h.pixelFormatSize = ReadU32(b + 76);
    h.pixelFormatFlags = ReadU32(b + 80);
    h.fourCC = ReadU32(b + 84);
    h.bitCount = ReadU32(b + 88);
    for (int i = 0; i < 4; ++i) h.masks[i] = ReadU32(b + 92 + 4 * i);
    h.caps = ReadU32(b + 108);
    h.caps2 = ReadU32(b + 112);
    if (h.size != 124 || h.pixelFormatSize != 32) return false;
    h.extended = (h.pixelFormatFlags & kPixelFourCC) && h.fourCC == FourCC('D', 'X', '1', '0');
    if (h.extended) {
        // The first size check covers just the basic header; the four extra fields at bytes 128 to
        // 143 need this one. LoadEntry also relies on both checks when it subtracts the pixel
        // offset from the size.
        if (size < kExtendedHeaderBytes) return false;
        h.dxgiFormat = ReadU32(b + 128);
        h.dimension = ReadU32(b + 132);
        h.miscFlag = ReadU32(b + 136);
        h.arraySize = ReadU32(b + 140);
    }
    if (header) *header = h;
    if (pixelOffset) *pixelOffset = h.extended ? kExtendedHeaderBytes : kHeaderBytes;
    return true;
}

gpu::Result DdsLoader::CreateTexture(gpu::Device* device, const DdsHeader& header, const uint8_t* pixels,
                                     size_t pixelBytes, gpu::Usage usage, uint32_t bindFlags,
                                     uint32_t cpuAccessFlags, uint32_t miscFlags, gpu::Resource** texture,
                                     gpu::ShaderResourceView** view) {
    // Cleared before any check, so every error return leaves the requested outputs null.
    if (texture) *texture = nullptr;
    if (view) *view = nullptr;
    if (!device) return kErrorPointer;
    Shape shape;
    shape.width = header.width;
    shape.height = header.height;
    shape.depth = header.depth;
    const bool allMips = header.mipCount == 0;
    // A count of 0 is read as one level in the data, while allMips makes the view ask for all
    // levels.
    shape.mipCount = allMips ? 1 : header.mipCount;
    shape.arraySize = 1;

    if (header.extended) {
        shape.arraySize = header.arraySize;
        if (shape.arraySize == 0) return kErrorInvalidData;
        const uint32_t f = header.dxgiFormat;
        if ((f >= 111 && f <= 114) || gpu::FormatBitsPerPixel(static_cast<gpu::Format>(f)) == 0)
            return kErrorNotSupported;
        shape.format = static_cast<gpu::Format>(f);
        shape.dimension = header.dimension;
        switch (header.dimension) {
            case kDimension1D:
                if ((header.flags & kFlagHeight) && header.height != 1) return kErrorInvalidData;
                // Set to 1 whatever the header says, since BuildSubresources multiplies by them.
                shape.height = shape.depth = 1;
                break;
            case kDimension2D:
                if (header.miscFlag & gpu::kMiscTextureCube) {
                    // Checked before multiplying: 715,827,883 cubes would wrap to 2 faces and slip
                    // through the array limit below.
                    if (shape.arraySize > UINT32_MAX / 6) return kErrorNotSupported;
                    shape.arraySize *= 6;
                    shape.cube = true;
                }
                shape.depth = 1;
                break;
            case kDimension3D:
                if (!(header.flags & kFlagVolume)) return kErrorInvalidData;
                if (shape.arraySize > 1) return kErrorNotSupported;
                break;
            default:
                return kErrorNotSupported;
        }
    } else {
        shape.format = LegacyFormat(header);
        if (shape.format == gpu::Format::Unknown) return kErrorNotSupported;
        if (header.flags & kFlagVolume) {
            shape.dimension = kDimension3D;
        } else {
            shape.dimension = kDimension2D;
            shape.depth = 1;
            if (header.caps2 & kCaps2CubeMap) {
                // An incomplete cube is refused because the walk over the data expects six faces
                // one after another.
                if ((header.caps2 & kCaps2AllFaces) != kCaps2AllFaces) return kErrorNotSupported;
                shape.arraySize = 6;
                shape.cube = true;
            }
        }
    }

    // These limits come before any memory is reserved, and keep the list of records to at most 15
    // x 2048 = 30,720 entries.
    if (shape.mipCount > kMaxMips) return kErrorNotSupported;
    switch (shape.dimension) {
        case kDimension1D:
            if (shape.arraySize > kMaxArraySize || shape.width > kMax1D2DSize) return kErrorNotSupported;
            break;
        case kDimension2D:
            if (shape.arraySize > kMaxArraySize || shape.width > kMax1D2DSize || shape.height > kMax1D2DSize)
                return kErrorNotSupported;
            break;
        // Just 3D shapes reach this branch, since other dimensions were refused above.
        default:
            if (shape.arraySize > 1 || shape.width > kMax3DSize || shape.height > kMax3DSize ||
                shape.depth > kMax3DSize)
                return kErrorNotSupported;
            break;
    }

    Subresources subs;
    subs.records.reserve(static_cast<size_t>(shape.mipCount) * shape.arraySize);
    // One full try with a given size limit. The shape itself stays unchanged, so a retry starts
    // again from the file's sizes, and the texture is made from a copy reduced to the levels that
    // were kept.
    const auto attempt = [&](uint32_t limit) {
        gpu::Result r = BuildSubresources(shape.width, shape.height, shape.depth, shape.mipCount, shape.arraySize,
                                          shape.format, limit, pixelBytes, pixels, &subs);
        if (gpu::Failed(r)) return r;
        Shape made = shape;
        made.width = subs.width;
        made.height = subs.height;
        made.depth = subs.depth;
        made.mipCount = shape.mipCount - subs.skippedMips;
        return CreateResource(device, made, allMips, usage, bindFlags, cpuAccessFlags, miscFlags,
                              subs.records.data(), texture, view);
    };
    const gpu::Result result = attempt(0);
    // With a single mip there is nothing to drop. Otherwise any failure leads to the retry,
    // including data that is too short, which then fails again at the same check.
    if (gpu::Succeeded(result) || shape.mipCount <= 1) return result;
    // The device may refuse the largest levels: drop the mips beyond what
    // its feature level surely supports and try once more.
    return attempt(RetryLimit(device->GetFeatureLevel(), shape.dimension, shape.cube));
}

// The entry is touched only once both texture and view exist, so after a false return it still
// holds what it held before. Attach takes over the references that CreateTexture returned.
bool DdsLoader::LoadEntry(const void* data, size_t size, Device* device, TextureFileEntry& entry) {
    if (!device || !data) return false;
    DdsHeader header;
    size_t offset = 0;
    if (!ReadHeader(data, size, &header, &offset)) return false;
    gpu::Resource* texture = nullptr;
    gpu::ShaderResourceView* view = nullptr;
    const gpu::Result result =
        CreateTexture(device->GetGpuDevice(), header, static_cast<const uint8_t*>(data) + offset, size - offset,
                      gpu::Usage::Default, gpu::kBindShaderResource, 0, 0, &texture, &view);
    if (gpu::Failed(result)) return false;
    entry.texture.Attach(texture);
    entry.view.Attach(view);
    return true;
}

}  // namespace xgl::gs
