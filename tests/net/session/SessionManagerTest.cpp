#include "net/session/SessionManagerImpl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "net/session/Clock.h"
#include "net/session/InstanceObject.h"
#include "platform/os/Os.h"
#include "tests/support/TestSupport.h"

namespace {

using tpk::ut::SmartPtr;

// Waits for a condition the worker brings about, looking once a millisecond;
// the bound (about three minutes) is only a safety net for a hung worker.
template <typename Condition>
bool WaitForWorker(Condition condition) {
    for (int i = 0; i < 180000; ++i) {
        if (condition()) return true;
        pal::os::SleepMs(1);
    }
    return condition();
}

// Records, for each run, the pass it ran in and its step record. The
// vectors are written on the worker and read once the worker has been
// joined; the run count may be read any time.
struct PassRecorder {
    const net::SessionManagerImpl* manager = nullptr;
    std::vector<uint32_t> passes;
    std::vector<net::StepRecord> records;
    std::atomic<int> runs{0};
    int32_t finishAfter = 0;  // 0: never finishes
    int32_t setStep = -1;     // stored into the step on each run when >= 0

    int32_t Step(net::StepRecord& record) {
        passes.push_back(manager->GetPassCount());
        records.push_back(record);
        if (setStep >= 0) record.step = setStep;
        const int run = runs.fetch_add(1) + 1;
        return finishAfter > 0 && run >= finishAfter ? 1 : 0;
    }
};

class SessionManagerTest : public ::testing::Test {
protected:
    net::ManualClock m_clock;
    net::ScopedClock m_scopedClock{m_clock};
};

TEST_F(SessionManagerTest, JobsRunInThePassesOfTheirLevel) {
    struct Case {
        int32_t level;
        std::vector<uint32_t> passes;  // among passes 0..20
    };
    const Case kCases[] = {
        {0, {0, 10, 20}},
        {1, {0, 3, 6, 10, 13, 16, 20}},
        {2, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
    };
    net::SessionManagerImpl manager;
    std::vector<SmartPtr<PassRecorder>> recorders;
    for (const Case& c : kCases) {
        SmartPtr<PassRecorder> recorder(new PassRecorder);
        recorder->manager = &manager;
        manager.PostIdle(recorder, u"recorder")->SetLevel(c.level);
        recorders.push_back(recorder);
    }
    ASSERT_TRUE(manager.Start());
    ASSERT_TRUE(WaitForWorker([&] { return recorders[2]->runs.load() >= 21; }));
    ASSERT_TRUE(manager.Stop());
    for (size_t i = 0; i < std::size(kCases); ++i) {
        SCOPED_TRACE(testing::Message() << "level " << kCases[i].level);
        std::vector<uint32_t> seen;
        for (uint32_t pass : recorders[i]->passes)
            if (pass <= 20) seen.push_back(pass);
        EXPECT_EQ(seen, kCases[i].passes);
    }
    // One tick for every pass of phase 0: passes 0, 10, 20, ...
    EXPECT_EQ(manager.GetTickCount(), static_cast<int32_t>((manager.GetPassCount() + 9) / 10));
}

TEST_F(SessionManagerTest, FinishedJobRunsOnceAndStepsAreKept) {
    net::SessionManagerImpl manager;
    SmartPtr<PassRecorder> once(new PassRecorder);
    once->manager = &manager;
    once->finishAfter = 1;
    SmartPtr<PassRecorder> stepper(new PassRecorder);
    stepper->manager = &manager;
    stepper->setStep = 5;
    manager.PostIdle(once, u"once")->SetLevel(2);
    manager.PostIdle(stepper, u"stepper")->SetLevel(2);
    ASSERT_TRUE(manager.Start());
    ASSERT_TRUE(WaitForWorker([&] { return stepper->runs.load() >= 6; }));
    ASSERT_TRUE(manager.Stop());
    EXPECT_EQ(once->runs.load(), 1);
    ASSERT_GE(stepper->records.size(), 6u);
    EXPECT_EQ(stepper->records[0].step, 0);
    EXPECT_EQ(stepper->records[1].step, 5);
    EXPECT_EQ(stepper->records[2].step, 5);
    // The worker sleeps 20 ms less the time since its previous sleep began:
    // with no work that alternates 20 and 0 ms, so the job added at pass 0
    // sees 0, 20, 20, 40, 40, 60 ms on the online clock.
    const int32_t kElapsed[] = {0, 20, 20, 40, 40, 60};
    for (size_t i = 0; i < std::size(kElapsed); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(stepper->records[i].elapsedMs, kElapsed[i]);
    }
    // Finished jobs leave at the maintenance after their last run; the
    // stepper never finishes.
    EXPECT_EQ(manager.GetQueue().RunningCount(), 1u);
}

TEST_F(SessionManagerTest, StopOfANeverStartedManagerReturnsAtOnceAfterOneMaintenance) {
    net::SessionManagerImpl manager;
    SmartPtr<PassRecorder> recorder(new PassRecorder);
    manager.PostIdle(recorder, u"recorder");
    EXPECT_FALSE(manager.IsStarted());
    EXPECT_TRUE(manager.Stop());
    EXPECT_FALSE(manager.HasWorker());
    EXPECT_EQ(manager.GetQueue().PendingCount(), 0u);
    EXPECT_EQ(manager.GetQueue().RunningCount(), 1u);
    EXPECT_EQ(recorder->runs.load(), 0);
}

TEST_F(SessionManagerTest, StartOfARunningManagerRestartsItsWorkerFromPassZero) {
    net::SessionManagerImpl manager;
    SmartPtr<PassRecorder> recorder(new PassRecorder);
    recorder->manager = &manager;
    manager.PostIdle(recorder, u"recorder")->SetLevel(2);
    ASSERT_TRUE(manager.Start());
    ASSERT_TRUE(WaitForWorker([&] { return recorder->runs.load() >= 3; }));
    ASSERT_TRUE(manager.Start());
    EXPECT_TRUE(manager.IsStarted());
    const int after = recorder->runs.load();
    ASSERT_TRUE(WaitForWorker([&] { return recorder->runs.load() >= after + 3; }));
    ASSERT_TRUE(manager.Stop());
    // The first worker was joined before the second began, which counted
    // its passes from 0 again: 0, 1, ..., k, 0, 1, 2, ...
    const std::vector<uint32_t>& passes = recorder->passes;
    size_t restart = 0;
    for (size_t i = 1; i < passes.size(); ++i) {
        if (passes[i] == 0) {
            EXPECT_EQ(restart, 0u) << "a second restart at run " << i;
            restart = i;
        } else {
            EXPECT_EQ(passes[i], passes[i - 1] + 1) << "run " << i;
        }
    }
    EXPECT_GE(restart, 3u);
    EXPECT_GE(passes.size() - restart, 3u);
}

// A handler-queue job: records its steps and the context it was handed,
// counts its step up, may post another job during its run, answers as set.
struct QueueProbe : net::QueueJob {
    net::HandlerQueue* queue = nullptr;
    SmartPtr<net::QueueJob> toPost;
    int32_t answer = 0;
    std::vector<int32_t> steps;
    std::vector<void*> contexts;
    int32_t RunJob(net::StepRecord& record, void* context) override {
        steps.push_back(record.step);
        contexts.push_back(context);
        record.step += 1;
        if (toPost) queue->Post(std::exchange(toPost, {}), u"posted");
        return answer;
    }
};

TEST(HandlerQueueTest, MaintenanceDropsRepeatsAndStartsPostsOfAPassInTheNext) {
    net::HandlerQueue queue;
    SmartPtr<QueueProbe> twice(new QueueProbe);
    SmartPtr<QueueProbe> late(new QueueProbe);
    SmartPtr<QueueProbe> poster(new QueueProbe);
    poster->queue = &queue;
    poster->toPost = late;
    poster->answer = 1;
    int session = 0;

    queue.Post(twice, u"twice");
    queue.Post(twice, u"twice");
    queue.Post(poster, u"poster");
    EXPECT_EQ(queue.PendingCount(), 3u);
    queue.Maintain();
    EXPECT_EQ(queue.RunningCount(), 2u);

    queue.RunPass(2, &session);
    EXPECT_EQ(twice->steps, (std::vector<int32_t>{0}));
    EXPECT_EQ(poster->steps, (std::vector<int32_t>{0}));
    EXPECT_TRUE(late->steps.empty());
    EXPECT_EQ(twice->contexts, (std::vector<void*>{&session}));
    // The finished poster stays until the next maintenance.
    EXPECT_EQ(queue.RunningCount(), 2u);

    queue.Maintain();
    queue.RunPass(2, &session);
    EXPECT_EQ(twice->steps, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(poster->steps, (std::vector<int32_t>{0}));
    EXPECT_EQ(late->steps, (std::vector<int32_t>{0}));

    queue.Clear();
    EXPECT_EQ(queue.RunningCount(), 0u);
    EXPECT_EQ(twice.StrongCount(), 1);
}

// A job may wait in its run for another thread that posts to the same queue
// (a store callback delivered by the main thread while it posts an idle job):
// the post must not wait for the pass, or both wait until the job gives up.
TEST(HandlerQueueTest, APostFromAnotherThreadDoesNotWaitForTheRunningPass) {
    struct Waiter : net::QueueJob {
        std::atomic<bool> started{false};
        std::atomic<bool> posted{false};
        bool sawPost = false;
        int32_t RunJob(net::StepRecord&, void*) override {
            started = true;
            // Bounded: a hung post shows as a failure, not a hung test.
            for (int i = 0; i < 20000 && !posted; ++i) pal::os::SleepMs(1);
            sawPost = posted;
            return 1;
        }
    };
    net::HandlerQueue queue;
    SmartPtr<Waiter> waiter(new Waiter);
    SmartPtr<QueueProbe> late(new QueueProbe);
    queue.Post(waiter, u"waiter");
    queue.Maintain();
    std::thread poster([&] {
        while (!waiter->started) pal::os::SleepMs(1);
        queue.Post(late, u"late");
        waiter->posted = true;
    });
    queue.RunPass(0, nullptr);
    poster.join();
    EXPECT_TRUE(waiter->sawPost);
    queue.Maintain();
    queue.RunPass(0, nullptr);
    EXPECT_EQ(late->steps, (std::vector<int32_t>{0}));
    EXPECT_EQ(queue.RunningCount(), 1u);
}

TEST(HandlerQueueTest, IdleJobsRunOnlyInPhasesUpToTheirLevel) {
    struct Counter {
        int runs = 0;
        int32_t Step(net::StepRecord&) { return ++runs, 0; }
    };
    SmartPtr<Counter> counter(new Counter);
    SmartPtr<net::ISessionManager::Idle<Counter>> job(new net::ISessionManager::Idle<Counter>(counter));
    job->SetLevel(1);
    net::HandlerQueue queue;
    queue.Post(job, u"level 1");
    queue.Maintain();
    queue.RunPass(2, nullptr);
    EXPECT_EQ(counter->runs, 0);
    queue.RunPass(1, nullptr);
    queue.RunPass(0, nullptr);
    EXPECT_EQ(counter->runs, 2);
    // Without its target the job answers finished and leaves.
    job->Release();
    EXPECT_EQ(counter.StrongCount(), 1);
    queue.RunPass(0, nullptr);
    queue.Maintain();
    EXPECT_EQ(queue.RunningCount(), 0u);
}

TEST(SessionHandleTest, CopiesShareTheSessionAndEmptyStaysEmpty) {
    struct Room {
        int value = 7;
    };
    net::SessionManagerImpl manager;
    const net::ISessionManager::Session<Room> empty;
    const net::ISessionManager::Session<Room> emptyCopy(empty);
    EXPECT_FALSE(emptyCopy.IsValid());
    EXPECT_EQ(emptyCopy.Get(), nullptr);
    EXPECT_EQ(emptyCopy.GetManager(), nullptr);

    SmartPtr<Room> room(new Room);
    net::ISessionManager::Session<Room> held(room, &manager);
    {
        net::ISessionManager::Session<Room> copy(held);
        EXPECT_TRUE(copy.IsValid());
        EXPECT_EQ(copy->value, 7);
        EXPECT_EQ(copy.GetManager(), &manager);
        EXPECT_EQ(room.StrongCount(), 3);
    }
    EXPECT_EQ(room.StrongCount(), 2);
    held = empty;
    EXPECT_FALSE(held.IsValid());
    EXPECT_EQ(held.Get(), nullptr);
    EXPECT_EQ(room.StrongCount(), 1);
}

// An operation stepped on the worker and polled from this thread: it
// completes (or fails) at its third step.
class CountdownOperation : public net::InstanceObject<CountdownOperation> {
public:
    explicit CountdownOperation(bool fail) : m_fail(fail) {}
    ~CountdownOperation() override { s_selfWhileDying = static_cast<bool>(LockSelf()); }
    int32_t Step(net::StepRecord& record) {
        if (++record.step < 3) return 0;
        if (m_fail) Fail(u"no lobby");
        else Complete();
        return 1;
    }
    static inline bool s_selfWhileDying = true;

private:
    bool m_fail;
};

TEST_F(SessionManagerTest, OperationSteppedOnTheWorkerCompletesOrFails) {
    net::SessionManagerImpl manager;
    ASSERT_TRUE(manager.Start());
    for (const bool fail : {false, true}) {
        SCOPED_TRACE(fail ? "failing" : "succeeding");
        net::AsyncObject<CountdownOperation> operation(CountdownOperation::MakeInstance(fail));
        EXPECT_EQ(operation->LockSelf().Get(), operation.Get().Get());
        EXPECT_FALSE(operation.IsComplete());
        manager.PostIdle(operation.Get(), u"countdown")->SetLevel(2);
        ASSERT_TRUE(WaitForWorker([&] { return operation.IsComplete(); }));
        EXPECT_EQ(operation.IsFailed(), fail);
        EXPECT_EQ(operation->GetErrorText(), fail ? u"no lobby" : u"");
    }
    ASSERT_TRUE(manager.Stop());
    // The finished jobs have left the queue; the operations went with this
    // scope's holders, and none could lock itself while being destroyed.
    EXPECT_EQ(manager.GetQueue().RunningCount(), 0u);
    EXPECT_FALSE(CountdownOperation::s_selfWhileDying);
}

// The worker runs 10,000 passes while two threads post jobs of every level
// all along (each waits some 60 passes between two posts, the second thread
// half a step behind the first) and raise their levels; every job runs
// exactly as often as it asks, and the manager stops cleanly. (Also run
// under the thread sanitizer.)
TEST_F(SessionManagerTest, TenThousandPassesWithJobsPostedFromTwoThreads) {
    constexpr int kJobsPerThread = 160;
    constexpr uint32_t kPassesBetweenPosts = 60;
    constexpr int kRunsPerJob = 3;
    net::SessionManagerImpl manager;
    std::vector<SmartPtr<PassRecorder>> jobs[2];
    ASSERT_TRUE(manager.Start());
    std::atomic<bool> posted[2] = {false, false};
    testsupport::RunTogether(2, [&](int thread) {
        for (int i = 0; i < kJobsPerThread; ++i) {
            const uint32_t due = i * kPassesBetweenPosts + thread * kPassesBetweenPosts / 2;
            for (int look = 0; manager.GetPassCount() < due && look < 180000; ++look) {
                if (look < 1000) pal::os::YieldThread();
                else pal::os::SleepMs(1);
            }
            SmartPtr<PassRecorder> recorder(new PassRecorder);
            recorder->manager = &manager;
            recorder->finishAfter = kRunsPerJob;
            auto job = manager.PostIdle(recorder, thread == 0 ? u"first poster" : u"second poster");
            job->SetLevel(i % 3);
            if (i % 7 == 0) job->SetLevel(2);
            jobs[thread].push_back(recorder);
        }
        posted[thread].store(true);
    });
    ASSERT_TRUE(posted[0].load() && posted[1].load());
    ASSERT_TRUE(WaitForWorker([&] {
        if (manager.GetPassCount() < 10000) return false;
        for (const auto& list : jobs)
            for (const auto& job : list)
                if (job->runs.load() < kRunsPerJob) return false;
        return true;
    }));
    ASSERT_TRUE(manager.Stop());
    EXPECT_FALSE(manager.HasWorker());
    EXPECT_GE(manager.GetPassCount(), 10000u);
    for (const auto& list : jobs) {
        ASSERT_EQ(list.size(), static_cast<size_t>(kJobsPerThread));
        for (const auto& job : list) EXPECT_EQ(job->runs.load(), kRunsPerJob);
    }
    EXPECT_EQ(manager.GetQueue().RunningCount(), 0u);
    EXPECT_EQ(manager.GetQueue().PendingCount(), 0u);
}

}  // namespace
