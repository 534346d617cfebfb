// The giant ant across the peers. Copies run the same AI as the owner from
// the same random states, corrected cheaply rather than sent every decision:
// the periodic record carries the walker state, the coarse AI timers and the
// random states; the owner's plan event makes copies plan alike and the
// attack gate lets a copy attack only when the owner did. Hits, staggers and
// captures travel as events, hits batched.
#include <algorithm>
#include <cmath>

#include "base/data/SerialStream.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "game/enemies/insects/GiantAnt.h"
#include "game/enemies/insects/InsectNetSync.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameNetworkLink.h"

int32_t GiantAnt::CountdownCode(int32_t countdown) { return insectnet::TimerClass(countdown); }

void GiantAnt::ApplyCountdownCode(int32_t code, int32_t& countdown) { insectnet::ApplyTimerClass(code, countdown); }

void GiantAnt::SetUpNetworkSync() {
    antNet = {};
    antNet.distanceScale = insectnet::HitRange(Model());
    // Must follow the reset above, which would wipe it.
    antNet.aiRandomCopy = seed2;
    // Leaves two random states: aiRandomCopy is kept for the next shared plan, while seed2 moves
    // one step on and feeds the decisions in between. Replan and the plan event restore the same
    // arrangement.
    tpk::mt::RandomStep(seed2);
    net::WalkCharacterSyncControl& walker = antNet.walker;
    walker.options = kWalkerOptions;
    walker.sendPosition = insectnet::FootOf(*this);
    walker.sendRotation = walker.lastRotation = Cling().orientation;
    capture.onEvent = &GiantAnt::OnCaptureCallback;
}

// Chasing here means that the goal phase is running, whether or not there is a target. A chasing
// type 0 ant keeps 12 even in light sync, and types other than 0 and 1 use the roaming interval.
int32_t GiantAnt::WalkerInterval() const {
    const bool chasing = goalCountdown > 0;
    if (aiType == 1 && chasing) return lightSyncMode ? kLightWalkerChase : kWalkerChase;
    if (aiType == 0 && chasing) return kWalkerChaseType0;
    return lightSyncMode ? kLightWalkerRoam : kWalkerRoam;
}

bool GiantAnt::Serialize(tpk::SerialStream& stream) {
    InsectBase::Serialize();
    const uint32_t c = static_cast<uint32_t>(serializeCounter);
    uint32_t flags = 0;
    if (!IsRemoteCopy() && durability > 0.0f) {
        net::WalkCharacterSyncControl& walker = antNet.walker;
        // A snap marked by a commit or a turn goes at once.
        if ((walker.sendFlags & net::WalkCharacterSyncControl::kSnap) &&
            (walker.sendFlags & net::WalkCharacterSyncControl::kChanged)) {
            // Makes the next regular turn skip the walker, which has just been sent. With an
            // interval of 12, a snap at call 14 leaves out call 24, and call 36 is regular again.
            antNet.walkerPending = 1;
            flags |= kSyncWalker;
        }
        if (c % static_cast<uint32_t>(WalkerInterval()) == 0) {
            if (walker.HasChange() && !antNet.walkerPending) flags |= kSyncWalker;
            antNet.walkerPending = 0;
        }
        if (GetAppliedFlags() & UpdateFlags::AiUpdate) {
            // Where both periods meet, as at call 240, the random state goes and the timers wait,
            // unless an attack has just been counted.
            if (c % 80 == 0) flags |= kSyncAiRandom;
            else if (c % 6 == 0) flags |= kSyncTimers;
            if (antNet.timersChanged) {
                flags |= kSyncTimers;
                antNet.timersChanged = 0;
            }
        }
    }
    // A stream that already holds data gets the flags even when they are 0, because the reader
    // expects them in every record.
    if (stream.Size() == 0 && flags == 0) return false;
    bool ok = stream.WriteInt(static_cast<int32_t>(flags));
    if (flags & kSyncWalker) ok = antNet.walker.Serialize(stream) && ok;
    if (flags & kSyncSecondRandom) ok = ok && stream.WriteInt64(static_cast<int64_t>(seed2));
    if (flags & kSyncTimers) {
        // Four 2-bit fields in one byte. Goal 50, wander 20, replan 5 and attack count 3 give
        // codes 0, 1, 2 and 3, packed as 0 + 4 + 32 + 192 = 228.
        const int32_t timers = CountdownCode(goalCountdown) | CountdownCode(wanderCountdown) << 2 |
                               CountdownCode(replanCountdown) << 4 | (antNet.localAttack & 3) << 6;
        ok = ok && stream.WriteInt(timers);
    }
    if (flags & kSyncAiRandom) ok = ok && stream.WriteInt64(static_cast<int64_t>(antNet.aiRandomCopy));
    return ok;
}

