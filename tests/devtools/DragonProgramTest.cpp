// The program on its sample data with the dragon batch, headless on the
// null GPU backend: a small dragon made 40 units from the soldier on the
// open test grid. Left to its AI it hunts him: flame passes from the air
// whose flames burn him, and, once it has landed and walks up to him, the
// snatch of the real Vuduvi in its jaws. Under pad 0 (set_player_control 0) the left stick pushed
// forward glides it, pulled back past half way breathes a flame volley, the
// right stick pushed forward noses it down until it lands; on the ground,
// the left stick pulled back again, its jaws snatch the Vuduvi standing
// before it. A blast then puts it down as a
// ragdoll and it wakes on the ground. With the loopback as the online
// layer, a small dragon and its copy stay in step through a snatch on foot
// (the copy holding the soldier's copy and letting go with its owner),
// the take-off and flight with the soldier, a landing and a tumble.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "DragonProgramRig.h"
#include "devtools/console/DebugConsoleCommands.h"
#include "framework/debug/DebugSystem.h"
#include "game/bullets/FlameBullet01.h"
#include "game/enemies/insects/DragonSmall.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameNetworkLink.h"
#include "game/soldiers/AssultSoldier.h"
#include "game/soldiers/SoldierBase.h"
#include "tests/game/NetLoopback.h"

namespace dragon_program_test {

using programgl::LiveOf;
using tpk::mt::Vector;

class DragonProgramTest : public dragonprogram::DragonProgramRig {
protected:
    const char* Batch() const override { return "dragon.bat"; }
};

TEST_F(DragonProgramTest, ThePadGlidesTheDragonBreathesFlameLandsItAndItSnatchesTheVuduvi) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    m_app->RunFrame();
    DragonSmall* dragon = TheOne<DragonSmall>(*scene);
    ASSERT_NE(dragon, nullptr);
    AssultSoldier* soldier = TheOne<AssultSoldier>(*scene);
    ASSERT_NE(soldier, nullptr) << "the batch's Vuduvi";

    // The pad takes it from its AI before it flies off.
    TakeWithThePad(*dragon);
    if (HasFatalFailure()) return;
    Frames(*m_app, 30, 1);
    EXPECT_TRUE(dragon->IsRunningDragon(&DragonSmall::ActionHover)) << "it hovers where it was made";
    EXPECT_NEAR(dragon->GetPosition().y, 6.0f, 0.5f);

    // Glide.
    const Vector start = dragon->GetPosition();
    Pad(32767);
    ASSERT_TRUE(StepUntil([&] { return dragon->IsRunningDragon(&DragonSmall::ActionGlide); }, 120));
    Frames(*m_app, 30, 1);
    EXPECT_TRUE(dragon->IsRunningDragon(&DragonSmall::ActionGlide));
    EXPECT_GT(dragon->GetPosition().z, start.z + 2.0f) << "gliding ahead";

    // Flame: pulled back, the glide ends, and once it hovers the fly attack's
    // clip breathes a volley.
    Pad(-32767);
    EXPECT_TRUE(StepUntil([&] { return dragon->IsRunningDragon(&DragonSmall::ActionFlyAttack); }, 120));
    Pad(0);
    EXPECT_TRUE(StepUntil([&] { return dragon->volleys > 0; }, 60));
    EXPECT_EQ(dragon->volleys, 1);
    EXPECT_EQ(dragon->flamesMade, dragon->shotsPerVolley);
    EXPECT_TRUE(StepUntil([&] { return !LiveOf<FlameBullet01>(*scene).empty(); }, 3)) << "the flames fly";

    // Land: glide again with the nose down until the grid stops it.
    Pad(32767);
    ASSERT_TRUE(StepUntil([&] { return dragon->IsRunningDragon(&DragonSmall::ActionGlide) && dragon->glideStarted; }, 120));
    Pad(32767, 20000);
    Frames(*m_app, 20, 1);
    Pad(32767);
    ASSERT_TRUE(StepUntil([&] { return !dragon->IsFlying(); }, 300)) << "it reached the grid";
    Pad(0);
    ASSERT_TRUE(StepUntil([&] { return dragon->IsRunning(&InsectBase::ActionStand); }, 120));
    EXPECT_NEAR(dragon->GetPosition().y, 0.0f, 0.5f);

