/*
 * Feeds console lines to a System created anew for each test and checks three things: which
 * registered handler ran, what arguments reached it, and what was traced. Handlers write what they
 * saw into globals, and the test reads those globals after ExecuteLine returns. SetUp clears the
 * call recordings before each test, while tests that loop over a table of cases clear g_seen
 * themselves before each case. The tests then move on to batch file handlers, registration, debug
 * modules and the timing list.
 */
#include "framework/debug/DebugSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/text/Utf.h"
#include "tests/support/TestSupport.h"

namespace xgs::debug {
namespace {

// What the last handler call saw; handlers are plain functions, so the
// recording lives here.
struct Seen {
    // A tag chosen by the handler, so a test can tell which of several registrations under one
    // command name was run.
    std::string handler;
    std::vector<CommandArg> args;
    // Owned copies of the text arguments, readable after ExecuteLine has returned, with one entry
    // for each type passed to Record.
    std::vector<std::u16string> texts;
    // Still zero after a reset when a line was turned down before its handler could run, which a
    // false result alone does not show.
    int calls = 0;
};
Seen g_seen;

// Replaces the previous recording but adds to the call count. The caller passes the types it was
// registered with, because the arguments are read by type; an empty list records no texts.
void Record(const char* handler, const CommandArgs& args, const std::vector<int32_t>& types) {
    g_seen.handler = handler;
    g_seen.args.assign(args.begin(), args.end());
    g_seen.texts.clear();
    for (size_t i = 0; i < types.size() && i < args.Count(); ++i) {
        // Non-text arguments get an empty string so that texts[i] belongs to args[i]: the types
        // int and text would give an empty entry and then the word.
        g_seen.texts.push_back(types[i] == kArgString ? std::u16string(args[i].text) : std::u16string());
    }
    ++g_seen.calls;
}

bool NoArgs(const CommandArgs& a) { Record("none", a, {}); return true; }
bool OneInt(const CommandArgs& a) { Record("int", a, {kArgInt}); return true; }
bool IntInt(const CommandArgs& a) { Record("int-int", a, {kArgInt, kArgInt}); return true; }
bool OneFloat(const CommandArgs& a) { Record("float", a, {kArgFloat}); return true; }
bool OneText(const CommandArgs& a) { Record("text", a, {kArgString}); return true; }
bool Fails(const CommandArgs& a) { Record("fails", a, {}); return false; }
bool Refuses(const CommandArgs& a) {
    Record("refuses", a, {});
    // Refuse returns false, so one statement both gives the reason and fails the line.
    return System::Refuse(u"the count is outside 0 to 3");
}
// Refuses after a line of its own that fails without a reason.
bool RefusesAfterAnInnerFailure(const CommandArgs&) {
    // The result is dropped on purpose: this line traces its own usage, and the refusal below must
    // still be credited to the outer command.
    System::GetInstance()->ExecuteLine(u"bad");
    return System::Refuse(u"the inner line failed");
}
// Fails without a reason after a line of its own that refused.
bool FailsAfterAnInnerRefusal(const CommandArgs&) {
    // 9 makes the inner command refuse with a reason. That reason must not be repeated for the
    // outer line, which fails without one.
    System::GetInstance()->ExecuteLine(u"count 9");
    return false;
}

// What a handler saw of the running command: its name and argument words,
// and (for the outer one) what was left once it ran a line of its own.
std::vector<std::u16string> g_runningWords;
std::u16string g_runningName;
bool g_restoredAfterInner = false;
bool RecordRunning(const CommandArgs&) {
    const auto* words = System::RunningWords();
    // Copied here because RunningWords is null again once no handler is running.
    g_runningWords.assign(words->begin(), words->end());
    g_runningName = System::RunningCommand()->name;
    return true;
}
// Checks that a nested line puts the outer command back when it ends. The count of 2 stands for
// the outer line's own words, such as "outer" and "2.5".
bool RunsInner(const CommandArgs&) {
    const Command* outer = System::RunningCommand();
    System::GetInstance()->ExecuteLine(u"inner 0x1F");
    g_restoredAfterInner = System::RunningCommand() == outer && System::RunningWords()->Count() == 2;
    return true;
}

std::vector<std::u16string> g_fileWords;
std::u16string g_fileLine;
int g_fileCalls = 0;

// Batch handlers receive untyped words and the raw line, not converted arguments as command
// handlers do.
bool FileRecorder(const tpk::ut::Buffer<std::u16string>& words, const std::u16string& line) {
    g_fileWords.assign(words.begin(), words.end());
    g_fileLine = line;
    ++g_fileCalls;
    return true;
}

// A batch file whose only line names itself.
bool SelfCallingBatch(const tpk::ut::Buffer<std::u16string>&, const std::u16string& line) {
    // Counted before the nested call, so the total is the number of handler entries, and the line
    // refused at the limit adds nothing.
    ++g_fileCalls;
    return System::GetInstance()->ExecuteLine(line);
}

class DebugSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_seen = Seen{};
        g_fileWords.clear();
        g_fileLine.clear();
        g_fileCalls = 0;
        m_system = System::CreateInstance();
        // A fatal failure in SetUp makes the framework skip the test body, so the tests can use
        // m_system without checking it.
        ASSERT_NE(m_system, nullptr);
    }
    void TearDown() override { System::DestroyInstance(); }

