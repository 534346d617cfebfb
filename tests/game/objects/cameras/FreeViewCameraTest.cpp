// The developer's free camera driven through the controller system's pad
// channels in a headless scene: stick shaping, zoom and pitch limits, the
// pause and the single step, the collision toggle against a wall, placement
// by message, creation rules, the contact-point trace and the rocket.
#include "game/objects/cameras/FreeViewCamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CameraRig.h"
#include "tests/support/TestSupport.h"

namespace free_camera_test {

namespace mt = tpk::mt;
namespace ph = pal::physics;
using xgs::controller::Channel;

TEST(FreeViewCameraStickTest, DeadZoneShaping) {
    struct Case {
        float in;
        float out;
    };
    const Case kCases[] = {{0.0f, 0.0f}, {0.08f, 0.0f}, {-0.08f, 0.0f}, {0.54f, 0.5f},
                           {-0.54f, -0.5f}, {1.0f, 1.0f}, {-1.0f, -1.0f}};
    for (const auto& c : kCases) EXPECT_NEAR(FreeViewCamera::ShapeStick(c.in), c.out, 1e-6f) << c.in;
}

class FreeViewCameraTest : public camtest::CameraScene {
protected:
    void SetUp() override {
        CameraScene::SetUp();
        m_controllers = xgs::controller::System::CreateInstance();
        m_controllers->CreateDeviceChannels();
        m_system->AddCallback(&m_callback);
    }
    void TearDown() override {
        // The system was given the address of a member of this fixture, so the callback comes out
        // before the base tears the scene down.
        m_system->RemoveCallback(&m_callback);
        xgs::controller::System::DestroyInstance();
        CameraScene::TearDown();
    }

    // A free camera for pad 0 in view 0 at the matrix, in place after a step.
    FreeViewCamera* Make(const mt::Matrix& world = mt::kIdentityMatrix, int32_t view = 0, int32_t pad = 0) {
        FreeViewCamera* camera = CreateFreeViewCamera(world, view, pad, true);
        m_system->Step(1);
        return camera;
    }
    Channel& Pad(xgs::controller::ChannelIndex index, int32_t device = 0) {
        return *m_controllers->GetDevice(device).channels[index];
    }
    void Hold(xgs::controller::ChannelIndex index, bool on = true) {
        Pad(index).state = on ? 1 : 0;
        Pad(index).value = on ? 1.0f : 0.0f;
    }
    // Held for one step, then released for one.
    void Press(xgs::controller::ChannelIndex index) {
        Hold(index);
        m_system->Step(1);
        // The released step lets the next Press of the same button count as a new press; without
        // it, two calls in a row would look like one long hold.
        Hold(index, false);
        m_system->Step(1);
    }
    uint32_t PauseBit() const { return m_system->GetPauseFlags() & FreeViewCamera::kPauseBit; }

