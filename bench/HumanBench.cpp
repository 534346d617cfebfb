// One scene step of 200 walking humans far from the camera (never drawn, so
// each counts as unseen) on a kit-made floor: the frame skip on (a pose
// every 16th step) against off (a pose every step), same run. Each human
// walks under one scripted pad record whose stick turns round every second,
// so that they pace to and fro on the floor. The scene is the human tests'
// (kit-made doll, controller file and floor). Report
// BM_HumansStep/0 (off) / BM_HumansStep/1 (on). The doll has seven nodes and
// one-track clips, so its pose is cheap beside the 200 walking capsules'
// physics step: the ratio shows what the skip saves of the whole step.
#include <benchmark/benchmark.h>

#include "tests/game/soldiers/HumanRig.h"

namespace {

constexpr int kHumans = 200;

class BenchScene : public humanrig::HumanScene {
public:
    void TestBody() override {}
    void Start(bool frameSkip) {
        SetUp();
        datakit::TpoWriter writer = HumanParams();
        if (frameSkip) writer.Add(u"human_frame_skip_enable", datakit::TpoNode::Int(1));
        for (int i = 0; i < kHumans; ++i) {
            const float x = -14.0f + 2.0f * static_cast<float>(i % 15);
            const float z = -14.0f + 2.0f * static_cast<float>(i / 15);
            humanrig::TestHuman* human = Make("bench.tpo", writer, {x, 0.0f, z, 1.0f});
            if (!human) continue;
            human->SetBaseAnimation(u"human");
            human->playerInput = &m_pad;
            human->inputListener.active = 1;
            m_humans.push_back(human);
        }
        Stick(0.0f, -1.0f);
        Steps(10);
    }
    void Stop() {
        m_humans.clear();
        TearDown();
    }
    void Step(int64_t n) {
        if (n % 60 == 0) Stick(0.0f, (n / 60) % 2 == 0 ? 1.0f : -1.0f);
        Steps(1);
    }
    size_t Count() const { return m_humans.size(); }

private:
    std::vector<humanrig::TestHuman*> m_humans;
};

void BM_HumansStep(benchmark::State& state) {
    BenchScene scene;
    scene.Start(state.range(0) != 0);
    if (scene.Count() != static_cast<size_t>(kHumans)) {
        state.SkipWithError("the humans could not be made");
        scene.Stop();
        return;
    }
    int64_t n = 0;
    for (auto _ : state) scene.Step(n++);
    scene.Stop();
}
BENCHMARK(BM_HumansStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
