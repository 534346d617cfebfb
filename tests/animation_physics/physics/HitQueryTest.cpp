#include "animation_physics/physics/HitQuery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "tests/animation_physics/physics/HitQueryFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace hittest;

class HitQueryTest : public HitQueryFixture {};

TEST_F(HitQueryTest, TheBroadStageKeepsWhatTheFilterAndTheCallbackAccept) {
    RigidBody* body = AddSphere(nullptr, 0.0f, 0.0f, 0.0f, 0.5f, 5);
    Ref<AabbPhantom> bare = AabbPhantom::Create({{-1, -1, -1, 0}, {1, 1, 1, 0}}, 5);
    TheWorld().AddPhantom(bare.Get());
    struct Case {
        const char* name;
        uint32_t word;
        bool refuse;
        bool volumeMarked;
        size_t expected;
    };
    const Case kCases[] = {
        {"a shapeless phantom without property 1 is never a candidate", 10, false, false, 1},
        {"marked as a hit volume's box it is", 10, false, true, 2},
        {"layer 11 does not meet layer 5", 11, false, true, 0},
        {"the accept callback refuses", 10, true, true, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        if (c.volumeMarked) bare->SetProperty(xgs::havok::kPropertyHitVolume, 0);
        else bare->RemoveProperty(xgs::havok::kPropertyHitVolume);
        hit_query::TargetCollector collector;
        collector.filterWord = c.word;
        if (c.refuse) collector.SetFilter([](WorldObject*, void*) { return false; }, nullptr);
        EXPECT_EQ(hit_query::CastAabb(collector, {-3, 0, 0, 1}, {3, 0, 0, 1}, {0.1f, 0.1f, 0.1f, 0}),
                  c.expected > 0);
        EXPECT_EQ(collector.hits.size(), c.expected);
        if (!collector.hits.empty()) {
            EXPECT_NE(std::find(collector.hits.begin(), collector.hits.end(), body), collector.hits.end());
        }
    }
    TheWorld().RemovePhantom(bare.Get());
}

TEST_F(HitQueryTest, TheBroadStageHandsItsHitsOverInTheOrderTheyWereMade) {
    // Bodies put into the broad phase in another order than they were made
    // in (taken out and put back, last first, as moves reshape its trees):
    // a sweep over all of them meets them in the order they were made, the
    // key that keeps the first of equal hits the same run after run.
    std::vector<RigidBody*> made;
    for (int i = 0; i < 6; ++i) made.push_back(AddSphere(nullptr, 0.6f * static_cast<float>(i % 3), 0.0f, 0.0f));
    for (RigidBody* body : made) TheWorld().RemoveEntity(body);
    for (auto it = made.rbegin(); it != made.rend(); ++it) TheWorld().AddEntity(*it);
    hit_query::TargetCollector collector;
    collector.filterWord = 10;
    ASSERT_TRUE(hit_query::CastAabb(collector, {-3, 0, 0, 1}, {3, 0, 0, 1}, {0.1f, 0.1f, 0.1f, 0}));
    EXPECT_EQ(collector.hits, std::vector<WorldObject*>(made.begin(), made.end()));
}

TEST_F(HitQueryTest, HostileAndTeamlessBodiesShieldWhatLiesBehindThem) {
    // The blast at the origin; the shield's sphere spans x 1.5 to 2.5, the
    // target's x 3.5 to 4.5 behind it; an object off the line at z 4.
    struct Case {
        const char* name;
        int32_t attackerTeam;
        int32_t shieldTeam;
        int32_t targetTeam;
        bool shieldHit, targetHit;
    };
    const Case kCases[] = {
        {"a friend behind a hostile body is spared", 0, 1, 0, true, false},
        {"a friend behind a teamless body is spared", 0, -1, 0, true, false},
        {"with nothing hostile in reach nothing shields", 0, 0, 0, true, true},
        {"a hostile target is hit behind a shield too", 0, 1, 1, true, true},
        {"a teamless attacker meets only shields, each hit itself", -1, 0, 0, true, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TheWorld().RemoveAll();
        Target* shield = MakeTarget(c.shieldTeam);
        Target* target = MakeTarget(c.targetTeam);
        Target* aside = MakeTarget(c.targetTeam);
        AddSphere(shield, 2.0f, 0.0f, 0.0f);
        AddSphere(target, 4.0f, 0.0f, 0.0f);
        AddSphere(aside, 0.0f, 0.0f, 4.0f);
        uint8_t result = 0xFF;
        hit_query::SphereDamage(Blast(c.attackerTeam), &result, nullptr, 5.0f, 9);
        EXPECT_EQ(shield->received.size(), c.shieldHit ? 1u : 0u);
        EXPECT_EQ(target->received.size(), c.targetHit ? 1u : 0u);
        EXPECT_EQ(aside->received.size(), 1u);
        EXPECT_EQ(result, 0);
    }
}

TEST_F(HitQueryTest, ABlastInsideAHostileBodyDoesNotShieldThroughItself) {
    Target* host = MakeTarget(1);
    Target* beyond = MakeTarget(0);
    AddSphere(host, 0.2f, 0.0f, 0.0f);
    AddSphere(beyond, 3.0f, 0.0f, 0.0f);
    hit_query::SphereDamage(Blast(0), nullptr, nullptr, 4.0f, 9);
    EXPECT_EQ(host->received.size(), 1u);
    EXPECT_EQ(beyond->received.size(), 1u);
}

TEST_F(HitQueryTest, TwoBodiesOfOneObjectMakeOneHitAndTheHitSetBlocksASecond) {
    Target* ant = MakeTarget(1);
    Target* far = MakeTarget(1);
    AddSphere(ant, 2.0f, 0.0f, 0.0f);
    AddSphere(ant, 0.0f, 0.0f, -2.0f);
    AddSphere(far, 9.0f, 0.0f, 0.0f);
    ant->result = 1;  // the hit kills
    HitSet seen;
    uint8_t result = 0;
    EXPECT_EQ(hit_query::SphereDamage(Blast(0, 25.0f), &result, &seen, 3.0f, 9), &result);
    ASSERT_EQ(ant->received.size(), 1u);
    EXPECT_EQ(ant->received[0].parts, 2u);
    EXPECT_EQ(ant->received[0].amount, 25.0f);
    EXPECT_TRUE(far->received.empty());
    EXPECT_EQ(result, 1);
    EXPECT_EQ(seen.Size(), 1u);
    hit_query::SphereDamage(Blast(0), &result, &seen, 3.0f, 9);
    EXPECT_EQ(ant->received.size(), 1u);
    // Without the set the object is hit again; a query layer that does not
    // meet layer 7 finds nothing.
    hit_query::SphereDamage(Blast(0), &result, nullptr, 3.0f, 9);
    EXPECT_EQ(ant->received.size(), 2u);
    hit_query::SphereDamage(Blast(0), &result, nullptr, 3.0f, 20);
    EXPECT_EQ(ant->received.size(), 2u);
}

TEST_F(HitQueryTest, AreaDamageAgainstAListNeedsNoTeamsOrShields) {
    Target* a = MakeTarget(0);
    Target* b = MakeTarget(0);
    RigidBody* nearBody = AddSphere(a, 1.0f, 0.0f, 0.0f);
    RigidBody* farBody = AddSphere(b, 2.0f, 0.0f, 0.0f);
    DamageInfo record = Blast(0);
    record.radius = 3.0f;
    hit_query::SphereDamageAgainstList(record, {nearBody, farBody});
    EXPECT_EQ(a->received.size(), 1u);
    EXPECT_EQ(b->received.size(), 1u);
    record.radius = 1.0f;
    hit_query::SphereDamageAgainstList(record, {farBody});
    EXPECT_EQ(b->received.size(), 1u);
}

TEST_F(HitQueryTest, TheFrontFaceCollectorLetsABackFaceRayPass) {
    // Two single-triangle meshes facing up, at heights 0 and 2.
    const float lower[] = {-5, 0, -5, -5, 0, 5, 5, 0, -5};
    const float upper[] = {-5, 2, -5, -5, 2, 5, 5, 2, -5};
    const uint32_t indices[] = {0, 1, 2};
    hit_query::Candidates candidates;
    for (const float* vertices : {lower, upper}) {
        MeshSubPartDesc part;
        part.vertices = vertices;
        part.vertexCount = 3;
        part.indices = indices;
        part.triangleCount = 1;
        Ref<Shape> mesh = CreateTriangleMeshShape(&part, 1);
        RigidBodyInfo info;
        info.m_shape = mesh.Get();
        info.m_motionType = MotionType::Fixed;
        Ref<RigidBody> body = RigidBody::Create(info);
        TheWorld().AddEntity(body.Get());
        candidates.push_back(body.Get());
        m_bodies.push_back(body);
    }
    struct Case {
        const char* name;
        float fromY, toY;
        bool front;
        bool hit;
        float fraction;
    };
    const Case kCases[] = {
        {"from below any collector stops at the lower back face", -5.0f, 5.0f, false, true, 0.5f},
        {"from below the front-face collector passes both", -5.0f, 5.0f, true, false, 0.0f},
        {"from above it stops at the upper front face", 5.0f, -5.0f, true, true, 0.3f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        hit_query::FrontClosestRayHitCollector front;
        ClosestRayHitCollector plain;
        ClosestRayHitCollector& collector = c.front ? front : plain;
        hit_query::CastRayAgainstList({{-1.0f, c.fromY, -1.0f, 1.0f}, {-1.0f, c.toY, -1.0f, 1.0f}, 0}, candidates,
                                      collector);
        ASSERT_EQ(collector.HasHit(), c.hit);
        if (c.hit) {
            EXPECT_NEAR(collector.GetHit().fraction, c.fraction, 1e-4f);
        }
    }
}

// A body that passed through a floor between two steps is put back on its
// top, the radius above it, with the correction as velocity; a move of 100
// units or more is a teleport and is not cast.
TEST_F(HitQueryTest, TheTunnellingGuardPutsABodyThatPassedAFloorBackOnIt) {
    Ref<Shape> slab = CreateBoxShape({10.0f, 0.5f, 10.0f, 0.0f});
    RigidBodyInfo floorInfo;
    floorInfo.m_shape = slab.Get();
    floorInfo.m_motionType = MotionType::Fixed;
    floorInfo.m_position[1] = -0.5f;  // top at 0
    floorInfo.m_collisionFilterInfo = 7;
    Ref<RigidBody> floor = RigidBody::Create(floorInfo);
    TheWorld().AddEntity(floor.Get());
    m_bodies.push_back(floor);
    struct Case {
        const char* name;
        float fromY, atY;
        bool hit;
        float endY;
    };
    const Case kCases[] = {{"through the floor", 1.0f, -0.8f, true, 0.1f},
                           {"above it all the way", 3.0f, 1.0f, false, 1.0f},
                           {"a teleport of 100 units", 99.5f, -0.8f, false, -0.8f},
                           {"just under 100 units", 99.0f, -0.8f, true, 0.1f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Ref<Shape> ball = CreateSphereShape(0.05f);
        RigidBodyInfo info;
        info.m_shape = ball.Get();
        info.m_motionType = MotionType::SphereInertia;
        info.m_mass = 1.0f;
        info.m_gravityFactor = 0.0f;
        info.m_position[1] = c.atY;
        info.m_collisionFilterInfo = 7;
        Ref<RigidBody> held = RigidBody::Create(info);
        RigidBody* body = held.Get();
        TheWorld().AddEntity(body);
        body->SetLinearVelocity({0.0f, -60.0f, 0.0f, 0.0f});
        hit_query::FrontClosestRayHitCollector::TunnelGuard guard;
        guard.previous = {0.0f, c.fromY, 0.0f, 1.0f};
        guard.body = body;
        guard.radius = 0.1f;
        tpk::mt::Vector correction{0.0f, 0.0f, 0.0f, 0.0f};
        EXPECT_EQ(hit_query::FrontClosestRayHitCollector::CastFromBody(guard, &correction), c.hit);
        EXPECT_NEAR(body->GetPosition().y, c.endY, 1e-4f);
        EXPECT_NEAR(guard.previous.y, c.endY, 1e-4f) << "the body's place is the next cast's start";
        if (c.hit) {
            EXPECT_NEAR(correction.y, c.endY - c.atY, 1e-4f);
            EXPECT_NEAR(body->GetLinearVelocity().y, -60.0f + (c.endY - c.atY) * 60.0f, 1e-3f);
        }
        TheWorld().RemoveEntity(body);
    }
}

TEST_F(HitQueryTest, ShapeKeyDataNamesTheStruckSubShape) {
    const uint32_t columns = 4;
    const uint32_t rows = 3;
    std::vector<float> heights(columns * rows, 0.0f);
    std::vector<uint32_t> table(columns * rows);
    for (uint32_t i = 0; i < table.size(); ++i) table[i] = 7000 + i;
    HeightFieldDesc desc;
    desc.columns = columns;
    desc.rows = rows;
    desc.heights = heights.data();
    desc.sampleTable = table.data();
    Ref<Shape> field = CreateHeightFieldShape(desc);
    const float vertices[] = {0, 0, 0, 0, 0, 1, 1, 0, 0};
    const uint32_t indices[] = {0, 1, 2};
    MeshMaterial material;
    material.words[2] = 0xBEEF;
    MeshSubPartDesc part;
    part.vertices = vertices;
    part.vertexCount = 3;
    part.indices = indices;
    part.triangleCount = 1;
    Ref<Shape> plainMesh = CreateTriangleMeshShape(&part, 1);
    part.materials = &material;
    part.materialCount = 1;
    Ref<Shape> mesh = CreateTriangleMeshShape(&part, 1);
    Ref<Shape> box = CreateBoxShape({1, 1, 1, 0});
    box->SetUserData(77);
    const Shape* children[] = {mesh.Get(), box.Get()};
    Ref<Shape> list = CreateListShape(children, 2);
    auto holder = [](const Shape* shape, uint64_t userData) {
        RigidBodyInfo info;
        info.m_shape = shape;
        info.m_motionType = MotionType::Fixed;
        Ref<RigidBody> body = RigidBody::Create(info);
        body->SetUserData(userData);
        return body;
    };
    Ref<RigidBody> onField = holder(field.Get(), 0);
    Ref<RigidBody> onList = holder(list.Get(), 0);
    Ref<RigidBody> onPlainMesh = holder(plainMesh.Get(), 0x1234);
    Ref<RigidBody> onBox = holder(box.Get(), 0);
    struct Case {
        const char* name;
        const RigidBody* body;
        std::vector<uint32_t> keys;
        uint32_t expected;
    };
    const Case kCases[] = {
        {"a height-field sample: column + row x columns", onField.Get(), {HeightFieldKey(2, 1, 1)}, 7000 + 2 + 1 * 4},
        {"a key beyond the samples answers 0", onField.Get(), {HeightFieldKey(9, 1, 0)}, 0},
        {"a mesh triangle's material word", onList.Get(), {0, 0}, 0xBEEF},
        {"a primitive in a list", onList.Get(), {1}, 77},
        {"a missing child answers 0", onList.Get(), {5}, 0},
        {"a mesh without materials: the object's value", onPlainMesh.Get(), {0}, 0x1234},
        {"a primitive alone", onBox.Get(), {}, 77},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ShapeKeyPath path;
        for (uint32_t k : c.keys) path.Push(k);
        EXPECT_EQ(hit_query::GetShapeKeyData(*c.body, path, path.Leaf()), c.expected);
    }
}

TEST_F(HitQueryTest, HitResultListsMergeByObjectAndRecordsResetToTheirDefaults) {
    Target* target = MakeTarget(1);
    Ref<Shape> sphere = CreateSphereShape(1.0f);
    Ref<ShapePhantom> a = ShapePhantom::Create(sphere.Get(), {}, 0);
    Ref<ShapePhantom> b = ShapePhantom::Create(sphere.Get(), {}, 0);
    const tpk::ut::WeakPtr<xgs::game::SceneObject> self(target->LockSelf());
    DamageInfo record;
    RefPair part;
    part.body.Set(a.Get());
    SetSingle(record.parts, part);
    HitResultList list;
    list.Add(self, record);
    list.Add(self, record);  // the same part again: nothing new
    part.body.Set(b.Get());
    SetSingle(record.parts, part);
    list.Add(self, record);
    ASSERT_EQ(list.Entries().Count(), 1u);
    EXPECT_EQ(list.Entries()[0].record.parts.Count(), 2u);
    EXPECT_EQ(a->GetReferenceCount(), 2);  // ours and the list's record
    list.SendDamage(nullptr, nullptr);
    EXPECT_EQ(list.Entries().Count(), 0u);
    EXPECT_EQ(target->received.size(), 1u);
    EXPECT_EQ(a->GetReferenceCount(), 1);
    part.body.Release();

    record.attacker = self;
    record.amount = 3.0f;
    record.flags = 7;
    record.factor = 2.0f;
    record.header[3] = 1;
    record.Reset();
    EXPECT_TRUE(record.attacker.IsEmpty());
    EXPECT_EQ(record.attackerTeam, -1);
    EXPECT_EQ(record.amount, 0.0f);
    EXPECT_EQ(record.flags, 0);
    EXPECT_EQ(record.factor, 0.5f);
    EXPECT_EQ(record.Result(), 0);
    EXPECT_EQ(record.position.w, 1.0f);
    EXPECT_EQ(record.parts.Count(), 0u);
    EXPECT_GE(record.parts.Capacity(), 1u);
    EXPECT_EQ(b->GetReferenceCount(), 1);
}

// A list emptied and filled again takes its entries' part storage back:
// each new entry holds its own record whole, nothing of the one before.
TEST_F(HitQueryTest, AListFilledAgainHoldsEachNewRecordWholeAndNothingOfTheOldOnes) {
    Target* first = MakeTarget(1);
    Target* second = MakeTarget(1);
    Ref<Shape> sphere = CreateSphereShape(1.0f);
    Ref<ShapePhantom> a = ShapePhantom::Create(sphere.Get(), {}, 0);
    Ref<ShapePhantom> b = ShapePhantom::Create(sphere.Get(), {}, 0);
    const tpk::ut::WeakPtr<xgs::game::SceneObject> one(first->LockSelf());
    const tpk::ut::WeakPtr<xgs::game::SceneObject> two(second->LockSelf());
    DamageInfo wide;
    RefPair part;
    part.body.Set(a.Get());
    wide.parts.Append(part);
    part.body.Set(b.Get());
    wide.parts.Append(part);
    HitResultList list;
    list.Add(one, wide);
    list.Add(two, wide);
    list.SendDamage(nullptr, nullptr);
    ASSERT_EQ(first->received.size(), 1u);
    EXPECT_EQ(first->received[0].parts, 2u);
    // Ours and the wide record's: the list's copies are gone.
    EXPECT_EQ(a->GetReferenceCount(), 2);
    wide.parts.Clear();

    DamageInfo narrow;
    narrow.header[1] = 1;
    narrow.header[3] = 4;
    narrow.attacker = one;
    narrow.kind = 6;
    narrow.attackerTeam = 2;
    narrow.position = {1.0f, 2.0f, 3.0f, 1.0f};
    narrow.direction = {0.0f, -4.0f, 0.5f, 0.0f};
    narrow.amount = 12.5f;
    narrow.radius = 3.0f;
    narrow.flags = 0x41;
    narrow.factor = 0.25f;
    part.body.Set(b.Get());
    part.position = {5.0f, 6.0f, 7.0f, 1.0f};
    SetSingle(narrow.parts, part);
    list.Add(two, narrow);
    ASSERT_EQ(list.Entries().Count(), 1u);
    const DamageInfo& held = list.Entries()[0].record;
    EXPECT_EQ(list.Entries()[0].object.Block(), two.Block());
    EXPECT_EQ(std::memcmp(held.header, narrow.header, sizeof(held.header)), 0);
    EXPECT_EQ(held.attacker.Block(), one.Block());
    EXPECT_EQ(held.kind, 6);
    EXPECT_EQ(held.attackerTeam, 2);
    EXPECT_EQ(std::memcmp(&held.position, &narrow.position, sizeof(held.position)), 0);
    EXPECT_EQ(std::memcmp(&held.direction, &narrow.direction, sizeof(held.direction)), 0);
    EXPECT_EQ(held.amount, 12.5f);
    EXPECT_EQ(held.radius, 3.0f);
    EXPECT_EQ(held.flags, 0x41);
    EXPECT_EQ(held.factor, 0.25f);
    ASSERT_EQ(held.parts.Count(), 1u);
    EXPECT_EQ(held.parts[0].body.Get(), b.Get());
    EXPECT_EQ(held.parts[0].position.z, 7.0f);
    EXPECT_EQ(a->GetReferenceCount(), 1);  // the storage taken back holds nothing
    list.SendDamage(nullptr, nullptr);
    ASSERT_EQ(second->received.size(), 2u);
    EXPECT_EQ(second->received[1].amount, 12.5f);
    EXPECT_EQ(second->received[1].parts, 1u);
    EXPECT_EQ(second->received[1].kind, 6);
}

// The set answers by object whatever order they come in, refuses a second
// insertion, and starts over after Clear.
TEST_F(HitQueryTest, AHitSetKnowsEachObjectOnceInAnyOrderOfInsertion) {
    std::vector<tpk::ut::WeakPtr<xgs::game::SceneObject>> objects;
    for (int i = 0; i < 12; ++i) objects.emplace_back(MakeTarget(1)->LockSelf());
    const int kOrder[] = {7, 2, 11, 0, 5, 9, 3};
    HitSet set;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (int i : kOrder) EXPECT_TRUE(set.Insert(objects[static_cast<size_t>(i)]));
        for (int i : kOrder) EXPECT_FALSE(set.Insert(objects[static_cast<size_t>(i)]));
        EXPECT_EQ(set.Size(), std::size(kOrder));
        for (int i = 0; i < 12; ++i) {
            const bool in = std::find(std::begin(kOrder), std::end(kOrder), i) != std::end(kOrder);
            EXPECT_EQ(set.Contains(objects[static_cast<size_t>(i)]), in) << i;
        }
        set.Clear();
        EXPECT_EQ(set.Size(), 0u);
        EXPECT_FALSE(set.Contains(objects[7]));
    }
}

}  // namespace
