#pragma once
// The game program started as a child process by a program test: its path
// beside the test binary, the start itself with changed environment, and
// reading what it writes.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace programtest {

// Starts a process with argv in dir. Each env entry "NAME=value" is added to
// (or replaces) ours, a bare "NAME" removes it. Its stdout and stderr go to
// outFd when it is not -1 (else nowhere); keepFd stays open in it.
inline pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& dir,
                   int outFd, int keepFd = -1) {
    auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const std::string& mine : env) replaced = replaced || nameOf(entry) == nameOf(mine);
        if (!replaced) environment.push_back(entry);
    }
    for (const std::string& mine : env) {
        if (mine.find('=') != std::string::npos) environment.push_back(mine);
    }
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    if (!dir.empty() && ::chdir(dir.c_str()) != 0) ::_exit(126);
    if (outFd >= 0) {
        ::dup2(outFd, 1);
        ::dup2(outFd, 2);
    } else {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
    }
    if (keepFd >= 0) ::fcntl(keepFd, F_SETFD, 0);
    ::execve(args[0], args.data(), envp.data());
    ::execvpe(args[0], args.data(), envp.data());
    ::_exit(127);
}

// Reads what arrives on fd into text until `until` appears (or, with an empty
// `until`, until the end of the stream); false when the bound passes first.
inline bool ReadUntil(int fd, const std::string& until, int boundMs, std::string* text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    for (;;) {
        if (!until.empty() && text->find(until) != std::string::npos) return true;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return until.empty();
        text->append(buffer, static_cast<size_t>(n));
    }
}

// The game program, found from this test binary's folder.
inline std::string ProgramPath() {
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n <= 0) return VEXARA_PROGRAM_FROM_TEST;
    std::string path(self, static_cast<size_t>(n));
    return path.substr(0, path.rfind('/') + 1) + VEXARA_PROGRAM_FROM_TEST;
}

}  // namespace programtest
