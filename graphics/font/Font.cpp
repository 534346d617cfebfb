#include "graphics/font/Font.h"

#include <cmath>
#include <cstring>

#include "base/text/DebugPrint.h"
#include "graphics/device/Device.h"
#include "graphics/render/Context.h"
#include "platform/glyph/Glyph.h"

namespace xgl {

namespace gpu = ::platform::gpu;

namespace {

constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
constexpr uint32_t kPixelStage = static_cast<uint32_t>(gpu::ShaderStage::Pixel);
constexpr char16_t kLineFeed = 10;

void ForwardGlyphTrace(const char* line) { tpk::DebugPrint("%s", line); }

// The drawing copy's command: the font and two values in one unit.
struct ParamUnit {
    Font::TextParam* param;
    float a;
    float b;
};
static_assert(sizeof(ParamUnit) == 16);

template <void (*Apply)(Font::TextParam&, float, float)>
void ParamCallback(void*, gs::CommandRing::Reader& reader) {
    const auto unit = reader.ReadValue<ParamUnit>();
    Apply(*unit.param, unit.a, unit.b);
}

void ApplyScale(Font::TextParam& p, float a, float b) {
    p.scaleX = a;
    p.scaleY = b;
}
void ApplyPixelScale(Font::TextParam& p, float a, float b) {
    p.pixelScaleX = a;
    p.pixelScaleY = b;
}
void ApplyWrap(Font::TextParam& p, float a, float) {
    uint32_t width;
    std::memcpy(&width, &a, sizeof(width));
    p.wrapWidth = width;
}
void ApplyLetterSpacing(Font::TextParam& p, float a, float) { p.letterSpacing = a; }

gs::CommandRing::Callback CallbackOf(void (*apply)(Font::TextParam&, float, float)) {
    if (apply == &ApplyScale) return &ParamCallback<&ApplyScale>;
    if (apply == &ApplyPixelScale) return &ParamCallback<&ApplyPixelScale>;
    if (apply == &ApplyWrap) return &ParamCallback<&ApplyWrap>;
    return &ParamCallback<&ApplyLetterSpacing>;
}

}  // namespace

Font::Font() {
    std::memcpy(m_projection, kIdentity, sizeof(m_projection));
    std::memcpy(m_view, kIdentity, sizeof(m_view));
    m_glyphCache.SetFont(&m_record);
}

Font::~Font() { Release(); }

bool Font::Create(const InitParam& param) {
    Release();
    ::platform::glyph::SetTraceHook(&ForwardGlyphTrace);
    if (param.face.size() > 31) {
        tpk::DebugPrint(u"Font::Create : face name \"%ls\" longer than 31 characters\n", param.face.c_str());
        return false;
    }
    if (!param.file.empty()) {
        if (!m_fontFile.Open(tpk::fs::PathKey(param.file.c_str()))) {
            tpk::DebugPrint(u"Font::Create : cannot open %ls\n", param.file.c_str());
            return false;
        }
        m_face = ::platform::glyph::Font::FromMemory(m_fontFile.Data(), static_cast<size_t>(m_fontFile.Size()),
                                                     param.face.c_str(), param.size);
    } else {
        m_fontFile.Release();
        m_face = ::platform::glyph::Font::FromFaceName(param.face.c_str(), param.size);
    }
    if (!m_face) {
        tpk::DebugPrint(u"Font::Create : no font for \"%ls\" (%ls) at %d\n", param.face.c_str(), param.file.c_str(),
                        param.size);
        m_fontFile.Release();
        return false;
    }
    m_record = {m_face.get(), static_cast<float>(param.size)};
    m_lineHeight = static_cast<float>(param.size) + 1.0f;
    m_size = static_cast<float>(param.size);
    m_glyphCache.Setup(static_cast<uint32_t>(param.size), static_cast<uint32_t>(param.size), param.pageWidth,
                       param.pageHeight, param.pageCount);
    m_vertices.SetCapacity(kBatchCharacters * 6);
    m_measureParam = TextParam{};
    m_drawParam = TextParam{};
    m_flags = 0;
    m_samplerIndex = 1;
    m_materialIndex = 0;
    m_lastMaterial = 0;
    return true;
}

void Font::Release() {
    gs::Device& device = gs::Device::Get();
    if (device.IsCreated() && device.IsMainThread()) device.WaitIdle();
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_glyphCache.ReleasePages();
    m_glyphCache.Clear();
    m_glyphCache.ResetPages();
    m_face.reset();
    m_record = {};
    m_fontFile.Release();
}

void Font::SetParam(ApplyFn apply, float a, float b) {
    apply(m_measureParam, a, b);
    gs::Device& device = gs::Device::Get();
    if (device.IsCreated() && device.IsMainThread() && device.Ring().IsInitialised()) {
        device.Ring().PushCallback(CallbackOf(apply));
        device.Ring().PushValue(ParamUnit{&m_drawParam, a, b});
    } else {
        // Without a render thread nothing is queued that could still read
        // the old values.
        apply(m_drawParam, a, b);
    }
}

void Font::SetScale(float scaleX, float scaleY) { SetParam(&ApplyScale, scaleX, scaleY); }
void Font::SetPixelScale(float pixelScaleX, float pixelScaleY) {
    SetParam(&ApplyPixelScale, pixelScaleX, pixelScaleY);
}
void Font::SetWrapWidth(uint32_t width) {
    float packed;
    std::memcpy(&packed, &width, sizeof(packed));
    SetParam(&ApplyWrap, packed, 0.0f);
}
void Font::SetLetterSpacing(float spacing) { SetParam(&ApplyLetterSpacing, spacing, 0.0f); }

void Font::SetBorder(uint32_t materialIndex, const float color[4], float width) {
    m_materialIndex = materialIndex > 1 ? 0 : materialIndex;
    std::memcpy(m_borderColor, color, sizeof(m_borderColor));
    m_borderWidth = width;
}

void Font::MeasureText(const char16_t* text, float* width, float* height, const TextParam& p, bool stopAtBreak) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    float w = 0.0f;
    const float lineHeight = p.scaleY * m_lineHeight;
    float h = lineHeight;
    float x = 0.0f, y = 0.0f;
    const float wrap = static_cast<float>(p.wrapWidth);
    for (const char16_t* c = text; c && *c; ++c) {
        if (*c == kLineFeed) {
            if (stopAtBreak) break;
            y += lineHeight + p.lineSpacing;
            h = y + lineHeight;
            x = 0.0f;
            continue;
        }
        const float advance =
            m_glyphCache.GetAdvance(*c, p.pixelScaleX * p.scaleX, p.pixelScaleY * p.scaleY) / p.pixelScaleX +
            p.letterSpacing;
        x += advance;
        if (x > wrap) {
            if (stopAtBreak) break;
            y += lineHeight + p.lineSpacing;
            h = y + lineHeight;
            x = advance;
        }
        w = std::max(w, x);
    }
    if (width) *width = w;
    if (height) *height = h;
}

