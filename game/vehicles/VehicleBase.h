#pragma once
// The base of every vehicle (cars, bikes, tanks, helicopters, walking
// robots): a game object with riding positions (seats) that riders enter,
// drive through their seat's input block and leave; weapon slots mounted at
// model nodes and worked from seats; the model with its animation
// controller, the ragdoll that carries its bodies and wreck, the damage
// smoke and the contact damage of its bodies; a team that follows its
// riders; destruction; and the online rules (which peer drives, which
// applies damage, the seat and dead notes, weapon events).
//
// A class adds the motion (physics car, tracks, rotors, legs) and its own
// reactions and calls the base's passes first. Seats come from the
// parameter file's "vehicle_riding_position" (a class or test may also
// size `seats` by hand in its constructor and place the seats itself);
// riders hold pointers to seats and slots, so neither list changes size
// after construction.
//
// Threads: main thread only, inside the scene passes, except the contact
// listener (VehicleBase_Contact.h), which the physics step calls on its
// own thread. Ownership: the scene system's lists own the vehicle; the
// vehicle owns its model, ragdoll, smoke and contact damage; riders and
// weapons are separate scene objects held by weak handles (weapons also
// ride the vehicle, so they go with it). Units: world units, steps of
// 1/60 s, angles in radians (degrees in parameter files, converted when read).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "animation_physics/animation/ModelLocator.h"
#include "base/handles/SmartPtr.h"
#include "base/math/Matrix.h"
#include "game/objects/GameObjectBase.h"
#include "game/vehicles/VehicleShotRecoil.h"

class AnimationModel;
class ModelNodeEffect;
class NodeTargetList;
class RagdollController;
class RigidBodyContactDamageControl;
class VehicleBase;
class VehicleWeaponAim;
class WeaponBase;
namespace tpk {
struct TpoValue;
class SerialStream;
}  // namespace tpk
namespace tpm {
struct InstanceNode;
}

// What the rider of a seat writes into it every step (the vehicle reads it
// in the next step: vehicles run first in the passes).
struct VehicleRiderInput {
    tpk::mt::Vector move{0.0f, 0.0f, 0.0f, 1.0f};  // the move stick: x sideways, y forward, -1..1
    tpk::mt::Vector aim{0.0f, 0.0f, 0.0f, 1.0f};   // the view stick: x yaw, y pitch change of the step
    float triggers[2] = {0.0f, 0.0f};              // 0..1 (keys give 0 or 1)
    uint8_t buttons = 0;                           // bits 0 to 7 of the rider's mapping

    void Clear() { *this = VehicleRiderInput{}; }
};

// How the game camera sees from a taken seat and which weapons the seat works.
struct VehicleRiderRecord {
    int32_t cameraKind = 0;  // the camera locator's "Type": 0 the seat's own view, 1 a chase view
    tpk::mt::Matrix eyeLocator = tpk::mt::kIdentityMatrix;  // world matrix of the camera locator
    tpk::mt::Vector lookLocator{0.0f, 0.0f, 0.0f, 1.0f};    // world position of "LookTarget"
    float cameraParameters[2] = {0.1f, 0.1f};               // eye rate, look rate per step
    float pitchFactor = 1.0f;                               // "XAngleAdjust"
    // For a pitch factor below 1: the eye node's local and world matrices and
    // the eye locator's offset in the node's frame.
    tpk::mt::Matrix eyeNodeLocal = tpk::mt::kIdentityMatrix;
    tpk::mt::Matrix eyeNodeWorld = tpk::mt::kIdentityMatrix;
    tpk::mt::Vector eyeLocatorOffset{0.0f, 0.0f, 0.0f, 1.0f};
    std::vector<WeaponBase*> weapons;  // the seat's slots' weapons, null for an empty slot
};

// Where the rider of a seat points (the spot marker's ray): none, one fixed
// locator, or from the first node towards the second.
struct VehicleAimView {
    enum Kind : int32_t { kNone = 0, kFixed = 1, kNodes = 2 };
    int32_t kind = kNone;
    tpk::mt::Matrix fixed = tpk::mt::kIdentityMatrix;  // world matrix
    tpk::mt::Vector from{0.0f, 0.0f, 0.0f, 1.0f};      // world positions of the two nodes
    tpk::mt::Vector to{0.0f, 0.0f, 1.0f, 1.0f};
};

