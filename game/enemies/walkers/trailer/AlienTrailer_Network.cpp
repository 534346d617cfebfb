// The alien trailer online: the periodic record (position, heading, the AI's
// timers and seeds, its route and walk state), the events 2 to 6 (body and
// barrier hits, the owner's action changes, the copies' requests, the
// escort target) and the copies' follow of the owner's position. What a
// peer sends is checked before it is used: a broken or out-of-range item
// drops the whole record or event with a trace line.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "animation_physics/animation/SoundPresetPlayer.h"
#include "animation_physics/physics/PhysicsCommon.h"
#include "base/data/SerialStream.h"
#include "base/math/Random.h"
#include "base/math/Rotation.h"
#include "base/text/DebugPrint.h"
#include "game/effects/EffectGenUtil.h"
#include "game/enemies/walkers/WalkerBody.h"
#include "game/enemies/walkers/trailer/AlienTrailer.h"
#include "game/objects/GameDataLink.h"

using tpk::mt::Vector;

namespace {

// Leaves w out, because the callers never use a received w: positions are stored with w set to 1,
// and ToWorld takes its w as an argument.
bool Finite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Limits either sign, since a wander duration may arrive at or below zero. It also keeps the
// narrowing from 64 to 32 bits in ReadCountdown lossless.
constexpr int32_t kMaxCountdown = 1 << 20;

// Leaves `out` untouched on failure. It also reads the turn lock, whose narrower range the caller
// checks itself.
bool ReadCountdown(tpk::SerialStream& stream, int32_t& out) {
    const int64_t value = stream.ReadInt();
    if (stream.IsFailed() || value < -kMaxCountdown || value > kMaxCountdown) return false;
    out = static_cast<int32_t>(value);
    return true;
}

// The send and receive sides of the hit events share these three scales. A change alters the wire
// format, so both peers need the same values.
constexpr float kPointScale = 2.0f / 17.0f;
constexpr float kNormalScale = 1.0f / 255.0f;
constexpr float kDirectionScale = 20.0f / 255.0f;

}  // namespace

// Sets every online field back to its default before filling it, so pending requests, queued hits
// and follow state are lost if it is called again.
void AlienTrailer::InitOnline() {
    online = Online{};
    online.seeds[0] = seed2;
    // The four streams start from values derived from seed2, so equal seed2 values on two machines
    // give equal streams.
    for (int32_t i = 1; i < 4; ++i) online.seeds[i] = tpk::mt::RandomStep(seed2);
    online.follow.target = GetPosition();
    online.follow.snapDistance = 20.0f;
    // gains[0] while the walking body stands on its support.
    online.follow.gains[0] = {0.075f, 0.0f, 0.075f, 1.0f};
    // Differs from the set above only in y: 0.1 here against 0 on the support, while x and z keep
    // 0.075.
    online.follow.gains[1] = {0.075f, 0.1f, 0.075f, 1.0f};
    online.receivedHeading = heading;
    networkFlags |= kNetworkSender;
}

// Any 64-bit pattern is a valid seed, negative integers included, so only a failed stream is
// refused. The caller's seed is unchanged then.
bool AlienTrailer::ReadSeed(tpk::SerialStream& stream, uint64_t& seed) const {
    const int64_t value = stream.ReadInt();
    if (stream.IsFailed()) return false;
    seed = static_cast<uint64_t>(value);
    return true;
}

// Row-vector transform with the translation in row 3. Pass w = 1 for points and w = 0 for normals
// and directions, which must not be moved. With no rotation and a translation of (10, 0, 5), the
// vector (1, 0, 0) becomes (11, 0, 5) with w = 1 and stays (1, 0, 0) with w = 0.
Vector AlienTrailer::ToWorld(const Vector& v, float w) const {
    const tpk::mt::Matrix& m = GetWorld();
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + w * m.m[3][0],
            v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + w * m.m[3][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + w * m.m[3][2], w};
}

// ---- The periodic record ----

