// The tree group on a loaded map: trees and props registered by placement
// index, hits that reach a tree through its trunk body, the network hand-
// over of each hit part, falling trees made the next frame (not for a
// silent break) that fall in the physics world while the stump stays,
// linked breaks by index, and props that vanish or ignore damage.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "animation_physics/physics/PhysicsCommon.h"
#include "animation_physics/visibility/System.h"
#include "map/loading/MapMgr.h"
#include "map/objects/MapNetworkLink.h"
#include "map/objects/MapObject_AnyObject.h"
#include "map/objects/MapObject_Tree.h"
#include "map/objects/MapObject_Trees.h"
#include "map/objects/TreeModel.h"
#include "map/preload/MapPreloads.h"
#include "platform/physics/Body.h"
#include "platform/physics/World.h"
#include "tests/map/MapRig.h"
#include "tools/datakit/map/MapbWriter.h"
#include "tools/datakit/map/MarcWriter.h"
#include "tools/datakit/map/RuleDocWriter.h"
#include "tools/datakit/physics/MapCollisionWriter.h"

namespace trees_test {

using map::MapObject_Trees;
using tpk::ut::SmartPtr;

constexpr float kBark[4] = {0.45f, 0.3f, 0.2f, 1.0f};

// Counts the damage messages handed to the network side and their parts.
class CountingLink : public map::MapNetworkLink {
public:
    // Records damage messages only. The message arrives untyped, so its code has to be compared
    // before the cast; any other code returns before the pointer is touched.
    void OnObjectMessage(const tpk::ut::WeakPtr<xgs::game::SceneObject>&, uint32_t& code, void* message) override {
        if (code != DamageInfo::kMessage) return;
        // One entry is stored per message, so the vector tells how a hit was split as well as how
        // much was sent: three messages of one part give {1, 1, 1}, while one message of three
        // parts would give {3}.
        parts.push_back(static_cast<DamageInfo*>(message)->parts.Count());
    }
    void FlushSyncObjects() override { ++flushes; }
    std::vector<uint64_t> parts;
    int flushes = 0;
};

class MapObjectTreesTest : public maptest::MapObjectsRig {
protected:
    // A fatal failure in the rig's SetUp only returns from that function, so it is checked here
    // before anything more is set up.
    void SetUp() override {
        maptest::MapObjectsRig::SetUp();
        if (HasFatalFailure()) return;
        map::SetMapNetworkLink(&m_link);
    }
    // The link was installed as a plain pointer to a fixture member, so it is taken out again
    // before the fixture is destroyed; otherwise the map code would be left with a pointer to a
    // dead object.
    void TearDown() override {
        map::SetMapNetworkLink(nullptr);
        maptest::MapObjectsRig::TearDown();
    }
    // Three pines at x 0, 10, 20 (indices 0-2), a hittable bush (3) and an
    // unhittable rock (4).
    MapObject_Trees* Load() {
        // The order of the class records matters, because placement entries name them by number: 0
        // is the pine, 1 the bush, 2 the rock.
        datakit::MapbSpec placement;
        for (const char16_t* name : {u"Pine.trb", u"Bush.mlb", u"Rock.mlb"}) {
            datakit::MapbClassSpec record;
            record.name = name;
            record.radius = 50.0f;
            placement.classes.push_back(record);
        }
        auto entry = [](int32_t record, float x, uint32_t seed) {
            datakit::MapbEntrySpec e;
            e.classIndex = record;
            e.position[0] = x;
            e.seed = seed;
            return e;
        };
        // The position in this list becomes the index in the group's table, which the tests use
        // throughout. It is not the class number: entry 3 is of class 1 and entry 4 of class 2.
        placement.entries = {entry(0, 0.0f, 1), entry(0, 10.0f, 2), entry(0, 20.0f, 3), entry(1, 30.0f, 4),
                             entry(2, 40.0f, 5)};
        datakit::TreeRuleSpec pine;
        pine.trunks = {{1.0f, {u"Trunk"}}};
        pine.stumps = {{1.0f, {u"Stump"}}};
        pine.stumpDistance = 100.0f;
        pine.height = 8.0f;
        pine.diameter = 0.8f;
        datakit::PropRuleSpec bush;
        bush.models = {{1.0f, {u"Stump"}}};
        bush.hittable = 1;
        // Copied from the bush so that the hittable flag is the only difference between the two
        // rules; when a test finds the bush breaking and the rock not, the flag is the cause.
        datakit::PropRuleSpec rock = bush;
        rock.hittable = 0;
        datakit::MarcSpec files;
        files.entries.push_back(datakit::MarcEntry(u"map.mapb", datakit::WriteMapb(placement)));
        datakit::MapoSpec objects;
        // One default record for each placement entry, five here.
        objects.records.resize(placement.entries.size());
        files.entries.push_back(datakit::MarcEntry(u"map.mapo", datakit::WriteMapo(objects)));
        files.entries.push_back(datakit::MarcEntry(u"Pine.trb", datakit::TreeRules(pine).Write()));
        files.entries.push_back(datakit::MarcEntry(u"Bush.mlb", datakit::PropRules(bush).Write()));
        files.entries.push_back(datakit::MarcEntry(u"Rock.mlb", datakit::PropRules(rock).Write()));
        // EXPECT and not ASSERT, here and below, because gtest's fatal assertions need a function
        // that returns void and this one returns the group.
        EXPECT_TRUE(WriteFile("Map/Test.mac", datakit::WriteMarc(files)));
        EXPECT_TRUE(WriteFile(
            "Map/Test.rab",
            datakit::WriteModelArchive({{u"Trunk.mdb", u"Model", datakit::WriteMdb(datakit::BoxModelSpec(0.4f, 4.0f, 0.4f, kBark))},
                                        {u"Stump.mdb", u"Model", datakit::WriteMdb(datakit::BoxModelSpec(0.5f, 0.3f, 0.5f, kBark))}})));
        // Both props use the stump model too, so this one shape serves them as well. No shape is
        // written for the trunk, yet the tests expect a trunk body for each pine.
        const datakit::MapCollisionModelSpec stump{
            u"stump", {{u"", "", {datakit::CollisionBox(0.5f, 0.3f, 0.5f, 0.0f, 0.3f, 0.0f)}, 13}}};
        datakit::MarcSpec container;
        container.entries.push_back(datakit::MarcEntry(u"collision.hkt", datakit::WriteMapModelCollisionFile({stump})));
        EXPECT_TRUE(WriteFile("Map/Test.mad", datakit::WriteMarc(container)));
        map::MapMgr* manager = Manager();
        EXPECT_TRUE(manager->Load(tpk::fs::PathKey(u"app:/Map/Test.mac"), u"clear", true));
        // The strong handle in the fixture keeps the group alive while a test works with the raw
        // pointer returned below. With no objects loaded the handle is empty and the cast gives
        // null, which each test checks first.
        m_group = manager->objects.empty() ? SmartPtr<xgs::game::SceneObject>() : manager->objects[0].Lock();
        return dynamic_cast<MapObject_Trees*>(m_group.Get());
    }
    // Gives an empty handle both for an index past the table and for an object that has been
    // released, since the table's handles are locked on each call.
    static SmartPtr<map::MapObject_IAnyObject> Member(MapObject_Trees& trees, size_t index) {
        return index < trees.IndexTable().size() ? trees.IndexTable()[index].Lock() : SmartPtr<map::MapObject_IAnyObject>();
    }
    // Finds the body through the table, so it has to be called before a break takes the object
    // away. The pointer is borrowed: the local handle ends with the call, and a test that needs
    // the body after the break takes its own Ref. A gap at any step gives null.
    static pal::physics::RigidBody* BodyOf(MapObject_Trees& trees, size_t index) {
        const SmartPtr<map::MapObject_IAnyObject> member = Member(trees, index);
        const map::RigidBody* body = member ? member->GetBody() : nullptr;
        return body ? body->Main() : nullptr;
    }
    // Fills in only the body of the pair. Repeated calls build one hit on several bodies.
    static void AddPart(DamageInfo& damage, pal::physics::WorldObject* body) {
        RefPair part;
        part.body = xgs::havok::PhysicsRef<pal::physics::WorldObject>(body);
        damage.parts.Append(part);
    }
    // A hit on the object standing at this x. The point lies 0.4 in front of the axis, half the
    // pine's diameter of 0.8, and the direction runs mostly along +z, into the trunk.
    static DamageInfo Shot(float x) {
        DamageInfo damage;
        damage.amount = 10.0f;
        // Two units above the trunk's push point: the turn tips it over.
        damage.position = {x, 3.0f, -0.4f, 1.0f};
        damage.direction = {0.3f, 0.0f, 1.0f, 0.0f};
        return damage;
    }
    // Advances the physics world alone, in steps of a sixtieth of a second; the group's own
    // updates have to be called separately.
    void StepWorld(int steps) {
        for (int i = 0; i < steps; ++i) World()->Step(1.0f / 60.0f);
    }