// One weapon slot: a weapon object mounted at a model node and worked from
// the seats that list it.
struct VehicleWeaponSlot {
    tpk::ut::WeakPtr<xgs::game::SceneObject> handle;
    WeaponBase* weapon = nullptr;  // null until mounted
    tpm::InstanceNode* node = nullptr;
    // What the slot's shots kick (the vehicle class applies it when the slot
    // fires); none until a weapon with a recoil setting is mounted.
    VehicleShotRecoil::Holder recoil;
    VehicleBase* owner = nullptr;  // set only when the node was found
    float powerScale = 1.0f;
    bool mountMark = false;  // set on mounting, cleared by ClearWeaponMountMarks

    // The weapon while its object lives, else null.
    WeaponBase* Live() const;
};

// One riding position.
struct VehicleSeat {
    static constexpr uint8_t kNotOffered = 0x08;  // parameter flag: nobody may take the seat

    uint32_t mask = 0;                   // the rider mask: shares a bit with a rider's vehicle mask
    GameObjectBase* occupant = nullptr;  // the rider, null when free
    uint8_t parameterFlags = 0;
    // The enter locator's world matrix (the exit matrix too) and radius: a
    // rider strictly within radius + 0.5 of its position may enter.
    tpk::mt::Matrix rideLocator = tpk::mt::kIdentityMatrix;
    float rideRadius = 2.0f;
    tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;  // the ride matrix: where the rider sits
    tpk::mt::Matrix exit = tpk::mt::kIdentityMatrix;   // where the rider gets out
    float pose[2] = {0.0f, 0.0f};                      // rider pose values, -1..1
    int32_t keyConfiguration = 0;                      // the control scheme: group of keyboard actions
    std::u16string animation;                          // played by the rider when ownAnimation
    bool ownAnimation = false;
    tpk::mt::Vector aimLimits{-1.0f, -1.0f, -1.0f, 1.0f};  // pitch, yaw, third; negative is off
    VehicleRiderInput input;
    float motor[2] = {0.0f, 0.0f};  // feedback A and B handed to the rider's pad: large, small
    uint8_t riderVisible = 1;       // "DispCharacter": 0 hides the rider (a closed cabin)
    VehicleAimView aimView;
    VehicleRiderRecord rider;

    // Read from the parameter file (empty for seats placed by hand).
    VehicleBase* owner = nullptr;
    const tpk::TpoValue* riderAnimation = nullptr;  // the ride locator block's "Animation"
    const tpk::TpoValue* cameraParameter = nullptr;  // the camera locator block's "Param"
    std::u16string textKey;                          // the seat text's key and text
    std::u16string text;
    tpm::ModelLocator enterEntry;
    tpm::ModelLocator rideEntry;
    tpm::ModelLocator cameraEntry;
    tpm::ModelLocator lookEntry;
    std::vector<VehicleWeaponSlot*> weaponSlots;  // the slots worked from this seat
    VehicleWeaponAim* weaponAim = nullptr;        // set by a class with turrets

    // Who sits here (also for a rider that died since), and who left last
    // with a leave that advanced the vehicle's leave sequence.
    tpk::ut::WeakPtr<xgs::game::SceneObject> riderHandle;
    tpk::ut::WeakPtr<xgs::game::SceneObject> previousRider;
    int32_t noteTimer = 0;    // steps to the next seat note
    int32_t noteBackOff = 0;  // halves the note timer while above 0

    bool IsOffered() const { return (parameterFlags & kNotOffered) == 0; }
};

// Payload of the rider's exit message (0x80000011): the vehicle's target
// point and the exit matrix (the seat's enter locator).
struct VehicleExitMessage {
    tpk::mt::Vector vehiclePosition{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector right{1.0f, 0.0f, 0.0f, 0.0f};
    tpk::mt::Vector up{0.0f, 1.0f, 0.0f, 0.0f};
    tpk::mt::Vector forward{0.0f, 0.0f, 1.0f, 0.0f};
    tpk::mt::Vector position{0.0f, 0.0f, 0.0f, 1.0f};
};

class VehicleBase : public GameObjectBase {
public:
    using RidingPosition = VehicleSeat;
    using RiderInput = VehicleRiderInput;
    using Weapon = VehicleWeaponSlot;
    // Softens a vehicle body's contacts and limits its spin (VehicleBase_Contact.h).
    class ContactCtrlContactLisner;

