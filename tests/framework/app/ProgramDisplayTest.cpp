// The game program as a child process on a private virtual X server of its
// own: once its start-up is through, the server is killed, or another client
// destroys the program's window; the program must then say why and end in
// order (its frame loop and shutdown run, sanitizers stay quiet) with the
// display-lost exit code, within a bound, instead of hanging or being ended
// from inside the X library. SIGTERM while it draws ends it with 0, the frame
// in flight given up.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/app/ProgramEntry.h"
#include "platform/window/Window.h"
#include "tests/framework/app/ChildProgram.h"
#include "tests/support/SampleDataCache.h"
#include "tests/support/TestSupport.h"

// Last: its macros (None, Bool, Status...) would break the headers above.
#include <X11/Xlib.h>

namespace {

using programtest::ProgramPath;
using programtest::ReadUntil;
using programtest::Spawn;

constexpr const char* kWindowCaption = "Vexara";
// The last start-up step's file: once it is traced, the window and the device
// exist and frames run.
constexpr const char* kStartedMarker = "CHAT_MESSAGE.TPO";
// Safety nets only: start-up under the sanitizers and the orderly end each
// take a few seconds.
constexpr int kStartBoundMs = 120000;
constexpr int kEndBoundMs = 60000;

bool FindOnPath(const char* name) {
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        const std::string dir = rest.substr(0, colon);
        if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0) return true;
        if (colon == std::string::npos) break;
        rest.erase(0, colon + 1);
    }
    return false;
}

Window FindWindowNamed(Display* display, Window window, const char* name) {
    char* found = nullptr;
    if (XFetchName(display, window, &found) && found) {
        const bool match = std::strcmp(found, name) == 0;
        XFree(found);
        if (match) return window;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
    Window result = 0;
    for (unsigned int i = 0; i < count && !result; ++i) result = FindWindowNamed(display, children[i], name);
    if (children) XFree(children);
    return result;
}

enum class Loss { ServerKilled, WindowDestroyed };

class ProgramDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "display suites run in the virtual-display pass";
        if (!FindOnPath("Xvfb")) GTEST_SKIP() << "no Xvfb";
        // The server picks a free display itself and writes its number once
        // it accepts clients.
        int ready[2];
        ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
        m_server = Spawn({"Xvfb", "-displayfd", std::to_string(ready[1]), "-nolisten", "tcp", "-screen", "0",
                          "1280x720x24"},
                         {}, "", -1, ready[1]);
        ::close(ready[1]);
        std::string number;
        ASSERT_TRUE(ReadUntil(ready[0], "\n", kStartBoundMs, &number)) << "the virtual X server did not start";
        ::close(ready[0]);
        m_display = ":" + number.substr(0, number.find('\n'));
    }
    void TearDown() override {
        for (pid_t* pid : {&m_program, &m_server}) {
            if (*pid <= 0) continue;
            ::kill(*pid, SIGKILL);
            ::waitpid(*pid, nullptr, 0);
            *pid = 0;
        }
    }

    // The build's sample data set in the test's folder, copied once: each
    // start in the folder finds it there.
    bool WriteData() {
        if (!m_wroteData && !testsupport::WriteSampleDataFromCache(m_dir.Path())) {
            ADD_FAILURE() << "the sample data could not be written";
            return false;
        }
        m_wroteData = true;
        return true;
    }

    // Starts the program with the arguments and settings, its trace going to
    // the returned descriptor (-1 when it could not be started).
    int Start(const std::vector<std::string>& args, const std::vector<std::string>& env) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return -1;
        if (!WriteData()) {
            ::close(out[0]);
            ::close(out[1]);
            return -1;
        }
        std::vector<std::string> argv = {ProgramPath()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<std::string> environment = {"DISPLAY=" + m_display, "VEXARA_TRACE=1",
                                                "VEXARA_USER_ROOT=" + m_dir.Path(), "VEXARA_NO_CRASH_HANDLER=1"};
        environment.insert(environment.end(), env.begin(), env.end());
        m_program = Spawn(argv, environment, m_dir.Path(), out[1]);
        ::close(out[1]);
        return out[0];
    }
    // Reads the program's trace to its end and returns its wait status (-1
    // when it did not end in time).
    int Finish(int fd, std::string* output) {
        const bool ended = ReadUntil(fd, "", kEndBoundMs, output);
        ::close(fd);
        if (!ended) return -1;
        int status = 0;
        if (::waitpid(m_program, &status, 0) != m_program) return -1;
        m_program = 0;
        return status;
    }

    // Starts the program, waits for its start-up, makes the loss happen and
    // returns the program's wait status (-1 when it did not end in time).
    int RunAndLose(Loss loss, std::string* output) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return -1;
        if (!WriteData()) {
            ::close(out[0]);
            ::close(out[1]);
            return -1;
        }
        m_program = Spawn({ProgramPath()},
                          {"DISPLAY=" + m_display, "VEXARA_TRACE=1", "VEXARA_USER_ROOT=" + m_dir.Path(),
                           "VEXARA_NO_CRASH_HANDLER=1"},
                          m_dir.Path(), out[1]);
        ::close(out[1]);
        const bool started = ReadUntil(out[0], kStartedMarker, kStartBoundMs, output);
        EXPECT_TRUE(started) << "start-up did not finish:\n" << *output;
        if (started && loss == Loss::ServerKilled) {
            ::kill(m_server, SIGKILL);
            ::waitpid(m_server, nullptr, 0);
            m_server = 0;
        } else if (started) {
            Display* display = XOpenDisplay(m_display.c_str());
            EXPECT_NE(display, nullptr);
            const Window window = display ? FindWindowNamed(display, DefaultRootWindow(display), kWindowCaption) : 0;
            EXPECT_NE(window, 0u) << "the program's window is not on the server";
            if (window) XDestroyWindow(display, window);
            if (display) XCloseDisplay(display);
        }
        // The stream ends when the program does.
        const bool ended = ReadUntil(out[0], "", kEndBoundMs, output);
        ::close(out[0]);
        if (!ended) return -1;
        int status = 0;
        if (::waitpid(m_program, &status, 0) != m_program) return -1;
        m_program = 0;
        return status;
    }

    testsupport::TempDir m_dir;
    std::string m_display;
    pid_t m_server = 0;
    pid_t m_program = 0;
    bool m_wroteData = false;
};

