// The program on its sample data with the test-scene batch named on the
// command line, as the game's entry starts it (physics, occlusion, the first
// scene and the developer tools plugged in), headless on the offscreen
// OpenGL backend: the batch builds the city, places the free camera and
// drops bodies; the frame read back shows the lit grid and buildings, and
// the falling bodies move between frames.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "animation_physics/physics/PhysicsServicesImpl.h"
#include "animation_physics/visibility/SceneViewRenderer.h"
#include "animation_physics/visibility/StartScene.h"
#include "base/fs/FileSystem.h"
#include "base/fs/IoPathConverter.h"
#include "devtools/console/ConsoleOverlay.h"
#include "devtools/console/DevToolsStartup.h"
#include "framework/debug/DebugSystem.h"
#include "devtools/testscene/TestSceneObjects.h"
#include "framework/app/Application.h"
#include "framework/scene/System.h"
#include "game/objects/cameras/FreeViewCamera.h"
#include "graphics/device/Device.h"
#include "graphics/device/TextureResourceKind.h"
#include "platform/gpu/gl/GlGpu.h"
#include "platform/store/Store.h"
#include "tests/framework/app/FakeFrameClock.h"
#include "tests/framework/app/ProbedApplication.h"
#include "tests/graphics/deferred/DeferredTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tools/sampledata/SampleData.h"

namespace test_scene_gl_test {

namespace gpu = pal::gpu;

using testsupport::ProbedApplication;

template <typename T>
std::vector<T*> LiveOf(xgs::game::System& scene) {
    std::vector<T*> out;
    for (xgs::game::SceneObject* object : scene.LiveObjects())
        if (auto* typed = dynamic_cast<T*>(object)) out.push_back(typed);
    return out;
}

class TestSceneGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gpu::gl::CanStart()) GTEST_SKIP() << "EGL cannot start an OpenGL 4.5 core context on this machine";
        char cwd[PATH_MAX];
        ASSERT_NE(::getcwd(cwd, sizeof(cwd)), nullptr);
        m_previousFolder = cwd;
        ASSERT_TRUE(sampledata::WriteSampleData(m_dir.Path()));
        ASSERT_EQ(::chdir(m_dir.Path().c_str()), 0);
        ASSERT_TRUE(pal::store::Startup(pal::store::Settings{"", "", "english"}));
        tpk::fs::IoPathConverter::CreateInstance()->AddStartupMappings();
        xgs::havok::InstallPhysicsServices();
        xgs::umbra::Install();
        xgs::umbra::InstallStartScene();
        const char* argv[] = {"vexara", "-batch", "test_scene.bat"};
        devtools::Install(3, argv);
    }
    void TearDown() override {
        if (IsSkipped()) return;
        devtools::Uninstall();
        xgs::Application::SetGameFlowStart(nullptr);
        xgs::umbra::Uninstall();
        xgs::havok::UninstallPhysicsServices();
        xgl::gs::TextureResourceHolder::Uninstall();
        tpk::fs::StopGameFileSystem();
        tpk::fs::IoPathConverter::DestroyInstance();
        pal::store::Shutdown();
        ASSERT_EQ(::chdir(m_previousFolder.c_str()), 0);
    }

    testsupport::TempDir m_dir;
    testsupport::FakeFrameClock m_clock;
    std::string m_previousFolder;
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

void WritePicture(const char* variable, const ProbedApplication& app) {
    const char* path = std::getenv(variable);
    if (!path) return;
    if (std::FILE* f = std::fopen(path, "wb")) {
        std::fprintf(f, "P6\n%u %u\n255\n", app.width, app.height);
        for (size_t i = 0; i < app.back.size(); i += 4) std::fwrite(&app.back[i], 1, 3, f);
        std::fclose(f);
    }
}

TEST_F(TestSceneGlTest, TheBatchShowsTheLitCityAndFallingBodies) {
    testsupport::ScopedEnv backend("VEXARA_GPU", "gl-offscreen");
    xgs::Application::Options options;
    options.clock = &m_clock;
    options.headless = true;
    options.commandLine = u"-windowed -screen_mode 720p -batch test_scene.bat";
    ProbedApplication app(options);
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
    for (int i = 0; i < 12; ++i) app.RunFrame();
    const std::vector<uint8_t>& later = app.back;
    ASSERT_EQ(later.size(), first.size());

    // Lit grid and buildings fill much of the view; the red bodies show.
    const int pixels = static_cast<int>(first.size() / 4);
    EXPECT_GT(LitGreyPixels(first), pixels / 5);
    EXPECT_GT(RedPixels(first), 500);
    // The bodies fall: the scene moves them and the picture changes.
    // Twelve steps of free fall from rest: 14.7 x 78 / 3600 = 0.32 units.
    EXPECT_LT(top->GetWorld().m[3][1], height - 0.2f);
    int changed = 0;
    for (size_t i = 0; i < first.size(); i += 4)
        if (std::abs(first[i] - later[i]) > 30) ++changed;
    EXPECT_GT(changed, 200);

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
