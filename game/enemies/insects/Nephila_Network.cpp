// The large spider across the peers. Copies run the same behaviour as the
// owner: the periodic record carries the walker state, the coarse wander
// timers, the shared seed with the seed of the last re-roll and the AI
// generator, and the home point of a spider without a web; the attack event
// starts a copy's attack with the owner's generator. A volley is replayed
// from its seed and the serial of its first string, so every peer makes the
// same strings under the same network ids; the damage note tells which
// volley a cut belongs to, so that a late note never cuts a newer volley.
#include <algorithm>
#include <cmath>

#include "base/data/SerialStream.h"
#include "base/math/Random.h"
#include "base/math/Rotation.h"
#include "base/text/DebugPrint.h"
#include "framework/scene/System.h"
#include "game/enemies/insects/InsectNetSync.h"
#include "game/enemies/insects/Nephila.h"
#include "game/enemies/insects/SpiderNet.h"
#include "game/objects/GameDataLink.h"

using tpk::mt::Quaternion;
using tpk::mt::Vector;

namespace {

// The stream hands back 64-bit values; one outside this range would be cut to a different number
// by the casts to int32_t.
bool NephilaInt32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

}  // namespace

// Resets the whole sync state, serials and pending notes included. The cling position, orientation
// and radius must already be set, because the walker's starting point is taken from Origin.
void Nephila::InitWalkSync() {
    sync = {};
    // Hit points are packed against the box's reach, twice its height.
    tpm::ModelGpuData& nodes = model.Nodes();
    nodes.UpdateBounds();
    float sum = 0.0f;
    for (int r = 0; r < 3; ++r) {
        // The weight sits under the square root, so 4 doubles the row. Rows of length 1, 2 and 3
        // give the root of 1 + 16 + 9, about 5.1.
        const float weight = r == 1 ? 4.0f : 1.0f;
        for (int k = 0; k < 3; ++k) sum += weight * nodes.box.m[r][k] * nodes.box.m[r][k];
    }
    const float reach = std::sqrt(sum);
    sync.distanceScale = std::isfinite(reach) && reach > 0.001f ? reach : 1.0f;
    if (xgs::game::System* system = xgs::game::System::GetInstance())
        sync.serializeCounter = system->GetStepCounter();
    // The shared seed starts from the spider's own generator, which then moves on a step so that
    // the two do not yield the same draws.
    sync.aiSeed = seed2;
    tpk::mt::RandomStep(seed2);
    net::WalkCharacterSyncControl& walker = sync.walker;
    walker.options = kWalkerOptions;
    walker.sendPosition = Origin();
    walker.sendRotation = walker.lastRotation = cling.orientation;
}

// The foot point: the cling position moved down by the radius along the smoothed up axis. At
// height 5 with radius 2 and an upright spider it lies at height 3.
Vector Nephila::Origin() const {
    const Vector up = insectnet::UpOf(cling.smoothOrientation);
    return {cling.position.x - up.x * cling.radius, cling.position.y - up.y * cling.radius,
            cling.position.z - up.z * cling.radius, 1.0f};
}

// A copy shows the motion worked out from the owner's velocity while there is one, and otherwise
// its own behaviour's input, as the owner does.
const Vector& Nephila::ShownMove() const {
    return IsRemoteCopy() && sync.receivedMoveValid ? sync.receivedMove : input.move;
}

// ---- The periodic record ----

