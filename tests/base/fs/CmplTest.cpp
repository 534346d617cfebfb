/*
 * Checks the CMPL expander against the kit's compressor, against streams written by hand and
 * against damaged images. An image is an 8-byte header, made of the magic and the big-endian
 * expanded size, followed by groups of one flag byte and up to eight items. Flag bits are taken
 * from the lowest up: 1 marks a literal byte, 0 a two-byte reference into a 4096-byte window that
 * starts out as zeros. Output goes to a byte vector or a tpk buffer, and a failure must leave
 * either one empty with the reason in the trace.
 */
#include "base/fs/Cmpl.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tools/datakit/cmpl/CmplWriter.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The standard fixes the sequence mt19937 gives for a seed, so the data is the same on each run
// and platform.
Bytes RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& x : b) x = static_cast<uint8_t>(rng());
    return b;
}

Bytes Repeat(const Bytes& unit, size_t times) {
    Bytes b;
    for (size_t i = 0; i < times; ++i) b.insert(b.end(), unit.begin(), unit.end());
    return b;
}

// Strings words together until n is reached, then cuts the last one to fit. The 6 in the draw has
// to match the number of words.
Bytes TextLike(size_t n) {
    static const std::string kWords[] = {"enemy ", "weapon ", "resource ", "app:/", "tpo\n", "0.25 "};
    std::mt19937 rng(7);
    Bytes b;
    while (b.size() < n) {
        const std::string& w = kWords[rng() % 6];
        b.insert(b.end(), w.begin(), w.end());
    }
    b.resize(n);
    return b;
}

// Puts the size in with its high byte first: 20000, or 0x4E20, becomes 00 00 4E 20.
Bytes Header(uint32_t size) {
    return {'C', 'M', 'P', 'L', uint8_t(size >> 24), uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size)};
}

Bytes Image(uint32_t size, const Bytes& stream) {
    Bytes b = Header(size);
    b.insert(b.end(), stream.begin(), stream.end());
    return b;
}

TEST(CmplTest, RoundTripsThroughTheKitCompressor) {
    struct Case {
        const char* name;
        Bytes data;
        bool compresses;
    };
    // The two repeated blocks sit on either side of the window limit. At a distance of 4096 the
    // second and third copies can be references: about 4608 bytes for the first block with its
    // flags and about 970 for the rest, less than half of 12288. At 4097 the earlier copy has just
    // left the window. Random bytes cost nine bytes for eight, so for the cases marked false the
    // image size is not checked.
    const Case kCases[] = {
        {"empty", {}, false},
        {"one byte", {0x5A}, false},
        {"4095 random", RandomBytes(4095, 1), false},
        {"4096 random", RandomBytes(4096, 2), false},
        {"4097 random", RandomBytes(4097, 3), false},
        {"one byte repeated", Bytes(100000, 0xAB), true},
        {"4096-byte block repeated", Repeat(RandomBytes(4096, 4), 3), true},
        {"4097-byte block repeated", Repeat(RandomBytes(4097, 5), 3), false},
        {"text", TextLike(50000), true},
        {"random 64 KiB", RandomBytes(65536, 6), false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Bytes image = datakit::WriteCmpl(c.data);
        ASSERT_TRUE(tpk::fs::IsCmpl(image.data(), image.size()));
        if (c.compresses) {
            EXPECT_LT(image.size(), c.data.size() / 2);
        }

        // Old content shows that the expander replaces what the vector held and does not append to
        // it.
        Bytes out{1, 2, 3};
        ASSERT_TRUE(tpk::fs::ExpandCmpl(image.data(), image.size(), out));
        EXPECT_EQ(out, c.data);

        tpk::ut::Buffer<uint8_t> buffer;
        ASSERT_TRUE(tpk::fs::ExpandCmpl(image.data(), image.size(), buffer));
        ASSERT_EQ(buffer.Count(), c.data.size());
        EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), c.data.begin()));
    }
}

