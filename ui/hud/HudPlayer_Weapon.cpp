/*
 * Draws one panel for one weapon position of a soldier: a gauge model, the name and ammunition
 * text and an icon. The constructor picks the model, then reads its original bar colours before
 * any gauge update overwrites them, and looks up the weapon for the icon and the hammer
 * thresholds. Each update passes a Reading to Step, which keeps it, rebuilds the ammunition text
 * and moves the slide that brings the panel in or out. Each draw places the panel, writes the
 * gauge values into the model's materials and then draws model, text and icon. The slide therefore
 * advances with updates, but the blink phases advance with draws.
 */
#include "ui/hud/HudPlayer_Weapon.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "animation_physics/animation/AnimationModel.h"
#include "base/fs/IoBase.h"
#include "base/text/DebugPrint.h"
#include "flow/gamedata/GameDataMgr.h"
#include "game/objects/GameDataLink.h"
#include "game/soldiers/SoldierBase.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "game/soldiers/weapons/Weapon_ImpactHammer.h"
#include "graphics/deferred/DrawUtility.h"
#include "graphics/font/Font.h"
#include "ui/framework/Base.h"
#include "ui/framework/TaggedText.h"
#include "ui/framework/UiFrame_HeaderModel.h"
#include "ui/framework/UiResource.h"
#include "ui/hud/HudPlayer_DurabilityGauge.h"
#include "ui/hud/HudPlayer_Vehicle.h"

namespace {

using tpk::mt::Matrix;
using tpk::mt::Vector;
using Colour = float[4];

constexpr Colour kWhite = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr Colour kDarkGrey = {0.2f, 0.2f, 0.2f, 1.0f};
constexpr Colour kHotRed = {3.0f, 0.0f, 0.0f, 1.0f};
constexpr Colour kDarkerGrey = {0.1f, 0.1f, 0.1f, 1.0f};
constexpr Colour kHotOrange = {3.0f, 1.0f, 0.0f, 1.0f};
constexpr Colour kPaleRed = {1.5f, 0.2f, 0.2f, 1.0f};
constexpr Colour kBrightWhite = {1.5f, 1.5f, 1.5f, 1.0f};
constexpr Colour kPaleYellow = {1.5f, 1.5f, 0.2f, 1.0f};
// White with alpha 0, written to the hammer materials of a panel that has no charge thresholds.
constexpr Colour kPanelHidden = {1.0f, 1.0f, 1.0f, 0.0f};
constexpr Colour kRed = {1.0f, 0.0f, 0.0f, 1.0f};
constexpr Colour kHammerDim = {0.5f, 0.5f, 0.5f, 1.0f};
constexpr Colour kHammerBright = {1.2f, 1.2f, 1.2f, 1.0f};
constexpr Colour kIconColour = {0.5f, 1.0f, 0.5f, 1.0f};

constexpr const char16_t* kHammerBars[3] = {u"HammerGrad1", u"HammerGrad2", u"HammerGrad3"};
constexpr const char16_t* kHammerGauge = u"HammerGuage";
constexpr const char16_t* kHammerNodes[4] = {u"Top", u"Bottom", u"Level1", u"Level2"};
constexpr const char16_t* kTracksKey = u"material_animation";
constexpr int32_t kTrackByFrames = 1;
constexpr int32_t kTrackByTime = 2;

// Blends the components without clamping k or the result, so colours above 1 pass through:
// kDarkGrey to kHotRed at k = 0.5 gives a red of 1.6 and a green of 0.1.
void Lerp(const Colour& from, const Colour& to, float k, float (&out)[4]) {
    for (int i = 0; i < 4; ++i) out[i] = from[i] + (to[i] - from[i]) * k;
}

// A share of two numbers; 0 where the divisor is 0 or the result no number.
float Share(float value, float whole) {
    if (whole == 0.0f) return 0.0f;
    const float share = value / whole;
    return std::isfinite(share) ? share : 0.0f;
}

// The blink of a phase: advanced and its amount while `on`, else reset.
float Blink(bool on, float& phase) {
    if (!on) {
        phase = 0.0f;
        return 0.0f;
    }
    phase += HudPlayer_Weapon::kBlinkStep;
    // The absolute sine swings between 0 and 1, one pulse for each pi of phase. Since the phase is
    // reset when the blink is off, the next blink starts from the low end.
    return std::fabs(std::sin(phase));
}

uint32_t Count(int32_t value) { return value > 0 ? static_cast<uint32_t>(value) : 0u; }

// Finds a weapon in two steps: the slot picks a weapon set, and the set maps the position to an
// index into the soldier's weapons. An index out of range at either step gives null. The current
// flag is written once the slot is valid, even if no weapon is then found; with a bad slot it
// keeps the caller's value.
WeaponBase* PanelWeapon(const SoldierBase& soldier, uint32_t slot, uint32_t weapon, bool* current) {
    const std::span<SoldierBase::WeaponSet> sets = soldier.GetWeaponSets();
    if (slot >= sets.size()) return nullptr;
    const SoldierBase::WeaponSet& set = sets[slot];
    // The sign is tested before the cast, because a currentIndex of -1 would become a huge
    // unsigned number.
    if (current) *current = set.currentIndex >= 0 && static_cast<uint32_t>(set.currentIndex) == weapon;
    const int32_t index = set.IndexAt(static_cast<int32_t>(weapon));
    const std::vector<WeaponBase*>& weapons = soldier.GetWeapons();
    return index >= 0 && static_cast<size_t>(index) < weapons.size() ? weapons[static_cast<size_t>(index)] : nullptr;
}

HudTransform AwayPose(float side) {
    HudTransform pose;
    pose.position = {HudPlayer_Weapon::kAwayX * side, 0.0f, 0.0f, 1.0f};
    // A quaternion takes half the angle, so pi / 4 stands for a quarter turn about the y axis:
    // side 1 gives y and w of about 0.707, and side -1 negates y.
    const float half = side * std::numbers::pi_v<float> / 4.0f;
    pose.rotation = {0.0f, std::sin(half), 0.0f, std::cos(half)};
    return pose;
}

}  // namespace

