// The console's batch files: line ends, blank and comment lines, the stop at
// the first failing line, exact ".bat" binding, text encodings, nesting and
// the depth limit; and the command table's shared do-nothing handler.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "DevToolsRig.h"
#include "devtools/console/BatchRun.h"
#include "framework/app/Application.h"
#include "framework/app/Framework.h"
#include "tests/framework/app/FakeFrameClock.h"

namespace batch_file_test {

std::vector<int32_t> g_recorded;

bool Record(const xgs::debug::CommandArgs& args) {
    g_recorded.push_back(args[0].i);
    return true;
}

// Asks the program to close, as a signal does.
bool Close(const xgs::debug::CommandArgs&) {
    xgs::RequestProgramClose();
    return true;
}

// A line that takes a few milliseconds of real time.
bool Slow(const xgs::debug::CommandArgs& args) {
    g_recorded.push_back(args[0].i);
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    return true;
}

// A frame loop without set-up, only for the pre-frame callbacks.
class BareFramework : public xgs::Framework {
public:
    explicit BareFramework(testsupport::FakeFrameClock* clock) : Framework(clock) {}

protected:
    void Update(const xgs::FrameInfo&) override {}
};

class BatchFileTest : public devtest::DevToolsScene {
protected:
    void SetUp() override {
        DevToolsScene::SetUp();
        g_recorded.clear();
        m_debug->RegisterCommand(u"rec", &Record, xgs::debug::kArgInt);
        m_debug->RegisterCommand(u"close", &Close);
        m_debug->RegisterCommand(u"slow", &Slow, xgs::debug::kArgInt);
    }
    void TearDown() override {
        devtools::SetBatchTimeSlice(std::chrono::milliseconds(0));
        devtools::DropPendingBatchRuns();
        xgs::TakeProgramCloseRequest();
        DevToolsScene::TearDown();
    }
    static std::string Lines(const std::string& line, int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += line + "\n";
        return text;
    }
};

std::string Utf16Le(const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

std::string Utf16Be(const std::u16string& text) {
    std::string bytes = "\xFE\xFF";
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit >> 8));
        bytes.push_back(static_cast<char>(unit & 0xFF));
    }
    return bytes;
}

