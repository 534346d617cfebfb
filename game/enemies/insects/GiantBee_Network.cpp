// The giant bee across the peers. The owner runs the AI and the flight
// model; copies run the same AI from the owner's generator states (the AI
// part of the record, the attack event), take off and land when the owner
// reports it, follow its walk through the walker sync and its flight by
// steering toward the received point, and replay its reactions and hit
// blood from events.
#include <algorithm>
#include <cmath>

#include "base/data/SerialStream.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "game/enemies/insects/GiantBee.h"
#include "game/enemies/insects/InsectNetSync.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameNetworkLink.h"

namespace {

// Record integers are read as 64 bits; this is checked before they are narrowed, so an oversized
// value is refused and not cut to a different number.
bool BeeFits(int64_t value) { return value >= INT32_MIN && value <= INT32_MAX; }

}  // namespace

void GiantBee::InitSyncState() {
    beeNet = {};
    beeNet.hitRange = insectnet::HitRange(Model());
    // Starting from the present mode keeps OnlinePreStep from reporting a change that did not
    // happen.
    beeNet.reportedMode = flying;
    // The sync states keep the value from before the step below, while the AI goes on from the
    // stepped one.
    beeNet.savedAiState = beeNet.pendingSeed = beeNet.driftState = seed2;
    tpk::mt::RandomStep(seed2);
    beeNet.flightActive = flying;
    beeNet.steering.target = GetPosition();
    beeNet.steering.arrived = 1;
    beeNet.steering.arrivalRadius = kArrivalRadius;
    beeNet.smoother.enabled = 1;
    beeNet.walker.options = 5;
    if (!flying) beeNet.walker.Activate(insectnet::FootOf(*this), Cling().orientation);
}

// Rotation, velocity, position: ReadFlightPart reads them in this order, for the periodic record
// and the flight mode event alike.
void GiantBee::WriteFlightPart(tpk::SerialStream& stream) {
    beeNet.rotation.Write(stream, Cling().orientation);
    stream.WriteVector3Half(BodyVelocity());
    stream.WriteVector3Half(GetPosition());
}

bool GiantBee::ReadFlightPart(tpk::SerialStream& stream, bool apply) {
    // Reads into a copy, so a broken part leaves the bee's rotation state as it was. With apply
    // false the call is a pure check that still moves the stream past the part.
    net::RotationSync rotation = beeNet.rotation;
    const bool rotationRead = rotation.Read(stream);
    tpk::mt::Vector velocity, position;
    stream.ReadVector3(velocity);
    stream.ReadVector3(position);
    if (!rotationRead || stream.IsFailed() || !insectnet::Finite(velocity) || !insectnet::Finite(position)) {
        tpk::DebugPrint("GiantBee( broken flight state )\n");
        return false;
    }
    if (!apply) return true;
    beeNet.rotation = rotation;
    beeNet.smoother.Receive(rotation.rotation);
    velocity.w = 0.0f;
    // In ordinary flight the velocity is not set directly; it goes to the steering along with the
    // position, which closes the gap gradually.
    if (freeMotion || IsOnGround()) SetVelocity(velocity);
    beeNet.steering.Receive(position, velocity);
    return true;
}

// The owner writes the walker or flight state every 40 counts, the AI state every 80 and the
// take-off delay every 20. At count 40 that means movement and take-off, at 80 all three. Copies
// and dead bees set no flags.
bool GiantBee::Serialize(tpk::SerialStream& stream) {
    InsectBase::Serialize();
    const uint32_t c = static_cast<uint32_t>(serializeCounter);
    uint32_t flags = 0;
    if (!IsRemoteCopy() && durability > 0.0f) {
        const net::WalkCharacterSyncControl& walker = beeNet.walker;
        if (walker.active) {
            // A changed state marked as a snap does not wait for the interval.
            if (((walker.sendFlags & net::WalkCharacterSyncControl::kSnap) &&
                 (walker.sendFlags & net::WalkCharacterSyncControl::kChanged)) ||
                c % 40 == 0)
                flags |= kSyncWalker;
        } else if (beeNet.flightActive && c % 40 == 0) {
            flags |= kSyncFlight;
        }
        if (GetAppliedFlags() & UpdateFlags::AiUpdate) {
            if (c % 80 == 0) flags |= kSyncAi;
            if (c % 20 == 0) flags |= kSyncTakeOff;
        }
    }
    // With data already in the stream a zero flags word is still written, because Deserialize
    // starts by reading one.
    if (stream.Size() == 0 && flags == 0) return false;
    const bool ok = stream.WriteInt(static_cast<int32_t>(flags));
    return WriteSyncRecord(stream, flags) && ok;
}

