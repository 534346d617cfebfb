// One scene step of 100 soldiers each carrying four shooting weapons in one
// set against 100 soldiers carrying one, same run: what the per-step weapon
// handling (the sets' state machines, the weapon updates and the owner
// step of every weapon of the list) costs beside the humans' own step. The
// soldiers stand on the human tests' kit-made floor with the soldier tests'
// controller and weapon files; nobody fires. Report
// BM_SoldiersStep/4 / BM_SoldiersStep/1.
#include <benchmark/benchmark.h>

#include "tests/game/soldiers/SoldierRig.h"

namespace {

constexpr int kSoldiers = 100;

class BenchScene : public soldierrig::SoldierScene {
public:
    void TestBody() override {}
    void Start(int weapons) {
        SetUp();
        WriteWeapon("rifle.tpo", soldierrig::ShootKeys());
        std::vector<int32_t> indices;
        std::vector<std::u16string> files;
        for (int i = 0; i < weapons; ++i) {
            indices.push_back(i);
            files.push_back(u"app:/rifle.tpo");
        }
        const datakit::TpoWriter writer = SoldierParams({Set(indices)}, files);
        Write("BENCH.TPO", writer.Write(datakit::Endian::Little));
        for (int i = 0; i < kSoldiers; ++i) {
            tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
            world.SetRow(3, {-14.0f + 2.8f * static_cast<float>(i % 10), 0.0f,
                             -14.0f + 2.8f * static_cast<float>(i / 10), 1.0f});
            SoldierBase::InitParam param;
            auto* soldier = dynamic_cast<SoldierBase*>(
                m_system->CreateSceneObjectFromParameters(&world, u"app:/bench.tpo", param));
            if (soldier && soldier->GetWeapons().size() == static_cast<size_t>(weapons)) ++m_count;
        }
        Steps(10);
    }
    void Stop() { TearDown(); }
    void StepOnce() { Steps(1); }
    int Count() const { return m_count; }

private:
    int m_count = 0;
};

void BM_SoldiersStep(benchmark::State& state) {
    BenchScene scene;
    scene.Start(static_cast<int>(state.range(0)));
    if (scene.Count() != kSoldiers) {
        state.SkipWithError("the soldiers could not be made");
        scene.Stop();
        return;
    }
    for (auto _ : state) scene.StepOnce();
    scene.Stop();
}
BENCHMARK(BM_SoldiersStep)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
