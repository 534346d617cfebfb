// The plasma bolt and its burst: trail points per step from the distance
// over half the size, a first-step hit that still leaves its trail, the
// burst's detail divisor from the camera's distance (with its near
// override), an unseen hit that makes nothing, and the shake threshold.
#include <cmath>

#include "game/bullets/PlasmaBullet01.h"
#include "game/effects/EffectGenUtil.h"
#include "game/effects/LightEffect.h"
#include "tests/game/bullets/SolidRig.h"
#include "tests/support/TestSupport.h"

namespace plasma_bullet_test {

using namespace bullettest;
using datakit::TpoNode;

class PlasmaBulletTest : public SolidScene {
protected:
    void SetUp() override {
        SolidScene::SetUp();
        EffectGenUtil::CreateInstance();
    }
    void TearDown() override {
        EffectGenUtil::DestroyInstance();
        SolidScene::TearDown();
    }
    // The record takes the node's pointer, so the node must live as long as the bolt made from it.
    // The fixture's m_node does; a test with its own node removes the bolt before that node goes.
    PlasmaBullet01* Plasma(BulletBase::InitParam& param, const ParamNode& node) {
        param.m_custom_parameter = node.Get();
        return Shoot<PlasmaBullet01>(u"PlasmaBullet01", param, P(0, 1, 0), P(0, 0, 1));
    }
    // The second child is the trail's life in steps, 20 here. It sizes the core ring and decides
    // how long a finished bolt stays.
    const ParamNode m_node{TpoNode::Array({TpoNode::Int(0), TpoNode::Int(20)})};
};

TEST_F(PlasmaBulletTest, ABoltOfSize1At3AStepLeavesSixTrailPointsAStep) {
    BulletBase::InitParam param = Record(nullptr, 3.0f);
    param.m_size = 1.0f;
    param.m_alive_time = 600;
    PlasmaBullet01* bolt = Plasma(param, m_node);
    ASSERT_NE(bolt, nullptr);
    // Distance 3 a step over half the size, 0.5, makes 6 points a step.
    EXPECT_EQ(bolt->TrailDensity(), 6u);
    // One place more than density times life: 6 x 20 + 1 = 121 for the core, and 6 x 16 + 1 = 97
    // for the glow, whose points live 16 steps.
    EXPECT_EQ(bolt->TrailCore().RingCapacity(), 6u * 20u + 1u);
    EXPECT_EQ(bolt->TrailGlow().RingCapacity(), 6u * 16u + 1u);
    EXPECT_NEAR(bolt->Control().m_hit_radius, 0.1f, 1e-6f) << "a tenth of the adjusted size";
    // Three steps are far below both lives, so no point has ended yet and the count is simply 6
    // times the steps.
    for (uint64_t step = 1; step <= 3; ++step) {
        Frames(1);
        EXPECT_EQ(bolt->TrailCore().RingCount(), 6u * step);
        EXPECT_EQ(bolt->TrailGlow().RingCount(), 6u * step);
    }
}

// The trail's life from the parameter file sizes its ring (points a step
// times the life): bounded to one step below and a minute above.
TEST_F(PlasmaBulletTest, TheTrailLifeIsBoundedWhereItIsRead) {
    // The capacity shows the life that was really used: 0 becomes 1 and gives 7 places, while 3600
    // and everything above it give 21601. The largest int times 6 would not fit in 32 bits, so the
    // bound has to come before the product.
    struct Case {
        const char* name;
        int32_t life;
        uint32_t capacity;
        const char* trace;
    } const kCases[] = {
        {"a life of 0", 0, 6u * 1u + 1u, "trail life 0 below 1"},
        {"a minute", 3600, 6u * 3600u + 1u, nullptr},
        {"past a minute", 3601, 6u * 3600u + 1u, "trail life 3601 above 3600"},
        {"the largest int", 2147483647, 6u * 3600u + 1u, "trail life 2147483647 above 3600"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The capture starts before the shot, because the life is read and the message written
        // while the bolt is being made.
        testsupport::TraceCapture trace;
        BulletBase::InitParam param = Record(nullptr, 3.0f);
        param.m_size = 1.0f;
        param.m_alive_time = 600;
        const ParamNode node{TpoNode::Array({TpoNode::Int(0), TpoNode::Int(c.life)})};
        PlasmaBullet01* bolt = Plasma(param, node);
        ASSERT_NE(bolt, nullptr);
        EXPECT_EQ(bolt->TrailCore().RingCapacity(), c.capacity);
        // A null trace means the case expects no particular message; the absence of one is not
        // checked.
        if (c.trace) {
            EXPECT_TRUE(trace.Contains(c.trace)) << testing::PrintToString(trace.Lines());
        }
        // The node is local to this pass of the loop, so the bolt that points at it is removed and
        // given a frame to go first.
        bolt->Remove();
        Frames(1);
    }
}

TEST_F(PlasmaBulletTest, AHitInTheFirstStepStillLeavesItsTrailThenTheBoltFades) {
    // The wall is at 2 and the first step covers 3, so the hit falls inside that step.
    AddWallAtZ(2.0f);
    BulletBase::InitParam param = Record(nullptr, 3.0f);
    param.m_size = 1.0f;
    param.m_alive_time = 600;
    PlasmaBullet01* bolt = Plasma(param, m_node);
    ASSERT_NE(bolt, nullptr);
    const tpk::ut::WeakPtr<SceneObject> handle = Handle(bolt);
    Frames(1);
    ASSERT_TRUE(bolt->Control().m_finished);
    EXPECT_GT(bolt->TrailCore().RingCount(), 0u) << "the first step's points";
    // An equal count one frame later shows two things: a finished bolt adds no points, and none of
    // the first ones has ended yet.
    const uint64_t left = bolt->TrailCore().RingCount();
    Frames(1);
    EXPECT_EQ(bolt->TrailCore().RingCount(), left) << "no more points once finished";
    int frames = 0;
    // Two frames have already run when this count starts, so points that live 20 steps leave about
    // 18 to wait, inside the bounds of 17 and 21.
    while (!handle.Expired() && frames < 40) {
        Frames(1);
        ++frames;
    }
    EXPECT_TRUE(handle.Expired());
    EXPECT_GE(frames, 17) << "it stays while its core points live (20 steps)";
    EXPECT_LE(frames, 21);
}

TEST_F(PlasmaBulletTest, TheDetailDivisorFollowsTheCamerasDistanceWithTheNearOverride) {
    struct Case {
        const char* name;
        float distance;  // in blasts
        uint32_t divisor;
    };
    // The divisor does not simply grow with distance. It is 4 right at the blast, falls to 1 in
    // the middle range and rises again to 2 and 3 far away.
    const Case kCases[] = {{"1.0: nearer than 1.125", 1.0f, 4},
                           {"2.0: nearer than 2.25", 2.0f, 2},
                           {"10: the online reduction", 10.0f, 1},
                           {"40: beyond 15", 40.0f, 2},
                           {"50: beyond 45", 50.0f, 3}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The function takes the distance in units and the blast size. With a blast of 2, a case
        // of 10 blasts is passed as 20. It is static, so no scene or bolt is needed.
        EXPECT_EQ(PlasmaBullet01::DetailDivisor(c.distance * 2.0f, 2.0f), c.divisor);
    }
}

TEST_F(PlasmaBulletTest, ASeenHitBurstsShakesAndLightsAndAnUnseenOneMakesNothing) {
    struct Case {
        const char* name;
        bool camera;
        float blast;
        size_t bursts, lights, shakes;
    };
    const Case kCases[] = {{"seen", true, 5.0f, 1, 1, 1},
                           // Its light's life, trunc(0.006 x 42), is 0: gone at once.
                           {"seen, blast below 0.0333: no shake", true, 0.03f, 1, 0, 0},
                           {"unseen", false, 5.0f, 0, 0, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new scene for each case keeps earlier bursts and lights out of the counts, and leaves
        // the unseen case without the camera of the cases before it.
        Stop();
        Start(0);
        RegisterKinds();
        ShakeCamera* camera = c.camera ? AddCamera() : nullptr;
        // At one unit a step the wall at 4.5 is met in the fifth step, so seven frames include the
        // hit and leave the burst young.
        AddWallAtZ(4.5f);
        BulletBase::InitParam param = Record(nullptr, 1.0f);
        param.m_size = 0.5f;
        param.m_explosion = c.blast;
        param.m_color = {1.0f, 0.5f, 1.0f, 1.0f};
        ASSERT_NE(Plasma(param, m_node), nullptr);
        Frames(7);
        const auto bursts = Live<PlasmaBulletHit01>();
        ASSERT_EQ(bursts.size(), c.bursts);
        size_t lights = 0;
        // The burst's light is told from others in the scene by its radius, ten times the blast:
        // 50 for a blast of 5. That light's life scales with the blast over 5 as well, so it lasts
        // 42 steps and is still lit when counted.
        for (PointLight* light : Live<PointLight>())
            if (std::fabs(light->Radius() - 5.0f * (c.blast / 5.0f) * 10.0f) < 1e-3f) ++lights;
        EXPECT_EQ(lights, c.lights);
        if (camera) {
            EXPECT_EQ(camera->shakes.size(), c.shakes);
        }
        // An unseen hit leaves no burst, so there is nothing to index.
        if (!bursts.empty()) {
            // 13.5 units from the camera, far beyond 3 x 15 x 0.03 and well
            // inside 15 x 5.
            const uint32_t q = c.blast < 1.0f ? 3u : 1u;
            EXPECT_EQ(bursts[0]->DetailDivisor(), q);
            EXPECT_EQ(bursts[0]->Burst().RingCount(), PlasmaBulletHit01::kBurst / q);
            // The division is done before the factor 3, and it truncates. With a divisor of 3, ten
            // streaks become 3 x 3 = 9, not 10.
            EXPECT_EQ(bursts[0]->Sparks().RingCount(), 3 * (PlasmaBulletHit01::kSparks / q));
            EXPECT_EQ(bursts[0]->Streaks().RingCount(), 3 * (PlasmaBulletHit01::kStreaks / q));
        }
    }
}

TEST_F(PlasmaBulletTest, ABurstDividesItsCountsAndGoesWhenItsLongestParticleHas) {
    struct Case {
        const char* name;
        int32_t divisor;
        uint32_t held;
    };
    // The divisor is held to the range 1 to 4. The lower end matters most, since the counts are
    // divided by it and 0 would be a division by zero.
    const Case kCases[] = {{"1", 1, 1}, {"4", 4, 4}, {"0 held to 1", 0, 1}, {"9 held to 4", 9, 4}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PlasmaBulletHit01::InitParam p;
        p.m_hit_point = P(0, 1, 5);
        p.m_normal = {0.0f, 0.0f, -1.0f, 0.0f};
        p.m_effect_size = 1.0f;  // L = 42: lives of 42 to 46 steps
        p.m_detail_divisor = c.divisor;
        // Created directly, without a bolt or a camera, so the divisor in the record is the one
        // that is tested.
        PlasmaBulletHit01* burst = m_scene->CreatePlasmaBulletHit01(p);
        ASSERT_NE(burst, nullptr);
        EXPECT_EQ(burst->DetailDivisor(), c.held);
        // With 4 the divisions truncate: 30 / 4 is 7 for the burst, 3 x 6 = 18 sparks and 3 x 2 =
        // 6 streaks.
        EXPECT_EQ(burst->Burst().RingCount(), 30u / c.held);
        EXPECT_EQ(burst->Sparks().RingCount(), 3u * (24u / c.held));
        EXPECT_EQ(burst->Streaks().RingCount(), 3u * (10u / c.held));
        const tpk::ut::WeakPtr<SceneObject> handle = Handle(burst);
        // 40 frames end before the shortest life of 42, and ten more pass the longest of 46, so
        // the burst must still be there at the first check and gone at the second, whatever lives
        // were drawn.
        Frames(40);
        EXPECT_FALSE(handle.Expired());
        Frames(10);
        EXPECT_TRUE(handle.Expired());
    }
}

}  // namespace plasma_bullet_test
