#include "game/enemies/walkers/alien4leg/Alien4LegTank_PartsBase.h"

#include "base/data/SerialStream.h"
#include "base/text/DebugPrint.h"
#include "game/objects/GameDataLink.h"

Alien4LegTank_PartsBase::Alien4LegTank_PartsBase(InitParam& param) : GameObjectBase(param) {
    EnableUpdates(UpdateFlags::Update);
    SetActive(false);
}

void Alien4LegTank_PartsBase::SetActive(bool on) {
    active = on ? 1 : 0;
    if (on)
        flags &= ~GameObjectFlags::Invulnerable;
    else
        flags |= GameObjectFlags::Invulnerable;
}

tpk::mt::Vector Alien4LegTank_PartsBase::TargetPoint(const tpk::mt::Vector& fallback) const {
    const GameObjectBase* target = GetLiveTarget();
    if (!target) return fallback;
    return target->GetReferencePoint();
}

void Alien4LegTank_PartsBase::PlaySe(audio::SePresetList& list, int32_t index, const tpk::mt::Vector& at) {
    if (index < 0 || static_cast<size_t>(index) >= list.presets.size()) return;
    const float position[4] = {at.x, at.y, at.z, 1.0f};
    audio::SePreset::PlayAt(&list.presets[static_cast<size_t>(index)], position, nullptr);
}

void Alien4LegTank_PartsBase::SendDamageEvent() {
    if (!IsOnlineMode() || damageCooldown != 0) return;
    tpk::SerialStream stream;
    stream.WriteInt8(static_cast<int8_t>(kDamageEvent));
    SendEvent(stream, true);
    ++damageEventsSent;
    damageCooldown = kDamageCooldown;
}

bool Alien4LegTank_PartsBase::ReceiveDamageEvent(tpk::SerialStream& stream) {
    const uint64_t start = stream.Cursor();
    const int64_t kind = stream.ReadInt();
    if (stream.IsFailed()) {
        tpk::DebugPrint("Alien4LegTank_PartsBase::ReceiveEvent( broken event )\n");
        return false;
    }
    if (kind != kDamageEvent) {
        stream.Seek(start);
        GameObjectBase::ReceiveEvent(stream);
        return false;
    }
    if (durability <= 0.0f) {
        stream.Seek(start);
        return false;
    }
    ++damageEventsTaken;
    damageCooldown = kDamageCooldown;
    return true;
}
