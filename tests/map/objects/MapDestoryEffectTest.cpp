// The debris effect alone: how its two emitters are set up from the effect
// documents, when contacts raise dust (the readiness gate, the speed limit,
// the online thinning), how strong the shakes of the burst, the releases and
// the contacts are (scale 3, mode 1, capped at 0.3, nothing at 1e-4 or
// less), and when it counts as finished.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "framework/scene/SceneObject.h"
#include "game/objects/GameDataLink.h"
#include "map/objects/MapDestoryEffect.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace destory_effect_test {

using datakit::TpoNode;
using map::CrashBurstEntry;
using map::CrashContactRecord;
using map::MapDestoryEffect_Test;
using tpk::mt::Vector;

// A parameter blob kept alive with its attached document.
struct Doc {
    // The document is attached to this buffer, so the bytes must outlive it. Declared first, they
    // are also initialised before the document and destroyed after it.
    std::vector<uint8_t> bytes;
    tpk::TpoDocument doc;
    explicit Doc(std::initializer_list<std::pair<const char16_t*, TpoNode>> values) {
        datakit::TpoWriter writer;
        for (const auto& [key, value] : values) writer.Add(key, value);
        bytes = writer.Write(datakit::Endian::Little);
        EXPECT_TRUE(doc.Attach(bytes.data(), bytes.size()));
    }
    // Attaches anew to the bytes this object now owns instead of taking over the other document's
    // attachment. Copying is deleted, so a Doc can only be handed on by this move.
    Doc(Doc&& other) noexcept : bytes(std::move(other.bytes)) { doc.Attach(bytes.data(), bytes.size()); }
    Doc(const Doc&) = delete;
};

TpoNode Numbers(std::initializer_list<float> values) {
    std::vector<TpoNode> nodes;
    for (float v : values) nodes.push_back(TpoNode::Float(v));
    return TpoNode::Array(nodes);
}

// type_setting: kind 0 -> 1, kind 1 -> 2, kind 2 -> 0.5.
TpoNode TypeSetting() { return TpoNode::Array({Numbers({1.0f}), Numbers({2.0f}), Numbers({0.5f})}); }

// With no extras this is the full parameter set. With extras a shorter document is built from
// scratch: size_inc, the texture name and the three colours are left out unless the caller passes
// them in.
Doc ImpactDoc(std::initializer_list<std::pair<const char16_t*, TpoNode>> extra = {}) {
    Doc d({{u"air_resistance", TpoNode::Float(0.95f)},
           {u"type_setting", TypeSetting()},
           {u"min_scale", TpoNode::Float(1.0f)},
           {u"max_scale", TpoNode::Float(3.0f)},
           {u"size_inc", TpoNode::Float(0.02f)},
           {u"texture_name", TpoNode::String(u"土砂_01.dds")},
           {u"base_color", Numbers({0.5f, 0.4f, 0.3f})},
           {u"second_color", Numbers({0.6f, 0.5f, 0.4f, 0.8f})},
           {u"fade_out_color", Numbers({0.5f, 0.5f, 0.5f, 0.0f})},
           {u"limit_speed", TpoNode::Float(1.0f)}});
    if (extra.size() == 0) return d;
    datakit::TpoWriter writer;
    writer.Add(u"air_resistance", TpoNode::Float(0.95f));
    writer.Add(u"type_setting", TypeSetting());
    writer.Add(u"min_scale", TpoNode::Float(1.0f));
    writer.Add(u"max_scale", TpoNode::Float(3.0f));
    writer.Add(u"limit_speed", TpoNode::Float(1.0f));
    for (const auto& [key, value] : extra) writer.Add(key, value);
    // Assigning the new bytes replaces the buffer that the document was attached to, so the
    // document has to be attached again before anyone reads it.
    d.bytes = writer.Write(datakit::Endian::Little);
    EXPECT_TRUE(d.doc.Attach(d.bytes.data(), d.bytes.size()));
    return d;
}

// Replaces the sending of a shake with a list, so that a test can check how many shakes were sent,
// how strong they were and where.
class ShakeRecorder : public MapDestoryEffect_Test {
public:
    using MapDestoryEffect_Test::MapDestoryEffect_Test;
    struct Shake {
        Vector at;
        float strength;
    };
    std::vector<Shake> shakes;

protected:
    void SendShake(const Vector& position, float strength) override { shakes.push_back({position, strength}); }
};

class OnlineSwitch : public GameDataLink {
public:
    bool IsOnlineMode() const override { return online; }
    bool online = false;
};