bool GiantBee::WriteSyncRecord(tpk::SerialStream& stream, uint32_t flags) {
    bool ok = true;
    if (flags & kSyncWalker) ok = beeNet.walker.Serialize(stream) && ok;
    if (flags & kSyncFlight) WriteFlightPart(stream);
    if (flags & kSyncAi) {
        stream.WriteInt64(static_cast<int64_t>(seed2));
        stream.WriteInt64(static_cast<int64_t>(beeNet.savedAiState));
        // The sum is enough: the approach timer runs first and the straight timer after it, so the
        // sum falls by one per step, and the reader can split it again once it has redrawn both
        // timers.
        stream.WriteInt(approachTimer + straightTimer);
        stream.WriteInt64(static_cast<int64_t>(beeNet.driftState));
        stream.WriteInt(driftPause);
        stream.WriteInt(driftTimer);
        stream.WriteFloat(driftAmount);
        stream.WriteInt(slopeTimer);
        stream.WriteFloat(slope);
    }
    if (flags & kSyncTakeOff) {
        // The delay is sent halved to fit 0..255: 301 becomes 150 and arrives as 300. 255 stands
        // for 510 or more. Any action other than AiWander sends 0, which the reader takes as ready
        // to fly.
        const int32_t item = IsRunningAi(&GiantBee::AiWander) && takeOffDelay >= 1 ? std::min(takeOffDelay / 2, 255) : 0;
        stream.WriteInt(item);
    }
    return ok && !stream.IsFailed();
}

