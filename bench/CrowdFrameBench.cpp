// One frame of a crowded scene as a two-core machine runs it: 600 sample
// giant ants under their AI hunting eight soldiers (dummies that take no
// harm) on a box floor, 2,000 live bullets flying low among them (one
// closest ray and one sphere sweep a bullet and frame, relaunched when they
// end), and 500 boxes stacked two high that never sleep, stepped by the
// scene system with the bullet casts and the animation poses (with the
// insects' pose pass) on one worker each (a two-core machine's count:
// the processors less the main thread's).
// The scene settles for 300 frames first (the ants notice the soldiers,
// close in and spit). The CPU time column is the main thread's time per
// frame; pin the run to two processors:
//   taskset -c 4,5 bench_crowd --benchmark_repetitions=5
// The world's narrow phase has one helper too (CROWD_NARROW_HELPERS=N sets
// another count; 0 runs it on the main thread alone).
// Counters: the ants still alive and hunting, the bullets ended a frame,
// the main thread's C++ allocations (operator new) a frame, which this
// program counts by replacing the global operator new (the physics
// library's own allocations go past it).
// CrowdFixedFrames runs 64 frames for counting under the cache simulator,
// which sees only those frames (`valgrind --tool=callgrind
// --instr-atstart=no --separate-threads=yes`: the main thread's file holds
// its instructions).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <new>

#include "tests/game/enemies/insects/AntCrowd.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define CROWD_SIMULATE_BEGIN() CALLGRIND_START_INSTRUMENTATION
#define CROWD_SIMULATE_END() CALLGRIND_STOP_INSTRUMENTATION
#else
#define CROWD_SIMULATE_BEGIN() ((void)0)
#define CROWD_SIMULATE_END() ((void)0)
#endif

namespace {

// The calling thread's operator new calls.
thread_local uint64_t t_allocations = 0;

// Both out of line: the compiler would otherwise see the malloc and free
// inside the replaced operators at their call sites and take them for a
// mismatched pair.
[[gnu::noinline]] void* Allocate(std::size_t size, std::size_t alignment) {
    ++t_allocations;
    void* p = nullptr;
    if (alignment <= alignof(std::max_align_t)) p = std::malloc(size ? size : 1);
    else p = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    return p;
}

[[gnu::noinline]] void Release(void* p) noexcept { std::free(p); }

}  // namespace

void* operator new(std::size_t size) {
    if (void* p = Allocate(size, 0)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    if (void* p = Allocate(size, static_cast<std::size_t>(alignment))) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) { return operator new(size, alignment); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return Allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return Allocate(size, static_cast<std::size_t>(alignment));
}
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }

namespace {

// A two-core machine's count: the processors less the main thread's.
constexpr int32_t kWorkers = 1;

// The crowd at its full size (AntCrowdSize's defaults), settled for 300
// frames.
class CrowdScene : public anttest::AntCrowd {
public:
    CrowdScene() : AntCrowd(anttest::AntCrowdSize{}) {}
    bool Open() {
        // The world's narrow phase shares the main thread's wait with a
        // helper, as the application gives it. CROWD_NARROW_HELPERS=0 keeps
        // it, the body walk and the island solving on the main thread alone,
        // for comparison.
        const char* helpers = std::getenv("CROWD_NARROW_HELPERS");
        if (!AntCrowd::Open(kWorkers, helpers ? std::atoi(helpers) : kWorkers)) return false;
        for (int i = 0; i < 300; ++i) Frame();
        return true;
    }
};

void BM_CrowdFrame(benchmark::State& state) {
    CrowdScene scene;
    if (!scene.Open()) {
        state.SkipWithError("the crowd scene could not be built");
        scene.Close();
        return;
    }
    const int64_t before = scene.ended;
    const uint64_t allocationsBefore = t_allocations;
    CROWD_SIMULATE_BEGIN();
    for (auto _ : state) scene.Frame();
    CROWD_SIMULATE_END();
    const uint64_t allocations = t_allocations - allocationsBefore;
    state.counters["hunting"] = scene.Hunting();
    state.counters["ended/frame"] =
        static_cast<double>(scene.ended - before) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["news/frame"] =
        static_cast<double>(allocations) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    scene.Close();
}
BENCHMARK(BM_CrowdFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrowdFrame)->Name("CrowdFixedFrames")->Unit(benchmark::kMillisecond)->Iterations(64);

}  // namespace
