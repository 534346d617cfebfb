// The steering both dragons' AIs fly and walk with, their speeds by level
// and the wander target's latch. They act only through the insect's control
// input: the forward command, the turn, the pitch and roll rates of the
// second input vector and the take-off command byte.
#include <algorithm>
#include <cmath>

#include "base/math/Rotation.h"
#include "base/text/DebugPrint.h"
#include "base/text/Utf.h"
#include "game/enemies/insects/DragonBase.h"

using tpk::mt::Quaternion;
using tpk::mt::Vector;

namespace {

constexpr float kDragonSteerRate = 0.015f;
constexpr float kDragonBankRate = 0.05f;

}  // namespace

float DragonBase::AiKey(const char16_t* key, const char* who) {
    const tpk::TpoValue* value = m_document.FindValue(key);
    if (!value) {
        // Without the key the speeds fall to their floors; the trace says why.
        tpk::DebugPrint("%s( key %s missing: 0 )\n", who, tpk::text::Utf16ToUtf8(key).c_str());
        return 0.0f;
    }
    return ParameterFloat(value, 0.0f, key);
}

void DragonBase::ReadAiSpeeds(float a, const char* who) {
    const float b = AiKey(kKeyWalkSpeedBase, who);
    walkSpeed = std::clamp((b * a - b) * AiKey(kKeyWalkSpeedUp, who) + b, 0.1f, 1.0f) * 60.0f;
    const float g = AiKey(kKeyFlySpeedBase, who);
    flySpeed = std::clamp((g * a - g) * AiKey(kKeyFlySpeedUp, who) + g, 0.2f, 2.0f) * 60.0f;
    // A base of 0 (or less) has no ratio to the floor: the limits stay at theirs.
    const float q = g > 0.0f ? flySpeed / 60.0f / g : 1.0f;
    attackTurnLimit = std::max(q * 0.5f, 0.5f);
    cruiseTurnLimit = std::max(q * 0.05f, 0.5f);
    const tpk::TpoValue* setting = m_document.FindValue(kKeyAiSetting);
    const tpk::TpoValue* first = setting ? setting->GetElement(0) : nullptr;
    aiSetting = first ? first->GetInt(0) : 0;
}

bool DragonBase::StepWanderLatch(float radius) {
    Vector at;
    Quaternion orientation;
    SteeringBasis(at, orientation);
    const float d = tpk::mt::Vec3Dot(tpk::mt::Vec3Sub(wanderTarget, at), GetForward());
    if (!wanderAhead) {
        if (d >= 0.0f) wanderAhead = 1;
        return false;
    }
    if (d >= 0.0f) return false;
    PickWanderTarget(radius);
    wanderAhead = 0;
    return true;
}

void DragonBase::SteeringBasis(Vector& at, Quaternion& orientation) const {
    if (IsRemoteCopy() && durability > 0.0f && sync.flightActive && !sync.steering.arrived && !sync.attitudeStale) {
        at = sync.steering.target;
        orientation = sync.rotation.rotation;
        return;
    }
    at = GetPosition();
    orientation = flightOrientation;
}

void DragonBase::SteerFlight(const Vector& point, float speed, float turnLimit, bool wander, float rateScale) {
    if (!IsFlying()) {
        input.commands[0] = 1;
        return;
    }
    Vector at;
    Quaternion orientation;
    SteeringBasis(at, orientation);
    Vector steer = point;
    if (wander) {
        const float e = tpk::mt::Vec3Dot(tpk::mt::Vec3Sub(wanderSubTarget, at), GetForward());
        if (subTargetAhead && e <= 0.0f)
            subTargetTimer = 0;
        else if (!subTargetAhead && e > 0.0f)
            subTargetAhead = 1;
        // A copy takes its sub-targets from its owner.
        if (subTargetTimer-- <= 0 && !IsRemoteCopy()) {
            subTargetTimer = 300 + AiInt(900);
            Vector d = tpk::mt::Vec3Sub(point, at);
            const float reach = flySpeed * 50.0f;
            if (tpk::mt::Vec3Length(d) > reach) tpk::mt::Vec3SetLength(d, reach);
            Vector side{-d.z, 0.0f, d.x, 0.0f};
            if (tpk::mt::Vec3LengthSq(side) > 0.0f) tpk::mt::Vec3Normalize(side);
            const float f = flySpeed;
            const float sideways = AiUnit() * 2.0f * f - f;
            const float rise = AiUnit() * f * 0.5f;
            wanderSubTarget = {at.x + d.x + side.x * sideways, at.y + d.y + rise, at.z + d.z + side.z * sideways, 1.0f};
            subTargetAhead = 0;
            OnSubTargetDrawn();
        }
        steer = wanderSubTarget;
    }
    // Into the dragon's frame: the flight orientation's inverse turn.
    const Quaternion inverse{-orientation.x, -orientation.y, -orientation.z, orientation.w};
    Vector local;
    tpk::mt::QuatRotateVec3(local, tpk::mt::Vec3Sub(steer, at), inverse);
    const float yaw = tpk::mt::WrapAngle(std::atan2(local.x, local.z));
    const float pitch = tpk::mt::WrapAngle(std::atan2(local.y, std::sqrt(local.x * local.x + local.z * local.z)));
    const float bank = tpk::mt::WrapAngle(std::atan2(local.x, std::fabs(local.y)));
    float pitchRate = -pitch * kDragonSteerRate;
    const float yawTerm = yaw * kDragonSteerRate;
    const float length = std::sqrt(yawTerm * yawTerm + pitchRate * pitchRate);
    if (length > turnLimit) pitchRate *= turnLimit / length;
    input.move.z = speed;
    input.second = {pitchRate * rateScale, 0.0f, -bank * kDragonBankRate * rateScale, 1.0f};
}

bool DragonBase::SteerWalk(const Vector& point, float speed, float turnGain, float stopDistance, bool flatApproach) {
    const tpk::mt::Matrix& world = GetWorld();
    const Vector r = tpk::mt::Vec3Sub(point, world.GetRow(3));
    // A point well below the dragon's plane (a ledge under it) is walked to straight.
    if (!(tpk::mt::Vec3Dot(r, world.GetRow(1)) > -1.0f)) {
        input.move.z = speed;
        return false;
    }
    const float f =
        tpk::mt::WrapAngle(std::atan2(tpk::mt::Vec3Dot(r, world.GetRow(0)), tpk::mt::Vec3Dot(r, world.GetRow(2))));
    input.turn = std::clamp(f * turnGain * 0.1f, -turnGain, turnGain);
    const float distance = tpk::mt::Vec3Length(r);
    if (distance <= stopDistance) return true;
    if (std::fabs(f) < tpk::mt::kPi * 0.25f)
        input.move.z = flatApproach ? std::min(distance * speed, speed)
                                    : std::min((distance - stopDistance) * 0.1f * speed, speed);
    return false;
}

bool DragonBase::TargetWithin(float distance) const {
    GameObjectBase* target = GetLiveTarget();
    return target && tpk::mt::Vec3Length(tpk::mt::Vec3Sub(AimPoint(target), GetPosition())) < distance;
}
