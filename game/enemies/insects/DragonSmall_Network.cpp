// The small dragon across the peers. The owner runs the AI and the flight
// model and sends its state; a copy runs the same AI from the owner's
// generator states (attack, AI-action, wander and state notes and the
// record's timing parts), follows the owner's flight through the flight
// sync and its walk through the walker sync, takes off and lands when the
// owner's record or notes say so, replays its flinches, tumbles (with the
// ragdoll pushes) and hit blood, grabs and lets go of the same soldier,
// and keeps its ragdoll on the owner's through the ragdoll movement sync.
#include <cmath>

#include "base/data/SerialStream.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "game/enemies/insects/DragonSmall.h"
#include "game/enemies/insects/InsectNetSync.h"
#include "game/objects/AiRouteExplorer.h"
#include "game/objects/GameDataLink.h"

using insectnet::FitsByte;
using insectnet::FitsInt;
using tpk::mt::Vector;

namespace {

// Positions of AiHunt and AiGroundHunt in kAiActions. That position is the number sent in an
// AI-action note and the slot the copy switches to, so reordering the table means changing these
// two as well.
constexpr int32_t kSmallAiHunt = 1, kSmallAiGroundHunt = 6;

}  // namespace

// The owner's generator state is kept in pendingAiState before seed2 is stepped, so the two start
// one draw apart. The ready flag goes up last, because SendStateNote sends nothing until it is
// set.
void DragonSmall::InitOnlineSync() {
    InitDragonSync();
    online = {};
    online.pendingAiState = seed2;
    tpk::mt::RandomStep(seed2);
    online.backOff.Restart();
    online.ready = 1;
}

// Builds the sample that both sides of the ragdoll sync work from. Without a ragdoll it gives just
// the dragon's own position, and a dead dragon counts as not moving even while its ragdoll lies
// there.
net::MoveStateSync::State DragonSmall::RagdollState() {
    net::MoveStateSync::State state;
    state.remote = IsRemoteCopy() ? 1 : 0;
    state.moving = ragdollStarted && durability > 0.0f ? 1 : 0;
    if (!ragdollStarted) {
        state.position = GetPosition();
        return state;
    }
    state.position = Ragdoll().GetMassCentre();
    state.position.w = 1.0f;
    state.velocity = Ragdoll().GetMeanVelocity();
    state.velocity.w = 0.0f;
    // The change since the last step stands for the acceleration the owner
    // predicts with, so a steady fall is no jolt.
    state.acceleration = tpk::mt::Vec3Scale(tpk::mt::Vec3Sub(state.velocity, online.ragdollVelocity), 60.0f);
    state.acceleration.w = 0.0f;
    return state;
}

// ---- The periodic record ----

bool DragonSmall::Serialize(tpk::SerialStream& stream) {
    InsectBase::Serialize();
    const int32_t n = serializeCounter;
    int32_t parts = 0;
    // A copy or a dead dragon reaches WriteDueRecord with no parts of its own to add.
    if (!IsRemoteCopy() && durability > 0.0f) {
        if (sync.walker.active) {
            // The walker state goes out on every 20th count, or at once when a snap is due. Walker
            // and flight parts exclude each other here, since reading either one switches the copy
            // to that mode.
            if (WalkerSnapDue() || n % 20 == 0) parts |= kSyncWalker;
        } else if (sync.flightActive) {
            const bool route = GetRouteExplorer().Get() != nullptr;
            // On a route the flight parts go out twice as often: at count 20 a dragon with a route
            // sends them and one without does not, while at count 40 both do.
            if (route && n % 20 == 0) parts |= kSyncAttitude | kSyncPosition | kSyncRoute;
            else if (n % 40 == 0) parts |= kSyncAttitude | kSyncPosition;
        }
        if (GetAppliedFlags() & UpdateFlags::AiUpdate) {
            // The AI parts do not depend on the movement mode. At count 30 the wander timing goes
            // alone; at count 60 the attack timing joins it.
            if (n % 30 == 0) parts |= kSyncAiTiming;
            if (n % 60 == 0) parts |= kSyncAttackTiming;
        }
        // The back-off is asked last, so it is consulted only while a ragdoll is moving.
        // OnlinePreStep restarts it when the owner's tracking calls for a fresh state.
        if (ragdollStarted && online.ragdoll.IsMoving() && online.backOff.Due()) parts |= kSyncRagdoll;
    }
    return WriteDueRecord(stream, parts);
}

