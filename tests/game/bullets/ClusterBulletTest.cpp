// The cluster shell made by class name: its drag, the step its releases
// begin, target seeking with and without an entry in range, the end of a
// shell without children, a contact before the split, and online the
// ClusterHit of the machine that saw the contact.
#include <gtest/gtest.h>

#include <cmath>

#include "base/data/SerialStream.h"
#include "game/bullets/ClusterBullet01.h"
#include "game/objects/AttackTargetManager.h"
#include "tests/game/bullets/BulletNetRig.h"
#include "tests/game/bullets/CarrierRig.h"

namespace cluster_bullet_test {

using bullettest::ChildNode;
using bullettest::ParamNode;
using datakit::TpoNode;
using bullettest::P;
using bullettest::Translation;
using tpk::mt::Vector;
using xgs::game::SceneObject;

struct ShellSpec {
    float drag = 1.0f;
    int32_t axis = 0;
    bool seek = false;
    float range = 0.0f;
    int32_t children = 5;
};

ParamNode Node(const ShellSpec& s) {
    // The seek entry has two forms: a plain 0 when off, or an array of 1 and the range when on.
    const TpoNode seek =
        s.seek ? TpoNode::Array({TpoNode::Int(1), TpoNode::Float(s.range)}) : TpoNode::Int(0);
    // The children come with interval 0, so once the shell has split it releases one in each step.
    return ParamNode(TpoNode::Array({TpoNode::Float(s.drag), TpoNode::Float(0.0f), TpoNode::Float(0.3f),
                                     TpoNode::Int(s.axis), seek, ChildNode(s.children, 0)}));
}

class ClusterBulletTest : public bullettest::CarrierScene {
protected:
    ClusterBullet01* Shell(const ParamNode& node, int32_t splitTime, const Vector& from = {0.0f, 20.0f, 0.0f, 1.0f},
                           const Vector& direction = {0.0f, 0.0f, 1.0f, 0.0f}, SceneObject* shooter = nullptr) {
        BulletBase::InitParam param = Record(shooter, 0.5f);
        param.m_custom_parameter = node.Get();
        // The life given at launch is the split time, not the life of the flight. The shell takes
        // it out and gives its controller a fixed life instead, which the drag test checks.
        param.m_alive_time = splitTime;
        return Shoot<ClusterBullet01>(u"ClusterBullet01", param, from, direction);
    }
    // A shell counts as gone from the moment it is marked for removal, which can be before the
    // scene deletes it. Testing the handle alone would report such a shell as still there.
    bool Gone(const tpk::ut::WeakPtr<SceneObject>& handle) {
        const auto locked = handle.Lock();
        return !locked || locked->IsRemoving();
    }
};

TEST_F(ClusterBulletTest, DragScalesTheVelocityTwiceAStep) {
    struct Case {
        const char* name;
        float drag;
        float perStep;
    };
    const Case kCases[] = {{"drag 1 leaves it", 1.0f, 1.0f}, {"drag 0.9 keeps 0.81", 0.9f, 0.81f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ShellSpec spec;
        spec.drag = c.drag;
        const ParamNode node = Node(spec);
        // A split time of 100 keeps releases out of the few steps measured here.
        ClusterBullet01* shell = Shell(node, 100);
        ASSERT_NE(shell, nullptr);
        EXPECT_EQ(shell->Control().m_param.m_alive_time, ClusterBullet01::kControllerLife);
        // The first step is left out of the measurement; the ratios are taken between later steps
        // only.
        m_scene->Step(1);
        float before = shell->Control().m_velocity.z;
        // The velocity is divided by below, so a shell that did not move must stop the test here.
        ASSERT_GT(before, 0.0f);
        for (int i = 0; i < 3; ++i) {
            m_scene->Step(1);
            const float now = shell->Control().m_velocity.z;
            // Drag is applied twice in a step, so 0.9 shows as 0.9 * 0.9 = 0.81 from one step to
            // the next.
            EXPECT_NEAR(now / before, c.perStep, 1e-4f);
            before = now;
        }
        shell->Remove();
        m_scene->Step(1);
    }
}

TEST_F(ClusterBulletTest, ReleasesBeginOnTheStepAfterTheSplitTime) {
    struct Case {
        const char* name;
        int32_t split;
        int32_t firstRelease;  // the step that releases the first child
    };
    // The first release comes in step split + 2, because the split time has to be passed before
    // the releases begin one step later: 0 gives 2, and 3 gives 5.
    const Case kCases[] = {{"split 0", 0, 2}, {"split 3", 3, 5}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const ParamNode node = Node({});
        ClusterBullet01* shell = Shell(node, c.split);
        ASSERT_NE(shell, nullptr);
        for (int32_t step = 1; step < c.firstRelease; ++step) {
            m_scene->Step(1);
            // Checked in all steps before the release, so a child let go too early is reported
            // with the step in which it happened.
            EXPECT_EQ(shell->Children().Remaining(), 5) << "step " << step;
            EXPECT_FALSE(shell->Expanded());
        }
        m_scene->Step(1);
        EXPECT_EQ(shell->Children().Remaining(), 4);
        EXPECT_TRUE(shell->Expanded());
        // A child made in the last step is not live yet; settling the scene without advancing it
        // brings it into the list.
        EXPECT_EQ(Settled<SolidBullet01>().size(), 1u);
        for (SolidBullet01* child : Settled<SolidBullet01>()) {
            // Released around straight down, carrying the shell's damage.
            EXPECT_LT(child->Control().m_velocity.y, 0.0f);
            EXPECT_FLOAT_EQ(child->Control().m_param.m_damage, 10.0f);
            child->Remove();
        }
        // Four children are still unreleased. Without this removal the shell would go on dropping
        // them into the next row.
        shell->Remove();
        m_scene->Step(1);
    }
}

TEST_F(ClusterBulletTest, SeekingAimsChildrenOnlyAtEntriesInRange) {
    // The manager must exist before the target is added and outlive the shells that ask it, so it
    // is created first and destroyed last.
    AttackTargetManager::CreateInstance();
    bullettest::Character* ant = MakeCharacter(P(0.0f, 0.0f, 40.0f), 1);
    AttackTargetRef entry = AttackTargetManager::GetInstance()->AddTarget(ant, 0);
    // From the shell's start at height 20 this entry is about 44.7 away, or 40 along the ground.
    // Either way a range of 30 misses it and one of 50 covers it.
    entry->position = {0.0f, 0.0f, 40.0f, 1.0f};
    struct Case {
        const char* name;
        float range;
        size_t found;
    };
    const Case kCases[] = {{"out of range", 30.0f, 0u}, {"in range", 50.0f, 1u}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ShellSpec spec;
        spec.seek = true;
        spec.range = c.range;
        const ParamNode node = Node(spec);
        ClusterBullet01* shell = Shell(node, 0);
        ASSERT_NE(shell, nullptr);
        EXPECT_TRUE(shell->Seeks());
        // With split time 0 the first child is released in step 2, so exactly one exists to be
        // examined.
        m_scene->Step(2);
        EXPECT_EQ(shell->TargetsFound(), c.found);
        const auto children = Settled<SolidBullet01>();
        ASSERT_EQ(children.size(), 1u);
        const auto target = children[0]->Control().m_param.m_attack_target.Lock();
        // Both directions are checked: in range the child holds this very entry, out of range it
        // holds none at all.
        EXPECT_EQ(target.Get() == entry.Get(), c.found == 1u);
        EXPECT_EQ(target.Get() == nullptr, c.found == 0u);
        children[0]->Remove();
        shell->Remove();
        m_scene->Step(1);
    }
    // The reference is let go before the manager that handed it out is destroyed.
    entry = {};
    AttackTargetManager::DestroyInstance();
}

TEST_F(ClusterBulletTest, WithoutChildrenTheSparkleStopsAtOnceAndTheShellGoesWithItsLastParticle) {
    ShellSpec spec;
    spec.children = 0;
    const ParamNode node = Node(spec);
    ClusterBullet01* shell = Shell(node, 100);
    ASSERT_NE(shell, nullptr);
    const tpk::ut::WeakPtr<SceneObject> handle(shell->LockSelf());
    m_scene->Step(1);
    // With nothing to release the effect stops emitting in the first step, long before the split
    // time of 100, and only one ring of particles is left to die out.
    EXPECT_FALSE(shell->Sparkle().Param().m_emit_continuously);
    EXPECT_EQ(shell->Sparkle().RingCount(), 1u);
    int32_t steps = 1;
    while (!Gone(handle) && steps < 30) {
        m_scene->Step(1);
        ++steps;
    }
    // One step emits the ring and the shell then lasts exactly as long as those particles live. An
    // earlier removal would cut the effect off.
    EXPECT_EQ(steps, 1 + ClusterBullet01::kSparkleLife);
}

TEST_F(ClusterBulletTest, AContactBeforeTheSplitRemovesTheShellWithNothingReleased) {
    AddWallAtZ(3.0f);
    const ParamNode node = Node({});
    ClusterBullet01* shell = Shell(node, 30, {0.0f, 1.0f, 0.0f, 1.0f});
    ASSERT_NE(shell, nullptr);
    const tpk::ut::WeakPtr<SceneObject> handle(shell->LockSelf());
    // Twenty steps are fewer than the split time of 30, so within this loop only the contact can
    // remove the shell.
    for (int i = 0; i < 20 && !Gone(handle); ++i) m_scene->Step(1);
    EXPECT_TRUE(Gone(handle));
    // One more step before counting, so that a child released at the last moment would have become
    // visible.
    m_scene->Step(1);
    EXPECT_TRUE(Settled<SolidBullet01>().empty());
}

class ClusterBulletNetTest : public ClusterBulletTest {
protected:
    bullettest::LoopbackNet m_net;
};

TEST_F(ClusterBulletNetTest, TheMachineThatSawTheContactSendsClusterHitAndTheCopyGoesOnIt) {
    bullettest::Character* shooter = MakeCharacter(P(10.0f, 0.0f, 0.0f), 0);
    bullettest::Character* remote = MakeCharacter(P(-10.0f, 0.0f, 0.0f), 0);
    // This flag marks the second shooter as another machine's character, which makes the shell
    // fired for it the copy.
    remote->networkFlags |= GameObjectBase::kNetworkRemoteCopy;
    MakeCharacter(P(0.0f, 1.0f, 4.0f), 1);
    const ParamNode node = Node({});
    ClusterBullet01* shell = Shell(node, 100, {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, shooter);
    // The copy flies at height 30, far above the target at height 1, and has 100 steps until its
    // split. Nothing but the received event can end it this early.
    ClusterBullet01* copy = Shell(node, 100, {0.0f, 30.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, remote);
    ASSERT_TRUE(shell && copy);
    m_net.RegisterBullet(*shell, 0, 1);
    // Tells the loopback which object stands for the shell on the other side, so that a post from
    // the shell is delivered to the copy.
    m_net.copies[shell] = copy;
    const tpk::ut::WeakPtr<SceneObject> shellHandle(shell->LockSelf()), copyHandle(copy->LockSelf());
    for (int i = 0; i < 20 && !Gone(shellHandle); ++i) m_scene->Step(1);
    ASSERT_TRUE(Gone(shellHandle));
    ASSERT_FALSE(m_net.posts.empty());
    tpk::SerialStream first(m_net.posts.back().data(), m_net.posts.back().size());
    // The event's number is the first integer of the message, and the hit is the last thing the
    // shell posted.
    EXPECT_EQ(first.ReadInt(), ClusterBullet01::kClusterHit);
    // The copy gets one more step to act on the event.
    m_scene->Step(1);
    EXPECT_TRUE(Gone(copyHandle)) << "the copy, flying free, goes on the event";
}

TEST_F(ClusterBulletNetTest, AnUnregisteredShellPostsNothingButStillGoes) {
    bullettest::Character* shooter = MakeCharacter(P(10.0f, 0.0f, 0.0f), 0);
    MakeCharacter(P(0.0f, 1.0f, 4.0f), 1);
    const ParamNode node = Node({});
    ClusterBullet01* shell = Shell(node, 100, {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, shooter);
    ASSERT_NE(shell, nullptr);
    const tpk::ut::WeakPtr<SceneObject> handle(shell->LockSelf());
    for (int i = 0; i < 20 && !Gone(handle); ++i) m_scene->Step(1);
    // Going away does not depend on the network: a shell that was not registered has no one to
    // tell, yet its contact still removes it here.
    EXPECT_TRUE(Gone(handle));
    EXPECT_TRUE(m_net.posts.empty());
}

}  // namespace cluster_bullet_test
