/*
 * Checks the operating system layer against the real kernel, with threads, temporary folders, a
 * FIFO, a socket and a forked child that dies. The tests share no objects, only the process
 * environment, which decides where the user folders lie and whether the crash handler may be
 * installed. Tests that depend on a variable therefore set or clear it themselves first.
 */
#include "platform/os/Os.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/os/CrashHandler.h"
#include "tests/support/TestSupport.h"

namespace os_test {

TEST(EventTest, AutoResetReleasesOneWaitManualStaysSet) {
    pal::os::Event autoEvent(false, false);
    // A zero timeout polls: the three waits find the event unset, set, and unset again because the
    // successful wait used up the signal.
    EXPECT_FALSE(autoEvent.Wait(0));
    autoEvent.Set();
    EXPECT_TRUE(autoEvent.Wait(0));
    EXPECT_FALSE(autoEvent.Wait(0));

    pal::os::Event manual(true, false);
    // The wait may begin before or after the thread sets the event; a manual event stays set, so
    // both orders pass. The thread holds the event by reference and must be joined before it is
    // destroyed.
    std::thread setter([&] { manual.Set(); });
    EXPECT_TRUE(manual.Wait());
    setter.join();
    EXPECT_TRUE(manual.Wait(0));
    manual.Reset();
    EXPECT_FALSE(manual.Wait(0));
}

TEST(OsTest, CounterIsMonotonicNanoseconds) {
    uint64_t a = pal::os::QueryPerformanceCounter();
    pal::os::SleepMs(2);
    uint64_t b = pal::os::QueryPerformanceCounter();
    EXPECT_EQ(pal::os::QueryPerformanceFrequency(), 1000000000ull);
    // 2 ms is 2,000,000 ns. There is no upper bound, since a busy machine may wake the thread
    // late.
    EXPECT_GE(b - a, 2000000ull);
}

TEST(OsTest, GuidTextIsVersion4AndUnique) {
    std::string a = pal::os::CreateGuidText();
    std::string b = pal::os::CreateGuidText();
    // {XXXXXXXX-XXXX-4XXX-[89AB]XXX-XXXXXXXXXXXX}
    ASSERT_EQ(a.size(), 38u) << a;
    EXPECT_EQ(a.front(), '{');
    EXPECT_EQ(a.back(), '}');
    // Indexes 1 to 36 lie between the braces. Groups of 8, 4, 4 and 4 digits put the dashes at 9,
    // 14, 19 and 24; the digits must be upper case.
    for (size_t i = 1; i < 37; ++i) {
        bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        if (dash) EXPECT_EQ(a[i], '-') << a;
        else EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(a[i])) && !std::islower(a[i])) << a;
    }
    EXPECT_EQ(a[15], '4');
    EXPECT_NE(std::string("89AB").find(a[20]), std::string::npos) << a;
    EXPECT_NE(a, b);
}

TEST(OsTest, UserRootOverridesFolders) {
    testsupport::TempDir dir;
    setenv("VEXARA_USER_ROOT", dir.Path().c_str(), 1);
    // The checks up to the unsetenv are EXPECTs, so a failure does not return early and leave the
    // override to later tests.
    EXPECT_EQ(pal::os::GetDocumentsFolder(), dir.Path() + "/Documents");
    EXPECT_EQ(pal::os::GetDataFolder(), dir.Path() + "/.local/share");
    EXPECT_TRUE(pal::os::CreateDirectories(pal::os::GetDocumentsFolder() + "/My Games/x"));
    EXPECT_TRUE(pal::os::DirectoryExists(dir.Path() + "/Documents/My Games/x"));
    unsetenv("VEXARA_USER_ROOT");
    EXPECT_FALSE(pal::os::GetUserName().empty());
}

