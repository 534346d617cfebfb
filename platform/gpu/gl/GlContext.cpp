/*
 * Implements the immediate context on OpenGL with named-object calls. The setters touch no GL:
 * they record the binding in m_bound and set a dirty bit, and PrepareDraw sends the marked groups
 * right before a draw. Dispatch uses a program pipeline of its own and marks the groups it
 * overwrites for the next draw. Clears, copies, maps and queries go to GL at once, and those that
 * disturb fixed state mark it dirty so that it is restored. Entry points that need GL take a
 * CurrentScope first and give up when it is not granted.
 */
#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

#include "platform/gpu/BoundState.h"
#include "platform/gpu/gl/GlObjects.h"
#include "platform/os/TraceLine.h"

namespace pal::gpu::gl {
namespace {

constexpr uint32_t kStages = kShaderStageCount;
constexpr uint32_t kCompute = static_cast<uint32_t>(ShaderStage::Compute);
// Storage blocks of structured and raw shader-resource views start here
// (binding = base + slot); those of unordered-access views take the bindings
// below. How many slots fit depends on the context's storage binding count.
constexpr uint32_t kStorageSrvBase = 8;
// Shader-resource slots past this many are not bound (GL texture units).
constexpr uint32_t kBoundResourceSlots = 32;
// A miss with this many framebuffers cached empties the whole cache, which then starts again with
// the new one.
constexpr size_t kMaxFramebuffers = 64;
static_assert(kBoundResourceSlots <= 64, "refused storage slots are remembered in 64 bits");

// One bit per Apply function that PrepareDraw may have to run. The index buffer belongs to the
// vertex bit and the scissor rectangles to the viewport bit. Topology has no bit because each draw
// call passes it, and unordered-access views have none because each dispatch binds them all again.
enum Dirty : uint32_t {
    kDirtyPipeline = 0x01,
    kDirtyVertex = 0x02,
    kDirtyResources = 0x04,
    kDirtyTargets = 0x08,
    kDirtyViewport = 0x10,
    kDirtyBlend = 0x20,
    kDirtyDepth = 0x40,
    kDirtyRaster = 0x80,
    kDirtyAll = 0xFF,
};

GLenum BlendOf(Blend b) {
    switch (b) {
        case Blend::Zero: return GL_ZERO;
        case Blend::One: return GL_ONE;
        case Blend::SrcColor: return GL_SRC_COLOR;
        case Blend::InvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
        case Blend::SrcAlpha: return GL_SRC_ALPHA;
        case Blend::InvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
        case Blend::DestAlpha: return GL_DST_ALPHA;
        case Blend::InvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
        case Blend::DestColor: return GL_DST_COLOR;
        case Blend::InvDestColor: return GL_ONE_MINUS_DST_COLOR;
        case Blend::SrcAlphaSat: return GL_SRC_ALPHA_SATURATE;
        // The constant is the blend factor of OMSetBlendState, which ApplyBlend hands to
        // glBlendColor.
        case Blend::BlendFactor: return GL_CONSTANT_COLOR;
        case Blend::InvBlendFactor: return GL_ONE_MINUS_CONSTANT_COLOR;
    }
    // A value outside the cases above acts as One.
    return GL_ONE;
}

GLenum BlendOpOf(BlendOp op) {
    switch (op) {
        case BlendOp::Subtract: return GL_FUNC_SUBTRACT;
        case BlendOp::RevSubtract: return GL_FUNC_REVERSE_SUBTRACT;
        case BlendOp::Min: return GL_MIN;
        case BlendOp::Max: return GL_MAX;
        default: return GL_FUNC_ADD;
    }
}

// The Sat forms stop at the ends of the range and the plain ones wrap: 255 incremented stays 255
// with IncrSat and becomes 0 with Incr in an 8-bit stencil.
GLenum StencilOpOf(StencilOp op) {
    switch (op) {
        case StencilOp::Zero: return GL_ZERO;
        case StencilOp::Replace: return GL_REPLACE;
        case StencilOp::IncrSat: return GL_INCR;
        case StencilOp::DecrSat: return GL_DECR;
        case StencilOp::Invert: return GL_INVERT;
        case StencilOp::Incr: return GL_INCR_WRAP;
        case StencilOp::Decr: return GL_DECR_WRAP;
        default: return GL_KEEP;
    }
}

// A draw or dispatch given up on (the program is closing) is only counted.
bool Abandoned() {
    // The draws and Dispatch ask this before they take a CurrentScope, so an abandoned call sends
    // nothing to GL and leaves the dirty bits as they are.
    if (!IsDrawingAbandoned()) return false;
    CountDroppedDraw();
    return true;
}

GLenum TopologyOf(PrimitiveTopology t) {
    switch (t) {
        case PrimitiveTopology::PointList: return GL_POINTS;
        case PrimitiveTopology::LineList: return GL_LINES;
        case PrimitiveTopology::LineStrip: return GL_LINE_STRIP;
        case PrimitiveTopology::TriangleStrip: return GL_TRIANGLE_STRIP;
        default: return GL_TRIANGLES;
    }
}

// Targets whose levels hold several layers, faces or slices. Attaching one image of such a texture
// needs the call that names a layer; a cube map counts because of its six faces.
bool IsLayered(uint32_t target) {
    return target == GL_TEXTURE_1D_ARRAY || target == GL_TEXTURE_2D_ARRAY || target == GL_TEXTURE_CUBE_MAP ||
           target == GL_TEXTURE_CUBE_MAP_ARRAY || target == GL_TEXTURE_3D || target == GL_TEXTURE_2D_MULTISAMPLE_ARRAY;
}

template <typename T, typename I>
T* As(I* object) {
    // An unchecked cast: the object has to come from this backend. A null pointer stays null,
    // which is how the setters clear a slot.
    return static_cast<T*>(object);
}

// The backend's own classes of what a context binds.
struct GlTypes {
    using InputLayout = GlInputLayout;
    using Buffer = GlBuffer;
    using Shader = GlShader;
    using ShaderResourceView = GlShaderResourceView;
    using SamplerState = GlSamplerState;
    using UnorderedAccessView = GlUnorderedAccessView;
    using RasterizerState = GlRasterizerState;
    using RenderTargetView = GlRenderTargetView;
    using DepthStencilView = GlDepthStencilView;
    using BlendState = GlBlendState;
    using DepthStencilState = GlDepthStencilState;
};

// The immediate context: shadows every binding (holding a reference to each
// bound object, as the engine expects) and applies what changed to GL right
// before a draw or dispatch. Used by the thread holding the GL context.
class GlContext final : public Context, public Native {
public:
    explicit GlContext(Runtime* runtime) : Native(runtime) { m_bound.Reset(); }

    void IASetInputLayout(InputLayout* layout) override {
        m_bound.layout = As<GlInputLayout>(layout);
        m_dirty |= kDirtyVertex;
    }
    void IASetVertexBuffers(uint32_t startSlot, uint32_t count, Buffer* const* buffers, const uint32_t* strides,
                            const uint32_t* offsets) override {
        if (!SlotsFit("IASetVertexBuffers", startSlot, count, kVertexBufferSlots)) return;
        // A null array clears the whole range and a null entry just its own slot. Missing strides
        // or offsets are recorded as 0.
        for (uint32_t i = 0; i < count; ++i) {
            m_bound.vertexBuffers[startSlot + i] = buffers ? As<GlBuffer>(buffers[i]) : nullptr;
            m_bound.strides[startSlot + i] = strides ? strides[i] : 0;
            m_bound.offsets[startSlot + i] = offsets ? offsets[i] : 0;
        }
        m_dirty |= kDirtyVertex;
    }
    void IASetIndexBuffer(Buffer* buffer, Format format, uint32_t offset) override {
        m_bound.indexBuffer = As<GlBuffer>(buffer);
        m_bound.indexFormat = format;
        m_bound.indexOffset = offset;
        m_dirty |= kDirtyVertex;
    }
    // Needs no dirty bit, as the draw calls read the topology from m_bound directly.
    void IASetPrimitiveTopology(PrimitiveTopology topology) override { m_bound.topology = topology; }