    static constexpr uint32_t kMsgRiderExit = 0x80000011;  // RideExit
    static constexpr TeamID kEmptyTeam = 5;
    // The occupancy mask has eight seat bits; seats past them are not kept.
    static constexpr int32_t kMaxSeats = 8;
    static constexpr float kEnterMargin = 0.5f;
    static constexpr int32_t kSendPeriod = 6;
    static constexpr float kDestructionFactor = 10.0f;  // of the maximum durability
    // The seat and dead notes, and the one network event kind of the base.
    static constexpr int32_t kSeatNote = 3;
    static constexpr int32_t kDeadNote = 4;
    static constexpr int32_t kWeaponEvent = 0;
    // Bits of the rider input record on the wire.
    enum InputField : uint32_t {
        kMoveX = 0x01, kMoveY = 0x02, kViewX = 0x04, kViewY = 0x08, kTrigger1 = 0x10, kTrigger2 = 0x20,
        kButtons = 0x40,
    };

    // Parameter keys.
    static constexpr const char16_t* kKeyRidingPosition = u"vehicle_riding_position";
    static constexpr const char16_t* kKeyWeaponSetting = u"vehicle_weapon_setting";
    static constexpr const char16_t* kKeyDamageEffect = u"vehicle_damage_effect";
    static constexpr const char16_t* kKeyVehicleSetup = u"vehicle_setup";
    static constexpr const char16_t* kKeyMissionSetup = u"mission_setup";
    static constexpr const char16_t* kKeyAnimationModel = u"animation_model";
    static constexpr const char16_t* kKeyRagdoll = u"ragdoll";
    // Whether the vehicle's AI fights (int, 0 it only drives; 1 when absent)
    // and the pitch of a turret's barrel at the aim's zero (degrees, 0 when
    // absent), which the AI's aim limits count from.
    static constexpr const char16_t* kKeyAiAttack = u"vehicle_ai_attack";
    static constexpr const char16_t* kKeyAiPitchOffset = u"vehicle_ai_pitch_offset";

    struct InitParam : GameObjectBase::InitParam {};

    // ragdollMode: the mode the ragdoll's bodies start in (1 hit volumes for
    // cars, tanks and the ground robot; 2 keyframed bodies for helicopters,
    // the walking robots and the plain base made by name).
    explicit VehicleBase(xgs::game::SceneObject::InitParamBase& param, int32_t ragdollMode = 2);
    ~VehicleBase() override;

    // Every vehicle alive, in the order they were made (main thread), so that
    // a human looking for a seat need not go through every object of a team.
    static const std::vector<VehicleBase*>& LiveVehicles();

    // ---- Scene-object and game-object slots ----
    void SafeUpdate() override;
    void PreUpdate(const xgs::game::UpdateContext& context) override;
    void Update(const xgs::game::UpdateContext& context) override;
    bool OnMessage(uint32_t code, void* payload) override;
    void OnDamageReaction(DamageInfo& damage) override;
    bool AcceptRemoteDamage(bool remote, bool forced) override;
    bool SendDurabilityNote() override;
    int32_t Authority() const override;
    void ReceiveEvent(tpk::SerialStream& stream) override;
    void ReceiveNoteEvent(tpk::SerialStream& stream) override;

    // ---- Vehicle slots ----
    // Ragdoll step, the model at the vehicle's matrix, the main layer's
    // clip commands, the ragdoll's bodies to their nodes.
    virtual void UpdateModel();
    // The setup node's [0][0] durability and [0][1] weapon power factors,
    // with the AI level and the difficulty's vehicle factors when AI-driven.
    virtual void ApplyMissionSetup(const tpk::TpoValue* setup);
    // Sets slot n's fire request for this step while its weapon lives.
    virtual void PullTrigger(int32_t slot);
    // Feedback A from a firing slot's weapon (twice its recoil value); the
    // kick of the shot is the class's (the slot's recoil).
    virtual void OnWeaponFired(int32_t slot);
    // Seats the rider in the first seat its vehicle mask fits that is free
    // and whose enter point lies strictly within radius + 0.5; null when none.
    virtual VehicleSeat* TryEnter(GameObjectBase* rider);
    // Per-step online upkeep (subclasses add their driving state).
    virtual void OnlineUpdate();
    // A weapon event: the slot, then the weapon's own event body.
    virtual void OnWeaponEvent(tpk::SerialStream& stream);
    // A dead note from the peers: the vehicle is destroyed here too.
    virtual bool OnOnlineDeadEvent();

