/*
 * Carries the foot state of a walking character between peers; one object can play either role. On
 * the controlling peer SetLocalState records the state, Activate and Commit begin and end it, and
 * Serialize writes it under a sequence number. On a copy Deserialize sorts records into the ring,
 * and Update turns them into flags, velocity and rotation once per step. sendPosition,
 * sendRotation and sendFlags serve both roles: the state to write on one side, the playback target
 * on the other. SetLocalState and Update therefore each reset leftovers of the other role, so that
 * control can change hands.
 */
#include "game/objects/sync/WalkCharacterSyncControl.h"

#include <algorithm>
#include <cmath>

#include "base/data/SerialStream.h"
#include "base/math/Rotation.h"
#include "base/text/DebugPrint.h"

namespace {

using tpk::mt::Quaternion;
using tpk::mt::Vector;

Vector WalkAxis(const Quaternion& q, float x, float y, float z) {
    Vector out{0.0f, 0.0f, 0.0f, 0.0f};
    tpk::mt::QuatRotateVec3(out, {x, y, z, 0.0f}, q);
    return out;
}
Vector WalkForward(const Quaternion& q) { return WalkAxis(q, 0.0f, 0.0f, 1.0f); }
Vector WalkUp(const Quaternion& q) { return WalkAxis(q, 0.0f, 1.0f, 0.0f); }

bool WalkFinite(const Vector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

// Half-float positions lose a little; a change below this is no move.
constexpr float kWalkMoveEpsilon = 0.01f;

}  // namespace

namespace net {

WalkCharacterSyncControl::WalkCharacterSyncControl() {
    for (Snapshot& snapshot : ring) snapshot = Snapshot{};
    lastRotation = sendRotation = ownerRotation = m_writtenRotation = tpk::mt::kIdentityQuaternion;
}

// The numbers run on a circle of 256, where up to 127 ahead counts as newer. Across the sign
// change a plain comparison would be wrong: from 127 to -128 the difference is 255, so the record
// is newer, while from 0 to -1 it is 1 and the record is old. Equal numbers are not newer.
bool WalkCharacterSyncControl::IsNewer(int8_t old, int8_t now) {
    const int32_t b = old, c = now;
    if ((c < 0) == (b < 0)) return c > b;
    if (c < 0) return b - c >= 128;
    return c - b < 128;
}

// Old flags are dropped unless a change is still waiting. A waiting snap survives a later call
// without the snap option.
void WalkCharacterSyncControl::MarkChanged(uint8_t snap) {
    if (!(sendFlags & kChanged)) sendFlags = 0;
    sendFlags |= kChanged;
    if (snap) {
        sendFlags = static_cast<uint8_t>((sendFlags | kSnap) & ~kPendingSnap);
    } else if (!(sendFlags & kSnap)) {
        sendFlags |= kPendingSnap;
    }
}

void WalkCharacterSyncControl::SetLocalState(const Vector& position, const Quaternion& rotation) {
    if (active) {
        // A snap not yet sent is left alone, since clearing the flags here would lose it before
        // Serialize runs.
        if (!((sendFlags & kSnap) && (sendFlags & kChanged))) {
            const float dot = tpk::mt::Vec3Dot(WalkForward(rotation), WalkForward(lastRotation));
            sendFlags = 0;
            // A dot of 0.7 is about 45.6 degrees. lastRotation moves here only when a turn is
            // marked, so slow turning adds up: three steps of 16 degrees give 48 and mark a
            // change.
            if (dot <= kTurnDot) {
                sendFlags = static_cast<uint8_t>(kChanged | ((options & kSnapTurns) ? kSnap : kPendingSnap));
                lastRotation = rotation;
                ++sequence;
            }
        }
        sendPosition = position;
        sendRotation = rotation;
    }
    EmptyRing();
    interpolationState = 0;
    newData = 0;
    yawStep = 0.0f;
    acceptedSinceReset = active;
    if (!(sendFlags & kChanged)) sendFlags = 0;
    // Update clears localStateSeen, so the first step recorded after a time as a copy is marked
    // and gets a new sequence, which peers holding the previous number take as newer.
    if (localStateSeen == 0) {
        MarkChanged(options & kSnapFirst);
        ++sequence;
        localStateSeen = 1;
    }
}

void WalkCharacterSyncControl::Commit(bool moved) {
    if (!active) return;
    active = 0;
    if (!moved) {
        interpolationState = 0;
        EmptyRing();
        sendFlags = 0;
        return;
    }
    // The sequence is not raised: Deserialize takes a record without a state at an equal number.
    MarkChanged(options & kSnapCommits);
}

void WalkCharacterSyncControl::Activate(const Vector& position, const Quaternion& rotation) {
    active = 1;
    sendPosition = position;
    sendRotation = rotation;
    lastRotation = rotation;
    MarkChanged(0);
    ++sequence;
}

void WalkCharacterSyncControl::Follow(const Vector& position, const Quaternion& rotation) {
    active = 1;
    sendPosition = position;
    sendRotation = rotation;
    sendFlags = 0;
    interpolationState = 0;
    EmptyRing();
    // Lets in a record that carries the current sequence; with 0 here the copy would ignore the
    // owner until its number rose.
    acceptedSinceReset = 1;
}

bool WalkCharacterSyncControl::HasChange() const {
    if (sendFlags & kChanged) return true;
    // Without a state only a marked change goes out.
    if (!active) return false;
    if (tpk::mt::Vec3Length(tpk::mt::Vec3Sub(sendPosition, m_writtenPosition)) > kWalkMoveEpsilon) return true;
    const float dot = sendRotation.x * m_writtenRotation.x + sendRotation.y * m_writtenRotation.y +
                      sendRotation.z * m_writtenRotation.z + sendRotation.w * m_writtenRotation.w;
    // A quaternion and its negative are the same rotation, hence the absolute value. The dot is
    // the cosine of half the angle, so a turn of about half a degree counts.
    return std::fabs(dot) < 0.99999f;
}

bool WalkCharacterSyncControl::Serialize(tpk::SerialStream& stream) {
    // Each record uses up the marks. A change marked without a snap goes from 6 to 2 and then to
    // 1, so the receiver sees kSnap; with no active state the byte is 9. Without a marked change
    // it is 0 or 8.
    if (sendFlags & kChanged) sendFlags &= static_cast<uint8_t>(~kChanged);
    else sendFlags = 0;
    if (sendFlags & kPendingSnap) sendFlags = static_cast<uint8_t>((sendFlags | kSnap) & ~kPendingSnap);
    const uint8_t flags = static_cast<uint8_t>(sendFlags | (active ? 0 : kNoState));
    bool ok = stream.WriteInt8(static_cast<int8_t>(flags));
    ok = stream.WriteInt8(sequence) && ok;
    if (!(flags & kNoState)) {
        ok = stream.WriteVector3Half(sendPosition) && ok;
        ok = stream.WriteVector4Half({sendRotation.x, sendRotation.y, sendRotation.z, sendRotation.w}) && ok;
        // HasChange measures from the last written state and not from the last step, so slow
        // creeping adds up until it passes the threshold.
        m_writtenPosition = sendPosition;
        m_writtenRotation = sendRotation;
    }
    sendFlags = 0;
    return ok;
}

bool WalkCharacterSyncControl::Deserialize(tpk::SerialStream& stream) {
    const int64_t flags = stream.ReadInt();
    const int64_t received = stream.ReadInt();
    if (stream.IsFailed() || flags < 0 || flags > 15 || received < -128 || received > 127) {
        tpk::DebugPrint("WalkCharacterSyncControl::Deserialize( broken flags or sequence )\n");
        return false;
    }
    const int8_t s = static_cast<int8_t>(received);
    if (flags & kNoState) {
        // Clearing acceptedSinceReset makes position records that still arrive under this number
        // be refused; the owner's next Activate raises it.
        if (s == sequence || IsNewer(sequence, s)) {
            sequence = s;
            acceptedSinceReset = 0;
            // The owner moves by itself now (an attack, a fall): its last
            // record says nothing of where it goes.
            hasOwnerRecord = 0;
            stepsSinceRecord = 0;
        }
        return true;
    }
    Vector position, packed;
    stream.ReadVector3(position);
    stream.ReadVector4Half(packed);
    Quaternion rotation{packed.x, packed.y, packed.z, packed.w};
    const float lengthSq = packed.x * packed.x + packed.y * packed.y + packed.z * packed.z + packed.w * packed.w;
    // A quaternion of almost no length cannot be normalised, so it is refused before the sequence
    // or the ring is touched.
    if (stream.IsFailed() || !WalkFinite(position) || !WalkFinite(packed) || lengthSq < 1e-6f) {
        tpk::DebugPrint("WalkCharacterSyncControl::Deserialize( broken position or rotation )\n");
        return false;
    }
    position.w = 1.0f;
    Quaternion::Normalize(rotation);
    // An owner walking without a sharp turn keeps its sequence, so equal numbers must be accepted
    // to follow it. An old record still returns true: it was read whole and is not broken.
    const bool accept = IsNewer(sequence, s) || (active && acceptedSinceReset && s == sequence);
    if (!accept) return true;
    sequence = s;
    acceptedSinceReset = 1;
    hasOwnerRecord = 1;
    stepsSinceRecord = 0;
    ownerPosition = position;
    ownerRotation = rotation;
    if (interpolationState == 2) interpolationState = 1;
    newData = 1;
    const Snapshot snapshot{static_cast<uint8_t>(flags & 7), position, rotation};
    Snapshot& newest = ring[(writeIndex + kRingSize - 1) % kRingSize];
    // A full ring gives up its newest rather than its oldest: the copy still
    // plays toward the older points, and the newest is what it snaps to.
    if (count == static_cast<uint64_t>(kRingSize)) {
        newest = snapshot;
        return true;
    }
    // A point on the same heading replaces the newest, so a straight walk uses one slot. A
    // snapshot marked kSnap is kept as a point of its own.
    if (count > 0 && !(newest.flags & kSnap) &&
        tpk::mt::Vec3Dot(WalkForward(newest.rotation), WalkForward(rotation)) >= kTurnDot) {
        newest = snapshot;
        return true;
    }
    ring[writeIndex] = snapshot;
    ++count;
    writeIndex = (writeIndex + 1) % kRingSize;
    return true;
}

// With an empty ring this answers with sendPosition and sendRotation as they stand, which Update
// uses to snap to the owner's record. It leaves the ring empty and the state idle, so the rest of
// Update adds nothing to the answer.
void WalkCharacterSyncControl::ApplyNewest(WalkSyncOutput& out) {
    if (count > 0) {
        const Snapshot& newest = Newest();
        sendFlags = newest.flags;
        sendPosition = newest.position;
        sendRotation = newest.rotation;
    }
    interpolationState = 0;
    EmptyRing();
    out.flags |= WalkSyncOutput::kAttach | WalkSyncOutput::kVelocity | WalkSyncOutput::kRotation |
                 WalkSyncOutput::kPosition;
    out.position = sendPosition;
    out.rotation = sendRotation;
    out.velocity = {0.0f, 0.0f, 0.0f, 1.0f};
}

void WalkCharacterSyncControl::Update(WalkSyncOutput& out, const Vector& p, const Quaternion& r, float stepLength,
                                      bool attached, float heightOffset) {
    const bool fresh = newData != 0;
    newData = 0;
    out = WalkSyncOutput{};
    lastRotation = r;
    if (sendFlags & kChanged) sendFlags = 0;
    localStateSeen = 0;
    if (!active) return;

    auto countdownRule = [&] {
        if (playbackCountdown > 0) --playbackCountdown;
        else ApplyNewest(out);
    };
    if (hasOwnerRecord && stepsSinceRecord < kReachSteps) ++stepsSinceRecord;
    // The newest snapshot is the owner's newest record while the ring holds any.
    const float away = hasOwnerRecord ? tpk::mt::Vec3Length(tpk::mt::Vec3Sub(ownerPosition, p)) : 0.0f;
    // With a full ring the copy is too far behind to replay the path, so it jumps. A step with a
    // new record does not run the playback countdown.
    if (fresh && count == static_cast<uint64_t>(kRingSize)) {
        ApplyNewest(out);
    } else if (fresh && count > 0) {
        if (away >= kSnapDistance) ApplyNewest(out);
    } else if (away >= kSnapDistance) {
        // Walked off on its own (the owner's records are older): back to the newest.
        EmptyRing();
        sendPosition = ownerPosition;
        sendRotation = ownerRotation;
        ApplyNewest(out);
    } else if (interpolationState == 2) {
        countdownRule();
    }
    // An idle copy stays within what its owner could have walked since its
    // newest record (an owner sends only when it moved, at an interval of
    // its kind and sync period, so a standing owner is not told apart).
    const float leash = kLeashDistance + stepLength * static_cast<float>(stepsSinceRecord);
    if (hasOwnerRecord && interpolationState == 0 && count == 0 && !(out.flags & WalkSyncOutput::kPosition) &&
        away > leash) {
        interpolationState = 2;
        playbackCountdown = kPlaybackSteps;
        detachCountdown = 0;
        sendFlags = 0;
        sendPosition = ownerPosition;
        sendRotation = ownerRotation;
    }

    if ((interpolationState == 0 || interpolationState == 1) && count > 0) {
        // Only a start from idle renews the countdown; newer data changes the target but keeps the
        // count that is left.
        if (interpolationState == 0) playbackCountdown = kPlaybackSteps;
        interpolationState = 2;
        detachCountdown = 0;
        const Snapshot& oldest = ring[readIndex];
        sendFlags = oldest.flags;
        sendPosition = oldest.position;
        sendRotation = oldest.rotation;
        readIndex = (readIndex + 1) % kRingSize;
        --count;
    }

    const bool wasPlaying = interpolationState == 2;
    Vector velocity{0.0f, 0.0f, 0.0f, 0.0f};
    Quaternion toward = r;
    if (wasPlaying) {
        const Vector upSend = WalkUp(sendRotation);
        const Vector upNow = WalkUp(r);
        // The foot position that brings the point heightOffset above the foot onto the owner's,
        // given the copy's present tilt. With heightOffset 1, the owner's up (0, 1, 0) and the
        // copy's (1, 0, 0), the target shifts by (-1, 1, 0); equal up axes shift nothing.
        const Vector target = tpk::mt::Vec3Add(sendPosition, tpk::mt::Vec3Scale(tpk::mt::Vec3Sub(upSend, upNow), heightOffset));
        const Vector d = tpk::mt::Vec3Sub(target, p);
        if (!attached) {
            // Counts from 5 to 0 and starts over, so off the surface the attach request below
            // comes at one step in six.
            detachCountdown = detachCountdown > 0 ? detachCountdown - 1 : 5;
            if (tpk::mt::Vec3Length(d) < 0.01f) interpolationState = 0;
            else velocity = tpk::mt::Vec3Scale(d, 2.5f);
            toward = sendRotation;
        } else {
            const float c = std::clamp(tpk::mt::Vec3Dot(upSend, upNow), -1.0f, 1.0f);
            const Vector axis = tpk::mt::Vec3Cross(upSend, upNow);
            Quaternion tilt = tpk::mt::kIdentityQuaternion;
            if (tpk::mt::Vec3LengthSq(axis) > 1e-12f) tilt = tpk::mt::QuatAxisAngle(axis, std::acos(c));
            Quaternion frame;
            Quaternion::Multiply(frame, sendRotation, tilt);
            Quaternion::Normalize(frame);
            const Quaternion inverse{-frame.x, -frame.y, -frame.z, frame.w};
            Vector local{0.0f, 0.0f, 0.0f, 0.0f};
            tpk::mt::QuatRotateVec3(local, d, inverse);
            float mx = moveDirection.x, mz = moveDirection.z;
            const float mLength = std::sqrt(mx * mx + mz * mz);
            if (mLength > 0.0f) {
                mx /= mLength;
                mz /= mLength;
            }
            const float along = mx * local.x + mz * local.z;
            // Up to 5/60 of the offset along moveDirection is forgiven. With that direction along
            // z and a local offset of (0.03, 0, 0.06), the error is 0.03, and a step length of
            // 0.05 counts as arrived if the up axes are close enough. Without a direction the
            // whole offset counts.
            const float advance = along < 0.0f ? 0.0f : std::min((mLength > 0.0f ? 1.0f : 0.0f) * 5.0f / 60.0f, along);
            const float ex = local.x - mx * advance, ez = local.z - mz * advance;
            const float error = std::sqrt(ex * ex + ez * ez);
            if (stepLength >= error && c >= 0.3f) interpolationState = 0;
            // The target is near, but its up axis is 90 degrees or more from the copy's, so the
            // copy is asked to let go of its surface.
            if (heightOffset > std::sqrt(local.x * local.x + local.z * local.z) && c <= 0.0f)
                out.flags |= WalkSyncOutput::kDetach;
            const Vector scaled{local.x * 2.5f, std::max(local.y, 0.0f) * 2.5f, local.z * 2.5f, 0.0f};
            tpk::mt::QuatRotateVec3(velocity, scaled, frame);
            velocity.w = 0.0f;
            toward = frame;
        }
        const float speed = tpk::mt::Vec3Length(velocity);
        // With a step length of 0.1 the limit is 6 per second: an offset of 1 gives 2.5 and is
        // raised to 6, one of 4 gives 10 and is cut to 6.6. Zero speed is skipped, as it has no
        // direction to scale.
        const float limit = stepLength * 60.0f;
        if (speed > 0.0f) {
            if (speed < limit) tpk::mt::Vec3SetLength(velocity, limit);
            else if (speed > 1.1f * limit) tpk::mt::Vec3SetLength(velocity, 1.1f * limit);
        }
    }

    if (turnMode == 1 && wasPlaying) {
        // In this mode the copy turns on the spot: until its forward axis is within about 2.6
        // degrees of the target it gets no velocity, and arriving does not end playback.
        if (tpk::mt::Vec3Dot(WalkForward(toward), WalkForward(r)) <= 0.999f) {
            interpolationState = 2;
            velocity = {0.0f, 0.0f, 0.0f, 0.0f};
        }
        tpk::mt::QuatPreRotateY(sendRotation, yawStep);
    }

    if (interpolationState == 2) {
        out.velocity = velocity;
        out.flags |= WalkSyncOutput::kVelocity;
        Quaternion::Slerp(out.rotation, 0.05f, r, toward);
        Quaternion::Normalize(out.rotation);
        out.flags |= WalkSyncOutput::kRotation;
        if (attachOption && !attached && !(out.flags & WalkSyncOutput::kDetach) && detachCountdown == 0)
            out.flags |= WalkSyncOutput::kAttach;
    } else if (wasPlaying) {
        // Playback ended in this step: the last rotation goes out whole, without a velocity, and
        // the surface is asked for whatever attachOption says.
        out.rotation = toward;
        out.flags |= WalkSyncOutput::kRotation;
        if (!attached) out.flags |= WalkSyncOutput::kAttach;
    }
}

}  // namespace net
