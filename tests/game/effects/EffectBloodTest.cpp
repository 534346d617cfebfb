// The blood spawns through the effect utility in a scene with one camera:
// the spray's counts, lives and alpha offline and online, the splash's
// cut-off, human blood carried with the body and falling with the physics
// world's gravity, and the lower cap of group 1 that refuses blood first.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "animation_physics/physics/PhysicsWorld.h"
#include "game/effects/EffectLimitter.h"
#include "tests/game/effects/EffectGenUtilFixture.h"

namespace effect_blood_test {

using namespace effect_gen_util_fixture;
using tpk::mt::Vector;

class EffectBloodTest : public EffectGenUtilFixture {
protected:
    void SetUp() override {
        EffectGenUtilFixture::SetUp();
        AddCamera({0.0f, 0.0f, 0.0f, 1.0f});
        m_util = EffectGenUtil::CreateInstance();
    }
    EffectGenUtil* m_util = nullptr;
};

TEST_F(EffectBloodTest, SprayCountLifeAndAlphaFollowTheAmountAndTheOnlineGame) {
    struct Case {
        const char* name;
        float amount;
        bool online;
        uint64_t count;
        uint32_t lifeMin;
        float alpha;
    };
    // The colour's alpha is 0.6: doubled it is held at 1.
    const Case kCases[] = {
        {"amount 1 offline", 1.0f, false, 32, 64, 0.6f},   {"amount 3 offline", 3.0f, false, 32, 180, 0.6f},
        {"amount 3.5 offline", 3.5f, false, 16, 180, 1.0f}, {"amount 5 offline", 5.0f, false, 8, 180, 1.0f},
        {"amount 1 online", 1.0f, true, 16, 64, 1.0f},     {"amount 4 online", 4.0f, true, 16, 180, 1.0f},
        {"amount 4.5 online", 4.5f, true, 8, 180, 1.0f},   {"amount 2.5 offline", 2.5f, false, 32, 160, 0.6f},
    };
    const Vector at{1.0f, 2.0f, 30.0f, 1.0f};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_online.online = c.online;
        m_util->SpawnBloodSpray(at, {0, 1, 0, 1}, {0.5f, 0.1f, 0.2f, 0.6f}, c.amount);
        const std::vector<ParticleObject*> made = ParticleObjects(*m_scene);
        ASSERT_EQ(made.size(), 1u);
        const ParticleEmitterCore& core = made[0]->GetCore();
        const ParticleEmitterCore::InitParam& p = core.Param();
        EXPECT_EQ(core.RingCount(), c.count);
        EXPECT_EQ(p.m_life_min, c.lifeMin);
        EXPECT_EQ(p.m_life_max, c.lifeMin + 16);
        EXPECT_FLOAT_EQ(p.m_color_start_a.w, c.alpha);
        EXPECT_FLOAT_EQ(p.m_color_start_a.y, 0.1f);
        EXPECT_FLOAT_EQ(p.m_color_end.w, 0.0f);
        EXPECT_FLOAT_EQ(p.m_velocity_damping, 1.0f - std::min(c.amount * 0.01f, 0.1f));
        EXPECT_FLOAT_EQ(p.m_speed_max, c.amount * 0.25f);
        EXPECT_TRUE(p.m_draw_as_quads);
        EXPECT_FLOAT_EQ(p.m_quad_param[0], 0.0f);
        // Drawn at the identity moved to the point, emitted from its origin;
        // the texture came by its archive path.
        EXPECT_FLOAT_EQ(made[0]->GetWorld().GetRow(3).z, 30.0f);
        EXPECT_FLOAT_EQ(core.Ring().At(0).draw.position[2], 0.0f);
        EXPECT_TRUE(core.GetTexture().Texture().Handle());
        ClearEffects(*m_scene);
    }
}

