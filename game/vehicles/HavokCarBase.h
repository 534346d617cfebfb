#pragma once
// The base of the wheeled and tracked ground vehicles: a VehicleBase whose
// motion is the physics layer's ray-cast vehicle kit (VehicleInstance, in
// animation_physics/physics). One dynamic body of the vehicle's ragdoll,
// the one bound to the node named by "vehicle_basic", is the chassis; the
// kit casts a ray per wheel, and the car base mirrors the chassis and the
// wheels back onto the model, keeps the vehicle inside the mission's move
// area and lets the kit go when the vehicle is wrecked.
//
// It has no pass of its own: a class builds it in its constructor
// (BuildVehicle: false for wheels, true for tracks; a construction whose
// chassis body is missing removes itself, so its factory makes nothing),
// clamps it to the move area in PreUpdate, writes the driver status in
// Update, and calls SyncFromChassis and UpdateWheelNodes from UpdateModel.
//
// The kit's three customisations live here too: TavrelDriverInput (the
// status is taken as it is), CarTransmission (keeps the transmission RPM
// for the engine sound) and FrictionMapTankRaycastWheelCollide (a tracked
// vehicle's wheels: ground normals recorded per wheel, steep contacts on
// bodies flattened to straight up).
//
// Threads: main thread; the kit's overrides run inside the world holder's
// pre-step on the same thread. Ownership: the car owns its kit vehicle
// (which holds a reference to the chassis body) and holds a reference to
// the chassis body itself. Units: world units, seconds, kilograms; angles
// in parameter files in degrees.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "animation_physics/physics/PhysicsCommon.h"
#include "animation_physics/physics/VehicleComponents.h"
#include "animation_physics/ragdoll/RagdollController.h"
#include "base/math/Matrix.h"
#include "base/math/Quaternion.h"
#include "game/vehicles/VehicleBase.h"

namespace tpk {
class TpoDocument;
}
namespace tpm {
class ModelGpuData;
}
namespace xgs::havok {
class VehicleInstance;
}

// What the car writes for the kit every step: the pedals, the steering and
// the two switches, taken by TavrelDriverInput as they are.
class TavrelDriverInputStatus final : public xgs::havok::VehicleDriverInputStatus {
public:
    std::unique_ptr<xgs::havok::VehicleDriverInputStatus> Clone() const override;

    float acceleratorPedal = 0.0f;  // 0..1
    float brakePedal = 0.0f;        // 0..1
    float steeringInput = 0.0f;     // -1..1
    uint8_t handbrake = 0;
    uint8_t tryingToReverse = 0;
};

// Copies the status into the kit's input: no smoothing, no dead zone. A
// missing (or foreign) status reads as all zero.
class TavrelDriverInput final : public xgs::havok::VehicleDriverInput {
public:
    void CalcDriverInput(float dt, const xgs::havok::VehicleInstance& vehicle,
                         const xgs::havok::VehicleDriverInputStatus* status,
                         xgs::havok::VehicleDriverInputOutput& out) override;
};

// The wheeled car's transmission: the kit's, keeping the step's RPM.
class CarTransmission final : public xgs::havok::VehicleTransmission {
public:
    void CalcTransmission(float dt, const xgs::havok::VehicleInstance& vehicle,
                          xgs::havok::VehicleTransmissionOutput& out) override;
    float keptRpm = 0.0f;
};

// A tracked vehicle's wheel collide. Every wheel's contact normal is kept
// in the friction map (w 0); a wheel on a body whose suspension points
// more than 0.7 down stands on a flat ground instead: normal straight up,
// spring scaling -1/e and closing speed min(w x -1/e, 85) (e the
// suspension's vertical, w the vertical speed of the chassis over the
// body's at the contact). A hit whose normal is no unit vector, or a wheel
// past the count, gives the wheel of the running counter no contact.
class FrictionMapTankRaycastWheelCollide final : public xgs::havok::VehicleWheelCollide {
public:
    static constexpr float kSteepSuspension = 0.7f;
    static constexpr float kMaxClosingSpeed = 85.0f;
    static constexpr float kUnitTolerance = 1e-6f;

