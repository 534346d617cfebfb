#pragma once
// The process-wide state of the deferred renderer: the per-view "xgl_system"
// constants every shader reads, the current view's targets (six G-buffer
// targets, depth, lit colour output, view depth, the shadow cascades and the
// half-size post-process chain), the point lights of the frame, the compute
// shaders that light the G-buffer and combine the frame, and the pass that
// is running, which other drawing code reads to pick its technique.
//
// One resource exists, made at start-up by Utility::Create and reached
// through one static handle. Threads: Create, Resize, CreateShadowDepth, the
// commands and AddPointLight run on the main thread; commands carry their
// arguments through the device's ring and apply them on the render thread,
// which alone runs the Now operations, the passes and the lighting and post
// passes and alone touches the resource's GPU members. Sizes in pixels,
// distances in world units, time in seconds.
#include <cstdint>

#include "base/handles/Buffer.h"
#include "base/handles/SmartPtr.h"
#include "base/math/Matrix.h"
#include "graphics/deferred/ComputeUtility.h"
#include "graphics/deferred/DeferredTypes.h"
#include "graphics/deferred/StaticMesh.h"
#include "graphics/device/Buffer.h"
#include "graphics/device/SamplerState.h"
#include "graphics/device/Shader.h"
#include "graphics/device/Texture.h"
#include "graphics/device/VertexDecl.h"
#include "graphics/render/Material.h"
#include "graphics/render/ShadowedConstantBuffer.h"

namespace xgl::gs {
class Context;
}

namespace xgl::ren {

struct ShadowSettingBlock;

class DeferredRenderSystem {
public:
    enum Pass : int32_t { kPassNone = 0, kPassDepth = 1, kPassGBuffer = 2, kPassLightAccumulation = 3, kPassColor = 5 };
    static constexpr uint8_t kModeFog = 0x01;
    static constexpr uint8_t kModeFade = 0x02;
    static constexpr uint32_t kGBufferTargets = 6;
    static constexpr uint32_t kMaxPointLights = 2048;
    static constexpr uint32_t kSlices = 128;
    static constexpr uint32_t kShadowSize = 2048;  // a side of the full path's shadow map
    static constexpr uint32_t kVolumeBatch = 256;
    static constexpr float kFrameSeconds = 1.0f / 60.0f;
    // Effect names of the G-buffer targets, in target order.
    static const char* const kGBufferNames[kGBufferTargets];

    // Techniques of the utility effect that have a slot, in slot order.
    enum UtilityTechnique : uint32_t {
        kUtilityBasicLightAccumulate = 0,
        kUtilityCombineGBuffer = 1,
        kUtilitySpotLight = 2,
        kUtilityBarLight = 3,
        kUtilityTechniques = 4
    };
    // Textures of the utility effect: the six G-buffer targets in order, then these.
    static constexpr uint32_t kUtilityDepthTexture = 6;
    static constexpr uint32_t kUtilityMaskTexture = 7;
    static constexpr uint32_t kUtilityTextures = 8;
    static const char* const kUtilityTechniqueNames[kUtilityTechniques];

    // One 260-byte slice mask of the point-light binning.
    struct SliceMask {
        uint32_t lightMask[kMaxPointLights / 32];
        uint32_t anythingPassed;
    };

    class Resource {
    public:
        Resource() = default;
        Resource(const Resource&) = delete;
        Resource& operator=(const Resource&) = delete;

        uint8_t modeFlags = 0;
        SystemConstants systemConstants{};
        int64_t systemBlockIndex = -1;
        gs::TransformConstantBuffer transformBuffer;
        MaterialShare share;
        ComputeUtility computeUtility;
        int32_t backBufferWidth = 0;
        int32_t backBufferHeight = 0;
        int64_t environmentMapIndex = -1;
        int64_t environmentSamplerIndex = -1;
        gs::TextureBase environmentMap;
        gs::SamplerState environmentSampler;
        int64_t viewZTextureIndex = -1;
        gs::TextureBase colorTarget;
        gs::TextureBase depthTarget;
        float fogMul = 0.0f, fogAdd = 0.0f;
        float fogColor[4] = {0, 0, 0, 0};
        float fadeMul = 0.0f, fadeAdd = 0.0f;
        gs::TextureBase gBuffer[kGBufferTargets];
        gs::Texture viewZTexture;
        gs::Texture shadowDepth;
        gs::Texture postTextures[4];
        int32_t currentPass = kPassNone;

