#pragma once
// A UI system core of its own over the null GPU backend's process device,
// with the deferred renderer, the draw utility and the model library, so
// that UI objects update on the test's thread and draw on the render thread
// as in the game. Begin starts it at a display size; Stop ends it (another
// size may begin after); Frame runs one update of 1/60 s and waits for its
// draws.
#include <gtest/gtest.h>

#include <memory>

#include "framework/input/ControllerSystem.h"
#include "graphics/deferred/DeferredRenderSystem.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/model/ModelLibrary.h"
#include "tests/graphics/deferred/DeferredTestSupport.h"
#include "ui/framework/SystemCore.h"

namespace uidrawrig {

class UiDrawTest : public deferredtest::DeviceOn {
protected:
    void TearDown() override { Stop(); }
    void Begin(uint32_t width, uint32_t height) {
        ASSERT_TRUE(Start("null", width, height));
        m_deviceOn = true;
        ASSERT_TRUE(xgl::ren::DeferredRenderSystem::Utility::Create());
        ASSERT_TRUE(xgl::ren::DrawUtility::Create());
        tpm::UseRenderSystem(xgl::ren::DeferredRenderSystem::Handle());
        tpm::SetupModelLibrary();
        ASSERT_NE(xgs::controller::System::CreateInstance(), nullptr);
        core = std::make_unique<xgs::ui::SystemCore>();
        core->SetDefaultLayer(3);
    }
    // Everything Begin made, so that another size can begin.
    void Stop() {
        if (core) {
            core.reset();
            xgs::controller::System::DestroyInstance();
        }
        if (!m_deviceOn) return;
        m_deviceOn = false;
        tpm::UseRenderSystem({});
        tpm::SetRenderSystemResource({});
        xgl::ren::DrawUtility::Release();
        xgl::ren::DeferredRenderSystem::Release();
        DeviceOn::TearDown();
    }
    void Frame(xgs::UiInput* input = nullptr) {
        core->Update(input, 1.0f / 60.0f);
        Dev().WaitIdle();
    }
    template <typename X>
    X* Make(typename X::InitParam& param, xgs::ui::ObjectWeak* keep) {
        *keep = core->Create<X>(param);
        return dynamic_cast<X*>(keep->Lock().Get());
    }

    std::unique_ptr<xgs::ui::SystemCore> core;

private:
    bool m_deviceOn = false;
};

}  // namespace uidrawrig
