#pragma once
// The soldier batch in the program's window on the (virtual) display, the
// UI system plugged in and no pad connected (the test's own empty pads
// stand for the machine's): what the display suites that drive the program
// with the keyboard and the mouse share. Skipped without a display. Main
// thread of the test.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "ProgramGlRig.h"
#include "WindowEvents.h"
#include "framework/window/WindowThread.h"
#include "platform/pad/Pad.h"
#include "ui/framework/UiStartup.h"

namespace programgl {

class SoldierDisplayTest : public ProgramGlTest {
protected:
    const char* Batch() const override { return "soldier.bat"; }
    unsigned Layers() const override { return kPlayerGame | kCapturedSound; }
    // What a suite plugs in after the pads and before the UI system (and
    // takes out after it).
    virtual void InstallServices() {}
    virtual void UninstallServices() {}
    void InstallLayers() override {
        m_oldPads = pal::pad::SetBackend(&m_pads);
        InstallServices();
        xgs::ui::InstallUiSystem();
    }
    void UninstallLayers() override {
        xgs::ui::UninstallUiSystem();
        UninstallServices();
        pal::pad::SetBackend(m_oldPads);
    }
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "display suites run in the virtual-display pass";
        ProgramGlTest::SetUp();
    }
    // The program in a window on the null GPU backend, focused, its capture
    // armed (keys and buttons count only then); null, a failure recorded,
    // when it never gets there.
    std::unique_ptr<testsupport::ProbedApplication> StartFocused() {
        xgs::Application::Options options = Options();
        options.headless = false;
        auto app = std::make_unique<testsupport::ProbedApplication>(options);
        EXPECT_TRUE(app->IsStarted());
        EXPECT_FALSE(app->IsHeadless());
        if (!app->IsStarted() || app->IsHeadless()) return nullptr;
        SDL_SetWindowInputFocus(windowevents::NativeWindow());
        xgs::platform::WindowThread* window = xgs::platform::WindowThread::GetInstance();
        const bool ready = window && FramesUntil(*app, [&] {
            return window->IsForeground() && window->IsMouseCaptureArmed();
        }, 60);
        EXPECT_TRUE(ready) << "focused with the capture armed";
        return ready ? std::move(app) : nullptr;
    }
    // Down for a few frames (the window's thread takes the events in its
    // own time), then up for a few.
    void Press(testsupport::ProbedApplication& app, SDL_Scancode key) {
        windowevents::Key(key, true);
        Frames(app, 4, 1);
        windowevents::Key(key, false);
        Frames(app, 4, 1);
    }
    void Click(testsupport::ProbedApplication& app) {
        windowevents::LeftButton(true);
        Frames(app, 4, 1);
        windowevents::LeftButton(false);
        Frames(app, 4, 1);
    }

private:
    pal::pad::Backend* m_oldPads = nullptr;
};

}  // namespace programgl
