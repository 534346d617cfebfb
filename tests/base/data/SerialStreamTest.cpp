#include "base/data/SerialStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "base/math/Matrix.h"
#include "base/math/Vector.h"
#include "tests/support/TestSupport.h"

using tpk::ByteStreamMark;
using tpk::SerialStream;

namespace {

std::vector<uint8_t> BytesOf(const SerialStream& s) {
    return std::vector<uint8_t>(s.Data(), s.Data() + s.Size());
}

SerialStream ReaderOf(const std::vector<uint8_t>& bytes) { return SerialStream(bytes.data(), bytes.size()); }

}  // namespace

TEST(SerialStream, WriteIntPicksSmallestFormAndReadsBack) {
    struct Case {
        int32_t value;
        uint64_t size;
    };
    const Case kCases[] = {
        {-14, 1},      {15, 1},      {-15, 2},       {16, 2},       {-2046, 2},
        {2047, 2},     {-2047, 3},   {2048, 3},      {-1048575, 3}, {1048574, 3},
        {-1048576, 5}, {1048575, 5}, {-32767, 3},    {32766, 3},    {-127, 2},
        {126, 2},      {0, 1},       {INT32_MIN, 5}, {INT32_MAX, 5},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.value);
        SerialStream w;
        ASSERT_TRUE(w.WriteInt(c.value));
        EXPECT_EQ(w.Size(), c.size);
        SerialStream r(w);
        EXPECT_EQ(r.ReadInt(), c.value);
        EXPECT_EQ(r.Cursor(), c.size);
        EXPECT_FALSE(r.IsFailed());
    }
}

TEST(SerialStream, ItemLayouts) {
    SerialStream w;
    w.WriteInt8(-14);
    w.WriteInt8(100);
    w.WriteInt21(-2);
    w.WriteInt32Raw(0x01020304);
    w.WriteInt64(-2);
    w.WriteHeader(5, 0x1234);
    const std::vector<uint8_t> expected = {0x12,                    // -14 in five bits
                                           0x20, 100,               // 13-bit form
                                           0x5F, 0xFE, 0xFF,        // 21-bit: head, low, middle
                                           0x64, 4,    3,    2, 1,  // 32-bit LE
                                           0x88, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                           0xB2, 0x34};
    EXPECT_EQ(BytesOf(w), expected);
    SerialStream r(w);
    EXPECT_EQ(r.ReadInt(), -14);
    EXPECT_EQ(r.ReadInt(), 100);
    EXPECT_EQ(r.ReadInt(), -2);
    EXPECT_EQ(r.ReadInt(), 0x01020304);
    EXPECT_EQ(r.ReadInt(), -2);
}

TEST(SerialStream, ReadIntOfSingleBytesAndBlockHeads) {
    SerialStream r = ReaderOf({0x10, 0x0F, 0xA0, 0x05, 0xC4, 0xE0});
    EXPECT_EQ(r.ReadInt(), -16);
    EXPECT_EQ(r.ReadInt(), 15);
    // Tags 5 to 7 give 0 and consume only their head.
    EXPECT_EQ(r.ReadInt(), 0);
    EXPECT_EQ(r.Cursor(), 3u);
    EXPECT_EQ(r.ReadInt(), 5);
    EXPECT_EQ(r.ReadInt(), 0);
    EXPECT_EQ(r.ReadInt(), 0);
    EXPECT_EQ(r.Cursor(), 6u);
    EXPECT_FALSE(r.IsFailed());
}

