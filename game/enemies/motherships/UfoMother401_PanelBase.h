#pragma once
// The common base of the panels of mothership 401: a game object of its own
// that fills one cell of the mothership's hexagonal grid. It hangs 1000
// units above its cell until the mothership's activation wave reaches it,
// then attaches (ragdoll, weak point) and flies down into the cell, riding
// the mothership's frame from then on. Only hits on its weak-point body
// hurt it. It ends released (it waits, then flattens away), flown away (it
// rises out of sight) or destroyed (it burns, falls and explodes). The kinds
// (core, generators, and the armed kinds built on the same hooks) add their
// actions to the one action table after the base's six, and announce them
// to the peers with SendActionEvent.
//
// Made only by its mothership (the base has no factory), which it rides:
// the mothership keeps weak handles, the panel a plain pointer to its owner,
// which outlives its riders. Main thread only, inside the scene passes.
// Steps of 1/60 s unless a name says seconds; world units.
#include <array>
#include <cstdint>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/physics/CreatureRoutines.h"
#include "animation_physics/animation/SoundPresetPlayer.h"
#include "animation_physics/ragdoll/RagdollController.h"
#include "audio_media/sound/SePreset.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/StateMachine.h"

class UfoMother401;

class UfoMother401_PanelBase : public GameObjectBase {
public:
    static constexpr const char16_t* kKeyAnimationModel = u"animation_model";
    static constexpr const char16_t* kKeySeTable = u"se_table";
    static constexpr const char16_t* kKeyRagdoll = u"ragdoll";
    static constexpr const char16_t* kKeyKeyframeRagdoll = u"is_keyframe_ragdoll";
    static constexpr const char16_t* kKeyWeakpoint = u"weakpoint";
    static constexpr const char16_t* kMainLayer = u"main";

    static constexpr float kHangHeight = 1000.0f;
    static constexpr float kApproachShare = 0.02f;
    static constexpr float kDefaultApproachLimit = 0.5f;
    static constexpr float kMinApproachStep = 0.01f;
    static constexpr float kArrivedSquared = 1e-4f;
    static constexpr float kFallPerStep = 0.002f;
    static constexpr float kRisePerStep = 0.004f;
    static constexpr int32_t kSoundHold = 180;
    static constexpr float kDissolveSeconds = 0.5f;
    static constexpr int32_t kFireEvery = 8;
    static constexpr int32_t kFireSteps = 180;
    static constexpr float kFireSize = 8.0f;
    static constexpr int32_t kFinalBlastLead = 60;
    static constexpr uint32_t kKeyframeFilter = 7;
    static constexpr uint32_t kHitVolumeLayer = 13;
    static constexpr float kGravityFactor = 0.25f;
    // Event ints: 16 + an action index starts that action on the copies;
    // 32 is a hit that left the panel alive.
    static constexpr int32_t kActionEventBase = 16;
    static constexpr int32_t kActionEventEnd = 32;
    static constexpr int32_t kHitEvent = 32;
    static constexpr int32_t kHitCooldown = 40;

    // The sound entries of the base's se_table.
    enum Sound : int32_t { kSoundActivate, kSoundDocked, kSoundRelease, kSoundBurn, kSoundBlast, kSoundHit, kBaseSounds };
    // The base's actions, in table order (the kinds' follow from 6).
    enum ActionIndex : int32_t { kReleased, kDissolve, kDestroyWait, kBurning, kFalling, kFlyAway, kBaseActions };
    // Motion modes.
    enum Motion : int32_t { kApproach, kFall, kRise };
    // Parts groups the mission asks for.
    static constexpr int32_t kGroupNone = -1;
    static constexpr int32_t kGroupGenerator = 0;
    static constexpr int32_t kGroupBigCannon = 1;
    static constexpr int32_t kGroupWeakPanel = 2;
    static constexpr int32_t kGroupCore = 3;

    struct InitParam : GameObjectBase::InitParam {
        int32_t seed = 0;
    };
    using Action = StateMachineTable::Agent<UfoMother401_PanelBase>::Method;

    explicit UfoMother401_PanelBase(xgs::game::SceneObject::InitParamBase& param);
    ~UfoMother401_PanelBase() override;

    void SafeUpdate() override;
    void PreUpdate(const xgs::game::UpdateContext& context) override;
    void Update(const xgs::game::UpdateContext& context) override;
    bool OnAiActivate() override { return true; }
    bool IsDamageable(const DamageInfo& damage) override;
    void OnDamageReaction(DamageInfo& damage) override;
    bool OnTeamChange(TeamID newTeam, bool registerTeam) override;
    void ReceiveEvent(tpk::SerialStream& stream) override;
    int32_t Authority() const override { return 0; }

