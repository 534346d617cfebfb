// The spark burst in a stepped scene: its emitter settings by mode, where
// its sparks fly, and its removal once no spark is left.
#include <gtest/gtest.h>

#include <cmath>

#include "animation_physics/visibility/System.h"
#include "framework/scene/System.h"
#include "game/bullets/BlowHit01.h"

namespace blow_hit01_test {

using tpk::mt::Matrix;
using tpk::mt::Vector;

// Creates spark bursts in a real scene and checks their emitter settings, the sparks themselves
// and the moment the burst leaves. Make fills an InitParam and places every burst with the same
// turned matrix, so a mixed-up axis or a lost translation shows in the results. The sparks are
// already in the emitter's ring when creation returns, so settings and directions are read without
// a step. Only the removal tests depend on stepping the scene.
constexpr float kPi = 3.14159265f;

class BlowHit01Test : public ::testing::Test {
protected:
    void SetUp() override {
        // The visibility system is created before the scene system, and TearDown destroys the two
        // in the opposite order.
        ASSERT_NE(xgs::umbra::System::CreateInstance(), nullptr);
        m_scene = xgs::game::System::CreateInstance();
        m_scene->BeginScene();
    }
    void TearDown() override {
        m_scene->EndScene();
        xgs::game::System::DestroyInstance();
        xgs::umbra::System::DestroyInstance();
    }
    // A matrix at (1, 2, 3) whose Z row points along +X.
    static Matrix Turned() {
        // A quarter turn about Y: row 0 becomes -Z, row 2 becomes +X and row 1 stays +Y. The rows
        // remain unit length and perpendicular, so directions carry no scale.
        Matrix m = tpk::mt::kIdentityMatrix;
        m.SetRow(0, {0.0f, 0.0f, -1.0f, 0.0f});
        m.SetRow(2, {1.0f, 0.0f, 0.0f, 0.0f});
        m.SetRow(3, {1.0f, 2.0f, 3.0f, 1.0f});
        return m;
    }
    BlowHit01* Make(int32_t mode, uint32_t count, float size, uint32_t life) {
        BlowHit01::InitParam p;
        p.m_mode = mode;
        p.m_count = count;
        p.m_size = size;
        p.m_life = life;
        p.m_color = {1.0f, 0.5f, 0.25f, 1.0f};
        const Matrix world = Turned();
        return m_scene->CreateBlowHit01(&world, p);
    }

