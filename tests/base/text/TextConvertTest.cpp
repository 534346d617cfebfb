/*
 * Tests conversion between UTF-16, Shift-JIS, UTF-8 and code points, both through the plain
 * functions and through ConvertString, which joins a Src to a Dst and returns whether all went
 * well. Text that can't be represented turns into the white square U+25A1 (81 A0 in Shift-JIS, E2
 * 96 A1 in UTF-8), but malformed UTF-8 bytes are dropped. Results are turned into hex before
 * comparing in the table tests, so failures stay readable. The last tests run large character sets
 * through both directions and compare with iconv.
 */
#include "base/text/TextConvert.h"

#include <gtest/gtest.h>

#include <string>

#include "base/text/CharCode.h"
#include "base/text/CharGroups.h"
#include "tests/base/text/Cp932Oracle.h"
#include "tests/support/TestSupport.h"

namespace {

namespace ch = tpk::ut::ch;

// Bytes of a narrow string as two hex digits each, space separated.
std::string Hex(const std::string& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    // Iterating as unsigned char keeps the shift result within 0..15; a signed byte such as 0x82
    // would give a negative index.
    for (unsigned char b : bytes) {
        if (!out.empty()) out.push_back(' ');
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 15]);
    }
    return out;
}

// Writes each unit as four hex digits, so U+25A1 followed by A reads "25A1 0041". Unpaired
// surrogates, which have no valid printed form, stay visible this way.
std::string Units(const std::u16string& text) {
    std::string out;
    for (char16_t unit : text) {
        if (!out.empty()) out.push_back(' ');
        char buf[8];
        std::snprintf(buf, sizeof(buf), "%04X", static_cast<unsigned>(unit));
        out += buf;
    }
    return out;
}

// Takes numbers rather than an escaped literal, where a hex escape would swallow following letters
// such as A or B. A zero byte is kept as well.
std::string Bytes(std::initializer_list<unsigned> values) {
    std::string out;
    for (unsigned v : values) out.push_back(static_cast<char>(v));
    return out;
}

TEST(TextConvert, WideTextToShiftJisAndUtf8) {
    struct Case {
        const char* name;
        std::u16string wide;
        std::string shiftJis;  // Utf16ToShiftJis
        std::string utf8;      // Utf16ToUtf8
    };
    // A surrogate pair is one character and gives one square, while unpaired surrogates give one
    // each. In D800 D83D DE00 the first unit is replaced alone and the pair after it survives. A
    // zero unit becomes a square in Shift-JIS, where 0 means no mapping, but passes through to
    // UTF-8.
    const Case kCases[] = {
        {"empty", u"", "", ""},
        {"ABC", u"ABC", "41 42 43", "41 42 43"},
        {"hiragana a", u"\u3042", "82 A0", "E3 81 82"},
        {"surrogate pair U+1F600", u"\U0001F600", "81 A0", "F0 9F 98 80"},
        {"lone low surrogate", std::u16string(1, char16_t(0xDC00)), "81 A0", "E2 96 A1"},
        {"lone high surrogate before a letter", std::u16string{char16_t(0xD800), u'A'}, "81 A0 41", "E2 96 A1 41"},
        {"lone high surrogate at the end", std::u16string{u'A', char16_t(0xDBFF)}, "41 81 A0", "41 E2 96 A1"},
        {"high surrogate before a pair", std::u16string{char16_t(0xD800), char16_t(0xD83D), char16_t(0xDE00)},
         "81 A0 81 A0", "E2 96 A1 F0 9F 98 80"},
        {"low then high surrogate", std::u16string{char16_t(0xDC00), char16_t(0xD800)}, "81 A0 81 A0",
         "E2 96 A1 E2 96 A1"},
        {"embedded zero", std::u16string{u'A', u'\0', u'B'}, "41 81 A0 42", "41 00 42"},
        {"half-width katakana and a kanji", u"\uFF76\u4E9C", "B6 88 9F", "EF BD B6 E4 BA 9C"},
        {"IBM extension preferred", u"\u2170", "FA 40", "E2 85 B0"},
        {"no best fit: yen, wave dash, user area", u"\u00A5\u301C\uE000", "81 A0 81 A0 81 A0",
         "C2 A5 E3 80 9C EE 80 80"},
        {"two-byte UTF-8 and last BMP code", u"\u00E9\uFFFF", "81 A0 81 A0", "C3 A9 EF BF BF"},
        {"highest code point", u"\U0010FFFF", "81 A0", "F4 8F BF BF"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Hex(ch::Utf16ToShiftJis(c.wide)), c.shiftJis);
        // The copying variant must give the same bytes as the plain one for each row.
        EXPECT_EQ(Hex(ch::Utf16ToShiftJisCopy(c.wide)), c.shiftJis);
        EXPECT_EQ(Hex(ch::Utf16ToUtf8(c.wide)), c.utf8);
    }
}

