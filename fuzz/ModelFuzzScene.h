#pragma once
// Where the model fuzz targets start: the null GPU device, a temporary folder
// (removed at exit) mounted as "APP:/" with the material templates
// "TEST_TPM" and "LIT", and the model library set up. Made once per process
// from LLVMFuzzerInitialize. The target's own set-up runs before the exit
// handler is registered, so that the device's static caches (made by the
// first model load) are still there when the handler, after the target's
// own release, shuts the device down.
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
#include "graphics/model/ModelLibrary.h"
#include "platform/gpu/Gpu.h"
#include "platform/gpu/NullGpu.h"
#include "tools/datakit/mdb/MdbWriter.h"

namespace modelfuzz {

inline std::filesystem::path& Folder() {
    static std::filesystem::path s_folder;
    return s_folder;
}

inline void (*&ReleaseAtExit())() {
    static void (*s_release)() = nullptr;
    return s_release;
}

// Writes a file below the folder, making its folders.
inline void WriteFile(const std::string& relative, const std::vector<uint8_t>& bytes) {
    const std::filesystem::path path = Folder() / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// name: the folder's prefix; setUp: the target's own set-up (loads a model
// at least once), false to give up; release: what the target frees before
// the device goes. Either may be null.
inline bool SetUp(const char* name, bool (*setUp)(), void (*release)()) {
    pal::gpu::SelectBackend("null");
    if (!xgl::gs::Device::Get().Create(xgl::gs::Device::InitParam{})) return false;
    Folder() = std::filesystem::temp_directory_path() / (std::string(name) + "_" + std::to_string(::getpid()));
    const std::vector<std::string> all = {"Forward", "Forward_Skinning1", "Forward_Skinning2", "Deferred",
                                          "Deferred_Skinning1", "ZPass", "ZPass_Skinning1", "ZPass_Skinning2"};
    WriteFile("SHADER/DX11/TEST_TPM.TPO", datakit::WriteModelEffect(all));
    WriteFile("SHADER/DX11/LIT.TPO", datakit::WriteModelEffect(all, true));
    tpk::fs::IoPathConverter* converter = tpk::fs::IoPathConverter::CreateInstance();
    converter->AddReplacement(u"\\", u"/");
    converter->AddMount(u"APP:/", tpk::text::Utf8ToUtf16(Folder().string() + "/"));
    tpm::SetupModelLibrary();
    if (setUp && !setUp()) return false;
    ReleaseAtExit() = release;
    std::atexit([] {
        if (ReleaseAtExit()) ReleaseAtExit()();
        tpm::SetRenderSystemResource({});
        xgl::gs::Device::Get().Shutdown();
        tpk::fs::IoPathConverter::DestroyInstance();
        std::error_code ignored;
        std::filesystem::remove_all(Folder(), ignored);
    });
    return true;
}

// After each input: releases queued on this thread run on the render thread,
// and the null device's call log, which would grow for the whole run, is
// emptied.
inline void AfterInput() {
    xgl::gs::Device::Get().WaitIdle();
    if (pal::gpu::null::Control* null = pal::gpu::null::AsNull(xgl::gs::Device::Get().GetGpuDevice()))
        null->ClearCallLog();
}

// Root -> Arm -> Hand, one unit apart along x, one skinned sub-mesh of
// material "Body" (template "lit") with a float4 "color" and a float "gloss".
inline datakit::MdbSpec ArmModel() {
    datakit::MdbSpec spec;
    spec.names = {u"Root", u"Body", u"Arm", u"Hand"};
    spec.nodes.resize(3);
    spec.nodes[0].name = 0;
    spec.nodes[1].parent = 0;
    spec.nodes[1].name = 2;
    spec.nodes[2].parent = 1;
    spec.nodes[2].name = 3;
    spec.nodes[1].local[12] = 1.0f;
    spec.nodes[2].local[12] = 1.0f;
    datakit::LinkMdbNodes(spec.nodes);
    spec.meshes.push_back(datakit::MdbMeshSpec{});
    datakit::MdbMaterialSpec material;
    material.name = 1;
    material.templateName = u"lit";
    material.flags = 1;
    material.params = {{{0.2f, 0.4f, 0.6f, 1.0f}, "color", 3}, {{2.0f, 0, 0, 0}, "gloss", 0}};
    spec.materials.push_back(material);
    spec.meshes[0].subMeshes[0].material = 0;
    spec.meshes[0].subMeshes[0].skinned = 1;
    spec.meshes[0].subMeshes[0].indices = {0, 0, 2};
    return spec;
}

}  // namespace modelfuzz