    void SetShader(ShaderStage stage, Shader* shader) override {
        const uint32_t s = static_cast<uint32_t>(stage);
        if (s >= kStages) return;
        // A shader of the wrong stage is refused and the one bound before stays; null unbinds the
        // stage.
        if (shader && shader->GetStage() != stage) {
            Trace("gl: SetShader of stage %u given a shader of stage %u\n", s,
                  static_cast<uint32_t>(shader->GetStage()));
            return;
        }
        m_bound.shaders[s] = As<GlShader>(shader);
        // Which stage's buffer a uniform binding takes follows the shaders.
        m_dirty |= kDirtyPipeline | kDirtyResources;
    }
    void SetConstantBuffers(ShaderStage stage, uint32_t startSlot, uint32_t count, Buffer* const* buffers) override {
        const uint32_t s = static_cast<uint32_t>(stage);
        if (s >= kStages || !SlotsFit("SetConstantBuffers", startSlot, count, kConstantBufferSlots)) return;
        for (uint32_t i = 0; i < count; ++i) m_bound.constants[s][startSlot + i] = buffers ? As<GlBuffer>(buffers[i]) : nullptr;
        m_dirty |= kDirtyResources;
    }
    void SetShaderResources(ShaderStage stage, uint32_t startSlot, uint32_t count,
                            ShaderResourceView* const* views) override {
        const uint32_t s = static_cast<uint32_t>(stage);
        if (s >= kStages || !SlotsFit("SetShaderResources", startSlot, count, kResourceSlots)) return;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t slot = startSlot + i;
            // A slot can pass SlotsFit and still lie past the units this backend binds. Only a
            // real view is worth a trace line there, so clearing a long range of slots stays
            // silent.
            if (slot >= kBoundResourceSlots) {
                if (views && views[i]) Trace("gl: shader-resource slot %u is beyond the bound units\n", slot);
                continue;
            }
            m_bound.resources[s][slot] = views ? As<GlShaderResourceView>(views[i]) : nullptr;
        }
        m_dirty |= kDirtyResources;
    }
    void SetSamplers(ShaderStage stage, uint32_t startSlot, uint32_t count, SamplerState* const* samplers) override {
        const uint32_t s = static_cast<uint32_t>(stage);
        if (s >= kStages || !SlotsFit("SetSamplers", startSlot, count, kSamplerSlots)) return;
        for (uint32_t i = 0; i < count; ++i)
            m_bound.samplers[s][startSlot + i] = samplers ? As<GlSamplerState>(samplers[i]) : nullptr;
        m_dirty |= kDirtyResources;
    }
    void CSSetUnorderedAccessViews(uint32_t startSlot, uint32_t count, UnorderedAccessView* const* views,
                                   const uint32_t*) override {
        // No dirty bit follows, because BindUavs sends all slots with each dispatch. The unnamed
        // last parameter, one number per view, is not used.
        if (!SlotsFit("CSSetUnorderedAccessViews", startSlot, count, kUavSlots)) return;
        for (uint32_t i = 0; i < count; ++i) m_bound.uavs[startSlot + i] = views ? As<GlUnorderedAccessView>(views[i]) : nullptr;
    }

    void RSSetState(RasterizerState* state) override {
        m_bound.rasterizer = As<GlRasterizerState>(state);
        m_dirty |= kDirtyRaster;
    }
    void RSSetViewports(uint32_t count, const Viewport* viewports) override {
        // A refused call leaves the earlier viewports in place. A null array is accepted only
        // together with count 0.
        if (count > kViewportSlots || (count && !viewports)) {
            Trace("gl: RSSetViewports refused %u viewports\n", count);
            return;
        }
        m_bound.viewportCount = count;
        for (uint32_t i = 0; i < count; ++i) m_bound.viewports[i] = viewports[i];
        m_dirty |= kDirtyViewport;
    }
    void RSSetScissorRects(uint32_t count, const Rect* rects) override {
        if (count > kViewportSlots || (count && !rects)) {
            Trace("gl: RSSetScissorRects refused %u rectangles\n", count);
            return;
        }
        m_bound.scissorCount = count;
        for (uint32_t i = 0; i < count; ++i) m_bound.scissors[i] = rects[i];
        m_dirty |= kDirtyViewport;
    }
    void OMSetRenderTargets(uint32_t count, RenderTargetView* const* views, DepthStencilView* depth) override {
        if (count > kRenderTargetSlots) {
            Trace("gl: OMSetRenderTargets refused %u targets\n", count);
            return;
        }
        // Each call replaces the whole set: binding one target after four also clears slots 1 to
        // 3. A null array clears them all.
        for (uint32_t i = 0; i < kRenderTargetSlots; ++i)
            m_bound.targets[i] = (i < count && views) ? As<GlRenderTargetView>(views[i]) : nullptr;
        m_bound.depthTarget = As<GlDepthStencilView>(depth);
        m_dirty |= kDirtyTargets;
    }
    void OMGetRenderTargets(uint32_t count, RenderTargetView** views, DepthStencilView** depth) override {
        m_bound.GetTargets(count, views, depth);
    }
    void OMSetBlendState(BlendState* state, const float blendFactor[4], uint32_t sampleMask) override {
        m_bound.blend = As<GlBlendState>(state);
        // A null factor stands for 1 in all four components.
        for (int i = 0; i < 4; ++i) m_bound.blendFactor[i] = blendFactor ? blendFactor[i] : 1.0f;
        m_bound.sampleMask = sampleMask;
        m_dirty |= kDirtyBlend;
    }
    void OMSetDepthStencilState(DepthStencilState* state, uint32_t stencilRef) override {
        m_bound.depthStencil = As<GlDepthStencilState>(state);
        // Kept in full here; ApplyDepth passes only the low 8 bits to GL.
        m_bound.stencilRef = stencilRef;
        m_dirty |= kDirtyDepth;
    }

    void ClearRenderTargetView(RenderTargetView* view, const float color[4]) override {
        if (!view || !color) return;
        CurrentScope scope(Rt(), "ClearRenderTargetView");
        if (!scope) return;
        auto* v = As<GlRenderTargetView>(view);
        // The key is the one ApplyTargets builds for this view bound alone without depth, so both
        // share a cached framebuffer. The view's own serial in the first place and zeros after it
        // make up that key.
        const GLuint fbo = Framebuffer({v->target.serial}, {v}, nullptr);
        if (!fbo) return;
        // GL clears obey the scissor test and the colour mask, while this call has to fill the
        // whole view. Both are opened here, and the dirty bits at the end have ApplyRaster and
        // ApplyBlend set them again before the next draw.
        glDisable(GL_SCISSOR_TEST);
        glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        const FormatInfo info = GetFormatInfo(v->target.format);
        // An integer attachment has to be cleared through the call of its own signedness; the
        // float form is for the other formats. The client type tells unsigned from signed, and the
        // colour is cut to whole numbers, so 3.7 becomes 3.
        if (info.integer && (info.clientType == GL_UNSIGNED_BYTE || info.clientType == GL_UNSIGNED_SHORT ||
                             info.clientType == GL_UNSIGNED_INT)) {
            const GLuint values[4] = {static_cast<GLuint>(color[0]), static_cast<GLuint>(color[1]),
                                      static_cast<GLuint>(color[2]), static_cast<GLuint>(color[3])};
            glClearNamedFramebufferuiv(fbo, GL_COLOR, 0, values);
        } else if (info.integer) {
            const GLint values[4] = {static_cast<GLint>(color[0]), static_cast<GLint>(color[1]),
                                     static_cast<GLint>(color[2]), static_cast<GLint>(color[3])};
            glClearNamedFramebufferiv(fbo, GL_COLOR, 0, values);
        } else {
            glClearNamedFramebufferfv(fbo, GL_COLOR, 0, color);
        }
        m_dirty |= kDirtyBlend | kDirtyRaster;
    }
    void ClearDepthStencilView(DepthStencilView* view, uint32_t clearFlags, float depth, uint8_t stencil) override {
        if (!view) return;
        CurrentScope scope(Rt(), "ClearDepthStencilView");
        if (!scope) return;
        auto* v = As<GlDepthStencilView>(view);
        // The depth view's serial sits in the ninth place, after the eight colour places, as in
        // the key of ApplyTargets. The result is a framebuffer with depth alone.
        const GLuint fbo = Framebuffer({0, 0, 0, 0, 0, 0, 0, 0, v->target.serial}, {}, v);
        if (!fbo) return;
        // Scissor, depth mask and stencil mask would all limit a GL clear. ApplyDepth and
        // ApplyRaster bring the bound states back through the dirty bits set at the end.
        glDisable(GL_SCISSOR_TEST);
        glDepthMask(GL_TRUE);
        glStencilMask(0xFF);
        // A request to clear stencil on a format without stencil is dropped, and the depth part
        // still goes ahead.
        const bool hasStencil = v->target.core->info.stencil;
        const bool clearDepth = clearFlags & kClearDepth, clearStencil = (clearFlags & kClearStencil) && hasStencil;
        // Clearing both parts in one call uses the combined depth-stencil form; the two branches
        // below clear one part and leave the other as it was.
        if (clearDepth && clearStencil) {
            glClearNamedFramebufferfi(fbo, GL_DEPTH_STENCIL, 0, depth, stencil);
        } else if (clearDepth) {
            glClearNamedFramebufferfv(fbo, GL_DEPTH, 0, &depth);
        } else if (clearStencil) {
            const GLint s = stencil;
            glClearNamedFramebufferiv(fbo, GL_STENCIL, 0, &s);
        }
        m_dirty |= kDirtyDepth | kDirtyRaster;
    }
    void ClearUnorderedAccessViewFloat(UnorderedAccessView* view, const float values[4]) override {
        ClearUav(view, values, GL_FLOAT);
    }
    void ClearUnorderedAccessViewUint(UnorderedAccessView* view, const uint32_t values[4]) override {
        ClearUav(view, values, GL_UNSIGNED_INT);
    }
    // Only the recorded bindings are reset. GL still has the old ones bound, so m_glTexture,
    // m_glSampler and m_glUniform stay as they are and the next draw compares against them.
    void ClearState() override {
        m_bound.Reset();
        m_dirty = kDirtyAll;
    }

