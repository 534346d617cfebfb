#pragma once
// The tracked tank that soldiers drive, on the car base (the table's
// "VehicleTank301" is the plain one): the kit supplies the chassis body, the
// road wheels with their springs and ground contacts, while the tank sets
// the chassis's velocities itself every step from two smoothed track
// commands (skid steering: the left track runs at throttle + steer, the
// right at throttle - steer). With the stick let go on the ground it holds
// (brakes) and sleeps below its stop speed; off the ground it neither
// drives nor brakes. It turns its turrets (one aim per "tank_cannon_ctrl"
// entry, a seat each), scrolls its track materials and turns its
// "tire_lock" nodes by the tracks' speeds, plays engine, track, water,
// impact and door sounds from its table ("tank_se_table" rows 0 to 12),
// destroys itself when submerged past "submerge_height" (on the peer with
// damage authority), and when destroyed lets its riders out, plays the
// wreck sequence and removes itself.
//
// Threads: main thread only, inside the scene passes (its contact sound
// procedure queues on the stepping thread). Ownership: the scene system's
// lists own it; it owns its aims, sound table, wreck tasks and contact
// procedure. Units: world units, seconds, steps of 1/60 s; the drive's
// maximum speed in units per second, its turn speed in radians per second.
#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/model/MaterialAnimation.h"
#include "game/vehicles/HavokCarBase.h"
#include "game/vehicles/SeManager.h"
#include "game/vehicles/VehicleEffectTaskManager.h"
#include "game/vehicles/VehicleSeHelper.h"
#include "game/vehicles/VehicleWeaponAim.h"
#include "game/vehicles/WheelEffectManager.h"

class VehicleTank : public HavokCarBase {
public:
    static constexpr const char16_t* kClassName = u"VehicleTank";
    static constexpr const char16_t* kKeySubmergeHeight = u"submerge_height";
    static constexpr const char16_t* kKeyControl = u"tank_ctrl";
    static constexpr const char16_t* kKeyRotSkidScale = u"tank_rot_skid_scale";
    static constexpr const char16_t* kKeyCaterpillarNode = u"vehicle_caterpillar_node";
    static constexpr const char16_t* kKeyCaterpillarAnimation = u"wheel_caterpillar_animation";
    static constexpr const char16_t* kKeyCannonControl = u"tank_cannon_ctrl";
    static constexpr const char16_t* kKeyWeaponTable = u"tank_pilot_ctrl_weapon_table";
    static constexpr const char16_t* kKeySoundTable = u"tank_se_table";
    static constexpr const char16_t* kKeyDamageScaling = u"tank_se_damage_scaling";
    static constexpr const char16_t* kKeyDeadEffect = u"vehicle_dead_effect";
    static constexpr const char16_t* kKeyWheelEffect = u"vehicle_wheel_effect";
    static constexpr const char16_t* kTrackMaterials[2] = {u"tank_catapi_l", u"tank_catapi_r"};
    static constexpr const char16_t* kScrollParameter = u"scroll_texture";
    static constexpr const char16_t* kSpinNodeMark = u"tire_lock";

    enum SeRow : int32_t {
        kSeEngineIdle = 0,
        kSeEngineDrive = 1,
        kSeTrack = 2,
    };
    using enum vehicle_se::Row;
    // The secondary turrets' motor loops (a handle each) and their stop: 15, 16.
    static constexpr int32_t kSeSecondaryMotor = 15;
    static constexpr int32_t kIdleFadeFrames = 180;
    static constexpr float kEngineFall = 0.03f;
    static constexpr float kTrackFall = 0.1f;
    static constexpr float kEngineCurveX = 0.25f;
    static constexpr float kEngineCurveY = 0.5f;
    static constexpr float kSlidingScale = 6.6666598f;
    static constexpr float kRotSkidFactor = 59.999996f;
    static constexpr float kEpsilon = 1.1920929e-7f;
    static constexpr int32_t kStandbySeconds = 5;
    // The crush modes handed to the contact damage: 1 breaks the map
    // objects of the kinds it lists, 2 every map object.
    static constexpr int32_t kCrushListed = 1;
    static constexpr int32_t kCrushAll = 2;