HudPlayer_Weapon::Reading HudPlayer_Weapon::Read(const SoldierBase* soldier, uint32_t slot, uint32_t weapon) {
    Reading reading;
    if (!soldier) return reading;
    reading.alive = true;
    reading.riding = soldier->LiveVehicle() != nullptr;
    reading.energy = soldier->reserve;
    reading.energyMax = soldier->reserveMax;
    reading.exhausted = soldier->reserveEmergency != 0;
    const int32_t player = soldier->playerIndex >= 0 ? soldier->playerIndex : soldier->GetPlayerIndex();
    if (GameDataMgr* data = GameDataMgr::GetInstance(); data && player >= 0 && player < 2)
        reading.uiSize = data->Options().players[player].uiSize;
    // The current flag is filled in before the null test, so a position without a weapon can still
    // slide its panel in, with a blank name and zero counts in the text.
    const WeaponBase* watched = PanelWeapon(*soldier, slot, weapon, &reading.current);
    if (!watched) return reading;
    const char16_t* name = watched->GetDisplayName();
    reading.name = name ? name : u"";
    reading.ammo = Count(watched->ammo);
    reading.capacity = Count(watched->GetParams().ammoCount);
    reading.readiness = watched->GetReloadProgress();
    // Other weapons leave the charge at its default; the cast is how a hammer is told apart here
    // and in the constructor.
    if (const auto* hammer = dynamic_cast<const Weapon_ImpactHammer*>(watched)) reading.charge = hammer->chargeCounter;
    return reading;
}