TEST_F(EffectBloodTest, SplashIsMadeOnlyWhereACameraSeesItWithinTheCut) {
    // Amount 0.5: radius 4, the cut 300 away.
    struct Case {
        const char* name;
        float z;
        size_t sprays;
        size_t streaks;
    };
    const Case kCases[] = {{"seen near", 250.0f, 1, 1}, {"seen at the cut", 300.0f, 1, 1},
                           {"seen beyond the cut", 310.0f, 0, 0}, {"unseen", -50.0f, 0, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_util->SpawnBloodSplash({0.0f, 0.0f, c.z, 1.0f}, {0, 1, 0, 1}, {0.4f, 0.8f, 0.1f, 0.2f}, 0.5f, 2.0f);
        EXPECT_EQ(ParticleObjects(*m_scene).size(), c.sprays);
        const std::vector<LineParticleObject*> streaks = LineParticleObjects(*m_scene);
        ASSERT_EQ(streaks.size(), c.streaks);
        if (!streaks.empty()) {
            const LineParticleEmitterCore& core = streaks[0]->GetCore();
            const LineParticleEmitterCore::InitParam& p = core.Param();
            EXPECT_EQ(core.RingCount(), 5u);
            // d = 0.5 x 0.25 x 2; the streak alpha 0.2 x 4.
            EXPECT_FLOAT_EQ(p.m_speed_min, 2.5f);
            EXPECT_FLOAT_EQ(p.m_width_max, 2.0f);
            EXPECT_FLOAT_EQ(p.m_width_growth, 0.25f);
            EXPECT_FLOAT_EQ(p.m_color_start.w, 0.8f);
            EXPECT_EQ(p.m_tail_mode, 2);
            EXPECT_TRUE(p.m_alt_shader);
            EXPECT_TRUE(core.GetTexture().Texture().Handle());
        }
        ClearEffects(*m_scene);
    }
}

TEST_F(EffectBloodTest, HumanBloodMovesWithTheBodyAndFallsWithTheWorldsGravity) {
    xgs::game::PhysicsWorld holder;
    holder.Create(nullptr);
    holder.GetWorld()->SetGravity({0.0f, -36.0f, 0.0f, 0.0f});
    xgs::game::PhysicsWorld::SetScene(&holder);
    // A tiny amount: the drops' own speed is at most 0.005.
    const float amount = 0.01f;
    m_util->SpawnHumanBlood({0.0f, 0.0f, 10.0f, 1.0f}, {0, 1, 0, 1}, {1.0f, 0.0f, 0.0f, 1.0f},
                            {0.6f, 0.0f, 0.0f, 0.7f}, amount);
    std::vector<ParticleObject*> made = ParticleObjects(*m_scene);
    xgs::game::PhysicsWorld::SetScene(nullptr);
    ASSERT_EQ(made.size(), 1u);
    ParticleEmitterCore& core = made[0]->GetCore();
    EXPECT_EQ(core.RingCount(), 16u);
    EXPECT_FLOAT_EQ(core.Param().m_acceleration.y, -0.01f);
    EXPECT_FLOAT_EQ(core.Param().m_color_start_a.w, 0.7f) << "human blood keeps its alpha";
    const float damping = 1.0f - amount * 0.01f;
    // Born with the body's velocity plus their own (at most 0.005)...
    for (uint64_t i = 0; i < core.RingCount(); ++i) {
        const ParticleRecord& r = core.Ring().At(i);
        EXPECT_NEAR(r.m_velocity.x, 1.0f, 0.0051f) << i;
        EXPECT_NEAR(r.m_velocity.y, 0.0f, 0.0051f) << i;
    }
    // ...then damped and pulled down by gravity / 3600 each step.
    const Vector before = core.Ring().At(0).m_velocity;
    core.Update();
    EXPECT_NEAR(core.Ring().At(0).m_velocity.x, before.x * damping, 1e-6f);
    EXPECT_NEAR(core.Ring().At(0).m_velocity.y, before.y * damping - 0.01f, 1e-6f);
    ClearEffects(*m_scene);

    // Online: half the drops; beyond 1120 x amount nothing.
    m_online.online = true;
    m_util->SpawnHumanBlood({0.0f, 0.0f, 10.0f, 1.0f}, {0, 1, 0, 1}, {0, 0, 0, 1}, {1, 0, 0, 1}, amount);
    made = ParticleObjects(*m_scene);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->GetCore().RingCount(), 8u);
    ClearEffects(*m_scene);
    m_util->SpawnHumanBlood({0.0f, 0.0f, 12.0f, 1.0f}, {0, 1, 0, 1}, {0, 0, 0, 1}, {1, 0, 0, 1}, amount);
    EXPECT_TRUE(ParticleObjects(*m_scene).empty()) << "12 is beyond 1120 x 0.01";
}

TEST_F(EffectBloodTest, BloodIsRefusedFirstWhenGroupOneIsCrowded) {
    struct Case {
        const char* name;
        bool human;
        int32_t filler;  // the particles already counted in group 1
        bool bloodMade;
    };
    // At amount 1 a spray costs 32 and human blood 16 of the cap 1024.
    const Case kCases[] = {{"room for the spray", false, 992, true},
                           {"no room for the spray", false, 993, false},
                           {"room for human blood", true, 1008, true},
                           {"no room for human blood", true, 1009, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ParticleObject::InitParam filler;
        filler.m_initial_count = c.filler;
        filler.m_life_min = filler.m_life_max = 1000;
        ASSERT_NE(CreateParticleObject(*m_scene, nullptr, filler), nullptr);
        ASSERT_EQ(EffectLimitterBase::Counter(1), static_cast<uint32_t>(c.filler));
        if (c.human) {
            m_util->SpawnHumanBlood({0, 0, 30, 1}, {0, 1, 0, 1}, {0, 0, 0, 1}, {1, 0, 0, 1}, 1.0f);
        } else {
            m_util->SpawnBloodSpray({0, 0, 30, 1}, {0, 1, 0, 1}, {1, 0, 0, 1}, 1.0f);
        }
        // Fire counts in the same group under the cap 0xFFFF.
        m_util->SpawnFire({0, 0, 30, 1}, {0, 1, 0, 1}, 1.0f);
        size_t blood = 0, fires = 0;
        for (ParticleObject* object : ParticleObjects(*m_scene)) {
            const ParticleEmitterCore::InitParam& p = object->GetCore().Param();
            if (p.m_texture_name != nullptr) ++blood;
            if (p.m_life_min == 10) ++fires;
        }
        EXPECT_EQ(blood, c.bloodMade ? 1u : 0u);
        EXPECT_EQ(fires, 1u);
        ClearEffects(*m_scene);
        EXPECT_EQ(EffectLimitterBase::Counter(1), 0u);
    }
}

}  // namespace effect_blood_test