// Writes the chosen parts in a fixed order that ReadSyncRecord repeats; no part carries a mark of
// its own, so a change here must be made there too. The periodic record, the wander note and the
// state note all share this layout.
void DragonSmall::WriteSyncRecord(tpk::SerialStream& stream, int32_t parts) {
    if (parts & kSyncWalker) {
        stream.WriteInt(groundTimer);
        sync.walker.Serialize(stream);
    }
    if (parts & kSyncAttitude) WriteAttitude(stream);
    if (parts & kSyncPosition) WritePositionPart(stream);
    if (parts & kSyncAiTiming) {
        WriteAiState(stream, seed2);
        stream.WriteInt8(static_cast<int8_t>(wanderAhead));
        stream.WriteInt(retargetTimer);
    }
    if (parts & kSyncAttackTiming) {
        // The counter travels as a signed byte: 200 goes out as -56, and the reader's cast to an
        // unsigned byte makes it 200 again.
        stream.WriteInt8(static_cast<int8_t>(online.attackCounter));
        stream.WriteInt(attackCooldown);
        stream.WriteFloat(fireDistance);
    }
    if (parts & kSyncRagdoll) online.ragdoll.WriteState(stream, RagdollState().position);
    if (parts & kSyncRoute) WriteAiRouteState(stream);
}

// Returns false on the first broken part. The checking pass works on locals and on copies of the
// sync objects; the second pass goes back to the start and writes into the dragon.
bool DragonSmall::ReadSyncRecord(tpk::SerialStream& stream, int32_t parts) {
    // Read once to check, then again to take: a broken record changes nothing.
    const uint64_t start = stream.Cursor();
    for (int pass = 0; pass < 2; ++pass) {
        const bool apply = pass == 1;
        if (apply) stream.Seek(start);
        if (parts & kSyncWalker) {
            const int64_t timer = stream.ReadInt();
            if (!apply) {
                // Deserialize changes the object it is called on, so the check runs on a copy of
                // the walker.
                net::WalkCharacterSyncControl walker = sync.walker;
                if (stream.IsFailed() || !FitsInt(timer) || !walker.Deserialize(stream)) {
                    tpk::DebugPrint("DragonSmall::ReadSyncRecord( broken walker state )\n");
                    return false;
                }
            } else {
                // The switch to walking comes before the walker is read: it may start the walker
                // at the copy's own foot point, and the owner's state must then overwrite that,
                // not the other way round.
                ApplySyncMode(0);
                // A timer of zero or less leaves the copy's own count running.
                if (timer > 0) groundTimer = static_cast<int32_t>(timer);
                sync.walker.Deserialize(stream);
                // A fresh walker state ends the spell in which OnlinePreStep blanks the copy's
                // input after a ragdoll. The position part does the same below.
                online.ragdollSeen = 0;
            }
        }
        if ((parts & kSyncAttitude) && !ReadAttitude(stream, apply, "DragonSmall::ReadSyncRecord")) return false;
        if (parts & kSyncPosition) {
            // A position part means the owner is flying, so the copy is put into flight before the
            // position is taken.
            if (apply) ApplySyncMode(1);
            if (!ReadPositionPart(stream, apply, "DragonSmall::ReadSyncRecord")) return false;
            if (apply) online.ragdollSeen = 0;
        }
        // The zeros stand for parts that are absent, and they pass the range checks below, so one
        // test serves any mix of parts.
        int64_t state = 0, latch = 0, retarget = 0, counter = 0, cooldown = 0;
        float distance = 0.0f;
        if (parts & kSyncAiTiming) {
            state = stream.ReadInt();
            latch = stream.ReadInt();
            retarget = stream.ReadInt();
        }
        if (parts & kSyncAttackTiming) {
            counter = stream.ReadInt();
            cooldown = stream.ReadInt();
            distance = stream.ReadFloat();
        }
        if (parts & kSyncRagdoll) {
            net::MoveStateSync probe = online.ragdoll;
            if (!(apply ? online.ragdoll : probe).ReceiveState(stream)) return false;
        }
        // The route state comes last: checked here, taken below.
        if ((parts & kSyncRoute) && !apply) SkipAiRouteState(stream);
        if (stream.IsFailed() || latch < 0 || latch > 1 || !FitsInt(retarget) || !FitsByte(counter) ||
            !FitsInt(cooldown) || !std::isfinite(distance)) {
            tpk::DebugPrint("DragonSmall::ReadSyncRecord( broken record )\n");
            return false;
        }
        if (!apply) continue;
        if (parts & kSyncAiTiming) {
            seed2 = static_cast<uint64_t>(state);
            wanderAhead = static_cast<uint8_t>(latch);
            retargetTimer = static_cast<int32_t>(retarget);
        }
        if (parts & kSyncAttackTiming) {
            fireDistance = distance;
            // The cooldown counts only if both sides have made the same number of attacks. With
            // the owner at 5 and the copy at 4, the copy still has its fifth attack to make, and
            // the owner's new cooldown would hold it back. The fire distance is taken either way.
            if (static_cast<uint8_t>(counter) == online.attackCounter) attackCooldown = static_cast<int32_t>(cooldown);
        }
        // A copy never keeps a route it did not have before the record.
        if (parts & kSyncRoute) {
            const bool had = GetRouteExplorer().Get() != nullptr;
            // The route is read even when it will be dropped, so that the stream ends up behind
            // it.
            ReadAiRouteState(stream);
            if (!had) ReleaseRouteExplorer();
        }
    }
    return true;
}

