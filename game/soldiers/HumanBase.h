#pragma once
// The walking human of the game world: a game object with an animated body,
// a walking capsule, a ragdoll, player input, the aim, locomotion and a
// table of body states. Civilians and soldiers derive from it; it is never
// created by itself.
//
// Each step PreUpdate reads the input (a bound player's pad or keyboard,
// else whatever the AI or the network wrote into `input`), turns it into a
// smoothed world velocity and aim, follows the walking body, runs the
// current body state, handles water and feeds the animation: variables,
// controller step, and the pose job for the animation workers (thinned out
// with distance by the frame skip). Update, after the physics step, builds
// the pose into the model, hands the velocity to the walking body and
// applies a pending jump.
//
// Main thread only, inside the scene passes; the pose of the main layer is
// computed by the animation workers between PreUpdate and Update. Owned by
// the scene system's lists like every scene object; the human owns its
// model, ragdoll, walking body and sound lists. Velocities in world units
// per second, angles in radians, times in steps of 1/60 s unless named
// seconds.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "animation_physics/animation/AnimationController.h"
#include "animation_physics/animation/AnimationModel.h"
#include "animation_physics/animation/AsyncFile.h"
#include "animation_physics/physics/CharacterControl.h"
#include "animation_physics/physics/ContactDamage.h"
#include "animation_physics/physics/CreatureRoutines.h"
#include "animation_physics/ragdoll/RagdollContactSound.h"
#include "animation_physics/ragdoll/RagdollController.h"
#include "audio_media/sound/SePreset.h"
#include "base/math/Matrix.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/MoveAreaManager.h"
#include "game/objects/StateMachine.h"
#include "game/soldiers/HumanNetState.h"

class VehicleBase;
struct VehicleExitMessage;
struct VehicleSeat;

// The one input record of a human for one step: filled from a player's
// controller, by the AI or from the network. Plain value, main thread.
struct HumanInput {
    static constexpr int32_t kButtonCount = 16;  // bytes 1 to 15 are used
    // Bytes of `buttons` the human itself reads.
    static constexpr int32_t kJumpPressed = 8;
    static constexpr int32_t kJumpHeld = 9;
    static constexpr int32_t kRidePressed = 10;
    static constexpr int32_t kRideHeld = 11;

    tpk::mt::Vector move{0.0f, 0.0f, 0.0f, 1.0f};  // x sideways, z forward; length <= 1
    tpk::mt::Vector aim{0.0f, 0.0f, 0.0f, 1.0f};   // pitch, yaw, third change per step
    uint8_t buttons[kButtonCount] = {};

    void Clear() { *this = HumanInput{}; }
};

// Bits of HumanBase::poseFlags: what the running body state allows.
namespace HumanPose {
enum : uint32_t {
    HoldVelocity = 0x01,     // the world target velocity stays zero
    FreezeAim = 0x02,        // aim deltas are not added
    NoVehicle = 0x04,        // no vehicle may be entered
    NoAdjust = 0x08,         // the adjust nodes are not turned
    SkipVelocity = 0x10,     // the velocity step is skipped
    KeepBodyFacing = 0x20,   // aim turns leave the body's world direction
    NoSwim = 0x40,           // no entry into Swim
    NoWeaponSwitch = 0x80,
    NoSeatInput = 0x100,     // the rider's input is not copied into the seat
};
}  // namespace HumanPose

// Adjust nodes, frame skip and the yaw offset between legs and aim.
struct HumanTurnRecord {
    int32_t adjustCount = 0;
    bool frameSkip = false;
    bool animateNow = false;
    float yawOffsetTarget = 0.0f;
    float yawOffset = 0.0f;
    tpm::InstanceNode* adjustNodes[3] = {};
    tpk::mt::Matrix adjustRest[3] = {tpk::mt::kIdentityMatrix, tpk::mt::kIdentityMatrix, tpk::mt::kIdentityMatrix};
    tpm::InstanceNode* aimTargetNode = nullptr;
    tpk::mt::Matrix aimTargetRest = tpk::mt::kIdentityMatrix;
};

