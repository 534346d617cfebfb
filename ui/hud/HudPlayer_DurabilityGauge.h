#pragma once
// The soldier's armour gauge in the upper left of its view: an animated
// gauge model ("app:/Hud/PourGauge.tpo") whose bar shows the armour ratio,
// a second bar for the vehicle the soldier rides, the current and the
// maximum armour as numbers, blinking power-up and defence-up marks, a red
// pulse while armour is low (a quarter or less) or was just lost, and a
// short sideways shake on every hit.
//
// Materials it writes: "BarGrad" ("threshold" the ratio, "color" the bar's
// colour), "VehicleBarGrad" ("threshold" the vehicle's ratio,
// "prog_control_color" (1, 1, 1, 1) shown or (1, 1, 1, 0) hidden),
// "Text_Def" and "Text_Pow" ("prog_control_color" the marks' colours) and
// "PowerGuage1" ("prog_control_color" the label's colour).
//
// Threads as every HUD widget (HudBase.h): OnUpdate reads the soldier on
// the main thread, Draw runs on the render thread from what OnUpdate kept.
// The shake and the pulse start in OnUpdate and advance once per drawn
// frame. Units: depth and text rectangles in the widget's 3-D units (the
// model's root scaled by 25), anchors in pixels of a 1920 x 1080 window.
#include <cstdint>
#include <string>

#include "ui/hud/HudBase.h"
#include "ui/hud/HudModel.h"

class HudPlayer_DurabilityGauge : public HudBase {
public:
    static constexpr const char16_t* kFile = u"app:/Hud/PourGauge.tpo";
    static constexpr float kDepth = -600.0f;
    static constexpr float kDepthTwoPlayers = -800.0f;
    static constexpr float kAnchorX = 96.0f;  // of 1920
    static constexpr float kAnchorY = 80.0f;  // of 1080
    static constexpr float kTurn = 0.25f;     // radians about the vertical axis
    static constexpr float kRootScale = 25.0f;
    static constexpr int32_t kShakeLength = 30;  // frames; the shake shows on 29
    static constexpr float kShakeAmplitude = 10.0f;
    static constexpr float kLowRatio = 0.25f;
    static constexpr int32_t kShownLimit = 999999;
    static constexpr float kTextScale = 0.65f;
    static constexpr float kTextSpacing = 2.0f;
    static constexpr float kOutlineWidth = 2.0f;
    // x, y, width, height of the numbers, before the shake moves them down.
    static constexpr float kCurrentRect[4] = {55.0f, 22.0f, 72.0f, 22.4f};
    static constexpr float kMaximumRect[4] = {48.0f, 52.0f, 72.0f, 22.4f};
    // Status bits of the soldier's flags.
    static constexpr uint32_t kDefenceUp = 0x100;
    static constexpr uint32_t kPowerUp = 0x200;

    struct InitParam : HudSoldierInitParam {};

    // What a step reads of the soldier and the game data.
    struct Reading {
        bool alive = false;
        float durability = 0.0f;
        float maximum = 0.0f;
        bool riding = false;  // the vehicle's numbers below count
        float vehicleDurability = 0.0f;
        float vehicleMaximum = 0.0f;
        uint32_t status = 0;  // kDefenceUp, kPowerUp
        int32_t uiSize = 0;   // the soldier's player's UI-size option, 0 to 2
    };
    // Dead or missing (null) soldiers read as not alive.
    static Reading Read(const SoldierBase* soldier);

    explicit HudPlayer_DurabilityGauge(const InitParam& param);

    void OnUpdate(const xgs::game::UpdateContext& context) override;
    // One step from a reading: OnUpdate's work once it has read the soldier.
    void Step(const Reading& reading);
    void Draw(xgs::game::OverlayContext& context, const HudViewport& viewport) override;
    // Draw's work on a render context.
    void DrawOn(xgl::gs::Context& context, const HudViewport& viewport);

    // 1, 1.333 or 1.5 for the UI sizes 0, 1 and 2; 1 for any other.
    static float DepthFactor(int32_t uiSize);
    // The number shown for a value: 1 strictly between 0 and 1, else the
    // value truncated and held to at most 999999 (0 for no number).
    static int32_t ShownValue(float value);

    // What the widget keeps (tests, the debug view).
    float GetDepth() const { return m_depth; }
    // The depth of the last drawn frame (the UI size applied); 0 before the
    // first.
    float GetDrawnDepth() const { return m_drawnDepth; }
    float GetRatio() const { return m_ratio; }
    bool IsLow() const { return m_low; }
    bool IsShaking() const { return m_shaking; }
    // The sideways offset of the last drawn frame.
    float GetShakeOffset() const { return m_offset; }
    float GetPulsePhase() const { return m_pulsePhase; }
    const std::u16string& GetCurrentText() const { return m_currentText; }
    const std::u16string& GetMaximumText() const { return m_maximumText; }
    const HudModel& GetModel() const { return m_model; }

private:
    HudSoldierLink m_soldier;
    HudModel m_model;
    float m_depth = kDepth;
    float m_drawnDepth = 0.0f;
    Reading m_reading;
    float m_ratio = 0.0f;
    // The shake: frames counted while active, its phase, the last offset.
    int32_t m_shakeFrames = 0;
    float m_shakePhase = 0.0f;
    bool m_shaking = false;
    float m_offset = 0.0f;
    bool m_low = false;
    float m_lastDurability = 0.0f;
    float m_pulsePhase = 0.0f;
    float m_powerPhase = 0.0f;
    float m_defencePhase = 0.0f;
    float m_barColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // BarGrad's own colour
    std::u16string m_currentText;
    std::u16string m_maximumText;
    bool m_sizeTraced = false;
};
