// The script-engine host: a multi-file script read from a kit-made archive,
// the add-ons working together under the installed library's rules, build
// failures and their messages, includes, module mains and the repeat
// protocol of host functions that wait.
#include "script/host/ScriptEngine.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <list>
#include <string>
#include <vector>

#include "base/fs/FileBufferCache.h"
#include "base/fs/FileSystem.h"
#include "base/fs/IoPathConverter.h"
#include "tests/script/host/HostFixture.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/cpk/CpkWriter.h"

namespace {

using hosttest::HostTest;
using namespace AngelScript;

// A host function that answers "not yet" a given number of times, and
// records every call with its arguments and repeat count.
struct Waiter {
    // The repeat count is stored next to the arguments, so a test can show that a repeated call
    // came back with the same arguments and a count one higher.
    struct Call {
        int n;
        std::string tag;
        int32_t repeat;
    };
    std::vector<Call> calls;

    // Asks to be repeated while its repeat count is below n, so it is called n + 1 times in all.
    // WaitFor(3, "abc") runs with counts 0, 1 and 2, each asking again, and the call with count 3
    // returns the value the script sees. With n = 0 the first call already answers.
    int WaitFor(int n, const ScriptString& tag) {
        asIScriptContext* context = asGetActiveContext();
        const int32_t repeat = ScriptContextExtension::GetRepeatCount(context);
        calls.push_back({n, tpk::text::Utf16ToUtf8(tag.Text()), repeat});
        if (repeat < n) {
            ScriptContextExtension::RequestRepeat(context);
            return -1;  // discarded
        }
        // The result carries both arguments: the text's length times ten, plus n. "abc" with 3
        // gives 33, "worker" with 1 gives 61.
        return static_cast<int>(tag.Text().size()) * 10 + n;
    }
    // Covers an output argument across a repeat. Both calls write to it, and the script must end
    // up with the 7 of the second call.
    void Pick(int& out) {
        asIScriptContext* context = asGetActiveContext();
        if (ScriptContextExtension::GetRepeatCount(context) == 0) {
            out = 99;  // the repeated call's value is not the one the script keeps
            ScriptContextExtension::RequestRepeat(context);
            return;
        }
        out = 7;
    }
    // Covers a returned object across repeats. A full string is returned on the calls with counts
    // 0 and 1 too, although those ask to be repeated; the call with count 2 is the one that
    // stands.
    ScriptString Name() {
        asIScriptContext* context = asGetActiveContext();
        if (ScriptContextExtension::GetRepeatCount(context) < 2) ScriptContextExtension::RequestRepeat(context);
        return ScriptString(u"ready");
    }
    // Asks for a repeat although RegisterWaiter registers it as an ordinary global function, which
    // is the case where the request has to be refused.
    void Plain() { ScriptContextExtension::RequestRepeat(asGetActiveContext()); }
};

// Adds a Waiter to the host fixture. Registration hands the engine the address of m_waiter, which
// stays valid because the fixture's members outlive TearDown, where the engine is shut down.
class ScriptEngineTest : public HostTest {
protected:
    // Builds `text` as "main.as" with the working folder in `dir`, whose
    // files the includes read (upper-case names, as path keys are).
    bool BuildInFolder(const testsupport::TempDir& dir, const std::string& text) {
        // The working folder belongs to the whole process, so it is remembered here and put back
        // below, or later tests would run in a folder that is about to be deleted.
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof(cwd)) || ::chdir(dir.Path().c_str()) != 0) {
            // The ASSERT macros need a function returning void; this one returns bool, so it
            // records the failure and returns by hand.
            ADD_FAILURE() << "cannot enter " << dir.Path();
            return false;
        }
        // The path converter is a single shared instance. It has to exist while Build reads the
        // includes, and its one rule turns backslashes into slashes so that the names work as
        // paths here.
        tpk::fs::IoPathConverter::CreateInstance()->AddReplacement(u"\\", u"/");
        // The result is kept rather than returned at once, so that the converter is destroyed and
        // the folder restored after a failed build too.
        const bool built = Build(text, "main.as");
        tpk::fs::IoPathConverter::DestroyInstance();
        EXPECT_EQ(::chdir(cwd), 0);
        return built;
    }
    // Has to run before Build for a script that names these functions, because the compiler
    // resolves calls against what is registered at that moment. Three of them go through
    // RegisterRepeatableFunction; Plain deliberately does not.
    void RegisterWaiter() {
        ASSERT_GE(m_engine.RegisterRepeatableFunction("int WaitFor(int, const string &in)", asMETHOD(Waiter, WaitFor),
                                                      asCALL_THISCALL_ASGLOBAL, &m_waiter),
                  0);
        ASSERT_GE(m_engine.RegisterRepeatableFunction("void Pick(int &out)", asMETHOD(Waiter, Pick),
                                                      asCALL_THISCALL_ASGLOBAL, &m_waiter),
                  0);
        ASSERT_GE(m_engine.RegisterRepeatableFunction("string Name()", asMETHOD(Waiter, Name),
                                                      asCALL_THISCALL_ASGLOBAL, &m_waiter),
                  0);
        ASSERT_GE(Engine()->RegisterGlobalFunction("void Plain()", asMETHOD(Waiter, Plain), asCALL_THISCALL_ASGLOBAL,
                                                   &m_waiter),
                  0);
    }
    Waiter m_waiter;
};

