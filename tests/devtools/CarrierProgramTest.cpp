// The program on its sample data with "bat/carrier.bat", headless on the
// null GPU backend: a carrier saucer 301 60 units up ahead of the Vuduvi,
// given four small saucers to drop. It opens its hatch, the saucers leave
// one a second and attack him, the hatch closes; a shot on the hull does
// nothing, one on the core while the hatch is open sets it burning; shot
// down it tips over, falls to the ground, explodes and vanishes.
#include <gtest/gtest.h>

#include "DragonProgramRig.h"
#include "game/enemies/flyers/carrier/UfoCarrier301.h"
#include "game/enemies/flyers/saucer/UfoSmall301.h"
#include "game/soldiers/AssultSoldier.h"
#include "tests/game/enemies/walkers/WalkerHits.h"

namespace carrier_program_test {

using programgl::LiveOf;

class CarrierProgramTest : public dragonprogram::DragonProgramRig {
protected:
    const char* Batch() const override { return "carrier.bat"; }
};

TEST_F(CarrierProgramTest, TheCarrierDropsFourSaucersThatAttackClosesAndShotDownFallsAndVanishes) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    Frames(*m_app, 5, 2);
    AssultSoldier* soldier = TheOne<AssultSoldier>(*scene);
    ASSERT_NE(soldier, nullptr) << "the batch's Vuduvi";
    UfoCarrier301* carrier = TheOne<UfoCarrier301>(*scene);
    ASSERT_NE(carrier, nullptr);
    EXPECT_FALSE(carrier->IsBroken());
    EXPECT_GT(carrier->GetPosition().y, 50.0f) << "in the air";
    EXPECT_EQ(carrier->GetTeam(), 1);

    ASSERT_TRUE(RunUntil([&] { return carrier->hatchOpenings > 0; }, 200)) << "the setting opens the hatch";
    ASSERT_TRUE(RunUntil([&] { return LiveOf<UfoSmall301>(*scene).size() == 4u; }, 600)) << "four saucers, one a second";
    for (UfoSmall301* ufo : LiveOf<UfoSmall301>(*scene)) {
        EXPECT_LT(ufo->GetPosition().y, carrier->GetPosition().y + 30.0f) << "they came out of the underside";
        EXPECT_EQ(ufo->GetTeam(), 1);
    }
    ASSERT_TRUE(RunUntil([&] { return carrier->IsHatch(&UfoCarrier::StateClosing); }, 400)) << "closed after the wave";
    const float full = soldier->durability;
    EXPECT_TRUE(RunUntil([&] { return soldier->durability < full; }, 2000)) << "the saucers attack";

    // The next opening brings the core down again.
    ASSERT_TRUE(RunUntil([&] { return carrier->damageWindow != 0; }, 1200));
    const float whole = carrier->durability;
    DamageInfo hull = walkertest::HitOnBody(carrier->Ragdoll(), u"hull", 100.0f);
    carrier->DeliverMessage(DamageInfo::kMessage, &hull);
    EXPECT_FLOAT_EQ(carrier->durability, whole) << "the hull takes nothing";
    DamageInfo core = walkertest::HitOnBody(carrier->Ragdoll(), u"core", 100.0f);
    carrier->DeliverMessage(DamageInfo::kMessage, &core);
    EXPECT_FLOAT_EQ(carrier->durability, whole - 100.0f);
    EXPECT_TRUE(RunUntil([&] { return carrier->Bursts() == 16; }, 100)) << "it burns";

    const tpk::ut::WeakPtr<xgs::game::SceneObject> kept(carrier->LockSelf());
    DamageInfo kill = walkertest::HitOnBody(carrier->Ragdoll(), u"core", carrier->durability + 1.0f);
    carrier->DeliverMessage(DamageInfo::kMessage, &kill);
    ASSERT_TRUE(carrier->IsCrash(&UfoCarrier::StateCrashStart)) << "it tips over";
    const float high = carrier->GetPosition().y;
    ASSERT_TRUE(StepUntil([&] { return carrier->IsCrash(&UfoCarrier::StateFalling); }, 320)) << "after 5 s";
    EXPECT_LT(carrier->GetPosition().y, high) << "it sinks as it tips";
    ASSERT_TRUE(StepUntil([&] { return carrier->IsCrash(&UfoCarrier::StateImpact); }, 3700)) << "it hits the ground";
    EXPECT_LT(carrier->GetPosition().y, high - 10.0f) << "it came down";
    EXPECT_EQ(carrier->flightMode, UfoCarrier::kCrashed);
    ASSERT_TRUE(RunUntil([&] { return !kept.Lock(); }, 260)) << "gone 4 s after the blast";
}

}  // namespace carrier_program_test
