// The giant monster online: the periodic record (position, heading, seed
// and the AI's timers), the events that carry the owner's AI decisions,
// reactions and hits to the copies, and the copies' position follow.
// Everything read from a peer is checked before it is used; a broken or
// out-of-range item drops the whole record or event with a trace line.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "animation_physics/physics/PhysicsCommon.h"
#include "base/data/SerialStream.h"
#include "base/text/DebugPrint.h"
#include "game/enemies/walkers/Monster501.h"

using tpk::mt::Vector;

namespace {

// Only x, y and z are tested. The callers that keep a received vector write w themselves, such as
// the 1 in FollowTo and the 0 in externalVelocity.
bool Finite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The limit is 1048576 in both directions. Negative values have to pass because strafe is signed
// and its sign is kept across the network.
constexpr int32_t kMaxCountdown = 1 << 20;

// Writes out only on success, so a failed read leaves the caller's value as it was.
bool ReadCountdown(tpk::SerialStream& stream, int32_t& out) {
    const int64_t value = stream.ReadInt();
    if (stream.IsFailed() || value < -kMaxCountdown || value > kMaxCountdown) return false;
    out = static_cast<int32_t>(value);
    return true;
}

}  // namespace

// Starts the online state from scratch, which also clears pending reactions, recorded hits and the
// record counter. The follow target is set to the present position so that it holds a real place
// before the first record arrives.
void Monster501::InitOnline() {
    online = Online{};
    online.follow.snapDistance = 100.0f;
    online.follow.gains[0] = {0.3f, 0.1f, 0.3f, 1.0f};
    online.follow.gains[1] = {0.075f, 0.0f, 0.075f, 1.0f};
    online.follow.target = GetPosition();
    networkFlags |= kNetworkSender;
}

// Sends the seed as a 32-bit integer when its signed value fits and as 64 bits otherwise. A seed
// with all 64 bits set is -1 as a signed value, so it takes the short form, and ReadSeed widens -1
// back to the same 64 bits.
bool Monster501::WriteSeed(tpk::SerialStream& stream) const {
    const int64_t value = static_cast<int64_t>(seed1);
    if (value >= -2147483647LL && value <= 2147483646LL) return stream.WriteInt(static_cast<int32_t>(value));
    return stream.WriteInt64(value);
}

// Reads both widths of WriteSeed through the one ReadInt call. The seed argument is set only when
// the read succeeded.
bool Monster501::ReadSeed(tpk::SerialStream& stream, uint64_t& seed) const {
    const int64_t value = stream.ReadInt();
    if (stream.IsFailed()) return false;
    seed = static_cast<uint64_t>(value);
    return true;
}

// Gives the full diagonal of the root node's box. Half extents of 3, 4 and 12 have a half diagonal
// of 13, so the result is 26. A model without nodes, a non-finite length or one of 1 or less gives
// 1, which keeps the scale of the hit points above zero.
float Monster501::HitScale() {
    // Both peers size the hit points by their own model's root box.
    const tpm::ModelGpuData& nodes = model.Nodes();
    if (nodes.nodes.empty()) return 1.0f;
    const float* h = nodes.nodes[0].halfExtents;
    const float length = 2.0f * std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
    return std::isfinite(length) && length > 1.0f ? length : 1.0f;
}

void Monster501::FollowTo(const Vector& position) {
    // A copy's follow starts from where it stands; the received point is
    // its first target.
    if (!online.follow.enabled) online.follow.Enable(GetPosition());
    // While a snap is pending the received point is dropped, and the target already set stays in
    // force.
    if (online.follow.snapPending) return;
    online.follow.target = {position.x, position.y, position.z, 1.0f};
    online.follow.stopped = 0;
    online.follow.received = 1;
}

// ---- The periodic record ----

