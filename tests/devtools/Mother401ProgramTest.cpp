// The program on its sample data with "bat/mother401.bat", headless on the
// null GPU backend: mothership 401 lays out its grid of hexagonal plates
// 300 units up over the sample map, brings them down in a wave from the
// centre and starts its slow turn; its two hatch plates open and drop giant
// ants and the final generator glows while it releases its own. A shot on
// the core's weak point kills it: the plates burst in a wave, the core
// explodes down its length and the mothership is gone. The batch arms the grid: the big cannon pours its beam down, the final cannon
// throws lightning or its huge shot, and the weak panel beside the core,
// killed, bursts every plate round it, the core too.
#include <gtest/gtest.h>

#include "DragonProgramRig.h"
#include "framework/debug/DebugSystem.h"
#include "game/enemies/insects/GiantAnt.h"
#include "game/bullets/BeamBullet01.h"
#include "game/enemies/motherships/UfoMother401.h"
#include "game/enemies/motherships/UfoMother401_BigCannon01.h"
#include "game/enemies/motherships/UfoMother401_FinalCannon01.h"
#include "game/enemies/motherships/UfoMother401_WeakPanel.h"
#include "game/enemies/motherships/UfoMother401_Core.h"
#include "game/enemies/motherships/UfoMother401_Generator.h"
#include "game/enemies/motherships/UfoMother401_GunBattery.h"
#include "game/enemies/motherships/UfoMother401_Panel01.h"
#include "game/soldiers/AssultSoldier.h"
#include "tests/game/enemies/walkers/WalkerHits.h"

namespace mother401_program_test {

using Mother = UfoMother401;

class Mother401ProgramTest : public dragonprogram::DragonProgramRig {
protected:
    const char* Batch() const override { return "mother401.bat"; }
};

TEST_F(Mother401ProgramTest, PlatesComeDownIntoATurningGridTheHatchesDropAntsAndTheCoreKillsIt) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    Frames(*m_app, 5, 2);
    Mother* mother = TheOne<Mother>(*scene);
    ASSERT_NE(mother, nullptr);
    ASSERT_NE(TheOne<AssultSoldier>(*scene), nullptr) << "the batch's Vuduvi";
    EXPECT_NEAR(mother->GetPosition().y, 300.0f, 1.0f);
    ASSERT_EQ(mother->Slots().size(), 14u) << "rows of 5, 4 and 5";
    ASSERT_EQ(mother->Generators().size(), 3u) << "two hatches and the final generator";
    auto* core = dynamic_cast<UfoMother401_Core*>(mother->Core());
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(mother->rotate, 1);
    // Every plate comes down from the sky into its cell.
    ASSERT_TRUE(RunUntil([&] {
        for (size_t i = 0; i < mother->Slots().size(); ++i)
            if (!mother->Panel(i) || !mother->Panel(i)->docked) return false;
        return true;
    }, 600)) << "the wave docked every plate";
    EXPECT_NEAR(core->GetPosition().y, 300.0f, 1.0f);
    EXPECT_GT(mother->rotationSpeed, 0.0f) << "turning overhead";
    // The hatch plate with the console's setting opens and drops ants.
    auto* hatch = dynamic_cast<UfoMother401_Generator*>(mother->Panel(mother->Generators()[0]));
    ASSERT_NE(hatch, nullptr);
    EXPECT_EQ(hatch->settingsTaken, 1);
    ASSERT_TRUE(RunUntil([&] { return !programgl::LiveOf<GiantAnt>(*scene).empty(); }, 300)) << "ants dropped";
    // The final generator glows while it pours out its own wave.
    auto* final = dynamic_cast<UfoMother401_FinalGenerator*>(mother->Panel(mother->Generators()[1]));
    ASSERT_NE(final, nullptr);
    EXPECT_EQ(final->settingsTaken, 1);
    ASSERT_TRUE(RunUntil([&] { return final->IsGlowing(); }, 600)) << "its wave began";
    ASSERT_TRUE(RunUntil([&] { return final->Glow()->GetCore().RingCount() > 0; }, 10)) << "sparks are out";
    ASSERT_TRUE(RunUntil([&] { return final->generator.spawnTotal > 0; }, 200)) << "it released ants";

    // A typed line acts on the current object, the mothership: arming changes no grid.
    ASSERT_TRUE(Type(u"object_action 2"));
    EXPECT_EQ(mother->armedFlag, 1);

    // A shot off the weak point does nothing; one on it kills the core.
    const float full = core->durability;
    DamageInfo plate = walkertest::HitOnBody(core->Ragdoll(), u"plate", 100.0f);
    core->DeliverMessage(DamageInfo::kMessage, &plate);
    EXPECT_FLOAT_EQ(core->durability, full);
    DamageInfo kill = walkertest::HitOnBody(core->Ragdoll(), u"weakpoint", full);
    EXPECT_NEAR(kill.position.y, 300.0f - 22.0f, 2.0f) << "the red block under the core's plate";
    core->DeliverMessage(DamageInfo::kMessage, &kill);
    ASSERT_TRUE(RunUntil([&] { return mother->IsState(&Mother::StateDying); }, 5));
    ASSERT_TRUE(RunUntil([&] { return programgl::LiveOf<Mother>(*scene).empty(); }, 1200)) << "gone after the core";
    EXPECT_TRUE(programgl::LiveOf<UfoMother401_Core>(*scene).empty());
}

