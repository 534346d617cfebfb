// The armour gauge, the reload gauge and the prompt on the null GPU
// backend, over kit-made gauge files: the numbers (1 for a fraction, held at
// 999999), the shake of a hit and its restart, the pulse at a quarter of the
// armour, the depth by the UI size and the player count, the vehicle's bar
// and numbers while riding, a gauge file that fails the parameter-file check
// (no model, nothing drawn), the reload gauges' anchors and when they show,
// the prompt's choice of text, and the text scale of the perspective mode.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "animation_physics/animation/AnimationModel.h"
#include "base/resource/ResourceManager.h"
#include "game/objects/GameDataLink.h"
#include "graphics/font/Font.h"
#include "tests/ui/framework/UiWindowRig.h"
#include "tests/ui/hud/HudDrawRig.h"
#include "ui/framework/UiResource.h"
#include "ui/hud/HudPlayer_DurabilityGauge.h"
#include "ui/hud/HudPlayer_ReloadGauge.h"
#include "ui/hud/HudPlayer_RescueMessage.h"

namespace hud_gauges_test {

using datakit::GaugeMaterialSpec;
using datakit::GaugeQuadSpec;
using Gauge = HudPlayer_DurabilityGauge;
using Reload = HudPlayer_ReloadGauge;

using hudrig::kFullHd;
using hudrig::kGlyphStride;

// The gauges' files below a temporary folder mounted as "app:/": the
// shader, one archive with an armour gauge and a reload bar of the named
// materials, and the two parameter files naming them.
class HudData : public hudrig::AppFolder {
public:
    // The files are all written before MountAsApp, which opens the folder to widgets as the last
    // step. Their names on disk are upper case, while the references inside the parameter files
    // are mixed case, as in "app:/Hud/Hud.rab".
    HudData() {
        const std::vector<uint8_t> effect = datakit::WriteGaugeModelEffect();
        EXPECT_TRUE(m_dir.Write("SHADER/DX11/UI_GAUGE.TPO", effect));
        // The tests look these materials up by name, so a renamed one fails their Param calls. The
        // order matters too: the quads below begin with 0 to 4, in step with the five entries
        // here.
        const std::vector<GaugeMaterialSpec> armour = {{u"PowerGuage1", {0.5f, 0.5f, 1.0f, 1.0f}},
                                                       {u"BarGrad", {0.2f, 0.8f, 1.0f, 1.0f}},
                                                       {u"VehicleBarGrad", {1.0f, 0.8f, 0.2f, 1.0f}},
                                                       {u"Text_Pow", {}},
                                                       {u"Text_Def", {}}};
        const std::vector<GaugeQuadSpec> armourQuads = {{0, 0.0f, 0.0f, 1.0f, 3.0f},
                                                        {1, 2.0f, 0.0f, 7.0f, 0.5f, true},
                                                        {2, 2.0f, 3.0f, 7.0f, 3.3f, true},
                                                        {3, 5.5f, 1.0f, 6.5f, 1.5f},
                                                        {4, 5.5f, 2.0f, 6.5f, 2.5f}};
        // Both models sit in one archive under the same inner name, "Model", so only the .mdb name
        // tells the armour gauge from the reload bar.
        const std::vector<uint8_t> archive = datakit::WriteModelArchive(
            {{u"Armour.mdb", u"Model", datakit::WriteMdb(datakit::GaugeModelSpec(armour, armourQuads))},
             {u"Reload.mdb", u"Model",
              datakit::WriteMdb(datakit::GaugeModelSpec({{u"GuageBar"}}, {{0, -4.0f, -0.3f, 4.0f, 0.3f, true}}))}});
        EXPECT_TRUE(m_dir.Write("HUD/HUD.RAB", archive));
        WriteGaugeFile(uiwindowrig::WindowFile(u"Armour.mdb", u"app:/Hud/Hud.rab"));
        const std::vector<uint8_t> reload = uiwindowrig::WindowFile(u"Reload.mdb", u"app:/Hud/Hud.rab");
        EXPECT_TRUE(m_dir.Write("HUD/RELOADGUAGE.TPO", reload));
        MountAsApp();
    }
    // Replaces whatever gauge file is there. A gauge reads the file in its constructor, so new
    // bytes only matter to gauges made afterwards.
    void WriteGaugeFile(const std::vector<uint8_t>& bytes) { EXPECT_TRUE(m_dir.Write("HUD/POURGAUGE.TPO", bytes)); }
    void RemoveGaugeFile() { std::remove(m_dir.File("HUD/POURGAUGE.TPO").c_str()); }
};

// Gauges are locals of the test bodies, so they are gone before TearDown destroys the UI
// resources. Each test gets a fresh fixture and with it a fresh folder, so a gauge file broken by
// one test does not reach the next.
class HudGaugeTest : public hudrig::HudDrawTest<HudData> {
protected:
    // A living soldier on foot. With the default maximum of 200, a quarter of the armour is
    // exactly 50, the figure the pulse test leans on.
    static Gauge::Reading Armour(float durability, float maximum = 200.0f) {
        Gauge::Reading reading;
        reading.alive = true;
        reading.durability = durability;
        reading.maximum = maximum;
        return reading;
    }
    // Draw calls of any kind in the log.
    static int Draws() {
        // rfind with position 0 can only match at the start of the line, so this counts the
        // entries beginning with "Draw". DrawFrame clears the log first, which makes the result
        // the count of a single frame.
        int n = 0;
        for (const std::string& line : Null().CallLog()) n += line.rfind("Draw", 0) == 0 ? 1 : 0;
        return n;
    }
    // The root node's offset: the gauge's shake in the drawn model.
    static float RootOffset(const HudModel& model) { return model.Model()->Nodes().nodes[0].world.m[3][0]; }
    // The vertical place of the text drawn last, read back from the font's current transform
    // buffer. For the armour gauge that is the maximum, since it is drawn after the current value.
    // A buffer shorter than 16 floats leaves the matrix zeroed and gives 0.
    static float TextY() {
        std::vector<uint8_t> bytes;
        xgl::Font* font = UiResource::CurrentFont();
        EXPECT_TRUE(Null().ReadContents(font->TransformBuffer().Current()->buffer.Get(), 0, &bytes));
        float world[16] = {};
        if (bytes.size() >= sizeof(world)) std::memcpy(world, bytes.data(), sizeof(world));
        // Element 7 is row 1, column 3: the buffer keeps its translation in the last column,
        // whereas the matrices checked elsewhere in these tests keep it in row 3.
        return world[7];
    }
};

TEST_F(HudGaugeTest, NumbersShowOneForAFractionAndHoldAtTheLimit) {
    struct Case {
        const char* name;
        float durability, maximum;
        std::u16string current, maximumText;
    };
    const Case kCases[] = {
        {"a fraction shows 1", 0.4f, 200.0f, u"1", u"200"},
        {"held at 999999", 1000000.0f, 1000000.0f, u"999999", u"999999"},
        {"truncated", 150.7f, 200.0f, u"150", u"200"},
        {"none left", 0.0f, 200.0f, u"0", u"200"},
    };
    // A new gauge for each case, so that going from 1000000 down to 150.7 is not taken for a hit.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Gauge::InitParam param;
        Gauge gauge(param);
        ASSERT_TRUE(gauge.GetModel().IsLoaded());
        gauge.Step(Armour(c.durability, c.maximum));
        EXPECT_EQ(gauge.GetCurrentText(), c.current);
        EXPECT_EQ(gauge.GetMaximumText(), c.maximumText);
        DrawFrame(gauge);
        const std::vector<uiwindowrig::DrawCall> glyphs = Glyphs();
        ASSERT_EQ(glyphs.size(), 2u);
        // Six vertices for each character: "999999" makes 36, "1" makes 6. The first draw is the
        // current value and the second the maximum.
        EXPECT_EQ(glyphs[0].count, 6u * c.current.size());
        EXPECT_EQ(glyphs[1].count, 6u * c.maximumText.size());
    }
    // Neither input has a usable integer value: NaN shows as 0, and -3e9, which is below the
    // 32-bit range, is held at the negative limit.
    EXPECT_EQ(Gauge::ShownValue(std::nanf("")), 0);
    EXPECT_EQ(Gauge::ShownValue(-3e9f), -999999);
}

