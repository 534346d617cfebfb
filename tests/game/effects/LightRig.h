#pragma once
// The lights' test scene: a null device with the deferred renderer and the
// draw utility, the occlusion system, a scene system in a scene, and a
// camera in the scene's cell at the origin looking along +z. A view drawn
// through the occlusion system's commander reports what its lighting step
// received: the point lights of the frame and the spot lights by texture,
// as the real view gathers them from what the culler found visible.
#include <gtest/gtest.h>

#include <vector>

#include "animation_physics/visibility/Commander.h"
#include "animation_physics/visibility/System.h"
#include "framework/scene/FrameLightList.h"
#include "framework/scene/SceneCamera.h"
#include "framework/scene/System.h"
#include "graphics/deferred/DeferredRenderSystem.h"
#include "graphics/deferred/DrawUtility.h"
#include "tests/graphics/deferred/DeferredTestSupport.h"

namespace lightrig {

namespace um = xgs::umbra;
using xgl::ren::DeferredRenderSystem;

// What one view's lighting step received.
struct SeenLights {
    std::vector<xgl::ren::PointLight> points;
    // Spot lights, group by group (one group per projected texture).
    std::vector<std::vector<xgl::ren::SpotLight>> spotGroups;
};

class LightCatcher final : public um::Callback {
public:
    void OnLightingDone(xgl::gs::Context&, const um::RenderSetting& setting) override {
        seen = {};
        if (const DeferredRenderSystem::Resource* r = DeferredRenderSystem::Get())
            for (uint64_t i = 0; i < r->pointLights.Count(); ++i) seen.points.push_back(r->pointLights[i]);
        if (setting.lightList)
            for (const auto& [key, group] : setting.lightList->spotGroups) seen.spotGroups.push_back(group.lights);
    }
    SeenLights seen;
};

class LightRig : public deferredtest::DeviceOn {
protected:
    void SetUp() override {
        ASSERT_TRUE(Start("null"));
        ASSERT_TRUE(DeferredRenderSystem::Utility::Create());
        ASSERT_TRUE(xgl::ren::DrawUtility::Create());
        DeferredRenderSystem::CreateShadowDepth();
        ASSERT_NE(um::System::CreateInstance(), nullptr);
        m_scene = xgs::game::System::CreateInstance();
        m_scene->BeginScene();
        xgs::game::SceneCamera::InitParamBase param;
        param.cell = m_scene->GetCell();
        m_camera = new xgs::game::SceneCamera(param);
        m_cameraHandle = param.self;
        param.self.Reset();
        m_camera->UpdateProjection(xgs::game::ViewRect{0, 0, 64, 64});
        ASSERT_TRUE(MakeTarget(m_color, 64, 64));
        ASSERT_TRUE(MakeTarget(m_second, 64, 64));
        ASSERT_TRUE(DeferredRenderSystem::CreateDepthTexture(m_depth, 64, 64, 1, true));
        for (auto& t : m_gBuffer) ASSERT_TRUE(MakeTarget(t, 64, 64));
        AttachTargets(m_color, m_depth, m_gBuffer);
        um::System::GetInstance()->AddCallback(&m_catcher);
    }
    void TearDown() override {
        Dev().WaitIdle();
        if (um::System* occlusion = um::System::GetInstance()) occlusion->RemoveCallback(&m_catcher);
        m_cameraHandle.Reset();
        if (m_scene) {
            m_scene->EndScene();
            xgs::game::System::DestroyInstance();
        }
        um::System::DestroyInstance();
        DetachTargets();
        for (auto& t : m_gBuffer) t.Release();
        m_color.Release();
        m_second.Release();
        m_depth.Release();
        xgl::ren::DrawUtility::Release();
        DeferredRenderSystem::Release();
        DeviceOn::TearDown();
    }

    // One frame of the scene: the once-per-frame pass and one step.
    void Frame() {
        m_scene->Step(1);
        Dev().WaitIdle();
    }
    // The camera's view drawn as a scene view draws it; what its lighting got.
    SeenLights Draw() {
        um::VisibilityRequest request;
        request.occlusionCamera = &m_camera->Occlusion();
        request.mainCamera = &m_camera->GetOcclusion();
        request.fov = 0.7853982f;
        request.deferred = 1;
        request.lightList = &m_lights;
        request.target = m_second;
        m_catcher.seen = {};
        um::System::GetInstance()->ProcessView(request);
        Dev().WaitIdle();
        return m_catcher.seen;
    }
    // Live objects of type T after a frame took the new ones in.
    template <typename T>
    std::vector<T*> Live() {
        std::vector<T*> out;
        for (xgs::game::SceneObject* object : m_scene->LiveObjects())
            if (auto* typed = dynamic_cast<T*>(object)) out.push_back(typed);
        return out;
    }

    xgs::game::System* m_scene = nullptr;
    xgs::game::SceneCamera* m_camera = nullptr;
    tpk::ut::SmartPtr<xgs::game::SceneCamera> m_cameraHandle;
    xgs::game::FrameLightList m_lights;
    LightCatcher m_catcher;
    xgl::gs::Texture m_color, m_second, m_depth, m_gBuffer[6];
};

}  // namespace lightrig
