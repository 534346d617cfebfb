// Draw commands through the command ring (pushed here, executed on a
// consumer thread) against calling the same handler directly. Compare the
// items-per-second of BM_RingDraw with BM_DirectDraw; the ring's target is at
// least 0.3 of direct. BM_RingPushOnly and BM_RingExecuteOnly time each side
// alone on one thread, to tell which side limits the two-thread figure.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <thread>

#include "graphics/device/CommandRing.h"

using xgl::gs::CommandRing;

namespace {

// The device's ring.
constexpr uint32_t kRingBytes = 0x100000;
constexpr uint32_t kReserveBytes = 0x40000;

struct DrawArgs {
    uint32_t vertexCount;
    uint32_t startVertex;
    uint64_t material;
};
static_assert(sizeof(DrawArgs) == 16);

// The consumer writes it on every command: a line of its own keeps those
// writes off the producer's stack.
struct alignas(64) Sink {
    uint64_t sum = 0;
};

__attribute__((noinline)) void Draw(Sink& sink, const DrawArgs& args) {
    sink.sum += args.vertexCount + args.startVertex + args.material;
}

void DrawCommand(void* context, CommandRing::Reader& reader) {
    Draw(*static_cast<Sink*>(context), reader.ReadValue<DrawArgs>());
}

void PushDraw(CommandRing& ring, uint32_t i) {
    ring.PushCallback(&DrawCommand);
    ring.PushValue(DrawArgs{3, i, 0x1234});
}

void ExecuteOne(CommandRing::Reader& reader, Sink& sink) {
    CommandRing::Callback cb = reader.ReadCallback();
    cb(&sink, reader);
}

void BM_DirectDraw(benchmark::State& state) {
    Sink sink;
    uint32_t i = 0;
    for (auto _ : state) {
        Draw(sink, DrawArgs{3, i++, 0x1234});
        benchmark::DoNotOptimize(sink.sum);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DirectDraw);

void BM_RingDraw(benchmark::State& state) {
    CommandRing ring;
    CommandRing::Reader reader;
    ring.Init(kRingBytes, kReserveBytes, &reader);
    Sink sink;
    std::thread consumer([&] {
        for (;;) {
            CommandRing::Callback cb = reader.ReadCallback();
            if (!cb) break;
            cb(&sink, reader);
        }
    });
    uint32_t i = 0;
    for (auto _ : state) PushDraw(ring, i++);
    ring.PushCallback(nullptr);
    ring.Publish();
    consumer.join();
    benchmark::DoNotOptimize(sink.sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RingDraw)->UseRealTime();

// Half a ring of commands per round, so that neither side ever waits.
constexpr int kRound = 8192;

void BM_RingPushOnly(benchmark::State& state) {
    CommandRing ring;
    CommandRing::Reader reader;
    ring.Init(kRingBytes, kReserveBytes, &reader);
    Sink sink;
    uint32_t i = 0;
    for (auto _ : state) {
        for (int k = 0; k < kRound; ++k) PushDraw(ring, i++);
        ring.Publish();
        state.PauseTiming();
        for (int k = 0; k < kRound; ++k) ExecuteOne(reader, sink);
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(sink.sum);
    state.SetItemsProcessed(state.iterations() * kRound);
}
BENCHMARK(BM_RingPushOnly);

void BM_RingExecuteOnly(benchmark::State& state) {
    CommandRing ring;
    CommandRing::Reader reader;
    ring.Init(kRingBytes, kReserveBytes, &reader);
    Sink sink;
    uint32_t i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int k = 0; k < kRound; ++k) PushDraw(ring, i++);
        ring.Publish();
        state.ResumeTiming();
        for (int k = 0; k < kRound; ++k) ExecuteOne(reader, sink);
    }
    benchmark::DoNotOptimize(sink.sum);
    state.SetItemsProcessed(state.iterations() * kRound);
}
BENCHMARK(BM_RingExecuteOnly);

}  // namespace
