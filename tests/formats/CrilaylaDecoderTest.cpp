/*
 * Checks the CRILAYLA decoder against entries from two sources: CrilaylaCompress for whole round
 * trips, and CrilaylaStream for streams put together bit by bit, valid or broken. An entry holds a
 * header, a packed stream and 256 raw bytes that become the start of the output. The stream yields
 * the rest from the last byte towards the front, so the tests write literals in reverse. Decode
 * returns the full output size on success and 0 on failure, and it may run inside the buffer that
 * holds its input.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "formats/CrilaylaDecoder.h"
#include "tools/datakit/cpk/CrilaylaWriter.h"

using audio::CrilaylaDecoder;
using datakit::CrilaylaCompress;
using datakit::CrilaylaStream;

namespace {

// The standard fixes the sequence of mt19937 for a given seed, so the data is the same on every
// platform and a failure can be repeated.
std::vector<uint8_t> Random(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = static_cast<uint8_t>(rng());
    return v;
}

// Repeats a 45-character sentence, but about one position in 97 takes the next character instead.
// These slips break up the matches, so the compressor has to mix copies with literals.
std::vector<uint8_t> Text(size_t n) {
    const std::string words = "the quick brown fox jumps over the lazy dog; ";
    std::vector<uint8_t> v(n);
    std::mt19937 rng(7);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(words[(i + (rng() % 97 == 0)) % words.size()]);
    return v;
}

}  // namespace

TEST(CrilaylaDecoder, CompressedDataExpandsInPlaceAndApart) {
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
    } const kCases[] = {
        {"text", Text(20000)},
        {"one long run", std::vector<uint8_t>(70000, 0x5A)},
        {"random head, text tail", [] {
             // 300 random bytes reach 44 past the raw prefix, so the packed part holds data that
             // does not shrink as well as text that does.
             auto v = Random(300, 1);
             auto t = Text(5000);
             v.insert(v.end(), t.begin(), t.end());
             return v;
         }()},
        {"257 bytes of zeros", std::vector<uint8_t>(257 + 40, 0)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto packed = CrilaylaCompress(c.data);
        // An empty result is how the compressor reports that it produced no entry.
        ASSERT_FALSE(packed.empty());
        ASSERT_TRUE(CrilaylaDecoder::IsCompressed(packed.data(), packed.size()));
        ASSERT_EQ(CrilaylaDecoder::DecodedSize(packed.data(), packed.size()), static_cast<int64_t>(c.data.size()));
        std::vector<uint8_t> apart(c.data.size());
        EXPECT_EQ(CrilaylaDecoder::Decode(packed.data(), packed.size(), apart.data(), apart.size()), c.data.size());
        EXPECT_EQ(apart, c.data);
        // The packed entry sits at the front of a buffer exactly as large as the output, so
        // reading and writing share the same memory with no spare room.
        std::vector<uint8_t> inPlace(c.data.size());
        std::copy(packed.begin(), packed.end(), inPlace.begin());
        EXPECT_EQ(CrilaylaDecoder::Decode(inPlace.data(), packed.size(), inPlace.data(), inPlace.size()),
                  c.data.size());
        EXPECT_EQ(inPlace, c.data);
    }
    // Random bytes gain nothing from packing, and 256 bytes are all raw prefix with nothing left
    // to pack; both give an empty result.
    EXPECT_TRUE(CrilaylaCompress(Random(5000, 2)).empty());
    EXPECT_TRUE(CrilaylaCompress(std::vector<uint8_t>(256, 0)).empty());
}

// Three literals x y z, then a copy at distance 0 whose length field is
// written by `lengthBits`: the output repeats x y z downwards.
TEST(CrilaylaDecoder, LengthFieldsAndDistanceZero) {
    struct Field {
        uint32_t value;
        int bits;
    };
    // The length is 3 plus the sum of the fields. A field with all bits set means another follows,
    // in widths 2, 3, 5 and then 8 bits repeated. So {3, 7, 30} gives 3 + 3 + 7 + 30 = 43, and {3,
    // 7, 31, 255, 1} gives 300.
    struct Case {
        const char* name;
        std::vector<Field> length;
        size_t copied;
    } const kCases[] = {
        {"2-bit 0", {{0, 2}}, 3},
        {"2-bit 2", {{2, 2}}, 5},
        {"3-bit 0", {{3, 2}, {0, 3}}, 6},
        {"5-bit 30", {{3, 2}, {7, 3}, {30, 5}}, 43},
        {"8-bit 0", {{3, 2}, {7, 3}, {31, 5}, {0, 8}}, 44},
        {"255 then 1", {{3, 2}, {7, 3}, {31, 5}, {255, 8}, {1, 8}}, 300},
    };
    const std::vector<uint8_t> prefix(256, 0xEE);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CrilaylaStream s;
        s.Literal('z');
        s.Literal('y');
        s.Literal('x');
        // A set flag bit starts a copy, followed by a 13-bit distance. Distance 0 reaches back 3
        // bytes, the shortest there is.
        s.Bits(1, 1);
        s.Bits(0, 13);
        for (const Field& f : c.length) s.Bits(f.value, f.bits);
        // Counts only the bytes made by the stream, three literals plus the copy; the 256 prefix
        // bytes come on top.
        const uint32_t n = static_cast<uint32_t>(3 + c.copied);
        const auto entry = s.Finish(prefix, n);
        std::vector<uint8_t> out(256 + n);
        ASSERT_EQ(CrilaylaDecoder::Decode(entry.data(), entry.size(), out.data(), out.size()), out.size());
        EXPECT_EQ(out[0], 0xEE);
        EXPECT_EQ(out[255], 0xEE);
        // Output ends ...x y z; the copy lands in front, continuing the period.
        for (size_t i = 0; i < n; ++i) EXPECT_EQ(out[256 + n - 1 - i], "zyx"[i % 3]) << i;
    }
}

TEST(CrilaylaDecoder, SizeQueries) {
    const uint8_t magic[] = {'C', 'R', 'I', 'L', 'A', 'Y', 'L', 'A', 4, 0, 0};
    EXPECT_FALSE(CrilaylaDecoder::IsCompressed(magic, 7));
    EXPECT_TRUE(CrilaylaDecoder::IsCompressed(magic, 8));
    // The magic takes 8 bytes and the decoded size the next 4, so 11 bytes are one short of a
    // readable size.
    EXPECT_EQ(CrilaylaDecoder::DecodedSize(magic, 11), -1);
}

// Streams that are corrupt in one way each; all must fail with 0 and leave
// the output region alone.
TEST(CrilaylaDecoder, CorruptStreamsFail) {
    const std::vector<uint8_t> prefix(256, 1);
    struct Case {
        const char* name;
        std::function<void(CrilaylaStream&)> build;
        uint32_t n;
    } const kCases[] = {
        {"stream ends early", [](CrilaylaStream& s) { s.Literal(1); }, 2},
        {"decoded size 0", [](CrilaylaStream& s) { s.Literal(1); }, 0},
        {"copy before anything was produced", [](CrilaylaStream& s) { s.Copy(0, 3); }, 3},
        {"copy from beyond the output's end", [](CrilaylaStream& s) {
             // Distance field 1 means 4 bytes back, but only 3 exist. The length of 3 would fit in
             // the 6 declared bytes, so the distance alone is wrong.
             for (int i = 0; i < 3; ++i) s.Literal(9);
             s.Copy(1, 3);
         }, 6},
        {"copy longer than the room left", [](CrilaylaStream& s) {
             // Three literals leave room for 2 of the 5 declared bytes, while the copy asks for 6.
             for (int i = 0; i < 3; ++i) s.Literal(9);
             s.Copy(0, 6);
         }, 5},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CrilaylaStream s;
        c.build(s);
        const auto entry = s.Finish(prefix, c.n);
        std::vector<uint8_t> out(256 + c.n, 0xCC);
        EXPECT_EQ(CrilaylaDecoder::Decode(entry.data(), entry.size(), out.data(), out.size()), 0u);
        // The prefix bytes are 1, so 0xCC here shows that a failed decode has not copied the
        // prefix either.
        EXPECT_EQ(out[0], 0xCC);
    }
    // A truncated entry (shorter than header plus raw prefix) fails too.
    std::vector<uint8_t> out(300);
    const uint8_t tiny[40] = {'C', 'R', 'I', 'L', 'A', 'Y', 'L', 'A'};
    EXPECT_EQ(CrilaylaDecoder::Decode(tiny, sizeof(tiny), out.data(), out.size()), 0u);
}

// Literals cost 9 bits for 8 produced, so a long literal-only stream decoded
// in place would overwrite input it has not read yet: the guard stops it,
// while the same entry decodes fine into a separate buffer.
TEST(CrilaylaDecoder, InPlaceGuardStopsOverrun) {
    const auto data = Random(256 + 4000, 3);
    CrilaylaStream s;
    // The test compares before it decrements, so the body sees the last index down to 256 and
    // leaves the prefix to Finish.
    for (size_t i = data.size(); i-- > 256;) s.Literal(data[i]);
    const auto entry = s.Finish(data, 4000);
    std::vector<uint8_t> apart(data.size());
    ASSERT_EQ(CrilaylaDecoder::Decode(entry.data(), entry.size(), apart.data(), apart.size()), data.size());
    EXPECT_EQ(apart, data);
    // 4000 literals need 36000 bits, or 4500 bytes, so the entry is longer than the 4256 bytes it
    // decodes to. The buffer must be sized for the larger of the two.
    std::vector<uint8_t> inPlace(std::max(entry.size(), data.size()));
    std::copy(entry.begin(), entry.end(), inPlace.begin());
    EXPECT_EQ(CrilaylaDecoder::Decode(inPlace.data(), entry.size(), inPlace.data(), data.size()), 0u);
}
