#pragma once
// The helicopters' base: a vehicle whose body is one free rigid body that
// the class steers itself (no vehicle kit). The pilot in seat 0 gives roll,
// pitch, yaw and a collective; the rotor spins towards the collective (at
// least to its idle spin while anybody is aboard) and its spin lifts the
// body against gravity; the stick tilts the body and pushes it sideways,
// the yaw input turns its heading; touching anything levels the attitude
// and ground contact holds the stick. The rotor disc strikes what it meets
// (damage both ways, a push, sparks or splashes by material, a sound), a
// box probe under the body finds the ground for the downwash rings, a
// landing after more than 12 steps in the air thuds once, a rotor dipped
// under water destroys it, and when destroyed it falls apart as a ragdoll
// wreck that bursts, burns and goes once nobody sits in it.
//
// The three variants (VehicleHelicopterVariants.h) add their weapons and
// their part of the online state.
//
// Threads: main thread inside the scene passes, except the contact flags,
// which the body's contact callback ORs in on the stepping thread; every
// access to them goes through the flight record's lock. Ownership: the
// scene system's lists own the helicopter; it owns its flying control
// (and so its body), its two phantoms, its sound table, procedures and
// wreck tasks. Units: world units, seconds, steps of 1/60 s, radians
// (degrees in the parameter file, converted when read).
#include <cstdint>
#include <memory>

#include "animation_physics/physics/FlyingCharacterControl.h"
#include "animation_physics/ragdoll/RagdollContactSound.h"
#include "base/math/Matrix.h"
#include "base/math/Quaternion.h"
#include "game/vehicles/RigidBodyContactSelfDamage.h"
#include "game/vehicles/SeManager.h"
#include "game/vehicles/VehicleBase.h"
#include "game/vehicles/VehicleEffectManager.h"
#include "game/vehicles/VehicleEffectTaskManager.h"
#include "game/vehicles/VehicleSeHelper.h"
#include "platform/os/Os.h"
#include "platform/physics/Body.h"

namespace tpk {
class SerialStream;
}

// The rotor: its spin, the lift indicator, the strike pacing and phantom.
struct HeliRotor {
    static constexpr float kStopSpin = 0.0005f;
    static constexpr float kDescendSpeed = 0.03f;
    static constexpr float kIndicatorRate = 0.15f;
    static constexpr int32_t kCooldownCap = 10;

    float animationScale = 1.0f;
    float spinUpRate = 0.01f;
    float spinDownRate = 0.01f;
    float idleSpin = 0.5f;
    float strikeStrength = 1.0f;
    float rumble[2] = {0.0f, 0.0f};
    float strikeEffectScale = 1.0f;
    pal::physics::Ref<pal::physics::ShapePhantom> phantom;
    float spin = 0.0f;
    float liftIndicator = 0.0f;
    bool anySeat = false;
    int32_t strikeCooldown = 0;
    int32_t strikeInterval = 0;
    int32_t bladeCount = 0;

    // One step: the spin towards the collective (1 while somebody is aboard
    // and the spin is below idle), faster by groundFactor on the ground,
    // down to 0 below 0.0005; the lift indicator; the strike pacing.
    void UpdateSpin(float collective, bool anyone, bool groundContact, float groundFactor, float verticalVelocity,
                    bool upsideDown);
    // Whether the strike sound may play now (the cooldown has reached the
    // interval); restarts the cooldown when it may.
    bool TakeStrikeSound();
};

// The ground probe: a thin box phantom under the reference node and one ray
// straight down through it.
struct HeliGroundProbe {
    static constexpr float kReach = 5.0f;
    static constexpr float kAbove = 0.1f;
    static constexpr float kNear = 0.04f;
    static constexpr uint32_t kFilter = 19;

    float halfX = 0.05f, halfZ = 0.05f;
    pal::physics::Ref<pal::physics::AabbPhantom> phantom;
    tpk::mt::Vector normal{0.0f, 1.0f, 0.0f, 0.0f};
    float fraction = -1.0f;  // of the 5-unit ray; -1 when nothing is below
    bool nearGround = false;
    uint32_t material = 0;

