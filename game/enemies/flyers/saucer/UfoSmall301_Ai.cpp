// The small saucer's AI: it roams around a wander centre that follows its
// target once it has met it, closes in, aims for a second, fires a volley
// and cools down. The actions write the control input.
#include <algorithm>
#include <cmath>

#include "base/math/Rotation.h"
#include "game/enemies/flyers/saucer/UfoSmall301.h"
#include "game/objects/GameDataLink.h"

using tpk::mt::Vector;

float UfoSmall301::SpeedFactorOf(float strength) {
    // Strength 10 gives 0.75 and strength 100 about 1.79; the cap of 3.5 is reached near strength
    // 248.
    return std::min(3.5f, (strength * 0.15f - 1.5f) / 6.5f * 0.5f + 0.75f);
}

void UfoSmall301::RegisterActions() {
    aiRecord.table.AddMethods<UfoSmall301>(
        this, {&UfoSmall301::ActionLaunched, &UfoSmall301::ActionWander, &UfoSmall301::ActionApproach,
               &UfoSmall301::ActionAim, &UfoSmall301::ActionFireWait, &UfoSmall301::ActionCooldown});
}

bool UfoSmall301::OnAiActivate() {
    if (!usable) return true;
    SetStrength(aiStrength);
    speedFactor = SpeedFactorOf(aiStrength);
    aiAgent.Bind(&aiRecord, this);
    // The table outlives a deactivation, so a second activation must not add the same methods
    // again.
    if (aiRecord.table.Count() == 0) RegisterActions();
    aiAgent.ChangeAction(&UfoSmall301::ActionWander);
    wanderCentre = destination = GetPosition();
    retargetTimer = 0;
    moveTimer = pauseTimer = 0;
    turnRamp = 1.0f;
    return true;
}

void UfoSmall301::OnAiUpdate(const xgs::game::UpdateContext& context) {
    // Clearing first means an action has to write what it wants every step: a fire request lasts
    // one AI step, and an action that sets no move lets the saucer hold still.
    input.Clear();
    GameObjectBase::OnAiUpdate(context);
    if (!usable || IsDead()) return;
    GameObjectBase* target = GetLiveTarget();
    if (encountered && target) wanderCentre = TargetPosition(*target);
    // Compares squares: nearer than 10 units counts as arrived.
    const bool near = tpk::mt::Vec3LengthSq(tpk::mt::Vec3Sub(destination, GetPosition())) < 100.0f;
    if (retargetTimer-- <= 0 || near) {
        // The random state has to be taken before the draws, since the event carries the state
        // from which the choice was made.
        const uint64_t before = seed2;
        ChooseWanderDestination();
        SendDestinationEvent(before);
    }
    StateMachine::Step(aiRecord, context);
}

// Adds a random horizontal offset and a rise to the way towards the wander centre. The draws share
// seed2, so changing their order or number changes the destination that a given state yields.
void UfoSmall301::ChooseWanderDestination() {
    retargetTimer = 120 + AiInt(300);
    Vector d = tpk::mt::RandomDirectionInCone({0.0f, 1.0f, 0.0f, 0.0f}, 0.0f, tpk::mt::kPi, seed2);
    const float r = std::max(0.0f, AiUnit() * 120.0f + 10.0f);
    Vector h{d.x, 0.0f, d.z, 0.0f};
    if (tpk::mt::Vec3LengthSq(h) > 0.0f) tpk::mt::Vec3SetLength(h, r);
    const Vector at = GetPosition();
    Vector v = tpk::mt::Vec3Sub(wanderCentre, at);
    // One leg covers at most 150 units towards the centre: with the centre 400 away, the point
    // lies 150 along the way, 10 to 130 to the side and 10 to 30 higher.
    if (tpk::mt::Vec3LengthSq(v) > 150.0f * 150.0f) tpk::mt::Vec3SetLength(v, 150.0f);
    const float rise = 10.0f + AiUnit() * 20.0f;
    destination = {at.x + v.x + h.x, at.y + v.y + rise, at.z + v.z + h.z, at.w};
}

void UfoSmall301::RollMoveTimers() {
    const bool online = IsOnlineMode();
    // Online, the timers are drawn from the saved state. The swap parks the current seed2 in
    // savedState; it is then put back and advanced once, so the main sequence moves by one step
    // however many draws the timers take. The parked state serves the next roll.
    if (online) std::swap(this->online.savedState, seed2);
    pauseTimer = 120 + AiInt(120);
    moveTimer = 120 + AiInt(360);
    if (online) {
        seed2 = this->online.savedState;
        NextAiRandom();
    }
}

