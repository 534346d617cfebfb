// Arbitrary bytes as a wave-name list: prepared for the host's order (in a
// copy, as the loader prepares its own buffer), then every name read, looked
// up again and its id taken, with lookups of names that are not there.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "audio_media/sound/WaveNameList.h"
#include "base/data/ByteOrder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    const std::vector<uint8_t> before = bytes;
    if (!audio::WaveNameList::Prepare(bytes.data(), bytes.size(), tpk::kHostBigEndian)) {
        // A refused list is left as it was.
        if (bytes != before) __builtin_trap();
        return 0;
    }
    const audio::WaveNameList list(bytes.data(), bytes.size());
    // Each entry costs a lookup; a few thousand show every shape.
    const uint32_t count = list.Count() < 4096 ? list.Count() : 4096;
    size_t total = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const char* name = list.Name(i);
        total += std::strlen(name) + list.WaveId(i);
        list.Find(name);
    }
    for (const char* missing : {"", "\x01", "zzzz", "\xff\xff"}) list.Find(missing);
    list.Name(list.Count());
    volatile size_t sink = total;
    (void)sink;
    return 0;
}
