/*
 * Tests printf-style formatting into wide and narrow strings, the route of trace lines into the
 * sink, UTF-8 conversion of malformed text, and the stopwatch. Formatting has one limit, 4095
 * units per result, and several tests place text exactly on it or just past it. The trace tests
 * put a capture in place first and then compare the lines it received, newlines included.
 */
#include "base/text/Format.h"

#include <gtest/gtest.h>

#include "formats/FormatTrace.h"
#include "base/text/DebugPrint.h"
#include "base/text/Stopwatch.h"
#include "base/text/Utf.h"
#include "platform/os/TraceLine.h"
#include "platform/store/Store.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(FormatTest, WideFormatTakesUtf16Arguments) {
    EXPECT_EQ(tpk::FormatWideString(u"SoundController::PlayPresetSe( not found : %ls)\n", u"SE_\u9280"),
              u"SoundController::PlayPresetSe( not found : SE_\u9280)\n");
    // In a wide format plain %s takes wide text, while %hs and %S take narrow text.
    EXPECT_EQ(tpk::FormatWideString(u"%s|%hs|%S|%c", u"w", "n", "N", u'\u3042'), u"w|n|N|\u3042");
    // %08.3f rounds 3.14159 to 3.142 and then fills with zeros to a width of 8, giving 0003.142.
    EXPECT_EQ(tpk::FormatWideString(u"%5d|%-4x|%08.3f|%X|%lld|%%", 42, 255u, 3.14159, 0xBEEFu, -5ll),
              u"   42|ff  |0003.142|BEEF|-5|%");
    EXPECT_EQ(tpk::FormatWideString(u"[%6ls][%-3ls][%.2ls]", u"ab", u"c", u"xyz"), u"[    ab][c  ][xy]");
    EXPECT_EQ(tpk::FormatWideString(u"%ls", static_cast<const char16_t*>(nullptr)), u"(null)");
}

TEST(FormatTest, NarrowFormatTakesWideWithL) {
    EXPECT_EQ(tpk::FormatNarrowString("invalid TPO data : %X", 0xABCDu), "invalid TPO data : ABCD");
    // In a narrow format the roles turn round: %s is narrow, %ls and %S are wide. Wide text comes
    // out as UTF-8, so U+00E9 becomes the two bytes C3 A9.
    EXPECT_EQ(tpk::FormatNarrowString("%s/%ls/%S", "a", u"\u00e9", u"z"), "a/\xc3\xa9/z");
    // Each star takes its number from the arguments, ahead of the value. 2.25 is exact in binary
    // and lies halfway, so it rounds to the even digit, 2.2.
    EXPECT_EQ(tpk::FormatNarrowString("%*d|%.*f", 4, 7, 1, 2.25), "   7|2.2");
}

TEST(FormatTest, ResultsAreCutAt4095Units) {
    std::u16string longText(5000, u'x');
    std::u16string w = tpk::FormatWideString(u"%ls", longText.c_str());
    EXPECT_EQ(w.size(), 4095u);
    // 4094 letters and one mark fill the limit exactly, so the mark must survive. The next call
    // adds a second mark, which is dropped.
    std::string n = tpk::FormatNarrowString("%s!", std::string(4094, 'y').c_str());
    EXPECT_EQ(n.size(), 4095u);
    EXPECT_EQ(n.back(), '!');
    std::string cut = tpk::FormatNarrowString("%s!!", std::string(4094, 'y').c_str());
    EXPECT_EQ(cut.size(), 4095u);
}

