/*
 * Checks that a job queue runs each job of a batch once, on the caller when it has no workers. Run
 * passes index ranges to RunJobs, which marks each job with a count and a thread id, and the tests
 * read these after Run returns. The last test compares the processor count with an affinity mask.
 */
#include "base/threads/SimpleJobQueue.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace {

// The count is atomic so that two workers taking the same job would still show as 2; the thread id
// is plain and is read only after Run has returned.
struct Job {
    std::atomic<int> runs{0};
    std::thread::id thread;
};

void RunJobs(void* jobs, int32_t first, int32_t count) {
    auto* list = static_cast<Job*>(jobs);
    for (int32_t i = first; i < first + count; ++i) {
        ++list[i].runs;
        list[i].thread = std::this_thread::get_id();
    }
}

}  // namespace

TEST(SimpleJobQueue, EveryJobRunsOnceBeforeRunReturnsBatchAfterBatch) {
    tpk::th::SimpleJobQueue queue(7, "SimpleJobQueueTest");
    ASSERT_EQ(queue.GetWorkerCount(), 7u);
    for (int batch = 0; batch < 50; ++batch) {
        // Sizes go from 40 to 89, so most do not divide evenly among 7 workers.
        std::vector<Job> jobs(static_cast<size_t>(40 + batch));
        queue.Run(jobs.data(), static_cast<int32_t>(jobs.size()), &RunJobs);
        for (const Job& job : jobs) ASSERT_EQ(job.runs.load(), 1) << "batch " << batch;
    }
    // One real job stands behind the empty batch, so a stray run would show in its count.
    std::vector<Job> none(1);
    queue.Run(none.data(), 0, &RunJobs);
    EXPECT_EQ(none[0].runs.load(), 0);
}

TEST(SimpleJobQueue, WithoutWorkersTheCallerRunsTheJobs) {
    tpk::th::SimpleJobQueue queue(0, "SimpleJobQueueTest");
    EXPECT_EQ(queue.GetWorkerCount(), 0u);
    std::vector<Job> jobs(5);
    queue.Run(jobs.data(), 5, &RunJobs);
    for (const Job& job : jobs) {
        EXPECT_EQ(job.runs.load(), 1);
        EXPECT_EQ(job.thread, std::this_thread::get_id());
    }
}

TEST(SimpleJobQueue, StopEndsEveryWorkerAndLaterBatchesRunOnTheCaller) {
    tpk::th::SimpleJobQueue queue(3, "SimpleJobQueueTest");
    queue.Stop();
    EXPECT_EQ(queue.GetWorkerCount(), 0u);
    std::vector<Job> jobs(4);
    queue.Run(jobs.data(), 4, &RunJobs);
    for (const Job& job : jobs) EXPECT_EQ(job.thread, std::this_thread::get_id());
    EXPECT_GE(tpk::th::SimpleJobQueue::GetProcessorCount(), 1u);
}

// The count follows the affinity mask of the calling thread: narrowed to
// one processor, then to two, then restored.
TEST(SimpleJobQueue, ProcessorCountFollowsTheAffinityMask) {
    cpu_set_t original;
    CPU_ZERO(&original);
    ASSERT_EQ(sched_getaffinity(0, sizeof(original), &original), 0);
    EXPECT_EQ(tpk::th::SimpleJobQueue::GetProcessorCount(), static_cast<uint32_t>(CPU_COUNT(&original)));
    std::vector<int> allowed;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &original)) allowed.push_back(cpu);
    // With processors 2 and 5 allowed, the passes set {2}, then {2, 5}; with one allowed, only the
    // first pass runs.
    for (size_t take = 1; take <= 2 && take <= allowed.size(); ++take) {
        SCOPED_TRACE(take);
        cpu_set_t narrowed;
        CPU_ZERO(&narrowed);
        for (size_t i = 0; i < take; ++i) CPU_SET(allowed[i], &narrowed);
        ASSERT_EQ(sched_setaffinity(0, sizeof(narrowed), &narrowed), 0);
        EXPECT_EQ(tpk::th::SimpleJobQueue::GetProcessorCount(), take);
    }
    // New threads inherit the mask, so the narrowing must not outlast this test.
    ASSERT_EQ(sched_setaffinity(0, sizeof(original), &original), 0);
}
