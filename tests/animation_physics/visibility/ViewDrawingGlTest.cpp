// Scenes of kit-made models drawn through the scene system's views on the
// OpenGL backend offscreen: each view's camera is fitted, its visible models
// are drawn into the G-buffer by the commander, lit by the deferred
// renderer and post-processed into the view's finished picture, where each
// model shows where its camera projects it. An animated model joins the
// views through the occlusion object the visibility layer gives it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/visibility/SceneViewRenderer.h"
#include "animation_physics/visibility/StaticModelObject.h"
#include "animation_physics/visibility/System.h"
#include "base/fs/IoPathConverter.h"
#include "base/text/Utf.h"
#include "framework/scene/System.h"
#include "graphics/deferred/DeferredRenderSystem.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/model/ModelLibrary.h"
#include "tests/animation_physics/visibility/SceneViewGlSupport.h"
#include "tests/graphics/deferred/DeferredTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/mdb/MdbWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace view_drawing_gl_test {

namespace gpu = pal::gpu;
using tpk::mt::Matrix;
using tpk::mt::Vector;
using xgl::ren::DeferredRenderSystem;
using xgs::game::SceneCamera;
using xgs::game::SceneView;

constexpr int32_t kWidth = 96, kHeight = 64;

Matrix Placed(float x, float y, float z) {
    Matrix m = tpk::mt::kIdentityMatrix;
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

class ViewDrawingGlTest : public deferredtest::DeviceOn {
protected:
    void SetUp() override {
        if (!Start("gl-offscreen")) GTEST_SKIP() << "EGL cannot start an OpenGL 4.5 core context on this machine";
        ASSERT_TRUE(DeferredRenderSystem::Utility::Create());
        ASSERT_TRUE(xgl::ren::DrawUtility::Create());
        tpm::UseRenderSystem(DeferredRenderSystem::Handle());
        tpk::fs::IoPathConverter* converter = tpk::fs::IoPathConverter::CreateInstance();
        converter->AddReplacement(u"\\", u"/");
        converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(m_dir.Path() + "/"));
        tpm::SetupModelLibrary();
        const std::vector<uint8_t> effect = datakit::WriteLitModelEffect();
        ASSERT_TRUE(m_dir.Write("SHADER/DX11/LIT.TPO", std::string(effect.begin(), effect.end())));
        const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
        const std::vector<uint8_t> archive = datakit::WriteModelArchive(
            {{u"Red.mdb", u"Model", datakit::WriteMdb(datakit::BoxModelSpec(1, 1, 1, red))},
             {u"Green.mdb", u"Model", datakit::WriteMdb(datakit::BoxModelSpec(1, 1, 1, green))}});
        ASSERT_TRUE(m_dir.Write("BOXES.RAB", std::string(archive.begin(), archive.end())));
        ASSERT_NE(xgs::umbra::System::CreateInstance(), nullptr);
        m_scene = xgs::game::System::CreateInstance();
        m_renderer = std::make_unique<xgs::umbra::SceneViewRenderer>(Dev());
        m_scene->SetRenderer(m_renderer.get());
        m_scene->BeginScene();
        // Light travelling along +z: the faces the cameras below look at
        // are lit. Shadows are the option's to switch off, as here.
        DeferredRenderSystem::SetDirectionalLight(0, {0, 0, 1, 0}, {1, 1, 1, 0}, {0, 0, 0, 0});
        DeferredRenderSystem::ShadowOption() = 0;
        m_scene->shadowsEnabled = false;
    }
    void TearDown() override {
        if (IsSkipped()) return;
        DeferredRenderSystem::ShadowOption() = 1;
        m_scene->EndScene();
        m_models.clear();
        xgs::game::System::DestroyInstance();
        m_renderer.reset();
        xgs::umbra::System::DestroyInstance();
        tpm::UseRenderSystem({});
        xgl::ren::DrawUtility::Release();
        DeferredRenderSystem::Release();
        tpk::fs::IoPathConverter::DestroyInstance();
        DeviceOn::TearDown();
    }

    xgs::umbra::StaticModelObject& Model(const char16_t* name, const Matrix& world) {
        m_models.push_back(std::make_unique<xgs::umbra::StaticModelObject>());
        xgs::umbra::StaticModelObject& model = *m_models.back();
        EXPECT_TRUE(model.Load(u"app:/boxes.rab", name));
        model.Place(m_scene->GetCell(), world);
        return model;
    }
    SceneCamera* Camera(uint32_t view, const xgs::game::ViewRect& rect, const Matrix& world) {
        return sceneviewgl::AddCamera(*m_scene, view, rect, world);
    }
    // One frame of the scene; the finished picture of a view.
    std::vector<uint8_t> Frame(uint32_t view) { return sceneviewgl::FramePicture(*m_scene, view); }
    static void Project(const SceneCamera& camera, const Vector& p, int& x, int& y) {
        sceneviewgl::Project(camera, p, x, y);
    }
    static const uint8_t* At(const std::vector<uint8_t>& picture, int width, int x, int y) {
        return &picture[(static_cast<size_t>(y) * width + x) * 4];
    }
    static bool Shows(const std::vector<uint8_t>& picture, int width, int x, int y, int channel) {
        const uint8_t* p = At(picture, width, x, y);
        for (int k = 0; k < 3; ++k)
            if (k != channel && p[channel] < 2 * p[k] + 20) return false;
        return true;
    }
    static int Count(const std::vector<uint8_t>& picture, int width, int height, int channel) {
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) n += Shows(picture, width, x, y, channel) ? 1 : 0;
        return n;
    }

    testsupport::TempDir m_dir;
    xgs::game::System* m_scene = nullptr;
    std::unique_ptr<xgs::umbra::SceneViewRenderer> m_renderer;
    std::vector<std::unique_ptr<xgs::umbra::StaticModelObject>> m_models;
};

