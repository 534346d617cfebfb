#pragma once
// A font that measures and draws UTF-16 text: glyph images come from the
// font's glyph cache, each line of text becomes batches of textured quads
// (at most 512 characters, one atlas page per batch) drawn through the
// render context with one of two materials: plain text, or text with a
// coloured border. The font owns its materials, their vertex declarations,
// its transform and parameter constant buffers and three samplers (point,
// linear, anisotropic); the material share may be the caller's.
//
// Threads: Create, Release and the parameter setters run on the main
// thread; BeginDraw, DrawText, EndDraw and the drawing copy's own setters
// (SetDrawScale, SetDrawLetterSpacing) on the render thread; MeasureText
// on any thread. The text parameters are kept twice: the measuring copy is
// written by the setters at once, the drawing copy by a render command the
// setter queues, so draws already queued keep their values. The font's lock
// guards the glyph cache between drawing and measuring. Sizes are in pixels
// of the font; positions and widths of laid-out text in layout units
// (screen pixels divided by the pixel scale).
#include <cstdarg>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "base/fs/FileBufferCache.h"
#include "base/handles/Buffer.h"
#include "base/handles/SmartPtr.h"
#include "graphics/device/Buffer.h"
#include "graphics/device/SamplerState.h"
#include "graphics/device/VertexDecl.h"
#include "graphics/font/GlyphCache.h"
#include "graphics/render/Material.h"

namespace pal::glyph {
class Font;
}

namespace xgl::gs {
class Context;
}
namespace tpk::mt {
struct Matrix;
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
    static constexpr uint32_t kMaterialPlain = 0;
    static constexpr uint32_t kMaterialBordered = 1;
    static constexpr uint32_t kSamplerPoint = 0;
    static constexpr uint32_t kSamplerLinear = 1;
    static constexpr uint32_t kSamplerAnisotropic = 2;

    struct InitParam {
        int32_t size = 64;
        std::u16string file;  // virtual path of a font file; empty: an installed face
        std::u16string face;  // at most 31 characters; empty: the default face
        // The shared parameter set the font's materials join; empty: a new
        // one of their own.
        tpk::ut::SmartPtr<ren::MaterialShare> materialShare;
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

    // One of the two materials and, per pass ("Forward", "Deferred"), the
    // technique index and the vertex declaration made against that
    // technique's vertex program; the indices of the per-view matrices in
    // the material's system block (-1 when absent).
    struct MaterialSlot {
        static constexpr uint32_t kForward = 0;
        static constexpr uint32_t kDeferred = 1;
        struct Pass {
            int64_t technique = -1;
            gs::VertexDecl vertexDecl;
        };
        ren::Material material;
        Pass passes[2];
        int64_t view = -1, viewInverse = -1, projection = -1, viewProjection = -1;

        bool Create(uint32_t index, ren::MaterialShare* share);
        void Release();
    };

    // Receives each finished batch: the atlas page and its vertices.
    using FlushFn = void (*)(void* user, uint32_t page, const Vertex* vertices, uint32_t count);

    // What a string drawn by DrawText became on the render target: the
    // string and each of its glyph quads' bounds in pixels of the target
    // (left, top, right, bottom; y down), through the string's transform,
    // the bracket's camera and the context's viewport. A glyph behind the
    // camera has no bounds and is left out.
    struct DrawnText {
        const Font* font;
        const char16_t* text;
        const float (*quads)[4];
        uint32_t count;
        float viewport[4];  // the context's: x, y, width, height
        float view[16];     // the bracket's camera, row vectors
        float projection[16];
    };
    using DrawTap = void (*)(void* user, const DrawnText& drawn);
    // One tap for every font of the process (the tests' eye on where text
    // lands), called on the drawing thread after each DrawText; null
    // removes it. Set while nothing draws.
    static void SetDrawTap(DrawTap tap, void* user);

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
    // Render thread, inside a draw bracket: the drawing copy alone, so that
    // text drawn there never writes the measuring copy the main thread may
    // be reading. The next main-thread setter or queued command wins.
    void SetDrawScale(float scaleX, float scaleY);
    void SetDrawLetterSpacing(float spacing);
    // Render thread: material 0 plain, 1 bordered; colour RGBA; width in
    // layout units.
    void SetBorder(uint32_t materialIndex, const float color[4], float width);
    // Main thread: the same as a render command, so that draws queued
    // before it keep the border they were queued with (applied at once when
    // no render thread consumes the ring).
    void PushBorder(uint32_t materialIndex, const float color[4], float width);

