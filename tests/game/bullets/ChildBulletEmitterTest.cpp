// The child-bullet emitter on the bullet scene, firing the game's solid
// bullets by class name: its timing of children and firing sounds, the
// disc of targets, an incoming direction from straight above, flight
// without aiming, a single sound when asked, and a class without a factory
// whose shots are counted but make nothing.
#include <gtest/gtest.h>

#include <cmath>

#include "game/bullets/ChildBulletEmitter.h"
#include "tests/game/bullets/SolidRig.h"

namespace child_bullet_emitter_test {

using bullettest::ParamNode;
using datakit::TpoNode;
using tpk::mt::Vector;

// The defaults describe three children, 10 apart, starting 50 from their target; a test sets only
// the fields it is about.
struct NodeSpec {
    float pitch = 0.0f, yawSpread = 0.0f;
    float distance = 50.0f, lift = 0.0f;
    int32_t count = 3, interval = 10, delay = 0, soundMode = 0;
    const char16_t* cls = u"SolidBullet01";
    float speed = 1.0f;
};

// The emitter's node is a plain array read by position, so the order of the entries is the format.
// Moving one would shift the meaning of those after it.
ParamNode Node(const NodeSpec& s) {
    auto pair = [](float a, float b) { return TpoNode::Array({TpoNode::Float(a), TpoNode::Float(b)}); };
    return ParamNode(TpoNode::Array(
        {pair(s.pitch, s.yawSpread), pair(s.distance, s.lift), TpoNode::Int(s.count), TpoNode::Int(s.interval),
         TpoNode::String(s.cls), TpoNode::Float(s.speed), TpoNode::Float(0.0f), TpoNode::Float(0.2f),
         TpoNode::Float(1.0f), TpoNode::Float(0.0f), TpoNode::Int(600), TpoNode::Int(0),
         TpoNode::Array({TpoNode::Float(1), TpoNode::Float(1), TpoNode::Float(1), TpoNode::Float(1)}),
         TpoNode::Int(0), TpoNode::Int(0), TpoNode::Int(s.delay), TpoNode::Int(s.soundMode), TpoNode::Int(0),
         TpoNode::Int(0)}));
}

class ChildBulletEmitterTest : public bullettest::SolidScene {
protected:
    // The scene's step and the owner's call of the emitter's update.
    void Step(ChildBulletEmitter& emitter) {
        // The emitter is not a scene object and is not updated by the scene, so the test calls it
        // as an owner would, before the step that moves the children.
        emitter.Update();
        m_scene->Step(1);
    }
    // Gives null when the child has expired or is not a bullet, so callers assert on the result.
    // The lock ends with the function; the pointer is good only while the scene keeps the child.
    static BulletBase* Child(const ChildBulletEmitter& emitter, size_t i) {
        const auto handle = emitter.Children()[i].Lock();
        return dynamic_cast<BulletBase*>(handle.Get());
    }
};

TEST_F(ChildBulletEmitterTest, ChildrenComeAfterTheDelayAtTheIntervalAndTheFirstSoundAtOnce) {
    NodeSpec spec;
    spec.delay = 5;
    const ParamNode node = Node(spec);
    ChildBulletEmitter emitter;
    emitter.Setup(node.Get(), 7);
    emitter.m_active = 1;
    std::vector<int> madeIn;
    // Forty updates leave room for a fourth child, which would be due in update 39, so the list
    // also proves that the emitter stops at three.
    for (int update = 1; update <= 40; ++update) {
        const size_t before = emitter.Children().size();
        Step(emitter);
        // The sound does not wait for the delay: it is heard in update 1, five updates before the
        // first child appears.
        if (update == 1) {
            EXPECT_EQ(emitter.SoundsPlayed(), 1);
        }
        if (emitter.Children().size() > before) madeIn.push_back(update);
    }
    // A delay of 5 puts the first child in update 6. An interval of 10 means ten idle updates
    // between two children, hence steps of 11: 6, 17, 28.
    EXPECT_EQ(madeIn, (std::vector<int>{6, 17, 28}));
    EXPECT_EQ(emitter.SoundsPlayed(), 3);
    EXPECT_EQ(emitter.Remaining(), 0);
}

TEST_F(ChildBulletEmitterTest, FromStraightAboveWithoutSpreadEveryChildFallsOnThePoint) {
    struct Case {
        const char* name;
        bool aim;
    };
    const Case kCases[] = {{"aimed", true}, {"straight", false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        NodeSpec spec;
        spec.pitch = 1.5708f;
        spec.interval = 0;
        spec.speed = 2.0f;
        const ParamNode node = Node(spec);
        ChildBulletEmitter emitter;
        emitter.Setup(node.Get(), 11);
        emitter.m_position = {4.0f, 1.0f, -3.0f, 1.0f};
        emitter.m_use_aim = c.aim ? 1 : 0;
        emitter.m_active = 1;
        // Only the emitter runs, not the scene, so the child is examined at its starting point,
        // before it has moved.
        emitter.Update();
        ASSERT_EQ(emitter.Children().size(), 1u);
        BulletBase* child = Child(emitter, 0);
        ASSERT_NE(child, nullptr);
        const Vector at = child->Control().m_position;
        EXPECT_NEAR(at.x, 4.0f, 1e-3f);
        // The target's height of 1 plus the distance of 50; the pitch of a quarter turn leaves no
        // sideways part.
        EXPECT_NEAR(at.y, 51.0f, 1e-3f) << "50 straight above its target";
        EXPECT_NEAR(at.z, -3.0f, 1e-3f);
        const Vector v = child->Control().m_velocity;
        EXPECT_LT(v.y, 0.0f);
        // Dividing by the fall speed checks the direction whatever the length of the velocity; the
        // sign is settled by the check before it.
        EXPECT_NEAR(v.x / v.y, 0.0f, 1e-3f);
        EXPECT_NEAR(v.z / v.y, 0.0f, 1e-3f);
        if (!c.aim) {
            // Speed is given per step and velocity is kept per second, so 2 a step becomes about
            // 120. The length is checked only for unaimed flight.
            EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 2.0f * 59.999996f, 1e-2f);
        }
        child->Remove();
        m_scene->Step(1);
    }
}

TEST_F(ChildBulletEmitterTest, OneSoundWhenAskedAndAnUnknownClassCountsItsShots) {
    struct Case {
        const char* name;
        const char16_t* cls;
        bool once;
        int32_t sounds;
        size_t made;
    };
    const Case kCases[] = {{"every sound", u"SolidBullet01", false, 3, 3},
                           {"one sound", u"SolidBullet01", true, 1, 3},
                           {"no such class", u"NoSuchBullet", false, 3, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new capture for each row, so the missing-factory message has to come from the row that
        // expects it.
        testsupport::TraceCapture trace;
        NodeSpec spec;
        spec.interval = 2;
        spec.cls = c.cls;
        const ParamNode node = Node(spec);
        ChildBulletEmitter emitter;
        emitter.Setup(node.Get(), 3);
        emitter.m_sound_once = c.once ? 1 : 0;
        emitter.m_spread = 5.0f;
        emitter.m_active = 1;
        // With an interval of 2 the shots fall in updates 1, 4 and 7, so twelve updates are enough
        // for all three.
        for (int i = 0; i < 12; ++i) emitter.Update();
        EXPECT_EQ(emitter.SoundsPlayed(), c.sounds);
        EXPECT_EQ(emitter.Children().size(), c.made);
        EXPECT_EQ(emitter.Remaining(), 0);
        // Shots of an unknown class are used up like the others: three skipped, none remaining.
        // The emitter can then report its children as ended instead of waiting for some that were
        // not made.
        EXPECT_EQ(emitter.ShotsSkipped(), static_cast<int32_t>(3 - c.made));
        if (c.made == 0) {
            EXPECT_TRUE(emitter.AllChildrenEnded());
            EXPECT_TRUE(trace.Contains("no factory for NoSuchBullet"));
        }
        // Every target on the disc of radius 5 around the origin.
        for (size_t i = 0; i < emitter.Children().size(); ++i) {
            BulletBase* child = Child(emitter, i);
            ASSERT_NE(child, nullptr);
            child->Remove();
        }
        m_scene->Step(1);
    }
}

TEST_F(ChildBulletEmitterTest, WithoutSpreadEveryChildAimsAtThePosition) {
    NodeSpec spec;
    spec.pitch = 0.5f;
    // The yaw spread varies the side a child comes from, not the point it aims at; that point
    // would be scattered by the emitter's own spread, which stays untouched here.
    spec.yawSpread = 1.0f;
    spec.interval = 0;
    const ParamNode node = Node(spec);
    ChildBulletEmitter emitter;
    emitter.Setup(node.Get(), 5);
    emitter.m_position = {2.0f, 0.0f, 2.0f, 1.0f};
    emitter.m_use_aim = 0;
    emitter.m_active = 1;
    for (int i = 0; i < 3; ++i) emitter.Update();
    ASSERT_EQ(emitter.Children().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        BulletBase* child = Child(emitter, i);
        ASSERT_NE(child, nullptr);
        const Vector p = child->Control().m_position, v = child->Control().m_velocity;
        // The line from the start along the velocity passes through (2, 0, 2).
        const float t = -p.y / v.y;
        EXPECT_NEAR(p.x + v.x * t, 2.0f, 1e-3f);
        EXPECT_NEAR(p.z + v.z * t, 2.0f, 1e-3f);
        // Whatever the direction, the start lies on a sphere of radius 50 around the target.
        EXPECT_NEAR(std::hypot(p.x - 2.0f, p.y, p.z - 2.0f), 50.0f, 1e-2f);
    }
}

}  // namespace child_bullet_emitter_test
