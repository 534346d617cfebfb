// The program on its sample data with the Daze Vaver's batch, headless on
// the null GPU backend, with a scripted pad as player 0: the batch picks the
// Daze Vaver entry of the game data. Holding jump (the left trigger in the
// default pad scheme) takes it off on the wing unit's jets, which burn while
// the reserve drains; the reserve runs dry and overheats the wings, the
// soldier falls back and the reserve refills; then the energy laser, fired
// empty, recharges out of the same reserve. The reserve is started at a
// fifth and the refill near its end, so the run stays short. With the
// soldier HUD, the laser's energy panel shows the wing bar pulsing red once
// the reserve runs dry, and the weapon bar the laser's recharge.
#include <gtest/gtest.h>

#include <algorithm>

#include "ProgramGlRig.h"
#include "game/effects/Booster.h"
#include "game/soldiers/PaleWing.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "platform/pad/Pad.h"
#include "ui/framework/UiStartup.h"
#include "ui/hud/HudPlayer_Weapon.h"

namespace pale_wing_program_test {

class PaleWingProgramTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "palewing.bat"; }
    unsigned Layers() const override { return kPlayerGame | kPad; }
    void Hold(uint8_t jump, uint8_t fire = 0) {
        pal::pad::State state{};
        state.leftTrigger = jump;
        state.rightTrigger = fire;
        m_pads.Set(0, state);
    }
};

bool JetsBurn(const PaleWing& vaver) {
    for (const PaleWing::BoosterRecord& record : vaver.boosters)
        if (record.booster && record.booster->m_level > 0.5f) return true;
    return false;
}

TEST_F(PaleWingProgramTest, TheVaverFliesUntilItOverheatsRefillsAndItsLaserDrawsTheSameReserve) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    testsupport::ProbedApplication& app = *m_app;
    Frames(app, 20);
    PaleWing* vaver = programgl::OnlyOne<PaleWing>(*scene);
    ASSERT_NE(vaver, nullptr);
    ASSERT_FALSE(vaver->GetWeapons().empty());
    WeaponBase* laser = vaver->GetWeapons()[0];
    ASSERT_TRUE(laser->IsEnergyWeapon());
    ASSERT_EQ(vaver->boosters[0].booster != nullptr, true);
    const float ground = vaver->GetPosition().y;

    // Up on the jets until the reserve runs dry. A frame may run more than
    // one step, so the soldier's own step counter measures the time.
    vaver->reserve = 20.0f;
    Hold(255);
    float top = ground;
    bool burned = false, flew = false;
    const int32_t start = vaver->stepCounter;
    for (int frames = 0; frames < 300 && vaver->reserveEmergency == 0; ++frames) {
        Frames(app, 1);
        top = std::max(top, vaver->GetPosition().y);
        burned = burned || JetsBurn(*vaver);
        flew = flew || vaver->classAgent.IsRunning(&PaleWing::Fly);
    }
    EXPECT_TRUE(flew) << "held jump takes off into the flight";
    EXPECT_TRUE(burned) << "the jets burn under thrust";
    EXPECT_GT(top, ground + 3.0f) << "the flight climbs";
    ASSERT_EQ(vaver->reserveEmergency, 1) << "continuous thrust overheats the wings";
    // 0.25 a step against a refill of 0.1 from 20, after the few steps of
    // the jump that only refill.
    EXPECT_GE(vaver->stepCounter - start, 20.0f / 0.15f);
    EXPECT_LE(vaver->stepCounter - start, 20.0f / 0.15f + 30.0f);
    Frames(app, 2);
    EXPECT_FALSE(vaver->wing.active) << "no thrust while overheated";
    EXPECT_TRUE(vaver->wing.agent.IsRunning(&PaleWing::WingEmergencyOpen));

    // Let go: it falls back while the reserve refills at 0.2 a step.
    Hold(0);
    const float low = vaver->reserve;
    const int32_t fall = vaver->stepCounter;
    Frames(app, 40);
    EXPECT_NEAR(vaver->reserve - low, (vaver->stepCounter - fall) * 0.2f, 0.01f) << "overheated, twice as fast";
    EXPECT_EQ(vaver->reserveEmergency, 1);
    vaver->reserve = 90.0f;
    const int32_t refill = vaver->stepCounter;
    for (int frames = 0; frames < 120 && vaver->reserveEmergency != 0; ++frames) Frames(app, 1);
    EXPECT_EQ(vaver->reserveEmergency, 0) << "the emergency ends once the reserve is full";
    EXPECT_NEAR(vaver->stepCounter - refill, 51, 3);
    for (int frames = 0; frames < 200 && vaver->airborneSteps != 0; ++frames) Frames(app, 1);
    EXPECT_EQ(vaver->reserve, vaver->reserveMax);
    EXPECT_EQ(vaver->airborneSteps, 0) << "back on the ground";

    // The laser, fired empty, recharges from the soldier's reserve.
    Hold(0, 255);
    for (int frames = 0; frames < 400 && laser->ammo > 0; ++frames) Frames(app, 1);
    ASSERT_EQ(laser->ammo, 0) << "the right trigger fires the laser";
    Hold(0);
    const float full = vaver->reserve;
    Frames(app, 20);
    EXPECT_LT(vaver->reserve, full) << "the laser's charge comes out of the wing's reserve";
    for (int frames = 0; frames < 400 && laser->ammo == 0; ++frames) Frames(app, 1);
    EXPECT_GT(laser->ammo, 0) << "and the laser is loaded again";
}

