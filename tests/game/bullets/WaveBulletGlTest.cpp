// The wave bullets drawn by the OpenGL backend offscreen: the shock wave's
// crown at its front and nothing far ahead of it, the rubble a wave of
// type 1 leaves where it passed (a plain wave leaves that ground empty),
// and the slash's crescent where it flies and not beside it.
#include <cstdlib>

#include "game/bullets/ShockWaveBullet01.h"
#include "game/bullets/SlashWaveBullet01.h"
#include "platform/gpu/Gpu.h"
#include "tests/game/bullets/BulletGlRig.h"
#include "tests/game/bullets/SolidRig.h"

namespace wave_bullet_gl_test {

using namespace bulletgl;
using datakit::TpoNode;

class WaveBulletGlTest : public BulletGlScene {
protected:
    void SetUp() override {
        BulletGlScene::SetUp();
        if (IsSkipped()) return;
        AddFloor(40, 10.0f, 0.0f);  // 400 x 400 around the origin
    }
    static Matrix Behind() {
        Matrix m = tpk::mt::kIdentityMatrix;
        m.SetRow(3, {0.0f, 2.0f, -14.0f, 1.0f});
        return m;
    }
    ShockWaveBullet01* Wave(const bullettest::ParamNode& node, float speed, const Vector& from) {
        BulletBase::InitParam param;
        param.m_speed = speed;
        param.m_size = 1.0f;
        param.m_alive_time = 600;
        param.m_color = {1.0f, 0.0f, 0.0f, 1.0f};
        param.m_custom_parameter = node.Get();
        return Fire<ShockWaveBullet01>(u"ShockWaveBullet01", param, from, {1.0f, 0.0f, 0.0f, 0.0f});
    }
    // True when the picture at the point differs clearly from its top-left
    // corner, which shows only the sky.
    static bool Shown(const SceneCamera& camera, const std::vector<uint8_t>& picture, const Vector& at) {
        int x = 0, y = 0;
        sceneviewtest::Project(camera, at, x, y);
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return false;
        const uint8_t* p = &picture[(static_cast<size_t>(y) * kWidth + x) * 4];
        return std::abs(p[0] - picture[0]) + std::abs(p[1] - picture[1]) + std::abs(p[2] - picture[2]) >= 90;
    }
    // Steps the scene `steps` times with only the last
    // deferredtest::kDrawnBeforeRead drawn: the draws of those before are
    // left out (as the program leaves out an undrawn frame's), the scene
    // steps as in a drawn frame. The render thread is idle at each switch,
    // so which steps are drawn is decided by step, not by timing.
    void StepsBeforeRead(int steps) {
        const int drawn = deferredtest::kDrawnBeforeRead;
        const int undrawn = steps > drawn ? steps - drawn : 0;
        Dev().WaitIdle();
        struct Undrawn {
            Undrawn() { pal::gpu::AbandonDrawing(true); }
            ~Undrawn() { pal::gpu::AbandonDrawing(false); }
        };
        {
            const Undrawn off;
            for (int i = 0; i < undrawn; ++i) m_scene->Step(1);
            Dev().WaitIdle();
        }
        for (int i = undrawn; i < steps; ++i) m_scene->Step(1);
        Dev().WaitIdle();
    }
    static bool RedAt(const SceneCamera& camera, const std::vector<uint8_t>& picture, const Vector& at) {
        int x = 0, y = 0;
        sceneviewtest::Project(camera, at, x, y);
        return Red(picture, x, y);
    }
};

TEST_F(WaveBulletGlTest, TheShockWaveDrawsItsCrownAtItsFrontAndNothingFarAhead) {
    SceneCamera* camera = Camera(Behind());
    m_scene->Step(0);
    Dev().WaitIdle();
    const bullettest::ParamNode plain(TpoNode::Array({TpoNode::Int(0), TpoNode::Int(30)}));
    ShockWaveBullet01* wave = Wave(plain, 0.1f, {-6.0f, 0.5f, 0.0f, 1.0f});
    ASSERT_NE(wave, nullptr);
    const xgs::game::SceneObjectHandle keep = wave->LockSelf();
    Frame();
    Frame();
    const std::vector<uint8_t> shown = Frame();
    ASSERT_EQ(wave->Rings().size(), 3u);
    const Vector at = wave->Control().m_position;
    EXPECT_TRUE(RedAt(*camera, shown, {at.x, 1.0f, at.z, 1.0f})) << "the crown";
    EXPECT_FALSE(Shown(*camera, shown, {at.x + 11.0f, 1.0f, at.z, 1.0f})) << "far ahead";
}

TEST_F(WaveBulletGlTest, AWaveOfTypeOneLeavesRubbleWhereItPassedAndAPlainWaveNone) {
    SceneCamera* camera = Camera(Behind());
    m_scene->Step(0);
    Dev().WaitIdle();
    int x = 0, y = 0;
    sceneviewtest::Project(*camera, {0.0f, 0.0f, 0.0f, 1.0f}, x, y);
    ASSERT_TRUE(x >= 0 && y >= 0 && x < kWidth && y < kHeight);
    // The ground where the wave started, once its front has run out of
    // sight and the smoke and debris of the start have died: the slabs lie
    // far off in the haze, so compare with the same spot after a plain wave.
    int spot[2][3] = {};
    for (int32_t type : {1, 0}) {
        SCOPED_TRACE(type);
        const bullettest::ParamNode node(TpoNode::Array({TpoNode::Int(type), TpoNode::Int(600)}));
        ShockWaveBullet01* wave = Wave(node, 1.0f, {-3.0f, 0.5f, 0.0f, 1.0f});
        ASSERT_NE(wave, nullptr);
        const xgs::game::SceneObjectHandle keep = wave->LockSelf();
        // The steps before the read undrawn but the last eight.
        StepsBeforeRead(110);
        const std::vector<uint8_t> shown = Frame();
        EXPECT_FALSE(wave->Control().m_finished);
        const uint8_t* p = &shown[(static_cast<size_t>(y) * kWidth + x) * 4];
        for (int k = 0; k < 3; ++k) spot[type][k] = p[k];
        wave->Remove();
        m_scene->Step(1);
        // The render thread lets go of the wave before the handle does.
        Dev().WaitIdle();
    }
    const int difference =
        std::abs(spot[1][0] - spot[0][0]) + std::abs(spot[1][1] - spot[0][1]) + std::abs(spot[1][2] - spot[0][2]);
    EXPECT_GE(difference, 30) << "the rubble shows";
}

TEST_F(WaveBulletGlTest, TheSlashDrawsItsCrescentWhereItFliesAndNotBesideIt) {
    SceneCamera* camera = Camera(Behind());
    m_scene->Step(0);
    Dev().WaitIdle();
    BulletBase::InitParam param;
    param.m_speed = 0.02f;
    param.m_size = 1.0f;
    param.m_alive_time = 600;
    param.m_color = {1.0f, 0.0f, 0.0f, 1.0f};
    auto* slash = Fire<SlashWaveBullet01>(u"SlashWaveBullet01", param, {0.0f, 2.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 0.0f});
    ASSERT_NE(slash, nullptr);
    const xgs::game::SceneObjectHandle keep = slash->LockSelf();
    Frame();
    Frame();
    const std::vector<uint8_t> shown = Frame();
    const Vector at = slash->Control().m_position;
    EXPECT_TRUE(RedAt(*camera, shown, at)) << "the crescent's middle";
    EXPECT_FALSE(Shown(*camera, shown, {at.x + 6.0f, at.y, at.z, 1.0f})) << "beside it";
}

}  // namespace wave_bullet_gl_test
