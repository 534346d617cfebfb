#pragma once
// The two-legged alien walker. It sleeps until it is woken (by its first
// encounter or by movement input), then walks on a capsule walking body
// whose velocity follows the stick (0.1 of it per step), turns its chest
// toward its target and carries weapons that are scene objects of their own
// riding it (RarariWeapons.h). Hits make it sway: a damped displacement, a
// tilted up vector and a yaw wobble move the whole animated pose about its
// reaction centre, and a two-leg IK pass keeps both feet where the clips put
// them. Dead, it freezes, burns with small fires and blows up at step 481.
// Its AI approaches, stands, backs off and fires salvos; online, a periodic
// record carries the seeds from which a copy redraws the same timers.
//
// Main thread only, inside the scene passes. World units; seconds in the run
// records, steps of 1/60 s for counters, radians for angles.
#include <cstdint>
#include <string>
#include <vector>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/physics/CharacterControl.h"
#include "animation_physics/physics/ContactDamage.h"
#include "animation_physics/physics/CreatureRoutines.h"
#include "animation_physics/ragdoll/RagdollController.h"
#include "base/data/SerialStream.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/MoveAreaManager.h"
#include "game/objects/StateMachine.h"
#include "game/objects/sync/HitSyncBuffer.h"
#include "game/objects/sync/HumanCharacterSyncControl.h"
#include "graphics/model/MaterialAnimation.h"

class Rarari_WeaponBase;

class Rarari : public GameObjectBase {
public:
    struct InitParam : GameObjectBase::InitParam {};
    using State = void (Rarari::*)(int32_t phase, void* a, void* b);

    static constexpr const char16_t* kKeyAnimationModel = u"animation_model";
    static constexpr const char16_t* kKeyRagdoll = u"ragdoll";
    static constexpr const char16_t* kKeyExplosion = u"rarari_Explosion";
    static constexpr const char16_t* kKeyWeapon = u"rarari_weapon";
    static constexpr const char16_t* kKeyIkFoot = u"rarari_ik_foot";
    static constexpr const char16_t* kKeyIkFixedParts = u"rarari_ik_fixed_parts";
    static constexpr const char16_t* kKeyHeadParts = u"rarari_head_parts";
    static constexpr const char16_t* kKeyMaterialAnimation = u"material_animation";
    static constexpr const char16_t* kKeyAiSetting = u"rarari_ai_setting";
    static constexpr const char16_t* kReactionCentre = u"リアクション中心";

    static constexpr float kVelocityFactor = 0.1f;
    static constexpr float kTurnFactor = 0.03f;
    static constexpr float kWakeWithin = 5.0f;  // seconds: encountered sooner skips the wake-up
    static constexpr float kInputWake = 0.010000001f;
    static constexpr int32_t kChestHold = 120;
    static constexpr int32_t kFireEvery = 16, kFiresUntil = 240, kRemoveAfter = 480;
    static constexpr float kReactionRadius = 5.0f;
    static constexpr float kReactionDrop = 2.0f;  // the sphere's centre is (0, -2, 0)
    static constexpr int32_t kRelaxPasses = 4;

    // Object events: the hit reaction's kick, and the batched hits.
    static constexpr int32_t kEventReaction = 2, kEventHits = 3;
    static constexpr int32_t kReactionCooldown = 40, kHitBatch = 15;
    // A hit that should not travel to the peers (a copy's own replay).
    static constexpr uint16_t kFlagNoNetRecord = 0x40;

    // Movement classes of ClassifyMovement.
    enum Movement : int32_t { kStand = 0, kWalk = 1, kTurn = 2 };
    enum Clip : int32_t { kSleep, kWakeUp, kStandClip, kWalkF, kWalkB, kWalkL, kWalkR, kTurnL, kTurnR, kOpen, kClose, kClipCount };

