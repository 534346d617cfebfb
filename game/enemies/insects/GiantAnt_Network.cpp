// The giant ant's AI in step across the peers: the periodic record of its
// random states and coarse AI timers, the plan event that makes owner and
// copies plan alike, and the attack gate that lets a copy attack only when
// the owner did. Copies run the same AI as the owner from the same states;
// the owner corrects them cheaply rather than sending every decision.
#include <algorithm>

#include "base/data/SerialStream.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "game/enemies/insects/GiantAnt.h"
#include "game/objects/GameDataLink.h"

int32_t GiantAnt::CountdownCode(int32_t countdown) {
    if (countdown >= 41) return 0;
    if (countdown >= 11) return 1;
    if (countdown >= 1) return 2;
    return 3;
}

void GiantAnt::ApplyCountdownCode(int32_t code, int32_t& countdown) {
    switch (code) {
        case 1: countdown = std::clamp(countdown, 10, 40); break;
        case 2: countdown = std::min(countdown, 10); break;
        case 3: countdown = 0; break;
        default: break;
    }
}

void GiantAnt::SetUpNetworkSync() {
    antNet = {};
    antNet.aiRandomCopy = seed2;
    tpk::mt::RandomStep(seed2);
}

bool GiantAnt::Serialize(tpk::SerialStream& stream) {
    InsectBase::Serialize();
    const uint32_t c = static_cast<uint32_t>(serializeCounter);
    uint32_t flags = 0;
    if (!IsRemoteCopy() && durability > 0.0f) {
        // The walker state (flag 1) belongs to the walking-character sync
        // control of the online layer and goes out once that exists.
        if (GetAppliedFlags() & UpdateFlags::AiUpdate) {
            if (c % 80 == 0) flags |= kSyncAiRandom;
            else if (c % 6 == 0) flags |= kSyncTimers;
            if (antNet.timersChanged) {
                flags |= kSyncTimers;
                antNet.timersChanged = 0;
            }
        }
    }
    if (stream.Size() == 0 && flags == 0) return false;
    bool ok = stream.WriteInt(static_cast<int32_t>(flags));
    if (flags & kSyncSecondRandom) ok = ok && stream.WriteInt64(static_cast<int64_t>(seed2));
    if (flags & kSyncTimers) {
        const int32_t timers = CountdownCode(goalCountdown) | CountdownCode(wanderCountdown) << 2 |
                               CountdownCode(replanCountdown) << 4 | (antNet.localAttack & 3) << 6;
        ok = ok && stream.WriteInt(timers);
    }
    if (flags & kSyncAiRandom) ok = ok && stream.WriteInt64(static_cast<int64_t>(antNet.aiRandomCopy));
    return ok;
}

bool GiantAnt::Deserialize(tpk::SerialStream& stream) {
    const int64_t flags = stream.ReadInt();
    if (stream.IsFailed() || flags < 0 || flags > 15) {
        tpk::DebugPrint("GiantAnt::Deserialize( broken flags )\n");
        return false;
    }
    if (flags & kSyncWalker) {
        // Its form comes with the online layer's sync control: nothing after
        // it can be found, so the record is left unread.
        tpk::DebugPrint("GiantAnt::Deserialize( walker state not readable here )\n");
        return false;
    }
    int64_t second = 0, timers = 0, aiRandom = 0;
    if (flags & kSyncSecondRandom) second = stream.ReadInt();
    if (flags & kSyncTimers) timers = stream.ReadInt();
    if (flags & kSyncAiRandom) aiRandom = stream.ReadInt();
    if (stream.IsFailed() || timers < 0 || timers > 0xFF) {
        tpk::DebugPrint("GiantAnt::Deserialize( broken record )\n");
        return false;
    }
    if (!IsRemoteCopy() || durability <= 0.0f) return true;
    if (flags & kSyncSecondRandom) seed2 = static_cast<uint64_t>(second);
    if (flags & kSyncTimers) {
        ApplyCountdownCode(static_cast<int32_t>(timers & 3), goalCountdown);
        ApplyCountdownCode(static_cast<int32_t>(timers >> 2 & 3), wanderCountdown);
        ApplyCountdownCode(static_cast<int32_t>(timers >> 4 & 3), replanCountdown);
        antNet.receivedAttack = static_cast<uint8_t>(timers >> 6 & 3);
    }
    if (flags & kSyncAiRandom) antNet.aiRandomCopy = static_cast<uint64_t>(aiRandom);
    return true;
}

void GiantAnt::ReceiveEvent(tpk::SerialStream& stream) {
    const uint64_t start = stream.Cursor();
    const int64_t kind = stream.ReadInt();
    if (stream.IsFailed()) {
        tpk::DebugPrint("GiantAnt::ReceiveEvent( broken event )\n");
        return;
    }
    if (kind != kPlanEvent) {
        stream.Seek(start);
        GameObjectBase::ReceiveEvent(stream);
        return;
    }
    const int64_t aiRandom = stream.ReadInt();
    const int64_t second = stream.ReadInt();
    const int64_t attack = stream.ReadInt();
    if (stream.IsFailed() || attack < 0 || attack > 3) {
        tpk::DebugPrint("GiantAnt::ReceiveEvent( broken plan )\n");
        return;
    }
    // Only the owner plans for everyone: a plan arriving at it is ignored.
    if (!IsRemoteCopy() || durability <= 0.0f) return;
    antNet.aiRandomCopy = static_cast<uint64_t>(second);
    seed2 = static_cast<uint64_t>(aiRandom);
    PlanRoam();
    seed2 = antNet.aiRandomCopy;
    tpk::mt::RandomStep(seed2);
    antNet.localAttack = antNet.receivedAttack = static_cast<uint8_t>(attack);
}

void GiantAnt::Replan() {
    if (!IsOnlineMode()) {
        PlanRoam();
        return;
    }
    // A copy waits for the owner's plan event.
    if (IsRemoteCopy()) return;
    tpk::SerialStream stream;
    stream.WriteInt(kPlanEvent);
    stream.WriteInt64(static_cast<int64_t>(antNet.aiRandomCopy));
    stream.WriteInt64(static_cast<int64_t>(seed2));
    stream.WriteInt(antNet.localAttack & 3);
    SendEvent(stream, true);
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
        antNet.localAttack = antNet.receivedAttack;
        return true;
    }
    antNet.localAttack = static_cast<uint8_t>((antNet.localAttack + 1) & 3);
    antNet.receivedAttack = antNet.localAttack;
    antNet.timersChanged = 1;
    return true;
}

void GiantAnt::OnlinePreStep() {
    if (durability <= 0.0f) return;
    // The owner's counters agree by definition; a roaming copy takes the
    // owner's count without attacking, a chasing one attacks at once when
    // the owner attacked (through the gate).
    if (!IsRemoteCopy() || goalCountdown <= 0) {
        antNet.localAttack = antNet.receivedAttack;
        return;
    }
    if (antNet.localAttack != antNet.receivedAttack) attackCountdown = 0;
}