    // ---- Seats ----
    // Whether TryEnter would seat the rider now; changes nothing.
    bool HasFreeSeatInReach(const GameObjectBase& rider) const;
    // TryEnter with a permission per seat (a negative one skips the seat);
    // the seat's previous rider is forgotten.
    VehicleSeat* TryEnterPermitted(GameObjectBase* rider, const int32_t* permissions, int32_t count);
    // Seat n taken by the rider: null for a bad index or a seat still taken
    // (force makes its rider leave first).
    VehicleSeat* SetRider(GameObjectBase* rider, int32_t n, bool force);
    // The seat's rider leaves: sequence -1 for a leave decided here (the
    // leave sequence counts up), else a peer's leave sequence (taken over
    // when higher). The rider gets RideExit while it lives.
    void Leave(VehicleSeat* seat, int32_t sequence);
    // Every rider leaves, the vehicle leaves its team unless a player's, is
    // marked dead, and its destruction reaction runs with 10 x its maximum
    // durability (damage flag 0x40).
    void DestroyNow();
    void PlayDestruction();
    // The largest distance from the vehicle's origin to a seat's enter point.
    float ComputeSeatReach() const;

    int32_t SeatIndex(const VehicleSeat* seat) const;
    int32_t SeatCount() const { return static_cast<int32_t>(seats.size()); }
    // The seat a rider sits in; null when it rides none of them.
    VehicleSeat* SeatOf(const GameObjectBase* rider);
    // The seat bits (0 to 7) with the change bits after them.
    uint16_t GetOccupancy() const { return m_occupancy; }
    int32_t AllSeatsMask() const;

    // ---- Weapons ----
    // Creates slot `slot`'s weapon from a weapon node (int 0: none; else
    // [file, recoil setting, [turn rate in degrees per second, rise, fall]]).
    void MountWeapon(VehicleWeaponAim* aim, const tpk::TpoValue* node, int32_t slot);
    // Makes the weapon object of `file` at the slot's node, the slot taking
    // the recoil; a class that is no weapon leaves the slot empty.
    bool SetWeaponObject(int32_t slot, const char16_t* file, const VehicleShotRecoil::Holder& recoil,
                         float powerScale);
    void ClearWeaponMountMarks();
    void AddFeedback(float a, float b);
    std::vector<VehicleWeaponSlot>& WeaponSlots() { return m_weapons; }
    const std::vector<VehicleWeaponSlot>& WeaponSlots() const { return m_weapons; }

    // ---- Set-up ----
    const tpk::TpoValue* GetMissionSetup() const;
    const tpk::TpoValue* GetVehicleSetup() const;
    // Durability (and its maximum) from a setting node: element 0 times
    // element 1. A missing node or element reads as 0 (traced); nothing
    // without a vehicle.
    static void SetupFromNode(VehicleBase* vehicle, const tpk::TpoValue* node);

