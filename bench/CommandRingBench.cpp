// Draw commands through the command ring (pushed here, executed on a
// consumer thread) against calling the same handler directly. Compare the
// items-per-second of the two runs.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "graphics/device/CommandRing.h"

using xgl::gs::CommandRing;

namespace {

struct DrawArgs {
    uint32_t vertexCount;
    uint32_t startVertex;
    uint64_t material;
};

struct Sink {
    uint64_t sum = 0;
};

__attribute__((noinline)) void Draw(Sink& sink, const DrawArgs& args) {
    sink.sum += args.vertexCount + args.startVertex + args.material;
}

void DrawCommand(void* context, CommandRing::Reader& reader) {
    Draw(*static_cast<Sink*>(context), reader.ReadValue<DrawArgs>());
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
    ring.Init(0x100000, 0x40000, &reader);
    Sink sink;
    std::thread consumer([&] {
        for (;;) {
            CommandRing::Callback cb = reader.ReadCallback();
            if (!cb) break;
            cb(&sink, reader);
        }
    });
    uint32_t i = 0;
    for (auto _ : state) {
        ring.PushCallback(&DrawCommand);
        ring.PushValue(DrawArgs{3, i++, 0x1234});
    }
    ring.PushCallback(nullptr);
    ring.Publish();
    consumer.join();
    benchmark::DoNotOptimize(sink.sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RingDraw)->UseRealTime();

}  // namespace
