// Per-frame CPU cost of 500 instances of a 60-node skinned model on the null
// GPU backend: updating (world matrices, palette, bounds), and updating plus
// submitting in the opaque phase (bone upload, technique choice, bindings,
// draw calls), against the baseline of the 500 x 60 matrix products alone.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/fs/IoPathConverter.h"
#include "base/text/Utf.h"
#include "graphics/device/Device.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/model/ModelLibrary.h"
#include "graphics/render/Context.h"
#include "platform/gpu/Gpu.h"
#include "platform/gpu/NullGpu.h"
#include "tools/datakit/mdb/MdbWriter.h"

namespace {

// 500 instances of 60 nodes give 30,000 node matrices per update.
constexpr int kInstances = 500;
constexpr int kNodes = 60;

// Members are destroyed in reverse order, so the context goes first, then the instances, then the
// node data and the model they were set up with. Keep that order when adding fields.
struct Scene {
    tpk::ut::SmartPtr<tpm::res::ModelResource> model;
    std::vector<std::unique_ptr<tpm::ModelGpuData>> data;
    std::vector<std::unique_ptr<tpm::ModelInstance>> instances;
    xgl::gs::Context context;
    bool ok = false;

    // Builds everything the model rows need, in order: backend, device, shader files, mount,
    // library, model, instances, context. An early return leaves ok false, which ReadyScene turns
    // into a skip.
    Scene() {
        pal::gpu::SelectBackend("null");
        xgl::gs::Device& device = xgl::gs::Device::Get();
        if (!device.Create(xgl::gs::Device::InitParam{})) return;
        // The process id in the name keeps two runs at the same time from writing into each
        // other's directory.
        const std::filesystem::path root =
            std::filesystem::temp_directory_path() / ("vexara_bench_model_" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "SHADER/DX11");
        const std::vector<uint8_t> effect =
            datakit::WriteModelEffect({"Forward", "Forward_Skinning1", "Deferred", "Deferred_Skinning1", "ZPass",
                                       "ZPass_Skinning1"});
        // Both files get the same effect bytes. Each stream is a temporary that closes at the end
        // of its statement, so the files are complete before the library is set up.
        for (const char* name : {"TEST_TPM.TPO", "LIT.TPO"})
            std::ofstream(root / "SHADER/DX11" / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(effect.data()), static_cast<std::streamsize>(effect.size()));
        tpk::fs::IoPathConverter* converter = tpk::fs::IoPathConverter::CreateInstance();
        converter->AddReplacement(u"\\", u"/");
        converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(root.string() + "/"));
        tpm::SetupModelLibrary();

        datakit::MdbSpec spec;
        spec.names = {u"Body"};
        spec.nodes.resize(kNodes);
        // Each node hangs under the one before, which makes a single chain 59 links deep. Node 0
        // keeps its defaults as the root. Element 12 is row 3, column 0 of the local matrix: the x
        // translation.
        for (int i = 1; i < kNodes; ++i) {
            spec.nodes[i].parent = i - 1;
            spec.nodes[i].local[12] = 0.1f;
            spec.nodes[i].boxFlag = 1;
            spec.nodes[i].halfExtents[0] = spec.nodes[i].halfExtents[1] = spec.nodes[i].halfExtents[2] = 0.2f;
        }
        datakit::LinkMdbNodes(spec.nodes);
        spec.meshes.push_back(datakit::MdbMeshSpec{});
        spec.meshes[0].subMeshes[0].skinned = 1;
        spec.meshes[0].subMeshes[0].variant = 1;
        spec.meshes[0].subMeshes[0].material = 0;
        // The first submesh is filled in before it is copied, so the mesh carries one more skinned
        // submesh with the same material. push_back may take an element of its own vector even
        // when it reallocates.
        spec.meshes[0].subMeshes.push_back(spec.meshes[0].subMeshes[0]);
        datakit::MdbMaterialSpec material;
        material.name = 0;
        material.templateName = u"lit";
        material.flags = 1;
        spec.materials.push_back(material);
        const std::vector<uint8_t> bytes = datakit::WriteMdb(spec);
        model = tpk::ut::MakeShared<tpm::res::ModelResource>();
        if (!model->Load(&device, tpm::GetRenderSystemResource().Get(), bytes.data(), bytes.size(), nullptr)) return;
        for (int i = 0; i < kInstances; ++i) {
            // Setup receives raw pointers to the node data. Holding each object in its own
            // unique_ptr keeps its address fixed while the vectors grow.
            data.push_back(std::make_unique<tpm::ModelGpuData>());
            instances.push_back(std::make_unique<tpm::ModelInstance>());
            data.back()->InitializeNodes(model.Get());
            instances.back()->Setup(tpm::res::ResourceArchive(), model.Get(), data.back().get(), nullptr);
        }
        device.WaitIdle();
        // The context is begun once here, and the draws of all later iterations go through it.
        context.Begin(device, device.GetGpuDevice(), device.GetImmediateContext(), device.GetDynamicVertexBuffer(),
                      device.GetDynamicIndexBuffer());
        ok = true;
    }