void UfoSmall301::MoveToDestination(const Vector& point, float speed) {
    bool moves = true;
    // Move and pause run one after the other: with 200 and 150 the saucer flies for 200 steps,
    // rests for 150 while still turning, then rolls new timers and flies again.
    if (moveTimer > 0) {
        --moveTimer;
    } else if (pauseTimer > 0) {
        --pauseTimer;
        moves = false;
    } else {
        RollMoveTimers();
    }
    const Vector v = tpk::mt::Vec3Sub(point, GetPosition());
    if (moves) {
        Vector w = v;
        if (tpk::mt::Vec3LengthSq(w) > 0.0f) tpk::mt::Vec3SetLength(w, std::max(speed, 0.0f));
        // Lifts the saucer off whatever its body touches, whatever the height of the destination.
        if (Flight().touching) w.y = 1.0f;
        input.move = flyers::WorldToLocal(orientation, w);
    }
    const tpk::mt::Matrix& world = GetWorld();
    const float a = tpk::mt::WrapAngle(std::atan2(tpk::mt::Vec3Dot(v, world.GetRow(0)), tpk::mt::Vec3Dot(v, world.GetRow(2))));
    // The sign is turned because Update subtracts the turn from yaw: a point at angle 0.5 gives
    // -0.1 times the ramp, and yaw rises towards it.
    input.turn = std::clamp(-a, -0.1f, 0.1f) * turnRamp;
    turnRamp = std::min(1.0f, turnRamp + 0.01f);
}

void UfoSmall301::TurnToward(const Vector& point, float limit) {
    const Vector v = tpk::mt::Vec3Sub(point, GetPosition());
    const tpk::mt::Matrix& world = GetWorld();
    const float a = tpk::mt::WrapAngle(std::atan2(tpk::mt::Vec3Dot(v, world.GetRow(0)), tpk::mt::Vec3Dot(v, world.GetRow(2))));
    input.turn = std::clamp(-a, -limit, limit);
}

void UfoSmall301::ActionLaunched(int32_t phase, void*, void*) {
    // The input stays empty for two seconds, leaving the launch to carry the saucer; it then
    // wanders around the place it reached.
    if (phase != 1 || aiRecord.time <= 2.0f) return;
    aiAgent.ChangeAction(&UfoSmall301::ActionWander);
    wanderCentre = GetPosition();
    retargetTimer = 0;
}

void UfoSmall301::ActionWander(int32_t phase, void*, void*) {
    if (phase == 0) {
        if (IsOnlineMode() && !IsRemoteCopy()) ++online.wanderCounter;
        online.firing = 0;
        SendActionEvent();
        // Must precede RollMoveTimers, which online draws from this saved state.
        online.savedState = seed2;
        RollMoveTimers();
        return;
    }
    if (phase != 1) return;
    MoveToDestination(destination, speedFactor);
    // Comes after MoveToDestination to replace its turn: the saucer drifts to the destination
    // while slowly facing the wander centre.
    TurnToward(wanderCentre, 0.01f);
    if (GetLiveTarget() && encountered) aiAgent.ChangeAction(&UfoSmall301::ActionApproach);
}

void UfoSmall301::ActionApproach(int32_t phase, void*, void*) {
    if (phase == 0) {
        if (IsOnlineMode()) online.firing = 0;
        SendActionEvent();
        fireTimer = 120 + AiInt(360);
        return;
    }
    if (phase != 1) return;
    GameObjectBase* target = GetLiveTarget();
    if (!target) {
        aiAgent.ChangeAction(&UfoSmall301::ActionWander);
        return;
    }
    MoveToDestination(destination, speedFactor);
    const int32_t t = aiRecord.steps;
    // The timer is compared with the steps since the action began. A target 200 units away or
    // farther only redraws it, and the approach goes on.
    if (t != 0 && encountered && t > fireTimer) {
        fireTimer = 60 + AiInt(180);
        if (tpk::mt::Vec3LengthSq(tpk::mt::Vec3Sub(TargetPosition(*target), GetPosition())) < 40000.0f)
            aiAgent.ChangeAction(&UfoSmall301::ActionAim);
    }
}

void UfoSmall301::ActionAim(int32_t phase, void*, void*) {
    if (phase == 0) {
        if (IsOnlineMode()) online.firing = 0;
        SendActionEvent();
        return;
    }
    if (phase != 1) return;
    // Losing the target does not stop the attack: after 60 steps it still fires, and StartVolley
    // falls back to the forward direction.
    if (GameObjectBase* target = GetLiveTarget()) TurnToward(TargetPosition(*target), 0.3f);
    if (aiRecord.steps >= 60) {
        input.fire = 1;
        aiAgent.ChangeAction(&UfoSmall301::ActionFireWait);
    }
}

void UfoSmall301::ActionFireWait(int32_t phase, void*, void*) {
    if (phase == 0) {
        if (IsOnlineMode()) online.firing = 1;
        return;
    }
    // Both counts are also 0 before a volley starts, so the body's Update must have taken the fire
    // request before this test first runs.
    if (phase == 1 && groups[0].shotsLeft == 0 && groups[1].shotsLeft == 0)
        aiAgent.ChangeAction(&UfoSmall301::ActionCooldown);
}

void UfoSmall301::ActionCooldown(int32_t phase, void*, void*) {
    if (phase == 0) {
        if (IsOnlineMode()) online.firing = 1;
        cooldownTimer = 30 + AiInt(120);
        return;
    }
    if (phase != 1) return;
    if (GameObjectBase* target = GetLiveTarget()) TurnToward(TargetPosition(*target), 0.1f);
    if (aiRecord.steps > cooldownTimer) {
        PlayHoverSound();
        // A random ramp makes the turns of MoveToDestination start weak; from 0.4 it takes 60
        // calls to return to full strength.
        turnRamp = AiUnit();
        aiAgent.ChangeAction(&UfoSmall301::ActionWander);
    }
}