// Opens the pause screen for a pad; the UI layer registers it. Without
// one, OpenPauseMenu writes a trace line.
using PauseMenuOpener = bool (*)(int32_t padIndex);
void SetPauseMenuOpener(PauseMenuOpener opener);

class HumanBase : public GameObjectBase {
public:
    // Parameter keys of the human's document.
    static constexpr const char16_t* kKeyHumanType = u"human_type";
    static constexpr const char16_t* kKeyAnimationModel = u"animation_model";
    static constexpr const char16_t* kKeyMoveNode = u"human_move_node";
    static constexpr const char16_t* kKeyWakeupNode = u"human_wakeup_node";
    static constexpr const char16_t* kKeyRagdoll = u"ragdoll";
    static constexpr const char16_t* kKeyRagdollContact = u"ragdoll_contact";
    static constexpr const char16_t* kKeyVoice = u"human_voice";
    static constexpr const char16_t* kKeySeTable = u"human_se_table";
    static constexpr const char16_t* kKeyDirectionAdjust = u"human_direction_adjust";
    static constexpr const char16_t* kKeyAimTargetAdjust = u"human_aim_target_adjust_node";
    static constexpr const char16_t* kKeyFrameSkip = u"human_frame_skip_enable";

    static constexpr uint32_t kMsgVehicleDelivered = 0x8000000c;
    static constexpr uint32_t kMsgVehicleExit = 0x80000011;
    static constexpr uint32_t kMsgWater = 0x8000001c;

    static constexpr int32_t kBaseAnimationCount = 37;
    static constexpr int32_t kPlainAnimationCount = 6;
    static constexpr size_t kMaxDeliveredVehicles = 3;
    static constexpr float kMovingSquared = 0.0064f;        // squared local speed that counts as moving
    static constexpr float kJumpStandingSquared = 0.010000001f;
    static constexpr int32_t kAirborneSteps = 17;
    static constexpr float kSwimDepth = 1.5f;
    static constexpr float kPitchLimit = 1.5707964f;
    static constexpr float kStep = 1.0f / 60.0f;
    static constexpr uint32_t kBodyGroupLayer = 1;
    static constexpr uint32_t kMoveBoundsFlags = 23;

    // Indices into baseAnimations, in the order of their suffixes.
    enum BaseAnimation : int32_t {
        kStand, kTurnStepL, kTurnStepR,
        kWalkF, kWalkB, kWalkL, kWalkR,
        kRunF, kRunB, kRunL, kRunR,
        kCutBackF, kCutBackB, kCutBackL, kCutBackR,
        kJumpStart, kJumpStartF, kJumpStartB, kJumpStartL, kJumpStartR,
        kJumpUp, kJumpUpF, kJumpUpB, kJumpUpL, kJumpUpR,
        kJumpFall, kJumpFallF, kJumpFallB, kJumpFallL, kJumpFallR,
        kJumpLand, kJumpLandF, kJumpLandB, kJumpLandL, kJumpLandR,
        kWakeUpU, kWakeUpD,
    };
    enum PlainAnimation : int32_t { kDown, kCaptureNetA, kCaptureNetB, kCaptureNetC, kSwimStay, kSwimF };
    // Indices into variableIndex.
    enum AnimationVariable : int32_t { kVAngle, kVTurnSpeed, kVMoveX, kVMoveZ, kVStandTurn, kVVehicleS, kVVehicleV };
    static const char16_t* const kBaseSuffixes[kBaseAnimationCount];
    static const char16_t* const kPlainNames[kPlainAnimationCount];
    static const char16_t* const kVariableNames[7];

    struct InitParam : GameObjectBase::InitParam {};

    explicit HumanBase(xgs::game::SceneObject::InitParamBase& param);
    ~HumanBase() override;

