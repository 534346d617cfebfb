// The sample's "screens.bat" as a person at the keyboard uses it, headless
// on the null GPU backend with the game data and the UI system plugged in as
// the program's entry plugs them: the soldier editor shows both players'
// soldier types and weapons in the console's font (every character of its
// lines reaches the GPU as a glyph, over its title bar, body and cursor
// bar); the arrow keys move its cursor, Return on a weapon opens the weapon
// grid over it, Down and Return equip the next weapon of the group, which
// the editor then shows and the game data holds; Escape closes the editor.
// Typed in the console, "ui_create ui_3dtest" then shows the menu turning
// slowly, its box, cursor and texts drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ProgramGlRig.h"
#include "devtools/testscreens/Ui3DTest.h"
#include "devtools/testscreens/UiSoldierSelect.h"
#include "devtools/testscreens/UiWeaponSelect.h"
#include "flow/gamedata/GameDataMgr.h"
#include "framework/debug/DebugSystem.h"
#include "framework/window/WindowThread.h"
#include "platform/gpu/NullGpu.h"
#include "tests/platform/window/WindowEventRig.h"
#include "tests/ui/framework/UiWindowRig.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/UiStartup.h"

namespace screens_program_test {

using programgl::LiveUi;

// Glyph vertices drawn since the log was cleared: six a character.
uint32_t GlyphVertices() {
    uint32_t vertices = 0;
    for (const uiwindowrig::DrawCall& call : uiwindowrig::DrawCalls()) vertices += call.stride == 28 ? call.count : 0;
    return vertices;
}

// Characters that draw a glyph (a space, narrow or wide, and a line break
// draw none).
uint32_t Inked(const std::u16string& text) {
    return static_cast<uint32_t>(
        std::count_if(text.begin(), text.end(), [](char16_t c) { return c > u' ' && c != u'\u3000'; }));
}

class ScreensProgramTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "screens.bat"; }
    unsigned Layers() const override { return kSoldiers; }
    void InstallLayers() override { xgs::ui::InstallUiSystem(); }
    void UninstallLayers() override { xgs::ui::UninstallUiSystem(); }
    // The 650-pixel editor and the 1088-pixel grid whole in the view.
    ViewSize View() const override { return {1280, 720}; }
    // The window's clock moves a sixtieth of a second a frame: the keys
    // count once the window has been shown for half a second.
    void SetUp() override {
        windowrig::InstallFrameWindowClock();
        ProgramGlTest::SetUp();
    }
    void TearDown() override {
        ProgramGlTest::TearDown();
        windowrig::UninstallFrameWindowClock();
    }

    // The window's key state, as the controllers read it.
    static bool WindowKeyDown(uint32_t vk) {
        xgs::platform::WindowState& s = xgs::platform::GetWindowState();
        std::lock_guard<pal::os::CriticalSection> lock(s.keyboardLock);
        return (s.keyboard[vk & 0xFF] & 0x80) != 0;
    }
    // A key held until what it does has happened (the window takes its
    // events on its own thread, the menu input reads the keys once a frame),
    // then let go until the window has seen it go up. False past the limit.
    template <class Done>
    bool Key(uint32_t vk, Done done) {
        windowrig::InjectWindowEvent(pal::window::EventType::kKeyDown, vk);
        const bool happened = FramesUntil(*m_app, done, 30);
        windowrig::InjectWindowEvent(pal::window::EventType::kKeyUp, vk);
        const bool released = FramesUntil(*m_app, [&] { return !WindowKeyDown(vk); }, 30);
        Frames(*m_app, 1);
        return happened && released;
    }
    static pal::gpu::null::Control* Null() { return pal::gpu::null::AsNull(xgl::gs::Device::Get().GetGpuDevice()); }

    static constexpr uint32_t kReturn = 0x0D, kEscape = 0x1B, kUp = 0x26, kDown = 0x28;
};

