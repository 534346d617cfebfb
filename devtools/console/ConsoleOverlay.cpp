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
    if (m_wasOpen && !TextInputManager::IsInputMethodOn()) pal::window::SetTextInput(false);
}

ConsoleOverlay* GetConsoleOverlay() { return g_overlay; }

void ConsoleOverlay::QueueEvent(const pal::window::Event& event) {
    Pending pending;
    if (event.type == pal::window::EventType::kKeyDown) {
        pending.key = event.virtualKey;
    } else if (event.type == pal::window::EventType::kTextInput) {
        pending.text = true;
        pending.units = tpk::ut::ch::Utf8ToUtf16(std::string_view(event.text, strnlen(event.text, sizeof event.text)));
    } else {
        return;
    }
    std::lock_guard guard(m_queueLock);
    m_queue.push_back(std::move(pending));
}

void ConsoleOverlay::Update(const xgs::game::UpdateContext&) {
    std::vector<Pending> queue;
    {
        std::lock_guard guard(m_queueLock);
        queue.swap(m_queue);
    }
    for (const Pending& pending : queue) {
        if (!pending.text && pending.key == kToggleKey) {
            m_active = m_active ? 0 : 1;
            continue;
        }
        if (!m_active) continue;
        if (pending.text) {
            for (char16_t unit : pending.units) {
                if (unit >= 0x20 && m_input.size() < kMaxInput) m_input.push_back(unit);
            }
        } else if (pending.key == kReturnKey) {
            const std::u16string line = m_input;
            m_input.clear();
            if (!line.empty()) SubmitLine(line);
        } else if (pending.key == kBackKey) {
            if (!m_input.empty()) m_input.pop_back();
        } else if (pending.key == kEscapeKey) {
            m_active = 0;
        }
    }
    // Text input follows the console (db_toggle may have switched it too),
    // but stays on for a text field that still takes typed text.
    const bool open = m_active != 0;
    if (open != m_wasOpen) {
        if (open || !TextInputManager::IsInputMethodOn()) pal::window::SetTextInput(open);
        m_wasOpen = open;
    }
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