    Result Map(Resource* resource, uint32_t subresource, MapType type, uint32_t, MappedSubresource* mapped) override;
    void Unmap(Resource* resource, uint32_t subresource) override;
    void UpdateSubresource(Resource* resource, uint32_t subresource, const Box* box, const void* data,
                           uint32_t rowPitch, uint32_t depthPitch) override;
    void CopyResource(Resource* dest, Resource* source) override;
    void CopySubresourceRegion(Resource* dest, uint32_t destSubresource, uint32_t x, uint32_t y, uint32_t z,
                               Resource* source, uint32_t sourceSubresource, const Box* box) override;
    void ResolveSubresource(Resource* dest, uint32_t destSubresource, Resource* source, uint32_t sourceSubresource,
                            Format format) override;
    void GenerateMips(ShaderResourceView* view) override {
        if (!view) return;
        CurrentScope scope(Rt(), "GenerateMips");
        if (!scope) return;
        auto* v = As<GlShaderResourceView>(view);
        // A view without a texture core has no levels to fill and is passed over.
        if (const GLuint texture = v->target.Texture(Rt()); texture && v->target.core)
            glGenerateTextureMipmap(texture);
    }

    void Draw(uint32_t vertexCount, uint32_t startVertex) override { DrawInstanced(vertexCount, 1, startVertex, 0); }
    void DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) override {
        DrawIndexedInstanced(indexCount, 1, startIndex, baseVertex, 0);
    }
    void DrawInstanced(uint32_t vertexCount, uint32_t instanceCount, uint32_t startVertex,
                       uint32_t startInstance) override {
        if (Abandoned()) return;
        CurrentScope scope(Rt(), "Draw");
        // The order matters: PrepareDraw calls GL and may run only once the scope holds the
        // context.
        if (!scope || !PrepareDraw()) return;
        // The base instance shifts the fetch of per-instance attributes, but gl_InstanceID in the
        // shader still counts from 0.
        glDrawArraysInstancedBaseInstance(TopologyOf(m_bound.topology), static_cast<GLint>(startVertex),
                                          static_cast<GLsizei>(vertexCount), static_cast<GLsizei>(instanceCount),
                                          startInstance);
    }
    void DrawIndexedInstanced(uint32_t indexCount, uint32_t instanceCount, uint32_t startIndex, int32_t baseVertex,
                              uint32_t startInstance) override {
        if (Abandoned()) return;
        CurrentScope scope(Rt(), "DrawIndexed");
        if (!scope || !PrepareDraw()) return;
        // The last pointer of the GL call is read as an offset into the bound index buffer, so
        // without a buffer it has no meaning.
        if (!m_bound.indexBuffer) {
            Trace("gl: indexed draw without an index buffer\n");
            return;
        }
        // Any format other than R32_Uint is taken as 16-bit indices. With indexOffset 64 and
        // startIndex 10 the read begins at byte 84 for 16-bit and at byte 104 for 32-bit indices.
        // The sum is formed at pointer width so that a large startIndex does not wrap on a 64-bit
        // host.
        const bool wide = m_bound.indexFormat == Format::R32_Uint;
        const uintptr_t offset = m_bound.indexOffset + static_cast<uintptr_t>(startIndex) * (wide ? 4 : 2);
        glDrawElementsInstancedBaseVertexBaseInstance(
            TopologyOf(m_bound.topology), static_cast<GLsizei>(indexCount), wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
            reinterpret_cast<const void*>(offset), static_cast<GLsizei>(instanceCount), baseVertex, startInstance);
    }
    void Dispatch(uint32_t x, uint32_t y, uint32_t z) override;

    void Begin(Query* query) override;
    void End(Query* query) override;
    Result GetData(Query* query, void* data, uint32_t size, uint32_t flags) override;
    void Flush() override {
        CurrentScope scope(Rt(), "Flush");
        if (scope) glFlush();
    }

private:
    // The names are handed to the runtime instead of being deleted, as no CurrentScope is taken
    // here and the GL context may not be current. Names that were never created are 0 and skipped.
    ~GlContext() override {
        for (GLuint fbo : m_framebufferNames) Rt().Bury(Runtime::Kind::Framebuffer, fbo);
        if (m_pipeline) Rt().Bury(Runtime::Kind::Pipeline, m_pipeline);
        if (m_computePipeline) Rt().Bury(Runtime::Kind::Pipeline, m_computePipeline);
        if (m_emptyVao) Rt().Bury(Runtime::Kind::VertexArray, m_emptyVao);
    }

    // Compares by subtraction so that the sum cannot wrap: start 4 with count 0xFFFFFFFF would add
    // up to 3, but here the count is held against the 12 slots left of 16.
    static bool SlotsFit(const char* what, uint32_t start, uint32_t count, uint32_t slots) {
        if (start <= slots && count <= slots - start) return true;
        Trace("gl: %s refused slots %u+%u of %u\n", what, start, count, slots);
        return false;
    }


    // The framebuffer of a set of views, made once per distinct set. View
    // serials are never reused, so a set that holds a released view is
    // simply never asked for again; the cache is emptied when it grows.
    GLuint Framebuffer(std::array<uint64_t, 9> key, std::array<GlRenderTargetView*, 8> colors,
                       GlDepthStencilView* depth) {
        auto found = m_framebuffers.find(key);
        if (found != m_framebuffers.end()) return found->second;
        // Deleting a bound framebuffer puts GL back on framebuffer 0, so the targets are marked
        // dirty. That matters when a clear empties the cache. When ApplyTargets does, it binds the
        // new framebuffer straight away, and PrepareDraw may drop the bit afterwards.
        if (m_framebuffers.size() >= kMaxFramebuffers) {
            for (GLuint fbo : m_framebufferNames) glDeleteFramebuffers(1, &fbo);
            m_framebuffers.clear();
            m_framebufferNames.clear();
            m_dirty |= kDirtyTargets;
        }
        GLuint fbo = 0;
        glCreateFramebuffers(1, &fbo);
        GLenum buffers[8];
        for (uint32_t i = 0; i < 8; ++i) {
            // Shader output i goes to attachment i, and a gap stays a gap: targets in slots 0 and
            // 2 give colour 0, none, colour 2 and then none. A view whose texture cannot be had is
            // treated like an empty slot.
            buffers[i] = GL_NONE;
            if (!colors[i]) continue;
            if (Attach(fbo, GL_COLOR_ATTACHMENT0 + i, colors[i]->target)) buffers[i] = GL_COLOR_ATTACHMENT0 + i;
        }
        glNamedFramebufferDrawBuffers(fbo, 8, buffers);
        // A format with stencil has to be attached at the combined point, or the stencil part
        // would be missing from the framebuffer.
        if (depth)
            Attach(fbo, depth->target.core->info.stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                   depth->target);
        // An incomplete framebuffer is traced but still cached and returned, so the line appears
        // when the set is built and not with each draw.
        const GLenum status = glCheckNamedFramebufferStatus(fbo, GL_DRAW_FRAMEBUFFER);
        if (status != GL_FRAMEBUFFER_COMPLETE && status != GL_FRAMEBUFFER_UNDEFINED)
            Trace("gl: render-target set incomplete (0x%x)\n", status);
        m_framebuffers.emplace(key, fbo);
        // The same names as the map's values, kept as a plain list for deleting and burying them.
        m_framebufferNames.push_back(fbo);
        return fbo;
    }

    // Puts one view at an attachment point; false when the view yields no GL texture, and the
    // framebuffer is then left as it was.
    bool Attach(GLuint fbo, GLenum point, ViewTarget& t) {
        const GLuint texture = t.Texture(Rt());
        if (!texture) return false;
        // A view that needs a GL texture view of its own can have another target than the
        // resource, for example one layer seen as a plain 2D texture, so the view's target decides
        // how to attach.
        const uint32_t target = t.needsView ? t.viewTarget : t.core->target;
        // A layered attachment takes the whole level, so that a geometry shader can pick the
        // layer. Otherwise a texture with layers has to name the single one wanted.
        if (!IsLayered(target) || t.attachLayered)
            glNamedFramebufferTexture(fbo, point, texture, static_cast<GLint>(t.attachLevel));
        else
            glNamedFramebufferTextureLayer(fbo, point, texture, static_cast<GLint>(t.attachLevel),
                                           static_cast<GLint>(t.attachLayer));
        return true;
    }

    bool PrepareDraw();
    void ApplyPipeline();
    void ApplyVertex();
    void ApplyResources(const uint32_t* stages, uint32_t stageCount);
    void ApplyTargets();
    void ApplyViewport();
    void ApplyBlend();
    void ApplyDepth();
    void ApplyRaster();
    void ClearUav(UnorderedAccessView* view, const void* values, GLenum type);
    void BindUavs();
    // Shader-resource slots whose structured views GL can bind, asked of the
    // context once.
    uint32_t StorageSrvSlots();

    // Shadow of the bindings.
    BoundState<GlTypes, kBoundResourceSlots> m_bound;
    // Starts with all bits set, so the first draw sends the complete state whatever GL held
    // before.
    uint32_t m_dirty = kDirtyAll;

