// The three effect objects drawn through a scene camera's view on the
// OpenGL backend offscreen: each shows in the finished picture where the
// camera projects it, with a texture loaded by name through the texture
// cache, and is gone once its particles have died.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "animation_physics/visibility/SceneViewRenderer.h"
#include "animation_physics/visibility/System.h"
#include "base/fs/IoPathConverter.h"
#include "base/text/Utf.h"
#include "framework/scene/System.h"
#include "game/effects/EffectGenUtil.h"
#include "game/effects/EffectLimitter.h"
#include "game/effects/LineParticleObject.h"
#include "game/effects/LineStripObject.h"
#include "game/effects/ParticleObject.h"
#include "graphics/deferred/DeferredRenderSystem.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/model/ModelLibrary.h"
#include "tests/graphics/deferred/DeferredTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/dds/DdsWriter.h"
#include "tools/datakit/mdb/MdbWriter.h"

namespace effects_gl_test {

using tpk::mt::Matrix;
using tpk::mt::Vector;
using xgl::ren::DeferredRenderSystem;
using xgs::game::SceneCamera;
using xgs::game::SceneView;

constexpr int32_t kWidth = 96, kHeight = 64;

Matrix Placed(float x, float y, float z) {
    Matrix m = tpk::mt::kIdentityMatrix;
    m.SetRow(3, {x, y, z, 1.0f});
    return m;
}

class EffectsGlTest : public deferredtest::DeviceOn {
protected:
    void SetUp() override {
        if (!Start("gl-offscreen")) GTEST_SKIP() << "EGL cannot start an OpenGL 4.5 core context on this machine";
        ASSERT_TRUE(DeferredRenderSystem::Utility::Create());
        ASSERT_TRUE(xgl::ren::DrawUtility::Create());
        tpk::fs::IoPathConverter* converter = tpk::fs::IoPathConverter::CreateInstance();
        converter->AddReplacement(u"\\", u"/");
        converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(m_dir.Path() + "/"));
        // An opaque white texture: the effects show their own colours.
        datakit::DdsSpec white;
        white.width = white.height = 4;
        std::vector<uint8_t> dds = datakit::WriteDds(white);
        std::fill(dds.begin() + 128, dds.end(), uint8_t{0xFF});
        ASSERT_TRUE(m_dir.Write("EFFECT/WHITE.DDS", std::string(dds.begin(), dds.end())));
        // The effect utility's archive with the same white under the blood and
        // smoke names.
        tpm::SetupModelLibrary();
        const std::vector<uint8_t> archive = datakit::WriteModelArchive({{u"煙_01.dds", u"Texture", dds},
                                                                         {u"火炎_01.dds", u"Texture", dds},
                                                                         {u"血飛沫_01.dds", u"Texture", dds},
                                                                         {u"BloodSplash_01.dds", u"Texture", dds}});
        ASSERT_TRUE(m_dir.Write("EFFECT/BASIC.RAB", std::string(archive.begin(), archive.end())));
        ASSERT_NE(xgs::umbra::System::CreateInstance(), nullptr);
        m_scene = xgs::game::System::CreateInstance();
        m_renderer = std::make_unique<xgs::umbra::SceneViewRenderer>(Dev());
        m_scene->SetRenderer(m_renderer.get());
        m_scene->BeginScene();
        DeferredRenderSystem::SetDirectionalLight(0, {0, 0, 1, 0}, {1, 1, 1, 0}, {0, 0, 0, 0});
        DeferredRenderSystem::ShadowOption() = 0;
        m_scene->shadowsEnabled = false;
    }
    void TearDown() override {
        if (IsSkipped()) return;
        EffectGenUtil::DestroyInstance();
        DeferredRenderSystem::ShadowOption() = 1;
        m_scene->EndScene();
        xgs::game::System::DestroyInstance();
        m_renderer.reset();
        xgs::umbra::System::DestroyInstance();
        xgl::ren::DrawUtility::Release();
        DeferredRenderSystem::Release();
        tpk::fs::IoPathConverter::DestroyInstance();
        DeviceOn::TearDown();
    }

