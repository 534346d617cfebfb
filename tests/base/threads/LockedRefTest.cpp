/*
 * Checks that a LockedRef holds its section through moves until the last holder goes, and drops
 * its object first. Both tests ask from a second thread whether the section can be entered. A
 * probe object asks the same as it is destroyed.
 */
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "base/handles/SmartPtr.h"
#include "base/threads/SpinLock.h"

namespace {

using tpk::th::CriticalSection;
using tpk::th::LockedRef;

// Whether another thread can enter the section right now.
bool OtherThreadCanEnter(CriticalSection& section) {
    bool entered = false;
    std::thread other([&] {
        if (section.TryEnter()) {
            entered = true;
            section.Leave();
        }
    });
    other.join();
    // The join orders the other thread's write before this read.
    return entered;
}

// Notes, as it dies, whether its owner's section was still held.
struct Probe {
    CriticalSection* section;
    bool* sectionFreeAtDeath;
    ~Probe() { *sectionFreeAtDeath = OtherThreadCanEnter(*section); }
};

TEST(LockedRefTest, HoldsTheSectionWhileAliveAndDropsTheHandleBeforeLeavingIt) {
    CriticalSection section;
    bool freeAtDeath = true;
    // The temporary Probe dies on this line with the section free and writes true, so a false seen
    // later comes from the object the handle owns.
    auto handle = tpk::ut::MakeShared<Probe>(Probe{&section, &freeAtDeath});
    const Probe* object = handle.Get();
    {
        LockedRef<Probe> ref(section, std::move(handle));
        EXPECT_TRUE(ref);
        EXPECT_EQ(ref.Get(), object);
        EXPECT_FALSE(OtherThreadCanEnter(section));
    }
    EXPECT_FALSE(freeAtDeath) << "the last reference died after the section was left";
    EXPECT_TRUE(OtherThreadCanEnter(section));
}

TEST(LockedRefTest, AMovedRefLeavesTheSectionOnceWhenTheLastHolderGoes) {
    CriticalSection section;
    std::optional<LockedRef<int>> first(std::in_place, section, tpk::ut::MakeShared<int>(3));
    LockedRef<int> second(std::move(*first));
    // Destroying the moved-from ref must not leave the section, which second now holds.
    first.reset();
    EXPECT_FALSE(OtherThreadCanEnter(section));
    ASSERT_TRUE(second);
    EXPECT_EQ(*second.Get(), 3);
    {
        LockedRef<int> third(std::move(second));
        EXPECT_FALSE(OtherThreadCanEnter(section));
    }
    EXPECT_TRUE(OtherThreadCanEnter(section));
}

}  // namespace
