// The lightning bolt: its head on the guide without jitter, its sub-step
// budget, the bounce callback's restitution, a bolt without sub-steps, one
// path per seed, and its touches on a character (damage, sparks, flash).
#include <algorithm>
#include <cmath>
#include <vector>

#include "game/bullets/LightningBullet01.h"
#include "game/effects/EffectGenUtil.h"
#include "game/effects/LightEffect.h"
#include "game/effects/LineParticleObject.h"
#include "tests/game/bullets/SolidRig.h"

namespace lightning_bullet_test {

using namespace bullettest;
using datakit::TpoNode;

// Fires bolts into a stepped scene and reads back the head, the guide, the trail and the
// controller. The effect generator singleton is created once the scene is up and destroyed before
// the scene is torn down, so it exists for as long as a bolt can touch something. Bolt launches
// from (0, 1, 0), so a bolt without jitter fired along +z keeps x at 0 and y at 1, which the
// straight-flight checks rely on.
class LightningBulletTest : public SolidScene {
protected:
    void SetUp() override {
        SolidScene::SetUp();
        EffectGenUtil::CreateInstance();
    }
    void TearDown() override {
        EffectGenUtil::DestroyInstance();
        SolidScene::TearDown();
    }
    // The bolt reads these five values by position, so their order here is part of the format.
    static TpoNode Node(float launchJitter, float jitter, float pull, float restitution, int32_t substeps) {
        return TpoNode::Array({TpoNode::Float(launchJitter), TpoNode::Float(jitter), TpoNode::Float(pull),
                               TpoNode::Float(restitution), TpoNode::Int(substeps)});
    }
    // alive counts sub-steps once the node has any: 90 at 3 a step last 30 steps. The fixed
    // default seed makes a jittering bolt repeat the same path from run to run.
    LightningBullet01* Bolt(const ParamNode& node, float speed, int32_t alive, uint32_t seed = 7,
                            const Vector& direction = P(0, 0, 1)) {
        BulletBase::InitParam param = Record(nullptr, speed);
        param.m_alive_time = alive;
        param.m_random_seed = seed;
        param.m_custom_parameter = node.Get();
        return Shoot<LightningBullet01>(u"LightningBullet01", param, P(0, 1, 0), direction);
    }
};

TEST_F(LightningBulletTest, WithoutJitterOrPullTheHeadRidesTheGuideAndTheTrailRunsAlongTheFlight) {
    const ParamNode node(Node(0.0f, 0.0f, 0.0f, 0.5f, 2));
    auto* bolt = Bolt(node, 0.5f, 120);
    ASSERT_NE(bolt, nullptr);
    EXPECT_EQ(bolt->Control().m_contact_mode, BulletControl::kContactBounceAll);
    EXPECT_TRUE(bolt->Control().m_touch_damage);
    EXPECT_FLOAT_EQ(bolt->Control().m_hit_radius, 0.2f * 0.125f);
    // The controller's own first step runs before the bolt's first update:
    // the head keeps that lead over the guide and moves with it exactly.
    Frames(1);
    // The lead is one sub-step of the launch speed, 0.5, although a whole step moves the guide by
    // two sub-steps, 1.0.
    const Vector lead = tpk::mt::Vec3Sub(bolt->Head(), bolt->GuidePosition());
    EXPECT_NEAR(lead.z, 0.5f, 1e-4f);
    for (int step = 1; step < 20; ++step) {
        Frames(1);
        const Vector head = bolt->Head();
        const Vector guide = bolt->GuidePosition();
        // x and y are compared exactly because nothing should ever be added to them; z is a
        // running sum and needs a tolerance.
        ASSERT_EQ(head.x, 0.0f) << "step " << step;
        ASSERT_EQ(head.y, 1.0f) << "step " << step;
        ASSERT_NEAR(head.z - guide.z, lead.z, 1e-4f) << "step " << step;
    }
    // Two sub-steps of 0.5 each in 20 steps.
    EXPECT_NEAR(bolt->GuidePosition().z, 20.0f, 1e-3f);
    // The points leave on the line and drift at most 0.025 / (1 - 0.9) off it.
    const LineStripEmitterCore& trail = bolt->Trail();
    ASSERT_GT(trail.RingCount(), 30u);
    for (uint64_t i = 0; i < trail.RingCount(); ++i) {
        const float* p = trail.Ring().At(i).vertex.position;
        // Distance from the flight line x = 0, y = 1. The drift is bounded by the geometric sum
        // 0.025 / 0.1 = 0.25, and 0.01 is left for rounding.
        EXPECT_LT(std::hypot(p[0], p[1] - 1.0f), 0.26f) << "point " << i;
    }
}

TEST_F(LightningBulletTest, NinetySubStepsAtThreeAStepWanderThirtyStepsAndFinishTheControllerInTheNext) {
    const ParamNode node(Node(0.1f, 0.2f, 0.1f, 0.5f, 3));
    auto* bolt = Bolt(node, 0.5f, 90);
    ASSERT_NE(bolt, nullptr);
    // Holding the handle lets the test go on reading the bolt after it has begun to be removed.
    const xgs::game::SceneObjectHandle keep = bolt->LockSelf();
    for (int step = 1; step <= 30; ++step) {
        Frames(1);
        ASSERT_EQ(bolt->SubstepsLeft(), 90 - 3 * step) << "step " << step;
        ASSERT_FALSE(bolt->Control().m_finished) << "step " << step;
    }
    // Taken when the budget has just reached 0, so the next step must leave the head here. That
    // step still subtracts its 3, which is why the count ends at -3.
    const Vector head = bolt->Head();
    Frames(1);
    EXPECT_TRUE(bolt->Control().m_finished) << "step 31";
    EXPECT_FALSE(bolt->Trail().Param().m_emit_continuously);
    EXPECT_EQ(bolt->SubstepsLeft(), -3);
    EXPECT_NEAR(bolt->Head().x, head.x, 1e-4f) << "no wandering once the budget is spent";
    EXPECT_NEAR(bolt->Head().z, head.z, 1e-4f);
    // It lives on while its trail fades (points live 54 to 66 sub-steps).
    EXPECT_FALSE(bolt->IsRemoving());
    int more = 0;
    while (!bolt->IsRemoving() && more < 100) {
        Frames(1);
        ++more;
    }
    EXPECT_TRUE(bolt->IsRemoving());
    // The last points fade after 54 / 3 = 18 to 66 / 3 = 22 steps; the upper limit allows two
    // steps more.
    EXPECT_GE(more, 18);
    EXPECT_LE(more, 24);
}

// Only the part of the velocity that runs into the surface is turned round and scaled by the
// restitution, 0.5 here. Slanting in at (0.707, 0, 0.707) against the normal (0, 0, -1), the z
// part becomes -0.354 and the x part stays. A velocity whose dot product with the normal is zero
// or positive is left as it is.
TEST_F(LightningBulletTest, ATouchReflectsTheHeadsVelocityIntoTheSurfaceByTheRestitutionAndKeepsItsSlide) {
    struct Case {
        const char* name;
        Vector direction;  // launch, speed 1 per step
        Vector normal;
        Vector expected;   // the head's velocity afterwards
        bool changed;
    };
    const float d = std::sqrt(0.5f);
    const Case kCases[] = {
        {"straight into a wall: back at half speed", P(0, 0, 1), {0, 0, -1, 0}, {0, 0, -0.5f, 0}, true},
        {"slanting in: the slide kept", P(1, 0, 1), {0, 0, -1, 0}, {d, 0, -0.5f * d, 0}, true},
        {"already leaving the wall: untouched", P(0, 0, 1), {0, 0, 1, 0}, {0, 0, 1, 0}, false},
        {"along the wall: untouched", P(1, 0, 0), {0, 0, -1, 0}, {1, 0, 0, 0}, false},
    };
    const ParamNode node(Node(0.0f, 0.0f, 0.0f, 0.5f, 1));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto* bolt = Bolt(node, 1.0f, 60, 7, c.direction);
        ASSERT_NE(bolt, nullptr);
        // The contact is made by hand and passed straight to the callback. No frame runs in
        // between, so the bolt still has its launch velocity, and the normal is all that differs
        // between contacts.
        BulletContact contact;
        contact.m_normal = c.normal;
        const Vector out = bolt->OnTouch(contact);
        const Vector& v = bolt->StepVelocity();
        EXPECT_NEAR(v.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(v.y, c.expected.y, 1e-5f);
        EXPECT_NEAR(v.z, c.expected.z, 1e-5f);
        if (c.changed) {
            EXPECT_NEAR(out.z, c.expected.z, 1e-5f);
        } else {
            EXPECT_EQ(tpk::mt::Vec3Length(out), 0.0f) << "the zero vector when left alone";
        }
    }
}

TEST_F(LightningBulletTest, WithoutSubStepsTheBoltFliesAtItsLaunchVelocityDrawsNothingAndGoesWithItsController) {
    struct Case {
        const char* name;
        int32_t substeps;  // the node's
        int32_t used;
    };
    const Case kCases[] = {{"0 sub-steps", 0, 0}, {"a negative count acts as 0", -3, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The jitter is set on purpose: x must still stay at 0, which shows that jitter acts only
        // through sub-steps.
        const ParamNode node(Node(0.0f, 0.3f, 0.1f, 0.5f, c.substeps));
        auto* bolt = Bolt(node, 0.5f, 10);
        ASSERT_NE(bolt, nullptr);
        EXPECT_EQ(bolt->Substeps(), c.used);
        const xgs::game::SceneObjectHandle keep = bolt->LockSelf();
        int frames = 0;
        // The limit of 40 frames keeps a controller that never finishes from hanging the test; the
        // assertion after the loop then fails instead.
        while (!bolt->Control().m_finished && frames < 40) {
            Frames(1);
            ++frames;
            EXPECT_EQ(bolt->Trail().RingCount(), 0u);
        }
        ASSERT_TRUE(bolt->Control().m_finished);
        // With no sub-steps the life of 10 counts whole steps: 10 x 0.5 = 5, give or take one step
        // of flight.
        EXPECT_NEAR(bolt->Control().m_position.z, 0.5f * 10.0f, 0.51f) << "moved by its launch velocity";
        EXPECT_NEAR(bolt->Control().m_position.x, 0.0f, 1e-5f);
        EXPECT_EQ(bolt->SubstepsLeft(), 10) << "the budget is never touched";
        Frames(1);
        EXPECT_TRUE(bolt->IsRemoving()) << "in the first update after its controller finished";
    }
}

TEST_F(LightningBulletTest, ASubStepCountAboveTheBoundIsHeldAtIt) {
    const ParamNode node(Node(0.0f, 0.3f, 0.1f, 0.5f, 100000));
    auto* bolt = Bolt(node, 0.5f, 600);
    ASSERT_NE(bolt, nullptr);
    EXPECT_EQ(bolt->Substeps(), LightningBullet01::kMostSubsteps);
}

// The two bolts of seed 11 are stepped side by side in one scene and compared exactly. If they
// drew from a shared random sequence, they would take turns at it and part, so this also holds
// each bolt to a sequence of its own.
TEST_F(LightningBulletTest, TwoBoltsOfOneSeedTakeOnePathAndAnotherSeedAnother) {
    const ParamNode node(Node(0.2f, 0.3f, 0.1f, 0.5f, 3));
    auto* a = Bolt(node, 0.5f, 120, 11);
    auto* b = Bolt(node, 0.5f, 120, 11);
    auto* other = Bolt(node, 0.5f, 120, 12);
    ASSERT_TRUE(a && b && other);
    float apart = 0.0f;
    for (int step = 0; step < 25; ++step) {
        Frames(1);
        const Vector ha = a->Head(), hb = b->Head(), ho = other->Head();
        ASSERT_EQ(ha.x, hb.x) << "step " << step;
        ASSERT_EQ(ha.y, hb.y) << "step " << step;
        ASSERT_EQ(ha.z, hb.z) << "step " << step;
        // Keeps the largest gap seen, as paths from different seeds may still come close to each
        // other in a single step.
        apart = std::max(apart, tpk::mt::Vec3Length(tpk::mt::Vec3Sub(ha, ho)));
    }
    EXPECT_GT(apart, 0.1f) << "the path comes from the seed";
}

TEST_F(LightningBulletTest, ABoltThatTouchesACharacterDamagesItAndSparksWithALightFlash) {
    TeamManager::GetInstance()->SetDefaultRelations();
    Character* ant = MakeCharacter(P(0, 1, 6), 1, 1.0f);
    const ParamNode node(Node(0.0f, 0.05f, 0.05f, 0.5f, 2));
    // Two sub-steps of 0.25 carry the bolt 0.5 a step, so it covers the 6 units to the character
    // in about 12 of the 40 steps. Its 120 sub-steps last 60 steps, so the budget cannot be what
    // finishes the controller within the test.
    auto* bolt = Bolt(node, 0.25f, 120);
    ASSERT_NE(bolt, nullptr);
    const xgs::game::SceneObjectHandle keep = bolt->LockSelf();
    size_t sparks = 0, flashes = 0;
    for (int i = 0; i < 40; ++i) {
        Frames(1);
        // Sparks and flashes are short-lived and may be gone by the last frame, so the peak count
        // over the run is kept.
        sparks = std::max(sparks, Live<LineParticleObject>().size());
        flashes = std::max(flashes, Live<StencilLight>().size());
    }
    ASSERT_FALSE(ant->hits.empty()) << "touch damage";
    EXPECT_GE(sparks, 1u);
    EXPECT_GE(flashes, 1u);
    EXPECT_FALSE(bolt->Control().m_finished) << "touches do not stop it";
}

}  // namespace lightning_bullet_test
