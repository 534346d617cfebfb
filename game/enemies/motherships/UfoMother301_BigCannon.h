#pragma once
// The mothership 301's big laser cannon and shield: while it exists the
// mothership cannot be hurt. It turns slowly against the ship's rotation,
// opens when the mission activates it, charges for 20 s with a growing
// glow and sound, then sweeps a laser below it in one second (62 beams,
// every eighth with a blast). Destroyed, it smokes, falls after five
// seconds, explodes three times and is removed.
//
// Created by the mothership from its big-cannon list ("UfoMother301_BigCannon").
// Main thread only. Steps of 1/60 s, radians, world units.
#include <cstdint>

#include "animation_physics/animation/SoundPresetPlayer.h"
#include "game/bullets/BulletBase.h"
#include "game/enemies/motherships/UfoMother301_PartsBase.h"
#include "game/objects/StateMachine.h"

class UfoMother301_BigCannon : public UfoMother301_PartsBase {
public:
    static constexpr const char16_t* kKeyLaserCustom = u"mp_LaserCustomParameter";
    static constexpr const char16_t* kChargeSound = u"母船UFO砲台チャージ";
    static constexpr const char16_t* kChargedSound = u"母船UFO砲台チャージ完了";
    static constexpr const char16_t* kFireSound = u"母船UFO砲台発射";
    static constexpr const char16_t* kDestroyedSound = u"母船UFO砲台破壊";
    static constexpr const char16_t* kExplosionSound = u"母船UFO砲台爆発";
    static constexpr const char16_t* kDamageSound = u"母船UFO砲台ダメージ";
    static constexpr const char16_t* kFallSound = u"母船UFO砲台墜落";
    static constexpr const char16_t* kHitSound = u"母船UFO砲台命中";

    static constexpr int32_t kChargeSteps = 1200;
    static constexpr int32_t kChargeSoundStep = 720;
    static constexpr int32_t kChargedSoundStep = 1045;
    static constexpr int32_t kChargeCueEnd = 1180;
    static constexpr int32_t kLastShot = 61;       // shots 0 to 61
    static constexpr int32_t kBlastEvery = 8;
    static constexpr float kBlastRadius = 100.0f;
    static constexpr float kCounterTurn = 0.0003f;
    static constexpr float kMuzzleDrop = 790.0f;  // the beams start this far below the cannon's origin
    static constexpr int32_t kFallRemoveStep = 421;

    // Event codes: 0 shot by step, 1 damage sound, 2 + action index.
    static constexpr int32_t kEventShot = 0;
    static constexpr int32_t kEventDamage = 1;
    static constexpr int32_t kEventAction = 2;

    using Action = StateMachineTable::Agent<UfoMother301_BigCannon>::Method;

    explicit UfoMother301_BigCannon(InitParam& param);
    ~UfoMother301_BigCannon() override;

    void Update(const xgs::game::UpdateContext& context) override;
    bool OnAiActivate() override;
    void OnDamageReaction(DamageInfo& damage) override;
    void ReceiveEvent(tpk::SerialStream& stream) override;

    void ApplyLevel(float strength);
    void FireLaserShot(int32_t step);

    // Actions in table order.
    void ActionClosed(int32_t phase, void* a, void* b);
    void ActionOpening(int32_t phase, void* a, void* b);
    void ActionReady(int32_t phase, void* a, void* b);
    void ActionCharge(int32_t phase, void* a, void* b);
    void ActionFire(int32_t phase, void* a, void* b);
    void ActionClosing(int32_t phase, void* a, void* b);
    void ActionDestroyed(int32_t phase, void* a, void* b);
    void ActionFall(int32_t phase, void* a, void* b);

    bool IsAction(Action action) const { return m_agent.IsRunning(action); }
    uint8_t ActionIndex() const { return m_agent.GetCurrentActionIndex(); }
    int32_t ActionSteps() const { return m_record.steps; }
    bool HasChargeSound() const { return static_cast<bool>(m_chargeSound); }

    BulletBase::InitParam laser;
    float counterTurn = 0.0f;
    float sweepYaw = 0.0f;
    int32_t fireStep = 0;  // the sweep's step, 0 to 61
    // Counts and the last shot's values, for the tests.
    int32_t shots = 0;
    int32_t blastShots = 0;
    tpk::mt::Vector lastShotDirection{0.0f, 0.0f, 1.0f, 0.0f};
    int32_t eventsSent = 0;

private:
    void SendShotEvent(int32_t step);
    void SendActionEvent();

    tpk::TpoDocument m_document;
    StateMachineTable m_record;
    StateMachineTable::Agent<UfoMother301_BigCannon> m_agent;
    xgl::anm::SoundPlaybackHandle m_chargeSound;
};