bool GiantAnt::Deserialize(tpk::SerialStream& stream) {
    // The four known flags add up to 15. Any other bit would announce data this reader cannot step
    // over, so the record is refused.
    const int64_t flags = stream.ReadInt();
    if (stream.IsFailed() || flags < 0 || flags > 15) {
        tpk::DebugPrint("GiantAnt::Deserialize( broken flags )\n");
        return false;
    }
    const bool applies = IsRemoteCopy() && durability > 0.0f;
    if (flags & kSyncWalker) {
        // Read past a walker state that is not ours to follow.
        net::WalkCharacterSyncControl ignored;
        if (!(applies ? antNet.walker : ignored).Deserialize(stream)) {
            tpk::DebugPrint("GiantAnt::Deserialize( broken walker state )\n");
            return false;
        }
    }
    int64_t second = 0, timers = 0, aiRandom = 0;
    if (flags & kSyncSecondRandom) second = stream.ReadInt();
    if (flags & kSyncTimers) timers = stream.ReadInt();
    if (flags & kSyncAiRandom) aiRandom = stream.ReadInt();
    // The timers and random states are all read and tested before one of them is applied, so a
    // record cut short here leaves them as they were.
    if (stream.IsFailed() || timers < 0 || timers > 0xFF) {
        tpk::DebugPrint("GiantAnt::Deserialize( broken record )\n");
        return false;
    }
    // The owner and a dead ant have still read the record to its end, which leaves the stream in
    // place for whatever follows.
    if (!applies) return true;
    if (flags & kSyncSecondRandom) seed2 = static_cast<uint64_t>(second);
    if (flags & kSyncTimers) {
        // Undoes the packing in Serialize: 228 gives 0, 1, 2 and attack count 3. The count is only
        // noted here; OnlinePreStep and AttackGate act on it.
        ApplyCountdownCode(static_cast<int32_t>(timers & 3), goalCountdown);
        ApplyCountdownCode(static_cast<int32_t>(timers >> 2 & 3), wanderCountdown);
        ApplyCountdownCode(static_cast<int32_t>(timers >> 4 & 3), replanCountdown);
        antNet.receivedAttack = static_cast<uint8_t>(timers >> 6 & 3);
    }
    if (flags & kSyncAiRandom) antNet.aiRandomCopy = static_cast<uint64_t>(aiRandom);
    return true;
}