TEST(TextConvert, ShiftJisToWideText) {
    struct Case {
        const char* name;
        std::string shiftJis;
        std::u16string wide;
    };
    // A lead byte claims the byte after it even if the two form no character: 81 20 41 gives one
    // square and then A. An unmapped single such as A0 claims nothing, so the A behind it is read
    // normally. A lead byte with nothing after it gives one square.
    const Case kCases[] = {
        {"empty", "", u""},
        {"ABC", "ABC", u"ABC"},
        {"hiragana a", Bytes({0x82, 0xA0}), u"\u3042"},
        {"user-defined area", Bytes({0xF0, 0x40}), u"\u25A1"},
        {"ends with a lead byte", Bytes({0x41, 0x82}), u"A\u25A1"},
        {"only a lead byte", Bytes({0x80}), u"\u25A1"},
        {"NEC-selected and IBM codes", Bytes({0xEE, 0xEF, 0xFA, 0x40}), u"\u2170\u2170"},
        {"reverse solidus stays", Bytes({0x5C, 0x81, 0x5F}), u"\\\uFF3C"},
        {"half-width katakana", Bytes({0xB6, 0xDF}), u"\uFF76\uFF9F"},
        {"unmapped singles", Bytes({0xA0, 0x41}), u"\u25A1A"},
        {"lead byte takes the next byte unchecked", Bytes({0x81, 0x20, 0x41}), u"\u25A1A"},
        {"zero byte", std::string("A\0B", 3), u"A\u25A1B"},
        {"replacement square", Bytes({0x81, 0xA0}), u"\u25A1"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Units(ch::ShiftJisToUtf16(c.shiftJis)), Units(c.wide));
        EXPECT_EQ(Units(ch::ShiftJisToUtf16Copy(c.shiftJis)), Units(c.wide));
    }
}

// Undecodable UTF-8 is dropped one byte at a time, so the text after it is
// never swallowed and nothing past the end is read.
TEST(TextConvert, Utf8ToWideText) {
    struct Case {
        const char* name;
        std::string utf8;
        std::u16string wide;
    };
    // After a bad lead, reading resumes at the next byte: in E3 41 42 only E3 goes and both
    // letters stay. Well-formed four-byte values that are too large are treated differently: F4 90
    // 80 80 decodes to 0x110000 and becomes one square, since it was read as a character.
    const Case kCases[] = {
        {"empty", "", u""},
        {"ABC", "ABC", u"ABC"},
        {"hiragana a", Bytes({0xE3, 0x81, 0x82}), u"\u3042"},
        {"four bytes", Bytes({0xF0, 0x9F, 0x98, 0x80}), u"\U0001F600"},
        {"highest code point", Bytes({0xF4, 0x8F, 0xBF, 0xBF}), u"\U0010FFFF"},
        {"stray continuation byte", Bytes({0x41, 0x80, 0x42}), u"AB"},
        {"invalid lead FF", Bytes({0xFF, 0x41}), u"A"},
        {"five-byte lead", Bytes({0xF8, 0x88, 0x80, 0x80, 0x80, 0x41}), u"A"},
        {"three-byte lead before letters", Bytes({0xE3, 0x41, 0x42}), u"AB"},
        {"bad third byte", Bytes({0xE3, 0x81, 0x41}), u"A"},
        {"bad fourth byte", Bytes({0xF0, 0x9F, 0x98, 0x41}), u"A"},
        {"cut short at the end", Bytes({0x41, 0xE3, 0x81}), u"A"},
        {"lone two-byte lead at the end", Bytes({0x41, 0xC3}), u"A"},
        {"overlong slash (two bytes)", Bytes({0xC0, 0xAF, 0x41}), u"A"},
        {"overlong C1", Bytes({0xC1, 0xBF}), u""},
        {"overlong three bytes", Bytes({0xE0, 0x80, 0xAF}), u""},
        {"overlong four bytes", Bytes({0xF0, 0x82, 0x82, 0xAC}), u""},
        {"smallest three-byte form", Bytes({0xE0, 0xA0, 0x80}), u"\u0800"},
        {"surrogate value passes through", Bytes({0xED, 0xA0, 0x80}), std::u16string(1, char16_t(0xD800))},
        {"beyond U+10FFFF is replaced", Bytes({0xF4, 0x90, 0x80, 0x80, 0x41}), u"\u25A1A"},
        {"largest four-byte form", Bytes({0xF7, 0xBF, 0xBF, 0xBF}), u"\u25A1"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Units(ch::Utf8ToUtf16(c.utf8)), Units(c.wide));
    }
}

