// The giant monster's AI: five table actions that write the input record a
// bound pad would (move, turn, run, attack request, step request); its
// draws come from the object's generator, whose state the peers share.
#include <algorithm>
#include <cmath>

#include "base/math/Random.h"
#include "game/enemies/walkers/Monster501.h"
#include "game/objects/AiRouteExplorer.h"
#include "game/objects/GameDataLink.h"

using tpk::mt::Vector;

bool Monster501::OnAiActivate() {
    ApplyLevel(aiStrength);
    aiAgent.Bind(&aiRecord, this);
    // The table is filled only while empty, so a second activation reuses the five actions instead
    // of adding them twice.
    if (aiRecord.table.Count() == 0)
        aiRecord.table.AddMethods<Monster501>(this, {&Monster501::AiIdle, &Monster501::AiApproach,
                                                     &Monster501::AiAttack, &Monster501::AiStep, &Monster501::AiRoute});
    aiAgent.ChangeAction(&Monster501::AiIdle);
    aiInput.Clear();
    strafeWaitMin = 900, strafeWaitMax = 1800, strafeMin = 600, strafeMax = 900;
    backOffWaitMin = 900, backOffWaitMax = 1800, backOffMin = 600, backOffMax = 900;
    attackSelectMin = 180, attackSelectMax = 900;
    strafe = backOff = 0;
    // These three draws advance the shared generator, so their number and order must be the same
    // on every peer.
    backOffWait = tpk::mt::RandomInt(seed1, backOffWaitMin, backOffWaitMax);
    strafeWait = tpk::mt::RandomInt(seed1, strafeWaitMin, strafeWaitMax);
    attackSelect = tpk::mt::RandomInt(seed1, attackSelectMin, attackSelectMax);
    return true;
}

void Monster501::OnAiUpdate(const xgs::game::UpdateContext& context) {
    GameObjectBase::OnAiUpdate(context);
    // Requests last one step: an action must write its input again each time it runs, or the
    // monster gets no move, turn, attack or step.
    aiInput.Clear();
    StateMachine::Step(aiRecord, context);
    // Cleared after the actions have run, so a reaction is seen by one AI step at most and is lost
    // if AiApproach is not running then.
    reactionStarted = 0;
}

// Rotates the offset into the frame of the target yaw, where straight ahead is +z and the bearing
// is 0. The turn saturates at 0.1 rad: a bearing of 0.05 gives turn 0.5, while 0.3 gives turn 1
// and returns 3.
float Monster501::TurnToward(const Vector& point) {
    const Vector at = GetPosition();
    const float dx = point.x - at.x, dz = point.z - at.z;
    const float h = targetAngles.y;
    const float x = dx * std::cos(h) - dz * std::sin(h);
    const float z = dx * std::sin(h) + dz * std::cos(h);
    const float steer = 10.0f * std::atan2(x, z);
    aiInput.turn = std::clamp(steer, -1.0f, 1.0f);
    return steer;
}

void Monster501::Approach(const Vector& point, float distance) {
    TurnToward(point);
    // Backing off wins over strafing, and both return early, so the wait counters stand still
    // while either runs.
    if (backOff >= 1) {
        --backOff;
        aiInput.move.z = -0.5f;
        return;
    }
    // The sign holds the side (positive is left) and the size the steps left, so the count runs
    // toward zero from either side.
    if (strafe != 0) {
        aiInput.move.x = strafe > 0 ? 0.5f : -0.5f;
        strafe += strafe > 0 ? -1 : 1;
        return;
    }
    if (strafeWait-- <= 0) {
        strafeWait = tpk::mt::RandomInt(seed1, strafeWaitMin, strafeWaitMax);
        strafe = tpk::mt::RandomInt(seed1, strafeMin, strafeMax);
        if ((tpk::mt::RandomStep(seed1) >> 63) == 0) strafe = -strafe;
    }
    const float h = tpk::mt::Vec3Length(tpk::mt::Vec3Sub(point, GetPosition()));
    // The back-off wait counts down only while the point is nearer than twice the distance; the
    // test order matters.
    if (h < 2.0f * distance && backOffWait-- <= 0) {
        backOffWait = tpk::mt::RandomInt(seed1, backOffWaitMin, backOffWaitMax);
        backOff = tpk::mt::RandomInt(seed1, backOffMin, backOffMax);
    }
    // Speed grows with the gap: for distance 50 it is 0 up to 50 units, 0.5 at 150 and 1 from 250
    // on.
    aiInput.move.z = distance > 0.0f ? std::clamp((h - distance) / distance * 0.25f, 0.0f, 1.0f) : 1.0f;
}