// Copies exactly the characters of the text, with no terminating zero, so an archived script has
// no end mark of its own.
std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// The ids passed by the callers differ within one archive. Compression is requested for every
// entry, even for texts of a few bytes.
datakit::CpkFileSpec Entry(const std::string& dir, const std::string& name, uint32_t id, const std::string& text) {
    datakit::CpkFileSpec spec;
    spec.directory = dir;
    spec.name = name;
    spec.id = id;
    spec.data = Bytes(text);
    spec.compress = true;
    return spec;
}

constexpr const char* kMainScript = R"as(
#include "lib/util.as"
#include "lib/util.as"
#include "lib/shapes.as"

// Accessors as the game's scripts write them: get_/set_ methods are a
// property, of script classes and of the string alike.
class Fixture {
    int m_value = 0;
    int get_value() const { return m_value; }
    void set_value(int v) { m_value = v * 2; }
    void check() { error("checked " + m_value); }
}

void Worker(any@ box) {
    string name;
    box.retrieve(name);
    log(name + " starts");
    yield();
    log(name + " " + WaitFor(1, name));
}

int main() {
    string s = "日本" + "語";
    log(s + ":" + s.length);
    log("" + ("a" < "b") + ("é" > "e") + (s == "日本語"));
    array<string>@ parts = "a,b,,c".split(",");
    log(join(parts, "|") + ":" + parts.length());
    array<int> numbers = {3, 1, 2};
    numbers.sortAsc();
    log("sorted " + numbers[0] + numbers[1] + numbers[2]);
    any number;
    number.store(42);
    int got = 0;
    number.retrieve(got);
    any text;
    text.store(s);
    string back;
    text.retrieve(back);
    log("any " + got + " " + back);
    Shape@ shape = Shape(3);
    weakref<Shape> weak(shape);
    bool alive = weak.get() !is null;
    @shape = null;
    log("weak " + alive + " " + (weak.get() is null));
    Fixture f;
    f.value = 5;
    log("value " + f.value);
    f.check();
    print("printed " + Twice(21));
    any@ box = any();
    box.store(string("worker"));
    coRoutine c = createCoRoutine("void Worker(any@)", box);
    c.wait();
    log("main " + WaitFor(2, "main"));
    return Twice(21);
}
)as";

// Runs scripts out of archives through the game's file system. That involves three things shared
// by the whole process, namely the working folder, the path converter and the file system, so
// SetUp and TearDown must stay in step.
class ScriptFromArchiveTest : public ScriptEngineTest {
protected:
    // The archives are written first, then their folder is entered, then the path mappings are
    // added, and the file system is started last, when all of these are in place.
    void SetUp() override {
        ScriptEngineTest::SetUp();
        char cwd[PATH_MAX];
        ASSERT_NE(::getcwd(cwd, sizeof(cwd)), nullptr);
        m_previousFolder = cwd;
        datakit::CpkWriteOptions options;
        options.align = 64;
        ASSERT_TRUE(m_dir.Write(
            "Root.cpk",
            datakit::WriteCpk({Entry("MainScript", "MainScript.as", 0, kMainScript),
                               Entry("MainScript/lib", "util.as", 1, "int Twice(int v) { return v * 2; }\n"),
                               Entry("MainScript/lib", "shapes.as", 2,
                                     "class Shape {\n  int sides;\n  Shape(int s) { sides = s; }\n}\n")},
                              options)));
        // The script takes nothing from these two archives; each holds a single one-letter file.
        ASSERT_TRUE(m_dir.Write("DX11.cpk", datakit::WriteCpk({Entry("x", "x.txt", 0, "x")}, options)));
        ASSERT_TRUE(m_dir.Write("Chunk01.cpk", datakit::WriteCpk({Entry("y", "y.txt", 0, "y")}, options)));
        ASSERT_EQ(::chdir(m_dir.Path().c_str()), 0);
        tpk::fs::IoPathConverter::CreateInstance()->AddStartupMappings();
        ASSERT_TRUE(tpk::fs::StartGameFileSystem());
    }
    // Undoes SetUp in reverse: module and engine go first, then the file system, then the
    // converter, then the folder. m_dir is a member and is destroyed after this, when the process
    // has already left it.
    void TearDown() override {
        ScriptEngineTest::TearDown();
        tpk::fs::StopGameFileSystem();
        tpk::fs::IoPathConverter::DestroyInstance();
        ASSERT_EQ(::chdir(m_previousFolder.c_str()), 0);
    }

