#pragma once
// Mothership 301: a huge saucer boss that turns slowly about its vertical
// axis, drifts along its route and carries part objects (big cannons,
// cannons, panels, hatches) built from its parts table and hung on its node
// "waist". Its body cannot be hurt while its big cannon lives; after that
// only hits on its weak-point body count. The hull opens around the big
// cannon while the mission activates it; once the big cannon is gone it
// shows and hides the weak point in a cycle. Killed, it explodes for 10 s,
// falls until it touches something (at most 60 s) and is removed 2 s after
// the crash, its riding parts with it.
//
// Created by name ("UfoMother301") from its parameter file. Main thread
// only, inside the scene passes. It owns its model, ragdoll, smoke emitters,
// sounds and the fall phantom; the parts are scene objects of their own
// that ride it, held here by weak handles only. Steps of 1/60 s unless a
// name says seconds, world units, radians (radians per step for rates).
#include <cstdint>
#include <memory>
#include <vector>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/physics/CreatureRoutines.h"
#include "animation_physics/physics/DamageInfo.h"
#include "animation_physics/ragdoll/RagdollController.h"
#include "game/effects/ParticleObject.h"
#include "animation_physics/animation/MaterialParameter.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/StateMachine.h"
#include "platform/physics/Body.h"

class UfoMother301_PartsBase;
struct SpawnSetting;

// A growable list of weak part handles: a part is live while its object
// exists. The mothership never keeps a part alive through it. When full it
// grows to 2n + 2 entries. Main thread only.
class PartHandleList {
public:
    void Append(const xgs::game::SceneObjectHandle& part);
    int32_t Count() const { return static_cast<int32_t>(m_handles.size()); }
    int32_t Capacity() const { return m_capacity; }
    // The part at index while it exists; null when gone or out of range.
    UfoMother301_PartsBase* Live(int32_t index) const;
    // A strong handle to the part at index; empty when gone or out of range.
    xgs::game::SceneObjectHandle Lock(int32_t index) const;
    tpk::ut::WeakPtr<xgs::game::SceneObject> Weak(int32_t index) const;
    int32_t CountLive() const;

private:
    std::vector<tpk::ut::WeakPtr<xgs::game::SceneObject>> m_handles;
    int32_t m_capacity = 0;
};

// Six int countdowns the parts use to space their sounds (panel start-up,
// panel laser, panel cannon, cannon charge, cannon shot, cannon beam). A
// part that wants a sound sets its entry to kHold and plays only when the
// entry was 0; the mothership lowers every non-zero entry by 1 each step.
class SoundThrottle {
public:
    static constexpr int32_t kEntries = 6;
    static constexpr int32_t kHold = 16;
    // True when the entry was 0 (the caller plays); the entry is set to kHold either way.
    bool Take(int32_t entry);
    void Step();
    int32_t Get(int32_t entry) const;
    void Resize(int32_t entries) { m_counts.assign(static_cast<size_t>(entries), 0); }

private:
    std::vector<int32_t> m_counts;
};

class UfoMother301 : public GameObjectBase {
public:
    static constexpr const char16_t* kKeyAnimationModel = u"animation_model";
    static constexpr const char16_t* kKeyRagdoll = u"ragdoll";
    static constexpr const char16_t* kKeyWeakpoint = u"mp_Weakpoint";
    static constexpr const char16_t* kKeyHatchEmission = u"mp_HatchEmission";
    static constexpr const char16_t* kKeyHatchLow = u"mp_HatchLow";
    static constexpr const char16_t* kKeyHatchMiddle = u"mp_HatchMiddle";
    static constexpr const char16_t* kKeyPanel = u"mp_Panel";
    static constexpr const char16_t* kKeyCannon = u"mp_Cannon";
    static constexpr const char16_t* kKeyBigCannon = u"mp_BigCannon";
    static constexpr const char16_t* kWaistNode = u"waist";
    static constexpr const char16_t* kMainLayer = u"main";
    static constexpr const char16_t* kFlightSound = u"母船UFO飛行";
    static constexpr const char16_t* kExhaustSound = u"母船UFO排気";
    static constexpr const char16_t* kDamageSound = u"母船UFOダメージ";
    static constexpr const char16_t* kDyingSound = u"母船UFO本体墜落前爆発";
    static constexpr const char16_t* kCrashSound = u"母船UFO本体墜落";
    static constexpr const char16_t* kSmokeTexture = u"煙_01.dds";

