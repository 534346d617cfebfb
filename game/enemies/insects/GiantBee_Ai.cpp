// The giant bee's flight AI: on the ground it roams around a home point or
// stalks its target and asks to take off; in the air it circles its target
// on a ring of its preferred distance, drifting sideways in phases and
// climbing along a slope, and asks for a needle volley on a random timer.
#include <algorithm>
#include <cmath>

#include "base/math/Random.h"
#include "game/enemies/insects/GiantBee.h"
#include "game/objects/GameDataLink.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {

// A missing array or a missing element reads as 0, so a bee without these settings gets zero
// distances and slopes instead of failing.
float BeeAiElement(const tpk::TpoValue* array, int32_t index) {
    const tpk::TpoValue* e = array ? array->GetElement(index) : nullptr;
    return e ? e->GetFloat(0.0f) : 0.0f;
}

}  // namespace

bool GiantBee::OnAiActivate() {
    const float level = aiStrength;
    SetLevel(level);
    const float moveSpeedUp = m_document.GetFloat(kKeyMoveSpeedUp, 0.0f);
    // Levels up to 10 stay at 0.6 because the inner max cancels out. At level 20 the surplus is
    // 1.2 - 0.6 = 0.6, so a moveSpeedUp of 0.5 gives 0.9; the result is capped at 1.
    speedFactor = std::min((std::max(0.06f * level, 0.6f) - 0.6f) * moveSpeedUp + 0.6f, 1.0f);
    // A level equal to kReferenceLevel gives 1.5 and twice that level 1.0; high levels approach
    // 0.5, so attacks come more often but the factor never reaches zero.
    attackIntervalFactor = kReferenceLevel / SafeLevel(level, "GiantBee::OnAiActivate") + 0.5f;

    homePending = 1;
    attackTimer = static_cast<int32_t>(AiUnit() * 180.0f * attackIntervalFactor);
    home = GetPosition();

    const tpk::TpoValue* setting = m_document.FindValue(kKeyAiSetting);
    baseDistance = BeeAiElement(setting, 0);
    randomDistance = BeeAiElement(setting, 1);
    const float base = m_document.GetFloat(kKeyFlySpeedBase, 0.0f);
    const float up = m_document.GetFloat(kKeyFlySpeedUp, 0.0f);
    const float most = m_document.GetFloat(kKeyFlySpeedMax, 0.0f);
    // Same shape as the walking factor: up to level 10 it is the base speed, at level 20 base +
    // base * up. A missing maximum reads as 0 and caps a positive speed to 0.
    flightSpeed = std::min((std::max(base * level * 0.1f, base) - base) * up + base, most);
    sideSpeed = m_document.GetFloat(kKeyFlySideMoveSpeed, 0.0f);
    const tpk::TpoValue* angle = m_document.FindValue(kKeyFlyAngle);
    slopeLow = BeeAiElement(angle, 0);
    slopeHigh = BeeAiElement(angle, 1);

    driftTimer = AiInt(300);
    // The draw is spread evenly around zero, so the drift goes to either side: an AiUnit of 0.75
    // gives +0.5 * sideSpeed, 0.25 gives -0.5 * sideSpeed.
    driftAmount = AiUnit() * 2.0f * sideSpeed - sideSpeed;
    driftPause = AiInt(300);
    slopeTimer = AiInt(900);
    slope = slopeLow + AiUnit() * (slopeHigh - slopeLow);
    takeOffDelay = 0;

    aiAgent.Bind(&aiRecord, this);
    // The table is filled just once, so activating the same bee again does not add the actions a
    // second time.
    if (aiRecord.table.Count() == 0)
        for (BeeAction action : {&GiantBee::AiWander, &GiantBee::AiHunt})
            aiRecord.table.AddFunction(StateMachineTable::ActionTable::Handle(
                new StateMachineTable::ActionTable::Function<GiantBee>(action, this)));
    aiAgent.ChangeAction(&GiantBee::AiWander);

    // Has to follow the reading of baseDistance and randomDistance, from which it draws the
    // preferred distance.
    ResetAiTimers();
    // Two bees in three start roaming rather than approaching.
    if (AiInt(3) != 0) approachTimer = 0;
    return true;
}

