#pragma once
// The carrier saucers: large saucers that cruise along their route and drop
// the objects of their generator setting through a hatch in the underside.
// The hatch opens shortly before the generator is due to release a wave
// (the controller's "t_open" steps ahead), the "open" clip's event
// "生成開始" releases the wave from the locator "排出口", and the hatch
// closes a fixed number of steps after the wave is complete. Only the core
// body can be hurt, and only between the clip events "ダメージ許可" and
// "ダメージ禁止". UfoCarrier is the shared base; UfoCarrier301 and
// UfoCarrier401 add the damage reaction and the crash (and the 401 its
// lights and warp-in).
//
// Main thread only, inside the scene passes. The carrier owns its model,
// ragdoll, generator, smoke, sounds and fall probe. Steps of 1/60 s, world
// units, radians; velocities per step.
#include <cstdint>
#include <vector>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/animation/ModelLocator.h"
#include "animation_physics/physics/CreatureRoutines.h"
#include "animation_physics/physics/DamageInfo.h"
#include "animation_physics/ragdoll/RagdollController.h"
#include "game/effects/ModelNodeEffect.h"
#include "game/enemies/flyers/FlyerParts.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/ObjectGenerator.h"
#include "game/objects/StateMachine.h"

class UfoCarrier : public GameObjectBase {
public:
    static constexpr const char16_t* kKeyAnimationModel = u"animation_model";
    static constexpr const char16_t* kKeyDamageEffect = u"mech_damage_effect";
    static constexpr const char16_t* kKeyRagdoll = u"ragdoll";
    static constexpr const char16_t* kKeyCorePart = u"UfoCarrier_CorePartsName";
    static constexpr const char16_t* kKeyCloseInterval = u"UfoCarrier_CloseInterval";
    static constexpr const char16_t* kMainLayer = u"main";
    static constexpr const char16_t* kClipClosed = u"close_state";
    static constexpr const char16_t* kClipOpen = u"open";
    static constexpr const char16_t* kClipClose = u"close";
    static constexpr const char16_t* kOpenLeadValue = u"t_open";
    static constexpr const char16_t* kEventSpawn = u"生成開始";
    static constexpr const char16_t* kEventDamageOn = u"ダメージ許可";
    static constexpr const char16_t* kEventDamageOff = u"ダメージ禁止";
    static constexpr const char16_t* kOutlet = u"排出口";
    static constexpr const char16_t* kDamageLocator = u"ダメージエフェクト";

    static constexpr uint32_t kGeneratorSetting = 0x20100;
    static constexpr uint32_t kGeneratorTrigger = 0x20101;
    static constexpr uint32_t kKillMessage = 0x8000000b;
    static constexpr int32_t kCommandForceOpen = 64;

    static constexpr uint32_t kRagdollFilter = 7;
    static constexpr float kVelocityEasing = 0.01f;
    static constexpr float kAngleEasing = 0.01f;
    static constexpr float kFallDrop = 0.001f;
    static constexpr float kFallDrag = 0.99f;
    static constexpr float kCrashEasing = 0.5f;
    static constexpr float kMaxYawRate = 0.01f;
    static constexpr float kPadYawRate = -0.01f;
    static constexpr float kSwayRod = 50.0f;
    static constexpr float kSwayDamping = 0.99f;
    static constexpr float kSwayPull = -0.02f;
    static constexpr float kBankScale = -100.0f;
    static constexpr float kCopyPull = 0.07f;
    static constexpr float kTargetEpsilon = 1.1920929e-7f;
    static constexpr int32_t kPositionEvery = 60;
    static constexpr int32_t kYawEvery = 120;

    // Flight modes.
    static constexpr int32_t kFlying = 0;
    static constexpr int32_t kFalling = 1;
    static constexpr int32_t kCrashed = 2;

    // Object events (beyond the base's codes 0 and 1).
    static constexpr int32_t kEventHatch = 2;
    static constexpr int32_t kEventRoute = 3;
    static constexpr int32_t kEventDamage = 4;

    using InitParam = GameObjectBase::InitParam;
    using HatchState = StateMachine::Agent<UfoCarrier>::State;

