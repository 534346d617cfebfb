#include "base/data/AnimationBundle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tools/datakit/mab/MabWriter.h"

namespace {

// Header 36, group table 2 x 8 at 36, items of group 0 at 52 (3 x 32), chain
// table at 148, list K at 164 (2 x 16), list L at 196 (2 x 20), list M of the
// first L element at 236 (1 x 20), of the second at 256 (2 x 20).
datakit::MabSpec SampleSpec(datakit::Endian endian, uint8_t flags) {
    datakit::MabSpec spec;
    spec.endian = endian;
    spec.value = 0x01020304;
    spec.flags = flags;
    spec.groups = {
        {7,
         {{u"root", 0, {0x100, 0x104, 0xA0B0C0D0, 0x11223344, 0x55667788, 0x10C}},
          {u"arm", 2, {0x110, 0x114, 0x118, 0x11C, 0x99AABBCC, 0x120}},
          {u"root", 1, {0x124, 0x128, 0x12C, 0xDDEEFF00, 0x13579BDF, 0x130}}}},
        {9, {}},
    };
    datakit::MabChainSpec chain;
    chain.word8 = 0x200;
    chain.listK = {{0x210, 0x3F800000, 0x12345678, 0x214}, {0x218, 0x40000000, 0x9ABCDEF0, 0x21C}};
    chain.listL = {{0x220, 0xCAFEBABE, 0x224, 0xBEEF, {{1, 2, 3, 4, 5}}},
                   {0x228, 0xDEADBEEF, 0x22C, 0x1234, {{6, 7, 8, 9, 10}, {11, 12, 13, 14, 15}}}};
    spec.chains = {chain};
    spec.floats = {1.5f, -2.0f, 3.25f, 4.0f, 5.0f, 6.0f, 7.0f, 8.5f};
    spec.shorts = {0x1234, 0xABCD};
    return spec;
}

uint32_t Word(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
}

bool Prepare(std::vector<uint8_t>& b) { return mab::SwapEndian(b.data(), b.size()); }

}  // namespace

TEST(AnimationBundle, SwappedCopyPreparesToIdenticalBytes) {
    for (uint8_t flags : {0x00, 0x01, 0x02, 0x03}) {
        SCOPED_TRACE(flags);
        auto little = datakit::WriteMab(SampleSpec(datakit::Endian::Little, flags));
        auto big = datakit::WriteMab(SampleSpec(datakit::Endian::Big, flags));
        ASSERT_EQ(little.size(), big.size());
        ASSERT_TRUE(Prepare(little));
        ASSERT_TRUE(Prepare(big));
        EXPECT_EQ(little[8], flags | mab::kFlagPrepared);
        // Left as stored: without bit 1 the float block holds 2 elements of
        // 3 values, so its last two values; without bit 0 the 16-bit block.
        std::vector<std::pair<size_t, size_t>> keptAsStored;
        if (!(flags & mab::kFlagFourFloats)) keptAsStored.emplace_back(Word(little, 28) + 24, 8);
        if (!(flags & mab::kFlagShortBlock)) keptAsStored.emplace_back(Word(little, 32), 4);
        for (const auto& [at, size] : keptAsStored) {
            EXPECT_NE(std::memcmp(&big[at], &little[at], size), 0);
            std::memcpy(&big[at], &little[at], size);
        }
        EXPECT_EQ(big, little);
    }
}

