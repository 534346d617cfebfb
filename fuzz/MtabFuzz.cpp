// Arbitrary bytes as a material-animation ("MTAB") block: prepared and bound
// to a kit-made model instance whose material "Body" has a float4 and a
// float constant, then evaluated and applied at times before, inside and
// past its length, and played as a track in every apply kind. Any read
// outside the block, a key list that runs past its end or a channel written
// past its constant shows up. The start writes a looping and a one-shot
// block in either byte order as the first corpus entries.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/ModelFuzzScene.h"
#include "fuzz/SeedFiles.h"
#include "graphics/model/MaterialAnimation.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/model/ModelResource.h"

namespace {

struct Model {
    tpk::ut::SmartPtr<tpm::res::ModelResource> resource;
    tpm::ModelGpuData data;
    tpm::ModelInstance instance;
};
Model* g_model = nullptr;

datakit::MtabSpec SeedSpec(bool loop, datakit::Endian endian) {
    datakit::MtabSpec spec;
    spec.loop = loop;
    spec.length = 60.0f;
    spec.endian = endian;
    datakit::MtabChannelSpec color{"color", {{1, 0, {{0, 0}, {10, 10}}}, {1, 2, {{0, 1}, {30, 0}}}}};
    datakit::MtabChannelSpec gloss{"gloss", {{4, 0, {{0, 1}, {20, 3}, {40, 2}}}}};
    datakit::MtabChannelSpec missing{"nothing", {{1, 0, {{0, 5}}}}};
    spec.tracks.push_back({u"Body", {color, gloss, missing}});
    spec.tracks.push_back({u"NoSuchMaterial", {color}});
    return spec;
}

bool MakeModel() {
    const std::vector<uint8_t> bytes = datakit::WriteMdb(modelfuzz::ArmModel());
    g_model = new Model;
    g_model->resource = tpk::ut::MakeShared<tpm::res::ModelResource>();
    if (!g_model->resource->Load(&xgl::gs::Device::Get(), tpm::GetRenderSystemResource().Get(), bytes.data(),
                                 bytes.size(), nullptr))
        return false;
    g_model->data.InitializeNodes(g_model->resource.Get());
    if (!g_model->instance.Setup(tpm::res::ResourceArchive(), g_model->resource.Get(), &g_model->data, nullptr))
        return false;
    fuzzseeds::WriteSeed("loop_little.mtab", datakit::WriteMtab(SeedSpec(true, datakit::Endian::Little)));
    fuzzseeds::WriteSeed("once_big.mtab", datakit::WriteMtab(SeedSpec(false, datakit::Endian::Big)));
    // A single constant key on one channel.
    datakit::MtabSpec still;
    still.length = 1.0f;
    still.tracks.push_back({u"Body", {datakit::MtabChannelSpec{"gloss", {{4, 0, {{0, 2}}}}}}});
    fuzzseeds::WriteSeed("still.mtab", datakit::WriteMtab(still));
    return true;
}

void ReleaseModel() {
    g_model->instance.Setup(tpm::res::ResourceArchive(), nullptr, nullptr, nullptr);
    g_model->resource.Reset();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return modelfuzz::SetUp("vexara_fuzz_mtab", &MakeModel, &ReleaseModel) ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Blocks are converted in place and read as words: an aligned copy of
    // exactly the input's size (rounded to words) stands in for the file.
    std::vector<uint32_t> words((size + 3) / 4);
    if (size) std::memcpy(words.data(), data, size);
    {
        tpm::MaterialAnimationState state;
        if (state.Bind(words.data(), size, g_model->instance)) {
            for (float time : {-3.0f, 0.0f, state.length * 0.5f, state.length, state.length * 3.0f + 1.0f, 1e30f}) {
                state.Evaluate(time);
                state.Apply(0);
            }
            state.Advance(1.0f);
            // A second bind reads the block as already converted.
            state.Bind(words.data(), size, g_model->instance);
        }
    }
    {
        tpm::MaterialAnimation animation(&g_model->instance);
        for (int32_t kind = 0; kind < 3; ++kind) {
            const int32_t track = animation.AddTrack(words.data(), size, kind);
            animation.Play(track, kind);
        }
        for (int step = 0; step < 4; ++step) animation.Update(0, 7.0f);
    }
    modelfuzz::AfterInput();
    return 0;
}