    struct WeaponEntry {
        int32_t mountNode = -1;
        int32_t aimNode = -1;
        Rarari_WeaponBase* weapon = nullptr;
        std::u16string className;
    };
    struct Joint {
        tpk::mt::Vector position{0.0f, 0.0f, 0.0f, 1.0f};
        float length = 0.0f;
        uint8_t fixed = 0;
    };
    struct FixedPart {
        int32_t node = -1;
        tpk::mt::Matrix world;
    };
    // The hit reaction's state (all per step).
    struct Reaction {
        tpk::mt::Vector offset{0.0f, 0.0f, 0.0f, 0.0f};
        tpk::mt::Vector offsetRate{0.0f, 0.0f, 0.0f, 0.0f};
        tpk::mt::Vector up{0.0f, 1.0f, 0.0f, 1.0f};
        tpk::mt::Vector upRate{0.0f, 0.0f, 0.0f, 0.0f};
        float wobble = 0.0f, wobbleRate = 0.0f;
        tpk::mt::Matrix matrix;  // damped rotation with the translation, for the weapons' aim
    };

    explicit Rarari(InitParam& param);
    ~Rarari() override;

    void SafeUpdate() override;
    void PreUpdate(const xgs::game::UpdateContext& context) override;
    void Update(const xgs::game::UpdateContext& context) override;
    bool OnAiActivate() override;
    void OnAiUpdate(const xgs::game::UpdateContext& context) override;
    bool IsDamageable(const DamageInfo& damage) override;
    void OnDamageReaction(DamageInfo& damage) override;

    // ---- Walking model ----
    static int32_t ClassifyMovement(float yawStep, const tpk::mt::Vector& velocity, const tpk::mt::Vector& target);
    void State_Sleep(int32_t phase, void* a, void* b);
    void State_WakeUp(int32_t phase, void* a, void* b);
    void State_Walk(int32_t phase, void* a, void* b);
    void State_Dead(int32_t phase, void* a, void* b);
    void State_HeadClosed(int32_t phase, void* a, void* b);
    void State_HeadOpening(int32_t phase, void* a, void* b);
    void State_HeadOpen(int32_t phase, void* a, void* b);
    void State_HeadClosing(int32_t phase, void* a, void* b);
    bool IsWalkState(State state) const { return walkAgent.IsRunning(state); }
    void ChangeWalk(State state) { walkAgent.ChangeState(state); }
    bool IsHeadState(State state) const { return headAgent.IsRunning(state); }
    void AimChest();

    // ---- Hit reaction and leg IK ----
    void SetupIk();
    void StepReaction();
    void ApplyHitReaction(const DamageInfo& damage);
    void SolveLegIk();
    // The IK runs only with exactly two chains of at least two nodes.
    bool HasIk() const { return ikValid; }

    // ---- AI ----
    void ApplyStrength(float level);
    void DrawAiTimers();
    void ChooseWeapons();

    // ---- Online ----
    bool Serialize(tpk::SerialStream& stream);
    // Only a living copy reads; false (traced) for a broken record.
    bool Deserialize(tpk::SerialStream& stream);
    // The game session's sync table sends and applies the records above.
    bool SerializeState(tpk::SerialStream& state) override { return Serialize(state); }
    void DeserializeState(tpk::SerialStream& state) override { (void)Deserialize(state); }
    int32_t SyncSnapCount() const override { return online.follow.snaps; }
    void InitSyncState();
    void NetworkStep();
    void ReceiveEvent(tpk::SerialStream& stream) override;
    void SendReactionEvent();
    void SendHitEvent();
    // The hit points' scale on both peers: |ex + 2 ey + ez| of the model's box.
    float HitScale() const;

    // ---- Read access ----
    AnimationModel& Model() { return model; }
    RagdollController& Ragdoll() { return ragdoll; }
    xgs::havok::CharacterControl_Walk& Walk() { return walk; }
    const std::vector<WeaponEntry>& Weapons() const { return weapons; }
    int32_t GetClip(Clip clip) const { return clips[clip]; }
    int32_t CurrentMainClip() const;
    const std::vector<int32_t>& Leg(int32_t i) const { return legs[i]; }
    const tpm::ModelLocator& ReactionCentre() const { return reactionCentre; }
    tpk::mt::Vector ReactionCentreWorld() const;

