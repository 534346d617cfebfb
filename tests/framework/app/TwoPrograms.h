#pragma once
// Two (or more) game programs run as child processes in one folder of sample
// data, each with a batch file, a store identity and a log of its own, as two
// players on one machine would run them: the fixture starts and ends them
// (killed at the end of a failed test), the helpers wait for lines of their
// logs with a generous bound and no fixed sleeps. Loopback only: the first
// program binds a port the system picks, the second is told it.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/framework/app/ChildProgram.h"
#include "tests/support/TestSupport.h"

namespace programtest {

// Safety nets only: a start-up under the sanitizers takes seconds.
inline constexpr int kStoreStartBoundMs = 180000;
inline constexpr int kStoreEndBoundMs = 60000;

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// What each log held at the last look. A program only adds to its log, so a
// look reads the bytes added since the one before: the test's waits poll
// every 20 ms, and a program tracing its objects every frame writes a log
// of megabytes, read whole at each look before.
inline std::map<std::string, std::string>& LogsRead() {
    static std::map<std::string, std::string> logs;
    return logs;
}

// The whole log as it is now (what was read before and what was added since).
inline const std::string& ReadLog(const std::string& path) {
    std::string& text = LogsRead()[path];
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    struct stat info {};
    // A log shorter than what was read is another file: read it from the start.
    if (::fstat(fd, &info) == 0 && static_cast<size_t>(info.st_size) < text.size()) text.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof(buffer), static_cast<off_t>(text.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return text;
}

// Counts the lines of a growing text that `counts` accepts, looking at each
// line once however often it is called (a text that is not the one seen
// before, being shorter, is counted from its start). A last line without its
// end is counted each time, as a line of its own.
class LineCounter {
public:
    explicit LineCounter(std::function<bool(std::string_view)> counts) : m_counts(std::move(counts)) {}

    size_t operator()(const std::string& text) {
        if (text.size() < m_scanned) m_scanned = m_count = 0;
        for (size_t end = text.find('\n', m_scanned); end != std::string::npos; end = text.find('\n', m_scanned)) {
            if (m_counts(std::string_view(text).substr(m_scanned, end - m_scanned))) ++m_count;
            m_scanned = end + 1;
        }
        const bool tail = m_scanned < text.size() && m_counts(std::string_view(text).substr(m_scanned));
        return m_count + (tail ? 1 : 0);
    }

private:
    std::function<bool(std::string_view)> m_counts;
    size_t m_scanned = 0;
    size_t m_count = 0;
};

// Reads the program's log into `text` until `done(text)` holds, the program
// ends or the bound runs out; `whole` keeps only whole lines (a program
// writes its trace while the test reads it). `done` is asked again only
// when the text has grown.
template <class Done>
bool WaitForLog(const std::string& log, pid_t pid, std::string* text, bool whole, Done done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStoreStartBoundMs);
    size_t asked = std::string::npos;
    for (;;) {
        const std::string& all = ReadLog(log);
        const size_t lineEnd = all.rfind('\n');
        const size_t size = !whole ? all.size() : lineEnd == std::string::npos ? 0 : lineEnd + 1;
        if (size != asked) {
            text->assign(all, 0, size);
            asked = size;
            if (done(*text)) return true;
        }
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            *text = ReadLog(log);
            return whole && done(*text);
        }
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Waits until the program's log holds the fragment; the log's text then.
inline bool WaitForText(const std::string& log, const std::string& fragment, pid_t pid, std::string* text) {
    // Each look searches only what was added, with the fragment's length
    // less one before it (a fragment cut by the end of the last look).
    size_t from = 0;
    return WaitForLog(log, pid, text, false, [&fragment, &from](const std::string& t) {
        if (t.size() < from) from = 0;
        if (t.find(fragment, from) != std::string::npos) return true;
        from = t.size() >= fragment.size() ? t.size() - fragment.size() + 1 : 0;
        return false;
    });
}

// The rest of the line after the fragment's first appearance.
inline std::string After(const std::string& text, const std::string& fragment) {
    const size_t at = text.find(fragment);
    if (at == std::string::npos) return {};
    const size_t begin = at + fragment.size();
    return text.substr(begin, text.find('\n', begin) - begin);
}

// The last `count` lines of a program's log without its object traces (the
// loads and releases of textures, materials and files, hundreds at an end):
// what a failure message shows first, as a sanitizer's report or the last
// step before a crash sits at the log's end and a long message is cut.
inline std::string LogTail(const std::string& text, size_t count = 60) {
    static constexpr std::string_view kObjectTraces[] = {"TextureFile(", "Material(", "FileBufferCacheBase(",
                                                         "ResourceManager::AddResource"};
    std::vector<std::string_view> kept;
    std::string_view rest(text);
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (std::none_of(std::begin(kObjectTraces), std::end(kObjectTraces),
                         [&](std::string_view t) { return line.starts_with(t); }))
            kept.push_back(line);
    }
    std::string tail;
    for (size_t i = kept.size() > count ? kept.size() - count : 0; i < kept.size(); ++i) tail.append(kept[i]).append("\n");
    return tail;
}

class TwoProgramTest : public ::testing::Test {
protected:
    void TearDown() override {
        // A failed test shows every program's whole log: the line one side
        // never printed often follows from what the other side did.
        if (HasFailure()) {
            for (const std::string& log : m_logs)
                std::cout << "---- " << log << " ----\n" << ReadText(log) << "---- end of " << log << " ----\n";
        }
        for (pid_t& pid : m_programs) {
            if (pid <= 0) continue;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            pid = 0;
        }
        for (const std::string& log : m_logs) LogsRead().erase(log);
    }