    System* m_system = nullptr;
};

TEST_F(DebugSystemTest, CommentLinesSucceedWithoutRunningAnything) {
    ASSERT_TRUE(m_system->RegisterCommand(u"rem", &NoArgs));
    // Registered in upper case only. The word rem is recognised in any case, but command names
    // must match exactly, so "REMX" runs and "remx" is not found.
    ASSERT_TRUE(m_system->RegisterCommand(u"REMX", &NoArgs));
    struct Case {
        const char* name;
        const char16_t* line;
        bool result;
        // Kept apart from the result because a comment line and a command that ran both return
        // true; only the count tells them apart.
        int calls;
    };
    const Case kCases[] = {
        {"lower", u"rem", true, 0},
        {"mixed", u"Rem a comment", true, 0},
        {"at sign", u"@Rem", true, 0},
        {"after spaces", u"   @rem x", true, 0},
        {"longer word is a command", u"REMX", true, 1},
        {"unregistered longer word", u"remx", false, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        g_seen = Seen{};
        testsupport::TraceCapture trace;
        EXPECT_EQ(m_system->ExecuteLine(c.line), c.result);
        EXPECT_EQ(g_seen.calls, c.calls);
        // Silence is required of comment lines alone; the case that fails and the case that runs a
        // command may trace.
        if (c.calls == 0 && c.result) {
            EXPECT_TRUE(trace.Lines().empty());
        }
        // The batch runner asks the same question without running the line.
        EXPECT_EQ(System::IsCommentLine(c.line), c.result && c.calls == 0);
    }
    EXPECT_FALSE(System::IsCommentLine(u""));
    EXPECT_FALSE(System::IsCommentLine(u"   "));
    EXPECT_FALSE(System::IsCommentLine(u"\trem")) << "tabs are no separators";
}

TEST_F(DebugSystemTest, ArgumentCountPicksTheRegistration) {
    ASSERT_TRUE(m_system->RegisterCommand(u"umbra_wire", &OneInt, kArgInt));
    ASSERT_TRUE(m_system->RegisterCommand(u"umbra_wire", &NoArgs));
    ASSERT_TRUE(m_system->RegisterCommand(u"pair", &IntInt, kArgInt, kArgInt));
    // Two text arguments would accept "1 2" as well, and this handler returns false, so the line
    // below succeeds only if the earlier registration is chosen.
    ASSERT_TRUE(m_system->RegisterCommand(u"pair", &Fails, kArgString, kArgString));

    EXPECT_TRUE(m_system->ExecuteLine(u"umbra_wire 1"));
    EXPECT_EQ(g_seen.handler, "int");
    EXPECT_TRUE(m_system->ExecuteLine(u"umbra_wire"));
    EXPECT_EQ(g_seen.handler, "none");
    // Two forms of one count: the first registered wins.
    EXPECT_TRUE(m_system->ExecuteLine(u"pair 1 2"));
    EXPECT_EQ(g_seen.handler, "int-int");
    // Two spaces still separate one argument.
    EXPECT_TRUE(m_system->ExecuteLine(u"umbra_wire  7"));
    EXPECT_EQ(g_seen.handler, "int");
    EXPECT_EQ(g_seen.args[0].i, 7);

    // Cleared so that a count of zero proves the line with two arguments reached neither the
    // one-argument nor the no-argument form.
    g_seen = Seen{};
    testsupport::TraceCapture trace;
    EXPECT_FALSE(m_system->ExecuteLine(u"umbra_wire 1 2"));
    EXPECT_EQ(g_seen.calls, 0);
    EXPECT_TRUE(trace.Contains("コマンドの引数が一致しません。 'umbra_wire'"));
    // Differs from the registered name only in its first letter. It gets the "not found" message,
    // whereas a known name with the wrong number of arguments gets the mismatch message.
    EXPECT_FALSE(m_system->ExecuteLine(u"Umbra_wire"));
    EXPECT_TRUE(trace.Contains("コマンドが見つかりません。(Umbra_wire)"));
}

TEST_F(DebugSystemTest, AWrongCountTracesTheUsageAndHandlersSeeTheirWords) {
    ASSERT_TRUE(m_system->RegisterCommand(u"inner", &RecordRunning, kArgInt));
    ASSERT_TRUE(m_system->RegisterCommand(u"inner", &RecordRunning, kArgString, kArgFloat, kArgString));
    ASSERT_TRUE(m_system->RegisterCommand(u"outer", &RunsInner, kArgFloat));
    testsupport::TraceCapture trace;
    // No arguments fit neither the form with one nor the form with three. The usage is then built
    // from the registered types, in registration order, joined by a bar.
    EXPECT_FALSE(m_system->ExecuteLine(u"inner"));
    EXPECT_TRUE(trace.Contains("usage: inner <int> | inner <text> <float> <text>\n"));
    // A usage set by hand replaces the built one for all forms of the name. The line below has two
    // arguments, which again fit neither form.
    m_system->SetUsage(u"inner", u"inner COUNT | inner NAME SIZE TAG");
    EXPECT_FALSE(m_system->ExecuteLine(u"inner 1 2"));
    EXPECT_TRUE(trace.Contains("usage: inner COUNT | inner NAME SIZE TAG\n"));
    EXPECT_EQ(m_system->GetUsage(u"nothing"), u"");

    // The words as typed, though the number reached the handler as 12.
    ASSERT_TRUE(m_system->ExecuteLine(u"inner  0x0C"));
    EXPECT_EQ(g_runningName, u"inner");
    EXPECT_EQ(g_runningWords, (std::vector<std::u16string>{u"inner", u"0x0C"}));
    ASSERT_TRUE(m_system->ExecuteLine(u"outer 2.5"));
    EXPECT_TRUE(g_restoredAfterInner);
    // The last recording is the inner line's, since the outer handler compares its words but does
    // not record them.
    EXPECT_EQ(g_runningWords, (std::vector<std::u16string>{u"inner", u"0x1F"}));
    EXPECT_EQ(System::RunningCommand(), nullptr) << "none outside a handler";
    EXPECT_EQ(System::RunningWords(), nullptr);
}

// A failed line always ends with its command's usage: once, after the
// handler's own reason when it refused through Refuse, else after whatever
// it traced; a line run inside a handler keeps its own account.
TEST_F(DebugSystemTest, FailingHandlerFailsTheLineAndTheUsageFollowsOnce) {
    ASSERT_TRUE(m_system->RegisterCommand(u"bad", &Fails));
    ASSERT_TRUE(m_system->RegisterCommand(u"count", &Refuses, kArgInt));
    ASSERT_TRUE(m_system->RegisterCommand(u"outer_refuses", &RefusesAfterAnInnerFailure));
    ASSERT_TRUE(m_system->RegisterCommand(u"outer_fails", &FailsAfterAnInnerRefusal));
    ASSERT_TRUE(m_system->RegisterCommand(u"inner_ok", &NoArgs));
    m_system->SetUsage(u"count", u"count N(0-3)");
    // Picks out the usage lines and the "name: reason" lines. An echoed line such as "> count 9"
    // has no colon followed by a space and drops out, so the rest can be compared exactly and in
    // order.
    const auto usages = [](const testsupport::TraceCapture& trace) {
        std::vector<std::string> found;
        for (const std::string& line : trace.Lines())
            if (line.rfind("usage: ", 0) == 0 || line.find(": ") != std::string::npos) found.push_back(line);
        return found;
    };
    struct Case {
        const char16_t* line;
        std::vector<std::string> traced;  // reasons and usages, in order
    };
    // For outer_refuses, the inner line fails first and traces "usage: bad", then comes the outer
    // reason, then the outer usage. Each line closes its own account before the outer one goes on.
    const Case kCases[] = {
        {u"bad", {"usage: bad\n"}},
        {u"count 9", {"count: the count is outside 0 to 3\n", "usage: count N(0-3)\n"}},
        {u"outer_refuses", {"usage: bad\n", "outer_refuses: the inner line failed\n", "usage: outer_refuses\n"}},
        {u"outer_fails", {"count: the count is outside 0 to 3\n", "usage: count N(0-3)\n", "usage: outer_fails\n"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(tpk::text::Utf16ToUtf8(c.line));
        testsupport::TraceCapture trace;
        g_seen = Seen{};
        EXPECT_FALSE(m_system->ExecuteLine(c.line));
        EXPECT_EQ(usages(trace), c.traced);
    }
    testsupport::TraceCapture trace;
    EXPECT_TRUE(m_system->ExecuteLine(u"inner_ok"));
    EXPECT_TRUE(usages(trace).empty()) << "a line that succeeds shows no usage";
    // With no running command to name, Refuse still returns false and traces a question mark where
    // the name would be.
    EXPECT_FALSE(System::Refuse(u"outside a handler"));
    EXPECT_TRUE(trace.Contains("?: outside a handler\n"));
}

// A number word is read only when it is wholly a number of its kind; any
// other word refuses the line, naming the word, with the usage, and the
// handler does not run.
TEST_F(DebugSystemTest, IntegerWordsReadWholeOrRefuseTheLine) {
    ASSERT_TRUE(m_system->RegisterCommand(u"screen_view", &IntInt, kArgInt, kArgInt));
    struct Case {
        const char16_t* word;
        bool read;
        int32_t value;
    };
    // The prefix picks the base: "010" is octal 8, and "09" is refused because 9 is no octal
    // digit. "0xFFFFFFFF" is above INT32_MAX and is refused, not wrapped to -1. The full-width
    // digit is not taken as a number either.
    const Case kCases[] = {
        {u"42", true, 42},          {u"-5", true, -5},          {u"+7", true, 7},          {u"0x1F", true, 31},
        {u"0X10", true, 16},        {u"010", true, 8},          {u"2147483647", true, INT32_MAX},
        {u"-2147483648", true, INT32_MIN},
        {u"abc", false, 0},         {u"09", false, 0},          {u"12abc", false, 0},      {u"0x", false, 0},
        {u"-", false, 0},           {u"１", false, 0},          {u"2147483648", false, 0}, {u"99999999999", false, 0},
        {u"-99999999999", false, 0}, {u"0xFFFFFFFF", false, 0}, {u"1.5", false, 0},
    };
    for (const auto& c : kCases) {
        // The first argument is valid in each case, so the second word alone decides whether the
        // line is read.
        std::u16string line = u"screen_view 1 " + std::u16string(c.word);
        SCOPED_TRACE(tpk::text::Utf16ToUtf8(line));
        g_seen = Seen{};
        testsupport::TraceCapture trace;
        // Stops the test on a mismatch, because args is empty when the handler did not run and the
        // indexing below would read past its end.
        ASSERT_EQ(m_system->ExecuteLine(line), c.read);
        if (c.read) {
            EXPECT_EQ(g_seen.args[0].i, 1);
            EXPECT_EQ(g_seen.args[1].i, c.value);
        } else {
            // Although the first word converts, the handler must not run with only part of its
            // arguments read.
            EXPECT_EQ(g_seen.calls, 0);
            EXPECT_TRUE(trace.Contains("screen_view: '" + tpk::text::Utf16ToUtf8(c.word) +
                                       "' is not a whole number of 32 bits\n"));
            EXPECT_TRUE(trace.Contains("usage: screen_view <int> <int>\n"));
        }
    }
}

TEST_F(DebugSystemTest, FloatWordsReadWholeAndFiniteOrRefuseTheLine) {
    ASSERT_TRUE(m_system->RegisterCommand(u"f", &OneFloat, kArgFloat));
    struct Case {
        const char16_t* word;
        bool read;
        float value;
    };
    // The limit is that of float: 1e300 would fit a double but is refused here. The words "nan"
    // and "inf" are refused as well, and so is a trailing "f" suffix.
    const Case kCases[] = {
        {u"1.5", true, 1.5f},  {u"-2", true, -2.0f}, {u"1e3", true, 1000.0f}, {u".25", true, 0.25f},
        {u"1.5f", false, 0},   {u"x", false, 0},     {u"1e999", false, 0},     {u"-1e300", false, 0},
        {u"nan", false, 0},    {u"inf", false, 0},   {u"-inf", false, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(tpk::text::Utf16ToUtf8(c.word));
        g_seen = Seen{};
        testsupport::TraceCapture trace;
        ASSERT_EQ(m_system->ExecuteLine(u"f " + std::u16string(c.word)), c.read);
        if (c.read) {
            // Exact comparison works because 1.5, -2, 1000 and 0.25 are all represented exactly in
            // a float.
            EXPECT_EQ(g_seen.args[0].f, c.value);
        } else {
            EXPECT_EQ(g_seen.calls, 0);
            EXPECT_TRUE(trace.Contains("f: '" + tpk::text::Utf16ToUtf8(c.word) + "' is not a finite number\n"));
            EXPECT_TRUE(trace.Contains("usage: f <float>\n"));
        }
    }
}

TEST_F(DebugSystemTest, TextArgumentsPointAtTheWords) {
    ASSERT_TRUE(m_system->RegisterCommand(u"t", &OneText, kArgString));
    // The doubled space and the trailing space add no empty arguments; otherwise the count would
    // not match the one-text form.
    EXPECT_TRUE(m_system->ExecuteLine(u"t  ui_title "));
    ASSERT_EQ(g_seen.texts.size(), 1u);
    EXPECT_EQ(g_seen.texts[0], u"ui_title");
}

TEST_F(DebugSystemTest, EmptyAndBlankLinesFail) {
    // The empty name is registered so that a blank line would have something to find if it were
    // looked up. The zero call count below shows that it is not.
    ASSERT_TRUE(m_system->RegisterCommand(u"", &NoArgs));
    testsupport::TraceCapture trace;
    EXPECT_FALSE(m_system->ExecuteLine(u""));
    EXPECT_FALSE(m_system->ExecuteLine(u"    "));
    EXPECT_EQ(g_seen.calls, 0);
    // The echo keeps the blank line as typed: the mark, one space, then the line's four spaces.
    EXPECT_TRUE(trace.Contains(">     "));
}

TEST_F(DebugSystemTest, ExtensionsRunTheirHandlerExactly) {
    m_system->RegisterBatchExtension(&FileRecorder);
    ASSERT_TRUE(m_system->RegisterCommand(u"demo.BAT", &NoArgs));

    testsupport::TraceCapture trace;
    EXPECT_TRUE(m_system->ExecuteLine(u"demo.bat  x"));
    EXPECT_EQ(g_fileCalls, 1);
    EXPECT_EQ(g_fileLine, u"demo.bat  x");
    // The doubled space leaves an empty word here, unlike for commands, where empty words are
    // dropped before the arguments are counted.
    EXPECT_EQ(g_fileWords, (std::vector<std::u16string>{u"demo.bat", u"", u"x"}));
    EXPECT_TRUE(trace.Contains("> demo.bat  x"));

    // Upper-case extension: not a batch file, looked up as a command.
    EXPECT_TRUE(m_system->ExecuteLine(u"demo.BAT"));
    EXPECT_EQ(g_fileCalls, 1);
    EXPECT_EQ(g_seen.handler, "none");
    EXPECT_FALSE(m_system->ExecuteLine(u"other.BAT"));
    EXPECT_EQ(g_fileCalls, 1);
    // A leading space leaves the first word empty: no extension.
    EXPECT_FALSE(m_system->ExecuteLine(u" demo.bat"));
    EXPECT_EQ(g_fileCalls, 1);
}

TEST_F(DebugSystemTest, SelfCallingBatchStopsAtTheNestingLimit) {
    m_system->RegisterBatchExtension(&SelfCallingBatch);
    testsupport::TraceCapture trace;
    EXPECT_FALSE(m_system->ExecuteLine(u"loop.bat"));
    // Each handler entry runs the line again until the limit. With a limit of 16, the seventeenth
    // ExecuteLine is refused, and its false travels back through all the handlers.
    EXPECT_EQ(g_fileCalls, System::kMaxFileHandlerDepth);
    EXPECT_TRUE(trace.Contains("System::ExecuteLine( batch nesting over 16 : loop.bat)"));

    // The depth unwinds: the next batch line runs normally.
    m_system->RegisterBatchExtension(&FileRecorder);
    g_fileCalls = 0;
    EXPECT_TRUE(m_system->ExecuteLine(u"loop.bat"));
    EXPECT_EQ(g_fileCalls, 1);
}

TEST_F(DebugSystemTest, RegistrationRefusesBadTypesAndNullHandlers) {
    testsupport::TraceCapture trace;
    // The first type is good and the second is not. The whole registration is refused, so
    // FindCommands must find nothing under the name.
    EXPECT_FALSE(m_system->RegisterCommand(u"x", &NoArgs, kArgInt, 4));
    EXPECT_FALSE(m_system->RegisterCommand(u"y", nullptr));
    EXPECT_EQ(m_system->FindCommands(u"x").Count(), 0u);
    EXPECT_EQ(m_system->FindCommands(u"y").Count(), 0u);
    EXPECT_TRUE(trace.Contains("System::RegisterCommand( bad argument type 4 : x)"));
    // Types after the end marker are not read.
    EXPECT_TRUE(m_system->RegisterCommand(u"z", &OneInt, kArgInt, kArgEnd, 9));
    ASSERT_EQ(m_system->FindCommands(u"z").Count(), 1u);
    EXPECT_EQ(m_system->FindCommands(u"z")[0]->argTypes.Count(), 1u);
}

// One log shared by several modules, so the order of calls between modules can be checked and not
// just the order within one.
struct Calls {
    std::vector<std::string> order;
};

class RecordingModule : public System::Module {
public:
    RecordingModule(std::u16string name, Calls* calls) : Module(std::move(name)), m_calls(calls) {}
    void BeginFrame() override { m_calls->order.push_back("begin " + tpk::text::Utf16ToUtf8(GetName())); }
    void EndFrame() override { m_calls->order.push_back("end " + tpk::text::Utf16ToUtf8(GetName())); }

private:
    // Borrowed from the test body. The modules stay in the System until TearDown, after the log is
    // gone, so frames may only be run inside the test body.
    Calls* m_calls;
};

TEST_F(DebugSystemTest, ModulesAreFoundByExactNameAndSwitched) {
    Calls calls;
    m_system->AddModule(tpk::ut::MakeShared<RecordingModule>(u"xgs_system", &calls));
    m_system->AddModule(tpk::ut::MakeShared<RecordingModule>(u"xgs_console", &calls));
    System::Module* console = m_system->FindModule(u"xgs_console");
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(m_system->FindModule(u"XGS_console"), nullptr);

    m_system->ToggleModule(u"xgs_console");
    EXPECT_EQ(console->m_active, 1);
    m_system->ToggleModule(u"xgs_console");
    EXPECT_EQ(console->m_active, 0);
    m_system->ActivateModule(u"xgs_console", true);
    EXPECT_EQ(console->m_active, 1);
    m_system->DeactivateAllModules();
    EXPECT_EQ(console->m_active, 0);

    testsupport::TraceCapture trace;
    m_system->ToggleModule(u"nothing");
    m_system->ActivateModule(u"nothing", true);
    EXPECT_TRUE(trace.Contains("System::ToggleModule( みつからない : nothing)"));
    EXPECT_TRUE(trace.Contains("System::ActivateModule( みつからない : nothing)"));

    m_system->BeginFrame();
    m_system->EndFrame();
    // Both modules were switched off above and still get their frame calls, so m_active does not
    // gate BeginFrame and EndFrame. Both run in the order of adding; the ends are not reversed.
    EXPECT_EQ(calls.order, (std::vector<std::string>{"begin xgs_system", "begin xgs_console", "end xgs_system",
                                                     "end xgs_console"}));
}

TEST_F(DebugSystemTest, TimingRecordsLiveOneFrame) {
    {
        // The enclosing braces end the sample before the manual record is added, which settles
        // that it comes first in the list.
        ProfileSample sample("xgs_application_update");
    }
    m_system->AddTimingRecord(TimingRecord{1, "manual", 0, 5});
    ASSERT_EQ(m_system->TimingRecords().size(), 2u);
    EXPECT_STREQ(m_system->TimingRecords().front().label, "xgs_application_update");
    m_system->EndFrame();
    EXPECT_TRUE(m_system->TimingRecords().empty());
}

}  // namespace
}  // namespace xgs::debug
