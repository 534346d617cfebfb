// Copy + release of a shared handle against std::shared_ptr, on one and four
// threads sharing one object (the contended case of handles passed between
// the game, render and loader threads). Compare the two rows of a thread count.
#include <benchmark/benchmark.h>

#include <memory>

#include "base/handles/SmartPtr.h"

namespace {

struct Payload {
    virtual ~Payload() = default;
    int value = 1;
};

tpk::ut::SmartPtr<Payload> g_smart(new Payload);
std::shared_ptr<Payload> g_std = std::make_shared<Payload>();

void BM_SmartPtrCopyRelease(benchmark::State& state) {
    for (auto _ : state) {
        tpk::ut::SmartPtr<Payload> copy(g_smart);
        benchmark::DoNotOptimize(copy.Get());
    }
}

void BM_StdSharedPtrCopyRelease(benchmark::State& state) {
    for (auto _ : state) {
        std::shared_ptr<Payload> copy(g_std);
        benchmark::DoNotOptimize(copy.get());
    }
}

void BM_WeakPtrLockRelease(benchmark::State& state) {
    static tpk::ut::WeakPtr<Payload> weak(g_smart);
    for (auto _ : state) {
        auto locked = weak.Lock();
        benchmark::DoNotOptimize(locked.Get());
    }
}

void BM_StdWeakPtrLockRelease(benchmark::State& state) {
    static std::weak_ptr<Payload> weak(g_std);
    for (auto _ : state) {
        auto locked = weak.lock();
        benchmark::DoNotOptimize(locked.get());
    }
}

}  // namespace

BENCHMARK(BM_SmartPtrCopyRelease)->Threads(1)->Threads(4);
BENCHMARK(BM_StdSharedPtrCopyRelease)->Threads(1)->Threads(4);
BENCHMARK(BM_WeakPtrLockRelease)->Threads(1)->Threads(4);
BENCHMARK(BM_StdWeakPtrLockRelease)->Threads(1)->Threads(4);
