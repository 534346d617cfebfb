// The follow of a walking character's copy: when a received target snaps it
// (beyond the snap distance, or after 120 steps of following), the velocity
// that closes the gap by the gains of the body's mode, the target moving on
// with the body, the push against running from a target behind, arrival,
// and a pending snap that holds later targets back.
#include <gtest/gtest.h>

#include <cmath>

#include "base/data/SerialStream.h"
#include "game/objects/sync/HumanCharacterSyncControl.h"
#include "tests/support/TestSupport.h"

namespace human_sync_test {

using net::HumanCharacterSyncControl;
using net::SyncMoveOutput;
using tpk::mt::Vector;

class FixedAnswer : public HumanCharacterSyncControl::SyncChecker {
public:
    explicit FixedAnswer(bool arrived) : m_arrived(arrived) {}
    bool Check(const Vector&, const Vector&, const Vector&) override {
        ++calls;
        return m_arrived;
    }
    int calls = 0;

private:
    bool m_arrived;
};

// A copy at the origin following a target at `target`, the owner's snap
// distance 40.
HumanCharacterSyncControl Following(const Vector& target) {
    HumanCharacterSyncControl control;
    control.Enable({0.0f, 0.0f, 0.0f, 1.0f});
    control.snapDistance = 40.0f;
    control.target = target;
    control.stopped = 0;
    return control;
}

TEST(HumanCharacterSyncControlTest, AReceivedTargetSnapsBeyondTheSnapDistanceOrAfter120Steps) {
    struct Case {
        uint8_t received;
        float distance;
        int32_t frames;  // the step counter once this step is counted
        bool snaps;
    };
    const Case kCases[] = {
        {0, 1000.0f, 200, false}, {1, 41.0f, 1, true}, {1, 1.0f, 121, true}, {1, 1.0f, 120, false},
        {1, 40.0f, 1, false},
    };
    const Vector p{0.0f, 0.0f, 0.0f, 1.0f};
    for (const Case& c : kCases) {
        SCOPED_TRACE(::testing::Message() << "received " << int(c.received) << " distance " << c.distance
                                          << " frames " << c.frames);
        HumanCharacterSyncControl control = Following({c.distance, 0.0f, 0.0f, 1.0f});
        control.received = c.received;
        control.frameCounter = c.frames - 1;
        HumanCharacterSyncControl::Context context;
        context.position = &p;
        SyncMoveOutput out;
        FixedAnswer walking(false);
        control.Update(context, out, walking);
        EXPECT_EQ((out.flags & SyncMoveOutput::kSetPosition) != 0, c.snaps);
        if (c.snaps) {
            EXPECT_FLOAT_EQ(out.position.x, c.distance);
            EXPECT_EQ(control.stopped, 1);
            EXPECT_EQ(control.frameCounter, 0);
            EXPECT_EQ(out.flags & SyncMoveOutput::kAddVelocity, 0);
        } else {
            ASSERT_TRUE(out.flags & SyncMoveOutput::kAddVelocity);
            EXPECT_EQ(control.frameCounter, c.frames);
        }
        EXPECT_EQ(control.received, 0);
    }
}

TEST(HumanCharacterSyncControlTest, TheGapClosesByTheGainsOfTheBodysModeAndTheTargetGoesOnWithTheBody) {
    struct Case {
        const char* name;
        int32_t mode;
        float speedFactor;
        Vector velocity;  // x, y, z per step at 60 steps a second
        float targetAfterX;
    };
    // A gap of (2, 1, 4); the body moves 6 a second along x: the target goes
    // on by 0.1 times the speed factor, held to [0.8, 1.1].
    const Case kCases[] = {
        {"on the ground", 2, 1.0f, {2.0f * 0.075f * 60.0f, 0.0f, 4.0f * 0.075f * 60.0f, 0.0f}, 2.1f},
        {"in the air", 0, 1.0f, {2.0f * 0.075f * 60.0f, 0.1f * 60.0f, 4.0f * 0.075f * 60.0f, 0.0f}, 2.1f},
        {"a slow factor is held to 0.8", 2, 0.2f, {9.0f, 0.0f, 18.0f, 0.0f}, 2.08f},
        {"a fast factor is held to 1.1", 2, 3.0f, {9.0f, 0.0f, 18.0f, 0.0f}, 2.11f},
    };
    const Vector p{0.0f, 0.0f, 0.0f, 1.0f};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        HumanCharacterSyncControl control = Following({2.0f, 1.0f, 4.0f, 1.0f});
        HumanCharacterSyncControl::Context context;
        context.position = &p;
        context.speedFactor = c.speedFactor;
        context.body.movementMode = c.mode;
        context.body.baseVelocity = {6.0f, 0.0f, 0.0f, 0.0f};
        SyncMoveOutput out;
        FixedAnswer walking(false);
        control.Update(context, out, walking);
        ASSERT_EQ(out.flags, SyncMoveOutput::kAddVelocity);
        EXPECT_NEAR(out.velocity.x, c.velocity.x, 1e-4f);
        EXPECT_NEAR(out.velocity.y, c.velocity.y, 1e-4f);
        EXPECT_NEAR(out.velocity.z, c.velocity.z, 1e-4f);
        EXPECT_NEAR(control.target.x, c.targetAfterX, 1e-5f);
        EXPECT_FLOAT_EQ(out.weight, 1.0f);
    }
    // Standing on the ground, the part of the body's velocity into the
    // ground does not move the target.
    HumanCharacterSyncControl control = Following({2.0f, 1.0f, 4.0f, 1.0f});
    HumanCharacterSyncControl::Context context;
    context.position = &p;
    context.body.grounded = true;
    context.body.baseVelocity = {0.0f, -9.0f, 0.0f, 0.0f};
    SyncMoveOutput out;
    FixedAnswer walking(false);
    control.Update(context, out, walking);
    EXPECT_FLOAT_EQ(control.target.y, 1.0f);
}