bool DragonSmall::Deserialize(tpk::SerialStream& stream) {
    return ReadDueRecord(stream, kSyncParts, "DragonSmall::Deserialize");
}

// ---- Events ----

void DragonSmall::WriteHuntTiming(tpk::SerialStream& stream) {
    // ReadHuntTiming reads these five values in the same order. They bring a copy's attack count,
    // generator and wander latch level with the owner's at the moment a hunt starts.
    stream.WriteInt8(static_cast<int8_t>(online.attackCounter));
    stream.WriteInt(attackCooldown);
    WriteAiState(stream, seed2);
    stream.WriteInt8(static_cast<int8_t>(wanderAhead));
    stream.WriteInt(retargetTimer);
}

// All five values are read and checked before the first is stored, so a broken note leaves the
// AI's timing as it was.
bool DragonSmall::ReadHuntTiming(tpk::SerialStream& stream) {
    const int64_t counter = stream.ReadInt();
    const int64_t cooldown = stream.ReadInt();
    const int64_t state = stream.ReadInt();
    const int64_t latch = stream.ReadInt();
    const int64_t retarget = stream.ReadInt();
    if (stream.IsFailed() || !FitsByte(counter) || !FitsInt(cooldown) || latch < 0 || latch > 1 ||
        !FitsInt(retarget)) {
        tpk::DebugPrint("DragonSmall::ReceiveEvent( broken AI action )\n");
        return false;
    }
    online.attackCounter = static_cast<uint8_t>(counter);
    attackCooldown = static_cast<int32_t>(cooldown);
    seed2 = static_cast<uint64_t>(state);
    wanderAhead = static_cast<uint8_t>(latch);
    retargetTimer = static_cast<int32_t>(retarget);
    return true;
}