void Font::LayoutText(const char16_t* text, FlushFn flush, void* user) {
    if (!text || !*text) return;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const TextParam& p = m_drawParam;
    const float sx = p.pixelScaleX * p.scaleX;
    const float sy = p.pixelScaleY * p.scaleY;
    const float cellPixels = sy * m_size;
    const float cellUnits = cellPixels / p.pixelScaleY;
    const float pad = m_materialIndex == 1 ? m_borderWidth : 0.0f;
    const float wrap = static_cast<float>(p.wrapWidth);
    uint32_t page = 0;
    float x = 0.0f, y = 0.0f;
    uint32_t inBatch = 0;
    auto flushPending = [&] {
        if (m_vertices.Count() > 0) flush(user, page, m_vertices.Data(), static_cast<uint32_t>(m_vertices.Count()));
        m_vertices.Clear();
    };
    for (const char16_t* c = text; *c; ++c) {
        if (inBatch == kBatchCharacters) {
            flushPending();
            inBatch = 0;
        }
        ++inBatch;
        if (*c == kLineFeed) {
            x = 0.0f;
            y += cellUnits + p.lineSpacing;
            continue;
        }
        GlyphCache::Glyph* g = m_glyphCache.GetGlyph(*c, sx, sy);
        if (!g) {
            flushPending();
            m_glyphCache.Clear();
            m_glyphCache.ResetPages();
            g = m_glyphCache.GetGlyph(*c, sx, sy);
            if (!g) {
                tpk::DebugPrint("Font::DrawText : no room for U+%04X even in empty pages; skipped\n",
                                static_cast<unsigned>(*c));
                continue;
            }
        }
        // Blank glyphs add no quad, so they need not end the batch.
        if (!g->blank && g->page != page) {
            flushPending();
            page = g->page;
        }
        const float advanceUnits = g->advance / p.pixelScaleX;
        const float a = advanceUnits * p.advanceFactor;
        if (x + a > wrap) {
            x = 0.0f;
            y += cellUnits;
        }
        if (!g->blank) {
            const float gx = g->x, gy = g->y, ap = g->advance;
            const int16_t rect[4] = {static_cast<int16_t>(gx), static_cast<int16_t>(gy),
                                     static_cast<int16_t>(gx + ap), static_cast<int16_t>(gy + cellPixels)};
            const auto corner = [&](float px, float py, float u, float v) {
                Vertex vertex{px, py, 0.0f, u, v, {rect[0], rect[1], rect[2], rect[3]}};
                m_vertices.Append(vertex);
            };
            const float left = x - pad, right = x + advanceUnits + pad;
            const float top = y - pad, bottom = y + cellUnits + pad;
            const float u0 = gx - pad, u1 = gx + ap + pad, v0 = gy - pad, v1 = gy + cellPixels + pad;
            corner(right, bottom, u1, v1);
            corner(left, bottom, u0, v1);
            corner(left, top, u0, v0);
            corner(right, top, u1, v0);
            corner(right, bottom, u1, v1);
            corner(left, top, u0, v0);
        }
        x += a + p.letterSpacing;
    }
    flushPending();
}

