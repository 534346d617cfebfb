#pragma once
// The gatling: a gun whose barrel must spin up before it fires. Holding the
// trigger (with ammunition, and the owner granting its action lock at level
// 1) winds the spin counter up to full; released, or empty, it runs down one
// a step. The weapon model's "barrel" layer plays "roll" at a speed that
// follows the spin, a spin sound plays while it turns (its control value the
// spin fraction), the owner is slowed while the barrel turns, and only at
// full spin does the trigger fire. Every shot kicks the owner's aim by the
// kick template, which then decays each step.
//
// "custom_parameter": [0] the owner's fire animation (weapon-layer set, or
// the base set when [2] is set; read only when a string), [1] hold the fire
// animation (int), [2] fire animation on the body (int), [3] its speed, [4]
// the kick (pitch, yaw, roll), [5] the kick's decay per step, [6] the barrel
// layer's speed at full spin, [7] steps to full spin (int; 0 spins up at
// once), [8] the spin sound {loop flag, preset name, ...}.
//
// Online, the controlling peer sends kind 5 (one byte: bit 0 the trigger,
// bits 1 to 7 the spin level 0 to 127) at once whenever its trigger state
// changes; copies spin while the received trigger bit is set.
//
// Main thread, inside the scene passes; owned by the scene's lists and
// carried by a soldier's weapon set. Steps of 1/60 s; kicks in radians.
#include <cstdint>

#include "audio_media/sound/SePreset.h"
#include "game/objects/StateMachine.h"
#include "game/soldiers/weapons/WeaponBase.h"

class Weapon_Gatling : public WeaponBase {
public:
    using InitParam = WeaponBase::InitParam;
    static constexpr int32_t kSpinEvent = 5;
    static constexpr float kMoveFactorAtFullSpin = 0.25f;
    static constexpr float kTurnFactorAtFullSpin = 0.0625f;
    static constexpr float kSpinFadeSeconds = 0.25f;
    static constexpr int32_t kFullLevel = 127;

    // False, with "Weapon_Gatling: custom_parameter entry <i> missing or of
    // another type : <file>", when entries 0 to 8 are missing or mistyped.
    static bool CheckCustomParameters(const tpk::TpoValue* custom, const char16_t* file);

    explicit Weapon_Gatling(InitParam& param);
    ~Weapon_Gatling() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    void OnShoot(int32_t shot) override;
    void ReceiveEvent(tpk::SerialStream& stream) override;

    // States (phase 0 enter, 1 update, 2 leave).
    void SpinUp(int32_t phase, void* a, void* b);
    void Spinning(int32_t phase, void* a, void* b);
    bool IsInState(StateMachine::Agent<Weapon_Gatling>::State state) const { return m_agent.IsRunning(state); }

    // The spin fraction 0 to 1 (counter / spin-up steps).
    float SpinFraction() const;
    // The level sent and compared online: 127 at full spin.
    int32_t SpinLevel() const;
    // The byte of the spin event for a trigger state.
    uint8_t SpinByte(bool trigger) const { return static_cast<uint8_t>((trigger ? 1 : 0) | (SpinLevel() << 1)); }
    int32_t GetBarrelLayer() const { return m_barrelLayer; }
    const xgl::anm::SoundPlaybackHandle& GetSpinPlayback() const { return m_spinPlayback; }
    const tpk::mt::Vector& GetKick() const { return m_kick; }

    int32_t spinCounter = 0;
    int32_t spinUpSteps = 0;
    float barrelRollSpeed = 0.0f;
    int32_t ownerFireAnimation = -1;
    bool holdFireAnimation = false;
    bool fullBodyFire = false;
    float fireAnimationSpeed = 1.0f;
    tpk::mt::Vector kickTemplate{0.0f, 0.0f, 0.0f, 1.0f};
    float kickDecay = 0.0f;
    bool shotThisStep = false;
    uint8_t receivedTrigger = 0;
    bool lastSentTrigger = false;

private:
    bool OwnerIsRemote() const;
    void SendSpinState(bool trigger);
    void SpinSoundStep(float f);

    StateMachine::RunRecord m_clock;
    StateMachine::Agent<Weapon_Gatling> m_agent;
    int32_t m_barrelLayer = -1;
    tpk::mt::Vector m_kick{0.0f, 0.0f, 0.0f, 1.0f};
    audio::SePreset m_spinSound;
    xgl::anm::SoundPlaybackHandle m_spinPlayback;
    bool m_spunThisStep = false;  // the trigger wound the spin up in this step
};
