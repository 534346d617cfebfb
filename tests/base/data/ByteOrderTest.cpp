#include "base/data/ByteOrder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tools/datakit/common/ByteWriter.h"

namespace {

using datakit::ByteWriter;
using datakit::Endian;

constexpr tpk::FileHeaderId kTest{tpk::MakeMagic('T', 'S', 'T', 0), 0x0102};

// Header, a 32-bit word, a 64-bit word and two offsets (from their own
// position) that both name one string; then an empty string.
std::vector<uint8_t> MakeBlob(Endian endian, uint32_t version = 0x0102) {
    ByteWriter w(endian);
    w.Raw("TST", 4);  // the magic's bytes as a host-order word
    if (endian == Endian::Big) {
        std::swap(w.Bytes()[0], w.Bytes()[3]);
        std::swap(w.Bytes()[1], w.Bytes()[2]);
    }
    w.U32(version);                // 4
    w.U32(0x11223344);             // 8
    w.U64(0x0102030405060708ull);  // 12
    w.U32(28 - 20);                // 20: string at 28
    w.U32(28 - 24);                // 24: the same string
    for (char16_t c : std::u16string(u"Ab\u8000")) w.U16(c);  // 28
    w.U16(0);
    w.U16(0);  // 36: empty string
    return w.Bytes();
}

uint32_t Word(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

TEST(ByteOrder, HeaderCheckInBothOrders) {
    struct Case {
        const char* name;
        Endian endian;
        uint32_t version;
        bool wantBig;
        int result;
        bool storedNative;
        bool swap;
    };
    const Case kCases[] = {
        {"little, host wanted", Endian::Little, 0x0102, false, tpk::kHeaderNative, true, false},
        {"big, host wanted", Endian::Big, 0x0102, false, tpk::kHeaderSwap, false, true},
        {"little, big wanted", Endian::Little, 0x0102, true, tpk::kHeaderSwap, true, true},
        {"big, big wanted", Endian::Big, 0x0102, true, tpk::kHeaderNative, false, false},
        {"little, wrong version", Endian::Little, 0x0103, false, tpk::kHeaderInvalid, false, false},
        {"big, wrong version", Endian::Big, 0x0103, false, tpk::kHeaderInvalid, false, false},
        {"big, version swapped", Endian::Big, 0x02010000, false, tpk::kHeaderInvalid, false, false},
    };
    static_assert(!tpk::kHostBigEndian, "cases are written for a little-endian host");
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        auto blob = MakeBlob(c.endian, c.version);
        const auto before = blob;
        tpk::ByteSwapContext context;
        context.SetState(true, true);
        EXPECT_EQ(c.result, tpk::CheckFileHeader(context, kTest, blob.data(), blob.size(), c.wantBig));
        EXPECT_EQ(c.storedNative, context.IsStoredNative());
        EXPECT_EQ(c.swap, context.IsSwapping());
        EXPECT_EQ(before, blob);
    }
}

TEST(ByteOrder, HeaderCheckRejectsWrongMagicAndShortBlob) {
    auto blob = MakeBlob(Endian::Little);
    tpk::ByteSwapContext context;
    EXPECT_EQ(tpk::kHeaderInvalid, tpk::CheckFileHeader(context, kTest, blob.data(), 7));
    EXPECT_EQ(tpk::kHeaderInvalid, tpk::CheckFileHeader(context, kTest, nullptr, 0));
    blob[1] = 'X';
    EXPECT_EQ(tpk::kHeaderInvalid, tpk::CheckFileHeader(context, kTest, blob.data(), blob.size()));
}

// Walks the test blob as a converter would.
void Convert(std::vector<uint8_t>& blob, tpk::ByteSwapContext& context) {
    uint8_t* b = blob.data();
    context.Swap32(b);
    context.Swap32(b + 4);
    context.Swap32(b + 8);
    context.Swap64(b + 12);
    for (size_t at : {20u, 24u}) {
        const uint32_t offset = context.Swap32(b + at);
        context.SwapString(b + at + offset);
    }
    context.SwapString(b + 36);
}

TEST(ByteOrder, SwappedBlobConvertsToItsNativeTwin) {
    const auto little = MakeBlob(Endian::Little);
    auto big = MakeBlob(Endian::Big);
    ASSERT_NE(little, big);
    tpk::ByteSwapContext context;
    ASSERT_EQ(tpk::kHeaderSwap, tpk::CheckFileHeader(context, kTest, big.data(), big.size()));
    Convert(big, context);
    // The shared string was swapped once; swapping twice would restore it.
    EXPECT_EQ(little, big);
    // A second run finds host order and touches nothing.
    EXPECT_EQ(tpk::kHeaderNative, tpk::CheckFileHeader(context, kTest, big.data(), big.size()));
    Convert(big, context);
    EXPECT_EQ(little, big);
}

TEST(ByteOrder, WordsReadInHostOrderWhetherOrNotWritten) {
    auto big = MakeBlob(Endian::Big);
    tpk::ByteSwapContext context;
    context.SetState(false, false);
    EXPECT_EQ(0x11223344u, context.Swap32(big.data() + 8));
    EXPECT_EQ(0x0102030405060708ull, context.Swap64(big.data() + 12));
    EXPECT_EQ(0x44332211u, Word(big, 8));
    context.SetState(false, true);
    EXPECT_EQ(0x11223344u, context.Swap32(big.data() + 8));
    EXPECT_EQ(0x11223344u, Word(big, 8));
    EXPECT_EQ(0x0102030405060708ull, context.Swap64(big.data() + 12));
    EXPECT_EQ(0x05060708u, Word(big, 12));
}

TEST(ByteOrder, StringSwapStopsAtZeroAndAtLimit) {
    std::vector<uint8_t> text = {0, 'a', 0, 0, 0, 'b'};
    tpk::ByteSwapContext context;
    context.SetState(false, true);
    context.SwapString(text.data());
    EXPECT_EQ((std::vector<uint8_t>{'a', 0, 0, 0, 0, 'b'}), text);

    std::vector<uint8_t> unterminated = {0, 'a', 0, 'b', 0, 'c'};
    context.SwapString(unterminated.data(), 2);
    EXPECT_EQ((std::vector<uint8_t>{'a', 0, 'b', 0, 0, 'c'}), unterminated);

    std::vector<uint8_t> untouched = {0, 'a', 0, 0};
    context.SetState(false, false);
    context.SwapString(untouched.data());
    EXPECT_EQ((std::vector<uint8_t>{0, 'a', 0, 0}), untouched);
}

std::vector<uint8_t> MakeSsaEntry(Endian endian, int32_t nameOffset) {
    ByteWriter w(endian);
    w.I32(nameOffset);
    w.U32(2);
    w.U32(3);
    w.U32(0xAAAAAAAA);  // not converted
    w.U64(0x1000000000000005ull);
    w.U64(0xBBBBBBBBBBBBBBBBull);  // not converted
    w.U16(u'N');
    w.U16(0);
    return w.Bytes();
}

TEST(ByteOrder, SsaEntryConvertsItsWordsAndName) {
    const auto little = MakeSsaEntry(Endian::Little, 32);
    auto big = MakeSsaEntry(Endian::Big, 32);
    // Only words 0, 4, 8 and 16 are the entry's converted words.
    std::memcpy(big.data() + 12, little.data() + 12, 4);
    std::memcpy(big.data() + 24, little.data() + 24, 8);
    tpk::ByteSwapContext context;
    context.SetState(false, true);
    EXPECT_TRUE(tpk::SwapSsaEntry(big.data(), context, big.data(), big.data() + big.size()));
    EXPECT_EQ(little, big);
}

TEST(ByteOrder, SsaEntryNameOutsideBlobIsLeftAlone) {
    for (int32_t offset : {36, -4, 0x7FFFFFFF}) {
        SCOPED_TRACE(offset);
        auto big = MakeSsaEntry(Endian::Big, offset);
        tpk::ByteSwapContext context;
        context.SetState(false, true);
        EXPECT_FALSE(tpk::SwapSsaEntry(big.data(), context, big.data(), big.data() + big.size()));
        EXPECT_EQ(offset, static_cast<int32_t>(Word(big, 0)));
        EXPECT_EQ(0, big[32]);
        EXPECT_EQ('N', big[33]);
    }
}

}  // namespace
