// The job queue: worker masks, the order of save jobs, busy answers, and
// shutdown with running and pending jobs.
#include "flow/save/GenericJobQueue.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace {

// The queue under test; the singleton's pointer is already gone while it shuts down.
GenericJobQueue* g_queue = nullptr;

// Records when it ran and on which worker; may hold until its gate opens.
class TestJob : public JobBase {
public:
    // The job does not own the gate, which must outlive the run. Without a gate the job runs
    // straight through.
    explicit TestJob(int32_t id, pal::os::Event* gate = nullptr) : m_id(id), m_gate(gate) {}
    int32_t Run(const int32_t* workerIndex) override {
        worker = *workerIndex;  // before the start is signalled: the test reads it then
        started.Set();
        if (m_gate) m_gate->Wait();
        if (waitForStop) {
            // Holds the job until the shutdown has begun. At most 10000 sleeps of 1 ms, so a stop
            // that never comes fails the test and does not hang it.
            for (int32_t i = 0; i < 10000 && !g_queue->IsStopping(); ++i) pal::os::SleepMs(1);
        }
        // The id is noted at the end of the run, so the list shows the order of finishing. Jobs on
        // different workers share it, hence the lock.
        std::lock_guard<std::mutex> guard(s_lock);
        s_order.push_back(m_id);
        return 0;
    }
    static void ClearOrder() {
        std::lock_guard<std::mutex> guard(s_lock);
        s_order.clear();
    }
    static std::vector<int32_t> Order() {
        std::lock_guard<std::mutex> guard(s_lock);
        return s_order;
    }

    pal::os::Event started{true, false};
    int32_t worker = -1;
    bool waitForStop = false;
    bool busyInCompletion = false;

private:
    int32_t m_id;
    pal::os::Event* m_gate;
    static inline std::mutex s_lock;
    static inline std::vector<int32_t> s_order;
};

using TestHandle = tpk::ut::SmartPtr<TestJob>;

// Asks from inside the completion function whether the job's own workers still count as busy. The
// cast is valid only for a TestJob.
void NoteBusy(JobBase* job) {
    static_cast<TestJob*>(job)->busyInCompletion = g_queue->IsBusy(job->workerMask);
}

class GenericJobQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The order list is static and would otherwise carry ids over from the test before.
        TestJob::ClearOrder();
        m_queue = GenericJobQueue::CreateInstance();
        g_queue = m_queue;
        ASSERT_NE(m_queue, nullptr);
    }
    // Also runs after tests that have destroyed the queue themselves, so a second call must do no
    // harm.
    void TearDown() override { GenericJobQueue::DestroyInstance(); }

    GenericJobQueue* m_queue = nullptr;
};

TEST_F(GenericJobQueueTest, SaveJobsRunOneAfterAnotherOnWorkerEight) {
    pal::os::Event gate(true, false);
    TestHandle first(new TestJob(1, &gate));
    TestHandle second(new TestJob(2));
    m_queue->AddJob(JobHandle(first), GenericJobQueue::kSaveMask, nullptr);
    m_queue->AddJob(JobHandle(second), GenericJobQueue::kSaveMask, nullptr);
    // Once the first job has started it holds at the gate, so the checks below see one running and
    // one pending save.
    ASSERT_TRUE(first->started.Wait(10000));
    // Workers 0 to 7 are idle, yet the second save waits for the first.
    EXPECT_FALSE(second->started.IsSet());
    EXPECT_TRUE(m_queue->IsBusy(GenericJobQueue::kSaveMask));
    gate.Set();
    ASSERT_TRUE(second->doneEvent.Wait(10000));
    EXPECT_EQ(TestJob::Order(), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(first->worker, 8);
    EXPECT_EQ(second->worker, 8);
    EXPECT_EQ(second->state, JobBase::kStateDone);
}

TEST_F(GenericJobQueueTest, SearchJobDoesNotDelayALaterSave) {
    pal::os::Event gate(true, false);
    TestHandle search(new TestJob(1, &gate));
    TestHandle save(new TestJob(2));
    m_queue->AddJob(JobHandle(search), GenericJobQueue::kSearchMask, nullptr);
    // The search must be running and held before the save is added; only then does the finished
    // save prove that the two do not share a worker.
    ASSERT_TRUE(search->started.Wait(10000));
    m_queue->AddJob(JobHandle(save), GenericJobQueue::kSaveMask, nullptr);
    ASSERT_TRUE(save->doneEvent.Wait(10000));
    EXPECT_FALSE(search->doneEvent.IsSet());
    EXPECT_GE(search->worker, 0);
    EXPECT_LE(search->worker, 3);
    gate.Set();
    ASSERT_TRUE(search->doneEvent.Wait(10000));
}

TEST_F(GenericJobQueueTest, JobNamingNoWorkerStaysPendingAndIsDroppedUnrun) {
    TestHandle orphan(new TestJob(1));
    // Mask 0 names no worker, so the job is never picked up. It shares no bit with any mask asked
    // about, so even 0xFFFF does not report it as busy.
    m_queue->AddJob(JobHandle(orphan), 0, nullptr);
    struct Case {
        const char* name;
        uint16_t mask;
    };
    for (const Case& c : {Case{"job wait", 0x010F}, Case{"every bit", 0xFFFF}}) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(m_queue->IsBusy(c.mask));
    }
    GenericJobQueue::DestroyInstance();
    // The test's own handle keeps the job alive after the queue has dropped it, so its events and
    // state can still be read.
    EXPECT_FALSE(orphan->started.IsSet());
    EXPECT_FALSE(orphan->doneEvent.IsSet());
    EXPECT_EQ(orphan->state, 0);
}

TEST_F(GenericJobQueueTest, BusyWhileTheCompletionFunctionRuns) {
    TestHandle job(new TestJob(1));
    // Bit 1 is the only one set, so the job must run on worker 1. The done event comes after the
    // completion function, which makes the flag ready to read.
    m_queue->AddJob(JobHandle(job), 0x0002, &NoteBusy);
    ASSERT_TRUE(job->doneEvent.Wait(10000));
    EXPECT_TRUE(job->busyInCompletion);
    EXPECT_EQ(job->worker, 1);
}

TEST_F(GenericJobQueueTest, ShutdownFinishesTheRunningSaveAndRunsThePendingOne) {
    pal::os::Event gate(true, false);
    TestHandle running(new TestJob(1, &gate));
    // Set before AddJob, since a worker may start the job at once.
    running->waitForStop = true;
    TestHandle pending(new TestJob(2));
    m_queue->AddJob(JobHandle(running), GenericJobQueue::kSaveMask, &NoteBusy);
    m_queue->AddJob(JobHandle(pending), GenericJobQueue::kSaveMask, nullptr);
    ASSERT_TRUE(running->started.Wait(10000));
    // DestroyInstance waits for the running job, which is held by the gate, so it needs a thread
    // of its own while this one opens the gate.
    std::thread shutdown([] { GenericJobQueue::DestroyInstance(); });
    // The open gate alone does not end the job: it still waits for the stop, so it is running when
    // the shutdown begins.
    gate.Set();
    shutdown.join();
    EXPECT_TRUE(running->doneEvent.IsSet());
    EXPECT_TRUE(running->busyInCompletion);
    EXPECT_TRUE(pending->doneEvent.IsSet());
    // The pending save runs after the running one, even though the queue is already stopping, so
    // no queued save is lost.
    EXPECT_EQ(TestJob::Order(), (std::vector<int32_t>{1, 2}));
}

}  // namespace