    // Snatch: standing three units before the soldier, facing him.
    const Vector at = soldier->GetPosition();
    Vector back = tpk::mt::Vec3Sub(dragon->GetPosition(), at);
    back.y = 0.0f;
    tpk::mt::Vec3Normalize(back);
    const Vector place{at.x + back.x * 3.0f, 0.0f, at.z + back.z * 3.0f, 1.0f};
    const float heading = std::atan2(-back.x, -back.z);
    const tpk::mt::Quaternion facing{0.0f, std::sin(heading * 0.5f), 0.0f, std::cos(heading * 0.5f)};
    dragon->Cling().orientation = dragon->Cling().smoothOrientation = facing;
    dragon->Cling().SetPosition(place);
    Frames(*m_app, 5, 1);
    const float before = soldier->durability;
    Pad(-32767);
    Frames(*m_app, 1, 1);
    Pad(0);
    EXPECT_TRUE(dragon->IsRunningDragon(&DragonSmall::ActionCapture));
    ASSERT_TRUE(StepUntil([&] { return dragon->IsHolding(); }, 60)) << "the jaws close on him";
    Frames(*m_app, 1, 1);
    EXPECT_EQ(dragon->captures, 1);
    EXPECT_LT(soldier->durability, before) << "the grab hurts";
    EXPECT_EQ(dragon->GetBoundsMargin(), 0.0f);

    // A blast puts it down; it wakes on the ground.
    DamageInfo blast;
    blast.amount = 1.0f;
    blast.radius = 3.0f;
    blast.position = tpk::mt::Vec3Add(dragon->GetPosition(), {0.0f, 2.0f, 0.0f, 0.0f});
    dragon->OnDamageReaction(blast);
    ASSERT_TRUE(dragon->IsRunningDragon(&DragonSmall::ActionDown));
    ASSERT_TRUE(StepUntil([&] { return dragon->IsRunningDragon(&DragonSmall::ActionWakeUp); }, 900));
    EXPECT_FALSE(dragon->IsFlying());
    ASSERT_TRUE(StepUntil([&] { return dragon->IsRunning(&InsectBase::ActionStand); }, 120));
    // Still holding the Vuduvi, it walks with its front lifted by him:
    // between about 0.45 and 0.75 above the ground, frame by frame. It stays
    // on foot and low.
    float highest = 0.0f;
    for (int i = 0; i < 30; ++i) {
        Frames(*m_app, 1, 1);
        EXPECT_FALSE(dragon->IsFlying());
        highest = std::max(highest, dragon->GetPosition().y);
    }
    EXPECT_LT(highest, 1.0f);
}

