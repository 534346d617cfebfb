// The program on its sample data with "bat/alien_tank_pad.bat", headless on the
// null GPU backend: the four-legged tank on the sample map, 80 units ahead
// of the Vuduvi, under scripted pad 1. Its stick pushed forward walks it ahead
// on its clip's root motion, the legs finding the map's ground, each
// footfall shaking the view; shots on a barrier plate only flash it; its
// rear flap opens to release the giant ants its generator holds, and only
// then its core takes damage; killed, it goes down and stays.
#include <gtest/gtest.h>

#include <algorithm>

#include "DragonProgramRig.h"
#include "game/enemies/insects/GiantAnt.h"
#include "game/enemies/walkers/alien4leg/Alien4LegTank.h"
#include "game/enemies/walkers/alien4leg/Alien4LegTank_Bit.h"
#include "game/enemies/walkers/alien4leg/Alien4LegTank_Cannon.h"
#include "game/enemies/walkers/alien4leg/Alien4LegTank_Gatling.h"
#include "game/objects/cameras/GameCameraBase.h"
#include "game/soldiers/AssultSoldier.h"
#include "tests/game/enemies/walkers/alien4leg/Alien4LegTankHits.h"
#include "tools/sampledata/Alien4LegTankData.h"

namespace alien4leg_tank_program_test {

using alien4legtest::HitOn;
using programgl::LiveOf;
using Tank = Alien4LegTank;

class Alien4LegTankProgramTest : public dragonprogram::DragonProgramRig {
protected:
    const char* Batch() const override { return "alien_tank_pad.bat"; }
    void InstallLayers() override { m_pads.Connect(1, true); }
    // Pad 1's left stick (y up positive).
    void Stick(int16_t x, int16_t y) {
        pal::pad::State state{};
        state.thumbLX = x;
        state.thumbLY = y;
        m_pads.Set(1, state);
    }
};

TEST_F(Alien4LegTankProgramTest, PadOneWalksTheTankItsFlapReleasesAntsAndOnlyThenItsCoreIsHurt) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    Stick(0, 0);
    Frames(*m_app, 5, 2);
    Tank* tank = TheOne<Tank>(*scene);
    ASSERT_NE(tank, nullptr);
    ASSERT_NE(TheOne<AssultSoldier>(*scene), nullptr) << "the batch's Vuduvi";
    EXPECT_EQ(tank->playerIndex, 1) << "pad 1 drives it";
    EXPECT_EQ(tank->GetTeam(), 1);
    EXPECT_EQ(tank->legHits, 4) << "every leg finds the map's ground";
    auto* camera = dynamic_cast<GameCameraBase*>(scene->GetView(0).LockActive().Get());
    ASSERT_NE(camera, nullptr);

    // Pushed forward, the stick walks it ahead: towards the Vuduvi (it faces -z).
    const float startZ = tank->GetPosition().z;
    Stick(0, 32767);
    ASSERT_TRUE(StepUntil([&] { return tank->IsWalkState(&Tank::State_Walk); }, 10));
    Stick(0, 0);
    float shaken = 0.0f;
    ASSERT_TRUE(StepUntil(
        [&] {
            shaken = std::max(shaken, camera->GetShakeStrength());
            return tank->IsWalkState(&Tank::State_Control);
        },
        200));
    EXPECT_NEAR(startZ - tank->GetPosition().z, sampledata::kTankWalkStride, 1.0f);
    EXPECT_EQ(tank->stomps, 4);
    EXPECT_GT(shaken, 0.0f) << "the footfalls shook the view";

    // The barrier plates swallow hits whatever the hatch does.
    const float full = tank->durability;
    DamageInfo plate = HitOn(tank, u"barrier_l", 100.0f);
    tank->DeliverMessage(DamageInfo::kMessage, &plate);
    EXPECT_FLOAT_EQ(tank->durability, full);
    EXPECT_EQ(tank->barrierHits, 1);