    // Starts the program in the data folder with a batch file (none when
    // empty: the game flow from its start) and a store identity; its output
    // goes to a log file of its own.
    // `extra` adds variables ("NAME=value") to the program's environment, or
    // replaces the fixture's own (VEXARA_GPU=gl-offscreen for a program
    // whose pictures are looked at).
    pid_t Start(int index, const std::string& batch, const std::string& hosts,
                const std::vector<std::string>& extra = {}) {
        const std::string log = m_dir.File("program" + std::to_string(index) + ".log");
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        EXPECT_GE(out, 0);
        std::vector<std::string> env = {"DISPLAY", "WAYLAND_DISPLAY", "VEXARA_GPU=null", "VEXARA_AUDIO=null", "VEXARA_TRACE=1",
             "VEXARA_NO_CRASH_HANDLER=1", "VEXARA_USER_ROOT=" + m_dir.File("user" + std::to_string(index)),
             "VEXARA_STORE_USER_ID=" + std::to_string(index), "VEXARA_STORE_PORT=0", "VEXARA_STORE_HOSTS=" + hosts,
             "VEXARA_STORE_WAIT_MS=60000"};
        auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
        for (const std::string& mine : extra)
            env.erase(std::remove_if(env.begin(), env.end(),
                                     [&](const std::string& entry) { return nameOf(entry) == nameOf(mine); }),
                      env.end());
        env.insert(env.end(), extra.begin(), extra.end());
        std::vector<std::string> argv = {ProgramPath()};
        if (!batch.empty()) argv.insert(argv.end(), {"-batch", batch});
        const pid_t pid = Spawn(argv, env, m_dir.File("data"), out);
        ::close(out);
        m_programs.push_back(pid);
        m_logs.push_back(log);
        return pid;
    }

    // SIGTERM, then the exit status (-1 when it did not end in time).
    static int End(pid_t& pid) {
        ::kill(pid, SIGTERM);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStoreEndBoundMs);
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                pid = 0;
                return status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

    // Ends every program in order; each must exit with 0. A program the
    // test has ended itself (its pid set to 0) is left out.
    void EndAll() {
        for (size_t i = 0; i < m_programs.size(); ++i) {
            if (m_programs[i] <= 0) continue;
            SCOPED_TRACE(m_logs[i]);
            const int status = End(m_programs[i]);
            ASSERT_NE(status, -1) << "the program did not end";
            // The whole logs follow from TearDown.
            ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status)
                                           << "; the last lines of its log:\n" << LogTail(ReadText(m_logs[i]));
            EXPECT_EQ(WEXITSTATUS(status), 0) << "the last lines of its log:\n" << LogTail(ReadText(m_logs[i]));
        }
    }

    testsupport::TempDir m_dir;
    std::vector<pid_t> m_programs;
    std::vector<std::string> m_logs;
};

