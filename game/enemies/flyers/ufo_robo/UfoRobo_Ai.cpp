// UfoRobo's AI: it never moves the robot itself, it fills the command record
// as a pad would. Flying, it approaches its target, cruises and strafes on
// timed plans and fires its three beams on random-interval triggers; on foot
// it turns toward the target, walks on the same plans and picks its melee
// and cannon attacks from "robo_attack_table". A network copy runs the same
// counters so that its draws stay in step, and replays the authority's
// steps and attacks.
#include <algorithm>
#include <cmath>

#include "base/data/Tpo.h"
#include "base/math/Rotation.h"
#include "base/text/DebugPrint.h"
#include "game/enemies/flyers/ufo_robo/UfoRobo.h"

using tpk::mt::Vector;
using ufo_robo::kPi;

namespace {

// v turned about +Y by -angle: a world offset seen in a frame of that heading.
Vector IntoHeading(const Vector& v, float angle) {
    // A yaw of zero faces +Z. For example, with angle pi/2 the world offset (1, 0, 0) becomes (0,
    // 0, 1): something on the +X side is straight ahead of a robot heading that way. The height
    // passes through unchanged.
    const float c = std::cos(angle), s = std::sin(angle);
    return {v.x * c - v.z * s, v.y, v.x * s + v.z * c, v.w};
}

// Whole turns are added or removed until the angle lies in -pi..pi, so 1.5 pi becomes -0.5 pi.
float Wrap(float a) {
    while (a > kPi) a -= 2.0f * kPi;
    while (a < -kPi) a += 2.0f * kPi;
    return a;
}

}  // namespace

// ---- Triggers ----

void UfoRoboTrigger::Arm(float lowest, float highest, int32_t shortest, int32_t longest, uint64_t* state) {
    // The first countdown is drawn from zero rather than from the shortest interval, so the first
    // shot may come sooner than later ones. Without a generator it is zero, and the first poll
    // inside the window fires.
    windowMin = lowest;
    windowMax = highest;
    intervalMin = shortest;
    intervalMax = longest;
    generator = state;
    countdown = generator ? tpk::mt::RandomInt(*generator, 0, intervalMax) : 0;
}

// The countdown runs only while the distance is inside the window, bounds included; outside it is
// frozen, not reset. A countdown of 3 refuses three polls and fires on the fourth, then draws the
// next interval.
bool UfoRoboTrigger::Poll(float distance) {
    if (distance < windowMin || distance > windowMax) return false;
    const int32_t before = countdown--;
    if (before > 0) return false;
    countdown = intervalMin + (generator ? tpk::mt::RandomInt(*generator, 0, intervalMax - intervalMin) : 0);
    return true;
}

// ---- Activation and the step ----

bool UfoRobo::OnAiActivate() {
    SetupWeapons(aiLevel);
    aiAgent.Bind(this, &aiRecord);
    aiAgent.ChangeState(&UfoRobo::StateAiWait);
    // The speed must be set before the plans are drawn, because both derive their velocities from
    // it.
    cruiseSpeed = kCruiseSpeed;
    orderedToWalk = false;
    RedrawCruisePlan();
    // This has to follow the redraw, which sets the timer. On a draw of 0 the robot skips the
    // approach and begins by cruising.
    if (BehaviourInt(2) == 0) approachTimer = 0;
    RedrawStrafePlan();
    const float e = DivisionLevel(aiLevel) / 10.0f;
    // A higher level shortens the intervals: a DivisionLevel of 20 gives e = 2, so steps(300) is
    // 150. The small beam's interval is not scaled.
    auto steps = [e](float n) { return static_cast<int32_t>(n / e); };
    triggers[kTriggerSmall].Arm(0.0f, 500.0f, 180, 720, &seed2);
    triggers[kTriggerMiddle].Arm(150.0f, 800.0f, steps(300.0f), steps(480.0f), &seed2);
    triggers[kTriggerBuster].Arm(0.0f, 1000.0f, steps(1800.0f), steps(3600.0f), &seed2);
    triggers[kTriggerWalkAttack].Arm(0.0f, 1000.0f, steps(600.0f), steps(1800.0f), &seed2);
    return true;
}