bool GiantBee::Deserialize(tpk::SerialStream& stream) {
    const int64_t flags = stream.ReadInt();
    if (stream.IsFailed() || flags < 0 || flags > 15) {
        tpk::DebugPrint("GiantBee::Deserialize( broken flags )\n");
        return false;
    }
    const bool applies = IsRemoteCopy() && durability > 0.0f;
    if (flags & kSyncWalker) {
        // A peer that does not apply the record still has to read the walker part to get past it,
        // so it reads into a throwaway object.
        net::WalkCharacterSyncControl ignored;
        if (!(applies ? beeNet.walker : ignored).Deserialize(stream)) {
            tpk::DebugPrint("GiantBee::Deserialize( broken walker state )\n");
            return false;
        }
    }
    if ((flags & kSyncFlight) && !ReadFlightPart(stream, applies)) return false;
    int64_t current = 0, saved = 0, sum = 0, drift = 0, pause = 0, duration = 0, slopeCountdown = 0, takeOff = 0;
    float amount = 0.0f, received = 0.0f;
    if (flags & kSyncAi) {
        current = stream.ReadInt();
        saved = stream.ReadInt();
        sum = stream.ReadInt();
        drift = stream.ReadInt();
        pause = stream.ReadInt();
        duration = stream.ReadInt();
        amount = stream.ReadFloat();
        slopeCountdown = stream.ReadInt();
        received = stream.ReadFloat();
    }
    if (flags & kSyncTakeOff) takeOff = stream.ReadInt();
    // The AI and take-off values stay in locals until all of them pass, so a broken one changes
    // none of the bee's timers.
    if (stream.IsFailed() || !BeeFits(sum) || sum < 0 || !BeeFits(pause) || !BeeFits(duration) ||
        !BeeFits(slopeCountdown) || !std::isfinite(amount) || !std::isfinite(received) || takeOff < 0 ||
        takeOff > 255) {
        tpk::DebugPrint("GiantBee::Deserialize( broken record )\n");
        return false;
    }
    if (!applies) return true;
    if (flags & kSyncAi) {
        // Draw the owner's last timers from the state they came from, then
        // take what of them the owner has used up.
        seed2 = static_cast<uint64_t>(saved);
        slope = received;
        ResetAiTimers();
        const int32_t s = static_cast<int32_t>(sum);
        const int32_t f = straightTimer;
        // With 400 and 200 drawn for approach and straight, a sum of 350 leaves 150 of the
        // approach. A sum of 120 means the approach is over and 80 straight steps are used; a turn
        // of 100 drawn with them has 20 left.
        if (f < s) {
            approachTimer = s - f;
        } else {
            approachTimer = 0;
            straightTimer = s;
            turnTimer -= std::min(f - s, turnTimer);
        }
        beeNet.driftState = static_cast<uint64_t>(drift);
        driftPause = static_cast<int32_t>(pause);
        driftTimer = static_cast<int32_t>(duration);
        driftAmount = amount;
        slopeTimer = static_cast<int32_t>(slopeCountdown);
        // Set last, because ResetAiTimers draws from seed2; from here the copy continues at the
        // owner's present state.
        seed2 = static_cast<uint64_t>(current);
    }
    if (flags & kSyncTakeOff) {
        // At 255 the true delay is unknown above 510, so a longer delay of the copy's own is kept.
        takeOffDelay = takeOff == 255 ? std::max(takeOffDelay, 510) : static_cast<int32_t>(takeOff) * 2;
        // A roaming owner without a target also sends 0, hence the test for an encounter and a
        // live target before the copy takes off.
        SetFlightMode(takeOff == 0 && encountered && GetLiveTarget() ? 1 : 0);
    }
    return true;
}

