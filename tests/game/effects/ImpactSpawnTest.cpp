// The bullet impact spawns through the effect utility in a headless scene
// with one camera and a fixed floor of the physics kit: the splash
// direction, the counts each spawn makes by the camera's distance, the
// cut-off and size limit of metal sparks, leaves by size and detail, and a
// glass shard that falls onto the floor and shatters there.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "animation_physics/physics/PhysicsWorld.h"
#include "game/effects/ImpactEffects.h"
#include "platform/physics/RigidBodyInfo.h"
#include "platform/physics/Shape.h"
#include "tests/game/effects/EffectGenUtilFixture.h"

namespace impact_spawn_test {

using namespace effect_gen_util_fixture;
using tpk::mt::Vector;

constexpr float kFloorTop = -1.0f;

class ImpactSpawnTest : public EffectGenUtilFixture {
protected:
    void SetUp() override {
        EffectGenUtilFixture::SetUp();
        ASSERT_TRUE(m_holder.Create(nullptr));
        xgs::game::PhysicsWorld::SetScene(&m_holder);
        pal::physics::Ref<pal::physics::Shape> box = pal::physics::CreateBoxShape({200.0f, 0.5f, 400.0f, 0.0f});
        pal::physics::RigidBodyInfo info;
        info.m_shape = box.Get();
        info.m_motionType = pal::physics::MotionType::Fixed;
        // The position is the box's centre and 0.5 its half height, so the centre at -1.5 puts the
        // upper face at -1.5 + 0.5 = -1.
        info.m_position[1] = kFloorTop - 0.5f;
        m_floor = pal::physics::RigidBody::Create(info);
        m_holder.GetWorld()->AddEntity(m_floor.Get());
        // With the camera at the origin and the shots on the z axis, the size of z is the
        // distance, and a negative z lies behind the camera.
        AddCamera({0.0f, 0.0f, 0.0f, 1.0f});
        m_util = EffectGenUtil::CreateInstance();
    }
    void TearDown() override {
        // The base fixture is taken down while the physics world is still installed, then the
        // floor's reference is given up before its world is destroyed. The static pointer is
        // cleared last: m_holder is a member of the test, and a pointer to it must not outlive it.
        EffectGenUtilFixture::TearDown();
        m_floor.Release();
        m_holder.Destroy();
        xgs::game::PhysicsWorld::SetScene(nullptr);
    }
    // Everything the spawns made, then gone.
    void ClearAll() {
        // Remove() marks an object and the frame after it destroys it, so both steps are needed.
        // The counting helpers look at the whole scene, and leftovers of one case would show up in
        // the counts of the next.
        for (xgs::game::SceneObject* object : m_scene->LiveObjects()) object->Remove();
        Frame(*m_scene);
    }

