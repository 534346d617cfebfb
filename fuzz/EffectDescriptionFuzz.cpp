// Parses arbitrary bytes as an effect document and touches every blob, pass
// and instancing entry the parser hands out: effect files come from data
// archives and add-on content.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/render/EffectDescription.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Loaded documents sit in aligned, writable memory.
    std::vector<uint32_t> storage((size + 3) / 4);
    if (size != 0) std::memcpy(storage.data(), data, size);
    xgl::ren::EffectDescription description;
    if (!description.Parse(storage.data(), size)) return 0;

    const uint8_t* begin = reinterpret_cast<const uint8_t*>(storage.data());
    const uint8_t* end = begin + size;
    uint64_t sink = 0;
    for (const auto& blob : description.blobs) {
        if (!blob.bytes || blob.size == 0) continue;
        // Every blob must lie inside the document it came from.
        if (blob.bytes < begin || blob.bytes + blob.size > end) __builtin_trap();
        sink += blob.bytes[0] + blob.bytes[blob.size - 1];
    }
    for (const auto& technique : description.techniques)
        for (const auto& pass : technique.passes)
            for (int64_t index : pass.blobs)
                if (index >= 0 && static_cast<uint64_t>(index) >= description.blobs.Count()) __builtin_trap();
    for (const auto& info : description.instancingInfos) sink += info.name.size() + info.secondName.size();
    return static_cast<int>(sink & 0);
}