TEST_F(ViewDrawingGlTest, AModelShowsWhereTheCameraProjectsItAndFollowsTheCamera) {
    Model(u"red.mdb", Placed(0, 0, 0));
    SceneCamera* camera = Camera(0, {0, 0, kWidth, kHeight}, Placed(0, 0, -8));
    m_scene->Step(0);  // the camera joins its view
    struct Case {
        const char* name;
        Vector eye;
    };
    const Case kCases[] = {{"straight ahead", {0, 0, -8, 1}}, {"camera moved up", {0, 2, -8, 1}},
                           {"camera moved sideways", {2.5f, 0, -8, 1}}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        camera->SetWorld(Placed(c.eye.x, c.eye.y, c.eye.z));
        const std::vector<uint8_t> picture = Frame(0);
        ASSERT_EQ(picture.size(), static_cast<size_t>(kWidth) * kHeight * 4);
        int x = 0, y = 0;
        Project(*camera, {0, 0, 0, 1}, x, y);
        EXPECT_TRUE(Shows(picture, kWidth, x, y, 0)) << "at " << x << "," << y;
        // The lit background elsewhere: blue over red.
        const int ox = x < kWidth / 2 ? kWidth - 2 : 1, oy = y < kHeight / 2 ? kHeight - 2 : 1;
        const uint8_t* far = At(picture, kWidth, ox, oy);
        EXPECT_GT(far[2], far[0]);
        EXPECT_GT(Count(picture, kWidth, kHeight, 0), 40);
    }
}

