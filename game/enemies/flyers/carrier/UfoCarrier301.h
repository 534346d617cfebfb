#pragma once
// Carrier saucer 301: the carrier base with a damage reaction (a cue, a
// material flash and sixteen fire bursts from its damage locator, told to
// the peers by object event 4 at most once per 80 steps) and a three-stage
// crash: it tips over and sinks for 5 s, falls until its probe touches
// something or a minute has passed, then explodes with a blast and is
// removed 4 s later. Created by name ("UfoCarrier301"). Main thread only.
#include "game/enemies/flyers/carrier/UfoCarrier.h"
#include "graphics/model/MaterialAnimation.h"

class UfoCarrier301 : public UfoCarrier {
public:
    static constexpr const char16_t* kKeyMaterialAnimation = u"material_animation";
    static constexpr const char16_t* kFlightCue = u"Q7キャリア301飛行";
    static constexpr const char16_t* kDamageCue = u"Q7キャリア301ダメージ";
    static constexpr const char16_t* kCrashStartCue = u"Q7キャリア301墜落開始";
    static constexpr const char16_t* kBlastCue = u"Q7キャリア301爆発";
    static constexpr const char16_t* kImpactCue = u"Q7キャリア301墜落衝突";
    static constexpr int32_t kDamageEventCooldown = 80;
    // Material tracks, in the order of "material_animation".
    static constexpr int32_t kTrackNormal = 0;
    static constexpr int32_t kTrackDamage = 1;
    static constexpr int32_t kTrackCrash = 2;

    explicit UfoCarrier301(InitParam& param);

    void Update(const xgs::game::UpdateContext& context) override;
    bool OnMessage(uint32_t code, void* payload) override;
    void OnDamageReaction(DamageInfo& damage) override;

    void PlayDamageCue();

    int32_t TrackBase() const { return m_trackBase; }
    tpm::MaterialAnimation& Materials() { return m_materials; }
    int32_t damageCues = 0;

protected:
    void OnCrashStart() override { PlayTrack(kTrackCrash, 1); }
    void ReceiveDamageEvent() override { PlayDamageCue(); }

private:
    void PlayTrack(int32_t track, int32_t mode);

    tpm::MaterialAnimation m_materials;
    int32_t m_trackBase = -1;
};
