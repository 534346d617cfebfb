/*
 * Moves a transport ship through approach, hover, release, climb and departure with a state
 * machine whose states steer by writing a wanted velocity and yaw. Update eases the real velocity
 * and the drawn yaw towards those, runs the current state and then moves the ship, so a new wish
 * shows from the next step on. StartCarrier has to come before the first Update, since it sets the
 * drop and exit points the states steer by. The static functions at the end serve the delivered
 * cargo.
 */
#include "game/airsupport/TransporterBase.h"

#include <algorithm>
#include <cmath>

#include "base/math/Random.h"
#include "base/math/Rotation.h"
#include "base/text/DebugPrint.h"
#include "framework/input/ControllerSystem.h"
#include "game/objects/GameNetworkLink.h"
#include "game/objects/GameObjectMessage.h"
#include "game/soldiers/weapons/WeaponLinks.h"
#include "game/vehicles/SupportCraft.h"
#include "game/vehicles/VehicleBase.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {

float HeadingOf(float x, float z) { return x == 0.0f && z == 0.0f ? 0.0f : std::atan2(x, z); }

// `d` with length min(|d| x gain, cap), pointing the same way; zero for a zero d.
Vector ScaledTowards(const Vector& d, float gain, float cap) {
    const float length = tpk::mt::Vec3Length(d);
    if (length <= 0.0f) return {0.0f, 0.0f, 0.0f, 1.0f};
    // The speed falls with the distance, so the ship slows as it nears the point: with gain 0.01
    // and cap 1, 150 away gives 1.5, cut to 1, and 40 away gives 0.4.
    const float speed = std::max(std::min(length * gain, cap), 0.0f);
    const Vector v = tpk::mt::Vec3Scale(d, speed / length);
    return {v.x, v.y, v.z, 1.0f};
}

Vector HorizontalUnit(const Vector& from, const Vector& to) {
    Vector d{to.x - from.x, 0.0f, to.z - from.z, 0.0f};
    tpk::mt::Vec3Normalize(d);
    return {d.x, 0.0f, d.z, to.w};
}

}  // namespace

TransporterBase::TransporterBase(xgs::game::SceneObject::InitParamBase& param) : GameObjectBase(param) {
    EnableUpdates(UpdateFlags::Update);
    SetTeam(kTeam, true);
    flags |= GameObjectFlags::Invulnerable;
    const Vector z = GetWorld().GetRow(2);
    yaw = shownYaw = HeadingOf(z.x, z.z);
    cruiseHeight = GetPosition().y;
    m_flight.Bind(this, &m_stateRecord);
    m_flight.ChangeState(&TransporterBase::StateApproach);
}

TransporterBase::~TransporterBase() = default;

int32_t TransporterBase::FlightState() const {
    // The order has to match the Flight codes, because the index is added to kApproach: slot 2,
    // StateRelease, gives 30.
    static constexpr State kStates[] = {&TransporterBase::StateApproach, &TransporterBase::StateHover,
                                        &TransporterBase::StateRelease, &TransporterBase::StateClimb,
                                        &TransporterBase::StateDepart};
    for (int32_t i = 0; i < 5; ++i)
        if (m_flight.IsRunning(kStates[i])) return kApproach + i;
    return -1;
}

void TransporterBase::StartCarrier(const tpk::ut::WeakPtr<xgs::game::SceneObject>&, const Vector& target,
                                   float heading, const char16_t*, const char16_t*, const tpk::TpoValue*, int32_t,
                                   float) {
    m_started = true;
    m_target = target;
    const Vector at = GetPosition();
    // Only x and z of the target count. The height comes from the ship: at y 300 it will hover at
    // 250, whatever the target's own height.
    dropPoint = {target.x, at.y - kDropBelow, target.z, 1.0f};
    hoverHeading = heading + tpk::mt::kPi;
    const float a = tpk::mt::RandomFloat(seed1) * 2.0f * tpk::mt::kPi - tpk::mt::kPi;
    exitPoint = {dropPoint.x + std::sin(a) * kExitDistance, cruiseHeight, dropPoint.z + std::cos(a) * kExitDistance,
                 1.0f};
    const Vector d = HorizontalUnit(at, dropPoint);
    // A unit vector is also the approach speed of 1, so the ship starts at full speed instead of
    // easing up from rest.
    velocity = targetVelocity = d;
    yaw = shownYaw = HeadingOf(d.x, d.z);
}

