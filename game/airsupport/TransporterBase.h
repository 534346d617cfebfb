#pragma once
// The common base of the transport ships that bring a load to a drop point
// (the single container ship Transporter and the wire-carrying
// Transporter_Formation). It owns the flight plan: approach at 1 unit a
// step, hover 50 below the height the ship had when it was given its drop
// point, let go of the load, climb back to cruise height and fly off to an
// exit point 1000 away in a random direction, where it removes itself. Two
// radio lines go through the talk manager: one while hovering, one when
// departing. Ships join team 5.
//
// Made by class name from a parameter file and then given the drop point
// with StartCarrier (by a mission native or a thrown smoke candle). Main
// thread only, inside the scene passes; owned by the scene system's lists.
// World units, velocities in units a step, headings in radians about y
// (0 along +z), state clocks in seconds and steps of 1/60 s.
#include <cstdint>
#include <string>

#include "base/handles/SmartPtr.h"
#include "base/math/Vector.h"
#include "game/objects/GameObjectBase.h"
#include "game/objects/StateMachine.h"

namespace tpk {
struct TpoValue;
}
struct SupportNetworkRecord;
class VehicleBase;

class TransporterBase : public GameObjectBase {
public:
    static constexpr int32_t kTeam = 5;
    static constexpr float kEasing = 0.01f;          // velocity and drawn yaw follow by 1 % a step
    static constexpr float kMaxTurn = 0.01f;         // radians a step
    static constexpr float kDropBelow = 50.0f;       // the hover height under the ship's height
    static constexpr float kHoverReach = 150.0f;     // approach ends closer than this
    static constexpr float kExitDistance = 1000.0f;  // exit point from the drop point
    static constexpr float kExitReach = 100.0f;      // removed closer than this to the exit
    static constexpr float kApproachSpeed = 1.0f;
    static constexpr float kHoverSpeed = 1.0f;
    static constexpr float kClimbSpeed = 2.0f;
    static constexpr float kDepartSpeed = 2.0f;
    static constexpr float kDepartBlend = 0.02f;
    static constexpr float kSteerGain = 0.01f;          // hover and climb: speed = distance x this
    static constexpr float kHoverHoldSeconds = 3.0f;    // no descent before this
    static constexpr float kHoverSeconds = 11.0f;       // release after this
    static constexpr float kReleaseSeconds = 1.0f;
    static constexpr float kClimbSeconds = 3.0f;
    static constexpr int32_t kFirstTalkStep = 420;
    static constexpr int32_t kSecondTalkStep = 30;

    // The flight states' codes, in the order of the state slots.
    enum Flight : int32_t { kApproach = 28, kHover = 29, kRelease = 30, kClimb = 31, kDepart = 32 };

    struct InitParam : GameObjectBase::InitParam {};
    using State = StateMachine::Agent<TransporterBase>::State;

    explicit TransporterBase(xgs::game::SceneObject::InitParamBase& param);
    ~TransporterBase() override;

    void Update(const xgs::game::UpdateContext& context) override;

    // The flight states (phase 0 enter, 1 step, 2 leave); a ship overrides
    // one by overriding its slot and calling the base's.
    virtual void StateApproach(int32_t phase, void* a, void* b);
    virtual void StateHover(int32_t phase, void* a, void* b);
    virtual void StateRelease(int32_t phase, void* a, void* b);
    virtual void StateClimb(int32_t phase, void* a, void* b);
    virtual void StateDepart(int32_t phase, void* a, void* b);

    // Flies to `target` and lets go of its load there, hovering facing
    // `heading` + pi. The base uses the point and the heading; the ships
    // take the container class (a parameter file; the formation reads it
    // not), the cargo class, the cargo's setup node (null: the vehicle's
    // own "mission_setup"), the rider flag (1: an AI crew of team 2 with its
    // weapons off) and the level.
    virtual void StartCarrier(const tpk::ut::WeakPtr<xgs::game::SceneObject>& owner, const tpk::mt::Vector& target,
                              float heading, const char16_t* containerFile, const char16_t* vehicleFile,
                              const tpk::TpoValue* vehicleSetting, int32_t mode, float scale);
    // The listener of the radio lines and the talk tables of arrival and of
    // delivery; either may be null.
    virtual void SetTalk(GameObjectBase* speaker, const char16_t* first, const char16_t* last);
    // The online key of the cargo; nothing in the base (it carries none).
    virtual void RegisterNetwork(const SupportNetworkRecord& record);

    // Which flight state runs (kApproach..kDepart), -1 before any.
    int32_t FlightState() const;
    const StateMachine::RunRecord& StateRecord() const { return m_stateRecord; }
    bool Started() const { return m_started; }
    // The point given to StartCarrier, and the drop point made of it.
    const tpk::mt::Vector& Target() const { return m_target; }
    const tpk::mt::Vector& DropPoint() const { return dropPoint; }
    const tpk::mt::Vector& ExitPoint() const { return exitPoint; }
    int32_t TalksPlayed() const { return m_talksPlayed; }

    // What both ships and the container do with a delivered cargo:
    // A vehicle is set up from `setup`, or without one from its own
    // "mission_setup" node; with neither it keeps what it was built with
    // (traced). The recipient, while it lives, gets the vehicle notice.
    static void SetUpCargoVehicle(VehicleBase& vehicle, const tpk::TpoValue* setup);
    static void HandOver(const tpk::ut::WeakPtr<xgs::game::SceneObject>& recipient, VehicleBase& vehicle);
    // Online: the cargo loses its pad binding and is registered under the key.
    static void RegisterCargo(GameObjectBase& cargo, const SupportNetworkRecord& key);

    float cruiseHeight = 0.0f;
    tpk::mt::Vector velocity{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Vector targetVelocity{0.0f, 0.0f, 0.0f, 1.0f};
    float shownYaw = 0.0f;
    float yaw = 0.0f;
    tpk::mt::Vector dropPoint{0.0f, 0.0f, 0.0f, 1.0f};
    float hoverHeading = 0.0f;
    tpk::mt::Vector exitPoint{0.0f, 0.0f, 0.0f, 1.0f};

protected:
    // Steers the yaw towards h by at most kMaxTurn.
    void SteerTo(float h);
    // The radio line of one talk table (0 first, 1 second).
    void Talk(int32_t which);
    void ChangeFlight(State state) { m_flight.ChangeState(state); }

private:
    StateMachine::RunRecord m_stateRecord;
    StateMachine::Agent<TransporterBase> m_flight;
    tpk::ut::WeakPtr<xgs::game::SceneObject> m_listener;
    std::u16string m_talk[2];
    bool m_started = false;
    tpk::mt::Vector m_target{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_talksPlayed = 0;
};
