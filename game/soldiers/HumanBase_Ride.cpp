// Riding of HumanBase: the entrance check, entering a seat, the Ride body
// state, the rider's input into the seat, the seated pose, getting out at the
// vehicle's exit transform, and the ride and leave events sent to the peers.
#include <algorithm>
#include <cmath>

#include "animation_physics/physics/PhysicsCommon.h"
#include "animation_physics/physics/PhysicsWorld.h"
#include "base/data/SerialStream.h"
#include "framework/input/InputSettings.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameNetworkLink.h"
#include "game/objects/TeamManager.h"
#include "game/soldiers/HumanBase.h"
#include "game/vehicles/VehicleBase.h"
#include "platform/physics/World.h"

namespace {

using tpk::mt::Matrix;
using tpk::mt::Vector;
using Record = xgs::ControllerManager::PlayerInput;

// Raw inputs of the record's axes, in ControllerManager's channel order.
enum RawInput : int32_t {
    kRawA = 6, kRawB = 7, kRawX = 8, kRawY = 9, kRawLeftTrigger = 10, kRawRightTrigger = 11,
    kRawLB = 12, kRawRB = 13, kRawLeftThumb = 14, kRawRightThumb = 15,
};
// The keyboard's seat actions: six groups of seven from action 37 on.
constexpr int32_t kSeatActionBase = 37;
// Group 2 with offset 4 reads action 37 + 14 + 4 = 55; the last action in use is 37 + 35 + 6 = 78.
constexpr int32_t kSeatActionGroups = 6;
constexpr float kExitReach = 1.1111112f;  // the clearance ray looks a ninth beyond the exit
// The product of the reach and the shortfall is 1, so a hit at the very end of the ray still leads
// back to the intended exit.
constexpr float kExitShortfall = 0.9f;

bool RawHeld(const Record& r, int32_t raw) { return xgs::ControllerManager::IsHeld(r.axes[raw]); }

// Action `offset` of the seat's key group; a group outside the six reads as
// nothing held.
bool SeatActionHeld(const Record& r, int32_t group, int32_t offset) {
    if (group < 0 || group >= kSeatActionGroups) return false;
    return xgs::ControllerManager::IsHeld(r.buttons[kSeatActionBase + 7 * group + offset]);
}

// Returns false both when there is no physics world and when nothing is hit; *fraction then keeps
// its old value.
bool CastExitRay(const Vector& from, const Vector& to, float* fraction) {
    xgs::game::PhysicsWorld* holder = xgs::game::PhysicsWorld::GetScene();
    const pal::physics::World* world = holder ? holder->GetWorld() : nullptr;
    if (!world) return false;
    pal::physics::ClosestRayHitCollector closest;
    world->CastRay({xgs::havok::ToPhysics(from), xgs::havok::ToPhysics(to), HumanBase::kExitRayFilter}, closest);
    if (!closest.HasHit()) return false;
    *fraction = closest.GetHit().fraction;
    return true;
}

// f may be above 1, which continues the line beyond `to`; the exit ray relies on that.
Vector Along(const Vector& from, const Vector& to, float f) {
    return {from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f, from.z + (to.z - from.z) * f, 1.0f};
}

// Offers every vehicle of team 5 and then of the human's own team to `callback`.
void EnumerateVehicles(const HumanBase& human, TeamManager::EnumCallback& callback) {
    TeamManager* teams = TeamManager::GetInstance();
    if (!teams) return;
    teams->EnumerateTeam(HumanBase::kVehicleTeam, callback);
    if (human.GetTeam() != kNoTeam) teams->EnumerateTeam(human.GetTeam(), callback);
}

}  // namespace

class HumanBase::EnterVehicleEnumCallback : public TeamManager::EnumCallback {
public:
    explicit EnterVehicleEnumCallback(HumanBase& human) : m_human(human) {}
    void Invoke(GameObjectBase* object) override {
        // The enumeration keeps offering vehicles after a success. Without this test a later
        // TryEnter would replace the seat already won.
        if (seat) return;
        auto* candidate = dynamic_cast<VehicleBase*>(object);
        if (!candidate) return;
        seat = candidate->TryEnter(&m_human);
        if (seat) vehicle = candidate;
    }
    VehicleBase* vehicle = nullptr;
    VehicleSeat* seat = nullptr;

private:
    HumanBase& m_human;
};

