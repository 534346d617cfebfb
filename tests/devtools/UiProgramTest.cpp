// The UI system in the program on its sample data, headless on the null GPU
// backend: the screen factory the test provides for the table's "ui_test"
// row is registered at start-up (a name outside the table is refused); the
// console's "ui_create ui_test" makes the screen, which is updated and drawn
// every frame and gets the pad's decide press; "ui_delete_all" empties the
// pending and live lists, and the end of the frame loop drops what is left.
// "ui_create ui_safearea" outlines the title-safe area (a five-point line
// strip in the null backend's log), and a frame over the sample's
// "app:/Menu/Window01.tpo" draws its window at the frame's size. The
// sample's "menu_bars.bat" shows the menu bars: the title's glyphs and the
// footer's button icons reach the GPU, and with the keyboard's scheme the
// footer reads its keyboard text, without icons. The sample's
// "text_window.bat" adds a long text in a window that the pad's down and up
// scroll and its cancel closes.
// The sample's "cursor.bat" opens the developer's menu of three labelled
// buttons, which the pad drives: down moves the model cursor ("カーソル移動"), the
// selected button plays its lit look, decide presses it ("決定") and calls
// back when the press has ended, and the menu voice speaks; a button that
// cannot be chosen refuses; cancel closes the menu. The sample's
// "softkeyboard.bat" opens the soft keyboard: text typed, BackSpace, Control
// with Z, A, C and V edit it as the window's events reach it, Return
// confirms it and Escape cancels the next one (the console traces both
// answers).
#include <gtest/gtest.h>

#include <algorithm>
#include <new>

#include "ProgramGlRig.h"
#include "animation_physics/animation/AnimationModel.h"
#include "audio_media/sound/AudioSystem.h"
#include "audio_media/sound/SoundController.h"
#include "devtools/console/UiCursorTestScreen.h"
#include "framework/debug/DebugSystem.h"
#include "framework/input/UiInput.h"
#include "framework/ui/UiScreenFactories.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/render/Context.h"
#include "graphics/render/Material.h"
#include "platform/gpu/NullGpu.h"
#include "tests/platform/window/WindowEventRig.h"
#include "tests/ui/framework/UiWindowRig.h"
#include "devtools/console/UiTextWindow.h"
#include "flow/host/GameFlowStartup.h"
#include "flow/host/MainScript.h"
#include "base/fs/IoPathConverter.h"
#include "base/text/Utf.h"
#include "ui/framework/dialogs/UiCommonDialog_Message.h"
#include "ui/framework/SystemCore.h"
#include "ui/framework/UiFrame_HeaderModel.h"
#include "ui/framework/UiResource.h"
#include "ui/framework/UiStartup.h"
#include "ui/framework/dialogs/UiCommon_Softkeyboard.h"
#include "ui/framework/textinput/TextInputManager.h"

namespace ui_program_test {

struct Seen {
    int updates = 0;
    int decides = 0;
};
Seen g_seen;

// Takes every group's input; each draw sets a viewport the null backend's
// log shows, then puts the one before back.
class UiTestScreen final : public xgs::ui::Object {
public:
    explicit UiTestScreen(InitParamBase& param) : Object(param) { EnableInput(-1); }
    void Update(const UpdateParam& param) override {
        ++g_seen.updates;
        if (param.activeInput && (param.activeInput->anyWords[xgs::UiInput::kPressed] & xgs::kUiDecide) != 0)
            ++g_seen.decides;
    }
    void Draw(xgl::gs::Context& context) override {
        const pal::gpu::Viewport before = context.Viewport();
        pal::gpu::Viewport mark;
        mark.TopLeftX = 17.0f;
        mark.TopLeftY = 23.0f;
        mark.Width = 41.0f;
        mark.Height = 43.0f;
        context.SetViewport(mark);
        context.SetViewport(before);
    }
};
constexpr const char* kDrawMark = "RSSetViewports(1,17,23,41,43)";

class UiTestFactory final : public xgs::ui::ObjectFactoryBase {
public:
    explicit UiTestFactory(const char16_t* name) : m_name(name) {}
    const char16_t* GetName() const override { return m_name; }
    xgs::ui::Object* Create(xgs::ui::ObjectInitParamBase& param) override {
        return new (std::nothrow) UiTestScreen(param);
    }

private:
    const char16_t* m_name;
};

class UiProgramTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return nullptr; }
    unsigned Layers() const override { return kPad; }
    void InstallLayers() override {
        g_seen = Seen{};
        EXPECT_TRUE(xgs::ui::ProvideUiScreenFactory(tpk::ut::MakeShared<UiTestFactory>(u"ui_test")));
        EXPECT_FALSE(xgs::ui::ProvideUiScreenFactory(tpk::ut::MakeShared<UiTestFactory>(u"ui_own_test")));
        xgs::ui::InstallUiSystem();
    }
    void UninstallLayers() override {
        xgs::ui::UninstallUiSystem();
        xgs::ui::ClearUiScreenFactories();
    }
    // The developer tools hand in their own "ui_test" at their install,
    // after the layers: the test's screen takes the row back.
    void SetUp() override {
        programgl::ProgramGlTest::SetUp();
        if (!IsSkipped()) EXPECT_TRUE(xgs::ui::ProvideUiScreenFactory(tpk::ut::MakeShared<UiTestFactory>(u"ui_test")));
    }
    static int DrawMarks() {
        const auto log = pal::gpu::null::AsNull(xgl::gs::Device::Get().GetGpuDevice())->CallLog();
        return static_cast<int>(std::count(log.begin(), log.end(), kDrawMark));
    }
    void Press(bool decide) {
        pal::pad::State state{};
        state.buttons = decide ? pal::pad::kA : 0;
        m_pads.Set(0, state);
    }
};

