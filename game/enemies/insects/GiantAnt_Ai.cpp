// The giant ant's AI (roaming, chasing, attack decisions, holding a seized
// object), its acid attacks and the animation events of the capture bite.
#include <algorithm>
#include <cmath>
#include <vector>

#include "animation_physics/animation/AnimationEvents.h"
#include "animation_physics/animation/CASMtCalculate.h"
#include "base/math/Random.h"
#include "base/math/Rotation.h"
#include "framework/app/GlobalRandom.h"
#include "framework/scene/System.h"
#include "game/enemies/insects/GiantAnt.h"
#include "game/enemies/insects/StepJobList.h"
#include "game/objects/GameDataLink.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

namespace {

float AntAiUnit(uint64_t& state) { return tpk::mt::RandomUnitOf(tpk::mt::RandomStep(state)); }
int32_t AntAiInt(uint64_t& state, int32_t n) { return tpk::mt::RandomIntOf(tpk::mt::RandomStep(state), 0, n); }

// The ants whose AI step the AI pass's first ant hands to the animation
// workers, in the order their Update queued them, with the pass's context.
struct AiJobList : StepJobList<GiantAnt> {
    xgs::game::UpdateContext context;
};
// A worker reaches this list only through the pointer RunAiJobs hands out: the variable is
// thread_local, so the same name on a worker means that worker's own list.
thread_local AiJobList t_aiJobs;

// Ants a job takes: enough to pay for the hand-out, few enough that the
// workers finish together.
constexpr int32_t kAntsPerAiJob = 16;

}  // namespace

void GiantAnt::ForgetAiJob() {
    t_aiJobs.Forget(this);
}

float GiantAnt::HeadingTo(const Vector& point) const {
    const Matrix& world = GetWorld();
    const Vector d = tpk::mt::Vec3Sub(point, world.GetRow(3));
    // The part of d along the up axis is left out, so the heading holds on walls and ceilings too:
    // 0 is straight ahead, and a point on the row 0 side gives a positive angle.
    float h = std::atan2(tpk::mt::Vec3Dot(d, world.GetRow(0)), tpk::mt::Vec3Dot(d, world.GetRow(2)));
    if (h > tpk::mt::kPi) h -= 2.0f * tpk::mt::kPi;
    if (h < -tpk::mt::kPi) h += 2.0f * tpk::mt::kPi;
    return h;
}

bool GiantAnt::OnAiActivate() {
    const float level = aiStrength;
    SetLevel(level);
    aiAgent.Bind(&aiRecord, this);
    const AiAction actions[] = {&GiantAnt::AiMain, &GiantAnt::AiHoldRetreat, &GiantAnt::AiHoldBite,
                                &GiantAnt::AiHoldThrow};
    if (aiRecord.table.Count() == 0)
        for (AiAction action : actions)
            aiRecord.table.AddFunction(StateMachineTable::ActionTable::Handle(
                new StateMachineTable::ActionTable::Function<GiantAnt>(action, this)));
    aiAgent.ChangeAction(&GiantAnt::AiMain);

    const float moveSpeedUp = m_document.GetFloat(kKeyMoveSpeedUp);
    // At level 10 the bracket is 0 and the factor 0.6 whatever the speed-up. With a speed-up of 1,
    // level 15 gives 0.9 and level 20 gives 1.2, clamped to 1.0.
    speedFactor = std::clamp((level * 0.06f - 0.6f) * moveSpeedUp + 0.6f, 0.1f, 1.0f);
    const tpk::TpoValue* setting = m_document.FindValue(kKeyAiSetting);
    // A missing setting or element counts as 0. Without the key the arrival distance is 0, and no
    // distance in AiMain falls below that.
    auto element = [&](int32_t i) {
        const tpk::TpoValue* e = setting ? setting->GetElement(i) : nullptr;
        return e ? e->GetInt(0) : 0;
    };
    aiType = element(0);
    arrivalBase = element(1);
    arrivalRandom = element(2);

    // Stronger ants wait less between attacks: the factor is 1.5 at level 10 (up to 270 steps) and
    // 1.0 at level 20 (up to 180 steps).
    attackDelayFactor = kReferenceLevel / SafeLevel(level, "GiantAnt::SetLevel") + 0.5f;
    attackCountdown = static_cast<int32_t>(AntAiUnit(seed2) * 180.0f * attackDelayFactor);
    home = GetPosition();
    homePending = 1;
    // Comes after arrivalBase and arrivalRandom are read, because the plan draws its arrival
    // distance from them.
    PlanRoam();
    return true;
}

