#pragma once
// The walker sync of a character that walks on surfaces (the insects): on
// the controlling peer it records the foot position and orientation of each
// step and marks what must go out; on a copy it keeps a ring of up to five
// received snapshots and plays them back, answering what the copy should do
// each step (leave or take the surface, a velocity, a turn, a snap).
//
// Between the owner's records a copy walks by its own AI; an owner that
// stands sends nothing. So that a copy cannot walk off on its own, it keeps
// the owner's newest record: at any step a copy kSnapDistance or more from
// it snaps there, and an idle copy farther from it than kLeashDistance plus
// a step length for each step since the record came (what the owner could
// have walked since) walks back to it.
//
// Part of its owner; main thread only (scene passes and the stream handling
// of the online layer). World units, velocities per second, quaternions
// (x, y, z, w); the step length is distance per 1/60 s step.
#include <cstdint>

#include "base/math/Quaternion.h"
#include "base/math/Vector.h"

namespace tpk {
class SerialStream;
}

namespace net {

// What Update asks the owner to apply.
struct WalkSyncOutput {
    enum Flag : uint8_t { kDetach = 1, kAttach = 2, kVelocity = 4, kRotation = 8, kPosition = 16 };
    uint8_t flags = 0;
    tpk::mt::Vector velocity{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Quaternion rotation;
    tpk::mt::Vector position{0.0f, 0.0f, 0.0f, 1.0f};
};

// Leaves or takes the surface as an answer asks, for a clinging body (its
// clinging flag, release steps and fall velocity): leaving drops the fall
// velocity, neither happens twice.
template <typename Cling>
void ApplySurfaceAnswer(const WalkSyncOutput& out, Cling& cling) {
    if ((out.flags & WalkSyncOutput::kDetach) && cling.clinging) {
        cling.clinging = 0;
        cling.releaseSteps = 0;
        cling.fallVelocity = {0.0f, 0.0f, 0.0f, 1.0f};
    }
    if ((out.flags & WalkSyncOutput::kAttach) && !cling.clinging) {
        cling.clinging = 1;
        cling.releaseSteps = 0;
    }
}

class WalkCharacterSyncControl {
public:
    static constexpr int32_t kRingSize = 5;
    // A copy this far from the newest snapshot snaps to it.
    static constexpr float kSnapDistance = 40.0f;
    // Steps a copy plays before it gives up and snaps.
    static constexpr int32_t kPlaybackSteps = 120;
    // How far an idle copy may stand from the owner's newest record as it
    // comes; the reach grows by a step length a step, counted up to
    // kReachSteps (past it the snap distance holds the copy).
    static constexpr float kLeashDistance = 2.0f;
    static constexpr int32_t kReachSteps = 3600;
    // Forward axes closer than this (dot product) count as the same heading.
    static constexpr float kTurnDot = 0.7f;
    enum SendFlag : uint8_t { kSnap = 1, kPendingSnap = 2, kChanged = 4, kNoState = 8 };
    enum Option : uint8_t { kSnapTurns = 1, kSnapCommits = 4, kSnapFirst = 8 };

    struct Snapshot {
        uint8_t flags = 0;
        tpk::mt::Vector position{0.0f, 0.0f, 0.0f, 1.0f};
        tpk::mt::Quaternion rotation;
    };

    WalkCharacterSyncControl();

    // ---- Controlling peer ----
    // Once per step: the state to send.
    void SetLocalState(const tpk::mt::Vector& position, const tpk::mt::Quaternion& rotation);
    // Ends the owner's state for now (moved: the copies are told).
    void Commit(bool moved);
    // Starts the owner's state again at a position and rotation (marked
    // changed, a new sequence).
    void Activate(const tpk::mt::Vector& position, const tpk::mt::Quaternion& rotation);
    // True when something worth sending happened since the last write: a
    // marked change, or (while active) the recorded state moved or turned.
    bool HasChange() const;
    // The walk state: flags, sequence and, while active, position and
    // rotation in half floats. Always true.
    bool Serialize(tpk::SerialStream& stream);

    // ---- Copy ----
    // Reads a walk state; false (nothing taken) for a broken record.
    bool Deserialize(tpk::SerialStream& stream);
    // Once per step: follows the received snapshots from the current foot
    // position p and rotation r.
    void Update(WalkSyncOutput& out, const tpk::mt::Vector& p, const tpk::mt::Quaternion& r, float stepLength,
                bool attached, float heightOffset);
    // Snaps to the newest snapshot.
    void ApplyNewest(WalkSyncOutput& out);
    // Starts following at the current state, nothing received yet.
    void Follow(const tpk::mt::Vector& position, const tpk::mt::Quaternion& rotation);

    // Wrap-around comparison of 8-bit sequences: whether `now` is newer than `old`.
    static bool IsNewer(int8_t old, int8_t now);
    int32_t Count() const { return static_cast<int32_t>(count); }
    const Snapshot& Newest() const { return ring[(writeIndex + kRingSize - 1) % kRingSize]; }

    int32_t interpolationState = 0;  // 0 idle, 1 newer data while playing, 2 playing
    uint64_t writeIndex = 0, readIndex = 0, count = 0;
    Snapshot ring[kRingSize];
    uint8_t newData = 0;
    int32_t playbackCountdown = 0;
    uint8_t acceptedSinceReset = 0;
    uint8_t attachOption = 0;
    int32_t detachCountdown = 0;
    tpk::mt::Vector moveDirection{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t turnMode = 0;
    float yawStep = 0.0f;
    tpk::mt::Quaternion lastRotation;
    uint8_t options = 0;
    uint8_t sendFlags = 0;
    tpk::mt::Vector sendPosition{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Quaternion sendRotation;
    uint8_t active = 0;
    int8_t sequence = 0;
    int32_t localStateSeen = 0;
    // The owner's newest record on a copy (kept across the copy's own
    // commits) and the steps since it came. An ended state (no position)
    // forgets the record: the owner moves by itself until its next one.
    uint8_t hasOwnerRecord = 0;
    int32_t stepsSinceRecord = 0;
    tpk::mt::Vector ownerPosition{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Quaternion ownerRotation;

private:
    void MarkChanged(uint8_t snapOption);
    void EmptyRing() { writeIndex = readIndex = count = 0; }

    tpk::mt::Vector m_writtenPosition{0.0f, 0.0f, 0.0f, 1.0f};
    tpk::mt::Quaternion m_writtenRotation;
};

}  // namespace net