// Takes over a tumble: an optional velocity, then the pushes. Both are read in full before the
// dragon is touched, so a broken note starts no tumble.
bool DragonSmall::ReceiveDown(tpk::SerialStream& stream) {
    const int64_t hasVelocity = stream.ReadInt();
    Vector velocity{0.0f, 0.0f, 0.0f, 0.0f};
    if (hasVelocity == 1) stream.ReadVector3(velocity);
    if (stream.IsFailed() || hasVelocity < 0 || hasVelocity > 1 || !insectnet::Finite(velocity)) {
        tpk::DebugPrint("DragonSmall::ReceiveEvent( broken down note )\n");
        return false;
    }
    if (!online.incoming.Read(stream, GetPosition())) {
        // Pushes read before the failure are thrown out, or a later replay could find them still
        // in the list.
        online.incoming.Clear();
        return false;
    }
    velocity.w = 0.0f;
    if (hasVelocity) {
        // With a ragdoll the velocity goes to its bodies. Without one it is given to the dragon's
        // body, and just while that body is moved by hand or clinging.
        if (ragdollStarted) Ragdoll().SetBodiesVelocity(velocity);
        else if (Cling().manualMotion == 1 || Cling().clinging) SetBodyVelocity(velocity);
    }
    DamageInfo none;
    // The down action is entered before the pushes are replayed, and the speed limit comes last so
    // that it covers the velocity and the pushes together.
    motion.ChangeAction(&DragonSmall::ActionDown, &none);
    insectnet::ReplayImpulses(*this, online.incoming);
    online.incoming.Clear();
    LimitRagdollSpeeds();
    return true;
}

