// The program on its sample data with the small saucers, headless on the
// null GPU backend. "bat/ufo.bat": three saucers 60 units ahead of the
// Vuduvi and 20 up close in and fire red volleys that hurt him; one shot
// down flashes, tumbles and is gone three seconds later. "bat/saucers.bat"
// plays mission S07: six saucers around "G1", two strafing saucers around
// "G2", a carrier 301 on its loop dropping more and a carrier 401 warping in;
// cleared once all are down. "bat/ufo10.bat": three strafing saucers circle
// the Vuduvi and make strafing runs at him firing single shots; his rifle's
// bullets bring one down, it burns and bursts.
#include <gtest/gtest.h>

#include "DragonProgramRig.h"
#include "MissionProgramRig.h"
#include "game/enemies/flyers/carrier/UfoCarrier301.h"
#include "game/enemies/flyers/carrier/UfoCarrier401.h"
#include "game/enemies/flyers/saucer/UfoSmall301.h"
#include "game/enemies/flyers/saucer401/UfoSmall401.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "tests/game/enemies/flyers/FlyerHits.h"
#include "tools/sampledata/MissionS07Data.h"
#include "tools/sampledata/UfoSmallData.h"

namespace saucer_program_test {

using programgl::LiveOf;
using tpk::mt::Vector;

using flyertest::ShootDown;

class UfoProgramTest : public dragonprogram::DragonProgramRig {
protected:
    const char* Batch() const override { return "ufo.bat"; }
};

TEST_F(UfoProgramTest, ThreeSaucersCloseInFireRedVolleysThatHurtTheVuduviAndOneShotDownGoes) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    Frames(*m_app, 5, 2);
    AssultSoldier* soldier = TheOne<AssultSoldier>(*scene);
    ASSERT_NE(soldier, nullptr) << "the batch's Vuduvi";
    const std::vector<UfoSmall301*> saucers = LiveOf<UfoSmall301>(*scene);
    ASSERT_EQ(saucers.size(), 3u);
    for (UfoSmall301* ufo : saucers) {
        EXPECT_TRUE(ufo->IsUsable());
        EXPECT_EQ(ufo->groups[0].muzzles.size() + ufo->groups[1].muzzles.size(), 5u);
        EXPECT_NE(ufo->bulletFactory, nullptr);
        EXPECT_GT(ufo->bulletRecord.m_color.x, 4.0f * ufo->bulletRecord.m_color.y) << "red bullets";
        EXPECT_GT(ufo->GetPosition().y, 10.0f) << "in the air";
    }
    auto fired = [&] {
        int made = 0;
        for (UfoSmall301* ufo : LiveOf<UfoSmall301>(*scene)) made += ufo->bulletsMade;
        return made;
    };
    ASSERT_TRUE(RunUntil([&] { return fired() > 0; }, 800)) << "a volley within the fire timer and the aim";
    EXPECT_EQ(fired() % 5, 0) << "five muzzles a salvo";
    const float full = soldier->durability;
    EXPECT_TRUE(RunUntil([&] { return soldier->durability < full; }, 2000)) << "the volleys hurt him";

    UfoSmall301* first = LiveOf<UfoSmall301>(*scene)[0];
    const tpk::ut::WeakPtr<xgs::game::SceneObject> kept(first->LockSelf());
    ShootDown(*first);
    ASSERT_TRUE(first->IsBodyState(&UfoSmall301::StateCrash));
    EXPECT_EQ(first->explosions, 1);
    EXPECT_GT(first->Lights().Colour().x, 100.0f) << "it flashes white";
    ASSERT_TRUE(RunUntil([&] { return !kept.Lock(); }, 200)) << "gone after three seconds";
    EXPECT_EQ(LiveOf<UfoSmall301>(*scene).size(), 2u);
}

class SaucerMissionProgramTest : public mission_program_test::MissionProgramTest {
protected:
    const char* Batch() const override { return "saucers.bat"; }
};

