// The movement-state tracker of a ragdoll: which steps of the owner report
// a change (the first, a rising flag, a velocity jolt over 1.0 off the
// prediction), the send back-off it restarts, and a copy that hands out no
// velocity until a state arrives while its own flag is set, then steers
// toward the owner's predicted point; broken states change nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/data/SerialStream.h"
#include "game/objects/sync/MoveStateSync.h"

namespace move_state_sync_test {

using net::MoveStateSync;
using tpk::mt::Vector;

MoveStateSync::State Moving(const Vector& position, const Vector& velocity,
                            const Vector& acceleration = {0.0f, 0.0f, 0.0f, 0.0f}) {
    MoveStateSync::State state;
    state.moving = 1;
    state.position = position;
    state.velocity = velocity;
    state.acceleration = acceleration;
    return state;
}

TEST(MoveStateSyncTest, TheOwnerReportsTheFirstStepARisingFlagAndAJoltOverOneOffThePrediction) {
    MoveStateSync sync;
    MoveStateSync::State still;
    EXPECT_TRUE(sync.TrackPosition(still)) << "the first call";
    EXPECT_EQ(sync.mode, MoveStateSync::kTracking);
    EXPECT_FALSE(sync.TrackPosition(still));
    const Vector gravity{0.0f, -9.8f, 0.0f, 0.0f};
    EXPECT_TRUE(sync.TrackPosition(Moving({0, 5, 0, 1}, {3.0f, 0.0f, 0.0f, 0.0f}, gravity))) << "the flag rose";
    // A steady fall is what was predicted: no change, however long.
    Vector v{3.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 120; ++i) {
        v.y -= 9.8f / 60.0f;
        EXPECT_FALSE(sync.TrackPosition(Moving({0, 5, 0, 1}, v, gravity))) << "step " << i;
    }
    struct Case {
        const char* name;
        float kick;
        bool change;
    };
    const Case kCases[] = {{"a kick of 0.9 stays on the path", 0.9f, false},
                           {"a kick of 1.1 leaves it", 1.1f, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        v.y -= 9.8f / 60.0f;
        Vector kicked = v;
        kicked.z += c.kick;
        EXPECT_EQ(sync.TrackPosition(Moving({0, 5, 0, 1}, kicked, gravity)), c.change);
        // The kicked velocity is the new prediction's base.
        v = kicked;
    }
    // The flag going off while still predicted to move is a change; staying off is none.
    EXPECT_TRUE(sync.TrackPosition(still));
    EXPECT_FLOAT_EQ(sync.velocity.x, 0.0f);
    EXPECT_FALSE(sync.TrackPosition(still));
    EXPECT_TRUE(sync.TrackPosition(Moving({0, 5, 0, 1}, {0, 0, 0, 0})));
}

TEST(MoveStateSyncTest, TheBackOffSendsAfter1_4_16_64_64CallsAndARestartBeginsAgain) {
    net::MoveSendBackOff backOff;
    backOff.Restart();
    std::vector<int> sends;
    for (int call = 1; call <= 200; ++call)
        if (backOff.Due()) sends.push_back(call);
    EXPECT_EQ(sends, (std::vector<int>{1, 5, 21, 85, 149}));
    // A restart in between: due at the next call, then 4 later.
    for (int i = 0; i < 10; ++i) backOff.Due();
    backOff.Restart();
    EXPECT_TRUE(backOff.Due());
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(backOff.Due());
    EXPECT_TRUE(backOff.Due());
}

TEST(MoveStateSyncTest, ACopyHandsOutNoVelocityUntilAStateArrivesWhileItsFlagIsSetThenSteersToThePoint) {
    MoveStateSync owner, copy;
    const Vector ownerAt{10.0f, 2.0f, 0.0f, 1.0f}, ownerVelocity{6.0f, 0.0f, 0.0f, 0.0f};
    owner.TrackPosition(Moving(ownerAt, ownerVelocity));
    tpk::SerialStream written;
    ASSERT_TRUE(owner.WriteState(written, ownerAt));

    // Its own flag still clear: the state is read but not taken.
    MoveStateSync::Output out;
    MoveStateSync::State idle;
    EXPECT_TRUE(copy.TrackRelative(idle, out)) << "a reset starts the following";
    {
        tpk::SerialStream read(written.Data(), written.Size());
        EXPECT_TRUE(copy.ReceiveState(read));
    }
    EXPECT_FLOAT_EQ(copy.target.x, 0.0f);
    // Its ragdoll going limp (the flag rising) resets it; steps without a state give nothing.
    const Vector copyAt{9.0f, 2.0f, 1.0f, 1.0f};
    EXPECT_TRUE(copy.TrackRelative(Moving(copyAt, ownerVelocity), out));
    for (int i = 0; i < 5; ++i) {
        copy.TrackRelative(Moving(copyAt, ownerVelocity), out);
        EXPECT_EQ(out.apply, 0) << "step " << i;
    }
    tpk::SerialStream read(written.Data(), written.Size());
    ASSERT_TRUE(copy.ReceiveState(read));
    EXPECT_FLOAT_EQ(copy.target.x, 10.0f);
    EXPECT_EQ(copy.waiting, 0);
    EXPECT_FALSE(copy.TrackRelative(Moving(copyAt, ownerVelocity), out));
    ASSERT_EQ(out.apply, 1);
    // The owner's velocity, plus ten times the way to its point (sideways
    // and ahead), no faster than that velocity.
    EXPECT_NEAR(out.velocity.x, 6.0f + 6.0f / std::sqrt(2.0f), 1e-3f);
    EXPECT_NEAR(out.velocity.y, 0.0f, 1e-5f);
    EXPECT_NEAR(out.velocity.z, -6.0f / std::sqrt(2.0f), 1e-3f);
    EXPECT_NEAR(copy.target.x, 10.0f + 6.0f / 60.0f, 1e-4f) << "the point moves on with the velocity";
}

// A copy whose flag is set and that has the owner's state (target point and
// velocity) at hand.
MoveStateSync Steering(const Vector& at, const Vector& target, const Vector& velocity) {
    MoveStateSync owner, copy;
    owner.TrackPosition(Moving(target, velocity));
    tpk::SerialStream written;
    owner.WriteState(written, target);
    MoveStateSync::Output out;
    copy.TrackRelative(Moving(at, velocity), out);
    tpk::SerialStream read(written.Data(), written.Size());
    copy.ReceiveState(read);
    return copy;
}

TEST(MoveStateSyncTest, TheCopySteersByTenTimesItsGapButNeverBackAgainstItsMotion) {
    struct Case {
        const char* name;
        Vector at;
        Vector velocity;  // handed out
    };
    // The owner at (10, 2, 0) moving 6 a second along x.
    const Case kCases[] = {
        {"on the point", {10.0f, 2.0f, 0.0f, 1.0f}, {6.0f, 0.0f, 0.0f, 0.0f}},
        {"a quarter behind and aside", {9.75f, 2.0f, 0.25f, 1.0f}, {8.5f, 0.0f, -2.5f, 0.0f}},
        {"ahead of the point: only the side gap", {10.5f, 2.0f, 0.25f, 1.0f}, {6.0f, 0.0f, -2.5f, 0.0f}},
        {"far aside: no faster than the owner", {10.0f, 2.0f, 5.0f, 1.0f}, {6.0f, 0.0f, -6.0f, 0.0f}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        MoveStateSync copy = Steering(c.at, {10.0f, 2.0f, 0.0f, 1.0f}, {6.0f, 0.0f, 0.0f, 0.0f});
        MoveStateSync::Output out;
        EXPECT_FALSE(copy.TrackRelative(Moving(c.at, {6.0f, 0.0f, 0.0f, 0.0f}), out));
        ASSERT_EQ(out.apply, 1);
        EXPECT_NEAR(out.velocity.x, c.velocity.x, 1e-3f);
        EXPECT_NEAR(out.velocity.y, c.velocity.y, 1e-3f);
        EXPECT_NEAR(out.velocity.z, c.velocity.z, 1e-3f);
    }
}

TEST(MoveStateSyncTest, TheCopyWaitsWhenItsBodyRunsSlowerThanTwoOrDidNotTakeTheVelocity) {
    struct Case {
        const char* name;
        float speed;  // of the owner and of the copy's body
        float kick;   // added to the body's velocity after the first step
        bool applies;
    };
    const Case kCases[] = {
        {"2.5 a second", 2.5f, 0.0f, true},
        {"1.5 a second is all but stopped", 1.5f, 0.0f, false},
        {"kicked by 0.9", 2.5f, 0.9f, true},
        {"kicked by 1.1", 2.5f, 1.1f, false},
    };
    const Vector at{10.0f, 2.0f, 0.0f, 1.0f};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Vector velocity{c.speed, 0.0f, 0.0f, 0.0f};
        MoveStateSync copy = Steering(at, at, velocity);
        MoveStateSync::Output out;
        copy.TrackRelative(Moving(at, velocity), out);
        ASSERT_EQ(out.apply, 1) << "the first step after a state is not checked";
        const Vector moved{at.x + c.speed / 60.0f, at.y, at.z, 1.0f};
        copy.TrackRelative(Moving(moved, {out.velocity.x, 0.0f, c.kick, 0.0f}), out);
        EXPECT_EQ(out.apply, c.applies ? 1 : 0);
        EXPECT_EQ(copy.waiting, c.applies ? 0 : 1);
    }
}

TEST(MoveStateSyncTest, BrokenStatesAreRefusedAndChangeNothing) {
    MoveStateSync copy;
    MoveStateSync::Output out;
    copy.TrackRelative(Moving({0, 0, 0, 1}, {0, 0, 0, 0}), out);
    copy.TrackRelative(Moving({0, 0, 0, 1}, {0, 0, 0, 0}), out);
    struct Case {
        const char* name;
        bool velocity;
        uint64_t cut;
    };
    const Case kCases[] = {{"the velocity cut short", true, 2}, {"a point without a velocity", false, 0},
                           {"nothing", false, 100}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        tpk::SerialStream written;
        written.WriteVector3Half({1.0f, 1.0f, 1.0f, 1.0f});
        if (c.velocity) written.WriteVector3Half({1.0f, 0.0f, 0.0f, 0.0f});
        tpk::SerialStream read(written.Data(), c.cut > written.Size() ? 0 : written.Size() - c.cut);
        EXPECT_FALSE(copy.ReceiveState(read));
        EXPECT_EQ(copy.waiting, 1);
        EXPECT_FLOAT_EQ(copy.target.x, 0.0f);
    }
}

}  // namespace move_state_sync_test