TEST_F(UiProgramTest, AScreenMadeFromTheConsoleIsUpdatedDrawnAndHeardUntilDeleted) {
    // The null backend logs its calls only when asked to, where it can be.
    testsupport::ScopedEnv gpuLog("VEXARA_GPU_LOG", "1");
    testsupport::TraceCapture trace;
    ASSERT_NE(StartProgram("null"), nullptr);
    xgs::ui::System* ui = xgs::ui::System::GetInstance();
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ui->GetDefaultLayer(), 3);
    // The test's own screen, the safe area, the background, the six jingles,
    // the model view, the model root, the mission result, the slot list, the
    // headquarters menu, the title, its press-start line, the two mode
    // selects, the two player options panels, the developer's six other
    // test screens, the loading screen, the invitation's join, the versus
    // menu, the keyboard key configuration, and the pad, class, vehicle
    // menu and five vehicle key configurations (ten).
    EXPECT_EQ(ui->Factories().Count(), 40u);
    EXPECT_TRUE(trace.Contains("RegisterUiScreenFactories( no factory : ui_online_room)"));
    xgs::debug::System* console = xgs::debug::System::GetInstance();
    ASSERT_NE(console, nullptr);
    EXPECT_FALSE(console->ExecuteLine(u"ui_create ui_online_room"));
    EXPECT_FALSE(console->ExecuteLine(u"ui_create ui_own_test"));
    EXPECT_EQ(ui->PendingCount(), 0u);

    ASSERT_TRUE(console->ExecuteLine(u"ui_create ui_test"));
    EXPECT_EQ(ui->PendingCount(), 1u);
    pal::gpu::null::AsNull(xgl::gs::Device::Get().GetGpuDevice())->ClearCallLog();
    Frames(*m_app, 6);
    EXPECT_EQ(g_seen.updates, 6);
    EXPECT_EQ(DrawMarks(), 6);
    ASSERT_EQ(ui->LiveObjects().size(), 1u);

    // The pad's A is the decide button, once on the frame it goes down.
    Press(true);
    Frames(*m_app, 3);
    Press(false);
    Frames(*m_app, 2);
    EXPECT_EQ(g_seen.decides, 1);

    const xgs::ui::ObjectWeak live = ui->LiveObjects()[0];
    ASSERT_TRUE(console->ExecuteLine(u"ui_create ui_test"));
    EXPECT_EQ(ui->PendingCount(), 1u);
    ASSERT_TRUE(console->ExecuteLine(u"ui_delete_all"));
    EXPECT_EQ(ui->PendingCount(), 0u);
    EXPECT_TRUE(ui->LiveObjects().empty());
    EXPECT_TRUE(live.Expired());
    const int updates = g_seen.updates;
    Frames(*m_app, 2);
    EXPECT_EQ(g_seen.updates, updates);

    // What the loop leaves is dropped when it ends.
    ASSERT_TRUE(console->ExecuteLine(u"ui_create ui_test"));
    Frames(*m_app, 1);
    ASSERT_EQ(ui->LiveObjects().size(), 1u);
    // The console's "exit" before the next frame ends the loop after it.
    const auto typeExit = [](void*) { xgs::debug::System::GetInstance()->ExecuteLine(u"exit"); };
    m_app->AddPreFrameCallback(typeExit, nullptr);
    m_app->Run();
    m_app->RemovePreFrameCallback(typeExit, nullptr);
    EXPECT_EQ(g_seen.updates, updates + 2);
    EXPECT_TRUE(ui->LiveObjects().empty());
    EXPECT_EQ(ui->PendingCount(), 0u);
}

