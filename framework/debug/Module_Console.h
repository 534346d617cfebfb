#pragma once
// The console module ("xgs_console"): keeps the last 128 console lines (208
// UTF-16 units each, the last one the terminator) and runs lines typed into
// it. The log is guarded by the module's own lock, so trace lines may be
// appended from any thread; lines are executed on the main thread. Owned by
// the debug system through a shared handle.
#include <cstdint>
#include <string_view>

#include "framework/debug/DebugSystem.h"
#include "platform/os/Os.h"

namespace xgs::debug {

class Module_Console : public System::Module {
public:
    static constexpr int32_t kLogLines = 128;
    static constexpr int32_t kLineUnits = 208;
    static constexpr const char16_t* kName = u"xgs_console";

    Module_Console();

    // Writes a line after the newest one, dropping the oldest when the log is
    // full. Longer text is cut to 207 units.
    void AppendLogLine(std::u16string_view text);
    // Empties the log down to one empty line and resets the view.
    void ClearLog();
    // Echoes the line into the log and runs it on the debug system; false
    // when there is no debug system or the line failed.
    bool SubmitLine(std::u16string_view line);

    uint64_t LineCount() const;
    // Line i counted from the oldest kept line; empty outside the log.
    std::u16string LogLine(uint64_t index) const;

private:
    char16_t m_lines[kLogLines][kLineUnits] = {};
    uint64_t m_count = 0;
    uint64_t m_start = 0;
    // First shown line and horizontal offset of the on-screen view.
    uint64_t m_viewLine = 0;
    int32_t m_viewColumn = 0;
    mutable pal::os::CriticalSection m_logLock;
};

}  // namespace xgs::debug
