#pragma once
// Process-wide set-up of the model library: the loaders of the archive
// groups, the default material setting, the model render flags, and the link
// to what model drawing needs of the deferred renderer (the shared parameter
// set materials are created against and the transform constant buffer).
//
// SetupModelLibrary runs once at start-up on the main thread before any
// archive is opened. The setting is written at set-up and read by loading
// threads afterwards; the render flags are written through the ring and read
// on the render thread.
#include <atomic>
#include <cstdint>
#include <string>

#include "base/handles/Singleton.h"
#include "base/handles/SmartPtr.h"
#include "graphics/deferred/DeferredRenderSystem.h"
#include "graphics/render/ShadowedConstantBuffer.h"

namespace tpm {

// The deferred renderer's part that model drawing uses: the shared parameter
// tables materials are made against (so "xgl_system" and "xgl_transform" are
// the renderer's blocks, not copies of their own) and the transform buffer
// that carries each mesh's world matrix. Without a linked render system it
// is made on the process's device the first time it is asked for, with no
// shared tables. The transform buffer is written on the render thread.
class RenderSystemResource {
public:
    RenderSystemResource();
    // Keeps the linked render system, and with it the tables `share` points
    // into, alive while any model or instance holds this resource.
    tpk::ut::SmartPtr<xgl::ren::DeferredRenderSystem::Resource> system;
    const xgl::ren::MaterialShare* share = nullptr;
    xgl::gs::TransformConstantBuffer transform;
};

tpk::ut::SmartPtr<RenderSystemResource> GetRenderSystemResource();
// Start-up and shutdown: the renderer's own resource, or empty to drop it.
void SetRenderSystemResource(const tpk::ut::SmartPtr<RenderSystemResource>& resource);
// Main thread, after the render system is made and before models load: the
// models loaded from now on make their materials against its shared tables.
// An empty handle drops the link (shutdown).
void UseRenderSystem(const tpk::ut::SmartPtr<xgl::ren::DeferredRenderSystem::Resource>& system);

namespace res {

// Where material templates live, which material stands in when a template is
// missing, and the sampler values a texture reference does not override.
// Filter and address values are the GPU layer's enumeration values; mip
// levels and bias in levels.
class DefaultMaterialSetting : public tpk::ut::Singleton<DefaultMaterialSetting> {
public:
    virtual ~DefaultMaterialSetting() = default;
    std::u16string defaultMaterialPath;
    std::u16string shaderFolder;
    uint32_t filter = 21;
    uint32_t addressU = 1;
    uint32_t addressV = 1;
    uint32_t addressW = 1;
    float mipBias = 0.0f;
    uint32_t maxAnisotropy = 1;
    float minLod = -3.4028235e38f;
    float maxLod = 3.4028235e38f;
};

}  // namespace res

// Bit 0: model drawing leaves the depth test and depth writes as the caller
// set them.
constexpr uint32_t kModelRenderKeepDepth = 0x1;
uint32_t GetModelRenderFlags();
void SetModelRenderFlags(uint32_t flags);
// Main thread: sets the flags to 0 on the render thread, in ring order.
void ResetModelRenderFlags();

void SetupModelLibrary();

}  // namespace tpm
