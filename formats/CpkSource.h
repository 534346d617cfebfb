#pragma once
// "Read this range" callback through which the archive reader gets its bytes,
// so one reader serves a file, a memory blob or the file kit. `read` fills up
// to `size` bytes at absolute `position` and returns how many it delivered
// (fewer only at the end of the data) or -1 on failure. The source must stay
// valid while an archive is mounted on it; the reader calls it from the
// thread that steps or reads the archive.
#include <cstddef>
#include <cstdint>

namespace audio {

struct CpkSource {
    int64_t (*read)(void* user, uint64_t position, void* dst, size_t size) = nullptr;
    void* user = nullptr;
};

// A byte range in memory as a source; the range must outlive the source.
struct MemoryRange {
    const uint8_t* data = nullptr;
    size_t size = 0;
};
CpkSource MemorySource(const MemoryRange* range);

}  // namespace audio
