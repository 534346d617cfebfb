/*
 * Pins down the edge cases of the path, trim, split, case, replace and substring helpers. Paths
 * may mix both slash kinds, and splitting keeps empty pieces.
 */
#include "base/text/StringUtil.h"

#include <gtest/gtest.h>

#include "base/text/Utf.h"

namespace {

TEST(StringUtilTest, PathPieces) {
    struct Case {
        const char16_t* path;
        const char16_t* fileName;
        const char16_t* extension;
        const char16_t* withoutExtension;
    };
    // The extension starts at the last dot of the whole path, even if a separator follows: "a.b/c"
    // gives ".b/c" and leaves "a". Callers with dots in directory names get this result.
    const Case kCases[] = {
        {u"a/b\\c.txt", u"c.txt", u".txt", u"a/b\\c"},
        {u"c.txt", u"c.txt", u".txt", u"c"},
        {u"a/", u"", u"", u"a/"},
        {u"a.b/c", u"c", u".b/c", u"a"},
        {u"x.tar.gz", u"x.tar.gz", u".gz", u"x.tar"},
        {u"noext", u"noext", u"", u"noext"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(tpk::text::Utf16ToUtf8(c.path));
        EXPECT_EQ(tpk::GetFileName(tpk::WideStringView(c.path)), c.fileName);
        EXPECT_EQ(tpk::GetExtension(tpk::WideStringView(c.path)), c.extension);
        EXPECT_EQ(tpk::RemoveExtension(tpk::WideStringView(c.path)), c.withoutExtension);
    }
    // The last separator of either kind ends the directory and stays in the result, so a file name
    // can be appended directly.
    EXPECT_EQ(tpk::GetDirectory(std::string_view("a\\b/c")), "a\\b/");
    EXPECT_EQ(tpk::GetDirectory(std::string_view("a/b\\c")), "a/b\\");
    EXPECT_EQ(tpk::GetDirectory(std::string_view("c")), "");
}

TEST(StringUtilTest, TrimSplitCaseReplace) {
    EXPECT_EQ(tpk::Trim(tpk::WideStringView(u" \tx y \r\n")), u"x y");
    EXPECT_EQ(tpk::Trim(tpk::WideStringView(u" \t\r\n")), u"");

    auto pieces = tpk::SplitString(u"a,,b", u',');
    ASSERT_EQ(pieces.Count(), 3u);
    EXPECT_EQ(pieces[0], u"a");
    EXPECT_EQ(pieces[1], u"");
    EXPECT_EQ(pieces[2], u"b");
    auto trailing = tpk::SplitString(u"a,", u',');
    ASSERT_EQ(trailing.Count(), 2u);
    EXPECT_EQ(trailing[1], u"");
    // Empty text still gives one empty piece, so the count is separators plus one.
    EXPECT_EQ(tpk::SplitString(u"", u',').Count(), 1u);
    auto trimmed = tpk::SplitAndTrim(u" a , b ", u',');
    ASSERT_EQ(trimmed.Count(), 2u);
    EXPECT_EQ(trimmed[0], u"a");
    EXPECT_EQ(trimmed[1], u"b");
    auto narrow = tpk::SplitComma("x,y");
    ASSERT_EQ(narrow.Count(), 2u);
    EXPECT_EQ(narrow[1], "y");

    // Only ASCII letters change case; the full-width letter stays as it was.
    EXPECT_EQ(tpk::ToUpperAscii(tpk::WideStringView(u"abc\uFF41z")), u"ABC\uFF41Z");
    EXPECT_EQ(tpk::ToLowerAscii(tpk::WideStringView(u"ABC\uFF21Z")), u"abc\uFF21z");
    // Replaced text is not scanned again: three letters become six, and the call ends although the
    // replacement contains the pattern.
    EXPECT_EQ(tpk::ReplaceAll(tpk::WideStringView(u"aaa"), u"a", u"aa"), u"aaaaaa");
    EXPECT_EQ(tpk::ReplaceAll(tpk::WideStringView(u"a\\b\\c"), u"\\", u"/"), u"a/b/c");
    // A length past the end is cut to what is there, and a start past the end gives empty text
    // instead of an exception.
    EXPECT_EQ(tpk::WideStringSubstr(u"hello", 3, 10), u"lo");
    EXPECT_EQ(tpk::WideStringSubstr(u"hello", 9, 1), u"");
}

}  // namespace
