// The big dragon across the peers. The owner runs the AI and the flight
// model and sends its state; a copy runs the same AI from the owner's
// generator states (attack, wander and ground notes and the record's AI
// parts), follows the owner's flight through the flight sync and its walk
// through the walker sync, lands when told, and replays its flinches and
// hit blood. A copy attacks only when its owner's attack note arrives.
#include <cmath>

#include "base/data/SerialStream.h"
#include "base/text/DebugPrint.h"
#include "game/effects/EffectGenUtil.h"
#include "game/enemies/insects/DragonBig.h"
#include "game/enemies/insects/InsectNetSync.h"
#include "game/objects/GameDataLink.h"

using insectnet::FitsByte;
using insectnet::FitsInt;
using tpk::mt::Vector;

namespace {

// Positions in the header's motion action order, which is also the index order the peers share.
// Moving an action there without changing these makes ActionPriority rank the wrong one.
constexpr int32_t kBigMotionTakeOff = 0, kBigMotionLanding = 5, kBigMotionFlinch = 9, kBigMotionBlowOff = 10,
                  kBigMotionWakeUp = 11, kBigMotionDead = 12;

}  // namespace

// The generator state is saved before seed2 is stepped, so savedAiState holds the state that step
// started from. An attack run later saves a state of its own over it for the pass coin.
void DragonBig::InitOnlineSync() {
    InitDragonSync();
    savedAiState = seed2;
    tpk::mt::RandomStep(seed2);
    // Equal counters mean that no attack is outstanding: in IsReadyToAttack a copy holds back for
    // as long as the two match.
    receivedAttack = ownAttack = 0;
    sequence = 0;
    pendingFlinch = 0;
    deferredLanding = 0;
}

// Higher values are harder to interrupt. A flinch (-2) may break into a landing (-3), while a
// blow-off (-1) or death (0) runs on. Hover, glides and attacks fall to the default and give way
// to everything listed.
int32_t DragonBig::ActionPriority(int32_t motionIndex) {
    switch (motionIndex) {
        case kBigMotionDead: return 0;
        case kBigMotionWakeUp:
        case kBigMotionBlowOff: return -1;
        case kBigMotionFlinch: return -2;
        case kBigMotionLanding:
        case kBigMotionTakeOff: return -3;
        default: return -4;
    }
}

// ---- The periodic record ----

bool DragonBig::Serialize(tpk::SerialStream& stream) {
    InsectBase::Serialize();
    const int32_t n = serializeCounter;
    int32_t parts = 0;
    // A copy or a dead dragon collects no parts, so parts stays 0 for WriteDueRecord. The
    // generator state is not chosen here either; it travels with the notes.
    if (!IsRemoteCopy() && durability > 0.0f) {
        if (sync.walker.active) {
            if (WalkerSnapDue() || n % 40 == 0) parts |= kSyncWalker;
        } else if (sync.flightActive && n % 40 == 0) {
            parts |= kSyncFlight;
        }
        if ((GetAppliedFlags() & UpdateFlags::AiUpdate) && n % 80 == 0) {
            // Sent half as often as the movement parts. With the walker active and the AI hunting
            // on foot, a count of 40 gives part 1 alone, while 80 gives 1 + 16 + 8 + 32 = 57.
            parts |= kSyncWander | kSyncAttack;
            if (IsGroundHunting()) parts |= kSyncGroundTimer;
        }
    }
    return WriteDueRecord(stream, parts);
}

// The order of these blocks is the stream layout and must match ReadSyncRecord. No mask is written
// here, so the reader has to be given the same parts, as the wander note does with flight and AI
// state.
void DragonBig::WriteSyncRecord(tpk::SerialStream& stream, int32_t parts) {
    if (parts & kSyncWalker) sync.walker.Serialize(stream);
    if (parts & kSyncFlight) {
        WriteAttitude(stream);
        WritePositionPart(stream);
    }
    if (parts & kSyncAiState) WriteAiState(stream, seed2);
    if (parts & kSyncAttack) {
        // The counter is unsigned and wraps after 255. A value of 200 becomes -56 in this cast,
        // and the reader's cast to uint8_t makes it 200 again.
        stream.WriteInt8(static_cast<int8_t>(ownAttack));
        stream.WriteInt(attackCooldown);
    }
    if (parts & kSyncWander) {
        stream.WriteVector3Half(wanderSubTarget);
        stream.WriteInt(subTargetTimer);
        stream.WriteInt8(static_cast<int8_t>(subTargetAhead));
        stream.WriteInt8(static_cast<int8_t>(sequence));
    }
    if (parts & kSyncGroundTimer) stream.WriteInt(groundTimer);
}

