// The soft keyboard on the null GPU backend with a UI system core of its
// own: its window's size and button, Escape and the cancel input's guard,
// Return's guard after a composition, the pad's decide, the results its
// callback gets (a closing from outside among them), and the text box drawn
// from the field's display copy. Keys and text reach the field as the window
// feeds them (a headless window thread the test pumps); the window's clock
// is the test's.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "framework/input/UiInput.h"
#include "framework/window/WindowThread.h"
#include "graphics/font/Font.h"
#include "platform/window/Window.h"
#include "tests/platform/window/WindowEventRig.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/framework/UiWindowRig.h"
#include "ui/framework/UiResource.h"
#include "ui/framework/dialogs/UiCommon_Softkeyboard.h"
#include "ui/framework/textinput/TextInputManager.h"

namespace softkeyboard_test {

namespace win = pal::window;
using xgs::platform::WindowThread;

uint64_t g_now = 0;
uint64_t ManualClock() { return g_now; }
constexpr uint64_t kFrame = 1000000000ull / 60;  // the counter runs in nanoseconds

struct Heard {
    int32_t calls = 0;
    int32_t id = 0;
    int32_t cancelled = -1;
    std::u16string text;
    bool valid = false;
};
Heard g_heard;

void Hear(const ui::Base::CommonCallbackResult& answer, void* context) {
    const auto* result = answer.GetResultAs<UiCommon_Softkeyboard::Result>();
    ++g_heard.calls;
    g_heard.valid = answer.IsValid() && result && result->valid && context == &g_heard;
    if (!result) return;
    g_heard.id = result->id;
    g_heard.cancelled = result->cancelled;
    g_heard.text = result->text;
}

void Inject(win::EventType type, uint32_t vk, const char* text = "", int32_t start = 0, int32_t length = 0) {
    windowrig::InjectWindowEvent(type, vk, text, start, length);
}

class SoftkeyboardTest : public uiwindowrig::DrawRig {
protected:
    void SetUp() override {
        g_heard = Heard{};
        g_now = 100 * 1000000000ull;
        xgs::platform::SetClock(&ManualClock);
        WindowThread::SetHeadless(true);
        auto& s = xgs::platform::GetWindowState();
        s.width = 320;
        s.height = 180;
        s.quit = s.closeRequest = false;
        m_thread = WindowThread::CreateInstance(false);
        ASSERT_NE(m_thread, nullptr);
        m_thread->RunOnce();
        m_thread->RunOnce();
        Begin(1280, 720);
    }
    void TearDown() override {
        Stop();
        TextInputManager::Destroy();
        WindowThread::SetHook(nullptr);
        WindowThread::DestroyInstance();
        xgs::platform::SetClock(nullptr);
    }
    // A request as the screens make it; a window file that the test data
    // lacks leaves the window without a model, which changes nothing here.
    xgs::ui::ObjectWeak Open(const char16_t* text, int32_t maxLength, bool callback = true) {
        UiCommon_Softkeyboard::InitParam param;
        param.id = 7;
        param.title = u"Name";
        param.initialText = text;
        param.maxLength = maxLength;
        param.callback = callback ? &Hear : nullptr;
        param.context = &g_heard;
        testsupport::TraceCapture quiet;
        xgs::ui::ObjectWeak made = core->Create<UiCommon_Softkeyboard>(param);
        Step();
        return made;
    }
    // One frame: the window thread pumps what was typed, the system updates
    // with that pressed word, a sixtieth of a second passes.
    void Step(uint32_t pressed = 0) {
        m_thread->RunOnce();
        m_input.mergedSet.words[xgs::UiInput::kPressed] = pressed;
        core->Update(&m_input, 1.0f / 60.0f);
        Dev().WaitIdle();
        g_now += kFrame;
    }
    void Steps(int count) {
        for (int i = 0; i < count; ++i) Step();
    }
    static UiCommon_SoftkeyboardGUI* Window(const xgs::ui::ObjectWeak& keyboard) {
        auto frame = xgs::ui::LockAs<UiCommon_Softkeyboard>(keyboard);
        return frame ? xgs::ui::LockAs<UiCommon_SoftkeyboardGUI>(frame->GetWindow()).object : nullptr;
    }
    static void Key(uint32_t vk) {
        Inject(win::EventType::kKeyDown, vk);
        Inject(win::EventType::kKeyUp, vk);
    }