// Applies one note from another peer. The flinch and down cases leave the switch by break and
// share the reaction code at the end; the other cases return.
void DragonSmall::ReceiveEvent(tpk::SerialStream& stream) {
    const uint64_t start = stream.Cursor();
    int64_t code = 0;
    if (!ReadNoteCode(stream, kAttackNote, kRouteEndNote, code, "DragonSmall::ReceiveEvent")) return;
    // A dead dragon still lets go; the AI's notes are the owner's own to give.
    const bool aiNote = code == kAttackNote || code == kAiActionNote || code == kWanderNote || code == kDropNote ||
                        code == kStateNote;
    if ((durability <= 0.0f && code != kReleaseNote) || (!IsRemoteCopy() && aiNote)) {
        // A refused note is put back: the cursor returns to where the code began.
        stream.Seek(start);
        return;
    }
    switch (code) {
        case kAttackNote: {
            const int64_t counter = stream.ReadInt();
            const float distance = stream.ReadFloat();
            const int64_t state = stream.ReadInt();
            if (stream.IsFailed() || !FitsByte(counter) || !std::isfinite(distance)) {
                tpk::DebugPrint("DragonSmall::ReceiveEvent( broken attack )\n");
                return;
            }
            // Equal counters mean the copy has already made this attack on its own, so no second
            // one is due and just the distance and the cooldown are corrected. A draw of 0.5 gives
            // 165 times cooldownFactor.
            if (static_cast<uint8_t>(counter) == online.attackCounter) {
                online.pendingAttack = 0;
                fireDistance = distance;
                // The owner's draw from its state, the copy's own generator untouched.
                uint64_t drawn = static_cast<uint64_t>(state);
                const float unit = tpk::mt::RandomUnitOf(tpk::mt::RandomStep(drawn));
                attackCooldown = static_cast<int32_t>((unit * 150.0f + 90.0f) * cooldownFactor);
                return;
            }
            // Sets up the attack for the copy's next IsReadyToAttack. With note 8 and a copy at 6,
            // the counter becomes 7 and the cooldown 0; once a living target is ahead, or a
            // soldier is held, that call counts to 8, loads the owner's state and draws the
            // cooldown from it. A note of 0 is stored as 255 by the cast.
            online.attackCounter = static_cast<uint8_t>(counter - 1);
            online.pendingAiState = static_cast<uint64_t>(state);
            online.pendingAttack = 1;
            attackCooldown = 0;
            return;
        }
        case kAiActionNote: {
            const int64_t index = stream.ReadInt();
            // AiIndexOf gives -1 for an action outside the table; such a note is turned away here
            // before the index is used.
            if (stream.IsFailed() || index < 0 || index >= kAiActionCount) {
                tpk::DebugPrint("DragonSmall::ReceiveEvent( AI action %lld outside the actions )\n",
                                static_cast<long long>(index));
                return;
            }
            if (index == kSmallAiHunt) {
                if (!ReadHuntTiming(stream)) return;
                groundTimer = 0;
                // The timing just read already includes the owner's latest attack, so one still
                // waiting would be made twice.
                online.pendingAttack = 0;
            } else if (index == kSmallAiGroundHunt) {
                const int64_t timer = stream.ReadInt();
                if (stream.IsFailed() || !FitsInt(timer)) {
                    tpk::DebugPrint("DragonSmall::ReceiveEvent( broken AI action )\n");
                    return;
                }
                if (!ReadHuntTiming(stream)) return;
                // The timer is stored only once the timing behind it has been read as well, so a
                // note cut short does not set half a ground hunt.
                groundTimer = static_cast<int32_t>(timer);
                ApplySyncMode(0);
                online.pendingAttack = 0;
            } else if (insectnet::HeldObject(capture)) {
                // The jaws decide while a soldier is held.
                return;
            }
            // The two hunts get here even while a soldier is held; their own steps then move on to
            // AiCarry or AiHoldPrey.
            aiAgent.ChangeAction(static_cast<uint32_t>(index));
            return;
        }
        case kWanderNote: {
            const int64_t timer = stream.ReadInt();
            Vector subTarget;
            stream.ReadVector3(subTarget);
            if (stream.IsFailed() || !FitsInt(timer) || !insectnet::Finite(subTarget)) {
                tpk::DebugPrint("DragonSmall::ReceiveEvent( broken wander )\n");
                return;
            }
            // The parts are not named in the note: this set must match the one in SendWanderNote.
            // The position part also puts a walking copy into the air. The sub-target is stored
            // afterwards, so a broken record leaves the old one.
            if (!ReadSyncRecord(stream, kSyncAttitude | kSyncPosition | kSyncAiTiming)) return;
            subTargetTimer = static_cast<int32_t>(timer);
            wanderSubTarget = {subTarget.x, subTarget.y, subTarget.z, 1.0f};
            subTargetAhead = 0;
            return;
        }
        case kCaptureNote: {
            const int64_t state = stream.ReadInt();
            if (stream.IsFailed()) {
                tpk::DebugPrint("DragonSmall::ReceiveEvent( broken capture )\n");
                return;
            }
            // The generator state is set before the capture is read, so whatever the capture draws
            // from seed1 starts from the sender's state.
            seed1 = static_cast<uint64_t>(state);
            capture.Deserialize(stream);
            return;
        }
        case kReleaseNote:
            // A second release finds nothing held and does nothing.
            if (IsHolding()) capture.Release(1);
            return;
        case kFlinchNote:
            // A ragdoll is not interrupted by a flinch, but the sound and the stagger meter below
            // still follow.
            if (!ragdollStarted) {
                DamageInfo none;
                motion.ChangeAction(&DragonSmall::ActionFlinch, &none);
            }
            break;
        case kDownNote:
            if (!ReceiveDown(stream)) return;
            break;
        case kHitNote:
            insectnet::ReadHits(stream, *this, sync.hitRange,
                                [this](const Vector& point, const Vector& direction, float amount) {
                                    SpawnHitBlood(point, direction, amount);
                                });
            return;
        case kDropNote:
            if (IsHolding())
                aiAgent.ChangeAction(online.flightState ? &DragonSmall::AiDropPrey : &DragonSmall::AiThrowPrey);
            return;
        case kStateNote: {
            const int32_t parts = ReadSyncFlags(stream, kSyncParts, "DragonSmall::ReceiveEvent");
            // A negative result means the part flags could not be used, and the record behind them
            // is left unread.
            if (parts >= 0) ReadSyncRecord(stream, parts);
            return;
        }
        case kRouteEndNote:
            // Cleared before the route is released, so that AiRoute, when it ends, finds no end
            // note to send.
            online.routeNote = 0;
            ReleaseRouteExplorer();
            return;
        default: return;
    }
    // A flinch or a tumble the owner reacted with: the same sound, the meter full again.
    PlayDamageSoundPaced(Se(kSeReaction));
    staggerMeter = staggerFull;
    // A flinch of this peer's own that has not been sent yet is dropped, since this note covers
    // it. A waiting tumble stays and goes out on the next OnlinePreStep.
    if (online.reaction == kReactionFlinch) online.reaction = kReactionNone;
}

