// The program on its sample data with the weapons batch, headless on the
// null GPU backend, two players on scripted pads 0 and 1. Player 0's
// gatling spins its barrels up, whirring, and only then fires a full-spin
// burst; his second slot holds the hand grenade, whose held arc the player camera
// draws, and the release throws it. Player 1's pile banker sets and strikes
// (recoiling), and his second slot holds the blade, whose held trigger cuts the
// three-step combo. Nothing names a sound, class or clip the data lacks.
#include <gtest/gtest.h>

#include "AimRig.h"
#include "ProgramGlRig.h"
#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/animation/CASController.h"
#include "game/bullets/GrenadeBullet01.h"
#include "game/objects/cameras/CharacterGhostCamera.h"
#include "game/soldiers/AssultSoldier.h"
#include "game/soldiers/weapons/Weapon_Gatling.h"
#include "game/soldiers/weapons/Weapon_PileBanker.h"
#include "game/soldiers/weapons/Weapon_Swing.h"
#include "game/soldiers/weapons/Weapon_Throw.h"
#include "platform/pad/Pad.h"
#include "tools/sampledata/WeaponKindsData.h"

namespace weapon_kinds_program_test {

using programgl::LiveOf;

class WeaponKindsProgramTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "weapons.bat"; }
    unsigned Layers() const override { return kPlayerGame | kPad | kCapturedSound | kSoundPresets; }
    void InstallLayers() override { m_pads.Connect(1, true); }
    void Hold(uint32_t pad, uint16_t buttons, uint8_t right = 0) {
        pal::pad::State state{};
        state.buttons = buttons;
        state.rightTrigger = right;
        m_pads.Set(pad, state);
    }
    // The soldier whose first weapon is a T.
    template <typename T>
    static AssultSoldier* Carrying(const std::vector<AssultSoldier*>& soldiers) {
        for (AssultSoldier* s : soldiers)
            if (!s->GetWeapons().empty() && dynamic_cast<T*>(s->GetWeapons()[0])) return s;
        return nullptr;
    }
    // The second slot, then frames until set 0 holds `weapon`, ready.
    bool BringUp(testsupport::ProbedApplication& app, AssultSoldier* soldier, WeaponBase* weapon) {
        soldier->SelectWeaponSlot(1);
        for (int frame = 0; frame < 40; ++frame) {
            Frames(app, 1);
            if (soldier->GetWeaponSets()[0].current == weapon &&
                soldier->GetWeaponSets()[0].agent.IsRunning(&SoldierBase::WeaponSet::Ready))
                return true;
        }
        return false;
    }
};

