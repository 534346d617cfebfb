// The Vuduvi's roll breaking a map object it rolls into: the player's
// Vuduvi rolls on a sideways jump from the scripted pad, and the contact
// control on its walking body turns a touch in the roll's first 8 steps
// into one breaking damage for a map object of a kind mode 1 covers.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "animation_physics/physics/GameObjectLink.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "tests/game/objects/MapBlock.h"
#include "tests/game/soldiers/ScenarioRig.h"

namespace roll_contact_damage_test {

using scenariorig::CountingVuduvi;
using tpk::mt::Vector;

using mapblock::MapBlock;
using mapblock::MapLink;

class RollContactDamageTest : public scenariorig::PadScene {
protected:
    void SetUp() override {
        PadScene::SetUp();
        if (HasFatalFailure()) return;
        m_gameLink = &xgs::havok::GetGameObjectLink();
        m_link = std::make_unique<MapLink>(*m_gameLink);
        xgs::havok::SetGameObjectLink(m_link.get());
        m_system->RegisterFactory(tpk::ut::MakeShared<xgs::game::SceneObjectFactory<MapBlock>>(u"MapBlock"));
    }
    void TearDown() override {
        if (m_gameLink) xgs::havok::SetGameObjectLink(m_gameLink);
        PadScene::TearDown();
    }
    MapBlock* MakeBlock(const Vector& at, const Vector& half, int32_t kind) {
        return mapblock::MakeMapBlock(*m_system, *m_holder.GetWorld(), *m_link, at, half, kind);
    }
    xgs::havok::GameObjectLink* m_gameLink = nullptr;
    std::unique_ptr<MapLink> m_link;
};

TEST_F(RollContactDamageTest, ARollBreaksAMapObjectOfAModeOneKindOnlyInItsFirstEightSteps) {
    struct Case {
        const char* name;
        float gap;  // from the soldier's position to the block's near face, along the roll
        int32_t kind;
        bool damaged;
    };
    // Counting the capsule's radius, the roll reaches about 2.7 in its first
    // 7 steps, 3.05 in 8 and 3.4 in 9: a block 2.9 away is first touched on
    // the 8th step, one 3.2 away on the 9th.
    const Case kCases[] = {
        {"kind 4, touched on the 2nd step", 0.5f, 4, true},
        {"kind 2, touched on the 2nd step", 0.5f, 2, true},
        {"kind 6, touched on the 8th step", 2.9f, 6, true},
        {"kind 4, first touched on the 9th step", 3.2f, 4, false},
        {"kind 3 (not mode 1's), touched on the 2nd step", 0.5f, 3, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CountingVuduvi* soldier = MakePlayer();
        ASSERT_NE(soldier, nullptr);
        Steps(10);
        // Stick right: the roll goes along world -x for a soldier facing +z.
        Sticks(1.0f, 0.0f);
        Steps(3);
        const Vector at = soldier->GetPosition();
        MapBlock* block = MakeBlock({at.x - c.gap - 0.5f, 1.0f, at.z}, {0.5f, 1.0f, 2.0f}, c.kind);
        ASSERT_NE(block, nullptr);
        Hold(kJumpAction, true);
        Step();
        Hold(kJumpAction, false);
        ASSERT_TRUE(soldier->IsDodging());
        EXPECT_LT(soldier->worldTargetVelocity.x, -20.0f);
        for (int i = 0; i < 20 && soldier->IsDodging(); ++i) Step();
        ASSERT_EQ(block->flags.size(), c.damaged ? 1u : 0u);
        if (c.damaged) {
            EXPECT_EQ(block->flags[0], RigidBodyContactDamageControl::kBreakFlags);
            EXPECT_LT(soldier->GetPosition().x, block->GetWorld().GetRow(3).x) << "the roll passed through the block";
        } else {
            EXPECT_GT(soldier->GetPosition().x, block->GetWorld().GetRow(3).x) << "the block stopped the roll";
        }
        soldier->Remove();
        block->Remove();
        if (!block->broken) m_holder.GetWorld()->RemoveEntity(block->body.Get());
        m_link->block = nullptr;
        Sticks(0.0f, 0.0f);
        Steps(2);
    }
}

}  // namespace roll_contact_damage_test

namespace roll_contact_damage_test {

// The soldier's ragdoll bodies follow the clips inside its walking capsule,
// the roll's whole turn included: they must not push it off the floor or
// turn it.
TEST_F(RollContactDamageTest, TheRollingSoldierStaysOnTheFloorAndUpright) {
    CountingVuduvi* soldier = MakePlayer();
    ASSERT_NE(soldier, nullptr);
    pal::physics::RigidBody* capsule = soldier->walk.body.GetRigidBody();
    ASSERT_NE(capsule, nullptr);
    ASSERT_GT(soldier->ragdoll.GetBodyCount(), 0u);
    Steps(10);
    const float floorY = capsule->GetPosition().y;
    Sticks(1.0f, 0.0f);
    Steps(3);
    Hold(kJumpAction, true);
    Step();
    Hold(kJumpAction, false);
    ASSERT_TRUE(soldier->IsDodging());
    int steps = 0;
    for (; steps < 40 && soldier->IsDodging(); ++steps) {
        Step();
        // The floor's triangle edges lift it by about 0.02 at this speed.
        ASSERT_NEAR(capsule->GetPosition().y, floorY, 0.05f) << "roll step " << steps;
        ASSERT_NEAR(std::fabs(capsule->GetRotation().w), 1.0f, 1e-4f) << "roll step " << steps;
    }
    EXPECT_GT(steps, 10);
}

}  // namespace roll_contact_damage_test