bool DragonBig::ReadSyncRecord(tpk::SerialStream& stream, int32_t parts) {
    // Read once to check, then again to take: a broken record changes nothing.
    const uint64_t start = stream.Cursor();
    for (int pass = 0; pass < 2; ++pass) {
        const bool apply = pass == 1;
        if (apply) stream.Seek(start);
        if (parts & kSyncWalker) {
            // Read into a local copy, so a walker state that breaks off halfway leaves sync.walker
            // as it was.
            net::WalkCharacterSyncControl walker = sync.walker;
            if (!walker.Deserialize(stream)) {
                tpk::DebugPrint("DragonBig::ReadSyncRecord( broken walker state )\n");
                return false;
            }
            if (apply) sync.walker = walker;
        }
        if ((parts & kSyncFlight) && (!ReadAttitude(stream, apply, "DragonBig::ReadSyncRecord") ||
                                      !ReadPositionPart(stream, apply, "DragonBig::ReadSyncRecord")))
            return false;
        const int64_t state = (parts & kSyncAiState) ? stream.ReadInt() : 0;
        // Values of parts that were not asked for stay zero and pass the checks below, so one test
        // serves every combination of parts. The generator state gets no range check, since it
        // uses the full 64 bits.
        int64_t counter = 0, cooldown = 0, timer = 0, latch = 0, received = 0, ground = 0;
        if (parts & kSyncAttack) {
            counter = stream.ReadInt();
            cooldown = stream.ReadInt();
        }
        Vector subTarget{0.0f, 0.0f, 0.0f, 1.0f};
        if (parts & kSyncWander) {
            stream.ReadVector3(subTarget);
            timer = stream.ReadInt();
            latch = stream.ReadInt();
            received = stream.ReadInt();
        }
        if (parts & kSyncGroundTimer) ground = stream.ReadInt();
        if (stream.IsFailed() || !FitsByte(counter) || !FitsInt(cooldown) || !insectnet::Finite(subTarget) ||
            !FitsInt(timer) || latch < 0 || latch > 1 || !FitsByte(received) || !FitsInt(ground)) {
            tpk::DebugPrint("DragonBig::ReadSyncRecord( broken record )\n");
            return false;
        }
        if (!apply) continue;
        if (parts & kSyncAiState) seed2 = static_cast<uint64_t>(state);
        // The cooldown counts only when both sides stand at the same attack. A copy at attack 4
        // ignores the cooldown of a record from attack 5, because that attack's note sets counter
        // and cooldown together.
        if ((parts & kSyncAttack) && static_cast<uint8_t>(counter) == ownAttack)
            attackCooldown = static_cast<int32_t>(cooldown);
        if (parts & kSyncWander) {
            wanderSubTarget = {subTarget.x, subTarget.y, subTarget.z, 1.0f};
            subTargetTimer = static_cast<int32_t>(timer);
            subTargetAhead = static_cast<uint8_t>(latch);
            sequence = static_cast<uint8_t>(received);
        }
        // The timer matters only while hunting on foot. A copy that has not yet started its ground
        // hunt gets the value from the ground note instead.
        if ((parts & kSyncGroundTimer) && IsGroundHunting()) groundTimer = static_cast<int32_t>(ground);
    }
    return true;
}

bool DragonBig::Deserialize(tpk::SerialStream& stream) {
    return ReadDueRecord(stream, kSyncParts, "DragonBig::Deserialize");
}

// ---- Events ----