TEST_F(ScreensProgramTest, TheKeyboardEquipsAWeaponThroughTheEditorAndTheGridAndTheMenuTurns) {
    testsupport::ScopedEnv gpuLog("VEXARA_GPU_LOG", "1");
    testsupport::TraceCapture trace;
    ASSERT_NE(StartProgram("null"), nullptr);
    m_app->AddPreFrameCallback(&windowrig::AdvanceWindowClock, nullptr);
    ASSERT_TRUE(FramesUntil(*m_app, [] { return LiveUi<UiSoldierSelect>() != nullptr; }, 30))
        << testing::PrintToString(trace.Lines());
    xgs::platform::WindowThread* window = xgs::platform::WindowThread::GetInstance();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(FramesUntil(*m_app, [&] { return window->IsForeground() && window->IsMouseCaptureArmed(); }, 60));
    UiSoldierSelect* editor = LiveUi<UiSoldierSelect>();
    ASSERT_TRUE(editor->HasLists());
    GameDataMgr* data = GameDataMgr::GetInstance();
    ASSERT_NE(data, nullptr);
    const std::vector<UiSoldierSelect::Line>& lines = editor->GetLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, u"兵種・兵装選択");
    EXPECT_EQ(lines[1].text, u"Soldier Type: Vuduvi");
    // Each slot line ends in its weapon's name from the weapon text file.
    testscreens::WeaponTextTable texts;
    ASSERT_EQ(texts.Open(), testscreens::WeaponTextTable::State::kLoaded);
    const int32_t language = data->GetTextLanguage();
    const std::u16string first = texts.Name(editor->GetEquipped(0, 0), language);
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(lines[2].text.ends_with(u":" + first)) << testing::PrintToString(lines[2].text);
    EXPECT_FLOAT_EQ(editor->GetX(), (1280.0f - 650.0f) / 2.0f);
    EXPECT_FLOAT_EQ(editor->GetY(), (720.0f - 240.0f) / 2.0f);

    // Every character of the lines (the footer among them) as a glyph; the title
    // bar, body and cursor bar as strips, the window and player 0's block
    // outlined.
    Null()->ClearCallLog();
    Frames(*m_app, 1);
    uint32_t inked = 0;
    for (const UiSoldierSelect::Line& line : lines) inked += Inked(line.text);
    EXPECT_EQ(GlyphVertices(), 6u * inked);
    int strips = 0, outlines = 0;
    std::vector<float> titleBar;
    for (const uiwindowrig::DrawCall& call : uiwindowrig::DrawCalls()) {
        if (call.stride != 12) continue;
        if (call.topology == 5 && call.count == 4 && strips++ == 0) titleBar = uiwindowrig::DrawVertices(call);
        outlines += call.topology == 3 && call.count == 5 ? 1 : 0;
    }
    EXPECT_EQ(strips, 3);
    EXPECT_EQ(outlines, 2);
    const float x = editor->GetX(), y = editor->GetY();
    EXPECT_EQ(titleBar, (std::vector<float>{x + 650.0f, y, 0.0f, x, y, 0.0f, x + 650.0f, y + 20.0f, 0.0f, x,
                                            y + 20.0f, 0.0f}));

    // Down onto the first weapon, Return: the grid opens over the editor on
    // the equipped weapon.
    ASSERT_TRUE(Key(kDown, [&] { return editor->GetCursor() == 1; }));
    ASSERT_TRUE(Key(kReturn, [] { return LiveUi<UiWeaponSelect>() != nullptr; }));
    UiWeaponSelect* grid = LiveUi<UiWeaponSelect>();
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(editor->IsCovered());
    EXPECT_EQ(grid->GetSelectedWeapon(), editor->GetEquipped(0, 0));
    const std::vector<UiWeaponSelect::Item>& group = grid->GetGroups()[static_cast<size_t>(grid->GetGroup())];
    ASSERT_GT(group.size(), static_cast<size_t>(grid->GetItem() + 1)) << "a next weapon to choose";
    const int32_t next = group[static_cast<size_t>(grid->GetItem() + 1)].weapon;
    // The grid alone draws: its title, group names, rows, description and footer.
    Null()->ClearCallLog();
    Frames(*m_app, 1);
    inked = 0;
    for (const UiWeaponSelect::Line& line : grid->GetLines()) inked += Inked(line.text);
    EXPECT_EQ(grid->GetLines().back().text, u"A:Change Weapon         B:Exit");
    EXPECT_EQ(GlyphVertices(), 6u * inked);

    ASSERT_TRUE(Key(kDown, [&] { return grid->GetSelectedWeapon() == next; }));
    ASSERT_TRUE(Key(kReturn, [] { return LiveUi<UiWeaponSelect>() == nullptr; }));
    Frames(*m_app, 2);
    EXPECT_FALSE(editor->IsCovered());
    EXPECT_EQ(data->ReadLoadoutWeapon(0, data->GetSelectedSoldier(0), 0), next);
    EXPECT_EQ(editor->GetEquipped(0, 0), next);
    EXPECT_TRUE(editor->GetLines()[2].text.ends_with(u":" + texts.Name(next, language)));

    ASSERT_TRUE(Key(kUp, [&] { return editor->GetCursor() == 0; }));
    ASSERT_TRUE(Key(kEscape, [] { return LiveUi<UiSoldierSelect>() == nullptr; }));

    // The turning menu, typed in the console.
    xgs::debug::System* console = xgs::debug::System::GetInstance();
    ASSERT_NE(console, nullptr);
    ASSERT_TRUE(console->ExecuteLine(u"ui_create ui_3dtest"));
    Frames(*m_app, 2);
    Ui3DTest* menu = LiveUi<Ui3DTest>();
    ASSERT_NE(menu, nullptr);
    const tpk::mt::Matrix before = menu->GetTransform();
    Frames(*m_app, 30);
    const tpk::mt::Matrix after = menu->GetTransform();
    EXPECT_NE(before.m[1][1], after.m[1][1]) << "it turns";
    EXPECT_FLOAT_EQ(after.m[3][2], -800.0f);
    Null()->ClearCallLog();
    Frames(*m_app, 1);
    // The title and the five items; the box, its outline and the cursor.
    uint32_t items = Inked(u"３Ｄメニュー表示テスト") + Inked(u"項目１　ＡＡＡＡＡ") + Inked(u"項目２　ＢＢＢ") +
                     Inked(u"項目３　ＣＣＣ") + Inked(u"項目４　ＤＤ") + Inked(u"項目５　ＱＷＥＲ");
    EXPECT_EQ(GlyphVertices(), 6u * items);
    int boxes = 0;
    for (const uiwindowrig::DrawCall& call : uiwindowrig::DrawCalls())
        boxes += call.stride == 12 && call.count >= 4 ? 1 : 0;
    EXPECT_GE(boxes, 3);
    EXPECT_TRUE(Key(kDown, [&] { return menu->Menu().Cursor().GetIndex() == 1; }));
    m_app->RemovePreFrameCallback(&windowrig::AdvanceWindowClock, nullptr);
}

