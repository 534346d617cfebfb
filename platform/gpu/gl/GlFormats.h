#pragma once
// How each pixel and element format of the GPU layer is stored in OpenGL:
// internal format, the client format and type of uploads and read-backs, and
// the conversion made at load for formats GL cannot take as they are (they
// become 8-bit RGBA). Pure functions over tables; any thread.
#include <cstdint>
#include <vector>

#include "platform/gpu/GpuTypes.h"

namespace pal::gpu::gl {

// Formats converted to 8-bit RGBA while their contents are loaded.
enum class Conversion : uint8_t {
    None,
    A8,        // alpha only
    B5G6R5,
    B5G5R5A1,
    B4G4R4A4,
    BGRX,      // alpha forced to opaque
    RGBG,      // R8G8_B8G8 pixel pairs
    GRGB,      // G8R8_G8B8 pixel pairs
    YUY2,      // Y0 U Y1 V pixel pairs (BT.601 video range)
};

struct FormatInfo {
    uint32_t internalFormat = 0;  // 0: not supported
    uint32_t clientFormat = 0;
    uint32_t clientType = 0;
    bool compressed = false;
    bool depth = false;
    bool stencil = false;
    bool integer = false;
    Conversion conversion = Conversion::None;
};

// The storage of a format. depthBinding: the resource is bound as depth
// stencil, so a typeless format becomes the depth format of its class.
FormatInfo GetFormatInfo(Format format, bool depthBinding = false);

// Bytes of one row of `width` texels as the caller lays it out (blocks and
// pixel pairs included), and the number of such rows in `height` texels.
uint32_t SourceRowBytes(Format format, uint32_t width);
uint32_t SourceRows(Format format, uint32_t height);
// Bytes of one row as GL stores and reads it (after any conversion).
uint32_t StoredRowBytes(Format format, uint32_t width);

// Copies `rows` rows of `width` texels from the caller's pitch into the tight
// stored layout, converting where the format asks for it. False (and dest
// untouched) when the source pitch is smaller than a row.
bool PackRows(Format format, uint32_t width, uint32_t rows, const void* source, uint32_t sourcePitch,
              std::vector<uint8_t>* dest);

// Vertex attribute form of an element format; size 0 when it cannot feed a
// vertex attribute.
struct AttributeFormat {
    int32_t size = 0;  // components, or GL_BGRA
    uint32_t type = 0;
    bool normalized = false;
    bool integer = false;
    uint32_t bytes = 0;
};
AttributeFormat GetAttributeFormat(Format format);

}  // namespace pal::gpu::gl
