// The program on its sample data, as the game's entry starts it (the
// occlusion layer and the first scene plugged in), headless on the offscreen
// OpenGL backend: the scene's blocks are drawn through the view, lit, and
// composed onto the back buffer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "animation_physics/visibility/SceneViewRenderer.h"
#include "animation_physics/visibility/StartScene.h"
#include "base/fs/FileSystem.h"
#include "base/fs/IoPathConverter.h"
#include "framework/app/Application.h"
#include "framework/input/ControllerManager.h"
#include "framework/scene/System.h"
#include "graphics/device/Device.h"
#include "graphics/device/TextureResourceKind.h"
#include "platform/gpu/gl/GlGpu.h"
#include "platform/store/Store.h"
#include "tests/framework/app/FakeFrameClock.h"
#include "tests/framework/app/ProbedApplication.h"
#include "tests/graphics/deferred/DeferredTestSupport.h"
#include "tests/support/SampleDataCache.h"
#include "tests/support/TestSupport.h"
#include "tools/sampledata/SampleData.h"

namespace sample_scene_test {

namespace gpu = pal::gpu;

using testsupport::ProbedApplication;

class SampleSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gpu::gl::CanStart()) GTEST_SKIP() << "EGL cannot start an OpenGL 4.5 core context on this machine";
        char cwd[PATH_MAX];
        ASSERT_NE(::getcwd(cwd, sizeof(cwd)), nullptr);
        m_previousFolder = cwd;
        ASSERT_TRUE(testsupport::WriteSampleDataFromCache(m_dir.Path()));
        ASSERT_EQ(::chdir(m_dir.Path().c_str()), 0);
        ASSERT_TRUE(pal::store::Startup(pal::store::Settings{"", "", "english"}));
        tpk::fs::IoPathConverter::CreateInstance()->AddStartupMappings();
        xgs::umbra::Install();
        xgs::umbra::InstallStartScene();
    }
    void TearDown() override {
        if (IsSkipped()) return;
        xgs::Application::SetGameFlowStart(nullptr);
        xgs::umbra::Uninstall();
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

TEST_F(SampleSceneTest, TheStartSceneShowsItsLitBlocksOnTheBackBuffer) {
    testsupport::ScopedEnv backend("VEXARA_GPU", "gl-offscreen");
    xgs::Application::Options options;
    options.clock = &m_clock;
    options.headless = true;
    // Without anti-aliasing the back buffer reads back as it is.
    options.commandLine = u"-windowed -screen_mode 720p";
    // A small window: the frame is drawn in software, and the blocks fill
    // the same share of it at any size.
    options.headlessWidth = 320;
    options.headlessHeight = 180;
    ProbedApplication app(options);
    ASSERT_TRUE(app.IsStarted());
    // Player 0 plays with the keyboard and mouse from the first scene on: the
    // scheme the controller manager could not apply while it was being made.
    const xgs::ControllerManager::PlayerInput* player = xgs::ControllerManager::GetInstance()->GetPlayerInput(0);
    ASSERT_NE(player->buttons[9].source, nullptr);
    EXPECT_EQ(player->buttons[9].source->name, u"KeyW");
    ASSERT_NE(player->buttons[18].source, nullptr);
    EXPECT_EQ(player->buttons[18].source->name, u"MouseL");
    xgs::game::System* scene = xgs::game::System::GetInstance();
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(scene->HasWorld());
    app.RunFrame();
    EXPECT_EQ(scene->LiveObjects().size(), 4u);
    ASSERT_TRUE(scene->GetView(0).LockActive());
    app.probe = true;
    app.RunFrame();
    ASSERT_EQ(app.back.size(), static_cast<size_t>(app.width) * app.height * 4);
    // VEXARA_SAMPLE_SCENE_PPM names a file to write the picture to, for a
    // person to look at.
    if (const char* path = std::getenv("VEXARA_SAMPLE_SCENE_PPM")) {
        if (std::FILE* f = std::fopen(path, "wb")) {
            std::fprintf(f, "P6\n%u %u\n255\n", app.width, app.height);
            for (size_t i = 0; i < app.back.size(); i += 4) std::fwrite(&app.back[i], 1, 3, f);
            std::fclose(f);
        }
    }
    // Pixels where one channel clearly leads: each block's colour shows.
    int leading[3] = {0, 0, 0};
    for (size_t i = 0; i < app.back.size(); i += 4) {
        const uint8_t* p = &app.back[i];
        for (int c = 0; c < 3; ++c)
            if (p[c] > 60 && p[c] > p[(c + 1) % 3] + 40 && p[c] > p[(c + 2) % 3] + 40) ++leading[c];
    }
    // Each more than a two-thousandth of the frame.
    const int least = static_cast<int>(app.width * app.height / 2000);
    EXPECT_GT(leading[0], least) << "red block";
    EXPECT_GT(leading[1], least) << "green block";
    EXPECT_GT(leading[2], least) << "blue block and sky";
}

}  // namespace sample_scene_test