    // What GL has bound, so unchanged bindings are not sent again.
    GLuint m_glTexture[kBoundResourceSlots] = {};
    // GL has one set of units for all stages, so one array is enough for each kind. The zeros
    // match a fresh GL context, where nothing is bound.
    GLuint m_glSampler[kSamplerSlots] = {};
    GLuint m_glUniform[kConstantBufferSlots] = {};
    GLuint m_pipeline = 0;
    // Kept apart from m_pipeline, so a dispatch does not disturb the stages set up for drawing and
    // only the binding has to be changed back.
    GLuint m_computePipeline = 0;
    GLuint m_emptyVao = 0;
    std::map<std::array<uint64_t, 9>, GLuint> m_framebuffers;
    std::vector<GLuint> m_framebufferNames;
    bool m_warnedNoShader = false;
    bool m_restartEnabled = false;
    uint32_t m_storageSrvSlots = 0;
    // A separate flag, because 0 slots is a valid answer and cannot stand for not asked yet.
    bool m_storageSrvSlotsKnown = false;
    uint64_t m_warnedStorageSlots = 0;  // bit per slot already traced as refused
};

// Needs a current context on the first call, which ApplyResources has. The bindings above the base
// are what is left for structured views: 16 bindings leave 8 slots, 8 leave none, and 96 would
// leave 88 but are capped at the 32 slots that are recorded.
uint32_t GlContext::StorageSrvSlots() {
    if (!m_storageSrvSlotsKnown) {
        GLint bindings = 0;
        glGetIntegerv(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS, &bindings);
        const uint32_t total = bindings > 0 ? static_cast<uint32_t>(bindings) : 0u;
        m_storageSrvSlots = total > kStorageSrvBase ? std::min(total - kStorageSrvBase, kBoundResourceSlots) : 0u;
        m_storageSrvSlotsKnown = true;
    }
    return m_storageSrvSlots;
}

// Sends to GL whatever changed since the last draw and returns false when there is nothing to draw
// with. The caller must hold a CurrentScope. The early return leaves m_dirty alone, so changes
// recorded meanwhile are still sent by the first draw that has a usable vertex shader.
bool GlContext::PrepareDraw() {
    GlShader* vertex = m_bound.shaders[0].Get();
    if (!vertex || !vertex->Program()) {
        // Traced once per context, as a missing shader would otherwise fill the trace with a line
        // per draw.
        if (!m_warnedNoShader) Trace("gl: draw skipped: no usable vertex shader\n");
        m_warnedNoShader = true;
        return false;
    }
    // Set on the first draw, when a context is sure to be current. The cut index is 0xFFFF for
    // 16-bit and 0xFFFFFFFF for 32-bit indices.
    if (!m_restartEnabled) {
        // Strips are cut by the all-ones index of their index width, as the
        // engine's strips (terrain rows) expect.
        glEnable(GL_PRIMITIVE_RESTART_FIXED_INDEX);
        m_restartEnabled = true;
    }
    if (m_dirty & kDirtyPipeline) ApplyPipeline();
    if (m_dirty & kDirtyVertex) ApplyVertex();
    if (m_dirty & kDirtyResources) {
        // The stages used for drawing; compute has slots of its own in m_bound, and Dispatch
        // passes that stage by itself.
        static const uint32_t kGraphics[] = {0, 1, 2, 3, 4};
        ApplyResources(kGraphics, 5);
    }
    if (m_dirty & kDirtyTargets) ApplyTargets();
    if (m_dirty & kDirtyViewport) ApplyViewport();
    if (m_dirty & kDirtyBlend) ApplyBlend();
    if (m_dirty & kDirtyDepth) ApplyDepth();
    if (m_dirty & kDirtyRaster) ApplyRaster();
    // Cleared only after all groups are applied. This also drops a targets bit that Framebuffer
    // set during ApplyTargets, which is right, since the new framebuffer is bound by then.
    m_dirty = 0;
    return true;
}

void GlContext::ApplyPipeline() {
    if (!m_pipeline) glCreateProgramPipelines(1, &m_pipeline);
    // A program in use would take precedence over the bound pipeline, so it has to be taken away
    // first.
    glUseProgram(0);
    glBindProgramPipeline(m_pipeline);
    static const GLbitfield kBits[] = {GL_VERTEX_SHADER_BIT, GL_TESS_CONTROL_SHADER_BIT, GL_TESS_EVALUATION_SHADER_BIT,
                                       GL_GEOMETRY_SHADER_BIT, GL_FRAGMENT_SHADER_BIT};
    // The order of kBits is that of the stage numbers. A stage without a shader gets program 0,
    // which removes the one an earlier draw left there.
    for (uint32_t s = 0; s < 5; ++s) glUseProgramStages(m_pipeline, kBits[s], m_bound.shaders[s] ? m_bound.shaders[s]->Program() : 0);
}

void GlContext::ApplyVertex() {
    GLuint vao = 0;
    if (m_bound.layout) {
        vao = m_bound.layout->Vao();
    } else {
        // Core GL does not draw without a vertex array object, so a draw that makes its vertices
        // in the shader gets an empty one, created on first need.
        if (!m_emptyVao) glCreateVertexArrays(1, &m_emptyVao);
        vao = m_emptyVao;
    }
    glBindVertexArray(vao);
    if (m_bound.layout) {
        for (uint32_t slot = 0; slot < kVertexBufferSlots; ++slot) {
            // Only slots the layout reads are sent: a slotMask of 5 means slots 0 and 2. Buffer
            // bindings are part of the layout's vertex array, so they have to be sent again when
            // the layout changes, even if the buffers did not.
            if (!(m_bound.layout->slotMask & (1u << slot))) continue;
            GlBuffer* b = m_bound.vertexBuffers[slot].Get();
            // A slot the layout reads but nobody filled is bound to buffer 0, so that it does not
            // keep the buffer of an earlier draw with the same layout.
            glVertexArrayVertexBuffer(vao, slot, b ? b->Name() : 0, m_bound.offsets[slot],
                                      static_cast<GLsizei>(m_bound.strides[slot]));
        }
    }
    // The index buffer is also part of the vertex array, which is why a new index buffer or a new
    // layout ends up in this function.
    glVertexArrayElementBuffer(vao, m_bound.indexBuffer ? m_bound.indexBuffer->Name() : 0);
}

void GlContext::ApplyResources(const uint32_t* stages, uint32_t stageCount) {
    // GL has one uniform binding point per slot for all stages, where each
    // stage has its own slots. A buffer left in a stage whose shader does
    // not read the slot (the pixel stage's camera block of an earlier pass)
    // must not take the place of the one the reading stage bound.
    for (uint32_t slot = 0; slot < kConstantBufferSlots; ++slot) {
        // chosen is the buffer of the last stage that has one, read that of the last stage whose
        // shader uses the slot. With buffer A bound and used in the vertex stage and buffer B left
        // unused in the pixel stage, chosen ends as B and read as A, and A is bound. If no shader
        // uses the slot, chosen stands.
        GlBuffer* chosen = nullptr;
        GlBuffer* read = nullptr;
        for (uint32_t i = 0; i < stageCount; ++i) {
            GlBuffer* bound = m_bound.constants[stages[i]][slot].Get();
            if (!bound) continue;
            chosen = bound;
            const GlShader* shader = m_bound.shaders[stages[i]].Get();
            if (shader && (shader->UniformSlots() & (1u << slot))) read = bound;
        }
        if (read) chosen = read;
        const GLuint name = chosen ? chosen->Name() : 0;
        // m_glUniform has to change together with GL: a binding made past it would make a later
        // call be skipped by mistake.
        if (name != m_glUniform[slot]) {
            glBindBufferBase(GL_UNIFORM_BUFFER, slot, name);
            m_glUniform[slot] = name;
        }
    }
    for (uint32_t slot = 0; slot < kBoundResourceSlots; ++slot) {
        // For views the shaders' use is not asked: the later stage in the list wins whenever it
        // has something in the slot. The samplers below follow the same rule.
        GlShaderResourceView* chosen = nullptr;
        for (uint32_t i = 0; i < stageCount; ++i)
            if (m_bound.resources[stages[i]][slot]) chosen = m_bound.resources[stages[i]][slot].Get();
        GLuint texture = 0;
        if (chosen && chosen->target.storage) {
            // Slot 3 goes to storage binding 11, behind the bindings of unordered-access views.
            // These ranges are sent each time, without a comparison, as the same buffer may come
            // with another offset or size.
            if (slot < StorageSrvSlots()) {
                ViewTarget& t = chosen->target;
                glBindBufferRange(GL_SHADER_STORAGE_BUFFER, kStorageSrvBase + slot, t.buffer->Name(), t.offset,
                                  t.size);
            } else if (!(m_warnedStorageSlots & (1ull << slot))) {
                // The bit is set so that a refused slot is traced once and not with each draw.
                m_warnedStorageSlots |= 1ull << slot;
                Trace("gl: structured shader-resource slot %u refused: the context has %u storage bindings\n", slot,
                      kStorageSrvBase + StorageSrvSlots());
            }
        } else if (chosen) {
            texture = chosen->target.Texture(Rt());
        }
        // A slot that is empty or holds a storage view has texture 0 here, so a texture left in
        // the unit by an earlier draw is unbound.
        if (texture != m_glTexture[slot]) {
            glBindTextureUnit(slot, texture);
            m_glTexture[slot] = texture;
        }
    }
    // A sampler object works on the texture in the unit of the same number and overrides the
    // texture's own sampling state; 0 hands control back to the texture.
    for (uint32_t slot = 0; slot < kSamplerSlots; ++slot) {
        GlSamplerState* chosen = nullptr;
        for (uint32_t i = 0; i < stageCount; ++i)
            if (m_bound.samplers[stages[i]][slot]) chosen = m_bound.samplers[stages[i]][slot].Get();
        const GLuint name = chosen ? chosen->Name() : 0;
        if (name != m_glSampler[slot]) {
            glBindSampler(slot, name);
            m_glSampler[slot] = name;
        }
    }
}

