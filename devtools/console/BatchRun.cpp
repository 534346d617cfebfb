/*
 * Turns a console line that names a batch file into the lines of that file, each handed to
 * System::ExecuteLine. RunBatchFile pushes onto the run active on this thread, or else starts a
 * new run and executes it at once. A run that uses up the time slice is parked in g_pending, and a
 * callback before each frame continues the oldest one until it ends. t_active is how a nested
 * batch line finds its run, and g_host remembers which framework holds the callback, so hooking
 * and unhooking must both keep it up to date.
 */
#include "devtools/console/BatchRun.h"

#include <list>

#include "base/fs/FileReader.h"
#include "base/text/DebugPrint.h"
#include "base/text/Format.h"
#include "base/text/TextConvert.h"
#include "devtools/console/DebugConsoleCommands.h"
#include "framework/app/Application.h"
#include "framework/app/Framework.h"
#include "framework/debug/DebugSystem.h"

namespace devtools {

namespace {

using Clock = std::chrono::steady_clock;

// Set only while Continue is on the stack; null means that a batch line starts a run of its own.
thread_local BatchRun* t_active = nullptr;

// Zero turns yielding off.
std::chrono::milliseconds g_slice{0};
// Runs that yielded, oldest first, and the frame loop that goes on with them.
std::list<std::unique_ptr<BatchRun>> g_pending;
// Null while the callback is not registered.
xgs::Framework* g_host = nullptr;

// Also removes the carriage return that CRLF files leave before each split. A line of blanks only
// comes back empty, which Continue skips.
std::u16string TrimLine(std::u16string_view line) {
    auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    size_t begin = 0, end = line.size();
    while (begin < end && blank(line[begin])) ++begin;
    while (end > begin && blank(line[end - 1])) --end;
    return std::u16string(line.substr(begin, end - begin));
}

// Makes a run the active one for a scope. The destructor covers every return path of Continue and
// puts back the earlier value, not null, so an outer run stays active after an inner one.
class ActiveScope {
public:
    explicit ActiveScope(BatchRun* run) : m_previous(t_active) { t_active = run; }
    ~ActiveScope() { t_active = m_previous; }
    ActiveScope(const ActiveScope&) = delete;
    ActiveScope& operator=(const ActiveScope&) = delete;

private:
    BatchRun* m_previous;
};

void ContinuePending(void*);

void Unhook() {
    // The stored pointer is compared with the live instance before it is used: a framework that
    // has gone is only forgotten, never called.
    if (g_host && g_host == xgs::Framework::GetInstance()) g_host->RemovePreFrameCallback(&ContinuePending, nullptr);
    g_host = nullptr;
}

// Before each frame: one slice of the oldest waiting run.
void ContinuePending(void*) {
    // Goes on to the next run in the same frame when one ends, with a new deadline for each; a run
    // that is still going ends the frame's work.
    while (!g_pending.empty()) {
        BatchRun& run = *g_pending.front();
        if (run.Continue(Clock::now() + g_slice) == BatchRun::State::kRunning) return;
        // The line that started it answered long ago: this is its result.
        tpk::DebugPrint(u"devtools: the batch %ls %ls\n", run.GetPath().c_str(), run.Outcome().c_str());
        // Destroys the run, so the trace above has to come first.
        g_pending.pop_front();
    }
    // With nothing waiting the callback is removed; Park adds it again when needed.
    Unhook();
}

// Keeps a run that yielded for the frames to come. Runs left by a frame loop
// that has gone (a second program in one process) are dropped first.
void Park(std::unique_ptr<BatchRun> run, xgs::Framework& host) {
    if (g_host != &host) {
        // Has to come before g_host is set, because it ends in Unhook, which clears g_host.
        DropPendingBatchRuns();
        host.AddPreFrameCallback(&ContinuePending, nullptr);
        g_host = &host;
    }
    tpk::DebugPrint(u"devtools: the batch %ls goes on over the next frames (%llu lines run)\n", run->GetPath().c_str(),
                    static_cast<unsigned long long>(run->GetLineCount()));
    g_pending.push_back(std::move(run));
}

}  // namespace

// Counts as read only if the reader could be created, started and then polled with a result of 0.
// The reader is deleted on success and failure alike.
bool ReadBatchBytes(const std::u16string& path, tpk::ut::Buffer<uint8_t>& bytes) {
    bool read = false;
    if (tpk::fs::ByteFileReader* reader = tpk::fs::CreateFileReader()) {
        const tpk::fs::PathKey key(path);
        read = reader->Start(&bytes, key.Text()) && reader->Poll(0) == 0;
        delete reader;
    }
    return read;
}

// Reads the whole file and discards the bytes, so the answer comes from the same path that Push
// uses.
bool BatchFileReadable(const std::u16string& name) {
    tpk::ut::Buffer<uint8_t> bytes;
    return ReadBatchBytes(std::u16string(kBatchFolder) + name, bytes);
}

std::u16string DecodeBatch(const tpk::ut::Buffer<uint8_t>& bytes) {
    // An empty buffer has no element 0 to take the address of. Each test below checks the size
    // first, so the null pointer is never read.
    const uint8_t* data = bytes.Count() ? &bytes[0] : nullptr;
    const size_t size = static_cast<size_t>(bytes.Count());
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF)
        return tpk::ut::ch::ShiftJisToUtf16(std::string_view(reinterpret_cast<const char*>(data) + 3, size - 3));
    if (size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF))) {
        const bool little = data[0] == 0xFF;
        std::u16string text;
        text.reserve((size - 2) / 2);
        // Two bytes make one unit: FF FE 41 00 gives 0x41 and so does FE FF 00 41. The i + 1 bound
        // drops an odd last byte.
        for (size_t i = 2; i + 1 < size; i += 2)
            text.push_back(little ? static_cast<char16_t>(data[i] | (data[i + 1] << 8))
                                  : static_cast<char16_t>((data[i] << 8) | data[i + 1]));
        return text;
    }
    return tpk::ut::ch::ShiftJisToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
}

