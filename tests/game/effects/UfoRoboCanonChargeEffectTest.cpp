// The saucer robot's cannon charge, driven by a kit owner step by step with
// its muzzle matrix: the glow grows to its largest size and stays, each
// ribbon fades in, holds, fades out and is rebuilt, the streaks live
// distance / 4 steps and the box is the streak distance wide.
#include <gtest/gtest.h>

#include <cmath>

#include "animation_physics/visibility/System.h"
#include "framework/app/GlobalRandom.h"
#include "framework/scene/System.h"
#include "game/effects/UfoRoboCanonChargeEffect.h"
#include "platform/occlusion/Occlusion.h"

namespace ufo_robo_canon_charge_effect_test {

using tpk::mt::Matrix;
using tpk::mt::Vector;
using Ribbon = UfoRoboCanonChargeEffect::EnergyRibbon;

class UfoRoboCanonChargeEffectTest : public ::testing::Test {
protected:
    // The occlusion system has to exist before the scene that uses it, so it is created first here
    // and destroyed last in TearDown.
    void SetUp() override {
        ASSERT_NE(xgs::umbra::System::CreateInstance(), nullptr);
        m_scene = xgs::game::System::CreateInstance();
        m_scene->BeginScene();
        // A fixed seed makes the random draws repeat from run to run. The ribbon test relies on
        // this when it expects a rebuilt ribbon to differ from the old one.
        xgs::GlobalRandomSeed() = 0x5EEDu;
        // Row 3 is the translation, so the muzzle sits at (3, 4, 5) with no rotation and its axis
        // is the world's z. Three different coordinates make a mixed-up axis show.
        m_muzzle.SetRow(3, {3.0f, 4.0f, 5.0f, 1.0f});
    }
    void TearDown() override {
        m_scene->EndScene();
        xgs::game::System::DestroyInstance();
        xgs::umbra::System::DestroyInstance();
    }
    // The glow reaches its limit after 2.0 / 0.1 = 20 steps. The effect is made at the identity
    // matrix, so it learns the muzzle's place only through Update.
    UfoRoboCanonChargeEffect* Make(float streakDistance = 40.0f) {
        UfoRoboCanonChargeEffect::InitParam p;
        p.m_ring_radius = 1.0f;
        p.m_ring_length = 2.0f;
        p.m_ring_tilt = 0.5f;
        p.m_streak_distance = streakDistance;
        p.m_glow_growth = 0.1f;
        p.m_glow_max = 2.0f;
        return m_scene->CreateUfoRoboCanonChargeEffect(&tpk::mt::kIdentityMatrix, p);
    }
    // Alpha of a vertex inside the ribbon. The fade has to be read here because the end vertices
    // stay at alpha 0 in every state.
    static float Middle(const Ribbon& r) { return r.vertices[3].color[3]; }

