#pragma once
// The wheeled car on the car base, the base of the bike and the armoured
// car (no table row of its own). The driver seat's move stick becomes the
// kit's driver input: the steering follows the stick at a limited rate,
// pushing ahead accelerates, pulling back brakes while the car rolls faster
// than 1 unit a second and reverses below that, a coasting car brakes by
// itself (more at low speed, but below the wheels' blocking point while it
// moves) and is stopped dead once every wheel stands blocked on the ground,
// and buttons 0 and 1 pull the handbrake, which swaps the wheels' friction
// for "car_brake" [0] and back. It plays its engine, idle, skid, impact,
// door and water sounds from "car_se_table", throws dust behind its wheels
// by their speed and skid, destroys itself when its chassis sinks below the
// water (on the peer with damage authority), and once destroyed lets the
// kit go, falls loose as a ragdoll, runs its wreck sequence (a burst,
// flames, a burst that turns parts loose, a pause) and removes itself when
// that is over and nobody is aboard.
//
// Threads: main thread only, inside the scene passes; its contact listeners
// and contact sound procedure are called from the physics step (they queue
// under their own locks). Ownership: the scene system's lists own it; it
// owns its sound table, wreck tasks, wheel-effect factory, contact
// listeners and procedures. Units: world units, seconds, steps of 1/60 s;
// speeds in units per second; the speed ratio is km/h / 100 (units taken
// as metres).
#include <cstdint>
#include <memory>
#include <vector>

#include "animation_physics/ragdoll/RagdollContactSound.h"
#include "base/math/Quaternion.h"
#include "game/vehicles/HavokCarBase.h"
#include "game/vehicles/SeManager.h"
#include "game/vehicles/VehicleEffectTaskManager.h"
#include "game/vehicles/VehicleSeHelper.h"
#include "game/vehicles/WheelEffectManager.h"

class VehicleCarDefault : public HavokCarBase {
public:
    static constexpr const char16_t* kClassName = u"VehicleCarDefault";
    static constexpr const char16_t* kKeySubmergeHeight = u"submerge_height";
    static constexpr const char16_t* kKeyBrake = u"car_brake";
    static constexpr const char16_t* kKeySteeringSpeed = u"steering_speed";
    static constexpr const char16_t* kKeySoundTable = u"car_se_table";
    static constexpr const char16_t* kKeySkidLerp = u"skid_se_lerp";
    static constexpr const char16_t* kKeySkidMinVolume = u"skid_se_min_volume";
    static constexpr const char16_t* kKeyDrivingVolume = u"driving_se_volume";
    static constexpr const char16_t* kKeyDeadEffect = u"vehicle_dead_effect";
    static constexpr const char16_t* kKeyWheelEffect = u"vehicle_wheel_effect";
    static constexpr const char16_t* kKeyMapObjectDestruction = u"car_map_object_destruction";
    static constexpr const char16_t* kKeyRagdollContact = u"ragdoll_contact";

    // Rows of the sound table.
    enum SeRow : int32_t {
        kSeIdle = 0,
        kSeEngine = 1,
        kSeSkid = 2,
    };
    using enum vehicle_se::Row;

    static constexpr float kDefaultSteeringSpeed = 0.01f;
    static constexpr float kDefaultSkidLerp = 0.05f;
    static constexpr float kDefaultSkidMinVolume = 0.5f;
    static constexpr float kDefaultDrivingCurve[2] = {0.5f, 0.9f};
    static constexpr float kEngineLevelFall = 0.1f;
    static constexpr float kWaterLevelFall = 0.05f;
    static constexpr float kWaterCurve[2] = {0.2f, 0.52f};
    static constexpr float kStandbySeconds = 5.0f;
    // Below this speed, with every wheel blocked on the ground, the car stops dead.
    static constexpr float kStopDeadSpeed = 0.5f;
    // Pulling back at or below this speed turns the car round.
    static constexpr float kTurnRoundSpeed = 1.0f;
    // The speed ratio from which the coasting brake stays below the blocking
    // point: with somebody aboard, and empty.
    static constexpr float kMovingRatioManned = 0.002f;
    static constexpr float kMovingRatioEmpty = 0.05f;
    static constexpr uint8_t kHandbrakeButtons = 0x03;
    // km/h / 100 from units a second.
    static constexpr float kSpeedRatioScale = 3.6f * 0.01f;

