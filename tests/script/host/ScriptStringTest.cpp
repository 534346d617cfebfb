// The UTF-16 script string: literals, operators, numbers as text, search,
// formatting and parsing, the byte-typed index, split and join.
#include "script/host/ScriptString.h"

#include <gtest/gtest.h>

#include "tests/script/host/HostFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using hosttest::HostTest;

// Lets a test give only the body of a script function. Eval compiles it, runs it and turns each
// outcome, a failed build and a script exception included, into text, so one string comparison
// covers them all.
class ScriptStringTest : public HostTest {
protected:
    // Runs "string f()" with the given body; the result as UTF-16.
    std::u16string Eval(const std::string& body) {
        if (!Build("string f() {\n" + body + "\n}\n")) return u"(build failed)";
        AngelScript::asIScriptContext* context = Engine()->CreateContext();
        context->Prepare(m_module->GetModule()->GetFunctionByDecl("string f()"));
        // Stays as it is when the run ends in any way other than finishing or throwing, so such an
        // end shows up as a mismatch.
        std::u16string result = u"(no result)";
        const int r = context->Execute();
        // The returned object belongs to the context, so its text is copied out before Release.
        if (r == AngelScript::asEXECUTION_FINISHED) result = static_cast<ScriptString*>(context->GetReturnObject())->Text();
        else if (r == AngelScript::asEXECUTION_EXCEPTION) result = u"exception: " + tpk::text::Utf8ToUtf16(context->GetExceptionString());
        context->Release();
        return result;
    }
};

