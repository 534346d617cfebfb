/*
 * Tests the list of attack targets behind AttackTargetManager: which entries count as targets for
 * a team, which lie inside a search cone, how long an entry stays listed and when the peers hear
 * of it. AddTarget hands out a counted AttackTargetRef, and the entry stays listed while such a
 * handle lives, so the tests keep handles in locals and watch Count() as they reset them. The
 * fixture supplies owners with a chosen team and durability, and the two rule tests run tables of
 * cases through the manager's static checks.
 */
#include "game/objects/AttackTargetManager.h"

#include <cmath>

#include "GameObjectRig.h"
#include "game/objects/GameNetworkLink.h"

namespace attack_target_test {

using gameobjtest::GameObjectTest;
using gameobjtest::TestGameObject;

// Counts the marker targets shared with and withdrawn from the peers.
class SharingNetwork : public GameNetworkLink {
public:
    // Keeps the bare address for comparison only, since a withdrawn entry may be gone by the time
    // a test looks at these lists.
    void AddSharedAttackTarget(AttackTarget* target) override { shared.push_back(target); }
    void RemoveSharedAttackTarget(AttackTarget* target) override { withdrawn.push_back(target); }
    std::vector<AttackTarget*> shared;
    std::vector<AttackTarget*> withdrawn;
};

class AttackTargetManagerTest : public GameObjectTest {
protected:
    AttackTargetManager& Targets() { return *AttackTargetManager::GetInstance(); }
    TestGameObject* Owner(TeamID team, float durability = 100.0f) {
        TestGameObject* object = Make();
        object->SetTeam(team, true);
        object->durability = durability;
        return object;
    }
    // A cone of team 0 along +Z from the origin, 0.5 rad each way.
    static AttackTargetManager::Cone ForwardCone(float range, uint32_t mask) {
        AttackTargetManager::Cone cone;
        cone.maxAngleX = 0.5f;
        cone.maxAngleY = 0.5f;
        cone.range = range;
        cone.team = 0;
        cone.kindMask = mask;
        return cone;
    }
};

TEST_F(AttackTargetManagerTest, WhoAnEntryIsATargetFor) {
    struct Case {
        const char* name;
        int32_t kind;
        TeamID ownerTeam;
        float durability;
        bool active;
        TeamID askingTeam;
        bool target;
    };
    // Kind 0 needs a living owner on a hostile team, while kinds 1 and 2 need a friendly owner.
    // Friendly is wider than equal team numbers: team 2 counts as a friend of team 0, team 1 as
    // its enemy. Durability matters for kind 0 but not for kind 1.
    const Case kCases[] = {
        {"part of a live enemy", 0, 1, 100.0f, true, 0, true},
        {"part of a dead enemy", 0, 1, 0.0f, true, 0, false},
        {"part of a friend", 0, 2, 100.0f, true, 0, false},
        {"marker of a friend", 1, 2, 100.0f, true, 0, true},
        {"marker of a dead friend", 1, 2, 0.0f, true, 0, true},
        {"point marker of its own team", 2, 0, 100.0f, true, 0, true},
        {"marker of an enemy", 1, 1, 100.0f, true, 0, false},
        {"inactive", 0, 1, 100.0f, false, 0, false},
        {"no asking team", 0, 1, 100.0f, true, kNoTeam, false},
        {"owner without a team", 1, kNoTeam, 100.0f, true, 0, false},
        {"unknown kind", 3, 0, 100.0f, true, 0, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TestGameObject* owner = Owner(c.ownerTeam, c.durability);
        // The handle dies at the end of each pass and takes its entry with it, so the rows do not
        // pile up in the list.
        AttackTargetRef entry = Targets().AddTarget(owner, c.kind);
        entry->active = c.active;
        EXPECT_EQ(AttackTargetManager::IsTargetFor(*entry, c.askingTeam), c.target);
    }
}

TEST_F(AttackTargetManagerTest, TheConeTestsRangeSideAnglesAndKinds) {
    TestGameObject* enemy = Owner(1);
    TestGameObject* ally = Owner(0);
    struct Case {
        const char* name;
        TestGameObject* owner;
        int32_t kind;
        tpk::mt::Vector position;
        float size;
        float range;
        uint32_t mask;
        bool inside;
        float distance;
    };
    const Case kCases[] = {
        {"straight ahead, size 2 doubles the range", enemy, 0, {0, 0, 40, 1}, 2.0f, 30.0f, 1, true, 20.0f},
        {"beyond the range", enemy, 0, {0, 0, 40, 1}, 1.0f, 30.0f, 1, false, 0.0f},
        {"behind", enemy, 0, {0, 0, -5, 1}, 1.0f, 30.0f, 1, false, 0.0f},
        {"too far to the side", enemy, 0, {10, 0, 10, 1}, 1.0f, 30.0f, 1, false, 0.0f},
        {"too far up", enemy, 0, {0, 10, 10, 1}, 1.0f, 30.0f, 1, false, 0.0f},
        {"within both angles", enemy, 0, {2, 2, 10, 1}, 1.0f, 30.0f, 1, true, 10.0f},
        {"kind 0 needs bit 0", enemy, 0, {0, 0, 10, 1}, 1.0f, 30.0f, 2, false, 0.0f},
        {"kind 1 needs bit 1", ally, 1, {0, 0, 10, 1}, 1.0f, 30.0f, 1, false, 0.0f},
        {"kind 1 with bit 1", ally, 1, {0, 0, 10, 1}, 1.0f, 30.0f, 2, true, 10.0f},
        {"kind 2 with mask 0", ally, 2, {0, 0, 10, 1}, 1.0f, 30.0f, 0, true, 10.0f},
        {"at the origin", enemy, 0, {0, 0, 0, 1}, 1.0f, 30.0f, 1, true, 0.0f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        AttackTargetRef entry = Targets().AddTarget(c.owner, c.kind);
        entry->position = c.position;
        entry->size = c.size;
        AttackTargetManager::ConeResult result;
        ASSERT_EQ(AttackTargetManager::TestInCone(result, *entry, ForwardCone(c.range, c.mask)), c.inside);
        // The distance in a row that misses is only a filler, so the result is not read.
        if (!c.inside) continue;
        EXPECT_FLOAT_EQ(result.distance, c.distance);
        EXPECT_FLOAT_EQ(result.angleX, std::fabs(std::atan2(c.position.x, c.position.z)));
    }
}

TEST_F(AttackTargetManagerTest, TheLastHandleTakesTheEntryOutOfTheList) {
    TestGameObject* enemy = Owner(1);
    AttackTargetRef first = Targets().AddTarget(enemy, 0);
    AttackTargetRef second = Targets().AddTarget(enemy, 0);
    EXPECT_EQ(Targets().Count(), 2u);
    // A second handle to the same entry, not a second entry: resetting the first handle must
    // therefore leave the count at 2.
    AttackTargetRef copy = first;
    first.Reset();
    EXPECT_EQ(Targets().Count(), 2u);
    tpk::ut::Buffer<AttackTargetWeak> collected;
    Targets().CollectTargets(0, collected);
    ASSERT_EQ(collected.Count(), 2u);
    EXPECT_EQ(collected[0].Lock().Get(), copy.Get());
    // The buffer still holds a weak handle to this entry, but weak handles do not keep it listed.
    copy.Reset();
    EXPECT_EQ(Targets().Count(), 1u);
    collected.Clear();
    Targets().CollectTargets(0, collected);
    ASSERT_EQ(collected.Count(), 1u);
    EXPECT_EQ(collected[0].Lock().Get(), second.Get());
    collected.Clear();
    Targets().CollectTargets(1, collected);  // its own team: nothing
    EXPECT_EQ(collected.Count(), 0u);
    // Removing an entry that is not listed erases nothing.
    AttackTarget stray;
    Targets().RemoveTarget(&stray);
    EXPECT_EQ(Targets().Count(), 1u);
}

TEST_F(AttackTargetManagerTest, MarkerTargetsAreSharedOnlineOnly) {
    SharingNetwork network;
    SetGameNetworkLink(&network);
    TestGameObject* marker = Owner(0);
    AttackTargetRef offline = Targets().AddTarget(marker, 1);
    offline.Reset();
    EXPECT_TRUE(network.shared.empty());
    EXPECT_TRUE(network.withdrawn.empty());
    m_data.online = true;
    // Being online is not enough: this kind 0 entry must stay out of the shared list, which holds
    // just the kind 1 entry below.
    AttackTargetRef part = Targets().AddTarget(marker, 0);
    AttackTargetRef online = Targets().AddTarget(marker, 1);
    // The address is read now because the handle no longer leads to the entry after Reset().
    AttackTarget* raw = online.Get();
    EXPECT_EQ(network.shared, std::vector<AttackTarget*>{raw});
    online.Reset();
    EXPECT_EQ(network.withdrawn, std::vector<AttackTarget*>{raw});
    EXPECT_EQ(Targets().Count(), 1u);
    // The network is a local of this test, so the global link must be cleared before it goes out
    // of scope.
    SetGameNetworkLink(nullptr);
}

}  // namespace attack_target_test