    testsupport::TempDir m_dir;
    std::string m_previousFolder;
};

TEST_F(ScriptFromArchiveTest, MultiFileScriptRunsWithCoroutinesAndRepeats) {
    RegisterWaiter();
    Manager().SetClock(nullptr);
    const char16_t* kPath = u"app:/MainScript/MainScript.as";
    tpk::fs::FileBufferHandle file;
    ASSERT_TRUE(file.Open(tpk::fs::PathKey(kPath)));
    testsupport::TraceCapture trace;
    // The archive's bytes carry no terminator, so the text is made from pointer and size. The
    // section name is the script's full path, because an include is looked up relative to the
    // folder of the section that names it.
    ASSERT_TRUE(Build(std::string(reinterpret_cast<const char*>(file.Data()), file.Size()),
                      "app:/MainScript/MainScript.as"));
    // The build worked on a copy of the bytes, so the buffer is no longer needed.
    file.Release();
    asIScriptContext* main = Start("int main()");
    ASSERT_NE(main, nullptr);
    // Start keeps no reference for the caller, and the manager drops the thread once it ends. This
    // reference keeps the context alive for reading its state and return value afterwards; the
    // Release below balances it.
    main->AddRef();

    Passes(1);  // main runs to its wait; the worker has not run yet
    // Some of these are less plain than they look. The length 3 counts UTF-16 units, where the
    // UTF-8 source has 9 bytes. Splitting "a,b,,c" keeps the empty part, hence 4 parts. The second
    // "true" of the weak line says that the weak reference became null once the last handle was
    // dropped.
    const std::vector<std::string> kFirst = {
        "日本語:3", "truetruetrue", "a|b||c:4", "sorted 123", "any 42 日本語", "weak true true", "value 10",
    };
    EXPECT_EQ(m_log, kFirst);
    Passes(1);
    EXPECT_EQ(m_log.back(), "worker starts");
    // The worker's host call waits one step; main waits for the worker.
    Passes(4);
    // Main and the worker alternate over these four passes: main is still waiting, the worker's
    // host call asks for a repeat, main is still waiting, and the repeated call returns 6 * 10 +
    // 1.
    EXPECT_EQ(m_log.back(), "worker 61");
    Passes(3);
    // Main's wait ends in the first of these passes, and WaitFor(2, "main") is called with counts
    // 0, 1 and 2, one per pass, giving 4 * 10 + 2.
    EXPECT_EQ(m_log.back(), "main 42");
    EXPECT_EQ(main->GetState(), asEXECUTION_FINISHED);
    // This 42 is the script's own return value, Twice(21) from the included file, and not the 42
    // of the host call above.
    EXPECT_EQ(main->GetReturnDWord(), 42u);
    EXPECT_EQ(Manager().ThreadCount(), 0u);
    main->Release();

    EXPECT_TRUE(trace.Contains("printed 42\n"));
    // The line must start with the script's path (rfind from position 0 is a prefix test) and end
    // in the method and the text. The row between them is left unchecked, so editing the script
    // above does not break the test.
    bool errorLine = false;
    for (const std::string& line : trace.Lines())
        errorLine = errorLine || (line.rfind("[app:/MainScript/MainScript.as][", 0) == 0 &&
                                  line.find("][Fixture::check][checked 10]\n") != std::string::npos);
    EXPECT_TRUE(errorLine);
    // Each repeated call saw the same arguments and counted its repeats.
    std::vector<std::string> calls;
    // Each call becomes tag, n and repeat count run together: "main21" is tag "main", n 2, first
    // repeat.
    for (const Waiter::Call& c : m_waiter.calls) calls.push_back(c.tag + std::to_string(c.n) + std::to_string(c.repeat));
    EXPECT_EQ(calls, (std::vector<std::string>{"worker10", "worker11", "main20", "main21", "main22"}));
}

