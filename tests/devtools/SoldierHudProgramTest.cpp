// The soldier HUD in the program on its sample data, headless on the null
// GPU backend with the UI system plugged in and a scripted pad as player 0:
// "soldier.bat"'s `player` builds the Vuduvi's HUD into camera 0 in its
// order (one slot of three rifles: three panels, three sights, three
// centred reload gauges), the armour gauge reads 200 of 200 and draws its
// model and numbers; the pad's trigger spends rounds, its reload button
// reloads the rifle and the current rifle's reload gauge shows while its
// bar's "threshold" rises to 1; the current rifle's panel counts its rounds
// and the switch to the next rifle slides the panels.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ProgramGlRig.h"
#include "animation_physics/physics/DamageInfo.h"
#include "game/objects/TeamManager.h"
#include "game/soldiers/AssultSoldier.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "platform/pad/Pad.h"
#include "ui/framework/UiStartup.h"
#include "ui/hud/HudPlayer_Chat.h"
#include "ui/hud/HudPlayer_CrossHair.h"
#include "ui/hud/HudPlayer_DurabilityGauge.h"
#include "ui/hud/HudPlayer_FollowerDurability.h"
#include "ui/hud/HudPlayer_MultiPlayStatus.h"
#include "ui/hud/HudPlayer_Rader.h"
#include "ui/hud/HudPlayer_ReloadGauge.h"
#include "ui/hud/HudPlayer_RescueMessage.h"
#include "ui/hud/HudPlayer_Vehicle.h"
#include "ui/hud/HudPlayer_Weapon.h"

namespace soldier_hud_program_test {

// The kind of each widget of a camera, in list order.
std::vector<std::string> Kinds(xgs::game::SceneCamera& camera) {
    std::vector<std::string> out;
    for (const auto& handle : camera.HudList()) {
        xgs::game::Hud* w = handle.Get();
        out.push_back(dynamic_cast<HudPlayer_FollowerDurability*>(w) ? "followers"
                      : dynamic_cast<HudPlayer_RescueMessage*>(w)    ? "prompt"
                      : dynamic_cast<HudPlayer_Weapon*>(w)           ? "weapon"
                      : dynamic_cast<HudPlayer_CrossHair*>(w)        ? "sight"
                      : dynamic_cast<HudPlayer_DurabilityGauge*>(w)  ? "armour"
                      : dynamic_cast<HudPlayer_Rader*>(w)            ? "radar"
                      : dynamic_cast<HudPlayer_ReloadGauge*>(w)      ? "reload"
                      : dynamic_cast<HudPlayer_Vehicle*>(w)          ? "vehicle"
                      : dynamic_cast<HudPlayer_MultiPlayStatus*>(w)  ? "status"
                      : dynamic_cast<HudPlayer_Chat*>(w)             ? "chat"
                                                                     : "?");
    }
    return out;
}

template <typename W>
std::vector<W*> WidgetsOf(xgs::game::SceneCamera& camera) {
    std::vector<W*> out;
    for (const auto& handle : camera.HudList())
        if (auto* w = dynamic_cast<W*>(handle.Get())) out.push_back(w);
    return out;
}

class SoldierHudProgramTest : public programgl::ProgramGlTest {
protected:
    const char* Batch() const override { return "soldier.bat"; }
    unsigned Layers() const override { return kPlayerGame | kPad; }
    void InstallLayers() override { xgs::ui::InstallUiSystem(); }
    void UninstallLayers() override { xgs::ui::UninstallUiSystem(); }
    void Pad(uint16_t buttons, uint8_t trigger) {
        pal::pad::State state{};
        state.packet = ++m_packet;
        state.buttons = buttons;
        state.rightTrigger = trigger;
        m_pads.Set(0, state);
    }
    uint32_t m_packet = 1;
};

TEST_F(SoldierHudProgramTest, TheVuduvisHudShowsItsArmourAndTheReloadButtonFillsTheReloadGauge) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    testsupport::ProbedApplication& app = *m_app;
    Frames(app, 6);
    AssultSoldier* soldier = programgl::OnlyOne<AssultSoldier>(*scene);
    ASSERT_NE(soldier, nullptr);
    const tpk::ut::SmartPtr<xgs::game::SceneCamera> camera = scene->GetView(0).LockActive();
    ASSERT_TRUE(camera);
    const std::vector<std::string> order = {"followers", "prompt", "weapon", "weapon", "weapon", "sight",
                                            "sight",     "sight",  "armour", "radar",  "reload", "reload",
                                            "reload",    "vehicle", "status", "chat"};
    ASSERT_EQ(Kinds(*camera), order);