    void Update(const tpk::mt::Vector& point);
};

// The flight: the contact flags, the heading frame, the smoothed attitude,
// and the numbers of "heli_movement" and the mission set-up's [1].
class HeliFlightControl {
public:
    enum ContactFlag : uint8_t { kTouched = 1, kGroundContact = 2, kRotorStrike = 4 };
    static constexpr float kCeiling = 300.0f;

    struct Inputs {
        float roll = 0.0f, collective = 0.0f, pitch = 0.0f, one = 1.0f, yaw = 0.0f;
    };

    uint8_t ReadContactFlags();
    void OrContactFlags(uint8_t bits);
    void ClearContactFlags();

    // Heading frame from a world matrix: the up row vertical, side and
    // forward level (up and forward exchanged when the up row lies flat).
    static tpk::mt::Matrix HeadingFrom(const tpk::mt::Matrix& world);
    // The tilt rotation: about X by the pitch, then about Z by the roll.
    static tpk::mt::Quaternion TiltRotation(float pitch, float roll);
    // The attitude targets of one step: level at any touch, and only off
    // the ground do they follow the stick.
    void StepTargets(const Inputs& in, uint8_t contacts);
    // The vertical velocity of one step: damped towards the hover spin,
    // lifted by the spin. A hover spin equal to the idle spin counts as
    // reached (no division by 0).
    float VerticalVelocity(float vy, float spin, float idleSpin, float hoverSpin) const;
    // The move area clamp of a point in one ordered pass: at most 300 high,
    // inside the box by the margin, below the floor put at the top, above
    // the top lowered. True when it changed the point.
    static bool ClampPoint(tpk::mt::Vector& p, const tpk::mt::Vector& boxMin, const tpk::mt::Vector& boxMax,
                           float ceiling, float margin);

    void UpdateAttitude(const Inputs& in, uint8_t contacts);
    void UpdateVelocity(const Inputs& in, const HeliRotor& rotor, uint8_t contacts, float hoverSpin);
    void Step(const Inputs& in, const HeliRotor& rotor, float hoverSpin);

    pal::os::CriticalSection lock;
    uint8_t contactFlags = 0;
    bool dead = false;
    tpk::mt::Matrix heading = tpk::mt::kIdentityMatrix;
    float pitch = 0.0f, yawRate = 0.0f, roll = 0.0f;
    float liftPerStep = 0.0f;
    float horizontalCarry = 1.0f;
    float hoverDamping = 1.0f;
    float gravityFactor = 1.0f;
    float attitudeRate = 0.1f;
    float attitudeBlend = 0.5f;
    float angularDamping = 0.0f;
    float horizontalSpeed = 10.0f;
    float horizontalResponse = 0.05f;
    float yawRateLimit = 0.02f;
    float yawResponse = 0.1f;
    float groundSpinUp = 1.0f;
    float tiltLimit = 0.3f;
    float tiltResponse = 0.1f;
    FlyingCharacterControl flying;
    tpk::mt::Vector bodyOffset{0.0f, 0.0f, 0.0f, 1.0f};
};

class VehicleHelicopterBase : public VehicleBase, public pal::physics::ContactListener {
public:
    static constexpr const char16_t* kKeyMovement = u"heli_movement";
    static constexpr const char16_t* kKeyRigidBody = u"heli_rigid_body";
    static constexpr const char16_t* kKeyRotor = u"heli_roter";
    static constexpr const char16_t* kKeySoundTable = u"heli_se_table";
    static constexpr const char16_t* kKeyDamageScaling = u"heli_se_damage_scaling";
    static constexpr const char16_t* kKeyContactDamageScale = u"heli_contact_damage_scale";
    static constexpr const char16_t* kKeyRotorContactDamageScale = u"roter_contact_damage_scale";
    static constexpr const char16_t* kKeyShockWave = u"heli_effect_shock_wave";
    static constexpr const char16_t* kKeyDeadEffect = u"vehicle_dead_effect";
    static constexpr const char16_t* kKeySubmergeHeight = u"submerge_height";
    static constexpr const char16_t* kKeyRagdollContact = u"ragdoll_contact";

