#pragma once
// The Daze Vaver: the soldier that flies. Holding jump while airborne
// switches it into Fly, whose thrust draws on the energy reserve that its
// weapons share; a request that outruns the reserve overheats it (the
// emergency) and it can neither fly nor fire from energy until the reserve
// has refilled. Thrown as a ragdoll it may spend 15 energy on a recovery
// flight. The wing unit on its back (two jets, a charge core, streamers and
// hair) opens, steers and glows with the flight state through its own four
// wing states on the "flying_unit" layer. Created by the class name
// "PaleWing"; soldier class 1.
//
// Energy: thrust costs 0.25 a step against a refill of 0.1; an ignition
// drains at least 45 steps, a renewed thrust at least 20; the emergency
// refills 0.2 a step and ends on the step that finds the reserve full.
//
// Online, the controlling peer sends event 16 (the AI's re-rolled flight
// margin), 17 (the recovery flight's start) and 18 (the thrust and emergency
// bits, when they change); a remote copy thrusts while its owner does.
//
// Main thread, inside the scene passes; owned by the scene's lists like
// every soldier. The effects ride on the soldier and end with it. Speeds in
// units per second, times in steps of 1/60 s unless named seconds.
#include <cstdint>
#include <vector>

#include "animation_physics/physics/CreatureRoutines.h"
#include "game/soldiers/SoldierBase.h"

class Booster;
class PaleWingCharge;
class PaleWingHair;
class PaleWingStreamer;

class PaleWing : public SoldierBase {
public:
    static constexpr const char16_t* kKeyBoosterCore = u"pale_wing_booster_core";
    static constexpr const char16_t* kKeyStreamerSetting = u"pale_wing_streamer_setting";
    static constexpr const char16_t* kKeyHairSetting = u"pale_wing_hair_setting";
    static constexpr const char16_t* kBoosterCenterNode = u"booster_center";
    static constexpr const char16_t* kAngleLimitLocator = u"booster_angle_limit";
    static constexpr const char16_t* kBoosterLocators[2] = {u"booster_l", u"booster_r"};
    static constexpr const char16_t* kWingLayer = u"flying_unit";
    static constexpr const char16_t* kRecoveryAnimation = u"down_recovery";
    static constexpr const char16_t* kFlySpeedVariable = u"v_fly_speed";
    static constexpr const char16_t* kFlyDirectionVariable = u"v_fly_direction";
    static constexpr const char16_t* kFlyPostureVariable = u"v_fly_move_posture";
    // The wing states' clips on the "flying_unit" layer.
    static constexpr const char16_t* kWingClips[4] = {u"close", u"open", u"emergency_open", u"emergency_close"};
    // Sound presets.
    static constexpr const char16_t* kVernierSound = u"ヴェイバーウィングバーニア";
    static constexpr const char16_t* kHeatSound = u"ヴェイバーウィングヒート";
    static constexpr const char16_t* kAlertSound = u"ヴェイバーウィングヒートアラート";
    static constexpr const char16_t* kRefilledSound = u"ヴェイバーチャージ完了";
    // The streamer block's values.
    static constexpr const char16_t* kStreamerWidth = u"width";
    static constexpr const char16_t* kStreamerBorder = u"border";
    static constexpr const char16_t* kStreamerFade = u"fade";

    // Flight tunables: move speed factor and velocity smoothing, on the
    // ground and in flight.
    static constexpr float kGroundMoveFactor = 0.07f;
    static constexpr float kGroundSmoothing = 0.05f;
    static constexpr float kFlightMoveFactor = 0.4f;
    static constexpr float kFlightSmoothing = 0.01f;
    static constexpr float kJumpSpeed = 3.5999997f;

