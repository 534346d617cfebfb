#pragma once
// Shared set-up of the tests that draw through the scene system's views on
// the OpenGL backend offscreen: the process device with the deferred
// renderer, a scene with the visibility layer's view renderer and one lit
// directional light (shadows off), "app:/" mounted on a temporary folder;
// cameras per view, one frame's finished picture of a view, where a camera
// projects a world point, and colour counts of a picture. Main thread; the
// pictures are RGBA8 rows top down, positions in view pixels.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "animation_physics/visibility/SceneViewRenderer.h"
#include "animation_physics/visibility/StaticModelObject.h"
#include "animation_physics/visibility/System.h"
#include "base/fs/IoPathConverter.h"
#include "base/text/Utf.h"
#include "framework/scene/SceneCamera.h"
#include "framework/scene/System.h"
#include "graphics/deferred/DeferredRenderSystem.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/model/ModelLibrary.h"
#include "tests/graphics/deferred/DeferredTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace sceneviewtest {

// A world matrix that only places.
inline tpk::mt::Matrix Placed(float x, float y, float z) {
    tpk::mt::Matrix m = tpk::mt::kIdentityMatrix;
    m.SetRow(3, {x, y, z, 1.0f});
    return m;
}

// The pixel of the camera's view where it projects a world point.
inline void Project(const xgs::game::SceneCamera& camera, const tpk::mt::Vector& p, int& x, int& y) {
    using tpk::mt::Matrix;
    const xgs::game::ViewRect& rect = camera.GetRect();
    Matrix projection, viewProjection;
    Matrix::PerspectiveFovRH(projection, camera.fov, static_cast<float>(rect.width) / rect.height, camera.zNear,
                             camera.zFar);
    Matrix::Multiply(viewProjection, camera.GetViewMatrix(), projection);
    const tpk::mt::Vector clip = tpk::mt::Vector::Transform({p.x, p.y, p.z, 1.0f}, viewProjection);
    x = static_cast<int>((clip.x / clip.w * 0.5f + 0.5f) * static_cast<float>(rect.width));
    y = static_cast<int>((0.5f - clip.y / clip.w * 0.5f) * static_cast<float>(rect.height));
}

inline const uint8_t* At(const std::vector<uint8_t>& picture, int width, int x, int y) {
    return &picture[(static_cast<size_t>(y) * width + x) * 4];
}

// True when the channel outshines the other two at (x, y).
inline bool Shows(const std::vector<uint8_t>& picture, int width, int x, int y, int channel) {
    const uint8_t* p = At(picture, width, x, y);
    for (int k = 0; k < 3; ++k)
        if (k != channel && p[channel] < 2 * p[k] + 20) return false;
    return true;
}

inline int Count(const std::vector<uint8_t>& picture, int width, int height, int channel) {
    int n = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) n += Shows(picture, width, x, y, channel) ? 1 : 0;
    return n;
}

// A camera of `view` at `world` drawing into `rect`; the scene owns it.
inline xgs::game::SceneCamera* AddCamera(xgs::game::System& scene, uint32_t view, const xgs::game::ViewRect& rect,
                                         const tpk::mt::Matrix& world) {
    scene.GetView(view).requested = rect;
    xgs::game::SceneCamera::InitParamBase param;
    param.viewIndex = view;
    param.world = world;
    param.cell = scene.GetCell();
    auto* camera = new xgs::game::SceneCamera(param);
    scene.RegisterView(param.self);
    return camera;
}

// One frame of the scene; the finished picture of a view (needs a started
// device and its render thread).
inline std::vector<uint8_t> FramePicture(xgs::game::System& scene, uint32_t view) {
    scene.Step(1);
    xgl::gs::Device::Get().WaitIdle();
    std::vector<uint8_t> picture;
    const auto& targets = scene.GetView(view).Targets();
    EXPECT_TRUE(targets);
    if (!targets) return picture;
    const xgl::gs::TextureBase* finished = targets->Texture(xgs::game::SceneView::kComposedTarget);
    deferredtest::RunOnRenderThread([&](xgl::gs::Context& context) {
        picture = deferredtest::ReadBackResource(context, finished->Resource()->resource.Get(), finished->Width() * 4,
                                                 finished->Height());
    });
    return picture;
}