    // The six drive values of the set-up's [1] and the three of "tank_ctrl".
    struct DriveParams {
        float friction = 1.0f;
        float maxSpeed = 10.0f;      // units per second
        float traction = 0.1f;       // share of the gap closed a step, at full contact
        float maxTurnSpeed = 1.0f;   // radians per second
        float turnTraction = 0.1f;
        float leanFactor = 0.0f;
        float holdBase = 0.0f;
        float stopSpeed = 0.1f;      // units per second
        float inputSmoothing = 0.1f;
    };
    // What one drive step reads: the stick, the ground contact and the chassis.
    struct DriveInput {
        float steer = 0.0f;     // -1 left .. 1 right
        float throttle = 0.0f;  // -1 back .. 1 ahead
        float contact = 0.0f;   // share of the wheels on the ground, 0..1
        tpk::mt::Vector velocity{0.0f, 0.0f, 0.0f, 0.0f};
        tpk::mt::Vector angular{0.0f, 0.0f, 0.0f, 0.0f};
        tpk::mt::Vector groundNormal{0.0f, 1.0f, 0.0f, 0.0f};
        tpk::mt::Vector right{1.0f, 0.0f, 0.0f, 0.0f};  // the chassis's X axis
        tpk::mt::Vector up{0.0f, 1.0f, 0.0f, 0.0f};
        tpk::mt::Vector forward{0.0f, 0.0f, 1.0f, 0.0f};
        bool bodyActive = true;
        float turnSlidingScale = 1.0f;
    };
    // The tracks' commands (kept between steps) and the step's result.
    struct DriveState {
        float left = 0.0f;
        float right = 0.0f;
        float hold = 0.0f;
    };
    struct DriveOutput {
        tpk::mt::Vector velocity{0.0f, 0.0f, 0.0f, 0.0f};
        tpk::mt::Vector angular{0.0f, 0.0f, 0.0f, 0.0f};
        tpk::mt::Vector sliding{0.0f, 0.0f, 0.0f, 0.0f};
        tpk::mt::Vector turnSliding{0.0f, 0.0f, 0.0f, 0.0f};
        float skid = 0.0f;
        bool holding = false;
        bool stopped = false;
        bool apply = false;  // false: the body is left to sleep
    };
    // One drive step; the commands move towards their targets first.
    static DriveOutput DriveStep(const DriveParams& p, const DriveInput& in, DriveState& state);

    // The tracks' speeds for commands L and R (shares of S, the maximum
    // speed), the turn speed T and the half width w: [0] side 0, [1] side 1,
    // each divided by S (0 for every speed when S, or a divisor, is 0).
    static void TrackSpeeds(float left, float right, float maxSpeed, float turnSpeed, float halfWidth,
                            float out[2]);
    // The per-side normaliser 1 / (wheel count / 2); 0 below two wheels.
    static float SideNormaliser(int32_t wheelCount);

    // The tracks' dust: three particles a burst behind each touching wheel
    // of a moving track, thrown back as far as the track slips.
    class WheelEffectFactory final : public WheelEffectManager::EffectFactoryInterface {
    public:
        static constexpr int32_t kCountPerEmission = 3;
        static constexpr int32_t kLifetimeBase = 75;
        static constexpr float kConeMinimum = -0.19634955f;
        static constexpr float kConeMaximum = -0.07853982f;

        WheelEffectFactory();
        // [speed factor, size factor, lifetime scale, minimum intensity],
        // each 1 when missing.
        void Setup(const tpk::TpoValue* values, const tpk::TpoValue* node,
                   const std::vector<int32_t>& wheelNodes) override;
        void Emit(const WheelEffectManager::WheelFrame& frame, const HavokCarBase& vehicle) override;

        // What one burst is: m its intensity (0: none), its speeds, sizes
        // and lifetimes, for track command s and the drive record.
        struct Burst {
            float intensity = 0.0f;
            float speedMax = 0.0f, speedMin = 0.0f;
            float sizeMax = 0.0f, sizeMin = 0.0f;
            uint32_t lifeMax = 0, lifeMin = 0;
        };
        Burst Shape(float s, float along, float skid) const;

        float speedFactor = 1.0f;
        float sizeFactor = 1.0f;
        float minimumIntensity = 1.0f;
        // The tank writes these before each update.
        float command[2] = {0.0f, 0.0f};
        tpk::mt::Vector forward{0.0f, 0.0f, 1.0f, 0.0f};
        tpk::mt::Vector slide{0.0f, 0.0f, 0.0f, 0.0f};  // sliding + turn sliding
        float skid = 0.0f;
    };

    struct InitParam : VehicleBase::InitParam {};

    explicit VehicleTank(InitParam& param, int32_t crushMode = kCrushListed);
    ~VehicleTank() override;

    void SafeUpdate() override;
    void PreUpdate(const xgs::game::UpdateContext& context) override;
    void Update(const xgs::game::UpdateContext& context) override;
    bool OnMessage(uint32_t code, void* payload) override;
    void OnDamageReaction(DamageInfo& damage) override;
    void UpdateModel() override;
    void ApplyMissionSetup(const tpk::TpoValue* setup) override;
    void OnWeaponFired(int32_t slot) override;
    void OnlineUpdate() override;
    bool OnAiActivate() override;
    void OnAiUpdate(const xgs::game::UpdateContext& context) override;