    HudPlayer_DurabilityGauge* armour = WidgetsOf<HudPlayer_DurabilityGauge>(*camera)[0];
    EXPECT_TRUE(armour->GetModel().IsLoaded()) << "the sample's gauge file";
    EXPECT_EQ(armour->GetCurrentText(), u"200");
    EXPECT_EQ(armour->GetMaximumText(), u"200");
    EXPECT_EQ(armour->GetDrawnDepth(), HudPlayer_DurabilityGauge::kDepth) << "drawn in the camera's overlay";

    const std::vector<HudPlayer_ReloadGauge*> reloads = WidgetsOf<HudPlayer_ReloadGauge>(*camera);
    for (HudPlayer_ReloadGauge* gauge : reloads) EXPECT_EQ(gauge->GetPlacement(), HudPlayer_ReloadGauge::kCentre);
    const int32_t current = soldier->GetWeaponSets()[0].currentIndex;
    ASSERT_GE(current, 0);
    HudPlayer_ReloadGauge* watched = reloads[static_cast<size_t>(current)];
    EXPECT_TRUE(watched->IsActive());
    EXPECT_FALSE(watched->IsReloading());

    // The held rifle's sight, alone, at the middle of the view at depth -800.
    const std::vector<HudPlayer_CrossHair*> sights = WidgetsOf<HudPlayer_CrossHair>(*camera);
    ASSERT_EQ(sights.size(), 3u);
    HudPlayer_CrossHair* held = sights[static_cast<size_t>(current)];
    EXPECT_TRUE(held->HasSight()) << "the sample rifle names its sight model";
    for (const HudPlayer_CrossHair* sight : sights) EXPECT_EQ(sight->WasDrawn(), sight == held);
    EXPECT_NEAR(held->GetDrawnPosition().x, 0.0f, 1e-2f);
    EXPECT_NEAR(held->GetDrawnPosition().y, 0.0f, 1e-2f);
    EXPECT_NEAR(held->GetDrawnPosition().z, HudPlayer_CrossHair::kDepth, 0.5f);

    // A few rounds, then the reload button: the bar fills to 1.
    WeaponBase* rifle = soldier->GetWeaponSets()[0].current;
    ASSERT_NE(rifle, nullptr);
    const int32_t loaded = rifle->ammo;
    Pad(0, 255);
    Frames(app, 8);
    Pad(0, 0);
    Frames(app, 2);
    ASSERT_LT(rifle->ammo, loaded) << "the trigger fires";
    Pad(pal::pad::kX, 0);
    Frames(app, 2);
    Pad(0, 0);
    ASSERT_TRUE(FramesUntil(app, [&] { return watched->IsReloading(); }, 30)) << "the reload button reloads";
    float last = -1.0f;
    bool drawn = false;
    bool rising = true;
    bool sightWhileReloading = false;
    for (int frame = 0; frame < 120 && watched->IsReloading(); ++frame) {
        float threshold[4] = {};
        ASSERT_TRUE(watched->GetModel().GetVector(HudPlayer_ReloadGauge::kBarMaterial, u"threshold", threshold));
        rising = rising && threshold[0] >= last;
        last = threshold[0];
        Frames(app, 1);
        drawn = drawn || watched->WasDrawn();
        sightWhileReloading = sightWhileReloading || (watched->IsReloading() && held->WasDrawn());
    }
    EXPECT_FALSE(sightWhileReloading) << "no sight while the rifle reloads";
    EXPECT_TRUE(rising);
    EXPECT_TRUE(drawn) << "shown while it reloads";
    EXPECT_FALSE(watched->IsReloading());
    float full[4] = {};
    ASSERT_TRUE(watched->GetModel().GetVector(HudPlayer_ReloadGauge::kBarMaterial, u"threshold", full));
    EXPECT_EQ(full[0], 1.0f);
    EXPECT_EQ(rifle->ammo, rifle->GetParams().ammoCount);
    Frames(app, 1);
    EXPECT_FALSE(watched->WasDrawn()) << "hidden once ready";
    EXPECT_TRUE(held->WasDrawn()) << "the sight is back once ready";
}

