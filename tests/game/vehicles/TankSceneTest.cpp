// The sample tank 301 under its AI on the nests' headless scene's floor,
// with a giant ant of the other side as its target: within reach ahead it
// fires its cannon (the aim's first weapon), not its machine gun; a target
// high above its turret's pitch limit gets the barrel raised to the limit
// and no shot; with the AI's attack setting 0 the turret neither turns nor
// fires. The sample rocket vehicle's lock-on launcher fires in the step its
// first lock passes a quarter of its lock time.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/objects/AttackTargetManager.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "game/vehicles/VehicleTankVariants.h"
#include "tests/game/vehicles/SampleVehicleScene.h"

namespace tank_scene_test {

class TankSceneTest : public vehiclescene::SampleVehicleScene {
protected:
    std::vector<const char16_t*> Archives() const override {
        return {u"app:/object/Tank301.rab", u"app:/object/TankRocket.rab"};
    }
    // The sample tank at the origin facing +z, driven by its AI, of the
    // players' side, with an ant of the ants' side at `target` as its target.
    template <typename T = VehicleTank301>
    T* AiTank(float x, float y, float z, const char16_t* file = u"app:/object/Tank301.tpo") {
        auto* tank = Make<T>(file);
        m_ant = Make<nesttest::KitAnt>(u"app:/ant.tpo", x, y, z);
        if (!tank || !m_ant) return nullptr;
        tank->SetTeam(0, true);
        m_ant->SetTeam(1, true);
        tank->EnableUpdates(xgs::game::SceneObject::UpdateFlags::AiUpdate);
        tank->SetTarget(m_ant);
        return tank;
    }
    static WeaponBase* Slot(VehicleTank& tank, size_t n) { return tank.WeaponSlots()[n].Live(); }

    nesttest::KitAnt* m_ant = nullptr;
};

TEST_F(TankSceneTest, WithinReachAheadItFiresItsCannonNotItsMachineGun) {
    VehicleTank301* tank = AiTank(0.0f, 0.0f, 40.0f);
    ASSERT_TRUE(tank && tank->IsBuilt());
    EXPECT_EQ(tank->aiAttack, 1) << "a file without the key attacks";
    WeaponBase* cannon = Slot(*tank, 0);
    WeaponBase* gun = Slot(*tank, 1);
    ASSERT_TRUE(cannon && gun);
    const int32_t shells = cannon->ammo, rounds = gun->ammo;
    for (int i = 0; i < 240 && cannon->ammo == shells; ++i) Frames(1);
    EXPECT_LT(cannon->ammo, shells) << "the cannon fired at the ant";
    EXPECT_EQ(gun->ammo, rounds) << "the machine gun waits for a rider";
    EXPECT_TRUE(tank->encountered);
}

TEST_F(TankSceneTest, ATargetAboveThePitchLimitGetsTheBarrelAtTheLimitAndNoShot) {
    // 60 up and 15 ahead: some 76 degrees over the barrel, whose top is 35.
    VehicleTank301* tank = AiTank(0.0f, 60.0f, 15.0f);
    ASSERT_TRUE(tank && tank->IsBuilt());
    ASSERT_FALSE(tank->aims.empty());
    const VehicleWeaponAim& aim = tank->aims[0];
    WeaponBase* cannon = Slot(*tank, 0);
    ASSERT_NE(cannon, nullptr);
    const int32_t shells = cannon->ammo;
    Frames(240);
    EXPECT_NEAR(aim.pitch.angle, aim.pitch.maximum, 1e-3f) << "raised as far as it goes";
    EXPECT_EQ(cannon->ammo, shells) << "held: the target is out of the barrel's reach";
}

TEST_F(TankSceneTest, WithTheAttackSettingZeroTheTurretNeitherTurnsNorFires) {
    // Off to the side and within reach: a tank that attacks would turn to it.
    VehicleTank301* tank = AiTank(30.0f, 0.0f, 20.0f);
    ASSERT_TRUE(tank && tank->IsBuilt());
    tank->aiAttack = 0;
    WeaponBase* cannon = Slot(*tank, 0);
    ASSERT_NE(cannon, nullptr);
    const int32_t shells = cannon->ammo;
    Frames(240);
    EXPECT_EQ(cannon->ammo, shells);
    EXPECT_EQ(tank->aims[0].yaw.angle, 0.0f) << "the turret stays";
    EXPECT_EQ(tank->seats[0].input.triggers[1], 0.0f);
    EXPECT_TRUE(tank->encountered) << "it has seen the ant all the same";
}

TEST_F(TankSceneTest, TheRocketVehiclesLauncherFiresOnceItsFirstLockIsAQuarterMade) {
    VehicleRocket* rocket = AiTank<VehicleRocket>(0.0f, 0.5f, 40.0f, u"app:/object/TankRocket.tpo");
    ASSERT_TRUE(rocket && rocket->IsBuilt());
    WeaponBase* launcher = Slot(*rocket, 0);
    ASSERT_NE(launcher, nullptr);
    ASSERT_NE(launcher->GetParams().lockonType, 0) << "a lock-on weapon";
    const float quarter = 0.25f * launcher->GetParams().lockonTime;
    ASSERT_GT(quarter, 2.0f);
    // The ant's body part the launcher locks on to.
    AttackTargetRef part = AttackTargetManager::GetInstance()->AddTarget(m_ant, 0);
    part->position = m_ant->GetPosition();
    float progressAtShot = -1.0f;
    for (int i = 0; i < 200 && progressAtShot < 0.0f; ++i) {
        Frames(1);
        if (rocket->seats[0].input.triggers[1] > 0.0f)
            progressAtShot = launcher->lockedTargets.empty() ? launcher->lockCandidate.progress : 1e9f;
    }
    ASSERT_GE(progressAtShot, 0.0f) << "it fired";
    EXPECT_GT(progressAtShot, quarter) << "not before the quarter";
    EXPECT_LE(progressAtShot, quarter + 1.0f) << "in the step the first lock passed it, no lock made yet";
}

}  // namespace tank_scene_test