        // The camera of the last SetCamera, kept for the lighting pass.
        tpk::mt::Matrix view = tpk::mt::kIdentityMatrix;
        tpk::mt::Matrix projection = tpk::mt::kIdentityMatrix;

        struct UtilitySlot {
            gs::VertexDecl layout;
            int64_t technique = -1;
        };
        Material utilityEffect;
        UtilitySlot utilitySlots[kUtilityTechniques];
        int64_t utilityTextureIndices[kUtilityTextures] = {-1, -1, -1, -1, -1, -1, -1, -1};
        int64_t utilitySamplerIndex = -1;

        tpk::ut::Buffer<PointLight> pointLights;
        gs::SamplerState linearSampler;
        gs::VertexBuffer spotVolumeVertices;
        gs::IndexBuffer spotVolumeIndices;
        gs::StructuredBuffer spotLightBuffer;
        StaticMesh barLightMesh;
        gs::StructuredBuffer barLightBuffer;
        gs::ComputeShader binningShader;
        gs::StructuredBuffer maskX, maskY, maskZ;
        gs::ComputeShader lightingShaders[3];  // plain, shadowed, unfogged
        // The software path's lighting: the same three as pixel shaders,
        // drawn by one full-screen triangle, without and with the point
        // lights ([0] and [1]). The render thread makes each on the first
        // frame that lights with it (most maps use two or three of the six);
        // `lightingPixelTried` keeps a shader that failed from being made
        // again every frame. The triangle's vertex shader is made once that
        // path is taken.
        gs::PixelShader lightingPixelShaders[2][3];
        bool lightingPixelTried[2][3] = {};
        gs::VertexShader fullScreenVertexShader;
        gs::StructuredBuffer pointLightBuffer;
        gs::ConstantBuffer computeSystemBlock;
        gs::ConstantBuffer lightingSettingsBlock;
        gs::ComputeShader postCombineShader;
        gs::PixelShader postCombinePixelShader;  // the software path's, made with its lighting
        gs::ConstantBuffer postCombineBlock;
    };

    // Main thread, once at start-up; replaces an earlier resource through
    // deferred destruction. Always true.
    struct Utility {
        static bool Create();
    };
    // Hands the resource to deferred destruction (program exit).
    static void Release();
    // Null before Create.
    static Resource* Get();
    // The static handle itself, for holders that must keep the resource alive.
    static const tpk::ut::SmartPtr<Resource>& Handle();
    // Set to 1 by Create; read by the frame renderer for the lighting pass.
    static uint8_t& ShadowOption();