// The simulation step a trace line gives after the fragment's first
// appearance ("... step N"), -1 without it.
inline int StepAfter(const std::string& text, const std::string& fragment) {
    const std::string rest = After(text, fragment);
    const size_t at = rest.find("step ");
    return at == std::string::npos ? -1 : std::atoi(rest.c_str() + at + 5);
}

// The lines of the text that start with the fragment, in order.
inline std::vector<std::string> LinesStarting(const std::string& text, const std::string& fragment) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(fragment, 0) == 0) lines.push_back(line);
    return lines;
}

// Waits until the log holds `count` whole lines that start with the
// fragment: the first such line says nothing of the later ones.
inline bool WaitForLines(const std::string& log, const std::string& fragment, size_t count, pid_t pid, std::string* text) {
    LineCounter lines([&fragment](std::string_view line) { return line.substr(0, fragment.size()) == fragment; });
    return WaitForLog(log, pid, text, true, [&](const std::string& t) { return lines(t) >= count; });
}

// Whether the line is a members' line of a room chat log.
inline bool IsChatMemberLine(std::string_view line) {
    return line.substr(0, 11) == "chat_log : " && line.substr(0, 22) != "chat_log : (system) : ";
}

// The members' lines of a room chat log ("chat_log : NAME : TEXT"); a
// system line ("chat_log : (system) : ...") may be listed or not, with timing.
inline std::vector<std::string> ChatMemberLines(const std::string& text) {
    std::vector<std::string> lines;
    for (const std::string& line : LinesStarting(text, "chat_log : "))
        if (IsChatMemberLine(line)) lines.push_back(line);
    return lines;
}

// Waits until the program's log lists `count` members' chat lines.
inline bool WaitForChatMemberLines(const std::string& log, size_t count, pid_t pid, std::string* text) {
    LineCounter lines(IsChatMemberLine);
    return WaitForLog(log, pid, text, true, [&](const std::string& t) { return lines(t) >= count; });
}

// Both programs list the same members' chat lines, the order aside (each
// logs its own line as it sends it and the other's as it arrives): the
// host's greeting under the host's name and the guest's texts under the
// name the host's notice of its join gives; the banned word reaches neither.
inline void ExpectRoomChatOfHostAndGuest(const std::string& hosted, const std::string& joined,
                                         const std::vector<std::string>& guestTexts) {
    const std::vector<std::string> hostLines = ChatMemberLines(hosted);
    const std::vector<std::string> guestLines = ChatMemberLines(joined);
    ASSERT_EQ(hostLines.size(), guestTexts.size() + 1) << hosted;
    ASSERT_EQ(guestLines.size(), guestTexts.size() + 1) << joined;
    EXPECT_EQ(std::multiset<std::string>(hostLines.begin(), hostLines.end()),
              std::multiset<std::string>(guestLines.begin(), guestLines.end()));
    const std::string greeting = " : Hello, everyone!";
    std::string hostName;
    for (const std::string& line : hostLines)
        if (line.size() > greeting.size() + 11 &&
            line.compare(line.size() - greeting.size(), greeting.size(), greeting) == 0)
            hostName = line.substr(11, line.size() - 11 - greeting.size());
    ASSERT_FALSE(hostName.empty()) << hosted;
    const std::string joinedRoom = " joined the room.";
    std::string guestName;
    for (const std::string& line : LinesStarting(hosted, "message = "))
        if (line.size() > joinedRoom.size() + 10 &&
            line.compare(line.size() - joinedRoom.size(), joinedRoom.size(), joinedRoom) == 0)
            guestName = line.substr(10, line.size() - 10 - joinedRoom.size());
    ASSERT_FALSE(guestName.empty()) << hosted;
    EXPECT_NE(hostName, guestName);
    std::multiset<std::string> expected = {"chat_log : " + hostName + greeting};
    for (const std::string& text : guestTexts) expected.insert("chat_log : " + guestName + " : " + text);
    EXPECT_EQ(std::multiset<std::string>(hostLines.begin(), hostLines.end()), expected) << hosted;
    EXPECT_EQ(hosted.find("cheater"), std::string::npos) << hosted;
}

}  // namespace programtest
