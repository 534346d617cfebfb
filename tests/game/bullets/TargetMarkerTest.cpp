// The target marker on the bullet scene, made by class name: its shooter's
// kind-1 entry with the node's lock speed, range factor and multi-lock,
// inactive until the marker sticks and gone with it; none for a shooter
// that is no game object; the two rings' rhythm once stuck; their constant
// size on the screen; the trail in flight; and the burst on the clear
// order, in flight too.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/bullets/TargetMarkerBullet01.h"
#include "game/effects/LineParticleObject.h"
#include "game/objects/AttackTargetManager.h"
#include "tests/game/bullets/SolidRig.h"
#include "tests/support/TestSupport.h"

namespace target_marker_test {

using bullettest::Character;
using bullettest::P;
using bullettest::ParamNode;
using datakit::TpoNode;
using tpk::mt::Vector;
using Hold = xgs::game::SceneObjectHandle;

// The order of the three values matters: the first becomes the entry's weight, the second its size
// and the third its flag.
ParamNode MarkerNode(float lockSpeed, float range, int32_t multi) {
    return ParamNode(TpoNode::Array({TpoNode::Float(lockSpeed), TpoNode::Float(range), TpoNode::Int(multi)}));
}

// Bullet scene with a floor, an AttackTargetManager and a shooter of team 0. Fire shoots a marker
// with a given node, and the tests follow the entry it keeps in the manager.
class TargetMarkerTest : public bullettest::SolidScene {
protected:
    void SetUp() override {
        SolidScene::SetUp();
        // The manager has to exist before a marker is fired, because the entry is already expected
        // when Fire returns.
        AttackTargetManager::CreateInstance();
        AddFloor(8, 5.0f, 0.0f);
        m_shooter = MakeCharacter(P(10, 1, 0), 0);
    }
    void TearDown() override {
        // The scene stops before the manager is destroyed, since markers still in it have entries
        // there.
        Stop();
        AttackTargetManager::DestroyInstance();
    }
    TargetMarkerBullet01* Fire(const ParamNode& node, const Vector& from, const Vector& direction, float speed,
                               int32_t life = 600, xgs::game::SceneObject* shooter = nullptr) {
        // A null shooter means the fixture's own, so Fire cannot be used for a marker without one.
        BulletBase::InitParam param = Record(shooter ? shooter : m_shooter, speed);
        param.m_alive_time = life;
        param.m_size = 0.4f;
        param.m_custom_parameter = node.Get();
        return Shoot<TargetMarkerBullet01>(u"TargetMarkerBullet01", param, from, direction);
    }
    // Counts the whole manager, not one marker's entries. The tests rely on the shooter adding
    // none of its own.
    static size_t Entries() { return AttackTargetManager::GetInstance()->Count(); }

    Character* m_shooter = nullptr;
};

TEST_F(TargetMarkerTest, AMarkerThatNeverSticksNeverActivatesItsEntryWhichGoesWithIt) {
    const ParamNode node = MarkerNode(2.0f, 1.5f, 1);
    // Fired straight up from above the floor, it meets nothing. Its life of 20 runs out within the
    // 30 frames allowed below.
    TargetMarkerBullet01* marker = Fire(node, P(0, 5, 0), P(0, 1, 0), 0.5f, 20);
    ASSERT_NE(marker, nullptr);
    AttackTarget* entry = marker->Entry();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->kind, 1);
    EXPECT_EQ(entry->object, m_shooter);
    EXPECT_FLOAT_EQ(entry->weight, 2.0f) << "the lock speed";
    EXPECT_FLOAT_EQ(entry->size, 1.5f) << "the range factor";
    EXPECT_TRUE(entry->flag) << "multi-lock";
    EXPECT_EQ(Entries(), 1u);
    bool everActive = false;
    // The loop stops at the frame that marks the marker as removing. The entry is expected to be
    // gone one frame later, so it is not read after that.
    for (int i = 0; i < 30 && !marker->IsRemoving(); ++i) {
        Frames(1);
        everActive = everActive || entry->active;
        // Team 0 is the shooter's own side, which does get the entry as a target once a marker has
        // stuck. Here only the inactive state can rule it out.
        EXPECT_FALSE(AttackTargetManager::IsTargetFor(*entry, 0));
    }
    EXPECT_FALSE(everActive);
    EXPECT_GT(marker->Trail().RingCount(), 0u) << "a trail in flight";
    EXPECT_TRUE(marker->IsRemoving()) << "its lifetime ends it in flight";
    Frames(1);
    EXPECT_EQ(Entries(), 0u) << "the entry goes with the marker";
}

