// A SolidBullet01 created by class name crosses a scene camera's view on the
// OpenGL backend offscreen: its glowing head shows where the camera projects
// the bullet, its tracer reaches back over the last step's flight beyond the
// head's billboards, and nothing of it shows ahead of the head. The two
// textures come from an effect archive written by the data kit and read
// through the effect utility.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "animation_physics/physics/CollisionFilter.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "animation_physics/visibility/SceneViewRenderer.h"
#include "animation_physics/visibility/System.h"
#include "base/fs/IoPathConverter.h"
#include "base/text/Utf.h"
#include "framework/scene/SceneCamera.h"
#include "framework/scene/System.h"
#include "game/bullets/BulletMtSystem.h"
#include "game/bullets/SolidBullet01.h"
#include "game/effects/EffectGenUtil.h"
#include "game/objects/GameObjectStartup.h"
#include "game/objects/SceneObjectFactories.h"
#include "game/objects/TeamManager.h"
#include "graphics/deferred/DeferredRenderSystem.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/model/ModelLibrary.h"
#include "tests/animation_physics/visibility/SceneViewTestSupport.h"
#include "tests/game/bullets/BulletRig.h"
#include "tests/graphics/deferred/DeferredTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/dds/DdsWriter.h"
#include "tools/datakit/mdb/MdbWriter.h"

namespace solid_bullet_gl_test {

using tpk::mt::Matrix;
using tpk::mt::Vector;
using xgl::ren::DeferredRenderSystem;
using xgs::game::SceneCamera;
using xgs::game::SceneView;

constexpr int32_t kWidth = 96, kHeight = 64;

class SolidBulletGlTest : public deferredtest::DeviceOn, public bullettest::BulletWorld {
protected:
    void SetUp() override {
        if (!Start("gl-offscreen")) GTEST_SKIP() << "EGL cannot start an OpenGL 4.5 core context on this machine";
        ASSERT_TRUE(DeferredRenderSystem::Utility::Create());
        ASSERT_TRUE(xgl::ren::DrawUtility::Create());
        tpk::fs::IoPathConverter* converter = tpk::fs::IoPathConverter::CreateInstance();
        converter->AddReplacement(u"\\", u"/");
        converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(m_dir.Path() + "/"));
        tpm::SetupModelLibrary();
        // Opaque white textures: the bullet shows its own colour.
        datakit::DdsSpec white;
        white.width = white.height = 4;
        std::vector<uint8_t> dds = datakit::WriteDds(white);
        std::fill(dds.begin() + 128, dds.end(), uint8_t{0xFF});
        const std::vector<uint8_t> basic = datakit::WriteModelArchive(
            {{u"Particle3_k.dds", u"Texture", dds}, {u"マズルフラッシュ01.dds", u"Texture", dds}});
        ASSERT_TRUE(m_dir.Write("EFFECT/BASIC.RAB", std::string(basic.begin(), basic.end())));
        const std::vector<uint8_t> light = datakit::WriteModelArchive({});
        ASSERT_TRUE(m_dir.Write("EFFECT/LIGHT.RAB", std::string(light.begin(), light.end())));
        ASSERT_NE(EffectGenUtil::CreateInstance(), nullptr);

        ASSERT_NE(xgs::umbra::System::CreateInstance(), nullptr);
        StartWorld(0);
        RegisterSceneObjectFactories(*m_scene);
        m_renderer = std::make_unique<xgs::umbra::SceneViewRenderer>(Dev());
        m_scene->SetRenderer(m_renderer.get());
        m_scene->BeginScene();
        DeferredRenderSystem::SetDirectionalLight(0, {0, 0, 1, 0}, {1, 1, 1, 0}, {0, 0, 0, 0});
        DeferredRenderSystem::ShadowOption() = 0;
        m_scene->shadowsEnabled = false;
    }
    void TearDown() override {
        if (IsSkipped()) return;
        DeferredRenderSystem::ShadowOption() = 1;
        m_scene->EndScene();
        StopWorld();
        m_renderer.reset();
        xgs::umbra::System::DestroyInstance();
        EffectGenUtil::DestroyInstance();
        xgl::ren::DrawUtility::Release();
        DeferredRenderSystem::Release();
        tpk::fs::IoPathConverter::DestroyInstance();
        DeviceOn::TearDown();
    }
    SceneCamera* Camera(const Matrix& world) {
        return sceneviewtest::AddCamera(*m_scene, 0, {0, 0, kWidth, kHeight}, world);
    }
    std::vector<uint8_t> Frame() { return sceneviewtest::FramePicture(*m_scene, 0); }
    // True when the red channel at (x, y) rises well above the picture's
    // top-left corner, which shows only the background; the bullet adds red.
    static bool Red(const std::vector<uint8_t>& picture, int x, int y) {
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return false;
        const uint8_t* p = &picture[(static_cast<size_t>(y) * kWidth + x) * 4];
        return p[0] >= picture[0] + 60 && p[1] < picture[1] + 30;
    }

    testsupport::TempDir m_dir;
    std::unique_ptr<xgs::umbra::SceneViewRenderer> m_renderer;
};

TEST_F(SolidBulletGlTest, ABulletCrossingTheViewDrawsItsHeadAndItsTracer) {
    SceneCamera* camera = Camera([] {
        Matrix m = tpk::mt::kIdentityMatrix;
        m.SetRow(3, {0.0f, 0.0f, -14.0f, 1.0f});
        return m;
    }());
    m_scene->Step(0);
    Dev().WaitIdle();  // the next frame writes the camera the render thread still reads for this one
    // Along +x through the camera's view, 6 units a step; no world to hit.
    BulletBase::InitParam param;
    param.m_speed = 6.0f;
    param.m_size = 1.2f;
    param.m_alive_time = 60;
    param.m_color = {1.0f, 0.0f, 0.0f, 1.0f};
    Matrix launch;
    Matrix::FromDirection(launch, {1.0f, 0.0f, 0.0f, 0.0f});
    launch.SetRow(3, {-12.0f, 0.0f, 0.0f, 1.0f});
    auto* bullet = dynamic_cast<SolidBullet01*>(
        m_scene->CreateSceneObject(&launch, m_scene->GetSceneObjectFactory(u"SolidBullet01"), param));
    ASSERT_NE(bullet, nullptr);
    const xgs::game::SceneObjectHandle keep = bullet->LockSelf();
    Frame();
    Frame();
    const std::vector<uint8_t> shown = Frame();
    ASSERT_EQ(shown.size(), static_cast<size_t>(kWidth) * kHeight * 4);
    // What was drawn: the placement of this frame's SafeUpdate.
    const Vector head = bullet->DrawWorld().GetRow(3);
    ASSERT_NEAR(bullet->Length(), 6.0f, 1e-3f);
    struct Spot {
        const char* name;
        float dx;  // along the flight from the head
        bool red;
    };
    const Spot kSpots[] = {
        {"the head", 0.0f, true},
        {"the tracer beyond the last billboard", -4.5f, true},
        {"nothing ahead of the head", 2.5f, false},
        {"nothing beyond the tracer's end", -7.5f, false},
    };
    for (const Spot& s : kSpots) {
        SCOPED_TRACE(s.name);
        int x = 0, y = 0;
        sceneviewtest::Project(*camera, {head.x + s.dx, head.y, head.z, 1.0f}, x, y);
        ASSERT_TRUE(x >= 0 && x < kWidth && y >= 0 && y < kHeight) << x << "," << y;
        EXPECT_EQ(Red(shown, x, y), s.red) << "at " << x << "," << y;
    }
}

}  // namespace solid_bullet_gl_test