// The driver's flag and trace line: which conversions report failure.
TEST(TextConvert, DriverReportsFailuresAndMissingPairs) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; the output
        // string is their only link to the loop below.
        bool (*run)(std::string& output);
        bool ok;
        const char* trace;  // fragment, or nullptr for no trace line
        const char* output;
    };
    // Output is given in hex, as the loop passes it through Hex before comparing. Dropped input
    // counts as failure just as replaced input does, though it leaves no mark in the text.
    static const Case kCases[] = {
        {"clean UTF-16 to Shift-JIS",
         [](std::string& o) {
             ch::utf16::Src s(u"A\u3042");
             ch::shift_jis::Dst d(o);
             return ch::char_code::ConvertString(s, d);
         },
         true, nullptr, "41 82 A0"},
        {"unmappable UTF-16",
         [](std::string& o) {
             ch::utf16::Src s(u"A\u00A5");
             ch::shift_jis::Dst d(o);
             return ch::char_code::ConvertString(s, d);
         },
         false, "1 characters of UTF-16 text did not convert to Shift-JIS", "41 81 A0"},
        {"dropped UTF-8 at the end",
         [](std::string& o) {
             ch::code_point::CodePoints cps;
             ch::utf8::Src s(std::string_view("A\x80", 2));
             ch::code_point::Dst d(cps);
             bool ok = ch::char_code::ConvertString(s, d);
             // This destination fills a list of code points, not the string, so the outcome is
             // translated: "A" (41) for the one expected code point, "?" (3F) for anything else.
             o.assign(cps.Count() == 1 && cps[0] == 'A' ? "A" : "?");
             return ok;
         },
         false, "of UTF-8 text did not convert", "41"},
        {"only undecodable UTF-8",
         [](std::string& o) {
             ch::code_point::CodePoints cps;
             ch::utf8::Src s(std::string_view("\xC0\x80", 2));
             ch::code_point::Dst d(cps);
             bool ok = ch::char_code::ConvertString(s, d);
             // Both bytes must have been dropped, so an empty list maps to empty text.
             o.assign(cps.Empty() ? "" : "?");
             return ok;
         },
         false, "2 characters of UTF-8 text", ""},
        {"pair that does not exist",
         [](std::string& o) {
             // Old content shows that the output is emptied even when no conversion between the
             // two encodings exists.
             o = "stale";
             ch::shift_jis::Src s("ABC");
             ch::utf8::Dst d(o);
             return ch::char_code::ConvertString(s, d);
         },
         false, "no conversion from Shift-JIS to UTF-8", ""},
        {"empty source",
         [](std::string& o) {
             // Empty input is a success, and it too must clear what the output held before.
             o = "stale";
             ch::utf16::Src s(u"");
             ch::shift_jis::Dst d(o);
             return ch::char_code::ConvertString(s, d);
         },
         true, nullptr, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new capture for each row, created before the conversion, so lines from an earlier row
        // can't satisfy or break this one.
        testsupport::TraceCapture trace;
        std::string output;
        EXPECT_EQ(c.run(output), c.ok);
        EXPECT_EQ(Hex(output), c.output);
        if (c.trace) EXPECT_TRUE(trace.Contains(c.trace)) << (trace.Lines().empty() ? "" : trace.Lines()[0]);
        else EXPECT_TRUE(trace.Lines().empty());
    }
}