    CountingLink m_link;
    SmartPtr<xgs::game::SceneObject> m_group;
};

TEST_F(MapObjectTreesTest, ThreeTreesHitAtOnceFallTheNextFrameAndLeaveTheirStumps) {
    MapObject_Trees* trees = Load();
    ASSERT_NE(trees, nullptr);
    // Stumps are not in this count: 3 + 1 + 1 bodies here, and the three stumps are listed apart.
    EXPECT_EQ(trees->BodyCount(), 5u) << "three trunks, a bush and a rock";
    EXPECT_EQ(trees->Stumps().size(), 3u);
    pal::physics::RigidBody* trunks[3] = {BodyOf(*trees, 0), BodyOf(*trees, 1), BodyOf(*trees, 2)};
    for (auto* trunk : trunks) {
        ASSERT_NE(trunk, nullptr);
        EXPECT_EQ(trunk->GetWorld(), World());
        EXPECT_EQ(trunk->GetCollisionFilterInfo(), 17u);
        EXPECT_EQ(xgs::havok::PropertyPointer<xgs::game::SceneObject>(trunk->GetProperty(xgs::havok::kPropertyOwner)),
                  trees)
            << "hits on a trunk reach the group";
    }
    // A reference of the test's own, so that the body can still be asked for its world, and shot
    // at again, after the group has let it go.
    const pal::physics::Ref<pal::physics::RigidBody> oldTrunk(trunks[0]);
    DamageInfo damage = Shot(0.0f);
    // All three trunks go into a single message with one shared hit point at x 0, although two of
    // the trees stand at x 10 and 20.
    for (auto* trunk : trunks) AddPart(damage, trunk);
    ASSERT_TRUE(trees->OnMessage(DamageInfo::kMessage, &damage));
    EXPECT_EQ(damage.Result() & 1, 1);
    // The hit only queues requests. The falling trees are made in SafeUpdate, so nothing is in
    // that list yet.
    EXPECT_EQ(trees->FallRequestCount(), 3u);
    EXPECT_EQ(m_link.parts, (std::vector<uint64_t>{1, 1, 1})) << "each tree hit goes to the peers on its own";
    // The handle from Member ends with this statement; the pointer stays usable because the queued
    // request still holds the tree.
    auto* first = dynamic_cast<map::MapObject_Tree*>(Member(*trees, 0).Get());
    ASSERT_NE(first, nullptr);
    EXPECT_GT(tpk::mt::Vec3Length(first->FallLinear()), 0.0f) << "the hit stored its push";

    // A single call handles all the queued requests and empties the queue, and the link is flushed
    // once for the three trees together.
    trees->SafeUpdate();
    EXPECT_EQ(trees->FallRequestCount(), 0u);
    EXPECT_EQ(m_link.flushes, 1);
    ASSERT_EQ(trees->FallingTrees().size(), 3u);
    EXPECT_EQ(oldTrunk->GetWorld(), nullptr) << "the trunk body left the world at once";
    // Five bodies less three trunks: the bush and the rock remain.
    EXPECT_EQ(trees->BodyCount(), 2u);
    EXPECT_EQ(trees->Stumps().size(), 3u);
    for (const auto& stump : trees->Stumps()) EXPECT_EQ(stump.body.Main() ? stump.body.Main()->GetWorld() : nullptr, World());

    // A shot at the old trunk is no damage to the group.
    DamageInfo again = Shot(0.0f);
    // The reference taken earlier makes this possible: the body still exists, but it no longer
    // leads to a member that can be damaged.
    AddPart(again, oldTrunk.Get());
    EXPECT_FALSE(trees->IsDamageable(again));
    EXPECT_FALSE(trees->OnMessage(DamageInfo::kMessage, &again));

    // The falling trees fall: dynamic bodies on filter 21 that tip over.
    const auto& falling = *trees->FallingTrees().front();
    pal::physics::RigidBody* body = falling.body.Main();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetWorld(), World());
    EXPECT_EQ(body->GetCollisionFilterInfo(), 21u);
    EXPECT_FLOAT_EQ(body->GetMass(), 2.0f);
    ASSERT_TRUE(falling.model);
    EXPECT_TRUE(falling.model->HasDrawing());
    // The vertical part of the tree's up axis. For an unscaled tree it is 1 when upright and falls
    // with the cosine of the tilt, so the drop of 0.05 asked for below means a lean of about 18
    // degrees.
    const float upright = falling.world.m[1][1];
    // Forty frames are two thirds of a second. The speed limit is checked in each of them, so a
    // short burst above 10 fails as well.
    for (int frame = 0; frame < 40; ++frame) {
        StepWorld(1);
        trees->Update({});
        trees->SafeUpdate();
        const pal::physics::Vector4 v = body->GetLinearVelocity();
        ASSERT_LE(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 10.0f + 1e-3f);
    }
    // The list is read afresh after the loop, and checked for being empty first, because the
    // updates in between work on it.
    ASSERT_FALSE(trees->FallingTrees().empty());
    EXPECT_LT(trees->FallingTrees().front()->world.m[1][1], upright - 0.05f) << "the tree tipped over";
}