void GiantAnt::OnAiUpdate(const xgs::game::UpdateContext& context) {
    // Every ant calls this, but only the first of the pass finds the list to take. When it returns
    // the queued ants have stepped, and the mark tested next keeps them from stepping twice.
    RunAiJobs(context);
    if (aiJobStep == static_cast<uint64_t>(context.counter) + 1) return;
    AiStep(context);
}

void GiantAnt::AiStep(const xgs::game::UpdateContext& context) {
    GameObjectBase::OnAiUpdate(context);
    // The AI sets command bytes to 1 and does not reset them, so clearing here makes a command
    // last a single step.
    input.Clear();
    if (homePending && IsOnGround()) {
        home = GetPosition();
        // Ends the plan made in the air: AiMain goes straight to its wandering branch and plans
        // again once replanCountdown has run out.
        goalCountdown = 0;
        homePending = 0;
    }
    StateMachine::Step(aiRecord, context);
}

bool GiantAnt::AiStepFitsJob() const {
    return s_aiJobs && !IsOnlineMode() && !GetRouteExplorer() && !GetFormationLeader() && !IsRemoving() &&
           (GetAppliedFlags() & UpdateFlags::AiUpdate) != 0;
}

void GiantAnt::QueueAiJob(const xgs::game::UpdateContext& context) {
    t_aiJobs.Begin(context.counter);
    if (AiStepFitsJob()) t_aiJobs.items.push_back(this);
}

void GiantAnt::RunAiJobs(const xgs::game::UpdateContext& context) {
    AiJobList& list = t_aiJobs;
    if (!list.Take(context.counter) || list.items.empty()) return;
    list.context = context;
    xgl::anm::CASMtCalculate::RunOnWorkers(&list, AiJobList::JobCount(list.items.size(), kAntsPerAiJob),
                                           &GiantAnt::AiJob);
    list.items.clear();
}

void GiantAnt::AiJob(void* jobs, int32_t first, int32_t count) {
    // The list is the stepping thread's, handed over while it waits. Each
    // ant's step draws from the ant's own AI random state (seed2), so the
    // draws do not depend on which worker runs which ant.
    const AiJobList& list = *static_cast<const AiJobList*>(jobs);
    // These numbers count jobs, not ants. Range needs the same kAntsPerAiJob as JobCount in
    // RunAiJobs, or ants would be left out or stepped twice.
    const auto [begin, end] = list.Range(first, count, kAntsPerAiJob);
    for (size_t i = begin; i < end; ++i) {
        GiantAnt& ant = *list.items[i];
        // What changed since Update queued it (an object of the Update pass
        // removed the ant, a route was given) keeps the ant's step in its
        // own OnAiUpdate. Checked and marked here, where the job touches the
        // ant anyway, not on the waiting thread.
        if (!ant.AiStepFitsJob()) continue;
        ant.AiStep(list.context);
        ant.aiJobStep = list.step;
    }
}

// Draws five values from seed2 in a fixed order. Peers that start from the same state get the same
// plan, so adding, skipping or reordering a draw changes it for all of them. The goal phase lasts
// about 5 to 10 s, and the other two countdowns only run after it.
void GiantAnt::PlanRoam() {
    goalCountdown = 300 + AntAiInt(seed2, 300);
    replanCountdown = AntAiInt(seed2, 300);
    wanderCountdown = AntAiInt(seed2, 120);
    wanderTurn = AntAiUnit(seed2) * 2.0f - 1.0f;
    arrivalDistance = AntAiUnit(seed2) * static_cast<float>(arrivalRandom) + static_cast<float>(arrivalBase);
}

