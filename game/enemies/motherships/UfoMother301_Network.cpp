// UfoMother301 online: the driving peer's serial record (flags, position,
// yaw with the first rotating panel's angle, the behaviour action), the
// events 2 to 5 (movement target, hull opening count, hide, weak-point
// hit) and how a copy follows the driving peer. What a peer sends is
// checked before it is used: a cut-short or out-of-range item is dropped
// with a trace line.
#include <cmath>

#include "base/data/SerialStream.h"
#include "base/text/DebugPrint.h"
#include "game/enemies/motherships/UfoMother301.h"
#include "game/enemies/motherships/UfoMother301_PartsBase.h"
#include "game/objects/GameDataLink.h"

using tpk::mt::Vector;

namespace {

// Keeps copies of the mothership in step with the peer that drives it, by two routes. Serialize
// writes a compact state record that Deserialize unpacks in the same field order, while the Send
// methods build one-off events that ReceiveEvent takes apart by their leading code. Incoming
// positions and yaw mostly land in the online fields, not in the object itself. UpdateOnline then
// eases the object towards those fields step by step, and on the driving peer it also decides when
// a new movement target is worth sending.
constexpr float kTargetEpsilon = 1.1920929e-7f;
constexpr float kYawPull = 0.02f;
constexpr float kPositionPull = 0.07f;
constexpr float kYawLagStep = 0.01f;
constexpr float kYawLagMax = 0.1f;
constexpr int32_t kLastAction = 5;

bool MotherFinite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// Compares counters that wrap at 256: a received value counts as not older when it is 0 to 127
// ahead of the own one. Received 2 against own 250 gives 8 and passes; received 250 against own 2
// gives 248 and fails.
bool UfoMother301::IsNotOlder(uint8_t received, uint8_t own) {
    return static_cast<uint8_t>(received - own) < 128;
}

// Orders the death actions so that Deserialize can refuse a step backwards. Every other action,
// and no action at all, ranks 0.
int32_t UfoMother301::DeathRank(uint8_t index) const {
    if (index == StateMachineTable::kNoAction) return 0;
    if (index == m_action.IndexOfFunction(&UfoMother301::ActionDying)) return 1;
    if (index == m_action.IndexOfFunction(&UfoMother301::ActionFalling)) return 2;
    if (index == m_action.IndexOfFunction(&UfoMother301::ActionCrashed)) return 3;
    return 0;
}

// The counter also advances on a copy, which then returns false with nothing written.
bool UfoMother301::Serialize(tpk::SerialStream& stream) {
    ++online.serialCounter;
    if (IsRemoteCopy()) return false;
    // The action goes out in every record, even at zero durability, so the death actions still
    // reach the copies. Position and yaw stop at zero. Call 60 writes flags 7, call 10 writes 6
    // and call 11 writes 4.
    int32_t flags = 4;
    if (durability > 0.0f) {
        if (online.serialCounter % 60 == 0) flags |= 1;
        if (online.serialCounter % 10 == 0) flags |= 2;
    }
    stream.WriteInt8(static_cast<int8_t>(flags));
    if (flags & 1) stream.WriteVector3Half(GetPosition());
    if (flags & 2) {
        stream.WriteFloat(yaw);
        const UfoMother301_PartsBase* rotating = nullptr;
        for (int32_t i = 0; i < m_panels.Count() && !rotating; ++i) {
            const UfoMother301_PartsBase* panel = m_panels.Live(i);
            if (panel && panel->IsRotating()) rotating = panel;
        }
        stream.WriteInt8(rotating ? 1 : 0);
        if (rotating) stream.WriteFloat(rotating->GetRotationAngle());
    }
    if (flags & 4) stream.WriteInt8(static_cast<int8_t>(ActionIndex()));
    return true;
}

// Reads the sections in the order Serialize wrote them; the stream has no field markers, so both
// sides must change together. Each section is stored as soon as it passes its checks, and a
// failure ends the reading there.
void UfoMother301::Deserialize(tpk::SerialStream& stream) {
    if (!IsRemoteCopy()) return;
    const int64_t flags = stream.ReadInt();
    if (stream.IsFailed()) {
        tpk::DebugPrint(u"UfoMother301::Deserialize( record cut short )\n");
        return;
    }
    if (flags & 1) {
        Vector at{0.0f, 0.0f, 0.0f, 1.0f};
        if (!stream.ReadVector3(at) || !MotherFinite(at)) {
            tpk::DebugPrint(u"UfoMother301::Deserialize( bad position )\n");
            return;
        }
        online.remotePosition = {at.x, at.y, at.z, 1.0f};
    }
    if (flags & 2) {
        const float remoteYaw = stream.ReadFloat();
        const int64_t hasAngle = stream.ReadInt();
        // The angle is present only when the byte before it is nonzero. Reading it regardless
        // would consume the action byte that follows.
        const float angle = hasAngle != 0 ? stream.ReadFloat() : 0.0f;
        if (stream.IsFailed() || !std::isfinite(remoteYaw) || !std::isfinite(angle)) {
            tpk::DebugPrint(u"UfoMother301::Deserialize( bad rotation )\n");
            return;
        }
        online.remoteYaw = remoteYaw;
        if (hasAngle != 0) {
            for (int32_t i = 0; i < m_panels.Count(); ++i) {
                UfoMother301_PartsBase* panel = m_panels.Live(i);
                if (panel && panel->IsRotating()) panel->SetRemoteRotationAngle(angle);
            }
        }
    }
    if (flags & 4) {
        const int64_t read = stream.ReadInt();
        if (stream.IsFailed()) {
            tpk::DebugPrint(u"UfoMother301::Deserialize( action cut short )\n");
            return;
        }
        // The index was written as a signed byte, so masking restores values above 127 before the
        // range test.
        const uint8_t index = static_cast<uint8_t>(read & 0xFF);
        if (index > kLastAction && index != StateMachineTable::kNoAction) {
            tpk::DebugPrint(u"UfoMother301::Deserialize( action %d out of range )\n", static_cast<int32_t>(index));
            return;
        }
        const uint8_t current = ActionIndex();
        // Living actions share rank 0 and may replace each other freely, but death only moves
        // forward. A copy that is falling (2) ignores a late record that still says dying (1) or
        // names a living action.
        if (index != current && DeathRank(index) >= DeathRank(current)) m_action.ChangeAction(static_cast<uint32_t>(index));
    }
}

void UfoMother301::ReceiveEvent(tpk::SerialStream& stream) {
    const uint64_t start = stream.Cursor();
    const int64_t code = stream.ReadInt();
    if (stream.IsFailed()) {
        tpk::DebugPrint(u"UfoMother301::ReceiveEvent( event cut short )\n");
        return;
    }
    // Codes below 2 belong to the base class, which must read the code itself, hence the rewind to
    // the start.
    if (code < 2) {
        stream.Seek(start);
        GameObjectBase::ReceiveEvent(stream);
        return;
    }
    if (durability <= 0.0f) return;
    // Movement and hiding are decided by the driving peer, so it does not take them from others. A
    // weak-point hit (5) is accepted on either side.
    if (!IsRemoteCopy() && (code == 2 || code == 4)) return;
    switch (code) {
        case 2: {
            Vector at{0.0f, 0.0f, 0.0f, 1.0f}, target{0.0f, 0.0f, 0.0f, 1.0f};
            const bool read = stream.ReadVector3(at) && stream.ReadVector3(target);
            const int64_t has = stream.ReadInt();
            // Nothing is stored until the whole event has been read and checked, so a bad one
            // leaves position, target and flag as they were.
            if (!read || stream.IsFailed() || !MotherFinite(at) || !MotherFinite(target)) {
                tpk::DebugPrint(u"UfoMother301::ReceiveEvent( bad move event )\n");
                return;
            }
            online.remotePosition = {at.x, at.y, at.z, 1.0f};
            movementTarget = {target.x, target.y, target.z, 1.0f};
            hasTarget = has != 0 ? 1 : 0;
            return;
        }
        case 3: {
            const int64_t count = stream.ReadInt();
            if (stream.IsFailed()) return;
            openingCounter = static_cast<uint8_t>(count & 0xFF);
            return;
        }
        case 4:
            if (!m_hull.IsRunning(&UfoMother301::HullHide)) m_hull.ChangeState(&UfoMother301::HullHide);
            return;
        case 5: {
            Vector at{0.0f, 0.0f, 0.0f, 1.0f};
            const bool read = stream.ReadVector3(at);
            const int64_t count = stream.ReadInt();
            if (!read || stream.IsFailed() || !MotherFinite(at)) {
                tpk::DebugPrint(u"UfoMother301::ReceiveEvent( bad hit event )\n");
                return;
            }
            // A hit that arrives while the countdown is still running does not restart the
            // reaction, but it can still mark the opening as damaged below.
            if (weakpointCountdown == 0) StartWeakpointHit({at.x, at.y, at.z, 1.0f});
            // The hit carries the sender's opening count. A hit from an earlier opening compares
            // as older and must not count against the present one.
            if (IsNotOlder(static_cast<uint8_t>(count & 0xFF), openingCounter) &&
                m_hull.IsRunning(&UfoMother301::HullOpen))
                damagedWhileOpen = 1;
            return;
        }
        default:
            return;
    }
}

void UfoMother301::UpdateOnline() {
    if (durability <= 0.0f) return;
    if (!IsRemoteCopy()) {
        // Both the target and its flag are compared with what was last sent, so an event goes out
        // only on a change and not on every step.
        const float moved = tpk::mt::Vec3Length(tpk::mt::Vec3Sub(movementTarget, online.lastSentTarget));
        if (moved > kTargetEpsilon || hasTarget != online.lastSentHasTarget) {
            online.lastSentTarget = movementTarget;
            online.lastSentHasTarget = hasTarget;
            SendMoveEvent();
        }
        // The driving peer keeps the follow fields equal to its own state, so they hold no stale
        // error to pull towards.
        online.remotePosition = GetPosition();
        online.remoteYaw = yaw;
        online.yawLag = 0.0f;
        return;
    }
    // A copy records the received target as already sent, so these fields always match the target
    // it holds.
    online.lastSentTarget = movementTarget;
    online.lastSentHasTarget = hasTarget;
    // Taken before either angle moves, because the lag test below needs the same error. With an
    // error of 0.5 the yaw closes 0.01 in this step.
    const float e = online.remoteYaw - yaw;
    yaw += e * kYawPull;
    // Records with yaw come only every tenth call, so the remote angle keeps turning at the known
    // rate in between. The lag grows by 0.01 a step up to 0.1 and drops to zero as soon as the
    // copy is no longer ahead.
    online.remoteYaw += yawRate;
    // Ahead of the driving peer in the turning direction: slow down.
    online.yawLag = yawRate * e < 0.0f ? std::min(online.yawLag + kYawLagStep, kYawLagMax) : 0.0f;
    tpk::mt::Matrix world = GetWorld();
    const Vector at = GetPosition();
    // Only the translation row is replaced, which keeps the rotation. A copy 100 units off moves 7
    // units in this step.
    world.SetRow(3, {at.x + (online.remotePosition.x - at.x) * kPositionPull,
                     at.y + (online.remotePosition.y - at.y) * kPositionPull,
                     at.z + (online.remotePosition.z - at.z) * kPositionPull, 1.0f});
    SetWorld(world);
    // Moves the remembered position on by the velocity, so the pull aims at where the driving peer
    // should be now and not at where it last reported.
    online.remotePosition = {online.remotePosition.x + velocity.x, online.remotePosition.y + velocity.y,
                             online.remotePosition.z + velocity.z, 1.0f};
}

// ---- Events ----

namespace {

void MotherSent(UfoMother301& mother, int32_t code) {
    ++mother.eventsSent;
    mother.lastEventSent = code;
}

}  // namespace

// The order of code, position, target and flag must match case 2 of ReceiveEvent.
void UfoMother301::SendMoveEvent() {
    if (!IsOnlineMode() || IsRemoteCopy()) return;
    tpk::SerialStream stream;
    stream.WriteInt8(2);
    stream.WriteVector3Half(GetPosition());
    stream.WriteVector3Half(movementTarget);
    stream.WriteInt8(static_cast<int8_t>(hasTarget));
    SendEvent(stream, false);
    MotherSent(*this, 2);
}

void UfoMother301::SendOpenCountEvent() {
    if (!IsOnlineMode() || IsRemoteCopy()) return;
    tpk::SerialStream stream;
    stream.WriteInt8(3);
    stream.WriteInt8(static_cast<int8_t>(openingCounter));
    SendEvent(stream, false);
    MotherSent(*this, 3);
}

void UfoMother301::SendHideEvent() {
    if (!IsOnlineMode() || IsRemoteCopy()) return;
    tpk::SerialStream stream;
    stream.WriteInt8(4);
    SendEvent(stream, false);
    MotherSent(*this, 4);
}

// Unlike the other senders this one has no test for a remote copy, so whichever peer registers the
// hit can report it. The opening count lets the receiver tell which opening was hit.
void UfoMother301::SendWeakpointHitEvent(const Vector& position) {
    if (!IsOnlineMode()) return;
    tpk::SerialStream stream;
    stream.WriteInt8(5);
    stream.WriteVector3Half(position);
    stream.WriteInt8(static_cast<int8_t>(openingCounter));
    SendEvent(stream, false);
    MotherSent(*this, 5);
}