bool Monster501::Serialize(tpk::SerialStream& stream) {
    // The counter advances on every call, even when nothing is written, because it sets the rhythm
    // of the items below. At 2 the record holds the position, at 6 the position and the packed
    // timer states, at 10 the position and the heading, at 80 position, heading, seed and full
    // timers.
    const int32_t n = ++online.serializeCounter;
    if (IsRemoteCopy() || dead) return false;
    uint8_t bits = 0;
    if (n % 2 == 0) bits |= 1;
    if (n % 5 == 0) bits |= 2;
    if (GetAppliedFlags() & UpdateFlags::AiUpdate) {
        // The full timers take precedence over the packed states. At 240, which both 80 and 6
        // divide, the record carries the exact values and leaves the packed byte out.
        if (n % 80 == 0)
            bits |= 8 | 16;
        else if (n % 6 == 0)
            bits |= 32;
    }
    if (bits == 0) return false;
    // The flags go first because Deserialize needs them to know which items follow. The items must
    // keep the same order on both sides.
    bool ok = stream.WriteInt8(static_cast<int8_t>(bits));
    // The write stands before "&& ok" here and below, so the later items are still written after
    // one has failed, and the failure is kept for the return value.
    if (bits & 1) ok = stream.WriteVector3Half(GetPosition()) && ok;
    if (bits & 2) ok = stream.WriteFloat(targetAngles.y) && ok;
    if (bits & 4) ok = stream.WriteVector3Half(externalVelocity) && ok;
    if (bits & 8) ok = WriteSeed(stream) && ok;
    if (bits & 16) {
        for (int32_t value : {strafe, strafeWait, backOff, backOffWait, attackSelect}) ok = stream.WriteInt(value) && ok;
    }
    // Between two full records the timers go out as coarse states in one byte: two bits each for
    // strafing, backing off and attack selection, and one for the strafe's sign.
    if (bits & 32) {
        const int32_t s = std::abs(strafe);
        // State 0 means the timer runs above 40, 1 that it is at 40 or below but still running, 2
        // that it has ended and its wait is above 40, 3 that the wait is at 40 or below.
        const uint8_t strafeState = s > 40 ? 0 : s != 0 ? 1 : strafeWait > 40 ? 2 : 3;
        const uint8_t backState = backOff > 40 ? 0 : backOff >= 1 ? 1 : backOffWait > 40 ? 2 : 3;
        const uint8_t selectState = attackSelect > 40 ? 0 : attackSelect > 10 ? 1 : attackSelect >= 1 ? 2 : 3;
        // Bits 0-1 hold the strafe state, bit 2 the sign, bits 3-4 the back-off state and bits 5-6
        // the selection state. With strafe -50, backOff 0, backOffWait 30 and attackSelect 5 this
        // is 0 + 4 + 24 + 64 = 92.
        const uint8_t packed = static_cast<uint8_t>(strafeState | (strafe < 0 ? 4 : 0) | (backState << 3) | (selectState << 5));
        ok = stream.WriteInt8(static_cast<int8_t>(packed)) && ok;
    }
    return ok && !stream.IsFailed();
}

