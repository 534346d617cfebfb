// The soldier batch played as a person at a machine plays it: the program's
// window on the virtual display, keys and the mouse button as SDL events in
// the window's event queue and the mouse moved on the display. With no pad,
// W and D held walk the Vuduvi forward and to the right, moving the mouse
// turns his aim and the left button fires the rifle (a muzzle flash, a round
// less). With one pad connected the same is done with the pad's sticks and
// right trigger, and then the keys move nothing: player 0 follows the pad.
// The soft keyboard typed into as a person types: text, BackSpace, Control
// with Z, A, C and V as SDL key and text events in the window's queue, an
// input method's composition as SDL editing events, Return to confirm.
// On the null GPU backend; skipped without a display.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "ProgramGlRig.h"
#include "WindowEvents.h"
#include "framework/input/InputSettings.h"
#include "framework/window/WindowThread.h"
#include "game/bullets/MuzzleFlash01.h"
#include "game/soldiers/AssultSoldier.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "platform/pad/Pad.h"
#include "platform/window/Window.h"
#include "tests/platform/window/WindowEventRig.h"
#include "tests/support/TestSupport.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/UiStartup.h"
#include "ui/framework/dialogs/UiCommon_Softkeyboard.h"
#include "ui/framework/textinput/TextInputManager.h"

namespace keyboard_mouse_display_test {

using programgl::LiveOf;

class KeyboardMouseDisplayTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "soldier.bat"; }
    unsigned Layers() const override { return kPlayerGame | kCapturedSound; }
    // Whatever pads this machine has, the test's own stand for them.
    void InstallLayers() override { m_oldPads = pal::pad::SetBackend(&m_pads); }
    void UninstallLayers() override { pal::pad::SetBackend(m_oldPads); }
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "display suites run in the virtual-display pass";
        ProgramGlTest::SetUp();
    }

    // The program as scripts/run starts it: a window on the display.
    std::unique_ptr<testsupport::ProbedApplication> StartDisplayed() {
        xgs::Application::Options options = Options();
        options.headless = false;
        auto app = std::make_unique<testsupport::ProbedApplication>(options);
        return app;
    }

    static SDL_Window* NativeWindow() { return windowevents::NativeWindow(); }
    static void Key(SDL_Scancode code, bool down) { windowevents::Key(code, down); }
    static void LeftButton(bool down) { windowevents::LeftButton(down); }
    // The pointer moved on the display by (dx, dy) from the window's centre.
    static void MoveMouse(int dx, int dy) {
        SDL_Window* window = NativeWindow();
        int x = 0, y = 0, w = 0, h = 0;
        SDL_GetWindowPosition(window, &x, &y);
        SDL_GetWindowSize(window, &w, &h);
        SDL_WarpMouseGlobal(x + w / 2 + dx, y + h / 2 + dy);
    }
    // The window's key state (virtual-key codes, as the controllers read it).
    static bool WindowKeyDown(uint32_t vk) {
        xgs::platform::WindowState& s = xgs::platform::GetWindowState();
        std::lock_guard<pal::os::CriticalSection> lock(s.keyboardLock);
        return (s.keyboard[vk & 0xFF] & 0x80) != 0;
    }
    void PadState(int16_t lx, int16_t ly, int16_t rx, uint8_t trigger) {
        pal::pad::State state{};
        state.packet = ++m_packet;
        state.thumbLX = lx;
        state.thumbLY = ly;
        state.thumbRX = rx;
        state.rightTrigger = trigger;
        m_pads.Set(0, state);
    }

    pal::pad::Backend* m_oldPads = nullptr;
    uint32_t m_packet = 0;
};

