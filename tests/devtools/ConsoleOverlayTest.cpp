// The on-screen console: F1 opens and closes it, typed text and BackSpace
// edit the line, Return runs it through the console (echoed into the log),
// Escape closes; closed, it ignores typing; closing it leaves the window's
// text input on for a text field that still takes text. The start-up batch
// switch.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>

#include "DevToolsRig.h"
#include "devtools/console/ConsoleOverlay.h"
#include "devtools/console/DevToolsStartup.h"
#include "platform/window/Window.h"
#include "ui/framework/textinput/TextInputField.h"

namespace console_overlay_test {

namespace win = pal::window;

int g_runs = 0;
bool Count(const xgs::debug::CommandArgs&) {
    ++g_runs;
    return true;
}

class ConsoleOverlayTest : public devtest::DevToolsScene {
protected:
    void SetUp() override {
        DevToolsScene::SetUp();
        g_runs = 0;
        m_debug->RegisterCommand(u"count", &Count);
        m_overlay = tpk::ut::MakeShared<devtools::ConsoleOverlay>();
        m_debug->AddModule(m_overlay);
    }
    void Key(uint32_t key) {
        win::Event event;
        event.type = win::EventType::kKeyDown;
        event.virtualKey = key;
        m_overlay->QueueEvent(event);
    }
    void Type(const char* text) {
        win::Event event;
        event.type = win::EventType::kTextInput;
        std::strncpy(event.text, text, sizeof event.text - 1);
        m_overlay->QueueEvent(event);
    }
    void Frame() { m_debug->UpdateModules(xgs::game::UpdateContext{}); }

    tpk::ut::SmartPtr<devtools::ConsoleOverlay> m_overlay;
};

TEST_F(ConsoleOverlayTest, TypedLinesRunWhileTheConsoleIsOpen) {
    EXPECT_EQ(devtools::GetConsoleOverlay(), m_overlay.Get());
    EXPECT_EQ(m_debug->FindModule(u"xgs_console"), m_overlay.Get());
    Type("count");
    Key(devtools::ConsoleOverlay::kReturnKey);
    Frame();
    EXPECT_FALSE(m_overlay->IsOpen());
    EXPECT_EQ(g_runs, 0);

    Key(devtools::ConsoleOverlay::kToggleKey);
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
    const auto shown = m_overlay->ShownText();
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[shown.size() - 2], u"count");
    EXPECT_EQ(shown.back(), u"> _");

    Key(devtools::ConsoleOverlay::kEscapeKey);
    Frame();
    EXPECT_FALSE(m_overlay->IsOpen());
}

TEST_F(ConsoleOverlayTest, ClosingLeavesTextInputOnWhileAFieldTakesText) {
    ASSERT_TRUE(win::Initialize(true)) << win::LastError();
    {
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
    Key(devtools::ConsoleOverlay::kToggleKey);
    Frame();
    EXPECT_TRUE(SDL_IsTextInputActive());
    Key(devtools::ConsoleOverlay::kToggleKey);
    Frame();
    EXPECT_FALSE(SDL_IsTextInputActive());
    win::Shutdown();
}

TEST_F(ConsoleOverlayTest, TheLogKeepsTheNewest128Lines) {
    for (int i = 0; i < 200; ++i) m_overlay->AppendLogLine(u"line");
    m_overlay->AppendLogLine(u"newest");
    EXPECT_EQ(m_overlay->LineCount(), 128u);
    const auto shown = m_overlay->ShownText();
    EXPECT_EQ(shown.size(), static_cast<size_t>(devtools::ConsoleOverlay::kShownLines) + 1);
    EXPECT_EQ(shown[shown.size() - 2], u"newest");
}

TEST(StartupBatchTest, TheSwitchNamesTheBatchFile) {
    const char* with[] = {"vexara", "-windowed", "-batch", "test_scene.bat"};
    const char* without[] = {"vexara", "-batch"};
    EXPECT_EQ(devtools::FindStartupBatch(4, with), u"test_scene.bat");
    EXPECT_EQ(devtools::FindStartupBatch(2, without), u"");
}

}  // namespace console_overlay_test
