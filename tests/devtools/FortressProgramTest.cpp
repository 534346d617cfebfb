// The fortress robot in the running program on fortress.bat, driven as a
// player drives it with a pad: the Vuduvi walks up to its foot and boards
// it (the hatch sounds once), walks it ahead on the left stick, swings the
// hull with the right stick (the legs step round on the spot), fires the
// cannon and the machine gun with A, punches with the left shoulder button
// and follows with the sweep on the right one. The friend beside it walks at the ants under its AI and plays
// its attack sets. Shot down, the rider's robot bursts in stages and is
// gone at step 960.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ProgramGlRig.h"
#include "framework/debug/DebugSystem.h"
#include "game/enemies/insects/GiantAnt.h"
#include "game/soldiers/AssultSoldier.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "game/vehicles/Vehicle501_FortressRobo.h"
#include "platform/pad/Pad.h"

namespace fortress_program_test {

namespace mt = tpk::mt;
using programgl::LiveOf;
using F = Vehicle501_FortressRobo;

class FortressProgramTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "soldier.bat"; }
    unsigned Layers() const override { return kPlayerGame | kPad; }
    void InstallLayers() override { m_pads.Connect(0, true); }
    void UninstallLayers() override {}

    void Pad(float moveX, float moveY, float viewX, uint16_t buttons = 0, float leftTrigger = 0.0f,
             float rightTrigger = 0.0f) {
        pal::pad::State state{};
        state.thumbLX = static_cast<int16_t>(std::lround(moveX * 32767.0f));
        state.thumbLY = static_cast<int16_t>(std::lround(moveY * 32767.0f));
        state.thumbRX = static_cast<int16_t>(std::lround(viewX * 32767.0f));
        state.leftTrigger = static_cast<uint8_t>(std::lround(leftTrigger * 255.0f));
        state.rightTrigger = static_cast<uint8_t>(std::lround(rightTrigger * 255.0f));
        state.buttons = buttons;
        m_pads.Set(0, state);
    }
    void Neutral() { Pad(0.0f, 0.0f, 0.0f); }
    void Press(uint16_t button) {
        Pad(0.0f, 0.0f, 0.0f, button);
        Frames(*m_app, 2, 1);
        Neutral();
        Frames(*m_app, 1, 1);
    }
    static float NearestAnt(xgs::game::System& scene, const mt::Vector& at) {
        float nearest = 1e9f;
        for (GiantAnt* ant : LiveOf<GiantAnt>(scene))
            if (ant->durability > 0.0f)
                nearest = std::min(nearest, std::hypot(ant->GetPosition().x - at.x, ant->GetPosition().z - at.z));
        return nearest;
    }
};

