// One scene step of 200 civilians fleeing along a kit-made route against
// 200 humans standing still, same run. The civilians run with their AI on
// and an escape explorer each, round a square route of 40-unit sides on the
// kit-made floor (every corner links both ways, so they never run out of
// route); the standing humans have no AI and no input. The scene is the
// civilian tests' (kit-made doll, "base" controller with the run tracks and
// the reaction clip, floor). Report BM_CrowdStep/1 (fleeing) /
// BM_CrowdStep/0 (standing): what a fleeing civilian costs over a human.
#include <benchmark/benchmark.h>

#include "game/people/EscapeRouteExplorer.h"
#include "tests/game/people/PeopleRig.h"

namespace {

constexpr int kCrowd = 200;

class BenchScene : public peoplerig::PeopleScene {
public:
    void TestBody() override {}
    void Start(bool fleeing) {
        SetUp();
        m_route = std::make_unique<routedata::RouteData>(std::vector<routedata::PointSpec>{
            {-20, 0, -20, {1, 3}, 3.0f}, {20, 0, -20, {2, 0}, 3.0f}, {20, 0, 20, {3, 1}, 3.0f}, {-20, 0, 20, {0, 2}, 3.0f}});
        const datakit::TpoWriter civilian = PeopleParams();
        const datakit::TpoWriter human = HumanParams();
        for (int i = 0; i < kCrowd; ++i) {
            const float x = -14.0f + 2.0f * static_cast<float>(i % 15);
            const float z = -14.0f + 2.0f * static_cast<float>(i / 15);
            if (fleeing) {
                peoplerig::TestPeople* one = MakePeople("people.tpo", civilian, {x, 0.0f, z, 1.0f});
                if (!one) continue;
                one->SetAiLevel(1.0f);
                one->SetRouteExplorer(GameObjectBase::RouteExplorerHandle(
                    new EscapeRouteExplorer(one, m_route->Route(), i % 4, static_cast<uint64_t>(i))));
            } else {
                humanrig::TestHuman* one = Make("human.tpo", human, {x, 0.0f, z, 1.0f});
                if (!one) continue;
                one->SetBaseAnimation(u"human");
            }
            ++m_count;
        }
        Steps(10);
    }
    void Stop() {
        TearDown();
        m_route.reset();
    }
    void Step() { Steps(1); }
    int Count() const { return m_count; }

private:
    std::unique_ptr<routedata::RouteData> m_route;
    int m_count = 0;
};

void BM_CrowdStep(benchmark::State& state) {
    BenchScene scene;
    scene.Start(state.range(0) != 0);
    if (scene.Count() != kCrowd) {
        state.SkipWithError("the crowd could not be made");
        scene.Stop();
        return;
    }
    for (auto _ : state) scene.Step();
    scene.Stop();
}
BENCHMARK(BM_CrowdStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
