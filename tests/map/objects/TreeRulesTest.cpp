// The rules of trees and props: the weighted pick (its draw boundaries and
// its end when rounding carries the draw past the total), tree parameters
// that depend only on the seed and the rule document, documents that give
// no tree, the prop jitter, detail distances, tint and hittable flag, and the
// push a hit gives a tree.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "base/math/Random.h"
#include "map/objects/MapObject_AnyObject.h"
#include "map/objects/MapObject_Tree.h"
#include "map/objects/TreeParams.h"
#include "map/resource/MapVariationTables.h"
#include "tests/support/TestSupport.h"
#include "tools/datakit/map/RuleDocWriter.h"

namespace tree_rules_test {

using datakit::TpoNode;
using tpk::mt::Vector;

// A parameter document that keeps its blob.
struct Doc {
    // The members are set up in declaration order, so the bytes are already in blob when the body
    // hands their address to Attach. Attaching to the parameter instead would use a vector that
    // has just been moved from.
    explicit Doc(std::vector<uint8_t> bytes) : blob(std::move(bytes)) { EXPECT_TRUE(doc.Attach(blob.data(), blob.size())); }
    std::vector<uint8_t> blob;
    tpk::TpoDocument doc;
};

// Wraps one node under the key "list", which the pick tests then look up. The Doc is built
// directly in the caller's variable, so the attached address still belongs to the blob it was
// taken from.
Doc ListDoc(const TpoNode& list) {
    datakit::TpoWriter writer;
    writer.Add(u"list", list);
    return Doc(writer.Write(datakit::Endian::Little));
}

// The base specification that the tests below use as it stands or spoil in one place. It has two
// trunks, so seeds can differ in their pick, but a single stump, sound and billboard, so those can
// be checked by name for whichever seed is used.
datakit::TreeRuleSpec Pine() {
    datakit::TreeRuleSpec spec;
    spec.trunks = {{1.0f, {u"pine_a"}}, {2.0f, {u"pine_b"}}};
    spec.stumps = {{1.0f, {u"pine_stump"}}};
    spec.stumpDistance = 200.0f;
    spec.nearDistance = 10.0f;
    spec.farDistance = 300.0f;
    spec.fallSound = u"tree_fall";
    spec.billboards = {{u"pine_card", 3}};
    spec.swayFirst = {0.5f, 0.25f};
    spec.swayThird = {1.0f, 2.0f};
    spec.swayDegrees = 90.0f;
    spec.crown = {3.0f, 1.0f};
    spec.tints = {{1.0f, {255.0f, 128.0f, 0.0f}}, {1.0f, {0.0f, 255.0f, 0.0f}}};
    return spec;
}

TEST(TreeRulesTest, PickWeightedWalksTheChoicesByWeight) {
    const Doc doc = ListDoc(datakit::WeightedList({{1.0f, {TpoNode::Int(10)}}, {1.0f, {TpoNode::Int(20)}}}));
    const tpk::TpoValue* list = doc.doc.FindValue(u"list");
    struct Case {
        const char* name;
        float d;
        int32_t want;
    };
    // With two weights of 1 the total is 2. A draw of exactly 1 still belongs to the first choice,
    // so a share includes its upper end. A draw of 2.5 runs off the list and gets the last choice,
    // not null.
    const Case kCases[] = {{"d 0", 0.0f, 10},        {"d 0.98", 0.98f, 10},   {"d 1.02", 1.02f, 20},
                           {"d 1.998", 1.998f, 20},  {"d exactly 1", 1.0f, 10}, {"past the total", 2.5f, 20}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const tpk::TpoValue* pick = map::PickWeightedByDraw(list, c.d);
        ASSERT_NE(pick, nullptr);
        EXPECT_EQ(pick->GetInt(), c.want);
    }
    // A weight of 2 with two choices: four shares.
    const Doc two = ListDoc(datakit::WeightedList({{2.0f, {TpoNode::Int(1), TpoNode::Int(2)}}, {1.0f, {TpoNode::Int(3)}}}));
    // The weight counts for each choice of its group, not for the group as a whole: 1 holds the
    // draws up to 2, 2 those up to 4, and 3 the last share up to 5. If the weight were split
    // between the two, 2.5 would already give 3.
    EXPECT_EQ(map::PickWeightedByDraw(two.doc.FindValue(u"list"), 2.5f)->GetInt(), 2);
    EXPECT_EQ(map::PickWeightedByDraw(two.doc.FindValue(u"list"), 4.5f)->GetInt(), 3);
}

TEST(TreeRulesTest, ListsWithoutChoicesOrWeightPickNothing) {
    struct Case {
        const char* name;
        TpoNode list;
    };
    // Four ways to end up with nothing to draw from: no groups, a total weight of 0, a weight with
    // no choice to carry it, and a value that is not a list. Each must give null and a trace.
    const Case kCases[] = {{"empty", TpoNode::Array({})},
                           {"weightless", datakit::WeightedList({{0.0f, {TpoNode::Int(1)}}})},
                           {"no choices", datakit::WeightedList({{1.0f, {}}})},
                           {"no array", TpoNode::Int(4)}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Doc doc = ListDoc(c.list);
        testsupport::TraceCapture trace;
        uint64_t state = 5;
        EXPECT_EQ(map::PickWeighted(doc.doc.FindValue(u"list"), state), nullptr);
        EXPECT_TRUE(trace.Contains("PickWeighted"));
    }
}

TEST(TreeRulesTest, ATreeDependsOnlyOnItsSeedAndRules) {
    map::MapVariationTables tables;
    tables.Generate();
    const Doc doc(datakit::TreeRules(Pine()).Write());
    // Each call starts from a fresh state and shares the document and the angle table, so a
    // difference between two results can come only from the seed.
    auto make = [&](uint32_t seed) {
        map::TreeParams p;
        uint64_t state = map::MapObject_Tree::SeedState(seed);
        EXPECT_TRUE(map::GenerateTreeParams(doc.doc, state, tables.Angles().data(), tables.Angles().size(), p));
        return p;
    };
    const map::TreeParams a = make(1), again = make(1), b = make(2);
    EXPECT_EQ(std::u16string(a.trunk), std::u16string(again.trunk));
    EXPECT_EQ(a.yaw, again.yaw);
    EXPECT_EQ(a.swayChecksum, again.swayChecksum);
    EXPECT_EQ(std::memcmp(&a.sway, &again.sway, sizeof(a.sway)), 0);
    EXPECT_TRUE(a.yaw != b.yaw || a.swayChecksum != b.swayChecksum) << "seeds 1 and 2 make different trees";
    EXPECT_NE(a.swayChecksum, b.swayChecksum);

    // The yaw is the unit draw of the step after the trunk pick, which steps
    // the first draw's 31-bit value once.
    // The yaw is the unit draw of the step after the trunk and stump picks,
    // which each step the first draw's 31-bit value once.
    uint64_t s = 1;
    tpk::mt::RandomStep(s);
    // Scales the upper 32 bits to 31 bits: 0x80000000 becomes 0x3FFFFFFF, and the largest value
    // becomes 0x7FFFFFFE. The result is the state of a second chain, which the picks and the yaw
    // then step.
    uint64_t first = static_cast<uint64_t>(((s >> 32) * 0x7FFFFFFFull) >> 32);
    tpk::mt::RandomStep(first);
    tpk::mt::RandomStep(first);
    // The third step of the second chain, as a fraction of a full turn in radians.
    EXPECT_FLOAT_EQ(a.yaw, tpk::mt::RandomUnitOf(tpk::mt::RandomStep(first)) * 6.2831855f);

    EXPECT_EQ(std::u16string(a.stump), u"pine_stump");
    EXPECT_EQ(std::u16string(a.fallSound), u"tree_fall");
    EXPECT_EQ(std::u16string(a.billboardTexture), u"pine_card");
    EXPECT_EQ(a.billboardIndex, 3);
    EXPECT_FLOAT_EQ(a.stumpDistance, 200.0f);
    EXPECT_FLOAT_EQ(a.farDistance, 300.0f);
    EXPECT_FLOAT_EQ(a.TrunkHeight(), 8.0f);
    // The crown pair {3, 1} is a base and a span, so the width lies from 3 up to but not including
    // 4.
    EXPECT_GE(a.sway.crownWidth, 3.0f);
    EXPECT_LT(a.sway.crownWidth, 4.0f);
    for (int e = 0; e < 4; ++e) {
        // The pair {1, 2} shows that the second number is a span and not an upper bound: values
        // reach up to 3, not 2.
        EXPECT_GE(a.sway.entries[e][2], 1.0f);
        EXPECT_LT(a.sway.entries[e][2], 3.0f);
        // A quarter turn of the record's angle.
        const float angle = tables.Angles()[static_cast<uint32_t>(a.sway.random) % 512].angles[4 * e];
        EXPECT_FLOAT_EQ(a.sway.entries[e][1], angle * 90.0f * 0.0027777778f);
    }
    // Both tints weigh the same, so either may come up. Components are divided by 255: 128 becomes
    // about 0.502, which is compared with a tolerance, while 0 and 255 come out exact.
    const bool orange = a.tint[0] == 1.0f && std::fabs(a.tint[1] - 128.0f / 255.0f) < 1e-6f && a.tint[2] == 0.0f;
    const bool green = a.tint[0] == 0.0f && a.tint[1] == 1.0f && a.tint[2] == 0.0f;
    EXPECT_TRUE(orange || green);
    EXPECT_EQ(a.tint[3], 1.0f);
}

TEST(TreeRulesTest, DocumentsThatGiveNoTreeAreRefused) {
    datakit::TreeRuleSpec weightless = Pine();
    weightless.trunks = {{0.0f, {u"pine_a"}}};
    datakit::RuleDoc pastStrings = datakit::TreeRules(Pine());
    // The trunk pick itself succeeds here, since the weight is 1; what fails is the lookup of name
    // 40 in a string list that holds just the few names of Pine().
    pastStrings.rules[0].elements[0] = datakit::WeightedList({{1.0f, {TpoNode::Int(40)}}});
    datakit::TpoWriter noRules;
    noRules.Add(u"strings", TpoNode::Array({TpoNode::String(u"pine_a")}));
    struct Case {
        const char* name;
        std::vector<uint8_t> blob;
        const char* trace;
    };
    const Case kCases[] = {{"weightless trunks", datakit::TreeRules(weightless).Write(), "PickWeighted"},
                           {"a name past the strings", pastStrings.Write(), "RuleString"},
                           {"no rules", noRules.Write(datakit::Endian::Little), "no rules or strings"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Doc doc(c.blob);
        testsupport::TraceCapture trace;
        map::TreeParams p;
        uint64_t state = 1;
        // No angle table is passed, so these documents have to be refused before the sway would
        // need one.
        EXPECT_FALSE(map::GenerateTreeParams(doc.doc, state, nullptr, 0, p));
        EXPECT_TRUE(trace.Contains(c.trace));
    }
}

TEST(TreeRulesTest, PropsJitterSymmetricallyAndReadTheirPositions) {
    datakit::PropRuleSpec spec;
    spec.models = {{1.0f, {u"bush"}}};
    spec.positionJitter = {1.0f, 0.0f, 0.0f};
    const Doc jitter(datakit::PropRules(spec).Write());
    // Each starts at the opposite end of the range, so the first offset replaces both.
    float lowest = 1.0f, highest = -1.0f;
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        map::PropParams p;
        uint64_t state = seed;
        ASSERT_TRUE(map::GeneratePropParams(jitter.doc, state, p));
        ASSERT_GE(p.offset[0], -1.0f);
        ASSERT_LT(p.offset[0], 1.0f);
        ASSERT_EQ(p.offset[1], 0.0f);
        ASSERT_EQ(p.offset[2], 0.0f);
        lowest = std::min(lowest, p.offset[0]);
        highest = std::max(highest, p.offset[0]);
    }
    // Values near both ends show that the jitter is signed; a draw from 0 to 1 would never get
    // below 0. With 200 even draws over a width of 2, missing the lowest tenth would have a chance
    // of about 0.9^200, below one in a billion.
    EXPECT_LT(lowest, -0.8f);
    EXPECT_GT(highest, 0.8f);

    map::PropParams plain;
    uint64_t state = 3;
    ASSERT_TRUE(map::GeneratePropParams(jitter.doc, state, plain));
    EXPECT_EQ(plain.lodDistances[0], -1.0f) << "without rules[9] no detail level is ever chosen";
    EXPECT_EQ(plain.lodDistances[1], -1.0f);
    EXPECT_EQ(plain.hittable, 0) << "rules[11] 0";
    EXPECT_EQ(plain.hasTint, 0);
    EXPECT_EQ(std::u16string(plain.model), u"bush");

    spec.lodDistances = {400.0f, 1600.0f};
    spec.drawDistance = 90.0f;
    spec.hittable = 1;
    spec.tints = {{255.0f, 51.0f, 0.0f, 200.0f}};
    // Dividing by the factor cancels the one applied on reading, which leaves a turn of 0.5
    // radians whatever the factor is.
    spec.rotation = {0.0f, 0.5f / map::kPropRotationFactor, 0.0f};
    const Doc full(datakit::PropRules(spec).Write());
    map::PropParams p;
    // The state was handed to the call above, which may have moved it on, so it is set again.
    state = 3;
    ASSERT_TRUE(map::GeneratePropParams(full.doc, state, p));
    EXPECT_EQ(p.lodDistances[0], 400.0f);
    EXPECT_EQ(p.lodDistances[1], 1600.0f);
    EXPECT_EQ(p.drawDistance, 90.0f);
    EXPECT_EQ(p.hittable, 1);
    EXPECT_EQ(p.hasTint, 1);
    // 51 / 255 is 0.2, so the colour is scaled while the alpha next to it is not.
    EXPECT_FLOAT_EQ(p.tint[1], 0.2f);
    EXPECT_EQ(p.tint[3], 200.0f) << "alpha stays as read";
    // Half a radian about y.
    EXPECT_NEAR(p.rotation.y, std::sin(0.25f), 1e-5f);
    EXPECT_NEAR(p.rotation.w, std::cos(0.25f), 1e-5f);
}

TEST(TreeRulesTest, AHitPushesATreeWithinItsLimits) {
    const Vector foot{10.0f, 0.0f, 5.0f, 1.0f};
    struct Case {
        const char* name;
        Vector position;
        Vector direction;
        float radius;
        float maxLinear;  // after scaling
        float maxAngular;
    };
    // A radius of 0 is a direct hit, a larger one a blast with higher limits. The weak hit stays
    // below the cut, so 0.01 is merely scaled by 5 to 0.05. The two cases with a zero direction
    // are there for the normalising, which must not divide by a zero length.
    const Case kCases[] = {
        {"a strong direct hit", {12.0f, 1.0f, 5.0f, 1.0f}, {0.0f, 0.0f, 300.0f, 0.0f}, 0.0f, 1.0f, 0.75f},
        {"a weak direct hit", {10.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.01f, 0.0f}, 0.0f, 0.05f, 0.75f},
        {"a blast beside it", {8.0f, 0.0f, 5.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 0.0f}, 50.0f, 25.0f, 15.0f},
        {"zero vectors", {10.0f, 1.0f, 5.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f},
        {"a blast at the tree with no direction", {10.0f, 1.0f, 5.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, 3.0f, 25.0f, 15.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        DamageInfo damage;
        damage.position = c.position;
        damage.direction = c.direction;
        damage.radius = c.radius;
        Vector lin, ang;
        map::MapObject_Tree::HitResponse(foot, damage, lin, ang);
        for (float v : {lin.x, lin.y, lin.z, ang.x, ang.y, ang.z}) ASSERT_TRUE(std::isfinite(v));
        EXPECT_LE(tpk::mt::Vec3Length(lin), c.maxLinear + 1e-4f);
        EXPECT_LE(tpk::mt::Vec3Length(ang), c.maxAngular + 1e-4f);
    }
    // The strong direct hit is cut to 0.2, then scaled by 5; the turn to
    // 0.03, then by 25.
    DamageInfo strong;
    strong.position = {12.0f, 1.0f, 5.0f, 1.0f};
    strong.direction = {0.0f, 0.0f, 300.0f, 0.0f};
    Vector lin, ang;
    map::MapObject_Tree::HitResponse(foot, strong, lin, ang);
    EXPECT_NEAR(lin.z, 1.0f, 1e-5f);
    EXPECT_NEAR(tpk::mt::Vec3Length(ang), 0.75f, 1e-5f);
    // An upward push is halved.
    strong.direction = {0.0f, 300.0f, 0.0f, 0.0f};
    // The halving comes after the cut: 300 is cut to 0.2, scaled to 1 and then halved to 0.5.
    // Halved first, 150 would still be cut to 0.2 and end at 1.
    map::MapObject_Tree::HitResponse(foot, strong, lin, ang);
    EXPECT_NEAR(lin.y, 0.5f, 1e-5f);
    // A close blast reaches the area limit 5 x 5 = 25.
    DamageInfo blast;
    blast.position = {9.0f, 1.0f, 5.0f, 1.0f};
    blast.direction = {1.0f, 0.0f, 0.0f, 0.0f};
    blast.radius = 50.0f;
    map::MapObject_Tree::HitResponse(foot, blast, lin, ang);
    // Doubling y undoes the upward halving, so the length is measured as it was when the limit was
    // applied.
    EXPECT_NEAR(tpk::mt::Vec3Length({lin.x, lin.y * 2.0f, lin.z, 0.0f}), 25.0f, 1e-3f);
}

}  // namespace tree_rules_test
