#pragma once
// A hull panel of the mothership 301: once activated it slides out, starts
// to spin about its vertical axis and, with automatic fire, shoots at its
// attack target (a laser panel fast red bolts at an interval that shortens
// with its strength, a cannon panel a slow blasting shot every 300 steps).
// Spares deploy and spin but never fire. Destroyed, it flashes, explodes,
// burns for two seconds while falling and is removed after 3 to 7 s.
//
// Created by the mothership from its panel lists ("UfoMother301_Panel").
// Main thread only. Steps of 1/60 s, seconds where named, radians.
#include <cstdint>

#include "game/bullets/BulletBase.h"
#include "game/enemies/motherships/UfoMother301_PartsBase.h"
#include "game/objects/StateMachine.h"

class UfoMother301_Panel : public UfoMother301_PartsBase {
public:
    static constexpr const char16_t* kKeyType = u"mp_type";
    static constexpr const char16_t* kKeyBulletFactory = u"mp_BulletFactory";
    static constexpr const char16_t* kKeyBulletCustom = u"mp_BulletCustomParameter";
    static constexpr const char16_t* kStartSound = u"母船UFOパネル起動";
    static constexpr const char16_t* kLaserSound = u"母船UFOパネルレーザー";
    static constexpr const char16_t* kCannonSound = u"母船UFOパネルキャノン";
    static constexpr const char16_t* kDestroyedSound = u"母船UFOパネル破壊";
    static constexpr const char16_t* kExplosionSound = u"母船UFOパネル爆発";
    static constexpr const char16_t* kCannonHitSound = u"母船UFOパネルキャノン命中";

    static constexpr int32_t kTypeLaser = 0;
    static constexpr int32_t kTypeCannon = 1;
    static constexpr int32_t kActionCount = 5;
    static constexpr int32_t kThrottleStart = 0;
    static constexpr int32_t kThrottleLaser = 1;
    static constexpr int32_t kThrottleCannon = 2;
    static constexpr int32_t kCannonInterval = 300;
    static constexpr float kSlideOut = 100.0f;
    static constexpr float kSlideRate = 0.02f;
    static constexpr float kSpinRate = 0.001f;
    static constexpr float kSpinSpeed = 0.001f;
    static constexpr float kRemotePull = 0.05f;
    static constexpr float kSpinSeconds = 2.0f;
    static constexpr float kFireSeconds = 6.0f;
    static constexpr float kBurnSeconds = 2.0f;

    using Action = StateMachineTable::Agent<UfoMother301_Panel>::Method;

    explicit UfoMother301_Panel(InitParam& param);

    void Update(const xgs::game::UpdateContext& context) override;
    bool OnAiActivate() override;
    void OnDamageReaction(DamageInfo& damage) override;
    void ReceiveEvent(tpk::SerialStream& stream) override;
    bool IsRotating() const override { return deployed != 0; }
    float GetRotationAngle() const override { return spinAngle; }
    void SetRemoteRotationAngle(float angle) override { remoteSpinAngle = angle; }

    void ApplyLevel(float strength);
    void FireShot();

    // Actions in table order.
    void ActionStowed(int32_t phase, void* a, void* b);
    void ActionDeploy(int32_t phase, void* a, void* b);
    void ActionLaser(int32_t phase, void* a, void* b);
    void ActionCannon(int32_t phase, void* a, void* b);
    void ActionDestroyed(int32_t phase, void* a, void* b);

    bool IsAction(Action action) const { return m_agent.IsRunning(action); }
    uint8_t ActionIndex() const { return m_agent.GetCurrentActionIndex(); }

    BulletBase::InitParam bulletRecord;
    xgs::game::SceneObject::FactoryBase* bulletFactory = nullptr;
    int32_t panelType = 0;
    int32_t fireInterval = 0;
    float spread = 0.0f;
    float spinAngle = 0.0f;
    float spinSpeed = kSpinSpeed;
    float spinFactor = 0.0f;
    float slide = 0.0f;
    uint8_t deployed = 0;
    uint8_t startSoundPlayed = 0;
    float remoteSpinAngle = 0.0f;
    float removalDelay = 3.0f;
    int32_t destroyedSteps = 0;
    // Counts for the tests.
    int32_t shotsTried = 0;   // firing steps (with or without a target)
    int32_t shotsFired = 0;
    int32_t eventsSent = 0;

private:
    void SendActionEvent(bool reliable);
    bool MayFire() const { return PartAutoFireFlag && !PartSpareFlag; }
    void FiringStep(int32_t interval, int32_t throttle, const char16_t* sound);

    tpk::TpoDocument m_document;
    StateMachineTable m_record;
    StateMachineTable::Agent<UfoMother301_Panel> m_agent;
    uint8_t m_typeTraced = 0;
};
