// The aim line on the null backend: its points for straight and falling
// paths, the culling box (also for an arc that rises and falls and for
// negative axes), the eight pulses, and that it draws one strip in the
// translucent phase only while visible.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "game/soldiers/weapons/WeaponAimLine.h"
#include "graphics/deferred/DeferredRenderSystem.h"
#include "graphics/deferred/DrawUtility.h"
#include "tests/game/effects/EffectGenUtilFixture.h"

namespace weapon_aim_line_test {

using tpk::mt::Vector;

class WeaponAimLineTest : public effect_gen_util_fixture::EffectGenUtilFixture {
protected:
    void SetUp() override {
        EffectGenUtilFixture::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so without this check
        // the calls below would run on a half-built fixture.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(xgl::ren::DeferredRenderSystem::Utility::Create());
        ASSERT_TRUE(xgl::ren::DrawUtility::Create());
        EffectGenUtil::CreateInstance();
        // Lets the work started by the creation calls finish before a test begins.
        Dev().WaitIdle();
    }
    void TearDown() override {
        // Released in the reverse order of creation, and before the base TearDown takes down what
        // these were built on.
        xgl::ren::DrawUtility::Release();
        xgl::ren::DeferredRenderSystem::Release();
        EffectGenUtilFixture::TearDown();
    }
};

TEST_F(WeaponAimLineTest, PointsAndCullingBox) {
    struct Case {
        const char* name;
        Vector start, velocity, acceleration;
        Vector point2, point3;
        Vector centre, half;  // half without the width
    };
    // Point n is start + n * velocity + n(n - 1) / 2 * acceleration, so falling at 0.1 gives y
    // -0.1 at point 2 and -0.3 at point 3. The box reaches to n = 60, one past the last point: z
    // runs 0 to 60, and y falls to 1770 * -0.1 = -177, hence centre -88.5 and half 88.5. The
    // rising arc is back at y 1 by then, so a box around its two ends alone would miss the top.
    const Case kCases[] = {
        {"straight", {0, 0, 0, 1}, {0, 0, 1, 0}, {0, 0, 0, 0}, {0, 0, 2, 1}, {0, 0, 3, 1}, {0, 0, 30, 1}, {0, 0, 30, 0}},
        {"falling", {0, 0, 0, 1}, {0, 0, 1, 0}, {0, -0.1f, 0, 0}, {0, -0.1f, 2, 1}, {0, -0.3f, 3, 1},
         {0, -88.5f, 30, 1}, {0, 88.5f, 30, 0}},
        // Along -x: the box keeps its width on the negative axis.
        {"backwards", {0, 0, 0, 1}, {-1, 0, 0, 0}, {0, 0, 0, 0}, {-2, 0, 0, 1}, {-3, 0, 0, 1}, {-30, 0, 0, 1},
         {30, 0, 0, 0}},
        // Up at 1 and down by 1/30 per step: the top (y 15.5) stays inside.
        {"rising and falling", {0, 0, 0, 1}, {0, 1, 0, 0}, {0, -1.0f / 30.0f, 0, 0}, {0, 1.9666667f, 0, 1},
         {0, 2.9f, 0, 1}, {0, 7.75f, 0, 1}, {0, 7.75f, 0, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        WeaponAimLine line;
        // The width is added to the half size on each axis, even where the path has no extent, so
        // a straight line still gets a box with volume.
        line.width = 0.1f;
        line.SetTrajectory(c.start, c.velocity, c.acceleration);
        const std::vector<Vector>& p = line.GetPoints();
        ASSERT_EQ(p.size(), 60u);
        EXPECT_NEAR(p[2].x, c.point2.x, 1e-4f);
        EXPECT_NEAR(p[2].y, c.point2.y, 1e-4f);
        EXPECT_NEAR(p[2].z, c.point2.z, 1e-4f);
        EXPECT_NEAR(p[3].y, c.point3.y, 1e-4f);
        EXPECT_NEAR(p[3].x, c.point3.x, 1e-4f);
        // Velocity and acceleration carry w 0, so adding them 59 times has to leave the w of the
        // start point at 1.
        EXPECT_EQ(p[59].w, 1.0f);
        const Vector& centre = line.GetBoxCentre();
        const Vector& half = line.GetBoxHalf();
        EXPECT_NEAR(centre.x, c.centre.x, 1e-3f);
        // The tolerance is wider in y because the falling case reaches -177 there, where
        // single-precision rounding is coarser than on the shorter axes.
        EXPECT_NEAR(centre.y, c.centre.y, 1e-2f);
        EXPECT_NEAR(centre.z, c.centre.z, 1e-3f);
        EXPECT_NEAR(half.x, c.half.x + 0.1f, 1e-3f);
        EXPECT_NEAR(half.y, c.half.y + 0.1f, 1e-2f);
        EXPECT_NEAR(half.z, c.half.z + 0.1f, 1e-3f);
        // Every point lies inside the box.
        for (const Vector& q : p) {
            EXPECT_LE(std::fabs(q.x - centre.x), half.x + 1e-3f);
            EXPECT_LE(std::fabs(q.y - centre.y), half.y + 1e-3f);
            EXPECT_LE(std::fabs(q.z - centre.z), half.z + 1e-3f);
        }
    }
}

// Eight pulses over 60 vertices lie 7.5 apart, so the lit indices advance by 7 and 8 in turn.
TEST_F(WeaponAimLineTest, EightPulsesLightTheirVertices) {
    WeaponAimLine line;
    line.SetTrajectory({0, 0, 0, 1}, {0, 0, 1, 0}, {0, 0, 0, 0});
    std::array<xgl::ren::LinePoint, WeaponAimLine::kPointCount> v{};
    // The line is new and has not been advanced, so its vertices are compared with Pulse at 0.
    line.BuildVertices(v);
    std::vector<int> lit;
    for (int i = 0; i < WeaponAimLine::kPointCount; ++i) {
        const float pulse = WeaponAimLine::Pulse(0.0f, i);
        if (pulse >= 0.5f) lit.push_back(i);
        // Base colour (1, 0, 0, 1) plus (1, 0.5, 0.5, 0.5) times the pulse.
        EXPECT_NEAR(v[i].color[1], 0.5f * pulse, 1e-6f);
        // Alpha goes above 1 on purpose of the sum: at vertex 13 a pulse of about 0.97 gives
        // 1.485, and clamping it while building the vertices would fail here.
        EXPECT_NEAR(v[i].color[3], 1.0f + 0.5f * pulse, 1e-6f);
        EXPECT_EQ(v[i].v, 0.5f);
    }
    EXPECT_EQ(lit, (std::vector<int>{6, 13, 21, 28, 36, 43, 51, 58}));
    // With a spacing of 7.5 a peak cannot fall equally close to a vertex each time. Vertex 6 is
    // further from its peak than 13, and the pattern repeats every 15 vertices.
    EXPECT_NEAR(WeaponAimLine::Pulse(0.0f, 6), 0.76f, 0.01f);
    EXPECT_NEAR(WeaponAimLine::Pulse(0.0f, 13), 0.97f, 0.01f);
}

TEST_F(WeaponAimLineTest, DrawsOneStripInTheTranslucentPhaseWhileVisible) {
    struct Case {
        const char* name;
        bool visible;
        xgs::umbra::RenderPhase phase;
        size_t draws;
    };
    const Case kCases[] = {
        {"visible, translucent", true, xgs::umbra::kPhaseTranslucent, 1},
        {"hidden", false, xgs::umbra::kPhaseTranslucent, 0},
        {"opaque phase", true, xgs::umbra::kPhaseOpaque, 0},
        {"occluder phase", true, xgs::umbra::kPhaseOccluder, 0},
        {"shadow phase", true, xgs::umbra::kPhaseShadow, 0},
    };
    // One line serves all cases and only the flag and the phase change. The first case draws it,
    // so a count of 0 later cannot come from a missing trajectory.
    WeaponAimLine line;
    line.width = 0.1f;
    line.SetTrajectory({0, 0, 0, 1}, {0, 0, 1, 0}, {0, -0.01f, 0, 0});
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        line.visible = c.visible ? 1 : 0;
        // The call log keeps growing until cleared, so without this the first case's draw would be
        // counted again in the cases that expect none.
        OnRenderThread([](xgl::gs::Context&) { Null().ClearCallLog(); });
        OnRenderThread([&](xgl::gs::Context& context) { line.Render(context, c.phase, xgs::umbra::RenderSetting{}); });
        // The bracket in the pattern keeps out longer call names that merely begin with Draw.
        EXPECT_EQ(Calls({"Draw("}).size(), c.draws);
    }
}

}  // namespace weapon_aim_line_test