// Step notices the hit by comparing the armour with the previous reading, so the first reading
// never counts as one. The shake then advances with each drawn frame, not with each step, which is
// why the loops below only draw.
TEST_F(HudGaugeTest, AHitShakesTheGaugeForTwentyNineFramesAndASecondHitRestartsTheCount) {
    Gauge::InitParam param;
    Gauge gauge(param);
    gauge.Step(Armour(150.0f));
    DrawFrame(gauge);
    EXPECT_FALSE(gauge.IsShaking());
    EXPECT_EQ(RootOffset(gauge.GetModel()), 0.0f);
    gauge.Step(Armour(140.0f));
    ASSERT_TRUE(gauge.IsShaking());
    // One period of the shake, four frames long: frame 1 gives 10, frame 2 gives 0, frame 3 gives
    // -10, frame 4 gives 0. Frame 29 is at index 28 % 4 = 0, so the last shaken frame is at 10
    // again.
    const float kSteps[4] = {10.0f, 0.0f, -10.0f, 0.0f};
    for (int frame = 1; frame <= 29; ++frame) {
        SCOPED_TRACE(frame);
        DrawFrame(gauge);
        const float expected = kSteps[(frame - 1) % 4];
        // The phase adds up in single precision: its zeros are near zero.
        EXPECT_NEAR(gauge.GetShakeOffset(), expected, 1e-3f);
        EXPECT_NEAR(RootOffset(gauge.GetModel()), expected, 1e-3f);
        // The numbers move down with it (the maximum drawn last).
        if (frame == 1) EXPECT_NEAR(TextY(), Gauge::kMaximumRect[1] + 10.0f, 1e-3f);
    }
    // The thirtieth draw is the one that ends the shake and puts the numbers back at their resting
    // place.
    DrawFrame(gauge);
    EXPECT_FALSE(gauge.IsShaking());
    EXPECT_EQ(gauge.GetShakeOffset(), 0.0f);
    EXPECT_NEAR(TextY(), Gauge::kMaximumRect[1], 1e-3f);

    // A second hit ten frames into a shake: 29 frames again from there.
    gauge.Step(Armour(130.0f));
    for (int frame = 0; frame < 10; ++frame) DrawFrame(gauge);
    // Had the count not restarted here, the shake would have ended during the next loop, as 10 +
    // 29 = 39 frames exceeds its length. Still shaking after those 29 draws therefore proves the
    // restart.
    gauge.Step(Armour(120.0f));
    for (int frame = 0; frame < 29; ++frame) DrawFrame(gauge);
    EXPECT_TRUE(gauge.IsShaking());
    DrawFrame(gauge);
    EXPECT_FALSE(gauge.IsShaking());
}

