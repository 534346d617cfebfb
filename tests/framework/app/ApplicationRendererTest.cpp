// The renderer inside the running application: what the framework's set-up
// makes and its teardown releases, the renderer and the depth target
// following the window, the views composed onto the back buffer, the debug
// modules' frame calls, the start-up language host, the headless backend
// choice and the line that names missing game archives.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/fs/FileSystem.h"
#include "base/resource/ResourceManager.h"
#include "framework/app/Application.h"
#include "framework/debug/DebugSystem.h"
#include "framework/scene/SceneCamera.h"
#include "framework/scene/System.h"
#include "framework/window/WindowThread.h"
#include "graphics/deferred/DeferredRenderSystem.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/deferred/StaticMesh.h"
#include "graphics/device/Device.h"
#include "graphics/font/Font.h"
#include "graphics/model/ModelLibrary.h"
#include "graphics/render/Context.h"
#include "platform/gpu/Gpu.h"
#include "platform/gpu/gl/GlGpu.h"
#include "platform/store/Store.h"
#include "tests/framework/app/HeadlessAppFixture.h"
#include "tests/graphics/deferred/DeferredTestSupport.h"
#include "tests/support/TestSupport.h"

namespace application_renderer_test {

namespace gpu = pal::gpu;
using testsupport::ScopedEnv;
using xgl::ren::DeferredRenderSystem;
using xgl::ren::DrawUtility;

// Asks for the device at each use and does not keep it, since each test starts an application of
// its own.
xgl::gs::Device& Dev() { return xgl::gs::Device::Get(); }

// The application with a look at the frame between its update and the
// present.
class ProbedApplication : public xgs::Application {
public:
    using Application::Application;
    // Left empty it does nothing; a test may set it between frames so that it acts from a chosen
    // frame on.
    std::function<void()> afterUpdate;

protected:
    // The base class runs first, so the hook sees the frame's finished work. The check for an
    // empty hook is needed because calling an empty std::function throws.
    void Update(const xgs::FrameInfo& frame) override {
        Application::Update(frame);
        if (afterUpdate) afterUpdate();
    }
};

using deferredtest::RunOnRenderThread;

using ApplicationRendererTest = testsupport::HeadlessAppFixture;

TEST_F(ApplicationRendererTest, SetUpMakesTheRendererThatFollowsTheWindowAndTeardownReleasesIt) {
    {
        // The application lives in an inner block so that its destructor has run before the
        // release checks at the end.
        xgs::Application app(Headless());
        ASSERT_TRUE(app.IsStarted());
        DeferredRenderSystem::Resource* system = DeferredRenderSystem::Get();
        // Asserted and not just expected, because the pointer is dereferenced further down.
        ASSERT_NE(system, nullptr);
        ASSERT_NE(DrawUtility::Get(), nullptr);
        EXPECT_EQ(DrawUtility::Get()->renderSystem.Get(), system);
        // Models make their materials against the renderer's shared tables.
        EXPECT_EQ(tpm::GetRenderSystemResource()->share, &system->share);
        EXPECT_NE(xgl::ren::SharedBoxMesh().GetVertexBuffer(), nullptr);
        EXPECT_EQ(xgl::ren::SharedSphereMesh().GetIndexCount(), 2u * 100 * 100);
        for (uint32_t i = 0; i < xgs::Framework::kSharedSamplers; ++i)
            EXPECT_NE(app.GetSharedSampler(static_cast<xgs::Framework::SharedSampler>(i)).Native(), nullptr) << i;
        EXPECT_NE(app.GetCompositionSampler().Native(), nullptr);
        // The scene system had the renderer make its shadow-map array.
        EXPECT_TRUE(system->shadowDepth.Resource());
        // The depth target has its size as soon as set-up ends, while the renderer's back buffer
        // size is read after a first frame.
        EXPECT_EQ(app.GetDepthTarget().Width(), 1280u);
        ASSERT_NE(xgs::debug::System::GetInstance(), nullptr);
        EXPECT_NE(xgs::debug::System::GetInstance()->GetFont(), nullptr);
        app.RunFrame();
        EXPECT_EQ(system->backBufferWidth, 1280);
        // An options screen asks for another window size: the device, its
        // depth target and the renderer's targets follow within a few frames.
        xgs::platform::WindowThread::RequestWindowChange(800, 600, false, true);
        for (int i = 0; i < 4; ++i) app.RunFrame();
        // Read through the pointer fetched at the start: the same renderer takes the new size and
        // is not replaced by another.
        EXPECT_EQ(system->backBufferWidth, 800);
        EXPECT_EQ(system->backBufferHeight, 600);
        EXPECT_EQ(app.GetDepthTarget().Width(), 800u);
        EXPECT_EQ(app.GetDepthTarget().Height(), 600u);
    }
    // The two Get() functions now return null. The shared meshes can still be asked for, but they
    // no longer hold a vertex buffer.
    EXPECT_EQ(DeferredRenderSystem::Get(), nullptr);
    EXPECT_EQ(DrawUtility::Get(), nullptr);
    EXPECT_EQ(xgl::ren::SharedBoxMesh().GetVertexBuffer(), nullptr);
    EXPECT_EQ(xgl::ren::SharedSphereMesh().GetVertexBuffer(), nullptr);
}

// Counts the frame calls a debug module gets.
class CountingModule : public xgs::debug::System::Module {
public:
    // Overrides the three calls without passing them on to the base class, so the counters show
    // just what the debug system called.
    CountingModule() : Module(u"counting") {}
    void BeginFrame() override { ++begins; }
    void Update(const xgs::game::UpdateContext&) override { ++updates; }
    void EndFrame() override { ++ends; }
    int begins = 0, updates = 0, ends = 0;
};

TEST_F(ApplicationRendererTest, DebugModulesGetTheirThreeCallsOnceAFrame) {
    xgs::Application app(Headless());
    ASSERT_TRUE(app.IsStarted());
    // The test keeps its own reference, so the counters can still be read after the module was
    // handed to the debug system.
    auto module = tpk::ut::MakeShared<CountingModule>();
    xgs::debug::System::GetInstance()->AddModule(module);
    for (int i = 0; i < 5; ++i) app.RunFrame();
    EXPECT_EQ(module->begins, 5);
    EXPECT_EQ(module->updates, 5);
    // The override never touches this counter, so it is kept outside Update. A module that
    // overrides Update need not call the base class for its sake.
    EXPECT_EQ(module->m_updateCount, 5u);
    EXPECT_EQ(module->ends, 5);
}

TEST_F(ApplicationRendererTest, AChangeToTheStartUpLanguageIsRefusedSoItsTextsStay) {
    // The store is stopped and started again with its language set to english. This has to come
    // before the application is made, so that its start-up already finds that language.
    pal::store::Shutdown();
    ASSERT_TRUE(pal::store::Startup({"", "", "english"}));
    xgs::Application app(Headless());
    ASSERT_TRUE(app.IsStarted());
    tpk::res::ResourceManager* resources = tpk::res::ResourceManager::GetInstance();
    ASSERT_NE(resources, nullptr);
    EXPECT_FALSE(resources->BeginLanguageChange(1));
    // Another language is still accepted, so the refusal above concerns the start-up language and
    // not language changes in general.
    EXPECT_TRUE(resources->BeginLanguageChange(0));
}

TEST_F(ApplicationRendererTest, MissingGameArchivesAreNamedOnStandardError) {
    struct Case {
        const char* name;
        const char* damaged;  // an archive that is there but no archive
        // The beginnings of the expected lines, in the order they are written. The full lines go
        // on with text that depends on the run, such as the directory.
        std::vector<std::string> lines;
    };
    const Case kCases[] = {
        {"none there", nullptr,
         {"vexara: the game archives ./Root.cpk, ./DX11.cpk and ./Chunk01.cpk are not in "}},
        {"one there but no archive", "DX11.cpk",
         {"vexara: the game archives ./Root.cpk and ./Chunk01.cpk are not in ",
          "vexara: ./DX11.cpk is damaged: its header or file tables cannot be read"}},
    };
    // The archives are looked up relative to the current directory, so the test moves into a
    // temporary one and needs the old path to return.
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof(cwd)), nullptr);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new directory for each case, so the damaged archive of one case is not there in
        // another.
        testsupport::TempDir dir;
        if (c.damaged) {
            ASSERT_TRUE(dir.Write(c.damaged, std::string("not an archive")));
        }
        // Must come before the application is made, which looks for ./Root.cpk and the others
        // while starting.
        ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
        const std::string path = dir.File("stderr.txt");
        // Writes out anything still buffered, so that earlier text does not end up in the captured
        // file.
        std::fflush(stderr);
        // Keeps a second descriptor for the real standard error, since the dup2 below replaces
        // descriptor 2. Working on the descriptor also catches output that does not go through
        // stdio.
        const int saved = ::dup(2);
        std::FILE* file = std::fopen(path.c_str(), "w");
        ASSERT_NE(file, nullptr);
        ::dup2(::fileno(file), 2);
        {
            // Destroyed at the end of this block, while the redirection still holds, so lines
            // written during teardown are captured too.
            xgs::Application app(Headless());
            EXPECT_TRUE(app.IsStarted());
        }
        // Stopped before the next case starts an application in a different directory.
        tpk::fs::StopGameFileSystem();
        // Has to happen before descriptor 2 is restored; text flushed later would go to the real
        // standard error and be missing from the file.
        std::fflush(stderr);
        ::dup2(saved, 2);
        ::close(saved);
        std::fclose(file);
        // Leaves the temporary directory before its object goes out of scope.
        ASSERT_EQ(::chdir(cwd), 0);
        std::ifstream in(path);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        // The count must match exactly, so an unrelated line on standard error fails the case too.
        ASSERT_EQ(lines.size(), c.lines.size()) << "one line each";
        // rfind with position 0 tests for a prefix: it returns 0 if the line begins with the
        // expected text and does not search further.
        for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].rfind(c.lines[i], 0), 0u) << lines[i];
    }
}