// Builds the cache key from the serials of the eight colour places and the depth place, with 0 for
// an empty one. Two draws with the same views in the same slots thus find the same framebuffer,
// while the same views in another order make a new one.
void GlContext::ApplyTargets() {
    std::array<uint64_t, 9> key{};
    std::array<GlRenderTargetView*, 8> colors{};
    bool any = false;
    for (uint32_t i = 0; i < kRenderTargetSlots; ++i) {
        colors[i] = m_bound.targets[i].Get();
        key[i] = colors[i] ? colors[i]->target.serial : 0;
        any |= colors[i] != nullptr;
    }
    key[8] = m_bound.depthTarget ? m_bound.depthTarget->target.serial : 0;
    any |= m_bound.depthTarget.Get() != nullptr;
    // With no colour and no depth view bound, the default framebuffer takes the draw.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, any ? Framebuffer(key, colors, m_bound.depthTarget.Get()) : 0);
}

// Only the first viewportCount and scissorCount entries are sent. Positions go to GL without a
// flip, which relies on the origin at the top left that ApplyRaster counts on as well.
void GlContext::ApplyViewport() {
    for (uint32_t i = 0; i < m_bound.viewportCount; ++i) {
        const Viewport& v = m_bound.viewports[i];
        glViewportIndexedf(i, v.TopLeftX, v.TopLeftY, v.Width, v.Height);
        glDepthRangeIndexed(i, v.MinDepth, v.MaxDepth);
    }
    for (uint32_t i = 0; i < m_bound.scissorCount; ++i) {
        const Rect& r = m_bound.scissors[i];
        // GL takes a width and height and rejects negative ones, so a reversed rectangle becomes
        // an empty one: left 10 and right 4 give width 0 and nothing is drawn.
        glScissorIndexed(i, r.left, r.top, std::max(0, r.right - r.left), std::max(0, r.bottom - r.top));
    }
}

void GlContext::ApplyBlend() {
    // With no state bound the default description applies, here as in ApplyDepth and ApplyRaster.
    const BlendDesc desc = m_bound.blend ? m_bound.blend->desc : BlendDesc{};
    for (uint32_t i = 0; i < 8; ++i) {
        // Without independent blending the description of target 0 counts for all eight.
        const RenderTargetBlendDesc& rt = desc.RenderTarget[desc.IndependentBlendEnable ? i : 0];
        if (rt.BlendEnable)
            glEnablei(GL_BLEND, i);
        else
            glDisablei(GL_BLEND, i);
        glBlendFuncSeparatei(i, BlendOf(rt.SrcBlend), BlendOf(rt.DestBlend), BlendOf(rt.SrcBlendAlpha),
                             BlendOf(rt.DestBlendAlpha));
        glBlendEquationSeparatei(i, BlendOpOf(rt.BlendOp), BlendOpOf(rt.BlendOpAlpha));
        const uint8_t m = rt.RenderTargetWriteMask;
        // One bit per component from red up: a mask of 7 writes the colour and leaves alpha alone.
        // This also undoes the open mask of ClearRenderTargetView.
        glColorMaski(i, (m & 1) != 0, (m & 2) != 0, (m & 4) != 0, (m & 8) != 0);
    }
    if (desc.AlphaToCoverageEnable)
        glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    else
        glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    glBlendColor(m_bound.blendFactor[0], m_bound.blendFactor[1], m_bound.blendFactor[2], m_bound.blendFactor[3]);
    // All bits set lets every sample through, so the test is switched off instead. Word 0 of the
    // GL mask covers the first 32 samples.
    if (m_bound.sampleMask != 0xFFFFFFFFu) {
        glEnable(GL_SAMPLE_MASK);
        glSampleMaski(0, m_bound.sampleMask);
    } else {
        glDisable(GL_SAMPLE_MASK);
    }
}

void GlContext::ApplyDepth() {
    const DepthStencilDesc desc = m_bound.depthStencil ? m_bound.depthStencil->desc : DepthStencilDesc{};
    if (desc.DepthEnable) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(CompareOf(desc.DepthFunc));
        glDepthMask(desc.DepthWriteMask ? GL_TRUE : GL_FALSE);
    } else {
        // GL writes no depth while the test is off, and the mask is closed to match. A later clear
        // opens it for itself.
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
    }
    if (desc.StencilEnable) {
        glEnable(GL_STENCIL_TEST);
        // The reference is cut to 8 bits, so 0x1FF counts as 0xFF.
        const GLint ref = static_cast<GLint>(m_bound.stencilRef & 0xFF);
        const StencilOpDesc* faces[2] = {&desc.FrontFace, &desc.BackFace};
        const GLenum sides[2] = {GL_FRONT, GL_BACK};
        // The faces have their own functions and operations but share the reference, the read mask
        // and, below, the write mask.
        for (int i = 0; i < 2; ++i) {
            glStencilFuncSeparate(sides[i], CompareOf(faces[i]->StencilFunc), ref, desc.StencilReadMask);
            glStencilOpSeparate(sides[i], StencilOpOf(faces[i]->StencilFailOp),
                                StencilOpOf(faces[i]->StencilDepthFailOp), StencilOpOf(faces[i]->StencilPassOp));
        }
        glStencilMask(desc.StencilWriteMask);
    } else {
        // The write mask is left as it is, since nothing writes stencil while the test is off and
        // ClearDepthStencilView sets the mask it needs.
        glDisable(GL_STENCIL_TEST);
    }
}

void GlContext::ApplyRaster() {
    const RasterizerDesc desc = m_bound.rasterizer ? m_bound.rasterizer->desc : RasterizerDesc{};
    glPolygonMode(GL_FRONT_AND_BACK, desc.FillMode == FillMode::Wireframe ? GL_LINE : GL_FILL);
    if (desc.CullMode == CullMode::None) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glCullFace(desc.CullMode == CullMode::Front ? GL_FRONT : GL_BACK);
    }
    // With the origin at the top left GL measures winding as seen on the
    // target, so the engine's clockwise front stays clockwise.
    glFrontFace(desc.FrontCounterClockwise ? GL_CCW : GL_CW);
    // Offset is enabled for fill and for lines, because a wireframe state draws its triangles as
    // lines and would lose the bias otherwise.
    if (desc.DepthBias || desc.SlopeScaledDepthBias != 0.0f) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glEnable(GL_POLYGON_OFFSET_LINE);
        // The clamping call exists only on some contexts. Without it, or with a clamp of 0, the
        // plain form is used; in both the slope factor comes first and the constant bias second.
        if (Rt().HasPolygonOffsetClamp() && desc.DepthBiasClamp != 0.0f)
            glPolygonOffsetClamp(desc.SlopeScaledDepthBias, static_cast<float>(desc.DepthBias), desc.DepthBiasClamp);
        else
            glPolygonOffset(desc.SlopeScaledDepthBias, static_cast<float>(desc.DepthBias));
    } else {
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDisable(GL_POLYGON_OFFSET_LINE);
    }
    // The switch is reversed: GL clamps depth instead of clipping, so clipping on means clamping
    // off.
    if (desc.DepthClipEnable)
        glDisable(GL_DEPTH_CLAMP);
    else
        glEnable(GL_DEPTH_CLAMP);
    // Also brings back the scissor test that the clears and ResolveSubresource switch off; they
    // set kDirtyRaster for this.
    if (desc.ScissorEnable)
        glEnable(GL_SCISSOR_TEST);
    else
        glDisable(GL_SCISSOR_TEST);
    glEnable(GL_MULTISAMPLE);
}

// Sends all unordered-access slots for a dispatch. A view is bound either as a storage block or as
// an image, both with the slot's own number as binding.
void GlContext::BindUavs() {
    for (uint32_t slot = 0; slot < kUavSlots; ++slot) {
        GlUnorderedAccessView* v = m_bound.uavs[slot].Get();
        // An empty slot is cleared on both sides, so a shader cannot write into a view left from
        // an earlier dispatch.
        if (!v) {
            glBindBufferBase(GL_SHADER_STORAGE_BUFFER, slot, 0);
            glBindImageTexture(slot, 0, 0, GL_FALSE, 0, GL_READ_WRITE, GL_R32UI);
            continue;
        }
        ViewTarget& t = v->target;
        if (t.storage) {
            glBindBufferRange(GL_SHADER_STORAGE_BUFFER, slot, t.buffer->Name(), t.offset, t.size);
        } else if (const GLuint texture = t.Texture(Rt())) {
            // A layered binding shows the shader all layers of the level; otherwise only
            // attachLayer is visible. A view without a texture core is never layered.
            const bool layered = t.core ? t.attachLayered : false;
            glBindImageTexture(slot, texture, static_cast<GLint>(t.attachLevel), layered ? GL_TRUE : GL_FALSE,
                               static_cast<GLint>(t.attachLayer), GL_READ_WRITE, t.viewInternal);
        }
    }
}

