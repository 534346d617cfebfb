/*
 * Writes effect documents from small specs, parses them and compares the resulting description
 * with the spec. A description keeps its blobs in one flat list, and each pass holds six indices
 * into it, one per stage, with -1 for a stage without a blob. The blobs point into the parsed
 * bytes, so the buffer must stay alive as long as they are used. The last test turns to damaged
 * input, which must leave nothing of an earlier parse.
 */
#include "graphics/render/EffectDescription.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tools/datakit/effectdoc/EffectDocWriter.h"

using xgl::ren::EffectDescription;

namespace {

// Blob bytes the parser only points at: four words naming their pass and stage.
std::vector<uint8_t> Marker(uint8_t technique, uint8_t stage) {
    // Technique 3 at stage 4 gives 3 * 16 + 4 = 52 in all 16 bytes. The values stay distinct for
    // techniques up to 15 and stages up to 15, beyond which they would repeat.
    return std::vector<uint8_t>(16, static_cast<uint8_t>(technique * 16 + stage));
}

// Five techniques of one pass each, with a blob at stages 0 and 4 only. The counter t must follow
// the order of the names, as the tests work out the expected blob bytes from it.
datakit::EffectDocSpec UtilityEffect() {
    datakit::EffectDocSpec spec;
    const char16_t* names[] = {u"utility_barlight", u"utility_basic_light_accumulate", u"utility_combine_gbuffer",
                               u"utility_dummy", u"utility_spotlight"};
    uint8_t t = 0;
    for (const char16_t* name : names) {
        datakit::EffectPassSpec pass;
        pass.stages[0] = Marker(t, 0);
        pass.stages[4] = Marker(t, 4);
        spec.techniques.push_back({name, {pass}});
        ++t;
    }
    return spec;
}

// Blobs are numbered in the order of techniques and, within a pass, of stages. Technique 2
// therefore owns blobs 4 and 5, whose first bytes are 32 and 36.
TEST(EffectDescriptionTest, UtilityEffectGivesTwoBlobsPerTechniqueInOrder) {
    auto bytes = datakit::WriteEffectDoc(UtilityEffect(), datakit::Endian::Little);
    EffectDescription d;
    ASSERT_TRUE(d.Parse(bytes.data(), bytes.size()));
    ASSERT_EQ(d.techniques.Count(), 5u);
    ASSERT_EQ(d.blobs.Count(), 10u);
    EXPECT_EQ(d.techniques[1].name, "utility_basic_light_accumulate");
    for (int t = 0; t < 5; ++t) {
        SCOPED_TRACE(t);
        const auto& pass = d.techniques[t].passes[0];
        EXPECT_EQ(pass.name, "0");
        EXPECT_EQ(pass.blobs[0], 2 * t);
        EXPECT_EQ(pass.blobs[1], -1);
        EXPECT_EQ(pass.blobs[2], -1);
        EXPECT_EQ(pass.blobs[3], -1);
        EXPECT_EQ(pass.blobs[4], 2 * t + 1);
        const auto& vs = d.blobs[2 * t];
        EXPECT_EQ(vs.type, 0);
        ASSERT_EQ(vs.size, 16u);
        // Both ends of the blob must lie within the source buffer, which shows that the parser
        // refers to the bytes there and makes no copy.
        EXPECT_GE(vs.bytes, bytes.data());
        EXPECT_LE(vs.bytes + vs.size, bytes.data() + bytes.size());
        EXPECT_EQ(vs.bytes[0], t * 16);
        EXPECT_EQ(d.blobs[2 * t + 1].type, 4);
        EXPECT_EQ(d.blobs[2 * t + 1].bytes[0], t * 16 + 4);
    }
}

// The spec gives passes no names, so the parser makes them from the position. The three passes
// have equal shader bytes, yet each keeps its own blob: pass 2 refers to blob 2.
TEST(EffectDescriptionTest, PassesAreNamedByTheirIndex) {
    datakit::EffectDocSpec spec;
    datakit::EffectPassSpec pass;
    pass.stages[0] = Marker(0, 0);
    spec.techniques.push_back({u"Deferred", {pass, pass, pass}});
    auto bytes = datakit::WriteEffectDoc(spec, datakit::Endian::Little);
    EffectDescription d;
    ASSERT_TRUE(d.Parse(bytes.data(), bytes.size()));
    ASSERT_EQ(d.techniques.Count(), 1u);
    ASSERT_EQ(d.techniques[0].passes.Count(), 3u);
    for (int p = 0; p < 3; ++p) EXPECT_EQ(d.techniques[0].passes[p].name, std::to_string(p));
    EXPECT_EQ(d.techniques[0].passes[2].blobs[0], 2);
}

TEST(EffectDescriptionTest, EitherByteOrderParsesToTheSameDescription) {
    auto spec = UtilityEffect();
    spec.instancing.push_back({u"float", 1, 4, u"world", u"WORLD"});
    auto little = datakit::WriteEffectDoc(spec, datakit::Endian::Little);
    auto big = datakit::WriteEffectDoc(spec, datakit::Endian::Big);
    // Makes sure that two different inputs are compared; otherwise the test would pass without any
    // byte order being handled.
    ASSERT_NE(little, big);
    EffectDescription a, b;
    ASSERT_TRUE(a.Parse(little.data(), little.size()));
    ASSERT_TRUE(b.Parse(big.data(), big.size()));
    ASSERT_EQ(a.blobs.Count(), b.blobs.Count());
    for (size_t i = 0; i < a.blobs.Count(); ++i) {
        EXPECT_EQ(a.blobs[i].type, b.blobs[i].type);
        ASSERT_EQ(a.blobs[i].size, b.blobs[i].size);
        // The contents are compared and not the pointers, since each description points into its
        // own buffer.
        EXPECT_EQ(0, std::memcmp(a.blobs[i].bytes, b.blobs[i].bytes, a.blobs[i].size));
    }
    ASSERT_EQ(a.techniques.Count(), b.techniques.Count());
    for (size_t t = 0; t < a.techniques.Count(); ++t) {
        EXPECT_EQ(a.techniques[t].name, b.techniques[t].name);
        // All six stage slots are compared, so the -1 of the empty stages must agree too.
        for (int k = 0; k < 6; ++k) EXPECT_EQ(a.techniques[t].passes[0].blobs[k], b.techniques[t].passes[0].blobs[k]);
    }
    ASSERT_EQ(b.instancingInfos.Count(), 1u);
    EXPECT_EQ(b.instancingInfos[0].kind, 1);
    EXPECT_EQ(b.instancingInfos[0].second, 4);
    EXPECT_EQ(b.instancingInfos[0].secondName, "WORLD");
}

// The kind carries over from one entry to the next and starts at 0. The first half therefore gets
// 0, the float sets 1, the second half keeps that 1, and the int brings it back to 0.
TEST(EffectDescriptionTest, UnknownInstancingTypeKeepsThePreviousKind) {
    datakit::EffectDocSpec spec;
    spec.instancing = {{u"half", 1, 1, u"a", u""},
                       {u"float", 1, 4, u"b", u""},
                       {u"half", 1, 4, u"c", u""},
                       {u"int", 1, 1, u"d", u""},
                       {u"uint", 1, 1, u"e", u""}};
    auto bytes = datakit::WriteEffectDoc(spec, datakit::Endian::Little);
    EffectDescription d;
    ASSERT_TRUE(d.Parse(bytes.data(), bytes.size()));
    // A document with instancing entries and no techniques is still valid.
    EXPECT_EQ(d.techniques.Count(), 0u);
    ASSERT_EQ(d.instancingInfos.Count(), 5u);
    const int32_t kinds[] = {0, 1, 1, 0, 0};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(d.instancingInfos[i].kind, kinds[i]) << i;
    EXPECT_EQ(d.instancingInfos[2].name, "c");
}

// The description is filled by a good document first, so a failed parse has to clear it and not
// merely leave it alone.
TEST(EffectDescriptionTest, ADocumentThatIsNoParameterFileLeavesItEmpty) {
    auto bytes = datakit::WriteEffectDoc(UtilityEffect(), datakit::Endian::Little);
    EffectDescription d;
    ASSERT_TRUE(d.Parse(bytes.data(), bytes.size()));
    struct Case {
        const char* name;
        size_t offset;
        uint8_t value;
        size_t size;
    };
    // The first two cases change one byte and pass the full size; the last passes only the first
    // 40 bytes.
    const Case kCases[] = {{"wrong magic", 0, 'X', bytes.size()},
                           {"wrong version", 4, 0x03, bytes.size()},
                           {"truncated", 0, 'T', 40}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // A fresh document for each case keeps the damage of one from carrying over into the next.
        auto damaged = datakit::WriteEffectDoc(UtilityEffect(), datakit::Endian::Little);
        damaged[c.offset] = c.value;
        testsupport::TraceCapture trace;
        EXPECT_FALSE(d.Parse(damaged.data(), c.size));
        EXPECT_TRUE(trace.Contains("invalid TPO data"));
        EXPECT_EQ(d.techniques.Count(), 0u);
        EXPECT_EQ(d.blobs.Count(), 0u);
    }
}

}  // namespace
