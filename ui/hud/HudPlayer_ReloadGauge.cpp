/*
 * Each update turns the soldier's state into a small Reading of plain values, and Step folds that
 * into the members the draw path uses. Drawing touches no soldier data: it checks the kept flags,
 * places the bar for its placement and draws the model. The bar's fill is written to the material
 * during Step, so a draw shows the readiness of the last step that stored one.
 */
#include "ui/hud/HudPlayer_ReloadGauge.h"

#include <cmath>

#include "game/soldiers/SoldierBase.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "ui/framework/Base.h"

HudPlayer_ReloadGauge::Reading HudPlayer_ReloadGauge::Read(const SoldierBase* soldier, uint32_t slot,
                                                           uint32_t weapon) {
    Reading reading;
    if (!soldier) return reading;
    reading.alive = true;
    reading.riding = soldier->LiveVehicle() != nullptr;
    const std::span<SoldierBase::WeaponSet> sets = soldier->GetWeaponSets();
    if (slot >= sets.size()) return reading;
    const SoldierBase::WeaponSet& set = sets[slot];
    // The sign test must come before the cast, since -1 would become 4294967295 as unsigned.
    reading.active = set.currentIndex >= 0 && static_cast<uint32_t>(set.currentIndex) == weapon;
    if (!reading.active) return reading;
    // The weapon number counts within the slot; IndexAt gives the index into the soldier's whole
    // weapon list, which is range-checked before use.
    const int32_t index = set.IndexAt(static_cast<int32_t>(weapon));
    const std::vector<WeaponBase*>& weapons = soldier->GetWeapons();
    const WeaponBase* watched =
        index >= 0 && static_cast<size_t>(index) < weapons.size() ? weapons[static_cast<size_t>(index)] : nullptr;
    if (!watched || watched->GetParams().reloadTime < 0) return reading;
    reading.reloads = true;
    reading.readiness = watched->GetReloadProgress();
    return reading;
}

HudPlayer_ReloadGauge::HudPlayer_ReloadGauge(const InitParam& param)
    : HudBase(param),
      m_soldier(param.soldier),
      m_placement(param.placement),
      m_slot(param.slot),
      m_weapon(param.weapon) {
    SetDrawMode(HudDrawMode::Perspective);
    m_model.Load(kFile, u"HudPlayer_ReloadGauge");
}

void HudPlayer_ReloadGauge::OnUpdate(const xgs::game::UpdateContext&) {
    xgs::game::SceneObjectHandle keep;
    Step(Read(m_soldier.Lock(keep), m_slot, m_weapon));
}

void HudPlayer_ReloadGauge::Step(const Reading& reading) {
    m_alive = reading.alive;
    if (!reading.alive) return;
    m_riding = reading.riding;
    m_active = reading.active;
    // Returning here keeps the last readiness, reloading flag and bar fill; an inactive weapon is
    // hidden by m_active alone.
    if (!m_active || !reading.reloads) return;
    // A readiness that is no number counts as ready.
    m_readiness = std::isfinite(reading.readiness) ? reading.readiness : 1.0f;
    m_reloading = m_readiness < 1.0f;
    m_model.SetFloat(kBarMaterial, u"threshold", m_readiness);
}

HudPlayer_ReloadGauge::Anchor HudPlayer_ReloadGauge::AnchorOf(int32_t placement, const HudViewport& viewport,
                                                              int32_t windowWidth, int32_t windowHeight) {
    const float sw = static_cast<float>(windowWidth) / 1920.0f;
    const float sh = static_cast<float>(windowHeight) / 1080.0f;
    Anchor anchor;
    // Offsets scale with the window, not the viewport: in a window 1080 high, a 540-high viewport
    // gives 270 - 170 = 100.
    anchor.y = static_cast<float>(viewport.height) / 2.0f - kAboveMid * sh;
    switch (placement) {
    case kLeft:
        anchor.x = kSideX * sw;
        anchor.turn = kTurn;
        break;
    case kRight:
        anchor.x = static_cast<float>(viewport.width) - kSideX * sw;
        anchor.turn = -kTurn;
        break;
    default:
        anchor.x = static_cast<float>(viewport.width) / 2.0f;
        break;
    }
    return anchor;
}

void HudPlayer_ReloadGauge::Draw(xgs::game::OverlayContext& context, const HudViewport& viewport) {
    if (xgl::gs::Context* gpu = context.GpuContext()) DrawOn(*gpu, viewport);
}

void HudPlayer_ReloadGauge::DrawOn(xgl::gs::Context& context, const HudViewport& viewport) {
    // Cleared before the early return, so a skipped draw reads as not drawn.
    m_drawn = false;
    if (!m_alive || !m_active || !m_reloading || m_riding || !m_model.IsLoaded()) return;
    const ui::ScreenSize window = ui::GetScreenSize();
    const Anchor anchor = AnchorOf(m_placement, viewport, window.width, window.height);
    const tpk::mt::Vector p = ScreenToHud({anchor.x, anchor.y, kDepth, 1.0f}, viewport);
    const float c = std::cos(anchor.turn), s = std::sin(anchor.turn);
    // Rows are the turned axes, with the position in the last row; a turn of 0 leaves the identity
    // rotation.
    World() = {{{c, 0.0f, -s, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {s, 0.0f, c, 0.0f}, {p.x, p.y, p.z, 1.0f}}};
    SetupDrawState(context, viewport);
    tpk::mt::Matrix root = tpk::mt::kIdentityMatrix;
    // Only the three axes are scaled; the last diagonal element stays 1.
    for (int i = 0; i < 3; ++i) root.m[i][i] = kRootScale;
    m_model.Draw(context, root);
    m_drawn = true;
}
