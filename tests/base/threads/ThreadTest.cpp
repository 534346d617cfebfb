#include "base/threads/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/threads/SpinLock.h"
#include "platform/os/Os.h"
#include "tests/support/TestSupport.h"

namespace {

class CountingThread : public tpk::th::Thread {
public:
    std::atomic<int> runs{0};
    // Auto-reset: each Set lets exactly one run through.
    pal::os::Event release{false, false};
    std::string nameSeen;
    void Run() override {
        release.Wait();
        runs.fetch_add(1);
    }
};

TEST(ThreadTest, NeverStartedThreadJoinsAndIsFinished) {
    CountingThread t;
    EXPECT_TRUE(t.IsFinished());
    t.Join();
    EXPECT_EQ(t.GetThreadId(), tpk::th::Thread::kNoThreadId);
}

TEST(ThreadTest, StartTwiceRunsBodyTwiceInSequence) {
    CountingThread t;
    ASSERT_TRUE(t.Start());
    EXPECT_NE(t.GetThreadId(), tpk::th::Thread::kNoThreadId);
    EXPECT_FALSE(t.IsFinished());
    // The first run is held until this thread is asleep, that is inside the
    // second Start's wait for it: a Start that did not wait would come back
    // while the first run is still held.
    const int owner = testsupport::CurrentThreadId();
    std::thread releaser([&] {
        testsupport::WaitUntilAsleep({owner});
        t.release.Set();
    });
    ASSERT_TRUE(t.Start());
    EXPECT_EQ(t.runs.load(), 1);
    releaser.join();
    // The second run is held until it is let through here.
    t.release.Set();
    t.Join();
    EXPECT_EQ(t.runs.load(), 2);
    EXPECT_TRUE(t.IsFinished());
}

TEST(ThreadTest, NameIsVisibleToTheSystem) {
    CountingThread t;
    ASSERT_TRUE(t.Start());
    t.SetName("tpk::fs::FileReader.lzss");
    // The kernel keeps the first 15 bytes.
    EXPECT_EQ(t.GetSystemName(), "tpk::fs::FileRe");
    t.release.Set();
    t.Join();
}

TEST(LockTest, NamedLockReentersOnOneThread) {
    tpk::th::NamedLock lock("reliable_mutex");
    EXPECT_EQ(lock.Name(), "reliable_mutex");
    lock.Enter();
    lock.Enter();
    std::atomic<bool> otherGot{false};
    std::thread other([&] { otherGot = lock.TryEnter(); if (otherGot) lock.Leave(); });
    other.join();
    EXPECT_FALSE(otherGot.load());
    lock.Leave();
    lock.Leave();
    std::thread again([&] { otherGot = lock.TryEnter(); if (otherGot) lock.Leave(); });
    again.join();
    EXPECT_TRUE(otherGot.load());
}

TEST(LockTest, ScopedLeaveLeavesOnce) {
    tpk::th::NamedLock lock("links");
    {
        tpk::th::ScopedLeave guard(lock);
        EXPECT_TRUE(guard.Holds());
        guard.Leave();
        EXPECT_FALSE(guard.Holds());
    }
    std::atomic<bool> got{false};
    std::thread t([&] { got = lock.TryEnter(); if (got) lock.Leave(); });
    t.join();
    EXPECT_TRUE(got.load());
}

TEST(LockTest, SpinLockExcludesAndSleepsWhileHolderSleeps) {
    tpk::th::SpinLock lock;
    uint64_t sleepsBefore = tpk::th::SpinLock::SleepCount();
    lock.Acquire();
    std::atomic<bool> acquired{false};
    std::thread waiter([&] {
        tpk::th::SpinLockGuard guard(lock);
        acquired = true;
    });
    // The waiter spins, then sleeps while the lock is held. On a loaded
    // machine it may take long to get there: wait for its sleep, not a time.
    for (int i = 0; i < 20000 && tpk::th::SpinLock::SleepCount() == sleepsBefore; ++i) pal::os::SleepMs(1);
    EXPECT_GT(tpk::th::SpinLock::SleepCount(), sleepsBefore);
    EXPECT_FALSE(acquired.load());
    lock.Release();
    waiter.join();
    EXPECT_TRUE(acquired.load());

    int counter = 0;
    auto add = [&] {
        for (int i = 0; i < 20000; ++i) {
            tpk::th::SpinLockGuard guard(lock);
            ++counter;
        }
    };
    std::thread a(add), b(add);
    a.join();
    b.join();
    EXPECT_EQ(counter, 40000);
}

}  // namespace