TEST(HumanCharacterSyncControlTest, ATargetBehindPushesAHundredthMoreEachStepUpToATenth) {
    // The copy runs along +z; its target lies 2 behind it.
    HumanCharacterSyncControl control = Following({0.0f, 0.0f, -2.0f, 1.0f});
    const Vector p{0.0f, 0.0f, 0.0f, 1.0f};
    HumanCharacterSyncControl::Context context;
    context.position = &p;
    context.useDirection = 1;
    context.direction = {0.0f, 0.0f, 6.0f, 0.0f};
    FixedAnswer walking(false);
    SyncMoveOutput out;
    for (int i = 0; i < 3; ++i) control.Update(context, out, walking);
    ASSERT_TRUE(out.flags & SyncMoveOutput::kPush);
    EXPECT_NEAR(control.push, 0.03f, 1e-6f);
    EXPECT_NEAR(out.weight, 0.97f, 1e-6f);
    EXPECT_NEAR(out.pushDirection.z, 6.0f * 0.97f, 1e-5f) << "the run away from the target yields";
    for (int i = 0; i < 20; ++i) control.Update(context, out, walking);
    EXPECT_NEAR(control.push, 0.1f, 1e-6f);
    EXPECT_NEAR(out.weight, 0.9f, 1e-6f);
    // Sideways is not behind: the push is gone at once.
    context.direction = {6.0f, 0.0f, 0.0f, 0.0f};
    control.Update(context, out, walking);
    EXPECT_EQ(out.flags & SyncMoveOutput::kPush, 0);
    EXPECT_FLOAT_EQ(control.push, 0.0f);
    EXPECT_FLOAT_EQ(out.weight, 1.0f);
}

// The gap is not normalised before it is held against the run: a target
// only a little behind (its gap along the run above -0.5) pushes nothing.
// Without a direction of its own the copy's run is its body's velocity.
TEST(HumanCharacterSyncControlTest, OnlyATargetMoreThanHalfAUnitBehindTheRunPushes) {
    struct Case {
        const char* name;
        Vector target;
        uint8_t useDirection;
        bool pushes;
    };
    const Case kCases[] = {
        {"0.4 behind", {0.0f, 0.0f, -0.4f, 1.0f}, 1, false},
        {"0.6 behind", {0.0f, 0.0f, -0.6f, 1.0f}, 1, true},
        {"0.6 behind and far aside", {5.0f, 0.0f, -0.6f, 1.0f}, 1, true},
        {"0.4 behind and far aside", {5.0f, 0.0f, -0.4f, 1.0f}, 1, false},
        {"behind the body's own run", {0.0f, 0.0f, -0.6f, 1.0f}, 0, true},
    };
    const Vector p{0.0f, 0.0f, 0.0f, 1.0f};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        HumanCharacterSyncControl control = Following(c.target);
        HumanCharacterSyncControl::Context context;
        context.position = &p;
        context.useDirection = c.useDirection;
        // The given direction runs along +z; the body itself runs along +z
        // only when no direction is given.
        context.direction = {0.0f, 0.0f, 3.0f, 0.0f};
        context.body.baseVelocity = c.useDirection ? Vector{3.0f, 0.0f, 0.0f, 0.0f} : Vector{0.0f, 0.0f, 3.0f, 0.0f};
        SyncMoveOutput out;
        FixedAnswer walking(false);
        control.Update(context, out, walking);
        EXPECT_EQ((out.flags & SyncMoveOutput::kPush) != 0, c.pushes);
        EXPECT_FLOAT_EQ(out.weight, c.pushes ? 0.99f : 1.0f);
        EXPECT_FLOAT_EQ(control.push, c.pushes ? 0.01f : 0.0f);
    }
}

