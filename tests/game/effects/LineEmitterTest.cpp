// The line-particle and line-strip emitters: tails, widths and colours of
// line particles; strip points, their texture coordinates, faded ends and
// what a strip hands to the strip draw.
#include <gtest/gtest.h>

#include <cmath>

#include "game/effects/LineParticleEmitterCore.h"
#include "game/effects/LineStripEmitterCore.h"

namespace line_emitter_test {

using tpk::mt::Vector;

// Spark sets no cone and a speed of one, so a particle emitted here along kUp stands at y = n
// after n steps, and a position check reads as a step count.
constexpr Vector kOrigin{0.0f, 0.0f, 0.0f, 1.0f};
constexpr Vector kUp{0.0f, 1.0f, 0.0f, 1.0f};

// Each minimum equals its maximum, which leaves nothing to chance in life, direction or speed.
// Life counts in steps. Width is left at its default, so a test that checks widths sets them
// itself.
LineParticleEmitterCore::InitParam Spark(uint32_t life, int32_t tailMode) {
    LineParticleEmitterCore::InitParam p;
    p.m_initial_count = 4;
    p.m_tail_mode = tailMode;
    p.m_life_min = p.m_life_max = life;
    p.m_cone_angle_min = p.m_cone_angle_max = 0.0f;
    p.m_speed_min = p.m_speed_max = 1.0f;
    p.m_color_start = {1.0f, 0.5f, 0.25f, 1.0f};
    p.m_color_end = {0.0f, 0.0f, 0.0f, 0.0f};
    return p;
}

// The speed is zero, so a point stays where it was emitted and its y tells which point it is. The
// count is the ring's capacity: with 3, a fourth Emit pushes the oldest point out.
LineStripEmitterCore::InitParam Trail(int32_t capacity, uint32_t life) {
    LineStripEmitterCore::InitParam p;
    p.m_initial_count = capacity;
    p.m_life_min = p.m_life_max = life;
    p.m_speed_min = p.m_speed_max = 0.0f;
    return p;
}

Vector At(float y) { return {0.0f, y, 0.0f, 1.0f}; }

// A particle gives two entries in the draw list, the head at index 0 and the tail at index 1. In
// mode 0 the tail is the head's place one step ago: head at 3, tail at 2. Mode 5 is there to show
// that a value other than 0 and 1 behaves like mode 1.
TEST(LineEmitterTest, TailModeZeroTrailsOneStepOtherModesKeepTheBirthPoint) {
    struct Case {
        const char* name;
        int32_t tailMode;
        float tailAfter3;  // y of the tail after three steps
    };
    const Case kCases[] = {{"mode 0", 0, 2.0f}, {"mode 1", 1, 0.0f}, {"mode 5", 5, 0.0f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        LineParticleEmitterCore core;
        core.Setup(Spark(10, c.tailMode));
        core.Emit(kOrigin, kUp, 1);
        // The draw list is read only after UpdateBounds has followed the latest Emit or Update,
        // whereas records reached through Ring() can be read straight after a step.
        core.UpdateBounds();
        ASSERT_EQ(core.DrawList().Count(), 2u);
        EXPECT_EQ(core.DrawList()[0].position[1], core.DrawList()[1].position[1]) << "zero length at birth";
        EXPECT_EQ(core.DrawList()[0].v, 0.0f);
        EXPECT_EQ(core.DrawList()[1].v, 1.0f);
        for (int i = 0; i < 3; ++i) core.Update();
        core.UpdateBounds();
        const xgl::ren::LinePoint& head = core.DrawList()[0];
        const xgl::ren::LinePoint& tail = core.DrawList()[1];
        EXPECT_FLOAT_EQ(head.position[1], 3.0f);
        EXPECT_FLOAT_EQ(tail.position[1], c.tailAfter3);
        // The head fades toward the end colour; the tail keeps the start.
        EXPECT_NEAR(head.color[3], 0.7f, 1e-5f);
        EXPECT_FLOAT_EQ(tail.color[3], 1.0f);
        EXPECT_FLOAT_EQ(tail.color[1], 0.5f);
    }
}

// Mode 1 divides the starting width by the life: 0.5 over 4 steps takes off 0.125 a step and ends
// at 0. Mode 0 adds the growth each step without a lower limit: 0.5 + 4 x -0.2 = -0.3.
TEST(LineEmitterTest, WidthModeOneEndsAtZeroModeZeroMayGoBelow) {
    LineParticleEmitterCore::InitParam p = Spark(4, 0);
    p.m_width_min = p.m_width_max = 0.5f;
    p.m_width_mode = 1;
    LineParticleEmitterCore shrinking;
    shrinking.Setup(p);
    shrinking.Emit(kOrigin, kUp, 1);
    for (int i = 0; i < 4; ++i) shrinking.Update();
    EXPECT_NEAR(shrinking.Ring().At(0).head.halfWidth, 0.0f, 1e-6f);
    // The tail trails in position but not in width. If it took the head's previous width it would
    // still be 0.125 here.
    EXPECT_NEAR(shrinking.Ring().At(0).tail.halfWidth, 0.0f, 1e-6f);

    p.m_width_mode = 0;
    p.m_width_growth = -0.2f;
    LineParticleEmitterCore growing;
    growing.Setup(p);
    growing.Emit(kOrigin, kUp, 1);
    for (int i = 0; i < 4; ++i) growing.Update();
    EXPECT_NEAR(growing.Ring().At(0).head.halfWidth, -0.3f, 1e-5f);
}

// The per-step changes of width and colour are divided by the life, so a life of 0 needs its own
// case: the step becomes 0 and the point keeps the values it was born with.
TEST(LineEmitterTest, ALifeOfZeroGivesZeroStepsNotInfinities) {
    LineParticleEmitterCore::InitParam p = Spark(0, 0);
    p.m_width_mode = 1;
    LineParticleEmitterCore core;
    core.Setup(p);
    core.Emit(kOrigin, kUp, 1);
    const LineParticleRecord& record = core.Ring().At(0);
    EXPECT_EQ(record.m_width_step, 0.0f);
    EXPECT_EQ(record.m_color_step.w, 0.0f);

    LineStripEmitterCore::InitParam s = Trail(4, 10);
    s.m_width_mode = 1;
    s.m_color_end = {0.0f, 0.0f, 0.0f, 0.0f};
    LineStripEmitterCore strip;
    strip.Setup(s);
    strip.Emit(At(0.0f), kUp, 1);
    // Changed parameters count for later emissions only. The first point keeps its life of 10 and,
    // being the oldest, holds the dead one in the strip, because points leave from the front.
    strip.Param().m_life_min = strip.Param().m_life_max = 0;
    strip.Emit(At(1.0f), kUp, 1);  // dead from birth, behind a live oldest point
    strip.Update();
    strip.UpdateBounds();
    ASSERT_EQ(strip.Vertices().Count(), 2u) << "strips draw their dead points";
    const xgl::ren::LinePoint& dead = strip.Vertices()[1];
    EXPECT_TRUE(std::isfinite(dead.halfWidth));
    // Trail sets neither width nor start colour, so these are the default values. They are
    // unchanged although mode 1 and a transparent end colour would otherwise have altered them in
    // the Update.
    EXPECT_FLOAT_EQ(dead.halfWidth, 1.0f);
    EXPECT_FLOAT_EQ(dead.color[3], 1.0f);
}

// PrepareVertices returns the number of vertices to draw. A segment needs two ends, so an empty
// strip and a lone point both return 0, not their point count.
TEST(LineEmitterTest, AStripOfOnePointDrawsNothingTwoPointsOneSegment) {
    LineStripEmitterCore core;
    core.Setup(Trail(8, 60));
    core.UpdateBounds();
    EXPECT_EQ(core.PrepareVertices(), 0u);
    core.Emit(At(0.0f), kUp, 1);
    core.UpdateBounds();
    EXPECT_EQ(core.PrepareVertices(), 0u);
    core.Emit(At(1.0f), kUp, 1);
    core.UpdateBounds();
    EXPECT_EQ(core.PrepareVertices(), 2u);
}

// With a step of 0.25 the points y = 0, 1, 2 get 0, 0.25 and 0.5. Two more emissions push out y =
// 0 and 1, leaving 0.5, 0.75 and 1. Numbering again from the oldest point would put the survivor
// back to 0 and make the texture slide along the strip.
TEST(LineEmitterTest, EmittingIntoAFullRingDoesNotSlideTheRunningCoordinate) {
    LineStripEmitterCore::InitParam p = Trail(3, 60);
    p.m_tex_coord_step = 0.25f;
    LineStripEmitterCore core;
    core.Setup(p);
    for (int i = 0; i < 3; ++i) core.Emit(At(static_cast<float>(i)), kUp, 1);
    core.UpdateBounds();
    // The point at y = 2 carries coordinate 0.5.
    EXPECT_FLOAT_EQ(core.Vertices()[2].v, 0.5f);
    for (int i = 3; i < 5; ++i) core.Emit(At(static_cast<float>(i)), kUp, 1);
    core.UpdateBounds();
    ASSERT_EQ(core.Vertices().Count(), 3u);
    EXPECT_FLOAT_EQ(core.Vertices()[0].position[1], 2.0f);
    EXPECT_FLOAT_EQ(core.Vertices()[0].v, 0.5f) << "the survivor keeps its coordinate";
    EXPECT_FLOAT_EQ(core.Vertices()[2].v, 1.0f);
    // Points leaving from the front move the coordinate with them too.
    LineStripEmitterCore::InitParam q = Trail(4, 1);
    q.m_tex_coord_step = 0.25f;
    LineStripEmitterCore ageing;
    ageing.Setup(q);
    ageing.Emit(At(0.0f), kUp, 1);
    ageing.Update();  // the first point reaches life 0
    // Only the point emitted next gets the long life, so the following Update removes the first
    // point and nothing else.
    ageing.Param().m_life_min = ageing.Param().m_life_max = 60;
    ageing.Emit(At(1.0f), kUp, 1);
    ageing.UpdateBounds();
    EXPECT_FLOAT_EQ(ageing.Vertices()[1].v, 0.25f);
    ageing.Update();  // the dead oldest point leaves
    ageing.UpdateBounds();
    ASSERT_EQ(ageing.Vertices().Count(), 1u);
    // The survivor has moved from index 1 to index 0, yet its coordinate is still one step of
    // 0.25.
    EXPECT_FLOAT_EQ(ageing.Vertices()[0].v, 0.25f);
}

// Mode 1 spreads evenly over n - 1 gaps, so a lone point needs a case of its own. The mode 2
// values fit steps of 1/n with the final point set to the last coordinate: four points give 1,
// 0.75, 0.5 and then 0 instead of 0.25. An unknown mode changes nothing.
TEST(LineEmitterTest, SpreadModesAssignCoordinatesAndHandleShortStrips) {
    struct Case {
        const char* name;
        int32_t mode;
        int points;
        std::vector<float> expected;
    };
    // first 1, last 0.
    const Case kCases[] = {
        {"mode 1, three points", 1, 3, {1.0f, 0.5f, 0.0f}},
        {"mode 1, a lone point takes the first", 1, 1, {1.0f}},
        {"mode 2, four points", 2, 4, {1.0f, 0.75f, 0.5f, 0.0f}},
        {"mode 2, two points", 2, 2, {1.0f, 0.0f}},
        {"mode 2, a lone point is left alone", 2, 1, {0.0f}},
        {"mode 7 is left alone", 7, 2, {0.0f, 0.0f}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        LineStripEmitterCore::InitParam p = Trail(8, 60);
        p.m_tex_coord_mode = c.mode;
        LineStripEmitterCore core;
        core.Setup(p);
        for (int i = 0; i < c.points; ++i) core.Emit(At(static_cast<float>(i)), kUp, 1);
        core.UpdateBounds();
        ASSERT_EQ(core.Vertices().Count(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_FLOAT_EQ(core.Vertices()[i].v, c.expected[i]) << i;
    }
}

// Only blend mode 1 keeps the colour of a hidden end and clears its alpha. Modes 2 and 0 clear all
// four components; in additive drawing black adds nothing.
TEST(LineEmitterTest, HiddenEndsLoseTheirWholeColourWhenAdditiveTheirAlphaWhenBlended) {
    struct Case {
        const char* name;
        int32_t blend;
        bool first, last;
        float firstColour[4], lastColour[4];
    };
    const Case kCases[] = {
        {"additive, both ends", 2, true, true, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"alpha, first end", 1, true, false, {1, 0.5f, 0.25f, 0}, {1, 0.5f, 0.25f, 1}},
        {"opaque, last end", 0, false, true, {1, 0.5f, 0.25f, 1}, {0, 0, 0, 0}},
    };
    const float kMiddle[4] = {1.0f, 0.5f, 0.25f, 1.0f};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        LineStripEmitterCore::InitParam p = Trail(8, 60);
        p.m_color_start = {1.0f, 0.5f, 0.25f, 1.0f};
        p.m_blend_mode = c.blend;
        p.m_fade_first_point = c.first;
        p.m_fade_last_point = c.last;
        LineStripEmitterCore core;
        core.Setup(p);
        for (int i = 0; i < 3; ++i) core.Emit(At(static_cast<float>(i)), kUp, 1);
        core.UpdateBounds();
        // A hidden end still counts as a vertex: all three are handed over, and the segment fades
        // towards the end instead of being cut short.
        ASSERT_EQ(core.PrepareVertices(), 3u);
        for (int k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(core.Vertices()[0].color[k], c.firstColour[k]) << k;
            EXPECT_FLOAT_EQ(core.Vertices()[1].color[k], kMiddle[k]) << "the middle is never hidden";
            EXPECT_FLOAT_EQ(core.Vertices()[2].color[k], c.lastColour[k]) << k;
        }
    }
}

// Three steps of 0.3 can miss zero by a rounding error, so the second check matters: the width may
// not end even slightly negative, unlike mode 0 of the line particles.
TEST(LineEmitterTest, StripWidthModeOneReachesZeroAndStaysThere) {
    LineStripEmitterCore::InitParam p = Trail(4, 3);
    p.m_width_mode = 1;
    p.m_width_min = p.m_width_max = 0.9f;
    LineStripEmitterCore core;
    core.Setup(p);
    core.Emit(kOrigin, kUp, 1);
    for (int i = 0; i < 3; ++i) core.Update();
    EXPECT_NEAR(core.Ring().At(0).vertex.halfWidth, 0.0f, 1e-6f);
    EXPECT_GE(core.Ring().At(0).vertex.halfWidth, 0.0f);
}

}  // namespace line_emitter_test
