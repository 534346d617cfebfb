// VehicleBase online: which peer produces each seat's inputs and applies
// damage, the seat, dead and durability notes, weapon events, the rider
// input record on the wire and the following of remote riders' aims.
#include <algorithm>
#include <cmath>

#include "base/data/SerialStream.h"
#include "base/math/Random.h"
#include "base/text/DebugPrint.h"
#include "framework/app/GlobalRandom.h"
#include "game/objects/GameDataLink.h"
#include "game/objects/GameNetworkLink.h"
#include "game/soldiers/HumanBase.h"
#include "game/soldiers/weapons/WeaponBase.h"
#include "game/vehicles/VehicleBase.h"
#include "game/vehicles/VehicleWeaponAim.h"

namespace {

constexpr int32_t kMaxBackOff = 8;

uint32_t KeyOf(const GameObjectBase* object) { return static_cast<uint32_t>(GetGameNetwork().GetObjectKey(object)); }

// Online with a session that keeps the object's sync record.
bool HasSyncRecord() { return IsOnlineMode() && GetGameNetwork().HasGameSession(); }

float Finite(float value) { return std::isfinite(value) ? value : 0.0f; }

}  // namespace

// Each back-off level halves both the base and the random span. Level 0 gives 400 to 699 steps,
// level 3 gives 50 to 86, and level 8 gives exactly 1, since 400 >> 8 and 300 >> 8 are both 1 and
// the scaled draw rounds down to 0.
int32_t VehicleBase::NoteTimerFor(int32_t backOff, uint64_t drawn) {
    const int32_t k = std::clamp(backOff, 0, kMaxBackOff);
    const uint64_t high = drawn >> 32;
    const uint64_t span = static_cast<uint64_t>(300 >> k);
    return (400 >> k) + static_cast<int32_t>((high * span) >> 32);
}

// The timer uses the back-off before it is lowered, so a back-off of 3 yields waits from 50, 100,
// 200 and then 400 steps upwards on successive calls. Each call also advances the global random
// state by one step.
void VehicleBase::ResetNoteTimer(VehicleSeat& seat) {
    uint64_t& state = xgs::GlobalRandomSeed();
    tpk::mt::RandomStep(state);
    seat.noteTimer = NoteTimerFor(seat.noteBackOff, state);
    if (seat.noteBackOff > 0) --seat.noteBackOff;
}

// True also covers having nothing to send: offline, no session, or a seat without a human. The
// fields go out in the order ReceiveNoteEvent reads them: kind, seat index, rider key, ride
// sequence.
bool VehicleBase::SendSeatNote(const VehicleSeat& seat) {
    if (!HasSyncRecord()) return true;
    const auto* human = dynamic_cast<const HumanBase*>(seat.occupant);
    if (!human) return true;
    tpk::SerialStream note;
    note.WriteInt(kSeatNote);
    note.WriteInt(SeatIndex(&seat));
    note.WriteInt(GetGameNetwork().GetObjectKey(human));
    note.WriteInt(human->net.rideSequence);
    return SendNoteEvent(note);
}

bool VehicleBase::SendDeadNote() {
    if (!HasSyncRecord()) return true;
    tpk::SerialStream note;
    note.WriteInt(kDeadNote);
    return SendNoteEvent(note);
}

bool VehicleBase::SendDurabilityNote() {
    // A vehicle at zero durability sends nothing here; its end travels as the dead note instead.
    if (!IsOnlineMode() || durability <= 0.0f) return true;
    if (!IsAiDriven()) {
        const LockedGameObject driver = seats.empty() ? LockedGameObject{} : LockGameObject(seats[0].riderHandle);
        // The peer of a local driver reports, or the host for an empty vehicle.
        if (driver.object && driver.object->IsRemoteCopy()) return true;
        if (!driver.object && !GetGameNetwork().IsHost()) return true;
    }
    return GameObjectBase::SendDurabilityNote();
}