void UfoRobo::OnAiUpdate(const xgs::game::UpdateContext& context) {
    GameObjectBase::OnAiUpdate(context);
    // The record is emptied before the state runs, so a command lasts one step and a state must
    // write again whatever it wants to continue.
    command.Clear();
    StateMachine::Step(aiRecord, context);
}

GameObjectBase* UfoRobo::AttackTarget() const { return GetLiveTarget(); }

Vector UfoRobo::AimPoint(GameObjectBase& target) { return target.GetReferencePoint(); }

// Until its steering has arrived, a remote copy steers from the received position instead of its
// own, so the moves and turns below are worked out from there.
Vector UfoRobo::SteeringPosition() const {
    if (Online() && IsRemoteCopy() && !online.steering.arrived) return online.steering.target;
    return GetPosition();
}

// ---- Plans ----
// Online, each plan draws from a stream of its own: the stream's value is
// the generator for the redraw, and the behaviour generator continues one
// step past the value it had, which the stream keeps as its next seed.

void UfoRobo::RedrawCruisePlan() {
    const bool streams = Online();
    if (streams) {
        // The seed is noted before any draw and the form along with it, because the form decides
        // how many draws follow: walking takes at least one more, which shifts the drift values
        // after it.
        online.cruiseSeed = online.cruiseStream;
        online.cruiseForm = static_cast<int8_t>(form);
        std::swap(online.cruiseStream, seed2);
    }
    approachTimer = 1200 + BehaviourInt(600);
    // A unit draw of 0.5 gives a distance of 400 here, and a yaw drift of zero below.
    approachDistance = 300.0f + 200.0f * BehaviourUnit();
    cruiseTimer = 600 + BehaviourInt(300);
    cruiseVector = {0.0f, 0.0f, cruiseSpeed, 1.0f};
    if (form == kWalking) {
        // Walking backwards comes up on one value in three, or one in two when ordered to walk.
        // The ordered walk also replaces the approach distance with a shorter one, at the cost of
        // another draw.
        int32_t n = 3;
        if (orderedToWalk) {
            approachDistance = 50.0f + 150.0f * BehaviourUnit();
            n = 2;
        }
        if (BehaviourInt(n) < 1) cruiseVector = {0.0f, 0.0f, -cruiseSpeed, 1.0f};
    }
    driftTimer = BehaviourInt(300);
    yawDrift = 0.015f * BehaviourUnit() - 0.0075f;
    if (streams) {
        seed2 = online.cruiseStream;
        NextBehaviour();
    }
}

void UfoRobo::RedrawStrafePlan() {
    const bool streams = Online();
    if (streams) std::swap(online.strafeStream, seed2);
    if (BehaviourInt(2) == 1) {
        strafeTimer = 600 + BehaviourInt(600);
        // Strafing runs at a quarter of the cruise speed to either side. When no strafe is drawn
        // the old lateral speed stays, but a zero timer keeps it from being used.
        lateralSpeed = (BehaviourInt(2) == 1 ? -0.25f : 0.25f) * cruiseSpeed;
    } else {
        strafeTimer = 0;
    }
    pauseCounter = (orderedToWalk && form == kWalking) ? 0 : BehaviourInt(600);
    if (streams) {
        seed2 = online.strafeStream;
        NextBehaviour();
    }
}

