/*
 * Links the window's event hook to the registered text fields. Start installs WindowProcHook and
 * asks the window for text input; from then on the hook passes events through ForwardMessage to
 * the fields. Start and release requests travel as user events through SendToWindow, which waits
 * for the hook's answer, or are handled at once when no other thread pumps events. The hook, the
 * field list and g_hooked are shared between threads under the window state's hook lock.
 */
#include "ui/framework/textinput/TextInputManager.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>

#include "base/text/DebugPrint.h"
#include "framework/window/WindowThread.h"
#include "platform/os/OsThread.h"
#include "platform/window/Window.h"
#include "ui/framework/textinput/TextInputField.h"

namespace {

TextInputManager* g_manager = nullptr;  // main thread
// The manager the hook serves; written under the hook lock with the hook.
TextInputManager* g_hooked = nullptr;
// Atomic because IsInputMethodOn reads it without the hook lock while the window thread may be
// writing it.
std::atomic<bool> g_inputMethodOn{false};

xgs::platform::WindowState& State() { return xgs::platform::GetWindowState(); }

// Whether a running window thread other than the caller pumps the window's
// events (a test that drives the rounds itself, or a program whose window
// never came, has none).
bool WindowThreadAnswers() {
    xgs::platform::WindowThread* thread = xgs::platform::WindowThread::GetInstance();
    return thread && thread->HasThread() && !thread->CreationFailed() &&
           thread->GetThreadId() != pal::os::GetCurrentThreadId32();
}

}  // namespace

TextInputManager::CandidatePage TextInputManager::ReadCandidates(int32_t count, int32_t selection) {
    CandidatePage page;
    if (count <= 0) return page;
    // Keeps the chosen index within the list before it is split into a page and a place on it. If
    // a page held 10, 23 candidates with number 21 chosen would give 3 pages, a page start of 20,
    // selection 1 and 3 items.
    selection = std::clamp(selection, 0, count - 1);
    page.pageCount = (count + kPageSize - 1) / kPageSize;
    page.pageStart = kPageSize * (selection / kPageSize);
    page.selection = selection % kPageSize;
    page.pageItemCount = std::min(count - page.pageStart, kPageSize);
    return page;
}

TextInputManager* TextInputManager::Create() {
    Destroy();
    g_manager = new (std::nothrow) TextInputManager;
    if (!g_manager) tpk::DebugPrint("TextInputManager::Create : out of memory\n");
    return g_manager;
}

TextInputManager* TextInputManager::Get() { return g_manager; }

void TextInputManager::Destroy() {
    TextInputManager* old = g_manager;
    // Cleared before the deletion, so Get no longer hands out the manager while its destructor
    // runs.
    g_manager = nullptr;
    delete old;
}

bool TextInputManager::IsInputMethodOn() { return g_inputMethodOn.load(); }

TextInputManager::~TextInputManager() { Stop(); }

void TextInputManager::Start() {
    m_ready.Reset();
    {
        std::lock_guard<pal::os::CriticalSection> lock(State().hookLock);
        if (!m_started) {
            // If our function is already installed it must not become its own predecessor, or the
            // hook would call itself without end.
            m_previousHook = State().hook == &WindowProcHook ? nullptr : State().hook;
            State().hook = &WindowProcHook;
            g_hooked = this;
            m_started = true;
        }
    }
    // Sent after the lock is let go: the window thread needs that lock to run the hook, so waiting
    // for its answer while holding it would block both until the timeout.
    SendToWindow(kStartMessage);
    if (!m_ready.IsSet()) {
        tpk::DebugPrint("TextInputManager::Start : the window did not take text input; fields stay empty\n");
        // Set even after a failure, so that nobody goes on waiting for the ready signal.
        m_ready.Set();
    }
}

void TextInputManager::Stop() {
    std::lock_guard<pal::os::CriticalSection> lock(State().hookLock);
    // Makes a second call harmless: a field's Release stops the manager and the destructor then
    // does so again.
    if (!m_started) return;
    // A hook installed after ours stays; ours gives way to the one before.
    if (State().hook == &WindowProcHook) State().hook = m_previousHook;
    if (g_hooked == this) g_hooked = nullptr;
    m_previousHook = nullptr;
    m_started = false;
}

void TextInputManager::Register(TextInputField* field) {
    std::lock_guard<pal::os::CriticalSection> lock(State().hookLock);
    // A field listed twice would handle each event twice and type every character double.
    if (field && std::find(m_fields.begin(), m_fields.end(), field) == m_fields.end()) m_fields.push_back(field);
}

void TextInputManager::Unregister(TextInputField* field) {
    std::lock_guard<pal::os::CriticalSection> lock(State().hookLock);
    m_fields.erase(std::remove(m_fields.begin(), m_fields.end(), field), m_fields.end());
}

size_t TextInputManager::FieldCount() {
    std::lock_guard<pal::os::CriticalSection> lock(State().hookLock);
    return m_fields.size();
}

void TextInputManager::SendToWindow(uint32_t message) {
    // With nobody else to pump the event, a wait for the answer would only run out. The message is
    // handled here instead, under the lock the hook would have held.
    if (!WindowThreadAnswers()) {
        std::lock_guard<pal::os::CriticalSection> lock(State().hookLock);
        HandleMessage(message);
        return;
    }
    pal::window::Event event;
    event.type = pal::window::EventType::kUser;
    event.message = message;
    pal::window::InjectEvent(event);
    if (!m_answer.Wait(kAnswerWaitMs))
        tpk::DebugPrint("TextInputManager::SendToWindow : no answer to message 0x%X\n", message);
}

bool TextInputManager::WindowProcHook(const pal::window::Event& event) {
    TextInputManager* manager = g_hooked;
    // Stop can leave our function installed beneath a later hook; with no manager to serve, it
    // lets events pass.
    if (!manager) return false;
    if (event.type == pal::window::EventType::kUser &&
        (event.message == kStartMessage || event.message == kReleaseMessage)) {
        manager->HandleMessage(event.message);
        // Signalled after the handling, so the sender wakes with the change already made.
        manager->m_answer.Set();
        return true;
    }
    // The earlier hook sees the event first, and one it consumes never reaches the fields.
    if (manager->m_previousHook && manager->m_previousHook(event)) return true;
    manager->ForwardMessage(event);
    return false;
}

void TextInputManager::HandleMessage(uint32_t message) {
    if (message == kStartMessage) {
        g_inputMethodOn = true;
        pal::window::SetTextInput(true);
        // Comes after text input is switched on, since Start takes this signal as proof that the
        // window accepted it.
        m_ready.Set();
    } else if (message == kReleaseMessage) {
        g_inputMethodOn = false;
        pal::window::SetTextInput(false);
    }
}

void TextInputManager::ForwardMessage(const pal::window::Event& event) {
    // A field's edit may not touch the list, so a copy is not needed.
    for (TextInputField* field : m_fields) field->OnWindowMessage(event);
}
