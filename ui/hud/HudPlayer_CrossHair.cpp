/*
 * Decides on each update whether one weapon's sight may show, and draws its model at the middle of
 * the viewport. OnUpdate turns the soldier and the camera into a Reading of plain values and Step
 * stores it; Draw and DrawOn then work from that copy without going back to the soldier. The model
 * is made once, in the constructor, and without one DrawOn returns before it changes any draw
 * state.
 */
#include "ui/hud/HudPlayer_CrossHair.h"

#include <cmath>

#include "animation_physics/animation/AnimationModel.h"
#include "base/text/DebugPrint.h"
#include "game/objects/cameras/GameCameraBase.h"
#include "game/soldiers/SoldierBase.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "ui/framework/UiFrame.h"

namespace {

// Null for a slot past the sets, a negative index or one past the weapon list, so the caller tests
// only the result. The sign is tested before the cast, since -1 as size_t would be a huge index.
const WeaponBase* SlotWeapon(const SoldierBase& soldier, uint32_t slot, uint32_t weapon) {
    const std::span<SoldierBase::WeaponSet> sets = soldier.GetWeaponSets();
    if (slot >= sets.size()) return nullptr;
    const int32_t index = sets[slot].IndexAt(static_cast<int32_t>(weapon));
    const std::vector<WeaponBase*>& weapons = soldier.GetWeapons();
    return index >= 0 && static_cast<size_t>(index) < weapons.size() ? weapons[static_cast<size_t>(index)] : nullptr;
}

}  // namespace

HudPlayer_CrossHair::Reading HudPlayer_CrossHair::Read(const SoldierBase* soldier, uint32_t slot, uint32_t weapon,
                                                       const xgs::game::SceneCamera* camera) {
    Reading reading;
    if (!soldier) return reading;
    reading.alive = true;
    reading.riding = soldier->LiveVehicle() != nullptr;
    const std::span<SoldierBase::WeaponSet> sets = soldier->GetWeaponSets();
    if (slot < sets.size())
        reading.current = sets[slot].currentIndex >= 0 && static_cast<uint32_t>(sets[slot].currentIndex) == weapon;
    // Reads slot 0 whatever slot this sight belongs to. With no weapon there firstReady keeps its
    // default of true and hides nothing.
    if (!sets.empty() && sets[0].current) {
        // A readiness that is no number counts as ready.
        const float readiness = sets[0].current->GetReloadProgress();
        reading.firstReady = !std::isfinite(readiness) || readiness >= 1.0f;
    }
    reading.soldierClass = soldier->GetSoldierClass();
    // A null camera or one of another type fails the cast and counts as not overridden.
    if (const auto* game = dynamic_cast<const GameCameraBase*>(camera)) reading.overridden = game->IsOverrideActive();
    return reading;
}

bool HudPlayer_CrossHair::Shows(const Reading& reading) {
    if (!reading.alive || reading.riding || !reading.current || reading.overridden) return false;
    return reading.firstReady || reading.soldierClass == kKeepsSightClass;
}

HudPlayer_CrossHair::HudPlayer_CrossHair(const InitParam& param)
    : HudBase(param), m_soldier(param.soldier), m_slot(param.slot), m_weapon(param.weapon) {
    SetDrawMode(HudDrawMode::Perspective);
    const WeaponBase* weapon = param.soldier ? SlotWeapon(*param.soldier, m_slot, m_weapon) : nullptr;
    if (!weapon) return;
    const tpk::TpoDocument document = weapon->GetParameterDocument();
    // A weapon without the key is a normal case and leaves m_model null without a trace; a model
    // that fails to build is reported.
    if (document.FindIndex(kSightKey) < 0) return;
    auto model = std::make_unique<AnimationModel>();
    if (!model->CreateFromParameter(tpk::mt::kIdentityMatrix, document, kSightKey, 0) ||
        model->Nodes().nodes.empty()) {
        tpk::DebugPrint("HudPlayer_CrossHair( slot %u weapon %u : its sight model could not be made )\n", m_slot,
                        m_weapon);
        return;
    }
    m_model = std::move(model);
}

// Defined here, where AnimationModel is a complete type, as the unique_ptr needs to delete the
// model.
HudPlayer_CrossHair::~HudPlayer_CrossHair() = default;

void HudPlayer_CrossHair::OnUpdate(const xgs::game::UpdateContext&) {
    xgs::game::SceneObjectHandle keep;
    Step(Read(m_soldier.Lock(keep), m_slot, m_weapon, GetOwner()));
}

void HudPlayer_CrossHair::Draw(xgs::game::OverlayContext& context, const HudViewport& viewport) {
    if (xgl::gs::Context* gpu = context.GpuContext()) DrawOn(*gpu, viewport);
}

void HudPlayer_CrossHair::DrawOn(xgl::gs::Context& context, const HudViewport& viewport) {
    // Cleared before the early return, so WasDrawn reports false for a frame without the sight;
    // m_drawnPosition keeps the last place drawn.
    m_drawn = false;
    if (!m_model || !Shows(m_reading)) return;
    const tpk::mt::Vector p = ScreenToHud(
        {static_cast<float>(viewport.width) / 2.0f, static_cast<float>(viewport.height) / 2.0f, kDepth, 1.0f}, viewport);
    World() = {{{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {p.x, p.y, p.z, 1.0f}}};
    SetupDrawState(context, viewport);
    const tpk::mt::Matrix root = {{{kRootScale, 0.0f, 0.0f, 0.0f},
                                   {0.0f, kRootScale, 0.0f, 0.0f},
                                   {0.0f, 0.0f, kRootScale, 0.0f},
                                   {0.0f, 0.0f, 0.0f, 1.0f}}};
    tpm::ModelGpuData& nodes = m_model->Nodes();
    nodes.SetWorldMatrix(root);
    nodes.CopyWorldMatricesToPalette();
    ui::DrawFrameModel(context, *m_model);
    m_drawn = true;
    m_drawnPosition = p;
}