class SceneViewGl : public deferredtest::DeviceOn {
protected:
    // The device, the renderer and the scene; false (the test should skip)
    // when EGL cannot start OpenGL 4.5 here. The null backend always starts.
    bool StartViews(const char* backend = "gl-offscreen") {
        using xgl::ren::DeferredRenderSystem;
        if (!Start(backend)) return false;
        EXPECT_TRUE(DeferredRenderSystem::Utility::Create());
        EXPECT_TRUE(xgl::ren::DrawUtility::Create());
        tpk::fs::IoPathConverter* converter = tpk::fs::IoPathConverter::CreateInstance();
        converter->AddReplacement(u"\\", u"/");
        converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(m_dir.Path() + "/"));
        EXPECT_NE(xgs::umbra::System::CreateInstance(), nullptr);
        m_scene = xgs::game::System::CreateInstance();
        m_renderer = std::make_unique<xgs::umbra::SceneViewRenderer>(Dev());
        m_scene->SetRenderer(m_renderer.get());
        m_scene->BeginScene();
        // Light travelling along +z: the faces the cameras look at are lit.
        DeferredRenderSystem::SetDirectionalLight(0, {0, 0, 1, 0}, {1, 1, 1, 0}, {0, 0, 0, 0});
        DeferredRenderSystem::ShadowOption() = 0;
        m_scene->shadowsEnabled = false;
        m_viewsStarted = true;
        return true;
    }
    // The model library on the renderer, the lit model effect and
    // "app:/boxes.rab" with a red and a green unit box ("Red.mdb",
    // "Green.mdb").
    void UseBoxModels() {
        tpm::UseRenderSystem(xgl::ren::DeferredRenderSystem::Handle());
        tpm::SetupModelLibrary();
        m_modelsInUse = true;
        const std::vector<uint8_t> effect = datakit::WriteLitModelEffect();
        ASSERT_TRUE(m_dir.Write("SHADER/DX11/LIT.TPO", std::string(effect.begin(), effect.end())));
        const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
        const std::vector<uint8_t> archive = datakit::WriteModelArchive(
            {{u"Red.mdb", u"Model", datakit::WriteMdb(datakit::BoxModelSpec(1, 1, 1, red))},
             {u"Green.mdb", u"Model", datakit::WriteMdb(datakit::BoxModelSpec(1, 1, 1, green))}});
        ASSERT_TRUE(m_dir.Write("BOXES.RAB", std::string(archive.begin(), archive.end())));
    }
    // "app:/animated.rab", a red box of half side 0.5 with a three times
    // larger level of detail from 10 on, and the animation-model parameters
    // naming it, which `document` reads from `parameters`.
    void UseAnimatedBox(std::vector<uint8_t>& parameters, tpk::TpoDocument& document) {
        const float red[4] = {1, 0, 0, 1};
        const std::vector<uint8_t> archive = datakit::WriteModelArchive(
            {{u"Small.mdb", u"Model", datakit::WriteMdb(datakit::BoxModelSpec(0.5f, 0.5f, 0.5f, red))},
             {u"Big.mdb", u"Model", datakit::WriteMdb(datakit::BoxModelSpec(1.5f, 1.5f, 1.5f, red))}});
        ASSERT_TRUE(m_dir.Write("ANIMATED.RAB", std::string(archive.begin(), archive.end())));
        using datakit::TpoNode;
        datakit::TpoWriter writer;
        writer.Add(u"animation_model",
                   TpoNode::Array({TpoNode::Array(
                       {TpoNode::String(u"app:/animated.rab"), TpoNode::String(u"Small.mdb"),
                        TpoNode::Array({TpoNode::Array({TpoNode::String(u"Big.mdb"), TpoNode::Float(10)})})})}));
        parameters = writer.Write(datakit::Endian::Little);
        ASSERT_TRUE(document.Attach(parameters.data(), parameters.size()));
    }
    void TearDown() override {
        if (m_viewsStarted) {
            xgl::ren::DeferredRenderSystem::ShadowOption() = 1;
            m_scene->EndScene();
            m_models.clear();
            xgs::game::System::DestroyInstance();
            m_renderer.reset();
            xgs::umbra::System::DestroyInstance();
            if (m_modelsInUse) tpm::UseRenderSystem({});
            xgl::ren::DrawUtility::Release();
            xgl::ren::DeferredRenderSystem::Release();
            tpk::fs::IoPathConverter::DestroyInstance();
        }
        DeviceOn::TearDown();
    }

    // A static model of "app:/boxes.rab" placed in the scene's cell.
    xgs::umbra::StaticModelObject& Model(const char16_t* name, const tpk::mt::Matrix& world) {
        m_models.push_back(std::make_unique<xgs::umbra::StaticModelObject>());
        xgs::umbra::StaticModelObject& model = *m_models.back();
        EXPECT_TRUE(model.Load(u"app:/boxes.rab", name));
        model.Place(m_scene->GetCell(), world);
        return model;
    }
    xgs::game::SceneCamera* Camera(uint32_t view, const xgs::game::ViewRect& rect, const tpk::mt::Matrix& world) {
        return AddCamera(*m_scene, view, rect, world);
    }
    // One frame of the scene; the finished picture of a view.
    std::vector<uint8_t> Frame(uint32_t view) { return FramePicture(*m_scene, view); }

    testsupport::TempDir m_dir;
    xgs::game::System* m_scene = nullptr;
    std::unique_ptr<xgs::umbra::SceneViewRenderer> m_renderer;
    std::vector<std::unique_ptr<xgs::umbra::StaticModelObject>> m_models;

private:
    bool m_viewsStarted = false;
    bool m_modelsInUse = false;
};

}  // namespace sceneviewtest
