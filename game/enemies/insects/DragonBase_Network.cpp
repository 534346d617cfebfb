// What both dragons share of their online sync: the flight sync a flying
// copy follows its owner with (the received point moved on by the received
// speed, the owner's attitude blended in), the flight parts of their sync
// records and the countdown of their hit notes.
#include <algorithm>
#include <cmath>

#include "base/data/SerialStream.h"
#include "base/text/DebugPrint.h"
#include "game/enemies/insects/DragonBase.h"
#include "game/enemies/insects/InsectNetSync.h"
#include "game/objects/GameDataLink.h"

using tpk::mt::Quaternion;
using tpk::mt::Vector;

// Everything set here has to follow the reset, which would wipe it. The steering starts at the
// dragon's own position, already arrived, so there is no distance to make up before the first
// record. In the air the walker stays inactive; OwnerPostStep activates it on the owner's first
// walkable step.
void DragonBase::InitDragonSync() {
    sync = {};
    sync.hitRange = insectnet::HitRange(Model());
    sync.flightActive = IsFlying() ? 1 : 0;
    sync.steering.target = GetPosition();
    sync.steering.arrived = 1;
    sync.steering.arrivalRadius = kFlightArrival;
    sync.steering.maxCorrection = -1.0f;
    sync.walker.options = net::WalkCharacterSyncControl::kSnapTurns | net::WalkCharacterSyncControl::kSnapCommits;
    if (!IsFlying()) sync.walker.Activate(insectnet::FootOf(*this), Cling().orientation);
}

// The state goes out as a signed value, in the short form where it fits: all 64 bits set becomes
// -1 and takes 32 bits, while 2147483648 is one past INT32_MAX and takes 64.
bool DragonBase::WriteAiState(tpk::SerialStream& stream, uint64_t state) {
    const int64_t value = static_cast<int64_t>(state);
    if (value >= INT32_MIN && value <= INT32_MAX) return stream.WriteInt(static_cast<int32_t>(value));
    return stream.WriteInt64(value);
}

void DragonBase::SendCodeNote(int32_t code, bool reliable) {
    tpk::SerialStream stream;
    stream.WriteInt(code);
    SendEvent(stream, reliable);
}

// The snap bit alone is not enough: the walker must be active and must have changed as well.
bool DragonBase::WalkerSnapDue() const {
    const uint8_t flags = sync.walker.sendFlags;
    return sync.walker.active && (flags & net::WalkCharacterSyncControl::kSnap) &&
           (flags & net::WalkCharacterSyncControl::kChanged);
}

// The bound is inclusive and is tested before the narrowing to 32 bits. With a most of 7, 7 passes
// and 8 gives -1, which no valid set of flags can be.
int32_t DragonBase::ReadSyncFlags(tpk::SerialStream& stream, int32_t most, const char* who) {
    const int64_t parts = stream.ReadInt();
    if (stream.IsFailed() || parts < 0 || parts > most) {
        tpk::DebugPrint("%s( broken flags )\n", who);
        return -1;
    }
    return static_cast<int32_t>(parts);
}

// False with an empty stream and no parts means nothing is due. If the stream already holds data,
// a zero flags byte is still written. The parts must stay within 127: 128 would go out as -128,
// which ReadSyncFlags rejects.
bool DragonBase::WriteDueRecord(tpk::SerialStream& stream, int32_t parts) {
    if (stream.Size() == 0 && parts == 0) return false;
    const bool ok = stream.WriteInt8(static_cast<int8_t>(parts));
    WriteSyncRecord(stream, parts);
    return ok && !stream.IsFailed();
}

// An owner or a dead copy reports success without reading, so the record stays unread in the
// stream.
bool DragonBase::ReadDueRecord(tpk::SerialStream& stream, int32_t most, const char* who) {
    if (!IsRemoteCopy() || durability <= 0.0f) return true;
    const int32_t parts = ReadSyncFlags(stream, most, who);
    return parts >= 0 && ReadSyncRecord(stream, parts);
}

// False does not always mean an error: a code outside the range is a base class event, handed on
// here. The cursor goes back first because the base has to read the code itself.
bool DragonBase::ReadNoteCode(tpk::SerialStream& stream, int64_t first, int64_t last, int64_t& code, const char* who) {
    const uint64_t start = stream.Cursor();
    code = stream.ReadInt();
    if (stream.IsFailed()) {
        tpk::DebugPrint("%s( broken event )\n", who);
        return false;
    }
    if (code >= first && code <= last) return true;
    stream.Seek(start);
    GameObjectBase::ReceiveEvent(stream);
    return false;
}