// The offset is cut to one step's length, so 50 units at speed 10 are scaled by 0.2; a nearer goal
// is taken exactly, without overshoot. The result is written in the robot's own frame, and the
// returned length is the full distance before the cut.
float UfoRobo::FlyTowards(const Vector& d, float height, float speed) {
    const Vector p = SteeringPosition();
    Vector m{d.x - p.x, d.y + height - p.y, d.z - p.z, 0.0f};
    const float length = tpk::mt::Vec3Length(m);
    if (length > speed && length > 0.0f) m = tpk::mt::Vec3Scale(m, speed / length);
    const Vector local = IntoHeading(m, heading);
    command.move = {local.x, local.y, local.z, 1.0f};
    return length;
}

void UfoRobo::TurnTowards(const Vector& d, float limit) {
    const Vector p = SteeringPosition();
    const Vector l = IntoHeading({d.x - p.x, d.y - p.y, d.z - p.z, 0.0f}, heading);
    // Zero is straight ahead and positive is toward the local +X side. A goal directly above or
    // below has no bearing and counts as ahead.
    float a = (l.x == 0.0f && l.z == 0.0f) ? 0.0f : std::atan2(l.x, l.z);
    if (form == kFlying) {
        command.yawRate = std::clamp(a, -limit, limit);
        return;
    }
    a = Wrap(a);
    // On foot the limit is ignored and the turn is a signed count of steps. A target at 0.5 pi
    // gives 2, one at -0.8 pi gives -3, and within 0.2 pi of straight ahead no turn is ordered.
    const float s = a > 0.0f ? 1.0f : (a < 0.0f ? -1.0f : 0.0f);
    const float m = std::fabs(a);
    if (m > 0.7f * kPi) command.turnStep = static_cast<int32_t>(3.0f * s);
    else if (m > 0.4f * kPi) command.turnStep = static_cast<int32_t>(2.0f * s);
    else if (m > 0.2f * kPi) command.turnStep = static_cast<int32_t>(s);
}

// ---- States ----

void UfoRobo::StateAiWait(int32_t phase, void*, void*) {
    if (phase == 1 && encountered) aiAgent.ChangeState(&UfoRobo::StateAiFlight);
}

void UfoRobo::StateAiFlight(int32_t phase, void*, void*) {
    if (phase != 1) return;
    if (form == kWalking) {
        aiAgent.ChangeState(&UfoRobo::StateAiWalkStart);
        return;
    }
    GameObjectBase* target = AttackTarget();
    if (!target) return;
    const Vector p = SteeringPosition();
    // The timers run one after the other: the cruise timer starts falling only once the approach
    // has run out, and the redraw refills both.
    if (approachTimer-- > 0) {
        const Vector t = AimPoint(*target);
        Vector h{p.x - t.x, 0.0f, p.z - t.z, 0.0f};
        const float r = std::hypot(h.x, h.z);
        Vector d = t;
        if (r > 0.0f) {
            // The goal lies on the horizontal line from target to robot, at the approach distance
            // from the target. With the robot 1000 away and a distance of 400, k is 0.4 and the
            // goal is 400 out. Directly overhead there is no such line, so the target point itself
            // is used.
            const float k = std::max(approachDistance, 0.0f) / r;
            d = {t.x + h.x * k, t.y, t.z + h.z * k, 1.0f};
        }
        TurnTowards(d, 0.01f);
        FlyTowards(d, 250.0f, cruiseSpeed);
    } else if (cruiseTimer-- <= 0) {
        RedrawCruisePlan();
    } else {
        command.move = cruiseVector;
        if (driftTimer-- > 0) command.yawRate = yawDrift;
    }
    // This comes after the approach or cruise has written its move, and replaces only the sideways
    // part, so forward and vertical motion continue.
    if (strafeTimer-- > 0) command.move.x = lateralSpeed;
    else if (pauseCounter-- > 0) RedrawStrafePlan();
    // The beam triggers are polled only during this action, so their countdowns stand still in any
    // other.
    if (IsAction(&UfoRobo::ActionShip)) {
        const float d = tpk::mt::Vec3Length(tpk::mt::Vec3Sub(target->GetPosition(), p));
        if (triggers[kTriggerSmall].Poll(d)) command.fireSmall = true;
        if (triggers[kTriggerMiddle].Poll(d)) command.fireMiddle = true;
        if (triggers[kTriggerBuster].Poll(d)) command.fireLarge = true;
    }
}