bool Nephila::Serialize(tpk::SerialStream& stream) {
    // Counted without overflow: the count wraps.
    const uint32_t n = static_cast<uint32_t>(sync.serializeCounter) + 1u;
    sync.serializeCounter = static_cast<int32_t>(n);
    // The counter has already advanced here, so it runs on copies and dead spiders too, though
    // they write nothing.
    if (IsRemoteCopy() || durability <= 0.0f) return false;
    uint32_t flags = 0;
    net::WalkCharacterSyncControl& walker = sync.walker;
    if ((walker.sendFlags & net::WalkCharacterSyncControl::kSnap) &&
        (walker.sendFlags & net::WalkCharacterSyncControl::kChanged)) {
        // A changed snap goes out at once instead of waiting for the interval. The pending mark
        // then makes the next regular walker slot skip its turn.
        sync.walkerPending = 1;
        flags |= kSyncWalker;
    }
    if (n % static_cast<uint32_t>(kWalkerInterval) == 0) {
        if (!sync.walkerPending && walker.active) flags |= kSyncWalker;
        sync.walkerPending = 0;
    }
    if (GetAppliedFlags() & UpdateFlags::AiUpdate) {
        const bool aiState = n % static_cast<uint32_t>(kAiStateInterval) == 0;
        // When both intervals fall on the same step the coarse timers win and the full AI state is
        // left out; the home point can still go along.
        if (n % static_cast<uint32_t>(kTimerInterval) == 0) flags |= kSyncTimers;
        else if (aiState) flags |= kSyncAiState;
        if (aiState && !GetWeb()) flags |= kSyncHome;
    }
    if (flags == 0) return false;
    // Each write stands left of the &&, so it runs even after an earlier one failed. Deserialize
    // reads the parts in this same order, and the two must change together.
    bool ok = stream.WriteInt(static_cast<int32_t>(flags));
    if (flags & kSyncWalker) ok = walker.Serialize(stream) && ok;
    if (flags & kSyncAiState) {
        ok = stream.WriteInt64(static_cast<int64_t>(sync.aiSeed)) && ok;
        // SteerAi lets these countdowns run below zero, where they all mean expired, so they are
        // sent as 0.
        ok = stream.WriteInt(std::max(walkCountdown, 0)) && ok;
        ok = stream.WriteInt(std::max(turnCountdown, 0)) && ok;
        ok = stream.WriteInt(std::max(rerollCountdown, 0)) && ok;
        ok = stream.WriteInt64(static_cast<int64_t>(sync.rerollSeed)) && ok;
        ok = stream.WriteInt(attackCountdown) && ok;
        ok = stream.WriteInt64(static_cast<int64_t>(seed2)) && ok;
    }
    if (flags & kSyncHome) ok = stream.WriteVector3Half(home) && ok;
    // Two classes share one number: the turn timer in bits 0 and 1, the walk timer in bits 2 and
    // 3. Turn class 1 with walk class 2 gives 1 + 8 = 9.
    if (flags & kSyncTimers)
        ok = stream.WriteInt(insectnet::TimerClass(turnCountdown) | insectnet::TimerClass(walkCountdown) << 2) && ok;
    return ok;
}

bool Nephila::Deserialize(tpk::SerialStream& stream) {
    const int64_t flags = stream.ReadInt();
    if (stream.IsFailed() || flags < 0 || flags > 15) {
        tpk::DebugPrint("Nephila::Deserialize( broken flags )\n");
        return false;
    }
    // An owner or a dead spider still reads the whole record, so that the stream ends up behind
    // it, but throws the values away.
    const bool applies = IsRemoteCopy() && durability > 0.0f;
    if (flags & kSyncWalker) {
        net::WalkCharacterSyncControl ignored;
        if (!(applies ? sync.walker : ignored).Deserialize(stream)) {
            tpk::DebugPrint("Nephila::Deserialize( broken walker state )\n");
            return false;
        }
    }
    // These values are read into locals and checked together before any is applied, so a broken
    // record leaves the timers, generators and home alone. The walker has by then already taken
    // its part.
    int64_t shared = 0, walk = 0, turn = 0, reroll = 0, rerollSeed = 0, attack = 0, generator = 0, timers = 0;
    if (flags & kSyncAiState) {
        shared = stream.ReadInt();
        walk = stream.ReadInt();
        turn = stream.ReadInt();
        reroll = stream.ReadInt();
        rerollSeed = stream.ReadInt();
        attack = stream.ReadInt();
        generator = stream.ReadInt();
    }
    Vector homePoint = home;
    if (flags & kSyncHome) stream.ReadVector3(homePoint);
    if (flags & kSyncTimers) timers = stream.ReadInt();
    if (stream.IsFailed() || !NephilaInt32(walk) || !NephilaInt32(turn) || !NephilaInt32(reroll) ||
        !NephilaInt32(attack) || timers < 0 || timers > 15 || !insectnet::Finite(homePoint)) {
        tpk::DebugPrint("Nephila::Deserialize( broken record )\n");
        return false;
    }
    if (!applies) return true;
    if (flags & kSyncAiState) {
        // The owner's last re-roll again, then its timers and generators as they stand.
        sync.aiSeed = static_cast<uint64_t>(rerollSeed);
        RerollWander();
        walkCountdown = static_cast<int32_t>(walk);
        turnCountdown = static_cast<int32_t>(turn);
        rerollCountdown = static_cast<int32_t>(reroll);
        sync.aiSeed = static_cast<uint64_t>(shared);
        sync.rerollSeed = static_cast<uint64_t>(rerollSeed);
        attackCountdown = static_cast<int32_t>(attack);
        seed2 = static_cast<uint64_t>(generator);
    }
    if (flags & kSyncHome) home = {homePoint.x, homePoint.y, homePoint.z, 1.0f};
    if (flags & kSyncTimers) {
        // Undoes the packing in Serialize: 9 gives 9 & 3 = 1 for the turn timer and 9 >> 2 = 2 for
        // the walk timer.
        insectnet::ApplyTimerClass(static_cast<int32_t>(timers & 3), turnCountdown);
        insectnet::ApplyTimerClass(static_cast<int32_t>(timers >> 2 & 3), walkCountdown);
    }
    return true;
}

