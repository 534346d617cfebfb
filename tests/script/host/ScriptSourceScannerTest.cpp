// The include and metadata pre-pass: what it takes out, what it must leave
// (strings, comments, indexes, function bodies), the refused directives and
// inputs that once read past their end.
#include "script/host/ScriptSourceScanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using scripthost::ScanScriptSource;
using scripthost::ScriptSourceScan;

// The scan rewrites the text in place: what it takes out becomes one space per character and line
// breaks stay, so offsets and row numbers still match the source. "#include \"a.as\"" is 15
// characters, hence 15 spaces in the first row.
TEST(ScriptSourceScannerTest, TakesOutIncludesAndDeclarationMetadata) {
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
        std::vector<std::string> includes;
    };
    // A bracket is metadata only where a declaration may start. After a name it is an index, and
    // inside a function or accessor body it is code. Nested brackets are counted and quoted ones
    // skipped, so "[b [nested] \"]\"]" ends at its 16th character.
    const Case kCases[] = {
        {"include lines", "#include \"a.as\"\n#include 'sub/b.as'\nint x;\n",
         std::string(15, ' ') + "\n" + std::string(19, ' ') + "\nint x;\n", {"a.as", "sub/b.as"}},
        {"spaces after the hash", "  #  include\t\"a.as\" int y;", "                    int y;", {"a.as"}},
        {"top-level metadata", "[editable]\nint x;\n", "          \nint x;\n", {}},
        {"stacked metadata over two lines", "[a]\n[b [nested] \"]\"]\nvoid f() {}",
         "   \n" + std::string(16, ' ') + "\nvoid f() {}", {}},
        {"metadata after a function body", "void f() {}\n[m] class C {}", "void f() {}\n    class C {}", {}},
        {"class member metadata", "class C { [m] int x; [n] void f() {} }",
         "class C {     int x;     void f() {} }", {}},
        {"namespace member metadata", "namespace N { [m] int x; }", "namespace N {     int x; }", {}},
        {"index after a name stays", "int[] a; int b = a[0];", "int[] a; int b = a[0];", {}},
        {"brackets inside a function body stay", "void f() { ; [x]; }", "void f() { ; [x]; }", {}},
        {"brackets in a property body stay", "class C { int p { get { ; [x]; return 1; } } }",
         "class C { int p { get { ; [x]; return 1; } } }", {}},
        {"directives in strings and comments stay",
         "string s = \"#include \\\"x\\\"\"; // #include \"y\"\n/* [m] #include \"z\" */ string h = \"\"\"\n#include \"w\"\n\"\"\";",
         "string s = \"#include \\\"x\\\"\"; // #include \"y\"\n/* [m] #include \"z\" */ string h = \"\"\"\n#include \"w\"\n\"\"\";",
         {}},
        {"other directives left for the compiler", "#pragma once\nint x;", "#pragma once\nint x;", {}},
        {"unclosed metadata left for the compiler", "[a\nint x;", "[a\nint x;", {}},
        {"unclosed comment and string end the text", "int x; /* [m] #include \"a\"", "int x; /* [m] #include \"a\"", {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The scan changes its argument, so it gets a copy and c.text keeps the input for the size
        // check below.
        std::string text = c.text;
        ScriptSourceScan scan;
        ASSERT_TRUE(ScanScriptSource(text, scan)) << scan.error;
        EXPECT_EQ(text, c.expected);
        EXPECT_EQ(scan.includes, c.includes);
        // Measured against the input, not the expected text, so a row with the wrong number of
        // blanks can't pass together with a scan that shifts the text.
        EXPECT_EQ(text.size(), c.text.size());
    }
}

// A refused include makes the scan return false with a message and a row counted from 1. The row
// is that of the directive, also when a closing quote turns up on a later line.
TEST(ScriptSourceScannerTest, RefusesMalformedIncludes) {
    struct Case {
        const char* name;
        std::string text;
        const char* error;
        int row;
    };
    // The file name must follow on the directive's own line and close there with the same kind of
    // quote that opened it.
    const Case kCases[] = {
        // Once read one byte past the end of its buffer.
        {"bracket after include", "#include[\"ncA\"\"\"\"\"=#i=#include", "#include without a quoted file name", 1},
        {"include at the very end", "int x;\n#include", "#include without a quoted file name", 2},
        {"name on the next line", "#include\n\"a.as\"", "#include without a quoted file name", 1},
        {"name not closed", "\n\n#include \"a.as", "#include file name not closed on its line", 3},
        {"name closed on a later line", "#include \"a.as\n\"", "#include file name not closed on its line", 1},
        {"mixed quotes", "#include \"a.as'", "#include file name not closed on its line", 1},
        {"empty name", "#include \"\"", "#include with an empty file name", 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Exactly the input's bytes, so a read past them is caught.
        std::string text = c.text;
        text.shrink_to_fit();
        // A new result for each row, so an error text or row left by an earlier input can't
        // satisfy the checks.
        ScriptSourceScan scan;
        EXPECT_FALSE(ScanScriptSource(text, scan));
        EXPECT_EQ(scan.error, c.error);
        EXPECT_EQ(scan.errorRow, c.row);
    }
}

}  // namespace