void UfoRobo::StateAiWalkStart(int32_t phase, void*, void*) {
    if (phase == 0) {
        // The plans left from flight lack the walking choices, such as going backwards, so both
        // are drawn anew before the first walking step.
        RedrawCruisePlan();
        RedrawStrafePlan();
    } else if (phase == 1) {
        aiAgent.ChangeState(&UfoRobo::StateAiWalk);
    }
}

void UfoRobo::StateAiWalk(int32_t phase, void*, void*) {
    if (phase != 1) return;
    GameObjectBase* target = AttackTarget();
    if (IsRemoteCopy()) {
        if (durability <= 0.0f) return;
        // The authority's counters run here too, writing nothing, so that the
        // draws stay in step.
        if (orderedToWalk) {
            // The short-circuit order matters: each timer falls only once those before it have run
            // out, just as in the authority's ordered branch below. Evaluating them all, or
            // swapping the two redraws, would put the draws out of step.
            if (approachTimer-- <= 0 && cruiseTimer-- <= 0 && strafeTimer-- <= 0 && pauseCounter-- <= 0) {
                RedrawStrafePlan();
                RedrawCruisePlan();
            }
        } else {
            if (approachTimer-- <= 0 && cruiseTimer-- <= 0) RedrawCruisePlan();
            if (strafeTimer-- <= 0 && pauseCounter-- > 0) RedrawStrafePlan();
        }
        (void)triggers[kTriggerWalkAttack].Poll(0.0f);
        // Clearing the received command makes it run only once. The taken copy stays, because the
        // attack state later reads the attack index from it.
        online.taken = online.received;
        online.received = UfoRoboRemoteCommand{};
        if (online.taken.action == kActionStep) {
            UfoRoboStepRecord step = online.taken.step;
            ChangeAction(&UfoRobo::ActionStep, &step);
        } else if (online.taken.action == kActionAttack) {
            aiAgent.ChangeState(&UfoRobo::StateAiAttackWait);
        }
        return;
    }
    if (!target) return;
    const Vector aim = AimPoint(*target);
    if (!orderedToWalk) {
        // During the approach the robot only turns on the spot unless a strafe is running; forward
        // or backward walking begins with the cruise.
        if (approachTimer-- > 0) TurnTowards(aim, 0.01f);
        else if (cruiseTimer-- > 0) command.move = cruiseVector;
        else RedrawCruisePlan();
        if (strafeTimer-- > 0) command.move.x = lateralSpeed;
        else if (pauseCounter-- > 0) RedrawStrafePlan();
    } else if (approachTimer-- > 0) {
        const Vector p = SteeringPosition();
        const float r = std::hypot(aim.x - p.x, aim.z - p.z);
        // An ordered walk holds the approach distance, stepping back when too near and forward
        // when too far, while turning to face the target.
        if (r < approachDistance) command.move = {0.0f, 0.0f, -1.0f, 1.0f};
        else if (r > approachDistance) command.move = {0.0f, 0.0f, 1.0f, 1.0f};
        TurnTowards(aim, 0.01f);
    } else if (cruiseTimer-- > 0) {
        command.move = cruiseVector;
    } else if (strafeTimer-- > 0) {
        command.move.x = lateralSpeed;
    } else if (pauseCounter-- <= 0) {
        RedrawStrafePlan();
        RedrawCruisePlan();
    }
    // A distance of zero is always inside this trigger's window, so it acts as a plain timer
    // whatever the real range.
    if (triggers[kTriggerWalkAttack].Poll(0.0f)) aiAgent.ChangeState(&UfoRobo::StateAiAttackWait);
}

