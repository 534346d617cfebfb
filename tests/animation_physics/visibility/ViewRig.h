#pragma once
// A view to draw through the occlusion system on the null backend: the
// device with the deferred renderer, the draw utility and the shadow depth,
// the occlusion system, 64 x 64 colour, depth and G-buffer targets attached,
// and a scene camera at the origin looking along +z (45 degrees, a square
// view) in the cell the test gives. Test thread only.
#include <gtest/gtest.h>

#include "animation_physics/visibility/Commander.h"
#include "animation_physics/visibility/System.h"
#include "framework/scene/FrameLightList.h"
#include "framework/scene/SceneCamera.h"
#include "graphics/deferred/DeferredRenderSystem.h"
#include "graphics/deferred/DrawUtility.h"
#include "tests/graphics/deferred/DeferredTestSupport.h"

namespace viewrig {

class ViewRig : public deferredtest::DeviceOn {
protected:
    // The device, renderers, occlusion system and targets; no camera yet.
    void StartView() {
        ASSERT_TRUE(Start("null"));
        ASSERT_TRUE(xgl::ren::DeferredRenderSystem::Utility::Create());
        ASSERT_TRUE(xgl::ren::DrawUtility::Create());
        xgl::ren::DeferredRenderSystem::CreateShadowDepth();
        ASSERT_NE(xgs::umbra::System::CreateInstance(), nullptr);
        ASSERT_TRUE(MakeTarget(m_color, 64, 64));
        ASSERT_TRUE(MakeTarget(m_second, 64, 64));
        ASSERT_TRUE(xgl::ren::DeferredRenderSystem::CreateDepthTexture(m_depth, 64, 64, 1, true));
        for (auto& t : m_gBuffer) ASSERT_TRUE(MakeTarget(t, 64, 64));
        AttachTargets(m_color, m_depth, m_gBuffer);
    }
    // The camera in `cell`; its projection is set by the caller, after
    // whatever the projection depends on (cascades, the sun).
    void MakeCamera(const tpk::ut::SmartPtr<xgs::game::OcclusionCell>& cell) {
        xgs::game::SceneCamera::InitParamBase param;
        param.cell = cell;
        m_camera = new xgs::game::SceneCamera(param);
        m_cameraHandle = param.self;
        param.self.Reset();
    }
    // After the camera goes, what the test's scene holds may go
    // (ReleaseScene), then the occlusion system, the targets and the device.
    void TearDown() override {
        Dev().WaitIdle();
        m_cameraHandle.Reset();
        ReleaseScene();
        xgs::umbra::System::DestroyInstance();
        DetachTargets();
        for (auto& t : m_gBuffer) t.Release();
        m_color.Release();
        m_second.Release();
        m_depth.Release();
        xgl::ren::DrawUtility::Release();
        xgl::ren::DeferredRenderSystem::Release();
        DeviceOn::TearDown();
    }
    virtual void ReleaseScene() {}

    // The camera's main view, drawn into the second target.
    xgs::umbra::VisibilityRequest MainRequest(uint8_t deferred = 1) {
        xgs::umbra::VisibilityRequest request;
        request.occlusionCamera = &m_camera->Occlusion();
        request.mainCamera = &m_camera->GetOcclusion();
        request.fov = 0.7853982f;
        request.deferred = deferred;
        request.lightList = &m_lights;
        request.target = m_second;
        return request;
    }

    xgs::game::SceneCamera* m_camera = nullptr;
    tpk::ut::SmartPtr<xgs::game::SceneCamera> m_cameraHandle;
    xgs::game::FrameLightList m_lights;
    xgl::gs::Texture m_color, m_second, m_depth, m_gBuffer[6];
};

}  // namespace viewrig