void GiantAnt::ReceiveEvent(tpk::SerialStream& stream) {
    // Kept so that a kind outside the ant's own range can be handed to the base with the stream
    // back at the kind, which the base reads for itself.
    const uint64_t start = stream.Cursor();
    const int64_t kind = stream.ReadInt();
    if (stream.IsFailed()) {
        tpk::DebugPrint("GiantAnt::ReceiveEvent( broken event )\n");
        return;
    }
    if (kind < kCaptureEvent || kind > kLightHitEvent) {
        stream.Seek(start);
        GameObjectBase::ReceiveEvent(stream);
        return;
    }
    // After death only a release still matters.
    if (kind != kReleaseEvent && durability <= 0.0f) return;
    auto spray = [this](const tpk::mt::Vector& point, const tpk::mt::Vector& normal, float damage) {
        SprayHitBlood(point, normal, damage);
    };
    switch (kind) {
        case kCaptureEvent: {
            const int64_t second = stream.ReadInt();
            const int64_t object = stream.ReadInt();
            if (stream.IsFailed()) {
                tpk::DebugPrint("GiantAnt::ReceiveEvent( broken capture )\n");
                return;
            }
            // Both random states are taken over with the capture, in the order SendCapture wrote
            // them, so the copy goes on drawing the same values as the sender.
            seed2 = static_cast<uint64_t>(second);
            seed1 = static_cast<uint64_t>(object);
            capture.Deserialize(stream);
            return;
        }
        case kReleaseEvent:
            // A release for an ant that holds nothing, such as a repeated one, does nothing.
            if (IsHolding()) capture.Release(1);
            return;
        case kHitsEvent: insectnet::ReadHits(stream, *this, antNet.distanceScale, spray); return;
        case kFlinchEvent: {
            DamageInfo none;
            antAgent.ChangeAction(&GiantAnt::ActionFlinch, &none);
            return;
        }
        case kBlowAwayEvent: {
            tpk::mt::Vector launch;
            stream.ReadVector3(launch);
            if (stream.IsFailed() || !insectnet::Finite(launch)) {
                tpk::DebugPrint("GiantAnt::ReceiveEvent( broken blow-away )\n");
                return;
            }
            DamageInfo none;
            // The action is started before the cling state is written, so that the sender's launch
            // velocity stands over anything the start of the action sets.
            antAgent.ChangeAction(&GiantAnt::ActionBlowAway, &none);
            Cling().clinging = 0;
            Cling().releaseSteps = 2;
            Cling().fallVelocity = {launch.x, launch.y, launch.z, 1.0f};
            return;
        }
        case kLightHitEvent: insectnet::ReadLightHit(stream, *this, antNet.distanceScale, spray); return;
        default: break;
    }
    // Only the plan event gets this far. The fields come in SendPlan's order: the state to plan
    // from, the state to go on with, and the attack count.
    const int64_t aiRandom = stream.ReadInt();
    const int64_t second = stream.ReadInt();
    const int64_t attack = stream.ReadInt();
    if (stream.IsFailed() || attack < 0 || attack > 3) {
        tpk::DebugPrint("GiantAnt::ReceiveEvent( broken plan )\n");
        return;
    }
    // Only the owner plans for everyone: a plan arriving at it is ignored.
    if (!IsRemoteCopy()) return;
    antNet.aiRandomCopy = static_cast<uint64_t>(second);
    seed2 = static_cast<uint64_t>(aiRandom);
    // Repeats what the owner did in Replan: plan from the sent aiRandomCopy, then continue from
    // the sent seed2 moved one step on. Both sides end with equal plans and equal states.
    PlanRoam();
    seed2 = antNet.aiRandomCopy;
    tpk::mt::RandomStep(seed2);
    // Setting both counts alike drops any attack still outstanding from before the plan.
    antNet.localAttack = antNet.receivedAttack = static_cast<uint8_t>(attack);
}

int32_t GiantAnt::Authority() const {
    if (const GameObjectBase* held = insectnet::HeldObject(capture)) return held->IsRemoteCopy() ? 1 : 2;
    return GameObjectBase::Authority();
}

void GiantAnt::SendPlan() {
    tpk::SerialStream stream;
    stream.WriteInt(kPlanEvent);
    stream.WriteInt64(static_cast<int64_t>(antNet.aiRandomCopy));
    stream.WriteInt64(static_cast<int64_t>(seed2));
    stream.WriteInt(antNet.localAttack & 3);
    SendEvent(stream, true);
}

