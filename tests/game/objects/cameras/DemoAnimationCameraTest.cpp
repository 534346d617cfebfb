// The cut-scene camera over camera paths written by the data kit: the end of
// the path, roll and field of view, an unknown path, the override turn and
// the shake that never turns it, creation in view 0.
#include "game/objects/cameras/DemoAnimationCamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "CameraRig.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/rmpa/RmpaWriter.h"

namespace demo_camera_test {

namespace mt = tpk::mt;
using datakit::RmpaCameraKeySpec;
using datakit::RmpaCameraSpec;

// The w of both vectors is dropped and written as 1. Times are in seconds: a key is held for hold,
// then takes move to reach the next key.
RmpaCameraKeySpec Key(mt::Vector at, mt::Vector look, float hold, float move) {
    RmpaCameraKeySpec key;
    key.position = {at.x, at.y, at.z, 1.0f};
    key.lookAt = {look.x, look.y, look.z, 1.0f};
    key.holdTime = hold;
    key.moveTime = move;
    return key;
}

// Field of view and roll go in as constants in degrees; the camera reports its field of view in
// radians.
RmpaCameraSpec Path(const char16_t* name, std::vector<RmpaCameraKeySpec> keys, float fov, float roll) {
    RmpaCameraSpec path{name, std::move(keys), {}, {}, {}};
    path.fieldOfView.constant = fov;
    path.roll.constant = roll;
    return path;
}

// The mission-map data of the tests, registered as the camera paths' source.
class DemoAnimationCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        datakit::RmpaSpec spec;
        // Roll and NoFov hold their one key for 5 s, which is 300 steps, so the view stands still
        // in the shorter tests. Pan lasts 0.5 + 1.0 = 1.5 s, or 90 steps, and Still lasts 0 s.
        spec.cameraGroups.push_back(
            {u"demo",
             {Path(u"Still", {Key({0, 0, 0, 1}, {0, 0, 10, 1}, 0.0f, 0.0f)}, 45.0f, 0.0f),
              Path(u"Roll", {Key({1, 2, 3, 1}, {1, 2, 13, 1}, 5.0f, 0.0f)}, 30.0f, 90.0f),
              Path(u"NoFov", {Key({0, 0, 0, 1}, {0, 0, 10, 1}, 5.0f, 0.0f)}, 0.0f, 0.0f),
              Path(u"Pan", {Key({0, 0, 0, 1}, {0, 0, 10, 1}, 0.5f, 1.0f), Key({6, 0, 0, 1}, {6, 0, 10, 1}, 0.0f, 0.0f)},
                   45.0f, 0.0f)},
             {}});
        const std::vector<uint8_t> bytes = datakit::WriteRmpa(spec, datakit::Endian::Big);
        // Dividing by 4 rounds down, so the extra word makes room for a remainder: 10 bytes give 3
        // words, or 12 bytes. Words also give the data 4-byte alignment.
        m_storage.assign(bytes.size() / 4 + 1, 0);
        std::memcpy(m_storage.data(), bytes.data(), bytes.size());
        ASSERT_TRUE(m_paths.Add(m_storage.data(), bytes.size()));
        SetCameraPathSource(&m_paths);
    }
    // The source is a global pointer to m_paths, a member of this fixture, so it must be cleared
    // before the fixture goes, or later cameras would look up paths in a dead object.
    void TearDown() override { SetCameraPathSource(nullptr); }

    struct Camera {
        DemoAnimationCamera* camera;
        tpk::ut::SmartPtr<xgs::game::SceneCamera> handle;
        void Steps(int n) {
            for (int i = 0; i < n; ++i) camera->OnUpdate(xgs::game::UpdateContext{});
        }
    };
    Camera Make(const char16_t* name) {
        DemoAnimationCamera::InitParam param;
        param.pathName = name;
        auto* camera = new DemoAnimationCamera(param);
        return {camera, param.self};
    }

    std::vector<uint32_t> m_storage;
    rmpaManager m_paths;
};

// The end is tested inside the update, so even a path of length 0 is unfinished until one step has
// run and brought the time to 1/60 s.
TEST_F(DemoAnimationCameraTest, APathOfLengthZeroFinishesInTheFirstStep) {
    Camera c = Make(u"Still");
    ASSERT_TRUE(c.camera->HasPath());
    EXPECT_FALSE(c.camera->IsFinished());
    c.Steps(1);
    EXPECT_TRUE(c.camera->IsFinished());
    EXPECT_FLOAT_EQ(c.camera->fov, 45.0f * 0.017453292f);
}