TEST_F(MapObjectTreesTest, ASilentBreakMakesNoFallingTree) {
    MapObject_Trees* trees = Load();
    ASSERT_NE(trees, nullptr);
    DamageInfo damage = Shot(10.0f);
    damage.flags = map::kDamageBreakSilently;
    AddPart(damage, BodyOf(*trees, 1));
    ASSERT_TRUE(trees->OnMessage(DamageInfo::kMessage, &damage));
    // A weak handle, so that the test does not itself keep the tree alive. The Lock calls below
    // make a strong handle for the length of one statement only.
    const tpk::ut::WeakPtr<map::MapObject_IAnyObject> tree = trees->IndexTable()[1];
    trees->SafeUpdate();
    EXPECT_TRUE(trees->FallingTrees().empty());
    EXPECT_TRUE(tree.Lock()) << "kept one frame in the fallen list";
    // The first update moved the tree from the request to the fallen list; this one clears that
    // list.
    trees->SafeUpdate();
    EXPECT_FALSE(tree.Lock()) << "then released";
    EXPECT_EQ(trees->Stumps().size(), 3u);
}

TEST_F(MapObjectTreesTest, LinkedBreaksReachTreesByIndexButNotUnhittableProps) {
    MapObject_Trees* trees = Load();
    ASSERT_NE(trees, nullptr);
    // This damage carries no parts: the index passed to BreakByIndex picks the target instead of a
    // body.
    DamageInfo linked = Shot(0.0f);
    trees->BreakByIndex(4, linked);
    EXPECT_EQ(trees->FallRequestCount(), 0u) << "the rock is not hittable";
    // The table holds five entries, so 99 is past its end and has to be ignored.
    trees->BreakByIndex(99, linked);
    EXPECT_EQ(trees->FallRequestCount(), 0u);
    trees->BreakByIndex(0, linked);
    trees->BreakByIndex(0, linked);
    EXPECT_EQ(trees->FallRequestCount(), 1u) << "requested once";
    // Already one less than five before SafeUpdate runs: the trunk's body goes when the break is
    // requested, not when the request is handled.
    EXPECT_EQ(trees->BodyCount(), 4u);
    trees->SafeUpdate();
    EXPECT_EQ(trees->FallingTrees().size(), 1u);

    // A fresh group: index 0 in an empty table.
    map::MapObject_Base::InitParam record;
    record.owner = map::MapMgr::GetInstance();
    MapObject_Trees* fresh = m_system->CreateMapObject_Trees(record);
    ASSERT_NE(fresh, nullptr);
    // Holds the new group for the rest of the test, as the creation call gave only a raw pointer.
    const SmartPtr<xgs::game::SceneObject> keep = fresh->LockSelf();
    EXPECT_TRUE(fresh->IndexTable().empty());
    // Twice the index would be 0 here, so the first slot is a case of its own: the table gets one
    // entry. The tree still belongs to the loaded group's table too.
    fresh->AddObject(0, Member(*trees, 1));
    ASSERT_EQ(fresh->IndexTable().size(), 1u);
    fresh->BreakByIndex(0, linked);
    EXPECT_EQ(fresh->FallRequestCount(), 1u);
    // 2 * 7 = 14, which leaves empty slots on both sides of the new entry.
    fresh->AddObject(7, Member(*trees, 2));
    EXPECT_EQ(fresh->IndexTable().size(), 14u) << "the table grows to twice the index";
}

