#pragma once
// Routes the packed-data readers' trace hook into the engine's trace sink
// and captures the lines for the test's lifetime.
#include "audio_media/formats/FormatTrace.h"
#include "base/text/DebugPrint.h"
#include "tests/support/TestSupport.h"

namespace formatstest {

class FormatTraceCapture : public testsupport::TraceCapture {
public:
    FormatTraceCapture() { m_previous = audio::SetFormatTrace(&Forward); }
    ~FormatTraceCapture() { audio::SetFormatTrace(m_previous); }

private:
    static void Forward(const char* line) { tpk::DebugPrint("%s", line); }
    audio::TraceFn m_previous = nullptr;
};

}  // namespace formatstest
