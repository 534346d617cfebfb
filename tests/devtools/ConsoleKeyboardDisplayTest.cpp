// The developer console opened with F1 over the screens as a person at a
// machine without a pad meets them: the program's window on the virtual
// display, keys and typed text as SDL events in the window's queue. Over
// the nickname's soft keyboard (a text field), its question, the mode
// select, the player-number window, the headquarters menu, the keyboard
// key-configuration screen and its key capture, letters, arrows,
// Return and Escape typed into the console change nothing behind it (the
// highlight, the menu cursor, the row, the bindings and the open screens
// are those of before), while the line typed runs (`set_mission_no`,
// `difficulty`) and shows its answer; Escape closes the
// console without cancelling the screen, and the next key the person
// presses is the screen's again. On the null GPU backend; skipped without a
// display.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "KeyboardFlowRig.h"
#include "base/text/Utf.h"
#include "devtools/console/ConsoleOverlay.h"
#include "flow/gamedata/GameDataMgr.h"
#include "framework/window/WindowThread.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/dialogs/UiCommonDialog_Message.h"
#include "ui/framework/dialogs/UiCommon_Softkeyboard.h"
#include "ui/hq/UiHQ_Main.h"
#include "ui/options/keyconfig/UiHQ_KeyConfigDialog.h"
#include "ui/options/keyconfig/UiHQ_OptionKeyConfigForKeyboard.h"
#include "ui/options/player/UiHQ_OptionForKeyboard.h"
#include "ui/screens/UiModeSelect.h"
#include "ui/screens/UiSaveLoad.h"
#include "ui/screens/UiSlotSelect_Main.h"
#include "ui/screens/UiTitle.h"

namespace console_keyboard_display_test {

class ConsoleKeyboardDisplayTest : public programgl::KeyboardFlowDisplayTest {
protected:
    static devtools::ConsoleOverlay& Console() { return *devtools::GetConsoleOverlay(); }
    static std::u16string LastLogLine() {
        const uint64_t count = Console().LineCount();
        return count ? Console().LogLine(count - 1) : std::u16string();
    }
    // Typed into the console as a person types it; true once the line shows.
    bool Type(testsupport::ProbedApplication& app, const std::string& text) {
        const std::u16string before = Console().Input();
        for (char c : text) {
            const char piece[2] = {c, 0};
            SDL_Scancode code = SDL_SCANCODE_SPACE;
            if (c >= 'a' && c <= 'z') code = static_cast<SDL_Scancode>(SDL_SCANCODE_A + (c - 'a'));
            else if (c >= '1' && c <= '9') code = static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (c - '1'));
            else if (c == '0') code = SDL_SCANCODE_0;
            else if (c == '_') code = SDL_SCANCODE_MINUS;
            windowevents::TypeText(code, piece);
        }
        const std::u16string wanted = before + std::u16string(text.begin(), text.end());
        return FramesUntil(app, [&] { return Console().Input() == wanted; }, 120, 1);
    }
    // Return on the console's line: true once the line has run and its
    // answer is the last line of the log.
    bool Submit(testsupport::ProbedApplication& app, const char16_t* answer) {
        windowevents::Key(SDL_SCANCODE_RETURN, true);
        windowevents::Key(SDL_SCANCODE_RETURN, false);
        return FramesUntil(app, [&] { return Console().Input().empty() && LastLogLine() == answer; }, 120, 1);
    }
    // The open screens, in the UI system's order.
    static std::vector<const void*> Screens() {
        std::vector<const void*> open;
        for (const xgs::ui::ObjectHandle& object : xgs::ui::System::GetInstance()->LiveObjects())
            if (!object->IsClosed()) open.push_back(object.Get());
        return open;
    }
    static std::vector<int32_t> Bindings() {
        const auto& bindings = GameDataMgr::GetInstance()->Options().players[0].bindings;
        return std::vector<int32_t>(std::begin(bindings), std::end(bindings));
    }

