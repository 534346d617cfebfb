/*
 * Turns the edited blend, depth-stencil and rasterizer descriptions into device state objects and
 * sends them, with topology and scissor rectangles, when Apply runs. Callers change the records
 * and set dirty bits first; Apply looks at the marked groups only, fetches objects through
 * FindOrCreate and compares them with the ones last sent to skip repeated calls. Because the
 * caches match raw bytes, Reset has to clear the records before their first use, which the
 * constructor sees to. The last-sent pointers are borrowed from the caches, so both are dropped
 * together.
 */
#include "graphics/render/RenderState.h"

#include <cstring>

#include "base/text/DebugPrint.h"

namespace xgl::gs {

namespace gpu = pal::gpu;

namespace {

// Finds the entry whose words equal the description's, or appends a new
// one with the object the device makes of it. A failed creation is cached
// as well (an empty object binds the stage's default state), so a bad
// description costs one creation call, not one per draw.
template <typename Entry, typename Desc, typename Object, typename Create>
Object* FindOrCreate(tpk::ut::Buffer<Entry>& cache, const Desc& desc, gpu::Device* device, Create create) {
    // The comparison and the copy below both run over sizeof(Desc) bytes of the entry's words, so
    // differing sizes would overrun one of the two.
    static_assert(sizeof(Desc) == sizeof(Entry::words));
    for (Entry& e : cache)
        if (std::memcmp(e.words, &desc, sizeof(Desc)) == 0) return e.object.Get();
    Object* made = nullptr;
    if (device) (device->*create)(desc, &made);
    Entry entry;
    // Attach takes over the reference that the creation returned. If the append below fails, the
    // local entry releases it on return and the caller gets null.
    entry.object.Attach(made);
    std::memcpy(entry.words, &desc, sizeof(Desc));
    if (!cache.Append(entry)) {
        tpk::DebugPrint("RenderState::Apply: the state cache cannot grow\n");
        return nullptr;
    }
    // The pointer is borrowed: the reference stays with the cache entry until ReleaseCaches.
    return cache.Back().object.Get();
}

}  // namespace

RenderState::RenderState() { Reset(); }

RenderState::~RenderState() { ReleaseCaches(); }

void RenderState::ReleaseCaches() {
    m_blendCache.Free();
    m_depthStencilCache.Free();
    m_rasterizerCache.Free();
    // These raw pointers must go with the caches. A later object could be created at a freed
    // address, compare equal to the stale pointer and never be sent.
    m_lastBlend = nullptr;
    m_lastRasterizer = nullptr;
    m_lastDepthStencil = nullptr;
}

// Leaves the caches alone, so a description seen before the reset is still found without a new
// creation.
void RenderState::Reset() {
    // Descriptions are compared as raw words, so padding must be zero too.
    std::memset(static_cast<void*>(&blend), 0, sizeof(blend));
    blend.AlphaToCoverageEnable = 0;
    blend.IndependentBlendEnable = 0;
    for (gpu::RenderTargetBlendDesc& t : blend.RenderTarget) {
        t.BlendEnable = 0;
        t.SrcBlend = gpu::Blend::One;
        t.DestBlend = gpu::Blend::Zero;
        t.BlendOp = gpu::BlendOp::Add;
        t.SrcBlendAlpha = gpu::Blend::One;
        t.DestBlendAlpha = gpu::Blend::Zero;
        t.BlendOpAlpha = gpu::BlendOp::Add;
        t.RenderTargetWriteMask = 0x0F;
    }
    for (float& f : blendFactor) f = 0.0f;
    sampleMask = 0xFFFFFFFFu;

    std::memset(static_cast<void*>(&depthStencil), 0, sizeof(depthStencil));
    depthStencil.DepthEnable = 1;
    depthStencil.DepthWriteMask = 1;
    depthStencil.DepthFunc = gpu::ComparisonFunc::Less;
    depthStencil.StencilEnable = 0;
    depthStencil.StencilReadMask = 0xFF;
    depthStencil.StencilWriteMask = 0xFF;
    for (gpu::StencilOpDesc* face : {&depthStencil.FrontFace, &depthStencil.BackFace}) {
        face->StencilFailOp = gpu::StencilOp::Keep;
        face->StencilDepthFailOp = gpu::StencilOp::Keep;
        face->StencilPassOp = gpu::StencilOp::Keep;
        face->StencilFunc = gpu::ComparisonFunc::Always;
    }
    stencilRef = 0;

    std::memset(static_cast<void*>(&rasterizer), 0, sizeof(rasterizer));
    rasterizer.FillMode = gpu::FillMode::Solid;
    rasterizer.CullMode = gpu::CullMode::Back;
    rasterizer.FrontCounterClockwise = 0;
    rasterizer.DepthBias = 0;
    rasterizer.DepthBiasClamp = 0.0f;
    rasterizer.SlopeScaledDepthBias = 0.0f;
    rasterizer.DepthClipEnable = 1;
    rasterizer.ScissorEnable = 0;
    rasterizer.MultisampleEnable = 0;
    rasterizer.AntialiasedLineEnable = 0;

    topology = static_cast<uint32_t>(gpu::PrimitiveTopology::TriangleList);
    controlPoints = 0;
    scissorCount = 0;

    dirty = kDirtyAll;
    m_lastBlend = nullptr;
    m_lastRasterizer = nullptr;
    m_lastDepthStencil = nullptr;
    // Values no first apply can match, so the first apply sends every piece.
    m_lastStencilRef = 1;
    m_lastTopology = 0;
}

gpu::BlendState* RenderState::FindBlend() {
    return FindOrCreate<BlendEntry, gpu::BlendDesc, gpu::BlendState>(m_blendCache, blend, device,
                                                                      &gpu::Device::CreateBlendState);
}

gpu::DepthStencilState* RenderState::FindDepthStencil() {
    return FindOrCreate<DepthStencilEntry, gpu::DepthStencilDesc, gpu::DepthStencilState>(
        m_depthStencilCache, depthStencil, device, &gpu::Device::CreateDepthStencilState);
}

gpu::RasterizerState* RenderState::FindRasterizer() {
    return FindOrCreate<RasterizerEntry, gpu::RasterizerDesc, gpu::RasterizerState>(
        m_rasterizerCache, rasterizer, device, &gpu::Device::CreateRasterizerState);
}

void RenderState::Apply(gpu::Context* context) {
    // Returning here keeps the dirty bits, so the pending changes go out with the next real
    // context.
    if (!context) return;
    if (dirty & (kDirtyBlend | kDirtyBlendFactor)) {
        // The reference of the call: the cache could not drop the object
        // meanwhile, but holding it keeps the rule simple.
        gpu::Ref<gpu::BlendState> state(FindBlend());
        // The last factor and sample mask are not remembered, so their bit alone forces the call
        // even when the blend object is the same.
        if (state.Get() != m_lastBlend || (dirty & kDirtyBlendFactor)) {
            context->OMSetBlendState(state.Get(), blendFactor, sampleMask);
            m_lastBlend = state.Get();
        }
    }
    if (dirty & kDirtyDepthStencil) {
        gpu::DepthStencilState* state = FindDepthStencil();
        // The reference travels in the same call as the object: going from 0 to 5 with an
        // unchanged description still sends both.
        if (state != m_lastDepthStencil || stencilRef != m_lastStencilRef) {
            context->OMSetDepthStencilState(state, stencilRef);
            m_lastDepthStencil = state;
            m_lastStencilRef = stencilRef;
        }
    }
    if (dirty & kDirtyRasterizer) {
        gpu::RasterizerState* state = FindRasterizer();
        if (state != m_lastRasterizer) {
            context->RSSetState(state);
            m_lastRasterizer = state;
        }
        // Rectangles changed while scissoring is off are not sent. Turning it on is itself a
        // rasterizer change, so its dirty bit brings them along then.
        if (rasterizer.ScissorEnable) {
            // Clamped to the array size: a count of 20 sends the first 15 rectangles.
            const uint32_t count = scissorCount <= kMaxScissors ? scissorCount : kMaxScissors;
            context->RSSetScissorRects(count, scissors);
        }
    }
    if (dirty & kDirtyTopology) {
        // With the marker set and 3 control points the value is 35, the patch list of three
        // points; other topologies pass through unchanged.
        const uint32_t value = topology == kTopologyPatchMarker ? 32 + controlPoints : topology;
        if (value != m_lastTopology) {
            context->IASetPrimitiveTopology(static_cast<gpu::PrimitiveTopology>(value));
            m_lastTopology = value;
        }
    }
    dirty = 0;
}

}  // namespace xgl::gs