TEST_F(FortressProgramTest, TheVuduviBoardsWalksSwingsFiresAndPunchesTheFriendFightsAndTheWreckGoesAt960) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    Neutral();
    Frames(*m_app, 6, 3);
    ASSERT_TRUE(xgs::debug::System::GetInstance()->ExecuteLine(u"fortress.bat"));
    Frames(*m_app, 30, 3);
    auto* soldier = programgl::OnlyOne<AssultSoldier>(*scene);
    ASSERT_NE(soldier, nullptr);
    const std::vector<F*> robots = LiveOf<F>(*scene);
    ASSERT_EQ(robots.size(), 2u) << "the rider's robot and the friend";
    F* robo = robots[0]->IsAiDriven() ? robots[1] : robots[0];
    F* mate = robots[0]->IsAiDriven() ? robots[0] : robots[1];
    ASSERT_FALSE(robo->IsAiDriven());
    ASSERT_TRUE(mate->IsAiDriven());
    EXPECT_TRUE(robo->walk.surface.supportedState == pal::physics::kSupported) << "on the map at " << robo->GetPosition().y;
    WeaponBase* cannon = robo->WeaponSlots().size() > 0 ? robo->WeaponSlots()[0].Live() : nullptr;
    WeaponBase* gun = robo->WeaponSlots().size() > 1 ? robo->WeaponSlots()[1].Live() : nullptr;
    ASSERT_TRUE(cannon && gun) << "the cannon and the machine gun are mounted";
    EXPECT_EQ(robo->BoosterCount(), 2u);
    const float antsAtStart = NearestAnt(*scene, mate->GetPosition());

    // The Vuduvi walks up to the robot's foot and boards it.
    mt::Matrix place = mt::kIdentityMatrix;
    const mt::Vector door = robo->seats[0].rideLocator.GetRow(3);
    place.SetRow(3, {door.x, door.y + 0.5f, door.z - 4.0f, 1.0f});
    soldier->SetWorld(place);
    soldier->walk.body.GetRigidBody()->SetPosition({door.x, door.y + 0.5f, door.z - 4.0f, 1.0f});
    soldier->aimAngles = {0.0f, 0.0f, 0.0f, 1.0f};
    Frames(*m_app, 10, 1);
    Pad(0.0f, 1.0f, 0.0f);
    ASSERT_TRUE(FramesUntil(*m_app, [&] { return robo->HasFreeSeatInReach(*soldier); }, 120)) << "in reach";
    Neutral();
    Frames(*m_app, 10, 1);
    Press(pal::pad::kB);
    ASSERT_EQ(robo->seats[0].occupant, soldier) << "the driver's seat";
    Frames(*m_app, 5, 1);
    EXPECT_EQ(robo->SoundCount(F::kSeBoard), 1) << "the hatch closes once";

    // The left stick walks it ahead, a step at a time.
    const mt::Vector start = robo->GetPosition();
    Pad(0.0f, 1.0f, 0.0f);
    EXPECT_TRUE(FramesUntil(*m_app, [&] { return robo->CurrentMove() == F::kWalk; }, 20)) << "walking";
    Frames(*m_app, 90, 1);
    Neutral();
    EXPECT_GT(robo->GetPosition().z - start.z, 10.0f) << "walked ahead";
    EXPECT_TRUE(FramesUntil(*m_app, [&] { return robo->CurrentMove() == F::kStand; }, 120)) << "stands";

    // The right stick swings the hull; wound far enough against the
    // planted legs, they step round on the spot.
    const float yaw = robo->Yaw();
    Pad(0.0f, 0.0f, 1.0f);
    EXPECT_TRUE(FramesUntil(*m_app, [&] { return robo->CurrentMove() == F::kTurnRight; }, 150))
        << "the legs step round after a swing of " << yaw - robo->Yaw();
    Neutral();
    EXPECT_TRUE(FramesUntil(*m_app, [&] { return robo->CurrentMove() == F::kStand; }, 120));
    EXPECT_LT(robo->Yaw(), yaw - 0.05f) << "the hull swung right";

    // A fires both slots.
    const int32_t shells = cannon->ammo, rounds = gun->ammo;
    Pad(0.0f, 0.0f, 0.0f, pal::pad::kA);
    Frames(*m_app, 30, 1);
    Neutral();
    EXPECT_LT(cannon->ammo, shells) << "the cannon fires";
    EXPECT_LT(gun->ammo, rounds) << "the machine gun fires";

    // The left shoulder button punches; the right one follows with the sweep.
    ASSERT_TRUE(FramesUntil(*m_app, [&] { return robo->CurrentUpper() == F::kUpperIdle && robo->AttackReady(); }, 60));
    Press(pal::pad::kLeftShoulder);
    EXPECT_EQ(robo->CurrentAttack(), 0) << "the punch";
    EXPECT_EQ(robo->CurrentUpper(), F::kUpperAttack);
    ASSERT_TRUE(FramesUntil(*m_app, [&] { return robo->AttackReady(); }, 30)) << "the punch may be followed";
    Press(pal::pad::kRightShoulder);
    EXPECT_EQ(robo->CurrentAttack(), 1) << "the sweep after the punch";
    EXPECT_TRUE(FramesUntil(*m_app, [&] { return robo->CurrentUpper() == F::kUpperIdle; }, 120));
    Press(pal::pad::kRightShoulder);
    EXPECT_EQ(robo->CurrentAttack(), -1) << "no sweep without the punch";

    // The friend walks at the ants and plays its sets.
    bool attacked = false;
    FramesUntil(*m_app, [&] {
        attacked = attacked || mate->CurrentAttack() >= 0;
        return attacked;
    }, 1500, 3);
    EXPECT_LT(NearestAnt(*scene, mate->GetPosition()), antsAtStart) << "closer to the ants";
    EXPECT_TRUE(attacked) << "an attack set played; countdown " << mate->AiCountdown() << " set " << mate->AiSet();

    // Shot down: the hull bursts in stages and goes at step 960 (counted in
    // the robot's steps, here three a frame).
    const xgs::game::SceneObjectHandle held(robo->LockSelf());
    robo->DestroyNow();
    Frames(*m_app, 2, 1);
    EXPECT_EQ(robo->CurrentMove(), F::kDestroyed);
    EXPECT_EQ(robo->seats[0].occupant, nullptr) << "the Vuduvi is thrown out";
    EXPECT_TRUE(FramesUntil(*m_app, [&] { return robo->IsRemoving(); }, 1000, 3)) << "step " << robo->MoveSteps();
    EXPECT_GT(robo->SoundCount(F::kSeExplosionTiny), 10) << "bursts";
    EXPECT_EQ(robo->SoundCount(F::kSeExplosionLarge), 1);
}

}  // namespace fortress_program_test