TEST_F(UiProgramTest, TheSafeAreaIsOutlinedUntilDeletedAndASampleWindowDrawsAtItsFrameSize) {
    testsupport::ScopedEnv gpuLog("VEXARA_GPU_LOG", "1");
    ASSERT_NE(StartProgram("null"), nullptr);
    xgs::ui::System* ui = xgs::ui::System::GetInstance();
    xgs::debug::System* console = xgs::debug::System::GetInstance();
    ASSERT_NE(ui, nullptr);
    ASSERT_NE(console, nullptr);
    pal::gpu::null::Control* null = pal::gpu::null::AsNull(xgl::gs::Device::Get().GetGpuDevice());
    ASSERT_NE(null, nullptr);

    ASSERT_TRUE(console->ExecuteLine(u"ui_create ui_safearea"));
    null->ClearCallLog();
    Frames(*m_app, 2);
    const xgl::gs::Device::SafeArea area = xgl::gs::Device::Get().GetSafeArea();
    ASSERT_GT(area.width, 0);
    const auto x = static_cast<float>(area.x), y = static_cast<float>(area.y);
    const auto right = static_cast<float>(area.x + area.width), bottom = static_cast<float>(area.y + area.height);
    const std::vector<float> outline = {x, y, 0, x, bottom, 0, right, bottom, 0, right, y, 0, x, y, 0};
    EXPECT_EQ(uiwindowrig::LastFivePointStrip(), outline);
    ASSERT_TRUE(console->ExecuteLine(u"ui_delete_all"));
    null->ClearCallLog();
    Frames(*m_app, 2);
    EXPECT_TRUE(uiwindowrig::LastFivePointStrip().empty());

    // A frame of 300 x 200 over the sample's first window, in the menu
    // space half a thousand pixels before the camera.
    uiwindowrig::WindowFrame::InitParam param;
    param.file = u"app:/Menu/Window01.tpo";
    const xgs::ui::ObjectWeak made = ui->Create<uiwindowrig::WindowFrame>(param);
    Frames(*m_app, 2);
    auto frame = xgs::ui::LockAs<uiwindowrig::WindowFrame>(made);
    ASSERT_TRUE(frame);
    ASSERT_TRUE(frame->HasWindow());
    EXPECT_GT(frame->draws, 0);
    tpm::ModelGpuData& nodes = frame->GetWindowModel()->Nodes();
    std::vector<uint8_t> bones;
    ASSERT_TRUE(null->ReadContents(nodes.bones.Current()->buffer.Get(), 0, &bones));
    ASSERT_EQ(bones.size(), 5u * 48u);
    // "RB" (node 4) as the GPU got it: scaled by 10 at (300, 200).
    float rb[12];
    std::memcpy(rb, bones.data() + 4 * 48, sizeof(rb));
    EXPECT_EQ(std::vector<float>(rb, rb + 12), (std::vector<float>{10, 0, 0, 300, 0, 10, 0, 200, 0, 0, 10, 0}));
    int indexedDraws = 0;
    for (const std::string& line : null->CallLog()) indexedDraws += line.rfind("DrawIndexed(", 0) == 0 ? 1 : 0;
    EXPECT_GT(indexedDraws, 0);
}

class MenuBarsProgramTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "menu_bars.bat"; }
    unsigned Layers() const override { return kPad; }
    void InstallLayers() override { xgs::ui::InstallUiSystem(); }
    void UninstallLayers() override { xgs::ui::UninstallUiSystem(); }

    // The bars the batch made, once live.
    template <typename Bar>
    static Bar* Live() {
        for (const xgs::ui::ObjectHandle& object : xgs::ui::System::GetInstance()->LiveObjects())
            if (auto* bar = dynamic_cast<Bar*>(object.Get())) return bar;
        return nullptr;
    }
    // Vertex counts of the glyph batches (28-byte vertices) and the first
    // x of each icon quad (27 x 27 pixels from the footer's text y of 30 in
    // a strip of 20-byte vertices) since the log was cleared.
    static std::vector<uint32_t> GlyphBatches() {
        std::vector<uint32_t> counts;
        for (const uiwindowrig::DrawCall& call : uiwindowrig::DrawCalls())
            if (call.stride == 28) counts.push_back(call.count);
        std::sort(counts.begin(), counts.end());
        return counts;
    }
    static std::vector<float> IconQuads() {
        std::vector<float> xs;
        for (const uiwindowrig::DrawCall& call : uiwindowrig::DrawCalls()) {
            if (call.stride != 20 || call.topology != 5 || call.count != 4) continue;
            const std::vector<float> v = uiwindowrig::DrawVertices(call);
            if (v.size() == 20 && v[1] == 30.0f && v[11] == 57.0f) xs.push_back(v[0]);
        }
        return xs;
    }
};

TEST_F(MenuBarsProgramTest, TheBatchShowsTheTitleAsGlyphsAndTheFootersIconsAsQuads) {
    testsupport::ScopedEnv gpuLog("VEXARA_GPU_LOG", "1");
    ASSERT_NE(StartProgram("null"), nullptr);
    ASSERT_NE(UiResource::GetInstance(), nullptr);
    ASSERT_TRUE(UiResource::GetInstance()->IsFontLoaded());
    pal::gpu::null::Control* null = pal::gpu::null::AsNull(xgl::gs::Device::Get().GetGpuDevice());
    ASSERT_NE(null, nullptr);
    // The slides take 0.15 s.
    Frames(*m_app, 8);
    UiFrame_MenuHeader* header = Live<UiFrame_MenuHeader>();
    UiFrame_MenuFooter* footer = Live<UiFrame_MenuFooter>();
    ASSERT_NE(header, nullptr);
    ASSERT_NE(footer, nullptr);
    EXPECT_TRUE(header->HasBar());
    EXPECT_TRUE(footer->HasBar());
    EXPECT_EQ(header->GetTitle(), u"Vexara");
    EXPECT_EQ(footer->GetDescription(), u"<\u25CB>Select <\u00D7>Back");
    null->ClearCallLog();
    Frames(*m_app, 1);
    // "Vexara", "Select " and "Back": six, six and four glyphs of six
    // vertices (a space draws none).
    EXPECT_EQ(GlyphBatches(), (std::vector<uint32_t>{24, 36, 36}));
    // The ring at the text's x, the cross after "Select "; each quad's
    // first corner is its top right, 27 pixels on.
    const std::vector<ui::ControlDescriptionItem>& items = footer->GetItems();
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(IconQuads(), (std::vector<float>{740.0f + 27.0f, items[3].x + 27.0f}));
    EXPECT_GT(items[3].x, 740.0f + 30.5f);
    int bars = 0;
    for (const std::string& line : null->CallLog()) bars += line.rfind("DrawIndexed(", 0) == 0 ? 1 : 0;
    EXPECT_GE(bars, 2);

    // A player at the keyboard reads the keyboard's line, without icons.
    xgs::debug::System* console = xgs::debug::System::GetInstance();
    ASSERT_NE(console, nullptr);
    ASSERT_TRUE(console->ExecuteLine(u"ui_delete_all"));
    xgs::controller::UsePadScheme = 0;
    ASSERT_TRUE(console->ExecuteLine(u"ui_menu_bars VexMenu_TitleBar 1"));
    Frames(*m_app, 8);
    footer = Live<UiFrame_MenuFooter>();
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(footer->GetDescription(), u"Enter: OK  Esc: Back");
    null->ClearCallLog();
    Frames(*m_app, 1);
    EXPECT_TRUE(IconQuads().empty());
    EXPECT_EQ(GlyphBatches().size(), 2u);
}