    static constexpr uint32_t kPartQuery = 0x80000012;
    static constexpr uint32_t kCountQuery = 0x80000013;
    static constexpr uint32_t kGeneratorSetting = 0x20100;

    // Part kinds of the messages; any other number names the empty list.
    static constexpr int32_t kKindBigCannon = 0;
    static constexpr int32_t kKindCannon = 1;
    static constexpr int32_t kKindPanel = 2;
    static constexpr int32_t kKindLowHatch = 3;
    static constexpr int32_t kKindNone = 4;

    static constexpr uint32_t kRagdollLayer = 7;
    static constexpr float kInitialYawRate = 0.0003f;
    static constexpr float kVelocityFollow = 0.001f;
    static constexpr float kVelocityDecay = 0.99f;
    static constexpr float kFallPerStep = 0.0003f;
    static constexpr float kYawRateFollow = 0.01f;
    static constexpr float kScrollPerStep = 1.0f / 600.0f;
    static constexpr float kLightBlend = 0.01f;
    static constexpr int32_t kWeakpointSteps = 64;
    static constexpr int32_t kWeakpointFireEvery = 8;
    static constexpr int32_t kHideTimer = 540;
    static constexpr float kHideSeconds = 30.0f;
    static constexpr float kDyingSeconds = 10.0f;
    static constexpr float kFallSeconds = 60.0f;
    static constexpr float kCrashedSeconds = 2.0f;
    static constexpr float kFallRadius = 300.0f;
    static constexpr uint32_t kFallFilter = 20;
    static constexpr int32_t kEffectEvery = 64;
    // The smoke emitters a hatch ring may hold: the count comes from the data.
    static constexpr int32_t kMaxHatchEmitters = 64;

    // Message records.
    struct PartQuery {
        int32_t kind = 0;
        int32_t index = 0;
        tpk::ut::WeakPtr<xgs::game::SceneObject> part;
    };
    struct CountQuery {
        int32_t kind = 0;
        int32_t result = 0;
    };

    // One hatch-smoke emitter on the ring under the smoke node.
    struct HatchEmitter {
        tpk::mt::Vector local{0.0f, 0.0f, 0.0f, 1.0f};
        std::unique_ptr<ParticleRender> render;
        uint8_t emitting = 0;
    };

    // What a copy follows and what the driving peer last announced.
    struct Online {
        int32_t serialCounter = 0;
        tpk::mt::Vector lastSentTarget{0.0f, 0.0f, 0.0f, 1.0f};
        uint8_t lastSentHasTarget = 0;
        tpk::mt::Vector remotePosition{0.0f, 0.0f, 0.0f, 1.0f};
        float remoteYaw = 0.0f;
        float yawLag = 0.0f;
    };

    using InitParam = GameObjectBase::InitParam;
    using HullState = StateMachine::Agent<UfoMother301>::State;
    using Action = StateMachineTable::Agent<UfoMother301>::Method;

    explicit UfoMother301(InitParam& param);
    ~UfoMother301() override;

    void SafeUpdate() override;
    void Update(const xgs::game::UpdateContext& context) override;
    bool OnAiActivate() override;
    void OnAiUpdate(const xgs::game::UpdateContext& context) override;
    bool OnMessage(uint32_t code, void* payload) override;
    bool IsDamageable(const DamageInfo& damage) override;
    void OnDamageReaction(DamageInfo& damage) override;
    int32_t Authority() const override { return 0; }

