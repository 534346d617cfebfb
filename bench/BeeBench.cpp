// 40 sample giant bees under their flight AI, all hunting one target on a
// box floor: one scene frame of one step (every bee's AI, flight model,
// pendulum and passes around the world step) against the world step alone
// on the same scene in the same run. Report (BM_BeeFlightFrame -
// BM_BeeWorldStep) / 40: one flying bee's share of a step. A run in which
// fewer than all bees fly fails.
#include <benchmark/benchmark.h>

#include <cctype>
#include <string>
#include <vector>

#include "game/enemies/insects/GiantBee.h"
#include "game/objects/SceneObjectFactories.h"
#include "tests/game/enemies/insects/GiantAntFixture.h"
#include "tools/sampledata/GiantBeeData.h"

namespace {

constexpr int kBees = 40;

class BeeScene : public anttest::GiantAntTest {
public:
    void TestBody() override {}
    bool Open() {
        SetUp();
        if (HasFailure()) return false;
        for (const datakit::CpkFileSpec& file : sampledata::GiantBeeEntries()) {
            std::string path = file.directory + "/" + file.name;
            for (char& ch : path) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            Write(path, file.data);
        }
        m_manager->RequestLoad(u"app:/object/GiantBee.rab", 4, 0);
        m_manager->Flush();
        RegisterSceneObjectFactories(*m_system);
        anttest::AntDummy* target = MakeDummy(0.0f, 1.0f, 0.0f, 0.5f);
        if (!target) return false;
        target->SetTeam(0, true);
        for (int i = 0; i < kBees; ++i) {
            tpk::mt::Matrix world = animtest::Translation(-40.0f + 10.0f * static_cast<float>(i % 8), 0.0f,
                                                          -60.0f - 10.0f * static_cast<float>(i / 8));
            GiantBee::InitParam param;
            auto* bee = dynamic_cast<GiantBee*>(
                m_system->CreateSceneObjectFromParameters(&world, u"app:/object/GiantBee.tpo", param));
            if (!bee) return false;
            bee->SetTeam(1, true);
            bees.push_back(bee);
        }
        for (int i = 0; i < 40; ++i) Frame();  // they drop onto the floor
        for (GiantBee* bee : bees) {
            bee->EnableUpdates(xgs::game::SceneObject::UpdateFlags::AiUpdate);
            bee->Encount();
            bee->SetTarget(target);
        }
        for (int i = 0; i < 600; ++i) Frame();  // they take off and close in
        return true;
    }
    void Close() { TearDown(); }
    void Frame() { m_system->Step(1); }
    void WorldStep() { World().Step(1.0f / 60.0f); }
    int Flying() const {
        int n = 0;
        for (GiantBee* bee : bees) n += bee->IsFlying() ? 1 : 0;
        return n;
    }

    std::vector<GiantBee*> bees;
};

void BM_BeeFlightFrame(benchmark::State& state) {
    BeeScene scene;
    if (!scene.Open()) {
        state.SkipWithError("the bee scene could not be built");
        scene.Close();
        return;
    }
    for (auto _ : state) scene.Frame();
    state.counters["flying"] = benchmark::Counter(scene.Flying());
    if (scene.Flying() != kBees) state.SkipWithError("not every bee flies");
    scene.Close();
}
BENCHMARK(BM_BeeFlightFrame)->Unit(benchmark::kMicrosecond);

void BM_BeeWorldStep(benchmark::State& state) {
    BeeScene scene;
    if (!scene.Open()) {
        state.SkipWithError("the bee scene could not be built");
        scene.Close();
        return;
    }
    for (auto _ : state) scene.WorldStep();
    scene.Close();
}
BENCHMARK(BM_BeeWorldStep)->Unit(benchmark::kMicrosecond);

}  // namespace