    // ---- AI (pure steps, shared with the tests) ----
    static constexpr float kReverseAngle = 0.7f * 3.14159265f;
    static constexpr float kSteerScale = -0.1f;
    static constexpr float kDriveCone = 3.14159265f / 6.0f;
    static constexpr int32_t kStuckSteps = 3600;
    static constexpr float kStuckProgress = 2.0f;
    static constexpr float kWayPointMoved = 1.0f;
    static constexpr float kAimCone = 0.1f;
    static constexpr float kAimScale = -0.01f;
    // Seat 0's move stick for a way point at `rel` in the tank's frame
    // (right, forward): turning on the spot, then driving at it, backing up
    // to one more than 0.7 pi behind.
    struct RouteSteer {
        float moveX = 0.0f;
        float moveY = 0.0f;
        bool reverse = false;
    };
    static RouteSteer SteerToWayPoint(float right, float ahead);
    // The stuck watch: a way point 2 closer or moved by more than 1 starts
    // the countdown again; true when the countdown has run out.
    struct StuckWatch {
        float best = 3.4028235e38f;
        int32_t countdown = 0;
        tpk::mt::Vector previous{0.0f, 0.0f, 0.0f, 1.0f};
    };
    static bool StepStuckWatch(StuckWatch& watch, float distance, const tpk::mt::Vector& wayPoint);
    // One step of the AI's gunnery, from the turret's errors towards the
    // target (radians, measured from the barrel: yaw about its up axis,
    // pitch up positive). The pitch error plus the offset (the aim's pitch
    // angle and the vehicle's AI pitch offset, which shifts the window the
    // AI keeps to) is the aim angle asked for; past the aim's pitch limits
    // it is cut to them and the shot is held. A lock-on weapon fires once
    // ready, limits or not; another fires when both errors are within the
    // aim cone. No fire without a ballistic solution.
    struct GunneryInput {
        float yawError = 0.0f, pitchError = 0.0f;
        bool solution = false;
        float pitchAngle = 0.0f, pitchOffset = 0.0f;
        float pitchMinimum = 0.0f, pitchMaximum = 0.0f;
        bool limited = false;  // false: a full circle or no aim, nothing to clamp
        bool lockOn = false, lockReady = false;
    };
    struct Gunnery {
        float pitchError = 0.0f;
        bool clamped = false;
        bool fire = false;
    };
    static Gunnery AimGunnery(const GunneryInput& in);
    // A lock-on weapon is ready with its locks made, or once its first lock
    // has run past a quarter of its lock time.
    static bool IsLockOnReady(const WeaponBase& weapon);

    // ---- Online ----
    // Bits of a send's flags: 1 the driver's move stick, 2 the pose, 4 the
    // velocity, 8 the route state.
    static constexpr int32_t kSendInputs = 1;
    static constexpr int32_t kSendPose = 2;
    static constexpr int32_t kSendVelocity = 4;
    static constexpr int32_t kSendRoute = 8;
    static constexpr int32_t kNoState = -1;
    static constexpr int32_t kAiAims = -2;
    static constexpr float kFollowShare = 0.08f;
    static constexpr uint32_t kInputMask = 3;
    // The period of a part whose rest count is k: 20 k + 20 below 3, else 80.
    static int32_t RestPeriod(int32_t restCount);
    // What an AI-driven tank's send n carries for its rest counts.
    static int32_t AiSendFlags(int32_t n, int32_t poseRest, int32_t velocityRest);
    // The network part: nothing when the tank is dead. Always true.
    bool Serialize(tpk::SerialStream& stream);
    // False (traced) for a cut-short or broken record.
    bool Deserialize(tpk::SerialStream& stream);
    // The game session's sync table sends and applies the records above.
    bool SerializeState(tpk::SerialStream& state) override { return Serialize(state); }
    void DeserializeState(tpk::SerialStream& state) override { (void)Deserialize(state); }
    int32_t GetSendCounter() const { return m_sendCounter; }
    int32_t GetPoseRest() const { return m_poseRest; }
    int32_t GetVelocityRest() const { return m_velocityRest; }
    const StuckWatch& GetStuckWatch() const { return m_stuck; }
    const RemoteDrive& GetRemoteDrive() const { return m_remote; }

