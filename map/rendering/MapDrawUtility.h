#pragma once
// The map's own immediate-draw service: four built-in effects (leaf
// particles, cable lines, far-tree billboards, grass), each with a depth-only
// ("ZPass"), a "Forward" and a G-buffer ("Deferred") pass chosen by the
// deferred render system's current pass; one static index buffer that cuts
// any number of four-vertex quads into strips; and a small cached render
// state applied by dirty bits. Grass, leaves and billboards pull their
// vertices by index from structured buffers; cables hand theirs through the
// render context's immediate draw.
//
// One per map renderer, made by its constructor (main thread, after the
// deferred render system) and released through the device's deferred
// destruction. The draws, ApplyState and SetTexture run on the thread that
// fills the render context (the visibility query), which is also the only
// one that changes the state. World units; colours linear 0..1.
#include <cstdint>

#include "base/handles/SmartPtr.h"
#include "base/math/Matrix.h"
#include "graphics/deferred/DeferredRenderSystem.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/device/Buffer.h"
#include "graphics/device/VertexDecl.h"
#include "graphics/render/Material.h"

namespace xgl::gs {
class Context;
class Device;
class SamplerState;
class TextureBase;
}  // namespace xgl::gs

namespace map {

// One point of a cable line: position (x, y, z, w), colour, u along the
// line, half width, two unused floats; consecutive pairs form segments.
using MapLinePoint = xgl::ren::LinePoint;

// What the grass renderer hands to a grass draw: the visible list (eight
// {id, corner} entries per item), the item, colour, orientation and kind
// tables, and four shader values.
struct GrassDrawRecord {
    const xgl::gs::StructuredBuffer* visible = nullptr;
    const xgl::gs::StructuredBuffer* items = nullptr;
    const xgl::gs::StructuredBuffer* colors = nullptr;
    const xgl::gs::StructuredBuffer* orientations = nullptr;
    const xgl::gs::StructuredBuffer* kinds = nullptr;
    float cullingDistance = 0.0f;
    float fadeoutDistance = 0.0f;
    float windTime = 0.0f;
    float windPower = 0.0f;
};

class DrawUtility {
public:
    static constexpr int32_t kOwnerTag = 10010;
    static constexpr int32_t kDirtyDepthTest = 0x02;
    static constexpr int32_t kDirtyDepthWrite = 0x04;
    static constexpr int32_t kDirtyBlend = 0x08;
    static constexpr int32_t kDirtyCull = 0x10;
    static constexpr int32_t kDirtyPass = 0x20;
    static constexpr int32_t kDirtyAll = 63;
    enum Pass : int32_t { kZPass = 0, kForward = 1, kDeferred = 2 };
    enum TechniqueIndex : uint32_t { kParticle = 0, kLine = 1, kYAxis = 2, kGrass = 3, kTechniqueCount = 4 };
    enum Parameter : uint32_t {
        kCullingDistance,
        kFadeoutDistance,
        kWindTime,
        kWindPower,
        kIndexOffset,
        kColor,
        kParticleParam,
        kParameterCount
    };
    static constexpr uint32_t kQuads = 13106;
    static constexpr uint32_t kQuadIndices = kQuads * 5;   // 65,530: four corners and a strip cut each
    static constexpr uint32_t kBatchVertices = kQuads * 4;  // 52,424
    static constexpr uint32_t kLineBatchPoints = 1000;
    static constexpr uint32_t kLineVertexBytes = 52;
    // Vertex-shader resource slots of the structured inputs.
    static constexpr uint32_t kFirstVertexResource = 2;

    struct Technique {
        xgl::ren::Material material;
        int64_t passes[3] = {-1, -1, -1};  // "ZPass", "Forward", "Deferred"
        xgl::gs::VertexDecl layouts[3];
        int64_t parameters[kParameterCount] = {-1, -1, -1, -1, -1, -1, -1};
    };