// ridden is a plain pointer that may outlive its vehicle. It is only compared with the locked
// handle, never followed, until the two agree.
VehicleBase* HumanBase::LiveVehicle() const {
    if (!ridden) return nullptr;
    const xgs::game::SceneObjectHandle held = vehicleHandle.Lock();
    return held.Get() == ridden ? ridden : nullptr;
}

// The seat is reached through the vehicle, so the stored pointer is handed out only while that
// vehicle is alive.
VehicleSeat* HumanBase::LiveSeat() const { return LiveVehicle() ? seat : nullptr; }

bool HumanBase::CheckVehicleEntrance() {
    // The vehicles of team 5 and of the human's own team, from the vehicles
    // alive rather than from every member of the teams: every player asks
    // each step.
    TeamManager* teams = TeamManager::GetInstance();
    if (!teams || ridden) return false;
    for (VehicleBase* vehicle : VehicleBase::LiveVehicles()) {
        // A human without a team is offered only the shared vehicle team, so two objects without a
        // team do not count as allies.
        const bool offered = teams->Contains(kVehicleTeam, vehicle) || (GetTeam() != kNoTeam && teams->Contains(GetTeam(), vehicle));
        if (offered && vehicle->HasFreeSeatInReach(*this)) return true;
    }
    return false;
}

// Takes the first vehicle that grants a seat. The ride fields must be set before the event and the
// action change, because both OnlineEvent_VehicleRide and Ride look up the vehicle or seat through
// LiveVehicle.
void HumanBase::EnterVehicle() {
    if (ridden || (poseFlags & HumanPose::NoVehicle) || captureState != 0) return;
    EnterVehicleEnumCallback callback(*this);
    EnumerateVehicles(*this, callback);
    if (!callback.seat) return;
    ridden = callback.vehicle;
    seat = callback.seat;
    vehicleHandle = tpk::ut::WeakPtr<xgs::game::SceneObject>(ridden->LockSelf());
    // Throws away mouse movement left from an earlier ride, which would otherwise turn the new
    // seat's aim.
    aimRemainder = {0.0f, 0.0f, 0.0f, 1.0f};
    OnlineEvent_VehicleRide();
    agent.ChangeAction(&HumanBase::Ride);
}

// Does nothing when the vehicle is gone, so callers need not check first. The local pointer is
// needed because ridden is already null when the leave sequence is copied.
void HumanBase::LeaveVehicle(int32_t sequence) {
    VehicleBase* vehicle = LiveVehicle();
    if (!vehicle) return;
    // The exit message drops the ride fields before Leave returns.
    vehicle->Leave(seat, sequence);
    net.leaveSequence = vehicle->leaveSequence;
}

// For a seat that has already been assigned: unlike EnterVehicle, it asks the vehicle for nothing
// and sends no ride event.
void HumanBase::TakeSeat(VehicleBase* vehicle, VehicleSeat* taken) {
    if (!vehicle || !taken) return;
    ridden = vehicle;
    seat = taken;
    vehicleHandle = tpk::ut::WeakPtr<xgs::game::SceneObject>(vehicle->LockSelf());
    agent.ChangeAction(&HumanBase::Ride);
}

// Only forgets the ride on the human's side; it neither tells the vehicle nor changes the running
// action.
void HumanBase::DropRide() {
    vehicleHandle.Reset();
    seat = nullptr;
    ridden = nullptr;
}

