/*
 * Checks which pairs of collision layers may touch, how the filter word of a body is built and
 * changed, and how a world takes on a filter or loses it. The expected layer table is written out
 * by hand and compared with the filter bit by bit. The filter is a single shared instance:
 * creating it installs it in the registered scene's running world, and destroying it removes it
 * there. The last test confirms this by letting a ball rest on a box or fall through it.
 */
#include "animation_physics/physics/CollisionFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "animation_physics/physics/PhysicsWorld.h"
#include "animation_physics/physics/RigidBody.h"

namespace {

using pal::physics::GroupFilter;
using xgs::game::PhysicsWorld;

// The layer table row by row, as the game's layers are documented: each
// layer's partners besides layer 0.
const std::vector<std::vector<uint32_t>> kRows = {
    {},
    {1, 6, 7, 8, 12, 13, 14, 15, 16, 17, 23, 24},
    {8, 13, 14, 15, 17, 23, 24},
    {3, 7, 8, 13, 14, 15, 17, 23, 24},
    {4, 7, 15, 24},
    {9, 10},
    {1, 6, 7, 8, 9, 10, 13, 14, 15, 16, 17, 23, 24},
    {1, 3, 4, 6, 7, 8, 9, 10, 13, 14, 15, 16, 17, 23, 24},
    {1, 2, 3, 6, 7, 8, 9, 10, 13, 14, 15, 16, 17, 18, 24},
    {5, 6, 7, 8, 12, 13, 14, 15, 16, 17},
    {5, 6, 7, 8, 12},
    {13, 14, 15, 16, 17},
    {1, 9, 10},
    {1, 2, 3, 6, 7, 8, 9, 11, 18, 19, 21, 25, 26},
    {1, 2, 3, 6, 7, 8, 9, 11, 18, 19, 20, 21, 22, 25, 26},
    {1, 2, 3, 4, 6, 7, 8, 9, 11, 18, 19, 20, 21, 22, 25, 26},
    {1, 6, 7, 8, 9, 11, 18, 19, 25, 26},
    {1, 2, 3, 6, 7, 8, 9, 11, 18, 19, 25, 26},
    {8, 13, 14, 15, 16, 17, 24},
    {13, 14, 15, 16, 17, 24},
    {14, 15},
    {13, 14, 15, 21},
    {14, 15, 22},
    {1, 2, 3, 6, 7},
    {1, 2, 3, 4, 6, 7, 8, 18, 19, 26},
    {13, 14, 15, 16, 17},
    {13, 14, 15, 16, 17, 24, 26},
    {},
};

// Layers without a row, from 28 up, count as having no partner, so callers may pass any layer
// number.
bool RowHas(uint32_t a, uint32_t b) {
    return a < kRows.size() && std::find(kRows[a].begin(), kRows[a].end(), b) != kRows[a].end();
}

// No world is created here, so a test decides whether the filter or the world comes first. At the
// end the filter goes first, while the scene is still registered and can let go of it, then the
// world, then the registration.
class CollisionFilterTest : public ::testing::Test {
protected:
    void SetUp() override { PhysicsWorld::SetScene(&m_holder); }
    void TearDown() override {
        CollisionFilter::DestroyInstance();
        m_holder.Destroy();
        PhysicsWorld::SetScene(nullptr);
    }
    PhysicsWorld m_holder;
};

TEST_F(CollisionFilterTest, TheLayerTableIsSymmetricAndHoldsExactly112Pairs) {
    const GroupFilter* filter = CollisionFilter::CreateInstance()->GetGroupFilter();
    uint32_t pairs = 0;
    for (uint32_t a = 0; a < 32; ++a) {
        for (uint32_t b = 0; b < 32; ++b) {
            SCOPED_TRACE(testing::Message() << "layers " << a << " and " << b);
            const bool game = a >= 1 && a <= 27 && b >= 1 && b <= 27;
            // Four rules apply: layer 0 collides with everything, layers 28 to 31 collide among
            // themselves, layers 1 to 27 follow the table, and a table layer never meets one from
            // 28 up.
            const bool expected = a == 0 || b == 0 || (a >= 28 && b >= 28) || (game && RowHas(a, b));
            EXPECT_EQ(filter->IsCollisionEnabled(a, b), expected);
            // Guards the handwritten table itself: a partner entered in one row but forgotten in
            // the other fails here.
            EXPECT_EQ(RowHas(a, b), RowHas(b, a));
            // Taking a pair only when a <= b counts it once, not once in each direction, and
            // includes layers that collide with themselves. Pairs with layer 0 or with layers from
            // 28 up are not part of the 112.
            if (game && a <= b && expected) ++pairs;
        }
    }
    EXPECT_EQ(pairs, 112u);
    EXPECT_EQ(CollisionFilter::kEnabledPairCount, 112u);
}

TEST_F(CollisionFilterTest, LayersAtTheEdgesOfTheTable) {
    const GroupFilter* filter = CollisionFilter::CreateInstance()->GetGroupFilter();
    EXPECT_EQ(filter->GetLayerMask(0), 0xFFFFFFFFu);
    // Layer 27 has an empty row, so just bit 0, for layer 0, is left.
    EXPECT_EQ(filter->GetLayerMask(27), 0x1u);
    // Bits 28 to 31 for the upper layers plus bit 0 for layer 0.
    EXPECT_EQ(filter->GetLayerMask(30), 0xF0000001u);
    struct Case {
        uint32_t layer;
        bool self;
    };
    const Case kCases[] = {{5, false}, {10, false}, {1, true},  {3, true},  {4, true},
                           {6, true},  {7, true},   {8, true},  {21, true}, {22, true},
                           {26, true}, {27, false}, {28, true}, {31, true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.layer);
        // A bare layer number is also a valid filter word with system group 0, so the layers alone
        // decide here.
        EXPECT_EQ(filter->IsCollisionEnabled(c.layer, c.layer), c.self);
    }
}

// Within one system group the layers are not consulted. A pair is refused when either body names
// the other's sub-system as the one it does not collide with, so the order of the arguments does
// not matter.
TEST_F(CollisionFilterTest, BodiesOfOneSystemGroupDecideBySubSystem) {
    CollisionFilter* collision = CollisionFilter::CreateInstance();
    const uint32_t group = collision->GetNewSystemGroup();
    EXPECT_EQ(group, 1u);
    EXPECT_EQ(collision->GetNewSystemGroup(), 2u);
    const GroupFilter* filter = collision->GetGroupFilter();
    // Layer 7 collides with itself; bone 2 says it does not collide with bone 1.
    const uint32_t bone1 = GroupFilter::CalcFilterInfo(7, group, 1, 0);
    const uint32_t bone2 = GroupFilter::CalcFilterInfo(7, group, 2, 1);
    const uint32_t bone3 = GroupFilter::CalcFilterInfo(7, group, 3, 0);
    EXPECT_FALSE(filter->IsCollisionEnabled(bone1, bone2));
    EXPECT_FALSE(filter->IsCollisionEnabled(bone2, bone1));
    // Neither of these two names the other: both carry 0 as the sub-system to avoid.
    EXPECT_TRUE(filter->IsCollisionEnabled(bone1, bone3));
    // Another group's body goes by the layers again.
    EXPECT_TRUE(filter->IsCollisionEnabled(bone2, GroupFilter::CalcFilterInfo(7, 2, 1, 0)));
    // Layer 5 has 9 and 10 as its partners, not 7, so this pair is refused although the groups
    // differ.
    EXPECT_FALSE(filter->IsCollisionEnabled(bone2, GroupFilter::CalcFilterInfo(5, 2, 1, 0)));
    // A new filter (after a restart) counts from 1 again.
    EXPECT_EQ(CollisionFilter::CreateInstance()->GetNewSystemGroup(), 1u);
}

// The layer sits in the low five bits: 0x46 ends in 00110, layer 6, and becomes 0x47 for layer 7.
// In 0x0002D046 bit 15 is cleared too, so D046 turns into 5047. A layer above 31 is cut to five
// bits, so 33 becomes 1.
TEST(CollisionLayerTest, MovingAWordToAnotherLayerKeepsItsGroupAndClearsBit15) {
    struct Case {
        uint32_t word;
        uint32_t layer;
        uint32_t expected;
    };
    const Case kCases[] = {
        {0x00021046u, 7, 0x00021047u},
        {0x0002D046u, 7, 0x00025047u},
        {0xFFFFFFFFu, 0, 0xFFFF7FE0u},
        {0x00000000u, 33, 0x00000001u},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(SetCollisionLayer(c.word, c.layer), c.expected);
    }
}

// A ball on a ground box, both in layer 27, which does not collide with
// itself under the filter.
struct Layer27Scene {
    explicit Layer27Scene(PhysicsWorld& holder) {
        const tpk::mt::Matrix at = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, -0.5f, 0, 1}}};
        ground.CreateSimple(&holder, false, at, {20.0f, 0.5f, 20.0f, 0.0f}, true);
        const tpk::mt::Matrix above = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0.5f, 0, 1}}};
        ball.CreateSimple(&holder, true, above, {0.5f, 0.0f, 0.0f, 0.0f}, false);
        // The words change when the bodies are already in the world, so it must be told to judge
        // their pairs again, which the two update calls below do.
        ground.GetBody()->SetCollisionFilterInfo(27);
        ball.GetBody()->SetCollisionFilterInfo(27);
        holder.GetWorld()->UpdateCollisionFilterOnObject(ground.GetBody());
        holder.GetWorld()->UpdateCollisionFilterOnObject(ball.GetBody());
    }
    // True when the ball falls through the ground within a second.
    bool FallsThrough(PhysicsWorld& holder) {
        // Puts the ball back at rest on the ground, whose top is at 0, so one scene can be tried
        // repeatedly under different filters. A ball that is held stays near 0.5, far above the
        // limit of -1.
        ball.GetBody()->SetPosition({0.0f, 0.5f, 0.0f, 1.0f});
        ball.GetBody()->SetLinearVelocity({});
        for (int i = 0; i < 60; ++i) holder.StepWorld(1.0f / 60.0f);
        return ball.GetBody()->GetPosition().y < -1.0f;
    }
    xgs::havok::RigidBody ground;
    xgs::havok::RigidBody ball;
};