HudPlayer_Weapon::HudPlayer_Weapon(const InitParam& param)
    : HudBase(param),
      m_soldier(param.soldier),
      m_record(param) {
    SetDrawMode(HudDrawMode::Perspective);
    m_depth = GetGameData().GetLocalPlayerCount() >= 2 ? kDepthTwoPlayers : kDepth;
    // Energy mode is tested first, so it decides the model whichever side the panel is on.
    const char16_t* file = IsEnergyMode() ? kEnergyFile : IsRight() ? kRightFile : kLeftFile;
    if (m_model.Load(file, u"HudPlayer_Weapon") && IsEnergyMode()) {
        // The tracks are tied to the loaded model's draw instance, so this runs only after a
        // successful load.
        m_tracks.SetInstance(&m_model.Model()->Draw());
        const int32_t first = m_tracks.Load(m_model.Document().FindValue(kTracksKey));
        // m_track is taken over only if the first track exists; UpdateEnergy and GetTrackState
        // check it for a negative value before they add an offset to it.
        if (m_tracks.GetTrack(first)) {
            m_track = first;
            m_tracks.Play(m_track, kTrackByFrames);
        } else {
            tpk::DebugPrint(u"HudPlayer_Weapon( no material tracks : %ls )\n", file);
        }
    }
    // The weapon found here supplies the icon and the thresholds once, while the name, counts and
    // charge are read afresh on each update.
    const WeaponBase* weapon = param.soldier ? PanelWeapon(*param.soldier, param.slot, param.weapon, nullptr) : nullptr;
    if (weapon) {
        const char16_t* icon = weapon->GetParams().weaponIcon;
        // Null and empty paths are ruled out before the file test; a missing icon is only reported
        // and the rest of the panel is still set up.
        if (icon && *icon && tpk::fs::FileExists(icon)) {
            m_iconLoaded = m_icon.Load(tpk::fs::PathKey(icon));
            ui::CreateIconSampler(m_sampler);
        } else {
            tpk::DebugPrint(u"HudPlayer_Weapon Weapon icon not found:%ls\n", icon ? icon : u"");
        }
    }
    if (IsEnergyMode()) {
        // Keeps the model's own bar colours, because UpdateEnergy blinks by overwriting the same
        // parameters and needs these to restore them.
        m_model.GetVector(u"WeaponBar", u"color", m_weaponBarColour);
        m_model.GetVector(u"WingBar", u"color", m_wingBarColour);
    }
    std::vector<int32_t> thresholds;
    if (const auto* hammer = dynamic_cast<const Weapon_ImpactHammer*>(weapon)) {
        for (const Weapon_ImpactHammer::ChargeLevel& level : hammer->Levels()) thresholds.push_back(level.threshold);
        if (thresholds.empty()) tpk::DebugPrint("HudPlayer_Weapon( an impact hammer without charge levels )\n");
    }
    // Called for every weapon: an empty list is what gives the hammer bars of an ordinary panel
    // their zero alpha.
    SetupHammer(thresholds);
}