void GlContext::Dispatch(uint32_t x, uint32_t y, uint32_t z) {
    if (Abandoned()) return;
    CurrentScope scope(Rt(), "Dispatch");
    if (!scope) return;
    GlShader* shader = m_bound.shaders[kCompute].Get();
    const GLuint program = shader ? shader->Program() : 0;
    // Checked before any binding is changed, so a skipped dispatch leaves the state of the next
    // draw alone.
    if (!program) {
        Trace("gl: dispatch skipped: no usable compute shader\n");
        return;
    }
    if (!m_computePipeline) glCreateProgramPipelines(1, &m_computePipeline);
    glUseProgram(0);
    glBindProgramPipeline(m_computePipeline);
    glUseProgramStages(m_computePipeline, GL_COMPUTE_SHADER_BIT, program);
    // Only the compute stage's slots are looked at, so what the drawing stages have bound cannot
    // take a binding from the shader.
    const uint32_t stage = kCompute;
    ApplyResources(&stage, 1);
    BindUavs();
    glDispatchCompute(x, y, z);
    // What one dispatch writes, the next command may read in any way.
    glMemoryBarrier(GL_ALL_BARRIER_BITS);
    // The compute pipeline is now bound and shared units may hold compute's resources. The next
    // draw has to bind its own pipeline and choose its resources again, even if no setter was
    // called in between.
    m_dirty |= kDirtyPipeline | kDirtyResources;
}

// Fills the view with one value. type says whether values points to four floats or to four
// unsigned integers, and the two public clears differ only in that.
void GlContext::ClearUav(UnorderedAccessView* view, const void* values, GLenum type) {
    if (!view || !values) return;
    CurrentScope scope(Rt(), "ClearUnorderedAccessView");
    if (!scope) return;
    ViewTarget& t = As<GlUnorderedAccessView>(view)->target;
    if (t.buffer) {
        const GLuint name = t.buffer->Name();
        if (t.storage) {
            // Raw and structured views clear every 32-bit word with the first value.
            uint32_t word = 0;
            // The float's bit pattern is kept, not its number: 1.0 fills the words with
            // 0x3F800000. The buffer is cleared as plain 32-bit integers, so a conversion here
            // would change what the shader reads.
            if (type == GL_FLOAT) {
                const float f = static_cast<const float*>(values)[0];
                std::memcpy(&word, &f, 4);
            } else {
                word = static_cast<const uint32_t*>(values)[0];
            }
            // Only the view's own range is filled; the rest of the buffer keeps its contents.
            glClearNamedBufferSubData(name, GL_R32UI, t.offset, t.size, GL_RED_INTEGER, GL_UNSIGNED_INT, &word);
        } else {
            // GL wants the integer form of the client format for integer formats and the plain
            // form for the others.
            const FormatInfo info = GetFormatInfo(t.format);
            glClearNamedBufferSubData(name, info.internalFormat, t.offset, t.size,
                                      info.integer ? GL_RGBA_INTEGER : GL_RGBA, type, values);
        }
    } else if (const GLuint texture = t.Texture(Rt())) {
        const FormatInfo info = GetFormatInfo(t.format);
        glClearTexImage(texture, static_cast<GLint>(t.attachLevel), info.integer ? GL_RGBA_INTEGER : GL_RGBA, type,
                        values);
    }
    // As after a dispatch, later commands may read the cleared contents in any way.
    glMemoryBarrier(GL_ALL_BARRIER_BITS);
}

// ---- contents ------------------------------------------------------------------

Result GlContext::Map(Resource* resource, uint32_t subresource, MapType type, uint32_t, MappedSubresource* mapped) {
    // After this test the result is zeroed, so a refused map leaves a null pData behind.
    if (!resource || !mapped) return kErrorInvalidArg;
    *mapped = MappedSubresource{};
    const bool reads = type == MapType::Read || type == MapType::ReadWrite;
    const bool writes = type != MapType::Read;
    CurrentScope scope(Rt(), "Map");
    if (!scope) return kErrorFail;
    if (GlBuffer* b = BufferOf(resource)) {
        const BufferDesc& d = b->Desc();
        // A buffer has one subresource. Reading and writing each need their access flag, and the
        // two streaming modes, discard and no-overwrite, are for dynamic buffers only.
        if (subresource != 0 || (reads && !(d.CPUAccessFlags & kCpuAccessRead)) ||
            (writes && !(d.CPUAccessFlags & kCpuAccessWrite)) ||
            ((type == MapType::WriteDiscard || type == MapType::WriteNoOverwrite) && d.Usage != Usage::Dynamic)) {
            Trace("gl: Map type %u refused for a buffer of usage %u and access 0x%x\n", static_cast<uint32_t>(type),
                  static_cast<uint32_t>(d.Usage), d.CPUAccessFlags);
            return kErrorInvalidArg;
        }
        if (b->mapped) {
            Trace("gl: Map of a buffer that is already mapped\n");
            return kErrorInvalidArg;
        }
        const GLuint name = b->Name();
        GLbitfield access = (reads ? GL_MAP_READ_BIT : 0) | (writes ? GL_MAP_WRITE_BIT : 0);
        // Discarding lets GL supply new storage instead of waiting for draws that still read the
        // old contents. No-overwrite skips the wait altogether, so the caller must keep away from
        // ranges the GPU may still be using.
        if (type == MapType::WriteDiscard) access |= GL_MAP_INVALIDATE_BUFFER_BIT;
        if (type == MapType::WriteNoOverwrite) access |= GL_MAP_UNSYNCHRONIZED_BIT;
        void* p = name ? glMapNamedBufferRange(name, 0, d.ByteWidth, access) : nullptr;
        if (!p) {
            Trace("gl: Map of a buffer of %u bytes failed\n", d.ByteWidth);
            return kErrorFail;
        }
        // Refuses a second Map until Unmap resets it; GL allows one mapping of a buffer at a time.
        b->mapped = true;
        mapped->pData = p;
        mapped->RowPitch = mapped->DepthPitch = d.ByteWidth;
        return kOk;
    }
    // Textures are not mapped by GL. The caller gets a block of memory instead, which Unmap
    // uploads when the map was made for writing.
    TextureCore* core = CoreOf(resource);
    if (!core || subresource >= core->Subresources() || core->samples > 1) {
        Trace("gl: Map of subresource %u refused\n", subresource);
        return kErrorInvalidArg;
    }
    // Reads are for staging textures only, writes for dynamic and staging ones.
    if ((reads && core->usage != Usage::Staging) ||
        (writes && core->usage != Usage::Dynamic && core->usage != Usage::Staging)) {
        Trace("gl: Map type %u refused for a texture of usage %u\n", static_cast<uint32_t>(type),
              static_cast<uint32_t>(core->usage));
        return kErrorInvalidArg;
    }
    // Unmap finds a mapping by its subresource number, so there can be just one for each.
    for (const auto& m : core->mappings)
        if (m.subresource == subresource) {
            Trace("gl: Map of subresource %u that is already mapped\n", subresource);
            return kErrorInvalidArg;
        }
    if (!core->Realize(Rt())) return kErrorFail;
    // Subresources count the mips of one layer before the next layer starts: with 4 mips, number 6
    // is mip 2 of layer 1.
    const uint32_t mip = subresource % core->mips, layer = subresource / core->mips;
    const uint32_t w = core->MipWidth(mip), h = core->MipHeight(mip), d = core->MipDepth(mip);
    const bool converted = core->info.conversion != Conversion::None;
    // Writes use the caller's layout of the format (converted at Unmap);
    // reads of converted formats return 8-bit RGBA.
    const uint32_t rowBytes = (reads && converted) ? StoredRowBytes(core->format, w) : SourceRowBytes(core->format, w);
    const uint32_t rows = SourceRows(core->format, h);
    TextureCore::Mapping mapping{subresource, type, std::vector<uint8_t>(static_cast<size_t>(rowBytes) * rows * d)};
    // Only a discarding map gives up the contents: a plain write map keeps
    // what the caller does not overwrite (a staging atlas filled one cell at
    // a time), and Unmap uploads the whole copy. Converted formats cannot be
    // brought back into the caller's layout; their write maps start empty.
    const bool keeps = type != MapType::WriteDiscard && !converted;
    if (reads || keeps) {
        const GLsizei size = static_cast<GLsizei>(mapping.bytes.size());
        // A volume is read as all slices of the level from 0 on, while an array or cube reads the
        // single layer the subresource names.
        const GLint z = core->kind == ResourceKind::Texture3D ? 0 : static_cast<GLint>(layer);
        const GLsizei depth = core->kind == ResourceKind::Texture3D ? static_cast<GLsizei>(d) : 1;
        if (core->info.compressed)
            glGetCompressedTextureSubImage(core->name, static_cast<GLint>(mip), 0, 0, z, static_cast<GLsizei>(w),
                                           static_cast<GLsizei>(h), depth, size, mapping.bytes.data());
        else
            glGetTextureSubImage(core->name, static_cast<GLint>(mip), 0, 0, z, static_cast<GLsizei>(w),
                                 static_cast<GLsizei>(h), depth, core->info.clientFormat, core->info.clientType, size,
                                 mapping.bytes.data());
    }
    mapped->RowPitch = rowBytes;
    mapped->DepthPitch = rowBytes * rows;
    core->mappings.push_back(std::move(mapping));
    // The pointer is taken only after the mapping has moved into the list. A moved vector keeps
    // its heap block, so pointers handed out for other subresources stay valid when the list
    // grows.
    mapped->pData = core->mappings.back().bytes.data();
    return kOk;
}