    // Active flag of every live part of a kind, only while alive.
    void SetPartsActive(int32_t kind, uint8_t value);
    int32_t CountLiveParts(int32_t kind) const;
    void SyncPartsTeam();
    void ApplyLevel(float strength);
    // The list of a part kind (the empty sixth list for any other number).
    const PartHandleList& PartsOfKind(int32_t kind) const;
    const PartHandleList& AllParts() const { return m_all; }
    // The first big cannon while it exists.
    UfoMother301_PartsBase* BigCannon() const { return m_bigCannons.Live(0); }
    // Network children: the all-parts list in creation order.
    xgs::game::SceneObjectHandle GetChildObject(int32_t index) const { return m_all.Lock(index); }
    int32_t GetChildCount() const { return m_all.Count(); }

    // Damage reaction and the hull (the reactive side).
    void StartWeakpointHit(const tpk::mt::Vector& position);
    void UpdateSmokeColour();
    void CreateHatchEmitters(const tpk::TpoValue* setting);
    void UpdateHatchEmitters();
    void SetEmitting(bool on);
    void SpawnFallSmoke();
    bool PlayMain(const char16_t* clip);
    bool IsClipAtEnd() const;

    // Behaviour actions (phase 0 enter, 1 step, 2 leave), table order.
    void ActionLightsOff(int32_t phase, void* a, void* b);
    void ActionFlash(int32_t phase, void* a, void* b);
    void ActionCruise(int32_t phase, void* a, void* b);
    void ActionDying(int32_t phase, void* a, void* b);
    void ActionFalling(int32_t phase, void* a, void* b);
    void ActionCrashed(int32_t phase, void* a, void* b);
    // Hull states.
    void HullWait(int32_t phase, void* a, void* b);
    void HullOpening(int32_t phase, void* a, void* b);
    void HullOpen(int32_t phase, void* a, void* b);
    void HullHide(int32_t phase, void* a, void* b);
    void HullClose(int32_t phase, void* a, void* b);
    bool IsAction(Action action) const { return m_action.IsRunning(action); }
    bool IsHull(HullState state) const { return m_hull.IsRunning(state); }
    uint8_t ActionIndex() const { return m_action.GetCurrentActionIndex(); }
    void ChangeAction(Action action) { m_action.ChangeAction(action); }
    void ChangeHull(HullState state) { m_hull.ChangeState(state); }
    const StateMachineTable& ActionRecord() const { return m_actionRecord; }
    const StateMachine::RunRecord& HullRecord() const { return m_hullRecord; }

    // The game session's sync table reads the record and the parts here.
    bool SerializeState(tpk::SerialStream& stream) override { return Serialize(stream); }
    void DeserializeState(tpk::SerialStream& stream) override { Deserialize(stream); }
    int32_t GetSubObjectCount() override { return GetChildCount(); }
    tpk::ut::WeakPtr<xgs::game::SceneObject> GetSubObject(int32_t index) override { return m_all.Weak(index); }

    // Online (the driving peer's record and events, a copy's follow).
    bool Serialize(tpk::SerialStream& stream);
    void Deserialize(tpk::SerialStream& stream);
    void ReceiveEvent(tpk::SerialStream& stream) override;
    void UpdateOnline();
    void SendMoveEvent();
    void SendOpenCountEvent();
    void SendHideEvent();
    void SendWeakpointHitEvent(const tpk::mt::Vector& position);
    // d counts as newer than (or equal to) own when it is ahead by less
    // than 128 modulo 256.
    static bool IsNotOlder(uint8_t received, uint8_t own);
    // Death stage of an action index: Dying 1, Falling 2, Crashed 3, else 0.
    int32_t DeathRank(uint8_t index) const;

