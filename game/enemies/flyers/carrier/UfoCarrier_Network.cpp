// UfoCarrier online: the driving peer's periodic record (position every
// 60th call, heading every 120th), the hatch and route-target events, and
// how a copy follows. What a peer sends is checked before it is used: a
// cut-short or non-finite item is dropped with a trace line.
#include <cmath>

#include "base/data/SerialStream.h"
#include "base/text/DebugPrint.h"
#include "game/enemies/flyers/carrier/UfoCarrier.h"
#include "game/objects/GameDataLink.h"

using tpk::mt::Vector;

namespace {

// Keeps a carrier in step between peers. The driving peer sends position and heading records from
// Serialize, and hatch and route events as they occur; a copy stores what it receives, and
// SyncStep draws it towards the stored position a little per step. Damage events are the exception
// to this one-way flow, since they are handled before the copy check. Readers take fields in the
// order the senders write them, so both sides must change together.
bool CarrierFinite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

bool UfoCarrier::Serialize(tpk::SerialStream& stream) {
    // Counted before the early returns, so calls that send nothing count too. Call 60 gives flags
    // 1, position alone; call 120 gives flags 3, position and then heading.
    ++syncCounter;
    if (durability <= 0.0f || IsRemoteCopy()) return false;
    int32_t flags = 0;
    if (syncCounter % kPositionEvery == 0) flags |= 1;
    if (syncCounter % kYawEvery == 0) flags |= 2;
    if (flags == 0) return false;
    stream.WriteInt8(static_cast<int8_t>(flags));
    if (flags & 1) stream.WriteVector3Half(GetPosition());
    // The target yaw is sent, not the current angle, and the receiver stores it in the same field.
    if (flags & 2) stream.WriteFloat(targetAngles.y);
    return true;
}

void UfoCarrier::Deserialize(tpk::SerialStream& stream) {
    if (!IsRemoteCopy() || durability <= 0.0f) return;
    const int64_t flags = stream.ReadInt();
    if (stream.IsFailed()) {
        tpk::DebugPrint(u"UfoCarrier::Deserialize( record cut short )\n");
        return;
    }
    if (flags & 1) {
        Vector at{0.0f, 0.0f, 0.0f, 1.0f};
        if (!stream.ReadVector3(at) || !CarrierFinite(at)) {
            tpk::DebugPrint(u"UfoCarrier::Deserialize( bad position )\n");
            return;
        }
        // Stored, not applied: SyncStep moves the copy there gradually. It is kept even if the
        // heading after it turns out bad.
        receivedPosition = {at.x, at.y, at.z, 1.0f};
    }
    if (flags & 2) {
        const float yaw = stream.ReadFloat();
        if (stream.IsFailed() || !std::isfinite(yaw)) {
            tpk::DebugPrint(u"UfoCarrier::Deserialize( bad heading )\n");
            return;
        }
        targetAngles.y = yaw;
    }
}

void UfoCarrier::ReceiveEvent(tpk::SerialStream& stream) {
    const uint64_t start = stream.Cursor();
    const int64_t code = stream.ReadInt();
    if (stream.IsFailed()) {
        tpk::DebugPrint(u"UfoCarrier::ReceiveEvent( event cut short )\n");
        return;
    }
    // The base reads the code itself, so the stream goes back to the start first. The same holds
    // for ReceiveBaseEvent below.
    if (code < kEventHatch) {
        stream.Seek(start);
        GameObjectBase::ReceiveEvent(stream);
        return;
    }
    // Handled ahead of the copy check in ReceiveBaseEvent, so a driving peer also shows hits
    // reported by others.
    if (code == kEventDamage) {
        // A hit on another peer: its cue and flash here, between bursts.
        if (durability > 0.0f) ReceiveDamageEvent();
        return;
    }
    stream.Seek(start);
    ReceiveBaseEvent(stream);
}

bool UfoCarrier::ReceiveBaseEvent(tpk::SerialStream& stream) {
    const int64_t code = stream.ReadInt();
    if (stream.IsFailed() || !IsRemoteCopy() || durability <= 0.0f) return false;
    if (code == kEventHatch) {
        const int64_t open = stream.ReadInt();
        if (stream.IsFailed()) {
            tpk::DebugPrint(u"UfoCarrier::ReceiveEvent( hatch event cut short )\n");
            return true;
        }
        // An order for a state the hatch is already in or moving to is ignored, so a repeated
        // event does not restart the clip.
        if (CanSwitchHatch(open != 0)) {
            closePending = 0;
            ChangeHatch(open != 0 ? &UfoCarrier::StateOpening : &UfoCarrier::StateClosing);
        }
        return true;
    }
    if (code == kEventRoute) {
        const int64_t has = stream.ReadInt();
        Vector target{0.0f, 0.0f, 0.0f, 1.0f}, at{0.0f, 0.0f, 0.0f, 1.0f};
        // Everything is read and checked before a field changes, so a bad event leaves the old
        // target and position whole.
        const bool read = !stream.IsFailed() && stream.ReadVector3(target) && stream.ReadVector3(at);
        if (!read || !CarrierFinite(target) || !CarrierFinite(at)) {
            tpk::DebugPrint(u"UfoCarrier::ReceiveEvent( bad route event )\n");
            return true;
        }
        hasTarget = has != 0 ? 1 : 0;
        announcedTarget = {target.x, target.y, target.z, 1.0f};
        receivedPosition = {at.x, at.y, at.z, 1.0f};
        return true;
    }
    return false;
}

void UfoCarrier::SyncStep() {
    if (durability <= 0.0f) return;
    // Runs ahead of the copy branch because copies send damage events too and need their cooldown
    // to run down.
    if (wreck.damageCooldown > 0) --wreck.damageCooldown;
    if (!IsRemoteCopy()) {
        if (GetRouteExplorer() && moving) {
            const float moved = tpk::mt::Vec3Length(tpk::mt::Vec3Sub(moveTarget, announcedTarget));
            // Without the hasTarget test, a new target lying exactly where the last loss was
            // announced would never be sent.
            if (moved > kTargetEpsilon || !hasTarget) {
                hasTarget = 1;
                announcedTarget = {moveTarget.x, moveTarget.y, moveTarget.z, 1.0f};
                SendRouteEvent();
            }
        } else if (hasTarget) {
            // Clearing the flag makes the loss of the target go out once, not on each step.
            hasTarget = 0;
            announcedTarget = GetPosition();
            SendRouteEvent();
        }
        return;
    }
    // A falling copy follows its own fall and is no longer pulled.
    if (flightMode == kFalling) return;
    const Vector at = GetPosition();
    // Closes 7% of the gap per step: 10 units off moves 0.7 and leaves 9.3. With a still target,
    // about half is left after ten steps.
    const Vector shift{(receivedPosition.x - at.x) * kCopyPull, (receivedPosition.y - at.y) * kCopyPull,
                       (receivedPosition.z - at.z) * kCopyPull, 0.0f};
    tpk::mt::Matrix world = GetWorld();
    world.SetRow(3, {at.x + shift.x, at.y + shift.y, at.z + shift.z, 1.0f});
    SetWorld(world);
    m_sway.Shift(shift);
    // Between records the copy goes on with its own velocity.
    receivedPosition = {receivedPosition.x + velocity.x, receivedPosition.y + velocity.y,
                        receivedPosition.z + velocity.z, 1.0f};
}

bool UfoCarrier::CanSwitchHatch(bool open) {
    if (durability <= 0.0f) return false;
    // Opening and open both refuse another open, and closed and closing another close; a saucer
    // without durability refuses both.
    if (open) return !IsHatch(&UfoCarrier::StateOpening) && !IsHatch(&UfoCarrier::StateOpen);
    return !IsHatch(&UfoCarrier::StateClosed) && !IsHatch(&UfoCarrier::StateClosing);
}

// ---- Sending ----

namespace {

void CarrierSent(UfoCarrier& carrier, int32_t code) {
    ++carrier.eventsSent;
    carrier.lastEventSent = code;
}

}  // namespace

void UfoCarrier::SendHatchEvent(bool open) {
    tpk::SerialStream stream;
    stream.WriteInt8(static_cast<int8_t>(kEventHatch));
    stream.WriteInt8(open ? 1 : 0);
    SendEvent(stream, false);
    CarrierSent(*this, kEventHatch);
}

void UfoCarrier::SendRouteEvent() {
    tpk::SerialStream stream;
    stream.WriteInt8(static_cast<int8_t>(kEventRoute));
    stream.WriteInt8(static_cast<int8_t>(hasTarget));
    stream.WriteVector3Half(announcedTarget);
    stream.WriteVector3Half(GetPosition());
    SendEvent(stream, false);
    CarrierSent(*this, kEventRoute);
}

void UfoCarrier::SendDamageEvent() {
    // Offline nothing is sent and the cooldown stays as it is.
    if (!IsOnlineMode() || wreck.damageCooldown > 0) return;
    tpk::SerialStream stream;
    stream.WriteInt8(static_cast<int8_t>(kEventDamage));
    SendEvent(stream, false);
    CarrierSent(*this, kEventDamage);
    // The length is set by the kind's constructor: 80 steps for the 301, 20 for the 401. SyncStep
    // counts it down.
    wreck.damageCooldown = damageEventCooldown;
}
