#pragma once
// Kernel services the engine asks of the operating system: events, recursive
// critical sections, sleeps, the performance counter, user folders, the user
// name and random GUIDs. Linux implementation over POSIX and the C++ library.
// Everything here may be used from any thread.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

namespace pal::os {

// Recursive critical section: several engine paths re-enter their lock on one
// thread. Not copyable.
class CriticalSection {
public:
    CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;
    void Enter() { m_mutex.lock(); }
    bool TryEnter() { return m_mutex.try_lock(); }
    void Leave() { m_mutex.unlock(); }
    // For std::lock_guard / std::unique_lock.
    void lock() { Enter(); }
    void unlock() { Leave(); }
    bool try_lock() { return TryEnter(); }

private:
    std::recursive_mutex m_mutex;
};

// Auto-reset (one waiter released per Set) or manual-reset (stays set until
// Reset) event.
class Event {
public:
    explicit Event(bool manualReset = false, bool initiallySet = false)
        : m_manual(manualReset), m_set(initiallySet) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    void Set();
    void Reset();
    // Waits up to timeoutMs (kInfinite waits forever); true when signalled.
    bool Wait(uint32_t timeoutMs = kInfinite);
    bool IsSet();
    static constexpr uint32_t kInfinite = 0xFFFFFFFFu;

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_manual;
    bool m_set;
};

void SleepMs(uint32_t ms);
void YieldThread();

// Monotonic high-resolution counter in nanoseconds; frequency 1e9.
uint64_t QueryPerformanceCounter();
uint64_t QueryPerformanceFrequency();
// Sleeps until QueryPerformanceCounter() reads `counter` or later (an
// absolute sleep on the same clock, so no time is lost between reading the
// counter and falling asleep); may return early on a signal.
void SleepUntilCounter(uint64_t counter);

// Folders. Tests set VEXARA_USER_ROOT to a temporary folder: Documents, the
// configuration and the data folder are then taken below it.
std::string GetDocumentsFolder();   // XDG_DOCUMENTS_DIR, else ~/Documents
std::string GetConfigFolder();      // XDG_CONFIG_HOME, else ~/.config
std::string GetDataFolder();        // XDG_DATA_HOME, else ~/.local/share
std::string GetExecutableFolder();  // folder of the running program
std::string GetUserName();          // login name, "player" when unknown
// A random GUID as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (version 4).
std::string CreateGuidText();

bool CreateDirectories(const std::string& path);
bool DirectoryExists(const std::string& path);
bool FileExists(const std::string& path);

// Why OpenRegularFile gave no descriptor.
enum class OpenRefusal {
    kNone,
    kMissing,     // nothing there (or a path component missing)
    kNotRegular,  // a folder, a FIFO, a device or a socket
    kFailed,      // there, but the look or the open failed (errno in `error`)
};
// What OpenRegularFile found: the descriptor (close-on-exec, reads blocking
// as usual; the caller closes it) or -1 with the reason and, when something
// was there, its st_mode. Size in bytes.
struct OpenedFile {
    int fd = -1;
    OpenRefusal refusal = OpenRefusal::kNone;
    unsigned mode = 0;
    int64_t size = 0;
    int error = 0;
};
// The words of a trace line for what a refused path held ("a FIFO", "a
// folder", "a device", "a socket"), from its st_mode.
const char* DescribeFileKind(unsigned mode);
// Opens a file that the user or the data folder provides, for reading,
// without ever blocking: only a regular file is taken. A FIFO, a device, a
// socket or a folder named where a file is expected is refused before it is
// opened, and the open itself does not wait for a writer should a FIFO be
// swapped in after that look.
OpenedFile OpenRegularFile(const std::string& path);

}  // namespace pal::os