TEST_F(HudGaugeTest, ArmourAtAQuarterPulsesTheLabelAndTheBarAndAboveItStops) {
    Gauge::InitParam param;
    Gauge gauge(param);
    // Taken before the first step, while the bar still has the colour from its file, to compare
    // with once the pulse is over.
    const std::vector<float> barColour = Param(gauge.GetModel(), u"BarGrad", u"color");
    // 50 of 200 is exactly 0.25: the limit itself counts as low.
    gauge.Step(Armour(50.0f));
    EXPECT_TRUE(gauge.IsLow());
    EXPECT_FLOAT_EQ(Param(gauge.GetModel(), u"BarGrad", u"threshold")[0], 0.25f);
    DrawFrame(gauge);
    // One pulse step: k = |sin(0.04 pi)|, the label from (4, 0, 0) toward grey.
    const float k = std::fabs(std::sin(0.04f * std::numbers::pi_v<float>));
    // With k about 0.125, the label's red is 4 - 3.8 * 0.125, about 3.52, and its green about
    // 0.025. The bar's red stays at 1.5 while its green rises from 0.2 to about 0.36.
    const std::vector<float> label = Param(gauge.GetModel(), u"PowerGuage1", u"prog_control_color");
    EXPECT_NEAR(label[0], 4.0f + (0.2f - 4.0f) * k, 1e-4f);
    EXPECT_NEAR(label[1], 0.2f * k, 1e-4f);
    const std::vector<float> bar = Param(gauge.GetModel(), u"BarGrad", u"color");
    EXPECT_NEAR(bar[0], 1.5f, 1e-4f);
    EXPECT_NEAR(bar[1], 0.2f + 1.3f * k, 1e-4f);
    // Each draw adds 0.04 pi to the phase, so the second one brings it to 0.08 pi.
    DrawFrame(gauge);
    EXPECT_NEAR(gauge.GetPulsePhase(), 0.08f * std::numbers::pi_v<float>, 1e-5f);

    // Just above a quarter: the pulse ends and its phase starts again.
    gauge.Step(Armour(50.2f));
    // 50.2 of 200 is 0.251. The step alone clears the low state and the phase; the colours are
    // checked only after the next draw.
    EXPECT_FALSE(gauge.IsLow());
    EXPECT_EQ(gauge.GetPulsePhase(), 0.0f);
    DrawFrame(gauge);
    EXPECT_EQ(Param(gauge.GetModel(), u"PowerGuage1", u"prog_control_color"), (std::vector<float>{1, 1, 1, 1}));
    EXPECT_EQ(Param(gauge.GetModel(), u"BarGrad", u"color"), barColour);
}

