#include "formats/CpkChecksum.h"

#include <cstring>

#include "formats/CpkSource.h"

namespace audio {

uint32_t CpkChecksum(const uint8_t* data, size_t size, uint32_t seed) {
    uint32_t h = seed;
    for (size_t i = 0; i < size; ++i) h = h * 769u + data[i];
    if (h == 0) h = 1;
    return ~h;
}

int CpkComparePath(const char* path, const char* directory, const char* name) {
    if (!path) path = "";
    if (!directory) directory = "";
    if (!name) name = "";
    if (*path == '/' || *path == '\\') ++path;
    if (*directory == '/') ++directory;
    // The entry reads as "directory/name", or "name" alone.
    const char* parts[3] = {directory, "/", name};
    int first = *directory ? 0 : 2;
    for (int part = first; part < 3; ++part) {
        for (const char* e = parts[part]; *e; ++e, ++path) {
            const int a = CpkFoldChar(*path), b = CpkFoldChar(*e);
            if (a != b) return a < b ? -1 : 1;
        }
    }
    // The entry's terminating zero compares like any other character, as the
    // path's does inside the loop: a longer path then sorts by the sign of
    // its next byte ("a" + 0xB1 before "a"), which keeps this an order.
    const int a = CpkFoldChar(*path);
    return a < 0 ? -1 : a > 0 ? 1 : 0;
}

namespace {
int64_t ReadMemory(void* user, uint64_t position, void* dst, size_t size) {
    const auto* range = static_cast<const MemoryRange*>(user);
    if (position >= range->size) return 0;
    const size_t n = static_cast<size_t>(range->size - position < size ? range->size - position : size);
    std::memcpy(dst, range->data + position, n);
    return static_cast<int64_t>(n);
}
}  // namespace

CpkSource MemorySource(const MemoryRange* range) {
    CpkSource s;
    s.read = &ReadMemory;
    s.user = const_cast<MemoryRange*>(range);
    return s;
}

}  // namespace audio
