// The giant spider across the peers. The owner runs the AI and the physics;
// copies run the same AI from the owner's generator states, pulled into step
// by the AI-action and wander-seed events and a state byte every 6th record,
// follow the owner's walk through the walker sync, and take its leaps,
// reactions and hit blood as events. A received action interrupts the
// running one only when it is not of lower precedence.
#include <algorithm>
#include <cmath>

#include "base/data/SerialStream.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "game/enemies/insects/GiantSpider.h"
#include "game/enemies/insects/InsectNetSync.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameNetworkLink.h"

// The walker starts from the present foot point and orientation, so the first comparison does not
// see a jump from zero. hitRange must come out the same on all peers, as hits are both written and
// read with it.
void GiantSpider::SetUpNetworkSync() {
    spiderNet = {};
    spiderNet.hitRange = insectnet::HitRange(Model());
    net::WalkCharacterSyncControl& walker = spiderNet.walker;
    walker.options = lightSyncMode ? kLightWalkerOptions : kWalkerOptions;
    walker.sendPosition = insectnet::FootOf(*this);
    walker.sendRotation = walker.lastRotation = Cling().orientation;
}

// A higher number wins, from 0 for death down to -5 for an action not named here, which a received
// action can therefore interrupt.
int32_t GiantSpider::ActionPrecedence(SpiderAction action) {
    if (action == &GiantSpider::ActionDead) return 0;
    if (action == &GiantSpider::ActionBlown || action == &GiantSpider::ActionWakeUp) return -1;
    if (action == &GiantSpider::ActionFlinch) return -2;
    if (action == &GiantSpider::ActionJumpLoop) return -3;
    if (action == &GiantSpider::ActionJumpStart || action == &GiantSpider::ActionJumpEnd) return -4;
    return -5;
}

// Asks the agent action by action because it tells whether a given one runs. An action added to
// ActionPrecedence has to be added to this list too, or it counts as -5 while running.
int32_t GiantSpider::RunningPrecedence() const {
    for (SpiderAction action : {&GiantSpider::ActionDead, &GiantSpider::ActionBlown, &GiantSpider::ActionWakeUp,
                                &GiantSpider::ActionFlinch, &GiantSpider::ActionJumpLoop, &GiantSpider::ActionJumpStart,
                                &GiantSpider::ActionJumpEnd})
        if (spiderAgent.IsRunning(action)) return ActionPrecedence(action);
    return -5;
}

// Bits 0-1 hold the timer class, 2-3 the AI action index, 4 the ragdoll flag and 5-7 the wake
// counter modulo 8. Class 1, index 2, ragdoll on and counter 3 give 1 + 8 + 16 + 96 = 121.
// TimerClass has to stay within 0 to 3, and a fifth AI action would not fit.
uint8_t GiantSpider::StateByte() const {
    const uint8_t index = aiAgent.GetCurrentActionIndex();
    return static_cast<uint8_t>(insectnet::TimerClass(actionTimer) | (index & 3) << 2 | (ragdollStarted ? 16 : 0) |
                                (spiderNet.wakeCounter & 7) << 5);
}

