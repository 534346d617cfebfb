// The weapon panels and the vehicle weapon gauge on the null GPU backend,
// over kit-made gauge files: the slide in and out over 10 steps (and its
// restart), the panels' anchors and depths, "n/cap", the energy mode's
// bars, pulses and material tracks, the hammer's bars and level marks
// (including one level and a zero capacity), and the vehicle gauge's list,
// rows, depth and texts.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "animation_physics/animation/AnimationModel.h"
#include "game/objects/GameDataLink.h"
#include "tests/ui/framework/UiWindowRig.h"
#include "tests/ui/hud/HudDrawRig.h"
#include "ui/framework/UiResource.h"
#include "ui/hud/HudPlayer_Vehicle.h"
#include "ui/hud/HudPlayer_Weapon.h"

namespace hud_weapon_panel_test {

using datakit::GaugeMaterialSpec;
using datakit::GaugeQuadSpec;
using Panel = HudPlayer_Weapon;
using Vehicle = HudPlayer_Vehicle;

using hudrig::kFullHd;
using hudrig::kGlyphStride;
// The heights of the panel model's Top and Bottom nodes. A hammer's level marks are placed between
// them, so the expected mark positions below follow from these two values.
constexpr float kTop = -2.0f, kBottom = 2.0f;

// Makes one track for the material "Lamp", with colour keys from 0 at time 0 to 1 at time
// `length`. The energy file holds two of these.
std::vector<uint8_t> TrackBlock(float length) {
    datakit::MtabSpec spec;
    spec.length = length;
    spec.tracks.push_back({u"Lamp", {{"color", {{1, 0, {{0.0f, 0.0f}, {length, 1.0f}}}}}}});
    return datakit::WriteMtab(spec);
}

// The panels' files (one model for all three, with two material tracks in
// the energy file) and the vehicle's plate, mounted as "app:/".
class PanelData : public hudrig::AppFolder {
public:
    // Writes the files before mounting the folder, so a panel built afterwards finds them all. The
    // left, right and energy files name the same model; only the energy file adds material tracks.
    PanelData() {
        EXPECT_TRUE(m_dir.Write("SHADER/DX11/UI_GAUGE.TPO", datakit::WriteGaugeModelEffect()));
        const std::vector<GaugeMaterialSpec> materials = {
            {u"Weaponguage"},  {u"WeaponBar", {0.4f, 1.0f, 0.5f, 1.0f}}, {u"WingGuage"},
            {u"WingBar", {0.3f, 0.8f, 1.0f, 1.0f}}, {u"HammerGuage"},   {u"HammerGrad1", {1.0f, 0.9f, 0.3f, 1.0f}},
            {u"HammerGrad2", {1.0f, 0.6f, 0.2f, 1.0f}}, {u"HammerGrad3", {1.0f, 0.3f, 0.2f, 1.0f}}, {u"Lamp"}};
        std::vector<GaugeQuadSpec> quads;
        // One quad for each of the nine materials above; the bound has to follow that list. The
        // quads are half a unit high and one unit apart, so they do not overlap.
        for (int32_t m = 0; m < 9; ++m) quads.push_back({m, -10.0f, -1.0f * m, 0.0f, -1.0f * m + 0.5f, true});
        datakit::MdbSpec panel = datakit::GaugeModelSpec(materials, quads);
        for (const auto& [name, y] : {std::pair{u"Top", kTop}, {u"Bottom", kBottom}, {u"Level1", 5.0f}, {u"Level2", 5.0f}}) {
            datakit::MdbNodeSpec node;
            node.parent = 0;
            // The node refers to its name by index, so the index is taken before the name is
            // pushed; the other way round it would point one past the name.
            node.name = static_cast<int32_t>(panel.names.size());
            // Element 13 is the y of the translation row, the value the hammer tests read back as
            // m[3][1]. Both level nodes start at 5, outside Top and Bottom, so a mark that was
            // moved can be told from one that was not.
            node.local[13] = y;
            panel.names.push_back(name);
            panel.nodes.push_back(node);
        }
        // Linking follows the loop so that it sees all four added nodes.
        datakit::LinkMdbNodes(panel.nodes);
        const std::vector<uint8_t> archive = datakit::WriteModelArchive(
            {{u"Panel.mdb", u"Model", datakit::WriteMdb(panel)},
             {u"Plate.mdb", u"Model",
              datakit::WriteMdb(datakit::GaugeModelSpec({{u"Plate"}}, {{0, 0.0f, -3.0f, 15.0f, 0.3f}}))}});
        EXPECT_TRUE(m_dir.Write("HUD/HUD.RAB", archive));
        const std::vector<uint8_t> plain = uiwindowrig::WindowFile(u"Panel.mdb", u"app:/Hud/Hud.rab");
        EXPECT_TRUE(m_dir.Write("HUD/ENERGYGUAGE_R_B.TPO", plain));
        EXPECT_TRUE(m_dir.Write("HUD/ENERGYGUAGE_L_B.TPO", plain));
        // The order of the two tracks matters: index 0 plays when the weapon is ready and index 1
        // while it recharges.
        datakit::TpoWriter energy;
        energy.Add(u"animation_model",
                   datakit::TpoNode::Array({datakit::TpoNode::Array({datakit::TpoNode::String(u"app:/Hud/Hud.rab"),
                                                                     datakit::TpoNode::String(u"Panel.mdb")}),
                                            datakit::TpoNode::Int(0)}));
        energy.Add(u"material_animation",
                   datakit::TpoNode::Array(
                       {datakit::TpoNode::Array({datakit::TpoNode::Data(TrackBlock(1.0f)), datakit::TpoNode::Int(0)}),
                        datakit::TpoNode::Array({datakit::TpoNode::Data(TrackBlock(30.0f)), datakit::TpoNode::Int(0)})}));
        EXPECT_TRUE(m_dir.Write("HUD/ENERGYGUAGE_R_P.TPO", energy.Write(datakit::Endian::Big)));
        EXPECT_TRUE(m_dir.Write("HUD/VEHICLEGUAGE_L_B.TPO", uiwindowrig::WindowFile(u"Plate.mdb", u"app:/Hud/Hud.rab")));
        MountAsApp();
    }
};

// Tests drive a panel by hand: MakePanel builds it, Step takes a reading, DrawFrame draws, and the
// material parameters or glyph draws of that frame are checked.
class HudWeaponPanelTest : public hudrig::HudDrawTest<PanelData> {
protected:
    // Energy mode may be asked for only with `right`, because the folder holds an energy file for
    // that side alone. The caller owns the panel, and traces are captured for the constructor
    // only.
    static std::unique_ptr<Panel> MakePanel(bool right, bool energy, uint32_t weapon = 0) {
        Panel::InitParam param;
        param.firstSlot = right ? 1 : 0;
        param.slot = right ? 0 : 1;
        param.weapon = weapon;
        param.gaugeSetting = energy ? 1 : 0;
        testsupport::TraceCapture quiet;
        return std::make_unique<Panel>(param);
    }
    // A weapon that is ready, uncharged and full of energy, with 7 of 30 rounds. Tests change just
    // the field they are about; the readiness and the hammer's charge keep their defaults.
    static Panel::Reading Weapon(bool current, uint32_t ammo = 7, uint32_t capacity = 30) {
        Panel::Reading reading;
        reading.alive = true;
        reading.current = current;
        reading.name = u"Rifle";
        reading.ammo = ammo;
        reading.capacity = capacity;
        reading.energy = 100.0f;
        reading.energyMax = 100.0f;
        return reading;
    }
    // Gives the bar's fill, from 0 for empty to 1 for full, as the material holds it. Tests read
    // it after a Step and a DrawFrame.
    static float Threshold(const Panel& panel, const char16_t* material) {
        return Param(panel.GetModel(), material, u"threshold")[0];
    }
    static void ExpectColour(const std::vector<float>& got, const std::vector<float>& want) {
        // A wrong size ends this helper before the loop can read past the shorter vector; the
        // calling test goes on.
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-4f) << "component " << i;
    }
    // k = 0 gives a and k = 1 gives b. The length is taken from a, so b must not be shorter.
    static std::vector<float> Lerp(const std::vector<float>& a, const std::vector<float>& b, float k) {
        std::vector<float> out;
        for (size_t i = 0; i < a.size(); ++i) out.push_back(a[i] + (b[i] - a[i]) * k);
        return out;
    }
};

