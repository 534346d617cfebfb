// One scene step of 100 soldiers under the AI among 300 hostiles against
// the same 100 soldiers with no hostile, same run: what the target
// searches, the attack state's aim and the burst handling cost beside the
// soldiers' idle AI (wander, look jitter, talk timers) and their own step.
// The soldiers (team 2, one rifle each) stand on the soldier tests' floor;
// the hostiles are plain game objects of team 1 that have met them, spread
// 200 to 260 ahead, beyond the rifle's reach, so that every soldier attacks
// and nobody fires. Report BM_AiSoldiersStep/300 / BM_AiSoldiersStep/0; pin
// the run and interleave the two:
//   taskset -c 4 bench_soldier_ai --benchmark_repetitions=5
//       --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include "tests/game/soldiers/SoldierRig.h"

namespace {

constexpr int kSoldiers = 100;

class Hostile : public GameObjectBase {
public:
    using InitParam = GameObjectBase::InitParam;
    explicit Hostile(InitParam& param) : GameObjectBase(param) {}
};

class BenchScene : public soldierrig::SoldierScene {
public:
    void TestBody() override {}
    void Start(int hostiles) {
        SetUp();
        m_system->RegisterFactory(tpk::ut::MakeShared<xgs::game::SceneObjectFactory<Hostile>>(u"Hostile"));
        WriteWeapon("rifle.tpo", soldierrig::ShootKeys());
        const datakit::TpoWriter writer = SoldierParams({Set({0})}, {u"app:/rifle.tpo"});
        Write("BENCH.TPO", writer.Write(datakit::Endian::Little));
        for (int i = 0; i < kSoldiers; ++i) {
            tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
            world.SetRow(3, {-14.0f + 2.8f * static_cast<float>(i % 10), 0.0f,
                             -14.0f + 2.8f * static_cast<float>(i / 10), 1.0f});
            SoldierBase::InitParam param;
            auto* soldier = dynamic_cast<SoldierBase*>(
                m_system->CreateSceneObjectFromParameters(&world, u"app:/bench.tpo", param));
            if (!soldier) continue;
            soldier->SetTeam(2, true);
            soldier->SetAiLevel(1.0f);
            ++m_count;
        }
        for (int i = 0; i < hostiles; ++i) {
            tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
            world.SetRow(3, {-30.0f + 0.2f * static_cast<float>(i), 1.5f, 200.0f + 0.2f * static_cast<float>(i), 1.0f});
            Hostile::InitParam param;
            auto* hostile = static_cast<Hostile*>(
                m_system->CreateSceneObject(&world, m_system->GetSceneObjectFactory(u"Hostile"), param));
            hostile->SetTeam(1, true);
            hostile->encountered = true;
        }
        // Past every soldier's first searches and into its attack.
        Steps(150);
    }
    void Stop() { TearDown(); }
    void StepOnce() { Steps(1); }
    int Count() const { return m_count; }

private:
    int m_count = 0;
};

void BM_AiSoldiersStep(benchmark::State& state) {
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
BENCHMARK(BM_AiSoldiersStep)->Arg(0)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace
