// What the flashes and cases hand the renderer. On the null device: the
// lights the flashes add in the light phase (the spike flashes every frame,
// the laser flash only in the frame after its first step). On the OpenGL
// backend offscreen: a MuzzleFlash01 made by name at a muzzle above a dimly
// lit grey wall shows its red ribbon against the background where the camera
// projects the muzzle, and lights the wall below while it lives; once it is
// gone both are as before. A shell case shows its brass model.
#include <gtest/gtest.h>

#include <cmath>

#include "base/math/Random.h"
#include "game/bullets/MuzzleFlash01.h"
#include "game/bullets/MuzzleFlashParticles.h"
#include "tests/animation_physics/visibility/SceneViewTestSupport.h"
#include "tests/game/bullets/MuzzleRig.h"
#include "tests/game/bullets/SolidRig.h"

namespace muzzle_draw_test {

using datakit::TpoNode;
using muzzletest::Matrix;
using muzzletest::Vector;
using xgl::ren::DeferredRenderSystem;

TpoNode DrawFloats(std::initializer_list<float> values) {
    std::vector<TpoNode> out;
    for (float v : values) out.push_back(TpoNode::Float(v));
    return TpoNode::Array(out);
}

class MuzzleDrawScene : public muzzletest::MuzzleScene {
protected:
    template <typename T>
    T* Flash(const char16_t* name, const TpoNode& node, const Matrix* muzzle) {
        const bullettest::ParamNode custom(node);
        MuzzleFlashBase::InitParam record;
        record.followMatrix = muzzle;
        record.customParameter = custom.Get();
        return dynamic_cast<T*>(m_scene->CreateSceneObject(muzzle, m_scene->GetSceneObjectFactory(name), record));
    }
    // The point lights the object adds in the light phase, on the render thread.
    std::vector<xgl::ren::PointLight> LightsOf(xgs::umbra::Object& object) {
        std::vector<xgl::ren::PointLight> lights;
        deferredtest::RunOnRenderThread([&](xgl::gs::Context& context) {
            DeferredRenderSystem::ClearPointLights();
            object.Render(context, xgs::umbra::kPhaseOpaque, xgs::umbra::RenderSetting{});
            const auto& list = DeferredRenderSystem::Get()->pointLights;
            for (uint64_t i = 0; i < list.Count(); ++i) lights.push_back(list[i]);
            DeferredRenderSystem::ClearPointLights();
        });
        return lights;
    }
};

class MuzzleLightTest : public MuzzleDrawScene {
protected:
    void SetUp() override { ASSERT_TRUE(StartScene("null")); }
};

TEST_F(MuzzleLightTest, SpikeFlashesLightEveryFrameOfTheirLife) {
    struct Case {
        const char16_t* kind;
        float r, g, value;
    };
    const Case kCases[] = {{u"MuzzleFlash01", 1.0f, 1.0f, 0.0f}, {u"MuzzleFlash02", 0.4f, 0.25f, 0.2f}};
    Matrix muzzle = sceneviewtest::Placed(1, 2, 3);
    for (const Case& c : kCases) {
        SCOPED_TRACE(&c - kCases);
        const TpoNode node = TpoNode::Array({TpoNode::String(u"マズルフラッシュ01.dds"), TpoNode::Float(1.0f),
                                             TpoNode::Float(0.1f), TpoNode::Float(0.0f), TpoNode::Int(3),
                                             TpoNode::Float(0.5f), TpoNode::Float(0.05f), TpoNode::Int(0),
                                             DrawFloats({0.8f, 0.5f, 0.2f, 1.0f}), TpoNode::Float(0.0f)});
        auto* flash = Flash<MuzzleFlash01>(c.kind, node, &muzzle);
        ASSERT_NE(flash, nullptr);
        const auto keep = flash->LockSelf();
        for (int frame = 1; frame <= 4; ++frame) {
            m_scene->Step(1);
            const auto lights = LightsOf(*flash);
            ASSERT_EQ(lights.size(), 1u) << "frame " << frame;
            EXPECT_EQ(lights[0].position[2], 3.0f);
            EXPECT_EQ(lights[0].radius, 5.0f);
            EXPECT_FLOAT_EQ(lights[0].color[0], c.r);
            EXPECT_FLOAT_EQ(lights[0].color[1], c.g);
            EXPECT_EQ(lights[0].smooth, c.value);
        }
        EXPECT_TRUE(flash->IsRemoving());
    }
}

TEST_F(MuzzleLightTest, TheLaserFlashLightsOnlyTheFrameAfterItsFirstStep) {
    Matrix muzzle = sceneviewtest::Placed(0, 1, 0);
    const TpoNode node =
        TpoNode::Array({TpoNode::String(u"Particle3_k.dds"), TpoNode::Float(0.3f), DrawFloats({0.2f, 0.6f, 1.0f})});
    auto* flash = Flash<LaserMuzzleFlash01>(u"LaserMuzzleFlash01", node, &muzzle);
    ASSERT_NE(flash, nullptr);
    const auto keep = flash->LockSelf();
    for (int frame = 1; frame <= 4; ++frame) {
        m_scene->Step(1);
        const auto lights = LightsOf(*flash);
        ASSERT_EQ(lights.size(), frame == 2 ? 1u : 0u) << "frame " << frame;
        if (frame == 2) {
            EXPECT_FLOAT_EQ(lights[0].color[2], 1.0f);
            EXPECT_EQ(lights[0].smooth, 0.2f);
            EXPECT_EQ(lights[0].position[1], 1.0f);
        }
    }
}

class MuzzleGlTest : public MuzzleDrawScene {
protected:
    void SetUp() override {
        if (!StartScene("gl-offscreen")) GTEST_SKIP() << "EGL cannot start an OpenGL 4.5 core context on this machine";
        // A dim light along +z: the wall the camera looks at is dark grey.
        DeferredRenderSystem::SetDirectionalLight(0, {0, 0, 1, 0}, {0.15f, 0.15f, 0.15f, 0}, {0, 0, 0, 0});
        DeferredRenderSystem::SetAmbient({0.05f, 0.05f, 0.05f, 0});
    }
    static constexpr int32_t kWidth = 96, kHeight = 64;
    std::vector<uint8_t> Frame() { return sceneviewtest::FramePicture(*m_scene, 0); }
    static const uint8_t* Pixel(const std::vector<uint8_t>& picture, int x, int y) {
        return sceneviewtest::At(picture, kWidth, x, y);
    }
    // A view 0.4 in front of the origin, lit from behind the camera; `empty`
    // is its picture before anything is ejected.
    xgs::game::SceneCamera* CaseView(std::vector<uint8_t>& empty) {
        xgs::game::SceneCamera* camera =
            sceneviewtest::AddCamera(*m_scene, 0, {0, 0, kWidth, kHeight}, sceneviewtest::Placed(0.0f, 0.0f, -0.4f));
        DeferredRenderSystem::SetDirectionalLight(0, {0, 0, 1, 0}, {1, 1, 1, 0}, {0, 0, 0, 0});
        m_scene->Step(0);
        Dev().WaitIdle();
        empty = Frame();
        return camera;
    }
    // A case lying across the view at height y, its axis along x.
    static Matrix Across(float y) {
        Matrix across;
        Matrix::FromDirection(across, {1.0f, 0.0f, 0.0f, 0.0f});
        across.SetRow(3, {0.0f, y, 0.0f, 1.0f});
        return across;
    }
    // A case's brass: red well over the empty view's, green over blue.
    static bool Brass(const std::vector<uint8_t>& shown, const std::vector<uint8_t>& empty, int x, int y) {
        const uint8_t* p = Pixel(shown, x, y);
        return p[0] > Pixel(empty, x, y)[0] + 40 && p[1] > p[2] + 20;
    }
};

TEST_F(MuzzleGlTest, AFlashIsDrawnAtTheMuzzleAndLightsTheWallBehindIt) {
    xgs::game::SceneCamera* camera =
        sceneviewtest::AddCamera(*m_scene, 0, {0, 0, kWidth, kHeight}, sceneviewtest::Placed(0.0f, 0.0f, -4.0f));
    // The wall stands below the barrel's height: the core shows against the
    // empty background, where only the ribbon itself can colour it.
    Box({4.0f, 2.0f, 0.1f}, sceneviewtest::Placed(0.0f, -2.4f, 2.0f));
    m_scene->Step(0);
    Dev().WaitIdle();
    // The picture settles over the first frames.
    for (int i = 0; i < 20; ++i) Frame();
    const std::vector<uint8_t> before = Frame();
    ASSERT_EQ(before.size(), static_cast<size_t>(kWidth) * kHeight * 4);

    // The barrel points along +x, 0.8 in front of the wall; a red flash.
    Matrix muzzle;
    Matrix::FromDirection(muzzle, {1.0f, 0.0f, 0.0f, 0.0f});
    muzzle.SetRow(3, {-1.0f, 0.0f, 1.2f, 1.0f});
    const TpoNode node = TpoNode::Array({TpoNode::String(u"マズルフラッシュ01.dds"), TpoNode::Float(2.0f),
                                         TpoNode::Float(0.2f), TpoNode::Float(0.0f), TpoNode::Int(4),
                                         TpoNode::Float(0.8f), TpoNode::Float(0.05f), TpoNode::Int(0),
                                         DrawFloats({1.0f, 0.0f, 0.0f, 1.0f}), TpoNode::Float(0.0f)});
    auto* flash = Flash<MuzzleFlash01>(u"MuzzleFlash01", node, &muzzle);
    ASSERT_NE(flash, nullptr);
    const std::vector<uint8_t> lit = Frame();
    // Gone after its four steps; the picture settles again after the glare.
    for (int i = 0; i < 20; ++i) Frame();
    const std::vector<uint8_t> after = Frame();

    // The ribbon: on the core, half way along it.
    int cx = 0, cy = 0;
    sceneviewtest::Project(*camera, {-0.5f, 0.0f, 1.2f, 1.0f}, cx, cy);
    ASSERT_TRUE(cx >= 0 && cx < kWidth && cy >= 0 && cy < kHeight);
    const uint8_t* core = Pixel(lit, cx, cy);
    // The light colours only what stands in it: over the background the
    // red comes from the ribbon alone.
    EXPECT_GE(core[0], Pixel(before, cx, cy)[0] + 30) << "the core shows red at " << cx << "," << cy;
    EXPECT_GE(core[0], core[1] + 30) << "red " << int(core[0]) << " over green " << int(core[1]);
    EXPECT_LE(Pixel(after, cx, cy)[0], Pixel(before, cx, cy)[0] + 8) << "and is gone";

    // The light: the wall below the muzzle, clear of the ribbon, brightens
    // in every channel (the light is white, the ribbon red).
    int wx = 0, wy = 0;
    sceneviewtest::Project(*camera, {-1.0f, -1.0f, 1.9f, 1.0f}, wx, wy);
    ASSERT_TRUE(wx >= 0 && wx < kWidth && wy >= 0 && wy < kHeight);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_GE(Pixel(lit, wx, wy)[k], Pixel(before, wx, wy)[k] + 15) << "lit at " << wx << "," << wy;
        EXPECT_LE(std::abs(Pixel(after, wx, wy)[k] - Pixel(before, wx, wy)[k]), 3);
    }
}

