// The level-of-detail capture in the program on its sample data, headless on
// the null GPU backend: "lod.bat" shows the sample house alone, framed from
// the front by the capture camera of slot 0 over the blue background the
// batch sets, the scene held by the capture pause; each view mode places the
// camera on its side of the house at the framing distance; selecting the
// tower swaps the model (taller bounds); "lod_mode_set 0" gives the free
// camera back and lifts the pause. "free_all_resource" then leaves no
// mission and a fresh mission manager; a preview map that does not load
// leaves the console shown.
#include <gtest/gtest.h>

#include <cmath>

#include "ProgramGlRig.h"
#include "devtools/console/CameraCommands.h"
#include "devtools/testscene/LodCapture.h"
#include "framework/debug/DebugSystem.h"
#include "game/objects/cameras/FreeViewCamera.h"
#include "script/mission/MissionMgr.h"

namespace lod_program_test {

namespace mt = tpk::mt;

class LodProgramTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "lod.bat"; }

    static LODCaptureCamera* Capture() {
        return dynamic_cast<LODCaptureCamera*>(db::SlotCamera(0).Get());
    }
    static LODModelObject* Model(xgs::game::System& scene) {
        for (xgs::game::SceneObject* object : scene.LiveObjects())
            if (auto* model = dynamic_cast<LODModelObject*>(object)) return model;
        return nullptr;
    }
    static bool Run(const char16_t* line) { return xgs::debug::System::GetInstance()->ExecuteLine(line); }
};

TEST_F(LodProgramTest, TheHouseIsFramedFromEachSideTheTowerSwapsInAndModeZeroGivesTheFreeCameraBack) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(FramesUntil(*m_app, [&] {
        const LODModelObject* model = Model(*scene);
        return Capture() && model && model->HasDrawable() && Capture()->BaseUpdates() > 0;
    }, 120));
    LODCaptureCamera* camera = Capture();
    LODModelObject* model = Model(*scene);
    EXPECT_EQ(model->ModelName(), u"House01");
    EXPECT_NE(scene->GetPauseFlags() & db::kCapturePauseBit, 0u) << "the scene holds still for the capture";
    EXPECT_FLOAT_EQ(camera->background[0], 0.2f);
    EXPECT_FLOAT_EQ(camera->background[2], 0.8f);
    EXPECT_NEAR(camera->fov, lodcapture::kFov, 1e-9f);

    const mt::Matrix house = model->Bounds();
    const mt::Vector centre = house.GetRow(3);
    EXPECT_NEAR(house.m[1][1], 4.6f, 0.05f) << "walls and roof: 9.2 units high";
    const xgs::game::ViewRect& rect = camera->GetRect();
    const float aspect = static_cast<float>(rect.width) / static_cast<float>(rect.height);
    struct Case {
        int32_t mode;
        float dx, dy, dz;  // the side the camera stands on
    };
    const Case cases[] = {{0, 0, 0, 1}, {1, 1, 0, 0}, {2, -1, 0, 0}, {3, 0, 0, -1}, {4, 0, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_TRUE(Run((u"lod_mode_type " + std::u16string(1, static_cast<char16_t>(u'0' + c.mode))).c_str()));
        Frames(*m_app, 2);
        float across = 0.0f, up = 0.0f;
        lodcapture::FramedExtents(c.mode, {house.m[0][0], house.m[1][1], house.m[2][2], 0.0f}, across, up);
        const float d = lodcapture::FramingDistance(across, up, lodcapture::kFov, aspect, lodcapture::kNear,
                                                    lodcapture::kFar);
        const mt::Vector at = camera->GetWorld().GetRow(3);
        EXPECT_NEAR(at.x, centre.x + c.dx * d, d * 1e-3f);
        EXPECT_NEAR(at.y, centre.y + c.dy * d, d * 1e-3f);
        EXPECT_NEAR(at.z, centre.z + c.dz * d, d * 1e-3f);
        // The camera looks at the house: its z axis points from it to the house.
        const mt::Vector z = camera->GetWorld().GetRow(2);
        EXPECT_NEAR(z.x, -c.dx, 1e-4f);
        EXPECT_NEAR(z.y, -c.dy, 1e-4f);
        EXPECT_NEAR(z.z, -c.dz, 1e-4f);
    }

    ASSERT_TRUE(Run(u"lod_model_select Tower01"));
    ASSERT_TRUE(FramesUntil(*m_app, [&] { return !model->IsPending(); }, 30));
    EXPECT_EQ(model->ModelName(), u"Tower01");
    EXPECT_GT(model->Bounds().m[1][1], 15.0f) << "the tower stands over 30 units";
    // A name the archive lacks keeps the tower and is tried each frame.
    ASSERT_TRUE(Run(u"lod_model_select Castle99"));
    Frames(*m_app, 3);
    EXPECT_TRUE(model->IsPending());
    EXPECT_TRUE(model->HasDrawable());
    EXPECT_GT(model->Bounds().m[1][1], 15.0f);

    ASSERT_TRUE(Run(u"lod_mode_set 0"));
    Frames(*m_app, 2);
    EXPECT_NE(dynamic_cast<FreeViewCamera*>(db::SlotCamera(0).Get()), nullptr);
    EXPECT_EQ(Capture(), nullptr);
    EXPECT_EQ(scene->GetPauseFlags() & db::kCapturePauseBit, 0u);

    // A model name the archive lacks: the camera is made but, with nothing
    // to frame, skips its base update; the name is traced each frame.
    {
        testsupport::TraceCapture trace;
        ASSERT_TRUE(Run(u"lod_mode_set 1 lod/Sample.rab Nothing99 lod/env.dds 0"));
        Frames(*m_app, 5);
        ASSERT_NE(Capture(), nullptr);
        EXPECT_EQ(Capture()->BaseUpdates(), 0u);
        EXPECT_TRUE(trace.Contains("モデルが読めなかった(Nothing99)"));
    }

    // The sample has no preview map: the load fails and the console stays.
    xgs::debug::System::Module* console = xgs::debug::System::GetInstance()->FindModule(u"xgs_console");
    ASSERT_NE(console, nullptr);
    console->m_active = 1;
    EXPECT_FALSE(Run(u"MapPreview_NoCollision clear"));
    EXPECT_EQ(console->m_active, 1);
    Frames(*m_app, 2);
    EXPECT_NE(dynamic_cast<FreeViewCamera*>(db::SlotCamera(0).Get()), nullptr) << "the free camera is made first";

    // This rig runs no game flow: the mission manager is the test's.
    MissionMgr* before = MissionMgr::CreateInstance();
    ASSERT_NE(before, nullptr);
    ASSERT_TRUE(Run(u"mission S01"));
    ASSERT_NE(before->GetMission(), nullptr);
    ASSERT_TRUE(Run(u"free_all_resource"));
    ASSERT_NE(MissionMgr::GetInstance(), nullptr) << "a fresh, empty manager";
    EXPECT_EQ(MissionMgr::GetInstance()->GetMission(), nullptr) << "no mission is left running";
    Frames(*m_app, 3);
    MissionMgr::DestroyInstance();
}