    // Seat -> aim index, -1 when the seat is not below the aim count.
    int32_t GetSeatAim(int32_t seat) const;
    bool IsBuilt() const { return m_built; }
    bool IsWrecked() const { return m_wrecked; }
    bool IsEngineOn() const;
    const DriveParams& GetDriveParams() const { return m_drive; }
    const DriveState& GetDriveState() const { return m_state; }
    const DriveOutput& GetLastDrive() const { return m_last; }
    float GetContact(int32_t side) const { return side == 0 ? m_contact[0] : m_contact[1]; }
    // The tracks' scroll phases (0..1 fractions) and their speeds of the step.
    float GetTrackPhase(int32_t side) const { return side == 0 ? m_tracks[0].phase : m_tracks[1].phase; }
    float GetTrackSpeed(int32_t side) const { return side == 0 ? m_trackSpeed[0] : m_trackSpeed[1]; }
    const std::vector<int32_t>& GetSpinNodes() const { return m_spinNodes; }
    const WheelEffectManager& GetDust() const { return m_dust; }

    std::vector<VehicleWeaponAimAddSe> aims;
    SeManager sounds;
    VehicleEffectTaskManager wreck;
    VehicleSeHelper::ContactPlaySeProcedure contactSound;
    VehicleSeHelper::VehicleWaterSe water;
    VehicleSeHelper::ImpactScaling impactScaling;
    uint8_t waterState = 0;
    float submergeHeight = 0.0f;
    bool submergeRelative = true;
    float engineLevel = 0.0f;
    float trackLevel = 0.0f;

protected:
    virtual void UpdateDrive();
    virtual void UpdateTracksAndSound();
    // The turret motors: the main aim on row 13 and, with `secondaries`,
    // aim k on row 15, handle k - 1.
    void PlayMotorSounds(bool secondaries);
    // The turret angles of the seats (seat 0's only for an AI-driven tank).
    virtual void WriteAims(tpk::SerialStream& stream) const;
    virtual bool ReadAims(tpk::SerialStream& stream);
    // The aim's combat step for the AI: the turret onto the target, trigger
    // 2 when the aim is close.
    void AiAttack();
    void BeginWreck();
    // The wreck's tasks; true once they are done and the seats are empty.
    bool UpdateWreck(const xgs::game::UpdateContext& context);

private:
    struct TrackScroll {
        tpm::MaterialParameter parameter;
        int32_t axis = 0;
        float rate = 0.0f;
        float phase = 0.0f;
    };
    struct SpinRecord {
        float rate = 0.0f;  // turns per unit of the side's speed share
        float phase = 0.0f;
        int32_t side = 0;
        int32_t node = -1;
    };
    // The set-up node's drive values, wheel friction, track animation and
    // weapons (the base's durability factors apart).
    void ApplyTankSetup(const tpk::TpoValue* setup);
    void SetupTrackAnimation();
    void StepTrackAnimation(float halfWidth);

    DriveParams m_drive;
    DriveState m_state;
    DriveOutput m_last;
    float m_contact[2] = {0.0f, 0.0f};
    float m_sideNormaliser = 0.0f;
    float m_turnSlidingScale = 1.0f;
    float m_rotSkidScale = 1.0f;
    std::vector<float> m_baseFriction;
    TrackScroll m_tracks[2];
    float m_trackSpeed[2] = {0.0f, 0.0f};
    float m_turnSpeed = 0.0f;
    std::vector<SpinRecord> m_spin;
    std::vector<int32_t> m_trackNodes;
    std::vector<int32_t> m_spinNodes;
    std::unique_ptr<ContactCtrlContactLisner> m_contactListener;
    tpk::mt::Vector m_previous{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_hasPrevious = false;
    bool m_built = false;
    bool m_wrecked = false;
    int32_t m_crushMode = kCrushListed;
    // AI.
    WheelEffectFactory m_dustFactory;
    WheelEffectManager m_dust;
    StuckWatch m_stuck;
    bool m_targetRestricted = false;
    // Online.
    RemoteDrive m_remote;
    int32_t m_sendCounter = 0;
    tpk::mt::Vector m_refForward{0.0f, 0.0f, 1.0f, 0.0f};
    tpk::mt::Vector m_refUp{0.0f, 1.0f, 0.0f, 0.0f};
    tpk::mt::Vector m_refPosition{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_poseRest = 0;
    int32_t m_velocityRest = 0;
};

// The tank 301 of the tables: the plain tank.
class VehicleTank301 : public VehicleTank {
public:
    static constexpr const char16_t* kClassName = u"VehicleTank301";
    struct InitParam : VehicleTank::InitParam {};
    explicit VehicleTank301(InitParam& param) : VehicleTank(param, kCrushListed) {}

protected:
    void UpdateTracksAndSound() override;
};