// Prepares the hammer gauge for a set of charge thresholds, and places the two level marks between
// the Top and Bottom nodes. It needs the model loaded and its bar colours still unchanged, since
// it stores them for UpdateHammer to restore.
void HudPlayer_Weapon::SetupHammer(std::span<const int32_t> thresholds) {
    m_thresholds.assign(thresholds.begin(), thresholds.end());
    if (m_thresholds.empty()) {
        // The energy model is left alone here; only the left and right models get the hammer bars
        // hidden.
        if (!IsEnergyMode()) {
            for (const char16_t* bar : kHammerBars) m_model.SetVector(bar, u"prog_control_color", kPanelHidden);
            m_model.SetVector(kHammerGauge, u"prog_control_color", kPanelHidden);
        }
        return;
    }
    for (int i = 0; i < 3; ++i) {
        m_model.SetVector(kHammerBars[i], u"prog_control_color", kWhite);
        m_model.GetVector(kHammerBars[i], u"color", m_hammerColours[i]);
    }
    m_model.SetVector(kHammerGauge, u"prog_control_color", kWhite);
    AnimationModel* model = m_model.Model();
    if (!model) return;
    tpm::ModelGpuData& nodes = model->Nodes();
    int32_t index[4];
    for (int i = 0; i < 4; ++i) index[i] = nodes.FindNodeIndex(kHammerNodes[i]);
    const auto valid = [&](int32_t i) { return i >= 0 && static_cast<size_t>(i) < nodes.nodes.size(); };
    // All four nodes are checked before any is changed, so a model lacking one keeps its marks
    // where they were.
    if (!valid(index[0]) || !valid(index[1]) || !valid(index[2]) || !valid(index[3])) {
        tpk::DebugPrint("HudPlayer_Weapon( the hammer gauge lacks a level node )\n");
        return;
    }
    // One level has no share of the bar to mark.
    const size_t levels = m_thresholds.size();
    if (levels < 2) return;
    const float top = nodes.nodes[static_cast<size_t>(index[0])].local.m[3][1];
    const Matrix& bottomLocal = nodes.nodes[static_cast<size_t>(index[1])].local;
    const float bottom = bottomLocal.m[3][1];
    // Divides the bar into levels - 1 equal parts, which is why fewer than two levels returned
    // above. With top -40, bottom 0 and three levels the step is 20, putting the marks at -20 and
    // -40.
    const float step = (bottom - top) / static_cast<float>(levels - 1);
    // Copying the whole bottom transform keeps its rotation, scale and other offsets; only the y
    // position differs.
    Matrix level1 = bottomLocal;
    level1.m[3][1] = bottom - step;
    Matrix level2 = bottomLocal;
    // With two levels the step is the full height, so two steps would overshoot: for top -40 and
    // bottom 0 that is -80, and the maximum holds the mark at -40.
    level2.m[3][1] = std::max(bottom - 2.0f * step, top);
    nodes.nodes[static_cast<size_t>(index[2])].local = level1;
    nodes.nodes[static_cast<size_t>(index[3])].local = level2;
}

void HudPlayer_Weapon::OnUpdate(const xgs::game::UpdateContext& context) {
    xgs::game::SceneObjectHandle keep;
    // Converts elapsed time to frames at 60 per unit, so 0.5 becomes 30 frames.
    Step(Read(m_soldier.Lock(keep), m_record.slot, m_record.weapon), context.elapsed * 60.0f);
}

void HudPlayer_Weapon::Step(const Reading& reading, float frames) {
    // Only the alive flag changes, which is enough for DrawOn to hide the panel; the slide,
    // m_current and the other values wait for the next living reading.
    if (!reading.alive) {
        m_reading.alive = false;
        return;
    }
    m_reading = reading;
    // A readiness that is no finite number counts as ready, which keeps it out of the gauge
    // threshold in UpdateEnergy.
    if (!std::isfinite(m_reading.readiness)) m_reading.readiness = 1.0f;
    m_ammoText = UIntToWString(reading.ammo) + u"/" + UIntToWString(reading.capacity);
    const float side = IsRight() ? 1.0f : -1.0f;
    // The slide starts only when the current flag changes. Coming in begins from the away pose,
    // while going out begins from wherever the panel is now, so leaving during a slide-in causes
    // no jump.
    if (!m_current && reading.current) {
        m_shown = true;
        m_slide.Start(AwayPose(side), HudTransform{}, kSlideSteps);
    } else if (m_current && !reading.current) {
        m_slide.Start(m_slide.current, AwayPose(side), kSlideSteps);
    }
    m_current = reading.current;
    m_slide.Step();
    // Tested after the slide has moved, so a panel that is no longer current stays visible until
    // it has finished sliding out.
    if (m_slide.IsIdle() && !m_current) m_shown = false;
    if (IsEnergyMode() && std::isfinite(frames)) m_tracks.Update(0, frames);
    // An out-of-range size is reported once per widget, not on every update.
    if ((reading.uiSize < 0 || reading.uiSize > 2) && !m_sizeTraced) {
        tpk::DebugPrint("HudPlayer_Weapon( UI size %d outside 0 to 2 : drawn as 0 )\n", reading.uiSize);
        m_sizeTraced = true;
    }
}

