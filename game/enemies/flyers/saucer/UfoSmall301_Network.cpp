// The small saucer online: the authority announces its actions (kind 2) and
// way points (kind 3) with the AI generator state from which a copy draws
// the same timers; every copy sends its pushes (kind 4) and batched hits
// (kind 5); the periodic record carries position, velocity and timers.
#include <algorithm>
#include <cmath>
#include <limits>

#include "base/data/SerialStream.h"
#include "base/text/DebugPrint.h"
#include "game/effects/EffectGenUtil.h"
#include "game/enemies/flyers/saucer/UfoSmall301.h"
#include "game/objects/GameDataLink.h"

using tpk::mt::Matrix;
using tpk::mt::Vector;

// Assigning a default-built Online first drops the old counters, saved generator state and
// follower data, so Start never works on leftovers from an earlier run.
void UfoSmall301::InitSyncState() {
    online = Online();
    online.Start(IsRemoteCopy(), kArrivalRadius);
}

// A destroyed saucer sends nothing more, so hits still waiting in the batch at that point stay
// unsent.
void UfoSmall301::UpdateOnlineSync() {
    if (durability <= 0.0f) return;
    // Without the AI a fixed 8 stands in for speedFactor: a velocityScale of 1 then gives 1 * 8 *
    // 30 = 240.
    const float speed = velocityScale * ((GetAppliedFlags() & UpdateFlags::AiUpdate) ? speedFactor : 8.0f) * 30.0f;
    const flyers::FlyerSync::Sent sent = online.Step(*this, kEventImpulse, kEventHits, HitPointScale(), speed);
    if (sent.impulse) ++impulseEvents;
    if (sent.hits) ++hitEvents;
}

// The write order (head, seed2, turnRamp, wanderCounter) must match the reads under kEventAction
// in ReceiveEvent. The index travels in four bits of the head, so an action above 15 could not be
// told apart there.
void UfoSmall301::SendActionEvent() {
    if (!IsOnlineMode() || IsRemoteCopy() || !LockSelf()) return;
    const uint8_t index = aiAgent.GetCurrentActionIndex();
    if (index == StateMachineTable::kNoAction) return;
    tpk::SerialStream stream;
    stream.WriteInt8(flyers::EventHead(kEventAction, index));
    flyers::WriteState(stream, seed2);
    stream.WriteFloat(turnRamp);
    stream.WriteInt8(online.wanderCounter);
    SendEvent(stream, true);
    ++actionEvents;
}

// The caller passes the generator state from before the destination was drawn, not the present
// seed2. The receiver repeats the whole draw from it and so ends with the same generator state as
// the sender.
void UfoSmall301::SendDestinationEvent(uint64_t stateBefore) {
    if (!IsOnlineMode() || IsRemoteCopy()) return;
    tpk::SerialStream stream;
    stream.WriteInt8(flyers::EventHead(kEventDestination));
    flyers::WriteState(stream, stateBefore);
    stream.WriteVector3Half(destination);
    SendEvent(stream, true);
    ++destinationEvents;
}

// The counter moves on before the checks, so it runs on copies and wrecks too. A record goes out
// only on calls whose count divides by kSerializeEvery; on false nothing has been written.
bool UfoSmall301::Serialize(tpk::SerialStream& stream) {
    ++online.serializeCounter;
    if (IsRemoteCopy() || durability <= 0.0f || online.serializeCounter % kSerializeEvery != 0) return false;
    // 3 is bit 1 (velocity, position) plus bit 2 (generator state, two timers), the two groups
    // Deserialize tests for.
    stream.WriteInt8(3);
    stream.WriteVector3Half(flyers::BodyLinearVelocity(flight));
    stream.WriteVector3Half(GetPosition());
    flyers::WriteState(stream, online.savedState);
    stream.WriteInt(pauseTimer);
    stream.WriteInt(moveTimer);
    return true;
}

// The groups are applied one after the other: if the timers turn out broken, the result is false
// but the motion read before them stays in force.
bool UfoSmall301::Deserialize(tpk::SerialStream& stream) {
    if (!IsRemoteCopy() || durability <= 0.0f) return false;
    const int64_t flags = stream.ReadInt();
    if (stream.IsFailed()) return false;
    if (flags & 1) {
        Vector v{0.0f, 0.0f, 0.0f, 1.0f}, at{0.0f, 0.0f, 0.0f, 1.0f};
        stream.ReadVector3(v);
        stream.ReadVector3(at);
        if (stream.IsFailed()) {
            tpk::DebugPrint("UfoSmall301::Deserialize( broken motion )\n");
            return false;
        }
        // A copy that has not arrived yet only gets a new target to head for; Receive is fed once
        // it has arrived. The body takes the sent velocity in both cases.
        const bool wasArrived = online.follower.arrived != 0;
        online.follower.target = {at.x, at.y, at.z, 1.0f};
        if (wasArrived) online.follower.Receive(at, v);
        flyers::SetBodyLinearVelocity(flight, v);
    }
    // The three values are read into locals and checked before any is stored, so a short record
    // never leaves a new state beside old timers.
    if (flags & 2) {
        const uint64_t state = static_cast<uint64_t>(stream.ReadInt());
        const int64_t pause = stream.ReadInt();
        const int64_t move = stream.ReadInt();
        if (stream.IsFailed()) {
            tpk::DebugPrint("UfoSmall301::Deserialize( broken timers )\n");
            return false;
        }
        online.savedState = state;
        pauseTimer = static_cast<int32_t>(pause);
        moveTimer = static_cast<int32_t>(move);
    }
    return true;
}

