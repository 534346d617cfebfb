// 300 kit insects standing on a box floor, 10 % of them within 150 units of
// the viewer, 30 % within 300 and the rest beyond (the distance the renderer
// would have left in their models is set before every frame). One scene
// frame of one step (every insect's PreUpdate and Update around the world
// step) against the world step alone on the same scene in the same run.
// Report (BM_InsectFrame - BM_WorldStep) / BM_WorldStep: the insects' passes
// per world step. The pose evaluations of each run are checked against the
// schedule the phase numbers and distances give; a mismatch fails the run.
#include <benchmark/benchmark.h>

#include <memory>

#include "tests/game/enemies/insects/InsectFixture.h"

namespace {

constexpr int kInsects = 300;

class BenchScene : public insecttest::InsectTest {
public:
    void TestBody() override {}
    bool Open() {
        SetUp();
        if (HasFailure()) return false;
        for (int i = 0; i < kInsects; ++i) {
            const float x = -45.0f + 3.0f * static_cast<float>(i % 30);
            const float z = -30.0f + 6.0f * static_cast<float>(i / 30);
            insecttest::KitInsect* insect = Make("KIND0.TPO", x, 0.0f, z);
            if (!insect) return false;
            insects.push_back(insect);
            // 10 % near, 20 % more within 300, the rest at 500 and 700.
            const float d = i < 30 ? 100.0f : i < 90 ? 250.0f : i % 2 ? 500.0f : 700.0f;
            distances.push_back(d * d);
        }
        for (int i = 0; i < 40; ++i) Frame();  // they drop onto the floor and land
        return true;
    }
    void Close() { TearDown(); }
    void Frame() {
        for (size_t i = 0; i < insects.size(); ++i) {
            insects[i]->Model().drawnThisFrame = 1;
            insects[i]->Model().nearestThisFrame = distances[i];
        }
        m_system->Step(1);
    }
    void WorldStep() { World().Step(1.0f / 60.0f); }
    int32_t Counter() const { return m_system->GetStepCounter(); }
    // The evaluations the schedule asks for over steps [first, end) of one-step frames.
    uint64_t Expected(int32_t first, int32_t end) const {
        uint64_t n = 0;
        for (size_t i = 0; i < insects.size(); ++i) {
            const float d = distances[i];
            const int32_t interval = d < InsectBase::kPoseNear  ? 1
                                     : d < InsectBase::kPoseMid ? 4
                                     : d < InsectBase::kPoseFar ? 8
                                                                : 16;
            for (int32_t k = first; k < end; ++k) n += (k % interval) == (insects[i]->GetPhaseNumber() % interval);
        }
        return n;
    }
    uint64_t Evaluations() const {
        uint64_t n = 0;
        for (auto* insect : insects) n += insect->GetPoseEvaluations();
        return n;
    }

    std::vector<insecttest::KitInsect*> insects;
    std::vector<float> distances;
};

void BM_InsectFrame(benchmark::State& state) {
    BenchScene scene;
    if (!scene.Open()) {
        state.SkipWithError("the insect scene could not be built");
        scene.Close();
        return;
    }
    const int32_t first = scene.Counter();
    const uint64_t before = scene.Evaluations();
    for (auto _ : state) scene.Frame();
    const uint64_t evaluated = scene.Evaluations() - before;
    const uint64_t expected = scene.Expected(first, scene.Counter());
    state.counters["poses_per_frame"] =
        benchmark::Counter(static_cast<double>(evaluated) / static_cast<double>(state.iterations()));
    if (evaluated != expected) state.SkipWithError("pose evaluations differ from the schedule");
    scene.Close();
}
BENCHMARK(BM_InsectFrame)->Unit(benchmark::kMicrosecond);

void BM_WorldStep(benchmark::State& state) {
    BenchScene scene;
    if (!scene.Open()) {
        state.SkipWithError("the insect scene could not be built");
        scene.Close();
        return;
    }
    for (auto _ : state) scene.WorldStep();
    scene.Close();
}
BENCHMARK(BM_WorldStep)->Unit(benchmark::kMicrosecond);

}  // namespace
