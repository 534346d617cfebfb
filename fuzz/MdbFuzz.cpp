// Loads arbitrary bytes as an MDB0 model on the null GPU device, with real
// material templates in a temporary folder (removed at exit), then builds an
// instance and updates its nodes and bounds, so that any read outside the
// input, any out-of-range node link or any write past the bone staging shows
// up. The null device's call log is emptied after every input.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/ModelFuzzScene.h"
#include "graphics/model/ModelInstance.h"

namespace {

// The first load makes the device's static caches; the model is kept so
// that its material programs stay cached and inputs do not read and build
// them again.
tpk::ut::SmartPtr<tpm::res::ModelResource>* g_kept = nullptr;

bool SetUp() {
    return modelfuzz::SetUp(
        "vexara_fuzz_mdb",
        [] {
            const std::vector<uint8_t> seed = datakit::WriteMdb(datakit::SkinnedMdbSpec());
            g_kept = new tpk::ut::SmartPtr<tpm::res::ModelResource>(tpk::ut::MakeShared<tpm::res::ModelResource>());
            (*g_kept)->Load(&xgl::gs::Device::Get(), tpm::GetRenderSystemResource().Get(), seed.data(), seed.size(),
                            nullptr);
            return true;
        },
        [] { g_kept->Reset(); });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return SetUp() ? 0 : 1; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The input lives in a buffer of exactly its size so that any overread
    // is caught.
    std::vector<uint8_t> file(data, data + size);
    {
        auto model = tpk::ut::MakeShared<tpm::res::ModelResource>();
        if (model->Load(&xgl::gs::Device::Get(), tpm::GetRenderSystemResource().Get(), file.data(), file.size(),
                        nullptr)) {
            tpm::ModelGpuData gpuData;
            tpm::ModelInstance instance;
            gpuData.InitializeNodes(model.Get());
            instance.Setup(tpm::res::ResourceArchive(), model.Get(), &gpuData, nullptr);
            gpuData.SetWorldMatrix(tpk::mt::kIdentityMatrix);
            for (size_t i = 0; i < gpuData.nodes.size(); ++i) gpuData.UpdateWorldMatrices(static_cast<int32_t>(i));
            gpuData.CopyWorldMatricesToPalette();
            gpuData.UpdateBounds();
        }
    }
    modelfuzz::AfterInput();
    return 0;
}
