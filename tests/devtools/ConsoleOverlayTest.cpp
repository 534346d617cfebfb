// The on-screen console: F1 opens and closes it, typed text and BackSpace
// edit the line, Return runs it through the console (echoed into the log,
// its answer after it), Escape closes; closed, it ignores typing; open, it
// takes the window's key, text, button and wheel events and holds the
// window's input, whichever way it was opened or closed; closing it leaves
// the window's text input on for a text field that still takes text. The
// start-up batch switch.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>

#include "DevToolsRig.h"
#include "devtools/console/ConsoleOverlay.h"
#include "devtools/console/DevToolsStartup.h"
#include "framework/window/WindowThread.h"
#include "platform/window/Window.h"
#include "ui/framework/textinput/TextInputField.h"

namespace console_overlay_test {

namespace win = pal::window;

// File-scope because the command is registered as a plain function; SetUp sets it back to 0 so
// that one test's runs don't count in the next.
int g_runs = 0;
bool Count(const xgs::debug::CommandArgs&) {
    ++g_runs;
    return true;
}
// Fails whatever its arguments, so that a test can see the overlay answer "failed" where Count
// gives "ok".
bool Refuse(const xgs::debug::CommandArgs&) { return false; }

class ConsoleOverlayTest : public devtest::DevToolsScene {
protected:
    // The base SetUp comes first because m_debug is used right after it. The overlay is then held
    // twice, by m_overlay and as a module of the debug system, so tests can inspect the same
    // object that UpdateModules drives.
    void SetUp() override {
        DevToolsScene::SetUp();
        g_runs = 0;
        m_debug->RegisterCommand(u"count", &Count);
        m_debug->RegisterCommand(u"refuse", &Refuse);
        m_overlay = tpk::ut::MakeShared<devtools::ConsoleOverlay>();
        m_debug->AddModule(m_overlay);
    }
    void TearDown() override {
        m_overlay.Reset();
        DevToolsScene::TearDown();
    }
    // The result is the overlay's own answer: true when it took the event, false when the event is
    // left for the rest of the program.
    bool Event(win::EventType type, uint32_t key = 0) {
        win::Event event;
        event.type = type;
        event.virtualKey = key;
        return m_overlay->QueueEvent(event);
    }
    bool Key(uint32_t key) { return Event(win::EventType::kKeyDown, key); }
    // Copies at most one byte less than the buffer, so longer text is cut and the last byte keeps
    // the value the event was built with.
    bool Type(const char* text) {
        win::Event event;
        event.type = win::EventType::kTextInput;
        std::strncpy(event.text, text, sizeof event.text - 1);
        return m_overlay->QueueEvent(event);
    }
    // Queued events reach the open state, the input line and the commands only here, so tests call
    // this before checking IsOpen, Input or g_runs. Input ownership is different: it changes
    // already in QueueEvent.
    void Frame() { m_debug->UpdateModules(xgs::game::UpdateContext{}); }

    tpk::ut::SmartPtr<devtools::ConsoleOverlay> m_overlay;
};

TEST_F(ConsoleOverlayTest, TypedLinesRunWhileTheConsoleIsOpen) {
    EXPECT_EQ(devtools::GetConsoleOverlay(), m_overlay.Get());
    EXPECT_EQ(m_debug->FindModule(u"xgs_console"), m_overlay.Get());
    // Typed while closed, so neither the text nor Return may be kept for later: g_runs stays 0
    // after the frame.
    Type("count");
    Key(devtools::ConsoleOverlay::kReturnKey);
    Frame();
    EXPECT_FALSE(m_overlay->IsOpen());
    EXPECT_EQ(g_runs, 0);

    Key(devtools::ConsoleOverlay::kToggleKey);
    // Two text events and a BackSpace wait for one frame and must apply in order: "coun" + "tx"
    // gives "countx", and BackSpace leaves "count".
    Type("coun");
    Type("tx");
    Key(devtools::ConsoleOverlay::kBackKey);
    Frame();
    EXPECT_TRUE(m_overlay->IsOpen());
    EXPECT_EQ(m_overlay->Input(), u"count");
    Key(devtools::ConsoleOverlay::kReturnKey);
    Frame();
    EXPECT_EQ(g_runs, 1);
    EXPECT_TRUE(m_overlay->Input().empty());
    auto shown = m_overlay->ShownText();
    // Stops the test before size() - 3 could wrap around on a shorter list. The last three entries
    // are the echoed line, its answer and the prompt with its cursor.
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown[shown.size() - 3], u"count");
    EXPECT_EQ(shown[shown.size() - 2], u"ok") << "the answer follows the line";
    EXPECT_EQ(shown.back(), u"> _");
    Type("refuse");
    Key(devtools::ConsoleOverlay::kReturnKey);
    Frame();
    shown = m_overlay->ShownText();
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown[shown.size() - 3], u"refuse");
    EXPECT_EQ(shown[shown.size() - 2], u"failed");

    Key(devtools::ConsoleOverlay::kEscapeKey);
    Frame();
    EXPECT_FALSE(m_overlay->IsOpen());
}

