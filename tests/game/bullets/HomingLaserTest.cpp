// The homing laser and its hit: the steering rules with the homing start
// and target delay, the turn rate, rule 2 turning the body while the
// velocity follows by thrust, an unknown rule, the hit's duration and spray
// life, a duration of 0, a blast hit, and a bad node that removes the shot
// before it can hurt anything.
#include <algorithm>
#include <cmath>

#include "game/bullets/HomingLaserBullet01.h"
#include "game/bullets/PlasmaBullet01.h"
#include "game/effects/EffectGenUtil.h"
#include "game/effects/LightEffect.h"
#include "game/objects/AttackTargetManager.h"
#include "tests/game/bullets/SolidRig.h"
#include "tests/support/TestSupport.h"

namespace homing_laser_test {

using namespace bullettest;
using datakit::TpoNode;

// Values for one homing node. A test changes just the fields it is about; the defaults give no
// acceleration and a top speed far above the launch speed of 1, so neither affects a test that
// does not set them.
struct HomingSpec {
    int32_t rule = 1;
    int32_t trailLife = 30;
    float acceleration = 0.0f;
    float turnRate = 0.1f;
    float topSpeed = 10.0f;
    int32_t start = 0;
    int32_t delay = 0;
    float hitFactor = 0.5f;
    int32_t children = 10;
};

// Lays the fields out in the fixed order the shot reads them. Items 1 and 9 are plain zeros.
ParamNode Node(const HomingSpec& s) {
    std::vector<TpoNode> e = {TpoNode::Int(s.rule),           TpoNode::Int(0),
                              TpoNode::Int(s.trailLife),      TpoNode::Float(s.acceleration),
                              TpoNode::Float(s.turnRate),     TpoNode::Float(s.topSpeed),
                              TpoNode::Int(s.start),          TpoNode::Int(s.delay),
                              TpoNode::Float(s.hitFactor),    TpoNode::Int(0)};
    // With 10 nothing changes, with 9 the last item is cut off to make a bad node, and a larger
    // count would be padded with zeros. The count must not be negative, because the cast to size_t
    // would make it huge.
    e.resize(static_cast<size_t>(s.children), TpoNode::Int(0));
    return ParamNode(TpoNode::Array(e));
}

// Adds a single target entry that the tests steer by writing its position. TearDown lets go of the
// entry first, then stops the scene, and destroys the target manager last, so the manager outlasts
// both the entry held here and the shots that point to it.
class HomingLaserTest : public SolidScene {
protected:
    void SetUp() override {
        SolidScene::SetUp();
        EffectGenUtil::CreateInstance();
        AttackTargetManager::CreateInstance();
        m_entry = AttackTargetManager::GetInstance()->AddTarget(nullptr, 0);
        ASSERT_TRUE(m_entry);
        // 90 degrees to the right of the launch line, far away.
        m_entry->position = {1000.0f, 1.0f, 0.0f, 1.0f};
    }
    void TearDown() override {
        m_entry = {};
        EffectGenUtil::DestroyInstance();
        Stop();
        AttackTargetManager::DestroyInstance();
    }
    // Shoots from (0, 1, 0) along +z with speed in units a step. The shot gets only a weak pointer
    // to the entry, which m_entry keeps alive. The life of 600 steps exceeds the longest run here,
    // 120 steps, so no shot ends by age during a test. A blast above 0 selects the other kind of
    // hit.
    HomingLaserBullet01* Shot(const ParamNode& node, float speed = 1.0f, float blast = 0.0f) {
        BulletBase::InitParam param = Record(nullptr, speed);
        param.m_custom_parameter = node.Get();
        param.m_attack_target = tpk::ut::WeakPtr<AttackTarget>(m_entry);
        param.m_alive_time = 600;
        param.m_explosion = blast;
        return Shoot<HomingLaserBullet01>(u"HomingLaserBullet01", param, P(0, 1, 0), P(0, 0, 1));
    }
    // The angle of the shot's velocity off the launch line (+z).
    static float Off(const HomingLaserBullet01& shot) {
        Vector v = shot.StepVelocity();
        // A stopped shot has no direction, so it counts as being on the line instead of passing a
        // zero vector on to acos.
        if (tpk::mt::Vec3Normalize(v) == 0.0f) return 0.0f;
        // Rounding can leave z slightly beyond 1 after normalizing, for which acos would give NaN;
        // the clamp prevents that.
        return std::acos(std::clamp(v.z, -1.0f, 1.0f));
    }