TEST_F(DemoAnimationCameraTest, FinishedOnceTheTimeReachesTheLengthAndSampledBeforeTheStep) {
    Camera c = Make(u"Pan");
    c.Steps(1);
    // Sampled at time 0: the first key.
    EXPECT_FLOAT_EQ(c.camera->GetWorld().m[3][0], 0.0f);
    EXPECT_FLOAT_EQ(c.camera->GetTime(), 1.0f / 60.0f);
    // Step 85 samples at 84/60 = 1.4 s, which is 0.9 s into the move and gives x = 5.4. The time
    // is then 85/60 = 1.417 s, still short of 1.5.
    c.Steps(84);
    EXPECT_FALSE(c.camera->IsFinished());
    // Half way through the move (t = 1.0): eased in with power 0, linear.
    EXPECT_NEAR(c.camera->GetWorld().m[3][0], 6.0f * (84.0f / 60.0f - 0.5f), 1e-3f);
    c.Steps(10);
    EXPECT_TRUE(c.camera->IsFinished());
    EXPECT_FLOAT_EQ(c.camera->GetWorld().m[3][0], 6.0f);
    EXPECT_EQ(c.camera->GetWorld().m[3][3], 1.0f);
}

TEST_F(DemoAnimationCameraTest, RollAndFieldOfView) {
    struct Case {
        const char* name;
        const char16_t* path;
        mt::Vector x;
        mt::Vector y;
        float fov;
    };
    // A field of view of 0 in the path counts as none given, and the camera then uses 1.0471976,
    // which is 60 degrees in radians.
    const Case kCases[] = {
        // A quarter turn about the viewing direction: X becomes (0, -1, 0).
        {"roll 90", u"Roll", {0, -1, 0, 0}, {1, 0, 0, 0}, 30.0f * 0.017453292f},
        {"no field of view in the path", u"NoFov", {1, 0, 0, 0}, {0, 1, 0, 0}, 1.0471976f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Camera cam = Make(c.path);
        cam.Steps(1);
        const mt::Matrix& world = cam.camera->GetWorld();
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(world.m[0][k], (&c.x.x)[k], 1e-6f);
            EXPECT_NEAR(world.m[1][k], (&c.y.x)[k], 1e-6f);
        }
        EXPECT_NEAR(world.m[2][2], 1.0f, 1e-6f);
        EXPECT_FLOAT_EQ(cam.camera->fov, c.fov);
    }
}

TEST_F(DemoAnimationCameraTest, AnUnknownPathTracesAndNeverMovesOrFinishes) {
    testsupport::TraceCapture trace;
    Camera c = Make(u"Nowhere");
    EXPECT_TRUE(trace.Contains("カメラが見つからない ( Nowhere )"));
    EXPECT_FALSE(c.camera->HasPath());
    // Ten seconds' worth of steps outlasts the paths of the fixture, yet the clock stays at 0 and
    // the camera does not finish. Code that waits for the end therefore has to ask HasPath first.
    c.Steps(600);
    EXPECT_FALSE(c.camera->IsFinished());
    EXPECT_EQ(c.camera->GetWorld().m[3][2], 0.0f);
    EXPECT_EQ(c.camera->GetTime(), 0.0f);

    SetCameraPathSource(nullptr);
    Camera without = Make(u"Still");
    EXPECT_FALSE(without.camera->HasPath());
}