    // ---- Members ----
    int32_t walking = 0;
    tpk::mt::Vector moveInput{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector turnInput{0.0f, 0.0f, 0.0f, 1.0f};
    uint8_t fireLeft = 0, fireRight = 0;
    uint8_t dead = 0;
    float sparkScale = 0.5f;
    int32_t mainLayer = -1, headLayer = -1;
    float walkAnimationSpeed = 0.0f, turnAnimationSpeed = 0.0f;
    int32_t clips[kClipCount];
    tpm::MaterialAnimation materials;
    int32_t materialTracks[2] = {-1, -1};
    tpk::mt::Vector velocity{0.0f, 0.0f, 0.0f, 0.0f};
    tpk::mt::Vector targetVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    tpk::mt::Vector angles{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector angleStep{0.0f, 0.0f, 0.0f, 0.0f};
    tpk::mt::Vector targetAngles{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t chestNode = -1;
    float chestYaw = 0.0f, chestTargetYaw = 0.0f;
    int32_t chestHold = 0;
    Reaction reaction;
    StateMachine::RunRecord headRecord;
    StateMachine::Agent<Rarari> headAgent;
    int32_t headTimer = 0;
    StateMachine::RunRecord walkRecord;
    StateMachine::Agent<Rarari> walkAgent;
    int32_t beepTimer = 0;
    MoveBounds bounds;
    // AI.
    int32_t aiSetting[4] = {0, 0, 0, 0};
    float aiRange = 0.0f, nearMin = 0.0f, nearMax = 0.0f;
    int32_t waitTimer = 0, attackTimer = 0, salvoTimer = 0;
    float nearDistance = 0.0f;
    // Online.
    struct Online {
        int32_t serializeCounter = 0;
        net::HumanCharacterSyncControl follow;
        uint64_t aiSeed = 0, salvoSeed = 0, lastAiSeed = 0;
        uint8_t salvoCount = 0;
        // The reaction's rate changes since the last reaction event.
        uint8_t reactionChanged = 0;
        int32_t reactionCooldown = 0;
        tpk::mt::Vector offsetKick{0.0f, 0.0f, 0.0f, 1.0f};
        tpk::mt::Vector upKick{0.0f, 0.0f, 0.0f, 1.0f};
        float wobbleKick = 0.0f;
        net::HitSyncBuffer hits;
        int32_t hitCountdown = 0;
    } online;
    // What the program and the tests read.
    int32_t smallFires = 0;
    int32_t sparksSpawned = 0;
    int32_t salvos = 0;
    int32_t soundsPlayed = 0;
    tpk::mt::Vector explosionCentre{0.0f, 0.0f, 0.0f, 1.0f};
    float explosionSize = 0.0f, fireSize = 0.0f;

private:
    void LookupClips();
    void CreateWeapons(const tpk::TpoDocument& document);
    void ReadInput();
    void PlayMain(int32_t index, float speed);
    void PlayHead(int32_t index, float speed);
    bool Finished(int32_t layer) const;

    void ChangeHead(State state) { headAgent.ChangeState(state); }
    void Die(const DamageInfo& damage);
    bool ReadSeed(tpk::SerialStream& stream, uint64_t& seed) const;
    void PlaySound(const char16_t* name, const tpk::mt::Vector& position);

    AnimationModel model;
    RagdollController ragdoll;
    xgs::havok::CharacterControl_Walk walk;
    RigidBodyContactDamageControl contactDamage;
    NodeTargetList nodeTargets;
    std::vector<WeaponEntry> weapons;
    std::vector<std::u16string> headParts;
    tpm::ModelLocator reactionCentre;
    tpm::ModelLocator explosionEntry;
    bool ikValid = false;
    std::vector<int32_t> legs[2];
    std::vector<Joint> joints[2];
    std::vector<FixedPart> fixedParts;
    std::vector<tpk::mt::Matrix> poseScratch;
};
