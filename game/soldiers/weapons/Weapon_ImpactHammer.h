#pragma once
// The Dorozo's impact hammer: the charged melee weapon. Holding the trigger
// plays the owner's charge animation and counts charge steps; each level
// threshold crossed shows the level on the weapon model ("charge_lv%d") and
// plays a charge sound; releasing the trigger (on the ground when the
// weapon's FireCondition asks for it) takes the owner's action lock at
// level 2 and plays the reached level's strike, whose "発射" event fires
// the shot with that level's shot parameter. During the strike the owner
// takes less damage from every side; "旋回不可" stops the owner turning
// until "キャンセル" or the next idle.
//
// "custom_parameter": [0] the owner's charge animation (weapon-layer set),
// [1] its speed, [2] the damage cut during a strike (damage x (1 - it)),
// [3] the levels: [threshold, strike animation (+ the owner suffix, base
// set), strike speed, damage factor, size factor, lifetime factor, bullet
// class or none, then optionally pellet count, spread width, extra yaw],
// thresholds ascending; [4] optional per-level fire sounds.
//
// Online, the controlling peer sends kinds 5 (charge, with the counter), 6
// (wait for the strike), 7 (back to idle) and 8 (strike, with the counter)
// with the next event send; the copies follow them.
//
// Main thread, inside the scene passes; owned by the scene's lists and
// carried by a soldier's weapon set. Steps of 1/60 s.
#include <cstdint>
#include <vector>

#include "audio_media/sound/SePreset.h"
#include "game/objects/StateMachine.h"
#include "game/soldiers/weapons/WeaponBase.h"

class Weapon_ImpactHammer : public WeaponBase {
public:
    using InitParam = WeaponBase::InitParam;

    static constexpr const char16_t* kActivateSound = u"ドロゾハンマー発動";
    static constexpr const char16_t* kChargeSounds[3] = {u"ドロゾハンマーチャージLv1", u"ドロゾハンマーチャージLv2",
                                                         u"ドロゾハンマーチャージLv3"};
    static constexpr float kFullCircle = 6.2831855f;
    static constexpr int32_t kMaxLevels = 16;
    enum HammerEvent : int32_t { kChargeEvent = 5, kWaitStrikeEvent = 6, kIdleEvent = 7, kStrikeEvent = 8 };

    struct ChargeLevel {
        int32_t threshold = 0;
        int32_t strikeAnimation = -1;
        float strikeSpeed = 1.0f;
        int32_t modelAnimation = -1;
        ShotParameter shot;
    };

    // False, with "Weapon_ImpactHammer: custom_parameter entry <i> missing or
    // of another type : <file>", when entries 0 to 3 are missing or mistyped.
    static bool CheckCustomParameters(const tpk::TpoValue* custom, const char16_t* file);

    explicit Weapon_ImpactHammer(InitParam& param);
    ~Weapon_ImpactHammer() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    void OnActivate() override;
    void OnDeactivate() override;
    void OnShoot(int32_t shot) override;
    void OnActionInterrupted(bool flag, int32_t level) override;
    void OnOnwerAnimationEvent(const tpk::TpoDocument* parameters) override;
    void ReceiveEvent(tpk::SerialStream& stream) override;
    const ShotParameter* GetShotParameter(int32_t index) const override;
    int32_t FindShotParameter(const ShotParameter* shot) const override;

    // The highest level whose threshold and all before it are at most
    // `count`; -1 below the first threshold or without levels.
    int32_t LevelFor(int32_t count) const;

    // States (phase 0 enter, 1 update, 2 leave).
    void Idle(int32_t phase, void* a, void* b);
    void Charge(int32_t phase, void* a, void* b);
    void WaitStrike(int32_t phase, void* a, void* b);
    void Strike(int32_t phase, void* a, void* b);

    bool IsInState(StateMachine::Agent<Weapon_ImpactHammer>::State state) const { return m_agent.IsRunning(state); }
    const std::vector<ChargeLevel>& Levels() const { return m_levels; }
    int32_t chargeCounter = 0;
    int32_t storedLevel = -1;
    bool turnAllowed = true;
    const ChargeLevel* currentLevel = nullptr;
    float guardDamageFactor = 1.0f;
    int32_t chargeAnimation = -1;
    float chargeSpeed = 1.0f;

private:
    bool OwnerIsRemote() const;
    void SendHammerEvent(int32_t kind, const int32_t* counter);
    void StopModelSounds();

    StateMachine::RunRecord m_clock;
    StateMachine::Agent<Weapon_ImpactHammer> m_agent;
    std::vector<ChargeLevel> m_levels;
};