void GiantBee::ReceiveEvent(tpk::SerialStream& stream) {
    const uint64_t start = stream.Cursor();
    const int64_t kind = stream.ReadInt();
    if (stream.IsFailed()) {
        tpk::DebugPrint("GiantBee::ReceiveEvent( broken event )\n");
        return;
    }
    if (kind < kAttackEvent || kind > kBlownEvent) {
        // Goes back to the start so that the base class can read the event kind itself.
        stream.Seek(start);
        GameObjectBase::ReceiveEvent(stream);
        return;
    }
    if (durability <= 0.0f) return;
    // The AI's attack and flight mode are the owner's own to give.
    if (!IsRemoteCopy() && (kind == kAttackEvent || kind == kFlightModeEvent)) return;
    switch (kind) {
        case kAttackEvent: {
            const int64_t counter = stream.ReadInt();
            const int64_t state = stream.ReadInt();
            // The counter travels as a signed byte: 200 arrives as -56, and the cast below turns
            // it back into 200. Both forms are accepted.
            if (stream.IsFailed() || counter < -128 || counter > 255) {
                tpk::DebugPrint("GiantBee::ReceiveEvent( broken attack )\n");
                return;
            }
            // Equal counts mean the copy has already made this attack, so it takes the state at
            // once and draws the same next timer as the owner.
            if (static_cast<uint8_t>(counter) == beeNet.attackCounter) {
                beeNet.pendingSeedFlag = 0;
                seed2 = static_cast<uint64_t>(state);
                attackTimer = static_cast<int32_t>(AiUnit() * 180.0f * attackIntervalFactor);
            } else {
                // Behind the owner: attack at the next check, then take its state.
                beeNet.pendingSeedFlag = 1;
                // One less, because UpdateAttackTimer adds one when it attacks: for an owner at 5
                // this stores 4 and the attack makes it 5. At 0 it stores 255, which wraps back to
                // 0.
                beeNet.attackCounter = static_cast<uint8_t>(counter - 1);
                beeNet.pendingSeed = static_cast<uint64_t>(state);
                attackTimer = 0;
            }
            return;
        }
        case kFlightModeEvent: {
            const int64_t mode = stream.ReadInt();
            if (stream.IsFailed() || mode < 0 || mode > 1) {
                tpk::DebugPrint("GiantBee::ReceiveEvent( broken flight mode )\n");
                return;
            }
            if (mode == 1) {
                const uint64_t part = stream.Cursor();
                // The part is checked before anything changes, so a broken one does not start a
                // take-off. It is applied after the mode change because SetFlightMode can mark the
                // steering as arrived, which would discard the new target point.
                if (!ReadFlightPart(stream, false)) return;
                SetFlightMode(1);
                stream.Seek(part);
                ReadFlightPart(stream, true);
                return;
            }
            SetFlightMode(0);
            return;
        }
        case kHitsEvent:
            insectnet::ReadHits(stream, *this, beeNet.hitRange,
                                [this](const tpk::mt::Vector& point, const tpk::mt::Vector& normal, float damage) {
                                    SprayHitBlood(point, normal, damage);
                                });
            return;
        case kGroundFlinchEvent: ApplyRemoteReaction(kReactionGroundFlinch); return;
        case kAirFlinchEvent: {
            tpk::mt::Vector velocity, kick;
            stream.ReadScaledVector(velocity);
            stream.ReadScaledVector(kick);
            if (stream.IsFailed() || !insectnet::Finite(velocity) || !insectnet::Finite(kick)) {
                tpk::DebugPrint("GiantBee::ReceiveEvent( broken air flinch )\n");
                return;
            }
            if (freeMotion || IsOnGround()) SetVelocity(velocity);
            // Moving the previous point back widens its distance to the current one by the kick.
            // The subtraction can disturb w, so it is set to 1 again, as for a point.
            pendulum.previous = tpk::mt::Vec3Sub(pendulum.previous, kick);
            pendulum.previous.w = 1.0f;
            ApplyRemoteReaction(kReactionAirFlinch);
            return;
        }
        case kBlownEvent: {
            DamageInfo blast;
            blast.radius = stream.ReadFloat();
            // The blast is rebuilt from the received radius and the copy's own position. It lives
            // on this stack frame, so ActionBlown may use the pointer during the call but must not
            // keep it.
            blast.position = GetPosition();
            const bool ring = beeNet.received.Read(stream, GetPosition());
            if (stream.IsFailed() || !std::isfinite(blast.radius) || !ring) {
                tpk::DebugPrint("GiantBee::ReceiveEvent( broken blow )\n");
                return;
            }
            beeAgent.ChangeAction(&GiantBee::ActionBlown, &blast);
            insectnet::ReplayImpulses(*this, beeNet.received);
            ApplyRemoteReaction(kReactionBlown);
            return;
        }
        default: return;
    }
}

// OnlinePreStep calls this on a copy every step with the last reported mode, so repeating it must
// not restart anything: a take-off or landing under way is left alone, and so is an AI action that
// already runs.
void GiantBee::SetFlightMode(int32_t mode) {
    beeNet.reportedMode = mode;
    // Once: the take-off or landing then runs its course.
    const bool underway = IsRunningBee(mode == 1 ? &GiantBee::ActionTakeOff : &GiantBee::ActionLanding);
    if (mode != flying && !underway) {
        // A bee lying as a ragdoll is woken before it is told to take off or land.
        if (ragdollStarted) beeAgent.ChangeAction(&GiantBee::ActionWakeUp);
        beeAgent.ChangeAction(mode == 1 ? &GiantBee::ActionTakeOff : &GiantBee::ActionLanding);
        // Drops the AI's own request for this step, now that the reported mode has decided.
        input.commands[0] = 0;
    }
    if (GetAppliedFlags() & UpdateFlags::AiUpdate) {
        const BeeAction wanted = mode == 1 ? &GiantBee::AiHunt : &GiantBee::AiWander;
        if (!aiAgent.IsRunning(wanted)) aiAgent.ChangeAction(wanted);
    }
    if (mode == 1) {
        // Until the bee is really in the air there is no point to steer to, so the steering is
        // held as arrived.
        if (ragdollStarted || durability <= 0.0f || !flying) beeNet.steering.arrived = 1;
        else beeNet.flightActive = 1;
        beeNet.walker.Commit(false);
        return;
    }
    // On landing the walker starts from where the copy's foot is now, so following the owner
    // begins without a jump.
    if (durability > 0.0f && !ragdollStarted && !beeNet.walker.active)
        beeNet.walker.Follow(insectnet::FootOf(*this), Cling().orientation);
    beeNet.steering.arrived = 1;
}