bool VehicleBase::AcceptRemoteDamage(bool remote, bool forced) {
    if (!IsRemoteCopy()) {
        tpk::DebugPrint("(%x)RemoteDamage :: true\n", KeyOf(this));
        return true;
    }
    const bool value = GameObjectBase::AcceptRemoteDamage(remote, forced);
    tpk::DebugPrint("(%x)RemoteDamage :: %d,%d\n", KeyOf(this), forced ? 1 : 0, value ? 1 : 0);
    // For a remote copy the base's answer stands unless this peer is the host and no remote rider
    // drives. The host then accepts the damage whatever the base said, in line with
    // HasDamageAuthority.
    if (!GetGameNetwork().IsHost() || IsDriverRemote()) return value;
    return true;
}

int32_t VehicleBase::Authority() const {
    // A ridden vehicle follows its riders.
    if (!IsAiDriven()) return 0;
    // The override and the result number the peers the opposite way round: override 1 (this peer)
    // returns 2, and override 2 (another peer) returns 1. The result 0 is kept for vehicles that
    // no AI drives.
    if (authorityOverride == 1) return 2;
    if (authorityOverride == 2) return 1;
    return GetGameNetwork().IsHost() ? 2 : 1;
}

void VehicleBase::OnlineUpdate() {
    if (durability <= 0.0f) return;
    // The override is cleared on every call while the vehicle lives, so whoever needs it to last
    // must set it again after each one.
    authorityOverride = 0;
    sendsTargetEvents = IsAiDriven();
}

// False does not mean that a local driver exists: it is also the answer for a vehicle without
// seats, an empty seat 0 or a driver whose object is gone.
bool VehicleBase::IsDriverRemote() const {
    if (seats.empty()) return false;
    const LockedGameObject driver = LockGameObject(seats[0].riderHandle);
    return driver.object && driver.object->IsRemoteCopy();
}

bool VehicleBase::HasDamageAuthority() const {
    if (!IsOnlineMode() || !IsRemoteCopy()) return true;
    return GetGameNetwork().IsHost() && !IsDriverRemote();
}

bool VehicleBase::RemoteMotionInBounds(const char* reader, const tpk::mt::Vector* position,
                                       const tpk::mt::Vector* velocity) const {
    // The test is written as a negated "within bounds" so that a NaN coordinate, for which every
    // comparison is false, is refused too.
    if (position && !(std::fabs(position->x) <= kRemoteExtent && std::fabs(position->y) <= kRemoteExtent &&
                      std::fabs(position->z) <= kRemoteExtent)) {
        tpk::DebugPrint("%s( position %.1f %.1f %.1f past the map : refused )\n", reader, position->x, position->y,
                        position->z);
        return false;
    }
    if (velocity) {
        const float speed = std::sqrt(velocity->x * velocity->x + velocity->y * velocity->y + velocity->z * velocity->z);
        // With the default top speed of 60 the limit is 240 units a second. A negative top speed
        // counts as 0, which lets only a standing copy through.
        const float limit = kRemoteSpeedFactor * std::max(TopSpeed(), 0.0f);
        // Negated for the same reason as the position test: a NaN speed fails the comparison and
        // is refused.
        if (!(speed <= limit)) {
            tpk::DebugPrint("%s( speed %.1f past %.1f : refused )\n", reader, speed, limit);
            return false;
        }
    }
    return true;
}

bool VehicleBase::IsSeatLocal(int32_t n) const {
    if (n < 0 || n >= SeatCount()) return false;
    const bool ai = IsAiDriven();
    // Manned means driven by the AI or having an occupant in any seat, not just in the one asked
    // about.
    bool manned = ai;
    for (const VehicleSeat& seat : seats) manned = manned || seat.occupant != nullptr;
    const VehicleSeat& seat = seats[static_cast<size_t>(n)];
    const LockedGameObject rider = LockGameObject(seat.riderHandle);
    if (n == 0) {
        // While anyone is aboard, seat 0 is local unless its own rider is a remote copy, so an
        // empty driver's seat beside a passenger also counts as local.
        if (manned) return !(rider.object && rider.object->IsRemoteCopy());
        // With nobody aboard, the peer of the last driver goes on producing seat 0's inputs, as
        // long as that rider's object still exists.
        const LockedGameObject previous = LockGameObject(seat.previousRider);
        return previous.object && !previous.object->IsRemoteCopy();
    }
    // The other seats have no such fallback: without an occupant or the AI they produce no inputs
    // here.
    if (!seat.occupant && !ai) return false;
    return !(rider.object && rider.object->IsRemoteCopy());
}