// While a soldier is held, the answer follows whoever owns the soldier, not the dragon: 2 if he
// belongs to this machine, 1 if he is another peer's.
int32_t DragonSmall::Authority() const {
    if (const GameObjectBase* held = insectnet::HeldObject(capture)) return held->IsRemoteCopy() ? 1 : 2;
    return GameObjectBase::Authority();
}

// ---- Sending ----

void DragonSmall::SendAttackNote() {
    if (!IsOnlineMode() || IsRemoteCopy()) return;
    tpk::SerialStream stream;
    stream.WriteInt(kAttackNote);
    stream.WriteInt8(static_cast<int8_t>(online.attackCounter));
    stream.WriteFloat(fireDistance);
    WriteAiState(stream, seed2);
    SendEvent(stream, true);
}

void DragonSmall::SendAiActionNote(int32_t index) {
    if (!IsOnlineMode() || IsRemoteCopy()) return;
    tpk::SerialStream stream;
    stream.WriteInt(kAiActionNote);
    stream.WriteInt8(static_cast<int8_t>(index));
    // The ground timer is written as it stands now, so DecideAfterLanding sets it before sending.
    // It goes ahead of the timing, as the receiver expects.
    if (index == kSmallAiGroundHunt) stream.WriteInt(groundTimer);
    if (index == kSmallAiHunt || index == kSmallAiGroundHunt) WriteHuntTiming(stream);
    SendEvent(stream, index != kSmallAiHunt && index != kSmallAiGroundHunt);
}

void DragonSmall::SendWanderNote() {
    if (!IsOnlineMode() || IsRemoteCopy()) return;
    tpk::SerialStream stream;
    stream.WriteInt(kWanderNote);
    stream.WriteInt(subTargetTimer);
    stream.WriteVector3Half(wanderSubTarget);
    WriteSyncRecord(stream, kSyncAttitude | kSyncPosition | kSyncAiTiming);
    SendEvent(stream, false);
}

void DragonSmall::SendDropNote() {
    if (IsOnlineMode() && !IsRemoteCopy()) SendCodeNote(kDropNote, true);
}

// There is no owner test here: a copy may report a capture too, as OnCaptureEvent decides through
// CaptureNoteFor.
void DragonSmall::SendCaptureNote() {
    if (!IsOnlineMode()) return;
    tpk::SerialStream stream;
    stream.WriteInt(kCaptureNote);
    WriteAiState(stream, seed1);
    // A soldier without a key cannot be named to the peers.
    if (!capture.Serialize(stream)) return;
    SendEvent(stream, false);
}

// With the flag false a copy sends the release as well, which is how OnCaptureEvent calls it; with
// it true just the owner speaks.
void DragonSmall::SendReleaseNote(bool skipWhenRemote) {
    if (IsOnlineMode() && !(skipWhenRemote && IsRemoteCopy())) SendCodeNote(kReleaseNote, false);
}

void DragonSmall::SendReactionNote() {
    if (!IsOnlineMode() || online.reaction == kReactionNone) return;
    tpk::SerialStream stream;
    if (online.reaction == kReactionFlinch) {
        stream.WriteInt(kFlinchNote);
    } else {
        stream.WriteInt(kDownNote);
        // The flag tells ReceiveDown whether a velocity follows; the pushes come after it in
        // either case.
        stream.WriteInt8(static_cast<int8_t>(online.reactionVelocitySet));
        if (online.reactionVelocitySet) stream.WriteVector3Half(online.reactionVelocity);
        online.outgoing.Write(stream);
    }
    SendEvent(stream, false);
}