// The panels of the Vuduvi's rifles: the current one shows bottom right
// with its icon, "Rifle" and "n/cap"; the trigger spends a round and the
// count follows; RB takes the next rifle, whose panel slides in while the
// old one reaches the away pose (200, 0, 0) in exactly 10 steps and is
// then no longer drawn.
TEST_F(SoldierHudProgramTest, TheRiflesPanelCountsItsRoundsAndTheSwitchSlidesItOutInTenSteps) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    testsupport::ProbedApplication& app = *m_app;
    Frames(app, 12);
    AssultSoldier* soldier = programgl::OnlyOne<AssultSoldier>(*scene);
    ASSERT_NE(soldier, nullptr);
    const tpk::ut::SmartPtr<xgs::game::SceneCamera> camera = scene->GetView(0).LockActive();
    ASSERT_TRUE(camera);
    const std::vector<HudPlayer_Weapon*> panels = WidgetsOf<HudPlayer_Weapon>(*camera);
    ASSERT_EQ(panels.size(), 3u);
    const int32_t current = soldier->GetWeaponSets()[0].currentIndex;
    ASSERT_GE(current, 0);
    HudPlayer_Weapon* shown = panels[static_cast<size_t>(current)];
    for (const HudPlayer_Weapon* panel : panels) {
        EXPECT_TRUE(panel->IsRight()) << "one slot: right-hand panels only";
        EXPECT_TRUE(panel->GetModel().IsLoaded()) << "the sample's panel file";
        EXPECT_TRUE(panel->HasIcon()) << "the sample rifle's icon";
        EXPECT_EQ(panel->IsShown(), panel == shown);
    }
    EXPECT_TRUE(shown->WasDrawn());
    EXPECT_EQ(shown->GetDrawnDepth(), HudPlayer_Weapon::kDepth);
    EXPECT_EQ(shown->GetNameText(), u"Rifle");
    WeaponBase* rifle = soldier->GetWeaponSets()[0].current;
    ASSERT_NE(rifle, nullptr);
    const std::u16string full = UIntToWString(static_cast<uint32_t>(rifle->ammo)) + u"/" +
                                UIntToWString(static_cast<uint32_t>(rifle->GetParams().ammoCount));
    EXPECT_EQ(shown->GetAmmoText(), full);
    Pad(0, 255);
    EXPECT_TRUE(FramesUntil(app, [&] { return shown->GetAmmoText() != full; }, 30)) << "the count follows the shots";
    Pad(0, 0);
    Frames(app, 2);

    Pad(pal::pad::kRightShoulder, 0);
    ASSERT_TRUE(FramesUntil(app, [&] { return !shown->IsCurrent(); }, 30)) << "RB takes the next rifle";
    Pad(0, 0);
    const int32_t next = soldier->GetWeaponSets()[0].currentIndex;
    ASSERT_NE(next, current);
    HudPlayer_Weapon* incoming = panels[static_cast<size_t>(next)];
    EXPECT_TRUE(incoming->IsShown());
    EXPECT_EQ(incoming->GetSlide().start.position.x, HudPlayer_Weapon::kAwayX) << "slides in from the away pose";
    // The step that saw the switch was the slide's first; a step a frame.
    for (int step = 2; step <= 10; ++step) {
        SCOPED_TRACE(step);
        EXPECT_TRUE(shown->IsShown());
        Frames(app, 1, 1);
    }
    EXPECT_FALSE(shown->IsShown());
    EXPECT_EQ(shown->GetSlide().current.position.x, HudPlayer_Weapon::kAwayX);
    EXPECT_FALSE(shown->WasDrawn());
    EXPECT_TRUE(incoming->GetSlide().IsIdle());
    EXPECT_TRUE(incoming->WasDrawn());
}

}  // namespace soldier_hud_program_test

