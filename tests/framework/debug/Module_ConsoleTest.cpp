#include "framework/debug/Module_Console.h"

#include <gtest/gtest.h>

#include <string>

#include "base/text/Utf.h"

namespace xgs::debug {
namespace {

std::u16string Numbered(int i) { return tpk::text::Utf8ToUtf16("line " + std::to_string(i)); }

TEST(Module_ConsoleTest, TheLineAfterAFullLogDropsTheOldest) {
    auto console = tpk::ut::MakeShared<Module_Console>();
    for (int i = 1; i <= Module_Console::kLogLines; ++i) console->AppendLogLine(Numbered(i));
    EXPECT_EQ(console->LineCount(), 128u);
    EXPECT_EQ(console->LogLine(0), u"line 1");

    console->AppendLogLine(Numbered(129));
    EXPECT_EQ(console->LineCount(), 128u);
    EXPECT_EQ(console->LogLine(0), u"line 2");
    EXPECT_EQ(console->LogLine(127), u"line 129");
    // One past the last line reads as empty and is not an error.
    EXPECT_EQ(console->LogLine(128), u"");

    // The start wraps past the end of the ring.
    for (int i = 130; i <= 128 + 128 + 3; ++i) console->AppendLogLine(Numbered(i));
    EXPECT_EQ(console->LogLine(0), u"line 132");
    EXPECT_EQ(console->LogLine(127), u"line 259");
}

TEST(Module_ConsoleTest, ClearLeavesOneEmptyLine) {
    auto console = tpk::ut::MakeShared<Module_Console>();
    console->AppendLogLine(u"a");
    console->AppendLogLine(u"b");
    console->ClearLog();
    EXPECT_EQ(console->LineCount(), 1u);
    EXPECT_EQ(console->LogLine(0), u"");
    console->AppendLogLine(u"c");
    EXPECT_EQ(console->LogLine(1), u"c");
}

TEST(Module_ConsoleTest, LongLinesAreCutToTheRecord) {
    auto console = tpk::ut::MakeShared<Module_Console>();
    console->AppendLogLine(std::u16string(300, u'x'));
    // A line of 300 units is cut to one unit less than the record size, and the tail is lost.
    EXPECT_EQ(console->LogLine(0), std::u16string(Module_Console::kLineUnits - 1, u'x'));
}

bool g_ran = false;
bool Ran(const CommandArgs&) { return g_ran = true; }

TEST(Module_ConsoleTest, SubmittedLinesAreLoggedAndRun) {
    auto console = tpk::ut::MakeShared<Module_Console>();
    // Fails because no System exists, yet the line is logged, which is why two lines are counted
    // after the second submission.
    EXPECT_FALSE(console->SubmitLine(u"go"));
    System* system = System::CreateInstance();
    ASSERT_NE(system, nullptr);
    system->RegisterCommand(u"go", &Ran);
    EXPECT_TRUE(console->SubmitLine(u"go"));
    EXPECT_TRUE(g_ran);
    EXPECT_EQ(console->LineCount(), 2u);
    EXPECT_EQ(console->LogLine(1), u"go");
    System::DestroyInstance();
}

}  // namespace
}  // namespace xgs::debug