// SIGTERM while the program draws the sample map's tower at full quality on
// the software renderer: the frame being drawn is given up (its remaining
// draws left out, as the trace counts them), the frame loop ends at the next
// frame and the program ends in order with 0. How long that takes is for a
// person to see in the printed figure (within 2 s on two cores); the bound
// here only keeps a hang from stalling the run.
TEST_F(ProgramDisplayTest, SigtermWhileAFrameIsDrawnEndsTheProgramWithZeroAndLeavesItsDrawsOut) {
    const int fd = Start({"-windowed", "-screen_mode", "720p", "-batch", "tower.bat"},
                         {"VEXARA_QUALITY=high", "VEXARA_AUDIO=null"});
    ASSERT_GE(fd, 0);
    std::string output;
    // The batch's last line: the map is loaded, the Vuduvi placed, and the
    // frames that follow draw them.
    const bool drawing = ReadUntil(fd, "> player 10 1 -50", kStartBoundMs, &output);
    EXPECT_TRUE(drawing) << "the batch did not run:\n" << output;
    const auto sent = std::chrono::steady_clock::now();
    if (drawing) ::kill(m_program, SIGTERM);
    const int status = Finish(fd, &output);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
    std::printf("the program ended %.2f s after SIGTERM\n", seconds);
    ASSERT_NE(status, -1) << "the program did not end:\n" << output;
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << ":\n" << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    EXPECT_NE(output.find("draws and dispatches left out once the close was asked for"), std::string::npos) << output;
    EXPECT_NE(output.find("Framework::Run : ended after"), std::string::npos) << output;
}

TEST_F(ProgramDisplayTest, AProgramWhoseDisplayGoesAwayEndsInOrder) {
    struct Case {
        const char* name;
        Loss loss;
        const char* reason;
    };
    // The server outlives the first case and dies in the second.
    const Case kCases[] = {
        {"window destroyed by another client", Loss::WindowDestroyed, "the window was destroyed by another program"},
        {"server killed", Loss::ServerKilled, "the connection to the display server was lost"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string output;
        const int status = RunAndLose(c.loss, &output);
        ASSERT_NE(status, -1) << "the program did not end:\n" << output;
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << ":\n" << output;
        EXPECT_EQ(WEXITSTATUS(status), xgs::kExitDisplayLost) << output;
        const std::string message = std::string("The display was lost (") + c.reason + "); the game ends.";
        const size_t said = output.find(message);
        const size_t loopEnded = output.find("Framework::Run : ended after");
        EXPECT_NE(said, std::string::npos) << output;
        EXPECT_NE(loopEnded, std::string::npos) << output;
        EXPECT_LT(said, loopEnded);
        EXPECT_EQ(output.find("X Error of failed request"), std::string::npos) << output;
        EXPECT_EQ(output.find("XIO:"), std::string::npos) << output;
    }
}

// In the program: a window of ours that another program destroys, and then a
// graphics context asked for on it and freed (as the software renderer does
// for a window it draws into): the loss is the window's, and neither failure
// ends the process through the client library's default handler.
TEST(DisplayWatchDisplayTest, AContextMadeForAWindowAnotherProgramDestroyedIsFreedWithoutEndingTheProcess) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "display suites run in the virtual-display pass";
    ASSERT_TRUE(pal::window::Initialize(false)) << pal::window::LastError();
    const char* caption = "display watch test";
    pal::window::Window* ours = pal::window::CreateMainWindow(caption, 0, 0, 64, 48);
    ASSERT_NE(ours, nullptr) << pal::window::LastError();
    Display* renderer = XOpenDisplay(nullptr);
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(renderer, nullptr);
    ASSERT_NE(other, nullptr);
    const Window window = FindWindowNamed(other, DefaultRootWindow(other), caption);
    ASSERT_NE(window, 0u) << "our window is on the server";
    XDestroyWindow(other, window);
    XSync(other, False);
    const GC context = XCreateGC(renderer, window, 0, nullptr);
    XSync(renderer, False);
    XFreeGC(renderer, context);
    XSync(renderer, False);
    const char* lost = pal::window::DisplayLost();
    ASSERT_NE(lost, nullptr);
    EXPECT_STREQ(lost, "the window was destroyed by another program");
    XCloseDisplay(other);
    XCloseDisplay(renderer);
    pal::window::DestroyMainWindow(ours);
    pal::window::Shutdown();
}

}  // namespace