TEST(HumanCharacterSyncControlTest, AnArrivedCopyStopsUntilTheNextTarget) {
    HumanCharacterSyncControl control = Following({3.0f, 0.0f, 0.0f, 1.0f});
    control.received = 1;
    control.push = 0.05f;
    const Vector p{0.0f, 0.0f, 0.0f, 1.0f};
    HumanCharacterSyncControl::Context context;
    context.position = &p;
    SyncMoveOutput out;
    FixedAnswer arrived(true);
    control.Update(context, out, arrived);
    EXPECT_EQ(out.flags, 0);
    EXPECT_EQ(control.stopped, 1);
    EXPECT_EQ(control.received, 0);
    EXPECT_FLOAT_EQ(control.push, 0.0f);
    EXPECT_EQ(control.frameCounter, 0);
    // Stopped: no check, nothing asked, however far the target.
    control.target = {100.0f, 0.0f, 0.0f, 1.0f};
    control.Update(context, out, arrived);
    EXPECT_EQ(arrived.calls, 1);
    EXPECT_EQ(out.flags, 0);

    tpk::SerialStream written;
    written.WriteVector3Half({1.0f, 0.0f, 2.0f, 1.0f});
    tpk::SerialStream read(written.Data(), written.Size());
    ASSERT_TRUE(control.ReceiveTarget(read));
    EXPECT_EQ(control.stopped, 0);
    EXPECT_EQ(control.received, 1);
    EXPECT_FLOAT_EQ(control.target.z, 2.0f);
    EXPECT_FLOAT_EQ(control.target.w, 1.0f);

    // The owner's word on arrival comes before the snap: a received target
    // beyond the snap distance that the owner counts as reached stops the
    // copy where it stands.
    HumanCharacterSyncControl far = Following({100.0f, 0.0f, 0.0f, 1.0f});
    far.received = 1;
    far.Update(context, out, arrived);
    EXPECT_EQ(out.flags, 0);
    EXPECT_EQ(far.stopped, 1);
    EXPECT_EQ(far.received, 0);
}

TEST(HumanCharacterSyncControlTest, APendingSnapPutsTheCopyThereAndHoldsLaterTargetsBack) {
    HumanCharacterSyncControl control;
    control.Enable({0.0f, 0.0f, 0.0f, 1.0f});
    control.SnapTo({5.0f, 1.0f, 5.0f, 1.0f});
    tpk::SerialStream written;
    written.WriteVector3Half({1.0f, 0.0f, 1.0f, 1.0f});
    tpk::SerialStream read(written.Data(), written.Size());
    Vector got;
    ASSERT_TRUE(control.ReceiveTarget(read, &got)) << "read, but not taken";
    EXPECT_FLOAT_EQ(got.x, 1.0f);
    EXPECT_FLOAT_EQ(control.target.x, 5.0f);
    const Vector p{0.0f, 0.0f, 0.0f, 1.0f};
    HumanCharacterSyncControl::Context context;
    context.position = &p;
    SyncMoveOutput out;
    FixedAnswer walking(false);
    control.Update(context, out, walking);
    EXPECT_EQ(out.flags, SyncMoveOutput::kSetPosition);
    EXPECT_FLOAT_EQ(out.position.z, 5.0f);
    EXPECT_EQ(control.snapPending, 0);
    EXPECT_EQ(control.stopped, 1);
    EXPECT_EQ(walking.calls, 0) << "a snap asks nobody";
    // A control that is no copy asks nothing at all.
    control.Disable();
    control.stopped = 0;
    control.Update(context, out, walking);
    EXPECT_EQ(out.flags, 0);
}

}  // namespace human_sync_test
