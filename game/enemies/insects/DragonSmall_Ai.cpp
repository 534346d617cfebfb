// The small dragon's AI: it roams around a home point (or follows its
// route) until it meets its target, then circles above it, makes flame
// passes and pulls up after them; on the step after a landing it either
// hunts on foot (1 in 3), snatching, biting and at last throwing a soldier,
// or flies on; a soldier snatched is carried for 30 seconds and thrown.
// It acts only through the insect's control input: the forward command,
// the turn, the pitch and roll rates of the second input vector and the
// command bytes (0 take off, 1 attack, 2 bite).
#include <algorithm>
#include <cmath>

#include "base/text/DebugPrint.h"
#include "base/text/Utf.h"
#include "base/math/Random.h"
#include "base/math/Rotation.h"
#include "game/enemies/insects/DragonSmall.h"
#include "game/objects/AiRouteExplorer.h"

using tpk::mt::Quaternion;
using tpk::mt::Vector;

const DragonSmall::DragonAction DragonSmall::kAiActions[kAiActionCount] = {
    &DragonSmall::AiWander,     &DragonSmall::AiHunt,         &DragonSmall::AiAttackRun, &DragonSmall::AiClimb,
    &DragonSmall::AiCarry,      &DragonSmall::AiDropPrey,     &DragonSmall::AiGroundHunt,
    &DragonSmall::AiGroundAttack, &DragonSmall::AiHoldPrey,   &DragonSmall::AiThrowPrey, &DragonSmall::AiRoute};

namespace {

constexpr float kSteerRate = 0.015f;
constexpr float kBankRate = 0.05f;
constexpr float kHuntHeight = 70.0f;
constexpr float kPassLift = 10.0f;
constexpr float kPassNearSq = 400.0f;

Vector DragonAiAt(const Vector& v) { return {v.x, v.y, v.z, 1.0f}; }

}  // namespace

float DragonSmall::AiKey(const char16_t* key) {
    const tpk::TpoValue* value = m_document.FindValue(key);
    if (!value) {
        // Without the key the speeds fall to their floors; the trace says why.
        tpk::DebugPrint("DragonSmall::OnAiActivate( key %s missing: 0 )\n", tpk::text::Utf16ToUtf8(key).c_str());
        return 0.0f;
    }
    return ParameterFloat(value, 0.0f, key);
}

bool DragonSmall::OnAiActivate() {
    SetLevel(aiStrength);
    const float a = SafeLevel(aiStrength, "DragonSmall::OnAiActivate") / kReferenceLevel;
    engageDistance = kEngageDistance;
    const float b = AiKey(kKeyWalkSpeedBase);
    walkSpeed = std::clamp((b * a - b) * AiKey(kKeyWalkSpeedUp) + b, 0.1f, 1.0f) * 60.0f;
    const float g = AiKey(kKeyFlySpeedBase);
    flySpeed = std::clamp((g * a - g) * AiKey(kKeyFlySpeedUp) + g, 0.2f, 2.0f) * 60.0f;
    // A base of 0 (or less) has no ratio to the floor: the limits stay at theirs.
    const float q = g > 0.0f ? flySpeed / 60.0f / g : 1.0f;
    attackTurnLimit = std::max(q * 0.5f, 0.5f);
    cruiseTurnLimit = std::max(q * 0.05f, 0.5f);
    const tpk::TpoValue* setting = m_document.FindValue(kKeyAiSetting);
    const tpk::TpoValue* first = setting ? setting->GetElement(0) : nullptr;
    aiSetting = first ? first->GetInt(0) : 0;

    home = DragonAiAt(GetPosition());
    PickWanderTarget(kWanderRadius);

    aiAgent.Bind(&aiRecord, this);
    if (aiRecord.table.Count() == 0)
        for (DragonAction action : kAiActions)
            aiRecord.table.AddFunction(StateMachineTable::ActionTable::Handle(
                new StateMachineTable::ActionTable::Function<DragonSmall>(action, this)));
    aiAgent.ChangeAction(&DragonSmall::AiWander);

    subTargetAhead = 0;
    subTargetTimer = 0;
    wanderSubTarget = DragonAiAt(tpk::mt::Vec3Add(GetPosition(), GetForward()));
    cooldownFactor = 10.0f / a + 0.5f;
    retargetTimer = kRetargetSteps;
    attackCooldown = static_cast<int32_t>(AiUnit() * 240.0f * cooldownFactor);
    return true;
}