class DestoryEffectTest : public ::testing::Test {
protected:
    // The link points at a member of the fixture, so TearDown clears it before that member goes.
    // Offline is the default; a test switches the mode through m_online.
    void SetUp() override { SetGameDataLink(&m_online); }
    void TearDown() override { SetGameDataLink(nullptr); }
    // The effect gets its document from the caller's Doc, which owns the bytes. Each test
    // therefore declares that Doc ahead of the effect.
    MapDestoryEffect_Test::InitParam Param(const Doc& impact, int32_t kind = 0, float quake = 1.0f) {
        MapDestoryEffect_Test::InitParam p;
        p.impact = impact.doc;
        p.kind = kind;
        p.quakeScale = quake;
        return p;
    }
    static void Steps(MapDestoryEffect_Test& effect, int n) {
        for (int i = 0; i < n; ++i) effect.Update(xgs::game::UpdateContext{});
    }
    // Body and contact point differ only in height, 2 against 1, so a test can tell which one was
    // used: dust starts from the body, shakes sit at the contact. Volume 1000 makes the volume
    // term min(1000 x 0.002, 1) = 1, which drops out of the expected strengths.
    static CrashContactRecord Contact(float speed, const Vector& extents = {1.0f, 1.0f, 1.0f, 0.0f}) {
        CrashContactRecord r;
        r.separatingSpeed = speed;
        r.pieceExtents = extents;
        r.bodyPosition = {5.0f, 2.0f, 3.0f, 1.0f};
        r.contactPosition = {5.0f, 1.0f, 3.0f, 1.0f};
        r.volume = 1000.0f;
        return r;
    }
    OnlineSwitch m_online;
};

TEST_F(DestoryEffectTest, TheImpactEmitterTakesItsConstantsAndTheKindsFactor) {
    const Doc impact = ImpactDoc();
    const MapDestoryEffect_Test effect(Param(impact, 1));
    const ParticleEmitterInitParam& p = effect.Impact().GetCore().Param();
    EXPECT_EQ(effect.Impact().GetCore().RingCapacity(), 300u);
    EXPECT_EQ(p.m_life_min, 45u);
    EXPECT_EQ(p.m_life_max, 105u);
    // [1, 3] x 1.5 x 2 (kind 1's factor).
    EXPECT_FLOAT_EQ(p.m_size_min, 3.0f);
    EXPECT_FLOAT_EQ(p.m_size_max, 9.0f);
    // Spin 0.02 and speed 0.075 are what the burst test's formulas 0.03 / G and 0.05 x G give for
    // G = 1.5. Kind 1's factor 2 shows up in the sizes but not in these two.
    EXPECT_FLOAT_EQ(p.m_spin_max, 0.02f);
    EXPECT_FLOAT_EQ(p.m_speed_min, 0.0f);
    EXPECT_FLOAT_EQ(p.m_speed_max, 0.075f);
    EXPECT_FLOAT_EQ(p.m_velocity_damping, 0.95f);
    EXPECT_FLOAT_EQ(p.m_size_growth, 0.02f);
    EXPECT_TRUE(p.m_draw_as_quads);
    EXPECT_FLOAT_EQ(p.m_color_start_a.z, 0.3f);
    EXPECT_FLOAT_EQ(p.m_color_start_a.w, 1.0f) << "a missing component is taken from (0, 0, 0, 1)";
    EXPECT_FLOAT_EQ(p.m_color_start_b.w, 0.8f);
    EXPECT_FLOAT_EQ(p.m_color_end.w, 0.0f);
    EXPECT_TRUE(effect.EmitterLimit()) << "on by default";
    // Both emitters are empty here, yet the effect is not finished: that is only decided in a
    // step.
    EXPECT_FALSE(effect.Ready());
    EXPECT_FALSE(effect.finished);
}