namespace soldier_hud_program_test {

// The same start drawn on the offscreen OpenGL backend: the armour gauge's
// bar (the sample's light blue "BarGrad") shows in the upper left corner of
// the frame and nowhere else, and while the rifle reloads (only then) the
// amber reload bar shows above the middle (VEXARA_TEST_HUD_PPM keeps the reload frame).
class SoldierHudGlTest : public SoldierHudProgramTest {};

bool ArmourBlue(const uint8_t* p) { return p[0] < 140 && p[1] > 150 && p[2] > 200; }
bool ReloadAmber(const uint8_t* p) { return p[0] > 200 && p[1] > 110 && p[1] < 210 && p[2] < 90; }

// Pixels of the read-back frame that pass `test` inside the box given as
// shares of the frame (left, top, right, bottom).
template <class Test>
int PixelsIn(const testsupport::ProbedApplication& app, Test test, float left, float top, float right, float bottom) {
    int count = 0;
    const auto x0 = static_cast<uint32_t>(left * static_cast<float>(app.width));
    const auto x1 = static_cast<uint32_t>(right * static_cast<float>(app.width));
    const auto y0 = static_cast<uint32_t>(top * static_cast<float>(app.height));
    const auto y1 = static_cast<uint32_t>(bottom * static_cast<float>(app.height));
    for (uint32_t y = y0; y < y1 && y < app.height; ++y)
        for (uint32_t x = x0; x < x1 && x < app.width; ++x)
            count += test(&app.back[(static_cast<size_t>(y) * app.width + x) * 4]) ? 1 : 0;
    return count;
}

TEST_F(SoldierHudGlTest, TheArmourBarShowsTopLeftAndTheReloadBarAboveTheMiddleWhileReloading) {
    xgs::game::System* scene = StartProgram("gl-offscreen");
    ASSERT_NE(scene, nullptr);
    testsupport::ProbedApplication& app = *m_app;
    Frames(app, 6);
    AssultSoldier* soldier = programgl::OnlyOne<AssultSoldier>(*scene);
    ASSERT_NE(soldier, nullptr);
    app.probe = true;
    Frames(app, 1);
    EXPECT_GT(PixelsIn(app, ArmourBlue, 0.0f, 0.0f, 0.35f, 0.3f), programgl::FrameShare(app, 2e-3))
        << "the armour bar in the upper left";
    EXPECT_EQ(PixelsIn(app, ArmourBlue, 0.0f, 0.35f, 1.0f, 1.0f), 0) << "and nowhere below it";
    EXPECT_EQ(PixelsIn(app, ReloadAmber, 0.3f, 0.25f, 0.7f, 0.45f), 0) << "no reload bar while the rifle is ready";

    // Until the second read only the frames before it are drawn.
    app.probe = false;
    app.draw = false;
    Pad(0, 255);
    Frames(app, 8);
    Pad(pal::pad::kX, 0);
    Frames(app, 2);
    Pad(0, 0);
    const std::vector<HudPlayer_ReloadGauge*> reloads = WidgetsOf<HudPlayer_ReloadGauge>(*scene->GetView(0).LockActive());
    ASSERT_TRUE(FramesUntil(app,
                            [&] {
                                for (const HudPlayer_ReloadGauge* gauge : reloads)
                                    if (gauge->IsReloading()) return true;
                                return false;
                            },
                            30))
        << "the reload button reloads";
    // Well into the reload, so that the bar has filled some of its length.
    FramesBeforeRead(app, 20);
    app.probe = true;
    Frames(app, 1);
    programgl::WritePicture("VEXARA_TEST_HUD_PPM", app);
    // Centred 170 of 1080 above the middle: 34 % down the frame.
    // (A bar a few pixels high at this size; the spent cases on the grid
    // below are amber too.)
    EXPECT_GT(PixelsIn(app, ReloadAmber, 0.3f, 0.25f, 0.7f, 0.45f), programgl::FrameShare(app, 1e-4))
        << "the reload bar above the middle";
}

}  // namespace soldier_hud_program_test

namespace soldier_hud_program_test {

// "fight.bat": the ants of the hill ahead of the Vuduvi show on his radar as
// red blips, one per live hostile, up the radar while he faces them; the
// pad's right stick turns him round and they go down it.
class RadarProgramTest : public SoldierHudProgramTest {
protected:
    const char* Batch() const override { return "fight.bat"; }
    void Stick(int16_t x) {
        pal::pad::State state{};
        state.packet = ++m_packet;
        state.thumbRX = x;
        m_pads.Set(0, state);
    }
    struct Count {
        int red = 0, above = 0, below = 0;
    };
    static Count Reds(const HudPlayer_Rader& radar) {
        Count c;
        for (const HudPlayer_Rader::Drawn& d : radar.GetDrawRecord()) {
            if (d.kind != HudPlayer_Rader::Drawn::kBlip || d.colour[0] != 1.0f || d.colour[1] != 0.0f ||
                d.colour[2] != 0.0f)
                continue;
            ++c.red;
            // The ground end: the point's bearing (the lift is drawn above it).
            (d.y < HudPlayer_Rader::kCentreY ? c.above : c.below) += 1;
        }
        return c;
    }
};

class HostileCount : public TeamManager::EnumCallback {
public:
    void Invoke(GameObjectBase*) override { ++count; }
    int count = 0;
};

TEST_F(RadarProgramTest, TheAntsShowAsRedBlipsAheadAndTurnWithTheVuduvi) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    testsupport::ProbedApplication& app = *m_app;
    Frames(app, 6);
    AssultSoldier* soldier = programgl::OnlyOne<AssultSoldier>(*scene);
    ASSERT_NE(soldier, nullptr);
    const tpk::ut::SmartPtr<xgs::game::SceneCamera> camera = scene->GetView(0).LockActive();
    ASSERT_TRUE(camera);
    HudPlayer_Rader* radar = WidgetsOf<HudPlayer_Rader>(*camera)[0];
    EXPECT_TRUE(radar->GetModel().IsLoaded()) << "the sample's radar frame";
    EXPECT_TRUE(radar->HasTextures()) << "the sample's radar textures";
    HostileCount hostiles;
    TeamManager::GetInstance()->EnumerateHostiles(soldier->team, hostiles);
    ASSERT_GE(hostiles.count, 3) << "the batch's ants";
    const Count ahead = Reds(*radar);
    EXPECT_EQ(ahead.red, hostiles.count) << "a red blip per live hostile";
    EXPECT_EQ(ahead.above, ahead.red) << "the ants lie ahead: up the radar";