// Places the human at the exit, shortened by two rays, sets matrix, rigid body and view to match,
// and then drops the ride.
void HumanBase::OnVehicleExit(const VehicleExitMessage& exit) {
    Matrix world = tpk::mt::kIdentityMatrix;
    world.SetRow(0, {exit.right.x, exit.right.y, exit.right.z, 0.0f});
    world.SetRow(1, {exit.up.x, exit.up.y, exit.up.z, 0.0f});
    world.SetRow(2, {exit.forward.x, exit.forward.y, exit.forward.z, 0.0f});
    Vector p{exit.position.x, exit.position.y, exit.position.z, 1.0f};
    const Vector s{exit.vehiclePosition.x, exit.vehiclePosition.y, exit.vehiclePosition.z, 1.0f};
    // Stop short of whatever stands between the vehicle and the exit, or
    // just beyond it, so the human does not get out inside a wall.
    const Vector e = Along(s, p, kExitReach);
    float f = 1.0f;
    // For an exit 9 units away the ray is 10 long. A wall at 5 gives a fraction of 0.5 and places
    // the human at 4.5; a wall at 9.5, just past the exit, still pulls the human back to 8.55.
    if (CastExitRay(s, e, &f)) p = Along(s, e, kExitShortfall * f);
    // The second ray runs from one unit above down to the point and lifts the human onto whatever
    // it meets. With the point at height 10, a hit at fraction 0.3 puts the human at 10.7.
    const Vector raised{p.x, p.y + 1.0f, p.z, 1.0f};
    if (CastExitRay(raised, p, &f)) p = Along(raised, p, f);
    world.SetRow(3, p);
    SetWorld(world);
    body = world;
    // FollowWalkingBody takes the position from the rigid body, so leaving it behind would pull
    // the human back.
    if (pal::physics::RigidBody* rigid = walk.body.GetRigidBody()) rigid->SetPosition(xgs::havok::ToPhysics(p));
    const float forwardX = exit.forward.x, forwardZ = exit.forward.z;
    const float yaw = (forwardX == 0.0f && forwardZ == 0.0f) ? 0.0f : std::atan2(forwardX, forwardZ);
    aimAngles = {0.0f, yaw, 0.0f, 1.0f};
    // Both angles get the same value, so the view does not swing round from the angles used in the
    // seat.
    smoothedAim = aimAngles;
    DropRide();
}

// Phase 0 sets the riding state up, phase 1 runs it and phase 2 undoes it. What phase 0 hides,
// disables or takes out of the physics world must be restored in phase 2.
void HumanBase::Ride(int32_t phase, void*, void*) {
    xgl::anm::CASController& controller = model.Controller();
    if (phase == 0) {
        // Assigned rather than added, so flags left by the previous state do not carry over.
        poseFlags = HumanPose::HoldVelocity | HumanPose::NoVehicle | HumanPose::NoAdjust | HumanPose::NoSwim |
                    HumanPose::NoWeaponSwitch;
        if (pal::physics::RigidBody* rigid = walk.body.GetRigidBody())
            if (pal::physics::World* world = rigid->GetWorld()) world->RemoveEntity(rigid);
        ragdoll.ResetBodyModes();
        for (size_t i = 0; i < ragdoll.GetBodyCount(); ++i) {
            RagdollController::Body& b = ragdoll.GetBody(i);
            if (!b.enabled) continue;
            b.enabled = 0;
            b.SetMode(RagdollController::kModeNone);
        }
        const VehicleSeat* taken = LiveSeat();
        // A seat with its own animation shows the human and plays it; in any other seat the model
        // is hidden and the stand animation is held at speed zero.
        const bool own = taken && taken->ownAnimation;
        model.shown = own ? 1 : 0;
        if (xgl::anm::ModelOcclusion* occlusion = model.GetOcclusion()) occlusion->SetShown(own);
        if (own) {
            if (controller.IsInitialized() && mainLayer >= 0) controller.Play(mainLayer, taken->animation.c_str(), 0);
            SetMainSpeed(1.0f);
        } else {
            PlayMain(baseAnimations[kStand]);
            SetMainSpeed(0.0f);
        }
        flags |= GameObjectFlags::Hidden;
        // In the seat the angles start again from zero and are held by the seat's limits, which
        // IntegrateAim applies.
        aimAngles = {0.0f, 0.0f, 0.0f, 1.0f};
        smoothedAim = aimAngles;
        if (taken) aimLimits = taken->aimLimits;
        turn.yawOffsetTarget = 0.0f;
        turn.yawOffset = 0.0f;
        // Blocks the seat input from the first step on; phase 1 lifts it.
        poseFlags |= HumanPose::NoSeatInput;
        return;
    }
    if (phase == 2) {
        flags &= ~GameObjectFlags::Hidden;
        for (size_t i = 0; i < ragdoll.GetBodyCount(); ++i) {
            RagdollController::Body& b = ragdoll.GetBody(i);
            if (b.enabled) continue;
            b.enabled = 1;
            b.SetMode(ragdoll.GetMode());
        }
        // The body is placed and stopped before AddToWorld, so it does not return at its old place
        // or with its old speed.
        if (pal::physics::RigidBody* rigid = walk.body.GetRigidBody()) {
            rigid->SetPositionAndRotation(xgs::havok::ToPhysics(GetPosition()), pal::physics::Quat{});
            rigid->SetLinearVelocity({0.0f, 0.0f, 0.0f, 1.0f});
        }
        walk.moveVelocity = {0.0f, 0.0f, 0.0f, 1.0f};
        walk.velocity = {0.0f, 0.0f, 0.0f, 1.0f};
        walk.AddToWorld();
        model.shown = 1;
        if (xgl::anm::ModelOcclusion* occlusion = model.GetOcclusion()) occlusion->SetShown(true);
        // Negative values switch the limits off again in IntegrateAim.
        aimLimits = {-1.0f, -1.0f, -1.0f, 1.0f};
        return;
    }
    if (phase != 1) return;
    // The press that entered must not act inside the vehicle: its held
    // button keeps the rider's input out of the seat for a while.
    if (!input.buttons[HumanInput::kRideHeld] || stateRecord.steps > kRideInputBlockSteps)
        poseFlags &= ~HumanPose::NoSeatInput;
    VehicleBase* vehicle = LiveVehicle();
    // Three things end the ride: the vehicle is gone, the ride button was pressed, or the vehicle
    // has no durability left.
    if (!vehicle || input.buttons[HumanInput::kRidePressed] || vehicle->durability <= 0.0f) {
        LeaveVehicle(-1);
        // Must follow LeaveVehicle, which stores the leave sequence that this event sends. A
        // remote copy stays silent, as its owner sends the event.
        if (!IsRemoteCopy()) OnlineEvent_VehicleLeave();
        agent.ChangeAction(&HumanBase::Stand);
        if (IsOnlineMode() && durability <= 0.0f) agent.ChangeAction(&HumanBase::Ragdoll);
        // Uses up the press, so the one that got the human out cannot put it straight back into a
        // seat.
        input.buttons[HumanInput::kRidePressed] = 0;
        return;
    }
    if (seat) {
        // Maps the seat's pose from -1..1 to 0..1: -1 gives 0, 0 gives 0.5 and 1 gives 1.
        WriteVariable(kVVehicleS, seat->pose[0] * 0.5f + 0.5f);
        WriteVariable(kVVehicleV, seat->pose[1] * 0.5f + 0.5f);
    }
}

