/*
 * Turns a fatal signal into a log entry in two stages. InstallCrashHandler checks the path, makes
 * the folder, reserves a stack and registers the signals while the process is healthy.
 * OnFatalSignal then appends the report to the path stored earlier and lets the signal's default
 * action end the process.
 */
#include "platform/os/CrashHandler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace pal::os {

namespace {

// A fixed buffer, so the handler reads the path without touching a std::string or the heap.
char g_logPath[1024];
bool g_installed = false;
// The kernel keeps a pointer into this storage after sigaltstack, so it must not be resized or
// freed while registered.
std::vector<char> g_altStack;
const int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void WriteText(int fd, const char* s) {
    ssize_t unused = ::write(fd, s, std::strlen(s));
    (void)unused;
}

void WriteHex(int fd, unsigned long long v) {
    // Two prefix characters, 16 digits and the terminator make 19 bytes.
    char buf[19] = "0x";
    for (int i = 0; i < 16; ++i) {
        unsigned nibble = static_cast<unsigned>((v >> (60 - 4 * i)) & 0xF);
        // Nibble 0xB becomes 'a' + 11 - 10, which is 'b'.
        buf[2 + i] = static_cast<char>(nibble < 10 ? '0' + nibble : 'a' + nibble - 10);
    }
    buf[18] = 0;
    WriteText(fd, buf);
}

void OnFatalSignal(int sig, siginfo_t* info, void*) {
    int fd = ::open(g_logPath, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd >= 0) {
        WriteText(fd, "vexara crashed: signal ");
        const char* name = strsignal(sig);
        WriteText(fd, name ? name : "?");
        WriteText(fd, " at address ");
        WriteHex(fd, reinterpret_cast<unsigned long long>(info ? info->si_addr : nullptr));
        WriteText(fd, "\nbacktrace:\n");
        void* frames[64];
        int n = backtrace(frames, 64);
        backtrace_symbols_fd(frames, n, fd);
        ::close(fd);
    }
    WriteText(2, "vexara crashed; see the crash log: ");
    WriteText(2, g_logPath);
    WriteText(2, "\n");
    signal(sig, SIG_DFL);
    // The signal is blocked while its handler runs, so this one stays pending and kills the
    // process on return, with the original signal as exit status.
    raise(sig);
}

}  // namespace

bool InstallCrashHandler(const std::string& logPath) {
    // "1" or "no" turns the handler off; unset, empty or "0" leaves it on.
    if (const char* off = std::getenv("VEXARA_NO_CRASH_HANDLER"); off && *off && std::strcmp(off, "0") != 0)
        return false;
    // At most 1023 bytes, which leaves room for the terminator.
    if (logPath.empty() || logPath.size() >= sizeof g_logPath) return false;
    // The log's folder is made now: inside the handler there is no safe way
    // to make it, and a log promised on stderr must be there to read.
    const std::filesystem::path folder = std::filesystem::path(logPath).parent_path();
    std::error_code error;
    if (!folder.empty()) std::filesystem::create_directories(folder, error);
    if (error || (!folder.empty() && !std::filesystem::is_directory(folder, error))) {
        const std::string line = "crash handler: cannot make the crash-log folder " + folder.string() + "\n";
        WriteText(2, line.c_str());
        return false;
    }
    std::strncpy(g_logPath, logPath.c_str(), sizeof g_logPath - 1);
    g_logPath[sizeof g_logPath - 1] = 0;
    // Load the unwinder now: backtrace() may allocate on its first call, which
    // is not safe inside a signal handler.
    void* warm[1];
    backtrace(warm, 1);
    // A later install reuses the stack already registered.
    if (g_altStack.empty()) {
        g_altStack.resize(static_cast<size_t>(SIGSTKSZ) * 4 + 65536);
        stack_t ss{};
        ss.ss_sp = g_altStack.data();
        ss.ss_size = g_altStack.size();
        if (sigaltstack(&ss, nullptr) != 0) return false;
    }
    struct sigaction sa{};
    sa.sa_sigaction = &OnFatalSignal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&sa.sa_mask);
    for (int sig : kSignals)
        if (sigaction(sig, &sa, nullptr) != 0) return false;
    g_installed = true;
    return true;
}

void UninstallCrashHandler() {
    if (!g_installed) return;
    for (int sig : kSignals) signal(sig, SIG_DFL);
    g_installed = false;
}

}  // namespace pal::os