    AnimationModel& Model() { return m_model; }
    RagdollController& Ragdoll() { return m_ragdoll; }
    const std::vector<HatchEmitter>& Emitters() const { return m_emitters; }
    SoundThrottle& Throttle() { return m_throttle; }
    int32_t MainLayerIndex() const { return m_mainLayer; }
    int32_t WeakpointBody() const { return m_weakpointBody; }
    // The world matrix of a model node; null for a node the model lacks.
    const tpk::mt::Matrix* NodeMatrix(int32_t node) const;
    bool IsFallPhantomInWorld() const { return m_fallPhantom && m_fallPhantom->GetWorld(); }
    // Materials of the model that take the light colour (0 when it has none).
    int32_t LightBindingCount() const { return m_lightColourParameter.Count(); }

    // Movement.
    tpk::mt::Vector movementTarget{0.0f, 0.0f, 0.0f, 1.0f};
    uint8_t hasTarget = 0;
    uint8_t falling = 0;
    tpk::mt::Vector velocity{0.0f, 0.0f, 0.0f, 0.0f};
    tpk::mt::Vector wantedVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    // Rotation.
    float yaw = 0.0f;
    float yawRate = kInitialYawRate;
    float targetYawRate = kInitialYawRate;
    // Lights.
    tpk::mt::Vector scroll{0.0f, 0.0f, 0.0f, 0.0f};
    tpk::mt::Vector lightColour{2.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector targetLightColour{2.0f, 0.0f, 0.0f, 1.0f};
    float lightBlend = kLightBlend;
    // Weak point.
    tpk::mt::Vector weakpointOffset{0.0f, 0.0f, 0.0f, 1.0f};
    float weakpointRadius = 0.0f;
    float weakpointBurst = 0.0f;
    int32_t weakpointCountdown = 0;
    // Hull.
    uint8_t dying = 0;
    uint8_t damagedWhileOpen = 0;
    int32_t hideTimer = 0;
    uint8_t openingCounter = 0;
    int32_t effectSteps = 0;
    Online online;
    // Counts tests and the program tests read.
    int32_t fireBursts = 0;
    int32_t weakpointHits = 0;    // hit effects started
    int32_t explosions = 0;       // large explosions of the death
    int32_t eventsSent = 0;
    int32_t lastEventSent = -1;
    uint8_t removedByCrash = 0;

private:
    void CreateParts(const tpk::TpoValue* list, PartHandleList* kept, bool spare);
    void ReadWeakpoint(const tpk::TpoValue* value);
    void PlaySound(const char16_t* name, const tpk::mt::Vector& at) const;
    void SpawnWeakpointFire();
    void RebuildWorld();
    void DropFallPhantom();
    void StopFlightSound();
    bool MissingKeys(const tpk::TpoDocument& document) const;

    AnimationModel m_model;
    RagdollController m_ragdoll;
    NodeTargetList m_nodeTargets;
    int32_t m_mainLayer = -1;
    int32_t m_weakpointNode = -1;
    int32_t m_weakpointBody = -1;
    int32_t m_waistNode = -1;
    int32_t m_smokeNode = -1;
    MaterialParameter m_lightColourParameter;
    MaterialParameter m_scrollParameter;
    PartHandleList m_all, m_lowHatches, m_bigCannons, m_cannons, m_panels, m_none;
    StateMachineTable m_actionRecord;
    StateMachineTable::Agent<UfoMother301> m_action;
    StateMachine::RunRecord m_hullRecord;
    StateMachine::Agent<UfoMother301> m_hull;
    std::vector<HatchEmitter> m_emitters;
    SoundThrottle m_throttle;
    xgl::anm::SoundPlaybackHandle m_flightSound;
    xgl::anm::SoundPlaybackHandle m_crashSound;
    pal::physics::Ref<pal::physics::Shape> m_fallShape;
    pal::physics::Ref<pal::physics::ShapePhantom> m_fallPhantom;
    uint8_t m_broken = 0;  // a required key was missing: removes itself
};
