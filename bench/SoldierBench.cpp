// One scene step of 100 soldiers each carrying four shooting weapons in one
// set against 100 soldiers carrying one, same run: what the per-step weapon
// handling (the sets' state machines, the weapon updates and the owner
// step of every weapon of the list) costs beside the humans' own step. The
// soldiers stand on the human tests' kit-made floor with the soldier tests'
// controller and weapon files; nobody fires. Report
// BM_SoldiersStep/4 / BM_SoldiersStep/1.
#include "bench/SoldierGridScene.h"

namespace {

void BM_SoldiersStep(benchmark::State& state) {
    const int weapons = static_cast<int>(state.range(0));
    soldierbench::SoldierGridScene scene;
    scene.Place(weapons, [&](SoldierBase& soldier) {
        return soldier.GetWeapons().size() == static_cast<size_t>(weapons);
    });
    scene.Steps(10);
    scene.TimeSteps(state);
}
BENCHMARK(BM_SoldiersStep)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
