// The console's batch files: line ends, blank and comment lines, the stop at
// the first failing line, exact ".bat" binding, text encodings, nesting and
// the depth limit; and the command table's shared do-nothing handler.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DevToolsRig.h"

namespace batch_file_test {

std::vector<int32_t> g_recorded;

bool Record(const xgs::debug::CommandArgs& args) {
    g_recorded.push_back(args[0].i);
    return true;
}

class BatchFileTest : public devtest::DevToolsScene {
protected:
    void SetUp() override {
        DevToolsScene::SetUp();
        g_recorded.clear();
        m_debug->RegisterCommand(u"rec", &Record, xgs::debug::kArgInt);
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

}  // namespace batch_file_test
