#pragma once
// Turns the bytes of a DDS file (with or without the "DX10" extension
// header) into an immutable texture (1D, 2D, cube or 3D, every slice and mip)
// and a shader-resource view of it. Every size, mip count and array size is
// checked against the file length before the pixel data is handed to the
// device. Stateless: any thread may call it (device creation calls are
// free-threaded). Formats a backend cannot take as stored are converted by
// that backend, not here.
#include <cstddef>
#include <cstdint>

#include "platform/gpu/Gpu.h"

namespace xgl::gs {

class Device;
struct TextureFileEntry;

// The fields of both headers, in host order.
struct DdsHeader {
    uint32_t size = 0;
    uint32_t flags = 0;
    uint32_t height = 0;
    uint32_t width = 0;
    uint32_t depth = 0;
    uint32_t mipCount = 0;
    uint32_t pixelFormatSize = 0;
    uint32_t pixelFormatFlags = 0;
    uint32_t fourCC = 0;
    uint32_t bitCount = 0;
    uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
    uint32_t caps = 0;
    uint32_t caps2 = 0;
    bool extended = false;  // the "DX10" header follows
    uint32_t dxgiFormat = 0;
    uint32_t dimension = 0;  // 2 1D, 3 2D, 4 3D
    uint32_t miscFlag = 0;
    uint32_t arraySize = 0;
};

class DdsLoader {
public:
    static constexpr uint32_t kMagic = 0x20534444;  // "DDS "
    static constexpr size_t kHeaderBytes = 128;
    static constexpr size_t kExtendedHeaderBytes = 148;

    static constexpr pal::gpu::Result kErrorInvalidData = static_cast<pal::gpu::Result>(0x8007000D);
    static constexpr pal::gpu::Result kErrorNotSupported = static_cast<pal::gpu::Result>(0x80070032);
    static constexpr pal::gpu::Result kErrorPointer = static_cast<pal::gpu::Result>(0x80004003);
    static constexpr pal::gpu::Result kErrorHandleEof = static_cast<pal::gpu::Result>(0x80070026);

    // Reads and checks the headers; pixelOffset receives where the pixel
    // data starts. False for anything that is not a DDS file.
    static bool ReadHeader(const void* data, size_t size, DdsHeader* header, size_t* pixelOffset);

    // The loader of the texture cache: fills the entry's texture and view.
    static bool LoadEntry(const void* data, size_t size, Device* device, TextureFileEntry& entry);

    // The general creation from a checked header and the pixel data behind it.
    static pal::gpu::Result CreateTexture(pal::gpu::Device* device, const DdsHeader& header,
                                                 const uint8_t* pixels, size_t pixelBytes,
                                                 pal::gpu::Usage usage, uint32_t bindFlags,
                                                 uint32_t cpuAccessFlags, uint32_t miscFlags,
                                                 pal::gpu::Resource** texture,
                                                 pal::gpu::ShaderResourceView** view);

    // The format of a file without the extension header (Unknown when none
    // fits).
    static pal::gpu::Format LegacyFormat(const DdsHeader& header);

    // Bytes of one row and of one whole level of a format; false for a
    // format of no known size.
    static bool SurfaceInfo(uint32_t width, uint32_t height, pal::gpu::Format format, uint64_t* rowBytes,
                            uint64_t* surfaceBytes);
};

}  // namespace xgl::gs
