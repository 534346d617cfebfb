#pragma once
// The program on its sample data with a batch named on the command line, as
// the game's entry starts it (physics, occlusion, the first scene and the
// developer tools plugged in; a test may plug in more), headless on the
// offscreen OpenGL backend, run from a temporary data folder. Skipped where
// EGL cannot start an OpenGL 4.5 core context.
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
#include "devtools/console/DevToolsStartup.h"
#include "framework/app/Application.h"
#include "framework/scene/System.h"
#include "graphics/device/TextureResourceKind.h"
#include "platform/gpu/gl/GlGpu.h"
#include "platform/store/Store.h"
#include "tests/framework/app/FakeFrameClock.h"
#include "tests/framework/app/ProbedApplication.h"
#include "tests/support/TestSupport.h"
#include "tools/sampledata/SampleData.h"

namespace programgl {

template <typename T>
std::vector<T*> LiveOf(xgs::game::System& scene) {
    std::vector<T*> out;
    for (xgs::game::SceneObject* object : scene.LiveObjects())
        if (auto* typed = dynamic_cast<T*>(object)) out.push_back(typed);
    return out;
}

// Keeps the last read-back frame as a PPM file where the variable names one.
inline void WritePicture(const char* variable, const testsupport::ProbedApplication& app) {
    const char* path = std::getenv(variable);
    if (!path) return;
    if (std::FILE* f = std::fopen(path, "wb")) {
        std::fprintf(f, "P6\n%u %u\n255\n", app.width, app.height);
        for (size_t i = 0; i < app.back.size(); i += 4) std::fwrite(&app.back[i], 1, 3, f);
        std::fclose(f);
    }
}

class ProgramGlTest : public ::testing::Test {
protected:
    // The batch file named on the command line; null runs the game flow.
    virtual const char* Batch() const = 0;
    // Further layers the test plugs in after the entry's own, and takes out.
    virtual void InstallLayers() {}
    virtual void UninstallLayers() {}

    void SetUp() override {
        if (!pal::gpu::gl::CanStart()) GTEST_SKIP() << "EGL cannot start an OpenGL 4.5 core context on this machine";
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
        InstallLayers();
        const char* argv[] = {"vexara", "-batch", Batch()};
        devtools::Install(Batch() ? 3 : 1, argv);
    }
    void TearDown() override {
        if (IsSkipped()) return;
        devtools::Uninstall();
        UninstallLayers();
        xgs::Application::SetGameFlowStart(nullptr);
        xgs::umbra::Uninstall();
        xgs::havok::UninstallPhysicsServices();
        xgl::gs::TextureResourceHolder::Uninstall();
        tpk::fs::StopGameFileSystem();
        tpk::fs::IoPathConverter::DestroyInstance();
        pal::store::Shutdown();
        ASSERT_EQ(::chdir(m_previousFolder.c_str()), 0);
    }
    // The headless 720p window on the offscreen backend, with the batch.
    xgs::Application::Options Options() {
        xgs::Application::Options options;
        options.clock = &m_clock;
        options.headless = true;
        options.commandLine = u"-windowed -screen_mode 720p";
        if (Batch())
            options.commandLine +=
                u" -batch " + std::u16string(Batch(), Batch() + std::char_traits<char>::length(Batch()));
        return options;
    }

    // Runs n frames, the clock moving `ticks` fixed steps before each (a
    // frame simulates at most three).
    void Frames(testsupport::ProbedApplication& app, int n, int ticks = 2) {
        for (int i = 0; i < n; ++i) {
            m_clock.now += ticks * testsupport::FakeFrameClock::kTick;
            app.RunFrame();
        }
    }

    testsupport::TempDir m_dir;
    testsupport::FakeFrameClock m_clock;
    std::string m_previousFolder;
};

}  // namespace programgl
