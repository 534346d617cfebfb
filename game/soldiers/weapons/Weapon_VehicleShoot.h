#pragma once
// The guns that vehicles mount. Weapon_VehicleShoot fires on the trigger
// with no owner animation and no action lock (held for FireBurstCount 1,
// one burst per press otherwise), runs the lock step every step, and can
// show the arc of its next shot from its first muzzle (a WeaponAimLine).
// "custom_parameter" is optional: empty, no preview; otherwise at least
// three entries: [1] the preview's velocity scale (float), [2] non-zero to
// show the preview even while the gun cannot fire (int). Weapon_VehicleRailGun
// is the same gun without the once-per-frame work: it never moves its model
// nor draws a preview.
//
// The vehicle (or a test owner) writes the trigger latch before the update.
// Main thread, inside the scene passes; owned by the scene's lists and
// carried by its vehicle. Steps of 1/60 s; speeds in units per step.
#include <cstdint>

#include "base/handles/SmartPtr.h"
#include "game/objects/StateMachine.h"
#include "game/soldiers/weapons/WeaponAimLine.h"
#include "game/soldiers/weapons/WeaponBase.h"

class Weapon_VehicleShoot : public WeaponBase {
public:
    using InitParam = WeaponBase::InitParam;
    static constexpr int32_t kCustomCount = 3;
    static constexpr float kPreviewWidth = 0.1f;

    // Empty or absent is fine; one or two entries, or a mistyped one, are
    // refused with "<class>: custom_parameter entry <i> missing or of another
    // type : <file>".
    static bool CheckCustomParameters(const tpk::TpoValue* custom, const char16_t* file);

    explicit Weapon_VehicleShoot(InitParam& param);
    ~Weapon_VehicleShoot() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    void OnShoot(int32_t shot) override;

    void TriggerFire(int32_t phase, void* a, void* b);

    WeaponAimLine* GetPreview() const { return m_preview.Get(); }
    float GetPreviewScale() const { return m_previewScale; }
    bool ShowsAlways() const { return m_showAlways; }
    const StateMachine::RunRecord& GetStateClock() const { return m_clock; }

protected:
    // Places and shows or hides the preview for this frame.
    void UpdatePreview();

    StateMachine::RunRecord m_clock;
    StateMachine::Agent<Weapon_VehicleShoot> m_agent;
    tpk::ut::SmartPtr<WeaponAimLine> m_preview;
    float m_previewScale = 0.0f;
    bool m_showAlways = false;
};

class Weapon_VehicleRailGun : public Weapon_VehicleShoot {
public:
    using InitParam = WeaponBase::InitParam;
    static bool CheckCustomParameters(const tpk::TpoValue* custom, const char16_t* file);
    explicit Weapon_VehicleRailGun(InitParam& param) : Weapon_VehicleShoot(param) {}
    void SafeUpdate() override {}
};
