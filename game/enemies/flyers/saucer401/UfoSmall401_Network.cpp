// The strafing saucer online. The authority announces Circle and Attack
// (kind 2) with the state items that matter there; every copy sends its
// pushes (kind 3) and batched hits (kind 4). The periodic record carries
// motion and heading every 40th call, the generator states behind the
// random timers every 80th and the attack countdown every 16th: a copy
// re-draws its drift and wobble from the noted seeds and runs them on by
// the received timers, so the timers themselves never travel.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "base/data/SerialStream.h"
#include "base/text/DebugPrint.h"
#include "game/enemies/flyers/saucer401/UfoSmall401.h"
#include "game/objects/GameDataLink.h"

using tpk::mt::Vector;

namespace {

// Takes the state by value, so the caller's generator is not moved.
uint64_t Stepped(uint64_t state, int32_t times) {
    for (int32_t i = 0; i < times; ++i) tpk::mt::RandomStep(state);
    return state;
}

constexpr int32_t kMotionEvery = 40, kFullEvery = 80, kAttackEvery = 16;

}  // namespace

// The four generators start one step apart from the same seed, so they do not draw the same
// values. seed2 is moved last because the lines above derive their states from it.
void UfoSmall401::InitSyncState() {
    online = Online();
    online.Start(IsRemoteCopy(), kArrivalRadius);
    online.jitterState = online.driftSeed = online.wobbleSeed = seed2;
    online.driftState = Stepped(seed2, 1);
    online.wobbleState = Stepped(seed2, 2);
    seed2 = Stepped(seed2, 3);
}

void UfoSmall401::UpdateOnlineSync() {
    if (durability <= 0.0f) return;
    // The follow speed is half the steering speed: a speed of 0.3 gives 0.3 * 48 * 0.5 = 7.2 while
    // the AI runs, and 240 otherwise.
    const float follow = ((GetAppliedFlags() & UpdateFlags::AiUpdate) ? speed * 48.0f : 480.0f) * 0.5f;
    const flyers::FlyerSync::Sent sent =
        online.Step(*this, kEventImpulse, kEventHits, flyers::HitPointScale(model), follow);
    if (sent.impulse) ++impulseEvents;
    if (sent.hits) ++hitEvents;
}

// Runs from phase 0 of Circle and Attack, on the authority only. ReceiveEvent reads the fields in
// this order: head, flags, state items, index, countdown. Before an attack ActionCircle has
// already drawn the next countdown, so the event carries the wait that follows the run.
void UfoSmall401::SendActionEvent() {
    if (!IsOnlineMode() || IsRemoteCopy() || !LockSelf()) return;
    const uint8_t index = aiAgent.GetCurrentActionIndex();
    if (index == StateMachineTable::kNoAction) return;
    const uint32_t flags = aiAgent.IsRunning(&UfoSmall401::ActionCircle)   ? 15u
                           : aiAgent.IsRunning(&UfoSmall401::ActionAttack) ? 10u
                                                                            : 8u;
    tpk::SerialStream stream;
    stream.WriteInt8(flyers::EventHead(kEventAction));
    stream.WriteInt(static_cast<int32_t>(flags));
    WriteSyncState(stream, flags);
    stream.WriteInt(index);
    stream.WriteInt(attackCountdown);
    SendEvent(stream, true);
    ++actionEvents;
}

// The items carry no tags or lengths; the flags alone tell the reader what follows. Any change of
// order or type here must be matched in ReadSyncState, or every later item is read from the wrong
// place.
void UfoSmall401::WriteSyncState(tpk::SerialStream& stream, uint32_t flags) {
    if (flags & kSyncVelocity) stream.WriteVector3Half(flyers::BodyLinearVelocity(flight));
    if (flags & kSyncPosition) stream.WriteVector3Half(GetPosition());
    if (flags & kSyncHeading) {
        stream.WriteFloat(yaw);
        stream.WriteFloat(bank);
    }
    if (flags & kSyncGenerator) flyers::WriteState(stream, seed2);
    if (flags & kSyncTimers) {
        stream.WriteInt(jitterTimer);
        stream.WriteFloat(jitterFraction);
        flyers::WriteState(stream, online.jitterState);
        flyers::WriteState(stream, online.driftSeed);
        stream.WriteInt(sideTimer);
        flyers::WriteState(stream, online.driftState);
        flyers::WriteState(stream, online.wobbleSeed);
        stream.WriteInt(wobbleTimer);
        flyers::WriteState(stream, online.wobbleState);
    }
    if (flags & kSyncAttack) {
        const bool attacking = aiAgent.IsRunning(&UfoSmall401::ActionAttack);
        // The countdown takes the low seven bits and bit 7 marks a run in progress. A countdown of
        // 300 is sent as 127, or as 255 during a run; the reader takes 127 to mean 127 or more.
        stream.WriteInt(std::clamp(attackCountdown, 0, 127) | (attacking ? 0x80 : 0));
    }
}