void GiantAnt::Replan() {
    if (!IsOnlineMode()) {
        PlanRoam();
        return;
    }
    // A copy waits for the owner's plan event.
    if (IsRemoteCopy()) return;
    // Has to go out before the swap, since the peers need both states as they were before
    // planning. With copy A and seed B, everyone plans from A, then keeps B as the copy and the
    // step after B as seed2.
    SendPlan();
    std::swap(seed2, antNet.aiRandomCopy);
    PlanRoam();
    seed2 = antNet.aiRandomCopy;
    tpk::mt::RandomStep(seed2);
}

bool GiantAnt::AttackGate() {
    if (!IsOnlineMode()) return true;
    if (IsRemoteCopy()) {
        if (antNet.receivedAttack == antNet.localAttack) {
            attackCountdown = std::max(attackCountdown, 0);
            return false;
        }
        // Takes over the whole count rather than adding 1: with 1 used and 3 received, the copy
        // attacks once and is level with the owner again.
        antNet.localAttack = antNet.receivedAttack;
        return true;
    }
    // Wraps from 3 to 0, matching the two bits the record carries.
    antNet.localAttack = static_cast<uint8_t>((antNet.localAttack + 1) & 3);
    antNet.receivedAttack = antNet.localAttack;
    // Sends the new count with the next record instead of waiting for the sixth call.
    antNet.timersChanged = 1;
    return true;
}

void GiantAnt::SendHits() {
    tpk::SerialStream stream;
    if (lightSyncMode) {
        stream.WriteInt(kLightHitEvent);
        // When nothing could be written no event goes out, and OnlinePreStep clears the collected
        // hits all the same.
        if (!insectnet::WriteLightHit(stream, antNet.hits, antNet.distanceScale)) return;
    } else {
        stream.WriteInt(kHitsEvent);
        insectnet::WriteHits(stream, antNet.hits, antNet.distanceScale);
    }
    SendEvent(stream, true);
}

void GiantAnt::SendStagger() {
    tpk::SerialStream stream;
    if (antNet.staggerToSend == kStaggerBlowAway) {
        stream.WriteInt(kBlowAwayEvent);
        stream.WriteVector3Half(antNet.launch);
    } else {
        stream.WriteInt(kFlinchEvent);
    }
    SendEvent(stream, false);
}

void GiantAnt::SendCapture() {
    tpk::SerialStream stream;
    stream.WriteInt(kCaptureEvent);
    stream.WriteInt64(static_cast<int64_t>(seed2));
    stream.WriteInt64(static_cast<int64_t>(seed1));
    // A captive without a key cannot be named to the peers.
    if (!capture.Serialize(stream)) return;
    SendEvent(stream, false);
}

void GiantAnt::SendRelease() {
    tpk::SerialStream stream;
    stream.WriteInt(kReleaseEvent);
    SendEvent(stream, false);
}

void GiantAnt::MarkStagger(const DamageInfo& damage, int32_t stagger, const tpk::mt::Vector& launch) {
    if (!IsOnlineMode() || (damage.flags & DamageFlags::Forced)) return;
    if (stagger == kStaggerFlinch) {
        if (antNet.staggerToSend != kStaggerBlowAway) antNet.staggerToSend = kStaggerFlinch;
        return;
    }
    // A later blow-away replaces the launch of one still waiting, so the peers see the last.
    antNet.staggerToSend = kStaggerBlowAway;
    antNet.launch = launch;
}

void GiantAnt::OnCaptureCallback(PhantomProbe* probe, int32_t event, int32_t remote, uint64_t userData) {
    (void)remote;
    auto* ant = reinterpret_cast<GiantAnt*>(userData);
    if (!ant || !probe || !IsOnlineMode()) return;
    switch (insectnet::CaptureNoteFor(*ant, *probe, event)) {
        case insectnet::CaptureNote::kCapture: ant->SendCapture(); break;
        case insectnet::CaptureNote::kRelease: ant->SendRelease(); break;
        case insectnet::CaptureNote::kNone: break;
    }
}

