// The program on its sample data, started as a player starts it (no batch:
// the logo, then the title that loads the saves), with a user folder that is
// in the way and ended with Ctrl+C (SIGINT):
// - a save root it cannot write below (a plain file where "My Games" should
//   be): the first start's system save fails and asks Yes or No, nobody
//   answers, and SIGINT still ends the program with 0, the question closed
//   as cancelled on the way out and the quit not held by the save screen;
// - a FIFO where SYSTEMWIN32.CFG, SYSTEM.CFG and COMMON.CFG should be: each
//   counts as absent with one trace line, the start goes on to its fresh
//   system save, which takes the FIFOs' places in "SYSTEM", and SIGINT ends
//   it with 0.
// How long each end takes is printed for a person to see; the bound here
// only keeps a hang from stalling the run.
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "tests/framework/app/TwoPrograms.h"
#include "tests/support/SampleDataCache.h"

using namespace programtest;

namespace {

// The save folder of store user 1, below the program's user root.
constexpr const char* kSaves = "user1/.local/share/vexara/My Games/Vexara_modsaves/76561197960265729/";

class ProgramUserFilesTest : public TwoProgramTest {
protected:
    // SIGINT as Ctrl+C sends it, then the exit status; the seconds it took
    // are printed. -1 when it did not end within the bound.
    int Interrupt(pid_t& pid, const char* what) {
        const auto sent = std::chrono::steady_clock::now();
        ::kill(pid, SIGINT);
        const auto end = sent + std::chrono::milliseconds(kStoreEndBoundMs);
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                pid = 0;
                std::printf("%s: the program ended %.2f s after SIGINT\n", what,
                            std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count());
                return status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return -1;
    }
    void ExpectEndedWithZero(int status) {
        ASSERT_NE(status, -1) << "the program did not end after SIGINT; its log:\n" << LogTail(ReadText(m_logs[0]));
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "; its log:\n"
                                       << LogTail(ReadText(m_logs[0]));
        EXPECT_EQ(WEXITSTATUS(status), 0) << LogTail(ReadText(m_logs[0]));
    }
    static size_t Count(const std::string& text, const std::string& fragment) {
        size_t count = 0;
        for (size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1)) ++count;
        return count;
    }
};

TEST_F(ProgramUserFilesTest, AnUnansweredQuestionOfAFailedSaveDoesNotHoldSigint) {
    ASSERT_TRUE(testsupport::WriteSampleDataFromCache(m_dir.File("data")));
    ASSERT_TRUE(m_dir.Write("user1/.local/share/vexara/My Games", "in the way"));
    pid_t program = Start(1, "", "");
    std::string text;
    ASSERT_TRUE(WaitForText(m_logs[0], "the save of mask 0x1 failed : -3", program, &text)) << LogTail(text);
    // The question is up: one frame later it would be on the screen; a
    // player's Ctrl+C comes much later than that.
    ASSERT_TRUE(WaitForText(m_logs[0], "FileBufferCacheBase(new : APP:\\MENU\\BUTTON01.TPO)", program, &text))
        << LogTail(text);
    ExpectEndedWithZero(Interrupt(program, "an unanswered save question"));
    text = ReadText(m_logs[0]);
    EXPECT_NE(text.find("UiSaveLoad( the program is closing : the open question is answered as cancelled )"),
              std::string::npos)
        << LogTail(text);
    EXPECT_NE(text.find("steam_SystemService : quit\n"), std::string::npos) << LogTail(text);
    // The screen let go at once: the quit's bound was not needed.
    EXPECT_EQ(text.find("without waiting longer for the save or load screen"), std::string::npos) << LogTail(text);
    EXPECT_EQ(Count(text, "the save of mask 0x1 failed"), 1u) << "tried again on the way out";
}

TEST_F(ProgramUserFilesTest, FifosInPlaceOfTheSettingsAndOptionsCountAsAbsentAndHoldNothing) {
    ASSERT_TRUE(testsupport::WriteSampleDataFromCache(m_dir.File("data")));
    const std::string saves = m_dir.File(kSaves);
    const char* const kFifos[] = {"SYSTEM/SYSTEMWIN32.CFG", "SYSTEM/SYSTEM.CFG", "saveslot00/COMMON.CFG"};
    ASSERT_TRUE(m_dir.Write(std::string(kSaves) + "SYSTEM/.keep", ""));
    ASSERT_TRUE(m_dir.Write(std::string(kSaves) + "saveslot00/.keep", ""));
    for (const char* fifo : kFifos) ASSERT_EQ(::mkfifo((saves + fifo).c_str(), 0600), 0) << fifo;
    pid_t program = Start(1, "", "");
    std::string text;
    // The title's load found all three and its fresh system save is written.
    ASSERT_TRUE(WaitForText(m_logs[0], "SaveComplete:SYSTEM SYSTEMWIN32.CFG", program, &text)) << LogTail(text);
    ExpectEndedWithZero(Interrupt(program, "FIFOs as save files"));
    text = ReadText(m_logs[0]);
    for (const std::string line : {"SaveData : SYSTEM SYSTEMWIN32.CFG is a FIFO, not a save file: it counts as absent",
                                   "SaveData : SYSTEM SYSTEM.CFG is a FIFO, not a save file: it counts as absent",
                                   "SaveData : saveslot00 COMMON.CFG is a FIFO, not a save file: it counts as absent"})
        EXPECT_EQ(Count(text, line), 1u) << line << "\n" << LogTail(text);
    // The fresh save took the FIFOs' places; the slot's stays as it was.
    struct stat info {};
    ASSERT_EQ(::stat((saves + "SYSTEM/SYSTEM.CFG").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    ASSERT_EQ(::stat((saves + "SYSTEM/SYSTEMWIN32.CFG").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    ASSERT_EQ(::stat((saves + "saveslot00/COMMON.CFG").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

}  // namespace
