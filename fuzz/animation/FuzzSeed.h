#pragma once
// Writes one corpus entry into the folder named by VEXARA_FUZZ_SEED_DIR, when
// it is set, for the animation fuzz targets' first inputs.
#include <cstdint>
#include <cstdlib>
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

}  // namespace fuzzseed