TEST(AnimationBundle, RewritesOffsetsFromTheirRecordAndKeepsTheRest) {
    auto blob = datakit::WriteMab(SampleSpec(datakit::Endian::Little, 0x03));
    const auto stored = blob;
    ASSERT_TRUE(Prepare(blob));
    struct Case {
        const char* name;
        size_t at;
        int64_t delta;  // prepared = stored - delta (0: kept)
    };
    const Case kCases[] = {
        {"header value", 4, 0},
        {"header group table", 20, 0},
        {"header float block", 28, 0},
        {"group items", 36 + 4, 36},
        {"empty group items", 44 + 4, 44},
        {"type-0 name", 52, 52},
        {"type-0 word 4", 56, 52},
        {"type-0 type", 60, 0},
        {"type-0 word 12", 64, 52},
        {"type-0 word 16 plain", 68, 0},
        {"type-0 word 20 unconverted", 72, 0},
        {"type-0 word 24", 76, 0},
        {"type-0 word 28", 80, 52},
        {"type-2 word 16", 84 + 16, 84},
        {"type-2 word 20", 84 + 20, 84},
        {"type-2 word 24", 84 + 24, 0},
        {"type-1 word 16", 116 + 16, 116},
        {"type-1 word 20", 116 + 20, 0},
        {"chain list K", 148, 148},
        {"chain list L", 152, 148},
        {"chain word 8", 156, 148},
        {"K word 0", 164, 164},
        {"K float", 168, 0},
        {"K word 12", 180 + 12, 180},
        {"L word 0", 196, 196},
        {"L word 4", 200, 0},
        {"L list M", 204, 196},
        {"L word 16", 216 + 16, 216},
        {"M word", 256 + 4, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Word(blob, c.at), static_cast<uint32_t>(Word(stored, c.at) - c.delta));
    }
    EXPECT_EQ(std::memcmp(&blob[12], &stored[12], 8), 0);  // counts kept
}

TEST(AnimationBundle, PreparedBlobIsNotPreparedTwice) {
    for (auto endian : {datakit::Endian::Little, datakit::Endian::Big}) {
        auto blob = datakit::WriteMab(SampleSpec(endian, 0x01));
        ASSERT_TRUE(Prepare(blob));
        EXPECT_TRUE(mab::IsPrepared(blob.data(), blob.size()));
        const auto once = blob;
        EXPECT_TRUE(Prepare(blob));
        EXPECT_EQ(blob, once);
    }
}

TEST(AnimationBundle, FindItemReturnsTheFirstMatch) {
    auto blob = datakit::WriteMab(SampleSpec(datakit::Endian::Big, 0));
    ASSERT_TRUE(Prepare(blob));
    const auto* groups = reinterpret_cast<const mab::MabGroup*>(blob.data() + Word(blob, 20));
    const auto* root = mab::FindItem(&groups[0], u"root");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(root) - blob.data(), 52);
    EXPECT_EQ(root->type, 0u);
    const auto* arm = mab::FindItem(&groups[0], u"arm");
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(arm->type, 2u);
    EXPECT_EQ(mab::FindItem(&groups[0], u"ar"), nullptr);
    EXPECT_EQ(mab::FindItem(&groups[0], u"arms"), nullptr);
    EXPECT_EQ(mab::FindItem(&groups[1], u"root"), nullptr);
}

TEST(AnimationBundle, DamagedBlobsAreRefusedAndLeftUntouched) {
    const auto good = datakit::WriteMab(SampleSpec(datakit::Endian::Little, 0x03));
    struct Case {
        const char* name;
        size_t at;
        uint32_t value;
        size_t size;
    };
    const Case kCases[] = {
        {"bad magic", 0, 0x0042414E, good.size()},
        {"too short", 0, 0x0042414D, 20},
        {"group table outside", 20, 0x7FFFFFF0, good.size()},
        {"negative group table", 20, 0xFFFFFFF0, good.size()},
        {"items outside", 36 + 4, static_cast<uint32_t>(good.size() - 40), good.size()},
        {"name without end", 84, static_cast<uint32_t>(good.size() - 1), good.size()},
        {"list M outside", 204, 0x40000000, good.size()},
        {"float block outside", 28, static_cast<uint32_t>(good.size() - 8), good.size()},
        {"cut before names", 0, 0x0042414D, 300},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> blob(good.begin(), good.begin() + c.size);
        std::memcpy(&blob[c.at], &c.value, 4);
        const auto before = blob;
        testsupport::TraceCapture trace;
        EXPECT_FALSE(Prepare(blob));
        EXPECT_EQ(blob, before);
        EXPECT_TRUE(trace.Contains("mab::SwapEndian("));
    }
}
