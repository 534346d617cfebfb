// The wing soldier's effects on a kit carrier: the charge's glow and sparks
// run only while the charge is on, the sparks glowing red to dark; a strand
// of hair grows a point a step, its constraints only shorten, and a strand
// too short to draw stays hidden; a streamer's opacity follows height and
// speed and it adds points from the second step of positive opacity.
#include <gtest/gtest.h>

#include <cmath>

#include "animation_physics/visibility/System.h"
#include "framework/app/GlobalRandom.h"
#include "framework/scene/System.h"
#include "game/effects/PaleWingEffects.h"
#include "platform/occlusion/Occlusion.h"

namespace pale_wing_effects_test {

using tpk::mt::Matrix;
using tpk::mt::Vector;

class WingCarrier : public xgs::game::SceneObject {
public:
    struct InitParam : xgs::game::SceneObject::InitParamBase {};
    // Riders are stepped through their carrier's update.
    explicit WingCarrier(InitParam& param) : SceneObject(param) { EnableUpdates(UpdateFlags::Update); }
};

// Builds a scene with one carrier for the effects to ride on. The carrier is a raw pointer owned
// by the scene, so it must not be used after the step that follows its removal.
class PaleWingEffectsTest : public ::testing::Test {
protected:
    // The order matters for teardown too: the occlusion system is created before the scene system
    // and destroyed after it, so objects in the scene find it for their whole life.
    void SetUp() override {
        ASSERT_NE(xgs::umbra::System::CreateInstance(), nullptr);
        m_scene = xgs::game::System::CreateInstance();
        m_scene->BeginScene();
        // A fixed seed makes each run draw the same random numbers. It has to be set before an
        // emitter's parameter record is built, since such a record takes its seed from this
        // generator.
        xgs::GlobalRandomSeed() = 0xA11Au;
        WingCarrier::InitParam c;
        m_carrier = m_scene->CreateTyped<WingCarrier>(c);
        ASSERT_NE(m_carrier, nullptr);
    }
    void TearDown() override {
        m_scene->EndScene();
        xgs::game::System::DestroyInstance();
        xgs::umbra::System::DestroyInstance();
    }
    // Both constraint sets are equal here, so switching m_use_second in a test changes what is
    // shown without changing how the strand is simulated.
    PaleWingHair* MakeHair(uint32_t points, float segment = 0.5f) {
        PaleWingHair::InitParam p;
        p.m_carrier = m_carrier->LockSelf();
        p.m_point_count = points;
        p.m_first.m_segment_length = segment;
        p.m_first.m_iterations = 2;
        p.m_second = p.m_first;
        return CreatePaleWingHair(*m_scene, p);
    }
    // Runs the scene step first and the hair's SafeUpdate after it; the tests read points, draw
    // count and the occlusion flag once both have run.
    void StepHair(PaleWingHair* hair) {
        m_scene->Step(1);
        hair->SafeUpdate();
    }

