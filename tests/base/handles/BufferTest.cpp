/*
 * Exercises a growable array through its capacity, alignment and element lifetimes. Appending
 * enlarges the storage in steps, SetCapacity sets it outright and may cut elements off, and Free
 * gives it up. Handles with a reference count serve as elements to show that moving storage
 * neither loses nor duplicates one.
 */
#include "base/handles/Buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/handles/SmartPtr.h"

namespace {

TEST(BufferTest, AppendGrowsTwoTimesCapacityPlusTwo) {
    tpk::ut::Buffer<int> b;
    EXPECT_EQ(b.Capacity(), 0u);
    // Capacity c grows to 2c + 2 only when an append finds the buffer full: 0, 2, 6, 14, 30.
    const uint64_t expected[] = {2, 2, 6, 6, 6, 6, 14, 14, 14, 14, 14, 14, 14, 14, 30};
    for (size_t i = 0; i < std::size(expected); ++i) {
        ASSERT_TRUE(b.Append(static_cast<int>(i)));
        EXPECT_EQ(b.Capacity(), expected[i]) << "after " << i + 1 << " appends";
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b.Data()) % 16, 0u);
    }
    for (int i = 0; i < 15; ++i) EXPECT_EQ(b[i], i);
}

TEST(BufferTest, SetCapacityRules) {
    tpk::ut::Buffer<std::u16string> empty;
    EXPECT_TRUE(empty.SetCapacity(0));  // no storage, n == capacity
    EXPECT_EQ(empty.Data(), nullptr);

    tpk::ut::Buffer<std::u16string> b;
    for (int i = 0; i < 5; ++i) b.Append(std::u16string(u"item") + char16_t(u'0' + i));
    const auto* before = b.Data();
    EXPECT_TRUE(b.SetCapacity(b.Capacity()));
    EXPECT_EQ(b.Data(), before);
    // A filled buffer refuses capacity 0 and stays as it was; emptying it is left to Free.
    EXPECT_FALSE(b.SetCapacity(0));
    EXPECT_EQ(b.Count(), 5u);
    EXPECT_EQ(b.Data(), before);
    EXPECT_TRUE(b.SetCapacity(3));
    EXPECT_EQ(b.Count(), 3u);
    EXPECT_EQ(b.Capacity(), 3u);
    EXPECT_EQ(b[0], u"item0");
    EXPECT_EQ(b[2], u"item2");
    b.Free();
    EXPECT_EQ(b.Data(), nullptr);
    EXPECT_EQ(b.Capacity(), 0u);
}

TEST(BufferTest, OverflowingCapacityThrowsBadAlloc) {
    tpk::ut::Buffer<uint64_t> b;
    // 2^61 elements of 8 bytes make 2^64, which would wrap to 0 in a 64-bit size.
    EXPECT_THROW(b.SetCapacity(uint64_t(1) << 61), std::bad_alloc);
    EXPECT_EQ(b.Capacity(), 0u);
}

struct Tracked {
    virtual ~Tracked() = default;
};

TEST(BufferTest, MovingStorageKeepsHandleCountsExact) {
    tpk::ut::SmartPtr<Tracked> p(new Tracked);
    {
        tpk::ut::Buffer<tpk::ut::SmartPtr<Tracked>> b;
        for (int i = 0; i < 7; ++i) b.Append(p);  // grows 2 -> 6 -> 14
        EXPECT_EQ(p.StrongCount(), 8);
        tpk::ut::Buffer<tpk::ut::SmartPtr<Tracked>> copy(b);
        // Seven more handles in the copy: 8 + 7. Shrinking b to 2 then destroys five, leaving 10.
        EXPECT_EQ(p.StrongCount(), 15);
        b.Resize(2);
        EXPECT_EQ(p.StrongCount(), 10);
    }
    EXPECT_EQ(p.StrongCount(), 1);
}

}  // namespace