    xgs::game::System* m_scene = nullptr;
};

// The angle between a spark's velocity and a direction.
float AngleTo(const Vector& velocity, const Vector& direction) {
    // Only the velocity's length is divided out, so the direction must be a unit vector and the
    // velocity must not be zero.
    const float c = tpk::mt::Vec3Dot(velocity, direction) / tpk::mt::Vec3Length(velocity);
    // Rounding can push the cosine of parallel vectors just past 1, where acos returns NaN and
    // every range check would fail.
    return std::acos(std::fmax(-1.0f, std::fmin(1.0f, c)));
}

TEST_F(BlowHit01Test, EachModeSetsItsConeWidthAndDirection) {
    struct Case {
        const char* name;
        int32_t mode;
        float coneMin, coneMax, width;
        Vector direction;
    };
    // Modes 0 and 1 spray back along the matrix's Z row (+X here): along -X.
    const Case kCases[] = {
        {"mode 0 hollow", 0, 0.15f * kPi, 0.3f * kPi, 2.0f, {-1.0f, 0.0f, 0.0f, 0.0f}},
        {"mode 1 narrow", 1, 0.0f, 0.2f * kPi, 2.0f, {-1.0f, 0.0f, 0.0f, 0.0f}},
        {"mode 2 up and wide", 2, 0.0f, 0.2f * kPi, 4.0f, {0.0f, 1.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        BlowHit01* burst = Make(c.mode, 24, 2.0f, 20);
        ASSERT_NE(burst, nullptr);
        const LineParticleEmitterCore& core = burst->Render().GetCore();
        const LineParticleEmitterCore::InitParam& p = core.Param();
        EXPECT_FLOAT_EQ(p.m_cone_angle_min, c.coneMin);
        EXPECT_FLOAT_EQ(p.m_cone_angle_max, c.coneMax);
        // Three quarters of the life: 20 x 3 / 4 = 15.
        EXPECT_EQ(p.m_life_min, 15u);
        EXPECT_EQ(p.m_life_max, 20u);
        EXPECT_EQ(p.m_tail_mode, 2);
        EXPECT_EQ(p.m_blend_mode, 2);
        EXPECT_EQ(p.m_width_mode, 1);
        EXPECT_FLOAT_EQ(p.m_color_start.y, 0.5f);
        ASSERT_EQ(core.RingCount(), 24u);
        // No step has run yet, so each head is still at the matrix's translation and each velocity
        // is the launch velocity.
        for (uint64_t i = 0; i < core.RingCount(); ++i) {
            const LineParticleRecord& r = core.Ring().At(i);
            EXPECT_FLOAT_EQ(r.head.halfWidth, c.width);
            EXPECT_FLOAT_EQ(r.head.position[0], 1.0f) << "from the matrix's translation";
            EXPECT_FLOAT_EQ(r.head.position[2], 3.0f);
            const float speed = tpk::mt::Vec3Length(r.m_velocity);
            EXPECT_GE(speed, 0.7f - 1e-4f);
            EXPECT_LE(speed, 1.0f + 1e-4f);
            const float angle = AngleTo(r.m_velocity, c.direction);
            // For mode 0 this lower bound proves the cone is hollow; for the others it is zero and
            // always holds.
            EXPECT_GE(angle, c.coneMin - 1e-3f) << i;
            EXPECT_LE(angle, c.coneMax + 1e-3f) << i;
        }
        // The burst is removed and the scene stepped, so that the next mode starts without it.
        burst->Remove();
        m_scene->Step(1);
    }
}

TEST_F(BlowHit01Test, ALifeOfOneGivesTheSparksZeroToOneStep) {
    BlowHit01* burst = Make(1, 4, 1.0f, 1);
    ASSERT_NE(burst, nullptr);
    // Three quarters of 1 in whole steps is 0, so a spark may be born with no life at all.
    EXPECT_EQ(burst->Render().GetCore().Param().m_life_min, 0u);
    EXPECT_EQ(burst->Render().GetCore().Param().m_life_max, 1u);
}

TEST_F(BlowHit01Test, NoSparksOrAnUnknownModeIsGoneAtTheFirstUpdate) {
    struct Case {
        const char* name;
        int32_t mode;
        uint32_t count;
        bool goneAtFirst;
    };
    // The modes 3 and -1 lie just outside either end of the valid range 0 to 2.
    const Case kCases[] = {{"count 0", 0, 0, true}, {"mode 3", 3, 8, true}, {"mode -1", -1, 8, true},
                           {"mode 2 with sparks", 2, 8, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        BlowHit01* burst = Make(c.mode, c.count, 1.0f, 10);
        ASSERT_NE(burst, nullptr) << "made, then gone in its first step";
        // Holds the burst through the step in which it removes itself, so IsRemoving can still be
        // read.
        const xgs::game::SceneObjectHandle keep = burst->LockSelf();
        m_scene->Step(1);
        EXPECT_EQ(burst->IsRemoving(), c.goneAtFirst);
        if (!c.goneAtFirst) {
            EXPECT_TRUE(burst->Render().Visible()) << "shown while it holds sparks";
        }
        // Also reached by bursts that are already removing, so a second Remove has to be harmless.
        burst->Remove();
        m_scene->Step(1);
    }
}

TEST_F(BlowHit01Test, TheBurstGoesInTheFirstStepThatFindsNoSpark) {
    BlowHit01* burst = Make(2, 8, 1.0f, 4);
    ASSERT_NE(burst, nullptr);
    const xgs::game::SceneObjectHandle keep = burst->LockSelf();
    int steps = 0;
    // The cap of 20 keeps a burst that never empties from hanging the test.
    while (!burst->IsRemoving() && steps < 20) {
        m_scene->Step(1);
        ++steps;
    }
    // Lives of 3 or 4 steps; the last dead spark is retired in the step after
    // it died, and the step after that finds the ring empty.
    EXPECT_GE(steps, 5);
    // A longest life of 3 gives 3 + 2 = 5 steps and one of 4 gives 6. The lives are drawn from a
    // range, so both results are accepted.
    EXPECT_LE(steps, 6);
    EXPECT_EQ(burst->Render().GetCore().RingCount(), 0u);
}

}  // namespace blow_hit01_test