    // F1 over the screen; letters, the arrows and Return on them (the line
    // "sssdd", which names no command); the command typed and run; Escape.
    // Then the screens, the bindings and what `state` reads are as before,
    // `ran` holds, and the window's keys are the game's again.
    void ConsoleOver(testsupport::ProbedApplication& app, const char* where, const std::function<std::u16string()>& state,
                     const std::string& command, const std::function<bool()>& ran) {
        SCOPED_TRACE(where);
        const std::vector<const void*> screens = Screens();
        const std::vector<int32_t> bindings = Bindings();
        const std::u16string before = state();
        windowevents::Key(SDL_SCANCODE_F1, true);
        windowevents::Key(SDL_SCANCODE_F1, false);
        ASSERT_TRUE(FramesUntil(app, [] { return Console().IsOpen(); }, 60, 1));
        EXPECT_TRUE(xgs::platform::WindowThread::IsInputOwned());
        ASSERT_TRUE(Type(app, "sss"));
        for (SDL_Scancode arrow : {SDL_SCANCODE_DOWN, SDL_SCANCODE_RIGHT, SDL_SCANCODE_UP, SDL_SCANCODE_LEFT}) {
            windowevents::Key(arrow, true);
            windowevents::Key(arrow, false);
        }
        ASSERT_TRUE(Type(app, "dd"));
        // A hand that leans on S and Down for a while.
        windowevents::Key(SDL_SCANCODE_S, true);
        windowevents::Key(SDL_SCANCODE_DOWN, true);
        Frames(app, 30, 1);
        EXPECT_FALSE(WindowKeyDown('S')) << "a key held is the console's";
        EXPECT_FALSE(WindowKeyDown(kVkDown));
        windowevents::Key(SDL_SCANCODE_S, false);
        windowevents::Key(SDL_SCANCODE_DOWN, false);
        ASSERT_TRUE(Submit(app, devtools::ConsoleOverlay::kFailedAnswer)) << "sssdd names no command";
        ASSERT_TRUE(Type(app, command));
        ASSERT_TRUE(Submit(app, devtools::ConsoleOverlay::kDoneAnswer)) << command;
        EXPECT_TRUE(ran()) << command;
        // The line shows once in the log, as typed, not again as the core's echo.
        const std::u16string typed(command.begin(), command.end());
        int asTyped = 0, echoed = 0;
        for (uint64_t i = 0; i < Console().LineCount(); ++i) {
            asTyped += Console().LogLine(i) == typed;
            echoed += Console().LogLine(i) == u"> " + typed;
        }
        EXPECT_EQ(asTyped, 1);
        EXPECT_EQ(echoed, 0);
        windowevents::Key(SDL_SCANCODE_ESCAPE, true);
        ASSERT_TRUE(FramesUntil(app, [] { return !Console().IsOpen(); }, 60, 1));
        Frames(app, 20, 1);
        EXPECT_FALSE(WindowKeyDown(kVkEscape)) << "the Escape that closed it stays the console's while held";
        windowevents::Key(SDL_SCANCODE_ESCAPE, false);
        Frames(app, 20, 1);
        EXPECT_FALSE(xgs::platform::WindowThread::IsInputOwned());
        EXPECT_EQ(Screens(), screens) << "no screen opened or closed";
        EXPECT_EQ(state(), before);
        EXPECT_EQ(Bindings(), bindings);
    }

    static std::u16string Number(int64_t value) { return tpk::text::Utf8ToUtf16(std::to_string(value)); }
};

