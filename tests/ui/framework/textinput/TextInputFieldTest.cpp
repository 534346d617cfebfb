// The text input field and its manager fed as the window feeds them: key,
// text and composition events injected into the window's queue and pumped
// by a window thread whose rounds the test runs (headless), so every edit
// goes through the manager's hook. One suite starts the window thread for
// real: the manager's messages then cross to it and back.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "framework/window/WindowThread.h"
#include "platform/window/Window.h"
#include "tests/platform/window/WindowEventRig.h"
#include "tests/support/TestSupport.h"
#include "ui/framework/textinput/TextInputField.h"
#include "ui/framework/textinput/TextInputManager.h"

namespace text_input_field_test {

namespace win = pal::window;
using xgs::platform::GetWindowState;
using xgs::platform::WindowThread;

constexpr uint32_t kLeft = 0x25, kRight = 0x27, kInsert = 0x2D, kDelete = 0x2E, kBack = 0x08, kTab = 0x09;

void ResetWindowState() {
    auto& s = GetWindowState();
    s.width = 320;
    s.height = 180;
    s.fullscreen = false;
    s.quit = s.closeRequest = false;
    s.caption = u"text input test";
}

void Inject(win::EventType type, uint32_t vk = 0, const char* text = "", int32_t start = 0, int32_t length = 0) {
    windowrig::InjectWindowEvent(type, vk, text, start, length);
}

// The events a person's hand makes: a key down and up; a key with Control
// or Shift held; committed text; a composition.
void Key(uint32_t vk) {
    Inject(win::EventType::kKeyDown, vk);
    Inject(win::EventType::kKeyUp, vk);
}
void With(uint32_t modifier, uint32_t vk) {
    Inject(win::EventType::kKeyDown, modifier);
    Key(vk);
    Inject(win::EventType::kKeyUp, modifier);
}
void Control(char letter) { With(win::kVkLControl, static_cast<uint32_t>(letter)); }
void Type(const char* text) { Inject(win::EventType::kTextInput, 0, text); }
void Compose(const char* text, int32_t start, int32_t length) {
    Inject(win::EventType::kTextEditing, 0, text, start, length);
}

// A headless window thread the test pumps itself.
class TextInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        WindowThread::SetHeadless(true);
        ResetWindowState();
        m_thread = WindowThread::CreateInstance(false);
        ASSERT_NE(m_thread, nullptr);
        m_thread->RunOnce();
        ASSERT_FALSE(m_thread->CreationFailed());
        m_thread->RunOnce();  // what the new window says of itself
    }
    void TearDown() override {
        m_field.Release();
        TextInputManager::Destroy();
        WindowThread::SetHook(nullptr);
        WindowThread::DestroyInstance();
    }
    void Pump() { m_thread->RunOnce(); }
    // A focused one-line field with that text and limit.
    static void Start(TextInputField& field, const char16_t* text, int32_t maxLength) {
        ASSERT_TRUE(field.Setup(text, maxLength));
        field.SetFocused(true);
        field.SetMultiLine(false);
    }
    // The same with the caret moved to the start, where these cases edit.
    void Start(const char16_t* text, int32_t maxLength) {
        Start(m_field, text, maxLength);
        ToStart();
    }
    std::u16string Text() { return m_field.GetState().text; }
    void ToEnd() {
        for (size_t i = Text().size(); i > 0; --i) Key(kRight);
        Pump();
    }
    void ToStart() {
        for (size_t i = Text().size(); i > 0; --i) Key(kLeft);
        Pump();
    }

    WindowThread* m_thread = nullptr;
    TextInputField m_field;
};

// An offered text (the nickname's "Soldier") is taken back with BackSpace
// and typing goes after it: the caret starts at its end.
TEST_F(TextInputTest, TheCaretStartsAtTheEndOfTheOfferedText) {
    Start(m_field, u"Soldier", 16);
    TextInputField::State state = m_field.GetState();
    EXPECT_EQ(state.caret, 7);
    EXPECT_EQ(state.anchor, 7) << "nothing selected";
    Key(kBack);
    Type("s");
    Pump();
    EXPECT_EQ(Text(), u"Soldies");
    for (int32_t i = 0; i < 7; ++i) Key(kBack);
    Type("Alice");
    Pump();
    EXPECT_EQ(Text(), u"Alice");
}