// A width or precision from data (a script's formatInt) costs no more than
// the 4095 units it can show, and the shown units are those of the whole
// result cut there.
TEST(FormatTest, HugeWidthsAndPrecisionsStopAtTheOutputLimit) {
    const std::string spaces(4095, ' ');
    // The expected texts follow from cutting the full result at 4095. A right-aligned 1 in a huge
    // width lies far beyond the cut, leaving only spaces. %4097d of 12 has 4097 - 2 = 4095 spaces,
    // so both digits just miss. Zero padding puts the sign first, leaving room for 4094 zeros. The
    // lowest int as a star width means left alignment with a width of 2147483648, which an int
    // can't hold.
    struct Case {
        const char* name;
        std::string result;
        std::string expected;
    } const kCases[] = {
        {"right-aligned number wider than the limit", tpk::FormatNarrowString("%*d", 2000000000, 1), spaces},
        {"left-aligned number", tpk::FormatNarrowString("%-*d|", 2000000000, 1), "1" + spaces.substr(1)},
        {"negative star width", tpk::FormatNarrowString("%*d", -2147483647 - 1, 7), "7" + spaces.substr(1)},
        {"width written as digits", tpk::FormatNarrowString("%99999999999999d", 5), spaces},
        {"number pushed just past the limit", tpk::FormatNarrowString("%4097d", 12), spaces},
        {"number in a width above the old scratch size", tpk::FormatNarrowString("%600d", 7),
         std::string(599, ' ') + "7"},
        {"zero-padded", tpk::FormatNarrowString("%0*d", 5000, -3), "-" + std::string(4094, '0')},
        {"precision", tpk::FormatNarrowString("%.*f", 2000000000, 1.5), "1.5" + std::string(4092, '0')},
        {"string padding", tpk::FormatNarrowString("%*s", 2000000000, "ab"), spaces},
        {"wide string padding", tpk::text::Utf16ToUtf8(tpk::FormatWideString(u"%-*ls!", 2000000000, u"ab")),
         "ab" + spaces.substr(2)},
        {"character padding", tpk::FormatNarrowString("%*c", 2000000000, 'z'), spaces},
        {"width in range is unchanged", tpk::FormatNarrowString("[%5s][%-3d][%03d]", "ab", 4, 7), "[   ab][4  ][007]"},
    };
    // The formatting has already happened in the table's initializers; the loop only compares. A
    // hang or crash there would therefore show no row name.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result.size(), c.expected.size());
        EXPECT_EQ(c.result, c.expected);
    }
}

TEST(FormatTest, TraceSinkReceivesLinesAsUtf8) {
    // Must exist before the first print, as it holds only what is sent while it is in place.
    testsupport::TraceCapture capture;
    tpk::DebugPrint(u"WeaponBase::WeaponBase( weapon node not found. :%ls)\n", u"\u5263");
    tpk::DebugPrint("invalid TPO data : %X\n", 0x10u);
    auto lines = capture.Lines();
    // Fatal, because the lines below index into the list.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "WeaponBase::WeaponBase( weapon node not found. :\xe5\x89\xa3)\n");
    EXPECT_EQ(lines[1], "invalid TPO data : 10\n");
}

// Nothing but linking the base library routes the lower layers' lines into
// the sink: the platform layers' one hook and the packed-data readers' hook,
// each line ending in exactly one newline.
TEST(FormatTest, LowerLayerLinesReachTheSinkWithoutARegistrationOfTheirOwn) {
    testsupport::TraceCapture capture;
    pal::Trace("gl: view range %u\n", 3u);
    // Passed without a newline, unlike the line before it, yet both must arrive with exactly one.
    pal::Trace("FileKit::Load: file not found: %s", "a.bin");
    audio::FormatTrace("E06100301:Invalid IFF header (mismatched four_cc).");
    // The unknown language makes startup fail, which is what writes the fourth line. The full list
    // is compared, so any additional line would fail the test too.
    ASSERT_FALSE(pal::store::Startup({"", "A", "klingon"}));
    EXPECT_EQ(capture.Lines(),
              (std::vector<std::string>{"gl: view range 3\n", "FileKit::Load: file not found: a.bin\n",
                                        "E06100301:Invalid IFF header (mismatched four_cc).\n",
                                        "store::Startup: VEXARA_STORE_LANGUAGE is \"klingon\"; the accepted "
                                        "values are japanese, english, tchinese\n"}));
}

TEST(UtfTest, RoundTripAndMalformedInput) {
    // One character for each UTF-8 length, from one byte to four; the last is a surrogate pair in
    // UTF-16.
    std::u16string text = u"a\u00e9\u3042\U0001F600";
    EXPECT_EQ(tpk::text::Utf8ToUtf16(tpk::text::Utf16ToUtf8(text)), text);
    struct Case {
        const char* name;
        std::string in;
        std::u16string out;
    };
    // A cut-off but well-begun sequence gives one U+FFFD for its two bytes. Overlong and surrogate
    // forms are refused from their first byte, so each byte gives its own: two for C0 AF, three
    // for ED A0 80.
    const Case kCases[] = {
        {"truncated sequence", "a\xe3\x81", u"a\uFFFD"},
        {"lone continuation", "\x80z", u"\uFFFDz"},
        {"overlong", "\xc0\xaf", u"\uFFFD\uFFFD"},
        {"surrogate encoded", "\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tpk::text::Utf8ToUtf16(c.in), c.out);
    }
    EXPECT_EQ(tpk::text::Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xef\xbf\xbd");
}

TEST(StopwatchTest, ElapsedIsNonNegativeAndGrows) {
    tpk::Stopwatch watch;
    float a = watch.ElapsedSeconds();
    float b = watch.ElapsedSeconds();
    EXPECT_GE(a, 0.0f);
    // Two readings in quick succession may be equal, so only a step backwards fails.
    EXPECT_GE(b, a);
}

}  // namespace