void GiantBee::ApplyRemoteReaction(int32_t kind) {
    if ((kind == kReactionGroundFlinch || kind == kReactionAirFlinch) && !ragdollStarted) {
        // While replay is set MarkReaction ignores the flinch, so a reaction received from a peer
        // is not queued and sent out again.
        beeNet.replay = 1;
        // Without a hit the flinch has no knock-back: the owner's came with the event.
        beeAgent.ChangeAction(flying ? &GiantBee::ActionFlyFlinch : &GiantBee::ActionFlinch, nullptr);
        beeNet.replay = 0;
    }
    PlayDamageSoundPaced(damageSe);
    staggerMeter = staggerFull;
    // A received reaction cancels a waiting one that it covers: a flinch cancels a ground flinch,
    // and a blow cancels anything weaker than a blow. A waiting air flinch survives a received
    // flinch and is still sent.
    if ((kind != kReactionBlown && beeNet.pendingReaction == kReactionGroundFlinch) ||
        (kind == kReactionBlown && beeNet.pendingReaction < kReactionBlown))
        beeNet.pendingReaction = kReactionNone;
}

void GiantBee::RecordHitForSync(const DamageInfo& damage, int32_t part) {
    if (!IsOnlineMode() || (damage.flags & DamageFlags::Forced)) return;
    beeNet.hits.AddHit(damage, part, GetWorld(), maxDurability, insectnet::kHitMerge, 0);
}

void GiantBee::MarkReaction(const DamageInfo& damage, int32_t reaction) {
    if (!IsOnlineMode() || (damage.flags & DamageFlags::Forced) || beeNet.replay) return;
    // One reaction is sent per step and the strongest wins. Among equals the latest counts, so the
    // radius stored below belongs to the last blast.
    if (reaction < beeNet.pendingReaction) return;
    beeNet.pendingReaction = reaction;
    if (reaction == kReactionBlown) beeNet.pendingRadius = damage.radius;
}

void GiantBee::SendAttackEvent(uint64_t stateBefore) {
    if (!IsOnlineMode() || IsRemoteCopy()) return;
    tpk::SerialStream stream;
    stream.WriteInt(kAttackEvent);
    stream.WriteInt8(static_cast<int8_t>(beeNet.attackCounter));
    stream.WriteInt64(static_cast<int64_t>(stateBefore));
    SendEvent(stream, false);
}

void GiantBee::SendFlightModeEvent() {
    tpk::SerialStream stream;
    stream.WriteInt(kFlightModeEvent);
    stream.WriteInt8(flying ? 1 : 0);
    // The flight part follows just for mode 1; the reader expects it there and nowhere else.
    if (flying) WriteFlightPart(stream);
    SendEvent(stream, true);
}

void GiantBee::SendHitEvent() {
    tpk::SerialStream stream;
    stream.WriteInt(kHitsEvent);
    insectnet::WriteHits(stream, beeNet.hits, beeNet.hitRange);
    SendEvent(stream, false);
}

void GiantBee::SendReactionEvent() {
    tpk::SerialStream stream;
    switch (beeNet.pendingReaction) {
        case kReactionGroundFlinch: stream.WriteInt(kGroundFlinchEvent); break;
        case kReactionAirFlinch:
            stream.WriteInt(kAirFlinchEvent);
            stream.WriteScaledVector(beeNet.knockBack);
            stream.WriteScaledVector(beeNet.kick);
            break;
        // Reached for a blow: the caller has already ruled out kReactionNone, and both flinches
        // have their own case.
        default:
            stream.WriteInt(kBlownEvent);
            stream.WriteFloat(beeNet.pendingRadius);
            beeNet.impulses.Write(stream);
            break;
    }
    SendEvent(stream, true);
}