    explicit UfoCarrier(InitParam& param);
    ~UfoCarrier() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    bool OnAiActivate() override;
    void OnAiUpdate(const xgs::game::UpdateContext& context) override;
    bool OnMessage(uint32_t code, void* payload) override;
    bool IsDamageable(const DamageInfo& damage) override;
    int32_t Authority() const override { return 0; }

    // The carrier's own virtual operations.
    virtual void AdjustDrawMatrix(tpk::mt::Matrix& draw) { (void)draw; }
    virtual void SyncStep();
    virtual bool CanSwitchHatch(bool open);

    // Hatch states (phase 0 enter, 1 step, 2 leave).
    void StateClosed(int32_t phase, void* a, void* b);
    void StateOpening(int32_t phase, void* a, void* b);
    void StateOpen(int32_t phase, void* a, void* b);
    void StateClosing(int32_t phase, void* a, void* b);
    bool IsHatch(HatchState state) const { return m_hatch.IsRunning(state); }
    void ChangeHatch(HatchState state) { m_hatch.ChangeState(state); }
    // The crash (the kinds' own agent of it; it never hands back): the
    // saucer tips and sinks for 5 s, falls until its probe touches
    // something or 60 s pass, blasts and is removed 4 s later.
    void StateCrashStart(int32_t phase, void* a, void* b);
    void StateFalling(int32_t phase, void* a, void* b);
    void StateImpact(int32_t phase, void* a, void* b);
    bool IsCrash(HatchState state) const { return m_crash.IsRunning(state); }
    // Neither a hatch state nor a variant's state runs on the record.
    const StateMachine::RunRecord& StateRecord() const { return m_stateRecord; }

    // Plays a looping flight cue into the flight-sound handle.
    void PlayFlightSound(const char16_t* preset);
    void StopFlightSound(float fade);

    // Online: the periodic record and the object events.
    bool Serialize(tpk::SerialStream& stream);
    void Deserialize(tpk::SerialStream& stream);
    bool SerializeState(tpk::SerialStream& stream) override { return Serialize(stream); }
    void DeserializeState(tpk::SerialStream& stream) override { Deserialize(stream); }
    void ReceiveEvent(tpk::SerialStream& stream) override;
    // The network child: the generator for index 0, none for any other.
    ObjectGenerator* GetChild(int32_t index) override { return index == 0 ? &generator : nullptr; }

    AnimationModel& Model() { return m_model; }
    RagdollController& Ragdoll() { return m_ragdoll; }
    int32_t MainLayerIndex() const { return m_mainLayer; }
    int32_t CoreBody() const { return coreBody; }
    bool IsBroken() const { return m_broken != 0; }
    const flyers::Pendulum& Sway() const { return m_sway; }
    // The damage reaction and the crash, as the tests read them.
    int32_t BurstCount() const { return wreck.burstCount; }
    int32_t Bursts() const { return wreck.bursts; }
    int32_t Impacts() const { return wreck.impacts; }
    bool CrashStarted() const { return wreck.crashStarted != 0; }
    int32_t DamageCooldown() const { return wreck.damageCooldown; }
    bool IsProbeInWorld() const { return wreck.probe.IsInWorld(); }