TEST_F(ConsoleOverlayTest, OpenItTakesTheKeyboardAndTheMouseAndHoldsTheWindowsInputHoweverItWasOpened) {
    using xgs::platform::WindowThread;
    struct Case {
        const char* name;
        win::EventType type;
        uint32_t key;
    };
    // The same events are sent twice, first closed and then open, so only the console's state can
    // explain the different answers.
    const Case kCases[] = {
        {"a letter", win::EventType::kKeyDown, 'S'},        {"an arrow", win::EventType::kKeyDown, 0x28},
        {"Return", win::EventType::kKeyDown, 0x0D},         {"a key let go", win::EventType::kKeyUp, 'S'},
        {"a typed character", win::EventType::kTextInput, 0}, {"a composition", win::EventType::kTextEditing, 0},
        {"a button", win::EventType::kMouseDown, 0x01},     {"a button let go", win::EventType::kMouseUp, 0x01},
        {"the wheel", win::EventType::kMouseWheel, 0},
    };
    for (const Case& c : kCases) EXPECT_FALSE(Event(c.type, c.key)) << c.name << ": closed, the console takes nothing";
    EXPECT_FALSE(WindowThread::IsInputOwned());
    EXPECT_FALSE(Event(win::EventType::kActivate)) << "the window's own events are never the console's";

    EXPECT_TRUE(Key(devtools::ConsoleOverlay::kToggleKey));
    // No Frame() has run since the key, so this holds only if QueueEvent itself takes the input.
    EXPECT_TRUE(WindowThread::IsInputOwned()) << "at once, on the window's thread";
    for (const Case& c : kCases) EXPECT_TRUE(Event(c.type, c.key)) << c.name;
    EXPECT_FALSE(Event(win::EventType::kActivate));
    Frame();
    EXPECT_TRUE(m_overlay->IsOpen());
    win::Event repeat;
    repeat.type = win::EventType::kKeyDown;
    repeat.virtualKey = devtools::ConsoleOverlay::kToggleKey;
    repeat.repeat = true;
    EXPECT_TRUE(m_overlay->QueueEvent(repeat));
    EXPECT_TRUE(WindowThread::IsInputOwned()) << "a held F1 does not close it again";
    EXPECT_TRUE(Key(devtools::ConsoleOverlay::kEscapeKey));
    // Again before any frame: Escape gives the input back at once, and the next key is already
    // refused while the module update is still to come.
    EXPECT_FALSE(WindowThread::IsInputOwned());
    EXPECT_FALSE(Key('S'));
    Frame();
    EXPECT_FALSE(m_overlay->IsOpen());

    // Opened and closed by its module switch (db_toggle): the window's
    // input follows from the next frame.
    m_debug->ToggleModule(u"xgs_console");
    // The module switch doesn't pass through QueueEvent, so ownership can only catch up in the
    // module update.
    Frame();
    EXPECT_TRUE(m_overlay->IsOpen());
    EXPECT_TRUE(WindowThread::IsInputOwned());
    EXPECT_TRUE(Key('S'));
    m_debug->DeactivateAllModules();
    Frame();
    EXPECT_FALSE(WindowThread::IsInputOwned());
    EXPECT_FALSE(Key('S'));

    // A console that goes while open hands the input back.
    Key(devtools::ConsoleOverlay::kToggleKey);
    ASSERT_TRUE(WindowThread::IsInputOwned());
    // The fixture's reference has to go first, otherwise it would keep the overlay alive past
    // DestroyInstance. A new system is then created so that m_debug doesn't dangle when TearDown
    // runs.
    m_overlay.Reset();
    xgs::debug::System::DestroyInstance();
    m_debug = xgs::debug::System::CreateInstance();
    EXPECT_FALSE(WindowThread::IsInputOwned());
}

TEST_F(ConsoleOverlayTest, ClosingLeavesTextInputOnWhileAFieldTakesText) {
    ASSERT_TRUE(win::Initialize(true)) << win::LastError();
    {
        // The inner scope sets the field's lifetime: text input is on while it exists and off once
        // it is destroyed, which gives the second half of the test a clean starting point.
        TextInputField field;
        field.Setup(u"", 8);
        ASSERT_TRUE(SDL_IsTextInputActive());
        Key(devtools::ConsoleOverlay::kToggleKey);
        Frame();
        Key(devtools::ConsoleOverlay::kToggleKey);
        Frame();
        EXPECT_FALSE(m_overlay->IsOpen());
        EXPECT_TRUE(SDL_IsTextInputActive());
    }
    EXPECT_FALSE(SDL_IsTextInputActive());
    // With no field left, the console alone decides: opening turns text input on and closing turns
    // it off.
    Key(devtools::ConsoleOverlay::kToggleKey);
    Frame();
    EXPECT_TRUE(SDL_IsTextInputActive());
    Key(devtools::ConsoleOverlay::kToggleKey);
    Frame();
    EXPECT_FALSE(SDL_IsTextInputActive());
    win::Shutdown();
}

TEST_F(ConsoleOverlayTest, TheLogKeepsTheNewest128Lines) {
    // 201 lines go in with the one below, so at least the 73 oldest must be dropped to leave 128.
    for (int i = 0; i < 200; ++i) m_overlay->AppendLogLine(u"line");
    m_overlay->AppendLogLine(u"newest");
    EXPECT_EQ(m_overlay->LineCount(), 128u);
    const auto shown = m_overlay->ShownText();
    // The extra entry is the prompt, which is why the newest log line is second from the end.
    EXPECT_EQ(shown.size(), static_cast<size_t>(devtools::ConsoleOverlay::kShownLines) + 1);
    EXPECT_EQ(shown[shown.size() - 2], u"newest");
}

TEST(StartupBatchTest, TheSwitchNamesTheBatchFile) {
    const char* with[] = {"vexara", "-windowed", "-batch", "test_scene.bat"};
    // The switch is the last argument, so no name follows it; the result is empty and nothing past
    // the count of 2 may be read.
    const char* without[] = {"vexara", "-batch"};
    EXPECT_EQ(devtools::FindStartupBatch(4, with), u"test_scene.bat");
    EXPECT_EQ(devtools::FindStartupBatch(2, without), u"");
}

}  // namespace console_overlay_test
