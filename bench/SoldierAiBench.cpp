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
#include "bench/SoldierGridScene.h"

namespace {

class Hostile : public GameObjectBase {
public:
    using InitParam = GameObjectBase::InitParam;
    explicit Hostile(InitParam& param) : GameObjectBase(param) {}
};

void BM_AiSoldiersStep(benchmark::State& state) {
    soldierbench::SoldierGridScene scene;
    scene.Place(1, [](SoldierBase& soldier) {
        soldier.SetTeam(2, true);
        soldier.SetAiLevel(1.0f);
        return true;
    });
    xgs::game::System* system = xgs::game::System::GetInstance();
    system->RegisterFactory(tpk::ut::MakeShared<xgs::game::SceneObjectFactory<Hostile>>(u"Hostile"));
    for (int i = 0; i < state.range(0); ++i) {
        tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
        world.SetRow(3, {-30.0f + 0.2f * static_cast<float>(i), 1.5f, 200.0f + 0.2f * static_cast<float>(i), 1.0f});
        Hostile::InitParam param;
        auto* hostile =
            static_cast<Hostile*>(system->CreateSceneObject(&world, system->GetSceneObjectFactory(u"Hostile"), param));
        hostile->SetTeam(1, true);
        hostile->encountered = true;
    }
    // Past every soldier's first searches and into its attack.
    scene.Steps(150);
    scene.TimeSteps(state);
}
BENCHMARK(BM_AiSoldiersStep)->Arg(0)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace
