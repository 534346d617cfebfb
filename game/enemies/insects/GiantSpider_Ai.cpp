// The giant spider's AI: it roams around a home point, leaping now and
// then; alerted, it either chases its target (walking up to its attack
// distance and spitting threads on a timer, leaping toward it from farther
// away) or leaps about near it, the two taking turns on their timers. A
// target far beneath the surface it stands on makes it hurry on, and after
// 20 s of that leap at random.
#include <algorithm>
#include <cmath>

#include "base/math/Random.h"
#include "base/math/Rotation.h"
#include "game/enemies/insects/GiantSpider.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {

// A null array or a missing entry reads as 0, so absent AI settings still give defined values.
float SpiderAiFloat(const tpk::TpoValue* array, int32_t index) {
    const tpk::TpoValue* e = array ? array->GetElement(index) : nullptr;
    return e ? e->GetFloat(0.0f) : 0.0f;
}

int32_t SpiderAiInt(const tpk::TpoValue* array, int32_t index) {
    const tpk::TpoValue* e = array ? array->GetElement(index) : nullptr;
    return e ? e->GetInt(0) : 0;
}

}  // namespace

// leapFactor is 1 at kReferenceLevel and reaches its cap of 2 at 21 times that level.
// attackIntervalFactor is 1.5 at level 1, 1.0 at level 2, and nears 0.5 for high levels.
bool GiantSpider::OnAiActivate() {
    const float level = aiStrength;
    SetLevel(level);
    leapFactor = std::min((level / kReferenceLevel - 1.0f) / 20.0f + 1.0f, 2.0f);
    attackIntervalFactor = 1.0f / SafeLevel(level, "GiantSpider::OnAiActivate") + 0.5f;
    attackTimer = AiInt(30);
    homePending = 1;
    const tpk::TpoValue* setting = m_document.FindValue(kKeyAiSetting);
    chaseTime = SpiderAiInt(setting, 0);
    chaseExtra = std::max(SpiderAiInt(setting, 1), 0);
    attackNear = SpiderAiFloat(setting, 2);
    attackFar = SpiderAiFloat(setting, 3);
    belowCounter = 0;
    aiAgent.Bind(&aiRecord, this);
    // Filled once, so a second activation adds no doubles. AI events carry an index into this
    // table, so all peers must register the actions in the same order.
    if (aiRecord.table.Count() == 0)
        for (SpiderAction action : {&GiantSpider::AiWander, &GiantSpider::AiChase, &GiantSpider::AiLeap})
            aiRecord.table.AddFunction(StateMachineTable::ActionTable::Handle(
                new StateMachineTable::ActionTable::Function<GiantSpider>(action, this)));
    aiAgent.ChangeAction(&GiantSpider::AiWander);
    input.Clear();
    return true;
}

void GiantSpider::OnAiUpdate(const xgs::game::UpdateContext& context) {
    GameObjectBase::OnAiUpdate(context);
    input.Clear();
    if (homePending && IsOnGround()) {
        home = GetPosition();
        homePending = 0;
    }
    // The actions steer by home alone, so chasing means moving home onto the target. When the
    // target is lost, home stays at its last point and wandering goes on around that.
    if (encountered)
        if (GameObjectBase* target = GetLiveTarget()) home = target->GetReferencePoint();
    StateMachine::Step(aiRecord, context);
    input.turn *= kAiTurnScale;
    input.move = {input.move.x * kAiMoveScale, input.move.y * kAiMoveScale, input.move.z * kAiMoveScale, 1.0f};
}

// The bearing is 0 straight ahead and positive toward row 0: a point exactly on that side gives
// pi/2, so turn is 1. Inside the dead zone input.turn keeps its value.
void GiantSpider::TurnToward(const Vector& point) {
    const Matrix& world = GetWorld();
    const Vector d = tpk::mt::Vec3Sub(point, GetPosition());
    const float bearing =
        tpk::mt::WrapAngle(std::atan2(tpk::mt::Vec3Dot(d, world.GetRow(0)), tpk::mt::Vec3Dot(d, world.GetRow(2))));
    if (bearing > kTurnDeadZone)
        input.turn = 1.0f;
    else if (bearing < -kTurnDeadZone)
        input.turn = -1.0f;
}

// AiChase calls this within attack distance, so the timer stands still farther out. At a factor of
// 1.5, a draw of 0.5 sets 0.5 * 180 * 1.5 = 135 steps.
void GiantSpider::UpdateAttackTimer() {
    --attackTimer;
    if (attackTimer > 0 || !GetLiveTarget()) return;
    input.commands[1] = 1;
    attackTimer = static_cast<int32_t>(AiUnit() * 180.0f * attackIntervalFactor);
}

