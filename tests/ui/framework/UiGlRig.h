#pragma once
// What the UI tests that draw on the OpenGL backend share: the offscreen
// device with the renderer's utilities and the model library, a square
// colour target with a depth-stencil buffer, the controller system and a
// UI system core; a frame of the core drawn into the cleared targets and
// read back. The test mounts its own data (MountData, UnmountData).
// Skipped where EGL cannot start an OpenGL 4.5 core context. Main thread;
// the core draws on the render thread.
#include <gtest/gtest.h>

#include <vector>

#include "framework/input/ControllerSystem.h"
#include "framework/input/UiInput.h"
#include "graphics/deferred/DeferredRenderSystem.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/model/ModelLibrary.h"
#include "tests/graphics/deferred/DeferredTestSupport.h"
#include "ui/framework/SystemCore.h"

namespace uiglrig {

class UiGlTest : public deferredtest::DeviceOn {
protected:
    explicit UiGlTest(uint32_t size) : m_size(size) {}
    virtual void MountData() = 0;
    virtual void UnmountData() = 0;

    void SetUp() override {
        namespace gpu = pal::gpu;
        using xgl::ren::DeferredRenderSystem;
        if (!Start("gl-offscreen", m_size, m_size)) GTEST_SKIP() << "EGL cannot start an OpenGL 4.5 core context here";
        ASSERT_TRUE(DeferredRenderSystem::Utility::Create());
        ASSERT_TRUE(xgl::ren::DrawUtility::Create());
        // As the frame does before its overlays and UI: no fog, no distance fade.
        DeferredRenderSystem::SetModeFlag(DeferredRenderSystem::kModeFog | DeferredRenderSystem::kModeFade, false);
        tpm::UseRenderSystem(DeferredRenderSystem::Handle());
        tpm::SetupModelLibrary();
        MountData();
        ASSERT_NE(xgs::controller::System::CreateInstance(), nullptr);
        core.SetDefaultLayer(3);
        ASSERT_TRUE(MakeTarget(color, m_size, m_size, gpu::Format::R8G8B8A8_Unorm));
        gpu::Texture2DDesc desc;
        desc.Width = desc.Height = m_size;
        desc.MipLevels = desc.ArraySize = 1;
        desc.Format = gpu::Format::D24_Unorm_S8_Uint;
        desc.BindFlags = gpu::kBindDepthStencil;
        ASSERT_TRUE(depth.CreateDepthStencil(Dev(), desc, nullptr, nullptr));
    }
    void TearDown() override {
        if (IsSkipped()) return;
        core.Clear();
        xgs::controller::System::DestroyInstance();
        UnmountData();
        color.Release();
        depth.Release();
        tpm::UseRenderSystem({});
        tpm::SetRenderSystemResource({});
        xgl::ren::DrawUtility::Release();
        xgl::ren::DeferredRenderSystem::Release();
        DeviceOn::TearDown();
    }

    // One UI frame (with the input, or none) into the cleared targets; the
    // picture, row by row, four bytes a pixel.
    std::vector<uint8_t> Frame(xgs::UiInput* input = nullptr) {
        namespace gpu = pal::gpu;
        OnRenderThread([&](xgl::gs::Context& context) {
            const xgl::gs::TextureResource* targets[1] = {color.Resource().Get()};
            context.SetRenderTargets(1, targets, depth.Resource().Get());
            gpu::Viewport viewport;
            viewport.Width = viewport.Height = static_cast<float>(m_size);
            context.SetViewport(viewport);
            const float black[1][4] = {{0, 0, 0, 1}};
            context.Clear(1, black, 1.0f, 0, 0x7);
        });
        core.Update(input, 1.0f / 60.0f);
        Dev().WaitIdle();
        std::vector<uint8_t> picture;
        OnRenderThread([&](xgl::gs::Context& context) {
            picture = ReadBack(context, color.Resource()->resource.Get(), m_size * 4, m_size);
            context.SetRenderTargets(0, nullptr, nullptr);
        });
        return picture;
    }

    xgs::ui::SystemCore core;
    xgl::gs::Texture color;
    xgl::gs::Texture depth;

private:
    uint32_t m_size;
};

}  // namespace uiglrig