void GiantBee::OnlinePreStep() {
    if (durability <= 0.0f) return;
    if (beeNet.pendingReaction != kReactionNone) {
        SendReactionEvent();
        beeNet.pendingReaction = kReactionNone;
    }
    // The first hit starts the countdown and those that follow join the same event, so rapid fire
    // costs one message per kHitSendSteps steps and not one per hit.
    if (beeNet.hitCountdown == 0) {
        if (beeNet.hits.Count() > 0) beeNet.hitCountdown = kHitSendSteps;
    } else if (--beeNet.hitCountdown == 0) {
        SendHitEvent();
        beeNet.hits.Clear();
    }
    remoteExtraVelocity = {0.0f, 0.0f, 0.0f, 0.0f};
    remoteOverride = 0;
    if (flying) beeNet.wasFlying = 1;
    const bool underAi = (GetAppliedFlags() & UpdateFlags::AiUpdate) != 0;
    // The delay has a meaning just while roaming; clearing it elsewhere keeps an old wait from
    // holding back a later take-off.
    if (underAi && !IsRunningAi(&GiantBee::AiWander)) takeOffDelay = 0;

    if (!IsRemoteCopy()) {
        beeNet.pendingSeedFlag = 0;
        // The copies take off and land when the owner does.
        if (beeNet.reportedMode != flying && IsOnlineMode()) SendFlightModeEvent();
        // Also updated offline, so the comparison above reports real changes alone.
        beeNet.reportedMode = flying;
        beeNet.steering.arrived = 1;
        if (!flying) beeNet.wasFlying = 0;
        insectnet::ShowOwnMotion(*this);
        return;
    }
    SetFlightMode(beeNet.reportedMode);
    if (flying) {
        insectnet::ShowOwnMotion(*this);
        // Corrections are held to half the flight speed, so a copy closes in on the received point
        // without darting. The factor 60 turns units per step into units per second.
        beeNet.steering.maxCorrection = underAi ? flightSpeed * 60.0f * 0.5f : kCatchUpWithoutAi;
        tpk::mt::Quaternion turned;
        if (beeNet.smoother.StepForward(turned, Cling().orientation, smoothedTurn + (input.turn - smoothedTurn) * 0.1f))
            Cling().orientation = turned;
        return;
    }
    float step = moveSpeed * moveSpeedScale;
    if (underAi) step *= speedFactor;
    // A copy that was flying and has not touched the ground may still be faster than it walks.
    // Using its real speed, divided by 60 to get units per step, lets it keep up with the owner's
    // fall.
    if (beeNet.wasFlying && !IsOnGround()) step = std::max(step, tpk::mt::Vec3Length(BodyVelocity()) / 60.0f);
    insectnet::FollowWalker(*this, beeNet.walker, step);
}

void GiantBee::OnlinePostStep() {
    // The owner alone sets the sending state. The walker and flightActive changed below decide
    // which movement part Serialize writes next.
    if (IsRemoteCopy()) return;
    const tpk::mt::Vector foot = insectnet::FootOf(*this);
    net::WalkCharacterSyncControl& walker = beeNet.walker;
    if (flying) {
        walker.Commit(true);
        beeNet.flightActive = durability > 0.0f && !ragdollStarted ? 1 : 0;
    } else {
        beeNet.flightActive = 0;
        // Dead, limp or falling bees have no foothold worth following, so the walker is closed
        // until the bee stands on the ground again, when it starts afresh from the present foot
        // position.
        if (durability <= 0.0f || ragdollStarted || !IsOnGround()) walker.Commit(true);
        else if (!walker.active) walker.Activate(foot, Cling().orientation);
    }
    walker.SetLocalState(foot, Cling().orientation);
}
