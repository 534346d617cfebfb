// The long-legged walker's part swap: four leg parts of the sample walker
// shot off in one step, each replaced by its broken model and ragdoll (the
// main thread waits for the render thread before the old model goes, when a
// device runs). Report BM_VuvedoFourPartSwaps / 4: one swap's cost on the
// main thread. A run in which fewer than four parts were replaced fails.
#include <benchmark/benchmark.h>

#include <cctype>
#include <string>

#include "game/enemies/walkers/vuvedo/Vuvedo.h"
#include "game/enemies/walkers/vuvedo/VuvedoFoot.h"
#include "game/enemies/walkers/vuvedo/VuvedoFootParts.h"
#include "game/objects/SceneObjectFactories.h"
#include "tests/game/enemies/insects/GiantAntFixture.h"
#include "tools/sampledata/walkers/VuvedoData.h"

namespace {

class WalkerScene : public anttest::GiantAntTest {
public:
    void TestBody() override {}
    bool Open() {
        SetUp();
        if (HasFailure()) return false;
        for (const datakit::CpkFileSpec& file : sampledata::VuvedoEntries()) {
            std::string path = file.directory + "/" + file.name;
            for (char& ch : path) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            Write(path, file.data);
            if (path.size() > 4 && path.compare(path.size() - 4, 4, ".RAB") == 0) {
                std::u16string wide = u"app:/object/";
                for (char ch : file.name) wide.push_back(static_cast<char16_t>(ch));
                m_manager->RequestLoad(wide.c_str(), 4, 0);
            }
        }
        m_manager->Flush();
        RegisterSceneObjectFactories(*m_system);
        return true;
    }
    Vuvedo* Make() {
        tpk::mt::Matrix world = animtest::Translation(0.0f, 40.0f, 0.0f);
        Vuvedo::InitParam param;
        return dynamic_cast<Vuvedo*>(m_system->CreateSceneObjectFromParameters(&world, u"app:/object/Vuvedo.tpo", param));
    }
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