void DragonBig::ReceiveEvent(tpk::SerialStream& stream) {
    const uint64_t start = stream.Cursor();
    int64_t code = 0;
    if (!ReadNoteCode(stream, kAttackNote, kHitNote, code, "DragonBig::ReceiveEvent")) return;
    // The AI's notes are the owner's own to give; a dead dragon takes none.
    if (durability <= 0.0f || code == 3 || (!IsRemoteCopy() && (code == kAttackNote || code == kWanderNote))) {
        stream.Seek(start);
        return;
    }
    // OnAiActivate binds aiAgent and fills this table. Before that a note may still update the
    // plain state, but must not change an AI action.
    const bool hasAi = aiRecord.table.Count() != 0;
    switch (code) {
        case kAttackNote: {
            const int64_t counter = stream.ReadInt();
            if (stream.IsFailed() || !FitsByte(counter)) {
                tpk::DebugPrint("DragonBig::ReceiveEvent( broken attack )\n");
                return;
            }
            // The same attack note arriving twice ends here, so it cannot start a second run.
            if (static_cast<uint8_t>(counter) == ownAttack) return;
            const int64_t index = stream.ReadInt();
            const int64_t state = stream.ReadInt();
            if (stream.IsFailed() || index < 0 || index >= kAiActionCount) {
                tpk::DebugPrint("DragonBig::ReceiveEvent( broken attack )\n");
                return;
            }
            // The owner sends its state before drawing the cooldown, so the copy draws the same
            // one from it: 0.5 gives 0.5 * 210 + 90 = 195 steps at a factor of 1. This draw must
            // come before the action change, because the attack run saves seed2 for its pass coin.
            seed2 = static_cast<uint64_t>(state);
            attackCooldown = static_cast<int32_t>((AiUnit() * 210.0f + 90.0f) * cooldownFactor);
            ownAttack = receivedAttack = static_cast<uint8_t>(counter);
            if (!hasAi) return;
            // The index is the action the owner was in when it became ready, before it changed.
            // The copy therefore makes the same step from it: hunt to attack run, ground hunt to
            // ground attack.
            if (kAiActions[index] == &DragonBig::AiHunt) aiAgent.ChangeAction(&DragonBig::AiAttackRun);
            else if (kAiActions[index] == &DragonBig::AiGroundHunt) aiAgent.ChangeAction(&DragonBig::AiGroundAttack);
            return;
        }
        case kWanderNote: {
            const int64_t timer = stream.ReadInt();
            Vector subTarget;
            stream.ReadVector3(subTarget);
            const int64_t received = stream.ReadInt();
            if (stream.IsFailed() || !FitsInt(timer) || !insectnet::Finite(subTarget) || !FitsByte(received)) {
                tpk::DebugPrint("DragonBig::ReceiveEvent( broken wander )\n");
                return;
            }
            // The sub-target read above is stored only once this embedded record has been
            // accepted.
            if (!ReadSyncRecord(stream, kSyncFlight | kSyncAiState)) return;
            subTargetAhead = 0;
            subTargetTimer = static_cast<int32_t>(timer);
            wanderSubTarget = {subTarget.x, subTarget.y, subTarget.z, 1.0f};
            sequence = static_cast<uint8_t>(received);
            return;
        }
        case kGroundNote: {
            const int64_t decision = stream.ReadInt();
            int64_t timer = 0, state = 0;
            float stop = 0.0f;
            if (decision == 1) {
                timer = stream.ReadInt();
                stop = stream.ReadFloat();
            } else {
                state = stream.ReadInt();
            }
            if (stream.IsFailed() || decision < 0 || decision > 1 || !FitsInt(timer) || !std::isfinite(stop)) {
                tpk::DebugPrint("DragonBig::ReceiveEvent( broken ground note )\n");
                return;
            }
            LandFromNote();
            // Decision 0 means the owner flies on. The copy lands, takes the generator state and
            // leaves its running AI action to ask for the take-off.
            if (decision == 0) {
                seed2 = static_cast<uint64_t>(state);
                return;
            }
            if (hasAi) aiAgent.ChangeAction(&DragonBig::AiGroundHunt);
            // Set after the action change, because AiGroundHunt draws a stop distance of its own
            // on entry and the owner's has to replace it.
            groundTimer = static_cast<int32_t>(timer);
            groundStopDistance = stop;
            return;
        }
        case kFlinchNote:
            if (ActionPriority(kBigMotionFlinch) >= ActionPriority(GetMotionIndex()))
                motion.ChangeAction(&DragonBig::ActionFlinch);
            // Cleared even when a stronger action keeps the flinch from playing, so this peer does
            // not send a flinch of its own on top; the stagger meter is refilled in both cases.
            pendingFlinch = 0;
            staggerMeter = staggerFull;
            return;
        case kHitNote:
            insectnet::ReadHits(
                stream, *this, sync.hitRange,
                [this](const Vector& point, const Vector& direction, float amount) { SpawnHitBlood(point, direction, amount); },
                true);
            return;
        default: return;
    }
}

// A dragon already on the ground needs nothing, unless it is just taking off: that action has to
// be broken off even though it does not count as flying yet.
void DragonBig::LandFromNote() {
    if (!IsFlying() && !motion.IsRunning(&DragonBig::ActionTakeOff)) return;
    // Death, a tumble, waking up or a flinch run on: the copy only takes the ground state.
    if (ActionPriority(GetMotionIndex()) > ActionPriority(kBigMotionLanding)) {
        Land();
        return;
    }
    motion.ChangeAction(&DragonBig::ActionLanding);
}

// ---- Sending ----