void GlContext::Unmap(Resource* resource, uint32_t subresource) {
    if (!resource) return;
    CurrentScope scope(Rt(), "Unmap");
    if (!scope) return;
    if (GlBuffer* b = BufferOf(resource)) {
        // GL is asked to unmap only what Map really mapped, so a stray Unmap of a buffer does
        // nothing.
        if (b->mapped && b->Name()) glUnmapNamedBuffer(b->Name());
        b->mapped = false;
        return;
    }
    TextureCore* core = CoreOf(resource);
    if (!core) return;
    for (size_t i = 0; i < core->mappings.size(); ++i) {
        TextureCore::Mapping& m = core->mappings[i];
        if (m.subresource != subresource) continue;
        // A read map is dropped without an upload; any other type writes the whole subresource
        // back, converted to the stored layout by PackRows.
        if (m.type != MapType::Read) {
            const uint32_t mip = subresource % core->mips;
            const uint32_t w = core->MipWidth(mip), h = core->MipHeight(mip), d = core->MipDepth(mip);
            std::vector<uint8_t> packed;
            if (PackRows(core->format, w, SourceRows(core->format, h) * d, m.bytes.data(),
                         SourceRowBytes(core->format, w), &packed))
                core->Upload(subresource, 0, 0, 0, w, h, d, packed.data());
        }
        // Frees the memory Map handed out, so pData is dead from here on. The loop must not go on,
        // as the erase moves the later entries down.
        core->mappings.erase(core->mappings.begin() + static_cast<std::ptrdiff_t>(i));
        return;
    }
    Trace("gl: Unmap of subresource %u that is not mapped\n", subresource);
}

// Writes the caller's data into a buffer range or a texture box. data points at the first byte of
// the box, not of the whole resource.
void GlContext::UpdateSubresource(Resource* resource, uint32_t subresource, const Box* box, const void* data,
                                  uint32_t rowPitch, uint32_t depthPitch) {
    if (!resource || !data) return;
    CurrentScope scope(Rt(), "UpdateSubresource");
    if (!scope) return;
    if (GlBuffer* b = BufferOf(resource)) {
        const uint32_t size = b->Desc().ByteWidth;
        // For a buffer only left and right of the box count: 16 and 48 replace the 32 bytes from
        // offset 16. An empty or reversed range is refused.
        const uint32_t left = box ? box->left : 0, right = box ? box->right : size;
        if (subresource != 0 || left >= right || right > size) {
            Trace("gl: UpdateSubresource range %u..%u outside a buffer of %u bytes\n", left, right, size);
            return;
        }
        if (const GLuint name = b->Name()) glNamedBufferSubData(name, left, right - left, data);
        return;
    }
    TextureCore* core = CoreOf(resource);
    // Realize comes last, so the texture is not created for a subresource that does not exist.
    if (!core || subresource >= core->Subresources() || !core->Realize(Rt())) {
        Trace("gl: UpdateSubresource of subresource %u refused\n", subresource);
        return;
    }
    const uint32_t mip = subresource % core->mips;
    const uint32_t mw = core->MipWidth(mip), mh = core->MipHeight(mip), md = core->MipDepth(mip);
    Box region = box ? *box : Box{0, 0, 0, mw, mh, md};
    // An empty or reversed box is refused together with one that leaves the level, so the
    // differences below cannot wrap.
    if (region.left >= region.right || region.top >= region.bottom || region.front >= region.back ||
        region.right > mw || region.bottom > mh || region.back > md) {
        Trace("gl: UpdateSubresource box outside subresource %u\n", subresource);
        return;
    }
    const uint32_t w = region.right - region.left, h = region.bottom - region.top, d = region.back - region.front;
    const uint32_t rows = SourceRows(core->format, h);
    std::vector<uint8_t> packed, slice;
    // Each slice starts depthPitch bytes after the one before. The slices are collected without
    // padding and uploaded in one go, so a row pitch that is too small is found before the texture
    // is touched.
    for (uint32_t z = 0; z < d; ++z) {
        if (!PackRows(core->format, w, rows, static_cast<const uint8_t*>(data) + static_cast<size_t>(z) * depthPitch,
                      rowPitch, &slice)) {
            Trace("gl: UpdateSubresource row pitch %u is below a row\n", rowPitch);
            return;
        }
        packed.insert(packed.end(), slice.begin(), slice.end());
    }
    core->Upload(subresource, region.left, region.top, region.front, w, h, d, packed.data());
}

void GlContext::CopyResource(Resource* dest, Resource* source) {
    if (!dest || !source || dest == source) return;
    CurrentScope scope(Rt(), "CopyResource");
    if (!scope) return;
    GlBuffer* db = BufferOf(dest);
    GlBuffer* sb = BufferOf(source);
    // Buffers must have equal sizes and are copied whole; CopySubresourceRegion is the way to copy
    // a part.
    if (db && sb) {
        if (db->Desc().ByteWidth != sb->Desc().ByteWidth) {
            Trace("gl: CopyResource between buffers of %u and %u bytes\n", db->Desc().ByteWidth, sb->Desc().ByteWidth);
            return;
        }
        if (db->Name() && sb->Name()) glCopyNamedBufferSubData(sb->Name(), db->Name(), 0, 0, db->Desc().ByteWidth);
        return;
    }
    TextureCore* d = CoreOf(dest);
    TextureCore* s = CoreOf(source);
    // Every dimension has to agree, because the loop below uses the source's subresource numbers
    // and level sizes for both sides. The formats are not compared here.
    if (!d || !s || d->width != s->width || d->height != s->height || d->depth != s->depth || d->mips != s->mips ||
        d->layers != s->layers || d->samples != s->samples) {
        Trace("gl: CopyResource between resources of different shapes\n");
        return;
    }
    if (!d->Realize(Rt()) || !s->Realize(Rt())) return;
    for (uint32_t sub = 0; sub < s->Subresources(); ++sub) {
        const uint32_t mip = sub % s->mips, layer = sub / s->mips;
        const GLint z = s->kind == ResourceKind::Texture3D ? 0 : static_cast<GLint>(layer);
        if (d->info.depth != s->info.depth) {
            // GL copies no image between depth and colour formats (a depth
            // texture read back through a typeless staging copy): go through
            // memory with the source's element type.
            const GLsizei w = static_cast<GLsizei>(s->MipWidth(mip)), h = static_cast<GLsizei>(s->MipHeight(mip));
            const GLsizei depth = static_cast<GLsizei>(s->MipDepth(mip));
            std::vector<uint8_t> bytes(s->StoredBytes(mip));
            glGetTextureSubImage(s->name, static_cast<GLint>(mip), 0, 0, z, w, h, depth, s->info.clientFormat,
                                 s->info.clientType, static_cast<GLsizei>(bytes.size()), bytes.data());
            // Upload gets the bytes as they were read, so the copy makes sense only if both
            // formats use the same element type.
            if (d->info.clientType == s->info.clientType)
                d->Upload(sub, 0, 0, 0, s->MipWidth(mip), s->MipHeight(mip), s->MipDepth(mip), bytes.data());
            else
                Trace("gl: CopyResource between depth and colour formats of different element types\n");
            continue;
        }
        // Copies the bits without converting them. For a volume the depth covers all slices of the
        // level, while z picks the layer in other textures.
        glCopyImageSubData(s->name, s->target, static_cast<GLint>(mip), 0, 0, z, d->name, d->target,
                           static_cast<GLint>(mip), 0, 0, z, static_cast<GLsizei>(s->MipWidth(mip)),
                           static_cast<GLsizei>(s->MipHeight(mip)), static_cast<GLsizei>(s->MipDepth(mip)));
    }
}