// k counts from the first loaded track: 0 is the one played by frames, 1 the one UpdateEnergy
// plays during a recharge.
const tpm::MaterialAnimation::Track* HudPlayer_Weapon::GetTrackState(int32_t k) {
    return m_track >= 0 ? m_tracks.GetTrack(m_track + k) : nullptr;
}

void HudPlayer_Weapon::SetColour(const char16_t* material, const char16_t* parameter, const float (&value)[4]) {
    m_model.SetVector(material, parameter, value);
}

// DrawOn calls this before drawing the model, so the values set here show in the same draw.
void HudPlayer_Weapon::UpdateGauges() {
    if (IsEnergyMode()) UpdateEnergy();
    if (IsHammer()) UpdateHammer();
}

// Sets both energy bars. The weapon bar shows readiness while reloading and the ammunition share
// once ready; the wing bar shows the soldier's reserve. Each has its own phase, so one can blink
// while the other is steady.
void HudPlayer_Weapon::UpdateEnergy() {
    const float r = m_reading.readiness;
    float gauge[4], bar[4];
    tpm::MaterialAnimation::Track* recharge = m_track >= 0 ? m_tracks.GetTrack(m_track + 1) : nullptr;
    // A track that has reached its length no longer counts as running, even if its playing flag is
    // still set.
    const auto running = [](const tpm::MaterialAnimation::Track* track) {
        return track && track->playing && track->state.time < track->state.length;
    };
    if (r < 1.0f) {
        const float k = Blink(true, m_weaponPhase);
        m_model.SetFloat(u"WeaponBar", u"threshold", r);
        Lerp(kDarkGrey, kHotRed, k, gauge);
        Lerp(kPaleRed, kBrightWhite, k, bar);
        // Restarts the recharge track once it has run out and the weapon is still not ready;
        // without the test it would start over on each draw.
        if (recharge && !running(recharge)) m_tracks.Play(m_track + 1, kTrackByTime);
    } else {
        // If the weapon becomes ready during the recharge track, that track is stopped and the
        // first one resumes. The test makes this happen once instead of on each draw.
        if (running(recharge)) {
            recharge->playing = false;
            m_tracks.Play(m_track, kTrackByFrames);
        }
        m_weaponPhase = 0.0f;
        // With 12 of 30 rounds the threshold is 0.4; a capacity of 0 gives 0 through Share.
        m_model.SetFloat(u"WeaponBar", u"threshold",
                         Share(static_cast<float>(m_reading.ammo), static_cast<float>(m_reading.capacity)));
        std::copy(std::begin(kWhite), std::end(kWhite), gauge);
        std::copy(std::begin(m_weaponBarColour), std::end(m_weaponBarColour), bar);
    }
    SetColour(u"Weaponguage", u"prog_control_color", gauge);
    SetColour(u"WeaponBar", u"color", bar);

    const float e = Share(m_reading.energy, m_reading.energyMax);
    m_model.SetFloat(u"WingBar", u"threshold", e);
    const float k = Blink(e <= kLowEnergy || m_reading.exhausted, m_wingPhase);
    // Exhaustion is tested before low energy, so its red blink wins when both hold, and it blinks
    // even while the reserve is above kLowEnergy.
    if (m_reading.exhausted) {
        Lerp(kDarkGrey, kHotRed, k, gauge);
        Lerp(kPaleRed, kBrightWhite, k, bar);
    } else if (e <= kLowEnergy) {
        Lerp(kDarkerGrey, kHotOrange, k, gauge);
        Lerp(kPaleYellow, kBrightWhite, k, bar);
    } else {
        std::copy(std::begin(kWhite), std::end(kWhite), gauge);
        std::copy(std::begin(m_wingBarColour), std::end(m_wingBarColour), bar);
    }
    SetColour(u"WingGuage", u"prog_control_color", gauge);
    SetColour(u"WingBar", u"color", bar);
}