TEST_F(DragonProgramTest, UnderItsAiTheDragonMakesFlamePassesAtTheVuduviAndOnFootSnatchesHim) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    m_app->RunFrame();
    DragonSmall* dragon = TheOne<DragonSmall>(*scene);
    ASSERT_NE(dragon, nullptr);
    AssultSoldier* soldier = TheOne<AssultSoldier>(*scene);
    ASSERT_NE(soldier, nullptr);

    // Its search finds him within a second, 40 units away, inside its
    // encounter radius: it hunts him.
    ASSERT_TRUE(StepUntil([&] { return dragon->IsRunningAi(&DragonSmall::AiHunt); }, 120));
    EXPECT_EQ(dragon->GetLiveTarget(), soldier);
    // Left to itself, the idle soldier before it, it makes its flame passes
    // from the air (landing and taking off again on the way), and its
    // flames burn him: he loses durability while nothing holds or bites him.
    int runsOnTheGround = 0, flamesInTheAir = 0, flamesOnTheGround = 0;
    float burnt = 0.0f;
    for (int frame = 0; frame < 2400 && !(flamesInTheAir > 0 && burnt > 0.0f); ++frame) {
        const bool wasRunning = dragon->IsRunningAi(&DragonSmall::AiAttackRun);
        const int32_t made = dragon->flamesMade;
        const float before = soldier->durability;
        const bool held = dragon->IsHolding();
        Frames(*m_app, 1, 1);
        if (!wasRunning && dragon->IsRunningAi(&DragonSmall::AiAttackRun) && !dragon->IsFlying()) ++runsOnTheGround;
        (dragon->IsFlying() ? flamesInTheAir : flamesOnTheGround) += dragon->flamesMade - made;
        if (!held && !dragon->IsHolding() && !LiveOf<FlameBullet01>(*scene).empty())
            burnt += std::max(before - soldier->durability, 0.0f);
    }
    EXPECT_GT(flamesInTheAir, 0) << "flames breathed in flight";
    EXPECT_EQ(flamesOnTheGround, 0);
    EXPECT_EQ(runsOnTheGround, 0) << "a pass starts only in the air";
    EXPECT_GT(burnt, 0.0f) << "the flames hurt him";
    ASSERT_GT(soldier->durability, 0.0f);
    // Kept from dying from here on, so the hunt goes on.
    soldier->flags |= GameObjectFlags::Invulnerable;

    // Landed 12 units before him, as after a landing when it stays to hunt on
    // foot, it walks up to him and snatches him.
    dragon->aiAgent.ChangeAction(&DragonSmall::AiGroundHunt);
    dragon->groundTimer = 1800;
    dragon->groundStopDistance = 3.0f;
    dragon->attackCooldown = 4 * 420;
    const Vector at = soldier->GetPosition();
    dragon->Cling().orientation = dragon->Cling().smoothOrientation = tpk::mt::kIdentityQuaternion;
    dragon->Cling().SetPosition({at.x, 0.5f, at.z - 12.0f, 1.0f});
    dragon->motion.ChangeAction(&DragonSmall::ActionLanding);
    ASSERT_TRUE(StepUntil([&] { return !dragon->IsRunningDragon(&DragonSmall::ActionLanding); }, 240)) << "it landed";
    ASSERT_TRUE(StepUntil([&] { return dragon->IsHolding(); }, 900)) << "it walked up and snatched the Vuduvi";
    EXPECT_EQ(dragon->captures, 1);
    EXPECT_FALSE(dragon->IsFlying());
    EXPECT_LT(tpk::mt::Vec3Length(tpk::mt::Vec3Sub(dragon->GetPosition(), at)), 8.0f);
    ASSERT_TRUE(StepUntil([&] { return dragon->IsRunningAi(&DragonSmall::AiHoldPrey); }, 120));
}

// The loopback as the online layer, the program's game data in an online
// mode: a new small dragon (the owner) and its copy under one key, the
// batch's soldier and a copy of him under another.
class SmallDragonOnlineProgramTest : public DragonProgramTest {
protected:
    void TearDown() override {
        m_online.Leave();
        DragonProgramTest::TearDown();
    }
    DragonSmall* Make(xgs::game::System& scene, const Vector& at) {
        tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
        world.SetRow(3, at);
        DragonSmall::InitParam param;
        auto* dragon = dynamic_cast<DragonSmall*>(
            scene.CreateSceneObjectFromParameters(&world, u"app:/object/DragonSmall.tpo", param));
        if (dragon) dragon->SetTeam(1, true);
        return dragon;
    }
    // Frames of one step each; after each the owner's record and every event travel.
    template <typename F>
    bool StepOnline(DragonSmall& owner, F done, int most) {
        for (int i = 0; i < most; ++i) {
            if (done()) return true;
            Frames(*m_app, 1, 1);
            m_link.SyncAs<DragonSmall>(owner);
            m_link.Deliver();
            if (m_owner && m_copy) m_farthest = std::max(m_farthest, Apart());
            if (m_owner && m_copy && m_soldier && m_soldierCopy) TrackHolds();
        }
        return done();
    }
    // Counts the steps in a row in which the owner's hold on the soldier and
    // the copy's on the soldier's copy differ, and the owner's releases.
    void TrackHolds() {
        const bool owner = m_owner->capture.target.Lock().Get() == m_soldier;
        const bool copy = m_copy->capture.target.Lock().Get() == m_soldierCopy;
        m_heldApartRun = owner != copy ? m_heldApartRun + 1 : 0;
        m_heldApartMost = std::max(m_heldApartMost, m_heldApartRun);
        if (m_ownerHeld && !owner) ++m_ownerReleases;
        m_ownerHeld = owner;
    }
    float Apart() const { return tpk::mt::Vec3Length(tpk::mt::Vec3Sub(m_owner->GetPosition(), m_copy->GetPosition())); }
    netloop::LoopbackLink m_link;
    netloop::OnlineScope m_online;
    DragonSmall* m_owner = nullptr;
    DragonSmall* m_copy = nullptr;
    float m_farthest = 0.0f;
    GameObjectBase* m_soldier = nullptr;
    GameObjectBase* m_soldierCopy = nullptr;
    int m_heldApartRun = 0;
    int m_heldApartMost = 0;
    int m_ownerReleases = 0;
    bool m_ownerHeld = false;
};

