// The program on its sample data with the Dorozo's batch, headless on the
// null GPU backend, with a scripted pad as player 0: the batch picks the
// Dorozo entry of the game data, so player 0 is a Dorozo with its impact
// hammer, shield and heavy cannon. The right shoulder (the hammer's
// secondary) high-jumps it on its back jets, which burn; back on the ground
// the right trigger charges and swings the hammer, the left trigger raises
// the shield and the left shoulder bashes with it; Y brings up the cannon,
// whose secondary dashes it across the grid. With the soldier HUD the
// hammer's panel fills its charge bars, pulsing, and turns them red at the
// third level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ProgramGlRig.h"
#include "game/bullets/ShockWaveBullet01.h"
#include "game/effects/Booster.h"
#include "game/soldiers/HeavyArmor.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "game/soldiers/weapons/Weapon_ImpactHammer.h"
#include "game/soldiers/weapons/Weapon_Shield.h"
#include "platform/pad/Pad.h"
#include "ui/framework/UiStartup.h"
#include "ui/hud/HudPlayer_Weapon.h"

namespace dorozo_program_test {

class DorozoProgramTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "dorozo.bat"; }
    unsigned Layers() const override { return kPlayerGame | kPad; }
    void Hold(uint16_t buttons, uint8_t right = 0, uint8_t left = 0) {
        pal::pad::State state{};
        state.buttons = buttons;
        state.rightTrigger = right;
        state.leftTrigger = left;
        m_pads.Set(0, state);
    }
};

bool Lit(const HeavyArmor& dorozo) {
    for (const HeavyArmor::BoosterRecord& record : dorozo.boosters)
        if (record.booster && record.booster->m_level > 0.01f) return true;
    return false;
}

TEST_F(DorozoProgramTest, TheDorozoHighJumpsStrikesGuardsBashesAndDashes) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    testsupport::ProbedApplication& app = *m_app;
    Frames(app, 20);
    HeavyArmor* dorozo = programgl::OnlyOne<HeavyArmor>(*scene);
    ASSERT_NE(dorozo, nullptr);
    ASSERT_EQ(dorozo->GetWeapons().size(), 3u);
    auto* hammer = dynamic_cast<Weapon_ImpactHammer*>(dorozo->GetWeapons()[0]);
    auto* shield = dynamic_cast<Weapon_Shield*>(dorozo->GetWeapons()[1]);
    ASSERT_NE(hammer, nullptr);
    ASSERT_NE(shield, nullptr);
    EXPECT_EQ(dorozo->GetWeapons()[2]->GetParams().secondaryFireType, 5);
    ASSERT_EQ(dorozo->boosters.size(), 2u);
    EXPECT_FALSE(Lit(*dorozo));
    const float ground = dorozo->GetPosition().y;

    Hold(pal::pad::kRightShoulder);
    Frames(app, 2);
    Hold(0);
    bool jumped = false, lit = false;
    float top = ground;
    for (int frame = 0; frame < 120; ++frame) {
        Frames(app, 1);
        jumped = jumped || dorozo->classAgent.IsRunning(&HeavyArmor::HighJump);
        lit = lit || Lit(*dorozo);
        top = std::max(top, dorozo->GetPosition().y);
    }
    EXPECT_TRUE(jumped) << "the right shoulder high-jumps";
    EXPECT_TRUE(lit) << "the jets burn at take-off";
    EXPECT_GT(top, ground + 8.0f) << "a boosted jump climbs high";
    for (int frame = 0; frame < 300 && dorozo->airborneSteps != 0; ++frame) Frames(app, 1);
    ASSERT_EQ(dorozo->airborneSteps, 0) << "landed";
    Frames(app, 2);

    // The hammer: charged to its third level, swung, its blow spent as a
    // shock wave along the ground.
    const int32_t blows = hammer->ammo;
    Hold(0, 255, 0);
    Frames(app, 65);
    EXPECT_EQ(hammer->storedLevel, 2);
    Hold(0);
    bool struck = false, wave = false;
    for (int frame = 0; frame < 40; ++frame) {
        Frames(app, 1);
        struck = struck || hammer->IsInState(&Weapon_ImpactHammer::Strike);
        wave = wave || !programgl::LiveOf<ShockWaveBullet02>(*scene).empty();
    }
    EXPECT_TRUE(struck) << "the right trigger charges and swings the hammer";
    EXPECT_TRUE(wave) << "the full charge's blow runs along the ground";
    EXPECT_LT(hammer->ammo, blows) << "the swing's event strikes";
    EXPECT_TRUE(hammer->IsInState(&Weapon_ImpactHammer::Idle));

    // The shield: raised, then a bash.
    Hold(0, 0, 255);
    Frames(app, 4);
    EXPECT_TRUE(shield->IsInState(&Weapon_Shield::Guard)) << "the left trigger raises the shield";
    EXPECT_GT(dorozo->guardHalfAngle, 1.0f);
    Hold(0);
    Frames(app, 10);
    const int32_t plate = shield->ammo;
    Hold(pal::pad::kLeftShoulder);
    Frames(app, 1);
    Hold(0);
    bool bashed = false;
    for (int frame = 0; frame < 30; ++frame) {
        Frames(app, 1);
        bashed = bashed || shield->IsInState(&Weapon_Shield::Bash);
    }
    EXPECT_TRUE(bashed) << "the left shoulder bashes";
    EXPECT_LT(shield->ammo, plate) << "a bash costs the shield";
    Frames(app, 20);

    // The cannon (Y brings it up in the right hand) dashes.
    Hold(pal::pad::kY);
    Frames(app, 1);
    Hold(0);
    Frames(app, 20);
    ASSERT_EQ(dorozo->GetWeaponSets()[0].current, dorozo->GetWeapons()[2]);
    const tpk::mt::Vector before = dorozo->GetPosition();
    Hold(pal::pad::kRightShoulder);
    Frames(app, 2);
    Hold(0);
    bool dashed = false;
    for (int frame = 0; frame < 20; ++frame) {
        Frames(app, 1);
        dashed = dashed || dorozo->classAgent.IsRunning(&HeavyArmor::BoosterDash);
    }
    EXPECT_TRUE(dashed) << "the cannon's secondary dashes";
    const tpk::mt::Vector after = dorozo->GetPosition();
    EXPECT_GT(std::hypot(after.x - before.x, after.z - before.z), 5.0f) << "the dash carries it across the grid";
}