// Maps the charge to the highest threshold reached and fills the bars from there. With thresholds
// 0, 60 and 120, a charge of 30 fills the first bar to 0.5, 90 fills the first fully and the
// second to 0.5, and 120 turns the bars red.
void HudPlayer_Weapon::UpdateHammer() {
    const int32_t c = m_reading.charge;
    const float h = Blink(c != 0, m_hammerPhase);
    const size_t levels = m_thresholds.size();
    int32_t reached = -1;
    // Stops at the first threshold above the charge, so the thresholds must be in ascending order.
    // -1 means that none is reached.
    for (size_t i = 0; i < levels && m_thresholds[i] <= c; ++i) reached = static_cast<int32_t>(i);
    const auto thr = [&](size_t i) { return static_cast<float>(m_thresholds[i]); };
    const auto fill = [&](int bar, float value) { m_model.SetFloat(kHammerBars[bar], u"threshold", value); };
    const float charge = static_cast<float>(c);
    switch (reached) {
    case 0:
        // A single level has no next threshold to fill towards: reached is full.
        fill(0, levels < 2 ? 1.0f : std::min(Share(charge, thr(1)), 1.0f));
        fill(1, 0.0f);
        fill(2, 0.0f);
        // Brings back the stored colours, since a higher level reached earlier may have left the
        // bars red.
        for (int i = 0; i < 3; ++i) SetColour(kHammerBars[i], u"color", m_hammerColours[i]);
        break;
    case 1:
        fill(0, 1.0f);
        // True only if there is a third level to fill towards. With two levels the second is the
        // last, so the first bar turns red instead.
        if (levels - 1 > 1) {
            fill(1, std::min(Share(charge - thr(1), thr(2) - thr(1)), 1.0f));
        } else {
            SetColour(kHammerBars[0], u"color", kRed);
        }
        break;
    case 2:
        fill(1, 1.0f);
        for (const char16_t* bar : kHammerBars) SetColour(bar, u"color", kRed);
        break;
    default:
        // A single-level hammer below its level shows an empty bar; other
        // hammers keep what they showed.
        if (reached < 0 && levels < 2) fill(0, 0.0f);
        break;
    }
    float pulse[4];
    // Without charge h is 0, and the bars rest at kHammerDim.
    Lerp(kHammerDim, kHammerBright, std::fabs(std::sin(h)), pulse);
    for (const char16_t* bar : kHammerBars) SetColour(bar, u"prog_control_color", pulse);
}

// Gives the screen anchor, the turn and the panel-space offsets for each side. Edges come from the
// viewport and margins from the window size, so in a 1280 x 720 window the right-hand margin of 96
// becomes 64. The two sides turn in opposite directions, and right-hand text is aligned to the
// right.
HudPlayer_Weapon::Layout HudPlayer_Weapon::LayoutOf(const HudViewport& viewport, int32_t windowWidth,
                                                    int32_t windowHeight) const {
    const float sw = static_cast<float>(windowWidth) / 1920.0f;
    const float sh = static_cast<float>(windowHeight) / 1080.0f;
    Layout layout;
    layout.y = static_cast<float>(viewport.height) - 70.0f * sh;
    if (!IsRight()) {
        layout.x = 96.0f * sw;
        layout.turn = 0.25f;
        layout.iconLeft = 20.0f;
        layout.iconU = -1.0f;
        // A hammer panel moves the name 30 units further from the edge; the right side does the
        // same with -330 against -300.
        layout.nameX = IsHammer() ? 30.0f : 0.0f;
        layout.ammoX = 40.0f;
        layout.align = ui::kTextCenterY | ui::kTextShrinkX | ui::kTextShrinkY;
        return layout;
    }
    layout.turn = -0.25f;
    layout.iconU = 1.0f;
    layout.align = ui::kTextCenterY | ui::kTextShrinkX | ui::kTextShrinkY | ui::kTextRight;
    if (IsEnergyMode()) {
        layout.x = static_cast<float>(viewport.width) - 128.0f * sw;
        layout.iconLeft = -346.0f;
        layout.nameX = -400.0f;
        layout.ammoX = -370.0f;
    } else {
        layout.x = static_cast<float>(viewport.width) - 96.0f * sw;
        layout.iconLeft = -276.0f;
        layout.nameX = IsHammer() ? -330.0f : -300.0f;
        layout.ammoX = -340.0f;
    }
    return layout;
}

