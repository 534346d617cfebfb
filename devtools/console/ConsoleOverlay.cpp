#include "devtools/console/ConsoleOverlay.h"

#include <memory>

#include "base/text/DebugPrint.h"
#include "base/text/TextConvert.h"
#include "framework/window/WindowThread.h"
#include "graphics/device/Device.h"
#include "graphics/render/Context.h"
#include "graphics/font/Font.h"
#include "platform/window/Window.h"
#include "ui/framework/textinput/TextInputManager.h"

namespace devtools {

namespace {

ConsoleOverlay* g_overlay = nullptr;

// What the render thread draws: a copy of the lines, owned by the command.
struct DrawJob {
    xgl::Font* font = nullptr;
    std::vector<std::u16string> lines;
};

void DrawJobCommand(void* owner, xgl::gs::CommandRing::Reader& reader) {
    std::unique_ptr<DrawJob> job(static_cast<DrawJob*>(reader.ReadPointer()));
    xgl::gs::Context* context = xgl::gs::Device::ContextOf(owner);
    if (!context || !job->font) return;
    static const float kText[4] = {1.0f, 1.0f, 0.6f, 1.0f};
    const float lineHeight = job->font->LineHeight() > 0.0f ? job->font->LineHeight() : 20.0f;
    // The views and overlays drawn before leave bindings the font's state
    // cache does not know of; it starts from a clean context.
    context->inputLayout.Forget();
    context->ownerTag = xgl::gs::Context::kNoOwner;
    job->font->BeginDraw(*context);
    float y = 8.0f;
    for (const std::u16string& line : job->lines) {
        job->font->DrawFormat(*context, 8.0f, y, kText, u"%ls", line.c_str());
        y += lineHeight;
    }
    job->font->EndDraw(*context);
}

}  // namespace

ConsoleOverlay::ConsoleOverlay() { g_overlay = this; }

ConsoleOverlay::~ConsoleOverlay() {
    if (g_overlay == this) g_overlay = nullptr;
    {
        std::lock_guard guard(m_queueLock);
        if (m_owned) SetOwned(false);
    }
    if (m_wasOpen && !TextInputManager::IsInputMethodOn()) pal::window::SetTextInput(false);
}

ConsoleOverlay* GetConsoleOverlay() { return g_overlay; }

void ConsoleOverlay::SetOwned(bool owned) {
    m_owned = owned;
    xgs::platform::WindowThread::SetInputOwned(owned);
}

bool ConsoleOverlay::QueueEvent(const pal::window::Event& event) {
    using pal::window::EventType;
    std::lock_guard guard(m_queueLock);
    if (event.type == EventType::kKeyDown && event.virtualKey == kToggleKey) {
        // A held F1's repeats neither open nor close it again.
        if (!event.repeat) SetOwned(!m_owned);
        return true;
    }
    if (!m_owned) return false;
    Pending pending;
    switch (event.type) {
    case EventType::kKeyDown:
        if (event.virtualKey == kEscapeKey) {
            SetOwned(false);
            return true;
        }
        pending.key = event.virtualKey;
        break;
    case EventType::kTextInput:
        pending.text = true;
        pending.units =
            tpk::ut::ch::Utf8ToUtf16(std::string_view(event.text, strnlen(event.text, sizeof event.text)));
        break;
    // Whatever else a hand does on the keyboard and the mouse is the
    // console's too, and does nothing.
    case EventType::kKeyUp:
    case EventType::kTextEditing:
    case EventType::kMouseDown:
    case EventType::kMouseUp:
    case EventType::kMouseWheel: return true;
    default: return false;
    }
    if (m_queue.size() < kMaxQueued) m_queue.push_back(std::move(pending));
    return true;
}

void ConsoleOverlay::Update(const xgs::game::UpdateContext&) {
    std::vector<Pending> queue;
    bool open = false;
    {
        std::lock_guard guard(m_queueLock);
        // Opened or closed by other means since the last frame (db_toggle,
        // the end of start-up): the window's input follows.
        if (m_active != m_shownActive) SetOwned(m_active != 0);
        queue.swap(m_queue);
        open = m_owned;
    }
    m_active = open ? 1 : 0;
    // Each queued event came while the console was open.
    for (const Pending& pending : queue) {
        if (pending.text) {
            for (char16_t unit : pending.units) {
                if (unit >= 0x20 && m_input.size() < kMaxInput) m_input.push_back(unit);
            }
        } else if (pending.key == kReturnKey) {
            const std::u16string line = m_input;
            m_input.clear();
            if (line.empty()) continue;
            {
                std::lock_guard guard(m_echoLock);
                m_echo = u"> " + line;
            }
            const bool done = SubmitLine(line);
            {
                std::lock_guard guard(m_echoLock);
                m_echo.clear();
            }
            AppendLogLine(done ? kDoneAnswer : kFailedAnswer);
        } else if (pending.key == kBackKey) {
            if (!m_input.empty()) m_input.pop_back();
        }
    }
    // A line may have switched the console itself (db_toggle).
    if ((m_active != 0) != open) {
        std::lock_guard guard(m_queueLock);
        SetOwned(m_active != 0);
    }
    m_shownActive = m_active;
    // Text input follows the console, but stays on for a text field that
    // still takes typed text.
    const bool shown = m_active != 0;
    if (shown != m_wasOpen) {
        if (shown || !TextInputManager::IsInputMethodOn()) pal::window::SetTextInput(shown);
        m_wasOpen = shown;
    }
}

bool ConsoleOverlay::TakeEchoOfSubmitted(std::u16string_view line) {
    std::lock_guard guard(m_echoLock);
    if (m_echo.empty() || line != m_echo) return false;
    m_echo.clear();
    return true;
}

std::vector<std::u16string> ConsoleOverlay::ShownText() const {
    std::vector<std::u16string> lines;
    const uint64_t count = LineCount();
    const uint64_t first = count > static_cast<uint64_t>(kShownLines) ? count - kShownLines : 0;
    for (uint64_t i = first; i < count; ++i) lines.push_back(LogLine(i));
    lines.push_back(u"> " + m_input + u"_");
    return lines;
}

void ConsoleOverlay::DrawOverlay() {
    if (!m_active) return;
    xgl::gs::Device& device = xgl::gs::Device::Get();
    xgs::debug::System* system = xgs::debug::System::GetInstance();
    xgl::Font* font = system ? system->GetFont() : nullptr;
    if (!font || !device.IsCreated() || !device.Ring().IsInitialised()) return;
    auto* job = new DrawJob;
    job->font = font;
    job->lines = ShownText();
    device.Ring().PushCallback(&DrawJobCommand);
    device.Ring().PushPointer(job);
}

}  // namespace devtools
