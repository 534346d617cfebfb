// The sample tank 301 under its AI on the nests' headless scene's floor,
// with a giant ant of the other side as its target: within reach ahead it
// fires its cannon (the aim's first weapon), not its machine gun; a target
// high above its turret's pitch limit gets the barrel raised to the limit
// and no shot; with the AI's attack setting 0 the turret neither turns nor
// fires.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/soldiers/weapons/WeaponBase.h"
#include "game/vehicles/VehicleTankVariants.h"
#include "tests/game/vehicles/SampleVehicleScene.h"

namespace tank_scene_test {

class TankSceneTest : public vehiclescene::SampleVehicleScene {
protected:
    std::vector<const char16_t*> Archives() const override { return {u"app:/object/Tank301.rab"}; }
    // The sample tank at the origin facing +z, driven by its AI, of the
    // players' side, with an ant of the ants' side at `target` as its target.
    VehicleTank301* AiTank(float x, float y, float z) {
        auto* tank = Make<VehicleTank301>(u"app:/object/Tank301.tpo");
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

}  // namespace tank_scene_test