    xgs::game::System* m_scene = nullptr;
    WingCarrier* m_carrier = nullptr;
};

TEST_F(PaleWingEffectsTest, TheChargeGlowsOnlyWhileOnAndItsSparksFadeFromRedToDark) {
    PaleWingCharge::InitParam p;
    p.m_carrier = m_carrier->LockSelf();
    PaleWingCharge* charge = CreatePaleWingCharge(*m_scene, p);
    ASSERT_NE(charge, nullptr);
    EXPECT_EQ(charge->GetCarrier(), m_carrier);
    Matrix core = tpk::mt::kIdentityMatrix;
    core.SetRow(3, {1.0f, 2.0f, 3.0f, 1.0f});
    m_scene->Step(3);
    EXPECT_EQ(charge->Glow().GetCore().RingCount(), 0u) << "off";
    charge->SetState(1, core);
    // The glow's position is read before a step is taken: SetState itself must hand the matrix's
    // translation row to the emitter.
    EXPECT_EQ(charge->Glow().GetCore().Param().m_position.y, 2.0f);
    m_scene->Step(1);
    ASSERT_GT(charge->Sparks().GetCore().RingCount(), 0u);
    ASSERT_GT(charge->Glow().GetCore().RingCount(), 0u);
    // Additive sparks: no alpha at all, red first, then green and blue
    // heading for -1 reach 0 long before red does, so they glow red to dark.
    charge->Sparks().GetCore().Ring().ForEach([&](const ParticleRecord& r) {
        EXPECT_EQ(r.draw.color[3], 0.0f);
        EXPECT_LT(r.m_color_step.y, 0.0f);
        EXPECT_LT(r.m_color_step.z, 0.0f);
        // A step below -0.2 a channel means that five steps take off more than 1, so a channel
        // starting at 1 or less is at 0 by then.
        EXPECT_LT(r.m_color_step.y * 5.0f, -1.0f) << "below 0 within the shortest life";
    });
    m_scene->Step(4);
    bool darkRed = false;
    charge->Sparks().GetCore().Ring().ForEach([&](const ParticleRecord& r) {
        // Dead sparks can still sit in the ring, hence the test of m_life. Comparing with exactly
        // 0 works because colours are cut off at 0 instead of going negative. One live spark that
        // is red alone is enough.
        darkRed = darkRed || (r.m_life > 0 && r.draw.color[1] == 0.0f && r.draw.color[2] == 0.0f && r.draw.color[0] > 0.0f);
    });
    EXPECT_TRUE(darkRed);
    charge->SetState(0, core);
    // Switching off stops new glows but leaves the old ones to age, so the ring empties after some
    // steps and not at once.
    m_scene->Step(20);
    EXPECT_EQ(charge->Glow().GetCore().RingCount(), 0u) << "the last glow lived out";
    // A weak pointer is taken because the raw one may dangle once the step below has carried out
    // the removal.
    const tpk::ut::WeakPtr<xgs::game::SceneObject> held = charge->LockSelf();
    m_carrier->Remove();
    m_scene->Step(1);
    EXPECT_FALSE(held.Lock()) << "removed with its carrier";
}

TEST_F(PaleWingEffectsTest, AStrandTooShortToDrawStaysHiddenAndAnEmptyOneDoesNothing) {
    struct Case {
        const char* name;
        uint32_t points;
        size_t grown;
    };
    const Case kCases[] = {{"one point", 1, 1}, {"no points", 0, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PaleWingHair* hair = MakeHair(c.points);
        ASSERT_NE(hair, nullptr);
        // The first set keeps a strand hidden whatever its length. Choosing the second leaves the
        // point count as the reason for the hidden state checked below.
        hair->m_use_second = true;
        hair->m_root = {1.0f, 2.0f, 3.0f, 1.0f};
        // Five steps are more than either strand has points, so growth has certainly ended when
        // the sizes are checked.
        for (int i = 0; i < 5; ++i) StepHair(hair);
        EXPECT_EQ(hair->Points().size(), c.grown);
        // One point spans no line, so a strand of one has nothing to draw even though its point
        // exists.
        EXPECT_EQ(hair->DrawCount(), 0u);
        ASSERT_NE(hair->Library(), nullptr);
        EXPECT_FALSE(hair->Library()->Get(pal::occlusion::kEnabled));
    }
}

TEST_F(PaleWingEffectsTest, AStrandLongerThanTheBoundIsCutWithATraceLine) {
    // The capture has to be in place before the hair is made, because the message is written
    // during creation.
    testsupport::TraceCapture trace;
    PaleWingHair* hair = MakeHair(0x40000000u);
    ASSERT_NE(hair, nullptr);
    EXPECT_TRUE(trace.Contains("PaleWingHair: 1073741824 points are more than 256; the strand keeps 256"));
    // At a point a step, 300 steps would pass the bound of 256 if the count were not cut, so a
    // strand that stops at 256 shows that the cut is kept.
    for (int i = 0; i < 300; ++i) StepHair(hair);
    EXPECT_EQ(hair->Points().size(), PaleWingHair::kMaxPoints);
}

TEST_F(PaleWingEffectsTest, AStrandGrowsAPointAStepAndShowsWithTheSecondSet) {
    PaleWingHair* hair = MakeHair(4);
    ASSERT_NE(hair, nullptr);
    hair->m_root = {0.0f, 5.0f, 0.0f, 1.0f};
    for (size_t n = 1; n <= 6; ++n) {
        StepHair(hair);
        // Steps 1 to 4 give 1 to 4 points; steps 5 and 6 must leave it at 4.
        EXPECT_EQ(hair->Points().size(), std::min<size_t>(n, 4));
    }
    EXPECT_EQ(hair->DrawCount(), 4u);
    EXPECT_FALSE(hair->Library()->Get(pal::occlusion::kEnabled)) << "the first set keeps it hidden";
    hair->m_use_second = true;
    StepHair(hair);
    EXPECT_TRUE(hair->Library()->Get(pal::occlusion::kEnabled));
    hair->m_use_second = false;
    // Going back to the first set does not hide a strand already shown: that set leaves the flag
    // as it is. Hiding it takes m_shown, as the next step checks.
    StepHair(hair);
    EXPECT_TRUE(hair->Library()->Get(pal::occlusion::kEnabled)) << "unchanged with the first set";
    hair->m_shown = false;
    StepHair(hair);
    EXPECT_FALSE(hair->Library()->Get(pal::occlusion::kEnabled));
    // Texture coordinate and width along the strand.
    EXPECT_FLOAT_EQ(hair->DrawPoints()[0].v, 0.0f);
    EXPECT_FLOAT_EQ(hair->DrawPoints()[3].v, 1.0f);
    EXPECT_FLOAT_EQ(hair->DrawPoints()[3].halfWidth, 0.0f);
    // Over four points the texture coordinate runs from 0 at the root to 1 at the tip, while the
    // half width narrows from 0.1 to 0.
    EXPECT_FLOAT_EQ(hair->DrawPoints()[0].halfWidth, 0.1f);
}

TEST_F(PaleWingEffectsTest, TheConstraintsOnlyShorten) {
    constexpr float kGravity = 0.01f;
    PaleWingHair::InitParam p;
    p.m_carrier = m_carrier->LockSelf();
    p.m_point_count = 3;
    p.m_first.m_segment_length = 0.5f;
    p.m_first.m_gravity = kGravity;
    p.m_first.m_iterations = 2;
    p.m_second = p.m_first;
    PaleWingHair* hair = CreatePaleWingHair(*m_scene, p);
    ASSERT_NE(hair, nullptr);
    // Each point falls by the gravity a step and the root is pinned: the
    // points hang kGravity apart, far closer than a segment, and stay so.
    for (int i = 0; i < 4; ++i) StepHair(hair);
    // The checks after the root moves read through this same reference, so it must refer to the
    // live strand and not to a copy.
    const auto& points = hair->Points();
    ASSERT_EQ(points.size(), 3u);
    EXPECT_FLOAT_EQ(points[0].position.y, 0.0f);
    EXPECT_FLOAT_EQ(points[1].position.y, -2.0f * kGravity);
    // With a gravity of 0.01 the heights are 0, -0.02 and -0.03. The widest gap, 0.02, is far
    // below the segment length of 0.5; a constraint that also lengthened would push the points
    // apart.
    EXPECT_FLOAT_EQ(points[2].position.y, -3.0f * kGravity);

    // A root far away pulls the strand in: every segment gets shorter.
    hair->m_root = {10.0f, 0.0f, 0.0f, 1.0f};
    StepHair(hair);
    // Without the constraint the first segment would span about 10, from the moved root to a point
    // left near x 0. The strand stays in the plane z = 0, so x and y are enough.
    const float d01 = std::hypot(points[0].position.x - points[1].position.x, points[0].position.y - points[1].position.y);
    const float d12 = std::hypot(points[1].position.x - points[2].position.x, points[1].position.y - points[2].position.y);
    EXPECT_LT(d01, 10.0f);
    EXPECT_LT(d12, 10.0f);
    EXPECT_GT(points[2].position.x, 0.0f);
    // The pull passes down the strand and weakens: the tip has left x 0 but still trails the
    // middle point.
    EXPECT_LT(points[2].position.x, points[1].position.x);
}

TEST_F(PaleWingEffectsTest, AStreamerOpacityFollowsHeightAndSpeedAndItStartsAStepLate) {
    struct Case {
        const char* name;
        float height, speed, border, fade;
        // An upper bound over the random values tried, not the exact opacity.
        float most;
    };
    const Case kCases[] = {{"high and standing: the random term alone", 250.0f, 0.0f, 10.0f, 1.0f, 0.25f},
                           {"higher still is clamped the same", 900.0f, 0.0f, 10.0f, 1.0f, 0.25f},
                           {"on the ground below the border", 0.0f, 0.0f, 10.0f, 1.0f, 0.0f},
                           {"fast: the top", 250.0f, 20.0f, 10.0f, 1.0f, 0.5f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Tries the random term at its bottom, its middle and just below 1, so the bounds hold
        // across its range.
        for (float r : {0.0f, 0.5f, 0.9999f}) {
            // Height enters in units of 25, limited to 0 to 10: 250 gives 10, and 900 gives 36,
            // which is cut to 10. That is why the first two cases share a bound.
            const float o = PaleWingStreamer::Opacity(std::clamp(c.height / 25.0f, 0.0f, 10.0f), c.speed, c.border,
                                                      c.fade, r);
            EXPECT_LE(o, c.most);
            EXPECT_GE(o, 0.0f);
        }
    }
    EXPECT_FLOAT_EQ(PaleWingStreamer::Opacity(10.0f, 20.0f, 10.0f, 1.0f, 0.5f), 0.5f);
    // A fade of 0 must give plain 0; a division by it would give infinity or no number at all.
    EXPECT_EQ(PaleWingStreamer::Opacity(10.0f, 0.0f, 10.0f, 0.0f, 0.5f), 0.0f) << "a fade of 0";

    PaleWingStreamer::InitParam p;
    p.m_carrier = m_carrier->LockSelf();
    p.m_border = -100.0f;  // always visible
    PaleWingStreamer* streamer = CreatePaleWingStreamer(*m_scene, p);
    ASSERT_NE(streamer, nullptr);
    LineStripEmitterCore& core = streamer->Render().GetCore();
    streamer->AddPoint({0.0f, 10.0f, 0.0f, 1.0f}, 0.0f);
    EXPECT_TRUE(streamer->Active());
    EXPECT_EQ(core.RingCount(), 0u) << "no point in the first step";
    // The opacity goes into the start colour's alpha in the first step already, although no point
    // is added yet.
    EXPECT_FLOAT_EQ(core.Param().m_color_start.w, 0.5f);
    streamer->AddPoint({0.0f, 10.0f, 1.0f, 1.0f}, 0.0f);
    EXPECT_EQ(core.RingCount(), 1u);

    PaleWingStreamer::InitParam low = p;
    low.m_border = 100.0f;
    PaleWingStreamer* hidden = CreatePaleWingStreamer(*m_scene, low);
    ASSERT_NE(hidden, nullptr);
    // Three calls are one more than the visible streamer needed for its first point, so the empty
    // ring is due to the high border and not to the late start.
    for (int i = 0; i < 3; ++i) hidden->AddPoint({0.0f, 10.0f, 0.0f, 1.0f}, 0.0f);
    EXPECT_FALSE(hidden->Active());
    EXPECT_EQ(hidden->Render().GetCore().RingCount(), 0u);
}

}  // namespace pale_wing_effects_test
