/*
 * Keeps a soldier's armour as a ratio, two number texts and effect states, and draws them as a
 * model followed by text. OnUpdate reads the soldier into a Reading, and Step derives from it the
 * bar thresholds, the texts and the start of a shake or pulse. DrawOn advances those effects by
 * one frame, sets the blinking colours and draws, so their speed follows drawn frames and not
 * seconds. Model and numbers share one World matrix, which DrawOn sets before it draws either.
 */
#include "ui/hud/HudPlayer_DurabilityGauge.h"

#include <cmath>
#include <numbers>

#include "base/text/DebugPrint.h"
#include "flow/gamedata/GameDataMgr.h"
#include "game/objects/GameDataLink.h"
#include "game/soldiers/SoldierBase.h"
#include "game/vehicles/VehicleBase.h"
#include "graphics/font/Font.h"
#include "ui/framework/Base.h"
#include "ui/framework/TaggedText.h"
#include "ui/framework/UiResource.h"

namespace {

using tpk::mt::Matrix;
using tpk::mt::Vector;

// The blinks use |sin(phase)|, which repeats every pi: 1 / 0.04 gives 25 drawn frames per blink.
constexpr float kPulseStep = 0.04f * std::numbers::pi_v<float>;
constexpr float kShakeStep = std::numbers::pi_v<float> / 2.0f;
constexpr float kShown[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kHidden[4] = {1.0f, 1.0f, 1.0f, 0.0f};
constexpr float kNumberEdge[4] = {0.0f, 0.0f, 0.0f, 1.0f};
constexpr float kMarkWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
// The label and the bar blink between these while armour is low or lost.
constexpr float kLabelHot[4] = {4.0f, 0.0f, 0.0f, 1.0f};
constexpr float kLabelCool[4] = {0.2f, 0.2f, 0.2f, 1.0f};
constexpr float kBarHot[4] = {1.5f, 0.2f, 0.2f, 1.0f};
constexpr float kBarCool[4] = {1.5f, 1.5f, 1.5f, 1.0f};
// The marks blink from their colour to white.
constexpr float kDefenceColour[4] = {1.0f, 0.7f, 0.0f, 1.0f};
constexpr float kPowerColour[4] = {1.0f, 0.0f, 0.0f, 1.0f};

// Linear mix, alpha included: k = 0 gives from, k = 1 gives to. For the label's red, 4.0 to 0.2, k
// = 0.5 gives 2.1.
void Blend(const float (&from)[4], const float (&to)[4], float k, float (&out)[4]) {
    for (int i = 0; i < 4; ++i) out[i] = from[i] + (to[i] - from[i]) * k;
}

// Gives 0 when the maximum is zero or negative or the quotient is not finite. The result is not
// clamped: 150 of 100 gives 1.5.
float Ratio(float value, float maximum) {
    const float ratio = value / maximum;
    return maximum > 0.0f && std::isfinite(ratio) ? ratio : 0.0f;
}

// A mark's colour while its status bit is set, its phase advancing; hidden
// and its phase reset otherwise.
void Mark(bool on, float& phase, const float (&colour)[4], float (&out)[4]) {
    if (!on) {
        phase = 0.0f;
        std::copy(std::begin(kHidden), std::end(kHidden), out);
        return;
    }
    phase += kPulseStep;
    Blend(colour, kMarkWhite, std::fabs(std::sin(phase)), out);
}

}  // namespace

HudPlayer_DurabilityGauge::Reading HudPlayer_DurabilityGauge::Read(const SoldierBase* soldier) {
    Reading reading;
    if (!soldier) return reading;
    reading.alive = true;
    reading.durability = soldier->durability;
    reading.maximum = soldier->maxDurability;
    if (const VehicleBase* vehicle = soldier->LiveVehicle()) {
        reading.riding = true;
        reading.vehicleDurability = vehicle->durability;
        reading.vehicleMaximum = vehicle->maxDurability;
    }
    reading.status = soldier->flags & (kDefenceUp | kPowerUp);
    // playerIndex wins when it is 0 or more, with GetPlayerIndex as the fallback. Only 0 and 1
    // index the options, so for another player, or without game data, uiSize stays 0.
    const int32_t player = soldier->playerIndex >= 0 ? soldier->playerIndex : soldier->GetPlayerIndex();
    if (GameDataMgr* data = GameDataMgr::GetInstance(); data && player >= 0 && player < 2)
        reading.uiSize = data->Options().players[player].uiSize;
    return reading;
}

HudPlayer_DurabilityGauge::HudPlayer_DurabilityGauge(const InitParam& param)
    : HudBase(param), m_soldier(param.soldier) {
    SetDrawMode(HudDrawMode::Perspective);
    m_depth = GetGameData().GetLocalPlayerCount() > 1 ? kDepthTwoPlayers : kDepth;
    if (m_model.Load(kFile, u"HudPlayer_DurabilityGauge")) {
        m_model.SetVector(u"VehicleBarGrad", u"prog_control_color", kHidden);
        m_model.SetVector(u"Text_Pow", u"prog_control_color", kHidden);
        m_model.SetVector(u"Text_Def", u"prog_control_color", kHidden);
        // Read before the first draw, because DrawOn overwrites this colour in the model; the copy
        // is what the bar returns to when no blink runs.
        m_model.GetVector(u"BarGrad", u"color", m_barColour);
    }
    const Reading first = Read(param.soldier);
    if (first.alive) {
        m_ratio = Ratio(first.durability, first.maximum);
        m_lastDurability = first.durability;
    }
}

void HudPlayer_DurabilityGauge::OnUpdate(const xgs::game::UpdateContext&) {
    xgs::game::SceneObjectHandle keep;
    Step(Read(m_soldier.Lock(keep)));
}

void HudPlayer_DurabilityGauge::Step(const Reading& reading) {
    m_reading = reading;
    // Without a live soldier only the reading is replaced: ratio, texts and effect states keep
    // their last values, and DrawOn shows nothing because alive is false.
    if (!reading.alive) return;
    m_ratio = Ratio(reading.durability, reading.maximum);
    m_model.SetFloat(u"BarGrad", u"threshold", m_ratio);
    if (reading.riding) {
        m_model.SetFloat(u"VehicleBarGrad", u"threshold", Ratio(reading.vehicleDurability, reading.vehicleMaximum));
        m_model.SetVector(u"VehicleBarGrad", u"prog_control_color", kShown);
    } else {
        m_model.SetVector(u"VehicleBarGrad", u"prog_control_color", kHidden);
    }
    // The bound is inclusive: 25 of 100 gives 0.25 and is low, 26 is not. A maximum of 0 gives
    // ratio 0 and so counts as low too.
    if (m_ratio <= kLowRatio) {
        m_low = true;
    } else {
        m_low = false;
        m_pulsePhase = 0.0f;
    }
    // A drop of the soldier's own armour starts the shake; damage to the vehicle or a repair does
    // not. A hit during a shake sets the frame count back to 0, so the shake runs its full length
    // again from there.
    if (m_lastDurability > reading.durability) {
        m_shakeFrames = 0;
        m_shaking = true;
    }
    m_lastDurability = reading.durability;
    // The numbers of what the soldier rides, else its own.
    const float current = reading.riding ? reading.vehicleDurability : reading.durability;
    const float maximum = reading.riding ? reading.vehicleMaximum : reading.maximum;
    m_currentText = IntToWString(ShownValue(current));
    m_maximumText = IntToWString(ShownValue(maximum));
    if ((reading.uiSize < 0 || reading.uiSize > 2) && !m_sizeTraced) {
        tpk::DebugPrint("HudPlayer_DurabilityGauge( UI size %d outside 0 to 2 : drawn as 0 )\n", reading.uiSize);
        m_sizeTraced = true;
    }
}

// The factor multiplies a negative depth, so a larger one moves the gauge further along negative
// z: -600 becomes about -800 for size 1 and -900 for size 2.
float HudPlayer_DurabilityGauge::DepthFactor(int32_t uiSize) {
    switch (uiSize) {
    case 1:
        return 1.333f;
    case 2:
        return 1.5f;
    default:
        return 1.0f;
    }
}

// A remainder below one point still shows as 1: 0.4 gives 1, 12.9 gives 12. Values at or past the
// limits return before the cast, because converting a float outside the int32_t range is
// undefined.
int32_t HudPlayer_DurabilityGauge::ShownValue(float value) {
    if (!std::isfinite(value)) return 0;
    if (value > 0.0f && value < 1.0f) return 1;
    if (value >= static_cast<float>(kShownLimit)) return kShownLimit;
    // Far below any armour there is: held where the conversion is defined.
    if (value <= -static_cast<float>(kShownLimit)) return -kShownLimit;
    return static_cast<int32_t>(value);
}

void HudPlayer_DurabilityGauge::Draw(xgs::game::OverlayContext& context, const HudViewport& viewport) {
    if (xgl::gs::Context* gpu = context.GpuContext()) DrawOn(*gpu, viewport);
}

void HudPlayer_DurabilityGauge::DrawOn(xgl::gs::Context& context, const HudViewport& viewport) {
    // Without its model the gauge shows nothing, its numbers neither.
    if (!m_reading.alive || !m_model.IsLoaded()) return;
    const float depth = m_depth * DepthFactor(m_reading.uiSize);
    m_drawnDepth = depth;

    // The shake runs 10, 0, -10, 0 ... for 29 frames.
    m_offset = 0.0f;
    // The count rises before the test, so counts 1 to 29 move the gauge and count 30 ends the
    // shake with offset 0. The phase is cleared there, so the next shake starts at sin(pi / 2) =
    // 1, the full amplitude.
    if (m_shaking) {
        ++m_shakeFrames;
        if (m_shakeFrames < kShakeLength) {
            m_shakePhase += kShakeStep;
            m_offset = kShakeAmplitude * std::sin(m_shakePhase);
        } else {
            m_shakePhase = 0.0f;
            m_shakeFrames = 0;
            m_shaking = false;
        }
    }

    float label[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float bar[4];
    std::copy(std::begin(m_barColour), std::end(m_barColour), bar);
    if (m_low || m_shaking) {
        m_pulsePhase += kPulseStep;
        const float k = std::fabs(std::sin(m_pulsePhase));
        Blend(kLabelHot, kLabelCool, k, label);
        Blend(kBarHot, kBarCool, k, bar);
    }
    float defence[4], power[4];
    Mark((m_reading.status & kDefenceUp) != 0, m_defencePhase, kDefenceColour, defence);
    Mark((m_reading.status & kPowerUp) != 0, m_powerPhase, kPowerColour, power);
    m_model.SetVector(u"Text_Def", u"prog_control_color", defence);
    m_model.SetVector(u"Text_Pow", u"prog_control_color", power);

    const ui::ScreenSize window = ui::GetScreenSize();
    // Scales the anchor from 1920 x 1080 to the window: at 1280 x 720 both factors are 2/3 and
    // (96, 80) becomes (64, 53.3).
    const float sw = static_cast<float>(window.width) / 1920.0f;
    const float sh = static_cast<float>(window.height) / 1080.0f;
    const Vector p = ScreenToHud({kAnchorX * sw, kAnchorY * sh, depth, 1.0f}, viewport);
    const float c = std::cos(kTurn), s = std::sin(kTurn);
    World() = {{{c, 0.0f, -s, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {s, 0.0f, c, 0.0f}, {p.x, p.y, p.z, 1.0f}}};
    SetupDrawState(context, viewport);

    m_model.SetVector(u"BarGrad", u"color", bar);
    m_model.SetVector(u"PowerGuage1", u"prog_control_color", label);
    // The shake sits in the model's root and not in World, so the numbers do not get it from their
    // matrix and add m_offset to their rectangles below.
    const Matrix root = {{{kRootScale, 0.0f, 0.0f, 0.0f},
                          {0.0f, kRootScale, 0.0f, 0.0f},
                          {0.0f, 0.0f, kRootScale, 0.0f},
                          {m_offset, 0.0f, 0.0f, 1.0f}}};
    m_model.Draw(context, root);

    xgl::Font* font = UiResource::CurrentFont();
    // Without a font the model stays drawn and only the numbers are missing.
    if (!font) return;
    Matrix view;
    Matrix::Multiply(view, GetWorld(), GetViewMatrix(viewport));
    font->BeginDraw(context, view, GetProjection(viewport));
    font->SetBorder(xgl::Font::kMaterialBordered, kNumberEdge, kOutlineWidth);
    font->SetScale(kTextScale, kTextScale);
    ui::TextDrawParam text;
    text.context = &context;
    text.font = font;
    text.scale = kTextScale;
    text.letterSpacing = kTextSpacing;
    const ui::TextRect current{kCurrentRect[0], kCurrentRect[1] + m_offset, kCurrentRect[2], kCurrentRect[3]};
    const ui::TextRect maximum{kMaximumRect[0], kMaximumRect[1] + m_offset, kMaximumRect[2], kMaximumRect[3]};
    ui::DrawTextAligned(text, current, m_currentText.c_str(), ui::kTextRight);
    ui::DrawTextAligned(text, maximum, m_maximumText.c_str(), ui::kTextRight);
    font->EndDraw(context);
    // The outline is this widget's: the next user of the font starts plain.
    font->SetBorder(xgl::Font::kMaterialPlain, kNumberEdge, 0.0f);
}