    explicit FrictionMapTankRaycastWheelCollide(int32_t wheelCount);
    void GetCollisionOutputFromCastResult(const xgs::havok::VehicleInstance& vehicle, int32_t wheel,
                                          const pal::physics::RayHit* hit,
                                          xgs::havok::VehicleWheelCollisionOutput& out) override;
    void WheelCollideCallback(const xgs::havok::VehicleInstance& vehicle, int32_t wheel,
                              xgs::havok::VehicleWheelCollisionOutput& out) override;

    uint8_t currentWheel = 0;
    std::vector<tpk::mt::Vector> frictionMap;
};

class HavokCarBase : public VehicleBase {
public:
    // Parameter keys.
    static constexpr const char16_t* kKeyBasic = u"vehicle_basic";
    static constexpr const char16_t* kKeySteering = u"vehicle_steering";
    static constexpr const char16_t* kKeyEngine = u"vehicle_engine";
    static constexpr const char16_t* kKeyBrake = u"vehicle_brake";
    static constexpr const char16_t* kKeyMission = u"vehicle_mission";
    static constexpr const char16_t* kKeyTire = u"vehicle_tire";
    static constexpr const char16_t* kKeyDeactiveNode = u"vehicle_dactive_node";

    // The kit's fixed values.
    static constexpr uint32_t kWheelFilterInfo = 19;
    static constexpr int32_t kTyremarkPoints = 2;
    static constexpr float kMinTyremarkEnergy = 1.0f;
    static constexpr float kMaxTyremarkEnergy = 80.0f;
    static constexpr float kDefaultMaxSteeringAngle = 0.61086524f;
    static constexpr float kDefaultFullSteeringSpeed = 31.208334f;
    // The most wheels a parameter file may list.
    static constexpr int32_t kMaxWheels = 32;

    // vehicle_basic, with its defaults.
    struct BasicParameters {
        std::u16string chassisNode;
        float mass = 5000.0f;
        float linearDamping = 0.03f;
        float angularDamping = 0.03f;
        float runningMass = -1.0f;  // above 0: the chassis mass after the set-up
        tpk::mt::Vector centreOfMassOffset{0.0f, 0.0f, 0.0f, 1.0f};
        float torqueFactors[3] = {0.625f, 0.5f, 0.35f};     // roll, pitch, yaw
        float unitInertia[3] = {1.0f, 1.0f, 1.0f};          // roll, pitch, yaw
        float viscosityFriction = 0.0f;
        float topSpeed = 300.0f;
        float damper[3] = {0.0f, 4.0f, 1.0f};  // normal spin, collision spin, threshold
    };

    // One vehicle_tire entry, with its defaults.
    struct TireParam {
        std::u16string nodeName;
        int32_t node = -1;
        tpk::mt::Vector position{0.0f, 0.0f, 0.0f, 1.0f};  // in the chassis node's frame
        float height = 0.0f;                               // in the vehicle's frame
        int8_t axle = 0;
        float friction = 1.5f;
        float slipAngle = 0.0f;
        float mass = 20.0f;
        float width = 0.2f;
        tpk::mt::Vector offset{0.0f, 0.0f, 0.0f, 1.0f};
        float radiusAdjust = 0.0f;
        bool steers = false;
        bool handbrake = true;
        float torqueShare = 0.25f;
        tpk::mt::Vector suspensionDirection{0.0f, -1.0f, 0.0f, 0.0f};
        // length, rest offset, strength, compression damping, relaxation damping, feedback
        float suspension[6] = {1.0f, 0.3f, 1.0f, 0.1f, 0.1f, 0.1f};
        float brake[2] = {1000.0f, 0.9f};  // maxBreakingTorque, minPedalInputToBlock
    };

    // vehicle_steering, vehicle_engine, vehicle_brake and vehicle_mission.
    struct DriveParameters {
        float maxSteeringAngle = kDefaultMaxSteeringAngle;
        float maxSpeedFullSteeringAngle = kDefaultFullSteeringSpeed;
        float engine[9] = {500.0f, 1000.0f, 5500.0f, 7500.0f, 0.8f, 0.8f, 0.05f, 0.1f, 0.3f};
        float wheelsMinTimeToBlock = 1.0f;
        float downshiftRPM = 3500.0f;
        float upshiftRPM = 6500.0f;
        float reverseGearRatio = 1.0f;
        std::vector<float> gears{2.0f, 1.5f, 1.0f, 0.75f};
        float topGear = 0.75f;
    };