    xgs::game::PhysicsWorld m_holder;
    pal::physics::Ref<pal::physics::RigidBody> m_floor;
    EffectGenUtil* m_util = nullptr;
};

// The ring counts of the line-particle objects with the given tail mode
// (2: spark bursts, 0: dust streaks).
std::vector<uint64_t> LineCounts(xgs::game::System& scene, int32_t tailMode) {
    // One entry for each matching object, so a comparison with {8} checks two things at once: one
    // burst exists, and its ring holds 8. An empty list means that no such object was made.
    std::vector<uint64_t> counts;
    for (LineParticleObject* object : LineParticleObjects(scene))
        if (object->GetCore().Param().m_tail_mode == tailMode) counts.push_back(object->GetCore().RingCount());
    return counts;
}
std::vector<uint64_t> ParticleCounts(xgs::game::System& scene) {
    std::vector<uint64_t> counts;
    for (ParticleObject* object : ParticleObjects(scene)) counts.push_back(object->GetCore().RingCount());
    return counts;
}

void ExpectNear(const Vector& a, const Vector& b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

// The result is 0.75 of the unit mirror plus 0.25 of the unit normal, and it is not brought back
// to length 1: the grazing case gives (0.75, 0.25), about 0.79 long.
TEST(ImpactSplashTest, TheSplashMirrorsTheShotAndTurnsAQuarterTowardTheNormal) {
    const float k = 1.0f / std::sqrt(2.0f);
    struct Case {
        const char* name;
        Vector normal, incoming, splash;
    };
    // Straight in, the normal of length 2 gives the mirror (0, 7), which is (0, 1) as a unit
    // vector. A zero normal leaves the shot unmirrored and adds nothing, so (0, -2) becomes 0.75
    // of (0, -1).
    const Case kCases[] = {
        {"straight in", {0, 2, 0, 0}, {0, -1, 0, 0}, {0, 1, 0, 0}},
        // Mirror (k, k, 0) at 45 degrees; a quarter of the way to (0, 1, 0).
        {"at 45 degrees", {0, 1, 0, 0}, {k, -k, 0, 0}, {0.75f * k, 0.75f * k + 0.25f, 0, 0}},
        // Grazing: the mirror is the shot itself.
        {"grazing", {0, 1, 0, 0}, {1, 0, 0, 0}, {0.75f, 0.25f, 0, 0}},
        // The mirror takes the normal as given: (1, -1) - 2(-2)(0, 2) = (1, 7).
        {"long normal", {0, 2, 0, 0}, {1, -1, 0, 0}, {0.75f / std::sqrt(50.0f), 0.75f * 7.0f / std::sqrt(50.0f) + 0.25f, 0, 0}},
        {"zero normal", {0, 0, 0, 0}, {0, -2, 0, 0}, {0, -0.75f, 0, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ExpectNear(EffectGenUtil::SplashDirection(c.normal, c.incoming, 0.25f), c.splash);
    }
}

// Streaks and smoke shrink with distance by whole-number division: 15 and 6 become 15 / 2 = 7 and
// 3 at 60, then 5 and 2 at 200. The spark burst keeps its 8 at the three seen distances, and a hit
// behind the camera makes none of the three kinds.
TEST_F(ImpactSpawnTest, DustHitCountsFollowTheCamerasDistance) {
    struct Case {
        const char* name;
        float z;
        std::vector<uint64_t> sparks, streaks, smoke;
    };
    // Size 1: radius 5; halved beyond 50, divided by 3 beyond 150.
    const Case kCases[] = {{"40 away", 40.0f, {8}, {15}, {6}},
                           {"60 away", 60.0f, {8}, {7}, {3}},
                           {"200 away", 200.0f, {8}, {5}, {2}},
                           {"unseen", -40.0f, {}, {}, {}}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_util->SpawnDustHit({0.0f, 0.0f, c.z, 1.0f}, {0, 0, -1, 0}, {0, 0, 1, 0}, 1.0f);
        EXPECT_EQ(LineCounts(*m_scene, 2), c.sparks);
        EXPECT_EQ(LineCounts(*m_scene, 0), c.streaks);
        EXPECT_EQ(ParticleCounts(*m_scene), c.smoke);
        ClearAll();
    }
}

TEST_F(ImpactSpawnTest, ObjectHitSparksAreMadeEvenUnseenAndMetalSparksOnlyWithinTheirCut) {
    m_util->SpawnObjectHitSparks({0.0f, 0.0f, -40.0f, 1.0f}, {0, 0, 1, 0}, {0, 0, -1, 0}, 1.0f);
    EXPECT_EQ(LineCounts(*m_scene, 2), std::vector<uint64_t>{8});
    EXPECT_EQ(ParticleCounts(*m_scene), std::vector<uint64_t>{10});
    ClearAll();

    struct Case {
        const char* name;
        float z, size;
        bool made;
        // The smallest ember size is 0.4 times the size that was used. Size 500 gives 40, not 200,
        // which shows that it was lowered to 100 first. The rows that make nothing hold 0, which
        // is not read.
        float emberSize;
    };
    // Size 1: radius 4, cut 300; size 500 is taken as 100: radius 400.
    const Case kCases[] = {{"size 1 within", 250.0f, 1.0f, true, 0.4f},
                           {"size 1 beyond", 310.0f, 1.0f, false, 0.0f},
                           {"size 1 unseen", -10.0f, 1.0f, false, 0.0f},
                           {"size 500 as 100", 310.0f, 500.0f, true, 40.0f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_util->SpawnMetalSparks({0.0f, 0.0f, c.z, 1.0f}, {0, 0, -1, 0}, {0, 0, 1, 0}, c.size);
        const std::vector<ParticleObject*> embers = ParticleObjects(*m_scene);
        EXPECT_EQ(LineCounts(*m_scene, 0), c.made ? std::vector<uint64_t>{10} : std::vector<uint64_t>{});
        EXPECT_TRUE(LineCounts(*m_scene, 2).empty()) << "no spark burst";
        ASSERT_EQ(embers.size(), c.made ? 1u : 0u);
        if (c.made) {
            EXPECT_EQ(embers[0]->GetCore().RingCount(), 8u);
            EXPECT_FLOAT_EQ(embers[0]->GetCore().Param().m_size_min, c.emberSize);
        }
        ClearAll();
    }
}

TEST_F(ImpactSpawnTest, LeavesFollowSizeAndDetailAndGlassAndClayBurstsTheDetail) {
    struct Case {
        const char* name;
        float z, size;
        size_t leaves;
    };
    // Size 1: radius 10, halved beyond 100.
    const Case kCases[] = {{"size 1 near", 40.0f, 1.0f, 5}, {"size 1 at level 2", 150.0f, 1.0f, 2},
                           {"size 0.3", 10.0f, 0.3f, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_util->SpawnLeafFall({0.0f, 0.0f, c.z, 1.0f}, {0, 0, -1, 0}, {0, 0, 1, 0}, c.size);
        const std::vector<LeafFallEffect*> made = LiveOf<LeafFallEffect>(*m_scene);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0]->Leaves().size(), c.leaves);
        EXPECT_TRUE(LineParticleObjects(*m_scene).empty()) << "leaves come without sparks";
        for (int step = 0; step < 3; ++step) m_scene->Step(1);
        // The length fits 4 entries a leaf and 2 more between neighbours: 4n + 2(n - 1) = 6n - 2,
        // so 28 for 5 leaves and 10 for 2. No leaves need the separate 0, since 6 * 0 - 2 would
        // wrap round in an unsigned type.
        EXPECT_EQ(made[0]->Strip().size(), c.leaves ? 6 * c.leaves - 2 : 0u);
        ClearAll();
    }

    m_util->SpawnGlassClash({0.0f, 0.0f, 150.0f, 1.0f}, {0, 0, -1, 0}, {0, 0, 1, 0}, 1.0f);
    m_util->SpawnClaySplash({0.0f, 0.0f, 150.0f, 1.0f}, {0, 0, -1, 0}, {0, 0, 1, 0}, 1.0f);
    EXPECT_EQ(LineCounts(*m_scene, 2), (std::vector<uint64_t>{8, 8}));
    const std::vector<GlassClashEffect*> glass = LiveOf<GlassClashEffect>(*m_scene);
    const std::vector<ClaySplashEffect*> clay = LiveOf<ClaySplashEffect>(*m_scene);
    ASSERT_EQ(glass.size(), 1u);
    ASSERT_EQ(clay.size(), 1u);
    EXPECT_EQ(glass[0]->BurstA().RingCount(), 2u);
    EXPECT_EQ(glass[0]->BurstB().RingCount(), 2u);
    EXPECT_EQ(clay[0]->Dust().RingCount(), 3u);
    EXPECT_EQ(clay[0]->Clods().RingCount(), 4u);
    ClearAll();

    m_util->SpawnGlassClash({0.0f, 0.0f, -150.0f, 1.0f}, {0, 0, 1, 0}, {0, 0, -1, 0}, 1.0f);
    EXPECT_TRUE(LiveOf<GlassClashEffect>(*m_scene).empty()) << "unseen: nothing";
}

TEST_F(ImpactSpawnTest, AGlassShardFallsOntoTheFloorAndShattersThere) {
    // A pane 20 ahead struck head-on; the shard flies back toward the shooter
    // and falls. Glass is struck until a hit throws a large shard.
    GlassClashEffect* glass = nullptr;
    // Whether a hit throws a shard varies from one to the next, so up to 50 are tried. A hit
    // without one is cleared, which keeps the count of effects at 1 for the next attempt; the hit
    // that has one stays in the scene.
    for (int attempt = 0; attempt < 50 && !glass; ++attempt) {
        m_util->SpawnGlassClash({0.0f, 0.0f, 20.0f, 1.0f}, {0, 0, -1, 0}, {0, 0, 1, 0}, 1.0f);
        const std::vector<GlassClashEffect*> made = LiveOf<GlassClashEffect>(*m_scene);
        ASSERT_EQ(made.size(), 1u);
        if (made[0]->HasShard()) {
            glass = made[0];
        } else {
            ClearAll();
        }
    }
    ASSERT_NE(glass, nullptr);
    // The handle is held to the end of the test, because glass is a raw pointer that is read after
    // the steps, and a step may end the effect.
    const xgs::game::SceneObjectHandle keep = glass->LockSelf();
    int steps = 0;
    // The bound of 48 steps ends the loop when the shard never lands, and the assertion after it
    // then reports the failure.
    while (!glass->Shattered() && steps < 48) {
        m_scene->Step(1);
        ++steps;
    }
    ASSERT_TRUE(glass->Shattered()) << "the shard reaches the floor 1 below within its life";
    ASSERT_EQ(glass->Shatter().RingCount(), 5u);
    // The kit's ray against a large box is good to a few hundredths.
    EXPECT_NEAR(glass->Shatter().Ring().At(0).draw.position[1], kFloorTop, 0.1f);
    // Checked from above only: the shard must be lower than -0.8, and one that a step carried
    // below the floor's face passes too.
    EXPECT_LT(glass->ShardPosition().y, kFloorTop + 0.2f);
    EXPECT_EQ(glass->ShardLife(), 100u);
}

}  // namespace impact_spawn_test
