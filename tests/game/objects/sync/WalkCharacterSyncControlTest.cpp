// The walker sync between an owner and a copy: which received states a copy
// keeps (sequence order with wrap-around, the ring of five, merged small
// turns), how it plays them back and when it snaps; broken records stay out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/data/SerialStream.h"
#include "base/math/Rotation.h"
#include "game/objects/sync/WalkCharacterSyncControl.h"
#include "tests/support/TestSupport.h"

namespace walk_sync_test {

using net::WalkCharacterSyncControl;
using net::WalkSyncOutput;
using tpk::mt::Quaternion;
using tpk::mt::Vector;

Quaternion Heading(float yaw) { return {0.0f, std::sin(yaw * 0.5f), 0.0f, std::cos(yaw * 0.5f)}; }

// A walk state as the owner writes it.
tpk::SerialStream Record(int32_t flags, int32_t sequence, const Vector& position, const Quaternion& rotation) {
    tpk::SerialStream stream;
    stream.WriteInt8(static_cast<int8_t>(flags));
    stream.WriteInt8(static_cast<int8_t>(sequence));
    if (!(flags & WalkCharacterSyncControl::kNoState)) {
        stream.WriteVector3Half(position);
        stream.WriteVector4Half({rotation.x, rotation.y, rotation.z, rotation.w});
    }
    return tpk::SerialStream(stream.Data(), stream.Size());
}

bool Feed(WalkCharacterSyncControl& copy, int32_t flags, int32_t sequence, const Vector& position,
          const Quaternion& rotation = {}) {
    tpk::SerialStream stream = Record(flags, sequence, position, rotation);
    return copy.Deserialize(stream);
}

TEST(WalkCharacterSyncControlTest, SequencesCompareWithWrapAround) {
    struct Case {
        const char* name;
        int8_t old, now;
        bool newer;
    };
    const Case kCases[] = {
        {"127 then -128 wraps forward", 127, -128, true}, {"-128 then 127 is older", -128, 127, false},
        {"5 then 6", 5, 6, true},                          {"6 then 5", 6, 5, false},
        {"-1 then 0", -1, 0, true},                         {"0 then -1", 0, -1, false},
        {"equal is not newer", 5, 5, false},                {"-100 then 20 is within half a turn", -100, 20, true},
        // Exactly half a turn apart: a fall through the wrap is newer, a
        // climb of 128 is not.
        {"0 then -128 is half a turn on", 0, -128, true},   {"1 then -127 is half a turn on", 1, -127, true},
        {"0 then -127 is behind", 0, -127, false},          {"-128 then 0 is half a turn back", -128, 0, false},
        {"-127 then 0 is within half a turn", -127, 0, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WalkCharacterSyncControl::IsNewer(c.old, c.now), c.newer);
    }
}

TEST(WalkCharacterSyncControlTest, AnEqualSequenceCountsOnlyForAnActiveCopyThatAcceptedSinceItsReset) {
    WalkCharacterSyncControl copy;
    ASSERT_TRUE(Feed(copy, 0, 5, {1.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(copy.Count(), 1);
    copy.newData = 0;
    ASSERT_TRUE(Feed(copy, 0, 5, {2.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(copy.newData, 0) << "inactive: an equal sequence is old";
    copy.active = 1;
    ASSERT_TRUE(Feed(copy, 0, 5, {3.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(copy.newData, 1);
    EXPECT_FLOAT_EQ(copy.Newest().position.x, 3.0f);
    // A state without position (the owner stopped) resets the acceptance.
    ASSERT_TRUE(Feed(copy, WalkCharacterSyncControl::kNoState, 5, {}));
    copy.newData = 0;
    ASSERT_TRUE(Feed(copy, 0, 5, {4.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(copy.newData, 0);
}

TEST(WalkCharacterSyncControlTest, AFullRingReplacesItsNewestAndSmallTurnsMergeUnlessSnapped) {
    WalkCharacterSyncControl copy;
    // Snapped states never merge: five fill the ring.
    for (int32_t i = 0; i < 5; ++i)
        ASSERT_TRUE(Feed(copy, WalkCharacterSyncControl::kSnap, i + 1, {static_cast<float>(i), 0.0f, 0.0f, 1.0f}));
    ASSERT_EQ(copy.Count(), 5);
    ASSERT_TRUE(Feed(copy, WalkCharacterSyncControl::kSnap, 6, {9.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(copy.Count(), 5);
    EXPECT_FLOAT_EQ(copy.Newest().position.x, 9.0f) << "the sixth replaces the fifth";
    EXPECT_FLOAT_EQ(copy.ring[copy.readIndex].position.x, 0.0f) << "the oldest stays";

    struct Case {
        const char* name;
        int32_t flagsOfFirst;
        float turn;
        int32_t count;
    };
    const Case kCases[] = {
        {"a small turn replaces the newest", 0, 0.5f, 1},
        {"a turn past the limit is a new snapshot", 0, 1.0f, 2},
        // Forward axes at 0.73 and at 0.70: either side of the limit.
        {"a turn just inside the limit merges", 0, 0.75f, 1},
        {"a turn just past the limit does not", 0, 0.8f, 2},
        {"a snapped newest is kept", WalkCharacterSyncControl::kSnap, 0.5f, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        WalkCharacterSyncControl walker;
        ASSERT_TRUE(Feed(walker, c.flagsOfFirst, 1, {0.0f, 0.0f, 0.0f, 1.0f}, Heading(0.0f)));
        ASSERT_TRUE(Feed(walker, 0, 2, {1.0f, 0.0f, 0.0f, 1.0f}, Heading(c.turn)));
        EXPECT_EQ(walker.Count(), c.count);
    }
}

TEST(WalkCharacterSyncControlTest, PlaybackHoldsItsSpeedBetweenTheStepLengthAndATenthMore) {
    struct Case {
        const char* name;
        float distance, stepLength, speed;
    };
    // d x 2.5 per second: 2 units ask 5, 40 units ask 100.
    const Case kCases[] = {
        {"slow is raised to the step length", 2.0f, 0.5f, 30.0f},
        {"fast is held to a tenth more", 39.0f, 0.5f, 33.0f},
        {"between stays", 13.0f, 0.5f, 32.5f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        WalkCharacterSyncControl copy;
        copy.Follow({0.0f, 0.0f, 0.0f, 1.0f}, {});
        ASSERT_TRUE(Feed(copy, 0, 1, {0.0f, 0.0f, c.distance, 1.0f}));
        WalkSyncOutput out;
        copy.Update(out, {0.0f, 0.0f, 0.0f, 1.0f}, {}, c.stepLength, true, 0.0f);
        ASSERT_TRUE(out.flags & WalkSyncOutput::kVelocity);
        EXPECT_NEAR(tpk::mt::Vec3Length(out.velocity), c.speed, 0.05f);
        EXPECT_GT(out.velocity.z, 0.0f);
    }
}

TEST(WalkCharacterSyncControlTest, ACopyWalksToTheOwnersStateAndSnapsWhenFarBehind) {
    WalkCharacterSyncControl owner, copy;
    owner.options = 5;
    owner.Activate({0.0f, 0.0f, 0.0f, 1.0f}, {});
    owner.SetLocalState({0.0f, 0.0f, 0.0f, 1.0f}, {});
    copy.Follow({0.0f, 0.0f, 0.0f, 1.0f}, {});
    owner.SetLocalState({6.0f, 0.0f, 8.0f, 1.0f}, {});
    ASSERT_TRUE(owner.HasChange());
    tpk::SerialStream written;
    ASSERT_TRUE(owner.Serialize(written));
    EXPECT_FALSE(owner.HasChange());
    tpk::SerialStream read(written.Data(), written.Size());
    ASSERT_TRUE(copy.Deserialize(read));

    Vector p{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t steps = 0;
    for (; steps < 200; ++steps) {
        WalkSyncOutput out;
        copy.Update(out, p, {}, 0.1f, true, 0.0f);
        ASSERT_FALSE(out.flags & WalkSyncOutput::kPosition) << "no snap on a short way";
        if (!(out.flags & WalkSyncOutput::kVelocity)) break;
        p = tpk::mt::Vec3Add(p, tpk::mt::Vec3Scale(out.velocity, 1.0f / 60.0f));
        p.w = 1.0f;
    }
    EXPECT_LT(steps, 200);
    EXPECT_NEAR(p.x, 6.0f, 0.15f);
    EXPECT_NEAR(p.z, 8.0f, 0.15f);

    // 40 units ahead: the copy is put there at once.
    ASSERT_TRUE(Feed(copy, 0, copy.sequence, {6.0f, 0.0f, 48.0f, 1.0f}));
    WalkSyncOutput out;
    copy.Update(out, p, {}, 0.1f, true, 0.0f);
    ASSERT_TRUE(out.flags & WalkSyncOutput::kPosition);
    EXPECT_FLOAT_EQ(out.position.z, 48.0f);
}

// What the owner writes step by step: its first state and every turn of more
// than the heading limit (measured from the last turn sent, not from the
// last step) go out as a snapped state under a new sequence; small turns and
// moves keep the sequence; an ended state carries no position (flag 8), and
// one that ended after a move is a snap as well.
TEST(WalkCharacterSyncControlTest, TheOwnerSendsItsFirstStateAndEveryTurnAsASnapUnderANewSequence) {
    struct Written {
        int64_t flags, sequence;
        bool position;
    };
    WalkCharacterSyncControl owner;
    auto write = [&owner] {
        tpk::SerialStream stream;
        EXPECT_TRUE(owner.Serialize(stream));
        tpk::SerialStream read(stream.Data(), stream.Size());
        Written w;
        w.flags = read.ReadInt();
        w.sequence = read.ReadInt();
        w.position = read.Cursor() < read.Size();
        return w;
    };
    struct Step {
        const char* name;
        int32_t what;  // 0 a state with the heading below, 1 ended still, 2 ended after a move
        float heading;
        Written expected;
    };
    const Step kSteps[] = {
        {"the first state", 0, 0.0f, {WalkCharacterSyncControl::kSnap, 1, true}},
        {"a move with a small turn", 0, 0.3f, {0, 1, true}},
        {"0.8 from the last turn sent (0.5 from the last step)", 0, 0.8f, {WalkCharacterSyncControl::kSnap, 2, true}},
        {"no turn", 0, 0.8f, {0, 2, true}},
        {"ended still", 1, 0.0f, {WalkCharacterSyncControl::kNoState, 2, false}},
        {"ended after a move", 2, 0.0f,
         {WalkCharacterSyncControl::kNoState | WalkCharacterSyncControl::kSnap, 2, false}},
    };
    float x = 0.0f;
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.name);
        owner.active = 1;
        if (step.what == 0) owner.SetLocalState({x += 1.0f, 0.0f, 0.0f, 1.0f}, Heading(step.heading));
        else owner.Commit(step.what == 2);
        const Written w = write();
        EXPECT_EQ(w.flags, step.expected.flags);
        EXPECT_EQ(w.sequence, step.expected.sequence);
        EXPECT_EQ(w.position, step.expected.position);
    }
}

// A copy that cannot reach the snapshot it plays (its body does not move)
// keeps trying for 120 steps after playback began and is then put there.
TEST(WalkCharacterSyncControlTest, APlaybackThatNeverArrivesSnapsAfter120Steps) {
    WalkCharacterSyncControl copy;
    copy.Follow({0.0f, 0.0f, 0.0f, 1.0f}, {});
    ASSERT_TRUE(Feed(copy, 0, 1, {0.0f, 0.0f, 10.0f, 1.0f}));
    const Vector stuck{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t snappedAt = -1;
    for (int32_t step = 1; step <= 200 && snappedAt < 0; ++step) {
        WalkSyncOutput out;
        copy.Update(out, stuck, {}, 0.1f, true, 0.0f);
        if (out.flags & WalkSyncOutput::kPosition) {
            snappedAt = step;
            EXPECT_FLOAT_EQ(out.position.z, 10.0f);
        }
    }
    // Step 1 starts the playback; the next 120 count down; the one after snaps.
    EXPECT_EQ(snappedAt, 122);
    EXPECT_EQ(copy.interpolationState, 0);
}

// One copy step as an insect takes it: a snap puts it there, a velocity
// moves it, else its own AI moves it by `own`.
Vector CopyStep(WalkCharacterSyncControl& copy, const Vector& p, const Vector& own, float stepLength) {
    WalkSyncOutput out;
    copy.Update(out, p, {}, stepLength, true, 0.0f);
    if (out.flags & WalkSyncOutput::kPosition) return out.position;
    Vector next = (out.flags & WalkSyncOutput::kVelocity) ? tpk::mt::Vec3Add(p, tpk::mt::Vec3Scale(out.velocity, 1.0f / 60.0f))
                                                          : tpk::mt::Vec3Add(p, own);
    next.w = 1.0f;
    return next;
}

// A copy that moves off faster than its standing owner could walk (which
// sends nothing after its record): at every step it stands within what the
// owner could have walked since the record (2 units and a step length a
// step), and never 40 units or more away: there it snaps back.
TEST(WalkCharacterSyncControlTest, ACopyMovingOffOnItsOwnStaysWithinItsOwnersReach) {
    const float stepLength = 0.1f;
    const Vector drift{0.0f, 0.0f, 0.2f, 0.0f};
    WalkCharacterSyncControl copy;
    copy.Follow({0.0f, 0.0f, 0.0f, 1.0f}, {});
    ASSERT_TRUE(Feed(copy, 0, 1, {0.0f, 0.0f, 0.0f, 1.0f}));
    Vector p{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t snaps = 0;
    for (int32_t step = 1; step <= 900; ++step) {
        const Vector before = p;
        p = CopyStep(copy, p, drift, stepLength);
        if (tpk::mt::Vec3Length(tpk::mt::Vec3Sub(p, before)) > 1.0f) ++snaps;
        const float reach = std::min(WalkCharacterSyncControl::kSnapDistance,
                                     WalkCharacterSyncControl::kLeashDistance + stepLength * static_cast<float>(step));
        ASSERT_LE(tpk::mt::Vec3Length(p), reach + 0.3f) << "step " << step;
    }
    EXPECT_GE(snaps, 1) << "past 40 units the copy snaps back";

    // A copy put 45 units off (a fall, a blow) snaps back at its next step,
    // no new record needed.
    WalkSyncOutput out;
    copy.Update(out, {0.0f, 0.0f, 45.0f, 1.0f}, {}, stepLength, true, 0.0f);
    ASSERT_TRUE(out.flags & WalkSyncOutput::kPosition);
    EXPECT_FLOAT_EQ(out.position.z, 0.0f);

    // Once the owner's state ended (it attacks, it falls) the old record
    // holds the copy no more: it moves by its own AI until the next one.
    ASSERT_TRUE(Feed(copy, WalkCharacterSyncControl::kNoState, copy.sequence, {}));
    WalkSyncOutput free;
    copy.Update(free, {0.0f, 0.0f, 45.0f, 1.0f}, {}, stepLength, true, 0.0f);
    EXPECT_FALSE(free.flags & (WalkSyncOutput::kPosition | WalkSyncOutput::kVelocity));
}

// The leash does not hold back a copy that walks with its walking owner: an
// owner sending a record every 40 steps (an ant's roam) or every 200 (a
// roam at a longer sync period) and a copy whose AI walks alike stay within
// a step of each other.
TEST(WalkCharacterSyncControlTest, TheLeashLetsACopyWalkWithItsWalkingOwner) {
    const float stepLength = 0.15f;
    const Vector walk{0.0f, 0.0f, 0.1f, 0.0f};
    for (const int32_t interval : {40, 200}) {
        SCOPED_TRACE(interval);
        WalkCharacterSyncControl owner, copy;
        owner.Activate({0.0f, 0.0f, 0.0f, 1.0f}, {});
        copy.Follow({0.0f, 0.0f, 0.0f, 1.0f}, {});
        Vector o{0.0f, 0.0f, 0.0f, 1.0f}, p = o;
        for (int32_t step = 1; step <= 1000; ++step) {
            o = tpk::mt::Vec3Add(o, walk);
            o.w = 1.0f;
            owner.SetLocalState(o, {});
            // The first record comes as the copy begins, as an object's first does.
            if ((step == 3 || step % interval == 0) && owner.HasChange()) {
                tpk::SerialStream written;
                ASSERT_TRUE(owner.Serialize(written));
                tpk::SerialStream read(written.Data(), written.Size());
                ASSERT_TRUE(copy.Deserialize(read));
            }
            p = CopyStep(copy, p, walk, stepLength);
            ASSERT_LE(tpk::mt::Vec3Length(tpk::mt::Vec3Sub(p, o)), 0.2f) << "step " << step;
        }
    }
}

// A copy that turns before it walks stands still while the way it must face
// and the way it faces differ by more than a dot product of 0.999.
TEST(WalkCharacterSyncControlTest, ACopyThatTurnsFirstWaitsUntilItFacesTheSnapshot) {
    struct Case {
        const char* name;
        float turn;  // radians between the copy's heading and the snapshot's
        bool walks;
    };
    const Case kCases[] = {
        {"facing it", 0.0f, true},
        {"0.03 off (0.99955)", 0.03f, true},
        {"0.06 off (0.9982)", 0.06f, false},
        {"a quarter turn off", 1.57f, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        WalkCharacterSyncControl copy;
        copy.turnMode = 1;
        copy.Follow({0.0f, 0.0f, 0.0f, 1.0f}, {});
        ASSERT_TRUE(Feed(copy, 0, 1, {0.0f, 0.0f, 5.0f, 1.0f}, Heading(c.turn)));
        WalkSyncOutput out;
        copy.Update(out, {0.0f, 0.0f, 0.0f, 1.0f}, Heading(0.0f), 0.1f, false, 0.0f);
        ASSERT_TRUE(out.flags & WalkSyncOutput::kVelocity);
        EXPECT_EQ(tpk::mt::Vec3Length(out.velocity) > 0.0f, c.walks);
        EXPECT_EQ(copy.interpolationState, 2);
    }
}

TEST(WalkCharacterSyncControlTest, BrokenStatesAreRefusedAndTraced) {
    struct Case {
        const char* name;
        std::vector<int32_t> items;
    };
    const Case kCases[] = {
        {"flags past four bits", {16, 1}},
        {"a sequence past a byte", {0, 300}},
        {"cut before the sequence", {0}},
        {"cut before the position", {0, 1}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        WalkCharacterSyncControl copy;
        tpk::SerialStream stream;
        for (int32_t item : c.items) stream.WriteInt(item);
        tpk::SerialStream read(stream.Data(), stream.Size());
        testsupport::TraceCapture trace;
        EXPECT_FALSE(copy.Deserialize(read));
        EXPECT_TRUE(trace.Contains("WalkCharacterSyncControl::Deserialize"));
        EXPECT_EQ(copy.Count(), 0);
        EXPECT_EQ(copy.newData, 0);
    }
    // A zero rotation has no direction to follow.
    WalkCharacterSyncControl copy;
    testsupport::TraceCapture trace;
    EXPECT_FALSE(Feed(copy, 0, 1, {1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(copy.Count(), 0);
}

}  // namespace walk_sync_test