    // What the kit is given for one step.
    struct Pedals {
        float accelerator = 0.0f;
        float brake = 0.0f;
        float steering = 0.0f;
        bool handbrake = false;
        bool reverse = false;
    };
    // The brake's settings ("car_brake" [1] and [2]) and its kept value.
    struct BrakeState {
        float minimum = 0.0f;
        float rate = 0.0f;
        float value = 0.0f;
    };
    // What the coasting brake reads of the car.
    struct CoastInput {
        float speedRatio = 0.0f;     // 0..1
        float blockingPoint = 1.0f;  // the smallest minPedalInputToBlock, at most 1
        bool occupied = false;       // a seat taken (or the AI driving)
    };

    // One step of the coasting brake: the target max(minimum, 1 - ratio),
    // approached by the rate, capped at the blocking point while moving.
    static float AutoBrakeStep(BrakeState& brake, const CoastInput& coast);
    // The pedals of a stick's forward axis (-1 full ahead) at a forward
    // speed; a let-go stick coasts on the automatic brake.
    static Pedals ComputePedals(float steering, float stickY, float speed, bool handbrake, BrakeState& brake,
                                const CoastInput& coast);
    // The steering moved towards the stick by at most the rate.
    static float StepSteering(float current, float stick, float rate);

    // Dust behind a wheel: a burst of particles along the wheel's path of
    // the step, more and bigger the faster the car goes or skids.
    class WheelEffectFactory final : public WheelEffectManager::EffectFactoryInterface {
    public:
        static constexpr int32_t kCountPerEmission = 2;
        static constexpr int32_t kLifetimeBase = 75;
        static constexpr float kSkidSpeed = 27.777779f;  // 100 km/h in units a second
        static constexpr float kConeAngle = 0.7853982f;
        static constexpr int32_t kMaxParticles = 64;

        WheelEffectFactory();
        // [base size, strength].
        void Setup(const tpk::TpoValue* values, const tpk::TpoValue* node,
                   const std::vector<int32_t>& wheelNodes) override;
        void Emit(const WheelEffectManager::WheelFrame& frame, const HavokCarBase& vehicle) override;
        // w, the emission's speed share: max(l, skid x 27.777779) / 60.
        static float SpeedShare(float horizontalSpeed, float skid);
        // How many particles a path of that length gets at strength q.
        static int32_t ParticleCount(float pathLength, float q);

        float baseSize = 1.0f;
        float strength = 1.0f;
        // The car writes these before each update: its horizontal speed,
        // the skid amount (0..1) and the horizontal direction of travel.
        float horizontalSpeed = 0.0f;
        float skid = 0.0f;
        tpk::mt::Vector direction{0.0f, 0.0f, 1.0f, 0.0f};
        int32_t interval = 1;
    };

    struct InitParam : VehicleBase::InitParam {};

    explicit VehicleCarDefault(InitParam& param);
    ~VehicleCarDefault() override;

    void PreUpdate(const xgs::game::UpdateContext& context) override;
    void Update(const xgs::game::UpdateContext& context) override;
    bool OnMessage(uint32_t code, void* payload) override;
    void OnDamageReaction(DamageInfo& damage) override;
    void UpdateModel() override;
    // The base's factors, then [1] = [wheel friction, slip angle, top speed,
    // engine torque] (each from its element when there).
    void ApplyMissionSetup(const tpk::TpoValue* setup) override;
    // The wreck begins: sounds stop, listeners go, the kit lets go and the
    // ragdoll falls loose, the dead note goes out.
    virtual void BeginWreck();

    // ---- Drive (used by the subclasses) ----
    void DriveStep();
    void UpdateWheelEffects();
    // |chassis velocity . the chassis node's forward| x 3.6 x 0.01, at most 1.
    float GetSpeedRatio() const;
    // Top speed and steering's full-angle speed v, engine torque T and the
    // primary ratio for v; with no gear or no wheel radius the primary ratio
    // stays as it was.
    void SetTopSpeedAndTorque(float v, float torque);