// Writes a flags word and then the parts it names, in the order walker, AI state, state byte;
// Deserialize reads them in that same order. Copies and dead spiders set no flags.
bool GiantSpider::Serialize(tpk::SerialStream& stream) {
    InsectBase::Serialize();
    const uint32_t c = static_cast<uint32_t>(serializeCounter);
    uint32_t flags = 0;
    if (!IsRemoteCopy() && durability > 0.0f) {
        net::WalkCharacterSyncControl& walker = spiderNet.walker;
        // A changed snap does not wait for the walker's interval. walkerPending then makes the
        // next interval record skip the walker, since its state has just gone out.
        if ((walker.sendFlags & net::WalkCharacterSyncControl::kSnap) &&
            (walker.sendFlags & net::WalkCharacterSyncControl::kChanged)) {
            spiderNet.walkerPending = 1;
            flags |= kSyncWalker;
        }
        if (c % kWalkerInterval == 0) {
            if (!spiderNet.walkerPending && walker.HasChange()) flags |= kSyncWalker;
            spiderNet.walkerPending = 0;
        }
        if ((GetAppliedFlags() & UpdateFlags::AiUpdate) && c % 80 == 0) flags |= kSyncAiState;
        if (c % 6 == 0) flags |= kSyncStateByte;
    }
    // With nothing to say the record is dropped, but if the stream already holds data an empty
    // flags word is still written, because the reader expects one.
    if (stream.Size() == 0 && flags == 0) return false;
    bool ok = stream.WriteInt(static_cast<int32_t>(flags));
    // The write stands left of && ok so that it runs even after an earlier failure; turned round,
    // the failure would skip it.
    if (flags & kSyncWalker) ok = spiderNet.walker.Serialize(stream) && ok;
    if (flags & kSyncAiState) {
        ok = stream.WriteInt(belowCounter) && ok;
        ok = stream.WriteInt64(static_cast<int64_t>(seed2)) && ok;
    }
    if (flags & kSyncStateByte) ok = stream.WriteInt(StateByte()) && ok;
    return ok;
}

// Reads the whole record even when it does not apply here, so the cursor ends behind it and
// whatever follows in the stream can still be read.
bool GiantSpider::Deserialize(tpk::SerialStream& stream) {
    const int64_t flags = stream.ReadInt();
    // Three flag bits are known, so 7 is the highest valid word; a new flag has to raise this
    // limit.
    if (stream.IsFailed() || flags < 0 || flags > 7) {
        tpk::DebugPrint("GiantSpider::Deserialize( broken flags )\n");
        return false;
    }
    const bool applies = IsRemoteCopy() && durability > 0.0f;
    if (flags & kSyncWalker) {
        // On the owner, or once dead, the walker part is read into a throwaway object, which moves
        // the cursor without touching spiderNet.
        net::WalkCharacterSyncControl ignored;
        if (!(applies ? spiderNet.walker : ignored).Deserialize(stream)) {
            tpk::DebugPrint("GiantSpider::Deserialize( broken walker state )\n");
            return false;
        }
    }
    // A part the flags leave out keeps these zeros, which pass the range checks below.
    int64_t below = 0, generator = 0, state = 0;
    if (flags & kSyncAiState) {
        below = stream.ReadInt();
        generator = stream.ReadInt();
    }
    if (flags & kSyncStateByte) state = stream.ReadInt();
    // The counter, generator and wake state are changed after this check, so a record broken in
    // these fields leaves them as they were. The generator needs no range: any 64-bit pattern can
    // be a state.
    if (stream.IsFailed() || below < INT32_MIN || below > INT32_MAX || state < 0 || state > 0xFF) {
        tpk::DebugPrint("GiantSpider::Deserialize( broken record )\n");
        return false;
    }
    if (!applies) return true;
    if (flags & kSyncAiState) {
        belowCounter = static_cast<int32_t>(below);
        seed2 = static_cast<uint64_t>(generator);
    }
    if (flags & kSyncStateByte) {
        // The class describes the timer of the owner's action, so it is applied when the copy runs
        // the same one; under another action actionTimer measures something else.
        if (aiAgent.GetCurrentActionIndex() == (state >> 2 & 3))
            insectnet::ApplyTimerClass(static_cast<int32_t>(state & 3), actionTimer);
        const uint8_t wake = static_cast<uint8_t>(state >> 5 & 7);
        // The owner got up from its ragdoll: so does the copy.
        if (!(state & 16) && ragdollStarted && wake != spiderNet.wakeCounter)
            spiderAgent.ChangeAction(&GiantSpider::ActionWakeUp);
        // Stored with every state byte taken, woken or not, so that the next change is measured
        // against the newest value.
        spiderNet.wakeCounter = wake;
    }
    return true;
}