TEST(SerialStream, WriteFloatForms) {
    struct Case {
        const char* name;
        float value;
        std::vector<uint8_t> bytes;
        float readBack;
    };
    const float big = 100000.0f;
    uint8_t b[4];
    std::memcpy(b, &big, 4);
    const Case kCases[] = {
        {"zero", 0.0f, {0xC2, 0x00, 0x00}, 0.0f},
        {"one", 1.0f, {0xC2, 0x00, 0x3C}, 1.0f},
        {"negative zero", -0.0f, {0xC2, 0x00, 0x00}, 0.0f},
        {"tiny", 1e-6f, {0xC2, 0x00, 0x00}, 0.0f},
        {"large", big, {0xC0, b[0], b[1], b[2], b[3]}, big},
        // 1.5 + 2^-11 needs 11 mantissa bits but is within 0.1: truncated.
        {"truncated", 1.5f + 1.0f / 2048.0f, {0xC2, 0x00, 0x3E}, 1.5f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        SerialStream w;
        ASSERT_TRUE(w.WriteFloat(c.value));
        EXPECT_EQ(BytesOf(w), c.bytes);
        SerialStream r(w);
        const float back = r.ReadFloat();
        EXPECT_EQ(back, c.readBack);
        EXPECT_FALSE(std::signbit(back)) << "negative zero must come back as +0";
    }
}

TEST(SerialStream, ReadFloatGoesByLowBitsOnly) {
    // C4 is 1.0; a small-integer byte 02 is taken as a short float head.
    SerialStream r = ReaderOf({0xC4, 0x02, 0x00, 0x3C, 0xC1});
    EXPECT_EQ(r.ReadFloat(), 1.0f);
    EXPECT_EQ(r.ReadFloat(), 1.0f);
    EXPECT_EQ(r.ReadFloat(), 0.0f);
    EXPECT_EQ(r.Cursor(), 5u);
}

TEST(SerialStream, ShortFloatCodec) {
    struct Case {
        float value;
        uint16_t bits;
    };
    const Case kCases[] = {
        {1.0f, 0x3C00},
        {-2.0f, 0xC000},
        {std::ldexp(1.5f, -15), 0x0200},  // exponent field 0 is an ordinary exponent
        {std::ldexp(1.0f, -15), 0x0000},  // ... whose all-zero pattern means 0.0
        {std::ldexp(1.0f, -16), 0x0000},
        {1.0e9f, 0x7C00 | ((0x4E6E6B28u >> 13) & 0x3FF)},  // exponent saturates at 31
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(SerialStream::EncodeShortFloat(c.value), c.bits);
    }
    EXPECT_EQ(SerialStream::DecodeShortFloat(0x0000), 0.0f);
    EXPECT_EQ(SerialStream::DecodeShortFloat(0x7C00), 65536.0f);
    EXPECT_EQ(SerialStream::DecodeShortFloat(0x0001), std::ldexp(1.0f + 1.0f / 1024.0f, -15));
}

TEST(SerialStream, BytesRoundTripAndLimit) {
    std::vector<uint8_t> payload(2048);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 7);
    SerialStream w;
    ASSERT_TRUE(w.WriteBytes(payload.data(), payload.size()));
    ASSERT_TRUE(w.WriteNarrowString("abc"));
    SerialStream r(w);
    SerialStream target;
    ASSERT_TRUE(r.ReadBytes(target));
    EXPECT_EQ(BytesOf(target), payload);
    EXPECT_EQ(target.Cursor(), 0u);
    std::string text;
    ASSERT_TRUE(r.ReadNarrowString(text));
    EXPECT_EQ(text, "abc");
    EXPECT_FALSE(r.IsFailed());
}

TEST(SerialStream, WriteBytesRefusesBlocksNoReaderTakes) {
    std::vector<uint8_t> payload(2049, 1);
    SerialStream w;
    EXPECT_FALSE(w.WriteBytes(payload.data(), payload.size()));
    EXPECT_EQ(w.Size(), 0u);
}

TEST(SerialStream, ReadBytesOfOverlongBlockLeavesTargetUnchanged) {
    // A hand-made 2049-byte block (writers refuse it; a peer may not).
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(0xA0 | (2049 >> 8)), 2049 & 0xFF};
    bytes.resize(2 + 2049, 0x55);
    SerialStream r = ReaderOf(bytes);
    SerialStream target = ReaderOf({1, 2, 3});
    target.ReadInt();
    EXPECT_FALSE(r.ReadBytes(target));
    EXPECT_EQ(r.Cursor(), 2u);
    EXPECT_EQ(BytesOf(target), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(target.Cursor(), 1u);

    std::string text = "old";
    SerialStream r2 = ReaderOf(bytes);
    EXPECT_FALSE(r2.ReadNarrowString(text));
    EXPECT_TRUE(text.empty());
}

TEST(SerialStream, MalformedInputFailsWithoutOverreading) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int kind;  // 0 int, 1 float, 2 bytes, 3 string
        uint64_t cursorAfter;
    };
    const Case kCases[] = {
        {"block length -1", {0xBF, 0xFF, 1, 2, 3}, 2, 2},
        {"block length -4096", {0xB0, 0x00}, 3, 2},
        {"block overruns", {0xA0, 0x04, 1, 2, 3}, 2, 2},
        {"block head cut", {0xA0}, 3, 1},
        {"empty int", {}, 0, 0},
        {"int32 cut", {0x64, 1, 2}, 0, 3},
        {"int64 cut", {0x88, 1, 2, 3, 4, 5, 6, 7}, 0, 8},
        {"int21 cut", {0x40, 1}, 0, 2},
        {"float32 cut", {0xC0, 1, 2, 3}, 1, 4},
        {"short float cut", {0xC2, 1}, 1, 2},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        testsupport::TraceCapture trace;
        // Heap copy of exactly the bytes so that ASan sees any overread.
        SerialStream r = ReaderOf(c.bytes);
        SerialStream target = ReaderOf({9});
        std::string text = "x";
        switch (c.kind) {
            case 0: EXPECT_EQ(r.ReadInt(), 0); break;
            case 1: EXPECT_EQ(r.ReadFloat(), 0.0f); break;
            case 2:
                EXPECT_FALSE(r.ReadBytes(target));
                EXPECT_EQ(BytesOf(target), std::vector<uint8_t>{9});
                break;
            default:
                EXPECT_FALSE(r.ReadNarrowString(text));
                EXPECT_TRUE(text.empty());
                break;
        }
        EXPECT_TRUE(r.IsFailed());
        EXPECT_EQ(r.Cursor(), c.cursorAfter);
        EXPECT_LE(r.Cursor(), r.Size());
        EXPECT_TRUE(trace.Contains("SerialStream::"));
    }
}

