// The level-of-detail capture tool's rules: the framing distance against the
// lens formula it stands for, the five poses of the mode table and the
// fallback of any other mode, the extents each mode frames, the paths it
// takes from a console line; its console rows on a scene without the tool
// (a free camera is left as it is, no camera fails) and with an archive
// that cannot be read (traced, no camera, the scene not paused).
#include <gtest/gtest.h>

#include <cmath>

#include "DevToolsRig.h"
#include "devtools/console/CameraCommands.h"
#include "devtools/testscene/LodCapture.h"
#include "game/objects/cameras/FreeViewCamera.h"
#include "map/rendering/RenderDebris.h"

namespace lod_capture_test {

namespace mt = tpk::mt;
using lodcapture::CameraPose;
using lodcapture::FramedExtents;
using lodcapture::FramingDistance;

// The distance a fov-by-aspect lens needs so that a box of half extents
// (across, up) fills four fifths of the view from 100 units in front of it,
// scaled to the 2 x 100 the tool backs off by.
float LensDistance(float across, float up, float fov, float aspect) {
    // With h the half extent and t the tangent of half the angle, h fills four fifths of the view
    // where h / (d * t) = 0.8, so d = 1.25 * h / t. Doubling that gives the 2.5 below. Across is
    // divided by the aspect first, and the larger result wins so that both extents fit.
    const float t = std::tan(fov / 2.0f);
    return 2.5f * std::max(across / (aspect * t), up / t);
}

TEST(LodCaptureTest, TheFramingDistanceFollowsTheLensAndAZeroBoxGivesZero) {
    const float aspect = 16.0f / 9.0f;
    const float expected = LensDistance(1.0f, 2.0f, lodcapture::kFov, aspect);
    // Here 1 across counts as 1 / (16/9) = 0.5625 against 2 up, so the height sets the distance:
    // 2.5 * 2 / tan(0.05 degrees) is about 5729.6. The literal below pins the result apart from
    // the helper's formula.
    const float d = FramingDistance(1.0f, 2.0f, lodcapture::kFov, aspect, lodcapture::kNear, lodcapture::kFar);
    EXPECT_NEAR(d, expected, expected * 1e-4f);
    EXPECT_NEAR(d, 5729.6f, 1.0f) << "2 up at 0.1 degree: the height decides";
    // 3 across counts as 3 / (16/9) = 1.6875 against 1 up, so this box takes the other branch of
    // the maximum.
    const float wide = FramingDistance(3.0f, 1.0f, lodcapture::kFov, aspect, lodcapture::kNear, lodcapture::kFar);
    EXPECT_NEAR(wide, LensDistance(3.0f, 1.0f, lodcapture::kFov, aspect), wide * 1e-4f) << "the width decides";
    // An empty box has to come out as exactly 0, not as a NaN or a small remainder.
    EXPECT_EQ(FramingDistance(0.0f, 0.0f, lodcapture::kFov, aspect, lodcapture::kNear, lodcapture::kFar), 0.0f);
}

TEST(LodCaptureTest, EachModeFramesItsOwnExtents) {
    // Three different half extents, so a mixed-up axis shows in the result.
    const mt::Vector half{1.0f, 2.0f, 3.0f, 0.0f};
    struct Case {
        int32_t mode;
        float across, up;
    };
    // Modes 0 and 3 look along z and see x by y, modes 1 and 2 look along x and see z by y, and
    // mode 4 looks down and sees x by z. Mode 7 stands for any mode outside the table and frames
    // like mode 0.
    const Case cases[] = {{0, 1, 2}, {1, 3, 2}, {2, 3, 2}, {3, 1, 2}, {4, 1, 3}, {7, 1, 2}};
    for (const Case& c : cases) {
        float across = 0.0f, up = 0.0f;
        FramedExtents(c.mode, half, across, up);
        EXPECT_EQ(across, c.across) << c.mode;
        EXPECT_EQ(up, c.up) << c.mode;
    }
}

TEST(LodCaptureTest, TheFivePosesLookAtTheCentreFromTheirSidesAndOtherModesSitAtIt) {
    const mt::Vector centre{10.0f, 20.0f, 30.0f, 1.0f};
    constexpr float kD = 50.0f;
    struct Case {
        int32_t mode;
        mt::Vector position, zAxis;
    };
    // Each pose is the centre moved by 50 along one axis, with the z axis pointing back at the
    // centre: mode 0 sits at z = 30 + 50 = 80 and looks along -z. Mode 7 ignores the distance and
    // stays at the centre.
    const Case cases[] = {
        {0, {10, 20, 80, 1}, {0, 0, -1, 0}},  {1, {60, 20, 30, 1}, {-1, 0, 0, 0}},
        {2, {-40, 20, 30, 1}, {1, 0, 0, 0}}, {3, {10, 20, -20, 1}, {0, 0, 1, 0}},
        {4, {10, 70, 30, 1}, {0, -1, 0, 0}}, {7, {10, 20, 30, 1}, {0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        const mt::Matrix pose = CameraPose(c.mode, centre, kD);
        // Matrices hold their axes in rows: row 3 is the position and row 2 the direction of view.
        const mt::Vector at = pose.GetRow(3), z = pose.GetRow(2);
        EXPECT_NEAR(at.x, c.position.x, 1e-3f) << c.mode;
        EXPECT_NEAR(at.y, c.position.y, 1e-3f) << c.mode;
        EXPECT_NEAR(at.z, c.position.z, 1e-3f) << c.mode;
        EXPECT_NEAR(z.x, c.zAxis.x, 1e-6f) << c.mode;
        EXPECT_NEAR(z.y, c.zAxis.y, 1e-6f) << c.mode;
        EXPECT_NEAR(z.z, c.zAxis.z, 1e-6f) << c.mode;
    }
    // The sines are single precision: sin(pi) is small but not 0.
    EXPECT_NE(CameraPose(0, centre, kD).m[2][0], 0.0f);
    // The fallback is compared exactly, unlike the five poses, because no rounded sine may enter
    // it.
    const mt::Matrix other = CameraPose(7, centre, kD);
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(other.m[r][k], r == k ? 1.0f : 0.0f) << "no rotation";
}

TEST(LodCaptureTest, PathsLieUnderTheDataRootAndMayNotLeaveIt) {
    struct Case {
        const char16_t* given;
        bool taken;
        const char16_t* path;
    };
    // A ".." counts as a step up only when it is a whole path component, after either kind of
    // slash, so the file name "..x.rab" passes. A path that already starts with "app:/" is not
    // prefixed twice.
    const Case cases[] = {
        {u"lod/Sample.rab", true, u"app:/lod/Sample.rab"},
        {u"app:/lod/env.dds", true, u"app:/lod/env.dds"},
        {u"../secret.rab", false, u""},
        {u"lod/../../x.rab", false, u""},
        {u"lod\\..\\x.rab", false, u""},
        {u"lod/..x.rab", true, u"app:/lod/..x.rab"},
    };
    for (const Case& c : cases) {
        std::u16string out;
        EXPECT_EQ(lodcapture::CapturePath(c.given, out), c.taken);
        // The output is compared only for accepted paths; the empty path in the refused cases is a
        // filler.
        if (c.taken) EXPECT_EQ(out, c.path);
    }
}

// The rows need a scene and its console, the plain functions do not. GoogleTest wants one fixture
// class per suite, so these tests have a suite name of their own.
class LodRowsTest : public devtest::DevToolsScene {};

TEST_F(LodRowsTest, TheCameraRowsFailWithoutACameraAndLeaveAnotherCameraAsItIs) {
    EXPECT_FALSE(Run(u"lod_mode_type 3"));
    EXPECT_FALSE(Run(u"lod_model_select Tower01"));
    EXPECT_FALSE(Run(u"lod_mode_bg_color 0.2 0.4 0.8 1"));
    // From here slot 0 holds a camera, but not the capture tool's. The same rows now succeed,
    // which shows that their refusal above came from the empty slot.
    ASSERT_TRUE(Run(u"free_camera 0 0"));
    Steps(1);
    // Kept by value, so that it can be compared after the rows and another step have run.
    const mt::Matrix before = db::SlotCamera(0)->GetWorld();
    EXPECT_TRUE(Run(u"lod_mode_type 3"));
    EXPECT_FALSE(Run(u"lod_mode_type 5")) << "the view modes are 0 to 4";
    EXPECT_TRUE(Run(u"lod_model_select Tower01"));
    EXPECT_TRUE(Run(u"lod_mode_bg_color 0.2 0.4 0.8 1"));
    Steps(1);
    ASSERT_NE(dynamic_cast<FreeViewCamera*>(db::SlotCamera(0).Get()), nullptr);
    EXPECT_EQ(db::SlotCamera(0)->GetWorld().GetRow(3).z, before.GetRow(3).z);
}

TEST_F(LodRowsTest, AnArchiveThatCannotBeReadIsTracedAndRefusedAndLeavesNoCameraAndNoPause) {
    testsupport::TraceCapture trace;
    EXPECT_FALSE(Run(u"lod_mode_set 1 lod/Missing.rab House01 lod/env.dds 0"));
    // The row reports the failure at once, under its own name; the second message is looked for
    // only after two steps of the scene.
    EXPECT_TRUE(trace.Contains("lod_mode_set: the archive 'lod/Missing.rab' could not be read"));
    Steps(2);
    EXPECT_TRUE(trace.Contains("ファイルが読めなかった(lod/Missing.rab)"));
    EXPECT_FALSE(db::SlotCamera(0));
    // A pause bit left set here would hold the scene with no capture camera to show for it.
    EXPECT_EQ(m_scene->GetPauseFlags() & db::kCapturePauseBit, 0u);
    const auto models = Live<LODModelObject>();
    ASSERT_EQ(models.size(), 1u) << "the object stays, drawing nothing";
    EXPECT_FALSE(models[0]->IsLoaded());
    EXPECT_FALSE(models[0]->HasDrawable());
    trace.Clear();
    // This path is refused for leaving the root, not for a failed read, hence the cleared trace
    // and the different message.
    EXPECT_FALSE(Run(u"lod_mode_set 1 ../Sample.rab House01 lod/env.dds 0"));
    EXPECT_TRUE(trace.Contains("may not leave the data's root"));
}

TEST_F(LodRowsTest, TheDebrisDisplayRowSetsAndClearsTheFlag) {
    ASSERT_TRUE(Run(u"map_obj_break_show 1"));
    EXPECT_TRUE(map::DebrisDisplayFlag.load());
    // The flag is global and outlives the scene, so clearing it also keeps it from reaching later
    // tests.
    ASSERT_TRUE(Run(u"map_obj_break_show 0"));
    EXPECT_FALSE(map::DebrisDisplayFlag.load());
}

TEST(LodCaptureTest, TheDebrisBoxHasTwelveEdgesBetweenItsCorners) {
    // The first three rows are the box's half axes and row 3 its centre, so the corners lie at x 9
    // or 11, y -2 or 2 and z -3 or 3.
    mt::Matrix box = mt::kIdentityMatrix;
    box.m[0][0] = 1.0f;
    box.m[1][1] = 2.0f;
    box.m[2][2] = 3.0f;
    box.SetRow(3, {10.0f, 0.0f, 0.0f, 1.0f});
    // Two end points for each of the 12 edges: edge e takes entries 2e and 2e + 1.
    float edges[24][3];
    map::BoxEdgePoints(box, edges);
    for (int e = 0; e < 12; ++e) {
        const float* a = edges[2 * e];
        const float* b = edges[2 * e + 1];
        int differ = 0;
        // Each comparison adds 0 or 1. A face diagonal would give 2 and a repeated point 0, so 1
        // means a true edge.
        for (int k = 0; k < 3; ++k) differ += a[k] != b[k];
        EXPECT_EQ(differ, 1) << "an edge runs along one axis: " << e;
        EXPECT_TRUE(std::fabs(a[0] - 10.0f) == 1.0f && std::fabs(a[1]) == 2.0f && std::fabs(a[2]) == 3.0f) << e;
    }
}

}  // namespace lod_capture_test
