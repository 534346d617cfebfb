/*
 * Keeps a beam running from the muzzle along the aim and leaves marking and drawing to the beam
 * object, deciding here only whether it is lit and where it ends.
 */
#include "game/soldiers/weapons/Weapon_LaserMarker.h"

#include "animation_physics/animation/AnimationModel.h"
#include "base/data/SerialStream.h"
#include "game/bullets/CustomParameter.h"

// Reach is the bullet's lifetime times its speed, as if a shot flew straight for its whole life:
// 100 steps at 6 units a step give 600 units.
tpk::mt::Vector LaserMarkerFarEnd(const WeaponBase& weapon, const tpk::mt::Vector& start) {
    const BulletBase::InitParam& record = weapon.bulletRecord;
    const float length = static_cast<float>(record.m_alive_time) * record.m_speed;
    const tpk::mt::Vector ahead = weapon.aimMatrix.GetRow(2);
    return {start.x + ahead.x * length, start.y + ahead.y * length, start.z + ahead.z * length, 1.0f};
}

bool ReceiveLaserMarkerEvent(LaserMarkerCommon& beam, tpk::SerialStream& stream) {
    // The position before the kind is kept so that a refused event can be rewound; the next reader
    // then sees the kind again.
    const uint64_t head = stream.Cursor();
    const int64_t kind = stream.ReadInt();
    if (stream.IsFailed() || kind < LaserMarkerCommon::kOnEvent || kind > LaserMarkerCommon::kOffEvent) {
        stream.Seek(head);
        return false;
    }
    beam.ReceiveEvent(static_cast<int32_t>(kind), stream);
    return true;
}

bool Weapon_LaserMarker::CheckCustomParameters(const tpk::TpoValue*, const char16_t*) { return true; }

Weapon_LaserMarker::Weapon_LaserMarker(InitParam& param) : WeaponBase(param) {
    const CustomParameter ammo(bulletRecord.m_custom_parameter, "Weapon_LaserMarker");
    m_beam.Initialize(GetOwner(), this, bulletRecord.m_color, bulletRecord.m_size, ammo.Float(0), ammo.Float(1),
                      kTargetKind);
    m_beam.beamSound = GetFireSe().preset;
}

Weapon_LaserMarker::~Weapon_LaserMarker() = default;

void Weapon_LaserMarker::SafeUpdate() {
    if (AnimationModel* model = GetModel()) model->UpdateTransform();
    m_beam.SyncRenderState();
}

void Weapon_LaserMarker::Update(const xgs::game::UpdateContext&) {
    OnUpdate();
    const tpk::mt::Vector start = MuzzlePosition(0);
    // CanFire gates the light only; no ammunition is spent here. The same muzzle point serves both
    // ends, so the beam stays parallel to the aim.
    m_beam.Update(start, LaserMarkerFarEnd(*this, start), triggerHeld && CanFire(), false);
}

void Weapon_LaserMarker::ReceiveEvent(tpk::SerialStream& stream) {
    if (!ReceiveLaserMarkerEvent(m_beam, stream)) WeaponBase::ReceiveEvent(stream);
}