    // Turn round with the right stick until the radar has turned half a turn.
    const float start = radar->GetDrawnYaw();
    Stick(32767);
    const auto turned = [&] {
        return std::cos(radar->GetDrawnYaw() - start) < -0.9f;
    };
    ASSERT_TRUE(FramesUntil(app, turned, 240)) << "the stick turns the Vuduvi";
    Stick(0);
    Frames(app, 1);
    const Count behind = Reds(*radar);
    EXPECT_GT(behind.red, 0);
    EXPECT_EQ(behind.below, behind.red) << "the ants now behind him: down the radar";
}

// "squad.bat": the squad's leader joins the player, his three men follow
// him; bars show over all four, and a member's bar shortens when he is hurt.
class FollowerBarsProgramTest : public SoldierHudProgramTest {
protected:
    const char* Batch() const override { return "squad.bat"; }
};

TEST_F(FollowerBarsProgramTest, TheSquadGetsBarsAndAHurtMembersBarDrops) {
    xgs::game::System* scene = StartProgram("null");
    ASSERT_NE(scene, nullptr);
    testsupport::ProbedApplication& app = *m_app;
    const tpk::ut::SmartPtr<xgs::game::SceneCamera> camera = [&] {
        Frames(app, 2);
        return scene->GetView(0).LockActive();
    }();
    ASSERT_TRUE(camera);
    HudPlayer_FollowerDurability* bars = WidgetsOf<HudPlayer_FollowerDurability>(*camera)[0];
    // The squad walks up from behind the camera while it fights the ant: all
    // four stand in view after about 2,000 steps, a count of frames that
    // must not hang on how fast the machine steps them (frames of three
    // steps: the walk is the game's, the bars are drawn each frame).
    ASSERT_TRUE(FramesUntil(app, [&] { return bars->GetDrawRecord().size() == 4u; }, 3000, 3))
        << "bars over the leader and his three men; drawn " << bars->GetDrawRecord().size();
    for (const HudPlayer_FollowerDurability::Drawn& d : bars->GetDrawRecord())
        EXPECT_FLOAT_EQ(d.length, HudPlayer_FollowerDurability::kBarWidth) << "all at full armour";

    AssultSoldier* player = nullptr;
    for (AssultSoldier* s : programgl::LiveOf<AssultSoldier>(*scene))
        if (s->IsPlayer()) player = s;
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(player->GetFollowers().size(), 1u) << "the leader joined the player";
    GameObjectBase* leader = player->GetFollowers().front();
    ASSERT_FALSE(leader->GetFollowers().empty());
    GameObjectBase* member = leader->GetFollowers().front();
    DamageInfo hit;
    hit.amount = member->maxDurability * 0.6f;
    hit.flags = 0x40;  // forced: past the friendly-fire gate
    member->ApplyDamage(hit);
    Frames(app, 1);
    ASSERT_EQ(bars->GetDrawRecord().size(), 4u);
    // The leader's bar first, then his men in order.
    const float length = bars->GetDrawRecord()[1].length;
    EXPECT_LT(length, HudPlayer_FollowerDurability::kBarWidth * 0.5f) << "the hurt member's bar dropped";
    EXPECT_FLOAT_EQ(bars->GetDrawRecord()[0].length, HudPlayer_FollowerDurability::kBarWidth);
}

}  // namespace soldier_hud_program_test
