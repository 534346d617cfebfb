#pragma once
// One run of a console batch file and of every batch file its lines call:
// the files are kept on a stack (a ".bat" line pushes the named file, which
// runs to its end before its caller's next line), so a run holds no native
// stack per level and can stop between any two lines and go on later.
//
// Each file is read once per run, however often its lines call it.
//
// Bounds, because batch files come from the archives: at most
// xgs::debug::System::kMaxFileHandlerDepth files deep, at most kMaxLines
// lines run in one run (a file that calls the next one twice on each of 15
// levels already runs 32,767 lines; comment lines are skipped and do not
// count), and a run stops between two lines once the program is asked to
// close. The first failing line stops the whole run, each open file tracing
// the batch error with its path, innermost first.
//
// A run that takes longer than the batch time slice, while a frame loop
// exists to go on with it, yields: the console line that started it succeeds
// at once and the rest runs in slices before the next frames (the slice is 0,
// "run to the end", unless the program sets it); when its last line has run
// it traces one line with its end (Outcome). Main thread only.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/handles/Buffer.h"

namespace devtools {

// Bytes of a batch file as wide text by their first bytes: EF BB BF, then
// Shift-JIS; FF FE or FE FF, UTF-16 in that byte order (an odd last byte is
// dropped); anything else Shift-JIS.
std::u16string DecodeBatch(const tpk::ut::Buffer<uint8_t>& bytes);

// The whole file at a virtual path; false when it cannot be read.
bool ReadBatchBytes(const std::u16string& path, tpk::ut::Buffer<uint8_t>& bytes);
// Whether "app:/bat/<name>" can be read.
bool BatchFileReadable(const std::u16string& name);

class BatchRun {
public:
    // Lines one run may execute, nested files included (comment lines are
    // not executed).
    static constexpr uint64_t kMaxLines = 100000;

    enum class State { kRunning, kSucceeded, kFailed };

    // Reads "app:/bat/<name>" and makes it the innermost file of the run;
    // false (traced) when it cannot be read or the run is as deep as allowed.
    // line is the console line that named the file, for the traces.
    bool Push(const std::u16string& name, const std::u16string& line);
    // Runs lines until the run ends or, after at least one line, the time
    // passes `until`.
    State Continue(std::chrono::steady_clock::time_point until);
    // Ends a run that will not go on (the program closes), tracing where.
    void Abandon(const char* why);

    State GetState() const { return m_state; }
    uint64_t GetLineCount() const { return m_lines; }
    const std::u16string& GetPath() const;
    // How the run ended, for its trace: "is done after N lines", "failed at
    // FILE line L (TEXT) after N lines" for the line that failed, or
    // "stopped after N lines" for a run ended from outside; empty while it
    // runs.
    std::u16string Outcome() const;

    // The run whose line is executing on this thread, if any: a ".bat" line
    // inside a run pushes onto it instead of starting a run of its own.
    static BatchRun* Active();

private:
    struct File {
        std::u16string path;
        std::shared_ptr<const std::u16string> text;
        size_t next = 0;
        // Lines of the file taken so far (1 for the first), blank ones too.
        uint64_t lineNumber = 0;
    };

    // Traces the batch error for every open file, innermost first.
    void Fail();

    std::vector<File> m_files;
    // Each file is read once a run: a batch that calls the same files again
    // and again reads them from here.
    std::map<std::u16string, std::shared_ptr<const std::u16string>> m_read;
    uint64_t m_lines = 0;
    State m_state = State::kRunning;
    std::u16string m_firstPath;
    // The line that failed the run, its file and its number there.
    std::u16string m_failedLine;
    std::u16string m_failedPath;
    uint64_t m_failedNumber = 0;
};

// The time a batch run may take before it yields to the frame loop; zero
// (the default) runs every batch to its end before the line that started it
// returns. The program sets it; tests that need a batch's effects at once
// leave it alone.
void SetBatchTimeSlice(std::chrono::milliseconds slice);

// Batch runs waiting for the next frame (0 when none).
size_t PendingBatchRuns();
// Drops the waiting runs (traced); the developer tools' teardown calls it.
void DropPendingBatchRuns();

}  // namespace devtools
