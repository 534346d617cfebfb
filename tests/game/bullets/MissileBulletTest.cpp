// The missile on the bullet scene, made by class name and steered by an
// attack-target entry: ignition after its launch steps, a turn onto the
// target within one step when its turn rate allows, straight flight at an
// inactive entry, no smoke without a smoke count, a homing missile
// following an entry that moves, and the splitting missile releasing its
// children down a cone and ending once they are out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/bullets/MissileBullet01.h"
#include "game/bullets/SolidBullet01.h"
#include "game/objects/AttackTargetManager.h"
#include "tests/game/bullets/SolidRig.h"

namespace missile_bullet_test {

using bullettest::ParamNode;
using datakit::TpoNode;
using tpk::mt::Vector;

constexpr Vector kLaunch{0.0f, 10.0f, 0.0f, 1.0f};
// One step of speed 1 along +z from the launch point. It holds only for missiles fired at the
// default speed of Missile.
constexpr Vector kSteeredFrom{0.0f, 10.0f, 1.0f, 1.0f};

// The values a test may vary, with defaults that let the missile ignite and steer in its first
// step: no launch steps and no delays. The turn rate is in radians a step.
struct MissileSpec {
    int32_t guidance = 1;
    int32_t smoke = 20;
    float thrust = 0.0f, turn = 0.5f, maxSpeed = 2.0f;
    int32_t launchSteps = 0;
    float damping = 1.0f;
    int32_t guidanceDelay = 0, trackDelay = 0;
};

// The missile reads its parameters by position, so the order and the fixed fillers matter. The
// list is returned unwrapped because SplitNode appends the splitting missile's own elements to
// these eleven.
std::vector<TpoNode> Elements(const MissileSpec& s) {
    return {TpoNode::Int(s.guidance), TpoNode::Int(0), TpoNode::Int(s.smoke), TpoNode::Array({}), TpoNode::Float(s.thrust),
            TpoNode::Float(s.turn), TpoNode::Float(s.maxSpeed),
            TpoNode::Array({TpoNode::Int(s.launchSteps), TpoNode::Float(s.damping)}), TpoNode::Int(s.guidanceDelay),
            TpoNode::Int(s.trackDelay), TpoNode::Array({})};
}

ParamNode Node(const MissileSpec& s) { return ParamNode(TpoNode::Array(Elements(s))); }

// The splitting missile: split [kind, range or steps, angle], children down
// a cone of 0.3 around straight down, `count` solid bullets `interval` apart.
ParamNode SplitNode(const MissileSpec& s, const TpoNode& split, int32_t count, int32_t interval) {
    auto pair = [](float a, float b) { return TpoNode::Array({TpoNode::Float(a), TpoNode::Float(b)}); };
    // The children's block is positional too. Only the count and the interval vary; the class name
    // decides which bullets come out, and the cleanup in the split test looks for that same class.
    const TpoNode children = TpoNode::Array(
        {pair(0.0f, 0.0f), pair(0.0f, 0.0f), TpoNode::Int(count), TpoNode::Int(interval),
         TpoNode::String(u"SolidBullet01"), TpoNode::Float(1.5f), TpoNode::Float(0.0f), TpoNode::Float(0.2f),
         TpoNode::Float(1.0f), TpoNode::Float(0.0f), TpoNode::Int(600), TpoNode::Int(0),
         TpoNode::Array({TpoNode::Float(1), TpoNode::Float(1), TpoNode::Float(1), TpoNode::Float(1)}), TpoNode::Int(0),
         TpoNode::Int(0), TpoNode::Int(0), TpoNode::Int(0), TpoNode::Int(0), TpoNode::Int(0)});
    std::vector<TpoNode> e = Elements(s);
    // The five elements from here on take positions 11 to 15, directly after the shared ones, so
    // an element added to Elements would shift them all.
    e.push_back(TpoNode::Int(0));
    e.push_back(split);
    // The last value is the cone's half angle in radians, which the split test checks the
    // children's directions against.
    e.push_back(TpoNode::Array({TpoNode::Int(2), TpoNode::Float(0.0f), TpoNode::Float(0.3f)}));
    e.push_back(TpoNode::Int(0));
    e.push_back(children);
    return ParamNode(TpoNode::Array(e));
}

class MissileBulletTest : public bullettest::SolidScene {
protected:
    // The target entry is made without an object behind it, so its position and its active flag
    // are whatever the test writes into them. The manager has to exist before the entry can be
    // added.
    void SetUp() override {
        SolidScene::SetUp();
        AttackTargetManager::CreateInstance();
        m_entry = AttackTargetManager::GetInstance()->AddTarget(nullptr, 0);
        ASSERT_TRUE(m_entry);
    }
    // The order matters: the fixture's reference goes first, then the scene with any missiles
    // still in it, and the manager they aim through last.
    void TearDown() override {
        m_entry = {};
        Stop();
        AttackTargetManager::DestroyInstance();
    }
    // T and cls must name the same class, since the object is made from the string and handed back
    // as T. The missile gets only a weak reference to the entry, and its life of 600 steps
    // outlasts the flights tested here.
    template <typename T = MissileBullet01>
    T* Missile(const ParamNode& node, float speed = 1.0f, const char16_t* cls = u"MissileBullet01") {
        BulletBase::InitParam param = Record(nullptr, speed);
        param.m_custom_parameter = node.Get();
        param.m_attack_target = tpk::ut::WeakPtr<AttackTarget>(m_entry);
        param.m_alive_time = 600;
        return Shoot<T>(cls, param, kLaunch, {0.0f, 0.0f, 1.0f, 0.0f});
    }
    // Of the angle between its velocity and the line from where it steered
    // to `point`: the bullet step has moved it one step of its launch speed
    // (1) along its line before it steers.
    static float CosineTo(const MissileBullet01& m, const Vector& point) {
        // Works on copies, because both vectors are normalised in place. A result of 1 means the
        // missile points straight at the point, 0 that it flies at a right angle to it.
        Vector v = m.OwnVelocity();
        Vector d = tpk::mt::Vec3Sub(point, kSteeredFrom);
        tpk::mt::Vec3Normalize(v);
        tpk::mt::Vec3Normalize(d);
        return tpk::mt::Vec3Dot(v, d);
    }