bool Monster501::Deserialize(tpk::SerialStream& stream) {
    // An owner or a monster without durability reports success without reading, so its own state
    // is not overwritten.
    if (!IsRemoteCopy() || durability <= 0.0f) return true;
    const int64_t bits = stream.ReadInt();
    if (stream.IsFailed() || bits < 0 || bits > 63) {
        tpk::DebugPrint("Monster501::Deserialize( broken flags )\n");
        return false;
    }
    // Everything is read into locals first and applied after the whole record has passed. A bad
    // item near the end therefore cannot leave the monster with half a record.
    Vector position, push;
    float yaw = targetAngles.y;
    uint64_t seed = seed1;
    int32_t timers[5] = {strafe, strafeWait, backOff, backOffWait, attackSelect};
    int64_t packed = 0;
    bool ok = true;
    if (bits & 1) ok = stream.ReadVector3(position) && Finite(position) && ok;
    if (bits & 2) {
        yaw = stream.ReadFloat();
        ok = std::isfinite(yaw) && ok;
    }
    if (bits & 4) ok = stream.ReadVector3(push) && Finite(push) && ok;
    if (bits & 8) ok = ReadSeed(stream, seed) && ok;
    if (bits & 16)
        for (int32_t& t : timers) ok = ReadCountdown(stream, t) && ok;
    if (bits & 32) {
        packed = stream.ReadInt();
        // Accepts the byte whether it comes back signed or unsigned. The cast to uint8_t below
        // gives the same bits either way.
        ok = packed >= -128 && packed <= 255 && ok;
    }
    if (!ok || stream.IsFailed()) {
        tpk::DebugPrint("Monster501::Deserialize( broken record )\n");
        return false;
    }
    if (bits & 1) FollowTo(position);
    if (bits & 2) targetAngles.y = yaw;
    if (bits & 4) externalVelocity = {push.x, 0.0f, push.z, 0.0f};
    if (bits & 8) seed1 = seed;
    // The order of the timers must match the lists in Serialize and SendApproachEvent.
    if (bits & 16) {
        strafe = timers[0], strafeWait = timers[1], backOff = timers[2], backOffWait = timers[3];
        attackSelect = timers[4];
    }
    if (bits & 32) {
        const uint8_t p = static_cast<uint8_t>(packed);
        // The copy runs its own timers, and the packed states only pull them into the owner's
        // band. State 0 keeps the local value. With a local strafe of 55, state 1 cuts it to 40,
        // while state 2 ends the strafe and raises the wait to at least 40.
        int32_t s = std::abs(strafe);
        switch (p & 3) {
            case 1: s = std::min(s, 40); break;
            case 2: s = 0, strafeWait = std::max(strafeWait, 40); break;
            case 3: s = 0, strafeWait = std::min(strafeWait, 40); break;
            default: break;
        }
        // The magnitude was corrected without its sign, and the owner's sign is put back here, so
        // a strafe the other way turns round.
        strafe = (p & 4) ? -s : s;
        switch ((p >> 3) & 3) {
            case 1: backOff = std::min(backOff, 40); break;
            case 2: backOff = 0, backOffWait = std::max(backOffWait, 40); break;
            case 3: backOff = 0, backOffWait = std::min(backOffWait, 40); break;
            default: break;
        }
        switch ((p >> 5) & 3) {
            // A local value of 60 becomes 40 and one of 3 becomes 10, so a copy that ran ahead is
            // brought back into the band.
            case 1: attackSelect = std::clamp(attackSelect, 10, 40); break;
            case 2: attackSelect = std::min(attackSelect, 10); break;
            case 3: attackSelect = 0; break;
            default: break;
        }
    }
    return true;
}

// ---- Events ----

void Monster501::SendApproachEvent() {
    tpk::SerialStream stream;
    stream.WriteInt(kEventApproach);
    const int32_t step = aiInput.step;
    // A step outside 0 to 3 means plain approach. It is sent as -1 with the seed and all five
    // timers, while a real step sends position, heading and seed instead. ReceiveApproach tells
    // the two layouts apart by this number.
    if (step < 0 || step > 3) {
        stream.WriteInt(-1);
        WriteSeed(stream);
        for (int32_t value : {strafe, strafeWait, backOff, backOffWait, attackSelect}) stream.WriteInt(value);
        SendEvent(stream, true);
        return;
    }
    stream.WriteInt(step);
    stream.WriteVector3Half(GetPosition());
    stream.WriteFloat(targetAngles.y);
    WriteSeed(stream);
    SendEvent(stream, false);
}

// A negative pattern is valid here: ReceivePattern answers it by going back to the approach
// action.
void Monster501::SendPatternEvent(int32_t pattern) {
    tpk::SerialStream stream;
    stream.WriteInt(kEventPattern);
    stream.WriteInt(pattern);
    stream.WriteInt(attackSelect);
    WriteSeed(stream);
    SendEvent(stream, false);
}

void Monster501::SendHitEvent() {
    const int32_t count = std::clamp(online.hits.Count(), 0, net::HitSyncBuffer::kCapacity);
    if (count == 0) return;
    tpk::SerialStream stream;
    stream.WriteInt(kEventHits);
    stream.WriteInt(count);
    // Bit i marks the i-th oldest hit as direct. The mask is one byte, so it has room for eight
    // hits, which ties it to the buffer's capacity.
    uint8_t direct = 0;
    for (int32_t i = 0; i < count; ++i)
        if (online.hits.FromOldest(i).kind) direct = static_cast<uint8_t>(direct | (1u << i));
    stream.WriteInt8(static_cast<int8_t>(direct));
    const float scale = HitScale() / 255.0f;
    for (int32_t i = 0; i < count; ++i) {
        const net::HitSyncBuffer::Entry& entry = online.hits.FromOldest(i);
        // Points travel relative to this model's size, and the receiver scales them by its own
        // HitScale. The second vector needs no such scale and uses 1/255.
        stream.WriteDirection(entry.point, scale);
        stream.WriteDirection(entry.second, 1.0f / 255.0f);
        stream.WriteFloat(entry.damage);
    }
    SendEvent(stream, true);
}