void DragonSmall::SendHitNote() {
    if (!IsOnlineMode()) return;
    tpk::SerialStream stream;
    stream.WriteInt(kHitNote);
    insectnet::WriteHits(stream, sync.hits, sync.hitRange);
    SendEvent(stream, true);
}

void DragonSmall::SendRouteEndNote() {
    // A copy's route ending is no news to the owner, whose route it would end.
    if (IsOnlineMode() && !IsRemoteCopy()) SendCodeNote(kRouteEndNote, false);
}

void DragonSmall::SendStateNote(int32_t code) {
    // The landing decision can ask for a state note, and until InitOnlineSync has finished there
    // is no sync state to send.
    if (!IsOnlineMode() || IsRemoteCopy() || !online.ready) return;
    tpk::SerialStream stream;
    stream.WriteInt(kStateNote);
    // The part bits travel in one byte, so a part flag beyond the eighth bit would be lost.
    stream.WriteInt8(static_cast<int8_t>(code));
    WriteSyncRecord(stream, code);
    SendEvent(stream, true);
}

void DragonSmall::OnCaptureEvent(PhantomProbe* probe, int32_t event, int32_t, uint64_t userData) {
    auto* dragon = reinterpret_cast<DragonSmall*>(userData);
    if (!dragon) return;
    // The counts go up offline too, and for events that lead to no note.
    if (event == PhantomProbe::kEventCaptured) ++dragon->captures;
    if (event == PhantomProbe::kEventReleased) ++dragon->releases;
    // A copy that could not find the owner's captive leaves it at that: a
    // release would make the owner drop a soldier over a lookup miss here.
    if (!probe || !IsOnlineMode() || event == PhantomProbe::kEventStateOnly) return;
    switch (insectnet::CaptureNoteFor(*dragon, *probe, event)) {
        case insectnet::CaptureNote::kCapture: dragon->SendCaptureNote(); break;
        case insectnet::CaptureNote::kRelease: dragon->SendReleaseNote(false); break;
        case insectnet::CaptureNote::kNone: break;
    }
}

// ---- Sync modes and the online steps ----

void DragonSmall::ApplySyncMode(int32_t flying) {
    // Brings the dragon into the wanted mode and picks the sync that goes with it. Calling it
    // again in the same mode starts no action and does not restart an active walker, so
    // OnlinePreStep can call it on each of a copy's steps.
    online.flightState = flying;
    if ((flying != 0) != IsFlying()) {
        // The ragdoll is woken before the take-off or landing is asked for, so that action is the
        // last one requested.
        if (ragdollStarted) motion.ChangeAction(&DragonSmall::ActionWakeUp);
        if (flying) {
            if (!motion.IsRunning(&DragonSmall::ActionTakeOff)) motion.ChangeAction(&DragonSmall::ActionTakeOff);
        } else {
            motion.ChangeAction(&DragonSmall::ActionLanding);
            // A take-off request still in the input would undo the landing.
            input.commands[0] = 0;
        }
    }
    // No time on foot is left once in the air: AiGroundHunt gives up when the timer is below 1.
    if ((GetAppliedFlags() & UpdateFlags::AiUpdate) && flying) groundTimer = 0;
    const bool usable = durability > 0.0f && !ragdollStarted && !motion.IsRunning(&DragonSmall::ActionCapture);
    const bool owner = !IsRemoteCopy();
    net::WalkCharacterSyncControl& walker = sync.walker;
    if (flying) {
        if (usable) {
            sync.flightActive = 1;
        } else {
            // A dragon that cannot steer, being dead, in its ragdoll or in the capture action,
            // stops following the flight, and its old steering goal counts as reached so that it
            // is not chased later.
            sync.flightActive = 0;
            sync.steering.arrived = 1;
            sync.attitudeStale = 1;
        }
        walker.Commit(owner);
        return;
    }
    if (!usable) {
        walker.Commit(owner);
    } else if (!walker.active) {
        const Vector foot = insectnet::FootOf(*this);
        // The owner starts the walker as the source of the walk, a copy as its follower, both from
        // the present foot point.
        if (owner) walker.Activate(foot, Cling().orientation);
        else walker.Follow(foot, Cling().orientation);
    }
    sync.flightActive = 0;
}