TEST(SerialStream, ReadingAWriteModeStreamFails) {
    SerialStream w;
    w.WriteInt(5);
    EXPECT_EQ(w.ReadInt(), 0);
    EXPECT_TRUE(w.IsFailed());
    EXPECT_TRUE(w.IsWriteMode());
}

TEST(SerialStream, SeekClampsInReadModeAndResizesInWriteMode) {
    SerialStream r = ReaderOf({1, 2, 3});
    EXPECT_TRUE(r.Seek(100));
    EXPECT_EQ(r.Cursor(), 3u);
    EXPECT_TRUE(r.Seek(1));
    EXPECT_EQ(r.ReadInt(), 2);

    SerialStream w;
    w.WriteInt(1);
    EXPECT_TRUE(w.Seek(4));
    EXPECT_EQ(BytesOf(w), (std::vector<uint8_t>{1, 0, 0, 0}));
    EXPECT_TRUE(w.Seek(1));
    EXPECT_EQ(BytesOf(w), std::vector<uint8_t>{1});
    // Past the largest size a stream can have: refused, bytes kept.
    EXPECT_FALSE(w.Seek(SerialStream::kMaxSize + 1));
    EXPECT_EQ(BytesOf(w), std::vector<uint8_t>{1});
}

TEST(SerialStream, MarkCutsAbandonedWritesAndRewindsReads) {
    SerialStream w;
    w.WriteInt(7);
    {
        ByteStreamMark mark(&w);
        w.WriteInt(100000);
        w.WriteFloat(2.0f);
    }
    EXPECT_EQ(BytesOf(w), std::vector<uint8_t>{7});
    {
        ByteStreamMark mark(&w);
        w.WriteInt(8);
        mark.Dismiss();
    }
    EXPECT_EQ(BytesOf(w), (std::vector<uint8_t>{7, 8}));

    SerialStream r(w);
    r.ReadInt();
    {
        ByteStreamMark mark(&r);
        EXPECT_EQ(r.ReadInt(), 8);
    }
    EXPECT_EQ(r.Cursor(), 1u);
    ByteStreamMark nullMark(nullptr);
}

TEST(SerialStream, ConstructorsCopyAndAppend) {
    SerialStream a;
    a.WriteInt(3);
    a.WriteInt(-3);
    SerialStream b;
    b.WriteInt(1);
    ASSERT_TRUE(b.Append(a));
    ASSERT_TRUE(b.Append(b));
    EXPECT_EQ(BytesOf(b), (std::vector<uint8_t>{1, 3, 0x1D, 1, 3, 0x1D}));
    SerialStream copy(b);
    EXPECT_FALSE(copy.IsWriteMode());
    EXPECT_EQ(copy.Cursor(), 0u);
    EXPECT_EQ(BytesOf(copy), BytesOf(b));
    SerialStream empty(nullptr, 0);
    EXPECT_EQ(empty.Size(), 0u);
    EXPECT_FALSE(empty.IsWriteMode());
}