bool AlienTrailer::Serialize(tpk::SerialStream& stream) {
    // Counts calls before the early return, so the schedule below advances on copies and destroyed
    // trailers too.
    const int32_t n = ++online.serializeCounter;
    if (IsRemoteCopy() || durability <= 0.0f) return false;
    uint8_t bits = 0;
    const bool waiting = IsAi(&AlienTrailer::AiWait);
    const int32_t w = WalkStateCode();
    if (aiType != 0) {
        if (n % 40 == 0) bits = 3;
    } else {
        // Call intervals for position (e), heading (b) and route (c). The values of e divide b, c
        // and 80, and heading and route use remainder 1, so a position never shares a record with
        // a heading, while the timer block always comes with a position. Walking at n = 21 gives
        // 21 % 2 = 1, 21 % 10 = 1 and 21 % 20 = 1, hence bits 2 | 8 = 10.
        int32_t e = 20, b = 40, c = 80;
        switch (w) {
            case kCodeStand: e = waiting ? 40 : 20; break;
            case kCodeHighPower: e = 5; break;
            case kCodeWalk:
            case kCodeTurn: e = 2, b = 10, c = 20; break;
            default: break;
        }
        if (n % e == 0) bits |= 1;
        if (n % b == 1) bits |= 2;
        if (n % 80 == 0) bits |= 4;
        if (n % c == 1) bits |= 8;
        // Makes bits nonzero on every call while waiting, so a waiting trailer of type 0 sends its
        // walk state each time, even when no interval is due.
        if (waiting) bits |= 16;
    }
    // Nothing has been written at this point, so false here means there is no record for this
    // call.
    if (bits == 0) return false;
    bool ok = stream.WriteInt8(static_cast<int8_t>(bits));
    // The write stands left of `&& ok` so that it still runs after an earlier block has failed.
    // The blocks follow in ascending bit order, and Deserialize must read them in that same order.
    if (bits & 1) ok = stream.WriteVector3Half(GetPosition()) && ok;
    if (bits & 2) ok = stream.WriteFloat(heading) && ok;
    if (bits & 4) {
        ok = stream.WriteInt(idleTurn) && stream.WriteInt8(static_cast<int8_t>(turnLock)) && ok;
        ok = walkers::WriteSeed(stream, online.seeds[0]) && stream.WriteFloat(approachDistance) && ok;
        ok = stream.WriteInt(approachRepick) && walkers::WriteSeed(stream, online.seeds[1]) && ok;
        // Seed 3 goes out before seed 2: the reader needs the seed from before the last wander
        // pick to repeat that pick, then the current one to carry on from.
        ok = walkers::WriteSeed(stream, online.seeds[3]) && stream.WriteInt(wanderDuration) && ok;
        ok = walkers::WriteSeed(stream, online.seeds[2]) && stream.WriteInt(allySearch) && walkers::WriteSeed(stream, seed2) && ok;
    }
    if (bits & 8) ok = WriteAiRouteState(stream) && ok;
    if (bits & 16) {
        // The low four bits hold the state and the bits above them the direction, which only a
        // walk carries. The reader splits the value with & 0xF and >> 4, so 0x4F would be state 15
        // with direction 4.
        const int32_t code = w == kCodeWalk ? (w | (walkSet.direction << 4)) : w;
        ok = stream.WriteInt(code) && ok;
    }
    return ok && !stream.IsFailed();
}

