#pragma once
// What the small and the big dragon share: an insect that walks with the
// insect's locomotion on the ground and otherwise flies under a flight model
// of its own, and the flight actions of both (take-off, hover, gliding,
// landing on any contact, waking up on the ground after a tumble).
//
// Flight: the forward command (move.z, units per second) is followed by 3 %
// a step while gliding, the speed decays by a tenth a step otherwise; the
// second input vector's pitch, yaw and roll rates (radians per step) turn
// the flight orientation about the dragon's own axes, smoothed by 0.3 a
// step; a dragon that does not glide rights itself by a tenth a step. The
// kind steps the flight model from its Update and switches to its own
// action for each shared flight action through ChangeFlight, so that the
// shared actions keep the kind's action indices.
//
// Main thread only, inside the scene passes. World units; flight velocity
// in units per second in the dragon's own frame (x side, y up, z forward);
// seconds in the state record; steps of 1/60 s for countdowns; radians.
#include <cstdint>
#include <vector>

#include "audio_media/sound/SePreset.h"
#include "base/data/Tpo.h"
#include "base/math/Quaternion.h"
#include "base/math/Random.h"
#include "game/enemies/insects/InsectBase.h"
#include "game/objects/sync/FlightSteering.h"
#include "game/objects/sync/HitSyncBuffer.h"
#include "game/objects/sync/WalkCharacterSyncControl.h"

namespace tpk {
class SerialStream;
}

class DragonBase : public InsectBase {
public:
    struct InitParam : InsectBase::InitParam {};

    // Keys and the muzzle entry both dragons read.
    static constexpr const char16_t* kKeyBloodScale = u"dragon_BloodScale";
    static constexpr const char16_t* kKeyWakeUpNode = u"wakeup_node";
    static constexpr const char16_t* kKeySeTable = u"se_table";
    static constexpr const char16_t* kLocatorMuzzle = u"発射口";
    static constexpr float kReferenceLevel = 10.0f;
    // The AI's keys, read when the dragon is handed to the AI.
    static constexpr const char16_t* kKeyWalkSpeedBase = u"dragon_WalkSpeedBase";
    static constexpr const char16_t* kKeyWalkSpeedUp = u"dragon_WalkSpeedUp";
    static constexpr const char16_t* kKeyFlySpeedBase = u"dragon_FlySpeedBase";
    static constexpr const char16_t* kKeyFlySpeedUp = u"dragon_FlySpeedUp";
    static constexpr const char16_t* kKeyAiSetting = u"dragon_AiSetting";

    // The shared flight actions.
    enum class Flight : int32_t { kTakeOff, kHover, kGlideStart, kGlide, kGlideEnd, kLanding, kWakeUp, kCount };

    static constexpr float kGlideSpeed = 60.0f;    // units per second, straight ahead
    static constexpr float kGlideCommand = 0.1f;   // forward command that starts a glide
    // Flight model, per step.
    static constexpr float kSpeedFollow = 0.03f;
    static constexpr float kSpeedDecay = 0.9f;
    static constexpr float kRighting = 0.1f;
    static constexpr float kTiltFollow = 0.3f;
    static constexpr float kLeanFollow = 0.1f;
    // A dead dragon's fling: up to this speed in any direction, plus this lift.
    static constexpr float kFlingLift = 9.0f;
    static constexpr float kFlingSpeed = 18.0f;

    // `wingBeatClip`: the clip a glide flaps its wings with now and then.
    DragonBase(InitParam& param, const char16_t* wingBeatClip);

    // ---- Flight ----
    void StartFlying();
    // Flies off gliding along the current rotation followed by `turn`.
    void LaunchGliding(const tpk::mt::Quaternion& turn);
    bool IsFlying() const { return freeMotion != 0; }
    // A new wander target around the home point (set by a spawner's launch
    // before the encounter, by the hunt after it) within `radius`.
    virtual void PickWanderTarget(float radius) = 0;

