// Loads arbitrary bytes as a DDS file on a null GPU device the way the
// texture cache does, then reads every subresource back, so that any read
// outside the input or outside a made texture shows up.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/device/DdsLoader.h"
#include "platform/gpu/NullGpu.h"

namespace gpu = pal::gpu;

namespace {

gpu::Device* NullDevice() {
    static gpu::Device* device = [] {
        gpu::Device* made = nullptr;
        gpu::Context* context = nullptr;
        const gpu::FeatureLevel level = gpu::FeatureLevel::Level11_0;
        gpu::FeatureLevel chosen{};
        gpu::null::Backend().create(gpu::DriverType::Hardware, &level, 1, &made, &chosen, &context);
        if (context) context->Release();
        return made;
    }();
    return device;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gpu::Device* device = NullDevice();
    gpu::null::Control* null = gpu::null::AsNull(device);
    // The input lives in a buffer of exactly its size so that any overread
    // is caught.
    std::vector<uint8_t> file(data, data + size);
    xgl::gs::DdsHeader header;
    size_t offset = 0;
    if (!xgl::gs::DdsLoader::ReadHeader(file.data(), file.size(), &header, &offset)) return 0;
    gpu::Resource* texture = nullptr;
    gpu::ShaderResourceView* view = nullptr;
    const gpu::Result r = xgl::gs::DdsLoader::CreateTexture(device, header, file.data() + offset, file.size() - offset,
                                                            gpu::Usage::Default, gpu::kBindShaderResource, 0, 0,
                                                            &texture, &view);
    null->ClearCallLog();
    if (gpu::Failed(r)) return 0;
    std::vector<uint8_t> bytes;
    for (uint32_t sub = 0; null->ReadContents(texture, sub, &bytes); ++sub) {
    }
    view->Release();
    texture->Release();
    return 0;
}