TEST_F(ScriptStringTest, Expressions) {
    // The index works on the low byte of a UTF-16 unit: "あ" is U+3042, so s[0] reads 0x42 = 66,
    // and writing 0x44 gives U+3044, "い". Its range is counted in units, so s[2] on "ab" throws.
    // The parse functions set n to the number of characters used, sign included: "-12ab" gives 3.
    // Base 8 is not accepted and sets both value and n to 0. Splitting by an empty separator gives
    // the whole text as one element.
    const struct {
        const char* body;
        std::u16string result;
    } kCases[] = {
        {"return \"日本語\";", u"日本語"},
        {"string s = \"日本語\"; return \"\" + s.length;", u"3"},
        {"return \"ab\" + \"cd\";", u"abcd"},
        {"string s = \"a\"; s += \"é\"; return s;", u"aé"},
        {"return \"\" + (\"ab\" == \"ab\") + (\"ab\" != \"abc\");", u"truetrue"},
        {"return \"\" + (\"ab\" < \"abc\") + (\"b\" > \"abc\") + (\"\\uFFFF\" > \"a\");", u"truetruetrue"},
        {"return \"x\" + 1;", u"x1"},
        {"return 5 + \"x\";", u"5x"},
        {"return \"\" + -5;", u"-5"},
        {"uint u = 4000000000; return \"\" + u;", u"4000000000"},
        {"return \"\" + (1.0 / 3.0);", u"0.333333"},
        {"string s; s = 1000000.0; return s;", u"1e+06"},
        {"string s = \"v\"; s += true; s += 2; return s;", u"vtrue2"},
        {"string s = \"é\"; return \"\" + s[0];", u"233"},
        {"string s = \"あ\"; return \"\" + s[0];", u"66"},
        {"string s = \"あ\"; s[0] = 0x44; return s;", u"い"},
        {"string s = \"ab\"; return \"\" + s[2];", u"exception: Out of range"},
        {"return \"banana\".substr(2, 3);", u"nan"},
        {"return \"banana\".substr(2);", u"nana"},
        {"return \"banana\".substr(6) + \"|\" + \"banana\".substr(1, 0);", u"|"},
        {"return \"\" + \"banana\".findFirst(\"an\") + \",\" + \"banana\".find(\"an\", 2) + \",\" + \"banana\".findFirst(\"x\");",
         u"1,3,-1"},
        {"return \"\" + \"banana\".findLast(\"a\") + \",\" + \"banana\".findLast(\"a\", 4) + \",\" + \"banana\".rfind(\"b\");",
         u"5,3,0"},
        {"return formatInt(255, \"H\", 4) + \"|\" + formatInt(-5, \"0\", 4);", u"  FF|-005"},
        {"return formatInt(255, \"h\") + \"|\" + formatInt(5, \"+\") + \"|\" + formatInt(5, \"l\", 3) + \"|\";",
         u"ff|+5|5  |"},
        {"return formatFloat(3.14159, \"\", 0, 2) + \"|\" + formatFloat(1234.5, \"e\", 0, 2) + \"|\" + formatFloat(1.5, \"0\", 6, 1);",
         u"3.14|1.23e+03|0001.5"},
        {"uint n; int64 v = parseInt(\"-12ab\", 10, n); return \"\" + v + \",\" + n;", u"-12,3"},
        {"uint n; int64 v = parseInt(\"ff\", 16, n); return \"\" + v + \",\" + n;", u"255,2"},
        {"uint n = 9; int64 v = parseInt(\"17\", 8, n); return \"\" + v + \",\" + n;", u"0,0"},
        {"uint n; double v = parseFloat(\"3.5e2x\", n); return \"\" + v + \",\" + n;", u"350,5"},
        {"array<string>@ a = \"a,b,,c\".split(\",\"); return \"\" + a.length() + \":\" + a[2] + \":\" + join(a, \",\");",
         u"4::a,b,,c"},
        {"array<string>@ a = \"abc\".split(\"\"); return \"\" + a.length() + \":\" + a[0];", u"1:abc"},
        {"array<string>@ a = \"abc\".split(\";\"); return \"\" + a.length() + \":\" + join(a, \";\");", u"1:abc"},
        {"array<string> e; return \"[\" + join(e, \",\") + \"]\";", u"[]"},
        {"string s = \"ab\"; s.length = 4; return \"\" + s.length + \",\" + s.size() + \",\" + (s[3] == 0);",
         u"4,4,true"},
        {"string s = \"abc\"; s.resize(1); return s + s.isEmpty() + string().empty();", u"afalsetrue"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(Eval(c.body), c.result);
    }
}

TEST_F(ScriptStringTest, RegisteredAsValueTypes) {
    // Value types of application classes with constructor, destructor,
    // assignment and copy constructor.
    for (const char* name : {"string", "coRoutine"}) {
        SCOPED_TRACE(name);
        AngelScript::asITypeInfo* type = Engine()->GetTypeInfoByName(name);
        // The next line reads through the pointer, so a missing type must end the test here.
        ASSERT_NE(type, nullptr);
        // 0x1F02 is the value type flag 0x2 plus application class 0x100, constructor 0x200,
        // destructor 0x400, assignment 0x800 and copy constructor 0x1000. The comparison is exact,
        // so an extra flag within the mask fails too.
        EXPECT_EQ(type->GetFlags() & AngelScript::asOBJ_MASK_VALID_FLAGS, 0x1F02u);
    }
}

TEST_F(ScriptStringTest, LiteralPool) {
    // Literals reach the factory as UTF-16 bytes; equal texts share one
    // string until the last use lets go.
    auto* factory = static_cast<AngelScript::asIStringFactory*>(Engine()->GetUserData(scripthost::kStringPoolUserData));
    ASSERT_NE(factory, nullptr);
    // Each character is two bytes, low byte first, so "abc" takes 6 bytes, and lengths given to
    // and read from the factory count bytes.
    const char bytes[] = {'a', 0, 'b', 0, 'c', 0};
    const void* first = factory->GetStringConstant(bytes, 6);
    const void* second = factory->GetStringConstant(bytes, 6);
    EXPECT_EQ(first, second);
    EXPECT_EQ(static_cast<const ScriptString*>(first)->Text(), u"abc");
    AngelScript::asUINT length = 0;
    // With no buffer given, the call only reports the length.
    factory->GetRawStringData(first, nullptr, &length);
    EXPECT_EQ(length, 6u);
    // Each GetStringConstant counts as one use and needs its own release. Both pointers are the
    // same, so two releases use up the two requests and the third must return a negative value.
    EXPECT_EQ(factory->ReleaseStringConstant(first), 0);
    EXPECT_EQ(factory->ReleaseStringConstant(second), 0);
    EXPECT_LT(factory->ReleaseStringConstant(second), 0);
    // A script's literal always has its text, also when it is made while
    // the script compiles.
    EXPECT_EQ(Eval("const string k = \"abc\"; return k + \"abc\";"), u"abcabc");
}

// Calls the conversion functions directly, without an engine or a compiled script.
TEST(ScriptStringFunctions, NumberTextAndParsing) {
    EXPECT_EQ(scripthost::NumberToText(0.5), u"0.5");
    EXPECT_EQ(scripthost::NumberToText(-1e-7), u"-1e-07");
    // Starts at a value that no parse here gives, so a count that was never written is noticed.
    uint32_t used = 99;
    EXPECT_EQ(scripthost::ParseInt(u"+7", 10, &used), 7);
    EXPECT_EQ(used, 2u);
    // Sixteen F digits fill all 64 bits, which read as a signed number is -1: the value wraps and
    // is not clamped.
    EXPECT_EQ(scripthost::ParseInt(u"FFFFFFFFFFFFFFFF", 16, &used), -1);
    EXPECT_DOUBLE_EQ(scripthost::ParseFloat(u"  -2.5", &used), -2.5);
    // Skipped leading spaces count as used: two spaces and the four characters of "-2.5" make 6.
    EXPECT_EQ(used, 6u);
    EXPECT_DOUBLE_EQ(scripthost::ParseFloat(u"1.5あ", &used), 1.5);
    EXPECT_EQ(used, 3u);
}

}  // namespace
