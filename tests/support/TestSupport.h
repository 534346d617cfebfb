#pragma once
// Helpers shared by the unit tests: capture of trace lines and a temporary
// folder removed at the end of the test.
#include <functional>
#include <string>
#include <vector>

#include "base/text/DebugPrint.h"

namespace testsupport {

// Collects every trace line while alive; restores the previous sink after.
class TraceCapture {
public:
    TraceCapture();
    ~TraceCapture();
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    std::vector<std::string> Lines() const;
    bool Contains(const std::string& fragment) const;
    void Clear();

private:
    static void OnLine(void* user, const std::string& line);
    void* m_slot = nullptr;  // the sink's user: outlives the capture
    tpk::TraceSinkEntry m_previous;
    std::vector<std::string> m_lines;
};

// Sets an environment variable for the object's lifetime, restoring the
// earlier value (or its absence) afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::string m_old;
    bool m_had = false;
};

// A fresh folder below the system's temporary folder, deleted with its
// contents when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    // Writes a file (creating folders); false on failure.
    bool Write(const std::string& relative, const std::string& bytes) const;
    bool Write(const std::string& relative, const std::vector<unsigned char>& bytes) const;

private:
    std::string m_path;
};

// The calling thread's kernel id, and whether a thread of this process sleeps
// in the kernel (blocked in a wait) right now. Lets a test act once other
// threads have reached the wait it is about, without sleeping itself.
int CurrentThreadId();
bool IsThreadAsleep(int threadId);
// Yields until every thread is asleep; false when that never happens within
// a generous number of looks (a safety net).
bool WaitUntilAsleep(const std::vector<int>& threadIds);

// Runs body(0) ... body(threads - 1) on as many threads, released together
// once every thread is up so that they overlap from the first round; returns
// when all have ended.
void RunTogether(int threads, const std::function<void(int thread)>& body);

}  // namespace testsupport