bool AlienTrailer::Deserialize(tpk::SerialStream& stream) {
    // A record that reaches the owner or a destroyed trailer is ignored without being read, and
    // this counts as success.
    if (!IsRemoteCopy() || durability <= 0.0f) return true;
    const int64_t bits = stream.ReadInt();
    // Five flag bits are defined, so 31 is the largest valid value. A new block needs this limit
    // raised along with a new bit.
    if (stream.IsFailed() || bits < 0 || bits > 31) {
        tpk::DebugPrint("AlienTrailer::Deserialize( broken flags )\n");
        return false;
    }
    // Position, heading and timers are read into locals and checked together before any of them is
    // stored, so one bad value among them leaves all three blocks unapplied.
    Vector position{0.0f, 0.0f, 0.0f, 1.0f};
    float yaw = heading;
    int32_t turn = 0, lock = 0, repick = 0, duration = 0, search = 0;
    float approach = 0.0f;
    uint64_t seeds[5] = {0, 0, 0, 0, 0};  // idle turn, approach, former wander, wander, own
    bool ok = true;
    if (bits & 1) ok = stream.ReadVector3(position) && Finite(position) && ok;
    if (bits & 2) {
        yaw = stream.ReadFloat();
        ok = std::isfinite(yaw) && ok;
    }
    if (bits & 4) {
        ok = ReadCountdown(stream, turn) && ReadCountdown(stream, lock) && lock >= 0 && lock <= 2 && ok;
        ok = ReadSeed(stream, seeds[0]) && ok;
        approach = stream.ReadFloat();
        ok = std::isfinite(approach) && ReadCountdown(stream, repick) && ReadSeed(stream, seeds[1]) && ok;
        ok = ReadSeed(stream, seeds[2]) && ReadCountdown(stream, duration) && ReadSeed(stream, seeds[3]) && ok;
        ok = ReadCountdown(stream, search) && ReadSeed(stream, seeds[4]) && ok;
    }
    if (!ok || stream.IsFailed()) {
        tpk::DebugPrint("AlienTrailer::Deserialize( broken record )\n");
        return false;
    }
    if (bits & 1) {
        // The first position to arrive starts the follow from where the copy stands now. While a
        // snap is pending the target is left alone and the new position is dropped.
        if (!online.follow.enabled) online.follow.Enable(GetPosition());
        if (!online.follow.snapPending) {
            online.follow.target = {position.x, position.y, position.z, 1.0f};
            online.follow.stopped = 0;
            online.follow.received = 1;
        }
    }
    if (bits & 2) {
        // Only the goal is stored. OnlineStep turns the trailer towards it over the following
        // steps, until it marks the heading settled again.
        online.receivedHeading = yaw;
        online.headingSettled = 0;
    }
    if (bits & 4) {
        idleTurn = turn;
        turnLock = lock;
        online.seeds[0] = seeds[0];
        approachDistance = approach;
        approachRepick = repick;
        online.seeds[1] = seeds[1];
        // The sender's last wander pick again, from the seed it drew it from.
        online.seeds[2] = seeds[2];
        // Has to run between the two writes of online.seeds[2], and before wanderDuration is set
        // to the sender's value, which may already have counted down from the picked one.
        PickWander();
        wanderDuration = duration;
        // A duration at or below zero is time by which the sender has already overrun the wander,
        // so it comes off the pause: -12 shortens wanderPause by 12.
        if (duration <= 0) wanderPause += duration;
        online.seeds[2] = seeds[3];
        allySearch = search;
        seed2 = seeds[4];
    }
    if (bits & 8) ReadAiRouteState(stream);
    if (bits & 16) {
        const int64_t code = stream.ReadInt();
        // The upper limit allows directions up to 4 together with any low four bits. State codes
        // that are not handled below are read and have no effect.
        if (stream.IsFailed() || code < 0 || code > 0x4F) {
            tpk::DebugPrint("AlienTrailer::Deserialize( broken walk state )\n");
            return false;
        }
        const int32_t state = static_cast<int32_t>(code & 0xF), direction = static_cast<int32_t>(code >> 4);
        // A copy takes the sender's walk state only while it is walking itself. The same direction
        // again is ignored, as these codes can come with every record and would otherwise keep
        // restarting the walk.
        if (WalkStateCode() == kCodeWalk) {
            if (state == kCodeStand) {
                ChangeWalk(&AlienTrailer::State_Stand);
            } else if (state == kCodeWalk && direction >= kLeft && direction <= kBack && direction != walkSet.direction) {
                walkSet = SetOf(direction);
                ChangeWalk(&AlienTrailer::State_WalkStart);
            }
        }
    }
    return true;
}

// ---- Events ----

void AlienTrailer::SendActionEvent() {
    tpk::SerialStream stream;
    stream.WriteInt(kEventAction);
    // Sends the action's index in the table, not an identity, so all peers must register their AI
    // actions in the same order. The index also has to fit in a signed byte.
    stream.WriteInt8(static_cast<int8_t>(AiIndex()));
    SendEvent(stream, false);
}

void AlienTrailer::SendEscortEvent() {
    tpk::SerialStream stream;
    stream.WriteInt(kEventEscort);
    stream.WriteVector3Half(escortTarget);
    stream.WriteInt(escortValid);
    SendEvent(stream, false);
}

void AlienTrailer::SendRequestEvent(uint8_t bits) {
    tpk::SerialStream stream;
    stream.WriteInt(kEventRequest);
    stream.WriteInt(bits);
    SendEvent(stream, false);
}