void TransporterBase::SetTalk(GameObjectBase* speaker, const char16_t* first, const char16_t* last) {
    m_listener = speaker ? tpk::ut::WeakPtr<xgs::game::SceneObject>(speaker->LockSelf())
                         : tpk::ut::WeakPtr<xgs::game::SceneObject>();
    m_talk[0] = first ? first : u"";
    m_talk[1] = last ? last : u"";
}

void TransporterBase::RegisterNetwork(const SupportNetworkRecord&) {}

void TransporterBase::Talk(int32_t which) {
    const std::u16string& table = m_talk[which];
    if (table.empty()) return;
    const LockedGameObject listener = LockGameObject(m_listener);
    WeaponLink& link = GetWeaponLink();
    if (!listener.object || !link.IsTalkEnabled()) return;
    link.RandomTalk(listener.object, table.c_str());
    ++m_talksPlayed;
}

void TransporterBase::SteerTo(float h) {
    // The wrapped difference turns the ship the shorter way: from 3.0 to -3.0 it goes up by 0.01,
    // not down through 0. yaw is left unwrapped and may pass pi, so shownYaw follows it without a
    // jump.
    yaw += std::clamp(tpk::mt::WrapAngle(h - yaw), -kMaxTurn, kMaxTurn);
}

void TransporterBase::Update(const xgs::game::UpdateContext& context) {
    GameObjectBase::Update(context);
    // Each step closes 1 % of the gap: from 1 towards 2 the first step gives 1.01, and after 100
    // steps about 63 % of the change is made.
    velocity = {velocity.x + (targetVelocity.x - velocity.x) * kEasing,
                velocity.y + (targetVelocity.y - velocity.y) * kEasing,
                velocity.z + (targetVelocity.z - velocity.z) * kEasing, velocity.w};
    shownYaw += (yaw - shownYaw) * kEasing;
    StateMachine::Step(m_stateRecord, context);
    if (IsRemoving()) return;
    const Vector at = GetPosition();
    // The drawn heading alone turns the ship: (cos, 0, -sin), (0, 1, 0), (sin, 0, cos).
    Matrix world = tpk::mt::kIdentityMatrix;
    Matrix::RotateY(world, shownYaw);
    world.SetRow(3, {at.x + velocity.x, at.y + velocity.y, at.z + velocity.z, 1.0f});
    SetWorld(world);
}

void TransporterBase::StateApproach(int32_t phase, void*, void*) {
    if (phase != 1) return;
    const Vector at = GetPosition();
    targetVelocity = HorizontalUnit(at, dropPoint);
    targetVelocity = tpk::mt::Vec3Scale(targetVelocity, kApproachSpeed);
    targetVelocity.w = 1.0f;
    // The distance counts height too, while the steering is level. The ship flies 50 above the
    // drop point, so the approach ends about 141 away over the ground (141 squared plus 50 squared
    // is close to 150 squared).
    if (tpk::mt::Vec3LengthSq(tpk::mt::Vec3Sub(dropPoint, at)) < kHoverReach * kHoverReach)
        ChangeFlight(&TransporterBase::StateHover);
}

void TransporterBase::StateHover(int32_t phase, void*, void*) {
    if (phase != 1) return;
    if (m_stateRecord.steps == kFirstTalkStep) Talk(0);
    if (m_stateRecord.time > kHoverSeconds) {
        ChangeFlight(&TransporterBase::StateRelease);
        return;
    }
    Vector d = tpk::mt::Vec3Sub(dropPoint, GetPosition());
    // Height is held for the first 3 s while the ship closes in on the point; after that the 50
    // below it ask for up to 0.5 a step, and less as it sinks.
    if (m_stateRecord.time < kHoverHoldSeconds) d.y = 0.0f;
    targetVelocity = ScaledTowards(d, kSteerGain, kHoverSpeed);
    SteerTo(hoverHeading);
}

