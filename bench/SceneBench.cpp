// One scene frame of 2,000 live objects with every pass, three fixed steps,
// and 100 objects created and 100 removed per frame. The baseline makes the
// same number of virtual calls over a plain array of pointers, so the result
// reads as the cost of the scene system's bookkeeping on top of the calls.
#include <benchmark/benchmark.h>

#include <deque>
#include <vector>

#include "framework/scene/System.h"

namespace {

using xgs::game::SceneObject;
using xgs::game::System;
using xgs::game::UpdateContext;

// Compares a frame run by the scene system with the same callbacks made directly through pointers.
// BenchObject's callbacks do nothing but count, so little besides the calls and the bookkeeping is
// timed. A baseline frame makes 2000 * (1 + 3 * 3) = 20,000 calls: SafeUpdate once per object, the
// other three once per step. The scene benchmark also replaces part of its objects before each
// frame.
constexpr int kObjects = 2000;
constexpr int kChurn = 100;
constexpr int kSteps = 3;

class BenchObject : public SceneObject {
public:
    using InitParam = SceneObject::InitParamBase;
    explicit BenchObject(InitParam& param) : SceneObject(param) {
        // The flags name the same four callbacks that are overridden below; keep the two in step,
        // or the two benchmarks no longer compare like with like.
        EnableUpdates(UpdateFlags::SafeUpdate | UpdateFlags::PreUpdate | UpdateFlags::Update | UpdateFlags::AiUpdate);
    }
    void SafeUpdate() override { ++m_calls; }
    void PreUpdate(const UpdateContext&) override { ++m_calls; }
    void Update(const UpdateContext&) override { ++m_calls; }
    void OnAiUpdate(const UpdateContext&) override { ++m_calls; }
    uint64_t Calls() const { return m_calls; }

private:
    uint64_t m_calls = 0;
};

void BM_BaselineVirtualCalls(benchmark::State& state) {
    std::vector<SceneObject*> objects;
    // Sized in full beforehand because each object is given the address of its element, which a
    // growing vector would move.
    std::vector<xgs::game::SceneObjectHandle> holders(kObjects);
    for (int i = 0; i < kObjects; ++i) {
        BenchObject::InitParam param;
        param.selfHolder = &holders[i];
        objects.push_back(new BenchObject(param));
    }
    UpdateContext context;
    for (auto _ : state) {
        for (SceneObject* object : objects) object->SafeUpdate();
        for (int s = 0; s < kSteps; ++s) {
            for (SceneObject* object : objects) object->PreUpdate(context);
            for (SceneObject* object : objects) object->Update(context);
            for (SceneObject* object : objects) object->OnAiUpdate(context);
        }
        // Makes the compiler treat the counters' writes as observed, so they cannot be optimised
        // away across frames.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BaselineVirtualCalls)->Unit(benchmark::kMicrosecond);

void BM_SceneFrame(benchmark::State& state) {
    System* system = System::CreateInstance();
    system->RegisterFactory(tpk::ut::MakeShared<xgs::game::SceneObjectFactory<BenchObject>>(u"BenchObject"));
    SceneObject::FactoryBase* factory = system->GetSceneObjectFactory(u"BenchObject");
    system->BeginScene();
    // Holds the objects oldest first. Each frame takes 100 from the front and appends 100, so the
    // count stays at 2000 and an object is removed after 20 frames.
    std::deque<SceneObject*> order;
    for (int i = 0; i < kObjects; ++i) {
        BenchObject::InitParam param;
        order.push_back(system->CreateSceneObject(nullptr, factory, param));
    }
    // The first step over the 2000 new objects is taken before the loop, which keeps it out of the
    // measurement.
    system->Step(kSteps);
    for (auto _ : state) {
        for (int i = 0; i < kChurn; ++i) {
            order.front()->Remove();
            order.pop_front();
            BenchObject::InitParam param;
            order.push_back(system->CreateSceneObject(nullptr, factory, param));
        }
        system->Step(kSteps);
    }
    // Read before DestroyInstance, after which the system pointer must not be used.
    state.counters["live"] = static_cast<double>(system->LiveObjects().size());
    System::DestroyInstance();
}
BENCHMARK(BM_SceneFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