TEST_F(KeyboardMouseDisplayTest, KeysAndTheMouseWalkAimAndFireWithoutAPadAndThePadLeadsWhenOneIsConnected) {
    struct Case {
        const char* name;
        bool pad;
    };
    const Case kCases[] = {{"no pad: keyboard and mouse", false}, {"one pad connected", true}};
    HeadlessEnv env;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_pads.Connect(0, c.pad);
        auto app = StartDisplayed();
        ASSERT_TRUE(app->IsStarted());
        ASSERT_FALSE(app->IsHeadless());
        EXPECT_EQ(xgs::controller::UsePadScheme, c.pad ? 1 : 0) << "the scheme follows the pads at start-up";
        xgs::game::System* scene = xgs::game::System::GetInstance();
        ASSERT_NE(scene, nullptr);
        ASSERT_TRUE(FramesUntil(*app, [&] { return LiveOf<AssultSoldier>(*scene).size() == 1; }, 100, 2));
        AssultSoldier* soldier = LiveOf<AssultSoldier>(*scene)[0];
        ASSERT_FALSE(soldier->GetWeapons().empty());
        WeaponBase* rifle = soldier->GetWeapons()[0];
        // The window has the focus and takes the mouse once it has been
        // shown for half a second with no button down.
        SDL_SetWindowInputFocus(NativeWindow());
        xgs::platform::WindowThread* window = xgs::platform::WindowThread::GetInstance();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(FramesUntil(*app, [&] { return window->IsForeground() && window->IsMouseCaptureArmed(); }, 60));
        Frames(*app, 30, 2);

        const tpk::mt::Vector start = soldier->GetPosition();
        const tpk::mt::Vector forward = soldier->GetWorld().GetRow(2);
        const tpk::mt::Vector side = soldier->GetWorld().GetRow(0);
        const float yaw = soldier->aimAngles.y;
        const int32_t rounds = rifle->ammo;
        // Forward and to the right; the aim turned. The window's thread
        // takes the events in its own time: frames count from when player 0
        // holds the keys.
        xgs::ControllerManager::PlayerInput* input = xgs::ControllerManager::GetInstance()->GetPlayerInput(0);
        const auto walking = [&] { return c.pad ? std::fabs(input->buttons[1].value) > 0.1f : input->buttons[9].held != 0; };
        if (c.pad) {
            PadState(20000, 20000, 20000, 0);
        } else {
            Key(SDL_SCANCODE_W, true);
            Key(SDL_SCANCODE_D, true);
            MoveMouse(120, 0);
        }
        ASSERT_TRUE(FramesUntil(*app, walking, 30));
        Frames(*app, 40, 2);
        // A hand on the mouse keeps moving it: a single move can fall into
        // the half second after a focus flicker on a loaded display, which
        // is not a turn.
        const auto turned = [&] {
            if (!c.pad) MoveMouse(120, 0);
            return std::fabs(soldier->aimAngles.y - yaw) > 0.05f;
        };
        ASSERT_TRUE(FramesUntil(*app, turned, 30)) << "the aim turned";
        if (c.pad) {
            PadState(0, 0, 0, 0);
        } else {
            Key(SDL_SCANCODE_W, false);
            Key(SDL_SCANCODE_D, false);
        }
        ASSERT_TRUE(FramesUntil(*app, [&] { return !walking(); }, 30));
        Frames(*app, 4, 2);
        const tpk::mt::Vector at = soldier->GetPosition();
        const float dx = at.x - start.x, dz = at.z - start.z;
        const float ahead = dx * forward.x + dz * forward.z;
        const float across = dx * side.x + dz * side.z;
        EXPECT_GT(ahead, 1.0f) << "walked forward";
        EXPECT_LT(across, -0.5f) << "and to the right";

        // Fire.
        MuzzleFlash01* flash = nullptr;
        if (c.pad) PadState(0, 0, 0, 255);
        else LeftButton(true);
        FramesUntil(*app, [&] {
            const auto flashes = LiveOf<MuzzleFlash01>(*scene);
            if (!flashes.empty()) flash = flashes[0];
            return flash != nullptr;
        }, 60);
        if (c.pad) PadState(0, 0, 0, 0);
        else LeftButton(false);
        Frames(*app, 2, 1);
        EXPECT_NE(flash, nullptr) << "the rifle fired";
        EXPECT_LT(rifle->ammo, rounds) << "a round less";

        if (c.pad) {
            // The keyboard does not steer a player who plays with the pad.
            Frames(*app, 30, 2);
            const tpk::mt::Vector before = soldier->GetPosition();
            Key(SDL_SCANCODE_W, true);
            ASSERT_TRUE(FramesUntil(*app, [] { return WindowKeyDown('W'); }, 30)) << "the window saw W";
            Frames(*app, 20, 2);
            Key(SDL_SCANCODE_W, false);
            Frames(*app, 2, 2);
            const tpk::mt::Vector after = soldier->GetPosition();
            EXPECT_LT(std::hypot(after.x - before.x, after.z - before.z), 0.1f);
        }
        app.reset();
    }
}

using windowrig::AdvanceWindowClock;

