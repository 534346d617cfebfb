// The civilian's AI: it stands while nothing threatens it, else flees along
// its escape route or straight away from its target, steering around walls,
// starting run and panic reactions, and talks when frightened, hurt or caught.
#include <algorithm>
#include <cmath>

#include "base/math/Matrix.h"
#include "base/math/Random.h"
#include "base/math/Rotation.h"
#include "game/objects/AiRouteExplorer.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameNetworkLink.h"
#include "game/objects/TalkManager.h"
#include "game/people/People.h"

namespace {

using tpk::mt::Vector;

// Capture kinds of the human's capture state.
constexpr int32_t kCapturedEaten = 1;
constexpr int32_t kCapturedPulled = 2;
constexpr int32_t kCapturedWebbed = 3;

}  // namespace

void People::Say(const char16_t* table) {
    TalkManager* talk = TalkManager::GetInstance();
    if (talk && talk->enabled) talk->RandomTalk(this, table);
}

bool People::OnAiActivate() {
    // Durability scales with strength in tenths: strength 10 gives the base value, 5 gives half.
    maxDurability = baseDurability * aiStrength / 10.0f;
    durability = maxDurability;
    // The running state gets its phase 2 call before the record is wiped; after that the record no
    // longer knows it.
    if (behaviour.current) behaviour.current->Run(2, nullptr, nullptr);
    behaviour = StateMachine::RunRecord{};
    behaviourAgent.ChangeState(&People::Idle);
    runReactionTimer = tpk::mt::RandomInt(seed2, 0, 600);
    tpk::mt::RandomStep(seed2);
    fleeTalkTimer = tpk::mt::RandomInt(seed2, 0, 300);
    previousTarget = nullptr;
    captureTalkCooldown = 0;
    avoidTimer = 0;
    avoidSide = false;
    return true;
}

void People::OnAiUpdate(const xgs::game::UpdateContext& context) {
    // Flee just adds to the input, so last step's buttons and movement must go first. When no
    // state writes any, the civilian stands still.
    ClearInput();
    GameObjectBase::OnAiUpdate(context);
    StateMachine::Step(behaviour, context);
    // Stored after the state step, so Flee compares the current target with that of the step
    // before; set earlier, a new target would go unnoticed.
    previousTarget = GetLiveTarget();
    --damageTalkCooldown;
    --captureTalkCooldown;
    if (captureState != 0 && captureTalkCooldown <= 0) {
        switch (captureState) {
        case kCapturedEaten:
            captureTalkCooldown = tpk::mt::RandomInt(seed2, 60, 90);
            Say(kTalkEaten);
            break;
        case kCapturedPulled:
            captureTalkCooldown = tpk::mt::RandomInt(seed2, 60, 90);
            Say(kTalkPulled);
            break;
        case kCapturedWebbed:
            captureTalkCooldown = tpk::mt::RandomInt(seed2, 180, 270);
            Say(kTalkWebbed);
            break;
        default:
            break;
        }
    }
}

void People::Idle(int32_t phase, void*, void*) {
    // Makes no test of its own: Flee looks for a route or target and returns here when it has
    // neither.
    if (phase == 1) behaviourAgent.ChangeState(&People::Flee);
}

