// The missile on the bullet scene, made by class name and steered by an
// attack-target entry: ignition after its launch steps, a turn onto the
// target within one step when its turn rate allows, straight flight at an
// inactive entry, no smoke without a smoke count, and a homing missile
// following an entry that moves.
#include <gtest/gtest.h>

#include <cmath>

#include "game/bullets/MissileBullet01.h"
#include "game/objects/AttackTargetManager.h"
#include "tests/game/bullets/SolidRig.h"

namespace missile_bullet_test {

using bullettest::ParamNode;
using datakit::TpoNode;
using tpk::mt::Vector;

constexpr Vector kLaunch{0.0f, 10.0f, 0.0f, 1.0f};
constexpr Vector kSteeredFrom{0.0f, 10.0f, 1.0f, 1.0f};

struct MissileSpec {
    int32_t guidance = 1;
    int32_t smoke = 20;
    float thrust = 0.0f, turn = 0.5f, maxSpeed = 2.0f;
    int32_t launchSteps = 0;
    float damping = 1.0f;
    int32_t guidanceDelay = 0, trackDelay = 0;
};

ParamNode Node(const MissileSpec& s) {
    return ParamNode(TpoNode::Array(
        {TpoNode::Int(s.guidance), TpoNode::Int(0), TpoNode::Int(s.smoke), TpoNode::Array({}), TpoNode::Float(s.thrust),
         TpoNode::Float(s.turn), TpoNode::Float(s.maxSpeed),
         TpoNode::Array({TpoNode::Int(s.launchSteps), TpoNode::Float(s.damping)}), TpoNode::Int(s.guidanceDelay),
         TpoNode::Int(s.trackDelay), TpoNode::Array({})}));
}

class MissileBulletTest : public bullettest::SolidScene {
protected:
    void SetUp() override {
        SolidScene::SetUp();
        AttackTargetManager::CreateInstance();
        m_entry = AttackTargetManager::GetInstance()->AddTarget(nullptr, 0);
        ASSERT_TRUE(m_entry);
    }
    void TearDown() override {
        m_entry = {};
        Stop();
        AttackTargetManager::DestroyInstance();
    }
    MissileBullet01* Missile(const ParamNode& node, float speed = 1.0f) {
        BulletBase::InitParam param = Record(nullptr, speed);
        param.m_custom_parameter = node.Get();
        param.m_attack_target = tpk::ut::WeakPtr<AttackTarget>(m_entry);
        param.m_alive_time = 600;
        return Shoot<MissileBullet01>(u"MissileBullet01", param, kLaunch, {0.0f, 0.0f, 1.0f, 0.0f});
    }
    // Of the angle between its velocity and the line from where it steered
    // to `point`: the bullet step has moved it one step of its launch speed
    // (1) along its line before it steers.
    static float CosineTo(const MissileBullet01& m, const Vector& point) {
        Vector v = m.OwnVelocity();
        Vector d = tpk::mt::Vec3Sub(point, kSteeredFrom);
        tpk::mt::Vec3Normalize(v);
        tpk::mt::Vec3Normalize(d);
        return tpk::mt::Vec3Dot(v, d);
    }

    AttackTargetRef m_entry;
};

TEST_F(MissileBulletTest, ItDriftsForItsLaunchStepsAndIgnitesAfter) {
    struct Case {
        const char* name;
        int32_t launch;
    };
    const Case kCases[] = {{"at once", 0}, {"after five steps", 5}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        MissileSpec spec;
        spec.guidance = 0;
        spec.launchSteps = c.launch;
        const ParamNode node = Node(spec);
        MissileBullet01* missile = Missile(node);
        ASSERT_NE(missile, nullptr);
        for (int32_t step = 1; step <= c.launch; ++step) {
            m_scene->Step(1);
            EXPECT_FALSE(missile->Ignited()) << "step " << step;
            EXPECT_EQ(missile->Flame().RingCount(), 0u);
        }
        m_scene->Step(1);
        EXPECT_TRUE(missile->Ignited());
        EXPECT_GT(missile->Flame().RingCount(), 0u);
        missile->Remove();
        m_scene->Step(1);
    }
}

TEST_F(MissileBulletTest, ATurnRateAboveTheAngleAimsAtTheTargetAfterOneStepAndAnInactiveEntryIsIgnored) {
    struct Case {
        const char* name;
        bool active;
        float turn;
        float cosine;  // of the angle to the target after one step
    };
    m_entry->position = {20.0f, 10.0f, 1.0f - 1.0f, 1.0f};  // a little more than 90 degrees to the right
    const float angle = std::acos(-1.0f / std::sqrt(401.0f));
    const Case kCases[] = {{"turn rate above the angle", true, 2.0f, 1.0f},
                           {"a slow turn", true, 0.5f, std::cos(angle - 0.5f)},
                           {"inactive entry: straight on", false, 2.0f, std::cos(angle)}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_entry->active = c.active;
        MissileSpec spec;
        spec.turn = c.turn;
        const ParamNode node = Node(spec);
        MissileBullet01* missile = Missile(node);
        ASSERT_NE(missile, nullptr);
        const Vector target = m_entry->position;
        m_scene->Step(1);
        EXPECT_NEAR(CosineTo(*missile, target), c.cosine, 1e-4f);
        missile->Remove();
        m_scene->Step(1);
    }
}

TEST_F(MissileBulletTest, NoSmokeCountLeavesNoSmokePoint) {
    MissileSpec spec;
    spec.smoke = 0;
    const ParamNode node = Node(spec);
    MissileBullet01* missile = Missile(node);
    ASSERT_NE(missile, nullptr);
    for (int i = 0; i < 10; ++i) m_scene->Step(1);
    EXPECT_EQ(missile->Smoke().RingCount(), 0u);
    EXPECT_GT(missile->Flame().RingCount(), 0u);
}

TEST_F(MissileBulletTest, AHomingMissileFollowsAMovingEntry) {
    MissileSpec spec;
    spec.turn = 0.1f;
    spec.maxSpeed = 1.0f;
    const ParamNode node = Node(spec);
    MissileBullet01* missile = Missile(node);
    ASSERT_NE(missile, nullptr);
    float best = 1e9f;
    for (int step = 0; step < 120; ++step) {
        const float t = static_cast<float>(step);
        m_entry->position = {30.0f - 0.1f * t, 10.0f, 40.0f, 1.0f};
        m_scene->Step(1);
        const Vector d = tpk::mt::Vec3Sub(m_entry->position, missile->Control().m_position);
        best = std::min(best, tpk::mt::Vec3Length(d));
    }
    EXPECT_LT(best, 1.5f) << "it reaches the moving point";
}

}  // namespace missile_bullet_test