void GiantBee::OnAiUpdate(const xgs::game::UpdateContext& context) {
    GameObjectBase::OnAiUpdate(context);
    // Commands and movement last for one update: an action that wants to keep climbing or turning
    // has to ask again each time.
    input.Clear();
    // The position taken at activation is provisional. The first ground contact replaces it once,
    // so a bee that starts in the air roams around the place where it lands.
    if (homePending && IsOnGround()) {
        home = GetPosition();
        homePending = 0;
    }
    StateMachine::Step(aiRecord, context);
}

// The generator state is saved before the first draw. A copy that restores it and calls this
// method gets the same timers, so the order and number of draws here are shared between the peers
// and must not differ.
void GiantBee::ResetAiTimers() {
    beeNet.savedAiState = seed2;
    approachTimer = 300 + AiInt(300);
    straightTimer = AiInt(300);
    turnTimer = AiInt(120);
    turnAmount = AiUnit() * 2.0f - 1.0f;
    preferredDistance = baseDistance + AiUnit() * randomDistance;
}

void GiantBee::UpdateAttackTimer() {
    --attackTimer;
    if (attackTimer > 0) return;
    // Without a target the timer stays at or below zero, so the volley is asked for at the first
    // check that finds one.
    if (!encountered || !GetLiveTarget()) return;
    input.commands[1] = 1;
    if (IsOnlineMode()) {
        // Owner and copies count attacks; a copy behind the owner's count
        // takes the owner's state for its next timer.
        ++beeNet.attackCounter;
        if (!IsRemoteCopy()) {
            // The state goes out before the next timer is drawn from it, so the receiver can make
            // the same draw.
            SendAttackEvent(seed2);
        } else if (beeNet.pendingSeedFlag) {
            seed2 = beeNet.pendingSeed;
            beeNet.pendingSeedFlag = 0;
        }
    }
    attackTimer = static_cast<int32_t>(AiUnit() * 180.0f * attackIntervalFactor);
}

void GiantBee::TurnToward(const Vector& point, float gain) {
    const Matrix& world = GetWorld();
    const Vector d = tpk::mt::Vec3Sub(point, GetPosition());
    // The bearing in the bee's own frame: 0 straight ahead, positive toward its row 0 axis.
    float angle = std::atan2(tpk::mt::Vec3Dot(d, world.GetRow(0)), tpk::mt::Vec3Dot(d, world.GetRow(2)));
    if (angle > tpk::mt::kPi) angle -= 2.0f * tpk::mt::kPi;
    if (angle < -tpk::mt::kPi) angle += 2.0f * tpk::mt::kPi;
    float turn = input.turn;
    // The turn grows with the error: 0.15 rad gives 0.5 and 0.2 rad or more gives 1, while 0.05
    // rad is held at 0.01 so that the turn keeps its sign. Within 0.01 rad the turn already in the
    // input stays, scaled by the gain.
    if (angle > 0.01f)
        turn = std::clamp(10.0f * (angle - 0.1f), 0.01f, 1.0f);
    else if (angle < -0.01f)
        turn = std::clamp(10.0f * (angle + 0.1f), -1.0f, -0.01f);
    input.turn = turn * gain;
}

void GiantBee::FlyToward(const Vector& point, float distance, float speed) {
    // Sideways drift in phases, with pauses between them.
    --driftTimer;
    // The pause counts down just while no drift is running, because the second test is skipped
    // until driftTimer has run out. When both are spent, a new pause, duration and amount are
    // drawn together.
    if (driftTimer <= 0 && --driftPause <= 0) {
        driftPause = 60 + AiInt(240);
        driftTimer = AiInt(300);
        driftAmount = AiUnit() * 2.0f * sideSpeed - sideSpeed;
    }
    if (slopeTimer-- <= 0) {
        slopeTimer = 300 + AiInt(600);
        slope = slopeLow + AiUnit() * (slopeHigh - slopeLow);
    }
    const Vector at = GetPosition();
    Vector offset{at.x - point.x, 0.0f, at.z - point.z, 0.0f};
    const float horizontal = tpk::mt::Vec3Length(offset);
    // Puts the goal on the ring at the point nearest to the bee: at 30 units out with a distance
    // of 20 it lies 10 units closer. Straight above the point there is no direction to scale, and
    // the goal is the point itself.
    if (horizontal > 0.0f) tpk::mt::Vec3SetLength(offset, distance);
    // The wanted height grows with the horizontal distance: 20 units away with a slope of 0.5, the
    // bee climbs until it is 15 above the point.
    if (at.y < point.y + horizontal * slope + 5.0f) input.commands[0] = 1;

    const Matrix& world = GetWorld();
    const Vector m{point.x + offset.x - at.x, 0.0f, point.z + offset.z - at.z, 0.0f};
    Vector local{tpk::mt::Vec3Dot(m, world.GetRow(0)), tpk::mt::Vec3Dot(m, world.GetRow(1)),
                 tpk::mt::Vec3Dot(m, world.GetRow(2)), 0.0f};
    // Normalised so that the speed does not depend on how far the ring is. The drift is added
    // afterwards and therefore comes on top of the full speed.
    if (tpk::mt::Vec3LengthSq(local) > 0.0f) tpk::mt::Vec3Normalize(local);
    if (driftTimer > 0) local.x += driftAmount;
    input.move = {local.x * speed, local.y * speed, local.z * speed, 1.0f};
}