    // The generator's first batch opens the flap; the ants come out behind it.
    ASSERT_TRUE(StepUntil([&] { return tank->IsHatchState(&Tank::Hatch_Open); }, 200));
    ASSERT_TRUE(StepUntil([&] { return !LiveOf<GiantAnt>(*scene).empty(); }, 200)) << "ants released";
    DamageInfo core = HitOn(tank, u"core", 100.0f);
    tank->DeliverMessage(DamageInfo::kMessage, &core);
    EXPECT_FLOAT_EQ(tank->durability, full - 100.0f) << "the open core is hurt";
    ASSERT_TRUE(StepUntil([&] { return tank->IsHatchState(&Tank::Hatch_Closed); }, 600)) << "the flap shuts again";
    DamageInfo shut = HitOn(tank, u"core", 100.0f);
    tank->DeliverMessage(DamageInfo::kMessage, &shut);
    EXPECT_FLOAT_EQ(tank->durability, full - 100.0f);

    // Killed, it goes down and stays as a wreck.
    int32_t command = 6;
    tank->DeliverMessage(GameObjectMessage::MissionCommand, &command);
    EXPECT_TRUE(tank->IsWalkState(&Tank::State_Dead));
    Frames(*m_app, 20, 2);
    EXPECT_EQ(TheOne<Tank>(*scene), tank);
    EXPECT_EQ(tank->deaths, 1);
}

// "bat/alien_tank.bat": the same tank under its AI.
class Alien4LegTankAiProgramTest : public dragonprogram::DragonProgramRig {
protected:
    const char* Batch() const override { return "alien_tank.bat"; }
};

TEST_F(Alien4LegTankAiProgramTest, MeetingTheVuduviTheTankWalksItsPodsAndGatlingFireAndBelowHalfItsMainGunWakes) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    Frames(*m_app, 5, 2);
    Tank* tank = TheOne<Tank>(*scene);
    ASSERT_NE(tank, nullptr);
    EXPECT_EQ(tank->playerIndex, -1) << "no pad: the AI drives it";
    ASSERT_EQ(tank->GetPartCount(), 4);
    auto* pod = dynamic_cast<Alien4LegTank_Bit*>(tank->GetPart(0).Get());
    auto* gatling = dynamic_cast<Alien4LegTank_Gatling*>(tank->GetPart(2).Get());
    auto* gun = dynamic_cast<Alien4LegTank_Cannon*>(tank->GetPart(3).Get());
    ASSERT_NE(pod, nullptr);
    ASSERT_NE(gatling, nullptr);
    ASSERT_NE(gun, nullptr);

    // The Vuduvi 80 units ahead is met at once: the pods and the gatling wake.
    ASSERT_TRUE(RunUntil([&] { return tank->IsAiState(&Tank::Ai_Combat); }, 100));
    EXPECT_TRUE(pod->IsActive());
    EXPECT_TRUE(gatling->IsActive());
    EXPECT_FALSE(gun->IsActive());
    ASSERT_TRUE(RunUntil([&] { return pod->shots >= 3; }, 100)) << "red lasers";
    // The AI walks it: a clip leaves the idle state.
    bool walked = false;
    // The gatling idles 600 to 1199 steps, spins up 600, then fires.
    ASSERT_TRUE(RunUntil(
        [&] {
            walked = walked || !tank->IsWalkState(&Tank::State_Control);
            return gatling->shots >= 2;
        },
        700))
        << "a line of beams";
    EXPECT_TRUE(walked);
    EXPECT_NE(gatling->GetLiveTarget(), nullptr);

    // Shot through its open core below half its strength, the main gun wakes,
    // charges and fires.
    ASSERT_TRUE(RunUntil([&] { return tank->IsHatchState(&Tank::Hatch_Open); }, 400));
    DamageInfo core = HitOn(tank, u"core", tank->durability - tank->maxDurability * 0.45f);
    tank->DeliverMessage(DamageInfo::kMessage, &core);
    ASSERT_LT(tank->durability, tank->maxDurability * 0.5f);
    ASSERT_TRUE(RunUntil([&] { return gun->IsActive(); }, 5));
    ASSERT_TRUE(RunUntil([&] { return gun->shots == 1; }, 70)) << "after its charge";
}

}  // namespace alien4leg_tank_program_test