bool DragonBase::WriteAttitude(tpk::SerialStream& stream) {
    // Dragons always send the whole orientation.
    sync.rotation.mode = net::RotationSync::kFull;
    bool ok = sync.rotation.Write(stream, flightOrientation);
    // The write stands left of the && so that the speed goes out even after a failed rotation.
    return stream.WriteFloat(flightVelocity.z) && ok;
}

bool DragonBase::WritePositionPart(tpk::SerialStream& stream) { return stream.WriteVector3Half(GetPosition()); }

// The values are read into locals and committed together, so a broken record leaves the last good
// attitude in place. Without apply the bytes are still consumed, which keeps the stream aligned
// for what follows.
bool DragonBase::ReadAttitude(tpk::SerialStream& stream, bool apply, const char* who) {
    net::RotationSync rotation = sync.rotation;
    rotation.mode = net::RotationSync::kFull;
    const bool read = rotation.Read(stream);
    const float speed = stream.ReadFloat();
    if (!read || stream.IsFailed() || !std::isfinite(speed)) {
        tpk::DebugPrint("%s( broken flight attitude )\n", who);
        return false;
    }
    if (!apply) return true;
    sync.rotation = rotation;
    sync.receivedSpeed = speed;
    sync.attitudeStale = 0;
    return true;
}

// The velocity is built from the stored attitude and speed, so a record carrying both parts must
// have its attitude applied first.
bool DragonBase::ReadPositionPart(tpk::SerialStream& stream, bool apply, const char* who) {
    Vector position;
    stream.ReadVector3(position);
    if (stream.IsFailed() || !insectnet::Finite(position)) {
        tpk::DebugPrint("%s( broken flight position )\n", who);
        return false;
    }
    if (!apply) return true;
    // The point moves on with the forward speed the owner flies at.
    Vector ahead;
    tpk::mt::QuatRotateVec3(ahead, {0.0f, 0.0f, sync.receivedSpeed, 0.0f}, sync.rotation.rotation);
    sync.steering.Receive(position, {ahead.x, ahead.y, ahead.z, 0.0f});
    return true;
}

// The first call that finds hits only starts the countdown, so later hits can join the same note.
// With a count of 3, the first call arms it, the next two return false and the fourth returns
// true.
bool DragonBase::HitNoteDue() {
    if (sync.hitCountdown == 0) {
        if (sync.hits.Count() > 0) sync.hitCountdown = kHitNoteSteps;
        return false;
    }
    return --sync.hitCountdown == 0;
}

void DragonBase::RecordHitForSync(const DamageInfo& damage, int32_t part) {
    if (!IsOnlineMode() || (damage.flags & DamageFlags::Forced)) return;
    sync.hits.AddHit(damage, part, GetWorld(), maxDurability, insectnet::kHitMerge, 0);
}

void DragonBase::FollowFlight(float catchUpLimit) {
    sync.steering.maxCorrection = catchUpLimit;
    if (!sync.attitudeStale) {
        // Each call closes a fixed share of the remaining angle, so a new attitude is eased in
        // instead of snapped to.
        Quaternion::Slerp(flightOrientation, kAttitudeBlend, flightOrientation, sync.rotation.rotation);
        Quaternion::Normalize(flightOrientation);
    }
    insectnet::ShowOwnMotion(*this);
}

Vector DragonBase::FlightFollowVelocity(const Vector& v) {
    if (!IsRemoteCopy() || !sync.flightActive || !IsOnlineMode() || sync.attitudeStale) return v;
    // The copy flies at its owner's velocity (the prediction runs on between
    // records), corrected toward the predicted point.
    const Vector received{sync.steering.velocity.x, sync.steering.velocity.y, sync.steering.velocity.z, v.w};
    return sync.steering.Step(received, *this);
}

void DragonBase::OwnerPostStep(bool walkable, bool flies) {
    const Vector foot = insectnet::FootOf(*this);
    net::WalkCharacterSyncControl& walker = sync.walker;
    if (!IsFlying()) {
        sync.flightActive = 0;
        if (walkable) {
            if (!walker.active) walker.Activate(foot, Cling().orientation);
            walker.SetLocalState(foot, Cling().orientation);
            return;
        }
    } else {
        sync.flightActive = flies ? 1 : 0;
    }
    // Reached in flight or on ground it cannot walk: the walk under way is closed, but the foot
    // state below is still kept current.
    if (walker.active) walker.Commit(true);
    walker.SetLocalState(foot, Cling().orientation);
}

// After a flight the step is raised to at least the given minimum until first contact: 0.1 with a
// minimum of 0.5 follows at 0.5, then at 0.1 from the touching call on.
void DragonBase::FollowGround(float step, float least) {
    if (sync.wasFlying) {
        if (Touched()) sync.wasFlying = 0;
        else step = std::max(step, least);
    }
    insectnet::FollowWalker(*this, sync.walker, step);
}