// ---- Events ----

void Nephila::ReceiveEvent(tpk::SerialStream& stream) {
    const uint64_t start = stream.Cursor();
    const int64_t kind = stream.ReadInt();
    if (stream.IsFailed()) {
        tpk::DebugPrint("Nephila::ReceiveEvent( broken event )\n");
        return;
    }
    if (kind < kVolleyEvent || kind > kHitsEvent) {
        // The kind belongs to the base class, which reads it again for itself, so the cursor goes
        // back to the start of the event.
        stream.Seek(start);
        GameObjectBase::ReceiveEvent(stream);
        return;
    }
    if (durability <= 0.0f) return;
    // Volleys, attacks and damage notes are the owner's own to give.
    if (!IsRemoteCopy() && kind != kHitsEvent) return;
    switch (kind) {
        case kVolleyEvent: {
            const int64_t volleySeed = stream.ReadInt();
            const int64_t serial = stream.ReadInt();
            // FireVolley draws its seed from 0 to 0x7FFFFFFF, so anything outside that did not
            // come from a volley.
            if (stream.IsFailed() || volleySeed < 0 || volleySeed > 0x7FFFFFFF || !NephilaInt32(serial)) {
                tpk::DebugPrint("Nephila::ReceiveEvent( broken volley )\n");
                return;
            }
            // Both serials must be set before the launch: stringSerial numbers the strings and
            // moves on with them, while volleySerial stays put to be compared with later damage
            // notes.
            sync.stringSerial = sync.volleySerial = static_cast<int32_t>(serial);
            LaunchStrings(static_cast<uint32_t>(volleySeed));
            return;
        }
        case kAttackEvent: {
            const int64_t generator = stream.ReadInt();
            if (stream.IsFailed()) {
                tpk::DebugPrint("Nephila::ReceiveEvent( broken attack )\n");
                return;
            }
            seed2 = static_cast<uint64_t>(generator);
            // The same draw as in DecideAttack, from the same generator state, so the copy arrives
            // at the owner's next interval and seed2.
            attackCountdown = kAttackIntervalLow + tpk::mt::RandomInt(seed2, 0, kAttackIntervalHigh - kAttackIntervalLow);
            input.commands[0] = 1;
            return;
        }
        case kDamageEvent: {
            Vector push{0.0f, 0.0f, 0.0f, 0.0f};
            stream.ReadDirection(push, kKnockBackPackScale);
            const float taken = stream.ReadFloat();
            const int64_t released = stream.ReadInt();
            // The serial is in the stream only when the strings were cut, just as SendDamageEvent
            // writes it.
            const int64_t serial = released ? stream.ReadInt() : 0;
            if (stream.IsFailed() || !insectnet::Finite(push) || !std::isfinite(taken) || released < 0 ||
                released > 1 || !NephilaInt32(serial)) {
                tpk::DebugPrint("Nephila::ReceiveEvent( broken damage note )\n");
                return;
            }
            ChangeAction(&Nephila::ActionDamage);
            knockBack = {push.x, push.y, push.z, 0.0f};
            // Damage alone stops at kLeastStringDurability, so a copy does not cut the strings by
            // its own sum; the released mark does that. Strings already at 0 stay there.
            if (fire.durability > 0.0f) fire.durability = std::max(fire.durability - taken, kLeastStringDurability);
            // A cut of an older volley leaves the newer strings alone.
            if (released && serial == sync.volleySerial) {
                ReleaseStrings();
                fire.durability = 0.0f;
            }
            return;
        }
        case kHitsEvent:
            insectnet::ReadHits(stream, *this, sync.distanceScale,
                                [this](const Vector& point, const Vector& normal, float damage) {
                                    SpawnHitEffect(point, normal, damage);
                                });
            return;
        default: return;
    }
}