TEST_F(DestoryEffectTest, MissingKeysReadZeroAndAMissingKindUsesFactorOne) {
    const Doc bare({{u"max_scale", TpoNode::Float(2.0f)}});
    EXPECT_FLOAT_EQ(MapDestoryEffect_Test::TypeFactor(bare.doc, 0), 1.0f);
    const Doc impact = ImpactDoc();
    // type_setting has three elements, so 7 lies past its end and -1 before its start. Both fall
    // back to 1, which leaves the sizes unscaled.
    EXPECT_FLOAT_EQ(MapDestoryEffect_Test::TypeFactor(impact.doc, 7), 1.0f) << "no element for kind 7";
    EXPECT_FLOAT_EQ(MapDestoryEffect_Test::TypeFactor(impact.doc, -1), 1.0f);
    EXPECT_FLOAT_EQ(MapDestoryEffect_Test::TypeFactor(impact.doc, 2), 0.5f);
    const MapDestoryEffect_Test effect(Param(bare));
    const ParticleEmitterInitParam& p = effect.Impact().GetCore().Param();
    // min_scale is missing and reads 0, so the lower size is 0. The upper one is 2 x 1.5 x 1 = 3,
    // with factor 1 because type_setting is missing too.
    EXPECT_FLOAT_EQ(p.m_size_min, 0.0f);
    EXPECT_FLOAT_EQ(p.m_size_max, 3.0f);
    EXPECT_FLOAT_EQ(p.m_velocity_damping, 0.0f);
    EXPECT_EQ(p.m_texture_name, nullptr);
}

TEST_F(DestoryEffectTest, TwoFastContactsInOneStepGiveOneDustAndTheNextComesThreeStepsLater) {
    const Doc impact = ImpactDoc();
    ShakeRecorder effect(Param(impact));
    const auto dust = [&] { return effect.Impact().GetCore().RingCount(); };
    // This contact is fast enough for dust, so only the readiness gate can hold it back.
    effect.OnContact(Contact(5.0f), impact.doc);
    EXPECT_EQ(dust(), 0u) << "not ready before the third step";
    Steps(effect, 2);
    EXPECT_FALSE(effect.Ready()) << "2 steps are not more than 2";
    Steps(effect, 1);
    ASSERT_TRUE(effect.Ready());
    effect.OnContact(Contact(5.0f), impact.doc);
    EXPECT_EQ(dust(), 1u);
    {
        // The dust rises from below the body by 0.3 x the mean scaled scale:
        // extents (1, 1, 1) give a = sqrt 3, kind 0 factor 1, range [1.5, 4.5].
        const ParticleRecord& first = effect.Impact().GetCore().Ring().At(0);
        // The mean of [1.5, 4.5] is 3, times sqrt 3 about 5.196, times 0.3 about 1.559. The dust
        // therefore starts near y = 2 - 1.559 = 0.441.
        EXPECT_NEAR(first.draw.position[1], 2.0f - 0.3f * 3.0f * std::sqrt(3.0f), 1e-4f);
        EXPECT_GE(first.draw.size, 1.5f * std::sqrt(3.0f) - 1e-4f);
        EXPECT_LE(first.draw.size, 4.5f * std::sqrt(3.0f) + 1e-4f);
        EXPECT_FLOAT_EQ(effect.Impact().GetCore().Param().m_size_min, 1.5f) << "the scaling was for that particle only";
    }
    // The first dust closed the gate and set the counter back to 0, so a second contact without a
    // step in between raises nothing.
    effect.OnContact(Contact(5.0f), impact.doc);
    EXPECT_EQ(dust(), 1u) << "the second contact of the step";
    EXPECT_FALSE(effect.Ready());
    EXPECT_FLOAT_EQ(effect.SinceEmission(), 0.0f);
    // The counter stands at 2 here, which is still not more than 2. The single step further down
    // makes it 3 and opens the gate again.
    Steps(effect, 2);
    effect.OnContact(Contact(5.0f), impact.doc);
    EXPECT_EQ(dust(), 1u);
    Steps(effect, 1);
    effect.OnContact(Contact(5.0f), impact.doc);
    EXPECT_EQ(dust(), 2u);
}

TEST_F(DestoryEffectTest, WithoutTheLimitEveryReadyContactRaisesDust) {
    const Doc impact = ImpactDoc({{u"emitter_limit", TpoNode::Int(0)}});
    ShakeRecorder effect(Param(impact));
    EXPECT_FALSE(effect.EmitterLimit());
    // The steps are still needed: emitter_limit 0 only keeps the gate open after an emission, so
    // both contacts of one step raise dust.
    Steps(effect, 3);
    effect.OnContact(Contact(5.0f), impact.doc);
    effect.OnContact(Contact(5.0f), impact.doc);
    EXPECT_EQ(effect.Impact().GetCore().RingCount(), 2u);
}

