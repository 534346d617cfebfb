// Pose evaluation of 200 controllers on models of 60 nodes: two layers (the
// upper one builds on the lower one's output and blends in its own clip)
// under a running cross-fade, one evaluation of each controller per
// iteration. Baseline, same run: writing the same 200 x 60 node transforms
// from finished poses. Report Evaluate time / WriteNodes time.
//
// The worker pool: the same 200 evaluations queued as jobs and run by the
// pool with N workers (N = 0: on the calling thread); report Pool/0 time /
// Pool/N time. Before timing, ten frames from a restart are evaluated with
// 0 and with N workers and the hashes of every node transform compared: a
// pool that changes any pose fails the benchmark.
//
// A chain of 30 layers on one controller of the same model, every layer
// adding the next one's output to itself twice (the last one samples
// "walk"), one ComputePose of the top layer per iteration. Each layer is
// evaluated once per ComputePose, so the time grows with the layer count
// (evaluated naively, per reference, it would double with every layer).
// Report Chain time, which should stay well under a millisecond, and
// Chain time / (Evaluate time / 200): the chain in ordinary evaluations.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "animation_physics/animation/CASController.h"
#include "animation_physics/animation/CASMtCalculate.h"
#include "tools/datakit/animation/AnimationWriter.h"

namespace {

namespace anm = xgl::anm;
using anm::CASController;

constexpr int kControllers = 200;
constexpr int kNodes = 60;

std::u16string NodeName(int i) {
    std::u16string name = u"node";
    for (char c : std::to_string(i)) name += static_cast<char16_t>(c);
    return name;
}

datakit::CasCommandSpec Op(uint32_t op, datakit::CasOperand a1 = {}, datakit::CasOperand a2 = {},
                           datakit::CasOperand a3 = {}, datakit::CasOperand a4 = {}) {
    return {op, {a1, a2, a3, a4}};
}

// A clip of 60 keyed nodes (translation and rotation) whose tracks are
// appended to the controller being written; `clip` varies the values.
void AddClip(datakit::CasSpec& spec, const char16_t* name, int clip) {
    using namespace datakit;
    CanmClipSpec c;
    c.name = name;
    c.flags = 1;
    c.length = 60;
    c.keyInterval = 2;
    c.keyCount = 31;
    for (int n = 0; n < kNodes; ++n) {
        std::vector<std::array<float, 3>> moves;
        std::vector<std::array<float, 3>> turns;
        for (int k = 0; k < 31; ++k) {
            moves.push_back({static_cast<float>(k + n), static_cast<float>(clip), 0.5f * static_cast<float>(k)});
            turns.push_back({0.01f * static_cast<float>(k), 0.02f * static_cast<float>(n % 7), 0.1f});
        }
        const uint16_t track = static_cast<uint16_t>(spec.clips.tracks.size());
        spec.clips.tracks.push_back(KeyedTrack(moves));
        spec.clips.tracks.push_back(KeyedTrack(turns));
        c.nodes.push_back({NodeName(n), {track, static_cast<uint16_t>(track + 1), kCanmNoTrack}});
    }
    spec.clips.clips.push_back(c);
}

// Clips "walk" and "wave"; layer 0 samples "walk", layer 1 adds "wave" to
// layer 0's output and blends the two.
std::vector<uint8_t> MakeFile() {
    using namespace datakit;
    CasSpec spec;
    AddClip(spec, u"walk", 0);
    AddClip(spec, u"wave", 1);
    spec.sequences = {{u"walk", {0}}, {u"wave", {1}}};
    CasAnimationSpec walk;
    walk.name = u"walk";
    walk.update = CasCommandList{Op(anm::kOpSample, CasPose(-1, -1), CasInt(0), CasLayerTime())};
    CasAnimationSpec run = walk;
    run.name = u"run";
    // Fading from walk to run lasts longer than any benchmark run.
    CasTransitionSpec fade;
    fade.source = 0;
    fade.fadeLength = 1e9f;
    fade.startKind = 2;
    run.transitions = {fade};
    CasAnimationSpec upper;
    upper.name = u"upper";
    upper.update = CasCommandList{Op(anm::kOpSample, CasPose(-1, 0), CasInt(1), CasLayerTime()),
                                  Op(anm::kOpRotateAdd, CasPose(-1, 1), CasPose(0, -1), CasPose(-1, 0)),
                                  Op(anm::kOpBlend, CasPose(-1, -1), CasPose(0, -1), CasPose(-1, 1), CasFloat(0.5f))};
    spec.layers = {{u"base", {walk, run}}, {u"upper", {upper}}};
    return WriteCas(spec);
}

struct Rig {
    std::vector<tpk::mt::Matrix> local = std::vector<tpk::mt::Matrix>(kNodes, tpk::mt::kIdentityMatrix);
    std::vector<tpk::mt::Matrix> model = std::vector<tpk::mt::Matrix>(kNodes, tpk::mt::kIdentityMatrix);
    CASController controller;
};

struct Scene {
    Scene() : file(MakeFile()), rigs(kControllers) {
        for (Rig& rig : rigs) {
            CASController::NodeMap nodes;
            for (int n = 0; n < kNodes; ++n) nodes[NodeName(n)] = {&rig.local[n], &rig.model[n], nullptr};
            rig.controller.Initialize(file.data(), file.size(), nodes);
            rig.controller.Play(0, u"walk", 0);
            rig.controller.Update(1.0f);
            rig.controller.ComputePose(0);
            rig.controller.Play(0, u"run", 0);
            rig.controller.Play(1, u"upper", 0);
        }
    }
    std::vector<uint8_t> file;
    std::vector<Rig> rigs;
};

Scene& GetScene() {
    static Scene scene;
    return scene;
}

void BM_Evaluate(benchmark::State& state) {
    Scene& scene = GetScene();
    for (auto _ : state) {
        for (Rig& rig : scene.rigs) {
            rig.controller.Update(1.0f);
            rig.controller.ComputePose(1);
        }
        benchmark::DoNotOptimize(scene.rigs[0].local[7].m[3][0]);
    }
    state.counters["fade"] = scene.rigs[0].controller.GetLayer(0)->fadeWeight;
}
BENCHMARK(BM_Evaluate)->Unit(benchmark::kMicrosecond);

void BM_WriteNodes(benchmark::State& state) {
    Scene& scene = GetScene();
    std::vector<anm::Pose> poses(kControllers);
    for (int i = 0; i < kControllers; ++i)
        poses[static_cast<size_t>(i)] = scene.rigs[static_cast<size_t>(i)].controller.GetLayer(1)->output;
    for (auto _ : state) {
        for (int i = 0; i < kControllers; ++i) {
            const anm::Pose& pose = poses[static_cast<size_t>(i)];
            Rig& rig = scene.rigs[static_cast<size_t>(i)];
            for (int n = 0; n < kNodes; ++n) {
                tpk::mt::Matrix::FromQuaternion(rig.local[static_cast<size_t>(n)],
                                                pose.nodes[static_cast<size_t>(n)].rotation);
                rig.local[static_cast<size_t>(n)].SetRow(3, pose.nodes[static_cast<size_t>(n)].translation);
            }
        }
        benchmark::DoNotOptimize(scene.rigs[0].local[7].m[3][0]);
    }
}
BENCHMARK(BM_WriteNodes)->Unit(benchmark::kMicrosecond);

void BM_Chain(benchmark::State& state) {
    using namespace datakit;
    constexpr int32_t kLayers = 30;
    static const std::vector<uint8_t> file = [] {
        CasSpec chain;
        AddClip(chain, u"walk", 0);
        chain.sequences = {{u"walk", {0}}};
        for (int32_t l = 0; l < kLayers; ++l) {
            CasAnimationSpec a;
            a.name = u"chain";
            if (l + 1 == kLayers) {
                a.update = CasCommandList{Op(anm::kOpSample, CasPose(-1, -1), CasInt(0), CasLayerTime())};
            } else {
                const CasOperand next = CasPose(l + 1, -1);
                a.update = CasCommandList{Op(anm::kOpPoseAdd, CasPose(-1, -1), next, next)};
            }
            chain.layers.push_back({u"layer", {a}});
        }
        return WriteCas(chain);
    }();
    std::vector<uint8_t> bytes = file;
    Rig rig;
    CASController::NodeMap nodes;
    for (int n = 0; n < kNodes; ++n) nodes[NodeName(n)] = {&rig.local[n], &rig.model[n], nullptr};
    if (!rig.controller.Initialize(bytes.data(), bytes.size(), nodes)) {
        state.SkipWithError("the chain controller does not load");
        return;
    }
    for (int32_t l = 0; l < kLayers; ++l) rig.controller.Play(l, u"chain", 0);
    for (auto _ : state) {
        rig.controller.Update(1.0f);
        rig.controller.ComputePose(0);
        benchmark::DoNotOptimize(rig.local[7].m[3][0]);
    }
}
BENCHMARK(BM_Chain)->Unit(benchmark::kMicrosecond);

uint64_t PoseHash(Scene& scene) {
    uint64_t hash = 1469598103934665603ull;
    for (Rig& rig : scene.rigs)
        for (const tpk::mt::Matrix& m : rig.local) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(&m);
            for (size_t i = 0; i < sizeof(m); ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
        }
    return hash;
}

void RunFrame(Scene& scene, anm::CASMtCalculate& pool) {
    for (Rig& rig : scene.rigs) {
        rig.controller.Update(1.0f);
        pool.Add(&rig.controller, 1);
    }
    pool.Run();
}

uint64_t TenFramesFromARestart(Scene& scene, int32_t workers) {
    anm::CASMtCalculate pool(workers);
    for (Rig& rig : scene.rigs) {
        rig.controller.PlayIndex(0, 1, CASController::kPlayRestart);
        rig.controller.PlayIndex(1, 0, CASController::kPlayRestart);
    }
    for (int frame = 0; frame < 10; ++frame) RunFrame(scene, pool);
    return PoseHash(scene);
}

void BM_Pool(benchmark::State& state) {
    Scene& scene = GetScene();
    const int32_t workers = static_cast<int32_t>(state.range(0));
    const uint64_t serial = TenFramesFromARestart(scene, 0);
    const uint64_t pooled = TenFramesFromARestart(scene, workers);
    if (serial != pooled) {
        state.SkipWithError("the pool's poses differ from serial evaluation");
        return;
    }
    anm::CASMtCalculate pool(workers);
    for (auto _ : state) {
        RunFrame(scene, pool);
        benchmark::DoNotOptimize(scene.rigs[0].local[7].m[3][0]);
    }
    state.counters["hash"] = static_cast<double>(pooled & 0xFFFFFF);
}
BENCHMARK(BM_Pool)->Arg(0)->Arg(3)->Arg(7)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