void GiantBee::AiWander(int32_t phase, void*, void*) {
    if (phase != 1) return;
    // A copy does not change over by itself here; SetFlightMode switches its action when the
    // owner's mode arrives.
    if (!IsRemoteCopy() && flying) {
        aiAgent.ChangeAction(&GiantBee::AiHunt);
        return;
    }
    float b = 0.6f;
    bool stalking = false;
    if (encountered) {
        b = speedFactor;
        if (GameObjectBase* target = GetLiveTarget()) {
            home = target->GetPosition();
            stalking = true;
        }
    }
    const Vector up = GetWorld().GetRow(1);
    // Height is measured along the bee's own up axis, not the world's, so it also holds while the
    // bee clings to a slope or wall.
    const float h = tpk::mt::Vec3Dot(tpk::mt::Vec3Sub(home, GetPosition()), up);
    float forward = 1.0f;
    if (approachTimer != 0) {
        --approachTimer;
        if (h > -1.0f) {
            const float distance = tpk::mt::Vec3Length(tpk::mt::Vec3Sub(home, GetPosition()));
            if (distance < preferredDistance) {
                // Slows the bee over the last units inside the preferred distance. With a distance
                // of 20, being at 19 gives 0.67 and at 18 gives 0.33; below 17.6 the value falls
                // under 0.2 and the bee stands still.
                forward = (distance + 3.0f - preferredDistance) / 3.0f;
                if (forward < 0.2f) forward = 0.0f;
                UpdateAttackTimer();
                if (stalking) TurnToward(home, 0.05f);
            } else {
                TurnToward(home, 0.05f);
            }
        }
    } else {
        if (turnTimer != 0) {
            --turnTimer;
            input.turn = turnAmount * 0.05f;
        }
        // The turn runs inside the straight phase, so the bee curves first and then goes straight
        // on until new timers start the next approach.
        if (straightTimer-- < 1) ResetAiTimers();
    }
    input.move.z = b * 60.0f * forward;

    bool blocked = h < -1.0f;
    // The delay counts down just while the home point is not more than 1 below the bee, since the
    // first test skips this one.
    if (!blocked) blocked = takeOffDelay-- > 0;
    if (!blocked && stalking && !IsRemoteCopy()) input.commands[0] = 1;
}

void GiantBee::AiHunt(int32_t phase, void*, void*) {
    if (phase != 1) return;
    if (!IsRemoteCopy() && !flying) {
        // Depends on the sign bit of the draw: about half of the landings are followed by a wait
        // of random length, the others allow a take-off at once.
        takeOffDelay = static_cast<int64_t>(NextAiRandom()) < 0 ? AiInt(300) : 0;
        aiAgent.ChangeAction(&GiantBee::AiWander);
        return;
    }
    GameObjectBase* target = GetLiveTarget();
    if (!target) {
        aiAgent.ChangeAction(&GiantBee::AiWander);
        return;
    }
    const Vector aim = target->GetReferencePoint();
    // The margin of 1.2 keeps the attack timer running while the bee swings a little outside its
    // ring.
    if (tpk::mt::Vec3Length(tpk::mt::Vec3Sub(aim, GetPosition())) < 1.2f * preferredDistance) UpdateAttackTimer();
    // In the air this timer does not steer; it sets how often a new preferred distance, and so a
    // new ring, is drawn.
    if (approachTimer-- < 1) ResetAiTimers();
    FlyToward(aim, preferredDistance, flightSpeed * 60.0f);
    TurnToward(aim, 0.05f);
}
