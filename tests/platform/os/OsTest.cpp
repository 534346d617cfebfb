#include "platform/os/Os.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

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
    EXPECT_FALSE(autoEvent.Wait(0));
    autoEvent.Set();
    EXPECT_TRUE(autoEvent.Wait(0));
    EXPECT_FALSE(autoEvent.Wait(0));

    pal::os::Event manual(true, false);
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
    EXPECT_GE(b - a, 2000000ull);
}

TEST(OsTest, GuidTextIsVersion4AndUnique) {
    std::string a = pal::os::CreateGuidText();
    std::string b = pal::os::CreateGuidText();
    // {XXXXXXXX-XXXX-4XXX-[89AB]XXX-XXXXXXXXXXXX}
    ASSERT_EQ(a.size(), 38u) << a;
    EXPECT_EQ(a.front(), '{');
    EXPECT_EQ(a.back(), '}');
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
    EXPECT_EQ(pal::os::GetDocumentsFolder(), dir.Path() + "/Documents");
    EXPECT_EQ(pal::os::GetDataFolder(), dir.Path() + "/.local/share");
    EXPECT_TRUE(pal::os::CreateDirectories(pal::os::GetDocumentsFolder() + "/My Games/x"));
    EXPECT_TRUE(pal::os::DirectoryExists(dir.Path() + "/Documents/My Games/x"));
    unsetenv("VEXARA_USER_ROOT");
    EXPECT_FALSE(pal::os::GetUserName().empty());
}


// Exported (the test binary links with ENABLE_EXPORTS), so its name can show
// in the crash log's backtrace.
extern "C" __attribute__((noinline)) void VexaraCrashProbe() {
    raise(SIGSEGV);
    asm volatile("");
}

namespace {

TEST(CrashHandlerTest, FatalSignalWritesLogWithBacktrace) {
    testsupport::TempDir dir;
    // The log's folder does not exist yet: the handler makes it.
    std::string log = dir.File("logs/nested/crash.log");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        unsetenv("VEXARA_NO_CRASH_HANDLER");
        if (!pal::os::InstallCrashHandler(log)) _exit(3);
        VexaraCrashProbe();
        _exit(4);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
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