// Handles the kinds from 2 to kLightHitEvent and passes others to the base class. Reactions go
// through Allows, which guards the action change; fields are read and checked before they are
// used.
void GiantSpider::ReceiveEvent(tpk::SerialStream& stream) {
    const uint64_t start = stream.Cursor();
    const int64_t kind = stream.ReadInt();
    if (stream.IsFailed()) {
        tpk::DebugPrint("GiantSpider::ReceiveEvent( broken event )\n");
        return;
    }
    if (kind < 2 || kind > kLightHitEvent) {
        // The base class reads the kind itself, so the stream goes back to where it stood.
        stream.Seek(start);
        GameObjectBase::ReceiveEvent(stream);
        return;
    }
    if (durability <= 0.0f) return;
    // The AI events are the owner's own to give.
    if (!IsRemoteCopy() && kind >= kWanderSeedEvent && kind <= kAiActionEvent) return;
    auto spray = [this](const tpk::mt::Vector& point, const tpk::mt::Vector& normal, float damage) {
        SprayHitBlood(point, normal, damage);
    };
    // What follows a received reaction, whether or not its action was allowed to start. It cancels
    // a flinch of this peer's own that is still waiting, since one has just been shown; a waiting
    // blow is kept.
    auto reacted = [this] {
        PlayDamageSoundPaced(damageSe);
        staggerMeter = staggerFull;
        if (spiderNet.pendingReaction == kReactionFlinch) spiderNet.pendingReaction = kReactionNone;
    };
    switch (kind) {
        case kWanderSeedEvent: {
            const int64_t generator = stream.ReadInt();
            const int64_t leap = stream.ReadInt();
            if (stream.IsFailed() || leap < INT32_MIN || leap > INT32_MAX) {
                tpk::DebugPrint("GiantSpider::ReceiveEvent( broken wander seed )\n");
                return;
            }
            // The generator has to be in place before ResetWanderTimers, whose three draws then
            // match the owner's.
            seed2 = static_cast<uint64_t>(generator);
            leapTimer = static_cast<int32_t>(leap);
            ResetWanderTimers();
            return;
        }
        case kLeapStartEvent:
            if (Allows(&GiantSpider::ActionJumpStart)) spiderAgent.ChangeAction(&GiantSpider::ActionJumpStart);
            return;
        case kLeapEvent: {
            tpk::mt::Vector velocity;
            stream.ReadVector3(velocity);
            // The velocity goes straight into the fall, so a value that is not finite is refused
            // before anything changes.
            if (stream.IsFailed() || !insectnet::Finite(velocity)) {
                tpk::DebugPrint("GiantSpider::ReceiveEvent( broken leap )\n");
                return;
            }
            if (!Allows(&GiantSpider::ActionJumpLoop)) return;
            // The body lets go and gets its velocity first, so ActionJumpLoop starts with the
            // release already in force.
            Cling().clinging = 0;
            Cling().releaseSteps = kLeapProbePause;
            Cling().fallVelocity = {velocity.x, velocity.y, velocity.z, 1.0f};
            spiderAgent.ChangeAction(&GiantSpider::ActionJumpLoop);
            return;
        }
        case kAiActionEvent: {
            const int64_t index = stream.ReadInt();
            const int64_t generator = stream.ReadInt();
            const int64_t timer = stream.ReadInt();
            if (stream.IsFailed() || index < 0 || index > 0xFF || timer < INT32_MIN || timer > INT32_MAX) {
                tpk::DebugPrint("GiantSpider::ReceiveEvent( broken AI action )\n");
                return;
            }
            // Both are set ahead of the action change, because the action's entry phase draws its
            // timers from seed2.
            attackTimer = static_cast<int32_t>(timer);
            seed2 = static_cast<uint64_t>(generator);
            // An index past the registered actions changes nothing.
            aiAgent.ChangeAction(static_cast<uint32_t>(index));
            return;
        }
        case kHitsEvent: insectnet::ReadHits(stream, *this, spiderNet.hitRange, spray); return;
        case kFlinchEvent: {
            DamageInfo none;
            if (Allows(&GiantSpider::ActionFlinch)) spiderAgent.ChangeAction(&GiantSpider::ActionFlinch, &none);
            reacted();
            return;
        }
        case kBlownEvent: {
            DamageInfo blast;
            blast.radius = stream.ReadFloat();
            // The event carries no centre for the blast, so the copy's own position stands in; the
            // push itself comes from the received impulses.
            blast.position = GetPosition();
            const bool ring = spiderNet.received.Read(stream, GetPosition());
            if (stream.IsFailed() || !std::isfinite(blast.radius) || !ring) {
                tpk::DebugPrint("GiantSpider::ReceiveEvent( broken blow )\n");
                return;
            }
            if (Allows(&GiantSpider::ActionBlown)) {
                // The impulses are replayed after the change to ActionBlown, and not at all when a
                // stronger action keeps running.
                spiderAgent.ChangeAction(&GiantSpider::ActionBlown, &blast);
                insectnet::ReplayImpulses(*this, spiderNet.received);
            }
            reacted();
            return;
        }
        case kLightHitEvent: insectnet::ReadLightHit(stream, *this, spiderNet.hitRange, spray); return;
        default: return;
    }
}