    // How a copy of a car driven on another peer follows it (the bike, the
    // armoured car and the tanks): the driver's last inputs, held for 30 steps and
    // then let go. A car a player drives (its records carry the driver's
    // inputs) is played back from its owner's records along the owner's own
    // time: its chassis is driven each step to where the records put the car
    // five steps before (kPlayDelay), between the two records around that
    // moment or, past the newest, on along the owner's travel for at most
    // kPlayAhead steps, then held; the jump at each record from what was
    // played is eased out over a few steps, and half a second without a
    // record lets the car
    // go to its physics. The chassis stays a body of the world, so what it
    // meets may stop it for a step; the next step drives it on to the
    // owner's place. A pose that came without the driver's inputs is pulled
    // towards by a share a step, the orientation
    // (until the up and forward axes agree to 0.99) and the position (while it
    // travels, until less than 0.5 across the travel, 0.5 in height and along
    // it less than its owner travels in a tenth of a second, at most 3;
    // standing, until within 0.05). Steps are the copy's own (1/60 s);
    // positions in units, travels in units a step.
    struct RemoteDrive {
        static constexpr int32_t kInputHold = 30;
        static constexpr float kSettledDot = 0.99f;
        static constexpr float kSettledAcross = 0.5f;
        static constexpr float kSettledHeight = 0.5f;
        static constexpr float kSettledAlong = 3.0f;
        // Along its travel a copy is let be as far as its owner goes in the
        // time a record takes on its way (the channel flushes every 90 ms),
        // seconds: a copy let be 3 units behind a bike at 10 units a second
        // would show it a third of a second late.
        static constexpr float kSettledAlongTime = 0.1f;
        // Below this speed (units a second) a body stands: the direction of
        // its velocity is the physics' jitter, not a travel.
        static constexpr float kTravelSpeed = 1.0f;
        // A standing copy comes this close (horizontally) to the received place.
        static constexpr float kSettledStanding = 0.05f;
        // Bits of a send's flags.
        static constexpr int32_t kInputs = 1;
        static constexpr int32_t kPose = 2;
        static constexpr int32_t kVelocity = 4;
        // The rider input fields sent: move x, move y and the buttons.
        static constexpr uint32_t kInputMask = 67;

        // The playback. Owners send a record once a send period of the
        // session (6 steps, a tenth of a second), and a record is some 2 to
        // 4 steps old when it comes (the owner's frame that notices the
        // period, the way, the copy's frame that takes it).
        static constexpr int32_t kSendSteps = VehicleBase::kSendPeriod;
        // The copy plays this many steps behind the records as they came:
        // a whole period behind it would never need to guess, but would
        // show its owner up to 150 ms late; five steps show it 117 to
        // 133 ms late, and past the newest record the copy guesses a step
        // along the owner's travel (more when a record comes late).
        static constexpr int32_t kPlayDelay = 5;
        // Steps past the newest record the playback goes on along the
        // travel: a record lost (seven steps at the play delay) and the
        // next one a frame or two late.
        static constexpr int32_t kPlayAhead = 9;
        // Steps without a record after which the copy is let go.
        static constexpr int32_t kPlayHold = 30;
        // The share of a jump at a record still shown a step later: a new
        // record mends what the playback guessed past the last one within
        // a few steps.
        static constexpr float kEaseShare = 0.3f;
        // A jump at a late record this long or longer is taken at once.
        static constexpr float kLongestEase = 5.0f;
        // A played place farther than this from the chassis is taken at once.
        static constexpr float kPlaceAtOnce = 2.0f;
        // A step's length in seconds (a record's velocity is units a second).
        static constexpr float kStepSeconds = 1.0f / 60.0f;
        // The records kept for the playback, oldest first.
        static constexpr int32_t kRecords = 4;
        // Records come once a send period of the owner, each at the first
        // frame of either program after it: the step a record comes at
        // is that period's place on the copy's time line give or take a
        // frame. The playback keeps each record at the step the one before
        // it was kept at and a whole number of periods on, moved this share
        // of the way to where it came; one that came more than
        // kArrivalSlack steps off that count is kept where it came.
        static constexpr float kArrivalShare = 0.2f;
        static constexpr float kArrivalSlack = 3.5f;
        // The copy's steps and its records' are taken back by this many
        // once it has counted that far (a float counts whole steps and
        // their fifths exactly far beyond it).
        static constexpr int32_t kRebaseSteps = 1 << 16;
        struct Record {
            tpk::mt::Vector position{0.0f, 0.0f, 0.0f, 1.0f};
            tpk::mt::Quaternion orientation;
            float arrived = 0.0f;  // the copy's step it plays at
        };

