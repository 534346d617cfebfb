// A SolidBullet01 created by class name crosses a scene camera's view on the
// OpenGL backend offscreen: its glowing head shows where the camera projects
// the bullet, its tracer reaches back over the last step's flight beyond the
// head's billboards, and nothing of it shows ahead of the head. The two
// textures come from an effect archive written by the data kit and read
// through the effect utility.
#include "tests/game/bullets/BulletGlRig.h"

namespace solid_bullet_gl_test {

using namespace bulletgl;
using SolidBulletGlTest = BulletGlScene;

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