class TextWindowProgramTest : public MenuBarsProgramTest {
protected:
    const char* Batch() const override { return "text_window.bat"; }
    void Hold(uint16_t buttons) {
        pal::pad::State state{};
        state.buttons = buttons;
        m_pads.Set(0, state);
    }
};

TEST_F(TextWindowProgramTest, TheLongTextScrollsWhileDownIsHeldAndCancelClosesItsWindow) {
    ASSERT_NE(StartProgram("null"), nullptr);
    Frames(*m_app, 4);
    UiTextWindow* window = Live<UiTextWindow>();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->HasWindow());
    const float visible = static_cast<float>(UiTextWindow::kHeight) - 2.0f * UiTextWindow::kMargin;
    EXPECT_GT(window->GetContentLength(), visible);
    const UiScrollIndicator& indicator = window->GetIndicator();
    EXPECT_TRUE(indicator.IsVisible());
    EXPECT_EQ(std::u16string(indicator.GetLabel(true)), u"RB");
    EXPECT_EQ(window->GetScroll(), 0.0f);

    Hold(pal::pad::kDpadDown);
    Frames(*m_app, 10);
    Hold(0);
    Frames(*m_app, 2);
    const float scrolled = window->GetScroll();
    EXPECT_GT(scrolled, 0.0f);
    // Held long enough, it stops at the text's end.
    Hold(pal::pad::kDpadDown);
    Frames(*m_app, 200);
    EXPECT_FLOAT_EQ(window->GetScroll(), window->GetContentLength() - visible);
    Hold(pal::pad::kDpadUp);
    Frames(*m_app, 3);
    EXPECT_LT(window->GetScroll(), window->GetContentLength() - visible);

    const xgs::ui::ObjectWeak weak = window->GetWeakSelf();
    Hold(pal::pad::kB);
    Frames(*m_app, 2);
    Hold(0);
    Frames(*m_app, 8);
    EXPECT_TRUE(weak.Expired());
    EXPECT_NE(Live<UiFrame_MenuFooter>(), nullptr);
}

using windowrig::AdvanceWindowClock;

class SoftkeyboardProgramTest : public MenuBarsProgramTest {
protected:
    const char* Batch() const override { return "softkeyboard.bat"; }
    void SetUp() override {
        windowrig::InstallFrameWindowClock();
        MenuBarsProgramTest::SetUp();
    }
    void TearDown() override {
        MenuBarsProgramTest::TearDown();
        windowrig::UninstallFrameWindowClock();
    }
    // The events the window makes of a person's hand: a key down (with the
    // text it types) and up; a key with Control held.
    static void Event(pal::window::EventType type, uint32_t vk, const char* text = "", int32_t editStart = 0,
                      int32_t editLength = 0) {
        windowrig::InjectWindowEvent(type, vk, text, editStart, editLength);
    }
    static void Press(uint32_t vk, const char* text = nullptr) {
        Event(pal::window::EventType::kKeyDown, vk);
        if (text) Event(pal::window::EventType::kTextInput, 0, text);
        Event(pal::window::EventType::kKeyUp, vk);
    }
    static void Control(char letter) {
        Event(pal::window::EventType::kKeyDown, pal::window::kVkLControl);
        Press(static_cast<uint32_t>(letter));
        Event(pal::window::EventType::kKeyUp, pal::window::kVkLControl);
    }
    static std::u16string Shown() {
        UiCommon_SoftkeyboardGUI* keyboard = Live<UiCommon_SoftkeyboardGUI>();
        return keyboard ? keyboard->GetField().GetDisplay().text : u"(no keyboard)";
    }
    bool Shows(const std::u16string& text) {
        return FramesUntil(*m_app, [&] { return Shown() == text; }, 30);
    }
    // A key held until the keyboard has gone (the menu input reads held keys
    // once a frame), then let go.
    bool HoldUntilClosed(uint32_t vk) {
        Event(pal::window::EventType::kKeyDown, vk);
        const bool closed = FramesUntil(*m_app, [] { return Live<UiCommon_SoftkeyboardGUI>() == nullptr; }, 30);
        Event(pal::window::EventType::kKeyUp, vk);
        return closed;
    }
};

