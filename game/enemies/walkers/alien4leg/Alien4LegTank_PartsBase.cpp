/*
 * Supplies what the weapon parts share and leaves their state machines to the derived classes. The
 * two halves of the damage event meet in damageCooldown: sending one and taking one both set it,
 * so a hit just received also holds back this side's next send. Nothing in this class counts it
 * down; a derived Update has to, as the gatling's does.
 */
#include "game/enemies/walkers/alien4leg/Alien4LegTank_PartsBase.h"

#include "base/data/SerialStream.h"
#include "base/text/DebugPrint.h"
#include "game/effects/EffectGenUtil.h"
#include "game/objects/GameDataLink.h"

Alien4LegTank_PartsBase::Alien4LegTank_PartsBase(InitParam& param) : GameObjectBase(param) {
    EnableUpdates(UpdateFlags::Update);
    // A new part starts switched off and therefore invulnerable.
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
    // There is no test for a remote copy, so either side may report a hit.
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

float Alien4LegTank_PartsBase::ScaleDurability(float x) {
    const GameDataLink& data = GetGameData();
    const GameDataLink::EnemyFactors factors = data.GetEnemyFactors();
    const float players = data.GetPlayerCountFactor();
    // With x = 2, a base of 1000, a difficulty factor of 1.5 and a player factor of 1, this gives
    // 3000.
    maxDurability = x * baseDurability * factors.durability * players;
    durability = maxDurability;
    return factors.attack * players;
}

void Alien4LegTank_PartsBase::BreakUp(int32_t n, audio::SePresetList& list, int32_t explosionSe,
                                      const tpk::mt::Vector& blastAxis) {
    const tpk::mt::Vector position = GetPosition();
    EffectGenUtil* effects = EffectGenUtil::GetInstance();
    // The last flames come at n = 112.
    if (n < 120 && n % 8 == 0 && effects) effects->SpawnFire(position, {0.0f, 1.0f, 0.0f, 0.0f}, 2.0f);
    // Called each step with a rising n: nothing happens from 120 to 180, and 181 ends the part. A
    // missing effect system drops only the visuals; the sound and the removal still follow.
    if (n <= 180) return;
    if (effects) effects->SpawnExplosion(position, blastAxis, 7.0f, 1.0f);
    PlaySe(list, explosionSe, position);
    Remove();
}