// Sends the queued hits from oldest to newest and leaves the queue as it is; OnlineStep clears it
// afterwards. Points and vectors are in the trailer's own space, since the receiver passes them
// through ToWorld with its own matrix.
void AlienTrailer::SendBodyHits() {
    const int32_t count = std::clamp(online.bodyHits.Count(), 0, net::HitSyncBuffer::kCapacity);
    if (count == 0) return;
    tpk::SerialStream stream;
    stream.WriteInt(kEventBodyHits);
    stream.WriteInt(count);
    for (int32_t i = 0; i < count; ++i) {
        const net::HitSyncBuffer::Entry& entry = online.bodyHits.FromOldest(i);
        stream.WriteDirection(entry.point, kPointScale);
        stream.WriteDirection(entry.second, kNormalScale);
        stream.WriteDirection(entry.direction, kDirectionScale);
        stream.WriteFloat(entry.damage);
    }
    SendEvent(stream, true);
}

void AlienTrailer::SendBarrierHits() {
    const int32_t count = std::clamp(online.barrierHits.Count(), 0, net::HitSyncBuffer::kCapacity);
    if (count == 0) return;
    tpk::SerialStream stream;
    stream.WriteInt(kEventBarrierHits);
    stream.WriteInt(count);
    for (int32_t i = 0; i < count; ++i) {
        const net::HitSyncBuffer::Entry& entry = online.barrierHits.FromOldest(i);
        // Unlike a body hit, the point goes out as a half-precision vector and no direction is
        // sent. The reader must use the matching calls in this order.
        stream.WriteVector3Half(entry.point);
        stream.WriteDirection(entry.second, kNormalScale);
        stream.WriteFloat(entry.damage);
        // For barrier hits `kind` carries the index of the barrier struck, which the receiver
        // compares with kSmall and kLarge.
        stream.WriteInt(entry.kind);
    }
    SendEvent(stream, true);
}

void AlienTrailer::ReceiveEvent(tpk::SerialStream& stream) {
    const uint64_t start = stream.Cursor();
    const int64_t kind = stream.ReadInt();
    if (stream.IsFailed()) {
        tpk::DebugPrint("AlienTrailer::ReceiveEvent( broken event )\n");
        return;
    }
    // Relies on the event kinds being consecutive from body hits to escort. Other kinds go to the
    // base class, with the cursor put back first so that it can read the kind itself.
    if (kind < kEventBodyHits || kind > kEventEscort) {
        stream.Seek(start);
        GameObjectBase::ReceiveEvent(stream);
        return;
    }
    // Comes after the hand-over to the base class, so a destroyed trailer ignores its own events
    // but still passes on the others.
    if (durability <= 0.0f) return;
    switch (kind) {
        case kEventBodyHits: ReceiveBodyHits(stream); break;
        case kEventBarrierHits: ReceiveBarrierHits(stream); break;
        case kEventAction:
            // Actions flow from owner to copies and requests from copies to owner. The role checks
            // here and in the next case drop a message that arrives on the wrong side.
            if (IsRemoteCopy()) ReceiveAction(stream);
            break;
        case kEventRequest:
            if (!IsRemoteCopy()) ReceiveRequest(stream);
            break;
        // The range check above leaves only the escort event for this branch.
        default: ReceiveEscort(stream); break;
    }
}

