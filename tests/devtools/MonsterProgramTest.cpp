// The program on its sample data with the giant monster's batch, headless
// on the null GPU backend: the sample map, the Vuduvi and the monster 120
// units before him. Under its AI it notices him and comes for him; under
// pad 0 (set_player_control 0) the stick walks it forward; its fire attack
// streams real fire bullets from its snout that burn the Vuduvi standing
// where the stream lands; a heavy direct blow knocks it into its down
// reaction with the large cry; and with the loopback as the online layer a
// copy made beside it takes its periodic record.
#include <gtest/gtest.h>

#include <cmath>

#include "DragonProgramRig.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "devtools/console/DebugConsoleCommands.h"
#include "framework/debug/DebugSystem.h"
#include "game/bullets/FlameBullet01.h"
#include "game/enemies/walkers/Monster501.h"
#include "game/soldiers/AssultSoldier.h"
#include "tests/game/NetLoopback.h"

namespace monster_program_test {

using programgl::LiveOf;
using tpk::mt::Vector;
using M = Monster501;

class MonsterProgramTest : public dragonprogram::DragonProgramRig {
protected:
    const char* Batch() const override { return "monster.bat"; }
    void TearDown() override {
        m_online.Leave();
        DragonProgramRig::TearDown();
    }
    netloop::LoopbackLink m_link;
    netloop::OnlineScope m_online;
};

TEST_F(MonsterProgramTest, TheMonsterHuntsWalksBreathesFireOnTheVuduviReactsAndSyncs) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    Pad(0);
    Frames(*m_app, 10, 3);
    M* monster = TheOne<M>(*scene);
    ASSERT_NE(monster, nullptr);
    AssultSoldier* soldier = TheOne<AssultSoldier>(*scene);
    ASSERT_NE(soldier, nullptr) << "the batch's Vuduvi";

    // Its AI notices the Vuduvi 120 units off and approaches him.
    ASSERT_TRUE(StepUntil([&] { return monster->IsAi(&M::AiApproach); }, 240));
    EXPECT_EQ(monster->GetLiveTarget(), soldier);

    // The pad takes it: the stick pushed forward walks it ahead.
    auto* debug = xgs::debug::System::GetInstance();
    ASSERT_NE(debug, nullptr);
    ASSERT_EQ(CurrentObject().Lock().Get(), monster);
    ASSERT_TRUE(debug->ExecuteLine(u"set_player_control 0"));
    ASSERT_TRUE(monster->IsPlayer());
    ASSERT_TRUE(StepUntil([&] { return monster->IsBody(&M::State_Stand) || monster->IsBody(&M::State_Walk); }, 240));
    const Vector from = monster->GetPosition();
    Pad(32767);
    ASSERT_TRUE(StepUntil([&] { return monster->IsBody(&M::State_Walk); }, 30));
    Frames(*m_app, 60, 1);
    const Vector ahead = monster->GetForward();
    const Vector moved = tpk::mt::Vec3Sub(monster->GetPosition(), from);
    EXPECT_GT(tpk::mt::Vec3Dot(moved, ahead), 5.0f) << "walked forward";
    Pad(0);
    ASSERT_TRUE(StepUntil([&] { return monster->IsBody(&M::State_Stand); }, 120));

    // The fire attack: the stream's first shot, then the monster is put so
    // that the stream lands where the Vuduvi stands; he burns.
    const float health = soldier->durability;
    ASSERT_TRUE(monster->StartAttack(monster->FindAttack(u"fire")));
    ASSERT_TRUE(StepUntil([&] { return monster->shotsFired > 0; }, 120));
    ASSERT_NE(monster->muzzle.locator, nullptr);
    tpk::mt::Matrix muzzle;
    monster->muzzle.GetWorldMatrix(muzzle);
    const Vector axis = muzzle.GetRow(2), start = muzzle.GetRow(3);
    ASSERT_LT(axis.y, -0.1f) << "the stream points down at the ground ahead";
    const float t = (start.y - 1.0f) / -axis.y;
    const Vector lands{start.x + axis.x * t, 1.0f, start.z + axis.z * t, 1.0f};
    const Vector feet = soldier->GetPosition();
    const Vector offset{feet.x - lands.x, 0.0f, feet.z - lands.z, 0.0f};
    pal::physics::RigidBody* body = monster->Walk().body.GetRigidBody();
    ASSERT_NE(body, nullptr);
    body->SetPosition(xgs::havok::ToPhysics(tpk::mt::Vec3Add(monster->GetPosition(), offset)));
    size_t flames = 0;
    ASSERT_TRUE(StepUntil(
        [&] {
            flames = std::max(flames, LiveOf<FlameBullet01>(*scene).size());
            return soldier->durability < health;
        },
        90))
        << "the fire never reached the Vuduvi";
    EXPECT_GT(flames, 0u);
    ASSERT_TRUE(StepUntil([&] { return monster->IsBody(&M::State_Stand); }, 240));

    // A heavy direct blow to the head: the down reaction and the large cry.
    DamageInfo blow;
    blow.Reset();
    blow.kind = 4;
    blow.amount = 10.0f;
    blow.flags = M::kFlagStrong;
    blow.direction = tpk::mt::Vec3Scale(monster->GetForward(), -20.0f);
    blow.position = monster->GetPosition();
    RefPair part;
    part.position = monster->Model().Nodes().FindNode(u"atama")->world.GetRow(3);
    blow.parts.Append(part);
    monster->reactionAccumulator = 1.0f;
    monster->DeliverMessage(DamageInfo::kMessage, &blow);
    EXPECT_TRUE(monster->IsBody(&M::State_DownReaction));
    EXPECT_EQ(monster->cuesPlayed[2], 1);
    ASSERT_TRUE(StepUntil([&] { return monster->IsBody(&M::State_Stand); }, 240)) << "it gets up again";

    // Online: a copy made beside it takes its periodic record.
    m_online.Enter(m_link);
    tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
    world.SetRow(3, tpk::mt::Vec3Add(monster->GetPosition(), {60.0f, 0.0f, 0.0f, 1.0f}));
    M::InitParam param;
    auto* copy = dynamic_cast<M*>(scene->CreateSceneObjectFromParameters(&world, u"app:/object/Monster501.tpo", param));
    ASSERT_NE(copy, nullptr);
    m_link.Pair(monster, copy, 51);
    monster->targetAngles.y += 0.5f;
    monster->online.serializeCounter = 9;  // the tenth record: position and heading
    ASSERT_TRUE(m_link.SyncAs<M>(*monster));
    EXPECT_NEAR(copy->targetAngles.y, monster->targetAngles.y, 0.01f) << "a short float";
    EXPECT_NEAR(copy->online.follow.target.x, monster->GetPosition().x, 0.1f);
    Frames(*m_app, 30, 1);
    EXPECT_LT(std::fabs(copy->GetPosition().x - monster->GetPosition().x), 55.0f) << "the copy follows";
    m_online.Leave();
}

}  // namespace monster_program_test