class PaleWingHudProgramTest : public PaleWingProgramTest {
protected:
    void InstallLayers() override { xgs::ui::InstallUiSystem(); }
    void UninstallLayers() override { xgs::ui::UninstallUiSystem(); }
    static float Value(const HudPlayer_Weapon& panel, const char16_t* material, const char16_t* parameter, int i) {
        float value[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
        EXPECT_TRUE(panel.GetModel().GetVector(material, parameter, value));
        return value[i];
    }
};

TEST_F(PaleWingHudProgramTest, TheWingBarPulsesRedOnceTheReserveRunsDryAndTheLaserBarShowsItsRecharge) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    testsupport::ProbedApplication& app = *m_app;
    Frames(app, 20);
    PaleWing* vaver = programgl::OnlyOne<PaleWing>(*scene);
    ASSERT_NE(vaver, nullptr);
    const tpk::ut::SmartPtr<xgs::game::SceneCamera> camera = scene->GetView(0).LockActive();
    ASSERT_TRUE(camera);
    HudPlayer_Weapon* panel = nullptr;
    for (const auto& handle : camera->HudList())
        if (auto* w = dynamic_cast<HudPlayer_Weapon*>(handle.Get()); w && w->IsCurrent()) panel = w;
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->IsEnergyMode()) << "the Vaver's \"gauge_setting\" is 1";
    EXPECT_TRUE(panel->WasDrawn());
    EXPECT_EQ(panel->GetNameText(), u"Wing laser");
    EXPECT_EQ(Value(*panel, u"WingGuage", u"prog_control_color", 0), 1.0f) << "a full reserve";

    vaver->reserve = 20.0f;
    Hold(255);
    for (int frames = 0; frames < 300 && vaver->reserveEmergency == 0; ++frames) Frames(app, 1);
    ASSERT_EQ(vaver->reserveEmergency, 1);
    Hold(0);
    float hottest = 0.0f;
    for (int frame = 0; frame < 15; ++frame) {
        Frames(app, 1);
        hottest = std::max(hottest, Value(*panel, u"WingGuage", u"prog_control_color", 0));
    }
    EXPECT_GT(hottest, 1.0f) << "the wing gauge pulses toward red";
    EXPECT_LT(Value(*panel, u"WingBar", u"threshold", 0), 0.25f);
    vaver->reserve = 90.0f;
    for (int frames = 0; frames < 200 && (vaver->reserveEmergency != 0 || vaver->airborneSteps != 0); ++frames)
        Frames(app, 1);

    // The laser's bar falls with its rounds; fired empty, it recharges and
    // the bar shows its readiness while the recharge track plays.
    const float full = Value(*panel, u"WeaponBar", u"threshold", 0);
    EXPECT_EQ(full, 1.0f);
    Hold(0, 255);
    EXPECT_TRUE(FramesUntil(app, [&] { return Value(*panel, u"WeaponBar", u"threshold", 0) < full; }, 60))
        << "firing moves the weapon bar";
    ASSERT_NE(panel->GetTrackState(1), nullptr);
    const bool recharging = FramesUntil(app, [&] { return panel->GetTrackState(1)->playing; }, 400);
    Hold(0);
    ASSERT_TRUE(recharging) << "the recharge track";
    EXPECT_LT(Value(*panel, u"WeaponBar", u"threshold", 0), 1.0f);
}

}  // namespace pale_wing_program_test