void Font::BeginDraw(gs::Context& context) {
    gs::RenderState& state = context.State();
    state.rasterizer.FillMode = gpu::FillMode::Solid;
    state.rasterizer.CullMode = gpu::CullMode::None;
    state.dirty |= gs::kDirtyRasterizer;
    if (!(m_flags & kFlagKeepDepthState)) {
        state.depthStencil.DepthEnable = 0;
        state.depthStencil.DepthWriteMask = 0;
        state.dirty |= gs::kDirtyDepthStencil;
    }
    gpu::RenderTargetBlendDesc& blend = state.blend.RenderTarget[0];
    blend.BlendEnable = 1;
    blend.SrcBlend = blend.SrcBlendAlpha = gpu::Blend::SrcAlpha;
    blend.DestBlend = blend.DestBlendAlpha = gpu::Blend::InvSrcAlpha;
    blend.BlendOp = blend.BlendOpAlpha = gpu::BlendOp::Add;
    state.dirty |= gs::kDirtyBlend;
    // Off-centre orthographic projection with y downward, depth 0 to 1.
    const gpu::Viewport& vp = context.Viewport();
    const float w = vp.Width > 0 ? vp.Width : 1.0f, h = vp.Height > 0 ? vp.Height : 1.0f;
    const float projection[16] = {2.0f / w, 0, 0, 0, 0, -2.0f / h, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
    std::memcpy(m_projection, projection, sizeof(m_projection));
    std::memcpy(m_view, kIdentity, sizeof(m_view));
}

void Font::ContextFlush(gs::Context& context, uint32_t page) {
    m_glyphCache.CopyPage(page);
    gpu::ShaderResourceView* view =
        page < m_glyphCache.PageCount() ? m_glyphCache.GetPage(page).texture.ShaderView() : nullptr;
    context.SetShaderResources(kPixelStage, 0, 1, &view);
    context.ApplyRenderState();
    context.DrawImmediate(static_cast<uint32_t>(m_vertices.Count()), m_vertices.Data(), sizeof(Vertex), 0, 0,
                          nullptr);
}

void Font::DrawText(gs::Context& context, const float transform[16], const float color[4], const char16_t* text) {
    (void)transform;
    (void)color;
    if (!text || !*text) return;
    if (context.ownerTag != kOwnerTag || m_materialIndex != m_lastMaterial) {
        context.ownerTag = kOwnerTag;
        m_lastMaterial = m_materialIndex;
        context.State().topology = 4;
        context.State().dirty |= gs::kDirtyTopology;
    }
    struct Target {
        Font* font;
        gs::Context* context;
    } target{this, &context};
    LayoutText(
        text,
        [](void* user, uint32_t page, const Vertex*, uint32_t) {
            auto* t = static_cast<Target*>(user);
            t->font->ContextFlush(*t->context, page);
        },
        &target);
}

void Font::EndDraw(gs::Context& context) {
    gpu::ShaderResourceView* none = nullptr;
    if (!context.BoundResource(kPixelStage, 0).Holds(nullptr)) context.SetShaderResources(kPixelStage, 0, 1, &none);
    context.ownerTag = gs::Context::kNoOwner;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_glyphCache.Sweep();
}

}  // namespace xgl