TEST_F(ApplicationRendererTest, HeadlessRunsTheOffscreenOpenGlBackendWhenAskedAndSaysSo) {
    if (!gpu::gl::CanStart()) GTEST_SKIP() << "EGL cannot start an OpenGL 4.5 core context on this machine";
    // Set before the application is made, because the backend is chosen during start-up. It is
    // declared first and so destroyed last, which keeps the variable in place through the
    // application's teardown.
    ScopedEnv backend("VEXARA_GPU", "gl-offscreen");
    // The backend line is traced during start-up, so the capture has to be listening before the
    // constructor runs.
    testsupport::TraceCapture trace;
    xgs::Application app(Headless());
    ASSERT_TRUE(app.IsStarted());
    EXPECT_STREQ(gpu::GetSelectedBackend()->name, "gl-offscreen");
    EXPECT_TRUE(trace.Contains("Application : GPU backend gl-offscreen, headless windowed window 1280x720"));
    // The device says it draws offscreen, so its pictures keep their scale
    // whatever the machine's speed (a window's software path is governed).
    ASSERT_NE(Dev().GetGpuDevice(), nullptr);
    EXPECT_STREQ(Dev().GetGpuDevice()->GetBackendName(), "gl-offscreen");
    EXPECT_FALSE(DeferredRenderSystem::IsViewScaleGoverned());
    // One frame shows that the backend can run the loop and not just start.
    app.RunFrame();
}

