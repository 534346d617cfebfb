#pragma once
// The barrier unit the alien trailer carries on its barrier node: a model of
// its own whose ring turns ("roll"), a few collision bodies that follow it
// and fall as a ragdoll when the trailer collapses, and two barriers, a
// small dome that is up in the trailer's normal posture and a large one
// that it raises in its high-power mode. Each barrier is a model with five
// material tracks (idle, open, close, hit, break) and a shape phantom of
// the scene's world (filter word 12, tagged with the trailer's team): a hit
// whose nearest point lies on a barrier's phantom is absorbed and splashes
// violet sparks there.
//
// A plain member of AlienTrailer: the trailer builds it and calls it from
// its passes (main thread only). It owns its models, phantoms, collision
// file handles and sound handle; the trailer and its model outlive it.
// World units; seconds in the run records; steps of 1/60 s.
#include <cstdint>

#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/physics/DamageInfo.h"
#include "animation_physics/physics/HktReader.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "animation_physics/ragdoll/RagdollController.h"
#include "audio_media/sound/SePreset.h"
#include "game/objects/StateMachine.h"
#include "graphics/model/MaterialAnimation.h"

class AlienTrailer;

// Adds the track of a parameter element (a data block, or a {block, kind}
// pair whose kind is not used) with `kind`; its index, -1 for an element
// without a block.
int32_t AddMaterialTrack(tpm::MaterialAnimation& set, const tpk::TpoValue* element, int32_t kind);

class AlienTrailer_Barrier {
public:
    static constexpr const char16_t* kKeyUnitModel = u"unit_model";
    static constexpr const char16_t* kKeyUnitCollision = u"barrier_collision";
    static constexpr const char16_t* kKeyUnitTracks = u"unit_material_animation";
    static constexpr const char16_t* kKeySmallModel = u"small_barrier_model";
    static constexpr const char16_t* kKeySmallCollision = u"small_barrier_collision";
    static constexpr const char16_t* kKeySmallTracks = u"small_barrier_material_animation";
    static constexpr const char16_t* kKeyLargeModel = u"large_barrier_model";
    static constexpr const char16_t* kKeyLargeCollision = u"large_barrier_collision";
    static constexpr const char16_t* kKeyLargeTracks = u"large_barrier_material_animation";
    static constexpr const char16_t* kStartCue = u"トレイラーバリア開始";
    static constexpr const char16_t* kEndCue = u"トレイラーバリア終了";
    static constexpr const char16_t* kImpactCue = u"トレイラーバリアインパクト";
    static constexpr const char16_t* kImpactTexture = u"プラズマキャノン_01.dds";

    static constexpr uint32_t kPhantomFilter = 12;
    static constexpr uint32_t kCollisionLayer = 8;
    static constexpr float kGravityFactor = 2.0f;
    static constexpr float kCueFadeSeconds = 15.0f / 60.0f;
    // The impact burst: size 0.1 x damage, at most 5; nothing below 0.01;
    // drawn only when a camera sees it within 150 x its size.
    static constexpr float kImpactScale = 0.1f;
    static constexpr float kImpactLargest = 5.0f;
    static constexpr float kImpactLeast = 0.01f;
    static constexpr float kImpactViewReach = 150.0f;

    enum Track : int32_t { kTrackIdle, kTrackOpen, kTrackClose, kTrackHit, kTrackBreak, kTrackCount };
    enum Which : int32_t { kSmall = 0, kLarge = 1, kBarrierCount = 2 };

    // One dome. Its machine: closed (hidden, no phantom), opening, open,
    // closing, broken.
    struct Barrier {
        using State = void (Barrier::*)(int32_t phase, void* a, void* b);
        Barrier() = default;
        ~Barrier();
        Barrier(const Barrier&) = delete;
        Barrier& operator=(const Barrier&) = delete;

        // The model, phantom and tracks from the three keys; a barrier whose
        // collision file or its first body is missing has no phantom (traced).
        void Build(AlienTrailer* trailer, const tpk::mt::Matrix& at, const tpk::TpoDocument& document,
                   const char16_t* modelKey, const char16_t* collisionKey, const char16_t* tracksKey,
                   int32_t* bodyIndex);
        void Update(const xgs::game::UpdateContext& context, const tpk::mt::Matrix& at);
        void UpdateTransform();
        // The hit track from its start, unless it is playing and not done.
        void RestartHitTrack();
        bool TrackEnded(int32_t track);
        void Show(bool shown);
        void AddPhantom();
        void RemovePhantom();
        bool IsState(State state) const { return agent.IsRunning(state); }
        void ChangeState(State state) { agent.ChangeState(state); }

