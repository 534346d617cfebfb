// The program on its sample data with the test-scene batch named on the
// command line, as the game's entry starts it (physics, occlusion, the first
// scene and the developer tools plugged in), headless on the offscreen
// OpenGL backend: the batch builds the city, places the free camera and
// drops bodies; the frame read back shows the lit grid and buildings, and
// the falling bodies move between frames.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ProgramGlRig.h"
#include "devtools/console/ConsoleOverlay.h"
#include "devtools/testscene/TestSceneObjects.h"
#include "framework/debug/DebugSystem.h"
#include "game/objects/cameras/FreeViewCamera.h"
#include "graphics/device/Device.h"
#include "tests/graphics/deferred/DeferredTestSupport.h"

namespace test_scene_gl_test {

using programgl::LiveOf;
using programgl::WritePicture;
using testsupport::ProbedApplication;

class TestSceneGlTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "test_scene.bat"; }
};

// Pixels whose channels are close together and bright enough to be lit:
// the grid and the grey buildings.
int LitGreyPixels(const std::vector<uint8_t>& image) {
    int count = 0;
    for (size_t i = 0; i < image.size(); i += 4) {
        const int r = image[i], g = image[i + 1], b = image[i + 2];
        if (r > 40 && std::abs(r - g) < 16 && std::abs(g - b) < 16) ++count;
    }
    return count;
}

int RedPixels(const std::vector<uint8_t>& image) {
    int count = 0;
    for (size_t i = 0; i < image.size(); i += 4)
        if (image[i] > 60 && image[i] > image[i + 1] + 40 && image[i] > image[i + 2] + 40) ++count;
    return count;
}

TEST_F(TestSceneGlTest, TheBatchShowsTheLitCityAndFallingBodies) {
    testsupport::ScopedEnv backend("VEXARA_GPU", "gl-offscreen");
    ProbedApplication app(Options());
    ASSERT_TRUE(app.IsStarted());
    xgs::game::System* scene = xgs::game::System::GetInstance();
    ASSERT_NE(scene, nullptr);
    app.RunFrame();
    EXPECT_EQ(LiveOf<GridTileObject>(*scene).size(), 1u);
    EXPECT_EQ(LiveOf<BuildingObject>(*scene).size(), 400u);
    // The scene's lamp sphere and the hundred dropped ones.
    const auto spheres = LiveOf<SphereObject>(*scene);
    ASSERT_EQ(spheres.size(), 101u);
    SphereObject* top = spheres[0];
    for (SphereObject* s : spheres)
        if (s->GetWorld().m[3][1] > top->GetWorld().m[3][1]) top = s;
    ASSERT_NE(dynamic_cast<FreeViewCamera*>(scene->GetView(0).LockActive().Get()), nullptr);
    EXPECT_FALSE(scene->IsPaused());

    app.probe = true;
    app.RunFrame();
    const std::vector<uint8_t> first = app.back;
    ASSERT_EQ(first.size(), static_cast<size_t>(app.width) * app.height * 4);
    WritePicture("VEXARA_TEST_SCENE_PPM", app);
    const float height = top->GetWorld().m[3][1];
    // Twelve frames, the last read back; of those before it only the last
    // eight drawn.
    const int kLater = 12;
    for (int i = 0; i < kLater; ++i) {
        app.draw = i >= kLater - 1 - kDrawnBeforeRead;
        app.probe = i == kLater - 1;
        app.RunFrame();
    }
    const std::vector<uint8_t>& later = app.back;
    ASSERT_EQ(later.size(), first.size());

    // Lit grid and buildings fill much of the view; the red bodies show.
    const int pixels = static_cast<int>(first.size() / 4);
    EXPECT_GT(LitGreyPixels(first), pixels / 5);
    EXPECT_GT(RedPixels(first), programgl::FrameShare(app, 5e-4));
    // The bodies fall: the scene moves them and the picture changes.
    // Twelve steps of free fall from rest: 14.7 x 78 / 3600 = 0.32 units.
    EXPECT_LT(top->GetWorld().m[3][1], height - 0.2f);
    int changed = 0;
    for (size_t i = 0; i < first.size(); i += 4)
        if (std::abs(first[i] - later[i]) > 30) ++changed;
    EXPECT_GT(changed, programgl::FrameShare(app, 2e-4));

    // The on-screen console holds the batch's lines, and a frame with it
    // open is drawn (VEXARA_TEST_CONSOLE_PPM keeps the picture).
    auto* debug = xgs::debug::System::GetInstance();
    ASSERT_NE(debug, nullptr);
    ASSERT_NE(debug->GetFont(), nullptr);
    auto* console = dynamic_cast<devtools::ConsoleOverlay*>(debug->FindModule(u"xgs_console"));
    ASSERT_NE(console, nullptr);
    EXPECT_GT(console->LineCount(), 5u);
    debug->ActivateModule(u"xgs_console", true);
    app.RunFrame();
    ASSERT_EQ(app.back.size(), first.size());
    WritePicture("VEXARA_TEST_CONSOLE_PPM", app);
}

}  // namespace test_scene_gl_test
