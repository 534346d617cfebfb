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

#include "base/math/Random.h"
#include "base/math/Rotation.h"
#include "game/enemies/insects/DragonSmall.h"
#include "game/objects/AiRouteExplorer.h"
#include "game/objects/GameDataLink.h"

using tpk::mt::Quaternion;
using tpk::mt::Vector;

const DragonSmall::DragonAction DragonSmall::kAiActions[kAiActionCount] = {
    &DragonSmall::AiWander,     &DragonSmall::AiHunt,         &DragonSmall::AiAttackRun, &DragonSmall::AiClimb,
    &DragonSmall::AiCarry,      &DragonSmall::AiDropPrey,     &DragonSmall::AiGroundHunt,
    &DragonSmall::AiGroundAttack, &DragonSmall::AiHoldPrey,   &DragonSmall::AiThrowPrey, &DragonSmall::AiRoute};

namespace {

constexpr float kHuntHeight = 70.0f;
constexpr float kPassLift = 10.0f;
constexpr float kPassNearSq = 400.0f;

Vector DragonAiAt(const Vector& v) { return {v.x, v.y, v.z, 1.0f}; }

}  // namespace

bool DragonSmall::OnAiActivate() {
    SetLevel(aiStrength);
    const float a = SafeLevel(aiStrength, "DragonSmall::OnAiActivate") / kReferenceLevel;
    engageDistance = kEngageDistance;
    ReadAiSpeeds(a, "DragonSmall::OnAiActivate");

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
    // Passed: a new target at once; else one at least every minute.
    const bool latched = wanderAhead != 0;
    if (StepWanderLatch(kWanderRadius)) retargetTimer = kRetargetSteps;
    if (latched && retargetTimer-- <= 0) {
        PickWanderTarget(kWanderRadius);
        retargetTimer = kRetargetSteps;
    }
    --groundTimer;
    StateMachine::Step(aiRecord, context);
}

int32_t DragonSmall::AiIndexOf(DragonAction action) {
    for (int32_t i = 0; i < kAiActionCount; ++i)
        if (kAiActions[i] == action) return i;
    return -1;
}

void DragonSmall::PickWanderTarget(float radius) {
    const Vector up{0.0f, 1.0f, 0.0f, 0.0f};
    const Vector d = tpk::mt::RandomDirectionInCone(up, 0.0f, tpk::mt::kPi, seed2);
    wanderTarget = {home.x + d.x * radius, home.y + d.y * radius * 0.25f, home.z + d.z * radius, 1.0f};
}

void DragonSmall::FlyTowards(const Vector& point, float speed, float turnLimit, bool wander, float rateScale) {
    SteerFlight(point, speed, turnLimit, wander, rateScale);
}

bool DragonSmall::WalkTowards(const Vector& point, float speed, float turnGain, float stopDistance) {
    return SteerWalk(point, speed, turnGain, stopDistance, false);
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
    if (IsOnlineMode()) {
        ++online.attackCounter;
        // The owner's note came first: its state draws the same cooldown.
        if (IsRemoteCopy() && online.pendingAttack) {
            seed2 = online.pendingAiState;
            online.pendingAttack = 0;
        }
        SendAttackNote();
    }
    attackCooldown = static_cast<int32_t>((AiUnit() * 150.0f + 90.0f) * cooldownFactor);
    return true;
}

void DragonSmall::DecideAfterLanding() {
    groundTimer = 0;
    if (IsRemoteCopy() || !TargetWithin(engageDistance)) return;
    // Two in three fly on: the running action asks for the take-off next step.
    if (AiInt(3) != 0) {
        SendStateNote(kSyncAiTiming);
        return;
    }
    groundTimer = AiInt(2) != 0 ? 360 + AiInt(540) : 900 + AiInt(900);
    SendAiActionNote(AiIndexOf(&DragonSmall::AiGroundHunt));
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
        if (IsOnlineMode()) online.routeNote = 1;
        return;
    }
    if (phase == 2) {
        subTargetTimer = 0;
        retargetTimer = 0;
        ReleaseRouteExplorer();
        if (online.routeNote) {
            SendRouteEndNote();
            online.routeNote = 0;
        }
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
    if (phase == 0 && IsOnlineMode()) {
        // The first hunt follows the encounter, which the copies know of.
        if (online.huntEntered) SendAiActionNote(AiIndexOf(&DragonSmall::AiHunt));
        online.huntEntered = 1;
    }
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
    // A flame pass is an airborne attack: on the ground the request above
    // takes off first, and the cooldown waits for the air (an attack
    // request on the ground would be a jaw snap, not a breath).
    if (IsFlying() && IsReadyToAttack()) aiAgent.ChangeAction(&DragonSmall::AiAttackRun);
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
        // Landed during the pass, it breathes again once it has taken off.
        if (IsFlying() && shotsLeft > 0 && shotTimer < 1 && std::sqrt(distanceSq) < fireDistance) {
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
    if (phase == 0) SendAiActionNote(AiIndexOf(&DragonSmall::AiClimb));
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
    if (phase == 0) SendDropNote();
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
    if (phase == 0) SendDropNote();
    if (phase != 1) return;
    if (IsHolding())
        input.commands[1] = 1;
    else
        aiAgent.ChangeAction(&DragonSmall::AiGroundHunt);
}
