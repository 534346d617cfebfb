#pragma once
// The fixed-function render state of the render context: blend,
// depth-stencil and rasterizer descriptions, stencil reference, blend factor,
// sample mask, topology and scissor rectangles. Callers edit the description
// records in place and set the matching dirty bit; Apply turns them into
// state objects only when something is drawn, finding each object in a cache
// of earlier descriptions (compared as raw 32-bit words, padding included)
// or creating it, and sends only the pieces that changed.
//
// Owned by the render context and used on the render thread only. Each cache
// entry holds one reference on its state object, released when the caches
// are dropped (context destruction). Rectangles are in pixels.
#include <cstdint>

#include "base/handles/Buffer.h"
#include "platform/gpu/Gpu.h"

namespace xgl::gs {

constexpr uint32_t kDirtyBlend = 0x01;
constexpr uint32_t kDirtyBlendFactor = 0x02;  // blend factor or sample mask
constexpr uint32_t kDirtyDepthStencil = 0x04;  // description or stencil reference
constexpr uint32_t kDirtyRasterizer = 0x08;    // description or scissor rectangles
constexpr uint32_t kDirtyTopology = 0x10;      // topology or control-point count
constexpr uint32_t kDirtyAll = 0x1F;

// Topology value standing for "patch list of controlPoints points"; sent as
// 32 + controlPoints.
constexpr uint32_t kTopologyPatchMarker = 33;

class RenderState {
public:
    static constexpr uint32_t kMaxTargets = 8;
    static constexpr uint32_t kMaxScissors = 15;
    static constexpr uint32_t kBlendWords = 66;
    static constexpr uint32_t kDepthStencilWords = 13;
    static constexpr uint32_t kRasterizerWords = 10;

    RenderState();
    ~RenderState();
    RenderState(const RenderState&) = delete;
    RenderState& operator=(const RenderState&) = delete;

    // Writes the defaults (every description byte, padding included, is
    // rewritten), marks everything dirty and forgets what was last sent, so
    // that the next Apply sends every piece.
    void Reset();
    // Sends the dirty pieces to the context and clears the dirty bits.
    void Apply(pal::gpu::Context* context);
    // Drops every cached state object (and the memory of what was sent).
    void ReleaseCaches();

    size_t BlendCacheSize() const { return m_blendCache.Count(); }
    size_t DepthStencilCacheSize() const { return m_depthStencilCache.Count(); }
    size_t RasterizerCacheSize() const { return m_rasterizerCache.Count(); }

    // Not owned: the context holds the reference on the device.
    pal::gpu::Device* device = nullptr;
    // Copy of the bound render targets, which the clear and RestoreState
    // use: held with references so that they never point at a freed view.
    uint32_t targetCount = 0;
    pal::gpu::Ref<pal::gpu::RenderTargetView> targets[kMaxTargets];
    pal::gpu::Ref<pal::gpu::DepthStencilView> depthTarget;

    uint32_t dirty = kDirtyAll;
    pal::gpu::BlendDesc blend;
    float blendFactor[4] = {};
    uint32_t sampleMask = 0xFFFFFFFFu;
    pal::gpu::DepthStencilDesc depthStencil;
    uint32_t stencilRef = 0;
    pal::gpu::RasterizerDesc rasterizer;
    uint32_t topology = 4;
    uint32_t controlPoints = 0;
    pal::gpu::Rect scissors[kMaxScissors] = {};
    uint32_t scissorCount = 0;

private:
    template <typename Object, uint32_t Words>
    struct CacheEntry {
        pal::gpu::Ref<Object> object;
        uint32_t words[Words];
    };
    using BlendEntry = CacheEntry<pal::gpu::BlendState, kBlendWords>;
    using DepthStencilEntry = CacheEntry<pal::gpu::DepthStencilState, kDepthStencilWords>;
    using RasterizerEntry = CacheEntry<pal::gpu::RasterizerState, kRasterizerWords>;

    pal::gpu::BlendState* FindBlend();
    pal::gpu::DepthStencilState* FindDepthStencil();
    pal::gpu::RasterizerState* FindRasterizer();

    tpk::ut::Buffer<BlendEntry> m_blendCache;
    tpk::ut::Buffer<DepthStencilEntry> m_depthStencilCache;
    tpk::ut::Buffer<RasterizerEntry> m_rasterizerCache;
    // Last objects sent; the caches keep them alive.
    pal::gpu::BlendState* m_lastBlend = nullptr;
    pal::gpu::RasterizerState* m_lastRasterizer = nullptr;
    pal::gpu::DepthStencilState* m_lastDepthStencil = nullptr;
    uint32_t m_lastStencilRef = 1;
    uint32_t m_lastTopology = 0;
};

static_assert(sizeof(pal::gpu::BlendDesc) == RenderState::kBlendWords * 4);
static_assert(sizeof(pal::gpu::DepthStencilDesc) == RenderState::kDepthStencilWords * 4);
static_assert(sizeof(pal::gpu::RasterizerDesc) == RenderState::kRasterizerWords * 4);

}  // namespace xgl::gs