TEST(CmplTest, DecodesHandWrittenStreams) {
    struct Case {
        const char* name;
        Bytes stream;
        Bytes expected;
    };
    // A reference holds a 12-bit window position and a 4-bit length. The first byte and the high
    // half of the second form the position: FE E0 gives 0xFEE, or 4078. The low half plus 3 is the
    // length, so E0 copies 3 bytes, E2 copies 5 and EF the longest run, 18. One literal followed
    // by FE EF thus gives 19 bytes.
    const Case kCases[] = {
        {"flag 0xFF holds eight literals", {0xFF, 1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
        // Window position 4,078 is the first write index: nothing written yet.
        {"reference at the start reads zeros", {0x00, 0xFE, 0xE0}, {0, 0, 0}},
        // Literal 'A' lands at 4,078; the reference to 4,078 then reads
        // bytes it writes itself.
        {"reference overlaps its own output", {0x01, 'A', 0xFE, 0xE0}, {'A', 'A', 'A', 'A'}},
        {"longest reference", {0x01, 'x', 0xFE, 0xEF}, Bytes(19, 'x')},
        // Position 0 lies 18 bytes past the start index, unwritten.
        {"unwritten window position", {0x01, 'q', 0x00, 0x00}, {'q', 0, 0, 0}},
        {"distance two repeats a pair", {0x03, 'a', 'b', 0xFE, 0xE2}, {'a', 'b', 'a', 'b', 'a', 'b', 'a'}},
        {"second group", {0xFF, 1, 2, 3, 4, 5, 6, 7, 8, 0x01, 9}, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        // The final flag byte announces items the stream no longer holds.
        {"trailing flag byte", {0x03, 'a', 'b', 0xFF}, {'a', 'b'}},
        {"reference cut short is dropped", {0x01, 'z', 0xFE}, {'z'}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Bytes image = Image(static_cast<uint32_t>(c.expected.size()), c.stream);
        Bytes out;
        ASSERT_TRUE(tpk::fs::ExpandCmpl(image.data(), image.size(), out));
        EXPECT_EQ(out, c.expected);
    }
}

TEST(CmplTest, BadImagesFailWithATraceAndNoOutput) {
    Bytes good = datakit::WriteCmpl(TextLike(20000));
    Bytes wrongMagic = good;
    wrongMagic[3] = 'X';
    Bytes sizeTooBig = good;
    // Byte 7 is the low byte of the size, 0x20 for 20000, so adding or taking 1 needs no carry
    // into byte 6.
    sizeTooBig[7] += 1;
    Bytes sizeTooSmall = good;
    sizeTooSmall[7] -= 1;
    const Bytes header = Header(0);
    struct Case {
        const char* name;
        Bytes image;
        const char* trace;
    };
    // Decoding goes on to the end of the stream, so too much output is an error just as too little
    // is. With a size of 2, one literal and a reference of 3 bytes would give 4. The seven-byte
    // image still has its whole magic, which makes its length the reason for the failure.
    const Case kCases[] = {
        {"no bytes", {}, "short header"},
        {"seven bytes", Bytes(header.begin(), header.begin() + 7), "short header"},
        {"wrong magic", wrongMagic, "no CMPL magic"},
        {"stream ends early", Bytes(good.begin(), good.begin() + good.size() / 2), "stream ends early"},
        {"stream one byte short", Bytes(good.begin(), good.end() - 1), "stream ends early"},
        {"size larger than the stream gives", sizeTooBig, "stream ends early"},
        {"stream writes past the size", sizeTooSmall, "stream overruns its size"},
        {"forged huge size", Image(0xFFFFFFFFu, {0xFF, 1, 2, 3}), "stream ends early"},
        {"literal past the size", Image(1, {0x03, 'a', 'b'}), "stream overruns its size"},
        {"reference past the size", Image(2, {0x01, 'a', 0xFE, 0xE0}), "stream overruns its size"},
        {"only a cut reference", Image(3, {0x00, 0xFE}), "stream ends early"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        testsupport::TraceCapture trace;
        // Starts with a byte in it, so the check for emptiness shows that a failure clears former
        // content.
        Bytes out{9};
        EXPECT_FALSE(tpk::fs::ExpandCmpl(c.image.data(), c.image.size(), out));
        EXPECT_TRUE(out.empty());
        EXPECT_TRUE(trace.Contains(std::string("ExpandCmpl(") + c.trace)) << (trace.Lines().empty() ? "" : trace.Lines()[0]);
        tpk::ut::Buffer<uint8_t> buffer;
        EXPECT_FALSE(tpk::fs::ExpandCmpl(c.image.data(), c.image.size(), buffer));
        EXPECT_EQ(buffer.Count(), 0u);
    }
}

TEST(CmplTest, CorruptedStreamsStayInsideTheirBuffers) {
    const Bytes data = TextLike(8000);
    const Bytes good = datakit::WriteCmpl(data);
    std::mt19937 rng(11);
    for (int round = 0; round < 200; ++round) {
        Bytes image = good;
        // Flips up to four bits behind the header. The declared size stays 8000, which is why a
        // successful expansion can still be held to that length.
        for (int flips = 0; flips < 4; ++flips)
            image[tpk::fs::kCmplHeaderSize + rng() % (image.size() - tpk::fs::kCmplHeaderSize)] ^=
                static_cast<uint8_t>(1u << (rng() % 8));
        Bytes out;
        if (tpk::fs::ExpandCmpl(image.data(), image.size(), out)) {
            // A flipped literal still decodes, just to another byte, so the length is compared and
            // the content is not.
            EXPECT_EQ(out.size(), data.size());
        } else {
            EXPECT_TRUE(out.empty());
        }
    }
}

TEST(CmplTest, IsCmplNeedsTheWholeHeader) {
    Bytes header = Header(5);
    EXPECT_TRUE(tpk::fs::IsCmpl(header.data(), 8));
    // The magic is complete in seven bytes, yet the size field is not, so this must not count as
    // an image.
    EXPECT_FALSE(tpk::fs::IsCmpl(header.data(), 7));
    EXPECT_FALSE(tpk::fs::IsCmpl(nullptr, 8));
    uint32_t size = 0;
    ASSERT_TRUE(tpk::fs::ReadCmplSize(header.data(), header.size(), &size));
    EXPECT_EQ(size, 5u);
    Bytes lower = {'c', 'm', 'p', 'l', 0, 0, 0, 0};
    EXPECT_FALSE(tpk::fs::IsCmpl(lower.data(), lower.size()));
}

}  // namespace