// The pulse amount in the first drawn frame: the phase grows by 0.04 pi a frame and the amount is
// |sin| of it, here about 0.125. A colour part pulsing from 0.2 to 3.0 is then 0.2 + 2.8 x 0.125,
// about 0.55. The pulse repeats after 25 frames.
const float kBlink1 = std::fabs(std::sin(0.04f * std::numbers::pi_v<float>));

// Two panels share one hand and differ only in weapon index, so they take turns as `current`
// changes. The left hand mirrors the right: `side` flips both the x offset and the turn.
TEST_F(HudWeaponPanelTest, SwitchingWeaponsSlidesTheOldPanelOutInTenStepsAndTheNewOneIn) {
    for (const bool right : {true, false}) {
        SCOPED_TRACE(right ? "right-hand" : "left-hand");
        const float side = right ? 1.0f : -1.0f;
        std::unique_ptr<Panel> old = MakePanel(right, false, 0);
        std::unique_ptr<Panel> next = MakePanel(right, false, 1);
        // The current weapon slides in during the first steps.
        old->Step(Weapon(true));
        next->Step(Weapon(false));
        EXPECT_TRUE(old->IsShown());
        EXPECT_FALSE(next->IsShown());
        // A panel that is current from its very first step still slides in from the away pose, 200
        // out.
        EXPECT_FLOAT_EQ(old->GetSlide().start.position.x, 200.0f * side);
        // With the step above this makes ten, the full length of a slide.
        for (int i = 1; i < 10; ++i) old->Step(Weapon(true));
        EXPECT_TRUE(old->GetSlide().IsIdle());
        EXPECT_EQ(old->GetSlide().current.position.x, 0.0f);

        for (uint32_t step = 1; step <= 10; ++step) {
            SCOPED_TRACE(step);
            old->Step(Weapon(false));
            next->Step(Weapon(true));
            if (step == 1) {
                EXPECT_EQ(next->GetSlide().start.position.x, 200.0f * side) << "the new panel starts away";
                // A quaternion's y part is the sine of half the angle, so sin(pi/4) means a
                // quarter turn about the vertical axis.
                EXPECT_NEAR(next->GetSlide().start.rotation.y, side * std::sin(std::numbers::pi_v<float> / 4.0f), 1e-6f);
                // The slide is linear: one step of ten covers 200 / 10 = 20.
                EXPECT_NEAR(old->GetSlide().current.position.x, 20.0f * side, 1e-4f);
            }
            // The leaving panel stays visible for nine steps and disappears on the tenth, the step
            // in which it arrives at the away pose.
            EXPECT_EQ(old->IsShown(), step < 10) << "hidden as the slide-out ends";
        }
        EXPECT_EQ(old->GetSlide().current.position.x, 200.0f * side);
        EXPECT_NEAR(old->GetSlide().current.rotation.y, side * std::sin(std::numbers::pi_v<float> / 4.0f), 1e-6f);
        EXPECT_NEAR(old->GetSlide().current.rotation.w, std::cos(std::numbers::pi_v<float> / 4.0f), 1e-6f);
        EXPECT_TRUE(next->GetSlide().IsIdle());
        EXPECT_EQ(next->GetSlide().current.position.x, 0.0f);
        DrawFrame(*old);
        EXPECT_FALSE(old->WasDrawn());
        DrawFrame(*next);
        EXPECT_TRUE(next->WasDrawn());

        // Chosen again four steps into a slide-out: in again from the away pose.
        for (int i = 0; i < 4; ++i) next->Step(Weapon(false));
        // The four steps out had brought it to 80. The slide does not turn round there: it starts
        // again at 200, and its first step leads to 180.
        next->Step(Weapon(true));
        EXPECT_EQ(next->GetSlide().start.position.x, 200.0f * side);
        EXPECT_NEAR(next->GetSlide().current.position.x, 180.0f * side, 1e-3f);
    }
}

