#pragma once
// A step's list of objects whose work one of them hands to the animation
// workers, in the order they were queued. Used through one thread_local
// list per kind of work: a scene system steps its passes in turn on its own
// thread, so the list of one step is run before the next step queues. The
// list is the stepping thread's; the workers read it only while that thread
// waits for them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

template <class T>
struct StepJobList {
    uint64_t step = 0;  // the step's counter + 1; 0: none queued
    bool ran = false;
    std::vector<T*> items;

    static uint64_t StepOf(int32_t counter) { return static_cast<uint64_t>(counter) + 1; }
    // Starts the step's list afresh when the step changed or its list ran.
    void Begin(int32_t counter) {
        if (step == StepOf(counter) && !ran) return;
        step = StepOf(counter);
        ran = false;
        items.clear();
    }
    // True once for the step's list: the caller hands it out now.
    bool Take(int32_t counter) {
        if (ran || step != StepOf(counter)) return false;
        ran = true;
        return true;
    }
    void Forget(const T* item) { items.erase(std::remove(items.begin(), items.end(), item), items.end()); }
    static int32_t JobCount(size_t count, int32_t perJob) {
        return static_cast<int32_t>((count + static_cast<size_t>(perJob) - 1) / static_cast<size_t>(perJob));
    }
    // The items of jobs first .. first + count - 1, perJob items a job.
    std::pair<size_t, size_t> Range(int32_t first, int32_t count, int32_t perJob) const {
        const size_t begin = static_cast<size_t>(first) * static_cast<size_t>(perJob);
        return {begin, std::min(items.size(), static_cast<size_t>(first + count) * static_cast<size_t>(perJob))};
    }
};
