/*
 * Builds a waitable event from a mutex and a condition variable, reads and sleeps on the monotonic
 * clock, finds per-user folders and opens files for reading. The Documents, configuration and data
 * getters share one order of preference: the VEXARA_USER_ROOT override, then the XDG variable,
 * then the home folder. OpenRegularFile checks the path before the open and the descriptor after
 * it, and reports a refusal in its result.
 */
#include "platform/os/Os.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

namespace pal::os {

void Event::Set() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_set = true;
    // With manual reset the flag stays set, so every waiter can pass; with auto-reset just one can
    // consume it, so waking more would be wasted.
    if (m_manual) m_cv.notify_all();
    else m_cv.notify_one();
}

void Event::Reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_set = false;
}

bool Event::IsSet() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_set;
}

// The predicate is tested before sleeping and after each wake-up, so a Set made before the call is
// not lost and a spurious wake-up does not count. A time-out of 0 therefore polls the event.
bool Event::Wait(uint32_t timeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    auto ready = [this] { return m_set; };
    if (timeoutMs == kInfinite) {
        m_cv.wait(lock, ready);
    } else if (!m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) {
        return false;
    }
    // Still under the lock, so one Set of an auto-reset event lets exactly one waiter through.
    if (!m_manual) m_set = false;
    return true;
}

void SleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
void YieldThread() { std::this_thread::yield(); }

uint64_t QueryPerformanceCounter() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

uint64_t QueryPerformanceFrequency() { return 1000000000ull; }

void SleepUntilCounter(uint64_t counter) {
    // Splits nanoseconds into seconds and remainder: 2500000000 becomes 2 s and 500000000 ns.
    const timespec ts{static_cast<time_t>(counter / 1000000000ull), static_cast<long>(counter % 1000000000ull)};
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
}

namespace {
// An empty variable counts as unset. The password database serves processes started without HOME,
// and the current folder is the last resort.
std::string HomeFolder() {
    if (const char* root = std::getenv("VEXARA_USER_ROOT"); root && *root) return root;
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return ".";
}
}  // namespace

std::string GetDocumentsFolder() {
    // Tested before the XDG variable, so a user's own XDG setting cannot lead a test out of its
    // temporary root.
    if (const char* root = std::getenv("VEXARA_USER_ROOT"); root && *root) return std::string(root) + "/Documents";
    if (const char* d = std::getenv("XDG_DOCUMENTS_DIR"); d && *d) return d;
    return HomeFolder() + "/Documents";
}

std::string GetConfigFolder() {
    if (const char* root = std::getenv("VEXARA_USER_ROOT"); root && *root) return std::string(root) + "/.config";
    if (const char* d = std::getenv("XDG_CONFIG_HOME"); d && *d) return d;
    return HomeFolder() + "/.config";
}

std::string GetDataFolder() {
    if (const char* root = std::getenv("VEXARA_USER_ROOT"); root && *root) return std::string(root) + "/.local/share";
    if (const char* d = std::getenv("XDG_DATA_HOME"); d && *d) return d;
    return HomeFolder() + "/.local/share";
}

std::string GetExecutableFolder() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return ".";
    return p.parent_path().string();
}

std::string GetUserName() {
    if (passwd* pw = getpwuid(getuid()); pw && pw->pw_name && *pw->pw_name) return pw->pw_name;
    if (const char* u = std::getenv("USER"); u && *u) return u;
    return "player";
}

std::string CreateGuidText() {
    std::random_device rd;
    uint8_t b[16];
    for (int i = 0; i < 16; i += 4) {
        uint32_t r = rd();
        // Each 32-bit draw fills four bytes, lowest byte first, so four draws fill the array.
        for (int k = 0; k < 4; ++k) b[i + k] = static_cast<uint8_t>(r >> (8 * k));
    }
    // The high nibble becomes 4, the version: 0xA7 turns into 0x47.
    b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);
    // The top two bits become 10, the RFC 4122 variant: 0xFF turns into 0xBF.
    b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return buf;
}

bool CreateDirectories(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    // The result is whether the folder exists afterwards, so one that was already there counts as
    // success.
    return DirectoryExists(path);
}

bool DirectoryExists(const std::string& path) {
    struct stat st;
    // stat follows symbolic links, so a link to a folder passes.
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

const char* DescribeFileKind(unsigned mode) {
    if (S_ISREG(mode)) return "a regular file";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

OpenedFile OpenRegularFile(const std::string& path) {
    OpenedFile out;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        // ENOTDIR means a component before the last is not a folder, so the file cannot exist
        // either.
        out.refusal = errno == ENOENT || errno == ENOTDIR ? OpenRefusal::kMissing : OpenRefusal::kFailed;
        out.error = errno;
        return out;
    }
    // Kept even when the path is refused, so the caller can name what was there through
    // DescribeFileKind.
    out.mode = static_cast<unsigned>(st.st_mode);
    if (!S_ISREG(st.st_mode)) {
        out.refusal = OpenRefusal::kNotRegular;
        return out;
    }
    // Non-blocking, so that a FIFO swapped in after the look above is not
    // waited on; the look at what was opened then refuses it.
    int fd;
    do {
        // O_NOCTTY keeps a terminal from becoming the controlling one, and O_CLOEXEC keeps the
        // descriptor from child programs.
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        out.refusal = errno == ENOENT ? OpenRefusal::kMissing : OpenRefusal::kFailed;
        out.error = errno;
        return out;
    }
    // Asks about the descriptor, not the path, so the answer holds for what was really opened,
    // even if the name now points elsewhere.
    if (::fstat(fd, &st) != 0) {
        out.refusal = OpenRefusal::kFailed;
        out.error = errno;
        ::close(fd);
        return out;
    }
    out.mode = static_cast<unsigned>(st.st_mode);
    if (!S_ISREG(st.st_mode)) {
        out.refusal = OpenRefusal::kNotRegular;
        ::close(fd);
        return out;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    // The flag was needed for the open alone; clearing it gives the caller ordinary blocking
    // reads.
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    out.fd = fd;
    // Taken from the second look, so it belongs to the opened file and not to one it may have
    // replaced.
    out.size = static_cast<int64_t>(st.st_size);
    return out;
}

}  // namespace pal::os
