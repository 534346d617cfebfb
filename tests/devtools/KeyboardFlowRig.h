#pragma once
// The program running its game flow on the virtual display, played at the
// keyboard by a person at a machine without a pad: the game flow's rig
// (GameFlowProgramRig.h) with no pad whatever pads the machine has and
// captured sound; keys as SDL events in the window's queue. Skipped without
// a display. Main thread of the test.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>

#include "GameFlowProgramRig.h"
#include "WindowEvents.h"
#include "framework/window/WindowThread.h"
#include "platform/pad/Pad.h"
#include "ui/screens/UiSaveLoad.h"
#include "ui/screens/UiTitle.h"

namespace programgl {

class KeyboardFlowDisplayTest : public GameFlowProgramTest {
protected:
    unsigned Layers() const override { return kPlayerGame | kCapturedSound; }
    void InstallLayers() override {
        m_oldPads = pal::pad::SetBackend(&m_pads);
        GameFlowProgramTest::InstallLayers();
    }
    void UninstallLayers() override {
        GameFlowProgramTest::UninstallLayers();
        pal::pad::SetBackend(m_oldPads);
    }
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "display suites run in the virtual-display pass";
        GameFlowProgramTest::SetUp();
    }

    // The program started on the display with the window in front and
    // taking the mouse, until the title waits for its press (the first
    // start's system save holds every device while it runs); false, a
    // failure recorded, when it never does.
    bool StartedToTheTitle(testsupport::ProbedApplication& app, const testsupport::TraceCapture& trace) {
        EXPECT_TRUE(app.IsStarted());
        EXPECT_FALSE(app.IsHeadless());
        if (!app.IsStarted() || app.IsHeadless()) return false;
        SDL_SetWindowInputFocus(windowevents::NativeWindow());
        xgs::platform::WindowThread* window = xgs::platform::WindowThread::GetInstance();
        const bool title = window && FramesUntil(app, [&] {
            return window->IsForeground() && window->IsMouseCaptureArmed() && LiveScreen<UiTitle_Text>() != nullptr &&
                   !LiveScreen<UiSave_Main>() && !LiveScreen<UiLoad_Main>();
        }, 300);
        EXPECT_TRUE(title) << testing::PrintToString(trace.Lines());
        Frames(app, 4, 1);
        return title;
    }

    // The window's key state of a virtual key, as the controllers read it.
    static bool WindowKeyDown(uint32_t virtualKey) {
        xgs::platform::WindowState& s = xgs::platform::GetWindowState();
        std::lock_guard<pal::os::CriticalSection> lock(s.keyboardLock);
        return (s.keyboard[virtualKey & 0xFF] & 0x80) != 0;
    }
    // A key held until what it does has happened (the window's thread takes
    // the events in its own time), then let go until the window has it up;
    // whether it happened.
    template <class Done>
    bool Press(testsupport::ProbedApplication& app, SDL_Scancode code, uint32_t virtualKey, Done done) {
        windowevents::Key(code, true);
        const bool happened = FramesUntil(app, done, 60);
        windowevents::Key(code, false);
        FramesUntil(app, [&] { return !WindowKeyDown(virtualKey); }, 60);
        Frames(app, 4, 1);
        return happened;
    }
    // A key pressed until the window has it down, let go until the window
    // has it up, then `after` frames.
    void KeyTap(testsupport::ProbedApplication& app, SDL_Scancode code, uint32_t virtualKey, int after = 12) {
        windowevents::Key(code, true);
        EXPECT_TRUE(FramesUntil(app, [&] { return WindowKeyDown(virtualKey); }, 60));
        Frames(app, 1, 1);
        windowevents::Key(code, false);
        EXPECT_TRUE(FramesUntil(app, [&] { return !WindowKeyDown(virtualKey); }, 60));
        Frames(app, after, 1);
    }

    static constexpr uint32_t kVkReturn = 0x0D, kVkEscape = 0x1B, kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27,
                              kVkDown = 0x28;

    pal::pad::Backend* m_oldPads = nullptr;
};

}  // namespace programgl