    xgs::controller::System* m_controllers = nullptr;
    scenetest::RecordingCallback m_callback{m_log};
};

TEST_F(FreeViewCameraTest, ConstructionPausesTheSceneAndPlacesTheBody) {
    mt::Matrix start;
    // Direction (1, -1, 0) looks down along +X: pitch is positive downward, 0.785 for 45 degrees,
    // and yaw is measured from +Z toward +X, 1.571 for a quarter turn.
    mt::Matrix::FromDirection(start, {1.0f, -1.0f, 0.0f, 0.0f});
    start.SetRow(3, {4.0f, 5.0f, 6.0f, 1.0f});
    FreeViewCamera* camera = Make(start);
    ASSERT_EQ(ActiveCamera(0), camera);
    EXPECT_EQ(PauseBit(), 1u);
    EXPECT_EQ(m_log.Count("cb.paused"), 1u);
    EXPECT_TRUE(camera->IsPaused());
    EXPECT_TRUE(camera->Collides());
    EXPECT_NEAR(camera->GetPitch(), 0.7853982f, 1e-6f);
    EXPECT_NEAR(camera->GetYaw(), 1.5707964f, 1e-6f);
    EXPECT_FLOAT_EQ(camera->fov, 0.7853982f);
    ASSERT_NE(camera->GetBody(), nullptr);
    EXPECT_EQ(camera->GetBody()->GetWorld(), &TheWorld());
    // Collides is true here, yet the body carries the passing filter: the flag and the filter can
    // disagree until the toggle is pressed.
    EXPECT_EQ(camera->GetBody()->GetCollisionFilterInfo(), FreeViewCamera::kPassingFilterInfo);
    EXPECT_EQ(camera->GetBody()->GetMotionType(), ph::MotionType::Character);
    ASSERT_NE(camera->GetProbePhantom(), nullptr);
    EXPECT_EQ(camera->GetProbePhantom()->GetCollisionFilterInfo(), FreeViewCamera::kProbeFilterInfo);
    EXPECT_NEAR(camera->GetWorld().m[2][0], std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(camera->GetWorld().m[3][1], 5.0f, 1e-6f);

    // Deactivation lifts the camera's pause bit only.
    m_system->SetPauseFlags(m_system->GetPauseFlags() | 0x8);
    camera->OnDeactivate();
    EXPECT_EQ(m_system->GetPauseFlags(), 0x8u);
}

TEST_F(FreeViewCameraTest, TheCollisionToggleSwitchesTheBodysFilter) {
    FreeViewCamera* camera = Make();
    // The flag starts true, so the first press turns collisions off and leaves the passing filter
    // as it was. The second turns them on and installs the colliding filter, even though the scene
    // is still paused.
    const uint32_t kAfterPresses[] = {FreeViewCamera::kPassingFilterInfo, FreeViewCamera::kCollidingFilterInfo,
                                      FreeViewCamera::kPassingFilterInfo};
    for (uint32_t expected : kAfterPresses) {
        Press(xgs::controller::kPadA);
        EXPECT_EQ(camera->GetBody()->GetCollisionFilterInfo(), expected);
    }
}

TEST_F(FreeViewCameraTest, ZoomStaysWithinItsLimitsAndBothShouldersRestoreIt) {
    FreeViewCamera* camera = Make();
    Hold(xgs::controller::kPadLB);
    m_system->Step(1);
    // The zoom step depends on the lens: tan(0.3927) x 0.02 = 0.0083 here, more for a wider view
    // and less for a narrower one.
    EXPECT_NEAR(camera->fov, 0.7853982f + std::tan(0.7853982f * 0.5f) * 0.02f, 1e-6f);
    m_system->Step(2000);
    EXPECT_EQ(camera->fov, 2.0f);
    Hold(xgs::controller::kPadLB, false);
    Hold(xgs::controller::kPadRB);
    m_system->Step(3000);
    EXPECT_EQ(camera->fov, 0.001f);
    // RB is still held from above, so both shoulders are down now; one step brings back the
    // starting 0.7853982 with no gradual return.
    Hold(xgs::controller::kPadLB);
    m_system->Step(1);
    EXPECT_EQ(camera->fov, 0.7853982f);
}

TEST_F(FreeViewCameraTest, PitchStopsAtAQuarterTurnAndTurningSlowsWithTheZoom) {
    FreeViewCamera* camera = Make();
    Pad(xgs::controller::kRightStickY).value = 1.0f;
    m_system->Step(1);
    // Full deflection turns 0.1 radians a step, so the stop at 1.5707964 is reached on the 16th
    // step and the remaining ones push against it.
    EXPECT_NEAR(camera->GetPitch(), 0.1f, 1e-6f);
    m_system->Step(100);
    EXPECT_EQ(camera->GetPitch(), 1.5707964f);
    Pad(xgs::controller::kRightStickY).value = -1.0f;
    m_system->Step(200);
    EXPECT_EQ(camera->GetPitch(), -1.5707964f);
    Pad(xgs::controller::kRightStickY).value = 0.0f;

    Hold(xgs::controller::kPadRB);
    m_system->Step(60);
    // Released before the field of view is read, or the next step would zoom further and the
    // expected yaw would rest on an old value.
    Hold(xgs::controller::kPadRB, false);
    const float zoomed = camera->fov;
    Pad(xgs::controller::kRightStickX).value = 1.0f;
    m_system->Step(1);
    // The yaw step is scaled by tan(fov / 2) against the starting lens, so a given push moves the
    // picture about equally far across the screen. At half the starting angle, tan(0.196) /
    // tan(0.393) = 0.48, or 0.048 radians. A positive stick value gives a negative yaw.
    EXPECT_NEAR(camera->GetYaw(), -0.1f * std::tan(zoomed * 0.5f) / std::tan(0.7853982f * 0.5f), 1e-6f);
}

TEST_F(FreeViewCameraTest, StartTogglesThePauseAndBackStepsOnce) {
    FreeViewCamera* camera = Make();
    camtest::Followed* mover = MakeFollowed(0.0f, 0.0f, 0.0f);
    mover->velocity = {1.0f, 0.0f, 0.0f, 0.0f};
    m_system->Step(5);
    EXPECT_EQ(mover->GetWorld().m[3][0], 0.0f) << "paused from the start";

    // Back held: the press and then every 2 steps from the 16th let one step run.
    std::vector<int> moved;
    Hold(xgs::controller::kPadBack);
    for (int step = 1; step <= 30; ++step) {
        const float before = mover->GetWorld().m[3][0];
        m_system->Step(1);
        if (mover->GetWorld().m[3][0] != before) moved.push_back(step);
    }
    Hold(xgs::controller::kPadBack, false);
    // The press is seen in step 1 and the mover runs in step 2, one step behind. The first repeat
    // shows 16 steps later at 18, and from there one step in two runs.
    EXPECT_EQ(moved, (std::vector<int>{2, 18, 20, 22, 24, 26, 28, 30}));
    m_system->Step(3);
    EXPECT_TRUE(camera->IsPaused());
    EXPECT_EQ(PauseBit(), 1u);

    Press(xgs::controller::kPadStart);
    EXPECT_FALSE(camera->IsPaused());
    EXPECT_EQ(PauseBit(), 0u);
    // Read after Press, because Press itself takes two steps and the mover may already have moved
    // in them.
    const float before = mover->GetWorld().m[3][0];
    m_system->Step(3);
    EXPECT_EQ(mover->GetWorld().m[3][0], before + 3.0f);
    Press(xgs::controller::kPadStart);
    EXPECT_TRUE(camera->IsPaused());
}

TEST_F(FreeViewCameraTest, PausedItFliesThroughWallsRunningItStopsAtThem) {
    // A wall across +Z with its near face at z = 5.
    AddBox(0.0f, 0.0f, 5.5f, 20.0f, 20.0f, 0.5f);
    FreeViewCamera* camera = Make();
    // Forward at 0.25 a step: the stick pushed up reads negative.
    Pad(xgs::controller::kLeftStickY).value = -1.0f;
    m_system->Step(40);
    EXPECT_NEAR(camera->GetPosition().z, 0.25f * 40.0f, 1e-4f) << "paused: moved through the wall";

    Pad(xgs::controller::kLeftStickY).value = 0.0f;
    mt::Matrix back = mt::kIdentityMatrix;
    ASSERT_TRUE(camera->OnMessage(CameraMessage::FreeCameraPlace, &back));
    // Two presses switch the collisions off and on again: the flag ends true as it began, but the
    // body now carries the colliding filter, which it lacked after being created paused.
    Press(xgs::controller::kPadA);
    Press(xgs::controller::kPadA);
    ASSERT_TRUE(camera->Collides());
    Press(xgs::controller::kPadStart);
    ASSERT_FALSE(camera->IsPaused());
    Pad(xgs::controller::kLeftStickY).value = -1.0f;
    m_system->Step(10);
    // Running, the body moves by its velocity: 0.25 a step, a step behind.
    EXPECT_NEAR(camera->GetPosition().z, 0.25f * 9.0f, 0.02f);
    EXPECT_NEAR(camera->GetPosition().y, 0.0f, 1e-4f) << "no gravity on the camera";
    // Against the wall the body stops with its capsule's radius to spare.
    // (Held for a few steps only: a capsule body pushed on keeps creeping
    // through a box, a fault of the physics layer reported with this work.)
    mt::Matrix nearWall = mt::kIdentityMatrix;
    nearWall.SetRow(3, {0.0f, 0.0f, 4.0f, 1.0f});
    ASSERT_TRUE(camera->OnMessage(CameraMessage::FreeCameraPlace, &nearWall));
    m_system->Step(3);
    EXPECT_NEAR(camera->GetPosition().z, 5.0f - 0.25f, 0.01f);
    // Three free steps from z = 4 would also end at 4.75, so the wall shows its effect in this
    // fourth one, which unhindered would reach 5.0.
    m_system->Step(1);
    EXPECT_NEAR(camera->GetPosition().z, 5.0f - 0.25f, 0.01f);

    // With collisions off it passes.
    Press(xgs::controller::kPadA);
    m_system->Step(30);
    EXPECT_GT(camera->GetPosition().z, 6.0f);
}

TEST_F(FreeViewCameraTest, MovesAlongItsHeadingFasterWithXAndUpWithTheRightTrigger) {
    mt::Matrix east;
    mt::Matrix::FromDirection(east, {1.0f, 0.0f, 0.0f, 0.0f});
    FreeViewCamera* camera = Make(east);
    Pad(xgs::controller::kLeftStickY).value = -1.0f;
    m_system->Step(4);
    EXPECT_NEAR(camera->GetPosition().x, 1.0f, 1e-5f);
    EXPECT_NEAR(camera->GetPosition().z, 0.0f, 1e-5f);
    // X multiplies the speed by 6, from 0.25 to 1.5 a step. The trigger lifts by its plain value,
    // 0.5 x 1.5 = 0.75 a step, without the stick's dead zone, which would make 0.5 read as 0.457.
    Hold(xgs::controller::kPadX);
    Pad(xgs::controller::kRightTrigger).value = 0.5f;
    m_system->Step(2);
    EXPECT_NEAR(camera->GetPosition().x, 1.0f + 3.0f, 1e-5f);
    EXPECT_NEAR(camera->GetPosition().y, 1.5f, 1e-5f);
}

TEST_F(FreeViewCameraTest, PlacementKeepsTheLensAndLeavesOutTheShake) {
    FreeViewCamera* camera = Make();
    Hold(xgs::controller::kPadRB);
    m_system->Step(10);
    Hold(xgs::controller::kPadRB, false);
    const float fov = camera->fov;
    CameraShakeRequest shake{camera->GetWorld().GetRow(3), 1.0f, 1.0f, 1};
    ASSERT_TRUE(camera->OnMessage(CameraMessage::Shake, &shake));
    m_system->Step(3);

    mt::Matrix place;
    mt::Matrix::FromDirection(place, {0.0f, 0.0f, -1.0f, 0.0f});
    place.SetRow(3, {7.0f, 8.0f, 9.0f, 1.0f});
    ASSERT_TRUE(camera->OnMessage(CameraMessage::FreeCameraPlace, &place));
    // No step runs between the message and these checks, so the message itself has to write the
    // matrix and move the body. The shake is still decaying at this point, and its rotation would
    // show up in the rows.
    EXPECT_EQ(camera->fov, fov);
    EXPECT_EQ(camera->GetRoll(), 0.0f);
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(camera->GetWorld().m[r][k], place.m[r][k], 1e-6f) << r << k;
    EXPECT_NEAR(camera->GetBody()->GetPosition().z, 9.0f, 1e-5f);
    EXPECT_FALSE(camera->OnMessage(CameraMessage::FreeCameraPlace, nullptr));
}

TEST_F(FreeViewCameraTest, BothThumbsResetTheCamera) {
    mt::Matrix start = mt::kIdentityMatrix;
    start.SetRow(3, {3.0f, 3.0f, 3.0f, 1.0f});
    FreeViewCamera* camera = Make(start);
    Pad(xgs::controller::kRightStickY).value = 1.0f;
    Hold(xgs::controller::kPadLB);
    m_system->Step(5);
    // The stick and the shoulder are let go first; held, they would turn and zoom the camera again
    // right after the reset.
    Pad(xgs::controller::kRightStickY).value = 0.0f;
    Hold(xgs::controller::kPadLB, false);
    Hold(xgs::controller::kPadLeftThumb);
    m_system->Step(1);
    Press(xgs::controller::kPadRightThumb);
    // The reset goes to the origin, not back to the start position (3, 3, 3), and the body is
    // moved with it.
    EXPECT_EQ(camera->GetPosition().x, 0.0f);
    EXPECT_EQ(camera->GetPitch(), 0.0f);
    EXPECT_EQ(camera->fov, 0.7853982f);
    EXPECT_NEAR(camera->GetBody()->GetPosition().y, 0.0f, 1e-6f);
}

TEST_F(FreeViewCameraTest, OneCameraPerViewAndPad) {
    EXPECT_EQ(CreateFreeViewCamera(mt::kIdentityMatrix, 0, 4, true), nullptr);
    EXPECT_EQ(CreateFreeViewCamera(mt::kIdentityMatrix, 4, 0, true), nullptr);
    EXPECT_EQ(CreateFreeViewCamera(mt::kIdentityMatrix, -1, 0, true), nullptr);
    FreeViewCamera* first = CreateFreeViewCamera(mt::kIdentityMatrix, 0, 0, true);
    ASSERT_NE(first, nullptr);
    // Still pending: found all the same.
    EXPECT_EQ(CreateFreeViewCamera(mt::kIdentityMatrix, 0, 0, true), nullptr);
    m_system->Step(1);
    EXPECT_EQ(CreateFreeViewCamera(mt::kIdentityMatrix, 0, 0, true), nullptr);
    FreeViewCamera* second = CreateFreeViewCamera(mt::kIdentityMatrix, 0, 1, true);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetPadIndex(), 1);
    // With the last argument false, a view that already holds a free camera is refused even for an
    // unused pad, while the empty view 1 accepts. With true, a different pad is enough.
    EXPECT_EQ(CreateFreeViewCamera(mt::kIdentityMatrix, 0, 2, false), nullptr);
    EXPECT_NE(CreateFreeViewCamera(mt::kIdentityMatrix, 1, 2, false), nullptr);
    m_system->Step(1);
    EXPECT_EQ(m_system->GetView(0).Cameras().size(), 2u);
    EXPECT_EQ(ActiveCamera(0), second);
}

TEST_F(FreeViewCameraTest, YFiresARocketAndWithBTracesTheContactPoints) {
    AddBox(0.0f, -1.0f, 0.0f, 5.0f, 0.5f, 5.0f);
    FreeViewCamera* camera = Make();
    testsupport::TraceCapture trace;
    Press(xgs::controller::kPadY);
    EXPECT_TRUE(trace.Contains("FireRocket( no rocket launcher registered )"));

    // The launcher lambda captures nothing, so it can write to the vector because that is static.
    // Being static, the vector also keeps its contents between runs of the test, hence the clear.
    static std::vector<mt::Matrix> fired;
    fired.clear();
    FreeViewCamera::SetRocketLauncher([](const mt::Matrix& world) { fired.push_back(world); });
    Press(xgs::controller::kPadY);
    FreeViewCamera::SetRocketLauncher(nullptr);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].m[3][2], camera->GetWorld().m[3][2]);

    trace.Clear();
    Hold(xgs::controller::kPadB);
    Press(xgs::controller::kPadY);
    Hold(xgs::controller::kPadB, false);
    size_t points = 0;
    // rfind with position 0 can match at the start of the line alone, so this counts the lines
    // that begin with "pos:".
    for (const std::string& line : trace.Lines()) points += line.rfind("pos:", 0) == 0 ? 1 : 0;
    EXPECT_GE(points, 1u);
    EXPECT_TRUE(trace.Contains(" nrm:"));
    EXPECT_EQ(fired.size(), 1u);
}

TEST_F(FreeViewCameraTest, ANewProbeFilterReplacesThePhantom) {
    FreeViewCamera* camera = Make();
    ph::AabbPhantom* before = camera->GetProbePhantom();
    camera->SetCollisionFilter(23);
    ASSERT_NE(camera->GetProbePhantom(), nullptr);
    EXPECT_EQ(camera->GetProbePhantom()->GetCollisionFilterInfo(), 23u);
    EXPECT_EQ(camera->GetProbePhantom()->GetWorld(), &TheWorld());
    size_t phantoms = 0;
    for (ph::Phantom* phantom : TheWorld().GetPhantoms()) phantoms += phantom->GetKind() == ph::ObjectKind::AabbPhantom;
    // One phantom left means the old one was taken out of the world as well as replaced in the
    // camera.
    EXPECT_EQ(phantoms, 1u);
    (void)before;
}

}  // namespace free_camera_test