    bool IsBuilt() const { return m_built; }
    bool IsWrecked() const { return m_wrecked; }
    float GetSteering() const { return m_steering; }
    float GetSteeringScale() const { return m_steeringScale; }
    float GetTopSpeed() const { return m_topSpeed; }
    float GetSkidAmount() const { return m_skid; }
    float GetSkidVolume() const { return m_skidVolume; }
    float GetWreckTime() const { return m_wreckTime; }
    bool AllWheelsBlocked() const { return m_allBlocked; }
    bool HandbrakeReleased() const { return m_handbrakeState != 0; }
    const Pedals& GetLastPedals() const { return m_lastPedals; }
    const std::vector<float>& GetSavedFrictions() const { return m_savedFrictions; }
    WheelEffectManager& WheelEffects() { return m_wheelEffects; }
    size_t GetContactListenerCount() const { return m_listeners.size(); }

    SeManager sounds;
    VehicleEffectTaskManager wreck;
    VehicleSeHelper::ContactPlaySeProcedure contactSound;
    VehicleSeHelper::VehicleWaterSe water;
    float submergeHeight = 0.0f;
    bool submergeAlongUp = true;
    uint8_t waterState = 0;
    BrakeState brake;
    float handbrakeFriction = 0.0f;
    float steeringRate = kDefaultSteeringSpeed;

protected:
    // The steering handed to the kit is the current steering times this.
    void SetSteeringScale(float scale) { m_steeringScale = scale; }
    // The car's part of a set-up node: [1] = [wheel friction, slip angle,
    // top speed, engine torque]; the wheels' frictions are then saved.
    void ApplyCarSetup(const tpk::TpoValue* setup);
    // Whether seat 0 has a rider or the AI drives.
    bool IsDriven() const;
    // The weapon node of the set-up's [2] in weapon slot 0 for the aim; a
    // weapon mounted there before is removed rather than left riding along.
    void MountSetupWeapon(VehicleWeaponAim& aim, const tpk::TpoValue* setup);
    // The water sounds' rows (splash 12, wading 10, exit 11) and speed
    // scales: the top speed times `share`.
    void SetupWaterSounds(float share);
    // Whether any seat is taken.
    bool IsOccupied() const;

private:
    // The newest tyre-mark point of a wheel, as last seen.
    struct MarkSeen {
        int32_t slot = -1;
        float x = 0.0f, z = 0.0f;
    };

    float SmallestBlockingPoint() const;
    void SaveFrictions();
    void UpdateDrivingSounds();

    std::vector<std::unique_ptr<ContactCtrlContactLisner>> m_listeners;
    tpk::mt::Vector m_previous{0.0f, 0.0f, 0.0f, 1.0f};
    float m_steering = 0.0f;
    float m_steeringScale = 1.0f;
    WheelEffectFactory m_effectFactory;
    WheelEffectManager m_wheelEffects;
    // Per wheel-effect entry: the newest tyre-mark slot seen last time.
    std::vector<MarkSeen> m_markSlots;
    std::vector<float> m_savedFrictions;
    float m_skid = 0.0f;
    float m_topSpeed = 0.0f;
    bool m_wrecked = false;
    float m_wreckTime = 0.0f;
    uint8_t m_handbrakeState = 1;
    bool m_allBlocked = false;
    bool m_stoppedDead = false;
    Pedals m_lastPedals;
    // Sounds.
    float m_skidVolume = 0.0f;
    float m_skidLerp = kDefaultSkidLerp;
    float m_skidMinVolume = kDefaultSkidMinVolume;
    float m_enginePitch = 0.0f;
    bool m_engineRunning = false;
    float m_engineLevel = 0.0f;
    float m_drivingCurve[2] = {kDefaultDrivingCurve[0], kDefaultDrivingCurve[1]};
    // The wreck's ragdoll contact sound.
    const tpk::TpoValue* m_ragdollContact = nullptr;
    RagdollDefaultContactCallback m_wreckContact;
    int32_t m_destructionSetting = 0;
    bool m_built = false;
};
