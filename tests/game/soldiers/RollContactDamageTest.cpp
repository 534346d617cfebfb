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
#include "tests/game/soldiers/ScenarioRig.h"

namespace roll_contact_damage_test {

using scenariorig::CountingVuduvi;
using tpk::mt::Vector;

// A breakable map object as the contact control sees it: a scene object
// with one fixed box body that records the flags of the damage records it
// receives. A breaking record breaks it, and its body leaves the world, as
// a map object's does when its debris replaces it.
class MapBlock : public xgs::game::SceneObject {
public:
    struct InitParam : xgs::game::SceneObject::InitParamBase {};
    explicit MapBlock(InitParam& param) : SceneObject(param) {}
    bool OnMessage(uint32_t code, void* payload) override {
        if (code != DamageInfo::kMessage || !payload) return true;
        const auto* record = static_cast<const DamageInfo*>(payload);
        flags.push_back(record->flags);
        if ((record->flags & RigidBodyContactDamageControl::kBreakFlags) && body && !broken) {
            broken = true;
            body->GetWorld()->RemoveEntity(body.Get());
        }
        return true;
    }
    pal::physics::Ref<pal::physics::RigidBody> body;
    std::vector<uint16_t> flags;
    bool broken = false;
};

// The game's link, with the map-object answers for the test's block: its
// crash-holder kind, and broken by damage until it is broken.
class MapLink : public xgs::havok::GameObjectLink {
public:
    using Object = const xgs::game::SceneObject*;
    explicit MapLink(xgs::havok::GameObjectLink& game) : m_game(game) {}
    bool IsGameObject(Object o) const override { return m_game.IsGameObject(o); }
    int32_t GetTeam(Object o) const override { return m_game.GetTeam(o); }
    bool IsDead(Object o) const override { return m_game.IsDead(o); }
    bool IsPlayer(Object o) const override { return m_game.IsPlayer(o); }
    int32_t GetCaptureMode(Object o) const override { return m_game.GetCaptureMode(o); }
    bool IsRemote(Object o) const override { return m_game.IsRemote(o); }
    xgs::havok::AttackTarget* AddAttackTarget(xgs::game::SceneObject* o) override { return m_game.AddAttackTarget(o); }
    int32_t GetTeamRelation(int32_t from, int32_t to) const override { return m_game.GetTeamRelation(from, to); }
    bool IsMapObject(Object o) const override { return block && o == block; }
    int32_t GetCrashHolderType(Object o) const override { return block && o == block ? kind : 0; }
    bool IsBrokenByDamage(Object o, const DamageInfo&) const override { return block && o == block && !block->broken; }
    void PlaySe3D(const audio::SePreset& p, const Vector& at) override { m_game.PlaySe3D(p, at); }
    bool IsOnlineMode() const override { return m_game.IsOnlineMode(); }
    int32_t GetObjectKey(Object o) const override { return m_game.GetObjectKey(o); }
    xgs::game::SceneObject* FindObjectByKey(int32_t key) const override { return m_game.FindObjectByKey(key); }
    pal::physics::RigidBody* FindBodyByKey(Object o, int32_t part) const override {
        return m_game.FindBodyByKey(o, part);
    }

    const MapBlock* block = nullptr;
    int32_t kind = 0;

private:
    xgs::havok::GameObjectLink& m_game;
};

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
        tpk::mt::Matrix world = scenariorig::At(at.x, at.y, at.z);
        MapBlock::InitParam param;
        auto* block = static_cast<MapBlock*>(
            m_system->CreateSceneObject(&world, m_system->GetSceneObjectFactory(u"MapBlock"), param));
        pal::physics::Ref<pal::physics::Shape> box = pal::physics::CreateBoxShape({half.x, half.y, half.z, 0.0f});
        pal::physics::RigidBodyInfo info;
        info.m_shape = box.Get();
        info.m_motionType = pal::physics::MotionType::Fixed;
        info.m_position[0] = at.x;
        info.m_position[1] = at.y;
        info.m_position[2] = at.z;
        pal::physics::Ref<pal::physics::RigidBody> body = pal::physics::RigidBody::Create(info);
        body->SetProperty(xgs::havok::kPropertyOwner,
                          xgs::havok::PointerProperty(static_cast<xgs::game::SceneObject*>(block)));
        m_holder.GetWorld()->AddEntity(body.Get());
        block->body = body;
        m_link->block = block;
        m_link->kind = kind;
        return block;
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