    // Energy.
    static constexpr float kThrustCost = 0.25f;
    static constexpr float kRefill = 0.1f;
    static constexpr float kEmergencyRefill = 0.2f;
    static constexpr int32_t kIgnitionSteps = 45;
    static constexpr int32_t kRenewedThrustSteps = 20;
    static constexpr float kRecoveryCost = 15.0f;
    static constexpr int32_t kRecoveryAfterSteps = 60;  // ragdoll steps before a recovery may start
    static constexpr int32_t kRecoveryThrustAfter = 30;
    static constexpr float kThrustDecay = 0.99f;
    static constexpr float kThrustLift = 0.42f;
    static constexpr float kRecoveryDecay = 0.95f;
    static constexpr float kRecoveryLift = 1.1999999f;
    static constexpr int32_t kEmergencyAlertPeriod = 16;
    static constexpr int32_t kLowAlertPeriod = 32;
    static constexpr float kLowEnergyShare = 0.25f;
    static constexpr float kVernierFade = 0.0666667f;  // seconds
    static constexpr float kVernierStep = 0.02f;
    static constexpr float kVernierMin = 0.5f;

    // Wing unit.
    static constexpr float kOpenStep = 0.1f;
    static constexpr float kWingFollow = 0.05f;
    static constexpr float kWingLift = 4.0f;
    static constexpr float kIdlePower = 0.3f;

    // Posture pendulum.
    static constexpr float kPendulumLength = 0.5f;
    static constexpr float kPendulumDamping = 0.95f;
    static constexpr float kPendulumGravity = -0.02f;
    static constexpr float kPendulumLag = 0.5f / 600.0f;
    static constexpr float kPostureFollow = 0.05f;

    // The AI's flight.
    static constexpr float kAiGoalDistanceSquared = 100.0f;
    static constexpr int32_t kAiFlySteps = 15;
    static constexpr float kAiRouteMargin = 20.0f;

    // Events after the soldier's.
    static constexpr int32_t kAiFlightEvent = 16;
    static constexpr int32_t kRecoveryEvent = 17;
    static constexpr int32_t kFlightStateEvent = 18;
    static constexpr uint8_t kStateEmergency = 0x1;
    static constexpr uint8_t kStateThrusting = 0x2;

    struct BoosterRecord {
        tpm::ModelLocator locator;
        tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
        Booster* booster = nullptr;
    };
    struct StreamerRecord {
        tpm::ModelLocator locator;
        PaleWingStreamer* streamer = nullptr;
    };
    struct HairRecord {
        tpm::ModelLocator locator;
        PaleWingHair* hair = nullptr;
    };

    // The back-mounted unit: its flight flags, the steered node and the
    // unit's own state table.
    struct WingUnit {
        bool active = false;
        bool thrusting = false;
        bool ignition = false;
        tpm::InstanceNode* centre = nullptr;
        tpk::mt::Vector direction{0.0f, -1.0f, 0.0f, 0.0f};
        tpk::mt::Vector smoothedDirection{0.0f, -1.0f, 0.0f, 0.0f};
        float open = 0.0f;
        StateMachineTable table;
        StateMachineTable::Agent<PaleWing> agent;
    };

    explicit PaleWing(xgs::game::SceneObject::InitParamBase& param);
    ~PaleWing() override;

    // ---- Slots ----
    void Update(const xgs::game::UpdateContext& context) override;
    bool OnAiActivate() override;
    // The energy rule with overheating: nothing in emergency; a request that
    // outruns the reserve empties it and starts the emergency.
    float TakeReserve(float amount) override;
    void OnBaseAnimationSet(const char16_t* prefix) override;
    void ApplyRemoteInput() override;
    bool IsActionInterruptible(int32_t actionIndex) override;
    void Jump(int32_t phase, void* a, void* b) override;
    void Fall(int32_t phase, void* a, void* b) override;
    void Swim(int32_t phase, void* a, void* b) override;
    void Ragdoll(int32_t phase, void* a, void* b) override;
    SoldierClassId GetSoldierClass() const override { return kSoldierPaleWing; }
    void AiWait(int32_t phase, void* a, void* b) override;
    void AiFollow(int32_t phase, void* a, void* b) override;
    void AiAttack(int32_t phase, void* a, void* b) override;
    // Events 16 to 18; any other code goes to SoldierBase with the stream
    // back at the code. A broken event changes nothing (traced).
    void ReceiveEvent(tpk::SerialStream& stream) override;