TEST_F(MuzzleGlTest, AShellCaseShowsItsBrassModel) {
    std::vector<uint8_t> empty;
    xgs::game::SceneCamera* camera = CaseView(empty);
    // No body: the case hangs where it was ejected, across the view.
    ShellCase_RB* shell = Eject(Across(0.0f), {0, 0, 0, 1}, {0, 0, 0, 1}, 6, false);
    ASSERT_NE(shell, nullptr);
    ASSERT_TRUE(shell->HasModel());
    const std::vector<uint8_t> shown = Frame();
    int x = 0, y = 0;
    sceneviewtest::Project(*camera, {0.02f, 0.0f, 0.0f, 1.0f}, x, y);
    ASSERT_TRUE(x >= 0 && x < kWidth && y >= 0 && y < kHeight);
    EXPECT_TRUE(Brass(shown, empty, x, y));
}

TEST_F(MuzzleGlTest, AFallingShellCaseIsDrawnWhereItHasFallen) {
    std::vector<uint8_t> empty;
    xgs::game::SceneCamera* camera = CaseView(empty);
    ShellCase_RB* shell = Eject(Across(0.06f), {0, 0, 0, 1});
    ASSERT_NE(shell, nullptr);
    ASSERT_NE(shell->Body(), nullptr);
    // A frame draws the case where it stood when its step began.
    for (int i = 0; i < 30 && shell->GetWorld().GetRow(3).y > -0.04f; ++i) Frame();
    const tpk::mt::Vector fallen = shell->GetWorld().GetRow(3);
    ASSERT_LT(fallen.y, -0.04f);
    const std::vector<uint8_t> shown = Frame();
    int x = 0, y = 0, ex = 0, ey = 0;
    sceneviewtest::Project(*camera, {fallen.x + 0.02f, fallen.y, fallen.z, 1.0f}, x, y);
    sceneviewtest::Project(*camera, {0.02f, 0.06f, 0.0f, 1.0f}, ex, ey);
    ASSERT_TRUE(x >= 0 && x < kWidth && y >= 0 && y < kHeight);
    ASSERT_TRUE(ex >= 0 && ex < kWidth && ey >= 0 && ey < kHeight);
    EXPECT_TRUE(Brass(shown, empty, x, y)) << "where it fell";
    EXPECT_FALSE(Brass(shown, empty, ex, ey)) << "where it was ejected";
}

}  // namespace muzzle_draw_test
