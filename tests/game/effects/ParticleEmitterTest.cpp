// The particle emitter's simulation: its ring capacity, continuous bursts,
// generator use and selectors, motion, ageing and the draw list and box it
// hands to the renderer.
#include <gtest/gtest.h>

#include <cstring>

#include "base/math/Random.h"
#include "framework/app/GlobalRandom.h"
#include "game/effects/LineParticleEmitterCore.h"
#include "game/effects/LineStripEmitterCore.h"
#include "game/effects/ParticleEmitterCore.h"
#include "tests/support/TestSupport.h"

namespace particle_emitter_test {

using tpk::mt::Vector;

constexpr Vector kOrigin{0.0f, 0.0f, 0.0f, 1.0f};
constexpr Vector kUp{0.0f, 1.0f, 0.0f, 1.0f};

// A particle flying straight up at a fixed speed, life L.
ParticleEmitterCore::InitParam Straight(uint32_t life, float speed) {
    ParticleEmitterCore::InitParam p;
    // Without continuous emission the ring holds as many particles as the initial count, so this
    // gives room for 4. Setup emits none of them; tests call Emit themselves and raise the count
    // when they need more.
    p.m_initial_count = 4;
    // Equal ends make a range give one value whatever number is drawn, so the results below do not
    // depend on the seed.
    p.m_life_min = p.m_life_max = life;
    p.m_cone_angle_min = p.m_cone_angle_max = 0.0f;
    p.m_speed_min = p.m_speed_max = speed;
    return p;
}

// Returns the state a generator reaches after the given number of steps. The state is passed by
// value, so the caller's is untouched. Comparing it with an emitter's state counts the numbers
// that emitter has drawn.
uint64_t Stepped(uint64_t state, int steps) {
    for (int i = 0; i < steps; ++i) tpk::mt::RandomStep(state);
    return state;
}

// The ring must hold the particles that can be alive at once: initial + count * (life / (interval
// + 1) + 1), with negative inputs taken as 0. For 5 initial, 2 a burst, interval 2 and life 60
// that is 5 + 2 * (20 + 1) = 47.
TEST(ParticleEmitterTest, CapacityFollowsTheCountsAndSafeLimits) {
    struct Case {
        const char* name;
        int32_t initial;
        bool continuous;
        int32_t count, interval;
        uint32_t lifeMax;
        uint32_t capacity;
        // Tells a refusal from a capacity that is 0 because nothing is to be emitted: both give 0,
        // but a refusal also writes a trace line.
        bool traced;
    };
    // The limit of 65536 is inclusive. A burst of 1000 a step with life 1000 needs 1001000 and is
    // refused. With life 0xFFFFFFFF, life + 1 is 2^32, which wraps to 0 in 32 bits, so the sum has
    // to be done wider or the refusal would go unnoticed.
    const Case kCases[] = {
        {"interval 0: a burst every step", 0, true, 1, 0, 60, 61, false},
        {"interval 1: every other step", 0, true, 1, 1, 60, 31, false},
        {"initial burst only", 5, false, 9, 0, 60, 5, false},
        {"initial plus continuous", 5, true, 2, 2, 60, 5 + 2 + 40, false},
        {"negative interval counts as 0", 0, true, 1, -7, 60, 61, false},
        {"negative counts count as 0", -3, true, -2, 0, 60, 0, false},
        {"capacity 65536 is kept", 65536, false, 1, 0, 60, 65536, false},
        {"capacity above 65536 is refused", 0, true, 1000, 0, 1000, 0, true},
        {"a life too long for 32 bits is refused", 0, true, 2, 0, 0xFFFFFFFFu, 0, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        testsupport::TraceCapture trace;
        ParticleEmitterCore::InitParam p;
        p.m_initial_count = c.initial;
        p.m_emit_continuously = c.continuous;
        p.m_emit_count = c.count;
        p.m_emit_interval = c.interval;
        p.m_life_max = c.lifeMax;
        EXPECT_EQ(ParticleEmitterCore::Capacity(p), c.capacity);
        // Checked before Setup runs, so the message must come from Capacity itself.
        EXPECT_EQ(trace.Contains("ring capacity"), c.traced);
        ParticleEmitterCore core;
        core.Setup(p);
        // Setup has to size the ring by the same rule, and it leaves the ring empty even when
        // there is an initial count.
        EXPECT_EQ(core.RingCapacity(), c.capacity);
        EXPECT_EQ(core.RingCount(), 0u);
    }
}

TEST(ParticleEmitterTest, ContinuousBurstsStartAtTheFirstStepAndFollowTheInterval) {
    struct Case {
        const char* name;
        int32_t interval;
        // The interval counts the quiet steps between two bursts, so the period is interval + 1:
        // an interval of 2 emits at steps 1, 4 and 7.
        std::vector<int> burstSteps;  // 1-based steps that emit
    };
    const Case kCases[] = {{"interval 0", 0, {1, 2, 3, 4, 5, 6, 7}}, {"interval 2", 2, {1, 4, 7}}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ParticleEmitterCore::InitParam p = Straight(60, 0.0f);
        p.m_initial_count = 0;
        p.m_emit_continuously = true;
        p.m_emit_count = 2;
        p.m_emit_interval = c.interval;
        ParticleEmitterCore core;
        core.Setup(p);
        uint64_t expected = 0;
        for (int step = 1; step <= 7; ++step) {
            core.Update();
            // Adds a burst of 2 if this step is listed. The life of 60 outlasts the 7 steps, so no
            // particle is retired and the ring count is the running total.
            for (int s : c.burstSteps) expected += s == step ? 2 : 0;
            EXPECT_EQ(core.RingCount(), expected) << "step " << step;
        }
    }
}

TEST(ParticleEmitterTest, SameSeedGivesSameRecordsAndEachEmitterStepsItsGeneratorAFixedCount) {
    // A record's constructor draws its seed from the global generator, once.
    const uint64_t global = xgs::GlobalRandomSeed();
    ParticleEmitterCore::InitParam p;
    EXPECT_EQ(p.m_seed, Stepped(global, 1));
    EXPECT_EQ(xgs::GlobalRandomSeed(), p.m_seed);
    p.m_initial_count = 8;
    ParticleEmitterCore a, b;
    // Both emitters are set up from one record and so start from the same seed; a second record
    // would have drawn another.
    a.Setup(p);
    b.Setup(p);
    EXPECT_EQ(xgs::GlobalRandomSeed(), p.m_seed) << "setting up draws no seed";
    a.Emit(kOrigin, kUp, 3);
    b.Emit(kOrigin, kUp, 3);
    ASSERT_EQ(a.RingCount(), 3u);
    for (uint64_t i = 0; i < 3; ++i) {
        const ParticleRecord& x = a.Ring().At(i);
        const ParticleRecord& y = b.Ring().At(i);
        // Compares the drawn part bit for bit, without tolerance: the same seed must give the same
        // numbers in the same order.
        EXPECT_EQ(std::memcmp(&x.draw, &y.draw, sizeof(x.draw)), 0) << i;
        EXPECT_EQ(x.m_velocity.x, y.m_velocity.x);
        EXPECT_EQ(x.m_velocity.z, y.m_velocity.z);
        EXPECT_EQ(x.m_spin, y.m_spin);
        EXPECT_EQ(x.m_life, y.m_life);
    }
    EXPECT_NE(a.Ring().At(0).draw.angle, a.Ring().At(1).draw.angle) << "each particle draws its own numbers";
    // Three particles at 9 numbers each make 27 steps from the seed. An extra or missing draw in
    // Emit shifts the numbers of the particles after it and shows up here.
    EXPECT_EQ(a.RandomState(), Stepped(p.m_seed, 9 * 3));

    LineParticleEmitterCore::InitParam lp;
    // The ring needs room before Emit: an emitter without capacity draws no numbers, and the count
    // below would then not hold.
    lp.m_initial_count = 4;
    LineParticleEmitterCore line;
    line.Setup(lp);
    line.Emit(kOrigin, kUp, 3);
    // A line particle takes 5 numbers, 15 for three; the strip emitter below takes 7, so 21. Each
    // kind keeps its own count.
    EXPECT_EQ(line.RandomState(), Stepped(lp.m_seed, 5 * 3));

    LineStripEmitterCore::InitParam sp;
    sp.m_initial_count = 4;
    LineStripEmitterCore strip;
    strip.Setup(sp);
    strip.Emit(kOrigin, kUp, 3);
    EXPECT_EQ(strip.RandomState(), Stepped(sp.m_seed, 7 * 3));
}

TEST(ParticleEmitterTest, ConstantSelectorsPickTheEndsOfEachRange) {
    struct Case {
        const char* name;
        int32_t selector;
        float size, speed;
    };
    const Case kCases[] = {{"selector 6: minimum", 6, 2.0f, 0.5f}, {"selector 7: maximum", 7, 3.0f, 1.5f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ParticleEmitterCore::InitParam p = Straight(60, 0.0f);
        p.m_size_min = 2.0f;
        p.m_size_max = 3.0f;
        p.m_speed_min = 0.5f;
        p.m_speed_max = 1.5f;
        // Set after Straight, whose equal speeds are replaced above by a real range; otherwise the
        // minimum and maximum could not be told apart.
        p.m_size_random = p.m_speed_random = c.selector;
        ParticleEmitterCore core;
        core.Setup(p);
        core.Emit(kOrigin, kUp, 4);
        // Four particles are checked because a random pick could hit an end once by chance, but
        // not four times running.
        for (uint64_t i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(core.Ring().At(i).draw.size, c.size);
            // With a cone angle of 0 the particle flies along the given direction, so the y
            // velocity is the speed. The tolerance allows for rounding in turning the direction.
            EXPECT_NEAR(core.Ring().At(i).m_velocity.y, c.speed, 1e-5f);
        }
    }
    struct LineCase {
        const char* name;
        int32_t selector;
        float width, speed;
    };
    // Line particles number their selectors differently: 3 and 4 are the constant ends here, where
    // the emitter above uses 6 and 7.
    const LineCase kLineCases[] = {{"selector 3: minimum", 3, 0.25f, 2.0f}, {"selector 4: maximum", 4, 0.75f, 4.0f}};
    for (const LineCase& c : kLineCases) {
        SCOPED_TRACE(c.name);
        LineParticleEmitterCore::InitParam p;
        p.m_initial_count = 4;
        p.m_cone_angle_min = p.m_cone_angle_max = 0.0f;
        p.m_width_min = 0.25f;
        p.m_width_max = 0.75f;
        p.m_speed_min = 2.0f;
        p.m_speed_max = 4.0f;
        p.m_width_random = p.m_speed_random = c.selector;
        LineParticleEmitterCore core;
        core.Setup(p);
        core.Emit(kOrigin, kUp, 4);
        for (uint64_t i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(core.Ring().At(i).head.halfWidth, c.width);
            EXPECT_NEAR(core.Ring().At(i).m_velocity.y, c.speed, 1e-5f);
        }
    }
}

TEST(ParticleEmitterTest, SelectorsOutsideTheirRangePickTheMinimum) {
    ParticleEmitterCore::InitParam p = Straight(60, 0.0f);
    p.m_size_min = 2.0f;
    p.m_size_max = 3.0f;
    // One selector lies far above its range and the other is negative, so both sides of the range
    // check are covered. Each must fall back to the minimum: size 2 and life 10.
    p.m_size_random = 1000000;
    p.m_life_random = -5;
    p.m_life_min = 10;
    p.m_life_max = 20;
    ParticleEmitterCore core;
    core.Setup(p);
    core.Emit(kOrigin, kUp, 2);
    EXPECT_FLOAT_EQ(core.Ring().At(0).draw.size, 2.0f);
    EXPECT_EQ(core.Ring().At(0).m_life, 10);
}

TEST(ParticleEmitterTest, SpinTakesBothSignsWithinItsRange) {
    ParticleEmitterCore::InitParam p = Straight(60, 0.0f);
    // Raised from 4 so that the ring keeps all 400 particles; with the smaller ring just the
    // newest 4 could be read.
    p.m_initial_count = 400;
    ParticleEmitterCore core;
    core.Setup(p);
    core.Emit(kOrigin, kUp, 400);
    int negative = 0, positive = 0;
    for (uint64_t i = 0; i < 400; ++i) {
        const float spin = core.Ring().At(i).m_spin;
        EXPECT_LE(spin, 0.1f);
        EXPECT_GE(spin, -0.1f);
        negative += spin < 0.0f ? 1 : 0;
        positive += spin > 0.0f ? 1 : 0;
    }
    // Even odds: 200 expected each, a standard deviation of 10.
    EXPECT_GT(negative, 170);
    EXPECT_GT(positive, 170);
}

TEST(ParticleEmitterTest, AParticleOfLifeLMovesLTimesAndIsDrawnOnlyWhileAlive) {
    constexpr uint32_t kLife = 5;
    ParticleEmitterCore core;
    core.Setup(Straight(kLife, 0.5f));
    core.Emit({1.0f, 2.0f, 3.0f, 1.0f}, kUp, 1);
    // Runs two steps past the life to see both the step in which the particle dies and the one
    // that retires it.
    for (uint32_t step = 1; step <= kLife + 2; ++step) {
        core.Update();
        // Builds the draw list and the box from the ring as it stands now, so it has to follow
        // Update.
        core.UpdateBounds();
        // The particle still moves in the step that ends its life, then stops: at life 5 and speed
        // 0.5 it ends at 2 + 2.5 = 4.5.
        const uint64_t moved = step < kLife ? step : kLife;
        if (step <= kLife) {
            ASSERT_EQ(core.RingCount(), 1u) << step;
            EXPECT_NEAR(core.Ring().At(0).draw.position[1], 2.0f + 0.5f * static_cast<float>(moved), 1e-5f);
        } else {
            EXPECT_EQ(core.RingCount(), 0u) << "retired once dead and oldest";
        }
        // Drawn after steps 1 to 4. After step 5 its life is 0, so it is in the ring but no longer
        // in the list; step 6 takes it out of the ring.
        EXPECT_EQ(core.DrawList().Count(), step < kLife ? 1u : 0u) << step;
    }
}

// Each step moves a particle by its velocity, then damps the velocity and
// adds the acceleration; a line particle's head moves the same way.
TEST(ParticleEmitterTest, EachStepMovesByTheVelocityThenDampsAndAcceleratesIt) {
    constexpr float kDamping = 0.5f;
    constexpr Vector kAcceleration{0.25f, -0.1f, 0.0f, 0.0f};
    // Where a particle leaving (1, 2, 3) at (0, 1, 0) stands after each step.
    auto expected = [&](int steps) {
        // By hand: step 1 ends at (1, 3, 3) with velocity (0.25, 0.4, 0), and step 2 at (1.25,
        // 3.4, 3) with velocity (0.375, 0.1, 0).
        Vector at{1.0f, 2.0f, 3.0f, 1.0f}, v{0.0f, 1.0f, 0.0f, 0.0f};
        for (int i = 0; i < steps; ++i) {
            // The move uses the velocity from before damping. In the other order the first step
            // would reach y = 2.4 instead of 3.
            at = {at.x + v.x, at.y + v.y, at.z + v.z, 1.0f};
            v = {v.x * kDamping + kAcceleration.x, v.y * kDamping + kAcceleration.y,
                 v.z * kDamping + kAcceleration.z, 0.0f};
        }
        return at;
    };
    ParticleEmitterCore::InitParam p = Straight(60, 1.0f);
    p.m_velocity_damping = kDamping;
    p.m_acceleration = kAcceleration;
    ParticleEmitterCore core;
    core.Setup(p);
    core.Emit({1.0f, 2.0f, 3.0f, 1.0f}, kUp, 1);
    LineParticleEmitterCore::InitParam lp;
    lp.m_initial_count = 4;
    lp.m_cone_angle_min = lp.m_cone_angle_max = 0.0f;
    lp.m_speed_min = lp.m_speed_max = 1.0f;
    lp.m_velocity_damping = kDamping;
    lp.m_acceleration = kAcceleration;
    LineParticleEmitterCore line;
    line.Setup(lp);
    line.Emit({1.0f, 2.0f, 3.0f, 1.0f}, kUp, 1);
    for (int step = 1; step <= 4; ++step) {
        SCOPED_TRACE(step);
        core.Update();
        line.Update();
        const Vector want = expected(step);
        ASSERT_EQ(core.RingCount(), 1u);
        ASSERT_EQ(line.RingCount(), 1u);
        // The pointers are taken anew after each step and lead into the two rings, so one set of
        // checks serves both kinds of particle.
        const float* moved[2] = {core.Ring().At(0).draw.position, line.Ring().At(0).head.position};
        for (const float* at : moved) {
            EXPECT_NEAR(at[0], want.x, 1e-5f);
            EXPECT_NEAR(at[1], want.y, 1e-5f);
            EXPECT_NEAR(at[2], want.z, 1e-5f);
        }
    }
}

// Frames may take several steps: a particle that is drawn, then dies and is
// retired within one frame's steps must not stay in the list the render
// thread draws (it reads the list, never the ring the steps change).
TEST(ParticleEmitterTest, AParticleRetiredBetweenTwoFramesLeavesTheDrawListEmpty) {
    ParticleEmitterCore core;
    core.Setup(Straight(2, 0.5f));
    core.Emit(kOrigin, kUp, 1);
    core.Update();
    core.UpdateBounds();
    ASSERT_EQ(core.DrawList().Count(), 1u);
    // With one step of life left, the first of these steps ends it, the second retires it, and the
    // third runs on an empty ring.
    for (int step = 0; step < 3; ++step) core.Update();
    ASSERT_EQ(core.RingCount(), 0u);
    // The list must be rebuilt even though the ring is empty. Returning early here would leave the
    // particle listed in the frame before and keep it on the screen.
    core.UpdateBounds();
    EXPECT_EQ(core.DrawList().Count(), 0u);
}

TEST(ParticleEmitterTest, ABurstAboveCapacityKeepsTheNewest) {
    ParticleEmitterCore::InitParam p = Straight(60, 0.0f);
    p.m_initial_count = 3;
    ParticleEmitterCore core;
    core.Setup(p);
    for (int i = 0; i < 5; ++i) core.Emit({static_cast<float>(i), 0.0f, 0.0f, 1.0f}, kUp, 1);
    ASSERT_EQ(core.RingCount(), 3u);
    // Index 0 is the oldest particle kept. Of those at x = 0 to 4 the first two were overwritten,
    // so 2, 3 and 4 remain in order.
    for (uint64_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(core.Ring().At(i).draw.position[0], 2.0f + i);
    // A capacity of 0 takes nothing and draws no numbers.
    p.m_initial_count = 0;
    // Setting up a used emitter starts it afresh: the ring is empty and the generator is back at
    // the record's seed, as the checks below need.
    core.Setup(p);
    core.Emit(kOrigin, kUp, 4);
    EXPECT_EQ(core.RingCount(), 0u);
    EXPECT_EQ(core.RandomState(), p.m_seed);
}

TEST(ParticleEmitterTest, ColoursStayAtOrAboveZeroAndOnlyTheDrawnAlphaIsLimited) {
    ParticleEmitterCore::InitParam p = Straight(4, 0.0f);
    // Equal start colours leave nothing to chance between them.
    p.m_color_start_a = p.m_color_start_b = {3.0f, 0.5f, 0.0f, 3.0f};
    // Over a life of 4 green changes by (-4 - 0.5) / 4 = -1.125 a step, so the first step already
    // takes it below 0. Red and alpha start and end at 3 and stay there.
    p.m_color_end = {3.0f, -4.0f, 0.0f, 3.0f};
    ParticleEmitterCore core;
    core.Setup(p);
    core.Emit(kOrigin, kUp, 1);
    core.Update();
    core.UpdateBounds();
    const ParticleRecord& record = core.Ring().At(0);
    EXPECT_FLOAT_EQ(record.draw.color[1], 0.0f) << "0.5 - 1.125 is cut to 0";
    EXPECT_FLOAT_EQ(record.draw.color[3], 3.0f) << "the record keeps its alpha";
    ASSERT_EQ(core.DrawList().Count(), 1u);
    EXPECT_FLOAT_EQ(core.DrawList()[0].color[0], 3.0f) << "red may brighten";
    // The limit is applied to the copy in the draw list, so the simulated alpha can fade down from
    // above 1 without losing its true value.
    EXPECT_FLOAT_EQ(core.DrawList()[0].color[3], 1.0f) << "the drawn alpha stops at 1";
}

TEST(ParticleEmitterTest, TheCellStopsAtTheLastCell) {
    ParticleEmitterCore::InitParam p = Straight(2, 0.0f);
    p.m_cell_count = 4;  // the cell steps by 2 a step
    ParticleEmitterCore core;
    core.Setup(p);
    core.Emit(kOrigin, kUp, 1);
    core.Update();
    EXPECT_EQ(core.Ring().At(0).draw.frame, 2);
    core.Update();
    // The second step would bring the cell to 4, one past the last index, so it is held at 3. The
    // particle's life ends in this step too, but its record can still be read from the ring.
    EXPECT_EQ(core.Ring().At(0).draw.frame, 3);
    EXPECT_FLOAT_EQ(core.Ring().At(0).m_cell_position, 3.0f);
}

TEST(ParticleEmitterTest, DeadParticlesStillInTheRingGiveTheLeastBoxAtTheOriginAndNoDrawing) {
    ParticleEmitterCore::InitParam p = Straight(1, 0.0f);
    ParticleEmitterCore core;
    core.Setup(p);
    core.Emit({5.0f, 5.0f, 5.0f, 1.0f}, kUp, 2);
    // Called before a step is taken, while both particles are alive: they share one place, so the
    // box is centred there.
    core.UpdateBounds();
    EXPECT_FLOAT_EQ(core.Bounds().Center().x, 5.0f);
    EXPECT_FLOAT_EQ(core.Bounds().HalfExtent().x, 1.0f) << "size 1 around the particle";
    core.Update();  // both reach life 0 and stay in the ring until the next step
    core.UpdateBounds();
    ASSERT_EQ(core.RingCount(), 2u);
    EXPECT_EQ(core.DrawList().Count(), 0u);
    const Vector& c = core.Bounds().Center();
    const Vector& h = core.Bounds().HalfExtent();
    EXPECT_EQ(c.x, 0.0f);
    EXPECT_EQ(c.y, 0.0f);
    EXPECT_EQ(c.z, 0.0f);
    EXPECT_EQ(c.w, 1.0f);
    // With no live particle there is no minimum or maximum to build a box from. The fixed tiny box
    // avoids an inverted or empty one.
    EXPECT_FLOAT_EQ(h.x, 0.0001f);
    EXPECT_FLOAT_EQ(h.y, 0.0001f);
    EXPECT_FLOAT_EQ(h.z, 0.0001f);
}

TEST(ParticleEmitterTest, ALifeOfZeroStepsNothingAndIsRetired) {
    ParticleEmitterCore::InitParam p = Straight(0, 0.0f);
    p.m_color_end = {0.0f, 0.0f, 0.0f, 0.0f};
    p.m_cell_count = 4;
    ParticleEmitterCore core;
    core.Setup(p);
    core.Emit(kOrigin, kUp, 1);
    const ParticleRecord& record = core.Ring().At(0);
    EXPECT_EQ(record.m_life, 0);
    // A life of 0 cannot be divided by: the colour step and the cell step, 4 / 0 here, must be 0
    // and not infinite.
    EXPECT_EQ(record.m_color_step.x, 0.0f);
    EXPECT_EQ(record.m_cell_step, 0.0f);
    core.Update();
    // The particle was dead when the step began, so this step retires it. One of life 1 dies
    // during its first step and stays until the second.
    EXPECT_EQ(core.RingCount(), 0u);
}

TEST(ParticleEmitterTest, TheBoxMatrixScalesTheWorldAxesAndPlacesTheCentre) {
    ParticleEmitterCore::InitParam p = Straight(10, 0.0f);
    p.m_size_min = p.m_size_max = 0.5f;
    ParticleEmitterCore core;
    core.Setup(p);
    core.Emit({0.0f, 0.0f, 0.0f, 1.0f}, kUp, 1);
    core.Emit({2.0f, 4.0f, 0.0f, 1.0f}, kUp, 1);
    // The sizes widen the box on all sides: x runs from -0.5 to 2.5 and y from -0.5 to 4.5, giving
    // the centre (1, 2, 0) and the half extent (1.5, 2.5, 0.5).
    core.UpdateBounds();
    tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
    world.m[0][0] = 2.0f;  // x axis twice as long
    world.SetRow(3, {10.0f, 0.0f, 0.0f, 1.0f});
    tpk::mt::Matrix box;
    core.GetBoundsMatrix(box, world);
    // Each axis row is the world's row scaled by the box's half extent on that axis, here 2 * 1.5
    // = 3.
    EXPECT_FLOAT_EQ(box.m[0][0], 2.0f * 1.5f);
    EXPECT_FLOAT_EQ(box.m[1][1], 2.5f);
    EXPECT_FLOAT_EQ(box.m[2][2], 0.5f);
    // The centre goes through the whole world matrix, scale included: 10 + 2 * 1 = 12. Adding the
    // bare centre would give 11.
    EXPECT_FLOAT_EQ(box.m[3][0], 10.0f + 2.0f * 1.0f);
    EXPECT_FLOAT_EQ(box.m[3][1], 2.0f);
    EXPECT_FLOAT_EQ(box.m[3][3], 1.0f);
}

}  // namespace particle_emitter_test