void UfoRobo::StateAiAttackWait(int32_t phase, void*, void*) {
    if (phase != 1) return;
    // The authority lets the current action return to idle before attacking. A remote copy goes on
    // at once, since the attack has already been chosen for it.
    if (IsRemoteCopy() || IsAction(&UfoRobo::ActionWalkIdle)) aiAgent.ChangeState(&UfoRobo::StateAiAttack);
}

std::vector<int32_t> UfoRobo::AttackCandidates(float d, float a) const {
    std::vector<int32_t> out;
    const int32_t count = std::min(AttackCount(), 64);
    for (int32_t i = 0; i < count; ++i) {
        const tpk::TpoValue* entry = attackTable->GetElement(i);
        const tpk::TpoValue* distance = entry ? entry->GetElement(1) : nullptr;
        const tpk::TpoValue* angle = entry ? entry->GetElement(2) : nullptr;
        // Entries without a full distance pair and angle pair are skipped, yet the values returned
        // remain table indices, not positions among the valid entries.
        if (!distance || !angle || distance->GetArrayCount() < 2 || angle->GetArrayCount() < 2) continue;
        const float dMin = distance->GetElement(0)->GetFloat(), dMax = distance->GetElement(1)->GetFloat();
        const float aMin = angle->GetElement(0)->GetFloat(), aMax = angle->GetElement(1)->GetFloat();
        // Both ranges include their ends. The angle is in radians within -pi..pi, so a range
        // written across the rear, such as 3.0 to -3.0, matches nothing.
        if (dMin <= d && d <= dMax && aMin <= a && a <= aMax) out.push_back(i);
    }
    return out;
}

int32_t UfoRobo::ChooseAttack(const Vector& aim) {
    const Vector p = GetPosition();
    const tpk::mt::Matrix& m = GetWorld();
    const Vector v = tpk::mt::Vec3Sub(aim, p);
    // Projecting onto the world matrix's rows takes the robot's full orientation into account, not
    // just its heading. The distance includes height, while the angle uses only the local X and Z
    // parts.
    const Vector local{tpk::mt::Vec3Dot(v, m.GetRow(0)), tpk::mt::Vec3Dot(v, m.GetRow(1)), tpk::mt::Vec3Dot(v, m.GetRow(2)),
                       0.0f};
    const float d = tpk::mt::Vec3Length(local);
    const float a = Wrap((local.x == 0.0f && local.z == 0.0f) ? 0.0f : std::atan2(local.x, local.z));
    const std::vector<int32_t> candidates = AttackCandidates(d, a);
    // With no match there is nothing to index, so this returns before drawing, and the caller goes
    // back to walking.
    if (candidates.empty()) return -1;
    return candidates[static_cast<size_t>(BehaviourInt(static_cast<int32_t>(candidates.size())))];
}

void UfoRobo::StateAiAttack(int32_t phase, void*, void*) {
    if (phase == 0) {
        if (IsRemoteCopy()) {
            // The copy plays the index received from the authority instead of choosing by its own
            // distance and angle.
            int32_t index = online.taken.value;
            ChangeAction(&UfoRobo::ActionAttack, &index);
            return;
        }
        GameObjectBase* target = AttackTarget();
        const int32_t index = target ? ChooseAttack(AimPoint(*target)) : -1;
        // The trigger has already drawn its next interval by now, so a failed choice waits that
        // interval out before another attempt.
        if (index < 0) {
            aiAgent.ChangeState(&UfoRobo::StateAiWalk);
            return;
        }
        int32_t chosen = index;
        ChangeAction(&UfoRobo::ActionAttack, &chosen);
        return;
    }
    // The attack counts as finished when the robot is back in its idle action; until then this
    // state issues no movement.
    if (phase == 1 && IsAction(&UfoRobo::ActionWalkIdle)) aiAgent.ChangeState(&UfoRobo::StateAiWalk);
}