void DragonSmall::OnAiUpdate(const xgs::game::UpdateContext& context) {
    GameObjectBase::OnAiUpdate(context);
    // With no action running the AI writes nothing.
    if (!aiRecord.current) return;
    input.Clear();
    const Vector at = GetPosition();
    const float d = tpk::mt::Vec3Dot(tpk::mt::Vec3Sub(wanderTarget, at), GetForward());
    if (wanderAhead) {
        // Passed: a new target at once; else one at least every minute.
        if (d < 0.0f) {
            PickWanderTarget(kWanderRadius);
            wanderAhead = 0;
            retargetTimer = kRetargetSteps;
        }
        if (retargetTimer-- <= 0) {
            PickWanderTarget(kWanderRadius);
            retargetTimer = kRetargetSteps;
        }
    } else if (d >= 0.0f) {
        wanderAhead = 1;
    }
    --groundTimer;
    StateMachine::Step(aiRecord, context);
}

void DragonSmall::PickWanderTarget(float radius) {
    const Vector up{0.0f, 1.0f, 0.0f, 0.0f};
    const Vector d = tpk::mt::RandomDirectionInCone(up, 0.0f, tpk::mt::kPi, seed2);
    wanderTarget = {home.x + d.x * radius, home.y + d.y * radius * 0.25f, home.z + d.z * radius, 1.0f};
}

void DragonSmall::FlyTowards(const Vector& point, float speed, float turnLimit, bool wander, float rateScale) {
    if (!IsFlying()) {
        input.commands[0] = 1;
        return;
    }
    const Vector at = GetPosition();
    Vector steer = point;
    if (wander) {
        const float e = tpk::mt::Vec3Dot(tpk::mt::Vec3Sub(wanderSubTarget, at), GetForward());
        if (subTargetAhead && e <= 0.0f)
            subTargetTimer = 0;
        else if (!subTargetAhead && e > 0.0f)
            subTargetAhead = 1;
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
        }
        steer = wanderSubTarget;
    }
    // Into the dragon's frame: the flight orientation's inverse turn.
    const Quaternion inverse{-flightOrientation.x, -flightOrientation.y, -flightOrientation.z, flightOrientation.w};
    Vector local;
    tpk::mt::QuatRotateVec3(local, tpk::mt::Vec3Sub(steer, at), inverse);
    const float yaw = tpk::mt::WrapAngle(std::atan2(local.x, local.z));
    const float pitch = tpk::mt::WrapAngle(std::atan2(local.y, std::sqrt(local.x * local.x + local.z * local.z)));
    const float bank = tpk::mt::WrapAngle(std::atan2(local.x, std::fabs(local.y)));
    float pitchRate = -pitch * kSteerRate;
    const float yawTerm = yaw * kSteerRate;
    const float length = std::sqrt(yawTerm * yawTerm + pitchRate * pitchRate);
    if (length > turnLimit) pitchRate *= turnLimit / length;
    input.move.z = speed;
    input.second = {pitchRate * rateScale, 0.0f, -bank * kBankRate * rateScale, 1.0f};
}

bool DragonSmall::WalkTowards(const Vector& point, float speed, float turnGain, float stopDistance) {
    const tpk::mt::Matrix& world = GetWorld();
    const Vector r = tpk::mt::Vec3Sub(point, world.GetRow(3));
    // A point well below the dragon's plane (a ledge under it) is walked to straight.
    if (!(tpk::mt::Vec3Dot(r, world.GetRow(1)) > -1.0f)) {
        input.move.z = speed;
        return false;
    }
    const float f = tpk::mt::WrapAngle(std::atan2(tpk::mt::Vec3Dot(r, world.GetRow(0)), tpk::mt::Vec3Dot(r, world.GetRow(2))));
    input.turn = std::clamp(f * turnGain * 0.1f, -turnGain, turnGain);
    const float distance = tpk::mt::Vec3Length(r);
    if (distance <= stopDistance) return true;
    if (std::fabs(f) < tpk::mt::kPi * 0.25f) input.move.z = std::min((distance - stopDistance) * 0.1f * speed, speed);
    return false;
}

bool DragonSmall::TargetWithin(float distance) const {
    GameObjectBase* target = GetLiveTarget();
    return target && tpk::mt::Vec3Length(tpk::mt::Vec3Sub(AimPoint(target), GetPosition())) < distance;
}