TEST_F(DemoAnimationCameraTest, OverrideTurnsTowardItsPointAndTheFieldOfViewBlends) {
    struct Case {
        const char* name;
        mt::Vector point;
        float size;
        float angle;  // of the override point from the view axis
    };
    const Case kCases[] = {
        {"straight ahead: no turn", {0, 0, 10, 1}, 1.0f, 0.0f},
        {"a quarter turn to the side", {10, 0, 0, 1}, 2.0f, 1.5707964f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Camera cam = Make(u"NoFov");
        CameraOverrideRequest request;
        request.point = c.point;
        request.subjectSize = c.size;
        request.steps = 3;
        cam.camera->OnMessage(CameraMessage::Override, &request);
        cam.Steps(1);
        EXPECT_FLOAT_EQ(cam.camera->GetOverrideBlend(), 0.1f);
        // Both points lie 10 units away, so the wanted angle is atan(size / 10): size 2 gives
        // 0.1974, and a tenth of the way there from 1.0472 is 0.9622.
        const float target = std::atan(c.size / 10.0f);
        EXPECT_NEAR(cam.camera->fov, 1.0471976f + (target - 1.0471976f) * 0.1f, 1e-6f);
        // The path looks along +Z, so m[2][2] is the cosine of the turn. The clamp keeps a value
        // rounded just past 1 from making acos return NaN.
        const float turned = std::acos(std::clamp(cam.camera->GetWorld().m[2][2], -1.0f, 1.0f));
        EXPECT_NEAR(turned, c.angle * 0.1f, 1e-4f);
        // After the override ends the view returns toward the path, turning
        // by the blend's share of the angle to the kept point.
        cam.Steps(2);
        // While the override runs, the blend closes a tenth of its gap to 1 per step: 0.1, 0.19,
        // 0.271. The fourth step finds the 3 steps used up and multiplies by 0.9 instead.
        const float blend = cam.camera->GetOverrideBlend();
        EXPECT_NEAR(blend, 0.271f, 1e-6f);
        cam.Steps(1);
        EXPECT_NEAR(cam.camera->GetOverrideBlend(), blend * 0.9f, 1e-6f);
        EXPECT_NEAR(std::acos(std::clamp(cam.camera->GetWorld().m[2][2], -1.0f, 1.0f)), c.angle * blend * 0.9f,
                    1e-4f);
        // Decay alone would still leave 0.271 x 0.9^41, about 0.0036, which is too much for these
        // tolerances. The expectations need a small remainder to be cut to 0.
        cam.Steps(40);
        EXPECT_NEAR(cam.camera->GetWorld().m[2][2], 1.0f, 1e-6f);
        EXPECT_FLOAT_EQ(cam.camera->fov, 1.0471976f);
    }
}

// Opposite directions have a zero cross product, so they give no turn axis by themselves. Five
// steps bring the blend to 1 - 0.9^5 = 0.41, a turn of about 1.29 of the 3.14 radians, well past
// the 0.5 compared below.
TEST_F(DemoAnimationCameraTest, AnOverridePointStraightBehindKeepsTheFrameARotation) {
    Camera cam = Make(u"NoFov");
    CameraOverrideRequest request;
    request.point = {0.0f, 0.0f, -10.0f, 1.0f};
    request.steps = 5;
    cam.camera->OnMessage(CameraMessage::Override, &request);
    cam.Steps(5);
    const mt::Matrix& world = cam.camera->GetWorld();
    for (int r = 0; r < 3; ++r) EXPECT_NEAR(mt::Vec3Length(world.GetRow(r)), 1.0f, 1e-5f);
    EXPECT_NEAR(mt::Vec3Dot(world.GetRow(0), world.GetRow(2)), 0.0f, 1e-5f);
    EXPECT_LT(world.m[2][2], std::cos(0.5f)) << "turned part of the way round";
}

TEST_F(DemoAnimationCameraTest, TheShakeDecaysButNeverTurnsTheView) {
    Camera cam = Make(u"Roll");
    CameraShakeRequest shake{{1, 2, 3, 1}, 1.0f, 1.0f, 1};
    EXPECT_TRUE(cam.camera->OnMessage(CameraMessage::Shake, &shake));
    cam.Steps(5);
    EXPECT_LT(cam.camera->GetShakeStrength(), 1.0f);
    EXPECT_NEAR(cam.camera->GetWorld().m[0][1], -1.0f, 1e-6f);
    EXPECT_NEAR(cam.camera->GetWorld().m[2][2], 1.0f, 1e-6f);
}

class DemoCameraSceneTest : public camtest::CameraScene {};

TEST_F(DemoCameraSceneTest, StartDemoCameraTakesViewZero) {
    rmpaManager paths;
    datakit::RmpaSpec spec;
    spec.cameraGroups.push_back({u"demo", {Path(u"Roll", {Key({1, 2, 3, 1}, {1, 2, 13, 1}, 5.0f, 0.0f)}, 30, 0)}, {}});
    std::vector<uint8_t> bytes = datakit::WriteRmpa(spec, datakit::Endian::Little);
    std::vector<uint32_t> storage(bytes.size() / 4 + 1);
    std::memcpy(storage.data(), bytes.data(), bytes.size());
    ASSERT_TRUE(paths.Add(storage.data(), bytes.size()));
    SetCameraPathSource(&paths);
    m_system->GetView(0).requested = {0, 0, 640, 360};
    DemoAnimationCamera* camera = StartDemoCamera(u"Roll");
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetViewIndex(), 0u);
    EXPECT_EQ(camera->GetRect(), (xgs::game::ViewRect{0, 0, 640, 360}));
    m_system->Step(1);
    EXPECT_EQ(ActiveCamera(0), camera);
    EXPECT_FLOAT_EQ(camera->GetWorld().m[3][1], 2.0f);
    // paths and storage are locals, so the global source has to let go of them before they are
    // destroyed.
    SetCameraPathSource(nullptr);
}

}  // namespace demo_camera_test