    enum SeRow : int32_t {
        kSeIdle = 0, kSeFlying = 1, kSeLanding = 2, kSeLight = 3, kSeHeavy = 4, kSeStrike = 5,
        kSeBreak = 6, kSeFire = 7, kSeBurst = 8, kSeEnter = 9, kSeLeave = 10, kSeWading = 11,
        kSeWaterExit = 12, kSeSplash = 13, kSeVariant0 = 14, kSeVariant1 = 15,
    };
    enum FlightFlag : uint32_t { kPilot = 1, kAnySeat = 2, kPilotBoarded = 4, kUpsideDown = 8 };
    static constexpr float kEpsilon = 1.1920929e-7f;
    static constexpr float kAirborneCap = 10.0f;
    static constexpr float kAirborneWeight = 3.0f;
    static constexpr uint32_t kBodyLayer = 3;
    static constexpr uint32_t kStrikeFilter = 19;
    static constexpr uint32_t kSerializeMask = 23;  // move x, move y, view x, trigger 1
    static constexpr float kFollowRate = 0.07f;
    static constexpr int32_t kSilentSteps = 31;
    static constexpr float kIdleFall = 0.01f;
    // A revolution of the rotor in steps when the model has no "Roter" clip
    // to say it: the node is then turned by the class.
    static constexpr float kOwnRevolutionSteps = 12.0f;

    // The landing detector and the body's contact sounds.
    class LandingPlaySeProcedure final : public VehicleSeHelper::ContactPlaySeProcedureBase {
    public:
        enum State : uint8_t { kIdle = 0, kArmed = 1, kLanded = 2 };
        static constexpr int32_t kArmSteps = 12;
        static constexpr float kLandingCos = 0.70710677f;

        bool Accept(pal::physics::RigidBody* other, const ContactInfo& contact) override;
        void OnContact(ContactInfo& contact) override;
        void Tick();
        // The landing sound's volume: clamp(|impact| x scale, 0.4, 1).
        static float LandingVolume(float impact, float scale);

        int32_t airborneSteps = 0;
        bool touched = false;
        uint8_t state = kIdle;
        float impact = 0.0f;
        bool disabled = false;
    };

    struct InitParam : VehicleBase::InitParam {};

    VehicleHelicopterBase(InitParam& param, float landingVolumeScale);
    ~VehicleHelicopterBase() override;

    // The spin at which the lift cancels gravity: -(gy x gravity factor) /
    // lift; 1 when there is no lift.
    static float HoverSpin(float gravityY, float gravityFactor, float lift);

    // ---- Passes ----
    void PreUpdate(const xgs::game::UpdateContext& context) override;
    void Update(const xgs::game::UpdateContext& context) override;
    bool OnMessage(uint32_t code, void* payload) override;
    void OnDamageReaction(DamageInfo& damage) override;
    void UpdateModel() override;
    void ApplyMissionSetup(const tpk::TpoValue* setup) override;
    void OnlineUpdate() override;

    // ---- The helicopter's own operations ----
    virtual void UpdateSound();
    virtual void ReadPilotInput();
    virtual void UpdateFlightFlags();
    virtual void FlightStep();
    virtual void UpdateAnimation();
    virtual void OnRotorStrike(const pal::physics::CdPoint& point, float strength, uint32_t material);
    virtual void FlyAction(int32_t phase);
    virtual void DeadAction(int32_t phase);
    virtual void WriteVariantState(tpk::SerialStream& stream) = 0;
    virtual bool ReadVariantState(tpk::SerialStream& stream) = 0;