    tpk::mt::Vector velocity{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector targetVelocity{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector angularVelocity{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector angles{0.0f, 0.0f, 0.0f, 1.0f};  // x, yaw, z
    tpk::mt::Vector targetAngles{0.0f, 0.0f, 0.0f, 1.0f};
    // The step's steering: desired velocity and the rates added to the target angles.
    tpk::mt::Vector desiredVelocity{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector steeringRates{0.0f, 0.0f, 0.0f, 1.0f};
    ObjectGenerator generator;
    int32_t openingLead = 0;
    uint8_t closePending = 0;
    uint8_t damageWindow = 0;
    uint8_t forcedOpen = 0;
    int32_t coreBody = -1;
    int32_t closeCountdown = 0;
    int32_t closeInterval = 0;
    int32_t flightMode = kFlying;
    tpk::mt::Vector fallTilt{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t syncCounter = 0;
    tpk::mt::Vector receivedPosition{0.0f, 0.0f, 0.0f, 1.0f};
    uint8_t hasTarget = 0;
    tpk::mt::Vector announcedTarget{0.0f, 0.0f, 0.0f, 1.0f};
    // The draw matrix of the last step (the sway and the variant's adjustment on the world).
    tpk::mt::Matrix drawMatrix = tpk::mt::kIdentityMatrix;
    // Counts the tests and the program tests read.
    int32_t hatchOpenings = 0;
    int32_t triggers = 0;
    int32_t eventsSent = 0;
    int32_t lastEventSent = -1;
    int32_t flightSoundsPlayed = 0;

protected:
    // The crash shared by the variants: the fire bursts of a hit, the fall
    // probe and smoke, the impact blast and the damage event's cooldown.
    struct Wreck {
        static constexpr int32_t kBursts = 16;
        static constexpr int32_t kBurstGap = 4;  // a burst every 5 steps
        static constexpr float kBurstSize = 7.5f;
        static constexpr float kCrashStartSeconds = 5.0f;
        static constexpr float kFallSeconds = 60.0f;
        static constexpr float kImpactSeconds = 4.0f;
        static constexpr float kProbeRadius = 25.0f;
        static constexpr uint32_t kProbeFilter = 19;
        static constexpr float kSmokeEvery = 1.0f;
        static constexpr float kSmokeSize = 0.5f;
        static constexpr float kBlastRadius = 60.0f;
        static constexpr uint32_t kBlastQuery = 11;
        static constexpr uint16_t kBlastFlags = 0x8;
        static constexpr float kTiltMin = 0.6283185f;
        static constexpr float kTiltMax = 0.9424779f;
        static constexpr float kTiltScale = 0.0005f;

        tpm::ModelLocator damageLocator;
        int32_t burstCount = 0;
        int32_t burstCountdown = 0;
        uint8_t crashStarted = 0;
        float smokeTimer = 0.0f;
        int32_t damageCooldown = 0;
        flyers::FallProbe probe;
        int32_t bursts = 0;  // made, for the tests
        int32_t impacts = 0;
    };

    // One step of the fire bursts (one every 5 steps while any are left).
    void StepBursts();
    // What a kind adds to the crash's start (its flash), and to a peer's damage event.
    virtual void OnCrashStart() {}
    virtual void ReceiveDamageEvent() {}
    // Sends event 4 when the cooldown has run out, then holds it for the kind's cooldown.
    void SendDamageEvent();
    // The kill message: durability 0, out of the team, the crash; nothing when already dead.
    void KillByMessage();
    // Durability gone through damage: the dropped objects are encountered
    // and the crash starts, the first time only.
    void CrashByDamage();
    void PlayCue(const char16_t* preset, const tpk::mt::Vector& at) const;
    void SendHatchEvent(bool open);
    void SendRouteEvent();
    bool ReceiveBaseEvent(tpk::SerialStream& stream);

    Wreck wreck;
    // The kind's cues: the crash's start, the impact (up to two), and its damage event's cooldown.
    const char16_t* crashCue = nullptr;
    const char16_t* impactCues[2] = {nullptr, nullptr};
    int32_t damageEventCooldown = 0;
    StateMachine::RunRecord m_stateRecord;
    xgl::anm::SoundPlaybackHandle m_flightSound;

private:
    bool ReadRequiredKeys(const tpk::TpoDocument& document);
    bool GeneratorHasWork() const;
    void PlayMain(const char16_t* clip);
    bool IsClipAtEnd();
    void StepFlight();
    void StepSway();
    void OnSpawnEvent(const tpk::TpoDocument*, const xgl::anm::EventInfo*);
    void OnDamageOnEvent(const tpk::TpoDocument*, const xgl::anm::EventInfo*);
    void OnDamageOffEvent(const tpk::TpoDocument*, const xgl::anm::EventInfo*);

    AnimationModel m_model;
    int32_t m_mainLayer = -1;
    RagdollController m_ragdoll;
    NodeTargetList m_nodeTargets;
    tpm::ModelLocator m_outlet;
    flyers::Pendulum m_sway;
    ModelNodeEffect m_damageSmoke;
    StateMachine::Agent<UfoCarrier> m_hatch;
    StateMachine::Agent<UfoCarrier> m_crash;
    uint8_t m_broken = 0;  // a required key or model name was missing: removes itself
};