TEST_F(HudWeaponPanelTest, WhileRidingNoPanelDrawsAndAfterwardsItShowsWithoutASlide) {
    std::unique_ptr<Panel> panel = MakePanel(true, false);
    // Ten steps finish the slide-in, so the idle check after the ride can only fail through a new
    // slide.
    for (int i = 0; i < 10; ++i) panel->Step(Weapon(true));
    Panel::Reading riding = Weapon(true);
    riding.riding = true;
    panel->Step(riding);
    DrawFrame(*panel);
    EXPECT_FALSE(panel->WasDrawn());
    panel->Step(Weapon(true));
    // A slide takes ten steps, so being idle straight after the first step on foot proves that
    // none was started.
    EXPECT_TRUE(panel->GetSlide().IsIdle());
    DrawFrame(*panel);
    EXPECT_TRUE(panel->WasDrawn());
}

// Both hands use the same distances, mirrored: 96 in from their own edge, or 128 in energy mode,
// and 70 up from the bottom. A second player moves the panel from -700 to -900, and size 1
// multiplies the depth by 1.333, to about -933.
TEST_F(HudWeaponPanelTest, PanelsSitInTheirCornersAtTheirDepthsAndWriteAmmunitionOverCapacity) {
    struct Case {
        const char* name;
        bool right, energy;
        int32_t players, uiSize;
        float x, turn, depth;
    };
    const Case kCases[] = {
        {"right", true, false, 1, 0, 1920.0f - 96.0f, -0.25f, -700.0f},
        {"left", false, false, 1, 0, 96.0f, 0.25f, -700.0f},
        {"right, energy mode", true, true, 1, 0, 1920.0f - 128.0f, -0.25f, -700.0f},
        {"two players, size 0", true, false, 2, 0, 1920.0f - 96.0f, -0.25f, -900.0f},
        {"one player, size 1", true, false, 1, 1, 1920.0f - 96.0f, -0.25f, -700.0f * 1.333f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_players.count = c.players;
        std::unique_ptr<Panel> panel = MakePanel(c.right, c.energy);
        ASSERT_TRUE(panel->GetModel().IsLoaded());
        // The layout is asked for before any Step, so it depends on the panel and the screen and
        // not on a reading.
        const Panel::Layout layout = panel->LayoutOf(kFullHd, 1920, 1080);
        EXPECT_EQ(layout.x, c.x);
        EXPECT_EQ(layout.y, 1080.0f - 70.0f);
        EXPECT_EQ(layout.turn, c.turn);
        EXPECT_EQ(layout.iconU, c.right ? 1.0f : -1.0f);
        EXPECT_EQ(layout.align, c.right ? 0x1E : 0x0E);
        Panel::Reading reading = Weapon(true);
        reading.uiSize = c.uiSize;
        // The world matrix is checked below, so the slide has to be over first; until then the
        // panel is still offset and turned.
        for (int i = 0; i < 10; ++i) panel->Step(reading);
        EXPECT_EQ(panel->GetAmmoText(), u"7/30");
        DrawFrame(*panel);
        ASSERT_TRUE(panel->WasDrawn());
        EXPECT_FLOAT_EQ(panel->GetDrawnDepth(), c.depth);
        // The last row holds the translation, so this is the panel's z in the world. The tolerance
        // is wider than for the depth itself.
        EXPECT_NEAR(panel->GetWorld().m[3][2], c.depth, 0.05f);
        const std::vector<uiwindowrig::DrawCall> glyphs = Glyphs();
        // One draw for the name and then one for the ammunition, with six elements per glyph: 30
        // for "Rifle" and 24 for "7/30".
        ASSERT_EQ(glyphs.size(), 2u);
        EXPECT_EQ(glyphs[0].count, 6u * 5u) << "Rifle";
        EXPECT_EQ(glyphs[1].count, 6u * 4u) << "7/30";
    }
}

TEST_F(HudWeaponPanelTest, EnergyModeFillsTheWeaponBarByReadinessWhileRechargingAndByAmmunitionOnceReady) {
    std::unique_ptr<Panel> panel = MakePanel(true, true);
    ASSERT_GE(panel->GetTrack(), 0);
    // Read before the first pulse overwrites it, so that the ready state can be checked for giving
    // back the model's own colour.
    const std::vector<float> barColour = Param(panel->GetModel(), u"WeaponBar", u"color");
    Panel::Reading recharging = Weapon(true);
    // Below full readiness the bar shows 0.4 and not the ammunition's 7 / 30, about 0.23, so the
    // two sources cannot be confused.
    recharging.readiness = 0.4f;
    panel->Step(recharging);
    DrawFrame(*panel);
    EXPECT_FLOAT_EQ(Threshold(*panel, u"WeaponBar"), 0.4f);
    ExpectColour(Param(panel->GetModel(), u"Weaponguage", u"prog_control_color"),
                 Lerp({0.2f, 0.2f, 0.2f, 1.0f}, {3.0f, 0.0f, 0.0f, 1.0f}, kBlink1));
    ExpectColour(Param(panel->GetModel(), u"WeaponBar", u"color"),
                 Lerp({1.5f, 0.2f, 0.2f, 1.0f}, {1.5f, 1.5f, 1.5f, 1.0f}, kBlink1));
    ASSERT_NE(panel->GetTrackState(1), nullptr);
    EXPECT_TRUE(panel->GetTrackState(1)->playing) << "track t + 1 while recharging";
    EXPECT_EQ(panel->GetTrackState(1)->mode, 2);

    // The default readiness counts as ready: the pulse stops, the gauge turns white, and track 0
    // takes over from track 1.
    panel->Step(Weapon(true));
    DrawFrame(*panel);
    EXPECT_FLOAT_EQ(Threshold(*panel, u"WeaponBar"), 7.0f / 30.0f);
    EXPECT_EQ(Param(panel->GetModel(), u"Weaponguage", u"prog_control_color"), (std::vector<float>{1, 1, 1, 1}));
    EXPECT_EQ(Param(panel->GetModel(), u"WeaponBar", u"color"), barColour);
    EXPECT_FALSE(panel->GetTrackState(1)->playing);
    EXPECT_TRUE(panel->GetTrackState(0)->playing);
    EXPECT_EQ(panel->GetTrackState(0)->mode, 1);

    // A weapon without a magazine shows an empty bar, not a division by 0.
    panel->Step(Weapon(true, 0, 0));
    DrawFrame(*panel);
    EXPECT_EQ(Threshold(*panel, u"WeaponBar"), 0.0f);
}

// The warning limit is inclusive: 25 of 100 pulses and 26 does not. Exhaustion outranks the
// amount, so 80 of 100 still pulses red, while the fill keeps showing the true share.
TEST_F(HudWeaponPanelTest, TheWingBarPulsesOrangeAtAQuarterRedWhenExhaustedAndKeepsItsColourAbove) {
    struct Case {
        const char* name;
        float energy;
        bool exhausted;
        std::vector<float> gaugeFrom, gaugeTo, barFrom, barTo;  // empty: white and the kept colour
    };
    // The colour that PanelData gives the WingBar material.
    const std::vector<float> kept = {0.3f, 0.8f, 1.0f, 1.0f};
    const Case kCases[] = {
        {"a quarter", 25.0f, false, {0.1f, 0.1f, 0.1f, 1.0f}, {3, 1, 0, 1}, {1.5f, 1.5f, 0.2f, 1.0f}, {1.5f, 1.5f, 1.5f, 1.0f}},
        {"just above", 26.0f, false, {}, {}, {}, {}},
        {"exhausted", 80.0f, true, {0.2f, 0.2f, 0.2f, 1.0f}, {3, 0, 0, 1}, {1.5f, 0.2f, 0.2f, 1.0f}, {1.5f, 1.5f, 1.5f, 1.0f}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new panel for each case starts the pulse at its first frame, which is what kBlink1
        // stands for.
        std::unique_ptr<Panel> panel = MakePanel(true, true);
        Panel::Reading reading = Weapon(true);
        reading.energy = c.energy;
        reading.exhausted = c.exhausted;
        panel->Step(reading);
        DrawFrame(*panel);
        EXPECT_FLOAT_EQ(Threshold(*panel, u"WingBar"), c.energy / 100.0f);
        const std::vector<float> gauge = Param(panel->GetModel(), u"WingGuage", u"prog_control_color");
        const std::vector<float> bar = Param(panel->GetModel(), u"WingBar", u"color");
        if (c.gaugeFrom.empty()) {
            EXPECT_EQ(gauge, (std::vector<float>{1, 1, 1, 1}));
            ExpectColour(bar, kept);
        } else {
            ExpectColour(gauge, Lerp(c.gaugeFrom, c.gaugeTo, kBlink1));
            ExpectColour(bar, Lerp(c.barFrom, c.barTo, kBlink1));
        }
    }
}

// Each bar covers the span between two neighbouring levels. With 0, 50 and 100, a charge of 25
// fills the first bar to 25 / 50 = 0.5; 75 fills it fully and the second to (75 - 50) / 50 = 0.5.
// At 100 the last level is reached and all bars turn red, with the third still empty because no
// level follows.
TEST_F(HudWeaponPanelTest, HammerBarsFillByTheLevelReachedTurnRedAndPulseWhileCharging) {
    const std::vector<float> dim = {0.5f, 0.5f, 0.5f, 1.0f}, bright = {1.2f, 1.2f, 1.2f, 1.0f};
    const std::vector<float> red = {1.0f, 0.0f, 0.0f, 1.0f};
    std::unique_ptr<Panel> panel = MakePanel(true, false);
    const int32_t levels[3] = {0, 50, 100};
    panel->SetupHammer(levels);
    ASSERT_TRUE(panel->IsHammer());
    const tpm::ModelGpuData& nodes = panel->GetModel().Model()->Nodes();
    // Marks at the levels' share from the bottom: step (2 - -2) / 2.
    EXPECT_FLOAT_EQ(nodes.nodes[static_cast<size_t>(nodes.FindNodeIndex(u"Level1"))].local.m[3][1], 0.0f);
    // One more step of 2 below Level1's 0, which is kBottom. Both marks stood at 5 in the model
    // file.
    EXPECT_FLOAT_EQ(nodes.nodes[static_cast<size_t>(nodes.FindNodeIndex(u"Level2"))].local.m[3][1], -2.0f);
    EXPECT_EQ(panel->LayoutOf(kFullHd, 1920, 1080).nameX, -330.0f);

    struct Case {
        int32_t charge;
        float bar1, bar2, bar3;
        bool allRed;
    };
    const Case kCases[] = {{25, 0.5f, 0.0f, 0.0f, false}, {75, 1.0f, 0.5f, 0.0f, false}, {100, 1.0f, 1.0f, 0.0f, true}};
    // All cases share one panel, so the pulse runs on from frame to frame; the check after the
    // loop counts on exactly these three draws.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.charge);
        Panel::Reading reading = Weapon(true);
        reading.charge = c.charge;
        panel->Step(reading);
        DrawFrame(*panel);
        EXPECT_FLOAT_EQ(Threshold(*panel, u"HammerGrad1"), c.bar1);
        EXPECT_FLOAT_EQ(Threshold(*panel, u"HammerGrad2"), c.bar2);
        EXPECT_FLOAT_EQ(Threshold(*panel, u"HammerGrad3"), c.bar3);
        for (const char16_t* bar : {u"HammerGrad1", u"HammerGrad2", u"HammerGrad3"}) {
            if (c.allRed) ExpectColour(Param(panel->GetModel(), bar, u"color"), red);
        }
    }
    // Three drawn frames of charging: the pulse of |sin| of the amount.
    const float h = std::fabs(std::sin(3.0f * 0.04f * std::numbers::pi_v<float>));
    // The sine is applied twice: h is |sin(0.12 pi)|, about 0.368, and the weight is sin(h), about
    // 0.360. The parts therefore stand near 0.5 + 0.7 x 0.36 = 0.75.
    ExpectColour(Param(panel->GetModel(), u"HammerGrad2", u"prog_control_color"), Lerp(dim, bright, std::sin(h)));
    Panel::Reading idle = Weapon(true);
    // Without a charge the pulse does not run on or fade: the gauge colour is back at its dim end
    // in the next frame.
    panel->Step(idle);
    DrawFrame(*panel);
    ExpectColour(Param(panel->GetModel(), u"HammerGrad1", u"prog_control_color"), dim);
    // Back at level 0 the bars take their kept colours again.
    ExpectColour(Param(panel->GetModel(), u"HammerGrad1", u"color"), {1.0f, 0.9f, 0.3f, 1.0f});

    // Two levels: reaching level 1 turns the first bar red.
    std::unique_ptr<Panel> two = MakePanel(true, false);
    const int32_t twoLevels[2] = {0, 40};
    two->SetupHammer(twoLevels);
    Panel::Reading charged = Weapon(true);
    // 40 is the last of the two levels, so the bar is full at 40 / 40 and red at once.
    charged.charge = 40;
    two->Step(charged);
    DrawFrame(*two);
    ExpectColour(Param(two->GetModel(), u"HammerGrad1", u"color"), red);
    EXPECT_FLOAT_EQ(Threshold(*two, u"HammerGrad1"), 1.0f);
}

// One level leaves no span to take a share of, so the bar is either empty or full: 5 is below the
// level of 10 and 10 reaches it. The last case shows that it empties again.
TEST_F(HudWeaponPanelTest, AHammerOfOneLevelFillsItsBarOnlyOnceReachedAndMovesNoMarks) {
    std::unique_ptr<Panel> panel = MakePanel(true, false);
    const int32_t level[1] = {10};
    panel->SetupHammer(level);
    const tpm::ModelGpuData& nodes = panel->GetModel().Model()->Nodes();
    // The mark is still at the height from the model file; with a single level there is no step to
    // compute.
    EXPECT_EQ(nodes.nodes[static_cast<size_t>(nodes.FindNodeIndex(u"Level1"))].local.m[3][1], 5.0f);
    struct Case {
        int32_t charge;
        float bar1;
    };
    for (const Case& c : {Case{5, 0.0f}, Case{10, 1.0f}, Case{0, 0.0f}}) {
        SCOPED_TRACE(c.charge);
        // No ammunition and no capacity, to show that the hammer's bar follows the charge alone.
        Panel::Reading reading = Weapon(true, 0, 0);
        reading.charge = c.charge;
        panel->Step(reading);
        DrawFrame(*panel);
        EXPECT_EQ(Threshold(*panel, u"HammerGrad1"), c.bar1);
    }

    // No hammer outside energy mode: its materials hidden.
    std::unique_ptr<Panel> plain = MakePanel(false, false);
    // Checked without a Step or a draw, so the constructor already hides the hammer's materials.
    // It does so through the alpha of their gauge colour.
    EXPECT_FALSE(plain->IsHammer());
    for (const char16_t* m : {u"HammerGrad1", u"HammerGrad2", u"HammerGrad3", u"HammerGuage"})
        EXPECT_EQ(Param(plain->GetModel(), m, u"prog_control_color")[3], 0.0f);
}

// A reading from the vehicle; `seat` says whether the soldier's seat, and so the text of its
// entries, can be read.
Vehicle::Reading Riding(std::vector<Vehicle::Entry> entries, bool seat = true) {
    Vehicle::Reading reading;
    reading.alive = true;
    reading.riding = true;
    reading.seat = seat;
    reading.entries = std::move(entries);
    return reading;
}

TEST_F(HudWeaponPanelTest, TheVehicleGaugeStacksOnePlatePerWeaponOfTheSeatForTheRide) {
    Vehicle::InitParam param;
    Vehicle gauge(param);
    ASSERT_TRUE(gauge.GetModel().IsLoaded());
    // An entry holds whether there is a weapon, its name and its ammunition. The empty one in the
    // middle is skipped but still takes up an index.
    const Vehicle::Entry cannon{true, u"Cannon", 12}, none{}, gun{true, u"Gun", 0};
    gauge.Step(Riding({cannon, none, gun}));
    // The list holds indices into the seat's entries, not copies of them, hence 0 and 2.
    EXPECT_EQ(gauge.GetList(), (std::vector<int32_t>{0, 2}));
    // Rows are 70 apart and counted back from the last, which sits at 0: row 0 of 2 lies one row
    // off.
    EXPECT_EQ(Vehicle::RowOffset(0, 2), -70.0f);
    EXPECT_EQ(Vehicle::RowOffset(1, 2), 0.0f);
    DrawFrame(gauge);
    EXPECT_EQ(gauge.GetDrawnPlates(), 2u);
    const std::vector<uiwindowrig::DrawCall> glyphs = Glyphs();
    // Two texts per plate, name and then ammunition. A count of 0 is written out and not left
    // blank.
    ASSERT_EQ(glyphs.size(), 4u);
    EXPECT_EQ(glyphs[0].count, 6u * 3u) << "Gun first (the last listed)";
    EXPECT_EQ(glyphs[1].count, 6u * 1u) << "0";
    EXPECT_EQ(glyphs[2].count, 6u * 6u) << "Cannon";
    EXPECT_EQ(glyphs[3].count, 6u * 2u) << "12";
    EXPECT_FLOAT_EQ(gauge.GetDrawnDepth(), -600.0f);

    // The list stays for the ride even when the seat's entries change.
    gauge.Step(Riding({cannon}));
    // The list still names index 2 while the seat now has a single entry, so a listed index may
    // lie past the end of the entries.
    EXPECT_EQ(gauge.GetList().size(), 2u);
    // Leaving hides the stack at the next step; another ride builds anew.
    Vehicle::Reading walking;
    walking.alive = true;
    gauge.Step(walking);
    EXPECT_TRUE(gauge.GetList().empty());
    DrawFrame(gauge);
    EXPECT_EQ(gauge.GetDrawnPlates(), 0u);
    // The step on foot emptied the list, so this ride builds it from its own entries, where the
    // gun has index 0.
    gauge.Step(Riding({gun}));
    EXPECT_EQ(gauge.GetList(), (std::vector<int32_t>{0}));

    // Without its seat the plates draw without texts.
    gauge.Step(Riding({}, false));
    DrawFrame(gauge);
    // The plate comes from the list made when the ride began, so it is drawn although this reading
    // has no entries at all; only the texts need them.
    EXPECT_EQ(gauge.GetDrawnPlates(), 1u);
    EXPECT_TRUE(Glyphs().empty());
}

// From the base depth of -600, size 1 gives 600 x 1.333 = 799.8, size 2 gives 600 x 1.5 = 900, and
// a second player at size 0 gives 800.
TEST_F(HudWeaponPanelTest, TheVehicleGaugeMovesAwayWithTheUiSizeAndASecondPlayer) {
    struct Case {
        const char* name;
        int32_t players, uiSize;
        float depth;
    };
    const Case kCases[] = {{"size 1", 1, 1, -799.8f}, {"two players", 2, 0, -800.0f}, {"size 2", 1, 2, -900.0f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Set before the gauge is built, and with a new gauge for each case, so no depth or list
        // carries over.
        m_players.count = c.players;
        Vehicle::InitParam param;
        Vehicle gauge(param);
        Vehicle::Reading reading = Riding({{true, u"Cannon", 1}});
        reading.uiSize = c.uiSize;
        gauge.Step(reading);
        DrawFrame(gauge);
        EXPECT_FLOAT_EQ(gauge.GetDrawnDepth(), c.depth);
    }
    // The two ends of the range: 0 must give one digit and not an empty text, and the largest
    // 32-bit value needs all ten digits without turning negative.
    EXPECT_EQ(UIntToWString(0), u"0");
    EXPECT_EQ(UIntToWString(4294967295u), u"4294967295");
}

}  // namespace hud_weapon_panel_test