// Fills the seat's input from the same record as the walking input, but keeps the device's signs
// and does not shorten diagonals.
void HumanBase::WriteRiderInput(const Record& record) {
    VehicleSeat* taken = LiveSeat();
    if (!taken) return;
    Vector m = GetMoveInput();
    // Called before the chat wheel test, so mouse movement keeps draining while the wheel is open,
    // even though the result is then dropped.
    Vector a = GetAimInput(true);
    const bool pad = record.device != 0 || xgs::controller::UsePadScheme != 0;
    if (IsChatWheelOpen()) {
        if (pad) m = {0.0f, 0.0f, 0.0f, 1.0f};
        else a = {0.0f, 0.0f, 0.0f, 1.0f};
    }
    VehicleRiderInput& out = taken->input;
    out.move = {m.x, m.y, 0.0f, 1.0f};
    out.aim = {a.x, a.y, 0.0f, 1.0f};
    const GameDataLink& data = GetGameData();
    const int32_t player = std::max(playerIndex, 0);
    if (data.IsViewReversedX(player)) out.aim.x = -out.aim.x;
    if (data.IsViewReversedY(player)) out.aim.y = -out.aim.y;
    // Bits 0 to 6 follow the order A, B, X, Y, LB, RB, left thumb on both paths, and bit 7 is the
    // right thumb. A and X held together give 5.
    uint8_t bits = 0;
    if (pad) {
        out.triggers[0] = record.axes[kRawLeftTrigger].value;
        out.triggers[1] = record.axes[kRawRightTrigger].value;
        const int32_t raws[7] = {kRawA, kRawB, kRawX, kRawY, kRawLB, kRawRB, kRawLeftThumb};
        for (int32_t bit = 0; bit < 7; ++bit)
            if (RawHeld(record, raws[bit])) bits |= static_cast<uint8_t>(1u << bit);
    } else {
        const int32_t k = taken->keyConfiguration;
        out.triggers[0] = SeatActionHeld(record, k, 0) ? 1.0f : 0.0f;
        out.triggers[1] = SeatActionHeld(record, k, 1) ? 1.0f : 0.0f;
        // Must keep the bit order of the pad list above. In key group 0, offset 2 is action 39 and
        // sets bit 4, the place of LB. B, Y and the right thumb are read from the raw inputs on
        // this path as well.
        const bool held[7] = {SeatActionHeld(record, k, 4), RawHeld(record, kRawB), SeatActionHeld(record, k, 5),
                              RawHeld(record, kRawY),       SeatActionHeld(record, k, 2), SeatActionHeld(record, k, 3),
                              SeatActionHeld(record, k, 6)};
        for (int32_t bit = 0; bit < 7; ++bit)
            if (held[bit]) bits |= static_cast<uint8_t>(1u << bit);
    }
    if (RawHeld(record, kRawRightThumb)) bits |= 0x80;
    out.buttons = bits;
}