TEST_F(SmallDragonOnlineProgramTest, OwnerAndCopyStayInStepThroughASnatchAFlightALandingAndATumble) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    m_app->RunFrame();
    AssultSoldier* soldier = TheOne<AssultSoldier>(*scene);
    ASSERT_NE(soldier, nullptr);
    soldier->flags |= GameObjectFlags::Invulnerable;
    // The batch's dragon leaves the stage to the pair.
    TheOne<DragonSmall>(*scene)->Remove();
    Frames(*m_app, 2, 1);
    m_online.Enter(m_link);
    const Vector at = soldier->GetPosition();
    tpk::mt::Matrix beside = soldier->GetWorld();
    beside.SetRow(3, {at.x + 30.0f, at.y, at.z + 30.0f, 1.0f});
    auto* soldierCopy = dynamic_cast<GameObjectBase*>(CreatePlayerSoldier(0, beside));
    ASSERT_NE(soldierCopy, nullptr);
    soldierCopy->flags |= GameObjectFlags::Invulnerable;
    m_link.Pair(soldier, soldierCopy, 62);
    m_soldier = soldier;
    m_soldierCopy = soldierCopy;
    // On foot 12 units before him, the copy 6 units to the side. The copy
    // comes a frame later, so that the owner's jaws are the first to close
    // in any step: in one process the copy's jaws reach the batch's soldier
    // too, and objects started in the same frame go in the scene's address
    // order.
    m_owner = Make(*scene, {at.x, 0.5f, at.z - 12.0f, 1.0f});
    Frames(*m_app, 1, 1);
    m_copy = Make(*scene, {at.x + 6.0f, 0.5f, at.z - 12.0f, 1.0f});
    ASSERT_NE(m_owner, nullptr);
    ASSERT_NE(m_copy, nullptr);
    m_link.Pair(m_owner, m_copy, 61);
    ASSERT_TRUE(m_copy->IsRemoteCopy());
    for (DragonSmall* dragon : {m_owner, m_copy}) {
        dragon->EnableUpdates(xgs::game::SceneObject::UpdateFlags::AiUpdate);
        dragon->SetTarget(soldier);
        dragon->Encount();
        // Landing to hunt on foot, with time to spare: no take-off yet.
        dragon->aiAgent.ChangeAction(&DragonSmall::AiGroundHunt);
        dragon->groundTimer = 900;
        dragon->attackCooldown = 4 * 240;
        dragon->motion.ChangeAction(&DragonSmall::ActionLanding);
    }
    ASSERT_TRUE(StepOnline(*m_owner, [&] { return !m_owner->IsFlying() && !m_copy->IsFlying() &&
                                                  m_owner->IsRunning(&InsectBase::ActionStand); }, 240))
        << "both stand on the grid";

    // The owner stays to hunt on foot and tells its copy, as after a landing.
    m_owner->groundTimer = 900;
    m_owner->attackCooldown = 4 * 60;
    m_owner->SendAiActionNote(DragonSmall::AiIndexOf(&DragonSmall::AiGroundHunt));
    m_owner->aiAgent.ChangeAction(&DragonSmall::AiGroundHunt);
    m_owner->groundStopDistance = 3.0f;
    StepOnline(*m_owner, [] { return false; }, 1);
    EXPECT_TRUE(m_copy->IsRunningAi(&DragonSmall::AiGroundHunt));
    EXPECT_NEAR(m_copy->groundTimer, m_owner->groundTimer, 1) << "the note's ground time";
    m_copy->groundStopDistance = 3.0f;
    ASSERT_TRUE(StepOnline(*m_owner, [&] { return m_owner->IsHolding(); }, 900)) << "the owner snatched him";
    // Its capture note named him by his key and the body part it holds; the
    // copy finds the same part on his copy and holds him.
    ASSERT_EQ(m_owner->captures, 1);
    EXPECT_GE(m_owner->capture.part, 0) << "a ragdoll body of his";
    EXPECT_EQ(m_owner->Authority(), 2) << "the soldier's peer decides for the dragon";
    StepOnline(*m_owner, [] { return false; }, 5);
    EXPECT_TRUE(m_owner->IsHolding());
    EXPECT_EQ(m_copy->capture.target.Lock().Get(), soldierCopy) << "the copy holds the soldier's copy";
    EXPECT_EQ(soldierCopy->captureState, 1);
    EXPECT_LT(m_farthest, 12.0f) << "the copy walked with it";

    // The ground time out, the owner takes off with him; the copy follows
    // its state note and its flight.
    m_owner->groundTimer = 0;
    ASSERT_TRUE(StepOnline(*m_owner, [&] { return m_owner->IsFlying(); }, 240)) << "the owner took off";
    ASSERT_TRUE(StepOnline(*m_owner, [&] { return m_copy->IsFlying(); }, 120)) << "the copy took off with it";
    // Flying low with him, it lands again on the first contact; the copy
    // keeps with it in the air and comes down with it.
    m_farthest = 0.0f;
    ASSERT_TRUE(StepOnline(*m_owner, [&] { return !m_owner->IsFlying(); }, 900)) << "the owner landed";
    EXPECT_LT(m_farthest, 12.0f) << "the copy kept with its owner's flight";
    ASSERT_TRUE(StepOnline(*m_owner, [&] { return !m_copy->IsFlying(); }, 120)) << "the copy landed with it";
    EXPECT_LT(Apart(), 12.0f);

    // A blast: the owner tumbles and so does its copy, with the same push.
    DamageInfo blast;
    blast.amount = 1.0f;
    blast.radius = 3.0f;
    blast.position = tpk::mt::Vec3Add(m_owner->GetPosition(), {0.0f, 2.0f, 0.0f, 0.0f});
    m_owner->OnStagger(blast);
    m_owner->OnDamageReaction(blast);
    ASSERT_TRUE(m_owner->IsRunningDragon(&DragonSmall::ActionDown));
    ASSERT_TRUE(StepOnline(*m_owner, [&] { return m_copy->IsRunningDragon(&DragonSmall::ActionDown); }, 3))
        << "its down note";
    EXPECT_EQ(m_copy->ragdollStarted, 1);
    // Both wake on the grid, near each other, and fly on.
    bool ownerWoke = false, copyWoke = false;
    ASSERT_TRUE(StepOnline(*m_owner,
                           [&] {
                               ownerWoke |= m_owner->IsRunningDragon(&DragonSmall::ActionWakeUp);
                               copyWoke |= m_copy->IsRunningDragon(&DragonSmall::ActionWakeUp);
                               return ownerWoke && copyWoke && !m_owner->ragdollStarted && !m_copy->ragdollStarted;
                           },
                           1500))
        << "both woke: owner " << m_owner->GetMotionIndex() << " copy " << m_copy->GetMotionIndex();
    EXPECT_LT(Apart(), 12.0f);

    // Through all of it the copy held the soldier's copy exactly while the
    // owner held him; when the owner lets go (as its release clip event
    // does), so does the copy, and he is free.
    ASSERT_TRUE(m_owner->IsHolding());
    m_owner->capture.Release(0);
    StepOnline(*m_owner, [] { return false; }, 2);
    EXPECT_EQ(m_ownerReleases, 1);
    EXPECT_FALSE(m_copy->IsHolding());
    EXPECT_EQ(soldierCopy->captureState, 0);
    EXPECT_LE(m_heldApartMost, 1) << "steps in a row the copy's hold differed from its owner's";
    m_online.Leave();
}

}  // namespace dragon_program_test