int32_t Monster501::AiSelectAttackPattern(const Vector& point) {
    const tpk::mt::Matrix& world = GetWorld();
    const Vector d = tpk::mt::Vec3Sub(point, GetPosition());
    const float x = tpk::mt::Vec3Dot(d, world.GetRow(0));
    const float y = tpk::mt::Vec3Dot(d, world.GetRow(1));
    const float z = tpk::mt::Vec3Dot(d, world.GetRow(2));
    const float r = std::sqrt(x * x + z * z);
    const int32_t heightClass = y > 20.0f ? 1 : 2;
    float total = 0.0f;
    for (const Pattern& p : patterns)
        if (p.minDistance <= r && r <= p.maxDistance && (p.mask & heightClass)) total += p.weight;
    // Weighted pick over the fitting patterns: with weights 1 and 3, a draw of 0.5 gives u = 2,
    // the first leaves 1, the second takes it below 0 and is chosen. Both loops must apply the
    // same filter.
    float u = tpk::mt::RandomFloat(seed1) * total;
    for (size_t i = 0; i < patterns.size(); ++i) {
        const Pattern& p = patterns[i];
        if (!(p.minDistance <= r && r <= p.maxDistance && (p.mask & heightClass))) continue;
        u -= p.weight;
        if (u <= 0.0f) return static_cast<int32_t>(i);
    }
    return -1;
}

void Monster501::AiIdle(int32_t phase, void*, void*) {
    if (phase != 1) return;
    if (GetRouteExplorer()) {
        aiAgent.ChangeAction(&Monster501::AiRoute);
    } else if (GetLiveTarget() && encountered) {
        aiAgent.ChangeAction(&Monster501::AiApproach);
    }
}

void Monster501::AiApproach(int32_t phase, void*, void*) {
    if (phase == 0) {
        if (IsOnlineMode() && !IsRemoteCopy() && aiAgent.IsRunning(&Monster501::AiApproach)) SendApproachEvent();
        return;
    }
    if (phase != 1) return;
    if (GetRouteExplorer()) {
        aiAgent.ChangeAction(&Monster501::AiRoute);
        return;
    }
    GameObjectBase* target = GetLiveTarget();
    if (!target) {
        aiAgent.ChangeAction(&Monster501::AiIdle);
        return;
    }
    // Read before Approach, which counts backOff down, so the last back-off step still counts as
    // one.
    const bool backingOff = backOff >= 1;
    Approach(target->GetPosition(), 50.0f);
    if (reactionStarted) {
        // Drawn before the copy test so that owner and copies use up the same number of draws;
        // only the owner acts on the result.
        const uint64_t draw = tpk::mt::RandomStep(seed1);
        if ((draw >> 63) == 0 && !IsRemoteCopy()) aiAgent.ChangeAction(&Monster501::AiStep);
    }
    // The timer runs at half speed while backing off. Otherwise a draw of 180 to 900 lasts 90 to
    // 450 steps.
    attackSelect -= backingOff ? 1 : 2;
    if (attackSelect > 0) return;
    attackSelect = tpk::mt::RandomInt(seed1, attackSelectMin, attackSelectMax);
    const int32_t pattern = AiSelectAttackPattern(target->GetPosition());
    // Copies leave only after both draws above; they take the choice from the owner's event, which
    // is sent even for -1.
    if (IsRemoteCopy()) return;
    if (IsOnlineMode()) SendPatternEvent(pattern);
    if (pattern < 0) return;
    currentPattern = pattern;
    aiAgent.ChangeAction(&Monster501::AiAttack);
}

void Monster501::AiAttack(int32_t phase, void*, void*) {
    if (phase == 0) {
        sequenceStep = 0;
        return;
    }
    if (phase == 2) {
        currentPattern = -1;
        return;
    }
    // Holds the sequence until the body accepts an attack again, so each entry is requested once,
    // in order.
    if (!(capabilities & kCanAttack)) return;
    const bool valid = currentPattern >= 0 && currentPattern < static_cast<int32_t>(patterns.size());
    const std::vector<std::u16string>* sequence = valid ? &patterns[static_cast<size_t>(currentPattern)].sequence : nullptr;
    if (sequence && sequenceStep < static_cast<int32_t>(sequence->size())) {
        // A name without an attack gives -1, the same as no request, and the sequence moves on
        // past it.
        aiInput.attack = FindAttack((*sequence)[static_cast<size_t>(sequenceStep)]);
        ++sequenceStep;
        return;
    }
    aiAgent.ChangeAction(&Monster501::AiApproach);
}

void Monster501::AiStep(int32_t phase, void*, void*) {
    if (phase != 1 || !IsBody(&Monster501::State_Stand)) return;
    if (!IsRemoteCopy()) {
        // The top two bits give left and right a quarter each and back the remaining half.
        const uint64_t top = tpk::mt::RandomStep(seed1) >> 62;
        aiInput.step = top == 0 ? kLeft : top == 1 ? kRight : kBack;
    } else {
        aiInput.step = online.receivedStep;
        // Used up once read, so a later step cannot repeat an old direction.
        online.receivedStep = kNoDirection;
    }
    aiAgent.ChangeAction(&Monster501::AiApproach);
}

void Monster501::AiRoute(int32_t phase, void*, void*) {
    if (phase != 1) return;
    if (!GetRouteExplorer()) {
        aiAgent.ChangeAction(&Monster501::AiIdle);
        return;
    }
    if (!moving) return;
    if (routeSpeed <= 0.5f) {
        Approach(moveTarget, 10.0f);
        return;
    }
    const float steer = TurnToward(moveTarget);
    // Runs only within 0.075 rad of the target's bearing; beyond that move stays zero and the
    // monster only turns.
    if (std::fabs(steer) <= 0.75f) {
        aiInput.move.z = 1.0f;
        aiInput.run = 1;
    }
}