class SoftkeyboardDisplayTest : public KeyboardMouseDisplayTest {
protected:
    const char* Batch() const override { return "softkeyboard.bat"; }
    // The keyboard's quarter-second guards count frames.
    void SetUp() override {
        windowrig::InstallFrameWindowClock();
        KeyboardMouseDisplayTest::SetUp();
    }
    void TearDown() override {
        KeyboardMouseDisplayTest::TearDown();
        windowrig::UninstallFrameWindowClock();
    }
    unsigned Layers() const override { return kPad; }
    void InstallLayers() override {
        KeyboardMouseDisplayTest::InstallLayers();
        xgs::ui::InstallUiSystem();
    }
    void UninstallLayers() override {
        xgs::ui::UninstallUiSystem();
        KeyboardMouseDisplayTest::UninstallLayers();
    }
    static UiCommon_SoftkeyboardGUI* Keyboard() {
        for (const xgs::ui::ObjectHandle& object : xgs::ui::System::GetInstance()->LiveObjects())
            if (auto* keyboard = dynamic_cast<UiCommon_SoftkeyboardGUI*>(object.Get())) return keyboard;
        return nullptr;
    }
    static std::u16string Shown() {
        UiCommon_SoftkeyboardGUI* keyboard = Keyboard();
        return keyboard ? keyboard->GetField().GetDisplay().text : u"(no keyboard)";
    }
    // What SDL queues when a person types a character (its key's events
    // around the text) and when an input method composes.
    static void TypeText(SDL_Scancode code, const char* text) { windowevents::TypeText(code, text); }
    static void Compose(const char* text, int start, int length) {
        SDL_Event event{};
        event.type = SDL_TEXTEDITING;
        event.edit.windowID = SDL_GetWindowID(NativeWindow());
        std::snprintf(event.edit.text, sizeof event.edit.text, "%s", text);
        event.edit.start = start;
        event.edit.length = length;
        SDL_PushEvent(&event);
    }
    static void Control(SDL_Scancode code) {
        Key(SDL_SCANCODE_LCTRL, true);
        Key(code, true);
        Key(code, false);
        Key(SDL_SCANCODE_LCTRL, false);
    }
};

TEST_F(SoftkeyboardDisplayTest, TextTypedBackSpaceUndoTheClipboardAndACompositionEditTheBoxAndReturnClosesIt) {
    HeadlessEnv env;
    testsupport::TraceCapture trace;
    auto app = StartDisplayed();
    ASSERT_TRUE(app->IsStarted());
    ASSERT_FALSE(app->IsHeadless());
    app->AddPreFrameCallback(&AdvanceWindowClock, nullptr);
    ASSERT_TRUE(FramesUntil(*app, [] { return Keyboard() != nullptr; }, 20));
    // SDL takes text events only while the window's text input is on.
    ASSERT_TRUE(FramesUntil(*app, [] { return TextInputManager::IsInputMethodOn() && SDL_IsTextInputActive(); }, 20));
    SDL_SetWindowInputFocus(NativeWindow());
    ASSERT_TRUE(FramesUntil(*app, [] { return Shown() == u"test text"; }, 30));

    TypeText(SDL_SCANCODE_G, "g");
    TypeText(SDL_SCANCODE_O, "o");
    Key(SDL_SCANCODE_BACKSPACE, true);
    Key(SDL_SCANCODE_BACKSPACE, false);
    ASSERT_TRUE(FramesUntil(*app, [] { return Shown() == u"test textg"; }, 60));
    Control(SDL_SCANCODE_Z);
    ASSERT_TRUE(FramesUntil(*app, [] { return Shown() == u"test textgo"; }, 60));
    Control(SDL_SCANCODE_A);
    Control(SDL_SCANCODE_C);
    TypeText(SDL_SCANCODE_X, "x");
    Control(SDL_SCANCODE_V);
    ASSERT_TRUE(FramesUntil(*app, [] { return Shown() == u"xtest textgo"; }, 60));
    // "かな" being converted, then committed as "仮名".
    Compose("\xE3\x81\x8B\xE3\x81\xAA", 0, 2);
    ASSERT_TRUE(FramesUntil(*app, [] { return Keyboard()->GetField().GetDisplay().composition == u"\u304B\u306A"; }, 60));
    EXPECT_EQ(Keyboard()->GetField().GetDisplay().attributes, (std::vector<uint8_t>{1, 1}));
    TypeText(SDL_SCANCODE_RETURN, "\xE4\xBB\xAE\xE5\x90\x8D");
    ASSERT_TRUE(FramesUntil(*app, [] { return Shown() == u"xtest textgo\u4EEE\u540D"; }, 60));
    EXPECT_NE(Keyboard(), nullptr) << "the Return that committed is the input method's";

    Frames(*app, 40, 2);
    Key(SDL_SCANCODE_RETURN, true);
    const bool closed = FramesUntil(*app, [] { return Keyboard() == nullptr; }, 60);
    Key(SDL_SCANCODE_RETURN, false);
    ASSERT_TRUE(closed);
    ASSERT_TRUE(FramesUntil(*app, [&] { return trace.Contains("ui_softkeyboard : confirmed \"xtest textgo\xE4\xBB\xAE\xE5\x90\x8D\""); }, 10));
    EXPECT_FALSE(SDL_IsTextInputActive());
    app->RemovePreFrameCallback(&AdvanceWindowClock, nullptr);
    app.reset();
}

}  // namespace keyboard_mouse_display_test
