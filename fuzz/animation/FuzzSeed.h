#pragma once
// Helpers of the animation fuzz targets: one corpus entry written into the
// folder named by VEXARA_FUZZ_SEED_DIR, when it is set, on the first input;
// each input copied into aligned, writable memory, as loaded files are.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fuzzseed {

inline bool Wanted() { return std::getenv("VEXARA_FUZZ_SEED_DIR") != nullptr; }

inline void Write(const char* name, const std::vector<uint8_t>& bytes) {
    const char* dir = std::getenv("VEXARA_FUZZ_SEED_DIR");
    if (!dir) return;
    std::filesystem::create_directories(dir);
    std::ofstream(std::filesystem::path(dir) / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint32_t> AlignedCopy(const uint8_t* data, size_t size) {
    std::vector<uint32_t> storage((size + 3) / 4);
    if (size != 0) std::memcpy(storage.data(), data, size);
    return storage;
}

}  // namespace fuzzseed
