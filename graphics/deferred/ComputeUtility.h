#pragma once
// Compute passes on textures that the bloom and tone chain of the deferred
// renderer is built from: tile-average resizing (a general program and one
// for 2 x 2 tiles), a bright pass scaled by the running tone value, a
// 15-tap separable Gaussian blur and the update of the running tone value.
// The shaders are our own GLSL built into the program; each pass writes its
// constant block at every dispatch and binds through the render context's
// compute shadows, so repeated binds cost nothing.
//
// The handle shares a record of the shaders and constant buffers; Release
// hands it to the device's deferred destruction. Created on the main thread;
// the passes run on the render thread only. Sizes in texels.
#include <cstdint>

#include "base/handles/SmartPtr.h"
#include "graphics/device/Buffer.h"
#include "graphics/device/Shader.h"

namespace xgl::gs {
class Context;
class TextureBase;
}  // namespace xgl::gs

namespace xgl::ren {

// Luminance weights of the bright pass and the tone measurement.
constexpr float kLumaR = 0.298912f;
constexpr float kLumaG = 0.586611f;
constexpr float kLumaB = 0.114478f;

class ComputeUtility {
public:
    static constexpr uint32_t kGaussTaps = 15;
    static constexpr uint32_t kGroupSize = 16;

    class Resource {
    public:
        Resource() = default;
        Resource(const Resource&) = delete;
        Resource& operator=(const Resource&) = delete;
        // Members go in reverse order: depth-to-view-z, tone, blur, high
        // pass, then the resize group.
        gs::ComputeShader resize;
        gs::ComputeShader resize2x2;
        gs::ConstantBuffer resizeConstants;
        gs::ComputeShader highPass;
        gs::ConstantBuffer highPassConstants;
        gs::ComputeShader gaussBlur;
        gs::ConstantBuffer gaussBlurConstants;
        gs::ComputeShader toneLerp;
        gs::ConstantBuffer toneLerpConstants;
        gs::ComputeShader depthToViewZ;
        gs::ConstantBuffer depthToViewZConstants;
    };

    // One tap of the blur: integer texel offset and weight.
    struct GaussTap {
        int32_t dx = 0;
        int32_t dy = 0;
        float weight = 0.0f;
        uint32_t unused = 0;
    };

    ComputeUtility() = default;
    ComputeUtility(const ComputeUtility&) = delete;
    ComputeUtility& operator=(const ComputeUtility&) = delete;
    ~ComputeUtility() { ReleaseResource(); }

    // Makes the shaders and constant buffers on the process device; failures
    // leave their member empty (a pass then binds nothing for it). Always true.
    bool Create();
    void Release();
    void ReleaseResource() { m_resource.Reset(); }
    const tpk::ut::SmartPtr<Resource>& GetResource() const { return m_resource; }
    gs::Device* GetDevice() const { return m_device; }

    // Render thread. The destination needs at least ceil(width / tileWidth)
    // x ceil(height / tileHeight) texels; tiles of 0 are refused with a trace.
    void Resize(gs::Context& context, const gs::TextureBase& destination, const gs::TextureBase& source,
                uint32_t width, uint32_t height, uint32_t tileWidth, uint32_t tileHeight) const;
    void HighPass(gs::Context& context, const gs::TextureBase& destination, const gs::TextureBase& source,
                  const gs::StructuredBuffer& tone, uint32_t width, uint32_t height, float border, float fade,
                  float maximum) const;
    void GaussBlur(gs::Context& context, const gs::TextureBase& destination, const gs::TextureBase& source,
                   uint32_t width, uint32_t height, bool vertical) const;
    void ToneLerp(gs::Context& context, const gs::StructuredBuffer& tone, const gs::TextureBase& source,
                  float target, float lerp, float power) const;

    // The 15 taps: centre, then offsets 1..7, then -1..-7 along x (or y),
    // normalised to sum to 1.
    static void GaussTaps(GaussTap (&taps)[kGaussTaps], bool vertical);
    static uint32_t Groups(uint32_t size, uint32_t tile) {
        const uint64_t span = static_cast<uint64_t>(tile) * kGroupSize;
        return static_cast<uint32_t>((size + span - 1) / span);
    }

private:
    tpk::ut::SmartPtr<Resource> m_resource;
    gs::Device* m_device = nullptr;
};

}  // namespace xgl::ren
