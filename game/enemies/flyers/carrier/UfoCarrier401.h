#pragma once
// Carrier saucer 401: the carrier base with surface lights driven by
// material parameters (they flare when hit and fade to black after a death
// by damage), a warp-in entrance ordered by the mission (command 0: unseen
// for 4 s, then it grows and spins in over 4 s), the damage reaction told
// to the peers at most once per 20 steps, and the crash of the 301 with its
// own cues. Created by name ("UfoCarrier401"). Main thread only.
#include "game/enemies/flyers/carrier/UfoCarrier.h"
#include "graphics/model/MaterialAnimation.h"

class UfoCarrier401 : public UfoCarrier {
public:
    static constexpr const char16_t* kFlightCue = u"Q7キャリア飛行";
    static constexpr const char16_t* kDamageCue = u"Q7キャリアダメージ";
    static constexpr const char16_t* kCrashCue = u"Q7キャリア墜落";
    static constexpr const char16_t* kBlastCue = u"Q7キャリア爆発";
    static constexpr const char16_t* kWarpStartCue = u"Q7キャリアワープアウト開始";
    static constexpr const char16_t* kWarpAppearCue = u"Q7キャリアワープアウト出現";
    static constexpr const char16_t* kWarpTexture = u"Particle3_k.dds";
    static constexpr int32_t kCommandWarpIn = 0;
    static constexpr int32_t kDamageEventCooldown = 20;
    static constexpr float kHitFlare = 3.0f;
    static constexpr float kCrashFlare = 20.0f;
    static constexpr float kFlareFade = 0.05f;
    static constexpr float kLightFade = 0.003f;
    static constexpr float kWarpHiddenSeconds = 4.0f;
    static constexpr float kWarpSeconds = 8.0f;
    static constexpr float kWarpSpin = 10.0f;
    static constexpr int32_t kWarpBurstEvery = 4;

    // The six light bindings.
    enum Light : int32_t { kSurface0, kSurfaceScroll0, kSurface1, kSurfaceScroll1, kGlass, kGlassScroll, kLights };

    using VariantState = StateMachine::Agent<UfoCarrier401>::State;

    explicit UfoCarrier401(InitParam& param);
    ~UfoCarrier401() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    bool OnMessage(uint32_t code, void* payload) override;
    void OnDamageReaction(DamageInfo& damage) override;
    void AdjustDrawMatrix(tpk::mt::Matrix& draw) override;
    bool CanSwitchHatch(bool open) override;

    void PlayDamageCue();
    void StateWarpIn(int32_t phase, void* a, void* b);
    bool IsVariant(VariantState state) const { return m_variant.IsRunning(state); }
    // The light values the next draw applies (from the bindings' base values).
    void ComputeLights();
    // The first binding's value of a light; zero when it bound no material.
    tpk::mt::Vector LightValue(Light light) const;
    int32_t LightBindingCount(Light light) const;


    float flare = 0.0f;
    float lightLevel = 1.0f;
    float warpScale = 1.0f;
    int32_t warpBursts = 0;
    int32_t appearances = 0;
    int32_t damageCues = 0;

protected:
    void OnCrashStart() override { flare = kCrashFlare; }
    void ReceiveDamageEvent() override;

private:
    tpm::MaterialParameter m_lights[kLights];
    StateMachine::Agent<UfoCarrier401> m_variant;
    xgl::anm::SoundPlaybackHandle m_warpSound;
    audio::SePreset m_appearance;
    uint8_t m_appearancePlayed = 0;
    std::vector<std::pair<int32_t, int32_t>> m_disabledBodies;  // body, mode before the warp
};