TEST_F(DestoryEffectTest, ContactSpeedsDecideDustAndShakes) {
    struct Case {
        const char* name;
        // The dust threshold is limit_speed = 1 from ImpactDoc. The size term is 2 x 2 x 2 x 0.01
        // = 0.08, so the slow row expects 0.08 x 0.5 x 0.8 = 0.032 and the fast one 0.064.
        float speed;
        uint64_t dust;
        float shake;  // < 0: none
    } const kCases[] = {
        {"separating speed 0: neither", 0.0f, 0, -1.0f},
        {"moving apart: neither", -3.0f, 0, -1.0f},
        // Extents (2, 2, 2): m = 0.08, o = min(1000 x 0.002, 1) = 1.
        {"below limit_speed: a shake of t = 0.5 x 5", 0.1f, 0, 0.08f * 0.5f * 0.8f},
        {"fast: dust and t = 1", 4.0f, 1, 0.08f * 0.8f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Doc impact = ImpactDoc();
        ShakeRecorder effect(Param(impact));
        // Each case has a fresh effect that is already ready, so missing dust can only come from
        // the contact's speed.
        Steps(effect, 3);
        effect.OnContact(Contact(c.speed, {2.0f, 2.0f, 2.0f, 0.0f}), impact.doc);
        EXPECT_EQ(effect.Impact().GetCore().RingCount(), c.dust);
        if (c.shake < 0.0f) {
            EXPECT_TRUE(effect.shakes.empty());
        } else {
            ASSERT_EQ(effect.shakes.size(), 1u);
            EXPECT_NEAR(effect.shakes[0].strength, c.shake, 1e-6f);
            EXPECT_FLOAT_EQ(effect.shakes[0].at.y, 1.0f) << "at the contact point";
        }
    }
}

TEST_F(DestoryEffectTest, ContactShakesUseAtMostOneTenthOfTheSizeTerm) {
    const Doc impact = ImpactDoc();
    // No step is run before the contact, so this also shows that shakes do not wait for the dust's
    // readiness gate.
    ShakeRecorder effect(Param(impact, 0, 2.0f));
    // m = 1000 x 0.01 = 10, capped at 0.1; x 0.8 x quake 2.
    effect.OnContact(Contact(1.0f, {10.0f, 10.0f, 10.0f, 0.0f}), impact.doc);
    ASSERT_EQ(effect.shakes.size(), 1u);
    // 0.1 x 0.8 x 2 = 0.16 stays under the overall cap of 0.3. Without the cap on the size term
    // the result would be 16 and end at 0.3, so the value tells the two caps apart.
    EXPECT_NEAR(effect.shakes[0].strength, 0.16f, 1e-6f);
}

TEST_F(DestoryEffectTest, ReleaseShakesAreCappedAndTinyBurstsSendNothing) {
    const Doc impact = ImpactDoc();
    ShakeRecorder effect(Param(impact));
    // m = 1000 x 0.01 = 10, o = 1: 10 x 0.8 capped at 0.3.
    effect.EmitAtRelease({1.0f, 2.0f, 3.0f, 1.0f}, {0.0f, -1.0f, 0.0f, 1.0f}, {10.0f, 10.0f, 10.0f, 0.0f}, 1000.0f);
    ASSERT_EQ(effect.shakes.size(), 1u);
    // The tenth that limits the size term of contacts does not apply to releases: with it the
    // strength would be 0.1 x 0.8 = 0.08.
    EXPECT_FLOAT_EQ(effect.shakes[0].strength, 0.3f);
    // (1, 1, 1) and volume 1: 1 x 0.01 x 0.02 x 0.002 x 0.8 is below 1e-4.
    ShakeRecorder burst(Param(impact));
    const Doc burstDoc = ImpactDoc();
    CrashBurstEntry entry;
    entry.extents = {1.0f, 1.0f, 1.0f, 0.0f};
    // The strength works out at 3.2e-7, far under the threshold of 1e-4, so no shake goes out
    // although the particle is emitted.
    burst.Start({entry}, 0, burstDoc.doc, 1.0f);
    EXPECT_TRUE(burst.shakes.empty());
    EXPECT_EQ(burst.Burst().GetCore().RingCount(), 1u) << "the particle flies all the same";
}

TEST_F(DestoryEffectTest, TheBurstTakesOneSlotPerPieceAndItsSizeFromTheMeanExtent) {
    const Doc impact = ImpactDoc();
    const Doc burstDoc = ImpactDoc();
    ShakeRecorder effect(Param(impact));
    std::vector<CrashBurstEntry> entries(2);
    // Both lengths come out whole, so the mean extent is (5 + 3) / 2 = 4. Each piece also has a
    // zero axis, which makes its volume-like product 0.
    entries[0].extents = {3.0f, 4.0f, 0.0f, 0.0f};  // length 5
    entries[1].extents = {0.0f, 0.0f, 3.0f, 0.0f};  // length 3
    entries[0].position = {0.0f, 10.0f, 0.0f, 1.0f};
    entries[1].position = {0.0f, 5.0f, 0.0f, 1.0f};
    // G = 1.5 x 4 = 6, F = 180.
    effect.Start(entries, 1, burstDoc.doc, 100.0f);
    const auto& core = effect.Burst().GetCore();
    EXPECT_EQ(core.RingCapacity(), 2u);
    EXPECT_EQ(core.RingCount(), 2u);
    // The lives run from F to F + 60 steps, with F = 30 x G = 180.
    EXPECT_EQ(core.Param().m_life_min, 180u);
    EXPECT_EQ(core.Param().m_life_max, 240u);
    // Scale 1 to 3, times G = 6, times kind 1's factor 2, gives 12 to 36.
    EXPECT_FLOAT_EQ(core.Param().m_size_min, 1.0f * 6.0f * 2.0f);
    EXPECT_FLOAT_EQ(core.Param().m_size_max, 3.0f * 6.0f * 2.0f);
    EXPECT_FLOAT_EQ(core.Param().m_spin_max, 0.03f / 6.0f);
    EXPECT_FLOAT_EQ(core.Param().m_speed_max, 0.05f * 6.0f);
    // The particle starts at its piece's own position, without the downward offset that contact
    // dust gets.
    EXPECT_FLOAT_EQ(core.Ring().At(0).draw.position[1], 10.0f);
    // Flat pieces (a zero axis) shake with nothing.
    EXPECT_TRUE(effect.shakes.empty());
    EXPECT_EQ(effect.EmissionCount(), 2);
}

// One counter of chances runs through the burst, the releases and the contacts, and online only
// the even chances emit. The limit is off, so the thinning alone decides.
TEST_F(DestoryEffectTest, OnlineEveryOtherChanceEmits) {
    m_online.online = true;
    const Doc impact = ImpactDoc({{u"emitter_limit", TpoNode::Int(0)}});
    ShakeRecorder effect(Param(impact));
    std::vector<CrashBurstEntry> entries(4);
    for (auto& e : entries) e.extents = {1.0f, 1.0f, 1.0f, 0.0f};
    effect.Start(entries, 0, impact.doc, 1.0f);
    EXPECT_EQ(effect.Burst().GetCore().RingCount(), 2u) << "chances 0 and 2 of 4";
    effect.EmitAtRelease({0, 0, 0, 1}, {0, 0, 0, 1}, {1, 1, 1, 0}, 1.0f);  // chance 4
    effect.EmitAtRelease({0, 0, 0, 1}, {0, 0, 0, 1}, {1, 1, 1, 0}, 1.0f);  // chance 5
    // Chance 4 adds a particle and chance 5 does not. Releases go into the burst's emitter, so its
    // count rises from 2 to 3.
    EXPECT_EQ(effect.Burst().GetCore().RingCount(), 3u);
    Steps(effect, 3);
    for (int i = 0; i < 4; ++i) effect.OnContact(Contact(5.0f), impact.doc);  // chances 6 to 9
    // Of the chances 6 to 9, the even ones 6 and 8 raise dust.
    EXPECT_EQ(effect.Impact().GetCore().RingCount(), 2u);
}

TEST_F(DestoryEffectTest, FinishedOnceBothEmittersAreEmpty) {
    const Doc impact = ImpactDoc();
    ShakeRecorder effect(Param(impact));
    Steps(effect, 1);
    EXPECT_TRUE(effect.finished) << "nothing was emitted";
    ShakeRecorder busy(Param(impact));
    CrashBurstEntry entry;
    entry.extents = {0.1f, 0.1f, 0.1f, 0.0f};  // G = 0.26: F = 7, lives 7 to 67
    busy.Start({entry}, 0, impact.doc, 1.0f);
    int steps = 0;
    // The bound of 200 ends the loop if the effect never finishes. The check after it then reports
    // the failure instead of the test hanging.
    while (!busy.finished && steps < 200) {
        busy.Update(xgs::game::UpdateContext{});
        ++steps;
    }
    EXPECT_TRUE(busy.finished);
    EXPECT_GE(steps, 7);
    // The longest life is 67 steps; the two extra ones leave room for the step in which the
    // emptiness is noticed.
    EXPECT_LE(steps, 69);
}

}  // namespace destory_effect_test