void People::Flee(int32_t phase, void*, void*) {
    if (phase != 1) return;
    const Vector position = GetPosition();
    GameObjectBase* target = GetLiveTarget();
    Vector direction;
    if (GetRouteExplorer() && moving) {
        // The direction keeps its full length, which the panic test below measures; on a route
        // that is the distance to moveTarget.
        direction = tpk::mt::Vec3Sub(moveTarget, position);
    } else if (target) {
        direction = tpk::mt::Vec3Sub(position, target->GetReferencePoint());
    } else {
        behaviourAgent.ChangeState(&People::Idle);
        return;
    }

    // The timer runs just while there is a target. It fires on -1, so a value of 2 speaks on the
    // fourth such step.
    if (target && fleeTalkTimer-- < 0) {
        fleeTalkTimer = tpk::mt::RandomInt(seed2, 300, 900);
        const float d2 = tpk::mt::Vec3LengthSq(tpk::mt::Vec3Sub(target->GetReferencePoint(), position));
        Say(d2 < kNearTalkSquared ? kTalkFleeNear : kTalkFleeFar);
    }

    const bool online = IsOnlineMode();
    if (!IsRemoteCopy()) {
        bool ran = false, panicked = false;
        if (runReactionTimer-- <= 0) {
            runReactionTimer = tpk::mt::RandomInt(seed2, 300, 600);
            input.buttons[kButtonRun] = 1;
            ran = true;
        }
        if (target != previousTarget && tpk::mt::Vec3LengthSq(direction) < kPanicRangeSquared) {
            if (tpk::mt::RandomFloat(seed2) < kPanicChance) {
                input.buttons[kButtonPanic] = 1;
                panicked = true;
            }
            // Offline takes one extra step of the seed after each panic draw, whether or not it
            // succeeded.
            if (!online) tpk::mt::RandomStep(seed2);
        }
        // Packs both results for the remote copy: 1 run, 2 panic, 3 both, 0 none.
        if (online) reactionCode = static_cast<int8_t>((ran ? 1 : 0) + (panicked ? 2 : 0));
    } else {
        if (runReactionTimer > 0) --runReactionTimer;
        if (synced) {
            // Both reactions fired on the host: its Update took the run reaction.
            if (reactionCode == 1 || reactionCode == 3) input.buttons[kButtonRun] = 1;
            else if (reactionCode == 2) input.buttons[kButtonPanic] = 1;
            // Cleared once used, so a reaction starts once. Until the copy is synced the code is
            // kept waiting.
            reactionCode = 0;
        }
        Vector flat{direction.x, 0.0f, direction.z, 0.0f};
        if (tpk::mt::Vec3LengthSq(flat) > 0.0f) tpk::mt::Vec3Normalize(flat);
        movementDirection = {flat.x, 0.0f, flat.z, 1.0f};
        if (!synced) {
            const float dx = catchUpPoint.x - position.x, dz = catchUpPoint.z - position.z;
            const float speed = moveSpeedFactor * speedMultiplier;
            const float distance = std::sqrt(dx * dx + dz * dz);
            // Slows the copy when less than one step's travel remains: distance 0.1 at speed 0.2
            // gives 0.5, while distance 3 is capped at 1.5.
            catchUpFactor = speed > 0.0f ? std::min(kCatchUpFactorMax, distance / speed) : kCatchUpFactorMax;
        }
    }

    // A negative dot product means the civilian is heading into the wall; moving along or away
    // from it starts no avoidance.
    if (walk.lastWallHit && tpk::mt::Vec3Dot(walk.lastWallNormal, direction) < 0.0f) {
        // The side is chosen only when no avoidance is running, so repeated hits restart the timer
        // without flipping the turn.
        if (avoidTimer <= 0) avoidSide = tpk::mt::Vec3Dot(walk.lastWallNormal, GetWorld().GetRow(0)) < 0.0f;
        avoidTimer = kAvoidSteps;
    }

    if (avoidTimer > 0) {
        // Counts 30 to 20 turn one way for 11 steps at 0.05, then 19 to 1 turn back for 19 steps
        // at 0.1. Normal steering is skipped meanwhile, but buttons set above still count.
        if (avoidTimer > 19) {
            input.move = {0.0f, 0.0f, 1.5f, 1.0f};
            input.aim = {0.0f, avoidSide ? -0.05f : 0.05f, 0.0f, 1.0f};
        } else {
            input.move = {0.0f, 0.0f, 1.0f, 1.0f};
            input.aim = {0.0f, avoidSide ? 0.1f : -0.1f, 0.0f, 1.0f};
        }
        --avoidTimer;
        return;
    }
    const float yaw = std::atan2(direction.x, direction.z);
    // Aim is a change of yaw relative to the current aim, not a heading.
    input.aim = {0.0f, tpk::mt::WrapAngle(yaw - aimAngles.y), 0.0f, 1.0f};
    const tpk::mt::Matrix& world = GetWorld();
    float x = tpk::mt::Vec3Dot(world.GetRow(0), direction);
    float z = tpk::mt::Vec3Dot(world.GetRow(2), direction);
    const float length = std::sqrt(x * x + z * z);
    // Movement is given in the body's own axes at unit length: 3 sideways and 4 forward become 0.6
    // and 0.8, then 0.42 and 0.56 at the flee scale. A zero length skips the division and leaves
    // no movement.
    if (length > 0.0f) {
        x /= length;
        z /= length;
    }
    const float scale = IsRemoteCopy() && !synced ? catchUpFactor : kFleeInput;
    input.move = {x * scale, 0.0f, z * scale, 1.0f};
}

void People::OnDamageReaction(DamageInfo& damage) {
    const bool aiOn = (GetAppliedFlags() & UpdateFlags::AiUpdate) != 0;
    if (aiOn && damage.amount > 0.0f && damageTalkCooldown <= 0) {
        // Pulled and webbed civilians have their own lines in OnAiUpdate, so the damage line is
        // left out, though the cooldown restarts all the same.
        if (captureState != kCapturedPulled && captureState != kCapturedWebbed) Say(kTalkDamage);
        damageTalkCooldown = tpk::mt::RandomInt(seed2, 300, 600);
    }
    HumanBase::OnDamageReaction(damage);
}

void People::OnCaptureRelease(void* payload) {
    const bool aiOn = (GetAppliedFlags() & UpdateFlags::AiUpdate) != 0;
    // A null payload counts as flag 0 and so speaks; a nonzero first byte keeps the civilian
    // silent. The base class gets the release either way.
    const uint8_t flag = payload ? *static_cast<const uint8_t*>(payload) : 0;
    if (aiOn && flag == 0) Say(kTalkReleased);
    HumanBase::OnCaptureRelease(payload);
}