void GiantAnt::OnlinePreStep() {
    if (durability <= 0.0f) return;
    if (lightSyncMode) GetGameNetwork().SetSyncPeriod(*this, kLightSyncPeriod);

    // 0 means no batch is waiting. The first hit starts the countdown, hits of the following steps
    // join it, and all go together when it reaches 0.
    if (antNet.hitCountdown == 0) {
        if (antNet.hits.Count() > 0) antNet.hitCountdown = lightSyncMode ? kLightHitSendSteps : kHitSendSteps;
    } else if (--antNet.hitCountdown == 0) {
        SendHits();
        antNet.hits.Clear();
    }

    // A blow-away goes at once; a flinch waits out the cooldown.
    if (antNet.staggerCooldown > 0 && antNet.staggerToSend != kStaggerBlowAway) {
        --antNet.staggerCooldown;
    } else if (antNet.staggerToSend != kStaggerNone) {
        SendStagger();
        antNet.staggerToSend = kStaggerNone;
        antNet.staggerCooldown = lightSyncMode ? kLightStaggerCooldown : kStaggerCooldown;
    }

    // Drops the correction of the step before, so an ant that has meanwhile become the owner does
    // not keep being pulled.
    remoteExtraVelocity = {0.0f, 0.0f, 0.0f, 0.0f};
    remoteOverride = 0;
    if (!IsRemoteCopy()) {
        insectnet::ShowOwnMotion(*this);
        // Matters for an ant that was a copy until now: an attack count it had received but not
        // used is settled here rather than left over.
        antNet.localAttack = antNet.receivedAttack;
        return;
    }

    // During these actions the ant's own motion leads, and pulling it towards the owner's walker
    // would fight the animation. Once they end, following starts afresh from where the foot is
    // then.
    const bool follows = !ragdollStarted && !IsRunningAnt(&GiantAnt::ActionBlowAway) &&
                         !IsRunningAnt(&GiantAnt::ActionCapture) && !IsRunningAnt(&GiantAnt::ActionAttack);
    if (follows && !antNet.walker.active) antNet.walker.Follow(insectnet::FootOf(*this), Cling().orientation);
    else if (!follows) antNet.walker.Commit(false);
    // The move speed is the distance of a step at full input: the copy
    // walks half again as fast as the owner may to catch up.
    float step = moveSpeed * moveSpeedScale * 1.5f;
    if (GetAppliedFlags() & UpdateFlags::AiUpdate) step *= speedFactor;
    insectnet::FollowWalker(*this, antNet.walker, step);

    // A roaming copy takes the owner's attack count without attacking; a
    // chasing one attacks at once when the owner attacked (through the gate).
    if (goalCountdown <= 0) antNet.localAttack = antNet.receivedAttack;
    else if (antNet.localAttack != antNet.receivedAttack) attackCountdown = 0;
}

void GiantAnt::OnlinePostStep() {
    if (IsRemoteCopy()) return;
    const tpk::mt::Vector foot = insectnet::FootOf(*this);
    // The owner's walker runs only while the ant is alive, on the ground and neither seizing nor
    // attacking. Leaving that state commits the walker once, and coming back activates it at the
    // present foot.
    const bool followable = durability > 0.0f && !ragdollStarted && IsOnGround() &&
                            !IsRunningAnt(&GiantAnt::ActionCapture) && !IsRunningAnt(&GiantAnt::ActionAttack);
    net::WalkCharacterSyncControl& walker = antNet.walker;
    if (!followable && walker.active) walker.Commit(true);
    else if (followable && !walker.active) walker.Activate(foot, Cling().orientation);
    // Noted in either case, after the step has moved the ant, so the next record starts from its
    // final position.
    walker.SetLocalState(foot, Cling().orientation);
}