    // How the renderer draws. The software path is for renderers that run
    // on the processor: the lighting as a fragment pass instead of a compute
    // dispatch (such renderers run fragments several times faster), one
    // shadow cascade spanning both cascades' range at half the size,
    // textures filtered trilinearly instead of anisotropically and views
    // drawn at about a third of their size a side (the view-size fragment
    // work is most of such a renderer's frame) and scaled up. The lights and the picture
    // stay the same, its shadows and edges softer.
    enum class RenderPath : uint8_t { Full = 0, Software = 1 };
    // The path asked for: `quality` (VEXARA_QUALITY) "low" the software
    // path, "high" the full one; unset or empty, the software path where the
    // renderer's name starts with "llvmpipe" or "softpipe". Another value is
    // traced and decides nothing.
    static RenderPath ChoosePath(const char* quality, const char* rendererName);
    static RenderPath Path();
    // Main thread, before views are drawn. Create sets the chosen path and
    // traces the software one once. Makes what the path draws with (the
    // fragment pass's shaders, the shadow map of its size once one exists)
    // and sets the device's anisotropy (1, or 16).
    static void SetPath(RenderPath path);
    // The path's shadow cascades (2 or 1) and a side of its shadow map.
    static uint32_t ShadowCascades();
    static uint32_t ShadowMapSize();
    // The share of a side of a view's rectangle its targets take: 1, on the
    // software path kSoftwareViewScale (set by SetPath; a caller may set
    // another from kMinViewScale to 1, anything else keeps 1 with a trace).
    // Views take it when their targets are next made.
    static constexpr float kSoftwareViewScale = 0.35f;
    static constexpr float kMinViewScale = 0.25f;
    static float ViewScale();
    static void SetViewScale(float scale);
    // On the software path drawing to a window (the "gl" backend) the view
    // scale follows the frame rate (ViewScaleGovernor: down below 10 fps,
    // never below kSoftwareViewScale; up at 11.5 fps or more, up to 1), traced
    // when it changes; VEXARA_VIEW_SCALE fixes it instead. Create starts it.
    static void StartViewScaleGovernor();
    // The rule it starts by: the software path, no fixed scale asked for
    // (`forcedScale`, VEXARA_VIEW_SCALE) and the window backend.
    static bool GovernsViewScale(RenderPath path, const char* forcedScale, const char* backendName);
    static bool IsViewScaleGoverned();
    // Main thread, once per presented frame, with the frame loop's clock;
    // a frame in which no main view was drawn (NoteViewDrawn, any thread)
    // is not judged, so a fast title or menu does not raise the scale.
    static void OnFramePresented(double seconds);
    static void NoteViewDrawn();

    // A measuring aid for developers: passes left out of every view, so that
    // each one's share of a frame shows in the frame rate. Parsed from
    // VEXARA_SKIP_PASSES by Create (a comma list of the names below; an
    // unknown name is traced and ignored); read on any thread after it.
    enum SkippedPass : uint32_t {
        kSkipShadow = 1,       // "shadow": the shadow cascades' passes
        // "opaque" and "translucent" leave out the objects that keep their
        // books apart from their drawing (Object::Account); the rest draw.
        kSkipOpaque = 2,       // "opaque": the objects of the G-buffer pass
        kSkipLighting = 4,     // "lighting": the lighting pass
        kSkipPost = 8,         // "post": the post combine
        kSkipTranslucent = 16,  // "translucent": the translucent objects
        kSkipPointLights = 32   // "points": the point lights (the lighting pass lights none)
    };
    static uint32_t ParseSkippedPasses(const char* list);
    static bool Skips(SkippedPass pass);

    // Main thread.
    static void Resize(int32_t width, int32_t height);
    static void CreateShadowDepth();
    // A 32-bit depth texture of the renderer's kind: typeless, read by
    // shaders as a float and written through a float depth view, with one
    // depth view per slice when it is an array. False when it cannot be made.
    static bool CreateDepthTexture(gs::Texture& texture, uint32_t width, uint32_t height, uint32_t slices,
                                   bool shaderReadable);
    // A texture of one layer (0 or 1) of the shadow-map array, sharing a copy
    // of that layer's views under a handle of its own, for binding as the
    // only, depth, target of a shadow view. False (out left empty) when the
    // array or the layer does not exist.
    static bool ShadowMapLayer(uint32_t layer, gs::TextureBase& out);
    // Gives up the six textures of a render-target set (a view's or the
    // resource's G-buffer), last first, through deferred destruction.
    static void DestroyRenderTargetTextures(gs::TextureBase* const (&set)[kGBufferTargets]);
    // Appends a point light of this frame; the 2,049th and later are dropped
    // with a trace line.
    static void internal_imdAddPointLight(const tpk::mt::Vector& position, float radius, const tpk::mt::Vector& color,
                                          float smooth);
    // Render-thread side of the end of a view: the frame's point lights go.
    static void ClearPointLights();