void UfoSmall301::ReceiveEvent(tpk::SerialStream& stream) {
    // The cursor is kept so that the base class can read the head again when the kind is not one
    // of these.
    const uint64_t start = stream.Cursor();
    const int64_t head = stream.ReadInt();
    if (stream.IsFailed()) {
        tpk::DebugPrint("UfoSmall301::ReceiveEvent( broken event )\n");
        return;
    }
    // The low four bits are the kind, the next four the action: a head of 0x32 is kind 2 with
    // action 3.
    const int32_t kind = static_cast<int32_t>(head & 0x0F);
    const uint32_t action = static_cast<uint32_t>((head >> 4) & 0x0F);
    if (kind < kEventAction || kind > kEventHits) {
        stream.Seek(start);
        GameObjectBase::ReceiveEvent(stream);
        return;
    }
    if (durability <= 0.0f || !usable) return;
    // Actions and way points are obeyed by copies only; pushes and hits are taken on either side.
    if ((kind == kEventAction || kind == kEventDestination) && !IsRemoteCopy()) return;
    switch (kind) {
    case kEventAction: {
        const uint64_t state = static_cast<uint64_t>(stream.ReadInt());
        const float ramp = stream.ReadFloat();
        const int64_t counter = stream.ReadInt();
        if (stream.IsFailed()) {
            tpk::DebugPrint("UfoSmall301::ReceiveEvent( broken action event )\n");
            return;
        }
        // The ramp is stored before the checks below, so it counts even when the action itself is
        // then ignored. An infinite or NaN value is dropped.
        if (std::isfinite(ramp)) turnRamp = ramp;
        if (online.firing) return;
        if (action >= static_cast<uint32_t>(kActionCount)) {
            tpk::DebugPrint("UfoSmall301::ReceiveEvent( action %u out of range )\n", action);
            return;
        }
        // A copy still approaching or aiming is behind the sender, so the switch to the fire wait
        // also sets its fire input.
        if (action == aiAgent.IndexOfFunction(&UfoSmall301::ActionFireWait) &&
            (aiAgent.IsRunning(&UfoSmall301::ActionApproach) || aiAgent.IsRunning(&UfoSmall301::ActionAim)))
            input.fire = 1;
        // Seed and counter go in before the change, so the draws of the new action start from the
        // sender's state.
        seed2 = state;
        online.wanderCounter = static_cast<int8_t>(counter);
        aiAgent.ChangeAction(action);
        return;
    }
    case kEventDestination: {
        const uint64_t state = static_cast<uint64_t>(stream.ReadInt());
        Vector at{0.0f, 0.0f, 0.0f, 1.0f};
        stream.ReadVector3(at);
        if (stream.IsFailed()) {
            tpk::DebugPrint("UfoSmall301::ReceiveEvent( broken destination event )\n");
            return;
        }
        seed2 = state;
        // Run for its draws, which bring the generator and what hangs on it in line with the
        // sender; the point it picks is replaced at once by the received one.
        ChooseWanderDestination();
        destination = {at.x, at.y, at.z, 1.0f};
        return;
    }
    case kEventImpulse: {
        Vector linear, angular;
        if (!flyers::ReadImpulse(stream, linear, angular)) {
            tpk::DebugPrint("UfoSmall301::ReceiveEvent( broken impulse event )\n");
            return;
        }
        flyers::AddBodyVelocities(flight, linear, angular);
        return;
    }
    // Only kEventHits gets here, as the range check turned other kinds away. The hit sound plays
    // once for the batch, however many hits it holds.
    default: {
        std::vector<flyers::RemoteHit> hits;
        flyers::ReadHits(stream, HitPointScale(), hits, "UfoSmall301::ReceiveEvent");
        sparksSpawned += flyers::SpawnRemoteHits(hits, GetWorld(), maxDurability, sparkFactor,
                                                 std::numeric_limits<float>::lowest());
        if (!hits.empty()) PlaySe(kSeHit, GetPosition());
        return;
    }
    }
}