void GiantAnt::AiMain(int32_t phase, void*, void*) {
    if (phase != 1) return;
    if (IsHolding()) {
        // The sign bit of one draw serves as a coin toss between backing off first and biting at
        // once.
        aiAgent.ChangeAction(static_cast<int64_t>(NextAiRandom()) >= 0 ? &GiantAnt::AiHoldRetreat
                                                                        : &GiantAnt::AiHoldBite);
        return;
    }
    float b = kRoamSpeed;
    if (encountered) {
        b = speedFactor;
        // The target's position replaces home, so the steering below serves both roaming and
        // chasing. When the target is gone, the ant keeps heading for the place last noted.
        if (GameObjectBase* target = GetLiveTarget()) home = target->GetReferencePoint();
    }
    float moveZ = 0.0f;
    float turn = 0.0f;
    if (goalCountdown > 0) {
        --goalCountdown;
        const Vector d = tpk::mt::Vec3Sub(home, GetPosition());
        // Home lies 10 units or more beneath the surface the ant stands on. Turning about its up
        // axis cannot lead there, so it runs straight on, faster, until the surface changes.
        if (tpk::mt::Vec3Dot(d, UpAxis()) <= -10.0f) {
            moveZ = 1.5f;
        } else {
            moveZ = 1.0f;
            bool steer = true;
            const float distance = tpk::mt::Vec3Length(d);
            if (distance < arrivalDistance) {
                // Slows down over the last 3 units: with an arrival distance of 20, a distance of
                // 19 gives 2/3 of the speed, and below 17.2 the ant stands still.
                const float over = distance + 3.0f - arrivalDistance;
                moveZ = over < 0.2f ? 0.0f : over / 3.0f;
                DecideAttack();
                if (!GetLiveTarget()) steer = false;
            }
            if (steer) {
                const float h = HeadingTo(home);
                // Full turn from 0.2 rad on, proportional below that (0.15 gives 0.5), a creeping
                // 0.01 under about 0.1, and nothing within 0.01, so the ant does not jitter around
                // its heading.
                if (h > 0.01f)
                    turn = std::clamp((h - 0.1f) * 10.0f, 0.01f, 1.0f);
                else if (h < -0.01f)
                    turn = std::clamp((h + 0.1f) * 10.0f, -1.0f, -0.01f);
            }
        }
    } else {
        if (wanderCountdown > 0) {
            --wanderCountdown;
            turn = wanderTurn;
        }
        // Replan resets this countdown, except on a network copy, where it keeps falling below 0
        // and asks again each step until the owner's plan arrives.
        if (replanCountdown-- <= 0) Replan();
        moveZ = 1.0f;
    }
    input.move.z = b * 60.0f * moveZ;
    input.turn = turn * 0.05f;
}

void GiantAnt::AiHoldRetreat(int32_t phase, void*, void*) {
    if (phase != 1) return;
    if (!IsHolding()) {
        aiAgent.ChangeAction(&GiantAnt::AiMain);
        return;
    }
    input.move.z = speedFactor * -0.3f * 60.0f;
    if (aiRecord.time > kHoldRetreatTime) aiAgent.ChangeAction(&GiantAnt::AiHoldBite);
}

void GiantAnt::AiHoldBite(int32_t phase, void*, void*) {
    if (phase != 1) return;
    if (!IsHolding()) {
        aiAgent.ChangeAction(&GiantAnt::AiMain);
        return;
    }
    const float limit = capture.IsTargetAiActive() ? kHoldBiteAiTime : kHoldBitePlayerTime;
    if (aiRecord.time > limit) aiAgent.ChangeAction(&GiantAnt::AiHoldThrow);
    DecideAttack();
}

void GiantAnt::AiHoldThrow(int32_t phase, void*, void*) {
    if (phase != 1) return;
    // Repeated every step while the captive is held, because AiStep clears the input before each
    // one.
    if (IsHolding())
        input.commands[0] = 1;
    else
        aiAgent.ChangeAction(&GiantAnt::AiMain);
}

void GiantAnt::DecideAttack() {
    // Kept at 0 rather than run below it, so that an ant waiting to face its
    // target shows a countdown of 0.
    if (attackCountdown > 0) --attackCountdown;
    if (attackCountdown > 0) return;
    // Asked only after the countdown has run out, since online the call itself uses up or counts
    // an attack.
    if (!AttackGate()) return;
    if (IsHolding()) {
        input.commands[1] = 1;
    } else if (GameObjectBase* target = GetLiveTarget(); target && encountered) {
        if (aiType == 0) {
            input.commands[0] = 1;
        } else {
            // About 17 degrees to either side. Leaving here skips the new countdown, so the facing
            // is tested again on the next step.
            if (std::fabs(HeadingTo(target->GetReferencePoint())) > kAttackFacing) return;
            input.commands[1] = 1;
        }
    }
    attackCountdown = static_cast<int32_t>(AntAiUnit(seed2) * 180.0f * attackDelayFactor);
}

// ---- Acid ----