    // ---- Scene-object slots ----
    void SafeUpdate() override;
    void PreUpdate(const xgs::game::UpdateContext& context) override;
    void Update(const xgs::game::UpdateContext& context) override;
    bool OnMessage(uint32_t code, void* payload) override;

    // ---- Game-object slots ----
    // Friendly blows end the invulnerability after getting up; hostile hits
    // are refused during it; a seated human takes no damage.
    bool IsDamageable(const DamageInfo& damage) override;
    // Blood, slow-down and vibration; a blow knocks down and throws the
    // ragdoll, other hits make the human flinch; an active ragdoll is pushed.
    void OnDamageReaction(DamageInfo& damage) override;
    // Held by the neck (Eaten), pulled by a thread, stuck in a web (Webbed).
    bool TryCapture(const CaptureInfo& capture) override;
    void OnCapturePull(void* payload) override;
    void OnCaptureRelease(void* payload) override;
    // Killed and thrown into the ragdoll.
    void ForceDown() override;
    // The ragdoll body that carries the part number (numbered per human from
    // 0, so a human and its copy on another peer number theirs alike); null
    // for a number no body of the ragdoll carries.
    pal::physics::RigidBody* GetPartBody(int32_t part) const override;

    // ---- New slots ----
    virtual void OnBaseAnimationSet(const char16_t* prefix) { (void)prefix; }
    virtual void OnAppealEnd(int32_t kind, int32_t value) {
        (void)kind;
        (void)value;
    }
    // False for the indices of AppealLoad, Appeal, Ragdoll, Ride and Eaten.
    virtual bool IsActionInterruptible(int32_t actionIndex);

    // Body states: phase 0 enter, 1 step, 2 leave.
    virtual void Stand(int32_t phase, void* a, void* b);
    virtual void Move(int32_t phase, void* a, void* b);
    virtual void CutBack(int32_t phase, void* a, void* b);
    virtual void JumpStart(int32_t phase, void* a, void* b);
    virtual void Jump(int32_t phase, void* a, void* b);
    virtual void Fall(int32_t phase, void* a, void* b);
    virtual void Land(int32_t phase, void* a, void* b);
    virtual void Swim(int32_t phase, void* a, void* b);
    // Thrown or dead: the ragdoll drives the body until it rests (or 30 s),
    // then GetUp plays the wake-up clip and the human stands again.
    virtual void Ragdoll(int32_t phase, void* a, void* b);
    virtual void GetUp(int32_t phase, void* a, void* b);
    virtual void Eaten(int32_t phase, void* a, void* b);
    virtual void Webbed(int32_t phase, void* a, void* b);
    // Seated in a vehicle (HumanBase_Ride.cpp): hidden or playing the
    // seat's animation, out of the physics world, taking no damage; leaves on
    // the ride button, or when the vehicle is gone or destroyed.
    virtual void Ride(int32_t phase, void* a, void* b);
    // A gesture from a clip file: AppealLoad (entered with the file's path as
    // a const std::u16string*) waits for the file, Appeal plays its first clip
    // on the body until the clip's length, then the human stands again.
    virtual void AppealLoad(int32_t phase, void* a, void* b);
    virtual void Appeal(int32_t phase, void* a, void* b);

