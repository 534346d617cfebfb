// The beam bolt, the laser and the spike needle, created by class name,
// drawn by the OpenGL backend offscreen in a scene camera's view: the bolt's
// head and its short core, the laser's beam all the way back to its muzzle,
// and the needle's double pyramid along its flight.
#include "game/bullets/BeamBullet01.h"
#include "game/bullets/LaserBullet01.h"
#include "game/bullets/NeedleBullet01.h"
#include "tests/game/bullets/BulletGlRig.h"
#include "tests/game/bullets/SolidRig.h"

namespace energy_bullet_gl_test {

using namespace bulletgl;
using EnergyBulletGlTest = BulletGlScene;

// A camera pose 14 units back on the z axis and without rotation. The shots below fly along +x in
// the plane z = 0, so they cross the picture sideways and an offset in x is enough to pick a
// sample.
Matrix Behind() {
    Matrix m = tpk::mt::kIdentityMatrix;
    m.SetRow(3, {0.0f, 0.0f, -14.0f, 1.0f});
    return m;
}

// One sample of the picture: the point dx away from the reference is projected to a pixel, and lit
// says whether the shot must have coloured it. Each test takes its own reference: the bolt's head,
// the laser's muzzle or the world origin.
struct Spot {
    const char* name;
    float dx;  // along +x from the reference point
    bool lit;
};

TEST_F(EnergyBulletGlTest, TheBeamBoltShowsItsHeadAndNothingFarBehindOrAhead) {
    SceneCamera* camera = Camera(Behind());
    m_scene->Step(0);
    Dev().WaitIdle();
    BulletBase::InitParam param;
    param.m_speed = 2.0f;
    param.m_size = 0.8f;
    param.m_alive_time = 60;
    param.m_color = {1.0f, 0.0f, 0.0f, 1.0f};
    auto* bolt = Fire<BeamBullet01>(u"BeamBullet01", param, {-8.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 0.0f});
    ASSERT_NE(bolt, nullptr);
    const xgs::game::SceneObjectHandle keep = bolt->LockSelf();
    Frame();
    Frame();
    const std::vector<uint8_t> shown = Frame();
    // The head is read after the last frame instead of being worked out from the speed, so the
    // samples follow the bolt to where the picture shows it.
    const Vector head = bolt->GetWorld().GetRow(3);
    // At speed 2, the sample 6 units back lies where the bolt was about three steps earlier: a
    // core that reached all the way back to the start would light it.
    const Spot kSpots[] = {{"the head", 0.0f, true}, {"nothing ahead", 3.0f, false}, {"nothing far behind", -6.0f, false}};
    for (const Spot& s : kSpots) {
        SCOPED_TRACE(s.name);
        int x = 0, y = 0;
        sceneviewtest::Project(*camera, {head.x + s.dx, head.y, head.z, 1.0f}, x, y);
        EXPECT_EQ(Red(shown, x, y), s.lit) << "at " << x << "," << y;
    }
}

TEST_F(EnergyBulletGlTest, TheLaserDrawsItsBeamFromTheMuzzleToItsPoint) {
    SceneCamera* camera = Camera(Behind());
    m_scene->Step(0);
    Dev().WaitIdle();
    BulletBase::InitParam param;
    param.m_speed = 2.0f;
    param.m_size = 1.2f;
    param.m_alive_time = 60;
    param.m_color = {1.0f, 0.0f, 0.0f, 1.0f};
    const Vector muzzle{-4.0f, 0.0f, 0.0f, 1.0f};
    auto* laser = Fire<LaserBullet01>(u"LaserBullet01", param, muzzle, {1.0f, 0.0f, 0.0f, 0.0f});
    ASSERT_NE(laser, nullptr);
    const xgs::game::SceneObjectHandle keep = laser->LockSelf();
    Frame();
    Frame();
    const std::vector<uint8_t> shown = Frame();
    const float point = laser->GetWorld().GetRow(3).x;
    // The half way sample needs a beam of some length. From 4 units on it lies at least 2 from the
    // muzzle, clear of the first sample at 1.
    ASSERT_GE(point - muzzle.x, 4.0f);
    // Offsets count from the muzzle at x = -4. With the point 6 units out, the samples lie at x =
    // -3, -1, -7 and 5, and the first two must be red.
    const Spot kSpots[] = {{"near the muzzle", 1.0f, true},
                           {"half way", (point - muzzle.x) * 0.5f, true},
                           {"behind the muzzle", -3.0f, false},
                           {"ahead of the point", point - muzzle.x + 3.0f, false}};
    for (const Spot& s : kSpots) {
        SCOPED_TRACE(s.name);
        int x = 0, y = 0;
        sceneviewtest::Project(*camera, {muzzle.x + s.dx, 0.0f, 0.0f, 1.0f}, x, y);
        EXPECT_EQ(Red(shown, x, y), s.lit) << "at " << x << "," << y;
    }
}

TEST_F(EnergyBulletGlTest, TheSpikeNeedleDrawsItsDoublePyramidAlongItsFlight) {
    SceneCamera* camera = Camera(Behind());
    m_scene->Step(0);
    Dev().WaitIdle();
    const bullettest::ParamNode spike(datakit::TpoNode::Array({datakit::TpoNode::Int(1)}));
    BulletBase::InitParam param;
    // Almost at rest: after two frames the needle has moved about 0.02 units, so the samples can
    // be measured from the world origin instead of its current position.
    param.m_speed = 0.01f;
    param.m_size = 0.3f;
    param.m_alive_time = 600;
    param.m_color = {1.0f, 1.0f, 1.0f, 1.0f};
    param.m_custom_parameter = spike.Get();
    auto* needle = Fire<NeedleBullet01>(u"NeedleBullet01", param, {0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 0.0f});
    ASSERT_NE(needle, nullptr);
    ASSERT_EQ(needle->DrawMode(), 1);
    const xgs::game::SceneObjectHandle keep = needle->LockSelf();
    Frame();
    const std::vector<uint8_t> shown = Frame();
    // Tips 25 sizes (7.5 units) either side of the centre.
    const Spot kSpots[] = {{"the waist", 0.0f, true}, {"toward a tip", 2.0f, true},
                           {"beyond the tip", 8.5f, false}, {"beyond the other tip", -8.5f, false}};
    for (const Spot& s : kSpots) {
        SCOPED_TRACE(s.name);
        int x = 0, y = 0;
        sceneviewtest::Project(*camera, {s.dx, 0.0f, 0.0f, 1.0f}, x, y);
        // The needle is white, so the samples ask for any light with Lit, not for red as with the
        // bolt and the laser.
        EXPECT_EQ(Lit(shown, x, y), s.lit) << "at " << x << "," << y;
    }
}

}  // namespace energy_bullet_gl_test
