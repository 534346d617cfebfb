// The program on its sample data with the nest batch, as the game's entry
// starts it (physics, occlusion, the game objects with the factory table,
// the effects and the developer tools plugged in), headless on the offscreen
// OpenGL backend: the batch sets an ant hill on the open test grid and gives
// it giant ants to release; the hill wakes, ants appear at its spawn point
// one after another and stand on the grid, and the frame read back shows the
// hill and the big nest on the grid (VEXARA_TEST_NEST_PPM keeps it).
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "animation_physics/physics/PhysicsServicesImpl.h"
#include "animation_physics/visibility/SceneViewRenderer.h"
#include "animation_physics/visibility/StartScene.h"
#include "base/fs/FileSystem.h"
#include "base/fs/IoPathConverter.h"
#include "devtools/console/DebugConsoleCommands.h"
#include "devtools/console/DevToolsStartup.h"
#include "framework/debug/DebugSystem.h"
#include "framework/app/Application.h"
#include "framework/scene/System.h"
#include "game/effects/EffectGenUtil.h"
#include "game/enemies/insects/GiantAnt.h"
#include "game/enemies/nests/AntHill.h"
#include "game/enemies/nests/BigNest.h"
#include "game/objects/GameObjectStartup.h"
#include "graphics/device/TextureResourceKind.h"
#include "platform/gpu/gl/GlGpu.h"
#include "platform/store/Store.h"
#include "tests/framework/app/FakeFrameClock.h"
#include "tests/framework/app/ProbedApplication.h"
#include "tests/support/TestSupport.h"
#include "tools/sampledata/SampleData.h"

namespace nest_gl_test {

namespace gpu = pal::gpu;

template <typename T>
std::vector<T*> NestLiveOf(xgs::game::System& scene) {
    std::vector<T*> out;
    for (xgs::game::SceneObject* object : scene.LiveObjects())
        if (auto* typed = dynamic_cast<T*>(object)) out.push_back(typed);
    return out;
}

class NestGlTest : public ::testing::Test {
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
        InstallGameObjects();
        InstallEffectGenUtil();
        const char* argv[] = {"vexara", "-batch", "nest.bat"};
        devtools::Install(3, argv);
    }
    void TearDown() override {
        if (IsSkipped()) return;
        devtools::Uninstall();
        xgs::Application::SetManagerHooks("EffectGenUtil", {});
        UninstallGameObjects();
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

void WriteNestPicture(const char* variable, const testsupport::ProbedApplication& app) {
    const char* path = std::getenv(variable);
    if (!path) return;
    if (std::FILE* f = std::fopen(path, "wb")) {
        std::fprintf(f, "P6\n%u %u\n255\n", app.width, app.height);
        for (size_t i = 0; i < app.back.size(); i += 4) std::fwrite(&app.back[i], 1, 3, f);
        std::fclose(f);
    }
}

// Pixels of the nests' soil colour (reddish brown, darker than the grid).
int SoilPixels(const std::vector<uint8_t>& image) {
    int count = 0;
    for (size_t i = 0; i < image.size(); i += 4) {
        const int r = image[i], g = image[i + 1], b = image[i + 2];
        if (r > 25 && r > g + 8 && g > b + 4) ++count;
    }
    return count;
}

TEST_F(NestGlTest, TheBatchSetsAHillOnTheGridThatReleasesAnts) {
    testsupport::ScopedEnv backend("VEXARA_GPU", "gl-offscreen");
    xgs::Application::Options options;
    options.clock = &m_clock;
    options.headless = true;
    options.commandLine = u"-windowed -screen_mode 720p -batch nest.bat";
    testsupport::ProbedApplication app(options);
    ASSERT_TRUE(app.IsStarted());
    xgs::game::System* scene = xgs::game::System::GetInstance();
    ASSERT_NE(scene, nullptr);
    app.RunFrame();
    const auto hills = NestLiveOf<AntHill>(*scene);
    ASSERT_EQ(hills.size(), 1u);
    ASSERT_EQ(NestLiveOf<BigNest>(*scene).size(), 1u);
    AntHill* hill = hills[0];
    EXPECT_TRUE(hill->IsRunning(&AntHill::ActionWakeup));

    // Three steps a frame (the most a frame simulates) keep the test short.
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            m_clock.now += 2 * testsupport::FakeFrameClock::kTick;
            app.RunFrame();
        }
    };
    std::vector<GiantAnt*> ants;
    int waited = 0;
    for (; waited < 60 && ants.empty(); ++waited) {
        frames(1);
        ants = NestLiveOf<GiantAnt>(*scene);
    }

    ASSERT_FALSE(ants.empty()) << "the awake hill releases ants";
    EXPECT_TRUE(hill->awake);
    GiantAnt* ant = ants[0];
    const tpk::ut::WeakPtr<xgs::game::SceneObject> antHandle(ant->LockSelf());
    EXPECT_EQ(ant->GetTeam(), 1);
    // It appears at the spawn point, five units in front of the hill.
    const tpk::mt::Vector spawn = ant->GetPosition();
    EXPECT_NEAR(spawn.z, 5.0f, 1.5f);
    EXPECT_NEAR(spawn.x, 0.0f, 1.5f);

    frames(40);
    ASSERT_TRUE(antHandle.Lock());
    EXPECT_NEAR(ant->GetPosition().y, 0.0f, 1.0f) << "it stands on the grid";
    EXPECT_GE(NestLiveOf<GiantAnt>(*scene).size(), 2u) << "the hill goes on releasing";

    // The console puts a new ant ahead of the camera and under pad 0.
    auto* debug = xgs::debug::System::GetInstance();
    ASSERT_NE(debug, nullptr);
    ASSERT_TRUE(debug->ExecuteLine(u"enemy GiantAnt.tpo"));
    ASSERT_TRUE(debug->ExecuteLine(u"set_player_control 0"));
    auto* driven = dynamic_cast<GiantAnt*>(CurrentObject().Lock().Get());
    ASSERT_NE(driven, nullptr);
    EXPECT_TRUE(driven->IsPlayer());
    EXPECT_EQ(driven->playerIndex, 0);
    EXPECT_NEAR(driven->GetPosition().z, 20.0f, 1e-3f) << "ten units ahead of the camera at z 30";

    app.probe = true;
    app.RunFrame();
    ASSERT_EQ(app.back.size(), static_cast<size_t>(app.width) * app.height * 4);
    WriteNestPicture("VEXARA_TEST_NEST_PPM", app);
    EXPECT_GT(SoilPixels(app.back), 2000) << "the hill and the nest show on the grid";
}

}  // namespace nest_gl_test