TEST_F(BatchFileTest, LinesRunInOrderUntilTheFirstFailure) {
    struct Case {
        const char* name;
        std::string bytes;
        bool result;
        std::vector<int32_t> recorded;
    };
    const Case kCases[] = {
        {"LF", "rec 1\nrec 2\n", true, {1, 2}},
        {"CR LF", "rec 1\r\nrec 2\r\n", true, {1, 2}},
        {"no last line end", "rec 1\nrec 2", true, {1, 2}},
        {"blank and whitespace lines", "\n   \n\t rec 1 \t\r\n\r\n", true, {1}},
        {"empty file", "", true, {}},
        {"comments only", "REM one\nrem two\n@REM three\n", true, {}},
        {"third line fails", "rec 1\nrec 2\nnope\nrec 4\n", false, {1, 2}},
        {"DEMO.BAT in capitals is no batch line", "rec 1\nDEMO.BAT\nrec 3\n", false, {1}},
        {"UTF-8 mark", "\xEF\xBB\xBFrec 1\nrec 2\n", true, {1, 2}},
        {"UTF-16 LE", Utf16Le(u"rec 1\r\nrec 0x10\r\n"), true, {1, 16}},
        {"UTF-16 BE", Utf16Be(u"rec 1\nrec 010\n"), true, {1, 8}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        g_recorded.clear();
        WriteBatch("case.bat", c.bytes);
        WriteBatch("demo.bat", "rec 99\n");
        testsupport::TraceCapture trace;
        EXPECT_EQ(Run(u"case.bat"), c.result);
        EXPECT_EQ(g_recorded, c.recorded);
        EXPECT_EQ(trace.Contains("バッチファイルの記述にエラーがあります。(app:/bat/case.bat)"), !c.result);
    }
}

TEST_F(BatchFileTest, ABatchLineRunsAnotherBatchFileAndGoesOn) {
    WriteBatch("outer.bat", "rec 1\ninner.bat extra words\nrec 3\n");
    WriteBatch("inner.bat", "rec 2\n");
    EXPECT_TRUE(Run(u"outer.bat"));
    EXPECT_EQ(g_recorded, (std::vector<int32_t>{1, 2, 3}));
}

TEST_F(BatchFileTest, AMissingFileIsTracedAndRunsNothing) {
    testsupport::TraceCapture trace;
    EXPECT_FALSE(Run(u"missing.bat"));
    EXPECT_TRUE(trace.Contains("file open error. (app:/bat/missing.bat)"));
}

TEST_F(BatchFileTest, ABatchFileThatRunsItselfStopsAtTheDepthLimit) {
    WriteBatch("self.bat", "rec 1\nself.bat\n");
    testsupport::TraceCapture trace;
    EXPECT_FALSE(Run(u"self.bat"));
    EXPECT_EQ(g_recorded.size(), static_cast<size_t>(xgs::debug::System::kMaxFileHandlerDepth));
    EXPECT_TRUE(trace.Contains("batch nesting over 16"));
}

TEST_F(BatchFileTest, IgnoredCommandsParseTheirFormsAndSucceed) {
    // Twenty forms of eighteen commands share the do-nothing handler.
    const char16_t* const kIgnored[] = {
        u"map_originalcolor_mode", u"light_color",  u"light_vector",       u"weapon_status",
        u"malloc_stats",           u"local_mem_stat", u"malloc_max",       u"achievement_variable",
        u"dlc",                    u"FuncPF",       u"AllocTrace",         u"file_load_test",
        u"set_saveload_error",     u"add_content",  u"change_screenmode",  u"set_aging_mode",
        u"mainscript_room",        u"network_setting"};
    size_t forms = 0;
    for (const char16_t* name : kIgnored) {
        for (const xgs::debug::Command* command : m_debug->FindCommands(name)) {
            EXPECT_EQ(command->handler, &db::IgnoreCommand);
            ++forms;
        }
    }
    EXPECT_EQ(forms, 20u);
    EXPECT_TRUE(Run(u"FuncPF"));
    EXPECT_TRUE(Run(u"FuncPF 3"));
    EXPECT_FALSE(Run(u"FuncPF 1 2"));
    EXPECT_TRUE(Run(u"light_color 1 0.5 0"));
    EXPECT_FALSE(Run(u"light_color 1 0.5"));
}

// Each test runs in a process of its own, so a nesting count that never went
// down again would pass every single run: here forty batch files, each
// nesting one more, run one after another in one process.
TEST_F(BatchFileTest, FortyBatchFilesInOneProcessAllSucceed) {
    WriteBatch("inner.bat", "rec 1000\n");
    WriteBatch("self.bat", "rec 7\nself.bat\n");
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        g_recorded.clear();
        const std::string name = "file" + std::to_string(i) + ".bat";
        WriteBatch(name, "rec " + std::to_string(i) + "\ninner.bat\nREM done\n");
        EXPECT_TRUE(Run(tpk::text::Utf8ToUtf16(name)));
        EXPECT_EQ(g_recorded, (std::vector<int32_t>{i, 1000}));
    }
    // The depth limit still counts from the top after all of them.
    g_recorded.clear();
    EXPECT_FALSE(Run(u"self.bat"));
    EXPECT_EQ(g_recorded.size(), static_cast<size_t>(xgs::debug::System::kMaxFileHandlerDepth));
    g_recorded.clear();
    EXPECT_TRUE(Run(u"file0.bat"));
    EXPECT_EQ(g_recorded, (std::vector<int32_t>{0, 1000}));
}

// A run's lines are counted across the files it calls: exactly the bound
// runs, one more line stops the run before that line. Comment lines do not
// count, however many there are.
TEST_F(BatchFileTest, OneRunExecutesAtMostTheBoundOfLines) {
    static_assert(devtools::BatchRun::kMaxLines == 100000);
    // 100 calls + 100 x 999 lines = 100,000 lines, with comments between.
    WriteBatch("mid.bat", "REM the middle\n" + Lines("rec 1", 999) + Lines("@rem more", 5));
    WriteBatch("full.bat", Lines("mid.bat", 100));
    WriteBatch("over.bat", Lines("mid.bat", 100) + "rec 2\n");
    testsupport::TraceCapture trace;
    EXPECT_TRUE(Run(u"full.bat"));
    EXPECT_EQ(g_recorded.size(), 99900u);
    EXPECT_FALSE(trace.Contains("the most one run may"));
    g_recorded.clear();
    EXPECT_FALSE(Run(u"over.bat"));
    EXPECT_EQ(g_recorded.size(), 99900u);
    EXPECT_TRUE(trace.Contains("devtools: the batch app:/bat/over.bat ran 100000 lines, the most one run may; stopped"));
    EXPECT_TRUE(trace.Contains("バッチファイルの記述にエラーがあります。(app:/bat/over.bat)"));

    // More comment lines than the bound, then a command, then the comments
    // again through a call: all of it runs.
    WriteBatch("notes.bat", Lines("REM a note", 100001) + "rec 3\n");
    WriteBatch("notes_twice.bat", "notes.bat\nnotes.bat\n");
    g_recorded.clear();
    EXPECT_TRUE(Run(u"notes_twice.bat"));
    EXPECT_EQ(g_recorded, (std::vector<int32_t>{3, 3}));
}