// AiWander sends this just before it draws, so seed2 is the state those draws start from.
void GiantSpider::SendWanderSeedEvent() {
    if (!IsOnlineMode() || IsRemoteCopy()) return;
    tpk::SerialStream stream;
    stream.WriteInt(kWanderSeedEvent);
    stream.WriteInt64(static_cast<int64_t>(seed2));
    // The owner still counts leapTimer down in this same step, so the value after that is sent: 10
    // goes out as 9, and 1 or less as 0.
    stream.WriteInt(leapTimer <= 1 ? 0 : leapTimer - 1);
    SendEvent(stream, false);
}

void GiantSpider::SendLeapStartEvent() {
    if (!IsOnlineMode() || IsRemoteCopy()) return;
    tpk::SerialStream stream;
    stream.WriteInt(kLeapStartEvent);
    SendEvent(stream, false);
}

void GiantSpider::SendLeapEvent(const tpk::mt::Vector& velocity) {
    if (!IsOnlineMode() || IsRemoteCopy()) return;
    tpk::SerialStream stream;
    stream.WriteInt(kLeapEvent);
    stream.WriteVector3Half(velocity);
    SendEvent(stream, false);
}

// Called from an action's entry phase with the generator as it was before the entry draws; the
// index is that of the action the agent has just entered.
void GiantSpider::SendAiActionEvent(uint64_t stateBefore) {
    if (!IsOnlineMode() || IsRemoteCopy()) return;
    tpk::SerialStream stream;
    stream.WriteInt(kAiActionEvent);
    stream.WriteInt8(static_cast<int8_t>(aiAgent.GetCurrentActionIndex()));
    stream.WriteInt64(static_cast<int64_t>(stateBefore));
    stream.WriteInt(attackTimer);
    SendEvent(stream, false);
}

// There is no test for a copy here: a peer that hits its copy of another's spider reports those
// hits too. In light sync nothing is sent when WriteLightHit returns false, and the started stream
// is dropped.
void GiantSpider::SendHitEvent() {
    tpk::SerialStream stream;
    if (lightSyncMode) {
        stream.WriteInt(kLightHitEvent);
        if (!insectnet::WriteLightHit(stream, spiderNet.hits, spiderNet.hitRange)) return;
    } else {
        stream.WriteInt(kHitsEvent);
        insectnet::WriteHits(stream, spiderNet.hits, spiderNet.hitRange);
    }
    SendEvent(stream, false);
}

// The radius comes before the impulses, in the order ReceiveEvent reads them.
void GiantSpider::SendReactionEvent() {
    tpk::SerialStream stream;
    if (spiderNet.pendingReaction == kReactionBlown) {
        stream.WriteInt(kBlownEvent);
        stream.WriteFloat(spiderNet.pendingRadius);
        spiderNet.impulses.Write(stream);
    } else {
        stream.WriteInt(kFlinchEvent);
    }
    SendEvent(stream, true);
}

