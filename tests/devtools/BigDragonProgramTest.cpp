// The program on its sample data with the big dragon's batch, headless on
// the null GPU backend: the big dragon 120 units from the soldier on the
// open test grid. Left to its AI it hunts him: flame passes of real flame
// sprites from the air and, once on foot, ground attacks. Under pad 0
// (set_player_control 0) the attack breathes its flame stream; the stick
// flies it forward into a glide; nosed down it lands, and the landing
// shakes the camera. With the loopback as the online layer, a copy made
// beside a new big dragon follows its owner's flight.
#include <gtest/gtest.h>

#include <algorithm>

#include "DragonProgramRig.h"
#include "devtools/console/DebugConsoleCommands.h"
#include "framework/debug/DebugSystem.h"
#include "game/bullets/FlameBullet02.h"
#include "game/enemies/insects/DragonBig.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameNetworkLink.h"
#include "game/soldiers/AssultSoldier.h"
#include "tests/game/NetLoopback.h"
#include "game/objects/cameras/GameCameraBase.h"
#include "tools/sampledata/DragonBigData.h"

namespace big_dragon_program_test {

using programgl::LiveOf;
using tpk::mt::Vector;

class BigDragonProgramTest : public dragonprogram::DragonProgramRig {
protected:
    const char* Batch() const override { return "bigdragon.bat"; }
};

TEST_F(BigDragonProgramTest, ThePadBreathesTheFlameStreamGlidesAndLandsTheBigDragonShakingTheCamera) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    m_app->RunFrame();
    DragonBig* dragon = TheOne<DragonBig>(*scene);
    ASSERT_NE(dragon, nullptr);
    // The pad takes it from its AI.
    TakeWithThePad(*dragon);
    if (HasFatalFailure()) return;
    auto* camera = dynamic_cast<GameCameraBase*>(scene->GetView(0).LockActive().Get());
    ASSERT_NE(camera, nullptr) << "the player's camera watches";
    Frames(*m_app, 10, 1);
    EXPECT_TRUE(dragon->IsRunningBig(&DragonBig::ActionHover));

    // The attack: the breath, one flame sprite a step for the clip's flame.
    Pad(-32767);
    ASSERT_TRUE(StepUntil([&] { return dragon->IsRunningBig(&DragonBig::ActionFlyAttack); }, 10));
    Pad(0);
    size_t seen = 0;
    ASSERT_TRUE(StepUntil(
        [&] {
            seen = std::max(seen, LiveOf<FlameBullet02>(*scene).size());
            return dragon->IsRunningBig(&DragonBig::ActionHover);
        },
        240));
    EXPECT_EQ(dragon->flamesMade, sampledata::kBigDragonFlameSteps);
    EXPECT_GT(seen, 5u) << "the stream's sprites fly together";

    // Forward into a glide, then nosed down until it lands on the grid.
    const Vector start = dragon->GetPosition();
    Pad(32767);
    ASSERT_TRUE(StepUntil([&] { return dragon->IsRunningBig(&DragonBig::ActionGlide) && dragon->glideStarted; }, 240));
    Frames(*m_app, 20, 1);
    EXPECT_GT(dragon->GetPosition().z, start.z + 2.0f) << "gliding ahead";
    const float calm = camera->GetShakeStrength();
    Pad(32767, 20000);
    ASSERT_TRUE(StepUntil([&] { return !dragon->IsFlying(); }, 1200)) << "it reached the grid";
    Pad(0);
    EXPECT_EQ(dragon->landingShakes, 1);
    EXPECT_GT(camera->GetShakeStrength(), calm) << "the landing shook the camera";
    ASSERT_TRUE(StepUntil([&] { return dragon->IsRunning(&InsectBase::ActionStand); }, 240));
    EXPECT_NEAR(dragon->GetPosition().y, 0.0f, 0.5f);
}

