#pragma once
// Immediate drawing of geometry that needs no model: solid and textured
// triangles and rectangles, camera-facing particle quads with atlas frames,
// camera-facing lines with width, and static meshes in one colour. Ten small
// built-in effects, each with a depth-only ("ZPass"), a "Forward" and a
// G-buffer ("Deferred") technique; the technique follows the deferred render
// system's current pass without any call here.
//
// One resource exists, made at start-up by Create after the deferred render
// system and reached through one static handle. Threads: Create and the state
// commands run on the main thread (the commands reach the render thread
// through the device's ring, in order with the draws around them); the draws,
// CommitStates and SetColorTexture run on the render thread only. Positions
// in world units, angles in radians, colours linear 0..1.
#include <cstdint>

#include "base/handles/SmartPtr.h"
#include "base/math/Matrix.h"
#include "graphics/deferred/DeferredRenderSystem.h"
#include "graphics/device/VertexDecl.h"
#include "graphics/render/Material.h"

namespace xgl::gs {
class Context;
class SamplerState;
class TextureBase;
}  // namespace xgl::gs

namespace xgl::ren {

class StaticMesh;

// One particle (64 bytes), the input of DrawBillboards and DrawQuads.
struct ParticleRecord {
    float position[3];
    float pad0;
    float color[4];
    float normal[3];  // DrawQuads only
    float pad1;
    float angle;  // radians
    float size;
    uint8_t frame;  // atlas cell, row by row
    uint8_t pad2[7];
};
static_assert(sizeof(ParticleRecord) == 64);

// One point of a line (48 bytes), the input of DrawLineSegments and DrawLineStrip.
struct LinePoint {
    float position[3];
    float pad0;
    float color[4];
    float v;  // texture coordinate along the line
    float halfWidth;
    float pad1[2];
};
static_assert(sizeof(LinePoint) == 48);

// One vertex of a coloured textured strip (36 bytes), the input of
// DrawColorVertexStrip.
struct ColorVertex {
    float position[3];
    float uv[2];
    float color[4];
};
static_assert(sizeof(ColorVertex) == 36);

class DrawUtility {
public:
    static constexpr uint32_t kEffectCount = 10;
    static constexpr int32_t kOwnerTag = -2;
    static constexpr int32_t kDirtyOverlay = 0x02;
    static constexpr int32_t kDirtyDepthWrite = 0x04;
    static constexpr int32_t kDirtyDepthTest = 0x08;
    static constexpr int32_t kDirtyBlend = 0x10;
    static constexpr int32_t kDirtyCull = 0x20;
    static constexpr int32_t kDirtyPass = 0x40;
    static constexpr int32_t kDirtyAll = 127;
    enum Technique : int32_t { kZPass = 0, kForward = 1, kDeferred = 2 };
    static constexpr uint32_t kMaxQuads = 1000;
    static constexpr uint32_t kMaxSegmentPoints = 1000;
    static constexpr uint32_t kMaxStripPoints = 512;

    struct EffectEntry {
        struct PassSlot {
            int64_t technique = -1;
            gs::VertexDecl layout;
        };
        Material material;
        PassSlot passes[3];  // "ZPass", "Forward", "Deferred"
        int64_t colorParameter = -1;
        int64_t particleParameter = -1;
    };

    class Resource {
    public:
        Resource() = default;
        Resource(const Resource&) = delete;
        Resource& operator=(const Resource&) = delete;

        // The render system the effects were made against (its pass, shared
        // tables and transform buffer); held so that replacing the system
        // cannot free what the effects point into.
        tpk::ut::SmartPtr<DeferredRenderSystem::Resource> renderSystem;
        int32_t seenPass = 0;
        EffectEntry effects[kEffectCount];
        int64_t colorTextureIndex = -1;
        int64_t colorSamplerIndex = -1;
        int32_t dirty = kDirtyAll;
        int32_t overlay = 0;
        uint8_t depthWrite = 1;
        uint8_t depthTest = 1;
        int32_t blendMode = 1;  // 0 off, 1 alpha blend, 2 additive
        int32_t cullMode = 2;   // 0 none, 1 front faces, 2 back faces
        int32_t technique = kForward;
    };

    // Main thread, after the deferred render system exists; replaces an
    // earlier resource through deferred destruction. False, with a trace
    // line, without a render system.
    static bool Create();
    static void Release();
    // Null before Create.
    static Resource* Get();

