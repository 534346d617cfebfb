/*
 * Drives mounted guns from the trigger: the TriggerFire state decides when a burst starts, and
 * OnShoot turns each shot of it into a FireShot. A non-empty custom parameter array adds an aim
 * line, made once in the constructor, placed by SafeUpdate and animated by Update. Both test
 * m_preview first, so a gun without one skips that work. The rail gun's parameter check shares the
 * same helper and differs only in the name it reports.
 */
#include "game/soldiers/weapons/Weapon_VehicleShoot.h"

#include <algorithm>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "base/text/DebugPrint.h"

namespace {

const tpk::TpoValue* VehicleEntry(const WeaponBase& weapon, int32_t i) {
    const tpk::TpoValue* custom = weapon.GetParams().customParameter;
    return custom ? custom->GetElement(i) : nullptr;
}

bool NumberEntry(const tpk::TpoValue* v) {
    return v && (v->Is(tpk::TpoValueType::Float) || v->Is(tpk::TpoValueType::Int));
}

float NumberOf(const tpk::TpoValue* v) {
    if (!v) return 0.0f;
    return v->Is(tpk::TpoValueType::Int) ? static_cast<float>(v->GetInt()) : v->GetFloat();
}

bool CheckVehicleEntries(const char16_t* kind, const tpk::TpoValue* custom, const char16_t* file) {
    const int32_t count = custom ? custom->GetArrayCount() : 0;
    if (count == 0) return true;
    // Entry 0 is not read; the scale and the show-always switch must both be there.
    const tpk::TpoValue* entries[] = {custom->GetElement(0), custom->GetElement(1), custom->GetElement(2)};
    // The answers are worked out up front and the callback picks one by index, ignoring the value
    // it is handed. That lets the scale be a Float or an Int, and entry 0 be of any type as long
    // as it exists.
    const bool fits[] = {entries[0] != nullptr, NumberEntry(entries[1]),
                         entries[2] != nullptr && entries[2]->Is(tpk::TpoValueType::Int)};
    return WeaponBase::CheckCustomEntries(kind, Weapon_VehicleShoot::kCustomCount, custom, file,
                                          [&](int32_t i, const tpk::TpoValue*) { return fits[i]; });
}

}  // namespace

bool Weapon_VehicleShoot::CheckCustomParameters(const tpk::TpoValue* custom, const char16_t* file) {
    return CheckVehicleEntries(u"Weapon_VehicleShoot", custom, file);
}

bool Weapon_VehicleRailGun::CheckCustomParameters(const tpk::TpoValue* custom, const char16_t* file) {
    return CheckVehicleEntries(u"Weapon_VehicleRailGun", custom, file);
}

Weapon_VehicleShoot::Weapon_VehicleShoot(InitParam& param) : WeaponBase(param) {
    m_agent.Bind(this, &m_clock);
    m_agent.ChangeState(&Weapon_VehicleShoot::TriggerFire);
    const tpk::TpoValue* custom = GetParams().customParameter;
    if (custom && custom->GetArrayCount() > 0) {
        m_preview = tpk::ut::MakeShared<WeaponAimLine>();
        m_preview->width = kPreviewWidth;
        m_previewScale = NumberOf(VehicleEntry(*this, 1));
        const tpk::TpoValue* always = VehicleEntry(*this, 2);
        m_showAlways = always && always->GetInt() != 0;
    }
}

Weapon_VehicleShoot::~Weapon_VehicleShoot() {
    m_preview.Reset();
    m_agent.Bind(nullptr, nullptr);
}

void Weapon_VehicleShoot::SafeUpdate() {
    if (AnimationModel* model = GetModel()) model->UpdateTransform();
    UpdatePreview();
}

void Weapon_VehicleShoot::UpdatePreview() {
    if (!m_preview) return;
    // An unselected gun shows no arc even with m_showAlways set; that switch lifts only the
    // CanFire condition.
    const bool show = selected && (CanFire() || m_showAlways);
    m_preview->visible = show ? 1 : 0;
    if (!show) return;
    const std::vector<Muzzle>& muzzles = GetMuzzles();
    // Without muzzles the weapon's own matrix is used instead: row 2 gives the direction and row 3
    // the start of the arc.
    const tpk::mt::Matrix& frame = muzzles.empty() ? GetWorld() : muzzles[0].world;
    tpk::mt::Vector direction = frame.GetRow(2);
    tpk::mt::Vec3Normalize(direction);
    const float speed = std::max(0.0f, bulletRecord.m_speed) * m_previewScale;
    // This velocity is per step, so the gravity below must be divided by 60 twice: -9.8 with a
    // factor of 1 becomes about -0.0027.
    const tpk::mt::Vector velocity{direction.x * speed, direction.y * speed, direction.z * speed, 0.0f};
    // Gravity per second squared to per step squared.
    const tpk::mt::Vector acceleration = tpk::mt::Vec3Scale(xgs::game::PhysicsWorld::SceneGravity(),
                                                            bulletRecord.m_gravity_factor / 3600.0f);
    m_preview->SetTrajectory(frame.GetRow(3), velocity, acceleration);
}

void Weapon_VehicleShoot::Update(const xgs::game::UpdateContext& context) {
    OnUpdate();
    UpdateLockon();
    StateMachine::Step(m_clock, context);
    if (m_preview) {
        m_preview->phase += m_preview->phaseStep;
        // The overshoot is dropped, not carried over: 0.95 plus a step of 0.1 restarts at 0, not
        // at 0.05.
        if (m_preview->phase > 1.0f) m_preview->phase = 0.0f;
    }
}

void Weapon_VehicleShoot::OnShoot(int32_t shot) { FireShot(shot, nullptr); }

void Weapon_VehicleShoot::TriggerFire(int32_t phase, void*, void*) {
    // Only the update phase fires, so entering or leaving the state cannot start a burst.
    if (phase != 1) return;
    const bool trigger = GetParams().fireBurstCount > 1 ? triggerPressed != 0 : triggerHeld != 0;
    if (trigger && CanFire()) StartBurst();
}