    WindowThread* m_thread = nullptr;
    xgs::UiInput m_input;
};

TEST_F(SoftkeyboardTest, TheWindowIsTwentyPerCharacterWideAtLeastFourHundredWithItsButtonBelowTheBox) {
    struct Case {
        int32_t maxLength, width;
    };
    const Case kCases[] = {{16, 400}, {30, 640}, {18, 400}, {19, 420}, {0, 400}, {-1, 400}, {0x7FFFFFFF, 20520}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.maxLength);
        EXPECT_EQ(UiCommon_SoftkeyboardGUI::WidthFor(c.maxLength), c.width);
    }
    const xgs::ui::ObjectWeak keyboard = Open(u"", 30);
    UiCommon_SoftkeyboardGUI* window = Window(keyboard);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetLayer(), 6);
    EXPECT_EQ(xgs::ui::LockAs<UiCommon_Softkeyboard>(keyboard)->GetLayer(), 3);
    const ui::FrameBase::Rect& rect = *window->GetRect();
    EXPECT_EQ(std::vector<int32_t>({rect.x, rect.y, rect.width, rect.height}), std::vector<int32_t>({-320, -100, 640, 200}));
    EXPECT_FLOAT_EQ(window->GetTransform().m[3][2], -800.0f);
    // Without a menu font the label measures nothing: the narrowest button.
    const int32_t* button = window->GetButtonRect();
    EXPECT_EQ(std::vector<int32_t>(button, button + 4), std::vector<int32_t>({320 - 62, 134, 125, 32}));
}

int Count(const testsupport::TraceCapture& trace, const std::string& fragment) {
    int n = 0;
    for (const std::string& line : trace.Lines()) n += line.find(fragment) != std::string::npos ? 1 : 0;
    return n;
}

TEST_F(SoftkeyboardTest, EscapeCancelsAtOnceTheCancelInputOnlyAfterAQuarterSecondOfNothingTyped) {
    testsupport::TraceCapture trace;
    const xgs::ui::ObjectWeak keyboard = Open(u"ab", 16);
    Step(xgs::kUiCancel);
    EXPECT_NE(Window(keyboard), nullptr) << "text in the box holds the cancel input back";
    Key(0x08);  // BackSpace: the caret starts after the offered text
    Key(0x08);
    Step();
    Step(xgs::kUiCancel);
    ASSERT_NE(Window(keyboard), nullptr) << "the box has just been emptied";
    EXPECT_EQ(Window(keyboard)->GetField().GetDisplay().text, u"");
    // A composition counts as text.
    Inject(win::EventType::kTextEditing, 0, "\xE3\x81\x8B", 1, 0);
    Steps(20);
    Step(xgs::kUiCancel);
    ASSERT_NE(Window(keyboard), nullptr);
    // The frame that takes the emptied composition still reads the display
    // copy with it and stamps the guard.
    Inject(win::EventType::kTextEditing, 0, "");
    const uint64_t emptied = g_now;
    Step();
    g_now = emptied + 250000000ull;
    Step(xgs::kUiCancel);
    ASSERT_NE(Window(keyboard), nullptr) << "a quarter second exactly is not more";
    EXPECT_EQ(Count(trace, "ui::PlayMenuSe(\u30AD\u30E3\u30F3\u30BB\u30EB)"), 0);
    g_now = emptied + 250000001ull;
    Step(xgs::kUiCancel);
    Steps(3);
    EXPECT_EQ(Count(trace, "ui::PlayMenuSe(\u30AD\u30E3\u30F3\u30BB\u30EB)"), 1);
    EXPECT_EQ(g_heard.calls, 1);
    EXPECT_TRUE(g_heard.valid);
    EXPECT_EQ(g_heard.id, 7);
    EXPECT_EQ(g_heard.cancelled, 1);
    EXPECT_EQ(g_heard.text, u"");
    EXPECT_TRUE(keyboard.Expired());
    EXPECT_EQ(TextInputManager::Get(), nullptr) << "the last field's release ends the manager";

    // Escape: on the first frame, with text in the box.
    g_heard = Heard{};
    const xgs::ui::ObjectWeak again = Open(u"ab", 16);
    Step(xgs::kUiEscapeKey | xgs::kUiCancel);
    Steps(3);
    EXPECT_EQ(g_heard.calls, 1);
    EXPECT_EQ(g_heard.cancelled, 1);
    EXPECT_TRUE(again.Expired());
}

