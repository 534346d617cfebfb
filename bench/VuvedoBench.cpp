// The long-legged walker's part swap: four leg parts of the sample walker
// shot off in one step, each replaced by its broken model and ragdoll (the
// main thread waits for the render thread before the old model goes, when a
// device runs). Report BM_VuvedoFourPartSwaps / 4: one swap's cost on the
// main thread. A run in which fewer than four parts were replaced fails.
#include <benchmark/benchmark.h>

#include "game/enemies/walkers/vuvedo/Vuvedo.h"
#include "game/enemies/walkers/vuvedo/VuvedoFoot.h"
#include "game/enemies/walkers/vuvedo/VuvedoFootParts.h"
#include "tests/game/enemies/walkers/VuvedoFixture.h"

namespace {

class WalkerScene : public vuvedotest::VuvedoScene {
public:
    void TestBody() override {}
    bool Open() {
        SetUp();
        return !HasFailure();
    }
    Vuvedo* Make() { return MakeWalker(0.0f, 40.0f, 0.0f); }
    void Close() { TearDown(); }
    void Frame() { m_system->Step(1); }
};

void BM_VuvedoFourPartSwaps(benchmark::State& state) {
    WalkerScene scene;
    if (!scene.Open()) {
        state.SkipWithError("the walker scene could not be built");
        scene.Close();
        return;
    }
    int32_t swapped = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Vuvedo* walker = scene.Make();
        scene.Frame();
        state.ResumeTiming();
        if (!walker) break;
        for (const Vuvedo::FootEntry& f : walker->Feet()) {
            VuvedoFootParts_Base* part = f.foot->Parts().front()->Part();
            if (part && f.foot->BreakPart(part)) ++swapped;
        }
        state.PauseTiming();
        walker->Remove();
        scene.Frame();
        state.ResumeTiming();
    }
    if (swapped != 4 * static_cast<int32_t>(state.iterations())) state.SkipWithError("not every part was replaced");
    scene.Close();
}
BENCHMARK(BM_VuvedoFourPartSwaps)->Unit(benchmark::kMicrosecond);

}  // namespace