    // Render commands (main thread).
    static void SetModeFlag(uint8_t bits, bool on);
    static void SetDirectionalLight(int32_t index, const tpk::mt::Vector& direction, const tpk::mt::Vector& color,
                                    const tpk::mt::Vector& specular);
    static void SetAmbient(const tpk::mt::Vector& color);
    static void SetFog(float nearDistance, float farDistance, const tpk::mt::Vector& color);
    static void SetEnvironmentMap(const gs::TextureBase& cubeMap);
    static void SetOutputTargets(const gs::TextureBase& color, const gs::TextureBase& depth);
    static void SetGBufferTargets(const gs::TextureBase* const (&targets)[kGBufferTargets]);
    static void SetCameraCommand(const tpk::mt::Matrix& view, const tpk::mt::Matrix& projection);
    static void BeginColorPassCommand();
    static void EndFrame();
    static void PostCombine(const gs::TextureBase& destination, const PostCombineParams& params);

    // Render thread.
    static void SetCamera(const tpk::mt::Matrix& view, const tpk::mt::Matrix& projection);
    static void UpdateSystemConstants();
    static void SetEnvironmentMapNow(const gs::TextureBase& cubeMap);
    static void SetOutputTargetsNow(const gs::TextureBase& color, const gs::TextureBase& depth);
    static void SetGBufferTargetsNow(const gs::TextureBase* const (&targets)[kGBufferTargets]);
    static void BeginDepthPass(gs::Context& context);
    static void BeginGBufferPass(gs::Context& context);
    static void BeginLightAccumulation(gs::Context& context);
    static void EndLightPass(gs::Context& context);
    static void BeginColorPass(gs::Context& context, bool withDepth);
    static void EndFrameNow(gs::Context& context);
    // Inside the light-accumulation pass: instanced volumes adding to the
    // two accumulation targets. At most kVolumeBatch spot lights per call
    // (the rest are dropped with a trace line); bar lights in batches.
    static void DrawSpotLights(gs::Context& context, const SpotLight* lights, uint32_t count,
                               const gs::TextureBase& mask);
    static void DrawBarLights(gs::Context& context, const BarLight* lights, int32_t count);
    // Additive blending on target 0 (colour ONE + ONE, alpha ONE + ZERO), the
    // blend of the light-accumulation pass.
    static void UseAccumulationBlend(gs::Context& context);
    // Builds the utility effect, its technique slots and texture indices (Create).
    static void CreateUtilityEffect(Resource& r);
    // Render thread: texture `index` of the utility effect (kUtility...Texture
    // or a G-buffer target number).
    static void AssignUtilityTexture(Resource& r, uint32_t index, const gs::TextureBase& texture);
    // The GPU elements of the volume lights (exposed for tests).
    static void SpotLightElement(const SpotLight& light, float (&element)[32]);
    static void BarLightElement(const BarLight& light, float (&element)[24]);
    // The lighting pass: point lights binned, then every pixel of the colour
    // target lit from the G-buffer (the view depth written beside it), by a
    // compute dispatch or, on the software path, a fragment pass.
    static void ComputeLighting(gs::Context& context, const LightingSettings& settings, uint8_t shadowOption);
    // Shadow offsets of a cascade, in its texels (`mapSize` a side):
    // the constant depth allowance, the one that grows with the tangent of
    // the receiver's angle to the sun, and the move along the normal.
    static constexpr float kShadowAdjustTexels = 1.0f;
    static constexpr float kShadowSlopeTexels = 1.5f;
    static constexpr float kShadowNormalTexels = 1.5f;
    static void ShadowOffsets(const tpk::mt::Matrix& projection, float mapSize, ShadowSettingBlock& out);
    static void PostCombineNow(gs::Context& context, const gs::TextureBase& destination,
                               const PostCombineParams& params);

    // The far distance of a projection: |z / w| of (0, 0, 1, 1) under its inverse.
    static float FarDistance(const tpk::mt::Matrix& projection);
    // Depth of a view distance in the lighting pass's slice space (0 at the
    // camera, 1 at the far distance).
    static float SliceDepth(float viewDistance, float farDistance);
};

}  // namespace xgl::ren