    // ---- Network (HumanBase_Network.cpp) ----
    static constexpr int32_t kWeaponEventCode = 0;
    static constexpr int32_t kJumpEventCode = 2;
    static constexpr int32_t kRideEventCode = 3;
    static constexpr int32_t kLeaveEventCode = 4;
    static constexpr int32_t kForcedLeaveEventCode = 5;
    static constexpr int32_t kHitEffectEventCode = 7;
    static constexpr int32_t kReactionEventCode = 8;
    // A weapon event's payload after the code (a soldier routes it to a weapon).
    virtual void OnWeaponEvent(tpk::SerialStream& stream) { (void)stream; }
    // The sync-state sections a jump event carries; the human has none.
    virtual bool WriteSyncState(tpk::SerialStream& stream, uint32_t flags) {
        (void)stream;
        (void)flags;
        return true;
    }
    virtual bool ReadSyncState(tpk::SerialStream& stream, uint32_t flags) {
        (void)stream;
        (void)flags;
        return true;
    }
    // The speeds of a hit (A == 1) or the thrown ragdoll's velocities (A bit
    // 2 or 4); false when nothing worth sending was written.
    virtual bool WriteActionSync(tpk::SerialStream& stream, uint32_t a, uint32_t b);
    // False for a payload cut short or holding a value that is not finite
    // (nothing changed then).
    virtual bool ReadActionSync(tpk::SerialStream& stream, uint32_t a, uint32_t b);
    // Online, first in PreUpdate, then around the state step, and last in Update.
    virtual void ApplyRemoteInput();
    virtual void BeginRemoteMotion();
    virtual void EndRemoteMotion();
    virtual void NetworkUpdate();
    virtual void NetworkUpdateExtra() {}
    // 0, 1 or 2: an AI human obeys the peer of the leader it follows.
    int32_t Authority() const override;
    // The periodic state: the human counts the call and writes nothing.
    virtual bool Serialize(tpk::SerialStream& stream);
    virtual bool Deserialize(tpk::SerialStream& stream);
    // The game session's sync table reaches the periodic state through these.
    bool SerializeState(tpk::SerialStream& stream) override { return Serialize(stream); }
    void DeserializeState(tpk::SerialStream& stream) override { (void)Deserialize(stream); }
    void SendJumpEvent(float speed);
    void SendHitEffectEvent();
    void SendReactionEvent();
    // Online collection between sends (damage with flag 0x40 is not sent).
    void MarkReaction(const DamageInfo& damage, uint32_t bitsA, uint32_t bitsB);
    void RecordHitEffect(const DamageInfo& damage, int32_t hitIndex);
    // On the host (or offline): tells the peers the ride did not happen.
    void SendForcedVehicleLeave();
    HumanNetState net;

    // ---- Riding (HumanBase_Ride.cpp) ----
    static constexpr int32_t kRideInputBlockSteps = 60;
    static constexpr uint32_t kExitRayFilter = 19;
    static constexpr int32_t kVehicleTeam = 5;
    // Whether some vehicle of team 5 or of the human's own team would take it.
    bool CheckVehicleEntrance();
    // Takes the first seat a vehicle of team 5, then of the own team, offers;
    // nothing when riding, when pose flag 0x04 is set or when captured.
    void EnterVehicle();
    // Gets out of the seat while the vehicle lives (-1: a leave decided here;
    // another number is a peer's leave sequence).
    void LeaveVehicle(int32_t sequence);
    // The exit transform of the vehicle: placed beside it, out of walls and
    // on the ground; the ride fields are dropped.
    void OnVehicleExit(const VehicleExitMessage& exit);
    // Rides the seat a vehicle gave it (a ride event or a seat note from
    // the peer where it entered): the ride fields set, the Ride state.
    void TakeSeat(VehicleBase* vehicle, VehicleSeat* taken);
    void OnlineEvent_VehicleRide();
    void OnlineEvent_VehicleLeave();
    // The ridden vehicle and seat while the vehicle still exists, else null.
    VehicleBase* LiveVehicle() const;
    VehicleSeat* LiveSeat() const;
    // The seat's rider input block from the player's pad or keyboard.
    void WriteRiderInput(const xgs::ControllerManager::PlayerInput& record);