void VehicleBase::WriteRiderInput(const VehicleRiderInput& input, tpk::SerialStream& stream, uint32_t mask) {
    const float values[6] = {input.move.x, input.move.y,      input.aim.x,
                             input.aim.y,  input.triggers[0], input.triggers[1]};
    // Value i belongs to bit i of InputField, so this array, the one in ReadRiderInput and the
    // enum must keep the same order. Mask 0x12, for example, writes move.y and then the first
    // trigger.
    for (int32_t i = 0; i < 6; ++i)
        if (mask & (1u << i)) stream.WriteFloat(Finite(values[i]));
    if (mask & kButtons) stream.WriteInt8(static_cast<int8_t>(input.buttons));
}

bool VehicleBase::ReadRiderInput(VehicleRiderInput& input, tpk::SerialStream& stream, uint32_t mask) {
    float* fields[6] = {&input.move.x, &input.move.y,      &input.aim.x,
                        &input.aim.y,  &input.triggers[0], &input.triggers[1]};
    for (int32_t i = 0; i < 6; ++i) {
        if ((mask & (1u << i)) == 0) continue;
        // The drive uses the sticks and triggers as they come: a peer's NaN
        // or infinity would spread through the vehicle's motion.
        const float value = stream.ReadFloat();
        if (!std::isfinite(value))
            tpk::DebugPrint("VehicleBase::ReadRiderInput( field %d not finite : read as 0 )\n", i);
        *fields[i] = Finite(value);
    }
    // The byte was written as signed, so buttons 0x80 may come back as -128; keeping the low eight
    // bits restores 0x80.
    if (mask & kButtons) input.buttons = static_cast<uint8_t>(stream.ReadInt() & 0xFF);
    // The failure is checked only after the fields have been stored, so on false the input may
    // already be partly overwritten. A caller that needs its old values must read into a copy.
    if (stream.IsFailed()) {
        tpk::DebugPrint("VehicleBase::ReadRiderInput( cut short )\n");
        return false;
    }
    return true;
}

void VehicleBase::FollowRemoteAims() {
    for (VehicleSeat& seat : seats) {
        VehicleWeaponAim* aim = seat.weaponAim;
        if (!aim) continue;
        // The handle is tested rather than the occupant pointer, so a rider whose object is gone
        // is treated like an empty seat.
        const LockedGameObject rider = LockGameObject(seat.riderHandle);
        if (rider.object && rider.object->IsRemoteCopy()) {
            aim->remote = true;
            aim->FollowAngle(aim->pitch, aim->receivedPitch);
            aim->FollowAngle(aim->yaw, aim->receivedYaw);
            // The received rates hold a while after each message, then the
            // motor falls quiet.
            if (aim->remoteHold != 0) {
                --aim->remoteHold;
            } else {
                aim->remotePitchRate = aim->remoteYawRate = 0.0f;
            }
        } else {
            aim->remote = false;
            aim->remoteHold = 0;
            // While the aim is worked here, the received angles mirror the current ones. When a
            // remote rider takes the seat, the turret therefore starts following from where it
            // points and not from angles left by an earlier rider.
            aim->receivedPitch = aim->pitch.angle;
            aim->receivedYaw = aim->yaw.angle;
            aim->remotePitchRate = aim->remoteYawRate = 0.0f;
        }
    }
}

GameObjectBase* VehicleBase::GetControllerOfChild(const xgs::game::SceneObject* child) const {
    if (!child) return nullptr;
    for (const VehicleSeat& seat : seats) {
        for (const VehicleWeaponSlot* slot : seat.weaponSlots) {
            // The first seat that lists the weapon's slot decides the answer, even when a later
            // seat lists it too.
            if (slot->weapon != child) continue;
            // The occupant is a raw pointer, so it is handed out only while the rider's handle
            // still resolves.
            return LockGameObject(seat.riderHandle).object ? seat.occupant : nullptr;
        }
    }
    return nullptr;
}

bool VehicleBase::OnOnlineDeadEvent() {
    tpk::DebugPrint("VehicleBase::OnOnlineDeadEvent Revoke1(%x,%f)\n", KeyOf(this), static_cast<double>(durability));
    DestroyNow();
    tpk::DebugPrint("VehicleBase::OnOnlineDeadEvent Revoke2(%x,%f)\n", KeyOf(this), static_cast<double>(durability));
    return true;
}