// Sets no new velocity or yaw, so the ship drifts on with the last ones of the hover. The entry
// phase does nothing here and is the place for a ship to let go of its load.
void TransporterBase::StateRelease(int32_t phase, void*, void*) {
    if (phase == 1 && m_stateRecord.time > kReleaseSeconds) ChangeFlight(&TransporterBase::StateClimb);
}

void TransporterBase::StateClimb(int32_t phase, void*, void*) {
    if (phase != 1) return;
    if (m_stateRecord.time > kClimbSeconds) {
        ChangeFlight(&TransporterBase::StateDepart);
        return;
    }
    const Vector at = GetPosition();
    // Holds over the drop point while rising, but already turns towards the exit. Height not
    // regained in 3 s is made up on the way out, since the exit point lies at cruise height.
    targetVelocity = ScaledTowards({dropPoint.x - at.x, cruiseHeight - at.y, dropPoint.z - at.z, 0.0f}, kSteerGain,
                                   kClimbSpeed);
    SteerTo(HeadingOf(exitPoint.x - at.x, exitPoint.z - at.z));
}

void TransporterBase::StateDepart(int32_t phase, void*, void*) {
    if (phase != 1) return;
    if (m_stateRecord.steps == kSecondTalkStep) Talk(1);
    const Vector at = GetPosition();
    Vector d = tpk::mt::Vec3Sub(exitPoint, at);
    if (tpk::mt::Vec3LengthSq(d) < kExitReach * kExitReach) {
        Remove();
        return;
    }
    tpk::mt::Vec3Normalize(d);
    // The wanted velocity is blended in at 2 % a step and Update eases after it, so the speed is
    // smoothed twice: from zero, straight along x, the first step asks for 2 x 0.02 = 0.04.
    targetVelocity = {targetVelocity.x + (kDepartSpeed * d.x - targetVelocity.x) * kDepartBlend,
                      targetVelocity.y + (kDepartSpeed * d.y - targetVelocity.y) * kDepartBlend,
                      targetVelocity.z + (kDepartSpeed * d.z - targetVelocity.z) * kDepartBlend, 1.0f};
    SteerTo(HeadingOf(d.x, d.z));
}

void TransporterBase::SetUpCargoVehicle(VehicleBase& vehicle, const tpk::TpoValue* setup) {
    if (!setup) setup = vehicle.GetMissionSetup();
    if (!setup) {
        // The vehicle keeps the durability and power it was built with.
        tpk::DebugPrint("TransporterBase: the cargo vehicle has no setup node and no mission_setup; not set up\n");
        return;
    }
    vehicle.ApplyMissionSetup(setup);
}

void TransporterBase::HandOver(const tpk::ut::WeakPtr<xgs::game::SceneObject>& recipient, VehicleBase& vehicle) {
    const xgs::game::SceneObjectHandle owner = recipient.Lock();
    if (!owner) return;
    // The payload is a weak handle of the vehicle.
    tpk::ut::WeakPtr<xgs::game::SceneObject> handed(vehicle.LockSelf());
    // The message points at a local handle, so a receiver that keeps the vehicle has to copy the
    // handle during the call.
    owner->DeliverMessage(GameObjectMessage::VehicleNotice, &handed);
}

void TransporterBase::RegisterCargo(GameObjectBase& cargo, const SupportNetworkRecord& key) {
    if (xgs::controller::System* controllers = xgs::controller::System::GetInstance())
        controllers->Unregister(&cargo.inputListener);
    cargo.inputListener.registered = 0;
    cargo.playerIndex = -1;
    cargo.playerInput = nullptr;
    GetGameNetwork().RegisterObjectWithKey(cargo, key.kind, key.ownerKey, key.bulletId);
}