bool BatchRun::Push(const std::u16string& name, const std::u16string& line) {
    // Checked before the file is read; a batch that calls itself ends here instead of nesting
    // without limit.
    if (m_files.size() >= static_cast<size_t>(xgs::debug::System::kMaxFileHandlerDepth)) {
        tpk::DebugPrint(u"System::ExecuteLine( batch nesting over %d : %ls)\n", xgs::debug::System::kMaxFileHandlerDepth,
                        line.c_str());
        return false;
    }
    File file;
    file.path = std::u16string(kBatchFolder) + name;
    // Looking up a new path inserts a null entry, which is filled below or erased when the read
    // fails.
    std::shared_ptr<const std::u16string>& text = m_read[file.path];
    if (!text) {
        tpk::ut::Buffer<uint8_t> bytes;
        if (!ReadBatchBytes(file.path, bytes)) {
            // Erasing leaves `text` dangling, so nothing may use it between here and the return.
            m_read.erase(file.path);
            tpk::DebugPrint(u"file open error. (%ls)\n", file.path.c_str());
            return false;
        }
        text = std::make_shared<const std::u16string>(DecodeBatch(bytes));
    }
    // The text is shared and the position is not: a file that is open on two levels has one text
    // and two places in it.
    file.text = text;
    if (m_files.empty() && m_firstPath.empty()) m_firstPath = file.path;
    // May move the stack's storage, which invalidates any File reference that Continue holds.
    m_files.push_back(std::move(file));
    return true;
}

BatchRun::State BatchRun::Continue(Clock::time_point until) {
    if (m_state != State::kRunning) return m_state;
    ActiveScope scope(this);
    xgs::debug::System* system = xgs::debug::System::GetInstance();
    // The largest time point stands for no deadline; the clock is then never read.
    const bool timed = until != Clock::time_point::max();
    bool ranOne = false;
    while (!m_files.empty()) {
        // Looked up anew on each turn, because the line before may have pushed a file that now
        // goes first.
        File& file = m_files.back();
        const std::u16string& text = *file.text;
        // Greater than, not equal: the step past a line end is end + 1, so "ab" without a newline
        // finishes at 3 with a size of 2. "ab\n" stops at 3 with a size of 3 and yields one more,
        // empty line first.
        if (file.next > text.size()) {
            m_files.pop_back();
            continue;
        }
        size_t end = text.find(u'\n', file.next);
        if (end == std::u16string::npos) end = text.size();
        const std::u16string line = TrimLine(std::u16string_view(text).substr(file.next, end - file.next));
        ++file.lineNumber;
        // Comments cost a run nothing: a file of them cannot reach the bound.
        if (line.empty() || xgs::debug::System::IsCommentLine(line)) {
            file.next = end + 1;
            continue;
        }
        // A run whose last line is done has ended, whatever the time.
        if (ranOne && timed && Clock::now() >= until) {
            // The position has not moved yet, so the same line is taken again next time; its
            // number is given back to keep it from being counted twice.
            --file.lineNumber;
            return m_state;
        }
        // Moved on before the line runs, so that a file it pushes returns to the line after it.
        file.next = end + 1;
        if (m_lines >= kMaxLines) {
            tpk::DebugPrint(u"devtools: the batch %ls ran %llu lines, the most one run may; stopped\n",
                            m_firstPath.c_str(), static_cast<unsigned long long>(kMaxLines));
            Fail();
            return m_state;
        }
        if (xgs::IsProgramCloseRequested()) {
            Abandon("the program is closing");
            return m_state;
        }
        ++m_lines;
        ranOne = true;
        const std::u16string path = file.path;
        const uint64_t number = file.lineNumber;
        // The line may push a file: `file` is not used past this point.
        if (!system || !system->ExecuteLine(line)) {
            m_failedLine = line;
            m_failedPath = path;
            m_failedNumber = number;
            Fail();
            return m_state;
        }
    }
    // The texts are not needed once the run has ended.
    m_read.clear();
    m_state = State::kSucceeded;
    return m_state;
}