// Reads the items in the order WriteSyncState wrote them. It stops at the first broken one and
// returns false; items before that one have already been applied.
bool UfoSmall401::ReadSyncState(tpk::SerialStream& stream, uint32_t flags) {
    auto broken = [](const char* item) {
        tpk::DebugPrint("UfoSmall401::ReadSyncState( broken %s )\n", item);
        return false;
    };
    if (flags & kSyncVelocity) {
        Vector v{0.0f, 0.0f, 0.0f, 1.0f};
        if (!stream.ReadVector3(v) || stream.IsFailed()) return broken("velocity");
        flyers::SetBodyLinearVelocity(flight, v);
    }
    if (flags & kSyncPosition) {
        Vector at{0.0f, 0.0f, 0.0f, 1.0f};
        if (!stream.ReadVector3(at) || stream.IsFailed()) return broken("position");
        // The position is not set on the body: it becomes the follower's target, which SteerOrigin
        // also uses until the copy arrives. The velocity passed on is the one set just above when
        // the record carried both, so velocity has to be read first.
        const bool caughtUp = online.follower.arrived != 0;
        online.follower.target = {at.x, at.y, at.z, 1.0f};
        if (caughtUp) online.follower.Receive(at, flyers::BodyLinearVelocity(flight));
    }
    if (flags & kSyncHeading) {
        const float y = stream.ReadFloat(), b = stream.ReadFloat();
        if (stream.IsFailed()) return broken("heading");
        // Both floats are taken from the stream before the test, so a pair that is not finite is
        // dropped without shifting the items after it.
        if (std::isfinite(y) && std::isfinite(b)) {
            yaw = y;
            bank = b;
        }
    }
    if (flags & kSyncGenerator) {
        const int64_t state = stream.ReadInt();
        if (stream.IsFailed()) return broken("generator");
        seed2 = static_cast<uint64_t>(state);
    }
    if (flags & kSyncTimers) {
        // The whole group is read into locals first, so a stream that breaks off here changes none
        // of the timers or their generators.
        const int64_t jt = stream.ReadInt();
        const float jf = stream.ReadFloat();
        const uint64_t s1 = static_cast<uint64_t>(stream.ReadInt());
        const uint64_t a = static_cast<uint64_t>(stream.ReadInt());
        // The clamp keeps the later abs and subtractions well inside int32_t, whatever number
        // arrives.
        const int32_t b = static_cast<int32_t>(std::clamp<int64_t>(stream.ReadInt(), -100000, 100000));
        const uint64_t s2 = static_cast<uint64_t>(stream.ReadInt());
        const uint64_t g = static_cast<uint64_t>(stream.ReadInt());
        const int32_t h = static_cast<int32_t>(std::clamp<int64_t>(stream.ReadInt(), -100000, 100000));
        const uint64_t s3 = static_cast<uint64_t>(stream.ReadInt());
        if (stream.IsFailed()) return broken("timers");
        jitterTimer = static_cast<int32_t>(std::clamp<int64_t>(jt, -100000, 100000));
        if (std::isfinite(jf)) jitterFraction = jf;
        online.jitterState = s1;
        // The drift drawn from its noted seed as the authority drew it.
        online.driftSeed = a;
        online.driftState = s2;
        // Steer draws the factor first, then the pause, then the timer. One and two steps from the
        // noted seed repeat the first two draws; the third is not needed because the received
        // timer stands in for it.
        sideFactor = tpk::mt::RandomUnitOf(Stepped(a, 1)) * 2.0f - 1.0f;
        sidePause = 300 + tpk::mt::RandomIntOf(Stepped(a, 2), 0, 600);
        sideTimer = b;
        // A negative timer counts the calls already spent in the pause: a pause drawn as 700 with
        // a timer of -50 has 650 left.
        if (b < 0) sidePause -= std::abs(b);
        // The wobble the same way; the AI generator is left as it was.
        online.wobbleSeed = g;
        online.wobbleState = s3;
        // RollWobble draws from seed2, so the noted seed is lent to it for this one call. seed2
        // may have just been received in this record and must come back unchanged.
        const uint64_t kept = seed2;
        seed2 = g;
        RollWobble();
        seed2 = kept;
        // Both branches run the fresh wobble on to where the authority is. Rolled with timer 200
        // and active count 50, a received 180 means 20 calls have passed, so 30 active calls
        // remain. A received -40 takes 40 off the pause and makes the active count negative, so no
        // turning is left.
        if (h < 0) {
            wobblePause -= std::abs(h);
            wobbleActive -= wobbleTimer;
        } else {
            wobbleActive += h - wobbleTimer;
        }
        // Set last, because the lines above still need the length that RollWobble drew.
        wobbleTimer = h;
    }
    if (flags & kSyncAttack) {
        const int64_t value = stream.ReadInt();
        if (stream.IsFailed()) return broken("attack countdown");
        // A run in progress on either side keeps the copy's own countdown.
        if (!(value & 0x80) && !aiAgent.IsRunning(&UfoSmall401::ActionAttack)) {
            const int32_t countdown = static_cast<int32_t>(value & 0x7F);
            // 127 is the cap, so a longer countdown of the copy's own is kept: 300 stays 300,
            // while 90 is raised to 127. A smaller value, such as 40, is taken as it is.
            attackCountdown = countdown == 127 ? std::max(attackCountdown, 127) : countdown;
        }
    }
    return true;
}

