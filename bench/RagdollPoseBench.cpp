// The animation-to-ragdoll hand-over alone (ApplyAnimationPose) for 100
// bound dolls of the ragdoll tests (kit-made model, binding and ragdoll
// file), once with the bodies as hit-volume elements (a soldier's or a
// walker's ragdoll while it animates) and once keyframed: what the owners
// that call it every step pay for the placement of their bodies and the
// volume's box. Report BM_RagdollPose/1 (hit volume) and /2 (keyframed),
// nanoseconds per doll.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "tests/animation_physics/ragdoll/RagdollFixture.h"

namespace {

constexpr int kDolls = 100;

class BenchScene : public ragdolltest::RagdollFixture {
public:
    void TestBody() override {}
    bool Start(int32_t mode) {
        SetUp();
        if (HasFatalFailure()) return false;
        for (int i = 0; i < kDolls; ++i) {
            m_models.push_back(std::make_unique<AnimationModel>());
            m_ragdolls.push_back(std::make_unique<RagdollController>());
            const float x = static_cast<float>(i % 10) * 2.0f - 10.0f, z = static_cast<float>(i / 10) * 2.0f - 10.0f;
            if (!CreateModel(*m_models.back(), x, 0.0f, z) || !Init(*m_ragdolls.back(), *m_models.back(), mode))
                return false;
        }
        return true;
    }
    void Stop() {
        m_ragdolls.clear();
        m_models.clear();
        TearDown();
    }
    void Pose() {
        for (auto& ragdoll : m_ragdolls) ragdoll->ApplyAnimationPose();
    }

private:
    std::vector<std::unique_ptr<AnimationModel>> m_models;
    std::vector<std::unique_ptr<RagdollController>> m_ragdolls;
};

void BM_RagdollPose(benchmark::State& state) {
    BenchScene scene;
    if (!scene.Start(static_cast<int32_t>(state.range(0)))) {
        state.SkipWithError("the dolls could not be made");
        scene.Stop();
        return;
    }
    for (auto _ : state) scene.Pose();
    state.SetItemsProcessed(state.iterations() * kDolls);
    state.counters["ns_per_doll"] = benchmark::Counter(static_cast<double>(state.iterations() * kDolls),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    scene.Stop();
}

}  // namespace

BENCHMARK(BM_RagdollPose)->Arg(1)->Arg(2);