TEST_F(ViewDrawingGlTest, AModelBehindTheCameraOrBeyondItsCullDistanceDrawsNothing) {
    Camera(0, {0, 0, kWidth, kHeight}, Placed(0, 0, -8));
    m_scene->Step(0);
    struct Case {
        const char* name;
        Vector position;
        float cullFar;
    };
    const Case kCases[] = {{"in view", {0, 0, 0, 1}, 1e30f},
                           {"behind the camera", {0, 0, -16, 1}, 1e30f},
                           {"beyond its cull distance", {0, 0, 0, 1}, 5.0f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_models.clear();
        xgs::umbra::StaticModelObject& model = Model(u"red.mdb", Placed(c.position.x, c.position.y, c.position.z));
        model.Library()->SetCullDistance(0.0f, c.cullFar);
        const int red = Count(Frame(0), kWidth, kHeight, 0);
        if (c.cullFar > 1e29f && c.position.z > -8.0f) {
            EXPECT_GT(red, 40);
        } else {
            EXPECT_EQ(red, 0);
        }
    }
}

TEST_F(ViewDrawingGlTest, TwoViewsSideBySideEachShowTheirOwnCamerasPicture) {
    // A red box in front of one camera, a green one in front of the other.
    Model(u"red.mdb", Placed(0, 0, 0));
    Model(u"green.mdb", Placed(40, 0, 0));
    SceneCamera* left = Camera(0, {0, 0, kWidth / 2, kHeight}, Placed(0, 0, -8));
    SceneCamera* right = Camera(1, {kWidth / 2, 0, kWidth / 2, kHeight}, Placed(40, 0, -8));
    m_scene->Step(0);
    m_scene->Step(1);
    Dev().WaitIdle();
    const std::vector<uint8_t> first = Frame(0);
    const std::vector<uint8_t> second = Frame(1);
    const int half = kWidth / 2;
    int x = 0, y = 0;
    Project(*left, {0, 0, 0, 1}, x, y);
    EXPECT_TRUE(Shows(first, half, x, y, 0));
    EXPECT_EQ(Count(first, half, kHeight, 1), 0);
    Project(*right, {40, 0, 0, 1}, x, y);
    EXPECT_TRUE(Shows(second, half, x, y, 1));
    EXPECT_EQ(Count(second, half, kHeight, 0), 0);
}

TEST_F(ViewDrawingGlTest, AnAnimatedModelIsCulledAndDrawnThroughTheViewsWithItsLevelOfDetail) {
    // A small box with a three times larger level of detail from 10 on.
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
    std::vector<uint8_t> parameters = writer.Write(datakit::Endian::Little);
    tpk::TpoDocument document;
    ASSERT_TRUE(document.Attach(parameters.data(), parameters.size()));

    // The layer's install hands the animation library its occlusion objects.
    xgs::umbra::Install();
    SceneCamera* camera = Camera(0, {0, 0, kWidth, kHeight}, Placed(0, 0, -8));
    m_scene->Step(0);
    auto model = std::make_unique<AnimationModel>();
    ASSERT_TRUE(model->CreateFromParameter(Placed(0, 0, 0), document, u"animation_model",
                                           AnimationModel::kFlagOcclusion));
    auto* object = dynamic_cast<xgs::umbra::Object*>(model->GetOcclusion());
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->Bitmask(), xgs::umbra::Object::kOpaqueBit | xgs::umbra::Object::kTranslucentBit |
                                     xgs::umbra::Object::kShadowBit);
    struct Case {
        const char* name;
        float eyeZ;
        bool seen;
    };
    const Case kCases[] = {{"near: the main model", -8, true},
                           {"beyond 10: the larger level of detail", -14, true},
                           {"behind the camera", 8, false}};
    int nearRed = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        camera->SetWorld(Placed(0, 0, c.eyeZ));
        model->UpdateTransform();  // rolls what the last frame drew
        const std::vector<uint8_t> picture = Frame(0);
        const int red = Count(picture, kWidth, kHeight, 0);
        EXPECT_EQ(model->drawnThisFrame, c.seen ? 1 : 0);
        if (!c.seen) {
            EXPECT_EQ(red, 0);
            continue;
        }
        EXPECT_FLOAT_EQ(model->nearestThisFrame, c.eyeZ * c.eyeZ);
        int x = 0, y = 0;
        Project(*camera, {0, 0, 0, 1}, x, y);
        EXPECT_TRUE(Shows(picture, kWidth, x, y, 0));
        // Seen from farther, the larger level of detail covers more pixels
        // than the small box did from nearer.
        if (c.eyeZ == -8) nearRed = red;
        else EXPECT_GT(red, nearRed * 2);
    }
    // The owner's hide and show reach every view.
    camera->SetWorld(Placed(0, 0, -8));
    model->GetOcclusion()->SetShown(false);
    model->UpdateTransform();
    EXPECT_EQ(Count(Frame(0), kWidth, kHeight, 0), 0);
    EXPECT_EQ(model->drawnThisFrame, 0);
    model->GetOcclusion()->SetShown(true);
    EXPECT_EQ(Count(Frame(0), kWidth, kHeight, 0), nearRed);
    model.reset();
    xgs::umbra::Uninstall();
    EXPECT_EQ(xgl::anm::GetModelOcclusionFactory(), nullptr);
}

}  // namespace view_drawing_gl_test