// Shows another peer's hits as sparks and sound, without changing durability. The hits are decoded
// in full before the first is shown, so one bad entry discards the batch.
void AlienTrailer::ReceiveBodyHits(tpk::SerialStream& stream) {
    const int64_t count = stream.ReadInt();
    // The count must be checked before the loop, because it bounds the writes into the fixed array
    // below.
    if (stream.IsFailed() || count < 0 || count > net::HitSyncBuffer::kCapacity) {
        tpk::DebugPrint("AlienTrailer::ReceiveEvent( broken body hits )\n");
        return;
    }
    struct Hit {
        Vector point, normal, direction;
        float damage;
    } hits[net::HitSyncBuffer::kCapacity];
    bool ok = true;
    for (int64_t i = 0; i < count && ok; ++i) {
        Hit& hit = hits[i];
        ok = stream.ReadDirection(hit.point, kPointScale) && stream.ReadDirection(hit.normal, kNormalScale) &&
             stream.ReadDirection(hit.direction, kDirectionScale);
        hit.damage = stream.ReadFloat();
        ok = ok && !stream.IsFailed() && std::isfinite(hit.damage) && Finite(hit.point) && Finite(hit.normal) &&
             Finite(hit.direction);
    }
    if (!ok) {
        tpk::DebugPrint("AlienTrailer::ReceiveEvent( broken body hits )\n");
        return;
    }
    for (int64_t i = 0; i < count; ++i) {
        const Vector point = ToWorld(hits[i].point, 1.0f);
        // Damage travels as a fraction of maxDurability: 0.05 on a trailer with 2000 stands for
        // 100 before sparkFactor is applied. Small hits are raised to kSparkLeast.
        const float size = std::max(hits[i].damage * maxDurability * sparkFactor, kSparkLeast);
        if (EffectGenUtil* effects = EffectGenUtil::GetInstance())
            effects->SpawnMetalSparks(point, ToWorld(hits[i].normal, 0.0f), ToWorld(hits[i].direction, 0.0f), size);
        ++sparks;
        lastSparkSize = size;
        ++damageCues;
        if (damagePreset.HasCue())
            if (xgl::anm::SoundPresetPlayer* player = xgl::anm::GetSoundPresetPlayer()) player->Play3D(damagePreset, point);
    }
}

// Works like ReceiveBodyHits: the whole batch is decoded first, then shown, and durability is
// untouched.
void AlienTrailer::ReceiveBarrierHits(tpk::SerialStream& stream) {
    const int64_t count = stream.ReadInt();
    if (stream.IsFailed() || count < 0 || count > net::HitSyncBuffer::kCapacity) {
        tpk::DebugPrint("AlienTrailer::ReceiveEvent( broken barrier hits )\n");
        return;
    }
    struct Hit {
        Vector point, normal;
        float damage;
        int64_t barrier;
    } hits[net::HitSyncBuffer::kCapacity];
    bool ok = true;
    for (int64_t i = 0; i < count && ok; ++i) {
        Hit& hit = hits[i];
        ok = stream.ReadVector3(hit.point) && stream.ReadDirection(hit.normal, kNormalScale);
        hit.damage = stream.ReadFloat();
        hit.barrier = stream.ReadInt();
        ok = ok && !stream.IsFailed() && std::isfinite(hit.damage) && Finite(hit.point) && Finite(hit.normal);
    }
    if (!ok) {
        tpk::DebugPrint("AlienTrailer::ReceiveEvent( broken barrier hits )\n");
        return;
    }
    for (int64_t i = 0; i < count; ++i) {
        barrier.SpawnImpact(ToWorld(hits[i].point, 1.0f), ToWorld(hits[i].normal, 0.0f), hits[i].damage * maxDurability);
        // An index that names neither barrier does not reject the hit. The splash still appears,
        // and only the hit track is left out, which keeps Get within its array.
        if (hits[i].barrier == AlienTrailer_Barrier::kSmall || hits[i].barrier == AlienTrailer_Barrier::kLarge)
            barrier.Get(static_cast<int32_t>(hits[i].barrier)).RestartHitTrack();
    }
}

void AlienTrailer::ReceiveAction(tpk::SerialStream& stream) {
    const int64_t index = stream.ReadInt();
    // The sign test must come before the cast, which would turn a negative index into a huge one.
    if (stream.IsFailed() || index < 0 || static_cast<uint64_t>(index) >= aiRecord.table.Count()) {
        tpk::DebugPrint("AlienTrailer::ReceiveEvent( action %lld of %llu ignored )\n", static_cast<long long>(index),
                        static_cast<unsigned long long>(aiRecord.table.Count()));
        return;
    }
    const uint8_t escort = AiIndexOf(&AlienTrailer::AiEscort);
    // While the copy is lowering its dome, any new action is dropped, so the lowering cannot be
    // cut short from here.
    if (IsAi(&AlienTrailer::AiBarrierEnd)) return;
    if (index == escort && IsAi(&AlienTrailer::AiBarrier)) {
        // The copy lowers its own dome first.
        ChangeAi(&AlienTrailer::AiBarrierEnd);
        return;
    }
    aiAgent.ChangeAction(static_cast<uint32_t>(index));
}