    // ---- Online (VehicleBase_Online.cpp) ----
    // Whether the inputs of seat n are produced on this peer.
    bool IsSeatLocal(int32_t n) const;
    // Seat 0's live rider is a remote copy.
    bool IsDriverRemote() const;
    bool HasDamageAuthority() const;
    bool SendSeatNote(const VehicleSeat& seat);
    bool SendDeadNote();
    // The note timer from the back-off and one draw of the global random
    // state: 400 / 2^k + (high half of the state x (300 / 2^k)) >> 32.
    static int32_t NoteTimerFor(int32_t backOff, uint64_t drawn);
    void ResetNoteTimer(VehicleSeat& seat);
    // The fields of `mask` (InputField) in order; the rest untouched. A
    // number that is not finite reads as 0.
    static void WriteRiderInput(const VehicleRiderInput& input, tpk::SerialStream& stream, uint32_t mask);
    static bool ReadRiderInput(VehicleRiderInput& input, tpk::SerialStream& stream, uint32_t mask);
    void FollowRemoteAims();
    // The rider of the seat that works `child` (a weapon); null when none.
    GameObjectBase* GetControllerOfChild(const xgs::game::SceneObject* child) const;
    // Whether this peer sends the vehicle's state (the network flag word's bit 1).
    bool IsSender() const { return (networkFlags & kNetworkSender) != 0; }
    // What a peer's record may place or push a copy to: a position within
    // kRemoteExtent of the origin on every axis (beyond any map), a speed
    // of at most kRemoteSpeedFactor times the vehicle's top speed. Outside
    // them the reader refuses the whole record, traced under its name, and
    // the copy keeps its last good state. Either pointer may be null.
    static constexpr float kRemoteExtent = 16384.0f;
    static constexpr float kRemoteSpeedFactor = 4.0f;
    static constexpr float kDefaultTopSpeed = 60.0f;
    bool RemoteMotionInBounds(const char* reader, const tpk::mt::Vector* position,
                              const tpk::mt::Vector* velocity) const;
    // Units a second; the classes without a top speed of their own (the
    // walking robots) take kDefaultTopSpeed.
    virtual float TopSpeed() const { return kDefaultTopSpeed; }

    // ---- Parts ----
    AnimationModel& Model() { return *m_model; }
    RagdollController& Ragdoll() { return *m_ragdoll; }
    ModelNodeEffect& DamageSmoke() { return *m_smoke; }
    RigidBodyContactDamageControl& ContactDamage() { return *m_contactDamage; }
    int32_t GetMainLayer() const { return m_mainLayer; }
    bool IsAiDriven() const;

    std::vector<VehicleSeat> seats;
    int32_t leaveSequence = 0;
    float feedback[2] = {0.0f, 0.0f};  // A and B, 0..1, handed to the seats at the end of Update
    float weaponPowerScale = 1.0f;
    float durabilityScale = 1.0f;  // ApplyMissionSetup's factor while not AI-driven
    float seatReach = 0.0f;
    tpk::mt::Vector velocity{0.0f, 0.0f, 0.0f, 1.0f};  // set by the class, handed to the weapons
    int32_t authorityOverride = 0;  // 1 this peer, 2 another peer, else the host decides
    // How active the vehicle's AI is: 1 drives, 0 holds still (a mission switches it).
    float aiActivity = 1.0f;
    // The AI's attack setting (0: it never aims or fires) and its barrel's
    // pitch offset in radians, from the parameter file.
    int32_t aiAttack = 1;
    float aiPitchOffset = 0.0f;

protected:
    // Seats, slots and smoke from the parameter file (construction steps 8 to 10).
    void AddRidingPosition(const tpk::TpoValue* entry);
    void ReadWeaponSettings(const tpk::TpoValue* settings);
    void SetupDamageSmoke(const tpk::TpoValue* settings);
    // The seats' matrices and camera records from their locators.
    void RefreshSeatLocators();
    // The enter point of a seat: its enter locator, else its placed matrix.
    tpk::mt::Vector EnterPoint(const VehicleSeat& seat) const;
    float EnterRadius(const VehicleSeat& seat) const;
    void MarkSeat(size_t n, bool occupied);

private:
    // The first seat TryEnter would take (permissions may be null); -1 when none.
    int32_t FindEnterableSeat(const GameObjectBase& rider, const int32_t* permissions, int32_t count) const;
    void Seat(VehicleSeat& seat, GameObjectBase* rider);
    void UpdateTeamFromRiders();

    std::vector<VehicleWeaponSlot> m_weapons;
    uint16_t m_occupancy = 0;
    int32_t m_mainLayer = -1;
    std::unique_ptr<AnimationModel> m_model;
    std::unique_ptr<RagdollController> m_ragdoll;
    std::unique_ptr<NodeTargetList> m_nodeTargets;
    std::unique_ptr<ModelNodeEffect> m_smoke;
    std::unique_ptr<RigidBodyContactDamageControl> m_contactDamage;
    bool m_smokeReady = false;
    bool m_tracedSeatCount = false;
    // The seats' camera and look locators, which are no aim points.
    std::vector<std::u16string> m_viewLocators;
};
