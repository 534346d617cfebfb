// UfoCarrier301: the damage reaction with its fire bursts and flash, and
// the kill message.
#include "game/enemies/flyers/carrier/UfoCarrier301.h"

#include "animation_physics/animation/SoundPresetPlayer.h"
#include "base/text/DebugPrint.h"
#include "game/objects/GameDataLink.h"

// Adds the hit reaction, material tracks and cues of one saucer kind to the shared carrier. A hit
// that leaves durability may send the damage event, makes the generator encounter its objects,
// then starts a cue, a material track and a run of bursts; one that uses it up goes to
// CrashByDamage. The burst counter ties these together: while bursts remain, a new hit neither
// sends nor replays. A broken carrier gets its cue names and cooldown but no sound or tracks.
UfoCarrier301::UfoCarrier301(InitParam& param) : UfoCarrier(param), m_materials(nullptr) {
    crashCue = kCrashStartCue;
    impactCues[0] = kBlastCue;
    impactCues[1] = kImpactCue;
    damageEventCooldown = kDamageEventCooldown;
    if (IsBroken()) return;
    if (!Model().GetMabEntry(&wreck.damageLocator, kDamageLocator))
        tpk::DebugPrint(u"UfoCarrier301::UfoCarrier301( locator not found : %ls)\n", kDamageLocator);
    PlayFlightSound(kFlightCue);
    m_materials.SetInstance(Model().GetMaterialTarget());
    const tpk::TpoDocument document = GetParameterDocument();
    if (const tpk::TpoValue* tracks = document.FindValue(kKeyMaterialAnimation)) {
        const int32_t first = m_materials.Load(tracks);
        // The last track vouches for the whole set: without it m_trackBase stays -1 and PlayTrack
        // does nothing.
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
        KillByMessage();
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
        // Must run before PlayDamageCue, which sets burstCount to 16 and would make this test
        // fail. A forced hit still plays here but is not sent.
        if (wreck.burstCount == 0 && !(damage.flags & DamageFlags::Forced)) SendDamageEvent();
        generator.EncountAll();
        PlayDamageCue();
        return;
    }
    CrashByDamage();
}