TEST_F(SaucerMissionProgramTest, SixSaucersAroundG1TwoCarriersAndShootingThemAllDownClearsTheMission) {
    MissionRun run(Options());
    testsupport::TraceCapture& trace = run.trace;
    testsupport::ProbedApplication& app = run.app;
    ASSERT_TRUE(run.Started());
    xgs::game::System* scene = run.scene;
    // The six of the group appear round G1; the carrier's drops leave far from it.
    auto aroundG1 = [&] {
        std::vector<UfoSmall301*> near;
        for (UfoSmall301* ufo : LiveOf<UfoSmall301>(*scene)) {
            const Vector at = ufo->GetPosition();
            if (std::hypot(at.x - sampledata::kS07GroupPoint[0], at.z - sampledata::kS07GroupPoint[2]) <=
                sampledata::kS07SaucerSpread + 5.0f)
                near.push_back(ufo);
        }
        return near;
    };
    for (int i = 0; i < 300 && aroundG1().size() < static_cast<size_t>(sampledata::kS07SaucerCount); ++i) Frames(app, 1, 3);
    EXPECT_TRUE(trace.Contains("app:/Mission/S07/mission.bvm:")) << "the batch starts S07";
    ASSERT_EQ(LiveOf<AssultSoldier>(*scene).size(), 1u);
    ASSERT_EQ(aroundG1().size(), static_cast<size_t>(sampledata::kS07SaucerCount));
    for (UfoSmall301* ufo : aroundG1()) EXPECT_EQ(ufo->GetTeam(), 1);

    // The two strafing saucers round G2.
    const auto strafers = LiveOf<UfoSmall401>(*scene);
    ASSERT_EQ(strafers.size(), static_cast<size_t>(sampledata::kS07StraferCount));
    for (UfoSmall401* ufo : strafers) {
        const Vector at = ufo->GetPosition();
        EXPECT_LE(std::hypot(at.x - sampledata::kS07StraferPoint[0], at.z - sampledata::kS07StraferPoint[2]),
                  sampledata::kS07StraferSpread + 5.0f)
            << "around G2";
        EXPECT_EQ(ufo->GetTeam(), 1);
    }

    // The carriers: the 301 on its route drops saucers, the 401 warps in spinning.
    ASSERT_EQ(LiveOf<UfoCarrier301>(*scene).size(), 1u);
    ASSERT_EQ(LiveOf<UfoCarrier401>(*scene).size(), 1u);
    UfoCarrier301* carrier = LiveOf<UfoCarrier301>(*scene)[0];
    UfoCarrier401* warping = LiveOf<UfoCarrier401>(*scene)[0];
    EXPECT_TRUE(carrier->GetRouteExplorer()) << "it cruises R1";
    EXPECT_TRUE(warping->IsVariant(&UfoCarrier401::StateWarpIn));
    EXPECT_LT(warping->warpScale, 1.0f);
    for (int i = 0; i < 400 && warping->warpScale < 0.2f; ++i) Frames(app, 1, 3);
    EXPECT_GT(warping->warpScale, 0.0f) << "it grows after 4 s";
    EXPECT_GT(carrier->generator.spawnTotal, 0) << "the hatch opened and saucers left";
    const float startZ = sampledata::kS07Carrier301Point[2];
    EXPECT_GT(std::fabs(carrier->GetPosition().z - startZ) + std::fabs(carrier->GetPosition().x), 1.0f) << "it moved";

    // Down with everything: both carriers by the kill message, every small
    // saucer shot; the strafing saucers last, so the mission must wait for them.
    for (UfoCarrier* c : {static_cast<UfoCarrier*>(carrier), static_cast<UfoCarrier*>(warping)})
        c->DeliverMessage(UfoCarrier::kKillMessage, nullptr);
    bool cleared = false;
    bool strafersDown = false;
    for (int round = 0; round < 40 && !cleared; ++round) {
        for (UfoSmall301* ufo : LiveOf<UfoSmall301>(*scene))
            if (ufo->durability > 0.0f) ShootDown(*ufo);
        if (round == 8) {
            EXPECT_FALSE(trace.Contains("MissionScript::Event(Clear)")) << "the strafing saucers still fly";
            for (UfoSmall401* ufo : LiveOf<UfoSmall401>(*scene))
                if (ufo->durability > 0.0f) ShootDown(*ufo);
            strafersDown = true;
        }
        // Frames only: the clear follows the game's steps, so a round that
        // does not clear need not wait out the rig's wall-clock grace.
        Frames(app, 120, 3);
        cleared = trace.Contains("MissionScript::Event(Clear)");
    }
    if (!cleared) cleared = FramesUntil(app, trace, "MissionScript::Event(Clear)", 120);
    EXPECT_TRUE(strafersDown) << "the strafing saucers were still flying until the test shot them";
    EXPECT_TRUE(cleared) << "clear once the carriers and the saucers are down";
    EXPECT_FALSE(trace.Contains("MissionScript::CallNative(")) << "every native of the mission is built";
}