        uint32_t inputMask = kInputMask;  // the fields a send carries

        int32_t sendCounter = 0;
        int32_t inputAge = 0;
        tpk::mt::Quaternion orientation;
        tpk::mt::Vector position{0.0f, 0.0f, 0.0f, 1.0f};
        bool positionSettled = false;
        bool orientationSettled = false;

        bool played = false;  // the newest record carried the driver's inputs
        int32_t step = 0;     // the copy's steps, counted while it follows
        int32_t records = 0;  // records kept (at most kRecords)
        Record recent[kRecords];
        tpk::mt::Vector travel{0.0f, 0.0f, 0.0f, 0.0f};  // the owner's at the newest record, units a step
        tpk::mt::Vector ease{0.0f, 0.0f, 0.0f, 0.0f};    // what is left of the last jump
    };
    // Takes the received pose of `drive` as the playback's newest record
    // (velocity: the record's, units a second, or null).
    static void TakePlayedRecord(RemoteDrive& drive, const tpk::mt::Vector* velocity);
    // Takes the copy's step count and its records' back by kRebaseSteps
    // (what is played stays the same).
    static void RebasePlayedSteps(RemoteDrive& drive);
    // Where the records put the car at the copy's step `at` (the eased jump
    // not in it): between the two records around it, before the oldest at
    // the oldest, past the newest on along the travel for at most
    // kPlayAhead steps (turning on as from the record before).
    static void PlayedPose(const RemoteDrive& drive, float at, tpk::mt::Vector* position,
                           tpk::mt::Quaternion* orientation);
    // Whether an offset d from the body to its received place counts as
    // reached, for a body travelling along `travel` (its velocity, units a
    // second). Travelling, the owner has gone on since it sent the place, so
    // the copy is let be the way of a record's delay along its travel;
    // standing, a copy let be half a unit off would stay there, each later
    // record pulling it a twentieth of the way, and trail its owner's slow
    // moves by seconds.
    static bool IsPositionSettled(const tpk::mt::Vector& d, const tpk::mt::Vector& travel);

    explicit HavokCarBase(xgs::game::SceneObject::InitParamBase& param,
                          int32_t ragdollMode = RagdollController::kModeHitVolume);
    ~HavokCarBase() override;

    // ---- Operations for the classes (main thread) ----
    // Builds the kit's vehicle from the parameter file, once. False (traced)
    // when the ragdoll has no body for the chassis node or the kit refuses
    // the vehicle; the caller then removes itself.
    bool BuildVehicle(bool tracked);
    // Every ragdoll body's mass times mass / the chassis's current mass.
    void SetChassisMass(float mass);
    // After the physics step: the ragdoll's step, the vehicle and the model
    // at the chassis, the keyframed bodies to the pose.
    void SyncFromChassis();
    // Every wheel's model node at the kit's wheel.
    void UpdateWheelNodes();
    // The chassis's forward speed; a velocity that is not a number reads 0.
    float GetForwardSpeed() const;
    // Keeps the chassis inside the move area (previous: where it was, for
    // a cast back from it; null: a plain move).
    void ClampToMoveArea(const tpk::mt::Vector* previous);
    // Takes the kit's vehicle out of the world and drops it (a wreck).
    void ReleaseVehicleKit();