// Ten calls on each of sixteen levels would never end; the bound ends it.
TEST_F(BatchFileTest, ABatchThatFansOutEndsAtTheLineBound) {
    for (int level = 0; level < 16; ++level) {
        const std::string next = level == 15 ? "rec 1" : "level" + std::to_string(level + 1) + ".bat";
        WriteBatch("level" + std::to_string(level) + ".bat", Lines(next, 10));
    }
    testsupport::TraceCapture trace;
    EXPECT_FALSE(Run(u"level0.bat"));
    EXPECT_TRUE(trace.Contains("the batch app:/bat/level0.bat ran 100000 lines"));
    // Every level names its file in the error, innermost first.
    EXPECT_TRUE(trace.Contains("バッチファイルの記述にエラーがあります。(app:/bat/level15.bat)"));
    EXPECT_TRUE(trace.Contains("バッチファイルの記述にエラーがあります。(app:/bat/level0.bat)"));
}

TEST_F(BatchFileTest, AskingTheProgramToCloseStopsARunBetweenLines) {
    WriteBatch("inner.bat", "rec 2\nclose\nrec 3\n");
    WriteBatch("outer.bat", "rec 1\ninner.bat\nrec 4\n");
    testsupport::TraceCapture trace;
    EXPECT_FALSE(Run(u"outer.bat"));
    EXPECT_EQ(g_recorded, (std::vector<int32_t>{1, 2}));
    EXPECT_TRUE(trace.Contains("devtools: the batch app:/bat/outer.bat stopped after 4 lines: the program is closing"));
    EXPECT_TRUE(xgs::IsProgramCloseRequested());
}

// With a time slice and a frame loop, a run that outlasts its slice hands
// the rest to the frames that follow; the line that started it succeeds.
TEST_F(BatchFileTest, ALongRunYieldsToTheFrameLoop) {
    testsupport::FakeFrameClock clock;
    BareFramework frames(&clock);
    devtools::SetBatchTimeSlice(std::chrono::milliseconds(1));
    WriteBatch("slow.bat", "slow 1\nslow 2\nslow 3\n");
    testsupport::TraceCapture trace;
    EXPECT_TRUE(Run(u"slow.bat"));
    EXPECT_EQ(g_recorded, (std::vector<int32_t>{1}));
    EXPECT_EQ(devtools::PendingBatchRuns(), 1u);
    EXPECT_TRUE(trace.Contains("devtools: the batch app:/bat/slow.bat goes on over the next frames (1 lines run)"));
    frames.RunFrame();
    EXPECT_EQ(g_recorded, (std::vector<int32_t>{1, 2}));
    EXPECT_FALSE(trace.Contains("devtools: the batch app:/bat/slow.bat is done")) << "not before its last line";
    frames.RunFrame();
    EXPECT_EQ(g_recorded, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(devtools::PendingBatchRuns(), 0u);
    EXPECT_TRUE(trace.Contains("devtools: the batch app:/bat/slow.bat is done after 3 lines\n"));
    frames.RunFrame();
    EXPECT_EQ(g_recorded.size(), 3u);

    // A run that fails in a later frame says where: the file, its line
    // number (blank and comment lines counted) and the line.
    WriteBatch("late.bat", "slow 1\n\nREM then\nslow 2\nno_such_row 5\nslow 3\n");
    WriteBatch("calls_late.bat", "slow 0\nlate.bat\nslow 9\n");
    g_recorded.clear();
    EXPECT_TRUE(Run(u"calls_late.bat"));
    for (int i = 0; i < 5 && devtools::PendingBatchRuns() > 0; ++i) frames.RunFrame();
    EXPECT_EQ(devtools::PendingBatchRuns(), 0u);
    EXPECT_EQ(g_recorded, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_TRUE(trace.Contains("devtools: the batch app:/bat/calls_late.bat failed at app:/bat/late.bat line 5 "
                               "(no_such_row 5) after 5 lines\n"))
        << testing::PrintToString(trace.Lines());

    // A close asked for while a run waits ends it at its next slice.
    g_recorded.clear();
    EXPECT_TRUE(Run(u"slow.bat"));
    xgs::RequestProgramClose();
    frames.RunFrame();
    EXPECT_EQ(g_recorded, (std::vector<int32_t>{1}));
    EXPECT_EQ(devtools::PendingBatchRuns(), 0u);
    EXPECT_TRUE(trace.Contains("stopped after 1 lines: the program is closing"));
    xgs::TakeProgramCloseRequest();

    // Without a time slice the same run ends before the line returns.
    devtools::SetBatchTimeSlice(std::chrono::milliseconds(0));
    g_recorded.clear();
    EXPECT_TRUE(Run(u"slow.bat"));
    EXPECT_EQ(g_recorded, (std::vector<int32_t>{1, 2, 3}));
}

}  // namespace batch_file_test