    // Moves each node but the root to height t above its parent, then recomputes the instance. The
    // world matrices come first, because the palette is copied from them. Instance i stands at x =
    // i.
    void Update(float t) {
        for (int i = 0; i < kInstances; ++i) {
            tpm::ModelGpuData& d = *data[i];
            for (int n = 1; n < kNodes; ++n) d.nodes[n].local.m[3][1] = t;
            tpk::mt::Matrix world = tpk::mt::kIdentityMatrix;
            world.m[3][0] = static_cast<float>(i);
            d.SetWorldMatrix(world);
            d.CopyWorldMatricesToPalette();
            d.UpdateBounds();
        }
    }
};

// The shared scene, or null (the benchmark then reports why it skipped).
Scene* ReadyScene(benchmark::State& state) {
    // Built on the first call, before the caller's timed loop, and shared by the rows that ask for
    // it. A failed build is not tried again, so each of those rows skips.
    static Scene s_scene;
    if (s_scene.ok) return &s_scene;
    state.SkipWithError("model scene could not be built");
    return nullptr;
}

void BM_MatrixProductsBaseline(benchmark::State& state) {
    std::vector<tpk::mt::Matrix> locals(kInstances * kNodes, tpk::mt::kIdentityMatrix);
    std::vector<tpk::mt::Matrix> worlds(kInstances * kNodes, tpk::mt::kIdentityMatrix);
    float t = 0;
    for (auto _ : state) {
        t += 0.01f;
        // Index 0 stays identity and each product needs the one before, so this is one serial
        // chain of 29,999 products. With t at 0.01, worlds[3] ends up 0.03 high.
        for (size_t i = 1; i < locals.size(); ++i) {
            locals[i].m[3][1] = t;
            tpk::mt::Matrix::Multiply(worlds[i], locals[i], worlds[i - 1]);
        }
        // The last matrix depends on all the earlier products, so using it keeps the whole chain
        // alive.
        benchmark::DoNotOptimize(worlds.back());
    }
}
BENCHMARK(BM_MatrixProductsBaseline)->Unit(benchmark::kMicrosecond);

void BM_UpdateInstances(benchmark::State& state) {
    Scene* scene = ReadyScene(state);
    if (!scene) return;
    float t = 0;
    // The growing t gives each update new local matrices.
    for (auto _ : state) scene->Update(t += 0.01f);
}
BENCHMARK(BM_UpdateInstances)->Unit(benchmark::kMicrosecond);

void BM_UpdateAndSubmitInstances(benchmark::State& state) {
    Scene* scene = ReadyScene(state);
    if (!scene) return;
    float t = 0;
    for (auto _ : state) {
        scene->Update(t += 0.01f);
        // Reset for each frame, so no tag left by the previous iteration reaches the first Draw.
        scene->context.ownerTag = xgl::gs::Context::kNoOwner;
        for (int i = 0; i < kInstances; ++i) scene->instances[i]->Draw(scene->context, 1, *scene->data[i], false);
        state.PauseTiming();
        // The null device logs the calls it receives. Clearing the log each frame stops it from
        // growing with the iteration count, and pausing the timer keeps the clearing out of the
        // result.
        pal::gpu::null::AsNull(xgl::gs::Device::Get().GetGpuDevice())->ClearCallLog();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UpdateAndSubmitInstances)->Unit(benchmark::kMicrosecond);

}  // namespace
