// Vectors in their packed form carry a 32-bit scale and floats may travel
// whole: a received state holding an infinity or a NaN is treated as absent
// by every sync record's reader, so that none of its positions, velocities,
// rotations or impulses reaches a body.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "base/data/SerialStream.h"
#include "game/objects/sync/FlightSteering.h"
#include "game/objects/sync/HumanCharacterSyncControl.h"
#include "game/objects/sync/ImpulseRing.h"
#include "game/objects/sync/MoveStateSync.h"
#include "game/objects/sync/WalkCharacterSyncControl.h"
#include "tests/support/TestSupport.h"

namespace non_finite_state_test {

using tpk::mt::Vector;

// A NaN compares unequal to everything, so the checks of the form x == 0.0f below also fail if one
// was stored.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Each case must show three things: the reader returns false, its record holds nothing of the
// state, and a trace names the reader. A refusal alone would not show a value stored before the
// check.
TEST(NonFiniteStateTest, AStateWithANonFiniteValueIsAbsentForEveryReader) {
    struct Case {
        const char* name;
        // Handed to write by the loop, so one writer serves both the NaN and the infinite case.
        float bad;
        // Writes the state with the bad value in it.
        std::function<void(tpk::SerialStream&, float)> write;
        // Reads it into a fresh record; false when the reader refused it,
        // `kept` true when nothing of it is in the record.
        std::function<bool(tpk::SerialStream&, bool& kept)> read;
        const char* trace;
    };
    auto walker = [](tpk::SerialStream& s, bool& kept) {
        net::WalkCharacterSyncControl copy;
        copy.active = 1;
        const bool ok = copy.Deserialize(s);
        // The record carries sequence 1, so a reader that stored the sequence before checking the
        // position would leave 1 here instead of 0.
        kept = copy.Count() == 0 && copy.newData == 0 && copy.sequence == 0;
        return ok;
    };
    // Flags 0 announce a position and a rotation, and sequence 1 is newer than a fresh copy's 0.
    // With an identity rotation, the position is the one thing left to refuse.
    auto walkerState = [](tpk::SerialStream& s, float bad) {
        s.WriteInt8(0);
        s.WriteInt8(1);
        s.WriteVector3({bad, 0.0f, 0.0f, 1.0f});
        s.WriteVector4Half({0.0f, 0.0f, 0.0f, 1.0f});
    };
    auto human = [](tpk::SerialStream& s, bool& kept) {
        net::HumanCharacterSyncControl copy;
        copy.Enable({0.0f, 0.0f, 0.0f, 1.0f});
        const bool ok = copy.ReceiveTarget(s);
        // Each human case puts 1.0 in whichever of x and z is not bad, so a target taken only in
        // part shows up too.
        kept = copy.received == 0 && copy.stopped == 1 && copy.target.x == 0.0f && copy.target.z == 0.0f;
        return ok;
    };
    // The mode is captured by value because the returned reader runs long after this call has
    // ended.
    auto rotation = [](int32_t mode) {
        return [mode](tpk::SerialStream& s, bool& kept) {
            net::RotationSync sync;
            sync.mode = mode;
            // A marker other than zero: a refused read that restarted the age would lose the 7.
            sync.age = 7;
            const bool ok = sync.Read(s);
            kept = sync.age == 7 && sync.rotation.x == 0.0f && sync.rotation.y == 0.0f && sync.rotation.z == 0.0f &&
                   sync.rotation.w == 1.0f;
            return ok;
        };
    };
    auto impulses = [](tpk::SerialStream& s, bool& kept) {
        net::ImpulseRing ring;
        // The ring gets an entry before the read, and the check asks for an empty ring, so a
        // refused record must not leave earlier entries behind either.
        ring.AddBlast({1.0f, 0.0f, 0.0f, 1.0f}, 2.0f, 3.0f, {});
        const bool ok = ring.Read(s, {});
        kept = ring.Count() == 0;
        return ok;
    };
    // With badEntry 1, entry 0 carries a sound impulse of 1000 along y and entry 1 the bad one, so
    // the reader meets the fault only after a complete entry and must still drop both.
    auto impulseRecord = [](int32_t badEntry) {
        return [badEntry](tpk::SerialStream& s, float bad) {
            s.WriteInt8(2);
            for (int32_t i = 0; i < 2; ++i) {
                s.WriteInt8(net::ImpulseRing::kBodyHit);
                s.WriteVector3Half({1.0f, 2.0f, 3.0f, 1.0f});
                s.WriteVector3({0.0f, i == badEntry ? bad : 1000.0f, 0.0f, 0.0f});
                s.WriteInt(i);
            }
        };
    };
    auto moveState = [](tpk::SerialStream& s, bool& kept) {
        net::MoveStateSync copy;
        // With the flag clear, a state is read but not taken, and the check below would hold for
        // the wrong reason.
        copy.moving = 1;
        const bool ok = copy.ReceiveState(s);
        kept = copy.target.x == 0.0f && copy.velocity.x == 0.0f;
        return ok;
    };
    const Case kCases[] = {
        {"walker position NaN", kNaN, walkerState, walker, "WalkCharacterSyncControl::Deserialize"},
        {"walker position infinite", kInf, walkerState, walker, "WalkCharacterSyncControl::Deserialize"},
        {"human target NaN", kNaN,
         [](tpk::SerialStream& s, float bad) { s.WriteVector3({bad, 0.0f, 1.0f, 1.0f}); }, human,
         "HumanCharacterSyncControl::ReceiveTarget"},
        {"human target infinite", -kInf,
         [](tpk::SerialStream& s, float bad) { s.WriteVector3({1.0f, 0.0f, bad, 1.0f}); }, human,
         "HumanCharacterSyncControl::ReceiveTarget"},
        {"heading NaN", kNaN, [](tpk::SerialStream& s, float bad) { s.WriteFloat32(bad); },
         rotation(net::RotationSync::kYaw), "RotationSync::Read"},
        {"heading infinite", kInf, [](tpk::SerialStream& s, float bad) { s.WriteFloat32(bad); },
         rotation(net::RotationSync::kYaw), "RotationSync::Read"},
        {"first impulse NaN", kNaN, impulseRecord(0), impulses, "ImpulseRing::Read"},
        {"second impulse infinite: the first goes too", kInf, impulseRecord(1), impulses, "ImpulseRing::Read"},
        {"blast strength NaN", kNaN,
         [](tpk::SerialStream& s, float bad) {
             s.WriteInt8(1);
             s.WriteInt8(net::ImpulseRing::kBlast);
             s.WriteVector3Half({1.0f, 2.0f, 3.0f, 1.0f});
             s.WriteFloat(5.0f);
             s.WriteFloat32(bad);
         },
         impulses, "ImpulseRing::Read"},
        {"move state velocity NaN", kNaN,
         [](tpk::SerialStream& s, float bad) {
             // The point is finite and comes first; were it stored before the velocity is checked,
             // target.x would be 1.
             s.WriteVector3Half({1.0f, 1.0f, 1.0f, 1.0f});
             s.WriteVector3({bad, 0.0f, 0.0f, 0.0f});
         },
         moveState, "MoveStateSync::ReceiveState"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        tpk::SerialStream written;
        c.write(written, c.bad);
        tpk::SerialStream read(written.Data(), written.Size());
        // Capturing starts after the write and anew for each case, so the trace found below comes
        // from this case's read.
        testsupport::TraceCapture trace;
        // Starts false, so the check passes only if the reader itself found its record untouched.
        bool kept = false;
        EXPECT_FALSE(c.read(read, kept));
        EXPECT_TRUE(kept) << "nothing of the state was taken";
        EXPECT_TRUE(trace.Contains(c.trace));
    }
}

}  // namespace non_finite_state_test