TEST_F(TargetMarkerTest, StuckItsEntryIsActiveAtItAndTheRingsSpreadTwentyStepsApartEvery41) {
    const ParamNode node = MarkerNode(1.0f, 1.0f, 0);
    TargetMarkerBullet01* marker = Fire(node, P(0, 0.3f, 0), P(0, -1, 0), 0.2f, 30);
    ASSERT_NE(marker, nullptr);
    // The handle holds the marker while its rings, state and entry are read over the 110 frames.
    const Hold hold = marker->LockSelf();
    // Full ring radius is five times the marker's size: 5 x 0.4 = 2.
    const float full = 5.0f * 0.4f;
    std::vector<float> ring0, ring1;
    std::vector<bool> stuck, active;
    for (int frame = 0; frame < 110; ++frame) {
        Frames(1);
        ring0.push_back(marker->GetRing(0).m_radius);
        ring1.push_back(marker->GetRing(1).m_radius);
        stuck.push_back(marker->Control().m_stuck != 0);
        active.push_back(marker->Entry()->active);
    }
    // The first step that spreads ring 0 is the first stuck one.
    size_t first = 0;
    while (first < ring0.size() && ring0[first] == 0.0f) ++first;
    // The checks below read one sample before `first` and up to 82 after it, so both ends are
    // asserted before any indexing.
    ASSERT_GT(first, 0u);
    ASSERT_LT(first + 83, ring0.size());
    EXPECT_TRUE(stuck[first]);
    EXPECT_FALSE(stuck[first - 1]);
    EXPECT_FALSE(active[first - 1]) << "inactive in flight";
    EXPECT_TRUE(active[first]);
    // The radius follows a quarter sine over 40 steps. Counter 1 gives sin(0.0393) x 2, about
    // 0.079, and counter 40 gives sin(pi / 2) x 2 = 2.
    EXPECT_NEAR(ring0[first], std::sin(1.0f / 40.0f * 1.5707964f) * full, 1e-5f);
    EXPECT_NEAR(ring0[first + 39], full, 1e-5f) << "full size at counter 40";
    EXPECT_NEAR(ring0[first + 41], ring0[first], 1e-6f) << "restarted";
    EXPECT_NEAR(ring0[first + 82], ring0[first], 1e-6f) << "every 41 steps";
    EXPECT_FLOAT_EQ(ring1[first + 19], 0.0f) << "ring 1 still waits";
    // Ring 1 runs the same curve from its own counter 1, so it is full at 20 + 39 = 59 steps after
    // the first.
    EXPECT_NEAR(ring1[first + 20], ring0[first], 1e-6f) << "twenty steps behind";
    EXPECT_NEAR(ring1[first + 59], full, 1e-5f);
    const Vector at = marker->GetWorld().GetRow(3);
    EXPECT_FLOAT_EQ(marker->Entry()->position.x, at.x);
    EXPECT_FLOAT_EQ(marker->Entry()->position.z, at.z);
    EXPECT_TRUE(AttackTargetManager::IsTargetFor(*marker->Entry(), 0)) << "for its shooter's side";
    EXPECT_FALSE(AttackTargetManager::IsTargetFor(*marker->Entry(), 1));
    // It has lived 110 frames against a lifetime of 30.
    EXPECT_FALSE(marker->IsRemoving()) << "well past its lifetime: stuck, it stays";
    marker->Remove();
    Frames(1);
}