TEST_F(SoftkeyboardProgramTest, TypingBackSpaceUndoAndTheClipboardEditTheTextReturnConfirmsAndEscapeCancels) {
    testsupport::TraceCapture trace;
    ASSERT_NE(StartProgram("null"), nullptr);
    m_app->AddPreFrameCallback(&AdvanceWindowClock, nullptr);
    ASSERT_TRUE(FramesUntil(*m_app, [] { return Live<UiCommon_SoftkeyboardGUI>() != nullptr; }, 10));
    UiCommon_SoftkeyboardGUI* keyboard = Live<UiCommon_SoftkeyboardGUI>();
    EXPECT_EQ(keyboard->GetTitle(), u"test title");
    EXPECT_EQ(keyboard->GetWidth(), 400);
    EXPECT_EQ(keyboard->GetLayer(), 6);
    EXPECT_TRUE(TextInputManager::IsInputMethodOn());
    ASSERT_TRUE(Shows(u"test text"));

    // The caret starts after the offered text: typing goes on from there.
    Press('G', "g");
    Press('O', "o");
    Press(0x08);
    ASSERT_TRUE(Shows(u"test textg"));
    Control('Z');
    ASSERT_TRUE(Shows(u"test textgo"));
    Control('A');
    Control('C');
    Press('X', "x");
    Control('V');
    ASSERT_TRUE(Shows(u"xtest textgo"));
    // The BackSpace above did not cancel: the box held text. Return presses
    // the OK button (the sample's button model): its press plays before the
    // window closes.
    Frames(*m_app, 20);
    ASSERT_TRUE(keyboard->GetCursor().Slot(UiCursor_ModelSlot::kRolePressed).HasModel());
    Event(pal::window::EventType::kKeyDown, 0x0D);
    ASSERT_TRUE(FramesUntil(*m_app, [] { return Live<UiCommon_SoftkeyboardGUI>()->GetCursor().IsDeciding(); }, 30));
    EXPECT_TRUE(trace.Contains("ui::PlayMenuSe(決定)"));
    EXPECT_FALSE(trace.Contains("ui_softkeyboard : confirmed"));
    Event(pal::window::EventType::kKeyUp, 0x0D);
    ASSERT_TRUE(FramesUntil(*m_app, [] { return Live<UiCommon_SoftkeyboardGUI>() == nullptr; }, 60));
    ASSERT_TRUE(FramesUntil(*m_app, [&] { return trace.Contains("ui_softkeyboard : confirmed \"xtest textgo\""); }, 10));
    EXPECT_EQ(TextInputManager::Get(), nullptr);
    EXPECT_FALSE(TextInputManager::IsInputMethodOn());

    xgs::debug::System* console = xgs::debug::System::GetInstance();
    ASSERT_NE(console, nullptr);
    ASSERT_TRUE(console->ExecuteLine(u"ui_softkeyboard"));
    ASSERT_TRUE(Shows(u"test text"));
    ASSERT_TRUE(HoldUntilClosed(0x1B));
    ASSERT_TRUE(FramesUntil(*m_app, [&] { return trace.Contains("ui_softkeyboard : cancelled"); }, 10));
    EXPECT_TRUE(trace.Contains("ui::PlayMenuSe(キャンセル)"));
    m_app->RemovePreFrameCallback(&AdvanceWindowClock, nullptr);
}

// The soft keyboard as the software renderer draws it: the window, its
// title, the translucent white box with the text and a composition, the
// caret. With VEXARA_SOFTKEYBOARD_PPM naming a file, the picture is kept.
class SoftkeyboardGlTest : public SoftkeyboardProgramTest {
protected:
    ViewSize View() const override { return {640, 360}; }
    // A point of the keyboard's frame (pixels from its top left) on the
    // read-back picture.
    static bool ToPicture(const UiCommon_SoftkeyboardGUI& keyboard, const testsupport::ProbedApplication& app, float x,
                          float y, uint32_t* px, uint32_t* py) {
        tpk::mt::Matrix toClip;
        tpk::mt::Matrix::Multiply(toClip, keyboard.GetViewMatrix(), keyboard.GetProjection());
        const float p[4] = {x, y, 0.0f, 1.0f};
        float clip[4] = {};
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) clip[c] += p[r] * toClip.m[r][c];
        if (clip[3] <= 0.0f) return false;
        *px = static_cast<uint32_t>((clip[0] / clip[3] + 1.0f) * 0.5f * static_cast<float>(app.width));
        *py = static_cast<uint32_t>((1.0f - clip[1] / clip[3]) * 0.5f * static_cast<float>(app.height));
        return *px < app.width && *py < app.height;
    }
    // Mean luma (0 to 255) over a rectangle of the keyboard's frame, and
    // how many of its pixels are near white.
    static float MeanLuma(const UiCommon_SoftkeyboardGUI& keyboard, const testsupport::ProbedApplication& app,
                          float x0, float y0, float x1, float y1, int* white) {
        uint32_t left = 0, top = 0, right = 0, bottom = 0;
        if (!ToPicture(keyboard, app, x0, y0, &left, &top) || !ToPicture(keyboard, app, x1, y1, &right, &bottom))
            return -1.0f;
        double sum = 0.0;
        int count = 0;
        *white = 0;
        for (uint32_t y = top; y < bottom; ++y)
            for (uint32_t x = left; x < right; ++x) {
                const uint8_t* q = &app.back[(static_cast<size_t>(y) * app.width + x) * 4];
                const float luma = 0.3f * q[0] + 0.59f * q[1] + 0.11f * q[2];
                sum += luma;
                ++count;
                *white += luma > 230.0f ? 1 : 0;
            }
        return count > 0 ? static_cast<float>(sum / count) : -1.0f;
    }
};