TEST_F(WeaponKindsProgramTest, TheGatlingSpinsUpTheGrenadeArcsTheBankerStrikesAndTheBladeCuts) {
    testsupport::TraceCapture trace;
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    testsupport::ProbedApplication& app = *m_app;
    Frames(app, 20);
    const std::vector<AssultSoldier*> soldiers = LiveOf<AssultSoldier>(*scene);
    ASSERT_EQ(soldiers.size(), 2u);
    AssultSoldier* gunner = Carrying<Weapon_Gatling>(soldiers);
    AssultSoldier* striker = Carrying<Weapon_PileBanker>(soldiers);
    ASSERT_NE(gunner, nullptr);
    ASSERT_NE(striker, nullptr);
    ASSERT_GE(gunner->GetWeapons().size(), 2u);
    ASSERT_GE(striker->GetWeapons().size(), 2u);
    auto* gatling = dynamic_cast<Weapon_Gatling*>(gunner->GetWeapons()[0]);
    auto* grenade = dynamic_cast<Weapon_Throw*>(gunner->GetWeapons()[1]);
    auto* banker = dynamic_cast<Weapon_PileBanker*>(striker->GetWeapons()[0]);
    auto* blade = dynamic_cast<Weapon_Swing*>(striker->GetWeapons()[1]);
    ASSERT_TRUE(gatling && grenade && banker && blade);
    const uint32_t gunnerPad = gunner->GetPlayerIndex() == 0 ? 0u : 1u;
    const uint32_t strikerPad = 1u - gunnerPad;

    // The gatling: the barrel layer turns faster as the counter winds up,
    // the whir plays, and the first round leaves only at full spin.
    ASSERT_GE(gatling->GetBarrelLayer(), 0) << "the sample gatling's model has its barrel layer";
    const int32_t rounds = gatling->ammo;
    Hold(gunnerPad, 0, 255);
    int32_t firstShotCounter = -1;
    float slowest = 1e9f, fastest = 0.0f;
    bool whirred = false;
    for (int frame = 0; frame < 60; ++frame) {
        Frames(app, 1);
        const auto* layer = gatling->GetModel()->Controller().GetLayer(gatling->GetBarrelLayer());
        ASSERT_NE(layer, nullptr);
        if (gatling->spinCounter > 0) slowest = std::min(slowest, layer->speed);
        fastest = std::max(fastest, layer->speed);
        whirred = whirred || (gatling->GetSpinPlayback() && gatling->GetSpinPlayback()->IsPlaying());
        if (firstShotCounter < 0 && gatling->ammo < rounds) firstShotCounter = gatling->spinCounter;
    }
    EXPECT_EQ(firstShotCounter, sampledata::kGatlingSpinUp) << "no round before full spin";
    EXPECT_LT(gatling->ammo, rounds - 10) << "a full-spin burst";
    EXPECT_LT(slowest, 1.0f);
    EXPECT_FLOAT_EQ(fastest, 3.0f) << "the barrels roll at full speed at full spin";
    EXPECT_TRUE(whirred) << "the spin sound plays";
    EXPECT_FLOAT_EQ(gunner->speedMultiplier, 0.25f) << "the spinning gatling slows its bearer";
    Hold(gunnerPad, 0);
    Frames(app, 30);
    EXPECT_LT(gatling->spinCounter, sampledata::kGatlingSpinUp) << "released, the barrels run down";

    // The player camera draws the held grenade's arc; the release throws it.
    ASSERT_TRUE(BringUp(app, gunner, grenade));
    Hold(gunnerPad, 0, 255);
    Frames(app, 30);
    ASSERT_TRUE(grenade->IsInState(&Weapon_Throw::Hold));
    EXPECT_GT(grenade->trajectoryPreview, 2);
    auto* camera =
        dynamic_cast<CharacterGhostCamera*>(scene->GetView(static_cast<uint32_t>(gunnerPad)).LockActive().Get());
    ASSERT_NE(camera, nullptr) << "the gunner's following camera";
    EXPECT_TRUE(camera->GetArc().active) << "the following camera draws the throw's arc";
    // The camera took the count in its own pass, a frame's steps earlier.
    EXPECT_GT(camera->GetArc().count, 2);
    EXPECT_NEAR(camera->GetArc().count, grenade->trajectoryPreview, 4) << "the fuse's remaining steps";
    Hold(gunnerPad, 0);
    bool thrown = false;
    for (int frame = 0; frame < 30 && !thrown; ++frame) {
        Frames(app, 1);
        thrown = !LiveOf<GrenadeBullet01>(*scene).empty();
    }
    EXPECT_TRUE(thrown) << "the throw clip's event throws the grenade";

    // The pile banker: set, strike, recoil.
    const int32_t piles = banker->ammo;
    Hold(strikerPad, 0, 255);
    bool set = false, recoiled = false;
    for (int frame = 0; frame < 30; ++frame) {
        Frames(app, 1);
        set = set || banker->IsInState(&Weapon_PileBanker::Set);
        recoiled = recoiled || banker->IsInState(&Weapon_PileBanker::Recoil);
    }
    Hold(strikerPad, 0);
    EXPECT_TRUE(set);
    EXPECT_TRUE(recoiled);
    EXPECT_LT(banker->ammo, piles) << "the banker strikes";
    Frames(app, 30);
    EXPECT_TRUE(banker->IsInState(&Weapon_PileBanker::Idle));

    // The blade: the held trigger chains the three cuts.
    ASSERT_TRUE(BringUp(app, striker, blade));
    const int32_t cuts = blade->ammo;
    Hold(strikerPad, 0, 255);
    for (int frame = 0; frame < 60 && blade->currentStep < 2; ++frame) Frames(app, 1);
    Hold(strikerPad, 0);
    EXPECT_EQ(blade->currentStep, 2) << "a three-step combo";
    for (int frame = 0; frame < 30 && !blade->IsInState(&Weapon_Swing::Idle); ++frame) Frames(app, 1);
    EXPECT_EQ(blade->currentStep, -1) << "the last cut completes the combo";
    EXPECT_EQ(blade->ammo, cuts - 3) << "each cut's event strikes once";
    aimrig::ExpectNothingMissing(trace, {"not found", "no \"barrel\" layer", "no combo step"});
}

}  // namespace weapon_kinds_program_test