class DorozoHudProgramTest : public DorozoProgramTest {
protected:
    void InstallLayers() override { xgs::ui::InstallUiSystem(); }
    void UninstallLayers() override { xgs::ui::UninstallUiSystem(); }
    static float Value(const HudPlayer_Weapon& panel, const char16_t* material, const char16_t* parameter, int i) {
        float value[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
        EXPECT_TRUE(panel.GetModel().GetVector(material, parameter, value));
        return value[i];
    }
};

TEST_F(DorozoHudProgramTest, ChargingTheHammerFillsItsPanelsBarsPulsingAndTurnsThemRedAtTheThirdLevel) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    testsupport::ProbedApplication& app = *m_app;
    Frames(app, 20);
    HeavyArmor* dorozo = programgl::OnlyOne<HeavyArmor>(*scene);
    ASSERT_NE(dorozo, nullptr);
    auto* hammer = dynamic_cast<Weapon_ImpactHammer*>(dorozo->GetWeapons()[0]);
    ASSERT_NE(hammer, nullptr);
    const tpk::ut::SmartPtr<xgs::game::SceneCamera> camera = scene->GetView(0).LockActive();
    ASSERT_TRUE(camera);
    HudPlayer_Weapon* panel = nullptr;
    for (const auto& handle : camera->HudList())
        if (auto* w = dynamic_cast<HudPlayer_Weapon*>(handle.Get()); w && w->IsHammer()) panel = w;
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->IsShown());
    EXPECT_TRUE(panel->WasDrawn());
    EXPECT_EQ(panel->GetNameText(), u"Impact hammer");
    EXPECT_EQ(Value(*panel, u"HammerGrad1", u"prog_control_color", 0), 0.5f) << "uncharged: dim";

    Hold(0, 255, 0);
    float brightest = 0.0f;
    for (int frame = 0; frame < 65 && hammer->storedLevel < 2; ++frame) {
        Frames(app, 1);
        brightest = std::max(brightest, Value(*panel, u"HammerGrad1", u"prog_control_color", 0));
    }
    Frames(app, 1);
    EXPECT_EQ(hammer->storedLevel, 2);
    EXPECT_GT(brightest, 0.6f) << "the bars pulse while charging";
    EXPECT_EQ(Value(*panel, u"HammerGrad1", u"threshold", 0), 1.0f);
    EXPECT_EQ(Value(*panel, u"HammerGrad2", u"threshold", 0), 1.0f);
    for (const char16_t* bar : {u"HammerGrad1", u"HammerGrad2", u"HammerGrad3"}) {
        EXPECT_EQ(Value(*panel, bar, u"color", 0), 1.0f);
        EXPECT_EQ(Value(*panel, bar, u"color", 1), 0.0f) << "red at the third level";
    }
    Hold(0);
    Frames(app, 40);
}

}  // namespace dorozo_program_test
