#pragma once
// The base of vehicles, as far as their riders need it: a game object with
// a fixed list of seats that humans enter, drive through the seat's rider
// input block and leave again, and that can be scrapped (every rider leaves,
// it leaves its team unless it is a player's, its durability drops to 0, it
// is marked dead and removed). The vehicle classes fill the seats from their
// parameter files, move the seats' transforms and locators every step and
// read the riders' input blocks; the base keeps who sits where.
//
// Main thread only, inside the scene passes; owned by the scene system's
// lists like every scene object. Riders hold pointers to seats, so a class
// sizes `seats` once in its constructor and never again. World units,
// angles in radians.
#include <cstdint>
#include <string>
#include <vector>

#include "base/math/Matrix.h"
#include "game/objects/GameObjectBase.h"

class WeaponBase;
namespace tpk {
struct TpoValue;
}

// What the rider of a seat writes into it every step (the vehicle reads it).
struct VehicleRiderInput {
    tpk::mt::Vector move{0.0f, 0.0f, 0.0f, 1.0f};  // x sideways, y forward, -1..1
    tpk::mt::Vector aim{0.0f, 0.0f, 0.0f, 1.0f};   // x yaw, y pitch change of the step
    float triggers[2] = {0.0f, 0.0f};              // 0..1
    uint8_t buttons = 0;                           // bits 0 to 7

    void Clear() { *this = VehicleRiderInput{}; }
};

// How the camera sees from a taken seat and which weapons the seat works.
struct VehicleRiderRecord {
    int32_t cameraKind = 0;  // 0 the seat's own view, 1 a chase view
    tpk::mt::Matrix eyeLocator = tpk::mt::kIdentityMatrix;  // world matrix
    tpk::mt::Vector lookLocator{0.0f, 0.0f, 0.0f, 1.0f};    // world position
    float cameraParameters[2] = {0.1f, 0.1f};               // eye rate, look rate per step
    float pitchFactor = 1.0f;
    // For a pitch factor below 1: the eye node's local and world matrices and
    // the eye locator's offset in the node's frame.
    tpk::mt::Matrix eyeNodeLocal = tpk::mt::kIdentityMatrix;
    tpk::mt::Matrix eyeNodeWorld = tpk::mt::kIdentityMatrix;
    tpk::mt::Vector eyeLocatorOffset{0.0f, 0.0f, 0.0f, 1.0f};
    std::vector<WeaponBase*> weapons;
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

struct VehicleSeat {
    static constexpr uint8_t kNotOffered = 0x08;  // parameter flag: nobody may take the seat

    uint32_t mask = 0;                  // shares a bit with a rider's vehicle mask
    GameObjectBase* occupant = nullptr;  // null when free
    uint8_t parameterFlags = 0;
    // The ride locator: where a human must stand to enter, and how near.
    tpk::mt::Matrix rideLocator = tpk::mt::kIdentityMatrix;
    float rideRadius = 2.0f;
    tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;  // where the rider sits
    tpk::mt::Matrix exit = tpk::mt::kIdentityMatrix;   // where the rider gets out
    float pose[2] = {0.0f, 0.0f};                      // rider pose values, -1..1
    int32_t keyConfiguration = 0;                      // group of seven keyboard actions
    std::u16string animation;                          // played by the rider when ownAnimation
    bool ownAnimation = false;
    tpk::mt::Vector aimLimits{-1.0f, -1.0f, -1.0f, 1.0f};  // pitch, yaw, third; negative is off
    VehicleRiderInput input;
    float motor[2] = {0.0f, 0.0f};  // vibration asked of the rider's pad: large, small
    uint8_t riderVisible = 1;       // 0 hides the rider (a closed cabin)
    VehicleAimView aimView;
    VehicleRiderRecord rider;

    bool IsOffered() const { return (parameterFlags & kNotOffered) == 0; }
};

// Payload of the rider's exit message (0x80000011): where the vehicle is and
// where its rider gets out.
struct VehicleExitMessage {
    tpk::mt::Vector vehiclePosition{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector right{1.0f, 0.0f, 0.0f, 0.0f};
    tpk::mt::Vector up{0.0f, 1.0f, 0.0f, 0.0f};
    tpk::mt::Vector forward{0.0f, 0.0f, 1.0f, 0.0f};
    tpk::mt::Vector position{0.0f, 0.0f, 0.0f, 1.0f};
};

class VehicleBase : public GameObjectBase {
public:
    static constexpr uint32_t kMsgRiderExit = 0x80000011;

    struct InitParam : GameObjectBase::InitParam {};

    explicit VehicleBase(xgs::game::SceneObject::InitParamBase& param);
    ~VehicleBase() override;

    // Every vehicle alive, in the order they were made (main thread), so that
    // a human looking for a seat need not go through every object of a team.
    static const std::vector<VehicleBase*>& LiveVehicles();

    // Entrance test: some seat that the human may take is free and the human
    // stands within that seat's ride radius.
    virtual bool CanEnter(const GameObjectBase& human) const;
    // The seat the human may take from where it stands, or -1.
    int32_t FindEnterableSeat(const GameObjectBase& human) const;

    // The first seat the entrance test offers, taken by the human; null when none.
    static VehicleSeat* TryEnter(VehicleBase* vehicle, GameObjectBase* human);
    // Seat `index` taken by the human: null for a bad index or a taken seat
    // (unless forced: its rider then leaves first).
    static VehicleSeat* SetRider(VehicleBase* vehicle, GameObjectBase* human, int32_t index, bool force);
    // The seat's rider leaves: sequence -1 counts the vehicle's leave
    // sequence up, a higher number is taken over. The rider gets the exit
    // message with the seat's exit transform.
    static void Leave(VehicleBase* vehicle, VehicleSeat* seat, int32_t sequence);
    static void Scrap(VehicleBase* vehicle);
    // Durability (and its maximum) from a setting node: element 0 times
    // element 1. The online tables' scaling joins when game data has them.
    // A missing node or element reads as 0 (traced); nothing without a vehicle.
    static void SetupFromNode(VehicleBase* vehicle, const tpk::TpoValue* node);

    // The seat's position in the list; -1 when it is none of this vehicle's.
    int32_t SeatIndex(const VehicleSeat* seat) const;
    int32_t SeatCount() const { return static_cast<int32_t>(seats.size()); }
    // The seat a rider sits in; null when it rides none of them.
    VehicleSeat* SeatOf(const GameObjectBase* rider);
    bool IsScrapped() const { return m_scrapped; }

    std::vector<VehicleSeat> seats;
    int32_t leaveSequence = 0;
    // How active the vehicle's AI is: 1 drives, 0 holds still (a mission
    // switches it).
    float aiActivity = 1.0f;

private:
    bool m_scrapped = false;
};