void Nephila::SendVolleyEvent(uint32_t volleySeed, int32_t serial) {
    if (IsRemoteCopy()) return;
    tpk::SerialStream stream;
    stream.WriteInt(kVolleyEvent);
    stream.WriteInt64(static_cast<int64_t>(volleySeed));
    stream.WriteInt(serial);
    SendEvent(stream, false);
}

void Nephila::SendAttackEvent() {
    tpk::SerialStream stream;
    stream.WriteInt(kAttackEvent);
    stream.WriteInt64(static_cast<int64_t>(seed2));
    SendEvent(stream, false);
}

// The order, the pack scale and the optional serial at the end have to match the kDamageEvent case
// in ReceiveEvent.
void Nephila::SendDamageEvent() {
    const DamageNote& note = sync.damage;
    tpk::SerialStream stream;
    stream.WriteInt(kDamageEvent);
    stream.WriteDirection(note.knockBack, kKnockBackPackScale);
    stream.WriteFloat(note.stringDamage);
    stream.WriteInt8(static_cast<int8_t>(note.released));
    if (note.released) stream.WriteInt(note.volleySerial);
    SendEvent(stream, false);
}

void Nephila::SendHitEvent() {
    tpk::SerialStream stream;
    stream.WriteInt(kHitsEvent);
    insectnet::WriteHits(stream, sync.hits, sync.distanceScale);
    SendEvent(stream, true);
}

// Gathers damage until OnlinePreStep sends it. String damage adds up while the latest push
// replaces the one before: hits of 3 and 4 leave 7 with the second push. The cut mark stays set
// until the note is sent.
void Nephila::NoteDamage(const Vector& push, float stringDamage, bool released) {
    DamageNote& note = sync.damage;
    note.knockBack = push;
    note.stringDamage += stringDamage;
    if (released) {
        note.released = 1;
        // The serial is taken at the moment of the cut, so a volley launched before the note goes
        // out does not change which one it names.
        note.volleySerial = sync.volleySerial;
    }
    note.pending = 1;
}

// ---- The online steps ----