    // Hooks of the kinds.
    virtual void OnAttached() {}
    virtual void OnStrengthSet(float strength) { (void)strength; }
    virtual void OnReleased(float maxDurabilityValue) { (void)maxDurabilityValue; }
    virtual void OnArmedChanged(uint8_t value) { (void)value; }
    virtual void OnDestroyed(DamageInfo& damage) { (void)damage; }
    virtual bool IsGenerator() const { return false; }
    // Life actions (phase 0 enter, 1 step, 2 leave).
    virtual void ActionReleased(int32_t phase, void* a, void* b);
    virtual void ActionDestroyWait(int32_t phase, void* a, void* b);
    virtual void ActionBurning(int32_t phase, void* a, void* b);
    virtual void ActionFalling(int32_t phase, void* a, void* b);
    void ActionDissolve(int32_t phase, void* a, void* b);
    void ActionFlyAway(int32_t phase, void* a, void* b);

    // Durability := strength / 10 x the file's durability x the difficulty's
    // and the player count's factors; then OnStrengthSet.
    void SetStrength(float strength);
    // Ragdoll, weak point and collision layer; once.
    void Attach();
    // Once only, either of them.
    void Release(float delaySeconds);
    void Destroy(int32_t delaySteps);
    void FlyAway();
    // The armed flag and its hook, when it changes.
    void SetArmed(uint8_t value);
    // Announces a kind's action to the copies (authority, online only).
    void SendActionEvent(int32_t index);
    // A kind's hit event (int 32) while its cooldown allows; true when sent.
    bool SendHitEvent();
    // Plays an se_table entry at the panel (counted for the tests).
    void PlaySound(int32_t entry);
    // The same into a handle the caller keeps (empty without a cue).
    xgl::anm::SoundPlaybackHandle PlayHeldSound(int32_t entry);

    void ChangeAction(Action action) {
        if (m_action.GetRecord()) m_action.ChangeAction(action);
    }
    void ChangeAction(uint32_t index) {
        if (m_action.GetRecord()) m_action.ChangeAction(index);
    }
    uint8_t CurrentActionIndex() const { return m_action.GetCurrentActionIndex(); }
    bool IsAction(Action action) const { return m_actionRecord.current && m_action.IsRunning(action); }
    StateMachineTable& ActionRecord() { return m_actionRecord; }
    const StateMachineTable& ActionRecord() const { return m_actionRecord; }

    AnimationModel& Model() { return m_model; }
    RagdollController& Ragdoll() { return m_ragdoll; }
    int32_t MainLayer() const { return m_mainLayer; }
    int32_t WeakpointBody() const { return m_weakpointBody; }
    const audio::SePresetList& Sounds() const { return m_sounds; }
    // Times each se_table entry was played (tests read them).
    int32_t SoundCount(int32_t entry) const;
    void SetLayerSpeed(float speed);

    UfoMother401* owner = nullptr;
    tpk::mt::Vector localPosition{0.0f, kHangHeight, 0.0f, 1.0f};
    tpk::mt::Vector targetLocalPosition{0.0f, kHangHeight, 0.0f, 1.0f};
    tpk::mt::Vector localVelocity{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector worldVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t motion = kApproach;
    int32_t activationCountdown = 0;
    float approachLimit = kDefaultApproachLimit;
    uint8_t activated = 0;
    uint8_t docked = 0;
    uint8_t attached = 0;
    uint8_t keep = 0;
    uint8_t destroyedHandled = 0;
    uint8_t armed = 0;
    uint8_t releasedOrDestroyed = 0;
    uint8_t released = 0;
    float yawInFrame = 0.0f;
    tpk::mt::Vector scale{1.0f, 1.0f, 1.0f, 0.0f};
    int32_t burnTime = 0;
    int32_t fallTime = 0;
    float releaseDelay = 0.0f;
    int32_t destroyDelay = 0;
    int32_t group = kGroupNone;
    int32_t hitCooldown = 0;
    // Fire bursts of the burning (tests read them).
    int32_t fireBursts = 0;
    int32_t blasts = 0;

protected:
    // Binds a kind's agent to the shared record and adds its actions after
    // the ones already in the table.
    template <typename T>
    void AddKindActions(StateMachineTable::Agent<T>& agent, T* kind,
                        std::initializer_list<typename StateMachineTable::Agent<T>::Method> actions) {
        agent.Bind(&m_actionRecord, kind);
        m_actionRecord.table.AddMethods(kind, actions);
    }
    // The hit cooldown's step (online and alive only).
    void StepHitCooldown();
    // The world matrix from the local position in the owner's frame.
    void PlaceInFrame();
    // Every body of the ragdoll leaves the physics world.
    void RemoveRagdollFromWorld();

    AnimationModel m_model;
    RagdollController m_ragdoll;
    NodeTargetList m_nodeTargets;
    audio::SePresetList m_sounds;
    int32_t m_mainLayer = -1;
    int32_t m_weakpointBody = -1;
    StateMachineTable m_actionRecord;
    StateMachineTable::Agent<UfoMother401_PanelBase> m_action;
    std::array<int32_t, 12> m_soundCounts{};

protected:
    // A built ragdoll's fields: every body falls at kRagdollGravity of the
    // world's gravity; hit volumes (not keyframed bodies) go to the hit
    // volumes' fixed layer.
    void ApplyRagdollFields(bool keyframed);
    // The model's occlusion object: hidden until the panel attaches.
    void ShowModel(bool shown);

public:
    static constexpr float kRagdollGravity = 0.25f;
};