    const TextParam& MeasureParam() const { return m_measureParam; }
    const TextParam& DrawParam() const { return m_drawParam; }
    // What a layout measures with at a scale and letter spacing of its own:
    // this thread's copy (the drawing copy on the render thread, the
    // measuring copy on any other) with those values and no wrap. A box's
    // line breaks measured with it agree with the glyphs drawn after the
    // drawing copy is given the same scale and spacing (SetDrawScale,
    // SetDrawLetterSpacing), and nothing the other thread reads is written.
    TextParam LayoutParamAt(float scaleX, float scaleY, float letterSpacing) const;

    // (0, 0) for a font that was not made.
    void MeasureText(const char16_t* text, float* width, float* height, const TextParam& param,
                     bool stopAtBreak);

    // The draw bracket's state; text goes through the viewport's pixel
    // projection with the identity view.
    void BeginDraw(gs::Context& context);
    // The same through a camera of the caller's (a menu's perspective
    // space): the strings' transforms then place them in its world.
    void BeginDraw(gs::Context& context, const tpk::mt::Matrix& view, const tpk::mt::Matrix& projection);
    // Draws nothing with a font that was not made.
    void DrawText(gs::Context& context, const float transform[16], const float color[4], const char16_t* text);
    void EndDraw(gs::Context& context);
    // Formats with the engine's wide printf-style formatter (output beyond
    // kMaxFormatted characters is cut) and draws at the translation (x, y)
    // or with the caller's transform.
    void DrawFormat(gs::Context& context, float x, float y, const float color[4], const char16_t* format, ...);
    void DrawFormatTransform(gs::Context& context, const float transform[16], const float color[4],
                             const char16_t* format, ...);
    // The formatting of both, for callers that hold a va_list.
    static std::u16string FormatText(const char16_t* format, va_list args);

    // Lays out text with the drawing copy and hands each batch to flush;
    // the part of DrawText that does not touch the GPU.
    void LayoutText(const char16_t* text, FlushFn flush, void* user);

    GlyphCache& Cache() { return m_glyphCache; }
    float Size() const { return m_size; }
    float LineHeight() const { return m_lineHeight; }
    uint32_t MaterialIndex() const { return m_materialIndex; }
    const MaterialSlot& GetMaterialSlot(uint32_t index) const { return m_materials[index > 1 ? 0 : index]; }
    ren::MaterialShare* Share() const { return m_materialShare.Get(); }
    uint32_t Flags() const { return m_flags; }
    void SetFlags(uint32_t flags) { m_flags = flags; }
    uint32_t SamplerIndex() const { return m_samplerIndex; }
    const gs::SamplerState& Sampler(uint32_t index) const { return m_samplers[index > 2 ? 0 : index]; }
    const gs::ConstantBuffer& TransformBuffer() const { return m_transformBuffer; }
    const gs::ConstantBuffer& ParamBuffer() const { return m_paramBuffer; }
    float BorderWidth() const { return m_borderWidth; }

private:
    using ApplyFn = void (*)(TextParam& param, float a, float b);
    // Writes the measuring copy now and the drawing copy in queue order.
    void SetParam(ApplyFn apply, float a, float b);
    void ContextFlush(gs::Context& context, uint32_t page);
    bool CreateEffects(const InitParam& param);
    void SetUpState(gs::Context& context);

    gs::Device* m_device = nullptr;
    gs::ConstantBuffer m_transformBuffer;
    gs::ConstantBuffer m_paramBuffer;
    gs::SamplerState m_samplers[3];
    std::unique_ptr<pal::glyph::Font> m_face;
    FontRecord m_record;
    tpk::fs::FileBufferHandle m_fontFile;
    GlyphCache m_glyphCache;
    tpk::ut::SmartPtr<ren::MaterialShare> m_materialShare;
    MaterialSlot m_materials[2];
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