TEST(TextConvert, UnmappableShiftJisIsReplacedWithoutFailure) {
    std::u16string out;
    ch::shift_jis::Src src(std::string_view("\xF0\x40", 2));
    ch::utf16::Dst dst(out);
    // Decoding differs from encoding here: an unmapped Shift-JIS code becomes a square and still
    // returns true, whereas an unmapped UTF-16 unit makes the same call return false.
    EXPECT_TRUE(ch::char_code::ConvertString(src, dst));
    EXPECT_EQ(out, u"\u25A1");
}

TEST(TextConvert, PutRefusesUnitsThatDoNotFit) {
    std::string out;
    ch::utf8::Dst dst(out);
    // Resize sets how many bytes may be written and Begin then starts the writing; Put works
    // within that room.
    dst.Resize(2);
    dst.Begin();
    ch::CharUnits three;
    for (unsigned b : {0xE3u, 0x81u, 0x82u}) three.PushByte(b);
    EXPECT_FALSE(dst.Put(three));
    // A refused Put writes nothing, not even the two bytes that would have fitted, so a character
    // is never left half written.
    EXPECT_EQ(out, std::string(2, '\0'));
    ch::CharUnits two;
    two.PushByte('h');
    two.PushByte('i');
    EXPECT_TRUE(dst.Put(two));
    // Also shows that the refusal did not move the write position: the next two bytes land at the
    // start.
    EXPECT_EQ(out, "hi");
    EXPECT_FALSE(dst.HasRoom());
    // Putting no units succeeds even when the buffer is full.
    EXPECT_TRUE(dst.Put(ch::CharUnits{}));
}

std::u16string EveryEncodableCharacter() {
    std::u16string text;
    // The index is wider than 16 bits so that the loop can pass 0xFFFF and end. Zero is left out
    // because it means no mapping.
    for (uint32_t unit = 1; unit <= 0xFFFF; ++unit)
        if (ch::UnicodeToShiftJis(static_cast<uint16_t>(unit)) != 0) text.push_back(static_cast<char16_t>(unit));
    return text;
}

TEST(TextConvert, EveryEncodableCharacterRoundTripsAsTheReferenceEncodesIt) {
    const std::u16string text = EveryEncodableCharacter();
    const std::string shiftJis = ch::Utf16ToShiftJis(text);
    // Converted as one long text, so a wrong byte length for one character would shift what
    // follows. It runs before the skip below and so is checked without iconv as well.
    EXPECT_EQ(ch::ShiftJisToUtf16(shiftJis), text);

    cp932test::Iconv encode("UTF-16LE", "CP932");
    if (!encode.Valid()) GTEST_SKIP() << "iconv has no CP932 converter here";
    std::string reference;
    ASSERT_TRUE(encode.Convert(cp932test::Utf16Le(text), reference));
    // Compared inside EXPECT_TRUE, so a failure does not print thousands of characters.
    EXPECT_TRUE(reference == shiftJis);
}

// Every BMP character that is not a surrogate, and a sample of the higher
// planes, through UTF-8 and back, against the reference converter.
TEST(TextConvert, Utf8MatchesTheReferenceAndRoundTrips) {
    std::u16string text;
    for (uint32_t unit = 1; unit <= 0xFFFF; ++unit)
        if (unit < 0xD800 || unit > 0xDFFF) text.push_back(static_cast<char16_t>(unit));
    // The step is 1009, less than the 1024 code points that share a high surrogate, so each high
    // surrogate occurs at least once while the low ones vary.
    for (uint32_t cp = 0x10000; cp <= 0x10FFFF; cp += 0x3F1) {
        // U+1F600 shows the split: 0xF600 >> 10 is 0x3D, giving D83D, and the low ten bits 0x200
        // give DE00. The low half needs no subtraction, because 0x10000 has its low ten bits
        // clear.
        text.push_back(static_cast<char16_t>(0xD800 | ((cp - 0x10000) >> 10)));
        text.push_back(static_cast<char16_t>(0xDC00 | (cp & 0x3FF)));
    }
    const std::string utf8 = ch::Utf16ToUtf8(text);
    EXPECT_TRUE(ch::Utf8ToUtf16(utf8) == text);

    cp932test::Iconv toUtf8("UTF-16LE", "UTF-8");
    std::string reference;
    // There is no skip here: Convert returns false for a converter that could not be opened, and
    // the test then fails.
    ASSERT_TRUE(toUtf8.Convert(cp932test::Utf16Le(text), reference));
    EXPECT_TRUE(reference == utf8);
}

}  // namespace
