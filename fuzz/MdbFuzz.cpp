// Loads arbitrary bytes as an MDB0 model on the null GPU device, with real
// material templates in a temporary folder (removed at exit), then builds an
// instance and updates its nodes and bounds, so that any read outside the
// input, any out-of-range node link or any write past the bone staging shows
// up. The null device's call log is emptied after every input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/fs/IoPathConverter.h"
#include "base/text/Utf.h"
#include "graphics/device/Device.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/model/ModelLibrary.h"
#include "platform/gpu/Gpu.h"
#include "platform/gpu/NullGpu.h"
#include "tools/datakit/mdb/MdbWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

bool SetUp() {
    pal::gpu::SelectBackend("null");
    if (!xgl::gs::Device::Get().Create(xgl::gs::Device::InitParam{})) return false;
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("vexara_fuzz_mdb_" + std::to_string(::getpid()));
    const std::vector<std::string> all = {"Forward", "Forward_Skinning1", "Forward_Skinning2", "Deferred",
                                          "Deferred_Skinning1", "ZPass", "ZPass_Skinning1", "ZPass_Skinning2"};
    WriteFile(root / "SHADER/DX11/TEST_TPM.TPO", datakit::WriteModelEffect(all));
    WriteFile(root / "SHADER/DX11/LIT.TPO", datakit::WriteModelEffect(all, true));
    tpk::fs::IoPathConverter* converter = tpk::fs::IoPathConverter::CreateInstance();
    converter->AddReplacement(u"\\", u"/");
    converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(root.string() + "/"));
    tpm::SetupModelLibrary();
    const datakit::MdbSpec spec = datakit::SkinnedMdbSpec();
    const std::vector<uint8_t> seed = datakit::WriteMdb(spec);
    // One load makes the device's static caches before the exit handler is
    // registered, so the handler's shutdown runs while they still exist; the
    // model is kept so that its material programs stay cached and inputs do
    // not read and build them again.
    static tpk::ut::SmartPtr<tpm::res::ModelResource> s_kept = tpk::ut::MakeShared<tpm::res::ModelResource>();
    s_kept->Load(&xgl::gs::Device::Get(), tpm::GetRenderSystemResource().Get(), seed.data(), seed.size(), nullptr);
    static std::filesystem::path s_root = root;
    std::atexit([] {
        s_kept.Reset();
        tpm::SetRenderSystemResource({});
        xgl::gs::Device::Get().Shutdown();
        tpk::fs::IoPathConverter::DestroyInstance();
        std::error_code ignored;
        std::filesystem::remove_all(s_root, ignored);
    });
    return true;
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
    // Releases queued on the main thread run on the render thread.
    xgl::gs::Device::Get().WaitIdle();
    // The log of every call would otherwise grow for the whole run.
    if (pal::gpu::null::Control* null = pal::gpu::null::AsNull(xgl::gs::Device::Get().GetGpuDevice()))
        null->ClearCallLog();
    return 0;
}