TEST_F(HudGaugeTest, TheUiSizeAndASecondPlayerMoveTheGaugeAway) {
    struct Case {
        const char* name;
        int32_t uiSize, players;
        float depth;
    };
    const Case kCases[] = {
        {"size 0, one player", 0, 1, -600.0f},
        {"size 1, one player", 1, 1, -600.0f * 1.333f},
        {"size 2, two players", 2, 2, -1200.0f},
        {"a size outside 0 to 2 draws as 0", 7, 1, -600.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Set before the gauge exists, so the count is in place whenever the widget asks the game
        // data link for it.
        m_players.count = c.players;
        Gauge::InitParam param;
        Gauge gauge(param);
        Gauge::Reading reading = Armour(200.0f);
        reading.uiSize = c.uiSize;
        // The capture has to be open before Step, which is where the warning is written.
        testsupport::TraceCapture trace;
        gauge.Step(reading);
        // Checks both directions at once: the warning must appear for size 7 and must be absent
        // for the valid sizes.
        EXPECT_EQ(trace.Contains("UI size 7 outside 0 to 2"), c.uiSize == 7);
        DrawFrame(gauge);
        EXPECT_FLOAT_EQ(gauge.GetDrawnDepth(), c.depth);
        EXPECT_NEAR(gauge.GetWorld().m[3][2], c.depth, 0.05f);
    }
}

TEST_F(HudGaugeTest, RidingShowsTheVehiclesBarAndNumbersAndLeavingHidesThemTheNextStep) {
    Gauge::InitParam param;
    Gauge gauge(param);
    // The vehicle's bar is always part of the model and is hidden by an alpha of 0, already so
    // before the first step.
    EXPECT_EQ(Param(gauge.GetModel(), u"VehicleBarGrad", u"prog_control_color")[3], 0.0f);
    Gauge::Reading riding = Armour(180.0f);
    riding.riding = true;
    riding.vehicleDurability = 750.0f;
    riding.vehicleMaximum = 1500.0f;
    // The two bars are independent: the vehicle's shows 750 / 1500 = 0.5 while the soldier's own
    // stays at 180 / 200 = 0.9. Only the numbers switch over to the vehicle.
    gauge.Step(riding);
    EXPECT_EQ(Param(gauge.GetModel(), u"VehicleBarGrad", u"prog_control_color"), (std::vector<float>{1, 1, 1, 1}));
    EXPECT_FLOAT_EQ(Param(gauge.GetModel(), u"VehicleBarGrad", u"threshold")[0], 0.5f);
    EXPECT_FLOAT_EQ(Param(gauge.GetModel(), u"BarGrad", u"threshold")[0], 0.9f);
    EXPECT_EQ(gauge.GetCurrentText(), u"750");
    EXPECT_EQ(gauge.GetMaximumText(), u"1500");
    // Armour leaves riding at its default, so this reading is a soldier on foot again.
    gauge.Step(Armour(180.0f));
    EXPECT_EQ(Param(gauge.GetModel(), u"VehicleBarGrad", u"prog_control_color")[3], 0.0f);
    EXPECT_EQ(gauge.GetCurrentText(), u"180");
    EXPECT_EQ(gauge.GetMaximumText(), u"200");
    // A soldier that is gone draws nothing.
    gauge.Step(Gauge::Reading{});
    DrawFrame(gauge);
    EXPECT_EQ(Draws(), 0);
}

TEST_F(HudGaugeTest, AGaugeFileThatFailsTheCheckLeavesNoModelAndNothingIsDrawn) {
    // The valid file serves as the base, so each damaged copy differs from it in one byte only and
    // the check fails for that byte alone.
    const std::vector<uint8_t> good = uiwindowrig::WindowFile(u"Armour.mdb", u"app:/Hud/Hud.rab");
    std::vector<uint8_t> magic = good;
    magic[0] ^= 0x20;
    std::vector<uint8_t> version = good;
    version[7] = 0x03;  // 0x0103, written big-endian
    struct Case {
        const char* name;
        const std::vector<uint8_t>* bytes;  // null: no file
        const char* trace;
    };
    const Case kCases[] = {
        {"another magic", &magic, "invalid TPO data"},
        {"another version", &version, "invalid TPO data"},
        {"no file", nullptr, "HudPlayer_DurabilityGauge( file not read : app:/Hud/PourGauge.tpo )"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        if (c.bytes) {
            m_data->WriteGaugeFile(*c.bytes);
        } else {
            m_data->RemoveGaugeFile();
        }
        testsupport::TraceCapture trace;
        Gauge::InitParam param;
        Gauge gauge(param);
        EXPECT_TRUE(trace.Contains(c.trace));
        EXPECT_FALSE(gauge.GetModel().IsLoaded());
        // Falling armour below a quarter, 10 and then 5 of 200, takes the gauge through both a hit
        // and the low state without a model to work on.
        gauge.Step(Armour(10.0f));
        gauge.Step(Armour(5.0f));
        DrawFrame(gauge);
        EXPECT_EQ(Draws(), 0);
    }
}

TEST_F(HudGaugeTest, ReloadGaugesAnchorBesideOrAboveTheMiddle) {
    struct Case {
        const char* name;
        int32_t placement;
        HudViewport viewport;
        int32_t windowWidth, windowHeight;
        float x, y, turn;
    };
    // Left and right are inset 320 from the viewport's edges, so right is 1920 - 320 = 1600, and y
    // is 170 above the middle, 540 - 170 = 370. At 1280 x 720 both distances shrink by 2/3: x is
    // 640 - 213.3 = 426.7, counted from the half's own left edge, and y is 360 - 113.3 = 246.7.
    const Case kCases[] = {
        {"left, 1920 x 1080", Reload::kLeft, kFullHd, 1920, 1080, 320.0f, 370.0f, 0.25f},
        {"right, 1920 x 1080", Reload::kRight, kFullHd, 1920, 1080, 1600.0f, 370.0f, -0.25f},
        {"centre, 1920 x 1080", Reload::kCentre, kFullHd, 1920, 1080, 960.0f, 370.0f, 0.0f},
        // The right half of a 1280 x 720 window: scaled by the window, placed
        // in the half.
        {"right, second player's half", Reload::kRight, {640, 0, 640, 720}, 1280, 720, 640.0f - 320.0f * 2.0f / 3.0f,
         360.0f - 170.0f * 2.0f / 3.0f, -0.25f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Reload::Anchor anchor = Reload::AnchorOf(c.placement, c.viewport, c.windowWidth, c.windowHeight);
        EXPECT_NEAR(anchor.x, c.x, 1e-3f);
        EXPECT_NEAR(anchor.y, c.y, 1e-3f);
        EXPECT_FLOAT_EQ(anchor.turn, c.turn);
    }
}

TEST_F(HudGaugeTest, AReloadGaugeShowsOnlyWhileItsCurrentWeaponReloadsOnFoot) {
    struct Case {
        const char* name;
        Reload::Reading reading;
        bool drawn;
    };
    // The reading's values are, in order, alive, active, reloads, readiness and riding. The first
    // row meets every condition, and each later row breaks one of them; a readiness of 1 means the
    // reload is complete.
    const Case kCases[] = {
        {"current, reloading", {true, true, true, 0.5f, false}, true},
        {"riding", {true, true, true, 0.5f, true}, false},
        {"a weapon that never reloads", {true, true, false, 0.0f, false}, false},
        {"not the slot's current weapon", {true, false, true, 0.5f, false}, false},
        {"ready", {true, true, true, 1.0f, false}, false},
        {"the soldier gone", {false, true, true, 0.5f, false}, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Reload::InitParam param;
        param.placement = Reload::kLeft;
        Reload gauge(param);
        ASSERT_TRUE(gauge.GetModel().IsLoaded());
        gauge.Step(c.reading);
        DrawFrame(gauge);
        EXPECT_EQ(gauge.WasDrawn(), c.drawn);
        EXPECT_EQ(Draws() > 0, c.drawn);
        // The bar follows the readiness even when the gauge is not shown, as when riding or at a
        // full 1.0. The other readings promise nothing about the threshold, so it is not checked
        // for them.
        if (c.reading.alive && c.reading.active && c.reading.reloads)
            EXPECT_FLOAT_EQ(Param(gauge.GetModel(), u"GuageBar", u"threshold")[0], c.reading.readiness);
        if (!c.drawn) continue;
        // At the left anchor, turned toward the middle, scaled by 15.
        const tpk::mt::Vector at = gauge.ScreenToHud({320.0f, 370.0f, -600.0f, 1.0f}, kFullHd);
        // The world matrix carries the place and the turn about the vertical axis, unscaled. The
        // factor of 15 is in the model's root node instead, so the two are checked separately.
        EXPECT_NEAR(gauge.GetWorld().m[3][0], at.x, 1e-3f);
        EXPECT_NEAR(gauge.GetWorld().m[3][1], at.y, 1e-3f);
        EXPECT_NEAR(gauge.GetWorld().m[0][2], -std::sin(0.25f), 1e-6f);
        EXPECT_FLOAT_EQ(gauge.GetModel().Model()->Nodes().nodes[0].world.m[0][0], 15.0f);
    }
}

TEST_F(HudGaugeTest, ThePromptShowsTheRescueTextBeforeTheBoardText) {
    // The fixture makes no resource manager, so this test creates its own for the text table and
    // destroys it at the end, when the prompts of the loop are already gone.
    tpk::res::ResourceManager* resources = tpk::res::ResourceManager::CreateInstance();
    ASSERT_NE(resources, nullptr);
    // The texts differ in length, 6 and 5 letters, so the number of glyphs drawn tells which of
    // them was shown.
    datakit::TpoWriter table;
    table.Add(HudPlayer_RescueMessage::kRescueKey, datakit::TpoNode::String(u"Rescue"));
    table.Add(HudPlayer_RescueMessage::kBoardKey, datakit::TpoNode::String(u"Board"));
    std::vector<uint8_t> blob = table.Write(datakit::Endian::Big);
    ASSERT_TRUE(resources->RegisterTextTable(tpk::fs::PathKey(u"hud.txt_tpo"), blob.data(), blob.size()));
    struct Case {
        const char* name;
        HudPlayer_RescueMessage::Reading reading;
        const char16_t* key;
        size_t glyphs;
    };
    const Case kCases[] = {
        {"both", {true, true, true}, HudPlayer_RescueMessage::kRescueKey, 6},
        {"board", {true, false, true}, HudPlayer_RescueMessage::kBoardKey, 5},
        {"neither", {true, false, false}, nullptr, 0},
        {"the soldier gone", {false, true, true}, nullptr, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        HudPlayer_RescueMessage::InitParam param;
        HudPlayer_RescueMessage prompt(param);
        prompt.Step(c.reading);
        // A prompt with nothing to show has a null key, and a string cannot be built from null, so
        // both sides use "-" in its place.
        EXPECT_EQ(std::u16string(prompt.GetKey() ? prompt.GetKey() : u"-"), std::u16string(c.key ? c.key : u"-"));
        DrawFrame(prompt);
        // Summed over the glyph draws, so the check does not depend on how many draws the text
        // takes: 36 vertices for "Rescue", 30 for "Board", none without a key.
        size_t vertices = 0;
        for (const uiwindowrig::DrawCall& call : Glyphs()) vertices += call.count;
        EXPECT_EQ(vertices, 6u * c.glyphs);
    }
    tpk::res::ResourceManager::DestroyInstance();
}

TEST_F(HudGaugeTest, PerspectiveWidgetsScaleTheirTextByTheWindowHeight) {
    HudPlayer_RescueMessage::InitParam param;
    HudPlayer_RescueMessage perspective(param);
    // Only the draw mode matters here: SetupDrawState is called directly, so the empty Draw is
    // never reached.
    struct ScreenWidget : HudBase {
        ScreenWidget() : HudBase(InitParamBase{}) { SetDrawMode(HudDrawMode::Screen); }
        void Draw(xgs::game::OverlayContext&, const HudViewport&) override {}
    } screen;
    xgl::Font* font = UiResource::CurrentFont();
    ASSERT_NE(font, nullptr);
    // Both widgets set up the same shared font, so each scale is read before the next setup
    // replaces it: 3 in perspective mode, then 1 in screen mode, for the same 1080 high viewport.
    OnRenderThread([&](xgl::gs::Context& context) { perspective.SetupDrawState(context, kFullHd); });
    EXPECT_FLOAT_EQ(font->DrawParam().pixelScaleY, 3.0f);
    OnRenderThread([&](xgl::gs::Context& context) { screen.SetupDrawState(context, kFullHd); });
    EXPECT_FLOAT_EQ(font->DrawParam().pixelScaleY, 1.0f);
}

}  // namespace hud_gauges_test
