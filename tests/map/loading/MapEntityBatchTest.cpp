/*
 * Checks a batch that collects rigid bodies to add to or remove from a physics world and applies
 * them later. Bodies are queued first, then Flush carries the changes out, or Discard applies the
 * removals alone. The fixture makes a fresh world and one shared box shape for each test.
 * Reference counts serve as evidence throughout: the test's handle holds one, a queue entry holds
 * one until the batch lets go, and the world holds one while the body is in it.
 */
#include "map/loading/MapEntityBatch.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/physics/Shape.h"
#include "platform/physics/World.h"

namespace {

using map::MapEntityBatch;
namespace ph = pal::physics;

class MapEntityBatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_world = ph::World::Create(ph::WorldInfo{});
        m_shape = ph::CreateBoxShape({0.5f, 0.5f, 0.5f, 0.0f});
    }
    ph::Ref<ph::RigidBody> Body() {
        ph::RigidBodyInfo info;
        // The info takes a raw pointer, and the fixture's m_shape keeps the shape alive for the
        // whole test.
        info.m_shape = m_shape.Get();
        info.m_motionType = ph::MotionType::Fixed;
        info.m_mass = 0.0f;
        return ph::RigidBody::Create(info);
    }
    std::vector<ph::Ref<ph::RigidBody>> Bodies(int32_t count) {
        std::vector<ph::Ref<ph::RigidBody>> bodies;
        bodies.reserve(count);
        for (int32_t i = 0; i < count; ++i) bodies.push_back(Body());
        return bodies;
    }
    // Tests compare two readings of this count, so whatever a new world already holds does not
    // matter.
    int64_t InWorld() const { return MapEntityBatch::CountWorldEntities(*m_world); }

    ph::Ref<ph::World> m_world;
    ph::Ref<ph::Shape> m_shape;
};