TEST_F(SoftkeyboardTest, ReturnConfirmsTheTextAsShownButNotDuringOrJustAfterACompositionNorThePadsDecide) {
    testsupport::TraceCapture trace;
    const xgs::ui::ObjectWeak keyboard = Open(u"ab", 16);
    UiCommon_SoftkeyboardGUI* window = Window(keyboard);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->GetCursor().ItemCount(), 1u);
    const ui::CursorBase::Rect& ok = window->GetCursor().GetItem(0)->rect;
    EXPECT_EQ(std::vector<int32_t>({ok.x, ok.y, ok.width, ok.height}),
              std::vector<int32_t>(window->GetButtonRect(), window->GetButtonRect() + 4));
    Step(xgs::kUiEnterKey | xgs::kUiDecide);
    ASSERT_NE(Window(keyboard), nullptr) << "not within a quarter second of opening";
    Steps(20);
    Step(xgs::kUiDecide);
    ASSERT_NE(Window(keyboard), nullptr) << "the pad's decide button";

    Inject(win::EventType::kTextEditing, 0, "\xE3\x81\x8B", 0, 1);
    Step();
    Step(xgs::kUiEnterKey | xgs::kUiDecide);
    ASSERT_NE(Window(keyboard), nullptr) << "during the composition";
    Inject(win::EventType::kTextInput, 0, "\xE6\xBC\xA2");
    Step();
    Step(xgs::kUiEnterKey | xgs::kUiDecide);
    ASSERT_NE(Window(keyboard), nullptr) << "just after it";
    Steps(16);
    EXPECT_EQ(Count(trace, "ui::PlayMenuSe(\u6C7A\u5B9A)"), 0);
    Step(xgs::kUiEnterKey | xgs::kUiDecide);
    Steps(3);
    // The OK button's press, then the answer.
    EXPECT_EQ(Count(trace, "ui::PlayMenuSe(\u6C7A\u5B9A)"), 1);
    EXPECT_EQ(g_heard.calls, 1);
    EXPECT_EQ(g_heard.cancelled, 0);
    EXPECT_EQ(g_heard.text, u"ab\u6F22") << "typed after the offered text";
    EXPECT_TRUE(keyboard.Expired());
}