    // ---- Operations ----
    // Resolves the 37 base animations "<prefix>_<suffix>" and the plain ones
    // on the main layer; a missing base name writes a trace line and stays -1.
    void SetBaseAnimation(const char16_t* prefix);
    void PlayVoice(int32_t index);
    bool IsChatShortcutHeld() const;
    // The free-text chat key of the player's key configuration is held.
    bool IsChatFreeTextHeld() const;
    // The chat wheel the player opened hands its lock here: while the wheel
    // lives (and keeps the lock), the stick or the mouse that points at it
    // does not also walk or aim the soldier.
    void OpenChatWheel(const tpk::ut::WeakPtr<int32_t>& lock) { chatInputLock = lock; }
    bool IsChatWheelOpen() const { return !chatInputLock.Expired(); }
    void OpenPauseMenu(int32_t padIndex);
    void ClearInput() { input.Clear(); }
    // The ragdoll takes over from the walking capsule, and gives it back.
    void StartRagdoll();
    void StopRagdoll();
    // The throw speed of a blow of that force: max(ln(force) x 8, 0).
    static float ThrowSpeed(float force);
    // Bits of lastReaction: what the last OnDamageReaction did.
    enum Reaction : uint32_t {
        kReactedFlinch = 0x01,
        kReactedKnockedDown = 0x02,
        kReactedDied = 0x04,
        kReactedThrown = 0x08,
        kReactedPushed = 0x10,
    };
    uint32_t lastReaction = 0;
    // Gives the ally half of this human's durability and raises it.
    void Rescue(GameObjectBase* ally);
    // Online: tells the peers that this human rescued the ally, with its
    // durability before the transfer (event kRescueEventCode).
    void SendRescueEvent(GameObjectBase& ally, float durabilityBefore);
    // The human's events on a copy (weapon 0, jump 2, ride 3 to 5, rescue
    // 6, hit effect 7, reaction 8); other codes go on to the base with the
    // stream back at the code. Broken payloads change nothing (traced).
    void ReceiveEvent(tpk::SerialStream& stream) override;
    // The rescue event's payload after its code.
    void ReceiveRescueEvent(tpk::SerialStream& stream);
    // A note from the controlling peer: kind 0 durability (float value, then
    // integer direction: 0 may only lower, 1 only raise), kind 1 encounter.
    // A cut-short or unknown note changes nothing (traced).
    void ReceiveNoteEvent(tpk::SerialStream& stream) override;
    static constexpr int32_t kRescueEventCode = 6;
    // Rescues this human has made, sent with each rescue event.
    int32_t rescueSequence = 0;
    static constexpr float kRescueReachSquared = 9.0f;
    static constexpr float kLiftOffSquared = 900.0f;  // a pull faster than 30 per second
    static constexpr const char16_t* kNeckBodyName = u"kubi";
    // The speed a released body leaves the captor at most: 25 for a player, else 30.
    float ReleaseSpeedLimit() const;

    // Player input: move (actions 0/1 or keys 9-12) and aim (right stick or
    // mouse actions 6/7). With carry the mouse aim drains through aimRemainder.
    tpk::mt::Vector GetMoveInput() const;
    tpk::mt::Vector GetAimInput(bool carry);
    void ReadPlayerInput(const xgs::ControllerManager::PlayerInput& record, float aimSpeed);
    void UpdateMoveVelocity();

    // Direction code of the motion: the smoothed world velocity in the
    // facing frame; 1 forward, 2 back, 3 left, 4 right, with the yaw
    // remainder; (1, 0) without adjust nodes.
    int32_t ClassifyVelocityDirection(float* remainder) const;
    // The same for any vector in the human's frame.
    int32_t ClassifyDirection(const tpk::mt::Vector& local, float* remainder) const;
    bool IsMoving() const { return LocalSpeedSquared() > kMovingSquared; }
    bool IsAirborne() const { return airborneSteps >= kAirborneSteps; }
    float LocalSpeedSquared() const;
    // Plays an animation index on the main layer without restart; -1 keeps the clip.
    void PlayMain(int32_t index);
    void SetMainSpeed(float speed);
    bool IsMainFinished() const;
    // The frame skip's divisor: a visible model by its squared camera
    // distance (below 900: 1, 3600: 4, 14400: 8, else 16); an unseen one 16.
    static int32_t FrameSkipDivisor(bool visible, float distanceSquared);
    // Whether the agent runs that state.
    bool IsInState(StateMachineTable::Agent<HumanBase>::Method state) const { return agent.IsRunning(state); }
    int32_t ActionIndexOf(StateMachineTable::Agent<HumanBase>::Method state) const {
        const uint8_t index = agent.IndexOfFunction(state);
        return index == StateMachineTable::kNoAction ? -1 : index;
    }
    void ChangeAction(StateMachineTable::Agent<HumanBase>::Method state, void* argument = nullptr) {
        agent.ChangeAction(state, argument);
    }