class StraferProgramTest : public dragonprogram::DragonProgramRig {
protected:
    const char* Batch() const override { return "ufo10.bat"; }
    // One of the Vuduvi's rifle bullets from 12 units short of the saucer, at it.
    bool Shoot(xgs::game::System& scene, WeaponBase& rifle, UfoSmall401& ufo, const Vector& from) {
        Vector d = tpk::mt::Vec3Sub(ufo.GetPosition(), from);
        tpk::mt::Vec3SetLength(d, 12.0f);
        const Vector start = tpk::mt::Vec3Sub(ufo.GetPosition(), d);
        tpk::mt::Matrix shot;
        Vector unit = d;
        tpk::mt::Vec3Normalize(unit);
        tpk::mt::Matrix::FromDirection(shot, unit);
        shot.SetRow(3, {start.x, start.y, start.z, 1.0f});
        return scene.CreateSceneObject(&shot, rifle.GetBulletClass(), rifle.bulletRecord) != nullptr;
    }
};

TEST_F(StraferProgramTest, ThreeSaucersStrafeTheVuduviWithSingleShotsAndOneShotDownBurnsAndBursts) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    Frames(*m_app, 5, 2);
    AssultSoldier* soldier = TheOne<AssultSoldier>(*scene);
    ASSERT_NE(soldier, nullptr) << "the batch's Vuduvi";
    const std::vector<UfoSmall401*> saucers = LiveOf<UfoSmall401>(*scene);
    ASSERT_EQ(saucers.size(), static_cast<size_t>(sampledata::kUfo10BatchCount));
    for (UfoSmall401* ufo : saucers) {
        EXPECT_TRUE(ufo->IsUsable());
        EXPECT_TRUE(ufo->hasMuzzle) << "the turret's muzzle";
        EXPECT_NE(ufo->bulletFactory, nullptr);
        EXPECT_GT(ufo->GetPosition().y, 10.0f) << "in the air";
    }
    ASSERT_TRUE(RunUntil([&] {
        for (UfoSmall401* ufo : LiveOf<UfoSmall401>(*scene))
            if (ufo->IsAction(&UfoSmall401::ActionCircle)) return true;
        return false;
    }, 300)) << "they meet him and circle";
    // A strafing run: it comes at him, fires single shots and flies on past.
    UfoSmall401* diver = nullptr;
    ASSERT_TRUE(RunUntil([&] {
        for (UfoSmall401* ufo : LiveOf<UfoSmall401>(*scene))
            if (ufo->IsAction(&UfoSmall401::ActionAttack) && ufo->bulletsMade > 0) diver = ufo;
        return diver != nullptr;
    }, 1500)) << "an attack run with shots";
    const int made = diver->bulletsMade;
    EXPECT_EQ(diver->shots, made) << "one bullet a shot";
    EXPECT_EQ(diver->sePlayed[UfoSmall401::kSeShot], made);
    ASSERT_TRUE(RunUntil([&] { return !diver->IsAction(&UfoSmall401::ActionAttack); }, 200)) << "the run ends";
    EXPECT_TRUE(diver->IsAction(&UfoSmall401::ActionCircle)) << "back to circling";
    EXPECT_GT(diver->bulletsMade, made);

    // The Vuduvi's rifle brings one down.
    ASSERT_FALSE(soldier->GetWeapons().empty());
    WeaponBase* rifle = soldier->GetWeapons()[0];
    ASSERT_NE(rifle->GetBulletClass(), nullptr);
    UfoSmall401* target = LiveOf<UfoSmall401>(*scene)[0];
    const tpk::ut::WeakPtr<xgs::game::SceneObject> kept(target->LockSelf());
    for (int shot = 0; shot < 400 && !target->IsDead(); ++shot) {
        ASSERT_TRUE(Shoot(*scene, *rifle, *target, soldier->GetPosition()));
        Frames(*m_app, 1, 1);
    }
    ASSERT_TRUE(target->IsDead()) << "his bullets wear it down";
    EXPECT_LE(target->durability, 0.0f);
    EXPECT_EQ(target->explosions, 1) << "the first blast where it was hit";
    ASSERT_TRUE(target->IsBodyState(&UfoSmall401::StateBurning));
    EXPECT_GT(target->Model().Nodes().nodes.size(), 0u);
    ASSERT_TRUE(StepUntil([&] { return target->flames >= 3; }, 60)) << "it burns";
    ASSERT_TRUE(StepUntil([&] { return target->IsBodyState(&UfoSmall401::StateExplode); }, 400)) << "then bursts";
    EXPECT_EQ(target->explosions, 2);
    ASSERT_TRUE(RunUntil([&] { return !kept.Lock(); }, 300)) << "the wreck is gone ten seconds later";
    EXPECT_EQ(LiveOf<UfoSmall401>(*scene).size(), static_cast<size_t>(sampledata::kUfo10BatchCount) - 1);
}

}  // namespace saucer_program_test