    AttackTargetRef m_entry;
};

TEST_F(HomingLaserTest, RuleZeroWithANegativeAccelerationStopsAtZeroAndStaysThere) {
    HomingSpec spec;
    spec.rule = 0;
    spec.acceleration = -1.0f;
    const ParamNode node = Node(spec);
    // A speed of 0.5 with -1 a step would come to -0.5, a shot flying backwards. It has to be held
    // at 0, and the repeated steps check that the deceleration does not push it below 0 later.
    HomingLaserBullet01* shot = Shot(node, 0.5f);
    ASSERT_NE(shot, nullptr);
    for (int i = 0; i < 3; ++i) {
        Frames(1);
        EXPECT_EQ(tpk::mt::Vec3Length(shot->StepVelocity()), 0.0f) << "step " << i;
        EXPECT_EQ(tpk::mt::Vec3Length(shot->Control().m_velocity), 0.0f);
    }
}

TEST_F(HomingLaserTest, RuleOneFliesStraightUntilTheHomingStartAndTheTargetDelayHavePassed) {
    struct Case {
        const char* name;
        int32_t delay;
        uint32_t firstTurn;  // the Update (0 based) that first turns
    };
    // Without a delay the first turn comes in update 10, the homing start itself. With a delay of
    // 5 it comes in update 16, one later than the sum 10 + 5.
    const Case kCases[] = {{"start 10, delay 5", 5, 16}, {"start 10, no delay", 0, 10}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        HomingSpec spec;
        spec.start = 10;
        spec.delay = c.delay;
        const ParamNode node = Node(spec);
        HomingLaserBullet01* shot = Shot(node);
        ASSERT_NE(shot, nullptr);
        // Covers updates 0 to firstTurn - 1, checking every one, so a turn that comes a single
        // update early fails.
        for (uint32_t update = 0; update < c.firstTurn; ++update) {
            Frames(1);
            ASSERT_NEAR(Off(*shot), 0.0f, 1e-5f) << "update " << update;
        }
        Frames(1);
        EXPECT_NEAR(Off(*shot), 0.1f, 1e-4f) << "the first turn, by the turn rate";
        // The target lies about 1.57 rad off the line, far more than two turns of 0.1, so the
        // second turn is again limited by the rate and the angle adds up to 0.2.
        Frames(1);
        EXPECT_NEAR(Off(*shot), 0.2f, 1e-4f);
        shot->Remove();
        Frames(1);
    }
}

TEST_F(HomingLaserTest, RuleOneFollowsAMovingEntry) {
    HomingSpec spec;
    spec.turnRate = 0.1f;
    // The top speed equals the launch speed, so the shot covers 1 unit a step while the entry
    // drifts by 0.1 a step. The entry starts about 51 units away, and 120 steps leave ample time
    // for the curve towards it.
    spec.topSpeed = 1.0f;
    const ParamNode node = Node(spec);
    HomingLaserBullet01* shot = Shot(node);
    ASSERT_NE(shot, nullptr);
    // Keeps the smallest distance over the whole run, because the shot may pass the point and fly
    // on. Positions are sampled once a step, a unit apart, so the limit of 1.5 allows for the
    // nearest moment falling between two samples.
    float best = 1e9f;
    for (int step = 0; step < 120; ++step) {
        const float t = static_cast<float>(step);
        m_entry->position = {30.0f - 0.1f * t, 10.0f, 40.0f, 1.0f};
        Frames(1);
        const Vector d = tpk::mt::Vec3Sub(m_entry->position, shot->Control().m_position);
        best = std::min(best, tpk::mt::Vec3Length(d));
    }
    EXPECT_LT(best, 1.5f) << "it reaches the moving point";
}

TEST_F(HomingLaserTest, ATargetWithinTheTurnRateIsMetInOneStepAndRuleThreeKeepsItsVelocity) {
    struct Case {
        const char* name;
        int32_t rule;
        float turn;
        bool met;
    };
    // A turn rate of 2 rad exceeds the angle of about 1.57 to the target, so rule 1 must land on
    // the direction without overshooting. Rule 3 has the same rate and acceleration, yet must use
    // neither.
    const Case kCases[] = {{"turn rate above the angle", 1, 2.0f, true}, {"rule 3", 3, 2.0f, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        HomingSpec spec;
        spec.rule = c.rule;
        spec.turnRate = c.turn;
        spec.acceleration = 0.5f;
        const ParamNode node = Node(spec);
        HomingLaserBullet01* shot = Shot(node);
        ASSERT_NE(shot, nullptr);
        Frames(1);
        const Vector v = shot->StepVelocity();
        if (c.met) {
            // Aimed from where it steered (one launch step along +z).
            Vector d = tpk::mt::Vec3Sub(m_entry->position, P(0, 1, 1));
            tpk::mt::Vec3Normalize(d);
            Vector u = v;
            tpk::mt::Vec3Normalize(u);
            EXPECT_NEAR(tpk::mt::Vec3Dot(u, d), 1.0f, 1e-5f);
            // Launch speed 1 plus acceleration 0.5, gained in the same step as the turn.
            EXPECT_NEAR(tpk::mt::Vec3Length(v), 1.5f, 1e-4f) << "sped up by the acceleration";
        } else {
            EXPECT_NEAR(v.x, 0.0f, 1e-6f);
            EXPECT_NEAR(v.z, 1.0f, 1e-6f) << "the launch velocity, unchanged";
        }
        shot->Remove();
        Frames(1);
    }
}

TEST_F(HomingLaserTest, RuleTwoTurnsTheBodyAndTheVelocityFollowsByThrust) {
    HomingSpec spec;
    spec.rule = 2;
    spec.acceleration = 0.25f;
    spec.turnRate = 0.1f;
    const ParamNode node = Node(spec);
    HomingLaserBullet01* shot = Shot(node);
    ASSERT_NE(shot, nullptr);
    Frames(1);
    // Copied before the second step, because that step's thrust acts along the body as it stands
    // now, while the step itself turns the body further.
    const Vector z = shot->Control().m_axis_z;
    EXPECT_NEAR(std::acos(std::clamp(z.z, -1.0f, 1.0f)), 0.1f, 1e-4f) << "the body turned by the turn rate";
    EXPECT_GT(z.x, 0.0f);
    // The thrust came along the body before it turned.
    EXPECT_NEAR(shot->StepVelocity().x, 0.0f, 1e-6f);
    // All of the first thrust goes along +z: 1 + 0.25 = 1.25, with nothing sideways.
    EXPECT_NEAR(shot->StepVelocity().z, 1.25f, 1e-5f);
    Frames(1);
    const Vector v = shot->StepVelocity();
    EXPECT_NEAR(v.x, z.x * 0.25f, 1e-5f) << "then the velocity follows the turned body";
    EXPECT_NEAR(v.z, 1.25f + z.z * 0.25f, 1e-5f);
    // After two steps the body has turned by about 0.2, but the velocity is only near (0.025,
    // 1.499), which is about 0.017 rad off the line.
    EXPECT_LT(Off(*shot), 0.2f) << "the velocity lags behind the body";
}

TEST_F(HomingLaserTest, ASeenHitLastsTrailLifeTimesTheFactorAndItsSprayAQuarterOfIt) {
    // Puts a camera in the scene so that the hit counts as seen. The blast test below does without
    // one and still expects its burst.
    AddCamera();
    AddWallAtZ(4.5f);
    HomingSpec spec;
    spec.rule = 0;
    const ParamNode node = Node(spec);
    HomingLaserBullet01* shot = Shot(node);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->HitDuration(), 15);
    // At 1 unit a step the wall at z = 4.5 is met in the fifth step; the other two let the hit and
    // its light join the scene.
    Frames(7);
    const auto hits = Live<HomingLaserHit01>();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0]->Duration(), 15u);
    // The duration is 30 * 0.5 = 15, and a quarter of that, 3.75, is cut down to the whole number
    // 3.
    EXPECT_EQ(hits[0]->Spray().Param().m_life_max, 3u);
    EXPECT_EQ(Live<StencilLight>().size(), 1u);
    EXPECT_TRUE(Live<PlasmaBulletHit01>().empty());
}