TEST(OsTest, OnlyARegularFileIsOpenedForReadingAndNothingElseBlocks) {
    // A FIFO nobody writes to would hold a plain open for good: the test
    // itself would then hang, which is the fault.
    testsupport::TempDir dir;
    ASSERT_TRUE(dir.Write("file", "12345"));
    ASSERT_TRUE(dir.Write("empty", ""));
    ASSERT_TRUE(pal::os::CreateDirectories(dir.File("folder")));
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = dir.File("socket");
    // Strictly less leaves room for the terminating zero that strcpy adds.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    // Binding alone creates the socket's entry in the folder; nothing needs to listen or connect.
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    struct Case {
        const char* name;
        std::string path;
        pal::os::OpenRefusal refusal;
        // Null where nothing was found, so there is no mode to describe.
        const char* kind;
        int64_t size;
    };
    const Case kCases[] = {
        {"a regular file", dir.File("file"), pal::os::OpenRefusal::kNone, "a regular file", 5},
        {"an empty one", dir.File("empty"), pal::os::OpenRefusal::kNone, "a regular file", 0},
        {"nothing", dir.File("none"), pal::os::OpenRefusal::kMissing, nullptr, 0},
        {"below a file", dir.File("file/below"), pal::os::OpenRefusal::kMissing, nullptr, 0},
        {"a folder", dir.File("folder"), pal::os::OpenRefusal::kNotRegular, "a folder", 0},
        {"a FIFO", dir.File("fifo"), pal::os::OpenRefusal::kNotRegular, "a FIFO", 0},
        {"a device", "/dev/null", pal::os::OpenRefusal::kNotRegular, "a device", 0},
        {"a socket", socketPath, pal::os::OpenRefusal::kNotRegular, "a socket", 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const pal::os::OpenedFile opened = pal::os::OpenRegularFile(c.path);
        EXPECT_EQ(opened.refusal, c.refusal);
        EXPECT_EQ(opened.fd >= 0, c.refusal == pal::os::OpenRefusal::kNone);
        if (c.kind) EXPECT_STREQ(pal::os::DescribeFileKind(opened.mode), c.kind);
        if (opened.fd < 0) continue;
        EXPECT_EQ(opened.size, c.size);
        // Reads block as usual: the whole file arrives.
        EXPECT_EQ(::fcntl(opened.fd, F_GETFL) & O_NONBLOCK, 0);
        EXPECT_NE(::fcntl(opened.fd, F_GETFD) & FD_CLOEXEC, 0);
        char bytes[8] = {};
        // The buffer is larger than either file, so a count of 5 or 0 is the file's full length
        // and not the buffer's limit.
        EXPECT_EQ(::read(opened.fd, bytes, sizeof bytes), c.size);
        ::close(opened.fd);
    }
    ::close(listener);
}


// Exported (the test binary links with ENABLE_EXPORTS), so its name can show
// in the crash log's backtrace.
extern "C" __attribute__((noinline)) void VexaraCrashProbe() {
    raise(SIGSEGV);
    // Work left after raise keeps the compiler from turning it into a tail jump, which would drop
    // this function's frame from the backtrace.
    asm volatile("");
}

namespace {

TEST(CrashHandlerTest, FatalSignalWritesLogWithBacktrace) {
    testsupport::TempDir dir;
    // The log's folder does not exist yet: the handler makes it.
    std::string log = dir.File("logs/nested/crash.log");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, so it never runs on into the parent's test runner. Status 3
    // means the handler was refused, 4 that the signal did not kill.
    if (child == 0) {
        unsetenv("VEXARA_NO_CRASH_HANDLER");
        if (!pal::os::InstallCrashHandler(log)) _exit(3);
        VexaraCrashProbe();
        _exit(4);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    // The handler must write its log and still let the process die of the signal that was raised.
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("vexara crashed: signal"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("backtrace:"), std::string::npos);
    EXPECT_NE(text.str().find("VexaraCrashProbe"), std::string::npos) << text.str();
}

TEST(CrashHandlerTest, RefusedWhenTheLogFolderCannotBeMade) {
    testsupport::TempDir dir;
    // A file where the folder would have to be.
    ASSERT_TRUE(dir.Write("blocker", "x"));
    // With the switch cleared, the refusal has to come from the folder; afterwards it is set
    // again, which keeps the handler off.
    unsetenv("VEXARA_NO_CRASH_HANDLER");
    EXPECT_FALSE(pal::os::InstallCrashHandler(dir.File("blocker/crash.log")));
    setenv("VEXARA_NO_CRASH_HANDLER", "1", 1);
}

TEST(CrashHandlerTest, EnvironmentSwitchDisablesIt) {
    setenv("VEXARA_NO_CRASH_HANDLER", "1", 1);
    EXPECT_FALSE(pal::os::InstallCrashHandler("/tmp/unused.log"));
}

}  // namespace

}  // namespace os_test