TEST_F(ScriptEngineTest, RepeatProtocol) {
    RegisterWaiter();
    ASSERT_TRUE(Build(R"as(
int main() {
    int v = WaitFor(3, "abc");
    log("got " + v);
    v = WaitFor(0, "x");
    log("got " + v);
    int picked = 0;
    Pick(picked);
    log("picked " + picked);
    log("name " + Name());
    Plain();
    log("plain returned");
    return v;
}
)as"));
    ASSERT_NE(Start("int main()"), nullptr);
    testsupport::TraceCapture trace;
    // Each pass makes exactly one host call and the script gets no further, so nothing is logged
    // while the calls are numbered 0, 1 and 2.
    for (int pass = 0; pass < 3; ++pass) {
        SCOPED_TRACE(pass);
        Passes(1);
        EXPECT_TRUE(m_log.empty());
        ASSERT_EQ(m_waiter.calls.size(), static_cast<size_t>(pass + 1));
        EXPECT_EQ(m_waiter.calls.back().repeat, pass);
    }
    // The fourth pass completes WaitFor(3, "abc") with 33 and runs on in the same pass: WaitFor(0,
    // "x") answers at once with 1 * 10 + 0, which is the fifth recorded call, and the pass ends
    // when Pick asks for its repeat.
    Passes(1);
    ASSERT_EQ(m_waiter.calls.size(), 5u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(m_waiter.calls[i].n, 3);
        EXPECT_EQ(m_waiter.calls[i].tag, "abc");
        EXPECT_EQ(m_waiter.calls[i].repeat, i);
    }
    EXPECT_EQ(m_waiter.calls[4].repeat, 0);  // counted afresh for the next call
    EXPECT_EQ(m_log, (std::vector<std::string>{"got 33", "got 10"}));
    Passes(1);
    // The 99 written by the first call must not reach the script.
    EXPECT_EQ(m_log.back(), "picked 7");
    // Name was first called in the pass before, so its counts 1 and 2 fall in these two passes.
    // Plain and the last log line follow in the second of them without a further pause.
    Passes(2);
    // A request outside a repeatable function is refused and the call returns.
    EXPECT_EQ(m_log, (std::vector<std::string>{"got 33", "got 10", "picked 7", "name ready", "plain returned"}));
    EXPECT_TRUE(trace.Contains("void Plain() is no repeatable function"));
    EXPECT_EQ(Manager().ThreadCount(), 0u);

    // A repeatable function cannot hand out a reference.
    EXPECT_EQ(m_engine.RegisterRepeatableFunction("int &Ref()", asMETHOD(Waiter, Plain), asCALL_THISCALL_ASGLOBAL,
                                                  &m_waiter),
              asNOT_SUPPORTED);
}

TEST_F(ScriptEngineTest, BuildFailuresAndMissingFunctions) {
    testsupport::TraceCapture trace;
    EXPECT_FALSE(Build("int main() { return undefined(); }\n", "bad.as"));
    // The row is checked, the column is left open, so the test does not depend on where in the
    // line the compiler puts the error.
    EXPECT_TRUE(trace.Contains("bad.as (1, "));
    EXPECT_TRUE(trace.Contains(" : ERR  : "));
    EXPECT_TRUE(trace.Contains("bad.as (0, 0) : ERR  : Script failed to build\n"));
    trace.Clear();
    // After a failed build the look-up returns null quietly, whereas in a module that did build a
    // missing function is traced, as checked further down.
    EXPECT_EQ(m_module->PrepareFunction("int main()"), nullptr);
    EXPECT_FALSE(trace.Contains("Cannot find function"));

    // The include is searched for in the folder of the including section, so "missing.as" named
    // from "folder/main.as" is reported as "folder/missing.as".
    EXPECT_FALSE(Build("#include \"missing.as\"\nint main() { return 0; }\n", "folder/main.as"));
    EXPECT_TRUE(trace.Contains("cannot read \"folder/missing.as\""));

    ASSERT_TRUE(Build("int main() { return 0; }\n", "good.as"));
    trace.Clear();
    EXPECT_EQ(m_module->PrepareFunction("void other()"), nullptr);
    // With no source position to report, the declaration stands where the section name would be,
    // and row and column are 0.
    EXPECT_TRUE(trace.Contains("void other() (0, 0) : ERR  : Cannot find function\n"));
    EXPECT_EQ(Manager().ThreadCount(), 0u);
}

TEST_F(ScriptEngineTest, IncludeFromASectionWithoutFolder) {
    testsupport::TempDir dir;
    // The script asks for "lib/a.as" in lower case while the file on disk is upper case, so the
    // include is found only if its name goes through the path key.
    ASSERT_TRUE(dir.Write("LIB/A.AS", "int FromA() { return 5; }\n"));
    const bool built = BuildInFolder(dir, "#include \"lib/a.as\"\nint main() { return FromA(); }\n");
    ASSERT_TRUE(built);
    EXPECT_NE(m_module->GetModule()->GetFunctionByDecl("int FromA()"), nullptr);
}

// An empty module or include file is an empty text, not a terminated one the
// engine would measure: neither its missing bytes nor the bytes after an
// unterminated buffer are read. A module with nothing in it is refused.
TEST_F(ScriptEngineTest, EmptyModulesAndIncludesAreReadAsEmptyText) {
    testsupport::TraceCapture trace;
    // The fixture's Build cannot be used for these cases: it passes text.c_str(), which is never
    // null and is always terminated. This local module is destroyed before TearDown shuts the
    // engine down.
    ScriptModule module(m_engine);
    EXPECT_FALSE(module.Build("none.as", nullptr, 0));
    EXPECT_TRUE(trace.Contains("none.as (0, 0) : ERR  : Script failed to build\n"));
    // One readable character that is no terminator, passed with size 0: taking it as text, or
    // measuring its length, would read what it must not.
    const std::vector<char> unterminated(1, 'x');
    EXPECT_FALSE(module.Build("unterminated.as", unterminated.data(), 0));
    EXPECT_TRUE(trace.Contains("unterminated.as (0, 0) : ERR  : Script failed to build\n"));
    module.Discard();

    testsupport::TempDir dir;
    ASSERT_TRUE(dir.Write("LIB/EMPTY.AS", ""));
    const bool built = BuildInFolder(dir, "#include \"lib/empty.as\"\nint main() { return 3; }\n");
    ASSERT_TRUE(built);
    EXPECT_NE(m_module->GetModule()->GetFunctionByDecl("int main()"), nullptr);
}

// Declaration metadata is taken out before the compiler sees it; a broken
// include line fails the build with its row, and an include chain that
// names the same file by ever longer paths stops at its depth bound.
TEST_F(ScriptEngineTest, MetadataMalformedIncludesAndIncludeDepth) {
    // Metadata appears in the three places a script can carry it here: before a class, before a
    // member and before a function. The member's initial value must survive its removal, hence "x
    // 4".
    ASSERT_TRUE(Build("[kind]\nclass C { [editable] int x = 4; }\n[entry] void main() { C c; log(\"x \" + c.x); }\n"));
    ASSERT_NE(Start("void main()"), nullptr);
    Passes(1);
    EXPECT_EQ(m_log, std::vector<std::string>{"x 4"});

    testsupport::TraceCapture trace;
    // The broken include stands on the second line, so the message names row 2, and the general
    // failure line follows it.
    EXPECT_FALSE(Build("int x;\n#include[\"ncA\"\"\"\"\"=#i=#include", "broken.as"));
    EXPECT_TRUE(trace.Contains("broken.as (2, 0) : ERR  : #include without a quoted file name\n"));
    EXPECT_TRUE(trace.Contains("broken.as (0, 0) : ERR  : Script failed to build\n"));

    testsupport::TempDir dir;
    // The file includes itself, and each level yields a new spelling: lib/a.as, lib/../lib/a.as,
    // lib/../lib/../lib/a.as. Skipping names already included therefore never ends the chain; the
    // depth bound does.
    ASSERT_TRUE(dir.Write("LIB/A.AS", "#include \"../lib/a.as\"\nint FromA() { return 5; }\n"));
    trace.Clear();
    const bool built = BuildInFolder(dir, "#include \"lib/a.as\"\nint main() { return FromA(); }\n");
    EXPECT_FALSE(built);
    EXPECT_TRUE(trace.Contains("is included more than 32 deep"));
}

TEST_F(ScriptEngineTest, StringPropertyAndMethodCallRules) {
    // This library resolves `length` to the property once get_length is
    // registered, so scripts read it as `s.length`; `s.length()` is refused.
    testsupport::TraceCapture trace;
    EXPECT_FALSE(Build("uint f(const string &in s) { return s.length(); }\n"));
    // size() is an ordinary method and keeps its parentheses, so both forms can stand in one
    // expression.
    EXPECT_TRUE(Build("uint f(const string &in s) { return s.length + s.size(); }\n"));
}

TEST_F(ScriptEngineTest, RunModuleMain) {
    ASSERT_TRUE(Build(R"as(
interface ModuleBase {}
class Lobby : ModuleBase {
    Lobby() { log("lobby made"); }
}
int main(ModuleBase@ module) {
    log(module is null ? "no module" : "module given");
    return 3;
}
)as"));
    // A list, because the context keeps the address of its record under the name "CTX", and list
    // elements do not move when others are added or removed.
    std::list<RunningModuleRecord> running;
    testsupport::TraceCapture trace;
    // An unknown class must leave nothing behind: no record in the list and no script thread.
    EXPECT_FALSE(m_module->RunModuleMain(running, "Nope"));
    EXPECT_TRUE(trace.Contains("data type not found.[Nope]\n"));
    EXPECT_TRUE(running.empty());
    EXPECT_EQ(Manager().ThreadCount(), 0u);

    ScriptContextRef handle = m_module->RunModuleMain(running, "Lobby");
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->flag, 1);
    ASSERT_EQ(running.size(), 1u);
    EXPECT_EQ(running.front().className, "Lobby");
    EXPECT_EQ(running.front().context.Get(), handle.Get());
    EXPECT_EQ(running.front().state, -1);
    EXPECT_EQ(running.front().count, 1);
    EXPECT_EQ(ScriptContextExtension::GetNamedPointer(handle->GetContext(), "CTX"), &running.front());
    // The object's constructor runs inside RunModuleMain, before any pass, while main itself only
    // starts with the next pass.
    EXPECT_EQ(m_log, std::vector<std::string>{"lobby made"});
    Passes(1);
    EXPECT_EQ(m_log.back(), "module given");
    // The handle is still held, so the return value can be read although main has finished.
    EXPECT_EQ(handle->GetContext()->GetReturnDWord(), 3u);
}

}  // namespace

