// The strafing saucer's AI: it roams round its wander centre, circles its
// target at an offset once it has met it, and when it has circled inside
// the attack range long enough makes a strafing run: straight at the target,
// a shot every fire interval from one second in, on past it, and back to
// circling after five seconds. Its height, sideways drift and heading wobble
// are drawn at random so that a group does not fly in step. The actions
// write the control input.
#include <algorithm>
#include <cmath>
#include <utility>

#include "base/data/Tpo.h"
#include "base/math/Matrix.h"
#include "base/math/Rotation.h"
#include "game/enemies/flyers/saucer401/UfoSmall401.h"
#include "game/objects/GameDataLink.h"

using tpk::mt::Vector;

namespace {

const Vector kVertical{0.0f, 1.0f, 0.0f, 0.0f};

// Looks up list[index], or list[index][inner] when inner is not negative. A missing list, entry or
// inner entry gives the fallback, so a partly filled parameter list still works.
float Element(const tpk::TpoValue* list, int32_t index, int32_t inner, float fallback) {
    const tpk::TpoValue* e = list ? list->GetElement(index) : nullptr;
    if (e && inner >= 0) e = e->GetElement(inner);
    return e ? e->GetFloat(fallback) : fallback;
}

int32_t ElementInt(const tpk::TpoValue* list, int32_t index, int32_t inner, int32_t fallback) {
    const tpk::TpoValue* e = list ? list->GetElement(index) : nullptr;
    if (e && inner >= 0) e = e->GetElement(inner);
    return e ? e->GetInt(fallback) : fallback;
}

// A horizontal direction: polar angle exactly a right angle from the vertical.
Vector HorizontalDirection(uint64_t& seed) {
    Vector d = tpk::mt::RandomDirectionInCone(kVertical, tpk::mt::kPi * 0.5f, tpk::mt::kPi * 0.5f, seed);
    // The cosine of a float right angle is not exactly zero, so the leftover height is cleared to
    // make offsets built from this direction level.
    d.y = 0.0f;
    d.w = 0.0f;
    return d;
}

}  // namespace

// SendActionEvent sends the index of the running action and ReceiveEvent applies it, so all peers
// must register these methods in the same order.
void UfoSmall401::RegisterActions() {
    aiRecord.table.AddMethods<UfoSmall401>(this, {&UfoSmall401::ActionLaunched, &UfoSmall401::ActionRoam,
                                                  &UfoSmall401::ActionCircle, &UfoSmall401::ActionAttack});
}

// Strength 10 gives level 0 and leaves the base values as they are. Strength 18 gives level 0.8,
// so with the fallbacks the speed is 1.1 * 0.3 = 0.33 and the fire interval is 10 / 1.16 = 8.6,
// stored as 9.
void UfoSmall401::ReadExParam() {
    const tpk::TpoValue* ex = m_document.FindValue(kKeyExParam);
    const float s = aiStrength;
    const float level = s * 0.1f - 1.0f;
    speed = (level * 0.125f + 1.0f) * Element(ex, 0, 1, 0.3f) + Element(ex, 0, 0, 0.0f);
    // The upper limit is raised to at least 1 because std::clamp requires that its bounds are not
    // reversed.
    turnFactor = std::clamp(Element(ex, 1, 0, 1.0f) + Element(ex, 1, 1, 0.002f) * s, 1.0f,
                            std::max(1.0f, Element(ex, 1, 2, 5.0f)));
    attackRange = Element(ex, 2, -1, 200.0f);
    const float divisor = level * Element(ex, 3, 1, 0.2f) + 1.0f;
    // A divisor near zero or below would give an infinite or negative interval, so it becomes a
    // very long one. The cap at 1e6 also keeps the cast to int32_t in range.
    const float interval = divisor > 1e-3f ? Element(ex, 3, 0, 10.0f) / divisor : 1e6f;
    fireInterval = std::max(ElementInt(ex, 3, 2, 2), static_cast<int32_t>(std::min(interval, 1e6f)) + 1);
}

bool UfoSmall401::OnAiActivate() {
    if (!usable) return true;
    SetStrength(aiStrength);
    ReadExParam();
    wanderCentre = GetPosition();
    aiAgent.Bind(&aiRecord, this);
    // The table is filled only while it is empty, so a second activation does not register the
    // actions twice.
    if (aiRecord.table.Count() == 0) RegisterActions();
    aiAgent.ChangeAction(&UfoSmall401::ActionRoam);
    jitterTimer = 0;
    jitterFraction = 0.0f;
    sideFactor = 0.0f;
    sideTimer = 0;
    wobbleFactor = 0.0f;
    wobbleTimer = wobbleActive = 0;
    sidePause = AiInt(600);
    // A pause of zero, with the wobble timer also at zero, makes the first Steer call with jitter
    // roll a wobble at once.
    wobblePause = AiInt(2) == 1 ? AiInt(600) : 0;
    const Vector d = HorizontalDirection(seed2);
    circleOffset = tpk::mt::Vec3Scale(d, AiUnit() * 40.0f + 20.0f);
    attackCountdown = AiInt(1200);
    fireCountdown = 0;
    return true;
}