    SceneCamera* Camera(const Matrix& world) {
        m_scene->GetView(0).requested = {0, 0, kWidth, kHeight};
        SceneCamera::InitParamBase param;
        param.viewIndex = 0;
        param.world = world;
        param.cell = m_scene->GetCell();
        auto* camera = new SceneCamera(param);
        m_scene->RegisterView(param.self);
        return camera;
    }
    std::vector<uint8_t> Frame() {
        m_scene->Step(1);
        Dev().WaitIdle();
        std::vector<uint8_t> picture;
        const auto& targets = m_scene->GetView(0).Targets();
        EXPECT_TRUE(targets);
        if (!targets) return picture;
        const xgl::gs::TextureBase* finished = targets->Texture(SceneView::kComposedTarget);
        OnRenderThread([&](xgl::gs::Context& context) {
            picture = ReadBack(context, finished->Resource()->resource.Get(), finished->Width() * 4,
                               finished->Height());
        });
        return picture;
    }
    static void Project(const SceneCamera& camera, const Vector& p, int& x, int& y) {
        const xgs::game::ViewRect& rect = camera.GetRect();
        Matrix projection, viewProjection;
        Matrix::PerspectiveFovRH(projection, camera.fov, static_cast<float>(rect.width) / rect.height, camera.zNear,
                                 camera.zFar);
        Matrix::Multiply(viewProjection, camera.GetViewMatrix(), projection);
        const Vector clip = Vector::Transform({p.x, p.y, p.z, 1.0f}, viewProjection);
        x = static_cast<int>((clip.x / clip.w * 0.5f + 0.5f) * static_cast<float>(rect.width));
        y = static_cast<int>((0.5f - clip.y / clip.w * 0.5f) * static_cast<float>(rect.height));
    }
    // True when the channel outshines the other two at (x, y).
    static bool Shows(const std::vector<uint8_t>& picture, int x, int y, int channel) {
        const uint8_t* p = &picture[(static_cast<size_t>(y) * kWidth + x) * 4];
        for (int k = 0; k < 3; ++k)
            if (k != channel && p[channel] < 2 * p[k] + 20) return false;
        return true;
    }

    testsupport::TempDir m_dir;
    xgs::game::System* m_scene = nullptr;
    std::unique_ptr<xgs::umbra::SceneViewRenderer> m_renderer;
};

TEST_F(EffectsGlTest, ParticleLineParticleAndStripShowWhereProjectedAndGoWhenTheyDie) {
    SceneCamera* camera = Camera(Placed(0, 0, -8));
    m_scene->Step(0);
    constexpr uint32_t kLife = 3;
    const Vector kRed{1.0f, 0.0f, 0.0f, 1.0f}, kGreen{0.0f, 1.0f, 0.0f, 1.0f};
    // A red billboard on the left.
    ParticleObject::InitParam particle;
    particle.m_initial_count = 1;
    particle.m_life_min = particle.m_life_max = kLife;
    particle.m_speed_min = particle.m_speed_max = 0.0f;
    particle.m_size_min = particle.m_size_max = 0.8f;
    particle.m_color_start_a = particle.m_color_start_b = particle.m_color_end = kRed;
    particle.m_position = {-2.5f, 0.0f, 0.0f, 1.0f};
    particle.m_texture_name = u"app:/effect/white.dds";
    ASSERT_NE(CreateParticleObject(*m_scene, nullptr, particle), nullptr);
    // A green vertical spark in the middle, its tail held at the birth point.
    LineParticleObject::InitParam line;
    line.m_initial_count = 1;
    line.m_tail_mode = 1;
    line.m_life_min = line.m_life_max = kLife;
    line.m_cone_angle_min = line.m_cone_angle_max = 0.0f;
    line.m_speed_min = line.m_speed_max = 1.2f;
    line.m_width_min = line.m_width_max = 0.3f;
    line.m_color_start = line.m_color_end = kGreen;
    line.m_position = {0.0f, -1.0f, 0.0f, 1.0f};
    line.m_texture_name = u"app:/effect/white.dds";
    ASSERT_NE(CreateLineParticleObject(*m_scene, nullptr, line), nullptr);
    // A red horizontal strip of two points on the right, placed by its matrix.
    LineStripObject::InitParam strip;
    strip.m_initial_count = 2;
    strip.m_life_min = strip.m_life_max = kLife;
    strip.m_speed_min = strip.m_speed_max = 0.0f;
    strip.m_width_min = strip.m_width_max = 0.3f;
    strip.m_color_start = strip.m_color_end = kRed;
    strip.m_texture_name = u"app:/effect/white.dds";
    const Matrix stripWorld = Placed(2.5f, 0.0f, 0.0f);
    LineStripObject* trail = CreateLineStripObject(*m_scene, &stripWorld, strip);
    ASSERT_NE(trail, nullptr);
    trail->GetCore().Emit({-0.8f, 0.0f, 0.0f, 1.0f}, {0, 1, 0, 1}, 1);
    trail->GetCore().Emit({0.8f, 0.0f, 0.0f, 1.0f}, {0, 1, 0, 1}, 1);

    struct Spot {
        const char* name;
        Vector at;
        int channel;
    };
    const Spot kSpots[] = {{"particle", {-2.5f, 0.0f, 0.0f, 1.0f}, 0},
                           {"line particle", {0.0f, 0.0f, 0.0f, 1.0f}, 1},
                           {"strip", {2.5f, 0.0f, 0.0f, 1.0f}, 0}};
    // The spark has no length until its first step: the second frame shows
    // all three, each one step older.
    Frame();
    const std::vector<uint8_t> shown = Frame();
    ASSERT_EQ(shown.size(), static_cast<size_t>(kWidth) * kHeight * 4);
    for (const Spot& s : kSpots) {
        SCOPED_TRACE(s.name);
        int x = 0, y = 0;
        Project(*camera, s.at, x, y);
        EXPECT_TRUE(Shows(shown, x, y, s.channel)) << "at " << x << "," << y;
    }
    // Between the effects nothing of theirs shows.
    int x = 0, y = 0;
    Project(*camera, {-1.25f, 1.5f, 0.0f, 1.0f}, x, y);
    EXPECT_FALSE(Shows(shown, x, y, 0));
    EXPECT_FALSE(Shows(shown, x, y, 1));

    std::vector<uint8_t> gone;
    for (uint32_t i = 0; i < kLife + 2; ++i) gone = Frame();
    for (const Spot& s : kSpots) {
        SCOPED_TRACE(s.name);
        Project(*camera, s.at, x, y);
        EXPECT_FALSE(Shows(gone, x, y, s.channel)) << "at " << x << "," << y;
    }
    EXPECT_EQ(EffectLimitterBase::Counter(1), 0u);
}

