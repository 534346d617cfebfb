#pragma once
// The mothership 301's medium gun: hidden until the mission activates it,
// it appears and, with automatic fire, charges for ten seconds and fires a
// slow heavy shot, waiting 30 to 60 s between charges, while a second
// machine fires a green beam every fourth step from four muzzles in turn
// at its attack target. Destroyed, it smokes for five seconds, falls, and
// a chain of eight explosions runs along its explosion joint.
//
// Created by the mothership from its cannon list ("UfoMother301_Cannon").
// Main thread only. Steps of 1/60 s, radians, world units.
#include <array>
#include <cstdint>
#include <memory>

#include "game/bullets/BulletBase.h"
#include "game/effects/ParticleObject.h"
#include "game/enemies/motherships/UfoMother301_PartsBase.h"
#include "game/objects/StateMachine.h"

class UfoMother301_Cannon : public UfoMother301_PartsBase {
public:
    static constexpr const char16_t* kKeyExplosionJoint = u"mpc_ExplosionJoint";
    static constexpr const char16_t* kKeyBeamSetting = u"mpc_FireBeamSetting";
    static constexpr const char16_t* kKeyBeamFactory = u"mpc_BeamBulletFactory";
    static constexpr const char16_t* kKeyBeamCustom = u"mpc_BeamBulletCustomParam";
    static constexpr const char16_t* kKeyCannonSetting = u"mpc_FireCannonSetting";
    static constexpr const char16_t* kKeyCannonFactory = u"mpc_CannonBulletFactory";
    static constexpr const char16_t* kKeyCannonCustom = u"mp_CannonCustomParameter";
    static constexpr const char16_t* kChargeSound = u"母船UFO中型砲台チャージ";
    static constexpr const char16_t* kShotSound = u"母船UFO中型砲台発射";
    static constexpr const char16_t* kBeamSound = u"母船UFO中型砲台ビーム";
    static constexpr const char16_t* kDestroyedSound = u"母船UFO中型砲台破壊";
    static constexpr const char16_t* kExplosionSound = u"母船UFO中型砲台爆発";
    static constexpr const char16_t* kDamageSound = u"母船UFO中型砲台ダメージ";
    static constexpr const char16_t* kFallSound = u"母船UFO中型砲台墜落";
    static constexpr const char16_t* kBeamHitSound = u"母船UFO中型砲台ビーム着弾";
    static constexpr const char16_t* kShotHitSound = u"母船UFO中型砲台着弾";

    // The mothership's sound-throttle entries.
    static constexpr int32_t kThrottleCharge = 3;
    static constexpr int32_t kThrottleShot = 4;
    static constexpr int32_t kThrottleBeam = 5;

    static constexpr int32_t kChargeSteps = 600;
    static constexpr int32_t kChargeSoundStep = 450;
    static constexpr int32_t kWaitBase = 1800;
    static constexpr int32_t kBeamMuzzles = 4;
    static constexpr int32_t kFallRemoveAfter = 320;

    // Event codes: main action index (0-6) with the target key, 7 + beam
    // action index, 9 beam shot with the target key, 10 damage sound.
    static constexpr int32_t kEventBeamAction = 7;
    static constexpr int32_t kEventBeamShot = 9;
    static constexpr int32_t kEventDamage = 10;

    struct Muzzle {
        tpk::mt::Vector offset{0.0f, 0.0f, 0.0f, 1.0f};
        int32_t node = -1;
    };
    using Action = StateMachineTable::Agent<UfoMother301_Cannon>::Method;

    explicit UfoMother301_Cannon(InitParam& param);
    ~UfoMother301_Cannon() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    bool OnAiActivate() override;
    void OnDamageReaction(DamageInfo& damage) override;
    void ReceiveEvent(tpk::SerialStream& stream) override;

    void ApplyLevel(float strength);
    void FireBeamShot();
    void FireCannonShot();

    // Main actions in table order.
    void ActionHidden(int32_t phase, void* a, void* b);
    void ActionAppear(int32_t phase, void* a, void* b);
    void ActionReady(int32_t phase, void* a, void* b);
    void ActionWait(int32_t phase, void* a, void* b);
    void ActionCharge(int32_t phase, void* a, void* b);
    void ActionDestroyed(int32_t phase, void* a, void* b);
    void ActionFall(int32_t phase, void* a, void* b);
    // Beam actions.
    void BeamIdle(int32_t phase, void* a, void* b);
    void BeamFire(int32_t phase, void* a, void* b);

    bool IsAction(Action action) const { return m_main.IsRunning(action); }
    bool IsBeam(Action action) const { return m_beam.IsRunning(action); }
    int32_t ActionSteps() const { return m_mainRecord.steps; }
    bool IsGlowing() const { return m_glow && m_glow->GetCore().Param().m_emit_continuously; }

    BulletBase::InitParam beamRecord;
    BulletBase::InitParam shotRecord;
    xgs::game::SceneObject::FactoryBase* beamFactory = nullptr;
    xgs::game::SceneObject::FactoryBase* shotFactory = nullptr;
    std::array<Muzzle, kBeamMuzzles> beamMuzzles{};
    int32_t nextBeamMuzzle = 0;
    float beamCone = 0.0f;
    int32_t beamInterval = 4;
    uint8_t beamEnabled = 0;
    Muzzle cannonMuzzle;
    int32_t explosionJoint = -1;
    int32_t waitLength = 0;
    float glowSize = 0.0f;
    // Counts for the tests.
    int32_t beamSteps = 0;     // beam steps taken (muzzle advanced)
    int32_t beamsFired = 0;
    int32_t cannonShots = 0;
    int32_t explosions = 0;
    int32_t lastBeamMuzzle = -1;
    int32_t eventsSent = 0;

private:
    void ReadMuzzle(const tpk::TpoValue* entry, Muzzle* muzzle);
    tpk::mt::Vector MuzzlePoint(const Muzzle& muzzle);
    void SendActionEvent(bool reliable);
    void SendBeamActionEvent();
    void SendBeamShotEvent();
    void SetTargetByKey(int32_t key);
    int32_t TargetKey() const;

    tpk::TpoDocument m_document;
    StateMachineTable m_mainRecord;
    StateMachineTable::Agent<UfoMother301_Cannon> m_main;
    StateMachineTable m_beamRecord;
    StateMachineTable::Agent<UfoMother301_Cannon> m_beam;
    std::unique_ptr<ParticleRender> m_glow;
};