// A hit outranks a barrier request: with both bits set only the retreat starts. A barrier request
// during a retreat is discarded, not kept for later.
void AlienTrailer::ApplyRequests(uint8_t bits) {
    if (bits & kRequestHit)
        ChangeAi(&AlienTrailer::AiRetreat);
    else if ((bits & kRequestBarrier) && !IsAi(&AlienTrailer::AiRetreat))
        ChangeAi(&AlienTrailer::AiBarrier);
}

void AlienTrailer::ReceiveRequest(tpk::SerialStream& stream) {
    const int64_t bits = stream.ReadInt();
    if (stream.IsFailed() || bits < 0 || bits > 3) {
        tpk::DebugPrint("AlienTrailer::ReceiveEvent( broken request )\n");
        return;
    }
    ApplyRequests(static_cast<uint8_t>(bits));
}

// Taken by owner and copies alike, since the dispatcher does not check the role for this event.
// Target and flag are stored only if both are valid.
void AlienTrailer::ReceiveEscort(tpk::SerialStream& stream) {
    Vector target;
    bool ok = stream.ReadVector3(target) && Finite(target);
    const int64_t valid = stream.ReadInt();
    ok = ok && !stream.IsFailed() && (valid == 0 || valid == 1);
    if (!ok) {
        tpk::DebugPrint("AlienTrailer::ReceiveEvent( broken escort target )\n");
        return;
    }
    escortTarget = {target.x, target.y, target.z, 1.0f};
    escortValid = static_cast<uint8_t>(valid);
}

// ---- The online step ----

void AlienTrailer::OnlineStep(float turned) {
    if (durability <= 0.0f) {
        online.follow.Disable();
        return;
    }
    struct Batch {
        net::HitSyncBuffer& hits;
        int32_t& countdown;
        void (AlienTrailer::*send)();
    } batches[2] = {{online.bodyHits, online.bodyHitCountdown, &AlienTrailer::SendBodyHits},
                    {online.barrierHits, online.barrierHitCountdown, &AlienTrailer::SendBarrierHits}};
    for (Batch& batch : batches) {
        // The first hit only starts the countdown. Hits that join before it reaches zero share one
        // message, and the queue is cleared right after sending so that none goes out twice.
        if (batch.countdown > 0) {
            if (--batch.countdown == 0) {
                (this->*batch.send)();
                batch.hits.Clear();
            }
        } else if (batch.hits.Count() > 0) {
            batch.countdown = kHitSendDelay;
        }
    }
    // A request goes out at once if the countdown has run down; otherwise its bits wait in
    // `pending`. This allows at most one dispatch per kRequestEvery steps. The owner applies its
    // own requests at the same pace, without a message.
    if (online.requestCountdown > 0) --online.requestCountdown;
    if (online.pending && online.requestCountdown <= 0) {
        if (IsRemoteCopy())
            SendRequestEvent(online.pending);
        else
            ApplyRequests(online.pending);
        online.pending = 0;
        online.requestCountdown = kRequestEvery;
    }
    if (!IsRemoteCopy()) {
        // The role is tested anew on each step, so a trailer that is no longer a copy drops
        // leftover heading, speed and position corrections here.
        online.headingSettled = 1;
        online.speedFactor = 1.0f;
        online.follow.Disable();
        return;
    }
    if (!online.headingSettled) {
        online.receivedHeading += turned;
        // Closes a fixed share of the remaining gap per step, so the turn slows as it nears the
        // goal. Once the gap is below kHeadingSettled the correction stops until another heading
        // arrives.
        heading += (online.receivedHeading - heading) * kHeadingFollow;
        if (std::fabs(online.receivedHeading - heading) < kHeadingSettled) online.headingSettled = 1;
    }
    // The way counts as free when the target lies within 1 unit horizontally.
    net::HumanCharacterSyncControl::HorizontalReach check(1.0f);
    const net::SyncMoveOutput out = online.follow.StepWalkBody(*this, walk, check);
    // A weight that is zero, negative or not finite falls back to normal speed, so the copy's
    // speed factor stays positive.
    online.speedFactor = std::isfinite(out.weight) && out.weight > 0.0f ? out.weight : 1.0f;
}
