// Attaches arbitrary bytes as a parameter document and walks every value,
// every name and every vector read.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/data/Tpo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Loaded blobs sit in aligned, writable memory.
    std::vector<uint32_t> storage((size + 3) / 4);
    if (size != 0) std::memcpy(storage.data(), data, size);
    tpk::TpoDocument doc;
    if (!doc.Attach(storage.data(), size)) return 0;

    uint64_t sink = 0;
    std::vector<const tpk::TpoValue*> pending;
    for (int32_t i = 0; i < doc.GetValueCount(); ++i) pending.push_back(doc.GetValue(i));
    while (!pending.empty()) {
        const tpk::TpoValue* v = pending.back();
        pending.pop_back();
        sink += static_cast<uint32_t>(v->GetInt()) + static_cast<uint64_t>(v->GetFloat() != 0.0f);
        if (const char16_t* text = v->GetString())
            while (*text != 0) sink += *text++;
        size_t bytes = 0;
        if (const uint8_t* block = v->GetData(&bytes)) sink += block[0] + block[bytes - 1];
        const tpk::TpoVector4 vec = tpk::ReadTpoVector4(v);
        sink += vec.v[3] == 1.0f;
        for (int32_t i = 0; i < v->GetArrayCount(); ++i) pending.push_back(v->GetElement(i));
    }
    // Every stored name must be found again (names need not be sorted in a
    // hostile blob, so only the search's safety is exercised here).
    const tpk::TpoHeader* header = doc.GetHeader();
    const uint8_t* names = doc.GetBlob() + header->nameOffset;
    for (int32_t i = 0; i < header->nameCount; ++i) {
        int32_t offset;
        std::memcpy(&offset, names + 8 * i, 4);
        sink += static_cast<uint32_t>(doc.FindIndex(reinterpret_cast<const char16_t*>(names + 8 * i + offset)));
    }
    sink += static_cast<uint32_t>(doc.FindIndex(u"key"));
    volatile uint64_t keep = sink;
    (void)keep;
    return 0;
}