TEST_F(BigDragonProgramTest, UnderItsAiTheBigDragonMakesFlamePassesAtTheVuduviAndAttacksHimOnFoot) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    m_app->RunFrame();
    DragonBig* dragon = TheOne<DragonBig>(*scene);
    ASSERT_NE(dragon, nullptr);
    AssultSoldier* soldier = TheOne<AssultSoldier>(*scene);
    ASSERT_NE(soldier, nullptr) << "the batch's Vuduvi";
    soldier->flags |= GameObjectFlags::Invulnerable;

    // Within its encounter radius: it hunts him.
    ASSERT_TRUE(StepUntil([&] { return dragon->IsRunningAi(&DragonBig::AiHunt); }, 120));
    EXPECT_EQ(dragon->GetLiveTarget(), soldier);
    // Its cooldown run out, the next time he is ahead it makes a pass.
    dragon->attackCooldown = 0;
    size_t flames = 0;
    ASSERT_TRUE(StepUntil(
        [&] {
            flames += LiveOf<FlameBullet02>(*scene).size();
            return dragon->flamePasses + dragon->strafes > 0 && flames > 0;
        },
        2400))
        << "a flame pass with real flames";
    EXPECT_GE(dragon->attackRuns, 1);
    EXPECT_TRUE(dragon->IsFlying());

    // Landed 40 units before him, as when it stays to hunt on foot, it
    // walks up to him and attacks him on the ground.
    dragon->aiAgent.ChangeAction(&DragonBig::AiGroundHunt);
    dragon->groundTimer = 1800;
    dragon->attackCooldown = 120;
    const tpk::mt::Vector at = soldier->GetPosition();
    dragon->Cling().orientation = dragon->Cling().smoothOrientation = tpk::mt::kIdentityQuaternion;
    dragon->Cling().SetPosition({at.x, 0.5f, at.z - 40.0f, 1.0f});
    dragon->motion.ChangeAction(&DragonBig::ActionLanding);
    ASSERT_TRUE(StepUntil([&] { return !dragon->IsFlying(); }, 240)) << "it landed";
    const int32_t before = dragon->flamesMade;
    ASSERT_TRUE(StepUntil([&] { return dragon->IsRunningBig(&DragonBig::ActionGroundAttack); }, 900))
        << "a ground attack";
    EXPECT_GE(dragon->groundAttacks, 1);
    ASSERT_TRUE(StepUntil([&] { return dragon->flamesMade > before; }, 120)) << "the ground attack breathes";
}

// The loopback as the online layer, the program's game data in an online mode.
class BigDragonOnlineProgramTest : public BigDragonProgramTest {
protected:
    void TearDown() override {
        m_online.Leave();
        BigDragonProgramTest::TearDown();
    }
    DragonBig* Make(xgs::game::System& scene, float x, float y, float z) {
        tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
        world.SetRow(3, {x, y, z, 1.0f});
        DragonBig::InitParam param;
        auto* dragon = dynamic_cast<DragonBig*>(scene.CreateSceneObjectFromParameters(&world, u"app:/object/DragonBig.tpo", param));
        if (dragon) dragon->SetTeam(1, true);
        return dragon;
    }
    netloop::LoopbackLink m_link;
    netloop::OnlineScope m_online;
};

TEST_F(BigDragonOnlineProgramTest, ACopyMadeBesideANewBigDragonFollowsItsFlightAndItsAttacks) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    m_app->RunFrame();
    AssultSoldier* soldier = TheOne<AssultSoldier>(*scene);
    ASSERT_NE(soldier, nullptr);
    soldier->flags |= GameObjectFlags::Invulnerable;
    m_online.Enter(m_link);
    DragonBig* owner = Make(*scene, 60.0f, 40.0f, -100.0f);
    DragonBig* copy = Make(*scene, 66.0f, 40.0f, -100.0f);
    ASSERT_NE(owner, nullptr);
    ASSERT_NE(copy, nullptr);
    m_link.Pair(owner, copy, 41);
    for (DragonBig* dragon : {owner, copy}) {
        dragon->EnableUpdates(xgs::game::SceneObject::UpdateFlags::AiUpdate);
        dragon->SetTarget(soldier);
        dragon->Encount();
    }
    owner->attackCooldown = 0;
    float farthest = 0.0f;
    int32_t copyRuns = 0;
    for (int i = 0; i < 1800 && copyRuns == 0; ++i) {
        Frames(*m_app, 1, 1);
        m_link.SyncAs<DragonBig>(*owner);
        m_link.Deliver();
        if (i > 120) farthest = std::max(farthest, tpk::mt::Vec3Length(tpk::mt::Vec3Sub(owner->GetPosition(), copy->GetPosition())));
        copyRuns = copy->attackRuns;
    }
    EXPECT_GE(owner->attackRuns, 1) << "the owner made an attack run";
    EXPECT_EQ(copyRuns, owner->attackRuns) << "its note started the copy's";
    EXPECT_EQ(copy->ownAttack, owner->ownAttack);
    EXPECT_LT(farthest, 12.0f) << "the copy kept with its owner";
    m_online.Leave();
}

}  // namespace big_dragon_program_test
