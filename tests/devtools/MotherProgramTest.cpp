// The program on its sample data with "bat/mother301.bat", headless on the
// null GPU backend: mothership 301 820 units up over the sample map, ahead
// of the Vuduvi, with its parts. It turns slowly with its lamps red after
// the batch's white flash; the batch opens its big cannon and lets it fire:
// it charges, glowing, and sweeps 62 beams. Lines typed on the console
// switch its lights (object_action 0 off and the turn stopped, 1 a flash,
// 2 the red cruise). While the big cannon lives no shot hurts the ship;
// destroyed, the big cannon falls and is gone, and then shots on the core
// set it burning; killed, it explodes for 10 s, falls until it touches the
// ground and vanishes 2 s later.
#include <gtest/gtest.h>

#include "DragonProgramRig.h"
#include "framework/debug/DebugSystem.h"
#include "game/enemies/motherships/UfoMother301.h"
#include "game/enemies/motherships/UfoMother301_BigCannon.h"
#include "game/soldiers/AssultSoldier.h"
#include "tests/game/enemies/walkers/WalkerHits.h"

namespace mother_program_test {

using Mother = UfoMother301;

class MotherProgramTest : public dragonprogram::DragonProgramRig {
protected:
    const char* Batch() const override { return "mother301.bat"; }
};

TEST_F(MotherProgramTest, TheMothershipTurnsRedLitFlashesOnItsActionsAndKilledFallsAndVanishes) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    Frames(*m_app, 5, 2);
    Mother* mother = TheOne<Mother>(*scene);
    ASSERT_NE(mother, nullptr);
    ASSERT_NE(TheOne<AssultSoldier>(*scene), nullptr) << "the batch's Vuduvi";
    EXPECT_NEAR(mother->GetPosition().y, 820.0f, 1.0f);
    EXPECT_EQ(mother->GetChildCount(), 9) << "hatches, panels, cannons and the big cannon";
    auto* big = dynamic_cast<UfoMother301_BigCannon*>(mother->BigCannon());
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->PartActiveFlag, 1) << "object_action 3";
    EXPECT_EQ(big->PartAutoFireFlag, 1) << "object_action 5";
    EXPECT_EQ(mother->GetTeam(), 1);
    EXPECT_EQ(mother->LightBindingCount(), 2) << "the lamps and the core take its light colour";
    // The batch's flash and cruise: red lamps, still bright from the flash, turning.
    EXPECT_TRUE(mother->IsAction(&Mother::ActionCruise));
    EXPECT_FLOAT_EQ(mother->targetLightColour.x, 2.0f);
    EXPECT_FLOAT_EQ(mother->targetLightColour.y, 0.0f);
    EXPECT_GT(mother->lightColour.y, 5.0f) << "the white flash fades";
    const float yaw = mother->yaw;
    Frames(*m_app, 10, 2);
    EXPECT_NEAR(mother->yaw - yaw, 20 * 0.0003f, 2e-4f) << "a slow turn";
    EXPECT_TRUE(RunUntil([&] { return mother->IsHull(&Mother::HullOpen); }, 100)) << "the hull opens round the big cannon";

    // Typed lines act on the current object: the mothership.
    ASSERT_TRUE(Type(u"object_action 0"));
    EXPECT_TRUE(mother->IsAction(&Mother::ActionLightsOff));
    EXPECT_FLOAT_EQ(mother->lightColour.x, 0.0f);
    EXPECT_FLOAT_EQ(mother->yawRate, 0.0f);
    ASSERT_TRUE(Type(u"object_action 1"));
    EXPECT_FLOAT_EQ(mother->lightColour.x, 10.0f);
    ASSERT_TRUE(Type(u"object_action 2"));
    EXPECT_FLOAT_EQ(mother->targetYawRate, 0.0003f);

    // The big cannon charges for 20 s, its glow rising, and sweeps its beams.
    ASSERT_TRUE(RunUntil([&] { return big->IsAction(&UfoMother301_BigCannon::ActionCharge); }, 100));
    ASSERT_TRUE(RunUntil([&] { return big->ActionSteps() > 1150; }, 420));
    EXPECT_GT(big->lightColour.x, 10.5f) << "the glow rises toward 12";
    ASSERT_TRUE(RunUntil([&] { return big->shots >= 62; }, 200)) << "the sweep";
    EXPECT_EQ(big->blastShots, 8);

    // While it lives nothing hurts the ship.
    const float full = mother->durability;
    for (const char16_t* body : {u"hull", u"weakpoint"}) {
        DamageInfo shield = walkertest::HitOnBody(mother->Ragdoll(), body, 100.0f);
        mother->DeliverMessage(DamageInfo::kMessage, &shield);
        EXPECT_FLOAT_EQ(mother->durability, full);
    }
    // Destroyed, the big cannon smokes, falls and is gone.
    const tpk::ut::WeakPtr<xgs::game::SceneObject> kept(big->LockSelf());
    DamageInfo blow = walkertest::HitOnBody(big->Ragdoll(), u"seg1", big->durability + 1.0f);
    big->DeliverMessage(DamageInfo::kMessage, &blow);
    ASSERT_TRUE(big->IsAction(&UfoMother301_BigCannon::ActionDestroyed));
    ASSERT_TRUE(RunUntil([&] { return !kept.Lock(); }, 260)) << "removed after its fall";
    EXPECT_EQ(mother->BigCannon(), nullptr);

    // Now a shot on the hull does nothing; one on the core sets it burning.
    DamageInfo hull = walkertest::HitOnBody(mother->Ragdoll(), u"hull", 100.0f);
    mother->DeliverMessage(DamageInfo::kMessage, &hull);
    EXPECT_FLOAT_EQ(mother->durability, full);
    DamageInfo core = walkertest::HitOnBody(mother->Ragdoll(), u"weakpoint", 100.0f);
    mother->DeliverMessage(DamageInfo::kMessage, &core);
    EXPECT_FLOAT_EQ(mother->durability, full - 100.0f);
    EXPECT_EQ(mother->weakpointCountdown, 64);
    EXPECT_TRUE(RunUntil([&] { return mother->fireBursts == 8; }, 40));

    // Killed: ten seconds of blasts, the fall, the crash, gone.
    DamageInfo kill = walkertest::HitOnBody(mother->Ragdoll(), u"weakpoint", full);
    mother->DeliverMessage(DamageInfo::kMessage, &kill);
    ASSERT_TRUE(mother->IsAction(&Mother::ActionDying));
    ASSERT_TRUE(RunUntil([&] { return mother->IsAction(&Mother::ActionFalling); }, 220));
    EXPECT_GE(mother->explosions, 10);
    const float top = mother->GetPosition().y;
    ASSERT_TRUE(RunUntil([&] { return mother->IsAction(&Mother::ActionCrashed); }, 1300));
    EXPECT_LT(mother->GetPosition().y, top) << "it fell";
    ASSERT_TRUE(RunUntil([&] { return programgl::LiveOf<Mother>(*scene).empty(); }, 60)) << "vanished";
}

}  // namespace mother_program_test