// A test's headless window size stands over the command line's screen mode:
// the window, the back buffer and view 0 take it.
TEST_F(ApplicationRendererTest, AHeadlessWindowTakesTheSizeItsOptionsGiveOverTheScreenMode) {
    if (!gpu::gl::CanStart()) GTEST_SKIP() << "EGL cannot start an OpenGL 4.5 core context on this machine";
    ScopedEnv backend("VEXARA_GPU", "gl-offscreen");
    testsupport::TraceCapture trace;
    // The remaining options stay as the fixture gives them, so the size is the one thing that
    // differs from the other headless runs.
    xgs::Application::Options options = Headless();
    options.headlessWidth = 320;
    options.headlessHeight = 180;
    xgs::Application app(options);
    ASSERT_TRUE(app.IsStarted());
    EXPECT_TRUE(trace.Contains("Application : GPU backend gl-offscreen, headless windowed window 320x180"));
    EXPECT_EQ(Dev().GetWidth(), 320u);
    EXPECT_EQ(Dev().GetHeight(), 180u);
    xgs::game::System* scene = xgs::game::System::GetInstance();
    ASSERT_NE(scene, nullptr);
    // View 0 starts at the origin and spans the whole window, so it must carry the 320 x 180 as
    // well.
    EXPECT_EQ(scene->GetView(0).requested, (xgs::game::ViewRect{0, 0, 320, 180}));
}

