/*
 * Gives format tests recording ends for the trace hook and the kit message handler, plus sound
 * files held in memory. Each capture installs its handler on construction and puts the previous
 * one back on destruction, so nested captures must end in reverse order. Kit messages are kept in
 * static storage because the handler is a plain function with no object behind it.
 */
#pragma once
// Routes the packed-data readers' trace hook into the engine's trace sink
// and captures the lines for the test's lifetime.
#include "formats/FormatTrace.h"
#include "base/text/DebugPrint.h"
#include "tests/support/TestSupport.h"

namespace formatstest {

class FormatTraceCapture : public testsupport::TraceCapture {
public:
    // The base class is complete before the hook is set and still whole when the hook is removed,
    // so no line arrives without it.
    FormatTraceCapture() { m_previous = audio::SetFormatTrace(&Forward); }
    ~FormatTraceCapture() { audio::SetFormatTrace(m_previous); }

private:
    static void Forward(const char* line) { tpk::DebugPrint("%s", line); }
    audio::TraceFn m_previous = nullptr;
};

}  // namespace formatstest

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "formats/KitMessage.h"
#include "formats/WaveBank.h"

namespace formatstest {

// Collects the sound kit's coded messages while alive.
class KitMessageCapture {
public:
    KitMessageCapture() {
        // The list is shared by all instances: building a second capture empties what the first
        // one gathered.
        s_messages.clear();
        m_previous = audio::SetKitMessageHandler(&OnMessage);
    }
    ~KitMessageCapture() { audio::SetKitMessageHandler(m_previous); }
    const std::vector<std::string>& Messages() const { return s_messages; }
    bool Has(const std::string& fragment) const {
        return std::any_of(s_messages.begin(), s_messages.end(),
                           [&](const std::string& m) { return m.find(fragment) != std::string::npos; });
    }
    void Clear() { s_messages.clear(); }

private:
    static void OnMessage(const char* text, uint32_t, uint32_t) { s_messages.emplace_back(text); }
    static inline std::vector<std::string> s_messages;
    audio::KitMessageFn m_previous = nullptr;
};

// Files by path, in memory.
class FakeSoundFiles final : public audio::SoundFileAccess {
public:
    std::map<std::string, std::vector<uint8_t>> files;
    int reads = 0;

    int64_t FileSize(const char* path) override {
        auto it = files.find(path ? path : "");
        return it == files.end() ? -1 : static_cast<int64_t>(it->second.size());
    }
    // Clips a read to the end of the file: with 10 bytes, offset 8 and size 4 give 2, offset 10
    // gives 0 and offset 11 gives -1. Failed reads are counted too.
    int64_t ReadFile(const char* path, uint64_t offset, void* buffer, size_t size) override {
        ++reads;
        auto it = files.find(path ? path : "");
        if (it == files.end() || offset > it->second.size()) return -1;
        const size_t n = std::min<size_t>(size, it->second.size() - static_cast<size_t>(offset));
        std::memcpy(buffer, it->second.data() + offset, n);
        return static_cast<int64_t>(n);
    }
};

}  // namespace formatstest
