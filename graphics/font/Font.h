#pragma once
// A font that measures and draws UTF-16 text: glyph images come from the
// font's glyph cache, each line of text becomes batches of textured quads
// (at most 512 characters, one atlas page per batch) drawn through the
// render context.
//
// Threads: Create, Release and the parameter setters run on the main
// thread; BeginDraw, DrawText and EndDraw on the render thread; MeasureText
// on any thread. The text parameters are kept twice: the measuring copy is
// written by the setters at once, the drawing copy by a render command the
// setter queues, so draws already queued keep their values. The font's lock
// guards the glyph cache between drawing and measuring. Sizes are in pixels
// of the font; positions and widths of laid-out text in layout units
// (screen pixels divided by the pixel scale).
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "base/fs/FileBufferCache.h"
#include "base/handles/Buffer.h"
#include "graphics/font/GlyphCache.h"

namespace platform::glyph {
class Font;
}

namespace xgl::gs {
class Context;
}

namespace xgl {

class Font {
public:
    static constexpr uint32_t kBatchCharacters = 512;
    static constexpr uint32_t kNoWrap = 0xFFFFFFFFu;
    static constexpr uint32_t kFlagKeepSystemConstants = 0x1;
    static constexpr uint32_t kFlagKeepDepthState = 0x2;
    static constexpr int32_t kOwnerTag = -3;
    static constexpr size_t kMaxFormatted = 2047;

    struct InitParam {
        int32_t size = 64;
        std::u16string file;  // virtual path of a font file; empty: an installed face
        std::u16string face;  // at most 31 characters; empty: the default face
        uint32_t pageWidth = 1024;
        uint32_t pageHeight = 1024;
        uint32_t pageCount = 4;
    };

    struct TextParam {
        float advanceFactor = 1.0f;
        float scaleX = 1.0f, scaleY = 1.0f;
        float pixelScaleX = 1.0f, pixelScaleY = 1.0f;
        float lineSpacing = 0.0f;
        float letterSpacing = 0.0f;
        uint32_t wrapWidth = kNoWrap;
    };

    // One corner of a glyph quad: position, texel coordinate in the atlas
    // page and the glyph's texel rectangle (left, top, right, bottom).
    struct Vertex {
        float x, y, z;
        float u, v;
        int16_t rect[4];
    };
    static_assert(sizeof(Vertex) == 28);

    // Receives each finished batch: the atlas page and its vertices.
    using FlushFn = void (*)(void* user, uint32_t page, const Vertex* vertices, uint32_t count);

    Font();
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    bool Create(const InitParam& param);
    void Release();
    bool IsCreated() const { return m_face != nullptr; }

    void SetScale(float scaleX, float scaleY);
    void SetPixelScale(float pixelScaleX, float pixelScaleY);
    void SetWrapWidth(uint32_t width);
    void SetLetterSpacing(float spacing);
    // Render thread: material 0 plain, 1 bordered; colour RGBA; width in
    // layout units.
    void SetBorder(uint32_t materialIndex, const float color[4], float width);

    const TextParam& MeasureParam() const { return m_measureParam; }
    const TextParam& DrawParam() const { return m_drawParam; }

    void MeasureText(const char16_t* text, float* width, float* height, const TextParam& param,
                     bool stopAtBreak);

    void BeginDraw(gs::Context& context);
    void DrawText(gs::Context& context, const float transform[16], const float color[4], const char16_t* text);
    void EndDraw(gs::Context& context);

    // Lays out text with the drawing copy and hands each batch to flush;
    // the part of DrawText that does not touch the GPU.
    void LayoutText(const char16_t* text, FlushFn flush, void* user);

    GlyphCache& Cache() { return m_glyphCache; }
    float Size() const { return m_size; }
    float LineHeight() const { return m_lineHeight; }
    uint32_t MaterialIndex() const { return m_materialIndex; }
    float BorderWidth() const { return m_borderWidth; }

private:
    using ApplyFn = void (*)(TextParam& param, float a, float b);
    // Writes the measuring copy now and the drawing copy in queue order.
    void SetParam(ApplyFn apply, float a, float b);
    void ContextFlush(gs::Context& context, uint32_t page);

    std::unique_ptr<::platform::glyph::Font> m_face;
    FontRecord m_record;
    tpk::fs::FileBufferHandle m_fontFile;
    GlyphCache m_glyphCache;
    tpk::ut::Buffer<Vertex> m_vertices;
    std::recursive_mutex m_lock;
    TextParam m_measureParam;
    TextParam m_drawParam;
    float m_projection[16];
    float m_view[16];
    float m_lineHeight = 0.0f;
    float m_size = 0.0f;
    uint32_t m_flags = 0;
    uint32_t m_samplerIndex = 1;
    uint32_t m_materialIndex = 0;
    float m_borderColor[4] = {0, 0, 0, 1};
    float m_borderWidth = 0.0f;
    uint32_t m_lastMaterial = 0;
};

}  // namespace xgl