// Sends the reactions gathered in online.pending, with the bits first and then the parts they
// announce. kSyncRefill has no data of its own because the bit alone tells the receiver to refill.
void Monster501::SendReactionEvent() {
    tpk::SerialStream stream;
    stream.WriteInt(kEventReaction);
    stream.WriteInt(online.pending);
    if (online.pending & kSyncBody) stream.WriteInt(online.bodyCode);
    if (online.pending & kSyncLayer) stream.WriteInt(online.layerCode);
    if (online.pending & kSyncPush) {
        stream.WriteVector3Half(online.push);
        stream.WriteVector3Half(online.hitPosition);
        stream.WriteInt(online.soundLevel);
    }
    SendEvent(stream, false);
}

void Monster501::ReceiveEvent(tpk::SerialStream& stream) {
    const uint64_t start = stream.Cursor();
    const int64_t kind = stream.ReadInt();
    if (stream.IsFailed()) {
        tpk::DebugPrint("Monster501::ReceiveEvent( broken event )\n");
        return;
    }
    if (kind < kEventApproach || kind > kEventReaction) {
        // The kind has already been consumed, so the cursor goes back to let the base class read
        // the event from its beginning.
        stream.Seek(start);
        GameObjectBase::ReceiveEvent(stream);
        return;
    }
    // Reactions that arrive after the durability has run out are dropped, so they cannot replace
    // the death state.
    if (durability <= 0.0f) return;
    switch (kind) {
        case kEventApproach:
            // AI decisions are taken over by copies only, since an owner runs its own AI. Hits and
            // reactions below are handled on either side.
            if (IsRemoteCopy()) ReceiveApproach(stream);
            break;
        case kEventPattern:
            if (IsRemoteCopy()) ReceivePattern(stream);
            break;
        case kEventHits:
            ReceiveHits(stream);
            break;
        default:
            ReceiveReaction(stream);
            break;
    }
}

void Monster501::ReceiveApproach(tpk::SerialStream& stream) {
    const int64_t step = stream.ReadInt();
    if (stream.IsFailed()) {
        tpk::DebugPrint("Monster501::ReceiveEvent( broken approach )\n");
        return;
    }
    uint64_t seed = 0;
    if (step == -1) {
        int32_t timers[5];
        bool ok = ReadSeed(stream, seed);
        for (int32_t& t : timers) ok = ReadCountdown(stream, t) && ok;
        if (!ok) {
            tpk::DebugPrint("Monster501::ReceiveEvent( broken approach )\n");
            return;
        }
        // Seed and timers are set before the action changes, so AiApproach begins with the owner's
        // values.
        seed1 = seed;
        strafe = timers[0], strafeWait = timers[1], backOff = timers[2], backOffWait = timers[3];
        attackSelect = timers[4];
        aiAgent.ChangeAction(&Monster501::AiApproach);
        return;
    }
    if (step < 0 || step > 3) {
        tpk::DebugPrint("Monster501::ReceiveEvent( step direction %lld out of range )\n", static_cast<long long>(step));
        return;
    }
    Vector position;
    bool ok = stream.ReadVector3(position) && Finite(position);
    const float yaw = stream.ReadFloat();
    ok = ReadSeed(stream, seed) && std::isfinite(yaw) && ok;
    if (!ok) {
        tpk::DebugPrint("Monster501::ReceiveEvent( broken approach )\n");
        return;
    }
    // The direction must be in place before AiStep is started. OnlineStep clears it again on a
    // monster that is not a copy.
    online.receivedStep = static_cast<int32_t>(step);
    FollowTo(position);
    targetAngles.y = yaw;
    seed1 = seed;
    aiAgent.ChangeAction(&Monster501::AiStep);
}