void VehicleBase::ReceiveNoteEvent(tpk::SerialStream& stream) {
    const uint64_t start = stream.Cursor();
    const int64_t kind = stream.ReadInt();
    if (stream.IsFailed()) {
        tpk::DebugPrint("VehicleBase::ReceiveNoteEvent( broken note )\n");
        return;
    }
    if (kind == kDeadNote) {
        // A vehicle already at zero ignores the note, so a repeated one does not run the
        // destruction again.
        if (durability > 0.0f) OnOnlineDeadEvent();
        return;
    }
    if (kind != kSeatNote) {
        if (durability <= 0.0f) return;
        // The kind has been consumed by now; the base reads the note from its start, so the cursor
        // goes back first.
        stream.Seek(start);
        GameObjectBase::ReceiveNoteEvent(stream);
        return;
    }
    const int64_t n = stream.ReadInt();
    const int64_t key = stream.ReadInt();
    const int64_t sequence = stream.ReadInt();
    // The key is read as 64 bits and looked up as 32, so a value outside that range is dropped
    // before the cast could turn it into another object's key.
    if (stream.IsFailed() || key < INT32_MIN || key > INT32_MAX) {
        tpk::DebugPrint("VehicleBase::ReceiveNoteEvent( broken seat note )\n");
        return;
    }
    auto* human = dynamic_cast<HumanBase*>(GetGameNetwork().FindObjectByKey(static_cast<int32_t>(key)));
    // A note older than the rider's own ride sequence is stale: with the sequence at 5, a note
    // carrying 4 is dropped, while 5 or higher is taken.
    if (!human || human->net.rideSequence > sequence || n < 0 || n >= SeatCount()) {
        tpk::DebugPrint("VehicleBase::ReceiveNoteEvent( seat note %lld for %llx dropped )\n", static_cast<long long>(n),
                        static_cast<unsigned long long>(key));
        return;
    }
    VehicleSeat& seat = seats[static_cast<size_t>(n)];
    const LockedGameObject holder = LockGameObject(seat.riderHandle);
    // The note wins over another human in the seat, who is made to leave before SetRider runs,
    // because without force SetRider refuses a seat still taken. A holder that is not a human is
    // left where it is.
    if (auto* other = dynamic_cast<HumanBase*>(holder.object); other && other != human && seat.occupant == other) {
        Leave(&seat, -1);
        other->SendForcedVehicleLeave();
    }
    if (human->durability <= 0.0f || human->captureState != 0) return;
    VehicleSeat* taken = SetRider(human, static_cast<int32_t>(n), false);
    // SetRider fills only the vehicle's side; TakeSeat tells the human, and is skipped for one
    // that already rides something.
    if (taken && !human->ridden) human->TakeSeat(this, taken);
}

void VehicleBase::ReceiveEvent(tpk::SerialStream& stream) {
    const uint64_t start = stream.Cursor();
    const int64_t kind = stream.ReadInt();
    if (!stream.IsFailed() && kind == kWeaponEvent) {
        OnWeaponEvent(stream);
        return;
    }
    // A failed read also ends up here, so the base gets the event from its first byte in either
    // case.
    stream.Seek(start);
    GameObjectBase::ReceiveEvent(stream);
}

void VehicleBase::OnWeaponEvent(tpk::SerialStream& stream) {
    const int64_t slot = stream.ReadInt();
    // The index is checked as 64 bits before the cast, so a negative or huge number from a peer
    // cannot wrap into a valid slot.
    if (stream.IsFailed() || slot < 0 || slot >= static_cast<int64_t>(WeaponSlots().size())) {
        tpk::DebugPrint("VehicleBase::OnWeaponEvent( no slot %lld )\n", static_cast<long long>(slot));
        return;
    }
    // The kind and slot are already consumed, so the weapon reads from the start of its own body.
    // If its object is gone, the event is dropped.
    if (WeaponBase* weapon = WeaponSlots()[static_cast<size_t>(slot)].Live()) weapon->ReceiveEvent(stream);
}