void HudPlayer_Weapon::Draw(xgs::game::OverlayContext& context, const HudViewport& viewport) {
    if (xgl::gs::Context* gpu = context.GpuContext()) DrawOn(*gpu, viewport);
}

void HudPlayer_Weapon::DrawOn(xgl::gs::Context& context, const HudViewport& viewport) {
    // Cleared first, so each early return below counts as not drawn.
    m_drawn = false;
    if (!m_reading.alive || !m_shown || m_reading.riding || !m_model.IsLoaded()) return;
    const float depth = m_depth * HudPlayer_DurabilityGauge::DepthFactor(m_reading.uiSize);
    m_drawnDepth = depth;
    const ui::ScreenSize window = ui::GetScreenSize();
    const Layout layout = LayoutOf(viewport, window.width, window.height);
    const Vector p = ScreenToHud({layout.x, layout.y, depth, 1.0f}, viewport);
    const float c = std::cos(layout.turn), s = std::sin(layout.turn);
    const Matrix placement = {{{c, 0.0f, -s, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {s, 0.0f, c, 0.0f}, {p.x, p.y, p.z, 1.0f}}};
    // The slide is applied first, in the panel's own space, and the turn and screen position after
    // it, so the panel slides along its turned axis.
    Matrix::Multiply(World(), m_slide.ToMatrix(), placement);
    SetupDrawState(context, viewport);

    UpdateGauges();
    Matrix root = tpk::mt::kIdentityMatrix;
    // The scale sits in the model's root and not in the world matrix, so the text and icon offsets
    // stay in unscaled panel units.
    for (int i = 0; i < 3; ++i) root.m[i][i] = kRootScale;
    m_model.Draw(context, root);
    m_drawn = true;

    // Without a font only the text is skipped; the icon is still drawn.
    if (ui::TextDrawParam text; BeginHudText(*this, context, viewport, kTextScale, kTextSpacing, kOutlineWidth, text)) {
        ui::DrawTextAligned(text, ui::TextRect{layout.nameX, -80.0f, 300.0f, 32.0f}, m_reading.name.c_str(),
                            layout.align);
        ui::DrawTextAligned(text, ui::TextRect{layout.ammoX, -35.0f, 300.0f, 32.0f}, m_ammoText.c_str(),
                            layout.align);
        EndHudText(text);
    }

    // Strip order: top left, top right, bottom left, bottom right; with U
    // running to -1 and wrapping, the left-hand panel's icon is mirrored.
    const float l = layout.iconLeft, r = layout.iconLeft + 256.0f;
    // Each vertex is x, y, z, u, v. The icon is 256 wide and 128 high, so a left edge of 20 spans
    // 20 to 276 and one of -276 spans -276 to -20.
    const float quad[4][5] = {{l, -210.0f, 0.0f, 0.0f, 0.0f},
                              {r, -210.0f, 0.0f, layout.iconU, 0.0f},
                              {l, -82.0f, 0.0f, 0.0f, 1.0f},
                              {r, -82.0f, 0.0f, layout.iconU, 1.0f}};
    xgl::ren::DrawUtility::SetColorTexture(context, m_sampler, m_icon);
    // The identity matrix fits because the corners are already given in panel units.
    xgl::ren::DrawUtility::DrawTexturedVertices(context, tpk::mt::kIdentityMatrix, kIconColour,
                                                static_cast<int32_t>(pal::gpu::PrimitiveTopology::TriangleStrip), quad, 4);
}