TEST_F(TargetMarkerTest, ALockOnConeOfItsSideFindsTheStuckMarkerFartherByItsRangeFactor) {
    const ParamNode node = MarkerNode(2.0f, 1.5f, 0);
    TargetMarkerBullet01* marker = Fire(node, P(0, 0.3f, 0), P(0, -1, 0), 0.2f);
    ASSERT_NE(marker, nullptr);
    const Hold hold = marker->LockSelf();
    for (int i = 0; i < 20 && !marker->Control().m_stuck; ++i) Frames(1);
    Frames(1);
    ASSERT_TRUE(marker->Entry()->active);
    const Vector at = marker->Entry()->position;
    AttackTargetManager::Cone cone;
    // Same x and y as the marker and 12 back along z, so the angle limits play no part and only
    // the distance decides.
    cone.origin = P(at.x, at.y, at.z - 12.0f);
    cone.maxAngleX = cone.maxAngleY = 0.3f;
    cone.team = 0;
    // 0x2 is 1 << 1, the bit for entries of kind 1.
    cone.kindMask = 0x2;
    cone.range = 10.0f;  // 12 away: only the range factor of 1.5 reaches it
    bool found = false;
    AttackTargetManager::GetInstance()->ForEach([&](const AttackTarget& entry, const AttackTargetWeak&) {
        AttackTargetManager::ConeResult result;
        // The manager is walked as a whole, so the address picks out this marker's entry. The cone
        // is tested only after the side has passed.
        if (&entry == marker->Entry() && AttackTargetManager::IsTargetFor(entry, cone.team) &&
            AttackTargetManager::TestInCone(result, entry, cone)) {
            found = true;
            // The range factor divides the distance: 12 / 1.5 = 8, which is within the range of
            // 10.
            EXPECT_NEAR(result.distance, 12.0f / 1.5f, 1e-3f);
        }
    });
    // The distance check above runs only on a hit, so without this line a miss would pass
    // unnoticed.
    EXPECT_TRUE(found);
    marker->Remove();
    Frames(1);
}

TEST_F(TargetMarkerTest, TheRingsKeepTheirSizeOnTheScreenAtAnyCameraDistance) {
    // The size drawn over the distance is what the screen shows.
    const float radius = 2.0f;
    EXPECT_FLOAT_EQ(TargetMarkerBullet01::RingDrawSize(10.0f, radius) / 10.0f,
                    TargetMarkerBullet01::RingDrawSize(100.0f, radius) / 100.0f);
    // Equal ratios alone would hold for any scale. This fixes it at 0.25 of the distance for
    // radius 2, so 100 away draws 25.
    EXPECT_FLOAT_EQ(TargetMarkerBullet01::RingDrawSize(10.0f, radius), 2.5f);
}

TEST_F(TargetMarkerTest, TheClearOrderBurstsThirtySparksWhereTheMarkerIsAndRemovesIt) {
    const ParamNode node = MarkerNode(1.0f, 1.0f, 0);
    TargetMarkerBullet01* marker = Fire(node, P(0, 5, 0), P(0, 1, 0), 0.3f);
    ASSERT_NE(marker, nullptr);
    Frames(3);
    ASSERT_FALSE(marker->Control().m_stuck) << "still in flight";
    // Taken before the order is sent. No frame runs in between, so the burst must start at exactly
    // this point.
    const Vector at = marker->GetWorld().GetRow(3);
    int32_t order = 0;
    // A neighbouring code must be refused. It goes first, while the marker is still there to
    // refuse it.
    EXPECT_FALSE(marker->DeliverMessage(0x2101, &order));
    EXPECT_TRUE(marker->DeliverMessage(0x2100, &order));
    EXPECT_TRUE(marker->IsRemoving());
    Frames(1);
    std::vector<LineParticleObject*> bursts = Live<LineParticleObject>();
    ASSERT_EQ(bursts.size(), 1u);
    const LineParticleEmitterCore& core = bursts[0]->GetCore();
    EXPECT_EQ(core.RingCount(), 30u);
    EXPECT_FLOAT_EQ(core.Param().m_position.x, at.x);
    EXPECT_FLOAT_EQ(core.Param().m_position.y, at.y);
    EXPECT_FLOAT_EQ(core.Param().m_position.z, at.z);
    EXPECT_EQ(Entries(), 0u) << "gone with the marker";
}

TEST_F(TargetMarkerTest, AShooterThatIsNoGameObjectGetsNoEntry) {
    // The capture starts before the marker is fired, because the message is written while the
    // marker is being set up.
    testsupport::TraceCapture trace;
    const ParamNode node = MarkerNode(1.0f, 1.0f, 0);
    bullettest::MapThing* thing = MakeMapThing();
    TargetMarkerBullet01* marker = Fire(node, P(0, 0.3f, 0), P(0, -1, 0), 0.2f, 600, thing);
    ASSERT_NE(marker, nullptr);
    // Entry() can be null, so code that reads a marker's entry has to allow for that.
    EXPECT_EQ(marker->Entry(), nullptr);
    EXPECT_EQ(Entries(), 0u);
    EXPECT_TRUE(trace.Contains("shooter is no game object"));
    Frames(5);
    EXPECT_TRUE(marker->Control().m_stuck) << "it still flies and sticks";
    marker->Remove();
    Frames(1);
}

}  // namespace target_marker_test