// The input is cleared before the early return, so a dead or unusable saucer keeps no old command.
// The centre is moved before the step because the actions steer by it; when there is no live
// target it stays at the last place.
void UfoSmall401::OnAiUpdate(const xgs::game::UpdateContext& context) {
    GameObjectBase::OnAiUpdate(context);
    input.Clear();
    if (!usable || IsDead()) return;
    if (encountered)
        if (GameObjectBase* target = GetLiveTarget()) wanderCentre = target->GetPosition();
    StateMachine::Step(aiRecord, context);
}

// A remote copy that has not yet caught up steers from the position its authority sent, not from
// where it is drawn, so that its steering follows the authority's.
Vector UfoSmall401::SteerOrigin() const {
    if (IsOnlineMode() && IsRemoteCopy() && !online.follower.arrived) return online.follower.target;
    return GetPosition();
}

// Puts a timer's own generator state into seed2 for the draws that follow and parks the AI state
// in saved. noted receives the state the draws start from, which is what a peer needs to repeat
// them. Pair it with EndSavedDraw; offline both do nothing and the draws come straight from seed2.
void UfoSmall401::BeginSavedDraw(uint64_t& saved, uint64_t* noted) {
    if (!IsOnlineMode()) return;
    std::swap(saved, seed2);
    if (noted) *noted = seed2;
}

// saved still holds the AI state parked by BeginSavedDraw. It goes back to seed2 and also stays in
// saved as the start of this timer's next draw; the extra step then moves seed2 on, so the two do
// not run from the same state.
void UfoSmall401::EndSavedDraw(uint64_t& saved) {
    if (!IsOnlineMode()) return;
    seed2 = saved;
    NextAiRandom();
}

// ReadSyncState calls this with a noted seed to rebuild the same wobble, so the order and number
// of draws are part of the network protocol. The active count is drawn from the timer: with a
// timer of 200 and a count of 50 the saucer turns for 50 calls and holds its heading for 150.
void UfoSmall401::RollWobble() {
    wobbleFactor = AiUnit() * 2.0f - 1.0f;
    wobbleTimer = 120 + AiInt(180);
    wobbleActive = AiInt(wobbleTimer);
    wobblePause = 300 + AiInt(300);
    const Vector d = HorizontalDirection(seed2);
    circleOffset = tpk::mt::Vec3Scale(d, AiUnit() * 30.0f + 50.0f);
}

// Writes the move and turn input toward point and returns the full distance to it, height
// included. s limits the movement and c the turn per call; jitter adds the random drift and
// wobble, which the attack run leaves out.
float UfoSmall401::Steer(const Vector& point, float range, float s, float c, bool jitter) {
    const Vector origin = SteerOrigin();
    const Vector toPoint = tpk::mt::Vec3Sub(point, origin);
    // In the saucer's level frame: x to its side, z ahead.
    const Vector v = flyers::WorldToLocal(flyers::Orientation(yaw, 0.0f, 0.0f), toPoint);
    if (jitterTimer-- <= 0) {
        BeginSavedDraw(online.jitterState, nullptr);
        jitterTimer = AiInt(600);
        jitterFraction = AiUnit() * 1.4f + 0.1f;
        EndSavedDraw(online.jitterState);
    }
    // The height offset shrinks as the point rises, by up to 0.8 of range at a height of 50. With
    // range 40 and a fraction of 0.5, a point at height 0 gives 20, one at 25 gives 29 and one at
    // 50 gives 38.
    const float wantedY = point.y + range * (jitterFraction - 0.8f * std::clamp(point.y / 50.0f, 0.0f, 1.0f));
    // While touching something the saucer climbs at full s; otherwise it closes the height gap at
    // no more than half of s.
    input.move.y = flight.touching ? s : std::clamp(wantedY - origin.y, -s * 0.5f, s * 0.5f);
    input.move.z = s;
    input.move.x = 0.0f;
    input.move.w = 0.0f;
    if (jitter) {
        // The timer keeps falling below zero during the pause, in step with sidePause.
        // ReadSyncState relies on this: a received timer of -50 means that 50 calls of the pause
        // are gone.
        if (sideTimer-- > 0) {
            input.move.x = s * sideFactor;
        } else if (sidePause-- <= 0) {
            BeginSavedDraw(online.driftState, &online.driftSeed);
            sideFactor = AiUnit() * 2.0f - 1.0f;
            sidePause = 300 + AiInt(600);
            sideTimer = 180 + AiInt(120);
            EndSavedDraw(online.driftState);
        }
        if (wobbleTimer-- > 0) {
            // Once the active count is used up the saucer holds its heading.
            if (wobbleActive-- > 0) input.turn = c * wobbleFactor;
        } else if (wobblePause-- <= 0) {
            BeginSavedDraw(online.wobbleState, &online.wobbleSeed);
            RollWobble();
            EndSavedDraw(online.wobbleState);
        }
    }
    // Outside a wobble the saucer turns toward the point: atan2 is 0 when it lies dead ahead, and
    // the clamp limits the turn. A c of 0 therefore flies straight on.
    if (wobbleTimer <= 0 || !jitter) input.turn = std::clamp(std::atan2(v.x, v.z), -c, c);
    return tpk::mt::Vec3Length(toPoint);
}