void Monster501::ReceivePattern(tpk::SerialStream& stream) {
    const int64_t pattern = stream.ReadInt();
    int32_t countdown = 0;
    uint64_t seed = 0;
    const bool ok = !stream.IsFailed() && ReadCountdown(stream, countdown) && ReadSeed(stream, seed);
    if (!ok) {
        tpk::DebugPrint("Monster501::ReceiveEvent( broken pattern )\n");
        return;
    }
    // Checked against this peer's own pattern list, because the number later serves as an index.
    // Negative numbers pass and are handled below.
    if (pattern >= static_cast<int64_t>(patterns.size())) {
        tpk::DebugPrint("Monster501::ReceiveEvent( pattern %lld of %d )\n", static_cast<long long>(pattern),
                        static_cast<int32_t>(patterns.size()));
        return;
    }
    attackSelect = countdown;
    seed1 = seed;
    if (pattern < 0) {
        aiAgent.ChangeAction(&Monster501::AiApproach);
        return;
    }
    currentPattern = static_cast<int32_t>(pattern);
    // When an attack is already running, setting sequenceStep to 0 restarts the sequence with the
    // new pattern in place of a change of action.
    if (aiAgent.IsRunning(&Monster501::AiAttack))
        sequenceStep = 0;
    else
        aiAgent.ChangeAction(&Monster501::AiAttack);
    // Leaving an earlier attack action dropped the pattern; the event's holds.
    currentPattern = static_cast<int32_t>(pattern);
}

void Monster501::ReceiveHits(tpk::SerialStream& stream) {
    const int64_t count = stream.ReadInt();
    // The count has to be checked before the loop, because it bounds the writes into the fixed
    // array below.
    if (stream.IsFailed() || count < 0 || count > net::HitSyncBuffer::kCapacity) {
        tpk::DebugPrint("Monster501::ReceiveEvent( broken hits )\n");
        return;
    }
    const int64_t direct = stream.ReadInt();
    struct Hit {
        Vector point, normal;
        float damage;
    } hits[net::HitSyncBuffer::kCapacity];
    const float scale = HitScale() / 255.0f;
    bool ok = !stream.IsFailed();
    // All hits are read and checked before the first one is shown, so a broken event sprays no
    // blood at all.
    for (int64_t i = 0; i < count && ok; ++i) {
        Hit& hit = hits[i];
        hit.point = hit.normal = {0.0f, 0.0f, 0.0f, 1.0f};
        ok = stream.ReadDirection(hit.point, scale) && stream.ReadDirection(hit.normal, 1.0f / 255.0f);
        hit.damage = stream.ReadFloat();
        ok = ok && !stream.IsFailed() && std::isfinite(hit.damage) && Finite(hit.point) && Finite(hit.normal);
    }
    if (!ok) {
        tpk::DebugPrint("Monster501::ReceiveEvent( broken hits )\n");
        return;
    }
    const tpk::mt::Matrix& world = GetWorld();
    bool cued = false;
    for (int64_t i = 0; i < count; ++i) {
        const Vector& p = hits[i].point;
        const Vector& n = hits[i].normal;
        // Brings the point from the model's frame into the world by multiplying it as a row
        // vector, with the translation in row 3. The normal below leaves row 3 out because a
        // direction must not be moved.
        const Vector point{p.x * world.m[0][0] + p.y * world.m[1][0] + p.z * world.m[2][0] + world.m[3][0],
                           p.x * world.m[0][1] + p.y * world.m[1][1] + p.z * world.m[2][1] + world.m[3][1],
                           p.x * world.m[0][2] + p.y * world.m[1][2] + p.z * world.m[2][2] + world.m[3][2], 1.0f};
        const Vector normal{n.x * world.m[0][0] + n.y * world.m[1][0] + n.z * world.m[2][0],
                            n.x * world.m[0][1] + n.y * world.m[1][1] + n.z * world.m[2][1],
                            n.x * world.m[0][2] + n.y * world.m[1][2] + n.z * world.m[2][2], 0.0f};
        // The damage travels as a share of the full durability: 0.05 with a maxDurability of 2000
        // gives 100. Calling SprayBlood and not Blood matters, since Blood would record the hit
        // again and send it back.
        SprayBlood(point, normal, hits[i].damage * maxDurability);
        // At most one impact cue is played per event, at the oldest direct hit, however many hits
        // it holds.
        if (!cued && ((direct >> i) & 1)) {
            PlayCue(3, point);
            cued = true;
        }
    }
}