void DragonBig::SendAttackNote() {
    if (!IsOnlineMode() || IsRemoteCopy()) return;
    tpk::SerialStream stream;
    stream.WriteInt(kAttackNote);
    stream.WriteInt8(static_cast<int8_t>(ownAttack));
    stream.WriteInt8(static_cast<int8_t>(GetAiIndex()));
    WriteAiState(stream, seed2);
    SendEvent(stream, false);
}

// Called whenever a sub-target is drawn, on copies too; the guard keeps those silent.
void DragonBig::SendWanderNote() {
    if (!IsOnlineMode() || IsRemoteCopy()) return;
    tpk::SerialStream stream;
    stream.WriteInt(kWanderNote);
    stream.WriteInt(subTargetTimer);
    stream.WriteVector3Half(wanderSubTarget);
    stream.WriteInt8(static_cast<int8_t>(sequence));
    WriteSyncRecord(stream, kSyncFlight | kSyncAiState);
    SendEvent(stream, false);
}

void DragonBig::SendGroundNote(int32_t decision) {
    if (!IsOnlineMode() || IsRemoteCopy()) return;
    tpk::SerialStream stream;
    stream.WriteInt(kGroundNote);
    stream.WriteInt8(static_cast<int8_t>(decision));
    // For a ground hunt DecideAfterLanding has already set the timer and changed the action, so
    // the values sent are the ones in use.
    if (decision == 1) {
        stream.WriteInt(groundTimer);
        stream.WriteFloat(groundStopDistance);
    } else {
        WriteAiState(stream, seed2);
    }
    SendEvent(stream, decision == 0);
}

// There is no owner check here, unlike in the AI's notes: a copy reports its flinches as well.
void DragonBig::SendFlinchNote() {
    if (IsOnlineMode()) SendCodeNote(kFlinchNote, false);
}

void DragonBig::SendHitNote() {
    if (!IsOnlineMode()) return;
    tpk::SerialStream stream;
    stream.WriteInt(kHitNote);
    insectnet::WriteHits(stream, sync.hits, sync.hitRange, true);
    SendEvent(stream, true);
}

// ---- The online steps ----

void DragonBig::OnlinePreStep() {
    if (durability <= 0.0f) return;
    if (pendingFlinch) {
        SendFlinchNote();
        pendingFlinch = 0;
    }
    if (HitNoteDue()) {
        SendHitNote();
        sync.hits.Clear();
    }
    // Cleared before the follow calls below, so that a correction from the previous step is not
    // applied again.
    remoteExtraVelocity = {0.0f, 0.0f, 0.0f, 0.0f};
    remoteOverride = 0;
    const bool flying = IsFlying();
    // A copy's landing still in the air keeps its dust and shake for the first contact.
    if (flying) {
        sync.wasFlying = 1;
        // Flying in another action than the landing means that landing is over, so its dust and
        // shake are dropped.
        if (!motion.IsRunning(&DragonBig::ActionLanding)) deferredLanding = 0;
    } else if (deferredLanding && Touched()) {
        deferredLanding = 0;
        LandingEffects();
    }
    const bool underAi = (GetAppliedFlags() & UpdateFlags::AiUpdate) != 0;
    if (!IsRemoteCopy()) {
        if (!flying) sync.wasFlying = 0;
        sync.steering.arrived = 1;
        sync.attitudeStale = 1;
        insectnet::ShowOwnMotion(*this);
        return;
    }
    if (flying) {
        sync.flightActive = 1;
        sync.walker.Commit(false);
        // Under the AI the catch-up speed is half the flying speed, so 80 gives 40; otherwise it
        // is the fixed 30.
        FollowFlight(underAi ? flySpeed * 0.5f : kCatchUpWithoutAi);
        return;
    }
    sync.flightActive = 0;
    sync.attitudeStale = 1;
    // On the first step on the ground the walker sync starts from where the copy stands, not from
    // an earlier walk.
    if (!sync.walker.active) sync.walker.Follow(insectnet::FootOf(*this), Cling().orientation);
    float step = moveSpeed * moveSpeedScale;
    // Scales the step by the AI's walking speed: a walkSpeed of 30 halves it.
    if (underAi) step *= walkSpeed / 60.0f;
    FollowGround(step, flySpeed / 60.0f);
}

void DragonBig::OnlinePostStep() {
    if (IsRemoteCopy()) return;
    // The first argument holds only for a living dragon on the ground without a ragdoll, so a
    // blow-off's tumble does not pass for walking.
    OwnerPostStep(durability > 0.0f && !ragdollStarted && IsOnGround(), true);
}
