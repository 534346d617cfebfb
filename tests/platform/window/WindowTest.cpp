#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/window/Window.h"

namespace win = pal::window;

namespace {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(win::Initialize(true)) << win::LastError();
        ASSERT_TRUE(win::IsHeadless());
        window = win::CreateMainWindow("test", 10, 20, 640, 360);
        ASSERT_NE(window, nullptr) << win::LastError();
    }
    void TearDown() override {
        win::DestroyMainWindow(window);
        win::Shutdown();
    }
    static void Collect(void* user, const win::Event& e) {
        static_cast<std::vector<win::Event>*>(user)->push_back(e);
    }
    std::vector<win::Event> Pump() {
        std::vector<win::Event> events;
        win::PumpEvents(window, &Collect, &events);
        return events;
    }
    win::Window* window = nullptr;
};

TEST(WindowKeysTest, ScancodesMapToVirtualKeys) {
    struct Case {
        const char* name;
        SDL_Scancode scancode;
        uint32_t vk;
    };
    const Case kCases[] = {
        {"A", SDL_SCANCODE_A, 0x41},          {"Z", SDL_SCANCODE_Z, 0x5A},
        {"0", SDL_SCANCODE_0, 0x30},          {"1", SDL_SCANCODE_1, 0x31},
        {"Num0", SDL_SCANCODE_KP_0, 0x60},    {"Num9", SDL_SCANCODE_KP_9, 0x69},
        {"F12", SDL_SCANCODE_F12, 0x7B},      {"Yen", SDL_SCANCODE_INTERNATIONAL3, 0xDC},
        {"Caret", SDL_SCANCODE_EQUALS, 0xDE}, {"At", SDL_SCANCODE_LEFTBRACKET, 0xC0},
        {"Colon", SDL_SCANCODE_APOSTROPHE, 0xBA}, {"Kana", SDL_SCANCODE_INTERNATIONAL2, 0x15},
        {"ShiftR", SDL_SCANCODE_RSHIFT, 0xA1}, {"WinL", SDL_SCANCODE_LGUI, 0x5B},
        {"keypad enter", SDL_SCANCODE_KP_ENTER, 0x0D}, {"unnamed key", SDL_SCANCODE_F20, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(win::ScancodeToVirtualKey(c.scancode), c.vk);
    }
}

TEST_F(WindowTest, SdlKeyAndMouseEventsReachTheSnapshot) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_LSHIFT;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    SDL_Event m{};
    m.type = SDL_MOUSEBUTTONDOWN;
    m.button.button = SDL_BUTTON_RIGHT;
    ASSERT_EQ(SDL_PushEvent(&m), 1);
    SDL_Event w{};
    w.type = SDL_MOUSEWHEEL;
    w.wheel.y = -2;
    ASSERT_EQ(SDL_PushEvent(&w), 1);
    auto events = Pump();

    uint8_t keys[256];
    ASSERT_TRUE(win::GetKeyboardState(keys));
    EXPECT_TRUE(keys[win::kVkLShift] & 0x80);
    EXPECT_TRUE(keys[win::kVkShift] & 0x80);
    EXPECT_TRUE(keys[win::kVkRButton] & 0x80);
    bool wheelSeen = false;
    for (const auto& ev : events) {
        if (ev.type == win::EventType::kMouseWheel) {
            wheelSeen = true;
            EXPECT_EQ(ev.wheel, -240);
        }
    }
    EXPECT_TRUE(wheelSeen);

    e.type = SDL_KEYUP;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    Pump();
    ASSERT_TRUE(win::GetKeyboardState(keys));
    EXPECT_FALSE(keys[win::kVkLShift] & 0x80);
    EXPECT_FALSE(keys[win::kVkShift] & 0x80);
}

TEST_F(WindowTest, InjectedEventsArriveInOrderAndMoveFocus) {
    win::Event down;
    down.type = win::EventType::kKeyDown;
    down.virtualKey = 0x41;
    win::Event lost;
    lost.type = win::EventType::kActivate;
    lost.activate = win::kInactive;
    win::InjectEvent(down);
    win::InjectEvent(lost);
    EXPECT_TRUE(win::IsForeground(window));
    auto events = Pump();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, win::EventType::kKeyDown);
    EXPECT_EQ(events[1].type, win::EventType::kActivate);
    EXPECT_FALSE(win::IsForeground(window));
    uint8_t keys[256];
    ASSERT_TRUE(win::GetKeyboardState(keys));
    EXPECT_EQ(keys[0x41], 0x81);  // down, toggled once
}

TEST_F(WindowTest, HeadlessCursorAndWindowRect) {
    win::Rect r;
    ASSERT_TRUE(win::GetWindowRect(window, &r));
    EXPECT_EQ(r.right - r.left, 640);
    EXPECT_EQ(r.bottom - r.top, 360);
    win::InjectCursorPos(5, 6);
    int32_t x = 0, y = 0;
    ASSERT_TRUE(win::GetCursorPos(&x, &y));
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);
    win::SetCursorPos(100, 200);
    ASSERT_TRUE(win::GetCursorPos(&x, &y));
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 200);
    int32_t w = 0, h = 0;
    EXPECT_TRUE(win::GetDesktopSize(&w, &h));
    EXPECT_GT(w, 0);
}

TEST_F(WindowTest, CompositionsArriveWholeWithTheirCursorAndAreCutOnlyAtACharacter) {
    std::string longText;
    for (int i = 0; i < 20; ++i) longText += "\xE3\x81\x8B";  // 60 bytes: past the plain event's 32
    std::string tooLong;
    for (int i = 0; i < 150; ++i) tooLong += "\xC3\xA9";  // 300 bytes of two-byte characters
    for (const std::string* text : {&longText, &tooLong}) {
        SDL_Event e{};
        e.type = SDL_TEXTEDITING_EXT;
        e.editExt.text = SDL_strdup(text->c_str());
        e.editExt.start = 3;
        e.editExt.length = 2;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    SDL_Event plain{};
    plain.type = SDL_TEXTEDITING;
    std::snprintf(plain.edit.text, sizeof plain.edit.text, "ab");
    plain.edit.start = 1;
    plain.edit.length = 1;
    ASSERT_EQ(SDL_PushEvent(&plain), 1);
    std::vector<win::Event> editing;
    for (const win::Event& e : Pump())
        if (e.type == win::EventType::kTextEditing) editing.push_back(e);
    ASSERT_EQ(editing.size(), 3u);
    EXPECT_EQ(std::string(editing[0].text), longText);
    EXPECT_EQ(editing[0].editStart, 3);
    EXPECT_EQ(editing[0].editLength, 2);
    EXPECT_EQ(std::string(editing[1].text), tooLong.substr(0, 254)) << "127 whole characters";
    EXPECT_EQ(std::string(editing[2].text), "ab");
    EXPECT_EQ(editing[2].editStart, 1);
    EXPECT_EQ(editing[2].editLength, 1);
}

TEST_F(WindowTest, TheHeadlessClipboardKeepsTextAndTheInputRectIsKept) {
    ASSERT_TRUE(win::SetClipboardText("a\xC3\xA9z"));
    EXPECT_EQ(win::GetClipboardText(64), "a\xC3\xA9z");
    EXPECT_EQ(win::GetClipboardText(2), "a") << "never half a character";
    ASSERT_TRUE(win::SetClipboardText(""));
    EXPECT_EQ(win::GetClipboardText(64), "");
    win::SetTextInputRect(win::Rect{10, 20, 30, 50});
    Pump();
    const win::Rect rect = win::GetTextInputRect();
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.bottom, 50);
}

}  // namespace
