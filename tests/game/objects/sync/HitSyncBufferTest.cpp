// The small sync records of hits: the ring of the latest hits with its
// merging, the one-byte hit direction, the damage byte, and the ring of
// ragdoll impulses as it travels.
#include <gtest/gtest.h>

#include <cmath>

#include "animation_physics/physics/DamageInfo.h"
#include "base/data/SerialStream.h"
#include "game/objects/sync/FlightSteering.h"
#include "game/objects/sync/HitSyncBuffer.h"
#include "game/objects/sync/ImpulseRing.h"
#include "tests/support/TestSupport.h"

namespace hit_sync_test {

using tpk::mt::Vector;

// Builds hits and impulses, passes them through the sync records and checks what is kept or comes
// out at the other end. Hits go into a ring, from which the packed direction is taken; impulses,
// like the heading, go through a serial stream into a second object that plays the receiver.
// Expected values are worked out by hand from the inputs. The flyer's correction limit is checked
// here too, without any stream.
DamageInfo HitAt(float x, float y, float z, float amount = 10.0f) {
    DamageInfo damage;
    damage.amount = amount;
    RefPair part;
    part.position = {x, y, z, 1.0f};
    part.normal = {0.0f, 1.0f, 0.0f, 0.0f};
    SetSingle(damage.parts, part);
    return damage;
}

TEST(HitSyncBufferTest, AFullRingDropsItsOldestUnlessTheHitMergesWithAKeptOne) {
    net::HitSyncBuffer buffer;
    const tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
    // The hits lie 10 apart and the merge distance is 2, so none of them merge and the ring is
    // exactly full.
    for (int i = 0; i < 5; ++i) buffer.AddHit(HitAt(10.0f * i, 0.0f, 0.0f), 0, world, 100.0f, 2.0f, 0);
    ASSERT_EQ(buffer.Count(), 5);
    ASSERT_EQ(buffer.Start(), 0);
    // This lies 0.5 from the hit at 20 and so merges with it. The entry takes the new point, and
    // its damage becomes 50 / 100 = 0.5, not the sum of 0.6.
    buffer.AddHit(HitAt(20.5f, 0.0f, 0.0f, 50.0f), 0, world, 100.0f, 2.0f, 0);
    EXPECT_EQ(buffer.Start(), 0) << "merged with the third";
    EXPECT_FLOAT_EQ(buffer.FromOldest(2).point.x, 20.5f);
    EXPECT_FLOAT_EQ(buffer.FromOldest(2).damage, 0.5f);
    // Same place as the merged entry but kind 1, so it needs a slot of its own. The start moves to
    // 1 and the hit at 10 becomes the oldest.
    buffer.AddHit(HitAt(20.5f, 0.0f, 0.0f), 0, world, 100.0f, 2.0f, 1);
    EXPECT_EQ(buffer.Start(), 1) << "another kind does not merge: the oldest went";
    EXPECT_EQ(buffer.Count(), 5);
    EXPECT_FLOAT_EQ(buffer.FromOldest(0).point.x, 10.0f);
    EXPECT_EQ(buffer.FromOldest(4).kind, 1);

    // Points are kept in the object's frame.
    net::HitSyncBuffer moved;
    tpk::mt::Matrix at = tpk::mt::kIdentityMatrix;
    at.m[3][0] = 100.0f;
    // World x 101 less the object's 100 gives 1. The maximum of 0 must not be divided by, hence
    // the full ratio of 1.
    moved.AddHit(HitAt(101.0f, 2.0f, 0.0f), 0, at, 0.0f, 2.0f, 0);
    EXPECT_FLOAT_EQ(moved.FromOldest(0).point.x, 1.0f);
    EXPECT_FLOAT_EQ(moved.FromOldest(0).damage, 1.0f) << "no maximum: any damage is all of it";
}

TEST(HitSyncBufferTest, AHitsPlaceTravelsAsOneByte) {
    net::HitSyncBuffer buffer;
    EXPECT_EQ(net::PackHitDirection(buffer, 4.0f), 0) << "empty";
    buffer.AddHit(HitAt(0.0f, 0.0f, 2.0f), 0, tpk::mt::kIdentityMatrix, 100.0f, 0.0f, 0);
    EXPECT_EQ(net::PackHitDirection(buffer, 0.0f), 0) << "no size";
    // Straight ahead at half the size: sector 4, elevation 0, distance 4.
    const uint8_t packed = net::PackHitDirection(buffer, 4.0f);
    // Bits 0 and 1 hold the elevation, 2 to 4 the sector, 5 to 7 the distance in eighths of the
    // size: 2 / 4 * 8 = 4. Unpacking reverses it, 4 / 8 * 4 = 2, which is exact here because the
    // hit lies right on a step.
    EXPECT_EQ(packed, 0 | 4 << 2 | 4 << 5);
    Vector point;
    net::UnpackHitDirection(point, packed, 4.0f);
    EXPECT_NEAR(point.x, 0.0f, 1e-5f);
    EXPECT_NEAR(point.y, 0.0f, 1e-5f);
    EXPECT_NEAR(point.z, 2.0f, 1e-5f);
    struct Case {
        const char* name;
        Vector point;
        int32_t elevation, sector, distance;
    };
    // Sectors are an eighth of a turn: ahead is 4, a quarter turn to +x is 6, and straight behind
    // is held to 7, the most three bits can carry. Distances round down, so about 3.002 / 4 * 8 =
    // 6.003 gives 6, while 40 would give 80 and is held to 7.
    const Case kCases[] = {
        {"up high", {0.0f, 3.0f, 0.1f, 1.0f}, 3, 4, 6},
        {"below the horizon is 0", {0.0f, -3.0f, 0.1f, 1.0f}, 0, 4, 6},
        {"behind", {0.0f, 0.0f, -1.0f, 1.0f}, 0, 7, 2},
        {"far away is held to 7", {40.0f, 0.0f, 0.0f, 1.0f}, 0, 6, 7},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A fresh buffer for each case, so that the packed byte can only come from this hit.
        net::HitSyncBuffer one;
        one.AddHit(HitAt(c.point.x, c.point.y, c.point.z), 0, tpk::mt::kIdentityMatrix, 100.0f, 0.0f, 0);
        const uint8_t b = net::PackHitDirection(one, 4.0f);
        EXPECT_EQ(b & 3, c.elevation);
        EXPECT_EQ(b >> 2 & 7, c.sector);
        EXPECT_EQ(b >> 5 & 7, c.distance);
    }
}

TEST(HitSyncBufferTest, DamageTravelsInSignedHundredTwentySevenths) {
    struct Case {
        float ratio;
        int8_t byte;
    };
    // The product is cut towards zero: 0.25 * 127 = 31.75 gives 31 and -63.5 gives -63. Ratios
    // outside -1 to 1 are held to the ends. NaN needs its own answer, since converting it to an
    // integer is undefined in C++.
    const Case kCases[] = {{0.25f, 31}, {1.0f, 127}, {3.0f, 127}, {-0.5f, -63}, {-2.0f, -127}, {NAN, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.ratio);
        EXPECT_EQ(net::DamageByte(c.ratio), c.byte);
    }
    // What the cut costs: a quarter of 100 arrives as 24.41.
    EXPECT_NEAR(31.0f / 127.0f * 100.0f, 24.41f, 0.01f);
}

TEST(HitSyncBufferTest, ImpulsesTravelRelativeToTheObjectAndBrokenRingsStopReading) {
    net::ImpulseRing empty, received;
    tpk::SerialStream none;
    ASSERT_TRUE(empty.Write(none));
    EXPECT_EQ(none.Size(), 1u) << "only the count";
    tpk::SerialStream noneRead(none.Data(), none.Size());
    EXPECT_TRUE(received.Read(noneRead, {}));
    EXPECT_EQ(received.Count(), 0);

    net::ImpulseRing ring;
    const Vector owner{10.0f, 0.0f, 0.0f, 1.0f};
    ring.AddBlast({12.0f, 1.0f, 0.0f, 1.0f}, 5.0f, 60.0f, owner);
    ring.AddBodyHit(3, {10.0f, 2.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 1000.0f, 0.0f}, owner);
    tpk::SerialStream stream;
    ASSERT_TRUE(ring.Write(stream));
    EXPECT_EQ(ring.Count(), 0) << "written means sent";
    tpk::SerialStream read(stream.Data(), stream.Size());
    // The receiver's copy stands elsewhere, so the blast keeps its offset and not its world
    // position: 12 - 10 = 2, then -5 + 2 = -3. The impulse of the body hit is a direction and
    // arrives unshifted.
    ASSERT_TRUE(received.Read(read, {-5.0f, 0.0f, 0.0f, 1.0f}));
    ASSERT_EQ(received.Count(), 2);
    EXPECT_EQ(received.FromOldest(0).kind, net::ImpulseRing::kBlast);
    EXPECT_FLOAT_EQ(received.FromOldest(0).point.x, -3.0f);
    EXPECT_FLOAT_EQ(received.FromOldest(0).radius, 5.0f);
    EXPECT_FLOAT_EQ(received.FromOldest(0).strength, 60.0f);
    EXPECT_EQ(received.FromOldest(1).body, 3);
    EXPECT_FLOAT_EQ(received.FromOldest(1).impulse.z, 1000.0f);

    // A sixth impulse before a write pushes out the oldest.
    net::ImpulseRing six;
    for (int32_t i = 0; i < 6; ++i)
        six.AddBodyHit(i, {static_cast<float>(i), 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {});
    ASSERT_EQ(six.Count(), 5);
    // Bodies 0 to 5 went in and 0 was pushed out, which leaves 1 to 5 in order.
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(six.FromOldest(i).body, i + 1) << i;

    struct Case {
        const char* name;
        std::vector<int32_t> items;
    };
    // Each list starts with the count. Six exceeds the ring, {1, 2} announces one impulse of kind
    // 2, and {1, 0} ends right after the kind.
    const Case kCases[] = {{"more than five", {6}}, {"an unknown kind", {1, 2}}, {"cut short", {1, 0}}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        tpk::SerialStream broken;
        for (int32_t item : c.items) broken.WriteInt(item);
        tpk::SerialStream in(broken.Data(), broken.Size());
        testsupport::TraceCapture trace;
        EXPECT_FALSE(received.Read(in, {}));
        EXPECT_TRUE(trace.Contains("ImpulseRing::Read"));
        // At the first case the receiver still holds the two impulses read earlier, so a failed
        // read must also clear what was there.
        EXPECT_EQ(received.Count(), 0);
    }
}

TEST(HitSyncBufferTest, FlyersCorrectWithinTheirLimitAndSendTheirHeading) {
    struct Case {
        const char* name;
        float limit, length;
    };
    // The correction (6, 0, 8) is 10 long. A negative limit leaves it alone, 4 shortens it to 4,
    // and 0 is a real limit that allows nothing.
    const Case kCases[] = {{"no limit", -1.0f, 10.0f}, {"limited", 4.0f, 4.0f}, {"none at all", 0.0f, 0.0f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        FlightSteering steering;
        steering.maxCorrection = c.limit;
        steering.SetCorrection({6.0f, 0.0f, 8.0f, 0.0f});
        EXPECT_NEAR(tpk::mt::Vec3Length(steering.correction), c.length, 1e-4f);
    }
    net::RotationSync sync, received;
    tpk::SerialStream stream;
    // A turn of 0.7 about y; a unit quaternion holds the sine and cosine of half the angle.
    const tpk::mt::Quaternion heading{0.0f, std::sin(0.35f), 0.0f, std::cos(0.35f)};
    ASSERT_TRUE(sync.Write(stream, heading));
    tpk::SerialStream read(stream.Data(), stream.Size());
    // Set to something other than 0, so that the check below proves the read resets it.
    received.age = 9;
    ASSERT_TRUE(received.Read(read));
    EXPECT_EQ(received.age, 0);
    EXPECT_NEAR(received.rotation.y, heading.y, 1e-3f);
    EXPECT_NEAR(received.rotation.w, heading.w, 1e-3f);
}

}  // namespace hit_sync_test
