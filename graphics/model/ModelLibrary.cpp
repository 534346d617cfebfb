/*
 * Sets up the process-wide state that model loading and drawing share. The current render resource
 * sits in one slot behind a mutex, and the render flags are one atomic word. Readers receive a
 * counted handle copied under the lock, so a replaced resource lives on for whoever still holds
 * it. UseRenderSystem passes the replaced one to the device for destruction, and a flag reset from
 * the main thread travels through the command ring.
 */
#include "graphics/model/ModelLibrary.h"

#include <mutex>

#include "graphics/device/Device.h"
#include "graphics/model/ModelResource.h"
#include "graphics/model/ResourceArchive.h"
#include "graphics/model/StreamResourceManager.h"

namespace tpm {

namespace {

std::mutex& RenderLock() {
    static std::mutex s_lock;
    return s_lock;
}
// Touch the slot only with RenderLock held; the handle itself has no protection of its own.
tpk::ut::SmartPtr<RenderSystemResource>& RenderSlot() {
    static tpk::ut::SmartPtr<RenderSystemResource> s_resource;
    return s_resource;
}
std::atomic<uint32_t> g_modelRenderFlags{0};

// Consumes exactly the one int that ResetModelRenderFlags pushes after the callback; the two must
// stay in step or later ring reads shift.
void ResetFlagsCommand(void*, xgl::gs::CommandRing::Reader& reader) {
    g_modelRenderFlags.store(static_cast<uint32_t>(reader.ReadInt()));
}

}  // namespace

RenderSystemResource::RenderSystemResource() {
    if (xgl::gs::Device::Get().IsCreated()) transform.Create(&xgl::gs::Device::Get());
}

tpk::ut::SmartPtr<RenderSystemResource> GetRenderSystemResource() {
    std::lock_guard<std::mutex> guard(RenderLock());
    tpk::ut::SmartPtr<RenderSystemResource>& slot = RenderSlot();
    // A resource made before the device existed gets its buffer once it does.
    if (!slot) slot = tpk::ut::MakeShared<RenderSystemResource>();
    else if (!slot->transform.HasRecord() && xgl::gs::Device::Get().IsCreated())
        slot->transform.Create(&xgl::gs::Device::Get());
    return slot;
}

void SetRenderSystemResource(const tpk::ut::SmartPtr<RenderSystemResource>& resource) {
    std::lock_guard<std::mutex> guard(RenderLock());
    RenderSlot() = resource;
}

void UseRenderSystem(const tpk::ut::SmartPtr<xgl::ren::DeferredRenderSystem::Resource>& system) {
    tpk::ut::SmartPtr<RenderSystemResource> resource;
    if (system) {
        resource = tpk::ut::MakeShared<RenderSystemResource>();
        resource->system = system;
        resource->share = &system->share;
    }
    tpk::ut::SmartPtr<RenderSystemResource> old;
    {
        std::lock_guard<std::mutex> guard(RenderLock());
        // Only the swap happens under the lock; the old handle is released after it, so no
        // destruction runs while the mutex is held.
        old = RenderSlot();
        RenderSlot() = resource;
    }
    // Its buffer (and possibly the last hold on the render system) goes
    // behind the commands that may still draw with it.
    xgl::gs::Device::Get().DestroyResource(old);
}

uint32_t GetModelRenderFlags() { return g_modelRenderFlags.load(); }
void SetModelRenderFlags(uint32_t flags) { g_modelRenderFlags.store(flags); }

void ResetModelRenderFlags() {
    xgl::gs::Device& device = xgl::gs::Device::Get();
    // Without a device, or off the main thread, the ring is not used and the flags change at once.
    if (!device.IsCreated() || !device.IsMainThread()) {
        g_modelRenderFlags.store(0);
        return;
    }
    device.Ring().PushCallback(&ResetFlagsCommand);
    device.Ring().PushInt(0);
}

void SetupModelLibrary() {
    res::RegisterLoader(u"MODEL", &res::ModelResource::Loader);
    res::RegisterLoader(u"TEXTURE", &res::TextureResource::Loader);
    if (!res::DefaultMaterialSetting::GetInstance()) res::DefaultMaterialSetting::CreateInstance();
    res::DefaultMaterialSetting& setting = *res::DefaultMaterialSetting::GetInstance();
    setting.shaderFolder = u"app:\\Shader\\DX11";
    setting.defaultMaterialPath = setting.shaderFolder + u"\\test_tpm.tpo";
    g_modelRenderFlags.store(0);
}

}  // namespace tpm