// The effect utility's spawns drawn: a green-blooded splash on the left and
// a smoke column on the right, each showing where the camera projects it.
TEST_F(EffectsGlTest, BloodSplashAndSmokeColumnShow) {
    SceneCamera* camera = Camera(Placed(0, 0, -8));
    m_scene->Step(0);
    EffectGenUtil* util = EffectGenUtil::CreateInstance();
    ASSERT_NE(util, nullptr);
    const Vector blood{-2.5f, 0.0f, 0.0f, 1.0f}, smoke{3.0f, -1.0f, 0.0f, 1.0f};
    int x = 0, y = 0;
    Project(*camera, blood, x, y);
    const std::vector<uint8_t> before = Frame();
    ASSERT_EQ(before.size(), static_cast<size_t>(kWidth) * kHeight * 4);
    EXPECT_FALSE(Shows(before, x, y, 1));
    util->SpawnBloodSplash(blood, {0, 0, -1, 1}, {0.1f, 1.0f, 0.1f, 1.0f}, 1.0f, 0.2f);
    util->SpawnSmoke(smoke, {0, 1, 0, 1}, 0.04f);
    Frame();
    const std::vector<uint8_t> shown = Frame();
    ASSERT_EQ(shown.size(), before.size());
    // Drops and streaks lit from other angles shade the blot: most of the
    // square around its centre is greener than the sky's blue and red.
    int green = 0;
    for (int dy = -4; dy <= 4; ++dy) {
        for (int dx = -4; dx <= 4; ++dx) {
            const uint8_t* p = &shown[(static_cast<size_t>(y + dy) * kWidth + x + dx) * 4];
            green += p[1] > p[0] + 20 && p[1] > p[2] + 20 ? 1 : 0;
        }
    }
    EXPECT_GT(green, 40) << "blood at " << x << "," << y;
    // Grey smoke darkens the sky above its source, fiery smoke brightens it.
    Project(*camera, {smoke.x, smoke.y + 0.5f, smoke.z, 1.0f}, x, y);
    const size_t at = (static_cast<size_t>(y) * kWidth + x) * 4;
    int change = 0;
    for (int k = 0; k < 3; ++k) change += std::abs(shown[at + k] - before[at + k]);
    EXPECT_GT(change, 60) << "smoke at " << x << "," << y;
}

}  // namespace effects_gl_test
