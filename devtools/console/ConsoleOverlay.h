#pragma once
// The on-screen developer console: the "xgs_console" debug module with a
// text line typed through the window's text input, shown over the frame with
// the debug system's 18-pixel font. F1 opens and closes it (so does
// "db_toggle xgs_console"); Return runs the typed line and shows its answer
// ("ok" or "failed", after whatever the command traced), BackSpace deletes,
// Escape closes. Every trace line is also appended to its 128-line log.
//
// While open it owns the keyboard and the mouse: it takes every key, text,
// button and wheel event from the window (text fields behind it hear none)
// and holds the window's input (WindowThread::SetInputOwned), so that no
// menu, key capture or controller reads a key; the key that closes it, and
// any key held then, stays unread until it is let go.
//
// Made and owned by the debug system through a shared handle (created at the
// developer-console step). Window events arrive on the window thread, which
// decides at once whether the console is open, and are queued under the
// overlay's lock (at most kMaxQueued); the main thread applies them in
// Update and queues the drawing on the render thread in DrawOverlay. Pixels.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/debug/Module_Console.h"
#include "platform/os/Os.h"

namespace pal::window {
struct Event;
}

namespace devtools {

class ConsoleOverlay final : public xgs::debug::Module_Console {
public:
    static constexpr uint32_t kToggleKey = 0x70;  // F1
    static constexpr uint32_t kReturnKey = 0x0D;
    static constexpr uint32_t kBackKey = 0x08;
    static constexpr uint32_t kEscapeKey = 0x1B;
    // Lines of the log shown above the input line.
    static constexpr int32_t kShownLines = 24;
    static constexpr size_t kMaxInput = kLineUnits - 3;
    // Events waiting for the main thread; a burst beyond it is dropped.
    static constexpr size_t kMaxQueued = 512;
    // The answer shown after a typed line's own lines.
    static constexpr const char16_t* kDoneAnswer = u"ok";
    static constexpr const char16_t* kFailedAnswer = u"failed";

    ConsoleOverlay();
    ~ConsoleOverlay() override;

    // Window thread (or any thread): F1 opens or closes the console, Escape
    // closes it; while it is open every key, text, button and wheel event
    // is queued for the next Update. True when the console took the event.
    bool QueueEvent(const pal::window::Event& event);
    // Main thread: applies the queued events.
    void Update(const xgs::game::UpdateContext& context) override;
    // Main thread, with the back buffer bound: queues the drawing when open.
    void DrawOverlay();

    // Any thread (the trace sink): whether a trace line is the console
    // core's echo of the line being run from the prompt, which the log holds
    // already as typed; true once.
    bool TakeEchoOfSubmitted(std::u16string_view line);

    bool IsOpen() const { return m_active != 0; }
    const std::u16string& Input() const { return m_input; }

    // The text to draw: the newest log lines (at most kShownLines) and the
    // input line with its prompt.
    std::vector<std::u16string> ShownText() const;

private:
    struct Pending {
        bool text = false;
        uint32_t key = 0;
        std::u16string units;
    };
    // Queue lock held: the window's input follows.
    void SetOwned(bool owned);

    mutable pal::os::CriticalSection m_queueLock;
    std::vector<Pending> m_queue;
    // Queue lock: whether the console is open as the window's events decide
    // it (the main thread's m_active follows it in Update).
    bool m_owned = false;
    // m_active as the last Update left it: another change (db_toggle, the
    // end of start-up) is seen in the next one.
    uint8_t m_shownActive = 0;
    std::u16string m_input;
    bool m_wasOpen = false;
    // The echo the core writes for the line run from the prompt, while it
    // runs (empty otherwise).
    mutable pal::os::CriticalSection m_echoLock;
    std::u16string m_echo;
};

// The overlay of the running program (null when none was made).
ConsoleOverlay* GetConsoleOverlay();

}  // namespace devtools