    // Render commands (main thread); a field changes, and marks its state
    // group for the next draw, only when its value changes.
    static void SetOverlay(int32_t on);
    static void SetStates(uint8_t depthWrite, int32_t blendMode, int32_t cullMode);
    static void SetDepthTest(uint8_t on);
    static void DrawTexturedRectCommand(const float (&color)[4], const float (&rect)[4], const float (&uvRect)[4]);
    // SetColorTexture on the render thread, in order with the draws.
    static void SetColorTextureCommand(const gs::SamplerState& sampler, const gs::TextureBase& texture);

    // Render thread.
    // The states a view starts from: no overlay, depth test and depth writes
    // on, alpha blending, back faces culled; each changed one is marked for
    // the next draw.
    static void SetViewDefaultsNow();
    static void CommitStates(gs::Context& context);
    static void SetColorTexture(gs::Context& context, const gs::SamplerState& sampler, const gs::TextureBase& texture);
    static void DrawPositionVertices(gs::Context& context, const tpk::mt::Matrix& world, const float (&color)[4],
                                     int32_t topology, const float (*vertices)[3], uint32_t count);
    // 20-byte vertices: position, texture coordinate.
    static void DrawTexturedVertices(gs::Context& context, const tpk::mt::Matrix& world, const float (&color)[4],
                                     int32_t topology, const void* vertices, uint32_t count);
    // 48-byte vertices (position, texture coordinate, colour, normal), lit;
    // spikes and other small meshes that callers build themselves.
    static void DrawMeshVertices(gs::Context& context, const tpk::mt::Matrix& world, const float (&color)[4],
                                 int32_t topology, const void* vertices, uint32_t count);
    // rect {x, y, width, height}, uvRect {u, v, width, height}, at z 0.
    static void DrawTexturedRect(gs::Context& context, const tpk::mt::Matrix& world, const float (&color)[4],
                                 const float (&rect)[4], const float (&uvRect)[4]);
    // lit 0 or 1; any other value draws nothing.
    static void DrawMesh(gs::Context& context, const tpk::mt::Matrix& world, const float (&color)[4],
                         const StaticMesh& mesh, int32_t lit);
    static void DrawBillboards(gs::Context& context, const tpk::mt::Matrix& world, const ParticleRecord* particles,
                               uint32_t count, uint32_t divisions);
    // The three shader values go unchanged into the constant block after
    // the atlas cell size (g_particle_param y, z, w).
    static void DrawQuads(gs::Context& context, const tpk::mt::Matrix& world, const ParticleRecord* particles,
                          uint32_t count, const float (&shaderValues)[3], uint32_t divisions);
    static void DrawLineSegments(gs::Context& context, const tpk::mt::Matrix& world, const LinePoint* points,
                                 uint32_t count, bool lit);
    static void DrawLineStrip(gs::Context& context, const tpk::mt::Matrix& world, const LinePoint* points,
                              uint32_t count, bool lit);
    // The effects' ribbon: the points taken two by two (head, tail), each
    // pair one separate camera-facing segment, exactly as DrawLineSegments
    // draws them; `second` picks the second line effect (the lit one).
    static void DrawRibbon(gs::Context& context, const tpk::mt::Matrix& world, const LinePoint* points,
                           uint32_t count, bool second);
    // Coloured textured vertices as one triangle strip with a world matrix,
    // their colours multiplied by `color`, in the current blend mode.
    static void DrawColorVertexStrip(gs::Context& context, const tpk::mt::Matrix& world, const float (&color)[4],
                                     const ColorVertex* vertices, uint32_t count);
    // 36-byte vertices (position, texture coordinate, colour) as a strip,
    // identity world; pixels whose texture alpha is below 0.5 are dropped.
    static void DrawClipVertices(gs::Context& context, const float (&color)[4], const void* vertices, uint32_t count);
    // The strip draw of DrawColorVertexStrip through the second technique
    // table (DrawClipVertices), identity world, colour factor white: opaque
    // pieces whose faded pixels drop out.
    static void DrawColorVertexStripAlt(gs::Context& context, const ColorVertex* vertices, uint32_t count);

    // The side of the square atlas for a division count (0 for counts
    // that are no square of 1 to 4, which draw nothing).
    static uint32_t AtlasSide(uint32_t divisions);
    // The joined-strip index pattern of `quads` quads: 6 x quads - 2 indices.
    static void QuadStripIndices(uint16_t* out, uint32_t quads);
};

}  // namespace xgl::ren