void UfoSmall401::ActionLaunched(int32_t phase, void*, void*) {
    if (phase != 1 || aiRecord.time <= 2.0f) return;
    aiAgent.ChangeAction(&UfoSmall401::ActionRoam);
    wanderCentre = GetPosition();
    // With these at zero the next Steer call draws a new height fraction and wobble at once.
    wobbleTimer = wobbleActive = wobblePause = jitterTimer = 0;
}

void UfoSmall401::ActionRoam(int32_t phase, void*, void*) {
    if (phase != 1) return;
    Steer(wanderCentre, 40.0f, speed * 48.0f, speed * 0.01f, true);
    if (encountered) aiAgent.ChangeAction(&UfoSmall401::ActionCircle);
}

void UfoSmall401::ActionCircle(int32_t phase, void*, void*) {
    if (phase == 0) {
        SendActionEvent();
        return;
    }
    if (phase != 1) return;
    const float d = Steer(tpk::mt::Vec3Add(wanderCentre, circleOffset), 40.0f, speed * 48.0f, speed * 0.01f, true);
    // The countdown stands second in the test, so it runs only while the offset point is inside
    // the attack range; time spent farther away does not count.
    if (d < attackRange && attackCountdown-- <= 0) {
        attackCountdown = 600 + AiInt(600);
        aiAgent.ChangeAction(&UfoSmall401::ActionAttack);
    }
}

// attackPhase 0 turns until the target lies ahead, 1 closes in on it, and 2 flies on without
// turning once it has been passed. Losing the target or running past the time limit returns to
// circling from any of them.
void UfoSmall401::ActionAttack(int32_t phase, void*, void*) {
    if (phase == 0) {
        SendActionEvent();
        attackPhase = 0;
        fireCountdown = 0;
        return;
    }
    if (phase != 1) return;
    GameObjectBase* target = GetLiveTarget();
    if (!target) {
        aiAgent.ChangeAction(&UfoSmall401::ActionCircle);
        return;
    }
    const float h = speed * 0.04f;
    const Vector t = TargetPosition(*target);
    const float s = speed * 48.0f;
    if (attackPhase == 2) {
        Steer(wanderCentre, 40.0f, s, 0.0f, false);
    } else {
        Steer(wanderCentre, 20.0f, s, h * turnFactor, false);
        // Row 2 of the world matrix is the forward axis, so the sign tells whether the target is
        // in front of the saucer or behind it.
        const float ahead = tpk::mt::Vec3Dot(tpk::mt::Vec3Sub(t, SteerOrigin()), GetWorld().GetRow(2));
        if (attackPhase == 0 && ahead > 0.0f) {
            turretPitch = turretYaw = turretRoll = 0.0f;
            attackPhase = 1;
        } else if (attackPhase == 1 && ahead < 0.0f) {
            attackPhase = 2;
        }
    }
    // fireCountdown stands last so that it runs only once firing is allowed; it starts at zero, so
    // the first allowed call fires. The test comes before the decrement: an interval of 9 fires on
    // every tenth call.
    if (aiRecord.time > 1.0f && attackPhase != 0 && fireCountdown-- <= 0) {
        input.fire = 1;
        fireCountdown = fireInterval;
    }
    if (aiRecord.time > 5.0f) aiAgent.ChangeAction(&UfoSmall401::ActionCircle);
}
