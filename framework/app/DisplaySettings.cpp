/*
 * Gives menus one place to read and change display values, most of which are stored elsewhere.
 * Anti-aliasing goes straight to the device window and shadows to the deferred renderer's option,
 * while screen-mode calls pass through a replaceable host. The texture level is the one value
 * stored here. Setting it does not touch the default material, so WriteDefaultSampler has to be
 * called with the new anisotropy for the sampler to follow.
 */
#include "framework/app/DisplaySettings.h"

#include "graphics/deferred/DeferredRenderSystem.h"
#include "graphics/device/Device.h"
#include "graphics/device/DeviceWindow.h"
#include "graphics/device/ScreenMode.h"
#include "graphics/model/ModelLibrary.h"
#include "platform/gpu/GpuTypes.h"
#include "framework/window/WindowThread.h"

namespace xgs {

namespace {

class DeviceDisplayModeHost final : public DisplayModeHost {
public:
    bool FullScreen() override { return platform::WindowThread::IsFullscreen(); }
    bool LetterBox() override { return platform::WindowThread::IsKeep16x9(); }
    void EnumerateModes() override {
        xgl::gs::Device& device = xgl::gs::Device::Get();
        // Without a created device this does nothing, and the mode list stays as it was.
        if (device.IsCreated()) device.Screen().EnumerateDisplayModes();
    }
    std::vector<DisplayModeEntry> Modes() override {
        std::vector<DisplayModeEntry> modes;
        for (const xgl::gs::Device::DisplayMode& mode : xgl::gs::Device::Get().GetModes())
            modes.push_back({mode.width, mode.height});
        return modes;
    }
    int32_t ModeIndex() override { return xgl::gs::Device::Get().GetModeIndex(); }
    uint32_t Width() override { return xgl::gs::Device::Window().RequestedWidth(); }
    uint32_t Height() override { return xgl::gs::Device::Window().RequestedHeight(); }
    void RequestWindowChange(uint32_t width, uint32_t height, bool fullScreen, bool letterBox) override {
        xgl::gs::Device::Window().RequestWindowChange(width, height, fullScreen, letterBox);
    }
};

DeviceDisplayModeHost g_deviceHost;
DisplayModeHost* g_host = &g_deviceHost;
// Starts at the top level, so the anisotropy is 16 until a setting is applied.
int32_t g_textureLevel = kMaxTextureLevel;

// Level -1 becomes 0 and 7 becomes 4, which bounds the shift in MaxAnisotropyOfLevel.
int32_t HeldLevel(int32_t level) { return level < 0 ? 0 : (level > kMaxTextureLevel ? kMaxTextureLevel : level); }

}  // namespace

// The pointer is not owned: a replacement must outlive its use here, or be removed first by
// passing null.
void SetDisplayModeHost(DisplayModeHost* host) { g_host = host ? host : &g_deviceHost; }
DisplayModeHost& GetDisplayModeHost() { return *g_host; }

bool AntiAliasSetting() { return xgl::gs::Device::Window().RequestedAntiAliasing(); }
void SetAntiAliasSetting(bool on) { xgl::gs::Device::Window().SetRequestedAntiAliasing(on); }
bool ShadowSetting() { return xgl::ren::DeferredRenderSystem::ShadowOption() != 0; }
void SetShadowSetting(bool on) { xgl::ren::DeferredRenderSystem::ShadowOption() = on ? 1 : 0; }

// Level 3 gives 1 << 3 = 8; level 9 is held to 4 and gives 16.
uint32_t MaxAnisotropyOfLevel(int32_t level) { return 1u << HeldLevel(level); }
int32_t TextureLevelSetting() { return g_textureLevel; }
uint32_t MaxAnisotropySetting() { return MaxAnisotropyOfLevel(g_textureLevel); }
void SetTextureLevelSetting(int32_t level) { g_textureLevel = HeldLevel(level); }

void WriteDefaultSampler(uint32_t maxAnisotropy) {
    auto* material = tpm::res::DefaultMaterialSetting::GetInstance();
    if (!material) material = tpm::res::DefaultMaterialSetting::CreateInstance();
    // When creation fails too, the sampler values are left unwritten and the caller is not told.
    if (!material) return;
    material->filter = static_cast<uint32_t>(pal::gpu::Filter::Anisotropic);
    material->addressU = material->addressV = material->addressW = 1;
    material->mipBias = 0.0f;
    // Stored as passed, without the limit that levels get.
    material->maxAnisotropy = maxAnisotropy;
    material->minLod = -3.4028235e38f;
    material->maxLod = 3.4028235e38f;
}

}  // namespace xgs