bool DragonSmall::IsReadyToAttack() {
    bool ahead = true;
    if (IsHolding()) {
        attackCooldown -= 8;
    } else {
        GameObjectBase* target = GetLiveTarget();
        if (!target) return false;
        const Vector d = tpk::mt::Vec3Sub(AimPoint(target), GetPosition());
        ahead = tpk::mt::Vec3Dot(d, GetForward()) >= 0.0f;
        if (tpk::mt::Vec3Length(d) < kAttackNear) attackCooldown -= 4;
    }
    if (attackCooldown > 0 || !ahead) return false;
    attackCooldown = static_cast<int32_t>((AiUnit() * 150.0f + 90.0f) * cooldownFactor);
    return true;
}

void DragonSmall::DecideAfterLanding() {
    groundTimer = 0;
    if (IsRemoteCopy() || !TargetWithin(engageDistance)) return;
    // Two in three fly on: the running action asks for the take-off next step.
    if (AiInt(3) != 0) return;
    groundTimer = AiInt(2) != 0 ? 360 + AiInt(540) : 900 + AiInt(900);
    aiAgent.ChangeAction(&DragonSmall::AiGroundHunt);
}

// ---- AI actions ----

void DragonSmall::AiWander(int32_t phase, void*, void*) {
    if (phase == 0) wanderAhead = 0;
    if (phase != 1) return;
    if (GetRouteExplorer()) {
        aiAgent.ChangeAction(&DragonSmall::AiRoute);
        return;
    }
    FlyTowards(wanderTarget, flySpeed, 0.05f, true, 1.0f);
    if (encountered) aiAgent.ChangeAction(&DragonSmall::AiHunt);
}

void DragonSmall::AiRoute(int32_t phase, void*, void*) {
    if (phase == 0) {
        Quaternion turn = tpk::mt::kIdentityQuaternion;
        if (GetRouteExplorer() && moving) {
            Vector toward = tpk::mt::Vec3Sub(moveTarget, GetPosition());
            if (tpk::mt::Vec3LengthSq(toward) > 0.0f) {
                tpk::mt::Vec3Normalize(toward);
                Quaternion::FromTo(turn, toward, GetForward());
            }
        }
        LaunchGliding(turn);
        return;
    }
    if (phase == 2) {
        subTargetTimer = 0;
        retargetTimer = 0;
        ReleaseRouteExplorer();
        return;
    }
    if (GetRouteExplorer() && durability == maxDurability) {
        if (moving) {
            home = wanderTarget = DragonAiAt(moveTarget);
            FlyTowards(moveTarget, flySpeed, flySpeed * 4.0f, false, std::max(flySpeed / 24.0f, 1.0f));
        }
        return;
    }
    FlyTowards(wanderTarget, flySpeed, flySpeed, false, 1.0f);
    aiAgent.ChangeAction(&DragonSmall::AiWander);
}

void DragonSmall::AiHunt(int32_t phase, void*, void*) {
    if (phase != 1) return;
    if (justLanded) {
        DecideAfterLanding();
        return;
    }
    if (IsHolding()) aiAgent.ChangeAction(&DragonSmall::AiCarry);
    if (GameObjectBase* target = GetLiveTarget()) {
        const Vector aim = AimPoint(target);
        home = {aim.x, aim.y + kHuntHeight, aim.z, 1.0f};
    }
    FlyTowards(wanderTarget, flySpeed, cruiseTurnLimit, true, 1.0f);
    if (IsReadyToAttack()) aiAgent.ChangeAction(&DragonSmall::AiAttackRun);
}

void DragonSmall::AiAttackRun(int32_t phase, void*, void*) {
    if (phase == 0) {
        fired = 0;
        shotsLeft = kPassShots;
        shotTimer = 0;
        shotInterval = kShotInterval;
        fireDistance = AiUnit() * 60.0f + 40.0f;
        ++passes;
        return;
    }
    if (phase != 1) return;
    GameObjectBase* target = GetLiveTarget();
    if (!target) {
        aiAgent.ChangeAction(&DragonSmall::AiHunt);
        return;
    }
    if (justLanded) {
        DecideAfterLanding();
        return;
    }
    const Vector aim = AimPoint(target);
    const Vector point{aim.x, aim.y + kPassLift, aim.z, 1.0f};
    FlyTowards(point, flySpeed, attackTurnLimit, false, 1.0f);
    if (aiRecord.time > kPassTime) {
        aiAgent.ChangeAction(&DragonSmall::AiHunt);
        return;
    }
    const Vector d = tpk::mt::Vec3Sub(point, GetPosition());
    const float distanceSq = tpk::mt::Vec3LengthSq(d);
    if (tpk::mt::Vec3Dot(d, GetForward()) > 0.0f && distanceSq >= kPassNearSq) {
        if (shotsLeft > 0 && shotTimer < 1 && std::sqrt(distanceSq) < fireDistance) {
            input.commands[1] = 1;
            fired = 1;
            shotTimer = shotInterval;
            --shotsLeft;
            ++passShots;
        }
        --shotTimer;
        return;
    }
    // Overshot or too near: pull up, or circle again while above the ground.
    if (GetPosition().y > 0.0f && AiInt(2) == 0)
        aiAgent.ChangeAction(&DragonSmall::AiHunt);
    else
        aiAgent.ChangeAction(&DragonSmall::AiClimb);
}

