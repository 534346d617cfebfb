#pragma once
// The turret of a vehicle seat: a yaw axis (the turret node turns about its
// Y axis) and a pitch axis (the gun node about its X axis), each with
// limits (a range of 2 pi or more is a free full circle), a turning speed
// and smooth acceleration. The aim integrates the seat's stick into the two
// angles, fires the weapon slots bound to it from the seat's triggers and
// buttons, follows a remote rider's angles online and gives the two node
// rotations. VehicleWeaponAimAddSe adds the turret motor's loop and the
// sound of its stop.
//
// Threads: main thread only, inside the vehicle's passes. Ownership: the
// vehicle keeps its aims by value (copies copy every field) and points its
// seats at them. Units: angles in radians, speeds in radians per step,
// rates -1..1 (the smoothed stick), drift in radians per step.
#include <cstdint>
#include <vector>

#include "base/math/Matrix.h"

class SeManager;
class VehicleBase;
struct VehicleSeat;
namespace tpk {
class SerialStream;
}
namespace tpm {
class ModelGpuData;
}

class VehicleWeaponAim {
public:
    static constexpr float kEpsilon = 1.1920929e-7f;
    static constexpr float kTwoPi = 6.2831855f;
    static constexpr float kDriftDamping = 0.02f;
    static constexpr float kMinimumDrift = 0.000001f;
    // A released stick's rate snaps to 0 below this share of the fall factor.
    static constexpr float kRateSnap = 0.4f;
    // Online: the share of the gap to the peer's angle closed per step, the
    // steps a received rate holds, and the share of a received move taken as
    // the rate.
    static constexpr float kFollowRate = 0.05f;
    static constexpr int32_t kRemoteHold = 30;
    static constexpr float kRemoteRateScale = 0.125f;
    // An analogue trigger fires from this deflection on.
    static constexpr float kTriggerThreshold = 0.8f;

    enum InputMode : int32_t { kNoInput = -1, kMoveStick = 0, kViewStick = 1 };
    enum BindingKind : int32_t { kTrigger = 0, kButton = 1 };
    // Parameters of a trigger binding: which of the rider's triggers.
    static constexpr int32_t kSecondTrigger = 0;
    static constexpr int32_t kFirstTrigger = 1;

    struct Axis {
        int32_t node = -1;  // model node index, -1 none
        float minimum = 0.0f, maximum = 0.0f;
        float angle = 0.0f;
        float rate = 0.0f;
        float drift = 0.0f;
        float driftDamping = kDriftDamping;
        bool damped = false;  // the drift decays by driftDamping, else by the fall factor

        bool IsFullCircle() const;
        // b - a on a limited axis; on a full circle the turn from a to b
        // within (-pi, pi].
        float ShortestDifference(float a, float b) const;
        // One step: the rate towards the input (rise) or back (fall, snapping
        // to 0 once small with the stick released), the drift decays, the
        // angle moves by speed x rate + drift (absolute: by the drift only);
        // a full circle wraps into [minimum, minimum + 2 pi), a limited axis
        // stops on its limits with rate (outward) and drift 0.
        void Step(float input, float rise, float fall, float maxSpeed, bool absolute);
    };

    struct TriggerBinding {
        int32_t kind = kTrigger;
        int32_t parameter = kSecondTrigger;  // a trigger, or a mask of the rider's buttons
    };

    VehicleWeaponAim() = default;
    virtual ~VehicleWeaponAim() = default;
    VehicleWeaponAim(const VehicleWeaponAim&) = default;
    VehicleWeaponAim& operator=(const VehicleWeaponAim&) = default;

    // Both angles and rates to 0.
    virtual void Reset();
    // x turns the yaw axis, y the pitch axis; remote: both follow the
    // received rates with the angles moved only by their drift.
    virtual void Update(float x, float y);
    // yaw := rotation by -yaw about Y, pitch := rotation by -pitch about X
    // (rotation rows only); one matrix given twice receives the pitch
    // rotation turned by -yaw about Y.
    virtual void GetMatrices(tpk::mt::Matrix& yawOut, tpk::mt::Matrix& pitchOut) const;

    // With a rider in the seat or the vehicle's AI driving: the bound slots
    // fire from the seat's triggers and buttons and the stick of the input
    // mode turns the aim; otherwise the aim settles with (0, 0).
    static void UpdateFromSeat(VehicleWeaponAim& aim, VehicleSeat& seat, VehicleBase& vehicle);

    // The network form: pitch angle, then yaw angle.
    void WriteAngles(tpk::SerialStream& stream) const;
    // Takes a peer's angles and the rates they imply; false (nothing
    // changed, traced) for a cut-short stream or a number that is not finite.
    bool ReadAngles(tpk::SerialStream& stream);
    // The angle moves 0.05 of the shortest way towards the received one.
    void FollowAngle(Axis& axis, float received) const;
    // The four bindings of a tank's turret: trigger 2, trigger 1, button
    // masks 0x20 and 0x10.
    void SetStandardBindings();

    Axis pitch;
    Axis yaw;
    float fallFactor = 0.0f;
    float riseFactor = 0.0f;
    float maxSpeed = 0.0f;
    float receivedPitch = 0.0f, receivedYaw = 0.0f;
    float remotePitchRate = 0.0f, remoteYawRate = 0.0f;
    bool remote = false;
    int32_t remoteHold = 0;
    int32_t inputMode = kNoInput;
    std::vector<TriggerBinding> bindings;
    std::vector<int32_t> weaponSlots;  // binding i fires weaponSlots[i]
};

// An aim with the turret motor's sounds: a loop whose pitch follows the
// turning speed and, when the turret stops, one stop sound (not again within
// the next 20 steps).
class VehicleWeaponAimAddSe : public VehicleWeaponAim {
public:
    static constexpr float kLevelFall = 0.09f;
    static constexpr float kTurnThreshold = 0.0003f;
    static constexpr int32_t kStopHold = 20;
    static constexpr float kVolumeRate = 0.08f;
    enum TurnState : int32_t { kIdle = 0, kTurning = 1, kStopped = 2 };
    enum StateSource : int32_t { kStickAndRates = 0, kRatesOnly = 1 };

    void Update(float x, float y) override;
    // The motor loop (row, handle) at the node of the faster axis, pitched by
    // the level and as loud as the volume; in the step the turret stopped,
    // the stop sound of row + 1 there once.
    virtual void PlaySe(SeManager& table, int32_t row, int32_t handle, const tpm::ModelGpuData& model);
    // For turrets steered by code: the angles set, the rates they imply.
    void SetAnglesDirect(float pitchAngle, float yawAngle);

    float level = 0.0f;
    float levelFall = kLevelFall;
    float volume = 0.0f;
    int32_t turning = kIdle;
    int32_t stateSource = kStickAndRates;
    int32_t stopHold = 0;

private:
    void UpdateLevel();
};