    xgs::game::System* m_scene = nullptr;
    Matrix m_muzzle = tpk::mt::kIdentityMatrix;
};

TEST_F(UfoRoboCanonChargeEffectTest, TheGlowIsFullAfterTwentyStepsAndStays) {
    UfoRoboCanonChargeEffect* effect = Make();
    ASSERT_NE(effect, nullptr);
    for (int step = 1; step <= 25; ++step) {
        effect->Update(m_muzzle);
        // The margin of half a growth step keeps float rounding out of the check: after step 19
        // the size is about 1.9, still below 1.95.
        if (step < 20) EXPECT_LT(effect->GlowSize(), 2.0f - 0.05f) << "step " << step;
        else EXPECT_FLOAT_EQ(effect->GlowSize(), 2.0f) << "step " << step;
    }
}

TEST_F(UfoRoboCanonChargeEffectTest, ARibbonOfLifeThirtyFadesInHoldsFadesOutAndIsRebuilt) {
    UfoRoboCanonChargeEffect* effect = Make();
    ASSERT_NE(effect, nullptr);
    // The reference stays valid through the whole test because a ribbon is rebuilt in place, so
    // the same r shows the old ribbon and the new one.
    Ribbon& r = effect->Ribbon(0);
    ASSERT_EQ(r.state, UfoRoboCanonChargeEffect::kFadeIn);
    EXPECT_GE(r.life, 30u);
    EXPECT_LT(r.life, 70u);
    // A life of 30 replaces the random one, which gives ten steps each to fading in, holding and
    // fading out.
    r.life = 30;
    const float firstX = r.vertices[0].position[0], firstY = r.vertices[0].position[1];
    const float width = std::hypot(r.vertices[0].position[0] - r.vertices[1].position[0],
                                   r.vertices[0].position[1] - r.vertices[1].position[1]);
    for (uint32_t step = 1; step <= 30; ++step) {
        SCOPED_TRACE(step);
        effect->Update(m_muzzle);
        // For example step 5 gives 0.5, step 15 gives 1, step 25 gives 0.5 and step 30 gives 0.
        const float expected = step <= 10 ? step / 10.0f : step <= 20 ? 1.0f : 1.0f - (step - 20) / 10.0f;
        EXPECT_NEAR(Middle(r), expected, 1e-5f);
        // The state changes on uneven sides of the limits: step 10 already counts as holding,
        // while step 20 still does and step 21 is the first of the fade-out.
        EXPECT_EQ(r.state, step < 10 ? 0 : step <= 20 ? 1 : 2);
        // The ends never show, and the joining vertex never does.
        EXPECT_EQ(r.vertices[0].color[3], 0.0f);
        EXPECT_EQ(r.vertices[7].color[3], 0.0f);
        EXPECT_EQ(r.vertices[8].color[3], 0.0f);
        // The pattern flows along the ribbon by 1 / life a step.
        EXPECT_NEAR(r.vertices[0].uv[1], 1.0f - step / 30.0f, 1e-4f);
    }
    // Step 31 is spent on the rebuild alone: the step count and alpha read 0 and the pattern is
    // back at its start, so the new fade-in begins one step later.
    effect->Update(m_muzzle);
    EXPECT_EQ(r.state, UfoRoboCanonChargeEffect::kFadeIn);
    EXPECT_EQ(r.steps, 0u);
    EXPECT_EQ(Middle(r), 0.0f);
    EXPECT_FLOAT_EQ(r.vertices[0].uv[1], 1.0f);
    const float newWidth = std::hypot(r.vertices[0].position[0] - r.vertices[1].position[0],
                                      r.vertices[0].position[1] - r.vertices[1].position[1]);
    EXPECT_TRUE(r.vertices[0].position[0] != firstX || r.vertices[0].position[1] != firstY) << "a new turn";
    EXPECT_NE(newWidth, width) << "a new width";
}

TEST_F(UfoRoboCanonChargeEffectTest, StreakDistanceFortyGivesStreaksOfTenStepsFlyingInAndABoxFortyWide) {
    UfoRoboCanonChargeEffect* effect = Make(40.0f);
    ASSERT_NE(effect, nullptr);
    // The life is 40 / 4 = 10 steps at speed 4. Minimum and maximum are equal, so no streak dies
    // short of the muzzle or flies past it.
    EXPECT_EQ(effect->Streaks().Param().m_life_min, 10u);
    EXPECT_EQ(effect->Streaks().Param().m_life_max, 10u);
    EXPECT_FLOAT_EQ(effect->BoxHalfExtents().x * 2.0f, 40.0f);
    EXPECT_FLOAT_EQ(effect->BoxHalfExtents().z * 2.0f, 40.0f);
    effect->Update(m_muzzle);
    EXPECT_EQ(effect->Streaks().RingCount(), 2u) << "two streaks a step";
    EXPECT_EQ(effect->BoxCenter().x, 3.0f);
    EXPECT_EQ(effect->BoxCenter().z, 5.0f);
    // Each streak heads for the muzzle, starting on the plane 40 ahead of it.
    effect->Streaks().Ring().ForEach([&](const LineParticleRecord& p) {
        // A streak flying straight along the axis would be at 36 after one step. A slanted one
        // covers less than 4 along z, so it lies between 36 and 40.
        EXPECT_GT(p.head.position[2] - 5.0f, 36.0f) << "one step of speed 4 from the plane";
        EXPECT_LT(p.head.position[2] - 5.0f, 40.0f);
        EXPECT_FLOAT_EQ(std::sqrt(p.m_velocity.x * p.m_velocity.x + p.m_velocity.y * p.m_velocity.y +
                                  p.m_velocity.z * p.m_velocity.z),
                        4.0f);
        // The dot product of the two directions, each divided by its length (4 for the velocity),
        // is 1 only when the streak points exactly at the muzzle.
        const Vector to{3.0f - p.head.position[0], 4.0f - p.head.position[1], 5.0f - p.head.position[2], 0.0f};
        const float dot = (to.x * p.m_velocity.x + to.y * p.m_velocity.y + to.z * p.m_velocity.z) /
                          (std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z) * 4.0f);
        EXPECT_NEAR(dot, 1.0f, 1e-4f);
    });
    // With the update above this makes 11 steps and 22 streaks; the two from the first step are
    // gone, which leaves 20.
    for (int step = 0; step < 10; ++step) effect->Update(m_muzzle);
    EXPECT_EQ(effect->Streaks().RingCount(), 20u) << "the first two died after their ten steps";
}

TEST_F(UfoRoboCanonChargeEffectTest, TheSceneStepLeavesItAloneAndTheFrameJoinsTheEightRibbons) {
    UfoRoboCanonChargeEffect* effect = Make();
    ASSERT_NE(effect, nullptr);
    m_scene->Step(1);
    m_scene->Step(1);
    EXPECT_EQ(effect->GlowSize(), 0.0f) << "only its owner steps it";
    EXPECT_FALSE(effect->IsRemoving());
    effect->Update(m_muzzle);
    // The strip is read only after SafeUpdate, which joins the ribbons: 8 ribbons of 9 vertices
    // make 72.
    effect->SafeUpdate();
    ASSERT_EQ(effect->StripCount(), 72u);
    for (uint32_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        // The ninth vertex of each ribbon repeats the eighth's position at alpha 0, so the step to
        // the next ribbon in the strip draws nothing visible.
        const xgl::ren::ColorVertex* v = effect->Strip() + 9 * i;
        EXPECT_EQ(v[8].position[0], v[7].position[0]);
        EXPECT_EQ(v[8].color[3], 0.0f);
        // The lives are random and differ between ribbons, yet all eight show 0.1 here, so the
        // fade-in takes ten steps whatever the life.
        EXPECT_NEAR(v[2].color[3], 0.1f, 1e-6f) << "first step of the fade-in";
        // Every ribbon vertex lies at its base point's height along the muzzle axis.
        for (uint32_t k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(v[2 * k].position[2], effect->BasePoint(k).z);
    }
    // The box is there to be tested for visibility; as an occluder it would hide whatever stands
    // behind a see-through glow.
    const pal::occlusion::Object* library = effect->Library();
    ASSERT_NE(library, nullptr);
    EXPECT_FALSE(library->Get(pal::occlusion::kOccluder));
}

}  // namespace ufo_robo_canon_charge_effect_test