    // ---- Parameter readers ----
    static BasicParameters ReadBasicParameters(const tpk::TpoValue* basic);
    // The wheels of vehicle_tire: node names looked up in `nodes` (may be
    // null), positions in the chassis node's frame; string entries of
    // [12] and [13] name keys of the document. Shares normalised.
    static std::vector<TireParam> ReadTireParameters(const tpk::TpoDocument& document, const tpk::TpoValue* tires,
                                                     tpm::ModelGpuData* nodes, const tpk::mt::Matrix& chassisWorld,
                                                     const tpk::mt::Matrix& vehicleWorld);
    // Every share divided by their sum; all 0 stay 0.
    static void NormaliseTorqueShares(std::vector<TireParam>& tires);
    static DriveParameters ReadDriveParameters(const tpk::TpoDocument& document, const BasicParameters& basic);
    // Where ClampToMoveArea moves a chassis at `position` before any cast
    // (lo, hi the area's corners, ceiling its height limit, reach the seat
    // reach radius).
    static tpk::mt::Vector MoveAreaTarget(const tpk::mt::Vector& position, float reach, const tpk::mt::Vector& lo,
                                          const tpk::mt::Vector& hi, float ceiling);

    // ---- State ----
    xgs::havok::VehicleInstance* GetVehicleKit() const { return m_vehicle.get(); }
    TavrelDriverInputStatus* GetDriverStatus() const;
    pal::physics::RigidBody* GetChassisBody() const { return m_chassisBody.Get(); }
    int32_t GetChassisNode() const { return m_chassisNode; }
    const std::vector<int32_t>& GetWheelNodes() const { return m_wheelNodes; }
    const std::vector<tpk::mt::Vector>& GetWheelNodeOffsets() const { return m_wheelNodeOffsets; }
    const std::vector<TireParam>& GetTires() const { return m_tires; }
    const BasicParameters& GetBasicParameters() const { return m_basic; }
    // vehicle_basic's top speed, which the kit's transmission drives to.
    float TopSpeed() const override { return m_basic.topSpeed; }
    // The vehicle's root in the chassis body's frame (world = this x body).
    const tpk::mt::Matrix& GetRootInBody() const { return m_rootInBody; }

protected:
    // Online: the received pose starts at the car's own, both settled.
    void StartRemoteDrive(RemoteDrive& drive);
    // A send's flags: `base` with the velocity bit on every second send
    // (n even) while the chassis is in the physics world.
    int32_t DriveSendFlags(int32_t n, int32_t base) const;
    // Bits 1, 2 and 4 of the flags: seat 0's inputs, the pose, the velocity.
    void WriteDriveState(tpk::SerialStream& stream, int32_t flags,
                         uint32_t inputMask = RemoteDrive::kInputMask) const;
    // The same bits read back: inputs into seat 0, a pose that is finite
    // (its orientation normalised) clears both settled flags, a finite
    // velocity goes to the chassis when the driver is elsewhere. False
    // (traced) for a cut-short stream.
    bool ReadDriveState(RemoteDrive& drive, tpk::SerialStream& stream, int32_t flags);
    // The online upkeep of a driven copy: the base's, the inputs' age, the
    // pull towards the received pose by `share` a step, the remote aims.
    void FollowRemoteDrive(RemoteDrive& drive, float share);
    void FollowRemotePose(RemoteDrive& drive, float share, pal::physics::RigidBody& chassis);
    // The playback's step: the chassis and every body of the car put at the
    // played pose (the eased jump added), moving at the owner's travel.
    void PlayRemotePose(RemoteDrive& drive, pal::physics::RigidBody& chassis);
    // Every body of the car moved by `shift` with the chassis put at `at`.
    void MoveCarBodies(pal::physics::RigidBody& chassis, const tpk::mt::Vector& at, const tpk::mt::Vector& shift);

private:
    void CreateVehicleComponents(int32_t wheelCount, bool tracked);

    int32_t m_chassisNode = -1;
    xgs::havok::PhysicsRef<pal::physics::RigidBody> m_chassisBody;
    std::unique_ptr<xgs::havok::VehicleInstance> m_vehicle;
    std::vector<int32_t> m_wheelNodes;
    std::vector<tpk::mt::Vector> m_wheelNodeOffsets;
    std::vector<TireParam> m_tires;
    BasicParameters m_basic;
    // The vehicle's root in the chassis body's frame: the body's origin is
    // its centre, the vehicle's the model's root.
    tpk::mt::Matrix m_rootInBody = tpk::mt::kIdentityMatrix;
};