// Only ends the run. A caller that knows the failing line stores it beforehand; for the line limit
// it stays empty, which Outcome relies on.
void BatchRun::Fail() {
    for (auto it = m_files.rbegin(); it != m_files.rend(); ++it)
        tpk::DebugPrint(u"バッチファイルの記述にエラーがあります。(%ls)\n", it->path.c_str());
    m_files.clear();
    m_read.clear();
    m_state = State::kFailed;
}

void BatchRun::Abandon(const char* why) {
    // A run that has already ended keeps its result.
    if (m_state != State::kRunning) return;
    tpk::DebugPrint(u"devtools: the batch %ls stopped after %llu lines: %hs\n", m_firstPath.c_str(),
                    static_cast<unsigned long long>(m_lines), why);
    m_files.clear();
    m_read.clear();
    m_state = State::kFailed;
}

const std::u16string& BatchRun::GetPath() const { return m_firstPath; }

std::u16string BatchRun::Outcome() const {
    const auto lines = static_cast<unsigned long long>(m_lines);
    switch (m_state) {
    case State::kRunning: return {};
    case State::kSucceeded: return tpk::FormatWideString(u"is done after %llu lines", lines);
    case State::kFailed: break;
    }
    // Blank lines are never executed, so an empty text here means that no line failed: the run hit
    // the limit or was abandoned.
    if (m_failedLine.empty()) return tpk::FormatWideString(u"stopped after %llu lines", lines);
    return tpk::FormatWideString(u"failed at %ls line %llu (%ls) after %llu lines", m_failedPath.c_str(),
                                 static_cast<unsigned long long>(m_failedNumber), m_failedLine.c_str(), lines);
}

BatchRun* BatchRun::Active() { return t_active; }

void SetBatchTimeSlice(std::chrono::milliseconds slice) {
    // A negative slice becomes zero, so -5 ms turns yielding off.
    g_slice = slice < std::chrono::milliseconds::zero() ? std::chrono::milliseconds::zero() : slice;
}

size_t PendingBatchRuns() { return g_pending.size(); }

void DropPendingBatchRuns() {
    // Each run is traced as stopped before the list destroys it.
    for (auto& run : g_pending) run->Abandon("the frame loop has ended");
    g_pending.clear();
    Unhook();
}

}  // namespace devtools

bool RunBatchFile(const tpk::ut::Buffer<std::u16string>& words, const std::u16string& line) {
    if (words.Empty()) return false;
    // The pushed file is only queued here; its lines run when control is back in the active run's
    // loop, so true means that it could be opened, not that it succeeded.
    if (devtools::BatchRun* active = devtools::BatchRun::Active()) return active->Push(words[0], line);
    auto run = std::make_unique<devtools::BatchRun>();
    if (!run->Push(words[0], line)) return false;
    // Only a frame loop can go on with a run that yields.
    xgs::Framework* host = xgs::Framework::GetInstance();
    // Without a host the deadline is the largest time point, so Continue cannot come back still
    // running and the dereference of host below is reached only when it is not null.
    const bool mayYield = devtools::g_slice > std::chrono::milliseconds::zero() && host;
    const auto until = mayYield ? devtools::Clock::now() + devtools::g_slice : devtools::Clock::time_point::max();
    const devtools::BatchRun::State state = run->Continue(until);
    if (state == devtools::BatchRun::State::kRunning) {
        devtools::Park(std::move(run), *host);
        return true;
    }
    return state == devtools::BatchRun::State::kSucceeded;
}