TEST_F(TextInputTest, AFullFieldRefusesTypingAndPastingButOverwriteStillReplaces) {
    Start(u"abcdefghijklmnop", 16);
    Type("x");
    ASSERT_TRUE(win::SetClipboardText("yz"));
    Control('V');
    Pump();
    EXPECT_EQ(Text(), u"abcdefghijklmnop");
    EXPECT_EQ(m_field.GetState().historySize, 1);

    Key(kInsert);
    Type("x");
    Pump();
    EXPECT_FALSE(m_field.GetState().insertMode);
    EXPECT_EQ(Text(), u"xbcdefghijklmnop");
    EXPECT_EQ(m_field.GetState().caret, 1);
}

TEST_F(TextInputTest, ASurrogatePairIsTypedMovedErasedAndRefusedWhole) {
    struct Case {
        const char* name;
        const char16_t* text;
        bool overwrite;
        const char16_t* expected;
        int32_t caret;
    };
    // U+1F600 is two units; the limit is 4 units.
    const Case kCases[] = {
        {"fits", u"ab", false, u"\U0001F600ab", 2},
        {"one unit short: refused, not split", u"abc", false, u"abc", 0},
        {"overwriting one unit with a pair at the limit", u"abcd", true, u"abcd", 0},
        {"overwriting one unit with a pair below it", u"abc", true, u"\U0001F600bc", 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TextInputField field;
        Start(field, c.text, 4);
        for (const char16_t* at = c.text; *at; ++at) Key(kLeft);
        if (c.overwrite) Key(kInsert);
        Type("\xF0\x9F\x98\x80");
        Pump();
        EXPECT_EQ(field.GetState().text, c.expected);
        EXPECT_EQ(field.GetState().caret, c.caret);
    }
    // Over a pair: Right, Left, BackSpace and Delete take both units, and
    // overwrite replaces both with one.
    Start(u"a\U0001F600b", 8);
    Key(kRight);
    Key(kRight);
    Pump();
    EXPECT_EQ(m_field.GetState().caret, 3);
    Key(kLeft);
    Key(kDelete);
    Pump();
    EXPECT_EQ(Text(), u"ab");
    Type("\xF0\x9F\x98\x80");
    Key(kBack);
    Pump();
    EXPECT_EQ(Text(), u"ab");
    Type("\xF0\x9F\x98\x80");
    Key(kLeft);
    Key(kInsert);
    Type("c");
    Pump();
    EXPECT_EQ(Text(), u"acb");
}

TEST_F(TextInputTest, TabTypesNothingAndPastedTabsAndLineBreaksBecomeSpaces) {
    Start(u"", 16);
    Key(kTab);
    Pump();
    EXPECT_EQ(Text(), u"");
    ASSERT_TRUE(win::SetClipboardText("a\tb\nc\r\nd"));
    Control('V');
    Pump();
    EXPECT_EQ(Text(), u"a b c  d");
    EXPECT_EQ(m_field.GetState().historySize, 2) << "a paste is one step";
}

TEST_F(TextInputTest, UndoStopsAtTheInitialTextAndRedoBringsTheStepsBack) {
    Start(u"ab", 16);
    Control('Z');
    Pump();
    EXPECT_EQ(Text(), u"ab") << "nothing before the set-up";
    EXPECT_EQ(m_field.GetState().historyIndex, 0);

    Type("x");
    Type("y");
    Type("z");
    Pump();
    EXPECT_EQ(Text(), u"xyzab");
    for (int i = 0; i < 3; ++i) Control('Z');
    Pump();
    EXPECT_EQ(Text(), u"ab");
    Control('Z');
    Pump();
    EXPECT_EQ(Text(), u"ab");
    for (int i = 0; i < 3; ++i) Control('Y');
    Pump();
    EXPECT_EQ(Text(), u"xyzab");
    EXPECT_EQ(m_field.GetState().caret, 3);
    Control('Y');
    Pump();
    EXPECT_EQ(Text(), u"xyzab");

    // An edit after an undo drops the redo steps.
    Control('Z');
    Type("q");
    Control('Y');
    Pump();
    EXPECT_EQ(Text(), u"xyqab");
}

TEST_F(TextInputTest, SixtyFiveEditsLoseTheFirstState) {
    Start(u"", 0);
    for (int i = 0; i < 65; ++i) Type("a");
    Pump();
    EXPECT_EQ(Text().size(), 65u);
    TextInputField::State state = m_field.GetState();
    EXPECT_EQ(state.historySize, 65);
    EXPECT_EQ(state.historyIndex, 64);
    for (int i = 0; i < 70; ++i) Control('Z');
    Pump();
    EXPECT_EQ(Text(), u"a") << "the empty text at set-up is gone";
    EXPECT_EQ(m_field.GetState().historyIndex, 0);
}

TEST_F(TextInputTest, ShiftLeftTwiceSelectsTheLastTwoCharactersAndTypingReplacesThem) {
    Start(u"abcd", 16);
    ToEnd();
    With(win::kVkLShift, kLeft);
    With(win::kVkLShift, kLeft);
    Pump();
    TextInputField::State state = m_field.GetState();
    EXPECT_EQ(state.caret, 2);
    EXPECT_EQ(state.anchor, 4);
    Type("x");
    Pump();
    EXPECT_EQ(Text(), u"abx");
    EXPECT_EQ(m_field.GetState().historySize, 2) << "the selection's deletion and the character: one step";

    // Left without Shift drops the selection; Control+A selects all, a cut
    // takes it to the clipboard, a paste brings it back.
    Control('A');
    Control('X');
    Pump();
    EXPECT_EQ(Text(), u"");
    EXPECT_EQ(win::GetClipboardText(64), "abx");
    Control('V');
    Control('V');
    Pump();
    EXPECT_EQ(Text(), u"abxabx");
}

TEST_F(TextInputTest, CopyWithoutASelectionEmptiesTheClipboard) {
    Start(u"abcd", 16);
    ASSERT_TRUE(win::SetClipboardText("kept?"));
    Control('C');
    Pump();
    EXPECT_EQ(win::GetClipboardText(64), "");
    With(win::kVkLShift, kRight);
    Control('C');
    Pump();
    EXPECT_EQ(win::GetClipboardText(64), "a");
    EXPECT_EQ(Text(), u"abcd");
}

TEST_F(TextInputTest, ACompositionShowsItsTargetAndCursorHoldsKeysBackAndItsCommitIsOneStep) {
    Start(u"ab", 16);
    ToEnd();
    // "かんじ" converting its last two characters, the cursor after the first.
    Compose("\xE3\x81\x8B\xE3\x82\x93\xE3\x81\x98", 1, 2);
    Key(kBack);
    Key(kLeft);
    Pump();
    m_field.UpdateDisplay();
    const TextInputField::Display& shown = m_field.GetDisplay();
    EXPECT_EQ(shown.text, u"ab") << "keys belong to the input method while it composes";
    EXPECT_EQ(shown.caret, 2);
    EXPECT_EQ(shown.composition, u"\u304B\u3093\u3058");
    EXPECT_EQ(shown.attributes, (std::vector<uint8_t>{0, 1, 1}));
    EXPECT_EQ(shown.compositionCursor, 1);

    // Positions count characters: a pair's two units share its attribute;
    // a cursor past the end is held at it.
    Compose("\xF0\x9F\x98\x80x", 0, 1);
    Pump();
    m_field.UpdateDisplay();
    EXPECT_EQ(m_field.GetDisplay().attributes, (std::vector<uint8_t>{1, 1, 0}));
    Compose("xy", 7, 9);
    Pump();
    m_field.UpdateDisplay();
    EXPECT_EQ(m_field.GetDisplay().compositionCursor, 2);
    EXPECT_EQ(m_field.GetDisplay().attributes, (std::vector<uint8_t>{0, 0}));

    Type("\xE6\xBC\xA2\xE5\xAD\x97");  // "漢字"
    Pump();
    m_field.UpdateDisplay();
    EXPECT_EQ(m_field.GetDisplay().text, u"ab\u6F22\u5B57");
    EXPECT_TRUE(m_field.GetDisplay().composition.empty());
    EXPECT_EQ(m_field.GetState().historySize, 2);
    Control('Z');
    Pump();
    EXPECT_EQ(Text(), u"ab");

    // An empty composition ends it; the undone state's caret is the end of
    // the text the field was set up with.
    Compose("x", 1, 0);
    Compose("", 0, 0);
    Key(kBack);
    Pump();
    EXPECT_EQ(Text(), u"a");
}

TEST_F(TextInputTest, AFieldWithoutFocusTakesNothingAndReturnTypesASpaceOnlyInMultiLineFields) {
    Start(u"ab", 16);
    m_field.SetFocused(false);
    Type("x");
    Key(kBack);
    Pump();
    EXPECT_EQ(Text(), u"ab");
    m_field.SetFocused(true);
    Key(0x0D);
    Pump();
    EXPECT_EQ(Text(), u"ab");
    m_field.SetMultiLine(true);
    Key(0x0D);
    Pump();
    EXPECT_EQ(Text(), u" ab");
}

TEST_F(TextInputTest, TwoFieldsShareOneManagerWhichTheLastReleaseDeletesAndAReleasedFieldHearsNothing) {
    // The hook already there (the developer console's) keeps hearing the
    // window, and is put back when the manager goes.
    static std::vector<win::EventType> s_console;
    s_console.clear();
    const auto console = [](const win::Event& e) {
        if (e.type == win::EventType::kTextInput) s_console.push_back(e.type);
        return false;
    };
    WindowThread::SetHook(console);
    EXPECT_FALSE(TextInputManager::IsInputMethodOn());

    TextInputField second;
    Start(u"", 16);
    TextInputManager* manager = TextInputManager::Get();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->IsReady());
    EXPECT_TRUE(TextInputManager::IsInputMethodOn());
    ASSERT_TRUE(second.Setup(u"", 16));
    second.SetFocused(true);
    EXPECT_EQ(TextInputManager::Get(), manager);
    EXPECT_EQ(manager->GetUsers(), 2);
    EXPECT_EQ(manager->FieldCount(), 2u);

    Type("a");
    Pump();
    EXPECT_EQ(Text(), u"a");
    EXPECT_EQ(second.GetState().text, u"a");
    EXPECT_EQ(s_console, (std::vector<win::EventType>{win::EventType::kTextInput}));

    m_field.Release();
    EXPECT_EQ(TextInputManager::Get(), manager);
    EXPECT_EQ(manager->GetUsers(), 1);
    EXPECT_TRUE(TextInputManager::IsInputMethodOn()) << "the other field still takes text";
    Type("b");
    Pump();
    EXPECT_EQ(Text(), u"a");
    EXPECT_EQ(second.GetState().text, u"ab");

    second.Release();
    EXPECT_EQ(TextInputManager::Get(), nullptr);
    EXPECT_FALSE(TextInputManager::IsInputMethodOn());
    Type("c");
    Pump();
    EXPECT_EQ(second.GetState().text, u"ab");
    EXPECT_EQ(s_console.size(), 3u) << "the console's hook is back";
}