// The corner plates carry turrets; once the mothership is armed they turn
// to the Vuduvi below and fire at it. The same program then arms the big
// and final cannons and kills the weak panel.
TEST_F(Mother401ProgramTest, ArmedTurretsFireAtTheVuduviTheCannonsFireDownAndTheWeakPanelBurstsTheCoreAndItsNeighbours) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    Frames(*m_app, 5, 2);
    Mother* mother = TheOne<Mother>(*scene);
    AssultSoldier* vuduvi = TheOne<AssultSoldier>(*scene);
    ASSERT_TRUE(mother && vuduvi);
    EXPECT_EQ(mother->armedFlag, 1) << "the batch's object_action 2";
    ASSERT_TRUE(RunUntil([&] {
        for (size_t i = 0; i < mother->Slots().size(); ++i)
            if (!mother->Panel(i) || !mother->Panel(i)->docked) return false;
        return true;
    }, 600));
    const auto batteries = programgl::LiveOf<UfoMother401_GunBatteryBase>(*scene);
    ASSERT_GE(batteries.size(), 4u) << "four battery plates of three mounts";
    for (UfoMother401_GunBatteryBase* battery : batteries) {
        auto* plate = dynamic_cast<UfoMother401_Panel01*>(battery->GetCarrier());
        ASSERT_NE(plate, nullptr) << "each turret rides its plate";
        EXPECT_TRUE(battery->HasModel()) << "drawn, with its muzzle";
        EXPECT_NEAR(battery->GetPosition().y, 300.0f - 11.0f, 1.0f) << "under the plate's rim";
        EXPECT_EQ(plate->GetTeam(), kNoTeam);
        EXPECT_NE(battery->GetTeam(), kNoTeam) << "the turrets are the enemies";
    }

    ASSERT_TRUE(Type(u"object_action 2"));
    EXPECT_EQ(mother->armedFlag, 1);
    UfoMother401_GunBatteryBase* shooter = nullptr;
    ASSERT_TRUE(RunUntil([&] {
        for (UfoMother401_GunBatteryBase* battery : programgl::LiveOf<UfoMother401_GunBatteryBase>(*scene))
            if (battery->bulletsFired > 0 && battery->GetLiveTarget() == vuduvi) shooter = battery;
        return shooter != nullptr;
    }, 900)) << "an armed turret fired at the Vuduvi";
    EXPECT_EQ(shooter->BulletRecord().m_team, shooter->GetTeam());
    EXPECT_NE(shooter->BulletFactory(), nullptr) << "with a bullet class the program has";

    UfoMother401_BigCannon01* big = nullptr;
    UfoMother401_FinalCannon01* final = nullptr;
    UfoMother401_WeakPanel* weak = nullptr;
    for (size_t i = 0; i < mother->Slots().size(); ++i) {
        if (auto* p = dynamic_cast<UfoMother401_BigCannon01*>(mother->Panel(i))) big = p;
        if (auto* p = dynamic_cast<UfoMother401_FinalCannon01*>(mother->Panel(i))) final = p;
        if (auto* p = dynamic_cast<UfoMother401_WeakPanel*>(mother->Panel(i))) weak = p;
    }
    ASSERT_TRUE(big && final && weak);
    ASSERT_TRUE(RunUntil([&] { return big->docked && final->docked && weak->docked; }, 600));
    EXPECT_TRUE(big->armed && final->armed);

    // Their waits cut short (up to 30 s and 10 s): the hatch opens, the
    // muzzle glows for 5 s and the beam pours straight down.
    big->countdown = 1;
    final->countdown = 1;
    // The turrets' lasers are beams too: only the cannon's own count here.
    const auto cannonBeams = [&] {
        std::vector<BeamBullet01*> own;
        for (BeamBullet01* beam : programgl::LiveOf<BeamBullet01>(*scene))
            if (beam->GetOwner().Lock().Get() == big) own.push_back(beam);
        return own;
    };
    ASSERT_TRUE(RunUntil([&] { return !cannonBeams().empty(); }, 200)) << "the beam";
    EXPECT_TRUE(big->muzzle.IsGlowing());
    for (BeamBullet01* beam : cannonBeams()) {
        EXPECT_LT(beam->GetWorld().GetRow(3).y, big->GetPosition().y);
        EXPECT_NEAR(beam->GetWorld().GetRow(3).x, big->GetPosition().x, 5.0f) << "straight down";
    }
    EXPECT_EQ(final->GetLiveTarget(), vuduvi) << "its lightning's target: the Vuduvi";
    ASSERT_TRUE(RunUntil([&] { return final->genocideShots + final->bolts > 0; }, 200)) << "the final cannon fires";
    EXPECT_EQ(final->bulletsMade, final->genocideShots + final->bolts);

    // The weak panel killed on its block: its neighbours burst, the core among them.
    auto* core = mother->Core();
    ASSERT_NE(core, nullptr);
    DamageInfo kill = walkertest::HitOnBody(weak->Ragdoll(), u"weakpoint", weak->durability);
    weak->DeliverMessage(DamageInfo::kMessage, &kill);
    EXPECT_EQ(weak->chains, 1);
    EXPECT_TRUE(core->releasedOrDestroyed) << "beside it";
    EXPECT_FALSE(big->releasedOrDestroyed) << "far off in the corner";
    ASSERT_TRUE(RunUntil([&] { return mother->IsState(&Mother::StateDying); }, 5));
}

}  // namespace mother401_program_test