    struct State {
        int32_t dirty = kDirtyAll;
        int32_t depthTestOff = 0;  // 0: the depth test is on
        uint8_t depthWrite = 1;
        int32_t blendMode = 1;     // 0 off, 1 alpha, 2 additive
        int32_t cullMode = 2;      // 0 none, 1 front faces, 2 back faces
        int32_t pass = kForward;
        int32_t seenMode = 0;      // the render system's pass seen last
    };

    class Resource {
    public:
        Resource() = default;
        Resource(const Resource&) = delete;
        Resource& operator=(const Resource&) = delete;

        tpk::ut::SmartPtr<xgl::ren::DeferredRenderSystem::Resource> renderSystem;
        Technique techniques[kTechniqueCount];
        int64_t colorTexture = -1;
        int64_t colorSampler = -1;
        State state;
        xgl::gs::IndexBuffer quadIndices;
        uint32_t batchVertices = kBatchVertices;
    };

    DrawUtility() = default;
    ~DrawUtility() { Release(); }
    DrawUtility(const DrawUtility&) = delete;
    DrawUtility& operator=(const DrawUtility&) = delete;

    // Main thread, with a device and a deferred render system; an earlier
    // resource goes first. False (with a trace line) without a render system.
    bool Create(xgl::gs::Device& device);
    // Hands the resource to the device's deferred destruction.
    void Release();
    Resource* Get() const { return m_resource.Get(); }

    // The state a view starts from: depth test and writes on, alpha blend,
    // back faces culled, every group marked.
    void ResetState();
    // Changes one field, marking its group when the value differs.
    void SetDepthTest(bool on);
    void SetDepthWrite(bool on);
    void SetBlendMode(int32_t mode);
    void SetCullMode(int32_t mode);

    // The colour texture and its sampler for the next draw.
    void SetTexture(xgl::gs::Context& context, const xgl::gs::SamplerState& sampler,
                    const xgl::gs::TextureBase& texture);
    // Applies the state groups named by the bits, then clears the dirty bits.
    void ApplyState(xgl::gs::Context& context, int32_t bits);
    // What every draw does first: a render-mode change marks the pass; a
    // context not set up by the utility gets the whole state.
    void Switch(xgl::gs::Context& context);

    void DrawGrass(xgl::gs::Context& context, const GrassDrawRecord& record, uint32_t vertexCount);
    void DrawLeaves(xgl::gs::Context& context, const tpk::mt::Matrix& world, const xgl::gs::StructuredBuffer& vertices,
                    uint32_t quadCount, float p1, float p2, float p3, uint32_t cells);
    void DrawBillboards(xgl::gs::Context& context, const xgl::gs::StructuredBuffer& vertices, uint32_t quadCount,
                        float p1, float p2, float p3, uint32_t cells);
    void DrawLines(xgl::gs::Context& context, const tpk::mt::Matrix& world, const MapLinePoint* points,
                   uint32_t count);
    // The grass list: eight {id, corner} entries per id, as a structured
    // buffer of stride 8 (empty for no ids).
    static bool BuildIndexList(xgl::gs::StructuredBuffer& out, const uint32_t* ids, uint32_t count);
    // The atlas factor s of g_particle_param: 1 below two cells, else one
    // over the atlas side; a count that is no square of 2 to 4 (besides 2)
    // gives 1 with a trace line.
    static float AtlasFactor(uint32_t cells);
    // The static quad indices: four corners and a strip cut per quad.
    static void QuadIndexList(uint16_t* out, uint32_t quads);

private:
    Technique* Prepare(xgl::gs::Context& context, uint32_t technique, const tpk::mt::Matrix* world);
    void DrawQuadBatches(xgl::gs::Context& context, Technique& t, uint32_t indices);
    void BindShaders(xgl::gs::Context& context, Technique& t);

    xgl::gs::Device* m_device = nullptr;
    tpk::ut::SmartPtr<Resource> m_resource;
};

}  // namespace map
