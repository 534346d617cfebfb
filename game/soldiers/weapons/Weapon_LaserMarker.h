#pragma once
// The laser marker: while the trigger is held and the weapon could fire, its
// beam (LaserMarkerCommon) marks where the aim meets the world as a kind-1
// attack target of the owner's side, shared with the peers. It fires no
// bullets and spends no ammunition, though its magazine and reload still
// gate the beam. It has no "custom_parameter" entries; the beam takes
// AmmoColor (colour), AmmoSize (width), AmmoSpeed x AmmoAlive (length),
// Ammo_CustomParameter [0] (the target's weight) and [1] (its size), and
// FireSe (the hum).
//
// Main thread, inside the scene passes; owned by the scene's lists and
// carried by a soldier's weapon set. Steps of 1/60 s, world units.
#include <cstdint>

#include "game/soldiers/weapons/LaserMarkerCommon.h"
#include "game/soldiers/weapons/WeaponBase.h"

class Weapon_LaserMarker : public WeaponBase {
public:
    using InitParam = WeaponBase::InitParam;
    static constexpr int32_t kTargetKind = 1;

    // Nothing to check: the class reads no "custom_parameter" entry.
    static bool CheckCustomParameters(const tpk::TpoValue* custom, const char16_t* file);

    explicit Weapon_LaserMarker(InitParam& param);
    ~Weapon_LaserMarker() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    void ReceiveEvent(tpk::SerialStream& stream) override;

    LaserMarkerCommon& Beam() { return m_beam; }
    const LaserMarkerCommon& Beam() const { return m_beam; }

private:
    LaserMarkerCommon m_beam;
};

// What both markers share: the beam's far end along the aim from the
// muzzle, and handing kinds 5 to 7 of a weapon event to the beam (true when
// it took the event; the stream is put back otherwise).
tpk::mt::Vector LaserMarkerFarEnd(const WeaponBase& weapon, const tpk::mt::Vector& start);
bool ReceiveLaserMarkerEvent(LaserMarkerCommon& beam, tpk::SerialStream& stream);
