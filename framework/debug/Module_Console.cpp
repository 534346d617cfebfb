/*
 * Keeps the console log as a ring of fixed-size lines under m_logLock and hands submitted lines to
 * the debug system.
 */
#include "framework/debug/Module_Console.h"

#include <algorithm>
#include <mutex>

namespace xgs::debug {

Module_Console::Module_Console() : System::Module(kName) {}

void Module_Console::AppendLogLine(std::u16string_view text) {
    std::lock_guard guard(m_logLock);
    char16_t* slot = m_lines[(m_start + m_count) % kLogLines];
    size_t units = std::min<size_t>(text.size(), kLineUnits - 1);
    std::copy_n(text.data(), units, slot);
    slot[units] = 0;
    // When full, the slot just written was the oldest line, so the start moves on by one and the
    // count stays.
    if (m_count == kLogLines) {
        m_start = (m_start + 1) % kLogLines;
    } else {
        ++m_count;
    }
}

void Module_Console::ClearLog() {
    std::lock_guard guard(m_logLock);
    m_count = 0;
    // Locks m_logLock again, so the lock must be re-enterable by its holder. A cleared log holds
    // one empty line.
    AppendLogLine(u"");
    m_viewLine = 0;
    m_viewColumn = 0;
}

bool Module_Console::SubmitLine(std::u16string_view line) {
    AppendLogLine(line);
    System* system = System::GetInstance();
    return system && system->ExecuteLine(line);
}

uint64_t Module_Console::LineCount() const {
    std::lock_guard guard(m_logLock);
    return m_count;
}

std::u16string Module_Console::LogLine(uint64_t index) const {
    std::lock_guard guard(m_logLock);
    if (index >= m_count) return {};
    return std::u16string(m_lines[(m_start + index) % kLogLines]);
}

}  // namespace xgs::debug