// Depth is measured along the spider's own up axis, not the world's. Call it once a step: it also
// counts the steps in a row, and one step not below resets the count.
bool GiantSpider::IsTargetBelow(const Vector& point) {
    const float h = tpk::mt::Vec3Dot(tpk::mt::Vec3Sub(point, GetPosition()), GetWorld().GetRow(1));
    const bool below = h < -kBelowDepth;
    belowCounter = below ? belowCounter + 1 : 0;
    return below;
}

// Copies call this right after taking the owner's seed2, so the order of the three draws matters.
// The sign of turnTimer is the direction: a draw of 20 becomes -40, which is 40 steps at turn
// -0.5.
void GiantSpider::ResetWanderTimers() {
    actionTimer = 60 + AiInt(240);
    wanderTimer = 120 + AiInt(240);
    turnTimer = AiInt(120) - 60;
}

// One statement per draw fixes their order, which copies have to repeat. With spread 1.2, factor 1
// and draws of 0.5, forward is 0 and up is 22.5.
Vector GiantSpider::RandomLeap(float spread) {
    const float f = leapFactor;
    const float forward = (AiUnit() * spread - spread * 0.5f) * f * 60.0f;
    const float up = (AiUnit() * 0.25f * f + 0.25f) * 60.0f;
    const float side = AiUnit() * 0.4f * f * 60.0f;
    return {side, up, forward, 0.0f};
}

void GiantSpider::AiWander(int32_t phase, void*, void*) {
    if (phase == 0) {
        // Sent before the timers are drawn, so that a copy entering the action from this state
        // draws the same ones.
        SendAiActionEvent(seed2);
        actionTimer = AiInt(120);
        wanderTimer = AiInt(120);
        turnTimer = AiInt(60);
        leapTimer = AiInt(300);
        return;
    }
    if (phase != 1) return;
    // The timers run one after another: pause (or walk back when too far from home), then turn,
    // then walk until wanderTimer runs out and all three are drawn anew.
    if (actionTimer != 0) {
        --actionTimer;
        if (tpk::mt::Vec3LengthSq(tpk::mt::Vec3Sub(home, GetPosition())) > kHomeRadius * kHomeRadius) {
            TurnToward(home);
            input.move.z = 0.5f;
        }
    } else if (turnTimer > 0) {
        --turnTimer;
        input.turn = 0.5f;
    } else if (turnTimer < 0) {
        ++turnTimer;
        input.turn = -0.5f;
    } else {
        if (--wanderTimer < 1) {
            SendWanderSeedEvent();
            ResetWanderTimers();
        }
        input.move.z = 1.0f;
    }
    if (leapTimer-- == 0) {
        leapTimer = AiInt(300);
        TryLeap(kWanderLeap);
    }
    // The top bit of the 64-bit draw serves as a coin toss between the two alerted actions.
    if (IsAlerted())
        aiAgent.ChangeAction(static_cast<int64_t>(NextAiRandom()) < 0 ? &GiantSpider::AiChase : &GiantSpider::AiLeap);
}

void GiantSpider::AiChase(int32_t phase, void*, void*) {
    if (phase == 0) {
        SendAiActionEvent(seed2);
        actionTimer = chaseTime + AiInt(chaseExtra);
        attackDistance = attackNear + AiUnit() * (attackFar - attackNear);
        return;
    }
    if (phase != 1) return;
    if (IsTargetBelow(home)) {
        input.move.z = 2.0f;
        if (belowCounter > kBelowPatience) TryLeap(RandomLeap(1.2f));
    } else {
        TurnToward(home);
        input.move.z = 1.0f;
        // Lengths are compared squared, which spares a root. Beyond the distance it tries a leap
        // on each such step, 24 forward at leapFactor 1 and 48 at 2.
        if (tpk::mt::Vec3LengthSq(tpk::mt::Vec3Sub(home, GetPosition())) < attackDistance * attackDistance) {
            UpdateAttackTimer();
        } else {
            const float side = (AiUnit() * 0.4f - 0.2f) * 60.0f;
            TryLeap({side, 15.0f, leapFactor * 0.4f * 60.0f, 0.0f});
        }
    }
    if (--actionTimer <= 0)
        aiAgent.ChangeAction(GetLiveTarget() ? &GiantSpider::AiLeap : &GiantSpider::AiWander);
}

void GiantSpider::AiLeap(int32_t phase, void*, void*) {
    if (phase == 0) {
        SendAiActionEvent(seed2);
        actionTimer = AiInt(450);
        return;
    }
    if (phase != 1) return;
    if (IsTargetBelow(home)) {
        input.move.z = 1.0f;
        if (belowCounter > kBelowPatience) input.turn = -0.5f;
    } else {
        TurnToward(home);
        TryLeap(RandomLeap(0.8f));
    }
    // Losing the target does not end this action early: it passes to AiChase, which falls back to
    // AiWander when its own timer ends.
    if (actionTimer-- <= 0) aiAgent.ChangeAction(&GiantSpider::AiChase);
}