void GlContext::CopySubresourceRegion(Resource* dest, uint32_t destSubresource, uint32_t x, uint32_t y, uint32_t z,
                                      Resource* source, uint32_t sourceSubresource, const Box* box) {
    if (!dest || !source) return;
    CurrentScope scope(Rt(), "CopySubresourceRegion");
    if (!scope) return;
    GlBuffer* db = BufferOf(dest);
    GlBuffer* sb = BufferOf(source);
    if (db && sb) {
        const uint32_t left = box ? box->left : 0, right = box ? box->right : sb->Desc().ByteWidth;
        // The last test subtracts because x + length could wrap: x 0xFFFFFFF0 plus 32 bytes would
        // come out as 16 and seem to fit.
        if (left >= right || right > sb->Desc().ByteWidth || x > db->Desc().ByteWidth ||
            right - left > db->Desc().ByteWidth - x) {
            Trace("gl: CopySubresourceRegion buffer range outside a buffer\n");
            return;
        }
        if (db->Name() && sb->Name()) glCopyNamedBufferSubData(sb->Name(), db->Name(), left, x, right - left);
        return;
    }
    TextureCore* d = CoreOf(dest);
    TextureCore* s = CoreOf(source);
    if (!d || !s || destSubresource >= d->Subresources() || sourceSubresource >= s->Subresources()) {
        Trace("gl: CopySubresourceRegion of subresources %u <- %u refused\n", destSubresource, sourceSubresource);
        return;
    }
    const uint32_t smip = sourceSubresource % s->mips, dmip = destSubresource % d->mips;
    Box region = box ? *box : Box{0, 0, 0, s->MipWidth(smip), s->MipHeight(smip), s->MipDepth(smip)};
    // Computed before the box is checked. A reversed box makes these wrap, but the test below
    // refuses it before they are used.
    const uint32_t w = region.right - region.left, h = region.bottom - region.top, dd = region.back - region.front;
    // The source box must lie inside its level and not be empty, and the same extent must fit at
    // x, y, z of the destination level. Nothing is clipped: a copy that sticks out by one texel is
    // refused as a whole.
    if (region.left >= region.right || region.top >= region.bottom || region.front >= region.back ||
        region.right > s->MipWidth(smip) || region.bottom > s->MipHeight(smip) || region.back > s->MipDepth(smip) ||
        x > d->MipWidth(dmip) || w > d->MipWidth(dmip) - x || y > d->MipHeight(dmip) || h > d->MipHeight(dmip) - y ||
        z > d->MipDepth(dmip) || dd > d->MipDepth(dmip) - z) {
        Trace("gl: CopySubresourceRegion box outside a subresource\n");
        return;
    }
    if (!d->Realize(Rt()) || !s->Realize(Rt())) return;
    // GL counts slices and layers with the same z. A volume takes it from the box, other textures
    // from the subresource number; the destination does the same with its own z or layer.
    const GLint sz = s->kind == ResourceKind::Texture3D ? static_cast<GLint>(region.front)
                                                        : static_cast<GLint>(sourceSubresource / s->mips);
    const GLint dz = d->kind == ResourceKind::Texture3D ? static_cast<GLint>(z)
                                                        : static_cast<GLint>(destSubresource / d->mips);
    glCopyImageSubData(s->name, s->target, static_cast<GLint>(smip), static_cast<GLint>(region.left),
                       static_cast<GLint>(region.top), sz, d->name, d->target, static_cast<GLint>(dmip),
                       static_cast<GLint>(x), static_cast<GLint>(y), dz, static_cast<GLsizei>(w),
                       static_cast<GLsizei>(h), static_cast<GLsizei>(dd));
}

// Brings a multisampled image down to single samples with a framebuffer blit. The format argument
// is not used; the textures' own formats count.
void GlContext::ResolveSubresource(Resource* dest, uint32_t destSubresource, Resource* source,
                                   uint32_t sourceSubresource, Format) {
    CurrentScope scope(Rt(), "ResolveSubresource");
    if (!scope) return;
    TextureCore* d = CoreOf(dest);
    TextureCore* s = CoreOf(source);
    if (!d || !s || s->width != d->width || s->height != d->height || destSubresource >= d->Subresources() ||
        sourceSubresource >= s->Subresources() || !d->Realize(Rt()) || !s->Realize(Rt())) {
        Trace("gl: ResolveSubresource refused\n");
        return;
    }
    // Made for this call and deleted at its end, as the cache of Framebuffer is keyed by views and
    // there are none here.
    GLuint fbo[2] = {};
    glCreateFramebuffers(2, fbo);
    auto attach = [](GLuint f, TextureCore* t, uint32_t sub) {
        const GLint level = static_cast<GLint>(sub % t->mips);
        // sub splits into level and layer as in Map; a texture without layers has no layer to
        // name.
        if (IsLayered(t->target))
            glNamedFramebufferTextureLayer(f, GL_COLOR_ATTACHMENT0, t->name, level, static_cast<GLint>(sub / t->mips));
        else
            glNamedFramebufferTexture(f, GL_COLOR_ATTACHMENT0, t->name, level);
    };
    attach(fbo[0], s, sourceSubresource);
    attach(fbo[1], d, destSubresource);
    // A blit obeys the scissor test, which would leave part of the destination unresolved. The
    // dirty bit below restores it.
    glDisable(GL_SCISSOR_TEST);
    const GLint w = static_cast<GLint>(s->width), h = static_cast<GLint>(s->height);
    // Source and destination rectangles are equal, as a multisample resolve cannot scale. Only
    // colour is resolved.
    glBlitNamedFramebuffer(fbo[0], fbo[1], 0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glDeleteFramebuffers(2, fbo);
    m_dirty |= kDirtyRaster;
}

// ---- queries -------------------------------------------------------------------

GLenum QueryTarget(QueryType type) {
    switch (type) {
        case QueryType::Occlusion: return GL_SAMPLES_PASSED;
        case QueryType::OcclusionPredicate: return GL_ANY_SAMPLES_PASSED;
        case QueryType::Timestamp: return GL_TIMESTAMP;
        default: return 0;
    }
}

void GlContext::Begin(Query* query) {
    if (!query) return;
    auto* q = As<GlQuery>(query);
    const GLenum target = QueryTarget(q->Desc().Query);
    // Only the two occlusion types span a range of commands. For the others the call does nothing,
    // and End does the work.
    if (target != GL_SAMPLES_PASSED && target != GL_ANY_SAMPLES_PASSED) return;
    CurrentScope scope(Rt(), "Begin");
    if (!scope) return;
    // The query object is made on first use and reused by later rounds.
    if (!q->name) glCreateQueries(target, 1, &q->name);
    glBeginQuery(target, q->name);
}

void GlContext::End(Query* query) {
    if (!query) return;
    auto* q = As<GlQuery>(query);
    CurrentScope scope(Rt(), "End");
    if (!scope) return;
    switch (q->Desc().Query) {
        case QueryType::Event:
            // An event issued again replaces its fence; the old one is deleted first so that it
            // does not leak.
            if (q->sync) glDeleteSync(static_cast<GLsync>(q->sync));
            q->sync = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
            break;
        case QueryType::Occlusion:
        case QueryType::OcclusionPredicate:
            // Without a Begin there is no object and so nothing to end.
            if (q->name) glEndQuery(QueryTarget(q->Desc().Query));
            break;
        case QueryType::Timestamp:
            if (!q->name) glCreateQueries(GL_TIMESTAMP, 1, &q->name);
            glQueryCounter(q->name, GL_TIMESTAMP);
            break;
        default: break;
    }
    // GetData reports kFalse until this is set, so a query that was never ended reads as not
    // ready.
    q->ended = true;
}

Result GlContext::GetData(Query* query, void* data, uint32_t size, uint32_t) {
    if (!query) return kErrorInvalidArg;
    auto* q = As<GlQuery>(query);
    const QueryType type = q->Desc().Query;
    // Answered without GL: GL timestamps are in nanoseconds, hence a billion ticks per second, and
    // the clock is reported as never disjoint.
    if (type == QueryType::TimestampDisjoint) {
        struct {
            uint64_t frequency;
            uint32_t disjoint;
        } result{1000000000ull, 0};
        // 12 is the size of the two fields, 8 and 4 bytes; the struct itself may be padded to 16.
        if (data && size >= 12) std::memcpy(data, &result, 12);
        return kOk;
    }
    if (!q->ended) return kFalse;
    CurrentScope scope(Rt(), "GetData");
    if (!scope) return kErrorFail;
    if (type == QueryType::Event) {
        if (!q->sync) return kErrorFail;
        // A timeout of 0 only polls. The flush flag sends the fence to the GPU, without which a
        // caller that polls in a loop might wait forever.
        const GLenum r = glClientWaitSync(static_cast<GLsync>(q->sync), GL_SYNC_FLUSH_COMMANDS_BIT, 0);
        if (r == GL_TIMEOUT_EXPIRED) return kFalse;
        if (r == GL_WAIT_FAILED) return kErrorFail;
        const uint32_t done = 1;
        if (data && size >= 4) std::memcpy(data, &done, 4);
        return kOk;
    }
    if (!q->name) return kErrorFail;
    GLuint available = 0;
    glGetQueryObjectuiv(q->name, GL_QUERY_RESULT_AVAILABLE, &available);
    // Not ready yet: the flush makes sure that the commands are on their way, so that repeated
    // polling comes to an end.
    if (!available) {
        glFlush();
        return kFalse;
    }
    GLuint64 value = 0;
    glGetQueryObjectui64v(q->name, GL_QUERY_RESULT, &value);
    if (type == QueryType::OcclusionPredicate) {
        // The predicate is a 32-bit 0 or 1, while sample counts and timestamps are handed out as
        // 64 bits below. A buffer too small for the value is left untouched and the call still
        // returns kOk.
        const uint32_t b = value ? 1 : 0;
        if (data && size >= 4) std::memcpy(data, &b, 4);
    } else if (data && size >= 8) {
        std::memcpy(data, &value, 8);
    }
    return kOk;
}

}  // namespace

// The device argument is not used; the context reaches GL through the runtime alone.
Context* NewContext(Runtime* runtime, Device*) { return new GlContext(runtime); }

}  // namespace pal::gpu::gl
