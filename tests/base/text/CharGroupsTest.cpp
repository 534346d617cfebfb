/*
 * Tests the lookup between Shift-JIS codes and UTF-16 units, first on a small handmade table and
 * then on the generated ones. The generated tables are checked for the sorted, disjoint layout
 * that binary search needs. After that come named codes, a full sweep against iconv, and a round
 * trip that needs no iconv. Throughout, a result of 0 means that the code has no mapping.
 */
#include "base/text/CharGroups.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/base/text/Cp932Oracle.h"

namespace {

using tpk::ut::ch::CharGroup;
using tpk::ut::ch::CharGroupTable;
using tpk::ut::ch::LinearCharGroup;
using tpk::ut::ch::MapCharCode;
using tpk::ut::ch::NotLinearCharGroup;
using tpk::ut::ch::ShiftJisToUnicode;
using tpk::ut::ch::UnicodeToShiftJis;

// The range holds 0x758 = 1880 units, as many as ten Shift-JIS lead bytes (F0 to F9) with 188
// trail bytes each.
bool InUserArea(uint32_t unit) { return unit >= 0xE000 && unit <= 0xE757; }

TEST(CharGroups, BinarySearchFindsEveryPositionOfEveryGroup) {
    static const uint16_t kList[] = {7, 0, 9};
    // The arguments are first code, number of codes and first target, so code 12 maps to 100 + (12
    // - 10) = 102.
    static const LinearCharGroup kA(10, 5, 100);    // 10..14
    // Here the target is looked up by distance from the start: code 21 reads kList[1]. That entry
    // is 0, so a code inside a group can still come back as unmapped.
    static const NotLinearCharGroup kB(20, 3, kList);  // 20..22
    static const LinearCharGroup kC(23, 1, 50);     // right after kB
    static const LinearCharGroup kD(40, 10, 200);   // 40..49
    // One past the end of this group is 0x10000, which does not fit in 16 bits. An end computed in
    // uint16_t would wrap to 0 and the group would match nothing; the top code must give 1 + 15 =
    // 16.
    static const LinearCharGroup kE(0xFFF0, 16, 1);   // up to the last code
    // Ordered by start code, as the binary search requires. A new group has to go in at its sorted
    // place.
    static const CharGroup* const kTable[] = {&kA, &kB, &kC, &kD, &kE};
    struct Case {
        const char* name;
        size_t count;
        uint16_t code;
        uint16_t expected;
    };
    // The count limits the search to a prefix of the table. With 4 the last group is left out, so
    // 0xFFFF finds nothing, and odd, even, single and empty sizes each take the search through
    // different midpoints.
    static const Case kCases[] = {
        {"below the first group", 5, 9, 0},
        {"start of a group", 5, 10, 100},
        {"inside a group", 5, 12, 102},
        {"last position of a group", 5, 14, 104},
        {"just after a group, in a gap", 5, 15, 0},
        {"list start", 5, 20, 7},
        {"list holds 0", 5, 21, 0},
        {"list last position", 5, 22, 9},
        {"just after a group, next group starts there", 5, 23, 50},
        {"gap between groups", 5, 30, 0},
        {"last group start", 5, 40, 200},
        {"last group end", 5, 49, 209},
        {"after the last group", 5, 50, 0},
        {"top code", 5, 0xFFFF, 16},
        {"even count, first", 4, 10, 100},
        {"even count, last", 4, 49, 209},
        {"even count, beyond", 4, 0xFFFF, 0},
        {"one group", 1, 14, 104},
        {"one group, miss", 1, 15, 0},
        {"empty table", 0, 10, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MapCharCode(kTable, c.count, c.code), c.expected);
    }
    // A null table gives 0 even when the count claims three groups.
    EXPECT_EQ(MapCharCode(nullptr, 3, 10), 0);
}

TEST(CharGroups, GeneratedTablesAreSortedAndDisjoint) {
    struct Case {
        const char* name;
        CharGroupTable table;
    };
    const Case kCases[] = {
        {"Shift-JIS linear", tpk::ut::ch::ShiftJisLinearTable()},
        {"Shift-JIS list", tpk::ut::ch::ShiftJisListTable()},
        {"Unicode linear", tpk::ut::ch::UnicodeLinearTable()},
        {"Unicode list", tpk::ut::ch::UnicodeListTable()},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Fatal on purpose of the loop below: an empty table would otherwise pass without a single
        // group being looked at.
        ASSERT_GT(c.table.count, 0u);
        uint32_t nextFree = 1;  // code 0 is in no table
        for (size_t i = 0; i < c.table.count; ++i) {
            const CharGroup& group = *c.table.groups[i];
            EXPECT_GT(group.Count(), 0) << "group " << i;
            // This one comparison covers both order and overlap. After a group 10..14 nextFree is
            // 15, so a following group that starts at 14 or lower fails.
            EXPECT_GE(group.Start(), nextFree) << "group " << i;
            // Widened to 32 bits because a group that ends at 0xFFFF gives 0x10000, which the next
            // check accepts as the largest value.
            nextFree = uint32_t(group.Start()) + group.Count();
            EXPECT_LE(nextFree, 0x10000u) << "group " << i;
        }
    }
}

TEST(CharGroups, NamedCodesMapBothWays) {
    struct Case {
        const char* name;
        uint16_t unit;       // 0: not checked in this direction
        uint16_t shiftJis;   // 0: not checked in this direction
        uint16_t encodesTo;  // UnicodeToShiftJis(unit)
        uint16_t decodesTo;  // ShiftJisToUnicode(shiftJis)
    };
    // Several Shift-JIS codes may decode to one unit, but a unit encodes to just one of them:
    // 0xFA40 and 0xEEEF both give U+2170, which encodes to 0xFA40. For U+FFE2 the chosen code is
    // 0x81CA, although 0xEEF9 decodes to it too.
    static const Case kCases[] = {
        {"letter A", 0x41, 0x41, 0x41, 0x41},
        {"half-width katakana ka", 0xFF76, 0xB6, 0xB6, 0xFF76},
        {"ideographic space", 0x3000, 0x8140, 0x8140, 0x3000},
        {"small roman numeral one, IBM code", 0x2170, 0xFA40, 0xFA40, 0x2170},
        {"small roman numeral one, NEC-selected code", 0, 0xEEEF, 0, 0x2170},
        {"full-width reverse solidus", 0xFF3C, 0x815F, 0x815F, 0xFF3C},
        {"reverse solidus", 0x5C, 0x5C, 0x5C, 0x5C},
        {"tilde", 0x7E, 0x7E, 0x7E, 0x7E},
        {"hiragana a", 0x3042, 0x82A0, 0x82A0, 0x3042},
        {"not sign stays on the JIS code", 0xFFE2, 0xEEF9, 0x81CA, 0xFFE2},
        {"full-width tilde", 0xFF5E, 0x8160, 0x8160, 0xFF5E},
        {"horizontal bar", 0x2015, 0x815C, 0x815C, 0x2015},
        {"zero", 0, 0, 0, 0},
        {"cent sign", 0xA2, 0x8191, 0, 0xFFE0},
        {"pound sign", 0xA3, 0x8192, 0, 0xFFE1},
        {"not sign", 0xAC, 0, 0, 0},
        {"U+0080", 0x80, 0x80, 0, 0},
        {"double vertical line", 0x2016, 0, 0, 0},
        {"minus sign", 0x2212, 0, 0, 0},
        {"wave dash", 0x301C, 0, 0, 0},
        {"yen sign", 0xA5, 0, 0, 0},
        {"overline", 0x203E, 0, 0, 0},
        {"em dash", 0x2014, 0, 0, 0},
        {"single byte A0", 0, 0xA0, 0, 0},
        {"single byte FD", 0, 0xFD, 0, 0},
        {"single byte FF", 0, 0xFF, 0, 0},
        {"user area start", 0xE000, 0xF040, 0, 0},
        {"user area end", 0xE757, 0xF9FC, 0, 0},
        {"lead byte with invalid trail", 0, 0x8120, 0, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Both lookups run for all rows. A column left at 0 still passes, because 0 maps to 0 and
        // its expected value is 0 as well.
        EXPECT_EQ(UnicodeToShiftJis(c.unit), c.encodesTo);
        EXPECT_EQ(ShiftJisToUnicode(c.shiftJis), c.decodesTo);
    }
}

// Every code of the reference converter, both ways. The engine differs only
// where it leaves codes unmapped: the user-defined area, the single bytes
// 0x80, 0xA0 and 0xFD-0xFF, and best-fit encodings that would not decode back.
TEST(CharGroups, MatchesTheReferenceConverterExceptItsDeviations) {
    cp932test::Iconv decode("CP932", "UTF-16LE");
    cp932test::Iconv encode("UTF-16LE", "CP932");
    if (!decode.Valid() || !encode.Valid()) GTEST_SKIP() << "iconv has no CP932 converter here";

    uint32_t decodeMismatches = 0;
    std::string out;
    for (uint32_t code = 1; code <= 0xFFFF; ++code) {
        uint32_t lead = code >> 8;
        // Codes up to 0xFF have lead 0 and are tested as single bytes. Two-byte codes are tested
        // only when the high byte falls in 81-9F or E0-FF; others would not form one character.
        if (lead != 0 && !((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFF))) continue;
        uint32_t expected = 0;
        // Two bytes of output are exactly one UTF-16 unit. A rejected code or a longer result
        // leaves the expectation at 0, meaning unmapped.
        if (decode.Convert(cp932test::ShiftJisBytes(code), out) && out.size() == 2)
            expected = cp932test::FromUtf16Le(out)[0];
        bool userArea = code >= 0xF040 && code <= 0xF9FC;
        bool unmappedSingle = code == 0x80 || code == 0xA0 || (code >= 0xFD && code <= 0xFF);
        if (userArea || unmappedSingle) expected = 0;
        // The counter rises only on a mismatch, because && stops before it otherwise. The first
        // nine are described in full, and the check after the loop reports the total.
        if (ShiftJisToUnicode(static_cast<uint16_t>(code)) != expected && ++decodeMismatches < 10)
            ADD_FAILURE() << std::hex << "0x" << code << " decodes to U+" << ShiftJisToUnicode(uint16_t(code))
                          << ", reference U+" << expected;
    }
    EXPECT_EQ(decodeMismatches, 0u);

    std::set<uint32_t> bestFit;
    uint32_t encodeMismatches = 0;
    for (uint32_t unit = 1; unit <= 0xFFFF; ++unit) {
        // A surrogate alone is not a character, so there is nothing to compare.
        if (unit >= 0xD800 && unit <= 0xDFFF) continue;
        uint32_t expected = 0;
        if (encode.Convert(cp932test::Utf16Le(std::u16string(1, char16_t(unit))), out) && !out.empty()) {
            // The first byte becomes the high one, so 82 A0 gives 0x82A0. The uint8_t casts keep
            // bytes above 0x7F from being sign-extended.
            expected = out.size() == 1 ? uint8_t(out[0]) : uint32_t(uint8_t(out[0])) << 8 | uint8_t(out[1]);
            std::string back;
            // Decoding back exposes best-fit results: U+00A2 encodes to 0x8191, which decodes to
            // U+FFE0. The result needs its own string, since Convert clears its output before it
            // reads the input.
            bool roundTrips = decode.Convert(out, back) && cp932test::FromUtf16Le(back) == std::u16string(1, char16_t(unit));
            if (!roundTrips) {
                bestFit.insert(unit);
                expected = 0;
            }
        }
        if (InUserArea(unit)) expected = 0;
        if (UnicodeToShiftJis(static_cast<uint16_t>(unit)) != expected && ++encodeMismatches < 10)
            ADD_FAILURE() << std::hex << "U+" << unit << " encodes to 0x" << UnicodeToShiftJis(uint16_t(unit))
                          << ", reference 0x" << expected;
    }
    EXPECT_EQ(encodeMismatches, 0u);
    const std::set<uint32_t> kKnownBestFit = {0xA2, 0xA3, 0xA5, 0xAC, 0x2014, 0x2016, 0x203E, 0x2212, 0x301C};
    // Compared as a whole set, so a reference converter with more or fewer best-fit characters
    // fails here rather than shifting the expectations unnoticed. The nine units are the same ones
    // that the named-code rows expect to encode to 0.
    EXPECT_EQ(bestFit, kKnownBestFit);
}

TEST(CharGroups, EveryEncodableCodeRoundTrips) {
    uint32_t encodable = 0;
    for (uint32_t unit = 1; unit <= 0xFFFF; ++unit) {
        uint16_t code = UnicodeToShiftJis(static_cast<uint16_t>(unit));
        if (code == 0) continue;
        ++encodable;
        // Fatal, so a broken table stops at the first bad unit instead of flooding the log.
        ASSERT_EQ(ShiftJisToUnicode(code), unit) << std::hex << "U+" << unit << " via 0x" << code;
    }
    // This direction can't demand the same code back, because 0xEEEF decodes to U+2170 and returns
    // as 0xFA40. It asks only that each decoded unit can be encoded at all.
    for (uint32_t code = 1; code <= 0xFFFF; ++code) {
        uint16_t unit = ShiftJisToUnicode(static_cast<uint16_t>(code));
        if (unit == 0) continue;
        ASSERT_NE(UnicodeToShiftJis(unit), 0) << std::hex << "0x" << code << " gives U+" << unit;
    }
    // Half-width katakana, ASCII and the JIS, NEC and IBM sets: several thousand.
    EXPECT_GT(encodable, 7000u);
}

}  // namespace