TEST_F(HomingLaserTest, ABlastHitMakesAPlasmaBurstOfDivisorOneWithoutACamera) {
    AddWallAtZ(4.5f);
    HomingSpec spec;
    spec.rule = 0;
    const ParamNode node = Node(spec);
    HomingLaserBullet01* shot = Shot(node, 1.0f, 10.0f);
    ASSERT_NE(shot, nullptr);
    EXPECT_TRUE(shot->Control().m_damage_info.flags & 0x01) << "a blast above 6 is a large one";
    Frames(7);
    const auto bursts = Live<PlasmaBulletHit01>();
    ASSERT_EQ(bursts.size(), 1u);
    EXPECT_EQ(bursts[0]->DetailDivisor(), 1u);
    // The burst replaces the usual laser hit; the two are not made together.
    EXPECT_TRUE(Live<HomingLaserHit01>().empty());
}

TEST_F(HomingLaserTest, AHitOfDurationZeroEndsAtOnceWithNoGlow) {
    HomingLaserHit01::InitParam p;
    p.m_hit_point = P(0, 1, 5);
    // The effect size of 4 is there to show that the glow is 0 because of the duration and not for
    // want of a size.
    p.m_duration = 0;
    p.m_effect_size = 4.0f;
    HomingLaserHit01* hit = m_scene->CreateHomingLaserHit01(p);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->GlowSize(), 0.0f);
    // Only a weak pointer is kept, so the scene is free to destroy the hit. The raw pointer must
    // not be used once the frames have run.
    const tpk::ut::WeakPtr<SceneObject> handle = Handle(hit);
    Frames(2);
    EXPECT_TRUE(handle.Expired());
}

TEST_F(HomingLaserTest, ANodeWithoutTenChildrenIsTracedAndTheShotHitsNothing) {
    // Stands 2 units ahead, where a shot of speed 1 would reach it well within the five steps run
    // below, so an empty hit list means something.
    Character* target = MakeCharacter(P(0, 1, 2), 1);
    HomingSpec spec;
    spec.children = 9;
    const ParamNode node = Node(spec);
    // Has to exist before the shot is made, since the message is traced from the shot's
    // constructor.
    testsupport::TraceCapture trace;
    // The shot removes itself while it is made: the scene hands back none.
    EXPECT_EQ(Shot(node), nullptr);
    EXPECT_TRUE(trace.Contains("HomingLaserBullet01::HomingLaserBullet01(custom parameter error.)"));
    Frames(5);
    EXPECT_TRUE(Live<HomingLaserBullet01>().empty());
    EXPECT_TRUE(target->hits.empty()) << "a removed shot hurts nothing";
}

}  // namespace homing_laser_test