TEST_F(ConsoleKeyboardDisplayTest, TheOpenConsoleKeepsEveryKeyFromTheScreensBehindIt) {
    HeadlessEnv env(kOwnUserRoot);
    testsupport::TraceCapture trace;
    m_pads.Connect(0, false);
    xgs::Application::Options options = Options();
    options.headless = false;
    testsupport::ProbedApplication app(options);
    ASSERT_TRUE(StartedToTheTitle(app, trace));
    ASSERT_NE(devtools::GetConsoleOverlay(), nullptr);
    KeyTap(app, SDL_SCANCODE_RETURN, kVkReturn);
    GameDataMgr* data = GameDataMgr::GetInstance();
    ASSERT_NE(data, nullptr);

    // The first slot chosen: its nickname in the soft keyboard's field.
    ASSERT_TRUE(FramesUntil(app, [] { return LiveSlotList() != nullptr; }, 400)) << testing::PrintToString(trace.Lines());
    Frames(app, 12, 1);
    KeyTap(app, SDL_SCANCODE_RETURN, kVkReturn, 30);
    UiCommon_SoftkeyboardGUI* keyboard = LiveScreen<UiCommon_SoftkeyboardGUI>();
    ASSERT_NE(keyboard, nullptr) << "the nickname's keyboard";
    ConsoleOver(app, "the nickname's field", [&] { return keyboard->GetField().GetDisplay().text; },
                "set_mission_no 1", [&] { return data->GetMissionIndex() == 1; });
    EXPECT_EQ(keyboard->GetField().GetDisplay().text, u"Soldier");
    keyboard->GetCursor().Decide();  // as Return would
    ASSERT_TRUE(FramesUntil(app, [] { return LiveScreen<UiCommonDialog_Message>() != nullptr; }, 120))
        << "the nickname's question";
    UiCommonDialog_Message* question = LiveScreen<UiCommonDialog_Message>();
    Frames(app, 12, 1);
    ConsoleOver(app, "the nickname's question", [&] { return Number(LiveScreen<UiCommonDialog_Message>() != nullptr); },
                "difficulty 1", [&] { return data->GetDifficulty() == 1; });
    ASSERT_EQ(question->GetCursor().GetIndex(), 0) << "Yes";
    ASSERT_TRUE(Press(app, SDL_SCANCODE_RETURN, kVkReturn, [&] { return LiveScreen<UiCommonDialog_Message>() != question; }))
        << "Return is the question's again";
    ASSERT_TRUE(FramesUntil(app, [] { return LiveScreen<UiModeSelect_Main>() != nullptr; }, 400))
        << testing::PrintToString(trace.Lines());
    Frames(app, 12, 1);

    // The mode select's highlight.
    UiModeSelect_Main* modes = LiveScreen<UiModeSelect_Main>();
    ConsoleOver(app, "the mode select", [&] { return Number(static_cast<int64_t>(modes->GetHighlighted())); },
                "set_mission_no 2", [&] { return data->GetMissionIndex() == 2; });
    KeyTap(app, SDL_SCANCODE_RETURN, kVkReturn);
    ASSERT_TRUE(FramesUntil(app, [] { return LiveScreen<UiModeSelect_PlayerNum>() != nullptr; }, 60))
        << "Return is the screen's again";
    Frames(app, 12, 1);

    // "How many players?": Right would highlight two.
    UiModeSelect_PlayerNum* players = LiveScreen<UiModeSelect_PlayerNum>();
    ASSERT_EQ(players->GetSelected(), 1u);
    ConsoleOver(app, "the player-number window", [&] { return Number(static_cast<int64_t>(players->GetSelected())); },
                "difficulty 3", [&] { return data->GetDifficulty() == 3; });
    KeyTap(app, SDL_SCANCODE_RETURN, kVkReturn);
    ASSERT_TRUE(FramesUntil(app, [] { return LiveScreen<UiHQ_Main>() != nullptr; }, 300))
        << testing::PrintToString(trace.Lines());
    Frames(app, 30, 1);

    // The headquarters menu's cursor: S moves it down.
    UiHQ_Main* menu = LiveScreen<UiHQ_Main>();
    ConsoleOver(app, "the headquarters menu", [&] { return Number(static_cast<int64_t>(menu->GetSelectedAction())); },
                "difficulty 4", [&] { return data->GetDifficulty() == 4; });
    for (int i = 0; i < 6 && menu->GetSelectedAction() != UiHQ_Main::kOption; ++i)
        KeyTap(app, menu->GetSelectedAction() < UiHQ_Main::kOption ? SDL_SCANCODE_DOWN : SDL_SCANCODE_UP,
               menu->GetSelectedAction() < UiHQ_Main::kOption ? kVkDown : kVkUp, 6);
    ASSERT_EQ(menu->GetSelectedAction(), UiHQ_Main::kOption) << "the arrows are the menu's again";
    KeyTap(app, SDL_SCANCODE_RETURN, kVkReturn, 30);
    UiHQ_OptionForKeyboard* panel = LiveScreen<UiHQ_OptionForKeyboard>();
    ASSERT_NE(panel, nullptr);
    for (int i = 0; i < 20 && panel->GetCurrentRow() != 14; ++i) KeyTap(app, SDL_SCANCODE_DOWN, kVkDown, 2);
    ASSERT_EQ(panel->GetCurrentRow(), 14);
    KeyTap(app, SDL_SCANCODE_RETURN, kVkReturn, 30);
    UiHQ_OptionKeyConfigForKeyboard* keys = LiveScreen<UiHQ_OptionKeyConfigForKeyboard>();
    ASSERT_NE(keys, nullptr) << "the keyboard key configuration";

    // The key-configuration screen's row (Return would open the capture).
    ConsoleOver(app, "the key-configuration screen", [&] { return Number(keys->GetSelectedId()); }, "difficulty 0",
                [&] { return data->GetDifficulty() == 0; });
    ASSERT_EQ(LiveScreen<UiHQ_KeyConfigDialog>(), nullptr);
    KeyTap(app, SDL_SCANCODE_RETURN, kVkReturn, 30);
    UiHQ_KeyConfigDialog* capture = LiveScreen<UiHQ_KeyConfigDialog>();
    ASSERT_NE(capture, nullptr) << "Return is the screen's again";
    const int32_t action = capture->GetAction();

    // The key capture: the letters typed are no keys to bind.
    ConsoleOver(app, "the key capture", [&] { return Number(capture->GetCapturedCode()); },
                "difficulty 2", [&] { return data->GetDifficulty() == 2; });
    ASSERT_EQ(LiveScreen<UiHQ_KeyConfigDialog>(), capture) << "still waiting for its key";
    const int32_t bound = data->Options().players[0].bindings[action];
    KeyTap(app, SDL_SCANCODE_I, 'I', 30);
    EXPECT_EQ(LiveScreen<UiHQ_KeyConfigDialog>(), nullptr) << "I is the capture's again";
    EXPECT_NE(data->Options().players[0].bindings[action], bound);
}

}  // namespace console_keyboard_display_test