    // ---- Members ----
    tpk::mt::Vector glideLean{0.0f, 0.0f, 0.0f, 0.0f};
    tpk::mt::Vector savedGravity{0.0f, -9.8f, 0.0f, 1.0f};
    int32_t previousFlightState = 1;
    uint8_t justLanded = 0;
    uint8_t glideStarted = 0;
    tpk::mt::Vector tiltAngles{0.0f, 0.0f, 0.0f, 0.0f};  // pitch, yaw, roll
    tpk::mt::Vector tiltTarget{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Quaternion flightOrientation;
    tpk::mt::Vector flightVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    tpk::mt::Vector worldVelocity{0.0f, 0.0f, 0.0f, 0.0f};  // the last flight step's, units per second
    int32_t wingBeatTimer = 0;
    std::vector<audio::SePreset> sounds;
    float levelBloodFactor = 1.0f;

    // ---- The AI both dragons share (units, units per second, radians per step, steps) ----
    tpk::mt::Vector home{0.0f, 0.0f, 0.0f, 1.0f};  // where it roams
    tpk::mt::Vector wanderTarget{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector wanderSubTarget{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t subTargetTimer = 0;
    uint8_t subTargetAhead = 0;
    float walkSpeed = 0.0f, flySpeed = 0.0f;
    float cruiseTurnLimit = 0.5f, attackTurnLimit = 0.5f;
    float engageDistance = 100.0f;
    int32_t aiSetting = 0;
    int32_t groundTimer = 0;
    float cooldownFactor = 1.5f;
    int32_t attackCooldown = 0;
    uint8_t wanderAhead = 0;
    float groundStopDistance = 0.0f;

    // ---- Online: what both dragons keep of their peers' state ----
    static constexpr int32_t kHitNoteSteps = 15;
    static constexpr float kFlightArrival = 0.5f;
    // A copy turns its flight orientation this share a step toward the owner's.
    static constexpr float kAttitudeBlend = 0.1f;
    struct DragonSync {
        net::HitSyncBuffer hits;
        float hitRange = 1.0f;        // the model's bounding radius
        int32_t hitCountdown = 0;
        FlightSteering steering;      // the flight sync: the received point, moved on by the velocity
        uint8_t flightActive = 0;
        net::RotationSync rotation;   // the whole orientation
        uint8_t attitudeStale = 1;
        float receivedSpeed = 0.0f;   // forward flight speed
        net::WalkCharacterSyncControl walker;
        uint8_t wasFlying = 0;
    } sync;

protected:
    // The level's part both dragons share: the level blood factor and the
    // maximum and current durability by the game data's factors, from the
    // level held above 0 (traced as `who` when it was not), which it answers.
    float ApplyLevel(float level, const char* who);
    // The kind enters its own action for `which`.
    virtual void ChangeFlight(Flight which) = 0;
    // Hooks of the kinds: the glide's start and end, a landing's start.
    virtual void OnGlideEntered() {}
    virtual void OnGlideLeft() {}
    virtual void OnLandingEntered() {}

    // Runs the shared flight action `which` in `phase`.
    void FlightAction(Flight which, int32_t phase);
    // One step of the flight model (the kind calls it while flying).
    void FlightStep();
    // Sets the just-landed flag for the step in which the flight state fell to 0.
    void TrackLanding();
    void Land();
    // Looks `count` clips up by name on the main layer (-1 for a missing one).
    void FindClips(const char16_t* const* names, int32_t count, int32_t* out);
    // Looks the shared clips and the glide variables up on the main layer.
    void FindFlightClips();
    // Plays main-layer animation `index`; -1 plays nothing and ends the action.
    void PlayIndex(int32_t index, float speed = 1.0f, uint32_t flags = 0);
    // Plays a main-layer animation looked up by name when played; a missing
    // one is traced by the controller and ends the action at once.
    void PlayByName(const char16_t* name);
    bool Done() const { return playedMissing || AtClipEnd(); }
    bool Touched() const { return Cling().contactLastStep != 0; }
    void SetBodyVelocity(const tpk::mt::Vector& velocity);
    tpk::mt::Vector BodyVelocity() const;
    // A tumble: the bodies of the named nodes go limp (once), keeping the
    // flying body's velocity, which leaves the world; `clip` plays.
    void BeginTumble(int32_t clip, const char16_t* const* nodes, int32_t count);
    // A tumble's step: the body follows the wake-up node; once the tumble's
    // clip ended `downClip` plays.
    void TumbleStep(int32_t downClip);
    // A death's fall: the whole ragdoll goes limp, flung by a random velocity
    // (plus the flying body's with `addBodyVelocity`) with a small random
    // spin, and `clip` plays.
    void FlingDead(bool addBodyVelocity, int32_t clip);
    // The sound set's entry at a position; silent past its end.
    const audio::SePreset& Se(int32_t position) const;
    void PlaySe(int32_t position, const tpk::mt::Vector& at) { PlayAt(Se(position), at); }
    // Reads up to `count` presets of the "se_table" array.
    void LoadSounds(const tpk::TpoValue* table, int32_t count);
    // The main layer's speed.
    void SetLayerSpeed(float speed);

    // ---- Online helpers ----
    // At construction in an online game: bounding radius, flight sync
    // (active while flying, arrived, no catch-up limit), walker start.
    void InitDragonSync();
    // Flight attitude (orientation, forward speed) and position parts.
    bool WriteAttitude(tpk::SerialStream& stream);
    bool WritePositionPart(tpk::SerialStream& stream);
    // Read into the flight sync when `apply`; false (nothing taken, traced
    // for `who`) for a broken or non-finite part.
    bool ReadAttitude(tpk::SerialStream& stream, bool apply, const char* who);
    bool ReadPositionPart(tpk::SerialStream& stream, bool apply, const char* who);
    // The hit note's countdown, started by the first recorded hit: true on
    // the step the note is due (the caller sends it; the hits are cleared).
    bool HitNoteDue();
    // A hit kept for the peers' blood (online, not forced).
    void RecordHitForSync(const DamageInfo& damage, int32_t part);
    // A flying copy: the flight sync's catch-up limit, the attitude blended
    // toward the owner's, the owner's motion shown.
    void FollowFlight(float catchUpLimit);
    // The flying body's velocity with a copy's correction toward its owner.
    tpk::mt::Vector FlightFollowVelocity(const tpk::mt::Vector& v);
    // An AI generator state as an int item (a 64-bit one when it needs it).
    static bool WriteAiState(tpk::SerialStream& stream, uint64_t state);
    // Sends a note that is its code alone.
    void SendCodeNote(int32_t code, bool reliable);
    // The owner's walker marked a snap to send at once.
    bool WalkerSnapDue() const;
    // A record's flag byte: -1 (traced for `who`) when broken or past `most`.
    static int32_t ReadSyncFlags(tpk::SerialStream& stream, int32_t most, const char* who);
    // The periodic record's flag byte and the parts it names: false (nothing
    // written) when nothing is due on an empty stream, or the stream failed.
    bool WriteDueRecord(tpk::SerialStream& stream, int32_t parts);
    // A living copy reads a periodic record (flags up to `most`); false for a
    // broken one. An owner or a dead copy takes none.
    bool ReadDueRecord(tpk::SerialStream& stream, int32_t most, const char* who);
    // Each dragon's record parts; a read takes nothing from a broken record.
    virtual void WriteSyncRecord(tpk::SerialStream& stream, int32_t parts) = 0;
    virtual bool ReadSyncRecord(tpk::SerialStream& stream, int32_t parts) = 0;
    // An event's code when it is one of the dragon's (first to last);
    // otherwise false: a broken event is traced, another object event goes
    // to GameObjectBase from its start.
    bool ReadNoteCode(tpk::SerialStream& stream, int64_t first, int64_t last, int64_t& code, const char* who);

    // ---- AI helpers ----
    // A number of the AI's keys; 0 (traced for `who`) when missing.
    float AiKey(const char16_t* key, const char* who);
    // The walk and fly speeds, the turn limits and the AI setting from the
    // "dragon_" keys for the level ratio a (level / 10).
    void ReadAiSpeeds(float a, const char* who);
    // The wander target's latch: while latched, a target that fell behind
    // is replaced (radius `radius`) and the latch cleared (true); unlatched,
    // it latches once the target is ahead.
    bool StepWanderLatch(float radius);
    // Flight steering towards `point` (wandering: the sub-target drawn on
    // the way to it): forward command `speed`, pitch rate limited with the
    // yaw term to `turnLimit`, rates scaled by `rateScale`. On the ground it
    // only asks to take off.
    void SteerFlight(const tpk::mt::Vector& point, float speed, float turnLimit, bool wander, float rateScale);
    // Ground steering; true once within `stopDistance`. `flatApproach`: the
    // forward command is min(D x speed, speed) instead of slowing over the
    // last tenth of the way to the stop distance.
    bool SteerWalk(const tpk::mt::Vector& point, float speed, float turnGain, float stopDistance, bool flatApproach);
    bool TargetWithin(float distance) const;
    static tpk::mt::Vector AimPoint(GameObjectBase* target) { return target->GetReferencePoint(); }
    // The position and orientation flight steering starts from: a live
    // copy that follows its owner's flight steers from the owner's
    // predicted point and orientation.
    void SteeringBasis(tpk::mt::Vector& at, tpk::mt::Quaternion& orientation) const;
    // A new wander sub-target was drawn (the owner tells its copies).
    virtual void OnSubTargetDrawn() {}
    // The dragon has just taken off (the owner tells its copies).
    virtual void OnStartedFlying() {}
    // The owner's sync step after the clinging step: the walker sync on
    // while `walkable` on the ground (its state recorded every step), the
    // flight sync on while flying and `flies`.
    void OwnerPostStep(bool walkable, bool flies);
    // A copy on the ground follows the walker sync at `step` per step (at
    // least `least` while it is still coming down from a flight).
    void FollowGround(float step, float least);
    uint64_t NextAiRandom() { return tpk::mt::RandomStep(seed2); }
    int32_t AiInt(int32_t n) { return tpk::mt::RandomIntOf(NextAiRandom(), 0, n); }
    float AiUnit() { return tpk::mt::RandomUnitOf(NextAiRandom()); }
    uint64_t NextObjectRandom() { return tpk::mt::RandomStep(seed1); }
    int32_t ObjectInt(int32_t n) { return tpk::mt::RandomIntOf(NextObjectRandom(), 0, n); }
    float ObjectUnit() { return tpk::mt::RandomUnitOf(NextObjectRandom()); }

    // The glide's clip speed per unit of flight speed / 60.
    float glideLayerSpeed = 1.0f;
    tpk::TpoDocument m_document;

private:
    enum FlightClip { kFlyBegin, kFly, kGlideStartClip, kGlideClip, kWingBeat, kGlideEndClip, kLandingClip,
                      kWakeUpClip, kFlightClipCount };
    void UpdateGlideVariables();
    void WakeUpEntered();

    const char16_t* m_wingBeatClip;
    int32_t m_flightClip[kFlightClipCount] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int32_t m_glideVariable[2] = {-1, -1};
    bool playedMissing = false;
};
