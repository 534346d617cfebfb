// The periodic sync records a peer sends, as a copy reads them: the first
// byte picks the record (modulo 5), the rest is the stream. 0: walker
// snapshots of a character that walks on surfaces, each followed by a few
// steps of playback from the copy's own foot; 1: a moving object's state,
// followed by steps of tracking; 2: hit places packed into a byte and
// damage bytes, and hits of the input's numbers kept in the hit ring and
// packed again; 3: targets of a walking character's copy, each followed by
// steps of its follow; 4: impulse rings and rotations of a flyer. Every
// record is read, refused or bounded, never a read past the stream's end, a
// ring index outside the ring or a value that is no number let through.
// Records the sending side writes are the first corpus entries.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "animation_physics/physics/DamageInfo.h"
#include "base/data/SerialStream.h"
#include "fuzz/SeedFiles.h"
#include "game/objects/sync/FlightSteering.h"
#include "game/objects/sync/HitSyncBuffer.h"
#include "game/objects/sync/HumanCharacterSyncControl.h"
#include "game/objects/sync/ImpulseRing.h"
#include "game/objects/sync/MoveStateSync.h"
#include "game/objects/sync/WalkCharacterSyncControl.h"

namespace {

using tpk::mt::Quaternion;
using tpk::mt::Vector;

// The values are the first byte of the seeds and kModes is the divisor for the input's first byte,
// so a new order or count changes which player an existing corpus file reaches.
enum Mode : uint8_t { kWalker, kMoveState, kHits, kFollow, kImpulses, kModes };
constexpr int kMostRecords = 16;
constexpr int kStepsPerRecord = 4;
// Results are added up here and read once through a volatile at the end, so the calls that produce
// them can't be optimised away.
uint64_t g_sink = 0;

// The fourth component is not looked at.
bool Finite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void Seed(const char* name, Mode mode, const tpk::SerialStream& stream) {
    std::vector<uint8_t> seed{mode};
    seed.insert(seed.end(), stream.Data(), stream.Data() + stream.Size());
    fuzzseeds::WriteSeed(name, seed);
}

void WriteSeeds() {
    {
        net::WalkCharacterSyncControl walker;
        tpk::SerialStream stream;
        // The starting state is written before any movement, so the stream holds five snapshots:
        // the origin, then (2, 0, 1) up to (8, 0, 4).
        walker.Activate({0.0f, 0.0f, 0.0f, 1.0f}, Quaternion());
        walker.Serialize(stream);
        for (int i = 1; i <= 4; ++i) {
            walker.SetLocalState({static_cast<float>(i) * 2.0f, 0.0f, static_cast<float>(i), 1.0f}, Quaternion());
            walker.Commit(true);
            walker.Serialize(stream);
        }
        Seed("walker.bin", kWalker, stream);
        tpk::SerialStream far;
        // The same walker is activated again far from the origin, and its snapshot goes to a
        // stream of its own, so a copy meets the distant place as its first record.
        walker.Activate({100.0f, 5.0f, -100.0f, 1.0f}, Quaternion());
        walker.Serialize(far);
        Seed("walker_far.bin", kWalker, far);
    }
    {
        net::MoveStateSync tracker;
        net::MoveStateSync::State state;
        state.moving = 1;
        state.velocity = {3.0f, 0.0f, 1.0f, 0.0f};
        tpk::SerialStream stream;
        for (int i = 0; i < 3; ++i) {
            state.position.x += 1.0f;
            // Each state is tracked before it is written. The x position goes 1, 2, 3 over the
            // three records, in one stream.
            tracker.TrackPosition(state);
            tracker.WriteState(stream, state.position);
        }
        Seed("move_state.bin", kMoveState, stream);
    }
    {
        tpk::SerialStream stream;
        // The places cover both ends of the byte and one between. The damage is a third of the
        // place, 0, 12 and 85, which stays inside the -127 to 127 that the player accepts.
        for (int key : {0, 0x25, 0xFF}) {
            stream.WriteInt(key);
            stream.WriteInt8(static_cast<int8_t>(key / 3));
        }
        // Amount, position and durability, in the order in which the second loop of PlayHits reads
        // them.
        stream.WriteFloat(2.0f);
        stream.WriteVector3({0.5f, 1.0f, 0.0f, 1.0f});
        stream.WriteFloat(40.0f);
        Seed("hits.bin", kHits, stream);
    }
    {
        tpk::SerialStream stream;
        for (float x : {1.0f, 3.0f, 50.0f}) stream.WriteVector3Half({x, 0.0f, x * 0.5f, 1.0f});
        Seed("follow.bin", kFollow, stream);
    }
    {
        net::ImpulseRing ring;
        ring.AddBlast({1.0f, 2.0f, 0.0f, 1.0f}, 5.0f, 60.0f, {});
        ring.AddBodyHit(2, {0.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 1000.0f, 0.0f}, {});
        tpk::SerialStream stream;
        ring.Write(stream);
        // The mode goes ahead of the rotation because PlayImpulses reads a number for the mode
        // between the ring and the rotation.
        stream.WriteInt8(net::RotationSync::kFull);
        net::RotationSync full;
        full.mode = net::RotationSync::kFull;
        // A turn of 45 degrees about the y axis: the sine and cosine of 22.5 degrees.
        full.Write(stream, Quaternion{0.0f, 0.38268343f, 0.0f, 0.92387953f});
        Seed("impulses.bin", kImpulses, stream);
    }
}

void PlayWalker(tpk::SerialStream& stream) {
    net::WalkCharacterSyncControl copy;
    Vector foot{0.0f, 0.0f, 0.0f, 1.0f};
    Quaternion rotation;
    // The copy starts to follow from its own foot before the first snapshot arrives.
    copy.Follow(foot, rotation);
    for (int record = 0; record < kMostRecords && stream.Cursor() < stream.Size(); ++record) {
        if (!copy.Deserialize(stream)) break;
        // The count is checked after each snapshot, so a ring that grows past its size is caught
        // at the record that did it.
        if (copy.Count() < 0 || copy.Count() > net::WalkCharacterSyncControl::kRingSize) abort();
        for (int step = 0; step < kStepsPerRecord; ++step) {
            net::WalkSyncOutput out;
            // The foot and rotation that come out of one step go into the next, so playback reacts
            // to its own earlier output. The flag alternates between steps to reach both branches.
            copy.Update(out, foot, rotation, 0.2f, (step & 1) != 0, 0.5f);
            // A position that is not finite is left out, and the foot stays where it was. The same
            // holds for the velocity below.
            if ((out.flags & net::WalkSyncOutput::kPosition) && Finite(out.position)) foot = out.position;
            if (out.flags & net::WalkSyncOutput::kRotation) rotation = out.rotation;
            if ((out.flags & net::WalkSyncOutput::kVelocity) && Finite(out.velocity)) {
                // One step counts as a sixtieth of a second, so a velocity of 3 moves the foot by
                // 0.05. If a step gives both, the velocity is added to the new position.
                foot.x += out.velocity.x / 60.0f;
                foot.y += out.velocity.y / 60.0f;
                foot.z += out.velocity.z / 60.0f;
            }
            g_sink += out.flags;
        }
    }
    net::WalkSyncOutput last;
    // This runs even if no snapshot was accepted, so it also covers a copy that has received
    // nothing.
    copy.ApplyNewest(last);
    g_sink += last.flags;
}

void PlayMoveState(tpk::SerialStream& stream) {
    net::MoveStateSync copy;
    net::MoveStateSync::State state;
    state.remote = 1;
    state.moving = 1;
    for (int record = 0; record < kMostRecords && stream.Cursor() < stream.Size(); ++record) {
        // A refused state does not end the round: the tracking steps still run on what the copy
        // holds.
        const bool taken = copy.ReceiveState(stream);
        g_sink += taken;
        for (int step = 0; step < kStepsPerRecord; ++step) {
            net::MoveStateSync::Output out;
            g_sink += copy.TrackRelative(state, out);
            if (out.apply && Finite(out.velocity)) {
                // The velocity is fed back into the state and moves it in x and z only; the height
                // stays as it was.
                state.velocity = out.velocity;
                state.position.x += out.velocity.x / 60.0f;
                state.position.z += out.velocity.z / 60.0f;
            }
        }
        // A record may be refused while the stream is still readable, and then the next one is
        // tried. Only a failed stream ends the loop early.
        if (!taken && stream.IsFailed()) break;
    }
}

void PlayHits(tpk::SerialStream& stream) {
    // Light hits: a place byte and a damage byte each, as a copy reads them.
    for (int hit = 0; hit < kMostRecords; ++hit) {
        const int64_t key = stream.ReadInt();
        const int64_t damage = stream.ReadInt();
        // The range is checked on the wide integers before they are narrowed. A place of 256 would
        // otherwise become 0 in the cast and pass as valid. The first pair out of range ends the
        // light hits, and the second loop goes on from the place the stream has reached.
        if (stream.IsFailed() || key < 0 || key > 255 || damage < -127 || damage > 127) break;
        Vector point;
        net::UnpackHitDirection(point, static_cast<uint8_t>(key), 3.0f);
        if (!Finite(point)) abort();
        // The damage is scaled to between -1 and 1. Adding 128 keeps a negative byte from turning
        // into a huge unsigned number in the sum.
        g_sink += static_cast<uint64_t>(net::DamageByte(static_cast<float>(damage) / 127.0f) + 128);
    }
    // Hits of the input's numbers into the ring, packed again.
    net::HitSyncBuffer buffer;
    tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
    for (int hit = 0; hit < kMostRecords && !stream.IsFailed() && stream.Cursor() < stream.Size(); ++hit) {
        DamageInfo damage;
        damage.amount = stream.ReadFloat();
        stream.ReadVector3(damage.position);
        damage.direction = {0.0f, 0.0f, 1.0f, 0.0f};
        const float durability = stream.ReadFloat();
        // The numbers go in as they were read, with no check here. If the stream ends inside a
        // hit, that hit is still added, and the loop stops at its next test.
        buffer.AddHit(damage, -1, world, durability, 1.0f, hit & 1);
        if (buffer.Count() < 0 || buffer.Count() > net::HitSyncBuffer::kCapacity) abort();
        // The size is 0 for the first hit, so packing is also tried with no extent at all.
        const float size = static_cast<float>(hit);
        g_sink += net::PackHitDirection(buffer, size);
        g_sink += static_cast<uint64_t>(net::DamageByte(buffer.FromOldest(0).damage) + 128);
    }
}

// The answer is fixed at false, so the follow gets no yes from its checker, whatever the input
// holds.
class NeverArrived : public net::HumanCharacterSyncControl::SyncChecker {
public:
    bool Check(const Vector&, const Vector&, const Vector&) override { return false; }
};

void PlayFollow(tpk::SerialStream& stream) {
    net::HumanCharacterSyncControl copy;
    Vector position{0.0f, 0.0f, 0.0f, 1.0f};
    copy.Enable(position);
    NeverArrived checker;
    for (int record = 0; record < kMostRecords && stream.Cursor() < stream.Size(); ++record) {
        if (!copy.ReceiveTarget(stream)) break;
        // An accepted target must be finite, as the steps below work towards it.
        if (!Finite(copy.target)) abort();
        for (int step = 0; step < kStepsPerRecord; ++step) {
            net::HumanCharacterSyncControl::Context context;
            // The context points at the local position, so a position taken from one step is where
            // the next step starts.
            context.position = &position;
            // The four steps give the modes 0, 0, 2 and 2, so each target is followed in both.
            context.body.movementMode = step & 2;
            context.useDirection = 1;
            context.direction = {0.0f, 0.0f, 1.0f, 0.0f};
            net::SyncMoveOutput out;
            copy.Update(context, out, checker);
            if (out.flags & net::SyncMoveOutput::kSetPosition) {
                // Unlike in walker playback, a position that is not finite stops the run here
                // instead of being left out.
                if (!Finite(out.position)) abort();
                position = out.position;
            }
            if (copy.push < 0.0f || copy.push > net::HumanCharacterSyncControl::kMostPush) abort();
            g_sink += out.flags;
        }
    }
}

void PlayImpulses(tpk::SerialStream& stream) {
    for (int record = 0; record < kMostRecords && stream.Cursor() < stream.Size(); ++record) {
        net::ImpulseRing ring;
        const bool read = ring.Read(stream, {1.0f, 0.0f, 0.0f, 1.0f});
        if (ring.Count() < 0 || ring.Count() > net::ImpulseRing::kCapacity) abort();
        // A refused ring must come back empty, so that entries read before the refusal can't be
        // applied.
        if (!read && ring.Count() != 0) abort();
        for (int32_t i = 0; i < ring.Count(); ++i) {
            const net::ImpulseRing::Entry& entry = ring.FromOldest(i);
            if (!Finite(entry.point) || !Finite(entry.impulse) || !std::isfinite(entry.radius) ||
                !std::isfinite(entry.strength))
                abort();
        }
        net::RotationSync rotation;
        // The mask leaves 0 or 1, so both modes can be reached from any number in the stream.
        rotation.mode = static_cast<int32_t>(stream.ReadInt() & 1);
        // The components are checked only if the rotation was accepted.
        if (rotation.Read(stream)) {
            const Quaternion& q = rotation.rotation;
            if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w)) abort();
        }
        // The test comes after the rotation, so a rotation is tried once more even behind a
        // refused ring.
        if (!read) break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Mode mode = static_cast<Mode>((size > 0 ? data[0] : 0) % kModes);
    // An empty input becomes an empty walker stream; without the size tests, size - 1 would wrap
    // to a huge length. Otherwise a first byte of 7 gives 7 % 5 = 2, the hits.
    tpk::SerialStream stream(size > 0 ? data + 1 : data, size > 0 ? size - 1 : 0);
    switch (mode) {
        case kWalker: PlayWalker(stream); break;
        case kMoveState: PlayMoveState(stream); break;
        case kFollow: PlayFollow(stream); break;
        case kImpulses: PlayImpulses(stream); break;
        default: PlayHits(stream); break;
    }
    // Whichever player ran, and even if it stopped at a refused record, the cursor must not have
    // passed the end.
    if (stream.Cursor() > stream.Size()) abort();
    volatile uint64_t keep = g_sink;
    (void)keep;
    return 0;
}