namespace {

// The host's own calls: the same context for every call of one function,
// one look-up of a declaration (a missing one is traced once), a second
// context while a call of the same function is still running, a runaway
// call cut off by the resume limit, and a fresh look-up after a rebuild.
uint32_t g_callClockReads = 0;
// Moves one millisecond per read, so the cut-off comes after the same number of checks on any
// machine.
uint32_t CallClock() { return ++g_callClockReads; }

// The host function below is registered without an object, so the module it calls back into and
// the result it gets travel through these two globals.
ScriptModule* g_reentered = nullptr;
int g_innerResult = 0;
// Called by the script in the middle of twice(0), it calls twice(21) on the same module. The
// recursion stops there, since the script calls the host only for 0.
void HostCallsBack() {
    asIScriptContext* inner = g_reentered->PrepareCall("int twice(int)");
    ASSERT_NE(inner, nullptr);
    inner->SetArgDWord(0, 21);
    EXPECT_EQ(g_reentered->ExecuteCall(inner), asEXECUTION_FINISHED);
    g_innerResult = static_cast<int>(inner->GetReturnDWord());
}

}  // namespace

TEST_F(ScriptEngineTest, HostCallsKeepTheirFunctionAndContext) {
    ASSERT_GE(Engine()->RegisterGlobalFunction("void hostCallsBack()", asFUNCTION(HostCallsBack), asCALL_CDECL), 0);
    ASSERT_TRUE(Build("int twice(int n) { if (n == 0) hostCallsBack(); return 2 * n; }\n"
                      "void spin() { while (true) {} }\n"));
    testsupport::TraceCapture trace;
    asIScriptContext* first = m_module->PrepareCall("int twice(int)");
    ASSERT_NE(first, nullptr);
    for (int i = 1; i <= 3; ++i) {
        asIScriptContext* context = m_module->PrepareCall("int twice(int)");
        EXPECT_EQ(context, first);
        // The context is the same one on each round, so the result has to be read before the next
        // PrepareCall.
        context->SetArgDWord(0, static_cast<asDWORD>(i));
        EXPECT_EQ(m_module->ExecuteCall(context), asEXECUTION_FINISHED);
        EXPECT_EQ(static_cast<int>(context->GetReturnDWord()), 2 * i);
    }
    EXPECT_EQ(Manager().ThreadCount(), 0u) << "host calls are no script threads";

    // twice(0) calls the host, which calls twice(21) while the first call
    // still runs: that one gets a context of its own.
    g_reentered = m_module.get();
    asIScriptContext* outer = m_module->PrepareCall("int twice(int)");
    outer->SetArgDWord(0, 0);
    EXPECT_EQ(m_module->ExecuteCall(outer), asEXECUTION_FINISHED);
    EXPECT_EQ(g_innerResult, 42);
    // The outer result is 2 * 0. Had the inner call shared its context, the arguments and result
    // of twice(21) would have overwritten the outer call's.
    EXPECT_EQ(outer->GetReturnDWord(), 0u);

    for (int i = 0; i < 3; ++i) EXPECT_EQ(m_module->PrepareCall("void missing()"), nullptr);
    const std::vector<std::string> lines = trace.Lines();
    // Three look-ups failed, yet just one trace line may name the function, which shows that the
    // failed look-up is remembered as well.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("void missing()") != std::string::npos; }),
              1);

    // Spin never returns, so only the limit can end it. The clock is read once at the start and
    // once per check; the first difference above 50 is 51, the figure in the trace.
    Manager().SetRunClock(&CallClock);
    Manager().SetLimits({50, 32});
    asIScriptContext* spin = m_module->PrepareCall("void spin()");
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(m_module->ExecuteCall(spin), asEXECUTION_ABORTED);
    EXPECT_TRUE(trace.Contains("\"void spin()\" of module test.as ran 51 ms in one resume (limit 50 ms)"));

    ASSERT_TRUE(Build("int twice(int n) { return 3 * n; }\n"));
    // The factor 3 tells the functions apart: 15 comes from the rebuilt module, while a function
    // kept from the old one would give 10.
    asIScriptContext* rebuilt = m_module->PrepareCall("int twice(int)");
    ASSERT_NE(rebuilt, nullptr);
    rebuilt->SetArgDWord(0, 5);
    EXPECT_EQ(m_module->ExecuteCall(rebuilt), asEXECUTION_FINISHED);
    EXPECT_EQ(rebuilt->GetReturnDWord(), 15u);
}