TEST_F(CollisionFilterTest, WorldsPickUpTheStoredFilterAndLoseItWhenItGoes) {
    // No filter yet: everything collides.
    m_holder.Create(nullptr);
    EXPECT_EQ(m_holder.GetWorld()->GetCollisionFilter(), nullptr);
    {
        // The inner block ends the scene's life before the world is destroyed further down.
        Layer27Scene scene(m_holder);
        EXPECT_FALSE(scene.FallsThrough(m_holder));
        // A filter made while the world runs is installed at once.
        CollisionFilter* filter = CollisionFilter::CreateInstance();
        EXPECT_EQ(m_holder.GetFilter(), filter->GetGroupFilter());
        EXPECT_EQ(m_holder.GetWorld()->GetCollisionFilter(), filter->GetGroupFilter());
        EXPECT_TRUE(scene.FallsThrough(m_holder));
        // Deleting it leaves the world running with everything colliding.
        CollisionFilter::DestroyInstance();
        EXPECT_EQ(m_holder.GetFilter(), nullptr);
        EXPECT_EQ(m_holder.GetWorld()->GetCollisionFilter(), nullptr);
        EXPECT_FALSE(scene.FallsThrough(m_holder));
    }
    // A new world picks up the filter stored at its creation.
    CollisionFilter* filter = CollisionFilter::CreateInstance();
    // The stored filter outlives the world that used it, and the next world receives it without
    // another CreateInstance call.
    m_holder.Destroy();
    EXPECT_FALSE(m_holder.HasWorld());
    m_holder.Create(nullptr);
    EXPECT_EQ(m_holder.GetWorld()->GetCollisionFilter(), filter->GetGroupFilter());
    Layer27Scene scene(m_holder);
    EXPECT_TRUE(scene.FallsThrough(m_holder));
}

}  // namespace