// The online work before a step: first the waiting reaction and hits are sent, then the movement
// sync is set for owner or copy, and last the ragdoll is tracked. A dead dragon does none of it.
void DragonSmall::OnlinePreStep() {
    if (durability <= 0.0f) return;
    if (online.reaction != kReactionNone) {
        SendReactionNote();
        // Cleared once sent, or the same tumble would go out again on the next step.
        online.reaction = kReactionNone;
        online.reactionVelocitySet = 0;
        online.reactionVelocity = {0.0f, 0.0f, 0.0f, 1.0f};
        online.outgoing.Clear();
    }
    if (HitNoteDue()) {
        SendHitNote();
        sync.hits.Clear();
    }
    remoteExtraVelocity = {0.0f, 0.0f, 0.0f, 0.0f};
    remoteOverride = 0;
    const bool flying = IsFlying();
    if (flying) sync.wasFlying = 1;
    const bool underAi = (GetAppliedFlags() & UpdateFlags::AiUpdate) != 0;
    if (!IsRemoteCopy()) {
        online.flightState = flying ? 1 : 0;
        // An attack noted while this machine held a copy must not fire once it is the owner.
        online.pendingAttack = 0;
        sync.attitudeStale = 1;
        sync.steering.arrived = 1;
        insectnet::ShowOwnMotion(*this);
        if (!flying) sync.wasFlying = 0;
        online.ragdollSeen = 0;
    } else {
        // Tested before it is set, so the blanking starts one step after the ragdoll is first
        // seen. It then lasts, even past the ragdoll's end, until a walker or position part
        // arrives or this machine becomes the owner.
        if (online.ragdollSeen) {
            input.Clear();
        }
        if (ragdollStarted) online.ragdollSeen = 1;
        // The copy's own state is passed in, so no take-off or landing starts here; the call just
        // keeps the matching sync running.
        ApplySyncMode(flying ? 1 : 0);
        if (flying) {
            FollowFlight(underAi ? flySpeed * 0.5f : kCatchUpWithoutAi);
        } else {
            float step = moveSpeed * moveSpeedScale;
            // Under the AI the step is scaled by the walk speed: at 30 it is halved, at 60 it
            // stays whole.
            if (underAi) step *= walkSpeed / 60.0f;
            FollowGround(step, tpk::mt::Vec3Length(flightVelocity) / 60.0f);
        }
    }
    // The ragdoll: the owner learns when its copies need a fresh state; a
    // copy is kept on the owner's predicted path.
    const net::MoveStateSync::State state = RagdollState();
    if (!IsRemoteCopy()) {
        if (online.ragdoll.TrackPosition(state)) online.backOff.Restart();
    } else {
        net::MoveStateSync::Output out;
        online.ragdoll.TrackRelative(state, out);
        // The correction is used only on a running ragdoll and only if it is finite, so a bad
        // prediction does not reach the bodies.
        if (out.apply && ragdollStarted && insectnet::Finite(out.velocity)) Ragdoll().SetBodiesVelocity(out.velocity);
    }
    online.ragdollVelocity = state.velocity;
}

void DragonSmall::OnlinePostStep() {
    if (IsRemoteCopy()) return;
    const bool able = durability > 0.0f && !ragdollStarted;
    // The first condition is for walking: on the ground and not in the capture action. The second
    // asks just for a living dragon without a ragdoll, so it holds in the air too.
    OwnerPostStep(able && IsOnGround() && !motion.IsRunning(&DragonSmall::ActionCapture), able);
}