    AnimationModel& Model() { return model; }
    uint32_t GetSerial() const { return serial; }
    const std::vector<tpk::ut::WeakPtr<xgs::game::SceneObject>>& GetDeliveredVehicles() const {
        return m_deliveredVehicles;
    }

    // The process-wide serial counter of humans (for the frame skip).
    static uint32_t s_serialCounter;

    // ---- Fields the derived classes and other subsystems use ----
    uint32_t poseFlags = 0;
    tpk::mt::Matrix body = tpk::mt::kIdentityMatrix;
    int32_t humanType = 0;
    xgs::havok::CharacterControl_Walk walk;
    AnimationModel model;
    HumanInput input;
    RagdollController ragdoll;
    // The running number of this human's physics parts (its ragdoll bodies
    // and their hit volume).
    int32_t partNumbers = 0;
    RagdollDefaultContactCallback ragdollContact;
    NodeTargetList nodeTargets;
    MoveBounds moveBounds;
    tpk::mt::Vector pullVelocity{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t neckBody = -1;
    int32_t invulnerable = 0;
    bool friendlyHitReset = false;
    StateMachineTable stateRecord;
    StateMachineTable::Agent<HumanBase> agent;
    bool ragdollActive = false;
    bool guardedHit = false;
    bool nearFallenAlly = false;
    bool vehicleEnterable = false;
    bool followerGauge = false;
    // Non-zero while the soldier is in a pinch; the ally name plates blink
    // on it. Nothing sets it yet.
    int32_t pinch = 0;
    bool waterReported = false;
    bool waterReportedBefore = false;
    float waterSurface = 0.0f;
    float getUpMotionLimit = 50.0f;
    int32_t standTurn = 0;
    bool running = false;
    audio::SePresetList voices;
    int32_t hitReactionCooldown = 0;
    int32_t keptRagdollMode = 2;
    float moveSpeedFactor = 0.1f;
    float jumpSpeed = 7.1999993f;
    tpk::mt::Vector rawStick{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector localTargetVelocity{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector knockBackVelocity{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector worldTargetVelocity{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector smoothedVelocity{0.0f, 0.0f, 0.0f, 1.0f};
    float velocitySmoothing = 0.1f;
    tpk::mt::Vector aimAngles{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector smoothedAim{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector aimLimits{-1.0f, -1.0f, -1.0f, 1.0f};  // a negative limit is off
    float aimSmoothing = 0.3f;
    int32_t airborneSteps = 0;
    float aimAngleOffset = 0.0f;
    float speedMultiplier = 1.0f;
    float aimSpeedLimit = 1.0f;
    tpm::InstanceNode* moveNode = nullptr;
    tpm::InstanceNode* wakeupNode = nullptr;
    bool jumpRequested = false;
    float jumpRequestSpeed = 0.0f;
    // While the doll lies, the wake-up body is kept from passing through
    // the map: a ray from its last place to its new one, 0.1 off a wall.
    BodySweepGuard wakeupRay;
    int32_t wakeupBody = -1;
    HumanTurnRecord turn;
    int32_t mainLayer = -1;
    int32_t variableIndex[7] = {-1, -1, -1, -1, -1, -1, -1};
    float walkAnimationSpeed = 0.0f;
    float runAnimationSpeed = 0.0f;
    float walkRunBorder = 0.0f;
    float standTurnLimitL = 0.0f;
    float standTurnLimitR = 0.0f;
    int32_t baseAnimations[kBaseAnimationCount];
    int32_t plainAnimations[kPlainAnimationCount];
    // The ride: the vehicle, its seat and a liveness handle of it (the
    // pointers are read only while the handle locks).
    VehicleBase* ridden = nullptr;
    VehicleSeat* seat = nullptr;
    tpk::ut::WeakPtr<xgs::game::SceneObject> vehicleHandle;
    audio::SePresetList seList;
    bool appealLayerActive = false;
    // The appeal file being read, its bytes once read (the driver prepares
    // them in place) and the driver playing them while in Appeal.
    game::util::AsyncFile::Record* appealLoading = nullptr;
    std::u16string appealPath;
    std::vector<uint8_t> appealClip;
    std::vector<uint8_t> appealBundle;
    std::unique_ptr<game::util::AnimationController> appealDriver;
    // Steps in Appeal after which aim and body facing are held.
    static constexpr int32_t kAppealSettleSteps = 60;
    tpk::ut::WeakPtr<int32_t> chatInputLock;  // the open chat wheel's lock
    tpk::mt::Vector aimRemainder{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t serializeCalls = 0;
    float viewScale = 1.0f;
    int32_t waterMode = 1;  // 1 dry, 2 in water (for the model's sounds)
    // The steps that chose animate-now last (for tests and the HUD's debug view).
    bool posedThisStep = false;

protected:
    void RegisterActions();
    void ReleaseAppealLoad();
    // The appeal driver's pose over the main layer's, while in Appeal.
    void AppealPoseStep();
    void BindAnimationModel(const tpk::TpoDocument& document);
    // The main layer's variable, or null when the model lacks it.
    xgl::anm::CASController::Variable* Variable(int32_t which);
    float ReadVariable(int32_t which);
    void WriteVariable(int32_t which, float value);
    // Plays the jump clip of the group at `standing` for the direction of
    // the local target velocity (the standing clip below the jump
    // threshold) at speed 1; the direction code, 0 when standing.
    int32_t PlayJumpAnimation(int32_t standing, float* remainder);
    // The jump states' enter phase; true for the step phase.
    bool EnterAirborneState(int32_t phase);

    // A blow of a player's friend knocks down only on the hardest levels.
    bool KnockDownAllowed(const DamageInfo& damage) const;
    void HitEffects(const DamageInfo& damage);
    void ThrowRagdoll(const DamageInfo& damage);
    // Every body's filter: selfIgnoring puts all on one subsystem that
    // ignores itself; else each ignores only its parent.
    void SetRagdollFilters(bool selfIgnoring);
    void FollowRagdollWithCapsule();
    tpk::mt::Vector RagdollAnchor(float raise) const;
    void SendHudPing();
    RagdollController::Body* NeckBody();
    // Near fallen allies, and their rescue on the ride-and-rescue press.
    void RescueCheck();

private:
    class EnterVehicleEnumCallback;

    void PlayerStep(const xgs::game::UpdateContext& context);
    void IntegrateAim();
    void FollowWalkingBody(const xgs::game::UpdateContext& context);
    void WaterStep();
    void AnimationStep(const xgs::game::UpdateContext& context);
    void PoseStep();
    void ApplyWalkingVelocity();
    void Scrap(const tpk::ut::WeakPtr<xgs::game::SceneObject>& vehicle);
    void DropRide();
    // Event 4 with the ride and leave sequences as they stand.
    void SendLeaveEvent();
    void SeatedPose();
    void RiderVibration();
    bool MissingVariable(int32_t which) const;

    uint32_t serial = 0;
    std::vector<tpk::ut::WeakPtr<xgs::game::SceneObject>> m_deliveredVehicles;
    tpk::fs::FileBufferHandle m_ragdollFile;
};
