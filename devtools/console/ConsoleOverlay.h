#pragma once
// The on-screen developer console: the "xgs_console" debug module with a
// text line typed through the window's text input, shown over the frame with
// the debug system's 18-pixel font. F1 opens and closes it (so does
// "db_toggle xgs_console"); Return runs the typed line, BackSpace deletes,
// Escape closes. Every trace line is also appended to its 128-line log.
//
// Made and owned by the debug system through a shared handle (created at the
// developer-console step). Window events arrive on the window thread and are
// queued under the overlay's lock; the main thread applies them in Update and
// queues the drawing on the render thread in DrawOverlay. Pixels.
#include <cstdint>
#include <string>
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

    ConsoleOverlay();
    ~ConsoleOverlay() override;

    // Window thread (or any thread): queues the event for the next Update.
    void QueueEvent(const pal::window::Event& event);
    // Main thread: applies the queued events.
    void Update(const xgs::game::UpdateContext& context) override;
    // Main thread, with the back buffer bound: queues the drawing when open.
    void DrawOverlay();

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
    mutable pal::os::CriticalSection m_queueLock;
    std::vector<Pending> m_queue;
    std::u16string m_input;
    bool m_wasOpen = false;
};

// The overlay of the running program (null when none was made).
ConsoleOverlay* GetConsoleOverlay();

}  // namespace devtools