        void State_Closed(int32_t phase, void* a, void* b);
        void State_Opening(int32_t phase, void* a, void* b);
        void State_Open(int32_t phase, void* a, void* b);
        void State_Closing(int32_t phase, void* a, void* b);
        void State_Broken(int32_t phase, void* a, void* b);

        uint8_t active = 0;
        AnimationModel model;
        tpm::MaterialAnimation materials;
        HktReader file;
        xgs::havok::PhysicsRef<pal::physics::ShapePhantom> phantom;
        int32_t team = -1;
        StateMachine::RunRecord record;
        StateMachine::Agent<Barrier> agent;
        int32_t tracks[kTrackCount] = {-1, -1, -1, -1, -1};
        int32_t hitTracksStarted = 0;  // tests read it
    };

    AlienTrailer_Barrier() = default;
    ~AlienTrailer_Barrier();
    AlienTrailer_Barrier(const AlienTrailer_Barrier&) = delete;
    AlienTrailer_Barrier& operator=(const AlienTrailer_Barrier&) = delete;

    // Builds the unit on the trailer's model node `node` (-1: the trailer's
    // own place); `bodyIndex` numbers the phantoms and bodies it makes.
    void Build(AlienTrailer* owner, int32_t node, const tpk::TpoDocument& document, int32_t* bodyIndex);
    // The unit model's clock and pose (the trailer's PreUpdate).
    void PreUpdate();
    void Update(const xgs::game::UpdateContext& context);
    // The models' draw state after a move (the trailer's SafeUpdate).
    void UpdateTransforms();
    // 1: the large barrier up, the small one down and the start cue held;
    // 0: the reverse with the end cue. A cue plays only when the mode changes.
    void SetHighPower(int32_t flag);
    void Shutdown();

    // Which barrier the body is the phantom of; -1 for none.
    int32_t BarrierOf(const pal::physics::WorldObject* body) const;
    struct HitTest {
        bool absorbed = false;
        int32_t entry = -1;    // the hit entry nearest to the damage's position
        int32_t barrier = -1;  // the barrier that entry struck, -1 for none
    };
    // Splashes every barrier hit and restarts that barrier's hit track;
    // absorbed when the nearest entry struck a barrier or there is none.
    HitTest Test(const DamageInfo& damage);
    void SpawnImpact(const tpk::mt::Vector& point, const tpk::mt::Vector& normal, float damage);

    void State_Idle(int32_t phase, void* a, void* b);
    void State_Shutdown(int32_t phase, void* a, void* b);
    bool IsState(void (AlienTrailer_Barrier::*state)(int32_t, void*, void*)) const { return agent.IsRunning(state); }

    const tpk::mt::Matrix& NodeWorld() const;
    Barrier& Get(int32_t which) { return barriers[which]; }
    AnimationModel& UnitModel() { return unitModel; }
    RagdollController& Collision() { return collision; }
    int32_t RollClip() const { return rollClip; }
    uint8_t SoundState() const { return soundState; }
    const xgl::anm::SoundPlaybackHandle& StartCue() const { return startCue; }

    // What tests and the program read.
    int32_t startCues = 0, endCues = 0, impacts = 0, impactBursts = 0;
    float lastImpactSize = 0.0f;

private:
    void PlayCue(const audio::SePreset& preset, bool hold);
    void FadeStartCue();

    AlienTrailer* owner = nullptr;
    int32_t node = -1;
    AnimationModel unitModel;
    RagdollController collision;
    StateMachine::RunRecord record;
    StateMachine::Agent<AlienTrailer_Barrier> agent;
    uint8_t soundState = 0;
    int32_t mainLayer = -1, rollClip = -1;
    int32_t unitTracks[2] = {-1, -1};
    tpm::MaterialAnimation unitMaterials;
    Barrier barriers[kBarrierCount];
    xgl::anm::SoundPlaybackHandle startCue;
    audio::SePreset startPreset;
    audio::SePreset endPreset;
};
