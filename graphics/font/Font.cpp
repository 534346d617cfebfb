#include "graphics/font/Font.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/math/Matrix.h"
#include "base/text/DebugPrint.h"
#include "base/text/Format.h"
#include "graphics/device/Device.h"
#include "graphics/font/FontEffect.h"
#include "graphics/render/Context.h"
#include "platform/glyph/Glyph.h"

namespace xgl {

namespace gpu = pal::gpu;

namespace {

constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
constexpr uint32_t kPixelStage = static_cast<uint32_t>(gpu::ShaderStage::Pixel);
constexpr uint32_t kVertexStage = static_cast<uint32_t>(gpu::ShaderStage::Vertex);
constexpr uint32_t kParamSlot = 2;
constexpr char16_t kLineFeed = 10;

// The 28-byte vertex as the font effects read it.
const gs::VertexElement kVertexElements[] = {
    {0, "POSITION", 0, gs::VF_R32G32B32_FLOAT, 0, 0, 0},
    {0, "TEXCOORD", 0, gs::VF_R32G32_FLOAT, 12, 0, 0},
    {0, "UV_MIN_MAX", 0, 11 /* R16G16B16A16_SINT */, 20, 0, 0},
};

void Transpose(float out[16], const float in[16]) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[c * 4 + r] = in[r * 4 + c];
}

gpu::Buffer* NativeOf(const gs::ConstantBuffer& buffer) {
    return buffer.Current() ? buffer.Current()->buffer.Get() : nullptr;
}

void BindConstants(gs::Context& context, uint32_t stage, uint32_t slot, gpu::Buffer* buffer) {
    if (!context.BoundConstantBuffer(stage, slot).Holds(buffer)) context.SetConstantBuffers(stage, slot, 1, &buffer);
}

void UnbindConstants(gs::Context& context, uint32_t stage, uint32_t slot) {
    if (!context.BoundConstantBuffer(stage, slot).Holds(nullptr)) BindConstants(context, stage, slot, nullptr);
}

// Material names as path keys take them: upper case (a to z only) and
// backslashes for slashes.
std::u16string MaterialName(uint32_t index) {
    std::u16string name = tpk::FormatWideString(u"$$__xgl::ren::Font(%d)__$$", static_cast<int>(index));
    for (char16_t& c : name) {
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
        if (c == u'/') c = u'\\';
    }
    return name;
}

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

std::atomic<Font::DrawTap> g_drawTap{nullptr};
std::atomic<void*> g_drawTapUser{nullptr};

// The target pixel of a point of a string's space: through the transform,
// the view and the projection (row vectors), the divide and the viewport;
// false behind the camera.
bool ToTarget(const float transform[16], const float view[16], const float projection[16],
              const gpu::Viewport& viewport, float x, float y, float out[2]) {
    const float p[4] = {x, y, 0.0f, 1.0f};
    float world[4], eye[4], clip[4];
    const auto apply = [](const float in[4], const float m[16], float result[4]) {
        for (int c = 0; c < 4; ++c) result[c] = in[0] * m[c] + in[1] * m[4 + c] + in[2] * m[8 + c] + in[3] * m[12 + c];
    };
    apply(p, transform, world);
    apply(world, view, eye);
    apply(eye, projection, clip);
    if (!(clip[3] > 1e-6f)) return false;
    out[0] = viewport.TopLeftX + (clip[0] / clip[3] + 1.0f) * 0.5f * viewport.Width;
    out[1] = viewport.TopLeftY + (1.0f - clip[1] / clip[3]) * 0.5f * viewport.Height;
    return true;
}

// The target bounds of each quad of a batch (six corners a quad; the
// second and fourth are the two the first and third leave out).
void TapQuads(const gpu::Viewport& viewport, const float transform[16], const float view[16],
              const float projection[16], const Font::Vertex* vertices, uint32_t count,
              std::vector<std::array<float, 4>>& quads) {
    for (uint32_t q = 0; q + 6 <= count; q += 6) {
        std::array<float, 4> bounds{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
        bool seen = true;
        for (uint32_t k = 0; k < 4 && seen; ++k) {
            float at[2];
            const Font::Vertex& v = vertices[q + k];
            seen = ToTarget(transform, view, projection, viewport, v.x, v.y, at);
            bounds = {std::min(bounds[0], at[0]), std::min(bounds[1], at[1]), std::max(bounds[2], at[0]),
                      std::max(bounds[3], at[1])};
        }
        if (seen) quads.push_back(bounds);
    }
}

gs::CommandRing::Callback CallbackOf(void (*apply)(Font::TextParam&, float, float)) {
    if (apply == &ApplyScale) return &ParamCallback<&ApplyScale>;
    if (apply == &ApplyPixelScale) return &ParamCallback<&ApplyPixelScale>;
    if (apply == &ApplyWrap) return &ParamCallback<&ApplyWrap>;
    return &ParamCallback<&ApplyLetterSpacing>;
}

}  // namespace

bool Font::MaterialSlot::Create(uint32_t index, ren::MaterialShare* share) {
    gs::Device& device = gs::Device::Get();
    const std::u16string name = MaterialName(index);
    if (!material.Create(&device, name.c_str(), FontEffectDescription(index), share)) {
        tpk::DebugPrint(u"Font::Create : material %ls could not be made\n", name.c_str());
        return false;
    }
    const ren::MaterialProgram* program = material.Program();
    const char* const passNames[2] = {"Forward", "Deferred"};
    for (uint32_t p = 0; p < 2; ++p) {
        Pass& pass = passes[p];
        pass.technique = program->FindTechnique(passNames[p]);
        const ren::ProgramPass* record = program->GetPass(pass.technique, 0);
        const int64_t vertex = record ? record->shaders[0] : -1;
        if (vertex < 0 || static_cast<uint64_t>(vertex) >= program->shaders.Count()) continue;
        const tpk::ut::Buffer<uint8_t>& bytecode = program->shaders[static_cast<size_t>(vertex)].bytecode;
        if (!pass.vertexDecl.Create(device, kVertexElements, 3, bytecode.Data(), static_cast<uint32_t>(bytecode.Count())))
            tpk::DebugPrint("Font::Create : no vertex declaration for pass %s of material %u\n", passNames[p], index);
    }
    view = material.FindParameter("g_xgl_view");
    viewInverse = material.FindParameter("g_xgl_view_inverse");
    projection = material.FindParameter("g_xgl_projection");
    viewProjection = material.FindParameter("g_xgl_view_projection");
    return true;
}

void Font::MaterialSlot::Release() {
    for (Pass& pass : passes) {
        pass.vertexDecl.Release();
        pass.technique = -1;
    }
    material.Release();
    view = viewInverse = projection = viewProjection = -1;
}

Font::Font() {
    std::memcpy(m_projection, kIdentity, sizeof(m_projection));
    std::memcpy(m_view, kIdentity, sizeof(m_view));
    m_glyphCache.SetFont(&m_record);
}

Font::~Font() { Release(); }

bool Font::Create(const InitParam& param) {
    Release();
    if (param.face.size() > 31) {
        tpk::DebugPrint(u"Font::Create : face name \"%ls\" longer than 31 characters\n", param.face.c_str());
        return false;
    }
    if (!param.file.empty()) {
        if (!m_fontFile.Open(tpk::fs::PathKey(param.file.c_str()))) {
            tpk::DebugPrint(u"Font::Create : cannot open %ls\n", param.file.c_str());
            return false;
        }
        m_face = pal::glyph::Font::FromMemory(m_fontFile.Data(), static_cast<size_t>(m_fontFile.Size()),
                                                     param.face.c_str(), param.size);
    } else {
        m_fontFile.Release();
        m_face = pal::glyph::Font::FromFaceName(param.face.c_str(), param.size);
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
    CreateEffects(param);
    m_measureParam = TextParam{};
    m_drawParam = TextParam{};
    m_flags = 0;
    m_samplerIndex = kSamplerLinear;
    m_materialIndex = kMaterialPlain;
    m_lastMaterial = kMaterialPlain;
    return true;
}

bool Font::CreateEffects(const InitParam& param) {
    gs::Device& device = gs::Device::Get();
    // Without a device the font still measures and lays text out; there is
    // nothing to draw with.
    if (!device.IsCreated()) return false;
    m_materialShare = param.materialShare ? param.materialShare : tpk::ut::MakeShared<ren::MaterialShare>();
    // The font binds these itself for every string; the materials leave them alone.
    m_materialShare->AddConstantBuffer(gs::kTransformBlockName, ren::kKindNone, kFontTransformBytes);
    m_materialShare->AddTexture(kFontTexture, ren::kKindNone, 1);
    m_materialShare->AddSampler(kFontSampler, ren::kKindNone, 1);
    bool made = true;
    for (uint32_t i = 0; i < 2; ++i) made &= m_materials[i].Create(i, m_materialShare.Get());
    m_device = &device;
    made &= m_transformBuffer.CreateNative(m_device, kFontTransformBytes, nullptr);
    made &= m_paramBuffer.CreateNative(m_device, kFontParamBytes, nullptr);
    const gpu::Filter filters[3] = {gpu::Filter::MinMagMipPoint, gpu::Filter::MinMagMipLinear,
                                    gpu::Filter::Anisotropic};
    for (uint32_t i = 0; i < 3; ++i) {
        gs::SamplerStateDesc desc;
        desc.Filter = filters[i];
        desc.AddressU = desc.AddressV = desc.AddressW = gpu::AddressMode::Wrap;
        desc.MipLODBias = 0.0f;
        desc.MaxAnisotropy = i == kSamplerAnisotropic ? 16 : 1;
        desc.MinLOD = -FLT_MAX;
        desc.MaxLOD = FLT_MAX;
        made &= m_samplers[i].CreateFromDesc(device, desc);
    }
    if (!made) tpk::DebugPrint("Font::Create : some of the font's GPU objects could not be made; text may not show\n");
    return made;
}

void Font::Release() {
    gs::Device& device = gs::Device::Get();
    if (device.IsCreated() && device.IsMainThread()) device.WaitIdle();
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_glyphCache.ReleasePages();
    m_glyphCache.Clear();
    m_glyphCache.ResetPages();
    for (MaterialSlot& slot : m_materials) slot.Release();
    m_materialShare.Reset();
    m_face.reset();
    m_record = {};
    m_fontFile.Release();
    m_device = nullptr;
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
void Font::SetDrawScale(float scaleX, float scaleY) { ApplyScale(m_drawParam, scaleX, scaleY); }

Font::TextParam Font::LayoutParamAt(float scaleX, float scaleY, float letterSpacing) const {
    TextParam param = gs::Device::Get().IsRenderThread() ? m_drawParam : m_measureParam;
    param.scaleX = scaleX;
    param.scaleY = scaleY;
    param.letterSpacing = letterSpacing;
    param.wrapWidth = kNoWrap;
    return param;
}
void Font::SetDrawLetterSpacing(float spacing) { ApplyLetterSpacing(m_drawParam, spacing, 0.0f); }

void Font::SetBorder(uint32_t materialIndex, const float color[4], float width) {
    m_materialIndex = materialIndex > 1 ? 0 : materialIndex;
    std::memcpy(m_borderColor, color, sizeof(m_borderColor));
    m_borderWidth = width;
}

namespace {
// The border command's three-unit payload.
struct BorderRecord {
    Font* font;
    uint32_t materialIndex;
    uint32_t pad0;
    float color[4];
    float width;
    float pad1[3];
};
static_assert(sizeof(BorderRecord) == 48);

void BorderCallback(void*, gs::CommandRing::Reader& reader) {
    BorderRecord record;
    reader.ReadUnits(&record, 3);
    record.font->SetBorder(record.materialIndex, record.color, record.width);
}
}  // namespace

void Font::PushBorder(uint32_t materialIndex, const float color[4], float width) {
    gs::Device& device = gs::Device::Get();
    if (!(device.IsCreated() && device.IsMainThread() && device.Ring().IsInitialised())) {
        SetBorder(materialIndex, color, width);
        return;
    }
    BorderRecord record{this, materialIndex, 0, {color[0], color[1], color[2], color[3]}, width, {}};
    device.Ring().PushCallback(&BorderCallback);
    device.Ring().PushPayload(&record);
}

void Font::MeasureText(const char16_t* text, float* width, float* height, const TextParam& p, bool stopAtBreak) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // A font that was never made takes no room (its users lay out nothing).
    if (!m_face) {
        if (width) *width = 0.0f;
        if (height) *height = 0.0f;
        return;
    }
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
    // An empty viewport would make a projection of infinities.
    const gpu::Viewport& vp = context.Viewport();
    const float w = vp.Width > 0 ? vp.Width : 1.0f, h = vp.Height > 0 ? vp.Height : 1.0f;
    tpk::mt::Matrix projection;
    tpk::mt::Matrix::OrthographicOffCenter(projection, 0.0f, 0.0f, w, h, 0.0f, 1.0f);
    std::memcpy(m_projection, projection.m, sizeof(m_projection));
    std::memcpy(m_view, kIdentity, sizeof(m_view));
}

void Font::BeginDraw(gs::Context& context, const tpk::mt::Matrix& view, const tpk::mt::Matrix& projection) {
    BeginDraw(context);
    std::memcpy(m_view, view.m, sizeof(m_view));
    std::memcpy(m_projection, projection.m, sizeof(m_projection));
    // The next string uploads the camera, whoever drew last.
    context.ownerTag = gs::Context::kNoOwner;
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

void Font::SetUpState(gs::Context& context) {
    context.ownerTag = kOwnerTag;
    m_lastMaterial = m_materialIndex;
    MaterialSlot& slot = m_materials[m_materialIndex];
    if (!(m_flags & kFlagKeepSystemConstants)) {
        tpk::mt::Matrix view, projection, viewProjection;
        std::memcpy(view.m, m_view, sizeof(m_view));
        std::memcpy(projection.m, m_projection, sizeof(m_projection));
        tpk::mt::Matrix::Multiply(viewProjection, view, projection);
        float transposed[16];
        // The inverse view goes in as stored: with the identity view of
        // screen text it is its own inverse.
        const struct {
            int64_t variable;
            const float* matrix;
            bool transpose;
        } writes[] = {{slot.view, m_view, true},
                      {slot.viewInverse, m_view, false},
                      {slot.projection, m_projection, true},
                      {slot.viewProjection, &viewProjection.m[0][0], true}};
        for (const auto& write : writes) {
            if (write.variable < 0) continue;
            const float* bytes = write.matrix;
            if (write.transpose) {
                Transpose(transposed, write.matrix);
                bytes = transposed;
            }
            slot.material.SetParameter(write.variable, bytes, sizeof(transposed));
        }
    }
    const MaterialSlot::Pass& forward = slot.passes[MaterialSlot::kForward];
    if (slot.material.IsCreated() && forward.technique >= 0)
        context.SetShaders(slot.material.GetResource(), static_cast<int32_t>(forward.technique), 0);
    BindConstants(context, kVertexStage, gs::kTransformBlockSlot, NativeOf(m_transformBuffer));
    BindConstants(context, kPixelStage, kParamSlot, NativeOf(m_paramBuffer));
    BindConstants(context, kVertexStage, kParamSlot, NativeOf(m_paramBuffer));
    if (context.State().topology != static_cast<uint32_t>(gpu::PrimitiveTopology::TriangleList)) {
        context.State().topology = static_cast<uint32_t>(gpu::PrimitiveTopology::TriangleList);
        context.State().dirty |= gs::kDirtyTopology;
    }
}

void Font::DrawText(gs::Context& context, const float transform[16], const float color[4], const char16_t* text) {
    if (!text || !*text || !m_face) return;
    if (m_materialIndex > kMaterialBordered) m_materialIndex = kMaterialPlain;
    if (gpu::Context* immediate = context.Immediate()) {
        float transposed[16];
        Transpose(transposed, transform ? transform : kIdentity);
        if (gpu::Buffer* buffer = NativeOf(m_transformBuffer))
            immediate->UpdateSubresource(buffer, 0, nullptr, transposed, 0, 0);
        float params[kFontParamBytes / sizeof(float)] = {};
        if (color) std::memcpy(params, color, 4 * sizeof(float));
        std::memcpy(params + 4, m_borderColor, sizeof(m_borderColor));
        params[8] = m_borderWidth;
        if (gpu::Buffer* buffer = NativeOf(m_paramBuffer))
            immediate->UpdateSubresource(buffer, 0, nullptr, params, 0, 0);
        gpu::InputLayout* layout = m_materials[m_materialIndex].passes[MaterialSlot::kForward].vertexDecl.Native();
        if (!context.inputLayout.Holds(layout)) {
            immediate->IASetInputLayout(layout);
            context.inputLayout.Set(layout);
        }
    }
    if (context.ownerTag != kOwnerTag || m_materialIndex != m_lastMaterial) SetUpState(context);
    gpu::SamplerState* sampler = m_samplers[m_samplerIndex < 3 ? m_samplerIndex : kSamplerLinear].Native();
    if (!context.BoundSampler(kPixelStage, 0).Holds(sampler)) context.SetSamplers(kPixelStage, 0, 1, &sampler);
    struct Target {
        Font* font;
        gs::Context* context;
        const float* transform;
        std::vector<std::array<float, 4>>* quads;
    };
    std::vector<std::array<float, 4>> quads;
    const DrawTap tap = g_drawTap.load();
    Target target{this, &context, transform ? transform : kIdentity, tap ? &quads : nullptr};
    LayoutText(
        text,
        [](void* user, uint32_t page, const Vertex* vertices, uint32_t count) {
            auto* t = static_cast<Target*>(user);
            if (t->quads)
                TapQuads(t->context->Viewport(), t->transform, t->font->m_view, t->font->m_projection, vertices,
                         count, *t->quads);
            t->font->ContextFlush(*t->context, page);
        },
        &target);
    if (tap) {
        const gpu::Viewport& vp = context.Viewport();
        DrawnText drawn{this, text, reinterpret_cast<const float(*)[4]>(quads.data()),
                        static_cast<uint32_t>(quads.size()), {vp.TopLeftX, vp.TopLeftY, vp.Width, vp.Height}, {}, {}};
        std::memcpy(drawn.view, m_view, sizeof(drawn.view));
        std::memcpy(drawn.projection, m_projection, sizeof(drawn.projection));
        tap(g_drawTapUser.load(), drawn);
    }
}

void Font::SetDrawTap(DrawTap tap, void* user) {
    g_drawTapUser.store(user);
    g_drawTap.store(tap);
}


std::u16string Font::FormatText(const char16_t* format, va_list args) {
    if (!format) return {};
    std::u16string text = tpk::FormatWideStringV(format, args);
    if (text.size() > kMaxFormatted) text.resize(kMaxFormatted);
    return text;
}

void Font::DrawFormat(gs::Context& context, float x, float y, const float color[4], const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    const std::u16string text = FormatText(format, args);
    va_end(args);
    float transform[16];
    std::memcpy(transform, kIdentity, sizeof(transform));
    transform[12] = x;
    transform[13] = y;
    DrawText(context, transform, color, text.c_str());
}

void Font::DrawFormatTransform(gs::Context& context, const float transform[16], const float color[4],
                               const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    const std::u16string text = FormatText(format, args);
    va_end(args);
    DrawText(context, transform, color, text.c_str());
}

void Font::EndDraw(gs::Context& context) {
    UnbindConstants(context, kVertexStage, gs::kSystemBlockSlot);
    UnbindConstants(context, kVertexStage, gs::kTransformBlockSlot);
    UnbindConstants(context, kPixelStage, kParamSlot);
    gpu::ShaderResourceView* noView = nullptr;
    if (!context.BoundResource(kPixelStage, 0).Holds(nullptr)) context.SetShaderResources(kPixelStage, 0, 1, &noView);
    gpu::SamplerState* noSampler = nullptr;
    if (!context.BoundSampler(kPixelStage, 0).Holds(nullptr)) context.SetSamplers(kPixelStage, 0, 1, &noSampler);
    context.ownerTag = gs::Context::kNoOwner;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_glyphCache.Sweep();
}

}  // namespace xgl