    // The strong reference that keeps the entry alive while missiles hold weak ones.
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
        // With 5 launch steps, steps 1 to 5 must show no ignition and no flame, and step 6 both.
        // With 0 the loop is skipped and the first step ignites.
        for (int32_t step = 1; step <= c.launch; ++step) {
            m_scene->Step(1);
            EXPECT_FALSE(missile->Ignited()) << "step " << step;
            EXPECT_EQ(missile->Flame().RingCount(), 0u);
        }
        m_scene->Step(1);
        EXPECT_TRUE(missile->Ignited());
        EXPECT_GT(missile->Flame().RingCount(), 0u);
        // The removal is followed by a step so that the scene can take the missile out before the
        // next case fires its own.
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
    // From (0, 10, 1) the target lies along (20, 0, -1), of length sqrt(401), while the missile
    // flies along +z. The cosine is -0.05 and the angle about 1.62 radians. A turn rate of 2.0
    // covers that in one step; 0.5 leaves 1.12 radians, a cosine of about 0.435.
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
    // The flame shows that the missile did ignite, so the empty smoke trail comes from the count
    // of 0 and not from a missile that never started.
    EXPECT_GT(missile->Flame().RingCount(), 0u);
}

TEST_F(MissileBulletTest, AHomingMissileFollowsAMovingEntry) {
    MissileSpec spec;
    // At speed 1 this rate gives a turning circle of radius 1 / 0.1 = 10, small against the 50
    // units to the entry's first position.
    spec.turn = 0.1f;
    spec.maxSpeed = 1.0f;
    const ParamNode node = Node(spec);
    MissileBullet01* missile = Missile(node);
    ASSERT_NE(missile, nullptr);
    float best = 1e9f;
    for (int step = 0; step < 120; ++step) {
        const float t = static_cast<float>(step);
        // The entry moves before the step, so the missile steers at this step's position. It
        // slides from x = 30 to about 18, which leaves it roughly 44 from the launch point, well
        // within 120 steps of flight.
        m_entry->position = {30.0f - 0.1f * t, 10.0f, 40.0f, 1.0f};
        m_scene->Step(1);
        const Vector d = tpk::mt::Vec3Sub(m_entry->position, missile->Control().m_position);
        // The closest approach counts, as the missile may fly past the entry. Moving a unit a
        // step, it can also pass the point between two samples, hence the limit of 1.5.
        best = std::min(best, tpk::mt::Vec3Length(d));
    }
    EXPECT_LT(best, 1.5f) << "it reaches the moving point";
}

TEST_F(MissileBulletTest, TheSplittingMissileReleasesItsChildrenOnItsSplitStepAndEndsWhenTheyAreOut) {
    struct Case {
        const char* name;
        TpoNode split;
        bool entryActive;
        int32_t splitStep;  // 0: no split within 20 steps
    };
    // The first element of a split picks its kind: 1 splits a number of steps after ignition, 0
    // when the target is within the range and the angle. The entry is 20 ahead on the launch line
    // and the missile covers at most 4 in 20 steps at speed 0.2, so a range of 30 is met at once
    // and one of 5 is never met.
    const Case kCases[] = {
        {"after 0 steps: on the first guidance step", TpoNode::Array({TpoNode::Int(1), TpoNode::Int(0)}), true, 2},
        // Steps count from ignition in step 1: 3 of them have passed in step 4.
        {"after 3 steps", TpoNode::Array({TpoNode::Int(1), TpoNode::Int(3)}), true, 4},
        {"near the target ahead", TpoNode::Array({TpoNode::Int(0), TpoNode::Float(30.0f), TpoNode::Float(0.2f)}),
         true, 2},
        {"the target out of range",
         TpoNode::Array({TpoNode::Int(0), TpoNode::Float(5.0f), TpoNode::Float(0.2f)}), true, 0},
        {"an inactive entry", TpoNode::Array({TpoNode::Int(0), TpoNode::Float(30.0f), TpoNode::Float(0.2f)}), false,
         0},
        {"an unknown kind", TpoNode::Array({TpoNode::Int(7), TpoNode::Int(0)}), true, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_entry->position = {0.0f, 10.0f, 20.0f, 1.0f};
        m_entry->active = c.entryActive;
        MissileSpec spec;
        spec.guidance = 0;
        const ParamNode node = SplitNode(spec, c.split, 4, 0);
        MissileBullet02* missile = Missile<MissileBullet02>(node, 0.2f, u"MissileBullet02");
        ASSERT_NE(missile, nullptr);
        // A weak handle, because the test later waits for the missile to be destroyed; a strong
        // one would keep it alive and the wait would fail.
        const tpk::ut::WeakPtr<xgs::game::SceneObject> handle(missile->LockSelf());
        int32_t splitIn = 0;
        // Stops in the very step of the split, so the checks below see the children as they were
        // released, before another step moves them.
        for (int32_t step = 1; step <= 20 && !splitIn; ++step) {
            m_scene->Step(1);
            if (missile->Splitting()) splitIn = step;
        }
        EXPECT_EQ(splitIn, c.splitStep);
        if (splitIn) {
            // An interval of 0 releases every child in the split step, each
            // from the missile, down the cone, with the missile's damage.
            EXPECT_EQ(missile->Children().Remaining(), 0);
            ASSERT_EQ(missile->Children().Children().size(), 4u);
            for (const auto& weak : missile->Children().Children()) {
                // The list holds weak references, so the lock keeps the child alive while its
                // control is read.
                const auto keep = weak.Lock();
                const auto* child = dynamic_cast<const BulletBase*>(keep.Get());
                ASSERT_NE(child, nullptr);
                const BulletControl& control = child->Control();
                Vector v = control.m_velocity;
                tpk::mt::Vec3Normalize(v);
                // Straight down is (0, -1, 0), so -v.y is the cosine of the angle from it. The
                // clamp keeps a value that rounding has pushed past 1 from turning acos into NaN.
                EXPECT_LE(std::acos(std::clamp(-v.y, -1.0f, 1.0f)), 0.3f + 1e-4f) << "down the cone";
                EXPECT_TRUE(control.m_param.m_friendly_damage);
                EXPECT_FLOAT_EQ(control.m_param.m_damage, 10.0f);
            }
            EXPECT_FALSE(missile->Control().m_finished);
            m_scene->Step(1);
            EXPECT_TRUE(missile->Control().m_finished) << "finished once every child is out";
            for (int i = 0; i < 60 && !handle.Expired(); ++i) m_scene->Step(1);
            EXPECT_TRUE(handle.Expired()) << "gone once its trails have faded";
        } else {
            EXPECT_TRUE(missile->Children().Children().empty());
            missile->Remove();
            m_scene->Step(1);
        }
        // The children do not go away with their missile, so they are removed here and do not fly
        // on into the next case.
        for (BulletBase* child : Live<SolidBullet01>()) child->Remove();
        m_scene->Step(1);
    }
}

TEST_F(MissileBulletTest, ChildrenAnIntervalApartFollowOneAStepAfterTheSplit) {
    MissileSpec spec;
    spec.guidance = 0;
    // Splits after 0 steps, on the first guidance step, and releases 3 children with an interval
    // of 2.
    const ParamNode node = SplitNode(spec, TpoNode::Array({TpoNode::Int(1), TpoNode::Int(0)}), 3, 2);
    MissileBullet02* missile = Missile<MissileBullet02>(node, 0.2f, u"MissileBullet02");
    ASSERT_NE(missile, nullptr);
    std::vector<int> madeIn;
    for (int step = 1; step <= 12; ++step) {
        const size_t before = missile->Children().Children().size();
        m_scene->Step(1);
        // Growth of the list marks a release. The 12 steps run past the last expected one, so a
        // fourth child in step 11 would show up too.
        if (missile->Children().Children().size() > before) madeIn.push_back(step);
    }
    // An interval of n puts n + 1 steps between releases: with 2, the children come in steps 2, 5
    // and 8. This agrees with an interval of 1 not being needed to tell it from 0, which lets them
    // all out in a single step.
    EXPECT_EQ(madeIn, (std::vector<int>{2, 5, 8}));
    EXPECT_GT(missile->Children().SoundsPlayed(), 1) << "a sound for each child";
}

}  // namespace missile_bullet_test