TEST_F(MapObjectTreesTest, AHitBushVanishesAndTheRockIgnoresDamage) {
    MapObject_Trees* trees = Load();
    ASSERT_NE(trees, nullptr);
    pal::physics::RigidBody* rock = BodyOf(*trees, 4);
    ASSERT_NE(rock, nullptr);
    // The same filter as the trunks have, so the filter does not tell hittable from unhittable;
    // the refusal below comes from the rule's flag.
    EXPECT_EQ(rock->GetCollisionFilterInfo(), 17u);
    DamageInfo onRock = Shot(40.0f);
    AddPart(onRock, rock);
    EXPECT_FALSE(trees->IsDamageable(onRock));
    EXPECT_FALSE(trees->OnMessage(DamageInfo::kMessage, &onRock));

    const tpk::ut::WeakPtr<map::MapObject_IAnyObject> bush = trees->IndexTable()[3];
    // Owned by the test so that the body outlives the bush and its world can be read at the end.
    const pal::physics::Ref<pal::physics::RigidBody> bushBody(BodyOf(*trees, 3));
    ASSERT_TRUE(bushBody);
    DamageInfo onBush = Shot(30.0f);
    AddPart(onBush, bushBody.Get());
    ASSERT_TRUE(trees->OnMessage(DamageInfo::kMessage, &onBush));
    trees->SafeUpdate();
    EXPECT_TRUE(trees->FallingTrees().empty()) << "props do not fall";
    // One update is enough here, where a silently broken tree needs two, because a prop is not
    // kept in the fallen list.
    EXPECT_FALSE(bush.Lock()) << "the request was its last handle";
    EXPECT_EQ(bushBody->GetWorld(), nullptr);
}

}  // namespace trees_test