void GiantAnt::FireVolley() {
    Matrix mouth = GetWorld();
    if (muzzle.locator) muzzle.GetWorldMatrix(mouth);
    const Vector from = mouth.GetRow(3);
    // Works on a copy: aim, team and seed are set per volley, and bulletRecord stays the template
    // for the next one.
    BulletBase::InitParam record = bulletRecord;
    record.m_team = team;
    Vector v;
    if (GameObjectBase* target = GetLiveTarget()) {
        // Lifted against the acid's fall over its flight; the record's speed
        // becomes the lifted velocity's.
        record.AimAt(&v, target->GetReferencePoint(), from, record.m_speed);
    } else {
        v = tpk::mt::Vec3Add(GetWorld().GetRow(1), GetWorld().GetRow(2));
    }
    const int32_t n = volleyCount;
    for (int32_t i = 0; i < n; ++i) {
        // The spread widens from shot to shot: a volley of 4 uses 0.125, 0.133, 0.15 and 0.2. The
        // divisor never reaches 0, as i stays below n.
        const float cone = 0.1f / static_cast<float>(n - i) + 0.1f;
        // The scatter comes from the global random state and leaves the ant's own states alone;
        // only the bullet's seed below is drawn from seed1.
        const Vector direction = tpk::mt::RandomDirectionInCone(v, 0.0f, cone, xgs::GlobalRandomSeed());
        Matrix m;
        Matrix::FromDirection(m, direction);
        m.SetRow(3, {from.x, from.y, from.z, 1.0f});
        record.m_random_seed = static_cast<uint32_t>(NextObjectRandom() >> 48);
        if (xgs::game::System* system = xgs::game::System::GetInstance()) system->CreateAcidBullet01(&m, record);
    }
}

void GiantAnt::FireStream() {
    if (IsDead()) return;
    Matrix mouth = GetWorld();
    if (muzzle.locator) muzzle.GetWorldMatrix(mouth);
    BulletBase::InitParam record = bulletRecord;
    record.m_team = team;
    record.m_random_seed = static_cast<uint32_t>(NextObjectRandom() >> 48);
    const bool queen = volleyCount % kQueenImpactEvery == 0;
    // The other shots get an empty preset in place of the acid impact sound from the record.
    // Counting down from 90, the shots at 90, 80 and so on are heard.
    record.m_hit_se = queen ? queenHitSe : audio::SePreset{};
    if (xgs::game::System* system = xgs::game::System::GetInstance()) system->CreateFlameBullet02(&mouth, record);
}

// ---- Animation events ----

void GiantAnt::OnFireEvent(const tpk::TpoDocument*, const xgl::anm::EventInfo*) {
    // Only the stream type may overwrite volleyCount here: for type 0 it is the volley size and
    // has to last for the next attack.
    if (bulletType == 0)
        FireVolley();
    else
        volleyCount = kStreamShots;
}

void GiantAnt::OnCaptureCheckBegin(const tpk::TpoDocument*, const xgl::anm::EventInfo*) {
    locomotionFlags &= static_cast<uint8_t>(~kTurns);
    // Online the captive may have come through a peer's event before this animation got here, so
    // it is not let go.
    if (IsOnlineMode() && IsHolding()) return;
    capture.Release(0);
    if (capture.phantom && !capture.phantom->GetWorld() && capture.world) capture.world->AddPhantom(capture.phantom.Get());
}

void GiantAnt::OnCaptureCheckEnd(const tpk::TpoDocument*, const xgl::anm::EventInfo*) { capture.StopProbing(); }

void GiantAnt::OnCaptureDamage(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo*) {
    const float scale = parameters ? parameters->GetFloat(u"damage_scale", 1.0f) : 1.0f;
    capture.DamageCaptured(captureDamage * scale, 3);
}

void GiantAnt::OnCaptureRelease(const tpk::TpoDocument*, const xgl::anm::EventInfo*) {
    // A copy neither hurts nor frees the captive here; it lets go when the owner's release event
    // arrives.
    if (IsRemoteCopy()) return;
    // The damage has to come first, as nothing is held any more after the release.
    capture.DamageCaptured(captureDamage, 3);
    capture.Release(1);
}

void GiantAnt::OnCaptureRestraint(const tpk::TpoDocument* parameters, const xgl::anm::EventInfo*) {
    capture.SendCaptureEvent(parameters ? parameters->GetInt(u"time", 0) : 0);
}