void Nephila::OnlinePreStep() {
    if (durability <= 0.0f) return;
    DamageNote& note = sync.damage;
    if (note.pending) {
        // A cut goes at once; other damage after a short wait, gathered.
        const bool due = note.released || (note.countdown > 0 && --note.countdown == 0);
        if (due) {
            SendDamageEvent();
            // Clearing the note also zeroes the damage sum; otherwise the next note would charge
            // the same damage again.
            note = {};
        } else if (note.countdown <= 0) {
            note.countdown = kDamageNoteSteps;
        }
    }
    // Zero means no wait is running. The first gathered hit starts one, and hits that arrive
    // during it leave in the same event.
    if (sync.hitCountdown == 0) {
        if (sync.hits.Count() > 0) sync.hitCountdown = kHitSendSteps;
    } else if (--sync.hitCountdown == 0) {
        SendHitEvent();
        sync.hits.Clear();
    }

    // The override lasts a single step: it is dropped here and set again only if the walker
    // answers with a velocity.
    sync.remoteVelocity = {0.0f, 0.0f, 0.0f, 0.0f};
    sync.remoteOverride = 0;
    if (!IsRemoteCopy()) {
        sync.receivedMove = input.move;
        sync.receivedMoveValid = 0;
        return;
    }
    net::WalkCharacterSyncControl& walker = sync.walker;
    const bool follows = cling.clinging != 0 || onWeb != 0;
    // A copy on a surface or web starts following from where it stands; once it has neither, the
    // following is ended.
    if (follows && !walker.active) walker.Follow(Origin(), cling.orientation);
    else if (!follows) walker.Commit(false);
    walker.moveDirection = (actionFlags & kMoveAllowed) ? input.move : Vector{0.0f, 0.0f, 0.0f, 0.0f};
    // Speed is per second, so dividing by 60 gives the distance for one step, here at the
    // below-target pace. Without AI updates a speed of 1 per second stands in.
    const float step = (GetAppliedFlags() & UpdateFlags::AiUpdate) ? speed * kBelowSpeedFactor / 60.0f : 1.0f / 60.0f;
    net::WalkSyncOutput out;
    walker.Update(out, Origin(), cling.orientation, step, cling.clinging != 0, cling.radius);
    ApplyWalkerAnswer(out);
}

void Nephila::ApplyWalkerAnswer(const net::WalkSyncOutput& out) {
    net::ApplySurfaceAnswer(out, cling);
    const bool velocity = (out.flags & net::WalkSyncOutput::kVelocity) && insectnet::Finite(out.velocity);
    if (velocity) {
        const Vector& v = out.velocity;
        sync.remoteOverride = 1;
        sync.remoteVelocity = {v.x, v.y, v.z, 0.0f};
        // Added to the extra velocity already there, so that other pushes on the spider in this
        // step are kept.
        cling.extraVelocity = {cling.extraVelocity.x + v.x, cling.extraVelocity.y + v.y, cling.extraVelocity.z + v.z,
                               cling.extraVelocity.w};
        // The owner's motion in the spider's own frame, level, for the animation.
        const Quaternion inverse{-cling.orientation.x, -cling.orientation.y, -cling.orientation.z,
                                 cling.orientation.w};
        Vector local{0.0f, 0.0f, 0.0f, 0.0f};
        tpk::mt::QuatRotateVec3(local, {v.x, v.y, v.z, 0.0f}, inverse);
        sync.receivedMove = {local.x, 0.0f, local.z, 1.0f};
        sync.receivedMoveValid = 1;
    } else {
        sync.receivedMove = input.move;
        sync.receivedMoveValid = 0;
    }
    if (out.flags & net::WalkSyncOutput::kRotation) {
        cling.orientation = out.rotation;
        // A rotation that comes with a position is a jump, so the smoothed orientation and up axis
        // jump too. Alone, it changes just the orientation and leaves the smoothed values as they
        // were.
        if (out.flags & net::WalkSyncOutput::kPosition) {
            cling.smoothOrientation = out.rotation;
            cling.smoothUp = insectnet::UpOf(out.rotation);
            cling.smoothUp.w = 1.0f;
        }
    }
    if ((out.flags & net::WalkSyncOutput::kPosition) && insectnet::Finite(out.position)) cling.SetPosition(out.position);
}

// The owner's half, after its movement: it opens the walker when the spider gains a hold and
// closes it on death or loss of hold. The state stored last is what Serialize later sends.
void Nephila::OnlinePostStep() {
    if (IsRemoteCopy()) return;
    const Vector origin = Origin();
    const bool followable = durability > 0.0f && (cling.clinging != 0 || GetWeb() != nullptr);
    net::WalkCharacterSyncControl& walker = sync.walker;
    if (!followable && walker.active) walker.Commit(true);
    else if (followable && !walker.active) walker.Activate(origin, cling.orientation);
    walker.SetLocalState(origin, cling.orientation);
}