// Only ever raises a motor: a seat asking for the same or a weaker level changes neither the level
// nor its hold.
void HumanBase::RiderVibration() {
    const VehicleSeat* taken = LiveSeat();
    if (!taken) return;
    if (taken->motor[0] > largeMotor.level) {
        largeMotor.level = taken->motor[0];
        largeMotor.hold = 4;
    }
    if (taken->motor[1] > smallMotor.level) {
        smallMotor.level = taken->motor[1];
        smallMotor.hold = 4;
    }
}

// Pins the human to the seat's matrix. FollowWalkingBody returns early for a rider, so the two do
// not compete for the world matrix.
void HumanBase::SeatedPose() {
    const VehicleSeat* taken = LiveSeat();
    if (!taken) return;
    SetWorld(taken->world);
    if (pal::physics::RigidBody* rigid = walk.body.GetRigidBody())
        rigid->SetPosition(xgs::havok::ToPhysics(taken->world.GetRow(3)));
    body = taken->world;
}

void HumanBase::OnlineEvent_VehicleRide() {
    VehicleBase* vehicle = LiveVehicle();
    // Only the machine that owns the human announces the ride; a copy took its seat from that same
    // event.
    if (!IsOnlineMode() || IsRemoteCopy() || !vehicle || vehicle->IsDead()) return;
    GameNetworkLink& network = GetGameNetwork();
    const int32_t index = vehicle->SeatIndex(seat);
    const int32_t fromHost = network.IsHost() ? 1 : 0;
    // The seat travels as one signed byte, so an index outside 0..127 becomes -1, which the
    // receiver treats as no valid seat.
    const int8_t seatIndex = static_cast<int8_t>(index >= 0 && index <= 127 ? index : -1);
    const int32_t sequence = net.rideSequence;
    // A guest may sit down before the host's keys of its soldier or of the
    // vehicle came: the event then waits for them.
    network.SendObjectEventNaming(*this, *vehicle, [=](tpk::SerialStream& stream, int32_t vehicleKey) {
        stream.WriteInt(kRideEventCode);
        stream.WriteInt(fromHost);
        stream.WriteInt(vehicleKey);
        stream.WriteInt8(seatIndex);
        stream.WriteInt(sequence);
    }, false);
    // Raised after the number was captured, so the next ride or leave event carries a higher one
    // and receivers can tell the order.
    ++net.rideSequence;
}

// The field order is the one ReceiveEvent reads for a leave. The counter is not raised here, so a
// forced leave from the host repeats the current number, which receivers still accept.
void HumanBase::SendLeaveEvent() {
    tpk::SerialStream stream;
    stream.WriteInt(kLeaveEventCode);
    stream.WriteInt(GetGameNetwork().IsHost() ? 1 : 0);
    stream.WriteInt(net.rideSequence);
    stream.WriteInt(net.leaveSequence);
    SendEvent(stream, false);
}

void HumanBase::OnlineEvent_VehicleLeave() {
    if (!IsOnlineMode() || IsRemoteCopy()) return;
    SendLeaveEvent();
    ++net.rideSequence;
}