TEST_F(MapEntityBatchTest, FlushKeepsTheWorldWithinItsCap) {
    struct Case {
        const char* name;
        int32_t inWorld;
        int32_t adds;
        int32_t added;
    };
    // Up to a total of 15000 all adds go in: 14990 + 10 is accepted whole. Past that, the rows
    // agree with filling up to 14000: 13000 + 2001 is too many, so 1000 go in, and a world already
    // at 14000 takes none.
    const Case kCases[] = {
        {"exactly the cap", 14990, 10, 10},
        {"one past the cap", 13000, 2001, 1000},
        {"well below", 14000, 1, 1},
        {"at the refusal line", 14000, 1001, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The world is said to hold c.inWorld entities; the adds are real.
        m_world->RemoveAll();
        // These handles keep the refused bodies alive after the flush, so their world and
        // reference count can still be read.
        std::vector<ph::Ref<ph::RigidBody>> pending = Bodies(c.adds);
        MapEntityBatch batch;
        int64_t claimed = c.inWorld;
        // The lambda captures nothing and reads the number through the user pointer, so `claimed`
        // has to live until Flush has run.
        batch.SetWorldCounter([](const ph::World&, void* user) { return *static_cast<int64_t*>(user); }, &claimed);
        for (auto& body : pending) batch.QueueAdd(body.Get());
        // This is the real count of the world, not the claimed one.
        const int64_t before = InWorld();
        batch.Flush(m_world.Get());
        EXPECT_EQ(InWorld(), before + c.added);
        EXPECT_TRUE(batch.Adds().empty());
        int32_t added = 0;
        for (int32_t i = 0; i < c.adds; ++i) {
            const bool in = pending[i]->GetWorld() != nullptr;
            // The first ones go in, in queue order.
            EXPECT_EQ(in, i < c.added) << i;
            added += in ? 1 : 0;
            // The batch's reference is gone: ours and the world's remain.
            EXPECT_EQ(pending[i]->GetReferenceCount(), in ? 2 : 1) << i;
        }
        EXPECT_EQ(added, c.added);
    }
}

// No counter is set here, so the flush has to work with the world's own count, which the resident
// body makes at least one.
TEST_F(MapEntityBatchTest, TheRealWorldCountIsUsedWithoutAStandIn) {
    auto resident = Body();
    m_world->AddEntity(resident.Get(), false);
    const int64_t before = InWorld();
    EXPECT_GE(before, 1);
    auto a = Body();
    MapEntityBatch batch;
    batch.QueueAdd(a.Get());
    batch.Flush(m_world.Get());
    EXPECT_EQ(InWorld(), before + 1);
}

TEST_F(MapEntityBatchTest, APendingAddQueuedAgainMovesToTheEndWithOneReference) {
    auto a = Body();
    auto b = Body();
    MapEntityBatch batch;
    batch.QueueAdd(a.Get());
    batch.QueueAdd(b.Get());
    batch.QueueAdd(a.Get());
    ASSERT_EQ(batch.Adds().size(), 2u);
    EXPECT_EQ(batch.Adds()[0], b.Get());
    EXPECT_EQ(batch.Adds()[1], a.Get());
    // One reference is the test's and one the batch's. A 3 would mean that queuing a again kept
    // the reference of its first place.
    EXPECT_EQ(a->GetReferenceCount(), 2);
}

TEST_F(MapEntityBatchTest, RemovingAPendingAddNeverTouchesTheWorld) {
    auto a = Body();
    MapEntityBatch batch;
    batch.QueueAdd(a.Get());
    batch.QueueRemove(a.Get());
    EXPECT_TRUE(batch.Adds().empty());
    // The removal cancels the pending add and is not queued itself, since the body never entered
    // the world.
    EXPECT_TRUE(batch.Removals().empty());
    EXPECT_EQ(a->GetReferenceCount(), 1);
    const int64_t before = InWorld();
    batch.Flush(m_world.Get());
    EXPECT_EQ(InWorld(), before);
    EXPECT_EQ(a->GetWorld(), nullptr);
}

TEST_F(MapEntityBatchTest, ARemovalTakesTheBodyAndItsOwnerPropertyOut) {
    auto a = Body();
    m_world->AddEntity(a.Get(), false);
    a->AddProperty(0, 0x1234);
    a->AddProperty(7, 1);
    MapEntityBatch batch;
    batch.QueueRemove(a.Get());
    // A body queued twice for removal takes one place, so it is taken out and released once.
    batch.QueueRemove(a.Get());
    ASSERT_EQ(batch.Removals().size(), 1u);
    batch.Flush(m_world.Get());
    EXPECT_EQ(a->GetWorld(), nullptr);
    EXPECT_FALSE(a->HasProperty(0));
    // Removal strips property 0 and leaves the others on the body.
    EXPECT_TRUE(a->HasProperty(7));
    EXPECT_EQ(a->GetReferenceCount(), 1);
}

TEST_F(MapEntityBatchTest, WithoutAWorldNothingMovesAndEveryReferenceIsDropped) {
    auto a = Body();
    auto b = Body();
    m_world->AddEntity(b.Get(), false);
    MapEntityBatch batch;
    batch.QueueAdd(a.Get());
    batch.QueueRemove(b.Get());
    batch.Flush(nullptr);
    EXPECT_EQ(a->GetWorld(), nullptr);
    EXPECT_EQ(b->GetWorld(), m_world.Get());
    EXPECT_EQ(a->GetReferenceCount(), 1);
    // The world still holds b, so its count is the test's reference plus the world's. The batch's
    // own is gone even though the removal was not carried out.
    EXPECT_EQ(b->GetReferenceCount(), 2);
}

// Letting the batch go at unload or scene end still takes out the bodies
// whose owners asked for it, adds nothing, and leaks no reference.
TEST_F(MapEntityBatchTest, DiscardAppliesRemovalsAndDropsTheAdds) {
    auto gone = Body();
    auto pending = Body();
    m_world->AddEntity(gone.Get(), false);
    MapEntityBatch batch;
    batch.QueueRemove(gone.Get());
    batch.QueueAdd(pending.Get());
    // The same world is passed as for a flush, because the queued removal still has to reach it.
    batch.Discard(m_world.Get());
    EXPECT_EQ(gone->GetWorld(), nullptr);
    EXPECT_EQ(pending->GetWorld(), nullptr);
    EXPECT_EQ(gone->GetReferenceCount(), 1);
    EXPECT_EQ(pending->GetReferenceCount(), 1);
    EXPECT_TRUE(batch.Adds().empty());
    EXPECT_TRUE(batch.Removals().empty());
}

}  // namespace