TEST_F(SoftkeyboardTest, ClosedFromOutsideTheOpenerHearsACancellationOnceAndAMissingCallbackIsSkipped) {
    struct Case {
        const char* name;
        bool closeWindow;  // else the request's frame
        bool callback;
    };
    const Case kCases[] = {
        {"the window closed", true, true},
        {"the request's frame closed", false, true},
        {"no callback", true, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        g_heard = Heard{};
        const xgs::ui::ObjectWeak keyboard = Open(u"typed", 16, c.callback);
        xgs::ui::ObjectWeak window = xgs::ui::LockAs<UiCommon_Softkeyboard>(keyboard)->GetWindow();
        if (c.closeWindow) {
            ui::CloseAndRelease(window);
        } else {
            xgs::ui::UiMessage close;
            close.target = ui::Base::kKindScreen;
            core->SendMessage(xgs::ui::kUiMessageCloseNow, &close);
        }
        Steps(3);
        EXPECT_EQ(g_heard.calls, c.callback ? 1 : 0);
        EXPECT_EQ(g_heard.cancelled, c.callback ? 1 : -1);
        EXPECT_EQ(g_heard.text, u"");
        EXPECT_TRUE(keyboard.Expired());
        EXPECT_TRUE(core->LiveObjects().empty());
    }
}

class SoftkeyboardDrawTest : public SoftkeyboardTest {
protected:
    void SetUp() override {
        SoftkeyboardTest::SetUp();
        testsupport::TraceCapture quiet;
        ASSERT_NE(UiResource::CreateInstance(), nullptr);
        ASSERT_TRUE(UiResource::GetInstance()->IsFontLoaded()) << "fonts-ipafont-gothic is not installed";
    }
    void TearDown() override {
        SoftkeyboardTest::TearDown();
        UiResource::DestroyInstance();
    }
    // A text's width as the box measures it: half scale, letters 4 apart,
    // the menu space's pixel scale.
    static float Width(const char16_t* text) {
        xgl::Font& font = UiResource::GetInstance()->GetCurrentFont();
        xgl::Font::TextParam param = font.MeasureParam();
        param.scaleX = param.scaleY = 0.5f;
        param.letterSpacing = 4.0f;
        param.pixelScaleX = param.pixelScaleY = ui::MenuTextPixelScale(720);
        param.wrapWidth = xgl::Font::kNoWrap;
        float w = 0.0f, h = 0.0f;
        font.MeasureText(text, &w, &h, param, false);
        return w;
    }
    // The boxes of the last frame: {left, top, right, bottom} of each filled
    // four-point strip of position vertices, in drawing order.
    static std::vector<std::vector<float>> Boxes() {
        std::vector<std::vector<float>> boxes;
        for (const uiwindowrig::DrawCall& call : uiwindowrig::DrawCalls()) {
            if (call.stride != 12 || call.topology != 5 || call.count != 4) continue;
            const std::vector<float> v = uiwindowrig::DrawVertices(call);
            if (v.size() == 12) boxes.push_back({v[3], v[4], v[0], v[7]});
        }
        return boxes;
    }
    std::vector<std::vector<float>> DrawnBoxes() {
        pal::gpu::null::AsNull(xgl::gs::Device::Get().GetGpuDevice())->ClearCallLog();
        Step();
        return Boxes();
    }
};

TEST_F(SoftkeyboardDrawTest, TheBoxItsSelectionTheCompositionsRunsAndTheCaretSitWhereTheTextPutsThem) {
    testsupport::ScopedEnv gpuLog("VEXARA_GPU_LOG", "1");
    const xgs::ui::ObjectWeak keyboard = Open(u"ab", 16);
    std::vector<std::vector<float>> boxes = DrawnBoxes();
    ASSERT_EQ(boxes.size(), 6u) << "the field, its four edges and the caret";
    const float bottom = boxes[0][3];
    EXPECT_EQ(boxes[0], (std::vector<float>{16, 48, 384, bottom}));
    EXPECT_GT(bottom, 56.0f);
    EXPECT_EQ(boxes[1], (std::vector<float>{14, 46, 384, 48}));
    EXPECT_EQ(boxes[4], (std::vector<float>{14, bottom, 384, bottom + 2}));
    // The caret after the offered text, where a person goes on typing.
    const float end = 20 + Width(u"ab") - 3;
    EXPECT_EQ(boxes[5], (std::vector<float>{end, 52, end + 1.5f, bottom - 4}));

    // Back to the start: the caret at the field's left.
    Key(0x25);
    Key(0x25);
    Step();
    boxes = DrawnBoxes();
    ASSERT_EQ(boxes.size(), 6u);
    EXPECT_EQ(boxes[5], (std::vector<float>{17, 52, 18.5f, bottom - 4}));

    // "a" selected: the caret after it.
    Inject(win::EventType::kKeyDown, win::kVkLShift);
    Key(0x27);
    Inject(win::EventType::kKeyUp, win::kVkLShift);
    Step();
    boxes = DrawnBoxes();
    ASSERT_EQ(boxes.size(), 7u);
    const float a = Width(u"a");
    EXPECT_EQ(boxes[5], (std::vector<float>{18, 48, 20 + a, bottom}));
    EXPECT_EQ(boxes[6][0], std::floor(20 + a - 3));

    // A composition after the caret: a plain run, then the converted one
    // lighter, the caret at the input method's cursor.
    Key(0x27);
    Inject(win::EventType::kTextEditing, 0, "x\xE3\x81\x8B\xE3\x81\x8B", 1, 2);
    Step();
    // The composition's clip reaches over the screen (1280 x 720) from the
    // window's corner, and the window's own clip comes back after it.
    boxes = DrawnBoxes();
    ASSERT_EQ(boxes.size(), 10u);
    const float caretX = 20 + Width(u"ab");
    const float x = Width(u"x");
    EXPECT_EQ(boxes[5], (std::vector<float>{0, 0, std::trunc(1280 + caretX), 772}));
    EXPECT_FLOAT_EQ(boxes[6][0], caretX - 4);
    EXPECT_FLOAT_EQ(boxes[6][2], caretX - 2 + x);
    EXPECT_FLOAT_EQ(boxes[7][0], caretX + x - 2);
    EXPECT_FLOAT_EQ(boxes[7][2], caretX + x - 2 + Width(u"\u304B\u304B"));
    EXPECT_EQ(boxes[8], (std::vector<float>{0, 0, 400, 200}));
    EXPECT_EQ(boxes[9][0], std::floor(caretX - 3 + x));
}

}  // namespace softkeyboard_test