TEST_F(ApplicationRendererTest, ViewsAreComposedOntoTheBackBufferAtTheirRectangles) {
    if (!gpu::gl::CanStart()) GTEST_SKIP() << "EGL cannot start an OpenGL 4.5 core context on this machine";
    ScopedEnv backend("VEXARA_GPU", "gl-offscreen");
    // The probed class is needed because the back buffer has to be read after the views are
    // composed and before the frame is presented.
    ProbedApplication app(Headless());
    ASSERT_TRUE(app.IsStarted());
    xgs::game::System* scene = xgs::game::System::GetInstance();
    scene->BeginScene();
    // View 0 covers the upper-right quarter of the 1280 x 720 back buffer.
    scene->GetView(0).requested = xgs::game::ViewRect{640, 0, 640, 360};
    xgs::game::SceneCamera::InitParamBase param;
    param.viewIndex = 0;
    // The raw pointer is not kept; from here on the camera is reached through param.self, so it
    // has to be constructed before that handle is registered.
    new xgs::game::SceneCamera(param);
    scene->RegisterView(param.self);
    // Drops the test's own handle, leaving the camera to the scene it was registered with.
    param.self.Reset();
    // A first frame makes the view's targets at the requested size. The hook is not set yet, so
    // nothing is read back here.
    app.RunFrame();
    const auto& targets = scene->GetView(0).Targets();
    ASSERT_TRUE(targets);
    const xgl::gs::TextureBase* picture = targets->Texture(xgs::game::SceneView::kComposedTarget);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Width(), 640u);
    // The view's finished picture is plain green.
    RunOnRenderThread([&](xgl::gs::Context& context) {
        // In memory each pixel is the bytes 00 FF 00 FF. Red and blue are both zero, so the
        // picture is the same in RGBA and BGRA order.
        const std::vector<uint32_t> green(640 * 360, 0xFF00FF00u);
        // Written between two frames: the test relies on the next frame composing this texture as
        // it stands. The row pitch is 640 pixels of 4 bytes.
        context.Immediate()->UpdateSubresource(picture->Resource()->resource.Get(), 0, nullptr, green.data(),
                                               640 * 4, 0);
    });
    std::vector<uint8_t> back;
    app.afterUpdate = [&] {
        RunOnRenderThread([&](xgl::gs::Context& context) {
            gpu::Resource* buffer = Dev().GetBackBuffer()->Resource()->resource.Get();
            // Rows of 1280 pixels at 4 bytes, 720 of them, which gives the total size asserted
            // after the frame.
            back = deferredtest::ReadBackResource(context, buffer, 1280 * 4, 720);
        });
    };
    app.RunFrame();
    // Asserted before pixels are addressed, because the vector stays empty if the hook did not
    // run.
    ASSERT_EQ(back.size(), 1280u * 720u * 4u);
    // Rows are counted from the top: (960, 180) is pixel 180 * 1280 + 960 = 231360, at byte
    // 925440.
    auto at = [&](uint32_t x, uint32_t y) { return &back[(static_cast<size_t>(y) * 1280 + x) * 4]; };
    // Inside the view's rectangle: green; elsewhere the clear colour, black.
    for (const auto& [x, y] : {std::pair<uint32_t, uint32_t>{960, 180}, {645, 5}, {1275, 355}}) {
        // The view covers x from 640 to 1279 and y from 0 to 359. The points are its centre and
        // two spots five pixels or so inside opposite corners.
        EXPECT_EQ(at(x, y)[1], 255) << x << "," << y;
        EXPECT_EQ(at(x, y)[0], 0) << x << "," << y;
    }
    // (320, 180) would turn green if the picture were mirrored sideways and (960, 540) if it were
    // placed upside down. The other two lie five pixels or so outside the left and lower edges.
    // Alpha is left out of the sum.
    for (const auto& [x, y] : {std::pair<uint32_t, uint32_t>{320, 180}, {960, 540}, {635, 5}, {1275, 365}})
        EXPECT_EQ(at(x, y)[0] + at(x, y)[1] + at(x, y)[2], 0) << x << "," << y;
    // Closes the scene opened above while the application that owns the frame loop still exists.
    scene->EndScene();
}

}  // namespace application_renderer_test