// VEXARA_SCRIPT_MAX_BYTES sets the longest string or array of an engine's
// scripts; a value outside 4 KiB to 1 GiB, or no number, keeps 16 MiB with
// a trace line.
TEST(ScriptEngineSettingTest, TheByteLimitComesFromItsSetting) {
    // The values sit on both sides of each bound: 4096 and 1073741824 are accepted, 4095 and
    // 1073741825 are not. "16M" counts as no number, rather than as 16 followed by a letter.
    struct Case {
        const char* name;
        const char* value;  // null: unset
        uint32_t limit;
        bool traced;
    } const kCases[] = {
        {"unset", nullptr, 16u << 20, false},
        {"the smallest", "4096", 4096, false},
        {"the largest", "1073741824", 1u << 30, false},
        {"too small", "4095", 16u << 20, true},
        {"too large", "1073741825", 16u << 20, true},
        {"negative", "-5000", 16u << 20, true},
        {"not a number", "16M", 16u << 20, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        testsupport::TraceCapture trace;
        // Optional, so that the null case sets nothing. It is declared before the engine because
        // the variable must be in place when the engine reads it, and it lasts until the end of
        // this round.
        std::optional<testsupport::ScopedEnv> setting;
        if (c.value) setting.emplace("VEXARA_SCRIPT_MAX_BYTES", c.value);
        ScriptEngine engine;
        ASSERT_TRUE(engine.Initialize());
        EXPECT_EQ(engine.GetContextManager().GetLimits().maxBytes, c.limit);
        // Checked both ways: a refused value has to be traced, and an accepted or absent one must
        // not be.
        EXPECT_EQ(trace.Contains("VEXARA_SCRIPT_MAX_BYTES"), c.traced);
    }
}
