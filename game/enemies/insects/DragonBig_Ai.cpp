// The big dragon's AI: it roams around a home point until it meets its
// target, then circles above it; when its attack cooldown has run out it
// approaches for a flame pass, breathing its stream at once or swooping
// into a gliding flame pass over the target, and climbs away after it.
// After a landing the owner decides: take off again (2 in 3) or stalk the
// target on foot and attack it on the ground until the ground timer runs
// out. It never snatches anyone and follows no route. It acts only through
// the control input (command bytes 0 take off, 1 attack, 3 glide attack).
#include <algorithm>
#include <cmath>

#include "base/math/Random.h"
#include "game/enemies/insects/DragonBig.h"
#include "game/objects/GameDataLink.h"

using tpk::mt::Vector;

const DragonBig::BigAction DragonBig::kAiActions[kAiActionCount] = {
    &DragonBig::AiWander,      &DragonBig::AiHunt,       &DragonBig::AiAttackRun,   &DragonBig::AiFlameStrafe,
    &DragonBig::AiClimb,       &DragonBig::AiGroundHunt, &DragonBig::AiGroundAttack};

namespace {

constexpr float kBigPassAngle = 1.0f;   // radians off the nose
constexpr float kBigClimbDone = 0.3f;   // the forward axis's height share

Vector BigAiAbove(const Vector& v, float height) { return {v.x, v.y + height, v.z, 1.0f}; }

}  // namespace

bool DragonBig::OnAiActivate() {
    SetLevel(aiStrength);
    const float a = SafeLevel(aiStrength, "DragonBig::OnAiActivate") / kReferenceLevel;
    engageDistance = kEngageDistanceBig;
    attacking = 0;
    ReadAiSpeeds(a, "DragonBig::OnAiActivate");
    home = BigAiAbove(GetPosition(), 0.0f);
    PickWanderTarget(kFirstWanderRadius);

    aiAgent.Bind(&aiRecord, this);
    if (aiRecord.table.Count() == 0)
        for (BigAction action : kAiActions)
            aiRecord.table.AddFunction(StateMachineTable::ActionTable::Handle(
                new StateMachineTable::ActionTable::Function<DragonBig>(action, this)));
    aiAgent.ChangeAction(&DragonBig::AiWander);
    subTargetAhead = 0;
    subTargetTimer = 0;
    cooldownFactor = 1.0f;
    attackCooldown = static_cast<int32_t>(AiUnit() * 240.0f);
    return true;
}

void DragonBig::OnAiUpdate(const xgs::game::UpdateContext& context) {
    // It follows no route: the base's route step is left out.
    if (!aiRecord.current) return;
    input.Clear();
    StepWanderLatch(kWanderRadiusBig);
    --groundTimer;
    StateMachine::Step(aiRecord, context);
}

void DragonBig::PickWanderTarget(float radius) {
    const Vector d = tpk::mt::RandomDirectionInCone({0.0f, 1.0f, 0.0f, 0.0f}, 0.0f, tpk::mt::kPi, seed2);
    const float s = AiUnit() * radius;
    wanderTarget = {home.x + d.x * s, home.y + std::max(d.y * s * 0.5f, 0.0f), home.z + d.z * s, 1.0f};
}

void DragonBig::FlyTowards(const Vector& point, float speed, float turnLimit, bool wander) {
    SteerFlight(point, speed, turnLimit, wander, 1.0f);
}

bool DragonBig::WalkTowards(const Vector& point, float speed, float turnGain, float stopDistance) {
    return SteerWalk(point, speed, turnGain, stopDistance, true);
}

bool DragonBig::IsReadyToAttack() {
    GameObjectBase* target = GetLiveTarget();
    if (!target) return false;
    // The cooldown runs while it does not breathe, wherever the target is.
    if (!flameOn) --attackCooldown;
    const bool ahead = tpk::mt::Vec3Dot(tpk::mt::Vec3Sub(AimPoint(target), GetPosition()), GetForward()) >= 0.0f;
    if (attackCooldown > 0 || !ahead) return false;
    if (IsOnlineMode()) {
        if (!IsRemoteCopy()) {
            ++ownAttack;
            receivedAttack = ownAttack;
            SendAttackNote();
        } else if (receivedAttack == ownAttack) {
            // A copy attacks when its owner's note says so.
            attackCooldown = 0;
            return false;
        } else {
            ownAttack = receivedAttack;
        }
    }
    attackCooldown = static_cast<int32_t>((AiUnit() * 210.0f + 90.0f) * cooldownFactor);
    return true;
}

void DragonBig::DecideAfterLanding() {
    if (IsRemoteCopy() || !TargetWithin(engageDistance)) return;
    if (AiInt(3) != 0) {
        // Flies on: the running action asks for the take-off next step.
        SendGroundNote(0);
        return;
    }
    groundTimer = 360 + AiInt(540);
    aiAgent.ChangeAction(&DragonBig::AiGroundHunt);
    SendGroundNote(1);
}