TEST_F(TextInputTest, WhatTheHookBeforeTakesNeverReachesTheField) {
    // The developer console, open: it takes typed text and key presses.
    static bool s_open = true;
    s_open = true;
    WindowThread::SetHook([](const win::Event& e) {
        return s_open && (e.type == win::EventType::kTextInput || e.type == win::EventType::kKeyDown);
    });
    Start(u"", 16);
    Type("ab");
    Pump();
    EXPECT_EQ(Text(), u"");
    s_open = false;
    Type("ab");
    Pump();
    s_open = true;
    Type("x");
    Key(kBack);
    Pump();
    EXPECT_EQ(Text(), u"ab") << "neither the text nor BackSpace reached the field";
    s_open = false;
    Key(kBack);
    Pump();
    EXPECT_EQ(Text(), u"a") << "closed, it takes nothing";
}

TEST(TextInputManagerTest, CandidatesArePagedByNine) {
    struct Case {
        int32_t count, selection;
        TextInputManager::CandidatePage page;
    };
    const Case kCases[] = {
        {20, 11, {9, 2, 9, 3}},
        {20, 19, {18, 1, 2, 3}},
        {9, 8, {0, 8, 9, 1}},
        {10, 9, {9, 0, 1, 2}},
        {0, 0, {0, 0, 0, 0}},
        {5, 40, {0, 4, 5, 1}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.count << " at " << c.selection);
        EXPECT_EQ(TextInputManager::ReadCandidates(c.count, c.selection), c.page);
    }
}

// The window thread running on its own: the manager's start crosses to it
// and the field is edited there.
TEST(TextInputThreadTest, TheStartIsAnsweredOnTheWindowThreadWhichEditsTheField) {
    WindowThread::SetHeadless(true);
    ResetWindowState();
    ASSERT_TRUE(WindowThread::Create(u"text input test", nullptr, 320, 180, false, false));
    {
        TextInputField field;
        ASSERT_TRUE(field.Setup(u"go", 8));
        ASSERT_NE(TextInputManager::Get(), nullptr);
        EXPECT_TRUE(TextInputManager::Get()->IsReady());
        EXPECT_TRUE(TextInputManager::IsInputMethodOn());
        field.SetFocused(true);
        Type("!");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (field.GetState().text != u"go!" && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        field.UpdateDisplay();
        EXPECT_EQ(field.GetDisplay().text, u"go!");
    }
    EXPECT_EQ(TextInputManager::Get(), nullptr);
    EXPECT_FALSE(TextInputManager::IsInputMethodOn());
    WindowThread::DestroyInstance();
}

}  // namespace text_input_field_test
