// Fullscreen under a display (a virtual X server): the default start-up and
// a later request of the options screens both leave the program's window
// really fullscreen, as its window flags say, not only our own flag.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>

#include "framework/app/Application.h"
#include "framework/window/WindowThread.h"
#include "platform/gpu/gl/GlGpu.h"
#include "platform/store/Store.h"
#include "platform/window/Window.h"
#include "tests/framework/app/HeadlessAppFixture.h"

namespace fullscreen_display_test {

uint32_t WindowFlags() {
    xgs::platform::WindowState& s = xgs::platform::GetWindowState();
    std::lock_guard<pal::os::CriticalSection> lock(s.windowLock);
    auto* native = static_cast<SDL_Window*>(pal::window::GetNativeHandle(s.window));
    return native ? SDL_GetWindowFlags(native) : 0;
}

bool Fullscreen(uint32_t flags) { return (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP; }

class FullscreenDisplayTest : public testsupport::HeadlessAppFixture {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
        if (!pal::gpu::gl::CanStart()) GTEST_SKIP() << "EGL cannot start an OpenGL 4.5 core context on this machine";
        HeadlessAppFixture::SetUp();
    }
    void TearDown() override {
        if (!IsSkipped()) HeadlessAppFixture::TearDown();
    }
    xgs::Application::Options Displayed(const char16_t* commandLine) {
        xgs::Application::Options o = Headless();
        o.headless = false;
        o.commandLine = commandLine;
        return o;
    }
};

TEST_F(FullscreenDisplayTest, TheDefaultStartUpOpensAFullscreenWindow) {
    xgs::Application app(Displayed(u""));
    ASSERT_TRUE(app.IsStarted());
    ASSERT_FALSE(app.IsHeadless());
    app.RunFrame();
    EXPECT_TRUE(Fullscreen(WindowFlags())) << std::hex << WindowFlags();
}

TEST_F(FullscreenDisplayTest, AFullscreenRequestOfTheOptionsRestylesAWindowedStart) {
    xgs::Application app(Displayed(u"-windowed -screen_mode 720p"));
    ASSERT_TRUE(app.IsStarted());
    app.RunFrame();
    EXPECT_FALSE(Fullscreen(WindowFlags()));
    // The options screen asks; the device's next presents carry it out.
    xgs::platform::WindowThread::RequestWindowChange(1280, 720, true, true);
    for (int i = 0; i < 3; ++i) app.RunFrame();
    EXPECT_TRUE(Fullscreen(WindowFlags())) << std::hex << WindowFlags();
}

}  // namespace fullscreen_display_test
