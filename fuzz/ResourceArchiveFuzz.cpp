// Arbitrary bytes opened as a model archive (".rab" / ".mrab") through the
// archive registry, read from memory: the stream-archive pass hands every
// entry to the model and texture loaders on the null GPU device, and the
// groups are then searched by the names the entries carry and by the first
// in name order. The archive is released after each input, so the next one
// is read afresh. The start writes archives of a model with its textures
// (one left to the texture streamer), an entry in a group without a loader
// and a broken model as the first corpus entries.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/fs/SsaArchive.h"
#include "fuzz/ModelFuzzScene.h"
#include "fuzz/SeedFiles.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/model/ModelResource.h"
#include "graphics/model/ResourceArchive.h"
#include "tools/datakit/dds/DdsWriter.h"

namespace {

const uint8_t* g_data = nullptr;
size_t g_size = 0;

bool WriteSeeds() {
    const std::vector<uint8_t> model = datakit::WriteMdb(modelfuzz::ArmModel());
    const std::vector<uint8_t> texture = datakit::WriteDds(datakit::DdsSpec{});
    fuzzseeds::WriteSeed("model.rab", datakit::WriteModelArchive({{u"Arm.mdb", u"Model", model},
                                                                  {u"Arm_lod1.mdb", u"MODEL", model},
                                                                  {u"skin.dds", u"Texture", texture},
                                                                  {u"skin.lod.dds", u"Texture", texture, 1}}));
    fuzzseeds::WriteSeed("mixed.mrab", datakit::WriteModelArchive({{u"broken.mdb", u"Model", {1, 2, 3}},
                                                                   {u"notes.bin", u"other", {1}},
                                                                   {u"Arm.mdb", u"Model", model}}));
    fuzzseeds::WriteSeed("textures.rab", datakit::WriteModelArchive({{u"skin.dds", u"Texture", texture},
                                                                     {u"skin_n.dds", u"TEXTURE", texture, 2}}));
    // The loaders' caches are made by a first read, before the exit handler.
    tpm::res::ResourceArchive::SetFileFactory([] { return tpk::fs::CreateMemorySsaFile(g_data, g_size); });
    const std::vector<uint8_t> warm = datakit::WriteModelArchive({{u"Arm.mdb", u"Model", model}});
    g_data = warm.data();
    g_size = warm.size();
    tpm::res::ResourceArchive archive;
    archive.Open(u"app:/fuzz.rab");
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return modelfuzz::SetUp("vexara_fuzz_resource", &WriteSeeds, nullptr) ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Exactly the input's bytes, so that any overread is caught.
    std::vector<uint8_t> bytes(data, data + size);
    g_data = bytes.data();
    g_size = bytes.size();
    {
        tpm::res::ResourceArchive archive;
        if (archive.Open(u"app:/fuzz.rab")) {
            for (const auto& [groupName, group] : archive.Entry()->list.groups) {
                for (const auto& [name, resource] : group.entries) {
                    (void)archive.FindResource(groupName, name.c_str());
                    if (auto* model = dynamic_cast<tpm::res::ModelResource*>(resource.Get())) {
                        tpm::ModelGpuData nodes;
                        nodes.InitializeNodes(model);
                    }
                }
                (void)archive.FindResource(groupName, nullptr);
            }
            (void)archive.FindResource(u"Model", u"arm.mdb");
        }
    }
    modelfuzz::AfterInput();
    return 0;
}