TEST_F(SoftkeyboardGlTest, TheWindowShowsItsBoxWithTheTextAndTheCompositionBrighterThanItsFill) {
    ASSERT_NE(StartProgram("gl-offscreen"), nullptr);
    m_app->AddPreFrameCallback(&AdvanceWindowClock, nullptr);
    ASSERT_TRUE(Shows(u"test text"));
    // "かな", its second character being converted.
    Event(pal::window::EventType::kTextEditing, 0, "\xE3\x81\x8B\xE3\x81\xAA", 1, 1);
    ASSERT_TRUE(FramesUntil(*m_app, [] { return !Live<UiCommon_SoftkeyboardGUI>()->GetField().GetDisplay().composition.empty(); }, 30));
    Frames(*m_app, 2);
    m_app->probe = true;
    Frames(*m_app, 1);
    m_app->probe = false;
    programgl::WritePicture("VEXARA_SOFTKEYBOARD_PPM", *m_app);
    ASSERT_EQ(m_app->back.size(), static_cast<size_t>(m_app->width) * m_app->height * 4);
    const UiCommon_SoftkeyboardGUI& keyboard = *Live<UiCommon_SoftkeyboardGUI>();
    const float w = static_cast<float>(keyboard.GetWidth());
    int boxWhite = 0, fillWhite = 0;
    const float box = MeanLuma(keyboard, *m_app, 16.0f, 48.0f, w - 16.0f, 66.0f, &boxWhite);
    const float fill = MeanLuma(keyboard, *m_app, 30.0f, 100.0f, w - 30.0f, 128.0f, &fillWhite);
    ASSERT_GE(fill, 0.0f);
    EXPECT_GT(box, fill + 40.0f) << "the box is lighter than the window";
    EXPECT_GT(boxWhite, 0) << "the text in white";
    m_app->RemovePreFrameCallback(&AdvanceWindowClock, nullptr);
}

class DialogBatchProgramTest : public TextWindowProgramTest {
protected:
    const char* Batch() const override { return "dialog.bat"; }
    // One frame with the buttons down, then two with none.
    void Tap(uint16_t buttons) {
        Hold(buttons);
        Frames(*m_app, 1);
        Hold(0);
        Frames(*m_app, 2);
    }
};

TEST_F(DialogBatchProgramTest, TheConsolesQuestionStartsOnNoTheArrowsChooseAndDecideFoldsItAway) {
    testsupport::ScopedEnv gpuLog("VEXARA_GPU_LOG", "1");
    ASSERT_NE(StartProgram("null"), nullptr);
    Frames(*m_app, 8);
    UiCommonDialog_Message* dialog = Live<UiCommonDialog_Message>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->HasWindow());
    EXPECT_EQ(dialog->GetTitle(), u"\u30bf\u30a4\u30c8\u30eb");
    EXPECT_EQ(dialog->GetMessage().substr(0, 6), u"\u30e1\u30c3\u30bb\u30fc\u30b8\n");
    const UiCursor_Model& cursor = dialog->GetCursor();
    ASSERT_EQ(cursor.ItemCount(), 2u);
    EXPECT_EQ(cursor.GetButton(0).label, u"Yes");
    EXPECT_EQ(cursor.GetButton(1).label, u"No");
    EXPECT_EQ(cursor.GetIndex(), 1) << "No selected";
    // Wider than 300: the message's longest line sets the window.
    EXPECT_GT(dialog->GetRect()->width, 364);
    // The window, the buttons and the text reach the GPU.
    pal::gpu::null::Control* null = pal::gpu::null::AsNull(xgl::gs::Device::Get().GetGpuDevice());
    ASSERT_NE(null, nullptr);
    null->ClearCallLog();
    Frames(*m_app, 1);
    int indexed = 0;
    for (const std::string& line : null->CallLog()) indexed += line.rfind("DrawIndexed(", 0) == 0 ? 1 : 0;
    EXPECT_GE(indexed, 3) << "the window and two buttons";
    int glyphs = 0;
    for (const uiwindowrig::DrawCall& call : uiwindowrig::DrawCalls()) glyphs += call.stride == 28 ? 1 : 0;
    EXPECT_GE(glyphs, 3) << "the title, the message and the labels";

    Tap(pal::pad::kDpadLeft);
    EXPECT_EQ(cursor.GetIndex(), 0);
    Tap(pal::pad::kDpadLeft);
    EXPECT_EQ(cursor.GetIndex(), 0) << "stops at Yes";
    Tap(pal::pad::kDpadRight);
    EXPECT_EQ(cursor.GetIndex(), 1);
    const xgs::ui::ObjectWeak weak = dialog->GetWeakSelf();
    Tap(pal::pad::kA);
    Frames(*m_app, 40);
    EXPECT_TRUE(weak.Expired()) << "pressed, answered and folded away";
}