// Notes one reaction for the next OnlinePreStep. A blow replaces a waiting flinch, while a flinch
// never replaces a blow; a second blow overwrites the radius of the first.
void GiantSpider::MarkReaction(const DamageInfo& damage, int32_t reaction) {
    if (!IsOnlineMode() || (damage.flags & DamageFlags::Forced)) return;
    if (reaction == kReactionFlinch) {
        if (spiderNet.pendingReaction == kReactionNone) spiderNet.pendingReaction = kReactionFlinch;
        return;
    }
    spiderNet.pendingReaction = kReactionBlown;
    spiderNet.pendingRadius = damage.radius;
}

// Runs in PreUpdate before the clinging body moves. It sends what has gathered since the last
// step, then sets up how a copy is to follow its owner in this one.
void GiantSpider::OnlinePreStep() {
    if (durability <= 0.0f) return;
    if (lightSyncMode) GetGameNetwork().SetSyncPeriod(*this, kLightSyncPeriod);

    // Light sync sends a reaction only when the last is long enough ago
    // (a blow always), and drops what it does not send.
    if (spiderNet.reactionCountdown > 0) --spiderNet.reactionCountdown;
    if (spiderNet.pendingReaction != kReactionNone) {
        const bool send = !lightSyncMode || spiderNet.reactionCountdown <= 0 ||
                          spiderNet.pendingReaction == kReactionBlown;
        if (send) {
            SendReactionEvent();
            if (lightSyncMode) spiderNet.reactionCountdown = kLightReactionSteps;
        }
        spiderNet.pendingReaction = kReactionNone;
    }

    // The first hit starts the countdown and later ones join it, so a burst goes out as one event.
    // When the count reaches 0 the list is emptied even if light sync found nothing to send.
    if (spiderNet.hitCountdown == 0) {
        if (spiderNet.hits.Count() > 0)
            spiderNet.hitCountdown = lightSyncMode ? kLightHitSendSteps : kHitSendSteps;
    } else if (--spiderNet.hitCountdown == 0) {
        SendHitEvent();
        spiderNet.hits.Clear();
    }

    // Cleared each step, so a correction from the last one is not applied again when the walker
    // gives none.
    remoteExtraVelocity = {0.0f, 0.0f, 0.0f, 0.0f};
    remoteOverride = 0;
    if (!IsRemoteCopy()) {
        insectnet::ShowOwnMotion(*this);
        return;
    }
    // While limp, leaping or attacking the body moves by other means, and following the walk would
    // pull against that. The walker is then closed, and started again from the present foot point
    // once following resumes.
    const bool follows = !ragdollStarted && !IsRunningSpider(&GiantSpider::ActionJumpLoop) &&
                         !IsRunningSpider(&GiantSpider::ActionAttack);
    if (follows && !spiderNet.walker.active) spiderNet.walker.Follow(insectnet::FootOf(*this), Cling().orientation);
    else if (!follows) spiderNet.walker.Commit(false);
    float step = moveSpeed * moveSpeedScale;
    if (GetAppliedFlags() & UpdateFlags::AiUpdate) step *= 2.0f;
    insectnet::FollowWalker(*this, spiderNet.walker, step);
}

// Runs after cling.Update, so the foot point is the one reached in this step. The owner opens and
// closes its walker as the spider becomes or stops being followable, and records the local state
// in both cases.
void GiantSpider::OnlinePostStep() {
    if (IsRemoteCopy()) return;
    const tpk::mt::Vector foot = insectnet::FootOf(*this);
    const bool followable = durability > 0.0f && !ragdollStarted && IsOnGround() &&
                            !IsRunningSpider(&GiantSpider::ActionAttack);
    net::WalkCharacterSyncControl& walker = spiderNet.walker;
    if (!followable && walker.active) walker.Commit(true);
    else if (followable && !walker.active) walker.Activate(foot, Cling().orientation);
    walker.SetLocalState(foot, Cling().orientation);
}
