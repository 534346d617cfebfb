#pragma once
// Writes a fuzz target's first corpus entries: with VEXARA_FUZZ_SEED_DIR set,
// each seed goes into that folder (made when missing) under its name; without
// it nothing is written. The fuzz build runs every target once with the
// variable naming corpus/<target> (fuzz/CMakeLists.txt), so the seeds are
// there after the build.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fuzzseeds {

inline void WriteSeed(const std::string& name, const std::vector<uint8_t>& bytes) {
    const char* folder = std::getenv("VEXARA_FUZZ_SEED_DIR");
    if (!folder) return;
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    std::ofstream out(std::filesystem::path(folder) / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace fuzzseeds