    // ---- Flight ----
    // One step of thrust (refused in emergency).
    void StartThrust();
    void StopThrust();
    void Fly(int32_t phase, void* a, void* b);
    void RecoveryFlight(int32_t phase, void* a, void* b);
    // Before the AI state's own step: holds jump while the goal lies far and
    // high, re-rolls the height margin, and waits less near the target.
    void AiFlightStep(bool attacking);
    bool IsEmergency() const { return reserveEmergency != 0; }

    // ---- Wing unit ----
    void UpdateWingUnit(const xgs::game::UpdateContext& context);
    void WingClose(int32_t phase, void* a, void* b);
    void WingOpen(int32_t phase, void* a, void* b);
    void WingEmergencyOpen(int32_t phase, void* a, void* b);
    void WingEmergencyClose(int32_t phase, void* a, void* b);

    // ---- Fields ----
    WingUnit wing;
    BoosterRecord boosters[2];
    std::vector<StreamerRecord> streamers;
    std::vector<HairRecord> hair;
    tpm::ModelLocator coreLocator;
    PaleWingCharge* charge = nullptr;
    tpm::ModelLocator angleLimit;
    int32_t thrustCounter = 0;
    int32_t wingLayer = -1;
    int32_t flySpeedVariable = -1;
    int32_t flyDirectionVariable = -1;
    int32_t flyPostureVariable = -1;
    int32_t flyAnimation = -1;
    int32_t recoveryAnimation = -1;
    audio::SePreset vernierSound, heatSound, alertSound, refilledSound;
    xgl::anm::SoundPlaybackHandle vernierPlayback, heatPlayback, alertPlayback, refilledPlayback;
    float vernierVolume = 1.0f;
    int32_t stepCounter = 0;
    float aiHeightMargin = 0.0f;
    int32_t aiRerollTimer = 0;
    int32_t aiFlyTimer = 0;
    bool flyingMode = false;
    float groundMoveFactor = kGroundMoveFactor;
    float groundSmoothing = kGroundSmoothing;
    float flightMoveFactor = kFlightMoveFactor;
    float flightSmoothing = kFlightSmoothing;
    FlightMotion pendulum;
    tpk::mt::Vector postureVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    tpk::mt::Vector previousSmoothedVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    StateMachineTable::Agent<PaleWing> classAgent;
    bool receivedEmergency = false;
    bool receivedThrusting = false;

private:
    void InitWingUnit();
    void InitBoosters();
    void InitCharge(const tpk::TpoDocument& document);
    void InitStreamers(const tpk::TpoDocument& document);
    void InitHair(const tpk::TpoDocument& document);
    // The character body's linear velocity; zero when it has none or any
    // component is not a number.
    tpk::mt::Vector BodyVelocity() const;
    void PendulumStep();
    void EnergyStep();
    void PostureVariables();
    void AlertStep();
    void MovePlaybacks();
    void SteerCentreNode();
    void PlayWingClip(int32_t which);
    // Plays a preset at the soldier into the handle (nothing without a cue).
    void PlayAtSoldier(const audio::SePreset& preset, xgl::anm::SoundPlaybackHandle& handle);
    static void FadeAndRelease(xgl::anm::SoundPlaybackHandle& handle);
    void SetVariable(int32_t index, float value);
    // The recovery's kinematics from the ragdoll's mean velocity.
    void StartRecoveryMotion(const tpk::mt::Vector& v);
    void SendFlightState();
    void SendAiFlightEvent();

    int32_t m_wingClips[4] = {-1, -1, -1, -1};
};
