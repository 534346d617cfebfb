// The camera rows of the console run as console lines on free cameras:
// cycling a slot's cameras, the turn of slot 0's camera where it stands, a
// read-out that gives back the angles typed, the free camera's probe
// filter, the cube-map mode and its undoing, the stereo eye; the argument
// checks every checked row shares; the clear-range tokens.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "DevToolsRig.h"
#include "devtools/console/CameraCommands.h"
#include "devtools/console/FlowCommands.h"
#include "game/objects/cameras/FreeViewCamera.h"
#include "game/objects/cameras/TraceCamera.h"

namespace camera_rows_test {

namespace mt = tpk::mt;

// Counts the scene's pause notifications.
struct PauseCounter : xgs::game::System::Callback {
    // The count and the last value are kept apart so a test can tell a notification that never
    // came from one that carried the wrong state.
    void OnPauseChanged(bool paused) override {
        ++calls;
        last = paused;
    }
    int calls = 0;
    bool last = false;
};

// Fixture for the camera commands: it adds one active debug module for the cube-map mode to switch
// off and on again, and listens for the scene's pause changes through a callback that it owns
// itself.
class CameraRowsTest : public devtest::DevToolsScene {
protected:
    void SetUp() override {
        DevToolsScene::SetUp();
        m_module = tpk::ut::MakeShared<xgs::debug::System::Module>(u"xgs_debug_draw");
        // Starts at 1 so that both the drop to 0 in cube-map mode and the return to 1 afterwards
        // show as changes.
        m_module->m_active = 1;
        m_debug->AddModule(m_module);
        m_scene->AddCallback(&m_pauses);
    }
    void TearDown() override {
        // The scene was given the address of a member of this fixture, so the callback is taken
        // off before the base class tears its part down.
        m_scene->RemoveCallback(&m_pauses);
        DevToolsScene::TearDown();
    }
    // Gives null when the active camera is of another type, so callers assert before use. The lock
    // ends with the return, so the pointer keeps no camera alive.
    FreeViewCamera* Active(uint32_t slot) {
        return dynamic_cast<FreeViewCamera*>(m_scene->GetView(slot).LockActive().Get());
    }
    tpk::ut::SmartPtr<xgs::debug::System::Module> m_module;
    PauseCounter m_pauses;
};

// The second argument of free_camera comes back as the pad index, which is how the test tells the
// two cameras apart: 1 is active first, next_camera wraps to 0, and a second next_camera returns
// to 1.
TEST_F(CameraRowsTest, NextCameraCyclesTheSlotInCreationOrderAndWraps) {
    EXPECT_FALSE(Run(u"camera_get")) << "no camera yet";
    ASSERT_TRUE(Run(u"free_camera 0 0"));
    ASSERT_TRUE(Run(u"free_camera 0 1"));
    Steps(1);
    ASSERT_NE(Active(0), nullptr);
    EXPECT_EQ(Active(0)->GetPadIndex(), 1) << "the newest camera takes the view";
    // Slot 0 has free cameras already, so next_camera makes none.
    ASSERT_TRUE(Run(u"next_camera 0"));
    EXPECT_EQ(m_scene->GetView(0).Cameras().size(), 2u);
    EXPECT_EQ(Active(0)->GetPadIndex(), 0) << "wrapped to the first";
    ASSERT_TRUE(Run(u"next_camera 0"));
    EXPECT_EQ(Active(0)->GetPadIndex(), 1);
    EXPECT_FALSE(Run(u"next_camera 2")) << "slot 2 has no camera";
}

TEST_F(CameraRowsTest, RotSetTurnsSlotZerosCameraWhereItStandsAndGetReadsTheAnglesBack) {
    ASSERT_TRUE(Run(u"free_camera 0 0"));
    // Three different values away from the origin, so a turn that also moved the camera, or mixed
    // up its axes, would show in row 3 of the world matrix.
    ASSERT_TRUE(Run(u"camera_set 0 1 2 3"));
    testsupport::TraceCapture trace;
    ASSERT_TRUE(Run(u"camera_rot_set 3 10 20 30")) << "slot 3 names slot 0's camera";
    const FreeViewCamera* camera = Active(0);
    ASSERT_NE(camera, nullptr);
    const mt::Matrix& world = camera->GetWorld();
    EXPECT_NEAR(world.m[3][0], 1.0f, 1e-4f);
    EXPECT_NEAR(world.m[3][1], 2.0f, 1e-4f);
    EXPECT_NEAR(world.m[3][2], 3.0f, 1e-4f);
    // Row 2 of Rz Rx Ry: (cos p sin y, -sin p, cos p cos y).
    const float p = 10.0f * 3.1415927f / 180.0f, y = 20.0f * 3.1415927f / 180.0f;
    // With pitch 10 and yaw 20 degrees the row is about (0.337, -0.174, 0.925). The roll of 30 has
    // no part in this row, so these three checks hold whatever the camera does with it.
    EXPECT_NEAR(world.m[2][0], std::cos(p) * std::sin(y), 1e-4f);
    EXPECT_NEAR(world.m[2][1], -std::sin(p), 1e-4f);
    EXPECT_NEAR(world.m[2][2], std::cos(p) * std::cos(y), 1e-4f);
    ASSERT_TRUE(Run(u"camera_get 0"));
    EXPECT_TRUE(trace.Contains("camera_get: slot 0 at (1.000, 2.000, 3.000), pitch 10.00 yaw 20.00"));
    // The rotation rule itself, with the roll the free camera keeps its own of.
    const mt::Matrix r = db::ConsoleRotation(p, y, 30.0f * 3.1415927f / 180.0f);
    // 0.5235988 is 30 degrees in radians. Column 1 carries the roll: sin 30 cos 10 is about 0.492
    // and cos 30 cos 10 about 0.853.
    EXPECT_NEAR(r.m[0][1], std::sin(0.5235988f) * std::cos(p), 1e-5f);
    EXPECT_NEAR(r.m[1][1], std::cos(0.5235988f) * std::cos(p), 1e-5f);
}

TEST_F(CameraRowsTest, FilterTypeGivesTheFreeCameraANewProbe) {
    EXPECT_FALSE(Run(u"camera_set_filter_type 0 27")) << "no camera";
    ASSERT_TRUE(Run(u"free_camera 0 0"));
    ASSERT_TRUE(Run(u"camera_set_filter_type 0 27")) << "found before the next frame";
    const FreeViewCamera* camera = Active(0);
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(camera->GetProbePhantom(), nullptr);
    EXPECT_EQ(camera->GetProbePhantom()->GetCollisionFilterInfo(), 27u);
    // A probe that was created but never put into the physics world would pass the filter check
    // and fail here.
    EXPECT_EQ(camera->GetProbePhantom()->GetWorld(), m_holder.GetWorld());
}

TEST_F(CameraRowsTest, CubeMapModeIsUndoneByItsOffFormAndNotifiesOnlyFlips) {
    EXPECT_FALSE(Run(u"cubemap_mode_set 1")) << "no camera";
    ASSERT_TRUE(Run(u"free_camera 0 0"));
    Steps(1);
    ASSERT_TRUE(Run(u"free_camera_pause 0 0"));
    // The counts below need an unpaused start: were the scene already paused, the first switch-on
    // would be no flip and would notify nobody.
    ASSERT_FALSE(m_scene->IsPaused());
    const int before = m_pauses.calls;
    FreeViewCamera* camera = Active(0);
    ASSERT_NE(camera, nullptr);

    ASSERT_TRUE(Run(u"cubemap_mode_set 1"));
    // A quarter turn in radians, which with the square view below makes each picture cover exactly
    // one face of a cube.
    EXPECT_FLOAT_EQ(camera->fov, 1.5707964f);
    EXPECT_FALSE(camera->zoomScaled);
    EXPECT_EQ(m_scene->GetView(0).requested, (xgs::game::ViewRect{0, 0, 1024, 1024}));
    EXPECT_EQ(m_scene->GetPauseFlags() & db::kCapturePauseBit, db::kCapturePauseBit);
    EXPECT_EQ(m_module->m_active, 0);
    EXPECT_EQ(m_pauses.calls, before + 1);
    EXPECT_TRUE(m_pauses.last);
    // A value other than 1 also counts as on, and repeating the switch leaves the pause state as
    // it was.
    ASSERT_TRUE(Run(u"cubemap_mode_set 7"));
    EXPECT_EQ(m_pauses.calls, before + 1) << "already paused: no notification";

    ASSERT_TRUE(Run(u"cubemap_mode_set 0"));
    // Back to 45 degrees, half the angle used for the cube faces.
    EXPECT_FLOAT_EQ(camera->fov, 0.7853982f);
    EXPECT_TRUE(camera->zoomScaled);
    int32_t width = -1, height = -1;
    m_scene->GetView(0).GetScreenSize(width, height);
    // The expected size is read from the view itself, so the check does not depend on how large
    // the test's screen is.
    EXPECT_EQ(m_scene->GetView(0).requested, (xgs::game::ViewRect{0, 0, width, height}));
    EXPECT_EQ(m_scene->GetPauseFlags() & db::kCapturePauseBit, 0u);
    EXPECT_EQ(m_module->m_active, 1);
    // Three commands but two flips: on adds one, the repeated on adds none, off adds one.
    EXPECT_EQ(m_pauses.calls, before + 2);
    EXPECT_FALSE(m_pauses.last);
}

TEST_F(CameraRowsTest, StereoEyeTracesSlotZeroAndItsLensStopsShortOfHalfATurn) {
    EXPECT_FALSE(Run(u"stereo_camera 1")) << "slot 0 has no camera";
    ASSERT_TRUE(Run(u"free_camera 0 0"));
    Steps(1);
    FreeViewCamera* eye = Active(0);
    ASSERT_NE(eye, nullptr);
    testsupport::TraceCapture trace;
    ASSERT_TRUE(Run(u"stereo_camera 1"));
    EXPECT_FLOAT_EQ(eye->baseFov, 1.5707964f);
    ASSERT_TRUE(Run(u"stereo_camera 2"));
    // The angle is already 90 degrees. Doubling it would give 180, where the tangent of the half
    // angle is no longer finite and a perspective projection cannot be built, so the second
    // command must leave it alone.
    EXPECT_FLOAT_EQ(eye->baseFov, 1.5707964f) << "doubled again it would be half a turn";
    EXPECT_TRUE(trace.Contains("stereo_camera: slot 0's base view angle"));
    for (uint32_t slot : {1u, 2u}) {
        const auto cameras = m_scene->GetViewCameras(slot);
        // Asserted before the element is read, since an empty list would make the index below
        // invalid.
        ASSERT_EQ(cameras.size(), 1u) << slot;
        EXPECT_NE(dynamic_cast<TraceCamera*>(cameras[0].Get()), nullptr) << slot;
    }
}

TEST_F(CameraRowsTest, MalformedOrOutOfRangeArgumentsTraceTheUsageAndChangeNothing) {
    ASSERT_TRUE(Run(u"free_camera 0 0"));
    ASSERT_TRUE(Run(u"camera_set 0 1 2 3"));
    Steps(1);
    const FreeViewCamera* camera = Active(0);
    ASSERT_NE(camera, nullptr);
    // Copied by value, because the camera's own matrix is what a wrongly accepted line would
    // change.
    const mt::Matrix world = camera->GetWorld();
    const uint32_t pause = m_scene->GetPauseFlags();
    struct Case {
        const char16_t* line;
        const char* reason;
        const char* usage;
    };
    // Each row breaks one rule. 1e39 is well formed but beyond the largest float, about 3.4e38;
    // 4294967296 is 2 to the 32nd, one more than 32 bits hold; -1 parses as a number and fails
    // only at the range check. The texts are parts of the expected messages, not whole lines.
    const Case kCases[] = {
        {u"camera_rot_set 0 nan 0 0", "camera_rot_set: 'nan' is not a finite number",
         "usage: camera_rot_set SLOT(0-3) PITCH YAW ROLL"},
        {u"camera_rot_set 0 0 1e39 0", "'1e39' is not a finite number", "usage: camera_rot_set"},
        {u"camera_rot_set 0 0 0 -inf", "'-inf' is not a finite number", "usage: camera_rot_set"},
        {u"camera_rot_set 0 10deg 0 0", "'10deg' is not a finite number", "usage: camera_rot_set"},
        {u"camera_rot_set x 10 0 0", "camera_rot_set: 'x' is not a whole number of 32 bits", "usage: camera_rot_set"},
        {u"camera_rot_set 4 10 0 0", "camera_rot_set: slot 4 is outside 0 to 3", "usage: camera_rot_set"},
        {u"camera_rot_set 0 10 0", "コマンドの引数が一致しません。 'camera_rot_set'", "usage: camera_rot_set SLOT(0-3)"},
        {u"camera_get 4294967296", "camera_get: '4294967296' is not a whole number of 32 bits",
         "usage: camera_get | camera_get SLOT(0-3)"},
        {u"camera_get -1", "camera_get: slot -1 is outside 0 to 3", "usage: camera_get"},
        {u"cubemap_mode_set on", "cubemap_mode_set: 'on' is not a whole number", "usage: cubemap_mode_set ON"},
        {u"camera_set_filter_type 0 -1", "camera_set_filter_type: filter -1 is outside 0 to 2147483647",
         "usage: camera_set_filter_type"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(tpk::text::Utf16ToUtf8(c.line));
        // A new capture for each row, so a message traced by an earlier row cannot satisfy this
        // one.
        testsupport::TraceCapture trace;
        EXPECT_FALSE(Run(c.line));
        EXPECT_TRUE(trace.Contains(c.reason));
        EXPECT_TRUE(trace.Contains(c.usage));
        // Compared byte by byte, so even a change too small for a float tolerance fails.
        EXPECT_EQ(std::memcmp(&camera->GetWorld(), &world, sizeof(world)), 0);
        EXPECT_EQ(m_scene->GetPauseFlags(), pause);
        EXPECT_FLOAT_EQ(camera->fov, 0.7853982f);
    }
    // A command without a usage of its own gets one from its forms.
    testsupport::TraceCapture trace;
    // Two arguments fit neither form, which take one whole number with three or with six floats.
    EXPECT_FALSE(Run(u"camera_set 0 1"));
    EXPECT_TRUE(trace.Contains("usage: camera_set <int> <float> <float> <float> | camera_set <int> <float> <float> "
                               "<float> <float> <float> <float>"));
}

TEST(ClearRangeTest, TokensAreNumbersOrRangesOfTwoPieces) {
    struct Case {
        const char16_t* token;
        bool valid;
        int32_t first, last;
    };
    // Spaces around the pieces and text after a number are ignored, a number too large is held at
    // INT32_MAX, and a reversed range such as 4-2 is passed on unsorted. A missing piece on either
    // side of the dash, or a third piece, makes the token invalid.
    const Case kCases[] = {
        {u"3", true, 3, 3},       {u"1-3", true, 1, 3},   {u" 1 - 3 ", true, 1, 3}, {u"3x", true, 3, 3},
        {u"4-2", true, 4, 2},     {u"\t7\r\n", true, 7, 7}, {u"", false, 0, 0},     {u"x", false, 0, 0},
        {u"-3", false, 0, 0},     {u"1-", false, 0, 0},   {u"1-2-3", false, 0, 0},
        {u"99999999999", true, INT32_MAX, INT32_MAX},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(tpk::text::Utf16ToUtf8(c.token));
        // No row expects -100, so an output left unwritten on a valid token is caught.
        int32_t first = -100, last = -100;
        ASSERT_EQ(db::ParseClearRange(c.token, &first, &last), c.valid);
        // For an invalid token only the return value is checked; the zeros in those rows are
        // placeholders and say nothing about the outputs.
        if (!c.valid) continue;
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
    }
}

}  // namespace camera_rows_test