void Monster501::ReceiveReaction(tpk::SerialStream& stream) {
    const int64_t bits = stream.ReadInt();
    if (stream.IsFailed() || bits < 0 || bits > 15) {
        tpk::DebugPrint("Monster501::ReceiveEvent( broken reaction )\n");
        return;
    }
    // The level starts at 1 so that an event without a push passes the range check below.
    int64_t bodyCode = 0, layerCode = 0, level = 1;
    Vector push, position;
    bool ok = true;
    if (bits & kSyncBody) bodyCode = stream.ReadInt();
    if (bits & kSyncLayer) layerCode = stream.ReadInt();
    if (bits & kSyncPush) {
        ok = stream.ReadVector3(push) && stream.ReadVector3(position) && Finite(push) && Finite(position);
        level = stream.ReadInt();
    }
    // A reaction code has five bits: 1 for the head, 2 and 4 for the direction, 8 for the stronger
    // reaction and 16 to force direction 0. Code 13 is therefore a strong head reaction with
    // direction 2.
    if (!ok || stream.IsFailed() || bodyCode < 0 || bodyCode > 31 || layerCode < 0 || layerCode > 31) {
        tpk::DebugPrint("Monster501::ReceiveEvent( broken reaction )\n");
        return;
    }
    if (level < 0 || level > 2) {
        tpk::DebugPrint("Monster501::ReceiveEvent( sound level %lld out of range )\n", static_cast<long long>(level));
        return;
    }
    if (bits & kSyncBody) {
        const int32_t code = static_cast<int32_t>(bodyCode);
        ChangeBody((code & 8) ? &Monster501::State_DownReaction : &Monster501::State_DamageReaction, code);
    }
    // The layer comes after the body, because the body reactions put the reaction machine into its
    // idle state when they start.
    if (bits & kSyncLayer) {
        const int32_t code = static_cast<int32_t>(layerCode);
        ChangeReaction((code & 8) ? &Monster501::State_HitReaction : &Monster501::State_SmallReaction, code);
    }
    if (bits & kSyncRefill) reactionAccumulator = reactionThreshold;
    if (bits & kSyncPush) {
        AddPush(push);
        PlayCue(std::clamp(static_cast<int32_t>(level), 1, 2), {position.x, position.y, position.z, 1.0f});
    }
}

// ---- The online step ----

void Monster501::OnlineStep() {
    // Set back on each step, so a factor from an earlier follow step does not linger when the
    // follow gives no usable weight.
    online.speedFactor = 1.0f;
    walk.extraVelocity = {0.0f, 0.0f, 0.0f, 1.0f};
    if (durability > 0.0f) {
        // A copy also gathers pending reactions when it is damaged locally, but they are discarded
        // here unsent. The push is cleared with them because it is a running sum.
        if (online.pending) {
            if (!IsRemoteCopy()) SendReactionEvent();
            online.pending = 0;
            online.push = {0.0f, 0.0f, 0.0f, 0.0f};
        }
        // Hits are gathered and sent together. The step that first finds a recorded hit sets the
        // countdown to 15, and the event leaves 15 steps later with whatever was added meanwhile.
        // Copies send their hits too.
        if (online.hitCountdown > 0) {
            if (--online.hitCountdown == 0) {
                SendHitEvent();
                online.hits.Clear();
            }
        } else if (online.hits.Count() > 0) {
            online.hitCountdown = 15;
        }
    }
    if (IsRemoteCopy()) {
        if (durability <= 0.0f) {
            online.follow.Disable();
            return;
        }
        // A copy has arrived within 0.01 units horizontally.
        net::HumanCharacterSyncControl::HorizontalReach check(0.01f);
        const net::SyncMoveOutput out = online.follow.StepWalkBody(*this, walk, check);
        // A weight that is zero, negative or not finite is ignored, and the factor stays at 1.
        if (std::isfinite(out.weight) && out.weight > 0.0f) online.speedFactor = out.weight;
        return;
    }
    // Keeping the follow off while this peer owns the monster makes FollowTo start afresh from the
    // current position if it later becomes a copy.
    online.follow.Disable();
    online.receivedStep = kNoDirection;
}