// On the offscreen OpenGL backend: the corners show the batch's blue
// background (drawn without blending, alpha 1), the middle shows the house.
TEST_F(LodProgramTest, TheHouseStandsInTheMiddleOfABlueBackground) {
    xgs::game::System* scene = StartProgram("gl-offscreen");
    ASSERT_NE(scene, nullptr);
    testsupport::ProbedApplication& app = *m_app;
    ASSERT_TRUE(FramesUntil(app, [&] {
        const LODModelObject* model = Model(*scene);
        return Capture() && model && model->HasDrawable() && Capture()->BaseUpdates() > 0;
    }, 120));
    app.probe = true;
    Frames(app, 3, 1);
    programgl::WritePicture("VEXARA_TEST_LOD_PPM", app);
    ASSERT_EQ(app.back.size(), static_cast<size_t>(app.width) * app.height * 4);
    auto pixel = [&](uint32_t x, uint32_t y) { return &app.back[(static_cast<size_t>(y) * app.width + x) * 4]; };
    const uint32_t corners[4][2] = {{2, 2}, {app.width - 3, 2}, {2, app.height - 3}, {app.width - 3, app.height - 3}};
    // The frame's tone and glow lighten it; blue stays far ahead.
    const uint8_t* first = pixel(corners[0][0], corners[0][1]);
    for (const auto& c : corners) {
        const uint8_t* p = pixel(c[0], c[1]);
        EXPECT_GT(p[2], p[0] + 50) << c[0] << "," << c[1];
        EXPECT_GT(p[2], p[1] + 50) << c[0] << "," << c[1];
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], first[k], 4) << "one colour in every corner";
    }
    int house = 0;
    for (uint32_t y = app.height / 3; y < 2 * app.height / 3; ++y) {
        for (uint32_t x = app.width / 3; x < 2 * app.width / 3; ++x) {
            const uint8_t* p = pixel(x, y);
            house += std::abs(p[0] - first[0]) + std::abs(p[1] - first[1]) + std::abs(p[2] - first[2]) > 60 ? 1 : 0;
        }
    }
    EXPECT_GT(house, programgl::FrameShare(app, 0.05)) << "the house covers the middle";
}

}  // namespace lod_program_test
