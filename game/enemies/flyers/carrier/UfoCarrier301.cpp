// UfoCarrier301: the damage reaction with its fire bursts and flash, the
// kill message, the peers' damage event and the three crash states.
#include "game/enemies/flyers/carrier/UfoCarrier301.h"

#include "animation_physics/animation/SoundPresetPlayer.h"
#include "base/data/SerialStream.h"
#include "base/text/DebugPrint.h"
#include "game/objects/GameDataLink.h"

UfoCarrier301::UfoCarrier301(InitParam& param) : UfoCarrier(param), m_materials(nullptr) {
    m_crash.Bind(this, &m_stateRecord);
    if (IsBroken()) return;
    if (!Model().GetMabEntry(&wreck.damageLocator, kDamageLocator))
        tpk::DebugPrint(u"UfoCarrier301::UfoCarrier301( locator not found : %ls)\n", kDamageLocator);
    PlayFlightSound(kFlightCue);
    m_materials.SetInstance(Model().GetMaterialTarget());
    const tpk::TpoDocument document = GetParameterDocument();
    if (const tpk::TpoValue* tracks = document.FindValue(kKeyMaterialAnimation)) {
        const int32_t first = m_materials.Load(tracks);
        if (m_materials.GetTrack(first + kTrackCrash)) m_trackBase = first;
    }
    if (m_trackBase < 0) tpk::DebugPrint(u"UfoCarrier301::UfoCarrier301( no material tracks : %ls)\n", kKeyMaterialAnimation);
    PlayTrack(kTrackNormal, 2);
}

void UfoCarrier301::PlayTrack(int32_t track, int32_t mode) {
    if (m_trackBase < 0) return;
    m_materials.Play(m_trackBase + track, mode);
}

void UfoCarrier301::Update(const xgs::game::UpdateContext& context) {
    if (!IsBroken()) StepBursts();
    UfoCarrier::Update(context);
    if (!IsBroken() && m_trackBase >= 0) m_materials.Update(static_cast<uint32_t>(context.stepsLeft), 1.0f);
}

bool UfoCarrier301::OnMessage(uint32_t code, void* payload) {
    if (code == kKillMessage) {
        if (KillByMessage()) m_crash.ChangeState(&UfoCarrier301::StateCrashStart);
        return true;
    }
    return UfoCarrier::OnMessage(code, payload);
}

void UfoCarrier301::PlayDamageCue() {
    if (wreck.burstCount != 0) return;
    PlayCue(kDamageCue, GetPosition());
    PlayTrack(kTrackDamage, 0);
    wreck.burstCount = Wreck::kBursts;
    ++damageCues;
}

void UfoCarrier301::OnDamageReaction(DamageInfo& damage) {
    if (durability > 0.0f) {
        if (wreck.burstCount == 0 && !(damage.flags & DamageFlags::Forced)) SendDamageEvent(kDamageEventCooldown);
        generator.EncountAll();
        PlayDamageCue();
        return;
    }
    if (wreck.crashStarted) return;
    generator.EncountAll();
    m_crash.ChangeState(&UfoCarrier301::StateCrashStart);
    wreck.crashStarted = 1;
}

void UfoCarrier301::SyncStep() {
    UfoCarrier::SyncStep();
    if (durability > 0.0f && wreck.damageCooldown > 0) --wreck.damageCooldown;
}

void UfoCarrier301::ReceiveEvent(tpk::SerialStream& stream) {
    const uint64_t start = stream.Cursor();
    const int64_t code = stream.ReadInt();
    if (stream.IsFailed()) return;
    if (code < kEventDamage) {
        stream.Seek(start);
        UfoCarrier::ReceiveEvent(stream);
        return;
    }
    if (code == kEventDamage && durability > 0.0f) PlayDamageCue();
}

// ---- Crash ----

void UfoCarrier301::StateCrashStart(int32_t phase, void*, void*) {
    if (phase == 0) {
        BeginCrash(kCrashStartCue);
        PlayTrack(kTrackCrash, 1);
        return;
    }
    if (phase == 1 && m_stateRecord.time > Wreck::kCrashStartSeconds) m_crash.ChangeState(&UfoCarrier301::StateFalling);
}

void UfoCarrier301::StateFalling(int32_t phase, void*, void*) {
    if (StepFall(phase)) m_crash.ChangeState(&UfoCarrier301::StateImpact);
}

void UfoCarrier301::StateImpact(int32_t phase, void*, void*) {
    if (phase == 0) {
        Impact({kBlastCue, kImpactCue});
        return;
    }
    if (phase == 1 && m_stateRecord.time > Wreck::kImpactSeconds) Remove();
}