// The editor as the OpenGL backend draws it: the cursor bar's teal under
// player 0's soldier type, white letters on the title bar and the body,
// the magenta of the line under the cursor.
class ScreensGlTest : public ScreensProgramTest {
protected:
    ViewSize View() const override { return {960, 540}; }
    // Pixels of the read-back frame in the rectangle (screen pixels) that
    // pass the test.
    template <class Pass>
    int Count(float left, float top, float right, float bottom, Pass pass) const {
        int n = 0;
        for (auto y = static_cast<uint32_t>(top); y < static_cast<uint32_t>(bottom) && y < m_app->height; ++y)
            for (auto x = static_cast<uint32_t>(left); x < static_cast<uint32_t>(right) && x < m_app->width; ++x)
                n += pass(&m_app->back[(static_cast<size_t>(y) * m_app->width + x) * 4]) ? 1 : 0;
        return n;
    }
};

TEST_F(ScreensGlTest, TheEditorDrawsItsBarsAndItsLettersOnTheScreen) {
    ASSERT_NE(StartProgram("gl-offscreen"), nullptr);
    ASSERT_TRUE(FramesUntil(*m_app, [] { return LiveUi<UiSoldierSelect>() != nullptr; }, 30));
    Frames(*m_app, 2);
    m_app->probe = true;
    Frames(*m_app, 1);
    m_app->probe = false;
    programgl::WritePicture("VEXARA_SCREENS_PPM", *m_app);
    ASSERT_EQ(m_app->back.size(), static_cast<size_t>(m_app->width) * m_app->height * 4);
    const UiSoldierSelect* editor = LiveUi<UiSoldierSelect>();
    const float x = editor->GetX(), y = editor->GetY(), w = UiSoldierSelect::kWidth;
    EXPECT_FLOAT_EQ(x, 155.0f);
    const auto white = [](const uint8_t* p) { return p[0] > 220 && p[1] > 220 && p[2] > 220; };
    const auto teal = [](const uint8_t* p) { return p[0] < 40 && p[1] > 100 && p[1] < 160 && p[2] > 100 && p[2] < 160; };
    const auto magenta = [](const uint8_t* p) { return p[0] > 200 && p[1] < 60 && p[2] > 200; };
    // Line 1 (player 0's type, under the cursor): the teal bar and the
    // magenta letters of "Soldier Type: Vuduvi", no white ones.
    const int bar = Count(x, y + 20.0f, x + w, y + 40.0f, teal);
    EXPECT_GT(bar, static_cast<int>(0.6f * w * 20.0f)) << "the bar behind the letters";
    EXPECT_GT(Count(x, y + 20.0f, x + 14.0f * 12.0f, y + 40.0f, magenta), 60);
    EXPECT_EQ(Count(x + 2.0f, y + 22.0f, x + w - 2.0f, y + 38.0f, white), 0);
    // The title on its bar and the weapon line under it in white.
    EXPECT_GT(Count(x, y, x + 7.0f * 20.0f, y + 20.0f, white), 60) << "兵種・兵装選択";
    EXPECT_GT(Count(x, y + 40.0f, x + w, y + 60.0f, white), 40) << "the first weapon";
    // The window's right part of line 2 holds no letters: its grey only.
    EXPECT_EQ(Count(x + w - 100.0f, y + 42.0f, x + w - 2.0f, y + 58.0f, white), 0);
}

}  // namespace screens_program_test