// The game-flow script asks its question; the answer is read from the trace.
constexpr const char* kQuestionScript =
    "int main() {\n"
    "    print(\"DialogScript: asking\");\n"
    "    int answer = Dialog_YesNo(\"Sys_Yes\", \"Sys_No\", 1);\n"
    "    if (answer == 1) print(\"DialogScript: answer 1\");\n"
    "    if (answer == 2) print(\"DialogScript: answer 2\");\n"
    "    return 0;\n"
    "}\n";

bool LoadQuestionScript() {
    MainScript* host = MainScript::CreateInstance();
    if (!host) return false;
    host->Load(u"test:/MainScript.as");
    return true;
}

class DialogFlowProgramTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return nullptr; }
    unsigned Layers() const override { return kPad; }
    void InstallLayers() override {
        InstallGameFlow();
        xgs::Application::ManagerHooks script;
        script.create = &LoadQuestionScript;
        xgs::Application::SetManagerHooks("MainScript with \"app:/MainScript/MainScript.as\"", script);
        ASSERT_TRUE(m_scripts.Write("MAINSCRIPT.AS", kQuestionScript));
        tpk::fs::IoPathConverter::GetInstance()->AddMount(u"TEST:/", tpk::text::Utf8ToUtf16(m_scripts.Path() + "/"));
        xgs::ui::InstallUiSystem();
    }
    void UninstallLayers() override {
        xgs::ui::UninstallUiSystem();
        UninstallGameFlow();
    }
    void Tap(uint16_t buttons) {
        pal::pad::State state{};
        state.buttons = buttons;
        m_pads.Set(0, state);
        Frames(*m_app, 1);
        m_pads.Set(0, pal::pad::State{});
    }
    static UiCommonDialog_Message* LiveDialog() {
        xgs::ui::System* ui = xgs::ui::System::GetInstance();
        if (!ui) return nullptr;
        for (const xgs::ui::ObjectHandle& object : ui->LiveObjects())
            if (auto* dialog = dynamic_cast<UiCommonDialog_Message*>(object.Get())) return dialog;
        return nullptr;
    }

    testsupport::TempDir m_scripts;
};

TEST_F(DialogFlowProgramTest, TheScriptsYesNoWaitsForThePlayersChoiceAndItsPress) {
    testsupport::TraceCapture trace;
    ASSERT_NE(StartProgram("null"), nullptr);
    ASSERT_TRUE(FramesUntil(*m_app, [] { return LiveDialog() != nullptr; }, 60))
        << testing::PrintToString(trace.Lines());
    UiCommonDialog_Message* dialog = LiveDialog();
    EXPECT_EQ(dialog->GetTitle(), u"Yes");
    EXPECT_EQ(dialog->GetMessage(), u"No");
    const UiCursor_Model& cursor = dialog->GetCursor();
    EXPECT_EQ(cursor.GetIndex(), 1) << "flag 1: No first";
    Frames(*m_app, 10);
    EXPECT_FALSE(trace.Contains("DialogScript: answer")) << "the script waits";

    Tap(pal::pad::kDpadLeft);
    EXPECT_EQ(cursor.GetIndex(), 0);
    Tap(pal::pad::kA);
    // The press plays first: no answer on the frame of the decide.
    EXPECT_TRUE(cursor.IsDeciding());
    EXPECT_FALSE(MainScript::GetInstance()->dialogResult->decided);
    EXPECT_FALSE(trace.Contains("DialogScript: answer"));
    const xgs::ui::ObjectWeak weak = dialog->GetWeakSelf();
    int frames = 0;
    for (; frames < 60 && !trace.Contains("DialogScript: answer"); ++frames) Frames(*m_app, 1);
    EXPECT_TRUE(trace.Contains("DialogScript: answer 1")) << testing::PrintToString(trace.Lines());
    EXPECT_GT(frames, 1) << "answered after the press, not with it";
    Frames(*m_app, 10);
    EXPECT_TRUE(weak.Expired()) << "folded away";
}

// The program started on the sample's "cursor.bat" with its sound mixed
// only as the test mixes it.
class UiCursorProgramTest : public UiProgramTest {
protected:
    const char* Batch() const override { return "cursor.bat"; }
    unsigned Layers() const override { return kPad | kCapturedSound; }
    void Buttons(uint16_t buttons) {
        pal::pad::State state{};
        state.buttons = buttons;
        m_pads.Set(0, state);
    }
    // A press of one frame, then one frame with the button up.
    void Tap(uint16_t button) {
        Buttons(button);
        Frames(*m_app, 1);
        Buttons(0);
        Frames(*m_app, 1);
    }
    static UiCursorTestScreen* Menu() {
        for (const auto& live : xgs::ui::System::GetInstance()->LiveObjects())
            if (auto* screen = dynamic_cast<UiCursorTestScreen*>(live.Get())) return screen;
        return nullptr;
    }
    static float FillRed(UiCursor_ModelSlot& slot) {
        xgl::ren::Material& m = *slot.Model()->Draw().FindMaterial(u"Fill")->material;
        float v[4] = {};
        m.GetParameter(m.FindParameter("color"), v, 16);
        return v[0];
    }
    static int Count(const testsupport::TraceCapture& trace, const std::string& fragment) {
        int n = 0;
        for (const std::string& line : trace.Lines()) n += line.find(fragment) != std::string::npos ? 1 : 0;
        return n;
    }
};