    // The network state: seat 0's inputs and the body's pose while seat 0
    // is controlled here (else -1), then the variant's part.
    void Serialize(tpk::SerialStream& stream);
    bool Deserialize(tpk::SerialStream& stream);
    // The game session's sync table sends and applies the records above.
    bool SerializeState(tpk::SerialStream& state) override { Serialize(state); return true; }
    void DeserializeState(tpk::SerialStream& state) override { (void)Deserialize(state); }

    void ContactPointCallback(pal::physics::ContactPointEvent& event) override;

    bool IsBuilt() const { return m_built; }
    bool IsWrecked() const { return m_wrecked; }
    pal::physics::RigidBody* GetBody() const { return flight.flying.GetBody(); }
    float GetHoverSpin() const;
    // The length of one rotor revolution in steps (0: no strike effects).
    float GetRevolutionSteps() const { return m_revolutionSteps; }
    float GetAirborneTime() const { return m_airborne; }
    float GetTimeInState() const { return m_timeInState; }
    int32_t GetRotorNode() const { return m_rotorNode; }
    int32_t GetReferenceNode() const { return m_mdlNode; }
    tpk::mt::Vector ReferencePoint();

    uint32_t flightFlags = 0;
    HeliFlightControl::Inputs pilot;
    HeliFlightControl flight;
    HeliRotor rotor;
    HeliGroundProbe ground;
    SeManager sounds;
    VehicleSeHelper::ImpactScaling impactScaling;
    RigidBodyContactSelfDamage bodyDamage;
    RigidBodyContactSelfDamage rotorDamage;
    LandingPlaySeProcedure landing;
    float landingVolumeScale = 0.05f;
    bool previousAnySeat = false;
    float idleLevel = 0.0f;
    float idleFall = kIdleFall;
    float submergeHeight = 0.0f;
    bool submergeAlongUp = true;
    uint8_t waterState = 0;
    VehicleSeHelper::VehicleWaterSe water;
    float targetDistanceWeight = 1.0f;  // how far enemies see it, as a factor
    VehicleEffectFactoryBasic downwash;
    EffectShockWave shockWave;
    bool softGround = true;
    VehicleEffectTaskManager wreck;
    // The peer's pose and how long its inputs are silent.
    tpk::mt::Quaternion targetRotation;
    tpk::mt::Vector targetPosition{0.0f, 0.0f, 0.0f, 1.0f};
    bool noTarget = true;
    int32_t silentSteps = 0;
    // Counts of what the step did, for the program's own checks.
    int32_t strikeCount = 0;
    int32_t strikeEffects = 0;  // strike sounds played
    int32_t strikeSpawns = 0;   // strike effects spawned
    int32_t landingSounds = 0;

protected:
    void SwitchToDead();
    bool IsDeadState() const { return m_wrecked; }
    float ContactDamageScale() const { return m_contactScale; }

private:
    void CreateBody(const tpk::TpoDocument& document);
    void ProbeStrike();
    void SpawnStrikeEffect(uint32_t material, const tpk::mt::Vector& at, const tpk::mt::Vector& normal, float strength);
    void TurnRotorNode();

    std::unique_ptr<ContactCtrlContactLisner> m_contactListener;
    int32_t m_layerMain = -1, m_layerRotor = -1, m_varSpeed = -1, m_varUp = -1, m_rotorNode = -1, m_mdlNode = -1;
    int32_t m_bodyRagdoll = -1;
    const tpk::TpoValue* m_ragdollContact = nullptr;
    RagdollDefaultContactCallback m_wreckContact;
    tpk::mt::Vector m_bodyNodeOffset{0.0f, 0.0f, 0.0f, 0.0f};
    float m_revolutionSteps = 0.0f;
    float m_rotorPhase = 0.0f;
    float m_timeInState = 0.0f;
    int32_t m_stepsInState = 0;
    float m_airborne = 0.0f;
    bool m_airborneHeavy = false;
    float m_contactScale = 1.0f;
    float m_rotorContactScale = 1.0f;
    bool m_built = false;
    bool m_wrecked = false;
    bool m_entered = false;
};
