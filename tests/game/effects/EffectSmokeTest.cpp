// The smoke ring, dust ring, smoke puff and dirt spawns through the effect
// utility: their counts, the flat ring's right angle, the matrix moved to
// the effect, and the dust ring's shake.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/game/effects/EffectGenUtilFixture.h"

namespace effect_smoke_test {

using namespace effect_gen_util_fixture;
using tpk::mt::Vector;

// Spawns smoke and dirt effects through the effect utility and reads back the particle objects
// they leave in the scene. The fixture's set-up runs first, then a recording camera is added and
// the utility is created, so a spawn finds a scene and a camera to shake. The tests then look into
// the emitter core of what was made: its particle count, its parameters and the flight of single
// particles. Tests that loop over cases clear the effects after each case, because the next one
// counts objects from zero.
class EffectSmokeTest : public EffectGenUtilFixture {
protected:
    void SetUp() override {
        EffectGenUtilFixture::SetUp();
        m_camera = AddCamera({0.0f, 0.0f, 0.0f, 1.0f});
        m_util = EffectGenUtil::CreateInstance();
    }
    // The angle between a particle's flight and the axis.
    static float AngleToAxis(const ParticleRecord& r, const Vector& axis) {
        // The velocity is copied because the normalisation works in place and the record is const.
        // The axis is not normalised here, so callers must pass one of unit length.
        Vector v = r.m_velocity;
        tpk::mt::Vec3Normalize(v);
        // Rounding can put the dot product of two unit vectors just above 1, where acos gives NaN;
        // the clamp keeps it in range.
        return std::acos(std::clamp(tpk::mt::Vec3Dot(v, axis), -1.0f, 1.0f));
    }
    RecordingCamera* m_camera = nullptr;
    EffectGenUtil* m_util = nullptr;
};

TEST_F(EffectSmokeTest, SmokeRingLeavesAtRightAnglesToTheAxis) {
    const Vector axis{0.0f, 1.0f, 0.0f, 1.0f};
    m_util->SpawnSmokeRing({0, 0, 40, 1}, axis, 2.0f);
    const std::vector<ParticleObject*> made = ParticleObjects(*m_scene);
    ASSERT_EQ(made.size(), 1u);
    const ParticleEmitterCore& core = made[0]->GetCore();
    ASSERT_EQ(core.RingCount(), 400u);
    EXPECT_FLOAT_EQ(core.Param().m_spin_min, 0.05f);
    EXPECT_FLOAT_EQ(core.Param().m_size_max, 25.0f) << "not scaled by the size";
    // A stride of 37 samples eleven of the 400 particles, indices 0 to 370, across the whole ring.
    for (uint64_t i = 0; i < core.RingCount(); i += 37) {
        const ParticleRecord& r = core.Ring().At(i);
        EXPECT_NEAR(AngleToAxis(r, axis), 1.5707963f, 1e-3f) << i;
        EXPECT_FLOAT_EQ(r.draw.position[2], 40.0f) << "world positions at the identity";
    }
    EXPECT_GE(core.Ring().At(0).m_life, 220);
    EXPECT_LE(core.Ring().At(0).m_life, 260);
}

TEST_F(EffectSmokeTest, DustRingMakesAJetAndAFlatRingAndShakesTheCameras) {
    struct Case {
        const char* name;
        float shakeScale;
        size_t shakes;
    };
    const Case kCases[] = {{"shaking", 1.0f, 1}, {"shake scale 0", 0.0f, 0}};
    const Vector axis{1.0f, 0.0f, 0.0f, 1.0f};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The camera outlives a case, so shakes recorded by the case before would be counted again
        // without this.
        m_camera->shakes.clear();
        m_util->SpawnDustRing({3, 0, 40, 1}, axis, 2.0f, 0.5f, 30, c.shakeScale);
        const std::vector<ParticleObject*> made = ParticleObjects(*m_scene);
        ASSERT_EQ(made.size(), 2u);
        for (size_t k = 0; k < made.size(); ++k) {
            const ParticleEmitterCore& core = made[k]->GetCore();
            EXPECT_EQ(core.RingCount(), 15u);
            EXPECT_EQ(core.Param().m_life_min, 30u);
            EXPECT_EQ(core.Param().m_life_max, 38u);
            // The object's matrix carries the spawn position, which is why the particles below
            // start at x = 0 and not at 3.
            EXPECT_FLOAT_EQ(made[k]->GetWorld().GetRow(3).x, 3.0f);
            EXPECT_TRUE(core.GetTexture().Texture().Handle()) << "loaded by its archive path";
            // The first object a jet along the axis, the second a flat ring.
            const float expected = k == 0 ? 0.0f : 1.5707963f;
            for (uint64_t i = 0; i < core.RingCount(); ++i) {
                const ParticleRecord& r = core.Ring().At(i);
                // A particle that hardly moves has no usable direction: normalising its velocity
                // would blow up rounding noise into an arbitrary angle.
                if (tpk::mt::Vec3Length(r.m_velocity) < 1e-3f) continue;
                EXPECT_NEAR(AngleToAxis(r, axis), expected, 2e-3f) << k << " " << i;
                EXPECT_FLOAT_EQ(r.draw.position[0], 0.0f) << "emitted from the object's origin";
            }
        }
        // The count is asserted before the first entry is read, and a shake scale of 0 must leave
        // no record at all, not one of strength 0.
        ASSERT_EQ(m_camera->shakes.size(), c.shakes);
        if (c.shakes) {
            EXPECT_FLOAT_EQ(m_camera->shakes[0].strength, 0.3f);
            EXPECT_FLOAT_EQ(m_camera->shakes[0].scale, 1.0f);
        }
        ClearEffects(*m_scene);
    }
}

TEST_F(EffectSmokeTest, PuffAndDirtCounts) {
    struct Case {
        const char* name;
        bool dirt;
        float size;
        uint64_t count;
        uint32_t lifeMin, lifeMax;
    };
    // The puff lives fit 30 x size for the shortest and 60 more for the longest: size 2.5 gives 75
    // and 135. The counts fit 3 + 3 x size cut to a whole number, so 10.5 becomes 10, and size 0
    // still makes three particles.
    const Case kCases[] = {{"puff of size 0", false, 0.0f, 3, 0, 60},
                           {"puff of size 1", false, 1.0f, 6, 30, 90},
                           {"puff of size 2.5", false, 2.5f, 10, 75, 135},
                           {"dirt", true, 1.0f, 30, 160, 190}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        if (c.dirt) {
            m_util->SpawnDirt({0, 0, 40, 1}, {0, 1, 0, 1}, c.size);
        } else {
            m_util->SpawnSmokePuff({0, 2, 40, 1}, {0, 1, 0, 1}, c.size, 0.0f, 0.5f);
        }
        const std::vector<ParticleObject*> made = ParticleObjects(*m_scene);
        ASSERT_EQ(made.size(), 1u);
        const ParticleEmitterCore& core = made[0]->GetCore();
        EXPECT_EQ(core.RingCount(), c.count);
        EXPECT_EQ(core.Param().m_life_min, c.lifeMin);
        EXPECT_EQ(core.Param().m_life_max, c.lifeMax);
        EXPECT_TRUE(core.GetTexture().Texture().Handle());
        // The puff is spawned at y = 2 and the dirt at y = 0, so this tells whether the matrix
        // took the position of its own call.
        EXPECT_FLOAT_EQ(made[0]->GetWorld().GetRow(3).y, c.dirt ? 0.0f : 2.0f);
        ClearEffects(*m_scene);
    }
}

}  // namespace effect_smoke_test
