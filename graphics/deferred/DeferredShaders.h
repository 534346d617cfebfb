#pragma once
// The deferred renderer's own programs (point-light binning, the three
// lighting variants as compute and as pixel shaders with the full-screen
// triangle, the post combine) and the constant blocks they read besides
// "xgl_system". Built into the program; created on the main thread by the
// render system's Create, save the lighting's pixel shaders, which the
// render thread makes on their first use.
#include <cstdint>

#include "graphics/device/Shader.h"

namespace xgl::gs {
class Context;
}

namespace xgl::ren {

// Render thread: the context's topology (a list of patches never), marked
// dirty only when it changes.
void SetTopology(gs::Context& context, uint32_t topology);

// Shader-resource slots of the lighting pass. Structured views sit in the
// low slots because the GPU layer's GL backend gives them storage bindings
// 8 + slot for slots 0 to 7 only; textures take the slots above.
constexpr uint32_t kLightingPointLightSlot = 0;
constexpr uint32_t kLightingMaskSlot = 1;       // x, y, z
constexpr uint32_t kLightingGBufferSlot = 4;    // six targets in order
constexpr uint32_t kLightingEnvironmentSlot = 10;  // with its sampler
constexpr uint32_t kLightingDepthSlot = 11;
constexpr uint32_t kLightingShadowSlot = 15;

enum class LightingVariant : int32_t { Plain = 0, Shadowed = 1, Unfogged = 2 };

// One shadow cascade in the lighting block. Offsets in world units: the
// receiver moves `normalOffset` along its normal (scaled by the sine of its
// angle to the sun) and compares `adjust` plus `slopeBias` times the tangent
// of that angle nearer the sun, so that a surface grazed by the light does
// not shadow itself between the map's texels. `viewProjection` is the
// cascade's view times its projection (transposed for the shaders),
// `projectionZ` the change of a projected point per unit of depth in the
// sun's view space (the projection's third row), by which a receiver moves
// towards or away from the sun after its one transform.
struct ShadowSettingBlock {
    float viewProjection[16];
    float projectionZ[4];
    float distance;
    float adjust;
    float smooth;
    float pad0;
    float normalOffset;
    float slopeBias;
    float pad[2];
};
static_assert(sizeof(ShadowSettingBlock) == 112);

// "xgl_ren_compute_lighting_setting" (constant slot 2 of the lighting passes).
struct LightingSettingsBlock {
    uint32_t lightCount;
    uint32_t pointLightCount;
    float backgroundFadeNear;
    float backgroundFadeDistance;
    float backgroundColor[4];
    float lightViewProjection[16];
    ShadowSettingBlock shadow[2];
    float shadowFarFade;
    float shadowFarFadeMul;
    float pad[2];
};
constexpr uint32_t kLightingSettingsBytes = 336;
static_assert(sizeof(LightingSettingsBlock) == kLightingSettingsBytes);

// "ComputePostCombineSetting" (constant slot 2 of the combine).
struct PostCombineBloomBlock {
    float uvMax[2];
    float uvMul[2];
    float brightness;
    uint32_t pad[3];
};
constexpr uint32_t kPostCombineBytes = 64;
static_assert(sizeof(PostCombineBloomBlock) * 2 == kPostCombineBytes);

// GLSL declaring "xgl_system" at uniform binding 0 and CameraPosition(),
// for other built-in shaders to include.
const char* SystemBlockGlsl();
// GLSL declaring a pixel shader's outputs: `o_color` under TECH_FORWARD, the
// six G-buffer targets (`o_albedo` ... `o_specular_light`) under
// TECH_DEFERRED, nothing for the depth pass.
const char* PixelTargetsGlsl();

bool CreateBinningShader(gs::ComputeShader& shader);
bool CreateLightingShader(gs::ComputeShader& shader, LightingVariant variant);
// The same lighting as a pixel shader writing the lit colour to target 0
// and the view depth to target 1, drawn over the colour target by one
// triangle from CreateFullScreenVertexShader (software renderers run
// fragments several times faster than compute invocations).
// It reads one shadow cascade (the software path draws one) and, without
// `pointLights`, leaves out the point lights' loop: a renderer that runs
// every branch of a shader pays for code a frame does not need.
bool CreateLightingPixelShader(gs::PixelShader& shader, LightingVariant variant, bool pointLights);
bool CreateFullScreenVertexShader(gs::VertexShader& shader);
bool CreatePostCombineShader(gs::ComputeShader& shader);
// The same combine as a pixel shader writing target 0, for the software path.
bool CreatePostCombinePixelShader(gs::PixelShader& shader);

}  // namespace xgl::ren