// Returns false when nothing was written. The counter advances before that test, so it also runs
// on copies. Call 16 sends the attack item alone, call 40 the motion items, and call 80 all of
// them, since 80 is a multiple of all three intervals.
bool UfoSmall401::Serialize(tpk::SerialStream& stream) {
    ++online.serializeCounter;
    if (IsRemoteCopy() || durability <= 0.0f || !usable) return false;
    uint32_t flags = 0;
    if (online.serializeCounter % kMotionEvery == 0) flags = kSyncVelocity | kSyncPosition | kSyncHeading;
    if (online.serializeCounter % kFullEvery == 0) flags = 0x1f;
    if (online.serializeCounter % kAttackEvery == 0) flags |= kSyncAttack;
    if (flags == 0) return false;
    stream.WriteInt(static_cast<int32_t>(flags));
    WriteSyncState(stream, flags);
    return true;
}

bool UfoSmall401::Deserialize(tpk::SerialStream& stream) {
    if (!IsRemoteCopy() || durability <= 0.0f || !usable) return false;
    const int64_t flags = stream.ReadInt();
    if (stream.IsFailed()) return false;
    // The mask keeps the six flag bits in use, so unknown higher bits are ignored.
    return ReadSyncState(stream, static_cast<uint32_t>(flags) & 0x3f);
}

// The low four bits of the head give the kind. Kinds outside this class's range are handed to the
// base class with the stream rewound to the start, so that it can read the head itself; this
// happens even when the saucer is dead, while its own kinds are dropped then.
void UfoSmall401::ReceiveEvent(tpk::SerialStream& stream) {
    const uint64_t start = stream.Cursor();
    const int64_t head = stream.ReadInt();
    if (stream.IsFailed()) {
        tpk::DebugPrint("UfoSmall401::ReceiveEvent( broken event )\n");
        return;
    }
    const int32_t kind = static_cast<int32_t>(head & 0x0F);
    if (kind < kEventAction || kind > kEventHits) {
        stream.Seek(start);
        GameObjectBase::ReceiveEvent(stream);
        return;
    }
    if (durability <= 0.0f || !usable) return;
    switch (kind) {
    case kEventAction: {
        if (!IsRemoteCopy()) return;
        const int64_t flags = stream.ReadInt();
        if (stream.IsFailed() || !ReadSyncState(stream, static_cast<uint32_t>(flags) & 0x3f)) return;
        const int64_t index = stream.ReadInt();
        const int64_t countdown = stream.ReadInt();
        if (stream.IsFailed()) {
            tpk::DebugPrint("UfoSmall401::ReceiveEvent( broken action event )\n");
            return;
        }
        // The range is checked on the 64-bit value, before the narrowing cast below could turn a
        // wrong index into a valid one.
        if (index < 0 || index >= kActionCount) {
            tpk::DebugPrint("UfoSmall401::ReceiveEvent( action %lld out of range )\n", static_cast<long long>(index));
            return;
        }
        // This full countdown replaces the one from the state items, which is capped at 127.
        attackCountdown = static_cast<int32_t>(std::clamp<int64_t>(countdown, -100000, 100000));
        if (!aiAgent.GetRecord()) return;
        const uint8_t attack = aiAgent.IndexOfFunction(&UfoSmall401::ActionAttack);
        // A run already under way is not restarted.
        if (index == attack && aiAgent.IsRunning(&UfoSmall401::ActionAttack) && attackPhase != 0) return;
        // Phase 0 of the new action calls SendActionEvent, which returns at once on a remote copy,
        // so a received action is not sent back out.
        aiAgent.ChangeAction(static_cast<uint32_t>(index));
        return;
    }
    case kEventImpulse: {
        Vector linear, angular;
        // The impulse is read completely before any of it reaches the body, so a broken event does
        // not push the saucer.
        if (!flyers::ReadImpulse(stream, linear, angular)) {
            tpk::DebugPrint("UfoSmall401::ReceiveEvent( broken impulse event )\n");
            return;
        }
        flyers::AddBodyVelocities(flight, linear, angular);
        return;
    }
    // The range check above leaves only the hit kind here. UpdateOnlineSync sends with the same
    // hit point scale, and the two must stay in agreement.
    default: {
        std::vector<flyers::RemoteHit> hits;
        flyers::ReadHits(stream, flyers::HitPointScale(model), hits, "UfoSmall401::ReceiveEvent");
        std::vector<Vector> points;
        sparksSpawned += flyers::SpawnRemoteHits(hits, GetWorld(), maxDurability, sparkFactor, kLeastSparks, &points);
        for (const Vector& at : points) PlaySe(kSeHit, at);
        return;
    }
    }
}