TEST(SerialStream, VectorItems) {
    using tpk::mt::Vector;
    struct Case {
        const char* name;
        Vector in;
        Vector out;
        float tolerance;
    };
    const Case kCases[] = {
        {"zero", {0, 0, 0, 0}, {0, 0, 0, 1}, 0.0f},
        {"unit x", {1, 0, 0, 0}, {1, 0, 0, 1}, 1.0f / 2047.0f},
        {"long", {30, -40, 0, 0}, {30, -40, 0, 1}, 50.0f / 127.0f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        SerialStream w;
        ASSERT_TRUE(w.WriteVector3(c.in));
        EXPECT_EQ(w.Size(), 10u);
        EXPECT_EQ(w.Data()[0], 0xE0);
        EXPECT_EQ(w.Data()[1], 0x08);
        ASSERT_TRUE(w.WriteScaledVector(c.in, false));
        ASSERT_TRUE(w.WriteScaledVector(c.in, true));
        SerialStream r(w);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            Vector v{9, 9, 9, 9};
            ASSERT_TRUE(i == 0 ? r.ReadVector3(v) : r.ReadScaledVector(v, i == 2));
            // The short-float length keeps 10 mantissa bits.
            const float tol = c.tolerance + (i == 2 ? 0.1f : 0.0f);
            EXPECT_NEAR(v.x, c.out.x, tol);
            EXPECT_NEAR(v.y, c.out.y, tol);
            EXPECT_NEAR(v.z, c.out.z, tol);
            if (i == 0) {
                EXPECT_EQ(v.w, 1.0f);
            }
        }
        EXPECT_EQ(r.Cursor(), r.Size());
    }
}

TEST(SerialStream, HalfVectorBlocks) {
    SerialStream w;
    ASSERT_TRUE(w.WriteVector3Half({1.0f, -2.0f, 0.5f, 0}));
    ASSERT_TRUE(w.WriteVector4Half({1.0f, 2.0f, 3.0f, 4.0f}));
    ASSERT_TRUE(w.WriteVector4Half({1.0f, 2.0f, 3.0f, 4.0f}));
    EXPECT_EQ(w.Data()[0], 0xA0);
    EXPECT_EQ(w.Data()[1], 6);
    SerialStream r(w);
    tpk::mt::Vector v;
    ASSERT_TRUE(r.ReadVector3(v));
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.y, -2.0f);
    EXPECT_EQ(v.z, 0.5f);
    EXPECT_EQ(v.w, 1.0f);
    ASSERT_TRUE(r.ReadVector4Half(v));
    EXPECT_EQ(v.w, 4.0f);
    // An 8-byte block is too long for ReadVector3: only its head goes.
    EXPECT_FALSE(r.ReadVector3(v));
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(r.Cursor(), 2u + 6 + 2 + 8 + 2);
}

TEST(SerialStream, DirectionWord) {
    SerialStream w;
    ASSERT_TRUE(w.WriteDirection({0, 0, 10, 0}, 0.5f));
    ASSERT_TRUE(w.WriteDirection({1000, 0, 0, 0}, 0.5f));
    ASSERT_TRUE(w.WriteDirection({0, 0, 0, 0}, 0.5f));
    SerialStream r(w);
    EXPECT_EQ(r.ReadInt(), 0x1400007F);  // magnitude 20, z 127
    EXPECT_EQ(static_cast<uint32_t>(r.ReadInt()), 0xFF7F0000u);  // saturated magnitude
    EXPECT_EQ(r.ReadInt(), 0);
    r.Seek(0);
    tpk::mt::Vector v{0, 0, 0, 7};
    ASSERT_TRUE(r.ReadDirection(v, 0.5f));
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_NEAR(v.z, 10.0f, 1e-5f);
    EXPECT_EQ(v.w, 7.0f);
}

TEST(SerialStream, Transforms) {
    tpk::mt::Matrix m = {};
    // A quarter turn about Y, translated.
    m.m[0][2] = -1.0f;
    m.m[1][1] = 1.0f;
    m.m[2][0] = 1.0f;
    m.m[3][0] = 5.0f;
    m.m[3][1] = -6.0f;
    m.m[3][2] = 7.0f;
    m.m[3][3] = 1.0f;
    SerialStream w;
    ASSERT_TRUE(w.WriteTransform(0, m));
    ASSERT_TRUE(w.WriteTransform(1, m));
    EXPECT_FALSE(w.WriteTransform(2, m));
    EXPECT_EQ(w.Size(), 2u + 16 + 2 + 28);
    SerialStream r(w);
    tpk::mt::Matrix back = {};
    back.m[3][0] = 42.0f;
    ASSERT_TRUE(r.ReadTransform(0, back));
    EXPECT_EQ(back.m[3][0], 42.0f);  // mode 0 keeps the translation row
    ASSERT_TRUE(r.ReadTransform(1, back));
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) EXPECT_NEAR(back.m[row][col], m.m[row][col], 1e-6f) << row << col;
}

TEST(SerialStream, WideStringsTravelAsShiftJis) {
    const std::u16string text = u"\u30c6\u30b9\u30c8 A1";
    SerialStream w;
    ASSERT_TRUE(w.WriteString(text));
    EXPECT_EQ(w.Size(), 2u + 6 + 3);
    SerialStream r(w);
    std::u16string back;
    ASSERT_TRUE(r.ReadString(back));
    EXPECT_EQ(back, text);
}