TEST_F(UiCursorProgramTest, ThePadMovesPressesAndClosesTheMenuOfThreeButtons) {
    testsupport::ScopedEnv gpuLog("VEXARA_GPU_LOG", "1");
    testsupport::TraceCapture trace;
    ASSERT_NE(StartProgram("null"), nullptr);
    ASSERT_NE(audio::SoundController::GetInstance(), nullptr);
    Frames(*m_app, 2);
    UiCursorTestScreen* menu = Menu();
    ASSERT_NE(menu, nullptr);
    UiCursor_Model& cursor = menu->Cursor();
    ASSERT_TRUE(cursor.Slot(UiCursor_ModelSlot::kRoleSelected).HasModel());
    ASSERT_TRUE(cursor.HasIcons());
    EXPECT_EQ(cursor.GetIndex(), 0);
    // The buttons' labels reach the GPU as glyphs (28-byte vertices).
    pal::gpu::null::AsNull(xgl::gs::Device::Get().GetGpuDevice())->ClearCallLog();
    Frames(*m_app, 1);
    uint32_t glyphVertices = 0;
    for (const uiwindowrig::DrawCall& call : uiwindowrig::DrawCalls()) glyphVertices += call.stride == 28 ? call.count : 0;
    EXPECT_GT(glyphVertices, 0u);

    audio::System* sound = audio::System::GetInstance();
    ASSERT_NE(sound, nullptr);
    size_t live = sound->LiveCount();
    Tap(pal::pad::kDpadDown);
    EXPECT_EQ(cursor.GetIndex(), 1);
    EXPECT_EQ(Count(trace, "ui::PlayMenuSe(カーソル移動)"), 1);
    EXPECT_GT(sound->LiveCount(), live);

    // The selected button, drawn on the lit look's model at its place, which
    // breathes from frame to frame.
    UiCursor_ModelSlot& lit = cursor.Slot(UiCursor_ModelSlot::kRoleSelected);
    Frames(*m_app, 1);
    const float red = FillRed(lit);
    Frames(*m_app, 1);
    EXPECT_NE(FillRed(lit), red);
    EXPECT_TRUE(lit.Track(UiCursor_ModelSlot::kRoleSelected)->playing);
    pal::gpu::null::Control* null = pal::gpu::null::AsNull(xgl::gs::Device::Get().GetGpuDevice());
    std::vector<uint8_t> bones;
    ASSERT_TRUE(null->ReadContents(lit.Model()->Nodes().bones.Current()->buffer.Get(), 0, &bones));
    ASSERT_GE(bones.size(), 2u * 48u);
    float left[12];
    std::memcpy(left, bones.data() + 48, sizeof(left));
    const ui::CursorBase::Rect& place = cursor.GetItem(1)->rect;
    EXPECT_FLOAT_EQ(left[7], static_cast<float>(place.y) + static_cast<float>(place.height) / 2.0f);

    // Decide: the press, then the callback when the press track has ended
    // (a frame per update), and the menu voice.
    const auto pressFrames = static_cast<int>(cursor.Slot(UiCursor_ModelSlot::kRolePressed)
                                                  .Track(UiCursor_ModelSlot::kRolePressed)
                                                  ->state.length);
    ASSERT_GT(pressFrames, 1);
    live = sound->LiveCount();
    Buttons(pal::pad::kA);
    Frames(*m_app, 1);
    Buttons(0);
    EXPECT_TRUE(cursor.IsDeciding());
    EXPECT_EQ(Count(trace, "ui::PlayMenuSe(決定)"), 1);
    EXPECT_GT(sound->LiveCount(), live);
    Frames(*m_app, pressFrames - 1);
    EXPECT_EQ(menu->Decided(), 0);
    EXPECT_FALSE(trace.Contains("PlaySingleVoice->"));
    Frames(*m_app, 1);
    EXPECT_EQ(menu->Decided(), 1);
    EXPECT_FALSE(cursor.IsDeciding());
    EXPECT_TRUE(trace.Contains("PlaySingleVoice->"));
    EXPECT_TRUE(menu->Voice().IsPlaying());

    // The last button cannot be chosen: refused, without a sound.
    Tap(pal::pad::kDpadDown);
    EXPECT_EQ(cursor.GetIndex(), 2);
    Tap(pal::pad::kA);
    EXPECT_EQ(menu->Refused(), 1);
    EXPECT_EQ(Count(trace, "ui::PlayMenuSe(決定)"), 1);
    EXPECT_FALSE(cursor.IsDeciding());

    // Cancel closes the menu and stops its voice.
    Tap(pal::pad::kB);
    EXPECT_EQ(Menu(), nullptr);
    EXPECT_TRUE(xgs::ui::System::GetInstance()->LiveObjects().empty());
}

}  // namespace ui_program_test