void DragonSmall::AiClimb(int32_t phase, void*, void*) {
    if (phase != 1) return;
    const Vector at = GetPosition(), forward = GetForward();
    const Vector up{at.x + forward.x * 100.0f, at.y + forward.y * 100.0f + 1000.0f, at.z + forward.z * 100.0f, 1.0f};
    FlyTowards(up, flySpeed, attackTurnLimit, false, 1.0f);
    if (forward.y > 0.3f || !IsFlying()) aiAgent.ChangeAction(&DragonSmall::AiHunt);
    if (justLanded) DecideAfterLanding();
}

void DragonSmall::AiCarry(int32_t phase, void*, void*) {
    if (phase != 1) return;
    FlyTowards(wanderTarget, flySpeed, cruiseTurnLimit, true, 1.0f);
    if (!IsHolding())
        aiAgent.ChangeAction(&DragonSmall::AiHunt);
    else if (!IsRemoteCopy() && aiRecord.time > kHoldTime)
        aiAgent.ChangeAction(&DragonSmall::AiDropPrey);
}

void DragonSmall::AiDropPrey(int32_t phase, void*, void*) {
    if (phase != 1) return;
    if (IsHolding())
        input.commands[1] = 1;
    else
        aiAgent.ChangeAction(&DragonSmall::AiHunt);
}

void DragonSmall::AiGroundHunt(int32_t phase, void*, void*) {
    if (phase == 0) groundStopDistance = AiUnit() * 40.0f + 10.0f;
    if (phase != 1) return;
    if (IsHolding()) aiAgent.ChangeAction(&DragonSmall::AiHoldPrey);
    if (groundTimer < 1) aiAgent.ChangeAction(&DragonSmall::AiHunt);
    GameObjectBase* target = GetLiveTarget();
    if (!target) return;
    if (!IsFlying()) WalkTowards(AimPoint(target), walkSpeed, 0.18f, groundStopDistance);
    if (TargetWithin(engageDistance) && IsReadyToAttack()) aiAgent.ChangeAction(&DragonSmall::AiGroundAttack);
}

void DragonSmall::AiGroundAttack(int32_t phase, void*, void*) {
    if (phase == 0) input.commands[1] = 1;
    if (phase != 1) return;
    GameObjectBase* target = GetLiveTarget();
    if (target && !IsFlying()) WalkTowards(AimPoint(target), 0.0f, 1.0f, groundStopDistance);
    if (motion.IsRunning(&DragonSmall::ActionGroundAttack) || motion.IsRunning(&DragonSmall::ActionCapture)) return;
    if (IsHolding())
        aiAgent.ChangeAction(&DragonSmall::AiHoldPrey);
    else
        aiAgent.ChangeAction(&DragonSmall::AiGroundHunt);
}

void DragonSmall::AiHoldPrey(int32_t phase, void*, void*) {
    if (phase != 1) return;
    if (!IsHolding()) {
        aiAgent.ChangeAction(&DragonSmall::AiGroundHunt);
        return;
    }
    if (!IsRemoteCopy() && aiRecord.time > kHoldTime) aiAgent.ChangeAction(&DragonSmall::AiThrowPrey);
    if (groundTimer > 0) {
        if (IsReadyToAttack()) input.commands[2] = 1;
    } else {
        // Time to take off with him.
        aiAgent.ChangeAction(&DragonSmall::AiHunt);
    }
}

void DragonSmall::AiThrowPrey(int32_t phase, void*, void*) {
    if (phase != 1) return;
    if (IsHolding())
        input.commands[1] = 1;
    else
        aiAgent.ChangeAction(&DragonSmall::AiGroundHunt);
}