bool DragonBig::DrawPassCoin() {
    if (!IsOnlineMode()) return static_cast<int64_t>(NextAiRandom()) < 0;
    // Owner and copy toss the same coin from the state saved at the run's start.
    uint64_t saved = savedAiState;
    const bool heads = static_cast<int64_t>(tpk::mt::RandomStep(saved)) < 0;
    NextAiRandom();
    return heads;
}

bool DragonBig::SteerPass(Vector& point) {
    GameObjectBase* target = GetLiveTarget();
    if (!target) {
        aiAgent.ChangeAction(&DragonBig::AiHunt);
        return false;
    }
    if (justLanded) {
        DecideAfterLanding();
        return false;
    }
    point = BigAiAbove(AimPoint(target), kPassHeightBig);
    FlyTowards(point, flySpeed, attackTurnLimit, false);
    return true;
}

// ---- AI actions ----

void DragonBig::AiWander(int32_t phase, void*, void*) {
    if (phase == 0) wanderAhead = 0;
    if (phase != 1) return;
    FlyTowards(wanderTarget, flySpeed, 0.05f, true);
    if (encountered) aiAgent.ChangeAction(&DragonBig::AiHunt);
}

void DragonBig::AiHunt(int32_t phase, void*, void*) {
    if (phase != 1) return;
    if (justLanded) {
        DecideAfterLanding();
        return;
    }
    if (GameObjectBase* target = GetLiveTarget()) home = BigAiAbove(AimPoint(target), kHuntHeightBig);
    FlyTowards(wanderTarget, flySpeed, cruiseTurnLimit, true);
    if (IsReadyToAttack()) aiAgent.ChangeAction(&DragonBig::AiAttackRun);
}

void DragonBig::AiAttackRun(int32_t phase, void*, void*) {
    if (phase == 0) {
        if (IsOnlineMode()) {
            savedAiState = seed2;
            NextAiRandom();
        }
        NextAiRandom();
        attacking = 1;
        attackDistance = AiUnit() * 150.0f + 100.0f;
        ++attackRuns;
        return;
    }
    if (phase == 2) {
        attacking = 0;
        return;
    }
    Vector point;
    if (!SteerPass(point)) return;
    if (aiRecord.time > kAttackRunTime) {
        aiAgent.ChangeAction(&DragonBig::AiHunt);
        return;
    }
    Vector d = tpk::mt::Vec3Sub(point, GetPosition());
    const float distance = tpk::mt::Vec3Length(d);
    if (distance <= 0.0f) return;
    const float cosine = std::clamp(tpk::mt::Vec3Dot(d, GetForward()) / distance, -1.0f, 1.0f);
    if (std::acos(cosine) >= kBigPassAngle || distance >= attackDistance) return;
    if (DrawPassCoin()) {
        input.commands[1] = 1;
        ++flamePasses;
        aiAgent.ChangeAction(&DragonBig::AiHunt);
    } else {
        input.commands[3] = 1;
        ++strafes;
        aiAgent.ChangeAction(&DragonBig::AiFlameStrafe);
    }
}

void DragonBig::AiFlameStrafe(int32_t phase, void*, void*) {
    if (phase != 1) return;
    Vector point;
    if (!SteerPass(point)) return;
    if (flameOn || tpk::mt::Vec3Dot(tpk::mt::Vec3Sub(point, GetPosition()), GetForward()) < 0.0f)
        aiAgent.ChangeAction(&DragonBig::AiClimb);
}

void DragonBig::AiClimb(int32_t phase, void*, void*) {
    if (phase == 0) PlaySe(kSeClimb, GetPosition());
    if (phase != 1) return;
    const Vector at = GetPosition(), forward = GetForward();
    FlyTowards({at.x + forward.x * 100.0f, at.y + forward.y * 100.0f + 1000.0f, at.z + forward.z * 100.0f, 1.0f},
               flySpeed, attackTurnLimit, false);
    if (forward.y > kBigClimbDone || !IsFlying()) aiAgent.ChangeAction(&DragonBig::AiHunt);
    if (justLanded) DecideAfterLanding();
}

void DragonBig::AiGroundHunt(int32_t phase, void*, void*) {
    if (phase == 0) groundStopDistance = AiUnit() * 40.0f + 10.0f;
    if (phase != 1) return;
    if (groundTimer < 1) {
        aiAgent.ChangeAction(&DragonBig::AiHunt);
        return;
    }
    GameObjectBase* target = GetLiveTarget();
    if (!target) return;
    if (!IsFlying()) WalkTowards(AimPoint(target), walkSpeed, 0.125f, groundStopDistance);
    if (TargetWithin(engageDistance) && IsReadyToAttack()) aiAgent.ChangeAction(&DragonBig::AiGroundAttack);
}

void DragonBig::AiGroundAttack(int32_t phase, void*, void*) {
    if (phase == 0) {
        input.commands[1] = 1;
        ++groundAttacks;
    }
    if (phase != 1) return;
    if (!motion.IsRunning(&DragonBig::ActionGroundAttack)) aiAgent.ChangeAction(&DragonBig::AiGroundHunt);
}
