#pragma once
// The scene of the soldier benchmarks: the soldier tests' scene with the
// weapon file "rifle.tpo" and kSoldiers soldiers of one file on a 10 x 10
// grid, 2.8 apart; each benchmark times one scene step. Main thread only.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/game/soldiers/SoldierRig.h"

namespace soldierbench {

constexpr int kSoldiers = 100;

class SoldierGridScene : public soldierrig::SoldierScene {
public:
    void TestBody() override {}
    using soldierrig::SoldierScene::Steps;
    // Sets the scene up and places the soldiers, each carrying `weapons`
    // rifles in one set; a soldier counts when `keep` (which may set it up
    // further) says so.
    void Place(int weapons, const std::function<bool(SoldierBase&)>& keep) {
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
            if (soldier && keep(*soldier)) ++m_count;
        }
    }
    // Times one step a round once every soldier was made; then tears down.
    void TimeSteps(benchmark::State& state) {
        if (m_count != kSoldiers) state.SkipWithError("the soldiers could not be made");
        else
            for (auto _ : state) Steps(1);
        TearDown();
    }

private:
    int m_count = 0;
};

}  // namespace soldierbench
