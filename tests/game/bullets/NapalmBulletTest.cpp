// The napalm made by class name: one that never sticks ends with its life
// and releases nothing; without smoke it goes on the step it finishes; its
// children share its damage; stuck on a body that turns, its releases
// follow the body's surface normal; once every child has ended it ends.
#include <gtest/gtest.h>

#include <cmath>

#include "game/bullets/NapalmBullet01.h"
#include "tests/game/bullets/CarrierRig.h"

namespace napalm_bullet_test {

using bullettest::ChildNode;
using bullettest::ParamNode;
using datakit::TpoNode;
using bullettest::P;
using bullettest::Translation;
using tpk::mt::Vector;
using xgs::game::SceneObject;

// A release cone of 0 (children fly along the normal), smoke life `smoke`,
// `count` children one step apart.
ParamNode Node(int32_t smoke, int32_t count, int32_t interval = 0) {
    // Child 3 of the array is the smoke life and child 4 the record of the children, so Node(20,
    // 1) gives 20 steps of smoke and one child.
    return ParamNode(TpoNode::Array({TpoNode::Int(0), TpoNode::Array({TpoNode::Float(0.0f), TpoNode::Float(0.0f)}),
                                     TpoNode::Float(1.0f), TpoNode::Int(smoke), ChildNode(count, interval, u"SolidBullet01", 0.5f),
                                     TpoNode::Array({})}));
}

class NapalmBulletTest : public bullettest::CarrierScene {
protected:
    // The record starts from Record's defaults, and the node, life and damage are then set over
    // them. It takes the pointer from node.Get(), not the node, so callers keep the ParamNode in a
    // local that lives as long as the steps they run.
    NapalmBullet01* Napalm(const ParamNode& node, int32_t alive, const Vector& from, const Vector& direction,
                           float damage = 12.0f) {
        BulletBase::InitParam param = Record(nullptr, 0.5f);
        param.m_custom_parameter = node.Get();
        param.m_alive_time = alive;
        param.m_damage = damage;
        return Shoot<NapalmBullet01>(u"NapalmBullet01", param, from, direction);
    }
    // Two states count as gone: the object is destroyed, so the lock is empty, or it still exists
    // but is marked for removal. The empty test has to come first, because the second half
    // dereferences the lock.
    static bool Gone(const tpk::ut::WeakPtr<SceneObject>& handle) {
        const auto locked = handle.Lock();
        return !locked || locked->IsRemoving();
    }
};

TEST_F(NapalmBulletTest, OneThatNeverSticksEndsWithItsLifeAndReleasesNothing) {
    const ParamNode node = Node(0, 4);
    // Shot straight up from height 20 into a scene without bodies, so nothing can be touched and
    // the life of 10 steps is what ends it.
    NapalmBullet01* napalm = Napalm(node, 10, P(0.0f, 20.0f, 0.0f), {0.0f, 1.0f, 0.0f, 0.0f});
    ASSERT_NE(napalm, nullptr);
    const tpk::ut::WeakPtr<SceneObject> handle(napalm->LockSelf());
    int32_t steps = 0;
    // The cap of 40 keeps the test finite if the napalm never goes; the tighter bound of 11 is
    // checked after the loop.
    while (!Gone(handle) && steps < 40) {
        m_scene->Step(1);
        ++steps;
        // The raw pointer is read only while the handle says the napalm is there, since the step
        // just run may have ended it. A count still at 4 means no child has left.
        if (!Gone(handle)) {
            EXPECT_EQ(napalm->Children().Remaining(), 4);
        }
    }
    EXPECT_TRUE(Gone(handle));
    EXPECT_LE(steps, 11);
    EXPECT_TRUE(Settled<SolidBullet01>().empty());
}

TEST_F(NapalmBulletTest, WithoutSmokeItGoesOnTheStepItFinishesAndWithSmokeOnlyOnceTheSmokeIsGone) {
    struct Case {
        const char* name;
        int32_t smoke;
        bool goneWithFinish;
    };
    // Both cases fly upward without a contact, so they differ in the smoke life alone.
    const Case kCases[] = {{"no smoke", 0, true}, {"smoke of 20 steps", 20, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const ParamNode node = Node(c.smoke, 1);
        NapalmBullet01* napalm = Napalm(node, 5, P(0.0f, 20.0f, 0.0f), {0.0f, 1.0f, 0.0f, 0.0f});
        ASSERT_NE(napalm, nullptr);
        EXPECT_EQ(napalm->HasSmoke(), c.smoke > 0);
        const tpk::ut::WeakPtr<SceneObject> handle(napalm->LockSelf());
        // Stops on the very step that sets m_finished. The comparison with goneWithFinish below
        // depends on this, as a step more would blur "on that step" and "later".
        for (int i = 0; i < 20 && !napalm->Control().m_finished; ++i) m_scene->Step(1);
        ASSERT_TRUE(napalm->Control().m_finished);
        EXPECT_EQ(Gone(handle), c.goneWithFinish);
        // Sixty steps leave ample room for 20 steps of smoke. The case without smoke is already
        // gone and skips the loop.
        for (int i = 0; i < 60 && !Gone(handle); ++i) m_scene->Step(1);
        EXPECT_TRUE(Gone(handle));
        // One more step lets an object that was merely marked as removing go before the next case
        // shoots and this case's node is destroyed.
        m_scene->Step(1);
    }
}

TEST_F(NapalmBulletTest, StuckItBurnsSharesItsDamageAndEndsOnceItsChildrenHaveEnded) {
    AddFloor(4, 10.0f, 0.0f);
    const ParamNode node = Node(0, 4);
    // Damage 12 over 4 children is the 3.0 checked on each child below. It falls from height 2
    // onto the floor, which takes far less than its life of 60.
    NapalmBullet01* napalm = Napalm(node, 60, P(0.0f, 2.0f, 0.0f), {0.0f, -1.0f, 0.0f, 0.0f}, 12.0f);
    ASSERT_NE(napalm, nullptr);
    const tpk::ut::WeakPtr<SceneObject> handle(napalm->LockSelf());
    for (int i = 0; i < 20 && !napalm->Burning(); ++i) m_scene->Step(1);
    ASSERT_TRUE(napalm->Burning());
    EXPECT_FALSE(napalm->Control().m_expire) << "its life no longer runs out";
    EXPECT_NEAR(napalm->Normal().y, 1.0f, 1e-3f);
    // The children leave one step apart, so four steps are run to have the whole batch in the
    // list.
    for (int i = 0; i < 4; ++i) m_scene->Step(1);
    const auto children = Settled<SolidBullet01>();
    ASSERT_EQ(children.size(), 4u);
    for (SolidBullet01* child : children) {
        EXPECT_FLOAT_EQ(child->Control().m_param.m_damage, 3.0f);
        // Straight up along the floor's normal.
        EXPECT_GT(child->Control().m_velocity.y, 0.0f);
        EXPECT_NEAR(child->Control().m_velocity.x, 0.0f, 1e-3f);
    }
    m_scene->Step(1);
    EXPECT_FALSE(Gone(handle)) << "its children still fly";
    // Ending the children by hand is what lets the napalm go here; its own life no longer counts
    // once it burns. Two steps are allowed for it to notice and leave.
    for (SolidBullet01* child : children) child->Remove();
    m_scene->Step(2);
    EXPECT_TRUE(Gone(handle));
}

TEST_F(NapalmBulletTest, StuckOnATurningBodyItsReleasesFollowTheBodysNormal) {
    pal::physics::RigidBody* box = AddBox(P(0.0f, 0.0f, 0.0f), {2.0f, 0.5f, 2.0f, 0.0f}, 15, nullptr, nullptr,
                                          pal::physics::MotionType::Keyframed);
    // With 60 children the release is still going on after the turn, so there are children from
    // before it and from after it.
    const ParamNode node = Node(0, 60, 0);
    NapalmBullet01* napalm = Napalm(node, 600, P(0.0f, 2.0f, 0.0f), {0.0f, -1.0f, 0.0f, 0.0f});
    ASSERT_NE(napalm, nullptr);
    for (int i = 0; i < 20 && !napalm->Burning(); ++i) m_scene->Step(1);
    ASSERT_TRUE(napalm->Burning());
    EXPECT_NEAR(napalm->Normal().y, 1.0f, 1e-3f);
    // A quarter turn about z: the top face now faces -x.
    const float h = std::sqrt(0.5f);
    // The quaternion is (x, y, z, w) with sin 45° in z and cos 45° in w. It carries the normal (0,
    // 1, 0) to (-1, 0, 0), the value expected below.
    box->SetRotation({0.0f, 0.0f, h, h});
    m_scene->Step(2);
    EXPECT_NEAR(napalm->Normal().x, -1.0f, 1e-3f);
    EXPECT_NEAR(napalm->Normal().y, 0.0f, 1e-3f);
    const auto children = Settled<SolidBullet01>();
    ASSERT_FALSE(children.empty());
    // Children released before the turn still fly upward, so the one with the smallest age is the
    // one that shows the new normal. Between equal ages the first found stays.
    const SolidBullet01* newest = nullptr;
    for (SolidBullet01* child : children)
        if (!newest || child->Control().m_age < newest->Control().m_age) newest = child;
    EXPECT_LT(newest->Control().m_velocity.x, 0.0f);
    EXPECT_NEAR(newest->Control().m_velocity.y, 0.0f, 1e-2f);
    // The node is a local that dies when this body returns, before the fixture is torn down, so
    // the shots made from it are removed first and given a step to go.
    for (SolidBullet01* child : children) child->Remove();
    napalm->Remove();
    m_scene->Step(1);
}

}  // namespace napalm_bullet_test
